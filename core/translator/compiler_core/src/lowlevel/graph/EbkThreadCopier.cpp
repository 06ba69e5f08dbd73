#include "lowlevel/graph/EbkThreadCopier.h"

#include "cfi/BtBacktraceHandler.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The index of the outline in the list; -1 when it is not there.
int IndexOf(const EbkOutlineList& outlines, const EbkOutline* outline) {
    auto found = std::find(outlines.begin(), outlines.end(), outline);
    return found == outlines.end() ? -1 : static_cast<int>(found - outlines.begin());
}

// The node's outline taken from the old outlines to the new ones.
void Renumber(EbkSyncWithOutlineNode& sync, const EbkOutlineList& oldOutlines,
              const EbkOutlineList& newOutlines) {
    int at = IndexOf(oldOutlines, sync.outline);
    if (at < 0 || static_cast<size_t>(at) >= newOutlines.size()) {
        GeCheck(false, "ChangeOutlineNr went all the way");
        return;
    }
    sync.outline = newOutlines[static_cast<size_t>(at)];
}

bool IsSync(const EbkNode* node) {
    return node && node->AsSyncNode();
}

bool BindsToNext(const EbkNode* node) {
    return node && node->AsSyncNode() && node->AsSyncNode()->BindsToNext();
}

bool BindsToPrevious(const EbkNode* node) {
    return node && node->AsSyncNode() && node->AsSyncNode()->BindsToPrevious();
}

} // namespace

EbkFrameDescriptorStore* FrameDescriptorsOf(EbkGraph& graph) {
    EbkHandler* owner = graph.Owner();
    BtBacktraceHandler* backtrace = owner ? owner->BacktraceHandler() : nullptr;
    return backtrace ? &backtrace->FrameDescriptors() : nullptr;
}

EbkFrameDescriptorSet MappedDescriptors(const EbkGraph::ThreadHandler& handler) {
    EbkFrameDescriptorSet result = handler.previousTargets;
    if (handler.newFrameDescriptor)
        result.insert(handler.newFrameDescriptor);
    for (const auto& entry : handler.frameMap)
        result.insert(entry.second);
    return result;
}

// --- Outlines of a range -------------------------------------------------------------

EbkOutlineList CollectRangeOutlines(EbkNode* first, EbkNode* last) {
    if (!first || !last)
        return {};
    if (IsSync(first->Previous()))
        first = first->Previous();
    if (IsSync(first)) {
        if (BindsToNext(first)) {
            while (BindsToNext(first->Previous()))
                first = first->Previous();
        } else {
            while (IsSync(first) && !BindsToNext(first) && first != last)
                first = first->Next();
        }
    }
    if (IsSync(last->Next()))
        last = last->Next();
    if (IsSync(last)) {
        if (BindsToPrevious(last)) {
            while (BindsToPrevious(last->Next()))
                last = last->Next();
        } else {
            while (IsSync(last) && !BindsToPrevious(last) && last != first)
                last = last->Previous();
        }
    }
    EbkOutlineList outlines;
    for (EbkNode* n = first; n; n = n->Next()) {
        if (EbkSyncWithOutlineNode* sync = n->AsSyncWithOutlineNode())
            if (sync->outline && IndexOf(outlines, sync->outline) < 0)
                outlines.push_back(sync->outline);
        if (n == last)
            break;
    }
    return outlines;
}

// --- Frames -----------------------------------------------------------------------------

EbkFrameDescriptorSet CollectFrameData(EbkNode* node) {
    EbkFrameDescriptorSet result;
    EbkGraph* graph = ContainingGraph(node);
    if (!graph)
        return result;
    if (!graph->IsSubroutine()) {
        if (graph->BacktraceFrameData())
            result.insert(graph->BacktraceFrameData());
        return result;
    }
    for (EbkNode* n = graph->First(); n && n != node; n = n->Next())
        if (EbkLabelNode* label = n->AsLabelNode())
            if (label->Label()->flags & EbkLabel::kOutsideReference)
                result.insert(label->frameSet.begin(), label->frameSet.end());
    return result;
}

