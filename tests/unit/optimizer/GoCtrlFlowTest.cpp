// The control flow of a function: blocks cut from the statement list, their
// successors and predecessors, the dominator, post-dominator and loop trees,
// the jump clean-ups, tail merging and the final layout.

#include "optimizer/FlowTestSupport.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

class GoCtrlFlowTest : public FlowTest {
protected:
    // Jump clean-ups until nothing more becomes unreachable, new trees.
    void Clean(GoCtrlFlow& flow) {
        do
            flow.JumpOptimize(false, true);
        while (flow.RemoveUnreachable(*function_));
        flow.RebuildTrees();
    }
    GoExprCvm* Set(GoVar* v, int64_t value) { return Store(v, Const(value, S16())); }
};

TEST_F(GoCtrlFlowTest, ABodyWithoutJumpsGetsTheEntryAndTheExitBlock) {
    GoVar* x = Variable(S16(), true, "x");
    Statement(Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    EXPECT_EQ(Blocks(), "B0[10 48 6>B1] B1[0 11]");
    EXPECT_EQ(function_->Statements().First(), nullptr) << "the body moved into the blocks";
    EXPECT_EQ(flow.BlockCount(), 2u);
    EXPECT_EQ(Block(0)->Successors(), 1);
    EXPECT_EQ(Block(1)->Successors(), 0);
    EXPECT_EQ(Block(0)->PredecessorCount(), 0);
    EXPECT_EQ(Block(1)->PredecessorCount(), 1);
    EXPECT_EQ(function_->Entry(), entry_);
    for (GoBasicBlock* b = flow.FirstBlock(); b; b = b->Next()) {
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it))
            EXPECT_EQ(it.current->Block(), b) << "every statement points back to its block";
    }
}

TEST_F(GoCtrlFlowTest, BlocksEndInJumps) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* blocks;
    };
    Case cases[] = {
        // if (c) x = 1;  A goto to a new label gives the fall-through.
        {"if",
         [&] {
             GoLabelCvm* end = GoCvm::NewLabel();
             Jump(GoCvm::kJumpIfFalse, Load(c), end);
             Statement(Set(x, 1));
             AddLabel(end);
             Exit();
         },
         "B0[10 7>B2 6>B1] B1[0 48 6>B2] B2[0 6>B3] B3[0 11]"},
        // A conditional jump followed by a goto keeps it; what follows a
        // goto up to the next label is never reached and goes.
        {"jump and goto",
         [&] {
             GoLabelCvm* a = GoCvm::NewLabel();
             GoLabelCvm* b = GoCvm::NewLabel();
             Jump(GoCvm::kJumpIfTrue, Load(c), a);
             Goto(b);
             Statement(Set(x, 5));
             AddLabel(a);
             Statement(Set(x, 1));
             AddLabel(b);
             Exit();
         },
         "B0[10 8>B1 6>B2] B1[0 48 6>B2] B2[0 6>B3] B3[0 11]"},
        // Every function exit becomes a goto to the one exit label.
        {"two returns",
         [&] {
             GoLabelCvm* a = GoCvm::NewLabel();
             Jump(GoCvm::kJumpIfTrue, Load(c), a);
             Add(GoCvm::NewReturnValue(Load(x)));
             Exit();
             AddLabel(a);
             Exit();
             Exit();
         },
         "B0[10 8>B2 6>B1] B1[0 47 6>B3] B2[0 6>B3] B3[0 11]"},
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        c = Variable(S16(), true, "c");
        x = Variable(S16(), true, "x");
        test.body();
        Flow();
        EXPECT_EQ(Blocks(), test.blocks);
        EXPECT_EQ(Block(0)->Successors(), 2);
    }
}

