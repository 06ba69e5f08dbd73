/*
 * Describes MAXQ instructions to the data-flow analysis in terms of numbered resources:
 * accumulator bytes and words, flags, pointers, mode bits and stack registers. GetNodeResources
 * tells what a node reads and writes, and Evaluate then gives symbolic values to what it writes,
 * reading the state before the node from in and putting the state after it into out. The two must
 * agree for each instruction, since a resource that changes in one and not in the other leaves the
 * analysis with a wrong value. Pointers are held as byte addresses whatever their mode, and
 * RegisterValue, ComputeMemoryAddress and WriteDestinationOperand convert between these and the
 * visible registers. The flow rules at the middle of the code answer separately where control goes
 * after a node.
 */
#include "target/maxq/TEctRules.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkNode.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Without a configuration instance the answer is false, so the rules fall back to the MAXQ20
// behaviour.
bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

void Add(EctBitSet& set, std::initializer_list<uint32_t> resources) {
    for (uint32_t r : resources)
        set.Set(r);
}

// Null for a null node, for a node that holds no code and for an instruction of another kind, so
// callers test one pointer for all three.
const TaInstr* InstructionOf(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code ? TaInstrCast(code->Instruction()) : nullptr;
}

// The resource of the pointer register behind a memory form.
uint32_t BaseResource(int32_t reg) {
    // The width passed on matters for a numbered accumulator alone; the pointer registers map to
    // one resource each at any width.
    int32_t base = TaRegisterGroupBase(reg);
    return TEctRules::ResourceOfRegister(base, TaRegisterOperandWidth(base), 0);
}

// DP[0], DP[1], BP, OFFS and CP: the registers of the pointer groups.
bool IsPointerRegister(int32_t reg) {
    return reg == TaReg::DP0 || reg == TaReg::DP1 || reg == TaReg::BP || reg == TaReg::OFFS ||
           reg == TaReg::CP;
}

// The mode bit says whether a pointer counts words (1) or bytes (0). Its resource is 130 plus the
// pointer class, so class 4 gives 134, the bit that a DPC write takes from bit 4 of its value.
uint32_t ModeBit(int32_t reg) {
    return 130 + static_cast<uint32_t>(TaRegisterPointerClass(reg));
}

bool IsAccumulatorBit(const TaOp* op) {
    const TaOpBit* bit = op ? op->AsBit() : nullptr;
    return bit && bit->IsAccumulator();
}

bool IsAccOrAccumulatorBit(const TaOp* op) {
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    return (reg && reg->Number() == TaReg::Acc) || IsAccumulatorBit(op);
}

// Adds what selecting the active accumulator costs: AP (117) and APC (139) are read, and AP is
// written when the instruction moves it. The accumulator words themselves are not added here;
// GetNodeResources does that with AddEveryAccumulator.
void AddActiveAccumulator(const TaInstr& instr, EctBitSet& uses, EctBitSet& defs) {
    Add(uses, {117, 139});
    if (instr.HasFlags(TaInstr::kChangesAp))
        defs.Set(117);
}

// Which accumulator Acc, a bit of it, or a Z or S test without a register
// reaches depends on AP: the sets name every accumulator word.
void AddEveryAccumulator(EctBitSet& set) {
    for (uint32_t n = 0; n < 32; ++n)
        set.Set(64 + n);
}

// A condition that names a register tests a fixed accumulator, so AP plays no part and the answer
// is false. Flag classes 1 and 4 are Z and S, which are derived from an accumulator's contents and
// not stored as a flag.
bool TestsActiveAccumulator(const TaOp* op) {
    const TaOpCond* cond = op ? op->AsCond() : nullptr;
    if (!cond || cond->Register())
        return false;
    int32_t flagClass = TaCondCodeFlagClass(cond->Code());
    return flagClass == 1 || flagClass == 4;
}

// The instruction writes Acc or one of its bits.
bool WritesActiveAccumulator(const TaInstr& instr) {
    for (int32_t i = 0; i < instr.OperandCount(); ++i)
        if (instr.WritesOperand(i) && IsAccOrAccumulatorBit(instr.Operand(i)))
            return true;
    return false;
}

} // namespace

TEctRules::TEctRules(EbkGraph* graph, EctTracker* tracker) : EctRules(graph, tracker) {
    // The tables depend on the core alone: made once per core, then copied.
    static std::shared_ptr<const Impl> saved[2];
    // The slot is chosen by core because SP has another width on MAXQ68. A table saved for one
    // core must not serve the other.
    std::shared_ptr<const Impl>& tables = saved[IsMaxq68() ? 1 : 0];
    if (tables) {
        LoadTables(*tables);
        return;
    }
    DefineTables();
    tables = SaveTables();
}

// Sets the width in bits of each resource whose width is not 16, and joins resources that overlap
// in the hardware, so that a write of a part is seen by readers of the whole.
void TEctRules::DefineTables() {
    SetDefaultResourceWidth(16);
    for (uint32_t r : {112u, 115u, 114u, 113u, 116u})
        SetResourceWidth(r, 1);
    SetResourceWidth(117, 8);
    // SP is a full 16-bit address on MAXQ68 and an 8-bit register on MAXQ20.
    SetResourceWidth(131, IsMaxq68() ? 16 : 8);
    for (uint32_t r : {139u, 140u, 141u, 143u, 142u})
        SetResourceWidth(r, 8);
    for (uint32_t r : {132u, 133u, 134u, 135u, 136u})
        SetResourceWidth(r, 1);
    SetResourceWidth(137, 2);
    // DP[0], DP[1] and BP need 17 bits: in word mode a 16-bit register value is doubled to a byte
    // address, so 0xFFFF becomes 0x1FFFE. OFFS, below, takes 9 bits for the same reason, with 0xFF
    // giving 0x1FE.
    for (uint32_t r : {118u, 119u, 120u})
        SetResourceWidth(r, 17);
    SetResourceWidth(121, 9);
    SetResourceWidth(122, 17);
    for (uint32_t r : {138u, 125u, 126u})
        SetResourceWidth(r, 8);
    // A pair names its high half first. GR (127) is GRH over GRL, while GRS (128) takes the same
    // two bytes swapped, with GRL on top.
    DefineVirtualResourcePair(127, 126, 125);
    DefineVirtualResourcePair(128, 125, 126);
    DefineVirtualResourcePair(129, 130, 125);
    // Accumulator n has its low byte at n, its high byte at 32 + n and the word at 64 + n. For
    // accumulator 5 these are 5, 37 and 69.
    for (uint32_t n = 0; n < 32; ++n) {
        SetResourceWidth(n, 8);
        SetResourceWidth(32 + n, 8);
        DefineVirtualResourcePair(64 + n, 32 + n, n);
    }
    // A 32-bit value lies in an even accumulator and the next one, the odd one holding the high
    // word. Resource 98, for example, joins words 69 and 68, which are accumulators 5 and 4.
    for (uint32_t i = 0; i < 32; i += 2)
        DefineVirtualResourcePair(96 + i / 2, 65 + i, 64 + i);
}

