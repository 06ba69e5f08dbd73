// The code-generator forest: intake, flow graph, labelling, matcher states,
// the phase walk and Generate.

#include "codegen/CgCvmForest.h"

#include "codegen/CgCseTable.h"
#include "codegen/CgCvm.h"
#include "codegen/CgInterface.h"
#include "codegen/CgLiveness.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgPhases.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgTreeRewriter.h"
#include "codegen/CgVariableTab.h"
#include "console/MsConsole.h"
#include "parser/DiRangeList.h"
#include "parser/DiStatement.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

// --- Statements -----------------------------------------------------------------

bool CgForestStatement::IsEmpty() const {
    return tree && tree->Kind() == 47 && !tree->First();
}

DiStatement* CgForestStatement::LastDebugStatement() const {
    return debugStatements && !debugStatements->empty() ? debugStatements->back() : nullptr;
}

// Takes the operand off the root so that a kind 47 root then answers true to IsEmpty and the
// passes below skip its tree. The operand is held in detachedOperand until Enable, and the
// forest's destructor deletes it if it is still there. A second call does nothing, because it
// would overwrite the held operand with null.
void CgForestStatement::Disable() {
    if (disabled || !tree)
        return;
    detachedOperand = tree->First();
    if (detachedOperand)
        detachedOperand->Detach();
    disabled = 1;
}

void CgForestStatement::Enable() {
    if (!disabled)
        return;
    // A statement that had no operand when it was disabled has nothing to put back, but its flag
    // is cleared all the same.
    if (detachedOperand)
        CgCvm::Attach(tree, 1, detachedOperand);
    detachedOperand = nullptr;
    disabled = 0;
}

// --- The forest -------------------------------------------------------------------

CgVariableLocation* CgCvmForest::LocLookup::LocationAt(uint32_t index) const {
    return table_.LocationAt(index);
}

namespace {

// An intSettingA of 1 settles the answer without asking the target. Otherwise the target gets the
// function symbol and its type, both null without a function, and the symbol alone null when it is
// not a function symbol.
bool PushesParameters(CgInterface& target, PaSymbol* function, int32_t intSettingA) {
    if (intSettingA == 1)
        return false;
    PaFunctionSymbol* symbol = function ? function->AsFunctionSymbol() : nullptr;
    return target.FunctionTypeQuery(symbol, function ? function->Type() : nullptr);
}

CgFunctionInfoSettings InfoSettings(PaSymbol* function, BeCallingConvention* convention,
                                    CgInterface& target, const BeForestSettings& settings,
                                    bool pushesParameters, bool noParameterCopyPropagation) {
    CgFunctionInfoSettings info;
    info.function = function;
    info.convention = convention;
    info.optimizationLevel = settings.optimizationLevel;
    info.cfiSettingB = settings.cfiSettingB;
    info.flagSettingA = settings.flagSettingA;
    info.flagSettingB = settings.flagSettingB;
    info.pushesParameters = pushesParameters;
    info.overlaySwitch = target.OverlaysFrameVariables();
    info.keyByOwner = target.KeysLocationsByOwner();
    // The same flag that the forest keeps as noParameterCopyPropagation_ is handed on here under
    // another name.
    info.markRegisterCandidates = noParameterCopyPropagation;
    info.names = settings.names;
    info.intSettingA = settings.intSettingA;
    info.intSettingB = settings.intSettingB;
    info.flagSettingC = settings.flagSettingC;
    info.flagSettingD = settings.flagSettingD;
    // The thunk target is passed on just for intSettingA 3; with other values it is dropped even
    // if the settings carry one.
    info.thunkTarget = settings.intSettingA == 3 ? settings.thunkTarget : nullptr;
    return info;
}

} // namespace

