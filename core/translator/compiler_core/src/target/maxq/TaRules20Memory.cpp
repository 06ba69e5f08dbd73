// Rule actions of the MAXQ20 loads, stores and address arithmetic
// (grammar/maxq20_memory.rules). Data memory is reached through DP[0], frame
// slots through BP[OFFS], I/O registers directly; reads go through the
// data-pointer load of the code generator, which also reads code space. A
// 2- or 4-byte access through a byte-addressed pointer uses the address
// shifted right by one; a word-addressed pointer holds the word address.
#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLocation.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaDiagnostics.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

EctValueNumberRef Constant(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

bool ConstInCode() {
    return TaTargetConfig::Instance && TaTargetConfig::Instance->IsConstInCode();
}

void Select(TaOp* op) {
    Generator().SelectAccumulator(op);
}

// The 16-bit view of an accumulator.
TaOp* Wide(TaOp* op) {
    if (TaOpReg* reg = op->AsReg())
        return GetTaOpReg(reg->Number(), 16);
    return op;
}

// The constant operand of a node as a signed 16-bit offset.
int32_t OffsetOf(const CgCvm* node) {
    return node && node->Value() ? int16_t(node->Value()->ToWord(0)) : 0;
}

// The byte address of a static object plus a constant.
EctValueNumberRef StaticPlus(const CgCvm* object, int32_t offset) {
    CgAddress address;
    object->Location()->Address(address);
    EctValueNumberRef value = EctValueNumberRef::MakeLocation(16, address);
    return offset ? value.Add(Constant(uint64_t(int64_t(offset)) & 0xFFFF)) : value;
}

EctValueNumberRef Halved(const EctValueNumberRef& value) {
    return value.Lsr(Constant(1));
}

TaOp* Immediate16(const EctValueNumberRef& value) {
    return NewTaOpImmediateFromValue(value, 16);
}

// The static address ADDP(object, constant) of a load: the byte address, or
// the word address for a word-addressed pointer type.
TaOp* StaticOffsetAddress(const CgCvm* sum) {
    EctValueNumberRef value = StaticPlus(sum->First(), OffsetOf(sum->Second()));
    return Immediate16(ParstIsIntPointer(sum->Parst()) ? Halved(value) : value);
}

// Data loads must not read code space: those take the code-load rules.
void CheckDataPointer(const CgRewriteNode* in) {
    const CgCvm* address = TreeNode(in)->First();
    int32_t parst = address ? address->Parst() : 0;
    GeCheck(!((parst == 29 || parst == 30) && ConstInCode()), "Should use utility ROM");
}

// The width of a load by the class of its result.
int32_t LoadBits(int32_t resultClass) {
    return resultClass == kClassAcc8 ? 8 : resultClass == kClassAcc16 ? 16 : 32;
}

// The data pointer and the result of a static load; the address dies.
void AllocateStaticLoad(int32_t resultClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* dp = NewDataPointer(LoadBits(resultClass));
    reg_node_C01* result = NewTemp(resultClass, 1);
    release_C01(dp);
    release_C01(ValueOf(in->first));
    out->value = Word(result);
}

// The data pointer, GR and the result of a load that may go through the
// utility routine; the address register is changed on the way when `changed`.
void AllocateScratchLoad(int32_t resultClass, bool changed, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* dp = NewDataPointer(LoadBits(resultClass));
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    reg_node_C01* result = NewTemp(resultClass, 0);
    if (changed)
        use_value_C01(ValueOf(in->first));
    defines_C01(result, nullptr, 0);
    release_C01(dp);
    release_C01(gr);
    release_C01(ValueOf(in->first));
    out->value = Word(result);
}

// Reads through DP[0] (and GR for code space) into the result register.
void LoadFrom(CgRewriteNode* in, CgRewriteNode* out, TaOp* dp, TaOp* result, TaOp* address,
              TaOp* gr) {
    int32_t bits = OperandBits(result);
    Generator().LoadThroughDataPointer(TreeNode(in), bits, address, dp, result, gr, nullptr,
                                       gr != nullptr, nullptr);
    out->value = Word(result);
}

// A static load whose address the callback builds for the width.
template <typename Address>
void StaticLoad(CgRewriteNode* in, CgRewriteNode* out, Address address) {
    TaOp* dp = NextRegister();
    TaOp* result = NextRegister();
    CheckDataPointer(in);
    LoadFrom(in, out, dp, result, address(OperandBits(result)), nullptr);
}

// A code-space load: the address is an immediate or a register.
void CodeLoad(CgRewriteNode* in, CgRewriteNode* out, TaOp* address) {
    TaOp* dp = NextRegister();
    TaOp* gr = NextRegister();
    TaOp* result = NextRegister();
    LoadFrom(in, out, dp, result, address, gr);
}

// A byte address in a register as the word address of a 2- or 4-byte
// access: a 1-byte pointer is cleared above bit 7 first. The halving is a
// logical shift, so that a data byte address of 8000h or above reaches word
// 4000h or above. When constants are placed in code, bit 15 of a 2-byte
// pointer marks code space: the arithmetic shift keeps it in the word
// address and the mask clears its copy in bit 14.
void ByteToWordAddress(TaOp* reg) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    bool shortPointer = OperandBits(reg) == 8;
    bool codeMarker = !shortPointer && ConstInCode();
    TaOp* wide = Wide(reg);
    Select(wide);
    if (shortPointer)
        gen.Emit(TaInstrNumber::AND, wide, NewTaOpImmediate16(0xFF));
    gen.Emit(codeMarker ? TaInstrNumber::SRA : TaInstrNumber::SR, wide, nullptr);
    if (codeMarker)
        gen.Emit(TaInstrNumber::AND, wide, NewTaOpImmediate16(0xBFFF));
}

