/*
 * Checks the conversion of floating-point values from text and to text in two ways. Tables of
 * fixed cases pin down exact bits, flags, error messages and output forms, including the edge
 * cases of syntax, rounding and buffer length. Random numbers are then converted by SsValue and by
 * the host's strtof, strtod and snprintf, and the results must agree. Values read are compared as
 * bit patterns, and numbers written are brought to a common form by SignificantDigits before they
 * are compared.
 */
#include "optimizer/SsFloatType.h"
#include "optimizer/SsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using sstest::Bits;
using sstest::FloatBits;
using sstest::InternalErrors;

// Short names keep the case tables readable, and flags combine with |. In the tables an overflow
// comes as O | X and an inexact tiny result as U | X, whereas an exact denormal such as 0x1p-149
// raises nothing.
constexpr uint32_t O = SsFlagOverflow;
constexpr uint32_t U = SsFlagUnderflow;
constexpr uint32_t I = SsFlagInvalid;
constexpr uint32_t X = SsFlagInexact;

// The first two arguments are the width of the format and of its exponent in bits. The three
// directed single formats exist to show rounding: 0.1 lies between 0x3DCCCCCC and 0x3DCCCCCD, so
// toward zero and down give the former, and nearest and up the latter.
const SsFloatType single(32, 8, true, SsFloatType::RoundToNearest);
const SsFloatType double_(64, 11, true, SsFloatType::RoundToNearest);
const SsFloatType singleTowardZero(32, 8, true, SsFloatType::RoundTowardZero);
const SsFloatType singleUp(32, 8, true, SsFloatType::RoundTowardPlusInfinity);
const SsFloatType singleDown(32, 8, true, SsFloatType::RoundTowardMinusInfinity);

// Too large for a 32-bit integer, so an exponent counter that wrapped around would give a wrong
// result. With this exponent the cases still expect infinity, zero, or zero without flags when the
// digits are 0.
const char* const kElevenNines = "99999999999";

// The bits are held in 64 bits for both formats. An empty error means that the text must be read
// without a message.
struct ReadCase {
    const SsFloatType* type;
    std::string text;
    uint64_t bits;
    uint32_t flags;
    const char* error;
};

