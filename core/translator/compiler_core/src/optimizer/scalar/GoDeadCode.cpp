// Dead code elimination: a mark-and-sweep over the roots of one function.
//
// The scan walks the dominator tree with the definitions that reach each
// root, marks what must stay (the exit with every definition observable
// after return, calls, volatile accesses, stores through unknown addresses,
// inline assembler) and records which definitions each root reads. Marking
// then follows those reads from the live roots, and keeps a conditional
// jump or switch whenever some live block hangs on its decision. The sweep
// deletes every root left unmarked, keeps the call or volatile read of a
// dead assignment, and makes undecided branches constant.

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoReachingDef.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeBitVector.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// From a root to the definitions (roots or phis) whose values it reads, by
// the root's serial. A phi is visited once per incoming edge, mostly with the
// same definition again: a repeat of the last one is not kept. Marking
// reaches the same live set in any order.
//
// A join of many blocks has many phis, each visited once per incoming edge:
// the phis of the data flow get slots by serial (their serials are close
// together), so that such a visit finds its list and its last definition
// without a hash lookup. Each block's phis are also kept as a run of slots
// and variable numbers, so that the visits at the end of a predecessor read
// no tree. The labels of computed gotos join every block that leaves by
// one, each with a phi for every variable the calls may write: joins of the
// same predecessors share their phis' lists, so that a predecessor's end
// visits one join of them, not all.
class GoDeadCodeDependencies {
public:
    // A phi that reads a variable: its slot and the variable's number.
    struct PhiRead {
        uint32_t slot;
        uint32_t variable;
    };

    GoDeadCodeDependencies(const GoDataFlow& flow, GoBasicBlock* blocks) {
        const GoDataFlow::PhiLists& phis = flow.Phis();
        uint32_t low = UINT32_MAX;
        uint32_t high = 0;
        size_t count = 0;
        for (size_t b = 0; b < phis.Size(); ++b) {
            for (const GoPhiCvm* phi : phis[b]) {
                low = std::min(low, phi->Serial());
                high = std::max(high, phi->Serial());
                ++count;
            }
        }
        if (count == 0 || size_t(high - low) >= 4 * count + 4096)
            return;
        firstSerial_ = low;
        slotOf_.assign(size_t(high - low) + 1, kNoSlot);
        readsOfBlock_.resize(phis.Size());
        std::vector<size_t> sameAs = GoReachingDef::JoinsWithSamePredecessors(flow, blocks);
        // The phis of the first join of each set of predecessors, and of
        // every other block, get slots of their own.
        for (size_t b = 0; b < phis.Size(); ++b) {
            if (sameAs[b] == b)
                AssignSlots(phis[b], b, nullptr);
        }
        // A later join of the same predecessors sees the same definitions
        // at the end of each: its phi of a variable shares the list of the
        // first join's phi of it and is not visited.
        std::unordered_map<size_t, std::unordered_map<uint32_t, uint32_t>> slotOfVariable;
        for (size_t b = 0; b < phis.Size(); ++b) {
            if (sameAs[b] == b)
                continue;
            auto found = slotOfVariable.find(sameAs[b]);
            if (found == slotOfVariable.end()) {
                found = slotOfVariable.emplace(sameAs[b], std::unordered_map<uint32_t, uint32_t>())
                            .first;
                for (const PhiRead& read : readsOfBlock_[sameAs[b]]) {
                    auto added = found->second.emplace(read.variable, read.slot);
                    if (!added.second)
                        added.first->second = kNoSlot;
                }
            }
            AssignSlots(phis[b], b, &found->second);
        }
        lastOfPhi_.assign(phiLists_.size(), nullptr);
        byBlock_ = true;
    }
    // The block's phi reads, or null when its phis have no slots.
    const std::vector<PhiRead>* ReadsOfBlock(size_t block) const {
        return byBlock_ && block < readsOfBlock_.size() ? &readsOfBlock_[block] : nullptr;
    }
    void AddToSlot(uint32_t slot, GoRootCvm* definition) {
        if (lastOfPhi_[slot] != definition) {
            lastOfPhi_[slot] = definition;
            phiLists_[slot].push_back(definition);
        }
    }
    void Add(GoRootCvm* root, GoRootCvm* definition) {
        uint32_t slot = SlotOf(root);
        if (slot != kNoSlot) {
            AddToSlot(slot, definition);
            return;
        }
        std::vector<GoRootCvm*>& list = map_[root->Serial()];
        if (list.empty() || list.back() != definition)
            list.push_back(definition);
    }
    const std::vector<GoRootCvm*>* Of(const GoRootCvm* root) const {
        uint32_t slot = SlotOf(root);
        if (slot != kNoSlot)
            return &phiLists_[slot];
        auto found = map_.find(root->Serial());
        return found == map_.end() ? nullptr : &found->second;
    }

private:
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    static const GoIndExprCvm* AccessOf(const GoPhiCvm* phi) {
        const GoIndExprCvm* access = phi->Op1() ? phi->Op1()->AsIndExpr() : nullptr;
        return access && access->HasVariable() && access->Variable() ? access : nullptr;
    }
    // Slots for the phis of a block, and its run of reads; with shared, a
    // phi of a variable found there takes that slot and is left out of the
    // run.
    void AssignSlots(const std::vector<GoPhiCvm*>& phis, size_t block,
                     const std::unordered_map<uint32_t, uint32_t>* shared) {
        for (const GoPhiCvm* phi : phis) {
            uint32_t& slot = slotOf_[phi->Serial() - firstSerial_];
            const GoIndExprCvm* access = AccessOf(phi);
            if (slot == kNoSlot && access && shared) {
                auto found = shared->find(access->Variable()->Number());
                if (found != shared->end() && found->second != kNoSlot) {
                    slot = found->second;
                    continue;
                }
            }
            if (slot == kNoSlot) {
                slot = static_cast<uint32_t>(phiLists_.size());
                phiLists_.emplace_back();
            }
            if (access)
                readsOfBlock_[block].push_back(PhiRead{slot, access->Variable()->Number()});
        }
    }
    uint32_t SlotOf(const GoRootCvm* root) const {
        if (root->Kind() != GoCvm::kPhi)
            return kNoSlot;
        uint32_t at = root->Serial() - firstSerial_;
        return root->Serial() >= firstSerial_ && at < slotOf_.size() ? slotOf_[at] : kNoSlot;
    }

