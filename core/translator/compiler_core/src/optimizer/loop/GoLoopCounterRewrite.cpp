// Loop-counter rewriting: the exit test of a counted loop becomes a test of
// a new down-counter against 0 when the old counter serves nothing else.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <vector>

using K = GoCvmConstants;

namespace {

bool InLoop(const GoLoop* loop, const GoBasicBlock* block) {
    return loop && block && block->Loop() && loop->Contains(block->Loop());
}

GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->PrevIn(block->First()) : nullptr;
}

bool IsConditionalJump(const GoRootCvm* root) {
    return root && (root->Kind() == K::kJumpIfTrue || root->Kind() == K::kJumpIfFalse);
}

GoConstCvm* NewConst(int64_t value, PaType* type) {
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

// What the common preparation of both phases finds.
struct LoopShape {
    std::vector<GoBasicBlock*> blocks;
    GoBasicBlock* latch = nullptr;
    // The root in front of the latch's closing jumps.
    GoRootCvm* latchRoot = nullptr;
    GoBasicBlock* exitBlock = nullptr;
    int latchMode = 0;
};

bool Prepare(GoLoop* loop, GoLoopInfo* info, GoFunction& function, LoopShape& shape) {
    GoBasicBlock* header = loop->Header();
    GoLoopBlocksWithInner(loop, shape.blocks);
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        if (!InLoop(loop, p))
            continue;
        if (shape.latch && shape.latch != p)
            return false;
        shape.latch = p;
    }
    // A latch inside an inner loop, or one that ends in a switch, would step
    // a counter more than once per iteration.
    if (!shape.latch || shape.latch->Loop() != loop || !shape.latch->Last() ||
        shape.latch->Last()->Kind() != K::kGoto)
        return false;
    GoRootCvm* before = BeforeLast(shape.latch);
    if (IsConditionalJump(before))
        before = before->PrevIn(shape.latch->First());
    shape.latchRoot = before;
    if (!shape.latchRoot)
        return false;
    if (info->EndsInExitTest(header)) {
        GoBasicBlock* last = function.CtrlFlow()->LastBlock();
        shape.latchMode = header == last && header->PredecessorCount() == 2 ? 2 : 1;
        shape.exitBlock = header;
        return true;
    }
    for (auto it = shape.blocks.rbegin(); it != shape.blocks.rend(); ++it) {
        if (!info->EndsInExitTest(*it))
            continue;
        for (GoBasicBlock* block : shape.blocks) {
            if (block != header && !GoBasicBlock::PostDominates(*it, block))
                return true;
        }
        shape.exitBlock = *it;
        shape.latchMode = 2;
        return true;
    }
    return true;
}

// The loads of the variable in the loop's blocks other than those below the
// two given roots; false when the variable's address is used otherwise than
// by a load or store of its own.
bool CountOtherUses(const LoopShape& shape, const GoVar* variable, const GoRootCvm* a,
                    const GoRootCvm* b, int& uses) {
    for (GoBasicBlock* block : shape.blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootExprCvm* holder = it.current->AsRootExpr();
            GoExprCvm* top = holder ? holder->Expression() : nullptr;
            if (!top)
                continue;
            for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
                if (const GoVarAddrCvm* address = node->AsVarAddr()) {
                    if (address->Variable() == variable) {
                        GoCvm* parent = node->Parent();
                        int32_t kind = parent ? parent->Kind() : -1;
                        if ((kind != K::kLoad && kind != K::kStore) || parent->Op1() != node)
                            return false;
                        if (kind == K::kLoad && it.current != a && it.current != b)
                            ++uses;
                    }
                }
                if (node == top)
                    break;
            }
        }
    }
    return true;
}

} // namespace

