#pragma once

// Pointer types of the target: integers of their own width that refuse the
// operations that make no sense on addresses. Offsets and differences are
// values of the pointer's difference type.

#include "optimizer/SsIntegralType.h"

// A byte-addressed pointer.
class SsPlainPointerType : public SsIntegralBase {
public:
    SsPlainPointerType(int width, const SsIntegralType* differenceType, bool isSigned);

    const SsPlainPointerType* AsPlainPointerType() const override { return this; }
    // The integral type in which offsets and differences of this pointer are expressed.
    const SsIntegralType* DifferenceType() const { return differenceType_; }

    void NegateAssign(uint32_t* payload) const override;
    void ComplementAssign(uint32_t* payload) const override;
    void AbsAssign(uint32_t* payload) const override;
    void FloorAssign(uint32_t* payload) const override;
    void RoofAssign(uint32_t* payload) const override;

    // Pointer plus an offset of the difference type.
    void AddAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    // Pointer minus an offset of the difference type.
    void SubAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void MulAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void DivAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void RemAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void ShlAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void ShrAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void AndAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void OrAssign(uint32_t* payload, const uint32_t* other,
                  const SsAbstractType* otherType) const override;
    void XorAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void CastAssign(uint32_t* payload, const uint32_t* source,
                    const SsAbstractType* sourceType) const override;
    void CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                const uint32_t* source) const override;
    // Pointer minus pointer gives the distance in address units, of the
    // difference type; pointer minus offset stays a pointer.
    const SsAbstractType* Difference(uint32_t* payload, const uint32_t* other,
                                     const SsAbstractType* otherType) const override;
    // "d" and "X" print upper-case hexadecimal, "D" decimal.
    void ToString(const uint32_t* payload, char* buffer, int length,
                  const char* format) const override;

protected:
    void AddOffset(uint32_t* payload, const uint32_t* offset, bool subtract) const;

private:
    const SsIntegralType* differenceType_;
};

// A MAXQ word-addressed pointer: arithmetic and conversions ignore bit 0 of
// the address (of both operands); values set from numbers or text keep it.
class SsWordPointerType : public SsPlainPointerType {
public:
    SsWordPointerType(int width, const SsIntegralType* differenceType, bool isSigned)
        : SsPlainPointerType(width, differenceType, isSigned) {}

    void SignExtend(uint32_t* payload, int bits) const override;
    void AddAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void SubAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void CastAssign(uint32_t* payload, const uint32_t* source,
                    const SsAbstractType* sourceType) const override;
};
