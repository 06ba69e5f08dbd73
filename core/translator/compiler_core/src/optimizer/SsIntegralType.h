#pragma once

// Integer types of the target: exact two's-complement arithmetic of a fixed
// width (up to 128 bits) with wrap-around, flagging what did not fit.
//
// Payload words 0 to 4 hold a 160-bit two's-complement number, word 0 the
// least significant. Words 0 to 3 are the value bits; word 4 carries the sign
// of signed values and catches carries and lost high bits. A normalised value
// of an unsigned type has every bit from its width upward clear; one of a
// signed type has every bit from width-1 upward equal to its sign bit.

#include "optimizer/SsAbstractType.h"

constexpr int kSsWideWords = 5;

// Shared implementation of every type whose values are fixed-width integers
// (integer and pointer types).
class SsIntegralBase : public SsAbstractType {
public:
    SsIntegralBase(int width, bool isSigned);

    const SsIntegralBase* AsIntegralBase() const override { return this; }

    void FromString(uint32_t* payload, const char* text) const override;
    void SetInt64(uint32_t* payload, uint32_t low, uint32_t high) const override;
    void SetInt(uint32_t* payload, int32_t value) const override;
    void SetUnsigned(uint32_t* payload, uint32_t value) const override;
    void FromBytes(uint32_t* payload, const uint8_t* bytes) const override;

    void NegateAssign(uint32_t* payload) const override;
    void ComplementAssign(uint32_t* payload) const override;
    void AbsAssign(uint32_t* payload) const override;
    void FloorAssign(uint32_t* payload) const override;
    void RoofAssign(uint32_t* payload) const override;
    void SignExtend(uint32_t* payload, int bits) const override;

    void AddAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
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

    void ToValue(const uint32_t* payload, uint32_t* word, int index) const override;
    void ToString(const uint32_t* payload, char* buffer, int length,
                  const char* format) const override;
    void ToBytes(const uint32_t* payload, uint8_t* buffer) const override;

    bool IsZero(const uint32_t* payload) const override;
    bool IsNegative(const uint32_t* payload) const override;
    bool IsEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsLess(const uint32_t* payload, const uint32_t* other) const override;

    void SetMin(uint32_t* payload) const override;
    void SetMax(uint32_t* payload) const override;
    void Increment(uint32_t* payload) const override;
    void Decrement(uint32_t* payload) const override;

    int Width() const override { return width_; }
    bool IsSigned() const override { return signed_; }

    // Clears every bit from `bit` upward; a count above 128 means the width.
    // Answers whether anything changed.
    bool ZeroExtendAt(uint32_t* payload, int bit) const;
    // Copies bit `bit`-1 into every bit above it; a count above 128 means the
    // width. Answers whether anything changed.
    bool SignExtendAt(uint32_t* payload, int bit) const;
    // Brings a value into the range of this type by wrapping; answers whether
    // that changed it.
    bool Normalise(uint32_t* payload) const;
    // Normalise, flagging overflow when that changed the value.
    void NormaliseWithOverflow(uint32_t* payload) const;

    // 160-bit two's-complement helpers.
    static void WideAdd(uint32_t* value, const uint32_t* other);
    static void WideSub(uint32_t* value, const uint32_t* other);
    static void WideNegate(uint32_t* value);

protected:
    // An operand of the same width and signedness with an integral representation.
    bool IsCompatible(const SsAbstractType* otherType) const;
    // Writes the value in radix 10 ('d', signed when the type is), 2 ('b'),
    // 8 ('o') or 16 ('x' lower case, 'X' upper case).
    void WriteText(const uint32_t* payload, char* buffer, int length, char kind) const;

private:
    void DivideOrRemainder(uint32_t* payload, const uint32_t* other, bool remainder) const;

    uint8_t width_;
    bool signed_;
};

// An integer type of the target.
class SsIntegralType : public SsIntegralBase {
public:
    SsIntegralType(int width, bool isSigned) : SsIntegralBase(width, isSigned) {}

    const SsIntegralType* AsIntegralType() const override { return this; }
    void CastAssign(uint32_t* payload, const uint32_t* source,
                    const SsAbstractType* sourceType) const override;
    void CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                const uint32_t* source) const override;
};
