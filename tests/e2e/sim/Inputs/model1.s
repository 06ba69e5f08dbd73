 PUBLIC main
 RTMODEL "__rt_sim", "1"
 RSEG CODE
main:
 RET
