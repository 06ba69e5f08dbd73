// The block structure, def-use chains and dead code of hand-written MAXQ
// routines on both cores.

#include "maxq/flow_fixture.h"

namespace {

// The closure of the blocks' frontiers, as the numbers of its blocks.
std::string Closure(const EctBlockInfo& info, const std::vector<uint32_t>& blocks) {
    uint32_t count = info.Graph()->GetBlockCount();
    std::vector<char> in(count, 0), done(count, 0);
    std::vector<uint32_t> work;
    for (uint32_t b : blocks)
        if (!done[b]) {
            done[b] = 1;
            work.push_back(b);
        }
    while (!work.empty()) {
        uint32_t x = work.back();
        work.pop_back();
        for (uint32_t h : info.Frontiers().Frontier(x)) {
            in[h] = 1;
            if (!done[h]) {
                done[h] = 1;
                work.push_back(h);
            }
        }
    }
    std::string text;
    for (uint32_t x = 0; x < count; ++x)
        if (in[x])
            text += (text.empty() ? "" : " ") + std::to_string(x);
    return text;
}

// The join of a diamond is dominated by the fork, although the spanning
// tree reaches it first through the arm that falls into it; both arms
// define A[1], so the join has one phi of their two chains.
TEST_F(FlowAnalysisTest, Diamond) {
    OnBothCores([&] {
        Build({"jc E", "def 1", "jump J", "E:", "def 1", "J:", "keep 1", "ret"});
        EctBasicBlock* fork = Flow().EntryBlock();
        EctBasicBlock* then = At(1).Block();
        EctBasicBlock* join = Block("J");
        EXPECT_EQ(Info().ImmediateDominator(join), fork);
        EXPECT_EQ(Info().ImmediateDominator(then), fork);
        EXPECT_TRUE(Info().Dominates(fork, join));
        EXPECT_FALSE(Info().Dominates(then, join));
        EXPECT_EQ(Frontier(then), std::to_string(join->Index()));
        EXPECT_EQ(Frontier(Block("E")), std::to_string(join->Index()));
        EXPECT_EQ(Frontier(fork), "");

        uint32_t a1 = Acc(1);
        EXPECT_EQ(PhiBlocks(a1), std::to_string(join->Index()));
        EctPhiNode* phi = Analyzer().PhiOf(join, a1);
        ASSERT_EQ(phi->IncomingCount(), 2u);
        EXPECT_EQ(phi->Incoming(0), DefChain(1, a1));
        EXPECT_EQ(phi->Incoming(1), DefChain(4, a1));
        EXPECT_EQ(UseChain(6, a1), phi);
        EXPECT_EQ(Analyzer().FindChain(At(6), a1), phi);
        // A resource only the entry defines has no phi; its readers read
        // the entry's chain.
        EXPECT_EQ(PhiBlocks(Acc(5)), "");
    });
}

// A loop h..j whose body is an if-then-else; j jumps back to h.
TEST_F(FlowAnalysisTest, LoopFrontiersAndPhi) {
    OnBothCores([&] {
        Build({"def 1", "H:", "jc A", "def 2", "jump J", "A:", "def 2", "J:", "def 1", "jc H",
               "keep 1", "ret"});
        EctBasicBlock* h = Block("H");
        EctBasicBlock* j = Block("J");
        EctBasicBlock* a1 = At(3).Block();
        EctBasicBlock* a2 = Block("A");
        std::string hs = std::to_string(h->Index());
        EXPECT_EQ(Frontier(j), hs);
        EXPECT_EQ(Frontier(h), hs);
        EctBitSet arms, iterated;
        arms.Set(a1->Index());
        arms.Set(a2->Index());
        Info().IteratedFrontier(arms, iterated);
        EXPECT_EQ(Bits(iterated), hs + " " + std::to_string(j->Index()));
        // Answers are kept per set: a set that differs only in its size is
        // the same question, another set is not.
        EctBitSet wide(300, false), entry;
        wide.Set(a1->Index());
        wide.Set(a2->Index());
        Info().IteratedFrontier(wide, iterated);
        EXPECT_EQ(Bits(iterated), hs + " " + std::to_string(j->Index()));
        entry.Set(Flow().EntryBlock()->Index());
        Info().IteratedFrontier(entry, iterated);
        EXPECT_EQ(Bits(iterated), "");
        Info().IteratedFrontier(arms, iterated);
        EXPECT_EQ(Bits(iterated), hs + " " + std::to_string(j->Index()));

        // The body's definition of A[1] meets the one before the loop at h.
        EctPhiNode* phi = Analyzer().PhiOf(h, Acc(1));
        ASSERT_NE(phi, nullptr);
        ASSERT_EQ(phi->IncomingCount(), 2u);
        EXPECT_EQ(phi->Incoming(0), DefChain(0, Acc(1)));
        EXPECT_EQ(phi->Incoming(1), DefChain(8, Acc(1)));
        EXPECT_EQ(UseChain(10, Acc(1)), DefChain(8, Acc(1)));
        // A[2] meets at j and, through the back edge, at h.
        EXPECT_EQ(PhiBlocks(Acc(2)), hs + " " + std::to_string(j->Index()));

        EctLoopInfo* root = Info().LoopRoot();
        EctLoopInfo* loop = EctLoopInfoConcrete::First(root);
        ASSERT_TRUE(loop->IsLoop());
        EXPECT_EQ(loop->GetHeader(), h);
        EXPECT_EQ(Bits(loop->GetBlocks()), hs + " " + std::to_string(a1->Index()) + " " +
                                               std::to_string(a2->Index()) + " " +
                                               std::to_string(j->Index()));
        EXPECT_EQ(Bits(loop->GetExitingBlocks()), std::to_string(j->Index()));
        EXPECT_EQ(loop->GetDepth(), 2u);
        EXPECT_TRUE(loop->IsInnermost());
        EXPECT_EQ(loop->Next(), root);
        EXPECT_EQ(root->Next(), nullptr);
        // The body's blocks reach each other.
        EXPECT_TRUE(Info().ReachSet(j).Contains(a1->Index()));
        EXPECT_TRUE(Info().ReachSet(h).Contains(h->Index()));
    });
}

// A chain of tests, each jumping into a row of labels, some of which jump
// back. Asked again and again from a block, the nearest noted strict
// dominator climbs the dominator tree and passes every block noted so far
// on the way, deepest first (the analysis notes blocks of its own as well).
// A set that grows block by block (answered from the answer for the smaller
// set) has the closure of its frontiers as its iterated frontier.
TEST_F(FlowAnalysisTest, NearestNotedDominatorAndGrowingSets) {
    OnBothCores([&] {
        std::vector<std::string> lines;
        for (int i = 0; i < 12; ++i)
            lines.push_back("jc L" + std::to_string(i));
        for (int i = 0; i < 12; ++i) {
            lines.push_back("L" + std::to_string(i) + ":");
            if (i % 4 == 3)
                lines.push_back("jc L" + std::to_string(i - 2));
        }
        lines.push_back("ret");
        Build(lines);
        uint32_t count = Flow().GetBlockCount();
        std::vector<char> noted(count, 0);
        std::vector<uint32_t> order;
        for (uint32_t b = 0; b < count; b += 3)
            order.push_back(b);
        for (uint32_t b = count; b-- > 0;)
            if (b % 3)
                order.push_back(b);
        for (uint32_t b : order) {
            Info().NoteCandidate(b);
            Info().NoteCandidate(b);
            noted[b] = 1;
            for (uint32_t x = 0; x < count; ++x) {
                EctBasicBlock* block = Flow().GetBlock(x);
                std::vector<EctBasicBlock*> want, got;
                for (EctBasicBlock* d = Info().ImmediateDominator(block); d;
                     d = Info().ImmediateDominator(d))
                    if (noted[d->Index()])
                        want.push_back(d);
                for (EctBasicBlock *d = Info().NearestNoted(block), *below = block; d;
                     below = d, d = Info().NearestNoted(d)) {
                    ASSERT_TRUE(Info().Dominates(d, below) && d != below);
                    if (noted[d->Index()])
                        got.push_back(d);
                }
                EXPECT_EQ(got, want) << "block " << x << " after noting " << b;
            }
        }
        EXPECT_EQ(Info().NearestNoted(Flow().EntryBlock()), nullptr);

        std::vector<uint32_t> members;
        EctBitSet set, iterated;
        for (uint32_t b : order) {
            members.push_back(b);
            set.Set(b);
            Info().IteratedFrontier(set, iterated);
            EXPECT_EQ(Bits(iterated), Closure(Info(), members)) << members.size() << " blocks";
        }
    });
}

// Code after a jump that no branch reaches: no dominator-tree node, no
// loop; the join it falls into gets a phi for every resource.
TEST_F(FlowAnalysisTest, UnreachableBlock) {
    OnBothCores([&] {
        Build({"def 1", "jump J", "def 3", "J:", "keep 3", "ret"});
        EctBasicBlock* dead = At(2).Block();
        EctBasicBlock* join = Block("J");
        EXPECT_TRUE(Info().IsUnreachable(dead));
        EXPECT_FALSE(Info().IsUnreachable(join));
        EXPECT_EQ(Info().TreeNodeOf(dead), nullptr);
        EXPECT_FALSE(Info().Dominates(dead, dead));
        EXPECT_FALSE(Info().Dominates(Flow().EntryBlock(), dead));
        EXPECT_FALSE(Info().LoopRoot()->GetBlocks().Contains(dead->Index()));
        EXPECT_EQ(Info().LoopRoot()->Next(), nullptr);
        // The block starts with an unreachable-entry node that defines what
        // the routine touches.
        EXPECT_EQ(dead->First()->kind, EctNodeKind::BlockMerge);
        EXPECT_TRUE(dead->First()->record->defined.Contains(Acc(3)));
        // A[1] is defined only before the jump, yet the join has a phi.
        EctPhiNode* phi = Analyzer().PhiOf(join, Acc(1));
        ASSERT_NE(phi, nullptr);
        EXPECT_EQ(phi->IncomingCount(), 2u);
        EXPECT_TRUE(phi->HasIncoming(DefChain(0, Acc(1))));
        EXPECT_EQ(UseChain(4, Acc(3)), Analyzer().PhiOf(join, Acc(3)));
        EXPECT_TRUE(Analyzer().PhiOf(join, Acc(3))->HasIncoming(DefChain(2, Acc(3))));
    });
}

TEST_F(FlowAnalysisTest, LoopTrees) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Each loop in post-order as "header-label:depth:blocks", the root
        // last as "root".
        std::string loops;
    } cases[] = {
        {"no back edge", {"jc E", "def 1", "E:", "ret"}, "root"},
        {"a self-loop", {"H:", "def 1", "jc H", "ret"}, "H:2:H root"},
        // Both back edges give a loop over the same blocks; the one of the
        // lower-numbered source is inside the other.
        {"two back edges into one header",
         {"H:", "jc B", "def 1", "jump H", "B:", "def 2", "jump H", "ret"},
         "H:3:H,2,B H:2:H,2,B root"},
        // The first loop of H claims no block but H (the rest is G's), yet
        // stays in the tree inside the second.
        {"an earlier loop of a header whose blocks belong to an inner loop",
         {"H:", "jc H", "G:", "jc H", "jc G", "ret"},
         "G:4:G,4 H:3:H,G,4 H:2:H,G,4 root"},
        // Inner loops are crossed from where the outer loop's walk enters
        // them; the order of the children must stay that of a walk over
        // every block.
        {"two loops in a row inside a loop",
         {"O:", "def 3", "I:", "def 1", "jc I", "J:", "def 2", "jc J", "jc O", "ret"},
         "I:3:I J:3:J O:2:O,I,J,8 root"},
        {"a loop left from two blocks, neither its header",
         {"O:", "def 3", "I:", "def 1", "jc K", "def 5", "K:", "def 2", "jc X", "def 6", "jc I",
          "X:", "def 4", "jc O", "ret"},
         "I:3:I,5,K,9 O:2:O,I,5,K,9,X root"},
        {"three deep, with a sibling at the second level",
         {"A:", "def 1", "B:", "def 2", "C:", "def 3", "jc C", "jc B", "D:", "def 4", "jc D",
          "jc A", "ret"},
         "C:4:C B:3:B,C,7 D:3:D A:2:A,B,C,7,D,11 root"},
        {"a second back edge into an outer header",
         {"A:", "def 1", "jc Z", "B:", "def 2", "jc B", "jc A", "def 5", "jump A", "Z:", "ret"},
         "B:4:B A:3:A,B,6,7 A:2:A,B,6,7 root"},
    };
    for (const Case& c : cases) {
        UseConfig config(kMaxq20);
        Build(c.lines);
        // Names of blocks: their label, else the first line's number.
        auto name = [&](uint32_t index) {
            for (auto& [label, named] : labels_)
                if (Block(label) && Block(label)->Index() == index)
                    return label;
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (nodes_[i] && At(i).Block()->Index() == index)
                    return std::to_string(i);
            return std::string("?");
        };
        std::string text;
        EctLoopInfo* root = Info().LoopRoot();
        EXPECT_FALSE(root->IsLoop());
        EXPECT_FALSE(root->IsInnermost());
        EXPECT_EQ(root->GetDepth(), 1u);
        for (EctLoopInfo* l = EctLoopInfoConcrete::First(root); l; l = l->Next()) {
            if (!l->IsLoop()) {
                text += "root";
                continue;
            }
            std::string blocks;
            for (uint32_t b : l->GetBlocks())
                blocks += (blocks.empty() ? "" : ",") + name(b);
            text += name(l->GetHeader()->Index()) + ":" + std::to_string(l->GetDepth()) + ":" +
                    blocks + " ";
        }
        EXPECT_EQ(text, c.loops) << c.name;
        tracker_.reset();
        delete graph_;
        graph_ = nullptr;
        nodes_.clear();
    }
}

