// Parameter moves at function entry: the copies of the incoming parameters
// into the variables the function body uses.
//
// Stand-in: the parameter statements stay as the factory made them, in their
// order, and no copy is propagated.

#include "codegen/CgCvmForest.h"
#include "codegen/CgStandIn.h"

void CgCvmForest::PropagateParameterCopies() {
    CgStandInNote("PropagateParameterCopies");
}

void CgCvmForest::SortParameterMoves() {
    CgStandInNote("SortParameterMoves");
}

void CgCvmForest::OrderParameterMoves() {
    CgStandInNote("OrderParameterMoves");
}

void CgCvmForest::ReplaceLocation(CgVariableLocation*, CgVariableLocation*) {
    CgStandInNote("ReplaceLocation");
}
