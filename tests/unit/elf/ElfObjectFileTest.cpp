#include "elf/elf_reader.h"
#include "output/elf/ElfObjectFile.h"
#include "output/elf/ElfOutput.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Written(ElfObjectFile& file) {
    std::ostringstream out;
    file.Write(out);
    return out.str();
}

std::string Finished(ElfOutput& output) {
    std::ostringstream out;
    output.Finish(out);
    return out.str();
}

TEST(ElfObjectFile, EmptyModuleHasTheFixedSectionsAndTwoSymbols) {
    ElfObjectFile file("t.c", "producer", "cmd", true, 4);
    TestElf elf(Written(file));
    ASSERT_EQ(elf.sections.size(), 5u);
    const char* names[] = {"", ".shstrtab", ".symtab", ".strtab", ".comment"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(elf.sections[i].name, names[i]);
    EXPECT_EQ(elf.sections[0].offset, 52u);
    EXPECT_EQ(elf.sections[0].size, 0u);
    ASSERT_EQ(elf.symbols.size(), 2u);
    EXPECT_EQ(elf.symbols[1].name, "t.c");
    EXPECT_EQ(elf.symbols[1].Type(), 4);
    EXPECT_EQ(elf.symbols[1].shndx, 0xFFF1);
    EXPECT_EQ(elf.sections[2].info, 2u);
    EXPECT_EQ(elf.sections[2].link, 3u);
    std::string shstrtab(elf.sections[1].bytes.begin(), elf.sections[1].bytes.end());
    EXPECT_EQ(shstrtab, std::string("\0.shstrtab\0.symtab\0.strtab\0.comment\0\0", 37));
    std::string comment(elf.sections[4].bytes.begin(), elf.sections[4].bytes.end());
    EXPECT_EQ(comment, std::string("producer\0cmd\0", 13));
}

TEST(ElfObjectFile, SharedNamesPaddingAndLocalsFirst) {
    ElfObjectFile file("t.c", "p", "", true, 4);
    ElfSection* a = file.AddSection(".debug_info", 1, false, 0, 0);
    ElfSection* b = file.AddSection(".debug_info", 1, false, 0, 0);
    a->contents.Bytes(std::vector<uint8_t>{1, 2, 3});
    b->contents.Byte(9);
    file.AddSectionRelative("global", a, 0, 0, 1, 0);
    file.AddSectionRelative("local", b, 1, 0, 0, 0);
    TestElf elf(Written(file));
    EXPECT_EQ(elf.sections[5].name, ".debug_info");
    EXPECT_EQ(elf.sections[6].name, ".debug_info");
    EXPECT_EQ(elf.sections[6].offset % 4, 0u);
    EXPECT_EQ(elf.sections[6].offset, elf.sections[5].offset + 4);
    EXPECT_EQ(elf.U32(32) % 4, 0u);
    ASSERT_EQ(elf.symbols.size(), 4u);
    EXPECT_EQ(elf.symbols[2].name, "local");
    EXPECT_EQ(elf.symbols[3].name, "global");
    EXPECT_EQ(elf.sections[2].info, 3u);
    // ".debug_info" is in the table once.
    std::string shstrtab(elf.sections[1].bytes.begin(), elf.sections[1].bytes.end());
    EXPECT_EQ(shstrtab.find(".debug_info"), shstrtab.rfind(".debug_info"));
}

TEST(ElfObjectFile, BigEndianHeaderAndRelocation) {
    ElfObjectFile file("t.c", "p", "", false, 4);
    ElfSection* text = file.AddSection(".text", 1, false, 0, 0);
    text->contents.Word32(0);
    for (int i = 0; i < 3; ++i)
        file.AddExternalReference("x" + std::to_string(i));
    ElfSymbolSpec* target = file.AddExternalReference("x3");
    file.AddRelocation(text, 0, 2, target);
    TestElf elf(Written(file));
    EXPECT_EQ(elf.file[16], 0x00);
    EXPECT_EQ(elf.file[17], 0x01);
    const TestElfSection* rel = elf.Find(".rel.text");
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->type, 9u);
    EXPECT_EQ(rel->info, static_cast<uint32_t>(elf.IndexOf(".text")));
    EXPECT_EQ(rel->entsize, 8u);
    ASSERT_EQ(rel->bytes.size(), 8u);
    // Symbols 0 and the file, then x0..x3: x3 is symbol 5.
    EXPECT_EQ(std::vector<uint8_t>(rel->bytes.begin() + 4, rel->bytes.end()),
              (std::vector<uint8_t>{0, 0, 5, 2}));
}