// The initialisers depend on the declaration order in the class: pushParameters_ is set before
// info_, which reads it, and info_ before locationLookup_, which keeps a reference to its variable
// table. Moving those members would read them too early.
CgCvmForest::CgCvmForest(PaSymbol* function, BeCallingConvention* convention,
                         CgInterface& target, CgCvmFactory* factory,
                         const BeForestSettings& settings, bool noParameterCopyPropagation)
    : interface_(target), factory_(factory),
      pushParameters_(PushesParameters(target, function, settings.intSettingA)),
      noParameterCopyPropagation_(noParameterCopyPropagation),
      info_(InfoSettings(function, convention, target, settings, pushParameters_ != 0,
                         noParameterCopyPropagation)),
      descriptor_(target.Tables()), locationLookup_(info_.VariableTable()) {
    // Created in the body because the table receives the forest itself, whose other members are
    // ready by now.
    cseTable_ = std::make_unique<CgCseTable>(*this);
}

CgCvmForest::~CgCvmForest() {
    // The common-subexpression records put the trees back in the optimizer's
    // form and delete the loads and stores they made, before the trees go.
    cseTable_.reset();
    // The trees are plain pointers owned by the forest. A disabled statement's operand hangs
    // outside its tree, so it is deleted on its own.
    for (const auto& block : blocks_) {
        for (CgForestStatement& statement : block->statements) {
            delete statement.detachedOperand;
            delete statement.tree;
        }
    }
    for (CgCvm* node : removedCseNodes_)
        delete node;
}

void CgCvmForest::AddWorkSegmentLayout(BeWrkSegLayout* layout) {
    info_.VariableTable().AddLayout(layout);
}

void CgCvmForest::AddStatement(CgCvm* tree) {
    // Blocks open lazily with their first statement, so an EndBlock with nothing added since the
    // last one leaves no empty block behind. A block's number is its index in blocks_, which the
    // flow graph relies on when it indexes its tables by number.
    if (!blockOpen_) {
        blocks_.push_back(std::make_unique<CgForestBlock>(static_cast<uint32_t>(blocks_.size()),
                                                          &locationLookup_));
        blockOpen_ = 1;
    }
    CgForestStatement statement(tree);
    // Debug statements are collected before the tree they belong to, so the tree added next takes
    // all that are pending. Those that arrive after a block's last tree go to the first tree of
    // the following block.
    if (!pendingDebug_.empty())
        statement.debugStatements =
            std::make_unique<std::vector<DiStatement*>>(std::move(pendingDebug_));
    if (!pendingDebugUses_.empty())
        statement.debugUses =
            std::make_unique<std::vector<BeImmutableLocationSet>>(std::move(pendingDebugUses_));
    // A moved-from vector has an unspecified content, so both lists are cleared before they
    // collect for the next statement.
    pendingDebug_.clear();
    pendingDebugUses_.clear();
    blocks_.back()->statements.push_back(std::move(statement));
}

void CgCvmForest::AddParameterStatement(CgCvm* tree) {
    ++parameterStatementCount_;
    AddStatement(tree);
}

// The weight is known when the block closes, so it is copied back to the block, its statements and
// their trees. Without an open block the weight is ignored.
void CgCvmForest::EndBlock(uint32_t weight) {
    if (!blocks_.empty() && blockOpen_) {
        CgForestBlock& block = *blocks_.back();
        block.weight = weight;
        for (CgForestStatement& statement : block.statements) {
            statement.weight = weight;
            if (statement.tree)
                statement.tree->SetStatementWeight(weight);
        }
    }
    blockOpen_ = 0;
}

void CgCvmForest::AddDebugStatement(DiStatement* statement, const BeImmutableLocationSet& uses) {
    pendingDebug_.push_back(statement);
    // Empty sets are left out, so debugUses can be shorter than debugStatements and the two lists
    // must not be matched by index.
    if (!uses.IsEmpty())
        pendingDebugUses_.push_back(uses);
}

DiRangeList* CgCvmForest::NewDebugRecord() {
    debugRecords_.push_back(std::make_unique<DiRangeList>());
    // The records are held through unique_ptr, so the returned pointer stays valid when the vector
    // grows. NewLocationSet works the same way.
    return debugRecords_.back().get();
}

CgLocationSet* CgCvmForest::NewLocationSet(const CgLocationSet* from) {
    locationSets_.push_back(from ? std::make_unique<CgLocationSet>(*from)
                                 : std::make_unique<CgLocationSet>(&locationLookup_));
    return locationSets_.back().get();
}

