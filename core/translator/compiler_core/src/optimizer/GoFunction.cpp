// The per-function optimizer object and its pass sequences. The sequences
// fix which passes run, in which order, under which level class and switch,
// and when the control flow and the data flow are rebuilt between them.

#include "optimizer/GoFunction.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaQorViews.h"

// Holds one function's statement trees and drives the optimizer passes over them. SetInput stores
// the trees, BuildControlFlow turns them into blocks, the phase methods run the passes, and
// GcseAndAdapters turns the blocks back into a statement list. Two flags record that the control
// flow or the data flow no longer matches the trees, and the refresh methods rebuild what is
// marked, control flow first. The phase methods do nothing below level class 1 or without blocks,
// so BuildControlFlow must come before them.
bool GoSymbolLess::operator()(const PaSymbol* a, const PaSymbol* b) const {
    return PaSymbolLess(a, b);
}

GoFunctionImpl::GoFunctionImpl(PaSymbol* symbol)
    : symbol_(symbol), targetSettings_(GoMain::Instance().TargetSettings()),
      maker_(new GoSimpleMaker(this)), makerHolder_(maker_) {}

// The data flow goes first because it refers to the control flow and its phis to the blocks; the
// statement trees are deleted last.
GoFunctionImpl::~GoFunctionImpl() {
    dataFlow_.reset();
    ctrlFlow_.reset();
    GoDeleteTrees(statements_.First(), nullptr);
    statements_.SetFirst(nullptr);
}

// One map for the whole process, so the data flow of a later function finds the summaries of
// functions handled before it.
GoSideEffectSummaryMap& GoFunctionImpl::SideEffectSummaries() {
    static GoSideEffectSummaryMap summaries;
    return summaries;
}

GoDataFlow* GoFunctionImpl::DataFlow() {
    return dataFlow_.get();
}

// Falls back to the first block when the statement list is empty. The result is null when there is
// no root or the first one is not an enter node.
GoEnterCvm* GoFunctionImpl::Entry() const {
    GoRootCvm* first = statements_.First();
    if (!first && ctrlFlow_ && ctrlFlow_->FirstBlock())
        first = ctrlFlow_->FirstBlock()->First();
    return first ? first->AsEnter() : nullptr;
}

// From a counter of 0, a request for 3 returns 1 and moves the counter to 4, so the next request
// starts at 5.
uint32_t GoFunctionImpl::ReserveSerials(uint32_t n) {
    uint32_t first = serials_ + 1;
    serials_ += n + 1;
    return first;
}

void GoFunctionImpl::SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                              const GoOptimizeSettings& settings, uint32_t value,
                              const std::list<std::string>& targetTokens, uint8_t flag) {
    parameters_ = parameters;
    statements_.SetFirst(entry->RootCvm());
    settings_ = settings;
    value_ = value;
    if (&targetTokens != &targetTokens_)
        targetTokens_ = targetTokens;
    // Created after settings_ is assigned, because its arguments are read from there.
    targetControl_.reset(targetSettings_.TargetControl().CreateAdvanced(symbol_, settings_.NoGoal(),
                                                                        settings_.BackEndLevel(2)));
    inputFlag_ = flag;
}

