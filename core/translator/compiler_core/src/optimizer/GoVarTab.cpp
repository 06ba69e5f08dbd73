// The variable table, its renumbering and the pointer scan that makes
// indirect variables.

#include "optimizer/GoVarTab.h"

#include "console/MsConsole.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/loop/GoAggregateSplitter.h"
#include "optimizer/loop/GoReachingDef.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <deque>
#include <limits>
#include <map>
#include <tuple>

bool GoVarTab::SymbolLess::operator()(const PaSymbol* a, const PaSymbol* b) const {
    return PaSymbolLess(a, b);
}

// Each variable is owned by exactly one of these two lists. The number and symbol indexes repeat
// the same pointers and must not delete them.
GoVarTab::~GoVarTab() {
    for (GoVar* variable : declared_)
        delete variable;
    for (GoVar* variable : pending_)
        delete variable;
}

GoVar* GoVarTab::At(uint32_t n) const {
    if (n >= variables_.size()) {
        GeCheck(false, "GoVarTab index out of range");
        return nullptr;
    }
    return variables_[n];
}

// One symbol can have several variables, one for each instance, so the entries under the symbol
// are searched for the matching instance.
GoVar* GoVarTab::Find(PaSymbol* symbol, uint32_t instance) const {
    auto range = bySymbol_.equal_range(symbol);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->Instance() == instance)
            return it->second;
    }
    return nullptr;
}

GoVar* GoVarTab::FindOrCreate(PaSymbol* symbol, uint32_t instance) {
    if (GoVar* found = Find(symbol, instance))
        return found;
    if (!symbol->AsVariableSymbol())
        MsConsole::Instance().ReportInternalError("CreateVariable", "Not a variable");
    // The number is taken before the variable is appended, so it equals the index the variable is
    // about to get.
    GoVar::Real* variable = new GoVar::Real(symbol->Type(), Size(), symbol, instance, 0);
    declared_.push_back(variable);
    bySymbol_.emplace(symbol, variable);
    variables_.push_back(variable);
    return variable;
}

GoVar* GoVarTab::FindOrCreateFor(PaDataSymbol* view, uint32_t instance) {
    GoVar* variable = FindOrCreate(view, instance);
    // Also applies to a variable that already existed: the latest view's type wins, while the
    // second type keeps its value.
    if (auto* common = (variable ? variable->AsCommon() : nullptr))
        common->SetType(view->Type());
    return variable;
}

// Makes a new variable without looking for an existing one. Scope and alias answers are copied,
// but parts, indirects and cluster members are not.
GoVar::Real* GoVarTab::ImportVariable(GoVar* other) {
    GoVar::Real* variable =
        new GoVar::Real(other->Type(), Size(), other->Symbol(), other->Instance(), 0);
    variable->SetScope(other->Scope());
    variable->SetAliasFlags(other->MayBeAliased(false) ? 1 : 0, other->MayBeAliased(true) ? 1 : 0);
    declared_.push_back(variable);
    if (other->Symbol())
        bySymbol_.emplace(other->Symbol(), variable);
    variables_.push_back(variable);
    return variable;
}

GoVar::Sub* GoVarTab::NewVariable(GoVar* container, PaType* type, const char* name,
                                  int32_t offset) {
    // The number is provisional. Variables made in a row can share it until AppendPending gives
    // each its own, so do not put it into bit vectors before then.
    GoVar::Sub* variable = new GoVar::Sub(type, Size(), container, name ? name : "???", offset);
    pending_.push_back(variable);
    return variable;
}

// The result waits in the pending list like a new part, and the caller links it to the pointer.
GoVar::Indirect* GoVarTab::NewIndirectVariable(GoVar* pointer, PaType* type) {
    GoVar::Indirect* variable = new GoVar::Indirect(type, Size(), pointer);
    pending_.push_back(variable);
    return variable;
}

GoVar::Real* GoVarTab::NewTemporary(PaType* type, bool pending) {
    // Not entered in the number index, so At cannot be relied on to find it until Renumber
    // rebuilds that index, or AppendPending runs for a pending one.
    GoVar::Real* variable =
        new GoVar::Real(type, static_cast<uint32_t>(declared_.size()), nullptr, 0, 0);
    (pending ? pending_ : declared_).push_back(variable);
    return variable;
}

// Unlike ImportVariable, this leaves the number index alone; Find sees the new variable at once if
// it has a symbol, but lookup by number has to wait for Renumber.
GoVar::Real* GoVarTab::NewVariableLike(GoVar* other) {
    GoVar::Real* variable = new GoVar::Real(other->Type(), static_cast<uint32_t>(declared_.size()),
                                            other->Symbol(), other->Instance(), 0);
    variable->SetScope(other->Scope());
    variable->SetAliasFlags(other->MayBeAliased(false) ? 1 : 0, other->MayBeAliased(true) ? 1 : 0);
    declared_.push_back(variable);
    if (other->Symbol())
        bySymbol_.emplace(other->Symbol(), variable);
    return variable;
}

