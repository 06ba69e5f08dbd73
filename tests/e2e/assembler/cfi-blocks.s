; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Lines of common and data blocks, whose builders do not record anything
; yet: a thread name may stand before a rule and before any directive of a
; block, and a line of the wrong form is a syntax error, inside a block or
; outside every block.
 CFI COMMON c1 USING n1
 CFI CODEALIGN 2
 CFI (t1) DATAALIGN 2
 CFI RETURNADDRESS R1 CODE
 CFI R1 SAMEVALUE
 CFI ENDCOMMON c1
 CFI COMMON c2 EXTENDS c1 USING n2
 CFI ENDCOMMON c2
 RSEG CODE:CODE:NOROOT(1)
 CFI BLOCK b1 USING c1
 CFI (t1) FUNCTION f
 CFI (t1) R1 UNDEFINED
 CFI (t1) REMEMBERSTATE
 CFI (t1) RESTORESTATE
 CFI (t1) CONDITIONAL l1, l2
 CFI R1
; CHECK-NOT: Error
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As001]: Invalid syntax
 CFI (t1) 5
; CHECK-NEXT: [[@LINE-1]]:11: Error[As001]: Invalid syntax
 CFI ENDBLOCK b1
 CFI USING x
; CHECK-NEXT: [[@LINE-1]]:6: Error[As001]: Invalid syntax
 CFI 12
; CHECK-NEXT: [[@LINE-1]]:6: Error[As001]: Invalid syntax
 CFI COMMON c3 n1
; CHECK-NEXT: [[@LINE-1]]:16: Error[As001]: Invalid syntax
 CFI BLOCK b2 EXTENDS b1 USING c1
; CHECK-NEXT: [[@LINE-1]]:15: Error[As001]: Invalid syntax
 CFI ENDBLOCK
; CHECK-NEXT: [[@LINE-1]]:{{[0-9]+}}: Error[As001]: Invalid syntax
; CHECK-NOT: Error
