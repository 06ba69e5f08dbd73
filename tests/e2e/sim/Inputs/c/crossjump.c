/* Code that ends alike: if/else and switch arms that end in the same
   statements, functions whose tails are equal after different frames and
   stack arguments, whole functions that are equal, and tails that hold
   calls. From -z9 the equal ends are kept once; every result must stay as
   it was. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int sink;
int g1, g2, g3;
long total;

static int noinline_id(int x)
{
    sink = x;
    return sink;
}

void note(int v)
{
    total += v;
    sink = v;
}

/* Both arms store, call and add the same way. */
int arms(int x)
{
    int r;
    if (x > 3) {
        r = noinline_id(x * 3);
        g1 = r + 7;
        note(g1);
        g2 = g1 ^ 0x55;
    } else {
        r = noinline_id(x - 9);
        g1 = r + 7;
        note(g1);
        g2 = g1 ^ 0x55;
    }
    return g2 + r;
}

/* A tail call in both arms. */
int tails(int x)
{
    if (x > 3)
        return noinline_id(x);
    return noinline_id(x + 1);
}

/* Switch arms that end alike, one falling into the next. */
int arms_switch(int k, int v)
{
    int r = 0;
    switch (k) {
    case 0:
        r = v + 1;
        g3 = r * 2;
        note(g3);
        r += g3;
        break;
    case 1:
        r = v - 1;
        g3 = r * 2;
        note(g3);
        r += g3;
        break;
    case 2:
        r = v << 2;
        g3 = r * 2;
        note(g3);
        r += g3;
        break;
    case 3:
        r = v;
    case 4:
        r ^= 0x33;
        g3 = r * 2;
        note(g3);
        r += g3;
        break;
    default:
        r = -v;
        break;
    }
    return r;
}

/* Equal tails after different frames: locals of other sizes, stack
   arguments, and a frame that an address-taken local forces. */
void tail1(int a)
{
    g1 = a;
    note(g2);
    g3 = g1 + g2;
}

void tail2(int b)
{
    g1 = b + 1;
    note(g2);
    g3 = g1 + g2;
}

void tail3(int a, int b, int c, int d, int e, int f)
{
    int local[3];
    local[0] = a + b;
    local[1] = c + d;
    local[2] = e + f;
    noinline_id(local[0] + local[1] + local[2]);
    g1 = local[2];
    note(g2);
    g3 = g1 + g2;
}

void tail4(long p, long q, long r, int s)
{
    volatile int here = s;
    total += p + q + r;
    g1 = here;
    note(g2);
    g3 = g1 + g2;
}

/* Tails that end in a call with the same arguments. */
int call_tail1(int a)
{
    g1 = a * 5;
    return noinline_id(g1 + g2);
}

int call_tail2(int a)
{
    g1 = a - 5;
    return noinline_id(g1 + g2);
}

/* Equal returns after a loop. */
int loops(int n, int w)
{
    int s = 0;
    int i;
    if (w) {
        for (i = 0; i < n; i++)
            s += i;
        g2 = s;
        note(s);
        return s + g1;
    }
    for (i = 0; i < n; i++)
        s += 2 * i;
    g2 = s;
    note(s);
    return s + g1;
}

/* Two functions equal from their first instruction, with a structure
   argument on the stack and a call through a pointer: the shared body runs
   in the frames of both, each with its stack arguments. */
struct pick {
    int add;
    int use_table;
    int (*fn)(int);
};
static int (*const pick_table[1])(int) = {noinline_id};

int pick_call1(int *at, struct pick p, int x)
{
    int (*fn)(int) = p.use_table ? pick_table[0] : p.fn;
    return fn(x + p.add + *at);
}

int pick_call2(int *at, struct pick p, int x)
{
    int (*fn)(int) = p.use_table ? pick_table[0] : p.fn;
    return fn(x + p.add + *at);
}

int main(void)
{
    struct pick direct = {2, 0, noinline_id};
    struct pick table = {5, 1, 0};
    int i;
    CHECK(1, arms(5) == (((15 + 7) ^ 0x55) + 15) && g1 == 22);
    CHECK(2, arms(2) == (((-7 + 7) ^ 0x55) - 7) && g1 == 0);
    CHECK(3, tails(4) == 4 && tails(3) == 4 && tails(-2) == -1);
    CHECK(4, arms_switch(0, 10) == 11 + 22 && g3 == 22);
    CHECK(5, arms_switch(1, 10) == 9 + 18 && g3 == 18);
    CHECK(6, arms_switch(2, 3) == 12 + 24);
    CHECK(7, arms_switch(3, 1) == (1 ^ 0x33) * 3);
    CHECK(8, arms_switch(4, 9) == 0x33 * 3);
    CHECK(9, arms_switch(7, 9) == -9);
    total = 0;
    g2 = 4;
    tail1(10);
    CHECK(10, g1 == 10 && g3 == 14 && total == 4);
    tail2(10);
    CHECK(11, g1 == 11 && g3 == 15 && total == 8);
    tail3(1, 2, 3, 4, 5, 6);
    CHECK(12, g1 == 11 && g3 == 15 && total == 12 && sink == 4);
    tail4(100000L, 2L, 3L, -6);
    CHECK(13, g1 == -6 && g3 == -2 && total == 12 + 100005L + 4);
    g2 = 1;
    CHECK(14, call_tail1(3) == 16 && g1 == 15);
    CHECK(15, call_tail2(3) == -1 && g1 == -2);
    g1 = 100;
    CHECK(16, loops(5, 1) == 110 && g2 == 10);
    CHECK(17, loops(5, 0) == 120 && g2 == 20);
    for (i = 0; i < 3; i++)
        CHECK(18 + i, tails(i) == i + 1);
    CHECK(21, pick_call1(&g1, direct, 3) == 105 && pick_call2(&g1, table, 3) == 108);
    CHECK(22, pick_call2(&g1, direct, -3) == 99 && pick_call1(&g1, table, 4) == 109);
    return 0;
}
