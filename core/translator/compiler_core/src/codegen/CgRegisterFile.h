#pragma once

// The register classes as they are available in the function being
// allocated: the register table's classes less the registers the function
// may not use, with the resources given out by the last colour assignment.

#include "codegen/CgMatcherTables.h"

#include <cstdint>
#include <vector>

class CgRegisterFile {
public:
    CgRegisterFile(const CgMatcherTables& table, bool emptyClassesAllowed);

    int32_t ClassCount() const { return classCount_; }
    int32_t ResourceWords() const { return resourceWords_; }
    const CgMatcherTables& Table() const { return table_; }

    // The members of a class in table order, as register indexes.
    const std::vector<int32_t>& Members(int32_t registerClass) const;
    int32_t ClassSize(int32_t registerClass) const;

    // Adds the resources of register r to the unavailable mask.
    void MakeUnavailable(int32_t r);
    // Removes from every class each register whose resources meet the
    // unavailable mask; "No registers left in class" when a class becomes
    // empty and empty classes are not allowed.
    void UpdateClasses();

    const std::vector<uint32_t>& Unavailable() const { return unavailable_; }
    std::vector<uint32_t>& Used() { return used_; }

    // Resource-mask helpers over register indexes.
    const uint32_t* Resources(int32_t r) const;
    bool Meets(int32_t r, const std::vector<uint32_t>& mask) const;
    void AddTo(int32_t r, std::vector<uint32_t>& mask) const;

private:
    const CgMatcherTables& table_;
    int32_t classCount_;
    int32_t resourceWords_;
    bool emptyClassesAllowed_;
    std::vector<uint32_t> unavailable_;
    std::vector<uint32_t> used_;
    std::vector<std::vector<int32_t>> classes_;
};
