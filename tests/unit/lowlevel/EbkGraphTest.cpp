// The instruction graph: sinks, node flows and their arrays, distances and
// spans, flow building, layout, editing, switch tables and the graph order.

#include "graph_support.h"

#include "console/MsConsole.h"
#include "parser/DiRangeList.h"

#include <gtest/gtest.h>

namespace {

TEST(EbkTransceiverTest, SinksWithoutNodes) {
    EbkTransceiver bare;
    EXPECT_EQ(bare.SendInstruction(new TestInstr(TestInstr::kPlain)), nullptr);

    EbkByteCountingCodeTransceiver counter;
    EbkLabel label;
    counter.SendInstruction(new TestInstr(TestInstr::kPlain));
    counter.NewLabelNode(&label);
    counter.NewCommentNode("// nothing");
    counter.SendInstruction(new TestInstr(TestInstr::kJump, &label));
    EXPECT_EQ(counter.ByteTotal(), 4u);
    EXPECT_EQ(counter.InstructionCount(), 2u);
}

TEST(EbkInstructionTest, BaseAnswers) {
    // Only IsReturn is overridden: EndsFlow answers it; not a branch.
    struct Returning : TestInstr {
        Returning() : TestInstr(TestInstr::kReturn) {}
    } ret;
    EXPECT_TRUE(ret.EndsFlow(nullptr, 0));
    EXPECT_FALSE(ret.IsBranch());
    EXPECT_TRUE(TestInstr(TestInstr::kConditional).IsBranch());
    EXPECT_THROW(ret.LessThan(ret), EbkInstruction::NotImplementedLessThan);
}

TEST_F(GraphTest, FlowArraysGrowAndShrinkKeepingOrder) {
    EbkGraph* g = NewGraph("f");
    EbkLabel& target = *NewLabel();
    EbkCodeNode* jumps[3];
    for (EbkCodeNode*& jump : jumps)
        jump = Send(g, TestInstr::kJump, &target);
    EbkLabelNode* label = Label(g, &target);
    Finish(g);

    ASSERT_EQ(label->PredecessorCount(), 3u);
    EXPECT_EQ(label->Predecessors().Capacity(), 16u);
    jumps[0]->RemoveFlow(label);
    jumps[2]->RemoveFlow(label);
    ASSERT_EQ(label->PredecessorCount(), 1u);
    EXPECT_EQ(label->Predecessors().Capacity(), 2u);
    EXPECT_EQ(label->Predecessor(0), jumps[1]);

    // A flow added twice is there once; a code node has room for two
    // successors and one predecessor.
    jumps[1]->AddFlow(label);
    EXPECT_EQ(label->PredecessorCount(), 1u);
    EXPECT_TRUE(messages->texts.empty());
    jumps[0]->AddFlow(label);
    jumps[0]->AddFlow(jumps[1]);
    EXPECT_TRUE(Fails([&] { jumps[0]->AddFlow(jumps[2]); }, "too many 'to' code flows"));
    EXPECT_EQ(jumps[0]->SuccessorCount(), 2u);
    EXPECT_TRUE(Fails([&] { jumps[2]->AddFlow(jumps[1]); }, "too many 'from' code flows"));
    EXPECT_TRUE(Fails([&] { jumps[2]->RemoveFlow(label); }, "[EbkNode::RemoveFlow]: no flow"));
    EXPECT_EQ(EbkFlowList::ActualAllocated(17), 64u);
    EXPECT_TRUE(Fails([] { EbkFlowList::ActualAllocated(524289); }, "too large number"));
}

TEST_F(GraphTest, DistancesAndSpans) {
    EbkGraph* g = NewGraph("f");
    EbkLabel& ahead = *NewLabel();
    EbkLabel& behind = *NewLabel();
    Send(g, TestInstr::kPlain, nullptr, 4);
    Label(g, &behind);                                                  // at 4
    Send(g, TestInstr::kPlain, nullptr, 6);                             // 4..10
    EbkCodeNode* branch = Send(g, TestInstr::kConditional, &ahead, 2);  // at 10
    Send(g, TestInstr::kPlain, nullptr, 8);                             // 12..20
    EbkLabelNode* target = Label(g, &ahead);                            // at 20
    Send(g, TestInstr::kPlain, nullptr, 254);                           // 20..274
    EbkLabelNode* far = Label(g);                                       // at 274
    Finish(g);

    bool backward = true;
    EXPECT_EQ(EbkNode::Distance(branch, target, backward), 8);
    EXPECT_FALSE(backward);
    EXPECT_EQ(EbkNode::Distance(branch, behind.definingNode, backward), -6);
    EXPECT_TRUE(backward);
    EXPECT_EQ(EbkNode::Distance(branch, branch, backward), 0);
    EXPECT_EQ(EbkNode::RequiredSpan(*branch, target), 2);
    EXPECT_EQ(EbkNode::RequiredSpan(*branch, far), 4) << "262 bytes ahead";
    EXPECT_EQ(EbkNode::DistanceToAddress(branch, 300, backward), 288);
}

// A function may begin with an instruction: a backward call into it must reach
// that instruction's start, or a short call falls short of its target.
TEST_F(GraphTest, ABranchIntoAnotherGraphIsMeasuredToItsStart) {
    EbkGraph* callee = NewGraph("callee");
    Send(callee, TestInstr::kPlain, nullptr, 4);
    Send(callee, TestInstr::kReturn);
    Finish(callee);
    EbkGraph* caller = NewGraph("caller");
    Send(caller, TestInstr::kPlain, nullptr, 250);
    EbkCodeNode* call = Send(caller, TestInstr::kPlain, nullptr, 2);
    EbkGraph* later = NewGraph("later");
    Send(later, TestInstr::kPlain, nullptr, 4);
    Finish(caller);
    Finish(later);
    for (EbkGraph* g : {callee, caller, later})
        g->BuildFlow(true);
    uint32_t end = caller->Layout(callee->Layout(0));
    later->Layout(end);

    bool backward = false;
    EXPECT_EQ(EbkNode::DistanceToGraph(call, *callee, backward), -256);
    EXPECT_TRUE(backward);
    EXPECT_EQ(EbkNode::DistanceToGraph(call, *later, backward), 0);
    EXPECT_FALSE(backward);
    EXPECT_EQ(EbkNode::DistanceToGraph(call, *caller, backward), -250) << "a call of itself";
}

// The debug records after an instruction (the variables whose register it
// overwrites) stay where the instruction was when it goes: after the
// instruction before it, else after the one that follows; a copy of the
// instruction has copies of them.
TEST_F(GraphTest, DebugRecordsAfterStayWithTheCode) {
    EbkGraph* f = NewGraph("f");
    EbkCodeNode* first = Send(f, TestInstr::kPlain);
    EbkCodeNode* middle = Send(f, TestInstr::kPlain);
    EbkCodeNode* last = Send(f, TestInstr::kReturn);
    Finish(f);
    auto* record = new DiRangeList;
    record->SetVariable(7, 0, DiRangeList::kNone, 0, 0);
    middle->Instruction()->DebugRecordsAfter().Add(record);

    std::unique_ptr<EbkNode> copy(middle->Clone());
    const auto& copied = copy->AsCodeNode()->Instruction()->DebugRecordsAfter().Records();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0], record);
    ASSERT_EQ(copied[0]->Variables().size(), 1u);
    EXPECT_EQ(copied[0]->Variables()[0].key, 7u);

    f->DeleteNode(middle);
    ASSERT_EQ(first->Instruction()->DebugRecordsAfter().Records().size(), 1u);
    EXPECT_EQ(first->Instruction()->DebugRecordsAfter().Records()[0], record);
    f->DeleteNode(first);
    ASSERT_EQ(last->Instruction()->DebugRecordsAfter().Records().size(), 1u);
    EXPECT_EQ(last->Instruction()->DebugRecordsAfter().Records()[0], record);
}

