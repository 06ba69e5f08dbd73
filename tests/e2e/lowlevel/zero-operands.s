; Operations that change nothing on a zero go: ADD and SUB of a zero
; register only where nothing reads the carry they set; shifts and swaps of
; a zero accumulator where the carry is not read. AND with a zero register
; becomes a move of 0.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE A[4], #0
 MOVE AP, #0
 ADD A[4]
 MOVE AP, #1
 SUB A[4]
 RRC
 MOVE AP, #3
 MOVE A[3], #0
 SLA
 XCH
 MOVE AP, #2
 AND A[4]
 MOVE AP, #0
 ADD A[2]
 ADD A[3]
; CHECK: MOVE A[4], #0x0
; CHECK-NEXT: MOVE AP, #0x1
; CHECK-NEXT: SUB A[4]
; CHECK-NEXT: RRC
; CHECK-NOT: SLA
; CHECK-NOT: XCH
; CHECK-NOT: AND
; CHECK-NOT: ADD
; SAME: same
