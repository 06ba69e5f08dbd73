// The data flow of a function: per block the variables it uses before
// defining them, may define and defines before any use, the variables dead
// at its end (a must-dead analysis: dead when no path reads the variable
// before writing it), the phis at its start, and the variables a memory
// access or a call may touch. Computing it also records the function's
// side-effect summary for the calls in later functions.

#pragma once

#include "optimizer/GoCallEffects.h"
#include "optimizer/GoCtrlFlow.h"
#include "util/GeBitVector.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class GoCvm;
class GoFunctionImpl;
class GoIndExprCvm;
class GoPhiCvm;
class PaType;

class GoDataFlow {
public:
    using BlockSets = GoBlockData<GeBitVector>;
    using PhiLists = GoBlockData<std::vector<GoPhiCvm*>>;

    virtual ~GoDataFlow() = default;
    virtual void Compute() = 0;
    // The variables that outlive the function.
    virtual const GeBitVector& OutlivingSet() const = 0;
    // The variables that a memory access may touch by its scope (and type).
    virtual void AccessSet(GeBitVector& out, const GoIndExprCvm* access) = 0;
    // The variables a call (null: inline assembler) may read and write;
    // whether it counts as a call with unknown effects.
    virtual void NodeEffects(const GoCvm* node, GeBitVector& uses, GeBitVector& defs,
                             bool& unknown) = 0;
    // The indirect variables and the parts of other variables.
    virtual const GeBitVector& ExcludedSet() = 0;
    virtual const PhiLists& Phis() const = 0;
    virtual const BlockSets& DefSets() const = 0;
    virtual const BlockSets& UseSets() const = 0;
    // Dead at the end of each block.
    virtual const BlockSets& DeadSets() const = 0;
    virtual void DeadAtStart(GeBitVector& out, const GoBasicBlock* block) const = 0;
    virtual bool IsDeadAtStart(const GoBasicBlock* block, uint32_t variable) const = 0;
    virtual bool IsDeadAtStartNode(const GoBasicBlock* block, const GoIndExprCvm* node) const = 0;
    virtual bool IsDeadAtEnd(const GoBasicBlock* block, uint32_t variable) const = 0;
    virtual bool IsDeadAtEndNode(const GoBasicBlock* block, const GoIndExprCvm* node) const = 0;
};

class GoDataFlowImpl : public GoDataFlow {
public:
    // Over the function's current control flow and the process-wide map of
    // side-effect summaries.
    GoDataFlowImpl(GoFunctionImpl& function, GoSideEffectSummaryMap& summaries);
    ~GoDataFlowImpl() override;

    void Compute() override;
    const GeBitVector& OutlivingSet() const override { return outliving_; }
    void AccessSet(GeBitVector& out, const GoIndExprCvm* access) override;
    void NodeEffects(const GoCvm* node, GeBitVector& uses, GeBitVector& defs,
                     bool& unknown) override;
    const GeBitVector& ExcludedSet() override;
    const PhiLists& Phis() const override { return phis_; }
    const BlockSets& DefSets() const override { return def_; }
    const BlockSets& UseSets() const override { return use_; }
    const BlockSets& DeadSets() const override { return dead_; }
    void DeadAtStart(GeBitVector& out, const GoBasicBlock* block) const override;
    bool IsDeadAtStart(const GoBasicBlock* block, uint32_t variable) const override;
    bool IsDeadAtStartNode(const GoBasicBlock* block, const GoIndExprCvm* node) const override;
    bool IsDeadAtEnd(const GoBasicBlock* block, uint32_t variable) const override;
    bool IsDeadAtEndNode(const GoBasicBlock* block, const GoIndExprCvm* node) const override;

    // Variables defined before any use in each block.
    const BlockSets& KillSets() const { return kill_; }

private:
    // Steps of Compute after the variables are numbered: block sets,
    // summary, dead sets, phis.
    void Solve();
    void BuildBlockSets();
    void UpdateSummary();
    void SolveDeadSets();
    void PlacePhis();
    void DeletePhis();
    // Adds the set to the block's definitions, without read-only globals.
    void AddDefinitions(GeBitVector& defs, const GeBitVector& set) const;
    const GeBitVector& TypeFilteredSet(PaType* type);

    GoFunctionImpl& function_;
    GeBitVector outliving_;
    std::unique_ptr<GoCallEffects> callEffects_;
    // Only looked up, never walked.
    std::map<const PaType*, GeBitVector> typeCache_;
    // Per variable number: its type and that type without arrays.
    std::vector<std::pair<PaType*, PaType*>> strippedTypes_;
    BlockSets use_;
    BlockSets def_;
    BlockSets kill_;
    BlockSets dead_;
    PhiLists phis_;
    uint32_t blockCount_;
    bool aboveLow_;
    bool high_;
    // Switch 23; the variable analysis clears it when the function casts
    // between pointers to unrelated types.
    uint8_t typeBased_;
    GoSideEffectSummaryMap& summaries_;

    // Gathered by BuildBlockSets.
    GeBitVector readOnlyGlobals_;
    GoSideEffectSummary gathered_;
    std::vector<PaSymbol*> callees_;
};
