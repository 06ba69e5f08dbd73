/* Values computed more than once: shared across if/else arms, in loops,
   divisions by variables (also by zero-free paths only), loads through
   pointers that are written between, nested sums and products, and calls
   whose arguments repeat an expression. */
#define CHECK(n, cond) if (!(cond)) return n

/* Being volatile, it is read at run time, so the zero divisors passed from main cannot be folded
   away beforehand. */
volatile int vzero = 0;
volatile int vone = 1;
int g, h;
int arr[8] = {1, 2, 3, 4, 5, 6, 7, 8};
long lg = 100000L;

static int ident(int x) { return x; }

static int twice(int a, int b) { return ident(a * b) + ident(a * b); }

/* The sum is needed in both arms and again after them, with no store between. With *p = 7 and y =
   3 it is 10, giving 10 + 10 = 20 or 20 + 10 = 30. */
static int arms(int c, int *p, int y)
{
    int r;
    if (c)
        r = *p + y;
    else
        r = (*p + y) * 2;
    return r + (*p + y);
}

/* The store changes what p points to, so the second load must see 10: from 4 and y = 1 the sums
   are 5 and 11, giving 511. */
static int written_between(int *p, int y)
{
    int a, b;
    a = *p + y;
    *p = 10;
    b = *p + y;
    return a * 100 + b;
}

static int divide_arms(int c, int x, int d)
{
    int r;
    /* This test must precede both arms and the final division, since each of them divides by d. */
    if (d == 0)
        return -1;
    if (c)
        r = x / d;
    else
        r = x / d + 1;
    return r + x / d;
}

static int guarded_division(int x, int d)
{
    int r = 0;
    /* Each division stays under its own test; a quotient computed ahead of them would divide by
       zero when d is 0. */
    if (d != 0)
        r = x / d;
    if (d != 0)
        r += x / d;
    return r;
}

static int loop_sum(int n, int a, int b)
{
    int s = 0;
    int i;
    for (i = 0; i < n; i++)
        s += (a * b) + (a * b) * i;
    return s;
}

static int loop_changes(int n)
{
    int s = 0;
    int a = vone;
    int i;
    for (i = 0; i < n; i++) {
        /* The product here uses the old a and the one below uses a + 1, so neither can stand in
           for the other. The first round adds 3 + 0, then 6. */
        s += a * 3 + i;
        a = a + 1;
        s += a * 3;
    }
    return s;
}

static int nested(int a, int b, int c)
{
    int x = (a + b) * c;
    int y = (a + b) * c + 1;
    int z = a + b;
    return x + y + z;
}

static int through_global(int i)
{
    int a, b;
    a = arr[i] + arr[i + 1];
    g = a;
    /* Only arr[i] changes: for i = 2 the sum goes from 3 + 4 to 50 + 4. The element stays 50
       afterwards, and i + 1 must be a valid index. */
    arr[i] = 50;
    b = arr[i] + arr[i + 1];
    return a * 1000 + b;
}

static int call_between(int i)
{
    int a, b;
    a = g + h * i;
    ident(0);
    /* The new h makes the product stale while g keeps its value: with g = 5 and i = 4 the sums are
       13 and 17. */
    h = 3;
    b = g + h * i;
    return a * 100 + b;
}

static long longs(long x, long y)
{
    long a = x * y + 7;
    long b = x * y - 7;
    return a + b;
}

static unsigned char narrow(unsigned char c, unsigned char d)
{
    unsigned char a = (unsigned char)(c + d);
    /* The cast binds tighter than the shift, so 200 + 100 is cut to 44 before halving, giving 22
       and not 150. */
    unsigned char b = (unsigned char)(c + d) >> 1;
    return (unsigned char)(a + b);
}

static int switch_arms(int k, int a, int b)
{
    int r = 0;
    switch (k) {
    case 0: r = a * b; break;
    case 1: r = a * b + 1; break;
    case 2: r = a * b + 2; break;
    default: r = 5; break;
    }
    return r + a * b;
}

/* The result is the number of the first check that fails, or 0. */
int main(void)
{
    int v = 7;
    CHECK(1, twice(6, 7) == 84);
    CHECK(2, arms(1, &v, 3) == 20);
    CHECK(3, arms(0, &v, 3) == 30);
    v = 4;
    CHECK(4, written_between(&v, 1) == 511 && v == 10);
    CHECK(5, divide_arms(1, 20, 3) == 12);
    CHECK(6, divide_arms(0, 20, 3) == 13);
    CHECK(7, divide_arms(0, 20, vzero) == -1);
    CHECK(8, guarded_division(20, 4) == 10);
    CHECK(9, guarded_division(20, vzero) == 0);
    CHECK(10, loop_sum(4, 2, 3) == 60);
    CHECK(11, loop_sum(0, 2, 3) == 0);
    CHECK(12, loop_changes(3) == (1*3+0 + 2*3) + (2*3+1 + 3*3) + (3*3+2 + 4*3));
    CHECK(13, nested(1, 2, 3) == 9 + 10 + 3);
    CHECK(14, through_global(2) == 7 * 1000 + 54 && g == 7);
    /* Set here because through_global left 7 in g, and call_between reads both globals. */
    g = 5; h = 2;
    CHECK(15, call_between(4) == 13 * 100 + 17);
    CHECK(16, longs(lg, 3L) == 600000L);
    CHECK(17, narrow(200, 100) == (unsigned char)(44 + 22));
    CHECK(18, switch_arms(0, 3, 4) == 24);
    CHECK(19, switch_arms(2, 3, 4) == 26);
    CHECK(20, switch_arms(9, 3, 4) == 17);
    return 0;
}
