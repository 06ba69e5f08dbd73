#include "elf/elf_reader.h"
#include "output/elf/ElfDebugInfo.h"
#include "output/elf/ElfLineInfo.h"
#include "output/elf/ElfOutput.h"
#include "parser/DiSourcePosition.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A line table that holds no file.
class NoLines : public ElfOutputLineInfoHolder {
public:
    explicit NoLines(ElfObjectFile& file) : section_(file.AddSection(".debug_line", 1, false, 0, 0)) {}
    uint32_t FileNumber(const DiFile*) override { return 0; }
    ElfSection* LineSection() override { return section_; }

private:
    ElfSection* section_;
};

struct DwarfFixture {
    ElfOutput output{"t.c", "p", "", true, 4, 2, nullptr, nullptr};
    NoLines lines{output.File()};
    ElfDebugInfoWriter writer{output.File(), 2, true};
    ElfDebugInfoWriter::CompilationUnit unit{writer, output, "t.c", "p", 1, false, lines};

    TestElf Finish() {
        unit.Finish(ElfValuePair{}, 0);
        writer.WriteAbbreviations();
        std::ostringstream out;
        output.Finish(out);
        return TestElf(out.str());
    }
};

TEST(ElfDebugInfo, UnitWithOnlyTheUnitEntry) {
    DwarfFixture f;
    TestElf elf = f.Finish();
    const TestElfSection* info = elf.Find(".debug_info");
    ASSERT_NE(info, nullptr);
    // Code, "t.c", "p", language, two data4 values: 16 bytes; the body adds
    // the zero that ends the children.
    const uint32_t s = 1 + 4 + 2 + 1 + 4 + 4;
    uint32_t length = TestElf::U32Of(info->bytes, 0, true);
    EXPECT_EQ(length, (s + 8 + 3) / 4 * 4);
    EXPECT_EQ(info->bytes.size(), 4 + length);
    EXPECT_EQ(info->bytes[4], 2);
    EXPECT_EQ(info->bytes[10], 4);
    EXPECT_EQ(info->bytes[11], 1); // abbreviation code 1
    EXPECT_EQ(info->bytes[11 + s], 0);
}

TEST(ElfDebugInfo, AbbreviationsSharedAndListedInKeyOrder) {
    DwarfFixture f;
    for (int i = 0; i < 2; ++i) {
        ElfDebugInfoWriter::Entry e(f.writer.NewIdentity(f.unit), ElfDw::TagFormalParameter, false);
        e.AddString(ElfDw::AtName, "x");
        f.unit.Insert(e);
    }
    TestElf elf = f.Finish();
    const TestElfSection* abbrev = elf.Find(".debug_abbrev");
    ASSERT_NE(abbrev, nullptr);
    // The parameter's key (tag 5) orders before the unit's (tag 0x11): code 2 first.
    std::vector<uint8_t> head(abbrev->bytes.begin(), abbrev->bytes.begin() + 9);
    EXPECT_EQ(head, (std::vector<uint8_t>{2, 0x05, 0, 0x03, 0x08, 0, 0, 1, 0x11}));
    EXPECT_EQ(abbrev->bytes.size() % 4, 0u);
}

TEST(ElfDebugInfo, ReferencesForwardAndBackward) {
    DwarfFixture f;
    uint32_t later = f.writer.NewIdentity(f.unit);
    ElfDebugInfoWriter::Entry a(f.writer.NewIdentity(f.unit), ElfDw::TagPointerType, false);
    a.AddReference(ElfDw::AtType, later);
    f.unit.Insert(a);
    ElfDebugInfoWriter::Entry b(later, ElfDw::TagBaseType, false);
    b.AddByte(ElfDw::AtEncoding, 5);
    f.unit.Insert(b);
    ElfDebugInfoWriter::Entry c(f.writer.NewIdentity(f.unit), ElfDw::TagPointerType, false);
    c.AddReference(ElfDw::AtType, later);
    f.unit.Insert(c);
    TestElf elf = f.Finish();
    const std::vector<uint8_t>& info = elf.Find(".debug_info")->bytes;
    const size_t a0 = 11 + 16;     // after the unit entry
    EXPECT_EQ(info[a0 + 1], 0x13); // forward: ref4, patched
    uint32_t bOffset = static_cast<uint32_t>(a0 + 6);
    EXPECT_EQ(TestElf::U32Of(info, a0 + 2, true), bOffset);
    const size_t c0 = bOffset + 2;
    EXPECT_EQ(info[c0 + 1], 0x15); // backward: ref_udata with the offset
    EXPECT_EQ(info[c0 + 2], bOffset);
}

