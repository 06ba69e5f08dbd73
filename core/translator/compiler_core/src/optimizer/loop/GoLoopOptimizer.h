// The loop optimizer of a function: a small state machine stepped by the
// function's second phase until it has finished. Each step rescans the
// loops, rebuilds their information and runs the transformations of the
// current phase, innermost loops first; a step that changed the function
// returns early so that the driver can clean up before the next one. After
// the last step the driver collapses nested loops.
//
// Phases: 1 created; 2 first phase (splitting), 3 with a change; 4 second
// phase (idioms, range folding, counters, reassociation, unrolling), 5 with
// a change; 6 third phase (counters, loop elimination, entry past the
// header's test); 0 invalid.

#pragma once

#include <cstdint>
#include <memory>

class GoBasicBlock;
class GoCvm;
class GoFunction;
class GoJumpCvm;
class GoLabelCvm;
class GoLoop;
class GoRootCvm;

class GoLoopOptimizerState {
public:
    explicit GoLoopOptimizerState(GoFunction& function);
    ~GoLoopOptimizerState();
    GoLoopOptimizerState(const GoLoopOptimizerState&) = delete;
    GoLoopOptimizerState& operator=(const GoLoopOptimizerState&) = delete;

    // One step; true when the driver must clean up and call again.
    bool Optimize();
    // Event 0 next, 1 changed, 2 invalid; a transition to 0 is an internal
    // error.
    void Event(int32_t event);
    // Marks the flows stale and sends event 1.
    void Changed();
    void RetargetJump(GoJumpCvm* jump, GoLabelCvm* label);
    // Loop collapsing over every loop with exactly one inner loop.
    void CollapseLoops();
    int32_t Phase() const { return *phase_; }
    GoFunction& Function() const { return function_; }

    // The protection mark of a block that a loop transformation keeps apart
    // for the later steps; cleared when the loop optimizer has finished.
    static constexpr uint8_t kKeptBlock = 2;

    // The last root of the header's only predecessor outside the loop; null
    // when there are several or that predecessor ends in a two-way branch.
    static GoRootCvm* PreheaderExit(GoBasicBlock* header);
    // Unlinked trees stay alive until the end of the step.
    static void DeferDelete(GoCvm* node);
    static void FlushDeferred();

private:
    // Enters the loop past the header's test when the loop is known to be
    // entered.
    void SkipHeaderTest(GoLoop* loop);
    bool Finish(bool again);

    GoFunction& function_;
    std::unique_ptr<int32_t> phase_;
};
