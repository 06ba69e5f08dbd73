; Three words on the data stack at most, and calls two deep.
 PUBLIC main
 RSEG CODE
main:
 MOVE @--DP[1], A[0]
 MOVE @--DP[1], A[0]
 CALL f
 MOVE A[0], @DP[1]++
 MOVE A[0], @DP[1]++
 MOVE A[0], #0
 RET
f:
 MOVE @--DP[1], A[0]
 CALL g
 MOVE A[0], @DP[1]++
 RET
g:
 RET
