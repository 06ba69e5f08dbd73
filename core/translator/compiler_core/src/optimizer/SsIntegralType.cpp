/*
 * Does two's-complement integer arithmetic for widths up to 128 bits on a five-word, 160-bit
 * payload that the caller owns. Operators first check the operand's type, then compute at full
 * 160-bit precision or on unsigned magnitudes, and finally wrap the result back to the type's
 * width. A wrap that changes the number is how overflow is noticed, so the spare word 4 has to
 * reach the normalising step with its carries intact. Comparisons, right shifts and text output
 * rely on payloads being normalised already. The type objects hold just a width and a signedness;
 * numbers and flags travel in the payload.
 */
#include "optimizer/SsIntegralType.h"

#include "util/GeCharClass.h"

#include <cstring>

namespace {

constexpr int kWideBits = 32 * kSsWideWords;

bool WideIsZero(const uint32_t* value, int words) {
    for (int i = 0; i < words; ++i)
        if (value[i] != 0)
            return false;
    return true;
}

// `bit` must lie in 0 to 159; there is no range check.
bool WideBit(const uint32_t* value, int bit) {
    return (value[bit / 32] >> (bit % 32)) & 1;
}

// Sets (one) or clears every bit from `bit` through bit 159; answers whether
// anything changed.
bool FillFrom(uint32_t* value, int bit, bool one) {
    bool changed = false;
    for (int w = bit / 32; w < kSsWideWords; ++w) {
        // Just the first word touched needs a partial mask: for bit 40 that is word 1 with mask
        // 0xFFFFFF00, and later words are filled whole.
        uint32_t mask = w == bit / 32 ? ~0u << (bit % 32) : ~0u;
        uint32_t next = one ? (value[w] | mask) : (value[w] & ~mask);
        changed |= next != value[w];
        value[w] = next;
    }
    return changed;
}

// Any bit at position `bit` or above set?
bool HighBitsSet(const uint32_t* value, int bit) {
    for (int w = bit / 32; w < kSsWideWords; ++w) {
        uint32_t mask = w == bit / 32 ? ~0u << (bit % 32) : ~0u;
        if (value[w] & mask)
            return true;
    }
    return false;
}

// Shifts the 160 bits left; answers whether set bits left the top.
bool WideShl(uint32_t* value, uint32_t count) {
    if (count == 0)
        return false;
    // Counts of 160 or more are handled apart because the word and bit arithmetic below assumes a
    // smaller count.
    if (count >= static_cast<uint32_t>(kWideBits)) {
        bool lost = !WideIsZero(value, kSsWideWords);
        std::memset(value, 0, kSsWideWords * sizeof(uint32_t));
        return lost;
    }
    // Must run before the loop overwrites the words. A shift by 40 loses bits 120 to 159.
    bool lost = HighBitsSet(value, kWideBits - static_cast<int>(count));
    int wordShift = static_cast<int>(count / 32);
    int bitShift = static_cast<int>(count % 32);
    // Works from the top word down because each word is built from lower ones that must still hold
    // their old contents. For count 40, word 2 becomes word 1 << 8 joined with word 0 >> 24.
    for (int i = kSsWideWords - 1; i >= 0; --i) {
        int source = i - wordShift;
        uint32_t next = 0;
        if (source >= 0) {
            next = value[source] << bitShift;
            // Without the bitShift test a shift by whole words would evaluate a 32-bit shift by
            // 32, which C++ leaves undefined.
            if (bitShift != 0 && source > 0)
                next |= value[source - 1] >> (32 - bitShift);
        }
        value[i] = next;
    }
    return lost;
}

// Shifts the low `words` words right, filling with `fill` bits.
void WideShr(uint32_t* value, uint32_t count, int words, bool fill) {
    uint32_t fillWord = fill ? ~0u : 0u;
    if (count >= static_cast<uint32_t>(32 * words)) {
        for (int i = 0; i < words; ++i)
            value[i] = fillWord;
        return;
    }
    if (count == 0)
        return;
    int wordShift = static_cast<int>(count / 32);
    int bitShift = static_cast<int>(count % 32);
    // Runs upward, the reverse of WideShl, since each word draws on higher ones not yet
    // overwritten. Words beyond the range read as fill, which is how sign bits enter from the top.
    for (int i = 0; i < words; ++i) {
        int source = i + wordShift;
        uint32_t low = source < words ? value[source] : fillWord;
        uint32_t high = source + 1 < words ? value[source + 1] : fillWord;
        value[i] = bitShift == 0 ? low : (low >> bitShift) | (high << (32 - bitShift));
    }
}

// value = value * factor + addend modulo 2^160; answers whether anything was
// carried out of the top.
bool WideMulAdd(uint32_t* value, uint32_t factor, uint32_t addend) {
    // The 64-bit accumulator cannot overflow: the largest 32-bit product plus a 32-bit carry stays
    // below 2^64.
    uint64_t carry = addend;
    for (int i = 0; i < kSsWideWords; ++i) {
        uint64_t t = static_cast<uint64_t>(value[i]) * factor + carry;
        value[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    return carry != 0;
}

// Divides the low 128 bits (value nonnegative) by a small divisor; returns
// the remainder.
uint32_t WideDivSmall(uint32_t* value, uint32_t divisor) {
    // Long division in base 2^32 from the top word down. The running remainder is below the
    // divisor, so each partial quotient fits in 32 bits. The quotient replaces the value; a zero
    // divisor is not handled.
    uint64_t rest = 0;
    for (int i = kSsWideWords - 1; i >= 0; --i) {
        uint64_t t = (rest << 32) | value[i];
        value[i] = static_cast<uint32_t>(t / divisor);
        rest = t % divisor;
    }
    return static_cast<uint32_t>(rest);
}

// a >= b, both taken as unsigned 160-bit numbers.
bool WideUnsignedGreaterOrEqual(const uint32_t* a, const uint32_t* b) {
    for (int i = kSsWideWords - 1; i >= 0; --i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return true;
}

// Digit value for radixes up to 16; 99 stops every radix.
int DigitValue(char c) {
    int value = GeHexDigitValue(c);
    return value < 0 ? 99 : value;
}

} // namespace

// Width has to be 1 to 128: the sign is read at width-1, and the value bits occupy words 0 to 3.
SsIntegralBase::SsIntegralBase(int width, bool isSigned)
    : width_(static_cast<uint8_t>(width)), signed_(isSigned) {}

// The carry out of word 4 is dropped, so the sum is modulo 2^160. Each index is read before it is
// written, so both arguments may be the same array.
void SsIntegralBase::WideAdd(uint32_t* value, const uint32_t* other) {
    uint64_t carry = 0;
    for (int i = 0; i < kSsWideWords; ++i) {
        uint64_t t = static_cast<uint64_t>(value[i]) + other[i] + carry;
        value[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
}

void SsIntegralBase::WideSub(uint32_t* value, const uint32_t* other) {
    uint64_t borrow = 0;
    for (int i = 0; i < kSsWideWords; ++i) {
        // A negative difference wraps in 64 bits and leaves bit 32 set, which becomes the borrow.
        // For 0 - 1 the stored word is 0xFFFFFFFF and the borrow is 1.
        uint64_t t = static_cast<uint64_t>(value[i]) - other[i] - borrow;
        value[i] = static_cast<uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
}

void SsIntegralBase::WideNegate(uint32_t* value) {
    // Inverts every bit and adds one; the starting carry is that one.
    uint64_t carry = 1;
    for (int i = 0; i < kSsWideWords; ++i) {
        uint64_t t = static_cast<uint64_t>(~value[i]) + carry;
        value[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
}

bool SsIntegralBase::ZeroExtendAt(uint32_t* payload, int bit) const {
    if (bit > 128)
        bit = width_;
    return FillFrom(payload, bit, false);
}

// `bit` must be at least 1, as the sign is read from the position just below it.
bool SsIntegralBase::SignExtendAt(uint32_t* payload, int bit) const {
    if (bit > 128)
        bit = width_;
    return FillFrom(payload, bit, WideBit(payload, bit - 1));
}

bool SsIntegralBase::Normalise(uint32_t* payload) const {
    return signed_ ? SignExtendAt(payload, width_) : ZeroExtendAt(payload, width_);
}

// Expects the exact result in the 160 bits. 300 in an unsigned 8-bit type becomes 44 with the
// overflow flag set, while a result already in range passes unflagged.
void SsIntegralBase::NormaliseWithOverflow(uint32_t* payload) const {
    if (Normalise(payload))
        SetFlags(payload, SsFlagOverflow);
}

// Rejects a null type too, so the binary operators can pass their argument here unchecked. Widths
// are not promoted: signed 32-bit and unsigned 32-bit operands do not mix.
bool SsIntegralBase::IsCompatible(const SsAbstractType* otherType) const {
    return otherType != nullptr && otherType->AsIntegralBase() != nullptr &&
           otherType->Width() == width_ && otherType->IsSigned() == signed_;
}

// Accepts an optional minus and a prefix: 0x or 0X for hex, 0b for binary, a leading 0 for octal.
// "017" gives 15. Reading stops at the first character that is no digit of the radix and the rest
// is ignored, so "12ab" gives 12 and empty text gives 0.
void SsIntegralBase::FromString(uint32_t* payload, const char* text) const {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int radix = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    } else if (p[0] == '0' && p[1] == 'b') {
        radix = 2;
        p += 2;
    } else if (p[0] == '0') {
        // A plain "0" also comes here: its zero is consumed as the prefix, no digits follow, and
        // the result stays 0.
        radix = 8;
        p += 1;
    }
    SetUnsigned(payload, 0);
    // Bits pushed out of the 160 bits would otherwise be lost without trace.
    bool lost = false;
    for (; DigitValue(*p) < radix; ++p) {
        uint32_t digit = static_cast<uint32_t>(DigitValue(*p));
        if (radix == 10) {
            lost |= WideMulAdd(payload, 10, digit);
        } else {
            // Each digit of these radixes is a whole number of bits, so the shift leaves the low
            // bits clear for the OR below.
            lost |= WideShl(payload, radix == 2 ? 1 : radix == 8 ? 3 : 4);
            payload[0] |= digit;
        }
    }
    if (negative)
        WideNegate(payload);
    // The sign is applied before wrapping, so "-128" fits a signed 8-bit type without a flag,
    // while "-129" wraps to 127 and is flagged.
    NormaliseWithOverflow(payload);
    // Normalising alone can miss this: 0x1 followed by forty zeros is 2^160, which leaves an
    // all-zero payload that needs no change.
    if (lost)
        SetFlags(payload, SsFlagOverflow);
}

// Takes high:low as a nonnegative 64-bit number. In a signed 32-bit type 0x80000000 therefore
// wraps to the minimum and sets overflow.
void SsIntegralBase::SetInt64(uint32_t* payload, uint32_t low, uint32_t high) const {
    payload[0] = low;
    payload[1] = high;
    payload[2] = payload[3] = payload[4] = 0;
    NormaliseWithOverflow(payload);
}

// Wraps silently, unlike SetInt64: 200 in a signed 8-bit type becomes -56 with no flag.
void SsIntegralBase::SetInt(uint32_t* payload, int32_t value) const {
    payload[0] = static_cast<uint32_t>(value);
    // Signed types wider than 32 bits need the upper words filled before normalising, which reads
    // the sign at width-1. An unsigned 64-bit type given -1 gets 0xFFFFFFFF, not 2^64-1.
    uint32_t fill = signed_ && width_ > 32 && value < 0 ? ~0u : 0u;
    payload[1] = payload[2] = payload[3] = payload[4] = fill;
    Normalise(payload);
}

void SsIntegralBase::SetUnsigned(uint32_t* payload, uint32_t value) const {
    SetInt64(payload, value, 0);
}

// Reads the width rounded up to whole bytes, most significant byte first; a 12-bit type takes two
// bytes.
void SsIntegralBase::FromBytes(uint32_t* payload, const uint8_t* bytes) const {
    std::memset(payload, 0, kSsWideWords * sizeof(uint32_t));
    int count = (width_ - 1) / 8 + 1;
    for (int i = 0; i < count; ++i) {
        WideShl(payload, 8);
        payload[0] |= bytes[i];
    }
    // Clearing first separates stray bits above the width, which are overflow, from the sign
    // extension below, which is not. Byte 0xFF in a signed 8-bit type gives -1 unflagged.
    if (ZeroExtendAt(payload, width_))
        SetFlags(payload, SsFlagOverflow);
    if (signed_)
        SignExtendAt(payload, width_);
}

// The signed minimum has no positive counterpart: -128 in 8 bits becomes 128, wraps back to -128
// and is flagged. In an unsigned type any nonzero value wraps and is flagged.
void SsIntegralBase::NegateAssign(uint32_t* payload) const {
    WideNegate(payload);
    NormaliseWithOverflow(payload);
}

// Word 4 is left alone because normalising rebuilds it from the value bits.
void SsIntegralBase::ComplementAssign(uint32_t* payload) const {
    for (int i = 0; i < 4; ++i)
        payload[i] = ~payload[i];
    Normalise(payload);
}

void SsIntegralBase::AbsAssign(uint32_t* payload) const {
    if (signed_ && IsNegative(payload))
        NegateAssign(payload);
}

// Integers have no fraction, so rounding down or up leaves them as they are.
void SsIntegralBase::FloorAssign(uint32_t*) const {}
void SsIntegralBase::RoofAssign(uint32_t*) const {}

// Treats the low `bits` bits as a signed number. The final normalising matters for unsigned types:
// 0x80 extended from 8 bits in an unsigned 16-bit type gives 0xFF80, with the ones above bit 15
// cleared again.
void SsIntegralBase::SignExtend(uint32_t* payload, int bits) const {
    if (bits < 1 || bits > 128) {
        ReportError(payload, 1, "integral SignExtend funny bit");
        return;
    }
    SignExtendAt(payload, bits);
    Normalise(payload);
}

void SsIntegralBase::AddAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral add");
        return;
    }
    // Two normalised operands of at most 128 bits cannot overrun 160 bits, so the sum is exact
    // until it is wrapped.
    WideAdd(payload, other);
    NormaliseWithOverflow(payload);
}

void SsIntegralBase::SubAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral sub");
        return;
    }
    // An unsigned result below zero shows up as ones above the width. 0 - 1 in 8 bits becomes 255
    // with the overflow flag.
    WideSub(payload, other);
    NormaliseWithOverflow(payload);
}

void SsIntegralBase::MulAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral mul");
        return;
    }
    uint32_t a[kSsWideWords];
    uint32_t b[kSsWideWords];
    // Working on copies keeps `other` untouched and allows it to be the same array as the payload.
    std::memcpy(a, payload, sizeof a);
    std::memcpy(b, other, sizeof b);
    bool negativeA = signed_ && IsNegative(a);
    bool negativeB = signed_ && IsNegative(b);
    if (negativeA)
        WideNegate(a);
    if (negativeB)
        WideNegate(b);
    // Magnitudes of at most 128 bits; the product has at most 256.
    uint32_t product[8] = {};
    for (int i = 0; i < 4; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        // Row i is the first to reach word i + 4, so the carry can be stored rather than added.
        product[i + 4] = static_cast<uint32_t>(carry);
    }
    std::memcpy(payload, product, 4 * sizeof(uint32_t));
    // Squeezes the upper 128 bits into a single marker. With word 4 at 1, normalising has to
    // change the payload, even after the negation below, and so reports overflow.
    payload[4] = WideIsZero(product + 4, 4) ? 0 : 1;
    if (negativeA != negativeB)
        WideNegate(payload);
    NormaliseWithOverflow(payload);
}

// Divides magnitudes bit by bit and restores signs afterwards, so quotients round toward zero and
// a remainder takes the dividend's sign: -7 and 2 give -3 and -1. A zero divisor sets its flag and
// leaves the payload unchanged.
void SsIntegralBase::DivideOrRemainder(uint32_t* payload, const uint32_t* other,
                                       bool remainder) const {
    if (IsZero(other)) {
        SetFlags(payload, SsFlagDivideByZero);
        return;
    }
    uint32_t dividend[kSsWideWords];
    uint32_t divisor[kSsWideWords];
    std::memcpy(dividend, payload, sizeof dividend);
    std::memcpy(divisor, other, sizeof divisor);
    bool negativeA = signed_ && IsNegative(dividend);
    bool negativeB = signed_ && IsNegative(divisor);
    if (negativeA)
        WideNegate(dividend);
    if (negativeB)
        WideNegate(divisor);
    uint32_t quotient[kSsWideWords] = {};
    uint32_t rest[kSsWideWords] = {};
    // Each step brings down one dividend bit and subtracts the divisor if it fits. The rest stays
    // below a divisor of at most 2^128, so doubling it cannot leave the 160 bits.
    for (int bit = 127; bit >= 0; --bit) {
        WideShl(rest, 1);
        rest[0] |= WideBit(dividend, bit) ? 1u : 0u;
        if (WideUnsignedGreaterOrEqual(rest, divisor)) {
            WideSub(rest, divisor);
            quotient[bit / 32] |= 1u << (bit % 32);
        }
    }
    uint32_t* result = remainder ? rest : quotient;
    if (remainder ? negativeA : negativeA != negativeB)
        WideNegate(result);
    std::memcpy(payload, result, kSsWideWords * sizeof(uint32_t));
    Normalise(payload);
}

void SsIntegralBase::DivAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral div");
        return;
    }
    DivideOrRemainder(payload, other, false);
}

