; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; Jumps to labels: a short form is 2 bytes, a long form 4 with the target's
; word address in the prefix, a plain form 2 when the target lies within
; reach and 4 otherwise. The displacement counts words from the word after
; the jump.
start: JUMP next
; CHECK: 000000: 0C00 | start: JUMP next
next: SJUMP start
; CHECK-NEXT: 000002: 0CFE | next: SJUMP start
 LJUMP start
; CHECK-NEXT: 000004: 0B00 0C00 |  LJUMP start
 CALL far
; CHECK-NEXT: 000008: 0B00 3DA4 |  CALL far
 CALL next
; CHECK-NEXT: 00000C: 3DFA |  CALL next
 DJNZ LC[1], start
; CHECK-NEXT: 00000E: 5DF8 |  DJNZ LC[1], start
 SDJNZ LC[0], start
; CHECK-NEXT: 000010: 4DF7 |  SDJNZ LC[0], start
 JUMP NZ, next
; CHECK-NEXT: 000012: 5CF7 |  JUMP NZ, next
 LJUMP Z, far
; CHECK-NEXT: 000014: 0B00 1CA4 |  LJUMP Z, far
 SJUMP far
; CHECK-NEXT: 000018: 0C97 |  SJUMP far
; MSG: [[@LINE-2]]:8: Error[As026]: Limit exceeded: Allowed range is 0xffffff02 - 0x100 (-254 - 256), value is 0x130 (304)
 JUMP $
; CHECK-NEXT: 00001A: 0CFF |  JUMP $
 DS8 300
; CHECK-NEXT: 00001C: 0000 0000 0000 |  DS8 300
far: NOP
; CHECK-NEXT: 000148: DA3A | far: NOP
 ORG 1
; CHECK-NEXT: 000001: - |  ORG 1
 NOP
; CHECK-NEXT: 000001: - |  NOP
; MSG: [[@LINE-2]]:2: Error[Ab003]: Instruction at odd address
 JUMP far
; CHECK-NEXT: 000003: - |  JUMP far
; MSG: [[@LINE-2]]:2: Error[Ab003]: Instruction at odd address
