; RUN: %asmdrive cfi %s > %t
; RUN: FileCheck %s < %t
; A common block and a data block without errors: the data block's rows at
; the code offsets of their lines, rules with no code between them in one
; row, offsets after "-", "+" and ",", frame and load expressions with their
; sizes, constants cut to 32 bits, and the block's end row.
 RSEG OVSEG:DATA:NOROOT(1)
 CFI Names n1
 CFI StackFrame CFA SP DATA
 CFI StaticOverlayFrame OV OVSEG
 CFI Resource SP:16, R1:16, R2:16, RA:16, P1:8, P2:8
 CFI Resource PP:16
 CFI ResourceParts PP P1, P2
 CFI EndNames n1
 CFI Common c1 Using n1
 CFI CodeAlign 2
 CFI DataAlign 2
 CFI ReturnAddress RA CODE
 CFI CFA SP+2
 CFI OV NotUsed
 CFI R1 SameValue
 CFI R2 Undefined
 CFI RA Frame(CFA, -2)
 CFI SP Undefined
 CFI PP Concat
 CFI P1 SameValue
 CFI P2 SameValue
 CFI EndCommon c1
 RSEG CODE:CODE:NOROOT(1)
f:
 CFI Block b1 Using c1
 CFI Function f
 NOP
 CFI R1 CFA - 4
 CFI CFA SP + 4
 CFI CFA SP, 4
 CFI R1 Frame(CFA, -4)
 CFI R2 R1
 NOP
 CFI R1 load(300, DATA, add(CFA, literal(-4)))
 CFI R2 8589934591
 CFI R2 Frame(CFA, -4, 2)
 CFI R2 CFA
 CFI CFA R1
 CFI PP Undefined
 NOP
 CFI RememberState
 CFI R1 if(eq(R2, 0), sub(CFA, 2), lshift(R1, 1))
 NOP
 CFI RestoreState
 CFI Invalid
 NOP
 CFI Valid
 CFI EndBlock b1
; CHECK-NOT: Error
; CHECK: cfi plain at 0 size 10
; CHECK-NEXT: common code 2 data 2 return RA 1
; CHECK-NEXT: CFA_SP SP+2
; CHECK-NEXT: CFA_OVSEG Notused
; CHECK-NEXT: R1 SameValue
; CHECK-NEXT: R2 Undefined
; CHECK-NEXT: RA Frame(CFA_SP, -2)
; CHECK-NEXT: SP Undefined
; CHECK-NEXT: PP Concat
; CHECK-NEXT: P1 SameValue
; CHECK-NEXT: P2 SameValue
; CHECK-NEXT: rows
; CHECK-NEXT: row 2
; CHECK-NEXT: R1 Frame(CFA_SP, -4)
; CHECK-NEXT: CFA_SP SP+4
; CHECK-NEXT: CFA_SP SP+4
; CHECK-NEXT: R1 Frame(CFA_SP, -4)
; CHECK-NEXT: R2 R1
; CHECK-NEXT: row 4
; CHECK-NEXT: R1 load(44, DATA, add(CFA_SP, literal(-4)))
; CHECK-NEXT: R2 literal(-1)
; CHECK-NEXT: R2 load(2, DATA, add(CFA_SP, literal(-4)))
; CHECK-NEXT: R2 Frame(CFA_SP, 0)
; CHECK-NEXT: CFA_SP R1+0
; Undefined on a concatenated resource undefines its parts as well.
; CHECK-NEXT: PP Undefined
; CHECK-NEXT: P1 Undefined
; CHECK-NEXT: P2 Undefined
; CHECK-NEXT: row 6
; CHECK-NEXT: RememberState
; CHECK-NEXT: R1 if(eq(R2, 0), sub(CFA_SP, 2), lshift(R1, 1))
; CHECK-NEXT: row 8
; CHECK-NEXT: RestoreState
; CHECK-NEXT: Invalid
; CHECK-NEXT: row 10
; CHECK-NEXT: Valid
; CHECK-NOT: {{.}}
