// The loop transformations the loop optimizer runs, each on one loop (or,
// for reassociation, on the whole function).

#pragma once

#include <cstdint>

#include "optimizer/loop/GoLoopIdiomMatcher.h"

class GoExprCvm;
class GoFunction;
class GoMaker;
struct GoInductionVariable;
class GoLoop;
class GoLoopInfo;
class GoLoopMaker;
class GoLoopOptimizerState;
class GoLoopScanResult;
class GoOptimizeSettings;
class GoTargetSettings;

class GoLoopSplitter {
public:
    GoLoopSplitter(GoTargetSettings& settings, GoFunction& function, GoLoopOptimizerState& state)
        : settings_(settings), function_(function), state_(state) {}
    void Split(GoLoop* loop);

private:
    GoTargetSettings& settings_;
    GoFunction& function_;
    GoLoopOptimizerState& state_;
};

class GoLoopRangeFolder {
public:
    static void Run(GoLoop* loop, GoLoopInfo* info, GoLoopOptimizerState& state);
};

void GoReassociateInvariants(GoFunction& function, GoLoopOptimizerState& state, GoLoop* top,
                             GoLoopScanResult& scan);
void GoUnrollLoop(GoLoop* loop, GoLoopInfo* info, GoFunction& function,
                  GoLoopOptimizerState& state);
void GoRunLoopClosedForm(GoLoop* loop, GoLoopInfo* info, GoFunction& function,
                         GoLoopScanResult& scan, GoLoopMaker& maker);

// Two nested count-down loops, the outer one only running the inner one,
// become one loop counting the product.
class GoLoopCollapse {
public:
    GoLoopCollapse(GoFunction& function, GoLoopOptimizerState& state);
    virtual ~GoLoopCollapse();
    GoLoopCollapse(const GoLoopCollapse&) = delete;
    GoLoopCollapse& operator=(const GoLoopCollapse&) = delete;
    // One outer loop per object.
    void Run(GoLoop* outer);

    struct Impl;

private:
    Impl* impl_;
};

// Loop-counter rewriting under switch 10.
class GoLoopCounterRewrite {
public:
    // Guard, latch and cast folding.
    static void SecondPhase(GoLoop* loop, GoLoopInfo* info, const GoOptimizeSettings& settings,
                            GoLoopMaker& maker, GoFunction& function, GoLoopOptimizerState& state);
    // New counters and the exit test as a count-down to 0.
    static void ThirdPhase(GoLoop* loop, GoLoopInfo* info, const GoOptimizeSettings& settings,
                           GoLoopMaker& maker, GoFunction& function, GoLoopOptimizerState& state,
                           GoLoopInfo* previous);
    // Splits an expression linear in the counter into a base and a constant
    // (value = base + constant, in the expression's type): constants under
    // additions, multiplications by constants and conversions that keep the
    // width move into the constant, and loads of the counter variable stay
    // in the base with their distance from the counter's value at the start
    // of the iteration. Null when a part cannot be followed; an operation
    // that no such expression holds is an internal error.
    static GoExprCvm* SplitConstant(GoExprCvm* expression, GoInductionVariable* counter,
                                    GoLoopInfo* info, GoMaker& maker, int64_t& constant);
};
