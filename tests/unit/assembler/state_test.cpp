/*
 * Checks the assembler's input buffers, input names, quoting, macro argument matching, and the
 * listing and data directives by calling their classes directly. The input manager, settings and
 * item list are reached through AcGetState(), so what one step sets is seen by the next.
 * DirectiveTest opens an item list and a run before each test; a directive's Create then appends
 * its item, and Last reads it back for checking.
 */
#include "asm_support.h"

#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcItemList.h"
#include "assembler/AcScan.h"
#include "assembler/AcState.h"
#include "assembler/AdData.h"
#include "assembler/AdMacroArguments.h"
#include "assembler/AeExpression.h"
#include "assembler/ApAction.h"
#include "assembler/OgAssemblerListFlags.h"

#include <cstring>

namespace {

AsmLines gLines;

TEST(AcInputBufferTest, BuiltinTextHasOnePosition) {
    DiSourcePosition at(12, 5, &gLines);
    AcInputBufferBuiltin input(" \n", at);
    EXPECT_EQ(input.GetChar(), ' ');
    EXPECT_TRUE(input.GetPosition().Equals(at));
    EXPECT_EQ(input.GetChar(), '\n');
    EXPECT_TRUE(input.GetPosition().Equals(at));
    // The position turns to the end mark with the first -1, not with the last character, and
    // reading on keeps giving -1.
    EXPECT_EQ(input.GetChar(), -1);
    EXPECT_TRUE(input.GetPosition().IsEnd());
    EXPECT_EQ(input.GetChar(), -1);
}

TEST_F(AsmTest, InputManagerReadsPushedLinesFirst) {
    AcInputBufferString text("rest\n", DiSourcePosition());
    AcScan::Reset();
    AcScan::AttachInput(&text);
    AcInputManager& input = *AcGetState()->input;
    input.PushLines({{"first\n", DiSourceRange()}, {"second\n", DiSourceRange()}});
    std::string line;
    DiSourcePosition position;
    std::vector<std::string> lines;
    while (input.ReadLine(line, position) > 0)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\n", "rest\n"}));
    // The scanner holds a pointer to the local buffer text, so it is detached before that buffer
    // goes away.
    AcScan::Reset();

    input.PushCall(DiSourcePosition(3, 1, &gLines));
    input.PushCall(DiSourcePosition(4, 1, &gLines));
    EXPECT_EQ(input.CallDepth(), 2);
    EXPECT_EQ(input.CallPosition().Number(), 4u);
    input.PopCall();
    input.PopCall();
    // Two calls were pushed, so this third pop meets an empty stack and must do nothing.
    input.PopCall();
    EXPECT_TRUE(input.CallPosition().IsNone());

    input.SetMainName("Main.S66");
    EXPECT_TRUE(input.IsMainName("main.s66"));
    // Case is ignored, but the whole name has to match: a mere beginning such as "main.s" is not
    // enough.
    EXPECT_FALSE(input.IsMainName("main.s"));
}

TEST_F(AsmTest, InputSymbols) {
    AcInputManager& input = *AcGetState()->input;
    EXPECT_EQ(input.InsertInputSymbol("mac", 30054), 1);
    EXPECT_EQ(input.InsertInputSymbol("Mac", 30054), 2);
    int token = 0;
    EXPECT_EQ(input.LookupInputSymbol("Mac", token), 2);
    EXPECT_EQ(token, 30054);
    // Found names give their number, counted from 1 in the order of insertion; 0 means not found.
    // "mac" and "Mac" are two names while case counts.
    EXPECT_EQ(input.LookupInputSymbol("MAC", token), 0);
    EXPECT_THROW(input.InsertInputSymbol("mac", 30054), MsConsoleException);
    EXPECT_EQ(messages.seen.back(),
              "Internal 0:0 [AcInputSymbol::InsertSymbol]: Input symbol mac already inserted");

    // Without case sensitivity names are stored and found in upper case.
    AcGetState()->settings.caseSensitive = false;
    EXPECT_EQ(input.InsertInputSymbol("Other", 30054), 3);
    EXPECT_EQ(input.LookupInputSymbol("OTHER", token), 3);
    EXPECT_EQ(input.LookupInputSymbol("other", token), 3);
    EXPECT_THROW(input.InsertInputSymbol("oTHER", 30054), MsConsoleException);
    AcGetState()->settings.caseSensitive = true;
}

TEST(AcStateTest, QuotedNames) {
    // The name is put in backquotes, and a backslash goes before each backquote or backslash
    // inside, so a`b\c becomes `a\`b\\c`. Unquoting takes both away again and also accepts single
    // quotes.
    EXPECT_EQ(AcQuoteName("a`b\\c"), "`a\\`b\\\\c`");
    EXPECT_EQ(AcUnquoteString("`a\\`b\\\\c`"), "a`b\\c");
    EXPECT_EQ(AcUnquoteString("'x'"), "x");
}

TEST(AdMacroArgumentsTest, FirstMatchingFormDecides) {
    // Groups 1, 3 and 5 stand for text in angle brackets, single and double quotes, and 7 for
    // plain text up to a comma or semicolon. An opening sign without its partner, as in "<a",
    // falls back to plain text. An empty argument, as in ",b", still sets group 7, with length 0.
    struct Case {
        const char* text;
        const char* match;
        int group; // the group that matched
    } cases[] = {
        {"<a,b>,c", "<a,b>", 1},      {"'x,y' z", "'x,y'", 3},     {"\"p;q\",r", "\"p;q\"", 5},
        {"a+1,b", "a+1", 7},          {"<a", "<a", 7},             {",b", "", 7},
        {"<a\\>b>,c", "<a\\>b>", 1}, {"'it\\'s',x", "'it\\'s'", 3}, {"'open", "'open", 7},
        {"x;y", "x", 7},
    };
    for (const Case& c : cases) {
        AcMatchRegisters r;
        int length = MatchMacroArgument(c.text, static_cast<int>(std::strlen(c.text)), r);
        EXPECT_EQ(std::string(c.text, static_cast<size_t>(length)), c.match) << c.text;
        EXPECT_EQ(r.start[0], 0) << c.text;
        EXPECT_EQ(r.end[0], length) << c.text;
        for (int group : {1, 3, 5, 7})
            EXPECT_EQ(r.start[group] != -1, group == c.group) << c.text << " group " << group;
    }
    // The last step inside the quotes, or none for empty quotes.
    AcMatchRegisters r;
    // The text is <ab\>> and the escaped bracket counts as one step, so group 2 covers offsets 3
    // to 5.
    MatchMacroArgument("<ab\\>>", 6, r);
    EXPECT_EQ(r.start[2], 3);
    EXPECT_EQ(r.end[2], 5);
    MatchMacroArgument("<>", 2, r);
    // The registers are used again on purpose: group 2 held 3 after the call before, so it has to
    // be cleared by each match.
    EXPECT_EQ(r.start[2], -1);
    EXPECT_EQ(r.start[8], -1);
}

class DirectiveTest : public AsmTest {
protected:
    void SetUp() override {
        AsmTest::SetUp();
        scope = std::make_unique<AcItemListScope>();
        run = std::make_unique<AcRunScope>(2, nullptr);
        AcGetState()->phase = 2;
    }
    void TearDown() override {
        // The run closes before the item list it was opened in. The actions and expression nodes
        // are freed last and all together, which is why the tests don't delete the ones they make.
        run.reset();
        scope.reset();
        ApActionDeleteAll();
        ApExprNode::DeleteAll();
    }

