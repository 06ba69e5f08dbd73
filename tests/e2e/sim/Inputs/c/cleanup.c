/* Dead stores, calls and volatile reads into variables nobody reads,
   stores that are read through a pointer or by a callee, and copies whose
   source changes after them. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vcount;
int calls;
int seen;

static int bump(void) { return ++calls; }
static void peek(int *p) { seen = *p; }

static int dead_call(int a)
{
    int t = bump();
    t = a;
    return a;
}

static int dead_volatile(int a)
{
    int t = vcount;
    return a + 1;
}

static int through_pointer(int a)
{
    int x = a * 5;
    int *p = &x;
    return *p + 1;
}

static int through_callee(int a)
{
    int x = a + 7;
    peek(&x);
    x = 0;
    return x;
}

static int partial(long v)
{
    union { long l; int i[2]; } u;
    u.l = v;
    u.i[0] = 0;
    return (int)(u.l >> 16);
}

static int copies(int s)
{
    int t = s;
    int u = t;
    s = 5;
    return u + t + s;
}

static int swap_copy(int a, int b)
{
    int t = a;
    a = b;
    b = t;
    return a * 10 + b;
}

int main(void)
{
    CHECK(1, dead_call(4) == 4 && calls == 1);
    vcount = 9;
    CHECK(2, dead_volatile(4) == 5);
    CHECK(3, through_pointer(3) == 16);
    CHECK(4, through_callee(5) == 0 && seen == 12);
    CHECK(5, partial(0x12345678L) == 0x1234);
    CHECK(6, copies(4) == 13);
    CHECK(7, swap_copy(1, 2) == 21);
    return 0;
}
