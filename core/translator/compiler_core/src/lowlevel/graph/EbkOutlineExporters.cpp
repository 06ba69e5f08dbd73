// The exporters of the outline data flow and the drivers that run them: the
// statement order for the debug information, statement copies that make the
// address order agree with the flow, deletion of sync nodes that no outline
// reaches, the return labels of cross-called code, and the overlay gates of
// the outline points.

#include "lowlevel/graph/EbkOutlineDataflow.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkInstruction.h"
#include "output/OgOutput.h"
#include "parser/DiRangeList.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

using SyncState = EbkPerOutlineDataflowState<EbkSyncReachabilityOutlineState>;
using StatementState = EbkPerOutlineDataflowState<EbkStatementsReachabilityOutlineState>;
using OutlineSet = std::set<EbkOutline*, EbkOutlineLess>;

// The ordering reads the outline's number, so a null outline is not looked
// up: a set can hold one only as its sole member.
bool ContainsOutline(const OutlineSet& set, EbkOutline* outline) {
    if (!outline)
        return set.size() == 1 && *set.begin() == nullptr;
    return set.count(outline) != 0;
}

// --- Statement order ----------------------------------------------------------------

class EbkStatementReachabilityExporter
    : public EbkPerOutlineDataflowExporter<EbkSyncReachabilityOutlineState> {
public:
    explicit EbkStatementReachabilityExporter(EbkStatementSink& sink) : sink_(sink) {}
    // A path end concerns every outline, a sync node only its own: shared
    // code holds a statement per outline that enters it.
    void Visit(const SyncState* state, EbkNode* node) override {
        if (!state)
            return;
        if (node->AsCodeNode()) {
            EbkPerOutlineDataflowExporter::Visit(state, node);
            return;
        }
        EbkSyncWithOutlineNode* sync = node->AsSyncWithOutlineNode();
        if (!sync)
            return;
        auto found = state->outlines.find(sync->outline);
        if (found != state->outlines.end())
            VisitOutline(sync->outline, &found->second.nodes, node);
    }
    void VisitOutline(EbkOutline* outline, const EbkSyncNodeSet* set, EbkNode* node) override {
        if (!set)
            return;
        if (EbkCodeNode* code = node->AsCodeNode()) {
            if (EbkEndsPath(*code))
                for (EbkSyncWithOutlineNode* b : *set)
                    sink_.LastBeforeEnd(*b);
            return;
        }
        EbkSyncWithOutlineNode* sync = node->AsSyncWithOutlineNode();
        if (sync && sync->outline == outline)
            for (EbkSyncWithOutlineNode* b : *set)
                sink_.Follows(*b, *sync);
    }

private:
    EbkStatementSink& sink_;
};

// --- Linearizing ----------------------------------------------------------------------

// A statement copied to other code (a place that other paths reach too, or
// the entry of code that functions share) says where the statement's
// variables were when it began, which no longer holds there: a register it
// named may have been overwritten since. Its register notes
// become notes of no location; the next note of each variable places it
// again.
void ForgetRegisterNotes(EbkStatementSyncNode& copy) {
    auto* record = dynamic_cast<DiRangeList*>(copy.Info());
    if (!record)
        return;
    std::vector<std::pair<uint32_t, uint32_t>> registers;
    for (const DiRangeList::VariableRecord& v : record->Variables())
        if (v.kind == DiRangeList::kRegister)
            registers.emplace_back(v.key, v.word);
    for (const auto& [key, word] : registers)
        record->SetVariable(key, word, DiRangeList::kNone, 0, 0);
}

class EbkLinearizeStatementsExporter
    : public EbkPerOutlineDataflowExporter<EbkStatementsReachabilityOutlineState> {
public:
    explicit EbkLinearizeStatementsExporter(EbkGraph& graph) : graph_(graph) {
        for (EbkNode* n = graph.First(); n; n = n->Next())
            newestSerial_ = std::max(newestSerial_, n->serial);
    }
    // A statement concerns only its own outline; other nodes but code none.
    void Visit(const StatementState* state, EbkNode* node) override {
        if (!state)
            return;
        if (EbkStatementSyncNode* statement = node->AsStatementSyncNode()) {
            if (state->outlines.count(statement->outline))
                VisitOutline(statement->outline, nullptr, node);
            return;
        }
        if (node->AsCodeNode())
            EbkPerOutlineDataflowExporter::Visit(state, node);
    }
    void VisitOutline(EbkOutline* outline, const EbkSyncNodeSet* set, EbkNode* node) override {
        if (EbkStatementSyncNode* statement = node->AsStatementSyncNode()) {
            if (statement->outline == outline)
                current_[outline] = {statement, nullptr};
            return;
        }
        if (!node->AsCodeNode() || !set || set->empty())
            return;
        auto found = current_.find(outline);
        if (found == current_.end())
            return;
        Current& current = found->second;
        if (set->count(current.statement) || (current.model && set->count(current.model)))
            return;
        // The first statement of the outline in graph order that reaches
        // the node.
        EbkSyncWithOutlineNode* first = nullptr;
        uint32_t firstPosition = 0;
        // The graph order of the nodes there were before the walk, counted
        // when first needed: the copies made since come last in serial.
        if (position_.empty()) {
            uint32_t position = 0;
            for (EbkNode* n = graph_.First(); n; n = n->Next())
                if (n->serial <= newestSerial_)
                    position_[n] = position++;
        }
        for (EbkSyncWithOutlineNode* member : *set) {
            auto at = position_.find(member);
            if (!member->AsStatementSyncNode() || member->outline != outline ||
                at == position_.end())
                continue;
            if (!first || at->second < firstPosition) {
                first = member;
                firstPosition = at->second;
            }
        }
        if (!first)
            return;
        EbkStatementSyncNode* copy = first->InsertStatementAfter(node->Previous());
        if (!copy)
            return;
        ForgetRegisterNotes(*copy);
        current = {copy, first};
    }

private:
    struct Current {
        EbkSyncWithOutlineNode* statement;
        EbkSyncWithOutlineNode* model;
    };
    std::map<EbkOutline*, Current, EbkOutlineLess> current_;
    EbkGraph& graph_;
    uint32_t newestSerial_ = 0;
    // Looked up only, never walked.
    std::unordered_map<const EbkNode*, uint32_t> position_;
};

