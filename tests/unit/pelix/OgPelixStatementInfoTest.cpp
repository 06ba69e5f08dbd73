// Statement programs and line tables in Pelix records: the bytes of the
// parameters and of rows at the edges of the special words, and the file and
// directory tables with the program that rebuilds the line numbering; the
// test reader decodes both and must agree.
#include "PelixReader.h"
#include "output/OgSourceLineSequence.h"
#include "output/OgSourceRangeMap.h"
#include "output/pelix/OgPelixLineTables.h"
#include "output/pelix/OgPelixStatementInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    std::string text;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%s%02X", text.empty() ? "" : " ", b);
        text += buffer;
    }
    return text;
}

bool Contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Symbols and types as fixed indices.
class FixedIndices : public PqToIndex {
public:
    uint32_t SymbolIndex(PaSymbol*) override { return 7; }
    uint32_t TypeIndex(PaType*) override { return 130; }
};

class StatementProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 1000)));
        builder.LeaveFile();
    }
    DiSourceRange Range(uint32_t line, uint32_t column, uint32_t endLine, uint32_t endColumn) {
        return DiSourceRange(DiSourcePosition(line, column, &lines),
                             DiSourcePosition(endLine, endColumn, &lines));
    }
    OgSourceRangeEntry Entry(const DiSourceRange& range, int32_t kind = 1) {
        OgSourceRangeEntry entry;
        entry.kind = kind;
        entry.AddRange(range);
        return entry;
    }
    // The statement program record alone (after the unit's common record).
    Bytes Program(const OgSourceRangeMap& map) {
        Bytes out;
        OgPelixStatementInfoWriter writer(indices);
        writer.CommonIndex(map.AddressUnit(), out);
        out.clear();
        writer.Write(map, out);
        return out;
    }
    // The common record and the program.
    Bytes Records(const OgSourceRangeMap& map) {
        Bytes out;
        OgPelixStatementInfoWriter writer(indices);
        writer.Write(map, out);
        return out;
    }
    // Decodes records through the test reader.
    pelix::StatementInfo Decode(const Bytes& records) {
        pelix::Module module;
        for (size_t at = 0; at < records.size();) {
            pelix::Record record;
            record.tag = records[at];
            record.offset = at;
            size_t length = 0, shift = 0, p = at + 1;
            uint8_t v;
            do {
                v = records[p++];
                length |= size_t{v & 0x7Fu} << shift;
                shift += 7;
            } while (v & 0x80);
            record.body.assign(records.begin() + at + 1, records.begin() + p + length);
            module.records.push_back(record);
            at = p + length;
        }
        pelix::StatementInfo info;
        std::string error;
        EXPECT_TRUE(pelix::StatementRecords(module, info, error)) << error;
        return info;
    }

    OgSourceLineSequence lines;
    FixedIndices indices;
};

TEST_F(StatementProgramTest, CommonRecordsOncePerUnit) {
    Bytes out;
    OgPelixStatementInfoWriter writer(indices);
    OgSourceRangeMap two = OgSourceRangeMap::Create(4, 2, nullptr, 0, 1, 0);
    two.Insert(Entry(Range(1, 1, 1, 5)), 0);
    writer.Write(two, out);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 27)),
              "D5 19 01 00 01 02 00 05 78 11 6C 29 0E 00 00 01 01 01 01 01 00 01 00 01 01 01 01");
    size_t first = out.size();
    writer.Write(two, out); // the same unit: only the program
    EXPECT_EQ(out[first], 0xD5);
    EXPECT_EQ(out[first + 2], 2); // kind 2 right away
    EXPECT_EQ(writer.CommonIndex(1, out), 1u);
    EXPECT_EQ(writer.CommonIndex(2, out), 0u);
    pelix::StatementInfo info = Decode(out);
    ASSERT_EQ(info.commons.size(), 2u);
    EXPECT_EQ(info.commons[1].unit, 1u);
    EXPECT_EQ(info.programs.size(), 2u);
}

TEST_F(StatementProgramTest, TwoRowsWithSuccessorAndExit) {
    OgSourceRangeMap map = OgSourceRangeMap::Create(8, 2, nullptr, 0, 1, 5);
    map.Insert(Entry(Range(1, 1, 1, 5)), 0);
    map.Insert(Entry(Range(2, 1, 2, 5)), 4);
    map.AddSuccessor(0, 1);
    map.AddExit(1);
    // Header: kind 2, common 0, 4 units, no function, main, block 5, extent
    // 1:1 to one line later, column 5. Row 0 falls through; row 1 does not
    // and leaves the range; rows 4 bytes apart, next line: 30 07.
    EXPECT_EQ(Hex(Program(map)), "D5 11 02 00 04 00 02 05 01 01 01 05 16 7B 09 0A 7E 30 07");
}

