/*
 * Produces the call frame information of a module's graphs by following frame state along control
 * flow. A position pairs a node with the frame descriptor it is read under, so shared code can be
 * walked separately for different frames; the position functions step through jumps, calls, return
 * points and falls off a graph's end. Prepare builds the thread analyzers, then EmitGraph walks
 * them into tables and hands the blocks to the segment part. Without Prepare the walks find no
 * analyzer. EndModule drops the records, outputs and descriptors of the module.
 */
#include "cfi/BtBacktraceHandler.h"

#include "cfi/BtThreadMerger.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgAsmLabel.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <set>

void BtBacktraceOutput::AttachTo(OgSegmentPart& part) const {
    if (label_)
        part.PlaceLabel(label_, 0);
}

// Clears first, so a second call replaces the list. An entry is pushed for attached set i even
// when it comes back empty, which keeps the indexes aligned.
void BtBacktraceRecord::SetTransfers(const EbkCodeNode& code) {
    transfers.clear();
    for (uint32_t i = 0; i < code.GetAttachedSetCount(); ++i)
        transfers.push_back(code.FindInAttachedSet(static_cast<int32_t>(i), descriptor));
}

// --- Positions --------------------------------------------------------------------

namespace {

// A picker scope: shared code's own frame.
bool IsPicker(const EbkFrameDescriptor* scope) {
    return scope && scope->kind == EbkFrameDescriptor::kSubroutine;
}

// A conditional scope: a frame derived for a nested entry.
bool IsConditional(const EbkFrameDescriptor* scope) {
    return scope && scope->kind == EbkFrameDescriptor::kNested;
}

bool IsOutermostPicker(const EbkFrameDescriptor* scope) {
    return IsPicker(scope) && !scope->parent;
}

// The return point after the node before any code node.
const EbkBacktraceReturnPointSyncNode* ReturnPointAfter(const EbkNode* node) {
    // The scan starts past the node itself, so a code node may be passed in. The next code node
    // ends it, because a return point beyond that belongs to other code.
    for (const EbkNode* n = node->Next(); n && !n->AsCodeNode(); n = n->Next())
        if (const auto* point = n->AsBacktraceReturnPointSyncNode())
            return point;
    return nullptr;
}

// The nearest return point before the node, after any code node.
const EbkBacktraceReturnPointSyncNode* ReturnPointBefore(const EbkNode* node) {
    for (const EbkNode* n = node->Previous(); n && !n->AsCodeNode(); n = n->Previous())
        if (const auto* point = n->AsBacktraceReturnPointSyncNode())
            return point;
    return nullptr;
}

const EbkFrameDescriptorSet* ScopesOf(const EbkLabel* label) {
    return label && label->definingNode ? &label->definingNode->frameSet : nullptr;
}

// Control can leave the end of the node's graph.
bool FallsOffEnd(const EbkNode* node) {
    EbkNodeContainer* container = node->Container();
    EbkGraph* graph = container ? container->AsGraph() : nullptr;
    if (!graph) {
        GeCheck(false, "NodeContainer should be graph.");
        return false;
    }
    return EbkGraph::FallsThrough(*graph);
}

bool IsCall(const EbkCodeNode& code) {
    return code.Instruction() && code.Instruction()->IsCall();
}

} // namespace

// Inserts a null answer first and searches just when the insert was new, so a null result is
// remembered too. Answers are keyed by node address and go stale when nodes are linked in or out;
// Prepare and EndModule call Forget.
const EbkObjectNode* BtGraphPositions::Remembered(
    const EbkNode* node, std::unordered_map<const EbkNode*, const EbkObjectNode*>& answers,
    EbkObjectNode* (*find)(const EbkNode*)) const {
    if (!remember_ || !node)
        return find(node);
    auto [at, fresh] = answers.emplace(node, nullptr);
    if (fresh)
        at->second = find(node);
    return at->second;
}

