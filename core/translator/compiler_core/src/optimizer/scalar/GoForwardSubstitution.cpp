// Forward substitution within a block: the backward walk that moves a value
// into the last read of its variable, merges copies with the definition of
// what they copy and zeroes the reads of a variable just made undefined.
// The work across blocks is in GoForwardSubstitutionBlocks.cpp.

#include "optimizer/scalar/GoForwardSubstitution.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/scalar/GoForwardingSupport.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>

namespace {

using K = GoCvmConstants;

bool Intersects(const GeBitVector& a, const GeBitVector& b) {
    return !a.Intersection(b).IsEmpty();
}

using GoScalarTree::IsUndefine;

GoIndExprCvm* StoreOf(GoRootCvm* root) { return GoScalarTree::StatementStore(root); }

// Every substitution walks the whole statement it grows, so a statement
// takes no more values past this size: a chain of thousands of `x += v`
// would otherwise make the pass quadratic.
constexpr size_t kStatementNodeLimit = 1024;

// Counts nodes in post-order and stops at the first one past the limit, so the check costs no more
// than the limit however big the tree is. With a limit of 1024, a tree of 1024 nodes passes and
// one of 1025 counts as larger. A statement without an expression is never larger.
bool LargerThan(GoRootCvm* statement, size_t limit) {
    GoRootExprCvm* holder = statement->AsRootExpr();
    GoExprCvm* expression = holder ? holder->Expression() : nullptr;
    if (!expression)
        return false;
    size_t nodes = 0;
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder())
        if (++nodes > limit)
            return true;
    return false;
}

// A conditional jump, switch, return of a value or expression statement.
bool IsVisited(const GoRootCvm* root) {
    // An undefine mark is an expression statement too, but it has no value to grow: VisitStatement
    // meets it as the earlier statement t, not as the s that receives values.
    int32_t kind = root->Kind();
    return kind == K::kJumpIfTrue || kind == K::kSwitch || kind == K::kReturnValue ||
           (kind == K::kExprStatement && !IsUndefine(root));
}

} // namespace

void GoForwardSubstitution::Run(GoFunction& function) {
    GoPassLogAdd("GoForwardSubstitution::Run");
    GoOptimizeSettings* settings = function.Settings();
    if (!settings || settings->LevelClass() < GoOptimizeSettings::kMedium)
        return;
    if (!function.CtrlFlow() || !function.DataFlow())
        return;
    // The walk trusts the liveness of the data flow; one that an earlier pass
    // made stale is not rebuilt here.
    if (auto* impl = dynamic_cast<GoFunctionImpl*>(&function); impl && impl->DataFlowStale())
        return;
    GoForwardSubstitution pass(function);
    pass.ProcessBlocks();
}

// Orders by block number rather than by address, so two blocks with equal numbers would share one
// map entry.
bool GoForwardSubstitution::BlockLess::operator()(const GoBasicBlock* a,
                                                  const GoBasicBlock* b) const {
    return a->Number() < b->Number();
}

GoForwardSubstitution::GoForwardSubstitution(GoFunction& function)
    : GoStmtUseDefs(function), varTab_(function.VarTab()), maker_(function.Maker()) {
    shifts_.Init(function);
}

// MergeIncoming fills outgoing_ for the block with what its predecessors hand on, the walk
// consumes it, and CollectCandidates then turns the same entry into what leaves the block. A
// predecessor that comes later in the list, such as the end of a loop, has no entry yet, so the
// block it jumps back to receives nothing.
void GoForwardSubstitution::ProcessBlocks() {
    for (GoBasicBlock* b = function_.CtrlFlow()->FirstBlock(); b; b = b->Next()) {
        block_ = b;
        MergeIncoming();
        SummarizeBlock(b);
        WalkBlock();
        CollectCandidates();
    }
}

// Null for a statement without a summary. The pointer is into summaries_ and dies with the entry
// when Destroy erases it.
GoStmtUseDef* GoForwardSubstitution::Entry(const GoRootCvm* root) {
    auto found = summaries_.find(root);
    return found == summaries_.end() ? nullptr : &found->second;
}

