// The MAXQ20 matcher tables: the derivations that the rule files give the
// trees, read from the generated tables.
#include "codegen/CgMatcherTables.h"
#include "codegen/TCgInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// MAXQ20 terminals and nonterminal columns used below.
enum { ROOT = 0, CNSTZ = 1, CNST16 = 4, AUTO = 7, ADD16 = 32, REGVAR16 = 220 };
enum { GOAL = 0, REG16 = 2, STMT = 11, SRC16 = 13, AUTO_NT = 41, OFF16 = 54 };

// The action numbers of the chosen derivation of nt in the state, in the
// order they run (innermost first); empty when there is none.
std::vector<int> Actions(int state, int nt) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    int a = -1, b = -1;
    int rule = t.SelectRule(state, nt, a, b);
    std::vector<int> actions;
    if (rule < 0)
        return {-1};
    for (int e = rule; !t.IsPattern(e); e = t.InnerRule(e))
        actions.insert(actions.begin(), t.ActionNumber(e));
    return actions;
}

TEST(TaRules20Test, BareAutoReducesToGoalThroughItsAddress) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    int autoState = t.LeafState(AUTO);
    ASSERT_GE(autoState, 0);
    EXPECT_EQ(Actions(autoState, GOAL), (std::vector<int>{41, 43, 6, 1}));
    EXPECT_EQ(Actions(autoState, REG16), (std::vector<int>{41}));
    // The parent takes the node itself: no action at all.
    EXPECT_EQ(Actions(autoState, AUTO_NT), (std::vector<int>{}));
    // A statement root over it drops the value at the root.
    int root = t.UnaryState(ROOT, autoState);
    ASSERT_GE(root, 0);
    EXPECT_EQ(Actions(root, GOAL), (std::vector<int>{0}));
    int a = -1, b = -1;
    t.SelectRule(root, GOAL, a, b);
    EXPECT_EQ(a, STMT);
    EXPECT_EQ(Actions(autoState, STMT), (std::vector<int>{41, 43, 6}));
}

TEST(TaRules20Test, ConstantsAreOffsetsForTheParent) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    EXPECT_EQ(Actions(t.LeafState(CNST16), OFF16), (std::vector<int>{}));
    // Families not written yet still give no derivation.
    int sum = t.BinaryState(ADD16, t.LeafState(AUTO), t.LeafState(AUTO));
    EXPECT_TRUE(sum < 0 || Actions(sum, GOAL) == std::vector<int>{-1});
}

TEST(TaRules20Test, EveryNumberedRuleHasAnActionInSomeTable) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    for (int rule : {0, 1, 5, 6, 7, 11, 41, 42, 43, 44}) {
        bool any = t.regalActions[rule] || t.codegenActions[rule] || t.commonActions[rule];
        EXPECT_TRUE(any) << rule;
    }
    // The register a rule requests in allocation is taken back in emission.
    EXPECT_NE(t.regalActions[41], nullptr);
    EXPECT_NE(t.codegenActions[41], nullptr);
}

} // namespace
