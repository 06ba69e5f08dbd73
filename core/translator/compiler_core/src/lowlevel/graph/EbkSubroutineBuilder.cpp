#include "lowlevel/graph/EbkSubroutineBuilder.h"

#include "lowlevel/graph/EbkHandler.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "util/GeCheck.h"

#include <algorithm>

EbkSubroutineBuilder::EbkSubroutineBuilder(EbkHandler& driver, EbkGraph::ThreadHandler& handler,
                                           EbkGraph& parent)
    : driver_(driver), handler_(handler),
      subroutine_(EbkGraph::NewSubroutineGraph(parent, 1, nullptr)) {
    subroutine_->crossCallSubroutine = handler.IsCrossCall() ? 1 : 0;
    entryLabel_ = NewLabel();
    currentEntryLabel_ = entryLabel_;
    if (OgOutput* output = driver_.OutputGenerator())
        entryLabel_->nameObject = output->UniqueLocalLabel(subroutine_->Name(), false);
}

EbkSubroutineBuilder::~EbkSubroutineBuilder() {
    for (EbkLabel* label : madeLabels_)
        EbkRetireLabel(label);
}

EbkLabel* EbkSubroutineBuilder::NewLabel() {
    madeLabels_.push_back(new EbkLabel);
    return madeLabels_.back();
}

void EbkSubroutineBuilder::NewEntryLabel() {
    currentEntryLabel_ = NewLabel();
}

EbkCodeNode* EbkSubroutineBuilder::MakeEntryJump() {
    EbkInstructionHandler* instructions = driver_.InstructionHandler();
    if (!source_ || !instructions)
        return nullptr;
    EbkInstruction* jump = instructions->MakeJump(source_, subroutine_, currentEntryLabel_);
    EbkNode* node = jump ? source_->SendInstruction(jump) : nullptr;
    EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    if (code)
        code->flags |= EbkCodeNode::kInterprocedural;
    return code;
}

EbkNode* EbkSubroutineBuilder::OutlineFirst(EbkNode* first, EbkNode* last) {
    return Outline(first, last, nullptr, true);
}

EbkNode* EbkSubroutineBuilder::OutlineJoin(EbkNode* first, EbkNode* last, EbkNode* sharedStart,
                                           bool newLabel) {
    if (newLabel)
        NewEntryLabel();
    // The shared start moves back over the sync nodes that bind to it.
    while (sharedStart && sharedStart->Previous() && sharedStart->Previous()->AsSyncNode() &&
           sharedStart->Previous()->AsSyncNode()->BindsToNext())
        sharedStart = sharedStart->Previous();
    return Outline(first, last, sharedStart, false);
}

EbkNode* EbkSubroutineBuilder::OutlineJoinAtStart(EbkNode* first, EbkNode* last, bool newLabel) {
    return OutlineJoin(first, last, subroutine_->First(), newLabel);
}

EbkNode* EbkSubroutineBuilder::Outline(EbkNode* first, EbkNode* last, EbkNode* sharedStart,
                                       bool move) {
    sourceOutlines_ = CollectRangeOutlines(first, last);
    targetOutlines_.clear();
    NewOutlinesFor(targetOutlines_, *subroutine_, sourceOutlines_.size());
    source_ = ContainingGraph(first);
    if (!source_)
        return nullptr;
    occurrence_.clear();
    occurrenceSerials_.clear();
    EbkNode* afterLast = last ? last->Next() : nullptr;
    for (EbkNode* n = first; n && n != afterLast; n = n->Next())
        if (EbkObjectNode* object = n->AsObjectNode()) {
            occurrence_.push_back(object);
            occurrenceSerials_.push_back(object->serial);
        }
    auto* returnPoint = new EbkBacktraceReturnPointSyncNode(currentEntryLabel_);
    handler_.SetReturnPointNode(returnPoint);
    EbkNode* before;
    if (move) {
        before = MoveRangeToGraph(*subroutine_, first, last, sourceOutlines_, targetOutlines_,
                                  handler_);
        subroutine_->Invalidate();
    } else {
        before = JoinRangeToGraph(*subroutine_, sharedStart, first, last, sourceOutlines_,
                                  targetOutlines_, handler_);
    }
    subroutine_->BuildFlow(true);
    source_->StartPatchingAt(before, false);
    InsertOutlineCallPoints(sourceOutlines_, targetOutlines_, *source_);
    source_->InsertNode(returnPoint);
    return before;
}

void EbkSubroutineBuilder::FinishSource() {
    if (!source_)
        return;
    source_->EndPatching();
    source_->Invalidate();
    source_->BuildFlow(true);
}

