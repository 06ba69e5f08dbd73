#include "lowlevel/graph_support.h"

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctFlowGraphBuilder.h"
#include "lowlevel/flow/EctRules.h"

#include <algorithm>

namespace {

template <class Set>
std::string Bits(const Set& set) {
    std::string text;
    for (uint32_t bit : set)
        text += (text.empty() ? "" : " ") + std::to_string(bit);
    return text;
}

TEST(EctBitSetTest, InlineWordsHeapWordsAndTheirEdges) {
    EctBitSet inlineSet(96, true);
    EXPECT_EQ(inlineSet.WordCount(), 3u);
    EXPECT_EQ(inlineSet.Count(), 96u);
    EctBitSet heap(97, true);
    EXPECT_EQ(heap.WordCount(), 4u);
    EXPECT_EQ(heap.Words()[3], 1u);
    EXPECT_EQ(heap.Length(), 97u);
    // Five words (every resource of the target) are the most a set keeps
    // inside; a sixth moves the bits to the heap.
    EctBitSet allInside(160, true);
    EXPECT_EQ(allInside.WordCount(), 5u);
    EXPECT_EQ(allInside.Count(), 160u);
    EctBitSet moved(150, false);
    EXPECT_TRUE(moved.Set(3));
    EXPECT_TRUE(moved.Set(159));
    EXPECT_TRUE(moved.Set(160));
    EXPECT_EQ(moved.WordCount(), 6u);
    EXPECT_EQ(Bits(moved), "3 159 160");
    EctBitSet copy(moved);
    EXPECT_TRUE(copy.Equals(moved));
    copy.Assign(allInside);
    EXPECT_EQ(copy.WordCount(), 5u);
    EXPECT_EQ(copy.Length(), 160u);

    EctBitSet four(128, true);
    four.SetAll(40);
    EXPECT_EQ(four.WordCount(), 4u);
    EXPECT_EQ(four.Words()[1], 0xFFu);
    EXPECT_EQ(four.Words()[2] | four.Words()[3], 0u);
    EctBitSet complement;
    complement.Complement(four, 70);
    EXPECT_EQ(complement.FindNext(0), 40u);
    EXPECT_EQ(complement.Length(), 70u);

    EctBitSet grown;
    EXPECT_TRUE(grown.Set(200));
    EXPECT_EQ(grown.WordCount(), 7u);
    EXPECT_FALSE(grown.Set(200));
    EXPECT_TRUE(grown.Reset(200));
    EXPECT_FALSE(grown.Reset(200));
    EXPECT_FALSE(grown.Reset(500));

    EctBitSet small, wide(128, false);
    small.Set(3);
    wide.Set(3);
    EXPECT_TRUE(small.Equals(wide));
    EXPECT_TRUE(wide.Equals(small));
    EXPECT_EQ(small.FindNext(5), 32u);
    EXPECT_EQ(small.FindNext(300), 32u);
    EXPECT_EQ(EctBitSet().FindNext(0), 0u);

    // The in-place operations tell whether they changed the set.
    EctBitSet a, b;
    a.Set(1);
    a.Set(100);
    b.Set(1);
    EXPECT_FALSE(a.Disjoint(b));
    EXPECT_FALSE(b.UnionWith(EctBitSet(b)));
    EXPECT_TRUE(b.UnionWith(a));
    EXPECT_EQ(Bits(b), "1 100");
    EXPECT_EQ(Bits(a.Difference(small.Union(EctBitSet(2, true)))), "100");
    EctBitSet c(a);
    EXPECT_TRUE(c.IntersectWith(small.Union(EctBitSet(2, true))));
    EXPECT_EQ(Bits(c), "1");
    EXPECT_FALSE(c.Subtract(small));
    EXPECT_TRUE(c.Subtract(EctBitSet(2, true)));
    EXPECT_TRUE(c.IsEmpty());
    c.CopyBits(small);
    EXPECT_EQ(Bits(c), "3");
    EXPECT_EQ(c.WordCount(), 4u);
}

// A wide set with members in a few words: every operation must see exactly
// the members, wherever they lie and however the set got them.
TEST(EctBitSetTest, WideSetsWithFewMembers) {
    EctBitSet high, low;
    high.Set(900);
    high.Set(1000);
    low.Set(200);
    EXPECT_TRUE(high.Disjoint(low));
    EXPECT_EQ(high.FindNext(0), 900u);
    EXPECT_EQ(high.FindNext(901), 1000u);
    EXPECT_EQ(high.FindNext(1001), high.WordCount() * 32);
    EXPECT_EQ(high.Length(), 1001u);
    EXPECT_EQ(high.Count(), 2u);

    // Joined: the members of both, found from either end.
    EctBitSet both(low);
    EXPECT_TRUE(both.UnionWith(high));
    EXPECT_EQ(Bits(both), "200 900 1000");
    EXPECT_FALSE(both.Disjoint(high));
    EXPECT_TRUE(both.Subtract(high));
    EXPECT_TRUE(both.Equals(low));
    EXPECT_TRUE(low.Equals(both));

    // Cleared, then given a member below and above the old ones.
    both.Clear();
    EXPECT_TRUE(both.IsEmpty());
    EXPECT_EQ(both.FindNext(0), both.WordCount() * 32);
    EXPECT_TRUE(both.Equals(EctBitSet()));
    both.Set(5);
    both.Set(1020);
    EXPECT_EQ(Bits(both), "5 1020");

    // Intersected down to nothing, and built up again.
    EctBitSet cut(high);
    EXPECT_TRUE(cut.IntersectWith(low));
    EXPECT_TRUE(cut.IsEmpty());
    EXPECT_FALSE(cut.IntersectWith(high));
    cut.Set(300);
    EXPECT_EQ(Bits(cut), "300");
    EXPECT_TRUE(cut.UnionWith(high));
    EXPECT_EQ(Bits(cut.Intersection(both)), "");
    EXPECT_EQ(Bits(cut.Intersection(high)), "900 1000");

    // Copies into sets of other sizes and contents keep only the members.
    EctBitSet into(2000, true);
    into.Assign(high);
    EXPECT_EQ(Bits(into), "900 1000");
    EctBitSet same(high), sameSize(high.WordCount() * 32, false);
    sameSize.Set(200);
    same.Assign(sameSize);
    EXPECT_EQ(Bits(same), "200");
    EXPECT_TRUE(same.Equals(low));
    EctBitSet wider(4000, false);
    wider.Set(3000);
    wider.CopyBits(high);
    EXPECT_EQ(Bits(wider), "900 1000");
    EXPECT_EQ(wider.WordCount(), 125u);

    // Grown past its words, a set keeps its members.
    EctBitSet grown(high);
    grown.Set(5000);
    EXPECT_EQ(Bits(grown), "900 1000 5000");
    EctBitSet complement;
    complement.Complement(high, 1002);
    EXPECT_EQ(complement.Count(), 1000u);
    EXPECT_FALSE(complement.Contains(900));
    EXPECT_TRUE(complement.Contains(1001));
}

// Flow answers over the test instructions.
class TestFlowRules : public EctFlowAnalyzerRules {
public:
    static const TestInstr* Of(const EbkNode* node) {
        const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
        return code ? dynamic_cast<const TestInstr*>(code->Instruction()) : nullptr;
    }
    bool FallsThrough(const EbkNode* node) const override {
        const TestInstr* i = Of(node);
        return !i || (!i->IsUnconditionalBranch() && !i->IsReturn(0));
    }
    bool LeavesRoutine(const EbkNode* node) const override {
        const TestInstr* i = Of(node);
        return i && i->IsReturn(0);
    }
    uint32_t TargetCount(const EbkNode* node) const override {
        if (EctIsFollowedBySwitch(node))
            return EctSwitchTargetCount(node);
        const TestInstr* i = Of(node);
        return i && i->IsBranch() ? 1 : 0;
    }
    EbkLabel* TargetLabel(const EbkNode* node, uint32_t n) const override {
        if (EctIsFollowedBySwitch(node))
            return EctSwitchTargetLabel(node, n);
        const TestInstr* i = Of(node);
        return i && i->IsBranch() ? i->Destination() : nullptr;
    }
};

class FlowGraphTest : public GraphTest {
protected:
    std::unique_ptr<EctFlowGraph> Build(EbkGraph* graph) {
        EctFlowGraphBuilder builder(&rules);
        return std::unique_ptr<EctFlowGraph>(builder.Build(*graph));
    }
    // Each block as "index[kinds]>successors", in layout order.
    static std::string Shape(const EctFlowGraph& flow) {
        std::string text;
        for (EctBasicBlock* b = flow.FirstInLayout(); b; b = b->nextInLayout) {
            text += (text.empty() ? "" : " ") + std::to_string(b->Index()) + "[";
            for (EctFlowNode* n = b->First(); n; n = n->next)
                text += std::to_string(n->kind) + (n->data ? "" : "-");
            text += "]>" + Bits(flow.GetSuccessorSet(b));
        }
        return text + " entry " + std::to_string(flow.EntryBlock()->Index()) + " exit " +
               std::to_string(flow.ExitBlock()->Index()) + (flow.ExitCloses() ? " closed" : "");
    }
    static std::string Forward(const EctFlowGraph& flow) {
        std::string text;
        for (EctBasicBlock* b = flow.FirstInForward(); b; b = b->nextInForward)
            text += std::to_string(b->Index());
        return text;
    }

