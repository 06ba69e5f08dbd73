// Loop splitting: a small counted loop whose inner test changes its outcome
// once, at a known iteration, runs up to that iteration and then leaves into
// a copy of itself that runs the rest. Range folding then finds the inner
// test constant in each of the two loops.
//
// The loop leaves at its header's exit test in the first iteration of the
// second part. When the header holds nothing but the test, the copy starts
// at its own header; otherwise what the header did before the test has run
// for that iteration already, and the copy starts where the test would have
// gone on, after its header. The new exit bound is checked on the
// iterations where the exit test must stay and where it must leave; the
// values are exact and a loop whose counter or compared values would wrap is
// not split.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoUnrollMaker.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopPasses.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using K = GoCvmConstants;

namespace {

GoRootCvm* BeforeLast(const GoBasicBlock* block) {
    GoRootCvm* last = block ? block->Last() : nullptr;
    return last ? last->PrevIn(block->First()) : nullptr;
}

bool IsSplitKind(int32_t kind) {
    return kind == K::kLt || kind == K::kGe || kind == K::kEq || kind == K::kNe;
}

bool Compare(int32_t kind, int64_t a, int64_t b) {
    switch (kind) {
    case K::kLt:
        return a < b;
    case K::kGe:
        return a >= b;
    case K::kEq:
        return a == b;
    default:
        return a != b;
    }
}

// Roots that the copy may hold: no statements inside expressions, which may
// hold labels, and no stores the makers cannot copy.
bool Copyable(GoBasicBlock* block) {
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        GoRootCvm* root = it.current;
        switch (root->Kind()) {
        case K::kLabel:
        case K::kGoto:
        case K::kJumpIfTrue:
        case K::kJumpIfFalse:
        case K::kSwitch:
        case K::kExprStatement:
        case K::kSync:
            break;
        default:
            return false;
        }
        GoExprCvm* top = root->Op1();
        if (!top)
            continue;
        for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
            int32_t kind = node->Kind();
            if (kind == K::kDependentStore || kind == K::kDependentStoreMoved ||
                kind == K::kStmtExpr)
                return false;
            if (node == top)
                break;
        }
    }
    return true;
}

// Every jump of the block goes into the loop or to the exit label.
bool JumpsStayOrExit(GoBasicBlock* block, GoLoop* loop, GoLabelCvm* exit) {
    auto fits = [&](GoLabelCvm* label) {
        GoBasicBlock* target = label ? label->Block() : nullptr;
        return label == exit || (target && target->Loop() && loop->Contains(target->Loop()));
    };
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        if (const GoJumpCvm* jump = it.current->AsJump()) {
            if (!fits(jump->Target()))
                return false;
        } else if (GoSwitchCvm* table = it.current->AsSwitch()) {
            if (!fits(table->Table().DefaultLabel()))
                return false;
            for (GoCaseLabel* c = table->Table().FirstAdded(); c; c = c->NextAdded()) {
                if (!fits(c->Target()))
                    return false;
            }
        }
    }
    return true;
}

// Whether the root writes the variable, or a part of it.
bool WritesVariable(GoRootCvm* root, const GoVar* variable) {
    GoExprCvm* top = root->Op1();
    if (!top)
        return false;
    for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
        const GoIndExprCvm* access = node->AsIndExpr();
        if (access && !access->AsCall() && access->Kind() != K::kLoad && access->HasVariable() &&
            (access->Variable() == variable || access->Variable()->Container() == variable))
            return true;
        if (node == top)
            break;
    }
    return false;
}

// The cost of a block's expression statements.
int BlockCost(GoBasicBlock* block) {
    int cost = 0;
    for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
        if (it.current->Kind() == K::kExprStatement)
            cost += it.current->Complexity();
    }
    return cost;
}

} // namespace

