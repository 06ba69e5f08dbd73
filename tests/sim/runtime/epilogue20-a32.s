; Shared epilogues ?epilogue_16 to ?epilogue_31: each restores A[k] down to
; A[16], then goes on with ?epilogue_15.
 PUBLIC ?epilogue_31
 PUBLIC ?epilogue_30
 PUBLIC ?epilogue_29
 PUBLIC ?epilogue_28
 PUBLIC ?epilogue_27
 PUBLIC ?epilogue_26
 PUBLIC ?epilogue_25
 PUBLIC ?epilogue_24
 PUBLIC ?epilogue_23
 PUBLIC ?epilogue_22
 PUBLIC ?epilogue_21
 PUBLIC ?epilogue_20
 PUBLIC ?epilogue_19
 PUBLIC ?epilogue_18
 PUBLIC ?epilogue_17
 PUBLIC ?epilogue_16
 RSEG CODE
?epilogue_31:
 MOVE A[31], @DP[1]++
?epilogue_30:
 MOVE A[30], @DP[1]++
?epilogue_29:
 MOVE A[29], @DP[1]++
?epilogue_28:
 MOVE A[28], @DP[1]++
?epilogue_27:
 MOVE A[27], @DP[1]++
?epilogue_26:
 MOVE A[26], @DP[1]++
?epilogue_25:
 MOVE A[25], @DP[1]++
?epilogue_24:
 MOVE A[24], @DP[1]++
?epilogue_23:
 MOVE A[23], @DP[1]++
?epilogue_22:
 MOVE A[22], @DP[1]++
?epilogue_21:
 MOVE A[21], @DP[1]++
?epilogue_20:
 MOVE A[20], @DP[1]++
?epilogue_19:
 MOVE A[19], @DP[1]++
?epilogue_18:
 MOVE A[18], @DP[1]++
?epilogue_17:
 MOVE A[17], @DP[1]++
?epilogue_16:
 MOVE A[16], @DP[1]++
 LJUMP ?epilogue_15
