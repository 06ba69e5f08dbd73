/* Counted loops: the number of trips and the counter's final value of
   loops with constant and variable bounds, counting up and down, signed
   and unsigned, loops that are never entered or run once, and loops whose
   counters wrap around. */
#define CHECK(n, cond) if (!(cond)) return n

/* Volatile, so bounds built from it, such as vone - 1 or vone * 7, are known only at run time. */
volatile int vone = 1;
/* Shared by most of the loops here and normally cleared by each before it starts, so main must
   read it right after the call it checks. */
int trips;
int sink[12];

static void body(void) { trips++; }

static int five_to_three(void)
{
    int i;
    trips = 0;
    for (i = 5; i < 3; i++)
        body();
    return i;
}

static int a_to_b(int a, int b)
{
    int i;
    trips = 0;
    for (i = a; i < b; i++)
        body();
    return i;
}

static int one_trip(void)
{
    int i;
    trips = 0;
    for (i = 0; i < 1; i++)
        body();
    return i;
}

static int ten_down_to_zero(void)
{
    int i;
    trips = 0;
    /* Zero is included, so there are 11 trips and the counter ends at -1. */
    for (i = 10; i >= 0; i--)
        body();
    return i;
}

static unsigned down_to_zero_unsigned(unsigned u)
{
    trips = 0;
    /* The decrement also happens on the test that fails, so u ends one below zero, at 65535 for a
       16-bit unsigned, even when the body never runs. */
    while (u-- > 0)
        body();
    return u;
}

static unsigned thirds_until_ten(void)
{
    unsigned i;
    long n = 0;
    /* Steps of 3 first miss 10 and wrap twice: 2 * 65536 + 10 = 131082, which is 43694 steps. The
       count is a long because that exceeds a 16-bit int. */
    for (i = 0; i != 10; i += 3)
        n++;
    /* Subtracting 43000 brings the count into the range of an int, leaving 694. */
    trips = (int)(n - 43000);
    return i;
}

static unsigned wrap_to_four(void)
{
    unsigned i;
    trips = 0;
    /* Six trips reach 65535, the counter wraps to 0, and four more reach 4. */
    for (i = 65530u; i != 4; i++)
        body();
    return i;
}

static unsigned char wrap_char_to_four(void)
{
    unsigned char c;
    trips = 0;
    /* The same wrap in 8 bits: six trips from 250 through 255, then four from 0 through 3. */
    for (c = 250; c != 4; c++)
        body();
    return c;
}

static long below_max_unsigned(void)
{
    unsigned u;
    long n = 0;
    for (u = 0; u < 65535u; u++)
        n++;
    /* A wrong final counter adds a million, so one return value checks both the trips and the
       counter. */
    return n + (u == 65535u ? 0 : 1000000L);
}

static long full_signed_range(void)
{
    int i;
    long n = 0;
    /* The distance, 65535, does not fit a signed 16-bit int although both bounds do. The loop
       stops at 32767 without stepping past it. */
    for (i = -32768; i < 32767; i++)
        n++;
    return n + (i == 32767 ? 0 : 1000000L);
}

static long by_three_from_min(void)
{
    int i;
    long n = 0;
    /* The distance of 64768 is not a multiple of 3, so the trips round up to 21590 and the counter
       ends at 32002, beyond the bound. */
    for (i = -32768; i < 32000; i += 3)
        n++;
    return n + (i == 32002 ? 0 : 1000000L);
}

static long long_counter(void)
{
    long l;
    long n = 0;
    for (l = 0; l < 70000L; l++)
        n++;
    return n + (l == 70000L ? 0 : 1000000L);
}

/* sink has 12 elements, so n must not exceed 12. */
static int fill(int n)
{
    int i;
    for (i = 0; i < n; i++)
        sink[i] = i;
    return i;
}

static int nested(void)
{
    int i, j, n = 0;
    for (i = 0; i < 4; i++)
        for (j = 0; j < 3; j++)
            n += i * j;
    return n;
}


/* Constant counts that unroll completely, by a factor, or after a peeled
   iteration: every element and the final counter. */
int cells[40];

/* All 40 cells start at -1, so a write past count is noticed as well as a missing one. The result
   is 100 plus the index of the first wrong cell, 99 for a wrong final counter, or 0; count must
   lie within 0 to 40. */
