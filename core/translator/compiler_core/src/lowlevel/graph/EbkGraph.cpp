#include "lowlevel/graph/EbkGraph.h"

#include "backend/BeSegments.h"
#include "backend/BeSwitchTable.h"
#include "cfi/BtBacktraceHandler.h"
#include "cfi/TBeCfiResources.h"
#include "codegen/CgCvm.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkHandler.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "parser/DiSyncInfo.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

EbkGraph* EbkGraph::Current = nullptr;

namespace {

void Internal(const char* place, const char* text) {
    MsConsole::Instance().ReportInternalError(place, text);
}

// Outline numbers count up across the module.
uint32_t& OutlineCounter() {
    static uint32_t counter = 0;
    return counter;
}

uint32_t& SubroutineCounter() {
    static uint32_t counter = 0;
    return counter;
}

} // namespace

uint32_t NormalizeOptimizationMask(uint32_t mask) {
    if (mask & 0x88)
        mask |= 0x200;
    if (mask & 0x80)
        mask |= 0x100;
    return mask;
}

EbkGraph* ContainingGraph(EbkNodeContainer* container) {
    EbkGraph* graph = container ? container->AsGraph() : nullptr;
    if (!graph)
        GeCheck(false, "NodeContainer should be graph.");
    return graph;
}

EbkGraph* ContainingGraph(const EbkNode* node) {
    return ContainingGraph(node ? node->Container() : nullptr);
}

// --- Address map ----------------------------------------------------------------

void EbkAddressMap::AddRange(uint32_t start, uint32_t length) {
    ranges_.emplace_back(start, length);
    merged_ = false;
}

void EbkAddressMap::Merge() {
    if (merged_)
        return;
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& range : ranges_) {
        if (!merged.empty() && range.first <= merged.back().first + merged.back().second) {
            uint32_t end = std::max(merged.back().first + merged.back().second,
                                    range.first + range.second);
            merged.back().second = end - merged.back().first;
        } else {
            merged.push_back(range);
        }
    }
    ranges_ = std::move(merged);
    merged_ = true;
}

uint32_t EbkAddressMap::Translate(uint32_t address) {
    Merge();
    uint32_t removed = 0;
    for (const auto& [start, length] : ranges_) {
        if (start >= address)
            break;
        removed += std::min(length, address - start);
    }
    return address - removed;
}

// --- Node container --------------------------------------------------------------

EbkNodeContainer::EbkNodeContainer(EbkHandler* owner) : owner_(owner), insertionContainer_(this) {}

EbkNodeContainer::~EbkNodeContainer() {
    EbkNode* node = first_;
    while (node) {
        EbkNode* next = node->Next();
        delete node;
        node = next;
    }
}

void EbkNodeContainer::Invalidate() {
    flowValid_ = 0;
    layoutValid_ = 0;
    cleanupState = 0;
}

bool EbkNodeContainer::HasOutline(const EbkOutline* outline) const {
    return outlineSet_.count(outline) != 0;
}

EbkOutline* EbkNodeContainer::NewOutline() {
    outlines_.push_back(std::make_unique<EbkOutline>(AsGraph(), OutlineCounter()++));
    outlineSet_.insert(outlines_.back().get());
    return outlines_.back().get();
}

EbkOutline* EbkNodeContainer::FirstOutline() {
    if (outlines_.empty())
        NewOutline();
    return outlines_.front().get();
}

const std::vector<std::unique_ptr<EbkOutline>>& EbkNodeContainer::Outlines() {
    FirstOutline();
    return outlines_;
}

