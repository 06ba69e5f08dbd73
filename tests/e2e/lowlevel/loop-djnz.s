; SUB A[2], #1 then JUMP NZ closing a loop becomes DJNZ LC[1], the counter
; loaded in the preheader with the immediate that loaded A[2]; the SUB and
; that load then go as dead code.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE A[2], #10
 MOVE A[0], #0
L1:
 MOVE AP, #0
 ADD #3
 MOVE AP, #2
 SUB #1
 JUMP NZ, L1
; CHECK-NOT: A[2]
; CHECK: MOVE LC[1], #0xA
; CHECK: L1:
; CHECK-NEXT: ADD #0x3
; CHECK-NEXT: DJNZ LC[1], L1
; CHECK-NOT: SUB
; SAME: same A[1]=0114 A[0]=001E steps 52 -> 23
