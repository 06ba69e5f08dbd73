/*
 * Checks a chunked arena and a text-to-integer parser. The arena hands out consecutive pieces of
 * one chunk, starts another chunk when a request does not fit, and serves a request above the
 * chunk size from a block of its own. FreeAll() ends the use of what was handed out and leaves the
 * arena ready for more. GeParseInt64 is run over a table of texts, bases, values and consumed
 * lengths.
 */
#include "util/GeChunkArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(GeChunkArena, FillsChunksAndGivesLargeRequestsTheirOwnBlock) {
    GeChunkArena arena(1024);
    char* first = static_cast<char*>(arena.Allocate(100));
    for (int k = 1; k < 10; ++k) {
        char* p = static_cast<char*>(arena.Allocate(100));
        // Ten requests of 100 bytes lie back to back without gaps or headers, which leaves 24 of
        // the 1024 bytes.
        EXPECT_EQ(p, first + 100 * k) << k;
    }
    // 1000 + 24 reaches the chunk's end: a new chunk.
    char* fresh = static_cast<char*>(arena.Allocate(24));
    EXPECT_TRUE(fresh < first || fresh >= first + 1024);

    char* big = static_cast<char*>(arena.Allocate(2000));
    std::memset(big, 'x', 2000); // usable in full
    char* afterBig = static_cast<char*>(arena.Allocate(8));
    // The 2000-byte block did not replace the current chunk: the next piece follows the 24 bytes
    // taken from it before.
    EXPECT_EQ(afterBig, fresh + 24);
}

TEST(GeChunkArena, RequestOfAWholeChunkUsesAFreshChunk) {
    GeChunkArena arena(64);
    char* a = static_cast<char*>(arena.Allocate(10));
    char* whole = static_cast<char*>(arena.Allocate(64)); // does not exceed the chunk size
    EXPECT_TRUE(whole < a || whole >= a + 64);
    std::memset(whole, 0, 64);
    char* next = static_cast<char*>(arena.Allocate(1)); // the whole chunk is used up
    EXPECT_TRUE(next < whole || next >= whole + 64);
}

TEST(GeChunkArena, FreeAllMakesTheArenaUsableAgain) {
    GeChunkArena arena(32);
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 50; ++k) {
            // Sizes 0 to 49 against 32-byte chunks cover an empty request, several sharing a
            // chunk, and those above 32 bytes.
            char* p = static_cast<char*>(arena.Allocate(static_cast<size_t>(k)));
            std::memset(p, k, static_cast<size_t>(k));
        }
        arena.FreeAll();
    }
    arena.FreeAll(); // twice is harmless
    char* p = static_cast<char*>(arena.Allocate(5));
    std::memcpy(p, "four", 5);
    EXPECT_STREQ(p, "four");
}

struct ParseCase {
    const char* text;
    int base;
    int64_t value;
    int used; // characters consumed
};

TEST(GeParseInt64, ReadsWithBaseDetectionAndStopsAtTheFirstUnusedCharacter) {
    // Base 0 lets the prefix choose: "0%101" is binary 5 and "017" octal 15, but "09" is read as
    // decimal 9. A prefix counts only if it matches a given base, so "0x10" in base 10 stops after
    // its 0. A lone "-" is consumed although no digit follows.
    const ParseCase cases[] = {
        {"0%101", 0, 5, 5},
        {"017", 0, 15, 3},
        {"0x1f", 0, 31, 4},
        {"0X1F", 0, 31, 4},
        {"09", 0, 9, 2},
        {"-12z", 0, -12, 3},
        {"  +42 ", 0, 42, 5},
        {"\t\n-0", 0, 0, 4},
        {"0", 0, 0, 1},
        {"0x10", 16, 16, 4},
        {"0x10", 10, 0, 1},
        {"0%11", 2, 3, 4},
        {"0%11", 10, 0, 1},
        {"101", 2, 5, 3},
        {"1012", 2, 5, 3},
        {"zZ", 36, 35 * 36 + 35, 2},
        {"ff", 16, 255, 2},
        {"ff", 10, 0, 0},
        {"12_3", 10, 12, 2},
        {"78", 8, 7, 1},
        {"", 0, 0, 0},
        {"-", 0, 0, 1},
        {"9223372036854775807", 10, INT64_MAX, 19},
        {"-9223372036854775808", 10, INT64_MIN, 20},
        // Wraps around in 64 bits.
        {"18446744073709551615", 10, -1, 20},
        {"0x10000000000000001", 0, 1, 19},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        const char* end = nullptr;
        EXPECT_EQ(GeParseInt64(c.text, &end, c.base), c.value);
        EXPECT_EQ(end - c.text, c.used);
        // The end pointer is optional and does not affect the value.
        EXPECT_EQ(GeParseInt64(c.text, nullptr, c.base), c.value);
    }
}

} // namespace
