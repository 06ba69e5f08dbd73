; Guarded loops whose path around the loop reads what a rewrite would change
; before the guard's jump keep that part of their code: the path around loop
; 1 reads LC[1], so loop 1 keeps its count-down (its walk still stores
; through @++DP[0]); the path around loop 2 reads DP[0], so loop 2 keeps its
; pointer load (its count-down still becomes DJNZ).
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE LC[1], #3
 MOVE A[4], #0x100
 MOVE AP, #2
 AND #7
 JUMP Z, L5
L1:
 MOVE DPC, #0x18
 MOVE DP[0], A[4]
 MOVE @DP[0], A[5]
 MOVE AP, #4
 ADD #1
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 JUMP L2
L5:
 MOVE A[1], LC[1]
L2:
 MOVE DPC, #0x18
 MOVE DP[0], #0x200
 MOVE A[6], #0x108
 MOVE AP, #3
 SUB #0x336
 JUMP Z, L6
L3:
 MOVE DPC, #0x18
 MOVE DP[0], A[6]
 MOVE @DP[0], A[5]
 MOVE AP, #6
 ADD #1
 MOVE AP, #3
 SUB #1
 JUMP NZ, L3
 JUMP L4
L6:
 MOVE A[0], DP[0]
L4:
; CHECK: MOVE DP[0], #0x100
; CHECK-NEXT: MOVE NUL, @DP[0]--
; CHECK-NEXT: JUMP Z, L5
; CHECK-NEXT: L1:
; CHECK: MOVE @++DP[0], A[5]
; CHECK-NEXT: MOVE AP, #0x2
; CHECK-NEXT: SUB #0x1
; CHECK-NEXT: JUMP NZ, L1
; CHECK: SUB #0x336
; CHECK-NEXT: MOVE LC[1], A[3]
; CHECK-NEXT: JUMP Z, L6
; CHECK-NEXT: L3:
; CHECK: MOVE DP[0], A[6]
; CHECK-NEXT: MOVE @DP[0], A[5]
; CHECK: DJNZ LC[1], L3
; SAME: same A[1]=0114 A[0]=0200
