; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; RUN: %asmdrive object %s | FileCheck %s --check-prefix=OBJ
; A label with an instruction is listed once, with the instruction; a label
; alone has a line of its own. The bytes are written low byte first; the
; object code holds each word as literal 16-bit data (tag 37).
lab: ADD #1234h
; CHECK: 000000: 0B12 4A34 | lab: ADD #1234h
only:
; CHECK-NEXT: 000004: - | only:
 JUMP lab
; CHECK-NEXT: 000004: 0CFD |  JUMP lab
lab:
; MSG: [[@LINE-1]]:1: Error[As007]: Duplicate label: lab
; CHECK-NEXT: bytes 6: 12 0B 34 4A FD 0C
; OBJ: object 6: 37 12 0B 37 34 4A 37 FD 0C
