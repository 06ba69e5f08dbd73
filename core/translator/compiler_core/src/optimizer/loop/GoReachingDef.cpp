// Stand-in: reaching definitions within one block.

#include "optimizer/loop/GoReachingDef.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoVar.h"
#include "util/GeBitVector.h"

GoReachingDef::GoReachingDef(GoDataFlow& flow, uint32_t count)
    : flow_(flow), count_(count), definitions_(count, nullptr), stamps_(count, 0) {}

void GoReachingDef::Run(GoBlockTree* root) {
    std::vector<GoBlockTree*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        GoBlockTree* node = stack.back();
        stack.pop_back();
        for (GoBlockTree* child = node->FirstChild(); child; child = child->NextSibling())
            stack.push_back(child);
        GoBasicBlock* block = node->Block();
        ++stamp_;
        blockStart_ = block->First();
        BeginBlock(block);
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            Visit(it.current);
            Record(it.current);
        }
        EndBlock(block);
    }
    blockStart_ = nullptr;
}

GoRootCvm* GoReachingDef::ReachingDef(const GoVar* variable) const {
    return variable ? ReachingDefAt(variable->Number()) : nullptr;
}

GoRootCvm* GoReachingDef::ReachingDefAt(uint32_t number) const {
    if (number >= count_)
        return nullptr;
    return stamps_[number] == stamp_ ? definitions_[number] : blockStart_;
}

void GoReachingDef::Define(uint32_t number, GoRootCvm* root) {
    if (number >= count_)
        return;
    definitions_[number] = root;
    stamps_[number] = stamp_;
}

void GoReachingDef::DefineAll(const GeBitVector& numbers, GoRootCvm* root) {
    for (uint32_t n : numbers)
        Define(n, root);
}

void GoReachingDef::Record(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (kind == GoCvm::kJumpIfTrue || kind == GoCvm::kJumpIfFalse || kind == GoCvm::kSwitch)
        ++points_;
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    if (root->AsAsm()) {
        flow_.NodeEffects(nullptr, uses, defs, unknown);
        DefineAll(defs, root);
        return;
    }
    // Every node that may write memory, wherever it stands in the tree.
    for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder()) {
        GoIndExprCvm* access = node->AsIndExpr();
        if (node->Kind() == GoCvm::kStmtExpr) {
            flow_.NodeEffects(nullptr, uses, defs, unknown);
            DefineAll(defs, root);
            continue;
        }
        if (!access)
            continue;
        if (access->AsCall()) {
            ++points_;
            flow_.NodeEffects(access, uses, defs, unknown);
            DefineAll(defs, root);
            continue;
        }
        int32_t k = access->Kind();
        if (k == GoCvm::kLoad || k == GoCvm::kDependentLoadMoved || k == GoCvm::kDependentLoad ||
            k == GoCvm::kBitLoad || k == GoCvm::kBitLoadSigned || k == GoCvm::kPhi)
            continue;
        if (k == GoCvm::kStore)
            ++points_;
        if (access->HasVariable())
            Define(access->VariableNumber(), root);
        access->TouchedSet(defs, flow_);
        DefineAll(defs, root);
    }
}
