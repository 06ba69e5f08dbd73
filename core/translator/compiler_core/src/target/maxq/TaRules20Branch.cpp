// Rule actions of the MAXQ20 compares and branches: labels, jumps, and the
// compares that leave a condition for the conditional jump. MAXQ20 has no
// signed compare: signed order is unsigned order after the sign bits are
// flipped, and unsigned order is the carry of a subtraction (or of CMP when
// CMP sets the carry). Every compare and jump first flushes the pending stack
// adjustments, so that no flag-changing code comes between them.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgRegisterAllocator.h"
#include "lowlevel/graph/EbkLabel.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

// The parst of the compared values.
int32_t OperandParst(const CgRewriteNode* in) {
    const CgCvm* node = TreeNode(in);
    return node->First() ? node->First()->Parst() : node->Parst();
}

bool IsSignedParst(int32_t parst) {
    return ParstIsInteger(parst) && ParstIsSigned(parst);
}

// The 16-bit view of an accumulator that holds an 8-bit value.
TaOp* Wide(TaOp* op) {
    if (TaOpReg* reg = op->AsReg())
        return GetTaOpReg(reg->Number(), 16);
    return op;
}

TaOp* Low(TaOp* op) {
    return op->SelectLow();
}

TaOp* High(TaOp* op) {
    return op->SelectHigh();
}

void Deliver(CgRewriteNode* out, int32_t code) {
    out->value = Word(NewTaOpCond(code));
}

// A new immediate of the same width with the value XORed with the mask.
TaOp* XorImmediate(TaOp* op, uint64_t mask, int32_t size) {
    const EctValueNumberRef& value = op->AsImmediate()->Value();
    return NewTaOpImmediateFromValue(value.Xor(EctValueNumber::MakeConstantData(mask)), size);
}

// An 8-bit immediate as a 16-bit one, extended by the signedness of the parst.
TaOp* Widen8Immediate(TaOp* op, int32_t parst) {
    const EctValueNumberRef& value = op->AsImmediate()->Value();
    return NewTaOpImmediateFromValue(value.CastTo(16, 8, IsSignedParst(parst)), 16);
}

// Widens an 8-bit register or immediate operand to 16 bits.
TaOp* Widen8(TaOp* op, int32_t parst) {
    if (op->AsImmediate())
        return Widen8Immediate(op, parst);
    Generator().ExtendByte(op, 0, parst);
    return Wide(op);
}

void Select(TaOp* op) {
    Generator().SelectAccumulator(op);
}

// ACC = first - second (SUB/SUBB over a pair), or a compare of them.
void Subtract(TaOp* first, TaOp* second, int32_t bits, int32_t number) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    if (bits == 32) {
        Select(Low(first));
        gen.Emit(TaInstrNumber::SUB, Low(first), Low(second));
        Select(High(first));
        gen.Emit(TaInstrNumber::SUBB, High(first), High(second));
        return;
    }
    Select(first);
    gen.Emit(number, first, second);
}

int32_t BitsOf(const CgRewriteNode* in) {
    int32_t parst = OperandParst(in);
    return ParstSizeInBits(parst) > 0 ? ParstSizeInBits(parst) : 16;
}

// The conditional jump to the label of the jump node.
void JumpTo(int32_t code, EbkLabel* label) {
    Generator().Emit(TaInstrNumber::JUMP, NewTaOpCond(code), NewTaOpLabel(label),
                     TaInstr::kConditional);
}

// --- Equality ----------------------------------------------------------------

void Equal8(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    NextRegister(); // GR, the scratch of the widening
    int32_t parst = OperandParst(in);
    TaOp* second = Widen8(OperandOf(in->second), parst);
    TaOp* first = Widen8(OperandOf(in->first), parst);
    Select(first);
    gen.Emit(TaInstrNumber::CMP, first, second);
    Deliver(out, code);
}

