/*
 * Checks how the sequence number of a source line is turned back into a file and a line, both
 * logically, following #line, and physically. Most tests build a small tree of files by hand, by
 * entering, ending and resuming them in reading order, and then query single numbers. The answers
 * depend on a table of ranges, each tying a first sequence number to a file and a starting line,
 * and on a one-range cache in front of it. Other tests cover empty files, inherited flags, table
 * growth and the ordering of positions.
 */
#include "frontend/source_file_support.h"

#include <string>

namespace {

// main.c: lines 1-4 (seq 1-4), line 4 includes inc.h (seq 5-7), lines 5-6
// (seq 8-9), line 6 is `#line 100 "gen.c"`; gen.c 100-101 (seq 10-11), line
// 101 includes inc2.h (seq 12-13); gen.c 102-103 (seq 14-15).
class SourceTreeTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        main_ = EnterFile(nullptr, 1, "main.c", "/src/main.c");
        inc_ = EnterFile(main_, 5, "inc.h", "/src/inc.h");
        end_source_file(inc_, 7);
        resume_source_file(main_, 8, 5);
        gen_ = EnterLineRegion(main_, 10, "gen.c", 100);
        inc2_ = EnterFile(gen_, 12, "inc2.h", "/src/inc2.h");
        end_source_file(inc2_, 13);
        resume_source_file(gen_, 14, 102);
        // The #line region is a child of main.c and ends with it, so both get the same last
        // number.
        end_source_file(gen_, 15);
        end_source_file(main_, 15);
    }
    a_source_file_entry* main_ = nullptr;
    a_source_file_entry* inc_ = nullptr;
    a_source_file_entry* gen_ = nullptr;
    a_source_file_entry* inc2_ = nullptr;
};

TEST_F(SourceTreeTest, TreeAndFlags) {
    EXPECT_EQ(top_level_source_files, main_);
    EXPECT_EQ(main_->next, nullptr);
    EXPECT_EQ(main_->first_child, inc_);
    EXPECT_EQ(inc_->next, gen_);
    EXPECT_EQ(main_->last_child, gen_);
    EXPECT_EQ(gen_->first_child, inc2_);
    EXPECT_EQ(main_->flags, sff_top_level);
    EXPECT_EQ(inc_->flags, 0);
    EXPECT_EQ(gen_->full_name, nullptr);
    // Each entry and each resumption starts a range. Their first numbers are 1, 5, 8, 10, 12 and
    // 14.
    EXPECT_EQ(line_range_table_count, 6u);
}

TEST_F(SourceTreeTest, LogicalAndPhysicalLines) {
    struct Case {
        uint32_t seq;
        const char* logical_file;
        int32_t logical_line;
        const char* physical_file;
        int32_t physical_line;
    } cases[] = {
        {2, "main.c", 2, "main.c", 2},    {4, "main.c", 4, "main.c", 4},
        {6, "inc.h", 2, "inc.h", 2},      {8, "main.c", 5, "main.c", 5},
        {10, "gen.c", 100, "main.c", 7},  {11, "gen.c", 101, "main.c", 8},
        {12, "inc2.h", 1, "inc2.h", 1},   {14, "gen.c", 102, "main.c", 9},
        {15, "gen.c", 103, "main.c", 10},
    };
    for (const Case& c : cases) {
        // Alternate the modes so that no answer comes from the other mode's
        // cache.
        LineAnswer logical = Lookup(c.seq, 0);
        LineAnswer physical = Lookup(c.seq, 1);
        ASSERT_NE(logical.file, nullptr) << c.seq;
        ASSERT_NE(physical.file, nullptr) << c.seq;
        EXPECT_STREQ(logical.file->file_name, c.logical_file) << c.seq;
        EXPECT_EQ(logical.line, c.logical_line) << c.seq;
        EXPECT_STREQ(physical.file->file_name, c.physical_file) << c.seq;
        EXPECT_EQ(physical.line, c.physical_line) << c.seq;
        EXPECT_FALSE(logical.flag);
        EXPECT_FALSE(physical.flag);
    }
}

