; Single-precision floating point for both cores: compare, addition,
; subtraction, multiplication, division and the conversions between float and 32-bit integers. Operands in
; A[0]:A[1] and A[2]:A[3] (low word first); A[4] to A[7], GR and LC[0] are
; work registers (LC[1] too, where the callers allow it). Denormal operands count as zero, and results below the
; normal range become zero.
 PUBLIC ?F_ADD_L04, ?F_SUB_L04, ?F_DIV_L04, ?f_unpack
 PUBLIC ?F_CMP_L04, ?F_MUL_L04, ?F_F2L_L04, ?F_F2UL_L04, ?F_SL2F_L04, ?F_UL2F_L04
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
 ; An exponent beyond the range gives zero or infinity; otherwise low =
 ; bits 23..8 of the value, high = sign, exponent, bits 30..24.
 MOVE A[4], A[7]
 MOVE AP, #4
 MOVE C, Acc.15
 JUMP C, ?f_zero
 JUMP Z, ?f_zero
 SUB #0FFh
 JUMP NC, ?f_infinity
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

?f_zero:
 MOVE A[0], #0
 MOVE A[1], A[6]
 RET
?f_infinity:
 MOVE A[0], #0
 MOVE A[1], A[6]
 MOVE AP, #1
 OR #7F80h
 RET
?f_nan:
 MOVE A[0], #0
 MOVE A[1], #7FC0h
 RET

; A[0]:A[1] = A[0]:A[1] * A[2]:A[3]. The 48-bit product of the mantissas
; builds up in A[4]:A[5]:A[6]; the rounding and packing are those of the
; conversion above, with A[6] the sign and A[7] the exponent.
?F_MUL_L04:
 CALL ?f_unpack
 MOVE AP, #5
 CMP #0FFh
 JUMP E, ?fmul_a_special
 MOVE AP, #6
 CMP #0FFh
 JUMP E, ?fmul_b_special
 MOVE AP, #5
 CMP #0
 JUMP E, ?fmul_zero
 MOVE AP, #6
 CMP #0
 JUMP E, ?fmul_zero
 MOVE A[7], A[5]
 MOVE AP, #7
 ADD A[6]
 SUB #127
 MOVE AP, #1
 AND #7Fh
 OR #80h
 ; The second mantissa moves up by 8 bits, so that its top bit leaves first.
 MOVE AP, #3
 AND #7Fh
 OR #80h
 XCH
 MOVE A[4], A[2]
 MOVE AP, #4
 XCH
 AND #0FFh
 MOVE AP, #3
 OR A[4]
 MOVE AP, #2
 XCH
 AND #0FF00h
 MOVE A[4], #0
 MOVE A[5], #0
 MOVE A[6], #0
 MOVE LC[0], #24
?fmul_loop:
 MOVE AP, #4
 SLA
 MOVE AP, #5
 RLC
 MOVE AP, #6
 RLC
 MOVE AP, #2
 SLA
 MOVE AP, #3
 RLC
 JUMP NC, ?fmul_next
 MOVE AP, #4
 ADD A[0]
 MOVE AP, #5
 ADDC A[1]
 MOVE AP, #6
 ADDC #0
?fmul_next:
 DJNZ LC[0], ?fmul_loop
 ; The leading one to bit 47 (product of 2 or more: one more exponent).
 MOVE AP, #6
 MOVE C, Acc.15
 JUMP C, ?fmul_high
 MOVE AP, #4
 SLA
 MOVE AP, #5
 RLC
 MOVE AP, #6
 RLC
 JUMP ?fmul_round
?fmul_high:
 MOVE AP, #7
 ADD #1
?fmul_round:
 ; Bits 47..16 to A[0]:A[1]; the low word only as a sticky bit.
 MOVE A[0], A[5]
 MOVE A[1], A[6]
 MOVE A[6], GR
 MOVE AP, #4
 JUMP Z, ?i2f_round
 MOVE AP, #0
 OR #1
 JUMP ?i2f_round
?fmul_a_special:
 ; a is infinite or a NaN: a NaN, or infinity times zero, is a NaN.
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #7Fh
 OR A[0]
 JUMP NZ, ?f_nan
 MOVE AP, #6
 CMP #0FFh
 JUMP E, ?fmul_b_special
 MOVE A[4], A[3]
 MOVE AP, #4
 AND #7FFFh
 OR A[2]
 JUMP Z, ?f_nan
 MOVE A[6], GR
 JUMP ?f_infinity
?fmul_b_special:
 MOVE A[4], A[3]
 MOVE AP, #4
 AND #7Fh
 OR A[2]
 JUMP NZ, ?f_nan
 MOVE A[4], A[1]
 AND #7FFFh
 OR A[0]
 JUMP Z, ?f_nan
 MOVE A[6], GR
 JUMP ?f_infinity