TEST_F(StatementProgramTest, RowEdgeCases) {
    struct Case {
        const char* what;
        DiSourceRange second;
        uint32_t offset;
        Bytes expected; // somewhere in the program
    };
    const Case cases[] = {
        // 100 units: 83 more units, then a word with advance 17.
        {"advance 100", Range(2, 1, 2, 1), 200, {0x02, 0x53, 0xFC, 0x3A}},
        // 17 units with every delta at its maximum: opcode 7, advance 0.
        {"advance 17 at maxima", Range(5, 9, 5, 21), 34, {0x07, 0x1B, 0x9C}},
        // Start column 9 to the right: 1 by opcode 5, the rest in the word.
        {"column +9", Range(2, 10, 2, 1), 2, {0x05, 0x01}},
        // A range over three lines: it ends 2 numbers after its start.
        {"later end line", Range(2, 1, 4, 1), 2, {0x04, 0x02}},
        // A line before the previous row's: opcode 3 with the difference.
        {"line back", Range(1, 1, 1, 1), 2, {0x03, 0x7E}},
    };
    for (const Case& c : cases) {
        OgSourceRangeMap map = OgSourceRangeMap::Create(400, 2, nullptr, 0, 0, 0);
        map.Insert(Entry(c.what == std::string("line back") ? Range(3, 1, 3, 1) : Range(1, 1, 1, 1)),
                   0);
        map.Insert(Entry(c.second), c.offset);
        map.AddSuccessor(0, 1);
        Bytes program = Program(map);
        EXPECT_TRUE(Contains(program, c.expected)) << c.what << ": " << Hex(program);
        pelix::StatementInfo info = Decode(Records(map));
        ASSERT_EQ(info.programs.size(), 1u) << c.what;
        ASSERT_EQ(info.programs[0].rows.size(), 2u) << c.what;
        const pelix::StatementRow& row = info.programs[0].rows[1];
        EXPECT_EQ(row.address, c.offset) << c.what;
        EXPECT_EQ(row.start, c.second.Start().Number()) << c.what;
        EXPECT_EQ(row.startColumn, c.second.Start().Column()) << c.what;
        EXPECT_EQ(row.endColumn, c.second.End().Column()) << c.what;
        EXPECT_EQ(row.lines, c.second.End().Number() - c.second.Start().Number()) << c.what;
        EXPECT_TRUE(info.programs[0].rows[0].fallsThrough) << c.what;
        EXPECT_FALSE(row.fallsThrough) << c.what;
    }
}

TEST_F(StatementProgramTest, KindsPayloadsAndRanges) {
    OgSourceRangeMap map = OgSourceRangeMap::Create(20, 2, reinterpret_cast<PaSymbol*>(8), 1, 0, 3);
    OgSourceRangeEntry three = Entry(Range(1, 1, 1, 4));
    three.AddRange(Range(2, 1, 2, 4));
    three.AddRange(Range(3, 1, 3, 4));
    map.Insert(three, 0);
    OgSourceRangeEntry call = Entry(Range(4, 1, 4, 9), 5);
    call.symbol = reinterpret_cast<PaSymbol*>(8);
    map.Insert(call, 2);
    OgSourceRangeEntry indirect = Entry(Range(5, 1, 5, 9), 6);
    indirect.type = reinterpret_cast<PaType*>(8);
    map.Insert(indirect, 4);
    map.Insert(Entry(Range(6, 1, 6, 2), 11), 6); // assembly falls through
    map.Insert(Entry(Range(7, 1, 7, 2), 3), 8);
    map.AddSuccessor(0, 1);
    map.AddSuccessor(1, 2);
    map.AddSuccessor(2, 4); // jumps over the next one
    Bytes program = Program(map);
    // Function 7 + 1, flags: inlined, block value 3.
    EXPECT_EQ(Hex(Bytes(program.begin() + 2, program.begin() + 7)), "02 00 0A 08 01");
    // Two further ranges as extensions: 00, length 5, sub-operation 3.
    size_t extensions = 0;
    for (size_t i = 0; i + 2 < program.size(); ++i)
        extensions += program[i] == 0x00 && program[i + 1] == 0x05 && program[i + 2] == 0x03;
    EXPECT_EQ(extensions, 2u) << Hex(program);
    EXPECT_TRUE(Contains(program, {0x0D, 0x07})) << Hex(program); // direct call: 13, index
    EXPECT_TRUE(Contains(program, {0x08, 0x05, 0x0B, 0x82, 0x01})) << Hex(program);
    pelix::StatementInfo info = Decode(Records(map));
    ASSERT_EQ(info.programs.size(), 1u);
    const auto& rows = info.programs[0].rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].extraRanges, 2u);
    EXPECT_EQ(rows[1].state, 4);
    EXPECT_EQ(rows[1].symbol, 7);
    EXPECT_EQ(rows[2].state, 5);
    EXPECT_EQ(rows[2].type, 130);
    EXPECT_FALSE(rows[2].fallsThrough);
    EXPECT_EQ(rows[2].successors, (std::vector<int64_t>{2}));
    EXPECT_EQ(rows[3].state, 9);
    EXPECT_TRUE(rows[3].fallsThrough);
    EXPECT_EQ(rows[4].state, 3);
    EXPECT_FALSE(rows[4].fallsThrough);
    EXPECT_EQ(OgPelixStatementInfoWriter::State(12), 11);
    EXPECT_EQ(OgPelixStatementInfoWriter::State(13), 0);
    EXPECT_EQ(OgPelixStatementInfoWriter::State(4), 10);
}

