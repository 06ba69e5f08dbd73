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