void SsIntegralBase::RemAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral rem");
        return;
    }
    DivideOrRemainder(payload, other, true);
}

// The count may be of any integral type, whatever its width or signedness, and is taken from its
// low word.
void SsIntegralBase::ShlAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (otherType == nullptr || otherType->AsIntegralBase() == nullptr) {
        ReportError(payload, 1, "integral shl");
        return;
    }
    // A normalised word 4 is all zeros or all ones, so the marker 1 is sure to be changed by
    // normalising. A negative value shifted by a nonzero count is flagged as well, since its sign
    // bits leave the top.
    uint32_t extension = payload[4];
    bool lost = WideShl(payload, other[0]);
    if (lost || payload[4] != extension)
        payload[4] = 1; // makes the normalisation below report overflow
    NormaliseWithOverflow(payload);
}

void SsIntegralBase::ShrAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (otherType == nullptr || otherType->AsIntegralBase() == nullptr) {
        ReportError(payload, 1, "integral shr");
        return;
    }
    if (signed_) {
        // 159 places already leave nothing but copies of the sign, so larger counts give the same
        // result. The signed shift rounds downward: -5 >> 1 is -3.
        uint32_t count = other[0] < 159 ? other[0] : 159;
        WideShr(payload, count, kSsWideWords, WideBit(payload, kWideBits - 1));
    } else {
        // Word 4 of a normalised unsigned value is zero and can stay out of the shift. Neither
        // branch normalises, because shifting right keeps a normalised value in range.
        WideShr(payload, other[0], 4, false);
    }
}

