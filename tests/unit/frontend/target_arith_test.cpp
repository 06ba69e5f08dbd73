// The target's integer arithmetic: kinds and limits with the MAXQ sizes,
// mixed-signedness comparison and the 64-bit operations with their flags.

#include "frontend/il_scope_fixture.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"

#include <cstdint>

namespace {

// Runs each test against the front end's global size and signedness settings, with the integer
// limit tables rebuilt before the test body and again after it. Tests may change those globals
// freely as long as TearDown restores them, and must rebuild the tables themselves when they
// change a size midway. Values travel as raw 64-bit patterns, with a kind or a signedness flag
// beside them saying how to read the bits.
class TargetArithTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        compute_int_kind_limits();
    }
    // Undoes what a test may have changed, also after a failed expectation. The sizes go back
    // before the limits are recomputed, because the tables are derived from them; the other order
    // would leave 64-bit long long limits for the next test.
    void TearDown() override {
        gnu_c_mode = FALSE;
        int_kind_is_signed[ik_char] = 0;
        targ_sizeof_long_long = saved_long_long_;
        targ_alignof_long_long = saved_long_long_alignment_;
        compute_int_kind_limits();
        IlScopeTest::TearDown();
    }

    // Splits the value into the low and high 32-bit words that set_integer_constant takes. For -3
    // these are 0xFFFFFFFD and 0xFFFFFFFF. The kind alone decides the meaning, so -1 with an
    // unsigned 64-bit kind stands for 2^64-1.
    static a_constant Integer(int64_t value, an_integer_kind kind) {
        a_constant c;
        set_integer_constant(&c, uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32), kind);
        return c;
    }

    // Captured while the fixture object is constructed, so before SetUp and before a test body can
    // alter the globals.
    uint64_t saved_long_long_ = targ_sizeof_long_long;
    uint8_t saved_long_long_alignment_ = targ_alignof_long_long;
};

TEST_F(TargetArithTest, LimitsFollowTheTargetSizes) {
    EXPECT_EQ(int64_t(int_kind_min_value[ik_int]), -32768);
    EXPECT_EQ(int_kind_max_value[ik_int], 32767u);
    EXPECT_EQ(int_kind_min_value[ik_unsigned_int], 0u);
    EXPECT_EQ(int_kind_max_value[ik_unsigned_int], 65535u);
    EXPECT_EQ(int64_t(int_kind_min_value[ik_long]), INT32_MIN);
    EXPECT_EQ(int_kind_max_value[ik_unsigned_long], 0xFFFFFFFFu);
    EXPECT_EQ(int_kind_max_value[ik_signed_char], 127u);

    // A 64-bit long long gets the full range.
    targ_sizeof_long_long = 8;
    // The tables do not follow the size variable by themselves; without this call they would still
    // hold the earlier limits.
    compute_int_kind_limits();
    EXPECT_EQ(int64_t(int_kind_min_value[ik_long_long]), INT64_MIN);
    EXPECT_EQ(int_kind_max_value[ik_long_long], uint64_t(INT64_MAX));
    EXPECT_EQ(int_kind_max_value[ik_unsigned_long_long], ~uint64_t(0));
}

TEST_F(TargetArithTest, KindsBySizeAndBits) {
    // Two bytes fit both short and int on this target, and the lookup is expected to settle on
    // short.
    EXPECT_EQ(int_kind_for_size_and_alignment(2, targ_alignof_int, TRUE), ik_short);
    EXPECT_EQ(int_kind_for_size_and_alignment(4, targ_alignof_long, FALSE), ik_unsigned_long);
    EXPECT_EQ(int_kind_for_bit_size(16, FALSE), ik_unsigned_short);
    // Only exact widths match: 12 and 24 bits yield no kind rather than being rounded up to 16 or
    // 32.
    EXPECT_EQ(int_kind_for_bit_size(12, TRUE), no_integer_kind);
    EXPECT_EQ(int_kind_for_bit_size(24, TRUE), no_integer_kind);
    // 8 signed bits: plain char when it is signed, but never in GNU modes.
    int_kind_is_signed[ik_char] = 1;
    EXPECT_EQ(int_kind_for_bit_size(8, TRUE), ik_char);
    gnu_c_mode = TRUE;
    EXPECT_EQ(int_kind_for_bit_size(8, TRUE), ik_signed_char);
}

