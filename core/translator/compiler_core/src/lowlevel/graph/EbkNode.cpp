/*
 * Keeps the nodes of the instruction graph linked by control flow, measures the distances between
 * them and defines how the node kinds are copied. Each flow is stored twice, in the successor list
 * of its source and the predecessor list of its target, and the link and remove methods change
 * both sides together after their checks have passed. Edits are announced to the containers
 * beforehand, while address queries first let the container settle its addresses. Clones carry a
 * node's own data but no flows, and they get serials of their own.
 */
#include "lowlevel/graph/EbkNode.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkInstruction.h"
#include "parser/DiSyncInfo.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {
void Internal(const char* place, const char* text) {
    MsConsole::Instance().ReportInternalError(place, text);
}
} // namespace

// --- Switch tables ------------------------------------------------------------

EbkSwitchTable::EbkSwitchTable() = default;
EbkSwitchTable::~EbkSwitchTable() = default;

// --- Flow lists ---------------------------------------------------------------

uint32_t EbkFlowList::ActualAllocated(uint32_t n) {
    // Capacities grow in these steps: 1 or 2 entries get 2 slots, 3 get 16 and 17 get 64. Beyond
    // the last step the error is reported and 0 returned, which callers take as "cannot grow".
    static const uint32_t kSteps[] = {2, 16, 64, 256, 1024, 8192, 65536, 524288};
    if (n == 0)
        return 0;
    for (uint32_t step : kSteps)
        if (n <= step)
            return step;
    Internal("EbkNode::ActualAllocated", "too large number");
    return 0;
}

bool EbkFlowList::Contains(const EbkNode* node) const {
    return IndexOf(node) >= 0;
}

int32_t EbkFlowList::IndexOf(const EbkNode* node) const {
    for (uint32_t i = 0; i < count_; ++i)
        if (Items()[i] == node)
            return static_cast<int32_t>(i);
    return -1;
}

// Adjusts the capacity only and leaves count_ alone, so Append raises the count after this call
// and Erase lowers it before. Nothing moves while the count stays within one step: going from 16
// entries to 3 keeps the same array.
void EbkFlowList::Resize(uint32_t newCount) {
    uint32_t capacity = ActualAllocated(newCount);
    // A zero capacity for a nonzero count means the request was too large; the list then stays as
    // it was.
    if (capacity == capacity_ || (capacity == 0 && newCount != 0))
        return;
    uint32_t kept = std::min(count_, capacity);
    // Entries returning to inline storage wait in this local array, so the heap array can be read
    // and freed before inline_ is written. Dropping from 3 entries to 2, for example, goes from 16
    // slots to 2 and takes this way.
    EbkNode* moved[kInline] = {nullptr, nullptr};
    EbkNode** to = capacity > kInline ? new EbkNode*[capacity] : moved;
    std::copy_n(Items(), kept, to);
    if (capacity_ > kInline)
        delete[] heap_;
    if (capacity > kInline) {
        heap_ = to;
    } else {
        inline_[0] = moved[0];
        inline_[1] = moved[1];
    }
    capacity_ = capacity;
}

void EbkFlowList::Free() {
    if (capacity_ > kInline)
        delete[] heap_;
    // With the capacity back at 0, the next Append allocates afresh.
    inline_[0] = inline_[1] = nullptr;
    count_ = 0;
    capacity_ = 0;
}

// --- Nodes --------------------------------------------------------------------

namespace {
uint32_t NextNodeSerial() {
    static uint32_t serial = 0;
    return serial++;
}
} // namespace

EbkNode::EbkNode() : serial(NextNodeSerial()) {}
EbkNode::~EbkNode() = default;

// Both lists get their two slots now, and Erase no longer shrinks them. From here on the limits in
// CanAddSuccessor and CanAddPredecessor apply, so Append has no need to grow these lists.
void EbkNode::UseFixedFlows() {
    fixedFlows_ = true;
    for (EbkFlowList* list : {&successors_, &predecessors_})
        list->Resize(2);
}

