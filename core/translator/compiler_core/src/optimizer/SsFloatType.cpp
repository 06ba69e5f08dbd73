#include "optimizer/SsFloatType.h"

#include "optimizer/SsIntegralType.h"
#include "optimizer/SsWideBits.h"

#include <cstring>
#include <utility>

namespace {

using namespace SsWideBits;

constexpr int64_t kBias = 0x3FFFFFFF;
constexpr int64_t kSpecial = 0x7FFFFFFF;
constexpr int64_t kInternalMax = 0x7FFFFFFE;
constexpr int kLead = 143; // leading bit of a normalised significand
constexpr int kSigWords = 5;

enum Operation { OpAdd, OpSub, OpMul, OpDiv };

} // namespace

SsFloatType::SsFloatType(int width, int exponentBits, bool denormals, int rounding)
    : width_(width), exponentBits_(exponentBits), denormals_(denormals), rounding_(rounding) {}

int64_t SsFloatType::MinExponent() const {
    return 0x40000001 - (int64_t{1} << (exponentBits_ - 1));
}

int64_t SsFloatType::MaxExponent() const {
    return 0x3FFFFFFE + (int64_t{1} << (exponentBits_ - 1));
}

// ---------------------------------------------------------------------------
// Packing

SsFloatType::Parts SsFloatType::Unpack(const uint32_t* payload) const {
    Parts parts{};
    uint32_t units[10];
    for (int i = 0; i < 10; ++i)
        units[i] = (payload[i / 2] >> (16 * (i % 2))) & 0xFFFF;
    for (int j = 0; j < kSigWords; ++j)
        parts.sig[j] = units[9 - 2 * j] | (units[8 - 2 * j] << 16);
    parts.exponent = payload[5];
    parts.sign = static_cast<uint8_t>(payload[6] & 1);
    parts.flags = 0;
    return parts;
}

void SsFloatType::Pack(const Parts& parts, uint32_t* payload) const {
    uint32_t units[10];
    for (int j = 0; j < kSigWords; ++j) {
        units[9 - 2 * j] = parts.sig[j] & 0xFFFF;
        units[8 - 2 * j] = parts.sig[j] >> 16;
    }
    for (int i = 0; i < 5; ++i)
        payload[i] = units[2 * i] | (units[2 * i + 1] << 16);
    payload[5] = static_cast<uint32_t>(parts.exponent);
    payload[6] = parts.sign;
    SetFlags(payload, parts.flags);
}

void SsFloatType::Normalize(Parts& parts) const {
    int high = HighestBit(parts.sig, kSigWords);
    if (high < 0 || high == kLead)
        return;
    if (high > kLead) {
        ShiftRight(parts.sig, kSigWords, high - kLead);
        parts.exponent += high - kLead;
    } else {
        ShiftLeft(parts.sig, kSigWords, kLead - high);
        parts.exponent -= kLead - high;
    }
}

SsFloatType::Parts SsFloatType::UnpackOperand(const uint32_t* payload) const {
    Parts parts = Unpack(payload);
    if (parts.exponent == 0 && !SsWideBits::IsZero(parts.sig, kSigWords)) {
        parts.exponent = MinExponent();
        Normalize(parts);
    }
    return parts;
}

bool SsFloatType::IsNaNParts(const Parts& parts) const {
    return parts.exponent == kSpecial && !SsWideBits::IsZero(parts.sig, kSigWords);
}

bool SsFloatType::IsInfParts(const Parts& parts) const {
    return parts.exponent == kSpecial && SsWideBits::IsZero(parts.sig, kSigWords);
}

bool SsFloatType::IsZeroParts(const Parts& parts) const {
    return parts.exponent != kSpecial && SsWideBits::IsZero(parts.sig, kSigWords);
}

void SsFloatType::SetDefaultNaN(Parts& parts) const {
    for (int j = 0; j < kSigWords; ++j)
        parts.sig[j] = ~0u;
    parts.sig[4] = 0xFFFF; // u0 stays zero
    parts.exponent = kSpecial;
    parts.sign = 0;
}

