#pragma once

// Outline data flow: for every point of a graph, per outline, the sync nodes
// passed last on the way there. A forward engine over the straight-line runs
// of one graph computes the states; exporters replay them node by node to
// report statement order to the debug information, to insert statement
// copies, to delete sync nodes that nothing reaches and to keep the outlines
// of shared code complete.

#include "lowlevel/graph/EbkNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class EbkGraph;

struct EbkNodeSerialLess {
    bool operator()(const EbkNode* a, const EbkNode* b) const { return a->serial < b->serial; }
};

struct EbkOutlineLess {
    bool operator()(const EbkOutline* a, const EbkOutline* b) const {
        return a->number < b->number;
    }
};

using EbkSyncNodeSet = std::set<EbkSyncWithOutlineNode*, EbkNodeSerialLess>;

// The sync nodes of one outline passed last.
class EbkSyncReachabilityOutlineState {
public:
    virtual ~EbkSyncReachabilityOutlineState() = default;
    // Passing the node replaces the set: every outline sync node but a
    // backtrace return point.
    virtual bool RestartsSet(const EbkSyncWithOutlineNode&) const { return true; }

    EbkSyncNodeSet nodes;
};

// The statements of one outline passed last.
class EbkStatementsReachabilityOutlineState : public EbkSyncReachabilityOutlineState {
public:
    bool RestartsSet(const EbkSyncWithOutlineNode& node) const override {
        return node.AsStatementSyncNode() != nullptr;
    }
};

// One outline state per outline reaching the point, by outline number.
template <class X> class EbkPerOutlineDataflowState {
public:
    using Map = std::map<EbkOutline*, X, EbkOutlineLess>;
    virtual ~EbkPerOutlineDataflowState() = default;
    X NewOutlineState() const { return X(); }

    Map outlines;
};

template <class S> class EbkDataflowExporter {
public:
    virtual ~EbkDataflowExporter() = default;
    // The state that reaches the node; none when no path reaches it.
    virtual void Visit(const S* state, EbkNode* node) = 0;
};

// The forward engine over the graph's straight-line runs.
// The states of a solve, keyed by node serial: a vector over the graph's
// serials when they lie close together (one function's nodes mostly do),
// else a hash map. Nodes made after Index find no state.
template <class S> class EbkNodeStates {
public:
    void Index(EbkGraph& graph);
    const S* Find(const EbkNode* node) const {
        if (!useSparse_) {
            uint32_t at = node->serial - base_;
            return node->serial >= base_ && at < dense_.size() ? dense_[at].get() : nullptr;
        }
        auto found = sparse_.find(node->serial);
        return found == sparse_.end() ? nullptr : found->second.get();
    }
    void Set(const EbkNode* node, const S& state);

private:
    uint32_t base_ = 0;
    std::vector<std::unique_ptr<S>> dense_;
    std::unordered_map<uint32_t, std::unique_ptr<S>> sparse_;
    bool useSparse_ = false;
};

template <class S> class EbkDataflowForward {
public:
    explicit EbkDataflowForward(EbkGraph& graph) : graph_(graph) {}
    virtual ~EbkDataflowForward() = default;

    virtual void Meet(S& into, const S& from) const = 0;
    virtual void Transfer(S& state, EbkNode* node) const = 0;
    virtual bool StatesEqual(const S& a, const S& b) const = 0;
    // Meeting from into `into` would leave it as it is.
    virtual bool Covers(const S& into, const S& from) const {
        S met = into;
        Meet(met, from);
        return StatesEqual(met, into);
    }
    // The state at the first node of a run before anything reaches it.
    virtual S InitialState(EbkNode* first) const = 0;

    void Solve();
    void Export(EbkDataflowExporter<S>& exporter);
    // The passes the last Solve took.
    int Passes() const { return passes_; }

protected:
    EbkGraph& graph_;

private:
    bool EndsRun(EbkNode* n, EbkObjectNode* nextObject) const;
    const S* ExitState(const EbkNode* node) const;

    EbkNodeStates<S> runStates_;
    EbkNodeStates<S> exitStates_;
    int passes_ = 0;
};

// The per-outline analyses: X is the outline state.
template <class X> class EbkPerOutlineAnalyzer
    : public EbkDataflowForward<EbkPerOutlineDataflowState<X>> {
public:
    using State = EbkPerOutlineDataflowState<X>;
    using EbkDataflowForward<State>::EbkDataflowForward;

    void Meet(State& into, const State& from) const override;
    void Transfer(State& state, EbkNode* node) const override;
    bool StatesEqual(const State& a, const State& b) const override;
    bool Covers(const State& into, const State& from) const override;
    State InitialState(EbkNode* first) const override;
};

class EbkSyncReachabilityAnalyzer
    : public EbkPerOutlineAnalyzer<EbkSyncReachabilityOutlineState> {
public:
    using EbkPerOutlineAnalyzer::EbkPerOutlineAnalyzer;
};

class EbkStatementsReachabilityAnalyzer
    : public EbkPerOutlineAnalyzer<EbkStatementsReachabilityOutlineState> {
public:
    using EbkPerOutlineAnalyzer::EbkPerOutlineAnalyzer;
};

// Visits per outline of the state; the defaults do nothing.
template <class X> class EbkPerOutlineDataflowExporter
    : public EbkDataflowExporter<EbkPerOutlineDataflowState<X>> {
public:
    using State = EbkPerOutlineDataflowState<X>;
    void Visit(const State* state, EbkNode* node) override {
        if (!state)
            return;
        if (state->outlines.empty()) {
            VisitUnreached(node);
            return;
        }
        for (const auto& [outline, x] : state->outlines)
            VisitOutline(outline, &x.nodes, node);
    }
    // The set is none where the outline does not reach the node.
    virtual void VisitOutline(EbkOutline*, const EbkSyncNodeSet*, EbkNode*) {}
    virtual void VisitUnreached(EbkNode*) {}
};

// Where the statement order of a graph goes (the debug information of the
// function being emitted).
class EbkStatementSink {
public:
    virtual ~EbkStatementSink() = default;
    // The statement is the last before the flow ends.
    virtual void LastBeforeEnd(EbkSyncWithOutlineNode& statement) = 0;
    // The statement of `to` follows that of `from`.
    virtual void Follows(EbkSyncWithOutlineNode& from, EbkSyncWithOutlineNode& to) = 0;
};

// Code nodes that end a path: flag 0x08 or an instruction that ends the flow.
bool EbkEndsPath(const EbkCodeNode& node);
// A cross call: flags 0x20 and 0x01, not an unconditional jump.
bool EbkIsCrossCall(const EbkCodeNode& node);

// Reports to the sink which statement follows which; none: nothing to do.
void ExportStatementReachability(EbkGraph& graph, EbkStatementSink* sink);
// Inserts statement copies so that the statements met in address order
// agree with the flow.
void LinearizeStatements(EbkGraph& graph);
// The module's outline information after the cross optimizations: outline
// points and statement copies, unreached sync nodes deleted, return labels of
// cross-called code.
void UpdateOutlineInformation(const std::vector<EbkGraph*>& graphs);
