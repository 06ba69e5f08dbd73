#pragma once

// The common-subexpression values of a function: for every temporary that the
// optimizer named for a common subexpression, whether its value is kept in the
// temporary or recomputed where it is used.
//
// Stand-in: no values are collected yet; every decision is stable at once,
// and the trees keep the optimizer's form.

class CgCvmForest;

class CgCseTable {
public:
    explicit CgCseTable(CgCvmForest& forest) : forest_(forest) {}

    void Flatten();
    void Collect();
    void Materialize();
    // True when nothing changed.
    bool Decide(bool final);
    void AdjustAllocation();
    void Restore();

private:
    CgCvmForest& forest_;
};