void SsIntegralBase::AndAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral and");
        return;
    }
    // Combines the value words and lets normalising derive word 4 from them; OrAssign and
    // XorAssign do the same.
    for (int i = 0; i < 4; ++i)
        payload[i] &= other[i];
    Normalise(payload);
}

void SsIntegralBase::OrAssign(uint32_t* payload, const uint32_t* other,
                              const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral or");
        return;
    }
    for (int i = 0; i < 4; ++i)
        payload[i] |= other[i];
    Normalise(payload);
}

void SsIntegralBase::XorAssign(uint32_t* payload, const uint32_t* other,
                               const SsAbstractType* otherType) const {
    if (!IsCompatible(otherType)) {
        ReportError(payload, 1, "integral xor");
        return;
    }
    for (int i = 0; i < 4; ++i)
        payload[i] ^= other[i];
    Normalise(payload);
}

// Reached when a derived type does not override the cast; the base reports an error instead of
// converting.
void SsIntegralBase::CastAssign(uint32_t* payload, const uint32_t*, const SsAbstractType*) const {
    ReportError(payload, 1, "CastAssign MUST be implemented for each new SsType");
}

void SsIntegralBase::CastTo(uint32_t* destination, const SsAbstractType*, const uint32_t*) const {
    ReportError(destination, 1, "CastTo MUST be implemented for each new SsType");
}

