// Post-increment addressing (see GoPostIncrement.h).

#include "optimizer/scalar/GoPostIncrement.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <set>

namespace {

// The variable a whole access names directly through its address.
GoVar* DirectWhole(const GoIndExprCvm* access) {
    // A null access, a partial one or one with a computed address gives null, so callers can hand
    // in the result of StatementStore or AsIndExpr untested.
    if (!access || !access->AccessesWholeVariable() || !access->Op1() || !access->Op1()->AsVarAddr())
        return nullptr;
    return access->Variable();
}

// The offset of a read of p: c2 when the read is the pointer of p + c2.
int64_t OffsetOf(const GoIndExprCvm* read) {
    // For *(p + 8) the result is 8, for *p it is 0. Just kPtrAdd with the read as first operand
    // counts, so an integer variable read under kAdd also gives 0.
    GoCvm* parent = read->Parent();
    int64_t value = 0;
    if (parent && parent->Kind() == GoCvm::kPtrAdd && parent->Op1() == read &&
        GoScalarTree::IntegerConstant(parent->Op2(), value))
        return value;
    return 0;
}

// p + c or pointer p plus c, with a constant c whose value fits 32 bits.
bool AddsConstant(const GoExprCvm* value, int32_t& total) {
    if (!value || (value->Kind() != GoCvm::kAdd && value->Kind() != GoCvm::kPtrAdd))
        return false;
    int64_t c = 0;
    if (!GoScalarTree::IntegerConstant(value->Op2(), c))
        return false;
    // The upper half must be zero or pure sign extension: -4 has upper half -1 and passes as -4,
    // while 1 << 32 has upper half 1 and is refused.
    int64_t high = c >> 32;
    if (high != 0 && high != -1)
        return false;
    total = static_cast<int32_t>(static_cast<uint32_t>(c));
    return true;
}

bool Tests(const GeBitVector& set, uint32_t n) {
    return set.Test(n);
}

// The number of members of the set, stopping at two.
int CountUpToTwo(const GeBitVector& set) {
    int n = 0;
    for (uint32_t bit : set) {
        (void)bit;
        // Callers only ask whether the set has exactly one member, so the second one settles the
        // answer.
        if (++n == 2)
            break;
    }
    return n;
}

} // namespace

GoPostIncrementPass::GoPostIncrementPass(GoFunction& function)
    : GoStmtUseDefs(function), control_(function.TargetControl()), maker_(function.Maker()),
      levelClass_(function.Settings()->LevelClass()) {}

// The log entry comes before the gates, so the pass is recorded even when it then does nothing.
// The data flow is marked stale after a rewrite because statements have gone and reads of p have
// become writes of it.
void GoPostIncrementPass::Run(GoFunction& function, GoConstEval&) {
    GoPassLogAdd("GoPostIncrementPass::Run");
    if (function.Settings()->LevelClass() < GoOptimizeSettings::kMedium)
        return;
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !flow->DominatorTree() || !function.DataFlow() || !function.TargetControl())
        return;
    GoPostIncrementPass pass(function);
    pass.VisitBlocks();
    if (pass.changed_)
        function.MarkDataFlowStale();
}

void GoPostIncrementPass::VisitBlocks() {
    if (!control_->SupportsAutoModify())
        return;
    GoBlockTree* top = function_.CtrlFlow()->DominatorTree();
    // Summaries must exist for the whole tree before the first block is processed. FormOne climbs
    // into predecessors, which a post-order walk reaches after the current block, and
    // CollectBefore passes over a statement without a summary as if it did not touch p.
    for (GoBlockTree* node = top->FirstPostOrder(); node; node = node->NextPostOrder(top))
        SummarizeBlock(node->Block());
    for (GoBlockTree* node = top->FirstPostOrder(); node; node = node->NextPostOrder(top))
        ProcessBlock(node->Block());
}

bool GoPostIncrementPass::Accepts(GoIndExprCvm* read, int32_t kind, int32_t step,
                                  int32_t displacement) {
    // The post-increment kinds go through MapKind before the target is asked; the add-assign kinds
    // of form 0 are passed as they are.
    int32_t target = kind == GoCvm::kPostInc || kind == GoCvm::kPostDec ? GoCvm::MapKind(kind)
                                                                         : kind;
    GoCvmRef ref;
    return control_->AcceptsAutoModify(GoCvmAdapter(read->MakeRef(ref)), target, step,
                                       displacement);
}

