// CRC-32 (reflected polynomial EDB88320h) over a buffer, bit by bit and four
// bits at a time through a table of constants: two checksums behind one
// virtual interface.
#define CHECK(n, cond) if (!(cond)) return n

class Checksum {
public:
    Checksum() : crc(0xFFFFFFFFUL) {}
    virtual void add(unsigned char byte) = 0;
    // Restarts the register on each call, so one object can check several buffers in turn. The end
    // value is complemented: with no data FFFFFFFFh becomes 0, which check 5 expects.
    unsigned long over(const unsigned char *data, unsigned int length) {
        crc = 0xFFFFFFFFUL;
        while (length--)
            add(*data++);
        return ~crc;
    }

protected:
    unsigned long crc;
};

class BitCrc32 : public Checksum {
public:
    void add(unsigned char byte) {
        unsigned long c = crc ^ byte;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320UL : c >> 1;
        crc = c;
    }
};

class NibbleCrc32 : public Checksum {
public:
    void add(unsigned char byte) {
        unsigned long c = crc ^ byte;
        // The table holds what four single-bit steps make of each low nibble, so two lookups do
        // the work of eight steps. Entry 1 takes the polynomial at its first step and then shifts
        // three times: EDB88320h >> 3 is 1DB71064h.
        c = (c >> 4) ^ table[c & 15];
        crc = (c >> 4) ^ table[c & 15];
    }

private:
    static const unsigned long table[16];
};

const unsigned long NibbleCrc32::table[16] = {
    0x00000000UL, 0x1DB71064UL, 0x3B6E20C8UL, 0x26D930ACUL, 0x76DC4190UL, 0x6B6B51F4UL,
    0x4DB26158UL, 0x5005713CUL, 0xEDB88320UL, 0xF00F9344UL, 0xD6D6A3E8UL, 0xCB61B38CUL,
    0x9B64C2B0UL, 0x86D3D2D4UL, 0xA00AE278UL, 0xBDBDF21CUL};

volatile unsigned int seed = 1;
static const unsigned char check_text[] = "123456789";
unsigned char buffer[128];

int main() {
    unsigned int x = seed, k;
    for (k = 0; k < sizeof buffer; ++k) {
        x = x * 25173u + 13849u;
        buffer[k] = (unsigned char)(x >> 8);
    }
    BitCrc32 bits;
    NibbleCrc32 nibbles;
    Checksum *both[2] = {&bits, &nibbles};
    // Both classes must give the same values through the base pointer; the status does not tell
    // which of the two failed.
    for (k = 0; k < 2; ++k) {
        CHECK(1, both[k]->over(check_text, 9) == 0xCBF43926UL);
        CHECK(3, both[k]->over(buffer, sizeof buffer) == 0xF1AB4490UL);
    }
    CHECK(5, bits.over(buffer, 0) == 0);
    buffer[3] ^= 0x80;
    CHECK(6, nibbles.over(buffer, sizeof buffer) != 0xF1AB4490UL);
    return 0;
}
