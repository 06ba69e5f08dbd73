// The MAXQ20 matcher tables: the derivations that the rule files give the
// trees, read from the generated tables.
#include "codegen/CgMatcherTables.h"
#include "codegen/TCgInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// MAXQ20 terminals and nonterminal columns used below.
enum { ROOT = 0, CNSTZ = 1, CNST8 = 3, CNST16 = 4, CNST32 = 5, AUTO = 7, ADD16 = 32 };
enum { GOAL = 0, REG32 = 1, REG16 = 2, REG8 = 3, STMT = 11, SRC16 = 13, AUTO_NT = 41, OFF16 = 54 };
enum { IMM16 = 12, IMM8 = 19, FRAMEOFF = 38, IMM32 = 50, ZERO = 51, OFF8 = 55 };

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
    EXPECT_EQ(Actions(autoState, FRAMEOFF), (std::vector<int>{38}));
    // A statement root over it drops the value at the root.
    int root = t.UnaryState(ROOT, autoState);
    ASSERT_GE(root, 0);
    EXPECT_EQ(Actions(root, GOAL), (std::vector<int>{0}));
    int a = -1, b = -1;
    t.SelectRule(root, GOAL, a, b);
    EXPECT_EQ(a, STMT);
    EXPECT_EQ(Actions(autoState, STMT), (std::vector<int>{41, 43, 6}));
}

TEST(TaRules20Test, ConstantsBecomeImmediatesAndRegisters) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    struct Case {
        int terminal, nt;
        std::vector<int> actions;
    } cases[] = {
        {CNST16, OFF16, {}},
        {CNST8, OFF8, {}},
        {CNST16, IMM16, {25, 21}},
        {CNST16, SRC16, {25, 21, 46}},
        {CNST16, GOAL, {25, 21, 46, 6, 1}}, // a dropped constant emits nothing
        {CNST16, REG16, {25, 21, 49}},
        {CNST8, REG8, {24, 20, 48}},
        {CNST32, REG32, {26, 22, 50}},
        {CNSTZ, ZERO, {19}},
        {CNSTZ, IMM8, {15, 24, 20}},
        {CNSTZ, IMM16, {16, 25, 21}},
        {CNSTZ, IMM32, {17, 26, 22}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Actions(t.LeafState(c.terminal), c.nt), c.actions) << c.terminal << " " << c.nt;
    // A sum of two addresses adds in the first one's register.
    int sum = t.BinaryState(ADD16, t.LeafState(AUTO), t.LeafState(AUTO));
    ASSERT_GE(sum, 0);
    EXPECT_EQ(Actions(sum, REG16), (std::vector<int>{242}));
}

TEST(TaRules20Test, EveryNumberedRuleHasAnActionInSomeTable) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    for (int rule : {0, 1, 5, 6, 7, 11, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26, 38, 41, 42, 43,
                     44, 45, 46, 47, 48, 49, 50}) {
        bool any = t.regalActions[rule] || t.codegenActions[rule] || t.commonActions[rule];
        EXPECT_TRUE(any) << rule;
    }
    // The register a rule requests in allocation is taken back in emission.
    EXPECT_NE(t.regalActions[41], nullptr);
    EXPECT_NE(t.codegenActions[41], nullptr);
}

} // namespace
