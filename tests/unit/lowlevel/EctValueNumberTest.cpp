/*
 * Checks that value numbers are interned, that the factories rewrite expressions to the expected
 * canonical node, and that bounds, sizes and printed forms come out right. Most tests build leaves
 * with V and K, send them through the simplifying entry points Make and MakeW, and compare the
 * result with a node that N builds without simplification. Because equal keys share one node,
 * comparing two handles for identity compares whole expressions. This works only while both
 * handles are alive, since a node goes away with its last handle. Operand order is part of a key,
 * so several tests create their pieces in a fixed order before combining them.
 */
#include "lowlevel/flow/EctValueNumberImpl.h"

#include "console/MsConsole.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Ref = EctValueNumberRef;
using C = EctValueConstants;
using Impl = EctValueNumberFactory::Impl;

// A named value of a width; the same name and width give the same value.
Ref V(const char* name, int32_t width) {
    // The last argument decides whether the value counts as static: CastsHaveNoPlainOperands
    // passes true and finds an and of such a value static, while an and of one made here is not.
    return Ref::MakeBaseAddress(width, name, false);
}
// A constant is made from its 64-bit value alone, without a width. The operation that uses it
// brings the width, so K(0xFFFF) serves at 16, 32 and 64 bits alike.
Ref K(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}
// The node of exactly this key, made without any simplification.
Ref N(int32_t op, int32_t width, const Ref& a, const Ref& b) {
    // Nothing is folded or reordered here, so an expectation has to spell out each nested node,
    // with the width and the operand order the simplifier is expected to choose.
    return EctValueNumber::GetFactory(op)->Create(op, width, a, b);
}
// No width is passed, so it follows from the operands: an 8-bit value plus a constant gives an
// 8-bit node, and an 8-bit value and a 16-bit one give a 16-bit node.
Ref Make(int32_t op, const Ref& a, const Ref& b) {
    return EctValueNumber::CreateBinary(op, a, b);
}
// A unary node has an empty handle as its second operand. Every operator other than OpNeg goes to
// the Inv factory, so pass only negation or inversion.
Ref NU(int32_t op, int32_t width, const Ref& a) {
    return op == EctValueConstants::OpNeg ? Impl::Neg::FindOrCreate(op, width, a, Ref())
                                          : Impl::Inv::FindOrCreate(op, width, a, Ref());
}
// Simplifies as Make does but takes the result width from the caller, for cases where it differs
// from the operands' width, such as the low 16 bits of a 32-bit value.
Ref MakeW(int32_t op, int32_t width, const Ref& a, const Ref& b) {
    return EctValueNumber::CreateBinaryWidth(op, width, a, b);
}

// Both sides are functions, so no node is made until Check runs the case. The lambdas capture the
// test's locals by reference, which holds because Check finishes before those locals go out of
// scope.
struct Case {
    const char* what;
    std::function<Ref()> made;
    std::function<Ref()> expected;
};

// The simplified side is built before the expected one, and both handles stay alive until they are
// compared. If the first were dropped early, the same key could come back as a new node and the
// comparison would fail.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Ref made = c.made();
        Ref expected = c.expected();
        EXPECT_TRUE(Ref::IsSame(made, expected))
            << c.what << ": made " << made.ToString() << ", expected " << expected.ToString();
    }
}

TEST(EctValueNumberTest, NodesAreUniquePerKey) {
    Ref a = V("a", 16), b = V("b", 16);
    // The node that the next checks vary in one part of the key at a time: the operator, then the
    // width, then the operand order.
    Ref lt = N(C::OpLt, 16, a, b);
    EXPECT_TRUE(Ref::IsSame(lt, N(C::OpLt, 16, a, b)));
    EXPECT_FALSE(Ref::IsSame(lt, N(C::OpGt, 16, a, b)));
    EXPECT_FALSE(Ref::IsSame(lt, N(C::OpLt, 8, a, b)));
    EXPECT_FALSE(Ref::IsSame(lt, N(C::OpLt, 16, b, a)));
    EXPECT_TRUE(lt->IsEqual(N(C::OpLt, 16, a, b)));
    EXPECT_FALSE(lt->IsEqual(N(C::OpAnd, 16, a, b)));
    EXPECT_TRUE(Ref::IsSame(K(5), K(5)));
    // Unknowns are not shared: each call makes a new value, so two of them are unequal even at the
    // same width.
    EXPECT_FALSE(Ref::MakeUnknown(16)->IsEqual(Ref::MakeUnknown(16)));

    // Releasing the last handle removes the node; the key then makes a new one.
    uint32_t serial = lt->Serial();
    // The handles made inside the checks above are gone by now. With a count above 1 the release
    // below would leave the node in place, and the lookup would return the old serial.
    EXPECT_EQ(lt->ReferenceCount(), 1);
    lt.Release();
    Ref again = N(C::OpLt, 16, a, b);
    // Serials are compared rather than addresses, because a new node may well get the memory of
    // the old one.
    EXPECT_NE(again->Serial(), serial);
}

// The links and the stored hash live in the base part of the node itself, so the dictionary refers
// to the caller's objects. A node must stay where it is for as long as it is inserted.
struct TestNode : EctDictionaryLinks<TestNode> {
    int key = 0;
};

