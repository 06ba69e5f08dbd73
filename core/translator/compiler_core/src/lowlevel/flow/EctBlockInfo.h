#pragma once

// The block-level structure of a routine's flow graph, computed once after
// the graph is built: the dominator tree, the blocks the entry cannot reach,
// the dominance frontiers and, on first request, the loop tree. Instruction
// edits do not change it; only the block graph matters.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctTree.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class EctBasicBlock;
class EctBlockInfo;
class EctFlowAnalyzerRules;
class EctFlowGraph;
class EctLoopInfo;

using EctDominatorTree = EctTree<EctBasicBlock*>;

// What a reachable block knows of the structure: its dominator-tree node,
// the loop that claimed it first (once the loop tree is built), and its interval in a pre-order numbering
// of the dominator tree (which makes dominance a constant-time test).
struct EctDominatorSlot {
    EctDominatorTree* node = nullptr;
    EctLoopInfo* loop = nullptr;
    uint32_t enter = 0;
    uint32_t leave = 0;
};

// The dominance frontier of every block, built bottom-up over the dominator
// tree. Each frontier is kept as a sorted list of block numbers: frontiers
// are small, and a bit set per block would take memory quadratic in the
// routine's size. Many analyses never ask, and the frontiers of a chain of
// forward jumps are as long as the chain: they are built on the first
// question, from the flows and the tree as they were at construction.
class EctDominanceFrontier {
public:
    EctDominanceFrontier(EctFlowGraph* graph, EctBlockInfo* info);

    const std::vector<uint32_t>& Frontier(uint32_t block) const {
        Complete();
        return frontiers_[block];
    }
    // The union of the frontiers of the set's blocks.
    EctBitSet Union(const EctBitSet& set) const;
    // The iterated dominance frontier of the set. The last answers are
    // kept: loads of a cell ask again and again for the same set, and in a
    // deep nest each answer is as long as the nest. The answer stays valid
    // until the next call.
    const EctBitSet& Iterated(const EctBitSet& set) const;

private:
    static constexpr size_t kAnswers = 256;
    // Answers computed last, to build on: the frontier of a set that grows
    // is that of the old set with the frontier of the added blocks.
    static constexpr size_t kRecent = 4;
    // Each block of a frontier with the block of the set it was reached
    // from, in the order found; kept for the recent answers only.
    using Witnesses = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Answer {
        EctBitSet set;
        EctBitSet frontier;
        Witnesses witnesses;
    };

    // A tree node's block with its successors and its children's blocks,
    // in the tree's post-order.
    struct Node {
        uint32_t block;
        std::vector<uint32_t> successors;
        std::vector<uint32_t> children;
    };
    void Complete() const;
    // Builds the frontiers unless they would hold more than budget blocks
    // in all; false (and none kept) when they would.
    bool Build(size_t budget) const;
    // With the answer for a superset of the set, if one is kept, to start from.
    EctBitSet FromFrontiers(const EctBitSet& set, Witnesses& witnesses,
                            const Answer* super = nullptr) const;
    // FromFrontiers, from a recent answer for a subset of the set if one is kept.
    EctBitSet FromRecent(const EctBitSet& set) const;

    EctFlowGraph* graph_;
    EctBlockInfo* info_;
    mutable std::vector<std::vector<uint32_t>> frontiers_;
    mutable std::vector<Node> nodes_;
    // Per block the block of its immediate dominator; none for the root
    // and for blocks outside the tree.
    mutable std::vector<uint32_t> idom_;
    // Per block its depth in the tree; none outside it.
    std::vector<uint32_t> level_;
    mutable bool complete_ = true;
    // Whether Iterated tried to build the frontiers, and walks the tree
    // instead because they were too large.
    mutable bool triedBuild_ = false;
    mutable bool walkTree_ = false;
    mutable std::unordered_map<uint64_t, std::vector<Answer>> answers_;
    mutable size_t answerCount_ = 0;
    mutable std::vector<Answer> recent_;
};

class EctBlockInfo {
public:
    EctBlockInfo(EctFlowGraph* graph, const EctFlowAnalyzerRules* rules);
    // Also clears the blocks' dominator slots.
    ~EctBlockInfo();
    EctBlockInfo(const EctBlockInfo&) = delete;
    EctBlockInfo& operator=(const EctBlockInfo&) = delete;

    void Build();

    EctFlowGraph* Graph() const { return graph_; }
    bool IsUnreachable(const EctBasicBlock* block) const;
    const EctBitSet& UnreachableSet() const { return unreachable_; }
    // Both blocks are in the dominator tree and a is b or dominates it.
    bool Dominates(const EctBasicBlock* a, const EctBasicBlock* b) const;
    // The root for null; none for a block outside the tree.
    EctDominatorTree* TreeNodeOf(const EctBasicBlock* block) const;
    EctDominatorTree* TreeRoot() const { return root_.get(); }
    // The dominator-tree parent's block; none for the root and for blocks
    // outside the tree.
    EctBasicBlock* ImmediateDominator(const EctBasicBlock* block) const;
    // `out` becomes the iterated dominance frontier of the set.
    void IteratedFrontier(const EctBitSet& set, EctBitSet& out) const;
    // The same without a copy: valid until the next question.
    const EctBitSet& IteratedFrontier(const EctBitSet& set) const;
    // Notes a block that a later question may look for among a block's
    // dominators: every member of a set asked of NearestNoted must have been
    // noted. Noting more blocks only makes the questions longer.
    void NoteCandidate(uint32_t block);
    // The deepest noted block that strictly dominates the block; none when
    // there is none or the block is outside the tree.
    EctBasicBlock* NearestNoted(const EctBasicBlock* block) const;
    const EctDominanceFrontier& Frontiers() const { return *frontiers_; }
    // The root of the loop tree: the whole routine. Built on first request:
    // most routines' analyses never ask, and a deep loop nest makes it large.
    EctLoopInfo* LoopRoot();
    // The blocks reachable from the block in one or more steps; computed on
    // first request, since no pass of the routine's analysis needs all of
    // them.
    const EctBitSet& ReachSet(const EctBasicBlock* block);

private:
    void BuildDominatorTree();
    void BuildUnreachable();

    EctFlowGraph* graph_;
    const EctFlowAnalyzerRules* rules_;
    std::unique_ptr<EctDominatorTree> root_;
    std::unique_ptr<EctDominanceFrontier> frontiers_;
    // An EctLoopInfoConcrete; owned.
    EctTree<EctLoopInfo*>* loopRoot_ = nullptr;
    EctBitSet unreachable_;
    std::vector<std::unique_ptr<EctBitSet>> reach_;
    // The noted blocks: over the pre-order clock, a tree of ranges that keeps
    // in each range the latest entry time (plus one) of a noted block whose
    // interval covers it; the deepest noted dominator of a block is the
    // noted interval around the block's entry time that was entered last.
    EctBitSet noted_;
    std::vector<uint32_t> notedRanges_;
    std::vector<EctBasicBlock*> blockAtEnter_;
    uint32_t clock_ = 0;
};