// Points BP[OFFS] at the frame slot of the first operand.
void SetUpFrame(CgRewriteNode* in, TaOp* offs, TaOp* bp, int32_t bits) {
    Generator().SetUpFrameAccess(bp, OperandOf(in->first), offs, bits, false);
}

// --- Stores through DP[0] ---------------------------------------------------------

// DPC for the width, the address into DP[0], then the value; a 4-byte value
// low word first.
void StoreThroughDp(CgRewriteNode* in, TaOp* dp, TaOp* address, int32_t bits) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.EmitSetDataPointerControl(bits == 8 ? 0 : 1, -1, 0, -1, -1);
    gen.Emit(TaInstrNumber::MOVE, dp, address);
    uint32_t flags = AccessFlags(in);
    TaOp* value = OperandOf(in->second);
    TaOpReg* pointer = dp->AsReg();
    if (bits != 32) {
        gen.Emit(TaInstrNumber::MOVE, pointer->Indirect(), value, flags);
        return;
    }
    gen.Emit(TaInstrNumber::MOVE, pointer->Indirect(), value->SelectLow(), flags);
    gen.Emit(TaInstrNumber::MOVE, pointer->PreIncrement(), value->SelectHigh(), flags);
}

// The address operand of a store: a label in its byte or word form, an
// immediate (the word address for a byte-addressed 2- or 4-byte store), or
// a register (converted likewise).
TaOp* StoreAddress(TaOp* address, int32_t bits, bool byteAddressed) {
    bool wide = bits != 8;
    if (TaOpLabel* label = address->AsLabel())
        return wide ? label->SelectW() : label->SelectB();
    if (TaOpImmediate* immediate = address->AsImmediate())
        return wide && byteAddressed ? Immediate16(Halved(immediate->Value())) : immediate;
    if (address->AsReg()) {
        if (wide && byteAddressed)
            ByteToWordAddress(address);
        else if (OperandBits(address) == 8) {
            Select(Wide(address));
            Generator().Emit(TaInstrNumber::AND, Wide(address), NewTaOpImmediate16(0xFF));
        }
        return Wide(address);
    }
    GeCheck(false, "unexpected argument");
    return nullptr;
}

void Store(CgRewriteNode* in, int32_t bits, bool byteAddressed) {
    TaOp* dp = NextRegister();
    TaOp* address = StoreAddress(OperandOf(in->first), bits, byteAddressed);
    if (!address) {
        // Reported; the value is still written, through whatever DP[0] holds.
        Generator().Emit(TaInstrNumber::MOVE, dp->AsReg()->Indirect(), OperandOf(in->second));
        return;
    }
    StoreThroughDp(in, dp, address, bits);
}

// --- Register variables -------------------------------------------------------------

// The register of the variable, which the rule passes on in place of the
// allocator's node.
TaOp* RegvarOperand(CgRewriteNode* in) {
    TaOp* reg = RuleRegisterOperand(get_regvar_C01(ValueOf(in->first)));
    in->first->value = Word(reg);
    return reg;
}

