// The branch clean-up of a function's graph and the clean-ups it shares
// with the cross optimizations and the module's end: labels merged and
// dropped, unreachable code, jumps to the next label, to a jump or to a path
// end, conditional jumps over jumps, switch entries, calls before returns,
// repeated path ends, span resolution, functions that fall into the next,
// fillers and subroutines no longer called.

#include "graph_support.h"

#include "console/MsConsole.h"
#include "parser/DiSyncInfo.h"
#include "lowlevel/graph/EbkLabelHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An instruction whose conditions can be inverted (condition c becomes -c;
// condition 0 cannot be) and that the listing below spells out.
class Ins : public EbkInstruction {
public:
    enum Kind { kOp, kCond, kJump, kCall, kRet, kTail };

    Ins(Kind kind, EbkLabel* target = nullptr, int size = 2, int cond = 1)
        : kind(kind), target(target), size(size), cond(cond) {}

    bool IsEqual(const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        return o && o->kind == kind && o->target == target && o->size == size &&
               o->cond == cond;
    }
    EbkInstruction* Clone() const override { return new Ins(kind, target, size, cond); }
    int ByteCount() const override { return size; }
    int ShortestSpan() const override { return 2; }
    int NextSpan(int span) const override { return span == 2 ? 4 : 0; }
    bool IsOutOfRange(int distance, int span) const override {
        return span == 2 && (distance < -253 || distance > 255);
    }
    bool IsConditionalBranch() const override { return kind == kCond; }
    bool IsUnconditionalBranch() const override { return kind == kJump; }
    bool IsSameKindOfBranch(const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        return o && o->kind == kind && (kind != kCond || o->cond == cond);
    }
    bool IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        if (!o)
            return false;
        if (o->kind == kJump)
            return true;
        return kind == kCond && o->kind == kCond && o->cond == cond;
    }
    bool IsCall() const override { return kind == kCall || kind == kTail; }
    bool IsReturn(int) const override { return kind == kRet || kind == kTail; }
    EbkLabel* Destination() const override { return target; }
    void SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) override { target = label; }
    EbkInstruction* InvertConditional() const override {
        return cond == 0 ? nullptr : new Ins(kind, target, size, -cond);
    }
    void Assemble(OgSegmentPart& part, EbkGraph&, EbkCodeNode& node) const override {
        part.AddText("\tINS", node.byteSize);
    }
    void Print(std::string& text) const override { text += "\tINS\n"; }

    Kind kind;
    EbkLabel* target;
    int size;
    int cond;
};

struct Info : DiSyncInfo {
    DiSyncInfo* Clone() const override { return new Info; }
};

// The base handler with the answers a target gives: no switch entry goes
// elsewhere, and a call before a return becomes a tail call.
class TestCross : public EbkCrossCallHandler {
public:
    EbkLabel* FcnJumpToSwitchTable(EbkSwitchNode&, EbkCodeNode&) override { return nullptr; }
    bool MakeTailJump(EbkCodeNode& call, EbkCodeNode&) override {
        auto* ins = dynamic_cast<Ins*>(call.Instruction());
        if (!ins)
            return false;
        call.SetInstruction(new Ins(Ins::kTail, ins->target, 4));
        return true;
    }
};

