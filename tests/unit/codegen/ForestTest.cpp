// The code-generator forest over the toy grammar, built through the tree
// factory: its blocks and flow graph, the labelling, the phase walk, and the
// steps of Generate as its stand-ins record them.

#include "codegen/codegen_support.h"

#include "codegen/CgCvmFactory.h"
#include "codegen/CgCseTable.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgLiveness.h"
#include "codegen/CgPhases.h"
#include "codegen/CgVariableTab.h"
#include "parser/DiRangeList.h"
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
    // The count goes up before the switch, so a kind that then fails, such as 13, is still
    // recorded. A kind without a case here is counted too and gets its terminal from ToyInterface.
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
    // The terminal tells the rewriter whether the value ends at this access: REG8 when it dies,
    // REG16 when it lives on. The first two arguments have no influence.
    int32_t RegvarTerminal(int32_t, PaSymbol*, bool dies) override { return dies ? REG8 : REG16; }
    // Asked at every block of the register-allocation phase.
    bool UsesLoopWeights() override {
        // The question doubles as a probe: it is asked once for each block, the exit block
        // included, so the total divided by the number of blocks gives the allocation runs.
        ++regalBlocks;
        return false;
    }

    bool AllowsParameterCopyPropagation() override { return propagate; }
    // The variable notes of every debug record handed on.
    void SetPosition(DiRangeList* record) override {
        // Notes from successive records are appended to one list, which is not cleared here. A
        // test therefore sees the notes of the whole run in the order they were handed on.
        for (const DiRangeList::VariableRecord& note : record->Variables())
            notes.push_back({note.kind, note.offset});
    }

    // Reading with operator[] inserts a zero entry for an absent kind, so a test that wants to
    // know whether a kind was met at all uses count() instead.
    std::map<int32_t, int> labelled;
    int regalBlocks = 0;
    // Off by default, so parameter copies stay unless a test sets this before it runs the
    // propagation.
    bool propagate = false;
    std::vector<std::pair<int32_t, int32_t>> notes;
};

class TestStatement : public DiStatementInBlock {
public:
    // Each statement covers one column of a single line. The line number is its identity in the
    // tests: TestStatement(3) shows up in the walk log as "position 3".
    explicit TestStatement(int line)
        : DiStatementInBlock(kExpression),
          range_(DiSourcePosition(line, 1, nullptr), DiSourcePosition(line, 2, nullptr)) {}
    // The statement stands for itself. The cast is needed because the method is const while its
    // result is not.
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
    // Entries appear in call order. Hooks with empty bodies leave no entry, so a log shows just
    // the function, block, position and statement-end events.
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
    // Logs the start line of the first range, which TestStatement sets from its constructor
    // argument.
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
    // Logs the kind of the statement's root, not of the operation under it: a store is wrapped in
    // kind 47 and so gives "end 47".
    void EndStatement(CgCvm& root) override { log.push_back("end " + std::to_string(root.Kind())); }
    void BetweenOperands(CgCvm&, CgRewriteNode*) override {}
    void AfterOperands(CgCvm&, CgRewriteNode*) override {}
    void EnterAlternatives(CgCvm&) override {}
    void Action(int, CgRewriteNode*, CgRewriteNode*) override {}
    bool FalseQuery() override { return false; }
};

class ForestTest : public CgTest {
protected:
    // The order matters: the factory needs the interface, the forest comes from the factory, and
    // x_ is made once the forest exists. A test that replaces forest_ has to make its own
    // locations afterwards instead of using x_.
    void SetUp() override {
        CgTest::SetUp();
        InstallTargetControl();
        target_ = new ForestInterface;
        factory_ = std::make_unique<CgCvmFactory>(new BeCallingConvention(2, 1, 4), target_);
        forest_.reset(factory_->CreateForest(
            FunctionSymbol("f", FunctionType(PaType::VoidType(), {})), entry_, BeForestSettings()));
        x_ = Location(false);
    }
    // Teardown goes against the order of construction: the forest first, then the factory that
    // created it, then the rewriter's nodes, and the base fixture last.
    void TearDown() override {
        forest_.reset();
        factory_.reset();
        CgTreeRewriter::ReleaseNodes();
        CgTest::TearDown();
    }
    // Makes an int variable without a symbol. With inRegister true it starts as a candidate for a
    // register; with false it starts in memory. The cast gives back the code generator's own type,
    // which the factory returns under a more general one.
    CgVariableLocation* Location(bool inRegister) {
        return static_cast<CgVariableLocation*>(
            factory_->NewVariableLocation(Int(ik_int), inRegister, nullptr, 0, false));
    }
    CgCvm* Constant(int32_t value) {
        return factory_->ConstCvm(Int(ik_int), SsValue::FromInt(MaxqScalarType(3), value));
    }
    // Kind 43 is the address of a variable, so its type is a pointer to int. Stores and loads take
    // this node as their first operand, and the liveness tests read their flags from it.
    CgCvm* Address(CgVariableLocation* location) {
        return factory_->VariableCvm(43, Int(ik_int)->PointerTo(), location);
    }
    // The statement location = value.
    void Store(CgVariableLocation* location, CgCvm* value) {
        // The set names what the store may write, apart from the address operand. The finished
        // tree is 47(49(43, value)), so tree->First() is the store, its First() the address and
        // its Second() the value.
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(location);
        factory_->AddStatement(factory_->OperatorCvm(
            47, Int(ik_int),
            factory_->AssignCvm(49, false, Int(ik_int), Int(ik_int), set, Address(location), value),
            nullptr));
    }
    // Builds 48(43): the address is the first operand and the set names the variable that may be
    // read. Each call makes new nodes and a new set, so two loads of one variable can be told
    // apart by pointer.
    CgCvm* Load(CgVariableLocation* location) {
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(location);
        return factory_->IndCvm(48, false, Int(ik_int), Int(ik_int), set, Address(location),
                                nullptr, 0);
    }
    // Generate, with the reports.
    std::string Generate(bool& result) {
        // Cleared first, so that a true result can come only from forest_->Generate(), even when
        // the caller passes in a variable that already holds true. The reports come back as text,
        // and an empty string means there were none.
        result = false;
        return Errors([&] { result = forest_->Generate(); });
    }
    // The register-allocation phases run (each forest here has one block
    // besides the exit).
    int AllocationRuns() const { return target_->regalBlocks / 2; }

