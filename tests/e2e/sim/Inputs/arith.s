; main: 1000 / 7 and 1000 % 7 through the runtime routines, a 32-bit
; product, initialised and zeroed data (read as bytes); the status is 0 when all agree.
 PUBLIC main
 EXTERN ?US_DIV_L02, ?UL_MUL_L03, putchar
 RSEG CODE
main:
 MOVE A[0], #1000
 MOVE A[1], #7
 CALL ?US_DIV_L02
 MOVE AP, #0
 CMP #142
 JUMP NE, bad
 MOVE AP, #1
 CMP #6
 JUMP NE, bad
 MOVE A[0], #0FFFFh
 MOVE A[1], #0
 MOVE A[2], #0FFFFh
 MOVE A[3], #0
 CALL ?UL_MUL_L03
 MOVE AP, #4
 CMP #1
 JUMP NE, bad
 MOVE AP, #5
 CMP #0FFFEh
 JUMP NE, bad
 MOVE DPC, #18h
 MOVE DP[0], #init
 MOVE A[0], @DP[0]
 MOVE AP, #0
 CMP #'o'
 JUMP NE, bad
 CALL putchar
 MOVE DP[0], #zero
 MOVE A[0], @DP[0]
 MOVE AP, #0
 CMP #0
 JUMP NE, bad
 MOVE A[0], #'k'
 CALL putchar
 MOVE A[0], #10
 CALL putchar
 MOVE A[0], #0
 RET
bad:
 MOVE A[0], #1
 RET
 RSEG DATA16_I
init: DS16 1
 RSEG DATA16_ID
 DC16 'o'
 RSEG DATA16_Z
zero: DS16 1
