// Stand-ins of the loop transformations that are not built yet: each
// leaves the function as it is.

#include "optimizer/loop/GoLoopPasses.h"

bool GoLoopIdiomMatcher::Run(GoLoopInfo*, GoLoopOptimizerState&, GoLoopMaker&) {
    return false;
}

void GoReassociateInvariants(GoFunction&, GoLoopOptimizerState&, GoLoop*, GoLoopScanResult&) {}

void GoRunLoopClosedForm(GoLoop*, GoLoopInfo*, GoFunction&, GoLoopScanResult&, GoLoopMaker&) {}

void GoLoopCollapse::Run(GoLoop*) {
    (void)function_;
    (void)state_;
}
