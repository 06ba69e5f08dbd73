// Cross jump: of two equal runs of instructions that end at the same place,
// one goes and jumps to the other. Within a function, the runs end at the
// entries into one label or in equal exits of the function; across the
// module, equal function tails move into a shared graph that every function
// with that tail jumps to.

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkSequenceMatcher.h"
#include "lowlevel/graph/EbkSubroutineBuilder.h"
#include "lowlevel/graph/EbkThreadCopier.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <unordered_set>

namespace {

using NodeSet = std::unordered_set<const EbkNode*>;

// The nodes from first to last along the node list.
std::vector<EbkNode*> RunNodes(EbkNode* first, EbkNode* last) {
    std::vector<EbkNode*> nodes;
    for (EbkNode* n = first; n; n = n->Next()) {
        nodes.push_back(n);
        if (n == last)
            break;
    }
    return nodes;
}

std::vector<EbkObjectNode*> RunObjects(EbkNode* first, EbkNode* last) {
    std::vector<EbkObjectNode*> objects;
    for (EbkNode* n : RunNodes(first, last))
        if (EbkObjectNode* object = n->AsObjectNode())
            objects.push_back(object);
    return objects;
}

bool IsInterproceduralJump(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code && code->IsInterprocedural() && code->Instruction()->IsUnconditionalBranch();
}

// Run A may go: nothing outside it enters a label inside it, it does not
// hold the node to keep, and it shares no node with run B.
bool RunMayGo(const EbkMatchedSequences& match, const EbkNode* keep) {
    std::vector<EbkNode*> runA = RunNodes(match.startA, match.endA);
    if (runA.empty() || runA.back() != match.endA)
        return false;
    NodeSet inA(runA.begin(), runA.end());
    for (EbkNode* n : RunNodes(match.startB, match.endB))
        if (inA.count(n) || n == keep)
            return false;
    for (EbkNode* n : runA) {
        if (n == keep)
            return false;
        if (!n->AsLabelNode())
            continue;
        for (uint32_t i = 0; i < n->PredecessorCount(); ++i)
            if (!inA.count(n->Predecessor(i)))
                return false;
    }
    return true;
}

EbkNode* FallThroughPredecessor(const EbkLabelNode& label) {
    EbkObjectNode* previous = EbkNode::PreviousObjectNode(&label);
    return previous && label.Predecessors().Contains(previous) ? previous : nullptr;
}

bool IsPredecessor(const EbkNode& label, const EbkNode* node, const NodeSet& removed) {
    return node && !removed.count(node) && label.Predecessors().Contains(node);
}

// The swapped record: B's run goes, A's stays.
EbkMatchedSequences Swapped(const EbkMatchedSequences& m) {
    EbkMatchedSequences s = m;
    std::swap(s.startA, s.startB);
    std::swap(s.endA, s.endB);
    return s;
}

} // namespace

// --- The transformation ------------------------------------------------------------

// Run A becomes a jump to a new label in front of run B.
static void CrossJump(EbkGraph& graph, const EbkMatchedSequences& match,
                      EbkCrossCallHandler& handler, EbkInstructionHandler& labelMaker,
                      NodeSet& removed) {
    handler.WillCrossJump(match.startA, match.endA, match.startB, match.endB);
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    std::vector<EbkNode*> runA = RunNodes(match.startA, match.endA);
    graph.StartPatchingAt(match.startA, true);
    if (EbkInstruction* jump = labelMaker.MakeJump(&graph, &graph, label))
        graph.SendInstruction(jump);
    graph.EndPatching();
    graph.StartPatchingAt(match.startB, true);
    graph.NewLabelNode(label);
    graph.EndPatching();
    for (EbkNode* n : runA) {
        removed.insert(n);
        graph.DeleteNode(n);
    }
    graph.Invalidate();
    graph.BuildFlow(true);
}

// --- Within a function ---------------------------------------------------------------

namespace {

class IntraPass {
public:
    IntraPass(EbkGraph& graph, EbkCrossCallHandler& handler, EbkInstructionHandler& maker)
        : graph_(graph), handler_(handler), maker_(maker) {}

