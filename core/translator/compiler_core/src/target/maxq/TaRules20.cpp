// Rule actions of the MAXQ20 matcher tables (grammar/maxq20.rules). The
// allocation action of a rule asks for its registers in a fixed order; the
// emission action takes them back with get_next_reg_C01 in the same order.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

constexpr int32_t kClassAcc8 = 0;
constexpr int32_t kClassAcc16 = 1;
constexpr int32_t kClassAcc32 = 2;

TaCodeGenerator& Generator() {
    GeCheck(TaCodeGenerator::Current != nullptr, "no function is being generated");
    return *TaCodeGenerator::Current;
}

reg_node_C01* ValueOf(const CgRewriteNode* node) {
    return as_reg_node_C01(node->value);
}

CgCvm* TreeNode(const CgRewriteNode* node) {
    return reinterpret_cast<CgCvm*>(node->value);
}

// The operand of an allocated register; none for -1.
TaOp* RuleRegisterOperand(int32_t index) {
    return Generator().CgInterface()->RegisterOperand(index);
}

uintptr_t Word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TaOp* OperandOf(const CgRewriteNode* node) {
    return reinterpret_cast<TaOp*>(node->value);
}

// The immediate of a constant node; a word-addressed pointer constant is
// halved.
TaOp* ConstantImmediate(const CgRewriteNode* in, int32_t size) {
    const CgCvm* node = TreeNode(in);
    const SsValue* value = node->Value();
    uint32_t low = value->ToWord(0);
    if (ParstIsIntPointer(node->Parst()))
        low >>= 1;
    return NewTaOpImmediate(low, 0, size);
}

// The frame offset of an auto object as an immediate from the frame base.
TaOp* FrameOffsetImmediate(const CgRewriteNode* in) {
    int32_t offset = 0;
    CgLocation* location = TreeNode(in)->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not an auto variable");
    return Generator().StackOffsetImmediate(offset);
}

// A register of the class for the value of `in`, which dies here.
void NewRegisterReleasingInput(int32_t registerClass, CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(new_temp_C01(registerClass, 1));
    release_C01(ValueOf(in));
}

// The register requested for the result, loaded from the input operand.
void LoadRegister(CgRewriteNode* in, CgRewriteNode* out, int32_t bits) {
    TaOp* reg = RuleRegisterOperand(get_next_reg_C01());
    Generator().EmitMove(reg, OperandOf(in), bits);
    out->value = Word(reg);
}

} // namespace

// --- Common actions -----------------------------------------------------------

int PassValue(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->value;
    return 0;
}

// --- Allocation actions -------------------------------------------------------

int ReleaseFirstChildValue(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in->first));
    return 0;
}

int ReleaseInputValue(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in));
    return 0;
}

int NewReg16(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(new_temp_C01(kClassAcc16, 1));
    return 0;
}

int NewReg32(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(new_temp_C01(kClassAcc32, 1));
    return 0;
}

int NewReg8ReleaseInput(CgRewriteNode* in, CgRewriteNode* out) {
    NewRegisterReleasingInput(kClassAcc8, in, out);
    return 0;
}

int NewReg16ReleaseInput(CgRewriteNode* in, CgRewriteNode* out) {
    NewRegisterReleasingInput(kClassAcc16, in, out);
    return 0;
}

// --- Emission actions ---------------------------------------------------------

// The address of an auto object: the stack pointer DP[1] holds a word address,
// so a byte pointer doubles it before the frame offset is added.
int EmitAutoAddress(CgRewriteNode* in, CgRewriteNode* out) {
    TaCodeGenerator& gen = Generator();
    TaOp* reg = RuleRegisterOperand(get_next_reg_C01());
    TaOp* offset = FrameOffsetImmediate(in);
    gen.Emit(TaInstrNumber::MOVE, reg, GetTaOpReg(TaReg::DP1, 16));
    gen.SelectAccumulator(reg);
    if (!ParstIsIntPointer(TreeNode(in)->Parst()))
        gen.Emit(TaInstrNumber::SLA, reg, nullptr);
    gen.Emit(TaInstrNumber::ADD, reg, offset);
    out->value = Word(reg);
    return 0;
}

int EmitFrameOffset(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(FrameOffsetImmediate(in));
    return 0;
}

int EmitZero8(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(NewTaOpImmediate8(0));
    return 0;
}

int EmitConstant8(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(ConstantImmediate(in, 8));
    return 0;
}

int EmitConstant16(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(ConstantImmediate(in, 16));
    return 0;
}

int EmitConstant32(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(ConstantImmediate(in, 32));
    return 0;
}

int EmitMove8(CgRewriteNode* in, CgRewriteNode* out) {
    LoadRegister(in, out, 8);
    return 0;
}

int EmitMove16(CgRewriteNode* in, CgRewriteNode* out) {
    LoadRegister(in, out, 16);
    return 0;
}

int EmitMove32(CgRewriteNode* in, CgRewriteNode* out) {
    LoadRegister(in, out, 32);
    return 0;
}

} // namespace TaRules20
