#include "asm_support.h"

#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcParser.h"
#include "assembler/AdMacro.h"
#include "output/OgAsmSource.h"

namespace {

AsmLines gLines;

DiSourceRange At(uint32_t line, uint32_t start, uint32_t end) {
    return DiSourceRange(DiSourcePosition(line, start, &gLines), DiSourcePosition(line, end, &gLines));
}

std::vector<std::string> Split(const std::string& text, const DiSourceRange& range = At(3, 2, 4)) {
    std::vector<std::string> out;
    AdMacro::GetActualArguments(text, out, range);
    return out;
}

using Strings = std::vector<std::string>;

TEST_F(AsmTest, ArgumentsAreCutAtCommasOutsideQuotes) {
    struct Case {
        const char* text;
        Strings args;
    } cases[] = {
        {"1, <x, y>", {"1", "x, y"}},
        {" x y, z\n", {"x y", "z"}},
        {"x ; c, d", {"x"}},
        {"'a,b' , \"c;d\"", {"'a,b'", "\"c;d\""}},
        {"<a\\>b>", {"a\\>b"}},
        {"<>, ,b,", {"", "", "b"}},
        {"<a, b", {"<a", "b"}},
        {"  \t\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.args) << c.text;
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(AsmTest, TextAfterAQuotedArgumentIsReportedAfterTheCall) {
    // The column counts from the call's end: one for the blank before the
    // arguments and the length of each argument and comma taken.
    EXPECT_EQ(Split("<a>b"), Strings{"a"});
    EXPECT_EQ(Split(" 1, 'a'b, c"), (Strings{"1", "'a'"}));
    EXPECT_EQ(Split("x y, \"s\" t"), (Strings{"x y", "\"s\""}));
    EXPECT_EQ(messages.seen,
              (Strings{"As048 3:8 Nesting of macro quotes not allowed",
                       "As049 3:10 Badly formed macro argument string",
                       "As049 3:12 Badly formed macro argument string"}));
}

AdMacroDefinition Define(Strings formals, Strings lines) {
    AdMacroDefinition d;
    d.formals = std::move(formals);
    uint32_t n = 10;
    for (const std::string& line : lines) {
        d.body.emplace_back(line, At(n, 1, static_cast<uint32_t>(line.size()) - 1));
        ++n;
    }
    AdMacro::PrepareBody(d);
    return d;
}

Strings Texts(const AdMacroLines& lines) {
    Strings out;
    for (const auto& line : lines)
        out.push_back(line.first);
    return out;
}

Strings Expand(const AdMacroDefinition& d, const Strings& actuals) {
    AdMacroLines out;
    AdMacro::Substitute(d, actuals, out);
    return Texts(out);
}

TEST_F(AsmTest, FormalsAreReplacedAsWholeNames) {
    AdMacroDefinition d = Define({"x", "b"}, {" DC8 x_y, xy, X, x+b, (x)\n", " ENDM\n"});
    EXPECT_EQ(Texts(d.preparedBody), (Strings{" DC8 \\1_y, xy, X, \\1+\\2, (\\1)\n", " ENDM\n"}));
    EXPECT_EQ(d.preparedBody[0].second.Start().Number(), 10u);
    EXPECT_EQ(Expand(d, {"7", "q r"}), (Strings{" DC8 7_y, xy, X, 7+q r, (7)\n", " ENDM\n"}));
    // Missing arguments are empty, extra ones unused.
    EXPECT_EQ(Expand(d, {}), (Strings{" DC8 _y, xy, X, +, ()\n", " ENDM\n"}));
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(AsmTest, LettersReferToTheTenthFormalOn) {
    Strings formals;
    for (int i = 1; i <= 12; ++i)
        formals.push_back("p" + std::to_string(i));
    // A formal named like a reference letter is not taken for the reference.
    formals[9] = "a";
    AdMacroDefinition d = Define(formals, {" p9 a p11 p12 \\a \\1\n"});
    EXPECT_EQ(Texts(d.preparedBody), Strings{" \\9 \\a \\b \\c \\a \\1\n"});
    Strings actuals;
    for (int i = 1; i <= 12; ++i)
        actuals.push_back("v" + std::to_string(i));
    EXPECT_EQ(Expand(d, actuals), Strings{" v9 v10 v11 v12 v10 v1\n"});
    EXPECT_TRUE(messages.seen.empty());
}

TEST_F(AsmTest, BackslashesThatReferToNothing) {
    // Two backslashes stay; digits reach any argument of the call; a letter
    // past the last formal and any other character are invalid operators,
    // reported at their column and left in the line.
    AdMacroDefinition d = Define({"a"}, {" DC8 \\\\1, \\2\n", " \\q \\0\\\n"});
    EXPECT_EQ(Expand(d, {"x", "y"}), (Strings{" DC8 \\\\1, y\n", " \\q \\0\\\n"}));
    EXPECT_EQ(messages.seen, (Strings{"As032 11:2 Invalid macro operator \\q",
                                      "As032 11:5 Invalid macro operator \\0",
                                      "As032 11:7 Invalid macro operator \\"}));
}

std::unique_ptr<AcInputBuffer> NumberedLines(const std::string& text,
                                             const DiSourcePosition& origin) {
    return std::make_unique<AcInputBufferString>(text, origin);
}

TEST_F(AsmTest, EveryTextStartsWithoutLevelsMacrosAndRadix) {
    AcSetTextInputMaker(NumberedLines);
    DiSourcePosition origin(1, 0, &gLines);
    // Measured and then assembled, as the compiler does: the second parse
    // defines the macro afresh.
    OgAsmSource first(" RADIX 16\n CASEOFF\nm MACRO\n DC8 10\n ENDM\n M\n IF 0\n DC8 1");
    EXPECT_EQ(assembler->MeasureSize(first, nullptr, origin), 1u);
    EXPECT_EQ(assembler->Assemble(-1, 0, first, nullptr, origin), 1u);
    // Each byte is literal 8-bit data (tag 36h) of the object code.
    EXPECT_EQ(first.Bytes(), (std::vector<uint8_t>{0x36, 0x10}));
    // The next text knows neither the macro nor the radix nor the open level.
    OgAsmSource second(" DC8 10\n m\n DC8 1");
    assembler->Assemble(-1, 0, second, nullptr, origin);
    EXPECT_EQ(second.Bytes(), (std::vector<uint8_t>{0x36, 0x0A, 0x36, 0x01}));
    AcSetTextInputMaker(nullptr);
    EXPECT_EQ(messages.seen, (Strings{"As016 7:2 Unbalanced conditional assembly",
                                      "As016 7:2 Unbalanced conditional assembly",
                                      "As001 2:2 Invalid syntax"}));
}

} // namespace
