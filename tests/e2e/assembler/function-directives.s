; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Function, frame, call and test directives: the checks of their operands
; (FUNCALL's names once the whole text is read, so a function declared
; further down may be named), and test values in the smallest size that
; holds them.
 RSEG CODE:CODE:NOROOT(1)
 LOCFRAME CSTACK, 2, stack
; CHECK: [[@LINE-1]]:2: Error[As043]: Missing FUNCTION directive
f:
 FUNCTION f, 0201H
 ARGFRAME CSTACK, 2, STACK
 LOCFRAME CSTACK, 2, Static
 LOCFRAME CSTACK, 2, heap
; CHECK: [[@LINE-1]]:22: Error[As044]: Placement flag expected
 FUNCTION f, 0201H
; CHECK: [[@LINE-1]]:11: Error[As045]: Symbol f already declared as function
; CHECK-NEXT: [[@LINE-2]]:11: Error[As046]: Only one FUNCTION declaration allowed in a segment part
 RSEG CODE:CODE:NOROOT(1)
g:
 FUNCTION g, 0201H
g2:
 FUNCTION g2, 0201H
; CHECK-NEXT: [[@LINE-1]]:11: Error[As046]: Only one FUNCTION declaration allowed in a segment part
 FUNCALL f, g
 FUNCALL f, nosuch
; CHECK-NEXT: [[@LINE-1]]:13: Error[As012]: Undefined symbol: nosuch
h:
 NOP
 FUNCALL f, h
; CHECK: [[@LINE-1]]:13: Error[As031]: Symbol h not declared with FUNCTION
; CHECK-NOT: Error
 __??TEST_DC 5
 __??TEST_DC -128
 __??TEST_DC 300
 __??TEST_DC -32768
 __??TEST_DC 100000
 __??TEST_DC h
; CHECK: 000002: 05 |  __??TEST_DC 5
; CHECK-NEXT: 000003: 80 |  __??TEST_DC -128
; CHECK-NEXT: 000004: 012C |  __??TEST_DC 300
; CHECK-NEXT: 000006: 8000 |  __??TEST_DC -32768
; CHECK-NEXT: 000008: 86A0 0001 |  __??TEST_DC 100000
; A value not known as a number takes the largest size.
; CHECK-NEXT: 00000C: .... .... |  __??TEST_DC h
; TEST_BR takes the distance from the directive to its target.
 ASEG
 ORG 40H
b: NOP
 __??TEST_BR b
; CHECK: 000042: FE |  __??TEST_BR b
 RSEG CODE:CODE:NOROOT(1)
 FUNCALL g, later
later:
 FUNCTION later, 0201H
; Back to a label of the same relocatable part: the distance is a number.
back: NOP
 __??TEST_BR back
; CHECK: {{[0-9A-F]+}}: FE |  __??TEST_BR back
