// The encoded call frame rules: their bytes, replay whole, row by row and as
// a single row; comparison of data objects; common blocks, their initial
// rows, equality and order.
#include "output/output_support.h"

#include "cfi/OgCallFrameInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// R0 .. R4 (16 bits), two CFAs on R0 and R1.
struct Names {
    CfiNameTableRef table = CfiNameTableRef::Create();
    std::vector<CfiNameRef> r;
    CfiNameRef cfa0, cfa1;
    Names() {
        for (int i = 0; i < 5; ++i)
            r.push_back(table->AddResource(std::string("R").append(std::to_string(i)), 16));
        cfa0 = table->AddStackFrameCfa(r[0], 3);
        cfa1 = table->AddStackFrameCfa(r[1], 3);
    }
};

// Records what a replay calls.
struct Recorder : OgCallFrameInfoBuilder {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    static std::string N(CfiNameRef n) { return n.GetDisplayName(); }
    void Valid() override { Add("Valid"); }
    void Invalid() override { Add("Invalid"); }
    void Cfa(CfiNameRef c, CfiNameRef r, int32_t o) override {
        Add("Cfa " + N(c) + " " + N(r) + " " + std::to_string(o));
    }
    void Used(CfiNameRef c) override { Add("Used " + N(c)); }
    void CfaExpression(CfiNameRef c, const OgLocationExprRef& e) override {
        std::ostringstream os;
        OgLocationExpr::ToText(*e, os);
        Add("CfaExpression " + N(c) + " " + os.str());
    }
    void Notused(CfiNameRef c) override { Add("Notused " + N(c)); }
    void Undefined(CfiNameRef r) override { Add("Undefined " + N(r)); }
    void SameValue(CfiNameRef r) override { Add("SameValue " + N(r)); }
    void Frame(CfiNameRef r, CfiNameRef c, int32_t o) override {
        Add("Frame " + N(r) + " " + N(c) + " " + std::to_string(o));
    }
    void ResourceRule(CfiNameRef r, CfiNameRef o) override { Add("ResourceRule " + N(r) + " " + N(o)); }
    void Concat(CfiNameRef r) override { Add("Concat " + N(r)); }
    void ExpressionRule(CfiNameRef r, const OgLocationExprRef& e) override {
        std::ostringstream os;
        OgLocationExpr::ToText(*e, os);
        Add("ExpressionRule " + N(r) + " " + os.str());
    }
    void RememberState() override { Add("RememberState"); }
    void RestoreState() override { Add("RestoreState"); }
    void StartRow(uint32_t a) override { Add("StartRow " + std::to_string(a)); }
};

class CallFrameInfoTest : public OutputTest {
protected:
    Names n;
};

TEST_F(CallFrameInfoTest, EncodingAndReplay) {
    OgCallFrameInfoData d(n.table);
    d.Cfa(n.cfa1, n.r[3], -2);
    EXPECT_EQ(d.GetCode(), (Bytes{9, 1, 3, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}));
    d.StartRow(10);
    d.StartRow(300);
    EXPECT_EQ(Bytes(d.GetCode().begin() + 8, d.GetCode().end()), (Bytes{0, 10, 0, 0xA2, 0x02}));

    OgCallFrameInfoData all(n.table);
    all.Valid();
    all.ResourceRule(n.r[2], n.r[2]);
    all.ResourceRule(n.r[2], n.r[4]);
    all.Frame(n.r[3], n.cfa0, 4);
    all.StartRow(6);
    all.Invalid();
    all.Used(n.cfa0);
    all.Notused(n.cfa1);
    all.Undefined(n.r[1]);
    all.Concat(n.r[4]);
    all.RememberState();
    all.CfaExpression(n.cfa1, OgLocationExprRef::MakeLiteral(7));
    all.ExpressionRule(n.r[0], OgLocationExprRef::MakeRegister(n.r[2]));
    all.RestoreState();
    EXPECT_EQ(all.GetDepth(), 0);
    EXPECT_EQ(all.GetCode()[1], OgCallFrameInfoData::kSameValue);
    Recorder whole;
    all.Replay(whole);
    std::vector<std::string> expected = {
        "Valid",           "SameValue R2",          "ResourceRule R2 R4", "Frame R3 CFA_R0 4",
        "StartRow 6",      "Invalid",               "Used CFA_R0",        "Notused CFA_R1",
        "Undefined R1",    "Concat R4",             "RememberState",      "CfaExpression CFA_R1 7",
        "ExpressionRule R0 R2", "RestoreState"};
    EXPECT_EQ(whole.lines, expected);

    // Row by row: each read ends at the next row's address, -1 at the end.
    OgCallFrameInfoData::RowReader reader(all);
    Recorder first, second;
    EXPECT_EQ(reader.ReadRow(first), 6);
    EXPECT_EQ(first.lines.size(), 4u);
    EXPECT_EQ(reader.ReadRow(second), -1);
    EXPECT_EQ(second.lines.size(), 9u);

    // No row start: no StartRow.
    OgCallFrameInfoData single(n.table);
    single.Cfa(n.cfa0, n.r[0], -2);
    Recorder one;
    single.Replay(one);
    EXPECT_EQ(one.lines, (std::vector<std::string>{"Cfa CFA_R0 R0 -2"}));
    Recorder rows;
    EXPECT_EQ(InternalError(*messages, [&] { all.ReplaySingleRow(rows); }),
              "000: [CoreUtil/General]: More than one row in call frame info data\n");
    EXPECT_EQ(InternalError(*messages, [&] { single.ReplaySingleRow(rows); }), "");
}

