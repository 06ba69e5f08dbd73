; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; RUN: FileCheck %s --check-prefix=MSG < %t
; Conditional assembly: only the lines of the taken branch are assembled; the
; directives themselves stay in the list.
 IF 0
 MOVE A[1], #1
 ELSE
 MOVE A[1], #2
 ENDIF
; CHECK: 000000: - |  IF 0
; CHECK-NEXT: 000000: - |  ELSE
; CHECK-NEXT: 000000: 1902 |  MOVE A[1], #2
; CHECK-NEXT: 000002: - |  ENDIF
; The first branch whose condition holds is taken, and only that one.
 IF 2 - 2
 MOVE A[1], #3
 ELSEIF 1 ; a comment after the condition
 MOVE A[1], #4
 ELSEIF 1
 MOVE A[1], #5
 ELSE
 MOVE A[1], #6
 ENDIF ; and after ENDIF
; CHECK-NEXT: 000002: - |  IF 2 - 2
; CHECK-NEXT: 000002: - |  ELSEIF 1 ; a comment after the condition
; CHECK-NEXT: 000002: 1904 |  MOVE A[1], #4
; CHECK-NEXT: 000004: - |  ELSEIF 1
; CHECK-NEXT: 000004: - |  ELSE
; CHECK-NEXT: 000004: - |  ENDIF ; and after ENDIF
; Inside a skipped level nested levels are only counted: their conditions
; are not evaluated, so a name that only the other branch defines is fine.
 IF 0
 IF only_elsewhere
 MOVE A[1], #7
 ELSE
 MOVE A[1], #8
 ENDIF
; A macro definition in a skipped branch is skipped with its ENDM.
m MACRO
 NOP
 ENDM
 ELSE
 IF 1
 MOVE A[1], #9
 ENDIF
 ENDIF
; CHECK-NEXT: 000004: - |  IF 0
; CHECK-NEXT: 000004: - |  IF only_elsewhere
; CHECK-NEXT: 000004: - |  ELSE
; CHECK-NEXT: 000004: - |  ENDIF
; CHECK-NEXT: 000004: - |  ELSE
; CHECK-NEXT: 000004: - |  IF 1
; CHECK-NEXT: 000004: 1909 |  MOVE A[1], #9
; CHECK-NEXT: 000006: - |  ENDIF
; CHECK-NEXT: 000006: - |  ENDIF
; A second ELSE is an error and its lines are not assembled.
 IF 1
 NOP
 ELSE
 MOVE A[1], #10
 ELSE
; MSG: [[@LINE-1]]:2: Error[As018]: ELSE without IF
 MOVE A[1], #11
 ENDIF
; CHECK-NEXT: 000006: - |  IF 1
; CHECK-NEXT: 000006: DA3A |  NOP
; CHECK-NEXT: 000008: - |  ELSE
; CHECK-NEXT: 000008: - |  ELSE
; CHECK-NEXT: 000008: - |  ENDIF
 ELSE
; MSG: [[@LINE-1]]:2: Error[As018]: ELSE without IF
 ELSEIF 1
; MSG: [[@LINE-1]]:2: Error[As018]: ELSE without IF
 ENDIF
; MSG: [[@LINE-1]]:2: Error[As019]: ENDIF without IF
; A condition that is not known where it stands is reported and is false.
 IF later
; MSG: [[@LINE-1]]:5: Error[As015]: Expression can not be forward
 MOVE A[1], #12
 ENDIF
later EQU 1
; CHECK: 000008: - |  IF later
; CHECK-NEXT: 000008: - |  ENDIF
; RADIX changes the radix of plain numbers from the next line on; a radix
; that is not known where it stands is reported and is 10.
 RADIX 8 + 8
 DC8 10, 10D, 10Q
 RADIX later2
; MSG: [[@LINE-1]]:8: Error[As015]: Expression can not be forward
 DC8 10
later2 EQU 16
; CHECK: 000008: - |  RADIX 8 + 8
; CHECK-NEXT: 000008: 0A10 08 |  DC8 10, 10D, 10Q
; CHECK-NEXT: 00000B: - |  RADIX later2
; CHECK-NEXT: 00000B: 0A |  DC8 10
; Levels still open at the end of the text are reported at their IF; the
; lines after an open false level are not assembled.
 IF 1
; MSG: [[@LINE-1]]:2: Error[As016]: Unbalanced conditional assembly
 IF 0
; MSG: [[@LINE-1]]:2: Error[As016]: Unbalanced conditional assembly
 NOP
; CHECK: 00000C: - |  IF 1
; CHECK-NEXT: 00000C: - |  IF 0
; CHECK-NEXT: bytes 12: 02 19 04 19 09 19 3A DA 10 0A 08 0A
