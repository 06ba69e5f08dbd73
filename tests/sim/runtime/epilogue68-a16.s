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
 POP A[15]
?epilogue_14:
 POP A[14]
?epilogue_13:
 POP A[13]
?epilogue_12:
 POP A[12]
?epilogue_11:
 POP A[11]
?epilogue_10:
 POP A[10]
?epilogue_9:
 POP A[9]
?epilogue_8:
 POP A[8]
 LJUMP ?epilogue_A
