// Value numbering, evaluation contexts and memory tracking of hand-written
// MAXQ routines on both cores.

#include "maxq/flow_fixture.h"

#include "console/MsConsole.h"
#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctContextImpl.h"
#include "lowlevel/flow/EctEvaluator.h"
#include "lowlevel/flow/EctMemoryCells.h"
#include "lowlevel/flow/EctMemoryGraph.h"
#include "lowlevel/flow/EctMemoryTracker.h"
#include "lowlevel/flow/EctRules.h"

namespace {

using Ref = EctValueNumberRef;

Ref K(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// A[n] as a 16-bit resource.
uint32_t Word(int32_t n) {
    return TEctRules::ResourceOfRegister(n, 16, 0);
}

class FlowValueTest : public FlowAnalysisTest {
protected:
    EctEvaluator& Evaluator() { return *tracker_->Implementation()->Evaluator(); }
    // The value of A[n] that the line's node reads.
    Ref Before(size_t line, int32_t n) { return tracker_->ContextAt(At(line)).GetValue(Word(n)); }
    // The value of A[n] after the line's node.
    Ref After(size_t line, int32_t n) { return tracker_->ContextAt(At(line))[Word(n)].GetValue(); }
    EctDataFlowRecord* Record(size_t line) { return At(line).Node()->record; }
    // A memory tracker of the given kind over the routine at level 2, driven
    // by hand.
    std::unique_ptr<EctMemoryTracker> Tracker(bool real) {
        tracker_->SetTrackingLevel(2);
        EctTracker::Impl* impl = tracker_->Implementation();
        impl->Rules()->CreateMemorySpaces();
        return std::unique_ptr<EctMemoryTracker>(
            real ? EctMemoryTracker::CreateReal(impl, &Info())
                 : EctMemoryTracker::CreatePlugged(impl, &Info(), impl->DeadCode()));
    }
    static const EctMemorySpace& Space(uint32_t n) { return *EctRules::LookupMemorySpace(n); }
};

// Both cores reach level 4 and give every chain a value.
TEST_F(FlowValueTest, ConstantsFlowThroughCopies) {
    OnBothCores([&] {
        Build({"set 1 0x1234", "copy 2 1", "keep 2", "ret"});
        ASSERT_EQ(tracker_->TrackingLevel(), 4);
        ASSERT_NE(tracker_->Implementation()->Evaluator(), nullptr);
        EXPECT_EQ(After(0, 1).ToString(), "0x1234");
        EXPECT_EQ(Before(2, 2).ToString(), "0x1234");
        EXPECT_EQ(Evaluator().QueueSize(), 0u);
    });
}

// Phi nodes: the header of a loop starts with Top for the back edge, so a
// value the loop keeps stays; three different values give the chain value
// of the phi's own inputs, not of the definitions behind an inner phi.
TEST_F(FlowValueTest, PhiValues) {
    OnBothCores([&] {
        Build({"set 1 5", "L:", "copy 1 1", "jc L", "keep 1", "ret"});
        EXPECT_EQ(Before(2, 1).ToString(), "0x5");
        EXPECT_EQ(Before(4, 1).ToString(), "0x5");
    });
    OnBothCores([&] {
        Build({"set 1 1", "jc X", "jc B", "set 1 2", "jump M", "B:", "set 1 3", "M:", "jump J",
               "X:", "set 1 4", "J:", "keep 1", "ret"});
        uint32_t low = Acc(1);
        EctPhiNode* inner = Analyzer().PhiOf(Block("M"), low);
        EctPhiNode* outer = Analyzer().PhiOf(Block("J"), low);
        ASSERT_TRUE(inner && outer);
        std::set<uint32_t> inputs{static_cast<uint32_t>(inner->Serial()),
                                  static_cast<uint32_t>(DefChain(10, low)->Serial())};
        Ref expected = Ref::MakeChain(8, inputs);
        EXPECT_TRUE(Ref::IsSame(outer->Value(), expected.Narrow(8).And(K(0xFF))))
            << outer->Value().ToString();
    });
}

// A phi walks through at most EctPhiNode::kWalkLimit blocks to the
// definitions behind it: inside 200 nested loops the value set before them
// is known, inside 300 the innermost phi keeps the chain of its inputs, so
// evaluation stays linear in deep nests.
TEST_F(FlowValueTest, DeepNestsOfLoopsBoundThePhiWalk) {
    UseConfig config(kMaxq20);
    for (int depth : {200, 300}) {
        SCOPED_TRACE(depth);
        std::string prefix = "L" + std::to_string(depth) + "_";
        std::vector<std::string> text{"set 1 5"};
        for (int i = 0; i < depth; ++i)
            text.push_back(prefix + std::to_string(i) + ":");
        text.push_back("copy 1 1");
        size_t copy = text.size() - 1;
        for (int i = depth - 1; i >= 0; --i)
            text.push_back("jc " + prefix + std::to_string(i));
        text.push_back("keep 1");
        text.push_back("ret");
        Build(text);
        EXPECT_EQ(Before(copy, 1).ToString() == "0x5", depth < 256);
        tracker_.reset();
        delete graph_;
        graph_ = nullptr;
        nodes_.clear();
    }
}

// A phi of v and v masked to the resource's width is v.
TEST_F(FlowValueTest, MaskedPhiInputIsTheValue) {
    UseConfig config(kMaxq20);
    Build({"jc B", "set 1 2", "jump J", "B:", "set 1 3", "J:", "keep 1", "ret"});
    uint32_t r = Word(1);
    uint32_t low = Acc(1);
    Ref v = Ref::MakeUnknown(32);
    DefChain(1, low)->SetValue(v);
    DefChain(4, low)->SetValue(v.And(K(0xFF)));
    EctPhiNode* phi = Analyzer().PhiOf(Block("J"), low);
    ASSERT_NE(phi, nullptr);
    Evaluator().EvaluateNode(phi->Definition());
    EXPECT_TRUE(Ref::IsSame(phi->Value(), v.Narrow(8).And(K(0xFF))));
    (void)r;
}

// The queue, the pass limit's guard and the evaluator's memory tracker.
TEST_F(FlowValueTest, EvaluatorQueueAndTrackers) {
    UseConfig config(kMaxq20);
    Build({"set 1 7", "copy 2 1", "keep 2", "ret"});
    EctEvaluator& e = Evaluator();
    e.Run();
    EXPECT_EQ(e.LastPassCount(), 0);
    // A use moved between chains of one value is not queued.
    EctDUChain* d0 = DefChain(0, Acc(1));
    EXPECT_FALSE(e.IsQueued(At(1)));
    d0->SetValue(K(9));
    EXPECT_TRUE(e.IsQueued(At(1)));
    e.Run();
    EXPECT_FALSE(e.IsQueued(At(1)));
    EXPECT_EQ(After(1, 2).ToString(), "0x9");
    // Attaching a second tracker is refused; the same one again is no-op.
    EctMemoryTracker* attached = e.MemoryTracker();
    e.AttachMemoryTracker(attached);
    std::unique_ptr<EctMemoryTracker> other(EctMemoryTracker::CreatePlugged(
        tracker_->Implementation(), &Info(), tracker_->Implementation()->DeadCode()));
    EXPECT_THROW(e.AttachMemoryTracker(other.get()), MsConsoleException);
    EXPECT_EQ(e.MemoryTracker(), attached);
}

// A run past its evaluation budget leaves every definition unknown and the
// queue empty; within the budget the values flow.
TEST_F(FlowValueTest, ARunPastItsBudgetGivesUp) {
    UseConfig config(kMaxq20);
    Build({"set 1 7", "copy 2 1", "copy 3 2", "keep 3", "ret"});
    EctEvaluator& e = Evaluator();
    EctDUChain* d0 = DefChain(0, Acc(1));
    d0->SetValue(K(9));
    e.Run();
    EXPECT_FALSE(e.GaveUp());
    EXPECT_EQ(After(2, 3).ToString(), "0x9");
    e.SetEvaluationLimit(1);
    d0->SetValue(K(10));
    e.Run();
    EXPECT_TRUE(e.GaveUp());
    EXPECT_EQ(e.QueueSize(), 0u);
    EXPECT_FALSE(e.IsQueued(At(2)));
    for (size_t line : {1, 2}) {
        EctDUChain* low = DefChain(line, Acc(line + 1));
        EXPECT_TRUE(low->Value().IsUnknown()) << line << ": " << low->Value().ToString();
    }
    EXPECT_NE(After(2, 3).ToString(), "0xa");
}

// Failing rules leave a known value as a fresh unknown; an unknown stays.
class FailingRules : public TEctRules {
public:
    using TEctRules::TEctRules;
    bool Evaluate(EctFlowNode* node, EctUpdateContext& in, EctUpdateContext& out) override {
        if (fail && node->kind == EctNodeKind::Instruction)
            return false;
        return TEctRules::Evaluate(node, in, out);
    }
    bool fail = false;
};

class FailingHandler : public TEctHandler {
public:
    using TEctHandler::TEctHandler;
    EctRules* CreateRules(EbkGraph* graph, EctTracker* tracker) override {
        rules = new FailingRules(graph, tracker);
        return rules;
    }
    FailingRules* rules = nullptr;
};

TEST_F(FlowValueTest, FailedEvaluationGivesUnknown) {
    UseConfig config(kMaxq20);
    Build({"set 1 7", "keep 1", "ret"});
    FailingHandler handler(TaTargetConfig::Instance);
    tracker_.reset();
    tracker_ = std::make_unique<EctTracker>(handler, *graph_);
    EctDUChain* chain = DefChain(0, Acc(1));
    EXPECT_EQ(chain->Value().ToString(), "0x7");
    handler.rules->fail = true;
    Evaluator().EvaluateNode(At(0));
    Ref first = chain->Value();
    EXPECT_TRUE(first.IsUnknown());
    Evaluator().EvaluateNode(At(0));
    EXPECT_TRUE(Ref::IsSame(chain->Value(), first));
}

// A result larger than EctUpdateContext::kValueSizeLimit is not followed:
// the copy of such a value gives unknown bytes, the same ones when it is
// evaluated again, while a value well inside the limit is copied as it is.
TEST_F(FlowValueTest, AResultTooLargeToFollowIsUnknown) {
    UseConfig config(kMaxq20);
    Build({"set 1 7", "copy 2 1", "keep 2", "ret"});
    // An uninterpreted sum of a value with itself, repeated: few nodes,
    // but twice the tree size each time.
    auto grown = [](uint32_t size) {
        Ref v = Ref::MakeUnknown(8);
        while (v->TreeSize() < size)
            v = v.BracketAdd(v);
        return v;
    };
    const uint32_t limit = EctUpdateContext::kValueSizeLimit;
    EctDUChain* source = DefChain(0, Acc(1));
    EctDUChain* copied = DefChain(1, Acc(2));
    Ref small = grown(limit / 4);
    source->SetValue(small);
    Evaluator().Run();
    EXPECT_FALSE(copied->Value().IsUnknown());
    EXPECT_GE(copied->Value()->TreeSize(), small->TreeSize());
    source->SetValue(grown(limit + 1));
    Evaluator().Run();
    Ref first = copied->Value();
    EXPECT_TRUE(first.IsUnknown() && !first.IsTop()) << first->TreeSize();
    EXPECT_EQ(Evaluator().QueueSize(), 0u);
    EXPECT_FALSE(Evaluator().GaveUp());
    Evaluator().EvaluateNode(At(1));
    EXPECT_TRUE(Ref::IsSame(copied->Value(), first));
}

// Levels: 2 to 4 keeps the chains and evaluates; 4 to 3 swaps the real
// tracker for the plugged one; 2 drops the evaluator.
TEST_F(FlowValueTest, Levels) {
    OnBothCores([&] {
        Build({"setdpc 0", "set 1 3", "setdp 8", "keep 1", "load 2", "keep 2", "ret"});
        tracker_->SetTrackingLevel(2);
        EXPECT_EQ(tracker_->Implementation()->Evaluator(), nullptr);
        EXPECT_EQ(tracker_->Implementation()->MemoryTracker(), nullptr);
        EctDUChain* chain = DefChain(1, Acc(1));
        chain->SetValue(Ref());
        tracker_->SetTrackingLevel(4);
        EXPECT_EQ(DefChain(1, Acc(1)), chain);
        EXPECT_EQ(chain->Value().ToString(), "0x3");
        EXPECT_NE(dynamic_cast<EctRealMemoryTracker*>(tracker_->Implementation()->MemoryTracker()),
                  nullptr);
        // The store reaches the load.
        EXPECT_EQ(After(4, 2).ToString(), "0x3");
        tracker_->SetTrackingLevel(3);
        EXPECT_NE(
            dynamic_cast<EctPluggedMemoryTracker*>(tracker_->Implementation()->MemoryTracker()),
            nullptr);
        Ref plugged = After(4, 2);
        EXPECT_NE(plugged.ToString(), "0x3");
        EXPECT_EQ(Evaluator().QueueSize(), 0u);
        tracker_->SetTrackingLevel(4);
        EXPECT_EQ(After(4, 2).ToString(), "0x3");
        tracker_->SetTrackingLevel(2);
        EXPECT_EQ(tracker_->Implementation()->Evaluator(), nullptr);
    });
}

// A load at a loop head whose body stores the cell takes the header's entry
// value: the same value number on every evaluation, not the value stored
// before the loop.
TEST_F(FlowValueTest, LoopHeadLoad) {
    OnBothCores([&] {
        Build({"setdpc 0", "setdp 8", "set 1 3", "keep 1", "L:", "load 2", "set 1 4", "keep 1",
               "jc L", "keep 2", "ret"});
        Ref head = After(5, 2);
        EXPECT_NE(head.ToString(), "0x3");
        EXPECT_NE(head.ToString(), "0x4");
        Evaluator().Enqueue(At(5));
        Evaluator().Enqueue(At(7));
        Evaluator().Run();
        EXPECT_TRUE(Ref::IsSame(After(5, 2), head));
    });
}

// A value that reaches its only use through two joins has a unique use; one
// that every path overwrites has none.
TEST_F(FlowValueTest, UniqueReachedUseThroughJoins) {
    OnBothCores([&] {
        Build({"set 1 1", "jc X", "jc B", "set 1 2", "jump M", "B:", "set 1 3", "M:", "jump J",
               "X:", "set 1 4", "J:", "keep 1", "ret"});
        struct Case {
            size_t line;
            bool unique;
        };
        for (Case c : {Case{3, true}, Case{6, true}, Case{10, true}, Case{0, false}}) {
            EctNodeIterator where;
            EXPECT_EQ(tracker_->ContextAt(At(c.line)).UniqueReachedUse(Word(1), where), c.unique)
                << "line " << c.line;
            if (c.unique) {
                EXPECT_EQ(where.Node(), At(12).Node()) << "line " << c.line;
            }
        }
    });
}

// Queries of contexts over chains.
TEST_F(FlowValueTest, ContextQueries) {
    OnBothCores([&] {
        Build({"set 1 5", "copy 1 1", "jc B", "copy 2 1", "keep 2", "B:", "keep 1", "ret"});
        uint32_t r = Word(1);
        EctContext same = tracker_->ContextAt(At(1));
        EXPECT_TRUE(same.IsUnchanged(r));
        EXPECT_TRUE(same.IsUnchanged(Word(3)));
        EXPECT_TRUE(same.IsRedundant());
        EXPECT_FALSE(tracker_->ContextAt(At(0)).IsUnchanged(r));
        EXPECT_FALSE(tracker_->ContextAt(At(0)).IsRedundant());

        EctContext def = tracker_->ContextAt(At(0));
        EctNodeIterator where;
        EXPECT_TRUE(tracker_->ContextAt(At(1)).UniqueReachingDefinition(r, where));
        EXPECT_EQ(where.Node(), At(0).Node());
        std::vector<EctNodeIterator> uses = def.ReachedUses(r);
        ASSERT_EQ(uses.size(), 1u);
        EXPECT_EQ(uses[0].Node(), At(1).Node());
        EXPECT_TRUE(def.HasSingleUse(r, false));
        EXPECT_TRUE(def.UniqueReachedUse(r, where));
        EXPECT_TRUE(def.IsNextAccess(r, At(1)));
        EXPECT_FALSE(def.IsNextAccess(r, At(3)));
        // Line 1's value reaches the copy and the store after the branch.
        EctContext copy = tracker_->ContextAt(At(1));
        EXPECT_EQ(copy.ReachedUses(r).size(), 2u);
        EXPECT_FALSE(copy.UniqueReachedUse(r, where));
        EXPECT_FALSE(copy.HasSingleUse(r, false));
        EXPECT_FALSE(copy.IsResourceDead(r));
        EXPECT_TRUE(tracker_->ContextAt(At(4)).IsResourceDead(Word(2)));
        std::vector<EctNodeIterator> reaching = tracker_->ContextAt(At(6)).ReachingDefinitions(r);
        ASSERT_EQ(reaching.size(), 1u);
        EXPECT_EQ(reaching[0].Node(), At(1).Node());

        // Locating the value A[1] holds before the store of A[2].
        EctBitSet candidates;
        candidates.Set(Word(1));
        candidates.Set(Word(2));
        candidates.Set(Word(3));
        EctValueLocator found =
            tracker_->ContextAt(At(4)).FindResourcesHoldingValue(K(5), candidates);
        EXPECT_TRUE(found.AnyResourceFound());
        EXPECT_EQ(Bits(found.Node()), std::to_string(Word(1)) + " " + std::to_string(Word(2)));
        EXPECT_TRUE(found.FindNode(Word(2), where));
        EXPECT_EQ(where.Node(), At(3).Node());
        EXPECT_FALSE(found.FindNode(Word(3), where));
        EXPECT_THROW(EctValueLocator().AnyResourceFound(), MsConsoleException);
    });
}

TEST_F(FlowValueTest, ContextRefusals) {
    UseConfig config(kMaxq20);
    Build({"set 1 5", "keep 1", "ret"});
    EctTracker::Impl* impl = tracker_->Implementation();
    EctDataFlowRecord* record = Record(1);
    EctUpdateContext input(new EctUpdateContext::InputImpl(&Evaluator(), nullptr, impl->Rules(),
                                                           record));
    EXPECT_EQ(input[Word(1)].GetValue().ToString(), "0x5");
    EXPECT_THROW(input[Word(7)].GetValue(), MsConsoleException);
    EXPECT_THROW(input[Word(1)].SetValue(K(1)), MsConsoleException);
    EXPECT_THROW(input.Memory(1).StoreInd(K(0), K(0), 1), MsConsoleException);
    EXPECT_THROW(input.Memory(1).FlushMemory(), MsConsoleException);
    EctContext query = tracker_->ContextAt(At(1));
    EXPECT_THROW(query[Word(1)].SetValue(K(1)), MsConsoleException);
    EXPECT_THROW(query.Memory(1).StoreInd(K(0), K(0), 1), MsConsoleException);
    EXPECT_THROW(query.Memory(1).UseAliasedMemory(), MsConsoleException);
    // A query reads memory without changing the tracker's nodes.
    EXPECT_EQ(query.Input().Memory(2).LoadInd(K(0x40), 2).Get()->GetWidth(), 16);
}

// The plugged tracker: every load a stable unknown, every store kept.
TEST_F(FlowValueTest, PluggedTracker) {
    UseConfig config(kMaxq20);
    Build({"set 1 5", "set 2 6", "keep 1", "ret"});
    std::unique_ptr<EctMemoryTracker> plugged = Tracker(false);
    EctDataFlowRecord* a = Record(0);
    EctDataFlowRecord* b = Record(1);
    auto loads = [&](EctDataFlowRecord* r) {
        plugged->BeginInstruction(r);
        Ref x = plugged->LoadInd(r, Space(2), K(0x10), 2);
        Ref y = plugged->LoadInd(r, Space(2), K(0x10), 2);
        plugged->EndInstruction(r);
        return std::make_pair(x, y);
    };
    auto first = loads(a);
    auto again = loads(a);
    EXPECT_TRUE(Ref::IsSame(first.first, again.first));
    EXPECT_TRUE(Ref::IsSame(first.second, again.second));
    EXPECT_FALSE(Ref::IsSame(first.first, first.second));
    EXPECT_EQ(first.first.Get()->GetWidth(), 16);
    EXPECT_FALSE(Ref::IsSame(plugged->LoadIndInput(a, Space(2), K(0x10), 2),
                             plugged->LoadIndInput(a, Space(2), K(0x10), 2)));
    plugged->InstructionChanged(a);
    EXPECT_FALSE(Ref::IsSame(loads(a).first, first.first));
    // A store is masked to its size and kept.
    b->SetKeep(false);
    EXPECT_EQ(plugged->StoreInd(b, Space(1), K(0x1234), K(0), 1).ToString(), "0x34");
    EXPECT_TRUE(b->Keep());
}

// The real tracker, byte by byte.
TEST_F(FlowValueTest, RealTrackerBytes) {
    UseConfig config(kMaxq20);
    Build({"set 1 1", "set 1 2", "set 1 3", "set 1 4", "ret"});
    std::unique_ptr<EctMemoryTracker> real = Tracker(true);
    auto* tracker = static_cast<EctRealMemoryTracker*>(real.get());
    EXPECT_EQ(tracker->SpaceCount(), 0u);
    Ref x = Ref::MakeUnknown(16);
    Ref v = Ref::MakeUnknown(16);
    Ref loaded, word, pair, other, volatile1;
    // Line 0 forgets memory as the entry node does; line 1 stores 2 bytes
    // of v at x; line 2 loads; line 3 loads from space 3 and volatile.
    auto pass = [&](const Ref& stored) {
        tracker->BeginPass();
        tracker->BeginBlock(At(0).Block());
        tracker->BeginInstruction(Record(0));
        tracker->FlushMemory(Record(0), Space(2));
        tracker->FlushMemory(Record(0), Space(3));
        tracker->EndInstruction(Record(0));
        tracker->BeginInstruction(Record(1));
        tracker->StoreInd(Record(1), Space(2), stored, x, 2);
        tracker->EndInstruction(Record(1));
        tracker->BeginInstruction(Record(2));
        loaded = tracker->LoadInd(Record(2), Space(2), x.Add(K(1)), 1);
        word = tracker->LoadInd(Record(2), Space(2), x, 4);
        pair = tracker->LoadInd(Record(2), Space(2), x, 2);
        tracker->EndInstruction(Record(2));
        tracker->BeginInstruction(Record(3));
        other = tracker->LoadInd(Record(3), Space(3), x, 2);
        volatile1 = tracker->LoadIndVolatile(Record(3), Space(2), x, 2);
        tracker->EndInstruction(Record(3));
        tracker->EndBlock(At(0).Block());
        tracker->EndPass();
    };
    auto byte = [](const Ref& value, int32_t i) {
        return value.Lsr(K(8 * i)).And(K(255)).Narrow(8).And(K(255));
    };
    pass(v);
    // Little-endian: x + 1 holds bits 8 to 15.
    EXPECT_TRUE(Ref::IsSame(loaded, byte(v, 1).CastTo(8, 8, false)));
    // Four bytes shifted by 0 to 24, the upper two those line 0 forgot.
    EXPECT_EQ(word.Get()->GetWidth(), 32);
    Ref expected = K(0);
    for (int32_t i = 0; i < 4; ++i) {
        Ref b = i < 2 ? byte(v, i) : byte(word, i);
        expected = expected.Ior(b.CastTo(32, 8, false).Lsl(K(8 * i)));
    }
    EXPECT_TRUE(Ref::IsSame(word, expected)) << word.ToString();
    Ref firstLoaded = loaded, firstWord = word, firstOther = other, firstVolatile = volatile1;
    pass(v);
    EXPECT_TRUE(Ref::IsSame(loaded, firstLoaded));
    EXPECT_TRUE(Ref::IsSame(word, firstWord));
    // Space 3 does not see the store to space 2.
    EXPECT_FALSE(Ref::IsSame(other, pair));
    EXPECT_TRUE(Ref::IsSame(other, firstOther));
    // A volatile load keeps its value when the stores change.
    pass(Ref::MakeUnknown(16));
    EXPECT_FALSE(Ref::IsSame(loaded, firstLoaded));
    EXPECT_TRUE(Ref::IsSame(volatile1, firstVolatile));
    EXPECT_EQ(tracker->SpaceCount(), 2u);
    // Finishing the second instruction before the first.
    tracker->BeginPass();
    tracker->BeginInstruction(Record(2));
    tracker->LoadInd(Record(2), Space(2), x, 1);
    tracker->EndInstruction(Record(2));
    tracker->BeginInstruction(Record(1));
    tracker->StoreInd(Record(1), Space(2), v, x, 1);
    EXPECT_THROW(tracker->EndInstruction(Record(1)), MsConsoleException);
}

// A load searches back through a bounded number of memory nodes: past the
// bound it reads a value of its own, the same on every pass, instead of the
// store far above it.
class FlowSearchTest : public FlowValueTest {
protected:
    // Line 0 stores v at x, the lines between store to other cells, the last
    // line loads from x; whether the load reads v, after checking that two
    // passes give it one value.
    bool LoadReadsStore(size_t between) {
        std::vector<std::string> lines(between + 3, "set 1 1");
        lines.back() = "ret";
        Build(lines);
        std::unique_ptr<EctMemoryTracker> real = Tracker(true);
        size_t loadLine = between + 1;
        Ref x = Ref::MakeUnknown(16);
        Ref v = Ref::MakeUnknown(16);
        auto pass = [&] {
            real->BeginPass();
            real->BeginBlock(At(0).Block());
            for (size_t line = 0; line < loadLine; ++line) {
                real->BeginInstruction(Record(line));
                Ref address = line == 0 ? x : x.Add(K(2 * line + 2));
                real->StoreInd(Record(line), Space(2), line == 0 ? v : K(line), address, 2);
                real->EndInstruction(Record(line));
            }
            real->BeginInstruction(Record(loadLine));
            Ref loaded = real->LoadInd(Record(loadLine), Space(2), x, 2);
            real->EndInstruction(Record(loadLine));
            real->EndBlock(At(0).Block());
            real->EndPass();
            return loaded;
        };
        Ref first = pass();
        EXPECT_TRUE(Ref::IsSame(first, pass())) << first.ToString();
        Ref stored = K(0);
        for (int32_t i = 0; i < 2; ++i) {
            Ref b = v.Lsr(K(8 * i)).And(K(255)).Narrow(8).And(K(255));
            stored = stored.Ior(b.CastTo(16, 8, false).Lsl(K(8 * i)));
        }
        return Ref::IsSame(first, stored);
    }

    // The same with 600 stores between: the load on the line after them reads
    // x, then goes, and the next line reads x in its place (a use the load was
    // folded into), handed the load's bytes when `carry`; whether the two
    // reads give one value.
    bool FoldedUseReadsTheLoadsValue(bool carry) {
        const size_t between = 600;
        std::vector<std::string> lines(between + 4, "set 1 1");
        lines.back() = "ret";
        Build(lines);
        std::unique_ptr<EctMemoryTracker> real = Tracker(true);
        size_t loadLine = between + 1;
        Ref x = Ref::MakeUnknown(16);
        auto pass = [&](size_t reader) {
            real->BeginPass();
            real->BeginBlock(At(0).Block());
            for (size_t line = 0; line < loadLine; ++line) {
                real->BeginInstruction(Record(line));
                Ref address = line == 0 ? x : x.Add(K(2 * line + 2));
                real->StoreInd(Record(line), Space(2), K(line), address, 2);
                real->EndInstruction(Record(line));
            }
            real->BeginInstruction(Record(reader));
            Ref loaded = real->LoadInd(Record(reader), Space(2), x, 2);
            real->EndInstruction(Record(reader));
            real->EndBlock(At(0).Block());
            real->EndPass();
            return loaded;
        };
        Ref first = pass(loadLine);
        if (carry)
            real->BeginCarry(Record(loadLine), At(loadLine + 1).Node());
        real->InstructionChanged(Record(loadLine));
        Ref second = pass(loadLine + 1);
        real->EndCarry();
        return Ref::IsSame(first, second);
    }
};

TEST_F(FlowSearchTest, ALoadSixteenStoresBelowReadsTheStore) {
    UseConfig config(kMaxq20);
    EXPECT_TRUE(LoadReadsStore(16));
}

TEST_F(FlowSearchTest, ALoadSixHundredStoresBelowReadsAValueOfItsOwn) {
    UseConfig config(kMaxq20);
    EXPECT_FALSE(LoadReadsStore(600));
}

// A use that takes over such a load's read keeps its value only when handed
// the load's bytes, so what was computed from the load need not change.
TEST_F(FlowSearchTest, AFoldedUseKeepsTheValueItsLoadReadPastTheBound) {
    UseConfig config(kMaxq20);
    EXPECT_TRUE(FoldedUseReadsTheLoadsValue(true));
    tracker_.reset();
    delete graph_;
    graph_ = nullptr;
    nodes_.clear();
    EXPECT_FALSE(FoldedUseReadsTheLoadsValue(false));
}

// Change tracking of the memory graph: a store of the same bytes changes
// nothing; a changed store requeues the later reader at the end of the
// pass; removing a store requeues its readers, removing a load does not.
TEST_F(FlowValueTest, MemoryChangesRequeueReaders) {
    UseConfig config(kMaxq20);
    Build({"set 1 1", "set 1 2", "set 1 3", "set 1 4", "ret"});
    // The level-4 tracker, driven by hand over instructions that do not
    // touch memory themselves.
    EctEvaluator& evaluator = Evaluator();
    auto* tracker =
        dynamic_cast<EctRealMemoryTracker*>(tracker_->Implementation()->MemoryTracker());
    ASSERT_NE(tracker, nullptr);
    Ref x = Ref::MakeUnknown(16);
    auto store = [&](size_t line, const Ref& v) {
        tracker->BeginInstruction(Record(line));
        tracker->StoreInd(Record(line), Space(2), v, x, 2);
        tracker->EndInstruction(Record(line));
    };
    auto load = [&](size_t line) {
        tracker->BeginInstruction(Record(line));
        Ref v = tracker->LoadInd(Record(line), Space(2), x, 2);
        tracker->EndInstruction(Record(line));
        return v;
    };
    auto pass = [&](const Ref& v, bool withLoad) {
        tracker->BeginPass();
        tracker->BeginBlock(At(0).Block());
        store(1, v);
        if (withLoad)
            load(2);
        tracker->EndBlock(At(0).Block());
        tracker->EndPass();
    };
    pass(K(5), true);
    // The new bytes requeued the reader after them.
    EXPECT_TRUE(evaluator.IsQueued(At(2)));
    evaluator.EvaluateNode(At(2));
    tracker->EndBlock(At(0).Block());
    EctMemoryNode* stored = Record(1)->MemoryNode(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(Record(1)->Keep());
    // The same bytes again: nothing changed, nothing queued.
    pass(K(5), true);
    EXPECT_TRUE(stored->changed.IsEmpty());
    EXPECT_FALSE(evaluator.IsQueued(At(2)));
    // Other bytes: the reader after it is queued.
    pass(K(6), false);
    EXPECT_TRUE(evaluator.IsQueued(At(2)));
    evaluator.Forget(At(2));
    // The load goes without any requeueing; the store's going requeues.
    load(2);
    tracker->InstructionChanged(Record(2));
    EXPECT_EQ(Record(2)->MemoryNode(2), nullptr);
    load(2);
    EXPECT_FALSE(evaluator.IsQueued(At(2)));
    tracker->InstructionChanged(Record(1));
    EXPECT_TRUE(evaluator.IsQueued(At(2)));
}

// The index of the blocks that may write a cell follows a block's stores from
// pass to pass: after each pass it names the blocks whose summary may write
// the cell, as asking every block would, while the block between the jumps
// stops, starts again and keeps writing each of two places.
TEST_F(FlowValueTest, DefinersFollowTheStoresOfEachPass) {
    UseConfig config(kMaxq20);
    Build({"set 1 1", "jc E", "set 1 2", "set 1 3", "jc E", "set 1 4", "E:", "ret"});
    ASSERT_EQ(At(2).Block(), At(3).Block());
    ASSERT_NE(At(0).Block(), At(2).Block());
    auto* tracker =
        dynamic_cast<EctRealMemoryTracker*>(tracker_->Implementation()->MemoryTracker());
    ASSERT_NE(tracker, nullptr);
    Ref x = K(0x100);
    Ref y = K(0x200);
    EctBasicBlock* middle = At(2).Block();
    // Which of the two stores (line 2 through x, line 3 through y) each
    // pass makes; both lines are evaluated in every pass.
    const struct {
        bool storeX, storeY;
    } passes[] = {{true, true}, {false, true}, {true, true}, {true, false}, {false, false},
                  {false, true}, {true, true}};
    for (size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        tracker->BeginPass();
        tracker->BeginBlock(middle);
        for (size_t line : {2u, 3u}) {
            bool store = line == 2 ? passes[i].storeX : passes[i].storeY;
            tracker->BeginInstruction(Record(line));
            if (store)
                tracker->StoreInd(Record(line), Space(2), K(i), line == 2 ? x : y, 2);
            tracker->EndInstruction(Record(line));
        }
        tracker->EndBlock(middle);
        tracker->EndPass();
        EctMemorySpaceState* state = tracker->Space(2);
        ASSERT_NE(state, nullptr);
        EctMemoryGraph& graph = state->Graph();
        EctMemoryBlock* block = graph.FindBlock(middle);
        ASSERT_NE(block, nullptr);
        for (const Ref* address : {&x, &y}) {
            EctBitSet cells;
            std::vector<uint32_t> list;
            graph.Cells().ResolveAccess(*address, 2, cells, list);
            bool stored = address == &x ? passes[i].storeX : passes[i].storeY;
            for (uint32_t c : cells) {
                EXPECT_EQ(block->summary.defines.Contains(c), stored) << "cell " << c;
                EctBitSet definers = graph.SummaryDefiners(c);
                for (uint32_t b = 0; b < graph.BlockSlots(); ++b)
                    if (EctMemoryBlock* other = graph.BlockAt(b))
                        EXPECT_EQ(definers.Contains(b), graph.SummaryDefines(other).Contains(c))
                            << "cell " << c << " block " << b;
            }
        }
    }
}

// Changed cells flow on through blocks that do not touch memory: a store
// whose bytes change requeues a reader three blocks further on, and no
// reader when the bytes stay.
TEST_F(FlowValueTest, MemoryChangesRequeueReadersBeyondBlocks) {
    UseConfig config(kMaxq20);
    Build({"set 1 1", "jc E", "set 1 2", "jc E", "set 1 3", "jc E", "set 1 4", "jc E", "set 1 5",
           "E:", "ret"});
    ASSERT_NE(At(2).Block(), At(4).Block());
    ASSERT_NE(At(4).Block(), At(6).Block());
    ASSERT_NE(At(6).Block(), At(8).Block());
    EctEvaluator& evaluator = Evaluator();
    auto* tracker =
        dynamic_cast<EctRealMemoryTracker*>(tracker_->Implementation()->MemoryTracker());
    ASSERT_NE(tracker, nullptr);
    Ref x = Ref::MakeUnknown(16);
    auto store = [&](const Ref& v) {
        tracker->BeginPass();
        tracker->BeginBlock(At(2).Block());
        tracker->BeginInstruction(Record(2));
        tracker->StoreInd(Record(2), Space(2), v, x, 2);
        tracker->EndInstruction(Record(2));
        tracker->EndBlock(At(2).Block());
        tracker->EndPass();
    };
    auto load = [&] {
        tracker->BeginPass();
        tracker->BeginBlock(At(8).Block());
        tracker->BeginInstruction(Record(8));
        Ref v = tracker->LoadInd(Record(8), Space(2), x, 2);
        tracker->EndInstruction(Record(8));
        tracker->EndBlock(At(8).Block());
        tracker->EndPass();
        return v;
    };
    store(K(5));
    EXPECT_EQ(load().ToString(), "0x5");
    EXPECT_FALSE(evaluator.IsQueued(At(8)));
    store(K(5));
    EXPECT_FALSE(evaluator.IsQueued(At(8)));
    store(K(6));
    EXPECT_TRUE(evaluator.IsQueued(At(8)));
    EXPECT_EQ(load().ToString(), "0x6");
}

// Cells and bases: offsets share their base; cell numbers start at 1; an
// access through one base reaches every aliased cell of the others.
TEST_F(FlowValueTest, CellsAndBases) {
    TEctRules rules(nullptr, nullptr);
    EctMemoryCellTable table(&rules);
    Ref x = Ref::MakeUnknown(16);
    Ref y = Ref::MakeUnknown(16);
    EctBitSet wide, narrow, far, other;
    std::vector<uint32_t> wideCells, narrowCells, farCells, otherCells;
    EXPECT_TRUE(table.ResolveAccess(x, 2, wide, wideCells));
    table.ResolveAccess(x.Add(K(1)), 1, narrow, narrowCells);
    table.ResolveAccess(x.Add(K(1)).Add(K(2)), 1, far, farCells);
    table.ResolveAccess(y, 2, other, otherCells);
    EXPECT_EQ(wideCells, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(narrowCells, (std::vector<uint32_t>{2}));
    EXPECT_EQ(farCells, (std::vector<uint32_t>{3}));
    EXPECT_EQ(table.GetBase(x.Add(K(3))), table.GetBase(x));
    EXPECT_NE(table.GetBase(y), table.GetBase(x));
    EctBitSet reached;
    table.Expand(wide, reached);
    EXPECT_EQ(Bits(reached), "4 5");
    table.Expand(other, reached);
    EXPECT_EQ(Bits(reached), "1 2 3");
    // Many cells of one base expand it once; the epoch moves by one.
    uint64_t epoch = EctMemoryCellTable::Epoch();
    table.Expand(wide.Union(far), reached);
    EXPECT_EQ(EctMemoryCellTable::Epoch(), epoch + 1);
    EXPECT_EQ(Bits(reached), "4 5");
}

// Rules under which only addresses that are no symbol may overlap others,
// the base p and the unknown address q are aliased byte by byte, p + 1,
// q + 1 and the base h are not aliased.
class AliasingRules : public TEctRules {
public:
    using TEctRules::TEctRules;
    bool MayOverlap(const Ref& address) override {
        std::string name;
        CgAddress location;
        Ref offset;
        return !Ref::DecomposeBaseAddress(address, name, offset) &&
               !Ref::DecomposeLocation(address, location, offset);
    }
    bool IsAliasedPerByte(const Ref& address) override {
        return Named(address, "p", nullptr) || Ref::IsSame(address, q);
    }
    bool IsUnaliased(const Ref& address) override {
        uint64_t offset = 0;
        return Named(address, "h", nullptr) || (Named(address, "p", &offset) && offset == 1) ||
               Ref::IsSame(address, q.Add(K(1)));
    }
    const Ref q = Ref::MakeUnknown(16);

private:
    static bool Named(const Ref& address, const char* name, uint64_t* offset) {
        std::string base;
        Ref k;
        if (!Ref::DecomposeBaseAddress(address, base, k) || base != name)
            return false;
        if (offset)
            *offset = k->GetConstant();
        return true;
    }
};

// Expands answers for one base and cell what Expand of the base's cells
// holds, for bases that may overlap others, bases that may not, an
// unaliased base and one aliased byte by byte; the memory graph asks it base
// by base for the blocks that store through an overlapping address.
TEST_F(FlowValueTest, ExpandsAgreesWithExpand) {
    OnBothCores([&] {
        AliasingRules rules(nullptr, nullptr);
        EctMemoryCellTable table(&rules);
        const Ref addresses[] = {
            Ref::MakeBaseAddress(16, "g", true),
            Ref::MakeUnknown(16),
            Ref::MakeBaseAddress(16, "h", false),
            Ref::MakeUnknown(16).Add(K(6)),
            Ref::MakeBaseAddress(16, "p", false),
            Ref::MakeLocation(16, CgAddress()),
            rules.q,
        };
        std::vector<EctBitSet> accesses;
        for (const Ref& address : addresses) {
            EctBitSet cells;
            std::vector<uint32_t> numbers;
            table.ResolveAccess(address, 2, cells, numbers);
            accesses.push_back(cells);
        }
        uint32_t count = table.Addresses().CellCount();
        ASSERT_EQ(count, 14u);
        int overlapping = 0, reaching = 0;
        for (const EctBitSet& access : accesses) {
            const EctMemoryBase& base = *table.Addresses().Cell(*access.begin())->base;
            overlapping += base.mayOverlap;
            EctBitSet reached;
            table.Expand(access, reached);
            reaching += !reached.IsEmpty();
            for (uint32_t cell = 1; cell <= count; ++cell)
                EXPECT_EQ(table.Expands(base, cell), reached.Contains(cell))
                    << "base " << base.number << ", cell " << cell;
        }
        EXPECT_EQ(overlapping, 3);
        EXPECT_EQ(reaching, 3);
    });
}

} // namespace
