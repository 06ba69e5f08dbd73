// Rule actions of MAXQ68 alone for loads, stores and frame accesses
// (grammar/maxq68_memory.rules). Bytes go through DP[0] and words through
// DP[1], so DPC stays as it is; constants at constant code addresses are read
// through CP; the frame pointer stays in word mode, so a byte of the frame is
// read and written with its word. The rules the two cores share use the
// MAXQ20 actions (TaRules20Memory.cpp).
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "codegen/CgRegisterAllocator.h"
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

// The byte address of a static object plus a constant.
EctValueNumberRef LocationPlus(const CgCvm* object, int32_t offset) {
    CgAddress address;
    object->Location()->Address(address);
    EctValueNumberRef value = EctValueNumberRef::MakeLocation(16, address);
    return offset ? value.Add(Constant(uint64_t(int64_t(offset)) & 0xFFFF)) : value;
}

// The constant operand of a node as a signed 16-bit offset.
int32_t OffsetOf(const CgCvm* node) {
    return node && node->Value() ? int16_t(node->Value()->ToWord(0)) : 0;
}

TaOp* Immediate16(const EctValueNumberRef& value) {
    return NewTaOpImmediateFromValue(value, 16);
}

// True when the rebased frame offset (in bytes) addresses the high byte of
// its word.
bool OddOffset(const TaOp* rebased) {
    const TaOpImmediate* imm = rebased ? rebased->AsImmediate() : nullptr;
    return imm && imm->IsConstant() && (imm->ConstantValue() & 1) != 0;
}

// CP and the result of a load from a constant code address, both active;
// the address dies.
void AllocateCodeConstantLoad(int32_t resultClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* cp = new_temp_C01(kClass68Cp, 1);
    reg_node_C01* result = NewTemp(resultClass, 1);
    release_C01(cp);
    release_C01(ValueOf(in->first));
    out->value = Word(result);
}

// The same with an index register, which receives the address.
void AllocateCodeIndexedLoad(int32_t resultClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* cp = new_temp_C01(kClass68Cp, 1);
    reg_node_C01* result = NewTemp(resultClass, 1);
    reg_node_C01* index = ValueOf(in->first->second);
    use_value_C01(index);
    release_C01(cp);
    release_C01(index);
    out->value = Word(result);
}

// The read through CP: the load of the code generator moves the address into
// CP (a word address for 2 and 4 bytes) with DPC set for code access.
void CodeLoad(CgRewriteNode* in, CgRewriteNode* out, TaOp* cp, TaOp* result, TaOp* address) {
    Generator().LoadThroughDataPointer(TreeNode(in), OperandBits(result), address, nullptr, result,
                                       nullptr, cp, true, nullptr);
    out->value = Word(result);
}

// A static or register store through the data pointer of its width.
void AllocateStore(int32_t bits, bool addressChanged, CgRewriteNode* in) {
    release_C01(NewDataPointer(bits));
    if (addressChanged)
        use_value_C01(ValueOf(in->first));
    release_C01(ValueOf(in->first));
}

} // namespace

// --- Frame words ----------------------------------------------------------------------

// LOADA8: the object owns its word, whose low byte is the value.
int EmitFrameWordLoad(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    TaOp* result = NextRegister();
    gen.SetUpFrameAccess(bp, OperandOf(in->first), offs, 16, false);
    gen.Emit(TaInstrNumber::MOVE, result, bp->AsReg()->Indirect(), AccessFlags(in));
    out->value = Word(result);
    return 0;
}

// A byte of a frame word: the word is read, and XCH brings the high byte low
// when the byte offset is odd.
int EmitFrameByteLoad(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    TaOp* result = NextRegister();
    TaOp* rebased = gen.SetUpFrameAccess(bp, OperandOf(in->first), offs, 16, true);
    in->first->value = Word(rebased);
    gen.Emit(TaInstrNumber::MOVE, result, bp->AsReg()->Indirect(), AccessFlags(in));
    if (OddOffset(rebased)) {
        gen.SelectAccumulator(result);
        gen.Emit(TaInstrNumber::XCH, result, nullptr);
    }
    out->value = Word(result);
    return 0;
}

// STOREA8: the whole word is written.
int EmitFrameWordStore(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    gen.SetUpFrameAccess(bp, OperandOf(in->first), offs, 16, false);
    gen.Emit(TaInstrNumber::MOVE, bp->AsReg()->Indirect(), OperandOf(in->second),
             AccessFlags(in));
    return 0;
}

