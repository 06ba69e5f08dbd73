; exit(5) ends the program before main returns.
 PUBLIC main
 EXTERN exit
 RSEG CODE
main:
 MOVE A[0], #5
 CALL exit
 MOVE A[0], #0
 RET
