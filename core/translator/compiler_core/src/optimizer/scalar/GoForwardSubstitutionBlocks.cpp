// Forward substitution across blocks: the candidates that leave each block,
// the substitution of an incoming assignment into the block that reads it
// last, and the merge of a copy or a single-bit insert at a join into the
// predecessors.

#include "optimizer/scalar/GoForwardSubstitution.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/scalar/GoForwardingSupport.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <bit>

namespace {

using K = GoCvmConstants;

bool Intersects(const GeBitVector& a, const GeBitVector& b) {
    return !a.Intersection(b).IsEmpty();
}

using GoScalarTree::IsUndefine;

GoIndExprCvm* StoreOf(GoRootCvm* root) { return GoScalarTree::StatementStore(root); }

// Advances the iterator only while another successor is due, so Next is not called after the last
// one.
std::vector<GoBasicBlock*> Successors(const GoBasicBlock* block) {
    std::vector<GoBasicBlock*> out;
    int count = block->Successors();
    GoSuccessorIterator it(block);
    GoBasicBlock* s = it.Current();
    for (int i = 0; i < count && s; ++i) {
        out.push_back(s);
        if (i + 1 < count)
            s = it.Next();
    }
    return out;
}

} // namespace

// Empty for a block without a label, which the callers take as nothing to merge.
std::vector<GoBasicBlock*> GoForwardSubstitution::Predecessors() const {
    std::vector<GoBasicBlock*> out;
    if (!block_->Label())
        return out;
    GoPredecessorIterator it(block_);
    for (GoBasicBlock* p = it.Current(); p; p = it.Next())
        out.push_back(p);
    return out;
}

// Keeps the candidates on which all predecessors agree. If one of them has no entry yet or hands
// on nothing, the block receives nothing.
void GoForwardSubstitution::MergeIncoming() {
    Candidates& in = outgoing_[block_];
    in.clear();
    if (block_->Number() == 0 || !dataFlow_)
        return;
    std::vector<GoBasicBlock*> predecessors = Predecessors();
    if (predecessors.empty())
        return;
    for (GoBasicBlock* p : predecessors) {
        auto found = outgoing_.find(p);
        if (found == outgoing_.end() || found->second.empty())
            return;
    }
    // Starts from the first predecessor's candidates, without those whose variable is dead here;
    // the loop below can then only remove entries.
    for (const auto& [v, candidate] : outgoing_[predecessors.front()]) {
        if (!dataFlow_->IsDeadAtStart(block_, v))
            in[v] = candidate;
    }
    for (size_t i = 1; i < predecessors.size() && !in.empty(); ++i) {
        const Candidates& other = outgoing_[predecessors[i]];
        for (auto it = in.begin(); it != in.end();) {
            // A match means the same assignment, not just the same variable. Two predecessors that
            // each assign v by a statement of their own do not agree here; MergeAtJoin looks at
            // that case through their outgoing_ entries.
            auto match = other.find(it->first);
            if (match == other.end() || !(match->second == it->second))
                it = in.erase(it);
            else
                ++it;
        }
    }
    // A copy is kept because outgoing_ changes during the walk and in CollectCandidates, while
    // OnlyReachesHere later asks what the block was given.
    if (!in.empty())
        received_[block_] = in;
}

// False for null. CollectCandidates uses this to estimate how many registers a move would tie up.
bool GoForwardSubstitution::IsRegisterCandidate(const GoVar* variable) {
    return variable && !variable->MayBeAliased(false) && variable->IsLocal();
}

// Only successors where g is live count. If g is live in both arms of a branch, the result is
// their common post-dominator; if it is live in one arm, that arm's block itself. Null when no
// successor needs g or when the paths have no common post-dominator.
GoBasicBlock* GoForwardSubstitution::SuccessorJoin(uint32_t g) {
    GoBasicBlock* result = nullptr;
    for (GoBasicBlock* s : Successors(block_)) {
        if (dataFlow_->IsDeadAtStart(s, g))
            continue;
        if (!result) {
            result = s;
            continue;
        }
        result = GoBasicBlock::CommonPostDominator(result, s);
        if (!result)
            return nullptr;
    }
    return result;
}

