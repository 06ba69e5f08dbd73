#include "util/GeBitVector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

GeBitVector Bits(std::initializer_list<uint32_t> bits) {
    GeBitVector v;
    for (uint32_t b : bits)
        v.Set(b);
    return v;
}

std::vector<uint32_t> Members(const GeBitVector& v) {
    std::vector<uint32_t> out;
    for (GeBitVector::Iterator it = v.Begin(); !(it == v.End()); it.Next())
        out.push_back(it.Index());
    return out;
}

TEST(GeBitVector, SingleBitsGrowOnlyWhenSet) {
    GeBitVector v;
    EXPECT_FALSE(v.Test(1000));
    EXPECT_FALSE(v.Clear(1000));
    EXPECT_EQ(v.WordCount(), 0u);
    EXPECT_TRUE(v.IsEmpty());

    EXPECT_TRUE(v.Set(100));
    EXPECT_EQ(v.WordCount(), 4u);
    EXPECT_EQ(v.BitCapacity(), 128u);
    EXPECT_FALSE(v.Set(100)); // already set
    EXPECT_TRUE(v.Test(100));
    EXPECT_FALSE(v.Test(99));
    EXPECT_FALSE(v.Test(101));

    EXPECT_FALSE(v.Clear(500));
    EXPECT_EQ(v.WordCount(), 4u);
    EXPECT_TRUE(v.Clear(100));
    EXPECT_FALSE(v.Clear(100));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.WordCount(), 4u); // clearing never shrinks
}

TEST(GeBitVector, GrowKeepsBitsAndNeverShrinks) {
    GeBitVector v = Bits({3, 40});
    v.Grow(5);
    EXPECT_EQ(v.WordCount(), 5u);
    EXPECT_EQ(Members(v), (std::vector<uint32_t>{3, 40}));
    v.Grow(1);
    EXPECT_EQ(v.WordCount(), 5u);
    v.Reset();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.WordCount(), 5u);
}

struct SizingCase {
    uint32_t bits;
    uint32_t words;
    uint32_t count; // bits set by SetAll
};

class GeBitVectorSizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(GeBitVectorSizing, SetAllHoldsExactlyTheFirstNBits) {
    const SizingCase& c = GetParam();
    GeBitVector v = Bits({200}); // a different size before
    v.SetAll(c.bits);
    EXPECT_EQ(v.WordCount(), c.words);
    EXPECT_EQ(v.Count(), c.count);
    if (c.bits > 0) {
        EXPECT_TRUE(v.Test(c.bits - 1));
        EXPECT_FALSE(v.Test(c.bits));
    }
    GeBitVector expected;
    for (uint32_t i = 0; i < c.bits; ++i)
        expected.Set(i);
    EXPECT_TRUE(v.Equals(expected));
}

