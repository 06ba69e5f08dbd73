#pragma once

// Builds the flow graph of a function in one forward walk over its
// instruction graph: where blocks begin and end, the fall-through and branch
// edges, one entry and one exit block. Every question about an instruction
// goes to the target's flow rules.

#include <memory>

class EbkGraph;
class EctFlowAnalyzerRules;
class EctFlowGraph;

class EctFlowGraphBuilder {
public:
    class Impl;

    explicit EctFlowGraphBuilder(const EctFlowAnalyzerRules* rules);
    ~EctFlowGraphBuilder();
    EctFlowGraphBuilder(const EctFlowGraphBuilder&) = delete;
    EctFlowGraphBuilder& operator=(const EctFlowGraphBuilder&) = delete;

    // Once per builder; the caller owns the result. A branch to a label that
    // never came fails "Unresolved labels in graph!".
    EctFlowGraph* Build(EbkGraph& source);

private:
    std::unique_ptr<Impl> impl_;
};