// Runs backward, so the two sets hold what the statements below the current one write and read.
// That suffices to judge in one pass whether an assignment still holds, unread, at the end of the
// block.
void GoForwardSubstitution::CollectCandidates() {
    if (!dataFlow_)
        return;
    GeBitVector definedAfter;
    GeBitVector usedAfter;
    definedAfter.ClearAll(Bits());
    usedAfter.ClearAll(Bits());
    int count = 0;
    bool nonAssignment = false;
    Candidates fresh;
    GoRootCvm* first = block_->First();
    for (GoRootCvm* root = block_->Last(); root; root = root->PrevIn(first)) {
        int32_t kind = root->Kind();
        // An undefine mark hides earlier assignments to its variable, but it does not count as a
        // statement for the single-assignment test at the end.
        if (IsUndefine(root)) {
            if (const GoStmtUseDef* sum = Entry(root))
                definedAfter.UnionWith(sum->defined);
            continue;
        }
        // Inline assembler counts as a statement that reads and writes
        // everything.
        if (kind != K::kJumpIfTrue && kind != K::kSwitch && kind != K::kReturnValue &&
            kind != K::kExprStatement && kind != K::kAsm)
            continue;
        GoStmtUseDef* sum = Entry(root);
        // Statements that have no summary at this point get one now, since the tests and the sets
        // below depend on it.
        if (!sum) {
            Summarize(root);
            sum = Entry(root);
        }
        GoIndExprCvm* store = StoreOf(root);
        if (store && store->Op2() && store->HasVariable() && store->OffsetKnown() &&
            store->Offset() == 0 && !sum->hasSideEffects) {
            uint32_t g = store->Variable()->Number();
            GoBasicBlock* join = nullptr;
            // An assignment through a pointer stays where it is.
            if (g < memoryBit_ && !store->Variable()->IsIndirect() &&
                !dataFlow_->IsDeadAtEnd(block_, g) && !definedAfter.Test(g) && !usedAfter.Test(g) &&
                (join = SuccessorJoin(g)) != nullptr) {
                // For `g = a + 1; a = 2` the assignment to g is not stable: evaluated in a later
                // block, it would see the new a.
                bool stable = !Intersects(sum->used, definedAfter);
                // Moving the assignment out keeps its inputs alive instead of
                // the variable: not when that holds more registers.
                int j = IsRegisterCandidate(store->Variable()) ? -1 : 0;
                // Starting at -1 for a variable that could sit in a register, each such input that
                // dies in this block adds one. `g = a + b` gives 0 and qualifies if just a dies
                // here, but gives 1 and is rejected if both do. For a g kept elsewhere the count
                // starts at 0, so a single dying input is enough to reject it.
                for (uint32_t u : sum->used) {
                    if (u >= memoryBit_)
                        break;
                    if (IsRegisterCandidate(varTab_.At(u)) && dataFlow_->IsDeadAtEnd(block_, u))
                        ++j;
                }
                if (j < 1)
                    fresh[g] = GoSubstitutionCandidate{root, join, stable, block_->Loop()};
            }
        }
        // Added after the tests, since a statement's own reads and writes must not count against
        // it.
        definedAfter.UnionWith(sum->defined);
        usedAfter.UnionWith(sum->used);
        ++count;
        if (kind != K::kExprStatement)
            nonAssignment = true;
    }

    // What is left here came in from the predecessors. It passes through if the block neither
    // reads nor writes the variable, writes none of the value's inputs, and the variable is still
    // live at the end.
    Candidates& out = outgoing_[block_];
    for (auto it = out.begin(); it != out.end();) {
        uint32_t v = it->first;
        const GoStmtUseDef* d = Entry(it->second.statement);
        bool keep = d && !definedAfter.Test(v) && !usedAfter.Test(v) && it->second.stable &&
                    !dataFlow_->IsDeadAtEnd(block_, v) && !Intersects(d->used, definedAfter);
        it = keep ? std::next(it) : out.erase(it);
    }
    for (auto& [g, candidate] : fresh) {
        candidate.join = SuccessorJoin(g);
        if (candidate.join)
            out[g] = candidate;
    }
    // The full set of variables the block writes or reads; a later merge at a join uses it to see
    // whether the target of the merge is touched here.
    GeBitVector& touched = referenced_[block_];
    touched = definedAfter;
    // Statements of other kinds, such as a plain jump, are not counted, so a block with one
    // assignment and a jump still qualifies.
    touched.UnionWith(usedAfter);
    if (count == 1 && !nonAssignment)
        singleAssignmentBlocks_.insert(block_);
}