// --- Discarding -----------------------------------------------------------------------

class EbkDiscardingExporter
    : public EbkPerOutlineDataflowExporter<EbkSyncReachabilityOutlineState> {
public:
    void Visit(const SyncState* state, EbkNode* node) override {
        if (state && state->outlines.empty() && node->AsSyncNode() &&
            !node->AsBacktraceReturnPointSyncNode())
            queue.push_back(node);
    }
    std::vector<EbkNode*> queue;
};

// --- Return labels ----------------------------------------------------------------------

struct EbkReturnLabelMap {
    std::map<EbkOutline*, EbkLabel*, EbkOutlineLess> labels;
    OutlineSet handled;
};

// The outline call points right before the node, over sync and comment
// nodes.
std::vector<EbkOutlineCallPointSyncNode*> CallPointsBefore(EbkNode* node) {
    std::vector<EbkOutlineCallPointSyncNode*> points;
    for (EbkNode* p = node; p && (p->AsSyncNode() || p->AsCommentNode()); p = p->Previous())
        if (EbkOutlineCallPointSyncNode* point = p->AsOutlineCallPointSyncNode())
            points.push_back(point);
    return points;
}

void CollectReturnLabels(EbkGraph& graph, EbkReturnLabelMap& map) {
    // The call met first keeps the outline.
    auto assign = [&](const std::vector<EbkOutlineCallPointSyncNode*>& points, EbkLabel* label) {
        for (EbkOutlineCallPointSyncNode* point : points)
            for (EbkOutline* outline : point->outlines)
                map.labels.emplace(outline, label);
    };
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        EbkCodeNode* code = n->AsCodeNode();
        if (!code)
            continue;
        if (EbkIsCrossCall(*code)) {
            EbkObjectNode* after = EbkNode::NextObjectNode(code);
            EbkLabel* label = nullptr;
            if (after && after->AsLabelNode()) {
                label = after->AsLabelNode()->Label();
            } else {
                graph.StartPatchingAt(code, false);
                label = graph.NewLabelNode(nullptr)->AsLabelNode()->Label();
                graph.EndPatching();
            }
            assign(CallPointsBefore(code->Previous()), label);
        } else if (code->IsInterprocedural() && code->Instruction()->IsUnconditionalBranch() &&
                   !graph.IsSubroutine()) {
            assign(CallPointsBefore(code->Previous()), nullptr);
        }
    }
    if (EbkGraph::FallsThrough(graph))
        assign(CallPointsBefore(graph.Last()), nullptr);
}

