#pragma once

// Value numbering of a routine: every def-use chain gets a value number
// through the target rules, and the numbers stay current while the code
// changes. Nodes whose inputs changed are queued; passes over the blocks in
// evaluation order evaluate the queued nodes until nothing changes. Memory
// goes through the attached memory tracker.

#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctTracker.h"

#include <cstdint>
#include <memory>
#include <set>

class EctMemoryTracker;
class EctRules;
class EctUpdateContext;

class EctEvaluator {
public:
    // The most passes of one run.
    static constexpr int32_t kPassLimit = 0x7FFFFFF;
    // Node evaluations one run may spend a node of the routine before it
    // gives up and leaves every definition unknown.
    static constexpr size_t kEvaluationsPerNode = 64;

    explicit EctEvaluator(EctTracker::Impl* tracker);
    ~EctEvaluator();
    EctEvaluator(const EctEvaluator&) = delete;
    EctEvaluator& operator=(const EctEvaluator&) = delete;

    // Every definition loses its value; the queue empties.
    void Reset();
    // Evaluates the whole routine once, then runs.
    void Start();
    // Evaluates queued nodes until the queue is empty and no pass asks for
    // another.
    void Run();
    void Enqueue(const EctNodeIterator& position);
    // The node leaves the flow graph.
    void Forget(const EctNodeIterator& position);
    void EvaluateNode(const EctNodeIterator& position);
    // Null detaches; another tracker while one is attached is refused.
    void AttachMemoryTracker(EctMemoryTracker* tracker);

    EctMemoryTracker* MemoryTracker() const { return memory_; }
    bool IsQueued(const EctNodeIterator& position) const;
    size_t QueueSize() const { return queued_; }
    // Passes of the last Start or Run.
    int32_t LastPassCount() const { return passes_; }
    // The evaluations a run may spend; 0 takes kEvaluationsPerNode a node.
    void SetEvaluationLimit(size_t limit) { evaluationLimit_ = limit; }
    // Whether the last run gave up.
    bool GaveUp() const { return gaveUp_; }

private:
    class Callback;
    friend class Callback;

    // Inserts the position; whether it was new.
    bool Insert(const EctNodeIterator& position);
    void Erase(const EctNodeIterator& position);
    void SetQueued(EctFlowNode* node, bool queued);
    bool Owns(const EctDUChain* chain) const;
    size_t Pass();
    void Recount();
    // The queue's block set; a block of the forward order also goes into
    // the set of queued forward positions.
    void QueueBlock(uint32_t index);
    void UnqueueBlock(uint32_t index);
    void ClearQueuedBlocks();
    // Renumbers the forward order when it changed since last numbered.
    void NumberForwardOrder();
    // Every edge leads to a later block of the forward order, which holds
    // every block, and no block is unreachable: the first sweep then
    // evaluates every definition before any phi reads it.
    bool SweepsDefinitionsFirst() const;
    static constexpr uint32_t kNoPosition = UINT32_MAX;
    uint32_t ForwardPosition(uint32_t index) const {
        return index < forwardPosition_.size() ? forwardPosition_[index] : kNoPosition;
    }
    void GiveUp();
    void ClearValues(bool unknown);

    EctFlowGraph* graph_;
    EctTracker::Impl* tracker_;
    EctRules* rules_;
    std::unique_ptr<Callback> callback_;
    bool pending_ = false;
    EctMemoryTracker* memory_ = nullptr;
    // Another pass is wanted: a notification queued a new position.
    bool again_ = false;
    // The queue: flags on the data-flow records, their count, and the
    // numbers of the blocks that may hold queued nodes.
    size_t queued_ = 0;
    std::set<uint32_t> queuedBlocks_;
    // The forward order numbered: a block's position and the block at each
    // position, so that a sweep visits only the queued blocks, in order.
    std::set<uint32_t> queuedPositions_;
    std::vector<uint32_t> forwardPosition_;
    std::vector<EctBasicBlock*> forwardBlocks_;
    uint64_t forwardVersion_ = UINT64_MAX;
    int32_t passes_ = 0;
    size_t nodeCount_ = 0;
    size_t evaluationLimit_ = 0;
    bool gaveUp_ = false;
};
