// Backtrace values, rows and transfer lists: interning and text forms, the
// whole and change-only export of rows with their rule checks, and the
// copy-on-write lists with their adjustments, equality and concatenation.
#include "output/output_support.h"

#include "cfi/BtRow.h"
#include "cfi/BtTransferList.h"
#include "cfi/BtValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SP (16 bits), R (16), A (16), B (16); one stack CFA on SP.
struct Names {
    CfiNameTableRef table = CfiNameTableRef::Create();
    CfiNameRef sp = table->AddResource("SP", 16);
    CfiNameRef r = table->AddResource("R", 16);
    CfiNameRef a = table->AddResource("A", 16);
    CfiNameRef b = table->AddResource("B", 16);
    CfiNameRef cfa = table->AddStackFrameCfa(sp, 3);
};

// Records the rules a row exports.
struct Recorder : BtRowBuilder {
    std::vector<std::string> lines;
    void SetValid(bool valid) override { lines.push_back(valid ? "valid" : "invalid"); }
    void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override {
        lines.push_back(cfa.GetDisplayName() + "=" + resource.GetResourceName() + "+" +
                        std::to_string(offset));
    }
    void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef&) override {
        lines.push_back(cfa.GetDisplayName() + "=expr");
    }
    void SetUndefined(CfiNameRef resource) override {
        lines.push_back(resource.GetResourceName() + " undefined");
    }
    void SetValue(CfiNameRef resource, const BtValue* value) override {
        lines.push_back(resource.GetResourceName() + " " + value->ToString());
    }
    void SetConcat(CfiNameRef resource) override {
        lines.push_back(resource.GetResourceName() + " concat");
    }
};

class BtTest : public OutputTest {
protected:
    Names n;
    BtValueTable values;
};

