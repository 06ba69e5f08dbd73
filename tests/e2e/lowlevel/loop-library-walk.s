; Walks that read through ?UTIL_MOVE_DP0. Loop 1 steps up after the call:
; the first run turns the call into ?UTIL_MOVE_DP0_INC followed by
; MOVE A[4], DP[0]; in the end DP[0] is loaded once before the loop. Loop 2
; steps down, but before its pointer load, so the call would read one
; element further on: it stays.
; (The simulator test programs run the routines themselves.)
; RUN: %flowdrive --passes=1 %s | FileCheck %s --check-prefix=ONE
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s
 MOVE A[3], #10
 MOVE A[0], #0
 MOVE A[4], #0x100
 MOVE DPC, #0x18
L1:
 MOVE DP[0], A[4]
 CALL ?UTIL_MOVE_DP0
 MOVE A[5], GR
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #4
 ADD #1
 MOVE AP, #3
 SUB #1
 JUMP NZ, L1
 MOVE A[3], #10
 MOVE A[6], #0x100
L2:
 MOVE AP, #6
 SUB #1
 MOVE DP[0], A[6]
 CALL ?UTIL_MOVE_DP0
 MOVE A[5], GR
 MOVE AP, #0
 ADD A[5]
 MOVE AP, #3
 SUB #1
 JUMP NZ, L2
; ONE: L1:
; ONE-NEXT: MOVE DP[0], A[4]
; ONE-NEXT: CALL ?UTIL_MOVE_DP0_INC
; ONE-NEXT: MOVE A[4], DP[0]
; ONE-NOT: ADD #0x1
; ONE: L2:
; CHECK: MOVE DP[0], #0x100
; CHECK: L1:
; CHECK-NEXT: CALL ?UTIL_MOVE_DP0_INC
; CHECK: L2:
; CHECK: SUB #0x1
; CHECK-NEXT: MOVE DP[0], A[6]
; CHECK-NEXT: CALL ?UTIL_MOVE_DP0{{$}}