// Gives access to the four value words; for another index an error is reported and *word is not
// written.
void SsIntegralBase::ToValue(const uint32_t* payload, uint32_t* word, int index) const {
    if (index < 0 || index > 3) {
        ReportError(payload, 1, "integral ToValue");
        return;
    }
    *word = payload[index];
}

// Produces digits least significant first and then copies them out in reverse, without a radix
// prefix. A length outside 30 to 254 is an error and nothing is written to the buffer here.
void SsIntegralBase::WriteText(const uint32_t* payload, char* buffer, int length, char kind) const {
    const char* lengthError = kind == 'd'   ? "integral ToDecimalString"
                              : kind == 'b' ? "integer ToBinString"
                              : kind == 'o' ? "integer ToOctString"
                                            : "integer ToHexString";
    if (length < 30 || length > 254) {
        ReportError(payload, 1, lengthError);
        return;
    }
    uint32_t value[kSsWideWords];
    std::memcpy(value, payload, sizeof value);
    // Room for 160 binary digits, the most the five words could yield, plus one spare.
    char digits[kWideBits + 1];
    int count = 0;
    bool negative = false;
    if (kind == 'd') {
        if (signed_ && IsNegative(value)) {
            negative = true;
            WideNegate(value);
        }
        // The loop tests at its end so that zero still prints one digit.
        do {
            digits[count++] = static_cast<char>('0' + WideDivSmall(value, 10));
        } while (!WideIsZero(value, kSsWideWords));
    } else {
        // Drops the sign copies above the width, so -1 in a signed 8-bit type prints as "ff"
        // rather than forty digits.
        ZeroExtendAt(value, width_);
        int bits = kind == 'b' ? 1 : kind == 'o' ? 3 : 4;
        const char* alphabet = kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            digits[count++] = alphabet[value[0] & ((1u << bits) - 1)];
            WideShr(value, static_cast<uint32_t>(bits), kSsWideWords, false);
        } while (!WideIsZero(value, kSsWideWords));
    }
    // Length 30 allows 28 characters including the minus. The largest 128-bit number has 39
    // decimal digits and needs a length of at least 41.
    if (count + (negative ? 1 : 0) > length - 2) {
        std::strcpy(buffer, "Error");
        return;
    }
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
}

