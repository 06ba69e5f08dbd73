#include "asm_support.h"

#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcScan.h"
#include "assembler/AcTokens.h"
#include "assembler/AeValue64.h"

#include <clocale>

namespace {

using namespace AcTok;

class ScannerTest : public AsmTest {
protected:
    void Attach(const std::string& text) {
        AcScan::Reset();
        input = std::make_unique<AcInputBufferString>(text, DiSourcePosition(1, 1, nullptr));
        AcScan::AttachInput(input.get());
    }
    void TearDown() override { AcScan::Reset(); }

    // The next token's kind; strings and numbers are freed.
    int Next(std::string* text = nullptr) {
        AcTokenValue v{};
        int kind = AcScan::NextToken(v);
        switch (kind) {
        case T_LABEL: case T_IDENT: case T_MACRO_ARGS: case T_SQ_STR: case T_DQ_STR:
            if (text)
                *text = *v.text;
            delete v.text;
            break;
        case T_INT: case T_CHAR:
            if (text)
                *text = std::to_string(v.value->ToInt64());
            delete v.value;
            break;
        default:
            break;
        }
        return kind;
    }

    std::unique_ptr<AcInputBufferString> input;
};

TEST_F(ScannerTest, PushedTextPositions) {
    Attach("");
    const DiSourceLineSequence* sequence = AcLineSequence();
    DiSourceRange origin(DiSourcePosition(10, 4, sequence), DiSourcePosition(10, 9, sequence));
    AcScan::PushText("AB\nC", origin);
    AcScan::SetMode(2);
    std::string text;
    // The first call enters LineStart: "AB" is a label there.
    ASSERT_EQ(Next(&text), T_LABEL);
    EXPECT_EQ(text, "AB");
    const AcSourcePos& p = AcScan::TokenPosition();
    EXPECT_EQ(p.startSeq, 10u);
    EXPECT_EQ(p.startColumn, 4u);
    EXPECT_EQ(p.endSeq, 10u);
    EXPECT_EQ(p.endColumn, 5u);
    // The newline has no position of its own: the token keeps the last one.
    ASSERT_EQ(Next(), T_EOL);
    EXPECT_EQ(AcScan::TokenPosition().startColumn, 4u);
    ASSERT_EQ(Next(&text), T_LABEL);
    EXPECT_EQ(AcScan::TokenPosition().startSeq, 11u);
    EXPECT_EQ(AcScan::TokenPosition().startColumn, 0u);
    EXPECT_EQ(Next(), 0);
}

TEST_F(ScannerTest, ReadCharResumesAndEndInputStops) {
    Attach("xyz\n");
    AcScan::PushText("a", DiSourceRange());
    std::string text;
    ASSERT_EQ(Next(&text), T_LABEL); // "a", then the pushed text is finished
    EXPECT_EQ(AcScan::ReadChar(), 'x');
    EXPECT_EQ(AcScan::ReadChar(), 'y');
    AcScan::EndInput();
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(AcScan::ReadChar(), -1);
}

TEST_F(ScannerTest, SkipBlockFindsConditionalWords) {
    Attach(" NOP\n  ENDIF\nENDIF\n .endif\n DIFF\n ELSEIF\nX ; IF\n Y\n");
    ASSERT_EQ(Next(), I_NOP);
    AcScan::SetMode(3);
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), ENDIF); // after blanks
    EXPECT_EQ(AcScan::CurrentState(), AcScan::Operands);
    AcScan::SetMode(3);
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), T_EOL); // ENDIF in the first column is dropped
    EXPECT_EQ(Next(), ENDIF); // .endif counts as ENDIF
    AcScan::SetMode(3);
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), IF); // the IF inside DIFF
    AcScan::SetMode(3);
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), ELSEIF);
    AcScan::SetMode(3);
    EXPECT_EQ(Next(), T_EOL);
    // A comment is dropped with its newline; X and Y are passed over.
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), 0);
}

