#include "optimizer/SsIntegralType.h"
#include "optimizer/SsTestSupport.h"
#include "optimizer/SsValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sstest::Decimal;
using sstest::InternalErrors;
using sstest::Text;

const SsIntegralType s8(8, true), u8(8, false), s16(16, true), u16(16, false), s32(32, true),
    u32(32, false), s64(64, true), u64(64, false), s128(128, true), u128(128, false);

constexpr uint32_t O = SsFlagOverflow;
constexpr uint32_t Z = SsFlagDivideByZero;

SsValue Num(const SsAbstractType* type, const char* text) {
    return SsValue::FromText(type, text);
}

struct BinaryCase {
    const SsIntegralType* type;
    int operation;
    const char* left;
    const char* right;
    const char* result;
    uint32_t flags;
};

TEST(SsIntegralType, BinaryOperations) {
    const BinaryCase cases[] = {
        {&s16, SsValue::OpAdd, "32767", "1", "-32768", O},
        {&s16, SsValue::OpSub, "-32768", "1", "32767", O},
        {&s16, SsValue::OpMul, "-32768", "-1", "-32768", O},
        {&s16, SsValue::OpDiv, "-32768", "-1", "-32768", 0},
        {&s16, SsValue::OpRem, "-32768", "-1", "0", 0},
        {&u16, SsValue::OpSub, "0", "1", "65535", O},
        {&u16, SsValue::OpAdd, "65535", "1", "0", O},
        {&s16, SsValue::OpDiv, "7", "0", "7", Z},
        {&s16, SsValue::OpRem, "7", "0", "7", Z},
        {&s16, SsValue::OpRem, "-7", "2", "-1", 0},
        {&s16, SsValue::OpRem, "7", "-2", "1", 0},
        {&s16, SsValue::OpRem, "-7", "-2", "-1", 0},
        {&s16, SsValue::OpDiv, "-7", "2", "-3", 0},
        {&s16, SsValue::OpDiv, "7", "-2", "-3", 0},
        {&s16, SsValue::OpDiv, "-7", "-2", "3", 0},
        {&s32, SsValue::OpDiv, "-2147483648", "3", "-715827882", 0},
        {&s32, SsValue::OpRem, "-2147483648", "3", "-2", 0},
        {&u64, SsValue::OpDiv, "18446744073709551615", "10", "1844674407370955161", 0},
        {&u64, SsValue::OpRem, "18446744073709551615", "10", "5", 0},
        {&s64, SsValue::OpMul, "3037000499", "3037000499", "9223372030926249001", 0},
        {&s64, SsValue::OpMul, "3037000500", "3037000500", "-9223372036709301616", O},
        {&s64, SsValue::OpMul, "-3037000499", "3037000499", "-9223372030926249001", 0},
        {&u128, SsValue::OpMul, "0xffffffffffffffffffffffffffffffff",
         "0xffffffffffffffffffffffffffffffff", "1", O},
        {&s128, SsValue::OpMul, "-0x80000000000000000000000000000000", "1",
         "-170141183460469231731687303715884105728", 0},
        {&s128, SsValue::OpMul, "0x40000000000000000000000000000000", "-2",
         "-170141183460469231731687303715884105728", 0},
        {&s128, SsValue::OpMul, "0x40000000000000000000000000000000", "2",
         "-170141183460469231731687303715884105728", O},
        {&s128, SsValue::OpDiv, "-0x80000000000000000000000000000000", "-1",
         "-170141183460469231731687303715884105728", 0},
        {&u128, SsValue::OpDiv, "0xfffffffffffffffffffffffffffffffe",
         "0xffffffffffffffffffffffffffffffff", "0", 0},
        {&u128, SsValue::OpRem, "340282366920938463463374607431768211455", "18446744073709551616",
         "18446744073709551615", 0},
        {&s8, SsValue::OpShr, "-128", "1", "-64", 0},
        {&s8, SsValue::OpShr, "-1", "200", "-1", 0},
        {&s8, SsValue::OpShr, "-7", "1", "-4", 0},
        {&u8, SsValue::OpShr, "255", "4", "15", 0},
        {&u8, SsValue::OpShr, "255", "128", "0", 0},
        {&s8, SsValue::OpShl, "1", "8", "0", O},
        {&s8, SsValue::OpShl, "0", "300", "0", 0},
        {&s8, SsValue::OpShl, "64", "1", "-128", O},
        {&s8, SsValue::OpShl, "1", "6", "64", 0},
        {&s8, SsValue::OpShl, "-1", "1", "-2", O}, // a negative value always flags
        {&u8, SsValue::OpShl, "1", "7", "128", 0},
        {&u8, SsValue::OpShl, "3", "7", "128", O},
        {&u128, SsValue::OpShl, "1", "127", "170141183460469231731687303715884105728", 0},
        {&u128, SsValue::OpShl, "1", "128", "0", O},
        {&s8, SsValue::OpAnd, "-1", "15", "15", 0},
        {&u8, SsValue::OpOr, "240", "15", "255", 0},
        {&s8, SsValue::OpXor, "-128", "127", "-1", 0},
    };
    for (const BinaryCase& c : cases) {
        SsValue value = Num(c.type, c.left);
        // Shift counts may come in any integral type.
        bool shift = c.operation == SsValue::OpShl || c.operation == SsValue::OpShr;
        SsValue other = Num(shift ? &u32 : c.type, c.right);
        ASSERT_EQ(value.Flags(), 0u) << c.left;
        ASSERT_EQ(other.Flags(), 0u) << c.right;
        value.ApplyAssign(c.operation, other);
        EXPECT_EQ(Decimal(value), c.result)
            << c.left << " op" << c.operation << " " << c.right << " width " << c.type->Width();
        EXPECT_EQ(value.Flags(), c.flags)
            << c.left << " op" << c.operation << " " << c.right << " width " << c.type->Width();
    }
}

