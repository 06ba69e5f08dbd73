; Count-downs that keep their JUMP: a step of 2 (loop 1), a JUMP on Z
; (loop 2), and an instruction between the SUB and the JUMP that reads the
; counter (loop 3).
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE A[0], #0
 MOVE A[2], #8
 MOVE A[3], #8
L1:
 MOVE AP, #0
 ADD #3
 MOVE AP, #2
 SUB #2
 JUMP NZ, L1
L2:
 MOVE AP, #0
 ADD #3
 MOVE AP, #3
 SUB #1
 JUMP Z, L2
L3:
 MOVE AP, #0
 ADD #3
 MOVE AP, #4
 SUB #1
 MOVE A[1], A[4]
 JUMP NZ, L3
; CHECK-NOT: DJNZ
; CHECK: SUB #0x2
; CHECK-NEXT: JUMP NZ, L1
; CHECK: JUMP Z, L2
; CHECK: MOVE A[1], A[4]
; CHECK-NEXT: JUMP NZ, L3
; SAME: same
