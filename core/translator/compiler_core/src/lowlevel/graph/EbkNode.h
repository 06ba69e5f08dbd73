#pragma once

// The nodes of a function's instruction graph: a doubly linked list held by
// the graph (EbkGraph), in code order. Object nodes stand for bytes of the
// code (instructions, labels, switch tables, alignment requests); sync nodes
// carry debug and backtrace information, comment nodes listing text. Every
// node also carries its control flow: the nodes control passes to and comes
// from, in the order the flows were added.

#include "cfi/BtTransferList.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkLabel.h"
#include "optimizer/SsValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BeSegment;
class BtBacktraceOutput;
class DiSyncInfo;
class EbkCodeNode;
class EbkCommentNode;
class EbkGraph;
class EbkHandler;
class EbkInstruction;
class EbkLabelNode;
class EbkNode;
class EbkNodeContainer;
class EbkObjectNode;
class EbkPadNode;
class EbkSwitchNode;
class EbkSyncNode;
class EbkSyncWithOutlineNode;
class EbkStatementSyncNode;
class EbkCallPointSyncNode;
class EbkReturnPointSyncNode;
class EbkOutlinePointSyncNode;
class EbkOutlineCallPointSyncNode;
class EbkOutlineReturnPointSyncNode;
class EbkBacktraceReturnPointSyncNode;

// A stretch of code whose debug information is kept as one unit: the graph
// that made it and a module-wide number.
class EbkOutline {
public:
    EbkOutline(EbkGraph* graph, uint32_t number) : graph(graph), number(number) {}
    EbkGraph* graph;
    uint32_t number;
};

// A switch jump table: one label per case and the default last, the case
// values, and where the table goes.
class EbkSwitchTable {
public:
    EbkSwitchTable();
    ~EbkSwitchTable();
    EbkSwitchTable(const EbkSwitchTable&) = delete;
    EbkSwitchTable& operator=(const EbkSwitchTable&) = delete;

    uint32_t LabelCount() const { return static_cast<uint32_t>(labels.size()); }

    std::vector<EbkLabel*> labels;
    std::vector<SsValue> values;
    // The code generator's object through which the entries are written.
    uintptr_t creator = 0;
    // The table's own label (owned); none until needed.
    std::unique_ptr<EbkLabel> label;
    uint8_t outside = 0;
    uint32_t insideSize = 0;
    uint32_t outsideSize = 0;
    // Nonzero: the size of an outside table is not checked.
    uint32_t skipSizeCheck = 0;
    BeSegment* segment = nullptr;
    // Nonzero: an outside table is emitted right after its function.
    uint32_t emitAfter = 0;
};

// The successors or predecessors of a node. An array grows and shrinks to
// the capacity its count needs (0, 2, 16, 64, ... entries); a fixed list keeps
// two entries and never grows.
class EbkFlowList {
public:
    EbkFlowList() = default;
    ~EbkFlowList() { Free(); }
    EbkFlowList(const EbkFlowList&) = delete;
    EbkFlowList& operator=(const EbkFlowList&) = delete;

    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    EbkNode* At(uint32_t i) const { return Items()[i]; }
    bool Contains(const EbkNode* node) const;
    int32_t IndexOf(const EbkNode* node) const;

    // The capacity for n entries; 0 and an internal error beyond the largest.
    static uint32_t ActualAllocated(uint32_t n);

private:
    friend class EbkNode;
    // Up to this many entries live in the list itself: most nodes have one
    // or two flows each way, and a heap block for them cost more than they.
    static constexpr uint32_t kInline = 2;
    EbkNode** Items() { return capacity_ > kInline ? heap_ : inline_; }
    EbkNode* const* Items() const { return capacity_ > kInline ? heap_ : inline_; }
    void Resize(uint32_t newCount);
    void Free();

