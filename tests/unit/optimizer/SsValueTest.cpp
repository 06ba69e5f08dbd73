/*
 * Exercises constant-folding values of integer, floating and pointer types: arithmetic,
 * comparison, conversion and text output. Each test builds values from the shared type objects
 * below and reads them back through Decimal, ToWord or ToText. A value refers to its type by
 * address, so these objects must outlive the values, and two values can be compared only when both
 * name the same object. Error cases run inside InternalErrors, which returns the reported text,
 * while the detail printed to stdout is captured separately.
 */
#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsPointerType.h"
#include "optimizer/SsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sstest::Decimal;
using sstest::InternalErrors;

const SsIntegralType s32(32, true), u32(32, false), s16(16, true);
const SsFloatType single(32, 8, true, SsFloatType::RoundToNearest);
const SsPlainPointerType pointer(16, &s16, false);

TEST(SsValue, ZeroValues) {
    SsValue integer(&s32);
    EXPECT_TRUE(integer.IsZero());
    EXPECT_EQ(integer.Flags(), 0u);
    EXPECT_EQ(Decimal(integer), "0");
    SsValue real(&single);
    EXPECT_TRUE(real.IsZero());
    EXPECT_FALSE(real.IsNegative());
    EXPECT_EQ(real.Flags(), 0u);
    EXPECT_EQ(real.ToWord(0), 0u);
}

