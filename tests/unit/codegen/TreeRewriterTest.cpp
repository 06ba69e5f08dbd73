// The tree rewriter over the toy grammar: the order of reductions and hooks,
// chains, swapped operands, skipped statements, the report for trees the
// grammar does not cover, and the result-node pool.

#include "codegen/codegen_support.h"

#include "console/MsMessage.h"
#include "parser/DiStatement.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Toy;

// Records every hook call; its Action runs the register-allocation action.
class RecordingPhase : public CgTreeRewriter {
public:
    using CgTreeRewriter::CgTreeRewriter;
    std::vector<std::string> log;
    std::vector<int> actions;
    size_t inUseAtEnd = 0;
    int endStatements = 0;

    bool StartEntryBlock(const CgLocationSet&) override { return true; }
    void StartBlock(const CgLocationSet&, int32_t) override {}
    void StatementPosition(DiStatement*) override { log.push_back("position"); }
    void BeforeCall(uintptr_t, CgCvm&) override {}
    void AfterCall(uintptr_t, CgCvm&) override {}
    void AfterStatementPosition() override { log.push_back("after position"); }
    void BeforeReduce(CgCvm& node, CgRewriteNode& result) override {
        log.push_back("reduce " + Name(node));
        result.value = reinterpret_cast<uintptr_t>(&node);
    }
    void AfterReduce(CgCvm& node, CgRewriteNode&) override { log.push_back("done " + Name(node)); }
    void VariableSet(CgCvm& node) override { log.push_back("set " + Name(node)); }
    void VariableDies(CgCvm& node) override { log.push_back("dies " + Name(node)); }
    void EndStatement(CgCvm&) override {
        ++endStatements;
        inUseAtEnd = CgTreeRewriter::NodesInUse();
        log.push_back("end");
    }
    // `first` holds a tree node (put there by BeforeReduce) or the number
    // of the last action that made it.
    void BetweenOperands(CgCvm& node, CgRewriteNode* first) override {
        std::string what = first->value < 1000 ? "rule " + std::to_string(first->value)
                                               : Name(*reinterpret_cast<CgCvm*>(first->value));
        log.push_back("between " + Name(node) + " after " + what);
    }
    void AfterOperands(CgCvm& node, CgRewriteNode*) override { log.push_back("after " + Name(node)); }
    void EnterAlternatives(CgCvm&) override {}
    void Action(int action, CgRewriteNode* in, CgRewriteNode* out) override {
        actions.push_back(action);
        Tables().RunRegalAction(action, in, out);
    }
    bool FalseQuery() override { return false; }

    static std::string Name(const CgCvm& node) {
        static const char* names[] = {"STMT", "CONST", "ZERO", "VAR", "LOAD",  "ADD",
                                      "STORE", "NEG",  "LEAF", "NOPE", "REG8", "REG16"};
        int terminal = node.Terminal();
        return terminal >= 0 && terminal < kTerminals ? names[terminal] : "?";
    }
};

class TreeRewriterTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        ToyActionLog().clear();
    }
    void TearDown() override {
        CgTreeRewriter::ReleaseNodes();
        CgTest::TearDown();
    }
    void Rewrite(CgCvm* tree, DiStatement* statement = nullptr) {
        LabelTree(target_, tree);
        phase_.Rewrite(tree, statement);
    }

    ToyInterface target_;
    RecordingPhase phase_{target_};
};

TEST_F(TreeRewriterTest, FourStepChainRunsItsActionsInnermostFirst) {
    std::unique_ptr<CgCvm> tree(T(LEAF));
    Rewrite(tree.get());
    EXPECT_EQ(phase_.actions, (std::vector<int>{10, 11, 12, 13}));
    // The register-allocation actions, then rule 13's common action.
    EXPECT_EQ(ToyActionLog(), (std::vector<int>{10, 11, 12, 13, 13}));
    EXPECT_EQ(phase_.endStatements, 1);
    EXPECT_EQ(phase_.inUseAtEnd, 1u);
    EXPECT_EQ(CgTreeRewriter::NodesInUse(), 0u);
}

TEST_F(TreeRewriterTest, UncoveredRootIsReportedOnceAfterItsStatementEnds) {
    std::unique_ptr<CgCvm> tree(T(NOPE));
    EXPECT_EQ(Errors([&] { Rewrite(tree.get()); }), "[CgDriver]: Cannot reduce to 'goal'");
    EXPECT_EQ(tree->State(), -1);
    EXPECT_TRUE(phase_.actions.empty());
    EXPECT_EQ(phase_.endStatements, 1);
    // An operand that cannot be reduced gives the same single report and
    // leaves no result node behind.
    std::unique_ptr<CgCvm> deep(T(STMT, T(ADD, T(CONST), T(NOPE))));
    EXPECT_EQ(Errors([&] { Rewrite(deep.get()); }), "[CgDriver]: Cannot reduce to 'goal'");
    EXPECT_EQ(CgTreeRewriter::NodesInUse(), 0u);
}