void GoLoopCounterRewrite::SecondPhase(GoLoop* loop, GoLoopInfo* info,
                                       const GoOptimizeSettings& settings, GoLoopMaker& maker,
                                       GoFunction& function, GoLoopOptimizerState& state) {
    // Under the speed goal a loop whose test may fail on entry gets a guard
    // in front of it, so that it is known to be entered; separate latches
    // and cast folding serve transformations that are not built yet.
    if (settings.NoGoal() || info->IsCounted() || info->TripCount() || info->ExitCount() != 1)
        return;
    GoBasicBlock* header = loop->Header();
    GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit || preheaderExit->Kind() != K::kGoto ||
        preheaderExit->AsJump()->Target() != header->Label())
        return;
    GoBasicBlock* preheader = preheaderExit->Block();
    if (!preheader || !preheader->DominatorNode())
        return;
    // The header is its test: a conditional jump and a goto, one leaving.
    GoRootCvm* first = header->First();
    GoRootCvm* test = first ? first->NextIn(first) : nullptr;
    while (test && test->Kind() == K::kSync)
        test = test->NextIn(first);
    GoRootCvm* after = test ? test->NextIn(first) : nullptr;
    if (!test || test->Kind() != K::kJumpIfTrue || !after || after->Kind() != K::kGoto ||
        after->NextIn(first))
        return;
    GoJumpCvm* conditional = test->AsJump();
    GoJumpCvm* jump = after->AsJump();
    bool leavesOnTrue = info->IsExitJump(conditional);
    if (leavesOnTrue == info->IsExitJump(jump))
        return;
    GoLabelCvm* exitLabel = leavesOnTrue ? conditional->Target() : jump->Target();
    GoExprCvm* condition = conditional->Op1();
    if (!condition || !condition->AsCmp() || condition->Complexity() > 14 ||
        GoHasSideEffects(condition))
        return;
    GoExprCvm* entry = nullptr;
    if (GoExprCvm* count = info->CloneTripCountExpr(maker)) {
        GoLoopOptimizerState::DeferDelete(count);
        entry = info->CloneEntryCondition(maker);
    }
    if (!entry) {
        entry = condition->Clone(maker);
        if (!entry)
            return;
        if (leavesOnTrue)
            GoCvm::NegateComparisonKind(entry);
    }
    GoCtrlFlow* flow = function.CtrlFlow();
    GoLabelCvm* guardLabel = GoCvm::NewLabel();
    GoLabelCvm* enterLabel = GoCvm::NewLabel();
    GoBasicBlock* guard = flow->NewBlockAfter(preheader);
    GoBasicBlock* enter = flow->NewBlockAfter(guard);
    auto put = [](GoBasicBlock* block, GoRootCvm* root) {
        block->PushBack(root);
        root->SetBlock(block);
    };
    put(guard, guardLabel);
    put(guard, GoCvm::NewCondJump(K::kJumpIfTrue, enterLabel, entry));
    put(guard, GoCvm::NewGoto(exitLabel));
    put(enter, enterLabel);
    put(enter, GoCvm::NewGoto(header->Label()));
    preheaderExit->AsJump()->SetTarget(guardLabel);
    state.Changed();
    info->SetCounted();
}

