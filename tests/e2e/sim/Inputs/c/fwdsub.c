/* Values computed into temporaries and read once later: chains of
   temporaries, copies and single-bit inserts at the join of an if/else,
   values read across a call that changes other data, a store through a
   pointer and a volatile read between a value and its use, loops whose body
   reads a value set before the loop. */

#define CHECK(n, cond) if (!(cond)) return n

static int counter;
static volatile int port = 7;
static int cells[4] = {1, 2, 3, 4};
/* Inputs the compiler cannot fold into inlined calls. */
static volatile int in[8] = {0, 1, 2, 3, 4, 5, 6, 7};

static int bump(void)
{
    return ++counter;
}

static int chain(int a, int b, int c)
{
    int t = a + b;
    int u = t - c;
    int v = u * 2;
    return v + 1;
}

static int copy_at_join(int c, int a, int b)
{
    int t, x;
    if (c)
        t = a;
    else
        t = b;
    x = t;
    return x + 3;
}

static unsigned bit_at_join(int c, unsigned s)
{
    unsigned d;
    if (c)
        d = 1;
    else
        d = 0;
    s = (s & ~8u) | ((d << 3) & 8u);
    return s;
}

/* The value reads counter before the call changes it. */
static int across_call(void)
{
    int before = counter + 10;
    int after = bump();
    return before * 100 + after;
}

/* The store through p may change what the value read. */
static int through_pointer(int *p, int i)
{
    int t = cells[i] + 1;
    *p = 50;
    return t;
}

static int around_volatile(int a)
{
    int t = a * 3;
    int v = port;
    int w = port;
    return t + v - w;
}

static long loop_reads(int n, int a, int b)
{
    int k = a * b + 1;
    long sum = 0;
    int i;
    for (i = 0; i < n; i++)
        sum += k + i;
    return sum;
}

/* Used in the next block only, over an if without else. */
static int next_block(int a, int b, int c)
{
    int t = a + b;
    if (c > 0)
        c = c * 2;
    return t * c;
}

static int both_arms(int c, int a, int b)
{
    int t;
    if (c)
        t = a + b;
    else
        t = a + b;
    return t * 2;
}

int main(void)
{
    int x;
    int zero = in[0], one = in[1], two = in[2], three = in[3], four = in[4];
    CHECK(1, chain(three, four, two) == 11);
    CHECK(2, chain(-5, one, 6) == -19);
    CHECK(3, copy_at_join(one, 20, 30) == 23);
    CHECK(4, copy_at_join(zero, 20, 30) == 33);
    CHECK(5, bit_at_join(one, 0x70) == 0x78);
    CHECK(6, bit_at_join(zero, 0xff) == 0xf7);
    counter = 5;
    CHECK(7, across_call() == 1506);
    CHECK(8, counter == 6);
    CHECK(9, through_pointer(&cells[two], two) == 4);
    CHECK(10, cells[2] == 50);
    CHECK(11, through_pointer(&x, one) == 3 && x == 50);
    CHECK(12, around_volatile(in[5]) == 15);
    CHECK(13, loop_reads(four, two, three) == 34);
    CHECK(14, loop_reads(zero, two, three) == 0);
    CHECK(15, next_block(two, three, four) == 40);
    CHECK(16, next_block(two, three, -one) == -5);
    CHECK(17, both_arms(one, 6, in[7]) == 26 && both_arms(zero, one, one) == 4);
    return 0;
}
