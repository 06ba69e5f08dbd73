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

TEST(GeSmallBlocks, BlocksOfEveryClassStayApartAndAreReused) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer keeps its own heap";
#endif
    if (!GeMemoryUnlimited())
        GTEST_SKIP() << "the store stays out of use under a memory limit";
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

} // namespace
