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
class EbkSwitchTable;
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

// The policy of the cross jump over the module's functions; the base
// refuses nothing and names no host.
class EbkInterproceduralCrossJumpHelper {
public:
    // Around the search of one group of graphs (given its first graph).
    virtual void BeginGroup(EbkGraph&) {}
    virtual void EndGroup(EbkGraph&) {}
    // Whether the runs ending at the two nodes may share code.
    virtual bool MayShare(EbkCodeNode&, EbkCodeNode&) { return true; }
    // Whether a run of `bytes` bytes of the graph may join the shared graph.
    virtual bool MayMove(EbkGraph&, EbkGraph&, uint32_t) { return true; }
    // The graph after which a new shared graph goes; none: the median of
    // the graphs involved.
    virtual EbkGraph* PreferredHost(EbkGraph&, EbkGraph&) { return nullptr; }
    // Told once the shared graph is placed after its host, and once every
    // run has joined it.
    virtual void SharedGraphPlaced(EbkGraph&, EbkGraph&) {}
    virtual void SharedGraphJoined(EbkGraph&) {}
    virtual ~EbkInterproceduralCrossJumpHelper() = default;
};

// The cross optimizations' handler and the graph clean-ups they share. Its
// virtual operations are the target's seam: sizes of jumps, calls and
// returns, thresholds, the making of calls and returns, and predicates on
// instructions.
class EbkCrossCallHandler : public EbkHandlerInterface {
public:
    // The target's sizes and answers; the base reports "Must define this"
    // where only a target can answer.
    virtual uint32_t MaxJumpSize();
    // Told before two ranges are shared by a cross jump.
    virtual void WillCrossJump(EbkNode* startA, EbkNode* endA, EbkNode* startB, EbkNode* endB);
    virtual uint32_t MinSharedTailSize() { return 7; }
    virtual uint32_t MinCandidateSize() { return 5; }
    // The graph at index count/2; none for an empty list.
    virtual EbkGraph* PickMedian(const std::vector<EbkGraph*>& list);
    virtual void WillShareTail(EbkNode* a, EbkNode* b, EbkNode* c, EbkNode* d) {
        WillCrossJump(a, b, c, d);
    }
    virtual void WillRedirectTail(EbkNode*, EbkNode*, EbkNode* c, EbkNode* d) { RangeHook(c, d); }
    virtual bool IncludeCallEnds() { return true; }
    // -1: no limit.
    virtual int32_t MaxCrossCallRounds() { return -1; }
    virtual bool IsCandidateInstruction(const EbkInstruction&) { return false; }
    // A sequence may end with the node.
    virtual bool IsCandidateEnd(EbkCodeNode& node);
    // Appends a return of a shared subroutine; the instruction appended.
    virtual EbkInstruction* EmitReturn(EbkNodeContainer& container);
    virtual EbkInstruction* MakeLocalReturn();
    virtual bool UseSecondPass() { return false; }
    // Bytes of a call of a shared subroutine, measured on a call of its
    // first label (of a function: its entry label).
    virtual uint32_t CallSize(EbkGraph& graph);
    // Appends a call of the label; the instruction appended.
    virtual EbkInstruction* EmitCall(EbkNodeContainer& container, EbkGraph* subroutine,
                                     EbkLabel* label);
    virtual EbkInstruction* MakeLocalCall(EbkNodeContainer& container, EbkGraph* subroutine,
                                          EbkLabel* label);
    virtual void OnCallEmitted(EbkCodeNode&, EbkGraph*) {}
    virtual bool IsOutlinable(EbkCodeNode& node, bool strict, std::vector<EbkNode*>&) {
        return IsOutlinableNode(node, strict);
    }
    // The node may be taken into code shared by the cross optimizations.
    virtual bool IsOutlinableNode(EbkCodeNode&, bool) { return false; }
    virtual uint32_t MinGain() { return 1; }
    virtual uint32_t ReturnSize() { return 1; }
    // Whether the branch clean-up merges a call that ends a subroutine with
    // the subroutine's return; a sequence that ends in a call is then
    // charged no return.
    virtual bool MergesFinalCall() { return true; }
    virtual TBtCallingConvention* SubroutineConvention() const { return nullptr; }
    // Whether code moved into a subroutine must not be merged with the
    // return of its callers.
    virtual bool NeedsMergeBarrier(EbkNode*, EbkNode*, bool) { return false; }
    virtual EbkGraph* PickHostGraph(const std::vector<EbkGraph*>& list) {
        return PickMedian(list);
    }
    // A label the switch entry may go to instead of the code node it
    // reaches; none when it may not.
    virtual EbkLabel* FcnJumpToSwitchTable(EbkSwitchNode& node, EbkCodeNode& code);
    virtual bool IgnoresBranchSpans() { return false; }
    virtual bool MaySwitchBecomeJump(EbkSwitchNode&, EbkSwitchTable&, EbkLabel*) { return false; }
    virtual bool TryTailJump(EbkGraph&, EbkCodeNode& callNode, EbkCodeNode& returnNode) {
        return MakeTailJump(callNode, returnNode);
    }
    // Turns a call followed by a return into a jump; whether it did.
    virtual bool MakeTailJump(EbkCodeNode&, EbkCodeNode&) { return false; }
    virtual bool IsNotSmaller(const EbkCodeNode& a, const EbkCodeNode& b);
    // RemoveUnneededBranches until it changes nothing.
    virtual void RemoveUnneededBranchesRepeatedly(EbkGraph& graph);
    virtual void RangeHook(EbkNode*, EbkNode*) {}
    virtual bool InstructionsEqual(EbkGraph&, EbkGraph&, const EbkCodeNode&, const EbkCodeNode&,
                                   const EbkInstruction& a, const EbkInstruction& b);
    // The same for any two instructions InstructionsEqual holds for: a
    // handler that overrides one overrides both.
    virtual uint64_t InstructionKey(const EbkInstruction& a);
    // May throw EbkInstruction::NotImplementedLessThan.
    virtual bool InstructionLess(const EbkCodeNode& a, const EbkCodeNode& b);
    // The attached sets of the two nodes have as many entries, equal entry
    // by entry.
    virtual bool AttachedSetsEqual(const EbkCodeNode& a, const EbkCodeNode& b);

