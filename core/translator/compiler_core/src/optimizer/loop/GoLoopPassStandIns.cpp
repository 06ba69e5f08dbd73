// Stand-ins of the loop transformations that are not built yet: each
// leaves the function as it is.

#include "optimizer/loop/GoLoopPasses.h"

void GoLoopSplitter::Split(GoLoop*) {
    (void)settings_;
    (void)function_;
    (void)state_;
}

bool GoLoopIdiomMatcher::Run(GoLoopInfo*, GoLoopOptimizerState&, GoLoopMaker&) {
    return false;
}

void GoLoopRangeFolder::Run(GoLoop*, GoLoopInfo*, GoLoopOptimizerState&) {}

void GoUnrollLoop(GoLoop*, GoLoopInfo*, GoFunction&, GoLoopOptimizerState&) {}