    // Statements belong to the run, like the front end's: the rewriter
    // remembers the last one.
    TestStatement* entry_ = new TestStatement(1);
    // The same object that was handed to the factory. The tests use this pointer to set its
    // switches and read its counters while factory_ is alive, and the fixture does not delete it
    // itself.
    ForestInterface* target_;
    // Declared before forest_ because members are destroyed in reverse order: without TearDown,
    // too, the forest would go before the factory that made it.
    std::unique_ptr<CgCvmFactory> factory_;
    std::unique_ptr<CgCvmForest> forest_;
    CgVariableLocation* x_;
};

// The smallest complete run, x = 5 in one block. The counters show the passes: labelling happens
// twice, allocation once, because the first pass is abandoned before it allocates.
TEST_F(ForestTest, GenerateRunsItsStepsInOrder) {
    Store(x_, Constant(5));
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    // The first pass restarts after the first common-subexpression decision;
    // the second allocates once.
    EXPECT_EQ(AllocationRuns(), 1);
    EXPECT_EQ(target_->labelled[39], 2) << "the constant is labelled in each pass";
    // Kind 10 is the root of the entry statement, which the forest holds before a test adds
    // anything. It too is labelled once in each pass.
    EXPECT_EQ(target_->labelled[10], 2);
    // Without layouts the work-segment variable ends in the frame.
    EXPECT_TRUE(x_->IsFrame());
}

TEST_F(ForestTest, AStoredRegisterTemporaryStaysACandidateForTheColouring) {
    // A store into a variable writes its register: the store does not send
    // the variable to memory before the allocation. The toy actions give it
    // no spill cost, so the colouring leaves it without a register and the
    // allocation runs again.
    CgVariableLocation* t = Location(true);
    // Here t is written and then read, unlike in the next test, where it is only read. Both must
    // reach the allocation as register variables and end in the frame.
    Store(t, Constant(1));
    Store(x_, Load(t));
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    // One run with t as a candidate and one after it went to memory. A single run would mean that
    // the store had already sent t to memory before the first allocation.
    EXPECT_EQ(AllocationRuns(), 2) << "allocated once as a register variable";
    EXPECT_TRUE(t->IsFrame());
}

TEST_F(ForestTest, ARegisterVariableWithoutARegisterRepeatsTheAllocation) {
    // Read but never counted as used by the toy actions: its spill cost stays
    // 0, the colouring leaves it without a register, it goes to memory and
    // the allocation runs again.
    CgVariableLocation* t = Location(true);
    Store(x_, Load(t));
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(AllocationRuns(), 2) << "the pass repeated";
    EXPECT_TRUE(t->IsFrame());
}

