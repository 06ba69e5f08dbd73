// Calling conventions and row exporters: the MAXQ entry rows of both cores,
// CFA declarations, the common block built from a convention, the direct and
// expression forms of exported rules, row starts and the value checks.
#include "output/output_support.h"

#include "cfi/BtCallingConvention.h"
#include "cfi/BtRowExporter.h"
#include "cfi/TBeCfiResources.h"
#include "cfi/rule_recorder.h"
#include "target/maxq/TEbkHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

class BtConventionTest : public OutputTest {
protected:
    BtValueTable values;
};

std::vector<std::string> CommonRow(const BtCallingConvention& convention) {
    RuleRecorder r;
    convention.GetCommon()->ReplayInitialRow(r);
    return r.lines;
}

TEST_F(BtConventionTest, Maxq68EntryRow) {
    TBeCfiResources set(true, 16, &values);
    TEbkFunctionInfo plain, interrupt;
    interrupt.isInterrupt = 1;
    TBtCallingConvention f(set, &plain);
    std::vector<std::string> expected = {
        "CFA ?SP17+2", "?SP1 Undefined", "?Ret1 0", "?Ret16 Frame(CFA, -2)", "?Ret17 Concat",
        "SP Undefined", "DP[1] Undefined"};
    for (int i = 0; i < 16; ++i)
        expected.push_back("A[" + std::to_string(i) + "] " +
                           (i < 8 ? "Undefined" : "SameValue"));
    for (const char* r : {"LC[0]", "LC[1]", "DP[0]", "DPC", "GR", "OFFS", "BP", "AP", "IC", "CP"})
        expected.push_back(std::string(r) + " Undefined");
    EXPECT_EQ(CommonRow(f), expected);

    auto common = f.GetCommon();
    EXPECT_EQ(common.Get(), f.GetCommon().Get()) << "the block is built once";
    EXPECT_EQ(common->GetCodeAlignment(), 2u);
    EXPECT_EQ(common->GetDataAlignment(), 2);
    EXPECT_EQ(common->GetReturnAddress().GetResourceName(), "?Ret17");
    EXPECT_EQ(common->GetReturnAddressSegmentKind(), 1);

    EXPECT_EQ(CommonRow(TBtCallingConvention(set, &interrupt))[0], "CFA ?SP17+8");
    // The module's convention has no function information: not interrupt.
    EXPECT_EQ(CommonRow(TBtCallingConvention(set, nullptr)), expected);
    EXPECT_TRUE(messages->texts.empty());
}

TEST_F(BtConventionTest, Maxq20EntryRow) {
    struct Case {
        int accumulators;
        bool interrupt;
        std::vector<std::string> head;
        std::vector<std::string> accumulatorRules;
    } cases[] = {
        {8, true,
         {"CFA_?SP17 add(?SP17, literal(-2))", "CFA_?DP17 ?DP17+6", "?SP1 Undefined",
          "?DP1 Undefined", "?Ret1 0", "?Ret16 load(2, IDATA, add(CFA_?SP17, 2))",
          "?Ret17 Concat", "SP Undefined", "DP[1] Undefined"},
         {"Undefined", "Undefined", "Undefined", "Undefined", "SameValue", "SameValue",
          "SameValue", "SameValue"}},
        {32, false,
         {"CFA_?SP17 add(?SP17, literal(-2))", "CFA_?DP17 ?DP17+0"},
         {}},
    };
    for (const Case& c : cases) {
        // Values name the set's entries: one table per set.
        BtValueTable values;
        TBeCfiResources set(false, c.accumulators, &values);
        TEbkFunctionInfo info;
        info.isInterrupt = c.interrupt;
        std::vector<std::string> row = CommonRow(TBtCallingConvention(set, &info));
        ASSERT_GE(row.size(), c.head.size());
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + c.head.size()), c.head);
        size_t first = 0;
        while (first < row.size() && row[first].rfind("A[0]", 0) != 0)
            ++first;
        ASSERT_LT(first + c.accumulators, row.size() + 1);
        for (size_t i = 0; i < c.accumulatorRules.size(); ++i)
            EXPECT_EQ(row[first + i], "A[" + std::to_string(i) + "] " + c.accumulatorRules[i]);
        if (c.accumulators == 32) {
            EXPECT_EQ(row[first + 7], "A[7] Undefined");
            EXPECT_EQ(row[first + 31], "A[31] SameValue");
        }
        // No CP on MAXQ20; the stack pointers of the two CFAs get no rule.
        for (const std::string& line : row) {
            EXPECT_NE(line.rfind("CP ", 0), 0u);
            EXPECT_NE(line.rfind("?SP17 ", 0), 0u);
            EXPECT_NE(line.rfind("?DP17 ", 0), 0u);
        }
    }
    EXPECT_TRUE(messages->texts.empty());
}

