; RUN: %asmdrive object %s | FileCheck %s --strict-whitespace
; The object code of known values is literal data of the field's size, low
; byte first, listed in hexadecimal; a value the linker must compute is a
; postfix program over its operands closed by a store of the field's size,
; listed as dots. Range checks that the assembler cannot decide travel with
; the program as check records.
 EXTERN ext
 DC8 12h
 DC16 1234h
 DC24 123456h
 DC32 12345678h
 DC16 ext+2
 DC8 LOW(ext), HIGH(ext)
 DC16 -ext
 DC16 ext ? 1 : 2
 DC16 ext >> 2
 MOVE A[0], #ext
; CHECK:000000               EXTERN ext{{$}}
; CHECK-NEXT:000000 12            DC8 12h{{$}}
; CHECK-NEXT:000001 3412          DC16 1234h{{$}}
; CHECK-NEXT:000003 563412        DC24 123456h{{$}}
; CHECK-NEXT:000006 78563412      DC32 12345678h{{$}}
; CHECK-NEXT:00000A ....          DC16 ext+2{{$}}
; CHECK-NEXT:00000C ....          DC8 LOW(ext), HIGH(ext){{$}}
; CHECK-NEXT:00000E ....          DC16 -ext{{$}}
; CHECK-NEXT:000010 ....          DC16 ext ? 1 : 2{{$}}
; CHECK-NEXT:000012 ....          DC16 ext >> 2{{$}}
; CHECK-NEXT:000014 ........      MOVE A[0], #ext{{$}}
; Literal 8, 16, 24 and 32-bit data:
; CHECK-NEXT:object 24: 36 12 37 34 12 A3 56 34 12 00 38 78 56 34 12
; ext+2: the external (5D, index, 0), the constant 2 (61), addition (63), store 16 (5B):
; CHECK-SAME: 5D 00 00 00 00 00 61 00 00 00 02 63 5B
; LOW and HIGH select bytes 0 and 1 (99) and store 8 bits (5A):
; CHECK-SAME: 5D 00 00 00 00 00 99 00 00 00 00 5A 5D 00 00 00 00 00 99 00 00 00 01 5A
; Negation (6B):
; CHECK-SAME: 5D 00 00 00 00 00 6B 5B
; The conditional (92) takes its operands last first:
; CHECK-SAME: 61 00 00 00 02 61 00 00 00 01 5D 00 00 00 00 00 92 5B
; SHR is the linker's fixed sequence for an arithmetic shift, ending in 9C:
; CHECK-SAME: 5D 00 00 00 00 00 61 00 00 00 02 70 61 00 00 00 20 6F 64 61 00 00 00 01 6F AB 61 00 00 00 01 64 6F 71 00 00 00 02 6F AA 68 6F 9C 5B
; The immediate's range check goes with it: text (9D), constant range (73), end (9D 00):
; CHECK-SAME: {{.*}} 9D 0F 4C 69 6D 69 74 20 65 78 63 65 65 64 65 64 0A 73 FF FF 80 00 00 00 FF FF 9D 00 {{.*}} 69 5B{{$}}
