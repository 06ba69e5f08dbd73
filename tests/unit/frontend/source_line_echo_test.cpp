#include "console/MsMessageFormatter.h"
#include "frontend/source_file_support.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/lexical.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string echoed;
void collect(const char* text, size_t length) {
    echoed.append(text, length);
}

std::string Echo(uint32_t seq, uint16_t column) {
    echoed.clear();
    a_source_position at = {seq, column};
    write_source_line_with_caret(&at, collect);
    return echoed;
}

class SourceLineEchoTest : public SourceFileTest {
protected:
    // Enters path as the primary file (lines from sequence number 1) with an
    // empty line index, as the lexer does when it opens the file.
    a_source_file_entry* OpenPrimary(const std::string& path, const char* name = nullptr) {
        names_.push_back(path);
        a_source_file_entry* e =
            EnterFile(nullptr, 1, name ? name : names_.back().c_str(), names_.back().c_str());
        add_file_index_entry(e);
        return e;
    }
    std::vector<std::string> names_;
};

TEST_F(SourceLineEchoTest, CaretLinesUpUnderTabs) {
    std::string path = WriteTempFile("tabs.c", "int a;\n\tint\tb;\r\nlast");
    OpenPrimary(path);
    struct Case {
        uint32_t seq;
        uint16_t column;
        const char* expected;
    } cases[] = {
        {2, 6, "  \tint\tb;\n  \t   \t^\n"},
        {1, 1, "  int a;\n  ^\n"},
        {1, 0, "  int a;\n  \n"},              // no column: no caret
        {1, 12, "  int a;\n             ^\n"}, // beyond the line's end
        {3, 2, "  last\n   ^\n"},              // last line without a line feed
        {4, 1, ""},                            // no such line
        {0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Echo(c.seq, c.column), c.expected) << c.seq << ":" << c.column;
}

TEST_F(SourceLineEchoTest, StandardInputAndInternalTextAreNotEchoed) {
    a_source_file_entry* input = EnterFile(nullptr, 1, "-", "-");
    add_file_index_entry(input);
    EXPECT_EQ(Echo(1, 1), "");
    ResetSourceFiles();
    std::string path = WriteTempFile("internal.h", "hidden\n");
    names_.push_back(path);
    a_source_file_entry* internal =
        EnterFile(nullptr, 1, "internal preinclude.h", path.c_str(), 1, TRUE, FALSE, TRUE);
    add_file_index_entry(internal);
    EXPECT_EQ(Echo(1, 1), "");
}

TEST_F(SourceLineEchoTest, LineRegionEchoesThePhysicalLine) {
    std::string path = WriteTempFile("region.c", "one\n#line 100 \"gen.c\"\nthree\nfour\n");
    a_source_file_entry* main = OpenPrimary(path);
    EnterLineRegion(main, 3, "gen.c", 100);
    EXPECT_EQ(Echo(4, 1), "  four\n  ^\n");

    // Through the console: the #line name and line, the physical text.
    a_source_position at = {4, 2};
    DiSourcePosition position = ToDiSourcePosition(&at);
    std::ostringstream os;
    PrintDiagnosticSourceLine(position, os);
    EXPECT_EQ(os.str(), "  four\n   ^\n");
    ASSERT_NE(position.File(), nullptr);
    EXPECT_EQ(position.File()->Name(), "gen.c");
    EXPECT_EQ(position.Line(), 101u);
}

TEST_F(SourceLineEchoTest, FarLinesComeFromTheIndex) {
    std::string text;
    std::vector<long> offsets;
    for (int line = 1; line <= 3000; ++line) {
        offsets.push_back(static_cast<long>(text.size()));
        text += "line " + std::to_string(line) + "\n";
    }
    a_source_file_entry* file = OpenPrimary(WriteTempFile("long.c", text));
    // The lexer records the line starts it is asked for.
    int next = 100;
    for (int line = 1; line <= 3000; ++line) {
        if (line == next)
            next = update_file_index(file, line, offsets[size_t(line - 1)]);
    }
    for (uint32_t seq : {500u, 510u, 3u, 2999u, 2998u})
        EXPECT_EQ(Echo(seq, 1), "  line " + std::to_string(seq) + "\n  ^\n") << seq;
}

TEST_F(SourceFileTest, FileIndexThinsAsTheFileGrows) {
    a_source_file_entry* a = EnterFile(nullptr, 1, "a.c", "/a.c");
    a_source_file_entry* b = EnterFile(a, 2, "b.h", "/b.h");
    EXPECT_EQ(add_file_index_entry(a), 100);
    EXPECT_EQ(add_file_index_entry(b), 100);
    int next = 100;
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(next, 100 * k);
        next = update_file_index(a, next, 1000L * next);
    }
    EXPECT_EQ(next, 1100);
    // Full: the densest early entry goes, the spacing grows.
    next = update_file_index(a, next, 1000L * next);
    EXPECT_EQ(next, 1300);
    next = update_file_index(a, next, 1000L * next);
    EXPECT_EQ(next, 1600);
    struct Case {
        int target;
        long offset;
        int line;
    } cases[] = {
        {50, 0, 1}, {199, 0, 1}, {200, 200000, 200}, {450, 300000, 300}, {5000, 1300000, 1300},
    };
    for (const Case& c : cases) {
        long offset = -1;
        int line = -1;
        optimum_file_start_position(a, c.target, &offset, &line);
        EXPECT_EQ(offset, c.offset) << c.target;
        EXPECT_EQ(line, c.line) << c.target;
    }
    EXPECT_EQ(update_file_index(b, 100, 7), 200) << "b's own index is untouched";

    a_source_file_entry* unknown = EnterFile(a, 3, "c.h", "/c.h");
    ExpectInternalError([&] { update_file_index(unknown, 100, 0); },
                        "update_file_index: missing file index entry");
    ExpectInternalError(
        [&] {
            long offset;
            int line;
            optimum_file_start_position(unknown, 100, &offset, &line);
        },
        "optimum_file_start_position: missing file index entry");
}