void SsFloatType::SetInfinity(Parts& parts, uint8_t sign) const {
    std::memset(parts.sig, 0, sizeof parts.sig);
    parts.exponent = kSpecial;
    parts.sign = sign;
}

void SsFloatType::SetZero(Parts& parts, uint8_t sign) const {
    std::memset(parts.sig, 0, sizeof parts.sig);
    parts.exponent = 0;
    parts.sign = sign;
}

void SsFloatType::SetLargest(Parts& parts, uint8_t sign) const {
    std::memset(parts.sig, 0, sizeof parts.sig);
    int precision = width_ - exponentBits_;
    for (int bit = kLead; bit > kLead - precision; --bit)
        SetBit(parts.sig, kSigWords, bit);
    parts.exponent = MaxExponent();
    parts.sign = sign;
}

// ---------------------------------------------------------------------------
// Rounding

bool SsFloatType::RoundsUp(uint8_t sign, bool roundBit, bool sticky, bool lastBit) const {
    switch (rounding_) {
    case RoundToNearest:
        return roundBit && (sticky || lastBit);
    case RoundTowardPlusInfinity:
        return sign == 0 && (roundBit || sticky);
    case RoundTowardMinusInfinity:
        return sign != 0 && (roundBit || sticky);
    default:
        return false;
    }
}

void SsFloatType::RoundInternal(Parts& parts, bool sticky) const {
    if (parts.exponent == kSpecial)
        return;
    int high = HighestBit(parts.sig, kSigWords);
    if (high < 0) {
        parts.exponent = 0;
        return;
    }
    if (high > kLead) {
        sticky |= ShiftRight(parts.sig, kSigWords, high - kLead);
        parts.exponent += high - kLead;
    } else if (high < kLead) {
        ShiftLeft(parts.sig, kSigWords, kLead - high);
        parts.exponent -= kLead - high;
    }
    if (parts.exponent > kInternalMax) {
        SetInfinity(parts, parts.sign);
        parts.flags |= SsFlagOverflow | SsFlagInexact;
        return;
    }
    if (parts.exponent < 1) {
        int64_t shift = 1 - parts.exponent;
        if (shift > 144) {
            SetZero(parts, parts.sign);
            parts.flags |= SsFlagUnderflow | SsFlagInexact;
            return;
        }
        sticky |= ShiftRight(parts.sig, kSigWords, shift);
        parts.exponent = 1;
    }
    uint32_t guard = parts.sig[0] & 0xFFFF;
    bool roundBit = (guard & 0x8000) != 0;
    bool rest = (guard & 0x7FFF) != 0 || sticky;
    bool lastBit = (parts.sig[0] >> 16) & 1;
    if (guard != 0 || sticky)
        parts.flags |= SsFlagInexact;
    parts.sig[0] &= ~0xFFFFu;
    if (RoundsUp(parts.sign, roundBit, rest, lastBit)) {
        AddBit(parts.sig, kSigWords, 16);
        if (Bit(parts.sig, kSigWords, kLead + 1)) {
            ShiftRight(parts.sig, kSigWords, 1);
            if (++parts.exponent > kInternalMax) {
                SetInfinity(parts, parts.sign);
                parts.flags |= SsFlagOverflow | SsFlagInexact;
                return;
            }
        }
    }
    if (SsWideBits::IsZero(parts.sig, kSigWords))
        SetZero(parts, parts.sign);
}