    std::unordered_map<uint32_t, std::vector<GoRootCvm*>> map_;
    uint32_t firstSerial_ = 0;
    std::vector<uint32_t> slotOf_;
    std::vector<std::vector<GoRootCvm*>> phiLists_;
    std::vector<GoRootCvm*> lastOfPhi_;
    std::vector<std::vector<PhiRead>> readsOfBlock_;
    bool byBlock_ = false;
};

// The live set and the roots whose reads are still to be followed.
class GoDeadCodeMarks {
public:
    bool IsLive(const GoCvm* node) const { return node && live_.count(node->Serial()) != 0; }
    void MarkLive(GoCvm* node) {
        if (!node || !live_.insert(node->Serial()).second)
            return;
        GoRootCvm* root = node->FindRoot();
        if (!root)
            return;
        if (root != node && IsLive(root))
            return;
        work_.push_back(root);
        if (GoBasicBlock* block = root->Block())
            if (block->First())
                live_.insert(block->First()->Serial());
    }
    bool HasWork() const { return !work_.empty(); }
    GoRootCvm* Pop() {
        GoRootCvm* root = work_.back();
        work_.pop_back();
        return root;
    }

private:
    std::unordered_set<uint32_t> live_;
    std::deque<GoRootCvm*> work_;
};

class GoDeadCodeScan : public GoReachingDef {
public:
    GoDeadCodeScan(GoDataFlow& flow, GoVarTab& vars, GoDeadCodeDependencies& dependencies,
                   GoDeadCodeMarks& marks)
        : GoReachingDef(flow, vars.Size()), dependencies_(dependencies), marks_(marks),
          outliving_(flow.OutlivingSet()) {}

    void Visit(GoRootCvm* root) override;
    void VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>& phis) override;
    bool SawExit() const { return sawExit_; }

private:
    void WalkTrees(GoRootCvm* root);
    void Depend(GoRootCvm* root, GoRootCvm* definition) {
        if (definition)
            dependencies_.Add(root, definition);
    }
    // The reads of an access: its own variable and whatever it may touch.
    void DependOnAccess(GoRootCvm* root, const GoIndExprCvm* access);
    void MarkDefinitions(const GeBitVector& variables) {
        for (uint32_t n : variables)
            marks_.MarkLive(ReachingDefAt(n));
    }

    GoDeadCodeDependencies& dependencies_;
    GoDeadCodeMarks& marks_;
    const GeBitVector& outliving_;
    bool sawExit_ = false;
};

