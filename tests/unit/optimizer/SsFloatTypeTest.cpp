/*
 * Checks emulated floating-point arithmetic bit for bit: operands are built from raw images, run
 * through SsValue operations, and both the resulting image and the exception flags are compared.
 * Rounding direction and denormal support belong to the type object, so a test chooses a behaviour
 * by choosing an entry of singles or doubles, or the flushing type. The first tests use tables of
 * chosen edge cases; the last ones feed random images to the host's own arithmetic and to
 * SsFloatType and expect agreement. The host comparison depends on its order: set the host
 * rounding, clear its flags, compute, read the flags, restore rounding to nearest, and then run
 * the emulation.
 */
#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using sstest::Bits;
using sstest::FloatBits;
using sstest::InternalErrors;

constexpr uint32_t O = SsFlagOverflow;
constexpr uint32_t U = SsFlagUnderflow;
constexpr uint32_t Z = SsFlagDivideByZero;
constexpr uint32_t I = SsFlagInvalid;
constexpr uint32_t X = SsFlagInexact;

// Single and double formats with each rounding direction (0 toward zero,
// 1 to nearest, 2 toward plus infinity, 3 toward minus infinity).
const SsFloatType singles[4] = {
    {32, 8, true, 0}, {32, 8, true, 1}, {32, 8, true, 2}, {32, 8, true, 3}};
const SsFloatType doubles[4] = {
    {64, 11, true, 0}, {64, 11, true, 1}, {64, 11, true, 2}, {64, 11, true, 3}};
// Index 1 is rounding to nearest, so tests that use these two names do not exercise directed
// rounding.
const SsFloatType& single = singles[1];
const SsFloatType& double_ = doubles[1];
// The false third argument turns denormals off: results between zero and the smallest normal
// number, 0x00800000, must become one or the other.
const SsFloatType flushing(32, 8, false, 1);

const SsIntegralType s16(16, true), u16(16, false), s32(32, true), s64(64, true), u64(64, false),
    s128(128, true), u8(8, false);

// The left operand is taken by value, so the compound assignment changes a copy and the caller's
// value stays as it was. The returned copy carries the flags of the operation along with its
// value.
SsValue Apply(char operation, SsValue a, const SsValue& b) {
    switch (operation) {
    case '+':
        a.AddAssign(b);
        break;
    case '-':
        a.SubAssign(b);
        break;
    case '*':
        a.MulAssign(b);
        break;
    // Every character other than '+', '-' and '*' divides, so a mistyped operation in a table
    // would run as a division.
    default:
        a.DivAssign(b);
        break;
    }
    return a;
}

// Operands and result are raw images, held in the low 32 bits when width is 32. The rounding
// member indexes singles or doubles directly and must stay within 0 to 3.
struct ArithmeticCase {
    int width;
    int rounding;
    uint64_t a;
    char operation;
    uint64_t b;
    uint64_t result;
    uint32_t flags;
};

