#include "util/GeSmallBlocks.h"
#include "util/GeHugeSlab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Filled {
    unsigned char* block;
    size_t bytes;
    unsigned char mark;
};

Filled Make(size_t bytes, unsigned char mark) {
    auto* block = static_cast<unsigned char*>(::operator new(bytes));
    std::memset(block, mark, bytes);
    return {block, bytes, mark};
}

bool Intact(const Filled& f) {
    for (size_t i = 0; i < f.bytes; ++i) {
        if (f.block[i] != f.mark)
            return false;
    }
    return true;
}

// The store is off in the sanitizer build and under a memory limit.
class GeSmallBlocks : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "the sanitizer keeps its own heap";
#endif
        if (!GeMemoryUnlimited())
            GTEST_SKIP() << "the store stays out of use under a memory limit";
    }
};

TEST_F(GeSmallBlocks, BlocksOfEveryClassStayApartAndAreReused) {
    // A block from the C heap, made before the store is in use, is freed
    // through it afterwards.
    auto* early = new std::vector<int>(40, 7);
    bool earlyFromStore = GeIsSmallBlock(early);
    ASSERT_TRUE(GeUseSmallBlockStore());
    EXPECT_EQ(earlyFromStore, GeIsSmallBlock(early));
    EXPECT_EQ((*early)[39], 7);
    delete early;

    // Sizes around each class boundary, the largest the store serves, the
    // first it does not, and an empty request; enough of them to fill many
    // runs.
    std::vector<size_t> sizes = {0, 1, 15, 16, 17, 100, 255, 256, 257, 511, 512, 513, 4000};
    std::vector<Filled> live;
    for (int round = 0; round < 600; ++round) {
        for (size_t bytes : sizes)
            live.push_back(Make(bytes, static_cast<unsigned char>(live.size() * 7 + 1)));
    }
    for (const Filled& f : live) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(f.block) % 16, 0u);
        EXPECT_EQ(GeIsSmallBlock(f.block), f.bytes <= kGeSmallBlockLargest) << f.bytes;
    }
    // Free every other block, make new ones of the same sizes: they take the
    // freed places (the last freed first) and spoil no block still in use.
    // (The lists below are sized first: their own growth would take freed
    // places too.)
    std::vector<unsigned char*> freed;
    freed.reserve(live.size());
    for (size_t i = 0; i < live.size(); i += 2) {
        if (live[i].bytes <= kGeSmallBlockLargest)
            freed.push_back(live[i].block);
        ::operator delete(live[i].block);
    }
    std::vector<Filled> again;
    again.reserve(live.size());
    for (size_t i = live.size(); i > 0; --i) {
        if ((i - 1) % 2 == 0)
            again.push_back(Make(live[i - 1].bytes, 0xA5));
    }
    size_t reused = 0;
    for (const Filled& f : again)
        reused += std::find(freed.begin(), freed.end(), f.block) != freed.end();
    EXPECT_EQ(reused, freed.size());
    for (size_t i = 1; i < live.size(); i += 2)
        EXPECT_TRUE(Intact(live[i])) << "block " << i << " of " << live[i].bytes << " bytes";
    for (const Filled& f : again)
        EXPECT_TRUE(Intact(f));
    for (size_t i = 1; i < live.size(); i += 2)
        ::operator delete(live[i].block, live[i].bytes);
    for (const Filled& f : again)
        ::operator delete(f.block);

    // Array forms and standard containers go through the same store.
    std::unique_ptr<int[]> array(new int[10]());
    EXPECT_TRUE(GeIsSmallBlock(array.get()));
    std::vector<char> big(kGeSmallBlockLargest + 1);
    EXPECT_FALSE(GeIsSmallBlock(big.data()));
}

