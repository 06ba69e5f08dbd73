// The backtrace handler over hand-built instruction graphs: join points,
// rows that follow the transfer lists of the arcs, paths that disagree,
// picker conventions of shared code, the merged table of shared code
// entered from two functions and the conditional blocks of shared code
// called from two, the exploration of many calls into shared code; the
// thread merger on rows of its own.
#include "graph_support.h"

#include "cfi/BtBacktraceHandler.h"
#include "cfi/BtCallingConvention.h"
#include "cfi/BtThreadMerger.h"
#include "cfi/TBeCfiResources.h"
#include "cfi/rule_recorder.h"

#include <sstream>

namespace {

class BacktraceTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        resources20 = std::make_unique<TBeCfiResources>(false, 16, &driver->ValueTable());
        resources68 = std::make_unique<TBeCfiResources>(true, 16, &driver->ValueTable());
        convention20 = std::make_unique<TBtCallingConvention>(*resources20, nullptr);
        convention68 = std::make_unique<TBtCallingConvention>(*resources68, nullptr);
    }
    void TearDown() override {
        driver.reset();
        GraphTest::TearDown();
    }
    // A function graph under the convention.
    EbkGraph* Function(const std::string& name, bool maxq68) {
        functions.push_back(std::make_unique<GraphFunction>(name));
        return driver->CreateGraph(functions.back().get(), nullptr, &code,
                                   maxq68 ? resources68.get() : resources20.get(),
                                   maxq68 ? convention68.get() : convention20.get(), 0,
                                   new BeStackUsage(nullptr), 0, 0, 0, {});
    }
    // A list that pushes a word on the stack CFA of the set; with a
    // register, it is saved in the slot.
    BtTransferList Push(const TBeCfiResources& set, int32_t delta, int reg = -1, int slot = 0) {
        BtTransferList list;
        list.AddOffset(set.GetStackCfa(), delta);
        if (reg >= 0) {
            BtValueTable& values = driver->ValueTable();
            list.AddTransfer(values.MakeResourceCell(set.Lookup(reg)),
                             values.MakeFrameCell(set.GetStackCfa(), slot, 16));
        }
        return list;
    }
    void Layout(EbkGraph* graph) {
        graph->Invalidate();
        graph->BuildFlow(true);
    }
    // The rows of the graph's blocks, each block as "address:" and its rules.
    std::string Table(EbkGraph* graph) {
        std::string text;
        for (const BtBacktraceHandler::GraphBlock& block : Handler().CollectGraph(*graph)) {
            RuleRecorder rules;
            block.info.Replay(rules);
            std::string conditions;
            for (OgAsmLabel* label : block.conditions)
                conditions += " if " + label->Name();
            text += (text.empty() ? "" : " | ") + std::to_string(block.address) +
                    (block.picker ? " picker" : "") + conditions + ":" +
                    (rules.lines.empty() ? "" : " " + rules.Joined());
        }
        return text;
    }
    BtBacktraceHandler& Handler() { return *driver->BacktraceHandler(); }
    BtPosition At(EbkGraph* graph, EbkNode* node) {
        return Handler().Positions().MakePosition(node, graph->BacktraceFrameData(), 0);
    }

    std::unique_ptr<TBeCfiResources> resources20, resources68;
    std::unique_ptr<TBtCallingConvention> convention20, convention68;
};