class CleanupTest : public GraphTest {
public:
    void SetUp() override {
        GraphTest::SetUp();
        cross = new TestCross;
        driver->SetCrossCallHandler(cross);
    }
    EbkGraph* Function(const std::string& name, uint32_t mask = 0x380) {
        EbkGraph* g = NewGraph(name);
        g->optimizationMask = mask;
        return g;
    }
    EbkLabel* Named(const std::string& name) {
        EbkLabel* label = NewLabel();
        names[label] = name;
        return label;
    }
    EbkCodeNode* Put(EbkGraph* g, Ins::Kind kind, EbkLabel* target = nullptr, int size = 2,
                     int cond = 1) {
        return g->SendInstruction(new Ins(kind, target, size, cond))->AsCodeNode();
    }
    std::string Name(EbkLabel* label) {
        if (!label)
            return "-";
        auto found = names.find(label);
        if (found != names.end())
            return found->second;
        return label->entryOf ? label->entryOf->Name() : "?";
    }
    // The graph as one line: labels "A:", instructions with their targets,
    // switch tables with their entries, sync nodes as "|".
    std::string Lines(EbkGraph* g) {
        static const char* const kinds[] = {"OP", "JC", "JUMP", "CALL", "RET", "TAIL"};
        std::string text;
        for (EbkNode* n = g->First(); n; n = n->Next()) {
            std::string item;
            if (EbkLabelNode* label = n->AsLabelNode()) {
                item = Name(label->Label()) + ":";
            } else if (EbkCodeNode* code = n->AsCodeNode()) {
                auto* ins = dynamic_cast<Ins*>(code->Instruction());
                item = ins ? kinds[ins->kind] : "?";
                if (ins && ins->kind == Ins::kCond)
                    item += ins->cond < 0 ? "!" : "";
                if (ins && ins->target)
                    item += " " + Name(ins->target);
            } else if (EbkSwitchNode* sw = n->AsSwitchNode()) {
                item = "SW";
                for (EbkLabel* label : sw->Table()->labels)
                    item += " " + Name(label);
            } else if (n->AsPadNode()) {
                item = "PAD";
            } else {
                item = "|";
            }
            text += (text.empty() ? "" : "; ") + item;
        }
        return text;
    }
    // Branch removal until it changes nothing.
    std::string Cleaned(EbkGraph* g) {
        Finish(g);
        cross->RemoveUnneededBranchesRepeatedly(*g);
        return Lines(g);
    }

    TestCross* cross = nullptr;
    std::map<EbkLabel*, std::string> names;
};

TEST_F(CleanupTest, BranchRemovalNeedsItsBitAndAChange) {
    for (uint32_t state : {0u, 0x80u}) {
        for (uint32_t mask : {0x300u, 0x380u}) {
            EbkGraph* g = Function("f", mask);
            EbkLabel* a = Named("A");
            Put(g, Ins::kJump, a);
            Label(g, a);
            Put(g, Ins::kRet);
            Finish(g);
            g->cleanupState = state;
            bool runs = (mask & 0x80) && !state;
            EXPECT_EQ(cross->RemoveUnneededBranches(*g), runs) << mask << " " << state;
            EXPECT_EQ(Lines(g), runs ? "A:; RET" : "JUMP A; A:; RET");
        }
    }
}

