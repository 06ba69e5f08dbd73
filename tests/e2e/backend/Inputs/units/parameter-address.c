/* Parameters passed in registers whose address is taken: each gets a home
   in memory that the callee reads and writes through the pointer. */
static void twice(int *p) { *p *= 2; }
static void add_long(long *p, long v) { *p += v; }

int by_address(int x, int y)
{
    twice(&x);
    twice(&y);
    return x + y;
}

long long_by_address(long x, char c)
{
    add_long(&x, c);
    return x;
}

int main(void)
{
    if (by_address(3, 4) != 14)
        return 1;
    if (long_by_address(100000L, 5) != 100005L)
        return 2;
    return 0;
}
