/*
 * Models the hardware stack at compile time as a list of sized elements. Enter starts a function
 * on an empty list, pushes and pops then move the running total and the usage record by the same
 * delta through Change, and Leave checks that the list is empty again. Releasing an element only
 * sets its kind to 0: its size stays counted until a pop takes it off the list.
 */
#include "backend/BeStack.h"

#include "console/MsConsole.h"
#include "util/GeCheck.h"

#include <exception>

namespace {
const char kLeftOver[] = "BeStack - Leave - Stack still contains elements";
}

BeStack::BeStack(BeStackUsage* usage)
    : frameKind_(usage ? usage->frameKind : nullptr), usage_(usage) {
    GeCheck(usage != nullptr, "BeStack - Constructor - frame and container is 0");
}

// A destructor must not throw: the report is made, the stop it may ask for
// is not passed on from here. While a stop unwinds the generation, elements
// are still on the stack by design and nothing is reported.
BeStack::~BeStack() {
    if (std::uncaught_exceptions() > 0)
        return;
    try {
        GeCheck(elements_.empty(), kLeftOver);
    } catch (const MsConsoleException&) {
    }
}

// Every change of the amount in use goes to the usage record, whose maximum
// follows.
void BeStack::Change(int64_t delta) {
    // The sum is formed in 64 bits, so a negative delta subtracts: 12 in use and a delta of -4
    // give 8.
    total_ = static_cast<uint32_t>(total_ + delta);
    if (!usage_)
        return;
    uint32_t key = usage_->Key();
    usage_->current.Set(key, static_cast<uint32_t>(usage_->current.Get(key) + delta));
    usage_->RaiseMaximum();
}

void BeStack::Enter(uint32_t initialAmount) {
    GeCheck(elements_.empty(), "BeStack - Enter - Stack not empty");
    total_ = 0;
    if (!usage_)
        return;
    // The record starts at initialAmount while total_ starts at 0: after Enter(4) and a push of 2,
    // the record holds 6 and Size gives 2.
    usage_->current.Set(usage_->Key(), initialAmount);
    usage_->RaiseMaximum();
    usage_->atEntry = usage_->current;
}

void BeStack::Leave() {
    GeCheck(elements_.empty(), kLeftOver);
}

BeStack::Iterator BeStack::Top() {
    return elements_.begin();
}

BeStack::Iterator BeStack::End() {
    return elements_.end();
}

BeStack::Iterator BeStack::Push(uint16_t kind, uint32_t size) {
    elements_.push_front(Element{kind, size, nullptr});
    Change(size);
    // A std::list moves no elements, so this iterator holds through other pushes and pops until
    // its own element is popped.
    return elements_.begin();
}

uint32_t BeStack::Pop() {
    if (elements_.empty()) {
        GeCheck(false, "Trying to pop too much");
        return 0;
    }
    uint32_t size = elements_.front().size;
    elements_.pop_front();
    Change(-int64_t(size));
    return size;
}

uint32_t BeStack::PopToElement(uint16_t kind) {
    if (kind == 0) {
        GeCheck(false, "BeStack - PopToElement - invalid kind of stack element");
        return 0;
    }
    uint32_t removed = 0;
    bool found = false;
    while (!elements_.empty() && !found) {
        found = elements_.front().kind == kind;
        removed += elements_.front().size;
        elements_.pop_front();
    }
    GeCheck(found, "BeStack - PopToElement - ran out of stack before finding the elem");
    // Without a match the loop has emptied the list, so the amount drops by all that was removed
    // and still agrees with the list.
    Change(-int64_t(removed));
    return removed;
}

uint32_t BeStack::SizeToElement(uint16_t kind) {
    if (kind == 0) {
        GeCheck(false, "BeStack - SizeToElement - invalid kind of stack element");
        return 0;
    }
    uint32_t size = 0;
    for (const Element& element : elements_) {
        size += element.size;
        if (element.kind == kind)
            return size;
    }
    GeCheck(false, "BeStack - SizeToElement - ran out of stack before finding the elem");
    return size;
}

void BeStack::Release(Iterator element) {
    if (element != elements_.end())
        element->kind = 0;
}

void BeStack::ReleaseToElement(uint16_t kind) {
    if (kind == 0) {
        GeCheck(false, "BeStack - ReleaseToElement - invalid kind of stack element");
        return;
    }
    for (Element& element : elements_) {
        // The kind must be compared before it is cleared on the next line.
        bool last = element.kind == kind;
        element.kind = 0;
        if (last)
            return;
    }
}

uint32_t BeStack::PopReleased() {
    uint32_t removed = 0;
    // Stops at the first element still held: sizes 2 and 4 released above a held 2 give 6, and
    // released elements below the held one wait.
    while (!elements_.empty() && elements_.front().kind == 0) {
        removed += elements_.front().size;
        elements_.pop_front();
    }
    if (removed)
        Change(-int64_t(removed));
    return removed;
}

uint32_t BeStack::SizeOfReleased() {
    uint32_t size = 0;
    for (const Element& element : elements_) {
        if (element.kind != 0)
            break;
        size += element.size;
    }
    return size;
}

BeStack::Iterator BeStack::FindElement(uint16_t kind) {
    for (Iterator it = elements_.begin(); it != elements_.end(); ++it)
        if (it->kind == kind)
            return it;
    return elements_.end();
}

uint32_t BeStack::OffsetToElement(Iterator target) {
    uint32_t size = 0;
    for (Iterator it = elements_.begin(); it != elements_.end(); ++it) {
        // End never matches inside the loop, so passing it ends in the failed check below.
        if (it == target)
            return size;
        size += it->size;
    }
    GeCheck(false, "BeStack - OffsetToElement - Didn't find the element");
    return size;
}