    bool AtLabel(EbkLabelNode& label);
    bool AtExits();

private:
    static bool Accepted(const IntraSequenceMatcher& m) {
        return m.found && (m.codeCount >= 2 || (m.jumpSkipped && m.codeCount >= 1));
    }
    bool Apply(const EbkMatchedSequences& match, const EbkNode* keep) {
        if (!RunMayGo(match, keep))
            return false;
        CrossJump(graph_, match, handler_, maker_, removed_);
        return true;
    }
    bool ExitQualifies(const IntraSequenceMatcher& m, const EbkNode* w, const EbkNode* k) {
        if (!m.found)
            return false;
        if (IsInterproceduralJump(w) && IsInterproceduralJump(k) && m.codeCount > 1)
            return true;
        return handler_.MaxJumpSize() < m.byteSize || (m.jumpSkipped && m.codeCount >= 1);
    }

    EbkGraph& graph_;
    EbkCrossCallHandler& handler_;
    EbkInstructionHandler& maker_;
    // Every node a transformation deleted; lists made before it are checked
    // against it.
    NodeSet removed_;
};

bool IntraPass::AtLabel(EbkLabelNode& label) {
    bool changed = false;
    EbkNode* fall = FallThroughPredecessor(label);
    if (EbkCrossCallHandler::IsUnconditionalJump(fall))
        fall = nullptr;
    std::vector<EbkNode*> predecessors;
    for (uint32_t i = 0; i < label.PredecessorCount(); ++i)
        predecessors.push_back(label.Predecessor(i));

    if (fall) {
        for (EbkNode* p : predecessors) {
            if (p == fall || !IsPredecessor(label, p, removed_) ||
                !IsPredecessor(label, fall, removed_))
                continue;
            IntraSequenceMatcher m(fall, p, &handler_);
            // The entry's run goes; the falling run stays.
            if (Accepted(m) && Apply(Swapped(m.Result()), &label))
                changed = true;
        }
    }
    for (size_t j = 0; j < predecessors.size(); ++j) {
        EbkNode* pj = predecessors[j];
        if (pj == fall)
            continue;
        for (size_t i = j + 1; i < predecessors.size(); ++i) {
            EbkNode* pi = predecessors[i];
            if (pi == fall || !IsPredecessor(label, pj, removed_) ||
                !IsPredecessor(label, pi, removed_))
                continue;
            IntraSequenceMatcher m(pj, pi, &handler_);
            if (!Accepted(m))
                continue;
            // The run whose end lies nearer (after the label first) goes.
            bool backward = false;
            int32_t dj = EbkNode::Distance(pj, &label, backward);
            int32_t di = EbkNode::Distance(pi, &label, backward);
            EbkMatchedSequences match = m.Result();
            if (di < dj)
                match = Swapped(match);
            if (Apply(match, &label))
                changed = true;
        }
    }
    return changed;
}

bool IntraPass::AtExits() {
    bool changed = false;
    std::vector<EbkCodeNode*> exits;
    for (EbkNode* n = graph_.First(); n; n = n->Next()) {
        EbkCodeNode* code = n->AsCodeNode();
        if (code && code->PredecessorCount() == 1 &&
            ((code->flags & (EbkCodeNode::kNoReturn | EbkCodeNode::kPathEnd)) ||
             code->Instruction()->IsReturn(0)))
            exits.push_back(code);
    }
    auto gone = [&](const EbkCodeNode* node) { return removed_.count(node) != 0; };
    auto equal = [&](EbkCodeNode* a, EbkCodeNode* b) {
        return handler_.InstructionsEqual(graph_, graph_, *a, *b, *a->Instruction(),
                                          *b->Instruction());
    };
    while (exits.size() > 1) {
        exits.erase(std::remove_if(exits.begin(), exits.end(), gone), exits.end());
        if (exits.empty())
            break;
        std::vector<EbkCodeNode*> members{exits.front()};
        std::vector<EbkCodeNode*> rest;
        for (size_t i = 1; i < exits.size(); ++i)
            (equal(exits.front(), exits[i]) ? members : rest).push_back(exits[i]);
        exits = rest;
        while (members.size() > 1) {
            members.erase(std::remove_if(members.begin(), members.end(), gone), members.end());
            // The best pair: most bytes, then most instructions; the first
            // found on a tie.
            size_t bestW = 0, bestK = 0;
            EbkMatchedSequences best;
            bool any = false;
            for (size_t w = 0; w < members.size(); ++w) {
                for (size_t k = w + 1; k < members.size(); ++k) {
                    IntraSequenceMatcher m(members[w], members[k], &handler_);
                    if (!ExitQualifies(m, members[w], members[k]))
                        continue;
                    if (!any || m.byteSize > best.byteSize ||
                        (m.byteSize == best.byteSize && m.codeCount > best.codeCount)) {
                        best = m.Result();
                        bestW = w;
                        bestK = k;
                        any = true;
                    }
                }
            }
            if (!any)
                break;
            EbkCodeNode* keep = members[bestK];
            bool applied = Apply(best, nullptr);
            members.erase(members.begin() + ptrdiff_t(bestK));
            members.erase(members.begin() + ptrdiff_t(bestW));
            if (!applied)
                continue;
            changed = true;
            // Every other member that matches the kept exit joins it, the
            // largest run first.
            std::vector<std::pair<EbkCodeNode*, uint32_t>> joining;
            std::vector<EbkCodeNode*> staying;
            for (EbkCodeNode* o : members) {
                if (gone(o) || gone(keep)) {
                    staying.push_back(o);
                    continue;
                }
                IntraSequenceMatcher m(o, keep, &handler_);
                if (ExitQualifies(m, o, keep))
                    joining.emplace_back(o, m.byteSize);
                else
                    staying.push_back(o);
            }
            members = staying;
            std::stable_sort(joining.begin(), joining.end(),
                             [](const auto& x, const auto& y) { return x.second < y.second; });
            for (auto it = joining.rbegin(); it != joining.rend(); ++it) {
                if (gone(it->first) || gone(keep))
                    continue;
                IntraSequenceMatcher m(it->first, keep, &handler_);
                if (ExitQualifies(m, it->first, keep) && Apply(m.Result(), nullptr))
                    changed = true;
            }
        }
    }
    return changed;
}

} // namespace

