// The loop rewrites of the flow pass. Each run looks at the innermost loops
// that have one exiting block and one predecessor of the header outside the
// loop (the preheader), and makes at most one of these rewrites:
//   - an immediate load the loop repeats moves to the preheader;
//   - a count-down loop closed by SUB #1 and JUMP NZ counts in LC[1] or
//     LC[0] with DJNZ;
//   - a walk that loads DP[n] from an accumulator, stores through it and
//     steps the accumulator stores through @++DP[n] (@--DP[n]) with the
//     pointer loaded once before the loop;
//   - a walk that reads through DP[n] (or ?UTIL_MOVE_DPn) and steps the
//     accumulator reads through @DP[n]++ (@DP[n]--, the _INC or _DEC
//     routine) and copies the pointer back;
//   - such a walk then keeps its pointer in DP[n] and loads it before the
//     loop.
// Every rewrite first checks that the loop computes the same values after
// it; only then does it edit, and the run ends.

#include "target/maxq/TaLowLevelOptimizer.h"

#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctLoopInfo.h"
#include "lowlevel/flow/EctRules.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using Ref = EctValueNumberRef;
using Positions = std::vector<EctNodeIterator>;

constexpr uint32_t kLoopsPerFunction = 64;
using namespace TEctResource;
constexpr uint32_t kResources = TEctRules::kResourceCount;

bool IsRegister(const TaOp* op, int32_t number) {
    const TaOpReg* reg = TaRegisterOf(op);
    return reg && reg->Number() == number;
}

// A[k] as a 16-bit register operand; -1 for anything else.
int32_t AccumulatorOf(const TaOp* op) {
    const TaOpReg* reg = TaRegisterOf(op);
    return reg && reg->Number() >= 0 && reg->Number() <= 31 && reg->Size() == 16 ? reg->Number()
                                                                                 : -1;
}

uint32_t Word(int32_t accumulator) {
    return 64 + static_cast<uint32_t>(accumulator);
}

bool ConstantOf(const Ref& value, int64_t& k) {
    if (!value || !value.IsConstant())
        return false;
    k = static_cast<int64_t>(value->GetConstant());
    return true;
}

bool IsImmediateOne(const TaOp* op) {
    const TaOpImmediate* imm = op ? op->AsImmediate() : nullptr;
    return imm && imm->Value().IsConstantEqual(1);
}

EctBitSet SetOf(std::initializer_list<uint32_t> resources) {
    EctBitSet set;
    for (uint32_t r : resources)
        set.Set(r);
    return set;
}

bool Contains(const Positions& set, const EctNodeIterator& at) {
    return std::find(set.begin(), set.end(), at) != set.end();
}

// The library routine a library call calls; -1 for anything else.
int32_t LibraryRoutine(const TaInstr& instruction) {
    if ((instruction.Number() != TaInstrNumber::CALL &&
         instruction.Number() != TaInstrNumber::FARCALL) ||
        !instruction.HasFlags(TaInstr::kLibraryCall))
        return -1;
    const TaOp* op = instruction.Operand(0);
    const TaOpLibrary* library = op ? op->AsLibrary() : nullptr;
    return library && !library->Operand() ? library->Id() : -1;
}

// An ADD or SUB of the immediate 1 to A[k] itself.
bool IsStepOfOne(const TaInstr& instruction, int32_t number, int32_t k) {
    return instruction.Number() == number && !instruction.HasFlags(TaInstr::kChangesAp) &&
           AccumulatorOf(instruction.Operand(0)) == k && IsImmediateOne(instruction.Operand(1));
}

// One walk of the loop's instruction nodes gives, for every resource, the
// number of nodes that define it (a node counts once; an accumulator word
// counts the nodes that define either byte).
class LoopDefiners {
public:
    LoopDefiners(EctTracker& tracker, const EctLoopInfo& loop) {
        EctFlowGraph& flow = tracker.FlowGraph();
        EctRules& rules = tracker.Rules();
        for (uint32_t index : loop.GetBlocks()) {
            if (index >= flow.GetBlockCount())
                break;
            for (EctFlowNode* n = flow.GetBlock(index)->First(); n; n = n->next) {
                if (n->kind != EctNodeKind::Instruction || !n->record)
                    continue;
                EctBitSet defined(n->record->defined);
                rules.ResolveVirtualResources(defined);
                std::array<bool, kResources> seen{};
                for (uint32_t r : defined)
                    if (r < kResources)
                        seen[r] = true;
                for (uint32_t k = 0; k < 32; ++k)
                    if (seen[k] || seen[32 + k])
                        seen[64 + k] = true;
                for (uint32_t r = 0; r < kResources; ++r)
                    counts_[r] += seen[r] ? 1 : 0;
            }
        }
    }
    uint32_t operator[](uint32_t resource) const {
        return resource < kResources ? counts_[resource] : 0;
    }

private:
    std::array<uint32_t, kResources> counts_{};
};

class LoopRewriter {
public:
    LoopRewriter(EctTracker& tracker, const EctLoopInfo& loop, EctBasicBlock* preheader)
        : tracker_(tracker), flow_(tracker.FlowGraph()), loop_(loop), blocks_(loop.GetBlocks()),
          preheader_(preheader),
          maxq68_(TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68()) {}

