#pragma once

// The flow analysis of one function: owns the flow graph and the target's
// rules, which it obtains from the target's handler. The def-use chains, the
// dead-code detection and the evaluator of the higher tracking levels are not
// built yet: a tracker holds the flow graph and records the level asked for.

#include <cstdint>
#include <memory>

class EbkGraph;
class EctFlowAnalyzerRules;
class EctFlowGraph;
class EctRules;
class EctTracker;

// The target's hook: its flow rules and a rules object per analysis.
class EctHandler {
public:
    virtual ~EctHandler() = default;
    // One object for the whole run.
    virtual const EctFlowAnalyzerRules* GetFlowAnalyzerRules(EbkGraph* graph) = 0;
    // The tracker owns the result.
    virtual EctRules* CreateRules(EbkGraph* graph, EctTracker* tracker) = 0;
};

class EctTracker {
public:
    // Builds the flow graph of the instruction graph and takes the level the
    // rules ask for.
    EctTracker(EctHandler& handler, EbkGraph& graph);
    ~EctTracker();
    EctTracker(const EctTracker&) = delete;
    EctTracker& operator=(const EctTracker&) = delete;

    EctHandler& Handler() const { return handler_; }
    EctRules& Rules() const { return *rules_; }
    EbkGraph& Graph() const { return graph_; }
    EctFlowGraph& FlowGraph() const { return *flowGraph_; }
    int32_t TrackingLevel() const { return level_; }
    void SetTrackingLevel(int32_t level) { level_ = level; }

private:
    EctHandler& handler_;
    EbkGraph& graph_;
    std::unique_ptr<EctRules> rules_;
    std::unique_ptr<EctFlowGraph> flowGraph_;
    int32_t level_ = 0;
};
