#pragma once

// The MAXQ code generator of one function. Every instruction goes through one
// emitter, which makes the instruction, lets the function state adjust its
// operands and appends it to the output; the generators of shifts, calls,
// intrinsics and the function's entry and exit share that emitter and the
// function state.

#include "target/maxq/TaInstr.h"

#include <cstdint>

class BtCallingConvention;
class BtTransferList;
class EbkCodeNode;
class EbkLabel;
class EbkNode;
class EbkTransceiver;
class TaOp;

// The emitter.
class TaCodeGeneratorBase {
public:
    explicit TaCodeGeneratorBase(EbkTransceiver* output) : output_(output) {}
    TaCodeGeneratorBase(const TaCodeGeneratorBase&) = delete;
    TaCodeGeneratorBase& operator=(const TaCodeGeneratorBase&) = delete;
    virtual ~TaCodeGeneratorBase() = default;

    // Applied to every instruction before it is appended.
    virtual TaInstr* PrepareInstruction(TaInstr* instruction) { return instruction; }

    // Builds, prepares and appends one instruction; flag 0x800 first marks
    // the indirect register operands volatile.
    void Emit(int32_t number, TaOp* first, TaOp* second, uint32_t flags = 0);
    void Append(TaInstr* instruction);
    // One MOVE (two, low words first, for 32 bits); nothing for a move of a
    // register to itself.
    void EmitMove(TaOp* destination, TaOp* source, int32_t bits);
    // MOVE AP,#n for the accumulator or the first register of a pair.
    void SelectAccumulator(TaOp* accumulator);
    void EmitSetAccumulatorPointer(int32_t index);
    // MAXQ20 only: DPC from the word modes of DP[0] (a), BP (b), DP[1] (e),
    // the pointer select (c) and bit 6 (d); -1 takes the default.
    void EmitSetDataPointerControl(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    void EmitSetDataPointerControlValue(int32_t value);
    // MOVE DPC,#58h or #18h, on both cores.
    void EmitSetDataPointerControlForCode(bool code);
    // Widens an 8-bit value of the parst to 16 bits in place.
    void ExtendByte(TaOp* op, int32_t ignored, int32_t parst);
    void EmitInlineAsm(int32_t id);
    void PlaceLabel(EbkLabel* label);
    // The output's newest node when it is a code node and no flush has come
    // since the last instruction; else null.
    EbkCodeNode* LastNode();
    EbkTransceiver* Output() const { return output_; }
    // The backtrace calling convention whose stack CFA keys the notes.
    const BtCallingConvention& BackendTarget() const;
    // A note that the instruction appended last moved the stack pointer by
    // delta bytes (positive: the stack grew).
    void NoteStackAdjust(int32_t delta, int32_t mode);
    void AttachTransfers(const BtTransferList& list, int32_t mode);
    // "// BTNOP" with the convention's marker 0 / 1 around a block loop.
    void EmitBacktraceBlockStart();
    void EmitBacktraceBlockEnd();

protected:
    void SetFlushMarker() { flushMarker_ = true; }

private:
    void EmitBacktraceMarker(bool state);

    EbkTransceiver* output_;
    bool flushMarker_ = false;
    // Never set: the code generator has no code that may not be split.
    bool conditionCodeLock_ = false;
};

// Sends the short or the long form of a branch to its output.
class TaBranchExpander : public TaCodeGeneratorBase {
public:
    using TaCodeGeneratorBase::TaCodeGeneratorBase;
    // Form 0: a copy with flag 0x100, form 1: with flag 0x80, else nothing.
    void Expand(const TaInstr& instruction, int32_t form);
    // The byte count of that form; 0 when nothing is sent.
    static uint32_t CountForm(const TaInstr& instruction, int32_t form);
};

// The state of the function being generated, shared by all generators.
class TaFunctionCodeGeneratorBase : public virtual TaCodeGeneratorBase {
protected:
    TaFunctionCodeGeneratorBase() : TaCodeGeneratorBase(nullptr) {}
};

// Shifts by constant amounts of 8- and 16-bit values in an accumulator that
// the caller has selected.
class TaArithmeticGenerator : public virtual TaFunctionCodeGeneratorBase {
public:
    void ShiftLeft(TaOp* accumulator, uint32_t amount, int32_t size);
    void ShiftRight(TaOp* accumulator, uint32_t amount, int32_t size, bool isSigned);
    void ShiftRightArithmetic(TaOp* accumulator, uint32_t amount, int32_t size);
    void ShiftRightLogical(TaOp* accumulator, uint32_t amount, int32_t size);

protected:
    TaArithmeticGenerator() : TaCodeGeneratorBase(nullptr) {}

private:
    // The shifts by 4, 2 and 1 that make up the amount.
    void EmitSteps(TaOp* accumulator, uint32_t amount, int32_t by4, int32_t by2, int32_t by1);
    void EmitZero(TaOp* accumulator);
};
