#pragma once
// Stand-in: the back end's abstract switch table carries only its case count
// until the switch tables of the code generator are built.

#include <cstdint>

class BeSwitchTable {
public:
    virtual ~BeSwitchTable() = default;
    // The number of cases.
    virtual uint64_t CaseCount() const = 0;
};
