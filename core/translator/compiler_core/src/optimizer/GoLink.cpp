// Links to labels and the case tables of switches.

#include "optimizer/GoLink.h"

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>
#include <vector>

// On a link that is already alone both neighbours are the link itself, so the writes change
// nothing and a second call is harmless. The destructors rely on this: GoUseDef unlinks first and
// then GoLink leaves again.
void GoLink::Leave() {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    next_ = prev_ = this;
}

// Does not take the link out of an old list first, so a link that is still a member would leave
// neighbours pointing at it. With a list head as the position, the link becomes the last member.
void GoLink::InsertBefore(GoLink* position) {
    prev_ = position->prev_;
    next_ = position;
    position->prev_->next_ = this;
    position->prev_ = this;
}

// Must be called on a list head: the other members are cast to GoUseDef without a check, and the
// head itself is skipped.
void GoLink::RetargetAll(GoLabelCvm* label) {
    for (GoLink* link = next_; link != this; link = link->next_)
        static_cast<GoUseDef*>(link)->target_ = label;
    if (!label) {
        // Only the head leaves. The former members have no target now but stay linked to each
        // other until each one leaves or is linked anew.
        Leave();
        return;
    }
    GoLink* head = label->LinkHead();
    // With the label's own head the links are already in place, and with an empty list there is
    // nothing to splice.
    if (head == this || IsAlone())
        return;
    // Move the whole list to the end of the label's list.
    GoLink* first = next_;
    GoLink* last = prev_;
    // The old head is emptied only after both ends of its list were read; the members keep their
    // links to each other.
    next_ = prev_ = this;
    // When the label's list is empty, the tail is the head itself, and the same four writes make a
    // ring of the head and the moved links.
    GoLink* tail = head->prev_;
    tail->next_ = first;
    first->prev_ = tail;
    last->next_ = head;
    head->prev_ = last;
}

void GoUseDef::LinkTo(GoLabelCvm* label) {
    target_ = label;
    // Leaving comes before inserting, as InsertBefore expects an alone link. With a null label the
    // link just stays alone.
    if (!IsAlone())
        Leave();
    if (label)
        InsertBefore(label->LinkHead());
}

void GoUseDef::Unlink() {
    target_ = nullptr;
    Leave();
}

// The default link is a member beside the ring and not in it, so walks over the cases and
// CaseCount never meet it.
GoSwitchTable::GoSwitchTable(GoSwitchCvm* owner, GoLabelCvm* defaultLabel, PaType* valueType)
    : default_(owner), switch_(owner), valueType_(valueType) {
    if (defaultLabel)
        default_.LinkTo(defaultLabel);
}

GoSwitchTable::~GoSwitchTable() {
    GoCaseLabel* label = firstAdded_;
    firstAdded_ = lastAdded_ = nullptr;
    // Walks the chain of addition, reading the next case before the delete. Each deleted case
    // takes itself out of the ring and its target link out of the label's list.
    while (label) {
        GoCaseLabel* next = label->nextAdded_;
        delete label;
        label = next;
    }
}

GoCaseLabel* GoSwitchTable::FirstCase() const {
    // The table is the head of its own ring, so coming back to it means that there are no more
    // cases.
    return Next() == this ? nullptr : static_cast<GoCaseLabel*>(Next());
}

GoCaseLabel* GoSwitchTable::NextCase(const GoCaseLabel* label) const {
    return label->Next() == this ? nullptr : static_cast<GoCaseLabel*>(label->Next());
}

int GoSwitchTable::CaseCount() const {
    int count = 0;
    for (const GoLink* link = Next(); link != this; link = link->Next())
        ++count;
    return count;
}

// The previous case must be the direct predecessor in the chain of addition, and null only when
// the case is the first one; otherwise the chain loses cases.
void GoSwitchTable::RemoveCase(GoCaseLabel* label, GoCaseLabel* previousAdded) {
    if (previousAdded)
        previousAdded->nextAdded_ = label->nextAdded_;
    else
        firstAdded_ = label->nextAdded_;
    if (lastAdded_ == label)
        lastAdded_ = previousAdded;
    delete label;
}

bool GoSwitchTable::RemoveDefaultCases() {
    bool removed = false;
    GoCaseLabel* previous = nullptr;
    GoCaseLabel* label = firstAdded_;
    while (label) {
        GoCaseLabel* next = label->nextAdded_;
        if (label->Target() == DefaultLabel()) {
            RemoveCase(label, previous);
            removed = true;
        } else {
            // Moves on only past a kept case, so that it never points at a deleted one.
            previous = label;
        }
        label = next;
    }
    return removed;
}

void GoSwitchTable::ConvertValues(const SsAbstractType* type) {
    for (GoCaseLabel* label = firstAdded_; label; label = label->nextAdded_)
        label->value_ = label->value_.ConvertTo(type);
}

