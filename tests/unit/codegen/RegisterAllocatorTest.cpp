// The register allocator over the toy register table: interference, copies
// and preferences, spills, the colour assignment and the allocation queue.

#include "codegen/codegen_support.h"

#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgStaticSizeMemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Toy classes (toy.voc): 1 holds R0 and R1, 3 only R0, 4 only R1.
constexpr int32_t kWords = 1;
constexpr int32_t kPair = 2;
constexpr int32_t kR0 = 3;

class RegisterAllocatorTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        set_register_target_C01(&target_, nullptr, 0, 0);
        init_regal_C01(8, &target_, nullptr);
    }
    void TearDown() override {
        // Whatever a test left queued is dropped with the pools.
        while (Errors([] { get_next_reg_C01(); }).empty()) {
        }
        Errors([] { exit_regal_C01(); });
        CgTest::TearDown();
    }
    // Colours and takes every queued register back.
    std::vector<int32_t> Colour(size_t values) {
        assign_colors_C01();
        std::vector<int32_t> registers;
        for (size_t i = 0; i < values; ++i)
            registers.push_back(get_next_reg_C01());
        return registers;
    }

    ToyInterface target_;
};

TEST_F(RegisterAllocatorTest, ActiveValuesInterfereHard) {
    reg_node_C01* a = new_temp_C01(kWords, 1);
    reg_node_C01* b = new_costed_value_C01(kWords, 1, 3);
    reg_node_C01* inactive = new_temp_C01(kWords, 0);
    EXPECT_TRUE(has_hard_interference_C01(a, b));
    EXPECT_TRUE(has_hard_interference_C01(b, a)) << "arcs come in pairs";
    EXPECT_FALSE(has_hard_interference_C01(inactive, a));
    EXPECT_FALSE(has_hard_interference_C01(inactive, b));
    std::vector<int32_t> registers = Colour(3);
    EXPECT_NE(registers[0], registers[1]);
    EXPECT_GE(registers[0], 0);
    EXPECT_GE(registers[1], 0);
}

TEST_F(RegisterAllocatorTest, ACopyInterferesSoftlyUntilItsSourceChanges) {
    // Between two classes of one register each a copy of the same value
    // takes nothing from the other: a soft arc needs the pair, which takes
    // both word registers.
    reg_node_C01* source = new_temp_C01(kPair, 1);
    reg_node_C01* copy = new_temp_C01(kWords, 0);
    defines_C01(copy, source, 0);
    EXPECT_NE(soft_interference_C01(copy, source), nullptr);
    EXPECT_FALSE(has_hard_interference_C01(copy, source));
    // The source gets new contents while the copy still lives.
    defines_C01(source, nullptr, 0);
    EXPECT_TRUE(has_hard_interference_C01(copy, source));
    EXPECT_EQ(soft_interference_C01(copy, source), nullptr);
    // The pair and a word register that must differ cannot both be coloured.
    EXPECT_EQ(Errors([&] { Colour(2); }), "[CgDriver]: Coloring failed");
}

TEST_F(RegisterAllocatorTest, RegisterVariablesHoldingOneValueInterfereHard) {
    reg_node_C01* value = new_temp_C01(kWords, 1);
    reg_node_C01* first = new_regvar_C01(kWords, 1, 0);
    reg_node_C01* second = new_regvar_C01(kWords, 1, 0);
    defines_C01(first, value, 0);
    defines_C01(second, value, 0);
    EXPECT_TRUE(has_hard_interference_C01(first, second));
    Colour(3);
}