// Follows the successors from the origin and stops a path at the current block or where v is dead.
// Each other block must have received this very statement and passed it on. If a branch leads to a
// block that reads v, that block did not pass it on, and the answer is false. The seen set keeps
// loops from running forever.
bool GoForwardSubstitution::OnlyReachesHere(uint32_t v, const GoSubstitutionCandidate& candidate) {
    GoBasicBlock* origin = candidate.statement->Block();
    if (!origin)
        return false;
    std::vector<GoBasicBlock*> work = Successors(origin);
    std::set<GoBasicBlock*, BlockLess> seen;
    while (!work.empty()) {
        GoBasicBlock* x = work.back();
        work.pop_back();
        if (!seen.insert(x).second || x == block_ || dataFlow_->IsDeadAtStart(x, v))
            continue;
        // A block not processed yet has no entries, so nothing is known about its reads and the
        // move is refused.
        auto in = received_.find(x);
        auto out = outgoing_.find(x);
        if (in == received_.end() || out == outgoing_.end())
            return false;
        auto got = in->second.find(v);
        auto passed = out->second.find(v);
        if (got == in->second.end() || got->second.statement != candidate.statement ||
            passed == out->second.end() || passed->second.statement != candidate.statement)
            return false;
        for (GoBasicBlock* s : Successors(x))
            work.push_back(s);
    }
    return true;
}

// Applies when the climb in VisitStatement ended at the block's label, so no statement of this
// block defines what is still wanted.
bool GoForwardSubstitution::SubstituteIncoming(GoRootCvm* s, GoRootCvm* t) {
    if (!t || t->Kind() != K::kLabel || !dataFlow_)
        return false;
    // The numbers are copied first because Destroy and the erase below remove entries from the
    // same map while the loop runs.
    std::vector<uint32_t> variables;
    for (const auto& [v, candidate] : outgoing_[block_])
        variables.push_back(v);
    bool changed = false;
    for (uint32_t v : variables) {
        Candidates& in = outgoing_[block_];
        auto found = in.find(v);
        if (found == in.end())
            continue;
        // A copy, since destroying the statement also removes the map entry.
        GoSubstitutionCandidate c = found->second;
        // The block must post-dominate the join, and it must lie in the same loop as the
        // assignment, so that a value computed once outside a loop is not moved to where it is
        // computed on each round.
        if (!c.join || !GoBasicBlock::PostDominates(block_, c.join) || block_->Loop() != c.loop ||
            !lastUses_.Test(v))
            continue;
        GoRootCvm* d = c.statement;
        GoStmtUseDef* dSum = Entry(d);
        GoIndExprCvm* dStore = StoreOf(d);
        if (!dSum || !dStore || !CanSubstitute(v, d) || !c.stable)
            continue;
        // The statements between the label and S must leave the value's inputs alone, the same
        // rule as for a move within the block.
        if (Intersects(dSum->used, definedBetween_) || Intersects(dSum->defined, usedBetween_))
            continue;
        std::vector<GoIndExprCvm*> loads;
        FindLoads(s, v, loads, d);
        if (loads.empty() || AccessesOtherwise(s, v, loads) || !OnlyReachesHere(v, c))
            continue;
        if (!ReplaceLoads(loads, d, s, dStore->Type(), v))
            continue;
        // Taken before Destroy, which erases the summary that dSum points to.
        GeBitVector dUsed = dSum->used;
        Destroy(d);
        // The recorded liveness between the two blocks no longer holds: v is gone there and the
        // value's inputs live longer.
        function_.MarkDataFlowStale();
        lastUses_.Clear(v);
        dUsed.Subtract(live_);
        dUsed.Subtract(definedBetween_);
        lastUses_.UnionWith(dUsed);
        substituted_.Set(v);
        outgoing_[block_].erase(v);
        changed = true;
    }
    return changed;
}

// A mark without a summary counts as naming v, since it cannot be ruled out.
bool GoForwardSubstitution::UndefinesInBlock(GoBasicBlock* p, uint32_t v) const {
    for (GoCvmList::Iterator it = p->Begin(); it.current; p->IteratorNext(it)) {
        if (!IsUndefine(it.current))
            continue;
        const GoStmtUseDef* sum = Find(it.current);
        if (!sum || sum->defined.Test(v))
            return true;
    }
    return false;
}

// Judged by the pointee type of the address operand; null or an access without an address gives
// false.
bool GoForwardSubstitution::IsVolatileAccess(const GoExprCvm* access) {
    return access && access->Op1() && GoScalarTree::PointsToVolatile(access->Op1()->Type());
}