void GoForwardSubstitution::Simplify(GoRootCvm* s) {
    shifts_.Init(function_);
    shifts_.Statement(s);
}

// Both maps hold plain pointers to statements, in blocks far from the one being walked. An entry
// left behind would later be dereferenced, or would match a new statement that happens to get the
// same address.
void GoForwardSubstitution::ForgetCandidates(const GoRootCvm* root) {
    for (auto* maps : {&outgoing_, &received_}) {
        for (auto& [b, candidates] : *maps) {
            for (auto it = candidates.begin(); it != candidates.end();) {
                if (it->second.statement == root)
                    it = candidates.erase(it);
                else
                    ++it;
            }
        }
    }
}

// The order matters: the summary and the candidates are looked up by the statement's address and
// its block is read from it, so the deletion comes last.
void GoForwardSubstitution::Destroy(GoRootCvm* root) {
    summaries_.erase(root);
    ForgetCandidates(root);
    GoForwarding::DeleteStatement(root->Block(), root);
}

// One backward walk may not be enough. CanSubstitute holds back a declared variable whose value
// reads a temporary and notes that temporary in blockers_; if it was substituted in the same
// round, the declared variable may now be free to move and the walk starts again. A further round
// needs at least one substitution, and each of those destroys a statement, so the loop ends.
void GoForwardSubstitution::WalkBlock() {
    do {
        substituted_.ClearAll(Bits());
        blockers_.ClearAll(Bits());
        GoForwarding::LiveAtEnd(function_, block_, live_);
        // The memory bit stands for no variable and takes no part in the liveness kept here. The
        // capacity test avoids clearing a bit the set does not hold.
        if (live_.BitCapacity() > memoryBit_)
            live_.Clear(memoryBit_);
        GoRootCvm* root = block_->Last();
        while (root) {
            if (IsVisited(root))
                root = VisitStatement(root);
            else
                root = root->PrevIn(block_->First());
        }
    } while (Intersects(substituted_, blockers_));
}

// A store to the whole variable qualifies at once. For a store into a part, each load found must
// itself be partial and of the same size: a 4-byte store does not cover an 8-byte read, whose
// other bytes stay live after S.
bool GoForwardSubstitution::OverwritesWhatItReads(GoRootCvm* s, uint32_t w) const {
    GoIndExprCvm* store = StoreOf(s);
    if (!store || !store->HasVariable() || store->Variable()->Number() != w)
        return false;
    if (!GoIsPartialAccess(store, store->Variable()))
        return true;
    // A store into a part: only reads of exactly that part.
    std::vector<GoIndExprCvm*> loads;
    FindLoads(s, w, loads, s);
    if (loads.empty())
        return false;
    for (GoIndExprCvm* load : loads) {
        if (!GoIsPartialAccess(load, load->Variable()) || load->TypeSize() != store->TypeSize())
            return false;
    }
    return true;
}

// Asked before loads are replaced: if S still read v by another route, destroying v's assignment
// would leave that read without its value. The store at the root of S is a write and is skipped,
// and the listed loads are recognised by node address.
bool GoForwardSubstitution::AccessesOtherwise(GoRootCvm* s, uint32_t v,
                                              const std::vector<GoIndExprCvm*>& loads) const {
    GoRootExprCvm* holder = s->AsRootExpr();
    GoExprCvm* expression = holder ? holder->Expression() : nullptr;
    if (!expression)
        return false;
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access || node->AsCall() || !access->HasVariable() ||
            access->Variable()->Number() != v || (node == expression && node->Kind() == K::kStore))
            continue;
        if (std::find(loads.begin(), loads.end(), access) == loads.end())
            return true;
    }
    return false;
}