// For the accumulators the width picks the byte or the word, and part picks the byte: register 3
// gives 3 for part 0, 35 for part 1 and 67 as a word. The other registers ignore width and part.
// Acc has no entry, as its resource depends on AP, so callers must deal with it before they come
// here.
uint32_t TEctRules::ResourceOfRegister(int32_t reg, int32_t width, int32_t part) {
    if (reg >= 0 && reg < 32) {
        if (width == 8)
            return static_cast<uint32_t>(reg + 32 * part);
        if (width == 16)
            return static_cast<uint32_t>(64 + reg);
        GeCheck(false, "Unexpected reg size part combination");
        return kNoResource;
    }
    switch (reg) {
    case TaReg::LC0: return 123;
    case TaReg::LC1: return 124;
    case TaReg::GR: return 127;
    case TaReg::DP0: return 118;
    case TaReg::DP1: return 119;
    case TaReg::BP: return 120;
    case TaReg::SP: return 131;
    case TaReg::OFFS: return 121;
    case TaReg::AP: return 117;
    case TaReg::IC: return 143;
    case TaReg::PSF: return 141;
    case TaReg::DPC: return 142;
    case TaReg::APC: return 139;
    case TaReg::CP: return 122;
    case TaReg::GRL: return 125;
    case TaReg::GRH: return 126;
    case TaReg::GRS: return 128;
    case TaReg::GRXL: return 129;
    case TaReg::PFX0: return 140;
    case TaReg::NUL: return 138;
    default:
        GeCheck(false, "Unexpected resource");
        return kNoResource;
    }
}

// Register masks use their own numbering, in which the same accumulator has a code per width, so
// the code is first split into width and register number. A 32-bit code on register 4 gives 96 + 4
// / 2 = 98, the pair defined over words 68 and 69.
uint32_t TEctRules::ResourceOfMaskRegister(int32_t reg) {
    int32_t width = TaRegisterBitWidth(reg);
    int32_t bank = TaRegisterOfResource(reg);
    if (width == 32)
        return 96 + static_cast<uint32_t>(bank) / 2;
    return ResourceOfRegister(bank, width, 0);
}

// Classes 0, 2 and 3 have a resource of their own at 112, 114 and 115. Z and S are left out
// because they are read from an accumulator, which the callers add.
void TEctRules::AddConditionFlagUse(EctBitSet& set, int32_t flagClass) {
    if (flagClass == 0 || flagClass == 2 || flagClass == 3)
        set.Set(112 + static_cast<uint32_t>(flagClass));
}

void TEctRules::AddRegisterMaskResources(EctBitSet& set, const TaResourceSet& mask) {
    for (int32_t m = 0; m <= TaRes::DPC; ++m) {
        if (!mask.Contains(m))
            continue;
        // DPC is tracked field by field, so a mask that names it stands for the mode bits and the
        // pointer select as well as for 142. Setting 142 alone would let a known mode survive a
        // routine that changes it.
        if (m == TaRes::DPC)
            Add(set, {132, 133, 134, 136, 137, 142});
        else
            set.Set(ResourceOfMaskRegister(m));
    }
}

// Collects what reading the operand touches. It also takes defs because a memory form such as a
// post-increment changes its pointer while it is being read.
void TEctRules::AddSourceOperandResources(const TaOp* op, EctBitSet& uses, EctBitSet& defs) {
    if (!op)
        return;
    if (const TaOpReg* reg = op->AsReg()) {
        int32_t r = reg->Number();
        // A memory form depends on more than its pointer: the mode bit decides between byte and
        // word access, and the pointer select (137) must be right when the access happens. Forms
        // based on OFFS add BP (120), as their address is the sum of both.
        if (TaRegisterIsGroupMember(r)) {
            uses.Set(BaseResource(r));
            uses.Set(ModeBit(r));
            if (TaRegisterGroupBase(r) == TaReg::OFFS)
                uses.Set(120);
            uses.Set(137);
        } else if (r == TaReg::BPOffs) {
            Add(uses, {120, 121, 134});
        } else if (IsPointerRegister(r)) {
            uses.Set(ModeBit(r));
            uses.Set(ResourceOfRegister(r, reg->Size(), 0));
        } else if (r != TaReg::DPC && r != TaReg::Acc) {
            uses.Set(ResourceOfRegister(r, std::max(reg->Size(), 16), 0));
        }
        if (TaRegisterChangesPointer(r))
            defs.Set(BaseResource(r));
    } else if (const TaOpRegPair* pair = op->AsRegPair()) {
        uses.Set(ResourceOfPair(pair->First()));
    } else if (const TaOpCond* cond = op->AsCond()) {
        AddConditionFlagUse(uses, TaCondCodeFlagClass(cond->Code()));
        if (cond->Register())
            uses.Set(ResourceOfRegister(cond->Register()->Number(), 16, 0));
    } else if (op->AsBit()) {
        int32_t resource = -1;
        TaOpAccessResource(op, resource);
        if (resource >= 0)
            uses.Set(static_cast<uint32_t>(resource));
    }
}

// Drops the pointer changes into a scratch set, for callers that want just the resources named by
// the operand.
void TEctRules::AddOperandUses(const TaOp* op, EctBitSet& set) {
    EctBitSet scratch;
    AddSourceOperandResources(op, set, scratch);
}

void TEctRules::AddDestinationOperandResources(const TaOp* op, EctBitSet& uses,
                                               EctBitSet& defs) {
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    int32_t r = reg ? reg->Number() : TaReg::None;
    // A store through a pointer reads the pointer and its mode, so these go into uses although the
    // operand is a destination. What it defines is the pointer select and, for the moving forms,
    // the pointer.
    if (reg && TaRegisterIsGroupMember(r)) {
        uses.Set(BaseResource(r));
        uses.Set(ModeBit(r));
        defs.Set(137);
        if (TaRegisterChangesPointer(r))
            defs.Set(BaseResource(r));
        if (TaRegisterGroupBase(r) == TaReg::OFFS)
            uses.Set(120);
    } else if (reg && IsPointerRegister(r)) {
        uses.Set(ModeBit(r));
        uses.Set(ResourceOfRegister(r, reg->Size(), 0));
        defs.Set(137);
        defs.Set(ResourceOfRegister(r, reg->Size(), 0));
    } else if (reg && r == TaReg::DPC) {
        Add(defs, {132, 133, 134, 136, 137, 142});
    } else {
        // For a plain register, pair, condition or bit, the resources a read would use are the
        // ones a write defines, so the source rule is reused with defs as its target.
        AddOperandUses(op, defs);
    }
}

