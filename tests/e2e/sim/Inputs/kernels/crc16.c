/* CRC-16/CCITT-FALSE (polynomial 1021h, start FFFFh) over a buffer, bit by
   bit and through a table of 256 remainders built at start-up. */
#define CHECK(n, cond) if (!(cond)) return n

volatile unsigned int seed = 1;
static const unsigned char check_text[] = "123456789";
unsigned char buffer[128];
unsigned int table[256];

static unsigned int crc16_bits(const unsigned char *data, unsigned int length)
{
    unsigned int crc = 0xFFFFu;
    while (length--) {
        unsigned char bit;
        crc ^= (unsigned int)*data++ << 8;
        for (bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000u ? (crc << 1) ^ 0x1021u : crc << 1;
    }
    return crc;
}

static void crc16_table_init(void)
{
    unsigned int n;
    for (n = 0; n < 256; ++n) {
        unsigned int crc = n << 8;
        unsigned char bit;
        for (bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000u ? (crc << 1) ^ 0x1021u : crc << 1;
        table[n] = crc;
    }
}

static unsigned int crc16_bytes(const unsigned char *data, unsigned int length)
{
    unsigned int crc = 0xFFFFu;
    while (length--)
        crc = (crc << 8) ^ table[(unsigned char)((crc >> 8) ^ *data++)];
    return crc;
}

int main(void)
{
    unsigned int x = seed, k;
    /* Bytes of a 16-bit linear congruential sequence. */
    for (k = 0; k < sizeof buffer; ++k) {
        x = x * 25173u + 13849u;
        buffer[k] = (unsigned char)(x >> 8);
    }
    crc16_table_init();
    CHECK(1, crc16_bits(check_text, 9) == 0x29B1u);
    CHECK(2, crc16_bytes(check_text, 9) == 0x29B1u);
    CHECK(3, crc16_bits(buffer, sizeof buffer) == 0x6C8Eu);
    CHECK(4, crc16_bytes(buffer, sizeof buffer) == 0x6C8Eu);
    CHECK(5, table[1] == 0x1021u && table[255] == 0x1EF0u);
    /* A flipped bit changes the check value. */
    buffer[77] ^= 0x10;
    CHECK(6, crc16_bytes(buffer, sizeof buffer) != 0x6C8Eu);
    return 0;
}
