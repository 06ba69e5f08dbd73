// Copy propagation: the reads of a local t assigned a copy of another local
// (t = s), or an indexed address (t = &a + i), read that value instead, so
// that the copy becomes dead for dead code elimination. A copy is propagated only when every read it reaches can
// take the copied value; one read that cannot cancels it. Chains of copies
// take one iteration per link.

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

#include <deque>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The load of the index in p = &a + i (the index possibly converted), else
// null. Casts between identical types and additions of 0 are skipped.
const GoIndExprCvm* MatchIndexedAddress(const GoExprCvm* expression) {
    const GoCvm* sum = expression ? expression->SkipTrivialOpsConst() : nullptr;
    if (!sum || sum->Kind() != GoCvm::kPtrAdd || !sum->Op1() || !sum->Op2())
        return nullptr;
    const GoCvm* base = sum->Op1()->SkipTrivialOpsConst();
    if (!base || !base->AsVarAddr())
        return nullptr;
    const GoCvm* index = sum->Op2();
    if (index->Kind() == GoCvm::kCast && index->Op1())
        index = index->Op1();
    return index->AsIndExpr(GoCvm::kLoad);
}

// (target variable, copy root), ordered by variable number and root serial.
using GoCopyKey = std::pair<GoVar*, GoRootCvm*>;
struct GoCopyKeyLess {
    bool operator()(const GoCopyKey& a, const GoCopyKey& b) const {
        if (a.first->Number() != b.first->Number())
            return a.first->Number() < b.first->Number();
        return a.second->Serial() < b.second->Serial();
    }
};

struct GoCopyCandidate {
    GoVar* source = nullptr;
    GoRootCvm* sourceDefinition = nullptr;
    std::vector<GoIndExprCvm*> uses;
};

using GoCopyMap = std::map<GoCopyKey, GoCopyCandidate, GoCopyKeyLess>;

// The variable a store or load names when it accesses all of it at offset 0.
GoVar* WholeVariable(const GoIndExprCvm* access) {
    if (!access || !access->HasVariable() || !access->OffsetKnown() || access->Offset() != 0)
        return nullptr;
    GoVar* variable = access->Variable();
    PaType* type = variable->Type();
    if (!type || access->TypeSize() != type->Size() || !access->Op1() || !access->Op1()->AsVarAddr())
        return nullptr;
    return variable;
}

// The copy root's target, when the root is an expression statement whose
// store writes a whole variable and is not volatile.
GoVar* CopyTarget(GoRootCvm* root) {
    if (root->Kind() != GoCvm::kExprStatement || !root->Op1())
        return nullptr;
    GoIndExprCvm* store = root->Op1()->AsIndExpr(GoCvm::kStore);
    if (!store || store->OperandPointeeInfo() || !store->Op2())
        return nullptr;
    return WholeVariable(store);
}

} // namespace

class GoCopyPropagationScan : public GoReachingDef {
public:
    GoCopyPropagationScan(GoDataFlow& flow, uint32_t count, GoCopyMap& candidates,
                          std::deque<GoCopyKey>& order, bool addressForm, GoBasicBlock* blocks)
        : GoReachingDef(flow, count), candidates_(candidates), order_(order),
          addressForm_(addressForm) {
        GatherMergedVariables(blocks);
    }

    void Visit(GoRootCvm* root) override;
    void VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>& phis) override;

private:
    void FindCandidate(GoRootCvm* root);
    void RecordUses(GoRootCvm* root);
    // Drops the copy into the variable that reaches here, if one does: a
    // variable no definition reaches (read before any store) has none.
    void DropReachingCopy(GoVar* variable);
    // The variables whose phis at a block's start may be read, once each,
    // gathered at the first of the joins with the same predecessors (the
    // labels of computed gotos): the end of a predecessor drops the same
    // copies for each of those joins.
    void GatherMergedVariables(GoBasicBlock* blocks);

    std::vector<std::vector<GoVar*>> merged_;
    GoCopyMap& candidates_;
    std::deque<GoCopyKey>& order_;
    bool addressForm_;
};

void GoCopyPropagationScan::Visit(GoRootCvm* root) {
    if (GoPhiCvm* phi = root->AsPhi()) {
        const GoIndExprCvm* access = phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
        if (!access || !access->HasVariable())
            return;
        GoVar* variable = access->Variable();
        // A copy whose value merges where it may still be read stays.
        if (!flow_.IsDeadAtStart(phi->Block(), variable->Number()))
            DropReachingCopy(variable);
        return;
    }
    RecordUses(root);
    FindCandidate(root);
}

void GoCopyPropagationScan::GatherMergedVariables(GoBasicBlock* blocks) {
    const GoDataFlow::PhiLists& phis = flow_.Phis();
    std::vector<size_t> sameAs = JoinsWithSamePredecessors(flow_, blocks);
    merged_.resize(phis.Size());
    std::unordered_set<uint64_t> gathered;
    for (size_t b = 0; b < phis.Size(); ++b) {
        for (GoPhiCvm* phi : phis[b]) {
            const GoIndExprCvm* access =
                phi->Expression() ? phi->Expression()->AsIndExpr() : nullptr;
            if (!access || !access->HasVariable() || !access->Variable())
                continue;
            GoVar* variable = access->Variable();
            if (flow_.IsDeadAtStart(phi->Block(), variable->Number()))
                continue;
            if (gathered.insert(uint64_t(sameAs[b]) << 32 | variable->Number()).second)
                merged_[sameAs[b]].push_back(variable);
        }
    }
}