void SsFloatType::RoundFormat(Parts& parts) const {
    if (parts.exponent == kSpecial)
        return;
    if (SsWideBits::IsZero(parts.sig, kSigWords)) {
        parts.exponent = 0;
        return;
    }
    int precision = width_ - exponentBits_;
    auto overflow = [&] {
        parts.flags |= SsFlagOverflow | SsFlagInexact;
        if (rounding_ == RoundToNearest || (rounding_ == RoundTowardPlusInfinity && !parts.sign) ||
            (rounding_ == RoundTowardMinusInfinity && parts.sign))
            SetInfinity(parts, parts.sign);
        else
            SetLargest(parts, parts.sign);
    };
    int64_t exponent = parts.exponent;
    if (exponent == 0) {
        // A denormal of this format.
        if (!denormals_) {
            // Only the smallest normal number or zero can stand for it.
            bool roundBit = Bit(parts.sig, kSigWords, kLead - 1);
            bool sticky = AnyBelow(parts.sig, kSigWords, kLead - 1);
            std::memset(parts.sig, 0, sizeof parts.sig);
            parts.flags |= SsFlagInexact;
            if (RoundsUp(parts.sign, roundBit, sticky, false)) {
                SetBit(parts.sig, kSigWords, kLead);
                parts.exponent = MinExponent();
            } else {
                SetZero(parts, parts.sign);
                parts.flags |= SsFlagUnderflow;
            }
            return;
        }
        exponent = MinExponent();
    }
    if (exponent > MaxExponent()) {
        overflow();
        return;
    }
    bool sticky = false;
    if (exponent < MinExponent()) {
        if (!denormals_) {
            SetZero(parts, parts.sign);
            parts.flags |= SsFlagInexact;
            return;
        }
        sticky = ShiftRight(parts.sig, kSigWords, MinExponent() - exponent);
        exponent = MinExponent();
    }
    int lastKept = kLead + 1 - precision;
    bool roundBit = Bit(parts.sig, kSigWords, lastKept - 1);
    sticky |= AnyBelow(parts.sig, kSigWords, lastKept - 1);
    bool lastBit = Bit(parts.sig, kSigWords, lastKept);
    if (roundBit || sticky)
        parts.flags |= SsFlagInexact;
    ClearBelow(parts.sig, kSigWords, lastKept);
    if (RoundsUp(parts.sign, roundBit, sticky, lastBit)) {
        AddBit(parts.sig, kSigWords, lastKept);
        if (Bit(parts.sig, kSigWords, kLead + 1)) {
            ShiftRight(parts.sig, kSigWords, 1);
            if (++exponent > MaxExponent()) {
                overflow();
                return;
            }
        }
    }
    if (SsWideBits::IsZero(parts.sig, kSigWords))
        SetZero(parts, parts.sign);
    else if (!Bit(parts.sig, kSigWords, kLead))
        parts.exponent = 0; // denormal
    else
        parts.exponent = exponent;
    if (parts.exponent == 0 && (parts.flags & SsFlagInexact))
        parts.flags |= SsFlagUnderflow;
}

// ---------------------------------------------------------------------------
// Arithmetic on parts

// A NaN operand is the result: the left one when both are NaNs.
bool SsFloatType::TakeNaNOperand(Parts& a, const Parts& b) const {
    if (IsNaNParts(a))
        return true;
    if (IsNaNParts(b)) {
        std::memcpy(a.sig, b.sig, sizeof a.sig);
        a.exponent = b.exponent;
        a.sign = b.sign;
        return true;
    }
    return false;
}

void SsFloatType::AddParts(Parts& a, Parts b, bool subtract) const {
    if (TakeNaNOperand(a, b))
        return;
    b.sign ^= subtract ? 1 : 0;
    if (IsInfParts(a) && IsInfParts(b)) {
        if (a.sign != b.sign) {
            SetDefaultNaN(a);
            a.flags |= SsFlagInvalid;
        }
        return;
    }
    if (IsInfParts(a))
        return;
    if (IsInfParts(b)) {
        SetInfinity(a, b.sign);
        return;
    }
    bool zeroA = IsZeroParts(a);
    bool zeroB = IsZeroParts(b);
    if (zeroA && zeroB) {
        if (a.sign != b.sign)
            a.sign = rounding_ == RoundTowardMinusInfinity ? 1 : 0;
        SetZero(a, a.sign);
        return;
    }
    if (zeroB)
        return;
    if (zeroA) {
        std::memcpy(a.sig, b.sig, sizeof a.sig);
        a.exponent = b.exponent;
        a.sign = b.sign;
        return;
    }
    // Make a the operand with the larger exponent.
    if (b.exponent > a.exponent) {
        std::swap(a.sig, b.sig);
        std::swap(a.exponent, b.exponent);
        std::swap(a.sign, b.sign);
    }
    int64_t distance = a.exponent - b.exponent;
    bool sticky = ShiftRight(b.sig, kSigWords, distance);
    if (a.sign == b.sign) {
        Add(a.sig, b.sig, kSigWords);
    } else {
        if (distance == 0 && Compare(a.sig, b.sig, kSigWords) < 0) {
            std::swap(a.sig, b.sig);
            std::swap(a.sign, b.sign);
        }
        Sub(a.sig, b.sig, kSigWords);
        // The bits shifted out of b were subtracted too: borrow one unit and
        // keep them as a positive remainder.
        if (sticky) {
            uint32_t one[kSigWords] = {1, 0, 0, 0, 0};
            Sub(a.sig, one, kSigWords);
        }
        if (!sticky && SsWideBits::IsZero(a.sig, kSigWords)) {
            SetZero(a, rounding_ == RoundTowardMinusInfinity ? 1 : 0);
            return;
        }
    }
    RoundInternal(a, sticky);
}

