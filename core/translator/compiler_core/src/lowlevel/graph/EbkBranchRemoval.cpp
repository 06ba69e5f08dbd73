// The branch clean-up of one function's graph: unreachable code, jumps to
// the label that follows anyway, conditional jumps made redundant by the
// next jump, and path ends repeated twice go; jumps and switch entries that
// land on a jump are sent on to its target; a conditional jump over a jump
// becomes the inverted conditional jump; a jump to a short path end becomes
// a copy of it; a call right before a return becomes one jump; and a label
// at which other functions enter only to jump on into a third sends them
// there directly.

#include "cfi/BtBacktraceHandler.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkLabelHelpers.h"
#include "lowlevel/graph/EbkThreadCopier.h"

#include <algorithm>
#include <type_traits>

namespace {

void Internal(const char* place, const char* text) {
    MsConsole::Instance().ReportInternalError(place, text);
}

const char* const kPlace = "CrossCallHandler()->RemoveUnneededBranches()";

EbkCodeNode* AsCode(EbkNode* node) {
    return node ? node->AsCodeNode() : nullptr;
}

bool IsRedirectable(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code && EbkNode::IsRedirectableBranch(*code);
}

// The label node that defines the node's destination in the same graph.
EbkLabelNode* DestinationNode(const EbkCodeNode& node) {
    EbkLabel* label = node.Instruction()->Destination();
    EbkLabelNode* defining = label ? label->definingNode : nullptr;
    return defining && defining->Container() == node.Container() ? defining : nullptr;
}

// The outline points that stand right before the node, over sync nodes,
// nearest first.
template <class Point> std::vector<Point*> PointsBefore(EbkNode* node) {
    std::vector<Point*> points;
    for (EbkNode* p = node ? node->Previous() : nullptr; p && !p->AsObjectNode();
         p = p->Previous()) {
        if constexpr (std::is_same_v<Point, EbkOutlineReturnPointSyncNode>) {
            if (EbkOutlineReturnPointSyncNode* point = p->AsOutlineReturnPointSyncNode())
                points.push_back(point);
        } else {
            if (EbkOutlineCallPointSyncNode* point = p->AsOutlineCallPointSyncNode())
                points.push_back(point);
        }
    }
    return points;
}

} // namespace

std::vector<EbkGraph*> EbkCrossCallHandler::GroupList(EbkGraph& graph) {
    EbkHandler* driver = Driver() ? Driver() : graph.Owner();
    EbkGraphOrder::Group* group = driver ? driver->GraphOrder().GroupOf(&graph) : nullptr;
    if (!group ||
        std::find(group->emission.begin(), group->emission.end(), &graph) == group->emission.end())
        return {};
    return group->emission;
}

