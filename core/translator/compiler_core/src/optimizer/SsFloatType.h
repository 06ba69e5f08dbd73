#pragma once

// Binary floating-point formats of the IEEE 754 kind (sign, k-bit exponent,
// fraction with a hidden bit, infinities, NaN, optionally denormals), computed
// in software: every result is formed in an extended internal precision and
// then rounded to the format with the type's rounding direction.
//
// Payload layout:
//  - bytes 0 to 19: ten 16-bit units u0 (most significant) to u9. u0 is an
//    overflow unit, zero in every stored value; u1 to u9 form a 144-bit
//    significand whose leading bit, when present, is bit 15 of u1 with the
//    binary point after it. u9 is a guard unit, zero after every rounding.
//  - word 5: the exponent, biased by 0x3FFFFFFF (1.0 has 0x3FFFFFFF, u1 0x8000).
//    0 is zero or a denormal of the format (no leading bit, scaled by the
//    format's smallest normal exponent); 0x7FFFFFFF is infinity (significand
//    zero) or NaN.
//  - byte 24: the sign, 0 or 1; bytes 25 to 27 zero.
//  - word 7: the flags.

#include "optimizer/SsAbstractType.h"

class SsFloatType : public SsAbstractType {
public:
    enum Rounding {
        RoundTowardZero = 0,
        RoundToNearest = 1,
        RoundTowardPlusInfinity = 2,
        RoundTowardMinusInfinity = 3,
    };

    SsFloatType(int width, int exponentBits, bool denormals, int rounding);

    const SsFloatType* AsFloatType() const override { return this; }

    // Decimal or hexadecimal text; "NAN", "0.NAN", "INF" and "0.INFINITY" in any case.
    void FromString(uint32_t* payload, const char* text) const override;
    // The two words as a signed 64-bit integer.
    void SetInt64(uint32_t* payload, uint32_t low, uint32_t high) const override;
    void SetInt(uint32_t* payload, int32_t value) const override;
    void SetUnsigned(uint32_t* payload, uint32_t value) const override;
    void FromBytes(uint32_t* payload, const uint8_t* bytes) const override;

    void NegateAssign(uint32_t* payload) const override;
    void AbsAssign(uint32_t* payload) const override;
    void FloorAssign(uint32_t* payload) const override;
    void RoofAssign(uint32_t* payload) const override;

    void AddAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void SubAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void MulAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void DivAssign(uint32_t* payload, const uint32_t* other,
                   const SsAbstractType* otherType) const override;
    void CastAssign(uint32_t* payload, const uint32_t* source,
                    const SsAbstractType* sourceType) const override;
    // To an integral or pointer type: truncation toward zero; 0 with the
    // invalid flag for NaN, infinities and values out of range.
    void CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                const uint32_t* source) const override;

    void ToValue(const uint32_t* payload, uint32_t* word, int index) const override;
    // "d": decimal text; "b", "o", "x", "X": the target image as an unsigned integer.
    void ToString(const uint32_t* payload, char* buffer, int length,
                  const char* format) const override;
    void ToBytes(const uint32_t* payload, uint8_t* buffer) const override;

    bool IsZero(const uint32_t* payload) const override;
    bool IsNegative(const uint32_t* payload) const override;
    bool IsNaN(const uint32_t* payload) const override;
    bool IsPlusInfinity(const uint32_t* payload) const override;
    bool IsMinusInfinity(const uint32_t* payload) const override;
    bool IsNormal(const uint32_t* payload) const override;

    bool IsEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsNotEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsLess(const uint32_t* payload, const uint32_t* other) const override;
    bool IsLessOrEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsGreater(const uint32_t* payload, const uint32_t* other) const override;
    bool IsGreaterOrEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsRepresentationEqual(const uint32_t* payload, const uint32_t* other) const override;
    bool IsRepresentationLessThan(const uint32_t* payload, const uint32_t* other) const override;

    void SetMin(uint32_t* payload) const override;
    void SetMax(uint32_t* payload) const override;
    void Increment(uint32_t* payload) const override;
    void Decrement(uint32_t* payload) const override;

    int Width() const override { return width_; }
    bool IsSigned() const override { return true; }
    int ExponentBits() const { return exponentBits_; }
    bool HasDenormals() const { return denormals_; }
    int RoundingDirection() const { return rounding_; }

    // Working form of a value during one operation.
    struct Parts {
        // 160 bits, word 0 least significant: u0 is bits 144-159, u9 bits 0-15;
        // the leading bit of a normalised significand is bit 143.
        uint32_t sig[5];
        // Biased exponent, allowed to leave the stored range while computing.
        int64_t exponent;
        uint8_t sign;
        // Flags raised by the current operation.
        uint32_t flags;
    };

private:
    // Number of significant decimal digits written for this format.
    int DecimalDigits() const;
    // Smallest and largest biased exponent of a normal number of the format.
    int64_t MinExponent() const;
    int64_t MaxExponent() const;

    Parts Unpack(const uint32_t* payload) const;
    void Pack(const Parts& parts, uint32_t* payload) const;
    // Unpacks an operand for arithmetic: denormals get the smallest exponent
    // and are normalised.
    Parts UnpackOperand(const uint32_t* payload) const;
    void Normalize(Parts& parts) const;
    bool IsNaNParts(const Parts& parts) const;
    bool TakeNaNOperand(Parts& a, const Parts& b) const;
    bool IsInfParts(const Parts& parts) const;
    bool IsZeroParts(const Parts& parts) const;
    void SetDefaultNaN(Parts& parts) const;
    void SetInfinity(Parts& parts, uint8_t sign) const;
    void SetZero(Parts& parts, uint8_t sign) const;
    void SetLargest(Parts& parts, uint8_t sign) const;
    // Whether bits lost from a value of this sign round its magnitude up.
    bool RoundsUp(uint8_t sign, bool roundBit, bool sticky, bool lastBit) const;

    // Rounds to the internal precision (128 bits); sticky: nonzero bits were
    // already lost below bit 0.
    void RoundInternal(Parts& parts, bool sticky) const;
    // Rounds an internally rounded value to the format.
    void RoundFormat(Parts& parts) const;

    // Arithmetic on unpacked operands, rounded to the internal precision only.
    void AddParts(Parts& a, Parts b, bool subtract) const;
    void MulParts(Parts& a, const Parts& b) const;
    void DivParts(Parts& a, const Parts& b) const;
    void FloorParts(Parts& a) const;
    // An exact 160-bit magnitude, negative when `negative`.
    void FromWide(Parts& parts, const uint32_t* magnitude, bool negative) const;
    void FromInt64(uint32_t* payload, uint64_t magnitude, bool negative) const;
    void Arithmetic(uint32_t* payload, const uint32_t* other, const SsAbstractType* otherType,
                    int operation) const;
    void Step(uint32_t* payload, bool down) const;

    // The target image as four words, word 0 least significant.
    void Image(const uint32_t* payload, uint32_t* image) const;
    int CompareImages(const uint32_t* a, const uint32_t* b) const;

    // Text conversion.
    void ReadDecimal(Parts& parts, const char* start, bool& syntaxError) const;
    void ReadHex(Parts& parts, const char* text, bool& syntaxError) const;
    void PowerOfTen(Parts& parts, int64_t exponent) const;
    void WriteDecimal(const uint32_t* payload, char* buffer, int length) const;

    int width_;
    int exponentBits_;
    bool denormals_;
    int rounding_;
};
