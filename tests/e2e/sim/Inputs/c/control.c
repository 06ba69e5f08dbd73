/* Loops, dense and sparse switch, recursion, more arguments than
   registers, volatile globals, local statics and block-scope extern
   declarations. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vten = 10;
volatile unsigned char vstatus;
volatile long vticks;

static int dense(int k)
{
    switch (k) {
    case 0: return 11;
    case 1: return 22;
    case 2: return 33;
    case 3:
    case 4: return 44;
    case 5: return 55;
    case 6: return 66;
    case 7: break;
    default: return -1;
    }
    return 77;
}

static int sparse(long k)
{
    switch (k) {
    case -1000: return 1;
    case 7: return 2;
    case 300: return 3;
    case 70000L: return 4;
    case 0x7FFFFFFFL: return 5;
    }
    return 0;
}

/* 32 cases in a row: a jump table. */
static int wide(int k)
{
    switch (k) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 7;
    case 3: return 10;
    case 4: return 13;
    case 5: return 16;
    case 6: return 19;
    case 7: return 22;
    case 8: return 25;
    case 9: return 28;
    case 10: return 31;
    case 11: return 34;
    case 12: return 37;
    case 13: return 40;
    case 14: return 43;
    case 15: return 46;
    case 16: return 49;
    case 17: return 52;
    case 18: return 55;
    case 19: return 58;
    case 20: return 61;
    case 21: return 64;
    case 22: return 67;
    case 23: return 70;
    case 24: return 73;
    case 25: return 76;
    case 26: return 79;
    case 27: return 82;
    case 28: return 85;
    case 29: return 88;
    case 30: return 91;
    case 31: return 94;
    default: return -1;
    }
}

static int small_switch(unsigned char c)
{
    int r = 0;
    switch (c) {
    case 'a': r += 1; /* falls through */
    case 'b': r += 10; break;
    case 200: r = 200; break;
    default: r = -1;
    }
    return r;
}

