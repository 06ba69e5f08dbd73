// The data flow of a function: block sets, must-dead sets, phis, access sets
// and the function's side-effect summary.

#include "optimizer/GoDataFlow.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "optimizer/loop/GoBlockOrder.h"
#include "parser/qor_specific/PaQorViews.h"

#include <deque>

namespace {

// Solves the data flow of one function in a fixed order: Compute numbers the variables, then Solve
// fills the block sets, writes the summary, finds the dead sets and places the phis. The walk over
// the blocks gathers possible reads and writes with the help of the call effects, narrowed by type
// where allowed, and the later steps work from the sets it leaves. Sets are bit vectors indexed by
// variable number and tables are indexed by block number, so results hold only until variables are
// renumbered or blocks change. At the high level class a second round follows when indirect
// variables were created.
bool IsCharacterType(PaType* type) {
    type = type->Unqualified();
    return type->AsInteger() && type->SsTypeByteProperty() == 8 && !GoIsBoolType(type);
}

// Peels one array level per round, so int[3][4] ends as int. A null type gives null, which
// StrippedMayAlias takes as a match.
PaType* WithoutArrays(PaType* type) {
    while (type && type->AsArray())
        type = type->ReferencedType();
    return type ? type->Unqualified() : nullptr;
}

// Whether memory of the variable's type may be accessed with the access's
// type. Integers of one width may (signedness aside), and so may pointers
// (whatever they point to) for safety.
// The same over both types without their arrays.
bool StrippedMayAlias(PaType* a, PaType* b) {
    // Doubt counts as a match: an unknown type or a structure on either side may overlap anything,
    // and a wrong "no" would hide a dependence.
    if (!a || !b || a->IsIdentical(b) || a->AsStructure() || b->AsStructure())
        return true;
    // For example, int and unsigned int match, int and short do not, and an 8-bit bool does not
    // match an 8-bit character although the widths agree.
    if (a->AsInteger() && b->AsInteger())
        return a->SsTypeByteProperty() == b->SsTypeByteProperty() &&
               GoIsBoolType(a) == GoIsBoolType(b);
    // Unlike kinds end here too, so an integer against a pointer or a floating type gives false.
    return a->AsPointer() && b->AsPointer();
}

// How a memory access uses the memory it addresses.
enum class AccessUse { kNone, kLoad, kStore, kUndefine, kUpdate };

// A kind that is not listed falls to kUpdate, the cautious choice: it counts as read and written,
// and never as a kill.
AccessUse UseOf(int32_t kind) {
    switch (kind) {
    case GoCvm::kLoad:
    case GoCvm::kDependentLoadMoved:
    case GoCvm::kDependentLoad:
    case GoCvm::kBitLoad:
    case GoCvm::kBitLoadSigned:
        return AccessUse::kLoad;
    case GoCvm::kStore:
    case GoCvm::kDependentStoreMoved:
    case GoCvm::kDependentStore:
        return AccessUse::kStore;
    case GoCvm::kVarMark:
        return AccessUse::kUndefine;
    case GoCvm::kPhi:
        return AccessUse::kNone;
    default:
        // Compound assignments, increments, bit-field stores: read and write.
        return AccessUse::kUpdate;
    }
}

} // namespace

// The block count is taken once, here, so the object fits only the control flow that exists now;
// after blocks change a new object is needed. Without a control flow the count is zero.
GoDataFlowImpl::GoDataFlowImpl(GoFunctionImpl& function, GoSideEffectSummaryMap& summaries)
    : function_(function),
      blockCount_(function.CtrlFlow() ? function.CtrlFlow()->BlockCount() : 0),
      aboveLow_(function.Settings()->LevelClass() > GoOptimizeSettings::kLow),
      high_(function.Settings()->LevelClass() == GoOptimizeSettings::kHigh),
      typeBased_(function.Settings()->IsEnabled(23) ? 1 : 0), summaries_(summaries) {}

GoDataFlowImpl::~GoDataFlowImpl() {
    DeletePhis();
}

// The sets are built only after Renumber has returned false, because a bit means nothing once its
// variable has another number.
void GoDataFlowImpl::Compute() {
    GoCtrlFlow* flow = function_.CtrlFlow();
    if (!flow)
        return;
    GoVarTab& varTab = function_.VarTab();
    callEffects_ = std::make_unique<GoCallEffects>(summaries_, varTab);
    // The cached sets hold variable numbers, so they must be dropped whenever the numbering may
    // change.
    typeCache_.clear();
    while (varTab.Renumber(*flow, function_.Maker(), aboveLow_, high_, &typeBased_)) {
    }
    Solve();
    // Creating the indirect variables takes this object as input, hence the first solution; the
    // new variables then change the table, so numbering and solving start over.
    if (high_ && varTab.CreateIndirectVariables(function_, *this)) {
        while (varTab.Renumber(*flow, function_.Maker(), true, true, &typeBased_)) {
        }
        typeCache_.clear();
        Solve();
    }
}

