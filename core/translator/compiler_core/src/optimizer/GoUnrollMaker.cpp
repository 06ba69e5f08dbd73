// The makers that copy loop bodies (unrolling, peeling) and called functions
// (inlining).

#include "optimizer/GoUnrollMaker.h"

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoVar.h"
#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {

// The copy of a label in a copied body: made on first use, then kept.
GoLabelCvm* CopyOfLabel(std::map<GoLabelCvm*, GoLabelCvm*>& labels, GoLabelCvm* label) {
    if (!label)
        return nullptr;
    auto [it, added] = labels.emplace(label, nullptr);
    if (added)
        it->second = GoCvm::NewLabel();
    return it->second;
}

} // namespace

GoUnrollMaker::GoUnrollMaker(GoFunctionImpl* function, GoBasicBlock* targetBlock,
                             const std::vector<uint32_t>* renaming, DiStatementCloner* cloner,
                             uint8_t inlining)
    : function_(function), cloner_(cloner), targetBlock_(targetBlock), renaming_(renaming),
      inlining_(inlining) {}

GoUnrollMaker::~GoUnrollMaker() {
    if (ownsCloner_)
        delete cloner_;
}

GoUnrollMaker* GoUnrollMaker::Create(GoFunctionImpl* function, GoBasicBlock* targetBlock,
                                     const std::vector<uint32_t>* renaming) {
    return new GoUnrollMaker(function, targetBlock, renaming, nullptr, 0);
}

uint32_t GoUnrollMaker::Renamed(uint32_t instance, bool* renamed) const {
    bool inside = renaming_ && instance < renaming_->size();
    if (renamed)
        *renamed = inside;
    return inside ? (*renaming_)[instance] : instance;
}

GoRootCvm* GoUnrollMaker::Cloned(GoRootCvm*, GoRootCvm* copy) {
    if (copy)
        copy->SetBlock(targetBlock_);
    return copy;
}

GoRootCvm* GoUnrollMaker::Clone(GoLabelCvm* node) {
    return Cloned(node, MapLabel(node));
}

GoRootCvm* GoUnrollMaker::Clone(GoRootConcreteCvm* node) {
    return CloneExitRoot(node, "GoMakerBase::Clone(GoRootConcreteCvm *)");
}

GoRootCvm* GoUnrollMaker::Clone(GoRootExprConcreteCvm* node) {
    return CloneExpressionRoot(node, "GoMakerBase::Clone(GoRootExprConcreteCvm *)");
}

GoRootCvm* GoUnrollMaker::Clone(GoSwitchCvm* node) {
    GoExprCvm* value = CloneExpression(node);
    GoSwitchCvm* copy = GoCvm::NewSwitch(MapLabel(node->Table().DefaultLabel()), value);
    for (GoCaseLabel* label = node->Table().FirstAdded(); label; label = label->NextAdded())
        copy->AddCase(label->Value(), MapLabel(label->Target()));
    return Cloned(node, copy);
}

GoExprCvm* GoUnrollMaker::Clone(GoFCallCvm* node) {
    GoExprCvm* copy = GoMakerBase::Clone(node);
    if (GoCallCvm* call = copy ? copy->AsCall() : nullptr)
        call->SetInlineCall(InlineCall());
    return copy;
}

GoExprCvm* GoUnrollMaker::Clone(GoVCallCvm* node) {
    GoExprCvm* copy = GoMakerBase::Clone(node);
    if (GoCallCvm* call = copy ? copy->AsCall() : nullptr)
        call->SetInlineCall(InlineCall());
    return copy;
}

GoExprCvm* GoUnrollMaker::Clone(GoDependentStoreCvm*) {
    return CantClone("GoUnrollMaker::CloneDependentStore(GoDependentStoreCvm *)");
}

