/* The other file of the --mfc example: a 16-bit sum of bytes. */

unsigned int checksum(const unsigned char *data, unsigned int length)
{
    unsigned int sum = 0;
    while (length--)
        sum += *data++;
    return sum;
}
