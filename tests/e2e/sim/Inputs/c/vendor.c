/* Functions with the vendor's function attributes, called like any other,
   also through __near_func and plain function pointers. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vten = 10;

/* Arguments beyond the registers lie on the stack below the return address. */
__monitor int monitor_sum(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
{
    return a + b + c + d + e + f + g + h + i + j;
}

__monitor long monitor_mix(long a, char b, long c, int d, long e)
{
    return a - b + c - d + e;
}

static int calls;
static void count_call(void) { calls++; }
static int twice(int x) { return 2 * x; }
void (__near_func *near_count)(void) = count_call;
int (__near_func *near_twice)(int);
void (*plain_count)(void);

/* A function's address and a __data8 pointer converted into each other keep
   the address's bits: the low byte, or the byte zero-extended. */
volatile int vzero;
static char __data8 small_bytes[4];
static int __data8 small_ints[2];

int main(void)
{
    int n, s = 0;
    for (n = 0; n < 3; n++)
        s += monitor_sum(1, 2, 3, 4, 5, 6, 7, 8, 9, vten);
    CHECK(1, s == 165);
    CHECK(2, monitor_mix(100000L, 3, -5L, vten, 7L) == 100000L - 3 - 5 - 10 + 7);
    near_twice = twice;
    plain_count = near_count;
    near_count();
    plain_count();
    CHECK(3, calls == 2);
    CHECK(4, near_twice(vten) == 20);
    CHECK(5, near_count == count_call && plain_count == count_call);
    {
        void (*volatile taken)(void) = count_call;
        char __data8 *volatile c8 = small_bytes + 1 + vzero;
        int __data8 *volatile i8 = small_ints + 1 + vzero;
        unsigned code = (unsigned)taken;
        CHECK(6, (unsigned)(char __data8 *)taken == (code & 0xFF));
        CHECK(7, (unsigned)((char __data8 *)taken + 1) == ((code + 1) & 0xFF));
        CHECK(8, (unsigned)(void (*)(void))c8 == (unsigned)c8);
        CHECK(9, (int __data8 *)(void (*)(void))i8 == i8);
    }
    return 0;
}