bool EbkCrossCallHandler::RemoveUnneededBranches(EbkGraph& graph) {
    if (!(graph.optimizationMask & 0x80) || (graph.cleanupState & 0x80))
        return false;
    bool changed = ForceRemoveLabels(graph);
    const std::vector<EbkGraph*> group = GroupList(graph);
    changed = RemoveUnreachableCode(graph, false) || changed;

    const uint32_t mask = graph.optimizationMask;
    // Runs the separate removal with the keep-flow counter lowered; whether
    // it removed anything.
    auto removeUnreachable = [&](bool force) {
        graph.LowerKeepFlow();
        bool removed = RemoveUnreachableCode(graph, force);
        graph.RaiseKeepFlow();
        changed = changed || removed;
        return removed;
    };

    graph.RaiseKeepFlow();
    // Every restart follows a change; the bound only guards against rules
    // that would undo each other.
    uint64_t restarts = 0;
    const uint64_t maxRestarts = 4 * uint64_t(graph.NodeCount()) + 64;
    bool restart = true;
    while (restart && restarts++ < maxRestarts) {
        restart = false;
        graph.BuildFlow(true);
        EbkNode* firstObject = EbkNode::ThisOrNextObjectNode(graph.First());
        for (EbkNode* x = graph.First(); x && !restart;) {
            EbkObjectNode* n = x->AsObjectNode();
            if (!n) {
                x = x->Next();
                continue;
            }
            EbkCodeNode* code = n->AsCodeNode();
            EbkObjectNode* next = EbkNode::NextObjectNode(n);

            // Unreferenced label: what follows it is reached from nowhere.
            if (EbkLabelNode* label = n->AsLabelNode()) {
                if (label->PredecessorCount() == 0 && n != firstObject &&
                    !(label->Label()->flags & EbkLabel::kOutsideReference) &&
                    !(graph.cleanupState & 0x100) && removeUnreachable(true)) {
                    restart = true;
                    continue;
                }
            }

            // Redundant conditional jump: the next jump goes there anyway.
            if (code && IsRedirectable(code) && code->Instruction()->IsConditionalBranch() &&
                IsRedirectable(next) && EbkNode::BranchesCovered(*code, *next->AsCodeNode()) &&
                code->Instruction()->Destination() ==
                    next->AsCodeNode()->Instruction()->Destination()) {
                x = code->Next();
                graph.DeleteNode(code);
                changed = true;
                continue;
            }

            // Jump to the next label.
            if (code && IsRedirectable(code) && next && DestinationNode(*code) == next) {
                x = code->Next();
                graph.DeleteNode(code);
                changed = true;
                continue;
            }

            // Jump to a jump: go where that one goes, when no longer span is
            // needed.
            if (code && IsRedirectable(code)) {
                EbkLabelNode* l = DestinationNode(*code);
                EbkCodeNode* t = l ? AsCode(SkipLabels(l)) : nullptr;
                EbkLabelNode* beyond = t && t != code && IsRedirectable(t) ? DestinationNode(*t)
                                                                           : nullptr;
                const EbkInstruction* mine = code->Instruction();
                if (beyond && beyond != l &&
                    (mine->IsSameKindOfBranch(*t->Instruction()) ||
                     t->Instruction()->IsUnconditionalBranch() ||
                     EbkNode::BranchesCovered(*code, *t)) &&
                    (IgnoresBranchSpans() || EbkNode::RequiredSpan(*code, beyond) <=
                                                 EbkNode::RequiredSpan(*code, l))) {
                    if (code->Successors().Contains(l))
                        code->RemoveFlow(l);
                    code->AddFlow(beyond);
                    Retarget(*code, beyond->Label());
                    changed = true;
                    if (l->PredecessorCount() == 0) {
                        if ((mask & 0x180) && !(graph.cleanupState & 0x100))
                            removeUnreachable(true);
                        restart = true;
                        continue;
                    }
                }
            }

            // Switch entries that land on a jump.
            if (EbkSwitchNode* sw = n->AsSwitchNode(); sw && sw->Table()) {
                EbkSwitchTable& table = *sw->Table();
                bool freed = false;
                for (size_t i = 0; i < table.labels.size(); ++i) {
                    EbkLabel* entry = table.labels[i];
                    EbkLabelNode* l = entry ? entry->definingNode : nullptr;
                    if (!l || l->Container() != &graph)
                        continue;
                    EbkCodeNode* t = AsCode(SkipLabels(l));
                    if (!t)
                        continue;
                    EbkLabel* replacement = nullptr;
                    EbkLabelNode* beyond = nullptr;
                    if (IsUnconditionalJump(t)) {
                        beyond = DestinationNode(*t);
                        if (!beyond || beyond == l)
                            continue;
                        replacement = beyond->Label();
                    } else if (!t->Instruction()->IsBranch() && !t->IsInterprocedural()) {
                        replacement = FcnJumpToSwitchTable(*sw, *t);
                    }
                    if (!replacement)
                        continue;
                    for (EbkLabel*& same : table.labels)
                        if (same == entry)
                            same = replacement;
                    if (sw->Successors().Contains(l))
                        sw->RemoveFlow(l);
                    if (beyond)
                        sw->AddFlow(beyond);
                    graph.Invalidate();
                    graph.NoteFlowEdit();
                    changed = true;
                    freed = freed || l->PredecessorCount() == 0;
                }
                EbkLabel* only = table.labels.empty() ? nullptr : table.labels.front();
                bool single = std::all_of(table.labels.begin(), table.labels.end(),
                                          [&](EbkLabel* label) { return label == only; });
                EbkInstructionHandler* instructions =
                    Driver() ? Driver()->InstructionHandler() : nullptr;
                if (single && only && instructions && MaySwitchBecomeJump(*sw, table, only)) {
                    if (EbkInstruction* jump =
                            instructions->MakeJump(&graph, FindGraphOfLabel(group, only), only)) {
                        graph.StartPatchingAt(sw, false);
                        graph.SendInstruction(jump);
                        graph.EndPatching();
                        graph.DeleteNode(sw);
                        graph.Invalidate();
                        changed = true;
                        removeUnreachable(false);
                        restart = true;
                        continue;
                    }
                }
                if (freed) {
                    removeUnreachable(false);
                    restart = true;
                    continue;
                }
            }

            // A label at which other functions enter only to jump on.
            if (EbkLabelNode* label = n->AsLabelNode();
                label && (label->Label()->flags & EbkLabel::kOutsideReference)) {
                EbkCodeNode* t = AsCode(next);
                if (t && t->IsInterprocedural() && t->Instruction()->IsUnconditionalBranch() &&
                    !t->Instruction()->IsKeptBranch()) {
                    // What stood between the label and the jump may have
                    // moved; the walk goes on at the jump.
                    bool did = false;
                    graph.NoteFlowEdit();
                    bool gone = ForwardEntryLabel(graph, *label, *t, group, did);
                    changed = changed || did;
                    if (gone) {
                        x = t;
                        continue;
                    }
                }
            }

            // Conditional jump over a jump: one inverted conditional jump.
            if (code && !code->IsInterprocedural() && code->Instruction()->IsConditionalBranch() &&
                next && IsRedirectable(next) &&
                next->AsCodeNode()->Instruction()->IsUnconditionalBranch()) {
                EbkCodeNode* u = next->AsCodeNode();
                EbkObjectNode* after = EbkNode::NextObjectNode(u);
                EbkLabelNode* target = DestinationNode(*code);
                EbkLabelNode* beyond = DestinationNode(*u);
                if (after && target == after && code->Successors().Contains(target) && beyond) {
                    if (EbkInstruction* inverted = code->Instruction()->InvertConditional()) {
                        code->SetInstruction(inverted);
                        Retarget(*code, beyond->Label());
                        if (u->SuccessorCount() != 1)
                            Internal(kPlace, "bad count uncond jump");
                        EbkNode* successor = u->SuccessorCount() == 1 ? u->Successor(0) : nullptr;
                        graph.DeleteNode(u);
                        if (successor && successor != after && successor->Container() == &graph)
                            code->AddFlow(successor);
                        changed = true;
                        x = code->Next();
                        continue;
                    }
                }
            }

            // Jump to a path end: a copy of the path end.
            if (code && IsRedirectable(code) && code->Instruction()->IsUnconditionalBranch() &&
                code->SuccessorCount() == 1 && code->Successor(0)->AsLabelNode()) {
                EbkLabelNode* l = code->Successor(0)->AsLabelNode();
                EbkCodeNode* t = AsCode(EbkNode::NextObjectNode(l));
                if (t && EndsPath(*t) && t->Size() <= code->Size() &&
                    !(t->IsInterprocedural() && t->Instruction()->IsUnconditionalBranch()) &&
                    IsNotSmaller(*code, *t)) {
                    auto* clone = static_cast<EbkCodeNode*>(t->Clone());
                    graph.StartPatchingAt(code, false);
                    graph.InsertNode(clone);
                    graph.EndPatching();
                    if (clone->Instruction()->IsBranch()) {
                        clone->flags |= EbkCodeNode::kInterprocedural;
                        RefreshSize(*clone);
                    }
                    graph.DeleteNode(code);
                    changed = true;
                    if (l->PredecessorCount() == 0) {
                        removeUnreachable(false);
                        restart = true;
                        continue;
                    }
                    x = clone;
                    continue;
                }
            }

            // Call followed by a return: one jump.
            if (code && !(code->flags & EbkCodeNode::kNoReturn)) {
                const EbkInstruction* instruction = code->Instruction();
                const uint32_t crossCall = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
                bool call = !code->IsInterprocedural() && instruction->IsCall();
                if ((code->flags & crossCall) == crossCall && !instruction->IsUnconditionalBranch()) {
                    EbkGraph* callee = FindGraphOfLabel(group, instruction->Destination());
                    call = !callee || !callee->mergeBarrier;
                }
                EbkCodeNode* t = AsCode(next);
                if (call && t && t->Instruction()->EndsFlow(t, 0) && TryTailJumpAt(*code, *t)) {
                    code->flags |= EbkCodeNode::kNoReturn;
                    RefreshSize(*code);
                    code->flags |= t->flags & EbkCodeNode::kPathEnd;
                    MoveOutlineSyncNodes(*code, *t, group);
                    if (!code->IsInterprocedural()) {
                        code->SetAttachedSet(EbkAttachedSetHandle::Join(code->CopyAttachedSet(0),
                                                                        t->CopyAttachedSet(0)),
                                             0);
                    } else {
                        code->EraseAttachedSet(1);
                        AdjustCalledFrames(*code, group);
                    }
                    MatchOutlinePoints(*code, *t, group);
                    graph.DeleteNode(t);
                    graph.Invalidate();
                    changed = true;
                    x = code->Next();
                    continue;
                }
            }

            // Repeated path end: the first copy goes.
            if (code && EndsPath(*code) && next) {
                EbkCodeNode* t = next->AsLabelNode() ? AsCode(SkipLabels(next)) : next->AsCodeNode();
                if (t && t != code && EndsPath(*t) &&
                    InstructionsEqual(graph, graph, *code, *t, *code->Instruction(),
                                      *t->Instruction())) {
                    std::vector<EbkOutlineReturnPointSyncNode*> mine =
                        PointsBefore<EbkOutlineReturnPointSyncNode>(code);
                    for (EbkOutlineReturnPointSyncNode* theirs :
                         PointsBefore<EbkOutlineReturnPointSyncNode>(t)) {
                        for (auto& point : mine) {
                            if (point && point->IsSameOutlinePoint(*theirs)) {
                                graph.DeleteNode(point);
                                point = nullptr;
                            }
                        }
                    }
                    code->AddFlow(next);
                    EbkNode* before = code->Previous();
                    graph.DeleteNode(code);
                    changed = true;
                    x = before ? before : graph.First();
                    continue;
                }
            }

            x = n->Next();
        }
    }
    graph.LowerKeepFlow();
    if (graph.FlowValid() && graph.LayoutValid())
        graph.cleanupState |= 0x80;
    return changed;
}

