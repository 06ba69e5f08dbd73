; On MAXQ68 the pointer modes are fixed: a zeroing of BP or DP[0] whose one
; reader writes the pointer again goes; one that a store reads stays.
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE BP, #0x20
 MOVE OFFS, #0
 MOVE A[2], @BP[OFFS]
 MOVE BP, #0
 MOVE BP, #0x11
 MOVE A[3], @BP[OFFS]
 MOVE DP[0], #0x10
 MOVE A[4], @DP[0]
 MOVE DP[0], #0
 MOVE DP[0], #0x22
 MOVE A[5], @DP[0]
 MOVE BP, #0
 MOVE @BP[OFFS], A[7]
 MOVE DP[0], #0
 MOVE A[6], @DP[0]
 MOVE AP, #0
 ADD A[2]
 ADD A[4]
 ADD A[6]
 MOVE AP, #1
 ADD A[3]
 ADD A[5]
; CHECK: MOVE A[2], @BP[OFFS]
; CHECK-NEXT: MOVE BP, #0x11
; CHECK: MOVE A[4], @DP[0]
; CHECK-NEXT: MOVE DP[0], #0x22
; CHECK: MOVE BP, #0x0
; CHECK-NEXT: MOVE @BP[OFFS], A[7]
; SAME: same A[1]=0114 A[0]=007D