TEST_F(TreeRewriterTest, OperandsAreReducedFirstAndSwappedWhenTheTerminalSaysSo) {
    // goal: STMT(mem); mem: STORE(addr, reg) reduces its second operand
    // first; ADD(reg, imm) takes its operands in order.
    std::unique_ptr<CgCvm> tree(T(STMT, T(STORE, T(VAR), T(ADD, T(REG8), T(CONST)))));
    Rewrite(tree.get());
    EXPECT_EQ(phase_.log,
              (std::vector<std::string>{
                  "reduce REG8", "done REG8", "between ADD after REG8", "reduce CONST",
                  "done CONST", "after ADD", "reduce ADD", "done ADD", "between STORE after rule 5",
                  "reduce VAR", "done VAR", "after STORE", "reduce STORE", "done STORE",
                  "reduce STMT", "done STMT", "end"}));
    // CONST: imm (rule 4, common action only); ADD(reg, imm) is rule 5;
    // STORE(addr, reg) rule 8; STMT(mem) rule 2.
    EXPECT_EQ(phase_.actions, (std::vector<int>{4, 5, 8, 2}));
    EXPECT_EQ(CgTreeRewriter::NodesInUse(), 0u);
}

TEST_F(TreeRewriterTest, InitialisationOfAnAutomaticVariableIsNotReduced) {
    CgVariableLocation location(CgLocationConstants::kWorkSegment, nullptr, nullptr, nullptr, 0);
    for (bool dies : {false, true}) {
        phase_.log.clear();
        auto* variable = new CgVariableCvm(43, 27, &location);
        variable->SetFlagB(dies);
        std::unique_ptr<CgCvm> tree(new CgQuitExprCvm(15, new CgInitAutoCvm(27, variable)));
        Rewrite(tree.get());
        std::vector<std::string> expected = {"end"};
        if (!dies)
            expected.insert(expected.begin(), "set VAR");
        EXPECT_EQ(phase_.log, expected);
        EXPECT_TRUE(phase_.actions.empty());
        tree->UnregisterVariables();
    }
    EXPECT_TRUE(location.References().empty());
}

TEST_F(TreeRewriterTest, StoreOfAWholeVariableSetsItAndItsValueDies) {
    CgVariableLocation location(CgLocationConstants::kWorkSegment, nullptr, nullptr, nullptr, 0);
    auto* variable = new CgVariableCvm(43, 27, &location);
    variable->SetFlagA(true);
    variable->SetFlagB(true);
    auto* store = new CgStoreIndCvm(3, false, nullptr, true, nullptr, variable,
                                    new CgConstCvm(3, SsValue::FromInt(MaxqScalarType(3), 7), nullptr));
    std::unique_ptr<CgCvm> tree(new CgQuitExprCvm(15, store));
    Rewrite(tree.get());
    // The variable node itself writes the whole variable (flag A), so it
    // does not die at its own reference; the store sets it and then it dies.
    EXPECT_EQ(std::vector<std::string>(phase_.log.end() - 6, phase_.log.end() - 2),
              (std::vector<std::string>{"done STORE", "set VAR", "dies VAR", "reduce STMT"}));
    tree->UnregisterVariables();
}

class TestStatement : public DiStatementInBlock {
public:
    explicit TestStatement(DiSourceRange range) : DiStatementInBlock(kExpression), range_(range) {}
    DiStatement* Underlying() const override { return const_cast<TestStatement*>(this); }
    int RangeCount() const override { return 1; }
    DiSourceRange Range(int) const override { return range_; }

private:
    DiSourceRange range_;
};

class RangeRecorder : public MsMessageHandler {
public:
    std::vector<DiSourceRange> ranges;
    void Handle(const MsMessage& message) override { ranges.push_back(message.Range()); }
};

TEST_F(TreeRewriterTest, ReportsStandAtTheLastStatementGiven) {
    DiSourceRange range(DiSourcePosition(12, 3, nullptr), DiSourcePosition(12, 9, nullptr));
    // Statements belong to the run: the rewriter remembers the last one.
    auto* statement = new TestStatement(range);
    std::unique_ptr<CgCvm> good(T(LEAF));
    Rewrite(good.get(), statement);
    EXPECT_EQ(CgTreeRewriter::CurrentStatement(), statement);
    EXPECT_EQ(phase_.log.front(), "position");
    EXPECT_EQ(phase_.log[1], "after position");
    RangeRecorder recorder;
    MsConsole::Instance().SetMessageHandler(&recorder);
    std::unique_ptr<CgCvm> bad(T(NOPE));
    try {
        Rewrite(bad.get(), nullptr);
    } catch (const MsConsoleException&) {
    }
    MsConsole::Instance().Start();
    ASSERT_EQ(recorder.ranges.size(), 1u);
    EXPECT_TRUE(recorder.ranges[0].Start().Equals(range.Start()));
}

TEST_F(TreeRewriterTest, DeepTreesNeedNoDeepRecursion) {
    // goal: STMT(reg); reg: NEG(reg) over 60,000 levels.
    CgCvm* value = T(REG8);
    for (int i = 0; i < 60000; ++i)
        value = T(NEG, value);
    std::unique_ptr<CgCvm> tree(T(STMT, value));
    Rewrite(tree.get());
    EXPECT_EQ(phase_.actions.size(), 60001u);
    EXPECT_EQ(phase_.actions.back(), 1);
    std::unique_ptr<CgCvm> copy(tree->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->First()->Terminal(), -1);
}

} // namespace
