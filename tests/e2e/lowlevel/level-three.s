; At level 3 the flow pass does not run: dead code stays.
; RUN: %flowdrive --level=3 %s | FileCheck %s
 MOVE A[0], #1
 MOVE A[0], #2
; CHECK: MOVE A[0], #0x1
; CHECK-NEXT: MOVE A[0], #0x2