bool EbkNode::CanAddSuccessor() {
    if (fixedFlows_) {
        if (successors_.count_ >= 2) {
            Internal("EbkNode::ReallocFlowIncTo", "too many 'to' code flows");
            return false;
        }
        return true;
    }
    return EbkFlowList::ActualAllocated(successors_.count_ + 1) != 0;
}

bool EbkNode::CanAddPredecessor() {
    if (fixedFlows_) {
        // One predecessor is the limit here, although the array has two slots; a place where
        // several flows meet needs a node without fixed flows, such as a label node.
        if (predecessors_.count_ >= 1) {
            Internal("EbkNode::ReallocFlowIncFrom", "too many 'from' code flows");
            return false;
        }
        return true;
    }
    return EbkFlowList::ActualAllocated(predecessors_.count_ + 1) != 0;
}

void EbkNode::Append(EbkFlowList& list, EbkNode* node) {
    // The callers have already asked CanAddSuccessor or CanAddPredecessor; without that, a refused
    // resize would leave no slot for the write below.
    if (list.count_ + 1 > list.capacity_)
        list.Resize(list.count_ + 1);
    list.Items()[list.count_++] = node;
}

void EbkNode::InsertAt(EbkFlowList& list, uint32_t index, EbkNode* node) {
    Append(list, node);
    EbkNode** items = list.Items();
    // The new node is appended last and then rotated into place: inserting X at 1 into A B C gives
    // A B C X, then A X B C. An index past the end is clamped, which leaves X last.
    std::rotate(items + std::min(index, list.count_ - 1), items + list.count_ - 1,
                items + list.count_);
}

void EbkNode::Erase(EbkFlowList& list, uint32_t index) {
    EbkNode** items = list.Items();
    // Closes the gap and keeps the order of the rest; the index must be below count_, which
    // RemoveFlow ensures by looking it up first.
    std::copy(items + index + 1, items + list.count_, items + index);
    --list.count_;
    if (!fixedFlows_)
        list.Resize(list.count_);
}

void EbkNode::NoteFlowEdit(const EbkNode* to) {
    // The two ends may lie in different containers, and both have to hear of the edit.
    if (container_)
        container_->NoteFlowEdit();
    if (to && to->container_)
        to->container_->NoteFlowEdit();
}

void EbkNode::ResetFlowCounts() {
    successors_.count_ = 0;
    predecessors_.count_ = 0;
}

// A repeated link is silently ignored. Only the successor side is searched, unlike in AddFlow,
// which also checks that both sides agree.
void EbkNode::LinkFlow(EbkNode* to) {
    if (to && !successors_.Contains(to))
        LinkNewFlow(to);
}

// For callers that know the flow is new: no search is made, so linking the same pair twice would
// store it twice.
void EbkNode::LinkNewFlow(EbkNode* to) {
    // Both ends are tested before either list changes, so a refusal cannot leave a flow recorded
    // on one side only.
    if (!to || !CanAddSuccessor() || !to->CanAddPredecessor())
        return;
    NoteFlowEdit(to);
    Append(successors_, to);
    Append(to->predecessors_, this);
}

// Places the flow at a chosen position in each list, for cases where the order of flows has to be
// kept; a flow that exists already is not moved.
void EbkNode::LinkFlowAt(EbkNode* to, uint32_t successorIndex, uint32_t predecessorIndex) {
    if (!to || successors_.Contains(to) || !CanAddSuccessor() || !to->CanAddPredecessor())
        return;
    NoteFlowEdit(to);
    InsertAt(successors_, successorIndex, to);
    InsertAt(to->predecessors_, predecessorIndex, this);
}

void EbkNode::AddFlow(EbkNode* to) {
    if (!to)
        return;
    // Both sides are looked up so that a half-recorded flow is reported instead of being completed
    // or doubled.
    bool toExists = successors_.Contains(to);
    bool fromExists = to->predecessors_.Contains(this);
    if (toExists) {
        if (!fromExists)
            Internal("EbkNode::AddFlow", "to node exists, but not from");
        return;
    }
    if (fromExists) {
        Internal("EbkNode::AddFlow", "from node exists, but not to");
        return;
    }
    if (!CanAddSuccessor() || !to->CanAddPredecessor())
        return;
    NoteFlowEdit(to);
    Append(successors_, to);
    Append(to->predecessors_, this);
}

