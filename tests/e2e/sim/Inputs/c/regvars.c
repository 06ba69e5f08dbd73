/* Locals and parameters in accumulators: many live values across calls,
   32-bit parameters and loop variables, recursion that returns to the word
   after its own call, a variable argument list beside the frame slots of an
   inlined call with many arguments. */
#include <stdarg.h>

#define CHECK(n, cond) if (!(cond)) return n

static int seen;

static int __attribute__((noinline)) note(int i)
{
    if (i > seen)
        seen = i;
    return i != 0;
}

/* The recursive call is followed by the end of an if: the jump round the
   call lands on the word after it. */
static int descend(int (*fun)(int), int depth)
{
    if (!fun(depth))
        return 0;
    if (depth < 10)
        descend(fun, depth + 1);
    return 1;
}

/* Six 32-bit values live through the loop, with the parameters arriving in
   register pairs. */
static void differences(long *limit, long *base, long first, long last)
{
    long i;
    long sum = 0;
    for (i = first; i <= last; i++) {
        sum += base[i + 1] - base[i];
        limit[i] = sum - 1;
    }
}

/* Values that a call must not change: each sum keeps its accumulator. */
static int __attribute__((noinline)) twice(int x)
{
    return x + x;
}

static int across(int a, int b, int c)
{
    int s = 0, t = 1, u = 2;
    for (int i = 0; i < a; i++) {
        s += twice(i) + b;
        t += c;
        u ^= twice(s);
    }
    return s + t + u;
}

static void many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k,
                 int l, int m, int n, int o)
{
}

static int listed(const char *format, ...)
{
    va_list ap;
    int first, second;
    va_start(ap, format);
    many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    first = va_arg(ap, int);
    second = va_arg(ap, int);
    va_end(ap);
    return first * 10 + second;
}

static int count(int a, int b)
{
    int s = 0;
    for (int i = 0; i < a; i++)
        s += b;
    return s;
}

int main(void)
{
    static long base[] = {1, 5, 11, 23};
    long limit[3];

    CHECK(1, descend(note, 1) == 1);
    CHECK(2, seen == 10);
    differences(limit, base, 0, 2);
    CHECK(3, limit[0] == 3 && limit[1] == 9 && limit[2] == 21);
    CHECK(4, across(5, 3, 7) == 195);
    CHECK(5, listed("", 101, 102) == 1112);
    CHECK(6, count(7, 3) == 21);
    CHECK(7, count(-1, 3) == 0);
    return 0;
}