// Each case builds a function from the labels A, B, C and M and is cleaned
// until nothing changes.
TEST_F(CleanupTest, BranchRules) {
    struct Case {
        const char* name;
        std::function<void(CleanupTest&, EbkGraph*, std::map<char, EbkLabel*>&)> build;
        const char* after;
    } cases[] = {
        {"conditional jump over a jump",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kCond, l['A']);
             t.Put(g, Ins::kJump, l['M']);
             t.Label(g, l['A']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kRet);
             t.Label(g, l['M']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kOp);
         },
         "JC! M; A:; OP; RET; M:; CALL; OP"},
        {"a condition that cannot be inverted",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kCond, l['A'], 2, 0);
             t.Put(g, Ins::kJump, l['M']);
             t.Label(g, l['A']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kRet);
             t.Label(g, l['M']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kOp);
         },
         "JC A; JUMP M; A:; OP; RET; M:; CALL; OP"},
        {"jump to the next label over sync and comment nodes",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kCond, l['A']);
             g->NewCommentNode("// note");
             g->NewBacktraceReturnPointSyncNode(nullptr);
             t.Label(g, l['A']);
             t.Put(g, Ins::kOp);
         },
         "OP; |; |; A:; OP"},
        {"redundant conditional jump before a jump to the same place",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Label(g, l['B']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kCond, l['B']);
             t.Put(g, Ins::kJump, l['B']);
         },
         "B:; OP; JUMP B"},
        {"jump to a jump goes on to its target",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Label(g, l['M']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kCond, l['A']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kRet);
             t.Label(g, l['A']);
             t.Put(g, Ins::kJump, l['M']);
         },
         "M:; OP; JC M; TAIL"},
        {"jump to a jump stays when its target needs the long form",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Label(g, l['M']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kOp, nullptr, 300);
             t.Put(g, Ins::kCond, l['A']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kRet);
             t.Label(g, l['A']);
             t.Put(g, Ins::kJump, l['M']);
         },
         "M:; OP; OP; JC A; TAIL; A:; JUMP M"},
        {"jump to a path end becomes the path end",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kCond, l['A']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kJump, l['B']);
             t.Label(g, l['A']);
             t.Put(g, Ins::kOp);
             t.Label(g, l['B']);
             t.Put(g, Ins::kRet);
         },
         "JC A; CALL; RET; A:; OP; B:; RET"},
        {"repeated path end",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kCond, l['A']);
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kRet);
             t.Label(g, l['A']);
             t.Put(g, Ins::kRet);
         },
         "JC A; OP; A:; RET"},
        {"call right before a return",
         [](CleanupTest& t, EbkGraph* g, auto&) {
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kCall);
             g->NewReturnPointSyncNode(new Info, nullptr);
             t.Put(g, Ins::kRet);
         },
         "OP; TAIL"},
        {"code after a jump goes, a label entered from outside keeps its code",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Label(g, l['M']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kJump, l['M']);
             t.Put(g, Ins::kOp);
             t.Label(g, l['C'])->Label()->flags |= EbkLabel::kOutsideReference;
             t.Put(g, Ins::kOp);
             t.Put(g, Ins::kJump, l['M']);
         },
         "M:; CALL; JUMP M; C:; OP; JUMP M"},
        {"three labels in a row merge into the first",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Label(g, l['A']);
             t.Label(g, l['B']);
             t.Label(g, l['C']);
             t.Put(g, Ins::kCall);
             t.Put(g, Ins::kCond, l['C']);
             t.Put(g, Ins::kCond, l['B'], 2, 2);
             t.Put(g, Ins::kRet);
         },
         "A:; CALL; JC A; JC A; RET"},
        {"a label only fallen into goes, one jumped to stays",
         [](CleanupTest& t, EbkGraph* g, auto& l) {
             t.Put(g, Ins::kCall);
             t.Label(g, l['A']);
             t.Put(g, Ins::kCall);
             t.Label(g, l['B']);
             t.Put(g, Ins::kCond, l['B']);
             t.Put(g, Ins::kRet);
         },
         "CALL; CALL; B:; JC B; RET"},
    };
    for (const Case& c : cases) {
        EbkGraph* g = Function(c.name);
        std::map<char, EbkLabel*> l;
        for (char name : std::string("ABCM"))
            l[name] = Named(std::string(1, name));
        c.build(*this, g, l);
        EXPECT_EQ(Cleaned(g), c.after) << c.name;
        EXPECT_TRUE(messages->texts.empty()) << c.name;
    }
}

TEST_F(CleanupTest, SwitchEntriesOnOneJumpAreBothRedirected) {
    TestSwitch cases(4);  // the default is the last case's label
    EbkGraph* g = Function("f");
    EbkLabel* m = Named("M");
    std::vector<EbkLabel*> entries;
    for (uint64_t i = 0; i < cases.CaseCount(); ++i)
        entries.push_back(cases.CaseLabel(i));
    const char* const entryNames[] = {"E0", "E1", "E2", "D"};
    for (size_t i = 0; i < entries.size(); ++i)
        names[entries[i]] = entryNames[i];
    Label(g, m);
    Put(g, Ins::kOp);
    g->NewSwitchNode(cases, 0, false, nullptr, 8, nullptr, false);
    Label(g, entries[0]);
    Label(g, entries[2]);
    Put(g, Ins::kJump, m);
    Label(g, entries[1]);
    Put(g, Ins::kCall);
    Label(g, entries[3]);
    Put(g, Ins::kRet);
    // E0 and E2 stand together: after their merge both entries hold E0,
    // and both go straight to M.
    EXPECT_EQ(Cleaned(g), "M:; OP; SW M E1 M D D; E1:; CALL; D:; RET");
    EXPECT_TRUE(messages->texts.empty());
}