// A definition inserted between two readers takes only the later one; the
// block's out chain becomes the new definition, and no phi appears.
TEST_F(FlowAnalysisTest, DefinitionInsertedInItsBlock) {
    OnBothCores([&] {
        Build({"def 1", "keep 1", "keep 1", "ret"});
        uint32_t a1 = Acc(1);
        EctDUChain* first = DefChain(0, a1);
        EctNodeIterator later = At(2);
        EctNodeIterator inserted = later.Block()->InsertInstruction(later, Def(1));
        EctDUChain* fresh = inserted.Node()->record->GetDefinitionChain(a1);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(UseChain(1, a1), first);
        EXPECT_EQ(UseChain(2, a1), fresh);
        EXPECT_EQ(first->UseCount(), 1u);
        EXPECT_EQ(fresh->UseCount(), 1u);
        EXPECT_EQ(later.Block()->chains->OutChain(a1), fresh);
        EXPECT_TRUE(Analyzer().ReachesFirst(first, a1, At(1)));
        EXPECT_TRUE(Analyzer().ReachesFirst(fresh, a1, At(2)));
        EXPECT_EQ(PhiBlocks(a1), "");
        // The first definition is still read: both are live.
        EXPECT_FALSE(Dead().IsMarkedDead(At(0)));
        EXPECT_FALSE(Dead().IsMarkedDead(inserted));
    });
}

