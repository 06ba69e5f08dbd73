/* Assigns between integers of different width and sign and float; c6 turns any nonzero value into
   1, and c8 keeps bits 8 to 15 of x. */
signed char sc; unsigned char uc; short ss; unsigned short us; long sl; unsigned long ul; float f; int i; unsigned u;
void c1(void){ ss=sc; us=uc; sl=sc; ul=uc; sl=ss; ul=us; sl=us; ul=ss; sc=sl; uc=ul; ss=sl; us=ul; }
void c2(void){ f=sc; f=uc; f=ss; f=us; f=sl; f=ul; sc=f; uc=f; ss=f; us=f; sl=f; ul=f; }
int c3(long x){return (int)x;} long c4(int x){return x;} unsigned long c5(unsigned x){return x;}
_Bool c6(int x){return x;} int c7(char c){return c;} unsigned char c8(unsigned x){return (unsigned char)(x>>8);}