TEST_F(GraphTest, FlowOfBranchesCallsAndEntries) {
    EbkGraph* g = NewGraph("g");
    Send(g, TestInstr::kReturn);
    Finish(g);

    EbkGraph* f = NewGraph("f");
    EbkLabel& target = *NewLabel();
    EbkCodeNode* conditional = Send(f, TestInstr::kConditional, &target);
    EbkLabelNode* next = Label(f);
    EbkLabelNode* targetNode = Label(f, &target);
    EbkCodeNode* call = Send(f, TestInstr::kCall);
    call->flags |= EbkCodeNode::kNoReturn;
    EbkCodeNode* tail = Send(f, TestInstr::kJump, g->EntryLabel());
    EbkCodeNode* back = Send(f, TestInstr::kJump, &target);
    Finish(f);

    ASSERT_EQ(conditional->SuccessorCount(), 2u);
    EXPECT_EQ(conditional->Successor(0), next) << "fall-through first";
    EXPECT_EQ(conditional->Successor(1), targetNode);
    EXPECT_EQ(call->SuccessorCount(), 0u);
    EXPECT_EQ(tail->SuccessorCount(), 0u) << "another function's entry: no flow";
    ASSERT_EQ(back->SuccessorCount(), 1u);
    EXPECT_EQ(back->Successor(0), targetNode);
    EXPECT_EQ(g->First()->PredecessorCount(), 0u);
}

