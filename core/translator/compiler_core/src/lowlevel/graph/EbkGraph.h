#pragma once

// The instruction graph of one function: the container of its nodes in code
// order, the control flow between them, the byte layout, and what code
// emission needs of the function. Code generators fill a graph through its
// sink interface; the low-level optimizers edit it through the operations
// below, which keep the flow-valid and layout-valid flags true to the graph.

#include "backend/BeStack.h"
#include "lowlevel/graph/EbkInstruction.h"
#include "lowlevel/graph/EbkNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

struct BeSegment;
class EbkHandler;
class EbkNodeContainer;
class PaSymbol;
class TBeCfiResources;
class TBtCallingConvention;

// What the target knows about a function, attached to its graph.
class EbkFunctionInfo {
public:
    virtual ~EbkFunctionInfo() = default;
    // True for the target's own record.
    virtual bool IsTargetInfo() const { return false; }
};

// An object that watches a graph; with none, every question is answered yes.
class EbkNodeListener {
public:
    virtual ~EbkNodeListener() = default;
    virtual bool MayBuildFlow(EbkNodeContainer&) { return true; }
    virtual void NodeInserted(EbkNode*) {}
    virtual void NodeRemoved(EbkNode*) {}
    virtual bool MayMoveNode(EbkNode*) { return true; }
};

// While installed, removed nodes are collected here instead of being deleted;
// the installer deletes them.
class EbkRemovalCollector {
public:
    std::vector<EbkNode*> nodes;
};

// A place in a container: before the node, or at the end for none.
struct EbkPosition {
    EbkNodeContainer* container = nullptr;
    EbkNode* node = nullptr;
};

// A call the function makes: the callee (none for an indirect call) and the
// stack in use in the function and passed to the call.
struct EbkCallRecord {
    PaSymbol* callee = nullptr;
    OgIdVector functionAmounts;
    OgIdVector callAmounts;
};

// Ranges of code removed from a function, and the translation of addresses
// past them.
class EbkAddressMap {
public:
    void AddRange(uint32_t start, uint32_t length);
    // The address less the removed bytes before it.
    uint32_t Translate(uint32_t address);

private:
    void Merge();
    std::vector<std::pair<uint32_t, uint32_t>> ranges_;
    bool merged_ = true;
};

class EbkGraph;

// The name table and tag of a graph's own frame descriptor.
struct EbkBacktraceFrameDescription {
    CfiNameTableRef nameTable;
    uintptr_t tag = 0;
};

class EbkNodeContainer : public EbkTransceiver {
public:
    explicit EbkNodeContainer(EbkHandler* owner);
    ~EbkNodeContainer() override;
    EbkNodeContainer(const EbkNodeContainer&) = delete;
    EbkNodeContainer& operator=(const EbkNodeContainer&) = delete;

    // The sink.
    void AddReferencedGraph(EbkGraph*) override {}
    void InsertNode(EbkNode* node) override;
    EbkNode* SendInstruction(EbkInstruction* instruction) override;
    EbkNode* NewLabelNode(EbkLabel* label) override;
    EbkNode* NewSwitchNode(const BeSwitchTable& description, uintptr_t creator, bool outside,
                           EbkLabel* tableLabel, uint32_t size, BeSegment* segment,
                           bool emitAfter) override;
    EbkNode* NewStatementSyncNode(DiSyncInfo* info, EbkOutline* outline) override;
    EbkNode* NewCallPointSyncNode(DiSyncInfo* info, EbkOutline* outline) override;
    EbkNode* NewReturnPointSyncNode(DiSyncInfo* info, EbkOutline* outline) override;
    EbkNode* CopyOutlineCallPointSyncNode(const EbkNode* node) override;
    EbkNode* NewOutlineCallPointSyncNode(const std::vector<EbkOutline*>& outlines,
                                         EbkOutline* outline) override;
    EbkNode* CopyOutlineReturnPointSyncNode(const EbkNode* node) override;
    EbkNode* NewOutlineReturnPointSyncNode(const std::vector<EbkOutline*>& outlines,
                                           EbkOutline* outline) override;
    EbkNode* CopyBacktraceReturnPointSyncNode(const EbkNode* node) override;
    EbkNode* NewBacktraceReturnPointSyncNode(EbkLabel* callSite) override;
    EbkNode* NewPadNode(uint32_t alignment) override;
    EbkNode* NewCommentNode(const std::string& text) override;
    // The node before the insertion point, or the last node.
    EbkNode* LastNode() override;
    // Attaches the list to the last node when it is a code node.
    void AddLastAnnotation(const BtTransferList& list, int32_t index) override;
    // The last node, when it is a code node, gets a copy of the map.
    void SetLastAnnotation(const EbkAttachedSetHandle& set, int32_t index) override;

