/*
 * Checks the floating-point functions that the front end calls for constants: parsing, printing,
 * arithmetic, comparison, hashing and conversion. A value pairs a type with raw payload bytes, and
 * the tests look at it through its text or its first word. The three front-end kinds share the
 * single format, so a second helper builds 64-bit values for the cases that need two formats.
 * Flags are mostly preset to 7, which is neither TRUE nor FALSE, so a call that leaves its flag
 * unwritten fails the check.
 */
#include "optimizer/SsFloatType.h"
#include "optimizer/SsTestSupport.h"
#include "parser/MaxqFrontEndDescription.h"
#include "parser/vyr_fp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int kFloat = 0, kDouble = 1, kLongDouble = 2;

// Drops the error flag, so it suits only texts whose result is checked by other means.
an_internal_float_value Text(int kind, const char* text) {
    an_internal_float_value value;
    a_boolean error = TRUE;
    vyr_fp_from_text(kind, text, &value, &error);
    return value;
}

// A value of the 64-bit format, which MAXQ does not give any front-end kind.
an_internal_float_value DoubleFormat(const char* text) {
    // Fills type and payload by hand, since no kind passed to vyr_fp_from_text would select this
    // format. The copy takes sizeof value.value bytes, so the payload must be at least that long.
    an_internal_float_value value;
    SsValue number = SsValue::FromText(MaxqFloatType(10), text);
    value.type = number.Type();
    std::memcpy(value.value, number.Payload(), sizeof value.value);
    return value;
}

// The copy into a std::string matters: the returned pointer leads to a buffer that the next
// vyr_fp_to_text call overwrites.
std::string Shown(const an_internal_float_value& value) {
    return vyr_fp_to_text(&value, nullptr, nullptr, nullptr);
}

TEST(VyrFp, AllKindsUseTheSingleFormat) {
    for (int kind : {kFloat, kDouble, kLongDouble}) {
        an_internal_float_value value = Text(kind, "0.1");
        EXPECT_EQ(value.type, MaxqFloatType(9));
        // 0.1 is 1.6 * 2^-4, so the exponent field is 127 - 4 = 123 and the fraction 0.6 * 2^23
        // rounds up to 0x4CCCCD, which together give 0x3DCCCCCD.
        EXPECT_EQ(vyr_fp_to_ss_value(&value).ToWord(0), 0x3DCCCCCDu);
    }
}

TEST(VyrFp, Arithmetic) {
    struct Case {
        void (*operation)(const an_internal_float_value*, const an_internal_float_value*,
                          an_internal_float_value*, a_boolean*, a_boolean*);
        const char* left;
        const char* right;
        const char* result;
        a_boolean error;
        a_boolean inexact;
    };
    // The two flags are independent. 1/3 is rounded and sets only inexact; 1/0 gives infinity and
    // sets only error. 3e38 * 10 lies above the largest single value, about 3.4e38, and 1e-60
    // below the smallest, about 1.4e-45, so these two set both flags and give infinity and zero.
    const Case cases[] = {
        {vyr_fp_add, "1.0", "2.0", "3.0", FALSE, FALSE},
        {vyr_fp_divide, "1.0", "3.0", "3.33333343E-1", FALSE, TRUE},
        {vyr_fp_divide, "1.0", "0.0", "0.Infinity", TRUE, FALSE},
        {vyr_fp_divide, "0.0", "0.0", "0.NaN", TRUE, FALSE},
        {vyr_fp_subtract, "1.0", "3.0", "-2.0", FALSE, FALSE},
        {vyr_fp_divide, "3.0", "2.0", "1.5", FALSE, FALSE},
        {vyr_fp_multiply, "3e38", "10", "0.Infinity", TRUE, TRUE},
        {vyr_fp_multiply, "1e-30", "1e-30", "0.0", TRUE, TRUE},
    };
    for (const Case& c : cases) {
        an_internal_float_value left = Text(kFloat, c.left);
        an_internal_float_value right = Text(kFloat, c.right);
        an_internal_float_value result;
        a_boolean error = 7, inexact = 7;
        c.operation(&left, &right, &result, &error, &inexact);
        EXPECT_EQ(Shown(result), c.result) << c.left << " " << c.right;
        EXPECT_EQ(error, c.error) << c.left << " " << c.right;
        EXPECT_EQ(inexact, c.inexact) << c.left << " " << c.right;
    }
    an_internal_float_value two = Text(kFloat, "2"), negated;
    a_boolean error = 7, inexact = 7;
    vyr_fp_negate(&two, &negated, &error, &inexact);
    EXPECT_EQ(Shown(negated), "-2.0");
    EXPECT_EQ(error, FALSE);
    EXPECT_EQ(inexact, FALSE);
}

