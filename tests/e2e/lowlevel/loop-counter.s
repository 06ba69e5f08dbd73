; MOVE LC[0], #1 whose one reader is DJNZ LC[0]: both go; with #2 both stay.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE LC[0], #1
 MOVE AP, #0
L1:
 ADD #3
 DJNZ LC[0], L1
 MOVE LC[1], #2
 MOVE AP, #1
L2:
 ADD #5
 DJNZ LC[1], L2
; CHECK-NOT: LC[0]
; CHECK: MOVE LC[1], #0x2
; CHECK: DJNZ LC[1], L2
; SAME: same A[1]=011E A[0]=0006