    virtual EbkGraph* AsGraph() { return nullptr; }
    virtual EbkNodeContainer* AsNodeContainerOld() { return nullptr; }

    // Editing.
    void StartPatching(EbkPosition position);
    // Before the node, or after it (the first node for none).
    void StartPatchingAt(EbkNode* node, bool before);
    void EndPatching();
    bool IsPatching() const { return patching_ != 0; }
    void RemoveNode(EbkNode* node);
    // Removes the node with its flows; a keep-flow graph joins the flow
    // around a straight-line node, or rebuilds its flow.
    void DeleteNode(EbkNode* node);
    void DeleteNodeQuietly(EbkNode* node);
    // The debug records after a code node that is deleted go to a neighbour.
    void KeepRecordsAfter(EbkNode* node);
    // Moves first..last so that they stand after `after` in this container
    // (at the front for none).
    void MoveRangeAfter(EbkNode* first, EbkNode* last, EbkNode* after);
    // Moves the nodes from `from` up to, not including, `to` before the
    // destination.
    void MoveNodes(EbkPosition from, EbkPosition to, EbkPosition destination);
    void MoveNode(EbkNode* node, EbkNodeContainer* destination, EbkNode* before);
    void MoveNodeAfter(EbkNode* node, EbkNode* after);
    // Inserts a node of no container after `after` (at the front for none).
    void InsertNodeAfter(EbkNode* node, EbkNode* after);

    EbkNode* First() const { return first_; }
    EbkNode* Last() const { return last_; }
    uint32_t NodeCount() const { return nodeCount_; }
    EbkHandler* Owner() const { return owner_; }

    // The outlines of the function in creation order; the first is made on
    // demand.
    EbkOutline* NewOutline();
    EbkOutline* FirstOutline();
    const std::vector<std::unique_ptr<EbkOutline>>& Outlines();