// The order matters: the block sets ask the call effects, the summary and the dead sets read the
// block sets, and the phis need the definitions. The cache is dropped at the end, so later queries
// build their type sets afresh.
void GoDataFlowImpl::Solve() {
    callEffects_->Prepare(outliving_);
    BuildBlockSets();
    UpdateSummary();
    SolveDeadSets();
    PlacePhis();
    typeCache_.clear();
}

// Filters the writes of calls, inline assembler and aliased accesses, which are taken not to
// change a read-only global. A direct store to a named variable sets its bit without this filter.
void GoDataFlowImpl::AddDefinitions(GeBitVector& defs, const GeBitVector& set) const {
    defs.UnionWithDifference(set, readOnlyGlobals_);
}

void GoDataFlowImpl::BuildBlockSets() {
    GoVarTab& varTab = function_.VarTab();
    uint32_t n = varTab.Size();
    // Filled before the walk over the blocks, since AddDefinitions subtracts it from each set of
    // possible writes.
    readOnlyGlobals_.ClearAll(n);
    for (uint32_t i = 0; i < n; ++i) {
        PaSymbol* symbol = varTab.At(i)->Symbol();
        PaVariableSymbol* view = symbol ? symbol->AsVariableSymbol() : nullptr;
        if (view && view->IsReadOnly() && symbol->IsGlobal())
            readOnlyGlobals_.Set(i);
    }
    gathered_ = GoSideEffectSummary();
    callees_.clear();
    use_.Resize(blockCount_);
    def_.Resize(blockCount_);
    kill_.Resize(blockCount_);
    GeBitVector reads;
    GeBitVector writes;
    GeBitVector touched;
    for (GoBasicBlock* block = function_.CtrlFlow()->FirstBlock(); block; block = block->Next()) {
        GeBitVector& use = use_.ForBlock(block);
        GeBitVector& def = def_.ForBlock(block);
        GeBitVector& kill = kill_.ForBlock(block);
        use.ClearAll(n);
        def.ClearAll(n);
        kill.ClearAll(n);
        // Kill needs a store with no earlier use in the block: x = 1 kills x, while x = x + 1
        // meets the load first and leaves x only in def.
        auto defineWhole = [&](uint32_t v) {
            if (!use.Test(v))
                kill.Set(v);
            def.Set(v);
        };
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            bool unknown = false;
            // Inline assembler belongs to the statement itself, so its effects are added before
            // the walk over the expression nodes.
            if (it.current->AsAsm()) {
                NodeEffects(nullptr, reads, writes, unknown);
                use.UnionWith(reads);
                AddDefinitions(def, writes);
            }
            // Post-order visits operands before the node that uses them, so the reads on the right
            // of a store are recorded before the store tests for a kill.
            for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                if (node->Kind() == GoCvm::kStmtExpr) {
                    // Statements inside an expression: anything may happen.
                    NodeEffects(nullptr, reads, writes, unknown);
                    use.UnionWith(reads);
                    AddDefinitions(def, writes);
                    gathered_.unknownCall = 1;
                    continue;
                }
                GoIndExprCvm* access = node->AsIndExpr();
                if (!access)
                    continue;
                // A call only may write, so its writes go to def and never to kill: the old value
                // can survive the call.
                if (access->AsCall()) {
                    NodeEffects(access, reads, writes, unknown);
                    use.UnionWith(reads);
                    AddDefinitions(def, writes);
                    if (unknown) {
                        // A direct callee with known effects is remembered, so that UpdateSummary
                        // can merge its summary into this function's.
                        gathered_.unknownCall = 1;
                    } else if (const GoFuncAddrCvm* callee =
                                   access->Op1() ? access->Op1()->AsFuncAddr() : nullptr) {
                        if (callee->Function() && callee->Function()->AsFunctionSymbol())
                            callees_.push_back(callee->Function());
                    }
                    continue;
                }
                AccessUse kind = UseOf(access->Kind());
                uint32_t v = access->HasVariable() ? access->VariableNumber() : 0;
                // A number outside the table cannot index the sets, so such an access is treated
                // like one through an unknown address.
                bool named = access->HasVariable() && v < n;
                switch (kind) {
                case AccessUse::kNone:
                    continue;
                case AccessUse::kLoad:
                    // The bit is set even after a whole store: x = 1; y = x leaves x in both kill
                    // and use. The formula for the block start adds kill last, so x still counts
                    // as dead there.
                    if (named)
                        use.Set(v);
                    else
                        gathered_.unknownLoad = 1;
                    access->TouchedSet(touched, *this);
                    use.UnionWith(touched);
                    break;
                case AccessUse::kStore:
                    if (named) {
                        // The rest of a partly stored variable lives on.
                        if (access->Kind() == GoCvm::kStore &&
                            GoIsPartialAccess(access, access->Variable()))
                            use.Set(v);
                        defineWhole(v);
                    } else {
                        gathered_.unknownStore = 1;
                    }
                    // Variables reached only through the scope of the store are possible
                    // definitions, not certain ones, and so are never killed.
                    access->TouchedSet(touched, *this);
                    AddDefinitions(def, touched);
                    break;
                // For liveness this acts like a whole store, so a value that reaches the mark
                // unread is dead, but no unknown store is recorded for the summary.
                case AccessUse::kUndefine:
                    if (named)
                        defineWhole(v);
                    access->TouchedSet(touched, *this);
                    AddDefinitions(def, touched);
                    break;
                // The old value is read first, so the variable enters use and def but not kill.
                case AccessUse::kUpdate:
                    if (named) {
                        use.Set(v);
                        def.Set(v);
                    } else {
                        gathered_.unknownLoad = gathered_.unknownStore = 1;
                    }
                    access->TouchedSet(touched, *this);
                    use.UnionWith(touched);
                    AddDefinitions(def, touched);
                    break;
                }
            }
        }
    }
}

