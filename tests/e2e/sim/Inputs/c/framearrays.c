/* Elements of automatic arrays at constant indexes are frame slots, reached
   as structure members in the frame are: ints, longs and chars, the first
   element and later ones, beside other automatics, in two dimensions and in
   arrays of structures. Each array is also read through a pointer, so a
   slot at the wrong offset shows. Checks are one to a line. */
#define CHECK(n, cond) if (!(cond)) return n

struct pair { int x; long y; };

static int sum(const volatile int *p, int n)
{
    int s = 0;
    while (n-- > 0)
        s += *p++;
    return s;
}

static long lsum(const volatile long *p, int n)
{
    long s = 0;
    while (n-- > 0)
        s += *p++;
    return s;
}

int main(void)
{
    volatile int before = 11;
    volatile int a[3];
    volatile char c[5];
    volatile long l[3];
    volatile int m[2][3];
    volatile struct pair ps[2];
    volatile int after = 22;
    const volatile char *pc = c;
    a[0] = 1; a[1] = 2; a[2] = 4;
    CHECK(1, a[0] == 1 && a[1] == 2 && a[2] == 4);
    CHECK(2, sum(a, 3) == 7);
    CHECK(3, before == 11 && after == 22);
    c[0] = 'a'; c[1] = 'b'; c[4] = 'e';
    CHECK(4, c[1] == 'b' && c[4] == 'e');
    CHECK(5, pc[0] == 'a' && pc[1] == 'b' && pc[4] == 'e');
    l[0] = 0x12345678L; l[2] = -3L;
    CHECK(6, l[0] == 0x12345678L && l[2] == -3L);
    l[1] = 0x10000L;
    CHECK(7, lsum(l, 3) == 0x12345678L + 0x10000L - 3L);
    m[0][2] = 5; m[1][0] = 6; m[1][2] = 7;
    CHECK(8, m[0][2] == 5 && m[1][0] == 6 && m[1][2] == 7);
    CHECK(9, ((volatile int *)m)[2] == 5 && ((volatile int *)m)[3] == 6);
    ps[1].x = 8; ps[1].y = 0x20000L; ps[0].x = 9;
    CHECK(10, ps[1].x == 8 && ps[1].y == 0x20000L && ps[0].x == 9);
    CHECK(11, (&ps[1])->y == 0x20000L);
    a[2] += a[1];
    CHECK(12, a[2] == 6 && sum(a, 3) == 9);
    CHECK(13, before == 11 && after == 22);
    return 0;
}