// S is the reader and stays in place while t climbs from it towards the top of the block, handing
// over values. The result is the statement to visit next, or null when S is the first of the
// block. It has to come from here because the statements above S may be destroyed during the
// visit.
GoRootCvm* GoForwardSubstitution::VisitStatement(GoRootCvm* s) {
    GoRootCvm* first = block_->First();
    GoRootCvm* p = s->PrevIn(first);
    if (!p)
        return nullptr;
    GoStmtUseDef* sSum = Entry(s);
    if (!sSum)
        return p;

    // These two sets describe the statements strictly between t and S. A value can move down from
    // t to S when none of them writes what it reads and none reads what t defines.
    definedBetween_.ClearAll(Bits());
    usedBetween_.ClearAll(Bits());
    // What S reads and nothing later needs. For `y = a + b` with b still live afterwards, this
    // leaves a alone.
    lastUses_ = sSum->used;
    lastUses_.Subtract(live_);
    GoIndExprCvm* sStore = StoreOf(s);
    if (sStore && sStore->HasVariable()) {
        uint32_t w = sStore->Variable()->Number();
        // In `w = w + 1` the variable is live after S, yet its old value dies here, so the
        // subtraction above removed w too early. It comes back if S has one load of w and
        // overwrites what that load reads.
        if (w < memoryBit_ && sSum->used.Test(w)) {
            std::vector<GoIndExprCvm*> loads;
            FindLoads(s, w, loads, s);
            if (loads.size() == 1 && OverwritesWhatItReads(s, w))
                lastUses_.Set(w);
        }
    }
    // A variable that a call or an unresolved access in S may also touch has to keep its
    // assignment in memory, so it is no candidate.
    if (sSum->readsLoadedOtherwise)
        lastUses_.Subtract(LoadedAlsoOtherwise(s));

    bool changed = false;
    GoRootCvm* t = p;
    // Stops at the top of the block or as soon as no variable is left whose definition is wanted.
    while (t && t->Kind() != K::kLabel && t->Kind() != K::kEnter && !lastUses_.IsEmpty()) {
        GoStmtUseDef* tSum = Entry(t);
        if (!tSum) {
            t = t->PrevIn(first);
            continue;
        }
        // The variable has no defined value between the mark and S, so any value will do for the
        // read. Non-integer loads are left alone. The constant takes the type of the load, so the
        // parent node sees the type it had before.
        if (IsUndefine(t)) {
            GoIndExprCvm* mark = t->AsRootExpr()->Expression()->AsIndExpr();
            if (mark->HasVariable() && lastUses_.Test(mark->Variable()->Number())) {
                std::vector<GoIndExprCvm*> loads;
                FindLoads(s, mark->Variable()->Number(), loads, t);
                for (GoIndExprCvm* load : loads) {
                    if (!load->Type()->AsInteger())
                        continue;
                    GoExprCvm* zero = GoCvm::NewConstInt64(0, 0, load->Type());
                    load->ReplaceWith(zero);
                    GoForwarding::DeleteTree(load);
                    changed = true;
                }
            }
        } else if (!tSum->hasSideEffects) {
            // Three cases: t writes through an address that names no variable, t defines a
            // variable that S reads for the last time, or t writes some other variable and may be
            // a copy of one that S reads for the last time.
            GoIndExprCvm* tStore = StoreOf(t);
            if (!tStore || !tStore->HasVariable()) {
                changed |= CoalesceStore(s, t, *tSum);
            } else if (tStore->Variable()->Number() < memoryBit_ &&
                       lastUses_.Test(tStore->Variable()->Number())) {
                GoRootCvm* before = nullptr;
                // On success t is gone, so the walk resumes at the statement that stood before it.
                // The bookkeeping below is skipped because t no longer lies between anything and
                // S.
                if (SubstituteDefinition(tStore, s, t, *sSum, *tSum, before)) {
                    changed = true;
                    t = before;
                    continue;
                }
            } else {
                changed |= CoalesceCopy(s, t, *tSum);
            }
        }
        // T stays. What it defines hides earlier definitions from S, and what it reads still needs
        // its own earlier definition, so neither remains a last use. The summary is current even
        // after a coalescing changed what t reads.
        lastUses_.Subtract(tSum->defined);
        definedBetween_.UnionWith(tSum->defined);
        usedBetween_.UnionWith(tSum->used);
        lastUses_.Subtract(tSum->used);
        t = t->PrevIn(first);
    }

    // The walk reached the top with values still wanted, so they come from other blocks. A
    // successful merge destroys S, hence the immediate return without simplifying it or updating
    // live_.
    if (!lastUses_.IsEmpty()) {
        if (GoRootCvm* before = MergeAtJoin(s, t, *sSum))
            return before;
        // The call stands first because `||` would skip it once an earlier step had already
        // changed S.
        if (SubstituteIncoming(s, t) || changed)
            Simplify(s);
    } else if (changed) {
        Simplify(s);
    }

    // The tree may have been rewritten since sStore was read, so it is looked up again. The store
    // ends the life of a wholly written variable before the reads are added: for `w = w + 1`, w is
    // cleared and then set again. A partial store ends nothing, since the other bytes keep their
    // value.
    sStore = StoreOf(s);
    if (sStore && sStore->HasVariable() && sStore->Variable()->Number() < memoryBit_ &&
        !GoIsPartialAccess(sStore, sStore->Variable()))
        live_.Clear(sStore->Variable()->Number());
    live_.UnionWith(sSum->used);
    live_.Clear(memoryBit_);
    // Asked again instead of returning p, which may have been destroyed.
    return s->PrevIn(block_->First());
}

