/* Functions with "..." that read their variable arguments through
   <stdarg.h>: every promoted type, structures, many arguments, named
   parameters in registers and on the stack, va_copy and a va_list passed
   on. */
#include <stdarg.h>

#define CHECK(n, cond) if (!(cond)) return n

struct triple { int a, b, c; };
struct odd { char x, y, z; };
struct one { char c; };

static int sum_ints(int n, ...)
{
    va_list ap;
    int s = 0;
    va_start(ap, n);
    while (n-- > 0)
        s += va_arg(ap, int);
    va_end(ap);
    return s;
}

static long sum_longs(int n, ...)
{
    va_list ap;
    long s = 0;
    va_start(ap, n);
    while (n-- > 0)
        s += va_arg(ap, long);
    va_end(ap);
    return s;
}

/* A format string picks the type of each argument. */
static long mixed(const char *format, ...)
{
    va_list ap;
    long s = 0;
    va_start(ap, format);
    for (; *format; ++format) {
        switch (*format) {
        case 'i': s = s * 10 + va_arg(ap, int); break;
        case 'u': s = s * 10 + (long)(va_arg(ap, unsigned) % 10u); break;
        case 'l': s = s * 10 + va_arg(ap, long); break;
        case 'p': s = s * 10 + *va_arg(ap, int *); break;
        case 's': s = s * 10 + (va_arg(ap, char *)[1] - '0'); break;
        case 'd': s = s * 10 + (long)(va_arg(ap, double) * 2.0); break;
        case 'T': {
            struct triple t = va_arg(ap, struct triple);
            s = s * 1000 + t.a * 100 + t.b * 10 + t.c;
            break;
        }
        case 'O': {
            struct odd o = va_arg(ap, struct odd);
            s = s * 1000 + (o.x - 'a') * 100 + (o.y - 'a') * 10 + (o.z - 'a');
            break;
        }
        case '1': s = s * 10 + va_arg(ap, struct one).c; break;
        }
    }
    va_end(ap);
    return s;
}

/* Named parameters beyond the registers and a structure parameter before
   the "...". */
static int after_named(int a, long b, int c, long d, struct triple t, ...)
{
    va_list ap;
    int first, second;
    va_start(ap, t);
    first = va_arg(ap, int);
    second = va_arg(ap, int);
    va_end(ap);
    return a + (int)b + c + (int)d + t.a + t.b + t.c + first * 100 + second * 1000;
}

static int vsum(int n, va_list ap)
{
    int s = 0;
    while (n-- > 0)
        s += va_arg(ap, int);
    return s;
}

/* A va_list handed to another function, as vprintf takes one. */
static int forward(int n, ...)
{
    va_list ap;
    int s;
    va_start(ap, n);
    s = vsum(n, ap);
    va_end(ap);
    return s;
}

/* Two walks over the same arguments through va_copy. */
static int twice(int n, ...)
{
    va_list ap, again;
    int first, s;
    va_start(ap, n);
    first = va_arg(ap, int);
    va_copy(again, ap);
    s = vsum(n - 1, ap) * 1000 + vsum(n - 1, again);
    va_end(again);
    va_end(ap);
    return s + first * 100;
}

/* Restarting after va_end sees the first argument again. */
static int restart(int n, ...)
{
    va_list ap;
    int a, b;
    va_start(ap, n);
    a = va_arg(ap, int);
    va_end(ap);
    va_start(ap, n);
    b = va_arg(ap, int);
    b += va_arg(ap, int);
    va_end(ap);
    return a * 100 + b;
}

static va_list saved;

static int static_list(int n, ...)
{
    int s = 0;
    va_start(saved, n);
    while (n-- > 0)
        s += va_arg(saved, int);
    va_end(saved);
    return s;
}

static int (*through_pointer)(int, ...) = sum_ints;

/* The arguments of the last call are still on the stack when the function
   returns. */
static int last_call(int k)
{
    return sum_ints(10, k, k, k, k, k, k, k, k, k, k);
}

int main(void)
{
    int seven = 7;
    struct triple t = {1, 2, 3};
    struct odd o = {'d', 'e', 'f'};
    struct one one = {9};
    signed char c = -3;
    short sh = -300;
    float f = 1.5f;

    CHECK(1, sum_ints(0) == 0);
    CHECK(2, sum_ints(3, 1, 2, 3) == 6);
    CHECK(3, sum_ints(12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12) == 78);
    CHECK(4, sum_ints(3, c, sh, 'A') == -3 - 300 + 65);
    CHECK(5, sum_longs(3, 100000L, -200000L, 0x12345678L) == 0x12345678L - 100000L);
    CHECK(6, sum_longs(0) == 0);
    CHECK(7, mixed("ilp", 1, 2L, &seven) == 127);
    CHECK(8, mixed("ui", 65535u, 4) == 54);
    CHECK(9, mixed("sd", "x8", 3.5) == 87);
    CHECK(10, mixed("d", f) == 3);
    CHECK(11, mixed("iTi", 4, t, 5) == 41235);
    CHECK(12, mixed("Oi", o, 6) == 3456);
    CHECK(13, mixed("l1i", 70000L, one, 2) == 7000092L);
    CHECK(14, after_named(1, 2L, 3, 4L, t, 5, 6) == 1 + 2 + 3 + 4 + 6 + 500 + 6000);
    CHECK(15, forward(4, 10, 20, 30, 40) == 100);
    CHECK(16, forward(0) == 0);
    CHECK(17, twice(3, 1, 2, 3) == 5105);
    CHECK(18, restart(0, 4, 5) == 409);
    CHECK(19, static_list(2, 30, 12) == 42);
    CHECK(20, through_pointer(2, 5, 6) + through_pointer(3, seven, 1, seven) == 26);
    /* The caller drops the arguments it pushed: its own variables are where
       they were. */
    CHECK(21, seven == 7 && t.c == 3 && one.c == 9 && sh == -300);
    CHECK(22, last_call(3) == 30 && last_call(seven) == 70);
    return 0;
}