// A[1] defined in one arm needs a phi at the join; once that definition is
// removed, the join's node is a label again and its reader reads the
// entry's value.
TEST_F(FlowAnalysisTest, RemovedDefinitionDemotesThePhi) {
    OnBothCores([&] {
        Build({"jc J", "def 1", "J:", "keep 1", "ret"});
        uint32_t a1 = Acc(1);
        EctBasicBlock* join = Block("J");
        ASSERT_NE(Analyzer().PhiOf(join, a1), nullptr);
        EXPECT_EQ(join->First()->kind, EctNodeKind::Phi);
        EctNodeIterator def = At(1);
        def.Block()->RemoveNode(def);
        EXPECT_EQ(Analyzer().PhiOf(join, a1), nullptr);
        EXPECT_EQ(join->First()->kind, EctNodeKind::Label);
        EXPECT_EQ(UseChain(3, a1), EntryChain(a1));
        EXPECT_EQ(join->chains->OutChain(a1), EntryChain(a1));
    });
}

// A replaced instruction hands its readers to its replacement; a
// definition the replacement lacks goes back to the one before.
TEST_F(FlowAnalysisTest, ReplacedInstruction) {
    OnBothCores([&] {
        Build({"def 1", "def 2", "keep 2", "keep 1", "ret"});
        EctNodeIterator second = At(1);
        EctNodeIterator fresh =
            second.Block()->ReplaceInstruction(second, Move(Reg(2), Reg(1)), false);
        nodes_[1] = fresh.Node()->data;
        EXPECT_EQ(UseChain(2, Acc(2)), DefChain(1, Acc(2)));
        EXPECT_EQ(UseChain(1, Acc(1)), DefChain(0, Acc(1)));
        EXPECT_EQ(DefChain(0, Acc(1))->UseCount(), 2u);
        // The first node no longer defines A[1]: the readers read the entry.
        EctNodeIterator first = At(0);
        first.Block()->ReplaceInstruction(first, Def(3), false);
        EXPECT_EQ(UseChain(3, Acc(1)), EntryChain(Acc(1)));
        EXPECT_EQ(UseChain(1, Acc(1)), EntryChain(Acc(1)));
    });
}

