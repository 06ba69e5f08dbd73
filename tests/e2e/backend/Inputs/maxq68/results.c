/* Structure results of 1, 2, 4, 6 and 12 bytes: kept, read at once,
   discarded, passed on, returned again, and through function pointers. */
struct S1 { char a; };
struct S2 { char a, b; };
struct S4 { int a, b; };
struct S6 { char a[6]; };
struct S { int a, b, c; };
struct S1 g1(void);
struct S2 g2(void);
struct S4 g4(void);
struct S6 g6(void);
struct S g(void);
void take(struct S);
struct S (*fp)(void);
struct S6 (*fp6)(void);
int kept(void) { struct S s = g(); return s.a; }
int read(void) { return g().b + g1().a + g2().b + g4().a + g6().a[5]; }
void dropped(void) { g(); g1(); g2(); g4(); g6(); fp(); fp6(); }
void passed(void) { take(g()); take(fp()); }
struct S again(void) { return g(); }
struct S6 again6(void) { return fp6(); }
int pointers(struct S (*q)(void)) { struct S s = fp(); return s.c + q().a + fp6().a[1]; }