// Many values live at once: each pair is joined once, whether its values
// keep their partners in the pair table or, having many, in a row of bits.
TEST_F(RegisterAllocatorTest, ManyLiveValuesAreJoinedOncePerPair) {
    std::vector<reg_node_C01*> longLived, shortLived;
    for (int i = 0; i < 80; ++i)
        longLived.push_back(new_costed_value_C01(kWords, 1, 1));
    for (int i = 0; i < 80; i += 2)
        release_C01(longLived[i]);
    for (int i = 0; i < 40; ++i) {
        shortLived.push_back(new_temp_C01(kWords, 1));
        release_C01(shortLived.back());
    }
    // A value with arcs comes back while its partners still live.
    defines_C01(longLived[0], nullptr, 0);
    auto joined = [&](size_t a, size_t b) {
        bool aLong = a < longLived.size(), bLong = b < longLived.size();
        if (aLong && bLong)
            return a != b;
        if (!aLong && !bLong)
            return false;
        return (aLong ? a : b) % 2 == 1;
    };
    std::vector<reg_node_C01*> all = longLived;
    all.insert(all.end(), shortLived.begin(), shortLived.end());
    for (size_t a = 0; a < all.size(); ++a) {
        size_t degree = 0;
        std::vector<bool> seen(all.size());
        for (inf_node* arc : inf_arcs(all[a], false)) {
            size_t b = std::find(all.begin(), all.end(), arc->partner) - all.begin();
            ASSERT_LT(b, all.size());
            EXPECT_FALSE(seen[b]) << a << " and " << b << " are joined twice";
            seen[b] = true;
            ++degree;
        }
        size_t expected = 0;
        for (size_t b = 0; b < all.size(); ++b) {
            EXPECT_EQ(has_hard_interference_C01(all[a], all[b]) != 0, joined(a, b))
                << a << ", " << b;
            expected += joined(a, b);
        }
        EXPECT_EQ(degree, expected) << a;
    }

    // A copy beside many live values: its soft pair with the source becomes
    // hard when the source changes.
    reg_node_C01* source = new_temp_C01(kPair, 1);
    reg_node_C01* copy = new_temp_C01(kWords, 0);
    defines_C01(copy, source, 0);
    EXPECT_NE(soft_interference_C01(copy, source), nullptr);
    EXPECT_FALSE(has_hard_interference_C01(copy, source));
    EXPECT_TRUE(has_hard_interference_C01(copy, longLived[79]));
    defines_C01(source, nullptr, 0);
    EXPECT_TRUE(has_hard_interference_C01(copy, source));
    EXPECT_TRUE(has_hard_interference_C01(source, copy));
    EXPECT_FALSE(has_hard_interference_C01(copy, longLived[2]));
}

// A value joined across wide gaps of identities, forwards and back, in long
// runs, and to more values than one block of arcs holds: each partner is read back once,
// and the pair tables answer for partners and for the values between them.
TEST_F(RegisterAllocatorTest, ArcsAcrossWideGapsOfIdentitiesReadBackOnce) {
    reg_node_C01* hub = new_costed_value_C01(kWords, 1, 1);
    std::vector<reg_node_C01*> partners, between;
    auto gapOf = [&](int gap) {
        for (int i = 0; i < gap; ++i)
            between.push_back(new_temp_C01(kWords, 0));
    };
    for (int gap : {1, 70, 9000, 1, 300, 20000}) {
        gapOf(gap);
        for (int i = 0; i < 60; ++i) {
            partners.push_back(new_temp_C01(kWords, 1));
            release_C01(partners.back());
        }
    }
    // Long runs of the same difference: one after the other (more than a
    // block holds), then every other identity, then every third.
    for (int stride : {1, 2, 3}) {
        gapOf(5);
        for (int i = 0; i < (stride == 1 ? 700 : 150); ++i) {
            gapOf(stride - 1);
            partners.push_back(new_temp_C01(kWords, 1));
            release_C01(partners.back());
        }
    }
    // Values that stay live, far apart; the hub leaves and comes back among
    // them, so that its next arc goes back to a much lower identity.
    std::vector<reg_node_C01*> kept;
    for (int i = 0; i < 5; ++i) {
        gapOf(3000);
        kept.push_back(new_costed_value_C01(kWords, 1, 1));
    }
    release_C01(hub);
    defines_C01(hub, nullptr, 0);
    partners.insert(partners.end(), kept.begin(), kept.end());

    std::vector<reg_node_C01*> read;
    for (inf_node* arc : inf_arcs(hub, false)) {
        read.push_back(arc->partner);
        EXPECT_EQ(arc->path, 0);
        EXPECT_EQ(arc->toPartner, 1);
        EXPECT_EQ(arc->fromPartner, 1);
    }
    // Latest first: the kept values in reverse, then the temporaries.
    std::vector<reg_node_C01*> expected(partners.rbegin(), partners.rend());
    EXPECT_EQ(read, expected);
    for (reg_node_C01* p : partners) {
        EXPECT_TRUE(has_hard_interference_C01(hub, p));
        EXPECT_TRUE(has_hard_interference_C01(p, hub));
        size_t hubs = 0;
        for (inf_node* arc : inf_arcs(p, false))
            hubs += arc->partner == hub;
        EXPECT_EQ(hubs, 1u);
    }
    for (size_t i = 0; i < between.size(); i += 97)
        EXPECT_FALSE(has_hard_interference_C01(hub, between[i]));
    EXPECT_FALSE(has_hard_interference_C01(hub, between.back()));
}