TEST_F(ForestTest, AnUnlabelableTreeFailsGenerateAfterAllTreesWereLabelled) {
    // Good trees stand on both sides of the bad one, so the test can tell whether labelling stops
    // at the failure or goes on to the end.
    Store(x_, Constant(1));
    factory_->AddStatement(factory_->OperatorCvm(
        47, Int(ik_int), factory_->OperatorCvm(13, Int(ik_int), Constant(2), Constant(3)),
        nullptr));
    Store(x_, factory_->OperatorCvm(14, Int(ik_int), Constant(4), nullptr));
    factory_->EndBlock(0);
    // Starts as true to contrast with the expected outcome; the helper overwrites it before the
    // forest runs.
    bool result = true;
    EXPECT_EQ(Generate(result), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(target_->labelled[14], 1) << "the statement after the failure is labelled";
    // The constants 1, 2, 3 and 4 are labelled once each. The operands 2 and 3 of the failing node
    // count as well, and a second pass would have made it 8.
    EXPECT_EQ(target_->labelled[39], 4);
    // The failure ends Generate before any block reaches the allocation phase.
    EXPECT_EQ(AllocationRuns(), 0);
}

// Five blocks are built, and the sixth in the list is the exit. Labels are made first because the
// jumps in blocks 0 and 1 name blocks that come later.
TEST_F(ForestTest, TheFlowGraphFollowsJumpsSwitchesAndFallThrough) {
    CgCvm* second = factory_->LabelCvm();
    CgCvm* third = factory_->LabelCvm();
    CgCvm* fourth = factory_->LabelCvm();
    // A jump of kind 7 has a condition, so block 0 has two ways out: the target, block 2, and the
    // fall-through into block 1. The target is listed first, hence {2, 1} below.
    factory_->AddStatement(factory_->JumpCvm(7, second, Constant(1)));
    factory_->EndBlock(0);
    // A jump of kind 6 has no condition, so block 1 leads only to block 3 and does not fall
    // through into block 2.
    factory_->AddStatement(factory_->JumpCvm(6, third, nullptr));
    factory_->EndBlock(0);
    factory_->AddStatement(second);
    BeSwitchTable* table = factory_->SwitchTable(2);
    // Cases are added through a separate interface of the table, reached by a cross-cast. The
    // assertion stops the test before a null pointer could be used.
    auto* insert = dynamic_cast<BeSwitchTableInsert*>(table);
    ASSERT_NE(insert, nullptr);
    insert->InsertCase(third, SsValue::FromInt(MaxqScalarType(3), 1));
    insert->InsertCase(fourth, SsValue::FromInt(MaxqScalarType(3), 2));
    // The default shares its target with case 2. Three entries therefore name only two blocks, and
    // the graph must hold two edges.
    insert->InsertDefault(fourth);
    factory_->AddStatement(factory_->SwitchCvm(Int(ik_int), table, Constant(0)));
    factory_->EndBlock(0);
    factory_->AddStatement(third);
    // A statement of kind 11 leaves the function: block 3 goes straight to the exit, block 5,
    // although block 4 follows it.
    factory_->AddStatement(factory_->OperatorCvm(11, PaType::VoidType(), nullptr, nullptr));
    factory_->EndBlock(0);
    factory_->AddStatement(fourth);
    Store(x_, Constant(1));
    // The argument is the weight of the block being closed. It is read back below from the block
    // itself and from its last statement's tree.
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
    // Predecessors are listed by the number of the block they come from: block 1 with its jump,
    // then block 2 with its switch.
    EXPECT_EQ(numbers(blocks[3]->predecessors), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(blocks[4]->weight, 3u);
    EXPECT_EQ(blocks[4]->statements.back().tree->StatementWeight(), 3u);
    // The backward order: the exit first, every block once, each after its
    // successors on the walk.
    std::vector<uint32_t> order = numbers(forest_->BackwardOrder());
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 4, 3, 2, 1, 0}));
}

// A huge function: many blocks joined by jumps back and forth, many
// variables, and one expression nested far deeper than any stack would
// allow a recursive walk. Every step of Generate must cope in linear time.
TEST_F(ForestTest, AHugeFunctionWithADeepExpressionIsGenerated) {
    // With the closing block for the deep expression and the exit, the forest ends up with 4000 +
    // 2 blocks.
    const int kBlocks = 4000;
    const int kDepth = 60000;
    std::vector<CgCvm*> labels;
    for (int i = 0; i < kBlocks; ++i)
        labels.push_back(factory_->LabelCvm());
    for (int i = 0; i < kBlocks; ++i) {
        factory_->AddStatement(labels[i]);
        CgVariableLocation* v = Location(false);
        // Each block computes v = x + i and then x = v, so x carries a value from block to block
        // while every block adds a variable of its own.
        Store(v, T(ADD, Load(x_), Constant(i)));
        Store(x_, Load(v));
        // Odd blocks jump back and even ones forward: 3 goes to 1, 10 goes to 2005. The farthest
        // target is (3998 + 4000) / 2 = 3999, so the index stays inside labels.
        int target = i % 2 ? i / 2 : (i + kBlocks) / 2;
        factory_->AddStatement(factory_->JumpCvm(7, labels[target], Constant(1)));
        factory_->EndBlock(1);
    }
    CgCvm* deep = Load(x_);
    for (int i = 0; i < kDepth; ++i)
        deep = T(NEG, deep);
    Store(x_, deep);
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    const auto& blocks = forest_->Blocks();
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kBlocks + 2));
    EXPECT_EQ(forest_->BackwardOrder().size(), blocks.size());
    // Block 1 jumps back to block 0, since 1 / 2 is 0, and also falls through to block 2. The two
    // edges are distinct.
    EXPECT_EQ(blocks[1]->successors.size(), 2u);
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
    // Labelling must come first and the states after it, since the walk relies on both. The
    // assertion ends the test if labelling fails.
    ASSERT_TRUE(forest_->LabelTrees());
    EXPECT_EQ(target_->labelled.count(67), 0u);
    EXPECT_EQ(Errors([&] { forest_->ComputeStates(); }), "") << "no Illegal state for the skip";
    WalkRecorder walk(*target_);
    forest_->RunPhase(walk);
    // Three statements with a root of kind 47 were added, but only two "end 47" entries appear.
    // The position of the empty statement is still logged, so skipping a tree does not lose its
    // line. The "block 2" entry carries the weight given to EndBlock, and the exit block adds no
    // entry.
    EXPECT_EQ(walk.log, (std::vector<std::string>{
                            "start function", "entry block", "position 1", "end 10", "block 2",
                            "position 2", "position 3", "end 47", "position 4", "end 47",
                            "end function"}));
    // Index 0 is the entry statement and index 1 the store, so the empty statement is at 2.
    const CgForestStatement& empty = forest_->Blocks()[0]->statements[2];
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.LastDebugStatement(), fourth);
}