class EbkReturnLabelHandler
    : public EbkPerOutlineDataflowExporter<EbkStatementsReachabilityOutlineState> {
public:
    EbkReturnLabelHandler(EbkReturnLabelMap& map, EbkGraph& graph) : map_(map), graph_(graph) {
        if (!graph.IsSubroutine()) {
            Take(graph.FirstOutline());
        } else {
            for (EbkNode* n = graph.First(); n; n = n->Next()) {
                EbkOutlinePointSyncNode* point = n->AsOutlinePointSyncNode();
                if (!point)
                    continue;
                if (point->AsOutlineReturnPointSyncNode() || !FollowedByCall(point)) {
                    if (!map.labels.count(point->outline))
                        missing = true;
                    else
                        Take(point->outline);
                }
            }
        }
    }
    // Whether the node after the point, over sync and comment nodes, is a
    // cross call; answered once for each run of them, as shared code holds
    // runs of thousands of outline points.
    bool FollowedByCall(EbkNode* point) {
        auto known = followed_.find(point);
        if (known != followed_.end())
            return known->second;
        std::vector<EbkNode*> run{point};
        EbkNode* p = point->Next();
        for (; p && (p->AsSyncNode() || p->AsCommentNode()); p = p->Next()) {
            auto at = followed_.find(p);
            if (at != followed_.end()) {
                for (EbkNode* r : run)
                    followed_.emplace(r, at->second);
                return at->second;
            }
            run.push_back(p);
        }
        EbkCodeNode* code = p ? p->AsCodeNode() : nullptr;
        bool answer = code && EbkIsCrossCall(*code);
        for (EbkNode* r : run)
            followed_.emplace(r, answer);
        return answer;
    }
    // Only an outline point of one of the graph's outlines concerns it.
    void Visit(const StatementState*, EbkNode* node) override {
        EbkOutlinePointSyncNode* point = node->AsOutlinePointSyncNode();
        if (point && Mine(point->outline))
            VisitOutline(point->outline, nullptr, node);
    }
    void VisitOutline(EbkOutline* outline, const EbkSyncNodeSet*, EbkNode* node) override {
        EbkOutlinePointSyncNode* point = node->AsOutlinePointSyncNode();
        if (!point || point->outline != outline)
            return;
        auto found = map_.labels.find(outline);
        EbkLabel* label = found != map_.labels.end() ? found->second : nullptr;
        if (point->AsOutlineCallPointSyncNode()) {
            if (label && !FollowedByCall(point))
                for (EbkOutline* entered : point->outlines)
                    map_.labels.emplace(entered, label);
            return;
        }
        EbkOutlineReturnPointSyncNode* ret = point->AsOutlineReturnPointSyncNode();
        if (!label)
            return;
        ret->returnLabel = label;
        OgOutput* output = graph_.Owner() ? graph_.Owner()->OutputGenerator() : nullptr;
        if (output)
            EnsureName(*label, "CrossCallReturnLabel", *output);
    }

    bool missing = false;

private:
    void Take(EbkOutline* outline) {
        if (map_.handled.insert(outline).second)
            mine_.insert(outline);
    }
    bool Mine(EbkOutline* outline) const { return ContainsOutline(mine_, outline); }

    EbkReturnLabelMap& map_;
    EbkGraph& graph_;
    OutlineSet mine_;
    std::unordered_map<const EbkNode*, bool> followed_;
};

// --- Outline information -----------------------------------------------------------------

struct EbkOutlineEntryMap {
    // The entry outline of shared code, and the outline it is entered from.
    std::map<EbkOutline*, EbkOutline*, EbkOutlineLess> enteredFrom;
    OutlineSet handled;
    // The outline call points made here in front of cross calls and jumps
    // that had none: they enter the entry outline of the shared code, which
    // other callers may enter too.
    std::set<const EbkNode*, EbkNodeSerialLess> madePoints;
    // The statement copies at the destination of each outline call point.
    std::map<const EbkNode*, const EbkNode*, EbkNodeSerialLess> copiedFor;

    EbkOutline* From(EbkOutline* outline) const {
        auto found = enteredFrom.find(outline);
        return found == enteredFrom.end() ? nullptr : found->second;
    }

    // The statements that the walk from a start meets, in walk order (see
    // FindStatement): every call point of shared code walks the code it
    // enters, so the walk is kept while the code it passes stays as it was.
    // A copy made right after the start is met right after it: the walk
    // takes it in front. Any other statement made in a graph the walk passes
    // ends the walk's use.
    struct Walk {
        const EbkNode* start = nullptr;
        bool live = true;
        std::vector<EbkStatementSyncNode*> statements;
        // The copies made right after the start since, the newest last.
        std::vector<EbkStatementSyncNode*> front;
        // Both by outline number, built on first use.
        bool indexed = false;
        std::unordered_map<uint32_t, std::vector<EbkStatementSyncNode*>> byOutline;
        std::unordered_map<uint32_t, std::vector<EbkStatementSyncNode*>> frontByOutline;

        void Index() {
            if (indexed)
                return;
            indexed = true;
            for (EbkStatementSyncNode* statement : statements)
                byOutline[Number(statement->outline)].push_back(statement);
        }
        void AddFront(EbkStatementSyncNode* copy) {
            front.push_back(copy);
            frontByOutline[Number(copy->outline)].push_back(copy);
        }
        void End() {
            live = false;
            statements = {};
            front = {};
            byOutline = {};
            frontByOutline = {};
        }
        static uint32_t Number(const EbkOutline* outline) { return outline ? outline->number : 0; }
    };
    // By the start's serial; the walks that pass each graph.
    std::unordered_map<uint32_t, std::unique_ptr<Walk>> walks;
    std::unordered_map<const EbkGraph*, std::vector<Walk*>> walksThrough;
    // Walks no longer used, kept for the graphs' lists until these drop them.
    std::vector<std::unique_ptr<Walk>> ended;

    // A statement copy was made after `after` in the graph.
    void StatementMade(const EbkGraph& graph, const EbkNode* after, EbkStatementSyncNode* copy) {
        auto found = walksThrough.find(&graph);
        if (found == walksThrough.end())
            return;
        std::vector<Walk*>& list = found->second;
        size_t kept = 0;
        for (Walk* walk : list) {
            if (!walk->live)
                continue;
            if (after && after == walk->start && !after->AsCodeNode()) {
                walk->AddFront(copy);
                list[kept++] = walk;
            } else {
                walk->End();
            }
        }
        list.resize(kept);
    }
};

// Shared code that cross jump (or a relay) made: jumped into, not called.
bool IsJumpedInto(const EbkGraph& graph) {
    return graph.IsSubroutine() && !graph.crossCallSubroutine;
}

