; RUN: %asmdrive words --core=MAXQ20 --accumulators=32 %s > %t20
; RUN: FileCheck %s < %t20
; RUN: FileCheck %s --check-prefix=MSG < %t20
; RUN: %asmdrive words --core=MAXQ68 --accumulators=32 %s > %t68
; RUN: FileCheck %s < %t68
; RUN: FileCheck %s --check-prefix=MSG < %t68
; Bit operands on both cores (the same words and messages), and the sources
; that would turn an operation into an accumulator operation.
;
; MOVE C, src.b: the bit number is the destination index of module 7, so
; bits 8 to 15 take a prefix: PFX[2], or PFX[3] beside a source index above 15.
 MOVE C, A[3].7
; CHECK: 000000: F739 |  MOVE C, A[3].7
 MOVE C, A[3].8
; CHECK-NEXT: 000002: 2B00 8739 |  MOVE C, A[3].8
 MOVE C, A[3].15
; CHECK-NEXT: 000006: 2B00 F739 |  MOVE C, A[3].15
 MOVE C, A[17].2
; CHECK-NEXT: 00000A: 1B00 A719 |  MOVE C, A[17].2
 MOVE C, A[17].12
; CHECK-NEXT: 00000E: 3B00 C719 |  MOVE C, A[17].12
 MOVE C, PSF.9
; CHECK-NEXT: 000012: 2B00 9748 |  MOVE C, PSF.9
 MOVE C, A[AP].15
; CHECK-NEXT: 000016: 2B00 F71A |  MOVE C, A[AP].15
; A bit number defined later: its size follows once it is known.
 MOVE C, A[1].lobit
; CHECK-NEXT: 00001A: C719 |  MOVE C, A[1].lobit
 MOVE C, A[1].hibit
; CHECK-NEXT: 00001C: 2B00 B719 |  MOVE C, A[1].hibit
 MOVE C, A[20].hibit
; CHECK-NEXT: 000020: 3B00 B749 |  MOVE C, A[20].hibit
lobit EQU 4
hibit EQU 11
 MOVE C, A[1].16
; CHECK: 000024: {{.*}} |  MOVE C, A[1].16
; MSG-DAG: [[@LINE-2]]:15: Error[As026]: Limit exceeded: Allowed range is 0 - 0xf (0 - 15), value is 0x10 (16)
;
; The accumulator bits sit in the source index: 0 to 15 without a prefix.
 AND ACC.15
; CHECK-NEXT: 000028: 9AFA |  AND ACC.15
 OR ACC.8
; CHECK-NEXT: 00002A: AA8A |  OR ACC.8
 XOR ACC.9
; CHECK-NEXT: 00002C: BA9A |  XOR ACC.9
 MOVE C, ACC.12
; CHECK-NEXT: 00002E: EACA |  MOVE C, ACC.12
 MOVE ACC.15, C
; CHECK-NEXT: 000030: FAFA |  MOVE ACC.15, C
;
; MOVE dst.b, #0/#1: bits 0 to 7 only; a destination index above 7 takes the
; prefix. M8[7] as a destination is CMP and takes no bit.
 MOVE SC.3, #1
; CHECK-NEXT: 000032: 2B00 88B7 |  MOVE SC.3, #1
 MOVE WDCN.7, #0
; CHECK-NEXT: 000036: 2B00 F877 |  MOVE WDCN.7, #0
 MOVE M5[20].6, #1
; CHECK-NEXT: 00003A: 4B00 C5E7 |  MOVE M5[20].6, #1
 MOVE PSF.8, #1
; CHECK-NEXT: 00003E: {{.*}} |  MOVE PSF.8, #1
; MSG-DAG: [[@LINE-2]]:11: Error[As026]: Limit exceeded: Allowed range is 0 - 7, value is 8
 MOVE M8[7].1, #1
; CHECK-NEXT: 000040: - |  MOVE M8[7].1, #1
; MSG-DAG: [[@LINE-2]]:7: Error[Ab004]: Invalid destination argument
 MOVE M8[15].1, #1
; CHECK-NEXT: 000042: 2B00 F897 |  MOVE M8[15].1, #1
;
; Module 10 (ACC, A[AP], M10[n]) as the source of the logic and arithmetic
; operations would name ACC.b, a carry operation or nothing.
 AND A[AP]
; CHECK-NEXT: 000046: - |  AND A[AP]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 OR A[AP]
; CHECK-NEXT: 000048: - |  OR A[AP]
; MSG-DAG: [[@LINE-2]]:5: Error[Ab002]: Acc not allowed as the src
 XOR A[AP]
; CHECK-NEXT: 00004A: - |  XOR A[AP]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 ADD A[AP]
; CHECK-NEXT: 00004C: - |  ADD A[AP]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 ADDC A[AP]
; CHECK-NEXT: 00004E: - |  ADDC A[AP]
; MSG-DAG: [[@LINE-2]]:7: Error[Ab002]: Acc not allowed as the src
 SUB A[AP]
; CHECK-NEXT: 000050: - |  SUB A[AP]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 SUBB A[AP]
; CHECK-NEXT: 000052: - |  SUBB A[AP]
; MSG-DAG: [[@LINE-2]]:7: Error[Ab002]: Acc not allowed as the src
 SUB M10[1]
; CHECK-NEXT: 000054: - |  SUB M10[1]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
 AND M10[5]
; CHECK-NEXT: 000056: - |  AND M10[5]
; MSG-DAG: [[@LINE-2]]:6: Error[Ab002]: Acc not allowed as the src
; CMP and PUSH name the accumulator as a plain source.
 CMP A[AP]
; CHECK-NEXT: 000058: F81A |  CMP A[AP]
 PUSH A[AP]
; CHECK-NEXT: 00005A: 8D1A |  PUSH A[AP]
;
; MOVE into ACC from module 10 is an accumulator operation unless the source
; is ACC itself; A[AP] is ACC.
 MOVE ACC, A[AP]
; CHECK-NEXT: 00005C: - |  MOVE ACC, A[AP]
; MSG-DAG: [[@LINE-2]]:12: Error[Ab012]: Sorce and destination are same
 MOVE M10[0], M10[1]
; CHECK-NEXT: 00005E: - |  MOVE M10[0], M10[1]
; MSG-DAG: [[@LINE-2]]:15: Error[Ab012]: Sorce and destination are same
 MOVE ACC, M10[9]
; CHECK-NEXT: 000060: - |  MOVE ACC, M10[9]
; MSG-DAG: [[@LINE-2]]:12: Error[Ab002]: Acc not allowed as the src
 MOVE ACC, ACC
; CHECK-NEXT: 000062: 8A0A |  MOVE ACC, ACC
 MOVE A[2], A[AP]
; CHECK-NEXT: 000064: A91A |  MOVE A[2], A[AP]