TEST(SsFloatText, Reading) {
    // 10 to the power 49 written out, far more digits than the 53-bit significand of a double can
    // hold exactly.
    const std::string fiftyDigits = "1" + std::string(49, '0');
    // Some less obvious rules in the table: NaN loses its sign, "infinity" is accepted only after
    // "0.", an empty text reads as zero, and a second point in a hexadecimal number is skipped, so
    // 0x1.2.3 equals 0x1.23. Hexadecimal error messages omit the minus sign, decimal ones keep it.
    // Ties go to the even neighbour: 16777217 lies halfway between 16777216 and 16777218 and
    // becomes the former, while 0x1.8p-149 is one and a half times the smallest denormal and
    // becomes 2 units.
    const ReadCase cases[] = {
        {&single, "nan", 0x7FFFFFFF, 0, ""},
        {&single, "Nan", 0x7FFFFFFF, 0, ""},
        {&single, "0.NaN", 0x7FFFFFFF, 0, ""},
        {&single, "-nan", 0x7FFFFFFF, 0, ""},
        {&double_, "NAN", 0x7FFFFFFFFFFFFFFF, 0, ""},
        {&single, "INF", 0x7F800000, 0, ""},
        {&single, "+inf", 0x7F800000, 0, ""},
        {&single, "-Inf", 0xFF800000, 0, ""},
        {&single, "0.INFINITY", 0x7F800000, 0, ""},
        {&single, "-0.infinity", 0xFF800000, 0, ""},
        {&single, "infinity", 0x7FFFFFFF, I, "floating point syntax error: 'infinity'"},
        {&single, "0.nAn.", 0x7FFFFFFF, I, "floating point syntax error: '0.nAn.'"},
        {&single, "1.5x", 0x7FFFFFFF, I, "floating point syntax error: '1.5x'"},
        {&single, "-1.5x", 0x7FFFFFFF, I, "floating point syntax error: '-1.5x'"},
        {&single, "1e", 0x7FFFFFFF, I, "floating point syntax error: '1e'"},
        {&single, "1e+", 0x7FFFFFFF, I, "floating point syntax error: '1e+'"},
        {&single, "1.5", 0x3FC00000, 0, ""},
        {&single, "-2", 0xC0000000, 0, ""},
        {&single, ".5", 0x3F000000, 0, ""},
        {&single, "5.", 0x40A00000, 0, ""},
        {&single, "0", 0x00000000, 0, ""},
        {&single, "-0.000", 0x80000000, 0, ""},
        {&single, "", 0x00000000, 0, ""},
        {&single, "0.1", 0x3DCCCCCD, X, ""},
        {&singleTowardZero, "0.1", 0x3DCCCCCC, X, ""},
        {&singleUp, "0.1", 0x3DCCCCCD, X, ""},
        {&singleDown, "0.1", 0x3DCCCCCC, X, ""},
        {&singleDown, "-0.1", 0xBDCCCCCD, X, ""},
        {&single, "1234.5", 0x449A5000, 0, ""},
        {&single, "1234.5e0", 0x449A5000, 0, ""},
        {&single, "12345E-1", 0x449A5000, 0, ""},
        {&single, "0.0012345e+6", 0x449A5000, 0, ""},
        {&single, "16777216", 0x4B800000, 0, ""},
        {&single, "16777217", 0x4B800000, X, ""},
        {&single, "3.4028235e38", 0x7F7FFFFF, X, ""},
        {&single, "3.4028236e38", 0x7F800000, O | X, ""},
        {&single, "1e39", 0x7F800000, O | X, ""},
        {&single, "1e-46", 0x00000000, U | X, ""},
        {&single, "1.4e-45", 0x00000001, U | X, ""},
        {&single, "1.17549435e-38", 0x00800000, X, ""},
        {&single,
         "0."
         "00000000000000000000000000000000000001175494350822287507968736537222245677818665556772087"
         "5215087517062784172594547271728515625",
         0x00800000, X, ""},
        {&single, "1.000000059604644775390625", 0x3F800000, X, ""}, // a tie
        {&single, "1.000000059604644775390626", 0x3F800001, X, ""},
        {&single, std::string("1e") + kElevenNines, 0x7F800000, O | X, ""},
        {&single, std::string("1e-") + kElevenNines, 0x00000000, U | X, ""},
        {&single, std::string("-1e") + kElevenNines, 0xFF800000, O | X, ""},
        {&single, std::string("0e") + kElevenNines, 0x00000000, 0, ""},
        {&single, "1e70000", 0x7F800000, O | X, ""},
        {&single, "1e-70000", 0x00000000, U | X, ""},
        {&singleTowardZero, "1e70000", 0x7F7FFFFF, O | X, ""},
        {&double_, "0.1", 0x3FB999999999999A, X, ""},
        {&double_, "1e400", 0x7FF0000000000000, O | X, ""},
        {&double_, "1e-320", 0x00000000000007E8, U | X, ""},
        {&double_, "2.2250738585072014e-308", 0x0010000000000000, X, ""},
        {&double_, fiftyDigits, 0x4A1B5E7E08CA3A8F, X, ""},
        {&double_, "123456789012345678901234567890", 0x45F8EE90FF6C373E, X, ""},
        {&double_, "2.98023223876953125E-8", 0x3E60000000000000, 0, ""},
        // Hexadecimal.
        {&single, "0x1.8p1", 0x40400000, 0, ""},
        {&single, "0x10", 0x41800000, 0, ""},
        {&single, "0x1p-2", 0x3E800000, 0, ""},
        {&single, "0x1.2.3", 0x3F918000, 0, ""},
        {&single, "0X1P+3", 0x41000000, 0, ""},
        {&single, "-0x1p0", 0xBF800000, 0, ""},
        {&single, "0x.8", 0x3F000000, 0, ""},
        {&single, "0x0.01", 0x3B800000, 0, ""},
        {&single, "0x000.0", 0x00000000, 0, ""},
        {&single, "0xAbC", 0x452BC000, 0, ""},
        {&single, "0x1p-149", 0x00000001, 0, ""},
        {&single, "0x1p-150", 0x00000000, U | X, ""},
        {&single, "0x1.8p-149", 0x00000002, U | X, ""},
        {&single, "0x1p128", 0x7F800000, O | X, ""},
        {&single, "0x1.000001", 0x3F800000, X, ""},
        {&single, "0x1.00000100001", 0x3F800001, X, ""},
        // Digits beyond the 36th only count as sticky bits.
        {&single, "0x1.8000000000000000000000000000000000000000000001", 0x3FC00000, X, ""},
        {&single, "0x1.8000000000000000000000000000000000000000000000", 0x3FC00000, 0, ""},
        {&single, std::string("0x1p") + kElevenNines, 0x7F800000, O | X, ""},
        {&single, std::string("0x1p-") + kElevenNines, 0x00000000, U | X, ""},
        {&double_, "0x1.999999999999ap-4", 0x3FB999999999999A, 0, ""},
        {&single, "0xG", 0x7FFFFFFF, I, "hex floating point syntax error: '0xG'"},
        {&single, "0x", 0x7FFFFFFF, I, "hex floating point syntax error: '0x'"},
        {&single, "-0x1.8q", 0x7FFFFFFF, I, "hex floating point syntax error: '0x1.8q'"},
        {&single, "0x1p", 0x7FFFFFFF, I, "hex floating point syntax error: '0x1p'"},
    };
    for (const ReadCase& c : cases) {
        // Created before the lambda so that the result can be assigned from inside it and examined
        // after the errors have been collected.
        SsValue value(c.type);
        std::string errors =
            InternalErrors([&] { value = SsValue::FromText(c.type, c.text.c_str()); });
        // Bits and flags are compared only where no error is expected; the state that a failed
        // read leaves is examined after the loop.
        if (*c.error == '\0') {
            EXPECT_EQ(Bits(value), c.bits) << c.text;
            EXPECT_EQ(value.Flags(), c.flags) << c.text;
        }
        EXPECT_EQ(errors, c.error) << c.text;
    }
    // A syntax error leaves the default NaN with the invalid flag.
    SsValue bad(&single);
    // FromString writes into the payload of an existing value, so what a failed read leaves there
    // can be inspected directly.
    EXPECT_EQ(InternalErrors([&] { single.FromString(bad.Payload(), "12abc"); }),
              "floating point syntax error: '12abc'");
    EXPECT_EQ(Bits(bad), 0x7FFFFFFFu);
    EXPECT_EQ(bad.Flags(), I);
}