TEST(ElfObjectFile, GroupPrecedesItsMember) {
    ElfObjectFile file("t.c", "p", "", true, 4);
    ElfSection* member = file.AddSection(".text", 1, true, 0, 0);
    file.SetGroupSignature(member, file.AddSectionRelative("f", member, 0, 0, 1, 2));
    TestElf elf(Written(file));
    const TestElfSection& group = elf.sections[member->index - 1];
    EXPECT_EQ(group.name, ".group");
    EXPECT_EQ(group.type, 17u);
    EXPECT_EQ(group.link, 2u);
    EXPECT_EQ(elf.symbols[group.info].name, "f");
    EXPECT_EQ(TestElf::U32Of(group.bytes, 0, true), 1u);
    EXPECT_EQ(TestElf::U32Of(group.bytes, 4, true), member->index);
    EXPECT_EQ(elf.sections[member->index].flags & 0x200, 0x200u);
}

TEST(ElfObjectFile, LebEncodings) {
    struct Case {
        int64_t value;
        bool isSigned;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, false, {0}},        {127, false, {0x7F}}, {128, false, {0x80, 0x01}},
        {-1, true, {0x7F}},     {-2, true, {0x7E}},   {63, true, {0x3F}},
        {64, true, {0xC0, 0x00}}, {-65, true, {0xBF, 0x7F}},
    };
    for (const Case& c : cases) {
        ElfByteStream out(true);
        if (c.isSigned)
            out.Sleb(c.value);
        else
            out.Uleb(static_cast<uint64_t>(c.value));
        EXPECT_EQ(out.Data(), c.bytes) << c.value;
    }
}

// --- The output mapping ---------------------------------------------------------

TEST(ElfOutput, PartsOfOneSegmentShareASection) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 5, 2, false, false, true, false, true);
    output.PlaceSegmentPart(2, "CODE", 4, 4, false, false, true, false, true);
    EXPECT_EQ(output.Placement(1).offset, 0u);
    EXPECT_EQ(output.Placement(2).offset, 8u);
    EXPECT_EQ(output.Placement(1).section, output.Placement(2).section);
    ElfSection* text = output.Placement(1).section;
    EXPECT_EQ(text->name, ".text");
    EXPECT_EQ(text->addressAlign, 4u);
    EXPECT_EQ(text->flags, 0x6u);
}

TEST(ElfOutput, ReorderedPartOpensASectionTheMapDoesNotKeep) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 2, 2, false, false, false, false, true);
    output.PlaceSegmentPart(2, "CODE", 2, 2, false, false, true, false, true);
    output.PlaceSegmentPart(3, "CODE", 2, 2, false, false, false, false, true);
    EXPECT_NE(output.Placement(1).section, output.Placement(2).section);
    EXPECT_EQ(output.Placement(2).section, output.Placement(3).section);
    EXPECT_EQ(output.Placement(3).offset, 2u);
}

TEST(ElfOutput, SectionFlagsByKind) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "DATA16_I", 2, 2, false, false, true, true, false);
    output.PlaceSegmentPart(2, "CONST", 2, 2, true, false, true, false, false);
    EXPECT_EQ(output.Placement(1).section->flags, 0x3u);
    EXPECT_EQ(output.Placement(2).section->flags, 0x10000002u);
}