// --- Liveness ------------------------------------------------------------------------

class LivenessTest : public ForestTest {
protected:
    // Unlike Store, this takes the address node from the caller, so a test can look at its flags
    // later or store through a pointer. A second location makes the target ambiguous. It returns
    // the store of kind 49, not the root above it.
    CgCvm* StoreNode(CgVariableLocation* location, CgCvm* address, CgCvm* value,
                     CgVariableLocation* second = nullptr) {
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(location);
        if (second)
            set->Insert(second);
        CgCvm* store =
            factory_->AssignCvm(49, false, Int(ik_int), Int(ik_int), set, address, value);
        factory_->AddStatement(factory_->OperatorCvm(47, Int(ik_int), store, nullptr));
        return store;
    }
    void Compute() {
        // Liveness travels along the edges between blocks, so the flow graph must be built first,
        // and the test must have closed its last block before calling this.
        forest_->BuildFlowGraph();
        CgLiveness::ComputeLiveness(*forest_, forest_->LocationLookup());
    }
    const CgLocationSet& EntryLive() const { return forest_->Blocks()[0]->liveIn; }
};

// The flags sit on the address nodes. FlagA is expected on one that the store writes through,
// FlagB on an access after which the value is not needed. For x = 1; x = 2; y = x, the value dies
// at the first write and at the read.
TEST_F(LivenessTest, TheFirstOfTwoWritesWithoutAReadIsWhereTheValueDies) {
    CgVariableLocation* y = Location(false);
    CgCvm* first = Address(x_);
    CgCvm* second = Address(x_);
    StoreNode(x_, first, Constant(1));
    StoreNode(x_, second, Constant(2));
    CgCvm* load = Load(x_);
    Store(y, load);
    factory_->EndBlock(0);
    Compute();
    EXPECT_TRUE(first->FlagA());
    EXPECT_TRUE(first->FlagB()) << "overwritten before any read";
    EXPECT_TRUE(second->FlagA());
    EXPECT_FALSE(second->FlagB()) << "read afterwards";
    EXPECT_TRUE(load->First()->FlagB()) << "the last read of a value dead at the exit";
    EXPECT_FALSE(EntryLive().Contains(x_)) << "written before it is read";
    EXPECT_TRUE(forest_->BackwardOrder().front()->liveIn.IsEmpty()) << "the exit block";
}

// The store may hit x or y, and neither is certain to be overwritten. Their old values can still
// reach the reads in the next statement, so both stay live at the entry. The pointer p is live
// because its load has no earlier write, while z is only written.
TEST_F(LivenessTest, AStoreThroughAPointerToTwoVariablesKeepsBothLive) {
    CgVariableLocation* y = Location(false);
    CgVariableLocation* p = Location(false);
    CgVariableLocation* z = Location(false);
    StoreNode(x_, Load(p), Constant(1), y);
    Store(z, factory_->OperatorCvm(14, Int(ik_int), Load(x_), Load(y)));
    factory_->EndBlock(0);
    Compute();
    EXPECT_TRUE(EntryLive().Contains(x_));
    EXPECT_TRUE(EntryLive().Contains(y));
    EXPECT_TRUE(EntryLive().Contains(p));
    EXPECT_FALSE(EntryLive().Contains(z));
}

TEST_F(LivenessTest, AValueLivesAcrossALoopBackEdge) {
    // block 0: x = 1;  block 1 (loop): y = x; x = y; jump to block 1 while y.
    CgVariableLocation* y = Location(false);
    Store(x_, Constant(1));
    factory_->EndBlock(0);
    CgCvm* head = factory_->LabelCvm();
    factory_->AddStatement(head);
    // Kept apart from the statement so that the flag on its address can be checked: x dies at this
    // read, because the store below replaces it in the same iteration.
    CgCvm* read = Load(x_);
    Store(y, read);
    CgCvm* written = Address(x_);
    StoreNode(x_, written, Load(y));
    // A conditional jump back to the label gives the block itself as a successor. The x written at
    // its end is read again at its start, which is why that write must not count as dead.
    factory_->AddStatement(factory_->JumpCvm(8, head, Load(y)));
    factory_->EndBlock(1);
    Compute();
    const CgForestBlock& loop = *forest_->Blocks()[1];
    EXPECT_TRUE(loop.liveIn.Contains(x_)) << "read before it is written, and live round the loop";
    EXPECT_FALSE(loop.liveIn.Contains(y));
    EXPECT_TRUE(read->First()->FlagB()) << "the value read is overwritten afterwards";
    EXPECT_FALSE(written->FlagB()) << "x is live at the loop's exit";
}

