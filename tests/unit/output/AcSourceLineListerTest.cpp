// Listing source lines with the diagnostics that belong to them.
#include "output_support.h"

#include "assembler/AcSourceLineLister.h"
#include "assembler/OgListingFilter.h"
#include "console/MsMessageFormatter.h"
#include "output/OgSourceLineSequence.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Source lines as "name:line text", marker lines as "marker text".
struct LineFilter : OgListingFilter {
    void ListSourceLine(std::ostream& os, const std::string& text, DiFile* file,
                        uint32_t line) override {
        os << file->Name() << ":" << line << " " << text << "\n";
    }
    void ListMarkerLine(std::ostream& os, const std::string& text) override {
        os << "marker " << text << "\n";
    }
};

class ListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // a.c (5 lines) includes b.h (2 lines) after its line 2: numbers 1-2
        // are a.c 1-2, 3-4 b.h, 5-7 a.c 3-5, 8 the end.
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("a.c", 0, 5)));
        builder.EnterFile(2, 0, GeRcRef<DiFile>(new DiFile("b.h", 0, 2)));
        builder.LeaveFile();
        builder.LeaveFile();
    }
    DiSourcePosition At(uint32_t number, uint32_t column = 0) {
        return DiSourcePosition(number, column, &lines);
    }
    MsMessage Message(uint32_t number, uint32_t column, const char* text) {
        return MsMessage(MsMessageKind::Error, MsMessageId(), text,
                         DiSourceRange(At(number, column), At(number, column)), MsFillIns());
    }
    static std::string Text(const DiSourcePosition& p) {
        return std::string(p.Line() == 2 ? "\tx" : "code") + std::to_string(p.Line());
    }
    std::string Short(const MsMessage& m) {
        std::ostringstream os;
        MsConsole::Instance().Formatter()->DoNoSource(m, os);
        return os.str();
    }

    OgSourceLineSequence lines;
    LineFilter filter;
    std::ostringstream os;
};

TEST_F(ListerTest, PrimaryLinesWithTheirMessages) {
    std::vector<MsMessage> messages = {Message(2, 3, "on a.c 2"), Message(2, 0, "no column"),
                                       Message(3, 1, "in b.h"), Message(6, 1, "on a.c 4")};
    AcSourceLineLister lister(messages, filter, false, os, Text);
    lister.ListUpTo(At(2));
    // The caret keeps the tab of the source line under it.
    std::string expected = "a.c:1 code1\na.c:2 \tx2\nmarker \t ^\n" + Short(messages[0]);
    EXPECT_EQ(os.str().substr(0, expected.size()), expected);
    // The second message of the line is written in full.
    EXPECT_NE(os.str().find("no column", expected.size()), std::string::npos);
    EXPECT_EQ(os.str().find("in b.h"), std::string::npos);

    os.str("");
    lister.ListToEnd();
    std::string rest = os.str();
    // b.h is not listed; its message comes in full after the line before it.
    EXPECT_EQ(rest.find("b.h:"), std::string::npos);
    size_t bh = rest.find("in b.h");
    size_t a3 = rest.find("a.c:3 code3");
    ASSERT_NE(bh, std::string::npos);
    ASSERT_NE(a3, std::string::npos);
    EXPECT_LT(bh, a3);
    EXPECT_NE(rest.find("a.c:4 code4\nmarker ^\n" + Short(messages[3]) + "a.c:5 code5\n"),
              std::string::npos);
    EXPECT_NE(rest.find("a.c:5 code5"), std::string::npos);
}

TEST_F(ListerTest, IncludedLinesAndSkipping) {
    std::vector<MsMessage> messages;
    AcSourceLineLister lister(messages, filter, true, os, Text);
    lister.SkipTo(At(2));
    lister.ListUpTo(At(4));
    EXPECT_EQ(os.str(), "b.h:1 code1\nb.h:2 \tx2\n");
}

} // namespace