TEST_F(GoCtrlFlowTest, SuccessorsAndPredecessorsInOrder) {
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, Load(c), end);
    Statement(Set(x, 1));
    AddLabel(end);
    Exit();
    Flow();
    GoSuccessorIterator successors(Block(0));
    EXPECT_EQ(successors.Current(), Block(1)) << "the goto's target first";
    EXPECT_EQ(successors.Next(), Block(2)) << "then the conditional jump's";
    EXPECT_EQ(successors.Next(), nullptr);
    GoSuccessorIterator fresh = Block(0)->SuccessorBegin();
    EXPECT_EQ(fresh.Current(), Block(1));
    EXPECT_EQ(fresh.Next(), Block(2));
    EXPECT_EQ(Block(2)->PredecessorCount(), 2);
    GoPredecessorIterator predecessors(Block(2));
    EXPECT_EQ(predecessors.Current(), Block(0));
    EXPECT_EQ(predecessors.Next(), Block(1));
    EXPECT_EQ(predecessors.Next(), nullptr);
}

TEST_F(GoCtrlFlowTest, TheLastRootOfABlockMustBeAJump) {
    GoBasicBlock block(0);
    block.PushBack(GoCvm::NewLabel());
    EXPECT_EQ(Errors([&] { block.Successors(); }), "[GoBasicBlock::Successors]: Illegal CVM");
    block.Clear();
}

TEST_F(GoCtrlFlowTest, AListThatDoesNotStartWithTheEntryIsIllegal) {
    GoCtrlFlow flow(Maker(), *function_->Settings());
    GoCvmList list;
    list.PushBack(GoCvm::NewLabel());
    list.PushBack(GoCvm::NewPlainRoot());
    EXPECT_EQ(Errors([&] { flow.Build(list); }), "[GoCtrlFlow::Build]: Illegal CVM");
    EXPECT_EQ(flow.BlockCount(), 0u);
    EXPECT_EQ(Errors([&] { flow.RemoveUnreachable(*function_); }),
              "[GoBasicBlock::remove_unreachable_code]: Illegal block")
        << "no entry block";
    list.Clear();
}

TEST_F(GoCtrlFlowTest, AWhileLoopIsLoopOneInsideTheOutermostLoop) {
    // while (c) x = 1;  as the builder makes it.
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    While(c, Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    flow.RebuildTrees();
    ASSERT_EQ(Blocks(), "B0[10 6>B1] B1[0 7>B3 6>B2] B2[0 48 6>B1] B3[0 6>B4] B4[0 11]");
    GoBasicBlock* b[5];
    for (int i = 0; i < 5; ++i)
        b[i] = Block(i);

    GoLoop* outermost = flow.LoopTree();
    ASSERT_NE(outermost, nullptr);
    EXPECT_EQ(outermost->Number(), 2);
    EXPECT_EQ(outermost->Header(), b[0]);
    GoLoop* loop = b[1]->Loop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Number(), 1);
    EXPECT_EQ(loop->Parent(), outermost);
    EXPECT_EQ(outermost->FirstChild(), loop);
    EXPECT_EQ(b[2]->Loop(), loop);
    for (int i : {0, 3, 4})
        EXPECT_EQ(b[i]->Loop(), outermost) << i;
    EXPECT_TRUE(b[1]->IsLoopHeader());
    EXPECT_FALSE(b[2]->IsLoopHeader());
    EXPECT_EQ(b[1]->NextInLoop(), b[2]);
    EXPECT_EQ(b[2]->NextInLoop(), nullptr);
    EXPECT_EQ(b[0]->NextInLoop(), b[3]);
    EXPECT_EQ(b[3]->NextInLoop(), b[4]);

    EXPECT_TRUE(GoBasicBlock::Dominates(b[1], b[2]));
    EXPECT_TRUE(GoBasicBlock::Dominates(b[1], b[4]));
    EXPECT_FALSE(GoBasicBlock::Dominates(b[2], b[3]));
    EXPECT_EQ(b[3]->ImmediateDominator(), b[1]);
    EXPECT_EQ(b[0]->ImmediateDominator(), nullptr);
    EXPECT_EQ(GoBasicBlock::CommonDominator(b[2], b[3]), b[1]);
    EXPECT_TRUE(GoBasicBlock::PostDominates(b[3], b[1]));
    EXPECT_FALSE(GoBasicBlock::PostDominates(b[2], b[1]));
    EXPECT_EQ(b[2]->ImmediatePostDominator(), b[1]);
    EXPECT_EQ(GoBasicBlock::CommonPostDominator(b[0], b[2]), b[1]);
    EXPECT_EQ(b[0]->DominatorOrderNumber(), 0);
    EXPECT_EQ(b[1]->DominatorOrderNumber(), -1);
    EXPECT_LT(b[2]->DominatorOrderNumber(), b[1]->DominatorOrderNumber());
    // Depth-first orders from the entry and from the exit.
    EXPECT_EQ(b[0]->NextFromEntry(), b[1]);
    EXPECT_EQ(b[4]->NextFromExit(), b[3]);
}