// --- The call-return merge's outline and frame information ----------------------

namespace {

bool Holds(const std::vector<EbkOutline*>& list, const EbkOutline* outline) {
    return std::find(list.begin(), list.end(), outline) != list.end();
}

// The label node the node's shared-code call or jump goes to.
EbkLabelNode* CalledLabelNode(const EbkCodeNode& node) {
    EbkLabel* label = node.Instruction()->Destination();
    return label ? label->definingNode : nullptr;
}

// Moves the nodes, in order, to stand right after `after` (before `before`
// when `after` is none) in the graph of that node.
void MoveNodesTo(std::vector<EbkSyncWithOutlineNode*>& nodes, EbkNode* after, EbkNode* before,
                 EbkOutline* outline) {
    EbkNode* anchor = after ? after : before;
    EbkGraph* graph = ContainingGraph(anchor);
    if (!graph)
        return;
    for (EbkSyncWithOutlineNode* node : nodes)
        node->outline = outline;
    if (after) {
        EbkNode* previous = after;
        for (EbkSyncWithOutlineNode* node : nodes) {
            graph->MoveNodeAfter(node, previous);
            previous = node;
        }
    } else {
        for (EbkSyncWithOutlineNode* node : nodes)
            graph->MoveNode(node, graph, before);
    }
}

} // namespace

