// Range-condition folding: a comparison inside a loop with a constant trip
// count whose first operand is linear in a counter of the loop and whose
// outcome is the same for every value the operand takes over the loop
// becomes the constant 1 or 0.
//
// The values are computed exactly; a loop over which the counter or the
// compared value would leave its type is left alone, since the comparison
// then sees wrapped values that the linear description does not give.

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "parser/qor_specific/PaQorViews.h"

#include <vector>

using K = GoCvmConstants;

namespace {

class RangeFolder {
public:
    RangeFolder(GoLoop* loop, GoLoopInfo* info, GoLoopOptimizerState& state, uint64_t trips)
        : loop_(loop), info_(info), state_(state), trips_(trips) {}

    // Lists the blocks of the loop and of its inner loops and finds the one
    // exit block whose test compares a counter with an invariant.
    bool FindExitBlock(std::vector<GoBasicBlock*>& blocks);
    void FoldCondition(GoExprCvm* condition);

private:
    GoLoop* loop_;
    GoLoopInfo* info_;
    GoLoopOptimizerState& state_;
    uint64_t trips_;
    GoBasicBlock* exit_ = nullptr;
};

bool RangeFolder::FindExitBlock(std::vector<GoBasicBlock*>& blocks) {
    GoLoopBlocksWithInner(loop_, blocks);
    for (GoBasicBlock* block : blocks) {
        if (!info_->EndsInExitTest(block))
            continue;
        GoRootCvm* last = block->Last();
        GoRootCvm* before = last ? last->PrevIn(block->First()) : nullptr;
        if (!last || last->Kind() != K::kGoto || !before || before->Kind() != K::kJumpIfTrue)
            return false;
        GoExprCvm* compare = before->Op1();
        if (!compare || !compare->AsCmp() || !compare->Op1() || !compare->Op2())
            return false;
        const GoExprCvm* left = compare->Op1()->SkipTrivialOpsConst()->AsExpr();
        const GoExprCvm* right = compare->Op2()->SkipTrivialOpsConst()->AsExpr();
        GoLoopCounterInfo scratch;
        bool counted = (info_->IsCounterLinear(left, scratch, 1) && info_->IsInvariant(right)) ||
                       (info_->IsCounterLinear(right, scratch, 1) && info_->IsInvariant(left));
        if (!counted)
            continue;
        if (exit_)
            return false;
        exit_ = block;
    }
    return exit_ != nullptr;
}

void RangeFolder::FoldCondition(GoExprCvm* condition) {
    GoCmpCvm* compare = condition ? condition->AsCmp() : nullptr;
    if (!compare)
        return;
    int32_t kind = compare->Kind();
    if (kind != K::kLt && kind != K::kGe && kind != K::kEq && kind != K::kNe)
        return;
    PaType* type = compare->Type();
    if (!type || !type->AsInteger() || !compare->Op1() || !compare->Op2())
        return;
    GoBasicBlock* block = compare->FindRoot() ? compare->FindRoot()->Block() : nullptr;
    if (!block || block == exit_)
        return;
    int64_t bound = 0;
    if (!GoLoopConstantValue(compare->Op2(), type, bound))
        return;
    GoLoopCounterInfo f;
    if (!info_->IsCounterLinear(compare->Op1(), f, 1) || !f.IsExact())
        return;
    // A block after the exit test sees one value fewer.
    uint64_t n = trips_;
    if (GoBasicBlock::Dominates(exit_, block)) {
        if (n == 0)
            return;
        --n;
    }
    GoLoopValueRange range;
    if (!GoLoopLinearRange(f, n, type, range))
        return;
    int result = -1;
    switch (kind) {
    case K::kLt:
        result = range.max < bound ? 1 : range.min >= bound ? 0 : -1;
        break;
    case K::kGe:
        result = range.min >= bound ? 1 : range.max < bound ? 0 : -1;
        break;
    default: {
        // Equal to no value of the range: off the step's grid or outside.
        bool never = (bound - range.first) % range.step != 0 || bound < range.min ||
                     bound > range.max;
        if (never)
            result = kind == K::kEq ? 0 : 1;
        break;
    }
    }
    if (result < 0)
        return;
    GoExprCvm* constant = info_->ConstantMaker().NewConstant(static_cast<uint32_t>(result), 0, type);
    GoCvm* old = compare->ReplaceWith(constant);
    GoLoopOptimizerState::DeferDelete(old);
    state_.Changed();
}

} // namespace

void GoLoopRangeFolder::Run(GoLoop* loop, GoLoopInfo* info, GoLoopOptimizerState& state) {
    const SsValue* tripCount = info ? info->TripCount() : nullptr;
    if (!tripCount || !info->IsCounted())
        return;
    uint64_t trips = tripCount->ToWord(0) | (uint64_t(tripCount->ToWord(1)) << 32);
    RangeFolder folder(loop, info, state, trips);
    std::vector<GoBasicBlock*> blocks;
    if (!folder.FindExitBlock(blocks))
        return;
    for (GoBasicBlock* block : blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            if (it.current->Kind() == K::kJumpIfTrue)
                folder.FoldCondition(it.current->Op1());
        }
    }
}