// An outline point of the outline right before the node, over sync and
// comment nodes.
template <class Point> Point* PointBefore(EbkNode* node, EbkOutline* outline) {
    for (EbkNode* p = node ? node->Previous() : nullptr;
         p && (p->AsSyncNode() || p->AsCommentNode()); p = p->Previous()) {
        EbkOutlinePointSyncNode* point = p->AsOutlinePointSyncNode();
        if (point && point->outline == outline && dynamic_cast<Point*>(point))
            return static_cast<Point*>(point);
    }
    return nullptr;
}

// A statement of the outline with a copy of the statement's information
// (without its register notes), after `after` in the graph (at its front for
// none).
EbkStatementSyncNode* InsertStatementCopy(EbkGraph& graph, EbkNode* after,
                                          const EbkSyncWithOutlineNode& statement,
                                          EbkOutline* outline) {
    auto* copy = new EbkStatementSyncNode(statement.CloneInfo(), outline);
    ForgetRegisterNotes(*copy);
    graph.InsertNodeAfter(copy, after);
    return copy;
}

class EbkUpdateOutlineInformationExporter
    : public EbkPerOutlineDataflowExporter<EbkStatementsReachabilityOutlineState> {
public:
    EbkUpdateOutlineInformationExporter(EbkOutlineEntryMap& map, EbkGraph& graph,
                                        const std::vector<EbkGraph*>& module)
        : map_(map), graph_(graph), module_(module) {
        if (!graph.IsSubroutine()) {
            Take(graph.FirstOutline());
        } else if (IsJumpedInto(graph)) {
            enum Status { kPending, kCovered, kNone };
            std::map<EbkOutline*, Status, EbkOutlineLess> status;
            auto endPending = [&] {
                for (auto& [outline, st] : status)
                    if (st == kPending) {
                        st = kNone;
                        missing = true;
                    }
            };
            for (EbkNode* n = graph.First(); n; n = n->Next()) {
                if (EbkLabelNode* label = n->AsLabelNode()) {
                    for (EbkOutline* outline : label->outlines)
                        if (outline && !map.enteredFrom.count(outline))
                            status.emplace(outline, kPending);
                } else if (EbkSyncWithOutlineNode* sync = n->AsSyncWithOutlineNode()) {
                    auto found = status.find(sync->outline);
                    if (found == status.end() || found->second != kPending)
                        continue;
                    if (sync->AsStatementSyncNode()) {
                        found->second = kCovered;
                    } else if (sync->AsOutlinePointSyncNode()) {
                        found->second = kNone;
                        missing = true;
                    }
                } else if (EbkCodeNode* code = n->AsCodeNode(); code && code->IsInterprocedural()) {
                    endPending();
                }
            }
            endPending();
            for (const auto& [outline, st] : status)
                if (st == kCovered)
                    Take(outline);
        }
    }

    // An outline point concerns only its own outline; other sync and
    // comment nodes concern none until the graph's end.
    void Visit(const StatementState* state, EbkNode* node) override {
        if (EbkOutlinePointSyncNode* point = node->AsOutlinePointSyncNode()) {
            if (Mine(point->outline))
                VisitOutline(point->outline, SetOf(state, point->outline), node);
            return;
        }
        if (!node->AsCodeNode() && !IsLastFor(node))
            return;
        for (EbkOutline* outline : mine_)
            VisitOutline(outline, SetOf(state, outline), node);
    }

    void VisitOutline(EbkOutline* o, const EbkSyncNodeSet* set, EbkNode* node) override {
        if (EbkCodeNode* code = node->AsCodeNode()) {
            if (code->IsInterprocedural())
                Interprocedural(o, set, *code);
            if (EbkIsCrossCall(*code) && set)
                CrossCall(o, *set, *code);
            if ((code->flags & EbkCodeNode::kPathEnd) &&
                !PointBefore<EbkOutlineReturnPointSyncNode>(code, o)) {
                std::vector<EbkOutline*> from;
                if (EbkOutline* entered = map_.From(o))
                    from.push_back(entered);
                graph_.StartPatchingAt(code, true);
                graph_.NewOutlineReturnPointSyncNode(from, o);
                graph_.EndPatching();
            }
        } else if (EbkOutlineCallPointSyncNode* point = node->AsOutlineCallPointSyncNode()) {
            if (point->outline == o && set && !set->empty()) {
                EbkSyncWithOutlineNode* latest = Latest(*set);
                if (set->size() > 1)
                    latest = Copy(graph_, point->Previous(), *latest, o);
                CopiesAtDestination(*point, *latest);
            }
        }
        if (IsLastFor(node) && EbkGraph::FallsThrough(graph_))
            FallThrough(o, set, node);
    }

    bool missing = false;

private:
    // A statement copy in the graph, which the kept walks learn of.
    EbkStatementSyncNode* Copy(EbkGraph& graph, EbkNode* after,
                               const EbkSyncWithOutlineNode& statement, EbkOutline* outline) {
        EbkStatementSyncNode* copy = InsertStatementCopy(graph, after, statement, outline);
        map_.StatementMade(graph, after, copy);
        return copy;
    }

    void Take(EbkOutline* outline) {
        if (map_.handled.insert(outline).second)
            mine_.insert(outline);
    }
    bool Mine(EbkOutline* outline) const { return ContainsOutline(mine_, outline); }

    static const EbkSyncNodeSet* SetOf(const StatementState* state, EbkOutline* outline) {
        if (!state || !outline)
            return nullptr;
        auto found = state->outlines.find(outline);
        return found != state->outlines.end() ? &found->second.nodes : nullptr;
    }

    // The statement with the highest address; the later in graph order on
    // equal addresses.
    static EbkSyncWithOutlineNode* Latest(const EbkSyncNodeSet& set) {
        EbkSyncWithOutlineNode* best = nullptr;
        uint32_t bestAddress = 0;
        for (EbkSyncWithOutlineNode* member : set) {
            uint32_t address = EbkNode::NodeAddress(member, nullptr);
            if (!best || address > bestAddress ||
                (address == bestAddress && Follows(member, best))) {
                best = member;
                bestAddress = address;
            }
        }
        return best;
    }
    // Whether b comes after a among the nodes of one address.
    static bool Follows(const EbkNode* b, const EbkNode* a) {
        for (const EbkNode* n = a->Next(); n; n = n->Next()) {
            if (n == b)
                return true;
            if (const EbkObjectNode* object = n->AsObjectNode(); object && object->Size())
                return false;
        }
        return false;
    }

    // The node is the last for its outline: only outline sync nodes of
    // other outlines follow it.
    static bool IsLastFor(EbkNode* node) {
        for (EbkNode* n = node->Next(); n; n = n->Next())
            if (!n->AsOutlinePointSyncNode())
                return false;
        return true;
    }

    static EbkLabelNode* DestinationNode(const EbkCodeNode& code) {
        EbkLabel* label = code.Instruction()->Destination();
        return label ? label->definingNode : nullptr;
    }

    void Interprocedural(EbkOutline* o, const EbkSyncNodeSet* set, EbkCodeNode& code) {
        if (PointBefore<EbkOutlineCallPointSyncNode>(&code, o))
            return;
        EbkLabelNode* destination = DestinationNode(code);
        EbkGraph* target = destination ? ContainingGraph(destination) : nullptr;
        if (!target)
            return;
        EbkOutline* h = target->FirstOutline();
        if (std::find(destination->outlines.begin(), destination->outlines.end(), h) ==
            destination->outlines.end())
            destination->outlines.push_back(h);
        graph_.StartPatchingAt(&code, true);
        auto* point = graph_.NewOutlineCallPointSyncNode({h}, o)->AsOutlineCallPointSyncNode();
        map_.madePoints.insert(point);
        graph_.EndPatching();
        if (set && !set->empty()) {
            EbkSyncWithOutlineNode* latest = Latest(*set);
            if (set->size() > 1)
                latest = Copy(graph_, point->Previous(), *latest, o);
            CopiesAtDestination(*point, *latest);
        }
        if (EbkIsCrossCall(code)) {
            map_.enteredFrom[h] = o;
        } else if (code.Instruction()->IsUnconditionalBranch()) {
            if (EbkOutline* from = map_.From(o))
                map_.enteredFrom[h] = from;
        } else {
            GeCheck(false, "Interprocedural, but neither CrossCall nor CrossJump");
        }
    }

    void CrossCall(EbkOutline* o, const EbkSyncNodeSet& set, EbkCodeNode& code) {
        if (set.empty())
            return;
        EbkOutlineCallPointSyncNode* point = PointBefore<EbkOutlineCallPointSyncNode>(&code, o);
        EbkSyncWithOutlineNode* statement = Latest(set);
        if (point && set.size() > 1)
            statement = Copy(graph_, point->Previous(), *statement, o);
        // The variable notes of the shared code are no function's: the
        // copy after the call takes over this caller's, a register as no
        // location (other callers may leave other values there).
        std::map<uint32_t, DiRangeList::VariableRecord> notes;
        if (point) {
            EbkLabelNode* destination = DestinationNode(code);
            for (EbkOutline* outline : point->outlines)
                if (EbkSyncWithOutlineNode* found =
                        FindStatement(destination, outline, *point, notes)) {
                    statement = found;
                    break;
                }
        }
        EbkStatementSyncNode* copy = Copy(graph_, &code, *statement, o);
        auto* record = dynamic_cast<DiRangeList*>(copy->Info());
        if (!record)
            return;
        for (const auto& [key, v] : notes) {
            if (v.kind == DiRangeList::kFrame)
                record->SetVariable(key, v.word, v.kind, v.offset, v.adjustment);
            else if (v.kind != DiRangeList::kStatic)
                record->SetVariable(key, v.word, DiRangeList::kNone, 0, 0);
        }
    }

    // The statement of the outline that the code from the node holds,
    // following nested cross calls and the fall-through into the next graph:
    // the first one met, the copy of the caller's statement at the
    // destination. The statements of a call point that cross call made
    // itself are the caller's own: the walk takes the last of them (and of
    // the copies for that point), in effect where the code returns, and puts
    // the last variable notes of their records into `notes`.
    EbkSyncWithOutlineNode* FindStatement(EbkNode* start, EbkOutline* outline,
                                          const EbkOutlineCallPointSyncNode& point,
                                          std::map<uint32_t, DiRangeList::VariableRecord>& notes) {
        const bool own = !map_.madePoints.count(&point);
        EbkSyncWithOutlineNode* first = nullptr;
        EbkSyncWithOutlineNode* last = nullptr;
        // A statement of the outline met; true: the walk stops.
        auto meet = [&](EbkStatementSyncNode* statement) {
            if (!first)
                first = statement;
            auto copied = map_.copiedFor.find(statement);
            if (own && (copied == map_.copiedFor.end() || copied->second == &point)) {
                last = statement;
                if (auto* record = dynamic_cast<const DiRangeList*>(statement->Info()))
                    for (const DiRangeList::VariableRecord& v : record->Variables())
                        notes.insert_or_assign(v.key, v);
            }
            return !own;
        };
        EbkOutlineEntryMap::Walk* walk = KeptWalk(start);
        // A walk that goes to the end is kept for the next call points.
        if (!walk && own && start)
            walk = RecordWalk(start);
        if (!walk) {
            WalkCode(
                start,
                [&](EbkStatementSyncNode* statement) {
                    return statement->outline == outline && meet(statement);
                },
                [](const EbkGraph*) {});
            return last ? last : first;
        }
        walk->Index();
        const uint32_t number = EbkOutlineEntryMap::Walk::Number(outline);
        if (auto found = walk->frontByOutline.find(number); found != walk->frontByOutline.end())
            for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
                if ((*it)->outline == outline && meet(*it))
                    return last ? last : first;
        if (auto found = walk->byOutline.find(number); found != walk->byOutline.end())
            for (EbkStatementSyncNode* statement : found->second)
                if (statement->outline == outline && meet(statement))
                    break;
        return last ? last : first;
    }

    // The walk from the start that is still as it was; none when there is
    // none.
    EbkOutlineEntryMap::Walk* KeptWalk(const EbkNode* start) {
        if (!start)
            return nullptr;
        auto found = map_.walks.find(start->serial);
        if (found == map_.walks.end())
            return nullptr;
        EbkOutlineEntryMap::Walk* walk = found->second.get();
        if (walk->live && walk->start == start)
            return walk;
        map_.ended.push_back(std::move(found->second));
        map_.walks.erase(found);
        return nullptr;
    }

    EbkOutlineEntryMap::Walk* RecordWalk(EbkNode* start) {
        auto made = std::make_unique<EbkOutlineEntryMap::Walk>();
        EbkOutlineEntryMap::Walk* walk = made.get();
        walk->start = start;
        std::unordered_set<const EbkGraph*> seen;
        WalkCode(
            start,
            [&](EbkStatementSyncNode* statement) {
                walk->statements.push_back(statement);
                return false;
            },
            [&](const EbkGraph* graph) {
                if (graph && seen.insert(graph).second)
                    map_.walksThrough[graph].push_back(walk);
            });
        map_.walks[start->serial] = std::move(made);
        return walk;
    }

    // The walk from the start: the statements in the code that runs from
    // it, into nested cross calls and back, on into the next graph where the
    // code falls through, until the path ends. `meet` sees each statement
    // and stops the walk by returning true; `graph` sees each graph that
    // the walk depends on.
    template <class Meet, class Graph>
    void WalkCode(EbkNode* start, Meet meet, Graph graph) {
        // Where the walk goes on once a nested call's code returns.
        std::vector<EbkNode*> returns;
        std::set<const EbkNode*, EbkNodeSerialLess> entered;
        EbkNode* p = start && entered.insert(start).second ? start : nullptr;
        if (p)
            graph(ContainingGraph(p));
        while (p) {
            EbkNode* next = p->Next();
            bool ends = false;
            if (EbkStatementSyncNode* statement = p->AsStatementSyncNode()) {
                if (meet(statement))
                    return;
            } else if (EbkCodeNode* code = p->AsCodeNode()) {
                if (EbkIsCrossCall(*code))
                    if (EbkLabelNode* nested = DestinationNode(*code);
                        nested && entered.insert(nested).second) {
                        returns.push_back(next);
                        next = nested;
                        graph(ContainingGraph(nested));
                    }
                ends = EbkEndsPath(*code) ||
                       (code->IsInterprocedural() && code->Instruction()->IsUnconditionalBranch());
            }
            if (!ends && !next) {
                EbkGraph* current = ContainingGraph(p);
                if (current && EbkGraph::FallsThrough(*current)) {
                    EbkGraph* following = NextInModule(current);
                    graph(following);
                    if (following && following->First() &&
                        entered.insert(following->First()).second)
                        next = following->First();
                }
            }
            if (ends || !next) {
                next = nullptr;
                while (!next && !returns.empty()) {
                    next = returns.back();
                    returns.pop_back();
                }
            }
            p = next;
        }
    }

    EbkGraph* NextInModule(const EbkGraph* graph) const {
        auto found = std::find(module_.begin(), module_.end(), graph);
        return found == module_.end() || found + 1 == module_.end() ? nullptr : *(found + 1);
    }

    // Copies of the statement at the destination of the outline call point,
    // one per outline the point enters.
    void CopiesAtDestination(EbkOutlineCallPointSyncNode& point,
                             const EbkSyncWithOutlineNode& statement) {
        EbkNode* after = point.Next();
        while (after && (after->AsSyncNode() || after->AsCommentNode()))
            after = after->Next();
        EbkGraph* target = nullptr;
        EbkNode* place = nullptr;
        if (after) {
            EbkCodeNode* code = after->AsCodeNode();
            GeCheck(code != nullptr, "Ouline call point not followed by instruction.");
            if (!code)
                return;
            GeCheck(code->IsInterprocedural(),
                    "Node following outline call point is not interprocedural.");
            EbkLabel* label = code->Instruction()->Destination();
            GeCheck(label != nullptr, "Interprocedural code without destination.");
            GeCheck(!label || label->definingNode, "Destination label not inserted.");
            if (!label || !label->definingNode)
                return;
            place = label->definingNode;
            target = ContainingGraph(place);
        } else {
            // Nothing follows: the code goes on in the next graph.
            target = NextInModule(&graph_);
            while (target && !target->First())
                target = NextInModule(target);
            if (!target)
                return;
            EbkObjectNode* first = EbkNode::ThisOrNextObjectNode(target->First());
            if (first && first->AsLabelNode())
                place = first;
            else
                place = first ? first->Previous() : target->Last();
        }
        if (!target)
            return;
        for (EbkOutline* outline : point.outlines) {
            if (!outline)
                continue;
            target->Outlines();
            map_.copiedFor[Copy(*target, place, statement, outline)] = &point;
        }
    }

    void FallThrough(EbkOutline* o, const EbkSyncNodeSet* set, EbkNode* node) {
        // An outline call point of o already stands at the end.
        for (EbkNode* p = graph_.Last(); p && (p->AsSyncNode() || p->AsCommentNode());
             p = p->Previous())
            if (EbkOutlineCallPointSyncNode* point = p->AsOutlineCallPointSyncNode();
                point && point->outline == o)
                return;
        EbkHandler* owner = graph_.Owner();
        EbkGraphOrder::Group* group = owner ? owner->GraphOrder().FindGroup(&graph_) : nullptr;
        GeCheck(group != nullptr, "Graph not found.");
        EbkGraph* next = group ? EbkGraphOrder::NextGraph(group->emission, &graph_) : nullptr;
        GeCheck(next != nullptr, "Fall through to non-existing graph.");
        if (!next || !IsJumpedInto(*next))
            return;
        GeCheck(next->First() != nullptr, "Cross Jump graph contains no nodes.");
        EbkLabelNode* start = next->First() ? next->First()->AsLabelNode() : nullptr;
        GeCheck(start != nullptr, "First node of cross jump graph not label.");
        if (!start)
            return;
        GeCheck(start->Label()->flags & EbkLabel::kOutsideReference,
                "Start label of cross jump graph not interprocedural.");
        EbkOutline* t = next->FirstOutline();
        graph_.InsertNodeAfter(new EbkOutlineCallPointSyncNode({t}, o), node);
        if (EbkHandler* driver = graph_.Owner())
            driver->AddOutlinePoint(node->Next()->AsOutlinePointSyncNode());
        if (std::find(start->outlines.begin(), start->outlines.end(), t) == start->outlines.end())
            start->outlines.push_back(t);
        if (set && set->size() > 1)
            Copy(graph_, node, *Latest(*set), o);
        if (EbkOutline* from = map_.From(o))
            map_.enteredFrom[t] = from;
    }

    EbkOutlineEntryMap& map_;
    EbkGraph& graph_;
    const std::vector<EbkGraph*>& module_;
    OutlineSet mine_;
};