TEST_F(BtConventionTest, MainTaskFunctionsAndSharedCodeLoseTheKeptRegisters) {
    // They save no register, so what another function keeps is lost in them;
    // the rest of the row stays.
    TBeCfiResources set(true, 8, &values);
    TEbkFunctionInfo plain, main, task;
    main.isMain = 1;
    task.isTask = 1;
    std::vector<std::string> kept = CommonRow(TBtCallingConvention(set, &plain));
    auto lost = [](std::vector<std::string> row) {
        for (std::string& line : row)
            if (line.size() > 10 && line.compare(line.size() - 10, 10, " SameValue") == 0)
                line = line.substr(0, line.size() - 10) + " Undefined";
        return row;
    };
    EXPECT_NE(lost(kept), kept);
    for (const TEbkFunctionInfo* info : {&main, &task})
        EXPECT_EQ(CommonRow(TBtCallingConvention(set, info)), lost(kept));
    // The convention of cross-called code, made without function information.
    EXPECT_EQ(CommonRow(TBtCallingConvention(set, nullptr, true)),
              lost(CommonRow(TBtCallingConvention(set, nullptr))));
}

TEST_F(BtConventionTest, DeclarationsAndTheirReplay) {
    TBeCfiResources set(true, 8, &values);
    TBtCallingConvention c(set, nullptr);
    CfiNameRef cfa = set.GetStackCfa();
    c.SetUsed(cfa);
    c.SetCfaOffset(cfa, 4);
    c.SetCfaBase(cfa, set.Lookup(37));
    EXPECT_EQ(c.GetEntryRow().GetCfaRule(cfa.GetIndex()).kind, BtRowData::None);
    ASSERT_EQ(c.GetDeclarations().size(), 3u);
    // The common block gets the Used declaration; with the CFA out of the
    // row its stack pointer's rule is exported: it has none.
    c.SetUndefined(set.Lookup(TBeCfiResources::kSp17));
    std::vector<std::string> row = CommonRow(c);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row[0], "CFA Used");
    EXPECT_NE(std::find(row.begin(), row.end(), "?SP17 Undefined"), row.end());
    EXPECT_TRUE(messages->texts.empty());

    TBtCallingConvention bare(set, nullptr);
    bare.SetNotused(cfa);
    EXPECT_NE(InternalError(*messages, [&] { CommonRow(bare); })
                  .find("Illegal backtrace rule for ?SP17"),
              std::string::npos);
}

TEST_F(BtConventionTest, ExportedRuleForms) {
    CfiNameTableRef table = CfiNameTableRef::Create();
    CfiNameRef sp = table->AddResource("SP", 16);
    CfiNameRef r16 = table->AddResource("R", 16);
    CfiNameRef r17 = table->AddResource("S", 17);
    CfiNameRef cfa = table->AddStackFrameCfa(sp, 3);
    struct Case {
        bool positive;
        int32_t cfaOffset;
        int32_t cellOffset;
        CfiNameRef resource;
        std::string cfaRule, cellRule;
    } cases[] = {
        {true, -2, 2, r16, "CFA add(SP, literal(-2))", "R load(2, DATA, add(CFA, 2))"},
        {true, 0, -2, r16, "CFA SP+0", "R Frame(CFA, -2)"},
        {true, 2, 2, r17, "CFA SP+2", "S load(3, DATA, add(CFA, 2))"},
        {false, 2, -2, r16, "CFA add(SP, 2)", "R load(2, DATA, add(CFA, literal(-2)))"},
        {false, 0, 2, r16, "CFA SP+0", "R Frame(CFA, 2)"},
    };
    for (const Case& c : cases) {
        RuleRecorder out;
        BtRowExporter exporter(out, c.positive);
        exporter.SetCfa(cfa, sp, c.cfaOffset);
        exporter.SetValue(c.resource, values.MakeFrameCell(cfa, c.cellOffset, 16));
        EXPECT_EQ(out.lines, (std::vector<std::string>{c.cfaRule, c.cellRule}));
    }

    RuleRecorder out;
    BtRowExporter exporter(out, true);
    exporter.SetValue(r16, values.MakeResourceCell(r16));
    exporter.SetValue(r16, values.MakeResourceCell(r17));
    exporter.SetValue(r16, values.MakeCellPlusOffset(r17, 4));
    exporter.SetValue(r16, values.MakeExpression(OgLocationExprRef::MakeLiteral(7)));
    exporter.SetValid(false);
    exporter.SetConcat(r17);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"R R", "R S", "R add(S, 4)", "R 7", "Invalid",
                                                   "S Concat"}));
    EXPECT_TRUE(messages->texts.empty());

    std::string error =
        InternalError(*messages, [&] { exporter.SetValue(r16, values.MakeCfaPlusOffset(cfa, 4)); });
    EXPECT_NE(error.find("BtRowConverter - unexpected value: CFA+4"), std::string::npos) << error;
    EXPECT_EQ(out.lines.size(), 6u) << "no rule for the value";
}

TEST_F(BtConventionTest, TableExporterStartsRows) {
    CfiNameTableRef table = CfiNameTableRef::Create();
    CfiNameRef r = table->AddResource("R", 16);
    OgCallFrameInfoData data(table);
    BtTableExporter exporter(data, true);
    exporter.Advance(0);
    exporter.SetUndefined(r);
    exporter.Advance(4);
    exporter.Advance(0);
    exporter.Advance(2);
    exporter.SetConcat(r);
    RuleRecorder out;
    data.Replay(out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"R Undefined", "StartRow 4", "StartRow 6",
                                                   "R Concat"}));
    EXPECT_EQ(exporter.GetAddress(), 6u);
}

} // namespace
