#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// A signed 64-bit value kept as two 32-bit words, low word first. All assembler
// arithmetic on constants is done in it, modulo 2 to the 64th.
class AeValue64 {
public:
    AeValue64() = default;

    static AeValue64 FromInt(int32_t value);
    static AeValue64 FromUnsigned(uint32_t value);
    static AeValue64 FromWords(uint32_t low, uint32_t high);
    static AeValue64 FromInt64(int64_t value);
    // The number in the text in the radix (0: from the prefix), as GeParseInt64
    // reads it.
    static AeValue64 FromText(const std::string& text, int radix);

    uint32_t Low() const { return low_; }
    uint32_t High() const { return high_; }
    int64_t ToInt64() const { return static_cast<int64_t>(ToUnsigned64()); }
    uint64_t ToUnsigned64() const { return (static_cast<uint64_t>(high_) << 32) | low_; }

    friend bool operator==(const AeValue64& a, const AeValue64& b) {
        return a.low_ == b.low_ && a.high_ == b.high_;
    }
    friend bool operator!=(const AeValue64& a, const AeValue64& b) { return !(a == b); }
    friend bool operator<(const AeValue64& a, const AeValue64& b);
    friend bool operator<=(const AeValue64& a, const AeValue64& b) { return !(b < a); }
    friend bool operator>(const AeValue64& a, const AeValue64& b) { return b < a; }
    friend bool operator>=(const AeValue64& a, const AeValue64& b) { return !(a < b); }
    bool UnsignedLess(const AeValue64& other) const;
    bool UnsignedGreater(const AeValue64& other) const { return other.UnsignedLess(*this); }

    AeValue64& operator+=(const AeValue64& other);
    AeValue64& operator-=(const AeValue64& other);
    AeValue64& operator*=(const AeValue64& other);
    // Division and remainder by zero give 0; the solver reports them.
    AeValue64& operator/=(const AeValue64& other);
    AeValue64& operator%=(const AeValue64& other);
    AeValue64& operator&=(const AeValue64& other);
    AeValue64& operator|=(const AeValue64& other);
    AeValue64& operator^=(const AeValue64& other);
    // Shifts by the low word of the operand; 64 or more shifts everything out.
    AeValue64& operator<<=(const AeValue64& other);
    AeValue64& operator>>=(const AeValue64& other);
    void Negate();
    void Complement();

    static void MakeAdd(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeSubtract(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeMultiply(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeDivide(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeRemainder(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeAnd(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeOr(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeXor(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeShiftLeft(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeShiftRight(AeValue64& out, const AeValue64& a, const AeValue64& b);
    static void MakeNegate(AeValue64& out, const AeValue64& a);
    static void MakeComplement(AeValue64& out, const AeValue64& a);

private:
    void Set(uint64_t value) {
        low_ = static_cast<uint32_t>(value);
        high_ = static_cast<uint32_t>(value >> 32);
    }

    uint32_t low_ = 0;
    uint32_t high_ = 0;
};

std::ostream& operator<<(std::ostream& os, const AeValue64& value);
