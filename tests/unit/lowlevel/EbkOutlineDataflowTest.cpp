// The outline data flow: states per outline, the passes it takes, and the
// exporters that delete unreached sync nodes, insert statement copies and
// give cross-called code its return labels.

#include "lowlevel/graph_support.h"

#include "lowlevel/graph/EbkOutlineDataflow.h"
#include "output/OgAsmLabel.h"
#include "parser/DiRangeList.h"
#include "parser/DiSyncInfo.h"

#include <optional>

namespace {

class TestSyncInfo : public DiSyncInfo {
public:
    DiSyncInfo* Clone() const override { return new TestSyncInfo; }
};

using State = EbkPerOutlineDataflowState<EbkStatementsReachabilityOutlineState>;

// Records the state reaching every node.
class Recorder : public EbkDataflowExporter<State> {
public:
    void Visit(const State* state, EbkNode* node) override {
        seen.push_back({node, state ? std::optional<State>(*state) : std::nullopt});
    }
    const std::optional<State>& At(const EbkNode* node) const {
        for (const auto& [n, state] : seen)
            if (n == node)
                return state;
        static const std::optional<State> missing;
        ADD_FAILURE() << "node not visited";
        return missing;
    }
    std::vector<std::pair<EbkNode*, std::optional<State>>> seen;
};

class OutlineFlowTest : public GraphTest {
public:
    EbkStatementSyncNode* Statement(EbkGraph* graph, EbkOutline* outline = nullptr) {
        return graph->NewStatementSyncNode(new TestSyncInfo, outline)->AsStatementSyncNode();
    }
    static bool Contains(const EbkGraph* graph, const EbkNode* node) {
        for (EbkNode* n = graph->First(); n; n = n->Next())
            if (n == node)
                return true;
        return false;
    }
    static size_t Count(const EbkGraph* graph, bool (*test)(const EbkNode*)) {
        size_t count = 0;
        for (EbkNode* n = graph->First(); n; n = n->Next())
            count += test(n);
        return count;
    }
};

TEST_F(OutlineFlowTest, StatesAfterAReturnAndWhereNothingGoes) {
    EbkGraph* f = NewGraph("f");
    EbkStatementSyncNode* s1 = Statement(f);
    EbkCodeNode* op = Send(f, TestInstr::kPlain);
    EbkLabel* end = NewLabel();
    Send(f, TestInstr::kJump, end);
    // Nothing reaches this statement: it is kept.
    EbkStatementSyncNode* unreached = Statement(f);
    Send(f, TestInstr::kPlain);
    Label(f, end);
    EbkCodeNode* ret = Send(f, TestInstr::kReturn);
    // After the return the state holds no outline: this one goes.
    EbkStatementSyncNode* afterReturn = Statement(f);
    Finish(f);

    EbkStatementsReachabilityAnalyzer analyzer(*f);
    analyzer.Solve();
    EXPECT_EQ(analyzer.Passes(), 1);
    Recorder recorder;
    analyzer.Export(recorder);
    EbkOutline* entry = f->FirstOutline();
    const auto& atOp = recorder.At(op);
    ASSERT_TRUE(atOp.has_value());
    ASSERT_EQ(atOp->outlines.size(), 1u);
    EXPECT_EQ(atOp->outlines.at(entry).nodes, EbkSyncNodeSet{s1});
    EXPECT_FALSE(recorder.At(unreached).has_value());
    EXPECT_EQ(recorder.At(ret)->outlines.at(entry).nodes, EbkSyncNodeSet{s1});
    ASSERT_TRUE(recorder.At(afterReturn).has_value());
    EXPECT_TRUE(recorder.At(afterReturn)->outlines.empty());

    UpdateOutlineInformation({f});
    EXPECT_TRUE(Contains(f, s1));
    EXPECT_TRUE(Contains(f, unreached));
    EXPECT_FALSE(Contains(f, afterReturn));
}

TEST_F(OutlineFlowTest, LoopsSettle) {
    struct Case {
        bool statementInLoop;
        int passes;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.statementInLoop);
        EbkGraph* f = NewGraph("f");
        EbkStatementSyncNode* s0 = Statement(f);
        Send(f, TestInstr::kPlain);
        EbkLabel* head = NewLabel();
        Label(f, head);
        EbkCodeNode* body = Send(f, TestInstr::kPlain);
        EbkStatementSyncNode* s1 = c.statementInLoop ? Statement(f) : nullptr;
        Send(f, TestInstr::kPlain);
        Send(f, TestInstr::kConditional, head);
        Send(f, TestInstr::kReturn);
        Finish(f);
        EbkStatementsReachabilityAnalyzer analyzer(*f);
        analyzer.Solve();
        EXPECT_EQ(analyzer.Passes(), c.passes);
        Recorder recorder;
        analyzer.Export(recorder);
        EbkSyncNodeSet expected{s0};
        if (s1)
            expected.insert(s1);
        EXPECT_EQ(recorder.At(body)->outlines.at(f->FirstOutline()).nodes, expected);
    }
}