    union {
        EbkNode* inline_[kInline] = {nullptr, nullptr};
        EbkNode** heap_;
    };
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

#define EBK_NODE_CASTS(Type, Name)                                                             \
    virtual const Type* Name() const { return nullptr; }                                       \
    virtual Type* Name() { return nullptr; }
#define EBK_NODE_CAST_SELF(Type, Name)                                                         \
    const Type* Name() const override { return this; }                                        \
    Type* Name() override { return this; }

class EbkNode {
public:
    EbkNode();
    virtual ~EbkNode();
    EbkNode(const EbkNode&) = delete;
    EbkNode& operator=(const EbkNode&) = delete;

    EBK_NODE_CASTS(EbkObjectNode, AsObjectNode)
    EBK_NODE_CASTS(EbkCodeNode, AsCodeNode)
    EBK_NODE_CASTS(EbkLabelNode, AsLabelNode)
    EBK_NODE_CASTS(EbkSwitchNode, AsSwitchNode)
    EBK_NODE_CASTS(EbkSyncNode, AsSyncNode)
    EBK_NODE_CASTS(EbkSyncWithOutlineNode, AsSyncWithOutlineNode)
    EBK_NODE_CASTS(EbkStatementSyncNode, AsStatementSyncNode)
    EBK_NODE_CASTS(EbkCallPointSyncNode, AsCallPointSyncNode)
    EBK_NODE_CASTS(EbkReturnPointSyncNode, AsReturnPointSyncNode)
    EBK_NODE_CASTS(EbkOutlinePointSyncNode, AsOutlinePointSyncNode)
    EBK_NODE_CASTS(EbkOutlineCallPointSyncNode, AsOutlineCallPointSyncNode)
    EBK_NODE_CASTS(EbkOutlineReturnPointSyncNode, AsOutlineReturnPointSyncNode)
    EBK_NODE_CASTS(EbkBacktraceReturnPointSyncNode, AsBacktraceReturnPointSyncNode)
    EBK_NODE_CASTS(EbkPadNode, AsPadNode)
    EBK_NODE_CASTS(EbkCommentNode, AsCommentNode)

    // Adds the flow this -> to (nothing for none or a flow already there).
    virtual void AddFlow(EbkNode* to);
    // Removes the flow this -> to; the other flows keep their order.
    virtual void RemoveFlow(EbkNode* to);
    // A copy without flows and without container; none for abstract kinds.
    virtual EbkNode* Clone() const { return nullptr; }
    virtual void ClearFlows();

    EbkNodeContainer* Container() const { return container_; }
    EbkNode* Next() const { return next_; }
    EbkNode* Previous() const { return previous_; }
    const EbkFlowList& Successors() const { return successors_; }
    const EbkFlowList& Predecessors() const { return predecessors_; }
    uint32_t SuccessorCount() const { return successors_.Count(); }
    uint32_t PredecessorCount() const { return predecessors_.Count(); }
    EbkNode* Successor(uint32_t i) const { return successors_.At(i); }
    EbkNode* Predecessor(uint32_t i) const { return predecessors_.At(i); }

    // Adds the flow without looking for it among the target's predecessors:
    // for the flow builder, which starts from cleared flows.
    void LinkFlow(EbkNode* to);
    // The same for a flow the caller knows is not there yet.
    void LinkNewFlow(EbkNode* to);
    // A new flow placed at the given indices of this node's successors and
    // the target's predecessors (the ends when beyond them).
    void LinkFlowAt(EbkNode* to, uint32_t successorIndex, uint32_t predecessorIndex);

    // The address of an object node (its size in *size); for any other node
    // the end of the nearest object node before it, else the graph's start.
    static uint32_t NodeAddress(const EbkNode* node, uint32_t* size);
    // The byte distance a branch at `from` spans to `to`: forward from the
    // branch's end, backward from its start to the end of the target.
    static int32_t Distance(const EbkNode* from, const EbkNode* to, bool& backward);
    static int32_t DistanceToGraph(const EbkNode* from, const EbkGraph& graph, bool& backward);
    static int32_t DistanceToAddress(const EbkNode* from, uint32_t address, bool& backward);
    // The smallest span of the branch that reaches the target.
    static int RequiredSpan(const EbkCodeNode& node, const EbkNode* target);
    static EbkObjectNode* PreviousObjectNode(const EbkNode* node);
    static EbkObjectNode* ThisOrNextObjectNode(EbkNode* node);
    static EbkObjectNode* NextObjectNode(const EbkNode* node);
    static bool IsRedirectableBranch(const EbkCodeNode& node);
    static bool BranchesCovered(const EbkCodeNode& node, const EbkCodeNode& other);

