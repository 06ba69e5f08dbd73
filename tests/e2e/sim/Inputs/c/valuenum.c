/* Loads of known contents, stores of the value already held, cancelled
   terms and divisions by powers of two: aliasing stores, calls, goto
   loops, unions, constant tables and negative quotients. */
#define CHECK(n, cond) if (!(cond)) return n

/* Volatile reads happen at run time, so values taken from these three cannot be folded in advance. */
volatile int vzero = 0;
volatile int vm7 = -7;
volatile long vlm7 = -7L;
int g, h;
int *gp;
static const int table[4] = {3, 5, 7, 11};
static const int k7 = 7;

static void bump(void) { g++; }
static void set_through(int *p, int v) { *p = v; }

static int after_goto(int n)
{
    int x = vzero;
    int s = 0;
    goto test;
body:
    s += x;
    x++;
test:
    if (x < n)
        goto body;
    return s;
}

static int alias_store(void)
{
    int a = 1;
    int *p = &a;
    /* The branch is never taken while vzero is 0, yet p may point at a or h as far as the code
       shows, so a must be reloaded after the store. */
    if (vzero)
        p = &h;
    *p = 2;
    return a;
}

static int call_kills(void)
{
    g = 5;
    bump();
    return g;
}

static int same_store(int a)
{
    g = a;
    h = 1;
    /* g still holds a here, since the store to h cannot touch it; dropping this store changes
       nothing. */
    g = a;
    return g + h;
}

union word {
    long l;
    int i[2];
    unsigned char c[4];
};

static int union_reads(void)
{
    union word w;
    w.l = 0x12345678L;
    /* Clears two of the long's four bytes. Both halves of 0x12345678 are nonzero, so the
       comparison fails whichever half i[0] overlays. */
    w.i[0] = vzero;
    return w.l == 0x12345678L;
}

struct pair {
    int a, b;
};

static int members(void)
{
    struct pair s;
    int first;
    s.a = 1;
    s.b = 2;
    first = s.a;
    *(long *)&s = 0;
    /* The long store covers both ints, so s.a now reads 0 while first keeps the earlier 1: 1 * 10
       + 0 = 10. */
    return first * 10 + s.a;
}

static int cancel(int x, int y) { return x + y - x; }
static int cancel2(int x, int y, int z) { return 2 * x + y == x + z; }

static int loop_store(int n)
{
    int i, v = 0;
    for (i = 0; i < n; i++) {
        if (i == 3)
            v = i;
        /* v changes from 0 to 3 midway, so this store cannot be reduced to one made before the
           loop. */
        g = v;
    }
    return v;
}

/* x + 1 differs from x for integers only. */
static int float_steps(void)
{
    float x = 1.0f;
    int n = 0;
    /* Doubling stops at 2^24, where adding 1 rounds back to x in a 24-bit significand, giving n =
       24; the bound of 100 ends the loop otherwise. */
    while (x + 1.0f != x && n < 100) {
        x *= 2;
        n++;
    }
    return n;
}

static int known_branch(int x)
{
    if (x == 5)
        return x * 2;
    if (x != 6)
        return 0;
    return x + 1;
}

/* Negations out of products and signed quotients, complements, factoring
   inside chains of sums, complemented bools in tests. */
static int algebra(int a, int b, int c, int z, unsigned u, unsigned v)
{
    int p = vzero, q = !vzero;
    CHECK(1, (-a) * (-b) == -14 && (-a) * b == 14 && a * (-b) == 14);
    CHECK(2, (-a) / b == 3 && (-a) / (-b) == -3 && a / (-b) == 3);
    /* With u = 1 and v = 2, 0xFFFF / 2 is 0x7FFF; moving the negation outside the unsigned
       quotient would give 0. */
    CHECK(3, (0u - u) / v == 0x7FFFu && (0u - u) * v == 0xFFFEu);
    CHECK(4, (~a & ~b) == 4 && (~a | ~b) == -1);
    CHECK(5, (z + a * c) + b * c == -5 && (z - a * c) - b * c == 25);
    CHECK(6, (z - a * c) + b * c == 37 && (z + a * c) - b * c == -17);
    CHECK(7, (!p == q) && !(!p != q) && (!q == p));
    CHECK(8, a + a == -14 && (float)a + (float)a == -14.0f);
    return 0;
}

/* A field written into a word and read back. */
struct fields {
    unsigned lo : 4;
    unsigned mid : 4;
    unsigned hi : 8;
};

