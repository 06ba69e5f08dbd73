// CRC-16/CCITT-FALSE (polynomial 1021h, start FFFFh) over a buffer, bit by
// bit and through a table of 256 remainders that the constructor of a
// file-scope object builds before main.
#define CHECK(n, cond) if (!(cond)) return n

class Crc16 {
public:
    static const unsigned int POLY = 0x1021u, START = 0xFFFFu;
    Crc16();
    static unsigned int bits(const unsigned char *data, unsigned int length);
    unsigned int bytes(const unsigned char *data, unsigned int length) const;
    unsigned int entry(unsigned char n) const { return table[n]; }

private:
    static unsigned int shift8(unsigned int crc) {
        for (unsigned char bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000u ? (crc << 1) ^ POLY : crc << 1;
        return crc;
    }
    unsigned int table[256];
};

Crc16::Crc16() {
    for (unsigned int n = 0; n < 256; ++n)
        table[n] = shift8(n << 8);
}

unsigned int Crc16::bits(const unsigned char *data, unsigned int length) {
    unsigned int crc = START;
    while (length--)
        crc = shift8(crc ^ (unsigned int)*data++ << 8);
    return crc;
}

unsigned int Crc16::bytes(const unsigned char *data, unsigned int length) const {
    unsigned int crc = START;
    while (length--)
        crc = (crc << 8) ^ table[(unsigned char)((crc >> 8) ^ *data++)];
    return crc;
}

volatile unsigned int seed = 1;
static const unsigned char check_text[] = "123456789";
unsigned char buffer[128];
Crc16 crc16;

int main() {
    unsigned int x = seed, k;
    // Bytes of a 16-bit linear congruential sequence.
    for (k = 0; k < sizeof buffer; ++k) {
        x = x * 25173u + 13849u;
        buffer[k] = (unsigned char)(x >> 8);
    }
    CHECK(1, Crc16::bits(check_text, 9) == 0x29B1u);
    CHECK(2, crc16.bytes(check_text, 9) == 0x29B1u);
    CHECK(3, Crc16::bits(buffer, sizeof buffer) == 0x6C8Eu);
    CHECK(4, crc16.bytes(buffer, sizeof buffer) == 0x6C8Eu);
    CHECK(5, crc16.entry(1) == 0x1021u && crc16.entry(255) == 0x1EF0u);
    // A flipped bit changes the check value.
    buffer[77] ^= 0x10;
    CHECK(6, crc16.bytes(buffer, sizeof buffer) != 0x6C8Eu);
    return 0;
}
