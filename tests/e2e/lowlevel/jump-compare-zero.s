; CMP A[0], #0 then JUMP E tests Z on A[0]; the compare then goes. Not when
; A[0] or AP changed between the two.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE AP, #0
 CMP #0
 JUMP E, L1
 MOVE A[1], #1
L1:
 MOVE AP, #2
 CMP #0
 ADD #1
 JUMP NE, L2
 MOVE A[1], #2
L2:
 MOVE AP, #4
 CMP #0
 MOVE AP, #5
 ADD #1
 JUMP E, L3
 MOVE A[1], #3
L3:
 MOVE AP, #2
 ADD A[5]
 MOVE A[0], A[2]
; CHECK-NOT: CMP
; CHECK: JUMP Z, L1
; CHECK: CMP #0x0
; CHECK: JUMP NE, L2
; CHECK: CMP #0x0
; CHECK: JUMP E, L3
; SAME: same A[1]=0003 A[0]=077F
