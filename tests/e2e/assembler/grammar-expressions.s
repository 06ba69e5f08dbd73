; RUN: %asmdrive parse %s | FileCheck %s
; Operators with their codes, precedence and associativity.
 DC16 1+2*3, 8-4-2, -X*Y, HIGH X+1, X ? Y : V ? W : U, X = Y, 'ab' <> "cd"
; CHECK: AdConstant(dir:30013; expr:40003(1, 40000(2, 3)) expr:40004(40004(8, 4), 2) expr:40000(40037(X), Y) expr:40003(40026(X), 1) expr:40023(40023(X, Y, V), W, U) expr:40013(X, Y) expr:40014('ab', "cd"))
 DC16 1 || 2 OR 3 XOR 4 && 5 AND 6 | 7 BINOR 8 ^ 9 BINXOR 10 & 11 BINAND 12
; CHECK-NEXT: AdConstant(dir:30013; expr:40009(40009(1, 2), 40010(3, 40011(40011(4, 5), 40005(40005(6, 7), 40006(40006(8, 9), 40007(40007(10, 11), 12)))))))
 DC16 1 == 2 EQ 3 = 4 NE 5 != 6 <> 7 < 8 LT 9 <= 10 LE 11 > 12 GT 13 >= 14 GE 15 UGT 16 ULT 17
; CHECK-NEXT: AdConstant(dir:30013; expr:40014(40014(40014(40013(40013(40013(1, 2), 3), 4), 5), 6), 40020(40019(40018(40018(40017(40017(40016(40016(40015(40015(7, 8), 9), 10), 11), 12), 13), 14), 15), 16), 17)))
 DC16 1 << 2 SHL 3 >> 4 SHR 5 + 6 - 7 * 8 / 9 % 10 MOD 11
; CHECK-NEXT: AdConstant(dir:30013; expr:40022(40022(40021(40021(1, 2), 3), 4), 40004(40003(5, 6), 40002(40002(40001(40000(7, 8), 9), 10), 11))))
 DC16 (1+2)*3, ~1, BINNOT 1, !1, NOT 1, +1, -(1), BYTE1 1, BYTE2 1, BYTE3 1, BYTE4 1, DATE 1, HWRD 1, LOW 1, HIGH 1, LWRD 1
; CHECK-NEXT: AdConstant(dir:30013; expr:40000(40003(1, 2), 3) expr:40008(1) expr:40008(1) expr:40012(1) expr:40012(1) expr:40038(1) expr:40037(1) expr:40025(1) expr:40026(1) expr:40027(1) expr:40028(1) expr:40029(1) expr:40030(1) expr:40025(1) expr:40026(1) expr:40032(1))
; Segment and size functions.
 DC16 SIZEOF CODE, SIZEOF(CODE), SFB(CODE), SFE CODE, SFB(CODE 4), SFE(CODE)
; CHECK-NEXT: AdConstant(dir:30013; expr:40004(40035('CODE', 0), 40034('CODE', 0)) expr:40004(40035('CODE', 0), 40034('CODE', 0)) expr:40034('CODE', 0) expr:40035('CODE', 0) expr:40034('CODE', 4) expr:40035('CODE', 0))
 DC16 LOC(a, b, 1), PRM(a, b, 2)
; CHECK-NEXT: AdConstant(dir:30013; expr:40031(a, 'b', 1) expr:40033(a, 'b', 2))
; The location counter, a character in a string position.
 DC16 $ - $
; CHECK-NEXT: AdConstant(dir:30013; expr:40004($, $))
 RTMODEL 'A', "x"
; CHECK-NEXT: AdRtModel(dir:30070; expr:'65'; expr:"x")
; The word address of an operand depends on the core.
 ADD W:X
; CHECK-NEXT: AbImmSource(mnem:287:ADD; expr:40005(40007(40001(X, 2), 49151), 40007(X, 32768)) token:369)
; Operator errors.
 DC16 1 +
; CHECK-NEXT: [[@LINE-1]]:9: Error[As001]: Invalid syntax
 DC16 'ab' + 'cd'
; CHECK-NEXT: [[@LINE-1]]:12: Error[As001]: Invalid syntax
