#include "assembler/AeValue64.h"

#include "util/GeChunkArena.h"

AeValue64 AeValue64::FromInt(int32_t value) { return FromInt64(value); }

AeValue64 AeValue64::FromUnsigned(uint32_t value) { return FromWords(value, 0); }

AeValue64 AeValue64::FromWords(uint32_t low, uint32_t high) {
    AeValue64 v;
    v.low_ = low;
    v.high_ = high;
    return v;
}

AeValue64 AeValue64::FromInt64(int64_t value) {
    AeValue64 v;
    v.Set(static_cast<uint64_t>(value));
    return v;
}

AeValue64 AeValue64::FromText(const std::string& text, int radix) {
    return FromInt64(GeParseInt64(text.c_str(), nullptr, radix));
}

bool operator<(const AeValue64& a, const AeValue64& b) {
    if (a.high_ != b.high_)
        return static_cast<int32_t>(a.high_) < static_cast<int32_t>(b.high_);
    return a.low_ < b.low_;
}

bool AeValue64::UnsignedLess(const AeValue64& other) const {
    return ToUnsigned64() < other.ToUnsigned64();
}

AeValue64& AeValue64::operator+=(const AeValue64& o) {
    Set(ToUnsigned64() + o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator-=(const AeValue64& o) {
    Set(ToUnsigned64() - o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator*=(const AeValue64& o) {
    Set(ToUnsigned64() * o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator/=(const AeValue64& o) {
    int64_t a = ToInt64(), b = o.ToInt64();
    if (b == 0)
        Set(0);
    else if (b == -1)
        Set(0 - ToUnsigned64()); // also the smallest value, without overflow
    else
        Set(static_cast<uint64_t>(a / b));
    return *this;
}

AeValue64& AeValue64::operator%=(const AeValue64& o) {
    int64_t a = ToInt64(), b = o.ToInt64();
    if (b == 0 || b == -1)
        Set(0);
    else
        Set(static_cast<uint64_t>(a % b));
    return *this;
}

AeValue64& AeValue64::operator&=(const AeValue64& o) {
    Set(ToUnsigned64() & o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator|=(const AeValue64& o) {
    Set(ToUnsigned64() | o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator^=(const AeValue64& o) {
    Set(ToUnsigned64() ^ o.ToUnsigned64());
    return *this;
}

AeValue64& AeValue64::operator<<=(const AeValue64& o) {
    uint32_t n = o.low_;
    Set(n >= 64 ? 0 : ToUnsigned64() << n);
    return *this;
}

AeValue64& AeValue64::operator>>=(const AeValue64& o) {
    uint32_t n = o.low_;
    int64_t v = ToInt64();
    Set(static_cast<uint64_t>(n >= 64 ? (v < 0 ? -1 : 0) : v >> n));
    return *this;
}

void AeValue64::Negate() { Set(0 - ToUnsigned64()); }

void AeValue64::Complement() { Set(~ToUnsigned64()); }

#define AE_MAKE(name, op)                                                                  \
    void AeValue64::name(AeValue64& out, const AeValue64& a, const AeValue64& b) {          \
        AeValue64 r = a;                                                                   \
        r op b;                                                                            \
        out = r;                                                                           \
    }
AE_MAKE(MakeAdd, +=)
AE_MAKE(MakeSubtract, -=)
AE_MAKE(MakeMultiply, *=)
AE_MAKE(MakeDivide, /=)
AE_MAKE(MakeRemainder, %=)
AE_MAKE(MakeAnd, &=)
AE_MAKE(MakeOr, |=)
AE_MAKE(MakeXor, ^=)
AE_MAKE(MakeShiftLeft, <<=)
AE_MAKE(MakeShiftRight, >>=)
#undef AE_MAKE

void AeValue64::MakeNegate(AeValue64& out, const AeValue64& a) {
    out = a;
    out.Negate();
}

void AeValue64::MakeComplement(AeValue64& out, const AeValue64& a) {
    out = a;
    out.Complement();
}

std::ostream& operator<<(std::ostream& os, const AeValue64& value) {
    return os << value.ToInt64();
}
