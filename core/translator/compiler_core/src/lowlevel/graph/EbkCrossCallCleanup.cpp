// The graph clean-ups of the cross-call handler: merging of adjacent labels,
// removal of unreachable code, branch span resolution, joining a function to
// the next one when it ends by jumping there, fillers for functions left
// without code, and the removal of subroutines no longer called. Each
// records in the graph's clean-up state that it is done, so that it costs
// nothing again until the graph changes.

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkJumpOptimize.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "util/GeKeySet.h"

#include <algorithm>
#include <unordered_map>

namespace {

void Internal(const char* place, const char* text) {
    MsConsole::Instance().ReportInternalError(place, text);
}

// Gates the done bits in cleanupState: a pass that leaves flow or layout invalid does not set its
// bit, so the next call does the work again.
bool StillValid(const EbkGraph& graph) {
    return graph.FlowValid() && graph.LayoutValid();
}

EbkLabelNode* FirstLabelNode(const EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (EbkLabelNode* label = n->AsLabelNode())
            return label;
    return nullptr;
}

EbkObjectNode* LastObjectNode(const EbkGraph& graph) {
    for (EbkNode* n = graph.Last(); n; n = n->Previous())
        if (EbkObjectNode* object = n->AsObjectNode())
            return object;
    return nullptr;
}

// Union that keeps the order of `into` and skips outlines it already holds, so a pointer present
// in both lists is not entered twice.
void AddOutlines(std::vector<EbkOutline*>& into, const std::vector<EbkOutline*>& from) {
    for (EbkOutline* outline : from)
        if (std::find(into.begin(), into.end(), outline) == into.end())
            into.push_back(outline);
}

} // namespace

// --- Predicates and small edits ---------------------------------------------------

bool EbkCrossCallHandler::IsUnconditionalJump(const EbkNode* node) {
    // A null node answers false. So does an interprocedural jump: JoinFallThroughs, which needs
    // those, asks the node for IsInterprocedural itself.
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code && !code->IsInterprocedural() && code->Instruction()->IsUnconditionalBranch();
}

bool EbkCrossCallHandler::IsJump(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code && !code->IsInterprocedural() && code->Instruction()->IsBranch();
}

bool EbkCrossCallHandler::EndsPath(const EbkCodeNode& node) {
    return (node.flags & (EbkCodeNode::kNoReturn | EbkCodeNode::kPathEnd)) != 0 ||
           node.Instruction()->EndsFlow(&node, 0);
}

void EbkCrossCallHandler::Retarget(EbkCodeNode& node, EbkLabel* label) {
    EbkGraph* graph = ContainingGraph(&node);
    // A label without a defining node in hand takes its graph from entryOf instead.
    EbkGraph* labelGraph = label->definingNode ? ContainingGraph(label->definingNode)
                                               : label->entryOf;
    // The destination is set on a clone, so any other holder of the old instruction object keeps
    // its own destination.
    EbkInstruction* copy = node.Instruction()->Clone();
    copy->SetDestination(graph, labelGraph, label);
    node.SetInstruction(copy);
    if (graph)
        graph->Invalidate();
}

void EbkCrossCallHandler::RefreshSize(EbkCodeNode& node) {
    node.SetInstruction(node.Instruction());
}

EbkNode* EbkCrossCallHandler::SkipLabels(EbkNode* node) {
    // Follows flow edges, not list order, to the first node that is no label. Null comes back for
    // a null argument and for a label without exactly one successor, so callers must test the
    // result.
    while (node && node->AsLabelNode()) {
        if (node->SuccessorCount() != 1) {
            // A label that ends the graph leads nowhere; any other count is
            // a broken flow.
            if (node->SuccessorCount() != 0 || EbkNode::NextObjectNode(node))
                Internal("CrossCallHandler()->SkipLabels()", "bad lab fc 1");
            return nullptr;
        }
        node = node->Successor(0);
    }
    return node;
}

bool EbkCrossCallHandler::TryTailJumpAt(EbkCodeNode& callNode, EbkCodeNode& returnNode) {
    EbkGraph* graph = ContainingGraph(&callNode);
    if (!graph)
        return false;
    // The patch point lies in front of the sync nodes that precede the call, not between them and
    // the call. It is null when nothing else stands before the call.
    EbkNode* before = callNode.Previous();
    while (before &&
           (before->AsOutlineCallPointSyncNode() || before->AsBacktraceReturnPointSyncNode()))
        before = before->Previous();
    graph->StartPatchingAt(before, false);
    bool merged = TryTailJump(*graph, callNode, returnNode);
    // Patching is closed whether or not the merge succeeded; a new early return between the two
    // calls would leave it open.
    graph->EndPatching();
    return merged;
}