void SsFloatType::MulParts(Parts& a, const Parts& b) const {
    if (TakeNaNOperand(a, b))
        return;
    uint8_t sign = a.sign ^ b.sign;
    bool infA = IsInfParts(a), infB = IsInfParts(b);
    bool zeroA = IsZeroParts(a), zeroB = IsZeroParts(b);
    if ((infA && zeroB) || (zeroA && infB)) {
        SetDefaultNaN(a);
        a.flags |= SsFlagInvalid;
        return;
    }
    if (infA || infB) {
        SetInfinity(a, sign);
        return;
    }
    if (zeroA || zeroB) {
        SetZero(a, sign);
        return;
    }
    uint32_t product[2 * kSigWords] = {};
    for (int i = 0; i < kSigWords; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < kSigWords; ++j) {
            uint64_t t = static_cast<uint64_t>(a.sig[i]) * b.sig[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + kSigWords] = static_cast<uint32_t>(carry);
    }
    bool sticky = ShiftRight(product, 2 * kSigWords, kLead);
    std::memcpy(a.sig, product, sizeof a.sig);
    a.exponent = a.exponent + b.exponent - kBias;
    a.sign = sign;
    RoundInternal(a, sticky);
}

void SsFloatType::DivParts(Parts& a, const Parts& b) const {
    if (TakeNaNOperand(a, b))
        return;
    uint8_t sign = a.sign ^ b.sign;
    bool infA = IsInfParts(a), infB = IsInfParts(b);
    bool zeroA = IsZeroParts(a), zeroB = IsZeroParts(b);
    if ((zeroA && zeroB) || (infA && infB)) {
        SetDefaultNaN(a);
        a.flags |= SsFlagInvalid;
        return;
    }
    if (infA) {
        SetInfinity(a, sign);
        return;
    }
    if (infB) {
        SetZero(a, sign);
        return;
    }
    if (zeroB) {
        SetInfinity(a, sign);
        a.flags |= SsFlagDivideByZero;
        return;
    }
    if (zeroA) {
        SetZero(a, sign);
        return;
    }
    // Restoring division: 145 quotient bits of a.sig / b.sig, the first of
    // weight 2^0.
    uint32_t rest[kSigWords];
    uint32_t quotient[kSigWords] = {};
    std::memcpy(rest, a.sig, sizeof rest);
    for (int i = 0; i <= 144; ++i) {
        ShiftLeft(quotient, kSigWords, 1);
        if (Compare(rest, b.sig, kSigWords) >= 0) {
            Sub(rest, b.sig, kSigWords);
            quotient[0] |= 1;
        }
        ShiftLeft(rest, kSigWords, 1);
    }
    bool sticky = !SsWideBits::IsZero(rest, kSigWords);
    std::memcpy(a.sig, quotient, sizeof a.sig);
    a.exponent = a.exponent - b.exponent + kBias - 1;
    a.sign = sign;
    RoundInternal(a, sticky);
}