    void AddListener(EbkNodeListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(EbkNodeListener* listener);
    void SetRemovalCollector(EbkRemovalCollector* collector) { removalCollector_ = collector; }

    // Clears flow valid, layout valid and the clean-up state.
    void Invalidate();
    bool FlowValid() const { return flowValid_ != 0; }
    bool LayoutValid() const { return layoutValid_ != 0; }
    uint32_t cleanupState = 0;
    // While raised, DeleteNode keeps the flow consistent.
    void RaiseKeepFlow() {
        ++keepFlow_;
        SettleAddresses();
        flowExact_ = 0;
    }
    void LowerKeepFlow() {
        if (keepFlow_)
            --keepFlow_;
        SettleAddresses();
        flowExact_ = 0;
    }
    uint16_t KeepFlow() const { return keepFlow_; }
    // The flows are about to differ from those the full build gives.
    void NoteFlowEdit() { flowExact_ = 0; }
    // A code node of the container, of the given size, is about to get
    // another instruction.
    void NoteNodeChange(EbkCodeNode* node, uint32_t size);
    // Gives the object nodes the addresses that the last build of the flows
    // would have set (see addressesPending_).
    void SettleAddresses();

protected:
    void Unlink(EbkNode* node);
    EbkNode* Insert(EbkNode* node);
    EbkNode* InsertionPointNode() const { return insertionPoint_; }
    bool HasOutline(const EbkOutline* outline) const;

    EbkRemovalCollector* removalCollector_ = nullptr;
    std::vector<EbkNodeListener*> listeners_;
    EbkNode* first_ = nullptr;
    EbkNode* last_ = nullptr;
    uint8_t patching_ = 0;
    std::vector<std::unique_ptr<EbkOutline>> outlines_;
    // The same outlines for the membership test of every inserted sync node.
    std::unordered_set<const EbkOutline*> outlineSet_;
    EbkHandler* owner_;
    uint32_t nodeCount_ = 0;
    uint8_t flowValid_ = 0;
    uint8_t layoutValid_ = 0;
    EbkNodeContainer* insertionContainer_;
    EbkNode* insertionPoint_ = nullptr;
    // Nonzero: DeleteNode keeps the flow consistent.
    uint16_t keepFlow_ = 0;
    // Nonzero while every node goes: no debug record moves to a neighbour.
    uint8_t deletingAll_ = 0;
    // A deletion from a keep-flow graph builds all flows and addresses
    // anew. While the flows are exact, those the full build gives but for
    // the code node `changedNode_` that got another instruction and the
    // code node `insertedNode_` that has no flows yet, a deletion brings
    // only those flows and the ones at the deleted node to what the build
    // would give.
    uint8_t flowExact_ = 0;
    EbkCodeNode* changedNode_ = nullptr;
    EbkCodeNode* insertedNode_ = nullptr;
    // The addresses such a deletion would have set are set only when
    // asked for: they follow the node list and sizes of that moment, which
    // differ from the present ones by at most a node inserted since and a
    // node that got another size since (with its size of then).
    uint8_t addressesPending_ = 0;
    EbkNode* addedSince_ = nullptr;
    EbkNode* resizedSince_ = nullptr;
    uint32_t sizeThen_ = 0;

    friend class EbkGraph;
};

class EbkNodeContainerOld : public EbkNodeContainer {
public:
    using EbkNodeContainer::EbkNodeContainer;
    EbkNodeContainer* AsNodeContainerOld() override { return this; }
};

class EbkGraph : public EbkNodeContainerOld {
public:
    // Carries the frame mapping of one transfer of code between graphs.
    class ThreadHandler;

    // A function graph; it owns the function information and the stack-usage
    // record, and its entry label is named by the function's output label.
    // The call-frame resources and the backtrace convention give the name
    // table and tag of the function's own frame descriptor.
    EbkGraph(EbkHandler* owner, PaSymbol* symbol, EbkFunctionInfo* functionInfo,
             BeSegment* segment, TBeCfiResources* resources, TBtCallingConvention* convention,
             uint32_t frameValue, BeStackUsage* stackUsage, uint8_t flag0, uint8_t flag1,
             uint8_t flag2, const std::vector<PaSymbol*>& referencedSymbols);
    // A subroutine graph made by outlining or cross jump: "?Subroutine" and a
    // counter; owner, segment, frame value, flags and mask come from the
    // parent. It has a frame descriptor of its own only when a description
    // is given.
    EbkGraph(EbkGraph& parent, uint32_t subroutine,
             const EbkBacktraceFrameDescription* description = nullptr);
    ~EbkGraph() override;

    // Makes a subroutine graph and completes it (done, flow built).
    static EbkGraph* NewSubroutineGraph(EbkGraph& parent, uint32_t subroutine,
                                        const EbkBacktraceFrameDescription* description = nullptr);

    EbkGraph* AsGraph() override { return this; }
    void AddReferencedGraph(EbkGraph* graph) override;
    void RemoveReferencedGraph(EbkGraph* graph);
    void AddCallRecord(const CgAddress& callee, const BeStackUsage& usage) override;

    // Ends the function's generation: builds the flow; the flag, else the
    // optimization handler's verdict.
    bool SetDone(bool flag);
    // Builds the flows of all nodes; with setAddresses, the addresses from 0.
    void BuildFlow(bool setAddresses);
    // A node put where a run of nodes was taken out (whose flows went with
    // them) gets the flows the full build gives it, to and from its
    // neighbours; `before` orders two nodes of the graph.
    void LinkInPlace(EbkObjectNode& node,
                     const std::function<bool(const EbkNode*, const EbkNode*)>& before);
    // After a deletion from exact flows (`previous` was the object node
    // before a deleted object node, else none): brings the flows to those
    // the full build gives where that needs no search; whether it did.
    bool KeepFlowAfterDeletion(EbkObjectNode* previous);
    // Lays the function out from `start` rounded up to its alignment;
    // returns the end address.
    uint32_t Layout(uint32_t start);
    uint32_t LayoutEnd(uint32_t start) { return Layout(start); }

