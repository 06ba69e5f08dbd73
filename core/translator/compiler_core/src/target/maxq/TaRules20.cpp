// Rule actions of the MAXQ20 matcher tables (grammar/maxq20.rules): statement
// roots, leaves, operand forms, register variables and the moves between
// registers. The allocation action of a rule asks for its registers in a
// fixed order; the emission action takes them back with get_next_reg_C01 in
// the same order. Compares and branches are in TaRules20Branch.cpp.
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
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace TaRules20 {

TaFunctionCodeGeneratorBase* testGenerator = nullptr;

TaFunctionCodeGeneratorBase& Generator() {
    if (testGenerator)
        return *testGenerator;
    GeCheck(TaCodeGenerator::Current != nullptr, "no function is being generated");
    return *TaCodeGenerator::Current;
}

int32_t CoreClass(int32_t maxq20Class) {
    bool maxq68 = TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
    return maxq68 && maxq20Class >= 7 ? maxq20Class + 2 : maxq20Class;
}

reg_node_C01* NewDataPointer(int32_t bits) {
    bool maxq68 = TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
    return new_temp_C01(maxq68 && bits != 8 ? kClass68Dp1 : kClassDp0, 1);
}

TaOp* RuleRegisterOperand(int32_t index) {
    return Generator().CgInterface()->RegisterOperand(index);
}

TaOp* NextRegister() {
    return RuleRegisterOperand(get_next_reg_C01());
}

namespace {

// The low word of a constant node as a signed 16-bit number.
int32_t ConstantOffset(const CgCvm* node) {
    return int16_t(node->Value()->ToWord(0));
}

// The immediate of a constant node; a word-addressed pointer constant is
// halved.
TaOp* ConstantImmediate(const CgRewriteNode* in, int32_t size) {
    const CgCvm* node = TreeNode(in);
    uint32_t low = node->Value()->ToWord(0);
    if (ParstIsIntPointer(node->Parst()))
        low >>= 1;
    return NewTaOpImmediate(low, 0, size);
}

// The frame offset of an auto object plus a constant, as an immediate from
// the frame base.
TaOp* FrameOffsetImmediate(const CgCvm* node, int32_t plus) {
    int32_t offset = 0;
    CgLocation* location = node->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not an auto variable");
    return Generator().StackOffsetImmediate(offset + plus);
}

// A register of the class for the value of `in`, which dies here.
void NewRegisterReleasingInput(int32_t registerClass, CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(registerClass, 1));
    release_C01(ValueOf(in));
}

// A register of the class that receives a copy of the input's value: the
// allocator may give both the same register, and the move then vanishes.
void CopyIntoNewRegister(int32_t registerClass, int32_t weight, CgRewriteNode* in,
                         CgRewriteNode* out) {
    reg_node_C01* copy = NewTemp(registerClass, 0);
    defines_C01(copy, ValueOf(in), weight);
    release_C01(ValueOf(in));
    out->value = Word(copy);
}

// The same into a fixed pair: the pair is defined afresh and asked to share
// the input's registers.
void CopyIntoNewPair(int32_t registerClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* copy = NewTemp(registerClass, 0);
    release_C01(ValueOf(in));
    defines_C01(copy, nullptr, 0);
    pref_C01(ValueOf(in), copy, 2);
    out->value = Word(copy);
}

// The register requested for the result, loaded from the input operand.
void LoadRegister(CgRewriteNode* in, CgRewriteNode* out, int32_t bits) {
    TaOp* reg = NextRegister();
    Generator().EmitMove(reg, OperandOf(in), bits);
    out->value = Word(reg);
}

// The label operand of a static object: its word address for a pointer type
// that holds word addresses, else its byte address.
TaOp* StaticAddress(const CgRewriteNode* in) {
    const CgCvm* node = TreeNode(in);
    TaOpLabel* label = NewTaOpLabel(*node->Location());
    return ParstIsIntPointer(node->Parst()) ? label->SelectW() : label->SelectB();
}

} // namespace

// --- Common actions -----------------------------------------------------------

int PassValue(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->value;
    return 0;
}