// Moves the value of t into the loads of v in S and destroys t. When it returns false, nothing has
// been moved; on success `before` is where the caller goes on.
bool GoForwardSubstitution::SubstituteDefinition(GoIndExprCvm* store, GoRootCvm* s, GoRootCvm* t,
                                                 GoStmtUseDef& sSum, GoStmtUseDef& tSum,
                                                 GoRootCvm*& before) {
    uint32_t v = store->Variable()->Number();
    if (!CanSubstitute(v, t) || LargerThan(s, kStatementNodeLimit))
        return false;
    // For `a = x + 1; x = 5; return a`, x is in definedBetween_, and moving the sum down would
    // read 5 instead of the old x.
    if (Intersects(tSum.used, definedBetween_) || Intersects(tSum.defined, usedBetween_))
        return false;
    std::vector<GoIndExprCvm*> loads;
    FindLoads(s, v, loads, t);
    if (loads.empty() || AccessesOtherwise(s, v, loads))
        return false;
    if (!ReplaceLoads(loads, t, s, store->Type(), v))
        return false;

    // Both the neighbour and the used set are taken before Destroy, which frees t and erases the
    // entry that tSum refers to.
    before = t->PrevIn(block_->First());
    GeBitVector tUsed = tSum.used;
    Destroy(t);
    lastUses_.Clear(v);
    // S now reads the inputs of the moved value. Those not needed after S and not rewritten on the
    // way become last uses in turn, which lets a chain of temporaries collapse in one visit.
    tUsed.Subtract(live_);
    tUsed.Subtract(definedBetween_);
    lastUses_.UnionWith(tUsed);
    GoIndExprCvm* sStore = StoreOf(s);
    // The moved value may have brought in a read of the variable S stores: `t = w * 2; w = t + 1`
    // becomes `w = w * 2 + 1`. The old w then dies in S although w is live after it.
    if (sStore && sStore->HasVariable()) {
        uint32_t w = sStore->Variable()->Number();
        if (w < memoryBit_ && sSum.used.Test(w) && !definedBetween_.Test(w) &&
            !usedBetween_.Test(w) && OverwritesWhatItReads(s, w))
            lastUses_.Set(w);
    }
    // WalkBlock compares this with blockers_ to decide on another round.
    substituted_.Set(v);
    return true;
}

