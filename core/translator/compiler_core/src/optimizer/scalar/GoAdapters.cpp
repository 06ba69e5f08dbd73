// The clamp and conditional-expression adapters: a pair of bound tests whose
// arms store the bounds becomes a call of the target's clamp routine, and a
// branch whose arms store (or return) one simple value each becomes one
// store (or return) of a conditional expression, when the target asks for
// them.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoAdapterQueries.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <vector>

using namespace GoScalarTree;

namespace {

GoJumpCvm* LastJump(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    return last ? last->AsJump() : nullptr;
}

// The block that the block's final goto reaches; null without one.
GoBasicBlock* GotoTarget(const GoBasicBlock* block) {
    GoJumpCvm* jump = LastJump(block);
    if (!jump || jump->Kind() != GoCvm::kGoto || !jump->Target())
        return nullptr;
    return jump->Target()->Block();
}

// The conditional jump of a block that ends in one and a goto.
GoJumpCvm* TwoWayJump(const GoBasicBlock* block) {
    GoRootCvm* last = block->Last();
    if (!last || last->Kind() != GoCvm::kGoto || last == block->First())
        return nullptr;
    GoRootCvm* before = last->Prev();
    if (before->Kind() != GoCvm::kJumpIfTrue || !before->Op1())
        return nullptr;
    return before->AsJump();
}

// The one root of the kind in a block with one predecessor that holds only
// labels, gotos, debug markers and that root; null otherwise.
GoRootCvm* SingleRoot(const GoBasicBlock* block, int32_t kind) {
    if (!block || block->PredecessorCount() != 1)
        return nullptr;
    GoRootCvm* found = nullptr;
    for (GoRootCvm* root = block->First(); root; root = root->NextIn(block->First())) {
        int32_t k = root->Kind();
        if (k == GoCvm::kLabel || k == GoCvm::kGoto || k == GoCvm::kSync)
            continue;
        if (k != kind || found)
            return nullptr;
        found = root;
    }
    return found;
}

// The store of a single-store block.
GoIndExprCvm* SingleStore(const GoBasicBlock* block) {
    GoRootCvm* root = SingleRoot(block, GoCvm::kExprStatement);
    GoExprCvm* store = root ? root->Op1() : nullptr;
    return store && store->Kind() == GoCvm::kStore ? store->AsIndExpr() : nullptr;
}

bool IsTestOnly(const GoBasicBlock* block) {
    if (!block || block->PredecessorCount() != 1)
        return false;
    for (GoRootCvm* root = block->First(); root; root = root->NextIn(block->First())) {
        int32_t k = root->Kind();
        if (k != GoCvm::kLabel && k != GoCvm::kGoto && k != GoCvm::kJumpIfTrue && k != GoCvm::kSync)
            return false;
    }
    return true;
}

bool IsIntegerConstant(const GoExprCvm* node) {
    return node && node->AsConst() && node->Type()->AsInteger();
}

int64_t Value64(const SsValue& value) {
    return static_cast<int64_t>(uint64_t(value.ToWord(0)) | uint64_t(value.ToWord(1)) << 32);
}

std::vector<GoBasicBlock*> BlockStack(GoCtrlFlow& flow) {
    std::vector<GoBasicBlock*> blocks;
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next())
        blocks.push_back(block);
    return blocks;
}

void MoveBefore(GoRootCvm* position, GoRootCvm* root) {
    root->Unlink();
    InsertBefore(position, root);
}

// ---------------------------------------------------------------------------
// Conditional expressions

class QMarkAdapter {
public:
    explicit QMarkAdapter(GoFunctionImpl& function)
        : function_(function), control_(*function.TargetControl()), flow_(*function.CtrlFlow()) {}

    void Run();
    GoExprCvm* MakeQMark(GoCmpCvm* condition, GoExprCvm* ifTrue, GoExprCvm* ifFalse);
    static bool IsSimpleValue(const GoExprCvm* node);

private:
    // Both arms of the block's branch hold one root of the kind, with one
    // common successor; the two roots.
    bool Arms(GoBasicBlock* block, int32_t kind, GoJumpCvm*& jump, GoRootCvm*& ifTrue,
              GoRootCvm*& ifFalse);

