// Relays: where three or more far branches go to one target, a small graph
// placed near them that jumps on to the target lets each take its short form.
// Runs after the span relaxation of the jump optimization, with module mask
// bit 0x8000 and, per branch, the same bit in its graph's mask.

#include "lowlevel/graph/EbkJumpOptimize.h"

#include "cfi/BtCallingConvention.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "lowlevel/graph/EbkSubroutineBuilder.h"
#include "lowlevel/graph/EbkThreadCopier.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <limits>
#include <map>

namespace {

struct Interval {
    int64_t start;
    int64_t end;
    bool backward;
};

// The spans of the branches that already have their short form, and how far
// that form reaches.
class SpanTable {
public:
    void Add(int64_t from, int64_t to, const EbkInstruction& branch) {
        if (!known_)
            ComputeReach(branch);
        Interval interval{std::min(from, to), std::max(from, to), to < from};
        intervals_.emplace(interval.start, interval);
    }
    // The least room left, at the address, by the spans over it.
    int64_t Slack(int64_t at) const {
        int64_t slack = std::numeric_limits<int64_t>::max();
        for (auto it = intervals_.begin(); it != intervals_.end() && it->first <= at; ++it) {
            const Interval& i = it->second;
            if (i.end < at)
                continue;
            int64_t reach = i.backward ? backward_ : forward_;
            slack = std::min(slack, reach - (i.end - i.start));
        }
        return slack;
    }
    // The spans that start at or after the address move by the bytes.
    void Shift(int64_t at, int64_t bytes) {
        std::multimap<int64_t, Interval> moved;
        for (auto& [start, i] : intervals_) {
            Interval j = i;
            if (j.start >= at) {
                j.start += bytes;
                j.end += bytes;
            }
            moved.emplace(j.start, j);
        }
        intervals_.swap(moved);
    }

private:
    void ComputeReach(const EbkInstruction& branch) {
        known_ = true;
        const int span = branch.ShortestSpan();
        int32_t d = 1;
        while (d < (1 << 24) && !branch.IsOutOfRange(d, span))
            ++d;
        forward_ = d + span - 1;
        d = -1;
        while (d > -(1 << 24) && !branch.IsOutOfRange(d, span))
            --d;
        backward_ = ~int64_t(d);
    }

    bool known_ = false;
    int64_t forward_ = 0;
    int64_t backward_ = 0;
    std::multimap<int64_t, Interval> intervals_;
};

struct Candidate {
    EbkLabel* target;
    std::vector<EbkCodeNode*> branches;
};

} // namespace

