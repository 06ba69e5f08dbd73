; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; RUN: FileCheck %s --check-prefix=END < %t
; Module, symbol, segment and location directives with their errors; the
; list shows where each item was placed and the bytes it wrote. The checks at
; the end of each module (END) report after the text has been read.
 MODULE a
 NOP
; CHECK: 000000: DA3A |  NOP
 MODULE b
; MSG: [[@LINE-1]]:2: Error[As027]: End-of-module missing
 ENDMOD
; CHECK-NEXT: 000002: - |  ENDMOD
 ENDMOD
; CHECK-NEXT: 000002: - |  ENDMOD
; MSG: [[@LINE-2]]:2: Error[As006]: END before start of module
 NAME m1(255)
 NAME m2(300)
; END-DAG: [[@LINE-1]]:10: Error[As026]: Limit exceeded: Allowed range is 0 - 0xff (0 - 255), value is 0x12c (300)
; MSG: [[@LINE-2]]:2: Error[As027]: End-of-module missing
 ENDMOD
; CHECK-NEXT: 000002: - |  ENDMOD
 RSEG CODE:CODE:NOROOT(1)
; CHECK-NEXT: 000002: - |  RSEG CODE:CODE:NOROOT(1)
 NOP
; CHECK-NEXT: 000000: DA3A |  NOP
 ALIGN 2
; CHECK-NEXT: 000002: 0000 |  ALIGN 2
 NOP
; CHECK-NEXT: 000004: DA3A |  NOP
 ALIGN 2, 0FFh
; CHECK-NEXT: 000006: FFFF |  ALIGN 2, 0FFh
 NOP
; CHECK-NEXT: 000008: DA3A |  NOP
 EVEN 0EEh
; CHECK-NEXT: 00000A: - |  EVEN 0EEh
 DC8 1
; CHECK-NEXT: 00000A: 01 |  DC8 1
 EVEN 0EEh
; CHECK-NEXT: 00000B: EE |  EVEN 0EEh
 ODD
; CHECK-NEXT: 00000C: 00 |  ODD
 ODD 0AAh
; CHECK-NEXT: 00000D: - |  ODD 0AAh
 ALIGN 9
; CHECK-NEXT: 00000D: - |  ALIGN 9
; END-DAG: [[@LINE-2]]:8: Error[As026]: Limit exceeded: Allowed range is 0 - 8, value is 9
 ALIGNRAM 9
; CHECK-NEXT: 00000D: - |  ALIGNRAM 9
 RSEG MYCODE:heap
; CHECK-NEXT: 000200: - |  RSEG MYCODE:heap
; MSG: [[@LINE-2]]:14: Error[As035]: Segment type/flag expected
 STACK S1
; CHECK-NEXT: 000000: - |  STACK S1
; MSG: [[@LINE-2]]:2: Error[As056]: Obselete directive
 ASEG 100h
; CHECK-NEXT: 000100: - |  ASEG 100h
lab2: NOP
; CHECK-NEXT: 000100: DA3A | lab2: NOP
 ORG 200h
; CHECK-NEXT: 000200: - |  ORG 200h
 NOP
; CHECK-NEXT: 000200: DA3A |  NOP
 ORG later
; CHECK-NEXT: 000202: - |  ORG later
; MSG: [[@LINE-2]]:6: Error[As015]: Expression can not be forward
later: NOP
; CHECK-NEXT: 000202: DA3A | later: NOP
 PUBLIC lab2, undefined1
; CHECK-NEXT: 000204: - |  PUBLIC lab2, undefined1
; END-DAG: [[@LINE-2]]:15: Error[As023]: Public undefined1 did not appear in label field
 EXTERN ext1, ext2:imp
; CHECK-NEXT: 000204: - |  EXTERN ext1, ext2:imp
 PUBLIC ext1
; CHECK-NEXT: 000204: - |  PUBLIC ext1
; MSG: [[@LINE-2]]:9: Error[As013]: Can't be both PUBLIC and EXTERN
 EXTERN lab2
; CHECK-NEXT: 000204: - |  EXTERN lab2
; MSG: [[@LINE-2]]:9: Error[As013]: Can't be both PUBLIC and EXTERN
; MSG: [[@LINE-3]]:9: Error[As007]: Duplicate label: lab2
v SET 3
; CHECK-NEXT: 000003: - | v SET 3
 PUBLIC v
; CHECK-NEXT: 000204: - |  PUBLIC v
; MSG: [[@LINE-2]]:9: Error[As020]: Illegal operation on non-constant label: v
 EXTERN v
; CHECK-NEXT: 000204: - |  EXTERN v
; MSG: [[@LINE-2]]:9: Error[As020]: Illegal operation on non-constant label: v
 REQUIRE ext1
; CHECK-NEXT: 000204: - |  REQUIRE ext1
 LIMIT 5, 0, 3, "five"
; CHECK-NEXT: 000204: - |  LIMIT 5, 0, 3, "five"
; END-DAG: [[@LINE-2]]:8: Error[As026]: Limit exceeded: 'five': Allowed range is 0 - 3, value is 5
 END
; CHECK-NEXT: 000204: - |  END
 NOP
