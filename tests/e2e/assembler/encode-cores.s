; RUN: %asmdrive words --core=MAXQ20 --accumulators=8 %s | FileCheck %s --check-prefixes=CHECK,Q20
; RUN: %asmdrive words --core=MAXQ68 --accumulators=32 %s | FileCheck %s --check-prefixes=CHECK,Q68
; The code pointer exists on MAXQ68 only; accumulators beyond the configured
; count are warned about. The words are the same on both cores.
 MOVE A[0], CP
; Q20: [[@LINE-1]]:13: Error[Ab014]: Code pointer CP not available for the selected core
 MOVE CP, A[0]
; Q20: [[@LINE-1]]:7: Error[Ab014]: Code pointer CP not available for the selected core
 MOVE A[1], @CP++
; Q20: [[@LINE-1]]:13: Error[Ab014]: Code pointer CP not available for the selected core
 MOVE A[8], #1
; Q20: [[@LINE-1]]:7: Warning[Ab007]: Accumulator not available, only 0-7 available
 ADD A[31]
; Q20: [[@LINE-1]]:6: Warning[Ab007]: Accumulator not available, only 0-7 available
; Q68-NOT: Ab0
; CHECK: 000000: 89BF |  MOVE A[0], CP
; CHECK-NEXT: 000002: 2B00 BF09 |  MOVE CP, A[0]
; CHECK-NEXT: 000006: 999F |  MOVE A[1], @CP++
; CHECK-NEXT: 000008: 2B00 0901 |  MOVE A[8], #1
; CHECK-NEXT: 00000C: 1B00 CAF9 |  ADD A[31]