TEST_F(SourceTreeTest, NoPositionAndEndOfFile) {
    // Number 0 stands for no position. The line comes back as 0, not as the -1 that Lookup started
    // with, so the function does set its outputs.
    LineAnswer none = Lookup(0, 0);
    EXPECT_EQ(none.file, nullptr);
    EXPECT_EQ(none.line, 0);
    EXPECT_FALSE(none.flag);

    // One past the end of the primary file: its last line, flagged.
    LineAnswer physical = Lookup(16, 1);
    EXPECT_EQ(physical.file, main_);
    EXPECT_EQ(physical.line, 10);
    EXPECT_TRUE(physical.flag);
    LineAnswer logical = Lookup(16, 0);
    EXPECT_EQ(logical.file, gen_);
    EXPECT_EQ(logical.line, 103);
    EXPECT_TRUE(logical.flag);
}

TEST_F(SourceTreeTest, CacheAnswersRepeatedQueries) {
    EXPECT_EQ(Lookup(6, 0).line, 2);
    EXPECT_EQ(line_range_cache.first_seq, 5u);
    EXPECT_EQ(line_range_cache.last_seq, 7u);
    // With the table hidden, a number in the cached range is still answered.
    size_t count = line_range_table_count;
    line_range_table_count = 0;
    LineAnswer cached = Lookup(7, 0);
    line_range_table_count = count;
    EXPECT_EQ(cached.file, inc_);
    EXPECT_EQ(cached.line, 3);

    // The other mode recomputes: gen.c 101 logically is main.c 8 physically.
    EXPECT_EQ(Lookup(11, 0).line, 101);
    // The same number was just cached for the logical mode, so a cache that ignored the mode would
    // wrongly answer gen.c 101 here.
    LineAnswer physical = Lookup(11, 1);
    EXPECT_EQ(physical.file, main_);
    EXPECT_EQ(physical.line, 8);
    EXPECT_EQ(line_range_cache.first_seq, 10u);
    EXPECT_EQ(line_range_cache.last_seq, 11u) << "up to the next child's first number";
}

TEST_F(SourceTreeTest, NamesTopLevelAndOutsidePrimary) {
    const char* name = nullptr;
    const char* full = nullptr;
    int32_t line = -1;
    a_boolean flag = -1;
    source_file_names_for_seq(12, &name, &full, &line, &flag);
    EXPECT_STREQ(name, "inc2.h");
    EXPECT_STREQ(full, "/src/inc2.h");
    EXPECT_EQ(line, 1);
    // Without a position both names become empty strings and not null, so a caller can print them
    // without a check.
    source_file_names_for_seq(0, &name, &full, &line, &flag);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(full, "");
    EXPECT_EQ(line, 0);

    EXPECT_EQ(top_level_source_file_for_seq(0), nullptr);
    // The way up leads from inc2.h through the #line region to main.c; the region is not taken for
    // a top-level file.
    EXPECT_EQ(top_level_source_file_for_seq(12), main_);
    EXPECT_EQ(top_level_source_file_for_seq(16), main_);

    EXPECT_FALSE(seq_outside_primary_source(2));
    EXPECT_TRUE(seq_outside_primary_source(6)) << "included file";
    EXPECT_TRUE(seq_outside_primary_source(10)) << "#line region";

    int32_t physical_line = 0;
    EXPECT_EQ(physical_source_file_for_seq(14, &physical_line), main_);
    EXPECT_EQ(physical_line, 9);
}