int PassFirstChildValue(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->first->value;
    return 0;
}

// --- Allocation actions -------------------------------------------------------

int ReleaseFirstChildValue(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in->first));
    return 0;
}

int ReleaseBothChildValues(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int ReleaseInputValue(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(ValueOf(in));
    return 0;
}

int NewReg16(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc16, 1));
    return 0;
}

int NewReg32(CgRewriteNode*, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc32, 1));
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

int CopyToReg8(CgRewriteNode* in, CgRewriteNode* out) {
    CopyIntoNewRegister(kClassAcc8, 1, in, out);
    return 0;
}

int CopyToReg16(CgRewriteNode* in, CgRewriteNode* out) {
    CopyIntoNewRegister(kClassAcc16, 1, in, out);
    return 0;
}

int CopyToReg32(CgRewriteNode* in, CgRewriteNode* out) {
    CopyIntoNewRegister(kClassAcc32, 2, in, out);
    return 0;
}

// A read of a register variable costs its register a little more when it is
// spilled.
int AddRegvarSpillCost(CgRewriteNode* in, CgRewriteNode*) {
    add_spill_cost_C01(ValueOf(in->first), 2);
    return 0;
}

// The moves into single fixed accumulators and pairs: one action per
// register class.
#define TA_TO_FIXED(name, registerClass)                                                 \
    int name(CgRewriteNode* in, CgRewriteNode* out) {                                    \
        CopyIntoNewRegister(registerClass, 1, in, out);                                  \
        return 0;                                                                        \
    }
#define TA_TO_PAIR(name, registerClass)                                                  \
    int name(CgRewriteNode* in, CgRewriteNode* out) {                                    \
        CopyIntoNewPair(registerClass, in, out);                                         \
        return 0;                                                                        \
    }
TA_TO_FIXED(ToAcc8_0, 9)
TA_TO_FIXED(ToAcc8_1, 10)
TA_TO_FIXED(ToAcc8_2, 11)
TA_TO_FIXED(ToAcc8_3, 18)
TA_TO_FIXED(ToAcc8_4, 21)
TA_TO_FIXED(ToAcc8_5, 22)
TA_TO_FIXED(ToAcc8_6, 23)
TA_TO_FIXED(ToAcc8_7, 24)
TA_TO_FIXED(ToAcc8_8, 25)
TA_TO_FIXED(ToAcc8_9, 26)
TA_TO_FIXED(ToAcc8_10, 27)
TA_TO_FIXED(ToAcc8_11, 28)
TA_TO_FIXED(ToAcc8_12, 29)
TA_TO_FIXED(ToAcc8_13, 30)
TA_TO_FIXED(ToAcc8_14, 31)
TA_TO_FIXED(ToAcc8_15, 32)
TA_TO_FIXED(ToAcc16_0, 12)
TA_TO_FIXED(ToAcc16_1, 13)
TA_TO_FIXED(ToAcc16_2, 14)
TA_TO_FIXED(ToAcc16_3, 19)
TA_TO_FIXED(ToAcc16_4, 33)
TA_TO_FIXED(ToAcc16_5, 34)
TA_TO_FIXED(ToAcc16_6, 35)
TA_TO_FIXED(ToAcc16_7, 36)
TA_TO_FIXED(ToAcc16_8, 37)
TA_TO_FIXED(ToAcc16_9, 38)
TA_TO_FIXED(ToAcc16_10, 39)
TA_TO_FIXED(ToAcc16_11, 40)
TA_TO_FIXED(ToAcc16_12, 41)
TA_TO_FIXED(ToAcc16_13, 42)
TA_TO_FIXED(ToAcc16_14, 43)
TA_TO_FIXED(ToAcc16_15, 44)
TA_TO_PAIR(ToAcc32_0, 15)
TA_TO_PAIR(ToAcc32_2, 16)
TA_TO_PAIR(ToAcc32_4, 17)
TA_TO_PAIR(ToAcc32_6, 20)
TA_TO_PAIR(ToAcc32_8, 45)
TA_TO_PAIR(ToAcc32_10, 46)
TA_TO_PAIR(ToAcc32_12, 47)
TA_TO_PAIR(ToAcc32_14, 48)
#undef TA_TO_FIXED
#undef TA_TO_PAIR

