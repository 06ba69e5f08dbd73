/* A ring buffer of bytes as a receive queue: a producer puts bursts, a
   consumer takes them, the indices wrap, a full buffer refuses bytes and
   counts them as lost. */
#define CHECK(n, cond) if (!(cond)) return n
#define RING_SIZE 16 /* a power of two: the indices wrap by masking */

struct ring {
    unsigned char data[RING_SIZE];
    volatile unsigned char head; /* next byte to write */
    volatile unsigned char tail; /* next byte to read */
    unsigned int lost;
};

struct ring rx;
volatile unsigned char burst_base = 3;

static int ring_put(struct ring *r, unsigned char byte)
{
    unsigned char head = r->head;
    unsigned char next = (unsigned char)((head + 1) & (RING_SIZE - 1));
    if (next == r->tail) {
        ++r->lost;
        return 0;
    }
    r->data[head] = byte;
    r->head = next;
    return 1;
}

static int ring_get(struct ring *r, unsigned char *byte)
{
    unsigned char tail = r->tail; /* read each index once: an interrupt moves them */
    if (tail == r->head)
        return 0;
    *byte = r->data[tail];
    r->tail = (unsigned char)((tail + 1) & (RING_SIZE - 1));
    return 1;
}

static unsigned int ring_count(const struct ring *r)
{
    unsigned char head = r->head;
    return (unsigned char)(head - r->tail) & (RING_SIZE - 1);
}

int main(void)
{
    unsigned char next_in = 0, next_out = 0, byte;
    unsigned int round, k, sum = 0, taken = 0;

    CHECK(1, !ring_get(&rx, &byte) && ring_count(&rx) == 0);
    /* Bursts of 3 to 9 bytes in, and 2 to 6 out, for 200 rounds: the queue
       fills, loses bytes and drains again, and the indices wrap many times. */
    for (round = 0; round < 200; ++round) {
        unsigned int in = burst_base + round % 7, out = 2 + round % 5;
        for (k = 0; k < in; ++k)
            if (ring_put(&rx, next_in))
                ++next_in;
        for (k = 0; k < out && ring_get(&rx, &byte); ++k) {
            /* Bytes come out in order: a lost byte is retried, not skipped. */
            if (byte != next_out)
                return 2;
            ++next_out;
            sum += byte;
            ++taken;
        }
        if (ring_count(&rx) > RING_SIZE - 1)
            return 3;
    }
    CHECK(4, rx.lost == 385 && taken == 800 && sum == 32880u);
    CHECK(5, ring_count(&rx) == 9);
    while (ring_get(&rx, &byte))
        ++next_out;
    CHECK(6, next_out == next_in && ring_count(&rx) == 0);
    return 0;
}
