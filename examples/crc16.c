/* CRC-16/CCITT over a message in a table of constants, bit by bit. */

static const unsigned char message[] = "123456789";

static unsigned int crc16_update(unsigned int crc, unsigned char byte)
{
    int bit;
    crc ^= (unsigned int)byte << 8;
    for (bit = 0; bit < 8; ++bit) {
        if (crc & 0x8000u)
            crc = (crc << 1) ^ 0x1021u;
        else
            crc <<= 1;
    }
    return crc;
}

unsigned int crc16(const unsigned char *data, unsigned int length)
{
    unsigned int crc = 0xFFFFu;
    while (length--)
        crc = crc16_update(crc, *data++);
    return crc;
}

int main(void)
{
    /* The check value of CRC-16/CCITT-FALSE for "123456789" is 0x29B1. */
    return crc16(message, sizeof message - 1u) == 0x29B1u ? 0 : 1;
}
