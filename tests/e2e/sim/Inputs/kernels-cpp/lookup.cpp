// Table lookup through const data: a sine of a quarter wave for a tone
// generator's phase accumulator, a thermistor table searched and
// interpolated, and a seven-segment font for a display.
#define CHECK(n, cond) if (!(cond)) return n

class Sine {
public:
    // The sine of a 16-bit phase (a full turn is 65536), from 7 bits of it.
    static int of(unsigned int phase) {
        unsigned int index = (phase >> 9) & 63;
        int value = index < 32 ? quarter[index] : quarter[64 - index];
        return phase & 0x8000u ? -value : value;
    }

private:
    static const int quarter[33];
};

const int Sine::quarter[33] = {
    0,     1608,  3212,  4808,  6393,  7962,  9512,  11039, 12539, 14010, 15446,
    16846, 18204, 19519, 20787, 22005, 23170, 24279, 25329, 26319, 27245, 28105,
    28898, 29621, 30273, 30852, 31356, 31785, 32137, 32412, 32609, 32728, 32767};

class Thermistor {
public:
    static int tenths(unsigned int adc);
    struct Point {
        unsigned int adc;
        int tenths;
    };
    enum { POINTS = 11 };

private:
    // ADC counts falling as the temperature rises, every 10 degrees from -20.
    static const Point table[POINTS];
};

const Thermistor::Point Thermistor::table[POINTS] = {
    {3900, -200}, {3650, -100}, {3290, 0}, {2830, 100}, {2310, 200}, {1800, 300},
    {1350, 400},  {990, 500},   {710, 600}, {510, 700},  {370, 800}};

// The temperature in tenths of a degree, limited to the table's ends.
int Thermistor::tenths(unsigned int adc) {
    unsigned int low = 0, high = POINTS - 1;
    if (adc >= table[0].adc)
        return table[0].tenths;
    if (adc <= table[high].adc)
        return table[high].tenths;
    while (high - low > 1) { // table[low].adc > adc > table[high].adc
        unsigned int mid = (low + high) / 2;
        if (table[mid].adc > adc)
            low = mid;
        else
            high = mid;
    }
    return table[low].tenths +
           (int)((long)(table[low].adc - adc) * 100 / (table[low].adc - table[high].adc));
}

class Display {
public:
    void show_hex(unsigned int v) {
        for (int k = 3; k >= 0; --k) {
            digit[k] = segments[v & 15];
            v >>= 4;
        }
    }
    unsigned char digit[4];

private:
    static const unsigned char segments[16];
};

const unsigned char Display::segments[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                             0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

volatile unsigned int step = 1229; // 75 Hz at 4 kHz with a 16-bit phase
Display display;

int main() {
    unsigned int phase = 0, k, adc;
    long sum = 0, energy = 0;
    for (k = 0; k < 256; ++k) {
        int s = Sine::of(phase);
        sum += s;
        energy += (long)(s >> 4) * (s >> 4);
        phase += step;
    }
    CHECK(1, Sine::of(0) == 0 && Sine::of(0x4000) == 32767 && Sine::of(0x8000) == 0 &&
                 Sine::of(0xC000) == -32767);
    CHECK(2, Sine::of(0x2000) == 23170 && Sine::of(0xE000) == -23170);
    CHECK(3, sum == 212868L && energy == 539445057L);
    CHECK(4, Thermistor::tenths(4000) == -200 && Thermistor::tenths(100) == 800 &&
                 Thermistor::tenths(3290) == 0);
    CHECK(5, Thermistor::tenths(2570) == 150 && Thermistor::tenths(1000) == 497);
    adc = 0;
    for (k = 0; k < 4096; k += 64)
        adc += (unsigned int)Thermistor::tenths(k);
    CHECK(6, adc == 18261u);
    display.show_hex(0xC0DEu);
    CHECK(7, display.digit[0] == 0x39 && display.digit[1] == 0x3F && display.digit[2] == 0x5E &&
                 display.digit[3] == 0x79);
    return 0;
}
