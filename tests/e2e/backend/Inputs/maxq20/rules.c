/* One function per code shape of the MAXQ20 arithmetic, conversion,
   switch and block-copy rules. */
long mul(long a, long b) { return a * b; }
/* b must not be zero here or in the three functions below. */
int sdiv(int a, int b) { return a / b; }
unsigned udiv(unsigned a, unsigned b) { return a / b; }
/* The remainder satisfies a == sdiv(a, b) * b + srem(a, b), so with division truncating toward
   zero srem(-7, 2) is -1. */
int srem(int a, int b) { return a % b; }
unsigned urem(unsigned a, unsigned b) { return a % b; }
long lsh(long a, int n) { return a << n; }
long add(long a, long b) { return a + b; }
long sub(long a, long b) { return a - b; }
unsigned shr12(unsigned x) { return x >> 12; }
float fadd(float a, float b) { return a + b; }
long f2l(float a) { return (long)a; }
float fneg(float a) { return -a; }
struct T { char c[10]; };
struct T t1, t2;
/* The assignment copies all ten bytes of the array, which C allows only because the array sits in
   a structure. */
void copy(void) { t1 = t2; }
int table(int x)
{
    /* Cases 0 to 31 return 3 * x + 1, so each slot has its own value: 20 gives 61. Other values
       give -1. */
    switch (x) {
    case 0: return 1;   case 1: return 4;   case 2: return 7;   case 3: return 10;
    case 4: return 13;  case 5: return 16;  case 6: return 19;  case 7: return 22;
    case 8: return 25;  case 9: return 28;  case 10: return 31; case 11: return 34;
    case 12: return 37; case 13: return 40; case 14: return 43; case 15: return 46;
    case 16: return 49; case 17: return 52; case 18: return 55; case 19: return 58;
    case 20: return 61; case 21: return 64; case 22: return 67; case 23: return 70;
    case 24: return 73; case 25: return 76; case 26: return 79; case 27: return 82;
    case 28: return 85; case 29: return 88; case 30: return 91; case 31: return 94;
    default: return -1;
    }
}
int chain(int x)
{
    switch (x) {
    case 0: return 4;
    case 10: return 7;
    default: return 1;
    }
}
int last(void) { return 0; }