TEST(ElfDebugInfo, PublicNamesOfTopLevelEntries) {
    DwarfFixture f;
    for (const char* name : {"a", "b"}) {
        ElfDebugInfoWriter::Entry e(f.writer.NewIdentity(f.unit), ElfDw::TagVariable, false);
        e.AddString(ElfDw::AtName, name);
        f.unit.Insert(e, name);
    }
    TestElf elf = f.Finish();
    const TestElfSection* pub = elf.Find(".debug_pubnames");
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(TestElf::U32Of(pub->bytes, 0, true), 28u);
    EXPECT_EQ(pub->bytes.size(), 32u);
    EXPECT_EQ(TestElf::U32Of(pub->bytes, 10, true), elf.Find(".debug_info")->bytes.size());
}

// --- Line programs ------------------------------------------------------------------

TEST(ElfLineProgram, RowsAsOpcodes) {
    struct Row {
        uint32_t address;
        uint32_t line;
    };
    struct Case {
        uint8_t minimum;
        std::vector<Row> rows;
        uint32_t end;
        std::vector<uint8_t> program;
    } cases[] = {
        {1, {{0, 1}}, 8, {0x0A, 0x02, 0x08, 0x00, 0x01, 0x01}},
        {1, {{0, 1}}, 0, {0x0A, 0x00, 0x01, 0x01}},
        {2, {{0, 1}, {4, 4}}, 4, {0x0A, 23, 0x00, 0x01, 0x01}},
        {1, {{0, 1}, {0, 8}}, 0, {0x0A, 0x03, 0x03, 10 + 4, 0x00, 0x01, 0x01}},
        {1, {{0, 1}, {60, 1}}, 60, {0x0A, 0x08, 65, 0x00, 0x01, 0x01}},
        {1, {{0, 1}, {200, 1}}, 200, {0x0A, 0x02, 0x97, 0x01, 255, 0x00, 0x01, 0x01}},
        {1, {{0, 2}, {3, 1}}, 3, {0x0B, 0x03, 0x7F, 10 + 15, 0x00, 0x01, 0x01}},
    };
    for (const Case& c : cases) {
        ElfObjectFile file("t.c", "p", "", true, 4);
        ElfSection* code = file.AddSection(".text", 1, false, 0, 0);
        ElfSection* lines = file.AddSection(".debug_line", 1, false, 0, 0);
        GeRcRef<DiFile> source(new DiFile("a.c", 0, 10));
        GeRcRef<ElfLineSectionWriter> writer(new ElfLineSectionWriter(file, lines, code, 2));
        writer->SetMinimumInstructionLength(c.minimum);
        for (const Row& r : c.rows)
            writer->AddRow(r.address, source.Get(), r.line, 0);
        writer->Finish(c.end);
        const std::vector<uint8_t>& bytes = lines->contents.Data();
        uint32_t headerLength = TestElf::U32Of(bytes, 6, true);
        size_t program = 10 + headerLength + 7;
        EXPECT_EQ(bytes[10], c.minimum);
        std::vector<uint8_t> got(bytes.begin() + static_cast<long>(program),
                                 bytes.begin() + static_cast<long>(program + c.program.size()));
        EXPECT_EQ(got, c.program) << c.rows.back().address << " " << c.rows.back().line;
        EXPECT_EQ(TestElf::U32Of(bytes, 0, true), 6 + headerLength + 7 + c.program.size());
    }
}

TEST(ElfLineProgram, DirectoriesAndFiles) {
    ElfLineFiles files;
    GeRcRef<DiFile> a(new DiFile("a/x.c", 0, 1));
    GeRcRef<DiFile> b(new DiFile("y.h", 0, 1));
    EXPECT_EQ(files.Add(a.Get()), 1u);
    EXPECT_EQ(files.Add(b.Get()), 2u);
    EXPECT_EQ(files.Add(a.Get()), 1u);
    std::vector<uint8_t> header = files.HeaderBody(1);
    std::vector<uint8_t> tail(header.begin() + 14, header.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{'a', '/', 0, 0, 'x', '.', 'c', 0, 1, 0, 0, 'y', '.', 'h',
                                          0, 0, 0, 0, 0}));
}

} // namespace