    TestFlowRules rules;
};

TEST_F(FlowGraphTest, BlocksEdgesEntryAndExit) {
    struct Case {
        const char* name;
        void (*code)(FlowGraphTest&, EbkGraph*);
        const char* shape;
    } cases[] = {
        {"straight code without a return: an empty exit reached by fall-through",
         [](FlowGraphTest& t, EbkGraph* g) {
             t.Send(g, TestInstr::kPlain);
             t.Send(g, TestInstr::kPlain);
         },
         "0[11]>1 1[]> entry 0 exit 1"},
        {"no code at all", [](FlowGraphTest&, EbkGraph*) {}, "0[]> entry 0 exit 0"},
        {"a first label gets an empty entry before it",
         [](FlowGraphTest& t, EbkGraph* g) {
             t.Label(g);
             t.Send(g, TestInstr::kPlain);
             t.Send(g, TestInstr::kReturn);
         },
         "0[]>1 1[211]> entry 0 exit 1"},
        {"a return in the entry block makes a dedicated exit",
         [](FlowGraphTest& t, EbkGraph* g) { t.Send(g, TestInstr::kReturn); },
         "0[1]>1 1[2-]> entry 0 exit 1 closed"},
        {"two returns",
         [](FlowGraphTest& t, EbkGraph* g) {
             EbkLabel* l = t.NewLabel();
             t.Send(g, TestInstr::kConditional, l);
             t.Send(g, TestInstr::kReturn);
             t.Label(g, l);
             t.Send(g, TestInstr::kReturn);
         },
         "0[1]>1 2 1[1]>3 2[21]>3 3[2-]> entry 0 exit 3 closed"},
        {"forward branches to one label",
         [](FlowGraphTest& t, EbkGraph* g) {
             EbkLabel* l = t.NewLabel();
             t.Send(g, TestInstr::kConditional, l);
             t.Send(g, TestInstr::kConditional, l);
             t.Send(g, TestInstr::kJump, l);
             t.Label(g, l);
         },
         "0[1]>1 3 1[1]>2 3 2[1]>3 3[2]>4 4[]> entry 0 exit 4"},
    };
    for (const Case& c : cases) {
        EbkGraph* graph = NewGraph("f");
        c.code(*this, graph);
        EXPECT_EQ(Shape(*Build(graph)), c.shape) << c.name;
        Finish(graph);
    }
}

// A branch to a label of no block, and a branch without a label, are
// internal errors.
TEST_F(FlowGraphTest, BranchesThatLeadNowhere) {
    EbkGraph* graph = NewGraph("f");
    EbkLabel elsewhere;
    Send(graph, TestInstr::kConditional, &elsewhere);
    Send(graph, TestInstr::kReturn);
    EXPECT_TRUE(Fails([&] { Build(graph); }, "Unresolved labels in graph!"));
    Finish(graph);
    EbkGraph* other = NewGraph("g");
    Send(other, TestInstr::kJump);
    EXPECT_TRUE(Fails([&] { Build(other); }, "NULL-flow from node"));
    Finish(other);
}

TEST_F(FlowGraphTest, SwitchTablesAndUnreachableBlocksInForwardOrder) {
    EbkGraph* graph = NewGraph("f");
    TestSwitch description(3);
    EbkLabel* a = NewLabel();
    EbkLabel* b = NewLabel();
    EbkLabel* dead = NewLabel();
    Send(graph, TestInstr::kJump);
    auto* table = graph->NewSwitchNode(description, 0, false, nullptr, 6, nullptr, false)
                      ->AsSwitchNode();
    table->Table()->labels = {a, b, a};
    Label(graph, dead);
    Send(graph, TestInstr::kPlain);
    Label(graph, a);
    Send(graph, TestInstr::kReturn);
    Label(graph, b);
    Send(graph, TestInstr::kReturn);
    auto flow = Build(graph);
    EXPECT_EQ(Shape(*flow), "0[1]>2 3 1[21]>2 2[21]>4 3[21]>4 4[2-]> entry 0 exit 4 closed");
    // Entry, the reachable blocks in reverse postorder, the exit, then what
    // nothing reaches.
    EXPECT_EQ(Forward(*flow), "03241");
    EXPECT_EQ(flow->FirstInBackward(), flow->ExitBlock());

    EXPECT_TRUE(flow->RemoveBlock(flow->GetBlock(3)));
    EXPECT_EQ(Bits(flow->GetSuccessorSet(flow->GetBlock(0))), "2");
    EXPECT_EQ(Bits(flow->GetPredecessorSet(flow->GetBlock(4))), "2");
    EXPECT_EQ(Forward(*flow), "0241");
    Finish(graph);
}

TEST_F(FlowGraphTest, OrderNumbersAndEdits) {
    EbkGraph* graph = NewGraph("f");
    Send(graph, TestInstr::kPlain);
    auto flow = Build(graph);
    EctBasicBlock* block = flow->GetBlock(0);
    auto orders = [&] {
        std::string text;
        for (EctFlowNode* n = block->First(); n; n = n->next)
            text += (text.empty() ? "" : " ") + std::to_string(n->order);
        return text;
    };
    block->RemoveNode(block->Begin());
    EXPECT_EQ(graph->First(), nullptr);
    EctNodeIterator n0 = block->InsertNode(block->End(), nullptr, EctNodeKind::Phi);
    EctNodeIterator n10 = block->InsertNode(block->End(), nullptr, EctNodeKind::Phi);
    EctNodeIterator n20 = block->InsertNode(block->End(), nullptr, EctNodeKind::Phi);
    EXPECT_EQ(orders(), "0 10 20");
    EctNodeIterator n15 = block->InsertNode(n20, nullptr, EctNodeKind::Phi);
    EctNodeIterator n17 = block->InsertNode(n20, nullptr, EctNodeKind::Phi);
    EctNodeIterator n16 = block->InsertNode(n17, nullptr, EctNodeKind::Phi);
    EXPECT_EQ(orders(), "0 10 15 16 17 20");
    block->RemoveNode(n17);
    block->InsertNode(n16, nullptr, EctNodeKind::Phi);
    EXPECT_EQ(orders(), "0 10 15 25 30 35");
    EXPECT_TRUE(EctNodeIterator::Before(n10, n15));
    EXPECT_FALSE(EctNodeIterator::Before(n16, n15));
    EXPECT_TRUE(EctNodeIterator::Before(n0, block->End()));
    EXPECT_FALSE(EctNodeIterator::Before(block->End(), n0));
    EctNodeIterator it = n0;
    it.Previous();
    EXPECT_TRUE(it.IsEnd());
    it.Previous();
    EXPECT_EQ(it.Node(), n20.Node());
    EctNodeIterator end = block->End();
    end.Next();
    EXPECT_TRUE(end.IsEnd());

    // An instruction inserted through the block lands in the instruction
    // graph before the node's instruction.
    EctNodeIterator i1 = block->InsertInstruction(block->End(), new TestInstr(TestInstr::kPlain));
    EctNodeIterator i0 = block->InsertInstruction(i1, new TestInstr(TestInstr::kCall));
    EXPECT_EQ(graph->First(), i0.EbkNodeAt());
    EXPECT_EQ(graph->First()->Next(), i1.EbkNodeAt());
    EXPECT_EQ(flow->BlockOf(i0.EbkNodeAt()), block);
    EctNodeIterator r = block->ReplaceInstruction(i0, new TestInstr(TestInstr::kReturn), true);
    EXPECT_TRUE(graph->First()->AsCodeNode()->Instruction()->IsReturn(0));
    EXPECT_EQ(r.Node()->next, i1.Node());
    EXPECT_EQ(graph->NodeCount(), 2u);

    EXPECT_TRUE(Fails([&] { flow->SetEntryExit(block, block, false); }, "Called multiple times."));
    Finish(graph);
}

// Each block's nodes lie in runs of consecutive nodes whose ends, sizes,
// queue counts and resources follow every edit; a wrong run would make a
// chain search pass a node that holds the chain sought.
TEST_F(FlowGraphTest, NodeRunsFollowEdits) {
    EbkGraph* graph = NewGraph("f");
    Send(graph, TestInstr::kPlain);
    auto flow = Build(graph);
    EctBasicBlock* block = flow->GetBlock(0);
    block->RemoveNode(block->Begin());
    // Node i uses resource i % 50 and, every 40th, resource 100.
    auto add = [&](EctNodeIterator at, uint32_t i) {
        EctNodeIterator n = block->InsertNode(at, nullptr, EctNodeKind::Phi);
        EctBitSet uses;
        uses.Set(i % 50);
        if (i % 40 == 0)
            uses.Set(100);
        n.Node()->record = new EctDataFlowRecord(n.Node(), uses, EctBitSet(), 0, 0);
        EctNoteTouched(n.Node(), uses);
        return n;
    };
    std::vector<EctNodeIterator> nodes;
    for (uint32_t i = 0; i < 300; ++i)
        nodes.push_back(add(block->End(), i));
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        size_t seen = 0;
        std::vector<const EctNodeRun*> done;
        for (EctBasicBlock* b = flow->FirstInLayout(); b; b = b->nextInLayout)
            for (EctFlowNode* n = b->First(); n;) {
                EctNodeRun* run = n->run;
                ASSERT_NE(run, nullptr);
                ASSERT_EQ(std::count(done.begin(), done.end(), run), 0) << "run split";
                done.push_back(run);
                EXPECT_EQ(run->first, n);
                EctBitSet touched;
                uint32_t members = 0;
                EctFlowNode* last = n;
                for (; n && n->run == run; n = n->next, ++members) {
                    last = n;
                    touched.UnionWith(n->record->used);
                }
                EXPECT_EQ(run->last, last);
                EXPECT_EQ(run->members, members);
                EXPECT_EQ(run->queued, 0u);
                EXPECT_EQ(Bits(run->Touched()), Bits(touched));
                seen += members;
            }
        EXPECT_EQ(seen, nodes.size());
    };
    check("appended");
    // Inserted inside a run, at run ends and at the front.
    for (uint32_t i : {0u, 63u, 64u, 65u, 128u, 299u})
        nodes.push_back(add(nodes[i], 1000 + i));
    nodes.push_back(add(block->Begin(), 7));
    check("inserted");
    // Removed: among them every user of resource 100 of one run.
    for (uint32_t i : {0u, 40u, 80u, 120u, 64u, 1u})
        block->RemoveNode(nodes[i]);
    for (uint32_t i : {0u, 40u, 80u, 120u, 64u, 1u})
        nodes[i] = EctNodeIterator();
    nodes.erase(std::remove(nodes.begin(), nodes.end(), EctNodeIterator()), nodes.end());
    check("removed");
    // A label splits the block: the nodes from it on move to a new block.
    nodes.push_back(block->InsertNode(nodes[150], nullptr, EctNodeKind::Label));
    nodes.back().Node()->record = new EctDataFlowRecord(nodes.back().Node(), 0, 0);
    check("split");
    Finish(graph);
}