TEST(SsValue, ApplyAssignByIndex) {
    // Indexed by operation number for 10 op 7: add, subtract, multiply, divide, remainder, shift
    // left (10 << 7 = 1280), shift right, and, or, exclusive or, and plain assignment, which
    // leaves 7. The order of this table must follow the numbering in ApplyAssign.
    const char* results[] = {"17", "3", "70", "1", "3", "1280", "0", "2", "15", "13", "7"};
    for (int op = 0; op <= 10; ++op) {
        SsValue value = SsValue::FromInt(&s32, 10);
        SsValue other = SsValue::FromInt(&s32, 7);
        value.ApplyAssign(op, other);
        EXPECT_EQ(Decimal(value), results[op]) << op;
    }
    SsValue value = SsValue::FromInt(&s32, 10);
    testing::internal::CaptureStdout();
    // Index 11 is one past the last operation. The call reports an error and must leave the left
    // operand at 10.
    std::string errors = InternalErrors([&] { value.ApplyAssign(11, SsValue::FromInt(&s32, 7)); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Const_Folding - Operation error unary_op");
    EXPECT_EQ(errors, "Const_Folding - Operation error ");
    EXPECT_EQ(Decimal(value), "10");
}

TEST(SsValue, ComparisonsNeedTheSameTypeObject) {
    // Same width and signedness as s32 but another object, which is enough to make each comparison
    // report an error.
    const SsIntegralType twin(32, true);
    SsValue a = SsValue::FromInt(&s32, 1);
    SsValue b = SsValue::FromInt(&twin, 1);
    struct Case {
        bool (*compare)(const SsValue&, const SsValue&);
        const char* text;
    };
    const Case cases[] = {
        {[](const SsValue& x, const SsValue& y) { return x == y; },
         "Unequal types for operator =="},
        {[](const SsValue& x, const SsValue& y) { return x != y; },
         "Unequal types for operator !="},
        {[](const SsValue& x, const SsValue& y) { return x < y; }, "Unequal types for operator <"},
        {[](const SsValue& x, const SsValue& y) { return x <= y; },
         "Unequal types for operator <="},
        {[](const SsValue& x, const SsValue& y) { return x > y; }, "Unequal types for operator >"},
        {[](const SsValue& x, const SsValue& y) { return x >= y; },
         "Unequal types for operator >="},
        {[](const SsValue& x, const SsValue& y) { return x.IsRepresentationEqual(y); },
         "Unequal types for IsRepresentationEqual"},
        {[](const SsValue& x, const SsValue& y) { return x.IsRepresentationLessThan(y); },
         "Unequal types for operator IsRepresentationLessThan"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::string errors = InternalErrors([&] { c.compare(a, b); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Const_Folding - Internal error ") + c.text);
        EXPECT_EQ(errors, "Const_Folding - Internal error ");
        // Comparing a value with itself shows that the error comes from the type object and not
        // from the comparison.
        EXPECT_EQ(InternalErrors([&] { c.compare(a, a); }), "");
    }
    SsValue two = SsValue::FromInt(&s32, 2);
    EXPECT_TRUE(a < two && a <= two && two > a && two >= a && a != two && !(a == two));
    EXPECT_TRUE(a.IsRepresentationLessThan(two));
}

TEST(SsValue, TextWithPrefix) {
    char buffer[30];
    SsValue minusOne = SsValue::FromInt(&s32, -1);
    // The case of the format letter sets the case of the hex digits, while the prefix stays "0x".
    EXPECT_STREQ(minusOne.ToText(buffer, sizeof buffer, "x", true), "0xffffffff");
    EXPECT_STREQ(minusOne.ToText(buffer, sizeof buffer, "X", true), "0xFFFFFFFF");
    EXPECT_STREQ(minusOne.ToText(buffer, sizeof buffer, "d", true), "-1");
    SsValue eight = SsValue::FromInt(&s32, 8);
    EXPECT_STREQ(eight.ToText(buffer, sizeof buffer, "o", true), "010");
    EXPECT_STREQ(eight.ToText(buffer, sizeof buffer, "b", true), "0b1000");
    EXPECT_STREQ(eight.ToText(buffer, sizeof buffer, "D", true), "8");
    // A pointer value is written in hex even when decimal is asked for.
    EXPECT_STREQ(SsValue::FromInt(&pointer, 255).ToText(buffer, sizeof buffer, "d", true), "0xFF");
    // No room for the prefix: the digits stay as they are.
    SsValue wide = SsValue::FromText(&u32, "0x8000000");
    // 0x8000000 has 28 binary digits; with the two prefix characters and the terminator it would
    // need 31 bytes of the 30.
    EXPECT_STREQ(wide.ToText(buffer, sizeof buffer, "b", true), "1000000000000000000000000000");
    // One digit fewer: 27 digits, 2 for the prefix and the terminator fill the 30 bytes exactly.
    SsValue narrower = SsValue::FromText(&u32, "0x4000000");
    EXPECT_STREQ(narrower.ToText(buffer, sizeof buffer, "b", true),
                 "0b100000000000000000000000000");
}

TEST(SsValue, NewValuesLeaveOperandsAlone) {
    SsValue a = SsValue::FromInt(&s32, 6);
    SsValue b = SsValue::FromInt(&s32, 4);
    EXPECT_EQ(Decimal(a.Add(b)), "10");
    EXPECT_EQ(Decimal(a.Sub(b)), "2");
    EXPECT_EQ(Decimal(a.Mul(b)), "24");
    EXPECT_EQ(Decimal(a.Div(b)), "1");
    EXPECT_EQ(Decimal(a.Rem(b)), "2");
    EXPECT_EQ(Decimal(a.Shl(b)), "96");
    EXPECT_EQ(Decimal(a.Shr(b)), "0");
    EXPECT_EQ(Decimal(a.And(b)), "4");
    EXPECT_EQ(Decimal(a.Or(b)), "6");
    EXPECT_EQ(Decimal(a.Xor(b)), "2");
    EXPECT_EQ(Decimal(a.Negate()), "-6");
    EXPECT_EQ(Decimal(a.Complement()), "-7");
    EXPECT_EQ(Decimal(a), "6");
    EXPECT_EQ(Decimal(b), "4");
    // The sum passes the largest signed 32-bit value, so the result carries the overflow flag
    // until ClearOverflow drops it.
    SsValue wrapped = SsValue::FromInt(&s32, 0x7FFFFFFF).Add(SsValue::FromInt(&s32, 1));
    EXPECT_EQ(wrapped.Flags(), SsFlagOverflow);
    wrapped.ClearOverflow();
    EXPECT_EQ(wrapped.Flags(), 0u);
    // A value converted to another type.
    SsValue real = SsValue::FromInt(&s32, -3).ConvertTo(&single);
    EXPECT_EQ(real.Type(), &single);
    // -3 is -1.5 times 2: sign bit set, biased exponent 128, top fraction bit set.
    EXPECT_EQ(real.ToWord(0), 0xC0400000u);
}

} // namespace
