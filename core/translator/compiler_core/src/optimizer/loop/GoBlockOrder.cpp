// Stand-in: list order and no phis.

#include "optimizer/loop/GoBlockOrder.h"

#include "optimizer/GoCtrlFlow.h"

GoBlockOrder::GoBlockOrder(GoBasicBlock* first, uint32_t count) : first_(first), count_(count) {}

void GoBlockOrder::HeadAndNext(GoBasicBlock*& head, std::vector<GoBasicBlock*>& next) const {
    head = first_;
    next.assign(count_, nullptr);
    for (GoBasicBlock* block = first_; block; block = block->Next())
        next[static_cast<size_t>(block->Number())] = block->Next();
}

std::vector<GeBitVector> GoPhiSets::Compute(GoBlockTree*,
                                            const std::vector<GeBitVector>& definitions) {
    return std::vector<GeBitVector>(definitions.size());
}