TEST_F(FlowAnalysisTest, DeadCode) {
    OnBothCores([&] {
        // 0 is read only by the dead copy 1; 2 is read by a kept node.
        Build({"def 1", "copy 2 1", "def 3", "keep 3", "jc L", "L:", "ret"});
        EXPECT_EQ(DeadLines(), "0 1 label");
        EXPECT_FALSE(Dead().IsMarkedDead(Flow().EntryBlock()->Begin()));
        EXPECT_FALSE(Dead().IsMarkedDead(tracker_->Implementation()->ExitPosition()));
        EXPECT_TRUE(tracker_->Implementation()->IsDeadAfter(At(0), Acc(1)));
        EXPECT_FALSE(tracker_->Implementation()->IsDeadAfter(At(2), Acc(3)));
        EXPECT_TRUE(tracker_->Implementation()->IsDeadAfter(At(3), Acc(3)));

        // A kept reader of the copy's result revives the copy and, through
        // it, the definition it reads.
        EctNodeIterator at = At(2);
        EctNodeIterator reader = at.Block()->InsertInstruction(at, Keep(2));
        EXPECT_EQ(DeadLines(), "label");
        EXPECT_FALSE(tracker_->Implementation()->IsDeadAfter(At(0), Acc(1)));
        // Without it they are dead again, and removal takes both.
        reader.Block()->RemoveNode(reader);
        EXPECT_EQ(DeadLines(), "0 1 label");
        EXPECT_TRUE(tracker_->RemoveDeadCode());
        EXPECT_EQ(DeadLines(), "label");
        EXPECT_FALSE(tracker_->RemoveDeadCode());
        std::string lines;
        for (EbkNode* n = graph_->First(); n; n = n->Next())
            if (EbkCodeNode* code = n->AsCodeNode())
                lines += Line(*static_cast<TaInstr*>(code->Instruction())) + "; ";
        EXPECT_EQ(lines, "MOVE A[3], #0x1; MOVE @DP[0], A[3]; SJUMP C, L; RET; ");
    });
}

