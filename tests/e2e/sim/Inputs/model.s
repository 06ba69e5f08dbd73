; A module whose runtime model disagrees with the other objects.
 RTMODEL "__rt_sim", "2"
 RSEG CODE
 NOP