// All or nothing: the checks and the clones come first, and the tree of S changes once nothing can
// fail any more. The assignment t keeps its own value; the caller destroys it. SubstituteIncoming
// uses this too, with t in another block.
bool GoForwardSubstitution::ReplaceLoads(const std::vector<GoIndExprCvm*>& loads, GoRootCvm* t,
                                         GoRootCvm* s, PaType* storeType, uint32_t v) {
    GoIndExprCvm* store = StoreOf(t);
    GoExprCvm* value = store ? store->Op2() : nullptr;
    if (!value)
        return false;
    // When t writes just a part of v, each load must have the same address expression as the
    // store, or it would read bytes that t did not write.
    bool partial = GoIsPartialAccess(store, varTab_.At(v));
    bool scalarStore = storeType->AsScalar() != nullptr;
    for (GoIndExprCvm* load : loads) {
        if (partial && !load->Op1()->Equals(store->Op1()))
            return false;
        if (!GoTypesEquivalent(load->Type(), storeType) ||
            (load->Type()->AsScalar() != nullptr) != scalarStore)
            return false;
    }
    // A computed value is not duplicated.
    if (loads.size() != 1 && value->Kind() != K::kLoad)
        return false;
    // An aggregate is copied piece by piece: its source must not overlap
    // what S writes.
    const GoStmtUseDef* sEntry = Entry(s);
    const GoStmtUseDef* tEntry = Entry(t);
    if (!scalarStore && (!sEntry || !tEntry || Intersects(sEntry->defined, tEntry->used)))
        return false;
    std::vector<GoExprCvm*> copies;
    for (size_t i = 0; i < loads.size(); ++i) {
        GoExprCvm* copy = value->Clone(maker_);
        if (!copy) {
            for (GoExprCvm* made : copies)
                GoForwarding::DeleteTree(made);
            return false;
        }
        copies.push_back(copy);
    }
    for (size_t i = 0; i < loads.size(); ++i) {
        loads[i]->ReplaceWith(copies[i]);
        GoForwarding::DeleteTree(loads[i]);
    }
    GoStmtUseDef* sSum = Entry(s);
    const GoStmtUseDef* tSum = Entry(t);
    // Clearing v before adding t's reads matters when the value reads v itself: after `v = v + 1`
    // moves into S, S still reads v, now the older one.
    if (sSum && tSum) {
        sSum->used.Clear(v);
        sSum->used.UnionWith(tSum->used);
        sSum->readsLoadedOtherwise |= tSum->readsLoadedOtherwise;
    }
    return true;
}

// Besides answering, this records in blockers_ the temporaries that stand in the way of a declared
// variable. For `count = tmp + 1`, with count declared and tmp not, it answers false and notes
// tmp.
bool GoForwardSubstitution::CanSubstitute(uint32_t v, GoRootCvm* t) {
    GoVar* variable = varTab_.At(v);
    if (!variable)
        return false;
    // An assignment through a pointer writes memory that others may read:
    // it never goes away.
    if (variable->IsIndirect())
        return false;
    auto* common = (variable ? variable->AsCommon() : nullptr);
    if ((common && common->IsSingleFunction()) || !variable->Symbol())
        return true;
    // A declared variable waits while its value reads a temporary that may
    // itself be substituted away.
    GoIndExprCvm* store = StoreOf(t);
    GoExprCvm* value = store ? store->Op2() : nullptr;
    if (!value)
        return true;
    bool answer = true;
    for (GoCvm* node = value->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (node->Kind() != K::kLoad)
            continue;
        GoIndExprCvm* load = node->AsIndExpr();
        if (!load->HasVariable())
            continue;
        GoVar* w = load->Variable();
        if (!w->IsIndirect() && !w->Symbol()) {
            // The scan goes on after the first hit, so that the substitution of any of these
            // temporaries brings another round.
            blockers_.Set(w->Number());
            answer = false;
        }
        if (node == value)
            break;
    }
    return answer;
}

