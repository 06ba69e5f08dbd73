/*
 * Carves allocations off the current chunk by advancing a pointer, and records each block in a
 * list that FreeAll, also run by the destructor, empties. A separate parser turns text into a
 * 64-bit integer, settling sign, base and prefix before it reads digits.
 */
#include "util/GeChunkArena.h"

GeChunkArena::GeChunkArena(int32_t chunkSize) : chunkSize_(chunkSize < 0 ? 0 : chunkSize) {}

GeChunkArena::~GeChunkArena() {
    FreeAll();
}

char* GeChunkArena::NewBlock(size_t n) {
    char* block = new char[n];
    blocks_.push_back(block);
    return block;
}

void* GeChunkArena::Allocate(size_t n) {
    size_t size = static_cast<size_t>(chunkSize_);
    if (!chunkStart_)
        chunkStart_ = next_ = NewBlock(size);
    // An oversized block leaves chunkStart_ and next_ alone, so later small requests go on filling
    // the current chunk.
    if (n > size)
        return NewBlock(n);
    // A request that exactly fills the rest of the chunk also opens a new one.
    if (static_cast<size_t>(next_ - chunkStart_) + n >= size)
        chunkStart_ = next_ = NewBlock(size);
    char* result = next_;
    next_ += n;
    return result;
}

void GeChunkArena::FreeAll() {
    while (!blocks_.empty()) {
        delete[] blocks_.back();
        blocks_.pop_back();
    }
    // A null chunkStart_ makes the next Allocate open a new chunk instead of handing out freed
    // memory.
    chunkStart_ = next_ = nullptr;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digit value of c, or -1 when c is neither a digit nor a letter.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

int64_t GeParseInt64(const char* text, const char** end, int base) {
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    bool binPrefix = p[0] == '0' && p[1] == '%';
    if (base == 0) {
        if (binPrefix)
            base = 2;
        else if (p[0] == '0' && IsOctalDigit(p[1]))
            base = 8;
        else if (hexPrefix)
            base = 16;
        else
            base = 10;
    }
    // A prefix is skipped only when it matches the base: "0x1F" in base 10 gives 0 and stops at
    // the x.
    if ((base == 2 && binPrefix) || (base == 16 && hexPrefix))
        p += 2;

    // Unsigned arithmetic: the value wraps around instead of overflowing.
    uint64_t value = 0;
    for (;; ++p) {
        int digit = DigitValue(*p);
        if (digit < 0 || digit >= base)
            break;
        uint64_t d = static_cast<uint64_t>(digit);
        // Negative numbers are built by subtracting digits, so no final negation is needed: "-12"
        // goes 0, -1, -12.
        value = value * static_cast<uint64_t>(base) + (negative ? 0 - d : d);
    }
    if (end)
        *end = p;
    return static_cast<int64_t>(value);
}
