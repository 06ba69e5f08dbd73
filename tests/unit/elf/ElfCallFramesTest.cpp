#include "cfi/OgCallFrameInfo.h"
#include "output/OgLocationExpr.h"
#include "elf/elf_reader.h"
#include "output/elf/ElfOutput.h"
#include "output/elf/ElfOutputImpl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Resources R0 .. R(n-1) of 16 bits, CFA 0 on R0; code and data alignment 2.
struct Frames {
    CfiNameTableRef table = CfiNameTableRef::Create();
    std::vector<CfiNameRef> r;
    CfiNameRef cfa0;
    OgCallFrameInfo::CommonRef common;
    explicit Frames(int count = 5) {
        for (int i = 0; i < count; ++i)
            r.push_back(table->AddResource("R" + std::to_string(i), 16));
        cfa0 = table->AddStackFrameCfa(r[0], 3);
        OgCallFrameInfoData initial(table);
        initial.Cfa(cfa0, r[0], 0);
        for (int i = 1; i < count; ++i)
            initial.Undefined(r[i]);
        common = OgCallFrameInfo::Common::MakeBasic(table, 0, 2, 2, r[4], 1, initial);
    }
};

TEST(ElfCallFrames, CommonEntriesPerTableAndFrameDescriptions) {
    Frames f;
    ElfOutput output("t.c", "p", "", true, 4, 2, nullptr, nullptr);
    output.PlaceSegmentPart(1, "CODE", 4, 2, false, false, true, false, true);
    output.PlaceSegmentPart(2, "CODE", 4, 2, false, false, true, false, true);
    output.PlaceSegmentPart(3, "FAR", 4, 2, false, false, true, false, true);
    OgCallFrameInfo one(f.common, 4, nullptr);
    one.StartRow(2);
    one.Cfa(f.cfa0, f.r[0], 4);
    OgCallFrameInfo two(f.common, 4, nullptr);
    for (uint32_t part : {1u, 2u, 3u}) {
        output.BeginSegmentPart(part);
        output.FrameDescription(part == 1 ? one : two);
        ElfInstrData data;
        data.AddValue(4, 0);
        output.DoData(data);
    }
    std::ostringstream out;
    output.Finish(out);
    TestElf elf(out.str());
    const TestElfSection* text = elf.Find(".debug_frame$$$.text#5");
    const TestElfSection* far = elf.Find(".debug_frame$$$FAR#6");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(far, nullptr);
    const std::vector<uint8_t>& b = text->bytes;
    // The CIE: id, version 1, no augmentation, factors 2 and -2, return
    // address R4, then the initial instructions padded with nops.
    uint32_t cieLength = TestElf::U32Of(b, 0, true);
    EXPECT_EQ(cieLength % 4, 0u);
    EXPECT_EQ(TestElf::U32Of(b, 4, true), 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 13),
              (std::vector<uint8_t>{1, 0, 2, 0x7E, 4}));
    // Two FDEs share the CIE at offset 0.
    size_t fde1 = 4 + cieLength;
    uint32_t fde1Length = TestElf::U32Of(b, fde1, true);
    EXPECT_EQ(fde1Length % 4, 0u);
    EXPECT_EQ(TestElf::U32Of(b, fde1 + 4, true), 0u);
    EXPECT_EQ(TestElf::U32Of(b, fde1 + 8, true), 0u);
    EXPECT_EQ(TestElf::U32Of(b, fde1 + 12, true), 4u);
    // Advance one unit, then the CFA offset 4 (factored: 2).
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + fde1 + 16, b.begin() + fde1 + 19),
              (std::vector<uint8_t>{0x41, 0x0E, 0x02}));
    size_t fde2 = fde1 + 4 + fde1Length;
    EXPECT_EQ(TestElf::U32Of(b, fde2, true), 12u);
    EXPECT_EQ(TestElf::U32Of(b, fde2 + 4, true), 0u);
    EXPECT_EQ(TestElf::U32Of(b, fde2 + 8, true), 4u);
    EXPECT_EQ(b.size(), fde2 + 16);
    // The other section's table has its own CIE at 0.
    EXPECT_EQ(TestElf::U32Of(far->bytes, 4 + cieLength + 4, true), 0u);
    const TestElfSection* rel = elf.Find(".rel.debug_frame$$$.text#5");
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->bytes.size(), 4u * 8);
}

