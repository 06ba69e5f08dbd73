#include "optimizer/SsAbstractType.h"

#include "console/MsConsole.h"

bool SsAbstractType::IsPointer() const {
    return AsPlainPointerType() != nullptr || AsOtherPointerType() != nullptr;
}

void SsAbstractType::NegateAssign(uint32_t*) const {}
void SsAbstractType::ComplementAssign(uint32_t*) const {}
void SsAbstractType::AbsAssign(uint32_t*) const {}
void SsAbstractType::FloorAssign(uint32_t*) const {}
void SsAbstractType::RoofAssign(uint32_t*) const {}
void SsAbstractType::SignExtend(uint32_t*, int) const {}
void SsAbstractType::AddAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::SubAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}

void SsAbstractType::MulAssign(uint32_t* payload, const uint32_t*, const SsAbstractType*) const {
    ReportError(payload, 1, "MulAssign");
}

void SsAbstractType::DivAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::RemAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::ShlAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::ShrAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::AndAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::OrAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::XorAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::CastAssign(uint32_t*, const uint32_t*, const SsAbstractType*) const {}
void SsAbstractType::CastTo(uint32_t*, const SsAbstractType*, const uint32_t*) const {}

const SsAbstractType* SsAbstractType::Difference(uint32_t* payload, const uint32_t* other,
                                                 const SsAbstractType* otherType) const {
    SubAssign(payload, other, otherType);
    return this;
}

bool SsAbstractType::IsNaN(const uint32_t*) const {
    return false;
}

bool SsAbstractType::IsInfinity(const uint32_t* payload) const {
    return IsPlusInfinity(payload) || IsMinusInfinity(payload);
}

bool SsAbstractType::IsPlusInfinity(const uint32_t*) const {
    return false;
}
bool SsAbstractType::IsMinusInfinity(const uint32_t*) const {
    return false;
}
bool SsAbstractType::IsNormal(const uint32_t*) const {
    return true;
}

bool SsAbstractType::IsNotEqual(const uint32_t* payload, const uint32_t* other) const {
    return !IsEqual(payload, other);
}

bool SsAbstractType::IsLessOrEqual(const uint32_t* payload, const uint32_t* other) const {
    return IsLess(payload, other) || IsEqual(payload, other);
}

bool SsAbstractType::IsGreater(const uint32_t* payload, const uint32_t* other) const {
    return !IsLess(payload, other) && !IsEqual(payload, other);
}

bool SsAbstractType::IsGreaterOrEqual(const uint32_t* payload, const uint32_t* other) const {
    return !IsLess(payload, other);
}

bool SsAbstractType::IsRepresentationEqual(const uint32_t* payload, const uint32_t* other) const {
    return IsEqual(payload, other);
}

bool SsAbstractType::IsRepresentationLessThan(const uint32_t* payload,
                                              const uint32_t* other) const {
    return IsLess(payload, other);
}

void SsAbstractType::SetFlags(uint32_t* payload, uint32_t bits) {
    payload[kSsFlagWord] = (payload[kSsFlagWord] | bits) & 0xFF;
}

void SsAbstractType::ReportError(const uint32_t*, int, const char* text) const {
    MsInternalError(text);
}
