; Which loop counter a count-down loop takes: LC[1] is read after loop 1,
; so it counts in LC[0], starting from A[2] as it comes in; in loop 2 both
; counters are read afterwards and the JUMP stays. A[3] is set on two paths
; before loop 3, which counts in LC[1] from A[3], not from either immediate.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE LC[1], #9
 MOVE A[0], #0
L1:
 MOVE AP, #0
 ADD #3
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 MOVE A[1], LC[1]
 MOVE LC[0], #8
 MOVE A[4], #5
L2:
 MOVE AP, #0
 ADD #1
 MOVE AP, #4
 SUB #1
 JUMP NZ, L2
 MOVE AP, #1
 ADD LC[0]
 ADD LC[1]
 MOVE A[3], #6
 MOVE AP, #5
 JUMP Z, L4
 MOVE A[3], #4
L4:
 MOVE A[6], A[5]
L3:
 MOVE AP, #1
 ADD #2
 MOVE AP, #3
 SUB #1
 JUMP NZ, L3
; CHECK: MOVE LC[0], A[2]
; CHECK: L1:
; CHECK: DJNZ LC[0], L1
; CHECK: L2:
; CHECK: SUB #0x1
; CHECK-NEXT: JUMP NZ, L2
; CHECK: MOVE LC[1], A[3]
; CHECK: L3:
; CHECK: DJNZ LC[1], L3
; SAME: same
