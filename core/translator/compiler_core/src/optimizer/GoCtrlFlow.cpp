// Stand-in: block queries until the control-flow builder makes blocks and trees.

#include "optimizer/GoCtrlFlow.h"

bool GoBasicBlock::Dominates(const GoBasicBlock* a, const GoBasicBlock* b) {
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    const GoBlockTree* top = a->dominatorNode_;
    const GoBlockTree* node = b->dominatorNode_;
    if (!top || !node)
        return false;
    while (node && node->order <= top->order && node != top)
        node = node->parent;
    return node == top;
}

GoBasicBlock* GoBasicBlock::FirstSuccessor() const {
    GoRootCvm* last = Last();
    if (!last)
        return nullptr;
    GoLabelCvm* target = nullptr;
    if (GoJumpCvm* jump = last->AsJump(GoCvmConstants::kGoto))
        target = jump->Target();
    else if (GoSwitchCvm* sw = last->AsSwitch())
        target = sw->Table().DefaultLabel();
    return target ? target->Block() : nullptr;
}
