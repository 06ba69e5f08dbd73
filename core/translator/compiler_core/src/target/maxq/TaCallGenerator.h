// Everything around a function call: the call's start in the stack model, the
// pushes of its arguments (words, 32-bit values, whole blocks), the call
// instruction as the memory kinds of caller and callee ask for it, and the
// clean-up after the call. The rule actions call BeginCall, the pushes, then
// GenerateCall for each call; the prologue and the epilogue push and pop
// single words through it too.
//
// Part of the code generator: TaCodeGenerator.h includes this header after
// the generators' bases, so either header may be included first.
#include "target/maxq/TaCodeGenerator.h"

#ifndef YEM_TARGET_MAXQ_TACALLGENERATOR_H
#define YEM_TARGET_MAXQ_TACALLGENERATOR_H

class CgCvm;
class EbkCodeNode;
class TaOp;
struct TaInstrAttachment;

class TaCallGenerator : public virtual TaFunctionCodeGeneratorBase {
public:
    // Function memory kinds by the parst of a function pointer.
    enum : int32_t { kNearFunc = 20, kFarFunc = 21, kGenericFunc = 22 };

    // PUSH (MAXQ68) or MOVE @--DP[1],op (MAXQ20); a 2-byte element of the
    // kind on the model unless the kind is kNoModelChange.
    void EmitPush(TaOp* op, int32_t kind);
    // POP (MAXQ68) or MOVE op,@DP[1]++ (MAXQ20); the model's top element is
    // popped unless the kind is kNoModelChange.
    void EmitPop(TaOp* op, int32_t kind);
    // The same with the backtrace note of the stack move.
    void PushWord(TaOp* op, int32_t kind);
    void PopWord(TaOp* op, int32_t kind);

    // The call marker, and the reserved word of a far function calling a
    // near or generic one; node is the ARGEND node of the call.
    void BeginCall(CgCvm* node);
    // One argument of 8, 16 or 32 bits (high word first).
    void PushParameter(TaOp* op, int32_t size);
    // Pushes a block argument by a copy loop from its last byte down.
    void EmitBlockMove(CgCvm* argument, TaOp* source, TaOp* pointer, TaOp* accumulator,
                       TaOp* counter);
    // The call instruction(s), then FinishCall.
    void GenerateCall(CgCvm* call, TaOp* target);
    void PrepareCall(CgCvm* call);
    // Register sets, backtrace notes and the model's clean-up after the call
    // of the first (and second) call node.
    void FinishCall(CgCvm* call, EbkCodeNode* first, EbkCodeNode* second);
    // The call at the start of a wrapper made around a forwarded call's
    // result: the callee gets the wrapper's own incoming arguments as they
    // came, and its result is where the wrapper's first argument arrives.
    void GenerateEntryCall(PaSymbol* callee);

    // The call node above a node: the first ancestor of kind 3 (or 4).
    static CgCvm* FindArgument(CgCvm* node);
    // The memory kind (20, 21 or 22) of the function a call calls.
    static int32_t CalleeParst(CgCvm* call);
    static bool IsVariadicCall(CgCvm* call);

protected:
    TaCallGenerator() : TaCodeGeneratorBase(nullptr) {}

private:
    // One byte of a block into GR through DP[0], moving down.
    void FetchByte(TaOp* pointer);
    // The registers the call reads and writes, for the call instructions.
    TaInstrAttachment* MakeRegisterSets(CgCvm* call, uint32_t& stackBytes);
    void CallInstruction(int32_t number, TaOp* target, TaOp* second, uint32_t flags,
                         EbkCodeNode*& node);
};

#endif