// Set a gathers what calls and loads without a known variable may touch, set b what S loads by
// name; the result is their overlap. For `x + g()` where the call may use x, the result holds x.
// Without data flow, a call or an unresolved load counts as touching everything.
GeBitVector GoForwardSubstitution::LoadedAlsoOtherwise(GoRootCvm* s) {
    GeBitVector a;
    GeBitVector b;
    a.ClearAll(Bits());
    b.ClearAll(Bits());
    GoRootExprCvm* holder = s->AsRootExpr();
    GoExprCvm* expression = holder ? holder->Expression() : nullptr;
    if (!expression)
        return a;
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        int32_t kind = node->Kind();
        if (GoScalarTree::IsCall(kind)) {
            GeBitVector uses;
            GeBitVector defs;
            bool unknown = false;
            if (dataFlow_)
                node->ApplyDataFlow(*dataFlow_, uses, defs, unknown);
            else
                uses.SetAll(Bits());
            a.UnionWith(uses);
            a.UnionWith(defs);
        } else if (kind == K::kLoad || kind == K::kDependentLoadMoved) {
            GoIndExprCvm* access = node->AsIndExpr();
            if (access->HasVariable()) {
                b.Set(access->Variable()->Number());
            } else if (dataFlow_) {
                GeBitVector aliased;
                access->TouchedSet(aliased, *dataFlow_);
                a.UnionWith(aliased);
            } else {
                a.SetAll(Bits());
            }
        }
    }
    a.IntersectWith(b);
    return a;
}

// The variable that t reads, or -1. With several bits in the used set, the answer is still clear
// if the stored value is a plain load of a variable without a symbol. The signed 64-bit result
// leaves room for -1 beside the unsigned numbers.
int64_t GoForwardSubstitution::SingleReadVariable(GoRootCvm* t, const GoStmtUseDef& tSum) {
    int64_t answer = -1;
    if (tSum.used.Count() == 1) {
        answer = *tSum.used.Begin();
    } else if (tSum.used.Count() > 1) {
        GoIndExprCvm* store = StoreOf(t);
        GoExprCvm* value = store ? store->Op2() : nullptr;
        GoIndExprCvm* load = value && value->Kind() == K::kLoad ? value->AsIndExpr() : nullptr;
        if (load && load->HasVariable() && !load->Variable()->Symbol())
            answer = load->Variable()->Number();
    }
    // The memory bit names no variable.
    return answer >= 0 && static_cast<uint32_t>(answer) < memoryBit_ ? answer : -1;
}

// Turns `a = e; c = a; ... a ...` into `c = e; ... c ...`, where the last statement is S. The
// variable a disappears although it had two readers, which SubstituteDefinition could not manage.
bool GoForwardSubstitution::CoalesceCopy(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& tSum) {
    int64_t a = SingleReadVariable(t, tSum);
    if (a < 0 || !lastUses_.Test(static_cast<uint32_t>(a)))
        return false;
    GoIndExprCvm* store = StoreOf(t);
    if (!store || !store->Op2() || store->Op2()->Kind() != K::kLoad || !store->HasVariable())
        return false;
    GeBitVector x;
    if (dataFlow_)
        store->TouchedSet(x, *dataFlow_);
    else
        x.SetAll(Bits());
    // S will read the destination of t in place of a, so that destination must still hold t's
    // value when S runs.
    x.Set(store->Variable()->Number());
    if (Intersects(x, definedBetween_) || Intersects(x, usedBetween_))
        return false;
    if (!RetargetDefinition(t, s, static_cast<uint32_t>(a), definedBetween_))
        return false;
    lastUses_.Clear(static_cast<uint32_t>(a));
    return true;
}

// The counterpart of CoalesceCopy for a store through an address: `a = e; *p = a; ... a ...`
// becomes `*p = e; ... *p ...`. The copied variable must have no symbol.
bool GoForwardSubstitution::CoalesceStore(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& tSum) {
    GoIndExprCvm* store = StoreOf(t);
    GoExprCvm* value = store ? store->Op2() : nullptr;
    GoIndExprCvm* load = value && value->Kind() == K::kLoad ? value->AsIndExpr() : nullptr;
    if (!load || !load->HasVariable() || load->Variable()->Symbol())
        return false;
    int64_t a = SingleReadVariable(t, tSum);
    if (a < 0 || !lastUses_.Test(static_cast<uint32_t>(a)))
        return false;
    if (Intersects(tSum.defined, definedBetween_) || Intersects(tSum.defined, usedBetween_))
        return false;
    if (!RetargetDefinition(t, s, static_cast<uint32_t>(a), definedBetween_))
        return false;
    lastUses_.Clear(static_cast<uint32_t>(a));
    return true;
}

