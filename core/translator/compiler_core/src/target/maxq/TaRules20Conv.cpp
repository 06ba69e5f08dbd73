// Rule actions of the MAXQ20 conversions and floating point
// (grammar/maxq20_conv.rules). A conversion into a new register first moves
// the operand there (no move when the allocator gave both the same register)
// and then works on the result in place. Floating point calls the runtime
// routines, which take their operands in A[0]:A[1] and A[2]:A[3], leave the
// result in A[0]:A[1] and destroy the registers that the allocation actions
// reserve.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "codegen/CgRegisterAllocator.h"
#include "lowlevel/graph/EbkLabel.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

EbkLabel* NewLabel() {
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    return label;
}

void JumpTo(int32_t code, EbkLabel* label) {
    Generator().Emit(TaInstrNumber::JUMP, NewTaOpCond(code), NewTaOpLabel(label),
                     TaInstr::kConditional);
}

// The carry from bit n of the selected accumulator.
void CarryFromBit(int32_t n) {
    Generator().Emit(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C), NewTaOpBit(TaReg::Acc, n, true));
}

// A result register that takes the converted value of the input, which dies
// here.
void NewResult(int32_t registerClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* result = NewTemp(registerClass, 0);
    release_C01(ValueOf(in->first));
    defines_C01(result, nullptr, 0);
    out->value = Word(result);
}

// The same for a conversion that keeps the width: the result may share the
// input's register. A conversion that shifts works on the result in place.
void NewSameSizeResult(int32_t registerClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* input = ValueOf(in->first);
    NewResult(registerClass, in, out);
    if (input)
        pref_C01(input, ValueOf(out), 1);
    use_value_C01(ValueOf(out));
}

// A widening conversion: the input would like to be the result's low part,
// so that the move into the result vanishes.
void NewWiderResult(int32_t registerClass, bool shifts, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* input = ValueOf(in->first);
    NewResult(registerClass, in, out);
    if (input)
        pref_C01(input, make_path_C01(ValueOf(out)), 1);
    if (shifts)
        use_value_C01(ValueOf(out));
}

// A narrowing conversion: the result would like to be the input's low part.
void NewNarrowerResult(int32_t registerClass, bool shifts, CgRewriteNode* in,
                       CgRewriteNode* out) {
    reg_node_C01* input = ValueOf(in->first);
    NewResult(registerClass, in, out);
    if (input)
        pref_C01(ValueOf(out), make_path_C01(input), 2);
    if (shifts)
        use_value_C01(ValueOf(out));
}

// The result register, loaded with the operand; an immediate is always moved.
TaOp* LoadResult(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* result = NextRegister();
    Generator().EmitMove(Word16(result), Word16(OperandOf(in->first)), 16);
    out->value = Word(result);
    return result;
}

// The result loaded with the operand, selected, then the steps in order.
void ConvertInPlace(CgRewriteNode* in, CgRewriteNode* out,
                    std::initializer_list<std::pair<int32_t, int32_t>> steps) {
    TaOp* result = LoadResult(in, out);
    SelectAcc(result);
    for (auto [number, mask] : steps)
        Apply(number, Word16(result), mask >= 0 ? NewTaOpImmediate16(mask) : nullptr);
}

// The label of the static object below the conversion, as a word or a byte
// address, moved into the result.
void LabelAddress(CgRewriteNode* in, CgRewriteNode* out, bool word) {
    TaOp* result = NextRegister();
    TaOpLabel* label = NewTaOpLabel(*TreeNode(in->first)->Location());
    Generator().EmitMove(Word16(result), word ? label->SelectW() : label->SelectB(), 16);
    out->value = Word(result);
}

// The five registers that a floating-point routine destroys besides its
// operands, in request order.
void Reserve(std::initializer_list<int32_t> classes, std::vector<reg_node_C01*>& reserved) {
    for (int32_t registerClass : classes)
        reserved.push_back(NewTemp(registerClass, 1));
}

void ReleaseAll(const std::vector<reg_node_C01*>& reserved) {
    for (reg_node_C01* v : reserved)
        release_C01(v);
}

// Takes the reserved registers and calls the routine; the result stays in
// the first operand's pair.
void CallRoutine(CgRewriteNode* in, CgRewriteNode* out, int32_t routine) {
    for (int i = 0; i < 5; ++i)
        NextRegister();
    Generator().EmitLibraryCall(routine);
    if (out)
        out->value = Word(OperandOf(in->first));
}