TEST(VyrFp, TextAndSpecialValues) {
    an_internal_float_value value;
    a_boolean error = 7, inexact = 7;
    vyr_fp_from_text_inexact(kFloat, "0.5", &value, &error, &inexact);
    EXPECT_EQ(error, FALSE);
    EXPECT_EQ(inexact, FALSE);
    vyr_fp_from_text_inexact(kFloat, "1e39", &value, &error, &inexact);
    EXPECT_EQ(error, TRUE);
    EXPECT_EQ(inexact, TRUE);
    // Hexadecimal text is accepted too: 0x1.8 is 1.5, and p1 doubles it to 3.
    vyr_fp_from_text_inexact(kFloat, "0x1.8p1", &value, &error, &inexact);
    EXPECT_EQ(Shown(value), "3.0");

    an_internal_float_value nan, infinity;
    EXPECT_EQ(vyr_fp_nan(kFloat, &nan), 1);
    EXPECT_EQ(vyr_fp_infinity(kDouble, &infinity), 1);
    a_boolean isInfinity = 7, isMinusInfinity = 7, isNan = 7;
    EXPECT_STREQ(vyr_fp_to_text(&nan, &isInfinity, &isMinusInfinity, &isNan), "0.NaN");
    EXPECT_EQ(isNan, TRUE);
    EXPECT_EQ(isInfinity, FALSE);
    // The NaN has a clear sign bit and all exponent and fraction bits set.
    EXPECT_EQ(vyr_fp_to_ss_value(&nan).ToWord(0), 0x7FFFFFFFu);
    EXPECT_STREQ(vyr_fp_to_text(&infinity, &isInfinity, &isMinusInfinity, &isNan), "0.Infinity");
    EXPECT_EQ(isInfinity, TRUE);
    EXPECT_EQ(isMinusInfinity, FALSE);
    EXPECT_EQ(isNan, FALSE);
    // Minus infinity sets both infinity flags, so isInfinity alone does not tell the sign.
    an_internal_float_value minusInfinity = Text(kFloat, "-INF");
    vyr_fp_to_text(&minusInfinity, &isInfinity, &isMinusInfinity, &isNan);
    EXPECT_EQ(isInfinity, TRUE);
    EXPECT_EQ(isMinusInfinity, TRUE);

    // Every call writes the same buffer.
    an_internal_float_value one = Text(kFloat, "1"), two = Text(kFloat, "2");
    const char* first = vyr_fp_to_text(&one, nullptr, nullptr, nullptr);
    const char* second = vyr_fp_to_text(&two, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, second);
    // The pointer kept from the first call now reads "2.0", so a caller that needs two texts has
    // to copy the first.
    EXPECT_STREQ(first, "2.0");

    // value still holds the 3.0 parsed from the hexadecimal text above.
    EXPECT_TRUE(vyr_fp_is_zero(&value) == FALSE);
    an_internal_float_value minusZero = Text(kFloat, "-0.0");
    EXPECT_TRUE(vyr_fp_is_zero(&minusZero));
}

TEST(VyrFp, CompareIdenticalAndHash) {
    an_internal_float_value nan, one = Text(kFloat, "1"), two = Text(kFloat, "2");
    vyr_fp_nan(kFloat, &nan);
    a_boolean unordered = 7;
    // A NaN on either side returns 0, the same result as for equal values, so a caller must look
    // at unordered before it trusts the 0.
    EXPECT_EQ(vyr_fp_compare(&nan, &one, &unordered), 0);
    EXPECT_EQ(unordered, TRUE);
    EXPECT_EQ(vyr_fp_compare(&one, &nan, &unordered), 0);
    EXPECT_EQ(unordered, TRUE);
    EXPECT_EQ(vyr_fp_compare(&one, &two, &unordered), -1);
    EXPECT_EQ(unordered, FALSE);
    EXPECT_EQ(vyr_fp_compare(&two, &one, &unordered), 1);

    an_internal_float_value zero = Text(kFloat, "0.0"), minusZero = Text(kFloat, "-0.0");
    EXPECT_EQ(vyr_fp_compare(&minusZero, &zero, &unordered), 0);
    EXPECT_EQ(unordered, FALSE);
    // Zeros of opposite sign compare equal but are not identical, so code that merges constants by
    // vyr_fp_identical keeps -0.0 apart from 0.0.
    EXPECT_FALSE(vyr_fp_identical(&minusZero, &zero));
    EXPECT_TRUE(vyr_fp_identical(&zero, &zero));
    an_internal_float_value oneAgain = Text(kDouble, "1.0");
    // The kinds differ, but both values have the single format and the same bits, and the kind is
    // not part of the value.
    EXPECT_TRUE(vyr_fp_identical(&one, &oneAgain));
    an_internal_float_value wideOne = DoubleFormat("1.0");
    EXPECT_FALSE(vyr_fp_identical(&one, &wideOne));

    // The expected hashes equal the sum of the value's bytes: 1.0 is 0x3F800000, which gives 0x3F
    // + 0x80, and -0.0 is 0x80000000, which gives 0x80.
    EXPECT_EQ(vyr_fp_hash(&one), 0x3Fu + 0x80u);
    EXPECT_EQ(vyr_fp_hash(&minusZero), 0x80u);
    EXPECT_EQ(vyr_fp_hash(&zero), 0u);
}

