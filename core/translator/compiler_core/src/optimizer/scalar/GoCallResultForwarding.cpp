// Call result forwarding: t = f(...); followed by a statement that reads t
// once becomes that statement with f(...) in the place of the read, when t
// is dead afterwards and nothing between the two evaluation points can see
// the move. Blocks are walked from their last statement up, with the
// variables live below the current point in the blocked set; after a move
// the statement before the deleted one is tried against the same statement,
// so several calls can end up in one.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoForwarding.h"
#include "optimizer/scalar/GoForwardingSupport.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>

using namespace GoForwarding;

namespace {

using K = GoCvmConstants;

// The variable that the access reads or writes as a whole.
GoVar* WholeVariable(const GoIndExprCvm* access) {
    GoVar* v = access->Variable();
    if (!v || !access->OffsetKnown() || access->Offset() != 0 || !v->Type() ||
        access->TypeSize() != v->Type()->Size())
        return nullptr;
    return v;
}

// Whether some statement of the block stores a call's result: only such a
// statement can be moved, so other blocks need no summaries.
bool HasCallResultStore(GoBasicBlock* block) {
    for (GoRootCvm* r = block->First(); r; r = r->NextIn(block->First())) {
        if (r->Kind() != K::kExprStatement)
            continue;
        GoExprCvm* store = r->AsRootExpr()->Expression();
        if (store && store->Kind() == K::kStore && store->Op2() && IsCall(store->Op2()->Kind()))
            return true;
    }
    return false;
}

} // namespace

GoCallResultForwarding::GoCallResultForwarding(GoFunction& function)
    : function_(function), dataFlow_(function.DataFlow()), control_(function.TargetControl()),
      levelClass_(function.Settings()->LevelClass()) {}

void GoCallResultForwarding::Run(GoFunction& function) {
    GoPassLogAdd("GoCallResultForwarding::Run");
    if (!function.CtrlFlow() || !function.DataFlow() || !function.TargetControl())
        return;
    GoCallResultForwarding pass(function);
    pass.VisitBlocks();
    if (pass.changed_)
        function.MarkDataFlowStale();
}

void GoCallResultForwarding::VisitBlocks() {
    GoBlockTree* tree = function_.CtrlFlow()->DominatorTree();
    if (!tree)
        return;
    for (GoBlockTree* node = tree->FirstPostOrder(); node; node = node->NextPostOrder(tree)) {
        if (!HasCallResultStore(node->Block()))
            continue;
        LiveAtEnd(function_, node->Block(), blocked_);
        ProcessBlock(node->Block());
    }
}

GoRootCvm* GoCallResultForwarding::SkipDebugStatements(GoRootCvm* statement, GoBasicBlock* block) {
    while (statement && statement->Kind() == K::kSync) {
        debugRun_.push_back(statement);
        statement = statement->PrevIn(block->First());
    }
    return statement;
}

void GoCallResultForwarding::Summarize(GoRootCvm* statement, Summary& summary) {
    uint32_t count = function_.VarTab().Size();
    summary.defined = UINT32_MAX;
    summary.readOnce.ClearAll(count);
    summary.readAgain.ClearAll(count);
    summary.touched.ClearAll(count);
    summary.updated.ClearAll(count);
    GoRootExprCvm* root = statement->AsRootExpr();
    GoExprCvm* top = root ? root->Expression() : nullptr;
    if (statement->Kind() == K::kExprStatement && top &&
        (top->Kind() == K::kStore || top->Kind() == K::kBitStore)) {
        if (GoVar* v = WholeVariable(top->AsIndExpr()))
            summary.defined = v->Number();
    }
    if (statement->Kind() == K::kAsm) {
        GeBitVector uses, defs;
        bool unknown = false;
        dataFlow_->NodeEffects(statement, uses, defs, unknown);
        summary.touched.UnionWith(uses);
    }
    GeBitVector aliases;
    auto read = [&](GoIndExprCvm* access, bool plain) {
        GoVar* v = access->Variable();
        if (!v)
            return;
        uint32_t n = v->Number();
        if (plain && WholeVariable(access) && !summary.readOnce.Test(n))
            summary.readOnce.Set(n);
        else
            summary.readAgain.Set(n);
    };
    for (GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrder()) {
        int32_t kind = n->Kind();
        GoIndExprCvm* access = n->AsIndExpr();
        if (!access)
            continue;
        if (IsCall(kind)) {
            access->TouchedSet(aliases, *dataFlow_);
            summary.touched.UnionWith(aliases);
        } else if (kind == K::kLoad) {
            bool isVolatile = n->OperandPointeeInfo();
            read(access, !isVolatile);
            access->TouchedSet(aliases, *dataFlow_);
            summary.touched.UnionWith(aliases);
            if (isVolatile)
                summary.readAgain.UnionWith(aliases);
        } else if (IsUpdate(kind)) {
            read(access, true);
            access->TouchedSet(aliases, *dataFlow_);
            summary.touched.UnionWith(aliases);
            summary.updated.UnionWith(aliases);
            if (GoVar* v = access->Variable())
                summary.updated.Set(v->Number());
        } else if (kind == K::kBitLoad) {
            access->TouchedSet(aliases, *dataFlow_);
            summary.touched.UnionWith(aliases);
            if (GoVar* v = access->Variable())
                summary.touched.Set(v->Number());
        }
    }
}

