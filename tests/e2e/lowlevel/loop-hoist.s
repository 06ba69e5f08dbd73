; An immediate load in a loop moves to the end of the preheader, before its
; final jump, when no other definition in the loop reaches it; MOVE AP, #1
; follows once the count-down no longer needs AP = 2.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[2], #4
 JUMP L2
L1:
 MOVE A[3], #5
 MOVE AP, #1
 ADD A[3]
L2:
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
; CHECK: MOVE A[3], #0x5
; CHECK: JUMP L2
; CHECK-NEXT: L1:
; CHECK-NEXT: ADD A[3]
; CHECK-NEXT: L2:
; CHECK-NEXT: DJNZ LC[1], L1
; SAME: same A[1]=0123 A[0]=0003 steps 23 -> 11
