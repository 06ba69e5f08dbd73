#pragma once

// The MAXQ code generator of one function. Every instruction goes through one
// emitter, which makes the instruction, lets the function state adjust its
// operands and appends it to the output; the generators of shifts, calls,
// intrinsics and the function's entry and exit share that emitter and the
// function state.

#include "backend/BeStack.h"
#include "cfi/CfiNameTable.h"
#include "lowlevel/flow/EctValueNumber.h"
#include "parser/DiSourcePosition.h"
#include "target/maxq/TaInstr.h"

#include <cstdint>
#include <optional>
#include <vector>

class BeFunctionInfo;
class BeSwitchTable;
class BtTransferList;
class CgCvm;
class DiRangeList;
class EbkCodeNode;
class EbkLabel;
class EbkNode;
class EbkGraph;
class EbkTransceiver;
class PaSymbol;
class PaType;
class TaOp;
class TCgInterface;
class TEbkFunctionInfo;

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
    // Sends to another output; answers the one sent to before.
    EbkTransceiver* ExchangeOutput(EbkTransceiver* output) {
        EbkTransceiver* old = output_;
        output_ = output;
        return old;
    }
    // The graph's switch node of a jump table under the label, which the node
    // then owns; the creator writes the table's words. Null from an output
    // without switch nodes.
    EbkNode* EmitSwitchNode(const BeSwitchTable* table, uintptr_t creator, EbkLabel* label,
                            uint32_t size);
    // The back end's target record: the stack CFA of its backtrace calling
    // convention keys the notes.
    struct BackendTargetRecord {
        CfiNameRef stackCfa;
        CfiNameRef StackCfa() const { return stackCfa; }
    };
    BackendTargetRecord BackendTarget() const;
    // A note that the instruction appended last moved the stack pointer by
    // delta bytes (positive: the stack grew).
    void NoteStackAdjust(int32_t delta, int32_t mode);
    void AttachTransfers(const BtTransferList& list, int32_t mode);
    // "// BTNOP" with the convention's marker 0 / 1 around a block loop.
    void EmitBacktraceBlockStart();
    void EmitBacktraceBlockEnd();
    // One register saved on the data stack (PUSH r, MOVE @--DP[1],r) or
    // restored from it, with the note of the stack move. offset: the saved
    // bytes below the frame base so far; the slot it names goes to the
    // backtrace once its transfer lists carry register locations.
    void EmitSaveRegister(int32_t offset, TaOp* reg);
    void EmitRestoreRegister(int32_t offset, TaOp* reg);
    // The save on the prologue's emitter, the restore on the epilogue's.
    static void EmitSaveRestoreRegister(TaCodeGeneratorBase& prologue,
                                        TaCodeGeneratorBase& epilogue, int32_t offset,
                                        TaOp* reg);

    // A debug record that goes with the first instruction appended from here
    // on that writes one of the registers or calls, to take effect after it;
    // FlushWatchedRecords drops the records still waiting.
    void WatchRegisters(const DiRangeList& record, const std::vector<int32_t>& registers);
    void FlushWatchedRecords();

protected:
    void SetFlushMarker() { flushMarker_ = true; }

private:
    void EmitBacktraceMarker(bool state);
    // Places the records that wait for a register the instruction writes.
    void PlaceWatchedRecords(TaInstr& instruction);

    struct WatchedRecord {
        DiRangeList* record; // a copy, which the instruction takes
        std::vector<int32_t> registers;
    };
    std::vector<WatchedRecord> watched_;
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

// The state of the function being generated, shared by all generators: the
// model of the run-time stack and the stack-offset symbol, which stands for
// the bytes pushed above the frame marker where an instruction executes.
class TaFunctionCodeGeneratorBase : public virtual TaCodeGeneratorBase {
public:
    // Stack element kinds.
    enum StackKind : uint16_t {
        kReleased = 0,
        kFrameMarker = 1,
        kSavedRegisters = 2,
        kLocalFrame = 3,
        kCallMarker = 4,
        kInterfacePush = 5,
        kArgumentWord = 6,
        kReturnAddress = 7,
        kFarCallWord = 10,
        kNoModelChange = 11,
    };

    ~TaFunctionCodeGeneratorBase() override;