bool EbkCrossCallHandler::IntraCrossJump(EbkGraph& graph) {
    const uint32_t mask = graph.optimizationMask;
    if (!(mask & 0x8))
        return false;
    if (moduleStarted_) {
        MsConsole::Instance().ReportInternalError(
            "EbkCrossCallHandler::IntraCrossJump",
            "Trying to run intracrossjump after module optimizations");
        return false;
    }
    if (!(mask & 0x180) || (graph.cleanupState & 0x08))
        return false;
    bool labels = ForceRemoveLabels(graph);
    bool unreachable = RemoveUnreachableCode(graph, false);
    bool changed = labels || unreachable;
    graph.BuildFlow(true);
    EbkInstructionHandler* maker = Driver() ? Driver()->InstructionHandler() : nullptr;
    if (maker) {
        IntraPass pass(graph, *this, *maker);
        for (EbkNode* n = graph.First(); n; n = n->Next()) {
            EbkLabelNode* label = n->AsLabelNode();
            if (label && label->PredecessorCount() > 1 && pass.AtLabel(*label))
                changed = true;
        }
        if (pass.AtExits())
            changed = true;
    }
    if (graph.FlowValid() && graph.LayoutValid())
        graph.cleanupState |= 0x08;
    return changed;
}

// --- Across the module -------------------------------------------------------------------

namespace {

struct ModuleMatch {
    EbkMatchedSequences runs;
    EbkCodeNode* endA;
    EbkCodeNode* endB;
};

class ModulePass {
public:
    ModulePass(EbkCrossCallHandler& handler, EbkHandler& driver,
               EbkInterproceduralCrossJumpHelper& helper)
        : handler_(handler), driver_(driver), helper_(helper) {}

    // Whether the job's graphs changed; the changed ones are listed.
    bool RunGroup(const std::vector<EbkGraph*>& job, std::vector<EbkGraph*>& changedGraphs);

private:
    std::vector<EbkCodeNode*> Candidates(EbkGraph& graph);
    bool IsCandidate(const EbkCodeNode& node);
    void Share(const ModuleMatch& match, std::vector<ModuleMatch>& set,
               std::vector<EbkGraph*>& changedGraphs);

