; Two constant additions to the same accumulator become one while the sum
; is below 256 and nothing reads the carry of either.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE AP, #0
 ADD #100
 ADD #100
 MOVE AP, #1
 ADD #200
 ADD #100
 MOVE AP, #2
 ADD #1
 ADD #2
 ADDC A[3]
 MOVE AP, #0
 ADD A[2]
; CHECK: ADD #0xC8
; CHECK-NEXT: MOVE AP, #0x1
; CHECK-NEXT: ADD #0xC8
; CHECK-NEXT: ADD #0x64
; CHECK: ADD #0x1
; CHECK-NEXT: ADD #0x2
; SAME: same A[1]=0240 A[0]=0629
