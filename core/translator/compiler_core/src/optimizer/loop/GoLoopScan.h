// The loop scan: one walk over a function with the reaching definitions at
// the start of every loop-optimizer step. It records, for every load, the
// outermost loop in which its value cannot change (the invariance table),
// and finds the basic induction variables of every loop, header phis that
// grow by the same constant on every back edge, together with the loads
// whose value is a linear function of one (the induction table).

#pragma once

#include "optimizer/loop/GoLoopCounter.h"
#include "optimizer/loop/GoReachingDef.h"

#include <memory>
#include <unordered_map>
#include <vector>

class GoCvm;
class GoExprCvm;
class GoFunction;
class GoLoop;
class GoPhiCvm;

struct GoInvarianceEntry {
    GoLoop* loop = nullptr;
    GoRootCvm* definition = nullptr;
    GoRootCvm* clobber = nullptr;
};

class GoInvarianceTable {
public:
    explicit GoInvarianceTable(GoLoop* top) : top_(top) {}

    GoLoop* Top() const { return top_; }
    // The outermost loop in which the expression's value cannot change;
    // null when there is none.
    GoLoop* InvarianceLoop(const GoExprCvm* expression) const;
    const GoInvarianceEntry* Find(const GoCvm* load) const;
    void Record(const GoCvm* load, const GoInvarianceEntry& entry) { entries_[load] = entry; }

private:
    GoLoop* top_;
    // Only looked up, never walked.
    std::unordered_map<const GoCvm*, GoInvarianceEntry> entries_;
};

class GoInductionTable {
public:
    explicit GoInductionTable(const GoInvarianceTable& invariance) : invariance_(invariance) {}

    GoInductionVariable* CounterOf(const GoPhiCvm* phi) const;
    GoInductionVariable* MakeCounter(GoPhiCvm* phi, GoLoop* loop, uint32_t sequence);
    void Describe(const GoCvm* load, const GoLoopCounterInfo& info) { descriptions_[load] = info; }
    const GoLoopCounterInfo* DescriptionOf(const GoCvm* load) const;
    // The expression as multiplier x counter + offset; false when it is none.
    bool Linearize(const GoExprCvm* expression, GoLoopCounterInfo& out) const;
    // Describes every node of the expression that is linear in a counter.
    void DescribeAll(const GoExprCvm* expression,
                     std::unordered_map<const GoCvm*, GoLoopCounterInfo>& out) const;
    // The counters in the order they were made.
    const std::vector<std::unique_ptr<GoInductionVariable>>& Counters() const { return counters_; }

private:
    const GoInvarianceTable& invariance_;
    std::vector<std::unique_ptr<GoInductionVariable>> counters_;
    // Only looked up, never walked.
    std::unordered_map<const GoPhiCvm*, GoInductionVariable*> byPhi_;
    std::unordered_map<const GoCvm*, GoLoopCounterInfo> descriptions_;
};

class GoLoopScanResult {
public:
    GoLoopScanResult() = default;
    virtual ~GoLoopScanResult();

    // Scans the function; its flows must be current.
    void Run(GoFunction& function);

    GoLoop* InvarianceLoop(const GoExprCvm* expression) const;
    // The definition and clobber recorded for a load; null when none.
    const GoInvarianceEntry* InvariantDefinition(const GoCvm* load) const;
    // The counter's loop when the expression is linear in a counter; the
    // description goes to out. A description that is exact only for some
    // counter values is refused unless the counter's range stays inside.
    GoLoop* CounterLoop(const GoExprCvm* expression, GoLoopCounterInfo& out,
                        bool narrowingCheck) const;
    // Every node of the expression that is linear in a counter of the loop.
    void DescribeAll(const GoExprCvm* expression, const GoLoop* loop,
                     std::unordered_map<const GoCvm*, GoLoopCounterInfo>& out) const;
    GoInductionTable* Induction() const { return induction_.get(); }
    GoInvarianceTable* Invariance() const { return invariance_.get(); }

    // Gives a copy of a load what the scan recorded for the original.
    virtual void CopyNodeState(const GoCvm* old, const GoCvm* copy);

    // The sequence counter of the induction variables; reset every step.
    static uint32_t& Sequence();

private:
    std::unique_ptr<GoInvarianceTable> invariance_;
    std::unique_ptr<GoInductionTable> induction_;
};

class GoLoopScan : public GoReachingDef {
public:
    GoLoopScan(GoDataFlow& flow, uint32_t count, GoLoop* top, GoInvarianceTable& invariance,
               GoInductionTable& induction);

    void BeginBlock(GoBasicBlock* block) override;
    void Visit(GoRootCvm* root) override;

private:
    void VisitPhi(GoPhiCvm* phi);
    void VisitLoad(GoExprCvm* load);
    bool QualifiesAsInitializer(GoRootCvm* root);

    GoBasicBlock* block_ = nullptr;
    GoLoop* loop_ = nullptr;
    GoLoop* top_;
    GoInvarianceTable& invariance_;
    GoInductionTable& induction_;
};
