; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; RUN: FileCheck %s --check-prefix=END < %t
; The same words on the MAXQ68 core with 32 accumulators, without the
; messages about CP and the accumulators:
; RUN: %asmdrive words --core=MAXQ68 --accumulators=32 %s > %t68
; RUN: FileCheck %s < %t68
; RUN: not grep -e Ab014 -e Ab008 %t68
; Every instruction class with each of its operand kinds, on the MAXQ20 core
; with 16 accumulators: the address, the words in the order in which they
; are written (prefix first) and the line; "-" for an item refused at once.
; Range checks (END) report once the text has been read.
 NOP
; CHECK: 000000: DA3A |  NOP
 RET
; CHECK-NEXT: 000002: 8C0D |  RET
 RETI
; CHECK-NEXT: 000004: 8C8D |  RETI
 CPL
; CHECK-NEXT: 000006: 8A1A |  CPL
 NEG
; CHECK-NEXT: 000008: 8A9A |  NEG
 SLA
; CHECK-NEXT: 00000A: 8A2A |  SLA
 SLA2
; CHECK-NEXT: 00000C: 8A3A |  SLA2
 SLA4
; CHECK-NEXT: 00000E: 8A6A |  SLA4
 RL
; CHECK-NEXT: 000010: 8A4A |  RL
 RLC
; CHECK-NEXT: 000012: 8A5A |  RLC
 SRA
; CHECK-NEXT: 000014: 8AFA |  SRA
 SRA2
; CHECK-NEXT: 000016: 8AEA |  SRA2
 SRA4
; CHECK-NEXT: 000018: 8ABA |  SRA4
 SR
; CHECK-NEXT: 00001A: 8AAA |  SR
 RR
; CHECK-NEXT: 00001C: 8ACA |  RR
 RRC
; CHECK-NEXT: 00001E: 8ADA |  RRC
 XCH
; CHECK-NEXT: 000020: 8A8A |  XCH
 XCHN
; CHECK-NEXT: 000022: 8A7A |  XCHN
 CPL C
; CHECK-NEXT: 000024: DA2A |  CPL C
 AND ACC.3
; CHECK-NEXT: 000026: 9A3A |  AND ACC.3
 OR ACC.0
; CHECK-NEXT: 000028: AA0A |  OR ACC.0
 XOR ACC.15
; CHECK-NEXT: 00002A: BAFA |  XOR ACC.15
 MOVE C, ACC.15
; CHECK-NEXT: 00002C: EAFA |  MOVE C, ACC.15
 MOVE ACC.5, C
; CHECK-NEXT: 00002E: FA5A |  MOVE ACC.5, C
 MOVE C, #0
; CHECK-NEXT: 000030: DA0A |  MOVE C, #0
 MOVE C, 1
; CHECK-NEXT: 000032: DA1A |  MOVE C, 1
 MOVE C, #2
; CHECK-NEXT: 000034: - |  MOVE C, #2
; END: [[@LINE-2]]:11: Error[As026]: Limit exceeded: Allowed range is 0 - 1, value is 2
 ADD #12
; CHECK-NEXT: 000036: 4A0C |  ADD #12
 ADD #1234h
; CHECK-NEXT: 000038: 0B12 4A34 |  ADD #1234h
 AND #0FFh
; CHECK-NEXT: 00003C: 1AFF |  AND #0FFh
 SUB #-1
; CHECK-NEXT: 00003E: 0BFF 5AFF |  SUB #-1
 CMP #300
; CHECK-NEXT: 000042: 0B01 782C |  CMP #300
 PUSH #5
; CHECK-NEXT: 000046: 0D05 |  PUSH #5
 ADDC 7
; CHECK-NEXT: 000048: 6A07 |  ADDC 7
 SUBB #70000
; CHECK-NEXT: 00004A: 0B11 7A70 |  SUBB #70000
; END: [[@LINE-2]]:8: Error[As026]: Limit exceeded: Allowed range is 0xffff8000 - 0xffff (-32768 - 65535), value is 0x11170 (70000)
 ADD A[3]
; CHECK-NEXT: 00004E: CA39 |  ADD A[3]
 ADD A[17]
; CHECK-NEXT: 000050: 1B00 CA19 |  ADD A[17]
; MSG: [[@LINE-2]]:6: Warning[Ab008]: Accumulator not available, only 0-15 available
 PUSH A[0]
; CHECK-NEXT: 000054: 8D09 |  PUSH A[0]
 CMP GR
; CHECK-NEXT: 000056: F85E |  CMP GR
 ADD ACC
; CHECK-NEXT: 000058: - |  ADD ACC
; MSG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 PUSH ACC
; CHECK-NEXT: 00005A: 8D0A |  PUSH ACC
 ADD M10[0]
; CHECK-NEXT: 00005C: - |  ADD M10[0]
; MSG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 POP A[2]
; CHECK-NEXT: 00005E: A90D |  POP A[2]
 POPI LC[0]
