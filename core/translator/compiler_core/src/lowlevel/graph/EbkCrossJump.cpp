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
#include "parser/DiRangeList.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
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

// The code nodes of a list taken one class at a time: the first node left
// and the later ones whose instructions equal its, in list order. Equal
// instructions have one key, so a class is looked for among the nodes of
// its first node's key alone: many unlike nodes (tail calls of different
// routines) cost no pass over all of them per class.
class EqualClasses {
public:
    EqualClasses(EbkCrossCallHandler& handler, std::vector<EbkCodeNode*> nodes)
        : nodes_(std::move(nodes)), keys_(nodes_.size()), taken_(nodes_.size(), false),
          left_(nodes_.size()) {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            keys_[i] = handler.InstructionKey(*nodes_[i]->Instruction());
            byKey_[keys_[i]].push_back(i);
        }
    }
    // Nodes neither in a class yet nor found gone.
    size_t Left() const { return left_; }
    // The next class, empty when none is left. A gone node (asked at the
    // time its turn comes) joins none.
    template <class Gone, class Equal>
    std::vector<EbkCodeNode*> Next(const Gone& gone, const Equal& equal) {
        std::vector<EbkCodeNode*> members;
        for (; next_ < nodes_.size(); ++next_) {
            if (taken_[next_])
                continue;
            Take(next_);
            if (!gone(nodes_[next_]))
                break;
        }
        if (next_ == nodes_.size())
            return members;
        EbkCodeNode* front = nodes_[next_];
        members.push_back(front);
        for (size_t i : byKey_[keys_[next_]]) {
            if (i <= next_ || taken_[i])
                continue;
            if (gone(nodes_[i])) {
                Take(i);
            } else if (equal(front, nodes_[i])) {
                Take(i);
                members.push_back(nodes_[i]);
            }
        }
        return members;
    }

private:
    void Take(size_t i) {
        taken_[i] = true;
        --left_;
    }

    std::vector<EbkCodeNode*> nodes_;
    std::vector<uint64_t> keys_;
    std::vector<bool> taken_;
    std::unordered_map<uint64_t, std::vector<size_t>> byKey_;
    size_t left_;
    size_t next_ = 0;
};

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

// The swapped record: B's run goes, A's stays.
EbkMatchedSequences Swapped(const EbkMatchedSequences& m) {
    EbkMatchedSequences s = m;
    std::swap(s.startA, s.startB);
    std::swap(s.endA, s.endB);
    return s;
}

} // namespace

// --- The transformation ------------------------------------------------------------

// Whether control runs on from the node into the next object node, as the
// graph's flow has it.
static bool FallsThrough(const EbkObjectNode& node) {
    if (const EbkCodeNode* code = node.AsCodeNode()) {
        const EbkInstruction& instruction = *code->Instruction();
        if (instruction.IsConditionalBranch())
            return !code->IsInterprocedural();
        if (instruction.IsUnconditionalBranch() || (code->flags & EbkCodeNode::kNoReturn))
            return false;
        return !instruction.EndsFlow(code, 0);
    }
    return node.AsLabelNode() || node.AsPadNode();
}

// The debug records after run A's instructions go to the instructions of run
// B paired with them (the runs end alike): the paired instruction overwrites
// the same registers. What no instruction of B pairs with goes to B's first.
static void KeepRecordsAfter(const std::vector<EbkNode*>& runA, const std::vector<EbkNode*>& runB) {
    std::vector<EbkInstruction*> a, b;
    for (EbkNode* n : runA)
        if (EbkCodeNode* code = n->AsCodeNode())
            a.push_back(code->Instruction());
    for (EbkNode* n : runB)
        if (EbkCodeNode* code = n->AsCodeNode())
            b.push_back(code->Instruction());
    if (b.empty())
        return;
    for (size_t i = 0; i < a.size(); ++i) {
        size_t fromEnd = a.size() - i;
        EbkInstruction* to = fromEnd <= b.size() ? b[b.size() - fromEnd] : b.front();
        to->DebugRecordsAfter().TakeFrom(a[i]->DebugRecordsAfter());
    }
}

