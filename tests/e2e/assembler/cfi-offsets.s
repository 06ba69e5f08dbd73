; RUN: %asmdrive cfi %s > %t
; RUN: FileCheck %s < %t
; Code offsets of data-block rows as the object code is produced: an offset
; that breaks the code alignment takes the offset before it, and the states
; of concatenated resources are checked whenever the offset moves on; a
; block that fails the check hands over nothing. Both messages stand at the
; line where the first block started.
 CFI Names n1
 CFI StackFrame CFA SP DATA
 CFI Resource SP:16, R1:16, RA:16, P1:8, P2:8, PP:16
 CFI ResourceParts PP P1, P2
 CFI EndNames n1
 CFI Common c1 Using n1
 CFI CodeAlign 2
 CFI ReturnAddress RA CODE
 CFI CFA SP+2
 CFI R1 SameValue
 CFI RA Frame(CFA, -2)
 CFI SP Undefined
 CFI PP Concat
 CFI P1 SameValue
 CFI P2 SameValue
 CFI EndCommon c1
 RSEG CODE:CODE:NOROOT(1)
 CFI Block b1 Using c1
 CFI Function f
 NOP
 __??TEST_DC 1
 CFI R1 Undefined
 __??TEST_DC 1
 NOP
 CFI EndBlock b1
 CFI Block b2 Using c1
 CFI Function g
 CFI P1 Undefined
 CFI P2 Undefined
 NOP
 CFI PP SameValue
 NOP
 CFI P1 SameValue
 NOP
 CFI EndBlock b2
; CHECK: [[@LINE-18]]:2: Error[As070]: CFI Error: Code offset used for CFI not code-aligned (data block b1, code offset into it is 3)
; CHECK-NEXT: cfi plain at 0 size 6
; CHECK: rows
; CHECK-NEXT: R1 Undefined
; CHECK-NEXT: row 6
; CHECK-NEXT: [[@LINE-23]]:2: Error[As070]: CFI Error: All resourceparts have the rule undefined when the resource PP has the rule concat (data block b2, code offset into it is 6)
; CHECK-NEXT: [[@LINE-24]]:2: Error[As070]: CFI Error: Resource PP has a rule other than concat but in one or more of its parts P1 has a rule other than undefined (data block b2, code offset into it is 10)
; CHECK-NOT: {{.}}