void EbkNodeContainer::RemoveListener(EbkNodeListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

// Links the node before the insertion point (at the end when there is none).
EbkNode* EbkNodeContainer::Insert(EbkNode* node) {
    if (!node)
        return nullptr;
    if (EbkSyncWithOutlineNode* sync = node->AsSyncWithOutlineNode()) {
        FirstOutline();
        if (!sync->outline)
            sync->outline = FirstOutline();
        else if (!HasOutline(sync->outline))
            GeCheck(false, "Wrong outline");
    }
    // A code node without flows, the first since the flows were exact, is
    // linked in place by the next deletion.
    if (node->AsObjectNode()) {
        if (flowExact_ && keepFlow_ && !insertedNode_ && node->AsCodeNode() &&
            node->SuccessorCount() == 0 && node->PredecessorCount() == 0)
            insertedNode_ = node->AsCodeNode();
        else
            flowExact_ = 0;
        if (addressesPending_) {
            if (addedSince_)
                SettleAddresses();
            else
                addedSince_ = node;
        }
    }
    EbkNode* before = insertionPoint_;
    node->next_ = before;
    node->previous_ = before ? before->previous_ : last_;
    if (node->previous_)
        node->previous_->next_ = node;
    else
        first_ = node;
    if (before)
        before->previous_ = node;
    else
        last_ = node;
    ++nodeCount_;
    node->container_ = this;
    if (node->AsObjectNode())
        Invalidate();
    for (EbkNodeListener* listener : listeners_)
        listener->NodeInserted(node);
    return node;
}

void EbkNodeContainer::InsertNode(EbkNode* node) {
    Insert(node);
}

void EbkNodeContainer::Unlink(EbkNode* node) {
    if (node == insertionPoint_)
        insertionPoint_ = node->next_;
    if (nodeCount_ == 0)
        Internal("EbkGraph::DecCount", "node count < 0");
    else
        --nodeCount_;
    Invalidate();
    if (node->AsObjectNode()) {
        SettleAddresses();
        flowExact_ = 0;
    }
    if (node->previous_)
        node->previous_->next_ = node->next_;
    else
        first_ = node->next_;
    if (node->next_)
        node->next_->previous_ = node->previous_;
    else
        last_ = node->previous_;
    node->next_ = nullptr;
    node->previous_ = nullptr;
    node->container_ = nullptr;
}

EbkNode* EbkNodeContainer::SendInstruction(EbkInstruction* instruction) {
    return instruction ? Insert(new EbkCodeNode(instruction)) : nullptr;
}

EbkNode* EbkNodeContainer::NewLabelNode(EbkLabel* label) {
    return Insert(new EbkLabelNode(label));
}

EbkNode* EbkNodeContainer::NewSwitchNode(const BeSwitchTable& description, uintptr_t creator,
                                         bool outside, EbkLabel* tableLabel, uint32_t size,
                                         BeSegment* segment, bool emitAfter) {
    auto table = std::make_unique<EbkSwitchTable>();
    uint64_t cases = description.CaseCount();
    table->labels.reserve(cases + 1);
    for (uint64_t i = 0; i < cases; ++i) {
        table->labels.push_back(description.CaseLabel(i));
        table->values.push_back(description.CaseValueRef(i));
    }
    table->labels.push_back(description.DefaultLabel());
    table->creator = creator;
    table->outside = outside ? 1 : 0;
    (outside ? table->outsideSize : table->insideSize) = size;
    table->label.reset(tableLabel);
    table->segment = segment;
    table->emitAfter = emitAfter ? 1 : 0;
    EbkLabel* label = table->label.get();
    auto* node = static_cast<EbkSwitchNode*>(Insert(new EbkSwitchNode(table.release())));
    if (label)
        MarkSwitchTable(*label, *node);
    return node;
}

EbkNode* EbkNodeContainer::NewStatementSyncNode(DiSyncInfo* info, EbkOutline* outline) {
    GeCheck(info != nullptr, "Must have debugInfo");
    return Insert(new EbkStatementSyncNode(info, outline));
}

EbkNode* EbkNodeContainer::NewCallPointSyncNode(DiSyncInfo* info, EbkOutline* outline) {
    return info ? Insert(new EbkCallPointSyncNode(info, outline)) : nullptr;
}

EbkNode* EbkNodeContainer::NewReturnPointSyncNode(DiSyncInfo* info, EbkOutline* outline) {
    return info ? Insert(new EbkReturnPointSyncNode(info, outline)) : nullptr;
}

EbkNode* EbkNodeContainer::NewOutlineCallPointSyncNode(const std::vector<EbkOutline*>& outlines,
                                                       EbkOutline* outline) {
    auto* node = new EbkOutlineCallPointSyncNode(outlines, outline);
    if (owner_)
        owner_->AddOutlinePoint(node);
    return Insert(node);
}

EbkNode* EbkNodeContainer::NewOutlineReturnPointSyncNode(
    const std::vector<EbkOutline*>& outlines, EbkOutline* outline) {
    auto* node = new EbkOutlineReturnPointSyncNode(outlines, outline);
    if (owner_)
        owner_->AddOutlinePoint(node);
    return Insert(node);
}

EbkNode* EbkNodeContainer::CopyOutlineCallPointSyncNode(const EbkNode* node) {
    const auto* point = node ? node->AsOutlineCallPointSyncNode() : nullptr;
    if (!point || !ContainingGraph(node))
        return nullptr;
    return NewOutlineCallPointSyncNode(point->outlines, point->outline);
}

EbkNode* EbkNodeContainer::CopyOutlineReturnPointSyncNode(const EbkNode* node) {
    const auto* point = node ? node->AsOutlineReturnPointSyncNode() : nullptr;
    if (!point || !ContainingGraph(node))
        return nullptr;
    return NewOutlineReturnPointSyncNode(point->outlines, point->outline);
}

EbkNode* EbkNodeContainer::CopyBacktraceReturnPointSyncNode(const EbkNode* node) {
    const auto* point = node ? node->AsBacktraceReturnPointSyncNode() : nullptr;
    if (!point || !ContainingGraph(node))
        return nullptr;
    return Insert(new EbkBacktraceReturnPointSyncNode(point->callSite));
}

EbkNode* EbkNodeContainer::NewBacktraceReturnPointSyncNode(EbkLabel* callSite) {
    return Insert(new EbkBacktraceReturnPointSyncNode(callSite));
}

EbkNode* EbkNodeContainer::NewPadNode(uint32_t alignment) {
    EbkNode* node = Insert(new EbkPadNode(alignment));
    Invalidate();
    return node;
}

EbkNode* EbkNodeContainer::NewCommentNode(const std::string& text) {
    return Insert(new EbkCommentNode(text));
}

// --- Editing -------------------------------------------------------------------

void EbkNodeContainer::StartPatching(EbkPosition position) {
    if (patching_)
        Internal("EbkNodeContainer::StartPatching", "already patching");
    GeCheck(!position.node || position.node->Container() == this,
            "EbkNodeContainer::StartPatching - position in another container");
    insertionPoint_ = position.node;
    patching_ = 1;
}

void EbkNodeContainer::StartPatchingAt(EbkNode* node, bool before) {
    EbkNode* at = before ? node : (node ? node->Next() : first_);
    StartPatching(EbkPosition{this, at});
}

void EbkNodeContainer::EndPatching() {
    if (!patching_)
        return;
    insertionPoint_ = nullptr;
    patching_ = 0;
}

void EbkNodeContainer::RemoveNode(EbkNode* node) {
    if (!removalCollector_ && !deletingAll_)
        KeepRecordsAfter(node);
    if (owner_ && owner_->OptimizationHandler())
        owner_->OptimizationHandler()->NodeRemoved(node);
    Unlink(node);
    for (EbkNodeListener* listener : listeners_)
        listener->NodeRemoved(node);
    if (removalCollector_) {
        removalCollector_->nodes.push_back(node);
        return;
    }
    delete node;
}

// The debug records after an instruction that goes stay at its place: after
// the instruction before it, else after the one that follows it. A record
// that takes effect where the register is no longer written only ends a
// range early.
void EbkNodeContainer::KeepRecordsAfter(EbkNode* node) {
    EbkCodeNode* code = node->AsCodeNode();
    if (!code || !code->Instruction() || code->Instruction()->DebugRecordsAfter().Records().empty())
        return;
    EbkCodeNode* to = nullptr;
    for (EbkNode* n = node->Previous(); n && !to; n = n->Previous())
        to = n->AsCodeNode();
    for (EbkNode* n = node->Next(); n && !to; n = n->Next())
        to = n->AsCodeNode();
    if (to && to->Instruction())
        to->Instruction()->DebugRecordsAfter().TakeFrom(code->Instruction()->DebugRecordsAfter());
}

void EbkNodeContainer::DeleteNode(EbkNode* node) {
    if (!node)
        return;
    bool straight = false;
    EbkNode* from = nullptr;
    EbkNode* to = nullptr;
    // With exact flows, taking out a code node or a node without flows
    // changes no flows but its own and, for a code node, the fall-through
    // of the object node before it.
    EbkObjectNode* previous = nullptr;
    bool inPlace = keepFlow_ && flowExact_ && (node->AsCodeNode() || !node->AsObjectNode());
    if (inPlace && node->AsObjectNode())
        previous = EbkNode::PreviousObjectNode(node);
    if (keepFlow_ && node->PredecessorCount() == 1 && node->SuccessorCount() == 1) {
        from = node->Predecessor(0);
        to = node->Successor(0);
        straight = from->SuccessorCount() == 1 && from == EbkNode::PreviousObjectNode(node) &&
                   to->PredecessorCount() == 1 && to == EbkNode::NextObjectNode(node);
    }
    // This deletion sets the addresses anew, later or by the build.
    if (inPlace && !straight) {
        addressesPending_ = 0;
        if (node == changedNode_)
            changedNode_ = nullptr;
        if (node == insertedNode_)
            insertedNode_ = nullptr;
    }
    while (node->SuccessorCount())
        node->RemoveFlow(node->Successor(0));
    while (node->PredecessorCount())
        node->Predecessor(0)->RemoveFlow(node);
    if (keepFlow_) {
        if (straight) {
            from->AddFlow(to);
        } else {
            RemoveNode(node);
            Invalidate();
            if (EbkGraph* graph = AsGraph()) {
                if (!inPlace || !graph->KeepFlowAfterDeletion(previous))
                    graph->BuildFlow(true);
            }
            return;
        }
    }
    if ((node->AsCodeNode() || node->AsSwitchNode() || node->AsPadNode()) &&
        node->AsObjectNode()->Size() != 0)
        Invalidate();
    RemoveNode(node);
}

void EbkNodeContainer::DeleteNodeQuietly(EbkNode* node) {
    while (node->SuccessorCount())
        node->RemoveFlow(node->Successor(0));
    while (node->PredecessorCount())
        node->Predecessor(0)->RemoveFlow(node);
    Invalidate();
    RemoveNode(node);
}

void EbkNodeContainer::MoveRangeAfter(EbkNode* first, EbkNode* last, EbkNode* after) {
    std::vector<EbkNode*> range;
    for (EbkNode* n = first; n; n = n->Next()) {
        range.push_back(n);
        if (n == last)
            break;
    }
    EbkNode* previous = after;
    for (EbkNode* n : range) {
        n->Container()->Unlink(n);
        InsertNodeAfter(n, previous);
        previous = n;
    }
}

void EbkNodeContainer::MoveNodes(EbkPosition from, EbkPosition to, EbkPosition destination) {
    std::vector<EbkNode*> range;
    for (EbkNode* n = from.node; n && n != to.node; n = n->Next())
        range.push_back(n);
    bool allowed = true;
    for (EbkNode* n : range)
        for (EbkNodeListener* listener : n->Container()->listeners_)
            allowed = listener->MayMoveNode(n) && allowed;
    if (!allowed)
        Internal("EbkNodeContainer::MoveNodes", "Not allowed to move node");
    EbkNodeContainer* target = destination.container ? destination.container : this;
    EbkNode* savedPoint = target->insertionPoint_;
    for (EbkNode* n : range) {
        n->Container()->Unlink(n);
        target->insertionPoint_ = destination.node;
        target->Insert(n);
    }
    target->insertionPoint_ = savedPoint;
}

void EbkNodeContainer::MoveNode(EbkNode* node, EbkNodeContainer* destination, EbkNode* before) {
    EbkNodeContainer* target = destination ? destination : this;
    node->Container()->Unlink(node);
    EbkNode* savedPoint = target->insertionPoint_;
    target->insertionPoint_ = before;
    target->Insert(node);
    target->insertionPoint_ = savedPoint;
    bool allowed = true;
    for (EbkNodeListener* listener : target->listeners_)
        allowed = listener->MayMoveNode(node) && allowed;
    if (!allowed)
        Internal("EbkNodeContainer::MoveNode", "Not allowed to move node");
}

void EbkNodeContainer::MoveNodeAfter(EbkNode* node, EbkNode* after) {
    if (node == after)
        return;
    node->Container()->Unlink(node);
    InsertNodeAfter(node, after);
    bool allowed = true;
    for (EbkNodeListener* listener : listeners_)
        allowed = listener->MayMoveNode(node) && allowed;
    if (!allowed)
        Internal("EbkNodeContainer::MoveNode", "Not allowed to move node");
}

void EbkNodeContainer::InsertNodeAfter(EbkNode* node, EbkNode* after) {
    EbkNode* savedPoint = insertionPoint_;
    insertionPoint_ = after ? after->Next() : first_;
    Insert(node);
    insertionPoint_ = savedPoint;
}

// --- Graph ---------------------------------------------------------------------

EbkGraph::EbkGraph(EbkHandler* owner, PaSymbol* symbol, EbkFunctionInfo* functionInfo,
                   BeSegment* segment, TBeCfiResources* resources,
                   TBtCallingConvention* convention,
                   uint32_t frameValue, BeStackUsage* stackUsage, uint8_t flag0, uint8_t flag1,
                   uint8_t flag2, const std::vector<PaSymbol*>& referencedSymbols)
    : EbkNodeContainerOld(owner), functionInfo_(functionInfo),
      referencedSymbols_(referencedSymbols), symbol_(symbol), segment_(segment),
      frameValue_(frameValue), stackUsage_(stackUsage) {
    if (!symbol)
        Internal("new EbkGraph", "No func symbol");
    name_ = symbol ? symbol->Name() : "";
    alignment_ = segment ? segment->alignment : 1;
    if (alignment_ == 0)
        alignment_ = 1;
    flags_[0] = flag0;
    flags_[1] = flag1;
    flags_[2] = flag2;
    entryLabel_ = std::make_unique<EbkLabel>();
    entryLabel_->entryOf = this;
    if (owner) {
        if (symbol && owner->OutputGenerator())
            entryLabel_->nameObject = owner->OutputGenerator()->SymbolLabel(symbol);
        if (symbol)
            owner->SetEntryLabel(symbol, entryLabel_.get());
        if (EbkOptimizationHandler* handler = owner->OptimizationHandler())
            optimizationMask = handler->ComputeFunctionMask(*this);
        frameData_ = owner->BacktraceHandler()->FrameDescriptors().NewFrameDescriptor(
            EbkFrameDescriptor::kFunction, resources ? resources->GetTable() : CfiNameTableRef(),
            reinterpret_cast<uintptr_t>(convention));
    }
    optimizationMask |= NormalizeOptimizationMask(optimizationMask);
}

EbkGraph::EbkGraph(EbkGraph& parent, uint32_t subroutine,
                   const EbkBacktraceFrameDescription* description)
    : EbkNodeContainerOld(parent.Owner()), subroutine_(subroutine), segment_(parent.segment_),
      alignment_(parent.alignment_), frameValue_(parent.frameValue_) {
    name_ = "?Subroutine" + std::to_string(SubroutineCounter()++);
    std::copy(std::begin(parent.flags_), std::end(parent.flags_), std::begin(flags_));
    optimizationMask = parent.optimizationMask;
    if (description && owner_)
        frameData_ = owner_->BacktraceHandler()->FrameDescriptors().NewFrameDescriptor(
            EbkFrameDescriptor::kFunction, description->nameTable, description->tag);
}

EbkGraph* EbkGraph::NewSubroutineGraph(EbkGraph& parent, uint32_t subroutine,
                                       const EbkBacktraceFrameDescription* description) {
    auto* graph = new EbkGraph(parent, subroutine, description);
    graph->done_ = 1;
    graph->BuildFlow(true);
    Current = nullptr;
    graph->Invalidate();
    return graph;
}

// Every node but the labels goes first, then the labels; the flows are
// dropped wholesale first, so that no flow list is searched node by node.
void EbkGraph::DeleteAllNodes() {
    deletingAll_ = 1;
    for (EbkNode* n = first_; n; n = n->Next())
        n->ClearFlows();
    for (int labels = 0; labels < 2; ++labels) {
        EbkNode* n = first_;
        while (n) {
            EbkNode* next = n->Next();
            if ((n->AsLabelNode() != nullptr) == (labels == 1))
                DeleteNode(n);
            n = next;
        }
    }
    deletingAll_ = 0;
}

// A destructor must not throw: the reports are made, the stop they may ask
// for is not passed on from here.
EbkGraph::~EbkGraph() {
    removalCollector_ = nullptr;
    keepFlow_ = 0;
    try {
        DeleteAllNodes();
        if (nodeCount_ != 0)
            Internal("~EbkGraph", "node count should be 0");
        if (!listeners_.empty())
            Internal("~EbkGraph", "Locked");
    } catch (const MsConsoleException&) {
    }
    if (owner_ && symbol_)
        owner_->ForgetEntryLabel(symbol_, entryLabel_.get());
    // Nodes of other graphs may still name this graph's outlines.
    if (owner_)
        owner_->AdoptOutlines(outlines_);
    if (Current == this)
        Current = nullptr;
}

void EbkGraph::AddReferencedGraph(EbkGraph* graph) {
    if (graph && graph != this)
        referencedGraphs_.push_back(graph);
}

void EbkGraph::RemoveReferencedGraph(EbkGraph* graph) {
    referencedGraphs_.erase(std::remove(referencedGraphs_.begin(), referencedGraphs_.end(), graph),
                            referencedGraphs_.end());
}

void EbkGraph::AddCallRecord(const CgAddress& callee, const BeStackUsage& usage) {
    EbkCallRecord record;
    record.callee = callee.IsNull() ? nullptr : callee.GetSymbol();
    if (stackUsage_)
        record.functionAmounts = stackUsage_->current;
    record.callAmounts = usage.current;
    callRecords_.push_back(std::move(record));
}

EbkNode* EbkNodeContainer::LastNode() {
    if (insertionPoint_)
        return insertionPoint_->Previous();
    return last_;
}

void EbkNodeContainer::AddLastAnnotation(const BtTransferList& list, int32_t index) {
    EbkNode* last = LastNode();
    if (EbkCodeNode* code = last ? last->AsCodeNode() : nullptr)
        code->AddToAttachedSet(list, index);
}

void EbkNodeContainer::SetLastAnnotation(const EbkAttachedSetHandle& set, int32_t index) {
    EbkNode* last = LastNode();
    if (EbkCodeNode* code = last ? last->AsCodeNode() : nullptr; code && !set.IsNull() && index >= 0)
        code->SetAttachedSet(set, static_cast<uint32_t>(index));
}

bool EbkGraph::SetDone(bool flag) {
    done_ = 1;
    BuildFlow(true);
    bool result;
    if (subroutine_)
        result = true;
    else if (flag)
        result = true;
    else
        result = owner_ && owner_->OptimizationHandler()
                     ? owner_->OptimizationHandler()->SetDoneVerdict(*this)
                     : false;
    Current = nullptr;
    return result;
}

namespace {

// Whether control goes on from a node (not a switch) to the next object
// node, and the label its branch goes to.
void NodeFlow(EbkNode& node, bool& fallsThrough, EbkLabel*& target) {
    fallsThrough = false;
    target = nullptr;
    if (EbkCodeNode* code = node.AsCodeNode()) {
        const EbkInstruction* instruction = code->Instruction();
        bool interprocedural = code->IsInterprocedural();
        if (!interprocedural && instruction->IsConditionalBranch()) {
            fallsThrough = true;
            target = instruction->Destination();
        } else if (!interprocedural && instruction->IsUnconditionalBranch()) {
            target = instruction->Destination();
        } else if (interprocedural && instruction->IsUnconditionalBranch()) {
        } else if (code->flags & EbkCodeNode::kNoReturn) {
        } else {
            fallsThrough = !instruction->EndsFlow(code, 0);
        }
    } else if (node.AsLabelNode() || node.AsPadNode()) {
        fallsThrough = true;
    }
}

} // namespace

void EbkGraph::LinkInPlace(EbkObjectNode& node,
                           const std::function<bool(const EbkNode*, const EbkNode*)>& before) {
    // A flow goes into the target's predecessors in node order, as the full
    // build links them.
    auto link = [&](EbkNode& from, EbkNode* to, uint32_t successorIndex) {
        if (!to || from.Successors().Contains(to))
            return;
        uint32_t at = 0;
        while (at < to->PredecessorCount() && before(to->Predecessor(at), &from))
            ++at;
        from.LinkFlowAt(to, successorIndex, at);
    };
    bool fallsThrough = false;
    EbkLabel* target = nullptr;
    EbkObjectNode* previous = EbkNode::PreviousObjectNode(&node);
    if (previous && !previous->AsSwitchNode()) {
        NodeFlow(*previous, fallsThrough, target);
        if (fallsThrough)
            link(*previous, &node, 0);
    }
    if (node.AsSwitchNode())
        return;
    NodeFlow(node, fallsThrough, target);
    if (fallsThrough)
        link(node, EbkNode::NextObjectNode(&node), 0);
    if (target && !target->entryOf && target->definingNode)
        link(node, target->definingNode, node.SuccessorCount());
}

void EbkGraph::BuildFlow(bool setAddresses) {
    bool allowed = true;
    for (EbkNodeListener* listener : listeners_)
        allowed = listener->MayBuildFlow(*this) && allowed;
    if (!allowed) {
        Internal("EbkGraph::BuildFlow", "EbkGraph::Not OK to build flow");
        return;
    }
    if (!done_)
        Internal("EbkGraph::BuildFlow", "EbkGraph::SetDone() not called");
    if (flowValid_ && layoutValid_) {
        SettleAddresses();
        return;
    }
    if (setAddresses) {
        addressesPending_ = 0;
        addedSince_ = nullptr;
        resizedSince_ = nullptr;
    } else {
        SettleAddresses();
    }
    for (EbkNode* n = first_; n; n = n->Next())
        n->ClearFlows();

    // The object node after each node, found by one walk from the end.
    std::vector<EbkNode*> nodes;
    nodes.reserve(nodeCount_);
    for (EbkNode* n = first_; n; n = n->Next())
        nodes.push_back(n);
    std::vector<EbkObjectNode*> nextObject(nodes.size(), nullptr);
    EbkObjectNode* following = nullptr;
    for (size_t i = nodes.size(); i-- > 0;) {
        nextObject[i] = following;
        if (EbkObjectNode* object = nodes[i]->AsObjectNode())
            following = object;
    }

    uint32_t address = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EbkNode* node = nodes[i];
        bool fallsThrough = false;
        EbkLabel* target = nullptr;
        if (EbkSwitchNode* sw = node->AsSwitchNode()) {
            if (EbkSwitchTable* table = sw->Table()) {
                std::unordered_set<const EbkNode*> linked;
                for (EbkLabel* label : table->labels)
                    if (label && label->definingNode && linked.insert(label->definingNode).second)
                        node->LinkNewFlow(label->definingNode);
            }
        } else {
            NodeFlow(*node, fallsThrough, target);
        }
        if (EbkObjectNode* object = node->AsObjectNode()) {
            object->address = address;
            address += object->Size();
        }
        if (fallsThrough && nextObject[i])
            node->LinkFlow(nextObject[i]);
        if (target && !target->entryOf && target->definingNode)
            node->LinkFlow(target->definingNode);
    }
    if (setAddresses) {
        flowValid_ = 1;
        endAddress_ = address;
        startAddress_ = 0;
        layoutValid_ = 1;
    }
    flowExact_ = setAddresses;
    changedNode_ = nullptr;
    insertedNode_ = nullptr;
}

