#include "util/GeTextTable.h"

#include "console/MsConsole.h"
#include "console/MsMessage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Written(const GeTextTable& table, int32_t gap, int32_t rowGap, int32_t indent) {
    std::ostringstream os;
    table.Write(os, gap, rowGap, indent);
    return os.str();
}

GeTextRow Row(std::initializer_list<const char*> texts) {
    GeTextRow row;
    for (const char* t : texts)
        GeAddTextCell(row, t, GeTextCell::Left, GeTextCell::Top);
    return row;
}

TEST(GeTextTable, HeaderWithDashesAndIndentedRowsWithoutTrailingBlanks) {
    GeTextTable table(Row({"Function/Label", "Bytes"}));
    GeTextRow row;
    GeAddTextCell(row, "main", GeTextCell::Left, GeTextCell::Top);
    GeAddTextCell(row, "120", GeTextCell::Right, GeTextCell::Top);
    table.rows.push_back(row);
    table.rows.push_back(Row({"f"}));
    EXPECT_EQ(Written(table, 2, 0, 3), "   Function/Label  Bytes\n"
                                       "   --------------  -----\n"
                                       "   main              120\n"
                                       "   f\n");
    // Each line is followed by rowGap + 1 new lines.
    EXPECT_EQ(Written(table, 1, 1, 0), "Function/Label Bytes\n\n"
                                       "-------------- -----\n\n"
                                       "main             120\n\n"
                                       "f\n\n");
}

TEST(GeTextTable, MultiLineCellsMakeTallRows) {
    GeTextTable table(Row({"H1", "H2"}));
    table.rows.push_back(Row({"a\nbb", "x"}));
    table.rows.push_back(Row({"c", "y\nzzz"}));
    // The dashes are as long as the header text, not as the column.
    EXPECT_EQ(Written(table, 1, 0, 0), "H1 H2\n"
                                       "-- --\n"
                                       "a  x\n"
                                       "bb\n"
                                       "c  y\n"
                                       "   zzz\n");
}

TEST(GeTextTable, LineOfBlanksIsWrittenUnchanged) {
    GeTextTable table(Row({"A", "B"}));
    table.rows.push_back(Row({"x\n", "y"}));
    EXPECT_EQ(Written(table, 1, 0, 2), "  A B\n"
                                       "  - -\n"
                                       "  x y\n"
                                       "     \n");
}