// Plans first and rewrites last: the forms read trees and summaries that Rewrite changes or
// deletes, so sequences are gathered over the whole block and applied after the walk. claimed_
// keeps two sequences from taking the same read in the meantime.
void GoPostIncrementPass::ProcessBlock(GoBasicBlock* block) {
    block_ = block;
    sequences_.clear();
    GoRootCvm* first = block->First();
    // Prev of the first statement is the last one, so the block is walked from its end and later
    // advances get their pick of the reads first.
    for (GoRootCvm* a = first ? first->Prev() : nullptr; a; a = a->PrevIn(first)) {
        if (a->Kind() != GoCvm::kExprStatement)
            continue;
        GoIndExprCvm* store = GoScalarTree::StatementStore(a);
        GoVar* stored = DirectWhole(store);
        const GoStmtUseDef* summary = Find(a);
        // Exactly one variable may be read: p itself in p = p + c, or t in p = t + c. A statement
        // such as p = p + n reads two and is passed over.
        if (!stored || !summary || CountUpToTwo(summary->used) != 1)
            continue;
        uint32_t p = 0;
        int32_t total = 0;
        if (AdvanceOfP(a, p, total)) {
            // The order is a preference: form 0 is tried when form 1 fails, and form 2 just for
            // statements that are not an advance of p by itself.
            if (!FormOne(a, p, total))
                FormZero(a, p, total);
            continue;
        }
        FormTwo(a);
    }
    for (Sequence& sequence : sequences_)
        Rewrite(sequence);
    sequences_.clear();
}

// The caller has already checked that the statement has a summary and a direct whole store. The
// outputs may be set even when the result is false, so they count only after true.
bool GoPostIncrementPass::AdvanceOfP(GoRootCvm* advance, uint32_t& p, int32_t& total) {
    const GoStmtUseDef* summary = Find(advance);
    GoVar* stored = DirectWhole(GoScalarTree::StatementStore(advance));
    p = stored->Number();
    if (!Tests(summary->used, p) || summary->readsLoadedOtherwise)
        return false;
    GoExprCvm* value = GoScalarTree::StatementStore(advance)->Op2();
    if (!AddsConstant(value, total))
        return false;
    // The summary has p as the sole variable read, so a load in this place is the read of p.
    if (value->Op1()->Kind() == GoCvm::kLoad)
        return true;
    // The pointer may still be hidden in the sum.
    DistributeShifts shifts;
    shifts.Init(function_);
    shifts.Statement(advance);
    // The simplifier worked on the statement itself, so the store, its value and the constant are
    // fetched again instead of reusing what was read before the call.
    GoIndExprCvm* store = GoScalarTree::StatementStore(advance);
    if (DirectWhole(store) != stored)
        return false;
    value = store->Op2();
    if (!AddsConstant(value, total))
        return false;
    GoIndExprCvm* read = value->Op1()->AsIndExpr(GoCvm::kLoad);
    return read && DirectWhole(read) == stored;
}

// Appends the reads latest first. Those found before a false result stay in the list and remain
// usable; false just means the walk must not go further up.
bool GoPostIncrementPass::CollectBefore(GoBasicBlock* block, GoRootCvm* from, uint32_t p,
                                        std::vector<Access>& accesses) {
    GoRootCvm* first = block->First();
    GoRootCvm* start = from ? from->PrevIn(first) : (first ? first->Prev() : nullptr);
    for (GoRootCvm* s = start; s; s = s->PrevIn(first)) {
        const GoStmtUseDef* summary = Find(s);
        if (!summary)
            continue;
        // The write test comes first, so a statement that both reads and writes p ends the walk
        // without adding its read.
        if (Tests(summary->defined, p))
            return false;
        if (!Tests(summary->used, p))
            continue;
        GoIndExprCvm* read = SingleLoad(s, p);
        if (!read || claimed_.count(read))
            return false;
        accesses.push_back(Access{read, s});
    }
    return true;
}