// A neighbour that is an object node answers without the table: most nodes
// have one, and looking them up cost more than the step.
const EbkObjectNode* BtGraphPositions::NextObject(const EbkNode* node) const {
    if (node && (!node->Next() || node->Next()->AsObjectNode()))
        return node->Next() ? node->Next()->AsObjectNode() : nullptr;
    return Remembered(node, nextObjects_, &EbkNode::NextObjectNode);
}

const EbkObjectNode* BtGraphPositions::PreviousObject(const EbkNode* node) const {
    if (node && (!node->Previous() || node->Previous()->AsObjectNode()))
        return node->Previous() ? node->Previous()->AsObjectNode() : nullptr;
    return Remembered(node, previousObjects_, &EbkNode::PreviousObjectNode);
}

// The cast is unchecked: a tag must point to a TBtCallingConvention or be null. Null scope and
// null tag both give null, which the handler takes as no table for that frame.
const BtCallingConvention* BtGraphPositions::Convention(const EbkFrameDescriptor* scope) {
    // Graphs and the thread copier tag their descriptors with the MAXQ
    // convention of the frame.
    return scope ? reinterpret_cast<const TBtCallingConvention*>(scope->tag) : nullptr;
}

// Settles a node on an object node: itself, else the next one, else the shared code behind a
// return point that follows. In the last case the passed flag is dropped, as ThroughReturnPoint
// sets 1. If nothing is found, the result is the end position.
BtPosition BtGraphPositions::MakePosition(const EbkNode* node, const EbkFrameDescriptor* scope,
                                          uint8_t flag) const {
    if (!node)
        return BtPosition();
    if (node->AsObjectNode())
        return BtPosition{node, scope, flag};
    if (const EbkObjectNode* object = NextObject(node))
        return BtPosition{object, scope, flag};
    if (const EbkBacktraceReturnPointSyncNode* point = ReturnPointAfter(node))
        return ThroughReturnPoint(point, scope);
    return BtPosition();
}

// Finds the descriptor in the target label's set that was derived for this return point and
// parent. A set is indexed on first use, and its entry in outermostPickers_ doubles as the mark
// that this was done, so descriptors added to the set afterwards do not reach the index.
const EbkFrameDescriptor* BtGraphPositions::AnchoredScope(
    const EbkBacktraceReturnPointSyncNode& point, const EbkFrameDescriptor* parent,
    bool picker) const {
    const EbkFrameDescriptorSet* scopes = ScopesOf(point.callSite);
    if (!scopes)
        return nullptr;
    auto [outermost, fresh] = outermostPickers_.emplace(scopes, nullptr);
    if (fresh)
        for (const EbkFrameDescriptor* d : *scopes) {
            if (!d)
                continue;
            // The first in set order wins.
            if (d->anchor)
                anchored_.emplace(AnchorKey{scopes, d->anchor, d->parent}, d);
            if (IsOutermostPicker(d) && !outermost->second)
                outermost->second = d;
        }
    auto found = anchored_.find(AnchorKey{scopes, &point, parent});
    if (found != anchored_.end())
        return found->second;
    // With no descriptor tied to the return point, an outermost picker carries over to the first
    // outermost picker of the target set, provided the caller asked for that.
    return picker && IsOutermostPicker(parent) ? outermost->second : nullptr;
}

BtPosition BtGraphPositions::ThroughReturnPoint(const EbkBacktraceReturnPointSyncNode* point,
                                                const EbkFrameDescriptor* scope) const {
    const EbkFrameDescriptor* record = point ? AnchoredScope(*point, scope, true) : nullptr;
    if (!record)
        return BtPosition();
    // A record proves that callSite and its definingNode are set, since ScopesOf gave a set, so
    // neither is tested here. Flag 1 marks arrival through an entry.
    return MakePosition(point->callSite->definingNode, record, 1);
}

