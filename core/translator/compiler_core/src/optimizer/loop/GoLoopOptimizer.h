// The loop optimizer of a function: stepped by the function's second phase
// until it has finished, then it collapses nested loops.
//
// Stand-in: it has nothing to do; each call is recorded in the pass log.

#pragma once

class GoFunction;

class GoLoopOptimizerState {
public:
    explicit GoLoopOptimizerState(GoFunction& function);

    // One step; true when the driver must clean up and call again.
    bool Optimize();
    // Loop collapsing over every loop with exactly one inner loop.
    void CollapseLoops();

private:
    GoFunction& function_;
};