    // The block outside the loop that a rewrite gave an instruction.
    EctBasicBlock* EditedExit() const { return editedExit_; }

    // Tries the rewrites in their order on the instruction at the position.
    bool Try(const EctNodeIterator& position) {
        I_ = TaInstructionAt(position);
        if (!I_)
            return false;
        at_ = position;
        B_ = position.Block();
        C_ = tracker_.ContextAt(position);
        if (!C_.Implementation())
            return false;
        bool done = HoistImmediate() || StoreWalk(TaReg::DP0, true) ||
                    (maxq68_ && StoreWalk(TaReg::DP1, true)) || ReadWalk(TaReg::DP0, true) ||
                    (maxq68_ && ReadWalk(TaReg::DP1, true)) || CountDown() ||
                    StoreWalk(TaReg::DP0, false) || (maxq68_ && StoreWalk(TaReg::DP1, false)) ||
                    ReadWalk(TaReg::DP0, false) || (maxq68_ && ReadWalk(TaReg::DP1, false)) ||
                    PointerKept(TaReg::DP0) || (maxq68_ && PointerKept(TaReg::DP1));
        Release();
        return done;
    }

private:
    // --- shared steps ------------------------------------------------------------------------

    bool InLoop(const EctNodeIterator& at) const {
        return at.Block() && blocks_.Contains(at.Block()->Index());
    }

    const LoopDefiners& Definers() {
        if (!definers_)
            definers_ = std::make_unique<LoopDefiners>(tracker_, loop_);
        return *definers_;
    }

    // Every context goes before an edit: an edit may delete what they show.
    void Release() {
        C_.Release();
        for (EctContext& c : held_)
            c.Release();
        held_.clear();
    }
    EctContext& Hold(const EctNodeIterator& at) {
        held_.push_back(tracker_.ContextAt(at));
        return held_.back();
    }

    // The set with every virtual resource replaced by its parts.
    EctBitSet Resolved(EctBitSet set) const {
        tracker_.Rules().ResolveVirtualResources(set);
        return set;
    }
    // What a node reads or writes, resolved.
    EctBitSet Touched(const EctDataFlowRecord& record) const {
        EctBitSet set(record.used);
        set.UnionWith(record.defined);
        return Resolved(set);
    }

    void CheckBlock(const EctNodeIterator& at) const {
        GeCheck(at.Node() && at.Node()->block == B_, "bad block");
    }

    // Where new preheader instructions go: before the preheader's final
    // jump, or at its end. A final jump must not touch what the new
    // instructions write. A preheader that also branches around the loop (a
    // guard that skips it) runs them on that path too: then nothing after
    // the jump may need the old value of what they change (`changed`;
    // without it the preheader must lead to the header alone).
    bool FindInsertionPoint(const EctBitSet& written, const EctBitSet* changed = nullptr) {
        const EctEdgeSet& successors = flow_.GetSuccessorSet(preheader_);
        bool guard = successors.Count() != 1;
        if (guard ? !changed : successors[0] != loop_.GetHeader()->Index())
            return false;
        EctNodeIterator last = preheader_->LastNode();
        insertAt_ = preheader_->End();
        lastOfPreheader_ = last;
        beforeJump_ = false;
        if (last.IsEnd() || !IsBranchNode(last.EbkNodeAt()))
            return !guard;
        insertAt_ = last;
        beforeJump_ = true;
        EctFlowNode* jump = last.Node();
        if (!jump->record || !Touched(*jump->record).Intersection(Resolved(written)).IsEmpty())
            return false;
        if (guard)
            for (uint32_t q : successors)
                if (q != loop_.GetHeader()->Index())
                    for (uint32_t r : *changed)
                        if (!DeadOnEntry(flow_.GetBlock(q), r))
                            return false;
        return true;
    }

    // Nothing after the preheader needs the value the resource has there
    // (its final jump does not touch it).
    bool DeadAfterPreheader(uint32_t resource) {
        for (uint32_t q : flow_.GetSuccessorSet(preheader_))
            if (!DeadOnEntry(flow_.GetBlock(q), resource))
                return false;
        return true;
    }