bool TEctRules::GetNodeResources(const EctFlowNode* node, EctBitSet& uses, EctBitSet& defs) {
    // What must still be correct when the function ends: its result, the stack pointer (also DP[1]
    // on MAXQ20) and APC. Listing them as uses keeps the instructions that restore them alive up
    // to the exit.
    if (node->kind == EctNodeKind::Exit) {
        auto* info = Graph() ? dynamic_cast<TEbkFunctionInfo*>(Graph()->FunctionInfo()) : nullptr;
        if (info && info->returnRegisterCode)
            uses.Set(ResourceOfMaskRegister(info->returnRegisterCode));
        uses.Set(131);
        if (!IsMaxq68())
            uses.Set(119);
        uses.Set(139);
        return true;
    }
    const TaInstr* instr = node->kind == EctNodeKind::Instruction ? InstructionOf(node->data)
                                                                   : nullptr;
    if (!instr)
        return EctRules::GetNodeResources(node, uses, defs);
    const TaInstr& I = *instr;
    // Operands are taken first, then the implicit effects, and the switch at the end adds what
    // belongs to single opcodes. Both tests are made for each operand, as one like the first of
    // ADD is read and written.
    for (int32_t i = 0; i < I.OperandCount(); ++i) {
        if (I.ReadsOperand(i))
            AddSourceOperandResources(I.Operand(i), uses, defs);
        if (I.WritesOperand(i))
            AddDestinationOperandResources(I.Operand(i), uses, defs);
    }
    if (I.ReadsCarry())
        uses.Set(112);
    if (I.WritesCarry())
        defs.Set(112);
    if (I.HasImplicitAccumulator())
        AddActiveAccumulator(I, uses, defs);
    for (int32_t i = 0; i < I.OperandCount(); ++i) {
        const TaOp* op = I.Operand(i);
        bool active = IsAccOrAccumulatorBit(op) ||
                      (I.Number() == TaInstrNumber::JUMP && TestsActiveAccumulator(op));
        if (active && I.ReadsOperand(i))
            AddEveryAccumulator(uses);
        // A write leaves the accumulators AP does not select as they were.
        if (active && I.WritesOperand(i)) {
            AddEveryAccumulator(uses);
            AddEveryAccumulator(defs);
        }
    }
    // PFX0 holds for a single instruction, so each one counts as a write of it. Evaluate matches
    // this by setting 140 to 0.
    defs.Set(140);
    if (const TaInstrAttachment* attachment = I.GetAttachment()) {
        AddRegisterMaskResources(uses, attachment->reads);
        AddRegisterMaskResources(defs, attachment->writes);
    }
    const TaOp* d = I.Operand(0);
    const TaOp* s = I.Operand(1);
    switch (I.Number()) {
    case TaInstrNumber::DC8:
    case TaInstrNumber::DC16:
    case TaInstrNumber::DC32:
        // Data placed in the code is not an instruction whose effects could be listed, so the
        // answer is that the resources are not known; EvaluateInstruction refuses the same three.
        return false;
    case TaInstrNumber::ADD:
    case TaInstrNumber::ADDC:
    case TaInstrNumber::SUB:
    case TaInstrNumber::SUBB:
        defs.Set(115);
        return true;
    case TaInstrNumber::CMP:
        defs.Set(114);
        // On cores where a comparison also sets the carry, the evaluation of CMP writes 112 under
        // the same condition. The two tests must stay alike.
        if (TaTargetConfig::Instance && TaTargetConfig::Instance->IsCmpSetsC())
            defs.Set(112);
        return true;
    case TaInstrNumber::PUSH:
    case TaInstrNumber::POP:
    case TaInstrNumber::MOVE:
        if (I.Number() != TaInstrNumber::MOVE) {
            uses.Set(131);
            // Writing one bit of a numbered accumulator leaves the other 15 as they were, so the
            // old word is a use. For a bit of Acc the same is done for every accumulator in the
            // loop above.
            defs.Set(131);
        } else if (IsAccumulatorBit(d) && d->AsBit()->Register() != TaReg::Acc) {
            uses.Set(ResourceOfRegister(d->AsBit()->Register(), 16, 0));
        }
        if (IsAccOrAccumulatorBit(d))
            AddActiveAccumulator(I, uses, defs);
        // PUSH has no second operand to look at and does not write its first, so the checks on the
        // destination PSF and on the source do not concern it.
        if (I.Number() == TaInstrNumber::PUSH)
            return true;
        // PSF holds the status flags, so a write of it replaces the separately tracked ones, 112
        // to 116.
        if (d && d->AsReg() && d->AsReg()->Number() == TaReg::PSF)
            Add(defs, {112, 113, 114, 115, 116});
        if (s && IsAccOrAccumulatorBit(s))
            AddActiveAccumulator(I, uses, defs);
        return true;
    case TaInstrNumber::JUMP:
        if (I.HasFlags(TaInstr::kConditional) && d && d->AsCond()) {
            const TaOpCond* cond = d->AsCond();
            int32_t flagClass = TaCondCodeFlagClass(cond->Code());
            if (flagClass == 0 || flagClass == 2 || flagClass == 3) {
                uses.Set(112 + static_cast<uint32_t>(flagClass));
            } else {
                // Z and S are computed from an accumulator. AP is counted as read in this case,
                // and a register named by the condition adds its word.
                uses.Set(117);
                if (cond->Register())
                    uses.Set(ResourceOfRegister(cond->Register()->Number(), 16, 0));
            }
        }
        // A jump that leaves the function hands some registers on to its target; as uses they keep
        // their last values alive up to the jump.
        if (I.HasFlags(TaInstr::kReturn)) {
            if (IsMaxq68())
                uses.Set(121);
            else
                Add(uses, {123, 137});
        }
        return true;
    case TaInstrNumber::FARCALL:
    case TaInstrNumber::CALL: {
        if (I.Number() == TaInstrNumber::FARCALL)
            defs.Set(123);
        Add(defs, {112, 113, 114, 115, 116});
        // A call through a register also depends on the prefix register, so the instruction that
        // sets PFX0 must stay in front of it.
        if (d && d->AsReg())
            uses.Set(140);
        // Becomes true only on MAXQ20, for a registered library routine whose clobber set leaves
        // out DPC. The mode bits known before such a call then stay known after it, except for
        // 133, which every call redefines.
        bool libraryKeepsDpc = false;
        if (I.HasFlags(TaInstr::kLibraryCall) && d && d->AsLibrary()) {
            const TaOpLibrary* library = d->AsLibrary();
            int32_t id = library->Id();
            TaLibRoutineTable& table = TaLibRoutineTable::Instance();
            if (table.IsRegistered(id)) {
                AddRegisterMaskResources(uses, table.ReadSet(id));
                AddRegisterMaskResources(defs, table.ClobberSet(id));
                libraryKeepsDpc = !IsMaxq68() && !table.ClobberSet(id).Contains(TaRes::DPC);
            }
            if (id >= 50 && id <= 52)
                uses.Set(132);
            if (id >= 56 && id <= 58)
                uses.Set(134);
            // The operand attached to a library call is both read and replaced by the routine, so
            // its resource enters both sets.
            if (library->Operand()) {
                int32_t resource = -1;
                TaOpAccessResource(library->Operand(), resource);
                if (resource >= 0) {
                    uses.Set(static_cast<uint32_t>(resource));
                    defs.Set(static_cast<uint32_t>(resource));
                }
            }
        }
        if (!libraryKeepsDpc)
            Add(defs, {132, 134, 136, 137, 142});
        // Resource 133 is defined by a call in any case, and Evaluate gives it the value 1
        // afterwards. APC is likewise read by the call and set to 0 after it.
        defs.Set(133);
        uses.Set(139);
        defs.Set(139);
        return true;
    }
    case TaInstrNumber::PUSHBLOCK: {
        // The block push moves the data stack, which is SP on MAXQ68 and DP[1] on MAXQ20, and it
        // uses up LC0 as its counter, so both are read and written.
        uint32_t stack = IsMaxq68() ? 131 : 119;
        Add(uses, {stack, 123});
        Add(defs, {stack, 123});
        return true;
    }
    default:
        return true;
    }
}