// A phi read only by dead nodes is dead, but never removed.
TEST_F(FlowAnalysisTest, DeadPhiStays) {
    OnBothCores([&] {
        Build({"jc J", "def 1", "J:", "copy 2 1", "ret"});
        EXPECT_EQ(DeadLines(), "1 phi 3");
        EctFlowNode* join = Block("J")->First();
        EXPECT_TRUE(tracker_->RemoveDeadCode());
        EXPECT_EQ(Block("J")->First(), join);
        EXPECT_EQ(DeadLines(), "label");
        EXPECT_FALSE(tracker_->RemoveDeadCode());
    });
}

// A value's reach rules a block out without a walk only where no path
// leads there: checked against a search from every block, in a graph with
// a region entered in two places (A and B), a self loop (C) and a block no
// path reaches (D), and in a loop whose body is searched before its exit
// and still reaches it.
TEST_F(FlowAnalysisTest, ReachRulesOutOnlyBlocksNoPathLeadsTo) {
    const std::vector<std::string> graphs[] = {
        {"def 1", "jc B", "A:", "def 2", "jc C", "B:", "def 3", "jc A", "C:", "keep 1", "jc C",
         "jump E", "D:", "def 4", "E:", "ret"},
        {"def 1", "H:", "jc E", "X:", "def 2", "jump H", "E:", "keep 1", "ret"},
    };
    for (const std::vector<std::string>& lines : graphs)
        OnBothCores([&] {
            Build(lines);
            EctFlowGraph& flow = Flow();
            uint32_t n = flow.GetBlockCount();
            uint32_t ruledOut = 0;
            for (uint32_t from = 0; from < n; ++from) {
                std::vector<char> reached(n, 0);
                std::vector<uint32_t> work{from};
                while (!work.empty()) {
                    uint32_t b = work.back();
                    work.pop_back();
                    for (uint32_t s : flow.GetSuccessorSet(flow.GetBlock(b)))
                        if (!reached[s]) {
                            reached[s] = 1;
                            work.push_back(s);
                        }
                }
                EctDUChainAnalyzer::ValueFlow value(Analyzer(), Acc(1), flow.GetBlock(from));
                for (uint32_t to = 0; to < n; ++to) {
                    if (!value.CannotReach(to))
                        continue;
                    ++ruledOut;
                    EXPECT_FALSE(reached[to]) << lines[1] << " from " << from << " to " << to;
                }
            }
            EXPECT_GT(ruledOut, n) << lines[1];
        });
    OnBothCores([&] {
        Build(graphs[0]);
        auto rules = [&](const char* from, const char* to) {
            return EctDUChainAnalyzer::ValueFlow(Analyzer(), Acc(1), Block(from))
                .CannotReach(Block(to)->Index());
        };
        EXPECT_TRUE(rules("C", "A"));
        EXPECT_TRUE(rules("E", "C"));
        EXPECT_FALSE(rules("B", "A"));
        EXPECT_FALSE(rules("C", "C"));
        EXPECT_FALSE(rules("D", "E"));
    });
}

// A live use in a block laid out earlier keeps the value only when a path
// comes back to it.
TEST_F(FlowAnalysisTest, DeadAfterWithAUseLaidOutEarlier) {
    struct Case {
        std::vector<std::string> lines;
        bool dead;
    };
    const Case cases[] = {
        {{"def 1", "L:", "keep 1", "jc M", "M:", "def 2", "jc L", "ret"}, false},
        {{"def 1", "jc M", "L:", "keep 1", "M:", "def 2", "ret"}, true},
    };
    for (const Case& c : cases)
        OnBothCores([&] {
            Build(c.lines);
            EXPECT_EQ(tracker_->Implementation()->IsDeadAfter(At(5), Acc(1)), c.dead) << c.lines[1];
        });
}

// One value read in each block of a long run: asked after each read, in
// order, backwards and in order again, the value stays live up to its last
// read; when the run loops back, also after it, through the first read.
TEST_F(FlowAnalysisTest, DeadAfterAlongARunOfReads) {
    constexpr int kReads = 12;
    for (bool loops : {false, true})
        OnBothCores([&] {
            std::vector<std::string> lines{"def 1", "T:"};
            std::vector<size_t> reads;
            for (int k = 0; k < kReads; ++k) {
                reads.push_back(lines.size());
                lines.push_back("keep 1");
                lines.push_back("jc B" + std::to_string(k));
                lines.push_back("B" + std::to_string(k) + ":");
            }
            lines.push_back(loops ? "jc T" : "def 2");
            lines.push_back("ret");
            Build(lines);
            std::vector<int> order;
            for (int k = 0; k < kReads; ++k)
                order.push_back(k);
            for (int k = kReads; k-- > 0;)
                order.push_back(k);
            for (int k = 0; k < kReads; k += 3)
                order.push_back(k);
            for (int k : order)
                EXPECT_EQ(tracker_->Implementation()->IsDeadAfter(At(reads[k]), Acc(1)),
                          !loops && k == kReads - 1)
                    << "read " << k << (loops ? " in a loop" : "");
        });
}