void EbkCrossCallHandler::MoveOutlineSyncNodes(EbkCodeNode& call, EbkCodeNode& ret,
                                               const std::vector<EbkGraph*>& group) {
    EbkGraph* graph = ContainingGraph(&call);
    if (!graph)
        return;
    // The groups by outline, in order of first appearance.
    std::vector<std::pair<EbkOutline*, std::vector<EbkSyncWithOutlineNode*>>> groups;
    for (EbkNode* x = call.Next(); x && x != &ret; x = x->Next()) {
        EbkSyncWithOutlineNode* sync = x->AsSyncWithOutlineNode();
        if (!sync || sync->AsOutlineReturnPointSyncNode())
            continue;
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == sync->outline; });
        if (found == groups.end())
            groups.push_back({sync->outline, {sync}});
        else
            found->second.push_back(sync);
    }
    if (groups.empty())
        return;
    const uint32_t crossCallFlags = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
    bool collected = false;
    std::vector<EbkCodeNode*> calls;
    for (auto& [outline, nodes] : groups) {
        bool placed = false;
        // Into a caller of the code that holds the return.
        for (EbkOutlineReturnPointSyncNode* r : PointsBefore<EbkOutlineReturnPointSyncNode>(&ret)) {
            if (placed)
                break;
            if (r->outline != outline)
                continue;
            if (!collected) {
                collected = true;
                for (EbkGraph* g : group)
                    for (EbkNode* y = g->First(); y; y = y->Next())
                        if (EbkCodeNode* c = y->AsCodeNode())
                            if ((c->flags & crossCallFlags) == crossCallFlags &&
                                !c->Instruction()->IsUnconditionalBranch() &&
                                FindGraphOfLabel(group, c->Instruction()->Destination()) == graph)
                                calls.push_back(c);
            }
            for (auto it = calls.begin(); it != calls.end() && !placed; ++it) {
                for (EbkOutlineCallPointSyncNode* c : PointsBefore<EbkOutlineCallPointSyncNode>(*it)) {
                    if (Holds(r->outlines, c->outline)) {
                        MoveNodesTo(nodes, *it, nullptr, c->outline);
                        calls.erase(it);
                        placed = true;
                        break;
                    }
                }
            }
        }
        // Into the called code, in front of its return.
        for (EbkOutlineCallPointSyncNode* c : PointsBefore<EbkOutlineCallPointSyncNode>(&call)) {
            if (placed)
                break;
            if (c->outline != outline)
                continue;
            EbkLabelNode* start = CalledLabelNode(call);
            for (EbkNode* y = start; y && !placed; y = y->Next()) {
                EbkOutlineReturnPointSyncNode* r = y->AsOutlineReturnPointSyncNode();
                if (r && Holds(c->outlines, r->outline) && Holds(r->outlines, outline)) {
                    MoveNodesTo(nodes, nullptr, r, r->outline);
                    placed = true;
                }
            }
        }
        if (!placed)
            for (EbkSyncWithOutlineNode* node : nodes)
                graph->DeleteNode(node);
    }
}

