/*
 * Checks how front-end line sequence numbers become source positions and go back again. Hidden
 * lines are folded out first, and on the resulting numbers the tests check printed text, ranges,
 * file lookup, the walk over the include tree and the text of a line. LineSequenceTest builds one
 * include tree by entering, ending and resuming files in rising line order, and its tests read it
 * through the single PaSourceLineSequenceQor instance. Hidden runs and captured line texts are
 * static state of that class, which two tests clear around their own use.
 */
#include "frontend/source_file_support.h"
#include "parser/PaSourceLineSequenceQor.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Text(const DiSourcePosition& p) {
    std::ostringstream os;
    p.Print(os);
    return os.str();
}

std::string Text(const DiSourceRange& r) {
    std::ostringstream os;
    r.Print(os);
    return os.str();
}

DiSourcePosition Fe(uint32_t seq, uint16_t column) {
    a_source_position at = {seq, column};
    return ToDiSourcePosition(&at);
}

TEST(HiddenLinesTest, InternalTextIsFoldedOut) {
    PaSourceLineSequenceQor::HiddenRuns().clear();
    // Noting the same line twice in a row must not start another run; the size check below relies
    // on it.
    for (uint32_t p = 1; p <= 40; ++p) {
        PaSourceLineSequenceQor::NoteHiddenLine(p);
        PaSourceLineSequenceQor::NoteHiddenLine(p); // once per character
    }
    for (uint32_t p = 60; p <= 65; ++p)
        PaSourceLineSequenceQor::NoteHiddenLine(p);
    ASSERT_EQ(PaSourceLineSequenceQor::HiddenRuns().size(), 2u);
    EXPECT_EQ(PaSourceLineSequenceQor::HiddenRuns()[1].base, 20u);

    struct Case {
        uint32_t fe;
        uint32_t n;
    } cases[] = {
        {0, 0}, {1, 0}, {40, 0}, {41, 1}, {59, 19}, {60, 20}, {61, 0}, {65, 0}, {66, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaSourceLineSequenceQor::FromFrontEndSeq(c.fe), c.n) << c.fe;
        // 0 stands for many hidden lines at once, so only a nonzero number has a line to map back
        // to.
        if (c.n != 0) {
            EXPECT_EQ(PaSourceLineSequenceQor::ToFrontEndSeq(c.n), c.fe) << c.n;
        }
    }
    EXPECT_EQ(PaSourceLineSequenceQor::ToFrontEndSeq(0), 0u);
    PaSourceLineSequenceQor::HiddenRuns().clear();
    EXPECT_EQ(PaSourceLineSequenceQor::FromFrontEndSeq(7), 7u) << "no hidden lines";
    EXPECT_EQ(PaSourceLineSequenceQor::ToFrontEndSeq(7), 7u);
}

// Front-end lines 1-40 are the internal pre-include text; main.c follows at
// 41 (line 1); line 3 (43) includes inc.h (44-46); main.c lines 4-6 (47-49),
// line 6 is `#line 200 "gen.c"`; gen.c 200-202 (50-52).
class LineSequenceTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        main_ = EnterFile(nullptr, 1, "main.c", "/src/main.c");
        internal_ = EnterFile(main_, 1, "internal preinclude.h", "internal preinclude.h", 1, TRUE,
                              FALSE, TRUE);
        for (uint32_t p = 1; p <= 40; ++p)
            PaSourceLineSequenceQor::NoteHiddenLine(p);
        end_source_file(internal_, 40);
        resume_source_file(main_, 41, 1);
        inc_ = EnterFile(main_, 44, "inc.h", "/src/inc.h");
        end_source_file(inc_, 46);
        resume_source_file(main_, 47, 4);
        // The region is nested in main.c like an include, so it is ended before main_, although
        // both end at 52.
        gen_ = EnterLineRegion(main_, 50, "gen.c", 200);
        end_source_file(gen_, 52);
        end_source_file(main_, 52);
    }
    a_source_file_entry* main_ = nullptr;
    a_source_file_entry* internal_ = nullptr;
    a_source_file_entry* inc_ = nullptr;
    a_source_file_entry* gen_ = nullptr;
    PaSourceLineSequenceQor& seq_ = PaSourceLineSequenceQor::Instance();
};

