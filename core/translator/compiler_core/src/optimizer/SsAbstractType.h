#pragma once

// Target scalar types: every constant the compiler computes for the target is
// a value of one of these types, and all its arithmetic goes through them.
//
// A value's payload is eight 32-bit words. Words 0 to 6 hold the value in the
// representation of its type; the low byte of word 7 holds the exception
// flags, into which operations only ever OR bits.

#include <cstdint>

class SsPlainPointerType;
class SsIntegralType;
class SsIntegralBase;
class SsFloatType;

// Exception flags of a value (low byte of payload word 7).
enum SsFlag : uint32_t {
    SsFlagOverflow = 1,
    SsFlagUnderflow = 2,
    SsFlagDivideByZero = 4,
    SsFlagInvalid = 8,
    SsFlagInexact = 16,
};

constexpr int kSsPayloadWords = 8;
constexpr int kSsFlagWord = 7;

class SsAbstractType {
public:
    virtual ~SsAbstractType() = default;

    virtual const SsPlainPointerType* AsPlainPointerType() const { return nullptr; }
    virtual const SsAbstractType* AsOtherPointerType() const { return nullptr; }
    virtual const SsIntegralType* AsIntegralType() const { return nullptr; }
    virtual const SsIntegralBase* AsIntegralBase() const { return nullptr; }
    virtual const SsFloatType* AsFloatType() const { return nullptr; }
    virtual bool IsPointer() const;

    // Setting a value.
    virtual void FromString(uint32_t* payload, const char* text) const = 0;
    virtual void SetInt64(uint32_t* payload, uint32_t low, uint32_t high) const = 0;
    virtual void SetInt(uint32_t* payload, int32_t value) const = 0;
    virtual void SetUnsigned(uint32_t* payload, uint32_t value) const = 0;
    // Reads the target image, most significant byte first.
    virtual void FromBytes(uint32_t* payload, const uint8_t* bytes) const = 0;

    // Unary operations in place.
    virtual void NegateAssign(uint32_t* payload) const;
    virtual void ComplementAssign(uint32_t* payload) const;
    virtual void AbsAssign(uint32_t* payload) const;
    virtual void FloorAssign(uint32_t* payload) const;
    virtual void RoofAssign(uint32_t* payload) const;
    virtual void SignExtend(uint32_t* payload, int bits) const;

    // Binary operations in place; the other operand comes with its type.
    virtual void AddAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void SubAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void MulAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void DivAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void RemAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void ShlAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void ShrAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void AndAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;
    virtual void OrAssign(uint32_t* payload, const uint32_t* other,
                          const SsAbstractType* otherType) const;
    virtual void XorAssign(uint32_t* payload, const uint32_t* other,
                           const SsAbstractType* otherType) const;

    // Converts the source value into this type.
    virtual void CastAssign(uint32_t* payload, const uint32_t* source,
                            const SsAbstractType* sourceType) const;
    // Converts a value of this type into the destination type.
    virtual void CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                        const uint32_t* source) const;
    // Subtracts in place and returns the type of the result.
    virtual const SsAbstractType* Difference(uint32_t* payload, const uint32_t* other,
                                             const SsAbstractType* otherType) const;

    // One 32-bit word of the target image, index 0 the least significant.
    virtual void ToValue(const uint32_t* payload, uint32_t* word, int index) const = 0;
    // Text of the value; format is a one-letter string ("d", "D", "b", "o", "x", "X").
    virtual void ToString(const uint32_t* payload, char* buffer, int length,
                          const char* format) const = 0;
    // Writes the target image, most significant byte first.
    virtual void ToBytes(const uint32_t* payload, uint8_t* buffer) const = 0;

    virtual bool IsZero(const uint32_t* payload) const = 0;
    virtual bool IsNegative(const uint32_t* payload) const = 0;
    virtual bool IsNaN(const uint32_t* payload) const;
    virtual bool IsInfinity(const uint32_t* payload) const;
    virtual bool IsPlusInfinity(const uint32_t* payload) const;
    virtual bool IsMinusInfinity(const uint32_t* payload) const;
    virtual bool IsNormal(const uint32_t* payload) const;

    virtual bool IsEqual(const uint32_t* payload, const uint32_t* other) const = 0;
    virtual bool IsNotEqual(const uint32_t* payload, const uint32_t* other) const;
    virtual bool IsLess(const uint32_t* payload, const uint32_t* other) const = 0;
    virtual bool IsLessOrEqual(const uint32_t* payload, const uint32_t* other) const;
    virtual bool IsGreater(const uint32_t* payload, const uint32_t* other) const;
    virtual bool IsGreaterOrEqual(const uint32_t* payload, const uint32_t* other) const;
    virtual bool IsRepresentationEqual(const uint32_t* payload, const uint32_t* other) const;
    virtual bool IsRepresentationLessThan(const uint32_t* payload, const uint32_t* other) const;

    virtual void SetMin(uint32_t* payload) const = 0;
    virtual void SetMax(uint32_t* payload) const = 0;
    virtual void Increment(uint32_t* payload) const = 0;
    virtual void Decrement(uint32_t* payload) const = 0;

    virtual int Width() const = 0;
    virtual bool IsSigned() const = 0;

    // ORs flag bits into the payload's flag byte.
    static void SetFlags(uint32_t* payload, uint32_t bits);
    static uint32_t Flags(const uint32_t* payload) { return payload[kSsFlagWord] & 0xFF; }
    // Reports an internal error for an operation this type refuses; the caller
    // then returns without touching the payload further. The code is unused.
    void ReportError(const uint32_t* payload, int code, const char* text) const;
};
