// The single-instruction rewrites of the flow pass: each asks the flow
// analysis about the values, uses and definitions around one instruction and
// deletes it, or replaces it (and at most one related instruction) by
// something that does the same for every value later code reads.

#include "target/maxq/TaLowLevelOptimizer.h"

#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctRules.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

using Ref = EctValueNumberRef;

using namespace TEctResource;
// Bit of the graph's optimization mask that the constructor turns into peephole_. Without it
// Move() skips loading a pointer from a constant, reusing a register for a memory read, folding
// DP[0] and DP[1] reads and retargeting commutative operations; the other rewrites do not depend
// on it.
constexpr uint32_t kPeephole = 0x400;
// Resource number under which DuplicateGrStore asks for the writer and the reader of GR's high
// half; kGRL is its counterpart for the low half.
constexpr uint32_t kGRH = 126;

// Numbers 0 to 31 are the accumulators A[n], and the number is n itself. The resource arithmetic
// in this file (n for the low byte, 64 + n for the word) relies on that. Null gives false, so
// callers may pass the result of TaRegisterOf unchecked.
bool IsAccumulator(const TaOpReg* reg) {
    return reg && reg->Number() >= 0 && reg->Number() <= 31;
}

// True for the forms that access memory through a pointer, not for the pointer register itself.
// MOVE DP[0], x sets the pointer, while a group member such as @DP[0] reads or writes what it
// points at.
bool IsIndirect(const TaOpReg* reg) {
    return reg && TaRegisterIsGroupMember(reg->Number());
}

// These forms also step their pointer, so deleting or moving such an access changes the pointer as
// well as the data. ReadAlreadyInRegister has to prove that nobody needs the step, and
// FoldReadIntoUse refuses them.
bool IsAutoModifying(const TaOpReg* reg) {
    return reg && TaRegisterChangesPointer(reg->Number());
}

// The resource of a register operand that is not a memory form; false for
// registers the analysis has no resource for.
bool ResourceOf(const TaOpReg* reg, uint32_t& resource) {
    if (!reg)
        return false;
    int32_t n = reg->Number();
    // An accumulator has two resources: its low byte is n and its whole word is 64 + n. A[5] gives
    // 5 at size 8 and 69 at size 16; an operand of another size has no resource, so the callers
    // give up.
    if (n >= 0 && n <= 31) {
        if (reg->Size() == 8)
            resource = static_cast<uint32_t>(n);
        else if (reg->Size() == 16)
            resource = static_cast<uint32_t>(64 + n);
        else
            return false;
        return true;
    }
    switch (n) {
    case TaReg::LC0:
    case TaReg::LC1:
    case TaReg::GR:
    case TaReg::DP0:
    case TaReg::DP1:
    case TaReg::BP:
    case TaReg::SP:
    case TaReg::OFFS:
    case TaReg::AP:
    case TaReg::IC:
    case TaReg::PSF:
    case TaReg::DPC:
    case TaReg::APC:
    case TaReg::CP:
    case TaReg::GRL:
    case TaReg::GRH:
    case TaReg::GRS:
    case TaReg::GRXL:
    case TaReg::PFX0:
    case TaReg::NUL:
        // Registers outside the accumulators are looked up at 16 bits whatever size the operand
        // carries, so one register gives one resource here.
        resource = TEctRules::ResourceOfRegister(n, 16, 0);
        return true;
    default:
        return false;
    }
}

// The resource whose value a register operand reads: the whole word of an
// accumulator, whatever the operand's size, as the machine reads it.
bool ValueResourceOf(const TaOpReg* reg, uint32_t& resource) {
    // A byte-sized A[5] still gives 69, the word, and not 5. A test for zero through this resource
    // therefore covers the high byte too: 0x1200 has a zero low byte but does not count as zero.
    if (IsAccumulator(reg)) {
        resource = 64 + static_cast<uint32_t>(reg->Number());
        return true;
    }
    return ResourceOf(reg, resource);
}

// Two values are the same number, or the same constant.
bool SameValue(const Ref& a, const Ref& b) {
    // An unknown value equals nothing, not even another unknown one. The rewrites rely on this:
    // where the analysis has no value, the comparison fails and the code stays as it was.
    if (!a || !b)
        return false;
    if (Ref::IsSame(a, b))
        return true;
    // Two constants may have different value numbers although their contents agree, so the
    // contents are compared when the numbers differ.
    if (a.IsConstant() && b.IsConstant())
        return a->GetConstant() == b->GetConstant();
    return false;
}

// Answers false as long as no target configuration exists, which selects the rules for the other
// MAXQ cores.
bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

// Whether accesses through the register's pointer group are word accesses
// at the context's node (the values on entry).
bool PointerModeIsSet(int32_t reg, const EctContext& context) {
    // On these cores the access size of the pointers is taken as fixed, so no mode bit is
    // consulted: the DP[0] group uses bytes, while the DP[1] group, BP, OFFS and the frame forms
    // use words. A register in neither list falls through to the mode bit.
    if (IsMaxq68()) {
        if (reg == TaReg::DP0 || (reg >= TaReg::AtDP0 && reg <= TaReg::AtDecDP0))
            return false;
        if (reg == TaReg::DP1 || (reg >= TaReg::AtDP1 && reg <= TaReg::AtDecDP1) ||
            reg == TaReg::BP || reg == TaReg::OFFS || (reg >= TaReg::AtBPOffs && reg <= TaReg::BPOffs))
            return true;
    }
    // BP has a mode resource of its own; the other pointers find theirs through their pointer
    // class. The answer is true when that bit is known to be 1 on entry.
    uint32_t bit =
        reg == TaReg::BP ? kModeBP : 130 + static_cast<uint32_t>(TaRegisterPointerClass(reg));
    return TaIsConstant(context.GetValue(bit), 1);
}

// The value a pointer register shows as a register (8 bits for OFFS): its
// byte address, halved in word mode.
Ref PointerRegisterValue(int32_t reg, const Ref& address, const EctContext& context) {
    Ref v = address;
    // The analysis stores byte addresses, but in word mode the register shows a word address.
    // Address 0x200 shows as 0x100 in word mode and as 0x200 in byte mode. The shift comes before
    // the narrowing so that bit 16 of the address still reaches bit 15 of the shown value.
    if (PointerModeIsSet(reg, context)) {
        Ref one;
        one.AssignConstant(1);
        v = v.Lsr(one);
    }
    return v.Narrow(reg == TaReg::OFFS ? 8 : 16);
}

// The registers whose resource holds a byte address. Their value has to go through
// PointerRegisterValue before it can be compared with what an accumulator holds.
bool IsPointerRegister(int32_t n) {
    return n == TaReg::DP0 || n == TaReg::DP1 || n == TaReg::BP || n == TaReg::CP ||
           n == TaReg::OFFS;
}

