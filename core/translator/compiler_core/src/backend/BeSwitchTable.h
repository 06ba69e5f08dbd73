#pragma once
// Stand-in: the back end's abstract switch table with the reads that the
// instruction graph's switch nodes make, until the code generator's switch
// tables are built. Case i's target is a label node of the trees; the last
// entry of a graph's table is the default.

#include <cstdint>

class CgLabelCvm;
class SsValue;

class BeSwitchTable {
public:
    virtual ~BeSwitchTable() = default;
    // The number of cases.
    virtual uint64_t CaseCount() const = 0;
    virtual CgLabelCvm* CaseTarget(uint64_t index) const = 0;
    virtual CgLabelCvm* DefaultTarget() const = 0;
    virtual const SsValue& CaseValueRef(uint64_t index) const = 0;
};
