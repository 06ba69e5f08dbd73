; Single-precision floating point for both cores: compare and the
; conversions between float and 32-bit integers. Operands in A[0]:A[1] and
; A[2]:A[3] (low word first); A[4] to A[7] and LC[0] are work registers.
 PUBLIC ?F_CMP_L04, ?F_F2L_L04, ?F_F2UL_L04, ?F_SL2F_L04, ?F_UL2F_L04
 RSEG CODE

; Compares A[0]:A[1] with A[2]:A[3]: E when equal (+0 equals -0), C when
; less; neither when either is a NaN.
?F_CMP_L04:
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #7F80h
 CMP #7F80h
 JUMP NE, ?fcmp_a_number
 MOVE A[4], A[1]
 AND #7Fh
 OR A[0]
 JUMP NZ, ?fcmp_neither
?fcmp_a_number:
 MOVE A[4], A[3]
 AND #7F80h
 CMP #7F80h
 JUMP NE, ?fcmp_b_number
 MOVE A[4], A[3]
 AND #7Fh
 OR A[2]
 JUMP NZ, ?fcmp_neither
?fcmp_b_number:
 MOVE A[4], A[1]
 OR A[3]
 AND #7FFFh
 OR A[0]
 OR A[2]
 JUMP Z, ?fcmp_equal
 ; Keys that order as unsigned numbers: negative values complemented,
 ; others with the sign bit set.
 MOVE A[4], A[0]
 MOVE A[5], A[1]
 MOVE AP, #5
 MOVE C, Acc.15
 JUMP C, ?fcmp_a_negative
 OR #8000h
 JUMP ?fcmp_a_key
?fcmp_a_negative:
 CPL
 MOVE AP, #4
 CPL
?fcmp_a_key:
 MOVE A[6], A[2]
 MOVE A[7], A[3]
 MOVE AP, #7
 MOVE C, Acc.15
 JUMP C, ?fcmp_b_negative
 OR #8000h
 JUMP ?fcmp_b_key
?fcmp_b_negative:
 CPL
 MOVE AP, #6
 CPL
?fcmp_b_key:
 MOVE AP, #5
 CMP A[7]
 JUMP NE, ?fcmp_high
 MOVE AP, #4
 CMP A[6]
 JUMP E, ?fcmp_equal
 SUB A[6]
 JUMP C, ?fcmp_less
 JUMP ?fcmp_neither
?fcmp_high:
 SUB A[7]
 JUMP C, ?fcmp_less
?fcmp_neither:
 MOVE A[4], #0
 MOVE AP, #4
 CMP #1
 MOVE C, #0
 RET
?fcmp_less:
 MOVE A[4], #0
 MOVE AP, #4
 CMP #1
 MOVE C, #1
 RET
?fcmp_equal:
 MOVE A[4], #0
 MOVE AP, #4
 CMP #0
 MOVE C, #0
 RET

; A[0]:A[1] = the float truncated toward zero to a 32-bit integer.
?F_F2L_L04:
?F_F2UL_L04:
 MOVE A[6], A[1]
 MOVE A[7], A[1]
 MOVE AP, #7
 SLA
 XCH
 AND #0FFh
 SUB #127
 JUMP C, ?f2l_zero
 MOVE AP, #1
 AND #7Fh
 OR #80h
 MOVE AP, #7
 SUB #23
 JUMP C, ?f2l_right
 JUMP Z, ?f2l_sign
 MOVE LC[0], A[7]
?f2l_left:
 MOVE AP, #0
 SLA
 MOVE AP, #1
 RLC
 DJNZ LC[0], ?f2l_left
 JUMP ?f2l_sign
?f2l_right:
 NEG
 MOVE LC[0], A[7]
?f2l_right_loop:
 MOVE AP, #1
 SR
 MOVE AP, #0
 RRC
 DJNZ LC[0], ?f2l_right_loop
?f2l_sign:
 MOVE AP, #6
 MOVE C, Acc.15
 JUMP NC, ?f2l_done
 MOVE AP, #0
 CPL
 ADD #1
 MOVE AP, #1
 CPL
 ADDC #0
?f2l_done:
 RET
?f2l_zero:
 MOVE A[0], #0
 MOVE A[1], #0
 RET

; A[0]:A[1] = the 32-bit integer as a float, rounded to nearest, ties to
; even. A[6] holds the sign, A[7] the biased exponent.
?F_SL2F_L04:
 MOVE A[6], #0
 MOVE AP, #1
 MOVE C, Acc.15
 JUMP NC, ?i2f_magnitude
 MOVE AP, #0
 CPL
 ADD #1
 MOVE AP, #1
 CPL
 ADDC #0
 MOVE A[6], #8000h
 JUMP ?i2f_magnitude
?F_UL2F_L04:
 MOVE A[6], #0
?i2f_magnitude:
 MOVE A[4], A[0]
 MOVE AP, #4
 OR A[1]
 JUMP Z, ?i2f_done
 MOVE A[7], #158
?i2f_normalize:
 MOVE AP, #1
 MOVE C, Acc.15
 JUMP C, ?i2f_round
 MOVE AP, #0
 SLA
 MOVE AP, #1
 RLC
 MOVE AP, #7
 SUB #1
 JUMP ?i2f_normalize
?i2f_round:
 ; The low byte decides: above 80h rounds up, 80h rounds to even.
 MOVE A[4], A[0]
 MOVE AP, #4
 AND #0FFh
 CMP #80h
 JUMP E, ?i2f_tie
 SUB #81h
 JUMP C, ?i2f_pack
 JUMP ?i2f_up
?i2f_tie:
 MOVE A[4], A[0]
 MOVE C, Acc.8
 JUMP NC, ?i2f_pack
?i2f_up:
 MOVE AP, #0
 ADD #100h
 MOVE AP, #1
 ADDC #0
 JUMP NC, ?i2f_pack
 MOVE A[1], #8000h
 MOVE AP, #7
 ADD #1
?i2f_pack:
 ; low = bits 23..8 of the value, high = sign, exponent, bits 30..24.
 MOVE A[4], A[0]
 MOVE AP, #4
 XCH
 AND #0FFh
 MOVE A[5], A[1]
 MOVE AP, #5
 XCH
 AND #0FF00h
 OR A[4]
 MOVE A[0], A[5]
 MOVE AP, #1
 XCH
 AND #7Fh
 MOVE AP, #7
 SLA4
 SLA2
 SLA
 OR A[6]
 OR A[1]
 MOVE A[1], A[7]
?i2f_done:
 RET
