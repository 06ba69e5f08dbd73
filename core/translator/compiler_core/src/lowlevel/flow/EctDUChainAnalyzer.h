#pragma once

// Builds the def-use chains of a routine from its data-flow records, places
// phi nodes where definitions meet, and keeps chains, phi nodes and the
// per-block chain records current while instructions are inserted, replaced
// and removed. Also answers which chain reaches a position and where a
// value is read next.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctTracker.h"
#include "util/GeKeySet.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EctBlockInfo;

class EctDUChainAnalyzer {
public:
    // Holds for uses outside the block.
    class Predicate : public EctDUChain::Predicate {
    public:
        explicit Predicate(const EctBasicBlock* block) : block_(block) {}
        bool Test(const EctNodeIterator& use) const override { return use.Node()->block != block_; }

    private:
        const EctBasicBlock* block_;
    };

    EctDUChainAnalyzer(EctFlowGraph* graph, EctBlockInfo* info, EctTracker::Impl* tracker);
    // Deletes every chain and phi node; phi nodes become labels again.
    ~EctDUChainAnalyzer();
    EctDUChainAnalyzer(const EctDUChainAnalyzer&) = delete;
    EctDUChainAnalyzer& operator=(const EctDUChainAnalyzer&) = delete;

    void Build();

    // The chain of the resource that reaches the position's node.
    EctDUChain* FindChain(const EctNodeIterator& position, uint32_t resource) const;
    // chains[r] for every r of the set; an empty vector is first sized to
    // the set, and entries already set are kept.
    void FindChains(const EctNodeIterator& position, const EctBitSet& resources,
                    std::vector<EctDUChain*>& chains) const;

    void NodeInserted(const EctNodeIterator& position, const EctBitSet& uses,
                      const EctBitSet& defs);
    void NodeReplaced(const EctNodeIterator& oldPosition, const EctNodeIterator& newPosition,
                      const EctBitSet& uses, const EctBitSet& defs);
    // A definition `fresh` of the resource appeared at the position, where
    // `previous` reached before.
    void DefinitionInserted(uint32_t resource, const EctNodeIterator& position,
                            EctDUChain* previous, EctDUChain* fresh);
    // The definition `removed` is gone; `replacement` reached it.
    void DefinitionRemoved(uint32_t resource, EctDUChain* removed, EctDUChain* replacement);

    // The chain's value is the one of the resource that reaches the
    // position, and nothing reads or writes the resource on the way.
    bool ReachesFirst(EctDUChain* chain, uint32_t resource, const EctNodeIterator& position) const;
    // The use of the chain that comes next after the position on every path.
    bool NextUse(EctDUChain* chain, uint32_t resource, const EctNodeIterator& position,
                 EctNodeIterator& use) const;
    // The blocks into which the value leaving the start block can flow,
    // found only as far as the questions asked need.
    // Marks by block for the walks of ValueFlow: a block is in a set while
    // its entry holds the walk's stamp, so that a walk neither clears nor
    // allocates a set for the few blocks it visits.
    struct FlowMarks {
        std::vector<uint32_t> out;
        std::vector<uint32_t> visited;
        // The block the walk came from, for a block it entered.
        std::vector<uint32_t> from;
        uint32_t stamp = 0;
        bool busy = false;
        // A fresh stamp for a walk over `blocks` blocks.
        uint32_t Start(uint32_t blocks);
    };
    class ValueFlow {
    public:
        ValueFlow(const EctDUChainAnalyzer& analyzer, uint32_t resource,
                  const EctBasicBlock* start);
        ~ValueFlow();
        ValueFlow(const ValueFlow&) = delete;
        ValueFlow& operator=(const ValueFlow&) = delete;
        // Whether the value can flow into the block.
        bool Reaches(uint32_t block);
        // Whether the block is out of the value's reach whatever the
        // definitions on the way: told without a walk, not for every such
        // block.
        bool CannotReach(uint32_t block) const { return analyzer_.CannotReach(start_, block); }

    private:
        static constexpr uint32_t kNoBlock = UINT32_MAX;
        // Expands the next block; answers the first block it enters that is
        // in `known`, else kNoBlock.
        uint32_t ExpandOne(const GeKeySet* known);
        // Keeps `last` and the blocks on the walk's way from the start to it
        // as blocks whose value flows into the target.
        void Remember(uint32_t target, uint32_t last);

        bool InOut(uint32_t b) const { return marks_->out[b] == stamp_; }
        bool Visited(uint32_t b) const { return marks_->visited[b] == stamp_; }