    GoFunctionImpl& function_;
    GoTargetControlAdvanced& control_;
    GoCtrlFlow& flow_;
};

bool QMarkAdapter::IsSimpleValue(const GoExprCvm* node) {
    while (node && node->Kind() == GoCvm::kNeg)
        node = node->Op1();
    if (!node)
        return false;
    if (node->AsConst())
        return true;
    if (node->Kind() != GoCvm::kLoad || !node->Op1()->AsVarAddrWithFlag(1))
        return false;
    PaType* pointee = node->Op1()->Type()->ReferencedType();
    return pointee && !pointee->IsVolatile();
}

bool QMarkAdapter::Arms(GoBasicBlock* block, int32_t kind, GoJumpCvm*& jump, GoRootCvm*& ifTrue,
                        GoRootCvm*& ifFalse) {
    jump = TwoWayJump(block);
    if (!jump || !jump->Op1()->AsCmp() || !jump->Target())
        return false;
    GoBasicBlock* t = jump->Target()->Block();
    GoBasicBlock* e = GotoTarget(block);
    if (!t || !e || t == e || t->Successors() != 1 || e->Successors() != 1 ||
        GotoTarget(t) != GotoTarget(e) || !GotoTarget(t))
        return false;
    ifTrue = SingleRoot(t, kind);
    ifFalse = SingleRoot(e, kind);
    return ifTrue && ifFalse && ifTrue->Op1() && ifFalse->Op1();
}

GoExprCvm* QMarkAdapter::MakeQMark(GoCmpCvm* condition, GoExprCvm* ifTrue, GoExprCvm* ifFalse) {
    GoCvmAdapterQMarkQuery query(&function_);
    bool negated = condition->IsNegated();
    if (negated) {
        std::swap(ifTrue, ifFalse);
        GoCvm::NegateComparisonKind(condition);
    }
    PaType* type = ifTrue->Type();
    if (!control_.AcceptsQMark(condition, ifTrue, ifFalse, type, &query)) {
        if (negated)
            GoCvm::NegateComparisonKind(condition);
        return nullptr;
    }
    ifTrue->CutSelf();
    ifFalse->CutSelf();
    GoExprCvm* pair = GoCvm::NewBinary(GoCvm::kAlternatives, ifTrue, ifFalse);
    condition->CutSelf();
    GoQMarkCvm* qmark = GoCvm::NewQMark(nullptr, condition, pair);
    if (type)
        qmark->SetType(type);
    return qmark;
}

void QMarkAdapter::Run() {
    for (int32_t kind : {GoCvm::kExprStatement, GoCvm::kReturnValue}) {
        std::vector<GoBasicBlock*> work = BlockStack(flow_);
        while (!work.empty()) {
            GoBasicBlock* block = work.back();
            work.pop_back();
            GoJumpCvm* jump = nullptr;
            GoRootCvm* t = nullptr;
            GoRootCvm* e = nullptr;
            if (!Arms(block, kind, jump, t, e))
                continue;
            GoExprCvm* a = t->Op1();
            GoExprCvm* b = e->Op1();
            if (kind == GoCvm::kExprStatement) {
                if (a->Kind() != GoCvm::kStore || b->Kind() != GoCvm::kStore ||
                    !a->Op1()->Equals(b->Op1()))
                    continue;
                a = a->Op2();
                b = b->Op2();
            }
            if (!IsSimpleValue(a) || !IsSimpleValue(b))
                continue;
            GoCvm* holder = a->Parent();
            int position = holder->Op1() == a ? 1 : 2;
            GoExprCvm* qmark = MakeQMark(jump->Op1()->AsCmp(), a, b);
            if (!qmark)
                continue;
            qmark->PasteUnder(holder, position);
            MoveBefore(jump, t);
            delete jump;
            delete e;
            function_.MarkControlFlowStale();
        }
    }
}

// ---------------------------------------------------------------------------
// Clamps