EbkCodeNode* EbkSubroutineBuilder::MakeReturn() {
    if (returnNode_) {
        subroutine_->StartPatchingAt(returnNode_, true);
        InsertOutlineReturnPoints(targetOutlines_, sourceOutlines_, *subroutine_);
        subroutine_->EndPatching();
        return returnNode_;
    }
    InsertOutlineReturnPoints(targetOutlines_, sourceOutlines_, *subroutine_);
    EbkCrossCallHandler* cross = driver_.CrossCallHandler();
    if (cross && cross->EmitReturn(*subroutine_)) {
        EbkNode* last = subroutine_->LastNode();
        returnNode_ = last ? last->AsCodeNode() : nullptr;
        if (returnNode_)
            returnNode_->flags |= EbkCodeNode::kPathEnd;
    }
    subroutine_->Invalidate();
    subroutine_->BuildFlow(true);
    return returnNode_;
}

EbkCodeNode* EbkSubroutineBuilder::MakeSubroutineCall() {
    EbkCrossCallHandler* cross = driver_.CrossCallHandler();
    if (!cross || !source_ || !cross->EmitCall(*source_, subroutine_, currentEntryLabel_))
        return nullptr;
    EbkNode* last = source_->LastNode();
    EbkCodeNode* call = last ? last->AsCodeNode() : nullptr;
    if (call) {
        call->flags |= EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
        call->byteSize = static_cast<uint32_t>(call->Instruction()->ByteCount());
    }
    return call;
}

EbkBacktraceReturnPointSyncNode* EbkSubroutineBuilder::FindOrMakeReturnPoint(EbkLabel* callSite,
                                                                             EbkNode* first,
                                                                             EbkNode* last) {
    EbkNode* stop = last ? last->Next() : nullptr;
    for (EbkNode* n = first; n; n = n->Next()) {
        if (EbkBacktraceReturnPointSyncNode* point = n->AsBacktraceReturnPointSyncNode()) {
            point->callSite = callSite;
            return point;
        }
        if (n == stop)
            break;
    }
    EbkGraph* graph = ContainingGraph(first);
    if (!graph)
        return nullptr;
    auto* point = new EbkBacktraceReturnPointSyncNode(callSite);
    graph->InsertNodeAfter(point, first->Previous());
    return point;
}

void EbkSubroutineBuilder::NewOutlinesFor(EbkOutlineList& outlines, EbkGraph& graph, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        EbkOutline* outline = graph.NewOutline();
        if (std::find(outlines.begin(), outlines.end(), outline) == outlines.end())
            outlines.push_back(outline);
    }
}

void EbkSubroutineBuilder::InsertOutlineCallPoints(const EbkOutlineList& a,
                                                   const EbkOutlineList& b, EbkGraph& graph) {
    for (size_t i = 0; i < a.size(); ++i)
        graph.NewOutlineCallPointSyncNode({i < b.size() ? b[i] : nullptr}, a[i]);
}

void EbkSubroutineBuilder::InsertOutlineReturnPoints(const EbkOutlineList& a,
                                                     const EbkOutlineList& b, EbkGraph& graph) {
    for (size_t i = 0; i < a.size(); ++i)
        graph.NewOutlineReturnPointSyncNode({i < b.size() ? b[i] : nullptr}, a[i]);
}

// --- Relays ------------------------------------------------------------------------------

EbkFrameDescriptor* EbkSubroutineBuilder::RelayTarget(EbkFrameDescriptorStore& store,
                                                      const EbkFrameDescriptor* d,
                                                      const EbkNode* anchor, bool crossCall) {
    if (!d)
        return nullptr;
    uint32_t kind = d->kind;
    if (kind == EbkFrameDescriptor::kSubroutine && crossCall)
        return nullptr;
    if (kind == EbkFrameDescriptor::kFunction && crossCall)
        kind = EbkFrameDescriptor::kNested;
    EbkFrameDescriptor* target = store.DeriveFrameDescriptor(kind, d, anchor);
    if (!crossCall && d->outer)
        target->outer = d->outer;
    return target;
}

void EbkSubroutineBuilder::MapRelayFrames(EbkNode* node, const EbkNode* anchor, bool crossCall,
                                          std::vector<const EbkFrameDescriptor*>& sources,
                                          std::vector<EbkFrameDescriptor*>& targets,
                                          std::vector<const EbkNode*>& anchors) {
    EbkGraph* graph = ContainingGraph(node);
    EbkFrameDescriptorStore* store = graph ? FrameDescriptorsOf(*graph) : nullptr;
    if (!store)
        return;
    if (!graph->IsSubroutine()) {
        const EbkFrameDescriptor* d = graph->BacktraceFrameData();
        sources.push_back(d);
        targets.push_back(RelayTarget(*store, d, anchor, crossCall));
        anchors.push_back(anchor);
        return;
    }
    for (EbkNode* n = node; n; n = n->Next()) {
        EbkLabelNode* label = n->AsLabelNode();
        if (!label || !(label->Label()->flags & EbkLabel::kOutsideReference))
            continue;
        for (const EbkFrameDescriptor* d : label->frameSet) {
            if (EbkFrameDescriptor* t = RelayTarget(*store, d, anchor, crossCall)) {
                sources.push_back(d);
                targets.push_back(t);
                anchors.push_back(anchor);
            }
        }
        return;
    }
}