void Equal16(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    Generator().FlushStackAll();
    TaOp* first = OperandOf(in->first);
    Select(first);
    Generator().Emit(TaInstrNumber::CMP, first, OperandOf(in->second));
    Deliver(out, code);
}

// Bit 15 of a code pointer marks the code space; only bits 0-14 are tested.
void IsNull(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    Generator().FlushStackAll();
    TaOp* first = OperandOf(in->first);
    Select(first);
    Generator().Emit(TaInstrNumber::AND, first, NewTaOpImmediate16(0x7FFF));
    Deliver(out, code);
}

// The high words are compared only when the low words are equal.
void Equal32(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* first = OperandOf(in->first);
    TaOp* second = OperandOf(in->second);
    auto* skip = new EbkLabel;
    EbkRetireLabel(skip);
    Select(Low(first));
    gen.Emit(TaInstrNumber::CMP, Low(first), Low(second));
    JumpTo(TaCond::NE, skip);
    Select(High(first));
    gen.Emit(TaInstrNumber::CMP, High(first), High(second));
    gen.PlaceLabel(skip);
    Deliver(out, code);
}

// --- Order ----------------------------------------------------------------------

// The sign bit into the carry: bit 7 of a byte, bit 15 of the high word.
void SignTest(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* first = OperandOf(in->first);
    bool pair = first->AsRegPair() != nullptr;
    TaOp* reg = pair ? High(first) : first;
    Select(reg);
    gen.Emit(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C), NewTaOpBit(TaReg::Acc, pair ? 15 : 7, true));
    Deliver(out, code);
}

void SignedOrder(CgRewriteNode* in, CgRewriteNode* out, int32_t code) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    NextRegister(); // GR, the scratch of the widening
    int32_t bits = BitsOf(in);
    int32_t parst = OperandParst(in);
    TaOp* first = OperandOf(in->first);
    TaOp* second = OperandOf(in->second);
    uint64_t sign = bits == 8 ? 0x80 : bits == 16 ? 0x8000 : 0x80000000u;
    TaOp* flip = bits == 8 ? NewTaOpImmediate8(0x80) : NewTaOpImmediate16(0x8000);
    auto flipRegister = [&](TaOp* op) {
        TaOp* reg = bits == 32 ? High(op) : op;
        Select(reg);
        gen.Emit(TaInstrNumber::XOR, reg, flip);
    };
    flipRegister(first);
    if (second->AsImmediate())
        second = XorImmediate(second, sign, bits);
    else
        flipRegister(second);
    if (bits == 8) {
        // Either extension keeps the order of the flipped bytes.
        second = Widen8(second, parst);
        first = Widen8(first, parst);
    }
    Subtract(first, second, bits, TaInstrNumber::SUB);
    Deliver(out, code);
}

void UnsignedOrder(CgRewriteNode* in, CgRewriteNode* out, int32_t code, int32_t number) {
    Generator().FlushStackAll();
    int32_t bits = BitsOf(in);
    TaOp* first = OperandOf(in->first);
    TaOp* second = OperandOf(in->second);
    if (bits == 8) {
        second = Widen8(second, 2);
        first = Widen8(first, 2);
    }
    Subtract(first, second, bits, number);
    Deliver(out, code);
}

// --- I/O bits ------------------------------------------------------------------------

// One bit of an I/O register into the carry; the bit of the offset forms lies
// in the high byte of the base register.
void BitTest(CgRewriteNode* in, CgRewriteNode* out, bool equal) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* scratch = NextRegister();
    const CgCvm* field = TreeNode(in->first);
    TaOp* io = OperandOf(in->first->first);
    int32_t bit = int32_t(field->BitOffset());
    if (field->First() && field->First()->Second())
        bit += 8; // ADDP(I/O register, offset)
    if (bit > 7) {
        TaOp* reg = Wide(scratch);
        gen.Emit(TaInstrNumber::MOVE, reg, io);
        Select(reg);
        gen.Emit(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C), NewTaOpImmediate8(0));
        gen.Emit(TaInstrNumber::OR, NewTaOpCond(TaCond::C), NewTaOpBit(TaReg::Acc, bit, true));
    } else {
        gen.Emit(TaInstrNumber::MOVE, NewTaOpCond(TaCond::C),
                 NewTaOpBit(io->AsIo()->Address(), bit));
    }
    bool zero = OperandOf(in->second)->AsImmediate()->IsZero();
    Deliver(out, zero == equal ? TaCond::NC : TaCond::C);
}

} // namespace