// The store's whole flag is judged past the address's conversions; the
// liveness and the assigned variable must find the variable there too, or the
// variable's live range would start only at its first read.
TEST_F(LivenessTest, AWholeStoreThroughAConvertedAddressDefinesTheVariable) {
    CgVariableLocation* y = Location(false);
    CgCvm* written = Address(x_);
    // A conversion from the address's type to the same type changes no value but puts a node
    // between the store and the variable. A check of the store's first operand alone would find
    // the cast.
    CgCvm* converted = new CgCastCvm(written->Parst(), written->Parst(), written);
    CgCvm* store = StoreNode(x_, converted, Constant(1));
    Store(y, Load(x_));
    factory_->EndBlock(0);
    Compute();
    // The result is the variable node under the conversion, not the cast itself.
    EXPECT_EQ(store->AssignedVariable(), written);
    EXPECT_TRUE(written->FlagA());
    EXPECT_FALSE(written->FlagB()) << "read afterwards";
    EXPECT_FALSE(EntryLive().Contains(x_)) << "written before it is read";
}

// --- Parameter moves -------------------------------------------------------------------

class ParameterMovesTest : public ForestTest {
protected:
    // The move destination = source of a parameter statement.
    void Move(CgVariableLocation* destination, CgVariableLocation* source) {
        // The tree has the same shape as an ordinary store of a load, which lets Destinations find
        // the written variable two operands below the root.
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(destination);
        CgCvm* statement = factory_->OperatorCvm(
            47, Int(ik_int),
            factory_->AssignCvm(49, false, Int(ik_int), Int(ik_int), set, Address(destination),
                                Load(source)),
            nullptr);
        // The tree enters through AddParameterStatement rather than the factory's AddStatement, so
        // its parent links are set here before the forest receives it.
        CgCvm::SetParentLinks(statement);
        forest_->AddParameterStatement(statement);
    }
    // The statement location = *copy, returning the store.
    CgCvm* StoreOfLoad(CgVariableLocation* location, CgVariableLocation* source) {
        // The new statement is found as the last one of the last block, so the caller must do this
        // before closing the block or adding anything else.
        Store(location, Load(source));
        return forest_->Blocks().back()->statements.back().tree->First();
    }
    // The destinations of the parameter statements in order; null for a
    // disabled one.
    std::vector<CgVariableLocation*> Destinations() const {
        std::vector<CgVariableLocation*> out;
        const auto& statements = forest_->Blocks()[0]->statements;
        // Starts at 1 because index 0 holds the entry statement; the parameter statements follow
        // it directly.
        for (uint32_t i = 1; i <= forest_->ParameterStatementCount(); ++i) {
            const CgForestStatement& statement = statements[i];
            // The flag is tested before the tree is followed: a disabled move has its store in
            // detachedOperand and no longer under the root.
            out.push_back(statement.disabled ? nullptr
                                             : statement.tree->First()->First()->VariableLocation());
        }
        return out;
    }
};

// The moves are added in the reverse of the order wanted. Saving registers to memory must come
// first, because a later move into a register could destroy a parameter that still waits there.
TEST_F(ParameterMovesTest, RegisterParametersAreSavedBeforeTheyAreOverwritten) {
    CgVariableLocation* d2 = Location(true);
    CgVariableLocation* d3 = Location(true);
    CgVariableLocation* m1 = Location(false);
    CgVariableLocation* m4 = Location(false);
    Move(m4, Location(false)); // memory to memory: dropped
    Move(d3, Location(true));  // register to register
    Move(d2, Location(true));  // register to register
    Move(m1, Location(true));  // register to memory
    factory_->EndBlock(0);
    forest_->OrderParameterMoves();
    EXPECT_EQ(Destinations(), (std::vector<CgVariableLocation*>{m1, d2, d3, nullptr}));
    // Four moves fill the indexes 1 to 4, and the dropped one ends up at 4. Its root is empty, but
    // the store is kept aside so that a later pass can bring it back.
    const CgForestStatement& last = forest_->Blocks()[0]->statements[4];
    EXPECT_TRUE(last.IsEmpty());
    ASSERT_NE(last.detachedOperand, nullptr);
    EXPECT_EQ(last.detachedOperand->First()->VariableLocation(), m4);
    // The next pass starts again from the enabled statements in index order.
    forest_->SortParameterMoves();
    // The destinations were created in the order d2, d3, m1, m4, and that is the order expected
    // now, not the one in which the moves were added. The dropped move to m4 is enabled again.
    EXPECT_EQ(Destinations(), (std::vector<CgVariableLocation*>{d2, d3, m1, m4}));
}

