/*
 * Drives the MAXQ clean-up of one function's graph to a fixed point and then makes its pointer
 * reads valid. Run alternates edits made directly on the graph with a flow pass that works through
 * an EctTracker, and repeats each of its two loops until a whole round changes nothing. The
 * tracker is shared between passes through a unique_ptr, and it must be dropped after any edit it
 * did not see or that outdated its analysis. Pointer refreshes come last, once no further rewrite
 * can move or remove the instructions they serve.
 */
#include "target/maxq/TaLowLevelOptimizer.h"

#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctLoopInfo.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"

// Each graph gets the same shared rules object, so the result is not the caller's to delete.
const EctFlowAnalyzerRules* TEctHandler::GetFlowAnalyzerRules(EbkGraph*) {
    return &TEctFlowAnalyzerRules::Instance();
}

EctRules* TEctHandler::CreateRules(EbkGraph* graph, EctTracker* tracker) {
    return new TEctRules(graph, tracker);
}

bool IsBranchNode(const EbkNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    const auto* instruction = code ? TaInstrCast(code->Instruction()) : nullptr;
    return instruction &&
           instruction->HasFlags(TaInstr::kConditional | TaInstr::kUnconditional);
}

namespace {

// Shared body of the two public counters; definers selects the def set instead of the use set. An
// instruction that both reads and writes the resource is therefore counted once by each of them.
uint32_t CountLoopNodes(EctTracker& tracker, const EctLoopInfo& loop, uint32_t resource,
                        bool definers) {
    EctFlowGraph& flow = tracker.FlowGraph();
    uint32_t count = 0;
    for (uint32_t index : loop.GetBlocks()) {
        // An index past the last block ends the count instead of being skipped, which relies on
        // GetBlocks yielding indices in ascending order.
        if (index >= flow.GetBlockCount())
            break;
        for (EctFlowNode* n = flow.GetBlock(index)->First(); n; n = n->next) {
            if (n->kind != EctNodeKind::Instruction || !n->record)
                continue;
            const EctBitSet& set = definers ? n->record->defined : n->record->used;
            if (set.Contains(resource))
                ++count;
        }
    }
    return count;
}

} // namespace

uint32_t CountLoopUsers(EctTracker& tracker, const EctLoopInfo& loop, uint32_t resource) {
    return CountLoopNodes(tracker, loop, resource, false);
}

uint32_t CountLoopDefiners(EctTracker& tracker, const EctLoopInfo& loop, uint32_t resource) {
    return CountLoopNodes(tracker, loop, resource, true);
}

// Asks only about definitions that reach the context's node: one inside the loop that is
// overwritten before reaching it does not count. The tracker is not consulted.
bool HasDefinitionInLoop(EctTracker&, const EctContext& context, uint32_t resource,
                         const EctBitSet& blocks) {
    for (const EctNodeIterator& definition : context.ReachingDefinitions(resource))
        if (blocks.Contains(definition.Block()->Index()))
            return true;
    return false;
}

void TaLowLevelOptimizer::Run(EbkGraph& graph) {
    EbkCrossCallHandler* cross = handler_->CrossCallHandler();
    // Without a cross-call handler this reports no change, so the loops below are then driven by
    // the flow pass alone.
    auto branches = [&] { return cross && cross->RemoveUnneededBranches(graph); };
    // A flow pass that changed nothing hands its analysis to the next one,
    // which takes it when nothing else edited the graph in between.
    TEctHandler ectHandler(config_);
    std::unique_ptr<EctTracker> analysis;
    for (bool changed = true; changed;) {
        // Each step's result goes into its own variable before they are combined; writing the
        // calls straight into one || would skip the later steps whenever an earlier one succeeded.
        bool b = branches();
        if (b)
            analysis.reset();
        bool p = RunFlowPass(graph, 0, ectHandler, analysis);
        changed = b || p;
    }
    for (bool changed = true; changed;) {
        bool b = branches();
        bool c = cross && cross->IntraCrossJump(graph);
        if (b || c)
            analysis.reset();
        bool p = RunFlowPass(graph, 1, ectHandler, analysis);
        changed = b || c || p;
    }
    analysis.reset();
    RefreshReadPointers(graph);
}

TaInstr* TaInstructionAt(const EctNodeIterator& position) {
    if (!position.IsInstruction())
        return nullptr;
    EbkNode* node = position.EbkNodeAt();
    EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code ? TaInstrCast(code->Instruction()) : nullptr;
}

const TaOpReg* TaRegisterOf(const TaOp* op) {
    return op ? op->AsReg() : nullptr;
}

bool TaIsConstant(const EctValueNumberRef& value, int64_t k) {
    // A null reference or a non-constant value gives false, so callers need not test for either
    // first.
    return value && value.IsConstant() && static_cast<int64_t>(value->GetConstant()) == k;
}

namespace {

// Rewrites that feed each other stop after this many at one place, so that
// two rewrites undoing each other cannot loop.
constexpr int32_t kRewritesAtOnePlace = 16;

} // namespace

bool TaLowLevelOptimizer::RunFlowPass(EbkGraph& graph, int32_t mode) {
    TEctHandler handler(config_);
    std::unique_ptr<EctTracker> analysis;
    return RunFlowPass(graph, mode, handler, analysis);
}

bool TaLowLevelOptimizer::RunFlowPass(EbkGraph& graph, int32_t mode, EctHandler& handler,
                                      std::unique_ptr<EctTracker>& analysis) {
    // With the bit clear, false also lets the loops in Run end as soon as the branch steps settle.
    if (!(graph.optimizationMask & 0x10000)) {
        analysis.reset();
        return false;
    }
    if (!analysis)
        analysis = std::make_unique<EctTracker>(handler, graph);
    EctTracker& tracker = *analysis;
    // The count is compared after the pass because the flow graph may have been edited even when
    // the pass reports no change.
    uint64_t edits = tracker.FlowGraph().EditCount();
    bool changed = RunFlowPassOn(tracker, graph, mode);
    // Only an analysis no edit touched is as good as a fresh one.
    if (changed || tracker.FlowGraph().EditCount() != edits)
        analysis.reset();
    return changed;
}