namespace {

// A call or volatile read is kept by the sweep only as the root's expression
// or as the value the root's store writes.
bool AtKeptPlace(const GoCvm* node, const GoRootCvm* root) {
    if (root->Kind() != GoCvm::kExprStatement)
        return false;
    const GoExprCvm* expression = root->Op1();
    if (node == expression)
        return true;
    return expression && expression->Kind() == GoCvm::kStore && expression->Op2() == node;
}

bool IsPureRead(int32_t kind) {
    return kind == GoCvm::kLoad || kind == GoCvm::kBitLoad || kind == GoCvm::kBitLoadSigned ||
           kind == GoCvm::kDependentLoad || kind == GoCvm::kDependentLoadMoved;
}

} // namespace

void GoDeadCodeScan::DependOnAccess(GoRootCvm* root, const GoIndExprCvm* access) {
    if (access->HasVariable())
        Depend(root, ReachingDef(access->Variable()));
    GeBitVector touched;
    access->TouchedSet(touched, flow_);
    for (uint32_t n : touched)
        Depend(root, ReachingDefAt(n));
}

void GoDeadCodeScan::WalkTrees(GoRootCvm* root) {
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        if (node->Kind() == GoCvm::kStmtExpr) {
            marks_.MarkLive(root);
            continue;
        }
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access)
            continue;
        if (access->AsCall()) {
            marks_.MarkLive(access);
            if (!AtKeptPlace(access, root))
                marks_.MarkLive(root);
            GeBitVector touched;
            access->TouchedSet(touched, flow_);
            MarkDefinitions(touched);
            continue;
        }
        int32_t kind = access->Kind();
        if (kind == GoCvm::kLoad) {
            if (access->OperandPointeeInfo()) {
                marks_.MarkLive(access);
                if (!AtKeptPlace(access, root))
                    marks_.MarkLive(root);
            }
            DependOnAccess(root, access);
            continue;
        }
        if (kind == GoCvm::kStore) {
            if (access != root->Op1() || root->Kind() != GoCvm::kExprStatement) {
                // Only a store at the top defines its variable for the scan.
                marks_.MarkLive(root);
            } else if (!access->HasVariable()) {
                marks_.MarkLive(root);
            } else {
                if (access->OperandPointeeInfo())
                    marks_.MarkLive(root);
                if (GoIsPartialAccess(access, access->Variable()))
                    Depend(root, ReachingDef(access->Variable()));
            }
            continue;
        }
        if (kind == GoCvm::kVarMark && access == root->Op1())
            continue;
        // Other reads, and writes that the scan records only as clobbers:
        // the root stays unless it merely reads.
        DependOnAccess(root, access);
        if (!IsPureRead(kind) || access->OperandPointeeInfo())
            marks_.MarkLive(root);
    }
}

void GoDeadCodeScan::Visit(GoRootCvm* root) {
    switch (root->Kind()) {
    case GoCvm::kExit:
        sawExit_ = true;
        marks_.MarkLive(root);
        MarkDefinitions(outliving_);
        return;
    case GoCvm::kAsm: {
        GeBitVector uses;
        GeBitVector defs;
        bool unknown = false;
        flow_.NodeEffects(nullptr, uses, defs, unknown);
        MarkDefinitions(uses);
        marks_.MarkLive(root);
        return;
    }
    case GoCvm::kEnter:
        marks_.MarkLive(root);
        return;
    case GoCvm::kReturnValue:
        marks_.MarkLive(root);
        WalkTrees(root);
        return;
    case GoCvm::kJumpIfTrue:
    case GoCvm::kJumpIfFalse:
    case GoCvm::kSwitch:
    case GoCvm::kExprStatement:
        WalkTrees(root);
        return;
    case GoCvm::kPhi: {
        const GoIndExprCvm* access = root->Op1() ? root->Op1()->AsIndExpr() : nullptr;
        if (access && access->HasVariable())
            Depend(root, ReachingDef(access->Variable()));
        return;
    }
    default:
        return;
    }
}

void GoDeadCodeScan::VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>& phis) {
    const std::vector<GoDeadCodeDependencies::PhiRead>* reads = dependencies_.ReadsOfBlock(target);
    if (!reads) {
        GoReachingDef::VisitSuccessorPhis(target, phis);
        return;
    }
    for (const GoDeadCodeDependencies::PhiRead& read : *reads) {
        if (GoRootCvm* definition = ReachingDefAt(read.variable))
            dependencies_.AddToSlot(read.slot, definition);
    }
}

