; A commutative operation whose result is only copied into another
; accumulator computes into that accumulator (peephole), with AP set for it;
; not when the destination changes on the way or the source is read later.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --level=6 %s | FileCheck %s --check-prefix=SIX
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE AP, #2
 ADD A[3]
 MOVE A[3], A[2]
 MOVE AP, #4
 OR A[5]
 MOVE AP, #1
 ADD A[5]
 MOVE A[5], A[4]
 MOVE AP, #6
 AND A[7]
 MOVE A[7], A[6]
 MOVE AP, #0
 ADD A[6]
 ADD A[3]
 MOVE AP, #1
 ADD A[5]
 ADD A[7]
; CHECK-NOT: MOVE A[3], A[2]
; CHECK: MOVE AP, #0x3
; CHECK-NEXT: ADD A[2]
; CHECK-NEXT: MOVE AP, #0x4
; CHECK-NEXT: OR A[5]
; CHECK-NEXT: MOVE AP, #0x1
; CHECK-NEXT: ADD A[5]
; CHECK-NEXT: MOVE A[5], A[4]
; CHECK: AND A[7]
; CHECK-NEXT: MOVE A[7], A[6]
; SIX: ADD A[3]
; SIX-NEXT: MOVE A[3], A[2]
; SAME: same A[1]=1233 A[0]=0BC6