// A value read after a long run of blocks, asked about from each block of
// the run in turn: later questions find the way the earlier ones walked.
// A definition inserted in the middle of the run cuts that way: asked
// again from before it, the value no longer reaches the read through the
// run (only through the jump before the run, which the question's block
// does not see), so it is dead there; from after it, still live.
TEST_F(FlowAnalysisTest, DeadAfterRunToAFarReadAndACutInTheRun) {
    constexpr int kBlocks = 12;
    constexpr int kCut = 6;
    OnBothCores([&] {
        std::vector<std::string> lines{"def 1", "jc R"};
        std::vector<size_t> at;
        for (int k = 0; k < kBlocks; ++k) {
            lines.push_back("B" + std::to_string(k) + ":");
            at.push_back(lines.size());
            lines.push_back("def 3");
            lines.push_back("jc E");
        }
        for (const char* line : {"R:", "keep 1", "ret", "E:", "ret"})
            lines.push_back(line);
        Build(lines);
        for (int k = 0; k < kBlocks; ++k)
            EXPECT_FALSE(tracker_->Implementation()->IsDeadAfter(At(at[k]), Acc(1)))
                << "block " << k;
        EctNodeIterator cut = At(at[kCut]);
        cut.Block()->InsertInstruction(cut, Def(1));
        for (int k : {kCut + 2, 2, 0, kCut + 1, 3})
            EXPECT_EQ(tracker_->Implementation()->IsDeadAfter(At(at[k]), Acc(1)), k < kCut)
                << "block " << k << " after the cut";
    });
}

// Lowering the level drops the dead code, then everything; the pseudo
// nodes stay and a new analysis reuses them.
TEST_F(FlowAnalysisTest, Levels) {
    OnBothCores([&] {
        Build({"def 1", "keep 1", "ret"});
        EXPECT_NE(tracker_->Implementation()->DeadCode(), nullptr);
        tracker_->SetTrackingLevel(1);
        EXPECT_EQ(tracker_->Implementation()->DeadCode(), nullptr);
        EXPECT_FALSE(tracker_->RemoveDeadCode());
        tracker_->SetTrackingLevel(0);
        EXPECT_EQ(tracker_->Implementation(), nullptr);
        EXPECT_EQ(At(0).Node()->record, nullptr);
        tracker_->SetTrackingLevel(2);
        EctBasicBlock* entry = Flow().EntryBlock();
        EXPECT_EQ(entry->First()->kind, EctNodeKind::Entry);
        EXPECT_NE(entry->First()->next->kind, EctNodeKind::Entry);
        EXPECT_EQ(UseChain(1, Acc(1)), DefChain(0, Acc(1)));
        EXPECT_EQ(tracker_->GetTreeRoot(), entry);
    });
}

// Counts the notifications about one chain.
class ChainEvents : public EctDUChain::Callback {
public:
    explicit ChainEvents(EctDUChain* chain) : chain_(chain) {}
    void UseAdded(uint32_t, EctDUChain* c, const EctNodeIterator&) override { Count(c, "added"); }
    void UseRemoved(uint32_t, EctDUChain* c, const EctNodeIterator&) override {
        Count(c, "removed");
    }
    void ValueChanged(EctDUChain* c) override { Count(c, "value"); }
    void UseMoved(const EctNodeIterator&, EctDUChain* from, EctDUChain*) override {
        Count(from, "moved");
    }
    std::string Take() {
        std::string text = std::move(text_);
        text_.clear();
        return text;
    }

private:
    void Count(EctDUChain* c, const char* what) {
        if (c == chain_)
            text_ += (text_.empty() ? "" : " ") + std::string(what);
    }
    EctDUChain* chain_;
    std::string text_;
};

struct EverySecond : EctDUChain::Predicate {
    mutable int count = 0;
    bool Test(const EctNodeIterator&) const override { return count++ % 2 == 1; }
};