namespace {

DiRangeList* SyncRecord(EbkNode* node) {
    EbkSyncNode* sync = node->AsSyncNode();
    return sync ? dynamic_cast<DiRangeList*>(sync->Info()) : nullptr;
}

// The notes of each variable in the records, in code order; a static
// variable is at its label on every path.
using NoteSequences = std::map<uint32_t, std::vector<const DiRangeList::VariableRecord*>>;

NoteSequences NotesOf(const std::vector<DiRangeList*>& records) {
    NoteSequences notes;
    for (const DiRangeList* record : records)
        for (const DiRangeList::VariableRecord& v : record->Variables())
            if (v.kind != DiRangeList::kStatic)
                notes[v.key].push_back(&v);
    return notes;
}

bool SameNote(const DiRangeList::VariableRecord& a, const DiRangeList::VariableRecord& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case DiRangeList::kNone:
        return true;
    case DiRangeList::kFrame:
        return a.offset == b.offset && a.adjustment == b.adjustment;
    default:
        return a.offset == b.offset && a.location.Equals(b.location);
    }
}

bool SameNotes(const std::vector<const DiRangeList::VariableRecord*>& a,
               const std::vector<const DiRangeList::VariableRecord*>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameNote(*a[i], *b[i]))
            return false;
    return true;
}

} // namespace

namespace {

// The last note of each variable before a node, in code order: the sync
// records and the records after instructions met from the graph's start. A
// variable without one is where the function's start placed it.
using LastNotes = std::map<uint32_t, DiRangeList::VariableRecord>;

void NoteAll(LastNotes& notes, const DiRangeList& record) {
    for (const DiRangeList::VariableRecord& v : record.Variables())
        if (v.kind != DiRangeList::kStatic)
            notes.insert_or_assign(v.key, v);
}

// The last notes before each of the two nodes, in one walk.
std::pair<LastNotes, LastNotes> NotesBefore(EbkGraph& graph, const EbkNode* first,
                                            const EbkNode* second) {
    LastNotes notes;
    std::pair<LastNotes, LastNotes> before;
    bool firstSeen = false, secondSeen = false;
    for (EbkNode* n = graph.First(); n && !(firstSeen && secondSeen); n = n->Next()) {
        if (n == first) {
            before.first = notes;
            firstSeen = true;
        }
        if (n == second) {
            before.second = notes;
            secondSeen = true;
        }
        if (DiRangeList* record = SyncRecord(n))
            NoteAll(notes, *record);
        else if (EbkCodeNode* code = n->AsCodeNode())
            for (const DiRangeList* after : code->Instruction()->DebugRecordsAfter().Records())
                NoteAll(notes, *after);
    }
    return before;
}

// Whether the variable has a home after the last note: none means the
// function's start placed it.
bool Placed(const LastNotes& notes, uint32_t key) {
    auto found = notes.find(key);
    return found == notes.end() || found->second.kind != DiRangeList::kNone;
}

bool SameLastNote(const LastNotes& a, const LastNotes& b, uint32_t key) {
    auto i = a.find(key);
    auto j = b.find(key);
    if (i == a.end() || j == b.end())
        return i == a.end() && j == b.end();
    return SameNote(i->second, j->second);
}

} // namespace

// Whether a sync record of the graph notes a variable: only then do cross
// jumps have notes to merge.
static bool HasVariableNotes(EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        if (DiRangeList* record = SyncRecord(n); record && !record->Variables().empty())
            return true;
        if (EbkCodeNode* code = n->AsCodeNode();
            code && !code->Instruction()->DebugRecordsAfter().Records().empty())
            return true;
    }
    return false;
}

