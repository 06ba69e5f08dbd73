; In word mode a word read back from where a register was stored is that
; register (peephole). A read through DP[0] whose one reader follows is
; folded into the reader (peephole, in the optimizer's second loop); not a
; read that moves DP[0].
; RUN: %flowdrive %s | FileCheck %s
; RUN: %flowdrive --level=6 %s | FileCheck %s --check-prefix=SIX
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
 MOVE DPC, #4
 MOVE DP[0], #0x10
 MOVE @DP[0], A[2]
 MOVE A[3], @DP[0]
 MOVE AP, #0
 ADD A[3]
 MOVE DP[0], #0x20
 MOVE A[4], @DP[0]
 ADD A[4]
 MOVE DP[0], #0x30
 MOVE A[5], @DP[0]++
 ADD A[5]
 MOVE A[1], DP[0]
; CHECK: MOVE @DP[0], A[2]
; CHECK-NEXT: MOVE A[3], A[2]
; CHECK: ADD @DP[0]
; CHECK: MOVE A[5], @DP[0]++
; CHECK-NEXT: ADD A[5]
; SIX: MOVE A[3], @DP[0]
; SIX: MOVE A[4], @DP[0]
; SIX-NEXT: ADD A[4]
; SAME: same