void AllocateRegvarStore(CgRewriteNode* in, int32_t weight) {
    add_spill_cost_C01(ValueOf(in->first), weight);
    defines_C01(ValueOf(in->first), ValueOf(in->second), weight);
    release_C01(ValueOf(in->second));
}

// --- Address arithmetic --------------------------------------------------------------

// pointer += offset in place; the offset of a word-addressed pointer counts
// bytes and is halved.
void PointerAdd(CgRewriteNode* in, bool wordAddressed) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* pointer = OperandOf(in->first);
    TaOp* offset = OperandOf(in->second);
    int32_t bits = OperandBits(pointer);
    if (TaOpImmediate* immediate = offset->AsImmediate()) {
        int64_t c = 0;
        if (SignedImmediate(immediate, bits, c)) {
            if (wordAddressed)
                c /= 2;
            if (c == 0)
                return;
            Select(pointer);
            if (c < 0 && c > -256)
                gen.Emit(TaInstrNumber::SUB, pointer,
                         NewTaOpImmediateFromValue(Constant(uint64_t(-c)), bits));
            else
                gen.Emit(TaInstrNumber::ADD, pointer,
                         NewTaOpImmediateFromValue(Constant(uint64_t(c)).Narrow(bits), bits));
            return;
        }
        EctValueNumberRef value = immediate->Value();
        Select(pointer);
        gen.Emit(TaInstrNumber::ADD, pointer,
                 NewTaOpImmediateFromValue(wordAddressed ? Halved(value) : value, bits));
        return;
    }
    if (wordAddressed) {
        Select(offset);
        gen.Emit(TaInstrNumber::SRA, offset, nullptr);
    }
    Select(pointer);
    gen.Emit(TaInstrNumber::ADD, pointer, offset);
}

} // namespace

uint32_t AccessFlags(const CgRewriteNode* in) {
    return TreeNode(in)->Access().isVolatile ? uint32_t(TaInstr::kVolatile) : 0u;
}

// --- Common actions ------------------------------------------------------------------

// A store delivers the value it stored.
int PassSecondChildValue(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = in->second->value;
    return 0;
}

// --- Register variables -------------------------------------------------------------

int StoreRegvar(CgRewriteNode* in, CgRewriteNode*) {
    AllocateRegvarStore(in, 1);
    return 0;
}

int StoreRegvar32(CgRewriteNode* in, CgRewriteNode*) {
    AllocateRegvarStore(in, 2);
    return 0;
}

int EmitStoreRegvar(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* value = OperandOf(in->second);
    TaOp* reg = RegvarOperand(in);
    Generator().EmitMove(reg, value, OperandBits(reg));
    return 0;
}