#define FILL_CONSTANT(name, count)                      \
    static int name(void)                               \
    {                                                   \
        int i, k;                                       \
        for (i = 0; i < 40; i++)                        \
            cells[i] = -1;                              \
        for (i = 0; i < count; i++)                     \
            cells[i] = i + 1;                           \
        for (k = 0; k < 40; k++)                        \
            if (cells[k] != (k < count ? k + 1 : -1))   \
                return 100 + k;                         \
        return i == count ? 0 : 99;                     \
    }

FILL_CONSTANT(count1, 1)
FILL_CONSTANT(count2, 2)
FILL_CONSTANT(count3, 3)
FILL_CONSTANT(count4, 4)
FILL_CONSTANT(count5, 5)
FILL_CONSTANT(count7, 7)
FILL_CONSTANT(count16, 16)
FILL_CONSTANT(count17, 17)

/* A count known only at run time: the remainder first, then rounds. */
static int fill_cells(int n)
{
    int i, k;
    for (i = 0; i < 40; i++)
        cells[i] = -1;
    for (i = 0; i < n; i++)
        cells[i] = i * 3;
    for (k = 0; k < 40; k++)
        if (cells[k] != (k < n ? k * 3 : -1))
            return 100 + k;
    /* A negative n never enters the loop and leaves i at 0, hence the clamp. The result codes are
       those of FILL_CONSTANT. */
    return i == (n > 0 ? n : 0) ? 0 : 99;
}

/* A bound of 1 from the guard: the body runs at most once, maybe never. */
static int at_most_once(int n)
{
    int i;
    trips = 0;
    if (n < 2)
        for (i = 0; i < n; i++)
            body();
    return trips;
}

volatile int vcount = 10;
volatile int vsum;
volatile float vtenth = 0.1f;

static int add_five(int n)
{
    int i, s = 0;
    for (i = 0; i < n; i++)
        s += 5;
    return s;
}

static int header_sum(int a, int b)
{
    int i, s = 0;
    /* The comma expression adds 3 on every test, including the failing one: from 2 to 5 there are
       4 tests and a sum of 12, and a loop never entered still gives 3. */
    for (i = a; s += 3, i < b; i++)
        ;
    return s;
}

/* Each addition rounds, so ten of them need not equal one multiplication by ten. main compares the
   result exactly with tenths_volatile, whose additions happen at run time. */
static float tenths(void)
{
    int i;
    float f = 0.0f;
    for (i = 0; i < 10; i++)
        f += 0.1f;
    return f;
}

static float tenths_volatile(void)
{
    int i;
    float f = 0.0f;
    for (i = 0; i < vcount; i++)
        f += vtenth;
    return f;
}

static int volatile_sum(void)
{
    int i;
    vsum = 0;
    for (i = 0; i < 7; i++)
        vsum += 3;
    return vsum;
}

static int assign_in_loop(int n, int x)
{
    int i;
    for (i = 0; i < n; i++)
        x = 5;
    return x;
}

static int bottom_tested(int c)
{
    int i = 0, s = 0;
    trips = 0;
    do {
        /* c does not change in the loop, but the sum and the step below must run whichever way
           this test goes. */
        if (c)
            body();
        s += 3;
        i++;
    } while (i < 10);
    return s;
}

static char *walk(char *p, int n)
{
    int i;
    for (i = 0; i < n; i++)
        p += 3;
    return p;
}

static unsigned minus_ones(unsigned u)
{
    int i;
    /* Adding 65535 to a 16-bit unsigned subtracts 1 modulo 65536, so nine rounds take 20 to 11. */
    for (i = 0; i < 9; i++)
        u += 65535u;
    return u;
}

static long nest(unsigned char a, unsigned char b)
{
    unsigned char i, j;
    trips = 0;
    for (i = 0; i < a; i++)
        for (j = 0; j < b; j++)
            body();
    return trips;
}

/* i * 3u wraps over the range: the test is true for some values only. */
static long wrapping_compare(void)
{
    unsigned i;
    long n = 0;
    /* True for i below 10000, false up to 21845, and true again once the product wraps at 21846.
       That makes 10000 + 8154 = 18154, so the outcome changes twice in the range. */
    for (i = 0; i < 30000u; i++)
        if (i * 3u < 30000u)
            n++;
    return n;
}

