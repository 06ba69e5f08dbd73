#pragma once

// The MAXQ answers to the instruction graph's handlers, the per-function
// record attached to each graph, and the optimization-enable masks: which
// instruction-level optimizations run, per module and per function, less
// those that the YEMmaxq_NO_* environment switches turn off.

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "target/maxq/TaRegisters.h"

#include <cstdint>

class BeArgumentLayout;
class TBeCallingConvention;
class TBtCallingConvention;

class TEbkFunctionInfo : public EbkFunctionInfo {
public:
    bool IsTargetInfo() const override { return true; }

    // 3, 6 or 9; any other level turns the instruction-level optimizations
    // off.
    int32_t optimizationLevel = 0;
    // Optimized for speed rather than size.
    uint8_t secondaryFlag = 0;
    uint8_t isInterrupt = 0;
    uint8_t isTask = 0;
    // main saves no registers, whatever the convention keeps.
    uint8_t isMain = 0;
    uint8_t flag = 1;
    TaRegisterMask preservedRegisters;
    // The register that carries the result: 1, 36 or 71; 0 for none.
    int32_t returnRegisterCode = 0;
    uint8_t noCrossCall = 0;

    // Called once the interrupt and task flags are set. A task function
    // preserves nothing, an interrupt function every register 0 to 48;
    // otherwise SP, DP[1] on MAXQ20 (the hardware stack pointer) and the
    // registers the convention neither clobbers nor passes arguments in.
    void FillPreservedRegisters(const TBeCallingConvention& convention,
                                const BeArgumentLayout& signature);
};

// The mask with the bits that the environment switches turn off cleared;
// the environment is read on every call.
uint32_t GetOptimizationMask(uint32_t mask);

class TEbkOptimizationHandler : public EbkOptimizationHandler {
public:
    // The module mask lives for the whole process.
    uint32_t Mask() const override { return ModuleMask(); }
    void SetMask(uint32_t mask) override { ModuleMask() = mask; }
    // ORs in 0x1007 less the bits the environment turns off.
    void StartModule() override;
    // The mask of the function's level, less the bits the environment turns
    // off; stored as the graph's mask.
    uint32_t ComputeFunctionMask(EbkGraph& graph) override;

    static uint32_t& ModuleMask();
};

class TEbkInstructionHandler : public EbkInstructionHandler {
public:
    EbkInstruction* MakeJump(EbkGraph* graph, EbkGraph* targetGraph, EbkLabel* label) override;
    void EmitSwitchTable(OgSegmentPart& part, EbkSwitchNode& node) override;
    void MakeFiller(EbkGraph& graph) override;
    OgSegmentPart* CreateSegmentPart(EbkGraph& graph, const BeSegment& segment,
                                     uint32_t alignment, int functionKind, int ordering,
                                     int root) override;
};

// Built with the backtrace calling convention of the cross-call subroutines.
class TEbkCrossCallHandler : public EbkCrossCallHandler {
public:
    explicit TEbkCrossCallHandler(TBtCallingConvention* convention) : convention_(convention) {}
    TBtCallingConvention* SubroutineConvention() const override { return convention_; }

    uint32_t MaxJumpSize() override { return 4; }
    // A RET with flag 0x10.
    EbkInstruction* EmitReturn(EbkNodeContainer& container) override;
    uint32_t CallSize(EbkGraph&) override { return 4; }
    // A CALL of the label with flags 0x8 and 0x1, its node interprocedural.
    EbkInstruction* EmitCall(EbkNodeContainer& container, EbkGraph* subroutine,
                             EbkLabel* label) override;
    bool IsCandidateEnd(EbkCodeNode& node) override { return IsOutlinableNode(node, true); }
    // As the instructions are, except that the marker that opens a function's
    // frame (its stack arguments) pairs with none: it must stay the first
    // thing its function runs, never go behind a jump into shared code.
    bool InstructionsEqual(EbkGraph& graphA, EbkGraph& graphB, const EbkCodeNode& a,
                           const EbkCodeNode& b, const EbkInstruction& x,
                           const EbkInstruction& y) override;
    bool IsOutlinableNode(EbkCodeNode& node, bool strict) override {
        return AcceptsNode(node, strict) && !HoldsHardwareStack(node);
    }
    uint32_t ReturnSize() override { return 2; }
    // Its tail jump refuses a call in a subroutine: the return stays.
    bool MergesFinalCall() override { return false; }
    EbkLabel* FcnJumpToSwitchTable(EbkSwitchNode&, EbkCodeNode&) override { return nullptr; }
    // Never on MAXQ68, in a shared subroutine, for a cross call, or when the
    // return is not a RET.
    bool MakeTailJump(EbkCodeNode& callNode, EbkCodeNode& returnNode) override;

    // Whether the instruction may be shared: not a branch, return, push, pop
    // or a call the cross optimizations cannot move, and no operand through
    // the data-stack pointer.
    static bool AcceptsNode(const EbkCodeNode& node, bool);
    // MAXQ20: a call of a function, which must not move into a subroutine.
    // The subroutine's return address stays on the hardware stack while the
    // function runs, and calls that recurse through subroutines would pile
    // up one level each, beyond any depth the stack has. Runtime routines,
    // which call no function back, may be called from a subroutine.
    static bool HoldsHardwareStack(const EbkCodeNode& node);

private:
    TBtCallingConvention* convention_;
};
