; RUN: %asmdrive tokens %s | FileCheck %s --match-full-lines
; The first line of a text is indented by the blank the assembler puts in
; front of it; every later line starts in column 1.
; A mnemonic or an unknown word in the first column is a label.
MOVE A, B
; CHECK: T_LABEL(MOVE) T_ERROR ',' T_IDENT(B) EOL
 MOVE A, ACC
; CHECK: I_MOVE T_IDENT(A) ',' Acc EOL
lab: NOP
; CHECK: T_LABEL(lab) I_NOP EOL
 DC8 lab: 3
; CHECK: DC8 T_IDENT(lab) ':' T_INT(3) EOL
`q\`x`: NOP
; CHECK: T_LABEL(q`x) I_NOP EOL
move
; CHECK: T_LABEL(move) EOL
 Move x
; CHECK: I_MOVE T_IDENT(x) EOL
 MOVEX y
; CHECK: T_ERROR T_IDENT(y) EOL
; Conditional jumps take their condition when a comma follows.
 JUMP NC, L1
; CHECK: I_JUMPC ',' T_IDENT(L1) EOL
 sjump  nz , L1
; CHECK: I_SJUMPC ',' T_IDENT(L1) EOL
 JUMP NC
; CHECK: I_JUMP NC EOL
; Register forms.
 MOVE A[31], A[32], A[05], PFX[7], PFX[8], M15[3], M16[1]
; CHECK: I_MOVE AREGS(31) ',' T_IDENT(A) '[' T_INT(32) ']' ',' T_IDENT(A) '[' T_INT(5) ']' ',' PFXREGS(7) ',' T_IDENT(PFX) '[' T_INT(8) ']' ',' M15(3) ',' T_IDENT(M16) '[' T_INT(1) ']' EOL
 MOVE ACC.15, ACC12, ACCU7, ACC.16, ACC1
; CHECK: I_MOVE Accb(15) ',' Accb(12) ',' Accb(7) ',' Accb(1) T_INT(6) ',' T_IDENT(ACC1) EOL
 MOVE @DP[0]++, @BP[OFFS--], @++SP, @SP--, @SPI--, @cp--, lc[1], A[AP], BP[OFFS], dp[1]
; CHECK: I_MOVE DP0pi ',' BPpd ',' SPpi ',' SPpd ',' SPIpd ',' CPpd ',' LC1 ',' A_AP ',' BPea ',' DP1 EOL
 MOVE B:x, W:x, ZB:x, ZW:y, Imm, NOPREFIX, unsized
; CHECK: I_MOVE Byte T_IDENT(x) ',' Word T_IDENT(x) ',' SmallByte T_IDENT(x) ',' SmallWord T_IDENT(y) ',' Imm ',' NoPrefix ',' Unsized EOL
; Operators and the question mark.
 DC16 a ? b : d, ?x, a<<b, a>=b, a<>b, a&&b, a||b, a!=b, a MOD b, high x
; CHECK: DC16 T_IDENT(a) '?' T_IDENT(b) ':' T_IDENT(d) ',' T_IDENT(?x) ',' T_IDENT(a) << T_IDENT(b) ',' T_IDENT(a) >= T_IDENT(b) ',' T_IDENT(a) <> T_IDENT(b) ',' T_IDENT(a) && T_IDENT(b) ',' T_IDENT(a) || T_IDENT(b) ',' T_IDENT(a) != T_IDENT(b) ',' T_IDENT(a) MOD T_IDENT(b) ',' HIGH T_IDENT(x) EOL
; Directive words with their own operand states.
 CFI NAMES x NEQ 1
; CHECK: CFI T_CFI_STARTNAMES T_IDENT(x) NE T_INT(1) EOL
 DF 1.5, -2E3, .5, 3.
; CHECK: DF32 T_FLOAT(1.5) ',' T_FLOAT(-2000.0) ',' T_FLOAT(5.0E-1) ',' T_FLOAT(3.0) EOL
 LIBRARY m
; CHECK: MODULE T_IDENT(m) EOL
 PROGRAM m
; CHECK: NAME T_IDENT(m) EOL