int StoreRegvarFromIo(CgRewriteNode* in, CgRewriteNode*) {
    add_spill_cost_C01(ValueOf(in->first), 1);
    defines_C01(ValueOf(in->first), nullptr, 0);
    release_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int EmitStoreRegvarFromIo(CgRewriteNode* in, CgRewriteNode*) {
    TaOp* reg = RegvarOperand(in);
    Generator().EmitMove(reg, OperandOf(in->second->first), OperandBits(reg));
    return 0;
}

int AddToRegvar(CgRewriteNode* in, CgRewriteNode*) {
    add_spill_cost_C01(ValueOf(in->first), 1);
    use_value_C01(ValueOf(in->first));
    release_C01(ValueOf(in->second));
    return 0;
}

int EmitAddToRegvar(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* addend = OperandOf(in->second);
    TaOp* reg = RegvarOperand(in);
    if (!reg->AsRegPair()) {
        Select(reg);
        gen.Emit(TaInstrNumber::ADD, reg, addend);
        return 0;
    }
    Select(reg->SelectLow());
    gen.Emit(TaInstrNumber::ADD, reg->SelectLow(), addend->SelectLow());
    Select(reg->SelectHigh());
    gen.Emit(TaInstrNumber::ADDC, reg->SelectHigh(), addend->SelectHigh());
    return 0;
}

// --- I/O registers -------------------------------------------------------------------

int IoLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc8, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int IoLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    out->value = Word(NewTemp(kClassAcc16, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

static void LoadIo(CgRewriteNode* in, CgRewriteNode* out, int32_t bits) {
    TaOp* result = NextRegister();
    Generator().EmitMove(result, OperandOf(in->first), bits);
    out->value = Word(result);
}

int EmitIoLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    LoadIo(in, out, 8);
    return 0;
}

int EmitIoLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    LoadIo(in, out, 16);
    return 0;
}

// The byte above a 16-bit I/O register's low byte: the register into GR,
// then GR's high byte.
int LoadIoHighByte(CgRewriteNode*, CgRewriteNode* out) {
    release_C01(NewTemp(kClassGr, 1));
    out->value = Word(NewTemp(kClassAcc8, 1));
    return 0;
}

int EmitLoadIoHighByte(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* gr = NextRegister();
    TaOp* result = NextRegister();
    gen.EmitMove(Wide(gr), OperandOf(in->first), 16);
    gen.EmitMove(result, GetTaOpReg(TaReg::GRH, 8), 8);
    out->value = Word(result);
    return 0;
}

// An 8-bit store writes the whole 16-bit I/O register.
int EmitStoreIo8(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    gen.EmitMove(OperandOf(in->first), OperandOf(in->second), 8);
    DiSourceRange range;
    gen.CurrentSourceRange(range);
    ReportTaDiagnostic(range, 16);
    return 0;
}

int EmitStoreIo16(CgRewriteNode* in, CgRewriteNode*) {
    Generator().EmitMove(OperandOf(in->first), OperandOf(in->second), 16);
    return 0;
}

// A byte of an I/O register at an offset cannot be written alone: nothing is
// emitted.
int EmitStoreIoOffset8(CgRewriteNode*, CgRewriteNode*) {
    DiSourceRange range;
    Generator().CurrentSourceRange(range);
    ReportTaDiagnostic(range, 15);
    return 0;
}

int EmitMoveIo8(CgRewriteNode* in, CgRewriteNode*) {
    Generator().EmitMove(OperandOf(in->first), OperandOf(in->second->first), 8);
    return 0;
}

int EmitMoveIo16(CgRewriteNode* in, CgRewriteNode*) {
    Generator().EmitMove(OperandOf(in->first), OperandOf(in->second->first), 16);
    return 0;
}

// --- Frame slots ---------------------------------------------------------------------

static void AllocateFrameLoad(int32_t resultClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* offs = NewTemp(kClassOffs, 1);
    reg_node_C01* bp = NewTemp(kClassBp, 1);
    reg_node_C01* result = NewTemp(resultClass, 1);
    release_C01(offs);
    release_C01(bp);
    release_C01(ValueOf(in->first));
    out->value = Word(result);
}

int FrameLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateFrameLoad(kClassAcc8, in, out);
    return 0;
}

int FrameLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateFrameLoad(kClassAcc16, in, out);
    return 0;
}

int FrameLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateFrameLoad(kClassAcc32, in, out);
    return 0;
}

int EmitFrameLoad(CgRewriteNode* in, CgRewriteNode* out) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    TaOp* result = NextRegister();
    int32_t bits = OperandBits(result);
    SetUpFrame(in, offs, bp, bits);
    TaOpReg* base = bp->AsReg();
    uint32_t flags = AccessFlags(in);
    if (bits == 32) {
        gen.Emit(TaInstrNumber::MOVE, result->SelectLow(), base->PostIncrement(), flags);
        gen.Emit(TaInstrNumber::MOVE, result->SelectHigh(), base->PostIncrement(), flags);
    } else {
        gen.Emit(TaInstrNumber::MOVE, result, base->Indirect(), flags);
    }
    out->value = Word(result);
    return 0;
}

int FrameStore(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassOffs, 1));
    release_C01(NewTemp(kClassBp, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int EmitFrameStore(CgRewriteNode* in, CgRewriteNode*) {
    TaFunctionCodeGeneratorBase& gen = Generator();
    TaOp* offs = NextRegister();
    TaOp* bp = NextRegister();
    TaOp* value = OperandOf(in->second);
    int32_t bits = OperandBits(value);
    SetUpFrame(in, offs, bp, bits);
    TaOpReg* base = bp->AsReg();
    uint32_t flags = AccessFlags(in);
    if (bits == 32) {
        gen.Emit(TaInstrNumber::MOVE, base->Indirect(), value->SelectLow(), flags);
        gen.Emit(TaInstrNumber::MOVE, base->PreIncrement(), value->SelectHigh(), flags);
    } else {
        gen.Emit(TaInstrNumber::MOVE, base->Indirect(), value, flags);
    }
    return 0;
}

// ADDP(auto, constant): the object's frame slot plus the constant.
int EmitStackObjectPlus(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* object = TreeNode(in->first);
    int32_t offset = 0;
    CgLocation* location = object->Location();
    GeCheck(location != nullptr && location->FrameOffset(offset), "Not a stack object");
    out->value = Word(Generator().StackOffsetImmediate(offset + OffsetOf(TreeNode(in->second))));
    return 0;
}

// --- Static objects ------------------------------------------------------------------

int StaticLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateStaticLoad(kClassAcc8, in, out);
    return 0;
}

int StaticLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateStaticLoad(kClassAcc16, in, out);
    return 0;
}

int StaticLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateStaticLoad(kClassAcc32, in, out);
    return 0;
}

// The index register is overwritten with the address.
static void AllocateIndexedLoad(int32_t resultClass, CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* dp = NewDataPointer(LoadBits(resultClass));
    reg_node_C01* result = NewTemp(resultClass, 1);
    reg_node_C01* index = ValueOf(in->first->second);
    use_value_C01(index);
    release_C01(dp);
    release_C01(index);
    out->value = Word(result);
}

int IndexedLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateIndexedLoad(kClassAcc8, in, out);
    return 0;
}

int IndexedLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateIndexedLoad(kClassAcc16, in, out);
    return 0;
}

int IndexedLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateIndexedLoad(kClassAcc32, in, out);
    return 0;
}

int EmitLoadSymbol(CgRewriteNode* in, CgRewriteNode* out) {
    StaticLoad(in, out, [&](int32_t bits) -> TaOp* {
        TaOpLabel* label = NewTaOpLabel(*TreeNode(in->first)->Location());
        return bits == 8 ? label->SelectB() : label->SelectW();
    });
    return 0;
}

int EmitLoadSymbol8(CgRewriteNode* in, CgRewriteNode* out) {
    StaticLoad(in, out, [&](int32_t bits) -> TaOp* {
        TaOp* label = NewTaOpLabel(*TreeNode(in->first)->Location())->SelectData8();
        return bits == 8 ? label->SelectB() : label->SelectW();
    });
    return 0;
}

int EmitLoadOperand(CgRewriteNode* in, CgRewriteNode* out) {
    StaticLoad(in, out, [&](int32_t) { return OperandOf(in->first); });
    return 0;
}

int EmitLoadOffset(CgRewriteNode* in, CgRewriteNode* out) {
    StaticLoad(in, out, [&](int32_t) { return StaticOffsetAddress(TreeNode(in->first)); });
    return 0;
}

// ADDP(object, index register): the label added to the index, which becomes
// the address (for 2 and 4 bytes the word address, halved by a logical shift
// as the data byte address may be 8000h or above).
int EmitLoadIndexed(CgRewriteNode* in, CgRewriteNode* out) {
    StaticLoad(in, out, [&](int32_t bits) -> TaOp* {
        TaFunctionCodeGeneratorBase& gen = Generator();
        TaOp* index = OperandOf(in->first->second);
        Select(index);
        gen.Emit(TaInstrNumber::ADD, index,
                 Immediate16(StaticPlus(TreeNode(in->first)->First(), 0)));
        if (bits != 8)
            gen.Emit(TaInstrNumber::SR, index, nullptr);
        return index;
    });
    return 0;
}

// --- Code space and pointers in registers -------------------------------------------

int CodeLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc8, false, in, out);
    return 0;
}

int CodeLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc16, false, in, out);
    return 0;
}

int CodeLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc32, false, in, out);
    return 0;
}

int PointerLoad8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc8, true, in, out);
    return 0;
}

int PointerLoad16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc16, true, in, out);
    return 0;
}

int PointerLoad32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateScratchLoad(kClassAcc32, true, in, out);
    return 0;
}

// The code address of a static object as an immediate; the load makes the
// word address of it that the utility routines take.
int EmitCodeLoadSymbol(CgRewriteNode* in, CgRewriteNode* out) {
    CodeLoad(in, out, Immediate16(StaticPlus(TreeNode(in->first), 0)));
    return 0;
}

int EmitCodeLoadOffset(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* sum = TreeNode(in->first);
    CodeLoad(in, out, Immediate16(StaticPlus(sum->First(), OffsetOf(sum->Second()))));
    return 0;
}