TEST_F(BacktraceTest, JoinPointsAreEntriesAndJumpTargets) {
    EbkGraph* graph = Function("f", true);
    EbkLabel* target = NewLabel();
    EbkLabel* middle = NewLabel();
    EbkCodeNode* branch = Send(graph, TestInstr::kConditional, target);
    EbkCodeNode* straight = Send(graph, TestInstr::kPlain);
    EbkCodeNode* jump = Send(graph, TestInstr::kJump, middle);
    EbkLabelNode* targetNode = Label(graph, target);
    EbkCodeNode* beforeMiddle = Send(graph, TestInstr::kPlain);
    EbkLabelNode* middleNode = Label(graph, middle);
    EbkCodeNode* last = Send(graph, TestInstr::kReturn);
    Finish(graph);
    Layout(graph);
    const BtGraphPositions& positions = Handler().Positions();
    struct Case {
        EbkNode* node;
        bool join;
    } cases[] = {
        {branch, true},        // the first instruction: no predecessor
        {straight, false},     // after a conditional branch
        {targetNode, true},    // a branch target
        {beforeMiddle, false}, // only fall-through from its label
        {middleNode, true},    // a jump into straight-line code
        {last, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(positions.IsJoinPoint(At(graph, c.node)), c.join) << c.node->serial;
    // Successors: the branch goes both ways, the jump one way, the return
    // nowhere.
    EXPECT_EQ(positions.SuccessorCount(At(graph, branch)), 2u);
    EXPECT_EQ(positions.SuccessorCount(At(graph, jump)), 1u);
    EXPECT_TRUE(positions.Successor(At(graph, jump), 0) == At(graph, middleNode));
    EXPECT_EQ(positions.SuccessorCount(At(graph, last)), 0u);
}

TEST_F(BacktraceTest, RowsFollowTheArcsAndJoinPointsTakeTheirRecordedRow) {
    // PUSH A[8]; a branch over a second push and its pop; RET.
    EbkGraph* graph = Function("f", true);
    EbkLabel* over = NewLabel();
    Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2, 8, -4), 0);
    Send(graph, TestInstr::kConditional, over);
    Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2), 0);
    Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, -2), 0);
    Label(graph, over);
    Send(graph, TestInstr::kReturn);
    Finish(graph);
    Layout(graph);
    Handler().Prepare(*driver);
    EXPECT_EQ(Table(graph), "0: StartRow 2; A[8] Frame(CFA, -4); CFA ?SP17+4; StartRow 6; CFA ?SP17+6; "
                            "StartRow 8; CFA ?SP17+4");
}

TEST_F(BacktraceTest, PathsThatDisagreeAreReported) {
    // The fall-through path pushes a word the branch path does not.
    EbkGraph* graph = Function("f", true);
    EbkLabel* over = NewLabel();
    Send(graph, TestInstr::kConditional, over);
    Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2), 0);
    Label(graph, over);
    Send(graph, TestInstr::kReturn);
    Finish(graph);
    Layout(graph);
    EXPECT_TRUE(Fails([&] { Handler().Prepare(*driver); },
                      "Different paths give different backtrace info"));
    size_t count = 0;
    for (const std::string& text : messages->texts)
        count += text.find("Different paths") != std::string::npos;
    EXPECT_EQ(count, 1u);
}

TEST_F(BacktraceTest, AFunctionWithoutCodeHasNoBlock) {
    EbkGraph* graph = Function("f", true);
    Finish(graph);
    Layout(graph);
    Handler().Prepare(*driver);
    EXPECT_EQ(Table(graph), "");
}

TEST_F(BacktraceTest, APickerDisplacedByFourGetsAnOffsetOfMinusFour) {
    EbkGraph* host = Function("f", false);
    Send(host, TestInstr::kReturn);
    Finish(host);
    EbkGraph* shared = EbkGraph::NewSubroutineGraph(*host, 1);
    EbkLabelNode* entryNode = EntryLabel(shared);
    Send(shared, TestInstr::kPlain)->AddToAttachedSet(Push(*resources20, 2), 0);
    Send(shared, TestInstr::kPlain)->AddToAttachedSet(Push(*resources20, 2), 0);
    EbkCodeNode* ret = Send(shared, TestInstr::kReturn);
    ret->flags |= EbkCodeNode::kPathEnd;
    const EbkFrameDescriptor* picker = Handler().FrameDescriptors().NewFrameDescriptor(
        EbkFrameDescriptor::kSubroutine, resources20->GetTable(),
        reinterpret_cast<uintptr_t>(convention20.get()));
    AddToFrameSet(*entryNode, picker);
    driver->GraphOrder().InsertGraph(shared);
    Layout(host);
    Layout(shared);
    Handler().Prepare(*driver);
    const BtThreadAnalyzer* analyzer = Handler().Analyzer(picker);
    ASSERT_NE(analyzer, nullptr);
    const BtRowData& row = analyzer->Convention().GetEntryRow();
    uint32_t stack = resources20->GetStackCfa().GetIndex();
    EXPECT_EQ(row.GetCfaRule(stack).kind, BtRowData::ResourcePlusOffset);
    EXPECT_EQ(row.GetCfaRule(stack).offset, -4);
    // The original convention is left alone.
    EXPECT_EQ(convention20->GetEntryRow().GetCfaRule(stack).offset, 0);
    // Its table is filed as a picker block at the entry.
    EXPECT_EQ(Table(shared), "0 picker: StartRow 2; CFA_?DP17 add(?DP17, literal(-2)); "
                             "StartRow 4; CFA_?DP17 ?DP17+0");
}