bool EbkGraphsJumpOptimizeHandler::InsertRelays(std::vector<EbkGraph*>& graphs) {
    EbkOptimizationHandler* optimization = Driver() ? Driver()->OptimizationHandler() : nullptr;
    EbkCrossCallHandler* cross = Driver() ? Driver()->CrossCallHandler() : nullptr;
    if (!optimization || !optimization->IsEnabled(0x8000) || !cross)
        return false;
    GeTracerScope scope("Module LowLevel Relay", true);
    LayOut(graphs);
    auto inList = [this](const EbkGraph* graph) { return inGroup_.count(graph) != 0; };

    SpanTable spans;
    std::vector<Candidate> candidates;
    std::map<uint32_t, size_t> bySerial;
    auto distanceTo = [&](EbkCodeNode& code, EbkLabel* target) {
        bool backward = false;
        if (target->definingNode)
            return int64_t(EbkNode::Distance(&code, target->definingNode, backward));
        EbkGraph* graph = FindGraphOfLabel(graphs, target);
        return graph ? int64_t(EbkNode::DistanceToGraph(&code, *graph, backward)) : int64_t(0);
    };
    for (EbkGraph* graph : graphs) {
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            EbkCodeNode* code = n->AsCodeNode();
            if (!code)
                continue;
            const EbkInstruction& instruction = *code->Instruction();
            const uint32_t flags = code->flags;
            EbkLabel* target = nullptr;
            bool branch = (code->IsInterprocedural() && instruction.IsUnconditionalBranch()) ||
                          ((flags & EbkCodeNode::kNoReturn) &&
                           !(flags & (EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural)) &&
                           instruction.IsCall());
            EbkLabel* ignored = nullptr;
            if (!branch)
                branch = Classify(*code, ignored) == kCall;
            if (branch)
                target = DestinationLabel(*code, inList);
            if (!branch || !target)
                continue;
            if (uint32_t(instruction.ShortestSpan()) == code->byteSize) {
                int64_t at = code->address;
                spans.Add(at, at + distanceTo(*code, target), instruction);
            } else if (graph->optimizationMask & 0x8000) {
                auto found = bySerial.find(target->serial);
                if (found == bySerial.end()) {
                    found = bySerial.emplace(target->serial, candidates.size()).first;
                    candidates.push_back({target, {}});
                }
                candidates[found->second].branches.push_back(code);
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.branches.size() > b.branches.size();
                     });
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const Candidate& c) { return c.branches.size() < 3; }),
                     candidates.end());
    if (candidates.empty()) {
        PropagateAll(graphs);
        return true;
    }
    static int64_t relaySize = -1;
    if (relaySize < 0)
        relaySize = candidates.front().branches.front()->Instruction()->LongestSpan();

    for (size_t gi = graphs.size(); gi-- > 0;) {
        EbkGraph* g = graphs[gi];
        for (Candidate& candidate : candidates) {
            if (candidate.branches.size() <= 2)
                continue;
            const int64_t a = g->EndAddress();
            if (spans.Slack(a) < relaySize)
                continue;
            bool alternative = gi + 1 < graphs.size() &&
                               spans.Slack(graphs[gi + 1]->EndAddress()) >= relaySize;
            const int64_t b = alternative ? graphs[gi + 1]->EndAddress() : 0;
            std::vector<EbkCodeNode*> selected;
            bool needed = false;
            for (EbkCodeNode* n : candidate.branches) {
                const uint32_t size = n->byteSize;
                const int shortest = n->Instruction()->ShortestSpan();
                n->byteSize = uint32_t(shortest);
                bool backward = false;
                int32_t toA = EbkNode::DistanceToAddress(n, uint32_t(a), backward);
                if (!n->Instruction()->IsOutOfRange(toA, shortest)) {
                    selected.push_back(n);
                    int32_t toB = alternative
                                      ? EbkNode::DistanceToAddress(n, uint32_t(b), backward)
                                      : 0;
                    if (!alternative || n->Instruction()->IsOutOfRange(toB, shortest))
                        needed = true;
                }
                n->byteSize = size;
            }
            if (!needed || selected.size() < 3)
                continue;
            int64_t size = PlaceRelay(graphs, gi, candidate.target, selected);
            for (EbkCodeNode* n : selected) {
                candidate.branches.erase(
                    std::remove(candidate.branches.begin(), candidate.branches.end(), n),
                    candidate.branches.end());
                bool backward = false;
                int64_t at = n->address;
                spans.Add(at, at + EbkNode::DistanceToAddress(n, uint32_t(a), backward),
                          *n->Instruction());
            }
            spans.Shift(a, size);
        }
    }
    PropagateAll(graphs);
    return true;
}

void EbkGraphsJumpOptimizeHandler::PropagateAll(const std::vector<EbkGraph*>& graphs) {
    for (EbkGraph* graph : graphs)
        PropagateFrameDescriptors(*graph);
}