TEST_F(CallFrameInfoTest, DataCompareTheirExpressions) {
    OgCallFrameInfoData a(n.table), b(n.table);
    a.ExpressionRule(n.r[1], OgLocationExprRef::MakeLiteral(1));
    b.ExpressionRule(n.r[1], OgLocationExprRef::MakeLiteral(2));
    EXPECT_EQ(a.GetCode(), b.GetCode());
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Less(b) != b.Less(a));
    OgCallFrameInfoData c(n.table);
    c.ExpressionRule(n.r[1], OgLocationExprRef::MakeLiteral(1));
    EXPECT_TRUE(a.Equals(c));
    c.StartRow(2);
    EXPECT_FALSE(a.Equals(c));
}

TEST_F(CallFrameInfoTest, CommonBlocks) {
    using Common = OgCallFrameInfo::Common;
    OgCallFrameInfoData row(n.table);
    row.Cfa(n.cfa0, n.r[0], 2);
    OgCallFrameInfoData own(n.table);
    own.Undefined(n.r[2]);
    auto basic = Common::MakeBasic(n.table, 7, 2, -2, n.r[4], 1, row);
    auto same = Common::MakeBasicWithoutLink(n.table, 2, -2, n.r[4], 1, row);
    auto wider = Common::MakeBasicWithoutLink(n.table, 4, -2, n.r[4], 1, row);
    auto otherKind = Common::MakeBasicWithoutLink(n.table, 2, -2, n.r[4], 2, row);
    auto ext = Common::MakeExtended(basic, n.table, own);
    EXPECT_EQ(same->GetLink(), 0u);
    EXPECT_EQ(ext->GetLink(), 7u);
    EXPECT_EQ(ext->GetDataAlignment(), -2);
    EXPECT_TRUE(ext->GetReturnAddress().Equals(n.r[4]));
    EXPECT_TRUE(basic->Equals(*same));
    EXPECT_FALSE(basic->Equals(*otherKind));
    EXPECT_FALSE(basic->Equals(*ext));
    // An extended block first; the larger key first.
    EXPECT_TRUE(ext->Less(*basic));
    EXPECT_FALSE(basic->Less(*ext));
    EXPECT_TRUE(wider->Less(*basic));
    EXPECT_FALSE(basic->Less(*wider));
    EXPECT_TRUE(Common::MakeExtended(wider, n.table, own)->Less(*ext) !=
                ext->Less(*Common::MakeExtended(wider, n.table, own)));
    EXPECT_TRUE(ext->Equals(*Common::MakeExtended(same, n.table, own)));

    Recorder initial;
    ext->ReplayInitialRow(initial);
    EXPECT_EQ(initial.lines, (std::vector<std::string>{"Cfa CFA_R0 R0 2", "Undefined R2"}));

    OgCallFrameInfo info(ext, 40, nullptr);
    EXPECT_TRUE(info.GetNames().Equals(n.table));
    EXPECT_FALSE(info.IsPicker());
    info.SetPicker();
    info.AppendEntry(1, 2);
    OgCallFrameInfo copy(basic);
    copy = info;
    EXPECT_TRUE(copy.IsPicker());
    EXPECT_EQ(copy.GetSize(), 40u);
    EXPECT_EQ(copy.GetEntryCount(), 1u);
    EXPECT_EQ(copy.GetCommon().Get(), ext.Get());
}

} // namespace