TEST_F(GeSmallBlocks, RunsEmptiedInOneClassServeAnotherAfterATrim) {
    ASSERT_TRUE(GeUseSmallBlockStore());
    // More 48-byte blocks than a trim waits for, and a few kept in use among
    // them: their runs must stay with their class.
    constexpr size_t kSmall = 48;
    size_t count = 2 * kGeTrimStep / kSmall;
    std::vector<unsigned char*> blocks(count);
    for (size_t i = 0; i < count; ++i)
        blocks[i] = static_cast<unsigned char*>(::operator new(kSmall));
    std::vector<Filled> kept;
    for (size_t i = 0; i < count; i += count / 8) {
        std::memset(blocks[i], 0x3C, kSmall);
        kept.push_back({blocks[i], kSmall, 0x3C});
        blocks[i] = nullptr;
    }
    std::vector<uintptr_t> freed;
    freed.reserve(count);
    for (unsigned char* block : blocks) {
        if (block) {
            freed.push_back(reinterpret_cast<uintptr_t>(block));
            ::operator delete(block);
        }
    }
    std::sort(freed.begin(), freed.end());
    size_t spare = GeTrimSmallBlocks();
    EXPECT_GE(spare, kGeTrimStep);
    EXPECT_EQ(GeTrimSmallBlocks(), 0u) << "a second trim waits for the store to grow";

    // Blocks of another class fill the spare runs before fresh memory; no
    // 48-byte block is handed out twice, and the kept ones stay intact.
    constexpr size_t kLarge = 320;
    std::vector<Filled> large;
    for (size_t i = 0; i < spare / kLarge; ++i)
        large.push_back(Make(kLarge, static_cast<unsigned char>(i * 5 + 1)));
    size_t inFreed = 0;
    for (const Filled& f : large) {
        auto at = reinterpret_cast<uintptr_t>(f.block);
        auto it = std::upper_bound(freed.begin(), freed.end(), at);
        inFreed += it != freed.begin() && at - *(it - 1) < kSmall;
    }
    // The freed blocks fill whole runs but those that hold a kept block, and
    // perhaps the first and the last.
    constexpr size_t kRun = 64 << 10;
    size_t emptiedRuns = freed.size() * kSmall / kRun - kept.size() - 2;
    EXPECT_GE(inFreed, emptiedRuns * (kRun / kLarge));
    std::vector<Filled> small;
    for (size_t i = 0; i < count / 4; ++i)
        small.push_back(Make(kSmall, 0x77));
    for (const Filled& f : large)
        EXPECT_TRUE(Intact(f));
    for (const Filled& f : kept)
        EXPECT_TRUE(Intact(f));
    for (const Filled& f : small)
        EXPECT_TRUE(Intact(f));
    for (const Filled& f : large)
        ::operator delete(f.block);
    for (const Filled& f : small)
        ::operator delete(f.block);
    for (const Filled& f : kept)
        ::operator delete(f.block);
}

TEST_F(GeSmallBlocks, ARunGivenBackReadsAsZeroAndServesAgain) {
    ASSERT_TRUE(GeUseSmallBlockStore());
    // A release trims at once, however little the store grew since the
    // last trim, once the store is large enough.
    constexpr size_t kSize = 96;
    constexpr size_t kRun = 64 << 10;
    std::vector<Filled> blocks;
    for (size_t i = 0; i < kGeTrimStep / kSize; ++i)
        blocks.push_back(Make(kSize, 0x5A));
    for (size_t i = 0; i < 4 * kRun / kSize; ++i)
        blocks.push_back(Make(kSize, 0x5A));
    std::vector<unsigned char*> freed;
    freed.reserve(blocks.size());
    for (const Filled& f : blocks) {
        freed.push_back(f.block);
        ::operator delete(f.block);
    }
    EXPECT_GE(GeReleaseSmallBlocks(), 2 * kRun);
    // The blocks of the runs given back read as zero past their list link;
    // the others keep their marks.
    size_t zeroed = 0;
    for (unsigned char* block : freed) {
        bool zero = true;
        for (size_t i = sizeof(void*); i < kSize; ++i)
            zero = zero && block[i] == 0;
        zeroed += zero;
    }
    EXPECT_GE(zeroed, 2 * (kRun / kSize));
    std::vector<Filled> again;
    for (size_t i = 0; i < 4 * kRun / kSize; ++i)
        again.push_back(Make(kSize * 2, 0xC3));
    for (const Filled& f : again)
        EXPECT_TRUE(Intact(f));
    for (const Filled& f : again)
        ::operator delete(f.block);
}

} // namespace