TEST_F(GoCtrlFlowTest, NestedLoopsNestInTheLoopTree) {
    // while (c) { while (d) x = 1; }
    GoVar* c = Variable(S16(), true, "c");
    GoVar* d = Variable(S16(), true, "d");
    GoVar* x = Variable(S16(), true, "x");
    GoLabelCvm* outerTop = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* outerEnd = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, Load(c), outerEnd);
    GoLabelCvm* innerTop = AddLabel(GoCvm::NewLabel());
    GoLabelCvm* innerEnd = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfFalse, Load(d), innerEnd);
    Statement(Set(x, 1));
    Goto(innerTop);
    AddLabel(innerEnd);
    Goto(outerTop);
    AddLabel(outerEnd);
    Exit();
    GoCtrlFlow& flow = Flow();
    flow.RebuildTrees();
    GoLoop* outer = outerTop->Block()->Loop();
    GoLoop* inner = innerTop->Block()->Loop();
    EXPECT_EQ(inner->Number(), 1) << "inner loops are found first";
    EXPECT_EQ(outer->Number(), 2);
    EXPECT_EQ(inner->Parent(), outer);
    EXPECT_EQ(outer->Parent(), flow.LoopTree());
    EXPECT_EQ(flow.LoopTree()->Number(), 3);
    EXPECT_EQ(innerEnd->Block()->Loop(), outer) << "the inner loop's exit is in the outer loop";
}

TEST_F(GoCtrlFlowTest, ConstantConditionsAreDecided) {
    struct Case {
        int32_t kind;
        int64_t value;
        bool taken;
    };
    for (Case test : {Case{GoCvm::kJumpIfTrue, 1, true}, Case{GoCvm::kJumpIfTrue, 0, false},
                      Case{GoCvm::kJumpIfFalse, 0, true}, Case{GoCvm::kJumpIfFalse, 1, false}}) {
        SCOPED_TRACE(test.kind * 10 + test.value);
        TearDown();
        SetUp();
        GoVar* x = Variable(S16(), true, "x");
        GoVar* y = Variable(S16(), true, "y");
        GoLabelCvm* target = GoCvm::NewLabel();
        Jump(test.kind, Const(test.value, S16()), target);
        Statement(Set(x, 1));
        AddLabel(target);
        GoRootCvm* last = Statement(Set(y, 2));
        Exit();
        GoCtrlFlow& flow = Flow();
        GoBasicBlock* targetBlock = target->Block();
        Clean(flow);
        EXPECT_EQ(Blocks(), test.taken ? "B0[10 48 6>B1] B1[0 11]" : "B0[10 48 48 6>B1] B1[0 11]");
        EXPECT_EQ(last->Block(), flow.FirstBlock());
        EXPECT_EQ(flow.ResolveMerged(targetBlock), flow.FirstBlock());
    }
}

TEST_F(GoCtrlFlowTest, AChainOfEmptyBlocksCollapses) {
    // if (volatile v) goto L1; goto L3;  L1: goto L2;  L2: goto L3;  L3: x = 1;
    GoVar* v = Variable(Volatile(S16()), true, "v");
    GoVar* x = Variable(S16(), true, "x");
    GoLabelCvm* l1 = GoCvm::NewLabel();
    GoLabelCvm* l2 = GoCvm::NewLabel();
    GoLabelCvm* l3 = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, Load(v), l1);
    Goto(l3);
    AddLabel(l1);
    Goto(l2);
    AddLabel(l2);
    Goto(l3);
    AddLabel(l3);
    Statement(Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    ASSERT_EQ(Blocks(), "B0[10 8>B1 6>B3] B1[0 6>B2] B2[0 6>B3] B3[0 48 6>B4] B4[0 11]");
    Clean(flow);
    // The volatile read keeps the conditional jump, which now jumps to the
    // final target.
    EXPECT_EQ(Blocks(), "B0[10 8>B1 6>B1] B1[0 48 6>B2] B2[0 11]");
    EXPECT_EQ(GoCheckTree(flow.FirstBlock()->Last()), "");
}

