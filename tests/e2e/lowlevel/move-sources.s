; A register whose value is a known constant becomes an immediate source
; (not for a value over 255 into A[0] to A[7]); a copy of GR's value reads GR.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE A[5], #200
 MOVE A[0], A[5]
 MOVE A[6], #300
 MOVE A[1], A[6]
 MOVE LC[1], A[6]
 MOVE GR, A[7]
 MOVE A[2], A[7]
 MOVE AP, #0
 ADD A[2]
 MOVE AP, #1
 ADD LC[1]
 ADD GR
; CHECK: MOVE A[0], #0xC8
; CHECK: MOVE A[1], A[6]
; CHECK: MOVE LC[1], #0x12C
; CHECK: MOVE A[2], GR
; SAME: same A[1]=09D2 A[0]=0842
