#include "lowlevel/flow/EctPooledObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EctPoolTest, ChunksFreeListAndReuse) {
    EctPool pool;
    EXPECT_EQ(pool.ChunkCount(), 0u);
    std::vector<char*> slots;
    for (size_t i = 0; i < EctPool::kSlotsPerChunk; ++i)
        slots.push_back(static_cast<char*>(pool.Allocate(24)));
    EXPECT_EQ(pool.ChunkCount(), 1u);
    // The first chunk hands out its slots in address order, one slot apart.
    for (size_t i = 1; i < slots.size(); ++i)
        ASSERT_EQ(slots[i], slots[i - 1] + 24) << i;
    // The 1025th slot needs a second chunk.
    void* extra = pool.Allocate(24);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_TRUE(extra < slots.front() || extra > slots.back());
    // Last released, first reused.
    pool.Release(slots[10]);
    pool.Release(slots[20]);
    EXPECT_EQ(pool.Allocate(24), slots[20]);
    EXPECT_EQ(pool.Allocate(24), slots[10]);
    // The pool is destroyed with all slots still in use; the sanitizer build
    // checks that the chunks are freed.
}

struct Pooled : EctPooledObject<Pooled> {
    long a = 1, b = 2;
};

TEST(EctPoolTest, PooledTypesUseTheirPool) {
    Pooled* p = new Pooled;
    delete p;
    Pooled* q = new Pooled;
    EXPECT_EQ(p, q);
    EXPECT_EQ(q->b, 2);
    delete q;
    EXPECT_EQ(Pooled::Pool().ChunkCount(), 1u);
}

} // namespace