const EbkFrameDescriptor* BtGraphPositions::ScopeExit(const EbkCodeNode& code,
                                                      const EbkFrameDescriptor* scope) const {
    const uint32_t crossCall = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
    if ((code.flags & crossCall) != crossCall || IsCall(code) || !scope || IsPicker(scope))
        return nullptr;
    // Several return points can stand between the node and the object before it, so the scan goes
    // on until one has a descriptor for this scope.
    for (const EbkNode* n = code.Previous(); n && !n->AsObjectNode(); n = n->Previous())
        if (const auto* point = n->AsBacktraceReturnPointSyncNode())
            if (const EbkFrameDescriptor* d = AnchoredScope(*point, scope, false))
                return d;
    return nullptr;
}

// Steps in layout order, not along flow, and reports how much code the step covers. A node of size
// 4 followed by a reached node of size 2 flagged kRowEnd gives size 6 and, if the node after them
// is a plain one, lands there.
BtPosition BtGraphPositions::Next(const BtPosition& position, uint32_t* size) const {
    uint32_t total = 0;
    const EbkObjectNode* object = position.node ? position.node->AsObjectNode() : nullptr;
    if (!object) {
        if (size)
            *size = 0;
        return BtPosition();
    }
    total = object->Size();
    const EbkObjectNode* next = NextObject(object);
    // Code no flow reaches belongs to the position before it.
    if (next && next->AsCodeNode() && next->PredecessorCount() == 0) {
        // The first unreached node is taken whatever it is. The run then goes on over code nodes
        // and stops before a branch or call that is not flagged kInterprocedural, or before a node
        // that is not code.
        do {
            total += next->Size();
            next = NextObject(next);
        } while (
            next && next->AsCodeNode() &&
            ((next->AsCodeNode()->flags & EbkCodeNode::kInterprocedural) ||
             (!next->AsCodeNode()->Instruction()->IsBranch() && !IsCall(*next->AsCodeNode()))));
    }
    for (;;) {
        // Labels flagged kNoFallThrough are stepped over without adding size; code flagged kRowEnd
        // is stepped over and its size added.
        if (!next)
            break;
        if (const EbkLabelNode* label = next->AsLabelNode()) {
            if (!(label->Label()->flags & EbkLabel::kNoFallThrough))
                break;
        } else if (const EbkCodeNode* code = next->AsCodeNode()) {
            if (!(code->flags & EbkCodeNode::kRowEnd))
                break;
            total += code->Size();
        } else {
            break;
        }
        next = NextObject(next);
    }
    if (size)
        *size = total;
    return next ? BtPosition{next, position.scope, 0} : BtPosition();
}

// True where state cannot just be carried over from the object before: no predecessor or several,
// a predecessor that is not the neighbour, an entry reached with the flag set, or a neighbour that
// jumps out of the scope.
bool BtGraphPositions::IsJoinPoint(const BtPosition& position) const {
    const EbkNode* node = position.node;
    if (!node)
        return false;
    if (node->PredecessorCount() != 1)
        return true;
    const EbkObjectNode* before = PreviousObject(node);
    if (node->Predecessor(0) != before)
        return true;
    // Prepare and ThroughReturnPoint pass flag 1, Next and ordinary flow pass 0, so the same label
    // can be a join for one position and not for another.
    if (const EbkLabelNode* label = node->AsLabelNode())
        if ((label->Label()->flags & EbkLabel::kOutsideReference) && position.flag)
            return true;
    const EbkCodeNode* code = before ? before->AsCodeNode() : nullptr;
    return code && ScopeExit(*code, position.scope);
}

namespace {

// The flow targets of the node in the scope: the graph's flows, and the
// shared code a scope exit jumps into.
uint32_t FlowCount(const BtGraphPositions& positions, const EbkNode& node,
                   const EbkFrameDescriptor* scope) {
    const EbkCodeNode* code = node.AsCodeNode();
    // Indexes below this count are served by the plain lambda in Successor; the extra arcs start
    // at it.
    uint32_t count = node.SuccessorCount();
    if (code && positions.ScopeExit(*code, scope))
        ++count;
    return count;
}

} // namespace