// --- Labels ---------------------------------------------------------------------

namespace {

// M, the label node right after L, goes: every entry into M enters L, and
// what follows M follows L.
void MergeLabelInto(EbkHandler* driver, EbkGraph& graph, EbkLabelNode& l, EbkLabelNode& m) {
    EbkLabel* keep = l.Label();
    EbkLabel* gone = m.Label();
    // Copied first, because RemoveFlow in the loop below edits the predecessor list that is being
    // read here.
    std::vector<EbkNode*> predecessors;
    for (uint32_t i = 0; i < m.PredecessorCount(); ++i)
        predecessors.push_back(m.Predecessor(i));
    for (EbkNode* p : predecessors) {
        p->RemoveFlow(&m);
        // L falling into M is the one edge that just disappears; moving it like the others would
        // make L its own successor.
        if (p == &l)
            continue;
        p->AddFlow(&l);
        if (EbkCodeNode* code = p->AsCodeNode()) {
            // Code that merely falls into M needs its edge moved and nothing more; a branch that
            // names M's label must also get a new destination.
            if (code->Instruction()->Destination() == gone)
                EbkCrossCallHandler::Retarget(*code, keep);
        } else if (EbkSwitchNode* sw = p->AsSwitchNode()) {
            bool found = false;
            if (EbkSwitchTable* table = sw->Table()) {
                // No break after a match, since several cases may share a label: a table of gone,
                // x, gone has to become keep, x, keep.
                for (EbkLabel*& entry : table->labels) {
                    if (entry == gone) {
                        entry = keep;
                        found = true;
                    }
                }
            }
            if (!found)
                Internal("EbkCrossCallHandler::ForceRemoveLabels()", "label not in switch table");
        }
    }
    // An outside reference on M must survive on L. If both labels have one, their outline lists
    // and frame sets are united; if M alone has one, L takes over M's.
    if (gone->flags & EbkLabel::kOutsideReference) {
        if (keep->flags & EbkLabel::kOutsideReference) {
            AddOutlines(l.outlines, m.outlines);
            l.frameSet.insert(m.frameSet.begin(), m.frameSet.end());
        } else {
            keep->flags |= EbkLabel::kOutsideReference;
            l.outlines = m.outlines;
            l.frameSet = m.frameSet;
        }
        // Graphs other than this one may also refer to the label that goes, so the references of
        // all graphs are redirected before M is deleted. Without a driver there is no graph list
        // to walk.
        if (driver)
            RedirectLabelReferences(driver->GraphOrder().AllGraphs(), {gone}, keep);
    }
    // The name object moves over and is cleared on the old label, leaving one holder. The caller
    // does not merge two labels that both have a name.
    if (!keep->nameObject && gone->nameObject) {
        keep->nameObject = gone->nameObject;
        gone->nameObject = nullptr;
    }
    // The edge from L to M was dropped above, so L ends up with M's single successor, or with none
    // if M had none.
    if (m.SuccessorCount() == 1) {
        EbkNode* successor = m.Successor(0);
        m.RemoveFlow(successor);
        l.AddFlow(successor);
    } else if (m.SuccessorCount() > 1) {
        Internal("EbkCrossCallHandler()->ForceRemoveLabels()", "too many flows");
    }
    graph.DeleteNode(&m);
}

} // namespace

