// Stand-in: the loop optimizer changes nothing and records its calls.

#include "optimizer/loop/GoLoopOptimizer.h"

#include "optimizer/GoPassLog.h"

GoLoopOptimizerState::GoLoopOptimizerState(GoFunction& function) : function_(function) {
    GoPassLogAdd("GoLoopOptimizerState::GoLoopOptimizerState");
}

bool GoLoopOptimizerState::Optimize() {
    GoPassLogAdd("GoLoopOptimizerState::Optimize");
    return false;
}

void GoLoopOptimizerState::CollapseLoops() {
    GoPassLogAdd("GoLoopOptimizerState::CollapseLoops");
}
