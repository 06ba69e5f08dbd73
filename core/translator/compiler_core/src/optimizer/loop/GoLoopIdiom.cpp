#include "optimizer/loop/GoLoopIdiom.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/loop/GoLoopCounter.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <utility>

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute)
    : GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, firstAttribute, 0,
                            0) {}

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute, uint16_t secondAttribute)
    : GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, firstAttribute,
                            secondAttribute, 0) {}

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute, uint16_t secondAttribute,
                                             uint16_t thirdAttribute)
    : kind_(kind), routine_(routine), elementClass_(elementClass), resultClass_(resultClass),
      countClass_(countClass), firstAttribute_(firstAttribute), secondAttribute_(secondAttribute),
      thirdAttribute_(thirdAttribute) {}

namespace {

bool IsIntegerType(const PaType* type) {
    return type && type->AsInteger() && !GoIsBoolType(const_cast<PaType*>(type));
}

// The type itself, or its signed or unsigned counterpart, whichever has the
// storage class; null when none has.
PaType* WithClass(PaType* type, uint16_t storageClass) {
    if (!type)
        return nullptr;
    if (type->Parst() == storageClass)
        return type;
    if (PaType* s = type->SignedInteger(); s && s->Parst() == storageClass)
        return s;
    if (PaType* u = type->UnsignedInteger(); u && u->Parst() == storageClass)
        return u;
    return nullptr;
}

PaType* ElementParameter(const GoLoopIdiomQuery& query, uint16_t storageClass) {
    PaType* element = query.elementType;
    if (!element)
        return nullptr;
    if (element->Parst() == storageClass)
        return element;
    PaType* result = query.resultType;
    if (!IsIntegerType(element) || !IsIntegerType(result) || element->Size() < result->Size())
        return nullptr;
    return WithClass(element, storageClass);
}

PaType* ResultParameter(const GoLoopIdiomQuery& query, uint16_t storageClass) {
    PaType* result = query.resultType;
    if (!result)
        return nullptr;
    if (result->Parst() == storageClass)
        return result;
    if (!IsIntegerType(result))
        return nullptr;
    if (query.kind >= 0 && query.kind <= 2) {
        for (PaType* t = result; t; t = t->NextLargerInteger()) {
            if (PaType* found = WithClass(t, storageClass))
                return found;
        }
        return nullptr;
    }
    if (query.kind == 3 || query.kind == 4) {
        for (PaType* t = result->NextLargerInteger(); t; t = t->NextLargerInteger()) {
            if (t->Parst() == storageClass)
                return t;
        }
        return nullptr;
    }
    return WithClass(result, storageClass);
}

// The count type or the first larger integer type with the storage class.
PaType* CountParameter(PaType* count, uint16_t storageClass) {
    for (PaType* t = count; t; t = t->NextLargerInteger()) {
        if (t->Parst() == storageClass)
            return t;
    }
    return nullptr;
}

// The limit fits the count type when the type's maximum reaches it.
bool LimitRepresentable(uint32_t limit, const PaType* count) {
    int64_t min = 0;
    int64_t max = 0;
    return GoIntegerLimits(count, min, max) && int64_t(limit) <= max;
}

// A pointer to the address's target in the memory attribute, when the
// address converts to it.
PaType* AddressParameter(PaType* address, uint16_t attribute) {
    PaType* target = address && address->AsPointer() ? address->ReferencedType() : nullptr;
    if (!target)
        return nullptr;
    PaType* plain = target->HasMemoryAttribute() ? target->WithoutMemoryAttribute() : target;
    PaType* moved = plain ? plain->WithMemoryAttribute(attribute) : nullptr;
    PaType* pointer = moved ? moved->PointerToUnqualified() : nullptr;
    if (!pointer || !address->TargetCompare(pointer))
        return nullptr;
    return pointer;
}

} // namespace

bool GoIsValidIdiomSelector(int32_t n) {
    return n >= 0 && n <= 4;
}

bool GoLoopIdiomDescriptor::Match(const GoLoopIdiomQuery& query,
                                  GoLoopIdiomBinding& binding) const {
    if (query.kind != kind_)
        return false;
    GoLoopIdiomBinding found;
    found.elementType = ElementParameter(query, elementClass_);
    if (!found.elementType)
        return false;
    found.resultType = ResultParameter(query, resultClass_);
    if (!found.resultType)
        return false;
    if (!query.countType)
        return false;
    if (countLimit_ != 0 && LimitRepresentable(countLimit_, query.countType) &&
        (!query.hasTripCount || query.tripCount > countLimit_))
        return false;
    found.countType = CountParameter(query.countType, countClass_);
    if (!found.countType)
        return false;
    if (query.applied != applied_ || (applied_ && query.appliedRoutine != appliedRoutine_))
        return false;

    const uint16_t attributes[3] = {firstAttribute_, secondAttribute_, thirdAttribute_};
    auto bind = [&](PaType* const(&addresses)[3]) {
        for (int n = 0; n < 3; ++n) {
            found.addressTypes[n] = nullptr;
            if (n > 0 && !addresses[n])
                continue;
            found.addressTypes[n] = AddressParameter(addresses[n], attributes[n]);
            if (!found.addressTypes[n])
                return false;
        }
        return true;
    };
    if (!bind(query.addressTypes)) {
        PaType* exchanged[3] = {query.addressTypes[0], query.addressTypes[1],
                                query.addressTypes[2]};
        if (kind_ == 2) {
            std::swap(exchanged[0], exchanged[1]);
            found.exchangeFirstTwo = true;
        } else if (kind_ == 9 || kind_ == 11) {
            std::swap(exchanged[1], exchanged[2]);
            found.exchangeSecondAndThird = true;
        } else {
            return false;
        }
        if (!bind(exchanged))
            return false;
    }
    found.routine = routine_;
    binding = found;
    return true;
}