?fmul_zero:
 MOVE A[6], GR
 JUMP ?f_zero

; A[0]:A[1] = A[0]:A[1] - A[2]:A[3]: the sum with the second sign flipped.
?F_SUB_L04:
 MOVE AP, #3
 XOR #8000h

; A[0]:A[1] = A[0]:A[1] + A[2]:A[3]. The operand of the larger magnitude
; goes first; both mantissas stand at bits 30..7, the second one shifted
; right by the difference of the exponents with the bits it loses kept as a
; sticky bit 0; the sum or difference is rounded and packed like an integer
; conversion, A[7] being the exponent one above the first operand's.
?F_ADD_L04:
 MOVE A[5], A[1]
 MOVE AP, #5
 SLA
 XCH
 AND #0FFh
 MOVE A[6], A[3]
 MOVE AP, #6
 SLA
 XCH
 AND #0FFh
 MOVE AP, #5
 CMP #0FFh
 JUMP E, ?fadd_a_special
 MOVE AP, #6
 CMP #0FFh
 JUMP E, ?fadd_return_b
 CMP #0
 JUMP E, ?fadd_b_zero
 MOVE AP, #5
 CMP #0
 JUMP E, ?fadd_return_b
 ; Order by magnitude.
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #7FFFh
 MOVE A[7], A[3]
 MOVE AP, #7
 AND #7FFFh
 MOVE AP, #4
 CMP A[7]
 JUMP NE, ?fadd_order_high
 MOVE A[4], A[0]
 CMP A[2]
 JUMP E, ?fadd_ordered
 SUB A[2]
 JUMP NC, ?fadd_ordered
 JUMP ?fadd_swap
?fadd_order_high:
 SUB A[7]
 JUMP NC, ?fadd_ordered
?fadd_swap:
 MOVE A[4], A[0]
 MOVE A[0], A[2]
 MOVE A[2], A[4]
 MOVE A[4], A[1]
 MOVE A[1], A[3]
 MOVE A[3], A[4]
 MOVE A[4], A[5]
 MOVE A[5], A[6]
 MOVE A[6], A[4]
?fadd_ordered:
 ; GR: the result's sign; LC[1]: 8000h when the signs differ.
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #8000h
 MOVE GR, A[4]
 MOVE A[4], A[1]
 XOR A[3]
 AND #8000h
 MOVE LC[1], A[4]
 MOVE A[7], A[5]
 MOVE AP, #7
 ADD #1
 MOVE AP, #5
 SUB A[6]
 ; The mantissas to bits 30..7.
 MOVE AP, #1
 AND #7Fh
 OR #80h
 XCH
 MOVE A[4], A[0]
 MOVE AP, #4
 XCH
 AND #0FFh
 MOVE AP, #1
 OR A[4]
 MOVE AP, #0
 XCH
 AND #0FF00h
 MOVE AP, #1
 SR
 MOVE AP, #0
 RRC
 MOVE AP, #3
 AND #7Fh
 OR #80h
 XCH
 MOVE A[4], A[2]
 MOVE AP, #4
 XCH
 AND #0FFh
 MOVE AP, #3
 OR A[4]
 MOVE AP, #2
 XCH
 AND #0FF00h
 MOVE AP, #3
 SR
 MOVE AP, #2
 RRC
 ; Align the second mantissa; A[4] gathers the bits shifted out.
 MOVE A[4], #0
 MOVE AP, #5
 JUMP Z, ?fadd_aligned
 SUB #32
 JUMP C, ?fadd_shift
 MOVE A[2], #1
 MOVE A[3], #0
 JUMP ?fadd_aligned
?fadd_shift:
 ADD #32
 MOVE LC[0], A[5]
?fadd_shift_loop:
 MOVE AP, #3
 SR
 MOVE AP, #2
 RRC
 JUMP NC, ?fadd_shift_next
 MOVE A[4], #1
?fadd_shift_next:
 DJNZ LC[0], ?fadd_shift_loop
 MOVE AP, #2
 OR A[4]
?fadd_aligned:
 MOVE A[4], LC[1]
 MOVE AP, #4
 JUMP NZ, ?fadd_subtract
 MOVE AP, #0
 ADD A[2]
 MOVE AP, #1
 ADDC A[3]
 JUMP ?fadd_normalize
?fadd_subtract:
 MOVE AP, #0
 SUB A[2]
 MOVE AP, #1
 SUBB A[3]
 MOVE A[4], A[0]
 MOVE AP, #4
 OR A[1]
 JUMP NZ, ?fadd_normalize
 MOVE A[6], #0
 JUMP ?f_zero
