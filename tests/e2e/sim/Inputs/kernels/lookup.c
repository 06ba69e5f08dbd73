/* Table lookup through const data: a sine of a quarter wave for a tone
   generator's phase accumulator, a thermistor table searched and
   interpolated, and a seven-segment font. */
#define CHECK(n, cond) if (!(cond)) return n

static const int quarter_sine[33] = {
    0,     1608,  3212,  4808,  6393,  7962,  9512,  11039, 12539, 14010, 15446,
    16846, 18204, 19519, 20787, 22005, 23170, 24279, 25329, 26319, 27245, 28105,
    28898, 29621, 30273, 30852, 31356, 31785, 32137, 32412, 32609, 32728, 32767};

/* ADC counts falling as the temperature rises, every 10 degrees from -20. */
static const struct point {
    unsigned int adc;
    int tenths;
} thermistor[] = {{3900, -200}, {3650, -100}, {3290, 0},   {2830, 100},
                  {2310, 200},  {1800, 300},  {1350, 400}, {990, 500},
                  {710, 600},   {510, 700},   {370, 800}};

static const unsigned char segments[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                           0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

volatile unsigned int step = 1229; /* 75 Hz at 4 kHz with a 16-bit phase */
unsigned char display[4];

/* The sine of a 16-bit phase (a full turn is 65536), from 7 bits of it. */
static int sine(unsigned int phase)
{
    unsigned int index = (phase >> 9) & 63;
    int value = index < 32 ? quarter_sine[index] : quarter_sine[64 - index];
    return phase & 0x8000u ? -value : value;
}

/* The temperature in tenths of a degree, limited to the table's ends. */
static int temperature(unsigned int adc)
{
    unsigned int low = 0, high = sizeof thermistor / sizeof thermistor[0] - 1;
    if (adc >= thermistor[0].adc)
        return thermistor[0].tenths;
    if (adc <= thermistor[high].adc)
        return thermistor[high].tenths;
    while (high - low > 1) { /* thermistor[low].adc > adc > thermistor[high].adc */
        unsigned int mid = (low + high) / 2;
        if (thermistor[mid].adc > adc)
            low = mid;
        else
            high = mid;
    }
    return thermistor[low].tenths +
           (int)((long)(thermistor[low].adc - adc) * 100 /
                 (thermistor[low].adc - thermistor[high].adc));
}

static void show_hex(unsigned int v)
{
    int k;
    for (k = 3; k >= 0; --k) {
        display[k] = segments[v & 15];
        v >>= 4;
    }
}

int main(void)
{
    unsigned int phase = 0, k, adc;
    long sum = 0, energy = 0;
    for (k = 0; k < 256; ++k) {
        int s = sine(phase);
        sum += s;
        energy += (long)(s >> 4) * (s >> 4);
        phase += step;
    }
    CHECK(1, sine(0) == 0 && sine(0x4000) == 32767 && sine(0x8000) == 0 && sine(0xC000) == -32767);
    CHECK(2, sine(0x2000) == 23170 && sine(0xE000) == -23170);
    CHECK(3, sum == 212868L && energy == 539445057L);
    CHECK(4, temperature(4000) == -200 && temperature(100) == 800 && temperature(3290) == 0);
    CHECK(5, temperature(2570) == 150 && temperature(1000) == 497);
    adc = 0;
    for (k = 0; k < 4096; k += 64)
        adc += (unsigned int)temperature(k);
    CHECK(6, adc == 18261u);
    show_hex(0xC0DEu);
    CHECK(7, display[0] == 0x39 && display[1] == 0x3F && display[2] == 0x5E && display[3] == 0x79);
    return 0;
}