GoVar* GoUnrollMaker::AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress, bool* known,
                                 int32_t* offset) {
    GoVar* variable = old->Variable();
    bool renamed = false;
    if (variable && variable->Symbol() && variable->IsLocal())
        Renamed(variable->Instance(), &renamed);
    // A temporary that the copy replaces by a new one is renamed as well: the
    // access must name the variable its copied address reaches.
    if (variable && !variable->Symbol() && (variable->Tag() != 0 || inlining_))
        renamed = true;
    if (!renamed)
        return GoMakerBase::AccessInfo(old, newAddress, known, offset);
    return GoCvm::AddressInfo(newAddress, known, offset);
}

GoVar* GoUnrollMaker::InheritScope(GoVar* newVariable, GoVar* oldVariable) {
    if (!newVariable->Scope())
        newVariable->SetScope(oldVariable->Scope());
    return newVariable;
}

GoVar* GoUnrollMaker::CopyOfTemporary(GoVar* old) {
    if (old->Tag() == 0 && !inlining_)
        return old;
    auto it = cache_.find(old);
    if (it != cache_.end())
        return it->second;
    GoVarAddrCvm* address = NewTemporaryAddr(old->Type(), false);
    GoVar* copy = address->Variable();
    delete address;
    cache_.emplace(old, copy);
    return copy;
}

GoExprCvm* GoUnrollMaker::Clone(GoVarAddrCvm* node) {
    GoVar* old = node->Variable();
    GoVar* variable = old;
    if (old && old->Symbol()) {
        uint32_t instance = old->Instance();
        if (node->Local())
            instance = Renamed(instance, nullptr);
        variable = function_->VarTab().FindOrCreate(old->Symbol(), instance);
        if (auto* common = (variable ? variable->AsCommon() : nullptr))
            common->SetSecondType(old->Type());
        variable = InheritScope(variable, old);
    } else if (old) {
        variable = CopyOfTemporary(old);
    }
    return new GoVarAddrCvm(node->Type(), variable, nullptr, node->Symbol(), 0, node->Local(),
                            nullptr, nullptr);
}

GoRootCvm* GoUnrollMaker::Clone(GoSyncConcreteCvm* node) {
    if (node == trackedContinuation_ && node->Statement() && cloner_) {
        // The end of the inlined body whose start this maker copied.
        GoSyncInlineCallCvm* record = record_;
        GoSyncConcreteCvm* copy = GoCvm::NewSyncIn(cloner_->ContinuationStatement(), record);
        if (ownsCloner_)
            delete cloner_;
        cloner_ = nullptr;
        ownsCloner_ = false;
        trackedContinuation_ = nullptr;
        if (record)
            record->SetContinuation(copy);
        record_ = outerRecord_;
        outerRecord_ = nullptr;
        return Cloned(node, copy);
    }
    DiStatement* statement = MapStatement(node->Statement());
    if (!statement)
        return nullptr;
    return Cloned(node, GoCvm::NewSyncIn(statement, record_));
}

GoRootCvm* GoUnrollMaker::Clone(GoSyncInlineCallCvm* node) {
    DiStatement* statement = node->Statement();
    uint32_t first = node->FirstVariable();
    uint32_t last = node->LastVariable();
    if (!statement || !statement->InlinedCallPoint() || cloner_) {
        GoSyncInlineCallCvm* copy = GoCvm::NewInlineCallStart(MapStatement(statement), record_);
        if (statement && statement->InlinedCallPoint())
            copy->SetVariableRange(Renamed(first, nullptr), Renamed(last, nullptr));
        return Cloned(node, copy);
    }
    // The start of an inlined body inside an unrolled copy: a cloner of its
    // own renumbers the body's debug steps until its continuation is copied.
    uint32_t renamedFirst = Renamed(first, nullptr);
    cloner_ = DiStatementCloner::CloneForUnroll(statement, renamedFirst - first);
    ownsCloner_ = true;
    GoSyncInlineCallCvm* copy = GoCvm::NewInlineCallStart(cloner_->InlinedCallStatement(), nullptr);
    copy->SetVariableRange(renamedFirst, Renamed(last, nullptr));
    trackedContinuation_ = node->Continuation();
    outerRecord_ = record_;
    record_ = copy;
    return Cloned(node, copy);
}