// Has to agree with Successor: the arcs counted here are the indexes it must answer. A change to a
// case in one needs the matching change in the other.
uint32_t BtGraphPositions::SuccessorCount(const BtPosition& position) const {
    const EbkNode* node = position.node;
    const EbkFrameDescriptor* scope = position.scope;
    if (!node)
        return 0;
    const EbkCodeNode* code = node->AsCodeNode();
    if (!code) {
        if (node->AsSwitchNode())
            return node->SuccessorCount();
        if (NextObject(node))
            return 1;
        const EbkBacktraceReturnPointSyncNode* point = ReturnPointAfter(node);
        if (!point)
            point = ReturnPointBefore(node);
        return point && !ThroughReturnPoint(point, scope).IsEnd() ? 1 : 0;
    }
    int32_t k = int32_t(FlowCount(*this, *code, scope));
    bool call = IsCall(*code);
    // The extra arc is the way on through the return point before the node. It is taken away again
    // for a call whose return point leads nowhere in this scope.
    if (code->flags & EbkCodeNode::kInterprocedural) {
        ++k;
        if (scope && call && ThroughReturnPoint(ReturnPointBefore(code), scope).IsEnd())
            --k;
    }
    const uint32_t crossCall = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
    // For a jump with one graph successor and a scope exit, FlowCount gives 2, kInterprocedural
    // makes it 3 and this step brings it back to 2.
    if ((code->flags & crossCall) == crossCall && !call && scope)
        --k;
    if ((code->flags & EbkCodeNode::kPathEnd) && (!scope || IsConditional(scope)))
        ++k;
    if (k < 0)
        k = 0;
    if (NextObject(code))
        return uint32_t(k);
    // Falling off the end runs on in the shared code the graph falls into
    // (through its return point), or climbs out of a conditional scope.
    if (FallsOffEnd(code)) {
        // A conditional scope counts the arc without trying the return point, because Successor
        // falls back to Climb there.
        if (scope && !IsConditional(scope) &&
            ThroughReturnPoint(ReturnPointAfter(code), scope).IsEnd())
            return uint32_t(k);
        return uint32_t(k + 1);
    }
    return uint32_t(k);
}

namespace {

// Out of a conditional scope into the code of the frame around it.
BtPosition Climb(const BtGraphPositions& positions, const EbkFrameDescriptor* scope) {
    const EbkFrameDescriptor* record = scope;
    const EbkNode* last = nullptr;
    while (IsConditional(record)) {
        const EbkFrameDescriptor* enclosing = record->parent;
        const EbkNode* site = record->anchor;
        const EbkNode* object =
            site && site->AsObjectNode() ? site : (site ? positions.NextObject(site) : nullptr);
        if (!object)
            break;
        last = object;
        const EbkCodeNode* code = object->AsCodeNode();
        // A call into the shared code climbs on while the frame it was made
        // in is itself shared code; from a function's frame it returns to
        // the instruction after the call.
        if (code && (code->flags & EbkCodeNode::kInterprocedural) && IsCall(*code) &&
            IsConditional(enclosing)) {
            record = enclosing;
            continue;
        }
        // With nothing after the site, the site itself stands in, so the climb still yields a
        // position in the enclosing frame.
        const EbkObjectNode* after = positions.NextObject(object);
        return positions.MakePosition(after ? after : object, enclosing, 0);
    }
    // Reached when the scope is not conditional, which the callers rule out, or when an anchor
    // leads to no object. last may still be null then, and MakePosition turns that into the end
    // position.
    GeCheck(false, "Should never come here");
    return positions.MakePosition(last, record, 0);
}

} // namespace