void EbkNode::RemoveFlow(EbkNode* to) {
    if (!to || successors_.count_ == 0 || to->predecessors_.count_ == 0) {
        Internal("EbkNode::RemoveFlow", "no flow");
        return;
    }
    int32_t at = successors_.IndexOf(to);
    if (at < 0) {
        Internal("EbkNode::RemoveFlow", "to node not found");
        return;
    }
    // Both positions are found before anything is erased, so an error return leaves the two lists
    // as they were.
    int32_t from = to->predecessors_.IndexOf(this);
    if (from < 0) {
        Internal("EbkNode::RemoveFlow", "from node not found");
        return;
    }
    NoteFlowEdit(to);
    Erase(successors_, static_cast<uint32_t>(at));
    to->Erase(to->predecessors_, static_cast<uint32_t>(from));
}

// Empties this node's lists only. The neighbours keep their entries for this node, and their
// containers are not notified, so RemoveFlow is the call for undoing a single flow on both sides.
void EbkNode::ClearFlows() {
    NoteFlowEdit(nullptr);
    successors_.Free();
    predecessors_.Free();
}

// --- Node queries -------------------------------------------------------------

uint32_t EbkNode::NodeAddress(const EbkNode* node, uint32_t* size) {
    if (size)
        *size = 0;
    // Addresses may be out of date after edits, so they are settled before any is read.
    if (node->container_)
        node->container_->SettleAddresses();
    if (const EbkObjectNode* object = node->AsObjectNode()) {
        if (size)
            *size = object->Size();
        return object->address;
    }
    // A node that is not an object node takes no space: it stands at the end of the nearest object
    // node before it and reports size 0. With nothing before it, it stands at the start of its
    // graph.
    if (const EbkObjectNode* before = PreviousObjectNode(node))
        return before->address + before->Size();
    EbkGraph* graph = ContainingGraph(node);
    return graph ? graph->StartAddress() : 0;
}

int32_t EbkNode::Distance(const EbkNode* from, const EbkNode* to, bool& backward) {
    if (from == to) {
        backward = false;
        return 0;
    }
    // Measures the gap between the two nodes, leaving out both sizes. From a 4-byte node at 100 to
    // one at 120 the result is 120 - 104 = 16; back to a 4-byte node at 80 it is 84 - 100 = -16.
    uint32_t sa = 0, sb = 0;
    uint32_t a = NodeAddress(from, &sa);
    uint32_t b = NodeAddress(to, &sb);
    if (a < b) {
        backward = false;
        return static_cast<int32_t>(b - (a + sa));
    }
    // Equal addresses land here too, so an empty node standing right at the start of "from" counts
    // as backward with distance 0.
    backward = true;
    return static_cast<int32_t>((b + sb) - a);
}

// A branch into another graph goes to the start of its first node, also when
// that node is an instruction: measuring a backward branch to the end of that
// instruction would let a short form be chosen that falls short.
int32_t EbkNode::DistanceToGraph(const EbkNode* from, const EbkGraph& graph, bool& backward) {
    if (graph.First())
        return DistanceToAddress(from, NodeAddress(graph.First(), nullptr), backward);
    return DistanceToAddress(from, graph.StartAddress(), backward);
}

int32_t EbkNode::DistanceToAddress(const EbkNode* from, uint32_t address, bool& backward) {
    uint32_t sa = 0;
    uint32_t a = NodeAddress(from, &sa);
    if (a < address) {
        backward = false;
        return static_cast<int32_t>(address - (a + sa));
    }
    backward = true;
    // A bare address has no size to leave out, so going back from 100 to 80 gives -20, where
    // Distance would give -16 for a 4-byte node at 80.
    return static_cast<int32_t>(address - a);
}

