// DWARF expression text, the byte reader's ends and address sizes, rule-cell
// equality, packed-key order and shared resource lists.
#include "output/output_support.h"

#include "cfi/CfiDwarfText.h"
#include "cfi/CfiResourceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Text(const Bytes& b, bool little = true, uint32_t addressSize = 2) {
    return CfiDwarfExpressionText(b.data(), b.data() + b.size(), little, addressSize);
}

class DwarfTextTest : public OutputTest {};

TEST_F(DwarfTextTest, Operators) {
    struct Case {
        Bytes bytes;
        bool little;
        const char* text;
    } cases[] = {
        {{0x30, 0x22}, true, "lit0 plus"},
        {{0x08, 0x05}, true, "const1u 5"},
        {{0x09, 0xFB}, true, "const1s -5"},
        {{0x0B, 0xFE, 0xFF}, true, "const2s -2"},
        {{0x0B, 0xFF, 0xFE}, false, "const2s -2"},
        {{0x0A, 0xFE, 0xFF}, true, "const2u 65534"},
        {{0x0D, 0xFE, 0xFF, 0xFF, 0xFF}, true, "const4s -2"},
        {{0x0E, 1, 0, 0, 0, 0, 0, 0, 0}, true, "const8u 1"},
        {{0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, "const8s -1"},
        {{0x10, 0xE5, 0x8E, 0x26}, true, "constu 624485"},
        {{0x11, 0x7F}, true, "consts -1"},
        {{0x11, 0x80, 0x7F}, true, "consts -128"},
        {{0x03, 0x34, 0x12}, true, "addr 4660"},
        {{0x12, 0x13, 0x14, 0x16, 0x17, 0x18, 0x19}, true, "dup drop over swap rot xderef abs"},
        {{0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21}, true, "and div minus mod mul neg not or"},
        {{0x15, 3, 0x23, 0x81, 0x01}, true, "pick 3 plus_uconst 129"},
        {{0x24, 0x25, 0x26, 0x27, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E}, true,
         "shl shr shra xor eq ge gt le lt ne"},
        {{0x28, 0xFC, 0xFF, 0x2F, 0x04, 0x00}, true, "bra -4 skip 4"},
        {{0x4F, 0x50, 0x6F, 0x71, 0x7E}, true, "lit31 reg0 reg31 breg1 -2"},
        {{0x90, 0x05, 0x91, 0x7C, 0x92, 0x02, 0x04}, true, "regx 5 fbreg -4 bregx 2 4"},
        {{0x93, 0x02, 0x94, 0x02, 0x95, 0x01, 0x96, 0x97}, true,
         "piece 2 deref_size 2 xderef_size 1 nop push_object_address"},
        {{0x98, 0x01, 0x02, 0x99, 1, 0, 0, 0, 0x9A, 2, 0, 0, 0}, true, "call2 513 call4 1 call_ref 2"},
        {{0x06, 0x00, 0xFF}, true, "deref ??? ???"},
        // Cut short: the missing operand bytes read as 0xFF.
        {{0x0A, 0x01}, true, "const2u 65281"},
        {{0x08}, true, "const1u 255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.bytes, c.little), c.text) << c.text;
    EXPECT_EQ(Text({0x03, 1, 2, 3, 4}, true, 4), "addr 67305985");
    EXPECT_EQ(InternalError(*messages, [&] { Text({0x03, 1, 2, 3}, true, 3); }),
              "000: [CoreUtil/General]: GetAddress(): Unsupported address size\n");
}

TEST_F(DwarfTextTest, RuleCellsAndPackedKeys) {
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef r = t->AddResource("R", 16);
    CfiNameRef s = t->AddResource("S", 16);
    CfiNameRef c0 = t->AddStackFrameCfa(r, 3);
    CfiNameRef c1 = t->AddStackFrameCfa(s, 3);
    CfiRuleCell frame{1, c0, CfiNameRef(), 2, {}};
    EXPECT_TRUE(frame.Equals(CfiRuleCell{1, c0, s, 2, {}}));
    EXPECT_FALSE(frame.Equals(CfiRuleCell{1, c1, CfiNameRef(), 2, {}}));
    EXPECT_FALSE(frame.Equals(CfiRuleCell{1, c0, CfiNameRef(), 4, {}}));
    EXPECT_FALSE((CfiRuleCell{4, {}, r, 0, {}}).Equals(CfiRuleCell{4, {}, s, 0, {}}));
    EXPECT_FALSE((CfiRuleCell{6, {}, {}, 0, OgLocationExprRef::MakeLiteral(1)})
                     .Equals(CfiRuleCell{6, {}, {}, 0, OgLocationExprRef::MakeLiteral(2)}));
    // Other kinds: the kind alone.
    EXPECT_TRUE((CfiRuleCell{2, c0, r, 1, {}}).Equals(CfiRuleCell{2, c1, s, 3, {}}));

    // The kind is signed: 0xF (-1) orders before 0; then the number.
    EXPECT_TRUE((CfiPackedKey{0xF, 0}) < (CfiPackedKey{0x0, 0}));
    EXPECT_TRUE((CfiPackedKey{0x11, 9}) < (CfiPackedKey{0x21, 0}));
    EXPECT_TRUE((CfiPackedKey{0x21, 0}) < (CfiPackedKey{0x21, 1}));
    EXPECT_EQ((CfiPackedKey{0xFFFFFFF8u, 0}).Kind(), -8);
    EXPECT_EQ((CfiPackedKey{0xFFFFFFF8u, 0}).Number(), 0x0FFFFFFFu);
}

TEST_F(DwarfTextTest, ResourceLists) {
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef a = t->AddResource("A", 16);
    CfiNameRef b = t->AddResource("B", 16);
    auto empty = CfiResourceList::MakeEmpty();
    EXPECT_EQ(empty->Count(), 0u);
    EXPECT_EQ(empty->RefCount(), 1);
    CfiResourceList::InternMap map;
    auto ab = CfiResourceList::Intern(map, {a, b});
    EXPECT_EQ(ab.Get(), CfiResourceList::Intern(map, {a, b}).Get());
    EXPECT_EQ(ab->Number(), 0xFFFFFFFFu);
    EXPECT_EQ(ab->Flag(), 0);
    EXPECT_NE(ab.Get(), CfiResourceList::Intern(map, {b, a}).Get());
    EXPECT_EQ(map.size(), 2u);
}

} // namespace
