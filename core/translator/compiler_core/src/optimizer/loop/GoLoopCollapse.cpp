// Loop collapsing: when an outer count-down loop does nothing but run one
// inner count-down loop a constant number of times, the inner counter
// starts at the product of the two counts and the outer loop's back edge
// goes to its exit, so that one loop remains.
//
// A count-down loop here is a variable set to a constant before the loop,
// decremented by one in it and tested against zero: the hidden counters
// that counter rewriting makes, or the same written by hand.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopCounter.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "parser/qor_specific/PaQorViews.h"

#include <vector>

using K = GoCvmConstants;

struct GoLoopCollapse::Impl {
    Impl(GoFunction& function, GoLoopOptimizerState& state)
        : function(function), state(state), maker(function.Maker()) {}

    bool CheckOuterRoot(GoRootCvm* root);
    bool CheckInnerRoot(GoRootCvm* root);
    bool FindOuterInit(GoLoop* outer);
    bool IsDecrementOf(const GoExprCvm* store, const GoVar* variable) const;
    bool IsCounterTest(const GoExprCvm* comparison, GoVar*& slot) const;
    bool Run(GoLoop* outer);

    GoFunction& function;
    GoLoopOptimizerState& state;
    GoJumpCvm* outerJump = nullptr;
    GoRootCvm* outerDecrement = nullptr;
    GoRootCvm* outerInit = nullptr;
    GoVar* outerCounter = nullptr;
    GoJumpCvm* innerJump = nullptr;
    GoRootCvm* innerDecrement = nullptr;
    GoRootCvm* innerInit = nullptr;
    GoVar* innerCounter = nullptr;
    GoSimpleMaker& maker;
};

namespace {

bool InLoop(const GoLoop* loop, const GoBasicBlock* block) {
    return loop && block && block->Loop() && loop->Contains(block->Loop());
}

const GoIndExprCvm* WholeVariableAccess(const GoExprCvm* node, int32_t kind) {
    const GoIndExprCvm* access = node ? node->AsIndExpr(kind) : nullptr;
    if (!access || !access->HasVariable() || !access->OffsetKnown() || access->Offset() != 0 ||
        !access->AccessesWholeVariable())
        return nullptr;
    return access;
}

// The store of an expression statement.
const GoIndExprCvm* StoreOf(const GoRootCvm* root) {
    if (!root || root->Kind() != K::kExprStatement)
        return nullptr;
    const GoExprCvm* e = root->Op1();
    return e ? e->AsIndExpr(K::kStore) : nullptr;
}

bool IsPassingRoot(int32_t kind) {
    return kind == K::kLabel || kind == K::kGoto || kind == K::kSync || kind == K::kPhi;
}

// A counter only the two loops see: a local whose address nobody takes.
bool IsPrivate(const GoVar* variable) {
    return variable && variable->IsLocal() && !variable->IsIndirect() &&
           !variable->MayBeAliased(false) && !variable->MayBeAliased(true);
}

GoBasicBlock* TargetBlock(const GoJumpCvm* jump) {
    GoLabelCvm* label = jump ? jump->Target() : nullptr;
    return label ? label->Block() : nullptr;
}

// The goto right after a conditional jump.
GoJumpCvm* FollowingGoto(GoJumpCvm* jump) {
    GoBasicBlock* block = jump->Block();
    GoRootCvm* next = block ? jump->NextIn(block->First()) : nullptr;
    return next && next->Kind() == K::kGoto ? next->AsJump() : nullptr;
}

} // namespace

bool GoLoopCollapse::Impl::IsCounterTest(const GoExprCvm* comparison, GoVar*& slot) const {
    if (!comparison || (comparison->Kind() != K::kEq && comparison->Kind() != K::kNe))
        return false;
    const GoIndExprCvm* load = WholeVariableAccess(comparison->Op1(), K::kLoad);
    const GoConstCvm* zero = comparison->Op2() ? comparison->Op2()->AsConst() : nullptr;
    if (!load || !zero || !zero->Value().IsZero())
        return false;
    if (slot)
        return slot == load->Variable();
    slot = load->Variable();
    return true;
}

bool GoLoopCollapse::Impl::IsDecrementOf(const GoExprCvm* store, const GoVar* variable) const {
    const GoExprCvm* value = store ? store->Op2() : nullptr;
    if (!value || value->Kind() != K::kAdd)
        return false;
    const GoConstCvm* step = value->Op2() ? value->Op2()->AsConst() : nullptr;
    const GoIndExprCvm* load = WholeVariableAccess(value->Op1(), K::kLoad);
    if (!step || !load || !(GoConstEval::IsMinusOne(step) || GoConstEval::IsAllOnes(step)))
        return false;
    const GoIndExprCvm* target = store->AsIndExpr();
    if (!target || target->Variable() != load->Variable())
        return false;
    return !variable || load->Variable() == variable;
}

