#include "console/MsConsole.h"
#include "parser/qor/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string out;
void collect(char c) { out += c; }

// Expands a message text with up to two strings and writes it as the console
// would: starting at `column`, wrapped to `width`, continuation lines indented
// by indentation + 10.
std::string Write(const char* text, const char* s1, const char* s2, int width, int indentation,
                  int column = 0) {
    message_segment* list = diag_message(text, nullptr, nullptr, nullptr, nullptr, nullptr, s1, s2,
                                         nullptr, 0);
    out.clear();
    write_message_indented(list, column, width, indentation, collect, FALSE);
    free_message_segments(list);
    return out;
}

TEST(MessageTextTest, PlaceholdersExpand) {
    struct Case {
        const char* text;
        const char* s1;
        const char* s2;
        const char* expected;
    } cases[] = {
        {"100%% sure %s", "x", nullptr, "100% sure x\n"},
        {"%s3 items", "7", nullptr, "73 items\n"},
        {"name %sq and %s2", "a", "b", "name \"a\" and b\n"},
        {"%sq1 then %sq2", "p", "q", "\"p\" then \"q\"\n"},
        {"no fill-ins", nullptr, nullptr, "no fill-ins\n"},
        {"", nullptr, nullptr, "\n"},
        {"two\nlines", nullptr, nullptr, "two\nlines\n"},
        {"ends in newline\n", nullptr, nullptr, "ends in newline\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.text, c.s1, c.s2, 79, 0), c.expected) << c.text;
}

TEST(MessageTextTest, WrapsWithContinuationIndent) {
    std::string words;
    for (int i = 0; i < 12; ++i)
        words += "word" + std::to_string(i) + " ";
    // 79 columns, indentation 12: continuation lines start with 22 blanks.
    std::string text = Write("%s", words.c_str(), nullptr, 79, 12);
    std::string expected = std::string(12, ' ') +
                           "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10\n" +
                           std::string(22, ' ') + "word11\n";
    EXPECT_EQ(text, expected) << "the trailing blank before the end is dropped too";
}

TEST(MessageTextTest, QuotedNameMovesWholeToNextLine) {
    std::string name(30, 'n');
    std::string text = Write("%s %sq2", std::string(40, 'a').c_str(), name.c_str(), 79, 0, 10);
    EXPECT_EQ(text, std::string(40, 'a') + "\n" + std::string(10, ' ') + "\"" + name + "\"\n");
}

TEST(MessageTextTest, LongWordIsSplitAtTheRoom) {
    std::string word(100, 'w');
    std::string text = Write("%s", word.c_str(), nullptr, 79, 0);
    EXPECT_EQ(text, std::string(79, 'w') + "\n" + std::string(10, ' ') + std::string(21, 'w') +
                        "\n");
}

TEST(MessageTextTest, TrailingBlanksBeforeBreakAreNotWritten) {
    std::string first(70, 'a');
    std::string text = Write("%s   %s2", first.c_str(), std::string(20, 'b').c_str(), 79, 0);
    EXPECT_EQ(text, first + "\n" + std::string(10, ' ') + std::string(20, 'b') + "\n");
}

TEST(MessageTextTest, WidthZeroNeverWraps) {
    std::string word(300, 'w');
    EXPECT_EQ(Write("%s", word.c_str(), nullptr, 0, 0), word + "\n");
}

TEST(MessageTextTest, SourceReferenceTagsAreStripped) {
    message_segment seg{};
    std::string tagged = "\"\x01<SRCREF line=3 file=\"a.c\"\x01>a.c\x01</SRCREF\x01>\"";
    add_to_message_text(&seg, tagged.c_str());
    message_segment* copy = strip_source_reference_tags(&seg);
    EXPECT_EQ(std::string(copy->text, static_cast<size_t>(copy->length)), "\"a.c\"");
    ASSERT_NE(copy->highlight_start, nullptr);
    EXPECT_EQ(copy->highlight_start, copy->text);
    EXPECT_EQ(copy->highlight_end, copy->text + 4);
    free_message_segments(copy);
    std::free(seg.text);
}

TEST(MessageTextTest, UnusedFillInIsAnInternalError) {
    EXPECT_THROW(diag_message("only %s2", nullptr, nullptr, nullptr, nullptr, nullptr, "one",
                              "two", nullptr, 0),
                 MsConsoleException);
    EXPECT_THROW(diag_message("%s", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0),
                 MsConsoleException);
    EXPECT_THROW(diag_message("bad %x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0),
                 MsConsoleException);
}

TEST(AssertionTextTest, Forms) {
    char buffer[512];
    format_assertion_text(buffer, sizeof buffer, "dir/il.c", 42, nullptr, "ignored");
    EXPECT_STREQ(buffer, "assertion failed at: \"dir/il.c\", line 42\n");
    format_assertion_text(buffer, sizeof buffer, "il.c", 7, "form_template_arg_info:",
                          "unexpected symbol kind");
    EXPECT_STREQ(buffer,
                 "assertion failed: form_template_arg_info: unexpected symbol kind (il.c, line 7)\n");
    format_assertion_text(buffer, sizeof buffer, "il.c", 7, "routine:", "");
    EXPECT_STREQ(buffer, "assertion failed: routine: (il.c, line 7)\n");

    std::string path412(412, 'p');
    format_assertion_text(buffer, sizeof buffer, path412.c_str(), 1, nullptr, nullptr);
    EXPECT_NE(std::string(buffer).find(path412), std::string::npos);
    std::string path413 = "X" + path412;
    format_assertion_text(buffer, sizeof buffer, path413.c_str(), 1, nullptr, nullptr);
    EXPECT_EQ(std::string(buffer).find('X'), std::string::npos);

    // Long routine and detail texts are cut to the buffer, never overflow it.
    std::string huge(2000, 'r');
    format_assertion_text(buffer, sizeof buffer, "f", 1, huge.c_str(), huge.c_str());
    EXPECT_EQ(std::string(buffer).size(), sizeof buffer - 1);
}

} // namespace
