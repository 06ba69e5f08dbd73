; exit(0) ends the program with status 0.
 PUBLIC main
 EXTERN exit
 RSEG CODE
main:
 MOVE A[0], #0
 CALL exit
 MOVE A[0], #1
 RET
