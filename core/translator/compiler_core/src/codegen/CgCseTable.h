#pragma once

// The common-subexpression values of a function: for every temporary that the
// optimizer named for a common subexpression, whether its value is kept in the
// temporary (computed once, stored, loaded where needed) or recomputed at each
// place of use. The decision is revised after each register allocation, once
// it is known where the temporary lives.

#include "codegen/CgCseValue.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CgCvmForest;

class CgCseTable {
public:
    explicit CgCseTable(CgCvmForest& forest) : forest_(forest) {}
    // Every tree goes back to the optimizer's form before it is deleted.
    ~CgCseTable();
    CgCseTable(const CgCseTable&) = delete;
    CgCseTable& operator=(const CgCseTable&) = delete;

    // Of directly nested use nodes only the innermost stays.
    void Flatten();
    // The values in an order in which inner values come before the values
    // whose expressions hold them.
    void Collect();
    // Every value to memory: loads at the uses, stores at the definitions.
    void Materialize();
    // True when nothing changed.
    bool Decide(bool final);
    // A kept value in a register costs no more to spill than it saves.
    void AdjustAllocation();
    // Every value back to the optimizer's form.
    void Restore();

    const std::vector<std::unique_ptr<CgCseValue>>& Values() const { return values_; }

    // State values.
    enum : int32_t { kNew = 0, kKept = 1, kKeptInFrame = 2, kRecomputed = 3 };

private:
    // Keep, and whether the decision must be repeated.
    bool DecideValue(CgCseValue& value, bool final, bool& repeat);
    CgCseValue* ValueOf(CgVariableLocation* location);

    CgCvmForest& forest_;
    std::vector<std::unique_ptr<CgCseValue>> values_;
    // (inner, enclosing) by value serial.
    std::vector<std::pair<CgCseValue*, CgCseValue*>> enclosing_;
    // A lookup only; the values keep the order of the list.
    std::unordered_map<const CgVariableLocation*, CgCseValue*> byLocation_;
};
