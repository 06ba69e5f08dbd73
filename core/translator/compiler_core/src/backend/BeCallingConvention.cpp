/*
 * Decides where arguments and results travel, with defaults that a target's convention overrides.
 * CreateArgumentLayout first gives each argument a stack placement, then lets AssignRegisters move
 * some to registers and pin positions, and finally has the layout compute its order. The layout
 * holds borrowed argument pointers, so the arguments must outlive it.
 */
#include "backend/BeCallingConvention.h"

#include "parser/qor/types.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <numeric>

PaType* BeFunctionResultType(PaType* type) {
    if (!type)
        return nullptr;
    a_type* t = f_skip_typerefs(type->IlType());
    // Just one pointer level is removed, with type references skipped on both sides of it; a
    // pointer to a pointer to a function therefore gives null.
    if (t->kind == tk_pointer)
        t = f_skip_typerefs(t->variant.pointer.type);
    if (t->kind != tk_routine)
        return nullptr;
    // The routine as lowered: a class result returned through a pointer the
    // caller passes is no result here.
    return PaTypeOf(t)->ResultType();
}

// count_ is declared before arguments_, so it takes the size before the vector is moved from. The
// order starts as the identity, which Order relies on to recognize untouched positions.
BeArgLayoutConcrete::BeArgLayoutConcrete(std::vector<BeFunctionArgument*> arguments,
                                         bool hasResultPointer, int32_t resultPointerIndex)
    : count_(static_cast<uint32_t>(arguments.size())), hasResultPointer_(hasResultPointer),
      resultPointerIndex_(resultPointerIndex), arguments_(std::move(arguments)),
      pinned_(count_, kFree), order_(count_) {
    std::iota(order_.begin(), order_.end(), 0u);
}

BeArgLayoutConcrete::BeArgLayoutConcrete(const BeArgLayoutConcrete& other,
                                         std::vector<BeFunctionArgument*> arguments)
    : count_(other.count_), hasResultPointer_(other.hasResultPointer_),
      resultPointerIndex_(other.resultPointerIndex_), arguments_(std::move(arguments)),
      pinned_(other.pinned_), order_(other.order_) {
    // The copied order refers to count_ arguments, so a shorter list is filled up with nulls and a
    // longer one cut.
    arguments_.resize(count_, nullptr);
}

BeFunctionArgument* BeArgLayoutConcrete::Argument(uint32_t index) {
    return index < count_ ? arguments_[index] : nullptr;
}

const BeFunctionArgument* BeArgLayoutConcrete::Argument(uint32_t index) const {
    return index < count_ ? arguments_[index] : nullptr;
}

void BeArgLayoutConcrete::Pin(uint32_t index, uint32_t position) {
    if (index >= count_ || position >= count_) {
        GeCheck(false, "Argument pinned outside the layout");
        return;
    }
    // The state is kept by argument, the order by position. kPinnedElsewhere tells Order that the
    // argument's own position is open unless another was pinned there.
    pinned_[index] = index == position ? kPinnedHere : kPinnedElsewhere;
    order_[position] = index;
}

uint32_t BeArgLayoutConcrete::OrderAt(uint32_t position) const {
    return position < count_ ? order_[position] : 0;
}

// Call this once, after all pins, as it takes order_ to be the identity outside them.
void BeArgLayoutConcrete::Order() {
    uint32_t cursor = 0;
    for (uint32_t j = 0; j < count_; ++j) {
        if (pinned_[j] != kFree)
            continue;
        // A position is taken if it holds a foreign index or its own pinned argument. With three
        // arguments and Pin(2, 0), the order is 2, 1, 2; arguments 0 and 1 fill positions 1 and 2,
        // giving 2, 0, 1.
        while (cursor < count_ && (order_[cursor] != cursor || pinned_[cursor] == kPinnedHere))
            ++cursor;
        if (cursor >= count_)
            break;
        order_[cursor++] = j;
    }
    // This can move even pinned arguments: if only argument 0 is in a register, 2, 0, 1 becomes 0,
    // 2, 1.
    std::stable_partition(order_.begin(), order_.end(), [this](uint32_t index) {
        return arguments_[index] && arguments_[index]->IsInRegister();
    });
}

PaType* BeCallingConvention::ResultPointerType(PaType* resultType, uint64_t size) {
    // With a limit of 8, an 8-byte scalar needs no pointer, but a 16-byte scalar or a non-scalar
    // of whatever size does.
    if (resultType->AsScalar() && size <= static_cast<uint64_t>(maxRegisterResultSize_))
        return nullptr;
    return resultType->PointerTo();
}

PaType* BeCallingConvention::ResultPointerTypeFor(PaType*, PaType* resultType, uint64_t size) {
    return ResultPointerType(resultType, size);
}

bool BeCallingConvention::ResultPointerLast(PaType*) {
    return false;
}

void BeCallingConvention::AssignRegisters(PaType*, BeArgumentLayout&) {}

uint32_t BeCallingConvention::ArgumentPadding(uint32_t size, uint32_t rounded) {
    return noPadding_ ? 0 : rounded - size;
}

PaType* BeCallingConvention::ResultPointerTypeOf(PaType* functionType, PaType* resultType) {
    // Tested first because the size query and the default rule dereference the result type.
    if (!resultType || resultType->AsVoid())
        return nullptr;
    return ResultPointerTypeFor(functionType, resultType, resultType->Size());
}

void BeCallingConvention::LayoutStackArgument(BeFunctionArgument& argument) {
    uint64_t size = argument.Type() ? argument.Type()->Size() : 0;
    // A slot size of zero or less counts as 1, which avoids a division by zero. With slot 4, a
    // size of 5 rounds to 8 with padding 3, or 0 when noPadding_ is set.
    uint64_t slot = static_cast<uint64_t>(stackSlotSize_ > 0 ? stackSlotSize_ : 1);
    uint64_t rounded = (size + slot - 1) / slot * slot;
    argument.SetStackPlacement(
        static_cast<uint32_t>(rounded),
        ArgumentPadding(static_cast<uint32_t>(size), static_cast<uint32_t>(rounded)));
}

std::unique_ptr<BeArgLayoutConcrete>
BeCallingConvention::CreateArgumentLayout(PaType* functionType,
                                          const std::vector<BeFunctionArgument*>& arguments,
                                          bool hasResultPointer, int32_t resultPointerIndex) {
    auto layout =
        std::make_unique<BeArgLayoutConcrete>(arguments, hasResultPointer, resultPointerIndex);
    for (BeFunctionArgument* argument : arguments)
        LayoutStackArgument(*argument);
    // Has to run before Order, which asks each argument whether it is in a register.
    AssignRegisters(functionType, *layout);
    layout->Order();
    return layout;
}
