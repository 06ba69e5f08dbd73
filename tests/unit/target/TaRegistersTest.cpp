#include "target/maxq/TaRegisters.h"
#include "console/MsConsole.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutputConcrete.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaTargetConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void ConfigureCore(const char* core) {
    const SuSubSystemFactory* none = nullptr;
    std::string option = std::string("--core=") + core;
    std::vector<const char*> args = {"yemmaxq", option.c_str(), "a.c"};
    ASSERT_TRUE(RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                         CreateMaxqTargetSetup, none, 0));
}

std::vector<int> Members(const TaResourceSet& set) {
    std::vector<int> members;
    for (int r = 0; r < 96; ++r)
        if (set.Contains(r))
            members.push_back(r);
    return members;
}

TEST(TaRegistersTest, Names) {
    const std::pair<int, const char*> cases[] = {
        {0, "A[0]"},       {5, "A[5]"},         {31, "A[31]"},    {32, "LC[0]"},
        {34, "GR"},        {39, "SP"},          {49, "Acc"},      {53, "@++DP[0]"},
        {60, "@BP[OFFS]"}, {64, "@BP[--OFFS]"}, {65, "BP[OFFS]"}, {70, "@SP--"},
        {75, "PFX[0]"},    {76, "NUL"},         {77, "???"},      {-1, "???"},
    };
    for (const auto& [reg, name] : cases)
        EXPECT_STREQ(TaRegisterName(reg), name) << reg;
}

TEST(TaRegistersTest, PointerFormsAndWidths) {
    struct Row {
        int reg, pointerClass, groupBase;
        bool member, changes;
    };
    const Row rows[] = {
        {3, 0, 77, false, false},  {35, 2, 35, false, false}, {51, 2, 35, true, true},
        {55, 3, 36, true, false},  {37, 4, 40, false, false}, {40, 4, 40, false, false},
        {63, 4, 40, true, true},   {65, 4, 77, false, false}, {48, 6, 48, false, false},
        {68, 6, 48, true, true},   {39, 0, 39, false, false}, {69, 0, 39, true, true},
        {38, 0, 77, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TaRegisterPointerClass(r.reg), r.pointerClass) << r.reg;
        EXPECT_EQ(TaRegisterGroupBase(r.reg), r.groupBase) << r.reg;
        EXPECT_EQ(TaRegisterIsGroupMember(r.reg), r.member) << r.reg;
        EXPECT_EQ(TaRegisterChangesPointer(r.reg), r.changes) << r.reg;
    }
    EXPECT_EQ(TaRegisterOperandWidth(TaReg::OFFS), 8);
    EXPECT_EQ(TaRegisterOperandWidth(TaReg::GRL), 16);
    EXPECT_EQ(TaRegisterOperandWidth(7), 16);
    ConfigureCore("MAXQ20");
    EXPECT_EQ(TaRegisterOperandWidth(TaReg::SP), 8);
    ConfigureCore("MAXQ68");
    EXPECT_EQ(TaRegisterOperandWidth(TaReg::SP), 16);
    // Indirect forms and unknown numbers have no width.
    EXPECT_THROW(TaRegisterOperandWidth(TaReg::AtDP0), MsConsoleException);
    EXPECT_THROW(TaRegisterOperandWidth(77), MsConsoleException);
}