TEST_F(TargetArithTest, ComparisonReadsEachWordInItsSignedness) {
    // Identical bits, yet the left reads as -1 and the right as 2^64-1, so the left is smaller. A
    // plain C++ comparison would convert the signed side and call them equal.
    EXPECT_EQ(compare_int_values(~uint64_t(0), TRUE, ~uint64_t(0), FALSE), -1);
    EXPECT_EQ(compare_int_values(~uint64_t(0), FALSE, 5, TRUE), 1);
    EXPECT_EQ(compare_int_values(uint64_t(-3), TRUE, uint64_t(-2), TRUE), -1);
    a_constant minus_one = Integer(-1, ik_int);
    a_constant all_ones = Integer(-1, ik_unsigned_long_long);
    EXPECT_EQ(compare_integer_constants(&minus_one, &all_ones), -1);
    EXPECT_EQ(compare_constant_with_unsigned(&minus_one, 0), -1);
    EXPECT_EQ(compare_constant_with_integer(&all_ones, -1), 1);
}

TEST_F(TargetArithTest, BitsNeeded) {
    struct Case {
        int64_t value;
        an_integer_kind kind;
        // Non-negative values count no sign bit, while negative ones do: 2 needs two bits (10), -2
        // needs two (10) and -3 needs three (101). Zero still takes one bit.
        int bits;
    } cases[] = {
        {0, ik_int, 1},  {1, ik_int, 1}, {-1, ik_int, 1},  {-2, ik_int, 2},
        {-3, ik_int, 3}, {2, ik_int, 2}, {255, ik_int, 8}, {-1, ik_unsigned_long_long, 64},
    };
    for (const Case& c : cases) {
        a_constant constant = Integer(c.value, c.kind);
        EXPECT_EQ(num_bits_for_integer_constant(&constant), c.bits) << c.value;
    }
}

TEST_F(TargetArithTest, OverflowFlags) {
    struct Case {
        const char* what;
        // The first argument is both left operand and result; the last receives the overflow flag.
        void (*op)(uint64_t*, uint64_t, a_boolean, a_boolean*);
        uint64_t a, b;
        a_boolean is_signed;
        // On overflow the low 64 bits are kept, so 2^62 * 2 gives the pattern of INT64_MIN.
        // Division and remainder by zero yield 0 with the flag set. INT64_MIN / -1 overflows, but
        // its remainder is 0 and raises no flag.
        uint64_t result;
        a_boolean flag;
    } cases[] = {
        {"signed add", add_int_values, uint64_t(INT64_MAX), 1, TRUE, uint64_t(INT64_MIN), TRUE},
        {"unsigned add carry", add_int_values, ~uint64_t(0), 1, FALSE, 0, TRUE},
        {"signed add mixed signs", add_int_values, uint64_t(-5), 3, TRUE, uint64_t(-2), FALSE},
        {"signed subtract", subtract_int_values, uint64_t(INT64_MIN), 1, TRUE, uint64_t(INT64_MAX),
         TRUE},
        {"unsigned borrow", subtract_int_values, 1, 2, FALSE, ~uint64_t(0), TRUE},
        {"signed multiply", multiply_int_values, uint64_t(1) << 62, 2, TRUE, uint64_t(INT64_MIN),
         TRUE},
        {"-1 * min", multiply_int_values, uint64_t(-1), uint64_t(INT64_MIN), TRUE,
         uint64_t(INT64_MIN), TRUE},
        {"-1 * max", multiply_int_values, uint64_t(-1), uint64_t(INT64_MAX), TRUE,
         uint64_t(-INT64_MAX), FALSE},
        {"negative * negative", multiply_int_values, uint64_t(-4), uint64_t(-5), TRUE, 20, FALSE},
        {"unsigned multiply", multiply_int_values, uint64_t(1) << 63, 2, FALSE, 0, TRUE},
        {"divide min by -1", divide_int_values, uint64_t(INT64_MIN), uint64_t(-1), TRUE,
         uint64_t(INT64_MIN), TRUE},
        {"divide by zero", divide_int_values, 7, 0, TRUE, 0, TRUE},
        {"divide truncates to zero", divide_int_values, uint64_t(-7), 2, TRUE, uint64_t(-3), FALSE},
        {"remainder by -1", remainder_int_values, uint64_t(INT64_MIN), uint64_t(-1), TRUE, 0,
         FALSE},
        {"remainder sign of dividend", remainder_int_values, uint64_t(-7), 2, TRUE, uint64_t(-1),
         FALSE},
        {"remainder by zero", remainder_int_values, 7, 0, FALSE, 0, TRUE},
    };
    for (const Case& c : cases) {
        uint64_t value = c.a;
        // Starts as the opposite of the expected flag, so an operation that leaves it unwritten
        // fails, including when no overflow is expected.
        a_boolean flag = !c.flag;
        c.op(&value, c.b, c.is_signed, &flag);
        EXPECT_EQ(value, c.result) << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
    }
}

