; RUN: %asmdrive parse %s | FileCheck %s
; Directive productions: the directive codes and the operand lists that the
; Create functions receive.
a EQU 1
b = 2
c1 SET 3
c2 VAR 4
c3 ASSIGN 5
d DEFINE 6
; CHECK: AdAssign(label:a; dir:30034; expr:1)
; CHECK-NEXT: AdAssign(label:b; dir:30034; expr:2)
; CHECK-NEXT: AdAssign(label:c1; dir:30071; expr:3)
; CHECK-NEXT: AdAssign(label:c2; dir:30071; expr:4)
; CHECK-NEXT: AdAssign(label:c3; dir:30071; expr:5)
; CHECK-NEXT: AdAssign(label:d; dir:30017; expr:6)
 PUBLIC p1, p2
 EXPORT p3
 PUBWEAK p4
 EXTERN e1:t1, e2:t2
 EXTERN e3
 IMPORT e4, e5
; EXPORT and IMPORT are kinds that the scanner never delivers: here they
; are unknown operation words.
; CHECK-NEXT: AdPublic(dir:30062; symbol:p1 symbol:p2)
; CHECK-NEXT: [[@LINE-8]]:2: Error[As001]: Invalid syntax
; CHECK-NEXT: AdPublic(dir:30063; symbol:p4)
; CHECK-NEXT: AdExtern(symbol:e1 token:58 ident:t1 symbol:e2 token:58 ident:t2)
; CHECK-NEXT: AdExtern(symbol:e3)
; CHECK-NEXT: [[@LINE-8]]:2: Error[As001]: Invalid syntax
 RSEG SEG1
 RSEG SEG2:CODE:NOROOT(2)
r COMMON SEG3
 STACK SEG4
 ASEG
 ASEG 100h
 ASEGN ABS1:DATA, 200h
; CHECK-NEXT: AdRseg(empty; dir:30068; ident:SEG1; empty; empty)
; CHECK-NEXT: AdRseg(empty; dir:30068; ident:SEG2; ident:CODE ident:NOROOT; expr:2)
; CHECK-NEXT: AdRseg(label:r; dir:30011; ident:SEG3; empty; empty)
; CHECK-NEXT: AdRseg(empty; dir:30073; ident:SEG4; empty; empty)
; CHECK-NEXT: {{[0-9]+}}:2: Error[As056]: Obselete directive
; CHECK-NEXT: AdAseg(empty; empty)
; CHECK-NEXT: AdAseg(empty; expr:256)
; CHECK-NEXT: AdAsegn(empty; ident:ABS1; ident:DATA; expr:512)
 ORG 10h
 ALIGN 1
 ALIGN 2, 0FFh
 ALIGNRAM 3
 EVEN
 ODD 0AAh
 LIMIT 1, 0, 2, "text"
; CHECK-NEXT: AdOrg(expr:16)
; CHECK-NEXT: AdAlign(dir:30000; expr:1)
; CHECK-NEXT: AdAlign(dir:30000; expr:2 expr:255)
; CHECK-NEXT: AdAlign(dir:30001; expr:3)
; CHECK-NEXT: AdEvenOdd(dir:30035; empty)
; CHECK-NEXT: AdEvenOdd(dir:30057; expr:170)
; CHECK-NEXT: AdLimit(expr:1 expr:0 expr:2 expr:"text")
 MODULE m1
 ENDMOD
 NAME m2(3)
 ENDMOD 7
 MODULE m3
 ENDMOD start
; CHECK-NEXT: AdModule(dir:30055; ident:m1)
; CHECK-NEXT: AdEndmod(dir:30029; empty)
; CHECK-NEXT: AdModule(dir:30056; ident:m2 expr:3)
; CHECK-NEXT: AdEndmod(dir:30029; expr:7)
; CHECK-NEXT: AdModule(dir:30055; ident:m3)
; CHECK-NEXT: AdEndmod(dir:30029; symbol:start)
 RTMODEL "k", 'v'
 REQUIRE p1
s SYMBOL "x", p2
bl BLOCK p2, 1
ov OVERLOAD p2, 2
; CHECK-NEXT: AdRtModel(dir:30070; expr:"k"; expr:'118')
; CHECK-NEXT: AdRequire(expr:p1)
; CHECK-NEXT: AdSymbol(label:s; dir:30074; expr:"x" symbol:p2)
; CHECK-NEXT: AdBlock(label:bl; dir:30005; symbol:p2; expr:1)
; CHECK-NEXT: AdOverload(label:ov; dir:30059; symbol:p2; expr:2)
 DC8 'ab', 1, "c" = "d"
 DC16 1, 2
 DS32 4
 DF 1.5, 2
 DQ15 0.5
; CHECK-NEXT: AdConstant(dir:30012; expr:'ab' expr:1 expr:40013("c", "d"))
; CHECK-NEXT: AdConstant(dir:30013; expr:1 expr:2)
; CHECK-NEXT: AdSpace(dir:30025; expr:4)
; CHECK-NEXT: AdConstant(dir:30018; expr:1.5 expr:2)
; CHECK-NEXT: AdConstant(dir:30020; expr:5.0E-1)
 LSTOUT -
 COL 100
 PAGE
 CASEON
 RADIX 10
 FUNCTION f, 2
 FUNCALL f, g
 ARGFRAME CSTACK, 4, STACK
 __??TEST_DC 5
 CFI BLOCK b1 USING c1
; CHECK-NEXT: AdList(dir:30049; token:45)
; CHECK-NEXT: AdList(dir:30009; expr:100)
; CHECK-NEXT: AdList(dir:30060; empty)
; CHECK-NEXT: AdCase(dir:30007)
; CHECK-NEXT: AdRadix(expr:10)
; CHECK-NEXT: AdFunction(symbol:f; expr:2)
; CHECK-NEXT: AdFuncall(symbol:f symbol:g)
; CHECK-NEXT: AdFrame(dir:30002; ident:CSTACK; expr:4; ident:STACK)
; CHECK-NEXT: AdTest(dir:30076; expr:5)
; CHECK-NEXT: AdCfi(dir:30008)
 END start
; CHECK-NEXT: AdEnd(dir:30033; symbol:start)
 NOP
; CHECK-NOT: AbSimple
