; MOVE DP[0], #0 in word mode (BP, #0 in byte mode) whose one reader is a
; write of the same pointer in the other mode goes; a zeroing that a store
; reads stays.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE DPC, #4
 MOVE DP[0], #0x10
 MOVE A[2], @DP[0]
 MOVE DP[0], #0
 MOVE DPC, #0
 MOVE DP[0], #0x22
 MOVE A[3], @DP[0]
 MOVE BP, #0x20
 MOVE OFFS, #0
 MOVE A[4], @BP[OFFS]
 MOVE BP, #0
 MOVE DPC, #0x10
 MOVE BP, #0x11
 MOVE A[5], @BP[OFFS]
 MOVE DPC, #0
 MOVE DP[0], #0
 MOVE @DP[0], A[7]
 MOVE BP, #0
 MOVE A[6], @BP[OFFS]
 MOVE AP, #0
 ADD A[2]
 ADD A[4]
 ADD A[6]
 MOVE AP, #1
 ADD A[3]
 ADD A[5]
; CHECK: MOVE A[2], @DP[0]
; CHECK-NEXT: MOVE DPC, #0x0
; CHECK-NEXT: MOVE DP[0], #0x22
; CHECK: MOVE A[4], @BP[OFFS]
; CHECK-NEXT: MOVE DPC, #0x10
; CHECK-NEXT: MOVE BP, #0x11
; CHECK: MOVE DP[0], #0x0
; CHECK-NEXT: MOVE @DP[0], A[7]
; SAME: same A[1]=0114 A[0]=007D