void SsFloatType::FloorParts(Parts& a) const {
    if (a.exponent == kSpecial || IsZeroParts(a))
        return;
    int64_t scale = a.exponent - kBias;
    if (scale < 0) {
        uint8_t sign = a.sign;
        SetZero(a, 0);
        if (sign) {
            SetBit(a.sig, kSigWords, kLead);
            a.exponent = kBias;
            a.sign = 1;
        }
        return;
    }
    if (scale >= kLead)
        return;
    int fractionBits = static_cast<int>(kLead - scale);
    bool fraction = AnyBelow(a.sig, kSigWords, fractionBits);
    ClearBelow(a.sig, kSigWords, fractionBits);
    if (a.sign && fraction) {
        Parts one{};
        SetBit(one.sig, kSigWords, kLead);
        one.exponent = kBias;
        AddParts(a, one, true);
    }
}

void SsFloatType::FromWide(Parts& parts, const uint32_t* magnitude, bool negative) const {
    std::memcpy(parts.sig, magnitude, sizeof parts.sig);
    parts.sign = negative ? 1 : 0;
    parts.exponent = kBias + kLead;
    if (SsWideBits::IsZero(parts.sig, kSigWords)) {
        SetZero(parts, 0);
        return;
    }
    RoundInternal(parts, false);
    RoundFormat(parts);
}

void SsFloatType::FromInt64(uint32_t* payload, uint64_t magnitude, bool negative) const {
    Parts parts{};
    uint32_t wide[kSigWords] = {static_cast<uint32_t>(magnitude),
                                static_cast<uint32_t>(magnitude >> 32), 0, 0, 0};
    FromWide(parts, wide, negative);
    Pack(parts, payload);
}

// ---------------------------------------------------------------------------
// Setting

void SsFloatType::SetInt64(uint32_t* payload, uint32_t low, uint32_t high) const {
    uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    bool negative = (bits >> 63) != 0;
    FromInt64(payload, negative ? 0 - bits : bits, negative);
}

void SsFloatType::SetInt(uint32_t* payload, int32_t value) const {
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                  : static_cast<uint64_t>(value);
    FromInt64(payload, magnitude, negative);
}

void SsFloatType::SetUnsigned(uint32_t* payload, uint32_t value) const {
    FromInt64(payload, value, false);
}

void SsFloatType::FromBytes(uint32_t* payload, const uint8_t* bytes) const {
    uint32_t image[4] = {};
    int count = (width_ - 1) / 8 + 1;
    for (int i = 0; i < count; ++i) {
        ShiftLeft(image, 4, 8);
        image[0] |= bytes[i];
    }
    int fractionBits = width_ - exponentBits_ - 1;
    uint32_t field = 0;
    for (int i = 0; i < exponentBits_; ++i)
        if (Bit(image, 4, fractionBits + i))
            field |= 1u << i;
    Parts parts{};
    parts.sign = Bit(image, 4, width_ - 1) ? 1 : 0;
    std::memcpy(parts.sig, image, sizeof image);
    for (int bit = fractionBits; bit < 128; ++bit)
        parts.sig[bit / 32] &= ~(1u << (bit % 32));
    ShiftLeft(parts.sig, kSigWords, kLead - fractionBits);
    uint32_t allOnes = (1u << exponentBits_) - 1;
    if (field == allOnes) {
        parts.exponent = kSpecial;
    } else if (field == 0) {
        parts.exponent = 0;
    } else {
        parts.exponent =
            static_cast<int64_t>(field) - (int64_t{1} << (exponentBits_ - 1)) + 0x40000000;
        SetBit(parts.sig, kSigWords, kLead);
    }
    RoundFormat(parts);
    Pack(parts, payload);
}

// ---------------------------------------------------------------------------
// Operations

void SsFloatType::NegateAssign(uint32_t* payload) const {
    Parts parts = Unpack(payload);
    if (!IsNaNParts(parts))
        parts.sign ^= 1;
    RoundFormat(parts);
    Pack(parts, payload);
}

void SsFloatType::AbsAssign(uint32_t* payload) const {
    Parts parts = Unpack(payload);
    if (!IsNaNParts(parts))
        parts.sign = 0;
    RoundFormat(parts);
    Pack(parts, payload);
}

void SsFloatType::FloorAssign(uint32_t* payload) const {
    Parts parts = UnpackOperand(payload);
    FloorParts(parts);
    RoundFormat(parts);
    Pack(parts, payload);
}