void GoSwitchTable::ConvertCases(PaType* newType, GoFunction* function) {
    const SsAbstractType* type = newType ? newType->SsType() : nullptr;
    if (!type)
        return;
    GoCaseLabel* previous = nullptr;
    GoCaseLabel* label = firstAdded_;
    while (label) {
        GoCaseLabel* next = label->nextAdded_;
        SsValue converted = label->value_.ConvertTo(type);
        // A value is kept only if it comes back unchanged. With a conversion that wraps to 8
        // unsigned bits, 300 becomes 44 and is removed, while 200 stays. Different values
        // therefore stay different in the new type.
        if (converted.ConvertTo(label->value_.Type()) != label->value_) {
            RemoveCase(label, previous);
            if (function)
                function->MarkControlFlowStale();
        } else {
            label->value_ = converted;
            previous = label;
        }
        label = next;
    }
    // The ring keeps the cases in descending order of their new values.
    std::vector<GoCaseLabel*> cases;
    for (GoCaseLabel* kept = firstAdded_; kept; kept = kept->nextAdded_) {
        // Each case must be alone before it is inserted again. Leaving the ring does not touch the
        // chain of addition, which keeps its order.
        kept->Leave();
        cases.push_back(kept);
    }
    std::sort(cases.begin(), cases.end(),
              [](const GoCaseLabel* a, const GoCaseLabel* b) { return a->value_ > b->value_; });
    // Inserting before the table appends to the ring, so the sorted order becomes the ring order.
    for (GoCaseLabel* kept : cases)
        kept->InsertBefore(this);
    valueType_ = newType;
}

namespace {

// 2^bits - 1 in the type.
SsValue LowMask(const SsAbstractType* type, int bits) {
    // A shift by 64 would be undefined, so full width is handled apart. For 8 bits the mask is
    // 255.
    uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    SsValue value(type);
    value.SetInt64(static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32));
    return value;
}

} // namespace

// A case survives if cutting its value to the new width and extending it again gives the same
// value. From 32 to signed 8 bits, 0xFFFFFF80 is cut to 0x80, has the sign bit set and extends
// back to 0xFFFFFF80, so it stays; 0x80 extends to 0xFFFFFF80 too and is removed, as is 0x100,
// which is cut to 0.
void GoSwitchTable::NarrowType(PaType* newType, GoFunction* listener) {
    const SsAbstractType* type =
        firstAdded_ ? firstAdded_->value_.Type() : (valueType_ ? valueType_->SsType() : nullptr);
    if (type) {
        int oldBits = static_cast<int>(valueType_->Size() * 8);
        int newBits = static_cast<int>(newType->Size() * 8);
        SsValue oldMask = LowMask(type, oldBits);
        SsValue newMask = LowMask(type, newBits);
        SsValue outside = newMask.Complement();
        const SsAbstractType* newScalar = newType->SsType();
        bool isSigned = newScalar && newScalar->IsSigned() && newBits > 0;
        SsValue signBit(type);
        if (isSigned) {
            uint64_t bit = uint64_t{1} << (newBits - 1);
            signBit.SetInt64(static_cast<uint32_t>(bit), static_cast<uint32_t>(bit >> 32));
        }
        GoCaseLabel* previous = nullptr;
        GoCaseLabel* label = firstAdded_;
        while (label) {
            GoCaseLabel* next = label->nextAdded_;
            const SsValue& value = label->value_;
            SsValue t = value.And(newMask);
            // The old mask drops the extension bits above the old width, which matters when the
            // values are held in a type wider than that.
            if (isSigned && !t.And(signBit).IsZero())
                t = t.Or(outside).And(oldMask);
            if (t != value) {
                RemoveCase(label, previous);
                if (listener)
                    listener->MarkControlFlowStale();
            } else {
                // A kept negative value still has its extension bits; they are cleared here,
                // before ConvertValues gives the value the new type.
                if (!value.And(outside).IsZero())
                    label->value_ = value.And(newMask);
                previous = label;
            }
            label = next;
        }
    }
    valueType_ = newType;
    if (const SsAbstractType* scalar = newType->SsType())
        ConvertValues(scalar);
}

GoSwitchCvm::GoSwitchCvm(int32_t kind, GoLabelCvm* defaultLabel, GoExprCvm* value)
    : GoRootExprCvm(kind, value), table_(this, defaultLabel, value ? value->Type() : nullptr) {}

void GoSwitchCvm::AddCase(const SsValue& value, GoLabelCvm* label) {
    PaType* valueType = table_.ValueType();
    const SsAbstractType* scalar = valueType ? valueType->SsType() : nullptr;
    // Converted before the search, so that the comparisons and the stored value use the type of
    // the table.
    SsValue converted = scalar ? value.ConvertTo(scalar) : value;
    GoCaseLabel* before = table_.FirstCase();
    // Stops at the first value that is not greater: with 9, 5, 1 in the ring, 7 goes before 5. An
    // equal value goes before the one already there, and the smallest goes to the end.
    while (before && !(before->Value() <= converted))
        before = table_.NextCase(before);
    GoCaseLabel* added = new GoCaseLabel(this, converted);
    added->TargetLink().LinkTo(label);
    added->InsertBefore(before ? static_cast<GoLink*>(before) : &table_);
    // The chain of addition is kept apart from the ring and grows at its end, whatever place the
    // value got in the ring.
    if (table_.lastAdded_)
        table_.lastAdded_->nextAdded_ = added;
    else
        table_.firstAdded_ = added;
    table_.lastAdded_ = added;
}