TEST(SsIntegralType, UnaryOperationsAndSteps) {
    struct Case {
        const SsIntegralType* type;
        char operation; // n negate, c complement, a abs, + increment, - decrement
        const char* value;
        const char* result;
        uint32_t flags;
    };
    const Case cases[] = {
        {&s8, 'n', "-128", "-128", O},     {&s8, 'n', "5", "-5", 0},
        {&u8, 'n', "1", "255", O},         {&u8, 'n', "0", "0", 0},
        {&s8, 'c', "0", "-1", 0},          {&u8, 'c', "0", "255", 0},
        {&u8, 'c', "15", "240", 0},        {&s8, 'a', "-5", "5", 0},
        {&s8, 'a', "-128", "-128", O},     {&u8, 'a', "200", "200", 0},
        {&s8, '+', "127", "-128", O},      {&u16, '-', "0", "65535", O},
        {&s16, '-', "-32768", "32767", O}, {&u16, '+', "41", "42", 0},
    };
    for (const Case& c : cases) {
        SsValue value = Num(c.type, c.value);
        switch (c.operation) {
        case 'n':
            value = value.Negate();
            break;
        case 'c':
            value = value.Complement();
            break;
        case 'a':
            c.type->AbsAssign(value.Payload());
            break;
        case '+':
            value.Increment();
            break;
        default:
            value.Decrement();
            break;
        }
        EXPECT_EQ(Decimal(value), c.result) << c.operation << c.value;
        EXPECT_EQ(value.Flags(), c.flags) << c.operation << c.value;
    }
}