    // Nothing in or after the block reads the value the resource has on
    // entry to it: a walk along the flow that ends each path at a write of
    // the resource. A pointer load, which reads the bit of the old pointer
    // that its mode does not show, is no reader here (as for
    // PointerReaders). Past a bound on the nodes walked the answer is no.
    bool DeadOnEntry(EctBasicBlock* block, uint32_t resource) {
        constexpr uint32_t kNodesWalked = 4096;
        EctBitSet parts = Resolved(SetOf({resource}));
        int32_t pointer = resource == kDP0 ? TaReg::DP0 : resource == kDP1 ? TaReg::DP1 : -1;
        EctBitSet seen(flow_.GetBlockCount(), false);
        std::vector<EctBasicBlock*> work{block};
        seen.Set(block->Index());
        uint32_t walked = 0;
        while (!work.empty()) {
            EctBasicBlock* b = work.back();
            work.pop_back();
            bool written = false;
            for (EctNodeIterator it = b->Begin(); !it.IsEnd() && !written; it.Next()) {
                if (++walked > kNodesWalked)
                    return false;
                const EctDataFlowRecord* record = it.Node()->record;
                if (!record || it.IsPhi())
                    continue;
                if (!Resolved(record->used).Intersection(parts).IsEmpty() &&
                    !(pointer >= 0 && IsPointerLoad(TaInstructionAt(it), pointer)))
                    return false;
                written = Resolved(record->defined).Intersection(parts).Count() == parts.Count();
            }
            if (written)
                continue;
            for (uint32_t q : flow_.GetSuccessorSet(b))
                if (!seen.Contains(q)) {
                    seen.Set(q);
                    work.push_back(flow_.GetBlock(q));
                }
        }
        return true;
    }

    // The value of a resource where the new preheader instructions go, and
    // whether nothing reads it from there before writing it.
    bool PreheaderContext(EctContext*& context) {
        if (lastOfPreheader_.IsEnd())
            return false;
        context = &Hold(lastOfPreheader_);
        return static_cast<bool>(context->Implementation());
    }
    Ref PreheaderValue(EctContext& context, uint32_t resource) const {
        return beforeJump_ ? context.GetValue(resource) : context[resource].GetValue();
    }

    // A MOVE DPC, #v at the preheader's insertion point changes no mode bit
    // that code after it reads before setting it again.
    bool DpcMoveIsSafe(uint32_t v) {
        EctContext* context = nullptr;
        if (!PreheaderContext(context))
            return false;
        for (auto [r, bit] : {std::pair{kMode0, 4u}, {kMode1, 8u}, {kModeBP, 16u}, {kModeCP, 64u}}) {
            if (TaIsConstant(PreheaderValue(*context, r), (v & bit) ? 1 : 0))
                continue;
            if (!DeadAfterPreheader(r))
                return false;
        }
        return true;
    }

    // The DPC value that keeps the preheader's modes and gives DP[0] the
    // mode it has at the loop's pointer load; false when none is safe.
    bool DpcForDp0Mode(int64_t mode, uint32_t& v) {
        EctContext* context = nullptr;
        if (!PreheaderContext(context))
            return false;
        v = mode ? 4u : 0u;
        for (auto [r, bit] : {std::pair{kMode1, 8u}, {kModeBP, 16u}, {kModeCP, 64u}}) {
            int64_t k = 0;
            if (ConstantOf(PreheaderValue(*context, r), k) ||
                ConstantOf(C_.GetValue(r), k))
                v |= k ? bit : 0u;
        }
        return DpcMoveIsSafe(v);
    }

    void InsertInPreheader(TaInstr* instruction) {
        preheader_->InsertInstruction(insertAt_, instruction);
    }

    // A lone new instruction goes as early in the preheader as the
    // instructions there let it (none of them touches what it writes or
    // writes what it reads): a rotated loop's preheader often ends with a
    // copy of the loop's first instructions, which cross jump then shares.
    void InsertEarlyInPreheader(TaInstr* instruction, const EctBitSet& written,
                                const EctBitSet& read) {
        EctBitSet w = Resolved(written), r = Resolved(read);
        w.Reset(kPFX);
        EctNodeIterator at = insertAt_;
        for (;;) {
            EctNodeIterator before = at;
            before.Previous();
            if (before.IsEnd() || !before.IsInstruction() || !before.Node()->record)
                break;
            const EctDataFlowRecord& record = *before.Node()->record;
            if (!Touched(record).Intersection(w).IsEmpty() ||
                !Resolved(record.defined).Intersection(r).IsEmpty())
                break;
            at = before;
        }
        preheader_->InsertInstruction(at, instruction);
    }

    // --- immediate hoisting ------------------------------------------------------------------