TEST_F(FlowAnalysisTest, ChainOperations) {
    UseConfig config(kMaxq20);
    Build({"def 5", "keep 5", "keep 5", "keep 5", "keep 5", "ret"});
    // Without value numbers: chains start without values.
    tracker_->SetTrackingLevel(2);
    uint32_t a5 = Acc(5);
    EctDUChain* chain = DefChain(0, a5);
    EctDUChain* other = EntryChain(a5);
    ChainEvents events(chain);
    // A use that is already there, and a move to the chain itself.
    chain->AddUse(At(1), a5);
    chain->MoveUse(At(1), chain, a5);
    EXPECT_EQ(chain->UseCount(), 4u);
    EXPECT_EQ(events.Take(), "");
    // Every second use moves; the others stay in their order.
    chain->MoveUsesIf(other, EverySecond(), a5);
    ASSERT_EQ(chain->UseCount(), 2u);
    EXPECT_EQ(chain->Use(0), At(1));
    EXPECT_EQ(chain->Use(1), At(3));
    EXPECT_EQ(UseChain(2, a5), other);
    EXPECT_EQ(UseChain(4, a5), other);
    // Each move is told twice: the reader's node changes chains, and the
    // use moves.
    EXPECT_EQ(events.Take(), "moved moved moved moved");
    // One unknown value, made once.
    EctValueNumberRef value = chain->GetValue(8);
    EXPECT_TRUE(value.Get()->IsUnknown());
    EXPECT_TRUE(EctValueNumberRef::IsSame(chain->GetValue(8), value));
    chain->SetValue(value);
    EXPECT_EQ(events.Take(), "value");
    // An empty set finds nothing and makes no array.
    std::vector<EctDUChain*> found;
    Analyzer().FindChains(At(1), EctBitSet(), found);
    EXPECT_TRUE(found.empty());
}

// Two resources read and written in turn across a fork and its join: each
// chain lists its readers in layout order, the join's phi among them, and a
// node that reads and writes a resource reads the chain before it.
TEST_F(FlowAnalysisTest, ReadersInLayoutOrder) {
    OnBothCores([&] {
        Build({"def 1", "def 2", "jc J", "copy 2 1", "copy 1 1", "J:", "keep 1", "keep 2",
               "copy 1 2", "keep 1", "ret"});
        uint32_t a1 = Acc(1), a2 = Acc(2);
        EctPhiNode* join1 = Analyzer().PhiOf(Block("J"), a1);
        EctPhiNode* join2 = Analyzer().PhiOf(Block("J"), a2);
        ASSERT_TRUE(join1 && join2);
        auto readers = [](EctDUChain* chain) {
            std::vector<EctNodeIterator> list;
            for (uint32_t i = 0; i < chain->UseCount(); ++i)
                list.push_back(chain->Use(i));
            return list;
        };
        EXPECT_EQ(readers(DefChain(0, a1)),
                  (std::vector<EctNodeIterator>{At(3), At(4), join1->Definition()}));
        EXPECT_EQ(readers(DefChain(1, a2)), (std::vector<EctNodeIterator>{join2->Definition()}));
        EXPECT_EQ(readers(join1), (std::vector<EctNodeIterator>{At(6)}));
        EXPECT_EQ(readers(join2), (std::vector<EctNodeIterator>{At(7), At(8)}));
        EXPECT_EQ(UseChain(4, a1), DefChain(0, a1));
        EXPECT_EQ(UseChain(9, a1), DefChain(8, a1));
    });
}

// Phi nodes at a loop's header and at the join in its body feed each
// other; behind them are the definition before the loop and the one in the
// body.
TEST_F(FlowAnalysisTest, DefinitionsBehindPhiNodes) {
    OnBothCores([&] {
        Build({"def 1", "H:", "jc J", "def 1", "J:", "jc H", "keep 1", "ret"});
        uint32_t a1 = Acc(1);
        EctPhiNode* head = Analyzer().PhiOf(Block("H"), a1);
        EctPhiNode* join = Analyzer().PhiOf(Block("J"), a1);
        ASSERT_TRUE(head && join);
        EXPECT_TRUE(head->HasIncoming(join));
        EXPECT_TRUE(join->HasIncoming(head));
        // A second input of the same chain is ignored.
        uint32_t inputs = join->IncomingCount();
        join->AddIncoming(head, a1);
        EXPECT_EQ(join->IncomingCount(), inputs);
        EctChainSet direct, real;
        head->CollectDefinitions(a1, false, direct, false, EctBitSet());
        EXPECT_EQ(direct, (EctChainSet{DefChain(0, a1), join}));
        head->CollectDefinitions(a1, true, real, false, EctBitSet());
        EXPECT_EQ(real, (EctChainSet{DefChain(0, a1), DefChain(3, a1)}));
        // The reader after the loop reads the join's phi, which the
        // header's phi also reads on the way round; the body's definition
        // is read next by that reader, through the join.
        EXPECT_EQ(UseChain(6, a1), join);
        EXPECT_FALSE(Analyzer().ReachesFirst(join, a1, At(6)));
        EctNodeIterator next;
        EXPECT_TRUE(Analyzer().NextUse(DefChain(3, a1), a1, At(3), next));
        EXPECT_EQ(next, At(6));
    });
}