    EbkCrossCallHandler& handler_;
    EbkHandler& driver_;
    EbkInterproceduralCrossJumpHelper& helper_;
    // Nodes that moved into shared graphs or went.
    NodeSet gone_;
};

bool ModulePass::IsCandidate(const EbkCodeNode& node) {
    const EbkInstruction& instruction = *node.Instruction();
    const uint32_t flags = node.flags;
    bool end = (flags & EbkCodeNode::kNoReturn) || instruction.IsReturn(0);
    if (!end && handler_.IncludeCallEnds()) {
        if (node.IsInterprocedural())
            end = instruction.IsUnconditionalBranch();
        else
            end = instruction.IsCall() && (flags & EbkCodeNode::kNoReturn) &&
                  !(flags & EbkCodeNode::kCrossCall);
    }
    // Control must not go on after the end: what follows stays behind.
    if (!end || node.SuccessorCount() != 0)
        return false;
    return EbkNode::PreviousObjectNode(&node) || node.Size() > handler_.MinCandidateSize();
}

std::vector<EbkCodeNode*> ModulePass::Candidates(EbkGraph& graph) {
    std::vector<EbkCodeNode*> candidates;
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (EbkCodeNode* code = n->AsCodeNode())
            if (IsCandidate(*code))
                candidates.push_back(code);
    return candidates;
}

bool ModulePass::RunGroup(const std::vector<EbkGraph*>& job,
                          std::vector<EbkGraph*>& changedGraphs) {
    if (job.empty())
        return false;
    helper_.BeginGroup(*job.front());
    std::vector<EbkCodeNode*> remaining;
    for (EbkGraph* graph : job) {
        graph->cleanupState = 0;
        graph->BuildFlow(true);
        for (EbkCodeNode* code : Candidates(*graph))
            remaining.push_back(code);
    }
    bool changed = false;
    auto equal = [&](EbkCodeNode* a, EbkCodeNode* b) {
        EbkGraph* ga = ContainingGraph(a);
        EbkGraph* gb = ContainingGraph(b);
        return ga && gb &&
               handler_.InstructionsEqual(*ga, *gb, *a, *b, *a->Instruction(), *b->Instruction());
    };
    while (!remaining.empty()) {
        remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                       [&](EbkCodeNode* c) { return gone_.count(c) != 0; }),
                        remaining.end());
        if (remaining.empty())
            break;
        std::vector<EbkCodeNode*> batch{remaining.front()};
        std::vector<EbkCodeNode*> rest;
        for (size_t i = 1; i < remaining.size(); ++i)
            (equal(remaining.front(), remaining[i]) ? batch : rest).push_back(remaining[i]);
        remaining = rest;

        std::vector<ModuleMatch> set;
        for (size_t e = 0; e < batch.size(); ++e) {
            for (size_t l = e + 1; l < batch.size(); ++l) {
                if (!helper_.MayShare(*batch[e], *batch[l]))
                    continue;
                InterSequenceMatcher m(batch[e], batch[l], &handler_);
                if (!m.found)
                    continue;
                bool jumps = IsInterproceduralJump(batch[e]) && IsInterproceduralJump(batch[l]);
                if ((jumps && m.codeCount > 1) || m.byteSize > handler_.MinCandidateSize())
                    set.push_back({m.Result(), batch[e], batch[l]});
            }
        }
        std::stable_sort(set.begin(), set.end(), [](const ModuleMatch& x, const ModuleMatch& y) {
            if (x.runs.byteSize != y.runs.byteSize)
                return x.runs.byteSize > y.runs.byteSize;
            return x.runs.codeCount > y.runs.codeCount;
        });
        while (!set.empty() && set.front().runs.byteSize >= handler_.MinSharedTailSize()) {
            ModuleMatch match = set.front();
            set.erase(set.begin());
            changed = true;
            Share(match, set, changedGraphs);
        }
    }
    helper_.EndGroup(*job.front());
    return changed;
}

