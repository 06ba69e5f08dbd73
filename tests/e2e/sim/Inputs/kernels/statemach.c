/* A switch state machine: a receiver takes framed packets (AAh 55h, a
   length, the payload, an xor check byte) one byte at a time out of a
   noisy stream, and a second switch runs each packet's command. */
#define CHECK(n, cond) if (!(cond)) return n

enum state { HUNT, SYNC, LENGTH, PAYLOAD, CHECKSUM };

struct receiver {
    enum state state;
    unsigned char length, got, check;
    unsigned char payload[8];
    unsigned int frames, bad_length, bad_check;
};

struct receiver rx;
unsigned int regs[4];
unsigned int unknown;
unsigned char stream[200];
unsigned int stream_length;

static void run_command(const unsigned char *p, unsigned char n)
{
    switch (p[0]) {
    case 'W': /* write register p[1] */
        if (n == 4)
            regs[p[1] & 3] = p[2] | (unsigned int)p[3] << 8;
        break;
    case 'A': /* add to it */
        if (n == 4)
            regs[p[1] & 3] += p[2] | (unsigned int)p[3] << 8;
        break;
    case 'C': /* clear all */
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        break;
    case 'X': /* exchange two */
    case 'x': {
        unsigned int t = regs[p[1] & 3];
        regs[p[1] & 3] = regs[p[2] & 3];
        regs[p[2] & 3] = t;
        break;
    }
    case 'N': /* negate */
        regs[p[1] & 3] = 0u - regs[p[1] & 3];
        break;
    default:
        ++unknown;
    }
}

static void receive(struct receiver *r, unsigned char byte)
{
    switch (r->state) {
    case HUNT:
        if (byte == 0xAA)
            r->state = SYNC;
        break;
    case SYNC:
        r->state = byte == 0x55 ? LENGTH : byte == 0xAA ? SYNC : HUNT;
        break;
    case LENGTH:
        if (byte == 0 || byte > sizeof r->payload) {
            ++r->bad_length;
            r->state = HUNT;
            break;
        }
        r->length = byte;
        r->check = byte;
        r->got = 0;
        r->state = PAYLOAD;
        break;
    case PAYLOAD:
        r->payload[r->got++] = byte;
        r->check ^= byte;
        if (r->got == r->length)
            r->state = CHECKSUM;
        break;
    case CHECKSUM:
        if (byte == r->check) {
            ++r->frames;
            run_command(r->payload, r->length);
        } else {
            ++r->bad_check;
        }
        r->state = HUNT;
        break;
    }
}

static void put(unsigned char b) { stream[stream_length++] = b; }

static void frame(const char *payload, unsigned char n, unsigned char damage)
{
    unsigned char check = n, k;
    put(0xAA);
    put(0x55);
    put(n);
    for (k = 0; k < n; ++k) {
        put((unsigned char)payload[k]);
        check ^= (unsigned char)payload[k];
    }
    put(check ^ damage);
}

int main(void)
{
    unsigned int k, round;
    for (round = 0; round < 3; ++round) {
        stream_length = 0;
        put(0x12); /* noise, and a false start */
        put(0xAA);
        put(0x13);
        frame("W\1\x34\x12", 4, 0);
        frame("A\1\x01\x00", 4, 0);
        put(0xAA); /* a repeated sync byte */
        frame("W\2\xFF\xFF", 4, 0);
        frame("W\3\x05\x00", 4, 0x40); /* a bad check byte: not run */
        put(0xAA);
        put(0x55);
        put(9); /* too long */
        frame("X\1\2", 3, 0);
        frame("N\3", 2, 0);
        frame("?", 1, 0);
        frame("A\2\x02\x00", 4, 0);
        for (k = 0; k < stream_length; ++k)
            receive(&rx, stream[k]);
    }
    CHECK(1, rx.frames == 21 && rx.bad_check == 3 && rx.bad_length == 3 && unknown == 3);
    CHECK(2, rx.state == HUNT);
    /* Each round swaps A[1] and A[2] and adds 2 to A[2], from the same start. */
    CHECK(3, regs[1] == 0xFFFFu && regs[2] == 0x1237u && regs[3] == 0 && regs[0] == 0);
    frame("C", 1, 0);
    for (; k < stream_length; ++k)
        receive(&rx, stream[k]);
    CHECK(4, rx.frames == 22 && regs[1] == 0 && regs[2] == 0);
    return 0;
}