// Calls, stack and block operations and inline assembler: nothing may be
// moved across them.
bool IsBarrier(const TaInstr& instruction) {
    switch (instruction.Number()) {
    case TaInstrNumber::CALL:
    case TaInstrNumber::FARCALL:
    case TaInstrNumber::PUSH:
    case TaInstrNumber::POP:
    case TaInstrNumber::PUSHBLOCK:
    case TaInstrNumber::INLINE_ASM:
    case TaInstrNumber::RET:
    case TaInstrNumber::RETI:
        return true;
    default:
        // An attachment lists registers that the instruction reads and writes beside its operands,
        // so looking at the operands alone would miss them. An instruction that carries one counts
        // as a barrier whatever its number is.
        return instruction.GetAttachment() != nullptr;
    }
}

// Port and bit operands count as memory along with the indirect register forms. A walk between two
// instructions stops at any of them, because such an access might change or observe what the
// rewrite wants to move across it.
bool TouchesMemory(const TaInstr& instruction) {
    for (int32_t i = 0; i < instruction.OperandCount(); ++i) {
        const TaOp* op = instruction.Operand(i);
        if (IsIndirect(TaRegisterOf(op)))
            return true;
        if (op && (op->AsIo() || op->AsBit()))
            return true;
    }
    return false;
}

// The mark may sit on the instruction or on one of its operands, and either is enough. The number
// and timing of such accesses matter, so a rewrite that drops, merges or moves a memory access has
// to ask here first.
bool IsVolatile(const TaInstr& instruction) {
    if (instruction.HasFlags(TaInstr::kVolatile))
        return true;
    for (int32_t i = 0; i < instruction.OperandCount(); ++i)
        if (instruction.Operand(i) && instruction.Operand(i)->HasFlags(TaOp::kVolatile))
            return true;
    return false;
}

// Handles one instruction per object. Run() takes the instruction and its flow context, tries
// deletion first and then the rewrites for its number, and stops at the first that succeeds. A
// rewrite does its checks through context_ and edits last, because the edit helpers release that
// context. True means the graph changed; false means it was left alone.
class Rewriter {
public:
    // The position is held by reference, so an edit moves the caller's iterator. The graph itself
    // is not kept: one bit of its optimization mask is all that is read from it.
    Rewriter(EctNodeIterator& position, EctBasicBlock* block, EctTracker& tracker,
             EbkGraph& graph, int32_t mode)
        : position_(position), block_(block), tracker_(tracker), mode_(mode),
          peephole_((graph.optimizationMask & kPeephole) != 0), maxq68_(IsMaxq68()) {}

    bool Run() {
        I_ = TaInstructionAt(position_);
        if (!I_)
            return false;
        // A node without a context gives no facts about values or uses, so nothing is rewritten
        // there.
        context_ = tracker_.ContextAt(position_);
        if (!context_.Implementation())
            return false;
        // Comes before the rewrites by number because it fits any instruction: if nobody reads the
        // results, there is no point in finding a cheaper way to compute them.
        if (DeadInstruction())
            return true;
        D_ = I_->Operand(0);
        S_ = I_->Operand(1);
        switch (I_->Number()) {
        case TaInstrNumber::JUMP: return Jump();
        case TaInstrNumber::MOVE: return Move();
        case TaInstrNumber::ADD:
            // Dropping an addition of zero is tried before merging two additions. The two do not
            // overlap: ZeroOperand wants a register as the second operand, TwoAdditions an
            // immediate.
            return ZeroOperand(true) || TwoAdditions();
        case TaInstrNumber::SUB:
            return ZeroOperand(true);
        case TaInstrNumber::OR:
        case TaInstrNumber::XOR:
            return ZeroOperand(false);
        case TaInstrNumber::ADDC:
        case TaInstrNumber::SUBB: return ClearCarry();
        case TaInstrNumber::AND: return And();
        case TaInstrNumber::SLA:
        case TaInstrNumber::SLA2:
        case TaInstrNumber::SLA4:
        case TaInstrNumber::RL:
        case TaInstrNumber::SRA:
        case TaInstrNumber::SRA2:
        case TaInstrNumber::SRA4:
        case TaInstrNumber::SR:
        case TaInstrNumber::RR: return ShiftOfZero(false);
        case TaInstrNumber::RLC:
        case TaInstrNumber::RRC: return ShiftOfZero(true);
        case TaInstrNumber::XCH:
        case TaInstrNumber::XCHN: return SwapOfZero();
        default: return false;
        }
    }

private:
    // --- edits -------------------------------------------------------------------------------

    void CheckBlock(const EctNodeIterator& at) {
        // The edits below go through block_, so a node of another block would be changed through
        // the wrong owner.
        GeCheck(at.Node() && at.Node()->block == block_, "bad block");
    }
    // Contexts may point at records an edit deletes: they go first.
    void DropContexts() { context_.Release(); }
    bool RemoveI() {
        DropContexts();
        CheckBlock(position_);
        // RemoveNode answers the position to go on from, and storing it in position_ hands it to
        // the caller. I_, D_ and S_ must not be used after this.
        position_ = block_->RemoveNode(position_);
        return true;
    }
    bool ReplaceI(TaInstr* replacement, bool keep = true) {
        DropContexts();
        CheckBlock(position_);
        position_ = block_->ReplaceInstruction(position_, replacement, keep);
        return true;
    }
    // Edits another node of I's block; I's position stays valid.
    void ReplaceOther(EctNodeIterator at, TaInstr* replacement, bool keep) {
        DropContexts();
        at.Block()->ReplaceInstruction(at, replacement, keep);
    }
    // Takes the block from the iterator instead of block_, because CounterOfOne may pass a DJNZ
    // that lies outside I's block.
    void RemoveOther(EctNodeIterator at) {
        DropContexts();
        at.Block()->RemoveNode(at);
    }

    // --- queries -----------------------------------------------------------------------------

    Ref Before(uint32_t resource) const { return context_.GetValue(resource); }
    Ref After(uint32_t resource) const { return context_[resource].GetValue(); }
    bool Dead(uint32_t resource) const { return context_.IsResourceDead(resource); }
    // The accumulator pointer does not move, or nothing reads it afterwards.
    bool ApStays() const { return TaIsConstant(Before(kAPC), 0) || Dead(kAP); }

    // --- step 1 ------------------------------------------------------------------------------

    bool DeadInstruction() {
        EctFlowNode* node = position_.Node();
        // Both tests are needed: an instruction may define nothing that is read later and still
        // have to stay for its side effects.
        if (tracker_.Rules().HasSideEffects(node) || !context_.DefinesOnlyDeadResources())
            return false;
        return RemoveI();
    }

