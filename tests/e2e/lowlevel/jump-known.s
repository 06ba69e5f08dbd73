; A JUMP on a flag that the flow analysis knows: never taken it goes, always
; taken it becomes a plain JUMP (and the code it skipped goes later).
; RUN: %flowdrive --passes=1 %s | FileCheck %s --check-prefix=ONE
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE AP, #0
 MOVE A[0], #0
 JUMP NZ, L1
 MOVE A[1], #1
L1:
 MOVE A[0], #2
 JUMP NZ, L2
 MOVE A[1], #3
L2:
 ADD A[2]
; ONE-NOT: NZ
; ONE: MOVE A[1], #0x1
; ONE-NEXT: L1:
; ONE: JUMP L2
; ONE-NEXT: MOVE A[1], #0x3
; CHECK-NOT: JUMP
; CHECK-NOT: #0x3
; CHECK: L2:
; SAME: same A[1]=0001 A[0]=0227
