/*
 * Checks the exact text the formatter writes for diagnostics, command line errors and internal
 * errors. A stub line sequence maps positions to lines of a single named file, and the fixture
 * registers a small subsystem on the shared console and formats one message at a time into a
 * string. The cases vary the position, the existence of the source file and the width, since these
 * decide the prefix, the echoed line and the wrapping.
 */
#include "console/MsConsoleConcrete.h"
#include "console/MsMessageFormatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A line sequence where number n is line n of one file.
class OneFileSequence : public DiSourceLineSequence {
public:
    explicit OneFileSequence(const std::string& name) : file_(new DiFile(name, 0, 0)) {}
    uint32_t Line(uint32_t n) const override { return n; }
    uint32_t MinColumn(uint32_t) const override { return 0; }
    // Number 1000 is both the end of the source and the next file change, so the smaller numbers
    // the tests use lie inside the one file.
    bool IsEndOfSource(uint32_t n) const override { return n == 1000; }
    bool IsStandardInput(uint32_t) const override { return file_->Name() == "-"; }
    int IncludeLevel(uint32_t) const override { return 1; }
    DiFile* File(uint32_t) const override { return file_.Get(); }
    uint32_t NextFileChange(uint32_t) const override { return 1000; }
    void ForEachFile(Builder&) const override {}

private:
    GeRcRef<DiFile> file_;
};

const char* const kTexts[] = {nullptr, "expected a %sq", "a warning", nullptr};

struct FormatterFixture : ::testing::Test {
    MsConsole& console = MsConsole::Instance();
    MsMessageFormatter formatter{79};
    std::ostringstream out;

    void SetUp() override { console.InsertSubSystem("Qq", kTexts, 1, 2, "Qq", nullptr); }

    // The number also indexes kTexts, so it must be 1 or 2; the other entries are null. An empty
    // fill leaves string1 unset, which suits text 2 as it has no fill-in.
    std::string Format(MsMessageKind kind, uint16_t number, const DiSourceRange& range,
                       const std::string& fill = "") {
        MsFillIns fillIns;
        if (!fill.empty())
            fillIns.string1 = new std::string(fill);
        MsMessage m(kind, MsMessageId('Q', 'q', number), kTexts[number], range, fillIns);
        std::ostringstream os;
        formatter.DoDiagnostic(m, os);
        return os.str();
    }
};

TEST_F(FormatterFixture, PlainLayoutWithPosition) {
    // The file does not exist, so no source line can be echoed and only the position is printed.
    OneFileSequence seq("no-such-dir/a.c");
    DiSourcePosition p(12, 3, &seq);
    EXPECT_EQ(Format(MsMessageKind::Error, 1, DiSourceRange(p, p), ";"),
              "\n\"no-such-dir/a.c\",12  Error[Qq001]: expected a \";\"\n");
    // The prefix depends on the range: none without a position, a fixed phrase for sEnd, and for
    // standard input (named "-") the line number without a file name.
    EXPECT_EQ(Format(MsMessageKind::Warning, 2, DiSourceRange()), "\nWarning[Qq002]: a warning\n");
    EXPECT_EQ(Format(MsMessageKind::Remark, 2, DiSourceRange(DiSourcePosition::sEnd,
                                                               DiSourcePosition::sEnd)),
              "\nAt end of source  Remark[Qq002]: a warning\n");
    OneFileSequence input("-");
    DiSourcePosition q(7, 1, &input);
    EXPECT_EQ(Format(MsMessageKind::Fatal, 2, DiSourceRange(q, q)),
              "\n7  Fatal error[Qq002]: a warning\n");
}

TEST_F(FormatterFixture, EchoesTheSourceLineWithCaret) {
    auto dir = std::filesystem::temp_directory_path() / "yem_formatter_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "b.c";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the formatter reads it.
    std::ofstream(file) << "int a;\nint b = ;\n";
    OneFileSequence seq(file.string());
    // Column 9 is the semicolon of "int b = ;". Columns count from 1, so eight blanks precede the
    // caret.
    DiSourcePosition p(2, 9, &seq);
    std::string text = Format(MsMessageKind::Error, 1, DiSourceRange(p, p), "expression");
    EXPECT_EQ(text, "\nint b = ;\n        ^\n\"" + file.string() +
                        "\",2  Error[Qq001]: expected a \"expression\"\n");
    std::filesystem::remove_all(dir);
}

// The text before the fill-in, with its opening quote, takes 28 columns, and the x run ends at 58.
// The y run would end at 89, past the width of 79, so the line breaks at that blank. The
// continuation has 10 blanks, 30 y, a blank, 30 z and the quote, 72 columns in all, and needs no
// further break.
TEST_F(FormatterFixture, WrapsAtWidthUnlessSwitchedOff) {
    std::string longText(30, 'x');
    longText += " ";
    longText += std::string(30, 'y');
    longText += " ";
    longText += std::string(30, 'z');
    std::string wrapped = Format(MsMessageKind::Warning, 1, DiSourceRange(), longText);
    EXPECT_EQ(wrapped, "\nWarning[Qq001]: expected a \"" + std::string(30, 'x') + "\n" +
                           std::string(10, ' ') + std::string(30, 'y') + " " +
                           std::string(30, 'z') + "\"\n")
        << "a quoted fill-in longer than a continuation line is broken at blanks";
    formatter.SetWidth(0xFFFFFFFFu);
    std::string flat = Format(MsMessageKind::Warning, 1, DiSourceRange(), longText);
    // The search starts at 1 to pass over the leading line break; the next one found must be the
    // last character.
    EXPECT_EQ(flat.find('\n', 1), flat.size() - 1);
}

TEST_F(FormatterFixture, CommandLineAndInternalErrors) {
    MsFillIns fillIns;
    fillIns.string1 = new std::string("--bad");
    MsMessage cmd(MsMessageKind::CommandLineError, MsMessageId('Q', 'q', 1), kTexts[1],
                  DiSourceRange(), fillIns);
    std::ostringstream os;
    // A command line error carries no tag although the message has an id.
    formatter.DoCommandLineError(cmd, os);
    EXPECT_EQ(os.str(), "\nCommand line error: expected a \"--bad\"\n");

    MsFillIns text;
    text.string1 = new std::string("[CoreUtil/General]: broken");
    MsMessage internal(MsMessageKind::InternalError, MsMessageId(), "%s", DiSourceRange(), text);
    std::ostringstream os2;
    formatter.DoInternalError(internal, os2);
    // The abort line goes to the same stream to show that it follows directly, without a blank
    // line between; neither text starts with a line break, unlike the diagnostics.
    formatter.DoAbort(os2);
    EXPECT_EQ(os2.str(), "Internal error: [CoreUtil/General]: broken\n"
                         "Fatal error detected, aborting.\n");
}

} // namespace
