// The code-generator forest over the toy grammar, built through the tree
// factory: its blocks and flow graph, the labelling, the phase walk, and the
// steps of Generate as its stand-ins record them.

#include "codegen/codegen_support.h"

#include "codegen/CgCvmFactory.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgStandIn.h"
#include "codegen/CgVariableTab.h"
#include "parser/DiStatement.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace Toy;

// The toy interface for whole forests: statements are toy leaves or toy
// statements over their operand, register variables have regvar terminals,
// and kind 13 cannot be labelled. Every labelling is counted by kind.
class ForestInterface : public ToyInterface {
public:
    int32_t TerminalOf(CgCvm& node, const DiSourceRange& position) override {
        ++labelled[node.Kind()];
        switch (node.Kind()) {
        case 0:
        case 6:
        case 10:
        case 11:
            return LEAF;
        case 7:
        case 8:
        case 9:
            return STMT;
        case 13:
            throw Failure();
        case 48:
            return LOAD;
        default:
            return ToyInterface::TerminalOf(node, position);
        }
    }
    int32_t RegvarTerminal(int32_t, PaSymbol*, bool dies) override { return dies ? REG8 : REG16; }

    std::map<int32_t, int> labelled;
};

class TestStatement : public DiStatementInBlock {
public:
    explicit TestStatement(int line)
        : DiStatementInBlock(kExpression),
          range_(DiSourcePosition(line, 1, nullptr), DiSourcePosition(line, 2, nullptr)) {}
    DiStatement* Underlying() const override { return const_cast<TestStatement*>(this); }
    int RangeCount() const override { return 1; }
    DiSourceRange Range(int) const override { return range_; }

private:
    DiSourceRange range_;
};

// Records the hooks that the phase walk calls.
class WalkRecorder : public CgTreeRewriter {
public:
    using CgTreeRewriter::CgTreeRewriter;
    std::vector<std::string> log;

    void StartFunction() override { log.push_back("start function"); }
    void EndFunction() override { log.push_back("end function"); }
    bool StartEntryBlock(const CgLocationSet&) override {
        log.push_back("entry block");
        return true;
    }
    void StartBlock(const CgLocationSet&, int32_t weight) override {
        log.push_back("block " + std::to_string(weight));
    }
    void StatementPosition(DiStatement* statement) override {
        log.push_back("position " + std::to_string(statement->Range(0).Start().Number()));
    }
    void BeforeCall(uintptr_t, CgCvm&) override {}
    void AfterCall(uintptr_t, CgCvm&) override {}
    void AfterStatementPosition() override {}
    void BeforeReduce(CgCvm&, CgRewriteNode&) override {}
    void AfterReduce(CgCvm&, CgRewriteNode&) override {}
    void VariableSet(CgCvm&) override {}
    void VariableDies(CgCvm&) override {}
    void EndStatement(CgCvm& root) override { log.push_back("end " + std::to_string(root.Kind())); }
    void BetweenOperands(CgCvm&, CgRewriteNode*) override {}
    void AfterOperands(CgCvm&, CgRewriteNode*) override {}
    void EnterAlternatives(CgCvm&) override {}
    void Action(int, CgRewriteNode*, CgRewriteNode*) override {}
    bool FalseQuery() override { return false; }
};

class ForestTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        InstallTargetControl();
        target_ = new ForestInterface;
        factory_ = std::make_unique<CgCvmFactory>(new BeCallingConvention(2, 1, 4), target_);
        forest_.reset(factory_->CreateForest(
            FunctionSymbol("f", FunctionType(PaType::VoidType(), {})), entry_, BeForestSettings()));
        x_ = Location(false);
    }
    void TearDown() override {
        CgSetStandInRecorder(nullptr);
        forest_.reset();
        factory_.reset();
        CgTreeRewriter::ReleaseNodes();
        CgTest::TearDown();
    }
    CgVariableLocation* Location(bool inRegister) {
        return static_cast<CgVariableLocation*>(
            factory_->NewVariableLocation(Int(ik_int), inRegister, nullptr, 0, false));
    }
    CgCvm* Constant(int32_t value) {
        return factory_->ConstCvm(Int(ik_int), SsValue::FromInt(MaxqScalarType(3), value));
    }
    CgCvm* Address(CgVariableLocation* location) {
        return factory_->VariableCvm(43, Int(ik_int)->PointerTo(), location);
    }
    // The statement location = value.
    void Store(CgVariableLocation* location, CgCvm* value) {
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(location);
        factory_->AddStatement(factory_->OperatorCvm(
            47, Int(ik_int),
            factory_->AssignCvm(49, false, Int(ik_int), Int(ik_int), set, Address(location), value),
            nullptr));
    }
    CgCvm* Load(CgVariableLocation* location) {
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(location);
        return factory_->IndCvm(48, false, Int(ik_int), Int(ik_int), set, Address(location),
                                nullptr, 0);
    }
    // Generate, with the stand-ins' notes and the reports.
    std::string Generate(bool& result) {
        notes_.clear();
        CgSetStandInRecorder(&notes_);
        result = false;
        std::string reports = Errors([&] { result = forest_->Generate(); });
        CgSetStandInRecorder(nullptr);
        return reports;
    }
    int Count(const std::string& note) const {
        return static_cast<int>(std::count(notes_.begin(), notes_.end(), note));
    }

    // Statements belong to the run, like the front end's: the rewriter
    // remembers the last one.
    TestStatement* entry_ = new TestStatement(1);
    ForestInterface* target_;
    std::unique_ptr<CgCvmFactory> factory_;
    std::unique_ptr<CgCvmForest> forest_;
    CgVariableLocation* x_;
    std::vector<std::string> notes_;
};

