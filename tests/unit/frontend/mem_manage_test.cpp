/*
 * Checks the region allocator and the growing text buffer, mostly by reading the allocator's
 * global tables after each call. A region allocates from its newest block, the head of its list in
 * region_block_lists; when a request does not fit, that block is trimmed and another is put in
 * front. Large cut-off tails wait on free_block_list, where later blocks may take them, and
 * releasing regions merges the pieces until the whole allocation can be given back. Because region
 * numbers and the free list are shared state, the region tests count on the fixture to begin each
 * one from the start state.
 */
#include "console/MsConsole.h"
#include "frontend/il_test_support.h"

#include <cstdlib>
#include <set>
#include <string>

namespace {

using MemoryRegionTest = IlTest;

size_t Header() {
    return memory_block_header_size;
}
// Rounds up to a multiple of 8: 793 becomes 800, while 800 and 0 stay as they are.
size_t Round8(size_t n) {
    return (n + 7) & ~size_t(7);
}
// Counts from the header to the current end. Trimming moves the end, so this can be less than the
// heap_size of the block.
size_t TotalSize(const a_memory_block* b) {
    return size_t(b->end - reinterpret_cast<const char*>(b));
}
// Includes the 8 spare bytes, so the largest request that still fits is 8 less than this. The
// region must own a block.
size_t Remaining(a_memory_region r) {
    return size_t(region_block_lists[r]->end - region_block_lists[r]->fill);
}

// Allocates from the region until exactly `left` bytes (at least the 8 spare
// bytes every allocation keeps) remain in its newest block.
void LeaveRemaining(a_memory_region r, size_t left) {
    size_t room = Remaining(r);
    // At least 8 bytes have to stay, or the request below would not fit and would open a new
    // block. The ASSERT_ macros return from the function, which is why it returns void.
    ASSERT_GE(left, 8u);
    ASSERT_GE(room, left);
    a_memory_block* block = region_block_lists[r];
    alloc_in_region(r, room - left);
    ASSERT_EQ(region_block_lists[r], block);
    // Holds only if room - left is a multiple of 8; otherwise rounding the request would leave
    // less than asked for.
    ASSERT_EQ(Remaining(r), left);
}

TEST_F(MemoryRegionTest, StartState) {
    // A header that is a multiple of 8 keeps the first allocation behind it aligned.
    EXPECT_EQ(Header() % 8, 0u);
    EXPECT_GE(Header(), sizeof(a_memory_block));
    EXPECT_EQ(highest_region, 1);
    EXPECT_EQ(file_scope_region, 1);
    EXPECT_EQ(region_table_size, 500);
    // Regions 0 and 1 exist from the beginning, each with one untouched normal block, so the first
    // new region is number 2.
    for (a_memory_region r : {0, 1}) {
        a_memory_block* b = region_block_lists[r];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(TotalSize(b), normal_block_size);
        EXPECT_EQ(b->heap_size, normal_block_size);
        EXPECT_EQ(b->start, reinterpret_cast<char*>(b) + Header());
        EXPECT_EQ(b->fill, b->start);
    }
    EXPECT_EQ(new_memory_region(), 2);
    EXPECT_EQ(new_memory_region(), 3);
    EXPECT_EQ(highest_region, 3);
}

TEST_F(MemoryRegionTest, AllocationsAreRoundedAndAligned) {
    a_memory_region r = new_memory_region();
    // The requests 1, 9, 16 and 0 take 8, 16, 16 and 0 bytes, which puts the pointers at offsets
    // 0, 8, 24 and 40. A request for 0 bytes does not move the fill, so the next allocation gets
    // the same address.
    char* a = static_cast<char*>(alloc_in_region(r, 1));
    char* b = static_cast<char*>(alloc_in_region(r, 9));
    char* c = static_cast<char*>(alloc_in_region(r, 16));
    char* d = static_cast<char*>(alloc_in_region(r, 0));
    char* e = static_cast<char*>(alloc_in_region(r, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 16);
    EXPECT_EQ(d - c, 16);
    EXPECT_EQ(e, d);
}

TEST_F(MemoryRegionTest, RequestSizeDecidesWhereItIsServed) {
    const size_t usable = normal_block_size - Header();
    // A request of usable - 8 fills the block exactly once the spare bytes are added. One byte
    // more is rounded up to usable and needs a new block. Likewise 200003 is first rounded to
    // 200008, then the spare bytes and the header are added. The size 0 marks rows in which no
    // block is made.
    struct Case {
        size_t request;
        bool same_block;
        size_t new_block_size;
    } cases[] = {
        {1, true, 0},
        {usable - 8, true, 0},
        // Rounded up to `usable`, which leaves no room for the 8 spare bytes.
        {usable - 7, false, Round8(usable + 8 + Header())},
        // Large requests get a block of exactly their size, not a multiple of 64 KB.
        {100000, false, Round8(100000 + 8 + Header())},
        {200003, false, Round8(Round8(200003) + 8 + Header())},
    };
    for (const Case& c : cases) {
        a_memory_region r = new_memory_region();
        a_memory_block* first = region_block_lists[r];
        char* p = static_cast<char*>(alloc_in_region(r, c.request));
        a_memory_block* now = region_block_lists[r];
        EXPECT_EQ(now == first, c.same_block) << c.request;
        // The pointer is the start of the newest block in every row, since that block was empty
        // whether it is the old one or a new one.
        EXPECT_EQ(p, now->start) << c.request;
        if (!c.same_block) {
            EXPECT_EQ(TotalSize(now), c.new_block_size) << c.request;
            EXPECT_EQ(now->heap_size, c.new_block_size) << c.request;
            EXPECT_EQ(now->next, first) << "newest block first";
        }
        release_region(r);
    }
}

TEST_F(MemoryRegionTest, EightSpareBytesDecideTheLastAllocationOfABlock) {
    // The rounded request plus 8 is compared with what is left: 792 + 8 is 800 and fits, 793
    // becomes 800 and needs 808. With 16 left, 8 fits and 9 would need 24.
    struct Case {
        size_t left;
        size_t request;
        bool same_block;
    } cases[] = {
        {800, 792, true},  // n + 8 remain
        {800, 793, false}, // rounds to 800: n + 0 remain
        {800, 800, false}, {16, 8, true}, {16, 9, false},
    };
    for (const Case& c : cases) {
        a_memory_region r = new_memory_region();
        LeaveRemaining(r, c.left);
        a_memory_block* before = region_block_lists[r];
        // Read before the call, since the allocation moves the fill.
        char* fill = before->fill;
        char* p = static_cast<char*>(alloc_in_region(r, c.request));
        EXPECT_EQ(region_block_lists[r] == before, c.same_block) << c.left << " " << c.request;
        if (c.same_block) {
            EXPECT_EQ(p, fill);
        }
        release_region(r);
    }
}

TEST_F(MemoryRegionTest, TrimmingKeepsSmallRemaindersAndFreesLargeOnes) {
    // The limit lies between 976 and 984 bytes: a tail of 976 stays with its block, one of 984 is
    // cut off and put on the free list.
    struct Case {
        size_t left;
        bool split;
    } cases[] = {{8, false}, {976, false}, {984, true}, {4096, true}};
    for (const Case& c : cases) {
        a_memory_region r = new_memory_region();
        LeaveRemaining(r, c.left);
        a_memory_block* block = region_block_lists[r];
        // Both ends are noted first, because a split moves the end of the block down to its fill.
        char* fill = block->fill;
        char* old_end = block->end;
        trim_region(r);
        EXPECT_EQ(block->trimmed, 1) << c.left;
        if (c.split) {
            // The header of the piece is written into the tail itself, at the old fill. Its
            // heap_size of 0 tells it from a block that was allocated as a whole, so it cannot be
            // freed by itself.
            auto* piece = reinterpret_cast<a_memory_block*>(fill);
            ASSERT_EQ(free_block_list, piece) << c.left;
            EXPECT_EQ(piece->heap_size, 0u);
            EXPECT_EQ(piece->start, fill + Header());
            EXPECT_EQ(piece->end, old_end);
            EXPECT_EQ(block->end, fill);
        } else {
            EXPECT_EQ(free_block_list, nullptr) << c.left;
            EXPECT_EQ(block->end, old_end);
        }
        release_region(r);
        EXPECT_EQ(free_block_list, nullptr) << "the block and its piece merged and went back";
    }
}

TEST_F(MemoryRegionTest, AfterATrimmedBlockComesOneSmallBlockThenNormalOnes) {
    a_memory_region r = new_memory_region();
    alloc_in_region(r, 100);
    trim_region(r);
    // The trimmed tail (about 64 KB) waits on the free list.
    ASSERT_NE(free_block_list, nullptr);
    a_memory_block* big_piece = free_block_list;
    // Shows that the free piece would have been large enough, so passing it over for the small
    // block below is a rule and not a lack of room.
    EXPECT_GT(size_t(big_piece->end - big_piece->start) + Header(), small_block_size);

    alloc_in_region(r, 8);
    a_memory_block* small = region_block_lists[r];
    EXPECT_EQ(TotalSize(small), small_block_size) << "the big free piece is not used";
    EXPECT_EQ(small->heap_size, small_block_size);
    EXPECT_EQ(free_block_list, big_piece);

    // The small block fills up without having been trimmed: it is trimmed
    // then, and the next block is a normal one; the free piece fits it.
    alloc_in_region(r, small_block_size);
    // A request as large as the whole small block cannot fit beside its header, so another block
    // had to be fetched. The piece taken from the free list starts again as untrimmed.
    a_memory_block* next = region_block_lists[r];
    EXPECT_NE(next, small);
    EXPECT_EQ(small->trimmed, 1);
    EXPECT_EQ(next, big_piece) << "a free block is reused first-fit";
    EXPECT_EQ(next->trimmed, 0);
}

TEST_F(MemoryRegionTest, FullUntrimmedBlockLeadsToANormalBlock) {
    a_memory_region r = new_memory_region();
    // 512 bytes cannot hold the 600 that follow. This time the allocator trims the block itself,
    // and since no explicit trim came before, the next block has normal size.
    LeaveRemaining(r, 512);
    a_memory_block* first = region_block_lists[r];
    alloc_in_region(r, 600);
    EXPECT_EQ(first->trimmed, 1);
    EXPECT_EQ(free_block_list, nullptr) << "512 bytes are not worth keeping";
    EXPECT_EQ(TotalSize(region_block_lists[r]), normal_block_size);
}

TEST_F(MemoryRegionTest, ReleaseGivesSplitAllocationsBackInOnePiece) {
    a_memory_region a = new_memory_region();
    alloc_in_region(a, 1000);
    trim_region(a);
    a_memory_block* piece = free_block_list;
    ASSERT_NE(piece, nullptr);
    // A new region takes the piece from the free list and splits it again.
    a_memory_region b = new_memory_region();
    // The piece is taken when the region is created, before anything is allocated in it.
    EXPECT_EQ(region_block_lists[b], piece);
    alloc_in_region(b, 3000);
    trim_region(b);
    a_memory_block* second_piece = free_block_list;
    ASSERT_NE(second_piece, nullptr);
    EXPECT_NE(second_piece, piece);

    // Released in any order, the three parts merge into the original
    // allocation, which goes back to the heap.
    release_region(b);
    EXPECT_EQ(region_block_lists[b], nullptr);
    EXPECT_NE(free_block_list, nullptr) << "pieces wait for their neighbours";
    release_region(a);
    EXPECT_EQ(free_block_list, nullptr);
}

TEST_F(MemoryRegionTest, ReleaseClearsTheRegionSlots) {
    a_memory_region r = new_memory_region();
    // Any non-null pointer will do, as it is only compared; the release has to reset it.
    region_scopes[r] = reinterpret_cast<a_scope*>(&r);
    // More than a normal block can hold, so the region has two blocks and the release has to give
    // back both.
    alloc_in_region(r, 70000);
    release_region(r);
    EXPECT_EQ(region_block_lists[r], nullptr);
    EXPECT_EQ(region_scopes[r], nullptr);
    EXPECT_EQ(free_block_list, nullptr);
    // Regions are never renumbered.
    EXPECT_EQ(new_memory_region(), r + 1);
}

// Normal blocks carved from huge-page slabs (the sanitizer build starts
// without them): they behave as heap blocks to the regions, are reused after a
// release, and only they go onto the slabs' free stack.
TEST_F(MemoryRegionTest, SlabBlocksAreReusedAfterARelease) {
    // The switch is global, so its value is kept here and put back at the end for the tests that
    // follow.
    a_boolean saved = region_blocks_from_slabs;
    region_blocks_from_slabs = TRUE;
    // Collected as a set, because the blocks may be handed out in another order the second time.
    auto blocks_of = [](a_memory_region r) {
        std::set<a_memory_block*> found;
        for (a_memory_block* b = region_block_lists[r]; b != nullptr; b = b->next)
            found.insert(b);
        return found;
    };
    // Forty blocks span more than one 2 MiB slab.
    a_memory_region a = new_memory_region();
    // Two requests of 60000 bytes do not fit into one 64 KB block, so each takes its own. The
    // block that came with the region serves the first, which makes 40 blocks and not 41.
    for (int i = 0; i < 40; ++i)
        alloc_in_region(a, 60000);
    std::set<a_memory_block*> first = blocks_of(a);
    ASSERT_EQ(first.size(), 40u);
    for (a_memory_block* b : first) {
        EXPECT_EQ(b->heap_size, normal_block_size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % normal_block_size, 0u);
    }
    // A larger request still comes from the C heap and goes back there.
    alloc_in_region(a, 100000);
    EXPECT_EQ(region_block_lists[a]->heap_size, Round8(100000 + 8 + Header()));
    release_region(a);
    EXPECT_EQ(free_block_list, nullptr);

    a_memory_region b = new_memory_region();
    for (int i = 0; i < 40; ++i)
        alloc_in_region(b, 60000);
    // The same 40 addresses come back. The large block is not among them, since the first set was
    // taken before it was allocated.
    EXPECT_EQ(blocks_of(b), first);
    release_region(b);
    region_blocks_from_slabs = saved;
}

TEST_F(MemoryRegionTest, RegionTableGrowsBy500) {
    a_memory_region last = 0;
    // A table of 500 slots covers regions 0 to 499, so creating region 500 makes it grow. The new
    // slots that are not yet in use must be null.
    while (highest_region < 500)
        last = new_memory_region();
    EXPECT_EQ(last, 500);
    EXPECT_EQ(region_table_size, 1000);
    EXPECT_EQ(region_block_lists[999], nullptr);
    EXPECT_NE(region_block_lists[500], nullptr);
}

TEST_F(MemoryRegionTest, NewFileScopeRegionOnlyForFurtherUnits) {
    // For the primary unit the call changes nothing and region 1 stays in use; the highest region
    // of 2 at the end shows that only the second call made one.
    new_file_scope_region();
    EXPECT_EQ(file_scope_region, 1);
    is_primary_translation_unit = FALSE;
    new_file_scope_region();
    EXPECT_EQ(file_scope_region, 2);
    EXPECT_EQ(highest_region, 2);
}

TEST(TextBufferTest, GrowsByDoublingGrain) {
    a_text_buffer* buf = buffer_create(16);
    EXPECT_EQ(buf->capacity, 16u);
    EXPECT_EQ(buf->grain, 16u);
    EXPECT_EQ(buf->length, 0u);
    // When the data no longer fits, the capacity becomes the next multiple of the current grain,
    // and then the grain doubles. For example 70 bytes with a grain of 32 give a capacity of 96
    // and a grain of 64.
    struct Step {
        uint32_t append;
        uint32_t capacity;
        uint32_t grain;
    } steps[] = {
        {16, 16, 16},   // fits
        {4, 32, 32},    // 20 -> next multiple of 16
        {50, 96, 64},   // 70 -> next multiple of 32
        {26, 96, 64},   // 96 fits
        {200, 320, 128} // 296 -> next multiple of 64
    };
    std::string expected;
    for (const Step& s : steps) {
        // The letter depends on the length so far, and the whole content is compared after each
        // step, so bytes lost while growing would show.
        std::string bytes(s.append, char('a' + expected.size() % 26));
        buffer_append(buf, bytes.data(), s.append);
        expected += bytes;
        EXPECT_EQ(buf->capacity, s.capacity);
        EXPECT_EQ(buf->grain, s.grain);
        EXPECT_EQ(std::string(buf->data, buf->length), expected);
    }
    // The data is an allocation of its own and is freed first, as its address is stored in the
    // buffer.
    free_memory(buf->data);
    free_memory(buf);
}

TEST(TextBufferTest, EndAndTrailingNul) {
    a_text_buffer* buf = buffer_create(8);
    // On an empty buffer there is nothing to drop, and the length must not fall below 0.
    buffer_drop_trailing_nul(buf);
    EXPECT_EQ(buf->length, 0u);
    // The explicit length of 3 includes the nul. The first drop removes it; the second finds "b"
    // at the end and changes nothing.
    buffer_append(buf, "ab\0", 3);
    buffer_drop_trailing_nul(buf);
    EXPECT_EQ(buf->length, 2u);
    buffer_drop_trailing_nul(buf);
    EXPECT_EQ(buf->length, 2u);
    buffer_set_end(buf, buf->data + 1);
    EXPECT_EQ(buf->length, 1u);
    // The end may lie anywhere from the start of the data up to and including the full capacity,
    // even past the bytes written so far. One byte outside on either side is an internal error.
    buffer_set_end(buf, buf->data + buf->capacity);
    EXPECT_EQ(buf->length, buf->capacity);
    ExpectInternalError([&] { buffer_set_end(buf, buf->data + buf->capacity + 1); },
                        "assertion failed at:");
    ExpectInternalError([&] { buffer_set_end(buf, buf->data - 1); }, "assertion failed at:");
    buffer_clear(buf);
    EXPECT_EQ(buf->length, 0u);
    free_memory(buf->data);
    free_memory(buf);
}

} // namespace