namespace {

// The successors the full build gives a node that is not a switch: at most
// two, in its order.
uint32_t BuiltSuccessors(EbkNode& node, EbkNode* (&successors)[2]) {
    bool fallsThrough = false;
    EbkLabel* target = nullptr;
    NodeFlow(node, fallsThrough, target);
    uint32_t count = 0;
    if (fallsThrough)
        if (EbkObjectNode* next = EbkNode::NextObjectNode(&node))
            successors[count++] = next;
    if (target && !target->entryOf && target->definingNode &&
        (count == 0 || successors[0] != target->definingNode))
        successors[count++] = target->definingNode;
    return count;
}

// Gives the node the successors the full build gives it, when the flows it
// lacks go to nodes without predecessors (whose place among them is clear);
// whether it could.
bool ReconcileSuccessors(EbkNode& node) {
    if (node.AsSwitchNode())
        return true;
    EbkNode* wanted[2] = {nullptr, nullptr};
    uint32_t count = BuiltSuccessors(node, wanted);
    for (uint32_t i = 0; i < node.SuccessorCount();) {
        EbkNode* successor = node.Successor(i);
        if ((count > 0 && successor == wanted[0]) || (count > 1 && successor == wanted[1])) {
            ++i;
            continue;
        }
        node.RemoveFlow(successor);
    }
    for (uint32_t k = 0; k < count; ++k) {
        if (k < node.SuccessorCount() && node.Successor(k) == wanted[k])
            continue;
        if (node.Successors().Contains(wanted[k]) || wanted[k]->PredecessorCount() != 0)
            return false;
        node.LinkFlowAt(wanted[k], k, 0);
    }
    if (node.SuccessorCount() != count)
        return false;
    for (uint32_t k = 0; k < count; ++k)
        if (node.Successor(k) != wanted[k])
            return false;
    return true;
}

} // namespace

