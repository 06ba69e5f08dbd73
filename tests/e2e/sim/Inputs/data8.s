; More than 256 bytes of __data8 data.
 PUBLIC main
 RSEG CODE
main:
 RET
 RSEG DATA8_Z
big: DS8 300