TEST_F(LineSequenceTest, PositionsPrint) {
    EXPECT_TRUE(Fe(20, 5).IsNone()) << "hidden line";
    EXPECT_TRUE(Fe(0, 5).IsNone());
    struct Case {
        uint32_t fe;
        uint16_t column;
        uint32_t number;
        const char* text;
        int level;
    } cases[] = {
        {41, 1, 1, "1:1", 1},
        {49, 5, 9, "6:5", 1},
        {45, 1, 5, "/src/inc.h\\2:1", 2},
        {51, 3, 11, "gen.c\\201:3", 2},
        {53, 1, 13, "at end of source", 0},
    };
    for (const Case& c : cases) {
        DiSourcePosition p = Fe(c.fe, c.column);
        EXPECT_EQ(p.Number(), c.number) << c.fe;
        EXPECT_EQ(Text(p), c.text) << c.fe;
        EXPECT_EQ(p.IncludeLevel(), c.level) << c.fe;
        EXPECT_FALSE(p.IsStandardInput());
        // The way back has to add the hidden lines again: number 9 must give 49.
        EXPECT_EQ(ToFrontEndPosition(p).seq, c.fe);
        EXPECT_EQ(ToFrontEndPosition(p).column, c.column);
    }
    EXPECT_TRUE(Fe(53, 1).IsEndOfSource());
    // A front-end column has 16 bits, so a larger one loses its upper bits: 70000 - 65536 = 4464.
    EXPECT_EQ(ToFrontEndPosition(DiSourcePosition(1, 70000, &seq_)).column, 70000 & 0xFFFF);
}

// The end of a range prints only what differs from its start: the column on the same line, line
// and column in the same file, and the name too in another file. A missing or hidden end point is
// replaced by the other one.
TEST_F(LineSequenceTest, Ranges) {
    a_source_position a = {49, 5}, b = {49, 9}, c = {41, 1}, d = {45, 3}, hidden = {20, 1};
    EXPECT_EQ(Text(ToDiSourceRange(&a, &b)), "[6:5-9]");
    EXPECT_EQ(Text(ToDiSourceRange(&c, &a)), "[1:1-6:5]");
    EXPECT_EQ(Text(ToDiSourceRange(&c, &d)), "[1:1-/src/inc.h\\2:3]");
    EXPECT_EQ(Text(ToDiSourceRange(nullptr, &a)), "[6:5-5]") << "start taken from the end";
    EXPECT_EQ(Text(ToDiSourceRange(&hidden, &a)), "[6:5-5]");
    EXPECT_EQ(Text(ToDiSourceRange(&a, &hidden)), "[6:5-5]");
    EXPECT_EQ(Text(ToDiSourceRange(nullptr, nullptr)), "[]");
    a_source_range range = {c, a};
    EXPECT_TRUE(ToDiSourceRange(&range).Equals(ToDiSourceRange(&c, &a)));
}

TEST_F(LineSequenceTest, FilesAndTheirLastLines) {
    DiFile* main = seq_.File(1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Name(), "/src/main.c");
    EXPECT_EQ(main->LastLine(), 6u) << "its last own line; the #line region names gen.c";
    EXPECT_EQ(seq_.File(2), main) << "one DiFile per file";
    DiFile* inc = seq_.File(5);
    EXPECT_EQ(inc->Name(), "/src/inc.h");
    EXPECT_EQ(inc->LastLine(), 3u);
    EXPECT_EQ(seq_.File(0), nullptr);

    // Each result is the first number after the stretch that holds the argument, so feeding
    // results back in steps through the source: 1, 4, 7, 10, 13.
    EXPECT_EQ(seq_.NextFileChange(1), 4u);
    EXPECT_EQ(seq_.NextFileChange(4), 7u);
    EXPECT_EQ(seq_.NextFileChange(7), 10u) << "the #line region names another file";
    EXPECT_EQ(seq_.NextFileChange(10), 13u) << "the end of the source";
}

// Records the calls of a builder as text.
class RecordingBuilder : public DiSourceLineSequence::Builder {
public:
    // Kept as text, so one comparison covers the arguments and the order of the whole walk.
    std::vector<std::string> calls;
    void EnterFile(uint32_t line, uint32_t unused, GeRcRef<DiFile> file) override {
        calls.push_back("begin " + std::to_string(line) + " " + std::to_string(unused) + " " +
                        file->Name());
    }
    void LeaveFile() override { calls.push_back("end"); }
    void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t firstLine) override {
        calls.push_back("line " + std::to_string(line) + " " + file->Name() + " " +
                        std::to_string(firstLine));
    }
};