// Loads from memory to a register come after the other two classes: they empty no register and
// could overwrite one still to be saved. Within the dropped group the order is reversed, so mB,
// added second, precedes mA.
TEST_F(ParameterMovesTest, MovesGroupByClassAndDroppedMovesGoLastTheLaterFirst) {
    CgVariableLocation* mA = Location(false);
    CgVariableLocation* mB = Location(false);
    CgVariableLocation* r4 = Location(true);
    CgVariableLocation* m1 = Location(false);
    CgVariableLocation* d2 = Location(true);
    Move(mA, Location(false)); // memory to memory: dropped
    Move(mB, Location(false)); // memory to memory: dropped
    Move(r4, Location(false)); // memory to register
    Move(m1, Location(true));  // register to memory
    Move(d2, Location(true));  // register to register
    factory_->EndBlock(0);
    forest_->OrderParameterMoves();
    EXPECT_EQ(Destinations(), (std::vector<CgVariableLocation*>{m1, d2, r4, nullptr, nullptr}));
    const auto& statements = forest_->Blocks()[0]->statements;
    std::vector<CgVariableLocation*> dropped;
    // Five moves, three of them kept, leave the indexes 4 and 5 for the dropped ones.
    for (uint32_t i = 4; i <= 5; ++i) {
        ASSERT_NE(statements[i].detachedOperand, nullptr);
        dropped.push_back(statements[i].detachedOperand->First()->VariableLocation());
    }
    EXPECT_EQ(dropped, (std::vector<CgVariableLocation*>{mB, mA}));
}

TEST_F(ParameterMovesTest, ACopyOfAStackParameterReadOnceIsReplacedByTheParameter) {
    // The same trees are built twice, so the only difference between the runs is the answer of
    // AllowsParameterCopyPropagation.
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        target_->propagate = allowed;
        BeForestSettings settings;
        settings.optimizationLevel = 3;
        // The old forest is destroyed before the new one is made. With the second reset alone, the
        // argument would be evaluated first and both forests would exist at once.
        forest_.reset();
        forest_.reset(factory_->CreateForest(
            FunctionSymbol("g", FunctionType(PaType::VoidType(), {})), new TestStatement(1),
            settings));
        CgVariableLocation* parameter = Location(false);
        CgVariableLocation* copy = Location(true);
        // Taken now because the location may be gone after the propagation, when only its index
        // can still be used to ask the table.
        uint32_t copyIndex = copy->Index();
        CgVariableLocation* y = Location(false);
        Move(copy, parameter);
        CgCvm* store = StoreOfLoad(y, copy);
        factory_->EndBlock(0);
        forest_->PropagateParameterCopies();
        const CgForestStatement& move = forest_->Blocks()[0]->statements[1];
        CgCvm* read = store->Second();
        ASSERT_EQ(read->Kind(), 48);
        if (!allowed) {
            EXPECT_FALSE(move.IsEmpty());
            EXPECT_EQ(read->First()->VariableLocation(), copy);
            continue;
        }
        EXPECT_TRUE(move.IsEmpty()) << "the move is gone";
        EXPECT_EQ(read->First()->VariableLocation(), parameter);
        // Both descriptions of the load must change together: the address operand and the set of
        // locations it may read. A stale set would still name the removed copy.
        EXPECT_TRUE(read->FirstLocationSet()->Contains(parameter));
        EXPECT_EQ(forest_->VariableTable().LocationAt(copyIndex), nullptr) << "the copy is gone";
    }
}

// Sets can be shared between nodes, so the replacement gives the load a new set and leaves the old
// one as it was. The old pointer is kept to show that it still holds x_ and not y.
TEST_F(ParameterMovesTest, ReplacingALocationCopiesTheSetsThatHoldIt) {
    CgVariableLocation* p = Location(false);
    CgCvm* load = Load(x_);
    CgLocationSet* before = load->FirstLocationSet();
    Store(p, load);
    factory_->EndBlock(0);
    CgVariableLocation* y = Location(false);
    forest_->ReplaceLocation(x_, y);
    CgLocationSet* after = load->FirstLocationSet();
    EXPECT_NE(after, before) << "the shared set is left alone";
    EXPECT_TRUE(before->Contains(x_));
    EXPECT_FALSE(after->Contains(x_));
    EXPECT_TRUE(after->Contains(y));
}

// --- Common subexpressions -----------------------------------------------------------------

class CseTest : public ForestTest {
protected:
    // A use of the temporary holding the expression.
    CgCvm* Use(CgVariableLocation* temporary, CgCvm* expression, uint32_t number = 0,
               int32_t kind = 63) {
        // The node has the temporary's address as its first operand and the expression as its
        // second, so it can later become either a load of the temporary or the expression alone.
        // The kind is 63 unless the caller asks for another.
        BeLocationSet* set = factory_->NewLocationSet();
        set->Insert(temporary);
        return factory_->IndCvm(kind, false, Int(ik_int), Int(ik_int), set, Address(temporary),
                                expression, number);
    }
    // The statement location = value, returning the store.
    CgCvm* StoreOf(CgVariableLocation* location, CgCvm* value) {
        Store(location, value);
        return forest_->Blocks().back()->statements.back().tree->First();
    }
};