namespace {

void SetNumber(GoVar* variable, uint32_t number) {
    if (auto* common = (variable ? variable->AsCommon() : nullptr))
        common->SetNumber(number);
}

} // namespace

// Ownership moves to the declared list, so clearing the pending list drops pointers without
// deleting variables.
void GoVarTab::AppendPending() {
    for (GoVar* variable : pending_) {
        SetNumber(variable, Size());
        declared_.push_back(variable);
        variables_.push_back(variable);
    }
    pending_.clear();
}

// Scans the function first, then gives the declared variables dense numbers and summarises them,
// and appends the pending ones last. Numbers and bit vectors obtained earlier are stale
// afterwards.
bool GoVarTab::Renumber(GoCtrlFlow& flow, GoMaker& maker, bool split, bool scan,
                        uint8_t* pointerCompatible) {
    GoAggregateSplitter analysis(*this, scan, pointerCompatible, maker);
    analysis.Scan(flow, *this, split);
    bool changed = false;
    std::vector<GoVar*> work;
    for (size_t n = 0; n < declared_.size(); ++n) {
        SetNumber(declared_[n], static_cast<uint32_t>(n));
        // The bitwise form makes the call for each variable even after a change was found; a
        // short-circuiting test would skip the remaining summaries.
        changed |= analysis.SummarizeVariable(declared_[n], *this, work, split);
    }
    // Must precede AppendPending, which continues from the rebuilt index: with 10 declared and 2
    // pending variables, the pending ones become 10 and 11.
    variables_ = declared_;
    AppendPending();
    return changed;
}

// ---------------------------------------------------------------------------
// The pointer scan

namespace {

// The accesses through one pointer variable that see one value of it.
struct PointerGroup {
    // One access at an unknown offset spoils the whole group, because it might touch any place the
    // others use.
    uint32_t pointer = 0;
    bool unknownOffset = false;
    // (offset, size) to the accesses there, in scan order.
    std::map<std::pair<int64_t, uint64_t>, std::vector<GoIndExprCvm*>> entries;
};

} // namespace

// Groups the memory accesses through a pointer variable by the pointer, the
// definition of it that reaches the access and whether that definition
// dominates the access.
class GoVarPointerScan : public GoReachingDef {
public:
    GoVarPointerScan(GoDataFlow& flow, uint32_t count)
        : GoReachingDef(flow, count, false), phisAccessNothing_(PhisAccessNothing(flow)) {}

    void Visit(GoRootCvm* root) override;
    // A phi that reads through no address adds to no group: when none does,
    // the phis of the successors are not visited (the labels of computed
    // gotos have thousands of phis, each visited once per incoming edge).
    void VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>& phis) override {
        if (!phisAccessNothing_)
            GoReachingDef::VisitSuccessorPhis(target, phis);
    }
    const std::deque<PointerGroup*>& Queue() const { return queue_; }

private:
    // (pointer number, definition serial, dominated)
    using Key = std::tuple<uint32_t, uint32_t, uint8_t>;

    // Whether no phi's tree holds an access through an address.
    static bool PhisAccessNothing(const GoDataFlow& flow) {
        // Calls are left out, and one access with an address operand settles the answer. It is
        // computed once, when the scan is constructed.
        const GoDataFlow::PhiLists& phis = flow.Phis();
        for (size_t b = 0; b < phis.Size(); ++b) {
            for (GoPhiCvm* phi : phis[b]) {
                for (GoCvm* node = phi->FirstLeaf(); node; node = node->NextPostOrder()) {
                    GoIndExprCvm* access = node->AsIndExpr();
                    if (access && !access->AsCall() && access->Op1())
                        return false;
                }
            }
        }
        return true;
    }

    bool phisAccessNothing_;
    std::map<Key, PointerGroup> groups_;
    // Keeps groups in the order they were first met, which fixes the order of new variables. The
    // pointers stay valid because a map does not move its elements on insertion.
    std::deque<PointerGroup*> queue_;
};

