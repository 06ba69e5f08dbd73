; Shared epilogues ?epilogue_8 to ?epilogue_15: each restores A[k] down to
; A[8], then releases the frame and returns (?epilogue_A).
 PUBLIC ?epilogue_15
 PUBLIC ?epilogue_14
 PUBLIC ?epilogue_13
 PUBLIC ?epilogue_12
 PUBLIC ?epilogue_11
 PUBLIC ?epilogue_10
 PUBLIC ?epilogue_9
 PUBLIC ?epilogue_8
 RSEG CODE
?epilogue_15:
 MOVE A[15], @DP[1]++
?epilogue_14:
 MOVE A[14], @DP[1]++
?epilogue_13:
 MOVE A[13], @DP[1]++
?epilogue_12:
 MOVE A[12], @DP[1]++
?epilogue_11:
 MOVE A[11], @DP[1]++
?epilogue_10:
 MOVE A[10], @DP[1]++
?epilogue_9:
 MOVE A[9], @DP[1]++
?epilogue_8:
 MOVE A[8], @DP[1]++
 LJUMP ?epilogue_A
