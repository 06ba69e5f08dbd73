; Store walks that keep their pointer load. Loop 1 steps A[4] between the
; pointer load and the store; loop 2 stores first and reads the stepped A[5]
; after the loop; loop 3 steps a word pointer by 2 (two elements); loop 4
; counts down but loads DP[0] a second time for another read.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive %s | FileCheck %s --check-prefix=NONE
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s --check-prefix=NONE
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[2], #4
 MOVE A[4], #0x100
 MOVE DPC, #0x18
L1:
 MOVE DP[0], A[4]
 MOVE AP, #4
 ADD #1
 MOVE @DP[0], A[2]
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 MOVE A[2], #4
 MOVE A[5], #0x110
L2:
 MOVE DP[0], A[5]
 MOVE @DP[0], A[2]
 MOVE AP, #5
 ADD #1
 MOVE AP, #2
 SUB #1
 JUMP NZ, L2
 MOVE A[1], A[5]
 MOVE A[2], #4
 MOVE A[6], #0x90
 MOVE DPC, #0x1C
L3:
 MOVE DP[0], A[6]
 MOVE @DP[0], A[2]
 MOVE AP, #6
 ADD #2
 MOVE AP, #2
 SUB #1
 JUMP NZ, L3
 MOVE A[2], #4
 MOVE A[7], #0xA8
L4:
 MOVE DP[0], #0xA0
 MOVE A[3], @DP[0]
 MOVE AP, #7
 SUB #1
 MOVE DP[0], A[7]
 MOVE @DP[0], A[3]
 MOVE AP, #2
 SUB #1
 JUMP NZ, L4
 MOVE DPC, #0x18
 MOVE DP[0], #0x101
 MOVE A[0], @DP[0]
 MOVE DPC, #0x1C
 MOVE DP[0], #0x92
 MOVE AP, #0
 ADD @DP[0]
 MOVE DP[0], #0xA4
 ADD @DP[0]
; NONE-NOT: @++DP[0]
; NONE-NOT: @--DP[0]
; CHECK: L1:
; CHECK-NEXT: MOVE DP[0], A[4]
; CHECK: L2:
; CHECK-NEXT: MOVE DP[0], A[5]
; CHECK: L3:
; CHECK-NEXT: MOVE DP[0], A[6]
; CHECK: L4:
; CHECK: MOVE DP[0], A[7]
; SAME: same
