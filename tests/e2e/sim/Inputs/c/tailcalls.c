/* Self calls in tail position, deeper than MAXQ20's 16-entry return stack
   allows unless they become jumps (from -z4). */
#define CHECK(n, cond) if (!(cond)) return n

static int sum_to(int n, int a)
{
    if (n == 0)
        return a;
    return sum_to(n - 1, a + n);
}

/* The arguments swap the parameters: each must see the old values. */
static int swapped(int a, int b, int n)
{
    if (n == 0)
        return a * 100 + b;
    return swapped(b, a, n - 1);
}

/* The result reaches the return through copies. */
static long doubled(int n, long a)
{
    long r;
    long s;
    if (n == 0)
        return a;
    r = doubled(n - 1, a * 2);
    s = r;
    return s;
}

static int count;

static void walk(int n)
{
    if (n == 0)
        return;
    count++;
    walk(n - 1);
}

int main(void)
{
    CHECK(1, sum_to(20, 0) == 210);
    CHECK(2, swapped(1, 2, 21) == 201 && swapped(1, 2, 40) == 102);
    CHECK(3, doubled(24, 1) == 0x1000000L);
    walk(30);
    CHECK(4, count == 30);
    return 0;
}