// The order of the tests decides: flow arcs, the return point of shared code, path end, fall off
// the end. A node flagged both kInterprocedural and kPathEnd therefore takes the return point.
BtPosition BtGraphPositions::Successor(const BtPosition& position, uint32_t i) const {
    const EbkNode* node = position.node;
    const EbkFrameDescriptor* scope = position.scope;
    if (!node)
        return BtPosition();
    const EbkCodeNode* code = node->AsCodeNode();
    // A scope exit wins over the index: i is not looked at, and the target is the jump's label
    // under the new frame, with flag 1 so that it counts as an entry.
    auto plain = [&]() -> BtPosition {
        if (code)
            if (const EbkFrameDescriptor* target = ScopeExit(*code, scope)) {
                EbkLabel* label = code->Instruction()->Destination();
                return MakePosition(label ? label->definingNode : nullptr, target, 1);
            }
        return i < node->SuccessorCount() ? MakePosition(node->Successor(i), scope, 0)
                                          : BtPosition();
    };
    if (i < FlowCount(*this, *node, scope))
        return plain();
    if (!code) {
        const EbkBacktraceReturnPointSyncNode* point = ReturnPointAfter(node);
        if (!point)
            point = ReturnPointBefore(node);
        return ThroughReturnPoint(point, scope);
    }
    if (code->flags & EbkCodeNode::kInterprocedural)
        return ThroughReturnPoint(ReturnPointBefore(code), scope);
    if (code->flags & EbkCodeNode::kPathEnd)
        return IsConditional(scope) ? Climb(*this, scope) : BtPosition();
    if (!NextObject(code) && FallsOffEnd(code)) {
        BtPosition through = ThroughReturnPoint(ReturnPointAfter(code), scope);
        if (through.IsEnd() && IsConditional(scope))
            return Climb(*this, scope);
        return through;
    }
    // Gives the end position: i is past the flow count here, and a scope exit needs
    // kInterprocedural, which has returned above.
    return plain();
}

BtTransferList BtGraphPositions::ArcTransfers(const BtPosition& position, uint32_t i) const {
    const EbkCodeNode* code = position.node ? position.node->AsCodeNode() : nullptr;
    if (!code)
        return BtTransferList();
    const EbkFrameDescriptor* scope = position.scope;
    // Returning early keeps return arcs and path ends away from the scope-exit redirect below;
    // they are looked up under the node's own scope.
    if ((i >= code->SuccessorCount() && (code->flags & EbkCodeNode::kInterprocedural)) ||
        ((code->flags & EbkCodeNode::kPathEnd) && !IsPicker(scope)))
        return code->FindInAttachedSet(int32_t(i), scope);
    // A scope exit ignores i and reads set 1 under the target's descriptor.
    if (const EbkFrameDescriptor* target = ScopeExit(*code, scope))
        return code->FindInAttachedSet(1, target);
    return code->FindInAttachedSet(int32_t(i), scope);
}

// --- The handler ------------------------------------------------------------------

BtBacktraceRecord& BtBacktraceHandler::Record(const EbkCodeNode& node,
                                              const EbkFrameDescriptor* descriptor) {
    // Serials are shifted by one to leave 0 for no descriptor: serial 0 makes key 1. Descriptors
    // are told apart by serial, not by address.
    Key key{&node, descriptor ? descriptor->serial + 1 : 0};
    auto found = index_.find(key);
    if (found != index_.end())
        return *found->second;
    records_.push_back(std::make_unique<BtBacktraceRecord>(&node, descriptor));
    index_.emplace(key, records_.back().get());
    return *records_.back();
}

BtBacktraceOutput* BtBacktraceHandler::NewOutput(OgAsmLabelConcrete* label) {
    outputs_.push_back(std::make_unique<BtBacktraceOutput>(label));
    return outputs_.back().get();
}

// With a driver its table is shared; without one a private table is made on first use and outlives
// EndModule.
BtValueTable& BtBacktraceHandler::Values() {
    if (Driver())
        return Driver()->ValueTable();
    if (!ownValues_)
        ownValues_ = std::make_unique<BtValueTable>();
    return *ownValues_;
}

const BtThreadAnalyzer* BtBacktraceHandler::Analyzer(const EbkFrameDescriptor* scope) const {
    const AnalyzerMap& map = IsPicker(scope) ? pickers_ : analyzers_;
    auto found = map.find(scope);
    return found == map.end() ? nullptr : found->second.get();
}

