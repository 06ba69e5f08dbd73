; Reads through the data pointers and block moves, for both cores. On
; MAXQ20 constants in code memory show through the code window.
 PUBLIC ?UTIL_MOVE_DP0, ?UTIL_MOVE_DP0_INC, ?UTIL_MOVE_DP0_DEC
 PUBLIC ?UTIL_MOVE_DP1, ?UTIL_MOVE_DP1_INC, ?UTIL_MOVE_DP1_DEC
 PUBLIC ?UTIL_MOVE_FP, ?UTIL_MOVE_FP_INC, ?UTIL_MOVE_FP_DEC
 PUBLIC ?move_long, ?move_long_c, ?move_long_l
 RSEG CODE

; GR = the byte or word at the pointer, by its mode.
?UTIL_MOVE_DP0:
 MOVE GR, @DP[0]
 RET
?UTIL_MOVE_DP0_INC:
 MOVE GR, @DP[0]++
 RET
?UTIL_MOVE_DP0_DEC:
 MOVE GR, @DP[0]--
 RET
?UTIL_MOVE_DP1:
 MOVE GR, @DP[1]
 RET
?UTIL_MOVE_DP1_INC:
 MOVE GR, @DP[1]++
 RET
?UTIL_MOVE_DP1_DEC:
 MOVE GR, @DP[1]--
 RET
?UTIL_MOVE_FP:
 MOVE GR, @BP[OFFS]
 RET
?UTIL_MOVE_FP_INC:
 MOVE GR, @BP[OFFS++]
 RET
?UTIL_MOVE_FP_DEC:
 MOVE GR, @BP[OFFS--]
 RET

; Copies LC[1] units (bytes or words, by the pointer modes) from BP to
; DP[0]; on MAXQ20 the source may lie in code memory (through the window). OFFS steps through the
; source, BP moves on by 256 units each time OFFS wraps.
?move_long:
?move_long_c:
?move_long_l:
 PUSH A[0]
 PUSH AP
 MOVE AP, #0
 MOVE OFFS, #0
?ml_loop:
 MOVE GR, @BP[OFFS++]
 MOVE @DP[0], GR
 MOVE NUL, @DP[0]++
 MOVE A[0], OFFS
 JUMP NZ, ?ml_next
 MOVE A[0], BP
 ADD #100h
 MOVE BP, A[0]
?ml_next:
 DJNZ LC[1], ?ml_loop
; A byte-mode source may leave BP odd, and the caller's next frame access
; writes BP in word mode, which keeps the byte address's low bit: clear it.
 MOVE A[0], BP
 AND #0FFFEh
 MOVE BP, A[0]
 POP AP
 POP A[0]
 RET
