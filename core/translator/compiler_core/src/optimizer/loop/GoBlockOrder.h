// The block order in which the control flow lays out a function's blocks,
// and the sets of variables that need a phi at each block.
//
// Stand-in for the order: it is the block list's order; placing loops
// together with fall-through chains is not built yet. The phi sets are the
// iterated dominance frontiers of the blocks' definitions.

#pragma once

#include "util/GeBitVector.h"

#include <cstdint>
#include <vector>

class GoBasicBlock;
class GoBlockTree;

class GoBlockOrder {
public:
    // Over the block list that starts with the first block.
    GoBlockOrder(GoBasicBlock* first, uint32_t count);

    // Keeps loops together and lets jumps fall through.
    void PlaceLoops() {}
    // The first block and, per block number, the next block in the order.
    void HeadAndNext(GoBasicBlock*& head, std::vector<GoBasicBlock*>& next) const;

private:
    GoBasicBlock* first_;
    uint32_t count_;
};

class GoPhiSets {
public:
    // Per block number, the variables whose definitions in the blocks (the
    // input sets, by block number) meet at that block.
    static std::vector<GeBitVector> Compute(GoBlockTree* dominatorTree,
                                            const std::vector<GeBitVector>& definitions);
};