void GoLoopCounterRewrite::ThirdPhase(GoLoop* loop, GoLoopInfo* info,
                                      const GoOptimizeSettings&, GoLoopMaker& maker,
                                      GoFunction& function, GoLoopOptimizerState& state,
                                      GoLoopInfo*) {
    GoBasicBlock* header = loop->Header();
    GoRootCvm* preheaderExit = GoLoopOptimizerState::PreheaderExit(header);
    if (!preheaderExit || preheaderExit->Kind() != K::kGoto)
        return;
    LoopShape shape;
    if (!Prepare(loop, info, function, shape) || !shape.exitBlock)
        return;
    GoJumpCvm* exitJump = info->ExitJump();
    if (!exitJump || exitJump->Block() != shape.exitBlock || !info->HasSingleCountedExit() ||
        shape.exitBlock->Loop() != loop)
        return;
    GoCmpCvm* compare = exitJump->Op1() ? exitJump->Op1()->AsCmp() : nullptr;
    GoInductionVariable* counter = info->ExitCounter();
    if (!compare || !counter || !counter->variable)
        return;
    // The counter's one increment: the store on the back edge.
    GoRootCvm* increment = nullptr;
    int increments = 0;
    for (GoBasicBlock* block : shape.blocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            GoExprCvm* e = root->Kind() == K::kExprStatement ? root->Op1() : nullptr;
            GoIndExprCvm* store = e ? e->AsIndExpr(K::kStore) : nullptr;
            if (store && store->HasVariable() && store->Variable() == counter->variable) {
                increment = root;
                ++increments;
            }
        }
    }
    if (increments != 1)
        return;
    int otherUses = 0;
    if (!CountOtherUses(shape, counter->variable, increment, exitJump, otherUses))
        return;
    GoTargetControlAdvanced* control = function.TargetControl();
    uint32_t limit = control ? control->CounterNestLimit() : 0;
    bool limitAllows = limit != 0 && limit > info->NestDepth();
    if (!info->IsLoopLocal(counter->variable) && !limitAllows)
        return;
    if (otherUses > 0 && !limitAllows)
        return;

    // The count N.
    uint64_t trips = 0;
    bool constant = false;
    GoExprCvm* count = nullptr;
    PaType* type = info->CounterType();
    if (const SsValue* tripCount = info->TripCount()) {
        trips = tripCount->ToWord(0) | (uint64_t(tripCount->ToWord(1)) << 32);
        constant = true;
    } else {
        if (!info->IsCounted())
            return;
        count = info->CloneTripCountExpr(maker);
        if (!count)
            return;
        type = count->Type();
    }
    if (!type || !type->AsInteger())
        return;
    bool afterLatch = GoBasicBlock::Dominates(shape.latch, exitJump->Block());
    if (constant) {
        if (trips == 0)
            return;
        uint64_t needed = afterLatch ? trips + 1 : trips;
        // A smaller type where the count fits and the target agrees.
        for (PaType* smaller = type->NextLesserInteger(); smaller;
             smaller = smaller->NextLesserInteger()) {
            int64_t min = 0;
            int64_t max = 0;
            if (!GoIntegerLimits(smaller, min, max) || needed > static_cast<uint64_t>(max) ||
                !control || !control->PrefersNarrowerCounter(smaller))
                break;
            type = smaller;
        }
        int64_t min = 0;
        int64_t max = 0;
        if (!GoIntegerLimits(type, min, max) || needed > static_cast<uint64_t>(max) + 1)
            return;
        count = NewConst(GoWrapToType(static_cast<int64_t>(needed), type), type);
    } else if (afterLatch) {
        count = GoCvm::NewAdd(count, NewConst(1, type));
    }

    // t = N at the preheader's end, t = t - 1 at the latch, exit at t == 0.
    GoVarAddrCvm* address = maker.NewTemporaryAddr(type, false);
    GoVar* temporary = address->Variable();
    GoRootCvm* set = GoCvm::NewExprStatement(GoCvm::NewStore(type, address, count, nullptr, 0));
    set->InsertBefore(preheaderExit);
    set->SetBlock(preheaderExit->Block());
    GoExprCvm* decremented =
        GoCvm::NewAdd(GoCvm::NewLoad(type, GoCvm::NewVarAddr(temporary, address->Type()), nullptr, 0),
                      NewConst(-1, type));
    GoRootCvm* step = GoCvm::NewExprStatement(
        GoCvm::NewStore(type, GoCvm::NewVarAddr(temporary, address->Type()), decremented, nullptr, 0));
    step->InsertAfterRootOf(shape.latchRoot);
    step->SetBlock(shape.latch);
    bool leavesOnTrue = info->IsExitJump(exitJump);
    GoExprCvm* test = GoCvm::NewCompare(
        leavesOnTrue ? K::kEq : K::kNe, 0,
        GoCvm::NewLoad(type, GoCvm::NewVarAddr(temporary, address->Type()), nullptr, 0),
        NewConst(0, type));
    GoLoopOptimizerState::DeferDelete(compare->ReplaceWith(test));
    state.Changed();
}