bool GoPostIncrementPass::FormOne(GoRootCvm* advance, uint32_t p, int32_t total) {
    // Gathered latest first.
    std::vector<Access> accesses;
    bool open = CollectBefore(block_, advance, p, accesses);
    if (open && levelClass_ >= GoOptimizeSettings::kHigh) {
        // Through single predecessors of the same loop whose other
        // successors do not need p.
        GoDataFlow* flow = function_.DataFlow();
        GoBasicBlock* current = block_;
        std::set<int> seen{block_->Number()};
        while (open && current->PredecessorCount() == 1) {
            GoPredecessorIterator predecessors(current);
            GoBasicBlock* predecessor = predecessors.Current();
            // Leaving the loop would make the increments run a different number of times than the
            // advance, and the set of seen block numbers ends the climb on a cycle.
            if (!predecessor || predecessor->Loop() != current->Loop() ||
                !seen.insert(predecessor->Number()).second)
                break;
            bool othersDead = true;
            for (GoSuccessorIterator s = predecessor->SuccessorBegin(); s.Current(); s.Next()) {
                // An increment placed in the predecessor also runs on the way to its other
                // successors, which would see p already moved; hence p must be dead there.
                if (s.Current() != current && !flow->IsDeadAtStart(s.Current(), p))
                    othersDead = false;
            }
            if (!othersDead)
                break;
            open = CollectBefore(predecessor, nullptr, p, accesses);
            current = predecessor;
        }
    }

    std::reverse(accesses.begin(), accesses.end());

    // The chain, earliest access first: each kept access steps p on to the
    // offset of the next one.
    std::vector<Access> chain;
    // acc is how far p has moved before the current access. For *p, *(p + 4), p = p + 8 the steps
    // are 4 and 4, and acc runs 0, 4, 8.
    int64_t acc = 0;
    for (size_t i = 0; i < accesses.size(); ++i) {
        int64_t k = OffsetOf(accesses[i].read);
        int64_t n = i + 1 < accesses.size() ? OffsetOf(accesses[i + 1].read) : total;
        if (n == k) {
            // An access with no step of its own needs a rewrite only if p has already moved. In
            // *p, *(p + 4), *(p + 4), p = p + 8 the middle read is kept because its offset of 4
            // must go.
            if (acc != 0)
                chain.push_back(accesses[i]);
            continue;
        }
        int64_t step = n - k;
        if (step != static_cast<int32_t>(step) || acc != static_cast<int32_t>(acc))
            return false;
        if (!Accepts(accesses[i].read, step > 0 ? GoCvm::kPostInc : GoCvm::kPostDec,
                     static_cast<int32_t>(step), static_cast<int32_t>(acc)))
            return false;
        chain.push_back(accesses[i]);
        acc += step;
    }
    // The steps add up to total minus the offset of the first access, so this holds only when that
    // offset is 0. With *(p + 4), p = p + 8 acc ends at 4, not 8, and the form fails. Nothing has
    // been claimed by then, so FormZero can still try.
    if (chain.empty() || acc != total)
        return false;
    Sequence sequence;
    sequence.advance = advance;
    sequence.total = total;
    sequence.form = 1;
    sequence.accesses = chain;
    for (const Access& access : chain)
        claimed_.insert(access.read);
    sequences_.push_back(sequence);
    return true;
}

// Turns p = p + 4; x = *p into x = *(p += 4). The first later statement in the block that touches
// p must be a single unclaimed read; up to there nobody can tell that the addition is delayed.
// Reaching the end of the block gives false.
bool GoPostIncrementPass::FormZero(GoRootCvm* advance, uint32_t p, int32_t total) {
    GoRootCvm* first = block_->First();
    for (GoRootCvm* s = advance->NextIn(first); s; s = s->NextIn(first)) {
        const GoStmtUseDef* summary = Find(s);
        if (!summary)
            continue;
        bool reads = Tests(summary->used, p);
        bool writes = Tests(summary->defined, p);
        if (!reads && !writes)
            continue;
        if (writes || s->Kind() == GoCvm::kAsm)
            return false;
        GoIndExprCvm* read = SingleLoad(s, p);
        if (!read || claimed_.count(read))
            return false;
        bool pointer = read->Type()->AsPointer() != nullptr;
        if (!Accepts(read, pointer ? GoCvm::kPtrAddAssign : GoCvm::kAddAssign, total, 0))
            return false;
        Sequence sequence;
        sequence.advance = advance;
        sequence.total = total;
        sequence.form = 0;
        sequence.accesses.push_back(Access{read, s});
        claimed_.insert(read);
        sequences_.push_back(sequence);
        return true;
    }
    return false;
}

