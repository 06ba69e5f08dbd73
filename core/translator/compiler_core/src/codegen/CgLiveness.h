#pragma once

// The liveness of locations: the locations live at each block's entry, and on
// every variable reference whether it writes the whole variable and whether
// the value dies there.
//
// Stand-in: every live-in set stays empty and the reference flags stay clear.

class CgCvmForest;
class CgLocationSetLookup;

class CgLiveness {
public:
    static void ComputeLiveness(CgCvmForest& forest, const CgLocationSetLookup& lookup);
};