void MapFrameDescriptors(EbkGraph& graph, EbkNode* node, EbkGraph::ThreadHandler& handler) {
    EbkFrameDescriptorStore* store = FrameDescriptorsOf(graph);
    if (!store)
        return;
    bool crossCall = handler.IsCrossCall();
    for (const EbkFrameDescriptor* d : CollectFrameData(node)) {
        if (handler.frameMap.count(d))
            continue;
        uint32_t kind = d->kind;
        if (crossCall) {
            if (kind == EbkFrameDescriptor::kSubroutine)
                continue;
            kind = EbkFrameDescriptor::kNested;
        }
        EbkFrameDescriptor* target = store->DeriveFrameDescriptor(kind, d, handler.ReturnPointNode());
        if (!crossCall && d->kind == EbkFrameDescriptor::kNested)
            target->outer = d->outer;
        handler.frameMap[d] = target;
    }
}

void MapRangeAttachedSets(EbkGraph& graph, EbkNode* first, EbkNode* last,
                          EbkGraph::ThreadHandler& handler) {
    MapFrameDescriptors(graph, first, handler);
    bool crossCall = handler.IsCrossCall();
    if (crossCall)
        if (EbkFrameDescriptorStore* store = FrameDescriptorsOf(graph))
            handler.newFrameDescriptor = store->NewFrameDescriptor(
                EbkFrameDescriptor::kSubroutine, handler.SubroutineNameTable(),
                reinterpret_cast<uintptr_t>(handler.SubroutineConvention()));
    const EbkFrameDescriptor* firstSource =
        handler.frameMap.empty() ? nullptr : handler.frameMap.begin()->first;
    for (EbkNode* n = first; n; n = n->Next()) {
        if (EbkCodeNode* code = n->AsCodeNode()) {
            for (uint32_t i = 0; i < code->GetAttachedSetCount(); ++i) {
                EbkAttachedSet* set = code->MutableAttachedSet(i);
                if (crossCall)
                    set->CopyDescriptorAndDropOthers(handler.newFrameDescriptor, firstSource);
                set->ReplaceDescriptors(handler.frameMap);
            }
        }
        if (n == last)
            break;
    }
}

void MergeAttachedSets(EbkGraph& graph, EbkCodeNode& shared, EbkCodeNode& joined,
                       EbkGraph::ThreadHandler& handler) {
    MapFrameDescriptors(graph, &joined, handler);
    for (uint32_t i = 0; i < joined.GetAttachedSetCount(); ++i) {
        EbkAttachedSet* set = joined.MutableAttachedSet(i);
        if (handler.IsCrossCall())
            set->DropKindOneDescriptorsExcept(nullptr);
        set->ReplaceDescriptors(handler.frameMap);
        if (EbkAttachedSet* mine = shared.MutableAttachedSet(i))
            mine->AssignAll(*set);
        else
            shared.ReplaceAttachedSet(*set, i);
    }
}

// --- Backtrace return points -----------------------------------------------------------

EbkReturnPointList CollectBacktraceReturnPoints(EbkNode* first, EbkNode* last) {
    EbkReturnPointList points;
    for (EbkNode* n = first; n; n = n->Next()) {
        if (EbkBacktraceReturnPointSyncNode* point = n->AsBacktraceReturnPointSyncNode())
            points.push_back(point);
        if (n == last)
            break;
    }
    return points;
}

void RecordFrameMap(EbkGraph::ThreadHandler& handler, const EbkReturnPointList& returnPoints) {
    if (returnPoints.empty() || handler.frameMap.empty())
        return;
    EbkFrameDescriptorStore* store = FrameDescriptorsOf(*ContainingGraph(returnPoints.front()));
    if (!store)
        return;
    for (const auto& [source, target] : handler.frameMap)
        for (EbkBacktraceReturnPointSyncNode* r : returnPoints)
            store->Reparent(source, r, target, nullptr);
    for (const auto& [source, target] : handler.frameMap)
        for (EbkBacktraceReturnPointSyncNode* r : returnPoints)
            store->ReOuter(source, target, r);
}