TEST(SsIntegralType, SettingValues) {
    SsValue value(&u64);
    value.SetInt(-1);
    EXPECT_EQ(Decimal(value), "4294967295");
    EXPECT_EQ(value.Flags(), 0u);
    EXPECT_EQ(Decimal(SsValue::FromInt(&s64, -1)), "-1");
    EXPECT_EQ(Decimal(SsValue::FromInt(&s16, -1)), "-1");
    SsValue wrapped = SsValue::FromInt(&s16, 40000);
    EXPECT_EQ(Decimal(wrapped), "-25536");
    EXPECT_EQ(wrapped.Flags(), 0u); // SetInt never flags

    SsValue all = SsValue::FromInt64(&s64, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(Decimal(all), "-1");
    EXPECT_EQ(all.Flags(), O);
    SsValue big = SsValue::FromInt64(&u64, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(Decimal(big), "18446744073709551615");
    EXPECT_EQ(big.Flags(), 0u);
    SsValue unsignedValue(&s16);
    s16.SetUnsigned(unsignedValue.Payload(), 40000);
    EXPECT_EQ(Decimal(unsignedValue), "-25536");
    EXPECT_EQ(unsignedValue.Flags(), O);

    SsValue low(&s16), high(&s16);
    low.SetMin();
    high.SetMax();
    EXPECT_EQ(Decimal(low), "-32768");
    EXPECT_EQ(Decimal(high), "32767");
    SsValue umax(&u128);
    umax.SetMax();
    EXPECT_EQ(Decimal(umax), "340282366920938463463374607431768211455");
    SsValue smin(&s128);
    smin.SetMin();
    EXPECT_EQ(Decimal(smin), "-170141183460469231731687303715884105728");

    // A negative value reads back with the bits above its width set.
    SsValue minusTwo = Num(&s16, "-2");
    EXPECT_EQ(minusTwo.ToWord(0), 0xFFFFFFFEu);
    EXPECT_EQ(minusTwo.ToWord(3), 0xFFFFFFFFu);
}

TEST(SsIntegralType, TextToValue) {
    struct Case {
        const SsIntegralType* type;
        const char* text;
        const char* result;
        uint32_t flags;
    };
    const Case cases[] = {
        {&s32, "0x1G", "1", 0},
        {&s32, "0", "0", 0},
        {&s32, "-0b101", "-5", 0},
        {&s32, "+5", "0", 0},   // no plus sign
        {&s32, "0B11", "0", 0}, // upper-case B is not binary: octal digits after the 0
        {&s32, "017", "15", 0},
        {&s32, "019", "1", 0},
        {&s32, "0XfF", "255", 0},
        {&s32, "123u", "123", 0},
        {&s32, "2147483648", "-2147483648", O},
        {&u32, "-1", "4294967295", O},
        {&s8, "-128", "-128", 0},
        {&s8, "128", "-128", O},
        {&u128, "340282366920938463463374607431768211455",
         "340282366920938463463374607431768211455", 0},
        {&u128, "340282366920938463463374607431768211456", "0", O},
        // Far beyond 160 bits: the lost high bits still count as overflow.
        {&u8, "0x10000000000000000000000000000000000000000", "0", O},
        {&u8, "1461501637330902918203684832716283019655932542976", "0", O},
    };
    for (const Case& c : cases) {
        SsValue value = Num(c.type, c.text);
        EXPECT_EQ(Decimal(value), c.result) << c.text;
        EXPECT_EQ(value.Flags(), c.flags) << c.text;
    }
}

TEST(SsIntegralType, ValueToText) {
    SsValue minusOne = Num(&s8, "-1");
    EXPECT_EQ(Text(minusOne, "d"), "-1");
    EXPECT_EQ(Text(minusOne, "D"), "-1");
    EXPECT_EQ(Text(minusOne, "x"), "ff");
    EXPECT_EQ(Text(minusOne, "X"), "FF");
    EXPECT_EQ(Text(minusOne, "o"), "377");
    EXPECT_EQ(Text(minusOne, "b"), "11111111");
    EXPECT_EQ(Text(Num(&u32, "0"), "b"), "0");
    EXPECT_EQ(Text(Num(&u32, "0xabcdef"), "X"), "ABCDEF");

    char buffer[30];
    auto write = [&](const SsValue& v, const char* format) {
        std::memset(buffer, '#', sizeof buffer);
        v.ToText(buffer, sizeof buffer, format, false);
        return std::string(buffer);
    };
    SsValue smallest = Num(&s64, "-9223372036854775808");
    EXPECT_EQ(write(smallest, "d"), "-9223372036854775808");
    EXPECT_EQ(write(smallest, "o"), "1000000000000000000000");
    EXPECT_EQ(write(smallest, "x"), "8000000000000000");
    EXPECT_EQ(write(smallest, "b"), "Error");
    EXPECT_EQ(write(Num(&u64, "0xfffffff"), "b"), "1111111111111111111111111111");
    EXPECT_EQ(write(Num(&u64, "0x1fffffff"), "b"), "Error");

    // Buffers must hold 30 to 254 bytes; others are left alone.
    struct Refusal {
        const char* format;
        int length;
        const char* error;
    };
    const Refusal refusals[] = {
        {"d", 29, "integral ToDecimalString"}, {"D", 255, "integral ToDecimalString"},
        {"b", 29, "integer ToBinString"},      {"o", 29, "integer ToOctString"},
        {"x", 29, "integer ToHexString"},      {"X", 29, "integer ToHexString"},
        {"q", 30, "integral ToString"},        {"dd", 30, "integral ToString"},
    };
    for (const Refusal& r : refusals) {
        char small[300];
        std::strcpy(small, "untouched");
        EXPECT_EQ(InternalErrors([&] { minusOne.ToText(small, r.length, r.format, false); }),
                  r.error)
            << r.format << r.length;
        EXPECT_STREQ(small, "untouched");
    }
}

TEST(SsIntegralType, BytesAndCasts) {
    uint8_t bytes[16] = {};
    Num(&s32, "-2").ToBytes(bytes);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[3], 0xFE);
    SsValue back(&s32);
    const uint8_t image[4] = {0x80, 0x00, 0x00, 0x01};
    s32.FromBytes(back.Payload(), image);
    EXPECT_EQ(Decimal(back), "-2147483647");
    EXPECT_EQ(back.Flags(), 0u);
    SsValue unsignedBack(&u32);
    u32.FromBytes(unsignedBack.Payload(), image);
    EXPECT_EQ(Decimal(unsignedBack), "2147483649");

    EXPECT_EQ(Decimal(Num(&s16, "-1").ConvertTo(&u8)), "255");
    EXPECT_EQ(Num(&s16, "-1").ConvertTo(&u8).Flags(), 0u);
    EXPECT_EQ(Decimal(Num(&u16, "65535").ConvertTo(&s32)), "65535");
    EXPECT_EQ(Decimal(Num(&s16, "-3").ConvertTo(&u64)), "18446744073709551613");
    EXPECT_EQ(Decimal(Num(&u64, "0x123456789").ConvertTo(&s32)), "591751049");
    EXPECT_EQ(Decimal(Num(&s8, "-1").Cast(Num(&u16, "300"))), "44");

    SsValue extended = Num(&s32, "0x1ff").SignExtend(9);
    EXPECT_EQ(Decimal(extended), "-1");
    EXPECT_EQ(Decimal(Num(&s32, "0x17f").SignExtend(8)), "127");
    EXPECT_EQ(InternalErrors([] { Num(&s32, "1").SignExtend(129); }),
              "integral SignExtend funny bit");
}

TEST(SsIntegralType, IncompatibleOperandsAreRefused) {
    struct Case {
        int operation;
        const SsIntegralType* other;
        const char* error;
    };
    const Case cases[] = {
        {SsValue::OpAdd, &u16, "integral add"}, {SsValue::OpSub, &s32, "integral sub"},
        {SsValue::OpMul, &u16, "integral mul"}, {SsValue::OpDiv, &u16, "integral div"},
        {SsValue::OpRem, &u16, "integral rem"}, {SsValue::OpAnd, &u16, "integral and"},
        {SsValue::OpOr, &u16, "integral or"},   {SsValue::OpXor, &u16, "integral xor"},
    };
    for (const Case& c : cases) {
        SsValue value = Num(&s16, "7");
        SsValue other = Num(c.other, "1");
        EXPECT_EQ(InternalErrors([&] { value.ApplyAssign(c.operation, other); }), c.error);
        EXPECT_EQ(Decimal(value), "7");
    }
    // Shifts take a count of any integral type.
    SsValue value = Num(&s16, "3");
    value.ShlAssign(Num(&u8, "2"));
    EXPECT_EQ(Decimal(value), "12");
    value.ShrAssign(Num(&s64, "1"));
    EXPECT_EQ(Decimal(value), "6");
    // Another object with the same width and signedness is compatible.
    const SsIntegralType twin(16, true);
    value.AddAssign(Num(&twin, "1"));
    EXPECT_EQ(Decimal(value), "7");
    EXPECT_EQ(InternalErrors([&] {
                  SsValue v = Num(&s16, "1");
                  s16.ToValue(v.Payload(), nullptr, 4);
              }),
              "integral ToValue");
    EXPECT_EQ(InternalErrors([&] {
                  SsValue v = Num(&s16, "1");
                  s16.CastTo(v.Payload(), &u8, v.Payload());
              }),
              "integral castTo");
}

// Compares the arithmetic with the host's 128-bit integers over many values.
using U128 = unsigned __int128;
using S128 = __int128;

struct Reference {
    int width;
    bool isSigned;

    U128 Mask() const { return width == 128 ? ~U128(0) : (U128(1) << width) - 1; }
    // The value wrapped into the type, as a signed 128-bit number.
    S128 Wrap(U128 bits) const {
        bits &= Mask();
        if (isSigned && width < 128 && ((bits >> (width - 1)) & 1))
            bits |= ~Mask();
        return static_cast<S128>(bits);
    }
    S128 Min() const { return isSigned ? -Max() - 1 : 0; }
    S128 Max() const {
        return isSigned ? static_cast<S128>(Mask() >> 1) : static_cast<S128>(Mask());
    }
};

std::string ToDecimal(S128 value, bool isSigned) {
    bool negative = isSigned && value < 0;
    U128 magnitude = negative ? U128(0) - static_cast<U128>(value) : static_cast<U128>(value);
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + text : text;
}

std::string ToRadix(U128 bits, int shift) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789abcdef"[static_cast<int>(bits & ((1u << shift) - 1))]);
        bits >>= shift;
    } while (bits != 0);
    return text;
}

