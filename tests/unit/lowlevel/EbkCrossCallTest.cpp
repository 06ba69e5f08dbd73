// Cross call with the MAXQ sizes (call 4, return 2, minimum gain 1): the
// instruction trie's gains, reference marking and overlap discount, the
// candidate classes, and the outlining of repeated sequences into a
// subroutine. The functions use the notation of crossjump_support.h; "opN"
// with N of 50 or more may be shared but never ends a candidate point.

#include "crossjump_support.h"

#include "lowlevel/graph/EbkCrossCall.h"
#include "lowlevel/graph/EbkInstrTrie.h"

namespace {

class TestCrossCall : public EbkCrossCallHandler {
public:
    uint32_t MaxJumpSize() override { return 4; }
    uint32_t CallSize(EbkGraph&) override { return 4; }
    uint32_t ReturnSize() override { return 2; }
    bool IsOutlinableNode(EbkCodeNode& node, bool strict) override {
        auto* ins = dynamic_cast<Ins*>(node.Instruction());
        if (!ins || node.IsInterprocedural())
            return false;
        return (ins->kind == Ins::kOp && (!strict || ins->id < 50)) || ins->kind == Ins::kCall;
    }
    bool IsCandidateEnd(EbkCodeNode& node) override { return IsOutlinableNode(node, true); }
    EbkInstruction* EmitReturn(EbkNodeContainer& container) override {
        auto* ret = new Ins(Ins::kRet, 0, nullptr, 2);
        container.SendInstruction(ret);
        return ret;
    }
    EbkInstruction* EmitCall(EbkNodeContainer& container, EbkGraph*, EbkLabel* label) override {
        auto* call = new Ins(Ins::kCall, 0, label, 4);
        if (EbkNode* node = container.SendInstruction(call))
            node->AsCodeNode()->flags |= EbkCodeNode::kInterprocedural;
        return call;
    }
    // A call of a function followed by a return becomes one jump (the
    // instruction keeps its text here).
    bool MakeTailJump(EbkCodeNode& call, EbkCodeNode&) override {
        return !call.IsInterprocedural();
    }
    bool MergesFinalCall() override { return merges; }
    bool merges = true;
};

class CrossCallTest : public CrossJumpTest {
public:
    void SetUp() override {
        CrossJumpTest::SetUp();
        handler = new TestCrossCall;
        driver->SetCrossCallHandler(handler);
        optimization->mask = 0x1003;
    }
    // The code nodes numbered `index` (from 0) of the graphs.
    std::vector<EbkNode*> Starts(const std::vector<EbkGraph*>& graphs, int index) {
        std::vector<EbkNode*> starts;
        for (EbkGraph* g : graphs)
            starts.push_back(Code(g, index));
        return starts;
    }
    std::unique_ptr<InstrTrie> Trie(const std::vector<EbkNode*>& starts) {
        return InstrTrie::BuildTrie(*handler, starts, true, false);
    }
    // Functions admit cross call unless told otherwise.
    EbkGraph* Fn(const std::string& name, const std::string& code, uint32_t mask = 0x1179F) {
        return Build(name, code, mask);
    }
    std::string Module() {
        std::string text;
        for (EbkGraph* g : driver->GraphOrder().AllGraphs())
            text += (g->IsSubroutine() ? std::string("sub") : g->Name()) + ": " + Lines(g) + "\n";
        return text;
    }
    uint32_t CodeBytes() {
        uint32_t bytes = 0;
        for (EbkGraph* g : driver->GraphOrder().AllGraphs())
            for (EbkNode* n = g->First(); n; n = n->Next())
                if (EbkCodeNode* code = n->AsCodeNode())
                    bytes += code->Size();
        return bytes;
    }