TEST(TaRegistersTest, ResourcesBothWays) {
    struct Row {
        int reg, width, resource;
    };
    const Row rows[] = {
        {5, 8, 6},    {5, 16, 41},  {5, 32, 73},  {4, 32, 73},  {5, 24, 94},
        {34, 8, 33},  {34, 16, 68}, {32, 8, 34},  {32, 16, 69}, {33, 8, 35},
        {33, 32, 70}, {35, 8, 87},  {36, 16, 88}, {48, 16, 89}, {37, 16, 90},
        {40, 8, 91},  {41, 8, 92},  {46, 8, 93},  {38, 16, 94}, {39, 16, 94},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TaResourceOfRegister(r.reg, r.width), r.resource) << r.reg << "/" << r.width;

    // Back from the resource: the register (the even one of a pair) and its width.
    struct Back {
        int resource, reg, width;
    };
    const Back backs[] = {
        {1, 0, 8},    {32, 31, 8},  {33, 34, 8},  {34, 32, 8},  {35, 33, 8},  {36, 0, 16},
        {67, 31, 16}, {68, 34, 16}, {69, 32, 16}, {70, 33, 16}, {71, 0, 32},  {73, 4, 32},
        {86, 30, 32}, {87, 35, 16}, {88, 36, 16}, {89, 48, 16}, {90, 37, 16}, {91, 40, 8},
        {92, 41, 8},  {93, 46, 8},  {0, 77, 0},   {94, 77, 0},
    };
    for (const Back& b : backs) {
        EXPECT_EQ(TaRegisterOfResource(b.resource), b.reg) << b.resource;
        EXPECT_EQ(TaRegisterBitWidth(b.resource), b.width) << b.resource;
    }
}

TEST(TaRegistersTest, MasksAndResourceSets) {
    TaRegisterMask empty;
    int visits = 0;
    for (TaRegisterMaskIterator it = empty.First(); !it.AtEnd(); it.Next())
        ++visits;
    EXPECT_EQ(visits, 0);

    TaRegisterMask last;
    last.Add(63);
    std::vector<int> seen;
    for (TaRegisterMaskIterator it = last.First(); !it.AtEnd(); it.Next())
        seen.push_back(it.Register());
    EXPECT_EQ(seen, std::vector<int>{63});

    TaRegisterMask mask;
    mask.Add(TaReg::DP0);
    mask.Add(1);
    mask.Add(0);
    EXPECT_TRUE(mask.Contains(35));
    EXPECT_FALSE(mask.Contains(36));
    EXPECT_EQ(Members(mask.ToResourceSet()), (std::vector<int>{36, 37, 87}));

    TaRegisterMask ip;
    ip.Add(TaReg::IP);
    EXPECT_EQ(Members(ip.ToResourceSet()), std::vector<int>{94});

    // 94 marks an empty position of a list.
    EXPECT_EQ(Members(TaResourceSet::FromList({94, 33, 94, 70, 1})), (std::vector<int>{1, 33, 70}));
}

// An output whose external labels carry a prefix; counts the requests.
struct CountingOutput : OgOutputConcrete {
    std::string prefix;
    explicit CountingOutput(std::string p) : OgOutputConcrete(OgSettingsConcrete()), prefix(p) {
        StartModule(OgModuleRecord());
    }
    OgAsmLabelConcrete* ExternalDataLabel(const std::string& name) override {
        return OgOutputConcrete::ExternalDataLabel(prefix + name);
    }
};

TEST(TaLibRoutineTableTest, NamesAndCores) {
    TaLibRoutineTable maxq20(false), maxq68(true);
    const std::pair<int, const char*> names[] = {
        {0, "?SC_DIV_L01"},
        {8, "?UL_MUL_L03"},
        {13, "?F_CMP_L04"},
        {16, "?UL_SHR_L03"},
        {20, "?F_UL2F_L04"},
        {21, "?cstart_init_zero"},
        {28, "?cstart_call_low_level_init"},
        {29, "?INTERRUPT0"},
        {36, "?INTERRUPT7"},
        {45, "?INTERRUPT_SAVE_PTR"},
        {49, "?REQ_SAVE_BP"},
        {58, "?UTIL_MOVE_FP_DEC"},
        {59, "__far_func_stub"},
        {61, "__util_func_stub"},
        {66, "?move_long_w"},
        {67, "?epilogue_4"},
        {94, "?epilogue_31"},
        {95, "?epilogue_A"},
        {96, "?INIT_DATA16_Z"},
        {98, "?INIT_DATA16_ID"},
        {100, "?INIT_DATA16_C"},
    };
    for (const auto& [id, name] : names) {
        EXPECT_STREQ(maxq20.Name(id), name) << id;
        EXPECT_STREQ(maxq68.Name(id), name) << id;
    }
    for (int id = 37; id <= 44; ++id) {
        EXPECT_FALSE(maxq20.IsRegistered(id)) << id;
        EXPECT_TRUE(maxq68.IsRegistered(id)) << id;
    }
    EXPECT_STREQ(maxq68.Name(44), "?INTERRUPT15");
    int registered = 0;
    for (int id = 0; id < 110; ++id)
        registered += maxq20.IsRegistered(id);
    EXPECT_EQ(registered, 93);
    // An id that is not registered fails cleanly.
    EXPECT_THROW(maxq20.Name(40), MsConsoleException);
    EXPECT_THROW(maxq68.ReadSet(101), MsConsoleException);
    EXPECT_THROW(maxq68.ClobberSet(-1), MsConsoleException);
}