static unsigned fib(unsigned n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

static long fact(int n)
{
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

static int ackermann(int m, int n)
{
    if (m == 0)
        return n + 1;
    if (n == 0)
        return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static long many(long a, long b, short c, short d, long e, char f, short g, long h,
                 unsigned char i, int j)
{
    return a * 2 + b - c + d * e + f - g + h / 2 + i * j;
}

static int nine(int a, int b, int c, int d, int e, int f, int g, int h, int i)
{
    return a - b + c - d + e - f + g - h + i * 100;
}

/* A local static starts from its initial value and keeps what each call
   writes. */
static int ticket(void)
{
    static int next[] = { 40, 7 };
    return next[0]++ + next[1];
}

static int cell_of(int i)
{
    return i + 1;
}

/* The block of the return is laid out before the block that jumps back to
   it: code placed after the function's exit still addresses the frame. */
static int after_exit(int i1, int i2)
{
    volatile int frame[3];
    frame[0] = i2;
    if (i1 == 0)
        goto again;
    i1 = 1;
done:
    frame[1] = i1;
    frame[2] = frame[0] + frame[1];
    return frame[2] * 10 + i1;
again:
    frame[0] = cell_of(i2) + frame[0];
    i1 = cell_of(i2) != 0;
    goto done;
}

/* A frame of more than 255 words (the returned structure's temporary) with
   a register saved across the call: the frame must be released after the
   register is restored. */
struct big {
    unsigned char bytes[520];
};
static struct big big_source;

static struct big big_copy(void)
{
    return big_source;
}

static void big_frame(struct big *to)
{
    *to = big_copy();
}

/* An extern declaration in an inner block reaches the file-scope variable
   and function that a local of the same name hides in the outer block. */
int hidden = 3;

int hidden_fn(void)
{
    return 9;
}

static int through_hiding(int add)
{
    int hidden = 4;
    int hidden_fn = 100;
    {
        extern int hidden;
        int hidden_fn(void);
        hidden += add;
        add = hidden * 10 + hidden_fn();
    }
    return add + hidden + hidden_fn;
}

int main(void)
{
    int ten = vten;
    int i, j, sum;
    long lsum;
    unsigned u;
    unsigned short w;

    /* Loops. */
    for (i = 0, sum = 0; i < ten; i++)
        sum += i;
    CHECK(1, sum == 45);
    i = 0;
    sum = 0;
    while (i < ten) {
        if (i == 3) {
            i++;
            continue;
        }
        if (i == 8)
            break;
        sum += i;
        i++;
    }
    CHECK(2, sum == 0 + 1 + 2 + 4 + 5 + 6 + 7);
    i = ten;
    do {
        i -= 3;
    } while (i > 0);
    CHECK(3, i == -2);
    for (i = 0, sum = 0; i < ten; i++)
        for (j = i; j < ten; j += 2)
            sum++;
    CHECK(4, sum == 30);
    for (lsum = 0, u = ten * 1000; u != 0; u -= 7)
        if (u < 10) break; else lsum += u;
    CHECK(5, lsum == 7147854L);
    for (w = 65535u - ten, sum = 0; w != 3; w++)
        sum++;
    CHECK(6, sum == 14);

    /* Switches. */
    for (i = -1, sum = 0; i < ten; i++)
        sum = sum * 3 + dense(i) % 7;
    CHECK(10, dense(-5) == -1 && dense(2) == 33 && dense(3) == 44 && dense(7) == 77);
    CHECK(11, dense(8) == -1 && dense(ten) == -1 && dense(6) == 66);
    CHECK(12, sparse(-1000) == 1 && sparse(7) == 2 && sparse(300) == 3);
    CHECK(13, sparse(70000L) == 4 && sparse(0x7FFFFFFFL) == 5 && sparse(ten) == 0);
    CHECK(14, sparse(70000L + ten) == 0 && sparse(-1000L - 65536L) == 0 && sparse(300 + 65536L) == 0);
    CHECK(15, small_switch('a') == 11 && small_switch('b') == 10 && small_switch(200) == 200);
    CHECK(16, small_switch(ten) == -1);
    CHECK(17, wide(ten) == 31 && wide(ten + 21) == 94 && wide(ten - 10) == 1);
    CHECK(18, wide(ten + 22) == -1 && wide(-ten) == -1 && wide(ten * 100) == -1);

    /* Recursion, within the 16 return addresses of the hardware stack. */
    CHECK(20, fib(ten) == 55 && fib(ten - 8) == 1);
    CHECK(21, fact(ten) == 3628800L);
    CHECK(22, ackermann(1, ten - 5) == 7 && ackermann(2, 1) == 5);

    /* More arguments than registers. */
    CHECK(30, many(ten, 100000L, ten + 1, ten - 3, -70000L, (char)ten, 9, 1000001L, 250, -ten)
                  == 20 + 100000L - 11 + 7 * -70000L + 10 - 9 + 500000L - 2500);
    CHECK(31, nine(1, 2, 3, 4, 5, 6, 7, 8, ten) == 996);

    /* Code after the function's exit. */
    CHECK(32, after_exit(ten - 10, 5) == 121 && after_exit(ten, 5) == 61);

    /* Volatile globals: each access happens. */
    vstatus = 0;
    for (i = 0; i < ten; i++)
        vstatus++;
    CHECK(40, vstatus == 10);
    vticks = 0x0000FFFFL;
    vticks += 1;
    CHECK(41, vticks == 0x00010000L);
    vticks <<= ten;
    CHECK(42, vticks == 0x04000000L);
    CHECK(43, ticket() == 47);
    CHECK(44, ticket() == 48);
    {
        static struct big to;
        big_source.bytes[0] = 1;
        big_source.bytes[519] = 2;
        big_frame(&to);
        CHECK(45, to.bytes[0] == 1 && to.bytes[519] == 2 && to.bytes[ten] == 0);
    }
    CHECK(46, through_hiding(ten - 8) == 163 && hidden == 5);
    return 0;
}