// f enters g at E only to jump on into h.
TEST_F(CleanupTest, ForwardingLabelSendsEveryEntryToTheThirdFunction) {
    for (bool local : {false, true}) {
        std::string suffix = local ? "2" : "";
        EbkGraph* f = Function("f" + suffix);
        EbkGraph* g = Function("g" + suffix);
        EbkGraph* h = Function("h" + suffix);
        EbkLabel* e = Named("E");
        EbkCodeNode* in = Put(f, Ins::kJump, e);
        in->flags |= EbkCodeNode::kInterprocedural;
        if (local) {
            Put(g, Ins::kCond, e);
            Put(g, Ins::kOp);
        }
        Put(g, Ins::kOp);
        Put(g, Ins::kRet);
        Label(g, e)->Label()->flags |= EbkLabel::kOutsideReference;
        Put(g, Ins::kJump, h->EntryLabel())->flags |= EbkCodeNode::kInterprocedural;
        Put(h, Ins::kRet);
        for (EbkGraph* graph : {f, g, h})
            Finish(graph);
        cross->RemoveUnneededBranchesRepeatedly(*g);
        EXPECT_EQ(in->Instruction()->Destination(), h->EntryLabel()) << local;
        // Without E the jump to h is unreachable; the module's end removes it.
        EXPECT_EQ(Lines(g), local ? "JC E; OP; OP; RET; E:; JUMP h2" : "OP; RET; JUMP h") << local;
        EXPECT_TRUE(messages->texts.empty());
    }
}

TEST_F(CleanupTest, BrokenFlowsAreReported) {
    // The conditional jump over a jump whose flow was lost.
    {
        EbkGraph* g = Function("f");
        EbkLabel* a = Named("A");
        EbkLabel* m = Named("M");
        Put(g, Ins::kCond, a);
        EbkCodeNode* u = Put(g, Ins::kJump, m);
        Label(g, a);
        Put(g, Ins::kOp);
        Put(g, Ins::kCond, m, 2, 2);
        Put(g, Ins::kOp);
        EbkLabelNode* target = Label(g, m);
        Put(g, Ins::kRet);
        Finish(g);
        u->RemoveFlow(target);
        EXPECT_TRUE(Fails([&] { cross->RemoveUnneededBranches(*g); }, "bad count uncond jump"));
        EXPECT_TRUE(Reported("[CrossCallHandler()->RemoveUnneededBranches()]"));
    }
    // A label with two ways on.
    {
        EbkGraph* g = Function("g");
        EbkLabelNode* label = Label(g);
        EbkCodeNode* op = Put(g, Ins::kOp);
        EbkLabelNode* other = Label(g);
        Put(g, Ins::kRet);
        Finish(g);
        ASSERT_EQ(EbkCrossCallHandler::SkipLabels(label), op);
        label->AddFlow(other);
        EXPECT_TRUE(Fails([&] { EbkCrossCallHandler::SkipLabels(label); }, "bad lab fc 1"));
    }
    // A switch that reaches a label its table does not hold.
    {
        TestSwitch two(2);
        EbkGraph* g = Function("h");
        g->NewSwitchNode(two, 0, false, nullptr, 4, nullptr, false);
        Label(g, two.CaseLabel(0));
        EbkLabelNode* extra = Label(g);
        Put(g, Ins::kRet);
        Label(g, two.DefaultLabel());
        Put(g, Ins::kRet);
        Finish(g);
        g->First()->AddFlow(extra);
        EXPECT_TRUE(Fails([&] { cross->ForceRemoveLabels(*g); }, "label not in switch table"));
    }
    // A merged label with two successors.
    {
        EbkGraph* g = Function("k");
        Label(g);
        EbkLabelNode* second = Label(g);
        Put(g, Ins::kOp);
        EbkLabelNode* other = Label(g);
        Put(g, Ins::kRet);
        Finish(g);
        second->AddFlow(other);
        EXPECT_TRUE(Fails([&] { cross->ForceRemoveLabels(*g); }, "too many flows"));
    }
}