TEST(GeTextTable, ColumnSpansWidenColumnsByTheirAlignment) {
    const struct {
        int32_t align;
        const char* expected;
    } cases[] = {
        {GeTextCell::Left, "A B C\n- - -\n0123456789\n"},
        {GeTextCell::Right, "A      B C\n-      - -\n0123456789\n"},
        // The shortfall of 5 is spread 1, 2, 2 over three columns.
        {GeTextCell::Centre, "A  B   C\n-  -   -\n0123456789\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        GeTextTable table(Row({"A", "B", "C"}));
        table.rows.push_back({GeTextCell("0123456789", c.align, GeTextCell::Top, 3)});
        EXPECT_EQ(Written(table, 1, 0, 0), c.expected);
    }
}

TEST(GeTextTable, SpanningCellIsPaddedInItsField) {
    const struct {
        int32_t align;
        const char* line;
    } cases[] = {
        {GeTextCell::Left, "ab"},
        {GeTextCell::Right, "       ab"},
        {GeTextCell::Centre, "   ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        GeTextTable table(Row({"Name", "Size"}));
        table.rows.push_back({GeTextCell("ab", c.align, GeTextCell::Top, 2)});
        table.rows.push_back(Row({"x", "y"}));
        EXPECT_EQ(Written(table, 1, 0, 0),
                  std::string("Name Size\n---- ----\n") + c.line + "\nx    y\n");
    }
}

TEST(GeTextTable, LongNameSpanningAllColumnsWidensTheLastColumn) {
    GeTextTable table(Row({"Function", "Bytes"}));
    table.rows.push_back(
        {GeTextCell("a_function_with_a_long_name", GeTextCell::Left, GeTextCell::Top, 2)});
    GeTextRow row = Row({"f"});
    GeAddTextCell(row, "12", GeTextCell::Right, GeTextCell::Top);
    table.rows.push_back(row);
    EXPECT_EQ(Written(table, 1, 0, 1), " Function Bytes\n"
                                       " -------- -----\n"
                                       " a_function_with_a_long_name\n"
                                       " f                        12\n");
}

TEST(GeTextTable, RowSpansFollowTheVerticalAlignment) {
    const struct {
        int32_t align;
        const char* expected;
    } cases[] = {
        {GeTextCell::Top, "K V\n- -\nx 1\n  2\n  3\n"},
        {GeTextCell::Bottom, "K V\n- -\n  1\n  2\nx 3\n"},
        {GeTextCell::Middle, "K V\n- -\n  1\nx 2\n  3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        GeTextTable table(Row({"K", "V"}));
        GeTextRow first{GeTextCell("x", GeTextCell::Left, c.align, 1, 3)};
        GeAddTextCell(first, "1", GeTextCell::Left, GeTextCell::Top);
        table.rows.push_back(first);
        table.rows.push_back(Row({"2"})); // placed beside the spanning cell
        table.rows.push_back(Row({"3"}));
        EXPECT_EQ(Written(table, 1, 0, 0), c.expected);
    }
}

TEST(GeTextTable, TallRowSpanningCellHeightensRowsByItsAlignment) {
    const struct {
        int32_t align;
        const char* expected;
    } cases[] = {
        {GeTextCell::Top, "K V\n- -\na 1\nb 2\nc\nd\n"},
        {GeTextCell::Bottom, "K V\n- -\na 1\nb\nc\nd 2\n"},
        {GeTextCell::Middle, "K V\n- -\na 1\nb\nc 2\nd\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        GeTextTable table(Row({"K", "V"}));
        GeTextRow first{GeTextCell("a\nb\nc\nd", GeTextCell::Left, c.align, 1, 2)};
        GeAddTextCell(first, "1", GeTextCell::Left, GeTextCell::Top);
        table.rows.push_back(first);
        table.rows.push_back(Row({"2"}));
        EXPECT_EQ(Written(table, 1, 0, 0), c.expected);
    }
}

TEST(GeTextTable, RowGapLinesDoNotSwallowLinesOfASpanningCell) {
    GeTextTable table(Row({"K", "V"}));
    GeTextRow first{GeTextCell("a\nb\nc", GeTextCell::Left, GeTextCell::Top, 1, 2)};
    GeAddTextCell(first, "1", GeTextCell::Left, GeTextCell::Top);
    table.rows.push_back(first);
    table.rows.push_back(Row({"2"}));
    EXPECT_EQ(Written(table, 1, 1, 0), "K V\n\n- -\n\na 1\n\nb 2\n\nc\n\n");
}

TEST(GeTextTable, FreeColumnBeforeASpanningCellKeepsItsPlace) {
    GeTextTable table(Row({"A", "B"}));
    GeTextRow first = Row({"x"});
    first.push_back(GeTextCell("p\nq", GeTextCell::Left, GeTextCell::Top, 1, 2));
    table.rows.push_back(first);
    table.rows.push_back(GeTextRow());
    EXPECT_EQ(Written(table, 1, 0, 0), "A B\n- -\nx p\n  q\n");
}

TEST(GeTextTable, DashLineAboveText) {
    GeTextTable table(Row({"Item", "Bytes"}));
    GeTextRow row = Row({"a"});
    GeAddTextCell(row, "100", GeTextCell::Right, GeTextCell::Top);
    table.rows.push_back(row);
    table.rows.push_back(
        {GeTextCell("Total"), GeTextCell("100", GeTextCell::Right, GeTextCell::Top, 1, 1, 2)});
    EXPECT_EQ(Written(table, 1, 0, 0), "Item  Bytes\n"
                                       "----  -----\n"
                                       "a       100\n"
                                       "Total   ---\n"
                                       "        100\n");
}

TEST(GeTextTable, TitleIsCentredOverTheTable) {
    GeTextTable table(Row({"Function", "Max"}));
    table.title = "Stack";
    EXPECT_EQ(Written(table, 1, 0, 2), "     Stack    \n\n"
                                       "  Function Max\n"
                                       "  -------- ---\n");
    EXPECT_EQ(Written(table, 1, 1, 0), "   Stack    \n\n\n"
                                       "Function Max\n\n"
                                       "-------- ---\n\n");
    // A title wider than the table moves the rows to the middle; only its
    // first line is written.
    table.title = "Maximum stack usage\nsecond line";
    EXPECT_EQ(Written(table, 1, 0, 2), "  Maximum stack usage\n\n"
                                       "     Function Max\n"
                                       "     -------- ---\n");
}

class RecordingHandler : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        seen.push_back(os.str());
    }
};

TEST(GeTextTable, UnknownAlignmentIsAnInternalError) {
    static RecordingHandler handler;
    MsConsole::Instance().SetMessageHandler(&handler);
    MsConsole::Instance().Start();
    GeTextTable table(Row({"A", "B"}));
    table.rows.push_back({GeTextCell("wide cell", 7, GeTextCell::Top, 2)});
    std::ostringstream os;
    EXPECT_THROW(table.Write(os, 1, 0, 0), MsConsoleException);
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0], "[CoreUtil/General]: GeTextTable - unknown alignment\n");

    // Without a shortfall to spread the alignment is not looked at.
    GeTextTable fits(Row({"Column", "B"}));
    fits.rows.push_back({GeTextCell("ab", 7, 9, 2)});
    EXPECT_EQ(Written(fits, 1, 0, 0), "Column B\n------ -\nab\n");
}

} // namespace
