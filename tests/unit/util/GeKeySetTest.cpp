#include "util/GeKeySet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace {

// Keys that share their low bits land in few slots, so runs form and wrap
// around the table's end; erasing from the middle of a run must leave the
// keys behind it reachable.
TEST(GeKeySet, EraseKeepsTheRestOfARunReachable) {
    struct Case {
        const char* name;
        uint64_t stride;
        uint64_t count;
    };
    const Case cases[] = {
        {"dense keys", 1, 40},
        {"keys in one slot", uint64_t{1} << 40, 30},
        {"pointers", 64, 2000},
        {"past a huge-page table", 8, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeKeySet set;
        std::set<uint64_t> model;
        for (uint64_t i = 1; i <= c.count; ++i) {
            set.Insert(i * c.stride);
            model.insert(i * c.stride);
        }
        // Every third key goes, then every key is asked for.
        for (uint64_t i = 1; i <= c.count; i += 3) {
            set.Erase(i * c.stride);
            model.erase(i * c.stride);
        }
        set.Erase(c.stride * (c.count + 7)); // never there
        for (uint64_t i = 1; i <= c.count + 8; ++i)
            EXPECT_EQ(set.Contains(i * c.stride), model.count(i * c.stride) != 0) << i;
        // What went can come back.
        set.Insert(c.stride);
        EXPECT_TRUE(set.Contains(c.stride));
    }
}

TEST(GeKeySet, RandomInsertsAndErasesAgreeWithASet) {
    std::mt19937_64 random(7);
    GeKeySet set;
    std::set<uint64_t> model;
    for (int step = 0; step < 200000; ++step) {
        uint64_t key = random() % 5000 * 0x10000 + 1; // collide in the low bits
        if (random() % 3 == 0) {
            set.Erase(key);
            model.erase(key);
        } else {
            set.Insert(key);
            model.insert(key);
        }
        uint64_t probe = random() % 5000 * 0x10000 + 1;
        ASSERT_EQ(set.Contains(probe), model.count(probe) != 0) << step;
    }
    set.Clear();
    for (uint64_t key : model)
        EXPECT_FALSE(set.Contains(key));
}

TEST(GeKeySet, ZeroIsAKeyLikeAnyOther) {
    GeKeySet set;
    EXPECT_FALSE(set.Contains(0));
    set.Insert(0);
    EXPECT_TRUE(set.Contains(0));
    EXPECT_FALSE(set.Contains(1));
    set.Erase(0);
    EXPECT_FALSE(set.Contains(0));
}

} // namespace