// Tells whether an instruction matters beyond the resources it defines. A move between plain
// accumulators answers false, as its effect is fully described by its defs; stores, I/O, stack
// operations, control flow and volatile accesses answer true.
bool TEctRules::HasSideEffects(const EctFlowNode* node) {
    const TaInstr* instr = node->kind == EctNodeKind::Instruction ? InstructionOf(node->data)
                                                                   : nullptr;
    if (!instr)
        return EctRules::HasSideEffects(node);
    const EbkCodeNode* code = node->data->AsCodeNode();
    for (uint32_t i = 0; i < code->GetAttachedSetCount(); ++i)
        if (!code->FindInAttachedSet(static_cast<int32_t>(i)).IsEmpty())
            return true;
    if (instr->HasFlags(TaInstr::kVolatile))
        return true;
    for (int32_t i = 0; i < instr->OperandCount(); ++i) {
        const TaOp* op = instr->Operand(i);
        if (!op)
            continue;
        if (op->HasFlags(TaOp::kVolatile))
            return true;
        if (!instr->WritesOperand(i))
            continue;
        if (op->AsBit() || op->AsIo())
            return true;
        // Writes to memory, moves of a pointer and writes of IC, PSF or Acc are kept whatever the
        // liveness of their results says, as they reach state that one resource does not describe.
        if (const TaOpReg* reg = op->AsReg()) {
            int32_t r = reg->Number();
            if (TaRegisterIsGroupMember(r) || TaRegisterChangesPointer(r) || r == TaReg::IC ||
                r == TaReg::PSF || r == TaReg::Acc)
                return true;
        }
    }
    switch (instr->Number()) {
    case TaInstrNumber::NOP:
    case TaInstrNumber::RET:
    case TaInstrNumber::REQUIRE:
    case TaInstrNumber::INLINE_ASM:
    case TaInstrNumber::PUSH:
    case TaInstrNumber::POP:
    case TaInstrNumber::JUMP:
    case TaInstrNumber::CALL:
    case TaInstrNumber::FARCALL:
    case TaInstrNumber::RETI:
    case TaInstrNumber::DJNZ:
    case TaInstrNumber::PUSHBLOCK:
        return true;
    default:
        return false;
    }
}

bool TEctRules::IsStackAddress(const EctValueNumberRef& value) const {
    // Recognises a value by the text of its name, which must begin with the base that Evaluate
    // creates at the entry node: "SP0" on MAXQ68, "SP1" for DP[1] on MAXQ20. Renaming a base there
    // without changing it here would make the test fail silently.
    return value.ToString().rfind(IsMaxq68() ? "SP0" : "SP1", 0) == 0;
}

bool TEctRules::IsValueAccepted(const EctValueNumberRef& value) {
    return !IsStackAddress(value);
}

void TEctRules::CreateMemorySpaces() {
    uint8_t flag = GetMemorySpaceFlag() ? 1 : 0;
    // Space 1 holds data accessed as bytes, space 2 the same data accessed as words, and space 3
    // the slots that PUSH and POP use. As spaces 1 and 2 describe the same memory, a store through
    // one has to flush the other.
    AddMemorySpace(1, flag, 8);
    AddMemorySpace(2, flag, 16);
    AddMemorySpace(3, flag, 16);
}

// --- Flow rules --------------------------------------------------------------------------

const TEctFlowAnalyzerRules& TEctFlowAnalyzerRules::Instance() {
    static const TEctFlowAnalyzerRules rules;
    return rules;
}

// A node without a MAXQ instruction runs on into the next one. Returns, returns from cross-call
// subroutines and unconditional jumps do not.
bool TEctFlowAnalyzerRules::FallsThrough(const EbkNode* node) const {
    const TaInstr* instr = InstructionOf(node);
    return !instr || !instr->HasFlags(TaInstr::kReturn | TaInstr::kCrossReturn |
                                      TaInstr::kUnconditional);
}

bool TEctFlowAnalyzerRules::LeavesRoutine(const EbkNode* node) const {
    const TaInstr* instr = InstructionOf(node);
    return instr && instr->HasFlags(TaInstr::kReturn | TaInstr::kCrossReturn);
}

uint32_t TEctFlowAnalyzerRules::TargetCount(const EbkNode* node) const {
    // A jump followed by a switch table has the table's entries as its targets, so the table is
    // asked before the instruction's own flags. TargetLabel makes the same test first, which keeps
    // its index in step with this count.
    if (EctIsFollowedBySwitch(node))
        return EctSwitchTargetCount(node);
    const TaInstr* instr = InstructionOf(node);
    return instr && instr->HasFlags(TaInstr::kConditional | TaInstr::kUnconditional) ? 1 : 0;
}

EbkLabel* TEctFlowAnalyzerRules::TargetLabel(const EbkNode* node, uint32_t i) const {
    if (EctIsFollowedBySwitch(node))
        return EctSwitchTargetLabel(node, i);
    const TaInstr* instr = InstructionOf(node);
    if (instr && instr->HasFlags(TaInstr::kConditional | TaInstr::kUnconditional))
        return instr->Destination();
    return nullptr;
}

// --- Evaluation --------------------------------------------------------------------------

namespace {

using Ref = EctValueNumberRef;

// A negative n becomes its two's complement bit pattern, so Const(-2) can be added to step a
// pointer down.
Ref Const(int64_t n) {
    return EctValueNumber::MakeConstantData(static_cast<uint64_t>(n));
}

Ref Unknown(int32_t width) {
    return Ref::MakeUnknown(width);
}

// Leaves out untouched when the value is not constant. AccumulatorWord and PUSHBLOCK rely on what
// they put there beforehand.
bool ConstantOf(const Ref& v, int64_t& out) {
    if (!v.IsConstant())
        return false;
    out = static_cast<int64_t>(v->GetConstant());
    return true;
}

bool IsDPForm(int32_t reg) {
    // The range tests here and below need the register codes of the memory forms to stay
    // contiguous, with the forms of DP[0] before those of DP[1].
    return reg >= TaReg::AtDP0 && reg <= TaReg::AtDecDP1;
}

bool IsBPOffsForm(int32_t reg) {
    return reg >= TaReg::AtBPOffs && reg <= TaReg::AtBPDecOffs;
}

bool IsCPForm(int32_t reg) {
    return reg >= TaReg::AtCP && reg <= TaReg::AtCPDec;
}

bool IsSPForm(int32_t reg) {
    return reg == TaReg::AtIncSP || reg == TaReg::AtSPDec;
}

// The forms that move their pointer after a read.
bool IsPostModifying(int32_t reg) {
    switch (reg) {
    case TaReg::AtDP0Inc:
    case TaReg::AtDP0Dec:
    case TaReg::AtDP1Inc:
    case TaReg::AtDP1Dec:
    case TaReg::AtBPOffsInc:
    case TaReg::AtBPOffsDec:
    case TaReg::AtCPInc:
    case TaReg::AtCPDec:
        return true;
    default:
        return false;
    }
}

bool IsDecrementing(int32_t reg) {
    switch (reg) {
    case TaReg::AtDP0Dec:
    case TaReg::AtDecDP0:
    case TaReg::AtDP1Dec:
    case TaReg::AtDecDP1:
    case TaReg::AtBPOffsDec:
    case TaReg::AtBPDecOffs:
    case TaReg::AtCPDec:
    case TaReg::AtSPDec:
        return true;
    default:
        return false;
    }
}

// The word resource of an accumulator; for the active accumulator, the one
// AP selects when AP is a known constant.
bool AccumulatorWord(EctUpdateContext& in, int32_t reg, uint32_t& word) {
    // A numbered accumulator starts with n as its own number and skips the AP lookup. With AP
    // known to be 3, Acc gives word 67; an unknown AP or a number above 31 gives false, and the
    // caller then records no value.
    int64_t n = reg;
    if (reg == TaReg::Acc && !ConstantOf(in[117].GetValue(), n))
        return false;
    if (n < 0 || n > 31)
        return false;
    word = TEctRules::ResourceOfRegister(static_cast<int32_t>(n), 16, 0);
    return true;
}

// The block-move routines of the runtime library.
bool IsBlockMoveCall(const TaInstr& instr) {
    const TaOp* target = instr.Operand(0);
    const TaOpLibrary* library = target ? target->AsLibrary() : nullptr;
    return instr.HasFlags(TaInstr::kLibraryCall) && library && library->Id() >= 62 &&
           library->Id() <= 66;
}

} // namespace

