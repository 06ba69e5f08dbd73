// Jump threading in the last value-numbering run at the High level: tests
// whose outcome a dominating test or the incoming constants decide, and
// jumps into blocks that only branch again whose outcome is known at the
// jump. Decisions are collected as transformers while the trees are only
// read; the value-numbering entry applies them afterwards.

#pragma once

#include "optimizer/SsValue.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

class GoBasicBlock;
class GoCvm;
class GoExprCvm;
class GoFunction;
class GoJumpCvm;
class GoLabelCvm;
class GoSwitchTable;
class GoValueNumberImpl;
class PaType;

class GoValueNumberJumpTransformer {
public:
    virtual ~GoValueNumberJumpTransformer() = default;
    // Makes the decided change; gives the redirection made as (from, to),
    // or (0, 0) when no jump was redirected.
    virtual std::pair<uint32_t, uint32_t> Apply(uint32_t argument, uint8_t& changed,
                                                GoFunction& function) = 0;
};

// Puts the decided value in place of a condition.
class GoValueNumberJumpEvaluator : public GoValueNumberJumpTransformer {
public:
    GoValueNumberJumpEvaluator(GoExprCvm* condition, std::deque<GoCvm*>& replacedQueue,
                               GoValueNumberImpl& impl)
        : condition_(condition), replacedQueue_(replacedQueue), impl_(impl) {}
    std::pair<uint32_t, uint32_t> Apply(uint32_t argument, uint8_t& changed,
                                        GoFunction& function) override;

private:
    GoExprCvm* condition_;
    std::deque<GoCvm*>& replacedQueue_;
    GoValueNumberImpl& impl_;
};

// Sends a jump to the target of the branch it used to reach: the true
// target for argument 1, the false target for 0 (none after a switch).
class GoValueNumberJumpRedirector : public GoValueNumberJumpTransformer {
public:
    GoValueNumberJumpRedirector(GoJumpCvm* jump, GoLabelCvm* trueTarget, GoLabelCvm* falseTarget)
        : jump_(jump), trueTarget_(trueTarget), falseTarget_(falseTarget) {}
    std::pair<uint32_t, uint32_t> Apply(uint32_t argument, uint8_t& changed,
                                        GoFunction& function) override;
    GoJumpCvm* Jump() const { return jump_; }
    void SetFalseTarget(GoLabelCvm* target) { falseTarget_ = target; }

private:
    GoJumpCvm* jump_;
    GoLabelCvm* trueTarget_;
    GoLabelCvm* falseTarget_;
};

// Answers one question, a kind b, from the tests met on the way up the
// dominator tree, the nearest first.
class GoValueNumberTestCollector {
public:
    GoValueNumberTestCollector(GoValueNumberImpl& impl, int32_t kind, uint32_t a, uint32_t b,
                               PaType* type, const SsValue* bConstant,
                               std::unique_ptr<GoValueNumberJumpTransformer>& transformer);

    // Takes first kind second as holding. True when that decided the
    // question and the transformer was registered with the answer; else the
    // test is kept as a fact for the tests further up.
    bool Test(GoExprCvm* first, GoExprCvm* second, int32_t kind);
    // The test that holds when the given one does not.
    static int32_t Inverse(int32_t kind);

private:
    // 1 or 0 when the known test decides the question, else -1.
    int Decide(uint32_t x, uint32_t y, int32_t kind, GoExprCvm* second);
    int DecideByRange(int32_t kind, GoExprCvm* second);
    bool Holds(uint32_t x, uint32_t y, int32_t kind) const {
        return facts_.count(std::make_tuple(x, y, kind)) != 0;
    }

    std::set<std::tuple<uint32_t, uint32_t, int32_t>> facts_;
    int32_t kind_;
    uint32_t a_;
    uint32_t b_;
    PaType* type_;
    std::optional<SsValue> bConstant_;
    GoValueNumberImpl& impl_;
    std::optional<SsValue> lower_;
    std::optional<SsValue> upper_;
    std::unique_ptr<GoValueNumberJumpTransformer>& transformer_;
};

// At most one entry edge comes from outside the loop the block may head.
bool GoSingleForwardEntry(GoBasicBlock* block);
// The label a switch table sends the value to.
GoLabelCvm* GoCaseTarget(const SsValue& value, const GoSwitchTable& table);