TEST_F(CleanupTest, StateBitsRecordTheCleanUps) {
    EbkGraph* g = Function("f", 0x200);
    EbkLabel* a = Named("A");
    Put(g, Ins::kJump, a);
    Put(g, Ins::kOp);
    Label(g, a);
    Put(g, Ins::kRet);
    Finish(g);
    // Without 0x100 or 0x80 only the forced removal runs; the jump reaches
    // the next label only once the code between is gone.
    EXPECT_FALSE(cross->RemoveUnreachableCode(*g, false));
    EXPECT_TRUE(cross->RemoveUnreachableCode(*g, true));
    EXPECT_EQ(Lines(g), "JUMP A; A:; RET");
    EXPECT_TRUE(cross->RemoveUnreachableCode(*g, true));
    EXPECT_EQ(Lines(g), "A:; RET");
    EXPECT_FALSE(cross->RemoveUnreachableCode(*g, true));
    EXPECT_TRUE(g->cleanupState & 0x100);
    EXPECT_FALSE(cross->ForceRemoveLabels(*g));
    EXPECT_TRUE(g->cleanupState & 0x200);
    Put(g, Ins::kOp);
    EXPECT_EQ(g->cleanupState, 0u) << "a change clears the state";
}

// A dispatch chain: each test calls its own function and returns through
// the shared return (with a return point after the call, or without). The
// clean-up copies the return into each block, makes the calls before a
// return tail calls and drops labels, deleting a node at a time while the
// flows are kept; flows and addresses then are those a full build gives.
TEST_F(CleanupTest, DeletionsKeepTheFlowsOfAFullBuild) {
    for (bool point : {false, true}) {
        for (int blocks : {1, 2, 40}) {
            SCOPED_TRACE(std::to_string(blocks) + (point ? " with return points" : ""));
            EbkGraph* g = Function("f");
            EbkLabel* exit = Named("E");
            for (int i = 0; i < blocks; ++i) {
                EbkLabel* skip = Named("L" + std::to_string(i));
                Put(g, Ins::kOp);
                Put(g, Ins::kCond, skip);
                Put(g, Ins::kCall, Named("F" + std::to_string(i)));
                if (point)
                    g->NewReturnPointSyncNode(new Info, nullptr);
                Put(g, Ins::kJump, exit);
                Label(g, skip);
            }
            Label(g, exit);
            Put(g, Ins::kRet);
            std::string cleaned = Cleaned(g);
            if (blocks == 2) {
                EXPECT_EQ(cleaned, point ? "OP; JC L0; CALL F0; |; RET; L0:; OP; JC L1; CALL F1; |; L1:; RET"
                                         : "OP; JC L0; CALL F0; RET; L0:; OP; JC L1; CALL F1; L1:; RET");
            }
            // Once more: the calls before a copied return become tail calls
            // of another size.
            g->cleanupState = 0;
            cross->RemoveUnneededBranchesRepeatedly(*g);
            cleaned = Lines(g);
            if (blocks == 2) {
                EXPECT_EQ(cleaned, point ? "OP; JC L0; TAIL F0; L0:; OP; JC L1; CALL F1; |; L1:; RET"
                                         : "OP; JC L0; TAIL F0; L0:; OP; JC L1; CALL F1; L1:; RET");
            }
            auto state = [&] {
                std::vector<std::vector<uint64_t>> all;
                for (EbkNode* n = g->First(); n; n = n->Next()) {
                    all.emplace_back();
                    all.back().push_back(EbkNode::NodeAddress(n, nullptr));
                    for (uint32_t i = 0; i < n->SuccessorCount(); ++i)
                        all.back().push_back(n->Successor(i)->serial);
                    all.back().push_back(~0ull);
                    for (uint32_t i = 0; i < n->PredecessorCount(); ++i)
                        all.back().push_back(n->Predecessor(i)->serial);
                }
                all.push_back({g->EndAddress()});
                return all;
            };
            auto kept = state();
            g->Invalidate();
            g->BuildFlow(true);
            EXPECT_EQ(kept, state()) << cleaned;
        }
    }
}