TEST_F(TargetArithTest, MixedSignednessAddressArithmetic) {
    // A signed offset plus an unsigned step that wraps below zero.
    uint64_t value = uint64_t(-2);
    a_boolean overflow = FALSE;
    add_int_values_mixed(&value, TRUE, 1, FALSE, &overflow);
    EXPECT_EQ(int64_t(value), -1);
    EXPECT_FALSE(overflow);
    value = 5;
    // 5 - (-3) is 8; the right operand's bits must be read as signed, since as unsigned they would
    // be close to 2^64.
    subtract_int_values_mixed(&value, TRUE, uint64_t(-3), TRUE, &overflow);
    EXPECT_EQ(value, 8u);
    EXPECT_FALSE(overflow);
    // An unsigned value minus a negative signed one.
    value = ~uint64_t(0);
    // The exact result is 2^64, one more than an unsigned 64-bit value can hold.
    subtract_int_values_mixed(&value, FALSE, uint64_t(-1), TRUE, &overflow);
    EXPECT_TRUE(overflow);
    uint64_t negated = uint64_t(INT64_MIN);
    negate_integer_value(&negated, &overflow);
    EXPECT_TRUE(overflow);
}

TEST_F(TargetArithTest, Shifts) {
    uint64_t value = uint64_t(1) << 62;
    a_boolean overflow = FALSE;
    // Moves the bit from position 62 to 63, which is not an overflow because nothing leaves the
    // word. The next shift pushes it out, leaving 0.
    shift_left_with_overflow(&value, 1, &overflow);
    EXPECT_FALSE(overflow);
    shift_left_with_overflow(&value, 1, &overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(value, 0u);
    value = 5;
    // A zero count must also clear the flag left set by the previous shift. It is an edge case
    // because a lost-bits test using value >> (64 - count) would shift by the full width, which
    // C++ leaves undefined.
    shift_left_with_overflow(&value, 0, &overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(value, 5u);

    value = uint64_t(-8);
    // The third argument picks the fill: TRUE copies the sign bit and gives -4, while FALSE below
    // brings in a zero and gives a large positive value.
    shift_right_int_value(&value, 1, TRUE, TRUE);
    EXPECT_EQ(int64_t(value), -4);
    value = uint64_t(-8);
    shift_right_int_value(&value, 1, FALSE, TRUE);
    EXPECT_EQ(value, uint64_t(-8) >> 1);

    uint64_t mask = 0;
    // The full width is the edge case, as (1 << 64) - 1 is undefined in C++. The second call shows
    // that the old mask is replaced.
    low_bits_mask(&mask, 64);
    EXPECT_EQ(mask, ~uint64_t(0));
    low_bits_mask(&mask, 3);
    EXPECT_EQ(mask, 7u);
}

TEST_F(TargetArithTest, DecimalTextFollowsTheType) {
    // The magnitude 2^63 has no positive int64_t counterpart, so negating it as a signed value
    // before printing would overflow.
    a_constant negative = Integer(INT64_MIN, ik_long_long);
    EXPECT_STREQ(integer_constant_text(&negative), "-9223372036854775808");
    a_constant large = Integer(-1, ik_unsigned_long_long);
    EXPECT_STREQ(integer_constant_text(&large), "18446744073709551615");
    // Above INT32_MAX but below 2^32, so the text must come from an unsigned reading.
    EXPECT_STREQ(ulong_to_text(4000000000ul), "4000000000");
}

} // namespace