// The lexer's buffer: "x = ??=y\" continued by " z;" on the next line, read
// as one logical line with the trigraph replaced and the splice removed.
class BufferedLineTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        EnterFile(nullptr, 1, "buffered.c", "/nonexistent/buffered.c");
        static char text[] = "x = #y z;\0\2\0\1";
        std::memcpy(buffer_, text, sizeof text);
        trigraph_ = {&splice_, buffer_ + 4, 0, '='};
        splice_ = {nullptr, buffer_ + 6, 1, 11};
        // Kept: the buffer an earlier test left would leak otherwise.
        saved_line_buffer_ = line_buffer;
        line_buffer = buffer_;
        curr_line_seq_number = 10;
        orig_modif_list = &trigraph_;
    }
    void TearDown() override {
        line_buffer = saved_line_buffer_;
        curr_line_seq_number = 0;
        orig_modif_list = nullptr;
        SourceFileTest::TearDown();
    }
    char buffer_[16];
    char* saved_line_buffer_ = nullptr;
    an_orig_line_modif trigraph_;
    an_orig_line_modif splice_;
};

TEST_F(BufferedLineTest, EchoUndoesTheChangesOfReading) {
    EXPECT_EQ(Echo(10, 8), "  x = ?\?=y\\\n         ^\n");
    EXPECT_EQ(Echo(11, 2), "   z;\n   ^\n");
    ExpectInternalError([] { Echo(12, 1); }, "write_orig_source_line: could not find line");
}

TEST_F(BufferedLineTest, RawListingCapturesPhysicalLines) {
    PaSourceLineSequenceQor::SourceLineTexts().clear();
    gen_raw_listing_output_for_curr_line(TRUE);
    EXPECT_EQ(CapturedLineText(10), "x = ?\?=y\\");
    EXPECT_EQ(CapturedLineText(11), " z;");
    EXPECT_EQ(CapturedLineText(12), "");

    // Nothing is kept inside an included file, nor when capture is off.
    PaSourceLineSequenceQor::SourceLineTexts().clear();
    PaSourceLineSequenceQor::NoteFileMark('1');
    gen_raw_listing_output_for_curr_line(TRUE);
    PaSourceLineSequenceQor::NoteFileMark('2');
    gen_raw_listing_output_for_curr_line(FALSE);
    EXPECT_TRUE(PaSourceLineSequenceQor::SourceLineTexts().empty());
    EXPECT_EQ(PaSourceLineSequenceQor::PrimaryIncludeDepth, 0);
}

} // namespace
