; Shared epilogues ?epilogue_4 to ?epilogue_7: each restores A[k] down to
; A[4], then releases the frame and returns (?epilogue_A).
 PUBLIC ?epilogue_7
 PUBLIC ?epilogue_6
 PUBLIC ?epilogue_5
 PUBLIC ?epilogue_4
 RSEG CODE
?epilogue_7:
 POP A[7]
?epilogue_6:
 POP A[6]
?epilogue_5:
 POP A[5]
?epilogue_4:
 POP A[4]
 LJUMP ?epilogue_A
