// Rule actions of the MAXQ20 integer operators (grammar/maxq20_arith.rules).
// MAXQ20 arithmetic works on the active accumulator: every operator selects
// its accumulator first. Addition, subtraction and the bitwise operators work
// in place in the first operand's register; multiplication, division and
// remainder call runtime routines with their operands in fixed accumulators,
// and so do the shifts of 32-bit values.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "lowlevel/graph/EbkLabel.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRulesSupport.h"
#include "util/GeCheck.h"

#include <vector>

namespace TaRules20 {
namespace {

void Select(TaOp* op) {
    Generator().SelectAccumulator(op);
}

bool IsSignedNode(const CgRewriteNode* in) {
    int32_t parst = TreeNode(in)->Parst();
    return ParstIsInteger(parst) && ParstIsSigned(parst);
}

int32_t NodeParst(const CgRewriteNode* in) {
    return TreeNode(in)->Parst();
}

// The shift generator of the function being generated.
TaArithmeticGenerator& Arithmetic() {
    auto* arithmetic = dynamic_cast<TaArithmeticGenerator*>(&Generator());
    GeCheck(arithmetic != nullptr, "no shift generator");
    return *arithmetic;
}

// A label of the code being emitted.
EbkLabel* NewLocalLabel() {
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    return label;
}

// A small negative addend is subtracted instead: its magnitude fits in 8
// bits, where the addend itself needs 16.
bool SmallNegative(TaOp* op, int32_t bits, int64_t& magnitude) {
    int64_t value = 0;
    if (!SignedImmediate(op, bits, value) || value <= -256 || value >= 0)
        return false;
    magnitude = -value;
    return true;
}

// ACC op= second in the accumulator of the first operand.
void InPlace(CgRewriteNode* in, int32_t number) {
    TaOp* first = OperandOf(in->first);
    Select(first);
    Generator().Emit(number, first, OperandOf(in->second));
}

// The operator on the low words, then on the high words.
void InPlace32(CgRewriteNode* in, int32_t low, int32_t high) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* first = OperandOf(in->first);
    TaOp* second = OperandOf(in->second);
    Select(first->SelectLow());
    gen.Emit(low, first->SelectLow(), second->SelectLow());
    Select(first->SelectHigh());
    gen.Emit(high, first->SelectHigh(), second->SelectHigh());
}

// --- Shifts -------------------------------------------------------------------

// The count's low byte in the counter and the loop over one-bit steps; a
// zero count skips the loop.
void ShiftLoop(CgRewriteNode* in, int32_t step, bool right) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* counter = NextRegister();
    if (right)
        NextRegister(); // GR, the scratch of the widening
    gen.FlushStackAll();
    TaOp* value = OperandOf(in->first);
    TaOp* count = OperandOf(in->second);
    if (right && OperandBits(value) == 8) {
        gen.ExtendByte(value, 0, NodeParst(in));
        gen.ExtendByte(count, 0, NodeParst(in));
    }
    EbkLabel* loop = NewLocalLabel();
    EbkLabel* done = NewLocalLabel();
    Select(count);
    gen.Emit(TaInstrNumber::AND, count, NewTaOpImmediate16(0xFF));
    gen.Emit(TaInstrNumber::JUMP, NewTaOpCond(TaCond::Z), NewTaOpLabel(done),
             TaInstr::kConditional);
    gen.EmitMove(counter, count, 8);
    Select(value);
    gen.PlaceLabel(loop);
    gen.Emit(step, value, nullptr);
    gen.Emit(TaInstrNumber::DJNZ, counter, NewTaOpLabel(loop), TaInstr::kConditional);
    gen.PlaceLabel(done);
}

uint32_t ShiftCount(const CgRewriteNode* in) {
    TaOpImmediate* count = OperandOf(in->second)->AsImmediate();
    GeCheck(count && count->IsConstant(), "shift count is not a constant");
    return count && count->IsConstant() ? uint32_t(count->ConstantValue() & 0xFF) : 0;
}

// A 32-bit shift by the runtime routine: the count in LC[0], the routine
// called with the word it starts from selected. A constant count of 0 emits
// nothing; a count in a register skips the call when its low byte is 0.
void LongShift(CgRewriteNode* in, int32_t routine, bool right) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* lc = NextRegister();
    TaOp* value = OperandOf(in->first);
    TaOp* count = OperandOf(in->second);
    TaOpImmediate* immediate = count->AsImmediate();
    if (immediate && immediate->IsZero())
        return;
    gen.FlushStackAll();
    EbkLabel* skip = nullptr;
    if (!immediate) {
        skip = NewLocalLabel();
        Select(count);
        gen.Emit(TaInstrNumber::AND, count, NewTaOpImmediate16(0xFF));
        gen.Emit(TaInstrNumber::JUMP, NewTaOpCond(TaCond::Z), NewTaOpLabel(skip),
                 TaInstr::kConditional);
    }
    gen.EmitMove(lc, count, 8);
    Select(right ? value->SelectHigh() : value->SelectLow());
    gen.EmitLibraryCall(routine, value);
    if (skip)
        gen.PlaceLabel(skip);
}

