#pragma once

// How the flow analysis sees MAXQ code: the machine state as numbered
// resources (accumulator bytes, words and pairs, flags, pointers and their
// mode bits, ...), the resources each instruction uses and defines, which
// instructions must stay, the memory spaces, and the control-flow answers
// about graph nodes.

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctRules.h"
#include "target/maxq/TaRegisters.h"

#include <cstdint>

class TaInstr;
class TaOp;

// The resource numbers the rewriters of the flow pass name.
namespace TEctResource {
constexpr uint32_t kC = 112, kE = 114, kOV = 115, kAP = 117, kDP0 = 118, kDP1 = 119, kBP = 120,
                   kOFFS = 121, kLC0 = 123, kLC1 = 124, kGRL = 125, kGR = 127;
// The mode bits of DP[0], DP[1], BP and CP, and the pointer select: what a
// write to DPC defines.
constexpr uint32_t kMode0 = 132, kMode1 = 133, kModeBP = 134, kModeCP = 136, kSelect = 137;
constexpr uint32_t kNUL = 138, kAPC = 139, kPFX = 140, kDPC = 142;
} // namespace TEctResource

class TEctRules : public EctRules {
public:
    // 144 resources, 0 to 143; 144 stands for none after a mapping error.
    static constexpr uint32_t kResourceCount = 144;
    static constexpr uint32_t kNoResource = 144;

    TEctRules(EbkGraph* graph, EctTracker* tracker);

    bool GetMemorySpaceFlag() override { return true; }
    uint32_t GetResourceCount() override { return kResourceCount; }
    // What a node does to the resources and memory, as value numbers; false
    // for the data pseudo-instructions, of which nothing is known.
    bool Evaluate(EctFlowNode* node, EctUpdateContext& input, EctUpdateContext& output) override;
    bool HasSideEffects(const EctFlowNode* node) override;
    bool GetNodeResources(const EctFlowNode* node, EctBitSet& used, EctBitSet& defined) override;
    // Every value but a data-stack base address.
    bool IsValueAccepted(const EctValueNumberRef& value) override;
    bool IsNonAddressValue(const EctValueNumberRef&) override { return true; }
    void CreateMemorySpaces() override;
    int32_t GetTrackingLevel() override { return 4; }

    // A data-stack base address of the entry node ("SP1..." on MAXQ20,
    // "SP0..." on MAXQ68).
    bool IsStackAddress(const EctValueNumberRef& value) const;

    // The resource of a register accessed at a width; for an accumulator part
    // 1 of 8 bits is its high byte.
    static uint32_t ResourceOfRegister(int32_t reg, int32_t width, int32_t part);
    static uint32_t ResourceOfPair(int32_t first) { return 96 + static_cast<uint32_t>(first) / 2; }
    // A register of the code generator's numbering.
    static uint32_t ResourceOfMaskRegister(int32_t reg);
    // Z and S add nothing.
    static void AddConditionFlagUse(EctBitSet& set, int32_t flagClass);
    static void AddSourceOperandResources(const TaOp* op, EctBitSet& uses, EctBitSet& defs);
    static void AddDestinationOperandResources(const TaOp* op, EctBitSet& uses, EctBitSet& defs);
    static void AddOperandUses(const TaOp* op, EctBitSet& set);
    static void AddRegisterMaskResources(EctBitSet& set, const TaResourceSet& mask);

    // Operands as the evaluation sees them. Pointer resources hold byte
    // addresses; a register shows the address halved in word mode.

    // Whether an access through the register operand is in word mode (its
    // pointer group's mode bit is the constant 1; some groups are fixed on
    // MAXQ68).
    bool IsWordAccess(EctUpdateContext& in, const TaOp* op) const;
    // The value an operand reads, without the pointer side effect.
    EctValueNumberRef GetOperandValue(const TaOp* op, EctUpdateContext& in, int32_t width) const;
    // The value, and the post-modification of the pointer into `out`.
    EctValueNumberRef ReadSourceOperand(const TaOp* op, EctUpdateContext& in,
                                        EctUpdateContext& out, int32_t width) const;
    // The byte address a memory form reaches before any modification.
    EctValueNumberRef ComputeMemoryAddress(const TaOp* op, EctUpdateContext& in,
                                           int32_t width) const;
    // Writes the value into the operand, with the pre-modification of a
    // memory form's pointer.
    void WriteDestinationOperand(const TaOp* op, int32_t width, EctUpdateContext& out,
                                 EctUpdateContext& in, const EctValueNumberRef& value) const;

private:
    // The widths of the resources and the compositions of the virtual ones.
    void DefineTables();
    bool IsWordRegister(EctUpdateContext& in, int32_t reg) const;
    // A register's value, as GetOperandValue gives it for a register that is
    // not a memory form.
    EctValueNumberRef RegisterValue(int32_t reg, int32_t size, EctUpdateContext& in,
                                    int32_t width) const;
    // The OFFS offset in bytes, as the BP[OFFS] forms step it.
    EctValueNumberRef OffsetBytes(EctUpdateContext& in, bool word) const;
    bool EvaluateInstruction(const TaInstr& instr, EctUpdateContext& in,
                             EctUpdateContext& out) const;
    void MoveAccumulatorPointer(EctUpdateContext& in, EctUpdateContext& out) const;
};

// The control-flow answers; one object for the whole run.
class TEctFlowAnalyzerRules : public EctFlowAnalyzerRules {
public:
    static const TEctFlowAnalyzerRules& Instance();

    bool FallsThrough(const EbkNode* node) const override;
    bool LeavesRoutine(const EbkNode* node) const override;
    uint32_t TargetCount(const EbkNode* node) const override;
    EbkLabel* TargetLabel(const EbkNode* node, uint32_t i) const override;
};