bool GoCallResultForwarding::Qualifies(GoRootCvm* statement, const Summary& s,
                                       const Summary& t) const {
    if (statement->Kind() != K::kExprStatement)
        return false;
    GoExprCvm* store = statement->AsRootExpr()->Expression();
    if (!store || store->Kind() != K::kStore || store->OperandPointeeInfo() || !store->Op2() ||
        !IsCall(store->Op2()->Kind()) || t.defined == UINT32_MAX)
        return false;
    uint32_t v = t.defined;
    if (!s.readOnce.Test(v) || s.touched.Test(v) || s.readAgain.Test(v) || s.updated.Test(v) ||
        blocked_.Test(v))
        return false;
    GeBitVector effects(t.touched);
    effects.UnionWith(t.readOnce);
    effects.UnionWith(t.updated);
    if (!effects.Intersection(s.updated).IsEmpty())
        return false;
    GeBitVector used(s.readOnce);
    used.UnionWith(s.touched);
    if (!used.Intersection(t.updated).IsEmpty())
        return false;
    return s.readOnce.Intersection(t.touched).IsEmpty();
}

GoIndExprCvm* GoCallResultForwarding::FindSingleUse(GoRootCvm* statement, const GoVar* variable,
                                                    GoCallCvm*& enclosing,
                                                    int32_t& depth) const {
    enclosing = nullptr;
    depth = 0;
    std::vector<GoCvm*> calls;
    GoIndExprCvm* use = nullptr;
    for (GoCvm* n = statement->FirstLeaf(); n; n = n->NextPostOrder()) {
        if (IsCall(n->Kind()))
            calls.push_back(n);
        if (n->Kind() == K::kLoad && DirectVariable(n) == variable) {
            if (use)
                return nullptr;
            use = n->AsIndExpr();
        }
    }
    if (!use)
        return nullptr;
    size_t enclosingCalls = 0;
    for (GoCvm* up = use->Parent(); up && !up->AsRoot(); up = up->Parent()) {
        if (IsCall(up->Kind())) {
            if (!enclosing)
                enclosing = up->AsCall();
            ++enclosingCalls;
        } else if (!enclosing && up->Kind() == K::kArg) {
            ++depth;
        }
    }
    // Every call of the statement must enclose the use: the moved call then
    // still runs before all of them.
    return enclosingCalls == calls.size() ? use : nullptr;
}

void GoCallResultForwarding::ProcessBlock(GoBasicBlock* block) {
    debugRun_.clear();
    GoRootCvm* s = SkipDebugStatements(block->Last(), block);
    if (!s)
        return;
    Summary sSummary;
    Summary tSummary;
    Summarize(s, sSummary);
    debugRun_.clear();
    GoRootCvm* before = s->PrevIn(block->First());
    GoRootCvm* t = before ? SkipDebugStatements(before, block) : nullptr;
    while (t && t->Kind() != K::kLabel && t->Kind() != K::kEnter) {
        Summarize(t, tSummary);
        bool moved = false;
        if (Qualifies(t, sSummary, tSummary)) {
            GoVar* variable = function_.VarTab().At(tSummary.defined);
            GoExprCvm* call = t->AsRootExpr()->Expression()->Op2();
            GoCallCvm* enclosing = nullptr;
            int32_t depth = 0;
            GoIndExprCvm* use = FindSingleUse(s, variable, enclosing, depth);
            bool go = use && (debugRun_.empty() || levelClass_ > GoOptimizeSettings::kLow) &&
                      (!call->Type()->AsStructure() || call->Kind() == K::kThunkCall) &&
                      GoTypesEquivalent(call->Type(), use->Type());
            // The target decides whether a call may become another call's
            // argument.
            if (go && enclosing)
                go = control_->NoEarlyCallTemporaries(reinterpret_cast<uintptr_t>(enclosing),
                                                      reinterpret_cast<uintptr_t>(call));
            if (go) {
                call->CutSelf();
                DeleteTree(static_cast<GoExprCvm*>(use->ReplaceWith(call)));
                DeleteStatement(block, t);
                changed_ = true;
                debugRun_.clear();
                sSummary.readOnce.Clear(variable->Number());
                sSummary.readAgain.UnionWith(sSummary.readOnce.Intersection(tSummary.readOnce));
                sSummary.readOnce.UnionWith(tSummary.readOnce);
                sSummary.touched.UnionWith(tSummary.touched);
                sSummary.updated.UnionWith(tSummary.updated);
                moved = true;
            }
        }
        if (!moved) {
            if (sSummary.defined != UINT32_MAX)
                blocked_.Clear(sSummary.defined);
            blocked_.UnionWith(sSummary.readOnce);
            blocked_.UnionWith(sSummary.readAgain);
            blocked_.UnionWith(sSummary.touched);
            blocked_.UnionWith(sSummary.updated);
            debugRun_.clear();
            std::swap(sSummary, tSummary);
            s = t;
        }
        before = s->PrevIn(block->First());
        t = before ? SkipDebugStatements(before, block) : nullptr;
    }
}
