; Read walks that keep their step. Loop 1 steps A[2] before the pointer
; load; loop 2 reads the stepped A[4] in a compare as well; loop 3 steps a
; byte pointer by 2; loop 4 reads through DP[0] twice after one pointer load.
; RUN: %flowdrive --level=6 %s | FileCheck %s
; RUN: %flowdrive --level=6 %s | FileCheck %s --check-prefix=NONE
; RUN: %flowdrive --level=6 --core=maxq68 %s | FileCheck %s --check-prefix=NONE
; RUN: %same-result %t %s --level=6 | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --level=6 --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[3], #10
 MOVE DPC, #0x18
 MOVE DP[0], #0xFF
L0:
 MOVE @++DP[0], A[3]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L0
 MOVE A[3], #4
 MOVE A[0], #0
 MOVE A[2], #0x100
L1:
 MOVE AP, #2
 ADD #1
 MOVE DP[0], A[2]
 MOVE A[5], @DP[0]
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L1
 MOVE A[4], #0x100
L2:
 MOVE DP[0], A[4]
 MOVE A[5], @DP[0]
 MOVE AP, #4
 ADD #1
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #4
 CMP #0x105
 JUMP NE, L2
 MOVE A[3], #4
 MOVE A[6], #0x100
L3:
 MOVE DP[0], A[6]
 MOVE A[5], @DP[0]
 MOVE AP, #6
 ADD #2
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L3
 MOVE A[3], #4
 MOVE A[7], #0x100
L4:
 MOVE DP[0], A[7]
 MOVE A[5], @DP[0]
 MOVE A[1], @DP[0]
 MOVE AP, #7
 ADD #1
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L4
; NONE-NOT: @DP[0]++
; CHECK: L1:
; CHECK-NEXT: MOVE AP, #0x2
; CHECK-NEXT: ADD #0x1
; CHECK: L2:
; CHECK-NEXT: MOVE DP[0], A[4]
; CHECK: L3:
; CHECK-NEXT: MOVE DP[0], A[6]
; CHECK: L4:
; CHECK-NEXT: MOVE DP[0], A[7]
; SAME: same
