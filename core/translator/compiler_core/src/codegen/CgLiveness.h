#pragma once

// The liveness of locations: the locations live at each block's entry, and on
// every variable reference whether it writes the whole variable (FlagA) and
// whether the value dies there (FlagB). Locations are numbered by their
// variable-table index, so every set is a bit vector.

class CgCvm;
class CgCvmForest;
class CgLocationSetLookup;

class CgLiveness {
public:
    // Fills every block's live-in set and the flags of every variable
    // reference; called once per pass of Generate.
    static void ComputeLiveness(CgCvmForest& forest, const CgLocationSetLookup& lookup);

    // The tree's nodes in evaluation order: FirstEvaluated(root), then
    // NextEvaluated until null.
    static CgCvm* FirstEvaluated(CgCvm* node);
    static CgCvm* NextEvaluated(CgCvm* node);
};