// Whether the graph holds a sync node with outline; a graph without one has
// nothing for the statement passes to do.
bool HasOutlineSyncNodes(const EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (n->AsSyncWithOutlineNode())
            return true;
    return false;
}

bool HasStatements(const EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next())
        if (n->AsStatementSyncNode())
            return true;
    return false;
}

// Runs the step on every graph, then again on the graphs that still lacked
// something, until none does or a round over them settles nothing more.
template <class Step> void RunWithWorklist(const std::vector<EbkGraph*>& graphs, Step step) {
    std::deque<EbkGraph*> worklist;
    for (EbkGraph* graph : graphs)
        if (!step(*graph))
            worklist.push_back(graph);
    size_t failedInARow = 0;
    while (!worklist.empty() && failedInARow < worklist.size()) {
        EbkGraph* graph = worklist.front();
        worklist.pop_front();
        if (step(*graph)) {
            failedInARow = 0;
        } else {
            worklist.push_back(graph);
            ++failedInARow;
        }
    }
}

// --- Overlay gates of the outline points -------------------------------------------

// The name a gate carries: the label's output name (none when it has none).
const void* GateIdentity(const EbkLabel* label) {
    return label ? static_cast<const void*>(label->nameObject) : nullptr;
}

// Where an outline call point enters: the destination of the
// interprocedural code after it or, when nothing follows, the first label of
// the next graph in module order that has nodes.
EbkLabel* OutlineCallDestination(const EbkOutlineCallPointSyncNode& point, const EbkGraph& graph,
                                 const std::vector<EbkGraph*>& graphs) {
    if (EbkObjectNode* next = EbkNode::NextObjectNode(&point)) {
        EbkCodeNode* code = next->AsCodeNode();
        GeCheck(code != nullptr, "Outline call sync before non-code object node.");
        if (!code)
            return nullptr;
        GeCheck(code->IsInterprocedural(), "Code node following outline  not interprocedural.");
        return code->IsInterprocedural() ? code->Instruction()->Destination() : nullptr;
    }
    auto at = std::find(graphs.begin(), graphs.end(), &graph);
    if (at != graphs.end())
        ++at;
    while (at != graphs.end() && !(*at)->First())
        ++at;
    GeCheck(at != graphs.end(), "Found no non-empty graph");
    if (at == graphs.end())
        return nullptr;
    EbkLabelNode* label = (*at)->First()->AsLabelNode();
    GeCheck(label != nullptr, "Graph doesn't start with label.");
    return label ? label->Label() : nullptr;
}

