/* Single-bit tests whose outcome becomes a value: x & 2^k ? a : b passed to
   a call, added, multiplied and returned, on bits of char, int and long
   values (the top bit too), a test and-ed with another truth value, and the
   loop of two such tests that calls a function in each arm. */

#define CHECK(n, cond) if (!(cond)) return n

/* Inputs the compiler cannot fold into inlined calls. */
static volatile int in[8] = {0, 4, 8, 12, 0x8000, 0x800c, 1, 7};
static volatile long lin[4] = {0, 0x100000L, 0x80000000L, 0x7fffffffL};
static volatile unsigned char cin[4] = {0, 0x80, 0x7f, 0xff};

static int last, calls, sum;

void take(int v)
{
    last = v;
    ++calls;
    sum += v + 1;
}

static void pass_bit3(int i)
{
    take(i & 8 ? 0 : 1);
}

static int add_bit15(int i, int y)
{
    int t = i & 0x8000 ? 1 : 0;
    return t + y;
}

static int mul_bit2(int i, int y)
{
    int t = i & 4 ? 1 : 0;
    return t * y;
}

static int long_bit20(long l)
{
    return l & 0x100000L ? 0 : 1;
}

static int long_bit31(long l, int y)
{
    int t = l & 0x80000000L ? 1 : 0;
    return y - t;
}

static int char_bit7(unsigned char c, int y)
{
    int t = c & 0x80 ? 0 : 1;
    return t + y;
}

static void both(int b, int i)
{
    if (b && (i & 4))
        take(i & 8 ? 0 : 1);
}

/* A call for bit 3 and one for bit 2 in each round, each passing 0 (i is
   not zero where bit 2 is set). */
static void rounds(int a, int i, int c)
{
    if (a) {
        do {
            if (i & 8)
                take(0);
            if (i & 4)
                take(i ? 0 : 1);
        } while (--c);
    }
}

int main(void)
{
    int k;
    for (k = 0; k < 8; ++k) {
        int i = in[k];
        calls = 0;
        pass_bit3(i);
        CHECK(1, calls == 1 && last == ((i & 8) == 0));
        CHECK(2, add_bit15(i, 10) == 10 + ((i & 0x8000) != 0));
        CHECK(3, mul_bit2(i, 7) == ((i & 4) ? 7 : 0));
        calls = 0;
        last = -1;
        both(k & 1, i);
        if ((k & 1) && (i & 4)) {
            CHECK(4, calls == 1 && last == ((i & 8) == 0));
        } else {
            CHECK(5, calls == 0 && last == -1);
        }
        calls = 0;
        sum = 0;
        rounds(k != 3, i, 3);
        if (k == 3) {
            CHECK(6, calls == 0);
        } else {
            CHECK(7, calls == 3 * (((i & 8) != 0) + ((i & 4) != 0)));
            CHECK(8, sum == calls);
        }
    }
    CHECK(9, long_bit20(lin[0]) == 1 && long_bit20(lin[1]) == 0);
    CHECK(10, long_bit20(lin[2]) == 1 && long_bit20(lin[3]) == 0);
    CHECK(11, long_bit31(lin[0], 5) == 5 && long_bit31(lin[2], 5) == 4);
    CHECK(12, long_bit31(lin[3], 5) == 5);
    CHECK(13, char_bit7(cin[0], 2) == 3 && char_bit7(cin[1], 2) == 2);
    CHECK(14, char_bit7(cin[2], 2) == 3 && char_bit7(cin[3], 2) == 2);
    return 0;
}
