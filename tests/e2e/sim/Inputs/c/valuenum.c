/* Loads of known contents, stores of the value already held, cancelled
   terms and divisions by powers of two: aliasing stores, calls, goto
   loops, unions, constant tables and negative quotients. */
#define CHECK(n, cond) if (!(cond)) return n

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
        g = v;
    }
    return v;
}

/* x + 1 differs from x for integers only. */
static int float_steps(void)
{
    float x = 1.0f;
    int n = 0;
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
    return 0;
}
