// The pseudo-instructions FARCALL and PUSHBLOCK stay single instructions in
// the graph and become real instructions only when they are counted or
// assembled; the span operations count the short and the long form of a
// branch through the same sinks.

#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

// Loads LC0 with the target and calls one of three library stubs. A variadic call takes
// FarFuncStubVarargs under any configuration. Otherwise FarFuncStub needs a non-library call,
// outside the large code model and not on maxq68; UtilFuncStub takes the rest. With no
// configuration both tests are false, so a plain call goes to FarFuncStub.
void ExpandFarCall(const TaInstr& call, TaCodeGeneratorBase& e) {
    const TaTargetConfig* config = TaTargetConfig::Instance;
    bool maxq68 = config && config->IsMaxq68();
    bool largeCode = config && config->IsLargeCodeModel();
    bool varargs = call.HasFlags(TaInstr::kVariadicFar);
    bool farStub = varargs || (!largeCode && !call.HasFlags(TaInstr::kLibraryCall) && !maxq68);
    TaOp* target = call.Operand(0) ? call.Operand(0)->Clone() : nullptr;

    // Only the two far stubs get the second operand, in the 8-bit OFFS; UtilFuncStub is called
    // without it.
    if (farStub && call.Operand(1))
        e.Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::OFFS, 8), call.Operand(1)->Clone());
    TaOp* lc0 = GetTaOpReg(TaReg::LC0, 16);
    if (target && target->AsReg()) {
        // A register is moved as it stands, while an immediate is halved first: byte address
        // 0x1234 loads 0x091A.
        e.Emit(TaInstrNumber::MOVE, lc0, target);
    } else if (TaOpImmediate* imm = target ? target->AsImmediate() : nullptr) {
        // The word address of a byte address.
        EctValueNumberRef word = imm->Value().Lsr(EctValueNumber::MakeConstant(1));
        e.Emit(TaInstrNumber::MOVE, lc0, NewTaOpImmediateFromValue(word, 16));
    } else if (target && (target->AsLabel() || target->AsLibrary())) {
        e.Emit(TaInstrNumber::MOVE, lc0, target->SelectHalf());
    } else {
        GeCheck(false, "Illegal operand for far call");
    }
    int32_t stub = varargs    ? TaLibRoutineId::FarFuncStubVarargs
                   : farStub ? TaLibRoutineId::FarFuncStub
                             : TaLibRoutineId::UtilFuncStub;
    e.Emit(TaInstrNumber::CALL, NewTaOpLibrary(stub), nullptr);
}

void ExpandPushBlock(const TaInstr& block, TaCodeGeneratorBase& e) {
    const TaOpImmediate* imm = block.Operand(0) ? block.Operand(0)->AsImmediate() : nullptr;
    GeCheck(imm && imm->IsConstant(), "PUSHBLOCK needs a constant byte count");
    // The low 16 bits are read as signed, so 0xFFFA becomes -6 and pushes three words, while 6
    // pops three.
    int32_t n = imm && imm->IsConstant()
                    ? static_cast<int16_t>(static_cast<uint16_t>(imm->ConstantValue() & 0xFFFF))
                    : 0;
    int32_t words = (n < 0 ? -n : n) / 2;
    bool maxq68 = TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68();
    TaOp* dp1 = GetTaOpReg(TaReg::DP1, 16);
    if (n < 0) {
        if (maxq68)
            e.Emit(TaInstrNumber::PUSH, NewTaOpImmediate16(0), nullptr);
        else
            e.Emit(TaInstrNumber::MOVE, dp1->AsReg()->PreDecrement(), NewTaOpImmediate8(0));
    } else {
        if (maxq68)
            e.Emit(TaInstrNumber::POP, GetTaOpReg(TaReg::NUL, 8), nullptr);
        else
            e.Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::NUL, 8), dp1->AsReg()->PostIncrement());
    }
    // DJNZ jumps back two bytes to the push or pop just emitted. LC0 is not loaded here, so it
    // must already hold the word count: with 3 in it the instruction runs three times.
    if (words > 1)
        e.Emit(TaInstrNumber::DJNZ, GetTaOpReg(TaReg::LC0, 16), NewTaOpString("$-2"),
               TaInstr::kConditional);
}

} // namespace

bool TaInstr::Expand(EbkTransceiver& output) const {
    if (number_ != TaInstrNumber::FARCALL && number_ != TaInstrNumber::PUSHBLOCK)
        return false;
    TaCodeGeneratorBase emitter(&output);
    if (number_ == TaInstrNumber::FARCALL)
        ExpandFarCall(*this, emitter);
    else
        ExpandPushBlock(*this, emitter);
    return true;
}

int TaInstr::ShortestSpan() const {
    return static_cast<int>(TaBranchExpander::CountForm(*this, 0));
}

// Below 4 the long form is counted; from 4 on, form 2 makes Expand append nothing and the result
// is 0.
int TaInstr::NextSpan(int span) const {
    return static_cast<int>(TaBranchExpander::CountForm(*this, span < 4 ? 1 : 2));
}

void TaBranchExpander::Expand(const TaInstr& instruction, int32_t form) {
    if (form != 0 && form != 1)
        return;
    // The flag goes on a clone, so measuring leaves the original's form open. IsLongForm takes an
    // unflagged CALL to a label as long at span 0, hence kShort is needed to see its short size.
    TaInstr* copy = static_cast<TaInstr*>(instruction.Clone());
    copy->AddFlags(form == 0 ? TaInstr::kShort : TaInstr::kLong);
    Append(copy);
}

uint32_t TaBranchExpander::CountForm(const TaInstr& instruction, int32_t form) {
    EbkByteCountingCodeTransceiver counter;
    TaBranchExpander expander(&counter);
    expander.Expand(instruction, form);
    return counter.ByteTotal();
}