TEST_F(GraphTest, LayoutAlignsFunctionsAndLabels) {
    BeSegment aligned{"CODE", 4, OgSegmentConstants::CODE, 2, 0};
    EbkGraph* g = NewGraph("f", &aligned);
    Send(g, TestInstr::kPlain, nullptr, 2);
    EbkLabelNode* label = Label(g);
    label->alignment = 4;
    Send(g, TestInstr::kReturn);
    Finish(g);
    EXPECT_EQ(g->Layout(5), 8u + 2 + 4 + 2);
    EXPECT_EQ(g->StartAddress(), 8u);
    EXPECT_EQ(label->address, 14u);
    EXPECT_EQ(EbkNode::NodeAddress(g->First(), nullptr), 8u);
}

TEST_F(GraphTest, TransferListsGoToTheLastCodeNode) {
    EbkGraph* g = NewGraph("f");
    CfiNameTableRef names = CfiNameTableRef::Create();
    CfiNameRef cfa = names->AddStackFrameCfa(names->AddResource("SP", 16), 3);
    BtTransferList note;
    note.AddOffset(cfa, 2);
    g->AddLastAnnotation(note, 0);
    EXPECT_EQ(g->NodeCount(), 0u);

    EbkCodeNode* first = Send(g, TestInstr::kPlain);
    g->AddLastAnnotation(note, 0);
    g->AddLastAnnotation(BtTransferList(), 0);
    EXPECT_EQ(first->FindInAttachedSet(0).GetOffset(cfa), 2);
    EXPECT_EQ(first->GetAttachedSetCount(), 1u);
    // A later list for the edge replaces the earlier one; a clone keeps them.
    BtTransferList flag;
    flag.SetFlag(cfa, true);
    g->AddLastAnnotation(flag, 1);
    EXPECT_EQ(first->GetAttachedSetCount(), 2u);
    std::unique_ptr<EbkNode> copy(first->Clone());
    EXPECT_TRUE(copy->AsCodeNode()->FindInAttachedSet(1).Equals(flag));
    EXPECT_TRUE(copy->AsCodeNode()->FindInAttachedSet(2).IsEmpty());

    // After a label the last node is no code node: nothing is attached.
    Label(g);
    g->AddLastAnnotation(note, 2);
    EXPECT_EQ(first->GetAttachedSetCount(), 2u);
    // Patching before the first node: the last node is the one before the
    // insertion point, here none.
    g->StartPatchingAt(first, true);
    EXPECT_EQ(g->LastNode(), nullptr);
    g->EndPatching();
    Finish(g);
}

TEST_F(GraphTest, PatchingAndMoving) {
    EbkGraph* g = NewGraph("f");
    EbkCodeNode* a = Send(g, TestInstr::kPlain);
    EbkCodeNode* b = Send(g, TestInstr::kReturn);
    Finish(g);

    g->StartPatchingAt(a, true);
    EXPECT_TRUE(Fails([&] { g->StartPatchingAt(b, true); }, "already patching"));
    g->EndPatching();
    g->StartPatchingAt(b, true);
    EbkNode* inserted = g->NewCommentNode("// here");
    g->EndPatching();
    EXPECT_EQ(inserted->Next(), b);

    uint32_t count = g->NodeCount();
    g->MoveNodeAfter(a, b);
    EXPECT_EQ(g->NodeCount(), count);
    EXPECT_EQ(g->Last(), a);
    EXPECT_FALSE(g->FlowValid());
}

