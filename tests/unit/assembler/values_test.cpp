#include "asm_support.h"

#include "assembler/AbReservedWords.h"
#include "assembler/AeValue64.h"
#include "assembler/AsInterface.h"

namespace {

TEST(AeValue64Test, WordsCarryAndCompare) {
    AeValue64 minusOne = AeValue64::FromInt(-1);
    EXPECT_EQ(minusOne.Low(), 0xFFFFFFFFu);
    EXPECT_EQ(minusOne.High(), 0xFFFFFFFFu);
    AeValue64 big = AeValue64::FromUnsigned(0xFFFFFFFFu);
    EXPECT_EQ(big.High(), 0u);

    AeValue64 v = AeValue64::FromWords(0, 1);
    v -= AeValue64::FromInt(1);
    EXPECT_EQ(v.Low(), 0xFFFFFFFFu);
    EXPECT_EQ(v.High(), 0u);
    v += AeValue64::FromInt(1);
    EXPECT_EQ(v, AeValue64::FromWords(0, 1));

    AeValue64 negativeHigh = AeValue64::FromWords(0, 0xFFFFFFFFu), zero;
    EXPECT_TRUE(negativeHigh < zero);
    EXPECT_FALSE(negativeHigh.UnsignedLess(zero));
    EXPECT_TRUE(zero.UnsignedLess(negativeHigh));
    EXPECT_TRUE(AeValue64::FromWords(1, 0) > AeValue64::FromWords(0xFFFFFFFFu, 0xFFFFFFFFu));
}

TEST(AeValue64Test, ArithmeticWithoutTraps) {
    struct Case {
        void (*make)(AeValue64&, const AeValue64&, const AeValue64&);
        int64_t a, b, expected;
    } cases[] = {
        {AeValue64::MakeDivide, -7, 2, -3},
        {AeValue64::MakeRemainder, -7, 2, -1},
        {AeValue64::MakeDivide, 5, 0, 0},
        {AeValue64::MakeRemainder, 5, 0, 0},
        {AeValue64::MakeDivide, INT64_MIN, -1, INT64_MIN},
        {AeValue64::MakeShiftLeft, 1, 63, INT64_MIN},
        {AeValue64::MakeShiftLeft, 1, 64, 0},
        {AeValue64::MakeShiftRight, -8, 2, -2},
        {AeValue64::MakeShiftRight, -8, 100, -1},
        {AeValue64::MakeMultiply, INT64_MAX, 2, -2},
        {AeValue64::MakeXor, 0xF0, 0xFF, 0x0F},
    };
    for (const Case& c : cases) {
        AeValue64 out;
        c.make(out, AeValue64::FromInt64(c.a), AeValue64::FromInt64(c.b));
        EXPECT_EQ(out.ToInt64(), c.expected) << c.a << " " << c.b;
    }
    AeValue64 n = AeValue64::FromInt(5);
    n.Negate();
    EXPECT_EQ(n.ToInt64(), -5);
    n.Complement();
    EXPECT_EQ(n.ToInt64(), 4);
}

TEST(AeValue64Test, FromText) {
    EXPECT_EQ(AeValue64::FromText("1FH", 16).ToInt64(), 31);
    EXPECT_EQ(AeValue64::FromText("0x1f", 16).ToInt64(), 31);
    EXPECT_EQ(AeValue64::FromText("10B", 2).ToInt64(), 2);
    EXPECT_EQ(AeValue64::FromText("019", 8).ToInt64(), 1);
    EXPECT_EQ(AeValue64::FromText("  -12", 10).ToInt64(), -12);
    EXPECT_EQ(AeValue64::FromText("0%101", 0).ToInt64(), 5);
    EXPECT_EQ(AeValue64::FromText("18446744073709551617", 10).ToInt64(), 1);
}

TEST(AbReservedWordsTest, OperandVocabularyOnly) {
    for (const char* word : {"acc", "Acc", "ACC", "OR", "and", "XOR", "high", "nc", "dpc", "Imm",
                             "noprefix", "SIZEOF"})
        EXPECT_TRUE(AbIsReservedWord(word)) << word;
    for (const char* word : {"ACC0", "A", "DP", "LC", "MOVE", "NOP", "", "ACCX", "PFX"})
        EXPECT_FALSE(AbIsReservedWord(word)) << word;
}

TEST_F(AsmTest, SymbolNamesAreQuotedWhenNeeded) {
    struct Case {
        const char* name;
        const char* quoted; // null: written as it is
    } cases[] = {
        {"", "``"},
        {"a`b", "`a\\`b`"},
        {"a b", "`a b`"},
        {"a.b", "`a.b`"},
        {"back\\slash", "`back\\\\slash`"},
        {"acc", "`acc`"},
        {"HIGH", "`HIGH`"},
        {"MOVE", nullptr},
        {"?x_1", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<std::string> quoted(assembler->MakeSymbolName(c.name));
        if (c.quoted) {
            ASSERT_TRUE(quoted) << c.name;
            EXPECT_EQ(*quoted, c.quoted);
        } else {
            EXPECT_FALSE(quoted) << c.name;
        }
    }
    EXPECT_TRUE(assembler->IsReservedWord("Acc"));
    EXPECT_FALSE(assembler->IsReservedWord("MOVE"));

    AsBackendDummy dummy;
    AsFactory factory(&dummy);
    std::unique_ptr<OgAssemblerInterface> plain(factory.CreateAssembler(nullptr, true, true, false));
    EXPECT_FALSE(plain->MakeSymbolName("acc"));
    EXPECT_FALSE(plain->IsReservedWord("HIGH"));
}

} // namespace

namespace {

TEST(AcSourcePosTest, RangesAndTextHelpers) {
    AsmLines lines;
    DiSourceRange none;
    DiSourceRange r(DiSourcePosition(3, 2, &lines), DiSourcePosition(3, 9, &lines));
    DiSourceRange a = none;
    AcMergeSourceRange(a, r);
    EXPECT_TRUE(a.Equals(r));
    DiSourceRange b(DiSourcePosition(1, 1, &lines), DiSourcePosition(1, 4, &lines));
    AcMergeSourceRange(b, r);
    EXPECT_EQ(b.Start().Number(), 1u);
    EXPECT_EQ(b.End().Number(), 3u);
    EXPECT_EQ(b.End().Column(), 9u);

    const char* blanks = "   ";
    EXPECT_EQ(AcSkipBlanks(blanks), blanks);
    const char* text = " \tx";
    EXPECT_EQ(AcSkipBlanks(text), text + 2);
    EXPECT_EQ(FormatSignedDecimal(-5), "-5");

    AcSourcePos p;
    EXPECT_TRUE(AcSourcePos::ToRange(p).Equals(none));
    AcSourcePos::Default(p);
    EXPECT_EQ(p.startSeq + p.endSeq + p.startColumn + p.endColumn, 4u);
}

} // namespace

namespace {

TEST_F(AsmTest, MessageFamilies) {
    MsConsole& console = MsConsole::Instance();
    struct Case {
        char a, b;
        uint16_t number;
        const char* text;
    } cases[] = {
        {'A', 's', 1, "Invalid syntax"},
        {'A', 's', 40, "Use size specifier, variable instruction size not permitted in this "
                       "context (leads to unsolved expression below)"},
        {'A', 's', 56, "Obselete directive"},
        {'A', 's', 73, "Each file must contain at least one directive"},
        {'A', 'b', 1, "Illegal effective address"},
        {'A', 'b', 12, "Sorce and destination are same"},
        {'A', 'b', 14, "Code pointer CP not available for the selected core"},
    };
    for (const Case& c : cases) {
        const char* text = console.MessageText(MsMessageId(c.a, c.b, c.number));
        ASSERT_NE(text, nullptr) << c.number;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_STREQ(console.MessageText(MsMessageId('A', 's', 74)), "Division by zero");
    EXPECT_STREQ(console.MessageText(MsMessageId('A', 's', 75)),
                 "Illegal operation on floating-point constant");
    EXPECT_EQ(console.MessageText(MsMessageId('A', 's', 76)), nullptr);
    EXPECT_EQ(console.MessageText(MsMessageId('A', 'b', 15)), nullptr);
    EXPECT_EQ(console.TagText(MsMessageId('A', 'b', 7)), "Ab007");
}

} // namespace
