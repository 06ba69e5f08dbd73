// The block order in which the control flow lays out a function's blocks,
// and the sets of variables that need a phi at each block.
//
// The order starts as the block list's order; PlaceLoops moves runs of
// blocks so that loops stay together and jumps become fall-throughs. The phi
// sets are the iterated dominance frontiers of the blocks' definitions.

#pragma once

#include "util/GeBitVector.h"

#include <cstdint>
#include <vector>

class GoBasicBlock;
class GoBlockTree;
class GoLoop;

// Whether b is among a's successors.
bool GoIsSuccessor(const GoBasicBlock* a, const GoBasicBlock* b);

class GoBlockOrder {
public:
    // Over the block list that starts with the first block; block numbers
    // are below the count.
    GoBlockOrder(GoBasicBlock* first, uint32_t count);

    // Keeps loops together and lets jumps fall through; needs the loop tree.
    void PlaceLoops();
    // Places the loop's header after a block of the loop that can fall into
    // it, or keeps a latch that already does.
    void PlaceLoopHeader(GoLoop* loop);
    void PlaceFallThroughChains();
    // The first block of a run that falls through into s and can be moved
    // before the header; null when there is none.
    GoBasicBlock* FallThroughChainStart(GoBasicBlock* header, GoBasicBlock* s) const;
    // The first block and, per block number, the next block in the order.
    void HeadAndNext(GoBasicBlock*& head, std::vector<GoBasicBlock*>& next) const;
    // Take the run first..last out of the order and put it directly before
    // or after the block.
    void MoveBefore(GoBasicBlock* block, GoBasicBlock* first, GoBasicBlock* last);
    void MoveAfter(GoBasicBlock* block, GoBasicBlock* first, GoBasicBlock* last);

private:
    // The loop tree's root; null when the tree is not built.
    GoLoop* LoopRoot() const;
    void ComputeDepths();
    GoBasicBlock* PrevOf(const GoBasicBlock* block) const;
    GoBasicBlock* NextOf(const GoBasicBlock* block) const;
    // Whether a falls into the block after it.
    bool FallsThrough(const GoBasicBlock* a) const;
    void Unlink(GoBasicBlock* first, GoBasicBlock* last);
    // Nesting depth of the block's innermost loop (0: the function).
    int32_t Depth(const GoBasicBlock* block) const;
    int32_t LoopDepth(const GoLoop* loop) const;
    // Whether inner is outer or lies within it.
    static bool Inside(const GoLoop* inner, const GoLoop* outer);

    GoBasicBlock* first_;
    uint32_t count_;
    GoBasicBlock* head_;
    std::vector<GoBasicBlock*> prev_;
    std::vector<GoBasicBlock*> next_;
    // Loop depth by loop number.
    std::vector<int32_t> depth_;
};

// One set of variables per block number, each made empty.
using GoBitVectorArray = std::vector<GeBitVector>;

class GoPhiSets {
public:
    // Per block number, the variables whose definitions in the blocks (the
    // input sets, by block number) meet at that block.
    static GoBitVectorArray Compute(GoBlockTree* dominatorTree,
                                    const GoBitVectorArray& definitions);
};
