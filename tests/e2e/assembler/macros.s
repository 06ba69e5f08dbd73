; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; Macros: a call's argument text is cut into arguments, which replace the
; formals in a copy of the body; the copy is assembled in place of the call.
pair MACRO a, b
 DC8 _args, a
 DC8 b + 0
 ENDM
 pair 1, <2, 3>
 pair 4 ; 5, 6
 pair 'a'b
; MSG: [[@LINE-1]]:9: Error[As049]: Badly formed macro argument string
 pair <7>8
; MSG: [[@LINE-1]]:9: Error[As048]: Nesting of macro quotes not allowed
; CHECK: 000000: - |  pair 1, <2, 3>
; CHECK-NEXT: 000000: 0102 |  DC8 _args, 1
; CHECK-NEXT: 000002: 0302 |  DC8 2, 3 + 0
; CHECK-NEXT: 000004: - |  pair 4 ; 5, 6
; CHECK-NEXT: 000004: 0401 |  DC8 _args, 4
; CHECK-NEXT: 000006: 00 |  DC8  + 0
; CHECK-NEXT: 000007: - |  pair 'a'b
; CHECK-NEXT: 000007: 6101 |  DC8 _args, 'a'
; CHECK-NEXT: 000009: 00 |  DC8  + 0
; CHECK-NEXT: 00000A: - |  pair <7>8
; CHECK-NEXT: 00000A: 0701 |  DC8 _args, 7
; CHECK-NEXT: 00000C: 00 |  DC8  + 0
; A formal is replaced where it stands as a name of its own; an underscore
; joins neither side, and names are compared with their case. From the tenth
; formal on the references are letters.
s_y EQU 5
xy EQU 6
X EQU 7
names MACRO x, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12
 DC8 x_y, xy, X, p10, p12, \a, \c, \2
 ENDM
 names s, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12
; CHECK: 00000D: - |  names s, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12
; CHECK-NEXT: 00000D: 0605 0A07 0A0C |  DC8 s_y, xy, X, 10, 12, 10, 12, 2
; A backslash that refers to no argument is reported at its column, and the
; line keeps it. (Comments in a body are substituted too: the checks follow.)
bad MACRO
 DC8 1 \q
 ENDM
 bad
; MSG: [[@LINE-3]]:8: Error[As032]: Invalid macro operator \q
; MSG-NEXT: [[@LINE-4]]:8: Error[As001]: Invalid syntax
; LOCAL symbols and "_args" belong to one expansion; EXITM leaves it early.
count MACRO n
 LOCAL here
here: DC8 _args
 IF n
 EXITM
 ENDIF
 DC8 n
 ENDM
 count 0
 count 1
outer MACRO
 count 2
 DC8 _args
 ENDM
 outer a, b, c
; CHECK: 000016: - |  count 0
; CHECK-NEXT: 000016: - |  LOCAL here
; CHECK-NEXT: 000016: 01 | here: DC8 _args
; CHECK-NEXT: 000017: - |  IF 0
; CHECK-NEXT: 000017: - |  ENDIF
; CHECK-NEXT: 000017: 00 |  DC8 0
; CHECK-NEXT: 000018: - |  count 1
; CHECK-NEXT: 000018: - |  LOCAL here
; CHECK-NEXT: 000018: 01 | here: DC8 _args
; CHECK-NEXT: 000019: - |  IF 1
; CHECK-NEXT: 000019: - |  EXITM
; CHECK-NEXT: 000019: - |  ENDIF
; CHECK-NEXT: 000019: - |  outer a, b, c
; CHECK-NEXT: 000019: - |  count 2
; CHECK-NEXT: 000019: - |  LOCAL here
; CHECK-NEXT: 000019: 01 | here: DC8 _args
; CHECK-NEXT: 00001A: - |  IF 2
; CHECK-NEXT: 00001A: - |  EXITM
; CHECK-NEXT: 00001A: - |  ENDIF
; CHECK-NEXT: 00001A: 03 |  DC8 _args
; Names of macros follow the case setting.
 CASEOFF
Lower MACRO
 DC8 9
 ENDM
 LOWER
 CASEON
; CHECK-NEXT: 00001B: - |  CASEOFF
; CHECK-NEXT: 00001B: - |  LOWER
; CHECK-NEXT: 00001B: 09 |  DC8 9
; CHECK-NEXT: 00001C: - |  CASEON
; With default settings an ENDM in the first column is a label, not the end.
first MACRO
 DC8 1
ENDM
 DC8 2
 ENDM
 first
; CHECK-NEXT: 00001C: - |  first
; CHECK-NEXT: 00001C: 01 |  DC8 1
; CHECK-NEXT: 00001D: - | ENDM
; CHECK-NEXT: 00001D: 02 |  DC8 2
; The listing's fake line shows its string in place of the line read.
 __VYR_LIST_FAKE_LINE "shown instead"
; CHECK-NEXT: 00001E: - | shown instead
; A call while 100 expansions are active is refused.
deep MACRO
 deep
 ENDM
 deep
; MSG: [[@LINE-3]]:2: Error[As003]: Too deep macro nesting (max is 100)
; CHECK-COUNT-101: - |  deep
; CHECK-NOT: deep
 ENDM
; MSG: [[@LINE-1]]:2: Error[As005]: ENDM or EXITM not in macro
 EXITM
; MSG: [[@LINE-1]]:2: Error[As005]: ENDM or EXITM not in macro
 LOCAL x
; MSG: [[@LINE-1]]:2: Error[As028]: LOCAL not allowed in this context (outside macro definition)
 MACRO a
; MSG: [[@LINE-1]]:2: Error[As004]: No name on macro
 ENDM
pair: MACRO
; MSG: [[@LINE-1]]:7: Error[As009]: Name duplicated
 ENDM
 MACRO %msa
; MSG: [[@LINE-1]]:2: Error[As051]: MSA style macro is not supported in this version
 ENDM
; A definition without its end ends the text.
open MACRO
; MSG: [[@LINE-1]]:6: Error[As029]: Could not find end of macro starting here
 NOP
; CHECK: bytes 30: 02 01 02 03 01 04 00 01 61 00 01 07 00 05 06 07 0A 0C 0A 0C 02 01 01 00 01 01 03 09 01 02