struct WriteCase {
    const SsFloatType* type;
    uint64_t bits;
    const char* text;
};

// Single values are written with at most 9 significant digits and double values with at most 17.
// Trailing zeros are dropped, but one digit stays after the point. The value 0x3DCCCCCD is about
// 0.10000000149, hence "1.00000001E-1". 2 to the power -25 is exactly 2.98023223876953125E-8; its
// 18th digit is a lone 5, and the tie leaves the even 2 before it. Infinity keeps its sign in the
// text, NaN does not.
TEST(SsFloatText, Writing) {
    const WriteCase cases[] = {
        {&single, 0x3DCCCCCD, "1.00000001E-1"},
        {&single, 0x3FC00000, "1.5"},
        {&single, 0x447A0000, "1000.0"},
        {&single, 0x461C4000, "1.0E+4"},
        {&single, 0x3F000000, "5.0E-1"},
        {&single, 0x42C80000, "100.0"},
        {&single, 0x42FA0000, "125.0"},
        {&single, 0x41480000, "12.5"},
        {&single, 0x41200000, "10.0"},
        {&single, 0x449A5000, "1.2345E+3"},
        {&single, 0x3F800000, "1.0"},
        {&single, 0xBF800000, "-1.0"},
        {&single, 0x00000000, "0.0"},
        {&single, 0x80000000, "-0.0"},
        {&single, 0x7FC00000, "0.NaN"},
        {&single, 0xFFC00000, "0.NaN"},
        {&single, 0x7F800000, "0.Infinity"},
        {&single, 0xFF800000, "-0.Infinity"},
        {&single, 0x00000001, "1.40129846E-45"},
        {&single, 0x7F7FFFFF, "3.40282347E+38"},
        {&single, 0x3EAAAAAB, "3.33333343E-1"},
        {&single, 0x4B800000, "1.6777216E+7"},
        {&single, 0x4E6E6B28, "1.0E+9"},
        {&single, 0x3F7FFFFF, "9.9999994E-1"},
        {&double_, 0x3FB999999999999A, "1.0000000000000001E-1"},
        {&double_, 0x0000000000000001, "4.9406564584124654E-324"},
        {&double_, 0x7FEFFFFFFFFFFFFF, "1.7976931348623157E+308"},
        {&double_, 0x3E60000000000000, "2.9802322387695312E-8"}, // a tie, to even
        {&double_, 0x4340000000000000, "9.007199254740992E+15"},
        {&double_, 0x3FEFFFFFFFFFFFFF, "9.9999999999999989E-1"},
    };
    for (const WriteCase& c : cases) {
        char buffer[40];
        FloatBits(c.type, c.bits).ToDecimalString(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << std::hex << c.bits;
    }
    // Longer than any length passed below, so that even a call with length 255 stays inside the
    // array.
    char buffer[300];
    // The marker text shows that a call with a refused length writes nothing at all.
    std::strcpy(buffer, "untouched");
    SsValue one = FloatBits(&single, 0x3F800000);
    EXPECT_EQ(InternalErrors([&] { one.ToDecimalString(buffer, 29); }), "ToFloatString");
    EXPECT_EQ(InternalErrors([&] { one.ToDecimalString(buffer, 255); }), "ToFloatString");
    EXPECT_STREQ(buffer, "untouched");
    // One more than the refused 29, so this pins the lower limit of the accepted length to 30.
    EXPECT_EQ(InternalErrors([&] { one.ToDecimalString(buffer, 30); }), "");
    EXPECT_STREQ(buffer, "1.0");
}

TEST(SsFloatText, TooLongForTheBuffer) {
    // A quadruple format writes 36 digits, which do not fit 30 bytes.
    const SsFloatType quad(128, 15, true, SsFloatType::RoundToNearest);
    // One third has no finite binary or decimal expansion, so none of the 36 digits is a trailing
    // zero that could be dropped to shorten the text.
    SsValue third = SsValue::FromInt(&quad, 1);
    third.DivAssign(SsValue::FromInt(&quad, 3));
    char buffer[60];
    // The length itself is accepted here, but the text needs 40 characters and a terminator.
    // Unlike a refused length, this replaces the buffer's content with "Invalid", although the
    // message is the same.
    EXPECT_EQ(InternalErrors([&] { third.ToDecimalString(buffer, 30); }), "ToFloatString");
    EXPECT_STREQ(buffer, "Invalid");
    third.ToDecimalString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "3.33333333333333333333333333333333317E-1");
}