void SsFloatType::RoofAssign(uint32_t* payload) const {
    Parts parts = UnpackOperand(payload);
    if (parts.exponent == kSpecial || IsZeroParts(parts))
        return;
    parts.sign ^= 1;
    FloorParts(parts);
    parts.sign ^= 1;
    RoundFormat(parts);
    Pack(parts, payload);
}

void SsFloatType::Arithmetic(uint32_t* payload, const uint32_t* other,
                             const SsAbstractType* otherType, int operation) const {
    if (otherType == nullptr || otherType->AsFloatType() == nullptr ||
        otherType->Width() != width_) {
        ReportError(payload, 1, "float addassign");
        return;
    }
    Parts a = UnpackOperand(payload);
    Parts b = otherType->AsFloatType()->UnpackOperand(other);
    switch (operation) {
    case OpAdd:
        AddParts(a, b, false);
        break;
    case OpSub:
        AddParts(a, b, true);
        break;
    case OpMul:
        MulParts(a, b);
        break;
    default:
        DivParts(a, b);
        break;
    }
    RoundFormat(a);
    Pack(a, payload);
}

void SsFloatType::AddAssign(uint32_t* payload, const uint32_t* other,
                            const SsAbstractType* otherType) const {
    Arithmetic(payload, other, otherType, OpAdd);
}

void SsFloatType::SubAssign(uint32_t* payload, const uint32_t* other,
                            const SsAbstractType* otherType) const {
    Arithmetic(payload, other, otherType, OpSub);
}

void SsFloatType::MulAssign(uint32_t* payload, const uint32_t* other,
                            const SsAbstractType* otherType) const {
    Arithmetic(payload, other, otherType, OpMul);
}

void SsFloatType::DivAssign(uint32_t* payload, const uint32_t* other,
                            const SsAbstractType* otherType) const {
    Arithmetic(payload, other, otherType, OpDiv);
}

void SsFloatType::CastAssign(uint32_t* payload, const uint32_t* source,
                             const SsAbstractType* sourceType) const {
    if (const SsFloatType* floatSource = sourceType->AsFloatType()) {
        Parts parts = floatSource->UnpackOperand(source);
        if (IsNaNParts(parts)) {
            // Keep it a NaN when none of its fraction bits fit this format.
            int fractionBits = width_ - exponentBits_ - 1;
            uint32_t fraction[kSigWords];
            std::memcpy(fraction, parts.sig, sizeof fraction);
            ClearBelow(fraction, kSigWords, kLead - fractionBits);
            fraction[kLead / 32] &= ~(1u << (kLead % 32));
            for (int bit = kLead + 1; bit < 32 * kSigWords; ++bit)
                fraction[bit / 32] &= ~(1u << (bit % 32));
            if (SsWideBits::IsZero(fraction, kSigWords))
                SetBit(parts.sig, kSigWords, kLead - 1);
        }
        RoundFormat(parts);
        Pack(parts, payload);
        return;
    }
    if (const SsIntegralType* integral = sourceType->AsIntegralType()) {
        uint32_t magnitude[kSigWords];
        std::memcpy(magnitude, source, sizeof magnitude);
        integral->Normalise(magnitude);
        bool negative = integral->IsNegative(magnitude);
        if (negative)
            SsIntegralBase::WideNegate(magnitude);
        Parts parts{};
        FromWide(parts, magnitude, negative);
        Pack(parts, payload);
        return;
    }
    sourceType->CastTo(payload, this, source);
}

void SsFloatType::CastTo(uint32_t* destination, const SsAbstractType* destinationType,
                         const uint32_t* source) const {
    const SsIntegralBase* integral =
        destinationType != nullptr ? destinationType->AsIntegralBase() : nullptr;
    if (integral == nullptr) {
        ReportError(destination, 1, "float castto oper1");
        return;
    }
    Parts parts = UnpackOperand(source);
    uint32_t result[kSigWords] = {};
    bool invalid = false;
    if (parts.exponent == kSpecial) {
        invalid = true;
    } else if (!IsZeroParts(parts) && parts.exponent >= kBias) {
        int64_t scale = parts.exponent - kBias; // integer bits - 1
        if (scale + 1 > integral->Width() || (parts.sign && !integral->IsSigned())) {
            invalid = true;
        } else {
            std::memcpy(result, parts.sig, sizeof result);
            ShiftRight(result, kSigWords, kLead - scale);
            if (parts.sign)
                SsIntegralBase::WideNegate(result);
            if (integral->Normalise(result)) {
                invalid = true;
                std::memset(result, 0, sizeof result);
            }
        }
    }
    std::memcpy(destination, result, sizeof result);
    if (invalid)
        SetFlags(destination, SsFlagInvalid);
}