// Handles t = p; p = t + c; x = *t. Both the copy and the advance will be deleted, so the checks
// must prove that t has no other reader and that p is not touched between the advance and the read
// of t.
bool GoPostIncrementPass::FormTwo(GoRootCvm* advance) {
    GoIndExprCvm* store = GoScalarTree::StatementStore(advance);
    GoVar* pVar = DirectWhole(store);
    GoExprCvm* value = store->Op2();
    int32_t total = 0;
    if (!AddsConstant(value, total))
        return false;
    GoIndExprCvm* tRead = value->Op1()->AsIndExpr(GoCvm::kLoad);
    GoVar* tVar = DirectWhole(tRead);
    if (!tVar || tVar == pVar)
        return false;
    uint32_t p = pVar->Number();
    uint32_t t = tVar->Number();

    // The copy t = p, with nothing that touches p or t in between.
    GoRootCvm* first = block_->First();
    GoRootCvm* copy = nullptr;
    for (GoRootCvm* s = advance->PrevIn(first); s; s = s->PrevIn(first)) {
        const GoStmtUseDef* summary = Find(s);
        if (!summary)
            continue;
        GoIndExprCvm* copyStore = GoScalarTree::StatementStore(s);
        GoIndExprCvm* copied = copyStore ? copyStore->Op2()->AsIndExpr(GoCvm::kLoad) : nullptr;
        // The copy must read p alone and define t alone, through the same addresses the advance
        // uses; any other statement touching p or t ends the search below.
        if (copied && DirectWhole(copyStore) == tVar && DirectWhole(copied) == pVar &&
            CountUpToTwo(summary->used) == 1 && Tests(summary->used, p) &&
            CountUpToTwo(summary->defined) == 1 && copyStore->Op1()->Equals(tRead->Op1()) &&
            copied->Op1()->Equals(store->Op1())) {
            copy = s;
            break;
        }
        if (Tests(summary->used, p) || Tests(summary->defined, p) || Tests(summary->used, t) ||
            Tests(summary->defined, t))
            return false;
    }
    if (!copy)
        return false;

    // The first later statement that reads t; no other read of t may follow
    // before t is written again or, at the end of the block, t is dead.
    GoRootCvm* user = nullptr;
    GoIndExprCvm* read = nullptr;
    bool written = false;
    for (GoRootCvm* s = advance->NextIn(first); s && !written; s = s->NextIn(first)) {
        const GoStmtUseDef* summary = Find(s);
        if (!summary)
            continue;
        if (user) {
            // The read test precedes the write test, so a statement such as t = t + 1 after the
            // user still refuses the form. Once t is written afresh, later reads of it no longer
            // matter.
            if (Tests(summary->used, t))
                return false;
            written = Tests(summary->defined, t);
            continue;
        }
        // These tests also cover the statement that reads t: p changes inside it after the
        // rewrite, so it may not use p as well.
        if (Tests(summary->defined, p) || Tests(summary->defined, t) || Tests(summary->used, p))
            return false;
        if (!Tests(summary->used, t))
            continue;
        user = s;
        read = SingleLoad(s, t);
        if (!read || claimed_.count(read) || OffsetOf(read) != 0)
            return false;
    }
    if (!user || (!written && !function_.DataFlow()->IsDeadAtEnd(block_, t)))
        return false;
    // The target is asked about the copy's read of p, since p and not t will be stepped in the
    // final tree.
    GoIndExprCvm* pRead = GoScalarTree::StatementStore(copy)->Op2()->AsIndExpr();
    if (!Accepts(pRead, total > 0 ? GoCvm::kPostInc : GoCvm::kPostDec, total, 0))
        return false;
    Sequence sequence;
    sequence.advance = advance;
    sequence.copy = copy;
    sequence.total = total;
    sequence.form = 2;
    sequence.accesses.push_back(Access{read, user});
    claimed_.insert(read);
    sequences_.push_back(sequence);
    return true;
}

