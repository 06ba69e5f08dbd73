/* Float arithmetic, comparisons and conversions. */
#define CHECK(n, cond) if (!(cond)) return n

volatile float vf = 2.5f;
volatile int vi = -7;
volatile long vl = 100000L;
volatile unsigned long vul = 3000000000UL;
volatile unsigned char vuc = 200;
volatile float vzero = 0.0f;

static float half(float x)
{
    return x / 2;
}

static float poly(float x)
{
    return (x * x - 3 * x) + 1.25f;
}

static const float table[] = {1.0f, -0.5f, 1e10f, 3.0e-5f};

int main(void)
{
    float f = vf, g;
    int i = vi;
    long l = vl;
    unsigned long ul = vul;
    unsigned char uc = vuc;

    CHECK(1, f + 1.0f == 3.5f && f - 4.0f == -1.5f);
    CHECK(2, f * f == 6.25f && f / 4 == 0.625f);
    CHECK(3, half(f) == 1.25f && poly(f) == 0.0f);
    CHECK(4, f > 2.0f && f < 3.0f && f >= 2.5f && f <= 2.5f && f != 2.0f && !(f == 2.0f));
    CHECK(5, -f < 0 && -f == -2.5f);
    g = f;
    g += 0.5f;
    g *= 4;
    g -= 2;
    g /= 5;
    CHECK(6, g == 2.0f);
    CHECK(7, (int)(f * 3) == 7 && (int)-f == -2 && (long)(f * 1000000.0f) == 2500000L);
    CHECK(8, (float)i == -7.0f && (float)l == 100000.0f && (float)uc == 200.0f);
    CHECK(9, (float)ul == 3000000000.0f && (unsigned long)(float)ul == 3000000000UL);
    CHECK(10, (unsigned char)(f * 80) == 200 && (unsigned)(f * 20000) == 50000u);
    CHECK(11, i / f == -2.8f && i * f == -17.5f);
    CHECK(12, table[0] + table[1] == 0.5f && table[2] > 9e9f && table[3] < 1e-4f && table[3] > 0);
    {
        float sum = 0;
        int k;
        for (k = 1; k <= 10; k++)
            sum += 1.0f / (float)(k * (k + 1));
        CHECK(13, sum > 0.9090f && sum < 0.9091f);
    }
    {
        double d = f; /* double may be as wide as float here */
        d = d * 2 + i;
        CHECK(14, d == -2.0 && (int)d == -2);
    }
    {
        /* A NaN compares unordered: <, >, == are false and != is true on
           either side, also against itself; <= and >= too when the other
           side is a constant. (Between two variables <= and >= cannot tell
           a NaN from greater: see the README.) */
        float n = vzero;
        n = n / vzero;
        CHECK(15, !(n < f) && !(f < n) && !(n > f) && !(f > n) && !(n < 0) && !(n > 0));
        CHECK(16, !(n == f) && !(f == n) && !(n == n) && n != f && f != n && n != n);
        CHECK(17, !(n >= 1.0f) && !(n <= 1.0f) && !(1.0f >= n) && !(1.0f <= n) && !(n >= 0));
        CHECK(18, !(n > -1.5f) && !(-1.5f < n) && !(n < -1.5f) && !(n <= -1e30f));
        g = 0;
        if (n >= 2.0f)
            g += 1;
        if (!(n < 2.0f))
            g += 2;
        if (n <= 2.0f)
            g += 4;
        if (!(n > 2.0f))
            g += 8;
        CHECK(19, g == 10.0f);
    }
    return 0;
}