TEST_F(BtTest, ValuesAreInternedAndPrinted) {
    const BtValue* cell = values.MakeFrameCell(n.cfa, -2, 16);
    EXPECT_EQ(cell, values.MakeFrameCell(n.cfa, -2, 16));
    EXPECT_NE(cell, values.MakeFrameCell(n.cfa, -2, 17));
    EXPECT_TRUE(cell->IsCell());
    EXPECT_EQ(values.MakeResourceCell(n.r), values.MakeResourceCell(n.r));
    const BtValue* plus = values.MakeCellPlusOffset(n.r, 4);
    EXPECT_EQ(plus->GetCell(), values.MakeResourceCell(n.r));
    EXPECT_FALSE(plus->IsCell());

    struct Case {
        const BtValue* value;
        const char* text;
    } cases[] = {
        // The only CFA is not named; the size shows when it is not the
        // common size of the resources.
        {cell, "[-2]"},
        {values.MakeFrameCell(n.cfa, -2, 17), "[-2]:17"},
        {values.MakeResourceCell(n.r), "R"},
        {values.MakeCfaPlusOffset(n.cfa, 2), "CFA+2"},
        {plus, "R + 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value->ToString(), c.text);

    // With two CFAs the frame is named; with resources of mixed sizes every
    // size shows.
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef sp = t->AddResource("SP", 16);
    t->AddResource("F", 8);
    CfiNameRef c0 = t->AddStackFrameCfa(sp, 3);
    t->AddStackFrameCfa(sp, 14);
    EXPECT_EQ(values.MakeFrameCell(c0, 4, 16)->ToString(), "CFA_SP[4]:16");
    // Equal entries of two tables stay two values.
    Names other;
    EXPECT_NE(values.MakeResourceCell(n.r), values.MakeResourceCell(other.r));
}

TEST_F(BtTest, WholeExport) {
    BtRowData row(n.table);
    row.SetCfa(n.cfa, n.sp, 2);
    row.SetUndefined(n.r);
    row.SetValue(n.a, values.MakeFrameCell(n.cfa, -2, 16));
    row.SetConcat(n.b);
    Recorder out;
    row.Export(out);
    // The CFA's rule stands for its stack pointer's.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"CFA=SP+2", "R undefined", "A [-2]", "B concat"}));

    // Without a CFA rule the stack pointer's rule goes out.
    row.SetCfaNone(n.cfa);
    row.SetValue(n.sp, values.MakeCfaPlusOffset(n.cfa, 0));
    Recorder none;
    row.Export(none);
    EXPECT_EQ(none.lines,
              (std::vector<std::string>{"SP CFA+0", "R undefined", "A [-2]", "B concat"}));
}

TEST_F(BtTest, ChangesAndRuleChecks) {
    BtRowData row(n.table);
    row.SetCfa(n.cfa, n.sp, 2);
    for (CfiNameRef r : {n.sp, n.r, n.a, n.b})
        row.SetUndefined(r);
    BtRowData same(row);
    Recorder nothing;
    row.ExportChanges(same, nothing);
    EXPECT_TRUE(nothing.lines.empty());

    BtRowData next(row);
    next.SetCfa(n.cfa, n.sp, 4);
    next.SetValue(n.b, values.MakeResourceCell(n.a));
    next.SetValid(false);
    Recorder changes;
    next.ExportChanges(row, changes);
    EXPECT_EQ(changes.lines, (std::vector<std::string>{"CFA=SP+4", "B A", "invalid"}));

    BtRowData unset(n.table);
    unset.SetCfa(n.cfa, n.sp, 0);
    Recorder out;
    EXPECT_EQ(InternalError(*messages, [&] { unset.Export(out); }),
              "000: [CoreUtil/General]: Illegal backtrace rule for R\n");
    BtRowData noCfa(n.table);
    EXPECT_EQ(InternalError(*messages, [&] { noCfa.Export(out); }),
              "000: [CoreUtil/General]: Illegal backtrace cfa rule for CFA\n");
}

TEST_F(BtTest, OffsetsAndFlags) {
    BtTransferList list;
    list.AddOffset(n.cfa, 2);
    list.AddOffset(n.cfa, -2);
    EXPECT_EQ(list.GetOffset(n.cfa), 0);
    EXPECT_TRUE(list.IsEmpty());
    bool flag = true;
    EXPECT_FALSE(list.GetFlag(n.cfa, flag));
    list.SetFlag(n.cfa, false);
    EXPECT_TRUE(list.GetFlag(n.cfa, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(list.HasNoAdjustments());
}

TEST_F(BtTest, CopyOnWrite) {
    const BtValue* a = values.MakeResourceCell(n.a);
    const BtValue* b = values.MakeResourceCell(n.b);
    BtTransferList first;
    BtTransferList shared = first;
    first.AddTransfer(a, b);
    EXPECT_EQ(first.GetTransferCount(), 1u);
    EXPECT_TRUE(shared.IsEmpty());
    EXPECT_TRUE(BtTransferList().IsEmpty());
    BtTransferList copy = first;
    copy.AddOffset(n.cfa, 2);
    EXPECT_EQ(first.GetOffset(n.cfa), 0);
    EXPECT_EQ(copy.GetTransferCount(), 1u);
}

TEST_F(BtTest, EqualityIgnoresTransferOrder) {
    const BtValue* a = values.MakeResourceCell(n.a);
    const BtValue* b = values.MakeResourceCell(n.b);
    const BtValue* r = values.MakeResourceCell(n.r);
    BtTransferList x, y;
    x.AddTransfer(a, b);
    x.AddTransfer(b, r);
    y.AddTransfer(b, r);
    y.AddTransfer(a, b);
    EXPECT_TRUE(x.Equals(y));
    y.AddOffset(n.cfa, 2);
    EXPECT_FALSE(x.Equals(y));
    x.AddOffset(n.cfa, 2);
    EXPECT_TRUE(x.Equals(y));
    x.SetFlag(n.cfa, true);
    y.SetFlag(n.cfa, false);
    EXPECT_FALSE(x.Equals(y));
    BtTransferList twice;
    twice.AddTransfer(a, b);
    twice.AddTransfer(a, b);
    BtTransferList once;
    once.AddTransfer(a, b);
    once.AddTransfer(b, r);
    EXPECT_FALSE(twice.Equals(once));
}

std::vector<std::string> Transfers(const BtTransferList& list) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < list.GetTransferCount(); ++i)
        lines.push_back(list.GetTransfer(i).first->ToString() + "->" +
                        list.GetTransfer(i).second->ToString());
    return lines;
}

TEST_F(BtTest, Concatenate) {
    using Lines = std::vector<std::string>;
    const BtValue* a = values.MakeResourceCell(n.a);
    const BtValue* b = values.MakeResourceCell(n.b);
    const BtValue* f = values.MakeFrameCell(n.cfa, -2, 16);
    const BtValue* cfa2 = values.MakeCfaPlusOffset(n.cfa, 2);
    auto list = [](std::vector<BtTransferList::Transfer> transfers) {
        BtTransferList l;
        for (auto [s, d] : transfers)
            l.AddTransfer(s, d);
        return l;
    };
    struct Case {
        BtTransferList first, second;
        Lines result;
    } cases[] = {
        {list({{a, f}}), list({{f, b}}), {"A->B"}},
        {list({{a, f}}), list({{f, a}}), {}},
        // Untouched transfers of either list stay.
        {list({{a, f}}), list({{b, a}}), {"B->A", "A->[-2]"}},
        // A cell that first fills from a CFA moves on with that value.
        {list({{cfa2, f}}), list({{f, b}}), {"CFA+2->B"}},
        {list({{cfa2, f}}), BtTransferList(), {"CFA+2->[-2]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transfers(BtTransferList::Concatenate(c.first, c.second)), c.result);

    BtTransferList x, y;
    x.AddOffset(n.cfa, 2);
    y.AddOffset(n.cfa, -2);
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef other = t->AddBaseAddressCfa(3);
    x.SetFlag(n.cfa, true);
    y.SetFlag(n.cfa, false);
    y.SetFlag(other, true);
    BtTransferList both = BtTransferList::Concatenate(x, y);
    EXPECT_EQ(both.GetOffset(n.cfa), 0);
    bool flag = false;
    EXPECT_FALSE(both.GetFlag(n.cfa, flag));
    EXPECT_TRUE(both.GetFlag(other, flag));
    EXPECT_TRUE(flag);
}

} // namespace
