; Integer multiplication, division and 32-bit shifts for both cores. Each
; routine changes only the registers its callers expect it to change.
 PUBLIC ?UC_MUL_L01, ?US_MUL_L02, ?UL_MUL_L03
 PUBLIC ?UC_DIV_L01, ?US_DIV_L02, ?UL_DIV_L03
 PUBLIC ?SC_DIV_L01, ?SS_DIV_L02, ?SL_DIV_L03
 PUBLIC ?UL_SHL_L03, ?SL_SHR_L03, ?UL_SHR_L03
 RSEG CODE

; A[2] = A[0] * A[1], 16 bits (the low byte is the 8-bit product).
?UC_MUL_L01:
?US_MUL_L02:
 MOVE A[2], #0
 MOVE LC[0], #16
?mul16_loop:
 MOVE AP, #2
 SLA
 MOVE AP, #0
 SLA
 JUMP NC, ?mul16_next
 MOVE AP, #2
 ADD A[1]
?mul16_next:
 DJNZ LC[0], ?mul16_loop
 RET

; A[4]:A[5] = A[0]:A[1] * A[2]:A[3], 32 bits.
?UL_MUL_L03:
 MOVE A[4], #0
 MOVE A[5], #0
 MOVE LC[0], #32
?mul32_loop:
 MOVE AP, #4
 SLA
 MOVE AP, #5
 RLC
 MOVE AP, #0
 SLA
 MOVE AP, #1
 RLC
 JUMP NC, ?mul32_next
 MOVE AP, #4
 ADD A[2]
 MOVE AP, #5
 ADDC A[3]
?mul32_next:
 DJNZ LC[0], ?mul32_loop
 RET

; Unsigned: A[0] = A[0] / A[1], A[1] = A[0] % A[1] (8-bit operands come
; zero-extended). A zero divisor gives the quotient 0FFFFh and the dividend
; as remainder.
?UC_DIV_L01:
?US_DIV_L02:
 MOVE A[2], #0
 MOVE LC[0], #16
?udiv16_loop:
 MOVE AP, #0
 SLA
 MOVE AP, #2
 RLC
 JUMP C, ?udiv16_take
 SUB A[1]
 JUMP NC, ?udiv16_one
 ADD A[1]
 JUMP ?udiv16_next
?udiv16_take:
 SUB A[1]
?udiv16_one:
 MOVE AP, #0
 OR #1
?udiv16_next:
 DJNZ LC[0], ?udiv16_loop
 MOVE A[1], A[2]
 RET

; Signed: the quotient truncated toward zero, the remainder with the sign of
; the dividend (8-bit operands come sign-extended). A[3] keeps the signs:
; bit 0 the quotient's, bit 1 the remainder's.
?SC_DIV_L01:
?SS_DIV_L02:
 MOVE A[3], #0
 MOVE AP, #0
 MOVE C, Acc.15
 JUMP NC, ?sdiv16_a
 NEG
 MOVE A[3], #3
?sdiv16_a:
 MOVE AP, #1
 MOVE C, Acc.15
 JUMP NC, ?sdiv16_b
 NEG
 MOVE AP, #3
 XOR #1
?sdiv16_b:
 CALL ?US_DIV_L02
 MOVE AP, #3
 MOVE C, Acc.0
 JUMP NC, ?sdiv16_q
 MOVE AP, #0
 NEG
?sdiv16_q:
 MOVE AP, #3
 MOVE C, Acc.1
 JUMP NC, ?sdiv16_r
 MOVE AP, #1
 NEG
?sdiv16_r:
 RET

; Unsigned: A[0]:A[1] = A[0]:A[1] / A[2]:A[3], A[2]:A[3] the remainder;
; A[4] to A[7] are work registers.
?UL_DIV_L03:
 MOVE A[4], #0
 MOVE A[5], #0
 MOVE LC[0], #32
?udiv32_loop:
 MOVE AP, #0
 SLA
 MOVE AP, #1
 RLC
 MOVE AP, #4
 RLC
 MOVE AP, #5
 RLC
 JUMP C, ?udiv32_take
 MOVE A[6], A[4]
 MOVE A[7], A[5]
 MOVE AP, #6
 SUB A[2]
 MOVE AP, #7
 SUBB A[3]
 JUMP C, ?udiv32_next
 MOVE A[4], A[6]
 MOVE A[5], A[7]
 JUMP ?udiv32_one
?udiv32_take:
 MOVE AP, #4
 SUB A[2]
 MOVE AP, #5
 SUBB A[3]
?udiv32_one:
 MOVE AP, #0
 OR #1
?udiv32_next:
 DJNZ LC[0], ?udiv32_loop
 MOVE A[2], A[4]
 MOVE A[3], A[5]
 RET

; Signed 32-bit division; the signs travel on the stack in the form of the
; 16-bit one.
?SL_DIV_L03:
 MOVE A[4], #0
 MOVE AP, #1
 MOVE C, Acc.15
 JUMP NC, ?sdiv32_a
 MOVE AP, #0
 CPL
 ADD #1
 MOVE AP, #1
 CPL
 ADDC #0
 MOVE A[4], #3
?sdiv32_a:
 MOVE AP, #3
 MOVE C, Acc.15
 JUMP NC, ?sdiv32_b
 MOVE AP, #2
 CPL
 ADD #1
 MOVE AP, #3
 CPL
 ADDC #0
 MOVE AP, #4
 XOR #1
?sdiv32_b:
 PUSH A[4]
 CALL ?UL_DIV_L03
 POP A[4]
 MOVE AP, #4
 MOVE C, Acc.0
 JUMP NC, ?sdiv32_q
 MOVE AP, #0
 CPL
 ADD #1
 MOVE AP, #1
 CPL
 ADDC #0
?sdiv32_q:
 MOVE AP, #4
 MOVE C, Acc.1
 JUMP NC, ?sdiv32_r
 MOVE AP, #2
 CPL
 ADD #1
 MOVE AP, #3
 CPL
 ADDC #0
?sdiv32_r:
 RET

; 32-bit shifts by LC[0] (1 to 255) of the pair A[k]:A[k+1], k even: AP
; selects A[k] for the left shift, A[k+1] for the right shifts. APC = 1
; moves AP between the two words after each step.
?UL_SHL_L03:
 MOVE APC, #1
?shl32_loop:
 SLA
 RLC
 DJNZ LC[0], ?shl32_loop
 MOVE APC, #0
 RET

?SL_SHR_L03:
 MOVE APC, #1
?sshr32_loop:
 SRA
 RRC
 DJNZ LC[0], ?sshr32_loop
 MOVE APC, #0
 RET

?UL_SHR_L03:
 MOVE APC, #1
?ushr32_loop:
 SR
 RRC
 DJNZ LC[0], ?ushr32_loop
 MOVE APC, #0
 RET
