#include "optimizer/SsPointerType.h"
#include "optimizer/SsFloatType.h"
#include "optimizer/SsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using sstest::Decimal;
using sstest::InternalErrors;
using sstest::Text;

const SsIntegralType s16(16, true), u16(16, false), s8(8, true);
const SsPlainPointerType pointer(16, &s16, false);
const SsPlainPointerType otherPointer(16, &s16, false);
const SsPlainPointerType narrowPointer(8, &s8, false);
const SsWordPointerType wordPointer(16, &s16, false);

SsValue Num(const SsAbstractType* type, const char* text) {
    return SsValue::FromText(type, text);
}

TEST(SsPointerType, Downcasts) {
    EXPECT_TRUE(pointer.IsPointer());
    EXPECT_TRUE(wordPointer.IsPointer());
    EXPECT_FALSE(s16.IsPointer());
    EXPECT_EQ(pointer.AsIntegralType(), nullptr);
    EXPECT_EQ(pointer.AsIntegralBase(), &pointer);
    EXPECT_EQ(wordPointer.AsPlainPointerType(), &wordPointer);
    EXPECT_EQ(pointer.DifferenceType(), &s16);
}

TEST(SsPointerType, OffsetArithmetic) {
    struct Case {
        const SsPlainPointerType* type;
        const char* address;
        bool subtract;
        const char* offset;
        const char* result;
        uint32_t flags;
    };
    const Case cases[] = {
        {&pointer, "0x7FF0", false, "0x20", "0x8010", SsFlagOverflow},
        {&pointer, "0xFFF0", false, "0x20", "0x0010", 0},
        {&pointer, "0x0010", false, "-0x20", "0xFFF0", 0},
        {&pointer, "0x8010", true, "0x20", "0x7FF0", SsFlagOverflow},
        {&pointer, "0x0010", true, "0x20", "0xFFF0", 0},
        {&wordPointer, "0x0100", false, "3", "0x0102", 0},
        {&wordPointer, "0x0101", false, "2", "0x0102", 0},
        {&wordPointer, "0x0105", true, "3", "0x0102", 0},
    };
    for (const Case& c : cases) {
        SsValue address = Num(c.type, c.address);
        SsValue offset = Num(&s16, c.offset);
        SsValue result = c.subtract ? address.Sub(offset) : address.Add(offset);
        EXPECT_EQ(result.Type(), c.type);
        EXPECT_TRUE(result == Num(c.type, c.result)) << c.address << " " << c.offset;
        EXPECT_EQ(result.Flags(), c.flags) << c.address << " " << c.offset;
    }
}

TEST(SsPointerType, PointerMinusPointerIsADifference) {
    SsValue difference = Num(&pointer, "0x0010").Sub(Num(&pointer, "0x0020"));
    EXPECT_EQ(difference.Type(), &s16);
    EXPECT_EQ(Decimal(difference), "-16");
    EXPECT_EQ(difference.Flags(), 0u);
    // Another pointer type object of the same width and signedness will do.
    difference = Num(&pointer, "0x0030").Sub(Num(&otherPointer, "0x0020"));
    EXPECT_EQ(Decimal(difference), "16");
    // The difference keeps only the flags the left operand had.
    SsValue flagged = Num(&pointer, "0x7FF0").Add(Num(&s16, "0x20"));
    ASSERT_EQ(flagged.Flags(), SsFlagOverflow);
    EXPECT_EQ(flagged.Sub(Num(&pointer, "0x10")).Flags(), SsFlagOverflow);
    // A pointer of another width is refused, yet the result has the difference type.
    SsValue refused(&pointer);
    EXPECT_EQ(
        InternalErrors([&] { refused = Num(&pointer, "0x30").Sub(Num(&narrowPointer, "1")); }),
        "plainpointer sub plainpointer");
}

