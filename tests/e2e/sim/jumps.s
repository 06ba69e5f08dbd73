; A jump to the next word (0C00h) falls through; DJNZ LC[0], $-2 runs the
; word before it as often as LC[0] says.
; RUN: %asmdrive words %s | FileCheck %s --check-prefix=WORDS
; RUN: %asmdrive words %s | %words > %t
; RUN: %maxqsim --words %t | FileCheck %s
; RUN: %maxqsim --core=MAXQ68 --words %t | FileCheck %s
 JUMP $+2
; WORDS: 000000: 0C00 |
 MOVE LC[0], #3
 MOVE A[1], #1
 ADD #1
 DJNZ LC[0], $-2
; WORDS: 4DFE |  DJNZ LC[0], $-2
; CHECK: end at 0005 after 9 steps
; CHECK-NEXT: A[0]=0003 A[1]=0001
; CHECK: LC[0]=0000