// The frames of the shared code the cross call enters are derived anew
// from the frames under which the call, now a jump, runs.
void EbkCrossCallHandler::AdjustCalledFrames(EbkCodeNode& call,
                                             const std::vector<EbkGraph*>& group) {
    EbkFrameDescriptorSet start = CollectFrameData(&call);
    std::vector<EbkFrameDescriptor*> frames;
    for (const EbkFrameDescriptor* frame : start)
        frames.push_back(const_cast<EbkFrameDescriptor*>(frame));
    const EbkNode* anchor = nullptr;
    for (EbkNode* p = call.Previous(); p && !anchor; p = p->Previous())
        if (p->AsBacktraceReturnPointSyncNode())
            anchor = p;
    EbkNode* node = CalledLabelNode(call);
    // Each graph is walked once: a loop of jumps ends the walk.
    std::vector<const EbkGraph*> seen;
    while (node) {
        if (EbkLabelNode* label = node->AsLabelNode()) {
            for (EbkFrameDescriptor*& x : frames) {
                for (const EbkFrameDescriptor* d : label->frameSet) {
                    if (d->parent != x || d->anchor != anchor)
                        continue;
                    auto* derived = const_cast<EbkFrameDescriptor*>(d);
                    if (derived->kind == EbkFrameDescriptor::kNested) {
                        if (x->kind == EbkFrameDescriptor::kNested)
                            derived->outer = x->outer;
                        else
                            derived->kind = EbkFrameDescriptor::kFunction;
                    }
                    x = derived;
                }
            }
        } else if (EbkCodeNode* code = node->AsCodeNode()) {
            if (code->IsInterprocedural() && code->Instruction()->IsUnconditionalBranch()) {
                for (EbkNode* p = code->Previous(); p; p = p->Previous())
                    if (p->AsBacktraceReturnPointSyncNode()) {
                        anchor = p;
                        break;
                    }
                EbkLabelNode* next = CalledLabelNode(*code);
                EbkGraph* graph = next ? ContainingGraph(next) : nullptr;
                if (!graph || std::find(seen.begin(), seen.end(), graph) != seen.end())
                    break;
                seen.push_back(graph);
                node = next;
                continue;
            }
            if (EndsPath(*code))
                break;
        }
        if (node->Next()) {
            node = node->Next();
            continue;
        }
        // Falls through into the next graph of the group.
        EbkGraph* graph = ContainingGraph(node);
        auto it = std::find(group.begin(), group.end(), graph);
        if (!graph || it == group.end() || it + 1 == group.end() || !EbkGraph::FallsThrough(*graph))
            break;
        EbkGraph* following = *(it + 1);
        if (std::find(seen.begin(), seen.end(), following) != seen.end())
            break;
        seen.push_back(following);
        node = following->First();
    }
}