S128 RandomValue(sstest::Random& random, const Reference& ref) {
    U128 bits = (static_cast<U128>(random.Next()) << 64) | random.Next();
    switch (random.Below(4)) {
    case 0:
        bits &= 0xFF; // small
        break;
    case 1:
        bits = ~(bits & 0xFF); // small negative or near the top
        break;
    default:
        break;
    }
    return ref.Wrap(bits);
}

SsValue FromHost(const SsIntegralType* type, S128 value) {
    std::string text = ToDecimal(value, type->IsSigned());
    return Num(type, text.c_str());
}

TEST(SsIntegralType, AgreesWithHostArithmetic) {
    const SsIntegralType* types[] = {&s8, &u8, &s16, &u16, &s32, &u32, &s64, &u64, &s128, &u128};
    sstest::Random random(0x5EED1234ABCDull);
    for (const SsIntegralType* type : types) {
        Reference ref{type->Width(), type->IsSigned()};
        for (int i = 0; i < 400; ++i) {
            S128 a = RandomValue(random, ref);
            S128 b = RandomValue(random, ref);
            uint32_t count = static_cast<uint32_t>(random.Below(3) == 0 ? random.Below(300)
                                                                        : random.Below(ref.width));
            SsValue va = FromHost(type, a);
            SsValue vb = FromHost(type, b);
            ASSERT_EQ(Decimal(va), ToDecimal(a, ref.isSigned));
            ASSERT_EQ(va.Flags(), 0u);
            std::string where = "width " + std::to_string(ref.width) + " signed " +
                                std::to_string(ref.isSigned) + " a " + ToDecimal(a, true) + " b " +
                                ToDecimal(b, true);

            // Unsigned 128-bit values do not fit the signed host type.
            bool wide = ref.width == 128 && !ref.isSigned;
            auto outside = [&](bool hostOverflow, S128 exact) {
                return hostOverflow || exact < ref.Min() || exact > ref.Max();
            };
            S128 exact;
            U128 unsignedExact;
            bool host = __builtin_add_overflow(a, b, &exact);
            bool overflow = wide ? __builtin_add_overflow(static_cast<U128>(a),
                                                          static_cast<U128>(b), &unsignedExact)
                                 : outside(host, exact);
            SsValue sum = va.Add(vb);
            EXPECT_EQ(Decimal(sum), ToDecimal(ref.Wrap(static_cast<U128>(a) + static_cast<U128>(b)),
                                              ref.isSigned))
                << where;
            EXPECT_EQ(sum.Flags(), overflow ? O : 0u) << where;

            host = __builtin_sub_overflow(a, b, &exact);
            overflow = wide ? static_cast<U128>(a) < static_cast<U128>(b) : outside(host, exact);
            SsValue difference = va.Sub(vb);
            EXPECT_EQ(
                Decimal(difference),
                ToDecimal(ref.Wrap(static_cast<U128>(a) - static_cast<U128>(b)), ref.isSigned))
                << where;
            EXPECT_EQ(difference.Flags(), overflow ? O : 0u) << where;

            SsValue product = va.Mul(vb);
            host = __builtin_mul_overflow(a, b, &exact);
            overflow = wide ? __builtin_mul_overflow(static_cast<U128>(a), static_cast<U128>(b),
                                                     &unsignedExact)
                            : outside(host, exact);
            EXPECT_EQ(
                Decimal(product),
                ToDecimal(ref.Wrap(static_cast<U128>(a) * static_cast<U128>(b)), ref.isSigned))
                << where;
            EXPECT_EQ(product.Flags(), overflow ? O : 0u) << where;

            if (b != 0) {
                S128 q, r;
                if (ref.isSigned && a == ref.Min() && b == -1) {
                    q = a; // wraps to itself
                    r = 0;
                } else if (ref.isSigned) {
                    q = a / b;
                    r = a % b;
                } else {
                    q = static_cast<S128>(static_cast<U128>(a) / static_cast<U128>(b));
                    r = static_cast<S128>(static_cast<U128>(a) % static_cast<U128>(b));
                }
                SsValue quotient = va.Div(vb);
                SsValue remainder = va.Rem(vb);
                EXPECT_EQ(Decimal(quotient), ToDecimal(q, ref.isSigned)) << where;
                EXPECT_EQ(Decimal(remainder), ToDecimal(r, ref.isSigned)) << where;
                EXPECT_EQ(quotient.Flags() | remainder.Flags(), 0u) << where;
            }

            SsValue countValue = SsValue::FromInt(&u32, static_cast<int32_t>(count));
            std::string shiftWhere = where + " count " + std::to_string(count);
            S128 shiftedRight;
            if (ref.isSigned)
                shiftedRight = a >> (count > 127 ? 127 : count);
            else
                shiftedRight = count > 127 ? 0 : static_cast<S128>(static_cast<U128>(a) >> count);
            EXPECT_EQ(Decimal(va.Shr(countValue)), ToDecimal(shiftedRight, ref.isSigned))
                << shiftWhere;
            SsValue shiftedLeft = va.Shl(countValue);
            U128 leftBits = count > 127 ? 0 : static_cast<U128>(a) << count;
            bool leftOverflow = (a < 0 || wide) && count > 0 && a != 0;
            if (a > 0 || (wide && a != 0)) {
                // Fits when a * 2^count <= Max.
                leftOverflow =
                    count >= 128 || static_cast<U128>(a) > (static_cast<U128>(ref.Max()) >> count);
            }
            EXPECT_EQ(Decimal(shiftedLeft), ToDecimal(ref.Wrap(leftBits), ref.isSigned))
                << shiftWhere;
            EXPECT_EQ(shiftedLeft.Flags(), leftOverflow ? O : 0u) << shiftWhere;

            EXPECT_EQ(
                Decimal(va.And(vb)),
                ToDecimal(ref.Wrap(static_cast<U128>(a) & static_cast<U128>(b)), ref.isSigned));
            EXPECT_EQ(
                Decimal(va.Or(vb)),
                ToDecimal(ref.Wrap(static_cast<U128>(a) | static_cast<U128>(b)), ref.isSigned));
            EXPECT_EQ(
                Decimal(va.Xor(vb)),
                ToDecimal(ref.Wrap(static_cast<U128>(a) ^ static_cast<U128>(b)), ref.isSigned));
            EXPECT_EQ(va < vb, wide ? static_cast<U128>(a) < static_cast<U128>(b) : a < b) << where;
            EXPECT_EQ(va == vb, a == b) << where;

            // Text in every radix, and read back.
            U128 image = static_cast<U128>(a) & ref.Mask();
            const struct {
                const char* format;
                int shift;
                const char* prefix;
            } radices[] = {{"x", 4, "0x"}, {"o", 3, "0"}, {"b", 1, "0b"}};
            for (const auto& radix : radices) {
                std::string expected = ToRadix(image, radix.shift);
                char buffer[200];
                va.ToText(buffer, sizeof buffer, radix.format, false);
                EXPECT_EQ(buffer, expected) << where;
                std::string text = radix.prefix + expected;
                SsValue back = Num(type, text.c_str());
                EXPECT_TRUE(back == va) << text;
                // A negative value's digits read as a large positive number.
                EXPECT_EQ(back.Flags(), ref.isSigned && a < 0 ? O : 0u) << text;
            }
        }
    }
}

} // namespace
