; Shared epilogues ?epilogue_4 to ?epilogue_7: each restores A[k] down to
; A[4], then releases the frame and returns (?epilogue_A).
 PUBLIC ?epilogue_7
 PUBLIC ?epilogue_6
 PUBLIC ?epilogue_5
 PUBLIC ?epilogue_4
 RSEG CODE
?epilogue_7:
 MOVE A[7], @DP[1]++
?epilogue_6:
 MOVE A[6], @DP[1]++
?epilogue_5:
 MOVE A[5], @DP[1]++
?epilogue_4:
 MOVE A[4], @DP[1]++
 LJUMP ?epilogue_A
