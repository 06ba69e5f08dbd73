// A ring buffer of bytes as a receive queue: a producer puts bursts, a
// consumer takes them, the indices wrap, a full buffer refuses bytes and
// counts them as lost. The queue is a class template over its size, and the
// receive queue a file-scope object built before main.
#define CHECK(n, cond) if (!(cond)) return n

// SIZE is a power of two: the indices wrap by masking.
template <unsigned int SIZE> class Ring {
public:
    Ring() : head(0), tail(0), lost(0) {}
    bool put(unsigned char byte);
    bool get(unsigned char &byte);
    unsigned int count() const {
        unsigned char h = head;
        return (unsigned char)(h - tail) & (SIZE - 1);
    }
    unsigned int lost_bytes() const { return lost; }

private:
    unsigned char data[SIZE];
    volatile unsigned char head; // next byte to write
    volatile unsigned char tail; // next byte to read
    unsigned int lost;
};

template <unsigned int SIZE> bool Ring<SIZE>::put(unsigned char byte) {
    unsigned char h = head;
    unsigned char next = (unsigned char)((h + 1) & (SIZE - 1));
    if (next == tail) {
        ++lost;
        return false;
    }
    data[h] = byte;
    head = next;
    return true;
}

template <unsigned int SIZE> bool Ring<SIZE>::get(unsigned char &byte) {
    unsigned char t = tail; // read each index once: an interrupt moves them
    if (t == head)
        return false;
    byte = data[t];
    tail = (unsigned char)((t + 1) & (SIZE - 1));
    return true;
}

Ring<16> rx;
volatile unsigned char burst_base = 3;

int main() {
    unsigned char next_in = 0, next_out = 0, byte;
    unsigned int round, k, sum = 0, taken = 0;

    CHECK(1, !rx.get(byte) && rx.count() == 0);
    // Bursts of 3 to 9 bytes in, and 2 to 6 out, for 200 rounds: the queue
    // fills, loses bytes and drains again, and the indices wrap many times.
    for (round = 0; round < 200; ++round) {
        unsigned int in = burst_base + round % 7, out = 2 + round % 5;
        for (k = 0; k < in; ++k)
            if (rx.put(next_in))
                ++next_in;
        for (k = 0; k < out && rx.get(byte); ++k) {
            // Bytes come out in order: a lost byte is retried, not skipped.
            if (byte != next_out)
                return 2;
            ++next_out;
            sum += byte;
            ++taken;
        }
        if (rx.count() > 15)
            return 3;
    }
    CHECK(4, rx.lost_bytes() == 385 && taken == 800 && sum == 32880u);
    CHECK(5, rx.count() == 9);
    while (rx.get(byte))
        ++next_out;
    CHECK(6, next_out == next_in && rx.count() == 0);
    return 0;
}