// Each outline point gets a step list of overlay gates: a return point one
// for its return label and the outline it goes back to, a call point one per
// outline it enters, at its destination.
void ExportOutlinePoints(EbkGraph& graph, const std::vector<EbkGraph*>& graphs) {
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        EbkOutlinePointSyncNode* point = n->AsOutlinePointSyncNode();
        if (!point)
            continue;
        const uint32_t outline = point->outline ? point->outline->number : 0;
        auto* steps = new DiRangeList;
        if (EbkOutlineReturnPointSyncNode* ret = point->AsOutlineReturnPointSyncNode()) {
            if (!ret->outlines.empty() && ret->outlines.front())
                steps->AddOverlayGate(GateIdentity(ret->returnLabel), outline,
                                      ret->outlines.front()->number);
        } else if (EbkOutlineCallPointSyncNode* call = point->AsOutlineCallPointSyncNode()) {
            const void* destination = GateIdentity(OutlineCallDestination(*call, graph, graphs));
            for (EbkOutline* entered : call->outlines)
                if (entered)
                    steps->AddOverlayGate(destination, outline, entered->number);
        }
        point->SetInfo(steps);
    }
}

} // namespace

void ExportStatementReachability(EbkGraph& graph, EbkStatementSink* sink) {
    // Without a sink nothing is reported, so nothing is solved.
    if (!sink)
        return;
    EbkSyncReachabilityAnalyzer analyzer(graph);
    analyzer.Solve();
    EbkStatementReachabilityExporter exporter(*sink);
    analyzer.Export(exporter);
}