void GoDataFlowImpl::UpdateSummary() {
    PaSymbol* symbol = function_.Symbol();
    if (!symbol)
        return;
    GoVarTab& varTab = function_.VarTab();
    GoSideEffectSummary& summary = summaries_[symbol->Serial()];
    // Assigned rather than merged, so the second round of Compute replaces what the first one
    // recorded.
    summary = gathered_;
    GeBitVector used;
    GeBitVector defined;
    for (GoBasicBlock* block = function_.CtrlFlow()->FirstBlock(); block; block = block->Next()) {
        used.UnionWith(use_.ForBlock(block));
        defined.UnionWith(def_.ForBlock(block));
    }
    // Variable numbers mean nothing outside this function, so the summary names symbols by serial.
    // Only non-local variables with static storage are listed; an indirect variable raises the
    // unknown flag instead.
    auto collect = [&varTab](const GeBitVector& set, std::set<uint32_t>& symbols, uint8_t& flag) {
        for (uint32_t i : set) {
            GoVar* variable = varTab.At(i);
            PaSymbol* s = variable->Symbol();
            PaDataSymbol* data = s ? s->AsDataSymbol() : nullptr;
            if (variable->AsReal() && !variable->IsLocal() && data && data->IsStaticStorage() &&
                !data->IsLocal())
                symbols.insert(s->Serial());
            else if (variable->IsIndirect())
                flag = 1;
        }
    };
    collect(used, summary.read, summary.unknownLoad);
    collect(defined, summary.written, summary.unknownStore);
    // The walk adds a callee once per call; the set of serials merges each one a single time.
    std::set<uint32_t> callees;
    for (PaSymbol* callee : callees_)
        callees.insert(callee->Serial());
    for (uint32_t serial : callees) {
        GoSideEffectSummary& other = summaries_[serial];
        // A function that calls itself has nothing to add, and std::set must not be given a range
        // of its own elements to insert.
        if (&other == &summary)
            continue;
        summary.unknownLoad |= other.unknownLoad;
        summary.unknownStore |= other.unknownStore;
        summary.read.insert(other.read.begin(), other.read.end());
        summary.written.insert(other.written.begin(), other.written.end());
    }
}