// "d" and "D" mean the same, while "x" and "X" choose the letter case. The match is on the whole
// string, so "x8" is an error.
void SsIntegralBase::ToString(const uint32_t* payload, char* buffer, int length,
                              const char* format) const {
    char kind = 0;
    if (std::strcmp(format, "d") == 0 || std::strcmp(format, "D") == 0)
        kind = 'd';
    else if (std::strcmp(format, "b") == 0 || std::strcmp(format, "o") == 0 ||
             std::strcmp(format, "x") == 0 || std::strcmp(format, "X") == 0)
        kind = format[0];
    if (kind == 0) {
        ReportError(payload, 1, "integral ToString");
        return;
    }
    WriteText(payload, buffer, length, kind);
}

// Writes the most significant byte first, the order FromBytes reads. A 12-bit 0xABC becomes 0x0A,
// 0xBC; a negative value fills the spare top bits with sign copies.
void SsIntegralBase::ToBytes(const uint32_t* payload, uint8_t* buffer) const {
    int count = (width_ - 1) / 8 + 1;
    for (int n = 0; n < count; ++n)
        buffer[count - 1 - n] = static_cast<uint8_t>(payload[n / 4] >> (8 * (n % 4)));
}

bool SsIntegralBase::IsZero(const uint32_t* payload) const {
    return WideIsZero(payload, 4);
}