/* A test that changes once in the range, and tests that never change. */
static int changes_at_four(void)
{
    int i, low = 0, high = 0, far = 0;
    for (i = 0; i < 10; i++) {
        if (i < 4)
            low++;
        else
            high++;
        if (i < 100)
            far++;
        /* True in the last round only; its 10 and the ten increments above make 20. */
        if (i == 9)
            far += 10;
    }
    return low == 4 && high == 6 && far == 20 ? 0 : 1;
}

/* Split where the header does more than test: each header runs once per
   test, and the copy goes on after the header the loop left from. */
static int ticks;
static void tick(void) { ticks++; }

static int header_work_split(void)
{
    int i, low = 0, high = 0;
    ticks = 0;
    i = 0;
    for (;;) {
        /* Runs before the exit test, so ten full rounds give 11 ticks. Below it, low gets 0 + 1 +
           2 + 3 = 6 and high gets 4 through 9, or 39. */
        tick();
        if (i >= 10)
            break;
        if (i < 4)
            low += i;
        else
            high += i;
        i++;
    }
    return ticks == 11 && low == 6 && high == 39 && i == 10 ? 0 : 1;
}

static int every_other(void)
{
    int i, n = 0;
    for (i = 0; i < 20; i += 2)
        if (i != 7)
            n++;
    return n;
}

static int nest_3_4(void)
{
    unsigned char i, j;
    trips = 0;
    for (i = 0; i < 3; i++)
        for (j = 0; j < 4; j++)
            body();
    return trips;
}

static int nest_0_4(void)
{
    unsigned char i, j;
    trips = 0;
    /* The test fails on entry, so the inner loop is never started. */
    for (i = 0; i != 0; i++)
        for (j = 0; j < 4; j++)
            body();
    return trips;
}

static int nest_4_0(void)
{
    unsigned char i, j;
    trips = 0;
    for (i = 0; i < 4; i++)
        for (j = 0; j != 0; j++)
            body();
    return trips;
}

static int nest_20_20(void)
{
    unsigned char i, j;
    trips = 0;
    /* Each counter fits 8 bits, but the total of 400 trips does not. */
    for (i = 0; i < 20; i++)
        for (j = 0; j < 20; j++)
            body();
    return trips;
}

static int nest_300_300(void)
{
    int i, j;
    for (i = 0; i < 300; i++)
        for (j = 0; j < 300; j++)
            trips++;
    return 0;
}

/* Count-down nests written by hand: the counters' last values are read. */
static int hand_nest(void)
{
    unsigned o = 3, n;
    trips = 0;
    do {
        n = 4;
        do {
            body();
        } while (--n != 0);
    } while (--o != 0);
    /* Both counters have reached zero, so adding them leaves 12; a counter with any other last
       value would change the result. */
    return trips + o + n;
}

static int hand_nest_pre(void)
{
    unsigned o = 3, n;
    trips = 0;
    do {
        n = 4;
        /* Decrementing before the test gives one trip fewer than n: three per round, 9 in all. */
        while (--n != 0)
            body();
    } while (--o != 0);
    return trips;
}

/* A bottom test that reads the element after the counter's step. */
static int zero_ended[8] = {5, 6, 7, 0, 9, 0, 0, 0};

static int sum_to_zero(void)
{
    int i = 0, s = 0;
    /* The first element is added untested, and a later zero must exist to stop the loop. It adds 5
       + 6 + 7 and stops at index 3, giving 18 * 10 + 3 = 183. */
    do {
        s += zero_ended[i];
        i++;
    } while (zero_ended[i] != 0);
    return s * 10 + i;
}

/* Two counters that step together index one array. */
static int together(int n)
{
    int i, j, s = 0;
    for (i = 0; i < 40; i++)
        cells[i] = i;
    /* The index is 2 * i + 3, so n may be at most 19 to stay within 40 cells. Ten rounds give 2 *
       45 + 30 = 120. */
    for (i = 0, j = 3; i < n; i++, j++)
        s += cells[i + j];
    return s;
}

static int apart(int n)
{
    int i, j, s = 0;
    for (i = 0; i < 40; i++)
        cells[i] = i;
    /* The index falls by 2 per round from 20, so n may be at most 11. Ten rounds give 200 - 90 =
       110. */
    for (i = 0, j = 20; i < n; i++, j--)
        s += cells[j - i];
    return s;
}

