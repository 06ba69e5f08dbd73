; A byte walk that stores through DP[0] (pointer load, store, step in one
; block): the preheader sets DPC, loads DP[0] and moves it back one byte; the
; loop stores through @++DP[0] and copies DP[0] back to A[4], which the next
; run drops as dead. Both cores; on MAXQ68 without the DPC move.
; RUN: %flowdrive --passes=1 %s | FileCheck %s --check-prefix=ONE
; RUN: %flowdrive --core=maxq68 --passes=1 %s | FileCheck %s --check-prefix=ONE68
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[2], #10
 MOVE A[4], #0x100
 MOVE DPC, #0x18
L1:
 MOVE DP[0], A[4]
 MOVE @DP[0], A[2]
 MOVE AP, #4
 ADD #1
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 MOVE DP[0], #0x100
 MOVE A[0], @DP[0]
 MOVE DP[0], #0x109
 MOVE A[1], @DP[0]
; ONE: MOVE DPC, #0x18
; ONE-NEXT: MOVE DPC, #0x18
; ONE-NEXT: MOVE DP[0], A[4]
; ONE-NEXT: MOVE NUL, @DP[0]--
; ONE-NEXT: L1:
; ONE-NEXT: MOVE @++DP[0], A[2]
; ONE-NEXT: MOVE A[4], DP[0]
; ONE-NOT: ADD
; ONE68: MOVE DPC, #0x18
; ONE68-NEXT: MOVE DP[0], A[4]
; ONE68-NEXT: MOVE NUL, @DP[0]--
; ONE68-NEXT: L1:
; ONE68-NEXT: MOVE @++DP[0], A[2]
; ONE68-NEXT: MOVE A[4], DP[0]
; CHECK: L1:
; CHECK-NEXT: MOVE @++DP[0], A[2]
; CHECK-NEXT: SUB #0x1
; CHECK-NEXT: JUMP NZ, L1
; SAME: same A[1]=0001 A[0]=000A steps 80 -> 42