bool GoLoopCollapse::Impl::CheckOuterRoot(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (IsPassingRoot(kind))
        return true;
    if (kind == K::kJumpIfTrue) {
        if (outerJump || !IsCounterTest(root->Op1(), outerCounter))
            return false;
        outerJump = root->AsJump();
        return true;
    }
    const GoIndExprCvm* store = WholeVariableAccess(StoreOf(root), K::kStore);
    if (!store)
        return false;
    if (store->Op2() && store->Op2()->AsConst()) {
        if (innerInit || innerCounter)
            return false;
        innerInit = root;
        innerCounter = store->Variable();
        return true;
    }
    if (outerDecrement || !IsDecrementOf(store, outerCounter))
        return false;
    outerDecrement = root;
    outerCounter = store->Variable();
    return true;
}

bool GoLoopCollapse::Impl::CheckInnerRoot(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (IsPassingRoot(kind))
        return true;
    if (kind != K::kJumpIfTrue && kind != K::kExprStatement)
        return false;
    if (kind == K::kJumpIfTrue && !innerJump && IsCounterTest(root->Op1(), innerCounter)) {
        innerJump = root->AsJump();
        return true;
    }
    if (kind == K::kExprStatement && !innerDecrement) {
        const GoIndExprCvm* store = WholeVariableAccess(StoreOf(root), K::kStore);
        if (store && IsDecrementOf(store, innerCounter)) {
            innerDecrement = root;
            return true;
        }
    }
    GoExprCvm* expression = root->Op1();
    for (GoCvm* node = expression ? expression->FirstLeaf() : nullptr; node;
         node = node->NextPostOrder()) {
        if (const GoIndExprCvm* access = node->AsIndExpr()) {
            GoVar* variable = access->Variable();
            if (variable && (variable == outerCounter || variable == innerCounter))
                return false;
        }
        if (node == expression)
            break;
    }
    return true;
}

bool GoLoopCollapse::Impl::FindOuterInit(GoLoop* outer) {
    GoBasicBlock* header = outer->Header();
    GoBasicBlock* preheader = nullptr;
    int count = 0;
    GoPredecessorIterator preds(header);
    for (GoBasicBlock* p = preds.Current(); p; p = preds.Next()) {
        ++count;
        if (!GoBasicBlock::Dominates(header, p))
            preheader = p;
    }
    if (count != 2 || !preheader)
        return false;
    GoRootCvm* first = preheader->First();
    for (GoRootCvm* root = preheader->Last(); root && root != first; root = root->PrevIn(first)) {
        const GoIndExprCvm* store = StoreOf(root);
        if (!store || !store->HasVariable() || store->Variable() != outerCounter)
            continue;
        if (!WholeVariableAccess(store, K::kStore) || !store->Op2() || !store->Op2()->AsConst())
            return false;
        outerInit = root;
        return true;
    }
    return false;
}