// After inserting definitions and readers anywhere, every reader reads the
// chain a fresh analysis gives it; after removing them again, the dead
// nodes are the same too (inserted nodes count as needed until a use of
// theirs goes away).
TEST_F(FlowAnalysisTest, EditsAgreeWithAFreshAnalysis) {
    OnBothCores([&] {
        Build({"def 1", "def 2", "H:", "jc A", "copy 3 1", "jump J", "A:", "keep 2", "J:", "keep 1",
               "jc H", "keep 3", "ret"});
        // Each reader's chain as "line:resource<-defining line or phi block".
        auto readers = [&](bool dead) {
            std::string text;
            for (EctBasicBlock* b = Flow().FirstInLayout(); b; b = b->nextInLayout)
                for (EctFlowNode* n = b->First(); n; n = n->next) {
                    if (!n->record || n->kind == EctNodeKind::Phi)
                        continue;
                    for (auto [r, c] : n->record->useChains) {
                        if (r != Acc(1) && r != Acc(2) && r != Acc(3))
                            continue;
                        EctFlowNode* d = c->Definition().Node();
                        text += std::to_string(b->Index()) + "." + std::to_string(n->order) + ":" +
                                std::to_string(r) + "<-" +
                                (c->AsPhiNode() ? "phi" + std::to_string(d->block->Index())
                                                : std::to_string(d->block->Index()) + "." +
                                                      std::to_string(d->order)) +
                                " ";
                    }
                }
            return dead ? text + "| dead " + std::to_string(Dead().DeadNodes().size()) : text;
        };
        struct Edit {
            size_t line;
            TaInstr* (*make)();
        } edits[] = {
            {4, [] { return Def(1); }},  // in one arm, before the copy
            {7, [] { return Def(2); }},  // in the other arm, before its reader
            {9, [] { return Keep(2); }}, // a reader at the join
            {11, [] { return Def(3); }}, // after the loop
            {1, [] { return Def(3); }},  // before the loop
        };
        for (const Edit& e : edits) {
            EctNodeIterator at = At(e.line);
            at.Block()->InsertInstruction(at, e.make());
        }
        std::string edited = readers(false);
        tracker_->SetTrackingLevel(0);
        tracker_->SetTrackingLevel(2);
        EXPECT_EQ(edited, readers(false));
        // Removing the inserted nodes again.
        for (EctBasicBlock* b = Flow().FirstInLayout(); b; b = b->nextInLayout)
            for (EctNodeIterator it = b->Begin(); !it.IsEnd();) {
                bool original = false;
                for (EbkNode* n : nodes_)
                    original = original || (n && n == it.Node()->data);
                if (it.IsInstruction() && !original)
                    it = b->RemoveNode(it);
                else
                    it.Next();
            }
        std::string removed = readers(true);
        tracker_->SetTrackingLevel(0);
        tracker_->SetTrackingLevel(2);
        EXPECT_EQ(removed, readers(true));
    });
}

// A walk from a phi through a long run of loop headers to the definitions
// behind them is kept and replayed; a definition inserted or removed on the
// way changes what the next walk finds.
TEST_F(FlowAnalysisTest, DefinitionsBehindALongRunOfPhiNodes) {
    OnBothCores([&] {
        // Loops nested 48 deep: the innermost defines A[1], and each exit
        // leads back to the header around it.
        constexpr int kDepth = 48;
        auto header = [](int k) {
            std::string name = "H";
            name += std::to_string(k);
            return name;
        };
        std::vector<std::string> lines{"def 1"};
        for (int k = 0; k < kDepth; ++k)
            lines.push_back(header(k) + ":");
        lines.push_back("def 1");
        for (int k = kDepth - 1; k >= 0; --k)
            lines.push_back("jc " + header(k));
        lines.push_back("keep 1");
        lines.push_back("ret");
        Build(lines);
        uint32_t a1 = Acc(1);
        EctPhiNode* inner = Analyzer().PhiOf(Block(header(kDepth - 1)), a1);
        ASSERT_TRUE(inner);
        auto behind = [&] {
            EctChainSet found;
            bool complete = inner->VisitDefinitions(
                a1,
                [&](EctDUChain* d) {
                    EXPECT_TRUE(found.insert(d).second);
                    return true;
                },
                EctPhiNode::kWalkLimit);
            EXPECT_TRUE(complete);
            return found;
        };
        const EctChainSet before{DefChain(0, a1), DefChain(kDepth + 1, a1)};
        EXPECT_EQ(behind(), before);
        EXPECT_EQ(behind(), before);
        // A definition on the way out of the middle loop reaches the headers
        // around it.
        size_t jump = kDepth + 2 + kDepth / 2;
        EctNodeIterator inserted = At(jump).Block()->InsertInstruction(At(jump), Def(1));
        EctDUChain* middle = inserted.Node()->record->GetDefinitionChain(a1);
        ASSERT_TRUE(middle);
        EctChainSet with = before;
        with.insert(middle);
        EXPECT_EQ(behind(), with);
        EXPECT_EQ(behind(), with);
        inserted.Block()->RemoveNode(inserted);
        EXPECT_EQ(behind(), before);
        // A visit that stops the walk is called once.
        size_t visits = 0;
        EXPECT_TRUE(inner->VisitDefinitions(
            a1, [&](EctDUChain*) { return ++visits, false; }, EctPhiNode::kWalkLimit));
        EXPECT_EQ(visits, 1u);
    });
}

} // namespace