    // The unneeded-branch removal of one function (function mask bit 0x80);
    // whether it changed the graph.
    bool RemoveUnneededBranches(EbkGraph& graph);
    // The cross jump within a function (EbkCrossJump.cpp): runs that end at
    // the entries of one label, or in equal exits, are kept once. Function
    // mask bit 0x8 (with 0x80 or 0x100); never once the module's cross
    // optimizations started.
    bool IntraCrossJump(EbkGraph& graph);
    // The module-end cross jump over the graphs whose function mask has bit
    // 0x4: equal function tails of 7 bytes or more move into one shared
    // graph. Runs with module mask bit 0x4, the mask restricted to 0xD38F
    // meanwhile. Whether anything changed.
    bool InterproceduralCrossJump(EbkInterproceduralCrossJumpHelper& helper);
    // The module-end cross call (EbkCrossCall.cpp): sequences that the
    // graphs with function mask bit 0x2 repeat move into subroutines that
    // end in a return. Runs with module mask bits 0x1 and 0x2.
    void ModuleCrossCall();
    bool ModuleOptimizationsStarted() const { return moduleStarted_ != 0; }
    bool InterproceduralDone() const { return interproceduralDone_ != 0; }

    // Graph clean-ups (EbkCrossCallCleanup.cpp).
    // Merges each run of adjacent labels into its first label and drops
    // labels reached only by falling through; function mask 0x200 or 0x80.
    bool ForceRemoveLabels(EbkGraph& graph);
    // Deletes what no path from the start or from a label entered from
    // outside reaches, and jumps to the very next label; forced, or with
    // function mask 0x100 or 0x80; never twice without a change between.
    bool RemoveUnreachableCode(EbkGraph& graph, bool force);
    // Sizes every branch of the graph for the distance it spans, from its
    // shortest form up.
    bool ResolveSpans(EbkGraph& graph);
    // A function that ends by jumping to the start of the next graph of its
    // group falls through into it instead.
    bool JoinFallThroughs(std::vector<EbkGraph*>& group);
    bool JoinAllFallThroughs();
    // A source function left without code before another gets a filler.
    void MakeFillers();
    // Subroutines that no label entered from outside keeps leave the order.
    void RemoveUncalledSubroutines(std::vector<EbkGraph*>& group);
    // From a label node over single successors to the first node that is not
    // a label; "bad lab fc 1" when a label has not one successor.
    static EbkNode* SkipLabels(EbkNode* node);
    // Turns the call followed by the return into one jump; whether it did.
    bool TryTailJumpAt(EbkCodeNode& callNode, EbkCodeNode& returnNode);

    // Predicates of the clean-ups.
    static bool IsUnconditionalJump(const EbkNode* node);
    static bool IsJump(const EbkNode* node);
    // Flag 0x08 or 0x10, or an instruction that ends the flow.
    static bool EndsPath(const EbkCodeNode& node);
    // The node's jump goes to the label; the graph is invalidated.
    static void Retarget(EbkCodeNode& node, EbkLabel* label);
    // A branch takes its shortest span, anything else its byte count.
    static void RefreshSize(EbkCodeNode& node);

private:
    bool RemoveUnreachable(EbkGraph& graph);
    // Parts of the call-return merge: the outline sync nodes between the
    // call and the return, the frames of the called shared code, and the
    // outline points around the two.
    void MoveOutlineSyncNodes(EbkCodeNode& call, EbkCodeNode& ret,
                              const std::vector<EbkGraph*>& group);
    void AdjustCalledFrames(EbkCodeNode& call, const std::vector<EbkGraph*>& group);
    void MatchOutlinePoints(EbkCodeNode& call, EbkCodeNode& ret,
                            const std::vector<EbkGraph*>& group);
    // Other functions enter at the label only to jump on: they are sent on
    // directly; whether the label went.
    bool ForwardEntryLabel(EbkGraph& graph, EbkLabelNode& label, EbkCodeNode& jump,
                           const std::vector<EbkGraph*>& group, bool& changed);
    // The graphs of the group that holds the graph; empty when none does.
    std::vector<EbkGraph*> GroupList(EbkGraph& graph);

    uint8_t interproceduralDone_ = 0;
    uint8_t moduleStarted_ = 0;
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