TEST(SsFloatType, ArithmeticEdgeCases) {
    // Half a unit in the last place of 1.0 is 2^-24, so adding 0x33800000 is a tie that stays at
    // the even 0x3F800000, while 0x33C00000 (1.5 * 2^-24) goes up to 0x3F800001. Exact denormal
    // results raise no underflow: 0x00800000 / 2 is 0x00400000 with flags 0. Tininess is judged
    // after rounding: 0x007FFFFF * 0x3F800001 lies just below the smallest normal number, rounds
    // up to it and gives X without U.
    const ArithmeticCase cases[] = {
        {32, 1, 0x3F800000, '/', 0x40400000, 0x3EAAAAAB, X},
        {32, 1, 0x7F000000, '*', 0x40000000, 0x7F800000, O | X},
        {32, 1, 0x3F800000, '/', 0x00000000, 0x7F800000, Z},
        {32, 1, 0x3F800000, '/', 0x80000000, 0xFF800000, Z},
        {32, 1, 0x00000000, '/', 0x00000000, 0x7FFFFFFF, I},
        {32, 1, 0x7F800000, '+', 0xFF800000, 0x7FFFFFFF, I},
        {32, 1, 0x7F800000, '-', 0x7F800000, 0x7FFFFFFF, I},
        {32, 1, 0x7F800000, '*', 0x00000000, 0x7FFFFFFF, I},
        {32, 1, 0x80000000, '*', 0xFF800000, 0x7FFFFFFF, I},
        {32, 1, 0x7F800000, '/', 0xFF800000, 0x7FFFFFFF, I},
        {32, 1, 0x3F800000, '/', 0x7F800000, 0x00000000, 0},
        {32, 1, 0xBF800000, '/', 0x7F800000, 0x80000000, 0},
        {32, 1, 0x7F800000, '/', 0xC0000000, 0xFF800000, 0},
        {32, 1, 0x7F800000, '+', 0x7F800000, 0x7F800000, 0},
        {32, 1, 0x3F800000, '-', 0xFF800000, 0x7F800000, 0},
        // Ties and directed rounding: 1 + 2^-24 and -1 - 2^-24.
        {32, 0, 0x3F800000, '+', 0x33800000, 0x3F800000, X},
        {32, 1, 0x3F800000, '+', 0x33800000, 0x3F800000, X},
        {32, 2, 0x3F800000, '+', 0x33800000, 0x3F800001, X},
        {32, 3, 0x3F800000, '+', 0x33800000, 0x3F800000, X},
        {32, 0, 0xBF800000, '+', 0xB3800000, 0xBF800000, X},
        {32, 1, 0xBF800000, '+', 0xB3800000, 0xBF800000, X},
        {32, 2, 0xBF800000, '+', 0xB3800000, 0xBF800000, X},
        {32, 3, 0xBF800000, '+', 0xB3800000, 0xBF800001, X},
        {32, 1, 0x3F800000, '+', 0x33C00000, 0x3F800001, X},
        {32, 1, 0x3F800001, '+', 0x33800000, 0x3F800002, X},
        {32, 1, 0x3F800000, '-', 0x33800000, 0x3F7FFFFF, 0},
        {32, 1, 0x3F800000, '-', 0x33000000, 0x3F800000, X},
        {32, 0, 0x3F800000, '-', 0x33000000, 0x3F7FFFFF, X},
        {32, 2, 0x3F800000, '-', 0x33000000, 0x3F800000, X},
        {32, 3, 0x3F800000, '-', 0x33000000, 0x3F7FFFFF, X},
        // Overflow gives infinity or the largest number by direction and sign.
        {32, 0, 0x7F7FFFFF, '*', 0x40000000, 0x7F7FFFFF, O | X},
        {32, 1, 0x7F7FFFFF, '*', 0x40000000, 0x7F800000, O | X},
        {32, 2, 0x7F7FFFFF, '*', 0x40000000, 0x7F800000, O | X},
        {32, 3, 0x7F7FFFFF, '*', 0x40000000, 0x7F7FFFFF, O | X},
        {32, 0, 0xFF7FFFFF, '*', 0x40000000, 0xFF7FFFFF, O | X},
        {32, 1, 0xFF7FFFFF, '*', 0x40000000, 0xFF800000, O | X},
        {32, 2, 0xFF7FFFFF, '*', 0x40000000, 0xFF7FFFFF, O | X},
        {32, 3, 0xFF7FFFFF, '*', 0x40000000, 0xFF800000, O | X},
        {32, 1, 0x7F7FFFFF, '+', 0x73000000, 0x7F800000, O | X}, // max + half an ulp
        {32, 1, 0x7F7FFFFF, '+', 0x72800000, 0x7F7FFFFF, X},
        // Signs of zeros.
        {32, 1, 0x00000000, '+', 0x80000000, 0x00000000, 0},
        {32, 3, 0x00000000, '+', 0x80000000, 0x80000000, 0},
        {32, 1, 0x80000000, '+', 0x80000000, 0x80000000, 0},
        {32, 1, 0x80000000, '-', 0x00000000, 0x80000000, 0},
        {32, 1, 0x3F800000, '-', 0x3F800000, 0x00000000, 0},
        {32, 3, 0x3F800000, '-', 0x3F800000, 0x80000000, 0},
        {32, 1, 0x80000000, '*', 0x40A00000, 0x80000000, 0},
        {32, 1, 0x00000000, '/', 0xC0000000, 0x80000000, 0},
        {32, 1, 0x80000000, '+', 0x3F800000, 0x3F800000, 0},
        // Denormals and underflow.
        {32, 1, 0x00800000, '/', 0x40000000, 0x00400000, 0},
        {32, 1, 0x00000001, '/', 0x40000000, 0x00000000, U | X},
        {32, 1, 0x00000003, '/', 0x40000000, 0x00000002, U | X},
        {32, 1, 0x00000001, '*', 0x3F400000, 0x00000001, U | X},
        {32, 1, 0x007FFFFF, '*', 0x3F800001, 0x00800000, X},
        {32, 1, 0x00000001, '+', 0x00000001, 0x00000002, 0},
        {32, 1, 0x00800000, '-', 0x00000001, 0x007FFFFF, 0},
        {32, 1, 0x00400000, '*', 0x40800000, 0x01000000, 0},
        {32, 1, 0x00000001, '*', 0x00000001, 0x00000000, U | X},
        {32, 0, 0x00000001, '/', 0x40000000, 0x00000000, U | X},
        {32, 2, 0x00000001, '*', 0x00000001, 0x00000001, U | X},
        {32, 3, 0x80000001, '*', 0x00000001, 0x80000001, U | X},
        {32, 0, 0x80000001, '*', 0x00000001, 0x80000000, U | X},
        {32, 1, 0x00FFFFFF, '-', 0x00800001, 0x007FFFFE, 0},
        // NaN operands are the result, the left one first.
        {32, 1, 0x7FC00001, '+', 0x3F800000, 0x7FC00001, 0},
        {32, 1, 0x3F800000, '+', 0xFFC00002, 0xFFC00002, 0},
        {32, 1, 0x7FC00001, '*', 0xFFC00002, 0x7FC00001, 0},
        {32, 1, 0x7FC00001, '/', 0x00000000, 0x7FC00001, 0},
        {32, 1, 0x7F800001, '-', 0x7F800000, 0x7F800001, 0},
        // Double format.
        {64, 1, 0x3FF0000000000000, '/', 0x4024000000000000, 0x3FB999999999999A, X},
        {64, 0, 0x3FF0000000000000, '/', 0x4024000000000000, 0x3FB9999999999999, X},
        {64, 2, 0x3FF0000000000000, '/', 0x4024000000000000, 0x3FB999999999999A, X},
        {64, 1, 0x0000000000000001, '*', 0x3FE0000000000000, 0x0000000000000000, U | X},
        {64, 1, 0x3FF0000000000000, '+', 0x3CA0000000000000, 0x3FF0000000000000, X},
        {64, 2, 0x3FF0000000000000, '+', 0x3CA0000000000000, 0x3FF0000000000001, X},
        {64, 1, 0x7FEFFFFFFFFFFFFF, '*', 0x4000000000000000, 0x7FF0000000000000, O | X},
        {64, 1, 0x0010000000000000, '/', 0x4000000000000000, 0x0008000000000000, 0},
    };
    for (const ArithmeticCase& c : cases) {
        // A width other than 32 selects the double format. Both operands get the same type object,
        // because the rounding direction under test comes from there.
        const SsFloatType* type = c.width == 32 ? &singles[c.rounding] : &doubles[c.rounding];
        SsValue result = Apply(c.operation, FloatBits(type, c.a), FloatBits(type, c.b));
        // Comparing images rather than values tells -0 from +0 and also checks which NaN comes
        // back; a floating comparison could do neither.
        EXPECT_EQ(Bits(result), c.result)
            << std::hex << c.a << " " << c.operation << " " << c.b << " rounding " << c.rounding;
        // Exact equality also catches a flag raised without need, such as X on an exact quotient.
        EXPECT_EQ(result.Flags(), c.flags)
            << std::hex << c.a << " " << c.operation << " " << c.b << " rounding " << c.rounding;
    }
}

