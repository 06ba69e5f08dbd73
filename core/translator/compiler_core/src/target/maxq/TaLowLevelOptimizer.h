#pragma once
// Stand-in: the MAXQ low-level optimization of one function's graph, run by
// per-function generation before the graph joins the module's order. The
// branch clean-up, the cross jump within the function and the flow pass are
// not built yet, so Run leaves the graph as the code generator made it, which
// is correct code, only not optimized.

class EbkGraph;
class EbkHandler;
class TaTargetConfig;

class TaLowLevelOptimizer {
public:
    TaLowLevelOptimizer(EbkHandler& handler, const TaTargetConfig& config)
        : handler_(&handler), config_(&config) {}

    void Run(EbkGraph& graph);

private:
    EbkHandler* handler_;
    const TaTargetConfig* config_;
};
