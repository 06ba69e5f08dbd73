// A switch state machine: a receiver takes framed packets (AAh 55h, a
// length, the payload, an xor check byte) one byte at a time out of a noisy
// stream, and a second switch runs each packet's command on a register
// file. The receiver is a file-scope object that its constructor starts in
// the hunt for a frame before main.
#define CHECK(n, cond) if (!(cond)) return n

class Registers {
public:
    void run(const unsigned char *p, unsigned char n);
    unsigned int reg[4];
    unsigned int unknown;
};

void Registers::run(const unsigned char *p, unsigned char n) {
    switch (p[0]) {
    case 'W': // write register p[1]
        if (n == 4)
            reg[p[1] & 3] = p[2] | (unsigned int)p[3] << 8;
        break;
    case 'A': // add to it
        if (n == 4)
            reg[p[1] & 3] += p[2] | (unsigned int)p[3] << 8;
        break;
    case 'C': // clear all
        reg[0] = reg[1] = reg[2] = reg[3] = 0;
        break;
    case 'X': // exchange two
    case 'x': {
        unsigned int t = reg[p[1] & 3];
        reg[p[1] & 3] = reg[p[2] & 3];
        reg[p[2] & 3] = t;
        break;
    }
    case 'N': // negate
        reg[p[1] & 3] = 0u - reg[p[1] & 3];
        break;
    default:
        ++unknown;
    }
}

class Receiver {
public:
    enum State { HUNT, SYNC, LENGTH, PAYLOAD, CHECKSUM };
    Receiver(Registers &r) : state(HUNT), frames(0), bad_length(0), bad_check(0), regs(r) {}
    void receive(unsigned char byte);

    State state;
    unsigned int frames, bad_length, bad_check;

private:
    Registers &regs;
    unsigned char length, got, check;
    unsigned char payload[8];
};

void Receiver::receive(unsigned char byte) {
    switch (state) {
    case HUNT:
        if (byte == 0xAA)
            state = SYNC;
        break;
    case SYNC:
        state = byte == 0x55 ? LENGTH : byte == 0xAA ? SYNC : HUNT;
        break;
    case LENGTH:
        if (byte == 0 || byte > sizeof payload) {
            ++bad_length;
            state = HUNT;
            break;
        }
        length = byte;
        check = byte;
        got = 0;
        state = PAYLOAD;
        break;
    case PAYLOAD:
        payload[got++] = byte;
        check ^= byte;
        if (got == length)
            state = CHECKSUM;
        break;
    case CHECKSUM:
        if (byte == check) {
            ++frames;
            regs.run(payload, length);
        } else {
            ++bad_check;
        }
        state = HUNT;
        break;
    }
}

class Stream {
public:
    void put(unsigned char b) { bytes[length++] = b; }
    void frame(const char *payload, unsigned char n, unsigned char damage);
    unsigned char bytes[200];
    unsigned int length;
};

void Stream::frame(const char *payload, unsigned char n, unsigned char damage) {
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

Registers regs;
Receiver rx(regs);
Stream stream;

int main() {
    unsigned int k, round;
    for (round = 0; round < 3; ++round) {
        stream.length = 0;
        stream.put(0x12); // noise, and a false start
        stream.put(0xAA);
        stream.put(0x13);
        stream.frame("W\1\x34\x12", 4, 0);
        stream.frame("A\1\x01\x00", 4, 0);
        stream.put(0xAA); // a repeated sync byte
        stream.frame("W\2\xFF\xFF", 4, 0);
        stream.frame("W\3\x05\x00", 4, 0x40); // a bad check byte: not run
        stream.put(0xAA);
        stream.put(0x55);
        stream.put(9); // too long
        stream.frame("X\1\2", 3, 0);
        stream.frame("N\3", 2, 0);
        stream.frame("?", 1, 0);
        stream.frame("A\2\x02\x00", 4, 0);
        for (k = 0; k < stream.length; ++k)
            rx.receive(stream.bytes[k]);
    }
    CHECK(1, rx.frames == 21 && rx.bad_check == 3 && rx.bad_length == 3 && regs.unknown == 3);
    CHECK(2, rx.state == Receiver::HUNT);
    // Each round swaps A[1] and A[2] and adds 2 to A[2], from the same start.
    CHECK(3, regs.reg[1] == 0xFFFFu && regs.reg[2] == 0x1237u && regs.reg[3] == 0 &&
                 regs.reg[0] == 0);
    stream.frame("C", 1, 0);
    for (; k < stream.length; ++k)
        rx.receive(stream.bytes[k]);
    CHECK(4, rx.frames == 22 && regs.reg[1] == 0 && regs.reg[2] == 0);
    return 0;
}
