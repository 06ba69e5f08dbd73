#include "lowlevel/flow/EctTracker.h"

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctFlowGraphBuilder.h"
#include "lowlevel/flow/EctRules.h"

EctTracker::EctTracker(EctHandler& handler, EbkGraph& graph)
    : handler_(handler), graph_(graph), rules_(handler.CreateRules(&graph, this)) {
    EctFlowGraphBuilder builder(handler.GetFlowAnalyzerRules(&graph));
    flowGraph_.reset(builder.Build(graph));
    SetTrackingLevel(rules_->GetTrackingLevel());
}

EctTracker::~EctTracker() {
    flowGraph_.reset();
    rules_.reset();
}
