// Common blocks and the row builder driven directly, without the assembler:
// what the rules record in the block's row, and names that never reached
// the block's table.
#include "cfi/ACfiBlocks.h"
#include "rule_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Errors : ACfiErrorStream {
    std::vector<std::string> texts;
    using ACfiErrorStream::Error;
    void Error(const char* text) override { texts.push_back(text); }
};

// A names block n with a stack frame CFA on SP17, whose parts are SP and
// SP1, a resource R, and a common block c on it with data alignment da.
struct Blocks {
    Errors errors;
    ACfiNamesBuilder names;
    ACfiCommonBuilder common{names};

    explicit Blocks(int32_t da) {
        EXPECT_TRUE(names.Start(errors, "n"));
        Apply(ACfiNamesBuilder::Resource("SP", 16));
        Apply(ACfiNamesBuilder::Resource("SP1", 1));
        Apply(ACfiNamesBuilder::Resource("SP17", 17));
        Apply(ACfiNamesBuilder::Resource("R", 16));
        Apply(ACfiNamesBuilder::ResourceParts("SP17", {"SP", "SP1"}));
        Apply(ACfiNamesBuilder::StackFrame("CFA", "SP17", 3));
        EXPECT_TRUE(names.End(errors, "n"));
        EXPECT_TRUE(common.Start(errors, "c", "n"));
        Rule(ACfiCommonBuilder::DataAlign(da));
    }
    template <class D>
    void Apply(D&& d) {
        names.ApplyDirective(&errors, d);
    }
    template <class D>
    bool Rule(D&& d) {
        common.FindOpenBlock(errors, nullptr);
        bool ok = common.ApplyDirective(errors, d);
        common.ResetCurrentBlock();
        return ok;
    }
    std::string Row() {
        RuleRecorder r;
        common.FindBlock("c")->Rows().Replay(r);
        return r.Joined();
    }
};

// The rules of a common block as its row records them.
TEST(ACfiCommonBlockTest, RulesRecordTheirRowEntries) {
    // A CFA rule on a stack frame undefines the parts of its resource twice.
    Blocks a(2);
    EXPECT_TRUE(a.Rule(ACfiBlockBuilder::Copy("CFA", "SP17")));
    EXPECT_EQ(a.Row(), "CFA SP17+0; SP Undefined; SP1 Undefined");
    Blocks b(2);
    EXPECT_TRUE(b.Rule(ACfiBlockBuilder::Assign(
        "CFA", OgLocationExprRef::MakeLiteral(4))));
    EXPECT_EQ(b.Row(), "CFA 4; SP Undefined; SP1 Undefined; SP Undefined; SP1 Undefined");
    // Undefined on a concatenated resource reaches its parts; Copy of a CFA
    // into a resource is a frame rule.
    Blocks c(2);
    EXPECT_TRUE(c.Rule(ACfiBlockBuilder::Undefined("SP17")));
    EXPECT_TRUE(c.Rule(ACfiBlockBuilder::Copy("R", "CFA")));
    EXPECT_EQ(c.Row(), "SP17 Undefined; SP Undefined; SP1 Undefined; R Frame(CFA, 0)");
    // Once the resource has a rule, the CFA on it cannot get its first one:
    // the row says it is not used.
    Blocks d(2);
    EXPECT_TRUE(d.Rule(ACfiBlockBuilder::Samevalue("SP")));
    EXPECT_FALSE(d.Rule(ACfiBlockBuilder::Offset("CFA", "SP17", 2)));
    EXPECT_EQ(d.Row(), "SP SameValue; CFA Notused");
    ASSERT_EQ(d.errors.texts.size(), 1u);
    EXPECT_EQ(d.errors.texts[0], "Initial setup for CFA CFA failed, associated resource already "
                                 "assigned a value (or one of it's part)");
}

// A resource declared after the common block built the names table is not
// in the table: rules cannot name it, and nothing refers to it.
TEST(ACfiCommonBlockTest, NamesAfterTheTableAreUnknown) {
    Blocks b(2);
    ACfiNamesBlock* n = b.names.Find("n");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->AddResource("LATE", 8));
    EXPECT_FALSE(b.Rule(ACfiBlockBuilder::Undefined("LATE")));
    ASSERT_FALSE(b.errors.texts.empty());
    EXPECT_EQ(b.errors.texts.back(), "LATE is not a resource identifier");
    EXPECT_EQ(b.Row(), "");
}

// Frame expressions: the offset in the data alignment's direction, or its
// multiple in any direction, a load of the size at the CFA plus the offset.
TEST(ACfiRowBuilderTest, FrameExpressions) {
    struct Case {
        int32_t da;
        int32_t offset;
        const char* result;  // empty: refused
    };
    const Case cases[] = {
        {-2, -4, "load(2, DATA, add(CFA, literal(-4)))"},
        {2, 6, "load(2, DATA, add(CFA, 6))"},
        {2, 3, ""},
    };
    for (const Case& c : cases) {
        Blocks b(c.da);
        ACfiRowBuilder rows;
        ASSERT_TRUE(rows.StartRow(&b.errors, nullptr, &b.common, "R"));
        OgLocationExprRef e;
        bool ok = rows.FrameExpression("CFA", 2, c.offset, e);
        rows.EndRow(&b.errors, &b.common);
        if (!*c.result) {
            EXPECT_FALSE(ok) << c.offset;
            ASSERT_FALSE(b.errors.texts.empty());
            EXPECT_EQ(b.errors.texts.back(), "Offset not correctly data-aligned");
            continue;
        }
        ASSERT_TRUE(ok) << c.offset;
        EXPECT_EQ(RuleRecorder::E(e), c.result);
    }
}

}  // namespace
