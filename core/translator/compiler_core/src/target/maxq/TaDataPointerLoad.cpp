// Loads through the data pointers DP[0] and DP[1], and on MAXQ68 through the
// code pointer CP: the address into the pointer, DPC set up for byte, word or
// code access, then the read. Constants in code memory that no code pointer
// reaches are read by a utility routine that leaves the word in GR.
#include "codegen/CgCvm.h"
#include "backend/BeParst.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

EctValueNumberRef Constant(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// A 16-bit immediate of the value number.
TaOp* Immediate(const EctValueNumberRef& value) {
    return NewTaOpImmediateFromValue(value, 16);
}

// The code address as the utility routines see it in data space: the word
// address with bit 15 set.
EctValueNumberRef CodeInDataSpace(const EctValueNumberRef& address) {
    return address.And(Constant(0x7FFF)).Lsr(Constant(1)).Ior(Constant(0x8000));
}

} // namespace

void TaFunctionCodeGeneratorBase::LoadThroughDataPointer(const CgCvm* node, int32_t width,
                                                         TaOp* address, TaOp* dataPointer,
                                                         TaOp* result, TaOp* scratch,
                                                         TaOp* codePointer, bool codeSpace,
                                                         const CgCvm* offset) {
    const TaTargetConfig* config = TaTargetConfig::Instance;
    bool constInCode = config && config->IsConstInCode();
    bool maxq68 = config && config->IsMaxq68();
    if (!constInCode && !address->AsImmediate())
        codeSpace = false;
    int32_t parst = node->First() ? node->First()->Parst() : node->Parst();
    bool codePointerParst = (parst == 29 || parst == 30) && constInCode;
    bool wordAddressed = ParstIsIntPointer(parst);
    bool viaCode = codePointer && codeSpace;
    TaOp* pointer = viaCode ? codePointer : dataPointer;
    uint32_t flags = node->Access().isVolatile ? uint32_t(TaInstr::kVolatile) : 0u;
    bool wide = width != 8;

    // Step 1: the address into the pointer, DPC on the way.
    auto byteSetUp = [&] { EmitSetDataPointerControl(0, -1, 0, -1, -1); };
    auto wordSetUp = [&] { EmitSetDataPointerControl(1, -1, 0, -1, -1); };
    auto load = [&](TaOp* value) { Emit(TaInstrNumber::MOVE, pointer, value); };
    if (TaOpReg* reg = address->AsReg()) {
        if (viaCode)
            EmitSetDataPointerControlForCode(wide);
        else if (wide)
            wordSetUp();
        else
            byteSetUp();
        load(reg);
    } else {
        TaOpImmediate* immediate = address->AsImmediate();
        int32_t extra = offset ? int16_t(offset->Value()->ToWord(0)) : 0;
        // The immediate address with the offset added; a label stays itself.
        EctValueNumberRef value;
        if (immediate)
            value = immediate->Value().Add(Constant(uint64_t(int64_t(extra))));
        else
            value = address->AsLabel()->Value();
        if (!wide) {
            if (viaCode) {
                EmitSetDataPointerControlForCode(false);
                load(immediate ? Immediate(value) : address);
            } else {
                byteSetUp();
                load(immediate ? Immediate(value) : address->SelectB());
            }
        } else if (codePointerParst && viaCode) {
            EmitSetDataPointerControlForCode(true);
            load(Immediate(value.Lsr(Constant(1))));
        } else if (codePointerParst) {
            wordSetUp();
            load(Immediate(CodeInDataSpace(value)));
        } else {
            if (!viaCode)
                wordSetUp();
            if (!immediate)
                load(address->SelectW());
            else if (wordAddressed)
                load(Immediate(immediate->Value().Add(Constant(uint64_t(int64_t(extra / 2))))));
            else
                load(Immediate(value.Lsr(Constant(1))));
        }
    }

    // Step 2: the read.
    bool library = codeSpace && !codePointer;
    TaOp* gr = GetTaOpReg(TaReg::GR, 16);
    if (library)
        GeCheck(scratch != nullptr, "GR not allocated!");
    TaOp* fromGr = scratch ? scratch : gr;
    bool dp1 = dataPointer && dataPointer->AsReg() && dataPointer->AsReg()->Number() == TaReg::DP1;
    TaOpReg* p = pointer->AsReg();
    if (width != 32) {
        if (library) {
            EmitLibraryCall(dp1 ? TaLibRoutineId::UtilMoveDP1 : TaLibRoutineId::UtilMoveDP0);
            if (width == 8)
                EmitMove(result, GetTaOpReg(TaReg::GRL, 8), 8);
            else
                EmitMove(result, fromGr, 16);
        } else {
            Emit(TaInstrNumber::MOVE, result, p->Indirect(), flags);
        }
        return;
    }
    if (library) {
        EmitLibraryCall(maxq68 ? TaLibRoutineId::UtilMoveDP1Inc : TaLibRoutineId::UtilMoveDP0Inc);
        EmitMove(result->SelectLow(), fromGr, 16);
        EmitLibraryCall(maxq68 ? TaLibRoutineId::UtilMoveDP1Dec : TaLibRoutineId::UtilMoveDP0Dec);
        EmitMove(result->SelectHigh(), fromGr, 16);
    } else {
        Emit(TaInstrNumber::MOVE, result->SelectLow(), p->PostIncrement(), flags);
        Emit(TaInstrNumber::MOVE, result->SelectHigh(), p->PostDecrement(), flags);
    }
}
