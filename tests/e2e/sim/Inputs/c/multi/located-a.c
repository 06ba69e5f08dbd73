/* An object placed at an address that this file never names: located-b.c
   reads and writes it. */
__no_init int located_data @ 0x6F00;
__no_init int located_pair[2] @ 0x6F02;

int located_sum(int *p) { return p[0] + p[1]; }
