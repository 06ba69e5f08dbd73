// Rule actions of the MAXQ20 intrinsics, switch statements, structure copies
// and I/O bits (grammar/maxq20_misc.rules). Intrinsics and bit accesses are
// expanded inline; a switch is handed to the lowering that the interface
// chose for it; a structure copy moves one byte inline or calls a runtime
// routine.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/TCgInterface.h"
#include "output/OgSegmentPart.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaSwitchType.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

// I/O registers of the intrinsics, by byte address: the interrupt vector, the
// interrupt state and the watchdog control.
constexpr int32_t kInterruptVector = 836;
constexpr int32_t kInterruptState = 524;
constexpr int32_t kWatchdog = 542;
constexpr uint32_t kVolatile = 4;

TaOp* Imm8(int32_t n) {
    return NewTaOpImmediate8(n);
}

TaOp* Imm16(int32_t n) {
    return NewTaOpImmediate16(n);
}

bool ConstInCode() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsConstInCode();
}

// The argument of an intrinsic with one argument, and the allocator value or
// operand it holds.
CgRewriteNode* Argument(CgRewriteNode* in) {
    return in->first->second;
}

// The high word of the float argument's pair.
TaOp* HighWord(CgRewriteNode* in) {
    return OperandOf(Argument(in))->SelectHigh();
}

// The exponent field (bits 14-7 of the high word h) into the low byte of the
// selected register r, above the sign.
void ExponentDown(TaOp* r) {
    Apply(TaInstrNumber::SRA4, r);
    Apply(TaInstrNumber::SRA4, r);
    Apply(TaInstrNumber::RLC, r);
}

// --- Switches --------------------------------------------------------------------

enum class SwitchKind { Trivial, Compare, Table };

void EmitSwitch(CgRewriteNode* in, SwitchKind kind, int32_t width) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    if (kind != SwitchKind::Trivial)
        NextRegister(); // GR
    CgCvm* node = TreeNode(in);
    TaSwitchType* type = gen.CgInterface()->SwitchTypeOf(*node);
    TaSwitchStatBe stat(node->SwitchTable(), width);
    TaOp* value = OperandOf(in->first);
    switch (kind) {
    case SwitchKind::Trivial:
        GeCheck(type && type->AsTrivial(), "switch not lowered as a jump");
        if (type)
            type->Generate(gen.Output(), stat);
        break;
    case SwitchKind::Compare:
        GeCheck(type && type->AsIf(), "switch not lowered as a compare chain");
        if (width == 8) {
            gen.ExtendByte(value, 0, node->Parst());
            value = Word16(value);
        }
        TaSwitchTypeIf::GenerateCompareChain(gen.Output(), stat, value);
        break;
    case SwitchKind::Table:
        GeCheck(type && type->AsIndexedTable(), "switch not lowered as a table");
        if (type && type->AsIndexedTable())
            type->AsIndexedTable()->GenerateTableJump(gen.Output(), stat, value);
        break;
    }
}

// --- Structure copies -------------------------------------------------------------

void EmitOneByte(CgRewriteNode* in, CgRewriteNode* out, bool withResult) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* dp0 = NextRegister();
    NextRegister(); // GR
    TaOp* result = withResult ? NextRegister() : nullptr;
    TaOp* destination = Word16(OperandOf(in->first));
    TaOp* source = Word16(OperandOf(in->second));
    TaOp* gr = GetTaOpReg(TaReg::GR, 8);
    TaOp* at = GetTaOpReg(TaReg::DP0, 8)->Indirect();
    gen.EmitSetDataPointerControl(0, -1, 0, -1, -1);
    if (result) {
        gen.EmitMove(Word16(result), destination, 16);
        out->value = Word(result);
    }
    gen.EmitMove(dp0, source, 16);
    if (ConstInCode())
        gen.EmitLibraryCall(TaLibRoutineId::UtilMoveDP0);
    else
        gen.Emit(TaInstrNumber::MOVE, gr, at);
    gen.EmitMove(dp0, destination, 16);
    gen.Emit(TaInstrNumber::MOVE, at, gr);
}

// --- I/O bits ---------------------------------------------------------------------

// The I/O register operand and the bit number; the offset forms address the
// register's high byte.
struct IoBit {
    TaOp* io;
    int32_t bit;
};

IoBit BitOf(CgRewriteNode* in) {
    const CgCvm* node = TreeNode(in);
    int32_t bit = int32_t(node->BitOffset());
    if (node->First() && node->First()->Second())
        bit += 8; // the I/O register plus a constant offset
    TaOp* io = OperandOf(in->first);
    GeCheck(io != nullptr && io->AsIo() != nullptr, "bit access without an I/O register");
    return {io, bit};
}

} // namespace