struct BoundTest {
    GoIndExprCvm* load = nullptr;
    GoConstCvm* bound = nullptr;
    GoBasicBlock* target = nullptr;
    int32_t kind = 0;
};

class ClampAdapter {
public:
    explicit ClampAdapter(GoFunctionImpl& function)
        : function_(function), maker_(function.Maker()), control_(*function.TargetControl()),
          flow_(*function.CtrlFlow()) {}

    void Run();

private:
    static bool MatchBoundTest(const GoBasicBlock* block, BoundTest& test);
    static GoIndExprCvm* StoreOfConstant(const GoBasicBlock* block);
    static GoBasicBlock* FindJoin(GoVar* stored, GoVar* tested, GoBasicBlock* candidate,
                                  const GoBasicBlock* x, const GoBasicBlock* y);
    // K converted to C's type equals C or C - 1; the converted value.
    static bool BoundMatches(const GoConstCvm* c, const GoExprCvm* k, int64_t& value);
    bool Replace(GoBasicBlock* block, GoIndExprCvm* load, GoIndExprCvm* store, int64_t low,
                 int64_t high, GoBasicBlock* join);

    GoFunctionImpl& function_;
    GoMaker& maker_;
    GoTargetControlAdvanced& control_;
    GoCtrlFlow& flow_;
};

bool ClampAdapter::MatchBoundTest(const GoBasicBlock* block, BoundTest& test) {
    GoJumpCvm* jump = block ? TwoWayJump(block) : nullptr;
    GoExprCvm* condition = jump ? jump->Op1() : nullptr;
    if (!condition || (condition->Kind() != GoCvm::kLt && condition->Kind() != GoCvm::kGe) ||
        condition->Op1()->Kind() != GoCvm::kLoad || !condition->Op2()->AsConst() ||
        !jump->Target())
        return false;
    test.load = condition->Op1()->AsIndExpr();
    test.bound = condition->Op2()->AsConst();
    test.target = jump->Target()->Block();
    test.kind = condition->Kind();
    return test.load->Variable() && test.target;
}

GoIndExprCvm* ClampAdapter::StoreOfConstant(const GoBasicBlock* block) {
    GoIndExprCvm* store = SingleStore(block);
    return store && IsIntegerConstant(store->Op2()) ? store : nullptr;
}

GoBasicBlock* ClampAdapter::FindJoin(GoVar* stored, GoVar* tested, GoBasicBlock* candidate,
                                     const GoBasicBlock* x, const GoBasicBlock* y) {
    if (stored != tested) {
        GoIndExprCvm* copy = SingleStore(candidate);
        GoExprCvm* value = copy ? copy->Op2() : nullptr;
        if (value && value->Kind() == GoCvm::kCast)
            value = value->Op1();
        if (!copy || copy->Variable() != stored || !value || value->Kind() != GoCvm::kLoad ||
            value->AsIndExpr()->Variable() != tested)
            return nullptr;
        candidate = GotoTarget(candidate);
    }
    if (!candidate || GotoTarget(x) != candidate || GotoTarget(y) != candidate)
        return nullptr;
    return candidate;
}

bool ClampAdapter::BoundMatches(const GoConstCvm* c, const GoExprCvm* k, int64_t& value) {
    SsValue converted = k->AsConst()->Value().ConvertTo(c->Value().Type());
    SsValue below = c->Value();
    below.Decrement();
    value = Value64(converted);
    return converted == c->Value() || converted == below;
}