    // Creation order: orders nodes without looking at addresses.
    const uint32_t serial;

private:
    // Next to the serial, in the padding after it: nodes are many.
    bool fixedFlows_ = false;

protected:
    // Code nodes: two entries each, at most two successors and one
    // predecessor.
    void UseFixedFlows();
    void ResetFlowCounts();
    // Tells the containers of this node and of `to` that a flow changed.
    void NoteFlowEdit(const EbkNode* to);

private:
    friend class EbkNodeContainer;
    bool CanAddSuccessor();
    bool CanAddPredecessor();
    static void Append(EbkFlowList& list, EbkNode* node);
    static void InsertAt(EbkFlowList& list, uint32_t index, EbkNode* node);
    void Erase(EbkFlowList& list, uint32_t index);

    EbkNodeContainer* container_ = nullptr;
    EbkNode* next_ = nullptr;
    EbkNode* previous_ = nullptr;
    EbkFlowList successors_;
    EbkFlowList predecessors_;
};

// A node that occupies bytes (possibly none) of the code.
class EbkObjectNode : public EbkNode {
public:
    EBK_NODE_CAST_SELF(EbkObjectNode, AsObjectNode)
    virtual uint32_t Size() const = 0;

    uint32_t address = 0;
    // Fences off nodes that cross call has already taken.
    uint8_t mark = 0;
};

class EbkCodeNode : public EbkObjectNode {
public:
    enum Flags : uint32_t {
        // The instruction transfers control to another function: no flow is
        // built for its branch or call.
        kInterprocedural = 0x01,
        // Control does not continue after the node.
        kNoReturn = 0x08,
        // The node ends a path of the function.
        kPathEnd = 0x10,
        // With kInterprocedural: a call of a shared sequence.
        kCrossCall = 0x20,
        // A backtrace row ends after the node.
        kRowEnd = 0x80,
    };

    // Takes the instruction; the size is its byte count.
    explicit EbkCodeNode(EbkInstruction* instruction);
    ~EbkCodeNode() override;
    EBK_NODE_CAST_SELF(EbkCodeNode, AsCodeNode)
    EbkNode* Clone() const override;
    void ClearFlows() override;
    uint32_t Size() const override { return byteSize; }

    EbkInstruction* Instruction() const { return instruction_.get(); }
    // Replaces the instruction and refreshes the size; a new size invalidates
    // the graph.
    void SetInstruction(EbkInstruction* instruction);
    // Joins the other node into this one: the handler may merge the two
    // instructions; this node takes over the other's flags 0x20, 0x10, 0x08
    // and its mark.
    void MergeCodeNode(const EbkCodeNode& other);
    bool IsInterprocedural() const { return (flags & kInterprocedural) != 0; }

    // The backtrace transfers of the node's successor edges (0: the
    // fall-through), one map from frame descriptor to transfer list per edge.
    // Unless the list is empty, it becomes the first entry of the edge's map
    // (the default entry when the map has one or is empty).
    void AddToAttachedSet(const BtTransferList& list, int32_t index);
    uint32_t GetAttachedSetCount() const { return static_cast<uint32_t>(attachedSets_.size()); }
    // None beyond the node's maps.
    const EbkAttachedSet* GetAttachedSet(uint32_t index) const;
    EbkAttachedSet* MutableAttachedSet(uint32_t index) {
        return index < attachedSets_.size() ? &attachedSets_[index] : nullptr;
    }
    // An owned copy; none beyond the node's maps.
    EbkAttachedSetHandle CopyAttachedSet(uint32_t index) const;
    // A copy of the edge's list for the descriptor (the default's when the
    // map does not list it); empty when there is none.
    BtTransferList FindInAttachedSet(int32_t index,
                                     const EbkFrameDescriptor* descriptor = nullptr) const;
    // A map: the edge's map becomes a copy of it (the maps grow as needed);
    // none: the edge's map, when there is one, is emptied.
    void SetAttachedSet(const EbkAttachedSetHandle& set, uint32_t index);
    void ReplaceAttachedSet(const EbkAttachedSet& set, uint32_t index);
    // The later maps move up one place.
    void EraseAttachedSet(uint32_t index);
    // Every key of a maps in b to an equal list.
    static bool AttachedSetsEqual(const EbkAttachedSet& a, const EbkAttachedSet& b) {
        return a.EqualsIn(b);
    }