// --- Agreement with the host's conversions ---------------------------------

std::string RandomDecimal(sstest::Random& random, int minExponent, int maxExponent) {
    // The result is an optional minus sign, digits with an optional point and an optional
    // exponent. The exponent range includes both of its ends.
    std::string text;
    if (random.Below(4) == 0)
        text += '-';
    // One number in three may have up to 40 digits, the others up to 20. The long ones hold more
    // digits than either format needs, so the digits far to the right can still decide the
    // rounding.
    int digits = 1 + static_cast<int>(random.Below(random.Below(3) == 0 ? 40 : 20));
    // The point may fall before the first digit, as in ".5". If it equals the digit count, the
    // loop never reaches it and the number is written without a point.
    int point = static_cast<int>(random.Below(static_cast<uint64_t>(digits) + 1));
    for (int i = 0; i < digits; ++i) {
        if (i == point)
            text += '.';
        text += static_cast<char>('0' + random.Below(10));
    }
    if (random.Below(4) != 0) {
        text += random.Below(2) ? 'e' : 'E';
        // The added 1 makes maxExponent itself reachable: for -60 and 45 the offset runs from 0 to
        // 105.
        int exponent =
            minExponent +
            static_cast<int>(random.Below(static_cast<uint64_t>(maxExponent - minExponent + 1)));
        text += std::to_string(exponent);
    }
    return text;
}