// On MAXQ68 the width is fixed for most pointers: DP[0] goes by bytes, DP[1], BP and OFFS by
// words. Evaluate sets the mode bits to the same values at entry and after calls. Elsewhere the
// mode bit decides, and a mode that is not a known 1 counts as byte; RegisterValue then makes the
// address unknown if the mode is unknown too.
bool TEctRules::IsWordRegister(EctUpdateContext& in, int32_t reg) const {
    if (IsMaxq68()) {
        if (reg == TaReg::DP0 || (reg >= TaReg::AtDP0 && reg <= TaReg::AtDecDP0))
            return false;
        if (reg == TaReg::DP1 || (reg >= TaReg::AtDP1 && reg <= TaReg::AtDecDP1) ||
            reg == TaReg::BP || reg == TaReg::OFFS || IsBPOffsForm(reg))
            return true;
    }
    return in[ModeBit(reg)].GetValue().IsConstantEqual(1);
}

bool TEctRules::IsWordAccess(EctUpdateContext& in, const TaOp* op) const {
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    return reg && IsWordRegister(in, reg->Number());
}

EctValueNumberRef TEctRules::RegisterValue(int32_t reg, int32_t size, EctUpdateContext& in,
                                           int32_t width) const {
    switch (reg) {
    case TaReg::DP0:
    case TaReg::DP1:
    case TaReg::BP:
    case TaReg::CP:
    case TaReg::OFFS: {
        // The visible register: the byte address, halved in word mode.
        bool offs = reg == TaReg::OFFS;
        int32_t bits = offs ? 8 : 16;
        Ref mode = in[ModeBit(reg)].GetValue();
        Ref address = in[ResourceOfRegister(reg, 16, 0)].GetValue();
        // In word mode the byte address 0x1234 shows as 0x091A. Bit 0 is masked off first, as the
        // register does not show it. In byte mode bit 16 is what gets lost, so 0x11234 shows as
        // 0x1234.
        if (mode.IsConstantEqual(1))
            return address.And(Const(offs ? 0x1FE : 0x1FFFE)).Lsr(Const(1)).Narrow(bits);
        if (mode.IsConstantEqual(0))
            return address.Narrow(bits);
        return Unknown(bits);
    }
    case TaReg::DPC:
        // The whole of DPC is not put together from its tracked fields, so reading it gives an
        // unknown value.
        return Unknown(8);
    case TaReg::Acc:
        return Unknown(width);
    case TaReg::BPOffs: {
        Ref bp = in[120].GetValue();
        Ref offs = in[121].GetValue();
        if (IsMaxq68())
            return bp.Add(offs.CastTo(17, 9, false)).Lsr(Const(1)).Narrow(16);
        return bp.Add(offs.CastTo(16, 8, false));
    }
    case TaReg::GRL:
        // Both forms read the low byte of GR. GRL extends it with zeros and GRXL with its sign, so
        // 0x80 becomes 0x0080 or 0xFF80.
        return in[125].GetValue().CastTo(16, 8, false);
    case TaReg::GRXL:
        return in[125].GetValue().CastTo(16, 8, true);
    default:
        return in[ResourceOfRegister(reg, size == 8 ? 16 : size, 0)].GetValue();
    }
}

EctValueNumberRef TEctRules::OffsetBytes(EctUpdateContext& in, bool word) const {
    // The visible OFFS turned into bytes, ready to have a step added in the 9-bit form of resource
    // 121. A visible 5 gives 10 in word mode and 5 in byte mode.
    Ref o = RegisterValue(TaReg::OFFS, 8, in, 8).CastTo(9, 8, false);
    return word ? o.Lsl(Const(1)) : o;
}

EctValueNumberRef TEctRules::GetOperandValue(const TaOp* op, EctUpdateContext& in,
                                             int32_t width) const {
    if (!op)
        return Unknown(width);
    if (const TaOpImmediate* immediate = op->AsImmediate())
        return immediate->Value();
    // A label marked with w is addressed in words, so its byte value is halved.
    if (const TaOpLabel* label = op->AsLabel())
        return label->w ? label->Value().Div(Const(2)) : label->Value();
    if (op->AsIo())
        return Unknown(16);
    if (const TaOpCond* cond = op->AsCond()) {
        int32_t flagClass = TaCondCodeFlagClass(cond->Code());
        if (flagClass == 0 || flagClass == 2 || flagClass == 3)
            return in[112 + static_cast<uint32_t>(flagClass)].GetValue();
        // Z and S test the accumulator the condition names.
        if ((flagClass == 1 || flagClass == 4) && cond->Register()) {
            Ref acc = in[ResourceOfRegister(cond->Register()->Number(), 16, 0)].GetValue();
            return flagClass == 1 ? acc.LowBitsZero(16) : acc.GetTopBit(16);
        }
        // Without a named register the tested accumulator depends on AP, and the result is left
        // unknown.
        return Unknown(1);
    }
    if (const TaOpBit* bit = op->AsBit()) {
        int32_t resource = -1;
        TaOpAccessResource(op, resource);
        if (resource < 0)
            return Unknown(1);
        return in[static_cast<uint32_t>(resource)].GetValue().GetBit(bit->BitNumber());
    }
    if (const TaOpReg* reg = op->AsReg()) {
        int32_t r = reg->Number();
        if (!TaRegisterIsGroupMember(r))
            return RegisterValue(r, reg->Size(), in, width);
        // The load goes to the space that fits the access width, at a byte address in both cases.
        // A byte is extended with zeros when the caller wants 16 bits.
        Ref address = ComputeMemoryAddress(op, in, width);
        bool isVolatile = op->HasFlags(TaOp::kVolatile);
        if (IsWordRegister(in, r)) {
            EctUpdateContext::MemoryAccess words = in.Memory(2);
            return isVolatile ? words.LoadIndVolatile(address, 2) : words.LoadInd(address, 2);
        }
        EctUpdateContext::MemoryAccess bytes = in.Memory(1);
        Ref v = isVolatile ? bytes.LoadIndVolatile(address, 1) : bytes.LoadInd(address, 1);
        return width == 16 ? v.CastTo(16, 8, false) : v;
    }
    int32_t resource = -1;
    TaOpAccessResource(op, resource);
    return resource >= 0 ? in[static_cast<uint32_t>(resource)].GetValue() : Unknown(width);
}