PaType* CgCvmForest::LocalPointerType(PaType* type) const {
    // A null type gives null. Without a function symbol of the expected class the pointer type is
    // made with a null routine.
    if (!type)
        return nullptr;
    auto* function = dynamic_cast<PaFunctionSymbolQor*>(info_.FunctionSymbol());
    return PaQor::PointerToTemporary(type, function ? function->Routine() : nullptr);
}

void CgCvmForest::AdoptSwitchTable(BeSwitchTable* table) {
    switchTables_.emplace_back(table);
}

// --- Flow graph ---------------------------------------------------------------------

void CgCvmForest::BuildFlowGraph() {
    // An extra block without statements is appended as the common exit, numbered one past the last
    // real block. Closing the open block keeps a later AddStatement from putting trees into the
    // exit.
    uint32_t count = static_cast<uint32_t>(blocks_.size());
    blocks_.push_back(std::make_unique<CgForestBlock>(count, &locationLookup_));
    blockOpen_ = 0;
    CgForestBlock* exit = blocks_.back().get();

    // Kind 0 trees define labels. If a label occurs twice, emplace keeps the first block.
    std::unordered_map<const EbkLabel*, CgForestBlock*> blockOfLabel;
    for (const auto& block : blocks_)
        for (const CgForestStatement& statement : block->statements)
            if (statement.tree && statement.tree->Kind() == 0)
                blockOfLabel.emplace(statement.tree->Label(), block.get());

    // The source block plus one of the last edge made to a block.
    std::vector<uint32_t> edgeMark(blocks_.size(), 0);
    // Adds an edge once per pair of blocks. This works because all edges of one source are added
    // before the next source begins. If block 2 branches to block 3 and also falls into it, the
    // first call sets edgeMark[3] to 3 and the second finds 3 == 2 + 1 and returns. The plus one
    // keeps block 0 apart from the initial 0.
    auto addEdge = [&](CgForestBlock* from, CgForestBlock* to) {
        if (!to || edgeMark[to->number] == from->number + 1)
            return;
        edgeMark[to->number] = from->number + 1;
        from->successors.push_back(to);
        to->predecessors.push_back(from);
    };
    // A null label or one that no block defines gives null, which addEdge ignores.
    auto target = [&](EbkLabel* label) -> CgForestBlock* {
        auto found = label ? blockOfLabel.find(label) : blockOfLabel.end();
        return found == blockOfLabel.end() ? nullptr : found->second;
    };
    for (size_t n = 0; n < blocks_.size(); ++n) {
        CgForestBlock* block = blocks_[n].get();
        bool fallsThrough = true;
        for (const CgForestStatement& statement : block->statements) {
            CgCvm* tree = statement.tree;
            // A statement without a tree maps to -1 and has no effect on the flow.
            switch (tree ? tree->Kind() : -1) {
            // Kind 6 transfers control unconditionally, so the next block is reached just if it is
            // the target.
            case 6:
                fallsThrough = false;
                addEdge(block, target(tree->Label()));
                break;
            // Kinds 7 and 8 keep fallsThrough as it is, so the block gets both the branch edge and
            // the edge to the next block.
            case 7:
            case 8:
                addEdge(block, target(tree->Label()));
                break;
            case 9: {
                fallsThrough = false;
                BeSwitchTable* table = tree->SwitchTable();
                // This break leaves the switch statement: a tree of kind 9 without a table ends
                // the block with no edges of its own.
                if (!table)
                    break;
                for (uint64_t i = 0; i < table->CaseCount(); ++i)
                    addEdge(block, target(table->CaseLabel(i)));
                addEdge(block, target(table->DefaultLabel()));
                break;
            }
            // Kind 11 leaves the function, wherever in the block list it stands.
            case 11:
                fallsThrough = false;
                addEdge(block, exit);
                break;
            default:
                break;
            }
        }
        // The last real block falls into the exit block; the exit itself has no next block and so
        // gets no successor.
        if (fallsThrough && n + 1 < blocks_.size())
            addEdge(block, blocks_[n + 1].get());
    }

    // Blocks after all their predecessors, walked without recursion; the
    // order is built back to front.
    std::vector<uint8_t> visited(blocks_.size(), 0);
    std::vector<CgForestBlock*> order;
    // A depth-first walk over predecessors with an explicit stack, so that a long chain of blocks
    // cannot exhaust the call stack. Each entry holds a block and the index of its next
    // predecessor to look at. A block joins the order when its predecessors are used up; in a
    // loop, one that is still on the stack is passed over.
    auto walk = [&](CgForestBlock* start) {
        if (visited[start->number])
            return;
        visited[start->number] = 1;
        std::vector<std::pair<CgForestBlock*, size_t>> stack{{start, 0}};
        while (!stack.empty()) {
            // These are references into the stack. The emplace_back below may move its elements,
            // so nothing may use block or next after it; the loop continues at once.
            auto& [block, next] = stack.back();
            if (next < block->predecessors.size()) {
                CgForestBlock* predecessor = block->predecessors[next++];
                if (!visited[predecessor->number]) {
                    visited[predecessor->number] = 1;
                    stack.emplace_back(predecessor, 0);
                }
                continue;
            }
            order.push_back(block);
            stack.pop_back();
        }
    };
    walk(blocks_.front().get());
    // Marked by hand so that the walks skip the exit and it can be appended last, which puts it
    // first in the reversed order.
    visited[exit->number] = 1;
    for (CgForestBlock* predecessor : exit->predecessors)
        walk(predecessor);
    // Picks up the blocks from which the exit cannot be reached, such as those of an endless loop,
    // so that they have a place in the order too.
    for (const auto& block : blocks_)
        walk(block.get());
    order.push_back(exit);
    // For a chain 0, 1, exit the walks give 0, 1, exit and the result is exit, 1, 0: apart from
    // loops, a block comes after its successors, the order in which a backward analysis converges
    // quickly.
    backwardOrder_.assign(order.rbegin(), order.rend());
}