// A use has three forms: the original node with both operands, a load of the temporary, and the
// plain expression. Whatever a form takes out of the tree has its references parked, and going
// back must restore the same nodes and reference sets.
TEST_F(CseTest, TheLoadFormAndBackRestoreTreeAndReferences) {
    CgVariableLocation* t = Location(false);
    CgVariableLocation* y = Location(false);
    CgCvm* expression = Load(x_);
    CgCvm* use = Use(t, expression);
    CgCvm* address = use->First();
    CgCvm* store = StoreOf(y, use);
    factory_->EndBlock(0);
    CgCvm* read = expression->First();
    // These are copies of the sets, taken before any change, so that the final comparison covers
    // every reference and not just their number.
    CgReferenceSet tBefore = t->References();
    CgReferenceSet xBefore = x_->References();

    CgCseValue value;
    value.AddUse(use);
    EXPECT_EQ(value.location, t);
    CgCseUse& record = *value.Uses().front();
    EXPECT_TRUE(record.IsLive());
    record.MakeLoad();
    ASSERT_TRUE(record.InLoadForm());
    EXPECT_EQ(store->Second()->Kind(), 48);
    EXPECT_EQ(store->Second()->First(), address);
    EXPECT_EQ(record.CurrentExpression(), expression);
    EXPECT_EQ(x_->ParkedReferences().count(read), 1u) << "the expression is out of the tree";
    EXPECT_EQ(x_->References().count(read), 0u);

    // The roles swap: the expression is in the tree again and its references are active, while the
    // address of t is now the part left out and parked.
    record.ToPlainForm();
    EXPECT_EQ(store->Second(), expression);
    EXPECT_EQ(t->ParkedReferences().count(address), 1u);
    EXPECT_EQ(x_->References(), xBefore);

    record.ToCseForm();
    EXPECT_EQ(store->Second(), use);
    EXPECT_EQ(use->First(), address);
    EXPECT_EQ(use->Second(), expression);
    EXPECT_EQ(expression->Parent(), use);
    EXPECT_EQ(t->References(), tBefore);
    EXPECT_EQ(x_->References(), xBefore);
    EXPECT_TRUE(t->ParkedReferences().empty());
    EXPECT_TRUE(x_->ParkedReferences().empty());
    value.Release();
}

// A definition directly under a statement root has no reader above it. In the plain form nothing
// has to be computed there, so the root's operand becomes null and the expression's references are
// parked.
TEST_F(CseTest, ADroppedDefinitionLeavesItsParentsSideEmpty) {
    CgVariableLocation* t = Location(false);
    BeLocationSet* set = factory_->NewLocationSet();
    set->Insert(t);
    CgCvm* expression = Load(x_);
    auto* definition = new CgCseCvm(64, false, Int(ik_int), 3, static_cast<CgLocationSet*>(set),
                                    Address(t), expression, 0);
    factory_->AddStatement(factory_->OperatorCvm(47, Int(ik_int), definition, nullptr));
    factory_->EndBlock(0);
    CgCvm* root = forest_->Blocks()[0]->statements.back().tree;
    CgCseValue value;
    value.AddDefinition(definition);
    // In memory form the definition is an ordinary store, kind 49, of the same expression into t.
    value.AllToMemory();
    ASSERT_EQ(root->First()->Kind(), 49);
    EXPECT_EQ(root->First()->Second(), expression);
    value.AllToPlain();
    EXPECT_EQ(root->First(), nullptr);
    EXPECT_EQ(x_->ParkedReferences().count(expression->First()), 1u);
    value.AllToCseForm();
    EXPECT_EQ(root->First(), definition);
    EXPECT_EQ(definition->Second(), expression);
    EXPECT_TRUE(x_->ParkedReferences().empty());
    value.Release();
}

// A temporary used once saves nothing, so its value is computed in place. With two uses the
// expression would be computed twice, and the value is kept in some form.
TEST_F(CseTest, AValueUsedOnceIsRecomputedAndOneUsedTwiceIsKept) {
    CgVariableLocation* once = Location(false);
    CgVariableLocation* twice = Location(false);
    CgVariableLocation* y = Location(false);
    CgCvm* single = Use(once, Load(x_));
    Store(y, single);
    Store(y, Use(twice, Load(x_)));
    Store(y, Use(twice, Load(x_)));
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    const auto& values = forest_->CseTable().Values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->location, once);
    EXPECT_EQ(values[0]->state, CgCseTable::kRecomputed);
    EXPECT_EQ(values[1]->location, twice);
    EXPECT_NE(values[1]->state, CgCseTable::kRecomputed);
    EXPECT_EQ(forest_->Blocks()[0]->statements[1].tree->First()->Second(), single)
        << "the trees are back in the optimizer's form";
}