bool SsIntegralBase::IsNegative(const uint32_t* payload) const {
    return signed_ && WideBit(payload, width_ - 1);
}

// Leaves out word 4, which repeats what the value words imply when both operands are normalised in
// the same type.
bool SsIntegralBase::IsEqual(const uint32_t* payload, const uint32_t* other) const {
    return std::memcmp(payload, other, 4 * sizeof(uint32_t)) == 0;
}

// Subtracts at full precision, so the difference cannot wrap even at 128 bits. Word 4 is then zero
// for a nonnegative result and all ones for a negative one: 3 against 5 gives -2. Both operands
// must be normalised in the same type.
bool SsIntegralBase::IsLess(const uint32_t* payload, const uint32_t* other) const {
    uint32_t difference[kSsWideWords];
    std::memcpy(difference, payload, sizeof difference);
    WideSub(difference, other);
    return difference[4] != 0;
}

void SsIntegralBase::SetMin(uint32_t* payload) const {
    SetUnsigned(payload, 0);
    if (signed_) {
        // Sets the sign bit alone, and normalising copies it upward: signed 8-bit gives -128.
        payload[(width_ - 1) / 32] |= 1u << ((width_ - 1) % 32);
        Normalise(payload);
    }
}

void SsIntegralBase::SetMax(uint32_t* payload) const {
    payload[0] = payload[1] = payload[2] = payload[3] = ~0u;
    // Trims the ones to the value bits, giving 127 for signed and 255 for unsigned 8-bit types. It
    // also clears word 4, which the line above does not set.
    ZeroExtendAt(payload, signed_ ? width_ - 1 : width_);
}