TEST_F(BacktraceTest, SharedCodeOfTwoFunctionsGivesOneMergedTable) {
    EbkGraph* f = Function("f", true);
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* g = Function("g", true);
    Send(g, TestInstr::kReturn);
    Finish(g);
    // Two entries, each entered by a plain jump of one function: the first
    // pushes a word before the second entry, which therefore disagrees.
    EbkGraph* shared = EbkGraph::NewSubroutineGraph(*f, 1);
    EbkLabelNode* firstNode = EntryLabel(shared);
    Send(shared, TestInstr::kPlain);
    EbkLabelNode* secondNode = EntryLabel(shared);
    Send(shared, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2, 8, -4), 0);
    Send(shared, TestInstr::kReturn)->flags |= EbkCodeNode::kPathEnd;
    AddToFrameSet(*firstNode, f->BacktraceFrameData());
    AddToFrameSet(*secondNode, g->BacktraceFrameData());
    driver->GraphOrder().InsertGraph(shared);
    for (EbkGraph* graph : {f, g, shared})
        Layout(graph);
    Handler().Prepare(*driver);
    // One block from the first entry: the second thread joins at 2 with the
    // same row, and both run the push.
    EXPECT_EQ(Table(shared), "0: StartRow 4; CFA ?SP17+4; A[8] Frame(CFA, -4)");
}

TEST_F(BacktraceTest, OneEntryJumpedToFromTwoFramesMergesTheirRows) {
    // Each function saves one register and jumps to the same entry of shared
    // code, which restores the word it finds there and returns. While the
    // saves lie in the frame the two frames disagree and the rows are
    // invalid; once the word is back they agree again.
    EbkLabel* entry = nullptr;
    BtValueTable& values = driver->ValueTable();
    CfiNameRef stack = resources68->GetStackCfa();
    struct Caller {
        EbkGraph* graph;
        EbkNode* point;
    };
    auto caller = [&](const std::string& name, int reg) {
        EbkGraph* graph = Function(name, true);
        Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2, reg, -4), 0);
        EbkNode* point = graph->NewBacktraceReturnPointSyncNode(entry);
        Send(graph, TestInstr::kJump, entry)->flags |= EbkCodeNode::kInterprocedural;
        Finish(graph);
        return Caller{graph, point};
    };
    struct Case {
        const char* what;
        int f, g; // the register each saves
        const char* table;
    } cases[] = {
        {"the same register", 8, 8,
         "0: CFA ?SP17+4; A[8] Frame(CFA, -4); StartRow 2; CFA ?SP17+2; A[8] SameValue"},
        {"different registers", 8, 9,
         "0: CFA ?SP17+4; A[8] Frame(CFA, -4); Invalid; StartRow 2; CFA ?SP17+2; A[8] SameValue; "
         "Valid"},
    };
    std::vector<EbkGraph*> graphs;
    for (const Case& c : cases) {
        entry = NewLabel();
        std::string n = std::to_string(graphs.size());
        Caller f = caller("f" + n, c.f);
        Caller g = caller("g" + n, c.g);
        EbkGraph* shared = EbkGraph::NewSubroutineGraph(*f.graph, 1);
        EbkLabelNode* entryNode = EntryLabel(shared, entry);
        // The pop gives each frame's saved word back to its register.
        EbkCodeNode* pop = Send(shared, TestInstr::kPlain);
        EbkAttachedSet restores;
        for (const Caller* from : {&f, &g}) {
            int reg = from == &f ? c.f : c.g;
            EbkFrameDescriptor* scope = Handler().FrameDescriptors().DeriveFrameDescriptor(
                EbkFrameDescriptor::kFunction, from->graph->BacktraceFrameData(), from->point);
            AddToFrameSet(*entryNode, scope);
            BtTransferList list;
            list.AddOffset(stack, -2);
            list.AddTransfer(values.MakeFrameCell(stack, -4, 16),
                             values.MakeResourceCell(resources68->Lookup(reg)));
            restores.Entry(scope) = list;
        }
        pop->ReplaceAttachedSet(restores, 0);
        Send(shared, TestInstr::kReturn)->flags |= EbkCodeNode::kPathEnd;
        driver->GraphOrder().InsertGraph(shared);
        for (EbkGraph* graph : {f.graph, g.graph, shared})
            Layout(graph);
        graphs.push_back(shared);
    }
    Handler().Prepare(*driver);
    for (size_t i = 0; i < graphs.size(); ++i)
        EXPECT_EQ(Table(graphs[i]), cases[i].table) << cases[i].what;
}