// After a cross jump, run A's path runs B's code, and the variable notes at
// B's addresses (the sync nodes at the address where B starts and within B)
// speak for both paths. A variable whose notes in the two runs differ is
// noted gone wherever B placed it, and one that only A noted is gone from
// B's start; so is one that B's path brings in a home that A's path does
// not (its last notes before the two runs differ) unless a note at B's
// address places it anew: a range ends early rather than claim a register
// that holds another value on A's path.
static void MergeVariableNotes(EbkGraph& graph, const std::vector<EbkNode*>& runA, EbkNode* startB,
                               EbkNode* endB) {
    std::vector<DiRangeList*> a, b;
    for (EbkNode* n : runA)
        if (DiRangeList* record = SyncRecord(n))
            a.push_back(record);
    // The nodes at B's address before it, from the first.
    EbkNode* atB = startB;
    while (atB->Previous() && !atB->Previous()->AsCodeNode() && !atB->Previous()->AsPadNode() &&
           !atB->Previous()->AsSwitchNode())
        atB = atB->Previous();
    for (EbkNode* n = atB; n != startB; n = n->Next())
        if (DiRangeList* record = SyncRecord(n))
            b.push_back(record);
    const size_t atBCount = b.size();
    for (EbkNode* n : RunNodes(startB, endB))
        if (DiRangeList* record = SyncRecord(n))
            b.push_back(record);
    NoteSequences notesA = NotesOf(a);
    NoteSequences notesB = NotesOf(b);
    std::vector<std::pair<uint32_t, uint32_t>> gone;
    for (const auto& [key, notes] : notesB) {
        auto other = notesA.find(key);
        if (other == notesA.end() || !SameNotes(notes, other->second))
            gone.emplace_back(key, notes.front()->word);
    }
    // The homes the two paths bring to the runs.
    std::vector<std::pair<uint32_t, uint32_t>> goneAtB;
    auto [beforeA, beforeB] = NotesBefore(graph, runA.front(), atB);
    std::set<uint32_t> keys;
    for (const LastNotes* notes : {&beforeA, &beforeB})
        for (const auto& [key, note] : *notes)
            keys.insert(key);
    for (uint32_t key : keys) {
        if (!Placed(beforeB, key) || SameLastNote(beforeA, beforeB, key))
            continue;
        bool notedAtB = false;
        for (size_t i = 0; i < atBCount && !notedAtB; ++i)
            for (const DiRangeList::VariableRecord& v : b[i]->Variables())
                notedAtB = notedAtB || v.key == key;
        if (notedAtB)
            continue;
        auto found = beforeB.find(key);
        goneAtB.emplace_back(key, (found != beforeB.end() ? found->second : beforeA.at(key)).word);
    }
    for (const auto& [key, notes] : notesA)
        if (!notesB.count(key) && !b.empty())
            b.front()->SetVariable(key, notes.front()->word, DiRangeList::kNone, 0, 0);
    for (const auto& [key, word] : gone)
        for (DiRangeList* record : b)
            for (const DiRangeList::VariableRecord& v : record->Variables())
                if (v.key == key && v.kind != DiRangeList::kNone &&
                    v.kind != DiRangeList::kStatic) {
                    record->SetVariable(key, word, DiRangeList::kNone, 0, 0);
                    break;
                }
    if (goneAtB.empty())
        return;
    // At B's address: its first sync record, else a record after the
    // instruction before it.
    DiRangeList* into = atBCount ? b.front() : nullptr;
    EbkCodeNode* previous = atB->Previous() ? atB->Previous()->AsCodeNode() : nullptr;
    if (!into && previous && std::find(runA.begin(), runA.end(), previous) == runA.end()) {
        into = new DiRangeList;
        previous->Instruction()->DebugRecordsAfter().Add(into);
    }
    if (!into && !b.empty())
        into = b.front();
    if (!into)
        return;
    for (const auto& [key, word] : goneAtB)
        into->SetVariable(key, word, DiRangeList::kNone, 0, 0);
}