TEST_F(ScannerTest, FirstColumnFlagsAndMacroNames) {
    AcState* state = AcGetState();
    state->inputSymbol->InsertSymbol("mac", 30054, nullptr);
    Attach(" x\nNOP\nEQU\nmac a, b ; c\n mac\n mac a\n");
    Next();
    Next();
    EXPECT_EQ(Next(), T_LABEL); // NOP
    Next();
    EXPECT_EQ(Next(), T_LABEL); // EQU
    Next();
    std::string text;
    EXPECT_EQ(Next(), T_LABEL); // a macro name in the first column
    EXPECT_EQ(Next(&text), T_MACRO_ARGS);
    EXPECT_EQ(text, " a, b ; c");
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), T_DIR_MACRO_CALL);
    EXPECT_EQ(Next(), T_EOL); // nothing after the name: no arguments
    EXPECT_EQ(Next(), T_DIR_MACRO_CALL);
    EXPECT_EQ(Next(&text), T_MACRO_ARGS);
    EXPECT_EQ(text, " a");

    state->settings.mnemonicsInFirstColumn = true;
    state->settings.directivesInFirstColumn = true;
    Attach(" x\nNOP\nEQU\n");
    Next();
    Next();
    EXPECT_EQ(Next(), I_NOP);
    Next();
    EXPECT_EQ(Next(), EQU);
}

TEST_F(ScannerTest, CommentLinesBecomeTheLastWord) {
    AcState* state = AcGetState();
    Attach(" x\n   ; some text\n ;\n NOP ; after\n  /* block */ ignored\n  /* two\n lines */ X\n");
    Next();
    Next();
    EXPECT_EQ(Next(), COMMENT);
    EXPECT_EQ(state->inputSymbol->LastWord(), "   ; some text");
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), COMMENT);
    EXPECT_EQ(state->inputSymbol->LastWord(), " ;;");
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), I_NOP);
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), COMMENT); // the rest of the line after */ is dropped
    // A block comment over two lines is no comment line: X is an operation.
    EXPECT_EQ(Next(), T_ERROR);
}

TEST_F(ScannerTest, MultibyteCharactersStayWhole) {
    Attach(" DC8 \"\xC3\xA9\" ; \xC3\xA9\n NOP\n");
    std::string text;
    EXPECT_EQ(Next(), DC8);
    EXPECT_EQ(Next(&text), T_DQ_STR);
    EXPECT_EQ(text, "\xC3\xA9");
    EXPECT_EQ(Next(), T_EOL);
    EXPECT_EQ(Next(), I_NOP);
}

// A byte sequence that only starts a character is given back but for its
// first byte, also when the input buffer moved its text in between.
TEST_F(ScannerTest, BrokenMultibyteCharacterAtBufferShift) {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The lead byte stands just before the point where the buffer drops
    // the characters already read.
    std::string comment = ";" + std::string(16382, 'a') + "\xE9\x80" + "A";
    Attach(comment + "\n NOP\n");
    int first = Next();
    int second = Next();
    int third = Next();
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(first, T_EOL);
    EXPECT_EQ(second, I_NOP);
    EXPECT_EQ(third, T_EOL);
}

// A backslash before the newline that ends an unterminated literal is
// passed over; nothing of it reaches the standard output, which may carry
// the object file.
TEST_F(ScannerTest, UnmatchedCharacterIsNotEchoed) {
    Attach(" DC8 \"ab\\\n NOP\n");
    std::string text;
    testing::internal::CaptureStdout();
    int dc = Next();
    int literal = Next(&text);
    std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dc, DC8);
    EXPECT_EQ(literal, T_DQ_STR);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(echoed, "");
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_NE(messages.seen[0].find("Unterminated string literal"), std::string::npos)
        << messages.seen[0];
}

TEST_F(ScannerTest, LineTexts) {
    Attach(" NOP\n ADD #1\n");
    while (Next() != T_EOL) {
    }
    EXPECT_EQ(AcScan::PreviousLineText(), " NOP\n");
    Next();
    EXPECT_EQ(AcScan::CurrentLineText(), " ADD");
}

} // namespace