// The first store nests c inside b inside a. The second has e inside d, and e is used again on its
// own in the third.
TEST_F(CseTest, InnerValuesComeFirstAndFlattenKeepsTheInnermostNestedUses) {
    CgVariableLocation* a = Location(false);
    CgVariableLocation* b = Location(false);
    CgVariableLocation* c = Location(false);
    CgVariableLocation* y = Location(false);
    CgCvm* innermost = Use(c, Load(x_));
    CgCvm* middle = Use(b, innermost);
    CgCvm* outer = Use(a, middle);
    CgCvm* store = StoreOf(y, outer);
    // A value met first inside another one's node.
    CgVariableLocation* d = Location(false);
    CgVariableLocation* e = Location(false);
    Store(y, Use(d, factory_->OperatorCvm(14, Int(ik_int), Use(e, Load(x_)), Load(x_))));
    Store(y, Use(e, Load(x_)));
    factory_->EndBlock(0);
    // Done before collecting: the use of a wraps the use of b directly and is removed, so a has no
    // value in the list below. The use of e stays under d because an operator stands between them.
    forest_->CseTable().Flatten();
    EXPECT_EQ(store->Second(), middle) << "only the outermost goes";
    EXPECT_EQ(middle->Second(), innermost);
    forest_->CseTable().Collect();
    std::vector<CgVariableLocation*> order;
    for (const auto& value : forest_->CseTable().Values())
        order.push_back(value->location);
    EXPECT_EQ(order, (std::vector<CgVariableLocation*>{c, b, e, d}));
    // Index 2 is e, with one use inside d's expression and one in the last statement. Meeting it
    // again adds a use to the same value instead of a second entry.
    EXPECT_EQ(forest_->CseTable().Values()[2]->Uses().size(), 2u);
}

// --- Phases ------------------------------------------------------------------------------

TEST(PhasePathTest, OperandResultsAreWalkedAndFoundByPathCode) {
    CgRewriteNode leafA{nullptr, nullptr, 1};
    CgRewriteNode leafB{nullptr, nullptr, 2};
    CgRewriteNode inner{&leafA, nullptr, 3};
    CgRewriteNode first{&inner, &leafB, 4};
    std::vector<std::pair<CgRewriteNode*, uint32_t>> walk;
    // Codes number the nodes like a binary heap: the root is 1, and a node with code c gives 2c to
    // its first link and 2c + 1 to its second. So inner is 2, leafB 3, and leafA, the first link
    // of inner, 4.
    CgWalkOperandResults(&first, walk);
    // first, then its second link's subtree, then its first link's.
    std::vector<std::pair<CgRewriteNode*, uint32_t>> expected = {
        {&first, 1}, {&leafB, 3}, {&inner, 2}, {&leafA, 4}};
    EXPECT_EQ(walk, expected);
    // Looking up a code must invert the walk. Code 4 is binary 100: after the leading one, each
    // zero takes a first link, which leads through inner to leafA.
    for (auto [node, code] : walk)
        EXPECT_EQ(CgLocateOperandResult(&first, code), node) << code;
}

TEST_F(ForestTest, APathDeeperThanThirtyLevelsIsReportedAndTheWalkEnds) {
    // Forty nodes in a line of first links double the code at every step. Thirty steps below the
    // root it is 2 to the power 30, and the chain goes on beyond that.
    std::vector<CgRewriteNode> chain(40);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i] = CgRewriteNode{&chain[i + 1], nullptr, 0};
    chain.back() = CgRewriteNode{nullptr, nullptr, 0};
    std::vector<std::pair<CgRewriteNode*, uint32_t>> walk;
    EXPECT_EQ(Errors([&] { CgWalkOperandResults(&chain[0], walk); }),
              "[CgDriver]: Illegal arg-path");
    // The root and thirty levels below it make 31 entries at most; the nodes deeper down must not
    // be added after the report.
    EXPECT_LE(walk.size(), 31u);
}

TEST_F(ForestTest, LiveRangesAndDebugNotesFollowTheVariables) {
    // This variable gets a symbol, unlike those from Location, because the test follows its debug
    // notes.
    PaSymbol* symbol = VariableSymbol("v", Int(ik_int));
    auto* v = static_cast<CgVariableLocation*>(
        factory_->NewVariableLocation(Int(ik_int), false, symbol, 0, false));
    // Each statement hands on the notes made since the one before.
    for (int line = 2; line <= 4; ++line) {
        factory_->AddDebugStatement(new TestStatement(line), BeImmutableLocationSet());
        if (line == 2)
            Store(v, Constant(1));
        else if (line == 3)
            Store(x_, Load(v));
        else
            Store(x_, Constant(2));
    }
    factory_->EndBlock(0);
    bool result = false;
    EXPECT_EQ(Generate(result), "");
    EXPECT_TRUE(result);
    // Points: 1 the block, 2 the write of v, 3 the write of x (v dies there).
    EXPECT_EQ(v->RangeStart(), 2u);
    EXPECT_EQ(v->RangeEnd(), 3u);
    ASSERT_TRUE(v->IsFrame());
    int32_t cfa = 0;
    int32_t fromFramePointer = 0;
    v->CfaOffset(cfa);
    v->FrameOffset(fromFramePointer);
    // v comes to live in the frame, and is gone after its last read.
    std::vector<std::pair<int32_t, int32_t>> expected = {{CgCodegenPhase::kFrameNote, cfa},
                                                         {CgCodegenPhase::kGoneNote, 0}};
    // The whole list is compared, so a repeated or additional note would fail the test as well.
    // The frame note must carry the offset that CfaOffset reports.
    EXPECT_EQ(target_->notes, expected);
}

} // namespace