void GoPostIncrementPass::Replace(GoIndExprCvm* read, GoExprCvm* now) {
    // The read is about to be freed, so its address must leave the set; a later node could be
    // given the same address and look claimed.
    claimed_.erase(read);
    GoCvm* old = read->ReplaceWith(now);
    GoDeleteTrees(nullptr, old ? old->AsExpr() : nullptr);
}

void GoPostIncrementPass::DeleteStatement(GoRootCvm* root) {
    summaries_.erase(root);
    root->Unlink();
    GoDeleteTrees(root, nullptr);
}

// Applies one planned sequence. The address of p, and for form 0 the amount, are cloned from the
// advance, so that statement has to live until the loop is done. Offsets are read from the trees
// as it goes, which works because access i + 1 is still untouched while access i is replaced.
void GoPostIncrementPass::Rewrite(Sequence& sequence) {
    GoIndExprCvm* store = GoScalarTree::StatementStore(sequence.advance);
    GoExprCvm* pAddress = store->Op1();
    int64_t acc = 0;
    for (size_t i = 0; i < sequence.accesses.size(); ++i) {
        GoIndExprCvm* read = sequence.accesses[i].read;
        int64_t k = sequence.form == 1 ? OffsetOf(read) : 0;
        int64_t n = sequence.form == 1 && i + 1 < sequence.accesses.size()
                        ? OffsetOf(sequence.accesses[i + 1].read)
                        : sequence.total;
        if (sequence.form == 2)
            k = 0;
        GoExprCvm* now = read;
        if (sequence.form == 0) {
            bool pointer = read->Type()->AsPointer() != nullptr;
            GoExprCvm* amount = store->Op2()->Op2()->Clone(maker_);
            now = GoCvm::NewIndirectLike(pointer ? GoCvm::kPtrAddAssign : GoCvm::kAddAssign,
                                         read->Type()->Unqualified(), pAddress->Clone(maker_),
                                         amount, read);
            Replace(read, now);
            // A pre-increment already yields the moved pointer, so acc must stay 0 and an offset
            // written in the access keeps its value.
            n = k;
        } else if (n != k) {
            int32_t kind = n > k ? GoCvm::kPostInc : GoCvm::kPostDec;
            // A read of t in form 2 becomes the change of p.
            now = GoCvm::NewIncDec(kind, read->Type()->Unqualified(), pAddress->Clone(maker_),
                                   static_cast<int32_t>(n - k), read->Scope());
            Replace(read, now);
        }
        GoCvm* parent = now->Parent();
        int64_t c2 = 0;
        if (parent && parent->Kind() == GoCvm::kPtrAdd && parent->Op1() == now &&
            GoScalarTree::IntegerConstant(parent->Op2(), c2)) {
            GoExprCvm* sum = parent->AsExpr();
            // Here p has already reached the wanted place: *(p + 4) after a step of 4 becomes *p.
            // The sum's type and mark are read before Lift puts the access in its place.
            if (c2 == acc) {
                PaType* type = sum->Type();
                uint32_t mark = sum->Mark();
                GoScalarTree::Lift(sum, now);
                now->SetType(type);
                now->SetMark(mark);
            } else {
                GoExprCvm* constant = sum->Op2();
                // Otherwise the offset shrinks by the distance already moved: with c2 of 12 and
                // acc of 4 the new constant is 8. A negative difference is split into its two
                // 32-bit halves.
                auto bits = static_cast<uint64_t>(c2 - acc);
                GoExprCvm* adjusted =
                    GoCvm::NewConstInt64(static_cast<uint32_t>(bits),
                                         static_cast<uint32_t>(bits >> 32), constant->Type());
                delete constant->ReplaceWith(adjusted);
                now->SetMark(0);
                sum->SetMark(0);
            }
        }
        // Added after the access is adjusted, because a post-increment hands the access the old
        // value of p.
        acc += n - k;
    }
    DeleteStatement(sequence.advance);
    if (sequence.copy)
        DeleteStatement(sequence.copy);
    changed_ = true;
}