TEST(ElfOutput, WeakPartsGetGroupsSignedByTheirPublicLabel) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 2, 2, false, true, true, false, true);
    output.PlaceSegmentPart(2, "CODE", 2, 2, false, true, true, false, true);
    EXPECT_NE(output.Placement(1).section, output.Placement(2).section);
    output.DefineLabel("w", ElfValuePair{1 * 16 + 1, 0}, 0, 1, true, true);
    output.DefineLabel("v", ElfValuePair{2 * 16 + 1, 0}, 0, 1, true, true);
    TestElf elf(Finished(output));
    int groups = 0;
    for (size_t i = 0; i < elf.sections.size(); ++i) {
        if (elf.sections[i].type != 17)
            continue;
        ++groups;
        EXPECT_EQ(elf.sections[i + 1].name, ".text");
        EXPECT_EQ(TestElf::U32Of(elf.sections[i].bytes, 4, true), i + 1);
        EXPECT_EQ(elf.symbols[elf.sections[i].info].name, groups == 1 ? "w" : "v");
    }
    EXPECT_EQ(groups, 2);
}

TEST(ElfOutput, DataValuesMappingSymbolsAndSegmentBoundaries) {
    struct Case {
        bool little;
        std::vector<uint8_t> values;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {true, {0x04, 0x78, 0x56, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}},
        {false, {0x04, 0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
        {true, {0x07, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {false, {0x07, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {false, {0x02, 0x34, 0x12, 0x01, 0xAB}, {0x12, 0x34, 0xAB}},
    };
    for (const Case& c : cases) {
        ElfOutput output("t.c", "p", "", c.little, 4, 2, nullptr, nullptr);
        output.PlaceSegmentPart(1, "CONST", 16, 1, false, false, true, false, false);
        output.BeginSegmentPart(1);
        output.DoModeSymbol("$d", 2);
        ElfInstrData data;
        data.values = c.values;
        data.byteSize = static_cast<uint32_t>(c.bytes.size());
        output.DoData(data);
        output.DoData(data);
        TestElf elf(Finished(output));
        const TestElfSection* section = elf.Find("CONST");
        ASSERT_NE(section, nullptr);
        std::vector<uint8_t> twice = c.bytes;
        twice.insert(twice.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(section->bytes, twice);
        int mappings = 0;
        for (const TestElfSymbol& s : elf.symbols)
            if (s.name == "$d") {
                ++mappings;
                EXPECT_EQ(s.Type(), 1);
                EXPECT_EQ(s.value, 0u);
            }
        EXPECT_EQ(mappings, 1);
    }
}

TEST(ElfOutput, SegmentBaseSymbolMadeOnce) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 8, 2, false, false, true, false, true);
    output.BeginSegmentPart(1);
    ElfInstrData data;
    data.AddValue(4, 0);
    data.AddRelocation(0, 2, ElfValuePair{1 * 16 + 4, 0});
    data.AddValue(4, 0);
    data.AddRelocation(4, 2, ElfValuePair{1 * 16 + 4, 0});
    output.DoData(data);
    TestElf elf(Finished(output));
    int bases = 0;
    for (const TestElfSymbol& s : elf.symbols)
        if (s.name == ".text$$Base") {
            ++bases;
            EXPECT_EQ(s.Binding(), 1);
            EXPECT_EQ(s.shndx, 0);
        }
    EXPECT_EQ(bases, 1);
    const TestElfSection* rel = elf.Find(".rel.text");
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->bytes.size(), 16u);
}

TEST(ElfOutput, PartInsideASectionGetsALocalSymbol) {
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 2, 2, false, false, true, false, true);
    output.PlaceSegmentPart(7, "CODE", 2, 2, false, false, true, false, true);
    output.BeginSegmentPart(1);
    output.BeginSegmentPart(7);
    output.DefineLabel("abs", ElfValuePair{1 * 16 + 3, 0x104}, 0, 0, true, false);
    TestElf elf(Finished(output));
    const TestElfSymbol* local = elf.Symbol(".text_7");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->value, 2u);
    EXPECT_EQ(local->Binding(), 0);
    ASSERT_NE(elf.Symbol(".text"), nullptr);
    EXPECT_EQ(elf.Symbol(".text")->Type(), 3);
    ASSERT_NE(elf.Symbol("abs"), nullptr);
    EXPECT_EQ(elf.Symbol("abs")->shndx, 0xFFF1);
    EXPECT_EQ(elf.Symbol("abs")->value, 0x104u);
}

// --- Instruction data from the assembler's object code --------------------------

TEST(ElfInstrDataBuilder, LiteralsAndRelocatableFields) {
    // Segment 2 holds part 5 from 0 (size 4) and part 6 from 4.
    auto finder = [](uint32_t segment, uint32_t offset, uint32_t& part, uint32_t& inPart) {
        if (segment != 2)
            return false;
        part = offset >= 4 && offset != 0xFFFFFFFFu ? 6 : 5;
        inPart = offset == 0xFFFFFFFFu ? 0 : offset >= 4 ? offset - 4 : offset;
        return true;
    };
    ElfInstrDataBuilder builder(true, true, finder);
    struct Case {
        std::vector<uint8_t> code;
        std::vector<uint8_t> values;
        std::vector<ElfInstrRelocation> relocations;
    } cases[] = {
        // A 16-bit literal is copied byte by byte.
        {{0x37, 0x00, 0x08}, {1, 0x00, 1, 0x08}, {}},
        // Segment 2 offset 6, stored in 16 bits: part 6 plus 2.
        {{0x5E, 0x02, 0, 0, 0, 6, 0x5B}, {2, 0x02, 0x00}, {{0, 2, {6 * 16 + 1, 0}}}},
        // An external plus 3 over 32 bits.
        {{0x5D, 0x04, 0, 0, 0, 3, 0x5C}, {4, 3, 0, 0, 0}, {{0, 2, {4 * 16 + 2, 0}}}},
        // The high byte of (segment 2 offset 0x1234 ...) is a field of 8 bits.
        {{0x36, 0xAA, 0x5E, 0x02, 0, 0, 0x12, 0x34, 0x99, 0, 0, 0, 1, 0x5A},
         {1, 0xAA, 1, 0x12},
         {{1, 2, {6 * 16 + 1, 0}}}},
        // An absolute program needs no relocation.
        {{0x61, 0, 0, 0x0B, 0x00, 0x61, 0, 0, 0, 0x3F, 0x69, 0x5B}, {2, 0x3F, 0x0B}, {}},
    };
    for (const Case& c : cases) {
        ElfInstrData data = builder.Build(c.code, 0, 2, 0);
        EXPECT_EQ(data.values, c.values);
        ASSERT_EQ(data.relocations.size(), c.relocations.size());
        for (size_t i = 0; i < c.relocations.size(); ++i) {
            EXPECT_EQ(data.relocations[i].offset, c.relocations[i].offset);
            EXPECT_EQ(data.relocations[i].type, 2);
            EXPECT_EQ(data.relocations[i].value, c.relocations[i].value);
        }
    }
}

TEST(ElfInstrDataBuilder, UnknownProgramFillsTheItemWithZeros) {
    ElfInstrDataBuilder builder(true, true, nullptr);
    ElfInstrData data = builder.Build({0x37, 1, 2, 0x61, 0, 0, 0, 1, 0xEE}, 4, 0, 0);
    EXPECT_EQ(data.byteSize, 4u);
    ElfInstrData space = builder.Build({}, 6, 0, 0);
    EXPECT_EQ(space.byteSize, 0u);
    EXPECT_EQ(space.reservedSize, 6u);
}

} // namespace
