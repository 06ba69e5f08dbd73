; RUN: not %simobj --core=maxq20 -o %t.r66 %s 2> %t.err
; RUN: FileCheck %s < %t.err
; The checks made when function, call and frame lines are written into the
; module (once every line is assembled without error), in the order they are
; made: the functions, then the calls.
        NAME errors
        RSEG CSTACK:DATA:SORT:NOROOT(1)
        RSEG OTHER:DATA:NOROOT(1)
        EXTERN ext, ext2
        PUBLIC f, g, k
        FUNCTION f,0
        LOCFRAME CSTACK, 4, STACK
        LOCFRAME CSTACK, 2, STATIC
        LOCFRAME OTHER, 2, STATIC
        LOCFRAME OTHER, 2, STATIC
        ARGFRAME CSTACK, 2, STATIC
        FUNCTION ext,0
        LOCFRAME CSTACK, 2, STACK
        FUNCTION ext2,0
        FUNCTION g,0
        FUNCTION k,0
        ARGFRAME NOSUCH, 2, STACK
        RSEG CODE:CODE:NOROOT(1)
f:
        FUNCALL f, ext
        FUNCALL ext2, f
        NOP
g:
        RET
        RSEG CODE:CODE:NOROOT(1)
k:
        RET
; A stack and a static frame in one segment, for one kind of frame: the
; argument frame of f is the first of its kind and may be static.
; CHECK: As054: Can't mix stack and static frames in the same segment: CSTACK
; CHECK-NEXT: As053: g: multiple function declarations per segment part not allowed
; CHECK-NEXT: As011: Segment name expected
; CHECK-NEXT: As034: LOCFRAME not compatible with external function
; CHECK-NEXT: As052: Extern function: ext2 not allowed as caller
; CHECK-NOT: As
