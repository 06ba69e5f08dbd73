// Stand-ins of the loop transformations that are not built yet: each
// leaves the function as it is.

#include "optimizer/loop/GoLoopPasses.h"

bool GoLoopIdiomMatcher::Run(GoLoopInfo*, GoLoopOptimizerState&, GoLoopMaker&) {
    return false;
}