int64_t EbkGraphsJumpOptimizeHandler::PlaceRelay(std::vector<EbkGraph*>& graphs, size_t at,
                                                 EbkLabel* target,
                                                 const std::vector<EbkCodeNode*>& selected) {
    EbkCrossCallHandler* cross = Driver()->CrossCallHandler();
    EbkGraph* g = graphs[at];
    EbkGraph* parent = ContainingGraph(selected.front());
    TBtCallingConvention* convention = cross->SubroutineConvention();
    EbkRelayThreadHandler thread(convention,
                                 convention ? convention->GetNames() : CfiNameTableRef());
    EbkSubroutineBuilder builder(*Driver(), thread, parent ? *parent : *g);
    EbkGraph* relay = builder.SubroutineGraph();
    Driver()->GraphOrder().InsertGraphAfter(relay, g, true);
    graphs.insert(graphs.begin() + static_cast<std::ptrdiff_t>(at) + 1, relay);
    inGroup_.clear();
    for (size_t i = 0; i < graphs.size(); ++i)
        inGroup_.emplace(graphs[i], i);

    EbkLabel* entry = builder.EntryLabel();
    EbkOutlineList relayOutlines, sourceOutlines;
    std::vector<const EbkFrameDescriptor*> sources;
    std::vector<EbkFrameDescriptor*> targets;
    std::vector<const EbkNode*> anchors;
    EbkAttachedSet relayMap;
    bool carriesCalls = false;
    for (EbkCodeNode* n : selected) {
        EbkGraph* graph = ContainingGraph(n);
        if (!graph)
            continue;
        // Each outline around the branch gets one of the relay, entered just
        // before the branch.
        EbkOutlineList around = CollectRangeOutlines(n, n);
        for (EbkOutline* outline : around) {
            EbkOutline* paired = relay->NewOutline();
            graph->StartPatchingAt(n, true);
            graph->NewOutlineCallPointSyncNode({paired}, outline);
            graph->EndPatching();
            relayOutlines.push_back(paired);
            sourceOutlines.push_back(outline);
        }
        EbkBacktraceReturnPointSyncNode* point =
            EbkSubroutineBuilder::FindOrMakeReturnPoint(entry, n, n);
        const uint32_t flags = n->flags;
        const EbkInstruction& instruction = *n->Instruction();
        bool plainCall = !n->IsInterprocedural() && instruction.IsCall() &&
                         !(flags & (EbkCodeNode::kCrossCall | EbkCodeNode::kNoReturn));
        bool crossCall = (flags & EbkCodeNode::kCrossCall) && n->IsInterprocedural() &&
                         !instruction.IsUnconditionalBranch();
        carriesCalls = carriesCalls || plainCall || crossCall;
        size_t first = sources.size();
        EbkSubroutineBuilder::MapRelayFrames(n, point, plainCall || crossCall, sources, targets,
                                             anchors);
        std::map<const EbkFrameDescriptor*, const EbkFrameDescriptor*, EbkFrameDescriptorLess>
            mapped;
        std::vector<const EbkFrameDescriptor*> made;
        for (size_t i = first; i < sources.size(); ++i)
            if (sources[i] && targets[i]) {
                mapped[sources[i]] = targets[i];
                made.push_back(targets[i]);
            }
        if (plainCall) {
            n->flags |= EbkCodeNode::kCrossCall;
            graph->StartPatchingAt(n, false);
            EbkNode* before = graph->LastNode();
            cross->EmitCall(*graph, relay, entry);
            EbkNode* after = graph->LastNode();
            if (after && after != before && after->AsCodeNode())
                n->SetAttachedSet(after->AsCodeNode()->CopyAttachedSet(1), 1);
            graph->EndPatching();
            if (after && after != before)
                graph->DeleteNode(after);
        }
        if (!crossCall && n->GetAttachedSet(0)) {
            EbkAttachedSet set = *n->GetAttachedSet(0);
            set.ReplaceDescriptors(mapped);
            EbkAttachedSet kept;
            kept.AssignAll(set);
            kept.DropKindOneDescriptorsExcept(nullptr);
            set.DropDescriptors(made);
            n->ReplaceAttachedSet(set, 0);
            if (plainCall) {
                graph->StartPatchingAt(n, false);
                EbkNode* before = graph->LastNode();
                cross->EmitReturn(*graph);
                EbkNode* after = graph->LastNode();
                if (after && after != before && after->AsCodeNode()) {
                    EbkCodeNode* ret = after->AsCodeNode();
                    if (const EbkAttachedSet* own = ret->GetAttachedSet(0)) {
                        EbkAttachedSet expanded = *own;
                        expanded.ExpandDefault(
                            EbkFrameDescriptorSet(made.begin(), made.end()));
                        kept = EbkAttachedSet::Join(kept, expanded);
                    }
                }
                graph->EndPatching();
                if (after && after != before)
                    graph->DeleteNode(after);
            }
            relayMap.AssignAll(kept);
        }
        EbkInstruction* copy = instruction.Clone();
        copy->SetDestination(graph, relay, entry);
        n->SetInstruction(copy);
        n->flags |= EbkCodeNode::kInterprocedural;
        n->byteSize = uint32_t(copy->ShortestSpan());
        graph->Invalidate();
    }
    EbkGraph* targetGraph = FindGraphOfLabel(graphs, target);
    builder.MakeRelay(target, targetGraph, relayOutlines, sourceOutlines, {}, sources, targets,
                      anchors, carriesCalls, EbkAttachedSetHandle(relayMap));
    relay->Invalidate();
    relay->BuildFlow(true);
    LayOut(graphs);
    return int64_t(relay->EndAddress()) - int64_t(relay->StartAddress());
}
