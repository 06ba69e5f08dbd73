#pragma once

// The module low-level driver: the owner of the module's instruction graphs,
// their order and the handlers that work on them. At module end it lays out
// every group of graphs, runs the module optimizations, and emits every
// graph's code into the output's segment parts.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct BeSegment;
class BeStackUsage;
class BtBacktraceHandler;
class EbkCodeNode;
class EbkCommentNode;
class EbkFunctionInfo;
class EbkGraph;
class EbkGraphOrder;
class EbkGraphsJumpOptimizeHandler;
class EbkHandler;
class EbkInstruction;
class EbkLabel;
class EbkLabelNode;
class EbkNode;
class EbkNodeContainer;
class EbkOutline;
class EbkOutlinePointSyncNode;
class EbkSwitchNode;
class OgOutput;
class OgSegmentPart;
class PaSymbol;
class BtValueTable;
class TBeCfiResources;
class TBtCallingConvention;

// The base of the handlers; each holds its driver once installed.
class EbkHandlerInterface {
public:
    virtual ~EbkHandlerInterface() = default;
    EbkHandler* Driver() const { return driver_; }
    void SetDriver(EbkHandler* driver) { driver_ = driver; }

private:
    EbkHandler* driver_ = nullptr;
};

// The target's seam for making and emitting instructions.
class EbkInstructionHandler : public EbkHandlerInterface {
public:
    // A new unconditional jump to the label, which lies in the target graph.
    virtual EbkInstruction* MakeJump(EbkGraph* graph, EbkGraph* targetGraph, EbkLabel* label);
    virtual void EmitSwitchTable(OgSegmentPart& part, EbkSwitchNode& node);
    virtual void EmitCode(OgSegmentPart& part, EbkCodeNode& node);
    virtual void EmitComment(OgSegmentPart& part, EbkCommentNode& node);
    virtual void EmitLabel(OgSegmentPart& part, EbkLabelNode& node);
    virtual void EmitOutsideSwitchTableLabel(OgSegmentPart& part, EbkSwitchNode& node);
    virtual void EmitSwitchTableLabel(OgSegmentPart& part, EbkSwitchNode& node);
    // Sends padding instructions of `bytes` bytes into the graph.
    virtual void CreatePadding(EbkGraph& graph, uint32_t bytes);
    virtual void MakeFiller(EbkGraph& graph);
    // The function object of code emission: a segment part of the output.
    virtual OgSegmentPart* CreateSegmentPart(EbkGraph& graph, const BeSegment& segment,
                                             uint32_t alignment, int functionKind, int ordering,
                                             int root);
    virtual void EmitFrameInformation(OgSegmentPart& part, EbkGraph& graph);
    // The instruction that replaces both when two code nodes are joined;
    // none when they are not merged.
    virtual EbkInstruction* MergeInstructions(const EbkInstruction&, const EbkInstruction&) {
        return nullptr;
    }
};

// The module's optimization-enable mask and the target's hooks around the
// module optimizations.
class EbkOptimizationHandler : public EbkHandlerInterface {
public:
    virtual uint32_t Mask() const = 0;
    virtual void SetMask(uint32_t mask) = 0;
    void OrMask(uint32_t bits) { SetMask(Mask() | bits); }
    void ClearMask(uint32_t bits) { SetMask(Mask() & ~bits); }
    void AndMask(uint32_t bits) { SetMask(Mask() & bits); }
    bool IsEnabled(uint32_t bits) const { return (Mask() & bits) != 0; }

    virtual void StartModule() {}
    // A new graph's optimization mask, from its function information.
    virtual uint32_t ComputeFunctionMask(EbkGraph&) { return 0; }
    // The answer of SetDone for a source function.
    virtual bool SetDoneVerdict(EbkGraph&) { return false; }
    virtual bool ModuleRelativeCallsAllowed() { return true; }
    virtual bool WantsAnotherRelaxation(EbkGraph&) { return false; }
    virtual bool MustRebuildJumpInfo(EbkGraph&) { return false; }
    virtual void NodeRemoved(EbkNode*) {}