void ModulePass::Share(const ModuleMatch& match, std::vector<ModuleMatch>& set,
                       std::vector<EbkGraph*>& changedGraphs) {
    const EbkMatchedSequences& m = match.runs;
    EbkGraph* graphA = ContainingGraph(m.startA);
    EbkGraph* graphB = ContainingGraph(m.startB);
    if (!graphA || !graphB)
        return;
    handler_.WillShareTail(m.startA, m.endA, m.startB, m.endB);
    std::vector<EbkObjectNode*> objectsA = RunObjects(m.startA, m.endA);
    std::vector<EbkObjectNode*> objectsB = RunObjects(m.startB, m.endB);
    NodeSet taken;
    for (EbkNode* n : RunNodes(m.startA, m.endA))
        taken.insert(n);
    for (EbkNode* n : RunNodes(m.startB, m.endB))
        taken.insert(n);

    // Further runs that end in one of the two ends join the shared code
    // where their first node stands.
    struct Redirect {
        EbkNode* start;
        EbkNode* end;
        size_t joinIndex;
        EbkGraph* graph;
    };
    std::vector<Redirect> redirects;
    std::vector<ModuleMatch> kept;
    for (const ModuleMatch& o : set) {
        bool sharedA = o.endA == match.endA || o.endA == match.endB;
        bool sharedB = o.endB == match.endA || o.endB == match.endB;
        if (sharedA || sharedB) {
            if (sharedA && sharedB)
                continue;
            EbkNode* sharedEnd = sharedA ? o.runs.endA : o.runs.endB;
            EbkNode* sharedStart = sharedA ? o.runs.startA : o.runs.startB;
            const std::vector<EbkObjectNode*>& objects =
                sharedEnd == match.endA ? objectsA : objectsB;
            std::vector<EbkObjectNode*> part = RunObjects(sharedStart, sharedEnd);
            if (part.empty() || part.size() > objects.size() ||
                objects[objects.size() - part.size()] != part.front())
                continue;
            EbkNode* start = sharedA ? o.runs.startB : o.runs.startA;
            EbkNode* end = sharedA ? o.runs.endB : o.runs.endA;
            EbkGraph* graph = ContainingGraph(start);
            std::vector<EbkNode*> nodes = RunNodes(start, end);
            bool free = graph && !nodes.empty() && nodes.back() == end;
            for (EbkNode* n : nodes)
                free = free && !taken.count(n);
            if (!free || !helper_.MayMove(*graph, *graphA, o.runs.byteSize))
                continue;
            taken.insert(nodes.begin(), nodes.end());
            redirects.push_back({start, end, objects.size() - part.size(), graph});
            continue;
        }
        kept.push_back(o);
    }
    // Matches whose runs lost a node are dropped.
    set.clear();
    for (const ModuleMatch& o : kept) {
        bool intact = true;
        for (EbkNode* n : RunNodes(o.runs.startA, o.runs.endA))
            intact = intact && !taken.count(n);
        for (EbkNode* n : RunNodes(o.runs.startB, o.runs.endB))
            intact = intact && !taken.count(n);
        if (intact)
            set.push_back(o);
    }
    gone_.insert(taken.begin(), taken.end());

    std::vector<EbkGraph*> involved{graphA};
    auto involve = [&](EbkGraph* graph) {
        if (std::find(involved.begin(), involved.end(), graph) == involved.end())
            involved.push_back(graph);
        if (std::find(changedGraphs.begin(), changedGraphs.end(), graph) == changedGraphs.end())
            changedGraphs.push_back(graph);
    };
    involve(graphA);
    involve(graphB);
    for (const Redirect& r : redirects)
        involve(r.graph);

    InterProceduralCrossJumpThreadHandler thread;
    EbkSubroutineBuilder builder(driver_, thread, *graphA);
    EbkGraph* shared = builder.SubroutineGraph();
    EbkGraph* host = helper_.PreferredHost(*graphA, *graphB);
    if (!host)
        host = handler_.PickMedian(involved);
    driver_.GraphOrder().InsertGraphAfter(shared, host, false);

    // The entries of the shared code, each with the frames that enter it.
    struct Entry {
        EbkNode* node;
        EbkLabel* label;
        EbkOutlineList outlines;
        EbkFrameDescriptorSet frames;
    };
    std::vector<Entry> entries;
    auto note = [&](Entry& entry) {
        for (EbkOutline* outline : builder.TargetOutlines())
            if (std::find(entry.outlines.begin(), entry.outlines.end(), outline) ==
                entry.outlines.end())
                entry.outlines.push_back(outline);
        for (const auto& mapped : thread.frameMap)
            entry.frames.insert(mapped.second);
    };
    Entry start{nullptr, builder.EntryLabel(), {}, {}};
    builder.OutlineFirst(m.startA, m.endA);
    note(start);
    builder.MakeEntryJump();
    builder.FinishSource();
    builder.OutlineJoinAtStart(m.startB, m.endB, false);
    note(start);
    builder.MakeEntryJump();
    builder.FinishSource();
    if (graphA->mergeBarrier || graphB->mergeBarrier)
        shared->mergeBarrier = 1;
    for (const Redirect& r : redirects) {
        handler_.WillRedirectTail(m.startA, m.endA, r.start, r.end);
        EbkNode* at = objectsA[r.joinIndex];
        builder.OutlineJoin(r.start, r.end, at, true);
        Entry entry{at, builder.CurrentEntryLabel(), {}, {}};
        note(entry);
        entries.push_back(entry);
        builder.MakeEntryJump();
        builder.FinishSource();
        if (r.graph->mergeBarrier)
            shared->mergeBarrier = 1;
    }
    start.node = shared->First();
    EbkReturnLabelList labels(*shared);
    labels.Add(start.node, start.label, start.outlines, start.frames);
    for (Entry& entry : entries) {
        // In front of the sync nodes that belong to the instruction.
        EbkNode* node = entry.node;
        while (node->Previous() && node->Previous()->AsSyncNode() &&
               node->Previous()->AsSyncNode()->BindsToNext())
            node = node->Previous();
        labels.Add(node, entry.label, entry.outlines, entry.frames);
    }
    labels.Apply();
    shared->BuildFlow(true);
    helper_.SharedGraphPlaced(*shared, *host);
    helper_.SharedGraphJoined(*shared);
}

} // namespace

