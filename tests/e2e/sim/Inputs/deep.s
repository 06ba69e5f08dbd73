; A stack that runs over its area.
 PUBLIC main
 RSEG CODE
main:
 MOVE @--DP[1], A[0]
 JUMP main