TEST(SsFloatType, InfinityWithOverflowFlagShowsAsLargestUnderDirectedRounding) {
    // The largest finite single without any flag, read at the end to show that its own image is
    // the same one a flagged infinity is given.
    SsValue big = FloatBits(&singles[0], 0x7F7FFFFF);
    // Infinity from elsewhere (division by zero) keeps its image.
    SsValue infinite = Apply('/', FloatBits(&singles[0], 0x3F800000), FloatBits(&singles[0], 0));
    EXPECT_TRUE(infinite.IsInfinity());
    EXPECT_EQ(Bits(infinite), 0x7F800000u);
    // With the overflow flag it reads as the largest number.
    SsValue flagged = FloatBits(&singles[0], 0x7F800000);
    // Sets the flag directly on the payload, which separates the effect of reading the image from
    // the multiplication that would normally raise it.
    SsAbstractType::SetFlags(flagged.Payload(), O);
    // The stored value is still infinity; only the image produced from it changes. Code that asks
    // IsInfinity and code that reads bits can therefore disagree about the same value.
    EXPECT_TRUE(flagged.IsInfinity());
    EXPECT_EQ(Bits(flagged), 0x7F7FFFFFu);
    EXPECT_EQ(Bits(big), 0x7F7FFFFFu);
    // Rounding toward plus infinity never takes a negative overflow to minus infinity, so the
    // flagged value reads as 0xFF7FFFFF. The positive value below rounds outward in the same
    // direction and keeps the infinity image.
    SsValue negative = FloatBits(&singles[2], 0xFF800000);
    SsAbstractType::SetFlags(negative.Payload(), O);
    EXPECT_EQ(Bits(negative), 0xFF7FFFFFu);
    SsValue positive = FloatBits(&singles[2], 0x7F800000);
    SsAbstractType::SetFlags(positive.Payload(), O);
    EXPECT_EQ(Bits(positive), 0x7F800000u);
}

TEST(SsFloatType, WithoutDenormals) {
    // 2^-126 / 2 is 2^-127, which would need a denormal. The arithmetic result is zero with X
    // alone, unlike the read from bytes below, which reports U as well.
    SsValue half = Apply('/', FloatBits(&flushing, 0x00800000), FloatBits(&flushing, 0x40000000));
    EXPECT_EQ(Bits(half), 0u);
    EXPECT_EQ(half.Flags(), X);
    // Starts from a nonzero value so that the zero seen after FromBytes must come from the bytes.
    SsValue read = FloatBits(&flushing, 0x00800000);
    // The bytes are most significant first, giving 0x00400000, exactly half the smallest normal
    // number. The tie goes to zero.
    const uint8_t denormalHalf[4] = {0x00, 0x40, 0x00, 0x00};
    flushing.FromBytes(read.Payload(), denormalHalf);
    EXPECT_EQ(Bits(read), 0u);
    EXPECT_EQ(read.Flags(), U | X);
    // 0x00600000 is three quarters of the smallest normal number, so it is nearer to 0x00800000
    // than to zero and is rounded up.
    const uint8_t denormalThreeQuarters[4] = {0x00, 0x60, 0x00, 0x00};
    read.ClearOverflow();
    flushing.FromBytes(read.Payload(), denormalThreeQuarters);
    EXPECT_EQ(Bits(read), 0x00800000u);
    // A new value starts at zero. With denormals off, its neighbours are the smallest normal
    // numbers of either sign, not 0x00000001 and 0x80000001.
    SsValue up(&flushing), down(&flushing);
    up.Increment();
    down.Decrement();
    EXPECT_EQ(Bits(up), 0x00800000u);
    EXPECT_EQ(Bits(down), 0x80800000u);
}

// The step is one unit in the last place at the value's own exponent, not a move to the next
// image. For 1.0 it is 2^-23, so decrementing gives 1 - 2^-23 = 0x3F7FFFFE and skips 0x3F7FFFFF,
// because numbers just below 1.0 lie 2^-24 apart. Infinity and NaN stay unchanged, and stepping up
// from the largest number overflows with O and X.
TEST(SsFloatType, IncrementAndDecrement) {
    struct Case {
        uint32_t value;
        bool increment;
        uint32_t result;
        uint32_t flags;
    };
    const Case cases[] = {
        {0x3F800000, true, 0x3F800001, 0},     {0x3F800000, false, 0x3F7FFFFE, 0},
        {0x00000000, true, 0x00000001, 0},     {0x00000000, false, 0x80000001, 0},
        {0x80000001, true, 0x00000000, 0},     {0x007FFFFF, true, 0x00800000, 0},
        {0x7F7FFFFF, true, 0x7F800000, O | X}, {0xBF800000, true, 0xBF7FFFFE, 0},
        {0x7F800000, true, 0x7F800000, 0},     {0x7FC00000, false, 0x7FC00000, 0},
    };
    for (const Case& c : cases) {
        SsValue value = FloatBits(&single, c.value);
        if (c.increment)
            value.Increment();
        else
            value.Decrement();
        EXPECT_EQ(Bits(value), c.result) << std::hex << c.value;
        EXPECT_EQ(value.Flags(), c.flags) << std::hex << c.value;
    }
}

