; An accumulator beyond the 16 present.
 PUBLIC main
 RSEG CODE
main:
 MOVE AP, #20
 ADD #1
 RET