static int bitfields(void)
{
    struct fields f;
    f.lo = vzero + 3;
    f.mid = 5;
    f.hi = 0xA5;
    return f.mid * 1000 + f.hi + f.lo;
}

static unsigned masks(unsigned w)
{
    w = (w & 0xFF0Fu) | 0x50u;
    /* For w = 0xFFF9 the masked word is 0xFF59: the nibble 5 gives 500, and 0xFF5A & 0xF0 adds 80. */
    return ((w >> 4) & 0xFu) * 100 + ((w + 1u) & 0xF0u);
}

/* Loads through pointers: a known address, aliasing stores, calls that
   write what a pointer reaches, pointers that move. */
static int through_known(void)
{
    int x = vzero + 1;
    int *p = &x;
    x = 5;
    return *p;
}

static int ptr_alias(int *p, int *q)
{
    int a;
    *p = 1;
    *q = 2;
    /* When p and q are equal this reads 2, and the next store also changes *q, giving 23; distinct
       pointers give 12. */
    a = *p;
    *p = 3;
    return a * 10 + *q;
}

static int ptr_call(int *p)
{
    int a;
    *p = 4;
    a = *p;
    bump();
    /* bump writes g, so *p must be read again: 45 when p is &g, 44 when it is &h. */
    return a * 10 + *p;
}

static int ptr_moves(int *p, int *q)
{
    int a = *p;
    p = q;
    return a * 10 + *p;
}

static int ptr_via_pointer(void)
{
    int x = 1, y = 2;
    int *p = &x;
    int **pp = &p;
    int a = *p;
    *pp = &y;
    /* p was redirected to y through pp, so this reads 2, while a keeps the 1 from x. */
    return a * 10 + *p;
}

static int ptr_loop(const int *p, int n)
{
    int s = 0;
    while (n--) {
        s += *p;
        p++;
    }
    return s;
}

int main(void)
{
    int m = vm7;
    long lm = vlm7;
    CHECK(1, after_goto(4) == 6);
    CHECK(2, alias_store() == 2);
    CHECK(3, call_kills() == 6);
    CHECK(4, same_store(9) == 10 && g == 9 && h == 1);
    CHECK(5, union_reads() == 0);
    CHECK(6, members() == 10);
    CHECK(7, cancel(vm7, 4) == 4);
    CHECK(8, cancel2(3, 1, 4) == 1 && cancel2(3, 1, 5) == 0);
    CHECK(9, loop_store(6) == 3 && g == 3);
    CHECK(10, known_branch(5) == 10 && known_branch(6) == 7 && known_branch(7) == 0);
    CHECK(11, table[vzero + 2] == 7 && table[2] == 7 && k7 * 2 == 14);
    /* Signed division truncates toward zero: -7 / 2 is -3, whereas a plain arithmetic shift would
       give -4. */
    CHECK(12, m / 2 == -3 && m / -4 == 1 && m / 8 == 0 && m % 8 == -7);
    CHECK(13, lm / 2 == -3 && lm / -4 == 1 && lm / 8 == 0 && lm % 8 == -7);
    CHECK(14, (m - 9) / 8 == -2 && (m - 9) / 4 == -4 && (m - 9) / 2 == -8);
    CHECK(15, (unsigned)m / 8 == 0x1FFFu && (unsigned)m % 8 == 1u);
    CHECK(16, m * 8 == -56 && m * -8 == 56 && lm * 4 == -28L);
    CHECK(18, float_steps() == 24);
    gp = &h;
    h = 3;
    set_through(gp, 4);
    CHECK(17, h == 4);
    /* algebra has its own check numbers, but any failure inside it is reported here as 19. */
    CHECK(19, algebra(m, 2, 3, 10, 1u, 2u) == 0);
    CHECK(20, bitfields() == 5168 && masks((unsigned)vm7) == 580u);
    CHECK(21, through_known() == 5);
    CHECK(22, ptr_alias(&h, &h) == 23);
    h = 0;
    CHECK(23, ptr_alias(&g, &h) == 12 && g == 3);
    CHECK(24, ptr_call(&g) == 45 && ptr_call(&h) == 44);
    g = 7;
    h = 8;
    CHECK(25, ptr_moves(&g, &h) == 78 && ptr_via_pointer() == 12);
    CHECK(26, ptr_loop(table, 4) == 26);
    return 0;
}