void LinearizeStatements(EbkGraph& graph) {
    if (!HasStatements(graph))
        return;
    EbkStatementsReachabilityAnalyzer analyzer(graph);
    analyzer.Solve();
    EbkLinearizeStatementsExporter exporter(graph);
    analyzer.Export(exporter);
}

void UpdateOutlineInformation(const std::vector<EbkGraph*>& graphs) {
    // Outline points and statement copies that keep every outline complete
    // across shared code.
    // Without shared code there is nothing to keep complete and no return
    // label to find.
    bool shared = std::any_of(graphs.begin(), graphs.end(),
                              [](const EbkGraph* graph) { return graph->IsSubroutine(); });
    EbkOutlineEntryMap entries;
    if (shared)
        RunWithWorklist(graphs, [&](EbkGraph& graph) {
            EbkUpdateOutlineInformationExporter exporter(entries, graph, graphs);
            EbkStatementsReachabilityAnalyzer analyzer(graph);
            analyzer.Solve();
            analyzer.Export(exporter);
            return !exporter.missing;
        });

    // Empty call-point pairs: a call point whose return point comes before
    // any call.
    for (EbkGraph* graph : graphs) {
        std::vector<EbkNode*> doomed;
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            EbkCallPointSyncNode* call = n->AsCallPointSyncNode();
            if (!call)
                continue;
            for (EbkNode* m = n->Next(); m; m = m->Next()) {
                if (EbkCodeNode* code = m->AsCodeNode()) {
                    if ((!code->IsInterprocedural() && code->Instruction()->IsCall()) ||
                        EbkIsCrossCall(*code))
                        break;
                } else if (EbkReturnPointSyncNode* ret = m->AsReturnPointSyncNode();
                           ret && ret->outline == call->outline) {
                    doomed.push_back(call);
                    doomed.push_back(ret);
                    n = m;
                    break;
                }
            }
        }
        for (EbkNode* node : doomed)
            graph->DeleteNode(node);
    }

    // Sync nodes that no outline reaches.
    for (EbkGraph* graph : graphs) {
        if (!HasOutlineSyncNodes(*graph))
            continue;
        EbkSyncReachabilityAnalyzer analyzer(*graph);
        analyzer.Solve();
        EbkDiscardingExporter exporter;
        analyzer.Export(exporter);
        for (auto it = exporter.queue.rbegin(); it != exporter.queue.rend(); ++it)
            graph->DeleteNode(*it);
    }

    // The return labels of cross-called code.
    if (!shared)
        return;
    EbkReturnLabelMap map;
    for (EbkGraph* graph : graphs)
        CollectReturnLabels(*graph, map);
    RunWithWorklist(graphs, [&](EbkGraph& graph) {
        EbkReturnLabelHandler handler(map, graph);
        if (!handler.missing && !graph.IsSubroutine() && !HasOutlineSyncNodes(graph))
            return true;
        EbkStatementsReachabilityAnalyzer analyzer(graph);
        analyzer.Solve();
        analyzer.Export(handler);
        return !handler.missing;
    });

    for (EbkGraph* graph : graphs)
        ExportOutlinePoints(*graph, graphs);
}
