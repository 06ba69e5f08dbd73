// Stand-in: the basic blocks of a function's control flow as far as the trees
// ask them (number, dominance, first successor). The control-flow builder
// cuts the statement list into blocks and fills the dominator tree.

#pragma once

#include "optimizer/GoCvmRoot.h"

#include <cstdint>

class GoBasicBlock;

// A node of the dominator tree; the order number of a parent is larger than
// those of its descendants.
struct GoBlockTree {
    GoBasicBlock* block = nullptr;
    GoBlockTree* parent = nullptr;
    int32_t order = 0;
};

// A basic block: its statement ring is itself a statement list.
class GoBasicBlock : public GoCvmList {
public:
    explicit GoBasicBlock(int number) : number_(number) {}

    int Number() const { return number_; }
    GoBlockTree* DominatorNode() const { return dominatorNode_; }
    void SetDominatorNode(GoBlockTree* node) { dominatorNode_ = node; }

    // Whether a dominates b (a block dominates itself).
    static bool Dominates(const GoBasicBlock* a, const GoBasicBlock* b);
    // The block a jump at the end of this block reaches first: the goto's
    // target, or the default of a switch; null when there is none.
    GoBasicBlock* FirstSuccessor() const;

private:
    int number_;
    GoBlockTree* dominatorNode_ = nullptr;
};