        const EctDUChainAnalyzer& analyzer_;
        uint32_t resource_;
        const EctBasicBlock* start_;
        // Stamped marks, not sets cleared for each walk: a question asked at
        // each of many places walks a few blocks, and clearing a set of all
        // blocks for each made a long routine's questions grow with its
        // square. The analyzer's marks serve one walk at a time; a walk
        // made while another lives has marks of its own.
        FlowMarks* marks_;
        std::unique_ptr<FlowMarks> own_;
        uint32_t stamp_;
        std::vector<const EctBasicBlock*> work_;
    };
    void BlockRemoved(EctBasicBlock*) {}

    const EctBitSet& Resources() const { return resources_; }
    // The block's phi node for the resource; none when it has none.
    EctPhiNode* PhiOf(const EctBasicBlock* block, uint32_t resource) const;

private:
    // Per resource, the blocks from whose end its value is known to flow
    // into the target, found by the walk that last answered yes: a run of
    // questions from successive positions along one long path then finds
    // its answer where the last walk went, not at the path's end. Kept while
    // no edge and no last definition of the resource changes.
    struct KnownFlow {
        uint32_t target = 0;
        uint64_t stamp = 0;
        uint64_t edges = 0;
        bool valid = false;
        std::unique_ptr<GeKeySet> blocks;
    };
    mutable std::vector<KnownFlow> known_;
    const GeKeySet* KnownFlowInto(uint32_t resource, uint32_t target) const;
    mutable FlowMarks flowMarks_;

    // Every change of a block's last definition goes through here, so that
    // the blocks defining each resource are known without a walk.
    void SetLastDefinition(EctBlockChains* chains, uint32_t resource, EctDUChain* chain);
    // The same for a block's out chain, so that a chain knows the blocks it
    // leaves.
    void SetOutChain(EctBlockChains* chains, uint32_t resource, EctDUChain* chain);
    // A uniform resource's chain into every block's row.
    void SpreadOutChain(uint32_t resource);
    // The set, first sized to the block count: a set grows a word at a
    // time, and blocks are added in increasing order.
    EctBitSet& BlockSet(EctBitSet& set) const;
    bool PhiBlocks(uint32_t resource, EctBitSet& blocks) const;
    void InsertPhis(uint32_t resource, const EctBitSet& blocks);
    EctPhiNode* InsertPhi(uint32_t resource, EctBasicBlock* block);
    void ComputeOutChains(uint32_t resource);
    // The blocks in forward order with their chains and edges, taken once for
    // the out chains of many resources while the edges stay as they are.
    struct FlowOrder {
        std::vector<uint32_t> forward;
        std::vector<EctBlockChains*> chains;
        // Per block, the blocks of the forward order that have chains and
        // take it among their predecessors: block b's lie from nextStart[b]
        // to nextStart[b + 1].
        std::vector<uint32_t> nextStart, next;
    };
    void TakeFlowOrder(FlowOrder& order) const;
    void ComputeOutChains(uint32_t resource, const FlowOrder& order);
    void ComputeOutChains(const EctBitSet& resources, const FlowOrder& order);
    // The phi of the block for the resource, else its first predecessor's
    // out chain.
    EctDUChain* EntryChain(const EctBasicBlock* block, uint32_t resource) const;
    EctDUChain* FirstPredecessorOut(const EctBasicBlock* block, uint32_t resource) const;
    void ReplaceOutChains(uint32_t resource, EctDUChain* from, EctDUChain* to);
    // The blocks with a phi node for the resource; with `outside`, only
    // those not in that set.
    EctBitSet PhiBlockSet(uint32_t resource, const EctBitSet* outside = nullptr) const;
    // Whether the block `to` cannot be reached from `from` in one or more
    // steps, told from a numbering of the blocks made once: the strongly
    // connected components in the order a search from the entry completes
    // them, each after every component it leads to.
    // Splitting a block keeps the reach between the numbered blocks and
    // removing one only takes edges away, so the numbering stays sound;
    // blocks made since it are not told of (false).
    bool CannotReach(const EctBasicBlock* from, uint32_t to) const;
    void NumberBlocks() const;

    EctFlowGraph* graph_;
    EctBlockInfo* info_;
    EctTracker::Impl* tracker_;
    EctBitSet resources_;
    EctBlockChains::OutLayout layout_;
    // Per resource, the blocks whose last definition is not a phi node.
    std::vector<EctBitSet> defining_;
    // Per resource, every block a phi node was placed in; the phi may have
    // gone since.
    std::vector<EctBitSet> phiBlocks_;
    // Per block known to the numbering: its strongly connected component by
    // completion order, UINT32_MAX when the entry cannot reach it; per
    // component, whether it holds a cycle.
    mutable std::vector<uint32_t> component_;
    mutable std::vector<uint8_t> cyclic_;
    mutable bool numbered_ = false;
    // Per block, the working state of ComputeOutChains.
    FlowOrder scratchOrder_;
    std::vector<EctDUChain*> scratchValues_;
    std::vector<char> scratchDefines_;
    std::vector<uint32_t> scratchWork_;
};