// --- Common actions -----------------------------------------------------------------

// The operand of the intrinsic's argument is its result.
int PassInnerOperand(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->first->second->value;
    return 0;
}

// --- Allocation actions: intrinsics --------------------------------------------------

int UseArgumentInPlace(CgRewriteNode* in, CgRewriteNode*) {
    use_value_C01(ValueOf(Argument(in)));
    return 0;
}

int ReleaseArgument(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(Argument(in)));
    return 0;
}

int NewInterruptState(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc8, 1));
    return 0;
}

int NewExponent(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc8, 1));
    release_C01(ValueOf(Argument(in)));
    return 0;
}

int AddExponentRegisters(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* scratch = NewTemp(kClassAcc16, 1);
    use_value_C01(ValueOf(Argument(in)));
    release_C01(scratch);
    release_C01(ValueOf(in->first->first->second));
    return 0;
}

// An intrinsic is expanded inline: no call instruction carries its call and
// return points, so they are taken here.
namespace {
void TakeCallPoints(CgRewriteNode* in) {
    if (auto* call = dynamic_cast<CgCallCvmBase*>(TreeNode(in))) {
        call->CallPoint();
        call->ReturnPoint();
    }
}
} // namespace

// --- Emission actions: inline assembler ---------------------------------------------

// The statement's text becomes an inline-assembler block that the output
// assembles in place of the instruction.
int EmitInlineAssembler(CgRewriteNode* in, CgRewriteNode*) {
    PaInlineAsmStatementInfo* statement = TreeNode(in)->AsmStatement();
    if (!statement)
        return 0;
    if (statement->OperandCount() > 0) {
        GeCheck(false, "inline assembler operands are not available yet");
        return 0;
    }
    OgInlineAssemblerStatement block;
    block.text = statement->Text();
    Generator().EmitInlineAsm(TaRegisterInlineAsmBlock(block));
    return 0;
}

// --- Emission actions: intrinsics ----------------------------------------------------

int EmitNoOperation(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::NOP, nullptr);
    return 0;
}

int EmitDisableInterrupt(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::MOVE, NewTaOpBit(TaReg::IC, 0, false), Imm8(0));
    return 0;
}

int EmitEnableInterrupt(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::MOVE, NewTaOpBit(TaReg::IC, 0, false), Imm8(1));
    return 0;
}

int EmitReenableInterrupt(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::MOVE, NewTaOpBit(TaReg::IC, 1, false), Imm8(0));
    return 0;
}

int EmitSwapBytes(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    TaOp* value = OperandOf(Argument(in));
    SelectAcc(value);
    Apply(TaInstrNumber::XCH, value);
    return 0;
}

// The vector register holds a code word address.
int EmitSetInterruptVector(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    TaOp* handler = OperandOf(Argument(in));
    if (handler->AsLabel())
        handler = handler->SelectHalf();
    Generator().EmitMove(TaOp::WithFlags(NewTaOpIo(kInterruptVector, 16), kVolatile),
                         Word16(handler), 16);
    return 0;
}

int EmitGetInterruptState(CgRewriteNode* in, CgRewriteNode* out) {
    TakeCallPoints(in);
    TaOp* result = NextRegister();
    Apply(TaInstrNumber::MOVE, result,
          TaOp::WithFlags(NewTaOpIo(kInterruptState, 8), kVolatile));
    out->value = Word(result);
    return 0;
}

int EmitSetInterruptState(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::MOVE, TaOp::WithFlags(NewTaOpIo(kInterruptState, 8), kVolatile),
          OperandOf(Argument(in)));
    return 0;
}

int EmitClearWatchdog(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    Apply(TaInstrNumber::MOVE, TaOp::WithFlags(NewTaOpBit(kWatchdog, 0), kVolatile), Imm8(1));
    return 0;
}

// The exponent field less 126, as a byte.
int EmitGetExponent(CgRewriteNode* in, CgRewriteNode* out) {
    TakeCallPoints(in);
    TaOp* result = NextRegister();
    TaOp* r = Word16(result);
    Generator().Emit(TaInstrNumber::MOVE, r, HighWord(in));
    SelectAcc(r);
    ExponentDown(r);
    Apply(TaInstrNumber::SUB, r, Imm8(126));
    out->value = Word(result);
    return 0;
}

// Sign and mantissa stay; the exponent field becomes 126.
int EmitNormalizeExponent(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    TaOp* h = HighWord(in);
    SelectAcc(h);
    Apply(TaInstrNumber::AND, h, Imm16(0x807F));
    Apply(TaInstrNumber::OR, h, Imm16(0x3F00));
    return 0;
}

