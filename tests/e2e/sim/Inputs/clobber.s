; A call that changes the preserved A[9].
 PUBLIC main
 PUBLIC changes
 RSEG CODE
main:
 CALL changes
 RET
changes:
 MOVE A[9], #1234h
 RET
