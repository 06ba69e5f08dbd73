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

bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

void Add(EctBitSet& set, std::initializer_list<uint32_t> resources) {
    for (uint32_t r : resources)
        set.Set(r);
}

const TaInstr* InstructionOf(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code ? dynamic_cast<const TaInstr*>(code->Instruction()) : nullptr;
}

// The resource of the pointer register behind a memory form.
uint32_t BaseResource(int32_t reg) {
    int32_t base = TaRegisterGroupBase(reg);
    return TEctRules::ResourceOfRegister(base, TaRegisterOperandWidth(base), 0);
}

// DP[0], DP[1], BP, OFFS and CP: the registers of the pointer groups.
bool IsPointerRegister(int32_t reg) {
    return reg == TaReg::DP0 || reg == TaReg::DP1 || reg == TaReg::BP || reg == TaReg::OFFS ||
           reg == TaReg::CP;
}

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

void AddActiveAccumulator(const TaInstr& instr, EctBitSet& uses, EctBitSet& defs) {
    Add(uses, {117, 139});
    if (instr.HasFlags(TaInstr::kChangesAp))
        defs.Set(117);
}

} // namespace

TEctRules::TEctRules(EbkGraph* graph, EctTracker* tracker) : EctRules(graph, tracker) {
    SetDefaultResourceWidth(16);
    for (uint32_t r : {112u, 115u, 114u, 113u, 116u})
        SetResourceWidth(r, 1);
    SetResourceWidth(117, 8);
    SetResourceWidth(131, IsMaxq68() ? 16 : 8);
    for (uint32_t r : {139u, 140u, 141u, 143u, 142u})
        SetResourceWidth(r, 8);
    for (uint32_t r : {132u, 133u, 134u, 135u, 136u})
        SetResourceWidth(r, 1);
    SetResourceWidth(137, 2);
    for (uint32_t r : {118u, 119u, 120u})
        SetResourceWidth(r, 17);
    SetResourceWidth(121, 9);
    SetResourceWidth(122, 17);
    for (uint32_t r : {138u, 125u, 126u})
        SetResourceWidth(r, 8);
    DefineVirtualResourcePair(127, 126, 125);
    DefineVirtualResourcePair(128, 125, 126);
    DefineVirtualResourcePair(129, 130, 125);
    for (uint32_t n = 0; n < 32; ++n) {
        SetResourceWidth(n, 8);
        SetResourceWidth(32 + n, 8);
        DefineVirtualResourcePair(64 + n, 32 + n, n);
    }
    for (uint32_t i = 0; i < 32; i += 2)
        DefineVirtualResourcePair(96 + i / 2, 65 + i, 64 + i);
}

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

uint32_t TEctRules::ResourceOfMaskRegister(int32_t reg) {
    int32_t width = TaRegisterBitWidth(reg);
    int32_t bank = TaRegisterOfResource(reg);
    if (width == 32)
        return 96 + static_cast<uint32_t>(bank) / 2;
    return ResourceOfRegister(bank, width, 0);
}

void TEctRules::AddConditionFlagUse(EctBitSet& set, int32_t flagClass) {
    if (flagClass == 0 || flagClass == 2 || flagClass == 3)
        set.Set(112 + static_cast<uint32_t>(flagClass));
}

void TEctRules::AddRegisterMaskResources(EctBitSet& set, const TaResourceSet& mask) {
    for (int32_t m = 0; m <= TaRes::DPC; ++m) {
        if (!mask.Contains(m))
            continue;
        if (m == TaRes::DPC)
            Add(set, {132, 133, 134, 136, 137, 142});
        else
            set.Set(ResourceOfMaskRegister(m));
    }
}

void TEctRules::AddSourceOperandResources(const TaOp* op, EctBitSet& uses, EctBitSet& defs) {
    if (!op)
        return;
    if (const TaOpReg* reg = op->AsReg()) {
        int32_t r = reg->Number();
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
    } else if (const TaOpBit* bit = op->AsBit()) {
        if (bit->IoAddress() == -1 && bit->Register() != TaReg::None)
            uses.Set(ResourceOfRegister(bit->Register(),
                                        TaRegisterOperandWidth(bit->Register()), 0));
    }
}

void TEctRules::AddOperandUses(const TaOp* op, EctBitSet& set) {
    EctBitSet scratch;
    AddSourceOperandResources(op, set, scratch);
}

void TEctRules::AddDestinationOperandResources(const TaOp* op, EctBitSet& uses,
                                               EctBitSet& defs) {
    const TaOpReg* reg = op ? op->AsReg() : nullptr;
    int32_t r = reg ? reg->Number() : TaReg::None;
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
        AddOperandUses(op, defs);
    }
}

bool TEctRules::GetNodeResources(const EctFlowNode* node, EctBitSet& uses, EctBitSet& defs) {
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
        return false;
    case TaInstrNumber::ADD:
    case TaInstrNumber::ADDC:
    case TaInstrNumber::SUB:
    case TaInstrNumber::SUBB:
        defs.Set(115);
        return true;
    case TaInstrNumber::CMP:
        defs.Set(114);
        if (TaTargetConfig::Instance && TaTargetConfig::Instance->IsCmpSetsC())
            defs.Set(112);
        return true;
    case TaInstrNumber::PUSH:
    case TaInstrNumber::POP:
    case TaInstrNumber::MOVE:
        if (I.Number() != TaInstrNumber::MOVE) {
            uses.Set(131);
            defs.Set(131);
        } else if (IsAccumulatorBit(d)) {
            uses.Set(ResourceOfRegister(d->AsBit()->Register(), 16, 0));
        }
        if (IsAccOrAccumulatorBit(d))
            AddActiveAccumulator(I, uses, defs);
        if (I.Number() == TaInstrNumber::PUSH)
            return true;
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
                uses.Set(117);
                if (cond->Register())
                    uses.Set(ResourceOfRegister(cond->Register()->Number(), 16, 0));
            }
        }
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
        if (d && d->AsReg())
            uses.Set(140);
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
        defs.Set(133);
        uses.Set(139);
        defs.Set(139);
        return true;
    }
    case TaInstrNumber::PUSHBLOCK: {
        uint32_t stack = IsMaxq68() ? 131 : 119;
        Add(uses, {stack, 123});
        Add(defs, {stack, 123});
        return true;
    }
    default:
        return true;
    }
}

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

bool TEctRules::Evaluate(EctFlowNode* node, EctUpdateContext& context) {
    if (node->kind != EctNodeKind::Instruction)
        return EctRules::Evaluate(node, context);
    return false;
}

bool TEctRules::IsStackAddress(const EctValueNumberRef& value) const {
    return value.ToString().rfind(IsMaxq68() ? "SP0" : "SP1", 0) == 0;
}

bool TEctRules::IsValueAccepted(const EctValueNumberRef& value) {
    return !IsStackAddress(value);
}

void TEctRules::CreateMemorySpaces() {
    uint8_t flag = GetMemorySpaceFlag() ? 1 : 0;
    AddMemorySpace(1, flag, 8);
    AddMemorySpace(2, flag, 16);
    AddMemorySpace(3, flag, 16);
}

// --- Flow rules --------------------------------------------------------------------------

const TEctFlowAnalyzerRules& TEctFlowAnalyzerRules::Instance() {
    static const TEctFlowAnalyzerRules rules;
    return rules;
}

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