// The first analyzer for a scope stays and later calls do nothing. AddPicker assigns over an old
// one instead, so Prepare tests pickers_ before calling it.
void BtBacktraceHandler::AddAnalyzer(const EbkFrameDescriptor* scope, const BtPosition& start) {
    const BtCallingConvention* convention = BtGraphPositions::Convention(scope);
    if (!convention || start.IsEnd() || analyzers_.count(scope))
        return;
    analyzers_[scope] =
        std::make_unique<BtThreadAnalyzer>(positions_, start, *convention, Values());
}

void BtBacktraceHandler::AddPicker(const EbkFrameDescriptor* scope, const BtPosition& start) {
    const BtCallingConvention* convention = BtGraphPositions::Convention(scope);
    GeCheck(!start.IsEnd(), "Iterator is end at start for a picker");
    if (!convention || start.IsEnd())
        return;
    pickers_[scope] = BtThreadAnalyzer::MakePicker(positions_, start, *convention, Values());
}

namespace {

// The shared code's entries in graph order.
std::vector<const EbkLabelNode*> EntryLabels(const EbkGraph& graph) {
    // Order matters to CollectGraph, where the first usable label gives a merged table its start
    // address.
    std::vector<const EbkLabelNode*> labels;
    for (const EbkNode* n = graph.First(); n; n = n->Next())
        if (const EbkLabelNode* label = n->AsLabelNode())
            if (label->Label()->flags & EbkLabel::kOutsideReference)
                labels.push_back(label);
    return labels;
}

} // namespace

void BtBacktraceHandler::Prepare(EbkHandler& module) {
    analyzers_.clear();
    pickers_.clear();
    positions_.Forget();
    BtGraphPositions::Remembering remembering(positions_);
    for (EbkGraph* graph : module.GraphOrder().AllGraphs()) {
        if (const EbkFrameDescriptor* scope = graph->BacktraceFrameData()) {
            AddAnalyzer(scope, positions_.MakePosition(graph->First(), scope, 1));
            continue;
        }
        // Shared code gets analyzers for its outermost pickers alone. Its other frames are served
        // by RunThread through their outermost parent.
        for (const EbkLabelNode* label : EntryLabels(*graph))
            for (const EbkFrameDescriptor* scope : label->frameSet)
                if (IsOutermostPicker(scope) && !pickers_.count(scope))
                    AddPicker(scope, positions_.MakePosition(label, scope, 1));
    }
}

// Tries the scope's own analyzer, then that of its outermost ancestor: for C inside B inside A it
// looks up C and then A, not B. With neither, the builder receives nothing.
void BtBacktraceHandler::RunThread(const EbkNode* node, const EbkFrameDescriptor* scope,
                                   BtTableBuilder& builder) const {
    const BtThreadAnalyzer* analyzer = Analyzer(scope);
    for (const EbkFrameDescriptor* up = scope; !analyzer && up; up = up->parent)
        if (!up->parent)
            analyzer = Analyzer(up);
    if (analyzer)
        analyzer->Walk(positions_.MakePosition(node, scope, 0), BtPosition(), builder);
}

bool BtBacktraceHandler::EmitScope(EbkGraph& graph, const EbkNode* first,
                                   const EbkFrameDescriptor* scope,
                                   std::vector<GraphBlock>& blocks) {
    const EbkObjectNode* object =
        first && first->AsObjectNode() ? first->AsObjectNode() : positions_.NextObject(first);
    const BtCallingConvention* convention = BtGraphPositions::Convention(scope);
    // Without an object node, a convention or a positive length no block is added. The length is
    // the distance to the graph's end: a start of 0x10 and an end of 0x40 give 0x30.
    if (!object || !convention || graph.EndAddress() <= object->address)
        return false;
    const PaFunctionSymbol* function = nullptr;
    if (graph.BacktraceFrameData() == scope && !graph.IsSubroutine())
        function = dynamic_cast<const PaFunctionSymbol*>(graph.FunctionSymbol());
    OgCallFrameInfo::CommonRef common = convention->GetCommon();
    OgCallFrameInfo info(common, graph.EndAddress() - object->address, function);
    BtTableExporter exporter(info, common->GetDataAlignment() > 0);
    RunThread(object, scope, exporter);
    // info is copied into the block, so this has to come after the walk has filled it through the
    // exporter.
    GraphBlock block{object->address, IsPicker(scope), info, {}};
    // Innermost condition first. Frames without a condition add nothing, so a nested frame can end
    // up with an empty list, and EmitGraph then writes it as a plain block.
    for (const EbkFrameDescriptor* d = scope; IsConditional(d); d = d->parent)
        if (d->condition)
            block.conditions.push_back(d->condition);
    blocks.push_back(std::move(block));
    return true;
}