// The exponent field plus the increment, modulo 256; sign and mantissa stay.
int EmitAddExponent(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    TaOp* s = Word16(NextRegister());
    TaOp* h = HighWord(in);
    TaOp* increment = OperandOf(in->first->first->second);
    Generator().Emit(TaInstrNumber::MOVE, s, h);
    SelectAcc(s);
    ExponentDown(s);
    Apply(TaInstrNumber::ADD, s, increment);
    Apply(TaInstrNumber::AND, s, Imm8(0xFF));
    Apply(TaInstrNumber::SLA4, s);
    Apply(TaInstrNumber::SLA2, s);
    Apply(TaInstrNumber::SLA, s);
    SelectAcc(h);
    Apply(TaInstrNumber::AND, h, Imm16(0x807F));
    Apply(TaInstrNumber::OR, h, s);
    return 0;
}

int EmitFloatAbs(CgRewriteNode* in, CgRewriteNode*) {
    TakeCallPoints(in);
    TaOp* h = HighWord(in);
    SelectAcc(h);
    Apply(TaInstrNumber::AND, h, Imm16(0x7FFF));
    return 0;
}

// --- Switches ----------------------------------------------------------------------

// GR is the scratch of the widening (the compare chain) and of the table jump.
int SwitchCompareRegisters(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassGr, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int SwitchTableRegisters(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    use_value_C01(ValueOf(in->first));
    release_C01(gr);
    release_C01(ValueOf(in->first));
    return 0;
}

int EmitSwitchTrivial(CgRewriteNode* in, CgRewriteNode*) {
    int32_t parst = TreeNode(in)->Parst();
    int32_t width = ParstIsScalar(parst) ? ParstSizeInBits(parst) : 16;
    EmitSwitch(in, SwitchKind::Trivial, width);
    return 0;
}

int EmitSwitchCompare8(CgRewriteNode* in, CgRewriteNode*) {
    EmitSwitch(in, SwitchKind::Compare, 8);
    return 0;
}

int EmitSwitchCompare16(CgRewriteNode* in, CgRewriteNode*) {
    EmitSwitch(in, SwitchKind::Compare, 16);
    return 0;
}

int EmitSwitchCompare32(CgRewriteNode* in, CgRewriteNode*) {
    EmitSwitch(in, SwitchKind::Compare, 32);
    return 0;
}

int EmitSwitchTable8(CgRewriteNode* in, CgRewriteNode*) {
    EmitSwitch(in, SwitchKind::Table, 8);
    return 0;
}

int EmitSwitchTable16(CgRewriteNode* in, CgRewriteNode*) {
    EmitSwitch(in, SwitchKind::Table, 16);
    return 0;
}

// --- Structure copies ----------------------------------------------------------------

int ByteCopy(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* dp0 = NewTemp(kClassDp0, 1);
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    for (reg_node_C01* v : {dp0, gr, ValueOf(in->first), ValueOf(in->second)})
        release_C01(v);
    return 0;
}

int ByteCopyWithResult(CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* dp0 = NewTemp(kClassDp0, 1);
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    out->value = Word(NewTemp(kClassAcc16, 1));
    for (reg_node_C01* v : {dp0, gr, ValueOf(in->first), ValueOf(in->second)})
        release_C01(v);
    return 0;
}

// The routine destroys the loop counters, DP[0], BP and OFFS.
int BlockCopy(CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* reserved[5];
    int32_t classes[5] = {kClassLc0, kClassLc1, kClassDp0, kClassBp, kClassOffs};
    for (int i = 0; i < 5; ++i)
        reserved[i] = NewTemp(classes[i], 1);
    out->value = Word(NewTemp(kClassAcc16, 1));
    for (reg_node_C01* v : reserved)
        release_C01(v);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int EmitByteCopy(CgRewriteNode* in, CgRewriteNode* out) {
    EmitOneByte(in, out, false);
    return 0;
}

int EmitByteCopyWithResult(CgRewriteNode* in, CgRewriteNode* out) {
    EmitOneByte(in, out, true);
    return 0;
}

// DP[0] points at the destination and BP at the source, both in word mode
// for word-addressed pointers, and LC[1] counts the bytes or words.
int EmitBlockCopy(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    NextRegister(); // LC[0]
    TaOp* lc1 = NextRegister();
    TaOp* dp0 = NextRegister();
    TaOp* bp = NextRegister();
    NextRegister(); // OFFS
    TaOp* result = NextRegister();
    const CgCvm* node = TreeNode(in);
    const CgCvm* destinationNode = node->First();
    const CgCvm* sourceNode = node->Second();
    int32_t pointerParst = ParstIsPointer(node->Parst()) || !destinationNode
                               ? node->Parst()
                               : destinationNode->Parst();
    bool words = ParstIsIntPointer(pointerParst);
    TaOp* destination = Word16(OperandOf(in->first));
    TaOp* source = OperandOf(in->second);
    int32_t n = int32_t(node->SizeRounded());
    if (n == 0) {
        // An empty structure: a count of 0 would make the routine's loop
        // run 65536 times.
        gen.EmitMove(Word16(result), destination, 16);
        out->value = Word(result);
        return 0;
    }
    if (words)
        gen.EmitSetDataPointerControl(1, 1, 0, -1, -1);
    else
        gen.EmitSetDataPointerControl(0, 0, 0, -1, -1);
    gen.EmitMove(Word16(result), destination, 16);
    gen.EmitMove(dp0, destination, 16);
    gen.EmitMove(bp, Word16(source), 16);
    gen.Emit(TaInstrNumber::MOVE, lc1, Imm16(words ? n >> 1 : n));
    int32_t routine = TaLibRoutineId::MoveLong;
    int32_t sourceParst = sourceNode ? sourceNode->Parst() : 0;
    bool codeSource = sourceParst == 29 || sourceParst == 30 || source->AsReg() != nullptr;
    if (ConstInCode() && codeSource)
        routine = TaTargetConfig::Instance->IsLargeCodeModel() ? TaLibRoutineId::MoveLongL
                                                               : TaLibRoutineId::MoveLongC;
    gen.EmitLibraryCall(routine);
    out->value = Word(result);
    return 0;
}

// --- I/O bits -----------------------------------------------------------------------

int BitRead8(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc8, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int BitRead16(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc16, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int BitWriteConstant(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassAcc16, 1));
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int BitWriteRegister(CgRewriteNode* in, CgRewriteNode*) {
    use_value_C01(ValueOf(in->second));
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

// 0 or 1: a low bit straight into the carry, a high bit through the
// accumulator; the carry is then added to 0.
int EmitBitRead(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* result = NextRegister();
    TaOp* r = Word16(result);
    IoBit b = BitOf(in);
    TaOp* carry = NewTaOpCond(TaCond::C);
    if (b.bit > 7) {
        Apply(TaInstrNumber::MOVE, r, b.io);
        SelectAcc(r);
        Apply(TaInstrNumber::MOVE, carry, Imm8(0));
        Apply(TaInstrNumber::OR, NewTaOpCond(TaCond::C), NewTaOpBit(TaReg::Acc, b.bit, true));
        Apply(TaInstrNumber::MOVE, r, Imm8(0));
    } else {
        Apply(TaInstrNumber::MOVE, r, Imm8(0));
        Apply(TaInstrNumber::MOVE, carry, NewTaOpBit(b.io->AsIo()->Address(), b.bit));
        SelectAcc(r);
    }
    Apply(TaInstrNumber::ADDC, r, Imm8(0));
    out->value = Word(result);
    return 0;
}

// Any non-zero constant sets the bit.
int EmitBitWriteConstant(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* s = Word16(NextRegister());
    IoBit b = BitOf(in);
    TaOpImmediate* value = OperandOf(in->second)->AsImmediate();
    GeCheck(value != nullptr, "bit write without a constant");
    int32_t k = value && !value->Value().IsConstantEqual(0) ? 1 : 0;
    if (b.bit > 7) {
        Apply(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C), Imm8(k));
        Apply(TaInstrNumber::MOVE, s, b.io);
        SelectAcc(s);
        Apply(TaInstrNumber::MOVE, NewTaOpBit(TaReg::Acc, b.bit, true), NewTaOpCond(TaCond::C));
        Apply(TaInstrNumber::MOVE, b.io, s);
    } else {
        Apply(TaInstrNumber::MOVE, NewTaOpBit(b.io->AsIo()->Address(), b.bit), Imm8(k));
    }
    return 0;
}

// Bit 0 of the value through the carry into bit b of the register's copy.
int EmitBitWriteRegister(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->second);
    TaOp* v = Word16(value);
    IoBit b = BitOf(in);
    if (value->AsReg() && value->AsReg()->Size() == 8) {
        SelectAcc(v);
        Apply(TaInstrNumber::AND, v, Imm8(0xFF));
    }
    SelectAcc(v);
    Apply(TaInstrNumber::SRA, v);
    Apply(TaInstrNumber::MOVE, v, b.io);
    Apply(TaInstrNumber::MOVE, NewTaOpBit(TaReg::Acc, b.bit, true), NewTaOpCond(TaCond::C));
    Apply(TaInstrNumber::MOVE, b.io, v);
    return 0;
}

} // namespace TaRules20
