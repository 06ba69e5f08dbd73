; RUN: %asmdrive parse --core=MAXQ20 %s | FileCheck %s --check-prefix=Q20
; RUN: %asmdrive parse --core=MAXQ68 %s | FileCheck %s --check-prefix=Q68
; A word address: half the byte address, on MAXQ20 with bit 15 kept.
 ADD W:X
; Q20: AbImmSource(mnem:287:ADD; expr:40005(40007(40001(X, 2), 49151), 40007(X, 32768)) token:369)
; Q68: AbImmSource(mnem:287:ADD; expr:40001(X, 2) token:369)