TEST_P(GeBitVectorSizing, ClearAllResizesAndClears) {
    const SizingCase& c = GetParam();
    GeBitVector v;
    v.SetAll(300);
    v.ClearAll(c.bits);
    EXPECT_EQ(v.WordCount(), c.words);
    EXPECT_TRUE(v.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeBitVectorSizing,
                         ::testing::Values(SizingCase{0, 0, 0}, SizingCase{1, 1, 1},
                                           SizingCase{31, 1, 31}, SizingCase{32, 1, 32},
                                           SizingCase{40, 2, 40}, SizingCase{64, 2, 64},
                                           SizingCase{65, 3, 65}));

TEST(GeBitVector, SetAllFortyKeepsEightBitsInSecondWord) {
    GeBitVector v;
    v.SetAll(40);
    EXPECT_EQ(v.WordCount(), 2u);
    EXPECT_EQ(Members(v).back(), 39u);
    EXPECT_EQ(v.Count(), 40u);
}

TEST(GeBitVector, AssignComplementLimitsToN) {
    GeBitVector other = Bits({0, 5, 33});
    GeBitVector v;
    v.AssignComplement(other, 40);
    EXPECT_EQ(v.WordCount(), 2u);
    EXPECT_EQ(v.Count(), 37u);
    EXPECT_FALSE(v.Test(0));
    EXPECT_FALSE(v.Test(5));
    EXPECT_FALSE(v.Test(33));
    EXPECT_TRUE(v.Test(39));
    EXPECT_FALSE(v.Test(40));

    // Words the other vector lacks are all ones, cut at n.
    GeBitVector shortOther = Bits({1});
    v.AssignComplement(shortOther, 70);
    EXPECT_EQ(v.WordCount(), 3u);
    EXPECT_EQ(v.Count(), 69u);
    EXPECT_TRUE(v.Test(69));
    EXPECT_FALSE(v.Test(70));

    // Complement of itself.
    GeBitVector self = Bits({2});
    self.AssignComplement(self, 100);
    EXPECT_EQ(self.Count(), 99u);
    EXPECT_FALSE(self.Test(2));
}

TEST(GeBitVector, CopyAndAssignTakeTheOthersSize) {
    GeBitVector big = Bits({1, 100});
    GeBitVector copy(big);
    EXPECT_EQ(copy.WordCount(), 4u);
    EXPECT_TRUE(copy.Equals(big));

    GeBitVector small = Bits({7});
    copy = small;
    EXPECT_EQ(copy.WordCount(), 1u);
    EXPECT_EQ(Members(copy), std::vector<uint32_t>{7});
    copy.Assign(GeBitVector());
    EXPECT_EQ(copy.WordCount(), 0u);
    copy = copy;
    EXPECT_EQ(copy.WordCount(), 0u);

    // The copy is independent.
    GeBitVector a = Bits({3});
    GeBitVector b(a);
    b.Set(4);
    EXPECT_FALSE(a.Test(4));
}

struct AlgebraCase {
    const char* name;
    std::vector<uint32_t> a;
    std::vector<uint32_t> b;
    std::vector<uint32_t> unionBits;
    bool unionChanged;
    std::vector<uint32_t> intersectBits;
    bool intersectChanged;
    std::vector<uint32_t> subtractBits;
    bool subtractChanged;
};

GeBitVector FromList(const std::vector<uint32_t>& bits) {
    GeBitVector v;
    for (uint32_t b : bits)
        v.Set(b);
    return v;
}

TEST(GeBitVector, SetAlgebraReportsChange) {
    const AlgebraCase cases[] = {
        {"disjoint", {1, 2}, {3}, {1, 2, 3}, true, {}, true, {1, 2}, false},
        {"subset", {1, 2, 3}, {2}, {1, 2, 3}, false, {2}, true, {1, 3}, true},
        {"equal", {5}, {5}, {5}, false, {5}, false, {}, true},
        {"other longer", {1}, {1, 100}, {1, 100}, true, {1}, false, {}, true},
        {"this longer, extra words set", {1, 100}, {1}, {1, 100}, false, {1}, true, {100}, true},
        {"empty other", {4, 64}, {}, {4, 64}, false, {}, true, {4, 64}, false},
        {"empty this", {}, {9}, {9}, true, {}, false, {}, false},
    };
    for (const AlgebraCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeBitVector u = FromList(c.a);
        EXPECT_EQ(u.UnionWith(FromList(c.b)), c.unionChanged);
        EXPECT_EQ(Members(u), c.unionBits);

        GeBitVector i = FromList(c.a);
        EXPECT_EQ(i.IntersectWith(FromList(c.b)), c.intersectChanged);
        EXPECT_EQ(Members(i), c.intersectBits);
        EXPECT_EQ(i.WordCount(), FromList(c.a).WordCount()); // never resized

        GeBitVector s = FromList(c.a);
        EXPECT_EQ(s.Subtract(FromList(c.b)), c.subtractChanged);
        EXPECT_EQ(Members(s), c.subtractBits);
    }
}

TEST(GeBitVector, IntersectWithShorterClearsExtraWordsQuietlyWhenZero) {
    GeBitVector longer;
    longer.ClearAll(128);
    longer.Set(3);
    GeBitVector shorter = Bits({3});
    EXPECT_FALSE(longer.IntersectWith(shorter));
    EXPECT_EQ(longer.WordCount(), 4u);
    longer.Set(70);
    EXPECT_TRUE(longer.IntersectWith(shorter));
    EXPECT_FALSE(longer.Test(70));
}

TEST(GeBitVector, SubtractLeavesWordsBeyondTheOther) {
    GeBitVector a = Bits({0, 40});
    GeBitVector b;
    b.SetAll(32);
    EXPECT_TRUE(a.Subtract(b));
    EXPECT_EQ(Members(a), std::vector<uint32_t>{40});
}

TEST(GeBitVector, EqualsIgnoresTrailingZeroWords) {
    GeBitVector longer;
    longer.ClearAll(200);
    longer.Set(5);
    GeBitVector shorter = Bits({5});
    EXPECT_TRUE(longer.Equals(shorter));
    EXPECT_TRUE(shorter.Equals(longer));
    longer.Set(150);
    EXPECT_FALSE(longer.Equals(shorter));
    EXPECT_FALSE(shorter.Equals(longer));
    EXPECT_TRUE(GeBitVector().Equals(GeBitVector()));
    GeBitVector zeros;
    zeros.ClearAll(64);
    EXPECT_TRUE(zeros.Equals(GeBitVector()));
    EXPECT_FALSE(Bits({1}).Equals(Bits({2})));
}

TEST(GeBitVector, IterationVisitsSetBitsInOrder) {
    const std::vector<std::vector<uint32_t>> cases = {
        {},
        {0},
        {31},
        {32},
        {31, 32},
        {0, 31, 32, 63, 64},
        {5, 200},           // zero words in between
        {1, 2, 3, 95, 127}, // last bit of the last word
    };
    for (const std::vector<uint32_t>& bits : cases) {
        GeBitVector v = FromList(bits);
        EXPECT_EQ(Members(v), bits);
        std::vector<uint32_t> ranged;
        for (uint32_t b : v)
            ranged.push_back(b);
        EXPECT_EQ(ranged, bits);
        EXPECT_EQ(v.Count(), bits.size());
    }
}

TEST(GeBitVector, IteratorOverOnlyBitThirtyOneReachesEnd) {
    GeBitVector v = Bits({31});
    GeBitVector::Iterator it = v.Begin();
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.Index(), 31u);
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    EXPECT_TRUE(it == v.End());
    it.Next(); // stays at the end
    EXPECT_TRUE(it.AtEnd());
}