TEST(TaLibRoutineTableTest, ReadAndClobberSets) {
    TaLibRoutineTable table(false);
    using V = std::vector<int>;
    struct Row {
        int id;
        V read, clobber;
    };
    const Row rows[] = {
        {0, {36, 37}, {33, 36, 37, 38, 39, 69, 92}},
        {2, {36, 37, 38, 39}, {33, 36, 37, 38, 39, 40, 41, 42, 43, 69, 92}},
        {3, {36, 37}, {36, 37, 38, 39, 69, 92}},
        {5, {36, 37, 38, 39}, {36, 37, 38, 39, 40, 41, 42, 43, 69, 92}},
        {7, {36, 37}, {36, 37, 38, 69, 92}},
        {8, {36, 37, 38, 39}, {36, 37, 38, 39, 40, 41, 69, 92}},
        {11, {36, 37, 38, 39}, {36, 37, 38, 39, 40, 41, 42, 43, 68, 69, 70, 92}},
        {19, {36, 37, 38, 39}, {36, 37, 38, 39, 40, 41, 42, 43, 68, 69, 70, 92}},
        {15, {69, 92}, {69, 92}},
        {46, {88}, {88}},
        {50, {87}, {68}},
        {52, {87}, {68, 87}},
        {53, {88}, {68}},
        {54, {88}, {68, 88}},
        {56, {90, 91}, {68}},
        {57, {90, 91}, {68, 91}},
        {63, {70, 87, 90, 93}, {68, 69, 70, 87, 90, 91}},
        {65, {70, 87, 90, 93}, {68, 69, 70, 87, 89, 90, 91, 92}},
        {66, {70, 88, 90, 93}, {69, 70, 88, 89, 90, 91, 92}},
        {21, {}, {}},
        {47, {}, {}},
        {95, {}, {}},
        {100, {}, {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Members(table.ReadSet(r.id)), r.read) << r.id;
        EXPECT_EQ(Members(table.ClobberSet(r.id)), r.clobber) << r.id;
    }
}

TEST(TaLibRoutineTableTest, LabelsPerOutput) {
    TaLibRoutineTable table(false);
    CountingOutput first("first:"), second("second:");
    OgAsmLabel* label = table.Label(TaLibRoutineId::CstartInitZero, &first);
    EXPECT_EQ(label->Name(), "first:?cstart_init_zero");
    // The output keeps its labels by name: the same output gives the same
    // label again, another output one of its own.
    EXPECT_EQ(table.Label(TaLibRoutineId::CstartInitZero, &first), label);
    OgAsmLabel* other = table.Label(TaLibRoutineId::CstartInitZero, &second);
    EXPECT_NE(other, label);
    EXPECT_EQ(other->Name(), "second:?cstart_init_zero");
    EXPECT_EQ(table.OperandName(TaLibRoutineId::UL_SHL, nullptr), "?UL_SHL_L03");
    EXPECT_EQ(table.OperandName(TaLibRoutineId::UL_SHL, &second), "second:?UL_SHL_L03");
}

} // namespace