// A jump back to a label settles when the label's state already covers
// the jump's: the answer must be that of meeting the two and comparing.
TEST_F(OutlineFlowTest, ALabelsStateCoversAJumpsWhenTheMeetLeavesItAlone) {
    EbkGraph* f = NewGraph("f");
    EbkOutline* first = f->FirstOutline();
    EbkOutline* other = f->NewOutline();
    EbkStatementSyncNode* s1 = Statement(f);
    EbkStatementSyncNode* s2 = Statement(f);
    Send(f, TestInstr::kReturn);
    Finish(f);
    using Sets = std::vector<std::pair<EbkOutline*, EbkSyncNodeSet>>;
    auto make = [](const Sets& sets) {
        State state;
        for (const auto& [outline, nodes] : sets)
            state.outlines[outline].nodes = nodes;
        return state;
    };
    struct Case {
        Sets into;
        Sets from;
        bool covers;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{}, {{first, {}}}, false},
        {{{first, {s1}}}, {}, true},
        {{{first, {s1, s2}}}, {{first, {s2}}}, true},
        {{{first, {s1}}}, {{first, {s1, s2}}}, false},
        {{{first, {s1}}}, {{other, {s1}}}, false},
        {{{first, {s1}}, {other, {}}}, {{other, {}}}, true},
        {{{first, {s1}}, {other, {s2}}}, {{first, {s1}}, {other, {s1}}}, false},
    };
    EbkStatementsReachabilityAnalyzer analyzer(*f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        State into = make(cases[i].into);
        State from = make(cases[i].from);
        State met = into;
        analyzer.Meet(met, from);
        EXPECT_EQ(analyzer.StatesEqual(met, into), cases[i].covers);
        EXPECT_EQ(analyzer.Covers(into, from), cases[i].covers);
    }
}

TEST_F(OutlineFlowTest, ALabelEnteredFromElsewhereStartsItsOutlines) {
    EbkGraph* f = NewGraph("f");
    Send(f, TestInstr::kReturn);
    Finish(f);
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    driver->GraphOrder().InsertGraphAfter(sub, f, true);
    EbkOutline* shared = sub->NewOutline();
    EbkLabelNode* entry = Label(sub);
    entry->Label()->flags |= EbkLabel::kOutsideReference;
    entry->outlines = {shared};
    EbkStatementSyncNode* statement = Statement(sub, shared);
    EbkCodeNode* op = Send(sub, TestInstr::kPlain);
    Send(sub, TestInstr::kReturn);
    sub->BuildFlow(true);
    EbkStatementsReachabilityAnalyzer analyzer(*sub);
    analyzer.Solve();
    Recorder recorder;
    analyzer.Export(recorder);
    ASSERT_TRUE(recorder.At(op).has_value());
    EXPECT_EQ(recorder.At(op)->outlines.at(shared).nodes, EbkSyncNodeSet{statement});
}

TEST_F(OutlineFlowTest, StatementsInFlowOrderNeedNoCopies) {
    // s1; OP; JUMP L2; L1: s2; OP; RET; L2: OP; JUMP L1 -- the code at L1
    // comes after s1's code in the flow but after L2's in address order.
    for (bool jumpAround : {false, true}) {
        SCOPED_TRACE(jumpAround);
        EbkGraph* f = NewGraph("f");
        Statement(f);
        Send(f, TestInstr::kPlain);
        EbkLabel* l1 = NewLabel();
        EbkLabel* l2 = NewLabel();
        if (jumpAround)
            Send(f, TestInstr::kJump, l2);
        Label(f, l1);
        Statement(f);
        Send(f, TestInstr::kPlain);
        Send(f, TestInstr::kReturn);
        if (jumpAround) {
            Label(f, l2);
            EbkCodeNode* op = Send(f, TestInstr::kPlain);
            Send(f, TestInstr::kJump, l1);
            Finish(f);
            LinearizeStatements(*f);
            // The code at L2 runs after s1, but s2 stands before it: a copy
            // of s1 goes in front of it.
            EbkStatementSyncNode* copy = op->Previous()->AsStatementSyncNode();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(Count(f, [](const EbkNode* n) { return n->AsStatementSyncNode() != nullptr; }),
                      3u);
        } else {
            Finish(f);
            LinearizeStatements(*f);
            EXPECT_EQ(Count(f, [](const EbkNode* n) { return n->AsStatementSyncNode() != nullptr; }),
                      2u);
        }
    }
}