bool EbkCrossCallHandler::ForceRemoveLabels(EbkGraph& graph) {
    // Either mask bit, 0x200 or 0x80, enables the pass. The 0x200 in cleanupState is a different
    // word: there it means the work is already done.
    if (!(graph.optimizationMask & 0x280) || (graph.cleanupState & 0x200))
        return false;
    graph.BuildFlow(true);
    bool changed = false;
    for (EbkNode* x = graph.First(); x; x = x->Next()) {
        EbkLabelNode* l = x->AsLabelNode();
        if (!l)
            continue;
        // Stays on the same label until nothing more merges: with L1, L2, L3 in a row, L2 goes
        // into L1, then L3 becomes the next object node and follows. Nodes behind l are the ones
        // deleted, so the outer loop's x stays valid.
        for (;;) {
            EbkObjectNode* next = EbkNode::NextObjectNode(l);
            EbkLabelNode* m = next ? next->AsLabelNode() : nullptr;
            // Two names of their own (public entries) both stay.
            if (!m || (m->Label()->nameObject && l->Label()->nameObject))
                break;
            MergeLabelInto(Driver(), graph, *l, *m);
            changed = true;
        }
        if (l->SuccessorCount() > 1)
            Internal("EbkCrossCallHandler()->ForceRemoveLabels()", "too many flows from label");
    }
    // A label that only the code before it falls into marks nothing.
    for (EbkNode* x = graph.First(); x;) {
        // Fetched now because l itself may be deleted below.
        EbkNode* following = x->Next();
        EbkLabelNode* l = x->AsLabelNode();
        // The sole predecessor must be the code directly in front. A conditional jump there to
        // some other label still qualifies, as it falls in; one whose destination is this label
        // does not, since deleting the label would leave it without a target.
        if (l && !(l->Label()->flags & EbkLabel::kOutsideReference) && !l->Label()->nameObject &&
            l->PredecessorCount() == 1) {
            EbkNode* p = l->Predecessor(0);
            EbkCodeNode* code = p->AsCodeNode();
            if (code && p == EbkNode::PreviousObjectNode(l) && code->Successors().Contains(l) &&
                (!IsJump(code) || code->Instruction()->Destination() != l->Label())) {
                // Read before the deletion, then used to link the preceding code straight to what
                // followed the label, provided that node belongs to this graph.
                EbkNode* successor = l->SuccessorCount() == 1 ? l->Successor(0) : nullptr;
                graph.DeleteNode(l);
                if (successor && successor->Container() == &graph)
                    code->AddFlow(successor);
                changed = true;
            }
        }
        x = following;
    }
    if (StillValid(graph))
        graph.cleanupState |= 0x200;
    return changed;
}

// --- Unreachable code -------------------------------------------------------------

bool EbkCrossCallHandler::RemoveUnreachableCode(EbkGraph& graph, bool force) {
    // `force` overrides the mask but not the done bit tested next. Mask 0x180 is 0x100 or 0x80, so
    // bit 0x80 enables this pass and the label merge alike.
    if (!force && !(graph.optimizationMask & 0x180))
        return false;
    if (graph.cleanupState & 0x100)
        return false;
    return RemoveUnreachable(graph);
}

// Reached: the first object node, every label entered from outside, and
// every successor of a reached node.
bool EbkCrossCallHandler::RemoveUnreachable(EbkGraph& graph) {
    graph.BuildFlow(true);
    MsConsole::Instance().CheckStopRequest();
    // Open-addressed sets of the graph's object nodes and of those reached:
    // this runs several times per graph, and a table with a node per entry
    // cost more than the walk.
    auto key = [](const EbkNode* node) { return uint64_t(reinterpret_cast<uintptr_t>(node)); };
    GeKeySet objects, reached;
    EbkObjectNode* first = nullptr;
    std::vector<EbkLabelNode*> entries;
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        if (EbkObjectNode* object = n->AsObjectNode()) {
            objects.Insert(key(object));
            if (!first)
                first = object;
            if (EbkLabelNode* label = object->AsLabelNode())
                if (label->Label()->flags & EbkLabel::kOutsideReference)
                    entries.push_back(label);
        }
    }
    // An explicit work stack replaces recursion, so a long chain of nodes does not deepen the call
    // stack.
    std::vector<const EbkNode*> work;
    // The test against `objects` keeps the walk inside this graph when an edge leaves it. Marking
    // a node before pushing it means it is pushed once, so loops in the flow terminate.
    auto reach = [&](const EbkNode* node) {
        if (objects.Contains(key(node)) && !reached.Contains(key(node))) {
            reached.Insert(key(node));
            work.push_back(node);
        }
    };
    if (first)
        reach(first);
    for (EbkLabelNode* label : entries)
        reach(label);
    while (!work.empty()) {
        const EbkNode* node = work.back();
        work.pop_back();
        for (uint32_t i = 0; i < node->SuccessorCount(); ++i)
            reach(node->Successor(i));
    }
    auto isReached = [&](const EbkNode* node) { return reached.Contains(key(node)); };

    // The keep-flow count is taken down to zero for the deletions and raised the same number of
    // times afterwards. An early return in between would lose the caller's count.
    uint16_t keepFlow = graph.KeepFlow();
    while (graph.KeepFlow())
        graph.LowerKeepFlow();
    bool changed = false;
    for (EbkNode* x = graph.First(); x;) {
        EbkObjectNode* object = x->AsObjectNode();
        if (!object) {
            x = x->Next();
            continue;
        }
        if (!isReached(object)) {
            // Extends the run to the last unreached object before a reached one. With A and B
            // unreached, C reached and non-object nodes s and t in the order A, s, B, t, C, the
            // nodes A, s and B go, while t stays as `stop`.
            EbkNode* last = object;
            for (EbkNode* y = object->Next(); y; y = y->Next()) {
                if (!y->AsObjectNode())
                    continue;
                if (isReached(y))
                    break;
                last = y;
            }
            EbkNode* stop = last->Next();
            for (EbkNode* y = x; y != stop;) {
                EbkNode* next = y->Next();
                graph.DeleteNode(y);
                y = next;
            }
            changed = true;
            x = stop;
            continue;
        }
        EbkNode* next = x->Next();
        EbkCodeNode* code = object->AsCodeNode();
        // A jump to the object node right behind it has no effect, conditional or not, so it is
        // dropped unless it is marked as kept.
        if (code && IsJump(code) && !code->Instruction()->IsKeptBranch()) {
            EbkLabel* label = code->Instruction()->Destination();
            EbkLabelNode* target = label ? label->definingNode : nullptr;
            if (target && target->Container() == &graph &&
                target == EbkNode::NextObjectNode(code)) {
                graph.DeleteNode(code);
                changed = true;
            }
        }
        x = next;
    }
    for (uint16_t i = 0; i < keepFlow; ++i)
        graph.RaiseKeepFlow();
    if (StillValid(graph))
        graph.cleanupState |= 0x100;
    return changed;
}

