; In byte mode: a read of a byte that a register holds zero-extended becomes
; a copy of it (peephole); a read through the frame whose one reader follows
; in the block is folded into that reader, unless memory may change between
; the two or the read moves its pointer.
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --level=6 %s | FileCheck %s --check-prefix=SIX
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE DPC, #0
 MOVE DP[0], #0x10
 MOVE @DP[0], A[2]
 MOVE A[3], @DP[0]
 MOVE BP, #0x20
 MOVE OFFS, #0
 MOVE @BP[OFFS], A[3]
 MOVE A[4], @BP[OFFS]
 MOVE AP, #0
 ADD A[4]
 MOVE A[5], @BP[OFFS]
 MOVE @BP[OFFS], A[0]
 MOVE AP, #1
 ADD A[5]
 MOVE A[6], @BP[OFFS++]
 ADD A[6]
; CHECK: MOVE @DP[0], A[2]
; CHECK: MOVE A[3], @DP[0]
; CHECK: MOVE A[4], A[3]
; CHECK: MOVE A[5], A[3]
; CHECK: MOVE A[6], @BP[OFFS++]
; CHECK-NEXT: ADD A[6]
; SIX: MOVE @BP[OFFS], A[3]
; SIX-NEXT: MOVE AP, #0x0
; SIX-NEXT: ADD @BP[OFFS]
; SIX: MOVE A[5], @BP[OFFS]
; SIX-NEXT: MOVE @BP[OFFS], A[0]
; SIX: ADD A[5]
; SIX: MOVE A[6], @BP[OFFS++]
; SIX-NEXT: ADD A[6]
; SAME: same