    // --- JUMP --------------------------------------------------------------------------------

    // The value of the flag a condition tests on entry to the jump. Z and S
    // follow the active accumulator, so they come from its value.
    Ref FlagValue(const TaOpCond& cond, int32_t flagClass) const {
        // Flag classes 0 and 2 have resources of their own, 112 and 114, and are read directly.
        // The classes that remain are derived from an accumulator.
        if (flagClass == 0 || flagClass == 2)
            return Before(112 + static_cast<uint32_t>(flagClass));
        Ref ap = Before(kAP);
        int32_t acc = -1;
        if (cond.Register())
            acc = cond.Register()->Number();
        // A known AP decides which accumulator the flag belongs to. If the condition names A[3]
        // while AP is known to be 5, the two disagree and the flag stays unknown. With AP unknown,
        // the register named by the condition is used; without one there is no answer.
        if (ap && ap.IsConstant()) {
            int64_t k = static_cast<int64_t>(ap->GetConstant());
            if (acc >= 0 && acc != k)
                return Ref();
            acc = static_cast<int32_t>(k);
        }
        if (acc < 0 || acc > 31)
            return Ref();
        Ref value = Before(64 + static_cast<uint32_t>(acc));
        if (!value)
            return Ref();
        // Class 1 is 1 when all 16 bits are zero, and the other class is the sign, bit 15. For the
        // value 0x8000 the first gives 0 and the second 1.
        return flagClass == 1 ? value.LowBitsZero(16) : value.GetBit(15);
    }

    bool Jump() {
        // Takes a jump with a condition and a label as its target. Conditional returns are left
        // out, since the replacement built below is a plain jump to a label.
        if (I_->OperandCount() != 2 || !D_ || !D_->AsCond() || !S_ || !S_->AsLabel() ||
            I_->HasFlags(TaInstr::kReturn | TaInstr::kCrossReturn))
            return false;
        const TaOpCond& cond = *D_->AsCond();
        int32_t code = cond.Code();
        int32_t flagClass = TaCondCodeFlagClass(code);
        if (flagClass < 0 || flagClass > 4 || flagClass == 3)
            return false;
        // True when the condition asks for the flag to be 1, false for its negated form. With Z
        // known to be 1, JUMP Z is taken and becomes unconditional, while JUMP NZ is never taken
        // and is removed.
        bool setCondition = code == TaConditionCode::FromFlagClass(flagClass);
        Ref flag = FlagValue(cond, flagClass);
        if (flag && flag.IsConstant()) {
            bool one = TaIsConstant(flag, 1);
            bool zero = TaIsConstant(flag, 0);
            if ((setCondition && zero) || (!setCondition && one))
                return RemoveI();
            if ((setCondition && one) || (!setCondition && zero)) {
                auto* jump = new TaInstr(TaInstrNumber::JUMP, S_->Clone(), nullptr);
                // The flag word is set anew rather than copied, as the old one marks the jump as
                // conditional and IsConditionalBranch() would go on saying so.
                jump->SetFlags(TaInstr::kUnconditional);
                return ReplaceI(jump);
            }
        }
        // With the flag not known as a constant, a test for equality may still be replaced by one
        // for zero, which no longer needs the compare.
        if (code != TaCond::E && code != TaCond::NE)
            return false;
        return JumpOnCompareWithZero(code);
    }

    // CMP A[n], #0 then JUMP E: Z tests A[n] at the jump when AP and A[n]
    // are still what they were at the compare.
    bool JumpOnCompareWithZero(int32_t code) {
        EctNodeIterator at;
        if (!context_.UniqueReachingDefinition(kE, at))
            return false;
        // The full list is checked against the unique definition, so that the compare examined
        // below is the one that sets the flag seen here.
        std::vector<EctNodeIterator> definitions = context_.ReachingDefinitions(kE);
        if (definitions.empty() || !(definitions.front() == at))
            return false;
        const TaInstr* cmp = TaInstructionAt(at);
        if (!cmp || cmp->Number() != TaInstrNumber::CMP || cmp->OperandCount() != 2)
            return false;
        const TaOpImmediate* zero = cmp->Operand(1) ? cmp->Operand(1)->AsImmediate() : nullptr;
        const TaOpReg* acc = TaRegisterOf(cmp->Operand(0));
        if (!zero || !zero->Value().IsConstantEqual(0) || !IsAccumulator(acc))
            return false;
        uint32_t word = 64 + static_cast<uint32_t>(acc->Number());
        EctContext atCompare = tracker_.ContextAt(at);
        // E keeps the result of the compare, but Z follows the active accumulator at the moment of
        // the jump. So AP must be n at both places and A[n] unchanged between them. For CMP A[2],
        // #0 the jump may test Z if AP is still 2 and nothing gave A[2] a new value.
        bool same = SameValue(atCompare.GetValue(kAP), Before(kAP)) &&
                    TaIsConstant(Before(kAP), acc->Number()) &&
                    SameValue(atCompare.GetValue(word), Before(word));
        if (!same)
            return false;
        TaOp* reg = acc->Clone();
        auto* jump = new TaInstr(TaInstrNumber::JUMP,
                                 NewTaOpCond(code == TaCond::E ? TaCond::Z : TaCond::NZ, reg),
                                 S_->Clone());
        jump->SetFlags(TaInstr::kConditional);
        // Released by hand because ReplaceI drops just context_, and this second context may also
        // point at records that the edit deletes.
        atCompare.Release();
        return ReplaceI(jump);
    }

    // --- MOVE --------------------------------------------------------------------------------

    bool Move() {
        if (I_->OperandCount() != 2 || !D_ || !S_)
            return false;
        const TaOpReg* d = TaRegisterOf(D_);
        const TaOpReg* s = TaRegisterOf(S_);
        // The order matters where several rewrites fit. A source equal to GR becomes a copy of GR
        // before it is looked at as a constant, and zeroing a pointer is tried for removal before
        // PointerReload would reduce it to a mere selection.
        if (peephole_ && PointerLoadFromConstant(d, s))
            return true;
        if (CopyOfGr(d, s))
            return true;
        if (ConstantSource(d, s))
            return true;
        if (PointerZeroing(d))
            return true;
        if (PointerReload(d))
            return true;
        if (peephole_ && ReadAlreadyInRegister(d, s))
            return true;
        if (maxq68_ && DuplicateGrStore(d, s))
            return true;
        if (peephole_ && mode_ == 1 && s && s->Number() >= TaReg::AtDP0 &&
            s->Number() <= TaReg::AtDecDP0 && FoldReadIntoUse(d, s))
            return true;
        if (peephole_ && mode_ == 1 && maxq68_ && s && s->Number() >= TaReg::AtDP1 &&
            s->Number() <= TaReg::AtDecDP1 && FoldReadIntoUse(d, s))
            return true;
        // Reads through the frame are folded whatever the mode and the optimization mask say,
        // unlike those through DP[0] and DP[1] above. The range includes the stepping forms, which
        // FoldReadIntoUse turns down itself.
        if (s && s->Number() >= TaReg::AtBPOffs && s->Number() <= TaReg::AtBPDecOffs &&
            FoldReadIntoUse(d, s))
            return true;
        if (CounterOfOne(d))
            return true;
        if (peephole_ && RetargetCommutative(d, s))
            return true;
        return false;
    }