// --- Span resolution -------------------------------------------------------------

// Every jump starts at its shortest span; a sweep grows each jump that does
// not reach by one span, counting for a backward jump the growth of the jumps
// between its target and itself; sweeps repeat until none grows.
bool EbkCrossCallHandler::ResolveSpans(EbkGraph& graph) {
    std::vector<EbkCodeNode*> jumps;
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        EbkCodeNode* code = n->AsCodeNode();
        if (code && IsJump(code)) {
            jumps.push_back(code);
            code->byteSize = static_cast<uint32_t>(code->Instruction()->ShortestSpan());
        }
    }
    // Addresses must be rebuilt from the shortest sizes set above before any distance is measured.
    graph.Invalidate();
    graph.BuildFlow(true);
    bool anyChange = false;
    for (bool changed = true; changed;) {
        changed = false;
        // Starts empty in each sweep: growth from the previous one is already in the addresses
        // after the rebuild at the loop's end.
        EbkGrowthMap grown;
        for (EbkCodeNode* jump : jumps) {
            EbkLabel* label = jump->Instruction()->Destination();
            // Jumps without a target in this graph are not measured and stay at their shortest
            // span.
            if (!label || !label->definingNode || label->definingNode->Container() != &graph)
                continue;
            bool backward = false;
            int32_t distance = EbkNode::Distance(jump, label->definingNode, backward);
            // Addresses are stale within a sweep, so earlier growth is added by hand: at distance
            // -120, 2 bytes of growth since the target give -122. Growth inside a forward distance
            // belongs to later jumps and shows up in the next sweep.
            if (backward)
                distance -= grown.From(label->definingNode->address);
            int span = static_cast<int>(jump->byteSize);
            if (!jump->Instruction()->IsOutOfRange(distance, span))
                continue;
            int next = jump->Instruction()->NextSpan(span);
            // With no wider span to move to, the jump is left alone and does not set `changed`.
            // Spans therefore only increase, which is what ends the outer loop.
            if (next <= span)
                continue;
            jump->byteSize = static_cast<uint32_t>(next);
            // Filed under the address from before the growth, the same scale the label addresses
            // use during this sweep.
            grown.Add(jump->address, next - span);
            changed = true;
        }
        if (changed) {
            anyChange = true;
            graph.Invalidate();
            graph.BuildFlow(true);
        }
    }
    return anyChange;
}

// --- Functions that meet ---------------------------------------------------------