// --- Runtime routines of multiplication and division --------------------------

// The registers of one routine: the classes of the fixed operand registers,
// of the registers the routine changes besides them, and of the result; the
// routine for signed and for unsigned operands.
struct Routine {
    int32_t first;
    int32_t second;
    int32_t reserved[4]; // -1: none
    int32_t result;
    int32_t signedId;
    int32_t unsignedId;
    int32_t bits;
};

const Routine kMultiply8{
    9, 10, {14, kClassLc0, -1, -1}, 11, TaLibRoutineId::UC_MUL, TaLibRoutineId::UC_MUL, 8};
const Routine kMultiply16{
    12, 13, {14, kClassLc0, -1, -1}, 14, TaLibRoutineId::US_MUL, TaLibRoutineId::US_MUL, 16};
const Routine kMultiply32{
    15, 16, {17, kClassLc0, -1, -1}, 17, TaLibRoutineId::UL_MUL, TaLibRoutineId::UL_MUL, 32};
const Routine kDivide8{
    9, 10, {14, 19, kClassGr, kClassLc0}, 9, TaLibRoutineId::SC_DIV, TaLibRoutineId::UC_DIV, 8};
const Routine kDivide16{
    12, 13, {14, 19, kClassGr, kClassLc0}, 12, TaLibRoutineId::SS_DIV, TaLibRoutineId::US_DIV, 16};
const Routine kDivide32{
    15, 16, {17, 20, kClassGr, kClassLc0}, 15, TaLibRoutineId::SL_DIV, TaLibRoutineId::UL_DIV, 32};

// The remainder is left in the second operand's register and moved into a
// register of the width.
int32_t RemainderClass(int32_t bits) {
    return bits == 8 ? kClassAcc8 : bits == 16 ? kClassAcc16 : kClassAcc32;
}

// Requests the fixed registers in the routine's order, says which values
// they receive, and gives the result (the quotient's or product's fixed
// register, or for a remainder a new register defined from the second
// operand's).
void AllocateRoutine(const Routine& r, bool remainder, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* first = NewTemp(r.first, 0);
    reg_node_C01* second = NewTemp(r.second, 0);
    std::vector<reg_node_C01*> reserved;
    for (int32_t registerClass : r.reserved)
        if (registerClass >= 0)
            reserved.push_back(NewTemp(registerClass, registerClass == kClassGr ? 1 : 0));
    reg_node_C01* result = NewTemp(remainder ? RemainderClass(r.bits) : r.result, 0);
    defines_C01(first, ValueOf(in->first), 1);
    defines_C01(second, ValueOf(in->second), 1);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    use_value_C01(first);
    use_value_C01(second);
    release_C01(first);
    if (!remainder)
        release_C01(second);
    for (reg_node_C01* v : reserved) {
        defines_C01(v, nullptr, 0);
        release_C01(v);
    }
    if (remainder) {
        defines_C01(result, second, 1);
        release_C01(second);
    } else {
        defines_C01(result, nullptr, 0);
    }
    out->value = Word(result);
}

void EmitRoutine(const Routine& r, bool remainder, CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* first = NextRegister();
    TaOp* second = NextRegister();
    for (int32_t registerClass : r.reserved)
        if (registerClass >= 0)
            NextRegister();
    TaOp* result = NextRegister();
    gen.EmitMove(first, OperandOf(in->first), r.bits);
    gen.EmitMove(second, OperandOf(in->second), r.bits);
    bool isSigned = IsSignedNode(in);
    if (r.bits == 8 && r.signedId != r.unsignedId) {
        gen.ExtendByte(first, 0, NodeParst(in));
        gen.ExtendByte(second, 0, NodeParst(in));
    }
    gen.EmitLibraryCall(isSigned ? r.signedId : r.unsignedId);
    if (remainder)
        gen.EmitMove(result, second, r.bits);
    out->value = Word(result);
}

} // namespace

int32_t OperandBits(const TaOp* op) {
    if (op->AsRegPair())
        return 32;
    if (const TaOpReg* reg = op->AsReg())
        return reg->Size();
    if (const TaOpImmediate* immediate = op->AsImmediate())
        return immediate->Size();
    return 16;
}

