/* Arithmetic and stores whose results follow from constants or values already computed, such as x
   + y - x giving y. */
int g, h;
static const int k = 7;

unsigned mul8(unsigned x) { return x * 8; }
unsigned rem8(unsigned x) { return x % 8; }
unsigned div_var(unsigned x) { unsigned d = 8; return x / d; }
/* Division truncates toward zero: -1 / 4 is 0, where an arithmetic shift alone would give -1. */
int div4(int x) { return x / 4; }
int srem8(int x) { return x % 8; }
int cancel(int x, int y) { return x + y - x; }
int table(void) { return k * 2; }
/* The store to h leaves g holding a, so the last store changes nothing. */
void twice(int a) { g = a; h = 1; g = a; }
int known(void) { int x = 5; g = x; return x + 1; }