bool EbkGraph::KeepFlowAfterDeletion(EbkObjectNode* previous) {
    if (!done_ || !listeners_.empty())
        return false;
    if (previous && (previous->Container() != this || !ReconcileSuccessors(*previous)))
        return false;
    if (changedNode_ && (changedNode_->Container() != this || !ReconcileSuccessors(*changedNode_)))
        return false;
    if (EbkCodeNode* inserted = insertedNode_) {
        // What fell through to the node after it now falls into it.
        if (inserted->Container() != this)
            return false;
        EbkObjectNode* before = EbkNode::PreviousObjectNode(inserted);
        if (before && !ReconcileSuccessors(*before))
            return false;
        if (!ReconcileSuccessors(*inserted))
            return false;
    }
    flowValid_ = 1;
    startAddress_ = 0;
    layoutValid_ = 1;
    flowExact_ = 1;
    changedNode_ = nullptr;
    insertedNode_ = nullptr;
    addressesPending_ = 1;
    addedSince_ = nullptr;
    resizedSince_ = nullptr;
    return true;
}

void EbkNodeContainer::NoteNodeChange(EbkCodeNode* node, uint32_t size) {
    if (!changedNode_)
        changedNode_ = node;
    else if (changedNode_ != node)
        flowExact_ = 0;
    if (addressesPending_ && resizedSince_ != node && node != addedSince_) {
        if (resizedSince_) {
            SettleAddresses();
        } else {
            resizedSince_ = node;
            sizeThen_ = size;
        }
    }
}