TEST(EctValueNumberTest, DictionaryBuckets) {
    EctDictionary<TestNode> dictionary;
    // Lookup takes two steps: the hash selects candidates and the predicate decides on the key.
    // The predicate is needed because two different keys may carry the same hash, as first and
    // second do below.
    auto find = [&](uint32_t hash, int key) {
        return dictionary.Find(hash, [key](const TestNode& n) { return n.key == key; });
    };
    EXPECT_EQ(find(1515, 1), nullptr);
    TestNode first, second, third;
    first.key = 1;
    first.dictHash = 1515;
    second.key = 2;
    second.dictHash = 1515; // one hash, another key
    third.key = 3;
    third.dictHash = 4;
    dictionary.Insert(&first);
    dictionary.Insert(&second);
    dictionary.Insert(&third);
    EXPECT_EQ(find(1515, 1), &first);
    EXPECT_EQ(find(1515, 2), &second);
    // Key 1 is in the table, but under 1515. Under hash 4 there is only the third node, and its
    // key is 3.
    EXPECT_EQ(find(4, 1), nullptr); // the stored hash must match
    dictionary.Remove(&second);
    EXPECT_EQ(find(1515, 2), nullptr);
    EXPECT_EQ(find(1515, 1), &first);
    dictionary.Remove(&second); // not in the table: nothing changes
    // First and third remain, so removing the second node again must not have lowered the count.
    EXPECT_EQ(dictionary.Size(), 2u);
    dictionary.Remove(&first);
    dictionary.Remove(&third);
    EXPECT_EQ(dictionary.Size(), 0u);

    // Many objects grow the table; every one stays findable, and removing
    // them in another order empties it.
    std::vector<TestNode> nodes(5000);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = static_cast<int>(i);
        // The 5000 nodes share 700 hashes, so each hash has seven or eight nodes. The largest, 699
        // << 20, still fits 32 bits. The low 20 bits are zero throughout, so a bucket index taken
        // from them alone would put every node into one bucket.
        nodes[i].dictHash = static_cast<uint32_t>(i % 700) << 20; // only high bits differ
        dictionary.Insert(&nodes[i]);
    }
    // At least one bucket per node is required, which keeps the average chain at one node or less
    // despite the growth.
    EXPECT_GE(dictionary.BucketCount(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(find(nodes[i].dictHash, static_cast<int>(i)), &nodes[i]) << i;
    // Counts down from 4999 to 0. The test comes before the decrement, so the unsigned index ends
    // the loop at 0 instead of wrapping into the body.
    for (size_t i = nodes.size(); i-- > 0;)
        dictionary.Remove(&nodes[i]);
    EXPECT_EQ(dictionary.Size(), 0u);
    // The node still exists in the vector, so its hash can be read; only its membership in the
    // dictionary has ended.
    EXPECT_EQ(find(nodes[7].dictHash, 7), nullptr);
}

TEST(EctValueNumberTest, BitBounds) {
    Ref x = V("x", 16), p = V("p", 16), q = V("q", 8);
    Ref andX3 = N(C::OpAnd, 16, x, K(3));   // unsigned bits 2
    Ref sext4 = N(C::OpSCast, 16, x, K(4)); // signed bits 4
    // Unsigned bits tell how many low bits can be set when the value is read as unsigned; signed
    // bits tell how many are needed including the sign. So 0x80 needs 8 unsigned bits but 9 signed
    // ones, and 0 needs 0 and 1.
    struct Bounds {
        const char* what;
        Ref value;
        uint32_t unsignedBits, signedBits;
    };
    // An or takes the wider operand: 2 and 8 bits give 8. A difference may be negative, so its
    // unsigned bound is the full 16, while its signed bound is one more than the wider operand: 3
    // and 8 give 9. A left shift adds its count, 2 + 5 = 7, and stops at the width, so 2 + 20
    // gives 16. An unknown count gives no better bound for a left shift and keeps the operand's
    // bound for a right shift.
    const Bounds cases[] = {
        {"constant 0", K(0), 0, 1},
        {"constant 0x80", K(0x80), 8, 9},
        {"x & 3", andX3, 2, 3},
        {"x | q", N(C::OpIor, 16, x, q), 16, 16},
        {"(x & 3) | q", N(C::OpIor, 16, andX3, q), 8, 8},
        {"(x & 3) - q", N(C::OpSub, 16, andX3, q), 16, 9},
        {"(x & 3) << 5", N(C::OpLsl, 16, andX3, K(5)), 7, 16},
        {"(x & 3) << 20", N(C::OpLsl, 16, andX3, K(20)), 16, 16},
        {"x << p", N(C::OpLsl, 16, x, p), 16, 16},
        // Clamped: a count beyond the bound gives 0 unsigned bits, 1 signed bit.
        {"(x & 3) >> 3", N(C::OpLsr, 16, andX3, K(3)), 0, 16},
        {"(x & 3) >> 1", N(C::OpLsr, 16, andX3, K(1)), 1, 16},
        {"(x & 3) >> p", N(C::OpLsr, 16, andX3, p), 2, 16},
        {"sext4 >> 6", N(C::OpAsr, 16, sext4, K(6)), 16, 1},
        {"sext4 >> 1", N(C::OpAsr, 16, sext4, K(1)), 16, 3},
        {"UCast(q, 8)", N(C::OpUCast, 16, q, K(8)), 8, 16},
        {"UCast(x, p)", N(C::OpUCast, 16, x, p), 16, 16},
        {"SCast(x, 4)", sext4, 16, 4},
        {"(sext4 >> 6) - (sext4 >> 6)",
         N(C::OpSub, 16, N(C::OpAsr, 16, sext4, K(6)), N(C::OpAsr, 16, sext4, K(7))), 16, 2},
    };
    for (const Bounds& c : cases) {
        EXPECT_EQ(c.value->GetUnsignedBits(), c.unsignedBits) << c.what;
        EXPECT_EQ(c.value->GetSignedBits(), c.signedBits) << c.what;
    }
}

// The tree size counts an operand at each of its uses, so a value that
// doubles along a chain grows exponentially although it has few nodes; it
// saturates instead of wrapping around.
TEST(EctValueNumberTest, TreeSize) {
    Ref x = V("x", 16), y = V("y", 16);
    Ref sum = N(C::OpAdd, 16, x, y);
    // The sum has size 1 + 1 + 1 = 3. Used twice it counts twice, so this node has 1 + 3 + 3 = 7,
    // although only four nodes exist.
    Ref doubled = N(C::OpBracketAdd, 16, sum, sum);
    struct Size {
        const char* what;
        Ref value;
        uint32_t size;
    };
    const Size cases[] = {
        {"a leaf", x, 1},
        {"a constant", K(7), 1},
        {"an unknown", Ref::MakeUnknown(16), 1},
        {"x + y", sum, 3},
        {"-x", NU(C::OpNeg, 16, x), 2},
        {"(x + y) [+] (x + y)", doubled, 7},
    };
    for (const Size& c : cases)
        EXPECT_EQ(c.value->TreeSize(), c.size) << c.what;
    Ref v = x;
    // Each round turns size s into 2s + 1, so after n rounds the size is 2^(n+1) - 1. Round 31
    // reaches exactly UINT32_MAX, and the other nine rounds would wrap if the sum were not capped.
    for (int i = 0; i < 40; ++i)
        v = N(C::OpBracketAdd, 16, v, v);
    EXPECT_EQ(v->TreeSize(), UINT32_MAX);
}

TEST(EctValueNumberTest, CastsHaveNoPlainOperands) {
    Ref g = Ref::MakeBaseAddress(16, "g", true);
    // An and takes over staticness from its operand g. The next line has the same shape with a
    // value that is not static, which shows that the constant alone does not make the result
    // static.
    EXPECT_TRUE(N(C::OpAnd, 16, g, K(1))->IsStatic());
    EXPECT_FALSE(N(C::OpAnd, 16, V("x", 16), K(1))->IsStatic());
    // The operand is the same static g as above, yet the cast nodes and the bracket addition do
    // not report themselves as static. Code that asks IsStatic must not expect the answer to pass
    // through them.
    EXPECT_FALSE(N(C::OpUCast, 16, g, K(8))->IsStatic());
    EXPECT_FALSE(N(C::OpSCast, 16, g, K(8))->IsStatic());
    EXPECT_FALSE(N(C::OpBracketAdd, 16, g, K(8))->IsStatic());
}

TEST(EctValueNumberTest, Printing) {
    Ref r0 = V("R0", 8), x = V("x", 16);
    EXPECT_EQ(N(C::OpSCast, 16, r0, K(8)).ToString(), "(R0 SE 8) [[16]]");
    EXPECT_EQ(N(C::OpUCast, 16, r0, K(8)).ToString(), "[R0 (8 -> (16, 8))]");
    // At 16 bits 0xFFFF is -1, so the sum prints as a subtraction of 1. The mask in the next check
    // is not read as a signed number and prints in hex.
    EXPECT_EQ(N(C::OpAdd, 16, x, K(0xFFFF)).ToString(), "x - 1");
    EXPECT_EQ(N(C::OpAnd, 16, x, K(0xF0)).ToString(), "x & 0xF0");
    Ref sum = N(C::OpAdd, 16, x, V("b", 16));
    // The inner sum gets parentheses even though both operators are the same, so the text shows
    // how the tree is nested.
    EXPECT_EQ(N(C::OpAdd, 16, sum, V("c", 16)).ToString(), "(x + b) + c");
    EXPECT_EQ(N(C::OpBracketMul, 16, x, V("c", 16)).ToString(), "x [*] c");
    // Printing an empty handle has to work, since the failure messages in this file print whatever
    // a rule returned.
    EXPECT_EQ(Ref().ToString(), "[Undefined]");
}

// A write's narrowing and masking gives what Narrow and And give, for the
// forms it answers itself and for others, and it answers its own forms
// without making a number.
TEST(EctValueNumberTest, NarrowAndMaskAgreesWithNarrowAndAnd) {
    Ref x16 = Ref::MakeUnknown(16), top8 = Ref::MakeTop(8), g17 = V("g", 17);
    Ref chain8 = Ref::MakeChain(8, {3, 7});
    // This is already cut to 16 bits. Asking for 16 bits again is expected to be answered
    // directly, while asking for 8 needs a real narrowing, so the value appears in two forms
    // below.
    Ref masked = MakeW(C::OpAnd, 16, g17, K(0xFFFF));
    Ref sum = Make(C::OpAdd, x16, V("y", 16));
    // The flag marks the forms that must be answered without using up a serial. For the others
    // only the result is checked.
    struct Form {
        const char* what;
        Ref value;
        int32_t width;
        bool answered;
    };
    const Form forms[] = {
        {"constant", K(0x1234), 8, true},
        {"wide constant", K(~0ull), 16, true},
        {"unknown of the width", x16, 16, true},
        {"top of the width", top8, 8, true},
        {"chain of the width", chain8, 8, true},
        {"base address of the width", g17, 17, true},
        {"masked base address", masked, 16, true},
        {"unknown narrowed", x16, 8, false},
        {"base address narrowed", g17, 16, false},
        {"masked value narrowed further", masked, 8, false},
        {"sum", sum, 16, false},
        {"sum narrowed", sum, 8, false},
    };
    for (const Form& f : forms) {
        Ref mask = EctValueNumber::MakeMask(f.width);
        // The general way, and the definition of the right answer. It runs before the first probe,
        // so the numbers it makes are not counted.
        Ref expected = f.value.Narrow(f.width).And(mask);
        // A fresh unknown takes a new serial on each call, which makes it a probe. If nothing
        // between the two probes took a serial, the second is exactly one higher than the first.
        uint32_t before = Ref::MakeUnknown(1)->Serial();
        Ref made = EctValueNumber::NarrowAndMask(f.value, f.width, mask);
        uint32_t after = Ref::MakeUnknown(1)->Serial();
        EXPECT_TRUE(Ref::IsSame(made, expected))
            << f.what << ": " << made.ToString() << ", expected " << expected.ToString();
        if (f.answered) {
            EXPECT_EQ(after, before + 1) << f.what << " made a number";
        }
    }
}

// Composing a virtual resource part by part gives what the cast, shift and or
// give, for the parts it handles itself and for others.
TEST(EctValueNumberTest, WithPartAgreesWithCastShiftAndOr) {
    Ref lo = Ref::MakeUnknown(8), hi = Ref::MakeUnknown(8), wide = Ref::MakeUnknown(16);
    // The reference formula: take the low bits of the part, extend them with zeros to the full
    // width, shift them to their offset and or them in. For 0x3456 as the high byte over 0x12 this
    // gives 0x56, then 0x5600, then 0x5612.
    auto general = [](const Ref& value, const Ref& part, int32_t width, int32_t bits,
                      int32_t offset) {
        return value.Ior(part.CastTo(width, bits, false).Lsl(EctValueNumber::MakeConstant(offset)));
    };
    // Values composed by the reference formula, so that the forms below start from partly filled
    // resources without relying on WithPart for their input.
    Ref low = general(K(0), lo, 16, 8, 0);
    Ref high = general(K(0), hi, 16, 8, 8);
    Ref both = general(low, hi, 16, 8, 8);
    struct Form {
        const char* what;
        Ref value, part;
        int32_t width, bits, offset;
    };
    // Apart from plain bytes, the list covers a part with more bits than are taken (0x1FF gives
    // 0xFF), a value narrower than the result, and a part that comes in twice.
    const Form forms[] = {
        {"two constants", K(0x12), K(0x3456), 16, 8, 8},
        {"constant below", K(0), K(0x1FF), 16, 8, 0},
        {"low byte", K(0), lo, 16, 8, 0},
        {"high byte", K(0), hi, 16, 8, 8},
        {"high byte after the low one", low, hi, 16, 8, 8},
        {"low byte after the high one", high, lo, 16, 8, 0},
        {"the same byte twice", low, lo, 16, 8, 8},
        {"a byte after a constant", K(0x34), hi, 16, 8, 8},
        {"a constant after a byte", low, K(0x56), 16, 8, 8},
        {"a third byte", both, lo, 24, 8, 16},
        {"a part wider than its bits", K(0), wide, 16, 8, 8},
        {"a word of a long", low, wide, 32, 16, 16},
    };
    for (const Form& f : forms) {
        Ref expected = general(f.value, f.part, f.width, f.bits, f.offset);
        Ref made = EctValueNumber::WithPart(f.value, f.part, f.width, f.bits, f.offset);
        EXPECT_TRUE(Ref::IsSame(made, expected))
            << f.what << ": " << made.ToString() << ", expected " << expected.ToString();
    }
}

// Taking a virtual resource's value apart gives what the shift, narrowing and
// mask give, for the values it splits itself and for others.
TEST(EctValueNumberTest, PartOfAgreesWithShiftNarrowAndMask) {
    Ref lo = Ref::MakeUnknown(8), hi = Ref::MakeUnknown(8), word = Ref::MakeUnknown(16);
    // At 17 bits, the value has one bit more than the two bytes, so it is not simply a pair of
    // 8-bit pieces.
    Ref odd = Ref::MakeUnknown(17);
    // The reference formula: shift the wanted bits down to position 0, cut to their width, then
    // mask. For 0x1234 at offset 8 this gives 0x12.
    auto general = [](const Ref& value, int32_t offset, int32_t bits, const Ref& mask) {
        return value.Lsr(EctValueNumber::MakeConstant(offset)).Narrow(bits).And(mask);
    };
    Ref m8 = EctValueNumber::MakeMask(8), m16 = EctValueNumber::MakeMask(16);
    // Both orders of the pieces: the or takes them by creation.
    Ref lowFirst =
        EctValueNumber::WithPart(EctValueNumber::WithPart(K(0), lo, 16, 8, 0), hi, 16, 8, 8);
    // The high piece gets its unknown before the low one exists, the reverse of the value above.
    // The or therefore holds its operands the other way round, and taking a byte out must work for
    // either position.
    Ref highPiece = EctValueNumber::WithPart(K(0), Ref::MakeUnknown(8), 16, 8, 8);
    Ref highFirst = EctValueNumber::WithPart(highPiece, Ref::MakeUnknown(8), 16, 8, 0);
    Ref sum = Make(C::OpAdd, word, K(3));
    struct Form {
        const char* what;
        Ref value;
        int32_t offset, bits;
        Ref mask;
    };
    // The mask is passed apart from the bit count and may be narrower: 0xFFFF shifted by 8 gives
    // 0xFF, and a 4-bit mask leaves 0xF.
    const Form forms[] = {
        {"constant low byte", K(0x1234), 0, 8, m8},
        {"constant high byte", K(0x1234), 8, 8, m8},
        {"constant under a narrower mask", K(0xFFFF), 8, 8, EctValueNumber::MakeMask(4)},
        {"low byte of two", lowFirst, 0, 8, m8},
        {"high byte of two", lowFirst, 8, 8, m8},
        {"low byte, high piece first", highFirst, 0, 8, m8},
        {"high byte, high piece first", highFirst, 8, 8, m8},
        {"low byte of a word", word, 0, 8, m8},
        {"high byte of a word", word, 8, 8, m8},
        {"low byte of a wider value", odd, 0, 8, m8},
        {"high byte of a sum", sum, 8, 8, m8},
        {"a word of a word", word, 0, 16, m16},
    };
    for (const Form& f : forms) {
        Ref expected = general(f.value, f.offset, f.bits, f.mask);
        Ref made = EctValueNumber::PartOf(f.value, f.offset, f.bits, f.mask);
        EXPECT_TRUE(Ref::IsSame(made, expected))
            << f.what << ": " << made.ToString() << ", expected " << expected.ToString();
    }
}

TEST(EctValueNumberTest, ConstantsPrintAsPrintfWould) {
    struct Case {
        uint64_t value;
        const char* hex;
        const char* decimal;
    };
    // The values sit where digits change: 9 to 10 brings the first letter, in upper case, and the
    // last two have the top bit set and must print as large unsigned numbers, not as negative
    // ones.
    const Case cases[] = {
        {0, "0x0", "0"},
        {9, "0x9", "9"},
        {10, "0xA", "10"},
        {0x2A, "0x2A", "42"},
        {0xFFFF, "0xFFFF", "65535"},
        {0x8000000000000000ull, "0x8000000000000000", "9223372036854775808"},
        {~0ull, "0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        Ref k = K(c.value);
        // The argument selects hex when true and decimal when false. A constant printed on its own
        // has no width to make it negative, unlike the one inside a sum in the Printing test.
        EXPECT_EQ(k->ToString(true), c.hex);
        EXPECT_EQ(k->ToString(false), c.decimal);
    }
}

// Sums are brought to one form: constants are gathered and end up on the right, equal terms
// cancel, and subtracting a constant becomes adding its complement. Equal expressions thus reach
// the same node however they were written.
TEST(EctValueNumberTest, Additive) {
    Ref x = V("x", 16), y = V("y", 16), u = V("u", 16), v = V("v", 16);
    // The 8-bit operand makes wrapping visible: 250 + 10 is 260, which leaves 4 at 8 bits. At 16
    // bits, minus 5 becomes 0xFFFB, and 3 - 10 becomes 0xFFF9.
    Ref a = V("a", 16), b = V("b", 16), u8 = V("u8", 8);
    // Multiples of one value are collected, so a*3 + a*5 is a*8 and becomes a shift by 3, while a
    // + a*5 stays a product by 6. In the last case the addition moves under the mask to 32 bits,
    // since the low 16 bits of a sum depend only on the low 16 bits of its operands.
    Check({
        {"0 + x", [&] { return Make(C::OpAdd, K(0), x); }, [&] { return x; }},
        {"x + 0", [&] { return Make(C::OpAdd, x, K(0)); }, [&] { return x; }},
        {"x + x", [&] { return Make(C::OpAdd, x, x); }, [&] { return N(C::OpLsl, 16, x, K(1)); }},
        {"(u8 + 250) + 10 at 8 bits",
         [&] { return Make(C::OpAdd, Make(C::OpAdd, u8, K(250)), K(10)); },
         [&] { return N(C::OpAdd, 8, u8, K(4)); }},
        {"x - 5 at 16 bits", [&] { return Make(C::OpSub, x, K(5)); },
         [&] { return N(C::OpAdd, 16, x, K(0xFFFB)); }},
        {"5 - x", [&] { return Make(C::OpSub, K(5), x); },
         [&] { return N(C::OpSub, 16, K(5), x); }},
        {"(7 - u) + 3", [&] { return Make(C::OpAdd, Make(C::OpSub, K(7), u), K(3)); },
         [&] { return N(C::OpSub, 16, K(10), u); }},
        {"x + (7 - v)", [&] { return Make(C::OpAdd, x, Make(C::OpSub, K(7), v)); },
         [&] { return N(C::OpAdd, 16, N(C::OpSub, 16, x, v), K(7)); }},
        {"(a - b) + b", [&] { return Make(C::OpAdd, Make(C::OpSub, a, b), b); }, [&] { return a; }},
        {"b + (a - b)", [&] { return Make(C::OpAdd, b, Make(C::OpSub, a, b)); }, [&] { return a; }},
        {"(a - b) + a", [&] { return Make(C::OpAdd, Make(C::OpSub, a, b), a); },
         [&] { return N(C::OpSub, 16, N(C::OpLsl, 16, a, K(1)), b); }},
        {"(a - b) + (b - x)",
         [&] {
             // Named first because C++ does not fix the order in which function arguments are
             // evaluated. This way a - b is always created before b - x.
             Ref first = Make(C::OpSub, a, b);
             return Make(C::OpAdd, first, Make(C::OpSub, b, x));
         },
         [&] { return N(C::OpSub, 16, a, x); }},
        {"x - x", [&] { return Make(C::OpSub, x, x); }, [&] { return K(0); }},
        {"0 - y", [&] { return Make(C::OpSub, K(0), y); }, [&] { return NU(C::OpNeg, 16, y); }},
        {"-u - y", [&] { return Make(C::OpSub, u.Negate(), y); },
         [&] { return NU(C::OpNeg, 16, Make(C::OpAdd, u, y)); }},
        {"x + -y", [&] { return Make(C::OpAdd, x, y.Negate()); },
         [&] { return N(C::OpSub, 16, x, y); }},
        {"carry: ((u + 6) >> 2) - ((u + 2) >> 2)",
         [&] {
             // The added constants 6 and 2 differ by 4, which is exactly one step of a shift by 2,
             // so the difference is expected to fold to 1.
             return Make(C::OpSub, Make(C::OpLsr, Make(C::OpAdd, u, K(6)), K(2)),
                         Make(C::OpLsr, Make(C::OpAdd, u, K(2)), K(2)));
         },
         [&] { return K(1); }},
        {"no carry rule: ((u + 5) >> 2) - ((u + 2) >> 2)",
         [&] {
             // Here the constants differ by 3, less than one step of the shift, and the result
             // depends on u: for u = 1 it is 1 - 0 = 1, for u = 2 it is 1 - 1 = 0. No constant can
             // replace it.
             return Make(C::OpSub, Make(C::OpLsr, Make(C::OpAdd, u, K(5)), K(2)),
                         Make(C::OpLsr, Make(C::OpAdd, u, K(2)), K(2)));
         },
         [&] {
             // The whole expression stays as written, including both inner sums.
             return N(C::OpSub, 16, N(C::OpLsr, 16, N(C::OpAdd, 16, u, K(5)), K(2)),
                      N(C::OpLsr, 16, N(C::OpAdd, 16, u, K(2)), K(2)));
         }},
        {"a*3 + a*5",
         [&] { return Make(C::OpAdd, Make(C::OpMul, a, K(3)), Make(C::OpMul, a, K(5))); },
         [&] { return N(C::OpLsl, 16, a, K(3)); }},
        {"a + a*5", [&] { return Make(C::OpAdd, a, Make(C::OpMul, a, K(5))); },
         [&] { return N(C::OpMul, 16, a, K(6)); }},
        {"(a << 2) - (b << 2)",
         [&] { return Make(C::OpSub, Make(C::OpLsl, a, K(2)), Make(C::OpLsl, b, K(2))); },
         [&] { return N(C::OpLsl, 16, N(C::OpSub, 16, a, b), K(2)); }},
        {"(u + 3) - (v + 1)",
         [&] { return Make(C::OpSub, Make(C::OpAdd, u, K(3)), Make(C::OpAdd, v, K(1))); },
         [&] { return N(C::OpAdd, 16, N(C::OpSub, 16, u, v), K(2)); }},
        {"(u + 3) - 10", [&] { return Make(C::OpSub, Make(C::OpAdd, u, K(3)), K(10)); },
         [&] { return N(C::OpAdd, 16, u, K(0xFFF9)); }},
        {"x - (v + 4)", [&] { return Make(C::OpSub, x, Make(C::OpAdd, v, K(4))); },
         [&] { return N(C::OpAdd, 16, N(C::OpSub, 16, x, v), K(0xFFFC)); }},
        {"x - (a - b)", [&] { return Make(C::OpSub, x, Make(C::OpSub, a, b)); },
         [&] { return N(C::OpAdd, 16, x, N(C::OpSub, 16, b, a)); }},
        {"(w32 & 0xFFFF) + 2 at 16 bits",
         [&] { return Make(C::OpAdd, MakeW(C::OpAnd, 16, V("w", 32), K(0xFFFF)), K(2)); },
         [&] { return N(C::OpAnd, 16, N(C::OpAdd, 32, V("w", 32), K(2)), K(0xFFFF)); }},
    });
}

TEST(EctValueNumberTest, Bitwise) {
    Ref x = V("x", 16), u = V("u", 16), v = V("v", 16), p = V("p", 16), q = V("q", 16);
    Ref a = V("a", 16), b = V("b", 16), u8 = V("u8", 8);
    // A 16-bit value whose upper 8 bits are known to be zero. A mask outside the low byte
    // therefore gives 0, one that covers the low byte changes nothing, and a smaller one can apply
    // to u8 directly.
    Ref cast8 = [&] { return u8.CastTo(16, 8, false); }();
    // (p & 1) | ((q & 1) ^ 1), its pieces made in that order.
    Ref pick = [&] {
        // Creating p & 1 first keeps it the left operand of the or, which the expected node for
        // the 8-bit sign pick relies on.
        Ref low = Make(C::OpAnd, p, K(1));
        return Make(C::OpIor, low, Make(C::OpXor, Make(C::OpAnd, q, K(1)), K(1)));
    }();
    // Some masks worked out: for (u | 0xF0) & 0x3C the set bits inside the mask are 0x30, which
    // leaves 0x0C for u. An 8-bit value shifted right by 3 has 5 bits left, so 0xFF shrinks to
    // 0x1F. An xor with bits known to be zero becomes an or, and an xor with bits known to be one
    // clears them.
    Check({
        {"x & x", [&] { return Make(C::OpAnd, x, x); }, [&] { return x; }},
        {"x & 0", [&] { return Make(C::OpAnd, x, K(0)); }, [&] { return K(0); }},
        {"x & ~x", [&] { return Make(C::OpAnd, x, x.Invert()); }, [&] { return K(0); }},
        {"x | x", [&] { return Make(C::OpIor, x, x); }, [&] { return x; }},
        {"x | 0", [&] { return Make(C::OpIor, x, K(0)); }, [&] { return x; }},
        {"x ^ x", [&] { return Make(C::OpXor, x, x); }, [&] { return K(0); }},
        {"(a & b) & b", [&] { return Make(C::OpAnd, Make(C::OpAnd, a, b), b); },
         [&] { return N(C::OpAnd, 16, a, b); }},
        {"a & (a | b)", [&] { return Make(C::OpAnd, a, Make(C::OpIor, a, b)); }, [&] { return a; }},
        {"(a | b) | (a & b)",
         [&] { return Make(C::OpIor, Make(C::OpIor, a, b), Make(C::OpAnd, a, b)); },
         [&] { return N(C::OpIor, 16, a, b); }},
        {"(x ^ 0xFFFF) & x", [&] { return Make(C::OpAnd, Make(C::OpXor, x, K(0xFFFF)), x); },
         [&] { return K(0); }},
        {"UCast(u8, 8) is a cast node", [&] { return cast8; },
         [&] { return N(C::OpUCast, 16, u8, K(8)); }},
        {"UCast(u8, 8) & 0x100", [&] { return Make(C::OpAnd, cast8, K(0x100)); },
         [&] { return K(0); }},
        {"UCast(u8, 8) & 0x7F", [&] { return Make(C::OpAnd, cast8, K(0x7F)); },
         [&] { return N(C::OpAnd, 16, u8, K(0x7F)); }},
        {"UCast(u8, 8) & 0x3FF", [&] { return Make(C::OpAnd, cast8, K(0x3FF)); },
         [&] { return cast8; }},
        {"(u + 0x1FF) & 0xFF at 8 bits",
         [&] { return MakeW(C::OpAnd, 8, Make(C::OpAdd, u, K(0x1FF)), K(0xFF)); },
         [&] { return N(C::OpAnd, 8, N(C::OpAdd, 16, u, K(0xFF)), K(0xFF)); }},
        // The and moves inside the or, then the or drops the bits it sets anyway.
        {"(u | 0xF0) & 0x3C", [&] { return Make(C::OpAnd, Make(C::OpIor, u, K(0xF0)), K(0x3C)); },
         [&] { return N(C::OpIor, 16, N(C::OpAnd, 16, u, K(0x0C)), K(0x30)); }},
        {"(u & 0x0F) | (u & 0xF0)",
         [&] { return Make(C::OpIor, Make(C::OpAnd, u, K(0x0F)), Make(C::OpAnd, u, K(0xF0))); },
         [&] { return N(C::OpAnd, 16, u, K(0xFF)); }},
        {"(u & 0xFF) | 0xFF", [&] { return Make(C::OpIor, Make(C::OpAnd, u, K(0xFF)), K(0xFF)); },
         [&] { return K(0xFF); }},
        // Both bytes of one 16-bit value: the whole value.
        {"(v & 0xFF) | ((v + 0x100) & 0xFF00)",
         [&] {
             // Adding 0x100 does not touch the low byte, so v & 0xFF is also the low byte of v +
             // 0x100. Together with the high byte it makes up the whole sum, and both masks
             // disappear.
             Ref low = Make(C::OpAnd, v, K(0xFF));
             return Make(C::OpIor, low, Make(C::OpAnd, Make(C::OpAdd, v, K(0x100)), K(0xFF00)));
         },
         [&] { return N(C::OpAdd, 16, v, K(0x100)); }},
        {"(v & 0xFF) | ((v + 0x100) & 0xFF00) at 32 bits",
         [&] {
             Ref low = Make(C::OpAnd, v, K(0xFF));
             // The same two bytes in a wider result: the sum is only 16 bits wide, so the joined
             // mask 0xFFFF has to stay to state that the upper half is zero.
             return MakeW(C::OpIor, 32, low,
                          Make(C::OpAnd, Make(C::OpAdd, v, K(0x100)), K(0xFF00)));
         },
         [&] { return N(C::OpAnd, 32, N(C::OpAdd, 16, v, K(0x100)), K(0xFFFF)); }},
        {"(p >> 4) & 0xFFF", [&] { return Make(C::OpAnd, Make(C::OpLsr, p, K(4)), K(0xFFF)); },
         [&] { return N(C::OpLsr, 16, p, K(4)); }},
        {"(p << 4) & 0x0F", [&] { return Make(C::OpAnd, Make(C::OpLsl, p, K(4)), K(0x0F)); },
         [&] { return K(0); }},
        {"(UCast(u8, 8) >> 3) & 0xFF",
         [&] { return Make(C::OpAnd, Make(C::OpLsr, cast8, K(3)), K(0xFF)); },
         [&] { return N(C::OpAnd, 16, N(C::OpLsr, 8, u8, K(3)), K(0x1F)); }},
        // At the shift's own width the mask keeps the one bit the shift leaves.
        {"boolean sign pick at 16 bits",
         [&] { return Make(C::OpAnd, Make(C::OpLsr, pick.Negate(), K(15)), K(1)); },
         [&] { return N(C::OpLsr, 16, NU(C::OpNeg, 16, pick), K(15)); }},
        {"boolean sign pick at 8 bits",
         [&] { return MakeW(C::OpAnd, 8, Make(C::OpLsr, pick.Negate(), K(15)), K(1)); },
         [&] {
             // The picked value is 0 or 1. Negated, it is 0 or 0xFFFF, and bit 15 of that is the
             // picked value again, so shift and negation both drop out and the original or
             // remains, still at its own 16 bits.
             return N(C::OpIor, 16, N(C::OpAnd, 16, p, K(1)),
                      N(C::OpXor, 16, N(C::OpAnd, 16, q, K(1)), K(1)));
         }},
        {"(u & 0xF0) ^ 0x0F", [&] { return Make(C::OpXor, Make(C::OpAnd, u, K(0xF0)), K(0x0F)); },
         [&] { return N(C::OpIor, 16, N(C::OpAnd, 16, u, K(0xF0)), K(0x0F)); }},
        {"(u | 0x0F) ^ 0xFF", [&] { return Make(C::OpXor, Make(C::OpIor, u, K(0x0F)), K(0xFF)); },
         [&] { return N(C::OpXor, 16, N(C::OpAnd, 16, u, K(0xFFF0)), K(0xF0)); }},
    });
}

TEST(EctValueNumberTest, MaskIndexSaturates) {
    // n + s of the shifted cast exceeds 64: the mask keeps all bits.
    Ref u64 = V("w", 64);
    Ref cast = MakeW(C::OpUCast, 64, u64, K(60));
    // The cast leaves 60 bits and the shift adds 10, so the value would reach bit 70 of a 64-bit
    // number. A mask built with that count would need a shift by more than 63, which C++ leaves
    // undefined.
    Ref shifted = Make(C::OpLsl, cast, K(10));
    Ref made = MakeW(C::OpAnd, 64, shifted, K(0xFFFF));
    // The upper bound no longer cuts anything, but the 10 low bits emptied by the shift still
    // leave the mask: 0xFFFF without 0x3FF is 0xFC00.
    EXPECT_TRUE(Ref::IsSame(made, N(C::OpAnd, 64, shifted, K(0xFC00)))) << made.ToString();
}

TEST(EctValueNumberTest, Casts) {
    Ref x = V("x", 16), u = V("u", 16), u8 = V("u8", 8);
    // CastTo takes the result width, the number of low bits to read, and whether to extend them by
    // sign. This one reads 8 bits and copies bit 7 into bits 8 to 15.
    Ref sext8 = [&] { return u8.CastTo(16, 8, true); }();
    // Of two nested signed casts the smaller bit count wins, in either order. A signed cast
    // vanishes when the sign bit is known to be zero, as bit 7 of u & 0x7F is. With u & 0xF0 that
    // bit may be set, so the mask is extended along with the value and becomes 0xFFF0. Constants
    // in an or are cut to the bits read: 0x1F0 from 8 bits is 0xF0.
    Check({
        {"x to its own width, signed", [&] { return x.CastTo(16, 16, true); }, [&] { return x; }},
        {"x to its own width, unsigned", [&] { return x.CastTo(16, 16, false); },
         [&] { return x; }},
        {"unsigned from 8 bits at x's width", [&] { return x.CastTo(16, 8, false); },
         [&] { return N(C::OpAnd, 16, x, K(0xFF)); }},
        {"unsigned 0x1234 from 8 bits", [&] { return K(0x1234).CastTo(16, 8, false); },
         [&] { return K(0x34); }},
        {"signed 0x80 from 8 bits to 16", [&] { return K(0x80).CastTo(16, 8, true); },
         [&] { return K(0xFF80); }},
        {"signed u8 is a cast node", [&] { return sext8; },
         [&] { return N(C::OpSCast, 16, u8, K(8)); }},
        {"signed cast of that cast", [&] { return sext8.CastTo(16, 8, true); },
         [&] { return sext8; }},
        {"signed cast of UCast(u8, 8)", [&] { return u8.CastTo(16, 8, false).CastTo(16, 8, true); },
         [&] { return sext8; }},
        {"unsigned from 8 bits of (u | 0x1F0) to 32",
         [&] { return Make(C::OpIor, u, K(0x1F0)).CastTo(32, 8, false); },
         [&] { return N(C::OpIor, 32, N(C::OpUCast, 32, u, K(8)), K(0xF0)); }},
        {"unsigned from 8 bits of (u & 0x1F0) to 8",
         [&] { return Make(C::OpAnd, u, K(0x1F0)).CastTo(8, 8, false); },
         [&] { return N(C::OpAnd, 8, u, K(0xF0)); }},
        {"SCast(SCast(u, 4), 8)",
         [&] { return MakeW(C::OpSCast, 16, MakeW(C::OpSCast, 16, u, K(4)), K(8)); },
         [&] { return N(C::OpSCast, 16, u, K(4)); }},
        {"SCast(SCast(u, 8), 4)",
         [&] { return MakeW(C::OpSCast, 16, MakeW(C::OpSCast, 16, u, K(8)), K(4)); },
         [&] { return N(C::OpSCast, 16, u, K(4)); }},
        {"SCast(u & 0x7F, 8)",
         [&] { return MakeW(C::OpSCast, 16, Make(C::OpAnd, u, K(0x7F)), K(8)); },
         [&] { return N(C::OpAnd, 16, u, K(0x7F)); }},
        {"SCast(u & 0xF0, 8)",
         [&] { return MakeW(C::OpSCast, 16, Make(C::OpAnd, u, K(0xF0)), K(8)); },
         [&] { return N(C::OpAnd, 16, N(C::OpSCast, 16, u, K(8)), K(0xFFF0)); }},
        {"UCast(UCast(u8, 8), 8)",
         [&] { return MakeW(C::OpUCast, 16, u8.CastTo(16, 8, false), K(8)); },
         [&] { return N(C::OpUCast, 16, u8, K(8)); }},
        {"narrow (u & 0xFF) to 8", [&] { return Make(C::OpAnd, u, K(0xFF)).Narrow(8); },
         [&] { return N(C::OpAnd, 8, u, K(0xFF)); }},
        {"narrow UCast(u8, 8) to 8", [&] { return u8.CastTo(16, 8, false).Narrow(8); },
         [&] { return u8; }},
    });
}

TEST(EctValueNumberTest, Shifts) {
    Ref x = V("x", 16), u = V("u", 16), a = V("a", 16), b = V("b", 16);
    Ref u8 = V("u8", 8), a8 = V("a8", 8);
    // Only the low 8 of its 16 bits can be set, so shifting left by 4 and back loses nothing,
    // while the same shifts on the full 16-bit u lose the top 4 bits.
    Ref cast8 = [&] { return u8.CastTo(16, 8, false); }();
    // Opposite shifts merge into one shift by the difference plus a mask for the bits lost on the
    // way: (u >> 4) << 2 is u >> 2 with 0xFFF << 2 = 0x3FFC. A count from the width up to 63 gives
    // 0, but 70 counts as 6. An 8-bit value shifted at 16 bits is widened first, or its upper bits
    // would be lost. The arithmetic shift of 0x8000 takes bit 15 as the sign and gives a constant
    // extended to 64 bits.
    Check({
        {"x << 0", [&] { return Make(C::OpLsl, x, K(0)); }, [&] { return x; }},
        {"x >> 0", [&] { return Make(C::OpLsr, x, K(0)); }, [&] { return x; }},
        {"(u >> 4) << 4", [&] { return Make(C::OpLsl, Make(C::OpLsr, u, K(4)), K(4)); },
         [&] { return N(C::OpAnd, 16, u, K(0xFFF0)); }},
        {"(u >> 2) << 4", [&] { return Make(C::OpLsl, Make(C::OpLsr, u, K(2)), K(4)); },
         [&] { return N(C::OpAnd, 16, N(C::OpLsl, 16, u, K(2)), K(0xFFF0)); }},
        {"(u >> 4) << 2", [&] { return Make(C::OpLsl, Make(C::OpLsr, u, K(4)), K(2)); },
         [&] { return N(C::OpAnd, 16, N(C::OpLsr, 16, u, K(2)), K(0x3FFC)); }},
        {"(u << 4) >> 4", [&] { return Make(C::OpLsr, Make(C::OpLsl, u, K(4)), K(4)); },
         [&] { return N(C::OpAnd, 16, u, K(0x0FFF)); }},
        {"(UCast(u8, 8) << 4) >> 4",
         [&] { return Make(C::OpLsr, Make(C::OpLsl, cast8, K(4)), K(4)); },
         [&] { return N(C::OpAnd, 16, u8, K(0xFF)); }},
        {"x >> 16", [&] { return Make(C::OpLsr, x, K(16)); }, [&] { return K(0); }},
        {"UCast(u8, 8) >> 8", [&] { return Make(C::OpLsr, cast8, K(8)); }, [&] { return K(0); }},
        {"UCast(u8, 8) >> 63", [&] { return Make(C::OpLsr, cast8, K(63)); }, [&] { return K(0); }},
        // A count of 64 counts modulo 64, as every count above 63 does.
        {"UCast(u8, 8) >> 64", [&] { return Make(C::OpLsr, cast8, K(64)); }, [&] { return cast8; }},
        {"x >> 70", [&] { return Make(C::OpLsr, x, K(70)); },
         [&] { return N(C::OpLsr, 16, x, K(6)); }},
        {"(x >> 3) >> 2", [&] { return Make(C::OpLsr, Make(C::OpLsr, x, K(3)), K(2)); },
         [&] { return N(C::OpLsr, 16, x, K(5)); }},
        {"(u & 0xF0) << 4", [&] { return Make(C::OpLsl, Make(C::OpAnd, u, K(0xF0)), K(4)); },
         [&] { return N(C::OpAnd, 16, N(C::OpLsl, 16, u, K(4)), K(0xF00)); }},
        {"(u8 & 0xF0) << 4 at 16 bits",
         [&] { return MakeW(C::OpLsl, 16, Make(C::OpAnd, u8, K(0xF0)), K(4)); },
         [&] { return N(C::OpAnd, 16, N(C::OpLsl, 16, cast8, K(4)), K(0xF00)); }},
        {"(a | b) >> 3", [&] { return Make(C::OpLsr, Make(C::OpIor, a, b), K(3)); },
         [&] { return N(C::OpIor, 16, N(C::OpLsr, 16, a, K(3)), N(C::OpLsr, 16, b, K(3))); }},
        {"(a8 & b) >> 3", [&] { return Make(C::OpLsr, Make(C::OpAnd, a8, b), K(3)); },
         [&] {
             // The shift moves into both operands of the and. The 8-bit operand is first widened
             // to 16 bits, so that both shifts have the width of the result, and the shifted b
             // comes first in the expected key.
             return N(C::OpAnd, 16, N(C::OpLsr, 16, b, K(3)),
                      N(C::OpLsr, 16, N(C::OpUCast, 16, a8, K(8)), K(3)));
         }},
        {"x >> 0 arithmetic", [&] { return Make(C::OpAsr, x, K(0)); }, [&] { return x; }},
        {"x >> 64 arithmetic", [&] { return Make(C::OpAsr, x, K(64)); }, [&] { return x; }},
        {"0x8000 >> 4 arithmetic at 16 bits", [&] { return MakeW(C::OpAsr, 16, K(0x8000), K(4)); },
         [&] { return K(0xFFFFFFFFFFFFF800ull); }},
    });
}

// Narrowing moves a mask into the operands of ors only so deep: a chain of
// ors as long as a generated expression's stays one walk of bounded depth,
// with the mask kept outside the rest of the chain.
TEST(EctValueNumberTest, NarrowingALongOrChainStopsDistributing) {
    // Read from the factory rather than written out, so the test follows a change of the limit. It
    // has to stay at 31 or more, because the short chain is expected to be distributed completely.
    const int32_t depth = EctValueNumberFactory::kMaskDistributionDepth;
    for (int32_t length : {32, 50000}) {
        // Each round puts the chain so far on the left and a new name on the right, so the tree
        // leans to the left and its depth grows with the length.
        Ref chain = V("t0", 16);
        for (int32_t i = 1; i < length; ++i)
            chain = Make(C::OpIor, chain, V(("t" + std::to_string(i)).c_str(), 16));
        Ref narrow = chain.Narrow(8);
        int32_t ors = 0;
        Ref v = narrow;
        // Goes down the left side for as long as there are ors. Each right operand must already
        // carry its own mask, which shows that the narrowing reached that level.
        while (v->IsOperator(C::OpIor)) {
            EXPECT_TRUE(v->SecondOperand()->IsOperator(C::OpAnd)) << length << ": " << ors;
            Ref inner = v->FirstOperand();
            v = inner;
            ++ors;
        }
        // The walk ends at the mask. In the short chain it lies on the first name, in the long one
        // around everything that was not distributed.
        ASSERT_TRUE(v->IsOperator(C::OpAnd)) << length;
        if (length == 32) {
            // A chain of 32 names has 31 ors, and every one of them was passed.
            EXPECT_EQ(ors, length - 1);
            EXPECT_TRUE(Ref::IsSame(v, N(C::OpAnd, 8, V("t0", 16), K(0xFF))));
        } else {
            EXPECT_EQ(ors, depth);
            // Directly under the mask the untouched rest begins, still an or, so the narrowing did
            // not go any deeper.
            EXPECT_TRUE(v->FirstOperand()->IsOperator(C::OpIor));
        }
    }
}

TEST(EctValueNumberTest, OperatorCodeErrors) {
    Ref x = V("x", 16);
    // Multiplication needs two operands and is refused by the unary entry point. The binary one
    // refuses OpLogicalAnd, and a constant has no precedence. Each of these throws instead of
    // returning an empty handle.
    EXPECT_THROW(EctValueNumber::Create(C::OpMul, x), MsConsoleException);
    EXPECT_THROW(EctValueNumber::CreateBinary(C::OpLogicalAnd, x, x), MsConsoleException);
    EXPECT_THROW(Impl::ExpressionBase::PrecedenceOf(C::OpConstant), MsConsoleException);
}

TEST(EctValueNumberTest, ChainValues) {
    // The numbers are given out of order on purpose of the checks below: they print in ascending
    // order, and listing them the other way round finds the same node.
    Ref a = Ref::MakeChain(16, {0x2A, 1});
    EXPECT_TRUE(a->IsChain());
    EXPECT_EQ(a.ToString(), "[0x1, 0x2A]");
    EXPECT_TRUE(Ref::IsSame(a, Ref::MakeChain(16, {1, 0x2A})));
    EXPECT_FALSE(Ref::IsSame(a, Ref::MakeChain(8, {1, 0x2A})));
    EXPECT_FALSE(Ref::IsSame(a, Ref::MakeChain(16, {1})));
    EXPECT_TRUE(a->IsEqual(Ref::MakeChain(16, {1, 0x2A})));
    // The base address has the same width of 16, so the kind of value must be compared as well.
    EXPECT_FALSE(a->IsEqual(V("a", 16)));
    EXPECT_EQ(a->GetChain().size(), 2u);
    EXPECT_EQ(a->GetWidth(), 16);
    // An empty set is allowed and prints as a pair of brackets.
    EXPECT_EQ(Ref::MakeChain(16, {}).ToString(), "[]");
    // A chain value leaves its dictionary with its last handle.
    uint32_t serial = a->Serial();
    // The chains made for the comparisons above were temporaries and are gone, so this is the last
    // handle. The same set then has to get a node with a new serial.
    a.Release();
    EXPECT_NE(Ref::MakeChain(16, {1, 0x2A})->Serial(), serial);
}

TEST(EctValueNumberTest, UnaryFactories) {
    Ref x = V("x", 16), a = V("a", 16), b = V("b", 16);
    // Constants are folded at the full 64 bits, since no width is given: ~5 has all upper bits
    // set. A logical not of a comparison turns it into the opposite comparison, and for any other
    // value it becomes a comparison with 0.
    Check({
        {"~5", [&] { return K(5).Invert(); }, [&] { return K(~uint64_t(5)); }},
        {"-5", [&] { return K(5).Negate(); }, [&] { return K(0 - uint64_t(5)); }},
        {"!0", [&] { return K(0).LogicalNot(); }, [&] { return K(1); }},
        {"!7", [&] { return K(7).LogicalNot(); }, [&] { return K(0); }},
        {"~~x", [&] { return x.Invert().Invert(); }, [&] { return x; }},
        {"-(-x)", [&] { return x.Negate().Negate(); }, [&] { return x; }},
        {"!(a < b)", [&] { return a.Less(b).LogicalNot(); }, [&] { return a.GreaterEqual(b); }},
        {"!(a == b)", [&] { return a.Equal(b).LogicalNot(); }, [&] { return a.NotEqual(b); }},
        {"!x", [&] { return x.LogicalNot(); }, [&] { return x.Equal(K(0)); }},
    });
    // The negation of a difference swaps its operands, so no negation node is left. The check
    // compares the printed text, which shows the operator and the order of the operands.
    Ref neg = EctValueNumber::Create(C::OpNeg, N(C::OpSub, 16, a, b));
    EXPECT_EQ(neg.ToString(), N(C::OpSub, 16, b, a).ToString());
    // Confirms that the not was rewritten as a comparison, so code looking for OpNot will not find
    // it here.
    EXPECT_FALSE(x.LogicalNot()->IsOperator(C::OpNot));
}

TEST(EctValueNumberTest, BitHelpers) {
    struct Case {
        uint64_t value;
        int32_t n;
        uint64_t bit, top, zero;
    };
    const Case cases[] = {
        {0x8000, 15, 1, 1, 1}, {0x8000, 16, 0, 1, 0}, {0x10000, 16, 1, 1, 1},
        {0x0001, 0, 1, 0, 1},  {0x7FFF, 15, 0, 1, 0}, {0xFF00, 8, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // bit n, the top bit of an n-bit value, and whether the low n bits
        // are all zero (for n = 0: bit 0, no top bit asked).
        EXPECT_TRUE(K(c.value).GetBit(c.n).IsConstantEqual(static_cast<int32_t>(c.bit)))
            << c.value << " bit " << c.n;
        // With n = 0 there is no top bit, and the expected value would need a shift by -1, which
        // C++ leaves undefined.
        if (c.n > 0) {
            // The top bit of an n-bit value is bit n - 1: for 0x8000 it is 1 with n = 16 but 0
            // with n = 15.
            EXPECT_TRUE(K(c.value).GetTopBit(c.n).IsConstantEqual(
                static_cast<int32_t>((c.value >> (c.n - 1)) & 1)))
                << c.value << " top " << c.n;
            // Only the bits below n count, so 0x8000 passes with n = 15, where bit 15 itself is
            // outside, and fails with n = 16.
            EXPECT_TRUE(K(c.value).LowBitsZero(c.n).IsConstantEqual(static_cast<int32_t>(c.zero)))
                << c.value << " zero " << c.n;
        }
    }
    Ref x = V("x", 16);
    // A single bit of an unknown value is a value of width 1, whatever the width of its source.
    EXPECT_EQ(x.GetBit(3)->GetWidth(), 1);
    EXPECT_TRUE(Ref::IsSame(x.GetTopBit(16), x.GetBit(15)));
    // Without a constant there is nothing to fold, so the answer is a comparison node.
    EXPECT_TRUE(x.LowBitsZero(16)->IsOperator(C::OpEq));
    // Bit 15 is the sign at width 16, so shifting by 3 gives 0xF000, and the constant is extended
    // by sign through all 64 bits.
    EXPECT_EQ(K(0x8000).AsrWidth(K(3), 16)->GetConstant(), 0xFFFFFFFFFFFFF000u);
}

} // namespace
