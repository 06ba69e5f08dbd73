// Tree questions shared by the two forwarding passes.

#include "optimizer/scalar/GoForwardingSupport.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoVar.h"

namespace GoForwarding {

using K = GoCvmConstants;

// Answers small questions about statement trees and deletes statements or detached trees for the
// forwarding passes. The helpers keep no state between calls; the tree, the block's ring and the
// function's data flow hold all they need.
bool IsUpdate(int32_t kind) {
    return (kind >= K::kAddAssign && kind <= K::kRemAssign) || kind == K::kShrAssign ||
           kind == K::kShlAssign || (kind >= K::kAndAssign && kind <= K::kXorAssign) ||
           (kind >= K::kPostInc && kind <= K::kPtrSubAssign) ||
           (kind >= K::kBitPostInc && kind <= K::kBitXorAssign);
}

GoVar* DirectVariable(const GoCvm* access) {
    const GoIndExprCvm* node = access ? access->AsIndExpr() : nullptr;
    if (!node || !node->HasVariable() || !node->OffsetKnown() || node->Offset() != 0)
        return nullptr;
    const GoExprCvm* address = node->Op1();
    const GoVarAddrCvm* base = address ? address->AsVarAddr() : nullptr;
    if (!base || base->Variable() != node->Variable() || base->Offset() != 0)
        return nullptr;
    return node->Variable();
}

void LiveAtEnd(GoFunction& function, const GoBasicBlock* block, GeBitVector& live) {
    uint32_t count = function.VarTab().Size();
    GoDataFlow* flow = function.DataFlow();
    // A block whose number lies past the recorded dead sets has no data flow answer, so every
    // variable counts as live there, just as without data flow.
    if (!flow || static_cast<size_t>(block->Number()) >= flow->DeadSets().Size()) {
        live.SetAll(count);
        return;
    }
    live.AssignComplement(flow->DeadSets().ForBlock(block), count);
}

bool IsVisited(const GoRootCvm* root) {
    int32_t kind = root->Kind();
    return kind == K::kJumpIfTrue || kind == K::kSwitch || kind == K::kReturnValue ||
           kind == K::kExprStatement;
}

void DeleteStatement(GoBasicBlock* block, GoRootCvm* root) {
    // The block's head must move on before the root leaves the ring. A root that is its own next
    // was the only one, so the head becomes null and not a pointer to deleted memory.
    if (block->First() == root)
        block->SetFirst(root->Next() == root ? nullptr : root->Next());
    root->Unlink();
    GoDeleteTrees(root, nullptr);
}

void DeleteTree(GoExprCvm* tree) {
    GoDeleteTrees(nullptr, tree);
}

} // namespace GoForwarding
