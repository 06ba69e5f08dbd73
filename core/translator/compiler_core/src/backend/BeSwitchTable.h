#pragma once

// The back end's abstract switch table: the case values and target labels of
// one switch statement, and the insertion interface through which the tree
// factory's caller fills it. The code generator's switch table implements
// both (codegen/CgFunctionInfo.h).

#include <cstdint>

class CgCvm;
class EbkLabel;
class SsValue;

class BeSwitchTable {
public:
    virtual ~BeSwitchTable() = default;
    // The number of cases (the default not counted).
    virtual uint64_t CaseCount() const = 0;
    // The label node of case i; null after "index out of range".
    virtual CgCvm* CaseTarget(uint64_t index) const = 0;
    // The default's label node, or null.
    virtual CgCvm* DefaultTarget() const = 0;
    // Copies the value of case i.
    virtual void CaseValue(uint64_t index, SsValue& value) const = 0;
    virtual const SsValue& CaseValueRef(uint64_t index) const = 0;

    // The labels of the target of case i and of the default; null when there
    // is no such target.
    EbkLabel* CaseLabel(uint64_t index) const;
    EbkLabel* DefaultLabel() const;
};

class BeSwitchTableInsert {
public:
    virtual ~BeSwitchTableInsert() = default;
    // Appends a case; answers the new number of cases.
    virtual uint64_t InsertCase(CgCvm* target, const SsValue& value) = 0;
    virtual void InsertDefault(CgCvm* target) = 0;
};