void EbkNodeContainer::SettleAddresses() {
    if (!addressesPending_)
        return;
    addressesPending_ = 0;
    uint32_t address = 0;
    for (EbkNode* n = first_; n; n = n->Next()) {
        if (n == addedSince_)
            continue;
        if (EbkObjectNode* object = n->AsObjectNode()) {
            object->address = address;
            address += n == resizedSince_ ? sizeThen_ : object->Size();
        }
    }
    addedSince_ = nullptr;
    resizedSince_ = nullptr;
    if (EbkGraph* graph = AsGraph())
        graph->endAddress_ = address;
}

uint32_t EbkGraph::Layout(uint32_t start) {
    SettleAddresses();
    if (layoutValid_ && startAddress_ == start)
        return endAddress_;
    flowExact_ = 0;
    uint32_t alignment = alignment_ ? alignment_ : 1;
    startAddress_ = (start + alignment - 1) & ~(alignment - 1);
    uint32_t address = startAddress_;
    for (EbkNode* n = first_; n; n = n->Next()) {
        EbkObjectNode* object = n->AsObjectNode();
        if (!object)
            continue;
        uint32_t nodeAlignment = 1;
        if (EbkLabelNode* label = n->AsLabelNode())
            nodeAlignment = label->alignment;
        else if (EbkSwitchNode* sw = n->AsSwitchNode())
            nodeAlignment = sw->alignment;
        if (nodeAlignment > 1)
            address += nodeAlignment;
        object->address = address;
        address += object->Size();
    }
    endAddress_ = address;
    layoutValid_ = 1;
    return endAddress_;
}