TEST_F(SourceFileTest, EndOfPrimaryAfterPreincludeIsTheFollowingRange) {
    // An empty primary file behind a three-line preinclude: the end-of-source
    // position maps to the primary file, not to the preinclude.
    a_source_file_entry* main = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    a_source_file_entry* pre = EnterFile(main, 1, "pre.h", "/src/pre.h", 1, TRUE);
    EXPECT_EQ(line_range_table_count, 1u) << "same first number: the range is reused";
    end_source_file(pre, 3);
    resume_source_file(main, 4, 1);
    // The last number, 3, is below the 4 at which main.c resumed. That is how a file without lines
    // of its own looks.
    end_source_file(main, 3);
    EXPECT_EQ(Lookup(2, 0).file, pre);
    LineAnswer end = Lookup(4, 0);
    EXPECT_EQ(end.file, main);
    EXPECT_TRUE(end.flag);
    EXPECT_TRUE(seq_outside_primary_source(2)) << "preinclude";
}

TEST_F(SourceFileTest, EmptyIncludeLeavesOneRange) {
    a_source_file_entry* main = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    a_source_file_entry* empty = EnterFile(main, 3, "empty.h", "/src/empty.h");
    // Ending at 2 after starting at 3 means the include had no lines. main.c then resumes at the
    // same number 3 and takes over that range, so no lookup can land in the empty file.
    end_source_file(empty, 2);
    resume_source_file(main, 3, 3);
    ASSERT_EQ(line_range_table_count, 2u);
    EXPECT_EQ(line_range_table[1]->source_file, main);
    EXPECT_EQ(Lookup(3, 0).file, main);
    EXPECT_EQ(Lookup(3, 0).line, 3);
}

TEST_F(SourceFileTest, LineRegionsInheritFileFlags) {
    a_source_file_entry* sys = EnterFile(nullptr, 1, "sys.h", "/usr/sys.h", 1, TRUE, TRUE);
    EXPECT_EQ(sys->flags, sff_top_level | sff_preinclude | sff_system_header);
    // The region is still part of the same file, so it takes over the preinclude and system-header
    // flags. The top-level flag is not passed on, since the region has a parent.
    a_source_file_entry* region = EnterLineRegion(sys, 5, "x.h", 10);
    EXPECT_EQ(region->flags, sff_preinclude | sff_system_header);
    a_source_file_entry* real = EnterFile(sys, 8, "y.h", "/usr/y.h");
    EXPECT_EQ(real->flags, 0) << "a real file has only its own flags";
}

TEST_F(SourceFileTest, TableGrowsAndRebuilds) {
    a_source_file_entry* main = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    for (uint32_t k = 1; k <= 1500; ++k)
        resume_source_file(main, 1 + 2 * k, static_cast<int32_t>(1000 * k));
    EXPECT_EQ(line_range_table_count, 1501u);
    EXPECT_EQ(line_range_table_size, 2048u);
    EXPECT_EQ(Lookup(1 + 2 * 700 + 1, 0).line, 700001);

    // A table refilled from the range list gives the same answers.
    free_memory(line_range_table);
    line_range_table = nullptr;
    line_range_table_size = 0;
    line_range_table_count = 0;
    // Only the table was dropped; the linked list of ranges is still there to refill it. The
    // requested size is taken as given, not rounded up.
    rebuild_line_range_table(4000);
    EXPECT_EQ(line_range_table_size, 4000u);
    EXPECT_EQ(line_range_table_count, 1501u);
    // The cache still holds the range around 1402 from the earlier lookup. Numbers 2469 and 2 lie
    // outside it, so both answers have to come from the rebuilt table.
    EXPECT_EQ(Lookup(1 + 2 * 1234, 0).line, 1234000);
    EXPECT_EQ(Lookup(2, 0).line, 2);
}

TEST(SourcePositionOrderTest, SequenceThenColumn) {
    // The sequence number decides before the column, so {1, 5} comes before {2, 1}. The pair with
    // 0xFFFFFFFF catches an order made by subtraction: the difference, read as a signed int, would
    // be negative and turn the result around.
    struct Case {
        a_source_position a, b;
        int order;
    } cases[] = {
        {{1, 5}, {2, 1}, -1}, {{2, 1}, {1, 5}, 1},           {{3, 4}, {3, 4}, 0},
        {{3, 4}, {3, 5}, -1}, {{0xFFFFFFFFu, 0}, {1, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order_source_positions(&c.a, &c.b), c.order);
}

} // namespace
