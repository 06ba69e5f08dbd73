; MAXQ68 routines: the block move to DP[1], and the end of the shared
; epilogues. SP is the stack, in data memory.
 PUBLIC ?move_long_b, ?move_long_w
 PUBLIC ?epilogue_A
 PUBLIC ?INTERRUPT8, ?INTERRUPT9, ?INTERRUPT10, ?INTERRUPT11
 PUBLIC ?INTERRUPT12, ?INTERRUPT13, ?INTERRUPT14, ?INTERRUPT15
 RSEG CODE

; Vector entries of the upper eight interrupts; none is raised.
?INTERRUPT8:
?INTERRUPT9:
?INTERRUPT10:
?INTERRUPT11:
?INTERRUPT12:
?INTERRUPT13:
?INTERRUPT14:
?INTERRUPT15:
 RET

; Copies LC[1] bytes from the byte address in BP to the one in DP[0]. Only
; DP[0] reads bytes, so it takes turns at the source and the destination.
?move_long_b:
 PUSH A[0]
 PUSH A[1]
 MOVE A[0], BP
 MOVE A[1], DP[0]
?mlb_loop:
 MOVE DP[0], A[0]
 MOVE GR, @DP[0]++
 MOVE A[0], DP[0]
 MOVE DP[0], A[1]
 MOVE @DP[0], GR
 MOVE NUL, @DP[0]++
 MOVE A[1], DP[0]
 DJNZ LC[1], ?mlb_loop
 POP A[1]
 POP A[0]
 RET

; Copies LC[1] words from BP to DP[1]. OFFS steps through the source, BP
; moves on by 256 words each time OFFS wraps.
?move_long_w:
 PUSH A[0]
 PUSH AP
 MOVE AP, #0
 MOVE OFFS, #0
?mlw_loop:
 MOVE GR, @BP[OFFS++]
 MOVE @DP[1], GR
 MOVE NUL, @DP[1]++
 MOVE A[0], OFFS
 JUMP NZ, ?mlw_next
 MOVE A[0], BP
 ADD #100h
 MOVE BP, A[0]
?mlw_next:
 DJNZ LC[1], ?mlw_loop
 POP AP
 POP A[0]
 RET

; The end of every shared epilogue: the saved accumulators are restored,
; OFFS holds the frame words to release. A[3] and AP are free at a return.
?epilogue_A:
 MOVE A[3], SP
 MOVE AP, #3
 ADD OFFS
 MOVE SP, A[3]
 RET