void SsIntegralBase::Increment(uint32_t* payload) const {
    // A full payload rather than five words, because SetUnsigned may set flags on what it is
    // given.
    uint32_t one[kSsPayloadWords] = {};
    SetUnsigned(one, 1);
    WideAdd(payload, one);
    NormaliseWithOverflow(payload);
}

// Stepping below the minimum wraps to the maximum and sets overflow, so an unsigned 0 becomes all
// ones across the width.
void SsIntegralBase::Decrement(uint32_t* payload) const {
    uint32_t one[kSsPayloadWords] = {};
    SetUnsigned(one, 1);
    WideSub(payload, one);
    NormaliseWithOverflow(payload);
}

// A source that is not an SsIntegralType does its own conversion through CastTo, so sourceType
// must not be null.
void SsIntegralType::CastAssign(uint32_t* payload, const uint32_t* source,
                                const SsAbstractType* sourceType) const {
    if (sourceType->AsIntegralType() == nullptr) {
        sourceType->CastTo(payload, this, source);
        return;
    }
    uint32_t copy[kSsWideWords];
    std::memcpy(copy, source, sizeof copy);
    // Widening follows the source's signedness and narrowing follows this type's, without an
    // overflow flag. Signed 8-bit -1 becomes 0xFFFF in an unsigned 16-bit type, and 300 becomes 44
    // in an unsigned 8-bit one. The copy keeps the source unmodified.
    sourceType->AsIntegralBase()->Normalise(copy);
    std::memcpy(payload, copy, sizeof copy);
    Normalise(payload);
}

// Integer conversions are done by the destination's CastAssign, so a request arriving from the
// source side is reported as an error.
void SsIntegralType::CastTo(uint32_t* destination, const SsAbstractType*, const uint32_t*) const {
    ReportError(destination, 1, "integral castTo");
}