void BtBacktraceHandler::EmitGraph(EbkGraph& graph, OgSegmentPart& part) {
    for (const GraphBlock& block : CollectGraph(graph)) {
        if (block.picker) {
            part.AddMarkedCallFrameInfo(block.address, block.info);
        } else if (!block.conditions.empty()) {
            std::vector<OgLabelSource> sources;
            for (OgAsmLabel* label : block.conditions)
                sources.push_back(OgLabelSource{label->Name()});
            part.AddCallFrameInfoWithLabels(block.address, sources, block.info);
        } else {
            part.AddCallFrameInfo(block.address, block.info);
        }
    }
}

// A graph with its own frame yields at most one block. Shared code yields blocks for its
// conditional frames in the order met, then up to one merged plain and one merged picker table.
std::vector<BtBacktraceHandler::GraphBlock> BtBacktraceHandler::CollectGraph(EbkGraph& graph) {
    std::vector<GraphBlock> blocks;
    BtGraphPositions::Remembering remembering(positions_);
    if (const EbkFrameDescriptor* scope = graph.BacktraceFrameData()) {
        EmitScope(graph, graph.First(), scope, blocks);
        return blocks;
    }
    // Shared code: one merged table of its plain entries and one of its
    // picker entries.
    struct Merged {
        BtThreadMerger merger;
        const EbkLabelNode* first = nullptr;
        const BtCallingConvention* convention = nullptr;
    };
    Merged plain, picker;
    EbkFrameDescriptorSet met;
    for (const EbkLabelNode* label : EntryLabels(graph)) {
        for (const EbkFrameDescriptor* scope : label->frameSet) {
            // The same descriptor can stand in the sets of several entries; it is handled once, at
            // the first of them.
            if (!scope || !met.insert(scope).second)
                continue;
            if (IsConditional(scope)) {
                EmitScope(graph, label, scope, blocks);
                continue;
            }
            const BtCallingConvention* convention = BtGraphPositions::Convention(scope);
            if (!convention)
                continue;
            Merged& merged = IsPicker(scope) ? picker : plain;
            // The first entry fixes the table's start and the convention whose common part it
            // uses. Later threads join at their distance from it: entries at 0x10 and 0x18 give
            // offsets 0 and 8.
            if (!merged.first) {
                merged.first = label;
                merged.convention = convention;
            }
            BtTableBuilder& builder =
                merged.merger.AddThread(*convention, label->address - merged.first->address);
            RunThread(label, scope, builder);
        }
    }
    for (Merged* merged : {&plain, &picker}) {
        if (!merged->first || graph.EndAddress() <= merged->first->address)
            continue;
        OgCallFrameInfo::CommonRef common = merged->convention->GetCommon();
        OgCallFrameInfo info(common, graph.EndAddress() - merged->first->address, nullptr);
        BtTableExporter exporter(info, common->GetDataAlignment() > 0);
        // Finish comes after the last AddThread and before Emit, and the block copies info once
        // Emit has filled it.
        merged->merger.Finish();
        merged->merger.Emit(exporter);
        blocks.push_back(GraphBlock{merged->first->address, merged == &picker, info, {}});
    }
    return blocks;
}

// References from Record and pointers from NewOutput end here. index_ holds raw pointers into
// records_, so the two have to be emptied together.
void BtBacktraceHandler::EndModule() {
    analyzers_.clear();
    pickers_.clear();
    positions_.Forget();
    index_.clear();
    records_.clear();
    outputs_.clear();
    descriptors_.Clear();
}