bool EbkCrossCallHandler::InterproceduralCrossJump(EbkInterproceduralCrossJumpHelper& helper) {
    GeTracerScope scope("Module Lowlevel Crossjump", true);
    EbkOptimizationHandler* optimization = Driver() ? Driver()->OptimizationHandler() : nullptr;
    if (!optimization || !optimization->IsEnabled(0x4))
        return false;
    moduleStarted_ = 1;
    const uint32_t saved = optimization->Mask();
    optimization->AndMask(0xD38F);
    interproceduralDone_ = 1;
    EbkGraphOrder& order = Driver()->GraphOrder();
    for (EbkGraph* graph : order.AllGraphs())
        PropagateFrameDescriptors(*graph);

    ModulePass pass(*this, *Driver(), helper);
    bool changed = false;
    for (EbkGraphOrder::Group& group : order.Groups()) {
        std::vector<EbkGraph*> job;
        for (EbkGraph* graph : group.emission)
            if (graph->optimizationMask & 0x4)
                job.push_back(graph);
        std::vector<EbkGraph*> changedGraphs;
        if (!pass.RunGroup(job, changedGraphs))
            continue;
        changed = true;
        for (EbkGraph* graph : order.AllGraphs())
            PropagateFrameDescriptors(*graph);
        for (EbkGraph* graph : changedGraphs) {
            const uint32_t mask = graph->optimizationMask;
            graph->optimizationMask &= 0xD38F;
            RemoveUnneededBranchesRepeatedly(*graph);
            graph->optimizationMask = mask;
        }
    }
    // Only a module that changed is cleaned again, so that one where
    // nothing was shared keeps its code as it was.
    if (changed) {
        for (EbkGraphOrder::Group& group : order.Groups()) {
            std::vector<EbkGraph*> graphs = group.emission;
            for (EbkGraph* graph : graphs) {
                if (!(graph->optimizationMask & 0x4))
                    continue;
                graph->cleanupState = 0;
                RemoveUnneededBranchesRepeatedly(*graph);
            }
        }
        if (!(optimization->IsEnabled(0x1) && optimization->IsEnabled(0x4000)))
            JoinAllFallThroughs();
    }
    optimization->SetMask(saved);
    return changed;
}