EbkCodeNode* EbkSubroutineBuilder::MakeRelay(
    EbkLabel* targetLabel, EbkGraph* targetGraph, const EbkOutlineList& a, const EbkOutlineList& b,
    const EbkOutlineList& c, const std::vector<const EbkFrameDescriptor*>& sources,
    const std::vector<EbkFrameDescriptor*>& targets, const std::vector<const EbkNode*>& anchors,
    bool makeFrame, const EbkAttachedSetHandle& annotation) {
    EbkGraph& sub = *subroutine_;
    EbkFrameDescriptorStore* store = FrameDescriptorsOf(sub);
    sub.StartPatchingAt(sub.First(), true);
    EbkLabelNode* entry = sub.NewLabelNode(entryLabel_)->AsLabelNode();
    entry->Label()->flags |= EbkLabel::kOutsideReference;
    entry->outlines = a;
    for (EbkOutline* outline : c)
        if (std::find(a.begin(), a.end(), outline) == a.end())
            entry->outlines.push_back(outline);
    for (const EbkFrameDescriptor* t : targets)
        AddToFrameSet(*entry, t);
    if (makeFrame && store)
        AddToFrameSet(*entry, store->NewFrameDescriptor(
                                  EbkFrameDescriptor::kSubroutine, handler_.SubroutineNameTable(),
                                  reinterpret_cast<uintptr_t>(handler_.SubroutineConvention())));
    InsertOutlineCallPoints(a, b, sub);
    bool placed = targetLabel && targetLabel->definingNode;
    if (placed) {
        EbkNode* point = sub.NewBacktraceReturnPointSyncNode(targetLabel);
        size_t n = std::min({sources.size(), targets.size(), anchors.size()});
        if (store)
            for (size_t i = 0; i < n; ++i)
                if (sources[i])
                    store->Reparent(sources[i], anchors[i], targets[i], point);
        for (size_t i = 0; i < n; ++i) {
            if (sources[i] && targets[i]) {
                targets[i]->parent = sources[i];
                targets[i]->anchor = anchors[i];
            }
        }
    }
    EbkCodeNode* jump = nullptr;
    if (EbkInstructionHandler* instructions = driver_.InstructionHandler())
        if (EbkInstruction* instruction = instructions->MakeJump(&sub, targetGraph, targetLabel))
            if (EbkNode* node = sub.SendInstruction(instruction))
                jump = node->AsCodeNode();
    if (jump) {
        if (placed)
            jump->flags |= EbkCodeNode::kInterprocedural;
        if (makeFrame)
            jump->flags |= EbkCodeNode::kPathEnd;
        jump->SetAttachedSet(annotation, 0);
    }
    sub.EndPatching();
    return jump;
}

// --- Return labels ------------------------------------------------------------------------

void EbkReturnLabelList::Add(EbkNode* node, EbkLabel* label, const EbkOutlineList& outlines,
                             const EbkFrameDescriptorSet& frames) {
    entries_.push_back({node, label, outlines, frames});
}

void EbkReturnLabelList::Apply() {
    for (Entry& entry : entries_) {
        EbkNode* node = entry.node;
        // A node in a run of sync nodes goes to the first of the run that
        // binds to the next instruction.
        if (node && node->AsSyncNode()) {
            EbkNode* start = node;
            while (start->Previous() && start->Previous()->AsSyncNode())
                start = start->Previous();
            for (EbkNode* n = start; n && n->AsSyncNode(); n = n->Next()) {
                if (n->AsSyncNode()->BindsToNext()) {
                    node = n;
                    break;
                }
            }
        }
        graph_.StartPatchingAt(node, true);
        EbkLabelNode* label = graph_.NewLabelNode(entry.label)->AsLabelNode();
        label->Label()->flags |= EbkLabel::kOutsideReference;
        label->outlines = entry.outlines;
        for (const EbkFrameDescriptor* d : entry.frames)
            AddToFrameSet(*label, d);
        graph_.EndPatching();
        graph_.Invalidate();
    }
    entries_.clear();
}