bool GoLoopCollapse::Impl::Run(GoLoop* outer) {
    auto* inner = static_cast<GoLoop*>(outer->FirstChild());
    GoFunctionImpl* impl = maker.Function();
    GoDataFlow* flow = function.DataFlow();
    // One nest per refreshed flow: a collapse leaves the loop tree stale.
    if (!inner || inner->NextSibling() || inner->FirstChild() || !impl || !flow ||
        impl->ControlFlowStale() || impl->DataFlowStale())
        return false;
    std::vector<GoBasicBlock*> outerBlocks;
    std::vector<GoBasicBlock*> innerBlocks;
    for (GoBasicBlock* b = outer->Header(); b; b = b->NextInLoop())
        outerBlocks.push_back(b);
    for (GoBasicBlock* b = inner->Header(); b; b = b->NextInLoop())
        innerBlocks.push_back(b);

    for (GoBasicBlock* block : outerBlocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            if (!CheckOuterRoot(it.current))
                return false;
        }
    }
    if (!outerCounter || !innerCounter || !outerDecrement || !outerJump || !innerInit ||
        outerCounter == innerCounter || !FindOuterInit(outer))
        return false;
    for (GoBasicBlock* block : innerBlocks) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            if (!CheckInnerRoot(it.current))
                return false;
        }
    }
    if (!innerJump || !innerDecrement)
        return false;

    // The constants: both counts positive, of one integer type, and their
    // product in that type.
    const GoConstCvm* a = StoreOf(outerInit)->Op2()->AsConst();
    GoConstCvm* b = innerInit->Op1()->Op2()->AsConst();
    PaType* type = a->Type();
    if (!type || !type->AsInteger() || !b->Type() || b->Type()->AsInteger() != type->AsInteger())
        return false;
    int64_t min = 0;
    int64_t max = 0;
    int64_t av = a->Value64();
    int64_t bv = b->Value64();
    if (!GoIntegerLimits(type, min, max) || !GoFitsType(av, type) || !GoFitsType(bv, type) ||
        av <= 0 || bv <= 0 || av > max / bv)
        return false;
    if (!IsPrivate(outerCounter) || !IsPrivate(innerCounter))
        return false;

    // The inner loop: entered only after its counter is set, left only by
    // its test, which leaves when the counter is zero; every body statement
    // runs once per decrement.
    GoBasicBlock* innerHeader = inner->Header();
    GoBasicBlock* innerTest = innerJump->Block();
    GoBasicBlock* innerStep = innerDecrement->Block();
    GoJumpCvm* innerGoto = FollowingGoto(innerJump);
    if (!innerGoto || !GoBasicBlock::Dominates(innerInit->Block(), innerHeader))
        return false;
    bool innerLeavesOnTrue = !InLoop(inner, TargetBlock(innerJump));
    if (innerLeavesOnTrue == !InLoop(inner, TargetBlock(innerGoto)) ||
        innerLeavesOnTrue != (innerJump->Op1()->Kind() == K::kEq))
        return false;
    GoBasicBlock* innerExit = TargetBlock(innerLeavesOnTrue ? innerJump : innerGoto);
    if (!InLoop(outer, innerExit) || InLoop(inner, innerExit))
        return false;
    bool stepFirst = GoBasicBlock::Dominates(innerStep, innerTest);
    bool testFirst = !stepFirst && GoBasicBlock::Dominates(innerTest, innerStep);
    if (!stepFirst && !testFirst)
        return false;
    for (GoBasicBlock* block : innerBlocks) {
        GoRootCvm* first = block->First();
        for (GoRootCvm* root = first; root; root = root->NextIn(first)) {
            if (root->AsJump() && root != innerJump && root != innerGoto &&
                !InLoop(inner, TargetBlock(root->AsJump())))
                return false;
        }
        bool busy = false;
        for (GoRootCvm* root = first; root; root = root->NextIn(first)) {
            if (root != innerJump && root != innerDecrement && !IsPassingRoot(root->Kind()))
                busy = true;
        }
        if (!busy)
            continue;
        bool once = stepFirst ? GoBasicBlock::Dominates(block, innerTest)
                              : block != innerTest && GoBasicBlock::Dominates(innerTest, block);
        if (!once)
            return false;
    }
    GoPredecessorIterator innerPreds(innerHeader);
    for (GoBasicBlock* p = innerPreds.Current(); p; p = innerPreds.Next()) {
        if (InLoop(inner, p) && !(GoBasicBlock::Dominates(innerTest, p) &&
                                  GoBasicBlock::Dominates(innerStep, p)))
            return false;
    }

    // The outer loop: its test ends the latch, after its decrement and after
    // the inner loop.
    GoBasicBlock* outerHeader = outer->Header();
    GoBasicBlock* outerTest = outerJump->Block();
    GoJumpCvm* outerGoto = FollowingGoto(outerJump);
    if (!outerGoto || !GoBasicBlock::Dominates(outerDecrement->Block(), outerTest) ||
        !GoBasicBlock::Dominates(innerHeader, outerTest))
        return false;
    GoJumpCvm* backEdge = nullptr;
    GoJumpCvm* exitJump = nullptr;
    if (TargetBlock(outerJump) == outerHeader) {
        backEdge = outerJump;
        exitJump = outerGoto;
    } else if (TargetBlock(outerGoto) == outerHeader) {
        backEdge = outerGoto;
        exitJump = outerJump;
    } else {
        return false;
    }
    GoBasicBlock* outerExit = TargetBlock(exitJump);
    if (!outerExit || InLoop(outer, outerExit) ||
        (exitJump == outerJump) != (outerJump->Op1()->Kind() == K::kEq))
        return false;
    // Both counters end with other values than before.
    if (!flow->IsDeadAtStart(outerExit, outerCounter->Number()) ||
        !flow->IsDeadAtStart(outerExit, innerCounter->Number()))
        return false;

    uint64_t product = static_cast<uint64_t>(av * bv);
    GoConstEval constants(&maker);
    GoConstCvm* replacement = constants.NewConstant(
        static_cast<uint32_t>(product), static_cast<uint32_t>(product >> 32), b->Type());
    state.RetargetJump(backEdge, exitJump->Target());
    delete b->ReplaceWith(replacement);
    return true;
}

GoLoopCollapse::GoLoopCollapse(GoFunction& function, GoLoopOptimizerState& state)
    : impl_(new Impl(function, state)) {}

GoLoopCollapse::~GoLoopCollapse() {
    delete impl_;
}

void GoLoopCollapse::Run(GoLoop* outer) {
    if (outer)
        impl_->Run(outer);
}