void EbkCrossCallHandler::MatchOutlinePoints(EbkCodeNode& call, EbkCodeNode& ret,
                                             const std::vector<EbkGraph*>&) {
    EbkGraph* graph = ContainingGraph(&call);
    if (!graph)
        return;
    std::vector<EbkOutlineCallPointSyncNode*> calls =
        PointsBefore<EbkOutlineCallPointSyncNode>(&call);
    std::vector<EbkOutlineReturnPointSyncNode*> returns =
        PointsBefore<EbkOutlineReturnPointSyncNode>(&ret);
    // Visits the outline points of the called code from its label to the
    // end of its graph.
    auto walkCalled = [&](auto visit) {
        EbkNode* start = CalledLabelNode(call);
        for (EbkNode* y = start; y;) {
            EbkNode* next = y->Next();
            visit(y);
            y = next;
        }
    };
    for (EbkOutlineReturnPointSyncNode*& r : returns) {
        auto matched = std::find_if(calls.begin(), calls.end(), [&](EbkOutlineCallPointSyncNode* c) {
            return c && c->outline == r->outline;
        });
        if (matched == calls.end())
            continue;
        EbkOutlineCallPointSyncNode* c = *matched;
        walkCalled([&](EbkNode* y) {
            EbkOutlineReturnPointSyncNode* point = y->AsOutlineReturnPointSyncNode();
            if (!point || point == r || !Holds(c->outlines, point->outline))
                return;
            auto at = std::find(point->outlines.begin(), point->outlines.end(), r->outline);
            if (at == point->outlines.end())
                return;
            point->outlines.erase(at);
            for (EbkOutline* o : r->outlines)
                if (!Holds(point->outlines, o))
                    point->outlines.push_back(o);
        });
        graph->DeleteNode(r);
        r = nullptr;
        *matched = nullptr;
    }
    for (EbkOutlineCallPointSyncNode* c : calls) {
        if (!c)
            continue;
        std::vector<EbkNode*> emptied;
        walkCalled([&](EbkNode* y) {
            EbkOutlineReturnPointSyncNode* point = y->AsOutlineReturnPointSyncNode();
            if (!point || !Holds(c->outlines, point->outline))
                return;
            point->outlines.erase(
                std::remove(point->outlines.begin(), point->outlines.end(), c->outline),
                point->outlines.end());
            if (point->outlines.empty())
                emptied.push_back(point);
        });
        for (EbkNode* point : emptied)
            ContainingGraph(point)->DeleteNode(point);
    }
    if (call.Previous())
        for (EbkOutlineReturnPointSyncNode* r : returns)
            if (r)
                graph->MoveNodeAfter(r, call.Previous());
}

// --- Labels at which other functions only pass through --------------------------