// Looks above t for the definition u of a, moves its value into t and lets S load from where t
// stores. The set definedSoFar is passed by value because it grows during the climb, and the
// caller's definedBetween_ must not.
bool GoForwardSubstitution::RetargetDefinition(GoRootCvm* t, GoRootCvm* s, uint32_t a,
                                               GeBitVector definedSoFar) {
    GoRootCvm* first = block_->First();
    for (GoRootCvm* u = t->PrevIn(first); u && u->Kind() != K::kLabel && u->Kind() != K::kEnter;
         u = u->PrevIn(first)) {
        GoStmtUseDef* uSum = Entry(u);
        if (!uSum)
            continue;
        GoIndExprCvm* uStore = StoreOf(u);
        // Here u must write a, all of it, and nothing else, and what its value reads must not have
        // been written by the statements collected so far.
        if (uSum->defined.Count() == 1 && !uSum->hasSideEffects && !IsUndefine(u) && uStore &&
            uStore->Op2() && *uSum->defined.Begin() == a && uStore->HasVariable() &&
            uStore->Variable()->Number() == a && !GoIsPartialAccess(uStore, uStore->Variable()) &&
            CanSubstitute(a, u) && !Intersects(uSum->used, definedSoFar)) {
            GoExprCvm* v = uStore->Op2();
            GoIndExprCvm* l1 = SingleLoad(t, a);
            GoIndExprCvm* l2 = SingleLoad(s, a);
            GoStmtUseDef* tSum = Entry(t);
            GoStmtUseDef* sSum = Entry(s);
            GoIndExprCvm* tStore = StoreOf(t);
            // An aggregate is copied piece by piece, so t must not write over what u's value
            // reads.
            bool overlaps = !v->Type()->AsScalar() && tSum && Intersects(tSum->defined, uSum->used);
            if (l1 && l1->Type()->IsIdentical(v->Type()) && l2 && !overlaps &&
                l2->Type()->IsIdentical(v->Type()) && tSum && sSum && tStore &&
                !Intersects(tSum->used, definedSoFar) && !AccessesOtherwise(t, a, {l1}) &&
                !AccessesOtherwise(s, a, {l2})) {
                // The address is cloned first because this is the one step that can fail; until
                // then no tree has changed.
                GoExprCvm* address = tStore->Op1()->Clone(maker_);
                if (!address)
                    return false;
                GoExprCvm* n = GoCvm::NewLoadLike(tStore->Type(), address, tStore);
                l2->ReplaceWith(n);
                GoForwarding::DeleteTree(l2);
                // S now reads through t's destination, so it gains what t defines and what t reads
                // for its address, and loses a.
                sSum->used.UnionWith(tSum->used);
                sSum->used.UnionWith(tSum->defined);
                sSum->used.Clear(a);
                sSum->readsLoadedOtherwise |= tSum->readsLoadedOtherwise;
                // The value is moved rather than cloned. It has to be cut loose first, or
                // destroying u would free it along with its old store.
                v->CutSelf();
                l1->ReplaceWith(v);
                GoForwarding::DeleteTree(l1);
                // Cleared before u's reads are added, so that a value such as `a + 1` keeps its
                // read of the older a.
                tSum->used.Clear(a);
                tSum->used.UnionWith(uSum->used);
                tSum->readsLoadedOtherwise |= uSum->readsLoadedOtherwise;
                Destroy(u);
                return true;
            }
        }
        // A definition of a that could not move hides every earlier one.
        if (uSum->used.Test(a) || uSum->defined.Test(a))
            return false;
        // This statement stays, so a value found further up would have to move down past its
        // writes.
        definedSoFar.UnionWith(uSum->defined);
    }
    return false;
}