// Accepts `d = c` and `d = (T)c`, with at most one cast around the load. Anything computed gives
// false.
bool GoForwardSubstitution::IsNonVolatileLoadCopy(const GoExprCvm* e) {
    const GoExprCvm* value = e && e->Kind() == K::kStore ? e->Op2() : nullptr;
    if (!value)
        return false;
    if (value->Kind() == K::kLoad)
        return !IsVolatileAccess(value);
    return value->Kind() == K::kCast && value->Op1() && value->Op1()->Kind() == K::kLoad &&
           !IsVolatileAccess(value->Op1());
}

// Asks whether R, the assignment to c in p, can write d directly in place of the copy E at the
// join. Changes nothing, so the caller can ask all predecessors before touching one.
bool GoForwardSubstitution::PredecessorCopyOk(GoBasicBlock* p, uint32_t c, uint32_t d,
                                              GoIndExprCvm* e) {
    // With a second successor, the redirected assignment would also run on a path that does not
    // lead to the join.
    if (p->Successors() != 1)
        return false;
    auto out = outgoing_.find(p);
    if (out == outgoing_.end())
        return false;
    auto found = out->second.find(c);
    if (found == out->second.end())
        return false;
    // A candidate may merely pass through p from an earlier block; the block test accepts R only
    // if it stands in p itself.
    GoRootCvm* r = found->second.statement;
    GoIndExprCvm* rStore = StoreOf(r);
    if (!rStore || !rStore->Op2() || IsVolatileAccess(rStore) || r->Block() != p)
        return false;
    const GoExprCvm* value = e->Op2();
    const GoExprCvm* load = value;
    // A cast in the copy is allowed only when R stores a constant; without a cast, the types of
    // the two stores must be identical.
    if (value->Kind() == K::kCast) {
        if (!rStore->Op2()->AsConst())
            return false;
        load = value->Op1();
    } else if (!rStore->Type()->IsIdentical(e->Type())) {
        return false;
    }
    // The copy reads exactly what R stored.
    if (!load->Op1()->Equals(rStore->Op1()) || !load->Type()->IsIdentical(rStore->Type()))
        return false;
    // If p reads or writes d, assigning it at R could change what those statements see or be
    // overwritten. The exception is a block whose one counted statement is R itself. A block
    // without an entry is treated as touching d.
    auto touched = referenced_.find(p);
    bool dTouched = touched == referenced_.end() || touched->second.Test(d);
    return !dTouched || (singleAssignmentBlocks_.count(p) && !UndefinesInBlock(p, d));
}

// Rewrites `c = value` in p as `d = value`. The function owns the address and frees it if there is
// no candidate to rewrite.
void GoForwardSubstitution::RetargetPredecessor(GoBasicBlock* p, uint32_t c, GoIndExprCvm* e,
                                                GoExprCvm* address) {
    Candidates& out = outgoing_[p];
    auto found = out.find(c);
    if (found == out.end()) {
        GoForwarding::DeleteTree(address);
        return;
    }
    GoRootCvm* r = found->second.statement;
    out.erase(found);
    GoIndExprCvm* rStore = StoreOf(r);
    GoExprCvm* value = rStore->Op2();
    // Cut loose so that the value survives when the old store is deleted.
    value->CutSelf();
    // A cast on the copy moves along and is applied to the value, keeping its mark byte.
    if (const GoExprConcreteCvm* cast = dynamic_cast<const GoExprConcreteCvm*>(e->Op2());
        cast && cast->Kind() == K::kCast)
        value = GoCvm::NewCast(value, e->Type(), cast->MarkByte());
    GoExprCvm* store = GoCvm::NewStoreLike(e->Type(), address, value, e);
    rStore->ReplaceWith(store);
    GoForwarding::DeleteTree(rStore);
    // R lives on but assigns another variable now, so candidates naming it are dropped and its
    // summary is built anew.
    ForgetCandidates(r);
    summaries_.erase(r);
    Summarize(r);
}

