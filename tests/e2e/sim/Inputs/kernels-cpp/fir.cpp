// A fixed-point FIR filter: eight Q15 taps over a circular delay line, a
// 32-bit accumulator, rounding and saturation to 16 bits, one sample at a
// time as an interrupt handler would run it. The filter is a file-scope
// object that its constructor ties to its taps before main.
#define CHECK(n, cond) if (!(cond)) return n
#define TAPS 8
#define SAMPLES 64

class Fir {
public:
    Fir(const int *taps) : h(taps), newest(0) {} // the delay line starts as zeros
    int step(int sample);

private:
    const int *h;
    int delay[TAPS];
    unsigned char newest;
};

int Fir::step(int sample) {
    long acc = 0x4000; // rounds the Q15 result
    unsigned char i = newest, k;
    delay[i] = sample;
    for (k = 0; k < TAPS; ++k) {
        acc += (long)h[k] * delay[i];
        i = (unsigned char)((i - 1) & (TAPS - 1));
    }
    newest = (unsigned char)((newest + 1) & (TAPS - 1));
    acc >>= 15;
    if (acc > 32767)
        return 32767;
    if (acc < -32768)
        return -32768;
    return (int)acc;
}

static const int taps[TAPS] = {-1200, 2400, 6000, 9600, 9600, 6000, 2400, -1200};
Fir lowpass(taps);
int input[SAMPLES], output[SAMPLES];
volatile int amplitude = 12000;

int main() {
    int a = amplitude, n;
    long sum = 0;
    unsigned int mix = 0;
    // A square wave of period 16 with a tone of period 4 on top, then a
    // full-scale pulse each way: the taps' gain above 1 saturates the output.
    for (n = 0; n < SAMPLES; ++n)
        input[n] = ((n & 8) ? a : -a) + ((n & 2) ? 3000 : -3000);
    for (n = 40; n < 48; ++n) {
        input[n] = 32767;
        input[n + 8] = -32767 - 1;
    }
    for (n = 0; n < SAMPLES; ++n)
        output[n] = lowpass.step(input[n]);
    for (n = 0; n < SAMPLES; ++n) {
        sum += output[n];
        mix = (mix << 1 | mix >> 15) ^ (unsigned int)output[n];
    }
    CHECK(1, output[0] == 549 && output[7] == -12305 && output[43] == 11966);
    CHECK(2, output[45] == 32069 && output[46] == 32767 && output[48] == 32767);
    CHECK(3, output[51] == -1 && output[54] == -32768 && output[55] == -32768);
    CHECK(4, sum == -46151L && mix == 0x38ADu);
    return 0;
}
