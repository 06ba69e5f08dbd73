; Immediate loads that stay in their loop. Loop 1: A[3] read after the loop
; sees 7 when the body never runs, so the 5 cannot be loaded before it
; (here A[2] = A[0] - 2 = 1 in the simulator). Loop 2: its preheader has a
; second successor. Loop 3: a second MOVE A[4] in the loop reaches the
; first around the back edge.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[2], A[0]
 MOVE AP, #2
 SUB #2
 MOVE A[3], #7
 JUMP L2
L1:
 MOVE A[3], #5
 MOVE AP, #1
 ADD A[3]
L2:
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 MOVE A[0], A[3]
 MOVE AP, #0
 JUMP Z, L5
L3:
 MOVE A[5], #6
 MOVE AP, #1
 ADD A[5]
 MOVE AP, #0
 SUB #1
 JUMP NZ, L3
L5:
 MOVE A[6], #3
L4:
 MOVE A[4], #1
 MOVE AP, #1
 ADD A[4]
 MOVE A[4], #2
 ADD A[4]
 MOVE AP, #6
 SUB #1
 JUMP NZ, L4
; CHECK: L1:
; CHECK-NEXT: MOVE A[3], #0x5
; CHECK: L3:
; CHECK-NEXT: MOVE A[5], #0x6
; CHECK: L4:
; CHECK-NEXT: MOVE A[4], #0x1
; CHECK: MOVE A[4], #0x2
; SAME: same A[1]=0147 A[0]=0000