EctValueNumberRef TEctRules::ReadSourceOperand(const TaOp* op, EctUpdateContext& in,
                                               EctUpdateContext& out, int32_t width) const {
    // The step is computed from in and stored in out, while the load below still takes its address
    // from in, so the old pointer is used. This also means that reading the same operand twice, as
    // RL does, moves the pointer only once.
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    if (reg && IsPostModifying(reg->Number())) {
        int32_t r = reg->Number();
        bool word = IsWordRegister(in, r);
        // A word access steps by 2 because the tracked pointer is a byte address: @DP[0]++ in word
        // mode takes 0x200 to 0x202.
        int64_t step = (word ? 2 : 1) * (IsDecrementing(r) ? -1 : 1);
        if (IsBPOffsForm(r)) {
            out[121].SetValue(OffsetBytes(in, word).Add(Const(step)));
        } else {
            uint32_t pointer = BaseResource(r);
            out[pointer].SetValue(in[pointer].GetValue().Add(Const(step)));
        }
    }
    return GetOperandValue(op, in, width);
}

// Gives the byte address before any step. In word mode the visible value is doubled again; for the
// BP and OFFS forms both parts are doubled, so a visible BP of 0x100 and OFFS of 3 give 0x200 + 6
// = 0x206. An operand that is not a memory form gives an unknown address.
EctValueNumberRef TEctRules::ComputeMemoryAddress(const TaOp* op, EctUpdateContext& in,
                                                  int32_t width) const {
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    if (!reg || !TaRegisterIsGroupMember(reg->Number()))
        return Unknown(16);
    int32_t r = reg->Number();
    int32_t base = TaRegisterGroupBase(r);
    Ref a = RegisterValue(base, TaRegisterOperandWidth(base), in, width);
    if (IsWordRegister(in, r)) {
        a = a.Lsl(Const(1));
        if (IsBPOffsForm(r))
            a = a.CastTo(16, 9, false).Add(RegisterValue(TaReg::BP, 16, in, width).Lsl(Const(1)));
    } else if (IsBPOffsForm(r)) {
        a = a.CastTo(16, 8, false).Add(RegisterValue(TaReg::BP, 16, in, width));
    }
    return a;
}

void TEctRules::WriteDestinationOperand(const TaOp* op, int32_t width, EctUpdateContext& out,
                                        EctUpdateContext& in, const EctValueNumberRef& value) const {
    if (!op || op->AsIo())
        return;
    if (const TaOpBit* bit = op->AsBit()) {
        uint32_t word = 0;
        // When the accumulator behind the bit is not known, nothing is stored into out: no word
        // can be named whose value would be right.
        if (!bit->IsAccumulator() || !AccumulatorWord(in, bit->Register(), word))
            return;
        // Clears bit k of the old word and puts the new bit in its place. For k = 3 the mask is
        // 0xFFF7 and a value of 1 adds 0x0008.
        int32_t k = bit->BitNumber();
        Ref kept = in[word].GetValue().And(Const(0xFFFF & ~(int64_t(1) << k)));
        out[word].SetValue(kept.Ior(value.Narrow(1).CastTo(16, 1, false).Lsl(Const(k))));
        return;
    }
    // A condition as destination means the carry, so the value goes to 112.
    if (op->AsCond()) {
        out[112].SetValue(value);
        return;
    }
    const TaOpReg* reg = op->AsReg();
    if (!reg) {
        GeCheck(false, "Unexpected destination");
        return;
    }
    int32_t r = reg->Number();
    if (TaRegisterIsGroupMember(r)) {
        // A store through a pointer sets the pointer select to 3, the change that
        // AddDestinationOperandResources reports for 137.
        out[137].SetValue(Const(3));
        bool word = IsWordRegister(in, r);
        int64_t size = word ? 2 : 1;
        // The plain forms do not move. The CP forms always step up here, the other decrementing
        // forms go down, and what is left goes up, each by the access size in bytes.
        int64_t step = r == TaReg::AtDP0 || r == TaReg::AtDP1 || r == TaReg::AtBPOffs ? 0
                       : !IsCPForm(r) && IsDecrementing(r)                          ? -size
                                                                                    : size;
        // The pointer moves before the store.
        if (IsDPForm(r) && step != 0) {
            uint32_t pointer = BaseResource(r);
            out[pointer].SetValue(in[pointer].GetValue().Add(Const(step)));
        } else if (IsBPOffsForm(r) && step != 0) {
            out[121].SetValue(OffsetBytes(in, word).Add(Const(step)));
        } else if (IsSPForm(r)) {
            out[131].SetValue(RegisterValue(TaReg::SP, 8, in, 8).Add(Const(step)));
        }
        // The address comes from in and so lacks the step just stored in out; adding it here makes
        // the store hit the new location. A pre-decrement in word mode from 0x200 leaves the
        // pointer at 0x1FE and stores there.
        Ref address = ComputeMemoryAddress(op, in, width).Add(Const(step));
        bool isVolatile = op->HasFlags(TaOp::kVolatile);
        // Byte and word accesses live in separate spaces over the same memory. Each store
        // therefore flushes the other space, or a later load at the other width could return the
        // value from before the store.
        EctUpdateContext::MemoryAccess target = out.Memory(word ? 2 : 1);
        if (word)
            out.Memory(1).FlushMemory();
        if (isVolatile)
            target.StoreIndVolatile(address, value, static_cast<uint32_t>(size));
        else
            target.StoreInd(address, value, static_cast<uint32_t>(size));
        if (!word)
            out.Memory(2).FlushMemory();
        return;
    }
    switch (r) {
    case TaReg::Acc: {
        uint32_t word = 0;
        if (AccumulatorWord(in, r, word))
            out[word].SetValue(value);
        return;
    }
    case TaReg::DPC: {
        int64_t v = 0;
        // An unknown value written to DPC leaves its fields without a value here, so the modes
        // count as unknown afterwards and pointer reads through them become unknown too.
        if (!ConstantOf(value, v))
            return;
        // Splits a known DPC into its tracked fields. The value 0x1C has bits 2, 3 and 4 set, so
        // 132, 133 and 134 become 1, while 136 and the select in 137 become 0.
        out[132].SetValue(Const((v >> 2) & 1));
        out[133].SetValue(Const((v >> 3) & 1));
        out[134].SetValue(Const((v >> 4) & 1));
        out[136].SetValue(Const((v >> 6) & 1));
        out[137].SetValue(Const(v & 3));
        return;
    }
    case TaReg::DP0:
    case TaReg::DP1:
    case TaReg::BP:
    case TaReg::OFFS:
    case TaReg::CP: {
        // The register takes the visible value; the resource keeps the byte
        // the mode does not show.
        uint32_t pointer = ResourceOfRegister(r, 16, 0);
        Ref old = in[pointer].GetValue();
        if (reg->Size() <= 9)
            old = old.CastTo(17, 9, false);
        Ref visible = value.CastTo(17, 16, false);
        // In word mode a write of 0x0100 over the byte address 0x1235 gives 0x0200 with the old
        // bit 0, so 0x0201. In byte mode the same write over 0x12345 keeps bit 16 and gives
        // 0x10100.
        out[pointer].SetValue(IsWordRegister(in, r)
                                  ? visible.Lsl(Const(1)).Ior(old.And(Const(1)))
                                  : old.And(Const(0x10000)).Ior(visible));
        // Writing a pointer also selects it. The select is the pointer class less 2, so the class
        // whose mode bit is 134 (class 4) gives 2.
        out[137].SetValue(Const(TaRegisterPointerClass(r) - 2));
        return;
    }
    default:
        break;
    }
    // Byte registers are stored under their word resource, which is also where RegisterValue looks
    // for them.
    if (reg->Size() == 8) {
        out[ResourceOfRegister(r, 16, 0)].SetValue(value);
        return;
    }
    int32_t resource = -1;
    TaOpAccessResource(op, resource);
    if (resource < 0)
        return;
    Ref v = value;
    if (width != 0 && reg->Size() != width)
        v = v.Narrow(std::min(reg->Size(), width));
    out[static_cast<uint32_t>(resource)].SetValue(v);
}