TEST_F(RegisterAllocatorTest, UnspillPrefersTheSavedRegisterByHalfTheCost) {
    for (int32_t cost : {1, 4}) {
        SCOPED_TRACE(cost);
        init_regal_C01(8, &target_, nullptr);
        reg_node_C01* spilled = new_temp_C01(kWords, 1);
        uintptr_t operand = reinterpret_cast<uintptr_t>(spilled);
        spill_node_C01* spill = spill_C01(&operand, 1, nullptr);
        ASSERT_NE(spill, nullptr);
        EXPECT_EQ(spill->spilled, spilled);
        unspill_C01(spill, cost);
        reg_node_C01* fresh = spill->newTemporary;
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(operand, reinterpret_cast<uintptr_t>(fresh))
            << "the operand is the new temporary";
        int32_t weight = cost == 1 ? 1 : 2;
        pref_node* saved = preference_C01(spilled, spill->copy, 0);
        pref_node* restored = preference_C01(spill->copy, fresh, 0);
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(saved->weight, weight);
        EXPECT_EQ(restored->weight, weight);
        EXPECT_EQ(get_spill_cost_C01(spill->copy), cost);
        Colour(3);
    }
}

TEST_F(RegisterAllocatorTest, TheQueueGivesOneRegisterPerValue) {
    new_temp_C01(kWords, 1);
    assign_colors_C01();
    get_next_reg_C01();
    EXPECT_NE(Errors([] { get_next_reg_C01(); }).find("Queue empty"), std::string::npos);

    init_regal_C01(8, &target_, nullptr);
    new_temp_C01(kWords, 1);
    new_temp_C01(kWords, 1);
    assign_colors_C01();
    get_next_reg_C01();
    EXPECT_NE(Errors([] { exit_regal_C01(); }).find("Registers left in queue"), std::string::npos);
    init_regal_C01(8, &target_, nullptr);
}

TEST_F(RegisterAllocatorTest, ACostedValueGetsARegisterOnlyWhenItPays) {
    reg_node_C01* free = new_costed_value_C01(kWords, 0, 0);
    reg_node_C01* paid = new_costed_value_C01(kWords, 0, 1);
    std::vector<int32_t> registers = Colour(2);
    EXPECT_EQ(registers[0], -1);
    EXPECT_GE(registers[1], 0);
    EXPECT_EQ(get_reg_or_none_C01(free), -1);
    EXPECT_EQ(get_reg_or_none_C01(paid), registers[1]);
}

TEST_F(RegisterAllocatorTest, ARegisterVariableFollowsItsPreferencePartner) {
    reg_node_C01* fixed = new_temp_C01(kR0, 1);
    release_C01(fixed);
    reg_node_C01* variable = new_regvar_C01(kWords, 1, 0);
    add_spill_cost_C01(variable, 10);
    pref_C01(variable, fixed, 5);
    ASSERT_NE(preference_C01(variable, fixed, 0), nullptr);
    std::vector<int32_t> registers = Colour(2);
    EXPECT_GE(registers[0], 0);
    EXPECT_EQ(registers[1], registers[0]);
    EXPECT_EQ(get_regvar_C01(variable), registers[0]);
}

// A copy that is changed in place after its source died is merged with the
// source before colouring, so that the move between them vanishes.
TEST_F(RegisterAllocatorTest, ACopyIsMergedWithTheSourceItOutlives) {
    reg_node_C01* source = new_temp_C01(kWords, 1);
    reg_node_C01* copy = new_temp_C01(kWords, 0);
    defines_C01(copy, source, 1);
    release_C01(source);
    use_value_C01(copy);
    std::vector<int32_t> registers = Colour(2);
    EXPECT_EQ(representative_C01(copy), source);
    EXPECT_GE(registers[0], 0);
    EXPECT_EQ(registers[1], registers[0]);
}

