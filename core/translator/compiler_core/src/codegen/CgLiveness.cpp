// Stand-in of the liveness of locations (see the header).

#include "codegen/CgLiveness.h"

#include "codegen/CgStandIn.h"

void CgLiveness::ComputeLiveness(CgCvmForest&, const CgLocationSetLookup&) {
    CgStandInNote("CgLiveness::ComputeLiveness");
}