// Gives AP its value after an instruction that steps it, reading AP and APC from in, so the
// instruction itself still works on the accumulator selected before. If APC is not constant, the
// new AP is unknown.
void TEctRules::MoveAccumulatorPointer(EctUpdateContext& in, EctUpdateContext& out) const {
    Ref apc = in[139].GetValue();
    int64_t m = 0;
    if (!ConstantOf(apc, m)) {
        out[117].SetValue(Unknown(8));
        return;
    }
    Ref ap = in[117].GetValue();
    bool known = m == 0 || (m >= 1 && m <= 4) || (m >= 65 && m <= 68);
    if (m != 0 && known) {
        // An increment or decrement modulo 2, 4, 8 or 16 within the mask's
        // bits; the bits above stay.
        int64_t mask = ((int64_t(1) << (m & 7)) - 1) & 0xFF;
        Ref moved = m <= 4 ? ap.Add(Const(1)) : ap.Sub(Const(1));
        ap = ap.And(Const(0xFF & ~mask)).Ior(moved.And(Const(mask)));
    }
    // An unknown mode keeps AP.
    out[117].SetValue(ap);
    if (!known)
        GeCheck(false, "Unrecognized APC mode");
}

bool TEctRules::Evaluate(EctFlowNode* node, EctUpdateContext& in, EctUpdateContext& out) {
    const TaInstr* instr =
        node->kind == EctNodeKind::Instruction ? InstructionOf(node->data) : nullptr;
    if (node->kind == EctNodeKind::Entry) {
        out.Memory(1).FlushMemory();
        out.Memory(2).FlushMemory();
        // The general entry rule runs before the fixed values are set, so that these are not
        // overwritten by it.
        EctRules::Evaluate(node, in, out);
        // The names of the stack bases are what IsStackAddress knows.
        out[131].SetValue(Ref::MakeBaseAddress(16, "SP0", false));
        // These are the modes the functions start with: on MAXQ68 byte mode for 132 and word mode
        // for 133 and 134, on MAXQ20 word mode for 133 with the others left open. GetNodeResources
        // and the CALL evaluation assume the same state around calls.
        if (IsMaxq68()) {
            out[132].SetValue(Const(0));
            out[133].SetValue(Const(1));
            out[134].SetValue(Const(1));
        } else {
            out[119].SetValue(Ref::MakeBaseAddress(17, "SP1", false));
            out[133].SetValue(Const(1));
        }
        out[139].SetValue(Const(0));
        return true;
    }
    if (node->kind == EctNodeKind::Exit) {
        // Memory may be read after the function returns, so the exit counts as a reader; without
        // this, stores made just before it could look unused.
        in.Memory(1).UseAliasedMemory();
        in.Memory(2).UseAliasedMemory();
        return EctRules::Evaluate(node, in, out);
    }
    if (!instr)
        return EctRules::Evaluate(node, in, out);
    out[140].SetValue(Const(0));
    // An instruction with a register attachment, or a block-move call, may read and write data
    // memory through addresses not seen in its operands, so both data spaces are marked as used
    // and changed.
    if (instr->GetAttachment() || IsBlockMoveCall(*instr)) {
        for (uint32_t space : {1u, 2u}) {
            out.Memory(space).UseAliasedMemory();
            out.Memory(space).DefAliasedMemory();
        }
    }
    // A write of Acc changes only the accumulator AP selects; with AP not
    // known every accumulator is unknown after it.
    int64_t ap = 0;
    // The old words are copied first and EvaluateInstruction then overwrites the selected one.
    // GetNodeResources lists all 32 as written, so the other 31 have to be given their old values
    // again here.
    if (WritesActiveAccumulator(*instr) && ConstantOf(in[117].GetValue(), ap))
        for (uint32_t n = 0; n < 32; ++n)
            out[64 + n].SetValue(in[64 + n].GetValue());
    if (instr->HasImplicitAccumulator() && instr->HasFlags(TaInstr::kChangesAp))
        MoveAccumulatorPointer(in, out);
    return EvaluateInstruction(*instr, in, out);
}