TEST_F(CleanupTest, BackwardBranchAtTheLimitStaysShort) {
    for (int before : {253, 254}) {
        EbkGraph* g = Function("f");
        EbkLabel* a = Named("A");
        EbkLabel* far = Named("F");
        Label(g, a);
        Put(g, Ins::kOp, nullptr, before);
        // This forward branch grows, but it does not lie between A and the
        // backward branch.
        EbkCodeNode* back = Put(g, Ins::kCond, a);
        EbkCodeNode* ahead = Put(g, Ins::kCond, far);
        Put(g, Ins::kOp, nullptr, 300);
        Label(g, far);
        Put(g, Ins::kRet);
        Finish(g);
        EXPECT_TRUE(cross->ResolveSpans(*g));
        EXPECT_EQ(ahead->byteSize, 4u);
        EXPECT_EQ(back->byteSize, before == 253 ? 2u : 4u) << before;
    }
}

TEST_F(CleanupTest, FunctionsThatJumpIntoTheNextFallThrough) {
    EbkGraph* f = Function("f");
    EbkGraph* g = Function("g");
    EbkGraph* h = Function("h");
    Put(f, Ins::kOp);
    EbkCodeNode* toG = Put(f, Ins::kJump, g->EntryLabel());
    toG->flags |= EbkCodeNode::kInterprocedural;
    Put(g, Ins::kOp);
    // A tail call of the next function.
    EbkCodeNode* tail = Put(g, Ins::kTail, nullptr, 4);
    tail->flags |= EbkCodeNode::kNoReturn;
    Put(h, Ins::kRet);
    for (EbkGraph* graph : {f, g, h})
        Finish(graph);
    struct TailTo : Ins {
        TailTo(PaSymbol* symbol) : Ins(kTail, nullptr, 4), symbol(symbol) {}
        CgAddress Address() const override { return CgAddress::MakeSymbol(symbol, nullptr, 0, 0, 0, 0); }
        EbkInstruction* Clone() const override { return new TailTo(symbol); }
        PaSymbol* symbol;
    };
    tail->SetInstruction(new TailTo(h->FunctionSymbol()));
    std::vector<EbkGraph*> group = driver->GraphOrder().Groups().front().emission;
    ASSERT_EQ(group, (std::vector<EbkGraph*>{f, g, h}));
    EXPECT_TRUE(cross->JoinFallThroughs(group));
    EXPECT_EQ(Lines(f), "OP; PAD");
    EXPECT_EQ(Lines(g), "OP; PAD");
    EXPECT_EQ(f->ReferencedGraphs(), std::vector<EbkGraph*>{g});
    EXPECT_EQ(g->ReferencedGraphs(), std::vector<EbkGraph*>{h});
    EXPECT_TRUE(f->outsideTablesFollow && g->outsideTablesFollow);
    EXPECT_FALSE(h->outsideTablesFollow);
    EXPECT_FALSE(cross->JoinFallThroughs(group));
}

// f jumps into g, g has dead code after its return, and shared code after h
// is entered from nowhere.
struct ModuleRun {
    std::vector<std::string> parts;
    int fillers = 0;
};

