/*
 * Checks integer formatting and stream helpers that depend on the output column. A GeFreshBuf puts
 * itself in front of a stream's buffer, counts the characters since the last newline, passes them
 * on and restores the old buffer when destroyed. GeTabTo and GeIndentedText pad by that count; on
 * a stream without one the column reads as 0 and they add no padding. GeFresh_ostrstream counts
 * from the start until Text() is called.
 */
#include "util/GeStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

// The buffer the stream writes through (string streams hide it behind their own).
std::streambuf* BufferOf(const std::ios& stream) {
    return stream.rdbuf();
}

TEST(GeStream, IntegerTexts) {
    // INT32_MIN is the edge case: its magnitude does not fit in an int32_t, so plain negation
    // would overflow.
    const struct {
        int32_t value;
        const char* text;
    } signedCases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : signedCases)
        EXPECT_EQ(IntToString(c.value), c.text);

    const struct {
        uint32_t value;
        const char* text;
    } unsignedCases[] = {{0, "0"}, {10, "10"}, {UINT32_MAX, "4294967295"}};
    for (const auto& c : unsignedCases)
        EXPECT_EQ(GeIntToString(c.value), c.text);
}

TEST(GeStream, FreshBufCountsColumnsAndForwardsEverything) {
    std::ostringstream target;
    {
        GeFreshBuf fresh(target);
        EXPECT_EQ(BufferOf(target), &fresh);
        EXPECT_EQ(GeFreshBuf::Of(target), &fresh);
        EXPECT_EQ(fresh.column, 0);
        target << 'a' << 'b' << '\n' << 'c' << 'd';
        // The newline set the count back to 0, and only "cd" follows it.
        EXPECT_EQ(fresh.column, 2);
        EXPECT_EQ(GeColumn(target), 2);
        target << std::setw(6) << 42 << "xyz";
        // The padding from setw counts too: 2 + 6 + 3 = 11.
        EXPECT_EQ(GeColumn(target), 11);
        target.write("12\n345", 6);
        // A block written in one call is searched for its last newline; only "345" counts.
        EXPECT_EQ(GeColumn(target), 3);
        target << std::flush;
    }
    // The stream's own buffer is back and holds every character.
    EXPECT_EQ(GeFreshBuf::Of(target), nullptr);
    EXPECT_EQ(GeColumn(target), 0);
    target << "!";
    EXPECT_EQ(target.str(), "ab\ncd    42xyz12\n345!");
}

TEST(GeStream, ForwardingBufferResetsErrorStateAndReadsThrough) {
    std::istringstream in("abc");
    in.setstate(std::ios::failbit);
    {
        GeForwardingStreambuf forward(in);
        // Setting a stream's buffer clears its error state, so the failbit from above is gone.
        EXPECT_TRUE(in.good());
        EXPECT_EQ(in.peek(), 'a');
        EXPECT_EQ(in.get(), 'a');
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "bc");
        // Reading past the end sets error bits on the stream, which gives the destructor something
        // to reset.
        EXPECT_EQ(in.get(), std::char_traits<char>::eof());
        EXPECT_FALSE(in.good());
    }
    EXPECT_TRUE(in.good()); // putting the buffer back resets the state as well
}

