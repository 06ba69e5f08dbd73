/* Two source files compiled into one object with --mfc: main.c uses the
   checksum that checksum.c defines, through the declarations of both. */

extern unsigned int checksum(const unsigned char *data, unsigned int length);

static const unsigned char frame[] = { 0x12, 0x34, 0x56, 0x78 };

int main(void)
{
    return checksum(frame, sizeof frame) == 0x0114u ? 0 : 1;
}