TEST_F(BacktraceTest, SharedCodeCalledFromTwoFramesGetsAConditionalBlockPerFrame) {
    // f saves A[8], g saves A[9]; each then calls the same shared code,
    // which runs one instruction and returns. The shared code runs in a
    // frame of its own (the picker) and in a frame derived from each
    // caller's, anchored at the caller's return point: those are the
    // conditional blocks, each selected by the label its call returns to.
    EbkLabel* entry = NewLabel();
    struct Caller {
        EbkGraph* graph;
        EbkBacktraceReturnPointSyncNode* point;
    };
    auto caller = [&](const std::string& name, int reg) {
        EbkGraph* graph = Function(name, true);
        Send(graph, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2, reg, -4), 0);
        auto* point = graph->NewBacktraceReturnPointSyncNode(entry)->AsBacktraceReturnPointSyncNode();
        Send(graph, TestInstr::kCall, entry)->flags |=
            EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
        Send(graph, TestInstr::kReturn);
        Finish(graph);
        return Caller{graph, point};
    };
    Caller f = caller("f", 8);
    Caller g = caller("g", 9);
    EbkGraph* shared = EbkGraph::NewSubroutineGraph(*f.graph, 1);
    EbkLabelNode* entryNode = EntryLabel(shared, entry);
    Send(shared, TestInstr::kPlain);
    Send(shared, TestInstr::kReturn)->flags |= EbkCodeNode::kPathEnd;
    EbkFrameDescriptorStore& store = Handler().FrameDescriptors();
    AddToFrameSet(*entryNode,
                  store.NewFrameDescriptor(EbkFrameDescriptor::kSubroutine, resources68->GetTable(),
                                           reinterpret_cast<uintptr_t>(convention68.get())));
    for (const Caller* from : {&f, &g})
        AddToFrameSet(*entryNode, store.DeriveFrameDescriptor(EbkFrameDescriptor::kNested,
                                                              from->graph->BacktraceFrameData(),
                                                              from->point));
    // The return labels, as the emission's fix-up gives them.
    f.point->returnLabel = output->UniqueLocalLabel("fBack", false);
    g.point->returnLabel = output->UniqueLocalLabel("gBack", false);
    store.TakeConditions();
    driver->GraphOrder().InsertGraph(shared);
    for (EbkGraph* graph : {f.graph, g.graph, shared})
        Layout(graph);
    Handler().Prepare(*driver);
    EXPECT_EQ(Table(shared), "0 if ??fBack: A[8] Frame(CFA, -4); CFA ?SP17+4 | "
                             "0 if ??gBack: A[9] Frame(CFA, -4); CFA ?SP17+4 | 0 picker:");
    // Only derived frames have a condition.
    for (const EbkFrameDescriptor* d : store.Descriptors())
        EXPECT_EQ(d->condition != nullptr, d->kind == EbkFrameDescriptor::kNested) << d->serial;
}

// Positions that count how many positions an exploration went on from.
class CountingPositions : public BtPositions {
public:
    explicit CountingPositions(const BtPositions& inner) : inner_(inner) {}
    BtPosition Next(const BtPosition& position, uint32_t* size) const override {
        return inner_.Next(position, size);
    }
    bool IsJoinPoint(const BtPosition& position) const override {
        return inner_.IsJoinPoint(position);
    }
    uint32_t SuccessorCount(const BtPosition& position) const override {
        ++steps;
        return inner_.SuccessorCount(position);
    }
    BtPosition Successor(const BtPosition& position, uint32_t i) const override {
        return inner_.Successor(position, i);
    }
    BtTransferList ArcTransfers(const BtPosition& position, uint32_t i) const override {
        return inner_.ArcTransfers(position, i);
    }
    mutable size_t steps = 0;

private:
    const BtPositions& inner_;
};