class GoDeadCode {
public:
    static bool Scan(GoFunction& function, GoDeadCodeDependencies& dependencies,
                     GoDeadCodeMarks& marks);
    static void Propagate(const GoDeadCodeDependencies& dependencies, GoDeadCodeMarks& marks,
                          GoBasicBlock* blocks);
    static bool IsBranchNeeded(const GoBasicBlock* block, const GoDeadCodeMarks& marks);
    static void RemoveInBlock(GoBasicBlock* block, const GoDeadCodeMarks& marks,
                              GoFunction& function);

private:
    static void DeleteRoot(GoBasicBlock* block, GoRootCvm* root, GoFunction& function);
    static void DecideJump(GoBasicBlock* block, GoJumpCvm* jump, GoFunction& function,
                           GoConstEval& constants);
    static void DecideSwitch(GoBasicBlock* block, GoSwitchCvm* sw, GoFunction& function,
                             GoConstEval& constants);
};

bool GoDeadCode::Scan(GoFunction& function, GoDeadCodeDependencies& dependencies,
                      GoDeadCodeMarks& marks) {
    GoDeadCodeScan scan(*function.DataFlow(), function.VarTab(), dependencies, marks);
    scan.Run(function.CtrlFlow()->DominatorTree());
    return scan.SawExit();
}

void GoDeadCode::Propagate(const GoDeadCodeDependencies& dependencies, GoDeadCodeMarks& marks,
                           GoBasicBlock* blocks) {
    std::vector<GoRootCvm*> branches;
    for (GoBasicBlock* b = blocks; b; b = b->Next()) {
        if (b->Successors() < 2)
            continue;
        GoRootCvm* last = b->Last();
        if (last && last->Kind() == GoCvm::kGoto)
            last = last->PrevIn(b->First());
        if (last)
            branches.push_back(last);
    }
    // The lists are fixed by now, so one followed already has nothing left
    // to mark: the phis of joins that share lists (computed gotos) and a
    // root queued again come to the same list many times.
    std::unordered_set<const std::vector<GoRootCvm*>*> followed;
    for (;;) {
        while (marks.HasWork()) {
            GoRootCvm* root = marks.Pop();
            const std::vector<GoRootCvm*>* reads = dependencies.Of(root);
            if (reads && followed.insert(reads).second)
                for (GoRootCvm* definition : *reads)
                    marks.MarkLive(definition);
        }
        std::vector<GoRootCvm*> undecided;
        for (GoRootCvm* branch : branches) {
            if (IsBranchNeeded(branch->Block(), marks))
                marks.MarkLive(branch);
            else
                undecided.push_back(branch);
        }
        branches.swap(undecided);
        if (!marks.HasWork())
            return;
    }
}

bool GoDeadCode::IsBranchNeeded(const GoBasicBlock* block, const GoDeadCodeMarks& marks) {
    const GoBasicBlock* join = block->ImmediatePostDominator();
    for (GoSuccessorIterator s = block->SuccessorBegin(); s.Current(); s.Next()) {
        for (const GoBasicBlock* b = s.Current(); b && b != join; b = b->ImmediatePostDominator()) {
            if (marks.IsLive(b->First()))
                return true;
        }
    }
    for (GoSuccessorIterator s = block->SuccessorBegin(); s.Current(); s.Next()) {
        if (s.Current()->DominatorOrderNumber() <= block->DominatorOrderNumber())
            return true;
    }
    return false;
}

void GoDeadCode::DeleteRoot(GoBasicBlock* block, GoRootCvm* root, GoFunction& function) {
    GoRootCvm* before = root->Prev();
    while (before != root && before->Kind() == GoCvm::kSync)
        before = before->Prev();
    GoRootCvm* after = root->Next();
    while (after != root && after->Kind() == GoCvm::kSync)
        after = after->Next();
    if (before != root && after != root && before->Kind() == GoCvm::kLabel &&
        after->Kind() == GoCvm::kGoto)
        function.MarkControlFlowStale();
    GoCvmList::Iterator it{block, root};
    block->Delete(it);
    function.MarkDataFlowStale();
}

void GoDeadCode::DecideJump(GoBasicBlock* block, GoJumpCvm* jump, GoFunction& function,
                            GoConstEval& constants) {
    GoExprCvm* condition = jump->Op1();
    GoBasicBlock* target = jump->Target() ? jump->Target()->Block() : nullptr;
    // Not taken when the target only leads back here.
    bool taken = !(target == block || (target && GoBasicBlock::PostDominates(block, target)));
    if (jump->Kind() == GoCvm::kJumpIfFalse)
        taken = !taken;
    GoConstCvm* constant = constants.NewConstant(taken ? 1 : 0, 0, condition->Type());
    GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(condition->ReplaceWith(constant)));
    function.MarkControlFlowStale();
}