// Run A becomes a jump to a new label in front of run B. The flows are
// mended around the change; the graph's layout is left to be redone.
static void CrossJump(EbkGraph& graph, const EbkMatchedSequences& match,
                      EbkCrossCallHandler& handler, EbkInstructionHandler& labelMaker,
                      NodeSet& removed, bool notes) {
    handler.WillCrossJump(match.startA, match.endA, match.startB, match.endB);
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    std::vector<EbkNode*> runA = RunNodes(match.startA, match.endA);
    EbkObjectNode* beforeA = EbkNode::PreviousObjectNode(match.startA);
    EbkNode* jump = nullptr;
    graph.StartPatchingAt(match.startA, true);
    if (EbkInstruction* instruction = labelMaker.MakeJump(&graph, &graph, label))
        jump = graph.SendInstruction(instruction);
    graph.EndPatching();
    EbkObjectNode* beforeB = EbkNode::PreviousObjectNode(match.startB);
    graph.StartPatchingAt(match.startB, true);
    EbkNode* entry = graph.NewLabelNode(label);
    graph.EndPatching();

    if (beforeA && jump && FallsThrough(*beforeA) && beforeA->Successors().Contains(match.startA)) {
        beforeA->RemoveFlow(match.startA);
        beforeA->AddFlow(jump);
    }
    if (jump)
        jump->AddFlow(entry);
    if (beforeB && beforeB != jump && FallsThrough(*beforeB) &&
        beforeB->Successors().Contains(match.startB)) {
        // A conditional jump to the label at the start of run B keeps that
        // flow; its fall-through now enters the new label.
        const EbkCodeNode* code = beforeB->AsCodeNode();
        EbkLabel* target =
            code && code->Instruction()->IsBranch() ? code->Instruction()->Destination() : nullptr;
        if (!target || target->definingNode != match.startB)
            beforeB->RemoveFlow(match.startB);
        beforeB->AddFlow(entry);
    }
    entry->AddFlow(match.startB);
    KeepRecordsAfter(runA, RunNodes(match.startB, match.endB));
    if (notes)
        MergeVariableNotes(graph, runA, match.startB, match.endB);
    for (EbkNode* n : runA) {
        removed.insert(n);
        graph.DeleteNode(n);
    }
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
        if (notes_ < 0)
            notes_ = HasVariableNotes(graph_);
        CrossJump(graph_, match, handler_, maker_, removed_, notes_ > 0);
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
    // Whether the graph notes variables (-1: not looked yet).
    int notes_ = -1;
};

