// 32-bit multiply-accumulate loops: a power meter's sums of voltage times
// current and of squares over a window, and a 32-bit hash over words that
// wraps around.
#define CHECK(n, cond) if (!(cond)) return n
#define WINDOW 40

class Window {
public:
    void fill(unsigned int x);
    static long dot(const long *a, const long *b, unsigned int n);
    unsigned long hash(unsigned int n, unsigned long h) const;

    long volts[WINDOW], amps[WINDOW];

private:
    unsigned long words[WINDOW];
};

void Window::fill(unsigned int x) {
    for (unsigned int k = 0; k < WINDOW; ++k) {
        x = x * 25173u + 13849u;
        volts[k] = (long)(int)x / 4;         // -8192 .. 8191
        amps[k] = (long)(x & 0x3FFF) - 6000; // -6000 .. 10383
        // Widened before the shift, as a 16-bit x would otherwise lose all its bits; x fills the
        // upper half and its xor the lower.
        words[k] = (unsigned long)x << 16 | (x ^ 0x5A5Au);
    }
}

long Window::dot(const long *a, const long *b, unsigned int n) {
    long acc = 0;
    // The count is tested before it is decremented, so a length of 0 reads nothing and returns 0.
    while (n--)
        acc += *a++ * *b++;
    return acc;
}

// Unsigned arithmetic makes the wrap well defined: each product and sum keeps its low 32 bits. The
// words are mixed in order, and n must not exceed WINDOW.
unsigned long Window::hash(unsigned int n, unsigned long h) const {
    for (unsigned int k = 0; k < n; ++k)
        h = h * 16777619UL + words[k] * 2654435761UL;
    return h;
}

Window meter;
volatile unsigned int seed = 5;

int main() {
    meter.fill(seed);
    long power = Window::dot(meter.volts, meter.amps, WINDOW);
    long square = Window::dot(meter.volts, meter.volts, WINDOW);
    CHECK(1, power == 85684153L);
    CHECK(2, square == 899490117L);
    // Swapping the operands must not change the sum.
    CHECK(3, Window::dot(meter.amps, meter.volts, WINDOW) == power &&
                 Window::dot(meter.volts, meter.amps, 0) == 0);
    CHECK(4, meter.hash(WINDOW, 2166136261UL) == 0xD0247DC9UL);
    return 0;
}