void CompareFloats(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    CallRoutine(in, nullptr, TaLibRoutineId::F_CMP);
    out->value = Word(NewTaOpCond(code));
}

} // namespace

// The word address of a frame object from the stack pointer, which holds one.
void AutoWordAddress(CgRewriteNode* in, CgRewriteNode* out, int32_t stackPointer) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* result = NextRegister();
    int32_t offset = 0;
    CgLocation* location = TreeNode(in->first)->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not an auto variable");
    gen.EmitMove(Word16(result), GetTaOpReg(stackPointer, 16), 16);
    SelectAcc(result);
    GeCheck((offset & 1) == 0, "expected aligned address");
    Apply(TaInstrNumber::ADD, Word16(result), gen.StackWordImmediate(offset));
    out->value = Word(result);
}

TaOp* Word16(TaOp* op) {
    if (TaOpReg* reg = op->AsReg(); reg && reg->Number() <= 31)
        return GetTaOpReg(reg->Number(), 16);
    return op;
}

void SelectAcc(TaOp* accumulator) {
    Generator().SelectAccumulator(accumulator);
}

void Apply(int32_t number, TaOp* first, TaOp* second) {
    Generator().Emit(number, first, second);
}

// --- Allocation actions ----------------------------------------------------------

int Widen16(CgRewriteNode* in, CgRewriteNode* out) {
    NewWiderResult(kClassAcc16, false, in, out);
    return 0;
}

int Widen32(CgRewriteNode* in, CgRewriteNode* out) {
    NewWiderResult(kClassAcc32, false, in, out);
    return 0;
}

int Narrow8(CgRewriteNode* in, CgRewriteNode* out) {
    NewNarrowerResult(kClassAcc8, false, in, out);
    return 0;
}

int Narrow16(CgRewriteNode* in, CgRewriteNode* out) {
    NewNarrowerResult(kClassAcc16, false, in, out);
    return 0;
}

// The byte/word pointer conversions that change the width also shift.
int WidenShifted16(CgRewriteNode* in, CgRewriteNode* out) {
    NewWiderResult(kClassAcc16, true, in, out);
    return 0;
}

int NarrowShifted8(CgRewriteNode* in, CgRewriteNode* out) {
    NewNarrowerResult(kClassAcc8, true, in, out);
    return 0;
}

int Convert8(CgRewriteNode* in, CgRewriteNode* out) {
    NewSameSizeResult(kClassAcc8, in, out);
    return 0;
}

int Convert16(CgRewriteNode* in, CgRewriteNode* out) {
    NewSameSizeResult(kClassAcc16, in, out);
    return 0;
}

// GR is wanted, at a cost, for the two-move sign extension; without it the
// carry sequence does the work.
int SignExtend16(CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* gr = NewCostedValue(kClassGr, 1, 3);
    NewWiderResult(kClassAcc16, false, in, out);
    release_C01(gr);
    return 0;
}

// An address made from a static or frame object, which has no value of its
// own.
int NewConverted8(CgRewriteNode*, CgRewriteNode* out) {
    reg_node_C01* result = NewTemp(kClassAcc8, 0);
    defines_C01(result, nullptr, 0);
    out->value = Word(result);
    return 0;
}

int NewConverted16(CgRewriteNode*, CgRewriteNode* out) {
    reg_node_C01* result = NewTemp(kClassAcc16, 0);
    defines_C01(result, nullptr, 0);
    out->value = Word(result);
    return 0;
}

// The operand's register is changed in place and is the result.
int UseInputInPlace(CgRewriteNode* in, CgRewriteNode* out) {
    use_value_C01(ValueOf(in->first));
    out->value = in->first->value;
    return 0;
}

int FloatOperation(CgRewriteNode* in, CgRewriteNode* out) {
    std::vector<reg_node_C01*> reserved;
    Reserve({kClassA4A5, kClassA6A7, kClassGr, kClassLc0, kClassLc1}, reserved);
    use_value_C01(ValueOf(in->first));
    use_value_C01(ValueOf(in->second));
    ReleaseAll(reserved);
    release_C01(ValueOf(in->second));
    out->value = in->first->value;
    return 0;
}

