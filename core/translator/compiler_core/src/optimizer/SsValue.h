#pragma once

// A target constant: a scalar type and a payload in that type's representation,
// with the exception flags of the operations that produced it. Copied by value.

#include "optimizer/SsAbstractType.h"

#include <cstdint>

class SsValue {
public:
    // Operator numbers of ApplyAssign.
    enum Operation {
        OpAdd = 0,
        OpSub = 1,
        OpMul = 2,
        OpDiv = 3,
        OpRem = 4,
        OpShl = 5,
        OpShr = 6,
        OpAnd = 7,
        OpOr = 8,
        OpXor = 9,
        OpCast = 10,
    };

    // The zero value of the type, with no flags.
    explicit SsValue(const SsAbstractType* type);

    static SsValue FromInt(const SsAbstractType* type, int32_t value);
    static SsValue FromInt64(const SsAbstractType* type, uint32_t low, uint32_t high);
    static SsValue FromText(const SsAbstractType* type, const char* text);

    // In-place operations.
    void SetInt(int32_t value) { type_->SetInt(payload_, value); }
    void SetInt64(uint32_t low, uint32_t high) { type_->SetInt64(payload_, low, high); }
    void SetFromText(const char* text) { type_->FromString(payload_, text); }
    void ClearOverflow() { payload_[kSsFlagWord] = 0; }
    void AddAssign(const SsValue& other) {
        type_->AddAssign(payload_, other.payload_, other.type_);
    }
    void SubAssign(const SsValue& other) {
        type_->SubAssign(payload_, other.payload_, other.type_);
    }
    void MulAssign(const SsValue& other) {
        type_->MulAssign(payload_, other.payload_, other.type_);
    }
    void DivAssign(const SsValue& other) {
        type_->DivAssign(payload_, other.payload_, other.type_);
    }
    void RemAssign(const SsValue& other) {
        type_->RemAssign(payload_, other.payload_, other.type_);
    }
    void ShlAssign(const SsValue& other) {
        type_->ShlAssign(payload_, other.payload_, other.type_);
    }
    void ShrAssign(const SsValue& other) {
        type_->ShrAssign(payload_, other.payload_, other.type_);
    }
    void AndAssign(const SsValue& other) {
        type_->AndAssign(payload_, other.payload_, other.type_);
    }
    void OrAssign(const SsValue& other) { type_->OrAssign(payload_, other.payload_, other.type_); }
    void XorAssign(const SsValue& other) {
        type_->XorAssign(payload_, other.payload_, other.type_);
    }
    // Converts the other value, of any type, into this value's type.
    void CastAssign(const SsValue& other) {
        type_->CastAssign(payload_, other.payload_, other.type_);
    }
    void SetMin() { type_->SetMin(payload_); }
    void SetMax() { type_->SetMax(payload_); }
    void Increment() { type_->Increment(payload_); }
    void Decrement() { type_->Decrement(payload_); }
    // One of the operations above by its Operation number.
    void ApplyAssign(int operation, const SsValue& other);

    // Operations that leave the operands alone.
    SsValue Negate() const;
    SsValue Complement() const;
    SsValue SignExtend(int bits) const;
    SsValue Add(const SsValue& other) const;
    // Pointer minus pointer gives a value of the pointer's difference type.
    SsValue Sub(const SsValue& other) const;
    SsValue Mul(const SsValue& other) const;
    SsValue Div(const SsValue& other) const;
    SsValue Rem(const SsValue& other) const;
    SsValue Shl(const SsValue& other) const;
    SsValue Shr(const SsValue& other) const;
    SsValue And(const SsValue& other) const;
    SsValue Or(const SsValue& other) const;
    SsValue Xor(const SsValue& other) const;
    // The other value converted to this value's type.
    SsValue Cast(const SsValue& other) const;
    // This value converted to the given type.
    SsValue ConvertTo(const SsAbstractType* type) const;

    // Queries.
    const SsAbstractType* Type() const { return type_; }
    uint32_t ToWord(int index) const;
    void ToBytes(uint8_t* buffer) const { type_->ToBytes(payload_, buffer); }
    bool IsZero() const { return type_->IsZero(payload_); }
    bool IsNonZero() const { return !IsZero(); }
    bool TestZero() const { return IsZero(); }
    bool IsNegative() const { return type_->IsNegative(payload_); }
    bool IsNotNegative() const { return !IsNegative(); }
    bool IsNaN() const { return type_->IsNaN(payload_); }
    bool IsMinusInfinity() const { return type_->IsMinusInfinity(payload_); }
    bool IsInfinity() const { return type_->IsInfinity(payload_); }
    // Decimal text ("d"); returns the buffer.
    const char* ToDecimalString(char* buffer, int length) const;
    // Text in the given format; with prefix, "0x", "0b" or "0" in front where the
    // format calls for one and the buffer has room.
    const char* ToText(char* buffer, int length, const char* format, bool prefix) const;

    // Exception flags gathered so far (SsFlag bits).
    uint32_t Flags() const { return SsAbstractType::Flags(payload_); }
    // The raw payload, for records that keep values outside an SsValue.
    uint32_t* Payload() { return payload_; }
    const uint32_t* Payload() const { return payload_; }

    // Comparisons; the two values must have the same type object.
    bool operator==(const SsValue& other) const;
    bool operator!=(const SsValue& other) const;
    bool operator<(const SsValue& other) const;
    bool operator<=(const SsValue& other) const;
    bool operator>(const SsValue& other) const;
    bool operator>=(const SsValue& other) const;
    // Compare the target images.
    bool IsRepresentationEqual(const SsValue& other) const;
    bool IsRepresentationLessThan(const SsValue& other) const;

private:
    SsValue() = default;
    bool CheckSameType(const SsValue& other, const char* text) const;

    const SsAbstractType* type_ = nullptr;
    uint32_t payload_[kSsPayloadWords] = {};
};