// Two functions cross-call one subroutine; its return point takes the label
// after the call of the function met first.
TEST_F(OutlineFlowTest, ReturnLabelsOfASharedSubroutine) {
    EbkGraph* f = NewGraph("f");
    EbkGraph* g = NewGraph("g");
    EbkGraph* sub = nullptr;
    EbkLabel* subEntry = NewLabel();
    subEntry->nameObject = output->UniqueLocalLabel("sub", false);
    EbkOutline* shared = nullptr;
    std::vector<EbkLabelNode*> returns;
    for (EbkGraph* graph : {f, g}) {
        if (!sub) {
            sub = EbkGraph::NewSubroutineGraph(*f, 1);
            shared = sub->NewOutline();
        }
        graph->NewOutlineCallPointSyncNode({shared}, nullptr);
        EbkCodeNode* call = Send(graph, TestInstr::kCall, subEntry);
        call->flags |= EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
        if (graph == g)
            returns.push_back(Label(graph));
        Send(graph, TestInstr::kReturn);
        Finish(graph);
    }
    driver->GraphOrder().InsertGraphAfter(sub, g, true);
    EbkLabelNode* entry = Label(sub, subEntry);
    entry->Label()->flags |= EbkLabel::kOutsideReference;
    entry->outlines = {shared};
    Send(sub, TestInstr::kPlain);
    auto* ret = sub->NewOutlineReturnPointSyncNode({f->FirstOutline()}, shared)
                    ->AsOutlineReturnPointSyncNode();
    Send(sub, TestInstr::kReturn);
    sub->BuildFlow(true);

    UpdateOutlineInformation(driver->GraphOrder().AllGraphs());
    // f got a label after its call; g kept its own.
    EbkLabelNode* fLabel = EbkNode::NextObjectNode(f->First()->Next())->AsLabelNode();
    ASSERT_NE(fLabel, nullptr);
    EXPECT_EQ(ret->returnLabel, fLabel->Label());
    ASSERT_NE(fLabel->Label()->nameObject, nullptr);
    EXPECT_NE(fLabel->Label()->nameObject->Name().find("CrossCallReturnLabel"), std::string::npos);
    EXPECT_EQ(returns[0]->Label()->nameObject, nullptr);

    // The outline points carry overlay gates: the call point one for the
    // outline it enters at the subroutine's entry, the return point one for
    // its return label and the outline it goes back to.
    struct Gate {
        const void* identity;
        uint32_t outline, number;
        bool operator==(const Gate& o) const {
            return identity == o.identity && outline == o.outline && number == o.number;
        }
    };
    auto gates = [](const EbkSyncNode* node) {
        std::vector<Gate> result;
        const auto* steps = node ? dynamic_cast<const DiRangeList*>(node->Info()) : nullptr;
        if (steps)
            for (const DiSourceOverlayGate* gate : steps->Gates())
                result.push_back({gate->Identity(), steps->Outline(), gate->Number()});
        return result;
    };
    const EbkSyncNode* call = f->First()->AsOutlineCallPointSyncNode();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(gates(call), (std::vector<Gate>{{subEntry->nameObject, f->FirstOutline()->number,
                                               shared->number}}));
    EXPECT_EQ(gates(ret), (std::vector<Gate>{{fLabel->Label()->nameObject, shared->number,
                                              f->FirstOutline()->number}}));
}

// A cross call: the statement before it continues at the shared code's entry
// (in the outline the call enters) and after the call (in the caller's).
TEST_F(OutlineFlowTest, OutlineInformationAcrossACrossCall) {
    EbkGraph* f = NewGraph("f");
    EbkStatementSyncNode* s1 = Statement(f);
    EbkGraph* sub = EbkGraph::NewSubroutineGraph(*f, 1);
    sub->crossCallSubroutine = 1;
    EbkOutline* shared = sub->NewOutline();
    EbkLabel* subEntry = NewLabel();
    f->NewOutlineCallPointSyncNode({shared}, nullptr);
    EbkCodeNode* call = Send(f, TestInstr::kCall, subEntry);
    call->flags |= EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
    Send(f, TestInstr::kReturn);
    Finish(f);
    driver->GraphOrder().InsertGraphAfter(sub, f, true);
    EbkLabelNode* entry = Label(sub, subEntry);
    entry->Label()->flags |= EbkLabel::kOutsideReference;
    entry->outlines = {shared};
    Send(sub, TestInstr::kPlain);
    sub->NewOutlineReturnPointSyncNode({f->FirstOutline()}, shared);
    EbkCodeNode* ret = Send(sub, TestInstr::kReturn);
    ret->flags |= EbkCodeNode::kPathEnd;
    sub->BuildFlow(true);

    UpdateOutlineInformation(driver->GraphOrder().AllGraphs());
    EbkStatementSyncNode* atEntry = entry->Next()->AsStatementSyncNode();
    ASSERT_NE(atEntry, nullptr);
    EXPECT_EQ(atEntry->outline, shared);
    // The return label made for the call stands between.
    EbkNode* n = call->Next();
    while (n && n->AsLabelNode())
        n = n->Next();
    EbkStatementSyncNode* afterCall = n ? n->AsStatementSyncNode() : nullptr;
    ASSERT_NE(afterCall, nullptr);
    EXPECT_EQ(afterCall->outline, s1->outline);
}

} // namespace