    // MOVE r, #imm in the loop: the preheader loads r once, when no other
    // definition in the loop reaches it and every use it reaches sees it
    // alone.
    bool HoistImmediate() {
        if (I_->Number() != TaInstrNumber::MOVE || I_->OperandCount() != 2)
            return false;
        const TaOpReg* d = TaRegisterOf(I_->Operand(0));
        const TaOp* s = I_->Operand(1);
        if (!d || !s || !s->AsImmediate() || TaRegisterIsGroupMember(d->Number()))
            return false;
        if (d->Number() == TaReg::Acc || tracker_.Rules().HasSideEffects(at_.Node()))
            return false;
        int32_t resource = -1;
        TaOpAccessResource(d, resource);
        if (resource < 0 || resource >= static_cast<int32_t>(kResources))
            return false;
        uint32_t R = static_cast<uint32_t>(resource);
        // No other loop definition of anything the MOVE writes reaches it.
        EctBitSet written(at_.Node()->record ? at_.Node()->record->defined : EctBitSet());
        // Every instruction clears PFX[0]; the pointer select is only asked
        // to be dead after it, below.
        written.Reset(kPFX);
        written.Reset(kSelect);
        for (uint32_t r : written)
            for (const EctNodeIterator& def : C_.ReachingDefinitions(r))
                if (!(def == at_) && InLoop(def))
                    return false;
        Positions U = C_.ReachedUses(R);
        if (U.empty() && d->Number() == TaReg::DPC)
            for (uint32_t r : {kMode0, kMode1, kModeBP, kSelect})
                if (!(U = C_.ReachedUses(r)).empty())
                    break;
        if (U.empty())
            return false;
        // Each use of each resource it writes has it as the one definition;
        // a use that also saw a value from before the loop would now see
        // the immediate.
        for (uint32_t r : written) {
            for (const EctNodeIterator& u : C_.ReachedUses(r)) {
                EctContext& atUse = Hold(u);
                EctNodeIterator def;
                if (!atUse.UniqueReachingDefinition(r, def) || !(def == at_))
                    return false;
            }
        }
        if (at_.Node()->record->defined.Contains(kSelect) && !C_.IsResourceDead(kSelect))
            return false;
        if (!FindInsertionPoint(written))
            return false;
        Release();
        InsertEarlyInPreheader(new TaInstr(TaInstrNumber::MOVE, I_->Operand(0)->Clone(), s->Clone()),
                               written, EctBitSet());
        CheckBlock(at_);
        B_->RemoveNode(at_);
        return true;
    }

    // --- count-down loops -------------------------------------------------------------------

    // Whether a node between two positions of one block reads or writes
    // the resource.
    bool TouchedBetween(const EctNodeIterator& from, const EctNodeIterator& to, uint32_t r) {
        EctBitSet parts = Resolved(SetOf({r}));
        EctNodeIterator walk = from;
        for (walk.Next(); !(walk == to); walk.Next()) {
            if (walk.IsEnd())
                return true;
            const EctDataFlowRecord* record = walk.Node()->record;
            if (!record)
                continue;
            if (!Touched(*record).Intersection(parts).IsEmpty())
                return true;
        }
        return false;
    }