// The inline cloner.

GoInlineCloner::GoInlineCloner(GoExprCvm* resultAddress, GoLabelCvm* continuation,
                               PaType* resultType, GoScopeMap* scopes, DiStatementCloner* cloner,
                               GoFunctionImpl* function, const std::vector<uint32_t>* renaming)
    : GoUnrollMaker(function, nullptr, renaming, cloner, 1), resultAddress_(resultAddress),
      continuation_(continuation), resultType_(resultType), scopes_(scopes) {
    if (resultAddress_) {
        // The result variable is never renamed.
        const GoCvm* node = resultAddress_;
        while (node && !node->AsVarAddr())
            node = node->Op1();
        if (const GoVarAddrCvm* address = node ? node->AsVarAddr() : nullptr) {
            if (GoVar* variable = address->Variable())
                VariableCache().emplace(variable, variable);
        }
    }
}

GoRootCvm* GoInlineCloner::Cloned(GoRootCvm* old, GoRootCvm* copy) {
    GoUnrollMaker::Cloned(old, copy);
    if (!copy || !scopes_)
        return copy;
    for (GoCvm* node = copy->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (GoIndExprCvm* access = node->AsIndExpr()) {
            GoScope* mapped = access->Scope() ? scopes_->Lookup(access->Scope()) : nullptr;
            if (mapped && mapped != access->Scope())
                access->SetScope(mapped);
        }
    }
    return copy;
}

GoLabelCvm* GoInlineCloner::MapLabel(GoLabelCvm* label) { return CopyOfLabel(labels_, label); }

GoVar* GoInlineCloner::AccessInfo(const GoIndExprCvm*, const GoExprCvm* newAddress, bool* known,
                                  int32_t* offset) {
    return GoCvm::AddressInfo(newAddress, known, offset);
}

GoRootCvm* GoInlineCloner::Clone(GoRootConcreteCvm* node) {
    if (node->Kind() != kExit) {
        GoCvm::Report("GoInlineCloner::Clone(GoRootConcreteCvm *)", "Should not happen");
        return nullptr;
    }
    return Cloned(node, GoCvm::NewGoto(continuation_));
}

GoRootCvm* GoInlineCloner::Clone(GoRootExprConcreteCvm* node) {
    if (node->Kind() != kReturnValue)
        return GoUnrollMaker::Clone(node);
    GoExprCvm* value = CloneExpression(node);
    if (!resultAddress_)
        return Cloned(node, GoCvm::NewExprStatement(value));
    GoExprCvm* address = resultAddress_->Clone(*this);
    return Cloned(
        node, GoCvm::NewExprStatement(GoCvm::NewStore(resultType_, address, value, nullptr, 0)));
}

GoExprCvm* GoInlineCloner::Clone(GoDependentLoadCvm*) {
    GoCvm::Report("GoInlineCloner::Clone(GoDependentLoadCvm *)", "Should not happen");
    return nullptr;
}

GoVar* GoInlineCloner::InheritScope(GoVar* newVariable, GoVar* oldVariable) {
    if (!newVariable->Scope()) {
        GoScope* scope = oldVariable->Scope();
        GoScope* mapped = scopes_ && scope ? scopes_->Lookup(scope) : nullptr;
        newVariable->SetScope(mapped ? mapped : scope);
    }
    return newVariable;
}

// The peel maker.

GoPeelMaker::GoPeelMaker(GoLabelCvm* oldLabel, GoLabelCvm* newLabel, GoFunctionImpl* function,
                         const std::vector<uint32_t>* renaming)
    : GoUnrollMaker(function, nullptr, renaming, nullptr, 0) {
    labels_.emplace(oldLabel, newLabel);
}

GoLabelCvm* GoPeelMaker::MapLabel(GoLabelCvm* label) { return CopyOfLabel(labels_, label); }
