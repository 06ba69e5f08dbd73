; RUN: %simobj --core=maxq20 -o %t.r66 %s
; RUN: %objcheck --functions %t.r66 | FileCheck %s
; FUNCTION, ARGFRAME, LOCFRAME and FUNCALL lines become the object's function
; and call site records: each function with its attribute word and stack
; usages (argument frame, local maximum), a callee's argument frame raised
; to the largest a call passes, and a call site per FUNCALL with the
; caller's usage at the call and what it passes. Frame lines before the
; first part and within it, each assembled on its own, belong to the last
; FUNCTION or FUNCALL.
        NAME records
        RSEG CSTACK:DATA:SORT:NOROOT(1)
        EXTERN ext
        PUBLIC f, g
        FUNCTION f,0201200H
        LOCFRAME CSTACK, 14, STACK
        FUNCTION g,0200H
        ARGFRAME CSTACK, 4, Stack
        LOCFRAME CSTACK, 6, stack
        FUNCTION ext,0
        RSEG CODE:CODE:NOROOT(1)
f:
        FUNCALL f, g
        LOCFRAME CSTACK, 14, STACK
        ARGFRAME CSTACK, 8, STACK
        FUNCALL f, ext
        LOCFRAME CSTACK, 12, STACK
        ARGFRAME CSTACK, 6, STACK
        FUNCALL f
        LOCFRAME CSTACK, 10, STACK
        ARGFRAME CSTACK, 2, STACK
        RET
        RSEG CODE:CODE:NOROOT(1)
g:
        RET
; The call flags of f (a direct and an indirect call) join its word.
; CHECK: function ext external flags 0 [0:6/1]
; CHECK-NEXT: function f public flags 261200 [] [0:14/0]
; CHECK-NEXT: function g public flags 200 [0:8/1] [0:6/0]
; CHECK-NEXT: call f -> g [0:14/0] [0:8/1]
; CHECK-NEXT: call f -> ext [0:12/0] [0:6/1]
; CHECK-NEXT: call f -> indirect [0:10/0] [0:2/1]
; CHECK-NEXT: ok