    // SUB A[n], #1 ... JUMP NZ: the loop counts in LC[1] (or LC[0]), loaded
    // in the preheader with what A[n] holds there, and closes with DJNZ.
    // The SUB stays until the next run's dead-code removal.
    bool CountDown() {
        if (I_->Number() != TaInstrNumber::JUMP || !I_->HasFlags(TaInstr::kConditional) ||
            I_->OperandCount() != 2 || !I_->Operand(1) || !I_->Operand(1)->AsLabel())
            return false;
        const TaOpCond* cond = I_->Operand(0) ? I_->Operand(0)->AsCond() : nullptr;
        if (!cond || cond->Code() != TaCond::NZ)
            return false;
        int64_t n = 0;
        if (!ConstantOf(C_.GetValue(kAP), n) || n < 0 || n > 31)
            return false;
        if (cond->Register() && cond->Register()->Number() != n)
            return false;
        int32_t k = static_cast<int32_t>(n);
        uint32_t acc = Word(k);
        EctNodeIterator m;
        if (!C_.UniqueReachingDefinition(acc, m) || m.Block() != B_ ||
            !EctNodeIterator::Before(m, at_))
            return false;
        const TaInstr* D = TaInstructionAt(m);
        if (!D || !IsStepOfOne(*D, TaInstrNumber::SUB, k) || TouchedBetween(m, at_, acc))
            return false;
        // Only the jump and the SUB itself read what the SUB leaves, so that
        // the SUB goes as dead code and the loop does not grow.
        EctContext& W = Hold(m);
        if (!W.IsNextAccess(acc, at_))
            return false;
        for (const EctNodeIterator& u : W.ReachedUses(acc))
            if (!(u == at_) && !(u == m))
                return false;
        // A[n] changes in the loop only by the SUB, and comes in from one
        // place outside it.
        if (Definers()[acc] != 1)
            return false;
        EctNodeIterator outside;
        uint32_t outsideCount = 0;
        for (const EctNodeIterator& d : W.ReachingDefinitions(acc)) {
            if (d == m)
                continue;
            if (InLoop(d) || (!d.IsInstruction() && !d.IsEntry()))
                return false;
            ++outsideCount;
            outside = d;
        }
        int32_t counter = -1;
        uint32_t counterResource = 0;
        for (auto [reg, r] : {std::pair{int32_t(TaReg::LC1), kLC1}, {int32_t(TaReg::LC0), kLC0}}) {
            if (C_.IsResourceDead(r) && Definers()[r] == 0 &&
                !HasDefinitionInLoop(tracker_, C_, r, blocks_)) {
                counter = reg;
                counterResource = r;
                break;
            }
        }
        EctBitSet counterSet = SetOf({counterResource});
        if (counter < 0 || !FindInsertionPoint(counterSet, &counterSet))
            return false;
        // The counter starts with the immediate that alone loads A[n] before
        // the loop, else with A[n] itself.
        TaOp* initial = nullptr;
        if (outsideCount == 1 && outside.IsInstruction()) {
            const TaInstr* X = TaInstructionAt(outside);
            if (X && X->Number() == TaInstrNumber::MOVE && AccumulatorOf(X->Operand(0)) == k &&
                X->Operand(1) && X->Operand(1)->AsImmediate())
                initial = X->Operand(1)->Clone();
        }
        if (!initial)
            initial = GetTaOpReg(k, 16);
        EctBitSet initialSet;
        if (!initial->AsImmediate())
            initialSet.Set(acc);
        Release();
        InsertEarlyInPreheader(new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(counter, 16), initial),
                               counterSet, initialSet);
        auto* djnz = new TaInstr(TaInstrNumber::DJNZ, GetTaOpReg(counter, 16), I_->Operand(1)->Clone());
        djnz->AddFlags(TaInstr::kConditional);
        CheckBlock(at_);
        B_->ReplaceInstruction(at_, djnz, true);
        return true;
    }

    // --- stores that walk memory ------------------------------------------------------------

    // Whether an accumulator register of the pointer's group walks in
    // steps of one element: DP[0] in the mode the value of its mode bit
    // gives at the position (always bytes on MAXQ68), DP[1] only on MAXQ68.
    bool PointerMode(int32_t pointer, const EctContext& context, int64_t& mode) const {
        if (maxq68_) {
            mode = pointer == TaReg::DP0 ? 0 : 1;
            return true;
        }
        return pointer == TaReg::DP0 && ConstantOf(context.GetValue(kMode0), mode);
    }

    // MOVE DP[n], A[k]; MOVE @DP[n], v; ADD A[k], #1 (SUB for a decreasing
    // walk) in one block of the loop: the preheader loads DP[n] (one
    // element back when the store comes before the step), the store becomes
    // @++DP[n] (@--DP[n]) and A[k] copies DP[n] after it; the pointer load
    // and the step go. The step must come before the pointer load, with no
    // reader of its value before the store, or after the store, with no
    // reader of its value but the pointer load and itself.
    bool StoreWalk(int32_t pointer, bool increment) {
        if (I_->Number() != TaInstrNumber::MOVE || I_->OperandCount() != 2 ||
            !IsRegister(I_->Operand(0), pointer))
            return false;
        int32_t k = AccumulatorOf(I_->Operand(1));
        if (k < 0)
            return false;
        uint32_t rp = pointer == TaReg::DP0 ? kDP0 : kDP1;
        uint32_t acc = Word(k);
        int32_t plain = pointer == TaReg::DP0 ? TaReg::AtDP0 : TaReg::AtDP1;
        // The store: the one reader of the loaded pointer anywhere.
        Positions uses = PointerReaders(C_, pointer);
        if (uses.size() != 1)
            return false;
        EctNodeIterator s = uses.front();
        TaInstr* T = TaInstructionAt(s);
        if (!T || s.Block() != B_ || !EctNodeIterator::Before(at_, s) ||
            T->Number() != TaInstrNumber::MOVE || T->OperandCount() != 2 ||
            !IsRegister(T->Operand(0), plain) || !T->Operand(1))
            return false;
        const TaOpReg* value = TaRegisterOf(T->Operand(1));
        if (value && (value->Number() == pointer || TaRegisterIsGroupMember(value->Number())))
            return false;
        if (ReadsAccumulator(s, k))
            return false;
        int64_t mode = 0, modeAtStore = 0;
        if (!PointerMode(pointer, C_, mode) || !PointerMode(pointer, Hold(s), modeAtStore) ||
            mode != modeAtStore)
            return false;
        // The step: the one definition of A[k] in the loop.
        EctNodeIterator a;
        uint32_t inLoop = 0;
        for (const EctNodeIterator& d : C_.ReachingDefinitions(acc)) {
            if (d == at_ || !InLoop(d))
                continue;
            ++inLoop;
            a = d;
        }
        const TaInstr* step = inLoop == 1 ? TaInstructionAt(a) : nullptr;
        if (!step || a.Block() != B_ ||
            !IsStepOfOne(*step, increment ? TaInstrNumber::ADD : TaInstrNumber::SUB, k))
            return false;
        if (Definers()[acc] != 1 || Definers()[rp] != 1)
            return false;
        bool storeFirst = EctNodeIterator::Before(s, a);
        if (!storeFirst && !EctNodeIterator::Before(a, at_))
            return false;
        for (const EctNodeIterator& u : Hold(a).ReachedUses(acc)) {
            if (u == at_)
                continue;
            if (storeFirst ? !(u == a)
                           : u.Block() == B_ && EctNodeIterator::Before(a, u) &&
                                 EctNodeIterator::Before(u, s))
                return false;
        }
        // The mode bits a DPC move sets are checked on their own, below.
        EctBitSet changed = maxq68_ ? SetOf({rp, kSelect, kNUL}) : SetOf({rp, kSelect, kNUL, kDPC});
        if (!FindInsertionPoint(SetOf({rp, kMode0, kMode1, kModeBP, kModeCP, kSelect, kDPC, kNUL}),
                                &changed))
            return false;
        uint32_t dpc = 0;
        if (!maxq68_ && !DpcForDp0Mode(mode, dpc))
            return false;
        Release();
        if (!maxq68_)
            InsertInPreheader(new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8),
                                          NewTaOpImmediate(dpc, 0, 8)));
        InsertInPreheader(static_cast<TaInstr*>(I_->Clone()));
        if (storeFirst) {
            int32_t back = increment ? plain + 2 : plain + 1; // @DP[n]--, @DP[n]++
            InsertInPreheader(new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(TaReg::NUL, 8),
                                          GetTaOpReg(back, 16)));
        }
        int32_t pre = increment ? plain + 3 : plain + 4; // @++DP[n], @--DP[n]
        auto* store = new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(pre, 16), T->Operand(1)->Clone());
        store->SetFlags(T->FlagWord());
        CheckBlock(s);
        EctNodeIterator after = B_->ReplaceInstruction(s, store, false);
        after.Next();
        B_->InsertInstruction(after, new TaInstr(TaInstrNumber::MOVE,
                                                 I_->Operand(1)->Clone(), GetTaOpReg(pointer, 16)));
        B_->RemoveNode(a);
        CheckBlock(at_);
        B_->RemoveNode(at_);
        return true;
    }

    // --- reads that walk memory -------------------------------------------------------------

    // MOVE DP[n], A[k]; MOVE x, @DP[n] (or CALL ?UTIL_MOVE_DPn); ADD A[k], #1
    // (SUB for a decreasing walk), in this order in one block of the loop,
    // the step's value read only by the pointer load and the step: the read
    // moves the pointer itself (@DP[n]++, @DP[n]--, the _INC or _DEC
    // routine), A[k] copies DP[n] right after it, and the step goes.
    bool ReadWalk(int32_t pointer, bool increment) {
        int32_t plain = pointer == TaReg::DP0 ? TaReg::AtDP0 : TaReg::AtDP1;
        int32_t routine = pointer == TaReg::DP0 ? TaLibRoutineId::UtilMoveDP0 : TaLibRoutineId::UtilMoveDP1;
        bool library = LibraryRoutine(*I_) == routine;
        if (!library) {
            if (I_->Number() != TaInstrNumber::MOVE || I_->OperandCount() != 2 ||
                !IsRegister(I_->Operand(1), plain) || !TaRegisterOf(I_->Operand(0)))
                return false;
            int32_t d = TaRegisterOf(I_->Operand(0))->Number();
            if (d == pointer || (TaRegisterIsGroupMember(d) && TaRegisterGroupBase(d) == pointer))
                return false;
        }
        uint32_t rp = pointer == TaReg::DP0 ? kDP0 : kDP1;
        EctNodeIterator e;
        if (!C_.UniqueReachingDefinition(rp, e) || e.Block() != B_ ||
            !EctNodeIterator::Before(e, at_))
            return false;
        const TaInstr* E = TaInstructionAt(e);
        if (!E || E->Number() != TaInstrNumber::MOVE || E->OperandCount() != 2 ||
            !IsRegister(E->Operand(0), pointer))
            return false;
        int32_t k = AccumulatorOf(E->Operand(1));
        if (k < 0)
            return false;
        uint32_t acc = Word(k);
        EctContext& W = Hold(e);
        // A[k] comes from one definition before the loop and the step.
        Positions reaching = W.ReachingDefinitions(acc);
        if (reaching.size() != 2)
            return false;
        EctNodeIterator a;
        uint32_t inLoop = 0;
        for (const EctNodeIterator& d : reaching)
            if (InLoop(d)) {
                ++inLoop;
                a = d;
            }
        if (inLoop != 1 || a.Block() != B_ || !EctNodeIterator::Before(e, a))
            return false;
        const TaInstr* step = TaInstructionAt(a);
        if (!step || !IsStepOfOne(*step, increment ? TaInstrNumber::ADD : TaInstrNumber::SUB, k))
            return false;
        // The same mode at the pointer load and the read.
        int64_t mode = 0, modeAtLoad = 0;
        if (!PointerMode(pointer, C_, mode) || !PointerMode(pointer, W, modeAtLoad) ||
            mode != modeAtLoad)
            return false;
        Positions readers = PointerReaders(W, pointer);
        if (readers.size() != 1 || !(readers.front() == at_))
            return false;
        Positions stepped = Hold(a).ReachedUses(acc);
        if (stepped.size() != 2 || !Contains(stepped, e) || !Contains(stepped, a) ||
            Definers()[acc] != 1)
            return false;
        TaOp* copyOf = E->Operand(1)->Clone();
        Release();
        TaInstr* access = nullptr;
        if (library) {
            access = static_cast<TaInstr*>(I_->Clone());
            access->SetOperand(0, NewTaOpLibrary(routine + (increment ? 1 : 2)));
            access->AddFlags(TaInstr::kLibraryCall);
        } else {
            access = new TaInstr(TaInstrNumber::MOVE, I_->Operand(0)->Clone(),
                                 GetTaOpReg(plain + (increment ? 1 : 2), 16));
            access->SetFlags(I_->FlagWord());
        }
        B_->RemoveNode(a);
        CheckBlock(at_);
        EctNodeIterator after = B_->ReplaceInstruction(at_, access, true);
        after.Next();
        B_->InsertInstruction(after, new TaInstr(TaInstrNumber::MOVE, copyOf,
                                                 GetTaOpReg(pointer, 16)));
        return true;
    }

    // --- walks that keep their pointer -------------------------------------------------------

    // MOVE DP[n], A[k]; an access that moves DP[n]; MOVE A[k], DP[n], in this
    // order in one block of the loop, with A[k] read only by that pointer
    // load and written only by that copy: DP[n] is loaded in the preheader
    // instead, and the loop's exit block (when only this block leads to it)
    // copies DP[n] to A[k]. The copy in the loop is left to the next run's
    // dead-code removal.
    bool PointerKept(int32_t pointer) {
        int32_t routine = LibraryRoutine(*I_);
        int32_t first = pointer == TaReg::DP0 ? TaLibRoutineId::UtilMoveDP0 : TaLibRoutineId::UtilMoveDP1;
        int32_t plain = pointer == TaReg::DP0 ? TaReg::AtDP0 : TaReg::AtDP1;
        bool library = routine == first + 1 || routine == first + 2;
        if (!library &&
            (I_->Number() != TaInstrNumber::MOVE || I_->OperandCount() != 2 ||
             !(IsRegister(I_->Operand(1), plain + 1) || IsRegister(I_->Operand(1), plain + 2))))
            return false;
        uint32_t rp = pointer == TaReg::DP0 ? kDP0 : kDP1;
        Positions uses = PointerReaders(C_, pointer);
        if (uses.empty() || uses.size() > 3)
            return false;
        // Besides the access, the readers are copies to an accumulator.
        EctNodeIterator copy;
        for (const EctNodeIterator& u : uses) {
            if (u == at_)
                continue;
            const TaInstr* T = TaInstructionAt(u);
            if (!T || u.Block() != B_ || T->Number() != TaInstrNumber::MOVE ||
                T->OperandCount() != 2 || AccumulatorOf(T->Operand(0)) < 0 ||
                !IsRegister(T->Operand(1), pointer))
                return false;
            copy = u;
        }
        EctNodeIterator load;
        if (copy.IsEnd() || !C_.UniqueReachingDefinition(rp, load) || load.Block() != B_ ||
            !EctNodeIterator::Before(load, at_) || !EctNodeIterator::Before(at_, copy))
            return false;
        const TaInstr* E = TaInstructionAt(load);
        const TaInstr* K = TaInstructionAt(copy);
        if (!E || E->Number() != TaInstrNumber::MOVE || E->OperandCount() != 2 ||
            !IsRegister(E->Operand(0), pointer))
            return false;
        int32_t k = AccumulatorOf(K->Operand(0));
        if (AccumulatorOf(E->Operand(1)) != k)
            return false;
        uint32_t acc = Word(k);
        if (Definers()[rp] != 2 || Definers()[acc] != 1)
            return false;
        EctContext& atCopy = Hold(copy);
        Positions copied = atCopy.ReachedUses(acc);
        if (copied.size() != 1 || !(copied.front() == load))
            return false;
        EctContext& atLoad = Hold(load);
        int64_t mode = 0, modeAtCopy = 0;
        if (!PointerMode(pointer, atLoad, mode) || !PointerMode(pointer, atCopy, modeAtCopy) ||
            mode != modeAtCopy)
            return false;
        // On MAXQ20 the preheader sets DPC as the one MOVE DPC, #v before the
        // pointer load does.
        uint32_t dpc = 0;
        if (!maxq68_) {
            EctNodeIterator g;
            const TaInstr* G =
                atLoad.UniqueReachingDefinition(kDPC, g) ? TaInstructionAt(g) : nullptr;
            const TaOpImmediate* v = G && G->Number() == TaInstrNumber::MOVE && G->Operand(1)
                                         ? G->Operand(1)->AsImmediate()
                                         : nullptr;
            if (!v || !v->IsConstant() || !IsRegister(G->Operand(0), TaReg::DPC))
                return false;
            dpc = static_cast<uint32_t>(v->ConstantValue()) & 0xFF;
            if (((dpc >> 2) & 1) != static_cast<uint32_t>(mode))
                return false;
        }
        EctBitSet changed = maxq68_ ? SetOf({rp, kSelect}) : SetOf({rp, kSelect, kDPC});
        if (!FindInsertionPoint(SetOf({rp, kMode0, kMode1, kModeBP, kModeCP, kSelect, kDPC}),
                                &changed))
            return false;
        if (!maxq68_ && !DpcMoveIsSafe(dpc))
            return false;
        // The exit block, when this block alone leads to it.
        EctBasicBlock* exit = nullptr;
        for (uint32_t x : flow_.GetSuccessorSet(B_)) {
            if (blocks_.Contains(x))
                continue;
            EctBasicBlock* q = flow_.GetBlock(x);
            const EctEdgeSet& into = flow_.GetPredecessorSet(q);
            if (into.Count() == 1 && into[0] == B_->Index())
                exit = q;
            break;
        }
        Release();
        if (exit) {
            EctNodeIterator q = exit->Begin();
            while (q.IsKind2() || q.IsPhi() || q.IsKind(EctNodeKind::BlockMerge))
                q.Next();
            if (q.IsInstruction()) {
                editedExit_ = exit;
                exit->InsertInstruction(q, new TaInstr(TaInstrNumber::MOVE,
                                                       K->Operand(0)->Clone(),
                                                       K->Operand(1)->Clone()));
            }
        }
        if (!maxq68_)
            InsertInPreheader(new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8),
                                          NewTaOpImmediate(dpc, 0, 8)));
        InsertInPreheader(new TaInstr(TaInstrNumber::MOVE, E->Operand(0)->Clone(),
                                      E->Operand(1)->Clone()));
        CheckBlock(load);
        B_->RemoveNode(load);
        return true;
    }

    // The uses of the pointer value the context's node defines, leaving
    // out the loads of the pointer: a load keeps only the bit of the old
    // value that its mode does not show, and no rewrite here changes it.
    Positions PointerReaders(const EctContext& context, int32_t pointer) {
        Positions readers;
        for (const EctNodeIterator& u : context.ReachedUses(pointer == TaReg::DP0 ? kDP0 : kDP1))
            if (!IsPointerLoad(TaInstructionAt(u), pointer))
                readers.push_back(u);
        return readers;
    }

    // A MOVE into the pointer from anything but the pointer itself or a
    // memory mode through it.
    static bool IsPointerLoad(const TaInstr* T, int32_t pointer) {
        if (!T || T->Number() != TaInstrNumber::MOVE || T->OperandCount() != 2 ||
            !IsRegister(T->Operand(0), pointer))
            return false;
        const TaOpReg* source = TaRegisterOf(T->Operand(1));
        return !source || (source->Number() != pointer &&
                           (!TaRegisterIsGroupMember(source->Number()) ||
                            TaRegisterGroupBase(source->Number()) != pointer));
    }

    // The node reads a byte of A[k].
    bool ReadsAccumulator(const EctNodeIterator& at, int32_t k) {
        const EctDataFlowRecord* record = at.Node()->record;
        if (!record)
            return true;
        EctBitSet used = Resolved(record->used);
        return used.Contains(static_cast<uint32_t>(k)) || used.Contains(32 + static_cast<uint32_t>(k));
    }

    EctTracker& tracker_;
    EctFlowGraph& flow_;
    const EctLoopInfo& loop_;
    const EctBitSet& blocks_;
    EctBasicBlock* preheader_;
    bool maxq68_;
    std::unique_ptr<LoopDefiners> definers_;

    TaInstr* I_ = nullptr;
    EctNodeIterator at_;
    EctBasicBlock* B_ = nullptr;
    EctContext C_;
    std::deque<EctContext> held_;

    EctNodeIterator insertAt_;
    EctNodeIterator lastOfPreheader_;
    EctBasicBlock* editedExit_ = nullptr;
    bool beforeJump_ = false;
};

} // namespace