TEST_F(GraphTest, SwitchNodesAndTheirLabels) {
    EbkLabel unnamed;
    unnamed.flags = EbkLabel::kSwitchTable;
    EXPECT_EQ(GetName(unnamed, nullptr), "***<Unnamed jumptable>***");

    TestSwitch description(3);
    EbkGraph* g = NewGraph("f");
    auto* sw = g->NewSwitchNode(description, 0, false, new EbkLabel, 6, nullptr, false)
                   ->AsSwitchNode();
    for (uint64_t i = 0; i < 3; ++i)
        Label(g, description.CaseTarget(i)->Label());
    Finish(g);

    EbkSwitchTable* table = sw->Table();
    ASSERT_EQ(table->LabelCount(), 4u) << "three cases and the default";
    EXPECT_EQ(table->labels[3], description.CaseTarget(2)->Label());
    EXPECT_EQ(table->values[1].ToWord(0), 10u);
    EXPECT_EQ(sw->Size(), 6u);
    EXPECT_EQ(sw->SuccessorCount(), 3u) << "the default's label once";
    ASSERT_TRUE(table->label->flags & EbkLabel::kSwitchTable);
    EXPECT_EQ(GetName(*table->label, g), "?<Jumptable for f>_0");

    std::unique_ptr<EbkNode> clone(sw->Clone());
    EXPECT_EQ(clone->AsSwitchNode()->Table(), nullptr) << "a clone never shares the table";
}

TEST_F(GraphTest, GraphOrderGroupsBySegment) {
    BeSegment far{"FARCODE", 2, OgSegmentConstants::CODE, 2, 0};
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* h = NewGraph("h", &far);
    Send(h, TestInstr::kReturn);
    Finish(h);
    EbkGraph* g = NewGraph("g");
    Send(g, TestInstr::kReturn);
    Finish(g);

    EbkGraphOrder& order = driver->GraphOrder();
    ASSERT_EQ(order.Groups().size(), 2u);
    EXPECT_EQ(order.Groups().front().emission, (std::vector<EbkGraph*>{f, g}));
    EXPECT_EQ(order.FindGroup(h)->segment, &far);
    EXPECT_EQ(EbkGraphOrder::NextGraph(order.Groups().front().emission, f), g);
    EXPECT_EQ(EbkGraphOrder::NextGraph(order.Groups().front().emission, g), nullptr);
    EXPECT_TRUE(Fails([&] { order.InsertGraph(g); }, "Graph inserted twice."));
}

TEST_F(GraphTest, GraphsInFlowOrderFollowJumpsBetweenThem) {
    EbkGraph* f = NewGraph("f");
    EbkCodeNode* jump = Send(f, TestInstr::kJump);
    Finish(f);
    EbkGraph* g = NewGraph("g");
    Send(g, TestInstr::kReturn);
    Finish(g);
    jump->SetInstruction(new TestInstr(TestInstr::kJump, g->EntryLabel()));
    jump->flags |= EbkCodeNode::kInterprocedural;
    std::vector<EbkGraph*> order =
        EbkGraphOrder::GraphsInFlowOrder(driver->GraphOrder().Groups().front());
    EXPECT_EQ(order, (std::vector<EbkGraph*>{g, f}));
}

} // namespace

namespace {

TEST_F(GraphTest, OptimizationMasksOfTheLevels) {
    driver->SetOptimizationHandler(new TEbkOptimizationHandler);
    struct Case {
        int32_t level;
        uint8_t speed;
        uint32_t mask;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 0x380}, {6, 0, 0x10390}, {9, 1, 0x1179D},
                 {9, 0, 0x1179F}};
    for (const Case& c : cases) {
        auto* info = new TEbkFunctionInfo;
        info->optimizationLevel = c.level;
        info->secondaryFlag = c.speed;
        functions.push_back(std::make_unique<GraphFunction>("f"));
        EbkGraph* g = driver->CreateGraph(functions.back().get(), info, &code, nullptr, nullptr,
                                          0, new BeStackUsage(nullptr), 0, 0, 0, {});
        EXPECT_EQ(g->optimizationMask, c.mask) << c.level;
        Finish(g);
    }
    ::setenv("YEMmaxq_NO_CROSS_JUMP", "", 1);
    EXPECT_EQ(GetOptimizationMask(0x1179F), 0x11793u);
    ::unsetenv("YEMmaxq_NO_CROSS_JUMP");
    EXPECT_EQ(GetOptimizationMask(0x1007), 0x1007u);