bool SignedImmediate(TaOp* op, int32_t bits, int64_t& value) {
    TaOpImmediate* immediate = op->AsImmediate();
    if (!immediate || !immediate->IsConstant())
        return false;
    uint64_t raw = immediate->ConstantValue();
    if (bits == 8)
        value = int8_t(raw & 0xFF);
    else if (bits == 16)
        value = int16_t(raw & 0xFFFF);
    else
        value = int32_t(raw & 0xFFFFFFFFu);
    return true;
}

// --- Common actions ------------------------------------------------------------

// A commutative operator with its operands exchanged.
int SwapChildren(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->value;
    out->first = in->second;
    out->second = in->first;
    return 0;
}

// --- Allocation actions --------------------------------------------------------

// The first operand's register is overwritten and becomes the result.
int InPlace(CgRewriteNode* in, CgRewriteNode*) {
    use_value_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int UseFirst(CgRewriteNode* in, CgRewriteNode*) {
    use_value_C01(ValueOf(in->first));
    return 0;
}

// The loop counter (and GR for the widening of a right shift); the count is
// masked in its register, so it is used up as well.
static void AllocateShiftLoop(CgRewriteNode* in, bool right) {
    reg_node_C01* counter = NewTemp(kClassLc, 1);
    reg_node_C01* gr = right ? NewTemp(kClassGr, 1) : nullptr;
    use_value_C01(ValueOf(in->first));
    use_value_C01(ValueOf(in->second));
    release_C01(counter);
    if (gr)
        release_C01(gr);
    release_C01(ValueOf(in->second));
}

int ShiftLoop(CgRewriteNode* in, CgRewriteNode*) {
    AllocateShiftLoop(in, false);
    return 0;
}

int ShiftRightLoop(CgRewriteNode* in, CgRewriteNode*) {
    AllocateShiftLoop(in, true);
    return 0;
}

int ShiftRightConstant(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassGr, 1));
    use_value_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int LongShift(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* lc = NewTemp(kClassLc0, 1);
    use_value_C01(ValueOf(in->first));
    use_value_C01(ValueOf(in->second));
    release_C01(lc);
    release_C01(ValueOf(in->second));
    return 0;
}

#define TA_ROUTINE_ACTIONS(name, routine, remainder)                                               \
    int name(CgRewriteNode* in, CgRewriteNode* out) {                                              \
        AllocateRoutine(routine, remainder, in, out);                                              \
        return 0;                                                                                  \
    }                                                                                              \
    int Emit##name(CgRewriteNode* in, CgRewriteNode* out) {                                        \
        EmitRoutine(routine, remainder, in, out);                                                  \
        return 0;                                                                                  \
    }
TA_ROUTINE_ACTIONS(Multiply8, kMultiply8, false)
TA_ROUTINE_ACTIONS(Multiply16, kMultiply16, false)
TA_ROUTINE_ACTIONS(Multiply32, kMultiply32, false)
TA_ROUTINE_ACTIONS(Divide8, kDivide8, false)
TA_ROUTINE_ACTIONS(Divide16, kDivide16, false)
TA_ROUTINE_ACTIONS(Divide32, kDivide32, false)
TA_ROUTINE_ACTIONS(Remainder8, kDivide8, true)
TA_ROUTINE_ACTIONS(Remainder16, kDivide16, true)
TA_ROUTINE_ACTIONS(Remainder32, kDivide32, true)
#undef TA_ROUTINE_ACTIONS

// --- Emission actions ----------------------------------------------------------

// x + c with -256 < c < 0 subtracts the magnitude, which fits in 8 bits.
int EmitAdd(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* first = OperandOf(in->first);
    int32_t bits = OperandBits(first) == 8 ? 8 : 16;
    int64_t magnitude = 0;
    if (SmallNegative(OperandOf(in->second), bits, magnitude)) {
        Select(first);
        TaOp* k = bits == 8 ? NewTaOpImmediate8(int32_t(magnitude))
                            : NewTaOpImmediate16(int32_t(magnitude));
        Generator().Emit(TaInstrNumber::SUB, first, k);
        return 0;
    }
    InPlace(in, TaInstrNumber::ADD);
    return 0;
}

int EmitSub(CgRewriteNode* in, CgRewriteNode*) {
    InPlace(in, TaInstrNumber::SUB);
    return 0;
}

int EmitAnd(CgRewriteNode* in, CgRewriteNode*) {
    InPlace(in, TaInstrNumber::AND);
    return 0;
}

