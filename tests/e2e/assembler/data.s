; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; RUN: %asmdrive object %s | FileCheck %s --check-prefix=OBJ
; Constant data and reserved space: element sizes, strings with their
; terminating zero, floating and fractional constants, and the checks of a
; space count. The bytes are written low byte first; the object code holds
; each value as literal data of its size.
 DC8 1, -1, 'ab', "ab", 'c'
; CHECK: 000000: {{.*}} |  DC8 1, -1, 'ab', "ab", 'c'
 DC16 1234h, -2
; CHECK-NEXT: 000008: {{.*}} |  DC16 1234h, -2
 DC24 123456h
; CHECK-NEXT: 00000C: {{.*}} |  DC24 123456h
 DC32 1
; CHECK-NEXT: 00000F: {{.*}} |  DC32 1
 DS8 3
; CHECK-NEXT: 000013: {{.*}} |  DS8 3
 DS16 2
; CHECK-NEXT: 000016: {{.*}} |  DS16 2
 DF32 3
; CHECK-NEXT: 00001A: {{.*}} |  DF32 3
 DQ15 0.5
; CHECK-NEXT: 00001E: {{.*}} |  DQ15 0.5
 DS8 -1
; CHECK-NEXT: 000020: - |  DS8 -1
; MSG: [[@LINE-2]]:6: Error[As026]: Limit exceeded: Allowed range is 0 - 0, value is 0xffffffff (-1)
 EXTERN ext
 DS16 ext
; CHECK-NEXT: 000020: - |  EXTERN ext
; CHECK-NEXT: 000020: - |  DS16 ext
 DC16 1/0, 7 MOD 0
; CHECK-NEXT: 000020: 0000 0000 |  DC16 1/0, 7 MOD 0
; MSG-NEXT: [[@LINE-2]]:7: Error[As074]: Division by zero
; MSG-NEXT: [[@LINE-3]]:12: Error[As074]: Division by zero
; MSG-NEXT: [[@LINE-7]]:7: Error[As037]: Extern expression is illegal
; MSG-NOT: Error
 DC8 $
; CHECK-NEXT: 000024: 24 |  DC8 $
; CHECK-NEXT: bytes 37: 01 FF 61 62 61 62 00 63 34 12 FE FF 56 34 12 01 00 00 00 00 00 00 00 00 00 00 00 00 40 40 00 40 00 00 00 00 24{{$}}
; OBJ: object 37: 36 01 36 FF 36 61 36 62 36 61 36 62 36 00 36 63 37 34 12 37 FE FF A3 56 34 12 00 38 01 00 00 00 36 00 36 00 36 00 36 00 36 00 36 00 36 00 38 00 00 40 40 37 00 40 37 00 00 37 00 00 36 24{{$}}