    // A module start only adds bits to the process-wide module mask.
    uint32_t saved = TEbkOptimizationHandler::ModuleMask();
    TEbkOptimizationHandler::ModuleMask() = 0;
    ::setenv("YEMmaxq_NO_CROSS_CALL", "", 1);
    driver->OptimizationHandler()->StartModule();
    EXPECT_EQ(TEbkOptimizationHandler::ModuleMask(), 0x1005u);
    ::unsetenv("YEMmaxq_NO_CROSS_CALL");
    driver->OptimizationHandler()->StartModule();
    EXPECT_EQ(TEbkOptimizationHandler::ModuleMask(), 0x1007u);
    TEbkOptimizationHandler::ModuleMask() = saved;
}

// The module-end cross jump runs with the module mask restricted to 0xD38F
// and puts it back; it searches only graphs whose mask has bit 0x4. Once
// it or the module cross call has run, a cross jump within a function is an
// internal error.
TEST_F(GraphTest, ModuleCrossJumpRestrictsAndRestoresTheModuleMask) {
    driver->SetOptimizationHandler(new TEbkOptimizationHandler);
    uint32_t saved = TEbkOptimizationHandler::ModuleMask();
    auto graphAt = [&](int32_t level) {
        auto* info = new TEbkFunctionInfo;
        info->optimizationLevel = level;
        functions.push_back(std::make_unique<GraphFunction>("f" + std::to_string(level)));
        EbkGraph* g = driver->CreateGraph(functions.back().get(), info, &code, nullptr, nullptr,
                                          0, new BeStackUsage(nullptr), 0, 0, 0, {});
        Finish(g);
        return g;
    };
    EbkGraph* nine = graphAt(9);
    graphAt(6);
    struct Helper : EbkInterproceduralCrossJumpHelper {
        void BeginGroup(EbkGraph& graph) override {
            asked.push_back(&graph);
            masks.push_back(TEbkOptimizationHandler::ModuleMask());
        }
        std::vector<EbkGraph*> asked;
        std::vector<uint32_t> masks;
    };
    EbkCrossCallHandler& cross = *driver->CrossCallHandler();

    TEbkOptimizationHandler::ModuleMask() = 0x2003;
    Helper off;
    EXPECT_FALSE(cross.InterproceduralCrossJump(off));
    EXPECT_TRUE(off.asked.empty());
    EXPECT_FALSE(cross.ModuleOptimizationsStarted());
    // Cross call needs both bits 0x1 and 0x2.
    TEbkOptimizationHandler::ModuleMask() = 0x2;
    cross.ModuleCrossCall();
    EXPECT_FALSE(cross.ModuleOptimizationsStarted());
    EXPECT_FALSE(cross.IntraCrossJump(*nine));

    TEbkOptimizationHandler::ModuleMask() = 0x3007;
    Helper on;
    EXPECT_FALSE(cross.InterproceduralCrossJump(on));
    EXPECT_EQ(on.asked, std::vector<EbkGraph*>{nine});
    EXPECT_EQ(on.masks, std::vector<uint32_t>{0x1007});
    EXPECT_EQ(TEbkOptimizationHandler::ModuleMask(), 0x3007u);
    EXPECT_TRUE(cross.ModuleOptimizationsStarted());
    EXPECT_THROW(cross.IntraCrossJump(*nine), MsConsoleException);
    TEbkOptimizationHandler::ModuleMask() = saved;
}

} // namespace

namespace {

// Flow building, layout and deletion stay linear: a quadratic walk over
// these lists would take minutes.
TEST_F(GraphTest, ManyFlowsIntoOneLabel) {
    const int kJumps = 100000;
    TestSwitch wide(20000);
    EbkGraph* g = NewGraph("f");
    EbkLabel* target = NewLabel();
    g->NewSwitchNode(wide, 0, false, nullptr, 4, nullptr, false);
    for (uint64_t i = 0; i + 1 < wide.CaseCount(); ++i)
        Label(g, wide.CaseTarget(i)->Label());
    for (int i = 0; i < kJumps; ++i)
        Send(g, TestInstr::kJump, target);
    Label(g, target);
    Send(g, TestInstr::kReturn);
    Finish(g);
    EXPECT_EQ(target->definingNode->PredecessorCount(), uint32_t(kJumps));
    EXPECT_EQ(g->First()->SuccessorCount(), 19999u);
    EXPECT_EQ(g->Layout(0), 4u + 2u * kJumps + 2u);
}

} // namespace
