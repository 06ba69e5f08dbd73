; A preheader that also jumps around its loop (a guard) takes the loop's new
; instructions before that jump when the path around the loop reads nothing
; they change: each count-down becomes DJNZ LC[1] and each byte walk stores
; through @++DP[0], with the counter, DPC and DP[0] loaded before the
; guard's jump. The counts (A[2] AND 7, 5 in the run; A[3] - 336h, 0 in the
; run: its guard jumps) are not known to the optimizer.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s --check-prefix=M68
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[4], #0x100
 MOVE A[6], #0x108
 MOVE AP, #2
 AND #7
 JUMP Z, L2
L1:
 MOVE DPC, #0x18
 MOVE DP[0], A[4]
 MOVE @DP[0], A[5]
 MOVE AP, #4
 ADD #1
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
L2:
 MOVE AP, #3
 SUB #0x336
 JUMP Z, L4
L3:
 MOVE DPC, #0x18
 MOVE DP[0], A[6]
 MOVE @DP[0], A[5]
 MOVE AP, #6
 ADD #1
 MOVE AP, #3
 SUB #1
 JUMP NZ, L3
L4:
 MOVE DPC, #0x18
 MOVE DP[0], #0x104
 MOVE A[0], @DP[0]
 MOVE DP[0], #0x108
 MOVE A[1], @DP[0]
; CHECK: AND #0x7
; CHECK-NEXT: MOVE LC[1], A[2]
; CHECK-NEXT: MOVE DPC, #0x18
; CHECK-NEXT: MOVE DP[0], #0x100
; CHECK-NEXT: MOVE NUL, @DP[0]--
; CHECK-NEXT: JUMP Z, L2
; CHECK-NEXT: L1:
; CHECK-NOT: DP[0], A
; CHECK: MOVE @++DP[0], A[5]
; CHECK-NEXT: DJNZ LC[1], L1
; CHECK: SUB #0x336
; CHECK-NEXT: MOVE LC[1], A[3]
; CHECK-NEXT: MOVE DPC, #0x18
; CHECK-NEXT: MOVE DP[0], #0x108
; CHECK-NEXT: MOVE NUL, @DP[0]--
; CHECK-NEXT: JUMP Z, L4
; CHECK-NEXT: L3:
; CHECK-NOT: DP[0], A
; CHECK: MOVE @++DP[0], A[5]
; CHECK-NEXT: DJNZ LC[1], L3
; M68: MOVE LC[1], A[2]
; M68-NEXT: MOVE DP[0], #0x100
; M68-NEXT: MOVE NUL, @DP[0]--
; M68-NEXT: JUMP Z, L2
; M68: MOVE LC[1], A[3]
; M68-NEXT: MOVE DP[0], #0x108
; M68-NEXT: MOVE NUL, @DP[0]--
; M68-NEXT: JUMP Z, L4
; SAME: same A[1]=0000 A[0]=0058