?fadd_normalize:
 MOVE A[6], GR
 JUMP ?i2f_normalize
?fadd_a_special:
 ; a is infinite or a NaN: a NaN stays; infinities of both signs give a NaN.
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #7Fh
 OR A[0]
 JUMP NZ, ?fadd_return_a
 MOVE AP, #6
 CMP #0FFh
 JUMP NE, ?fadd_return_a
 MOVE A[4], A[3]
 MOVE AP, #4
 AND #7Fh
 OR A[2]
 JUMP NZ, ?f_nan
 MOVE A[4], A[1]
 XOR A[3]
 AND #8000h
 JUMP NZ, ?f_nan
?fadd_return_a:
 RET
?fadd_return_b:
 MOVE A[0], A[2]
 MOVE A[1], A[3]
 RET
?fadd_b_zero:
 ; b is zero: a, or when a is zero too, a zero negative only when both are.
 MOVE AP, #5
 CMP #0
 JUMP NE, ?fadd_return_a
 MOVE A[6], A[1]
 MOVE AP, #6
 AND A[3]
 AND #8000h
 JUMP ?f_zero

; A[0]:A[1] = A[0]:A[1] / A[2]:A[3]. The mantissas divide bit by bit into
; 32 quotient bits (the first one worth 1) in A[0]:A[1], the remainder in
; A[4]:A[5] becoming the sticky bit; LC[1] keeps the exponent meanwhile.
?F_DIV_L04:
 CALL ?f_unpack
 MOVE AP, #5
 CMP #0FFh
 JUMP E, ?fdiv_a_special
 MOVE AP, #6
 CMP #0FFh
 JUMP E, ?fdiv_b_special
 CMP #0
 JUMP E, ?fdiv_by_zero
 MOVE AP, #5
 CMP #0
 JUMP E, ?fmul_zero
 MOVE A[7], A[5]
 MOVE AP, #7
 SUB A[6]
 ADD #127
 MOVE LC[1], A[7]
 MOVE A[5], A[1]
 MOVE AP, #5
 AND #7Fh
 OR #80h
 MOVE A[4], A[0]
 MOVE AP, #3
 AND #7Fh
 OR #80h
 MOVE A[0], #0
 MOVE A[1], #0
 MOVE LC[0], #32
?fdiv_loop:
 MOVE A[6], A[4]
 MOVE A[7], A[5]
 MOVE AP, #6
 SUB A[2]
 MOVE AP, #7
 SUBB A[3]
 JUMP C, ?fdiv_zero_bit
 MOVE A[4], A[6]
 MOVE A[5], A[7]
 MOVE C, #1
 JUMP ?fdiv_shift
?fdiv_zero_bit:
 MOVE C, #0
?fdiv_shift:
 MOVE AP, #0
 RLC
 MOVE AP, #1
 RLC
 MOVE AP, #4
 SLA
 MOVE AP, #5
 RLC
 DJNZ LC[0], ?fdiv_loop
 MOVE AP, #4
 OR A[5]
 JUMP Z, ?fdiv_exact
 MOVE AP, #0
 OR #1
?fdiv_exact:
 MOVE A[7], LC[1]
 MOVE A[6], GR
 JUMP ?i2f_normalize
?fdiv_a_special:
 ; a is infinite or a NaN: a NaN, or infinity by infinity, is a NaN.
 MOVE A[4], A[1]
 MOVE AP, #4
 AND #7Fh
 OR A[0]
 JUMP NZ, ?f_nan
 MOVE AP, #6
 CMP #0FFh
 JUMP E, ?f_nan
 MOVE A[6], GR
 JUMP ?f_infinity
?fdiv_b_special:
 ; b is infinite (a quotient of zero) or a NaN.
 MOVE A[4], A[3]
 MOVE AP, #4
 AND #7Fh
 OR A[2]
 JUMP NZ, ?f_nan
 JUMP ?fmul_zero
?fdiv_by_zero:
 ; Zero by zero is a NaN, anything else by zero infinity.
 MOVE AP, #5
 CMP #0
 JUMP E, ?f_nan
 MOVE A[6], GR
 JUMP ?f_infinity

; For the product and the quotient: GR = the result's sign, A[5] and A[6]
; the two biased exponents.
?f_unpack:
 MOVE A[4], A[1]
 MOVE AP, #4
 XOR A[3]
 AND #8000h
 MOVE GR, A[4]
 MOVE A[5], A[1]
 MOVE AP, #5
 SLA
 XCH
 AND #0FFh
 MOVE A[6], A[3]
 MOVE AP, #6
 SLA
 XCH
 AND #0FFh
 RET