int EbkNode::RequiredSpan(const EbkCodeNode& node, const EbkNode* target) {
    bool backward = false;
    int32_t distance = Distance(&node, target, backward);
    const EbkInstruction* instruction = node.Instruction();
    int span = instruction->ShortestSpan();
    // Tries the spans from the shortest upwards and stops at the first that reaches. A result of 0
    // means that NextSpan ran out before any span fitted.
    while (span != 0 && instruction->IsOutOfRange(distance, span))
        span = instruction->NextSpan(span);
    return span;
}

EbkObjectNode* EbkNode::PreviousObjectNode(const EbkNode* node) {
    for (EbkNode* p = node ? node->previous_ : nullptr; p; p = p->previous_)
        if (EbkObjectNode* object = p->AsObjectNode())
            return object;
    return nullptr;
}

EbkObjectNode* EbkNode::NextObjectNode(const EbkNode* node) {
    for (EbkNode* p = node ? node->next_ : nullptr; p; p = p->next_)
        if (EbkObjectNode* object = p->AsObjectNode())
            return object;
    return nullptr;
}

EbkObjectNode* EbkNode::ThisOrNextObjectNode(EbkNode* node) {
    if (!node)
        return nullptr;
    if (EbkObjectNode* object = node->AsObjectNode())
        return object;
    return NextObjectNode(node);
}

bool EbkNode::IsRedirectableBranch(const EbkCodeNode& node) {
    // Branches that leave the function are excluded first, then calls and other code, and last the
    // branches whose instruction asks to be kept.
    if (node.IsInterprocedural())
        return false;
    const EbkInstruction* instruction = node.Instruction();
    if (!instruction->IsConditionalBranch() && !instruction->IsUnconditionalBranch())
        return false;
    return !instruction->IsKeptBranch();
}

bool EbkNode::BranchesCovered(const EbkCodeNode& node, const EbkCodeNode& other) {
    EbkGraph* graph = ContainingGraph(&node);
    EbkGraph* otherGraph = ContainingGraph(&other);
    return node.Instruction()->IsCoveredBy(graph, otherGraph, *other.Instruction());
}

// --- Code nodes ---------------------------------------------------------------

EbkCodeNode::EbkCodeNode(EbkInstruction* instruction)
    : byteSize(static_cast<uint32_t>(instruction->ByteCount())), instruction_(instruction) {
    // Every code node therefore has at most two successors and one predecessor.
    UseFixedFlows();
}

EbkCodeNode::~EbkCodeNode() = default;

EbkNode* EbkCodeNode::Clone() const {
    // The instruction is cloned as well, since each node owns its own; flows are not copied and
    // must be linked by the caller.
    auto* copy = new EbkCodeNode(instruction_->Clone());
    copy->flags = flags;
    copy->byteSize = byteSize;
    copy->mark = mark;
    copy->attachedSets_ = attachedSets_;
    return copy;
}

void EbkCodeNode::AddToAttachedSet(const BtTransferList& list, int32_t index) {
    if (list.IsEmpty() || index < 0)
        return;
    // Slots skipped on the way to the index are filled with empty sets.
    if (attachedSets_.size() <= static_cast<size_t>(index))
        attachedSets_.resize(static_cast<size_t>(index) + 1);
    attachedSets_[static_cast<size_t>(index)].SetDefault(list);
}

const EbkAttachedSet* EbkCodeNode::GetAttachedSet(uint32_t index) const {
    return index < attachedSets_.size() ? &attachedSets_[index] : nullptr;
}

EbkAttachedSetHandle EbkCodeNode::CopyAttachedSet(uint32_t index) const {
    return index < attachedSets_.size() ? EbkAttachedSetHandle(attachedSets_[index])
                                        : EbkAttachedSetHandle();
}

BtTransferList EbkCodeNode::FindInAttachedSet(int32_t index,
                                              const EbkFrameDescriptor* descriptor) const {
    if (index < 0 || static_cast<size_t>(index) >= attachedSets_.size())
        return BtTransferList();
    return attachedSets_[static_cast<size_t>(index)].Find(descriptor);
}

void EbkCodeNode::SetAttachedSet(const EbkAttachedSetHandle& set, uint32_t index) {
    if (set.IsNull()) {
        // Clearing resets the slot instead of removing it, so the sets behind it keep their
        // indexes.
        if (index < attachedSets_.size())
            attachedSets_[index] = EbkAttachedSet();
        return;
    }
    ReplaceAttachedSet(*set.Get(), index);
}