void GoDataFlowImpl::SolveDeadSets() {
    GoCtrlFlow* flow = function_.CtrlFlow();
    uint32_t n = function_.VarTab().Size();
    // Every set starts full and is only cut down by intersection, so the work must end. It also
    // gives the largest solution: a variable carried round a loop but never read stays dead.
    dead_.Resize(blockCount_);
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next())
        dead_.ForBlock(block).SetAll(n);
    GoBasicBlock* exit = flow->LastBlock();
    if (!exit)
        return;
    // What outlives the function is live at the exit: with four variables and outliving {1}, the
    // exit starts with {0, 2, 3} dead.
    dead_.ForBlock(exit).AssignComplement(outliving_, n);
    // A work list in exit order, then the blocks that cannot reach the exit
    // (an endless loop), whose successors must be solved all the same. A
    // block is looked at again only when a successor's set shrank, so deep
    // loop nests need no round per level.
    std::deque<GoBasicBlock*> work;
    std::vector<uint8_t> queued(blockCount_, 0);
    auto enqueue = [&](GoBasicBlock* block) {
        // The exit keeps its seed and is never solved, and a block already waiting is not queued
        // twice.
        if (block == exit || queued[block->Number()])
            return;
        queued[block->Number()] = 1;
        work.push_back(block);
    };
    for (GoBasicBlock* block = exit; block; block = block->NextFromExit())
        enqueue(block);
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next())
        enqueue(block);
    // What is dead at the start of each block, redone when its set shrinks:
    // every predecessor reads it.
    std::vector<GeBitVector> atStart(blockCount_);
    // A variable dead at the end but read in the block is live at the start, unless a whole store
    // came before the read.
    auto deadAtStart = [&](GoBasicBlock* block) {
        atStart[block->Number()].AssignDifferenceUnion(dead_.ForBlock(block), use_.ForBlock(block),
                                                       kill_.ForBlock(block));
    };
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next())
        deadAtStart(block);
    while (!work.empty()) {
        GoBasicBlock* block = work.front();
        work.pop_front();
        // Cleared before the block is solved, so that a block that is its own predecessor can be
        // queued again.
        queued[block->Number()] = 0;
        GeBitVector& dead = dead_.ForBlock(block);
        bool changed = false;
        // Dead at the end means dead on every way out: successors with {1, 2} and {2, 3} dead at
        // their starts leave {2}.
        GoSuccessorIterator it(block);
        for (GoBasicBlock* successor = it.Current(); successor; successor = it.Next())
            changed |= dead.IntersectWith(atStart[successor->Number()]);
        // With the set unchanged, the start set that the predecessors read is still right.
        if (!changed)
            continue;
        deadAtStart(block);
        GoPredecessorIterator predecessors(block);
        for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next())
            enqueue(p);
    }
}

// The lists own their phis through raw pointers, so these must be deleted before the table is
// resized or destroyed.
void GoDataFlowImpl::DeletePhis() {
    for (size_t b = 0; b < phis_.Size(); ++b) {
        for (GoPhiCvm* phi : phis_[b])
            delete phi;
    }
    phis_.Resize(0);
}

void GoDataFlowImpl::PlacePhis() {
    DeletePhis();
    GoCtrlFlow* flow = function_.CtrlFlow();
    GoVarTab& varTab = function_.VarTab();
    phis_.Resize(blockCount_);
    GoBitVectorArray definitions(blockCount_);
    // Possible definitions count as well, so a variable that a call or an aliased store may change
    // also gets phis.
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next())
        definitions[block->Number()] = def_.ForBlock(block);
    GoBitVectorArray needed = GoPhiSets::Compute(flow->DominatorTree(), definitions);
    // The unqualified type of each variable, asked for at its first phi: it
    // is a node of the type table, except for an array, whose unqualified
    // form is made anew at each request.
    std::vector<PaType*> unqualified(varTab.Size(), nullptr);
    // Per variable: 0 not asked yet, 1 no array, 2 an array, for which the phi is made without a
    // ready type.
    std::vector<uint8_t> known(varTab.Size(), 0);
    // Looks through typedefs one at a time and ends when StripTypedef returns the type it was
    // given.
    auto isArray = [](PaType* type) {
        for (;;) {
            if (type->AsArray())
                return true;
            PaType* stripped = type->StripTypedef();
            if (stripped == type)
                return false;
            type = stripped;
        }
    };
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->Next()) {
        size_t b = static_cast<size_t>(block->Number());
        if (b >= needed.size())
            continue;
        for (uint32_t v : needed[b]) {
            if (v >= varTab.Size())
                continue;
            GoVar* variable = varTab.At(v);
            PaType* type = variable->Type();
            if (type && !known[v])
                known[v] = isArray(type) ? 2 : 1;
            if (!type || known[v] == 2) {
                phis_[b].push_back(GoCvm::NewPhi(variable, block));
                continue;
            }
            if (!unqualified[v])
                unqualified[v] = type->Unqualified();
            phis_[b].push_back(GoCvm::NewPhi(variable, block, unqualified[v]));
        }
    }
}