// Recognises `x = (x & m1) | ((d << f) & m2)`, where m1 clears one bit and m2 selects the same
// bit, and returns the load of d. Null for any other shape.
GoIndExprCvm* GoForwardSubstitution::MatchBitInsert(GoExprCvm* e, uint32_t d) {
    GoExprCvm* value = e && e->Kind() == K::kStore ? e->Op2() : nullptr;
    if (!value || value->Kind() != K::kOr)
        return nullptr;
    GoExprCvm* left = value->Op1();
    GoExprCvm* right = value->Op2();
    int64_t m1 = 0;
    int64_t m2 = 0;
    if (!left || !right || left->Kind() != K::kAnd || right->Kind() != K::kAnd ||
        !GoScalarTree::IntegerConstant(left->Op2(), m1) ||
        !GoScalarTree::IntegerConstant(right->Op2(), m2))
        return nullptr;
    // The masks are compared within the width of the store. A shift by 64 would be undefined, so
    // the full mask is a separate case. For an 8-bit store with m1 = 0xFB, the cleared set is 0x04
    // and f is 2, so m2 must be 4 and the shift count 2.
    uint64_t width = e->TypeSize() * 8;
    uint64_t mask = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    uint64_t cleared = ~static_cast<uint64_t>(m1) & mask;
    if (std::popcount(cleared) != 1)
        return nullptr;
    int f = std::countr_zero(cleared);
    if ((static_cast<uint64_t>(m2) & mask) != (uint64_t{1} << f))
        return nullptr;
    GoExprCvm* a = left->Op1();
    // The bits kept must come from the place that is stored to, or this is not an insert into x.
    if (!a || a->Kind() != K::kLoad || !a->Op1() || !a->Op1()->Equals(e->Op1()))
        return nullptr;
    GoExprCvm* b = right->Op1();
    // Bit 0 may come without a shift; any other bit needs one by exactly f.
    if (b && b->Kind() == K::kShl) {
        int64_t count = 0;
        if (!GoScalarTree::IntegerConstant(b->Op2(), count) || count != f)
            return nullptr;
        b = b->Op1();
    } else if (f != 0) {
        return nullptr;
    }
    while (b && b->Kind() == K::kCast)
        b = b->Op1();
    GoIndExprCvm* load = b && b->Kind() == K::kLoad ? b->AsIndExpr() : nullptr;
    if (!load || !load->HasVariable() || load->Variable()->Number() != d || !load->OffsetKnown() ||
        load->Offset() != 0)
        return nullptr;
    return load;
}

// The same conditions as PredecessorCopyOk, but R must store a constant to d, and the variable p
// must not otherwise touch is x.
bool GoForwardSubstitution::PredecessorBitOk(GoBasicBlock* p, uint32_t d, uint32_t x,
                                             GoIndExprCvm* q) {
    if (p->Successors() != 1)
        return false;
    auto out = outgoing_.find(p);
    if (out == outgoing_.end())
        return false;
    auto found = out->second.find(d);
    if (found == out->second.end())
        return false;
    GoRootCvm* r = found->second.statement;
    GoIndExprCvm* rStore = StoreOf(r);
    if (!rStore || IsVolatileAccess(rStore) || r->Block() != p || !rStore->Op2() ||
        !rStore->Op2()->AsConst())
        return false;
    // The constant is exactly what the load of d reads.
    if (!q->Op1()->Equals(rStore->Op1()) || !GoTypesEquivalent(rStore->Op2()->Type(), q->Type()) ||
        !GoTypesEquivalent(rStore->Type(), q->Type()))
        return false;
    auto touched = referenced_.find(p);
    bool xTouched = touched == referenced_.end() || touched->second.Test(x);
    return !xTouched || (singleAssignmentBlocks_.count(p) && !UndefinesInBlock(p, x));
}

// Puts P's constant in the place of q inside S, clones the whole expression and then restores q. S
// ends up as it was, even if the clone fails, so the next predecessor can use the same q.
GoExprCvm* GoForwardSubstitution::BitInsertFor(GoBasicBlock* p, uint32_t d, GoRootCvm* s,
                                               GoIndExprCvm* q) {
    GoRootCvm* r = outgoing_[p][d].statement;
    GoExprCvm* constant = StoreOf(r)->Op2()->Clone(maker_);
    if (!constant)
        return nullptr;
    q->ReplaceWith(constant);
    GoExprCvm* copy = s->AsRootExpr()->Expression()->Clone(maker_);
    constant->ReplaceWith(q);
    GoForwarding::DeleteTree(constant);
    return copy;
}

// Takes ownership of the expression. The assignment to d in p gives way to the insert with the
// constant already in place.
void GoForwardSubstitution::InsertBitIntoPredecessor(GoBasicBlock* p, uint32_t d,
                                                     GoExprCvm* expression) {
    Candidates& out = outgoing_[p];
    auto found = out.find(d);
    if (found == out.end()) {
        GoForwarding::DeleteTree(expression);
        return;
    }
    GoRootCvm* r = found->second.statement;
    out.erase(found);
    GoRootCvm* statement = GoCvm::NewExprStatement(expression);
    // R marks the position, so the new statement goes in before R is destroyed; its summary
    // follows once its block is set.
    statement->InsertAfterRootOf(r);
    statement->SetBlock(p);
    Destroy(r);
    Summarize(statement);
}

