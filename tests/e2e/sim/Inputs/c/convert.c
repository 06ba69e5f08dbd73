/* Mixed-width operands and conversions through variables, arguments and
   results. Here int is 16 bits and long 32 bits. */
#define CHECK(n, cond) if (!(cond)) return n

/* Volatile, so the compiler cannot fold the checks in main to constants. */
volatile signed char vsc = -3;
volatile unsigned char vuc = 0xFE;
volatile int vi = -2;
volatile unsigned vu = 0xFFF0u;
/* Bit pattern 0xFFFE7960: the low byte 0x60 is 96 and the low word 0x7960 is 31072. */
volatile long vl = -100000L;

static long widen_signed(signed char c) { return c; }
static unsigned long widen_unsigned(unsigned char c) { return c; }
static signed char narrow(long l) { return (signed char)l; }
static unsigned short to_ushort(long l) { return (unsigned short)l; }
static int mix(signed char a, unsigned char b, int c, long d)
{
    return (int)(a * b + c + d / 1000);
}

int main(void)
{
    signed char sc = vsc;
    unsigned char uc = vuc;
    int i = vi;
    unsigned u = vu;
    long l = vl;

    CHECK(1, widen_signed(sc) == -3L && widen_unsigned(uc) == 254UL);
    /* Adding 32 makes the low byte 0x80, which narrows to -128. */
    CHECK(2, narrow(l) == 96 && narrow(l + 32) == -128 && to_ushort(l) == 31072u);
    CHECK(3, mix(sc, uc, i, l) == -762 - 2 - 100);
    /* Mixed operands take the wider or unsigned type. */
    CHECK(4, sc + uc == 251 && sc * uc == -762 && uc / sc == -84);
    /* As unsigned, i is 0xFFFE; adding 0xFFF0 wraps at 16 bits to 0xFFEE. */
    CHECK(5, i < 0 && !(u < 0) && (unsigned)i > u && i + u == 0xFFEEu);
    /* u must be zero-extended: -100000 + 65520 is -34480. */
    CHECK(6, l + u == -34480L && l * i == 200000L && l / i == 50000L);
    CHECK(7, (u >> 4) == 0x0FFF && (i >> 1) == -1 && ((unsigned)i >> 15) == 1);
    CHECK(8, (long)u == 65520L && (long)i == -2L && (unsigned long)i == 0xFFFFFFFEUL);
    CHECK(9, (unsigned char)(uc + 3) == 1 && (signed char)(sc - 126) == 127);
    /* The arithmetic shift rounds down to -391, where division by 256 would give -390. */
    CHECK(10, (int)(l >> 8) == -391 && (unsigned)(l & 0xFFFF) == 0x7960u);
    {
        signed char c2 = 0;
        unsigned char u2 = 0;
        int k;
        for (k = 0; k < 300; k++) {
            /* Both wrap modulo 256: 300 - 256 is 44, and 512 - 300 is 212. */
            c2 += 1;
            u2 -= 1;
        }
        CHECK(11, c2 == 44 && u2 == 212);
    }
    {
        long acc = 0;
        int k;
        /* The products reach 150000, so k is widened before multiplying; opposite terms cancel. */
        for (k = -5; k <= 5; k++)
            acc += (long)k * 30000;
        CHECK(12, acc == 0);
        /* The cast comes first because a 16-bit int cannot be shifted by 24. */
        acc = (long)uc << 24;
        CHECK(13, acc == (long)0xFE000000UL && (acc >> 24) == -2);
    }
    return 0;
}