// Two values of a class of one register that live at once cannot both have
// it; the colouring says so.
TEST_F(RegisterAllocatorTest, TemporariesOfOneRegisterThatMeetAreReported) {
    reg_node_C01* first = new_temp_C01(kR0, 1);
    reg_node_C01* second = new_temp_C01(kR0, 1);
    ASSERT_TRUE(has_hard_interference_C01(first, second));
    EXPECT_EQ(Errors([&] { Colour(2); }), "[CgDriver]: cannot coalesce physical regs");
}

TEST(StaticSizeMemoryPoolTest, RecyclingReusesItemsAndOwnsOnlyItsBlocks) {
    CgStaticSizeMemoryPool pool(24, 2);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_TRUE(pool.Owns(a));
    EXPECT_TRUE(pool.Owns(c));
    int outside = 0;
    EXPECT_FALSE(pool.Owns(&outside));
    pool.Recycle();
    EXPECT_EQ(pool.Allocate(), a) << "block order, then address order";
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.BlockCount(), 2u) << "recycling keeps the blocks";
    pool.Return(b);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), c) << "then the items not yet handed out, in order";
    void* d = pool.Allocate();
    EXPECT_EQ(static_cast<char*>(d), static_cast<char*>(c) + 32) << "c's block-mate";
    EXPECT_EQ(pool.BlockCount(), 2u);
    void* e = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 3u) << "a block is added only when every item is taken";
    EXPECT_TRUE(pool.Owns(e));
    pool.Return(d);
    pool.Return(a);
    EXPECT_EQ(pool.Allocate(), a) << "given back items go first, the last first";
    EXPECT_EQ(pool.Allocate(), d);
    EXPECT_NE(pool.Allocate(), e);
    pool.FreeAll();
    EXPECT_EQ(pool.BlockCount(), 0u);
    EXPECT_FALSE(pool.Owns(a));
}

// A large function fills many slabs; once every pool has let go of them their
// pages go back to the system, and the blocks stay usable (as zeros).
TEST(StaticSizeMemoryPoolTest, DroppedSlabPagesComeBackAsZeros) {
    constexpr size_t kItem = 64 << 10;
    constexpr size_t kItems = 640; // 40 MB: past the heap's share, in 20 slabs
    CgStaticSizeMemoryPool pool(kItem, 1);
    for (size_t i = 0; i < kItems; ++i)
        std::memset(pool.Allocate(), 0xA5, kItem);
    pool.FreeAll();
    CgStaticSizeMemoryPool::DropSlabPages();
    size_t zeroed = 0;
    for (size_t i = 0; i < kItems; ++i) {
        char* item = static_cast<char*>(pool.Allocate());
        EXPECT_TRUE(pool.Owns(item));
        zeroed += item[0] == 0 && item[kItem - 1] == 0;
        std::memset(item, 0x5A, kItem);
    }
    EXPECT_GT(zeroed, kItems / 2) << "the slab blocks' pages were given back";
    pool.FreeAll();
}

} // namespace

// A parameter arrives in its argument register and has no other place: a
// variable live beside it must leave that register to it, even when the
// variable would rather have it.
TEST_F(RegisterAllocatorTest, AParameterKeepsItsArgumentRegister) {
    reg_node_C01* fixed = new_temp_C01(kR0, 1);
    release_C01(fixed);
    reg_node_C01* variable = new_regvar_C01(kWords, 1, 0);
    add_spill_cost_C01(variable, 10);
    pref_C01(variable, fixed, 5);
    reg_node_C01* parameter = new_regvar_C01(kR0, 1, 0);
    add_spill_cost_C01(parameter, 10);
    ASSERT_TRUE(has_hard_interference_C01(variable, parameter));
    EXPECT_EQ(assign_colors_C01(), 1) << "every register variable has a register";
    int32_t r0 = get_next_reg_C01();
    get_next_reg_C01();
    get_next_reg_C01();
    EXPECT_EQ(get_regvar_C01(parameter), r0) << "R0, the fixed temporary's";
    EXPECT_NE(get_regvar_C01(variable), r0);
    EXPECT_GE(get_regvar_C01(variable), 0);
}