TEST(VyrFp, Conversions) {
    an_internal_float_value big = DoubleFormat("1e300"), result;
    a_boolean error = 7, inexact = 7;
    // The kinds must differ here for the value to be converted at all; 1e300 is far above the
    // single range and becomes infinity with both flags set.
    vyr_fp_convert(&big, kDouble, kFloat, &result, &error, &inexact);
    EXPECT_EQ(result.type, MaxqFloatType(9));
    EXPECT_EQ(Shown(result), "0.Infinity");
    EXPECT_EQ(error, TRUE);
    EXPECT_EQ(inexact, TRUE);
    // Equal kinds copy, even a value another conversion would change.
    vyr_fp_convert(&big, kDouble, kDouble, &result, &error, &inexact);
    EXPECT_TRUE(vyr_fp_identical(&result, &big));
    EXPECT_EQ(error, FALSE);
    EXPECT_EQ(inexact, FALSE);
    an_internal_float_value third = Text(kFloat, "0.333");
    vyr_fp_convert(&third, kFloat, kLongDouble, &result, &error, &inexact);
    EXPECT_TRUE(vyr_fp_identical(&result, &third));
    EXPECT_EQ(error, FALSE);
    EXPECT_EQ(inexact, FALSE);

    // Both halves full make 2^64 - 1, which 24 significant bits cannot hold. It rounds up to 2^64,
    // or 0x5F800000, and error stays FALSE in spite of the rounding.
    vyr_fp_from_uint64(kFloat, 0xFFFFFFFF, 0xFFFFFFFF, &result, &error);
    EXPECT_EQ(Shown(result), "1.84467441E+19");
    EXPECT_EQ(vyr_fp_to_ss_value(&result).ToWord(0), 0x5F800000u);
    EXPECT_EQ(error, FALSE);
    // The same bits read as signed are -1, which is exact.
    vyr_fp_from_int64(kFloat, 0xFFFFFFFF, 0xFFFFFFFF, &result, &error);
    EXPECT_EQ(Shown(result), "-1.0");
    EXPECT_EQ(error, FALSE);

    struct ToInteger {
        const char* text;
        bool isSigned;
        uint32_t low;
        uint32_t high;
    };
    // Fractions are cut towards zero: -3.7 gives -3, whose low word is 0xFFFFFFFD. Values outside
    // the target range and NaN give 0. 1e19 fits only the unsigned type, and the single format has
    // already rounded it to 0x8AC7230000000000, hence the zero low word.
    const ToInteger cases[] = {
        {"-3.7", true, 0xFFFFFFFD, 0xFFFFFFFF},
        {"-1.0", false, 0, 0},
        {"4294967296", true, 0, 1},
        {"1e30", true, 0, 0},
        {"1e19", false, 0, 0x8AC72300},
        {"NaN", true, 0, 0},
    };
    for (const ToInteger& c : cases) {
        an_internal_float_value value = Text(kFloat, c.text);
        uint32_t low = 7, high = 7;
        a_boolean first = 7, second = 7;
        if (c.isSigned)
            vyr_fp_to_int64(&value, &low, &high, &first, &second);
        else
            vyr_fp_to_uint64(&value, &low, &high, &first, &second);
        EXPECT_EQ(low, c.low) << c.text;
        EXPECT_EQ(high, c.high) << c.text;
        // Both flags are FALSE even for 1e30 and NaN, so they do not tell a caller that the 0
        // replaces a value that did not fit.
        EXPECT_EQ(first, FALSE);
        EXPECT_EQ(second, FALSE);
    }
}

} // namespace
