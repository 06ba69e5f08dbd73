/* 32-bit multiply-accumulate loops: a power meter's sums of voltage times
   current and of squares over a window, and a 32-bit hash over words that
   wraps around. */
#define CHECK(n, cond) if (!(cond)) return n
#define WINDOW 40

long volts[WINDOW], amps[WINDOW];
unsigned long words[WINDOW];
volatile unsigned int seed = 5;

static long dot(const long *a, const long *b, unsigned int n)
{
    long acc = 0;
    while (n--)
        acc += *a++ * *b++;
    return acc;
}

static unsigned long hash(const unsigned long *w, unsigned int n, unsigned long h)
{
    unsigned int k;
    for (k = 0; k < n; ++k)
        h = h * 16777619UL + w[k] * 2654435761UL;
    return h;
}

int main(void)
{
    unsigned int x = seed, k;
    long power, square;
    for (k = 0; k < WINDOW; ++k) {
        x = x * 25173u + 13849u;
        volts[k] = (long)(int)x / 4;         /* -8192 .. 8191 */
        amps[k] = (long)(x & 0x3FFF) - 6000; /* -6000 .. 10383 */
        words[k] = (unsigned long)x << 16 | (x ^ 0x5A5Au);
    }
    power = dot(volts, amps, WINDOW);
    square = dot(volts, volts, WINDOW);
    CHECK(1, power == 85684153L);
    CHECK(2, square == 899490117L);
    CHECK(3, dot(amps, volts, WINDOW) == power && dot(volts, amps, 0) == 0);
    CHECK(4, hash(words, WINDOW, 2166136261UL) == 0xD0247DC9UL);
    return 0;
}