void GoLoopSplitter::Split(GoLoop* loop) {
    GoLoopInfo* info = loop ? loop->Info() : nullptr;
    GoBasicBlock* header = info ? info->Header() : nullptr;
    const SsValue* tripCount = info ? info->TripCount() : nullptr;
    if (!header || !header->Label() || !info->IsInnermost() || !tripCount || !info->IsCounted() ||
        !info->EndsInExitTest(header) || info->ExitCount() != 1)
        return;
    uint64_t trips = tripCount->ToWord(0) | (uint64_t(tripCount->ToWord(1)) << 32);

    // At most five blocks of one or two successors: the header with the exit
    // test and one block with an inner two-way branch.
    std::vector<GoBasicBlock*> blocks;
    GoBasicBlock* exitBlock = nullptr;
    GoBasicBlock* inner = nullptr;
    GoBasicBlock* lastBlock = nullptr;
    for (GoBasicBlock* b = header; b; b = b->NextInLoop()) {
        blocks.push_back(b);
        if (blocks.size() > 5)
            return;
        GoRootCvm* last = b->Last();
        if (!last || (last->Kind() != K::kGoto && last->Kind() != K::kSwitch))
            return;
        int successors = b->Successors();
        if (successors < 1 || successors > 2)
            return;
        if (!lastBlock || b->Number() > lastBlock->Number())
            lastBlock = b;
        if (successors != 2)
            continue;
        if (info->EndsInExitTest(b)) {
            if (exitBlock)
                return;
            exitBlock = b;
        } else if (last->Kind() != K::kSwitch) {
            GoSuccessorIterator it = b->SuccessorBegin();
            GoBasicBlock* first = it.Current();
            GoBasicBlock* second = it.Next();
            if (first != header && second != header) {
                if (inner)
                    return;
                inner = b;
            }
        }
    }
    if (exitBlock != header || !inner || trips < 2)
        return;

    // The header's exit test, and whether anything runs before it.
    GoRootCvm* exitGoto = header->Last();
    GoRootCvm* exitTest = BeforeLast(header);
    if (exitGoto->Kind() != K::kGoto || !exitTest || exitTest->Kind() != K::kJumpIfTrue)
        return;
    std::vector<GoRootCvm*> headerWork;
    for (GoRootCvm* r = exitTest->PrevIn(header->First()); r && r != header->First();
         r = r->PrevIn(header->First())) {
        if (r->Kind() != K::kSync)
            headerWork.push_back(r);
    }
    GoCmpCvm* exitCompare = exitTest->Op1() ? exitTest->Op1()->AsCmp() : nullptr;
    if (!exitCompare || !IsSplitKind(exitCompare->Kind()) || !exitCompare->Op2() ||
        !exitCompare->Op2()->AsConst())
        return;
    GoLoopCounterInfo g;
    if (!info->IsCounterLinear(exitCompare->Op1(), g, 1) || !g.IsExact())
        return;
    GoJumpCvm* exitJump = info->IsExitJump(exitGoto) ? exitGoto->AsJump() : exitTest->AsJump();
    bool leavesOnTrue = exitJump == exitTest;
    if (!info->IsExitJump(exitJump) || info->IsExitJump(leavesOnTrue ? exitGoto : exitTest))
        return;
    GoLabelCvm* exitLabel = exitJump->Target();
    // Where the test goes on: the copy starts there when the header does
    // more than test.
    GoJumpCvm* stayJump = leavesOnTrue ? exitGoto->AsJump() : exitTest->AsJump();
    GoBasicBlock* stay = stayJump && stayJump->Target() ? stayJump->Target()->Block() : nullptr;
    GoBasicBlock* entry = header;
    if (!headerWork.empty()) {
        if (!stay || stay == header || !stay->Label())
            return;
        entry = stay;
    }
    if (std::find(blocks.begin(), blocks.end(), entry) == blocks.end())
        return;

    // The inner test.
    GoRootCvm* innerTest = BeforeLast(inner);
    GoCmpCvm* v = innerTest && innerTest->Kind() == K::kJumpIfTrue && innerTest->Op1()
                      ? innerTest->Op1()->AsCmp()
                      : nullptr;
    if (!v || !IsSplitKind(v->Kind()) || !v->Type() || !v->Type()->AsInteger() || !v->Op2())
        return;
    int64_t c = 0;
    if (!GoLoopConstantValue(v->Op2(), v->Type(), c))
        return;
    GoLoopCounterInfo f;
    if (!info->IsCounterLinear(v->Op1(), f, 1) || !f.IsExact() || !f.Counter() ||
        f.Counter() != g.Counter())
        return;
    GoInductionVariable* counter = f.Counter();
    int64_t start = 0;
    if (!counter->variable || !GoLoopCounterStart(counter, start))
        return;
    // The counter keeps its value of the iteration up to the exit test, so
    // the copy goes on with the value the bridge gives it.
    for (GoRootCvm* r : headerWork) {
        if (WritesVariable(r, counter->variable))
            return;
    }

    // The inner block runs in iterations 0 to t; the outcome of its test
    // changes once, after iteration p.
    const uint64_t t = trips - 1;
    GoLoopValueRange inside;
    if (!GoLoopLinearRange(f, t, v->Type(), inside))
        return;
    auto valueAt = [&](uint64_t j) { return inside.first + static_cast<int64_t>(j) * inside.step; };
    auto outcome = [&](uint64_t j) { return Compare(v->Kind(), valueAt(j), c); };
    uint64_t p = 0;
    if (v->Kind() == K::kLt || v->Kind() == K::kGe) {
        bool first = outcome(0);
        if (outcome(t) == first)
            return;
        // The last iteration with the first outcome.
        uint64_t lo = 0;
        uint64_t hi = t;
        while (hi - lo > 1) {
            uint64_t mid = lo + (hi - lo) / 2;
            (outcome(mid) == first ? lo : hi) = mid;
        }
        p = lo;
    } else if (valueAt(0) == c) {
        p = 0;
    } else if (valueAt(t) == c) {
        p = t - 1;
    } else {
        return;
    }
    if (p >= t)
        return;

    // The exit test sees the values of iterations 0 to trips; the new bound
    // must keep the loop going through iteration p and leave before p + 1.
    PaType* exitType = exitCompare->Op2()->Type();
    GoLoopValueRange tested;
    if (!GoLoopLinearRange(g, trips, exitCompare->Type(), tested))
        return;
    auto testedAt = [&](uint64_t j) { return tested.first + static_cast<int64_t>(j) * tested.step; };
    auto stays = [&](uint64_t j, int64_t bound) {
        bool holds = Compare(exitCompare->Kind(), testedAt(j), bound);
        return leavesOnTrue ? !holds : holds;
    };
    const int64_t candidates[] = {testedAt(p + 1), testedAt(p), testedAt(p) + 1, testedAt(p) - 1,
                                  testedAt(p + 1) + 1, testedAt(p + 1) - 1};
    bool found = false;
    int64_t bound = 0;
    for (int64_t candidate : candidates) {
        // A monotone test that holds at 0 and p and fails at p + 1 holds up
        // to p; an equality holds at 0 and p only when they are one value.
        if (GoFitsType(candidate, exitType) && GoFitsType(candidate, exitCompare->Type()) &&
            stays(0, candidate) && stays(p, candidate) && !stays(p + 1, candidate)) {
            bound = candidate;
            found = true;
            break;
        }
    }
    if (!found)
        return;

    // The size limit.
    GoFunction& function = function_;
    if (BlockCost(exitBlock) + BlockCost(inner) >
        settings_.UnrollBudget(&function))
        return;
    for (GoBasicBlock* b : blocks) {
        if (!Copyable(b) || !JumpsStayOrExit(b, loop, exitLabel))
            return;
    }
    GoRootCvm* initializer = counter->initializer;
    const GoIndExprCvm* initStore = initializer && initializer->Op1()
                                        ? initializer->Op1()->AsIndExpr(K::kStore)
                                        : nullptr;
    if (!initStore || !initStore->Op1())
        return;

    // The copy: every block's roots through a peel maker that keeps the exit
    // label and gives the other labels copies.
    GoSimpleMaker& simple = function.Maker();
    GoFunctionImpl* impl = simple.Function();
    std::vector<uint32_t> map(1, 0);
    for (GoBasicBlock* b : blocks) {
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it))
            GoLoopRenumberInstances(it.current, map, impl);
    }
    std::unique_ptr<GoPeelMaker> maker(GoNewPeelMaker(exitLabel, exitLabel, impl, &map));
    GoCtrlFlow* flow = function.CtrlFlow();
    std::map<GoBasicBlock*, GoBasicBlock*> copies;
    GoLoopCopyRecords records;
    GoBasicBlock* after = lastBlock;
    for (GoBasicBlock* b : blocks) {
        GoBasicBlock* copy = flow->NewBlockAfter(after);
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
            GoRootCvm* root = it.current;
            records.Before(root, *maker);
            GoRootCvm* cloned = root->Clone(*maker);
            records.After(root, cloned);
            if (!cloned)
                continue;
            copy->PushBack(cloned);
            cloned->SetBlock(copy);
        }
        copies[b] = copy;
        after = copy;
    }
    GoLabelCvm* copyEntry = copies[entry]->Label();

    // [Z; counter = next start; goto the copy's entry] right after the loop.
    GoBasicBlock* bridge = flow->NewBlockAfter(lastBlock);
    GoLabelCvm* z = GoCvm::NewLabel();
    bridge->PushBack(z);
    z->SetBlock(bridge);
    PaType* counterType = counter->type ? counter->type : initStore->Type();
    int64_t next = start + static_cast<int64_t>(p + 1) * counter->step;
    GoExprCvm* address = const_cast<GoExprCvm*>(initStore->Op1())->Clone(simple);
    GoConstEval& constants = info->ConstantMaker();
    auto bits = static_cast<uint64_t>(next);
    GoExprCvm* value = constants.NewConstant(static_cast<uint32_t>(bits),
                                             static_cast<uint32_t>(bits >> 32), counterType);
    GoRootCvm* set = GoCvm::NewExprStatement(
        GoCvm::NewStoreLike(initStore->Type(), address, value, initStore));
    bridge->PushBack(set);
    set->SetBlock(bridge);
    GoRootCvm* enter = GoCvm::NewGoto(copyEntry);
    bridge->PushBack(enter);
    enter->SetBlock(bridge);
    exitJump->SetTarget(z);

    // The loop itself leaves after iteration p.
    auto boundBits = static_cast<uint64_t>(bound);
    GoExprCvm* newBound = constants.NewConstant(static_cast<uint32_t>(boundBits),
                                                static_cast<uint32_t>(boundBits >> 32), exitType);
    GoLoopOptimizerState::DeferDelete(exitCompare->Op2()->ReplaceWith(newBound));
    state_.Changed();
}