const char kNoCodeGeneration[] =
    "[CgCodegenPhase]: code generation from the code-generator trees is not available yet";

TEST_F(ForestTest, GenerateRunsItsStepsInOrder) {
    Store(x_, Constant(5));
    factory_->EndBlock(0);
    bool result = true;
    EXPECT_EQ(Generate(result), kNoCodeGeneration);
    std::vector<std::string> once = {"recycle_pools_C01", "SortParameterMoves",
                                     "CgLiveness::ComputeLiveness", "CgLiverangePhase"};
    std::vector<std::string> expected = {"PropagateParameterCopies", "CgCseTable::Flatten",
                                         "CgCseTable::Collect", "CgCseTable::Materialize"};
    // Steps 7.1 to 7.7 twice: the first pass restarts after the first
    // common-subexpression decision.
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("CgCseTable::Decide");
    expected.insert(expected.end(), once.begin(), once.end());
    for (const char* step : {"OrderParameterMoves", "CgLiverangePhase", "init_regal_C01 0",
                             "CgRegalPhase", "CgCseTable::AdjustAllocation", "assign_colors_C01",
                             "CgCseTable::Decide final", "CgCodegenPhase"})
        expected.push_back(step);
    EXPECT_EQ(notes_, expected);
    EXPECT_EQ(target_->labelled[39], 2) << "the constant is labelled in each pass";
    EXPECT_EQ(target_->labelled[10], 2);
    // Without layouts the work-segment variable ends in the frame.
    EXPECT_TRUE(x_->IsFrame());
}

TEST_F(ForestTest, AStoredRegisterTemporaryGoesToMemoryBeforeAllocation) {
    CgVariableLocation* t = Location(true);
    Store(t, Constant(1));
    Store(x_, Load(t));
    factory_->EndBlock(0);
    bool result = true;
    EXPECT_EQ(Generate(result), kNoCodeGeneration);
    EXPECT_EQ(Count("init_regal_C01 1"), 0) << "a store into it needs memory";
    EXPECT_EQ(Count("init_regal_C01 0"), 1);
    EXPECT_TRUE(t->IsFrame());
}

TEST_F(ForestTest, ARegisterVariableWithoutARegisterRepeatsTheAllocation) {
    CgVariableLocation* t = Location(true);
    Store(x_, Load(t));
    factory_->EndBlock(0);
    bool result = true;
    EXPECT_EQ(Generate(result), kNoCodeGeneration);
    EXPECT_EQ(Count("init_regal_C01 1"), 1);
    EXPECT_EQ(Count("init_regal_C01 0"), 1) << "it went to memory and the pass repeated";
    EXPECT_EQ(Count("CgRegalPhase"), 2);
    EXPECT_EQ(Count("CgCodegenPhase"), 1);
    EXPECT_TRUE(t->IsFrame());
}