void ForgetFrameMap(EbkGraph::ThreadHandler& handler) {
    for (const auto& entry : handler.frameMap)
        handler.previousTargets.insert(entry.second);
    handler.frameMap.clear();
}

void MergeBacktraceReturnPoints(EbkNode* start, const EbkReturnPointList& joined) {
    if (!start)
        return;
    EbkGraph* graph = ContainingGraph(start);
    EbkFrameDescriptorStore* store = graph ? FrameDescriptorsOf(*graph) : nullptr;
    std::unordered_set<const EbkNode*> isJoined(joined.begin(), joined.end());
    EbkBacktraceReturnPointSyncNode* original = nullptr;
    EbkBacktraceReturnPointSyncNode* join = nullptr;
    auto anchor = [&] {
        if (store && original && join)
            store->ReplaceAnchor(join, original);
    };
    for (EbkNode* n = start; n; n = n->Next()) {
        if (EbkBacktraceReturnPointSyncNode* point = n->AsBacktraceReturnPointSyncNode()) {
            if (isJoined.count(point)) {
                GeCheck(!join, "More than one brpns in join sequence");
                join = point;
            } else {
                GeCheck(!original, "More than one brpns in original sequence");
                original = point;
            }
        } else if (EbkCodeNode* code = n->AsCodeNode(); code && code->IsInterprocedural()) {
            GeCheck(original != nullptr, "Not a brpns in front of of interprocedure node in orig");
            GeCheck(join != nullptr, "Not a brpns in front of of interprocedure node in join");
            anchor();
            original = nullptr;
            join = nullptr;
        }
    }
    GeCheck((original != nullptr) == (join != nullptr),
            "Only one of the sequences have a brpns at fallthrough");
    anchor();
    for (EbkBacktraceReturnPointSyncNode* point : joined)
        if (EbkGraph* owner = ContainingGraph(point))
            owner->DeleteNode(point);
}

// --- Outline numbers ---------------------------------------------------------------------

EbkObjectNode* ChangeOutlineNr(EbkGraph& graph, EbkNode* before, EbkNode* first, EbkNode* last,
                               const EbkOutlineList& oldOutlines,
                               const EbkOutlineList& newOutlines) {
    std::vector<EbkNode*> walked;
    EbkObjectNode* stop = nullptr;
    for (EbkNode* n = first; n; n = n->Next()) {
        if (EbkObjectNode* object = n->AsObjectNode()) {
            stop = object;
            break;
        }
        if (EbkSyncWithOutlineNode* sync = n->AsSyncWithOutlineNode()) {
            if (oldOutlines.empty())
                GeCheck(false, "ChangeOutlineNr went all the way");
            else
                Renumber(*sync, oldOutlines, newOutlines);
        }
        walked.push_back(n);
        if (n == last)
            break;
    }
    EbkNode* previous = before;
    for (EbkNode* n : walked) {
        if (n == previous)
            continue;
        graph.MoveNodeAfter(n, previous);
        previous = n;
    }
    return stop;
}

