; MAXQ68 walks through DP[1], whose elements are words: a store walk up
; (@++DP[1]) and a read walk down (@DP[1]--), each stepping its word address
; by one. On MAXQ20, where DP[1] is the stack pointer, neither is tried.
; RUN: %flowdrive --core=maxq68 --level=6 %s | FileCheck %s
; RUN: %flowdrive --level=6 %s | FileCheck %s --check-prefix=MAXQ20
; RUN: %same-result %t %s --core=maxq68 --level=6 | FileCheck %s --check-prefix=SAME
 MOVE A[2], #10
 MOVE A[4], #0x100
L1:
 MOVE DP[1], A[4]
 MOVE @DP[1], A[2]
 MOVE AP, #4
 ADD #1
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
 MOVE A[3], #10
 MOVE A[0], #0
 MOVE A[6], #0x109
L2:
 MOVE DP[1], A[6]
 MOVE A[5], @DP[1]
 MOVE AP, #6
 SUB #1
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L2
; CHECK: MOVE DP[1], #0x100
; CHECK-NEXT: MOVE NUL, @DP[1]--
; CHECK: L1:
; CHECK-NEXT: MOVE @++DP[1], A[2]
; CHECK: MOVE DP[1], #0x109
; CHECK: L2:
; CHECK-NEXT: MOVE DP[1], DP[1]
; CHECK-NEXT: MOVE A[5], @DP[1]--
; CHECK-NEXT: ADD A[5]
; MAXQ20: L1:
; MAXQ20-NEXT: MOVE DP[1], A[4]
; MAXQ20: L2:
; MAXQ20-NEXT: MOVE DP[1], A[6]
; SAME: same A[1]=0114 A[0]=0037