    uint32_t flags = 0;
    uint32_t byteSize = 0;

private:
    std::unique_ptr<EbkInstruction> instruction_;
    std::vector<EbkAttachedSet> attachedSets_;
};

class EbkLabelNode : public EbkObjectNode {
public:
    // Places the label (a new one, owned, when none is given); the label's
    // flags and entry graph are reset, its name object kept.
    explicit EbkLabelNode(EbkLabel* label = nullptr);
    ~EbkLabelNode() override;
    EBK_NODE_CAST_SELF(EbkLabelNode, AsLabelNode)
    EbkNode* Clone() const override;
    uint32_t Size() const override { return 0; }

    EbkLabel* Label() const { return label_; }

    uint32_t alignment = 1;
    std::vector<EbkOutline*> outlines;
    // For an entry of shared code (label flag 0x04): the frames of the code
    // that reaches it.
    EbkFrameDescriptorSet frameSet;

private:
    EbkLabel* label_;
    std::unique_ptr<EbkLabel> ownLabel_;
};

class EbkSwitchNode : public EbkObjectNode {
public:
    // Takes the table; its label becomes a switch table's label. A clone has
    // no table.
    explicit EbkSwitchNode(EbkSwitchTable* table);
    ~EbkSwitchNode() override;
    EBK_NODE_CAST_SELF(EbkSwitchNode, AsSwitchNode)
    EbkNode* Clone() const override;
    uint32_t Size() const override;

    EbkSwitchTable* Table() const { return table_.get(); }
    bool IsOutside() const { return table_ && table_->outside; }

    uint32_t alignment = 1;

private:
    std::unique_ptr<EbkSwitchTable> table_;
};

class EbkPadNode : public EbkObjectNode {
public:
    explicit EbkPadNode(uint32_t alignment) : alignment(alignment) {}
    EBK_NODE_CAST_SELF(EbkPadNode, AsPadNode)
    EbkNode* Clone() const override;
    uint32_t Size() const override { return alignment; }

    uint32_t alignment;
};

class EbkCommentNode : public EbkNode {
public:
    explicit EbkCommentNode(std::string text) : text(std::move(text)) {}
    EBK_NODE_CAST_SELF(EbkCommentNode, AsCommentNode)
    EbkNode* Clone() const override { return new EbkCommentNode(text); }

    std::string text;
};

// A point of the code for the debug and backtrace information; owns its
// debug information record.
class EbkSyncNode : public EbkNode {
public:
    explicit EbkSyncNode(DiSyncInfo* info);
    ~EbkSyncNode() override;
    EBK_NODE_CAST_SELF(EbkSyncNode, AsSyncNode)
    virtual bool BindsToNext() const { return false; }
    virtual bool BindsToPrevious() const { return false; }

    DiSyncInfo* Info() const { return info_.get(); }
    // Takes the record over; the one held before goes.
    void SetInfo(DiSyncInfo* info);
    // A copy of the debug information; none without.
    DiSyncInfo* CloneInfo() const;

private:
    std::unique_ptr<DiSyncInfo> info_;
};

// The point where a call returns, for the backtrace tables.
class EbkBacktraceReturnPointSyncNode : public EbkSyncNode {
public:
    explicit EbkBacktraceReturnPointSyncNode(EbkLabel* callSite)
        : EbkSyncNode(nullptr), callSite(callSite) {}
    EBK_NODE_CAST_SELF(EbkBacktraceReturnPointSyncNode, AsBacktraceReturnPointSyncNode)
    EbkNode* Clone() const override;
    bool BindsToNext() const override { return true; }

