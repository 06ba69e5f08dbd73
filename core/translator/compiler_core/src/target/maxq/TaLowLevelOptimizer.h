#pragma once

// The MAXQ low-level optimization of one function's instruction graph, run
// by per-function generation before the graph joins the module's order: the
// branch clean-up, the cross jump within the function and the flow pass are
// repeated until none changes anything; then every read through DP[0], DP[1]
// or BP[OFFS] that no write of its pointer precedes in its block gets a
// refresh of the pointer before it.

#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctTracker.h"

#include <cstdint>
#include <memory>

class EbkGraph;
class EbkHandler;
class TaInstr;
class TaTargetConfig;

// The flow analysis' hook into the MAXQ rules; lives on its caller's stack
// for one analysis.
class TEctHandler : public EctHandler {
public:
    explicit TEctHandler(const TaTargetConfig* config) : config_(config) {}
    const EctFlowAnalyzerRules* GetFlowAnalyzerRules(EbkGraph*) override;
    // A new TEctRules, owned by the tracker.
    EctRules* CreateRules(EbkGraph* graph, EctTracker* tracker) override;

private:
    [[maybe_unused]] const TaTargetConfig* config_;
};

// The instruction of a code node is a conditional branch or a jump.
bool IsBranchNode(const EbkNode* node);

class EctNodeIterator;
// The MAXQ instruction at a position of the flow graph; null at any other
// node.
TaInstr* TaInstructionAt(const EctNodeIterator& position);

class TaOp;
class TaOpReg;
class EctValueNumberRef;
// The register an operand names; null for no operand or one of another kind.
const TaOpReg* TaRegisterOf(const TaOp* op);
// The value number is the constant k.
bool TaIsConstant(const EctValueNumberRef& value, int64_t k);

class EctContext;
class EctLoopInfo;

// The instruction nodes of the loop's blocks whose use set (def set) holds
// the resource; a node counts once however many operands touch it.
uint32_t CountLoopUsers(EctTracker& tracker, const EctLoopInfo& loop, uint32_t resource);
uint32_t CountLoopDefiners(EctTracker& tracker, const EctLoopInfo& loop, uint32_t resource);
// Some definition of the resource that reaches the context's node lies in
// one of the blocks of the set.
bool HasDefinitionInLoop(EctTracker& tracker, const EctContext& context, uint32_t resource,
                         const EctBitSet& blocks);

class TaLowLevelOptimizer {
public:
    TaLowLevelOptimizer(EbkHandler& handler, const TaTargetConfig& config)
        : handler_(&handler), config_(&config) {}

    void Run(EbkGraph& graph);
    void RefreshReadPointers(EbkGraph& graph);
    // The flow pass, where the function's optimization mask asks for it:
    // removes dead instructions and unreachable blocks, then tries the
    // instruction rewrites on every instruction and, when none of that
    // changed anything, one loop rewrite. Mode 0 in the first loop of Run, 1
    // in the second; whether the function changed.
    bool RunFlowPass(EbkGraph& graph, int32_t mode);
    // The same on a kept analysis of the graph, made with the handler when
    // there is none; the analysis is kept for the next pass only when this
    // one edited nothing.
    bool RunFlowPass(EbkGraph& graph, int32_t mode, EctHandler& handler,
                     std::unique_ptr<EctTracker>& analysis);
    // One instruction's rewrites. True when the node list changed; the
    // position then names the node to examine next.
    bool RewriteInstruction(EctNodeIterator& position, EctBasicBlock* block,
                            EctTracker& tracker, EbkGraph& graph, int32_t mode);
    // At most one rewrite of each innermost loop with one exiting block and
    // a preheader (of the first few such loops); whether one was made.
    bool RewriteLoops(EctTracker& tracker);

    // A MOVE that reads data memory through DP[0], DP[1] or BP[OFFS].
    static bool IsPointerRead(const TaInstr& instruction);
    // Whether a write of the pointer register precedes the position in its
    // block, with no write through a pointer or of another pointer between.
    static bool IsPointerCurrent(int32_t pointer, EctNodeIterator position);
    // Inserts MOVE P, P before the position (8 bits for OFFS).
    static void InsertPointerRefresh(EctNodeIterator position, int32_t pointer);

private:
    bool RunFlowPassOn(EctTracker& tracker, EbkGraph& graph, int32_t mode);

    EbkHandler* handler_;
    const TaTargetConfig* config_;
};