// --- Labelling and states -------------------------------------------------------------

bool CgLabelNode(CgInterface& target, CgCvm& node, const DiSourceRange& position) {
    int32_t terminal = -1;
    bool labelled = true;
    try {
        // The target reports a node it cannot label by throwing. The failure is caught here and
        // becomes terminal -1, so the caller can go on with the rest of the tree.
        terminal = target.TerminalOf(node, position);
    } catch (const CgInterface::Failure&) {
        labelled = false;
        terminal = -1;
    }
    node.SetTerminal(terminal);
    // The target is asked about swapping just for labelled nodes with two operands, and only the
    // answer 1 sets the flag.
    if (labelled && node.First() && node.Second() && target.SwapOperands(terminal, node) == 1)
        node.SetSwap(true);
    return labelled;
}

namespace {

// Calls visit for every node of the tree, operands before the node (first,
// then second). `pending` is the caller's work list, reused from tree to tree.
using PostOrderList = std::vector<std::pair<CgCvm*, bool>>;
// Each node is put on the list twice: first to expand its operands, then, marked true, to be
// visited after them. The second operand is pushed before the first because the list is popped
// from the back. For a root with operands a and b the list becomes root, b, a, and the visits run
// a, b, root.
template <class Visit> void PostOrder(CgCvm* root, PostOrderList& pending, Visit visit) {
    pending.clear();
    pending.emplace_back(root, false);
    while (!pending.empty()) {
        // The entry is copied before pop_back, since the pushes below reuse its place.
        auto [node, operandsDone] = pending.back();
        pending.pop_back();
        if (operandsDone) {
            visit(*node);
            continue;
        }
        pending.emplace_back(node, true);
        if (node->Second())
            pending.emplace_back(node->Second(), false);
        if (node->First())
            pending.emplace_back(node->First(), false);
    }
}

DiSourceRange PositionOf(DiStatement* statement) {
    return statement && statement->RangeCount() > 0 ? statement->Extent() : DiSourceRange();
}

} // namespace