/* Narrowed sums of a signed char counter wrap in 8 bits. */
static long narrowed(void)
{
    signed char i;
    int s = 0, t = 0;
    for (i = 100; i < 127; i++) {
        /* From i = 118 on, the sum passes 127 and wraps to -128 and up. The 18 values before that
           add 2133 and the 9 after it -1116, leaving 1017. */
        s += (signed char)(i + 10);
        /* Reads cells 10 to 36 and relies on each still holding its own index, which makes t 621. */
        t += cells[(unsigned char)(i - 90)];
    }
    return s + t * 1000L;
}

int main(void)
{
    int n;
    CHECK(1, five_to_three() == 5 && trips == 0);
    CHECK(2, a_to_b(7, 3) == 7 && trips == 0);
    CHECK(3, a_to_b(3, 3) == 3 && trips == 0);
    CHECK(4, a_to_b(-2, 3) == 3 && trips == 5);
    CHECK(5, one_trip() == 1 && trips == 1);
    CHECK(6, ten_down_to_zero() == -1 && trips == 11);
    CHECK(7, down_to_zero_unsigned(6) == 65535u && trips == 6);
    CHECK(8, down_to_zero_unsigned(0) == 65535u && trips == 0);
    CHECK(9, thirds_until_ten() == 10 && trips == 694);
    CHECK(10, wrap_to_four() == 4 && trips == 10);
    CHECK(11, wrap_char_to_four() == 4 && trips == 10);
    CHECK(12, below_max_unsigned() == 65535L);
    CHECK(13, full_signed_range() == 65535L);
    CHECK(14, by_three_from_min() == 21590L);
    CHECK(15, long_counter() == 70000L);
    CHECK(16, fill(10) == 10 && sink[9] == 9 && sink[0] == 0);
    CHECK(17, fill(vone - 1) == 0);
    CHECK(18, nested() == 18);
    CHECK(19, count1() == 0);
    CHECK(20, count2() == 0);
    CHECK(21, count3() == 0);
    CHECK(22, count4() == 0);
    CHECK(23, count5() == 0);
    CHECK(24, count7() == 0);
    CHECK(25, count16() == 0);
    CHECK(26, count17() == 0);
    CHECK(27, fill_cells(-3) == 0);
    /* Run-time counts from 0 to 33 cover each remainder for unroll factors up to 33; every one of
       them reports as check 28. */
    for (n = 0; n <= 33; n++)
        CHECK(28, fill_cells(n * vone) == 0);
    CHECK(29, at_most_once(0) == 0);
    CHECK(30, at_most_once(1) == 1);
    CHECK(31, at_most_once(-5) == 0);
    CHECK(32, wrapping_compare() == 18154L);
    CHECK(33, changes_at_four() == 0);
    CHECK(34, every_other() == 10);
    CHECK(35, add_five((vone - 1)) == 0);
    CHECK(36, add_five(vone) == 5);
    CHECK(37, add_five(vone * 7) == 35);
    CHECK(38, header_sum(vone * 5, 2) == 3);
    CHECK(39, header_sum(2, vone * 5) == 12);
    CHECK(40, tenths() == tenths_volatile());
    CHECK(41, volatile_sum() == 21);
    CHECK(42, assign_in_loop((vone - 1), 9) == 9);
    CHECK(43, assign_in_loop(vone * 2, 9) == 5);
    CHECK(44, bottom_tested((vone - 1)) == 30);
    CHECK(45, bottom_tested(vone) == 30 && trips == 10);
    CHECK(46, walk(0, vone * 4) == (char *)12);
    CHECK(47, minus_ones(vone * 20) == 11);
    CHECK(48, nest_3_4() == 12);
    CHECK(49, nest_0_4() == 0);
    CHECK(50, nest_4_0() == 0);
    CHECK(51, nest_20_20() == 400);
    /* nest_300_300 does not clear the counter itself, unlike the other nests. */
    trips = 0;
    nest_300_300();
    CHECK(52, trips == (int)(90000L - 65536L));
    CHECK(53, nest(vone * 3, 4) == 12);
    CHECK(54, hand_nest() == 12);
    CHECK(55, hand_nest_pre() == 9);
    CHECK(56, header_work_split() == 0);
    CHECK(57, sum_to_zero() == 183);
    CHECK(58, together(vone * 10) == 120);
    CHECK(59, together(vone - 1) == 0);
    CHECK(60, apart(vone * 10) == 110);
    /* Must follow the apart call, which leaves each cell equal to its index: 1017 + 621 * 1000 =
       622017. */
    CHECK(61, narrowed() == 622017L);
    return 0;
}