// Results stay in the floating format, so the sign of zero matters: the roof of -0.5 is -0. For
// -8388607.5 (0xCAFFFFFF) the floor is -8388608, where the fraction carries into the next exponent
// and gives 0xCB000000.
TEST(SsFloatType, FloorAndRoof) {
    struct Case {
        uint32_t value;
        uint32_t floor;
        uint32_t roof;
    };
    const Case cases[] = {
        {0x40200000, 0x40000000, 0x40400000}, // 2.5
        {0xC0200000, 0xC0400000, 0xC0000000}, // -2.5
        {0xBF000000, 0xBF800000, 0x80000000}, // -0.5
        {0x3F000000, 0x00000000, 0x3F800000}, // 0.5
        {0x80000000, 0x80000000, 0x80000000}, // -0.0
        {0x501502F9, 0x501502F9, 0x501502F9}, // 1e10
        {0x8DA24260, 0xBF800000, 0x80000000}, // -1e-30
        {0x00000001, 0x00000000, 0x3F800000}, {0xFF800000, 0xFF800000, 0xFF800000},
        {0x7FC00000, 0x7FC00000, 0x7FC00000}, {0xCB7FFFFF, 0xCB7FFFFF, 0xCB7FFFFF}, // -16777215
        {0xCAFFFFFF, 0xCB000000, 0xCAFFFFFE},                                       // -8388607.5
    };
    for (const Case& c : cases) {
        SsValue floor = FloatBits(&single, c.value);
        // Copied before either call, since both operations work in place on the payload.
        SsValue roof = floor;
        single.FloorAssign(floor.Payload());
        single.RoofAssign(roof.Payload());
        EXPECT_EQ(Bits(floor), c.floor) << std::hex << c.value;
        EXPECT_EQ(Bits(roof), c.roof) << std::hex << c.value;
        // Dropping a fraction here is not reported as inexact, so the combined flags must be zero
        // even for 2.5.
        EXPECT_EQ(floor.Flags() | roof.Flags(), 0u) << std::hex << c.value;
    }
}

// Conversion truncates toward zero although the source type rounds to nearest, so 3.99 becomes 3.
// A value that does not fit gives 0 with I, never the nearest limit. The range applies to the
// truncated value, which is why -0.5 converts to u16 as 0 without a flag while -1 is refused. A
// lost fraction does not raise X.
TEST(SsFloatType, ConversionToIntegers) {
    struct Case {
        const SsFloatType* from;
        uint64_t bits;
        const SsIntegralType* to;
        // Expected results are decimal text because the 128-bit case, 1e20, does not fit a 64-bit
        // integer.
        const char* result;
        uint32_t flags;
    };
    const Case cases[] = {
        {&single, 0x407F5C29, &s16, "3", 0},      // 3.99
        {&single, 0xC07F5C29, &s16, "-3", 0},     // -3.99
        {&single, 0xBF000000, &s16, "0", 0},      // -0.5
        {&single, 0xBF000000, &u16, "0", 0},      // -0.5
        {&single, 0x471C4000, &s16, "0", I},      // 40000
        {&single, 0x471C4000, &u16, "40000", 0},  // 40000
        {&single, 0xBF800000, &u16, "0", I},      // -1
        {&single, 0x7FFFFFFF, &s16, "0", I},      // NaN
        {&single, 0x7F800000, &s32, "0", I},      // infinity
        {&single, 0xFF800000, &s32, "0", I},      // minus infinity
        {&single, 0xC7000000, &s16, "-32768", 0}, // -32768
        {&single, 0x47000000, &s16, "0", I},      // 32768
        {&single, 0x477FFF00, &u16, "65535", 0},  // 65535
        {&single, 0x47800000, &u16, "0", I},      // 65536
        {&single, 0x437F0000, &u8, "255", 0},
        {&double_, 0x43E0000000000000, &s64, "0", I}, // 2^63
        {&double_, 0x43E0000000000000, &u64, "9223372036854775808", 0},
        {&double_, 0xC3E0000000000000, &s64, "-9223372036854775808", 0},
        {&double_, 0x43EFFFFFFFFFFFFF, &u64, "18446744073709549568", 0},
        {&double_, 0x4415AF1D78B58C40, &s128, "100000000000000000000", 0}, // 1e20
        {&double_, 0x0000000000000001, &s32, "0", 0},
    };
    for (const Case& c : cases) {
        SsValue result = FloatBits(c.from, c.bits).ConvertTo(c.to);
        EXPECT_EQ(sstest::Decimal(result), c.result) << std::hex << c.bits;
        EXPECT_EQ(result.Flags(), c.flags) << std::hex << c.bits;
    }
    // InternalErrors runs the lambda and hands back the reported error text, so a refused call can
    // be checked like an ordinary result.
    EXPECT_EQ(InternalErrors([] {
                  SsValue v = FloatBits(&single, 0x3F800000);
                  single.CastTo(v.Payload(), &double_, v.Payload());
              }),
              "float castto oper1");
}