    EbkLabel* callSite;
    // Set together: what the backtrace tables place after the next
    // instruction (owned by the backtrace handler).
    BtBacktraceOutput* backtraceOutput = nullptr;
    uint8_t hasOutput = 0;
    // The label after the call that the backtrace tables name.
    OgAsmLabel* returnLabel = nullptr;
};

class EbkSyncWithOutlineNode : public EbkSyncNode {
public:
    EbkSyncWithOutlineNode(DiSyncInfo* info, EbkOutline* outline)
        : EbkSyncNode(info), outline(outline) {}
    EBK_NODE_CAST_SELF(EbkSyncWithOutlineNode, AsSyncWithOutlineNode)
    // A statement sync node with a copy of this node's debug information and
    // outline, inserted directly after `after` in this node's graph.
    EbkStatementSyncNode* InsertStatementAfter(EbkNode* after);

    EbkOutline* outline;
};

class EbkStatementSyncNode : public EbkSyncWithOutlineNode {
public:
    using EbkSyncWithOutlineNode::EbkSyncWithOutlineNode;
    EBK_NODE_CAST_SELF(EbkStatementSyncNode, AsStatementSyncNode)
    EbkNode* Clone() const override;

    uint32_t value = 0;
};

class EbkCallPointSyncNode : public EbkSyncWithOutlineNode {
public:
    using EbkSyncWithOutlineNode::EbkSyncWithOutlineNode;
    EBK_NODE_CAST_SELF(EbkCallPointSyncNode, AsCallPointSyncNode)
    EbkNode* Clone() const override;
    bool BindsToNext() const override { return true; }
};

class EbkReturnPointSyncNode : public EbkSyncWithOutlineNode {
public:
    using EbkSyncWithOutlineNode::EbkSyncWithOutlineNode;
    EBK_NODE_CAST_SELF(EbkReturnPointSyncNode, AsReturnPointSyncNode)
    EbkNode* Clone() const override;
    bool BindsToPrevious() const override { return true; }
};

// An outline boundary: the outlines it enters or leaves.
class EbkOutlinePointSyncNode : public EbkSyncWithOutlineNode {
public:
    EbkOutlinePointSyncNode(const std::vector<EbkOutline*>& outlines, EbkOutline* outline)
        : EbkSyncWithOutlineNode(nullptr, outline), outlines(outlines) {}
    // Leaves the module's list of outline points.
    ~EbkOutlinePointSyncNode() override;
    EBK_NODE_CAST_SELF(EbkOutlinePointSyncNode, AsOutlinePointSyncNode)
    bool BindsToNext() const override { return true; }
    // Same kind, same outline, same set of outlines.
    bool IsSameOutlinePoint(const EbkOutlinePointSyncNode& other) const;

    std::vector<EbkOutline*> outlines;
    // The driver whose list of outline points holds the node.
    EbkHandler* registry = nullptr;
};

class EbkOutlineCallPointSyncNode : public EbkOutlinePointSyncNode {
public:
    using EbkOutlinePointSyncNode::EbkOutlinePointSyncNode;
    EBK_NODE_CAST_SELF(EbkOutlineCallPointSyncNode, AsOutlineCallPointSyncNode)
    EbkNode* Clone() const override;
};

class EbkOutlineReturnPointSyncNode : public EbkOutlinePointSyncNode {
public:
    using EbkOutlinePointSyncNode::EbkOutlinePointSyncNode;
    EBK_NODE_CAST_SELF(EbkOutlineReturnPointSyncNode, AsOutlineReturnPointSyncNode)
    EbkNode* Clone() const override;

    // The label to which the shared code returns, once known.
    EbkLabel* returnLabel = nullptr;
};

void AddToFrameSet(EbkLabelNode& node, const EbkFrameDescriptor* descriptor);
void ClearFrameSet(EbkLabelNode& node);

#undef EBK_NODE_CASTS
#undef EBK_NODE_CAST_SELF