// --- Line tables -----------------------------------------------------------------

// Writes the record of a sequence made by calls on its builder.
template <class Build> Bytes LineRecord(Build build) {
    OgSourceLineSequence sequence;
    OgSourceLineSequence::Builder builder(sequence);
    build(builder);
    Bytes out;
    OgPelixSourceLineSequenceA::Write(sequence, out);
    return out;
}

pelix::LineTable ReadTable(const Bytes& bytes) {
    pelix::Record record;
    record.tag = bytes.at(0);
    record.body.assign(bytes.begin() + 1, bytes.end());
    pelix::LineTable table;
    std::string error;
    EXPECT_TRUE(pelix::ReadLineTable(record, table, error)) << error;
    return table;
}

TEST(PelixLineTableTest, OneFileInADirectory) {
    Bytes bytes = LineRecord([](OgSourceLineSequence::Builder& b) {
        b.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("src/main.c", 0, 3)));
        b.LeaveFile();
    });
    ASSERT_GE(bytes.size(), 25u);
    // Tag, length, one directory "src/", one file: 0, "main.c", directory 1.
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 17)),
              "D6 1B 01 04 73 72 63 2F 01 00 06 6D 61 69 6E 2E 63");
    EXPECT_EQ(bytes[17], 0x01);
    // After the six bytes of the time: last line 3, then the program.
    EXPECT_EQ(Hex(Bytes(bytes.begin() + 24, bytes.end())), "03 01 00 00 02");
}

TEST(PelixLineTableTest, FilesDirectoriesAndPrograms) {
    auto file = [](const char* name, uint32_t last) { return GeRcRef<DiFile>(new DiFile(name, 0, last)); };
    struct Case {
        const char* what;
        std::function<void(OgSourceLineSequence::Builder&)> build;
        std::vector<std::string> directories;
        std::vector<std::pair<std::string, uint64_t>> files; // base name, directory
        std::vector<uint8_t> codes;
    };
    GeRcRef<DiFile> x = file("x.h", 2), y = file("inc\\y.h", 2), m = file("m.c", 10);
    GeRcRef<DiFile> a = file("d/a.h", 1), b = file("d/b.h", 1), in = file("-", 5),
                    other = file("o.c", 200);
    const Case cases[] = {
        {"backslash directory, sorted by name",
         [&](auto& s) { s.EnterFile(0, 0, m); s.EnterFile(2, 0, x); s.LeaveFile();
                        s.EnterFile(4, 0, y); s.LeaveFile(); s.LeaveFile(); },
         {"inc\\"}, {{"y.h", 1}, {"m.c", 0}, {"x.h", 0}}, {1, 1, 2, 1, 2, 2}},
        {"shared directory",
         [&](auto& s) { s.EnterFile(0, 0, m); s.EnterFile(1, 0, a); s.LeaveFile();
                        s.EnterFile(2, 0, b); s.LeaveFile(); s.LeaveFile(); },
         {"d/"}, {{"a.h", 1}, {"b.h", 1}, {"m.c", 0}}, {1, 1, 2, 1, 2, 2}},
        {"standard input", [&](auto& s) { s.EnterFile(0, 0, in); s.LeaveFile(); },
         {}, {{"-", 0}}, {1, 2}},
        {"include resumed on the same line",
         [&](auto& s) { s.EnterFile(0, 0, m); s.EnterFile(2, 5, x); s.LeaveFile(); s.LeaveFile(); },
         {}, {{"m.c", 0}, {"x.h", 0}}, {1, 4, 2, 2}},
        {"line directive",
         [&](auto& s) { s.EnterFile(0, 0, m); s.ChangeFile(3, other, 100); s.LeaveFile(); },
         {}, {{"m.c", 0}, {"o.c", 0}}, {1, 3, 2}},
    };
    for (const Case& c : cases) {
        Bytes bytes = LineRecord(c.build);
        pelix::LineTable table = ReadTable(bytes);
        EXPECT_EQ(table.directories, c.directories) << c.what;
        std::vector<std::pair<std::string, uint64_t>> files;
        for (const pelix::LineFile& f : table.files)
            files.emplace_back(f.name, f.directory);
        EXPECT_EQ(files, c.files) << c.what;
        std::vector<uint8_t> codes;
        for (const pelix::LineOp& op : table.program)
            codes.push_back(op.code);
        EXPECT_EQ(codes, c.codes) << c.what;
    }
    // The directive: after line 3, line 100 of o.c (index 1).
    Bytes bytes = LineRecord(cases[4].build);
    pelix::LineTable table = ReadTable(bytes);
    ASSERT_EQ(table.program.size(), 3u);
    EXPECT_EQ(table.program[1].n, 3u);
    EXPECT_EQ(table.program[1].file, 1u);
    EXPECT_EQ(table.program[1].line, 100u);
    int64_t f = -1, l = -1;
    ASSERT_TRUE(pelix::LineOf(table, 4, f, l));
    EXPECT_EQ(f, 1);
    EXPECT_EQ(l, 100);
}

} // namespace