// --- Allocation actions -------------------------------------------------------------

int CompareWithScratch(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassGr, 1));
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

// The code overwrites the registers it flips; GR is its scratch.
int SignedCompare(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    for (CgRewriteNode* operand : {in->first, in->second})
        if (reg_node_C01* value = ValueOf(operand))
            use_value_C01(value);
    release_C01(gr);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int UseFirstReleaseBoth(CgRewriteNode* in, CgRewriteNode*) {
    if (reg_node_C01* value = ValueOf(in->first))
        use_value_C01(value);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

// The branch forms take the compare node below them as it is.
int UseFirstReleaseBothOfChild(CgRewriteNode* in, CgRewriteNode* out) {
    return UseFirstReleaseBoth(in->first, out);
}

int ReleaseBothOfChild(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in->first->first));
    release_C01(ValueOf(in->first->second));
    return 0;
}

int BitCompare8(CgRewriteNode*, CgRewriteNode*) {
    release_C01(NewTemp(kClassAcc8, 1));
    return 0;
}

int BitCompare16(CgRewriteNode*, CgRewriteNode*) {
    release_C01(NewTemp(kClassAcc16, 1));
    return 0;
}

// --- Emission actions -----------------------------------------------------------------

int EmitLabel(CgRewriteNode* in, CgRewriteNode*) {
    Generator().FlushStackAndPlaceLabel(TreeNode(in)->Label());
    return 0;
}

int EmitGoto(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    gen.Emit(TaInstrNumber::JUMP, NewTaOpLabel(TreeNode(in)->Label()), nullptr,
             TaInstr::kUnconditional);
    return 0;
}

// A condition known to hold jumps always; one known to fail not at all.
int EmitConditionalJump(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOpCond* cond = OperandOf(in->first)->AsCond();
    EbkLabel* label = TreeNode(in)->Label();
    if (cond->Code() == TaCond::True)
        gen.Emit(TaInstrNumber::JUMP, NewTaOpLabel(label), nullptr, TaInstr::kUnconditional);
    else if (cond->Code() != TaCond::False)
        gen.Emit(TaInstrNumber::JUMP, cond, NewTaOpLabel(label), TaInstr::kConditional);
    return 0;
}

// CJUMP(LTS16(r, #c)): a negative c is compared with the sign bits flipped;
// for c >= 0 a negative r is below c at once, and the others compare as
// unsigned numbers.
int EmitJumpLessConstant(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* reg = OperandOf(in->first->first);
    TaOp* constant = OperandOf(in->first->second);
    EbkLabel* label = TreeNode(in)->Label();
    Select(reg);
    const EctValueNumberRef& c = constant->AsImmediate()->Value();
    if (c.IsConstant() && (c->GetConstant() & 0x8000) == 0) {
        JumpTo(TaCond::S, label);
        gen.Emit(TaInstrNumber::SUB, reg, constant);
    } else {
        gen.Emit(TaInstrNumber::XOR, reg, NewTaOpImmediate16(0x8000));
        gen.Emit(TaInstrNumber::SUB, reg, XorImmediate(constant, 0x8000, 16));
    }
    JumpTo(TaCond::C, label);
    return 0;
}

int EmitJumpGreaterEqualConstant(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* reg = OperandOf(in->first->first);
    TaOp* constant = OperandOf(in->first->second);
    Select(reg);
    gen.Emit(TaInstrNumber::XOR, reg, NewTaOpImmediate16(0x8000));
    gen.Emit(TaInstrNumber::SUB, reg, XorImmediate(constant, 0x8000, 16));
    JumpTo(TaCond::NC, TreeNode(in)->Label());
    return 0;
}