TEST_F(BacktraceTest, CallsIntoSharedCodeAreExploredOnce) {
    // A function of many calls into one piece of shared code, each followed
    // by a branch to the common exit. The instruction after a call is
    // reached by the call's own flow and by the return out of the shared
    // code with the same row, and is no join point: had the second arrival
    // gone on, each call would have explored the rest of the function again.
    const int calls = 200;
    EbkLabel* entry = NewLabel();
    EbkLabel* out = NewLabel();
    EbkGraph* f = Function("f", true);
    Send(f, TestInstr::kPlain)->AddToAttachedSet(Push(*resources68, 2, 8, -4), 0);
    std::vector<EbkBacktraceReturnPointSyncNode*> points;
    for (int i = 0; i < calls; ++i) {
        points.push_back(
            f->NewBacktraceReturnPointSyncNode(entry)->AsBacktraceReturnPointSyncNode());
        Send(f, TestInstr::kCall, entry)->flags |=
            EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
        Send(f, TestInstr::kConditional, out);
    }
    EbkLabelNode* exitNode = Label(f, out);
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* shared = EbkGraph::NewSubroutineGraph(*f, 1);
    EbkLabelNode* entryNode = EntryLabel(shared, entry);
    Send(shared, TestInstr::kPlain);
    Send(shared, TestInstr::kReturn)->flags |= EbkCodeNode::kPathEnd;
    EbkFrameDescriptorStore& store = Handler().FrameDescriptors();
    for (EbkBacktraceReturnPointSyncNode* point : points)
        AddToFrameSet(*entryNode, store.DeriveFrameDescriptor(EbkFrameDescriptor::kNested,
                                                              f->BacktraceFrameData(), point));
    driver->GraphOrder().InsertGraph(shared);
    for (EbkGraph* graph : {f, shared})
        Layout(graph);
    const EbkFrameDescriptor* scope = f->BacktraceFrameData();
    CountingPositions positions(Handler().Positions());
    BtThreadAnalyzer analyzer(positions, Handler().Positions().MakePosition(f->First(), scope, 1),
                              *convention68, driver->ValueTable());
    // Each call, its branch, the return label after it and the shared code's
    // two instructions in the call's frame, once each (41,003 steps when
    // every call explored the rest again).
    EXPECT_LE(positions.steps, size_t(6 * calls)) << positions.steps;
    // Every path reaches the exit with the saved register in its slot.
    const BtThreadAnalyzer::Row* exit = analyzer.JoinRow(At(f, exitNode));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetCfaOffset(resources68->GetStackCfa()), 4);
    EXPECT_EQ(messages->texts.size(), 0u);
}

// --- The merger on rows of its own -------------------------------------------------

class MergerTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        set = std::make_unique<TBeCfiResources>(true, 16, &values);
        convention = std::make_unique<TBtCallingConvention>(*set, nullptr);
    }
    std::string Emit(BtThreadMerger& merger) {
        OgCallFrameInfo info(convention->GetCommon(), 16, nullptr);
        BtTableExporter exporter(info, true);
        merger.Finish();
        merger.Emit(exporter);
        RuleRecorder rules;
        info.Replay(rules);
        return rules.Joined();
    }
    BtValueTable values;
    std::unique_ptr<TBeCfiResources> set;
    std::unique_ptr<TBtCallingConvention> convention;
};

TEST_F(MergerTest, RowsOfThreadsMergeAddressByAddress) {
    CfiNameRef stack = set->GetStackCfa();
    CfiNameRef sp = set->Lookup(TBeCfiResources::kSp17);
    CfiNameRef a8 = set->Lookup(8), a0 = set->Lookup(0);
    const BtValue* slot = values.MakeFrameCell(stack, -4, 16);
    struct Case {
        const char* what;
        // Each thread: start address and the rows it writes.
        std::vector<std::pair<uint32_t, std::function<void(BtTableBuilder&)>>> threads;
        const char* table;
    } cases[] = {
        {"one thread comes out unchanged",
         {{0,
           [&](BtTableBuilder& b) {
               b.Advance(2);
               b.SetCfa(stack, sp, 4);
               b.SetValue(a8, slot);
           }}},
         "StartRow 2; CFA ?SP17+4; A[8] Frame(CFA, -4)"},
        {"an undefined register takes the other thread's rule",
         {{0,
           [&](BtTableBuilder& b) {
               b.Advance(2);
               b.SetValue(a0, values.MakeResourceCell(a0));
           }},
          {0, [&](BtTableBuilder& b) { b.Advance(2); }}},
         "StartRow 2; A[0] SameValue"},
        {"different CFA offsets make the row invalid",
         {{0,
           [&](BtTableBuilder& b) {
               b.Advance(2);
               b.SetCfa(stack, sp, 4);
           }},
          {0, [&](BtTableBuilder& b) { b.Advance(4); }}},
         "StartRow 2; CFA ?SP17+4; Invalid"},
        {"a later thread takes no part before its start",
         {{0,
           [&](BtTableBuilder& b) {
               b.Advance(2);
               b.SetCfa(stack, sp, 4);
           }},
          {6,
           [&](BtTableBuilder& b) {
               b.Advance(2);
               b.SetCfa(stack, sp, 4);
           }}},
         "StartRow 2; CFA ?SP17+4; StartRow 6; Invalid; StartRow 8; Valid"},
    };
    for (const Case& c : cases) {
        BtThreadMerger merger;
        for (const auto& [start, rows] : c.threads)
            rows(merger.AddThread(*convention, start));
        EXPECT_EQ(Emit(merger), c.table) << c.what;
    }
}

} // namespace