    TestCrossCall* handler = nullptr;
};

// --- Instruction trie ---------------------------------------------------------------------

// The best path over the code that follows the first code node of each
// function.
TEST_F(CrossCallTest, BestPathGains) {
    struct Case {
        const char* name;
        std::vector<const char*> functions;
        uint32_t size, count;
        int end;
        int64_t gain;
    } cases[] = {
        {"3 bytes 4 times", {"op1/3; ret", "op1/3; ret", "op1/3; ret", "op1/3; ret"}, 0, 0, 0, 0},
        {"10 bytes 3 times",
         {"op1/4; op2/3; op3/3; ret", "op1/4; op2/3; op3/3; ret", "op1/4; op2/3; op3/3; op4"},
         10, 3, 0, 6},
        {"ending in a call",
         {"op1/3; op2/3; call5/4; ret", "op1/3; op2/3; call5/4; ret", "op1/3; op2/3; call5/4"},
         10, 3, 1, 8},
        {"a longer run of fewer copies gains less",
         {"op1/4; op2/3; op3/3; op9/4; ret", "op1/4; op2/3; op3/3; op9/4; ret",
          "op1/4; op2/3; op3/3; ret", "op1/4; op2/3; op3/3; ret"},
         10, 4, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EbkGraph*> graphs;
        for (const char* code : c.functions)
            graphs.push_back(Fn("f" + std::to_string(graphs.size()), code));
        auto trie = Trie(Starts(graphs, 0));
        InstrBestPath best = trie->BestPath();
        EXPECT_EQ(best.size, c.size);
        if (c.size) {
            EXPECT_EQ(best.count, c.count);
            EXPECT_EQ(best.path.endByte, c.end);
            EXPECT_EQ(trie->Gain(best.size, best.count, best.path.endByte), c.gain);
        }
    }
}

// A target whose clean-up keeps the return after a subroutine's final call
// is charged that return: the sequence ending in a call gains 30 - (10 + 12
// + 2) = 6 instead of 8.
TEST_F(CrossCallTest, CallEndThatKeepsItsReturn) {
    handler->merges = false;
    std::vector<EbkGraph*> graphs{Fn("f1", "op1/3; op2/3; call5/4; ret"),
                                  Fn("f2", "op1/3; op2/3; call5/4; ret"),
                                  Fn("f3", "op1/3; op2/3; call5/4")};
    auto trie = Trie(Starts(graphs, 0));
    InstrBestPath best = trie->BestPath();
    ASSERT_EQ(best.size, 10u);
    EXPECT_EQ(best.count, 3u);
    EXPECT_EQ(trie->Gain(best.size, best.count, best.path.endByte), 6);
    EXPECT_EQ(trie->Gain(3, 4, true), 0);
}

// A label that a later branch comes back to: no sequence ends between the
// two, so the path goes on to the branch although each copy then goes on
// differently.
TEST_F(CrossCallTest, NoSequenceEndsBetweenALabelAndItsBranchBack) {
    std::vector<EbkGraph*> graphs;
    graphs.push_back(Fn("f1", "op7; A: op1/5; op2/5; jc1 A; op8/5; ret"));
    graphs.push_back(Fn("f2", "op7; A: op1/5; op2/5; jc1 A; op8/5; ret"));
    graphs.push_back(Fn("f3", "op7; A: op1/5; op2/5; jc1 A; op9; ret"));
    std::vector<EbkNode*> starts;
    for (EbkGraph* g : graphs)
        starts.push_back(Code(g, 0)->Next());
    auto trie = Trie(starts);
    InstrBestPath best = trie->BestPath();
    ASSERT_EQ(best.path.Length(), 4u);
    EXPECT_EQ(best.count, 3u);
    EXPECT_TRUE(best.path.nodes[0]->AsLabel());
    EXPECT_TRUE(best.path.nodes[3]->AsJump());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(best.path.nodes[i]->cannotEnd) << i;
    EXPECT_FALSE(best.path.nodes[3]->cannotEnd);
}

// Four equal instructions in a row, each a start: the two-instruction
// sequence occurs at the first and the third; the one at the second overlaps
// the first and is discounted.
TEST_F(CrossCallTest, OverlappingOccurrencesAreDiscounted) {
    EbkGraph* g = Fn("f", "op1; op1; op1; op1; ret");
    std::vector<EbkNode*> starts{Code(g, 0), Code(g, 1), Code(g, 2), Code(g, 3)};
    auto trie = Trie(starts);
    ASSERT_TRUE(trie->Root() && trie->Root()->firstChild);
    EXPECT_EQ(trie->Root()->count, 4u);
    EXPECT_EQ(trie->Root()->firstChild->count, 2u);
    EXPECT_FALSE(trie->Discounted(starts[0], 2));
    EXPECT_TRUE(trie->Discounted(starts[1], 2));
    EXPECT_FALSE(trie->Discounted(starts[2], 2));
}

// Jumps of one condition whose labels lie at different distances are
// different trie nodes.
TEST_F(CrossCallTest, JumpsToDifferentDistancesShareNoNode) {
    std::vector<EbkGraph*> graphs{Fn("f1", "op1; jc1 A; op2; A: ret"),
                                  Fn("f2", "op1; jc1 A; op2; A: ret"),
                                  Fn("f3", "op1; jc1 B; op2; op3; B: ret"),
                                  Fn("f4", "op1; jc1 B; op2; op3; B: ret")};
    auto trie = Trie(Starts(graphs, 0));
    ASSERT_TRUE(trie->Root());
    InstrNode* first = trie->Root()->firstChild;
    ASSERT_TRUE(first && first->nextSibling);
    EXPECT_TRUE(first->AsJump() && first->nextSibling->AsJump());
    EXPECT_EQ(first->referenceDistances, std::vector<int32_t>{2});
    EXPECT_EQ(first->nextSibling->referenceDistances, std::vector<int32_t>{3});
    EXPECT_EQ(first->count + first->nextSibling->count, 4u);
}

// A label inside the sequence that the first copy's code also enters from
// elsewhere (from before the copy, or from after where the sequence ends):
// that copy stops at the label, the two others go on through it. The path
// through the label counts the two, and both match it.
TEST_F(CrossCallTest, LabelThatOneCopyEntersFromElsewhere) {
    struct Case {
        const char* name;
        const char* first;
    } cases[] = {
        {"entered from before", "jc3 L; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op7; ret"},
        {"entered from after", "op5; op1/5; jc1 L; op2/5; L: op3/5; op4/5; jc3 L; ret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EbkGraph*> graphs{Fn("f1", c.first),
                                      Fn("f2", "op6; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op8; ret"),
                                      Fn("f3", "op9; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op10; ret")};
        auto trie = Trie(Starts(graphs, 1));
        InstrBestPath best = trie->BestPath();
        ASSERT_EQ(best.path.Length(), 6u);
        EXPECT_TRUE(best.path.nodes[3]->AsLabel());
        EXPECT_EQ(best.count, 2u);
        for (size_t i = 0; i < graphs.size(); ++i)
            EXPECT_EQ(trie->PathMatchesAt(best.path, Code(graphs[i], 1)), i > 0) << i;
    }
}

TEST_F(CrossCallTest, ReferenceAboveTheFirstNode) {
    EbkGraph* g = Fn("f", "op1; op2; ret");
    InstrTrie trie(*handler, true);
    InstrNode* top = trie.AddChild(nullptr, Code(g, 0)->AsObjectNode(), {});
    trie.AddChild(top, Code(g, 1)->AsObjectNode(), {-3});
    EXPECT_TRUE(Fails([&] { trie.MarkReferences(); }, "Reference above top"));
}

// --- Candidates ---------------------------------------------------------------------------

// Labels are candidate points only where a later branch comes back; equal
// instructions form classes, which neighbours join up to 100 members.
TEST_F(CrossCallTest, CandidateClasses) {
    EbkGraph* g = Fn("f", "op1; A: op2; B: op3; jc1 B; ret");
    EbkCrossCallPass pass(*handler, *driver);
    pass.CollectCandidates({g});
    pass.GroupCandidates();
    EXPECT_TRUE(pass.Classes().empty());

    struct Case {
        int first, second;
        std::vector<size_t> sizes;
    } cases[] = {{60, 40, {100}}, {60, 50, {60, 50}}, {101, 2, {101, 2}}, {3, 1, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
        std::string code;
        for (int i = 0; i < c.first; ++i)
            code += "op1; ";
        for (int i = 0; i < c.second; ++i)
            code += "op2; ";
        EbkGraph* h = Fn("h" + std::to_string(c.first) + "_" + std::to_string(c.second),
                            code + "ret");
        EbkCrossCallPass p(*handler, *driver);
        p.CollectCandidates({h});
        p.GroupCandidates();
        std::vector<size_t> sizes;
        for (const auto& members : p.Classes())
            sizes.push_back(members.size());
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(CrossCallTest, LabelWithoutBranchBackIsNoCandidate) {
    EbkGraph* g = Fn("f", "op1; A: op2; op3; B: op4; jc1 B; op5; op6; jc2 B; ret");
    EbkCrossCallPass pass(*handler, *driver);
    pass.CollectCandidates({g});
    pass.GroupCandidates();
    ASSERT_EQ(pass.Classes().size(), 0u);
    Fn("f2", "op1; A: op2; op3; B: op4; jc1 B; op5; op6; jc2 B; ret");
    EbkCrossCallPass both(*handler, *driver);
    both.CollectCandidates(driver->GraphOrder().AllGraphs());
    both.GroupCandidates();
    bool labelA = false, labelB = false;
    for (const auto& members : both.Classes())
        for (EbkNode* n : members)
            if (EbkLabelNode* label = n ? n->AsLabelNode() : nullptr)
                (names[label->Label()] == "A" ? labelA : labelB) = true;
    EXPECT_FALSE(labelA);
    EXPECT_TRUE(labelB);
}

// --- Outlining ----------------------------------------------------------------------------

// Three functions share a 10-byte sequence: one copy moves into a
// subroutine ending in a return, each copy becomes a call (6 bytes less).
TEST_F(CrossCallTest, SharedSequenceBecomesASubroutine) {
    Fn("f1", "op11; op1/4; op2/3; op3/3; op12; ret");
    Fn("f2", "op13; op1/4; op2/3; op3/3; op14; ret");
    Fn("f3", "op15; op1/4; op2/3; op3/3; op16; ret");
    uint32_t before = CodeBytes();
    handler->ModuleCrossCall();
    EXPECT_EQ(before - CodeBytes(), 6u);
    EXPECT_EQ(Module(), "f1: op11; call n1/4; op12; ret\n"
                        "f2: op13; call n1/4; op14; ret\n"
                        "sub: n1*: op1/4; op2/3; op3/3; ret\n"
                        "f3: op15; call n1/4; op16; ret\n");
    EXPECT_TRUE(handler->ModuleOptimizationsStarted());
}

// A sequence ending in a call is charged no return; the subroutine still
// gets one, which the branch clean-up then merges with the call.
TEST_F(CrossCallTest, CallEndMergesWithTheReturn) {
    Fn("f1", "op11; op1/3; op2/3; call5/4; ret");
    Fn("f2", "op13; op1/3; op2/3; call5/4; ret");
    Fn("f3", "op15; op1/3; op2/3; call5/4; ret");
    handler->ModuleCrossCall();
    std::string module = Module();
    EXPECT_NE(module.find("sub: n1*: op1/3; op2/3; call5/4\n"), std::string::npos) << module;
}

// The sequence ends at a label that code before it jumps to: each copy gets
// a label of its own at its end, and the old label stays behind the call.
// (Only the last function's labels keep their names.)
TEST_F(CrossCallTest, LabelEnteredFromOutsideGetsAFreshLabel) {
    Fn("f1", "jc2 L; op1/5; jc3 L; op2/5; L: op9; ret");
    Fn("f2", "jc2 L; op1/5; jc3 L; op2/5; L: op8; ret");
    Fn("f3", "jc2 L; op1/5; jc3 L; op2/5; L: op7; ret");
    handler->ModuleCrossCall();
    EXPECT_EQ(Module(), "f1: jc2 n1; call n2/4; n1: op9; ret\n"
                        "f2: jc2 n3; call n2/4; n3: op8; ret\n"
                        "sub: n2*: op1/5; jc3 n4; op2/5; n4: ret\n"
                        "f3: jc2 L; call n2/4; L: op7; ret\n");
}

// The call that replaces each copy gets in place the flows a full build
// gives (a branch back over the copy, a conditional jump in front of it),
// and positions follow the copies out of their graphs.
TEST_F(CrossCallTest, CopiesAreReplacedInPlace) {
    std::vector<EbkGraph*> graphs{Fn("f1", "B: op11; jc4 B; op1/4; op2/3; op3/3; op12; jc2 B; ret"),
                                  Fn("f2", "B: op13; jc4 B; op1/4; op2/3; op3/3; op14; jc2 B; ret"),
                                  Fn("f3", "B: op15; jc4 B; op1/4; op2/3; op3/3; op16; jc2 B; ret")};
    EbkCrossCallPass pass(*handler, *driver);
    for (EbkGraph* g : graphs)
        g->BuildFlow(true);
    pass.CollectCandidates(graphs);
    pass.GroupCandidates();
    std::vector<std::vector<EbkNode*>> classes = pass.Classes();
    bool outlined = false;
    for (std::vector<EbkNode*>& members : classes)
        outlined = pass.SearchClass(members) || outlined;
    ASSERT_TRUE(outlined);
    for (EbkGraph* g : graphs) {
        SCOPED_TRACE(g->Name());
        auto flows = [&] {
            std::vector<std::vector<EbkNode*>> all;
            for (EbkNode* n = g->First(); n; n = n->Next()) {
                all.emplace_back();
                for (uint32_t i = 0; i < n->SuccessorCount(); ++i)
                    all.back().push_back(n->Successor(i));
                all.emplace_back();
                for (uint32_t i = 0; i < n->PredecessorCount(); ++i)
                    all.back().push_back(n->Predecessor(i));
            }
            return all;
        };
        auto kept = flows();
        g->Invalidate();
        g->BuildFlow(true);
        EXPECT_EQ(kept, flows()) << Lines(g);
        EXPECT_NE(Lines(g).find("call"), std::string::npos) << Lines(g);
    }
}

TEST_F(CrossCallTest, PositionsFollowAReplacedRun) {
    EbkGraph* g = Fn("f", "op1; A: op2; op3; op4; op5; jc1 A; ret");
    EbkObjectPositions kept;
    EXPECT_EQ(kept.StepCount(Code(g, 5), g->First()->Next()), 5);
    // op3 and op4 leave; op2 stands for the three.
    EbkNode* op2 = Code(g, 1);
    std::vector<uint32_t> gone{op2->serial, Code(g, 2)->serial, Code(g, 3)->serial};
    g->DeleteNode(Code(g, 3));
    g->DeleteNode(Code(g, 2));
    kept.Replace(g, gone, op2);
    EbkObjectPositions fresh;
    for (EbkNode* n = g->First(); n; n = n->Next())
        EXPECT_EQ(kept.Of(n), fresh.Of(n)) << Lines(g);
    EXPECT_EQ(kept.BackEdgeDistance(*g->First()->Next()->AsLabelNode()), 3);
}

TEST_F(CrossCallTest, OccurrencesTheTrieCountedMustMatch) {
    Fn("f1", "op11; op1/5; op50/5; ret");
    Fn("f2", "op12; op1/5; op50/5; ret");
    Fn("f3", "op13; op1/5; op50/5; ret");
    EXPECT_TRUE(Fails([&] { handler->ModuleCrossCall(); }, "Mismatch in cross call count."));
}

// The two copies that go on through a label that the third copy enters
// from before it share a subroutine; the third copy then shares the part up
// to the label with it (a fresh label ends that part, the old one stays for
// the branch from before).
TEST_F(CrossCallTest, LabelEnteredFromBeforeOneCopy) {
    Fn("f1", "jc3 L; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op7; ret");
    Fn("f2", "op6; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op8; ret");
    Fn("f3", "op9; op1/5; jc1 L; op2/5; L: op3/5; op4/5; op10; ret");
    uint32_t before = CodeBytes();
    EXPECT_FALSE(Fails([&] { handler->ModuleCrossCall(); }, "Mismatch in cross call count."));
    EXPECT_EQ(before - CodeBytes(), 14u);
    EXPECT_EQ(Module(), "f1: jc3 n1; call n2/4; n1: op3/5; op4/5; op7; ret\n"
                        "f2: op6; call n3/4; op8; ret\n"
                        "f3: op9; call n3/4; op10; ret\n"
                        "sub: n3*: call n2/4; op3/5; op4/5; ret\n"
                        "sub: n2*: op1/5; jc1 n4; op2/5; n4: ret\n");
}

TEST_F(CrossCallTest, MasksWithoutCrossCall) {
    struct Case {
        uint32_t module, function;
    } cases[] = {{0x1003, 0x1179D}, {0x1001, 0x1179F}, {0x0002, 0x1179F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        optimization->mask = c.module;
        Fn("f1", "op11; op1/4; op2/3; op3/3; ret", c.function);
        Fn("f2", "op12; op1/4; op2/3; op3/3; ret", c.function);
        Fn("f3", "op13; op1/4; op2/3; op3/3; ret", c.function);
        handler->ModuleCrossCall();
        for (EbkGraph* g : driver->GraphOrder().AllGraphs())
            EXPECT_FALSE(g->IsSubroutine());
    }
}

} // namespace

// --- Relays -------------------------------------------------------------------------------

// Module mask 0x9001 (jump optimization and relays); functions that jump
// to the start of t from 300 bytes and more away.
class RelayTest : public CrossCallTest {
public:
    void SetUp() override {
        CrossCallTest::SetUp();
        optimization->mask = 0x9001;
        jumps.clear();
    }
    EbkGraph* Far(const std::string& name, EbkGraph* target, uint32_t mask = 0x8000) {
        EbkGraph* g = NewGraph(name);
        g->optimizationMask = mask;
        Put(g, Ins::kOp, 3, nullptr, 2);
        jumps.push_back(Put(g, Ins::kJump, 0, target->EntryLabel(), 2));
        jumps.back()->flags |= EbkCodeNode::kInterprocedural;
        Finish(g);
        return g;
    }
    bool Run() {
        std::vector<EbkGraph*> graphs = driver->GraphOrder().Groups().front().emission;
        return driver->JumpOptimizeHandler()->RunGroup(graphs);
    }
    size_t Relays() {
        size_t n = 0;
        for (EbkGraph* g : driver->GraphOrder().AllGraphs())
            n += g->IsSubroutine();
        return n;
    }
    std::vector<EbkCodeNode*> jumps;
};

TEST_F(RelayTest, ThreeFarBranchesShareARelay) {
    EbkGraph* t = Fn("t", "op1; ret", 0);
    Fn("fill", "op2/300; ret", 0);
    Far("a", t);
    Far("b", t);
    Far("c", t);
    EXPECT_TRUE(Run());
    ASSERT_EQ(Relays(), 1u);
    EbkGraph* relay = driver->GraphOrder().AllGraphs().back();
    ASSERT_TRUE(relay->IsSubroutine());
    EXPECT_EQ(Lines(relay), "n1*: j t");
    for (EbkCodeNode* j : jumps) {
        EXPECT_EQ(j->Instruction()->Destination(), relay->First()->AsLabelNode()->Label());
        EXPECT_EQ(j->Size(), 2u);
    }
}

TEST_F(RelayTest, NoRelayCases) {
    struct Case {
        const char* name;
        uint32_t module;
        int branches;
    } cases[] = {
        {"module mask without 0x8000", 0x1001, 3},
        {"two far branches", 0x9001, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        optimization->mask = c.module;
        EbkGraph* t = Fn("t", "op1; ret", 0);
        Fn("fill", "op2/300; ret", 0);
        for (int i = 0; i < c.branches; ++i)
            Far("f" + std::to_string(i), t);
        Run();
        EXPECT_EQ(Relays(), 0u);
        for (EbkCodeNode* j : jumps)
            EXPECT_EQ(j->Size(), 4u);
    }
}

// The relay goes after the last graph whose end the branches reach, unless
// a short branch spans that place with too little room left: pre's jump to
// L in x spans 254 bytes, so no relay fits between pre and x.
TEST_F(RelayTest, ShortBranchesKeepTheirReach) {
    for (bool spanned : {false, true}) {
        SCOPED_TRACE(spanned);
        TearDown();
        SetUp();
        EbkGraph* t = Fn("t", "op1; ret", 0);
        Fn("fill", "op2/300; ret", 0);
        EbkLabel* l = NewLabel();
        EbkGraph* pre = NewGraph("pre");
        Put(pre, Ins::kOp, 3, nullptr, 2);
        EbkCodeNode* span = Put(pre, spanned ? Ins::kJump : Ins::kOp, 0, spanned ? l : nullptr, 2);
        if (spanned)
            span->flags |= EbkCodeNode::kInterprocedural;
        Finish(pre);
        for (int i = 0; i < 3; ++i)
            Far("f" + std::to_string(i), t);
        Fn("mid", "op4/230; ret", 0);
        EbkGraph* x = NewGraph("x");
        Put(x, Ins::kOp, 6, nullptr, 4);
        Label(x, l);
        Put(x, Ins::kOp, 7, nullptr, 300);
        Put(x, Ins::kRet, 0, nullptr, 2);
        Finish(x);
        Run();
        ASSERT_EQ(Relays(), 1u);
        std::string before;
        const std::vector<EbkGraph*>& all = driver->GraphOrder().AllGraphs();
        for (size_t i = 1; i < all.size(); ++i)
            if (all[i]->IsSubroutine())
                before = all[i - 1]->Name();
        EXPECT_EQ(before, spanned ? "fill" : "mid");
        EXPECT_EQ(span->Size(), 2u);
        for (EbkCodeNode* j : jumps)
            EXPECT_EQ(j->Size(), 2u);
    }
}