void GoDeadCode::DecideSwitch(GoBasicBlock* block, GoSwitchCvm* sw, GoFunction& function,
                              GoConstEval& constants) {
    GoExprCvm* value = sw->Op1();
    const GoSwitchTable& table = sw->Table();
    const GoCaseLabel* chosen = nullptr;
    for (const GoCaseLabel* c = table.FirstAdded(); c && !chosen; c = c->NextAdded()) {
        GoBasicBlock* target = c->Target() ? c->Target()->Block() : nullptr;
        if (!target || !GoBasicBlock::PostDominates(block, target))
            chosen = c;
    }
    const GoCaseLabel* first = table.FirstAdded();
    SsValue result(first ? first->Value().Type() : value->Type()->SsType());
    if (chosen) {
        result = chosen->Value();
    } else {
        // Every case leads back: the value after the leading run of case
        // values that starts at zero.
        for (const GoCaseLabel* c = first; c && c->Value() == result; c = c->NextAdded())
            result.Increment();
    }
    GoConstCvm* constant =
        constants.NewConstantFromValue(result.ConvertTo(value->Type()->SsType()), value->Type());
    GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(value->ReplaceWith(constant)));
    function.MarkControlFlowStale();
}

void GoDeadCode::RemoveInBlock(GoBasicBlock* block, const GoDeadCodeMarks& marks,
                               GoFunction& function) {
    GoConstEval constants(static_cast<GoMaker*>(&function.Maker()));
    GoRootCvm* first = block->First();
    GoRootCvm* next = nullptr;
    for (GoRootCvm* root = first; root; root = next) {
        next = root->NextIn(block->First());
        switch (root->Kind()) {
        case GoCvm::kLabel:
        case GoCvm::kGoto:
        case GoCvm::kExit:
        case GoCvm::kSync:
            continue;
        case GoCvm::kJumpIfTrue:
        case GoCvm::kJumpIfFalse: {
            GoJumpCvm* jump = root->AsJump();
            if (marks.IsLive(root) || !jump->Op1() || jump->Op1()->AsConst())
                continue;
            DecideJump(block, jump, function, constants);
            continue;
        }
        case GoCvm::kSwitch: {
            GoSwitchCvm* sw = root->AsSwitch();
            if (marks.IsLive(root) || !sw->Op1() || sw->Op1()->AsConst())
                continue;
            DecideSwitch(block, sw, function, constants);
            continue;
        }
        case GoCvm::kExprStatement: {
            if (marks.IsLive(root))
                continue;
            GoExprCvm* expression = root->Op1();
            if (expression && expression->Kind() == GoCvm::kStore) {
                GoExprCvm* value = expression->Op2();
                bool structure = value && value->Kind() == GoCvm::kLoad &&
                                 (value->Type()->AsStruct() || value->Type()->AsUnion());
                PaType* source = structure && value->Op1() ? value->Op1()->Type() : nullptr;
                if (structure && source && source->AsPointer() &&
                    source->ReferencedType()->IsVolatile())
                    continue;
                if (marks.IsLive(value)) {
                    value->CutSelf();
                    GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(expression->ReplaceWith(value)));
                    function.MarkDataFlowStale();
                    continue;
                }
                DeleteRoot(block, root, function);
                continue;
            }
            // An undefine stays only while a read it reaches made it live.
            if (marks.IsLive(expression))
                continue;
            DeleteRoot(block, root, function);
            continue;
        }
        default:
            if (marks.IsLive(root))
                continue;
            GoCvm::Report("GoDeadCode::RemoveInBlock", "Illegal CVM");
            return;
        }
    }
}

void GoDeadCodeElimination(GoFunction& function) {
    GoPassLogAdd("GoDeadCodeElimination");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !function.DataFlow() || !flow->DominatorTree())
        return;
    GoDeadCodeDependencies dependencies(*function.DataFlow(), flow->FirstBlock());
    GoDeadCodeMarks marks;
    // Without a reachable exit nothing says what outlives the function.
    if (!GoDeadCode::Scan(function, dependencies, marks))
        return;
    GoDeadCode::Propagate(dependencies, marks, flow->FirstBlock());
    for (GoBasicBlock* b = flow->FirstBlock(); b; b = b->Next())
        GoDeadCode::RemoveInBlock(b, marks, function);
}
