; A call that changes the preserved A[4] (8 accumulators) but not A[8].
 PUBLIC main
 PUBLIC changes
 RSEG CODE
main:
 CALL changes
 RET
changes:
 MOVE A[4], #1234h
 RET
