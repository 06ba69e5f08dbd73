; An endless loop.
 PUBLIC main
 RSEG CODE
main:
 JUMP main