bool EbkCrossCallHandler::ForwardEntryLabel(EbkGraph& graph, EbkLabelNode& n, EbkCodeNode& t,
                                            const std::vector<EbkGraph*>& group, bool& did) {
    EbkLabel* label = n.Label();
    auto inGroup = [&](const EbkGraph* g) {
        return std::find(group.begin(), group.end(), g) != group.end();
    };
    EbkLabel* onward = DestinationLabel(t, inGroup);
    EbkLabelNode* onwardNode = onward ? onward->definingNode : nullptr;
    // The entries: interprocedural code that goes to the label.
    std::vector<EbkCodeNode*> entries;
    auto collect = [&] {
        entries.clear();
        for (EbkGraph* g : group)
            for (EbkNode* y = g->First(); y; y = y->Next())
                if (EbkCodeNode* code = y->AsCodeNode())
                    if (code->IsInterprocedural() && code->Instruction()->Destination() == label)
                        entries.push_back(code);
    };
    collect();
    auto callPointsBeforeEntries = [&] {
        std::vector<EbkOutlineCallPointSyncNode*> points;
        for (EbkCodeNode* entry : entries)
            for (EbkOutlineCallPointSyncNode* c : PointsBefore<EbkOutlineCallPointSyncNode>(entry))
                points.push_back(c);
        return points;
    };

    // (a) The function before falls into the label: it jumps there instead.
    if (!EbkNode::PreviousObjectNode(&n)) {
        auto at = std::find(group.begin(), group.end(), &graph);
        if (at != group.end() && at != group.begin() && EbkGraph::FallsThrough(**(at - 1))) {
            EbkGraph* before = *(at - 1);
            auto* clone = static_cast<EbkCodeNode*>(t.Clone());
            clone->Instruction()->SetDestination(before, &graph, label);
            before->InsertNode(clone);
            before->RemoveReferencedGraph(&graph);
            entries.push_back(clone);
            did = true;
        }
    }

    // (b) Sync nodes between the label and the jump follow the outline into
    // the entering function.
    std::vector<EbkSyncWithOutlineNode*> between;
    for (EbkNode* y = n.Next(); y && y != &t; y = y->Next())
        if (EbkSyncWithOutlineNode* x = y->AsSyncWithOutlineNode())
            if (x->outline && !x->AsOutlinePointSyncNode())
                between.push_back(x);
    for (EbkSyncWithOutlineNode* x : between) {
        if (x->Container() != &graph)
            continue;
        EbkOutlineCallPointSyncNode* c = nullptr;
        for (EbkCodeNode* entry : entries) {
            for (EbkOutlineCallPointSyncNode* point : PointsBefore<EbkOutlineCallPointSyncNode>(entry))
                if (Holds(point->outlines, x->outline)) {
                    c = point;
                    break;
                }
            if (c)
                break;
        }
        if (!c)
            continue;
        EbkOutline* outline = x->outline;
        std::vector<EbkSyncWithOutlineNode*> moving;
        for (EbkNode* z = x; z; z = z->Next())
            if (EbkSyncWithOutlineNode* sync = z->AsSyncWithOutlineNode())
                if (sync->outline == outline && !sync->AsOutlinePointSyncNode())
                    moving.push_back(sync);
        EbkGraph* target = ContainingGraph(c);
        for (EbkSyncWithOutlineNode* sync : moving) {
            sync->outline = c->outline;
            target->MoveNode(sync, target, c);
        }
        did = true;
    }

    // (c) Outline points between the label and the jump that the label's
    // outlines hold go; the entries' call points take over.
    std::vector<EbkNode*> doomed;
    for (EbkNode* y = n.Next(); y && y != &t; y = y->Next()) {
        EbkOutlinePointSyncNode* p = y->AsOutlinePointSyncNode();
        if (!p || !Holds(n.outlines, p->outline) ||
            std::find(doomed.begin(), doomed.end(), y) != doomed.end())
            continue;
        doomed.push_back(p);
        if (p->AsOutlineCallPointSyncNode()) {
            for (EbkNode* z = p->Next(); z && z != &t; z = z->Next())
                if (EbkOutlineReturnPointSyncNode* r = z->AsOutlineReturnPointSyncNode())
                    if (r->outline == p->outline)
                        doomed.push_back(r);
            for (EbkOutlineCallPointSyncNode* c : callPointsBeforeEntries()) {
                auto at = std::find(c->outlines.begin(), c->outlines.end(), p->outline);
                if (at == c->outlines.end())
                    continue;
                c->outlines.erase(at);
                for (EbkOutline* o : p->outlines)
                    if (!Holds(c->outlines, o))
                        c->outlines.push_back(o);
            }
        } else {
            for (EbkOutlineCallPointSyncNode* c : callPointsBeforeEntries()) {
                c->outlines.erase(std::remove(c->outlines.begin(), c->outlines.end(), p->outline),
                                  c->outlines.end());
                if (c->outlines.empty())
                    doomed.push_back(c);
            }
        }
    }
    for (EbkNode* node : doomed) {
        if (EbkSyncWithOutlineNode* sync = node->AsSyncWithOutlineNode())
            n.outlines.erase(std::remove(n.outlines.begin(), n.outlines.end(), sync->outline),
                             n.outlines.end());
        ContainingGraph(node)->DeleteNode(node);
        did = true;
    }

    // (d) The entries' call points enter new outlines of the onward code.
    EbkGraph* onwardGraph = onwardNode ? ContainingGraph(onwardNode) : nullptr;
    if (onwardGraph) {
        for (EbkOutlineCallPointSyncNode* c : callPointsBeforeEntries()) {
            for (EbkOutline*& o : c->outlines) {
                if (!Holds(n.outlines, o))
                    continue;
                n.outlines.erase(std::remove(n.outlines.begin(), n.outlines.end(), o),
                                 n.outlines.end());
                o = onwardGraph->NewOutline();
                onwardNode->outlines.push_back(o);
                did = true;
            }
        }
    }

    // (e) Frames: those derived for the label's entries now derive from the
    // frames of the entering code directly.
    const EbkFrameDescriptorSet s0 = n.frameSet;
    EbkFrameDescriptorSet s = s0;
    ClearFrameSet(n);
    for (auto it = s.begin(); it != s.end();) {
        const EbkFrameDescriptor* d = *it;
        bool kept = false;
        for (EbkNode* y = n.Previous(); y && !kept; y = y->Previous())
            if (EbkLabelNode* before = y->AsLabelNode())
                if ((before->Label()->flags & EbkLabel::kOutsideReference) &&
                    before->frameSet.count(d))
                    kept = true;
        if (kept) {
            AddToFrameSet(n, d);
            it = s.erase(it);
            continue;
        }
        if (d->kind == EbkFrameDescriptor::kSubroutine && !d->parent)
            AddToFrameSet(n, d);
        ++it;
    }
    const EbkNode* anchor = &n;
    for (EbkNode* y = t.Previous(); y && y != &n; y = y->Previous())
        if (y->AsBacktraceReturnPointSyncNode()) {
            anchor = y;
            break;
        }
    if (onwardNode) {
        for (const EbkFrameDescriptor* d : onwardNode->frameSet) {
            if (!d->parent || !s.count(d->parent) || d->anchor != anchor)
                continue;
            auto* derived = const_cast<EbkFrameDescriptor*>(d);
            const EbkFrameDescriptor* p = d->parent;
            derived->anchor = p->anchor;
            derived->parent = p->parent;
            derived->outer = p->parent;
            did = true;
        }
    }
    did = did || n.frameSet != s0;

    // (f) Every entry goes on to the onward label directly.
    if (onward)
        did = RedirectLabelReferences(group, {label}, onward) || did;

    // (g) The label goes when nothing of its own function reaches it.
    EbkObjectNode* previous = EbkNode::PreviousObjectNode(&n);
    bool local = n.PredecessorCount() > 1 ||
                 (n.PredecessorCount() == 1 &&
                  !(n.Predecessor(0) == previous && previous->Successors().Contains(&n)));
    if (local)
        return false;
    std::vector<const EbkFrameDescriptor*> dropped(s.begin(), s.end());
    if (EbkHandler* driver = Driver())
        for (const EbkFrameDescriptor* d : dropped)
            driver->BacktraceHandler()->FrameDescriptors().Erase(d);
    for (EbkNode* y = &t; y; y = y->Next()) {
        if (EbkCodeNode* code = y->AsCodeNode()) {
            for (uint32_t i = 0; i < code->GetAttachedSetCount(); ++i)
                if (EbkAttachedSet* set = code->MutableAttachedSet(i))
                    set->DropDescriptors(dropped);
        } else if (EbkLabelNode* other = y->AsLabelNode()) {
            for (const EbkFrameDescriptor* d : dropped)
                other->frameSet.erase(d);
        }
    }
    graph.DeleteNode(&n);
    did = true;
    return true;
}