bool CgCvmForest::LabelTrees() {
    bool result = true;
    // The latest debug statement is carried over statements and blocks, so a tree without one
    // reports errors at the position of the nearest earlier one. An empty statement also updates
    // it, which is why this happens before the skip.
    DiStatement* current = nullptr;
    PostOrderList pending;
    for (const auto& block : blocks_) {
        for (CgForestStatement& statement : block->statements) {
            // The latest debug statement is carried over statements and blocks, so a tree without
            // one uses the position of the nearest earlier one. Empty statements update it too,
            // which is why this comes before the skip.
            if (DiStatement* last = statement.LastDebugStatement())
                current = last;
            if (statement.IsEmpty() || !statement.tree)
                continue;
            DiSourceRange position = PositionOf(current);
            PostOrder(statement.tree, pending, [&](CgCvm& node) {
                // Nodes of kind 67 get no terminal here, but their operands are separate visits
                // and are labelled.
                if (node.Kind() == 67)
                    return;
                if (!CgLabelNode(interface_, node, position))
                    result = false;
            });
        }
    }
    return result;
}

// Works bottom-up: a node's state is looked up from its terminal and its operands' states, so the
// operands must be visited first. LabelTrees must have set the terminals. A node whose terminal is
// -1 or not known to the tables gets state -1.
void CgCvmForest::ComputeStates() {
    PostOrderList pending;
    for (const auto& block : blocks_) {
        for (CgForestStatement& statement : block->statements) {
            if (statement.IsEmpty() || !statement.tree)
                continue;
            PostOrder(statement.tree, pending, [&](CgCvm& node) {
                int terminal = node.Terminal();
                int state = -1;
                if (terminal >= 0 && descriptor_.IsTerminal(terminal)) {
                    CgCvm* first = node.First();
                    CgCvm* second = node.Second();
                    if (first && second)
                        state = descriptor_.BinaryState(terminal, first->State(), second->State());
                    else if (first || second)
                        state = descriptor_.UnaryState(terminal, (first ? first : second)->State());
                    else
                        state = descriptor_.LeafState(terminal);
                }
                node.SetState(state);
            });
            CgCvm* root = statement.tree;
            CgCvm* operand = root->First();
            // LabelTrees passes over kind 67, so a root above such a node may end without a state.
            // That is tolerated for exactly one shape: root 47, operand 67, and below it a node of
            // kind 43.
            bool skipped = root->Kind() == 47 && operand && operand->Kind() == 67 &&
                           operand->First() && operand->First()->Kind() == 43;
            if (root->State() == -1 && !skipped)
                GeCheck(false, "Illegal state");
        }
    }
}

// --- Phases -------------------------------------------------------------------------------

void CgCvmForest::RunPhase(CgTreeRewriter& phase) {
    // When an inlined body's last statement and the continuation after the
    // call come to one tree, the body's value was folded into the tree: its
    // code is the body's, and the continuations follow it.
    auto rewrite = [&](CgForestStatement& statement) {
        const std::vector<DiStatement*>* debug = statement.debugStatements.get();
        size_t count = debug ? debug->size() : 0;
        // Counts back over the continuations at the end of the list; own is then the number of
        // statements before them. A null entry stops the count.
        size_t own = count;
        while (own > 0 && (*debug)[own - 1] && (*debug)[own - 1]->IsContinuation())
            --own;
        DiStatement* body = own > 0 ? (*debug)[own - 1] : nullptr;
        // The split is kept just when the body has a higher instance number than the first
        // continuation. For a body of instance 5 followed by two continuations of instance 2, own
        // stays 1; were the body also of instance 2, own becomes 3 and the list is treated as a
        // whole. Testing own == count first keeps (*debug)[own] in range.
        if (own == count || !body || body->InstanceNumber() <= (*debug)[own]->InstanceNumber())
            own = count;
        // The statements before the last own one are just announced; the last one is passed to
        // Rewrite together with the tree.
        for (size_t i = 0; i + 1 < own; ++i)
            phase.StatementPosition((*debug)[i]);
        phase.Rewrite(statement.tree, own > 0 ? (*debug)[own - 1] : nullptr);
        if (own < count) {
            for (size_t i = own; i < count; ++i)
                phase.StatementPosition((*debug)[i]);
            phase.AfterStatementPosition();
        }
    };
    phase.StartFunction();
    CgForestStatement* entry = nullptr;
    // A phase can ask, by returning true, for the function's first statement to be rewritten ahead
    // of the first StartBlock. The statement is remembered by address so that the block loop does
    // not process it twice.
    if (!blocks_.empty() && phase.StartEntryBlock(blocks_.front()->liveIn) &&
        !blocks_.front()->statements.empty()) {
        entry = &blocks_.front()->statements.front();
        if (!entry->IsEmpty() && entry->tree)
            rewrite(*entry);
    }
    for (const auto& block : blocks_) {
        phase.StartBlock(block->liveIn, static_cast<int32_t>(block->weight));
        for (CgForestStatement& statement : block->statements) {
            if (&statement == entry)
                continue;
            if (!statement.tree)
                continue;
            if (!statement.IsEmpty()) {
                // unused
                rewrite(statement);
            } else if (statement.debugStatements) {
                // An empty statement has no tree to rewrite, but its debug positions are still
                // passed on so that they are not lost.
                for (DiStatement* debug : *statement.debugStatements)
                    phase.StatementPosition(debug);
            }
        }
    }
    phase.EndFunction();
}