TEST_F(GoCtrlFlowTest, SwitchesAreDecidedOrDropped) {
    GoVar* s = Variable(S16(), true, "s");
    GoVar* a = Variable(S16(), true, "a");
    GoVar* b = Variable(S16(), true, "b");
    for (bool constant : {true, false}) {
        SCOPED_TRACE(constant);
        TearDown();
        SetUp();
        s = Variable(S16(), true, "s");
        a = Variable(S16(), true, "a");
        b = Variable(S16(), true, "b");
        GoLabelCvm* one = GoCvm::NewLabel();
        GoLabelCvm* two = GoCvm::NewLabel();
        GoLabelCvm* other = GoCvm::NewLabel();
        // switch (2) { case 1: a = 1; case 2: b = 2; }  or a switch on s
        // whose cases all go to the default.
        GoSwitchCvm* sw = GoCvm::NewSwitch(other, constant ? static_cast<GoExprCvm*>(Const(2, S16()))
                                                           : Load(s));
        for (int64_t value : {1, 2}) {
            std::unique_ptr<GoConstCvm> key(Const(value, S16()));
            sw->AddCase(key->Value(), constant ? (value == 1 ? one : two) : other);
        }
        Add(sw);
        AddLabel(one);
        Statement(Set(a, 1));
        AddLabel(two);
        Statement(Set(b, 2));
        AddLabel(other);
        Exit();
        GoCtrlFlow& flow = Flow();
        EXPECT_EQ(Block(0)->Successors(), 3);
        Clean(flow);
        GoRootCvm* first = flow.FirstBlock()->First();
        if (constant) {
            EXPECT_EQ(Blocks(), "B0[10 48 6>B1] B1[0 11]");
            EXPECT_EQ(first->Next()->Op1()->AsIndExpr()->Variable(), b) << "case 2 is taken";
        } else {
            EXPECT_EQ(Blocks(), "B0[10 6>B1] B1[0 11]");
        }
    }
}

TEST_F(GoCtrlFlowTest, ProtectedBlocksAreNotMerged) {
    GoVar* x = Variable(S16(), true, "x");
    GoLabelCvm* next = GoCvm::NewLabel();
    Goto(next);
    AddLabel(next);
    Statement(Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    next->Block()->SetMark(0, 1);
    EXPECT_FALSE(flow.JumpOptimize(true, true)) << "the mark is kept";
    EXPECT_EQ(Blocks(), "B0[10 6>B1] B1[0 48 6>B2] B2[0 11]");
    EXPECT_TRUE(flow.JumpOptimize(false, true)) << "the mark is cleared";
    EXPECT_EQ(Blocks(), "B0[10 48 6>B2] B1[0] B2[0 11]");
}

class GoTailMergeTest : public GoCtrlFlowTest {
protected:
    // if (c) { then } else { otherwise } with statements that store the
    // given values into x.
    void IfElse(std::vector<int64_t> then, std::vector<int64_t> otherwise) {
        GoVar* c = Variable(S16(), true, "c");
        x_ = Variable(S16(), true, "x");
        GoLabelCvm* elseLabel = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c), elseLabel);
        for (int64_t v : then)
            Statement(Set(x_, v));
        Goto(join);
        AddLabel(elseLabel);
        for (int64_t v : otherwise)
            Statement(Set(x_, v));
        AddLabel(join);
        Exit();
    }
    GoVar* x_ = nullptr;
};

