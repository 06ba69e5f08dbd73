// Bit packing: sensor samples packed into a class of bit-fields (a channel,
// a gain, flags, a 10-bit reading, a signed trim) as a logger stores them,
// then read back, updated in place and counted.
#define CHECK(n, cond) if (!(cond)) return n
#define SAMPLES 32

class Sample {
public:
    void pack(unsigned int raw, unsigned char ch, int t) {
        channel = ch;
        gain = raw >> 14;
        overflow = raw > 0xF000u;
        valid = 1;
        reading = raw >> 4;
        trim = t;
        age = 0;
    }
    // The reading scaled by the gain, corrected by the trim.
    unsigned int value() const { return ((unsigned int)reading << gain) + trim; }

    unsigned channel : 3;
    unsigned gain : 2;
    unsigned overflow : 1;
    unsigned valid : 1;
    unsigned reading : 10;
    signed trim : 5;
    unsigned age : 4;
};

Sample log_buffer[SAMPLES];
volatile unsigned int seed = 11;

int main() {
    unsigned int x = seed, k, round, total = 0, overflows = 0, by_channel[8] = {0};
    int trims = 0;
    for (k = 0; k < SAMPLES; ++k) {
        x = x * 25173u + 13849u;
        log_buffer[k].pack(x, (unsigned char)(k % 8), (int)(k % 32) - 16);
    }
    for (k = 0; k < SAMPLES; ++k) {
        const Sample &s = log_buffer[k];
        if (!s.valid || s.channel != k % 8 || s.age != 0)
            return 1;
        total += s.value();
        overflows += s.overflow;
        by_channel[s.channel] += s.reading;
        trims += s.trim;
    }
    CHECK(2, trims == -16 && overflows == 1);
    CHECK(3, total == 60062u && by_channel[0] == 2492 && by_channel[7] == 480);
    // Age every sample: the field wraps at 16 and leaves its neighbours alone.
    for (round = 0; round < 20; ++round)
        for (k = 0; k < SAMPLES; ++k)
            log_buffer[k].age++;
    for (k = 0; k < SAMPLES; ++k) {
        const Sample &s = log_buffer[k];
        if (s.age != 4 || s.trim != (int)(k % 32) - 16 || s.channel != k % 8 || !s.valid)
            return 4;
    }
    log_buffer[5].trim = -16;
    log_buffer[5].reading = 1023;
    CHECK(5, log_buffer[5].trim == -16 && log_buffer[5].reading == 1023 && log_buffer[5].age == 4);
    return 0;
}
