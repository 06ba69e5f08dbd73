#include "target/maxq/TaCodeGenerator.h"

#include "backend/BeParst.h"
#include "cfi/BtTransferList.h"
#include "lowlevel/graph/EbkNode.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

bool IsMaxq68() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
}

} // namespace

// --- The emitter --------------------------------------------------------------

void TaCodeGeneratorBase::Emit(int32_t number, TaOp* first, TaOp* second, uint32_t flags) {
    if (flags & TaInstr::kVolatile)
        for (TaOp* op : {first, second})
            if (op && op->AsReg() && op->AsReg()->IsIndirect())
                op->AddFlags(TaOp::kVolatile);
    TaInstr* instruction = new TaInstr(number, first, second);
    instruction->SetFlags(flags);
    Append(instruction);
}

void TaCodeGeneratorBase::Append(TaInstr* instruction) {
    instruction = PrepareInstruction(instruction);
    GeCheck(!conditionCodeLock_, "Code generator locked due to condition code.");
    flushMarker_ = false;
    output_->SendInstruction(instruction);
}

void TaCodeGeneratorBase::EmitMove(TaOp* destination, TaOp* source, int32_t bits) {
    const TaOpReg* d = destination->AsReg();
    const TaOpReg* s = source->AsReg();
    if (d && s && !s->ModifiesPointer() && d->Number() == s->Number() && d->Size() == s->Size())
        return;
    const TaOpRegPair* dp = destination->AsRegPair();
    const TaOpRegPair* sp = source->AsRegPair();
    if (dp && sp && dp->First() == sp->First())
        return;
    if (bits == 32) {
        Emit(TaInstrNumber::MOVE, destination->SelectLow(), source->SelectLow());
        destination = destination->SelectHigh();
        source = source->SelectHigh();
    }
    Emit(TaInstrNumber::MOVE, destination, source);
}

void TaCodeGeneratorBase::SelectAccumulator(TaOp* accumulator) {
    int32_t index;
    if (const TaOpReg* reg = accumulator ? accumulator->AsReg() : nullptr)
        index = reg->Address();
    else if (const TaOpRegPair* pair = accumulator ? accumulator->AsRegPair() : nullptr)
        index = pair->Address();
    else {
        GeCheck(false, "missing register to select");
        return;
    }
    EmitSetAccumulatorPointer(index);
}

void TaCodeGeneratorBase::EmitSetAccumulatorPointer(int32_t index) {
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::AP, 8), NewTaOpImmediate8(index));
}

void TaCodeGeneratorBase::EmitSetDataPointerControl(int32_t a, int32_t b, int32_t c, int32_t d,
                                                    int32_t e) {
    if (IsMaxq68())
        return;
    auto orDefault = [](int32_t v, int32_t def) { return v == -1 ? def : v; };
    a = orDefault(a, 0);
    b = orDefault(b, 1);
    d = orDefault(d, 0);
    e = orDefault(e, 1);
    int32_t v = c | (a != 0) << 2 | (e != 0) << 3 | (b != 0) << 4 | (d != 0) << 6;
    EmitSetDataPointerControlValue(v);
}

void TaCodeGeneratorBase::EmitSetDataPointerControlValue(int32_t value) {
    if (IsMaxq68())
        return;
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8), NewTaOpImmediate8(value));
}

void TaCodeGeneratorBase::EmitSetDataPointerControlForCode(bool code) {
    Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DPC, 8), NewTaOpImmediate8(code ? 0x58 : 0x18));
}

void TaCodeGeneratorBase::ExtendByte(TaOp* op, int32_t, int32_t parst) {
    if (ParstSizeInBits(parst) > 8)
        return;
    if (op->AsReg()) {
        if (ParstIsSigned(parst)) {
            EmitMove(GetTaOpReg(TaReg::GR, 16), op, 16);
            EmitMove(op, GetTaOpReg(TaReg::GRXL, 16), 16);
        } else {
            SelectAccumulator(op);
            Emit(TaInstrNumber::AND, op, NewTaOpImmediate16(0xFF));
        }
    } else if (TaOpImmediate* imm = op->AsImmediate()) {
        imm->SetValue(imm->Value().CastTo(16, 8, ParstIsSigned(parst)));
    }
}

void TaCodeGeneratorBase::EmitInlineAsm(int32_t id) {
    Emit(TaInstrNumber::INLINE_ASM, NewTaOpInlineAsm(id), nullptr);
}

void TaCodeGeneratorBase::PlaceLabel(EbkLabel* label) {
    output_->NewLabelNode(label);
}

EbkCodeNode* TaCodeGeneratorBase::LastNode() {
    if (flushMarker_)
        return nullptr;
    EbkNode* node = output_->LastNode();
    return node ? node->AsCodeNode() : nullptr;
}

// --- Backtrace notes ----------------------------------------------------------

const BtCallingConvention& TaCodeGeneratorBase::BackendTarget() const {
    // Stand-in until the back end's target record carries the backtrace
    // calling convention: the CFA of the data stack of each core.
    static const BtCallingConvention maxq20("CFA_?DP17");
    static const BtCallingConvention maxq68("CFA");
    return IsMaxq68() ? maxq68 : maxq20;
}

void TaCodeGeneratorBase::NoteStackAdjust(int32_t delta, int32_t mode) {
    BtTransferList list;
    list.AddOffset(BackendTarget().StackCfa(), delta);
    AttachTransfers(list, mode);
}

void TaCodeGeneratorBase::AttachTransfers(const BtTransferList& list, int32_t mode) {
    if (!list.IsEmpty())
        output_->AddLastAnnotation(list, mode);
}

void TaCodeGeneratorBase::EmitBacktraceMarker(bool state) {
    Emit(TaInstrNumber::BTNOP, nullptr, nullptr);
    BtTransferList list;
    list.SetFlag(BackendTarget().StackCfa(), state);
    AttachTransfers(list, 0);
}

void TaCodeGeneratorBase::EmitBacktraceBlockStart() {
    EmitBacktraceMarker(false);
}

void TaCodeGeneratorBase::EmitBacktraceBlockEnd() {
    EmitBacktraceMarker(true);
}
