#pragma once

// Links from control transfers to labels, so that a label knows every jump and
// switch-table entry that targets it; and the case table of a switch, kept in
// descending order of the case values.

#include "optimizer/SsValue.h"

#include <cstdint>

class GoCvm;
class GoFunction;
class GoLabelCvm;
class GoSwitchCvm;
class PaType;

// A member of a circular doubly linked list; alone it is linked to itself.
class GoLink {
public:
    GoLink() : next_(this), prev_(this) {}
    GoLink(const GoLink&) = delete;
    GoLink& operator=(const GoLink&) = delete;
    virtual ~GoLink() { Leave(); }

    GoLink* Next() const { return next_; }
    GoLink* Prev() const { return prev_; }
    bool IsAlone() const { return next_ == this; }
    // On a label's list head: every link of the list targets the label (moved
    // to the end of its list), or with null no label at all.
    void RetargetAll(GoLabelCvm* label);

protected:
    // Takes this link out of its list; alone afterwards.
    void Leave();
    // Puts this (alone) link before `position`.
    void InsertBefore(GoLink* position);

private:
    GoLink* next_;
    GoLink* prev_;
};

// A link owned by a jump or a switch, targeting a label.
class GoUseDef : public GoLink {
public:
    explicit GoUseDef(GoCvm* owner) : owner_(owner) {}
    ~GoUseDef() override { Unlink(); }

    GoCvm* Owner() const { return owner_; }
    GoLabelCvm* Target() const { return target_; }
    // Links to the end of the label's list.
    void LinkTo(GoLabelCvm* label);
    // No target, alone.
    void Unlink();

private:
    friend class GoLink;
    GoCvm* owner_;
    GoLabelCvm* target_ = nullptr;
};

// One case of a switch; its own link part puts it in the table's ring.
class GoCaseLabel : public GoLink {
public:
    GoCaseLabel(GoCvm* owner, const SsValue& value) : target_(owner), value_(value) {}
    ~GoCaseLabel() override = default;

    GoUseDef& TargetLink() { return target_; }
    const GoUseDef& TargetLink() const { return target_; }
    GoLabelCvm* Target() const { return target_.Target(); }
    const SsValue& Value() const { return value_; }
    // A copy of the value, in its own type.
    void SetValue(const SsValue& value) { value_ = value; }
    // The next case in the order in which the cases were added.
    GoCaseLabel* NextAdded() const { return nextAdded_; }

private:
    friend class GoSwitchTable;
    friend class GoSwitchCvm;
    GoUseDef target_;
    SsValue value_;
    GoCaseLabel* nextAdded_ = nullptr;
};

// The case table of a switch: the default link and the ring of cases.
class GoSwitchTable : public GoLink {
public:
    GoSwitchTable(GoSwitchCvm* owner, GoLabelCvm* defaultLabel, PaType* valueType);
    ~GoSwitchTable() override;

    GoUseDef& DefaultLink() { return default_; }
    GoLabelCvm* DefaultLabel() const { return default_.Target(); }
    PaType* ValueType() const { return valueType_; }
    GoSwitchCvm* Switch() const { return switch_; }

    // The cases in ring order (descending values).
    GoCaseLabel* FirstCase() const;
    GoCaseLabel* NextCase(const GoCaseLabel* label) const;
    int CaseCount() const;
    // The cases in the order in which they were added.
    GoCaseLabel* FirstAdded() const { return firstAdded_; }

    // Removes the cases that go to the default label; true when any went.
    bool RemoveDefaultCases();
    void ConvertValues(const SsAbstractType* type);
    // Makes the type the table's value type: every case value is converted
    // to it; a case whose value does not survive the conversion is removed
    // and the function told that its control flow changed.
    void ConvertCases(PaType* newType, GoFunction* function);
    // Fits the table to a narrower integer type of the controlling value:
    // cases that can no longer match are removed and the function told that
    // its control flow changed.
    void NarrowType(PaType* newType, GoFunction* listener);

private:
    friend class GoSwitchCvm;
    // Unlinks the case from the ring and the chain of addition and deletes it.
    void RemoveCase(GoCaseLabel* label, GoCaseLabel* previousAdded);

    GoUseDef default_;
    GoCaseLabel* firstAdded_ = nullptr;
    GoCaseLabel* lastAdded_ = nullptr;
    GoSwitchCvm* switch_;
    PaType* valueType_;
};