int FloatCompare(CgRewriteNode* in, CgRewriteNode*) {
    std::vector<reg_node_C01*> reserved;
    Reserve({kClassA4A5, kClassA6A7, kClassGr, kClassLc0, kClassLc1}, reserved);
    use_value_C01(ValueOf(in->first));
    use_value_C01(ValueOf(in->second));
    ReleaseAll(reserved);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int FloatConversion(CgRewriteNode* in, CgRewriteNode* out) {
    std::vector<reg_node_C01*> reserved;
    Reserve({kClassA2A3, kClassA4A5, kClassA6A7, kClassGr, kClassLc0}, reserved);
    use_value_C01(ValueOf(in->first));
    ReleaseAll(reserved);
    out->value = in->first->value;
    return 0;
}

// --- Emission actions: integer widths --------------------------------------------

int EmitZeroExtend16(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::AND, 0xFF}});
    return 0;
}

int EmitZeroExtend32(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* result = NextRegister();
    gen.EmitMove(result->SelectLow(), Word16(OperandOf(in->first)), 16);
    gen.EmitMove(result->SelectHigh(), NewTaOpImmediate16(0), 16);
    out->value = Word(result);
    return 0;
}

int EmitSignExtend16(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    int32_t gr = get_next_reg_C01();
    TaOp* result = NextRegister();
    TaOp* operand = Word16(OperandOf(in->first));
    if (gr >= 0) {
        gen.Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::GR, 16), operand);
        gen.Emit(TaInstrNumber::MOVE, Word16(result), GetTaOpReg(TaReg::GRXL, 16));
    } else {
        EbkLabel* done = NewLabel();
        gen.EmitMove(Word16(result), operand, 16);
        SelectAcc(result);
        CarryFromBit(7);
        JumpTo(TaCond::NC, done);
        Apply(TaInstrNumber::OR, Word16(result), NewTaOpImmediate16(0xFF00));
        gen.PlaceLabel(done);
    }
    out->value = Word(result);
    return 0;
}

int EmitSignExtend32(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* result = NextRegister();
    TaOp* low = result->SelectLow();
    TaOp* high = result->SelectHigh();
    EbkLabel* done = NewLabel();
    gen.EmitMove(low, Word16(OperandOf(in->first)), 16);
    gen.Emit(TaInstrNumber::MOVE, high, NewTaOpImmediate16(0xFFFF));
    SelectAcc(low);
    JumpTo(TaCond::S, done);
    gen.Emit(TaInstrNumber::MOVE, high, NewTaOpImmediate16(0));
    gen.PlaceLabel(done);
    out->value = Word(result);
    return 0;
}

int EmitTruncate8(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* result = NextRegister();
    Generator().EmitMove(Word16(result), Word16(OperandOf(in->first)), 16);
    SelectAcc(result);
    out->value = Word(result);
    return 0;
}

int EmitTruncate16(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* result = NextRegister();
    Generator().EmitMove(result, OperandOf(in->first)->SelectLow(), 16);
    out->value = Word(result);
    return 0;
}

// --- Emission actions: byte and word addresses -----------------------------------

int EmitWordLabel(CgRewriteNode* in, CgRewriteNode* out) {
    LabelAddress(in, out, true);
    return 0;
}

int EmitByteLabel(CgRewriteNode* in, CgRewriteNode* out) {
    LabelAddress(in, out, false);
    return 0;
}

// MAXQ20 keeps its stack pointer in DP[1].
int EmitAutoWordAddress(CgRewriteNode* in, CgRewriteNode* out) {
    AutoWordAddress(in, out, TaReg::DP1);
    return 0;
}

int EmitByteToWord(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::SR, -1}});
    return 0;
}

int EmitMaskToWord(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::AND, 0xFF}, {TaInstrNumber::SR, -1}});
    return 0;
}

// A byte address is halved with a logical shift: a data byte address of
// 8000h or above is the word address 4000h or above, not a negative one.
// When constants are placed in code, bit 15 of a byte address marks code
// space; the arithmetic shift carries it into the word address and the mask
// clears the copy in bit 14.
int EmitWordPointer(CgRewriteNode* in, CgRewriteNode* out) {
    bool constInCode = TaTargetConfig::Instance && TaTargetConfig::Instance->IsConstInCode();
    if (constInCode)
        ConvertInPlace(in, out, {{TaInstrNumber::SRA, -1}, {TaInstrNumber::AND, 0xBFFF}});
    else
        ConvertInPlace(in, out, {{TaInstrNumber::SR, -1}});
    return 0;
}