void EbkCodeNode::ReplaceAttachedSet(const EbkAttachedSet& set, uint32_t index) {
    if (attachedSets_.size() <= index)
        attachedSets_.resize(static_cast<size_t>(index) + 1);
    attachedSets_[index] = set;
}

void EbkCodeNode::EraseAttachedSet(uint32_t index) {
    // Unlike clearing through a null handle, this moves every later set down by one index.
    if (index < attachedSets_.size())
        attachedSets_.erase(attachedSets_.begin() + index);
}

// A code node keeps its two-entry arrays.
void EbkCodeNode::ClearFlows() {
    NoteFlowEdit(nullptr);
    ResetFlowCounts();
}

void EbkCodeNode::SetInstruction(EbkInstruction* instruction) {
    // The container has to be told while the old size can still be read.
    if (Container())
        Container()->NoteNodeChange(this, Size());
    // The same pointer may be passed after the instruction was changed in place; resetting to it
    // would delete the instruction still in use. Any other pointer passes into the node's
    // ownership, and the old instruction is deleted.
    if (instruction != instruction_.get())
        instruction_.reset(instruction);
    // A branch within the function falls back to its shortest form, whatever span it had before;
    // everything else takes the instruction's byte count.
    uint32_t size = static_cast<uint32_t>(
        !IsInterprocedural() && instruction_->IsBranch() ? instruction_->ShortestSpan()
                                                         : instruction_->ByteCount());
    // Addresses in the graph depend on this size, so they are invalidated only when it really
    // changes.
    if (size != byteSize) {
        byteSize = size;
        if (EbkGraph* graph = ContainingGraph(this))
            graph->Invalidate();
    }
}

void EbkCodeNode::MergeCodeNode(const EbkCodeNode& other) {
    EbkGraph* graph = ContainingGraph(this);
    EbkInstructionHandler* handler =
        graph && graph->Owner() ? graph->Owner()->InstructionHandler() : nullptr;
    if (handler) {
        // Without a handler or a merged result the present instruction stays, but the flags and
        // mark below are still taken over.
        if (EbkInstruction* merged = handler->MergeInstructions(*instruction_, *other.instruction_))
            SetInstruction(merged);
    }
    // These flags are added to the node's own, so merging never clears one; the other flags of the
    // merged node are dropped.
    flags |= other.flags & (kCrossCall | kPathEnd | kNoReturn);
    if (other.mark)
        mark = other.mark;
}

// --- Label nodes --------------------------------------------------------------

EbkLabelNode::EbkLabelNode(EbkLabel* label) : label_(label) {
    // Without a label from outside, the node makes one and owns it; a label passed in stays owned
    // elsewhere and must outlive the node, whose destructor reads it.
    if (!label_) {
        ownLabel_ = std::make_unique<EbkLabel>();
        label_ = ownLabel_.get();
    } else {
        if (label_->definingNode)
            Internal("EbkLabelNode::EbkLabelNode", "inserting label twice");
        // Placing a label wipes its flags and its entry role, so marks such as kSwitchTable or
        // kOutsideReference and the entryOf link have to be set after the node is made.
        label_->flags = 0;
        label_->entryOf = nullptr;
    }
    label_->definingNode = this;
}

EbkLabelNode::~EbkLabelNode() {
    // If another node has since become the label's defining node, its claim is left alone.
    if (label_ && label_->definingNode == this)
        label_->definingNode = nullptr;
}

EbkNode* EbkLabelNode::Clone() const {
    // A label has one defining node, so the copy gets a fresh label of its own; branches to the
    // original label still go to the original.
    auto* copy = new EbkLabelNode(nullptr);
    copy->alignment = alignment;
    copy->mark = mark;
    copy->outlines = outlines;
    copy->frameSet = frameSet;
    return copy;
}

// --- Switch nodes -------------------------------------------------------------

EbkSwitchNode::EbkSwitchNode(EbkSwitchTable* table) : table_(table) {}
EbkSwitchNode::~EbkSwitchNode() = default;