; CHECK-NEXT: 000060: ED8D |  POPI LC[0]
 POP A[9]
; CHECK-NEXT: 000062: 2B00 990D |  POP A[9]
 MOVE A[1], A[2]
; CHECK-NEXT: 000066: 9929 |  MOVE A[1], A[2]
 MOVE DP[0], @BP[OFFS]
; CHECK-NEXT: 000068: BF0E |  MOVE DP[0], @BP[OFFS]
 MOVE A[17], A[20]
; CHECK-NEXT: 00006A: 5B00 9949 |  MOVE A[17], A[20]
; MSG: [[@LINE-2]]:14: Warning[Ab008]: Accumulator not available, only 0-15 available
; MSG: [[@LINE-3]]:7: Warning[Ab008]: Accumulator not available, only 0-15 available
 MOVE SC, A[0]
; CHECK-NEXT: 00006E: 2B00 8809 |  MOVE SC, A[0]
 MOVE A[17], #5
; CHECK-NEXT: 000072: 4B00 1905 |  MOVE A[17], #5
; MSG: [[@LINE-2]]:7: Warning[Ab008]: Accumulator not available, only 0-15 available
 MOVE A[0], #1234h
; CHECK-NEXT: 000076: 0B12 0934 |  MOVE A[0], #1234h
 MOVE A[0], #5
; CHECK-NEXT: 00007A: 0905 |  MOVE A[0], #5
 MOVE A[0], ZB:1234h
; CHECK-NEXT: 00007C: 0934 |  MOVE A[0], ZB:1234h
 MOVE LC[0], #3
; CHECK-NEXT: 00007E: 6D03 |  MOVE LC[0], #3
 MOVE NUL, #0
; CHECK-NEXT: 000080: 7600 |  MOVE NUL, #0
 MOVE IC.3, #1
; CHECK-NEXT: 000082: D8B7 |  MOVE IC.3, #1
 MOVE M8[1].2, #0
; CHECK-NEXT: 000084: 9827 |  MOVE M8[1].2, #0
 MOVE A[0].1, #1
; CHECK-NEXT: 000086: - |  MOVE A[0].1, #1
; MSG: [[@LINE-2]]:7: Error[Ab011]: Only system module 8 and peripheral modules (0-5) are supported
 MOVE C, PSF.2
; CHECK-NEXT: 000088: A748 |  MOVE C, PSF.2
 MOVE C, A[17].3
; CHECK-NEXT: 00008A: 1B00 B719 |  MOVE C, A[17].3
; MSG: [[@LINE-2]]:10: Warning[Ab008]: Accumulator not available, only 0-15 available
 JUMP #12
; CHECK-NEXT: 00008E: 0C0C |  JUMP #12
 JUMP #300
; CHECK-NEXT: 000090: 0B01 0C2C |  JUMP #300
 SJUMP #300
; CHECK-NEXT: 000094: 0C2C |  SJUMP #300
 LJUMP #5
; CHECK-NEXT: 000096: 0B00 0C05 |  LJUMP #5
 CALL #10
; CHECK-NEXT: 00009A: 3D0A |  CALL #10
 JUMP NZ, #4
; CHECK-NEXT: 00009C: 5C04 |  JUMP NZ, #4
 JUMP A[1]
; CHECK-NEXT: 00009E: 8C19 |  JUMP A[1]
 LCALL GR
; CHECK-NEXT: 0000A0: 0B00 BD5E |  LCALL GR
 JUMP C, A[3]
; CHECK-NEXT: 0000A4: AC39 |  JUMP C, A[3]
 JUMP E, A[3]
; CHECK-NEXT: 0000A6: - |  JUMP E, A[3]
; MSG: [[@LINE-2]]:10: Error[Ab005]: The src specifier must be immidiate data
 DJNZ LC[0], #3
; CHECK-NEXT: 0000A8: 4D03 |  DJNZ LC[0], #3
 DJNZ LC[1], #3
; CHECK-NEXT: 0000AA: 5D03 |  DJNZ LC[1], #3
 RET C
; CHECK-NEXT: 0000AC: AC0D |  RET C
 RETI NZ
; CHECK-NEXT: 0000AE: DC8D |  RETI NZ
 RET S
; CHECK-NEXT: 0000B0: CC0D |  RET S
 MOVE A[0], CP
; CHECK-NEXT: 0000B2: 89BF |  MOVE A[0], CP
; MSG: [[@LINE-2]]:13: Error[Ab014]: Code pointer CP not available for the selected core
 MOVE @++DP[0], @DP[0]++
; CHECK-NEXT: 0000B4: - |  MOVE @++DP[0], @DP[0]++
; MSG: [[@LINE-2]]:17: Error[Ab013]: Invalid data pointer instruction
 MOVE @++DP[0], @DP[1]++
; CHECK-NEXT: 0000B6: 9F5F |  MOVE @++DP[0], @DP[1]++