int EmitCodeLoadOperand(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* address = OperandOf(in->first);
    CodeLoad(in, out, address->AsReg() ? Wide(address) : address);
    return 0;
}

int EmitLoadPointer(CgRewriteNode* in, CgRewriteNode* out) {
    CheckDataPointer(in);
    CodeLoad(in, out, OperandOf(in->first));
    return 0;
}

// A 1-byte pointer in an 8-bit register, cleared above bit 7.
int EmitLoadShortPointer(CgRewriteNode* in, CgRewriteNode* out) {
    CheckDataPointer(in);
    TaOp* address = Wide(OperandOf(in->first));
    Select(address);
    Generator().Emit(TaInstrNumber::AND, address, NewTaOpImmediate16(0xFF));
    CodeLoad(in, out, address);
    return 0;
}

int EmitLoadBytePointer(CgRewriteNode* in, CgRewriteNode* out) {
    TaOp* address = OperandOf(in->first);
    ByteToWordAddress(address);
    CodeLoad(in, out, Wide(address));
    return 0;
}

// --- Stores to static addresses and through registers --------------------------------

int StaticStore(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassDp0, 1));
    release_C01(ValueOf(in->first));
    return 0;
}

int PointerStore(CgRewriteNode* in, CgRewriteNode* out) {
    return StaticStore(in, out);
}

// The address register is converted in place.
int BytePointerStore(CgRewriteNode* in, CgRewriteNode*) {
    release_C01(NewTemp(kClassDp0, 1));
    use_value_C01(ValueOf(in->first));
    release_C01(ValueOf(in->first));
    return 0;
}

int EmitStore8(CgRewriteNode* in, CgRewriteNode*) {
    Store(in, 8, false);
    return 0;
}

int EmitStoreW16(CgRewriteNode* in, CgRewriteNode*) {
    Store(in, 16, false);
    return 0;
}

int EmitStoreB16(CgRewriteNode* in, CgRewriteNode*) {
    Store(in, 16, true);
    return 0;
}

int EmitStoreW32(CgRewriteNode* in, CgRewriteNode*) {
    Store(in, 32, false);
    return 0;
}

int EmitStoreB32(CgRewriteNode* in, CgRewriteNode*) {
    Store(in, 32, true);
    return 0;
}

// --- Address arithmetic --------------------------------------------------------------

// ADDP(object, constant) as one immediate: a byte address, a word address for
// a word-addressed pointer type, and for a word-addressed code pointer the
// word address of the code address with bit 15 set.
int EmitStaticPlus(CgRewriteNode* in, CgRewriteNode* out) {
    const CgCvm* sum = TreeNode(in);
    const CgCvm* object = TreeNode(in->first);
    int32_t offset = OffsetOf(TreeNode(in->second));
    int32_t parst = sum->Parst();
    EctValueNumberRef value;
    if (parst == 30) {
        CgAddress address;
        object->Location()->Address(address);
        value = Halved(EctValueNumberRef::MakeLocation(16, address)
                           .And(Constant(0x7FFF))
                           .Add(Constant(uint64_t(int64_t(offset)) & 0xFFFF)))
                    .Ior(Constant(0x8000));
    } else {
        value = StaticPlus(object, offset);
        if (ParstIsIntPointer(parst))
            value = Halved(value);
    }
    out->value = Word(Immediate16(value));
    return 0;
}

int EmitStaticPlusWord(CgRewriteNode* in, CgRewriteNode* out) {
    out->value =
        Word(Immediate16(Halved(StaticPlus(TreeNode(in->first), OffsetOf(TreeNode(in->second))))));
    return 0;
}

int PointerAdd(CgRewriteNode* in, CgRewriteNode*) {
    use_value_C01(ValueOf(in->first));
    use_value_C01(ValueOf(in->second));
    defines_C01(ValueOf(in->first), nullptr, 0);
    release_C01(ValueOf(in->second));
    return 0;
}

int EmitPointerAdd(CgRewriteNode* in, CgRewriteNode*) {
    PointerAdd(in, ParstIsIntPointer(TreeNode(in)->Parst()));
    return 0;
}

int EmitPointerAddWord(CgRewriteNode* in, CgRewriteNode*) {
    PointerAdd(in, true);
    return 0;
}

} // namespace TaRules20