TEST(ElfCallFrames, FrameBaseListByRegisterNumber) {
    struct Case {
        int count;
        int reg;
        int32_t offset;
        std::vector<uint8_t> expression;
    } cases[] = {
        {5, 3, 4, {0x73, 0x04}},
        {41, 40, -2, {0x92, 0x28, 0x7E}},
    };
    for (const Case& c : cases) {
        Frames f(c.count);
        OgCallFrameInfo info(f.common, 6, nullptr);
        info.Cfa(f.cfa0, f.r[c.reg], c.offset);
        info.StartRow(2);
        info.StartRow(4);
        info.Undefined(f.r[1]);
        std::vector<uint8_t> list = ElfFrameBaseList(info, 10, 16, true);
        // One entry over the whole function: the rule does not change.
        ASSERT_EQ(list.size(), 8 + 2 + c.expression.size() + 8);
        EXPECT_EQ(TestElf::U32Of(list, 0, true), 10u);
        EXPECT_EQ(TestElf::U32Of(list, 4, true), 16u);
        EXPECT_EQ(list[8], c.expression.size());
        EXPECT_EQ(std::vector<uint8_t>(list.begin() + 10, list.begin() + 10 + c.expression.size()),
                  c.expression);
    }
}

// Two stacks as MAXQ20 has them: a hardware stack in IDATA whose CFA is an
// expression, and the data stack in DATA that holds the frames of locals.
// The frame base follows the CFA of the stack's memory.
TEST(ElfCallFrames, FrameBaseFollowsTheStackCfa) {
    CfiNameTableRef table = CfiNameTableRef::Create();
    CfiNameRef sp = table->AddResource("SP", 16);
    CfiNameRef dp = table->AddResource("DP", 16);
    CfiNameRef ret = table->AddResource("RET", 16);
    CfiNameRef hardware = table->AddStackFrameCfa(sp, 14);
    CfiNameRef data = table->AddStackFrameCfa(dp, 3);
    OgCallFrameInfoData initial(table);
    initial.CfaExpression(hardware, OgLocationExpr::MakeBinaryOp(
                                        OgLocationExpr::kAdd, OgLocationExprRef::MakeRegister(sp),
                                        OgLocationExprRef::MakeLiteral(-2)));
    initial.Cfa(data, dp, 0);
    initial.Undefined(ret);
    OgCallFrameInfo::CommonRef common =
        OgCallFrameInfo::Common::MakeBasic(table, 0, 2, 2, ret, 1, initial);

    struct Case {
        int32_t stackType;
        uint32_t cfa;
    } cases[] = {{3, 1}, {14, 0}, {7, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ElfFrameBaseCfa(table, c.stackType), c.cfa) << c.stackType;
    EXPECT_EQ(ElfFrameBaseCfa(CfiNameTableRef(), 3), 0u);

    // The frame is allocated at offset 4: DP + 0 up to there, DP + 8 after.
    OgCallFrameInfo info(common, 10, nullptr);
    info.StartRow(4);
    info.Cfa(data, dp, 8);
    std::vector<uint8_t> list = ElfFrameBaseList(info, 20, 30, true, 1);
    ASSERT_EQ(list.size(), 2 * (8 + 2 + 2) + 8u);
    EXPECT_EQ(TestElf::U32Of(list, 0, true), 20u);
    EXPECT_EQ(TestElf::U32Of(list, 4, true), 24u);
    EXPECT_EQ(std::vector<uint8_t>(list.begin() + 8, list.begin() + 12),
              (std::vector<uint8_t>{2, 0, 0x71, 0x00}));
    EXPECT_EQ(TestElf::U32Of(list, 12, true), 24u);
    EXPECT_EQ(TestElf::U32Of(list, 16, true), 30u);
    EXPECT_EQ(std::vector<uint8_t>(list.begin() + 20, list.begin() + 24),
              (std::vector<uint8_t>{2, 0, 0x71, 0x08}));
    // The hardware stack's expression has no DWARF form here: one entry
    // without expression.
    std::vector<uint8_t> first = ElfFrameBaseList(info, 20, 30, true, 0);
    ASSERT_EQ(first.size(), 8 + 2 + 8u);
    EXPECT_EQ(first[8], 0);
}

} // namespace
