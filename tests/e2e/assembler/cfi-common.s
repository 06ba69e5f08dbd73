; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Common blocks: the alignments and the return address, the initial rule
; every CFA and resource needs before the block closes, the checks of rule
; operands, and extensions. A failed end leaves no block to take rules,
; while the block itself stays open.
 CFI Names n1
 CFI StackFrame CFA SP DATA
 CFI StackFrame CFB R3 DATA
 CFI Resource SP:16, R1:16, R2:16, R3:16, RA:16, P1:8, P2:8, PP:16
 CFI ResourceParts PP P1, P2
 CFI EndNames n1
 CFI Names n2 Extends n1
 CFI BaseAddress CBA DATA
 CFI EndNames n2
 CFI Common c0 Using n9
; CHECK: [[@LINE-1]]:6: Error[As070]: CFI Error: The names block n9 hasn't been defined
 CFI Common c1 Using n1
 CFI (t1) CodeAlign 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Thread name 't1' illegal for common blocks.
 CFI CodeAlign 0
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Expected a code-alignment in range [1, 256]
 CFI CodeAlign 257
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Expected a code-alignment in range [1, 256]
 CFI DataAlign 0
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Expected a data-alignment in range [-256, 256] and not 0
 CFI DataAlign 300
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Expected a data-alignment in range [-256, 256] and not 0
 CFI DataAlign -2
 CFI DataAlign 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Data alignment already set or has been used
 CFI ReturnAddress X CODE
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Already defined return address resource or X isn't a resource defined in the names block
 CFI ReturnAddress RA UNTYPED
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Expected a segment
 CFI ReturnAddress RA CODE
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Already defined return address resource or RA isn't a resource defined in the names block
 CFI R3 SameValue
 CFI CFB R3+0
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Initial setup for CFA CFB failed, associated resource already assigned a value (or one of it's part)
 CFI CFA USED
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Only static overlay CFA CFA can only have rule used
 CFI NOCFA NOTUSED
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: NOCFA is not a CFA identifier!
 CFI R1 R2 + 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: This is not a value expression
 CFI CFA CFB + 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: CFA CFB not legal here
 CFI CFA X + 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: X is not a resource or CFA identifier
 CFI R1 CFA + 3
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Offset not correctly data-aligned
 CFI R1 CFA + 4
 CFI X CFA - 4
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: X is not a resource or CFA identifier
 CFI R1 Concat
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The rule concat is used on resource R1 which doesn't have resource parts
 CFI CFA add(CFB, 2)
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Refering to CFA CFB in an expression for CFA CFA
 CFI R1 add(NOSUCH, 2)
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Unknown operator NOSUCH
 CFI R1 CFA - 4
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Offset not correctly data-aligned (wrong sign)
 CFI CFA SP + 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Offset not correctly data-aligned (wrong sign)
 CFI PP Concat
 CFI EndCommon c2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Wrong name used to close this common block
 CFI EndCommon c1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No initial setup for CFA CFB
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No initial setup for resource R2
; CHECK-NEXT: [[@LINE-3]]:6: Error[As070]: CFI Error: No initial setup for resource RA
; CHECK-NEXT: [[@LINE-4]]:6: Error[As070]: CFI Error: No initial setup for resource P1
; CHECK-NEXT: [[@LINE-5]]:6: Error[As070]: CFI Error: No initial setup for resource P2
; CHECK-NEXT: [[@LINE-6]]:6: Error[As070]: CFI Error: The concatenated resource PP Have only undefined parts
 CFI R2 SameValue
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI Common c1 Using n1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The common block c1 has already been defined
 CFI R1 SameValue
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI Common c3 Extends c9 Using n2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The common block that is to be extended c9 hasn't been defined
 CFI Common c3 Extends c1 Using n9
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The extended names block n9 hasn't been defined
 CFI Common c3 Extends c1 Using n1
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: The extended names block n1 isn't extended
 CFI Common c3 Extends c1 Using n2
 CFI CodeAlign 2
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: Not allowed in a common block that extends another
 CFI EndCommon c3
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No initial setup for CFA CBA
 CFI CBA Undefined
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No block currently open
; CHECK-NEXT: [[@LINE-2]]:6: Error[As070]: CFI Error: No common or data block open for this directive
 CFI EndCommon c3
; CHECK-NEXT: [[@LINE-1]]:6: Error[As070]: CFI Error: No initial setup for CFA CBA
; CHECK-NOT: Error