void PropagateOutlineChange(EbkNode* first, EbkNode* last, const EbkOutlineList& oldOutlines,
                            const EbkOutlineList& newOutlines, const EbkOutlineSet& outlineSet,
                            const std::vector<EbkGraph*>& group) {
    if (oldOutlines.empty() || !first)
        return;
    EbkOutlineSet watched = outlineSet;
    EbkNode* stopAfter = last;
    // Walks that cross into other graphs end when they come back to a node
    // they started from.
    std::unordered_set<const EbkNode*> starts;
    EbkNode* n = first;
    while (n && starts.insert(n).second) {
        EbkOutlineSet entered;
        EbkNode* resume = nullptr;
        EbkNode* p = n;
        bool ended = false;
        for (; p; p = p->Next()) {
            if (EbkOutlineCallPointSyncNode* call = p->AsOutlineCallPointSyncNode()) {
                if (watched.count(call->outline))
                    entered.insert(call->outlines.begin(), call->outlines.end());
            } else if (EbkOutlineReturnPointSyncNode* ret = p->AsOutlineReturnPointSyncNode()) {
                if (watched.count(ret->outline))
                    for (EbkOutline*& o : ret->outlines) {
                        int at = IndexOf(oldOutlines, o);
                        if (at >= 0 && static_cast<size_t>(at) < newOutlines.size())
                            o = newOutlines[static_cast<size_t>(at)];
                    }
            } else if (EbkCodeNode* code = p->AsCodeNode()) {
                if (code->flags & EbkCodeNode::kPathEnd) {
                    ended = true;
                    break;
                }
                if (code->IsInterprocedural() && !entered.empty()) {
                    EbkLabel* label = code->Instruction()->Destination();
                    if (label && label->definingNode) {
                        resume = label->definingNode;
                        break;
                    }
                }
            }
            if (p == stopAfter)
                break;
        }
        if (ended)
            return;
        if (resume) {
            watched = entered;
            stopAfter = nullptr;
            n = resume;
            continue;
        }
        // The end of the graph: the walk goes on into the graph it falls
        // through into.
        if (p || entered.empty())
            return;
        EbkGraph* graph = ContainingGraph(n);
        if (!graph || !EbkGraph::FallsThrough(*graph))
            return;
        EbkGraph* next = std::find(group.begin(), group.end(), graph) != group.end()
                             ? EbkGraphOrder::NextGraph(group, graph)
                             : nullptr;
        if (!next || !next->First())
            return;
        watched = entered;
        stopAfter = nullptr;
        n = next->First();
    }
}

// --- Moving and joining ------------------------------------------------------------------

EbkNode* MoveRangeToGraph(EbkGraph& target, EbkNode* first, EbkNode* last,
                          const EbkOutlineList& oldOutlines, const EbkOutlineList& newOutlines,
                          EbkGraph::ThreadHandler& handler) {
    if (!first || !last)
        return nullptr;
    // The sync nodes that belong to the range's first and last instructions
    // go with them.
    while (BindsToNext(first->Previous()))
        first = first->Previous();
    while (BindsToPrevious(last->Next()))
        last = last->Next();
    EbkNode* before = first->Previous();

    MapRangeAttachedSets(target, first, last, handler);
    RecordFrameMap(handler, CollectBacktraceReturnPoints(first, last));
    EbkGraph* source = ContainingGraph(first);
    if (!source)
        return before;
    EbkHandler* owner = source->Owner();
    EbkGraphOrder::Group* group = owner ? owner->GraphOrder().FindGroup(source) : nullptr;
    PropagateOutlineChange(first, last, oldOutlines, newOutlines,
                           EbkOutlineSet(oldOutlines.begin(), oldOutlines.end()),
                           group ? group->emission : std::vector<EbkGraph*>());

    std::map<EbkOutline*, EbkOutline*, EbkOutlineLess> labelOutlines;
    std::vector<EbkNode*> range;
    for (EbkNode* n = first; n; n = n->Next()) {
        range.push_back(n);
        if (n == last)
            break;
    }
    for (EbkNode* n : range) {
        while (n->SuccessorCount())
            n->RemoveFlow(n->Successor(0));
        while (n->PredecessorCount())
            n->Predecessor(0)->RemoveFlow(n);
        if (EbkSyncWithOutlineNode* sync = n->AsSyncWithOutlineNode()) {
            Renumber(*sync, oldOutlines, newOutlines);
        } else if (EbkLabelNode* label = n->AsLabelNode();
                   label && (label->Label()->flags & EbkLabel::kOutsideReference)) {
            for (EbkOutline*& outline : label->outlines) {
                auto [it, made] = labelOutlines.emplace(outline, nullptr);
                if (made)
                    it->second = target.NewOutline();
                outline = it->second;
            }
        }
    }
    if (!labelOutlines.empty() && owner) {
        for (EbkOutlinePointSyncNode* point : owner->OutlinePoints()) {
            if (!point)
                continue;
            if (auto found = labelOutlines.find(point->outline); found != labelOutlines.end())
                point->outline = found->second;
            for (EbkOutline*& o : point->outlines)
                if (auto found = labelOutlines.find(o); found != labelOutlines.end())
                    o = found->second;
        }
    }
    EbkNode* lastOfTarget = target.LastNode();
    EbkNode* destination = lastOfTarget ? lastOfTarget->Next() : target.First();
    source->MoveNodes(EbkPosition{source, first}, EbkPosition{source, last->Next()},
                      EbkPosition{&target, destination});
    return before;
}

