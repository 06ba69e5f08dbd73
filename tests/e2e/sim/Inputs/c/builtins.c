/* GNU built-ins that have no library function: folded, expanded in place or
   mapped to a library routine. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vthree = 3;
volatile long vbig = -100000L;
int calls;
int table[8];

static int counted(int value) { ++calls; return value; }

struct pair { int a, b; };
union either { int a; long b; };

int main(void)
{
    int i = vthree;
    long l = vbig;
    struct pair p = {1, 2};
    union either e;
    double d = i;
    float f = i;
    e.a = i;

    /* __builtin_expect (x, c) is x, whatever c says; x is evaluated once. */
    CHECK(1, __builtin_expect(i == 3, 0) == 1 && __builtin_expect(i == 4, 1) == 0);
    CHECK(2, __builtin_expect(i, 0) == 3 && __builtin_expect(l, 0) == -100000L);
    CHECK(3, __builtin_expect(counted(i + 1), 4) == 4 && calls == 1);
    if (__builtin_expect(i > 2, 0))
        ++calls;
    CHECK(4, calls == 2);

    /* __builtin_prefetch evaluates its arguments and nothing else. */
    __builtin_prefetch(&table[i]);
    __builtin_prefetch(&table[counted(i)], 1, counted(1) + 2);
    CHECK(5, calls == 4 && table[3] == 0);

    /* Infinities and NaNs, double and float. */
    CHECK(6, __builtin_inf() > 3e38 && -__builtin_inf() < -3e38 && __builtin_inf() == __builtin_huge_val());
    CHECK(7, __builtin_inff() > 3e38f && __builtin_huge_valf() == __builtin_inff() && d < __builtin_inf());
    {
        double n = __builtin_nan("");
        float nf = __builtin_nanf("");
        CHECK(8, __builtin_nan("") != __builtin_nan("") && n != n && nf != nf && !(nf == f));
    }

    /* Type classes and constant tests, folded by the front end. */
    CHECK(9, __builtin_classify_type(i) == 1 && __builtin_classify_type('a' == 'a') == 1 &&
                 __builtin_classify_type(&i) == 5 && __builtin_classify_type(d) == 8 &&
                 __builtin_classify_type(f) == 8);
    CHECK(10, __builtin_classify_type(p) == 12 && __builtin_classify_type(e) == 13 &&
                  __builtin_classify_type(table) == 5 && __builtin_classify_type(main) == 5);
    CHECK(11, __builtin_constant_p(3) && __builtin_constant_p(3 * 4 + 1) && __builtin_constant_p(sizeof i) &&
                  !__builtin_constant_p(i) && !__builtin_constant_p(table[0]));
    CHECK(12, __builtin_constant_p(counted(1)) == 0 && calls == 4);
    {
        int sized[__builtin_constant_p(7) + 1];
        CHECK(13, sizeof sized == 2 * sizeof(int));
    }

    /* __builtin_trap ends the program like abort; not reached here. */
    if (i != 3)
        __builtin_trap();
    return 0;
}
