; main returns 3.
 PUBLIC main
 RSEG CODE
main:
 MOVE A[0], #3
 RET
