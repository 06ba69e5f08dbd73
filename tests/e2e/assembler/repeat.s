; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; Repeat blocks: the body up to ENDR is assembled once per count, character
; or argument, and a closing ENDR line ends the expansion.
 REPT 3
 DC8 1
 DC8 2
 ENDR
 REPT 0
 DC8 3
 ENDR
; CHECK: 000000: - |  REPT 3
; CHECK-NEXT: 000000: 01 |  DC8 1
; CHECK-NEXT: 000001: 02 |  DC8 2
; CHECK-NEXT: 000002: 01 |  DC8 1
; CHECK-NEXT: 000003: 02 |  DC8 2
; CHECK-NEXT: 000004: 01 |  DC8 1
; CHECK-NEXT: 000005: 02 |  DC8 2
; CHECK-NEXT: 000006: - | endr
; CHECK-NEXT: 000006: - |  REPT 0
; REPTC takes the characters of a string, without its double quotes; REPTI
; takes its arguments.
 REPTC c, "ab"
 DC8 'c'
 ENDR
 REPTC c, ab
 DC8 'c'
 ENDR
 REPTC c, 'ab'
 DC8 5 ; c
 ENDR
 REPTI v, 7, <8, 9>, 10
 DC8 v
 ENDR
; CHECK-NEXT: 000006: - |  REPTC c, "ab"
; CHECK-NEXT: 000006: 61 |  DC8 'a'
; CHECK-NEXT: 000007: 62 |  DC8 'b'
; CHECK-NEXT: 000008: - | endr
; CHECK-NEXT: 000008: - |  REPTC c, ab
; CHECK-NEXT: 000008: 61 |  DC8 'a'
; CHECK-NEXT: 000009: 62 |  DC8 'b'
; CHECK-NEXT: 00000A: - | endr
; CHECK-NEXT: 00000A: - |  REPTC c, 'ab'
; CHECK-NEXT: 00000A: 05 |  DC8 5 ; '
; CHECK-NEXT: 00000B: 05 |  DC8 5 ; a
; CHECK-NEXT: 00000C: 05 |  DC8 5 ; b
; CHECK-NEXT: 00000D: 05 |  DC8 5 ; '
; CHECK-NEXT: 00000E: - | endr
; CHECK-NEXT: 00000E: - |  REPTI v, 7, <8, 9>, 10
; CHECK-NEXT: 00000E: 07 |  DC8 7
; CHECK-NEXT: 00000F: 0908 |  DC8 8, 9
; CHECK-NEXT: 000011: 0A |  DC8 10
; CHECK-NEXT: 000012: - | endr
; A nested block needs its own ENDR first.
 REPT 2
 REPT 2
 DC8 4
 ENDR
 DC8 6
 ENDR
; CHECK-NEXT: 000012: - |  REPT 2
; CHECK-NEXT: 000012: - |  REPT 2
; CHECK-NEXT: 000012: 04 |  DC8 4
; CHECK-NEXT: 000013: 04 |  DC8 4
; CHECK-NEXT: 000014: - | endr
; CHECK-NEXT: 000014: 06 |  DC8 6
; CHECK-NEXT: 000015: - |  REPT 2
; CHECK-NEXT: 000015: 04 |  DC8 4
; CHECK-NEXT: 000016: 04 |  DC8 4
; CHECK-NEXT: 000017: - | endr
; CHECK-NEXT: 000017: 06 |  DC8 6
; CHECK-NEXT: 000018: - | endr
; Inside a macro the count may be an argument.
times MACRO n, v
 REPT n
 DC8 v
 ENDR
 ENDM
 times 2, 8
; CHECK-NEXT: 000018: - |  times 2, 8
; CHECK-NEXT: 000018: - |  REPT 2
; CHECK-NEXT: 000018: 08 |  DC8 8
; CHECK-NEXT: 000019: 08 |  DC8 8
; CHECK-NEXT: 00001A: - | endr
; Errors: a block with nothing to repeat over, an ENDR that ends nothing, a
; count that is not known where it stands or is far too large (the limit is
; on the lines expanded: this body has two).
 REPTI
; MSG: [[@LINE-1]]:2: Error[As025]: Repeat directives require arguments
 DC8 1
 ENDR
 REPTC c
 DC8 2
 ENDR
 ENDR
; MSG: [[@LINE-1]]:2: Error[As024]: End of block-repeat without start
 REPT later
; MSG: [[@LINE-1]]:7: Error[As015]: Expression can not be forward
 DC8 3
 ENDR
later EQU 2
 REPT 0FFFFFFh
; MSG: [[@LINE-1]]:7: Error[As026]: Limit exceeded: Allowed range is 0 - 500000, value is 16777215
 DC8 4
 ENDR
; CHECK-NEXT: 00001A: - |  REPTI
; CHECK-NEXT: 00001A: - |  REPTC c
; CHECK-NEXT: 00001A: - |  ENDR
; CHECK-NEXT: 00001A: - |  REPT later
; CHECK: 00001A: - |  REPT 0FFFFFFh
; A block without its end ends the text.
 REPT 1
; MSG: [[@LINE-1]]:2: Error[As030]: Could not find end of repeat starting here
 DC8 5
; CHECK-NEXT: 00001A: - |  REPT 1
; CHECK-NEXT: bytes 26: 01 02 01 02 01 02 61 62 61 62 05 05 05 05 07 08 09 0A 04 04 06 04 04 06 08 08