// ---------------------------------------------------------------------------
// Target image

void SsFloatType::Image(const uint32_t* payload, uint32_t* image) const {
    Parts parts = Unpack(payload);
    int fractionBits = width_ - exponentBits_ - 1;
    std::memset(image, 0, 4 * sizeof(uint32_t));
    if (IsInfParts(parts) && (Flags(payload) & SsFlagOverflow) &&
        (rounding_ == RoundTowardZero || (rounding_ == RoundTowardPlusInfinity && parts.sign) ||
         (rounding_ == RoundTowardMinusInfinity && !parts.sign)))
        SetLargest(parts, parts.sign);
    uint32_t field;
    if (parts.exponent == kSpecial)
        field = (1u << exponentBits_) - 1;
    else if (parts.exponent == 0)
        field = 0;
    else
        field = static_cast<uint32_t>(parts.exponent - 0x40000000 +
                                      (int64_t{1} << (exponentBits_ - 1)));
    uint32_t fraction[kSigWords];
    std::memcpy(fraction, parts.sig, sizeof fraction);
    ShiftRight(fraction, kSigWords, kLead - fractionBits);
    for (int bit = 0; bit < fractionBits; ++bit)
        if (Bit(fraction, kSigWords, bit))
            SetBit(image, 4, bit);
    for (int bit = 0; bit < exponentBits_; ++bit)
        if ((field >> bit) & 1)
            SetBit(image, 4, fractionBits + bit);
    if (parts.sign)
        SetBit(image, 4, width_ - 1);
}

void SsFloatType::ToValue(const uint32_t* payload, uint32_t* word, int index) const {
    if (index < 0 || index > (width_ - 1) / 32) {
        ReportError(payload, 1, "float ToValue");
        return;
    }
    uint32_t image[4];
    Image(payload, image);
    *word = image[index];
}

void SsFloatType::ToBytes(const uint32_t* payload, uint8_t* buffer) const {
    uint32_t image[4];
    Image(payload, image);
    int count = (width_ - 1) / 8 + 1;
    for (int n = 0; n < count; ++n)
        buffer[count - 1 - n] = static_cast<uint8_t>(image[n / 4] >> (8 * (n % 4)));
}

void SsFloatType::ToString(const uint32_t* payload, char* buffer, int length,
                           const char* format) const {
    if (std::strcmp(format, "d") == 0) {
        WriteDecimal(payload, buffer, length);
        return;
    }
    if (std::strcmp(format, "b") == 0 || std::strcmp(format, "o") == 0 ||
        std::strcmp(format, "x") == 0 || std::strcmp(format, "X") == 0) {
        SsIntegralType imageType(width_, false);
        uint32_t image[kSsPayloadWords] = {};
        Image(payload, image);
        imageType.ToString(image, buffer, length, format);
        return;
    }
    ReportError(payload, 1, "float ToString");
}

int SsFloatType::CompareImages(const uint32_t* a, const uint32_t* b) const {
    uint32_t imageA[4];
    uint32_t imageB[4];
    Image(a, imageA);
    Image(b, imageB);
    return Compare(imageA, imageB, 4);
}

// ---------------------------------------------------------------------------
// Queries

bool SsFloatType::IsZero(const uint32_t* payload) const {
    return IsZeroParts(Unpack(payload));
}

bool SsFloatType::IsNegative(const uint32_t* payload) const {
    return Unpack(payload).sign != 0;
}

bool SsFloatType::IsNaN(const uint32_t* payload) const {
    return IsNaNParts(Unpack(payload));
}

bool SsFloatType::IsPlusInfinity(const uint32_t* payload) const {
    Parts parts = Unpack(payload);
    return IsInfParts(parts) && parts.sign == 0;
}