TEST(SsFloatText, DecimalReadingAgreesWithHost) {
    // A fixed seed is used, and each assertion prints the text that failed, so a mismatch can be
    // tried again on its own.
    sstest::Random random(0xDEC1);
    for (int i = 0; i < 4000; ++i) {
        // The exponents run past both ends of the single range, about 1.4e-45 to 3.4e38, so
        // overflow, denormals and underflow to zero can all occur. The second loop does the same
        // for double.
        std::string text = RandomDecimal(random, -60, 45);
        float expected = std::strtof(text.c_str(), nullptr);
        SsValue value = SsValue::FromText(&single, text.c_str());
        // Comparing bits instead of values also tells -0 from 0.
        ASSERT_EQ(Bits(value), sstest::HostBits(expected)) << text;
    }
    for (int i = 0; i < 4000; ++i) {
        std::string text = RandomDecimal(random, -345, 330);
        double expected = std::strtod(text.c_str(), nullptr);
        SsValue value = SsValue::FromText(&double_, text.c_str());
        ASSERT_EQ(Bits(value), sstest::HostBits(expected)) << text;
    }
}

TEST(SsFloatText, HexReadingAgreesWithHost) {
    sstest::Random random(0x4E7);
    for (int i = 0; i < 4000; ++i) {
        std::string text = random.Below(3) == 0 ? "-0x" : "0x";
        // Up to 20 digits are 80 bits, more than the 53 a double holds, so many of the longer
        // numbers have to be rounded.
        int digits = 1 + static_cast<int>(random.Below(20));
        int point = static_cast<int>(random.Below(static_cast<uint64_t>(digits) + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            // The string has 22 characters, ten digits and six letters in each case, so letters of
            // both cases are mixed within a number.
            text += "0123456789abcdefABCDEF"[random.Below(22)];
        }
        // Binary exponents from -1100 to 1099 cross both limits of double, whose smallest denormal
        // is 2 to the power -1074 and whose largest values lie just below 2 to the power 1024.
        text += "p" + std::to_string(static_cast<int>(random.Below(2200)) - 1100);
        double expected = std::strtod(text.c_str(), nullptr);
        SsValue value = SsValue::FromText(&double_, text.c_str());
        ASSERT_EQ(Bits(value), sstest::HostBits(expected)) << text;
        // The host reads the text again with strtof instead of narrowing the double, because
        // rounding first to double and then to single can give a different last bit.
        float expectedSingle = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(Bits(SsValue::FromText(&single, text.c_str())), sstest::HostBits(expectedSingle))
            << text;
    }
}

// The significant digits of a number's text without leading or trailing
// zeros, and the decimal exponent of the first of them.
struct Digits {
    std::string digits;
    int exponent;
    bool operator==(const Digits&) const = default;
};

// Gives the same result for different spellings of a number: "1000.0" and "1.00000000e+03" both
// become the digit "1" with exponent 3. The sign is dropped, so callers have to check it by other
// means.
Digits SignificantDigits(const std::string& text) {
    std::string mantissa = text;
    int exponent = 0;
    size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
        mantissa = text.substr(0, e);
        // std::stoi accepts the plus sign and leading zeros, so "+03" from the host and "+3" read
        // alike.
        exponent = std::stoi(text.substr(e + 1));
    }
    if (!mantissa.empty() && mantissa[0] == '-')
        mantissa.erase(0, 1);
    size_t point = mantissa.find('.');
    // Counted before the point is removed, since this is what ties the digit string to its decimal
    // exponent.
    int integerDigits = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos)
        mantissa.erase(point, 1);
    // Needs at least one nonzero digit. For a zero both searches return npos and substr would
    // throw, which is why the callers skip zero values.
    size_t first = mantissa.find_first_not_of('0');
    size_t last = mantissa.find_last_not_of('0');
    Digits result;
    result.digits = mantissa.substr(first, last - first + 1);
    // Leading zeros lower the exponent. For "0.05" there is one integer digit, the digits are
    // "005" and the first nonzero one is at index 2, giving 0 + 1 - 1 - 2 = -2.
    result.exponent = exponent + integerDigits - 1 - static_cast<int>(first);
    return result;
}

