; MAXQ68: two words pushed by main, one by f, and two calls, on one stack.
 PUBLIC main
 RSEG CODE
main:
 PUSH A[0]
 PUSH A[0]
 CALL f
 POP A[0]
 POP A[0]
 MOVE A[0], #0
 RET
f:
 PUSH A[0]
 CALL g
 POP A[0]
 RET
g:
 RET
