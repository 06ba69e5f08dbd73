; MOVE A[3], L ... MOVE DP[0], A[3] loads DP[0] from L with the peephole
; rewrites (level 9, YEMmaxq_NO_PEEPHOLE not set); an immediate is folded in
; at levels 6 and 9.
; RUN: %flowdrive --level=9 --passes=1 %s | FileCheck %s --check-prefix=PEEP
; RUN: env YEMmaxq_NO_PEEPHOLE= %flowdrive --level=9 --passes=1 %s | FileCheck %s --check-prefix=PLAIN
; RUN: %flowdrive --level=6 --passes=1 %s | FileCheck %s --check-prefix=PLAIN
; RUN: %same-result %t %s | FileCheck %s --check-prefix=SAME
L:
 MOVE A[3], L
 MOVE A[4], #0x1234
 MOVE DP[0], A[3]
 MOVE A[0], DP[0]
 MOVE DP[0], A[4]
 MOVE A[1], DP[0]
; PEEP: MOVE DP[0], L
; PEEP: MOVE DP[0], #0x1234
; PLAIN: MOVE DP[0], A[3]
; PLAIN: MOVE DP[0], #0x1234
; SAME: same A[1]=1234 A[0]=0000