    // Hooks of the module driver.
    virtual void ModuleBegin() {}
    virtual void BeforeJumpOptimization(const std::vector<EbkGraph*>&) {}
    virtual void AfterJumpOptimization(const std::vector<EbkGraph*>&) {}
    virtual void GraphHook(EbkGraph&) {}
    virtual void BeforeDebugInformation() {}
    virtual void OutputBegin() {}
    virtual void OutputEnd() {}
    // Whether the graph's flow, layout and clean-up state must be cleared at
    // the given point of the driver (0 to 2 per group, 3 before debug
    // information).
    virtual bool InvalidatesGraph(EbkGraph&, int) { return false; }
};

// The callback object of the cross jump over the module's functions; the
// base answers every question so that nothing is refused.
class EbkInterproceduralCrossJumpHelper {
public:
    virtual ~EbkInterproceduralCrossJumpHelper() = default;
    virtual void SequenceFound(EbkGraph&, EbkGraph&) {}
    virtual void SequenceShared(EbkGraph&, EbkGraph&) {}
    virtual bool MayShare(EbkGraph&) { return true; }
    virtual bool MayJoin(EbkGraph&, EbkGraph&, uint32_t) { return true; }
    virtual uint32_t ExtraCost(EbkGraph&) { return 0; }
    virtual void GraphChanged(EbkGraph&) {}
    virtual void Finished() {}
};

// The cross optimizations' handler and the graph clean-ups they share. The
// cross optimizations themselves are not built yet: the branch clean-up and
// the cross jumps and cross calls change nothing.
class EbkCrossCallHandler : public EbkHandlerInterface {
public:
    // The target's sizes and answers; the base reports "Must define this"
    // where only a target can answer.
    virtual uint32_t MaxJumpSize();
    // A sequence may end with the node.
    virtual bool IsCandidateEnd(EbkCodeNode& node) { return IsOutlinableNode(node, true); }
    // Appends a return of a shared subroutine; the instruction appended.
    virtual EbkInstruction* EmitReturn(EbkNodeContainer& container);
    virtual EbkInstruction* MakeLocalReturn();
    // Bytes of a call of a shared subroutine.
    virtual uint32_t CallSize(EbkGraph& graph);
    // Appends a call of the label; the instruction appended.
    virtual EbkInstruction* EmitCall(EbkNodeContainer& container, EbkGraph* subroutine,
                                     EbkLabel* label);
    virtual EbkInstruction* MakeLocalCall(EbkNodeContainer& container, EbkGraph* subroutine,
                                          EbkLabel* label);
    // The node may be taken into code shared by the cross optimizations.
    virtual bool IsOutlinableNode(EbkCodeNode&, bool) { return false; }
    virtual uint32_t ReturnSize() { return 1; }
    virtual TBtCallingConvention* SubroutineConvention() const { return nullptr; }
    virtual EbkInstruction* FcnJumpToSwitchTable(EbkNode* node);
    // Turns a call followed by a return into a jump; whether it did.
    virtual bool MakeTailJump(EbkCodeNode&, EbkCodeNode&) { return false; }

    // Not built yet: each reports no change. Branch removal runs only with
    // bit 0x80 of the function mask, the cross jump within a function only
    // with bit 0x8 and never once the module's cross optimizations started.
    bool RemoveUnneededBranches(EbkGraph& graph);
    bool IntraCrossJump(EbkGraph& graph);
    // The module-end cross jump over the graphs whose function mask has bit
    // 0x4; runs with module mask bit 0x4, the mask restricted to 0xD38F
    // meanwhile. Whether anything changed.
    bool InterproceduralCrossJump(EbkInterproceduralCrossJumpHelper& helper);
    // The module-end cross call; runs with module mask bits 0x1 and 0x2.
    void ModuleCrossCall();
    bool ModuleOptimizationsStarted() const { return moduleStarted_; }

    // Sizes every branch of the graph for the distance it spans, from its
    // shortest form up.
    bool ResolveSpans(EbkGraph& graph);

private:
    bool moduleStarted_ = false;
};

class EbkHandler {
public:
    EbkHandler();
    virtual ~EbkHandler();
    EbkHandler(const EbkHandler&) = delete;
    EbkHandler& operator=(const EbkHandler&) = delete;