TEST(SsPointerType, RefusedOperations) {
    struct Case {
        std::function<void(SsValue&)> operation;
        const char* error;
    };
    SsValue offset = Num(&s16, "2");
    SsValue twinOffset = Num(&u16, "2");
    SsValue otherAddress = Num(&pointer, "2");
    const Case cases[] = {
        {[](SsValue& v) { v = v.Negate(); }, "Plain pointer NegateAssign"},
        {[](SsValue& v) { v = v.Complement(); }, "Plain pointer ComplementAssign"},
        {[](SsValue& v) { v.Type()->AbsAssign(v.Payload()); }, "Plain pointer AbsAssign"},
        {[](SsValue& v) { v.Type()->FloorAssign(v.Payload()); }, "Plain pointer FloorAssign"},
        {[](SsValue& v) { v.Type()->RoofAssign(v.Payload()); }, "Plain pointer RoofAssign"},
        {[&](SsValue& v) { v.MulAssign(offset); }, "Plain pointer MulAssign"},
        {[&](SsValue& v) { v.DivAssign(offset); }, "Plain pointer DivAssign"},
        {[&](SsValue& v) { v.RemAssign(offset); }, "Plain pointer RemAssign"},
        {[&](SsValue& v) { v.ShlAssign(offset); }, "Plain pointer ShlAssign"},
        {[&](SsValue& v) { v.ShrAssign(offset); }, "Plain pointer ShrAssign"},
        {[&](SsValue& v) { v.AndAssign(offset); }, "Plain pointer AndAssign"},
        {[&](SsValue& v) { v.OrAssign(offset); }, "Plain pointer OrAssign"},
        {[&](SsValue& v) { v.XorAssign(offset); }, "Plain pointer XorAssign"},
        {[&](SsValue& v) { v.AddAssign(twinOffset); }, "plainpointer integral add"},
        {[&](SsValue& v) { v.AddAssign(otherAddress); }, "plainpointer integral add"},
        {[&](SsValue& v) { v.SubAssign(otherAddress); }, "plainpointer subassign plainpointer"},
        {[&](SsValue& v) { v.SubAssign(twinOffset); }, "plainpointer subassign integral"},
    };
    // Only the very difference type object is an offset, even an equal twin is not.
    const SsIntegralType twin(16, true);
    SsValue twinTyped = Num(&twin, "2");
    for (const SsPlainPointerType* type :
         {&pointer, static_cast<const SsPlainPointerType*>(&wordPointer)}) {
        for (const Case& c : cases) {
            SsValue value = Num(type, "0x1235");
            EXPECT_EQ(InternalErrors([&] { c.operation(value); }), c.error);
            EXPECT_TRUE(value == Num(type, "0x1235")) << c.error;
        }
        SsValue value = Num(type, "0x1234");
        EXPECT_EQ(InternalErrors([&] { value.AddAssign(twinTyped); }), "plainpointer integral add");
    }
}

TEST(SsPointerType, Conversions) {
    EXPECT_TRUE(Num(&s16, "5").ConvertTo(&wordPointer) == Num(&wordPointer, "4"));
    SsValue set = SsValue::FromInt(&wordPointer, 5);
    EXPECT_EQ(Decimal(Num(&wordPointer, "5").ConvertTo(&u16)), "5"); // set values keep bit 0
    EXPECT_EQ(set.ToWord(0), 5u);
    EXPECT_EQ(Decimal(Num(&s16, "-1").ConvertTo(&pointer).ConvertTo(&u16)), "65535");
    EXPECT_EQ(Decimal(Num(&pointer, "0xFFFF").ConvertTo(&s16)), "-1");
    EXPECT_TRUE(Num(&pointer, "0x1234").ConvertTo(&narrowPointer) == Num(&narrowPointer, "0x34"));
    EXPECT_EQ(Num(&pointer, "0x1234").ConvertTo(&narrowPointer).Flags(), 0u);
    const SsFloatType single(32, 8, true, SsFloatType::RoundToNearest);
    EXPECT_TRUE(SsValue::FromText(&single, "258.75").ConvertTo(&pointer) == Num(&pointer, "258"));
    EXPECT_EQ(InternalErrors([&] { Num(&pointer, "1").ConvertTo(&single); }),
              "plainpointer castto");
}

TEST(SsPointerType, Text) {
    SsValue address = Num(&pointer, "0xBEEF");
    EXPECT_EQ(Text(address, "d"), "BEEF");
    EXPECT_EQ(Text(address, "X"), "BEEF");
    EXPECT_EQ(Text(address, "x"), "beef");
    EXPECT_EQ(Text(address, "D"), "48879");
    EXPECT_EQ(Text(address, "o"), "137357");
    EXPECT_EQ(Text(address, "b"), "1011111011101111");
    char buffer[30];
    EXPECT_STREQ(address.ToText(buffer, sizeof buffer, "d", true), "0xBEEF");
    EXPECT_STREQ(address.ToText(buffer, sizeof buffer, "D", true), "48879");
    EXPECT_EQ(InternalErrors([&] { address.ToText(buffer, sizeof buffer, "q", false); }),
              "pointer ToString");
}

} // namespace
