; The end of the MAXQ20 shared epilogues. DP[1] is the software stack, in
; word mode.
 PUBLIC ?epilogue_A
 RSEG CODE

; The end of every shared epilogue: the saved accumulators are restored,
; the return address is back on the hardware stack, LC[0] holds the frame
; words to release. A[3] and AP are free at a return.
?epilogue_A:
 MOVE A[3], DP[1]
 MOVE AP, #3
 ADD LC[0]
 MOVE DP[1], A[3]
 RET
