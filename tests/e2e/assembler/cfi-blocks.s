; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; The forms of common- and data-block lines: a thread name may stand before
; a rule and before any directive of a data block, and a line of the wrong
; form is a syntax error, inside a block or outside every block.
 CFI Names n1
 CFI Resource R1:16
 CFI EndNames n1
 CFI Names n2 Extends n1
 CFI EndNames n2
 CFI COMMON c1 USING n1
 CFI CODEALIGN 2
 CFI DATAALIGN 2
 CFI RETURNADDRESS R1 CODE
 CFI R1 SAMEVALUE
 CFI ENDCOMMON c1
 CFI COMMON c2 EXTENDS c1 USING n2
 CFI ENDCOMMON c2
 RSEG CODE:CODE:NOROOT(1)
l1:
l2:
 CFI BLOCK b1 USING c1
 CFI BLOCK b2 USING c2
 CFI (b1) FUNCTION f
 CFI (b2) NOFUNCTION
 CFI (b1) R1 UNDEFINED
 CFI (b1) REMEMBERSTATE
 CFI (b1) RESTORESTATE
 CFI (b2) CONDITIONAL l1, l2
 CFI (b2) INVALID
 CFI (b2) VALID
 CFI (b1) R1
; CHECK: [[@LINE-1]]:11: Error[As001]: Invalid syntax
 CFI (b1) 5
; CHECK-NEXT: [[@LINE-1]]:11: Error[As001]: Invalid syntax
 CFI ENDBLOCK b1
 CFI ENDBLOCK b2
 CFI USING x
; CHECK-NEXT: [[@LINE-1]]:6: Error[As001]: Invalid syntax
 CFI 12
; CHECK-NEXT: [[@LINE-1]]:6: Error[As001]: Invalid syntax
 CFI COMMON c3 n1
; CHECK-NEXT: [[@LINE-1]]:16: Error[As001]: Invalid syntax
 CFI BLOCK b2 EXTENDS b1 USING c1
; CHECK-NEXT: [[@LINE-1]]:15: Error[As001]: Invalid syntax
 CFI ENDBLOCK
; CHECK-NEXT: [[@LINE-1]]:6: Error[As001]: Invalid syntax
; CHECK-NOT: Error
