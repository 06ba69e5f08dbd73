; RUN: %asmdrive parse %s | FileCheck %s
; Statements, labels and syntax errors: each Create call is listed with the
; operand lists it receives.
 NOP
; CHECK: AbSimple(mnem:281:NOP)
FOO A
; CHECK-NEXT: AdLabel(label:FOO)
; CHECK-NEXT: [[@LINE-2]]:5: Error[As001]: Invalid syntax
; Parsing goes on with the next line.
lab: NOP
; CHECK-NEXT: AdLabel(label:lab)
; CHECK-NEXT: AbSimple(mnem:281:NOP)
only:
; CHECK-NEXT: AdLabel(label:only)
 MOVE A[0], A[1], A[2]
; CHECK-NEXT: AbMoveRegSource(mnem:294:MOVE; token:373 token:0; token:373 token:1)
; CHECK-NEXT: [[@LINE-2]]:17: Error[As001]: Invalid syntax
 MOVE A[0], , A[1]
; CHECK-NEXT: [[@LINE-1]]:13: Error[As001]: Invalid syntax
 MOVE
; CHECK-NEXT: [[@LINE-1]]:2: Error[As001]: Invalid syntax
 XYZZY 1
; CHECK-NEXT: [[@LINE-1]]:2: Error[As001]: Invalid syntax
; Instruction forms.
 RET
 RET NZ
 RETI C
 CPL
 CPL C
; CHECK-NEXT: AbSimple(mnem:282:RET)
; CHECK-NEXT: AbRetc(mnem:282:RET; token:312)
; CHECK-NEXT: AbRetc(mnem:283:RETI; token:309)
; CHECK-NEXT: AbSimple(mnem:266:CPL)
; CHECK-NEXT: AbCplC(mnem:266:CPL)
 ADD #1
 ADD A[3]
 ADD ACC
 AND ACC.3
 PUSH M1[4]
 POP @++SP
; CHECK-NEXT: AbImmSource(mnem:287:ADD; expr:1 token:370)
; CHECK-NEXT: AbRegSource(mnem:287:ADD; token:373 token:3)
; CHECK-NEXT: AbRegSource(mnem:287:ADD; token:324)
; CHECK-NEXT: [[@LINE-7]]:6: Error[Ab002]: Acc not allowed as the src
; CHECK-NEXT: AbAccBit(mnem:284:AND; token:3)
; CHECK-NEXT: AbRegSource(mnem:291:PUSH; token:375 token:4)
; CHECK-NEXT: AbRegDest(mnem:293:POP; token:358)
 MOVE C, ACC.4
 MOVE C, #1
 MOVE C, 1
 MOVE C, PSF.2
 MOVE IC.3, #0
 MOVE ACC.5, C
 MOVE PFX[2], #3
 MOVE DP[0], @BP[OFFS]
; CHECK-NEXT: AbAccBit(mnem:294:MOVE; token:4)
; CHECK-NEXT: AbMoveC(mnem:294:MOVE; expr:1 token:370)
; CHECK-NEXT: AbMoveC(mnem:294:MOVE; expr:1 token:369)
; CHECK-NEXT: AbMoveSrcBit(mnem:294:MOVE; token:317; expr:2)
; CHECK-NEXT: AbMoveDstBit(mnem:294:MOVE; token:318; expr:3; expr:0 token:370)
; CHECK-NEXT: AbMoveAccBit(mnem:294:MOVE; token:5)
; CHECK-NEXT: AbMoveImmSource(mnem:294:MOVE; token:372 token:2; expr:3 token:370)
; CHECK-NEXT: AbMoveRegSource(mnem:294:MOVE; token:340; token:352)
 JUMP lab
 SJUMP #12
 CALL A[1]
 JUMP NZ, lab
 LJUMP C, #5
 JUMP E, A[3]
 DJNZ LC[1], lab
 SDJNZ LC[0], #4
; CHECK-NEXT: AbJump(mnem:298:JUMP; expr:lab token:369)
; CHECK-NEXT: AbJumpImm(mnem:299:SJUMP; expr:12)
; CHECK-NEXT: AbJumpReg(mnem:301:CALL; token:373 token:1)
; CHECK-NEXT: AbJump(mnem:295:JUMP NZ; expr:lab token:369)
; CHECK-NEXT: AbJumpImm(mnem:297:LJUMP C; expr:5)
; CHECK-NEXT: AbJumpReg(mnem:295:JUMP E; token:373 token:3)
; CHECK-NEXT: [[@LINE-9]]:10: Error[Ab005]: The src specifier must be immidiate data
; CHECK-NEXT: AbJump(mnem:304:DJNZ mnem:339:DJNZ; expr:lab token:369)
; CHECK-NEXT: AbJumpImm(mnem:305:SDJNZ mnem:338:SDJNZ; expr:4)
; Size keywords on operands.
 ADD B:lab
 ADD ZB:lab
 ADD ZW:lab
; CHECK-NEXT: AbImmSource(mnem:287:ADD; expr:lab token:369)
; CHECK-NEXT: AbImmSource(mnem:287:ADD; expr:lab token:371 token:369)
; CHECK-NEXT: AbImmSource(mnem:287:ADD; expr:40001(lab, 2) token:371 token:369)
; The last line gets its end of line from the assembler: a syntax error,
; not an unexpected end of the input.
; CHECK-NEXT: [[@LINE+1]]:11: Error[As001]: Invalid syntax
 MOVE A[0],