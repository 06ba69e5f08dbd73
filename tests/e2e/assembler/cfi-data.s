; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Data blocks: their start and end inside one segment part, the common block
; they use, thread names when several blocks are open, the function and
; block-kind directives, and remembered states.
 CFI Names n1
 CFI StackFrame CFA SP DATA
 CFI Resource SP:16, R1:16, RA:16
 CFI EndNames n1
 CFI Common c1 Using n1
 CFI CodeAlign 2
 CFI ReturnAddress RA CODE
 CFI CFA SP+2
 CFI R1 SameValue
 CFI RA Frame(CFA, -2)
 CFI SP Undefined
 CFI EndCommon c1
 CFI Block b0 Using c1
; CHECK: [[@LINE-1]]:12: Error[As071]: A CFI data block must reside entirely inside a single segment part
 RSEG CODE:CODE:NOROOT(1)
 CFI Block b1 Using c9
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The common block c9 hasn't been defined
 CFI Function f
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No current data block open.
 CFI Block b1 Using c1
 CFI Block b1 Using c1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The data block b1 has already been defined
 CFI (t) R1 Undefined
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: You may NOT use a thread id when there is only one open data block.
 CFI (t) Function f
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: You may NOT use a thread id when there is only one open data block.
 CFI Function f
 CFI Function f
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Function already set for this data-block
 CFI Picker
 CFI Conditional l1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Can't both be a picker and a conditional data block
 CFI RestoreState
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Restoring state when there is no remembered state
 CFI RememberState
 CFI EndBlock b1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Unmatched RememberState encountered
 CFI RestoreState
 CFI State 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI Block b2 Using c1
 CFI R1 Undefined
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: You HAVE to use a thread id when there is more than one open data block.
 CFI (b3) R1 Undefined
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No data block with the name 'b3' open.
 CFI (b1) R1 Undefined
 CFI (b2) R1 Undefined
 CFI EndBlock b2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Function must be set prior to any data directives
 CFI EndBlock b2
 CFI EndBlock b2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Data block 'b2' is not open
 CFI EndBlock b1
 CFI R1 Undefined
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI Function f
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No current data block open.
 CFI Block b3 Using c1
 CFI NoFunction
 RSEG CODE:CODE:NOROOT(1)
 CFI EndBlock b3
; CHECK-NEXT: [[@LINE-1]]:15: Error[As071]: A CFI data block must reside entirely inside a single segment part
; CHECK-NOT: Error
