; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; RUN: grep -c Error %t | FileCheck %s --check-prefix=COUNT
; COUNT: 5
; Symbols: each SET makes a new instance that later lines see; a symbol
; defined through itself and an undefined one are reported once however often
; they are used; every module has symbols of its own, but a DEFINE is seen
; from the modules after it; END names an entry label that must exist. An
; undefined symbol is written as the linker's absolute 0 (listed as "..").
v SET 1
 DC8 v
; CHECK: 000000: 01 |  DC8 v
v SET v + 1
 DC8 v
; CHECK: 000001: 02 |  DC8 v
x EQU x + 1
; MSG-DAG: [[@LINE-1]]:7: Error[As062]: Circular reference when expanding expression tree.
 DC8 x, x
 DC8 undef, undef
; MSG-DAG: [[@LINE-1]]:6: Error[As012]: Undefined symbol: undef
 MODULE one
k EQU 5
k: NOP
; MSG-DAG: [[@LINE-1]]:1: Error[As008]: Label 'k' has same name as previously defined symbol.
dd DEFINE 7
 DC8 k, dd
; CHECK: 000008: 0705 |  DC8 k, dd
 ENDMOD
 MODULE two
k EQU 6
 DC8 k, dd, v
; CHECK: 00000A: 0706 .. |  DC8 k, dd, v
; MSG-DAG: [[@LINE-2]]:13: Error[As012]: Undefined symbol: v
 END start
; MSG-DAG: [[@LINE-1]]:2: Error[As012]: Undefined symbol: start
; The undefined values leave the linker a program (tag 97 is its absolute
; constant), so there is no memory image.
; CHECK: bytes 13: no absolute code: not literal data: tag 97 at 4{{$}}