TEST(SsFloatText, WritingAgreesWithHost) {
    sstest::Random random(0x9817);
    for (int i = 0; i < 3000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random.Next());
        // The mask clears the exponent field and keeps the sign and the fraction. Random bits
        // alone would hit a zero exponent only about once in 256 values.
        if (random.Below(3) == 0)
            bits &= 0x807FFFFF; // denormals
        float value = sstest::HostFloat(bits);
        // NaN and infinity have no digits to compare, and zero has no first significant digit.
        if (!std::isfinite(value) || value == 0)
            continue;
        char mine[30];
        FloatBits(&single, bits).ToDecimalString(mine, sizeof mine);
        char host[64];
        // One digit before the point and eight after it make the nine digits that the single
        // format writes. Widening to double is exact and does not disturb them.
        std::snprintf(host, sizeof host, "%.8e", static_cast<double>(value));
        ASSERT_EQ(SignificantDigits(mine), SignificantDigits(host)) << mine << " " << host;
        ASSERT_EQ(mine[0] == '-', std::signbit(value)) << mine;
        // Nine digits bring back the same value.
        ASSERT_EQ(Bits(SsValue::FromText(&single, mine)), bits) << mine;
    }
    for (int i = 0; i < 3000; ++i) {
        uint64_t bits = random.Next();
        // A quarter of the values become denormals, a quarter get short fractions, and half keep
        // their random bits.
        switch (random.Below(4)) {
        case 0:
            bits &= 0x800FFFFFFFFFFFFF; // denormals
            break;
        // Low fraction bits are cleared, so a draw of 50 leaves only the top two, and the exponent
        // field is set to between 963 and 1082, a binary exponent from -60 to 59.
        case 1:
            // Values with short expansions, where ties happen.
            bits = (bits & 0x800FFFFFFFFFFFFF & ~((uint64_t{1} << random.Below(52)) - 1)) |
                   ((1023 + random.Below(120) - 60) << 52);
            break;
        default:
            break;
        }
        double value = sstest::HostDouble(bits);
        if (!std::isfinite(value) || value == 0)
            continue;
        char mine[30];
        FloatBits(&double_, bits).ToDecimalString(mine, sizeof mine);
        char host[64];
        // Sixteen digits after the point make 17 in all, enough to identify any double, so reading
        // the written text back below must restore the same bits, including the sign.
        std::snprintf(host, sizeof host, "%.16e", value);
        ASSERT_EQ(SignificantDigits(mine), SignificantDigits(host)) << mine << " " << host;
        ASSERT_EQ(Bits(SsValue::FromText(&double_, mine)), bits) << mine;
    }
}

} // namespace