// Reports the first thunk call in statement order; if there is none, info keeps its default
// values.
void GoFunctionImpl::FindThunkCall(GoOutputThunkInfo& info) {
    info = GoOutputThunkInfo();
    GoRootCvm* first = statements_.First();
    int index = 0;
    for (GoRootCvm* root = first; root; root = root->NextIn(first), ++index) {
        for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder()) {
            if (node->Kind() != GoCvm::kThunkCall)
                continue;
            GoCallCvm* call = node->AsCall();
            // The call must stand in one of the first two statements: index 0 or 1 passes, while
            // index 2 sets notPlainForward whatever the arguments are.
            bool forwardsOnly = index <= 1;
            const GoCvm* list = call->Op2();
            // The argument list is a chain: Op2 is the argument and Op1 the rest. One argument
            // that is not a plain load of a flagged variable address ends the walk.
            while (forwardsOnly && list && list->Kind() == GoCvm::kArg) {
                const GoCvm* argument = list->Op2();
                const GoCvm* address = argument ? argument->Op1() : nullptr;
                forwardsOnly = argument && argument->Kind() == GoCvm::kLoad && address &&
                               address->AsVarAddrWithFlag(1);
                list = list->Op1();
            }
            GoCvm* parent = call->Parent();
            GoRootCvm* next = root->NextIn(first);
            info.notPlainForward = forwardsOnly ? 0 : 1;
            // Becomes 0 when the call is the operand of a return value or the next statement is
            // the exit, and 1 otherwise.
            info.resultUsed = (!parent || parent->Kind() != GoCvm::kReturnValue) &&
                                      !(next && next->Kind() == GoCvm::kExit)
                                  ? 1
                                  : 0;
            info.statement = root;
            info.call = call;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Flow refreshes

void GoFunctionImpl::JumpCleanUp(bool keepBlockMarks, bool keepJoinMarks) {
    // Removing blocks can open up new jump simplifications, so both steps repeat until nothing is
    // removed. The trees are rebuilt once, for the final blocks.
    do
        ctrlFlow_->JumpOptimize(keepBlockMarks, keepJoinMarks);
    while (ctrlFlow_->RemoveUnreachable(*this));
    ctrlFlow_->RebuildTrees();
}

void GoFunctionImpl::CleanJumps(bool keepBlockMarks, bool keepJoinMarks) {
    JumpCleanUp(keepBlockMarks, keepJoinMarks);
    controlFlowStale_ = false;
    // The data-flow sets are indexed by block number, so they do not outlast a change of the
    // blocks.
    dataFlowStale_ = true;
}

void GoFunctionImpl::CleanJumpsIfStale(bool keepBlockMarks) {
    if (controlFlowStale_)
        CleanJumps(keepBlockMarks, true);
}

void GoFunctionImpl::RefreshControlFlow() {
    if (!ctrlFlow_ || !controlFlowStale_)
        return;
    GoPassLogAdd("RefreshControlFlow");
    CleanJumps(false, true);
}

void GoFunctionImpl::RefreshDataFlow() {
    if (!ctrlFlow_ || !dataFlowStale_)
        return;
    GoPassLogAdd("RefreshDataFlow");
    // A new object is needed because GoDataFlowImpl fixes its block count when constructed. It is
    // stored before Compute runs, so code called from there finds it through DataFlow.
    dataFlow_.reset();
    dataFlow_ = std::make_unique<GoDataFlowImpl>(*this, SideEffectSummaries());
    dataFlow_->Compute();
    dataFlowStale_ = false;
}

// Control flow comes first, as cleaning the jumps marks the data flow stale.
void GoFunctionImpl::Refresh() {
    RefreshControlFlow();
    RefreshDataFlow();
}

// ---------------------------------------------------------------------------
// Pass sequences

void GoFunctionImpl::Canonicalize() {
    GoCanonicalize::Function(Entry());
}

void GoFunctionImpl::RewriteMisaligned() {
    // This switch comes from the target's defaults, not from the function's own settings.
    if (targetSettings_.DefaultSwitches().Get(12))
        GoCanonicalize::RewriteMisaligned(Entry());
}

void GoFunctionImpl::BuildControlFlow() {
    if (Class() < 1)
        return;
    // The old data flow refers to the control flow replaced here, so it must go first.
    dataFlow_.reset();
    ctrlFlow_ = std::make_unique<GoCtrlFlow>(*maker_, settings_);
    ctrlFlow_->Build(statements_);
    MarkControlFlowStale();
}

void GoFunctionImpl::ScalarPasses() {
    if (Class() < 1 || !ctrlFlow_)
        return;
    JumpCleanUp(false, true);
    controlFlowStale_ = false;
    RefreshDataFlow();

    GoStringIntrinsics(*this);
    GoForwardSubstitution::Run(*this);
    Refresh();

    if (Switch(28)) {
        GoSmallVariableWidening::Run(*this);
        RefreshDataFlow();
    }

    DistributeShifts shifts;
    shifts.Init(*this);
    shifts.Function(*ctrlFlow_);
    Refresh();

    // Each round that changed something can expose another branch, so the flows are brought up to
    // date and values substituted before the next try.
    while (GoBoolBranchPass::RunOnce(*this)) {
        CleanJumpsIfStale(false);
        RefreshDataFlow();
        GoForwardSubstitution::Run(*this);
    }

    Refresh();
    if (Class() >= 3)
        HighSequence();
}

void GoFunctionImpl::HighSequence() {
    if (Switch(0)) {
        GoDeadCodeElimination(*this);
        Refresh();
    }
    Refresh();
    GoTailRecursionElimination(*this);
    Refresh();
    GoForwardSubstitution::Run(*this);
    Refresh();
    GoCopyPropagation(*this);
    Refresh();

    ValueNumberingLoop(0);
    Refresh();

    // Each round cleans only the jumps, and the data flow stays stale until the refresh after the
    // loop.
    while (ctrlFlow_->SinkCommonCode()) {
        MarkControlFlowStale();
        CleanJumps(false, true);
    }

    RefreshDataFlow();
    if (Switch(0)) {
        GoDeadCodeElimination(*this);
        Refresh();
    }
}

void GoFunctionImpl::ValueNumberingLoop(int32_t mode) {
    GoConstEval constEval(maker_);
    GoRedirectHistory history;
    // Only the low byte of the result counts: 0x100 would end the loop. The history and the
    // evaluator live across the rounds, so a later round sees what earlier ones recorded.
    while ((GoValueNumberPass(*this, constEval, history, mode) & 0xFF) != 0) {
        CleanJumpsIfStale(false);
        RefreshDataFlow();
        GoForwardSubstitution::Run(*this);
        RefreshDataFlow();
    }
}

bool GoFunctionImpl::StaticScan(const GoStaticLists& lists, GoSymbolSet& converted) {
    if (!Switch(24))
        return false;
    Refresh();
    return GoStaticToAuto(*this, lists, converted);
}

void GoFunctionImpl::Phase2() {
    if (Class() < 1 || !ctrlFlow_)
        return;
    if (Class() >= 3) {
        Refresh();
        if (Switch(0)) {
            GoDeadCodeElimination(*this);
            Refresh();
        }
        Refresh();
        if (Switch(9)) {
            ValueNumberingLoop(0);
            GoLoopOptimizerState loops(*this);
            // Each successful loop change is followed by value numbering in mode 1, so the next
            // attempt works on simplified trees with current data flow.
            while (loops.Optimize()) {
                CleanJumpsIfStale(true);
                RefreshDataFlow();
                ValueNumberingLoop(1);
            }
            Refresh();
            if (Switch(0)) {
                GoDeadCodeElimination(*this);
                Refresh();
            }
            // Runs after the last loop change and dead-code removal, on the same loop state.
            loops.CollapseLoops();
        }
        if (Switch(24))
            GoScalarPromotion(*this);
    }
    Refresh();
}

void GoFunctionImpl::Phase3() {
    if (Class() < 1 || !ctrlFlow_)
        return;
    // Classes 1 and 2 skip the passes and only get the closing refresh.
    if (Class() >= 3) {
        Refresh();
        GoStringIntrinsics(*this);
        GoForwardSubstitution::Run(*this);
        RefreshDataFlow();
        DistributeShifts shifts;
        shifts.Init(*this);
        shifts.Function(*ctrlFlow_);
        Refresh();
        ValueNumberingLoop(2);
        Refresh();
        if (Switch(0))
            GoDeadCodeElimination(*this);
    }
    Refresh();
}

void GoFunctionImpl::GcseAndAdapters() {
    if (Class() < 1 || !ctrlFlow_)
        return;
    Refresh();
    GoStripNoOpConversions(*this);
    GoBoolAdapter::Function(*this);
    Refresh();
    GoClampAdapter::Function(*this);
    Refresh();
    GoQMarkAdapter::Function(*this);

    GoConstEval constEval(maker_);
    GoPostIncrementPass::Run(*this, constEval);
    {
        GoBitFieldPass bitFields(*this);
        // Forwarding takes the bit-field pass object before that pass itself runs, so both must
        // share this one instance.
        GoTemporaryForwarding::Run(*this, bitFields);
        bitFields.Run(*ctrlFlow_);
        GoCallResultForwarding::Run(*this);
        GoCompoundAssignmentPass::Run(*this);
        if (Switch(1)) {
            // The classes need current dominators and phis.
            Refresh();
            GoGcse::Function(*this);
        }
        GoReassociateAddressOffsets(*this);
        if (Switch(22)) {
            // The webs follow the phis and dominators of the current trees.
            Refresh();
            GoVariableShattering::Run(*this);
        }
    }

    // The last clean-up leaves the flags as they are.
    JumpCleanUp(false, false);
    // Linearize moves the statements out of the blocks, so the data flow built over them is
    // dropped beforehand.
    dataFlow_.reset();
    ctrlFlow_->Linearize(statements_, Switch(2));
    MarkControlFlowStale();
}
