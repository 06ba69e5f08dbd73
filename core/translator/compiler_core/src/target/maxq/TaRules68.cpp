// Rule actions of MAXQ68 alone: statement roots, leaves, operand forms and
// register variables (grammar/maxq68.rules). The rules the two cores share use
// the MAXQ20 actions (TaRules20*.cpp).
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "lowlevel/flow/EctValueNumber.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "util/GeCheck.h"

namespace TaRules68 {

using namespace TaRules20;

namespace {

EctValueNumberRef Constant(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// The value number of a static object's location, 16 bits wide.
EctValueNumberRef LocationOf(const CgCvm* node) {
    CgAddress address;
    node->Location()->Address(address);
    return EctValueNumberRef::MakeLocation(16, address);
}

// A code-space address as a generic pointer: bit 15 marks code space.
EctValueNumberRef CodeMarked(const EctValueNumberRef& value) {
    EctValueNumberRef marked = value.Ior(Constant(0x8000));
    if (marked.IsConstant())
        marked.AssignConstantData(marked->GetConstant() & 0xFFFF);
    return marked;
}

} // namespace

// The address of an auto object: SP holds a word address, so a byte pointer
// doubles it before the frame offset is added.
int EmitAutoAddress(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* reg = NextRegister();
    int32_t offset = 0;
    CgLocation* location = TreeNode(in)->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not an auto variable");
    gen.Emit(TaInstrNumber::MOVE, reg, GetTaOpReg(TaReg::SP, 16));
    gen.SelectAccumulator(reg);
    if (!ParstIsIntPointer(TreeNode(in)->Parst()))
        gen.Emit(TaInstrNumber::SLA, reg, nullptr);
    gen.Emit(TaInstrNumber::ADD, reg, gen.StackOffsetImmediate(offset));
    out->value = Word(reg);
    return 0;
}

// A code-space pointer constant is an ordinary 16-bit value, halved for a
// word-addressed pointer type; the code-space mark comes with rule 53.
int EmitCodeConstant(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* node = TreeNode(in);
    uint32_t value = node->Value()->ToWord(0) & 0xFFFF;
    if (ParstIsIntPointer(node->Parst()))
        value >>= 1;
    out->value = Word(NewTaOpImmediate16(int32_t(value)));
    return 0;
}

// The address of a static object (ADDR, and CADDR in code space): the
// location divided by 2 for a word-addressed pointer type, else the label.
int EmitStaticAddress(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* node = TreeNode(in);
    if (ParstIsIntPointer(node->Parst()))
        out->value = Word(NewTaOpImmediateFromValue(LocationOf(node).Div(Constant(2)), 16));
    else
        out->value = Word(NewTaOpLabel(*node->Location()));
    return 0;
}

// ADDR8: the label halved for a word-addressed pointer type, else its byte
// form, in the DATA8 segment.
int EmitStaticAddress8(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* node = TreeNode(in);
    TaOpLabel* label = NewTaOpLabel(*node->Location());
    TaOp* address = ParstIsIntPointer(node->Parst()) ? label->SelectHalf() : label->SelectB();
    out->value = Word(address->SelectData8());
    return 0;
}

// A code-space pointer moved into a register becomes a generic pointer: bit
// 15 is set, folded into an immediate or ORed into the register.
int EmitCodePointer(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* reg = NextRegister();
    TaOp* input = OperandOf(in);
    if (TaOpLabel* label = input->AsLabel()) {
        gen.EmitMove(reg, NewTaOpImmediateFromValue(CodeMarked(label->Value()), 16), 16);
    } else if (TaOpImmediate* immediate = input->AsImmediate()) {
        gen.EmitMove(reg, NewTaOpImmediateFromValue(CodeMarked(immediate->Value()), 16), 16);
    } else {
        gen.EmitMove(reg, input, 16);
        gen.SelectAccumulator(reg);
        gen.Emit(TaInstrNumber::OR, reg, NewTaOpImmediate16(0x8000));
    }
    out->value = Word(reg);
    return 0;
}

} // namespace TaRules68
