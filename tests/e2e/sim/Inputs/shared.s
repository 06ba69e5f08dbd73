; A call of shared code at a local label: it runs as part of its caller and
; may change the preserved A[9].
 PUBLIC main
 RSEG CODE
main:
 CALL shared
 MOVE A[0], #0
 RET
shared:
 MOVE A[9], #1234h
 RET