    // Installing deletes the handler of that kind installed before.
    void SetInstructionHandler(EbkInstructionHandler* handler);
    void SetOptimizationHandler(EbkOptimizationHandler* handler);
    void SetCrossCallHandler(EbkCrossCallHandler* handler);
    void SetJumpOptimizeHandler(EbkGraphsJumpOptimizeHandler* handler);

    EbkInstructionHandler* InstructionHandler() const { return instructionHandler_.get(); }
    EbkOptimizationHandler* OptimizationHandler() const { return optimizationHandler_.get(); }
    EbkCrossCallHandler* CrossCallHandler() const { return crossCallHandler_.get(); }
    EbkGraphsJumpOptimizeHandler* JumpOptimizeHandler() const {
        return jumpOptimizeHandler_.get();
    }
    EbkGraphOrder& GraphOrder() const { return *graphOrder_; }
    // Holds the module's frame descriptors and backtrace records.
    BtBacktraceHandler* BacktraceHandler() const { return backtraceHandler_.get(); }
    // The backtrace values of the whole run.
    BtValueTable& ValueTable() const { return *valueTable_; }
    OgOutput* OutputGenerator() const { return outputGenerator_; }
    void SetOutputGenerator(OgOutput* output) { outputGenerator_ = output; }
    OgSegmentPart* CurrentSegmentPart() const { return currentSegmentPart_; }
    void SetCurrentSegmentPart(OgSegmentPart* part) { currentSegmentPart_ = part; }
    // The module's outline point sync nodes in order of making; a deleted
    // node leaves a null entry.
    const std::vector<EbkOutlinePointSyncNode*>& OutlinePoints() const { return outlinePoints_; }
    void AddOutlinePoint(EbkOutlinePointSyncNode* node);
    void ForgetOutlinePoint(EbkOutlinePointSyncNode* node);
    // A deleted graph's outlines, kept until the module's graphs are gone.
    void AdoptOutlines(std::vector<std::unique_ptr<EbkOutline>>& outlines);

    // The entry labels of the module's functions.
    void SetEntryLabel(PaSymbol* symbol, EbkLabel* label);
    EbkLabel* EntryLabel(PaSymbol* symbol) const;
    void ForgetEntryLabel(PaSymbol* symbol, EbkLabel* label);

    // The function's graph, owned by this driver from now on; it becomes the
    // current graph.
    EbkGraph* CreateGraph(PaSymbol* symbol, EbkFunctionInfo* functionInfo, BeSegment* segment,
                          TBeCfiResources* resources, TBtCallingConvention* convention,
                          uint32_t frameValue, BeStackUsage* stackUsage, uint8_t flag0,
                          uint8_t flag1, uint8_t flag2,
                          const std::vector<PaSymbol*>& referencedSymbols);

    // The module's end: optimizations over the grouped graphs, layout, and
    // emission; the graphs are deleted afterwards.
    void RunModule();

private:
    void EmitSwitchTables(std::vector<EbkSwitchNode*>& tables, bool marking);
    void FixBacktraceReturnPoints(const std::vector<EbkGraph*>& group);

    std::unique_ptr<EbkInstructionHandler> instructionHandler_;
    std::unique_ptr<EbkHandlerInterface> secondHandler_;
    std::unique_ptr<EbkOptimizationHandler> optimizationHandler_;
    std::unique_ptr<EbkCrossCallHandler> crossCallHandler_;
    std::unique_ptr<EbkGraphsJumpOptimizeHandler> jumpOptimizeHandler_;
    std::unique_ptr<BtBacktraceHandler> backtraceHandler_;
    std::unique_ptr<EbkGraphOrder> graphOrder_;
    std::unique_ptr<BtValueTable> valueTable_;
    OgOutput* outputGenerator_ = nullptr;
    OgSegmentPart* currentSegmentPart_ = nullptr;
    std::vector<EbkOutlinePointSyncNode*> outlinePoints_;
    // Looked up only, never walked.
    std::unordered_map<const EbkOutlinePointSyncNode*, size_t> outlinePointIndex_;
    std::vector<std::unique_ptr<EbkOutline>> adoptedOutlines_;
    // Looked up only, never walked: the order of the map does not matter.
    std::unordered_map<PaSymbol*, EbkLabel*> entryLabels_;
};
