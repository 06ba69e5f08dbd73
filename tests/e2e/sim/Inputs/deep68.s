; A stack that runs over its area (MAXQ68: SP).
 PUBLIC main
 RSEG CODE
main:
 PUSH A[0]
 JUMP main