    TBeStack& Stack() { return stack_; }
    TCgInterface* CgInterface() const { return cgInterface_; }
    // The graph's record of the function; null without a graph.
    TEbkFunctionInfo* FunctionInfo() const { return functionInfo_; }
    // The kind of the function: by its type's attributes, and main by its
    // front-end routine. Virtual so that a generator of no function can
    // stand for one.
    virtual bool IsInterruptFunction() const;
    virtual bool IsMonitorFunction() const;
    virtual bool IsFarFunction() const;
    virtual bool IsMainFunction() const;
    // Whether the symbol is the program's main function.
    static bool IsMainSymbol(PaSymbol* symbol);
    // The symbol and the back-end record of the function; either may be null.
    virtual PaSymbol* FunctionSymbol() const;
    BeFunctionInfo* Function() const { return function_; }
    EbkGraph* GraphOf() const { return graph_; }
    // The usage record the stack model keeps its depth in.
    BeStackUsage& StackUsage() const { return *usage_; }
    // CALL (FARCALL from a far function, and for the block moves in the
    // large code model) of a runtime-library routine, flag 4.
    void EmitLibraryCall(int32_t id, TaOp* operand = nullptr);
    // The statement being generated; an internal error when none is set.
    void CurrentSourceRange(DiSourceRange& out) const;
    // Set by the code-generator interface at each statement position; with
    // the position's debug record, the output gets a statement sync node
    // that carries a copy of it.
    void SetCurrentSourceRange(const DiSourceRange& range, const DiRangeList* record = nullptr);

    // 16-bit immediates of n + symbol and of (n + symbol) / 2.
    TaOp* StackOffsetImmediate(int32_t n);
    TaOp* StackWordImmediate(int32_t n);
    EctValueNumberRef StackOffsetValue() const { return stackOffset_; }
    // Rebases the operands once the frame marker is on the stack.
    TaInstr* PrepareInstruction(TaInstr* instruction) override;
    // The operand with the symbol replaced by the current depth.
    TaOp* RebaseOperand(TaOp* op);
    // Moves the stack pointer by delta bytes (negative allocates) with its
    // backtrace note.
    void AdjustStack(int32_t delta, bool interrupt, bool registersBusy);
    // Pops the released elements on top once they reach the limit.
    void FlushStack(uint32_t limit);
    void FlushStackAll() { FlushStack(0); }
    void FlushStackAndPlaceLabel(EbkLabel* label);
    // Points BP[OFFS] at a frame slot; the rebased offset operand.
    TaOp* SetUpFrameAccess(TaOp* base, TaOp* offset, TaOp* offs, int32_t size, bool words);
    // Reads an 8-, 16- or 32-bit value at a static address, a code-space
    // address or the address in a register into the result: loads the pointer
    // (the code pointer when one is given for a code-space read), sets DPC up
    // and reads, through the utility routine into the scratch GR when code
    // space is read without a code pointer. The offset node's constant is
    // added to an immediate address. The node tells whether the access is
    // volatile and gives the pointer's parst.
    void LoadThroughDataPointer(const CgCvm* node, int32_t width, TaOp* address,
                                TaOp* dataPointer, TaOp* result, TaOp* scratch,
                                TaOp* codePointer, bool codeSpace, const CgCvm* offset);

    int32_t stackArgumentSize = -1;
    bool variadic = false;

protected:
    // The state of a function: the graph (none in tests), the usage record
    // the stack model keeps its depth in, the back end's function record and
    // the code-generator interface (either may be null).
    TaFunctionCodeGeneratorBase(EbkGraph* graph, BeStackUsage& usage, BeFunctionInfo* function,
                                TCgInterface* cgInterface);
    // The state of no function, over a usage record of its own.
    TaFunctionCodeGeneratorBase();

    // The graph's record (set by the constructor).
    TEbkFunctionInfo* functionInfo_ = nullptr;

private:
    PaType* FunctionType() const;
    // The first scratch accumulator that carries no parameter; -1 for none.
    int32_t FreeAccumulator() const;
    void AdjustWords(int32_t delta, int32_t words);

    std::unique_ptr<BeStackUsage> ownUsage_;
    BeStackUsage* usage_ = nullptr;
    EbkGraph* graph_ = nullptr;
    TBeStack stack_;
    BeFunctionInfo* function_ = nullptr;
    TCgInterface* cgInterface_ = nullptr;
    EctValueNumberRef stackOffset_;
    std::optional<DiSourceRange> currentSourceRange_;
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

// Intrinsic functions are generated by the rule actions through the other
// generators; this one adds nothing of its own.
class TaIntrinsicGenerator : public virtual TaFunctionCodeGeneratorBase {
protected:
    TaIntrinsicGenerator() : TaCodeGeneratorBase(nullptr) {}
};

#include "target/maxq/TaCallGenerator.h"
#include "target/maxq/TaEnterLeaveGenerator.h"

// The code generator of one function, published while the function is
// generated.
class TaCodeGenerator : public TaArithmeticGenerator,
                        public TaIntrinsicGenerator,
                        public TaCallGenerator,
                        public TaEnterLeaveGenerator {
public:
    // moduleUsage: the module's stack usage, passed through for the calls.
    TaCodeGenerator(EbkGraph& graph, BeStackUsage& functionUsage, BeStackUsage& moduleUsage,
                    BeFunctionInfo* function, TCgInterface& cgInterface);

    EbkGraph& Graph() const { return graph_; }
    BeStackUsage& ModuleUsage() const { return moduleUsage_; }

    // The code generator of the function being generated; null between
    // functions.
    static TaCodeGenerator* Current;

private:
    EbkGraph& graph_;
    BeStackUsage& moduleUsage_;
};