TEST_F(GoTailMergeTest, CommonTailsMoveIntoTheKeepingMember) {
    struct Case {
        const char* name;
        std::vector<int64_t> then;
        std::vector<int64_t> otherwise;
        bool speed;
        bool switch25;
        bool merged;
        const char* blocks;
    };
    const char* unchanged5 = "B0[10 7>B2 6>B1] B1[0 48 48 48 6>B3] B2[0 48 48 48 48 6>B3] B3[0 6>B4] "
                             "B4[0 11]";
    Case cases[] = {
        // Three equal statements: the arm that is nothing but them keeps
        // them; optimizing for size, the other arm jumps there.
        {"size", {1, 2, 3}, {9, 1, 2, 3}, false, false, true,
         "B0[10 7>B2 6>B1] B1[0 48 48 48 6>B3] B2[0 48 6>B1] B3[0 6>B4] B4[0 11]"},
        {"speed", {1, 2, 3}, {9, 1, 2, 3}, true, false, false, unchanged5},
        // Two equal arms: one of them goes even for speed.
        {"equal arms", {1, 2, 3}, {1, 2, 3}, true, false, true,
         "B0[10 7>B2 6>B1] B1[0 48 48 48 6>B3] B2[0 6>B1] B3[0 6>B4] B4[0 11]"},
        // Two equal statements in the arms of a diamond only with switch 25.
        {"diamond", {1, 2}, {9, 1, 2}, false, false, false,
         "B0[10 7>B2 6>B1] B1[0 48 48 6>B3] B2[0 48 48 48 6>B3] B3[0 6>B4] B4[0 11]"},
        {"diamond with switch 25", {1, 2}, {9, 1, 2}, false, true, true,
         "B0[10 7>B2 6>B1] B1[0 48 48 6>B3] B2[0 48 6>B1] B3[0 6>B4] B4[0 11]"},
        // One equal statement is never enough.
        {"one", {1}, {9, 1}, false, true, false,
         "B0[10 7>B2 6>B1] B1[0 48 6>B3] B2[0 48 48 6>B3] B3[0 6>B4] B4[0 11]"},
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        IfElse(test.then, test.otherwise);
        GoOptimizeFlags switches;
        if (!test.switch25)
            switches.Clear(25);
        GoCtrlFlow& flow = Flow(GoOptimizeSettings::kHigh, switches);
        function_->Settings()->SetGoal(test.speed ? GoOptimizeSettings::kSpeed
                                                  : GoOptimizeSettings::kSize);
        flow.RebuildTrees();
        EXPECT_EQ(flow.SinkCommonCode(), test.merged);
        EXPECT_EQ(Blocks(), test.blocks);
    }
}

TEST_F(GoCtrlFlowTest, LinearizeDropsTheJumpsTheOrderMakesRedundant) {
    // while (c) x = 1;
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    While(c, Set(x, 1));
    Exit();
    GoCtrlFlow& flow = Flow();
    Clean(flow);
    EXPECT_EQ(Blocks(), "B0[10 6>B1] B1[0 7>B3 6>B2] B2[0 48 6>B1] B3[0 11]");
    flow.Linearize(function_->Statements(), false);
    EXPECT_EQ(List(), "10 0 7->5 48 6->1 0 11");
    EXPECT_EQ(flow.BlockCount(), 0u);
    EXPECT_EQ(flow.FirstBlock(), nullptr);
    EXPECT_EQ(GoCheckList(function_->Statements()), "");
    for (GoCvmList::Iterator it = function_->Statements().Begin(); it.current;
         function_->Statements().IteratorNext(it))
        EXPECT_EQ(it.current->Block(), nullptr);
}

TEST_F(GoCtrlFlowTest, LinearizeNegatesAConditionToFallThrough) {
    // if (x < y) goto A; goto B;  A: a = 1;  B: b = 2;
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    GoLabelCvm* a = GoCvm::NewLabel();
    GoLabelCvm* b = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, GoCvm::NewCompare(GoCvm::kLt, 0, Load(x), Load(y)), a);
    Goto(b);
    AddLabel(a);
    Statement(Set(x, 1));
    Goto(b);
    AddLabel(b);
    Statement(Set(y, 2));
    Exit();
    GoCtrlFlow& flow = Flow();
    Clean(flow);
    flow.Linearize(function_->Statements(), true);
    EXPECT_EQ(List(), "10 8->3 48 0 48 11");
    GoRootCvm* condition = function_->Statements().First()->Next();
    EXPECT_EQ(condition->Op1()->Kind(), GoCvm::kGe);
}