bool EbkCrossCallHandler::JoinFallThroughs(std::vector<EbkGraph*>& group) {
    bool changed = false;
    // Looks at neighbours in emission order, since dropping the final jump or call of g is correct
    // only if h is placed directly behind it.
    for (size_t i = 0; i + 1 < group.size(); ++i) {
        EbkGraph* g = group[i];
        EbkGraph* h = group[i + 1];
        EbkObjectNode* last = LastObjectNode(*g);
        EbkCodeNode* n = last ? last->AsCodeNode() : nullptr;
        if (!n)
            continue;
        const EbkInstruction* instruction = n->Instruction();
        bool join = false;
        if (n->IsInterprocedural() && instruction->IsUnconditionalBranch() &&
            !instruction->IsKeptBranch()) {
            EbkLabel* destination = instruction->Destination();
            if (h->IsSubroutine()) {
                // A subroutine may have several entries, but falling through arrives at its start,
                // so the jump must name its first label.
                EbkLabelNode* first = FirstLabelNode(*h);
                join = first && (first->Label()->flags & EbkLabel::kOutsideReference) &&
                       first->Label() == destination;
            } else {
                join = !(n->flags & EbkCodeNode::kPathEnd) && destination &&
                       h->EntryLabel() == destination;
            }
        } else if (!n->IsInterprocedural() && instruction->IsCall() &&
                   (n->flags & EbkCodeNode::kNoReturn) && !(n->flags & EbkCodeNode::kCrossCall) &&
                   !h->IsSubroutine() && !(n->flags & EbkCodeNode::kPathEnd) &&
                   h->FunctionSymbol() && instruction->Address().GetSymbol() == h->FunctionSymbol()) {
            // A call that does not return, made to the very function that follows, can also be
            // replaced by running into it. Return point sync nodes behind the call lose their
            // meaning and go with it.
            join = true;
            for (EbkNode* y = n->Next(); y;) {
                EbkNode* next = y->Next();
                if (y->AsReturnPointSyncNode())
                    g->DeleteNode(y);
                y = next;
            }
        }
        if (!join)
            continue;
        // Once the instruction is deleted, nothing in g's code names h, so the reference is
        // recorded on the graph.
        g->AddReferencedGraph(h);
        // The pad has to bring the end of g to the alignment h starts with; for a subroutine that
        // is taken from the graph containing its first label.
        uint32_t alignment = h->Alignment();
        if (h->IsSubroutine())
            if (EbkLabelNode* first = FirstLabelNode(*h))
                if (EbkGraph* graph = ContainingGraph(first))
                    alignment = graph->Alignment();
        // The pad is placed relative to n, so n must still exist here and is deleted afterwards.
        g->StartPatchingAt(n, true);
        g->NewPadNode(alignment);
        g->EndPatching();
        g->outsideTablesFollow = 1;
        g->DeleteNode(n);
        changed = true;
    }
    return changed;
}

bool EbkCrossCallHandler::JoinAllFallThroughs() {
    if (!Driver())
        return false;
    bool changed = false;
    // The call stands left of the `||` on purpose of evaluation: the other way round, one joined
    // group would keep the later groups from being processed.
    for (EbkGraphOrder::Group& group : Driver()->GraphOrder().Groups())
        changed = JoinFallThroughs(group.emission) || changed;
    return changed;
}

// A graph of a function of the module (not shared code) takes a filler.
static bool TakesFiller(const EbkGraph& graph) {
    return !graph.IsSubroutine() && graph.FunctionSymbol() != nullptr;
}

void EbkCrossCallHandler::MakeFillers() {
    EbkHandler* driver = Driver();
    EbkInstructionHandler* instructions = driver ? driver->InstructionHandler() : nullptr;
    if (!instructions)
        return;
    for (EbkGraphOrder::Group& group : driver->GraphOrder().Groups()) {
        // Stops one short of the end: a filler is made where another function of the module
        // follows, so the last graph of a group gets none.
        for (size_t i = 0; i + 1 < group.emission.size(); ++i) {
            EbkGraph* g = group.emission[i];
            if (!TakesFiller(*g) || !TakesFiller(*group.emission[i + 1]))
                continue;
            bool hasCode = false;
            for (EbkNode* n = g->First(); n && !hasCode; n = n->Next())
                hasCode = n->AsCodeNode() != nullptr;
            if (!hasCode)
                instructions->MakeFiller(*g);
        }
    }
}

void EbkCrossCallHandler::RemoveUncalledSubroutines(std::vector<EbkGraph*>& group) {
    EbkHandler* driver = Driver();
    if (!driver)
        return;
    // Gathered first and removed after the loop, so `group` is not changed while it is being
    // walked.
    std::vector<EbkGraph*> uncalled;
    for (EbkGraph* graph : group) {
        if (!graph->IsSubroutine())
            continue;
        // One label with an outside reference is enough to keep the subroutine. The flags must be
        // up to date at this point, because calls themselves are not searched for.
        bool entered = false;
        for (EbkNode* n = graph->First(); n && !entered; n = n->Next())
            if (EbkLabelNode* label = n->AsLabelNode())
                entered = (label->Label()->flags & EbkLabel::kOutsideReference) != 0;
        if (!entered)
            uncalled.push_back(graph);
    }
    // Shared code always has a host function in its group.
    if (uncalled.size() >= group.size())
        return;
    // Taken out of the graph order before being deleted, so the order does not hold a pointer to a
    // freed graph.
    for (EbkGraph* graph : uncalled) {
        driver->GraphOrder().RemoveGraph(graph);
        delete graph;
    }
}
