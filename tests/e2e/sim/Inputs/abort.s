; abort ends the program.
 PUBLIC main
 EXTERN abort
 RSEG CODE
main:
 CALL abort
 RET
