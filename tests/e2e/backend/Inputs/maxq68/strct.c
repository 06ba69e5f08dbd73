/* Passes, returns and assigns structures by value; copyb raises v in its own copy, so gb keeps its
   v while use reads the raised one. */
struct P { int x, y; }; struct B { char buf[13]; long v; };
struct P gp; struct B gb;
struct P mk(int x, int y){ struct P p; p.x=x; p.y=y; return p; }
int sum(struct P p){ return p.x + p.y; }
struct B copyb(struct B b){ b.v++; return b; }
void cp(struct B *d, struct B *s){ *d = *s; }
int use(void){ struct P a = mk(1,2); struct B b = copyb(gb); gp = a; return sum(a) + (int)b.v + b.buf[3]; }
struct T { char c; } ; struct T gt; struct T mkt(char c){ struct T t; t.c=c; return t; }
void cpt(void){ gt = mkt(5); }
