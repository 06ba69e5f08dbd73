#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Hands out memory from fixed-size chunks and frees it all at once. Requests
// larger than a chunk get a block of their own. Memory is not aligned beyond
// what the sizes of earlier requests give.
class GeChunkArena {
public:
    explicit GeChunkArena(int32_t chunkSize);
    ~GeChunkArena();
    GeChunkArena(const GeChunkArena&) = delete;
    GeChunkArena& operator=(const GeChunkArena&) = delete;

    // n bytes, not initialised, valid until FreeAll.
    void* Allocate(size_t n);
    // Frees every block; the arena can be used again afterwards.
    void FreeAll();

private:
    char* NewBlock(size_t n);

    std::deque<char*> blocks_;
    int32_t chunkSize_;
    char* chunkStart_ = nullptr;
    char* next_ = nullptr;
};

// Reads an integer from text: leading white space, an optional sign, then digits
// in the base (0 chooses it from a prefix "0%", "0" or "0x"). The value wraps
// around in 64 bits. When end is given it receives the first character not used.
int64_t GeParseInt64(const char* text, const char** end, int base);