int EmitOr(CgRewriteNode* in, CgRewriteNode*) {
    InPlace(in, TaInstrNumber::OR);
    return 0;
}

int EmitXor(CgRewriteNode* in, CgRewriteNode*) {
    InPlace(in, TaInstrNumber::XOR);
    return 0;
}

// ADD then ADDC; a small negative constant is subtracted with SUB, SUBB.
int EmitAdd32(CgRewriteNode* in, CgRewriteNode*) {
    int64_t magnitude = 0;
    if (SmallNegative(OperandOf(in->second), 32, magnitude)) {
        TaFunctionCodeGeneratorBase& gen = Generator();
        TaOp* first = OperandOf(in->first);
        Select(first->SelectLow());
        gen.Emit(TaInstrNumber::SUB, first->SelectLow(), NewTaOpImmediate16(int32_t(magnitude)));
        Select(first->SelectHigh());
        gen.Emit(TaInstrNumber::SUBB, first->SelectHigh(), NewTaOpImmediate16(0));
        return 0;
    }
    InPlace32(in, TaInstrNumber::ADD, TaInstrNumber::ADDC);
    return 0;
}

int EmitSub32(CgRewriteNode* in, CgRewriteNode*) {
    InPlace32(in, TaInstrNumber::SUB, TaInstrNumber::SUBB);
    return 0;
}

int EmitAnd32(CgRewriteNode* in, CgRewriteNode*) {
    InPlace32(in, TaInstrNumber::AND, TaInstrNumber::AND);
    return 0;
}

int EmitOr32(CgRewriteNode* in, CgRewriteNode*) {
    InPlace32(in, TaInstrNumber::OR, TaInstrNumber::OR);
    return 0;
}

int EmitXor32(CgRewriteNode* in, CgRewriteNode*) {
    InPlace32(in, TaInstrNumber::XOR, TaInstrNumber::XOR);
    return 0;
}

int EmitShiftLeftLoop(CgRewriteNode* in, CgRewriteNode*) {
    ShiftLoop(in, TaInstrNumber::SLA, false);
    return 0;
}

int EmitShiftRightLoop(CgRewriteNode* in, CgRewriteNode*) {
    ShiftLoop(in, IsSignedNode(in) ? TaInstrNumber::SRA : TaInstrNumber::SR, true);
    return 0;
}

int EmitShiftLeftConstant(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->first);
    Select(value);
    Arithmetic().ShiftLeft(value, ShiftCount(in), OperandBits(value) == 8 ? 8 : 16);
    return 0;
}

int EmitShiftRightConstant(CgRewriteNode* in, CgRewriteNode*) {
    NextRegister(); // GR, the scratch of the widening
    TaOp* value = OperandOf(in->first);
    int32_t bits = OperandBits(value) == 8 ? 8 : 16;
    if (bits == 8)
        Generator().ExtendByte(value, 0, NodeParst(in));
    Select(value);
    Arithmetic().ShiftRight(value, ShiftCount(in), bits, IsSignedNode(in));
    return 0;
}

int EmitLongShiftLeft(CgRewriteNode* in, CgRewriteNode*) {
    LongShift(in, TaLibRoutineId::UL_SHL, false);
    return 0;
}

int EmitLongShiftRight(CgRewriteNode* in, CgRewriteNode*) {
    LongShift(in, IsSignedNode(in) ? TaLibRoutineId::SL_SHR : TaLibRoutineId::UL_SHR, true);
    return 0;
}

int EmitComplement(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->first);
    Select(value);
    Generator().Emit(TaInstrNumber::CPL, value, nullptr);
    return 0;
}

int EmitComplement32(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->first);
    for (TaOp* half : {value->SelectLow(), value->SelectHigh()}) {
        Select(half);
        Generator().Emit(TaInstrNumber::CPL, half, nullptr);
    }
    return 0;
}

int EmitNegate(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->first);
    Select(value);
    Generator().Emit(TaInstrNumber::NEG, value, nullptr);
    return 0;
}

// The two's complement over the pair: complement both words and add 1 with
// the carry running into the high word.
int EmitNegate32(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* value = OperandOf(in->first);
    TaOp* low = value->SelectLow();
    TaOp* high = value->SelectHigh();
    Select(low);
    gen.Emit(TaInstrNumber::CPL, low, nullptr);
    gen.Emit(TaInstrNumber::ADD, low, NewTaOpImmediate8(1));
    Select(high);
    gen.Emit(TaInstrNumber::CPL, high, nullptr);
    gen.Emit(TaInstrNumber::ADDC, high, NewTaOpImmediate8(0));
    return 0;
}

} // namespace TaRules20