// Moves S into all predecessors or into none. Null means nothing changed. On success S is
// destroyed and the result is the statement before it, which exists because the label t stands
// above S.
GoRootCvm* GoForwardSubstitution::MergeAtJoin(GoRootCvm* s, GoRootCvm* t, GoStmtUseDef& sSum) {
    if (!t || t->Kind() != K::kLabel || sSum.defined.Count() != 1)
        return nullptr;
    GoIndExprCvm* store = StoreOf(s);
    if (!store || !store->HasVariable() || !store->Op2())
        return nullptr;
    GoVar* target = store->Variable();
    GoOptimizeSettings* settings = function_.Settings();
    if (!target->IsLocal() && settings && settings->IsEnabled(24))
        return nullptr;
    if (store->OperandPointeeInfo() || IsVolatileAccess(store))
        return nullptr;
    uint32_t x = target->Number();
    if (x >= memoryBit_ || *sSum.defined.Begin() != x)
        return nullptr;
    std::vector<GoBasicBlock*> predecessors = Predecessors();
    if (predecessors.empty())
        return nullptr;
    GoRootCvm* before = s->PrevIn(block_->First());

    // The copy case: c is the one thing S reads, and it is still wanted at the label, so no
    // statement of this block defines it.
    if (sSum.used.Count() == 1 && sSum.used.Equals(lastUses_) && IsNonVolatileLoadCopy(store) &&
        store->Type()->AsScalar()) {
        uint32_t c = *sSum.used.Begin();
        uint32_t d = x;
        if (c >= memoryBit_ || definedBetween_.Test(d) || usedBetween_.Test(d))
            return nullptr;
        // Each predecessor is asked before the first is changed. Had one been rewritten and
        // another refused, S could neither stay nor go.
        for (GoBasicBlock* p : predecessors) {
            if (!PredecessorCopyOk(p, c, d, store))
                return nullptr;
        }
        // Each predecessor needs an address tree of its own. All are cloned in advance, so a
        // failure here can still be undone.
        std::vector<GoExprCvm*> addresses;
        for (size_t i = 0; i < predecessors.size(); ++i) {
            GoExprCvm* address = store->Op1()->Clone(maker_);
            if (!address) {
                for (GoExprCvm* made : addresses)
                    GoForwarding::DeleteTree(made);
                return nullptr;
            }
            addresses.push_back(address);
        }
        for (size_t i = 0; i < predecessors.size(); ++i)
            RetargetPredecessor(predecessors[i], c, store, addresses[i]);
        // S goes last because the loop above still reads its store as the pattern for the new
        // ones.
        Destroy(s);
        // The target is now live on the edges into this block and c is not, which the recorded
        // data flow does not show.
        function_.MarkDataFlowStale();
        return before;
    }

    // The bit insert reads two variables, the target x and the source d of the bit. X can be a
    // last use although it is live after S, since S overwrites what it reads.
    if (sSum.used.Count() == 2 && sSum.used.Equals(lastUses_)) {
        auto bit = sSum.used.Begin();
        uint32_t d = *bit;
        if (d == x)
            d = *++bit;
        if (d >= memoryBit_)
            return nullptr;
        GoIndExprCvm* q = MatchBitInsert(store, d);
        if (!q || definedBetween_.Test(x) || usedBetween_.Test(x))
            return nullptr;
        for (GoBasicBlock* p : predecessors) {
            if (!PredecessorBitOk(p, d, x, q))
                return nullptr;
        }
        // All expressions are built before the first insertion, because inserting destroys the
        // assignment from which a predecessor's constant is taken.
        std::vector<GoExprCvm*> made;
        for (GoBasicBlock* p : predecessors) {
            GoExprCvm* expression = BitInsertFor(p, d, s, q);
            if (!expression) {
                for (GoExprCvm* e : made)
                    GoForwarding::DeleteTree(e);
                return nullptr;
            }
            made.push_back(expression);
        }
        for (size_t i = 0; i < predecessors.size(); ++i)
            InsertBitIntoPredecessor(predecessors[i], d, made[i]);
        Destroy(s);
        function_.MarkDataFlowStale();
        return before;
    }
    return nullptr;
}