// The clone holds no table: a table belongs to one node.
EbkNode* EbkSwitchNode::Clone() const {
    auto* copy = new EbkSwitchNode(nullptr);
    copy->mark = mark;
    copy->alignment = alignment;
    return copy;
}

uint32_t EbkSwitchNode::Size() const {
    // A table placed outside the code takes no room here, nor does a node without a table, such as
    // a fresh clone.
    return table_ && !table_->outside ? table_->insideSize : 0;
}

// --- Pad nodes ----------------------------------------------------------------

EbkNode* EbkPadNode::Clone() const {
    auto* copy = new EbkPadNode(alignment);
    copy->mark = mark;
    return copy;
}

// --- Sync nodes ---------------------------------------------------------------

EbkSyncNode::EbkSyncNode(DiSyncInfo* info) : info_(info) {}
EbkSyncNode::~EbkSyncNode() = default;

void EbkSyncNode::SetInfo(DiSyncInfo* info) {
    info_.reset(info);
}

DiSyncInfo* EbkSyncNode::CloneInfo() const {
    return info_ ? info_->Clone() : nullptr;
}

EbkNode* EbkBacktraceReturnPointSyncNode::Clone() const {
    // The copy names the same call site label as the original.
    auto* copy = new EbkBacktraceReturnPointSyncNode(callSite);
    copy->backtraceOutput = backtraceOutput;
    copy->hasOutput = hasOutput;
    return copy;
}

EbkNode* EbkStatementSyncNode::Clone() const {
    auto* copy = new EbkStatementSyncNode(CloneInfo(), outline);
    copy->value = value;
    return copy;
}

EbkNode* EbkCallPointSyncNode::Clone() const {
    return new EbkCallPointSyncNode(CloneInfo(), outline);
}

EbkNode* EbkReturnPointSyncNode::Clone() const {
    return new EbkReturnPointSyncNode(CloneInfo(), outline);
}

EbkOutlinePointSyncNode::~EbkOutlinePointSyncNode() {
    // The registry must not keep a pointer to a node that is gone.
    if (registry)
        registry->ForgetOutlinePoint(this);
}

bool EbkOutlinePointSyncNode::IsSameOutlinePoint(const EbkOutlinePointSyncNode& other) const {
    bool sameKind = (AsOutlineCallPointSyncNode() && other.AsOutlineCallPointSyncNode()) ||
                    (AsOutlineReturnPointSyncNode() && other.AsOutlineReturnPointSyncNode());
    // Equal sizes are checked first, so the one-way search below is enough for lists without
    // repeats; the order of the outlines does not matter.
    if (!sameKind || outline != other.outline || outlines.size() != other.outlines.size())
        return false;
    for (EbkOutline* o : outlines)
        if (std::find(other.outlines.begin(), other.outlines.end(), o) == other.outlines.end())
            return false;
    return true;
}

EbkNode* EbkOutlineCallPointSyncNode::Clone() const {
    return new EbkOutlineCallPointSyncNode(outlines, outline);
}

EbkNode* EbkOutlineReturnPointSyncNode::Clone() const {
    auto* copy = new EbkOutlineReturnPointSyncNode(outlines, outline);
    // Both copies refer to one return label; none is made for the clone.
    copy->returnLabel = returnLabel;
    return copy;
}

void AddToFrameSet(EbkLabelNode& node, const EbkFrameDescriptor* descriptor) {
    if (descriptor)
        node.frameSet.insert(descriptor);
}

void ClearFrameSet(EbkLabelNode& node) {
    node.frameSet.clear();
}

EbkStatementSyncNode* EbkSyncWithOutlineNode::InsertStatementAfter(EbkNode* after) {
    EbkGraph* graph = ContainingGraph(this);
    // Checked before the statement is allocated, so a node outside any graph returns null with
    // nothing left over.
    if (!graph)
        return nullptr;
    // The statement gets its own copy of the sync info, since each sync node owns what it holds.
    auto* statement = new EbkStatementSyncNode(CloneInfo(), outline);
    graph->InsertNodeAfter(statement, after);
    return statement;
}