void ClampAdapter::Run() {
    std::vector<GoBasicBlock*> work = BlockStack(flow_);
    while (!work.empty()) {
        GoBasicBlock* block = work.back();
        work.pop_back();
        BoundTest first;
        if (!MatchBoundTest(block, first) || !first.load->Type()->AsInteger())
            continue;
        GoBasicBlock* other = GotoTarget(block);
        GoIndExprCvm* store = StoreOfConstant(first.target);
        GoIndExprCvm* secondStore = nullptr;
        BoundTest second;
        GoBasicBlock* join = nullptr;
        bool arrangement1 = store && LastJump(other) && LastJump(other)->Kind() == GoCvm::kGoto;
        if (arrangement1 && MatchBoundTest(other, second) && IsTestOnly(other)) {
            secondStore = StoreOfConstant(second.target);
            join = FindJoin(store->Variable(), first.load->Variable(), GotoTarget(other),
                            first.target, second.target);
        } else {
            store = StoreOfConstant(other);
            if (!store || !MatchBoundTest(first.target, second) || !IsTestOnly(first.target))
                continue;
            GoBasicBlock* secondBlock = GotoTarget(first.target);
            secondStore = StoreOfConstant(secondBlock);
            join = FindJoin(store->Variable(), first.load->Variable(), second.target, other,
                            secondBlock);
            arrangement1 = false;
        }
        if (!join || !secondStore || secondStore->Variable() != store->Variable() ||
            second.load->Variable() != first.load->Variable())
            continue;
        int64_t k1 = 0;
        int64_t k2 = 0;
        if (!BoundMatches(first.bound, store->Op2(), k1) ||
            !BoundMatches(second.bound, secondStore->Op2(), k2))
            continue;
        int64_t low = arrangement1 ? k1 : k2;
        int64_t high = arrangement1 ? k2 : k1;
        if (first.kind == second.kind)
            continue;
        if (first.kind == GoCvm::kGe)
            std::swap(low, high);
        if (Replace(block, first.load, store, low, high, join))
            function_.MarkControlFlowStale();
    }
}

bool ClampAdapter::Replace(GoBasicBlock* block, GoIndExprCvm* load, GoIndExprCvm* store,
                           int64_t low, int64_t high, GoBasicBlock* join) {
    PaSymbol* routine = nullptr;
    if (!control_.ClampRoutine(routine, load, store, low, high))
        return false;
    GoConstEval constants(&maker_);
    PaType* type = load->Type();
    auto constant = [&](int64_t value) {
        auto bits = static_cast<uint64_t>(value);
        return constants.NewConstant(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                     type);
    };
    GoExprCvm* arguments = GoCvm::NewArgListEnd();
    arguments = GoCvm::NewArg(arguments, constant(high));
    arguments = GoCvm::NewArg(arguments, constant(low));
    arguments = GoCvm::NewArg(arguments, load->Clone(maker_));
    GoExprCvm* call = GoCvm::NewICall(type, arguments, routine, load->Scope());
    GoJumpCvm* jump = TwoWayJump(block);
    GoExprCvm* address = store->Op1()->Clone(maker_);
    if (store->Type() == type) {
        InsertBefore(jump, GoCvm::NewExprStatement(GoCvm::NewStoreLike(type, address, call, store)));
    } else {
        GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(type, false);
        InsertBefore(jump, GoCvm::NewExprStatement(
                               GoCvm::NewStore(type, temporary->Clone(maker_), call, nullptr, 0)));
        GoExprCvm* value = GoCvm::NewCast(GoCvm::NewLoad(type, temporary, nullptr, 0),
                                          store->Type(), 0);
        InsertBefore(jump, GoCvm::NewExprStatement(
                               GoCvm::NewStoreLike(store->Type(), address, value, store)));
    }
    jump->SetTarget(join->Label());
    LastJump(block)->SetTarget(join->Label());
    return true;
}

GoFunctionImpl* Ready(GoFunction& function) {
    auto* impl = dynamic_cast<GoFunctionImpl*>(&function);
    return impl && impl->CtrlFlow() && impl->TargetControl() ? impl : nullptr;
}

} // namespace

void GoClampAdapter::Function(GoFunction& function) {
    GoPassLogAdd("GoClampAdapter::Function");
    if (GoFunctionImpl* impl = Ready(function))
        ClampAdapter(*impl).Run();
}

void GoQMarkAdapter::Function(GoFunction& function) {
    GoPassLogAdd("GoQMarkAdapter::Function");
    if (GoFunctionImpl* impl = Ready(function))
        QMarkAdapter(*impl).Run();
}