    // MOVE A[k], label ... MOVE DP[0], A[k]: load the pointer from the label.
    bool PointerLoadFromConstant(const TaOpReg* d, const TaOpReg* s) {
        if (!IsAccumulator(s) || !d || IsIndirect(d))
            return false;
        if (d->Number() != TaReg::DP0 && !(maxq68_ && d->Number() == TaReg::DP1))
            return false;
        uint32_t resource = 0;
        EctNodeIterator at;
        if (!ValueResourceOf(s, resource) || !context_.UniqueReachingDefinition(resource, at))
            return false;
        const TaInstr* def = TaInstructionAt(at);
        if (!def || def->Number() != TaInstrNumber::MOVE || def->OperandCount() != 2)
            return false;
        const TaOp* target = def->Operand(0);
        const TaOp* x = def->Operand(1);
        if (!target || !target->Equals(*s) || !x || !(x->AsLabel() || x->AsImmediate()))
            return false;
        return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_->Clone(), x->Clone()));
    }

    bool CopyOfGr(const TaOpReg* d, const TaOpReg* s) {
        if (!IsAccumulator(s) || !d)
            return false;
        // The whole accumulator is moved: only a 16-bit copy of GR is one.
        uint32_t resource = 0;
        if (s->Size() != 16 || !ValueResourceOf(s, resource))
            return false;
        Ref value = Before(resource);
        Ref gr = Before(kGR);
        if (!value || !gr || !SameValue(value, gr))
            return false;
        return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_->Clone(), GetTaOpReg(TaReg::GR, 16)));
    }

    bool ConstantSource(const TaOpReg* d, const TaOpReg* s) {
        if (!IsAccumulator(s) || !d)
            return false;
        uint32_t resource = 0;
        if (!ValueResourceOf(s, resource))
            return false;
        Ref value = Before(resource);
        if (!value || !value.IsConstant())
            return false;
        if (IsAutoModifying(d) && TaRegisterGroupBase(d->Number()) == TaReg::DP1)
            return false;
        uint32_t k = static_cast<uint32_t>(value->GetConstant());
        // Constants above 255 keep their register source when the destination's number is below 8.
        // Smaller constants go on: 200 in A[9] turns MOVE A[3], A[9] into MOVE A[3], #200, but 300
        // leaves it alone.
        if (k > 255 && d->Number() < 8)
            return false;
        // An 8-bit register takes the low byte of a register, not a wider
        // immediate.
        if (k > 255 && !IsIndirect(d) && !IsAccumulator(d) && d->Number() != TaReg::Acc &&
            TaRegisterOperandWidth(d->Number()) == 8)
            return false;
        // The immediate is 16 bits wide when the constant needs it and otherwise keeps the size of
        // the register it replaces.
        return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_->Clone(),
                                    NewTaOpImmediate(k, 0, k > 255 ? 16 : s->Size())));
    }

    // MOVE BP, #0 (or DP[0], #0) whose one reader U writes the register
    // again. The analysis counts that write as a read of the bit the mode
    // does not show; the zeroing goes when that bit comes out the same
    // without it and nothing reads the pointer selection it makes.
    bool PointerZeroing(const TaOpReg* d) {
        if (!d || TaRegisterOf(S_) || (d->Number() != TaReg::BP && d->Number() != TaReg::DP0))
            return false;
        const TaOpImmediate* zero = S_->AsImmediate();
        // A write to the pointer also selects it as the active one. If a later instruction depends
        // on that selection, the zeroing has to stay even though its value is not needed.
        if (!zero || !zero->Value().IsConstantEqual(0) || !Dead(kSelect))
            return false;
        bool bp = d->Number() == TaReg::BP;
        uint32_t resource = bp ? kBP : kDP0;
        uint32_t mode = bp ? kModeBP : kMode0;
        EctNodeIterator at;
        if (!context_.HasSingleUse(resource, false) || !context_.UniqueReachedUse(resource, at))
            return false;
        const TaInstr* u = TaInstructionAt(at);
        if (!u || u->Number() != TaInstrNumber::MOVE || u->OperandCount() != 2)
            return false;
        const TaOpReg* target = TaRegisterOf(u->Operand(0));
        const TaOpReg* source = TaRegisterOf(u->Operand(1));
        if (!target || target->Number() != d->Number() ||
            (source && (source->Number() == d->Number() || IsIndirect(source))))
            return false;
        EctContext atUse = tracker_.ContextAt(at);
        EctNodeIterator reaching;
        if (!atUse.UniqueReachingDefinition(resource, reaching) || !(reaching == position_))
            return false;
        // A write in word mode sets address bits 1 to 16 and leaves bit 0; one in byte mode sets
        // bits 0 to 15 and leaves bit 16. For BP the zeroing is in byte mode and U in word mode,
        // so bit 0 (mask 1) must already be 0. For DP[0] the modes are the other way round, and
        // bit 16 (mask 0x10000) is the one to check.
        if (!maxq68_) {
            Ref hidden;
            hidden.AssignConstantData(bp ? 1 : 0x10000);
            Ref v = Before(resource);
            if (!TaIsConstant(atUse.GetValue(mode), bp ? 1 : 0) ||
                !TaIsConstant(Before(mode), bp ? 0 : 1) || !v || !TaIsConstant(v.And(hidden), 0))
                return false;
        }
        atUse.Release();
        return RemoveI();
    }

    // MOVE DP[0], #x when DP[0] already shows x: keep only the selection.
    bool PointerReload(const TaOpReg* d) {
        // A register source ends this at once. It also keeps the result, MOVE DP[0], DP[0], from
        // being rewritten again on a later pass.
        if (TaRegisterOf(S_) || !(S_->AsImmediate() || S_->AsLabel()) || !d)
            return false;
        int32_t n = d->Number();
        if (n != TaReg::DP0 && n != TaReg::BP && !(maxq68_ && n == TaReg::DP1))
            return false;
        uint32_t resource = 0;
        if (!ResourceOf(d, resource))
            return false;
        Ref v = Before(resource);
        if (!v)
            return false;
        Ref shown = PointerRegisterValue(n, v, context_);
        Ref x = S_->AsImmediate() ? S_->AsImmediate()->Value() : S_->AsLabel()->Value();
        if (!x)
            return false;
        // Constants are compared in their low 16 bits, since the register holds no more. An
        // immediate 0xFFFFFFFE therefore matches a pointer that shows 0xFFFE.
        bool same = SameValue(shown, x) ||
                    (x.IsConstant() && shown.IsConstant() &&
                     (x->GetConstant() & 0xFFFF) == (shown->GetConstant() & 0xFFFF));
        if (!same)
            return false;
        // D_ is used for both operands without a clone. The constructor acquires it for each slot,
        // so it outlives the instruction being replaced.
        return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_, D_));
    }

    // A read of memory whose value a register already holds becomes a copy
    // of that register, or goes when it is the destination itself.
    bool ReadAlreadyInRegister(const TaOpReg* d, const TaOpReg* s) {
        if (!IsIndirect(s) || !d || IsIndirect(d) || IsVolatile(*I_))
            return false;
        // A stepping read does two things, and a register copy does only one of them. The rewrite
        // is allowed when the stepped pointer is dead or when its one reader is a MOVE that gives
        // the pointer a new value without reading the old one.
        if (IsAutoModifying(s)) {
            int32_t p = TaRegisterGroupBase(s->Number());
            uint32_t pointer = 0;
            if (p == TaReg::OFFS)
                pointer = kOFFS;
            else if (p == TaReg::DP0)
                pointer = kDP0;
            else if (p == TaReg::DP1 && maxq68_)
                pointer = kDP1;
            else
                return false;
            if (!Dead(pointer)) {
                EctNodeIterator use;
                if (!context_.HasSingleUse(pointer, false) ||
                    !context_.UniqueReachedUse(pointer, use))
                    return false;
                const TaInstr* u = TaInstructionAt(use);
                const TaOpReg* target = u ? TaRegisterOf(u->Operand(0)) : nullptr;
                if (!u || u->Number() != TaInstrNumber::MOVE || !target || target->Number() != p)
                    return false;
                // The one reader must set the pointer anew: MOVE DP[1], DP[1]
                // (a reload that only selects) reads the stepped value.
                EctBitSet sourceUses;
                TEctRules::AddOperandUses(u->Operand(1), sourceUses);
                if (sourceUses.Contains(pointer))
                    return false;
            }
        }
        uint32_t resource = 0;
        if (!ResourceOf(d, resource))
            return false;
        int32_t n = d->Number();
        bool accumulator = IsAccumulator(d);
        // A load fills the whole accumulator, so a byte-sized destination does not describe what
        // is written and is left alone.
        if (accumulator && d->Size() != 16)
            return false;
        int32_t width = accumulator ? 16 : TaRegisterOperandWidth(n);
        Ref value = After(resource);
        if (!value)
            return false;
        // The resource of a pointer register holds a byte address, while the accumulators hold
        // plain register values. The address is turned into what the register would show before
        // the search for an equal value.
        if (IsPointerRegister(n))
            value = PointerRegisterValue(n, value, context_);
        else
            value = value.Narrow(width == 8 ? 8 : 16);
        int32_t count = TaTargetConfig::Instance ? TaTargetConfig::Instance->GetAccumulatorCount() : 16;
        // The search covers the low bytes (resources from 0) for an 8-bit destination and the
        // whole words (from 64) otherwise. The accumulator number is later found by subtracting
        // this base: resource 67 with base 64 is A[3].
        uint32_t first = width == 8 ? 0 : 64;
        EctBitSet candidates;
        for (int32_t k = 0; k < count && k < 32; ++k)
            candidates.Set(first + static_cast<uint32_t>(k));
        EctValueLocator locator = context_.FindResourcesHoldingValue(value, candidates);
        if (!locator.AnyResourceFound())
            return false;
        for (uint32_t r : locator.Node()) {
            EctNodeIterator at;
            if (!locator.FindNode(r, at))
                continue;
            int32_t reg = static_cast<int32_t>(r - first);
            // The destination already has the value it is about to load, so no copy is needed. For
            // another accumulator the load becomes a register move.
            if (accumulator && reg == n)
                return RemoveI();
            return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_->Clone(),
                                        GetTaOpReg(reg, width == 8 ? 8 : 16)));
        }
        return false;
    }

    // MOVE A[k], @ptr whose one reader U, in the same block, reads A[k] as its
    // source: U reads the memory itself. Nothing between the two may touch
    // memory or move the pointer, and the pointer has the same value at U.
    bool FoldReadIntoUse(const TaOpReg* d, const TaOpReg* s) {
        if (!IsAccumulator(d) || IsAutoModifying(s))
            return false;
        uint32_t resource = 0;
        // One reader is required because the load disappears: a second reader would find the old
        // content of A[k].
        if (!ValueResourceOf(d, resource) || !context_.HasSingleUse(resource, true))
            return false;
        EctNodeIterator at;
        if (!context_.UniqueReachedUse(resource, at) || at.Block() != position_.Block())
            return false;
        TaInstr* u = TaInstructionAt(at);
        if (!u || u->OperandCount() != 2 || IsVolatile(*u))
            return false;
        const TaOpReg* target = TaRegisterOf(u->Operand(0));
        const TaOpReg* read = TaRegisterOf(u->Operand(1));
        if (!target || IsIndirect(target) || !read || !read->Equals(*d))
            return false;
        // The operations whose second operand may be the memory form. For MOVE A[2], @DP[0] and
        // ADD A[7], A[2] the result is ADD A[7], @DP[0], and A[2] is no longer written.
        switch (u->Number()) {
        case TaInstrNumber::MOVE:
        case TaInstrNumber::ADD:
        case TaInstrNumber::ADDC:
        case TaInstrNumber::SUB:
        case TaInstrNumber::SUBB:
        case TaInstrNumber::AND:
        case TaInstrNumber::OR:
        case TaInstrNumber::XOR:
        case TaInstrNumber::CMP:
            break;
        default:
            return false;
        }
        // U must not read A[k] a second time as its accumulator.
        if (u->Number() != TaInstrNumber::MOVE && target->Number() == d->Number())
            return false;
        int32_t base = TaRegisterGroupBase(s->Number());
        // U must not write the register that the folded read depends on: the pointer itself, BP
        // for a frame access, or DPC.
        if (target->Number() == base || (base == TaReg::OFFS && target->Number() == TaReg::BP) ||
            target->Number() == TaReg::DPC)
            return false;
        EctContext atUse = tracker_.ContextAt(at);
        std::vector<uint32_t> same{kSelect};
        if (!maxq68_)
            same.push_back(kDPC);
        if (base == TaReg::OFFS) {
            same.push_back(kBP);
            same.push_back(kOFFS);
            same.push_back(kModeBP);
        } else {
            same.push_back(base == TaReg::DP0 ? kDP0 : kDP1);
            same.push_back(base == TaReg::DP0 ? 132u : 133u);
        }
        for (uint32_t r : same)
            if (!SameValue(Before(r), atUse.GetValue(r)))
                return false;
        EctNodeIterator reaching;
        // Another definition of A[k] may reach U along a different path. U would then not read I's
        // value in every case, and reading memory directly would be wrong there.
        if (!atUse.UniqueReachingDefinition(resource, reaching) || !(reaching == position_))
            return false;
        atUse.Release();
        EctNodeIterator walk = position_;
        // Checks the instructions between load and use. An access to memory or a port, a barrier,
        // a volatile instruction or one that is not a TaInstr ends the attempt, since the read
        // moves down past them. Nodes that are no instructions are passed over.
        for (walk.Next(); !(walk == at); walk.Next()) {
            if (walk.IsEnd())
                return false;
            if (!walk.IsInstruction())
                continue;
            const TaInstr* between = TaInstructionAt(walk);
            if (!between || IsBarrier(*between) || TouchesMemory(*between) ||
                IsVolatile(*between))
                return false;
        }
        // The memory value lands in the whole accumulator, as it did in A[k].
        TaOp* first = IsAccumulator(target) ? static_cast<TaOp*>(GetTaOpReg(target->Number(), 16))
                                            : u->Operand(0)->Clone();
        auto* folded = new TaInstr(u->Number(), first, S_->Clone());
        folded->SetFlags(u->FlagWord());
        // The folded use reads what the load read; a value the load found
        // no writer of stays the same, so its readers need no new pass.
        DropContexts();
        // U is replaced first, while position_ still names the load whose reading it takes over;
        // the load is removed afterwards.
        tracker_.ReplaceReadingAsLoad(position_, at, folded, true);
        return RemoveI();
    }

    // Two stores of GR through the frame, each the one reader of a half of
    // GR: the second goes when it writes the same value to the same place,
    // and two immediate halves become one load of GR.
    bool DuplicateGrStore(const TaOpReg* d, const TaOpReg* s) {
        if (!s || s->Number() != TaReg::GR || !IsIndirect(d) ||
            TaRegisterGroupBase(d->Number()) != TaReg::OFFS || IsAutoModifying(d) ||
            IsVolatile(*I_))
            return false;
        // GR is written in two halves here. Both writers must lie in I's block, and each half must
        // have a single reader there.
        EctNodeIterator low, high;
        if (!context_.UniqueReachingDefinition(kGRL, low) ||
            !context_.UniqueReachingDefinition(kGRH, high))
            return false;
        if (low.Block() != position_.Block() || high.Block() != position_.Block())
            return false;
        EctNodeIterator lowUse, highUse;
        {
            EctContext atLow = tracker_.ContextAt(low);
            EctContext atHigh = tracker_.ContextAt(high);
            if (!atLow.UniqueReachedUse(kGRL, lowUse) || !atHigh.UniqueReachedUse(kGRH, highUse))
                return false;
        }
        if (lowUse.Block() != position_.Block() || highUse.Block() != position_.Block())
            return false;
        EctNodeIterator x;
        if (lowUse == position_ && !(highUse == position_))
            x = highUse;
        else if (highUse == position_ && !(lowUse == position_))
            x = lowUse;
        else
            return false;
        const TaInstr* xi = TaInstructionAt(x);
        if (!xi || xi->Number() != TaInstrNumber::MOVE || xi->OperandCount() != 2 ||
            IsVolatile(*xi))
            return false;
        const TaOpReg* xd = TaRegisterOf(xi->Operand(0));
        const TaOpReg* xs = TaRegisterOf(xi->Operand(1));
        if (!IsIndirect(xd) || IsAutoModifying(xd) || TaRegisterGroupBase(xd->Number()) != TaReg::OFFS ||
            !xs || xs->Number() != TaReg::GR)
            return false;
        // X must be the next instruction to touch BP and OFFS after I. Both stores then use the
        // same frame address, provided they have the same addressing form, which is checked next.
        if (!context_.IsNextAccess(kBP, x) || !context_.IsNextAccess(kOFFS, x))
            return false;
        // X must store what I stored, where I stored it, with nothing
        // between that reads or writes memory.
        if (xd->Number() != d->Number())
            return false;
        {
            EctContext atX = tracker_.ContextAt(x);
            if (!SameValue(Before(kGR), atX.GetValue(kGR)))
                return false;
        }
        // X must come after I: the walk goes forward and gives up at the end of the block.
        EctNodeIterator walk = position_;
        for (walk.Next(); !(walk == x); walk.Next()) {
            if (walk.IsEnd())
                return false;
            const TaInstr* between = TaInstructionAt(walk);
            if (between && (IsBarrier(*between) || TouchesMemory(*between)))
                return false;
        }
        const TaInstr* lowDef = TaInstructionAt(low);
        const TaInstr* highDef = TaInstructionAt(high);
        const TaOpImmediate* a = lowDef && lowDef->Operand(1) ? lowDef->Operand(1)->AsImmediate() : nullptr;
        const TaOpImmediate* b = highDef && highDef->Operand(1) ? highDef->Operand(1)->AsImmediate() : nullptr;
        if (a && b && a->IsConstant() && b->IsConstant()) {
            // The low half gives bits 0 to 7 and the high half bits 8 to 15. With 0x34 and 0x12
            // the word is 0x1234, and the one load of GR takes the place of the write to the low
            // half.
            uint32_t word = static_cast<uint32_t>(((b->ConstantValue() << 8) | (a->ConstantValue() & 0xFF)) & 0xFFFF);
            ReplaceOther(low, new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(TaReg::GR, 16),
                                          NewTaOpImmediate(word, 0, 16)),
                         false);
        }
        // It is the other store that goes, not I, so position_ stays where it is although the
        // answer is true.
        RemoveOther(x);
        return true;
    }

    // MOVE LC[n], #1 whose one use is DJNZ LC[n]: the loop runs once.
    bool CounterOfOne(const TaOpReg* d) {
        if (!d || (d->Number() != TaReg::LC0 && d->Number() != TaReg::LC1))
            return false;
        const TaOpImmediate* one = S_->AsImmediate();
        if (!one || !one->Value().IsConstantEqual(1))
            return false;
        uint32_t resource = d->Number() == TaReg::LC0 ? kLC0 : kLC1;
        EctNodeIterator at;
        // The counter starts at 1, DJNZ takes it to 0 and does not jump, so both instructions can
        // go. Another use of the counter would need the 1 that the MOVE puts there.
        if (!context_.HasSingleUse(resource, true) || !context_.UniqueReachedUse(resource, at))
            return false;
        const TaInstr* u = TaInstructionAt(at);
        const TaOpReg* counter = u ? TaRegisterOf(u->Operand(0)) : nullptr;
        if (!u || u->Number() != TaInstrNumber::DJNZ || !counter || !counter->Equals(*d))
            return false;
        // Its jump is never taken, and the 0 it leaves in the counter must
        // not be read: the only reader of that value may be the DJNZ itself,
        // through a jump back that no longer happens.
        EctContext atUse = tracker_.ContextAt(at);
        for (const EctNodeIterator& reader : atUse.ReachedUses(resource))
            if (!(reader == at))
                return false;
        atUse.Release();
        RemoveOther(at);
        return RemoveI();
    }

    // A[s] := A[s] op A[d] (op commutative) whose one reader is MOVE A[d],
    // A[s], A[s] dead after it: compute into A[d] in the first place.
    bool RetargetCommutative(const TaOpReg* d, const TaOpReg* s) {
        // With AP at 3, ADD A[3], A[5] and MOVE A[5], A[3] become MOVE AP, #5 and ADD A[5], A[3].
        // Both registers must be whole accumulators, since each takes over the part of the other.
        if (!IsAccumulator(d) || !IsAccumulator(s) || d->Number() == s->Number() ||
            d->Size() != 16 || s->Size() != 16 || I_->HasFlags(TaInstr::kChangesAp))
            return false;
        uint32_t resource = 0;
        // After the rewrite A[s] keeps its old value instead of the result. That is allowed only
        // if nobody reads it after I.
        if (!ValueResourceOf(s, resource) || !Dead(resource))
            return false;
        EctNodeIterator f;
        if (!context_.UniqueReachingDefinition(resource, f) || f.Block() != position_.Block())
            return false;
        TaInstr* fi = TaInstructionAt(f);
        if (!fi || fi->OperandCount() != 2 || fi->HasFlags(TaInstr::kChangesAp) || IsBarrier(*fi))
            return false;
        // The operands change places, so the operation must give the same result either way round.
        // SUB is missing for that reason.
        switch (fi->Number()) {
        case TaInstrNumber::ADD:
        case TaInstrNumber::AND:
        case TaInstrNumber::OR:
        case TaInstrNumber::XOR:
            break;
        default:
            return false;
        }
        const TaOpReg* a = TaRegisterOf(fi->Operand(0));
        const TaOpReg* b = TaRegisterOf(fi->Operand(1));
        if (!IsAccumulator(a) || !IsAccumulator(b) || a->Number() != s->Number() ||
            b->Number() != d->Number() || a->Size() != s->Size() || b->Size() != d->Size())
            return false;
        {
            EctContext atF = tracker_.ContextAt(f);
            // Only with AP moved by its own writes: the new MOVE AP stays put.
            if (!atF.HasSingleUse(resource, true) || !TaIsConstant(atF.GetValue(kAPC), 0))
                return false;
        }
        // Nothing between may touch A[d], the active accumulator or a
        // routine; AP after I must not matter or be set again on the way.
        bool apSet = false;
        EctNodeIterator walk = f;
        for (walk.Next(); !(walk == position_); walk.Next()) {
            if (walk.IsEnd())
                return false;
            const TaInstr* between = TaInstructionAt(walk);
            if (!between)
                continue;
            if (IsBarrier(*between) || between->HasFlags(TaInstr::kChangesAp))
                return false;
            // A condition holds its register inside the operand, so it is taken out to see jumps
            // that test A[d] as well. A write to AP on the way means that the code after it does
            // not see the AP value set for the new operation.
            for (int32_t i = 0; i < between->OperandCount(); ++i) {
                const TaOp* op = between->Operand(i);
                const TaOpReg* r = TaRegisterOf(op);
                if (!r && op && op->AsCond())
                    r = op->AsCond()->Register();
                if (r && (r->Number() == d->Number() || r->Number() == TaReg::Acc))
                    return false;
                if (i == 0 && r && r->Number() == TaReg::AP)
                    apSet = true;
            }
        }
        // AP is d instead of s after the rewrite. Either an instruction in between has set it
        // again, or nothing may read it after I.
        if (!apSet && !Dead(kAP))
            return false;
        DropContexts();
        CheckBlock(f);
        // AP has to select A[d] before the operation runs, because these operations work on the
        // accumulator that AP selects. Replacing the operand alone would still compute into A[s].
        block_->InsertInstruction(f, new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(TaReg::AP, 8),
                                                 NewTaOpImmediate(static_cast<uint32_t>(d->Number()), 0, 8)));
        auto* retargeted = new TaInstr(fi->Number(), D_->Clone(), S_->Clone());
        retargeted->SetFlags(fi->FlagWord());
        // The new operation keeps the old flag word and stands where the old one stood, so the
        // result reaches A[d] earlier than the MOVE would have put it there. That is why A[d] must
        // not be used in between.
        block_->ReplaceInstruction(f, retargeted, true);
        return RemoveI();
    }

    // --- arithmetic --------------------------------------------------------------------------

    bool ZeroOperand(bool additive) {
        const TaOpReg* s = TaRegisterOf(S_);
        uint32_t resource = 0;
        if (!s || IsIndirect(s) || I_->HasFlags(TaInstr::kChangesAp) ||
            !ValueResourceOf(s, resource))
            return false;
        if (!TaIsConstant(Before(resource), 0) || !ApStays())
            return false;
        // ADD and SUB set C and OV.
        if (additive && (!Dead(kC) || !Dead(kOV)))
            return false;
        return RemoveI();
    }

    // ADD #a then, as the one reader of its result in the same block, ADD #b
    // with the same AP: one ADD #(a + b).
    bool TwoAdditions() {
        const TaOpImmediate* a = S_ ? S_->AsImmediate() : nullptr;
        const TaOpReg* d = TaRegisterOf(D_);
        uint32_t resource = 0;
        if (!a || I_->HasFlags(TaInstr::kChangesAp) || !d || !ValueResourceOf(d, resource))
            return false;
        EctNodeIterator at, ap;
        if (!context_.UniqueReachedUse(resource, at) || !context_.UniqueReachingDefinition(kAP, ap))
            return false;
        if (at.Block() != position_.Block() || at == position_)
            return false;
        TaInstr* u = TaInstructionAt(at);
        if (!u || u->Number() != TaInstrNumber::ADD || u->HasFlags(TaInstr::kChangesAp))
            return false;
        const TaOpImmediate* b = u->Operand(1) ? u->Operand(1)->AsImmediate() : nullptr;
        const TaOpReg* ud = TaRegisterOf(u->Operand(0));
        if (!b || !ud || !ud->Equals(*d))
            return false;
        EctContext atUse = tracker_.ContextAt(at);
        EctNodeIterator apAtUse;
        // Both additions must see AP from the same definition. Otherwise they could work on
        // different accumulators even though their operands look alike.
        if (!atUse.UniqueReachingDefinition(kAP, apAtUse) || !(apAtUse == ap))
            return false;
        // The first addition's flags are read by nobody, and the second's
        // flags would differ.
        if (!Dead(kC) || !Dead(kOV) || !atUse.IsResourceDead(kC) || !atUse.IsResourceDead(kOV))
            return false;
        atUse.Release();
        if (!a->IsConstant() || !b->IsConstant())
            return false;
        uint64_t sum = a->ConstantValue() + b->ConstantValue();
        // The merged immediate is 8 bits wide. 100 and 50 give 150 and are merged; 200 and 56 give
        // 256 and stay two additions.
        if (sum >= 256)
            return false;
        EctNodeIterator walk = position_;
        for (walk.Next(); !(walk == at); walk.Next()) {
            if (walk.IsEnd())
                return false;
            const TaInstr* between = TaInstructionAt(walk);
            if (!between)
                continue;
            // The merged addition stands at U, so the register has its old value until then. An
            // instruction in between that names this register would see a value without the first
            // addition, or change it.
            for (int32_t i = 0; i < 2; ++i) {
                const TaOpReg* r = TaRegisterOf(between->Operand(i));
                if (r && r->Number() == ud->Number())
                    return false;
            }
        }
        auto* merged = new TaInstr(TaInstrNumber::ADD, D_->Clone(),
                                   NewTaOpImmediate(static_cast<uint32_t>(sum), 0, 8));
        merged->SetFlags(u->FlagWord());
        ReplaceOther(at, merged, false);
        return RemoveI();
    }

    // With C known to be 0, x + y + C is x + y and x - y - C is x - y. The flag word is copied, so
    // what it says about AP remains true and no check of AP is needed.
    bool ClearCarry() {
        if (!TaIsConstant(Before(kC), 0) || !D_ || !S_)
            return false;
        int32_t number = I_->Number() == TaInstrNumber::ADDC ? TaInstrNumber::ADD : TaInstrNumber::SUB;
        auto* plain = new TaInstr(number, D_->Clone(), S_->Clone());
        plain->SetFlags(I_->FlagWord());
        return ReplaceI(plain);
    }

    bool And() {
        const TaOpReg* d = TaRegisterOf(D_);
        const TaOpReg* s = TaRegisterOf(S_);
        uint32_t resource = 0;
        // AND with a register known to hold 0 gives 0 whatever the other operand is, so the
        // destination is loaded with 0 and the register is no longer read.
        if (s && !IsIndirect(s) && !I_->HasFlags(TaInstr::kChangesAp) &&
            ValueResourceOf(s, resource) && TaIsConstant(Before(resource), 0) && d &&
            !IsIndirect(d))
            return ReplaceI(new TaInstr(TaInstrNumber::MOVE, D_->Clone(), NewTaOpImmediate(0, 0, 16)));
        const TaOpImmediate* mask = S_ ? S_->AsImmediate() : nullptr;
        uint32_t target = 0;
        if (mask && mask->Value().IsConstantEqual(0xFF) && d && !IsIndirect(d) &&
            !I_->HasFlags(TaInstr::kChangesAp) && ValueResourceOf(d, target)) {
            Ref grl = Before(kGRL);
            Ref value = Before(target);
            // AND #0xFF keeps the low byte and clears the rest. If GRL holds the same low byte,
            // moving GRL gives the same word: with 0xAB34 in the accumulator and 0x34 in GRL both
            // ways end in 0x0034.
            if (grl && value && SameValue(grl.Narrow(8), value.Narrow(8)))
                return ReplaceI(
                    new TaInstr(TaInstrNumber::MOVE, D_->Clone(), GetTaOpReg(TaReg::GRL, 16)));
        }
        return false;
    }

    bool ShiftOfZero(bool throughCarry) {
        const TaOpReg* d = TaRegisterOf(D_);
        uint32_t resource = 0;
        if (!d || d->Number() == TaReg::Acc || I_->HasFlags(TaInstr::kChangesAp) ||
            !ValueResourceOf(d, resource))
            return false;
        // Shifting 0 gives 0, so what remains are the side results. The carry the shift would
        // produce must be unread, and AP must stay or not matter.
        if (!TaIsConstant(Before(resource), 0) || !Dead(kC) || !ApStays())
            return false;
        // RLC and RRC shift the old carry into the result. With C equal to 1, RLC would turn 0
        // into 1, so C must be known to be 0 as well.
        if (throughCarry && !TaIsConstant(Before(kC), 0))
            return false;
        return RemoveI();
    }

    bool SwapOfZero() {
        const TaOpReg* d = TaRegisterOf(D_);
        uint32_t resource = 0;
        if (!d || IsIndirect(d) || I_->HasFlags(TaInstr::kChangesAp) ||
            !ValueResourceOf(d, resource))
            return false;
        // Exchanging the halves of bytes or words changes nothing when all bits are 0. The word
        // resource is tested, so the high byte is known to be 0 too.
        if (!TaIsConstant(Before(resource), 0))
            return false;
        return RemoveI();
    }

    // Refers to the caller's iterator. After a deletion or a replacement it holds what the block
    // answered, so the caller can go on from it.
    EctNodeIterator& position_;
    EctBasicBlock* block_;
    EctTracker& tracker_;
    // Pass mode given by the caller. The value 1 allows reads through DP[0] and DP[1] to be folded
    // into their use.
    int32_t mode_;
    bool peephole_;
    bool maxq68_;
    // Facts about values, uses and definitions at I. Valid until the first edit, which releases
    // it, so a rewrite must have asked all its questions by then.
    EctContext context_;
    TaInstr* I_ = nullptr;
    TaOp* D_ = nullptr;
    TaOp* S_ = nullptr;
};

} // namespace

// Makes at most one rewrite per call and keeps no state between calls. On true, position may stand
// at a different node than before, and facts taken from the tracker earlier may be out of date.
bool TaLowLevelOptimizer::RewriteInstruction(EctNodeIterator& position, EctBasicBlock* block,
                                             EctTracker& tracker, EbkGraph& graph, int32_t mode) {
    return Rewriter(position, block, tracker, graph, mode).Run();
}
