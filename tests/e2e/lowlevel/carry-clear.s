; ADDC and SUBB with the carry known clear become ADD and SUB.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE AP, #0
 MOVE A[0], #1
 ADD #1
 ADDC A[2]
 MOVE AP, #1
 MOVE A[1], #5
 SUB #1
 SUBB A[3]
; CHECK-NOT: ADDC
; CHECK-NOT: SUBB
; CHECK: ADD A[2]
; CHECK: SUB A[3]
; SAME: same A[1]=FCCE A[0]=0227