bool TaLowLevelOptimizer::RunFlowPassOn(EctTracker& tracker, EbkGraph& graph, int32_t mode) {
    bool changed = tracker.RemoveDeadCode();
    // The call stands left of the || so that unreachable blocks are removed even when dead code
    // was already found.
    changed = tracker.RemoveUnreachableBlocks() || changed;
    EctFlowGraph& flow = tracker.FlowGraph();
    for (EctBasicBlock* block = flow.FirstInLayout(); block; block = block->nextInLayout) {
        int32_t atOnePlace = 0;
        // The iterator advances here only when nothing was rewritten; after a rewrite it already
        // names the next node to examine, which may be the end, so the loop condition is tested
        // again.
        for (EctNodeIterator it = block->Begin(); !it.IsEnd();) {
            // The counter holds consecutive rewrites: after 16 in a row the 17th attempt is not
            // made, the counter returns to 0 and the walk steps on to the next node.
            if (TaInstructionAt(it) && atOnePlace < kRewritesAtOnePlace &&
                RewriteInstruction(it, block, tracker, graph, mode)) {
                changed = true;
                ++atOnePlace;
                continue;
            }
            atOnePlace = 0;
            it.Next();
        }
    }
    // The loops are looked at on an analysis that no edit has touched yet:
    // the rewrites above may change jumps, and the loop tree is not redone.
    if (changed)
        return true;
    return RewriteLoops(tracker);
}

namespace {

const TaOpReg* RegisterOperand(const TaInstr& instruction, int32_t index) {
    return TaRegisterOf(instruction.Operand(index));
}

} // namespace

bool TaLowLevelOptimizer::IsPointerRead(const TaInstr& instruction) {
    if (instruction.Number() != TaInstrNumber::MOVE)
        return false;
    const TaOpReg* source = RegisterOperand(instruction, 1);
    // The range test depends on the registers from AtDP0 to AtBPDecOffs being numbered
    // contiguously; a new register placed between them would count as a pointer read.
    return source && source->Number() >= TaReg::AtDP0 && source->Number() <= TaReg::AtBPDecOffs;
}

// Walks backwards from the node before the position, and the first MOVE that writes a pointer or
// writes through one decides the answer. MOVEs to other registers, and instructions other than
// MOVE, are passed over.
bool TaLowLevelOptimizer::IsPointerCurrent(int32_t pointer, EctNodeIterator position) {
    EctNodeIterator it = position;
    for (it.Previous(); !it.IsEnd(); it.Previous()) {
        const TaInstr* instruction = TaInstructionAt(it);
        if (!instruction || instruction->Number() != TaInstrNumber::MOVE)
            continue;
        const TaOpReg* destination = RegisterOperand(*instruction, 0);
        if (!destination)
            continue;
        int32_t d = destination->Number();
        // Tested first, since a write of the wanted pointer itself settles the matter before the
        // tests that reject other destinations.
        if (d == pointer)
            return true;
        if (TaRegisterIsGroupMember(d))
            return false;
        if (TaRegisterPointerClass(d) != 0 && TaRegisterGroupBase(d) != pointer)
            return false;
    }
    // Reaching the start of the block counts as not current: predecessors are not searched, so a
    // pointer set in an earlier block is refreshed again.
    return false;
}

// The self-move leaves the pointer's value as it was; what matters is the write, which
// IsPointerCurrent then finds for later reads.
void TaLowLevelOptimizer::InsertPointerRefresh(EctNodeIterator position, int32_t pointer) {
    int32_t size = pointer == TaReg::OFFS ? 8 : 16;
    auto* refresh =
        new TaInstr(TaInstrNumber::MOVE, GetTaOpReg(pointer, size), GetTaOpReg(pointer, size));
    position.Block()->InsertInstruction(position, refresh);
}

void TaLowLevelOptimizer::RefreshReadPointers(EbkGraph& graph) {
    // Most routines read through no pointer: their blocks are not made.
    bool reads = false;
    for (EbkNode* n = graph.First(); n && !reads; n = n->Next()) {
        EbkCodeNode* code = n->AsCodeNode();
        const TaInstr* instruction = code ? TaInstrCast(code->Instruction()) : nullptr;
        reads = instruction && IsPointerRead(*instruction);
    }
    if (!reads)
        return;
    // Only the blocks and their nodes are read: no data-flow analysis.
    TEctHandler handler(config_);
    EctTracker tracker(handler, graph, 0);
    EctFlowGraph& flow = tracker.FlowGraph();
    for (EctBasicBlock* block = flow.FirstInLayout(); block; block = block->nextInLayout) {
        for (EctNodeIterator it = block->Begin(); !it.IsEnd(); it.Next()) {
            const TaInstr* instruction = TaInstructionAt(it);
            if (!instruction || !IsPointerRead(*instruction))
                continue;
            // The operand names the access form, while the refresh must write the pointer behind
            // it, so the group base is taken.
            int32_t pointer = TaRegisterGroupBase(RegisterOperand(*instruction, 1)->Number());
            // Refreshes inserted earlier in the walk count for later reads. Two successive reads
            // through DP[0] into a plain register get one refresh, before the first; with reads
            // through DP[0], DP[1], DP[0], the third meets the refresh of DP[1] on its way back
            // and gets its own.
            if (!IsPointerCurrent(pointer, it))
                InsertPointerRefresh(it, pointer);
        }
    }
}