TEST(GeBitVector, IteratorOverEmptyWordsStartsAtEnd) {
    GeBitVector v;
    EXPECT_TRUE(v.Begin() == v.End());
    v.ClearAll(96);
    EXPECT_TRUE(v.Begin() == v.End());
    EXPECT_EQ(v.Count(), 0u);
}

TEST(GeBitVector, CountUsesEveryByte) {
    GeBitVector v;
    for (uint32_t i = 0; i < 96; i += 3)
        v.Set(i);
    EXPECT_EQ(v.Count(), 32u);
    v.SetAll(77);
    EXPECT_EQ(v.Count(), 77u);
}

TEST(GeBitVector, IntersectionAndDifferenceKeepTheFirstWordCount) {
    GeBitVector three = Bits({1, 40, 70});
    GeBitVector one = Bits({1, 2});
    ASSERT_EQ(three.WordCount(), 3u);
    ASSERT_EQ(one.WordCount(), 1u);

    GeBitVector both = three.Intersection(one);
    EXPECT_EQ(both.WordCount(), 3u);
    EXPECT_EQ(Members(both), std::vector<uint32_t>({1}));
    GeBitVector reverse = one.Intersection(three);
    EXPECT_EQ(reverse.WordCount(), 1u);
    EXPECT_EQ(Members(reverse), std::vector<uint32_t>({1}));

    GeBitVector rest = three.Difference(one);
    EXPECT_EQ(rest.WordCount(), 3u);
    EXPECT_EQ(Members(rest), std::vector<uint32_t>({40, 70}));
    EXPECT_EQ(Members(one.Difference(three)), std::vector<uint32_t>({2}));

    // The operands are untouched.
    EXPECT_EQ(Members(three), std::vector<uint32_t>({1, 40, 70}));
    EXPECT_EQ(Members(one), std::vector<uint32_t>({1, 2}));
}

TEST(GeBitVector, IntersectionAndDifferenceWithEmptyAndSelf) {
    GeBitVector v = Bits({3, 33});
    GeBitVector none;
    GeBitVector copy = v.Difference(none);
    EXPECT_TRUE(copy.Equals(v));
    EXPECT_EQ(copy.WordCount(), 2u);
    EXPECT_EQ(none.Difference(v).WordCount(), 0u);

    GeBitVector self = v.Intersection(v);
    EXPECT_EQ(Members(self), std::vector<uint32_t>({3, 33}));
    GeBitVector gone = v.Difference(v);
    EXPECT_EQ(gone.WordCount(), 2u);
    EXPECT_TRUE(gone.IsEmpty());
    EXPECT_EQ(Members(v), std::vector<uint32_t>({3, 33}));
}

TEST(GeBitVector, FusedOperationsMatchTheirSteps) {
    // Operands of one, two and three words in every order of lengths.
    struct Case {
        std::initializer_list<uint32_t> a, b, c;
    };
    const Case cases[] = {
        {{1, 40, 70}, {40}, {2}},          {{1, 40}, {1, 40, 70}, {3, 95}},
        {{5}, {5, 33}, {64, 90}},          {{0, 31, 63}, {}, {31}},
        {{}, {7}, {7, 40}},                {{2, 34, 66}, {2, 34, 66}, {}},
        {{10, 50}, {50, 80}, {10, 51, 81}}, {{}, {}, {}},
    };
    for (const Case& k : cases) {
        GeBitVector a = Bits(k.a), b = Bits(k.b), c = Bits(k.c);
        GeBitVector expected(a);
        expected.Subtract(b);
        expected.UnionWith(c);
        GeBitVector got = Bits({200});
        got.AssignDifferenceUnion(a, b, c);
        EXPECT_EQ(Members(got), Members(expected));
        EXPECT_EQ(got.WordCount(), expected.WordCount());

        // c united with a less b.
        GeBitVector kept(a);
        kept.Subtract(b);
        GeBitVector united(c);
        united.UnionWith(kept);
        GeBitVector fused(c);
        fused.UnionWithDifference(a, b);
        EXPECT_EQ(Members(fused), Members(united));
        EXPECT_EQ(fused.WordCount(), united.WordCount());
    }
}

TEST(GeBitVector, MoveLeavesTheSourceEmpty) {
    GeBitVector v = Bits({3, 70});
    GeBitVector taken(std::move(v));
    EXPECT_EQ(Members(taken), std::vector<uint32_t>({3, 70}));
    EXPECT_EQ(v.WordCount(), 0u);
    GeBitVector other = Bits({1});
    other = std::move(taken);
    EXPECT_EQ(Members(other), std::vector<uint32_t>({3, 70}));
    EXPECT_EQ(other.WordCount(), 3u);
    EXPECT_TRUE(taken.IsEmpty());
    taken.Set(5);
    EXPECT_EQ(Members(taken), std::vector<uint32_t>({5}));
}

} // namespace