TEST(EctRulesTest, WidthsVirtualResourcesAndMemorySpaces) {
    class Rules : public EctRules {
    public:
        Rules() : EctRules(nullptr, nullptr) {}
        bool GetMemorySpaceFlag() override { return false; }
    };
    Rules bare;
    EXPECT_FALSE(bare.IsVirtualResource(127));
    Rules rules;
    rules.SetDefaultResourceWidth(16);
    rules.SetResourceWidth(117, 8);
    rules.SetResourceWidth(125, 8);
    rules.SetResourceWidth(126, 8);
    EXPECT_EQ(rules.GetResourceWidth(117), 8u);
    EXPECT_EQ(rules.GetResourceWidth(200), 16u);
    rules.DefineVirtualResourcePair(127, 126, 125);
    rules.DefineVirtualResourcePair(130, 127, 117);
    EXPECT_EQ(rules.GetResourceWidth(127), 16u);
    EXPECT_EQ(rules.GetResourceWidth(130), 24u);
    EXPECT_EQ(rules.GetResourceCount(), 131u);
    EctBitSet set;
    set.Set(130);
    rules.ResolveVirtualResources(set);
    EXPECT_EQ(Bits(set), "117 125 126");
    EctBitSet plain;
    plain.Set(3);
    rules.ResolveVirtualResources(plain);
    EXPECT_EQ(Bits(plain), "3");
    EXPECT_EQ(rules.GetResourceMask(127)->GetMaskWidth(), 16);
    // A width asked for before a definition changes it is asked again.
    rules.SetResourceWidth(117, 4);
    EXPECT_EQ(rules.GetResourceWidth(117), 4u);
    EXPECT_EQ(rules.GetResourceWidth(130), 24u) << "a pair keeps the widths it was defined with";
    rules.SetDefaultResourceWidth(32);
    EXPECT_EQ(rules.GetResourceWidth(200), 32u);
    EctRules::Composition& grown = rules.DefineVirtualResource(140);
    EXPECT_EQ(rules.GetResourceWidth(140), 0u);
    rules.AddVirtualResourcePart(grown, 117, 4);
    EXPECT_EQ(rules.GetResourceWidth(140), 4u);
    rules.AddVirtualResourcePart(grown, 126, 8);
    EXPECT_EQ(rules.GetResourceWidth(140), 12u);
    EXPECT_EQ(rules.GetResourceMask(140)->GetMaskWidth(), 12);

    Rules other;
    rules.AddMemorySpace(7, 1, 8);
    other.AddMemorySpace(7, 0, 16);
    EXPECT_EQ(EctRules::LookupMemorySpace(7)->unitBits, 8u);
    EXPECT_EQ(other.GetMaxMemorySpace(), 7u);
    EXPECT_EQ(bare.GetMaxMemorySpace(), 0u);
}

} // namespace
