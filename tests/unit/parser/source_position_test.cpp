/*
 * Checks source positions and ranges against a small hand-made sequence, without the front end. A
 * position combines a number and a column with a sequence, and the sequence turns the number into
 * the file, line and include level used for printing. The tests cover the special positions for
 * none and end, strict ordering, the text forms and a range with one open end. Each test keeps its
 * TwoFileSequence alive for as long as its positions point to it.
 */
#include "parser/DiSourcePosition.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Numbers 1-9 are lines of main.c; 10-19 lines of an included inc.h; 20 is the
// end of the source.
class TwoFileSequence : public DiSourceLineSequence {
public:
    TwoFileSequence() : main_(new DiFile("main.c", 0, 0)), inc_(new DiFile("inc.h", 0, 0)) {}
    uint32_t Line(uint32_t n) const override { return n < 10 ? n : n - 9; }
    uint32_t MinColumn(uint32_t) const override { return 1; }
    bool IsEndOfSource(uint32_t n) const override { return n == 20; }
    bool IsStandardInput(uint32_t) const override { return false; }
    int IncludeLevel(uint32_t n) const override { return n < 10 ? 1 : 2; }
    DiFile* File(uint32_t n) const override { return n < 10 ? main_.Get() : inc_.Get(); }
    uint32_t NextFileChange(uint32_t n) const override { return n < 10 ? 10 : 20; }
    void ForEachFile(Builder&) const override {}

private:
    // These references keep the files alive for the bare pointers that File() returns.
    GeRcRef<DiFile> main_;
    GeRcRef<DiFile> inc_;
};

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

TEST(SourcePositionTest, SpecialPositionsCarryNoSequence) {
    TwoFileSequence seq;
    EXPECT_TRUE(DiSourcePosition(0, 0, &seq).IsNone());
    EXPECT_TRUE(DiSourcePosition(0xFFFFFFFFu, 0, &seq).IsEnd());
    // With a nonzero column, number 0 still keeps its sequence.
    EXPECT_EQ(DiSourcePosition(0, 5, &seq).Sequence(), &seq);
    EXPECT_EQ(DiSourcePosition(3, 0, &seq).Column(), 0u) << "column 0 is kept";
    EXPECT_EQ(DiSourcePosition(3, 0, &seq).PreviousLine().Number(), 2u);
    // Going back from number 0 must stay at 0: an unsigned decrement would wrap to 0xFFFFFFFF, the
    // number of the end position.
    DiSourcePosition first = DiSourcePosition(0, 5, &seq).PreviousLine();
    EXPECT_EQ(first.Number(), 0u);
    EXPECT_TRUE(first.IsNone());
}

TEST(SourcePositionTest, Ordering) {
    TwoFileSequence seq;
    const DiSourcePosition& none = DiSourcePosition::sNone;
    const DiSourcePosition& end = DiSourcePosition::sEnd;
    // The number outranks the column, so c at 4:1 comes after a at 3:4. Less is strict: neither
    // none nor end is less than itself.
    DiSourcePosition a(3, 4, &seq), b(3, 5, &seq), c(4, 1, &seq);
    EXPECT_TRUE(none.Less(a));
    EXPECT_TRUE(a.Less(end));
    EXPECT_TRUE(none.Less(end));
    EXPECT_FALSE(none.Less(none));
    EXPECT_FALSE(end.Less(end));
    EXPECT_FALSE(end.Less(a));
    EXPECT_TRUE(a.Less(b));
    EXPECT_TRUE(b.Less(c));
    EXPECT_FALSE(c.Less(a));
}

TEST(SourcePositionTest, TextForms) {
    TwoFileSequence seq;
    EXPECT_EQ(Text(DiSourcePosition::sNone), "sNone");
    EXPECT_EQ(Text(DiSourcePosition::sEnd), "sEnd");
    EXPECT_EQ(Text(DiSourcePosition(12 - 3, 5, &seq)), "9:5");
    EXPECT_EQ(Text(DiSourcePosition(12, 1, &seq)), "inc.h\\3:1");
    EXPECT_EQ(Text(DiSourcePosition(20, 1, &seq)), "at end of source");
    EXPECT_EQ(Text(DiSourceRange()), "[]");
    EXPECT_EQ(Text(DiSourceRange(DiSourcePosition(2, 5, &seq), DiSourcePosition(2, 9, &seq))),
              "[2:5-9]");
    EXPECT_EQ(Text(DiSourceRange(DiSourcePosition(2, 5, &seq), DiSourcePosition(4, 2, &seq))),
              "[2:5-4:2]");
    EXPECT_EQ(Text(DiSourceRange(DiSourcePosition(2, 5, &seq), DiSourcePosition(12, 2, &seq))),
              "[2:5-inc.h\\3:2]");
}

TEST(SourcePositionTest, RangeTakesTheSequenceOfEitherEnd) {
    TwoFileSequence seq;
    DiSourceRange r(DiSourcePosition::sNone, DiSourcePosition(4, 1, &seq));
    EXPECT_EQ(r.Sequence(), &seq);
    EXPECT_TRUE(DiSourceRange(DiSourcePosition(1, 1, &seq), DiSourcePosition(2, 1, &seq))
                    .IsBefore(DiSourceRange(DiSourcePosition(3, 1, &seq),
                                            DiSourcePosition(3, 1, &seq))));
}

} // namespace
