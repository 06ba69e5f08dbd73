/* Reads, stores and updates bit-fields of mixed sign and width; a store cuts the value to the
   field, so bf3(9) leaves 1 in the three-bit g.a. */
struct BF { unsigned a:3; unsigned b:5; signed c:4; unsigned d:1; unsigned e:12; int f:7; };
struct BF g;
unsigned bf1(void){ return g.a + g.b + g.d + g.e; }
int bf2(void){ return g.c + g.f; }
void bf3(unsigned v){ g.a=v; g.b=v; g.c=v; g.d=v; g.e=v; g.f=v; }
void bf4(struct BF *p){ p->b++; p->c -= 2; p->e |= 0x100; }
struct L { unsigned long x:20; unsigned long y:12; } gl;
unsigned long bf5(void){ gl.y = 5; return gl.x; }