// Reduces each access's address to a pointer variable plus a constant offset, then files the
// access under that pointer and its reaching definition.
void GoVarPointerScan::Visit(GoRootCvm* root) {
    for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder()) {
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access || access->AsCall() || !access->Op1())
            continue;
        const GoCvm* address = access->Op1()->SkipTrivialOpsConst();
        int64_t offset = 0;
        bool known = true;
        // Sums constant steps down the chain: a pointer plus 4 plus 8 gives 12. A non-constant
        // step does not end the walk, because the pointer is still needed to mark its group.
        while (address && address->Kind() == GoCvm::kPtrAdd) {
            const GoExprCvm* step = address->Op2();
            const GoConstCvm* constant = step ? step->AsConst() : nullptr;
            if (constant)
                offset += constant->Value64();
            else
                known = false;
            address = address->Op1() ? address->Op1()->SkipTrivialOpsConst() : nullptr;
        }
        // Offsets are attached to accesses as 32-bit values later, so a sum outside that range
        // counts as unknown instead of being truncated.
        if (offset < std::numeric_limits<int32_t>::min() ||
            offset > std::numeric_limits<int32_t>::max())
            known = false;
        const GoIndExprCvm* base = address ? address->AsIndExpr(GoCvm::kLoad) : nullptr;
        // The address must start from a load of an entire variable that is not itself indirect.
        // Other accesses are passed over and leave no mark on a group.
        if (!base || !base->HasVariable() || base->Variable()->IsIndirect() ||
            !base->AccessesWholeVariable())
            continue;
        GoVar* pointer = base->Variable();
        GoRootCvm* definition = ReachingDef(pointer);
        uint8_t dominated = 1;
        // Only a phi definition needs the test; in other cases, including no definition, the mark
        // stays 1. Accesses that the phi's block dominates are thus kept apart from those it does
        // not.
        if (definition && definition->AsPhi())
            dominated = GoBasicBlock::Dominates(definition->Block(), root->Block()) ? 1 : 0;
        // Serial 0 stands for no reaching definition, so such accesses through one pointer share a
        // group.
        Key key{pointer->Number(), definition ? definition->Serial() : 0, dominated};
        auto [it, made] = groups_.try_emplace(key);
        PointerGroup& group = it->second;
        if (made) {
            group.pointer = pointer->Number();
            queue_.push_back(&group);
        }
        if (!known)
            group.unknownOffset = true;
        else
            group.entries[{offset, access->TypeSize()}].push_back(access);
    }
}

// Runs the scan to its end before making variables, since the scan was sized for the current
// table. Returns whether it made any, and does nothing without a control flow graph.
bool GoVarTab::CreateIndirectVariables(GoFunctionImpl& function, GoDataFlow& flow) {
    GoCtrlFlow* controlFlow = function.CtrlFlow();
    if (!controlFlow)
        return false;
    GoVarPointerScan scan(flow, Size());
    scan.Run(controlFlow->DominatorTree());
    bool made = false;
    for (PointerGroup* group : scan.Queue()) {
        GoVar* pointer = At(group->pointer);
        PaType* pointerType = pointer ? pointer->Type() : nullptr;
        PaType* pointee = pointerType && pointerType->AsPointer() ? pointerType->ReferencedType()
                                                                 : nullptr;
        // Without a pointee type there is no size to check offsets against, so the group is
        // dropped.
        if (!pointee || group->unknownOffset)
            continue;
        int64_t limit = static_cast<int64_t>(pointee->Size());
        bool fits = true;
        bool shared = false;
        for (auto& [place, accesses] : group->entries) {
            // With a pointee of size 16, an access of size 4 at offset 12 ends at 16 and fits,
            // while one of size 8 ends at 20 and rules out the whole group.
            if (place.first < 0 || place.first + static_cast<int64_t>(place.second) > limit)
                fits = false;
            // At least one place must be accessed twice for a variable to be made; once that
            // holds, places accessed a single time are attached too.
            if (accesses.size() > 1)
                shared = true;
        }
        if (!fits || !shared)
            continue;
        // Accesses that already reach a variable (an earlier computation's)
        // keep it; an entry that mixes such accesses with new ones is left.
        std::vector<std::pair<GoIndExprCvm*, int32_t>> attach;
        for (auto& [place, accesses] : group->entries) {
            bool fresh = true;
            for (GoIndExprCvm* access : accesses)
                fresh = fresh && !access->HasVariable();
            if (!fresh)
                continue;
            for (GoIndExprCvm* access : accesses)
                attach.emplace_back(access, static_cast<int32_t>(place.first));
        }
        // Happens when earlier runs already attached the accesses, so repeating the computation
        // adds no duplicate variables for them.
        if (attach.empty())
            continue;
        // One variable per group, not per pointer: if two definitions of a pointer reach different
        // accesses, each qualifying group gets its own.
        GoVar::Indirect* indirect = NewIndirectVariable(pointer, pointee);
        if (auto* common = (pointer ? pointer->AsCommon() : nullptr))
            common->AddIndirect(indirect);
        for (auto& [access, offset] : attach)
            access->SetVariable(indirect, offset);
        made = true;
    }
    // Gives the new variables their final, distinct numbers once the loop has finished; before
    // this, Indirects on a pointer could report provisional ones.
    AppendPending();
    return made;
}