bool IntraPass::AtLabel(EbkLabelNode& label) {
    bool changed = false;
    EbkNode* fall = FallThroughPredecessor(label);
    if (EbkCrossCallHandler::IsUnconditionalJump(fall))
        fall = nullptr;
    std::vector<EbkNode*> predecessors;
    for (uint32_t i = 0; i < label.PredecessorCount(); ++i)
        predecessors.push_back(label.Predecessor(i));
    // The entries a run may end at, taken while all are there: the jump
    // tables of computed gotos enter every address-taken label, and pairs
    // of them gave the square of the labels in matchers that found nothing.
    std::vector<size_t> ends;
    for (size_t i = 0; i < predecessors.size(); ++i)
        if (IntraSequenceMatcher::MayEndRun(predecessors[i]))
            ends.push_back(i);
    // The label's entries as they are now; a change makes them again.
    NodeSet entering(predecessors.begin(), predecessors.end());
    auto refresh = [&] {
        entering.clear();
        for (uint32_t i = 0; i < label.PredecessorCount(); ++i)
            entering.insert(label.Predecessor(i));
        changed = true;
    };

    // Pairs whose run A would end in a conditional jump are not tried: a
    // label that thousands of conditional jumps enter gave as many squared
    // matchers, none of which could find a run.
    if (fall && !IntraSequenceMatcher::EndsNoRunA(fall) && IntraSequenceMatcher::MayEndRun(fall)) {
        for (size_t i : ends) {
            EbkNode* p = predecessors[i];
            if (p == fall || !entering.count(p) || !entering.count(fall))
                continue;
            IntraSequenceMatcher m(fall, p, &handler_);
            // The entry's run goes; the falling run stays.
            if (Accepted(m) && Apply(Swapped(m.Result()), &label))
                refresh();
        }
    }
    for (size_t e = 0; e < ends.size(); ++e) {
        size_t j = ends[e];
        EbkNode* pj = predecessors[j];
        // A run deleted an entry: it may be gone.
        if (pj == fall || !entering.count(pj) || IntraSequenceMatcher::EndsNoRunA(pj))
            continue;
        for (size_t f = e + 1; f < ends.size(); ++f) {
            size_t i = ends[f];
            EbkNode* pi = predecessors[i];
            if (pi == fall || !entering.count(pj) || !entering.count(pi))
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
                refresh();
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
    // The exits, one class of equal instructions at a time.
    EqualClasses classes(handler_, exits);
    while (classes.Left() > 1) {
        std::vector<EbkCodeNode*> members = classes.Next(gone, equal);
        if (members.empty())
            break;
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
        graph.BuildFlow(true);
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
    // The matcher's walk would pair the two nodes.
    bool StepsTogether(EbkNode* a, EbkNode* b);
    // Shares the runs of the match at the index; the matches it takes or
    // spoils are no longer alive.
    void Share(size_t index, const std::vector<ModuleMatch>& set, std::vector<char>& alive,
               std::vector<EbkGraph*>& changedGraphs);

    EbkCrossCallHandler& handler_;
    EbkHandler& driver_;
    EbkInterproceduralCrossJumpHelper& helper_;
    // Nodes that moved into shared graphs or went.
    NodeSet gone_;
    // The graphs listed as changed.
    std::unordered_set<const EbkGraph*> changed_;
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

bool ModulePass::StepsTogether(EbkNode* a, EbkNode* b) {
    if (!a || !b || a == b)
        return false;
    EbkCodeNode* codeA = a->AsCodeNode();
    EbkCodeNode* codeB = b->AsCodeNode();
    if (codeA || codeB) {
        const uint32_t flow = EbkCodeNode::kInterprocedural | EbkCodeNode::kNoReturn |
                              EbkCodeNode::kPathEnd | EbkCodeNode::kCrossCall;
        if (!codeA || !codeB || (codeA->flags & flow) != (codeB->flags & flow))
            return false;
        if (EbkCrossCallHandler::IsJump(codeA) && EbkCrossCallHandler::IsJump(codeB) &&
            codeA->Instruction()->IsSameKindOfBranch(*codeB->Instruction()))
            return true;
        EbkGraph* graphA = ContainingGraph(codeA);
        EbkGraph* graphB = ContainingGraph(codeB);
        return graphA && graphB &&
               handler_.InstructionsEqual(*graphA, *graphB, *codeA, *codeB, *codeA->Instruction(),
                                          *codeB->Instruction());
    }
    EbkLabelNode* labelA = a->AsLabelNode();
    EbkLabelNode* labelB = b->AsLabelNode();
    if (labelA || labelB)
        return labelA && labelB && !(labelA->Label()->flags & EbkLabel::kOutsideReference) &&
               !(labelB->Label()->flags & EbkLabel::kOutsideReference) &&
               a->PredecessorCount() == b->PredecessorCount();
    EbkPadNode* padA = a->AsPadNode();
    EbkPadNode* padB = b->AsPadNode();
    return padA && padB && padA->Size() == padB->Size();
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
    // The candidates, one batch of equal instructions at a time.
    EqualClasses batches(handler_, std::move(remaining));
    auto gone = [&](const EbkCodeNode* c) { return gone_.count(c) != 0; };
    while (batches.Left() > 0) {
        std::vector<EbkCodeNode*> batch = batches.Next(gone, equal);
        if (batch.empty())
            break;

        // Ends too small to be shared alone pair only when the nodes before
        // them pair too: the ends are grouped by those nodes first, so that
        // a module of many small functions is not matched pair by pair.
        std::vector<std::vector<size_t>> groups;
        std::vector<EbkNode*> representatives;
        const bool alone = batch.front()->Size() > handler_.MinCandidateSize();
        for (size_t i = 0; i < batch.size(); ++i) {
            EbkNode* before = batch[i]->PredecessorCount() ? batch[i]->Predecessor(0) : nullptr;
            size_t g = 0;
            if (!alone)
                while (g < groups.size() && !StepsTogether(representatives[g], before))
                    ++g;
            if (g == groups.size()) {
                groups.emplace_back();
                representatives.push_back(before);
            }
            groups[g].push_back(i);
        }
        struct Found {
            ModuleMatch match;
            size_t earlier, later;
        };
        std::vector<Found> found;
        for (const std::vector<size_t>& group : groups) {
            for (size_t x = 0; x < group.size(); ++x) {
                for (size_t y = x + 1; y < group.size(); ++y) {
                    EbkCodeNode* earlier = batch[group[x]];
                    EbkCodeNode* later = batch[group[y]];
                    if (!helper_.MayShare(*earlier, *later))
                        continue;
                    InterSequenceMatcher m(earlier, later, &handler_);
                    if (!m.found)
                        continue;
                    bool jumps = IsInterproceduralJump(earlier) && IsInterproceduralJump(later);
                    if ((jumps && m.codeCount > 1) || m.byteSize > handler_.MinCandidateSize())
                        found.push_back({{m.Result(), earlier, later}, group[x], group[y]});
                }
            }
        }
        // Larger runs first, then more instructions, then batch order.
        std::vector<size_t> order(found.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t i, size_t j) {
            const Found& x = found[i];
            const Found& y = found[j];
            if (x.match.runs.byteSize != y.match.runs.byteSize)
                return x.match.runs.byteSize > y.match.runs.byteSize;
            if (x.match.runs.codeCount != y.match.runs.codeCount)
                return x.match.runs.codeCount > y.match.runs.codeCount;
            return std::make_pair(x.earlier, x.later) < std::make_pair(y.earlier, y.later);
        });
        std::vector<ModuleMatch> set;
        set.reserve(found.size());
        for (size_t i : order)
            set.push_back(found[i].match);
        std::vector<char> alive(set.size(), 1);
        for (size_t i = 0; i < set.size(); ++i) {
            if (!alive[i])
                continue;
            if (set[i].runs.byteSize < handler_.MinSharedTailSize())
                break;
            alive[i] = 0;
            changed = true;
            Share(i, set, alive, changedGraphs);
        }
    }
    helper_.EndGroup(*job.front());
    return changed;
}

void ModulePass::Share(size_t index, const std::vector<ModuleMatch>& set, std::vector<char>& alive,
                       std::vector<EbkGraph*>& changedGraphs) {
    const ModuleMatch& match = set[index];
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
    std::vector<size_t> kept;
    for (size_t j = index + 1; j < set.size(); ++j) {
        if (!alive[j])
            continue;
        const ModuleMatch& o = set[j];
        bool sharedA = o.endA == match.endA || o.endA == match.endB;
        bool sharedB = o.endB == match.endA || o.endB == match.endB;
        if (sharedA || sharedB) {
            alive[j] = 0;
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
        kept.push_back(j);
    }
    // Matches whose runs lost a node are dropped.
    auto intact = [&](EbkNode* first, EbkNode* last) {
        for (EbkNode* n = first; n; n = n->Next()) {
            if (taken.count(n))
                return false;
            if (n == last)
                return true;
        }
        return false;
    };
    for (size_t j : kept)
        if (!intact(set[j].runs.startA, set[j].runs.endA) ||
            !intact(set[j].runs.startB, set[j].runs.endB))
            alive[j] = 0;
    gone_.insert(taken.begin(), taken.end());

    std::vector<EbkGraph*> involved;
    std::unordered_set<const EbkGraph*> seen;
    auto involve = [&](EbkGraph* graph) {
        if (!seen.insert(graph).second)
            return;
        involved.push_back(graph);
        if (changed_.insert(graph).second)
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
    // Runs that join at one place share one entry label there; those that
    // join at the start take the shared code's own.
    std::stable_sort(redirects.begin(), redirects.end(), [](const Redirect& x, const Redirect& y) {
        return x.joinIndex < y.joinIndex;
    });
    size_t lastIndex = 0;
    for (const Redirect& r : redirects) {
        handler_.WillRedirectTail(m.startA, m.endA, r.start, r.end);
        EbkNode* at = objectsA[r.joinIndex];
        bool newLabel = r.joinIndex != lastIndex;
        lastIndex = r.joinIndex;
        builder.OutlineJoin(r.start, r.end, at, newLabel);
        if (r.joinIndex == 0) {
            note(start);
        } else {
            if (newLabel)
                entries.push_back(Entry{at, builder.CurrentEntryLabel(), {}, {}});
            note(entries.back());
        }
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
