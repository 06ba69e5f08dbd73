; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Rule lines outside every common and data block: the row start reports
; that no block is open, and every rule but a usage line reports that it has
; no block to go to.
 CFI R1 UNDEFINED
; CHECK: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI (t1) R1 SAMEVALUE
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI CFA SP + 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI CFA USED
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
 CFI CFA2 NOTUSED
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
 CFI R1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As001]: Invalid syntax
; CHECK-NOT: Error