TEST_F(LineSequenceTest, ForEachFileWalksTheTree) {
    RecordingBuilder builder;
    seq_.ForEachFile(builder);
    // The 6 is main.c's own line, whose sequence number is 9, so the builder receives lines of the
    // enclosing file. A #line region arrives as a ChangeFile call without an end of its own; the
    // last "end" closes main.c.
    std::vector<std::string> expected = {
        "begin 0 0 /src/main.c", "begin 3 0 /src/inc.h", "end", "line 6 gen.c 200", "end",
    };
    EXPECT_EQ(builder.calls, expected);
}

TEST_F(LineSequenceTest, SystemPositions) {
    a_source_file_entry* sys = EnterFile(nullptr, 60, "sys.h", "/usr/sys.h", 1, FALSE, TRUE);
    end_source_file(sys, 61);
    EXPECT_TRUE(IsSystemPosition(Fe(61, 1)));
    EXPECT_FALSE(IsSystemPosition(Fe(45, 1)));
    EXPECT_TRUE(IsSystemPosition(DiSourcePosition::sNone));
    EXPECT_TRUE(IsSystemPosition(DiSourcePosition(0, 3, &seq_))) << "number 0";

    // Positions of other sequences: only "no position" counts.
    class OtherSequence : public DiSourceLineSequence {
    public:
        uint32_t Line(uint32_t n) const override { return n; }
        uint32_t MinColumn(uint32_t) const override { return 0; }
        bool IsEndOfSource(uint32_t) const override { return false; }
        bool IsStandardInput(uint32_t) const override { return false; }
        int IncludeLevel(uint32_t) const override { return 1; }
        DiFile* File(uint32_t) const override { return nullptr; }
        uint32_t NextFileChange(uint32_t n) const override { return n + 1; }
        void ForEachFile(Builder&) const override {}
    } other;
    EXPECT_FALSE(IsSystemPosition(DiSourcePosition(61, 1, &other)));
}

TEST_F(LineSequenceTest, SourceLineTexts) {
    PaSourceLineSequenceQor::SourceLineTexts().clear();
    PaSourceLineSequenceQor::SourceLineTexts()[42] = "second line";
    EXPECT_EQ(SourceLineText(Fe(42, 1)), "second line") << "captured";
    EXPECT_EQ(SourceLineText(Fe(41, 1)), "") << "not captured";
    EXPECT_EQ(&CapturedLineText(99), &CapturedLineText(98)) << "one shared empty text";
    PaSourceLineSequenceQor::SourceLineTexts().clear();

    // Lines of included files are read again from the file.
    std::string path = WriteTempFile("sequence-inc.h", "first\r\nsecond\nthird\n");
    a_source_file_entry* inc = EnterFile(main_, 60, "inc2.h", path.c_str());
    add_file_index_entry(inc);
    end_source_file(inc, 62);
    EXPECT_EQ(SourceLineText(Fe(60, 1)), "first");
    EXPECT_EQ(SourceLineText(Fe(61, 1)), "second");
}

TEST_F(SourceFileTest, EndOfAFirstPrimaryFileIsTheLineAfterIt) {
    a_source_file_entry* a = EnterFile(nullptr, 1, "a.c", "/src/a.c");
    end_source_file(a, 3);
    a_source_file_entry* b = EnterFile(nullptr, 5, "b.c", "/src/b.c");
    end_source_file(b, 6);
    PaSourceLineSequenceQor::LineInfoRecord info = PaSourceLineSequenceQor::LineInfo(4);
    EXPECT_EQ(info.name, "/src/a.c");
    EXPECT_EQ(info.line, 4u);
    EXPECT_FALSE(info.pastEnd);
    EXPECT_EQ(info.includeLevel, 0);
    EXPECT_TRUE(PaSourceLineSequenceQor::LineInfo(7).pastEnd) << "end of the last file";
    EXPECT_EQ(Text(Fe(7, 1)), "at end of source");

    a_source_file_entry* input = EnterFile(nullptr, 8, "-", nullptr);
    EXPECT_TRUE(Fe(8, 1).IsStandardInput());
    EXPECT_EQ(input->flags & sff_top_level, sff_top_level);
    EXPECT_EQ(PaSourceLineSequenceQor::LineInfo(0).name, "<Command Line>");
}

} // namespace
