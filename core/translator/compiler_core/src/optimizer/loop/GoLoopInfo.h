// What the loop transformations ask about one loop: its exits, invariance
// and counter-linearity of expressions, how often it runs (a constant trip
// count, an upper bound or a trip-count expression), whether its test holds
// on entry, and value ranges. Built for every loop at the start of every
// loop-optimizer step from that step's loop scan.

#pragma once

#include "optimizer/SsValue.h"
#include "optimizer/loop/GoLoopCounter.h"
#include "util/GeBitVector.h"

#include <map>
#include <optional>
#include <tuple>
#include <utility>

class GoBasicBlock;
class GoConstEval;
class GoCvm;
class GoDataFlow;
class GoExprCvm;
class GoFunction;
class GoJumpCvm;
class GoLoop;
class GoLoopScanResult;
class GoMaker;
class GoRootCvm;
class GoVar;
struct GoInvarianceEntry;

class GoLoopInfo {
public:
    virtual ~GoLoopInfo() = default;

    virtual void Analyze(GoLoop* loop) = 0;
    virtual uint32_t ExitCount() const = 0;
    virtual const SsValue* TripCount() const = 0;
    virtual const SsValue* TripBound() const = 0;
    virtual void LimitTripBound(uint64_t n) = 0;
    // A clone of the trip-count expression when the loop has one exit.
    virtual GoExprCvm* CloneTripCountExpr(GoMaker& maker) const = 0;
    virtual GoExprCvm* CloneEntryCondition(GoMaker& maker) const = 0;
    virtual bool HasSingleCountedExit() const = 0;
    // The unsigned type in which trip counts are expressed.
    virtual PaType* CounterType() const = 0;
    // The loop's test holds when it is entered.
    virtual bool IsCounted() const = 0;
    virtual bool IsInvariant(const GoExprCvm* expression) const = 0;
    virtual const GoInvarianceEntry* InvariantDefinition(const GoExprCvm* expression) const = 0;
    virtual bool IsCounterLinear(const GoExprCvm* expression, GoLoopCounterInfo& info,
                                 int mode) = 0;
    virtual bool IsCounterExpression(const GoExprCvm* expression) = 0;
    virtual bool IsCounterLoad(const GoCvm* node) = 0;
    virtual bool IsCounterUsable(const GoLoopCounterInfo& info) const = 0;
    virtual bool EndsInExitTest(const GoBasicBlock* block) const = 0;
    virtual bool IsExitJump(const GoRootCvm* jump) const = 0;
    virtual bool IsInnermost() const = 0;
    virtual GoBasicBlock* Header() const = 0;
    virtual bool IsLoopLocal(const GoVar* variable) const = 0;
    virtual uint32_t NestDepth() const = 0;
    virtual void SetNestDepth(uint32_t depth) = 0;
    virtual GoConstEval& ConstantMaker() = 0;
    virtual void SetCounted() = 0;
    // The counter's last value inside the loop; null when unknown.
    virtual const int64_t* LastCounterValue() const = 0;
    virtual GoLoop* Loop() const = 0;
    virtual GoLoopScanResult* Scan() const = 0;
    // The analysed exit jump and its counter; null without a trip count.
    virtual GoJumpCvm* ExitJump() const = 0;
    virtual GoInductionVariable* ExitCounter() const = 0;
};

// The exit test as the analysis read it.
struct GoLoopExitTest {
    GoJumpCvm* jump = nullptr;
    GoLoopCounterInfo counter;
    GoExprCvm* bound = nullptr;
    // The comparison that keeps the loop going.
    int32_t stayKind = 0;
    // 0: counter compared with bound; 1: bound compared with counter.
    int side = 0;
};

class GoLoopInfoImpl : public GoLoopInfo {
public:
    GoLoopInfoImpl(GoLoopScanResult* scan, GoLoop* loop, GoFunction& function,
                   GoLoopInfo* parent);
    ~GoLoopInfoImpl() override;

    void Analyze(GoLoop* loop) override;
    uint32_t ExitCount() const override { return exitCount_; }
    const SsValue* TripCount() const override { return tripCount_ ? &*tripCount_ : nullptr; }
    const SsValue* TripBound() const override { return tripBound_ ? &*tripBound_ : nullptr; }
    void LimitTripBound(uint64_t n) override;
    GoExprCvm* CloneTripCountExpr(GoMaker& maker) const override;
    GoExprCvm* CloneEntryCondition(GoMaker& maker) const override;
    bool HasSingleCountedExit() const override { return exitCount_ == 1 && counted_; }
    PaType* CounterType() const override { return tripType_; }
    bool IsCounted() const override { return entered_ != 0; }
    bool IsInvariant(const GoExprCvm* expression) const override;
    const GoInvarianceEntry* InvariantDefinition(const GoExprCvm* expression) const override;
    bool IsCounterLinear(const GoExprCvm* expression, GoLoopCounterInfo& info, int mode) override;
    bool IsCounterExpression(const GoExprCvm* expression) override;
    bool IsCounterLoad(const GoCvm* node) override;
    bool IsCounterUsable(const GoLoopCounterInfo& info) const override;
    bool EndsInExitTest(const GoBasicBlock* block) const override;
    bool IsExitJump(const GoRootCvm* jump) const override;
    bool IsInnermost() const override;
    GoBasicBlock* Header() const override;
    bool IsLoopLocal(const GoVar* variable) const override;
    uint32_t NestDepth() const override { return nestDepth_; }
    void SetNestDepth(uint32_t depth) override { nestDepth_ = depth; }
    GoConstEval& ConstantMaker() override { return *constEval_; }
    void SetCounted() override { entered_ = 1; }
    const int64_t* LastCounterValue() const override {
        return lastValue_ ? &*lastValue_ : nullptr;
    }
    GoLoop* Loop() const override { return loop_; }
    GoLoopScanResult* Scan() const override { return scan_; }
    GoJumpCvm* ExitJump() const override { return counted_ ? exitJump_ : nullptr; }
    GoInductionVariable* ExitCounter() const override { return counted_ ? exitCounter_ : nullptr; }

    // The trip count in 64 bits; false when there is none.
    bool TripCountValue(uint64_t& out) const;
    // The value range of the expression inside the loop, in the type.
    void ValueRange(const GoExprCvm* expression, int64_t& min, int64_t& max, PaType* type,
                    bool refine) const;

private:
    bool AnalyzeExitTest(GoLoopExitTest& record, bool leavesOnTrue);
    void FindTripCount(GoLoopExitTest& record);
    bool EntryGuardHolds(const GoJumpCvm* headerJump, bool leavesOnTrue) const;
    void SetTripCount(uint64_t count, PaType* type);
    void SetTripBound(uint64_t bound, PaType* type);
    void DropExpressions();

    GoLoopScanResult* scan_;
    GoLoop* loop_;
    GoFunction& function_;
    GoLoopInfo* parent_;
    GoDataFlow* flow_;
    GoConstEval* constEval_;
    uint32_t exitCount_ = 0;
    GeBitVector loopLocal_;
    uint8_t entered_ = 0;
    uint8_t counted_ = 0;
    std::optional<SsValue> tripCount_;
    std::optional<SsValue> tripBound_;
    PaType* tripType_ = nullptr;
    GoExprCvm* tripExpression_ = nullptr;
    GoExprCvm* entryCondition_ = nullptr;
    std::optional<int64_t> compensatedBound_;
    std::optional<int64_t> lastValue_;
    uint32_t nestDepth_ = 0;
    GoJumpCvm* exitJump_ = nullptr;
    GoInductionVariable* exitCounter_ = nullptr;
};