// --- Generate --------------------------------------------------------------------------------

bool CgCvmForest::Generate() {
    CgVariableTab& table = info_.VariableTable();
    PropagateParameterCopies();
    table.PreprocessVariables(interface_);
    cseTable_->Flatten();
    // The exit block added here also guarantees that blocks_.front() below exists, even for a
    // forest without statements.
    BuildFlowGraph();
    CgTreeRewriter::SetNodeSize(descriptor_.ResultNodeSize());
    cseTable_->Collect();
    cseTable_->Materialize();

    // The first pass stops after one live-range phase and the storage decision, lets the
    // common-subexpression table decide, and starts again from labelling. Later passes go on to
    // register allocation, so the trees are labelled at least twice before code is generated.
    bool firstPass = true;
    for (;;) {
        recycle_pools_C01();
        table.ClearRegisterNodes();
        if (!LabelTrees()) {
            // A failed labelling cleans up in the same order as the normal end: allocator,
            // rewriter nodes, then the trees. LabelTrees has by then tried the whole function, so
            // all failing nodes were seen.
            exit_regal_C01();
            CgTreeRewriter::ReleaseNodes();
            cseTable_->Restore();
            return false;
        }
        SortParameterMoves();
        CgLiveness::ComputeLiveness(*this, locationLookup_);
        ComputeStates();
        {
            // The inner scope destroys the phase object before the next step starts. The other
            // phases are scoped the same way.
            CgLiverangePhase phase(*this);
            RunPhase(phase);
        }
        table.FixStorage(interface_);
        // States are computed anew after storage has been settled here, and again after
        // AssignWorkSegment, so that the phase that follows does not match with earlier states.
        ComputeStates();
        if (firstPass) {
            firstPass = false;
            cseTable_->Decide(false);
            continue;
        }
        // Repeats allocation until CheckRegisters has no further objection. Each round orders the
        // parameter moves, recomputes the live ranges and sets up the allocator afresh; labels and
        // liveness are kept from the start of the pass.
        bool again = true;
        while (again) {
            // The number of rounds is not fixed, so a stop request is looked for in each one.
            MsConsole::Instance().CheckStopRequest();
            OrderParameterMoves();
            {
                CgLiverangePhase phase(*this);
                RunPhase(phase);
            }
            table.AssignWorkSegment(interface_);
            ComputeStates();
            // The allocator is sized by the number of register candidates, so this follows the
            // work-segment assignment. The register nodes are then created from what is live on
            // entry, which ComputeLiveness has filled in.
            init_regal_C01(table.RegisterCandidateCount(), &interface_, &info_);
            table.CreateRegisterNodes(blocks_.front()->liveIn);
            {
                CgRegalPhase phase(*this);
                RunPhase(phase);
            }
            cseTable_->AdjustAllocation();
            assign_colors_C01();
            again = table.CheckRegisters(interface_);
        }
        // A false answer sends the whole function back to labelling; true ends the loop with the
        // allocation just made.
        if (cseTable_->Decide(true))
            break;
    }
    {
        // Runs once, on the final allocation. The allocator's data and the rewriter's nodes are
        // released after it.
        CgCodegenPhase phase(*this);
        RunPhase(phase);
    }
    exit_regal_C01();
    CgTreeRewriter::ReleaseNodes();
    cseTable_->Restore();
    return true;
}
