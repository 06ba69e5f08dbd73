; A byte walk that reads through DP[0] (pointer load, read, step in one
; block). First run: the read becomes @DP[0]++ followed by MOVE A[2], DP[0],
; and the ADD goes. A later run (the third, once dead code went) moves the
; pointer load to the preheader, and the exit block copies DP[0] to A[2]. In
; the end the loop keeps its pointer in DP[0] (refreshed before the read)
; and counts with DJNZ. At level 6 the read is not folded into its ADD.
; RUN: %flowdrive --level=6 --passes=1 %s | FileCheck %s --check-prefix=ONE
; RUN: %flowdrive --level=6 --passes=3 %s | FileCheck %s --check-prefix=TWO
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[3], #10
 MOVE DPC, #0x18
 MOVE DP[0], #0xFF
L0:
 MOVE @++DP[0], A[3]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L0
 MOVE A[3], #10
 MOVE A[0], #0
 MOVE A[2], #0x100
L1:
 MOVE DP[0], A[2]
 MOVE A[5], @DP[0]
 MOVE AP, #2
 ADD #1
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L1
 MOVE A[1], A[0]
; ONE: L1:
; ONE-NEXT: MOVE DP[0], A[2]
; ONE-NEXT: MOVE A[5], @DP[0]++
; ONE-NEXT: MOVE A[2], DP[0]
; ONE-NOT: ADD #0x1
; TWO: MOVE DP[0], A[2]
; TWO-NEXT: L1:
; TWO-NEXT: MOVE A[5], @DP[0]++
; TWO: JUMP NZ, L1
; TWO-NEXT: MOVE A[2], DP[0]
; CHECK: MOVE DP[0], #0x100
; CHECK: L1:
; CHECK-NOT: A[2]
; CHECK: MOVE A[5], @DP[0]++
; CHECK-NEXT: ADD A[5]
; CHECK-NEXT: DJNZ LC[1], L1
; SAME: same A[1]=0037 A[0]=0037