bool SsFloatType::IsMinusInfinity(const uint32_t* payload) const {
    Parts parts = Unpack(payload);
    return IsInfParts(parts) && parts.sign != 0;
}

bool SsFloatType::IsNormal(const uint32_t* payload) const {
    int64_t exponent = Unpack(payload).exponent;
    return exponent != 0 && exponent != kSpecial;
}

bool SsFloatType::IsEqual(const uint32_t* payload, const uint32_t* other) const {
    Parts a = Unpack(payload);
    Parts b = Unpack(other);
    if (IsNaNParts(a) || IsNaNParts(b))
        return false;
    if (IsZeroParts(a) && IsZeroParts(b))
        return true;
    return a.sign == b.sign && a.exponent == b.exponent && Compare(a.sig, b.sig, kSigWords) == 0;
}

bool SsFloatType::IsNotEqual(const uint32_t* payload, const uint32_t* other) const {
    if (IsNaN(payload) || IsNaN(other))
        return true;
    return !IsEqual(payload, other);
}

bool SsFloatType::IsLess(const uint32_t* payload, const uint32_t* other) const {
    Parts a = Unpack(payload);
    Parts b = Unpack(other);
    if (IsNaNParts(a) || IsNaNParts(b))
        return false;
    if (IsZeroParts(a) && IsZeroParts(b))
        return false;
    if (a.sign != b.sign)
        return a.sign != 0;
    int magnitude = a.exponent != b.exponent ? (a.exponent < b.exponent ? -1 : 1)
                                             : Compare(a.sig, b.sig, kSigWords);
    return a.sign ? magnitude > 0 : magnitude < 0;
}

bool SsFloatType::IsLessOrEqual(const uint32_t* payload, const uint32_t* other) const {
    if (IsNaN(payload) || IsNaN(other))
        return false;
    return !IsGreater(payload, other);
}

bool SsFloatType::IsGreater(const uint32_t* payload, const uint32_t* other) const {
    return IsLess(other, payload);
}

bool SsFloatType::IsGreaterOrEqual(const uint32_t* payload, const uint32_t* other) const {
    if (IsNaN(payload) || IsNaN(other))
        return false;
    return !IsLess(payload, other);
}

bool SsFloatType::IsRepresentationEqual(const uint32_t* payload, const uint32_t* other) const {
    return CompareImages(payload, other) == 0;
}

bool SsFloatType::IsRepresentationLessThan(const uint32_t* payload, const uint32_t* other) const {
    bool negativeA = IsNegative(payload);
    bool negativeB = IsNegative(other);
    if (negativeA != negativeB)
        return negativeA;
    int order = CompareImages(payload, other);
    return negativeA ? order > 0 : order < 0;
}

void SsFloatType::SetMin(uint32_t* payload) const {
    Parts parts{};
    SetInfinity(parts, 1);
    Pack(parts, payload);
}

void SsFloatType::SetMax(uint32_t* payload) const {
    Parts parts{};
    SetInfinity(parts, 0);
    Pack(parts, payload);
}

void SsFloatType::Step(uint32_t* payload, bool down) const {
    Parts raw = Unpack(payload);
    if (raw.exponent == kSpecial)
        return;
    if (IsZeroParts(raw) && !denormals_) {
        Parts parts{};
        SetBit(parts.sig, kSigWords, kLead);
        parts.exponent = MinExponent();
        parts.sign = down ? 1 : 0;
        Pack(parts, payload);
        return;
    }
    // One unit in the last place at the value's exponent.
    int precision = width_ - exponentBits_;
    Parts unit{};
    SetBit(unit.sig, kSigWords, kLead);
    unit.exponent = (raw.exponent == 0 ? MinExponent() : raw.exponent) - (precision - 1);
    Parts parts = UnpackOperand(payload);
    AddParts(parts, unit, down);
    RoundFormat(parts);
    Pack(parts, payload);
}

void SsFloatType::Increment(uint32_t* payload) const {
    Step(payload, false);
}

void SsFloatType::Decrement(uint32_t* payload) const {
    Step(payload, true);
}
