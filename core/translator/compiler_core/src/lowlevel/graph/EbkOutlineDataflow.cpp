// The outline data-flow engine and its two per-outline analyses; the
// exporters and the drivers are in EbkOutlineExporters.cpp.

#include "lowlevel/graph/EbkOutlineDataflow.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkInstruction.h"

#include "util/GeCheck.h"

#include <algorithm>
#include <cstdint>

// Computes which sync nodes were passed last on the way to each point of a graph, and replays the
// result for exporters. Solve cuts the node list into straight-line runs, meets the exit states of
// the runs flowing into each one, applies Transfer along it and repeats until no backward jump
// brings anything new. Only the states at the start and the end of runs are kept, so Export needs
// a finished Solve and recomputes the states between by the same Transfer. The per-outline
// analyzer supplies the state operations, and the outline state X decides which sync nodes count.
bool EbkEndsPath(const EbkCodeNode& node) {
    return (node.flags & EbkCodeNode::kNoReturn) ||
           node.Instruction()->EndsFlow(const_cast<EbkCodeNode*>(&node), 0);
}

// Both bits must be set: flags 0xA1 pass, since 0xA1 & 0x21 is 0x21, while 0x20 alone does not.
bool EbkIsCrossCall(const EbkCodeNode& node) {
    const uint32_t both = EbkCodeNode::kCrossCall | EbkCodeNode::kInterprocedural;
    return (node.flags & both) == both && !node.Instruction()->IsUnconditionalBranch();
}

// --- Engine -------------------------------------------------------------------------

template <class S>
bool EbkDataflowForward<S>::EndsRun(EbkNode* n, EbkObjectNode* nextObject) const {
    // Each label must start a run, because Solve looks up the state of a jump target under its
    // label node. Other than at labels, a run goes on only over an edge that is the sole way out
    // of n and the sole way into the next object. Sync nodes between two such objects belong to
    // the run.
    EbkNode* after = n->Next();
    // After the last object node the trailing sync nodes form one run to the end of the list,
    // split from that object only if it has a successor.
    if (!nextObject)
        return !after || (n->AsObjectNode() && n->SuccessorCount() >= 1);
    if (!n->AsObjectNode())
        return after && after->AsLabelNode();
    if (after && after->AsLabelNode())
        return true;
    return n->SuccessorCount() != 1 || nextObject->PredecessorCount() != 1 ||
           n->Successor(0) != nextObject;
}

template <class S> void EbkNodeStates<S>::Index(EbkGraph& graph) {
    uint32_t low = UINT32_MAX, high = 0;
    size_t count = 0;
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        low = std::min(low, n->serial);
        high = std::max(high, n->serial);
        ++count;
    }
    dense_.clear();
    sparse_.clear();
    base_ = low;
    // A vector over a wide range of serials would cost more than the map.
    useSparse_ = count && size_t(high - low) >= 4 * count + 1024;
    if (count && !useSparse_)
        dense_.resize(size_t(high - low) + 1);
}

template <class S> void EbkNodeStates<S>::Set(const EbkNode* node, const S& state) {
    if (useSparse_) {
        sparse_[node->serial] = std::make_unique<S>(state);
        return;
    }
    uint32_t at = node->serial - base_;
    GeCheck(node->serial >= base_ && at < dense_.size(),
            "EbkNodeStates - node %u outside the indexed serials", node->serial);
    // Tested again so that nothing is written out of bounds should the check above return. A
    // serial below base_ wraps around in the subtraction, hence the separate comparison.
    if (node->serial >= base_ && at < dense_.size())
        dense_[at] = std::make_unique<S>(state);
}

template <class S> const S* EbkDataflowForward<S>::ExitState(const EbkNode* node) const {
    return node ? exitStates_.Find(node) : nullptr;
}

namespace {

// The object node after each node of a walk that visits every node in
// order: found again only once the walk reaches it, so a walk stays linear.
class EbkNextObjectCursor {
public:
    // Must be called for the nodes in list order. Repeated calls for one node give the same
    // answer, and once no object is left the result stays none.
    EbkObjectNode* operator()(EbkNode* n) {
        if (!started_ || ahead_ == n) {
            ahead_ = EbkNode::NextObjectNode(n);
            started_ = true;
        }
        return ahead_;
    }

private:
    bool started_ = false;
    EbkObjectNode* ahead_ = nullptr;
};

} // namespace