    // Code emission (EbkGraphEmit.cpp).
    bool RemovePaddings(class EbkInstructionHandler& handler);
    uint32_t GenerateCode(EbkHandler& context);
    static bool FallsThrough(const EbkGraph& graph);
    void EmitSwitchTable(EbkHandler& context, EbkSwitchNode& node, bool continued);

    const std::string& Name() const { return name_; }
    bool IsSubroutine() const { return subroutine_ != 0; }
    PaSymbol* FunctionSymbol() const { return symbol_; }
    EbkFunctionInfo* FunctionInfo() const { return functionInfo_.get(); }
    EbkLabel* EntryLabel() const { return entryLabel_.get(); }
    BeSegment* Segment() const { return segment_; }
    uint16_t Alignment() const { return alignment_; }
    BeStackUsage* StackUsage() const { return stackUsage_.get(); }
    const std::vector<EbkGraph*>& ReferencedGraphs() const { return referencedGraphs_; }
    const std::vector<PaSymbol*>& ReferencedSymbols() const { return referencedSymbols_; }
    const std::vector<EbkCallRecord>& CallRecords() const { return callRecords_; }
    uint32_t StartAddress() const { return startAddress_; }
    uint32_t EndAddress() const {
        const_cast<EbkGraph*>(this)->SettleAddresses();
        return endAddress_;
    }
    uint8_t Flag(int i) const { return flags_[i]; }
    void SetFlag(int i, uint8_t value) { flags_[i] = value; }
    uint32_t FrameValue() const { return frameValue_; }
    bool IsDone() const { return done_ != 0; }
    EbkAddressMap& AddressMap() { return addressMap_; }
    // The graph's own frame descriptor: always one for a function.
    const EbkFrameDescriptor* BacktraceFrameData() const { return frameData_; }
    uint32_t SubroutineValue() const { return subroutine_; }

    uint32_t optimizationMask = 0;
    uint8_t outsideTablesFollow = 0;
    uint8_t hasOutsideTables = 0;
    uint8_t mergeBarrier = 0;
    // Shared code that cross call made (it is called, not jumped into).
    uint8_t crossCallSubroutine = 0;

    // The graph being created, generated or emitted.
    static EbkGraph* Current;

private:
    friend class EbkNodeContainer;
    void DeleteAllNodes();

    std::string name_;
    uint32_t subroutine_ = 0;
    std::unique_ptr<EbkFunctionInfo> functionInfo_;
    std::vector<EbkGraph*> referencedGraphs_;
    std::vector<PaSymbol*> referencedSymbols_;
    std::vector<EbkCallRecord> callRecords_;
    PaSymbol* symbol_ = nullptr;
    std::unique_ptr<EbkLabel> entryLabel_;
    BeSegment* segment_ = nullptr;
    uint16_t alignment_ = 1;
    uint32_t frameValue_ = 0;
    uint8_t flags_[3] = {0, 0, 0};
    std::unique_ptr<BeStackUsage> stackUsage_;
    uint8_t done_ = 0;
    uint32_t endAddress_ = 0;
    uint32_t startAddress_ = 0;
    const EbkFrameDescriptor* frameData_ = nullptr;
    EbkAddressMap addressMap_;
};

// The graph that holds the node; none and an internal error when its
// container is not a graph.
EbkGraph* ContainingGraph(const EbkNode* node);
EbkGraph* ContainingGraph(EbkNodeContainer* container);

// Before emission: every label with flag 0x04 gets a name made from the
// function's name; every switch table's label gets its "<Jumptable for "
// name.
void NameFlaggedLabels(EbkGraph& graph);
void NameSwitchTableLabels(EbkGraph& graph);

// Adds 0x200 when 0x80 or 0x8 is set, and 0x100 when 0x80 is set.
uint32_t NormalizeOptimizationMask(uint32_t mask);