    // The expression list of one value.
    static ApAction Value(ApExprNode* node) {
        ApExprValue v;
        v.node = node;
        return ApActionMakeExpression(v, AcSourcePos());
    }
    template <class Item> Item* Last() {
        AcItemList& items = *AcGetState()->items;
        // The list must not be empty here. An item of another type gives null, which the callers
        // check before they use it.
        return dynamic_cast<Item*>(*(items.End() - 1));
    }

    std::unique_ptr<AcItemListScope> scope;
    std::unique_ptr<AcRunScope> run;
};

TEST_F(DirectiveTest, ListingControls) {
    AcSourcePos at;
    // An integer operand gives its value, '-' gives 0 and '+' gives 1. A symbol without a known
    // value and an empty operand both give -1.
    struct Case {
        int32_t code;
        ApAction operand;
        int32_t value;
    } cases[] = {
        {30009, Value(ApExprNode::MakeInteger(AeValue64::FromInt(132), at)), 132},
        {30061, Value(ApExprNode::MakeSymbol("later", at)), -1},
        {30049, ApActionMakeToken('-', at), 0},
        {30047, ApActionMakeToken('+', at), 1},
        {30060, ApActionMakeEmpty(), -1},
    };
    for (Case& c : cases) {
        AdList::Create(ApActionMakeDir(c.code, at), c.operand);
        AdList* item = Last<AdList>();
        ASSERT_NE(item, nullptr) << c.code;
        EXPECT_EQ(item->Value(), c.value) << c.code;
    }
    EXPECT_THROW(AdList::Create(ApActionMakeDir(30000, at), ApActionMakeEmpty()),
                 MsConsoleException);
    EXPECT_EQ(messages.seen.back(), "Internal 0:0 [AdList::Create]: Illegal token 30000");

    // The control's own line is listed; its setting holds from the next line.
    AcListFlags flags;
    flags.d = false;
    AdList off(30049, 0);
    off.UpdateListState(flags);
    EXPECT_TRUE(flags.d);
    off.GenerateListLine(flags);
    EXPECT_FALSE(flags.d);
    struct Setting {
        int32_t code;
        bool AcListFlags::*flag;
    } settings[] = {
        {30045, &AcListFlags::a}, {30046, &AcListFlags::o},          {30047, &AcListFlags::e},
        {30048, &AcListFlags::m}, {30050, &AcListFlags::paging},     {30051, &AcListFlags::repeatListing},
        {30052, &AcListFlags::x},
    };
    for (const Setting& s : settings) {
        // Each setting is switched on and then off on the same flags, so a default value can't
        // make both checks pass.
        AcListFlags f;
        AdList(s.code, 1).GenerateListLine(f);
        EXPECT_TRUE(f.*s.flag) << s.code;
        AdList(s.code, 0).GenerateListLine(f);
        EXPECT_FALSE(f.*s.flag) << s.code;
    }
    AcListFlags columns;
    AdList(30009, 132).GenerateListLine(columns);
    EXPECT_EQ(columns.columns, 132);
}

TEST_F(DirectiveTest, StringsFillToTheElementSize) {
    AcSourcePos at;
    // The double-quoted "ab" gets a zero at its end, which makes 3 bytes. Codes 30013 and 30015
    // fill that up to 4, while 30012 leaves it at 3. In single quotes there is no end byte, and
    // the 2 bytes need no filling.
    struct Case {
        int32_t code;
        bool doubleQuoted;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {30013, true, {'a', 'b', 0, 0}},
        {30013, false, {'a', 'b'}},
        {30015, true, {'a', 'b', 0, 0}},
        {30012, true, {'a', 'b', 0}},
    };
    for (const Case& c : cases) {
        AdConstant::Create(ApActionMakeDir(c.code, at),
                           Value(ApExprNode::MakeString("ab", c.doubleQuoted, at)));
        AdConstant* item = Last<AdConstant>();
        ASSERT_NE(item, nullptr);
        int detail = 0;
        EXPECT_EQ(item->Size(false, detail), static_cast<int>(c.bytes.size())) << c.code;
        item->Encode(0, 0);
        // Each character is literal 8-bit data of the object code.
        std::vector<uint8_t> object;
        for (uint8_t b : c.bytes)
            object.insert(object.end(), {0x36, b});
        EXPECT_EQ(item->Stream().Bytes(), object) << c.code << " " << c.doubleQuoted;
    }
}

} // namespace