// A run is reached when it starts the graph, starts at a label entered from
// other code, or some state flows into it; a run nothing reaches keeps no
// state. A pass is repeated only when a run's exit would change the state
// of a run at or before it.
template <class S> void EbkDataflowForward<S>::Solve() {
    graph_.BuildFlow(true);
    runStates_.Index(graph_);
    exitStates_.Index(graph_);
    bool fallsThrough = EbkGraph::FallsThrough(graph_);
    passes_ = 0;
    for (bool settled = false; !settled;) {
        settled = true;
        ++passes_;
        EbkObjectNode* previousObject = nullptr;
        EbkNextObjectCursor next;
        EbkNode* n = graph_.First();
        while (n) {
            EbkNode* s = n;
            S state = InitialState(s);
            EbkLabelNode* label = s->AsLabelNode();
            bool reached = s == graph_.First() ||
                           (label && (label->Label()->flags & EbkLabel::kOutsideReference));
            if (s->AsObjectNode()) {
                for (uint32_t i = 0; i < s->PredecessorCount(); ++i) {
                    EbkNode* p = s->Predecessor(i);
                    if (!p->AsObjectNode())
                        continue;
                    // Sync nodes may stand between the previous object and s, and the exit state
                    // is stored at the last node of their run, not at the object. Taking it from
                    // s->Previous() includes their effect; a predecessor elsewhere ends its own
                    // run.
                    const S* from = p == previousObject ? ExitState(s->Previous()) : ExitState(p);
                    if (from) {
                        Meet(state, *from);
                        reached = true;
                    }
                }
                // Sync nodes ahead of the graph's first object have no flow edges, so their state
                // is handed to the label directly.
                if (label && !previousObject)
                    if (const S* from = ExitState(s->Previous())) {
                        Meet(state, *from);
                        reached = true;
                    }
            } else if (previousObject) {
                // Sync nodes carry no flow of their own here: they are reached if the object
                // before them flows to the object after them. Behind an unconditional jump they
                // stay unreached, unless another object's edge runs through them.
                EbkObjectNode* m = next(s);
                if (m) {
                    if (previousObject->Successors().Contains(m))
                        if (const S* from = ExitState(previousObject)) {
                            Meet(state, *from);
                            reached = true;
                        }
                } else if (fallsThrough) {
                    if (const S* from = ExitState(previousObject)) {
                        state = *from;
                        reached = true;
                    }
                }
            }
            const S* known = runStates_.Find(s);
            // A run that is unreached or unchanged skips Transfer and keeps its stored exit. Its
            // nodes are still walked, since previousObject and the cursor must advance.
            bool same = !reached || (known && StatesEqual(*known, state));
            if (!same)
                runStates_.Set(s, state);
            EbkNode* e = s;
            for (;;) {
                if (!same)
                    Transfer(state, e);
                if (EbkObjectNode* object = e->AsObjectNode())
                    previousObject = object;
                if (EndsRun(e, next(e)))
                    break;
                e = e->Next();
            }
            if (!same) {
                exitStates_.Set(e, state);
                if (EbkObjectNode* object = e->AsObjectNode()) {
                    for (uint32_t i = 0; i < e->SuccessorCount(); ++i) {
                        // Only a label starts a run a jump can go back to;
                        // other successors come later in this pass.
                        EbkLabelNode* successor = e->Successor(i)->AsLabelNode();
                        // An equal address counts as backward: a one-instruction loop has its
                        // label and its branch at the same address, as labels have size 0.
                        if (!successor || successor->address > object->address)
                            continue;
                        const S* target = runStates_.Find(successor);
                        if (!target || !Covers(*target, state))
                            settled = false;
                    }
                }
            }
            n = e->Next();
        }
    }
}

// Nodes that exporters insert behind the walk's position are not visited;
// those inserted ahead of it are, with the states as they come.
template <class S> void EbkDataflowForward<S>::Export(EbkDataflowExporter<S>& exporter) {
    EbkNextObjectCursor next;
    EbkNode* n = graph_.First();
    while (n) {
        const S* known = runStates_.Find(n);
        std::unique_ptr<S> state = known ? std::make_unique<S>(*known) : nullptr;
        EbkNode* e = n;
        for (;;) {
            // The visit comes before Transfer, so the exporter sees the state on arrival, without
            // the node's own effect. The node must outlive its visit, because Transfer and Next()
            // still use it.
            exporter.Visit(state.get(), e);
            if (state)
                Transfer(*state, e);
            if (EndsRun(e, next(e)))
                break;
            e = e->Next();
        }
        n = e->Next();
    }
}