EbkNode* JoinRangeToGraph(EbkGraph& target, EbkNode* sharedStart, EbkNode* first, EbkNode* last,
                          const EbkOutlineList& oldOutlines, const EbkOutlineList& newOutlines,
                          EbkGraph::ThreadHandler& handler) {
    if (!first || !last)
        return nullptr;
    EbkNode* before = first->Previous();
    EbkGraph* source = ContainingGraph(first);
    if (!source)
        return before;
    EbkReturnPointList joined = CollectBacktraceReturnPoints(first, last);
    ForgetFrameMap(handler);
    EbkHandler* owner = source->Owner();
    EbkGraphOrder::Group* group = owner ? owner->GraphOrder().FindGroup(source) : nullptr;
    PropagateOutlineChange(first, last, oldOutlines, newOutlines,
                           EbkOutlineSet(oldOutlines.begin(), oldOutlines.end()),
                           group ? group->emission : std::vector<EbkGraph*>());

    EbkNode* p = sharedStart;
    EbkNode* q = first;
    while (q) {
        if (!p) {
            // The target ran out: the rest of the source run follows it.
            EbkNode* previous = target.Last();
            EbkObjectNode* object = ChangeOutlineNr(target, previous, q, last, oldOutlines,
                                                    newOutlines);
            if (object) {
                GeCheck(false, "JoinRangeToGraph - the shared run is shorter than the joined one");
            }
            break;
        }
        bool pObject = p->AsObjectNode() != nullptr;
        bool qObject = q->AsObjectNode() != nullptr;
        if (pObject && qObject) {
            EbkCodeNode* pc = p->AsCodeNode();
            EbkCodeNode* qc = q->AsCodeNode();
            EbkLabelNode* pl = p->AsLabelNode();
            EbkLabelNode* ql = q->AsLabelNode();
            if (pc && qc) {
                pc->MergeCodeNode(*qc);
                MergeAttachedSets(target, *pc, *qc, handler);
            } else if (pl && ql) {
                for (EbkOutline* outline : ql->outlines)
                    if (IndexOf(pl->outlines, outline) < 0)
                        pl->outlines.push_back(outline);
                pl->alignment = std::max(pl->alignment, ql->alignment);
            }
            bool wasLast = q == last;
            EbkNode* nextQ = q->Next();
            source->DeleteNode(q);
            if (wasLast)
                break;
            p = p->Next();
            q = nextQ;
        } else if (pObject) {
            // The source's sync nodes go in front of p, behind the sync nodes
            // that bind to p.
            EbkNode* place = p->Previous();
            while (BindsToNext(place))
                place = place->Previous();
            bool startsHere = sharedStart == p || (place ? place->Next() : target.First()) == sharedStart;
            EbkNode* moved = q;
            EbkObjectNode* object = ChangeOutlineNr(target, place, q, last, oldOutlines,
                                                    newOutlines);
            if (startsHere)
                sharedStart = moved;
            q = object;
        } else {
            p = EbkNode::NextObjectNode(p);
        }
    }
    RecordFrameMap(handler, joined);
    MergeBacktraceReturnPoints(sharedStart, joined);
    source->Invalidate();
    return before;
}
