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
 POP A[31]
?epilogue_30:
 POP A[30]
?epilogue_29:
 POP A[29]
?epilogue_28:
 POP A[28]
?epilogue_27:
 POP A[27]
?epilogue_26:
 POP A[26]
?epilogue_25:
 POP A[25]
?epilogue_24:
 POP A[24]
?epilogue_23:
 POP A[23]
?epilogue_22:
 POP A[22]
?epilogue_21:
 POP A[21]
?epilogue_20:
 POP A[20]
?epilogue_19:
 POP A[19]
?epilogue_18:
 POP A[18]
?epilogue_17:
 POP A[17]
?epilogue_16:
 POP A[16]
 LJUMP ?epilogue_15
