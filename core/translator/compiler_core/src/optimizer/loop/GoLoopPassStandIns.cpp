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

void GoReassociateInvariants(GoFunction&, GoLoopOptimizerState&, GoLoop*, GoLoopScanResult&) {}

void GoUnrollLoop(GoLoop*, GoLoopInfo*, GoFunction&, GoLoopOptimizerState&) {}

void GoRunLoopClosedForm(GoLoop*, GoLoopInfo*, GoFunction&, GoLoopScanResult&, GoLoopMaker&) {}

void GoLoopCollapse::Run(GoLoop*) {
    (void)function_;
    (void)state_;
}