void GoCopyPropagationScan::VisitSuccessorPhis(size_t target, const std::vector<GoPhiCvm*>&) {
    // A copy whose value merges where it may still be read stays.
    if (target < merged_.size())
        for (GoVar* variable : merged_[target])
            DropReachingCopy(variable);
}

void GoCopyPropagationScan::DropReachingCopy(GoVar* variable) {
    if (GoRootCvm* definition = ReachingDef(variable))
        candidates_.erase(GoCopyKey(variable, definition));
}

void GoCopyPropagationScan::FindCandidate(GoRootCvm* root) {
    GoVar* target = CopyTarget(root);
    if (!target)
        return;
    GoIndExprCvm* store = root->Op1()->AsIndExpr();
    const GoIndExprCvm* value = store->Op2()->SkipTrivialOps()->AsIndExpr(GoCvm::kLoad);
    GoVar* source = nullptr;
    if (value) {
        // t = s: both local, a real variable never takes a temporary's value.
        if (value->OperandPointeeInfo())
            return;
        source = WholeVariable(value);
        if (!source || source == target || !source->IsLocal())
            return;
    } else {
        // p = &a + i: the index may be any variable, even a global.
        const GoIndExprCvm* index = addressForm_ ? MatchIndexedAddress(store->Op2()) : nullptr;
        if (!index || !index->HasVariable() || index->OperandPointeeInfo())
            return;
        source = index->Variable();
        if (source == target)
            return;
    }
    if (source->IsTemporary() && !target->IsTemporary())
        return;
    if (!target->IsLocal())
        return;
    if (target->AsReal() && !source->AsReal())
        return;
    if (target->Type()->Size() != store->TypeSize())
        return;
    GoCopyKey key(target, root);
    GoCopyCandidate candidate;
    candidate.source = source;
    candidate.sourceDefinition = ReachingDef(source);
    if (candidates_.emplace(key, candidate).second)
        order_.push_back(key);
}

void GoCopyPropagationScan::RecordUses(GoRootCvm* root) {
    for (GoCvm* node = root->FirstLeaf(); node && node != root; node = node->NextPostOrder()) {
        GoIndExprCvm* load = node->AsIndExpr(GoCvm::kLoad);
        if (!load || !load->HasVariable())
            continue;
        GoVar* variable = load->Variable();
        GoRootCvm* definition = ReachingDef(variable);
        if (!definition)
            continue;
        auto found = candidates_.find(GoCopyKey(variable, definition));
        if (found == candidates_.end())
            continue;
        GoCopyCandidate& candidate = found->second;
        const GoIndExprCvm* copy = definition->Op1()->AsIndExpr();
        PaType* variableType = variable->Type();
        bool scalar = load->Type()->AsScalar() != nullptr;
        bool fits = load->OffsetKnown() && load->Offset() >= 0 &&
                    static_cast<uint64_t>(load->Offset()) + load->TypeSize() <=
                        (variableType ? variableType->Size() : 0);
        bool suitable = ReachingDef(candidate.source) == candidate.sourceDefinition &&
                        !load->OperandPointeeInfo() && !LastClobber(variable) &&
                        !LastClobber(candidate.source) &&
                        GoTypesEquivalent(load->Type(), copy->Type()) &&
                        scalar == (copy->Type()->AsScalar() != nullptr) && fits;
        if (suitable)
            candidate.uses.push_back(load);
        else
            candidates_.erase(found);
    }
}

bool GoCopyPropagation(GoFunction& function) {
    GoPassLogAdd("GoCopyPropagation");
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!flow || !flow->DominatorTree() || !function.DataFlow())
        return false;
    // Switch 26 ("no_cse" clears it) also propagates p = &a + i.
    bool addressForm = function.Settings()->IsEnabled(26);
    for (bool repeat = true; repeat;) {
        repeat = false;
        GoCopyMap candidates;
        std::deque<GoCopyKey> order;
        {
            GoCopyPropagationScan scan(*function.DataFlow(), function.VarTab().Size(), candidates,
                                       order, addressForm, flow->FirstBlock());
            scan.Run(flow->DominatorTree());
        }
        for (const GoCopyKey& key : order) {
            auto found = candidates.find(key);
            if (found == candidates.end() || found->second.uses.empty())
                continue;
            GoExprCvm* assigned = key.second->Op1()->Op2();
            std::vector<GoIndExprCvm*> uses = found->second.uses;
            for (GoIndExprCvm* use : uses) {
                // A use inside another copy changes that copy's source: it is
                // found anew in the next iteration.
                GoRootCvm* root = use->FindRoot();
                if (GoVar* other = root ? CopyTarget(root) : nullptr) {
                    if (candidates.erase(GoCopyKey(other, root)) != 0)
                        repeat = true;
                }
                GoExprCvm* copy = assigned->Clone(function.Maker());
                copy->SetType(use->Type());
                use->ReplaceWith(copy);
                GoDeleteTrees(nullptr, use);
            }
            function.MarkDataFlowStale();
        }
    }
    return false;
}