ModuleRun RunThreeFunctions(CleanupTest& t, uint32_t mask) {
    struct FillerHandler : TestInstructionHandler {
        void MakeFiller(EbkGraph& graph) override {
            graph.SendInstruction(new Ins(Ins::kOp));
            ++*fillers;
        }
        int* fillers = nullptr;
    };
    ModuleRun run;
    auto* handler = new FillerHandler;
    handler->fillers = &run.fillers;
    t.driver->SetInstructionHandler(handler);
    t.optimization->mask = mask;
    EbkGraph* f = t.Function("f", 0);
    EbkGraph* g = t.Function("g", 0);
    EbkGraph* h = t.Function("h", 0);
    EbkCodeNode* toG = t.Put(f, Ins::kJump, g->EntryLabel());
    toG->flags |= EbkCodeNode::kInterprocedural;
    t.Put(g, Ins::kRet);
    t.Put(g, Ins::kOp);
    t.Put(h, Ins::kRet);
    for (EbkGraph* graph : {f, g, h})
        t.Finish(graph);
    EbkGraph* shared = EbkGraph::NewSubroutineGraph(*h, 1);
    t.Label(shared);
    t.Put(shared, Ins::kRet);
    shared->BuildFlow(true);
    t.driver->GraphOrder().InsertGraphAfter(shared, h, true);
    t.driver->RunModule();
    for (size_t i = 0; OgSegmentPartConcrete* part = t.PartOf("CODE", i); ++i)
        run.parts.push_back(CleanupTest::Texts(part));
    return run;
}

TEST_F(CleanupTest, WithModuleBitOneFunctionsJoinAndSharedCodeGoes) {
    ModuleRun run = RunThreeFunctions(*this, 0x1001);
    const std::string ins = OgNormalizeText("\tINS") + "\n";
    EXPECT_EQ(run.parts,
              (std::vector<std::string>{ins + "// Fall through to label g\n", ins, ins}));
    EXPECT_EQ(run.fillers, 1) << "f lost its only code";
}

TEST_F(CleanupTest, WithoutModuleBitOneOnlyUnreachableCodeGoes) {
    ModuleRun run = RunThreeFunctions(*this, 0x1000);
    const std::string ins = OgNormalizeText("\tINS") + "\n";
    ASSERT_EQ(run.parts.size(), 4u);
    EXPECT_EQ(run.parts[0], ins) << "the jump to g stays";
    EXPECT_EQ(run.parts[1], ins) << "g's dead code goes";
    EXPECT_EQ(run.fillers, 0);
}

TEST_F(CleanupTest, HandlerDefaults) {
    EbkCrossCallHandler base;
    EbkGraph* a = Function("a");
    EbkGraph* b = Function("b");
    EbkGraph* c = Function("c");
    EbkGraph* d = Function("d");
    for (EbkGraph* graph : {a, b, c, d})
        Finish(graph);
    EXPECT_EQ(base.PickMedian({a, b, c, d}), c);
    EXPECT_EQ(base.PickHostGraph({b}), b);
    EXPECT_EQ(base.PickMedian({}), nullptr);
    EXPECT_EQ(base.MinSharedTailSize(), 7u);
    EXPECT_EQ(base.MinCandidateSize(), 5u);
    EXPECT_EQ(base.MaxCrossCallRounds(), -1);
    EXPECT_EQ(base.ReturnSize(), 1u);
    // What only a target can answer: one report per call, and zero.
    struct Ask {
        const char* place;
        std::function<bool()> call;
    } asks[] = {
        {"EbkCrossCallHandler::MaxJumpSize", [&] { return base.MaxJumpSize() == 0; }},
        {"EbkCrossCallHandler::MakeLocalReturn", [&] { return base.EmitReturn(*a) == nullptr; }},
        {"EbkCrossCallHandler::MakeLocalCall", [&] { return base.CallSize(*a) == 0; }},
    };
    for (const Ask& ask : asks) {
        EXPECT_TRUE(Fails([&] { ask.call(); }, std::string("[") + ask.place +
                                                    "]: Must define this"))
            << ask.place;
        EXPECT_EQ(messages->texts.size(), 1u) << ask.place;
    }
    EbkCodeNode* one = Put(a, Ins::kOp);
    EbkCodeNode* other = Put(a, Ins::kOp);
    EXPECT_TRUE(base.AttachedSetsEqual(*one, *other));
    EbkAttachedSet set;
    set.Entry(nullptr);
    one->ReplaceAttachedSet(set, 0);
    EXPECT_FALSE(base.AttachedSetsEqual(*one, *other)) << "one entry more";
}

} // namespace