// --- Emission actions ---------------------------------------------------------

// The address of an auto object: the stack pointer DP[1] holds a word address,
// so a byte pointer doubles it before the frame offset is added.
int EmitAutoAddress(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* reg = NextRegister();
    TaOp* offset = FrameOffsetImmediate(TreeNode(in), 0);
    gen.Emit(TaInstrNumber::MOVE, reg, GetTaOpReg(TaReg::DP1, 16));
    gen.SelectAccumulator(reg);
    if (!ParstIsIntPointer(TreeNode(in)->Parst()))
        gen.Emit(TaInstrNumber::SLA, reg, nullptr);
    gen.Emit(TaInstrNumber::ADD, reg, offset);
    out->value = Word(reg);
    return 0;
}

int EmitFrameOffset(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(FrameOffsetImmediate(TreeNode(in), 0));
    return 0;
}

// PCVT16(AUTO) or PCVTD(AUTO): the slot of the auto object that the
// converted address points to.
int EmitConvertedFrameOffset(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(FrameOffsetImmediate(TreeNode(in)->First(), 0));
    return 0;
}

// ADDP(PCVT16(AUTO), constant): the auto object's slot plus the constant.
int EmitFrameOffsetPlus(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* object = TreeNode(in->first)->First();
    out->value = Word(FrameOffsetImmediate(object, ConstantOffset(TreeNode(in->second))));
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

// A code-space pointer constant: bit 15 marks a code address; a word address
// keeps 14 bits of the halved constant.
int EmitCodeConstant(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* node = TreeNode(in);
    uint32_t value = node->Value()->ToWord(0);
    if (ParstIsIntPointer(node->Parst()))
        value = (value >> 1) & 0x3FFF;
    out->value = Word(NewTaOpImmediate16(int32_t((value | 0x8000) & 0xFFFF)));
    return 0;
}

// Two immediates folded into one through their value numbers; a constant
// result keeps its low 16 bits.
static TaOp* Folded(const EctValueNumberRef& value) {
    EctValueNumberRef result = value;
    if (result.IsConstant())
        result.AssignConstantData(result->GetConstant() & 0xFFFF);
    return NewTaOpImmediateFromValue(result, 16);
}

int EmitFoldAdd16(CgRewriteNode* in, CgRewriteNode* out) {
    const EctValueNumberRef& a = OperandOf(in->first)->AsImmediate()->Value();
    const EctValueNumberRef& b = OperandOf(in->second)->AsImmediate()->Value();
    out->value = Word(Folded(a.Add(b)));
    return 0;
}

int EmitFoldSub16(CgRewriteNode* in, CgRewriteNode* out) {
    const EctValueNumberRef& a = OperandOf(in->first)->AsImmediate()->Value();
    const EctValueNumberRef& b = OperandOf(in->second)->AsImmediate()->Value();
    out->value = Word(Folded(a.Sub(b)));
    return 0;
}

int EmitIoAddress(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTaOpIo(int32_t(TreeNode(in)->Value()->ToWord(0) & 0xFFFF), 16));
    return 0;
}

int EmitStaticAddress(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(StaticAddress(in));
    return 0;
}

int EmitStaticAddress8(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(StaticAddress(in)->SelectData8());
    return 0;
}

int EmitFunctionAddress(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTaOpLabel(*TreeNode(in)->Location()));
    return 0;
}

// A function's address as a value is its code word address, the form that a
// call through a register and an initialized function pointer hold.
int EmitMoveFunctionAddress(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* reg = NextRegister();
    Generator().EmitMove(reg, OperandOf(in)->SelectHalf(), 16);
    out->value = Word(reg);
    return 0;
}

// A read of a register variable: its register, passed on by the common
// action.
int EmitRegvarOperand(CgRewriteNode* in, CgRewriteNode*) {
    in->first->value = Word(RuleRegisterOperand(get_regvar_C01(ValueOf(in->first))));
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