// The reference points into a std::map, so later insertions leave it valid, but clearing
// typeCache_ ends it.
const GeBitVector& GoDataFlowImpl::TypeFilteredSet(PaType* type) {
    auto it = typeCache_.find(type);
    if (it != typeCache_.end())
        return it->second;
    GoVarTab& varTab = function_.VarTab();
    GeBitVector set;
    set.ClearAll(varTab.Size());
    PaType* accessType = WithoutArrays(type);
    if (strippedTypes_.size() < varTab.Size())
        strippedTypes_.resize(varTab.Size(), {nullptr, nullptr});
    // The answer for each stripped variable type met so far (only looked up,
    // never walked): many variables share a few types, and the comparison of
    // two types is dear.
    std::map<const PaType*, bool> answers;
    auto mayAlias = [&](PaType* stripped) {
        auto [it, made] = answers.try_emplace(stripped, false);
        if (made)
            it->second = StrippedMayAlias(stripped, accessType);
        return it->second;
    };
    for (uint32_t i = 0; i < varTab.Size(); ++i) {
        GoVar* variable = varTab.At(i);
        PaType* variableType = variable->Type();
        // Each variable's type without arrays, kept while its type stays.
        auto& [raw, stripped] = strippedTypes_[i];
        // The slot belongs to a number, not to a variable; comparing the raw type refreshes it
        // when renumbering puts another type there.
        if (raw != variableType || !raw) {
            raw = variableType;
            stripped = WithoutArrays(variableType);
        }
        // A scalar indirect variable with a target is left out of the set. One of character type
        // is kept for every access type, as character accesses may overlap any object.
        if (variable->IsIndirect() && variableType && variableType->AsScalar()) {
            GoVar::Indirect* indirect = variable->AsIndirect();
            if (indirect && indirect->Target())
                continue;
            if (IsCharacterType(variableType) || mayAlias(stripped))
                set.Set(i);
            continue;
        }
        if (mayAlias(stripped))
            set.Set(i);
    }
    return typeCache_.emplace(type, std::move(set)).first->second;
}

// Starts from the alias set of the access's scope and uses the type only to shrink it. A character
// access skips that step, since C lets it touch objects of any type.
void GoDataFlowImpl::AccessSet(GeBitVector& out, const GoIndExprCvm* access) {
    // Before Compute there are no call effects, and the answer is an empty set.
    if (!callEffects_) {
        out.ClearAll(function_.VarTab().Size());
        return;
    }
    out = callEffects_->AliasSet(access->Scope());
    if (typeBased_ && !IsCharacterType(access->Type()))
        out.IntersectWith(TypeFilteredSet(access->Type()));
}

void GoDataFlowImpl::NodeEffects(const GoCvm* node, GeBitVector& uses, GeBitVector& defs,
                                 bool& unknown) {
    if (!callEffects_) {
        // Before Compute the sets are empty, so the caller must heed the unknown flag.
        uses.ClearAll(function_.VarTab().Size());
        defs.ClearAll(function_.VarTab().Size());
        unknown = true;
        return;
    }
    callEffects_->CallEffects(node, uses, defs, unknown);
}

const GeBitVector& GoDataFlowImpl::ExcludedSet() {
    // Static, so the returned reference stays valid after the call.
    static const GeBitVector none;
    return callEffects_ ? callEffects_->ExcludedVariables() : none;
}

void GoDataFlowImpl::DeadAtStart(GeBitVector& out, const GoBasicBlock* block) const {
    out.AssignDifferenceUnion(dead_.ForBlock(block), use_.ForBlock(block), kill_.ForBlock(block));
}

// Answers for one variable what DeadAtStart computes for all, without building a set.
bool GoDataFlowImpl::IsDeadAtStart(const GoBasicBlock* block, uint32_t variable) const {
    // Kill is tested before use because a variable stored and then read in the block is in both
    // sets, and the store decides.
    if (kill_.ForBlock(block).Test(variable))
        return true;
    if (use_.ForBlock(block).Test(variable))
        return false;
    return dead_.ForBlock(block).Test(variable);
}

// The node must name a variable; its number is used without a check.
bool GoDataFlowImpl::IsDeadAtStartNode(const GoBasicBlock* block, const GoIndExprCvm* node) const {
    return IsDeadAtStart(block, node->VariableNumber());
}

bool GoDataFlowImpl::IsDeadAtEnd(const GoBasicBlock* block, uint32_t variable) const {
    return dead_.ForBlock(block).Test(variable);
}

bool GoDataFlowImpl::IsDeadAtEndNode(const GoBasicBlock* block, const GoIndExprCvm* node) const {
    return IsDeadAtEnd(block, node->VariableNumber());
}
