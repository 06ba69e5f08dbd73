; RUN: %asmdrive tokens %s | FileCheck %s --match-full-lines
; Numbers in every radix form.
 DC16 10B, 17Q, 1FH, 0x1f, 12D, 017, 12, H'1F', B'101', O'17', D'12'
; CHECK: DC16 T_INT(2) ',' T_INT(15) ',' T_INT(31) ',' T_INT(31) ',' T_INT(12) ',' T_INT(15) ',' T_INT(12) ',' T_INT(31) ',' T_INT(5) ',' T_INT(15) ',' T_INT(12) EOL
 DC16 019
; CHECK: [[@LINE-1]]:7: Warning[As067]: Octal constant out of range
; CHECK: DC16 T_INT(1) EOL
 DC16 0FFFFFFFFFFFFFFFFFH
; CHECK: DC16 T_INT(-1) EOL
; Quoted literals.
 DC8 'a', '''', 'ab', '', "it's", '\xff'
; CHECK: DC8 T_CHAR(97) ',' T_CHAR(39) ',' T_SQ_STR(ab) ',' T_SQ_STR() ',' T_DQ_STR(it's) ',' T_CHAR(-1) EOL
 DC8 "\x41\102", "\n\T\\\'\"x"
; CHECK: DC8 T_DQ_STR(AB) ',' T_DQ_STR(
; CHECK-NEXT: {{.}}\'"x) EOL
 DC8 "\400"
; CHECK: [[@LINE-1]]:7: Warning[As067]: Octal constant out of range
 DC8 "\x100"
; CHECK: [[@LINE-1]]:7: Warning[As068]: Hex constant out of range
 DC8 "\q"
; CHECK: [[@LINE-1]]:7: Warning[As066]: Unknown escape sequence
; CHECK: DC8 T_DQ_STR(q) EOL
; An unterminated literal ends at the newline; its line has no end of line.
 DC8 "open
 NOP
; CHECK: [[@LINE-2]]:10: Error[As057]: Unterminated string literal
; CHECK: DC8 T_DQ_STR(open) I_NOP EOL
; Comments: an indented comment line is a COMMENT token.
 ;
; CHECK: COMMENT EOL
 //
; CHECK: COMMENT EOL
 ; text here
; CHECK: COMMENT EOL
 NOP ; trailing
; CHECK: I_NOP EOL
 NOP /* inside */ NOP
; CHECK: I_NOP T_IDENT(NOP) EOL
#line 4 "x"
; CHECK: EOL
