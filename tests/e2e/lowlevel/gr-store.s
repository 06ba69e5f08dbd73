; On MAXQ68 a second store of GR through the frame goes only when it stores
; the value the first stored, at the same place: a store whose GR differs
; stays, and so does one after a write of memory.
; RUN: %flowdrive --core=maxq68 %s | FileCheck %s
; RUN: %same-result %t %s --core=maxq68 | FileCheck %s --check-prefix=SAME
 MOVE BP, #0x20
 MOVE OFFS, #2
 MOVE GRL, #0x34
 MOVE GRH, #0x12
 MOVE @BP[OFFS], GR
 MOVE GRH, #0x56
 MOVE @BP[OFFS], GR
 MOVE A[0], @BP[OFFS]
 MOVE GR, A[2]
 MOVE @BP[OFFS], GR
 MOVE DP[0], #0x24
 MOVE @DP[0], A[3]
 MOVE @BP[OFFS], GR
 MOVE A[1], @BP[OFFS]
; CHECK: MOVE @BP[OFFS], GR
; CHECK: MOVE GRH, #0x56
; CHECK-NEXT: MOVE @BP[OFFS], GR
; CHECK: MOVE @DP[0], A[3]
; CHECK-NEXT: MOVE @BP[OFFS], GR
; SAME: same A[1]=0225 A[0]=5634