TEST_F(ForestTest, AnUnlabelableTreeFailsGenerateAfterAllTreesWereLabelled) {
    Store(x_, Constant(1));
    factory_->AddStatement(factory_->OperatorCvm(
        47, Int(ik_int), factory_->OperatorCvm(13, Int(ik_int), Constant(2), Constant(3)),
        nullptr));
    Store(x_, factory_->OperatorCvm(14, Int(ik_int), Constant(4), nullptr));
    factory_->EndBlock(0);
    bool result = true;
    EXPECT_EQ(Generate(result), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(target_->labelled[14], 1) << "the statement after the failure is labelled";
    EXPECT_EQ(target_->labelled[39], 4);
    EXPECT_EQ(Count("recycle_pools_C01"), 1);
    EXPECT_EQ(notes_.back(), "CgCseTable::Restore");
    EXPECT_EQ(notes_[notes_.size() - 2], "exit_regal_C01");
    EXPECT_EQ(Count("CgCodegenPhase"), 0);
}

TEST_F(ForestTest, TheFlowGraphFollowsJumpsSwitchesAndFallThrough) {
    CgCvm* second = factory_->LabelCvm();
    CgCvm* third = factory_->LabelCvm();
    CgCvm* fourth = factory_->LabelCvm();
    factory_->AddStatement(factory_->JumpCvm(7, second, Constant(1)));
    factory_->EndBlock(0);
    factory_->AddStatement(factory_->JumpCvm(6, third, nullptr));
    factory_->EndBlock(0);
    factory_->AddStatement(second);
    BeSwitchTable* table = factory_->SwitchTable(2);
    auto* insert = dynamic_cast<BeSwitchTableInsert*>(table);
    ASSERT_NE(insert, nullptr);
    insert->InsertCase(third, SsValue::FromInt(MaxqScalarType(3), 1));
    insert->InsertCase(fourth, SsValue::FromInt(MaxqScalarType(3), 2));
    insert->InsertDefault(fourth);
    factory_->AddStatement(factory_->SwitchCvm(Int(ik_int), table, Constant(0)));
    factory_->EndBlock(0);
    factory_->AddStatement(third);
    factory_->AddStatement(factory_->OperatorCvm(11, PaType::VoidType(), nullptr, nullptr));
    factory_->EndBlock(0);
    factory_->AddStatement(fourth);
    Store(x_, Constant(1));
    factory_->EndBlock(3);
    forest_->BuildFlowGraph();

    const auto& blocks = forest_->Blocks();
    ASSERT_EQ(blocks.size(), 6u);
    auto numbers = [](const std::vector<CgForestBlock*>& list) {
        std::vector<uint32_t> out;
        for (CgForestBlock* block : list)
            out.push_back(block->number);
        return out;
    };
    EXPECT_EQ(numbers(blocks[0]->successors), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(numbers(blocks[1]->successors), (std::vector<uint32_t>{3}));
    EXPECT_EQ(numbers(blocks[2]->successors), (std::vector<uint32_t>{3, 4}))
        << "a default that is also a case adds one edge";
    EXPECT_EQ(numbers(blocks[3]->successors), (std::vector<uint32_t>{5}));
    EXPECT_EQ(numbers(blocks[4]->successors), (std::vector<uint32_t>{5}))
        << "the last block falls through to the exit";
    EXPECT_TRUE(blocks[5]->successors.empty());
    EXPECT_EQ(numbers(blocks[3]->predecessors), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(blocks[4]->weight, 3u);
    EXPECT_EQ(blocks[4]->statements.back().tree->StatementWeight(), 3u);
    // The backward order: the exit first, every block once, each after its
    // successors on the walk.
    std::vector<uint32_t> order = numbers(forest_->BackwardOrder());
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 4, 3, 2, 1, 0}));
}

TEST_F(ForestTest, ThePhaseWalkRewritesTheEntryFirstAndSkipsEmptyStatements) {
    auto* fourth = new TestStatement(4);
    factory_->AddDebugStatement(new TestStatement(2), BeImmutableLocationSet());
    factory_->AddDebugStatement(new TestStatement(3), BeImmutableLocationSet());
    Store(x_, Constant(1));
    factory_->AddDebugStatement(fourth, BeImmutableLocationSet());
    factory_->AddStatement(factory_->OperatorCvm(47, PaType::VoidType(), nullptr, nullptr));
    // The initialisation of an automatic variable keeps no terminal and is
    // never reduced.
    factory_->AddStatement(factory_->OperatorCvm(
        47, Int(ik_int),
        factory_->IndCvm(67, false, nullptr, Int(ik_int), nullptr, Address(x_), nullptr, 0),
        nullptr));
    factory_->EndBlock(2);
    ASSERT_TRUE(forest_->LabelTrees());
    EXPECT_EQ(target_->labelled.count(67), 0u);
    EXPECT_EQ(Errors([&] { forest_->ComputeStates(); }), "") << "no Illegal state for the skip";
    WalkRecorder walk(*target_);
    forest_->RunPhase(walk);
    EXPECT_EQ(walk.log, (std::vector<std::string>{
                            "start function", "entry block", "position 1", "end 10", "block 2",
                            "position 2", "position 3", "end 47", "position 4", "end 47",
                            "end function"}));
    const CgForestStatement& empty = forest_->Blocks()[0]->statements[2];
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.LastDebugStatement(), fourth);
}

} // namespace
