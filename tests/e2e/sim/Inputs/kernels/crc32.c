/* CRC-32 (reflected polynomial EDB88320h) over a buffer, bit by bit and
   four bits at a time through a table of constants. */
#define CHECK(n, cond) if (!(cond)) return n

volatile unsigned int seed = 1;
static const unsigned char check_text[] = "123456789";
unsigned char buffer[128];

/* Entry n is what four single-bit steps make of the nibble n. For n = 1 they give EDB88320h,
   76DC4190h, 3B6E20C8h and then 1DB71064h, which is entry 1. */
static const unsigned long nibble_table[16] = {
    0x00000000UL, 0x1DB71064UL, 0x3B6E20C8UL, 0x26D930ACUL, 0x76DC4190UL, 0x6B6B51F4UL,
    0x4DB26158UL, 0x5005713CUL, 0xEDB88320UL, 0xF00F9344UL, 0xD6D6A3E8UL, 0xCB61B38CUL,
    0x9B64C2B0UL, 0x86D3D2D4UL, 0xA00AE278UL, 0xBDBDF21CUL};

static unsigned long crc32_bits(const unsigned char *data, unsigned int length)
{
    unsigned long crc = 0xFFFFFFFFUL;
    while (length--) {
        int bit;
        /* The reflected form handles the lowest bit first, so the byte goes into the low end of
           crc without a shift. */
        crc ^= *data++;
        for (bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
    }
    return ~crc;
}

static unsigned long crc32_nibbles(const unsigned char *data, unsigned int length)
{
    unsigned long crc = 0xFFFFFFFFUL;
    while (length--) {
        crc ^= *data++;
        /* The low nibble must go first: its shift brings the byte's high nibble, already changed
           by the table entry, down to where the second lookup reads it. */
        crc = (crc >> 4) ^ nibble_table[crc & 15];
        crc = (crc >> 4) ^ nibble_table[crc & 15];
    }
    return ~crc;
}

int main(void)
{
    unsigned int x = seed, k;
    for (k = 0; k < sizeof buffer; ++k) {
        x = x * 25173u + 13849u;
        buffer[k] = (unsigned char)(x >> 8);
    }
    CHECK(1, crc32_bits(check_text, 9) == 0xCBF43926UL);
    CHECK(2, crc32_nibbles(check_text, 9) == 0xCBF43926UL);
    CHECK(3, crc32_bits(buffer, sizeof buffer) == 0xF1AB4490UL);
    CHECK(4, crc32_nibbles(buffer, sizeof buffer) == 0xF1AB4490UL);
    /* With no bytes the loop is skipped, and inverting the start value gives 0. */
    CHECK(5, crc32_bits(buffer, 0) == 0);
    buffer[3] ^= 0x80;
    CHECK(6, crc32_nibbles(buffer, sizeof buffer) != 0xF1AB4490UL);
    return 0;
}