TEST(SsFloatType, ConversionFromIntegersAndOtherFormats) {
    struct Case {
        const SsAbstractType* from;
        const char* text; // decimal or hexadecimal text of the source value
        const SsFloatType* to;
        uint64_t result;
        uint32_t flags;
    };
    // The destination type decides the rounding: 1e300 held in the nearest-rounding double becomes
    // infinity in single but 0x7F7FFFFF in singles[0]. 16777217 is 2^24 + 1, halfway between two
    // singles, so rounding to nearest gives the even 0x4B800000 and rounding up gives 0x4B800001.
    // Widening is exact and raises nothing.
    const Case cases[] = {
        {&s64, "9223372036854775807", &single, 0x5F000000, X},
        {&u64, "18446744073709551615", &single, 0x5F800000, X},
        {&u64, "18446744073709551615", &double_, 0x43F0000000000000, X},
        {&s64, "-1", &single, 0xBF800000, 0},
        {&s64, "-9223372036854775808", &double_, 0xC3E0000000000000, 0},
        {&s128, "-170141183460469231731687303715884105728", &single, 0xFF000000, 0},
        {&u8, "255", &single, 0x437F0000, 0},
        {&s32, "16777217", &single, 0x4B800000, X},
        {&s32, "16777217", &singles[2], 0x4B800001, X},
        {&s32, "-16777217", &singles[0], 0xCB800000, X},
        {&double_, "1e300", &single, 0x7F800000, O | X},
        {&double_, "1e300", &singles[0], 0x7F7FFFFF, O | X},
        {&double_, "0.1", &single, 0x3DCCCCCD, X},
        {&double_, "0.1", &singles[3], 0x3DCCCCCC, X},
        {&double_, "4.9e-324", &single, 0x00000000, U | X},
        {&double_, "-1.1754942e-38", &single, 0x807FFFFF, U | X},
        {&single, "1.4e-45", &double_, 0x36A0000000000000, 0},
        {&single, "-NaN", &double_, 0x7FFFFFFFFFFFFFFF, 0},
        {&double_, "3.0", &double_, 0x4008000000000000, 0},
    };
    for (const Case& c : cases) {
        SsValue source = SsValue::FromText(c.from, c.text);
        SsValue result = source.ConvertTo(c.to);
        EXPECT_EQ(Bits(result), c.result) << c.text;
        // These are the flags of the conversion alone. The text "1.4e-45" is itself not exact in
        // single, yet the widened result must have no flags.
        EXPECT_EQ(result.Flags(), c.flags) << c.text;
    }
    // NaNs stay NaNs in a narrower format, also when their set fraction
    // bits do not fit it.
    SsValue quiet = FloatBits(&double_, 0x7FF8000000000000).ConvertTo(&single);
    EXPECT_EQ(Bits(quiet), 0x7FC00000u);
    // The only set fraction bit is the lowest of 52 and is lost when 23 remain. A plain cut would
    // leave a zero fraction, which means infinity; the expected image instead has the top fraction
    // bit set and keeps the sign.
    SsValue low = FloatBits(&double_, 0xFFF0000000000001).ConvertTo(&single);
    EXPECT_TRUE(low.IsNaN());
    EXPECT_EQ(Bits(low), 0xFFC00000u);
    EXPECT_EQ(Bits(FloatBits(&single, 0x7FC00000).ConvertTo(&double_)), 0x7FF8000000000000u);

    SsValue set(&single);
    // 2^24 + 1 needs 25 significant bits, one more than a single holds, so even this plain setter
    // rounds and must report X.
    set.SetInt(16777217);
    EXPECT_EQ(Bits(set), 0x4B800000u);
    EXPECT_EQ(set.Flags(), X);
    set.ClearOverflow();
    // The two words are read together as a signed number: all bits set is -1, not 2^64 - 1.
    set.SetInt64(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(Bits(set), 0xBF800000u);
    // Here the same bit pattern is unsigned, so 2^32 - 1 rounds up to 2^32, which is 0x4F800000.
    single.SetUnsigned(set.Payload(), 0xFFFFFFFF);
    EXPECT_EQ(Bits(set), 0x4F800000u);
}

TEST(SsFloatType, ComparisonsAndQueries) {
    SsValue nan = FloatBits(&single, 0x7FC00000);
    SsValue one = FloatBits(&single, 0x3F800000);
    SsValue two = FloatBits(&single, 0x40000000);
    SsValue minusOne = FloatBits(&single, 0xBF800000);
    SsValue minusTwo = FloatBits(&single, 0xC0000000);
    SsValue zero = FloatBits(&single, 0);
    // Negation has to flip the sign bit even of zero; subtracting from zero would give +0 when
    // rounding to nearest.
    SsValue minusZero = SsValue(&single).Negate();
    SsValue tiny = FloatBits(&single, 1);
    SsValue infinity = FloatBits(&single, 0x7F800000);

    EXPECT_EQ(Bits(minusZero), 0x80000000u);
    // Numeric comparison treats both zeros as equal, while the representation functions tell them
    // apart and put -0 first.
    EXPECT_TRUE(minusZero == zero);
    EXPECT_FALSE(minusZero.IsRepresentationEqual(zero));
    EXPECT_TRUE(minusZero.IsRepresentationLessThan(zero));
    EXPECT_FALSE(minusZero < zero);
    EXPECT_TRUE(minusZero.IsNegative() && minusZero.IsZero());

    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    // A NaN is unordered, so the four relations are false on either side. Writing one relation as
    // the negation of another, such as >= as not <, would break this.
    EXPECT_FALSE(nan < one || nan <= one || nan > one || nan >= one);
    EXPECT_FALSE(one < nan || one <= nan || one > nan || one >= nan);
    EXPECT_TRUE(nan.IsRepresentationEqual(nan));
    EXPECT_TRUE(nan.IsNaN() && !nan.IsInfinity());

    EXPECT_TRUE(minusTwo < minusOne && minusOne < zero && zero < tiny && tiny < one && one < two &&
                two < infinity);
    EXPECT_TRUE(minusOne <= minusOne && minusOne >= minusOne && two > one && two >= one);
    // Representation order still follows the numbers for negative values. Comparing the images as
    // unsigned integers would not: 0xC0000000 for -2 is greater than 0xBF800000 for -1.
    EXPECT_TRUE(minusTwo.IsRepresentationLessThan(minusOne));
    EXPECT_TRUE(minusOne.IsRepresentationLessThan(one));
    EXPECT_TRUE(one.IsRepresentationLessThan(two));
    EXPECT_FALSE(two.IsRepresentationLessThan(one));

    SsValue minusInfinity(&single);
    // The extremes of a floating type are the infinities, not the largest finite numbers.
    minusInfinity.SetMin();
    SsValue plusInfinity(&single);
    plusInfinity.SetMax();
    EXPECT_TRUE(minusInfinity.IsMinusInfinity());
    EXPECT_EQ(Bits(plusInfinity), 0x7F800000u);
    EXPECT_TRUE(single.IsNormal(one.Payload()));
    // The smallest denormal is finite and nonzero but does not count as normal, and neither does
    // infinity.
    EXPECT_FALSE(single.IsNormal(tiny.Payload()));
    EXPECT_FALSE(single.IsNormal(infinity.Payload()));
    EXPECT_TRUE(single.IsSigned());
    EXPECT_EQ(single.Width(), 32);
    EXPECT_EQ(single.AsFloatType(), &single);
    EXPECT_EQ(single.AsIntegralBase(), nullptr);
    EXPECT_FALSE(single.IsPointer());

    SsValue negated = nan.Negate();
    EXPECT_EQ(Bits(negated), 0x7FC00000u); // a NaN keeps its sign
    SsValue absolute = minusTwo;
    single.AbsAssign(absolute.Payload());
    EXPECT_TRUE(absolute == two);
}

TEST(SsFloatType, ImagesAndRefusals) {
    SsValue value = FloatBits(&double_, 0x400921FB54442D18);
    uint8_t bytes[8];
    // Bytes come out most significant first, whereas ToWord counts words from the least
    // significant, so bytes[0] belongs to word 1.
    value.ToBytes(bytes);
    EXPECT_EQ(bytes[0], 0x40);
    EXPECT_EQ(bytes[7], 0x18);
    EXPECT_EQ(value.ToWord(1), 0x400921FBu);
    EXPECT_EQ(value.ToWord(0), 0x54442D18u);
    // The text formats print the raw image, not the number: 1.0 appears as 3f800000. The octal and
    // binary cases show that leading zeros are dropped.
    EXPECT_EQ(sstest::Text(FloatBits(&single, 0x3F800000), "x"), "3f800000");
    EXPECT_EQ(sstest::Text(FloatBits(&single, 0x3F800000), "X"), "3F800000");
    EXPECT_EQ(sstest::Text(FloatBits(&single, 0x3F800000), "o"), "7740000000");
    EXPECT_EQ(sstest::Text(FloatBits(&single, 0x00000005), "b"), "101");
    char buffer[30];
    // The image has 63 significant binary digits, too many for 30 characters, so the buffer
    // receives "Error" instead of a cut-off number.
    value.ToText(buffer, sizeof buffer, "b", false);
    EXPECT_STREQ(buffer, "Error");

    // A single has only word 0.
    EXPECT_EQ(InternalErrors([&] { FloatBits(&single, 0).ToWord(1); }), "float ToValue");
    EXPECT_EQ(InternalErrors([&] { value.ToText(buffer, sizeof buffer, "D", false); }),
              "float ToString");
    const SsFloatType otherSingle(32, 8, true, 1);
    const char* operations = "+-*/";
    for (const char* op = operations; *op; ++op) {
        SsValue left = FloatBits(&single, 0x3F800000);
        // Each of the four operators reports the same text, even for multiplication and division.
        // A different width and an integer operand are refused alike.
        EXPECT_EQ(InternalErrors([&] { left = Apply(*op, left, FloatBits(&double_, 0)); }),
                  "float addassign");
        EXPECT_EQ(InternalErrors([&] { left = Apply(*op, left, SsValue::FromInt(&s32, 1)); }),
                  "float addassign");
        // A refused operation must leave the left operand at 1.0.
        EXPECT_EQ(Bits(left), 0x3F800000u);
    }
    // A different object of the same format is accepted.
    EXPECT_EQ(Bits(Apply('+', FloatBits(&single, 0x3F800000), FloatBits(&otherSingle, 0x3F800000))),
              0x40000000u);
    // Operations that have no meaning on floating values do nothing.
    SsValue untouched = FloatBits(&single, 0x3FC00000);
    // The shift changes the value in place, while the calls chained below return new values, so
    // the result is assigned back to check both styles. The image of 1.5 has to survive all of
    // them.
    untouched.ShlAssign(SsValue::FromInt(&s32, 1));
    untouched = untouched.Complement().Xor(SsValue::FromInt(&s32, 1)).SignExtend(3);
    EXPECT_EQ(Bits(untouched), 0x3FC00000u);
}

// --- Agreement with the host's IEEE arithmetic -----------------------------

const int kHostRounding[4] = {FE_TOWARDZERO, FE_TONEAREST, FE_UPWARD, FE_DOWNWARD};

// Host flags are sticky: they gather everything raised since the last feclearexcept. Callers must
// clear them right before the operation and call this before any other floating-point work.
uint32_t HostFlags() {
    uint32_t flags = 0;
    if (std::fetestexcept(FE_OVERFLOW))
        flags |= O;
    if (std::fetestexcept(FE_UNDERFLOW))
        flags |= U;
    if (std::fetestexcept(FE_DIVBYZERO))
        flags |= Z;
    if (std::fetestexcept(FE_INVALID))
        flags |= I;
    if (std::fetestexcept(FE_INEXACT))
        flags |= X;
    return flags;
}

// Random images of a format with k exponent bits and f fraction bits, biased
// toward interesting values and toward an exponent near `near` when given.
uint64_t RandomImage(sstest::Random& random, int k, int f, int64_t near = -1) {
    uint64_t fractionMask = (uint64_t{1} << f) - 1;
    uint64_t maxField = (uint64_t{1} << k) - 1;
    // The sign sits above both fields: bit 31 for k = 8 and f = 23, bit 63 for k = 11 and f = 52.
    uint64_t sign = random.Below(2) << (k + f);
    uint64_t fraction = random.Next() & fractionMask;
    // In a quarter of the images a random number of low fraction bits is cleared, which makes
    // exact results and ties far more frequent than uniform bits would.
    if (random.Below(4) == 0)
        fraction &= ~((uint64_t{1} << random.Below(static_cast<uint64_t>(f))) - 1); // few bits
    // One image in eight gets an all-ones or zero fraction. All ones provokes carries into the
    // exponent; zero gives powers of two and, with the highest exponent field, infinities.
    if (random.Below(8) == 0)
        fraction = random.Below(2) ? fractionMask : 0;
    uint64_t field;
    switch (random.Below(10)) {
    case 0:
        field = random.Below(maxField + 1);
        break;
    case 1:
        field = random.Below(3) == 0 ? maxField : 0; // specials and denormals
        break;
    case 2:
        // Picks one of the three highest or three lowest normal exponents, close to overflow and
        // underflow. For k = 8 these are 252 to 254 and 1 to 3.
        field = random.Below(2) ? maxField - 1 - random.Below(3) : 1 + random.Below(3);
        break;
    default:
        if (near >= 0) {
            // Usually stays within 3 of `near`, where subtraction cancels many bits. One time in
            // three the range is f + 3, wide enough for the smaller operand to be shifted past the
            // whole fraction and matter only for rounding.
            int64_t spread = random.Below(3) == 0 ? f + 3 : 3;
            int64_t value = near + static_cast<int64_t>(random.Below(2 * spread + 1)) - spread;
            // `near` may itself be 0 or maxField. Without the clamp a negative value would wrap
            // when made unsigned, and a large one would spill into the sign bit.
            field = static_cast<uint64_t>(std::max<int64_t>(0, std::min<int64_t>(value, maxField)));
        } else {
            // Without a hint the exponent stays around 1.0: for k = 8 the fields run from 107 to
            // 146.
            field = maxField / 2 - 20 + random.Below(40);
        }
        break;
    }
    return sign | (field << f) | fraction;
}

// The host raises the invalid flag for signalling NaN operands; the target
// arithmetic passes them through like quiet ones.
bool IsSignalingNaN(uint64_t image, int k, int f) {
    uint64_t field = (image >> f) & ((uint64_t{1} << k) - 1);
    uint64_t fraction = image & ((uint64_t{1} << f) - 1);
    // A NaN has the highest exponent field and a nonzero fraction; a clear top fraction bit makes
    // it signalling. With k = 8 and f = 23, 0x7F800001 is signalling and 0x7FC00000 is not.
    return field == (uint64_t{1} << k) - 1 && fraction != 0 && ((fraction >> (f - 1)) & 1) == 0;
}

template <class Host> Host Compute(char operation, Host a, Host b) {
    // Reading the operands through volatile objects forces the operation to happen at run time,
    // under the rounding mode just set. A result folded at compile time would ignore that mode and
    // raise no flags.
    volatile Host x = a, y = b;
    switch (operation) {
    case '+':
        return x + y;
    case '-':
        return x - y;
    case '*':
        return x * y;
    default:
        return x / y;
    }
}

template <class Host>
void CompareArithmetic(const SsFloatType* types, int k, int f, int count, uint64_t seed) {
    // The fixed seed makes each run produce the same operands, so a failure can be repeated.
    sstest::Random random(seed);
    for (int rounding = 0; rounding < 4; ++rounding) {
        const SsFloatType* type = &types[rounding];
        for (char operation : {'+', '-', '*', '/'}) {
            for (int i = 0; i < count; ++i) {
                uint64_t a = RandomImage(random, k, f);
                // The exponent field of a is passed as the hint, because independent exponents
                // would mostly lie too far apart to test alignment and cancellation.
                uint64_t b =
                    RandomImage(random, k, f, static_cast<int64_t>((a >> f) & ((1u << k) - 1)));
                Host x, y;
                if constexpr (sizeof(Host) == 4) {
                    x = sstest::HostFloat(static_cast<uint32_t>(a));
                    y = sstest::HostFloat(static_cast<uint32_t>(b));
                } else {
                    x = sstest::HostDouble(a);
                    y = sstest::HostDouble(b);
                }
                // Mode and flags are set only after the operands exist, so that nothing but
                // Compute affects the flags.
                std::fesetround(kHostRounding[rounding]);
                std::feclearexcept(FE_ALL_EXCEPT);
                Host expected = Compute(operation, x, y);
                uint32_t expectedFlags = HostFlags();
                // Restored before the emulation and the string building run, so that neither works
                // under a directed host mode.
                std::fesetround(FE_TONEAREST);

                SsValue result = Apply(operation, FloatBits(type, a), FloatBits(type, b));
                std::string where = std::to_string(a) + " " + operation + " " + std::to_string(b) +
                                    " rounding " + std::to_string(rounding);
                // Only NaN-ness is compared: the image a host picks for a new NaN is its own
                // choice, while the emulation gives 0x7FFFFFFF for cases such as 0 / 0.
                if (std::isnan(expected)) {
                    EXPECT_TRUE(result.IsNaN()) << where;
                } else {
                    EXPECT_EQ(Bits(result), static_cast<uint64_t>(sstest::HostBits(expected)))
                        << where;
                }
                if (!IsSignalingNaN(a, k, f) && !IsSignalingNaN(b, k, f)) {
                    EXPECT_EQ(result.Flags(), expectedFlags) << where;
                }
                // Stops at the first mismatch, since one defect could otherwise print thousands of
                // messages. HasFailure looks at the whole running test, so an earlier failure also
                // ends the loop.
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST(SsFloatType, SingleArithmeticAgreesWithHost) {
    // Runs 2500 pairs for each of four operations and four roundings, 40000 in all. k and f must
    // match the type table: 1 + 8 + 23 = 32.
    CompareArithmetic<float>(singles, 8, 23, 2500, 0x1234567);
}

TEST(SsFloatType, DoubleArithmeticAgreesWithHost) {
    CompareArithmetic<double>(doubles, 11, 52, 2500, 0x7654321);
}

TEST(SsFloatType, ConversionsAgreeWithHost) {
    sstest::Random random(0xC0FFEE);
    for (int rounding = 0; rounding < 4; ++rounding) {
        // The double exponent hint runs from 897 to 1156, that is from 2^-126, the smallest normal
        // single, to 2^133, beyond the largest. The spread added by RandomImage also reaches
        // single denormals and values that vanish.
        for (int i = 0; i < 3000; ++i) {
            // Double to single.
            uint64_t d =
                RandomImage(random, 11, 52, 1023 - 126 + static_cast<int64_t>(random.Below(260)));
            std::fesetround(kHostRounding[rounding]);
            std::feclearexcept(FE_ALL_EXCEPT);
            // The volatile source keeps the narrowing cast at run time, after the mode change and
            // the clearing of flags.
            volatile double source = sstest::HostDouble(d);
            float narrowed = static_cast<float>(source);
            uint32_t flags = HostFlags();
            std::fesetround(FE_TONEAREST);
            SsValue result = FloatBits(&doubles[rounding], d).ConvertTo(&singles[rounding]);
            if (std::isnan(narrowed)) {
                EXPECT_TRUE(result.IsNaN()) << d;
            } else {
                EXPECT_EQ(Bits(result), sstest::HostBits(narrowed)) << d << " " << rounding;
            }
            if (!IsSignalingNaN(d, 11, 52)) {
                EXPECT_EQ(result.Flags(), flags) << d << " " << rounding;
            }

            // 64-bit integers to both formats.
            uint64_t integer = random.Next() >> random.Below(64);
            bool isSigned = random.Below(2) == 0;
            std::fesetround(kHostRounding[rounding]);
            std::feclearexcept(FE_ALL_EXCEPT);
            volatile uint64_t hostInteger = integer;
            float asFloat = isSigned ? static_cast<float>(static_cast<int64_t>(hostInteger))
                                     : static_cast<float>(hostInteger);
            // Must be read before the conversion to double, which could add its own inexact flag
            // to the one being checked. For the double result only the image is compared.
            uint32_t floatFlags = HostFlags();
            double asDouble = isSigned ? static_cast<double>(static_cast<int64_t>(hostInteger))
                                       : static_cast<double>(hostInteger);
            std::fesetround(FE_TONEAREST);
            SsValue source64 =
                SsValue::FromInt64(isSigned ? &s64 : &u64, static_cast<uint32_t>(integer),
                                   static_cast<uint32_t>(integer >> 32));
            SsValue toFloat = source64.ConvertTo(&singles[rounding]);
            EXPECT_EQ(Bits(toFloat), sstest::HostBits(asFloat)) << integer << " " << rounding;
            EXPECT_EQ(toFloat.Flags(), floatFlags) << integer;
            EXPECT_EQ(Bits(source64.ConvertTo(&doubles[rounding])), sstest::HostBits(asDouble))
                << integer << " " << rounding;
        }
    }
    // Truncation to integers, floor and roof.
    for (int i = 0; i < 20000; ++i) {
        // Exponents centre on 2^0 to 2^39, so the values fall on both sides of the 32-bit integer
        // limit at 2^31.
        uint32_t bits = static_cast<uint32_t>(
            RandomImage(random, 8, 23, 127 + static_cast<int64_t>(random.Below(40))));
        float value = sstest::HostFloat(bits);
        SsValue source = FloatBits(&single, bits);
        SsValue truncated = source.ConvertTo(&s32);
        // -2^31 fits s32 and is included; 2^31 does not and is excluded. Both bounds are exact in
        // float, whereas 2147483647 is not. The test also guards the host cast below, which is
        // undefined for values outside the range.
        if (std::isfinite(value) && value >= -2147483648.0f && value < 2147483648.0f) {
            EXPECT_EQ(static_cast<int32_t>(truncated.ToWord(0)), static_cast<int32_t>(value))
                << bits;
            EXPECT_EQ(truncated.Flags(), 0u) << bits;
        } else {
            EXPECT_EQ(truncated.ToWord(0), 0u) << bits;
            EXPECT_EQ(truncated.Flags(), I) << bits;
        }
        SsValue floor = source;
        SsValue roof = source;
        single.FloorAssign(floor.Payload());
        single.RoofAssign(roof.Payload());
        // NaN is handled apart because its image need not match what the host returns. For other
        // values the image check covers signed zeros too, such as the ceiling of -0.5.
        if (std::isnan(value)) {
            EXPECT_TRUE(floor.IsNaN() && roof.IsNaN());
        } else {
            EXPECT_EQ(Bits(floor), sstest::HostBits(std::floor(value))) << bits;
            EXPECT_EQ(Bits(roof), sstest::HostBits(std::ceil(value))) << bits;
        }
    }
}

} // namespace