// Starting at column 20, a tab to 16 is already passed, so it takes a newline and 16 spaces. From
// 5 to 8 takes three spaces, and being at the column takes nothing. A target of -1 can never be
// reached and must end after one newline.
TEST(GeStream, TabToPadsOrStartsANewLine) {
    const struct {
        int32_t start;
        int32_t to;
        const char* written;
    } cases[] = {
        {20, 16, "\n                "}, {16, 16, ""}, {5, 8, "   "}, {0, 0, ""}, {3, -1, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        GeFresh_ostrstream os;
        os << std::string(static_cast<size_t>(c.start), 'x');
        os << GeTabTo(c.to);
        EXPECT_EQ(os.Text(), std::string(static_cast<size_t>(c.start), 'x') + c.written);
    }
}

TEST(GeStream, TabToWritesNothingOnAPlainStream) {
    std::ostringstream os;
    os << "abc" << GeTabTo(10) << "d";
    EXPECT_EQ(os.str(), "abcd");
}

TEST(GeStream, TabToGivesUpOnAFailedStream) {
    std::ostringstream target;
    GeFreshBuf fresh(target);
    target.setstate(std::ios::badbit);
    target << GeTabTo(10); // must not loop
    // Nothing gets through, so the column never moves; waiting for it to reach 10 would go on for
    // ever.
    EXPECT_EQ(fresh.column, 0);

    // A buffer that refuses characters leaves the stream failed as well.
    std::ostream nowhere(nullptr);
    GeFreshBuf refused(nowhere);
    nowhere << "ab" << GeTabTo(10) << GeIndentedText(4, "x\ny");
    EXPECT_FALSE(nowhere.good());
}

// The first line is padded like a tab: "xx" needs two spaces to reach column 4, while "long
// prefix" is already past it and forces a new line. A final newline is followed by the indent as
// well, so "a\n" at 2 ends in column 2, and even an empty text is padded.
TEST(GeStream, IndentedTextKeepsEveryLineAtItsColumn) {
    const struct {
        const char* before;
        int32_t column;
        const char* text;
        const char* result;
        int32_t endColumn;
    } cases[] = {
        {"", 3, "a\nb", "   a\n   b", 4},
        {"", 2, "a\n", "  a\n  ", 2},
        {"xx", 4, "one", "xx  one", 7},
        {"long prefix", 4, "a\nb", "long prefix\n    a\n    b", 5},
        {"", 0, "a\n\nb", "a\n\nb", 1},
        {"", 2, "", "  ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        GeFresh_ostrstream os;
        os << c.before << GeIndentedText(c.column, c.text);
        // Column() has to be asked before Text(), which ends the counting.
        EXPECT_EQ(os.Column(), c.endColumn);
        EXPECT_EQ(os.Text(), c.result);
    }
}

TEST(GeStream, IndentedTextOnAPlainStreamWritesTheTextOnly) {
    std::ostringstream os;
    os << "x" << GeIndentedText(5, "a\nb");
    EXPECT_EQ(os.str(), "xa\nb");
}

TEST(GeStream, IndentedTextMayBeKeptBeforeItIsWritten) {
    // The string passed in is a temporary that dies with this statement, so the object has to own
    // its text; a reference would dangle by the time it is written.
    GeIndentedText text(2, std::string("kept ") + "text");
    GeFresh_ostrstream os;
    os << text;
    EXPECT_EQ(os.Text(), "  kept text");
}

TEST(GeStream, FreshColumnsGuardInstallsOnlyWhenNeeded) {
    std::ostringstream plain;
    std::streambuf* own = BufferOf(plain);
    {
        GeFreshColumns guard(plain);
        ASSERT_NE(GeFreshBuf::Of(plain), nullptr);
        plain << "abc" << GeTabTo(6) << "d";
        // Three letters, three spaces up to column 6, then the "d".
        EXPECT_EQ(GeColumn(plain), 7);
    }
    EXPECT_EQ(BufferOf(plain), own);
    EXPECT_EQ(plain.str(), "abc   d");

    GeFresh_ostrstream fresh;
    fresh << "12";
    std::streambuf* before = BufferOf(fresh);
    {
        GeFreshColumns guard(fresh);
        // The stream already counts, so the guard adds no second buffer. One starting at 0 would
        // report 2 instead of 4 below.
        EXPECT_EQ(BufferOf(fresh), before);
        fresh << "34";
        EXPECT_EQ(fresh.Column(), 4); // the count continues
    }
    EXPECT_EQ(BufferOf(fresh), before);
    fresh << "5";
    EXPECT_EQ(fresh.Column(), 5);
    EXPECT_EQ(fresh.Text(), "12345");
}

TEST(GeStream, FreshStringStreamTextStopsColumnTracking) {
    GeFresh_ostrstream os;
    os << "ab\ncde";
    EXPECT_EQ(os.Column(), 3);
    EXPECT_EQ(GeColumn(os), 3);
    EXPECT_EQ(os.Text(), "ab\ncde");
    // Text can still be appended after Text(), but the tab finds no column and writes nothing.
    os << "f" << GeTabTo(10);
    EXPECT_EQ(GeColumn(os), 0);
    EXPECT_EQ(os.Text(), "ab\ncdef");
}

} // namespace