int EmitWordToByte(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::SLA, -1}});
    return 0;
}

int EmitMaskToByte(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::AND, 0xFF}, {TaInstrNumber::SLA, -1}});
    return 0;
}

int EmitWordToByteMasked(CgRewriteNode* in, CgRewriteNode* out) {
    ConvertInPlace(in, out, {{TaInstrNumber::SLA, -1}, {TaInstrNumber::AND, 0xFF}});
    return 0;
}

// --- Emission actions: bit fields ------------------------------------------------

// The low w bits of the value, sign-extended from bit w-1.
int EmitExtendBitField(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* value = OperandOf(in->first);
    int32_t w = int32_t(TreeNode(in)->BitWidth());
    GeCheck(w >= 1 && w <= 32, "bit-field width %d", w);
    auto mask = [](int32_t bits) { return NewTaOpImmediate16(int32_t((1u << bits) - 1)); };
    auto fill = [](int32_t bits) { return NewTaOpImmediate16(int32_t((0xFFFFu << bits) & 0xFFFF)); };
    EbkLabel* done = NewLabel();
    out->value = Word(value);
    if (!value->AsRegPair()) {
        TaOp* reg = Word16(value);
        SelectAcc(reg);
        Apply(TaInstrNumber::AND, reg, mask(w));
        CarryFromBit(w - 1);
        JumpTo(TaCond::NC, done);
        Apply(TaInstrNumber::OR, reg, fill(w));
    } else if (w > 16) {
        TaOp* high = value->SelectHigh();
        SelectAcc(high);
        Apply(TaInstrNumber::AND, high, mask(w - 16));
        CarryFromBit(w - 17);
        JumpTo(TaCond::NC, done);
        Apply(TaInstrNumber::OR, high, fill(w - 16));
    } else {
        TaOp* low = value->SelectLow();
        TaOp* high = value->SelectHigh();
        SelectAcc(low);
        if (w < 16)
            Apply(TaInstrNumber::AND, low, mask(w));
        gen.Emit(TaInstrNumber::MOVE, high, NewTaOpImmediate16(0));
        CarryFromBit(w - 1);
        JumpTo(TaCond::NC, done);
        if (w < 16)
            Apply(TaInstrNumber::OR, low, fill(w));
        gen.Emit(TaInstrNumber::MOVE, high, NewTaOpImmediate16(0xFFFF));
    }
    gen.PlaceLabel(done);
    return 0;
}

// --- Emission actions: floating point --------------------------------------------

// The sign is bit 15 of the high word.
int EmitFloatNegate(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* high = OperandOf(in->first)->SelectHigh();
    SelectAcc(high);
    Apply(TaInstrNumber::XOR, high, NewTaOpImmediate16(0x8000));
    out->value = in->first->value;
    return 0;
}

int EmitFloatAdd(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_ADD);
    return 0;
}

int EmitFloatSubtract(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_SUB);
    return 0;
}

int EmitFloatMultiply(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_MUL);
    return 0;
}

int EmitFloatDivide(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_DIV);
    return 0;
}

int EmitFloatEqual(CgRewriteNode* in, CgRewriteNode* out) {
    CompareFloats(in, out, TaCond::E);
    return 0;
}

int EmitFloatNotEqual(CgRewriteNode* in, CgRewriteNode* out) {
    CompareFloats(in, out, TaCond::NE);
    return 0;
}

int EmitFloatLess(CgRewriteNode* in, CgRewriteNode* out) {
    CompareFloats(in, out, TaCond::C);
    return 0;
}

int EmitFloatGreaterEqual(CgRewriteNode* in, CgRewriteNode* out) {
    CompareFloats(in, out, TaCond::NC);
    return 0;
}

int EmitSignedToFloat(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_SL2F);
    return 0;
}

int EmitUnsignedToFloat(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_UL2F);
    return 0;
}

int EmitFloatToSigned(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_F2L);
    return 0;
}

int EmitFloatToUnsigned(CgRewriteNode* in, CgRewriteNode* out) {
    CallRoutine(in, out, TaLibRoutineId::F_F2UL);
    return 0;
}

} // namespace TaRules20