bool TaLowLevelOptimizer::RewriteLoops(EctTracker& tracker) {
    EctFlowGraph& flow = tracker.FlowGraph();
    EctLoopInfo* root = tracker.BlockInfo().LoopRoot();
    // One rewrite per loop and run: the edits keep the analysis current,
    // but not a loop's own counts, and a loop whose blocks another rewrite
    // edited waits for the next run. So a function takes as many runs as
    // its busiest loop has rewrites, not as all its loops have together.
    // Each edit updates the analysis at a cost that grows with the function,
    // so only the first loops (in the walk's order) are rewritten, and the
    // compile time stays linear in the function's size.
    EctBitSet edited(flow.GetBlockCount(), false);
    bool changed = false;
    uint32_t looked = 0;
    for (EctLoopInfo* loop = EctLoopInfoConcrete::First(root);
         loop && looked < kLoopsPerFunction; loop = loop->Next()) {
        if (!loop->IsLoop() || !loop->IsInnermost() || loop->GetExitingBlocks().Count() != 1)
            continue;
        const EctBitSet& blocks = loop->GetBlocks();
        EctBasicBlock* header = loop->GetHeader();
        EctBasicBlock* preheader = nullptr;
        uint32_t outside = 0;
        for (uint32_t p : flow.GetPredecessorSet(header)) {
            if (blocks.Contains(p))
                continue;
            ++outside;
            preheader = flow.GetBlock(p);
        }
        if (outside != 1 || !preheader)
            continue;
        ++looked;
        if (edited.Contains(preheader->Index()) || !blocks.Intersection(edited).IsEmpty())
            continue;
        LoopRewriter rewriter(tracker, *loop, preheader);
        bool done = false;
        for (uint32_t index : blocks) {
            if (index >= flow.GetBlockCount())
                break;
            EctBasicBlock* block = flow.GetBlock(index);
            for (EctNodeIterator it = block->Begin(); !it.IsEnd() && !done; it.Next())
                done = rewriter.Try(it);
            if (done)
                break;
        }
        if (!done)
            continue;
        changed = true;
        edited.UnionWith(blocks);
        edited.Set(preheader->Index());
        if (EctBasicBlock* exit = rewriter.EditedExit())
            edited.Set(exit->Index());
    }
    return changed;
}