int FrameByteStore(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassOffs, 1));
    release_C01(NewTemp(kClassBp, 1));
    release_C01(NewTemp(kClassGr, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

// A byte of a frame word: the word into GR, the byte into its half (GRH for
// an odd byte offset, GRL for an even one), the word back.
int EmitFrameByteStore(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    TaOp* gr = NextRegister();
    TaOp* rebased = gen.SetUpFrameAccess(bp, OperandOf(in->first), offs, 8, true);
    in->first->value = Word(rebased);
    TaOp* word = bp->AsReg()->Indirect();
    uint32_t flags = AccessFlags(in);
    gen.Emit(TaInstrNumber::MOVE, gr, word, flags);
    gen.Emit(TaInstrNumber::MOVE, GetTaOpReg(OddOffset(rebased) ? TaReg::GRH : TaReg::GRL, 8),
             OperandOf(in->second));
    gen.Emit(TaInstrNumber::MOVE, bp->AsReg()->Indirect(), gr, flags);
    return 0;
}

// --- Code space through CP ------------------------------------------------------------

int CodeConstantLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeConstantLoad(kClassAcc8, in, out);
    return 0;
}

int CodeConstantLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeConstantLoad(kClassAcc16, in, out);
    return 0;
}

int CodeConstantLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeConstantLoad(kClassAcc32, in, out);
    return 0;
}

int CodeIndexedLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeIndexedLoad(kClassAcc8, in, out);
    return 0;
}

int CodeIndexedLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeIndexedLoad(kClassAcc16, in, out);
    return 0;
}

int CodeIndexedLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCodeIndexedLoad(kClassAcc32, in, out);
    return 0;
}

// A code-space pointer constant: the constant's own byte address, since the
// load halves the address of a 2- or 4-byte read itself.
int EmitCodeLoadConstant(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* cp = NextRegister();
    TaOp* result = NextRegister();
    const CgCvm* constant = TreeNode(in->first);
    TaOp* address = NewTaOpImmediate16(int32_t(constant->Value()->ToWord(0) & 0xFFFF));
    CodeLoad(in, out, cp, result, address);
    return 0;
}

int EmitCodeLoadSymbol(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* cp = NextRegister();
    TaOp* result = NextRegister();
    CodeLoad(in, out, cp, result, Immediate16(LocationPlus(TreeNode(in->first), 0)));
    return 0;
}

int EmitCodeLoadOffset(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* cp = NextRegister();
    TaOp* result = NextRegister();
    const CgCvm* sum = TreeNode(in->first);
    CodeLoad(in, out, cp, result, Immediate16(LocationPlus(sum->First(), OffsetOf(sum->Second()))));
    return 0;
}

// ADDP(object, index register): the location added to the index, for 2 and
// 4 bytes the word address, halved by a logical shift as the code byte
// address may be 8000h or above.
int EmitCodeLoadIndexed(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* cp = NextRegister();
    TaOp* result = NextRegister();
    TaOp* index = OperandOf(in->first->second);
    gen.SelectAccumulator(index);
    gen.Emit(TaInstrNumber::ADD, index, Immediate16(LocationPlus(TreeNode(in->first)->First(), 0)));
    if (OperandBits(result) != 8)
        gen.Emit(TaInstrNumber::SR, index, nullptr);
    CodeLoad(in, out, cp, result, index);
    return 0;
}

// --- Stores through the data pointers -------------------------------------------------

int StaticStore8(CgRewriteNode* in, CgRewriteNode*) {
    AllocateStore(8, false, in);
    return 0;
}

int StaticStoreWide(CgRewriteNode* in, CgRewriteNode*) {
    AllocateStore(16, false, in);
    return 0;
}

// The address register is converted in place.
int BytePointerStore8(CgRewriteNode* in, CgRewriteNode*) {
    AllocateStore(8, true, in);
    return 0;
}

int BytePointerStoreWide(CgRewriteNode* in, CgRewriteNode*) {
    AllocateStore(16, true, in);
    return 0;
}

// --- Address arithmetic ---------------------------------------------------------------

// ADDP(object, constant) as one immediate: the byte address, or half of it
// for a word-addressed pointer type; code space is not marked here.
int EmitStaticPlus(CgRewriteNode* in, CgRewriteNode* out) {
    EctValueNumberRef value = LocationPlus(TreeNode(in->first), OffsetOf(TreeNode(in->second)));
    if (ParstIsIntPointer(TreeNode(in)->Parst()))
        value = value.Div(Constant(2));
    out->value = Word(Immediate16(value));
    return 0;
}

} // namespace TaRules68
