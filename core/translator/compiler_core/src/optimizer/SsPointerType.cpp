#include "optimizer/SsPointerType.h"

#include <cstring>

SsPlainPointerType::SsPlainPointerType(int width, const SsIntegralType* differenceType,
                                       bool isSigned)
    : SsIntegralBase(width, isSigned), differenceType_(differenceType) {}

void SsPlainPointerType::NegateAssign(uint32_t* payload) const {
    ReportError(payload, 1, "Plain pointer NegateAssign");
}

void SsPlainPointerType::ComplementAssign(uint32_t* payload) const {
    ReportError(payload, 1, "Plain pointer ComplementAssign");
}

void SsPlainPointerType::AbsAssign(uint32_t* payload) const {
    ReportError(payload, 1, "Plain pointer AbsAssign");
}

void SsPlainPointerType::FloorAssign(uint32_t* payload) const {
    ReportError(payload, 1, "Plain pointer FloorAssign");
}

void SsPlainPointerType::RoofAssign(uint32_t* payload) const {
    ReportError(payload, 1, "Plain pointer RoofAssign");
}

void SsPlainPointerType::MulAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer MulAssign");
}

void SsPlainPointerType::DivAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer DivAssign");
}

void SsPlainPointerType::RemAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer RemAssign");
}

void SsPlainPointerType::ShlAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer ShlAssign");
}

void SsPlainPointerType::ShrAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer ShrAssign");
}

void SsPlainPointerType::AndAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer AndAssign");
}

void SsPlainPointerType::OrAssign(uint32_t* payload, const uint32_t*, const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer OrAssign");
}

void SsPlainPointerType::XorAssign(uint32_t* payload, const uint32_t*,
                                   const SsAbstractType*) const {
    ReportError(payload, 1, "Plain pointer XorAssign");
}

void SsPlainPointerType::AddOffset(uint32_t* payload, const uint32_t* offset, bool subtract) const {
    // The address is taken as a signed number of the pointer's width, so that
    // crossing the middle of the address space counts as overflow and crossing
    // its end wraps.
    SignExtendAt(payload, Width());
    if (subtract)
        WideSub(payload, offset);
    else
        WideAdd(payload, offset);
    if (SignExtendAt(payload, Width()))
        SetFlags(payload, SsFlagOverflow);
    Normalise(payload);
}

void SsPlainPointerType::AddAssign(uint32_t* payload, const uint32_t* other,
                                   const SsAbstractType* otherType) const {
    if (otherType == nullptr || otherType->AsIntegralType() != differenceType_) {
        ReportError(payload, 1, "plainpointer integral add");
        return;
    }
    AddOffset(payload, other, false);
}

void SsPlainPointerType::SubAssign(uint32_t* payload, const uint32_t* other,
                                   const SsAbstractType* otherType) const {
    if (otherType != nullptr && otherType->IsPointer()) {
        ReportError(payload, 1, "plainpointer subassign plainpointer");
        return;
    }
    if (otherType == nullptr || otherType->AsIntegralType() != differenceType_) {
        ReportError(payload, 1, "plainpointer subassign integral");
        return;
    }
    AddOffset(payload, other, true);
}

const SsAbstractType* SsPlainPointerType::Difference(uint32_t* payload, const uint32_t* other,
                                                     const SsAbstractType* otherType) const {
    if (otherType == nullptr || !otherType->IsPointer()) {
        SubAssign(payload, other, otherType);
        return this;
    }
    if (otherType->Width() != Width() || otherType->IsSigned() != IsSigned()) {
        ReportError(payload, 1, "plainpointer sub plainpointer");
        return differenceType_;
    }
    // The distance is computed on a temporary, whose flags are dropped.
    uint32_t distance[kSsPayloadWords] = {};
    std::memcpy(distance, payload, kSsWideWords * sizeof(uint32_t));
    WideSub(distance, other);
    NormaliseWithOverflow(distance);
    differenceType_->CastAssign(payload, distance, this);
    return differenceType_;
}

void SsPlainPointerType::CastAssign(uint32_t* payload, const uint32_t* source,
                                    const SsAbstractType* sourceType) const {
    if (sourceType->AsIntegralType() == nullptr && sourceType->AsPlainPointerType() == nullptr) {
        sourceType->CastTo(payload, this, source);
        return;
    }
    uint32_t copy[kSsWideWords];
    std::memcpy(copy, source, sizeof copy);
    sourceType->AsIntegralBase()->Normalise(copy);
    std::memcpy(payload, copy, sizeof copy);
    Normalise(payload);
}

void SsPlainPointerType::CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                                const uint32_t* source) const {
    if (destinationType == nullptr || destinationType->AsIntegralType() == nullptr) {
        ReportError(destination, 1, "plainpointer castto");
        return;
    }
    uint32_t copy[kSsWideWords];
    std::memcpy(copy, source, sizeof copy);
    Normalise(copy);
    std::memcpy(destination, copy, sizeof copy);
    destinationType->AsIntegralBase()->Normalise(destination);
}

void SsPlainPointerType::ToString(const uint32_t* payload, char* buffer, int length,
                                  const char* format) const {
    char kind = 0;
    if (std::strcmp(format, "d") == 0 || std::strcmp(format, "X") == 0)
        kind = 'X';
    else if (std::strcmp(format, "D") == 0)
        kind = 'd';
    else if (std::strcmp(format, "x") == 0 || std::strcmp(format, "b") == 0 ||
             std::strcmp(format, "o") == 0)
        kind = format[0];
    if (kind == 0) {
        ReportError(payload, 1, "pointer ToString");
        return;
    }
    WriteText(payload, buffer, length, kind);
}

void SsWordPointerType::SignExtend(uint32_t* payload, int bits) const {
    payload[0] &= ~1u;
    SsPlainPointerType::SignExtend(payload, bits);
}

void SsWordPointerType::AddAssign(uint32_t* payload, const uint32_t* other,
                                  const SsAbstractType* otherType) const {
    uint32_t offset[kSsPayloadWords];
    std::memcpy(offset, other, sizeof offset);
    offset[0] &= ~1u;
    // A refused operand leaves the value alone.
    if (otherType != nullptr && otherType->AsIntegralType() == DifferenceType())
        payload[0] &= ~1u;
    SsPlainPointerType::AddAssign(payload, offset, otherType);
}

void SsWordPointerType::SubAssign(uint32_t* payload, const uint32_t* other,
                                  const SsAbstractType* otherType) const {
    uint32_t offset[kSsPayloadWords];
    std::memcpy(offset, other, sizeof offset);
    offset[0] &= ~1u;
    if (otherType != nullptr && !otherType->IsPointer() &&
        otherType->AsIntegralType() == DifferenceType())
        payload[0] &= ~1u;
    SsPlainPointerType::SubAssign(payload, offset, otherType);
}

void SsWordPointerType::CastAssign(uint32_t* payload, const uint32_t* source,
                                   const SsAbstractType* sourceType) const {
    uint32_t copy[kSsPayloadWords];
    std::memcpy(copy, source, sizeof copy);
    copy[0] &= ~1u;
    payload[0] &= ~1u;
    SsPlainPointerType::CastAssign(payload, copy, sourceType);
}
