#pragma once

// A loop of the flow graph's loop tree: its header, its blocks and the blocks
// from which control leaves it. The root of the tree stands for the whole
// function and is not a loop. The tree is built with the block structure and
// dominator tree; passes walk it in post-order, inner loops first.

#include <cstdint>

class EctBasicBlock;
class EctBitSet;

class EctLoopInfo {
public:
    virtual ~EctLoopInfo() = default;
    // The next loop in post-order; none after the root.
    virtual EctLoopInfo* Next() const = 0;
    // False for the root.
    virtual bool IsLoop() const = 0;
    virtual bool GetSecondFlag() const = 0;
    // A loop without child loops.
    virtual bool IsInnermost() const = 0;
    virtual EctBasicBlock* GetHeader() const = 0;
    // The numbers of the loop's blocks, header included.
    virtual const EctBitSet& GetBlocks() const = 0;
    // The loop's blocks with a successor outside it.
    virtual const EctBitSet& GetExitingBlocks() const = 0;
    // 1 for the root, 2 for a top-level loop.
    virtual uint32_t GetDepth() const = 0;
};

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctTree.h"

#include <vector>

class EctBlockInfo;
class EctFlowGraph;

// A node of the loop tree. Destroying it destroys the loops inside it.
class EctLoopInfoConcrete : public EctTree<EctLoopInfo*>, public EctLoopInfo {
public:
    // A loop of the header's block alone; the header's loop pointer becomes
    // this loop.
    EctLoopInfoConcrete(EctBasicBlock* header, uint32_t blockCount);

    EctLoopInfo* Next() const override;
    bool IsLoop() const override { return isLoop_ != 0; }
    bool GetSecondFlag() const override { return secondFlag_ != 0; }
    bool IsInnermost() const override { return IsLoop() && !FirstChild(); }
    EctBasicBlock* GetHeader() const override { return header_; }
    // Both sets are made on first request: the loops of a deep nest hold
    // every inner loop's blocks, so sets for all of them would take memory
    // and time quadratic in the nest's depth.
    const EctBitSet& GetBlocks() const override;
    const EctBitSet& GetExitingBlocks() const override;
    uint32_t GetDepth() const override { return Depth() + 1; }

    // The first loop of a post-order walk over the tree of `root`.
    static EctLoopInfo* First(EctLoopInfo* root);
    static EctLoopInfoConcrete* Of(EctLoopInfo* loop) {
        return static_cast<EctLoopInfoConcrete*>(loop);
    }

    // Builds the loop tree over the block structure's dominator tree; the
    // caller owns the root.
    static EctLoopInfoConcrete* BuildTree(EctFlowGraph& graph, const EctBlockInfo& info);

private:
    struct Walk;

    // Claims the blocks from which a back edge to the header is reached
    // without passing the header and adopts the loops met on the way. An
    // inner loop is crossed from where the walk enters it to its header when
    // that gives the same claims and adoptions in the same order.
    void CollectBody(EctFlowGraph& graph, const EctBlockInfo& info, Walk& walk);
    // The outermost loop holding this one that the loop being collected has
    // not finished adopting.
    EctLoopInfoConcrete* Top();
    void Materialize() const;

    EctBasicBlock* header_;
    EctFlowGraph* graph_ = nullptr;
    uint32_t blockCount_;
    // The blocks this loop claimed, header first; the inner loops hold the
    // rest of its blocks.
    std::vector<uint32_t> own_;
    mutable EctBitSet blocks_;
    mutable EctBitSet exiting_;
    mutable bool materialized_ = false;
    uint8_t isLoop_ = 0;
    uint8_t secondFlag_ = 0;
    // Union-find link towards the outermost finished loop around this one.
    EctLoopInfoConcrete* top_ = nullptr;
    // This loop's state in the walk of an enclosing loop (see CollectBody).
    uint32_t walkSerial_ = 0;
    uint32_t entered_ = 0;
    uint8_t headerSeen_ = 0;
    uint8_t headerDone_ = 0;
    uint8_t mode_ = 0;
};
