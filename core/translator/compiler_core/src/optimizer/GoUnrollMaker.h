#pragma once

// Makers that copy code within a function or into a call site: unrolled and
// peeled loop bodies and inlined functions. Their copies get their own
// instances of local variables, their own temporaries, fresh inline-call
// records with renumbered variables and copied debug statements; an inlined
// body also gets its own labels, and its exits and returned values become
// jumps to the continuation label and stores into the result variable.

#include "optimizer/GoMaker.h"

#include <map>
#include <vector>

class GoScopeMap;

class GoUnrollMaker : public GoMakerBase {
public:
    GoUnrollMaker(GoFunctionImpl* function, GoBasicBlock* targetBlock,
                  const std::vector<uint32_t>* renaming, DiStatementCloner* cloner,
                  uint8_t inlining);
    ~GoUnrollMaker() override;
    // A maker for one unrolled copy whose roots go to the target block.
    static GoUnrollMaker* Create(GoFunctionImpl* function, GoBasicBlock* targetBlock,
                                 const std::vector<uint32_t>* renaming);

    bool AllowRootCloning(bool) override { return true; }
    void SetInlineCall(GoSyncInlineCallCvm* record) override { record_ = record; }
    GoFunctionImpl* Function() const override { return function_; }
    GoSyncInlineCallCvm* InlineCall() const override { return record_; }
    DiStatementCloner* StatementCloner() const override { return cloner_; }

    using GoMakerBase::Clone;
    GoRootCvm* Clone(GoLabelCvm* node) override;
    GoRootCvm* Clone(GoRootConcreteCvm* node) override;
    GoRootCvm* Clone(GoRootExprConcreteCvm* node) override;
    GoRootCvm* Clone(GoSwitchCvm* node) override;
    GoExprCvm* Clone(GoFCallCvm* node) override;
    GoExprCvm* Clone(GoVCallCvm* node) override;
    GoExprCvm* Clone(GoDependentStoreCvm* node) override;
    GoExprCvm* Clone(GoVarAddrCvm* node) override;
    GoRootCvm* Clone(GoSyncConcreteCvm* node) override;
    GoRootCvm* Clone(GoSyncInlineCallCvm* node) override;

    GoVar* AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress, bool* known,
                      int32_t* offset) override;
    GoRootCvm* Cloned(GoRootCvm* old, GoRootCvm* copy) override;
    GoLabelCvm* MapLabel(GoLabelCvm* label) override { return label; }

    // Gives the new variable the old one's scope when it has none.
    virtual GoVar* InheritScope(GoVar* newVariable, GoVar* oldVariable);

protected:
    // The instance an automatic variable's copy uses; `renamed` tells whether
    // the renaming vector covers it.
    uint32_t Renamed(uint32_t instance, bool* renamed) const;
    // The copy of a temporary: itself, or one new temporary per old one.
    GoVar* CopyOfTemporary(GoVar* old);
    std::map<GoVar*, GoVar*>& VariableCache() { return cache_; }

private:
    GoFunctionImpl* function_;
    GoSyncInlineCallCvm* record_ = nullptr;
    DiStatementCloner* cloner_;
    bool ownsCloner_ = false;
    GoBasicBlock* targetBlock_;
    GoSyncCvm* trackedContinuation_ = nullptr;
    GoSyncInlineCallCvm* outerRecord_ = nullptr;
    const std::vector<uint32_t>* renaming_;
    uint8_t inlining_;
    std::map<GoVar*, GoVar*> cache_;
};

// Copies a called function's body into a call site.
class GoInlineCloner : public GoUnrollMaker {
public:
    GoInlineCloner(GoExprCvm* resultAddress, GoLabelCvm* continuation, PaType* resultType,
                   GoScopeMap* scopes, DiStatementCloner* cloner, GoFunctionImpl* function,
                   const std::vector<uint32_t>* renaming);
    ~GoInlineCloner() override = default;

    using GoUnrollMaker::Clone;
    GoRootCvm* Clone(GoRootConcreteCvm* node) override;
    GoRootCvm* Clone(GoRootExprConcreteCvm* node) override;
    GoExprCvm* Clone(GoDependentLoadCvm* node) override;

    GoVar* AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress, bool* known,
                      int32_t* offset) override;
    GoRootCvm* Cloned(GoRootCvm* old, GoRootCvm* copy) override;
    GoLabelCvm* MapLabel(GoLabelCvm* label) override;
    GoVar* InheritScope(GoVar* newVariable, GoVar* oldVariable) override;

private:
    GoExprCvm* resultAddress_;
    GoLabelCvm* continuation_;
    PaType* resultType_;
    GoScopeMap* scopes_;
    std::map<GoLabelCvm*, GoLabelCvm*> labels_;
};

// Copies a loop body for peeling: the loop's label becomes a new one, and
// every other label of the body gets a copy on first use.
class GoPeelMaker : public GoUnrollMaker {
public:
    GoPeelMaker(GoLabelCvm* oldLabel, GoLabelCvm* newLabel, GoFunctionImpl* function,
                const std::vector<uint32_t>* renaming);
    ~GoPeelMaker() override = default;

    GoLabelCvm* MapLabel(GoLabelCvm* label) override;

private:
    std::map<GoLabelCvm*, GoLabelCvm*> labels_;
};