// --- Per-outline analyses -------------------------------------------------------------

template <class X>
typename EbkPerOutlineAnalyzer<X>::State EbkPerOutlineAnalyzer<X>::InitialState(
    EbkNode* first) const {
    State state;
    EbkGraph& graph = this->graph_;
    // Indexing creates an entry with an empty set, which means that the outline reaches this point
    // with no sync node passed yet. A missing entry means it does not reach it, and Transfer then
    // ignores its sync nodes.
    if (first == graph.First() && !graph.IsSubroutine())
        state.outlines[graph.FirstOutline()];
    return state;
}

// A union per outline: {1: {a}} met with {1: {b}, 2: {c}} gives {1: {a, b}, 2: {c}}.
template <class X> void EbkPerOutlineAnalyzer<X>::Meet(State& into, const State& from) const {
    if (into.outlines.empty()) {
        into = from;
        return;
    }
    for (const auto& [outline, x] : from.outlines) {
        auto found = into.outlines.find(outline);
        if (found == into.outlines.end())
            into.outlines.emplace(outline, x);
        else
            found->second.nodes.insert(x.nodes.begin(), x.nodes.end());
    }
}

template <class X> void EbkPerOutlineAnalyzer<X>::Transfer(State& state, EbkNode* node) const {
    if (EbkLabelNode* label = node->AsLabelNode()) {
        // Code outside the graph can enter here, so the label's outlines are made present; sets
        // that already arrived are kept.
        if (label->Label()->flags & EbkLabel::kOutsideReference)
            for (EbkOutline* outline : label->outlines)
                if (outline)
                    state.outlines[outline];
        return;
    }
    if (EbkCodeNode* code = node->AsCodeNode()) {
        if (EbkEndsPath(*code))
            state.outlines.clear();
        return;
    }
    EbkSyncWithOutlineNode* sync = node->AsSyncWithOutlineNode();
    if (!sync)
        return;
    auto found = state.outlines.find(sync->outline);
    if (found == state.outlines.end() || !found->second.RestartsSet(*sync))
        return;
    found->second.nodes.clear();
    // A point that lists its own outline leaves the set empty instead of entering itself, so
    // nothing passed before it is seen beyond it.
    if (const EbkOutlinePointSyncNode* point = sync->AsOutlinePointSyncNode())
        if (std::find(point->outlines.begin(), point->outlines.end(), sync->outline) !=
            point->outlines.end())
            return;
    found->second.nodes.insert(sync);
}

template <class X>
bool EbkPerOutlineAnalyzer<X>::StatesEqual(const State& a, const State& b) const {
    if (a.outlines.size() != b.outlines.size())
        return false;
    // Both maps are ordered by outline number, so equal states match entry by entry.
    auto i = a.outlines.begin();
    auto j = b.outlines.begin();
    for (; i != a.outlines.end(); ++i, ++j)
        if (i->first != j->first || i->second.nodes != j->second.nodes)
            return false;
    return true;
}

// Without copying into: a jump table's exit goes back to every label of a
// computed goto before it, each with the sets of all the tables entering it.
template <class X>
bool EbkPerOutlineAnalyzer<X>::Covers(const State& into, const State& from) const {
    // Meet copies into an empty state, so only an empty one leaves it unchanged. Otherwise each
    // outline must be present, even with an empty set: {1: {a, b}} covers {1: {b}} but not {2:
    // {}}.
    if (into.outlines.empty())
        return from.outlines.empty();
    for (const auto& [outline, x] : from.outlines) {
        auto found = into.outlines.find(outline);
        if (found == into.outlines.end())
            return false;
        for (EbkSyncWithOutlineNode* node : x.nodes)
            if (!found->second.nodes.count(node))
                return false;
    }
    return true;
}

// The template bodies are in this source file, so another outline state needs its own three
// instantiations here before other sources can link against it.
template class EbkNodeStates<EbkPerOutlineDataflowState<EbkSyncReachabilityOutlineState>>;
template class EbkNodeStates<EbkPerOutlineDataflowState<EbkStatementsReachabilityOutlineState>>;
template class EbkDataflowForward<EbkPerOutlineDataflowState<EbkSyncReachabilityOutlineState>>;
template class EbkDataflowForward<
    EbkPerOutlineDataflowState<EbkStatementsReachabilityOutlineState>>;
template class EbkPerOutlineAnalyzer<EbkSyncReachabilityOutlineState>;
template class EbkPerOutlineAnalyzer<EbkStatementsReachabilityOutlineState>;