// CJUMP(LTSK16(r, #c)) for c >= 0: a negative r is below c; the others are
// compared by CMP, which leaves r as it is.
int EmitJumpLessPositiveConstant(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.FlushStackAll();
    TaOp* reg = OperandOf(in->first->first);
    TaOp* constant = OperandOf(in->first->second);
    EbkLabel* label = TreeNode(in)->Label();
    Select(reg);
    const EctValueNumberRef& c = constant->AsImmediate()->Value();
    bool negative = !c.IsConstant() || (c->GetConstant() & 0x8000) != 0;
    GeCheck(!negative, "unintentional execution");
    if (!negative)
        JumpTo(TaCond::S, label);
    gen.Emit(TaInstrNumber::CMP, reg, constant);
    JumpTo(TaCond::C, label);
    return 0;
}

int EmitEqual8(CgRewriteNode* in, CgRewriteNode* out) {
    Equal8(in, out, TaCond::E);
    return 0;
}
int EmitNotEqual8(CgRewriteNode* in, CgRewriteNode* out) {
    Equal8(in, out, TaCond::NE);
    return 0;
}
int EmitEqual16(CgRewriteNode* in, CgRewriteNode* out) {
    Equal16(in, out, TaCond::E);
    return 0;
}
int EmitNotEqual16(CgRewriteNode* in, CgRewriteNode* out) {
    Equal16(in, out, TaCond::NE);
    return 0;
}
int EmitIsNull(CgRewriteNode* in, CgRewriteNode* out) {
    IsNull(in, out, TaCond::Z);
    return 0;
}
int EmitIsNotNull(CgRewriteNode* in, CgRewriteNode* out) {
    IsNull(in, out, TaCond::NZ);
    return 0;
}
int EmitEqual32(CgRewriteNode* in, CgRewriteNode* out) {
    Equal32(in, out, TaCond::E);
    return 0;
}
int EmitNotEqual32(CgRewriteNode* in, CgRewriteNode* out) {
    Equal32(in, out, TaCond::NE);
    return 0;
}
int EmitNegative(CgRewriteNode* in, CgRewriteNode* out) {
    SignTest(in, out, TaCond::C);
    return 0;
}
int EmitNotNegative(CgRewriteNode* in, CgRewriteNode* out) {
    SignTest(in, out, TaCond::NC);
    return 0;
}
int EmitSignedLess(CgRewriteNode* in, CgRewriteNode* out) {
    SignedOrder(in, out, TaCond::C);
    return 0;
}
int EmitSignedGreaterEqual(CgRewriteNode* in, CgRewriteNode* out) {
    SignedOrder(in, out, TaCond::NC);
    return 0;
}
int EmitUnsignedLess(CgRewriteNode* in, CgRewriteNode* out) {
    UnsignedOrder(in, out, TaCond::C, TaInstrNumber::SUB);
    return 0;
}
int EmitUnsignedGreaterEqual(CgRewriteNode* in, CgRewriteNode* out) {
    UnsignedOrder(in, out, TaCond::NC, TaInstrNumber::SUB);
    return 0;
}
int EmitCompareLess(CgRewriteNode* in, CgRewriteNode* out) {
    UnsignedOrder(in, out, TaCond::C, TaInstrNumber::CMP);
    return 0;
}
int EmitCompareGreaterEqual(CgRewriteNode* in, CgRewriteNode* out) {
    UnsignedOrder(in, out, TaCond::NC, TaInstrNumber::CMP);
    return 0;
}
int EmitBitEqual(CgRewriteNode* in, CgRewriteNode* out) {
    BitTest(in, out, true);
    return 0;
}
int EmitBitNotEqual(CgRewriteNode* in, CgRewriteNode* out) {
    BitTest(in, out, false);
    return 0;
}

} // namespace TaRules20