bool TEctRules::EvaluateInstruction(const TaInstr& instr, EctUpdateContext& in,
                                    EctUpdateContext& out) const {
    const TaOp* op0 = instr.Operand(0);
    const TaOp* op1 = instr.Operand(1);
    // The reads see the state before the instruction even when a write has already gone to out, so
    // the order in which a case writes its result and its flags does not change what it reads.
    auto read = [&](const TaOp* op) { return ReadSourceOperand(op, in, out, 16); };
    auto write = [&](const TaOp* op, const Ref& value) {
        WriteDestinationOperand(op, 16, out, in, value);
    };
    auto widen = [](const Ref& v) { return v.CastTo(17, 16, false); };
    auto carry = [&]() { return in[112].GetValue(); };
    // Results of the additive instructions: the 16-bit result, the carry out
    // of bit 15, and the signed overflow (the operands agree in sign where
    // the result does not, for a subtraction the operands differ).
    auto arithmetic = [&](const Ref& a, const Ref& b, const Ref& s, bool subtract) {
        write(op0, s.Narrow(16));
        out[112].SetValue(s.GetBit(16));
        Ref signs = subtract ? a.Xor(b).And(a.Xor(s)) : a.Xor(s).And(b.Xor(s));
        out[115].SetValue(signs.GetBit(15));
    };
    int32_t k = 0;
    switch (instr.Number()) {
    case TaInstrNumber::NOP:
    case TaInstrNumber::RET:
    case TaInstrNumber::REQUIRE:
    case TaInstrNumber::BTNOP:
    case TaInstrNumber::JUMP:
    case TaInstrNumber::RETI:
        return true;
    case TaInstrNumber::INLINE_ASM:
        // Inline assembler may change anything: nothing is known of it.
        return !(op0 && op0->AsInlineAsm());
    case TaInstrNumber::DC8:
    case TaInstrNumber::DC16:
    case TaInstrNumber::DC32:
        return false;
    case TaInstrNumber::MOVE:
        write(op0, read(op1));
        return true;
    case TaInstrNumber::AND:
        write(op0, read(op0).And(read(op1)));
        return true;
    case TaInstrNumber::OR:
        write(op0, read(op0).Ior(read(op1)));
        return true;
    case TaInstrNumber::XOR:
        write(op0, read(op0).Xor(read(op1)));
        return true;
    case TaInstrNumber::CPL:
        write(op0, read(op0).Invert());
        return true;
    case TaInstrNumber::NEG:
        // Negation as complement plus one; no flag is written, in line with the resources listed
        // for it.
        write(op0, read(op0).Invert().Add(Const(1)));
        return true;
    case TaInstrNumber::ADD:
    case TaInstrNumber::ADDC: {
        Ref a = widen(read(op0)), b = widen(read(op1));
        Ref s = a.Add(b);
        if (instr.Number() == TaInstrNumber::ADDC)
            s = s.Add(carry().CastTo(17, 1, false));
        arithmetic(a, b, s, false);
        return true;
    }
    case TaInstrNumber::SUB:
    case TaInstrNumber::SUBB: {
        Ref a = widen(read(op0)), b = widen(read(op1));
        Ref s = a.Sub(b);
        // The old carry, sign-extended: -1 when set, so that it is subtracted.
        if (instr.Number() == TaInstrNumber::SUBB)
            s = s.Add(carry().CastTo(17, 1, true));
        arithmetic(a, b, s, true);
        return true;
    }
    case TaInstrNumber::CMP: {
        Ref x = read(op0), y = read(op1);
        out[114].SetValue(x.Equal(y));
        // The carry of a comparison is the borrow of x - y at 17 bits, so it is set when x is
        // below y as unsigned numbers.
        if (TaTargetConfig::Instance && TaTargetConfig::Instance->IsCmpSetsC())
            out[112].SetValue(widen(x).Sub(widen(y)).GetBit(16));
        return true;
    }
    case TaInstrNumber::SLA:
    case TaInstrNumber::SLA2:
    case TaInstrNumber::SLA4: {
        k = instr.Number() == TaInstrNumber::SLA ? 1 : instr.Number() == TaInstrNumber::SLA2 ? 2 : 4;
        Ref v = read(op0);
        write(op0, v.Lsl(Const(k)));
        // The carry takes the last bit shifted out, which is bit 16 - k of the old value. SLA4 of
        // 0x1234 gives 0x2340 and takes bit 12, a 1.
        out[112].SetValue(v.GetBit(16 - k));
        return true;
    }
    case TaInstrNumber::SR: {
        Ref v = read(op0);
        write(op0, v.Lsr(Const(1)));
        out[112].SetValue(v.Narrow(1));
        return true;
    }
    case TaInstrNumber::SRA:
    case TaInstrNumber::SRA2:
    case TaInstrNumber::SRA4: {
        k = instr.Number() == TaInstrNumber::SRA ? 1 : instr.Number() == TaInstrNumber::SRA2 ? 2 : 4;
        Ref v = read(op0);
        // The sign is copied in from bit 15 and the carry is the last bit that falls out, bit k -
        // 1. SRA2 of 0x8002 gives 0xE000 with carry 1.
        write(op0, v.AsrWidth(Const(k), 16));
        out[112].SetValue(v.GetBit(k - 1));
        return true;
    }
    case TaInstrNumber::RL: {
        // The top bit comes back in at bit 0 and the carry is not involved: 0x8001 becomes 0x0003.
        // RR does the reverse with bit 0 and bit 15.
        Ref top = read(op0).GetBit(15);
        write(op0, read(op0).Lsl(Const(1)).Ior(top));
        return true;
    }
    case TaInstrNumber::RR: {
        Ref low = read(op0).Narrow(1).Lsl(Const(15));
        write(op0, read(op0).Lsr(Const(1)).Ior(low));
        return true;
    }
    case TaInstrNumber::RLC: {
        Ref v = read(op0);
        // The old carry enters at bit 0 while the old top bit becomes the new carry. Both come
        // from values read before the write, so they do not disturb each other.
        write(op0, v.Lsl(Const(1)).Ior(carry().CastTo(16, 1, false)));
        out[112].SetValue(v.GetTopBit(16));
        return true;
    }
    case TaInstrNumber::RRC: {
        Ref v = read(op0);
        write(op0, v.Lsr(Const(1)).Ior(carry().CastTo(16, 1, false).Lsl(Const(15))));
        out[112].SetValue(v.Narrow(1));
        return true;
    }
    case TaInstrNumber::XCH: {
        Ref v = read(op0);
        // Swaps the two bytes, 0x1234 to 0x3412. The narrowing removes the bits that the left
        // shift pushes above bit 15.
        write(op0, v.Lsr(Const(8)).Ior(v.Lsl(Const(8))).Narrow(16));
        return true;
    }
    case TaInstrNumber::XCHN: {
        Ref v = read(op0);
        // Swaps the two nibbles within each byte: 0x1234 gives 0x0103 from the right shift and
        // 0x2040 from the left one, together 0x2143.
        write(op0, v.Lsr(Const(4))
                       .And(Const(0x0F0F))
                       .Ior(v.Lsl(Const(4)).And(Const(0xF0F0)))
                       .Narrow(16));
        return true;
    }
    case TaInstrNumber::DJNZ:
        write(op0, read(op0).Sub(Const(1)));
        return true;
    case TaInstrNumber::CALL:
    case TaInstrNumber::FARCALL:
        // A call leaves APC at 0 and the mode bit 133 at 1, on MAXQ68 also 132 at 0 and 134 at 1.
        // Callers may rely on these again without setting them anew.
        out[139].SetValue(Const(0));
        out[133].SetValue(Const(1));
        if (IsMaxq68()) {
            out[132].SetValue(Const(0));
            out[134].SetValue(Const(1));
        }
        return true;
    case TaInstrNumber::PUSH: {
        // SP goes down before the store: from 0x100, PUSH writes at 0xFE. POP loads at 0xFE and
        // takes SP back to 0x100. Both use space 3, apart from the data spaces, so a data store
        // does not flush the saved values.
        out[131].SetValue(in[131].GetValue().Sub(Const(2)));
        Ref v = read(op0);
        const TaOpReg* reg = op0 ? op0->AsReg() : nullptr;
        // On MAXQ68 the value is extended with zeros from the register's own size, so the slot
        // holds a full word even for a byte register.
        v = v.CastTo(16, IsMaxq68() && reg ? reg->Size() : 16, false);
        out.Memory(3).StoreInd(out[131].GetValue(), v, 2);
        return true;
    }
    case TaInstrNumber::POP: {
        Ref sp = in[131].GetValue();
        out[131].SetValue(sp.Add(Const(2)));
        write(op0, in.Memory(3).LoadInd(sp, 2));
        return true;
    }
    case TaInstrNumber::PUSHBLOCK: {
        const TaOpImmediate* count = op0 ? op0->AsImmediate() : nullptr;
        int64_t n = 0;
        // The count is a signed 16-bit number and negative when the stack grows: 0xFFFC is -4, so
        // 4 is subtracted from the stack pointer.
        if (count && ConstantOf(count->Value(), n))
            n = static_cast<int16_t>(static_cast<uint16_t>(n));
        uint32_t stack = IsMaxq68() ? 131 : 119;
        out[stack].SetValue(in[stack].GetValue().Sub(Const(-n)));
        // The loop behind the block push has run down its counter, so LC0 is known to be 0
        // afterwards.
        out[123].SetValue(Const(0));
        return true;
    }
    default:
        // For any other opcode no result is computed, and the caller is told that the instruction
        // was not evaluated.
        return false;
    }
}