TEST_F(GoCtrlFlowTest, DeepNestingNeedsNoDeepStack) {
    // 50,000 nested ifs, each closing at its own label, then the body.
    constexpr int kDepth = 50000;
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    std::vector<GoLabelCvm*> ends;
    for (int i = 0; i < kDepth; ++i) {
        ends.push_back(GoCvm::NewLabel());
        Jump(GoCvm::kJumpIfFalse, Load(c), ends.back());
    }
    GoRootCvm* body = Statement(Set(x, 1));
    for (int i = kDepth; i-- > 0;)
        AddLabel(ends[static_cast<size_t>(i)]);
    Exit();
    Input(GoOptimizeSettings::kDebug);
    function_->BuildControlFlow();
    function_->ScalarPasses();
    GoCtrlFlow& flow = *function_->CtrlFlow();
    // The entry, a block per further condition, the body and the exit.
    EXPECT_EQ(flow.BlockCount(), static_cast<uint32_t>(kDepth + 2));
    GoBasicBlock* inner = body->Block();
    EXPECT_EQ(inner->DominatorOrderNumber(), -kDepth);
    // The empty blocks of the closing labels were threaded away and
    // dropped: every condition jumps straight to the exit block.
    EXPECT_EQ(flow.LastBlock()->PredecessorCount(), kDepth + 1);
    EXPECT_TRUE(GoBasicBlock::Dominates(flow.FirstBlock(), inner));
    EXPECT_TRUE(GoBasicBlock::PostDominates(flow.LastBlock(), inner));
    ASSERT_NE(function_->DataFlow(), nullptr);
    EXPECT_TRUE(function_->DataFlow()->IsDeadAtEnd(inner, x->Number()));
    function_->GcseAndAdapters();
    // The list checker looks each jump up on its label's list: quadratic
    // here, so only the layout's ends are checked.
    EXPECT_EQ(function_->Statements().First(), entry_);
    EXPECT_EQ(function_->Statements().Last()->Kind(), GoCvm::kExit);
}

TEST_F(GoCtrlFlowTest, DeepLoopNestingNeedsNoDeepStackNorManyRounds) {
    // 50,000 nested loops  while (c) { ... x = y; ... }  with the innermost
    // body reading y and writing x.
    constexpr int kDepth = 50000;
    GoVar* c = Variable(S16(), true, "c");
    GoVar* x = Variable(S16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    std::vector<GoLabelCvm*> tops;
    std::vector<GoLabelCvm*> ends;
    for (int i = 0; i < kDepth; ++i) {
        tops.push_back(AddLabel(GoCvm::NewLabel()));
        ends.push_back(GoCvm::NewLabel());
        Jump(GoCvm::kJumpIfFalse, Load(c), ends.back());
    }
    GoRootCvm* body = Statement(Store(x, Load(y)));
    for (int i = kDepth; i-- > 0;) {
        Goto(tops[static_cast<size_t>(i)]);
        AddLabel(ends[static_cast<size_t>(i)]);
    }
    Exit();
    // The dead sets once took a round per nesting level. Dead code
    // elimination stays off: it would delete the dead store to x.
    GoOptimizeFlags switches;
    switches.Clear(0);
    Input(GoOptimizeSettings::kHigh, switches);
    function_->BuildControlFlow();
    function_->ScalarPasses();
    GoBasicBlock* inner = body->Block();
    EXPECT_EQ(inner->Loop()->Number(), 1);
    EXPECT_EQ(function_->CtrlFlow()->LoopTree()->Number(), kDepth + 1);
    ASSERT_NE(function_->DataFlow(), nullptr);
    EXPECT_FALSE(function_->DataFlow()->IsDeadAtEnd(inner, y->Number()));
    EXPECT_TRUE(function_->DataFlow()->IsDeadAtEnd(inner, x->Number()));
    function_->GcseAndAdapters();
    EXPECT_EQ(function_->Statements().First(), entry_);
}

} // namespace
