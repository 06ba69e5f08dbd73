/* What the instruction-level flow pass must keep: locals changed through
   pointers between a store and a read, volatile reads that repeat, carries
   of 32-bit sums and differences, counted loops that run once or not at
   all, structures returned by value, bytes and words read back after
   stores, and comparisons with zero after arithmetic. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vone = 1;
volatile unsigned char vbyte = 0x5A;
int g;
unsigned char bytes[4] = {1, 2, 3, 4};

struct pair { int a, b; long c; };

static void through(int *p, int v) { *p = v; }

static int local_through_pointer(int x)
{
    int a = x;
    int *p = &a;
    int b;
    through(p, a + 1);
    b = a;
    *p = b * 2;
    return a + b;
}

static int volatile_twice(void)
{
    int s = vone;
    s += vone;
    s += vone;
    return s;
}

static unsigned long add32(unsigned long a, unsigned long b) { return a + b; }
static unsigned long sub32(unsigned long a, unsigned long b) { return a - b; }
static long neg32(long a) { return -a; }

static int count_loop(int n)
{
    int s = 0;
    int i;
    for (i = 0; i < n; i++)
        s += i + 1;
    return s;
}

static struct pair make_pair(int a)
{
    struct pair p;
    p.a = a;
    p.b = a + 1;
    p.c = (long)a << 16;
    return p;
}

static int store_reload(unsigned char *q, int v)
{
    int w;
    q[1] = (unsigned char)v;
    w = q[1];
    q[2] = (unsigned char)(w + 1);
    return q[1] + q[2];
}

static int zero_tests(int a, int b)
{
    int r = 0;
    if (a - b == 0)
        r |= 1;
    if ((a & 0xFF) != 0)
        r |= 2;
    if (a + 0 == b)
        r |= 4;
    return r;
}

static unsigned shift_zero(unsigned x)
{
    unsigned z = x - x;
    return (z << 3) + (z >> 2) + x;
}

int main(void)
{
    struct pair p;
    CHECK(1, local_through_pointer(5) == 18);
    CHECK(2, volatile_twice() == 3);
    CHECK(3, add32(0xFFFFUL, 1UL) == 0x10000UL);
    CHECK(4, add32(0x1FFFFUL, 0xFFFFUL) == 0x2FFFEUL);
    CHECK(5, sub32(0x10000UL, 1UL) == 0xFFFFUL);
    CHECK(6, sub32(0UL, 1UL) == 0xFFFFFFFFUL);
    CHECK(7, neg32(0x10000L) == -0x10000L);
    CHECK(8, count_loop(1) == 1);
    CHECK(9, count_loop(0) == 0);
    CHECK(10, count_loop(4) == 10);
    p = make_pair(3);
    CHECK(11, p.a == 3 && p.b == 4 && p.c == 0x30000L);
    CHECK(12, store_reload(bytes, 0x1FE) == 0xFE + 0xFF);
    CHECK(13, bytes[0] == 1 && bytes[3] == 4);
    CHECK(14, zero_tests(7, 7) == 7);
    CHECK(15, zero_tests(0x100, 3) == 0);
    CHECK(16, zero_tests(0x12, 3) == 2);
    CHECK(17, shift_zero(9) == 9);
    g = vbyte;
    CHECK(18, g == 0x5A);
    return 0;
}
