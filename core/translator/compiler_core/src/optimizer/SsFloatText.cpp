// Conversions between floating values and decimal or hexadecimal text.

#include "optimizer/SsFloatType.h"

#include "optimizer/SsWideBits.h"
#include "util/GeCharClass.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace SsWideBits;

constexpr int64_t kBias = 0x3FFFFFFF;
constexpr int kLead = 143;
constexpr int kSigWords = 5;
constexpr int64_t kMaxDecimalExponent = 65536;

// 10^(2^i) for i = 0 to 16, each rounded to nearest in 128 bits: the
// significand with its leading bit at bit 127 of the four words, and the
// binary exponent of that leading bit.
struct PowerOfTenEntry {
    uint32_t words[4];
    int exponent;
};

constexpr PowerOfTenEntry kPowersOfTen[17] = {
    {{0x00000000, 0x00000000, 0x00000000, 0xA0000000}, 3},      // 10^1
    {{0x00000000, 0x00000000, 0x00000000, 0xC8000000}, 6},      // 10^2
    {{0x00000000, 0x00000000, 0x00000000, 0x9C400000}, 13},     // 10^4
    {{0x00000000, 0x00000000, 0x00000000, 0xBEBC2000}, 26},     // 10^8
    {{0x00000000, 0x00000000, 0x04000000, 0x8E1BC9BF}, 53},     // 10^16
    {{0x00000000, 0xF0200000, 0x2B70B59D, 0x9DC5ADA8}, 106},    // 10^32
    {{0xC76B25FB, 0x3CBF6B71, 0xFFCFA6D5, 0xC2781F49}, 212},    // 10^64
    {{0x36B10137, 0xC66F336C, 0x80E98CDF, 0x93BA47C9}, 425},    // 10^128
    {{0x98FEEAB8, 0xDDBB901B, 0x9DF9DE8D, 0xAA7EEBFB}, 850},    // 10^256
    {{0xBC5058F9, 0xCC655C54, 0xA60E91C6, 0xE319A0AE}, 1700},   // 10^512
    {{0xF18B50CE, 0x650D3D28, 0x81750C17, 0xC9767586}, 3401},   // 10^1024
    {{0x329ACE52, 0xA74D28CE, 0xC53D5DE4, 0x9E8B3B5D}, 6803},   // 10^2048
    {{0x804A4A92, 0xC94C153F, 0x8A20979A, 0xC4605202}, 13606},  // 10^4096
    {{0x305F4E12, 0x0C7C2892, 0x7FAF211A, 0x96A3A1D1}, 27213},  // 10^8192
    {{0x4DC6C889, 0x6226E113, 0xF16603B5, 0xB1485471}, 54426},  // 10^16384
    {{0xDBAA558C, 0xB3C1068F, 0x5783A749, 0xF58A326A}, 108852}, // 10^32768
    {{0x6AE2E412, 0x71CF5553, 0xF0160E7F, 0xEB81CF19}, 217705}, // 10^65536
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    return GeHexDigitValue(c);
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The whole text equals the keyword; letters in either case.
bool IsKeyword(const char* text, const char* keyword) {
    for (; *keyword != '\0'; ++text, ++keyword) {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != *keyword)
            return false;
    }
    return *text == '\0';
}

// Reads an exponent part after its letter: an optional sign and decimal
// digits. Leaves p alone and answers false when no digit follows. A value
// too large for a signed 32-bit number sets `overflow`; its digits are skipped.
bool ReadExponent(const char*& p, int64_t& value, bool& overflow) {
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!IsDigit(*q))
        return false;
    value = 0;
    overflow = false;
    for (; IsDigit(*q); ++q) {
        if (!overflow) {
            value = value * 10 + (*q - '0');
            if (value > 0x7FFFFFFF)
                overflow = true;
        }
    }
    if (negative)
        value = -value;
    p = q;
    return true;
}

// A natural number of any size, for exact decimal output.
class BigNat {
public:
    explicit BigNat(size_t words = 1) : w_(words, 0) {}

    std::vector<uint32_t>& Words() { return w_; }
    bool IsZero() const { return SsWideBits::IsZero(w_.data(), static_cast<int>(w_.size())); }

    void ShiftLeft(int64_t count) {
        w_.resize(w_.size() + static_cast<size_t>(count / 32) + 1, 0);
        SsWideBits::ShiftLeft(w_.data(), static_cast<int>(w_.size()), count);
    }

    void MulSmall(uint32_t factor) {
        uint32_t carry = SsWideBits::MulSmall(w_.data(), static_cast<int>(w_.size()), factor, 0);
        if (carry != 0)
            w_.push_back(carry);
    }

    uint32_t DivSmall(uint32_t divisor) {
        uint64_t rest = 0;
        for (size_t i = w_.size(); i-- > 0;) {
            uint64_t t = (rest << 32) | w_[i];
            w_[i] = static_cast<uint32_t>(t / divisor);
            rest = t % divisor;
        }
        return static_cast<uint32_t>(rest);
    }

    // Removes and returns the bits from `bit` upward (a small number).
    uint32_t TakeAbove(int64_t bit) {
        uint32_t result = 0;
        for (int i = 0; i < 8; ++i)
            if (Bit(w_.data(), static_cast<int>(w_.size()), static_cast<int>(bit + i)))
                result |= 1u << i;
        for (int64_t b = bit; b < static_cast<int64_t>(32 * w_.size()); ++b) {
            if (b % 32 == 0) {
                for (size_t i = static_cast<size_t>(b / 32); i < w_.size(); ++i)
                    w_[i] = 0;
                break;
            }
            w_[static_cast<size_t>(b / 32)] &= ~(1u << (b % 32));
        }
        return result;
    }

    std::string ToDecimal() const {
        BigNat copy = *this;
        std::string text;
        while (!copy.IsZero()) {
            uint32_t chunk = copy.DivSmall(1000000000);
            for (int i = 0; i < 9; ++i) {
                text.insert(text.begin(), static_cast<char>('0' + chunk % 10));
                chunk /= 10;
            }
        }
        size_t first = text.find_first_not_of('0');
        return first == std::string::npos ? std::string() : text.substr(first);
    }

private:
    std::vector<uint32_t> w_;
};

} // namespace

int SsFloatType::DecimalDigits() const {
    // ceil(p * log10(2)) + 1; p * log10(2) is never an integer.
    int64_t precision = width_ - exponentBits_;
    return static_cast<int>(precision * 30102999566398 / 100000000000000) + 2;
}

void SsFloatType::PowerOfTen(Parts& parts, int64_t exponent) const {
    std::memset(parts.sig, 0, sizeof parts.sig);
    SetBit(parts.sig, kSigWords, kLead);
    parts.exponent = kBias;
    parts.sign = 0;
    for (int i = 0; i < 17; ++i) {
        if ((exponent >> i) & 1) {
            Parts factor{};
            std::memcpy(factor.sig, kPowersOfTen[i].words, sizeof kPowersOfTen[i].words);
            SsWideBits::ShiftLeft(factor.sig, kSigWords, 16);
            factor.exponent = kBias + kPowersOfTen[i].exponent;
            MulParts(parts, factor);
        }
    }
}

void SsFloatType::ReadDecimal(Parts& parts, const char* start, bool& syntaxError) const {
    const char* p = start;
    if (IsLetter(*p)) {
        syntaxError = true;
        return;
    }
    // The digits as an integer, taken while it is below 2^128.
    uint32_t number[kSigWords] = {};
    bool sticky = false;
    int64_t exponent = 0;
    bool anyDigit = false;
    auto fits = [&] { return number[4] == 0; };
    while (*p == '0') {
        anyDigit = true;
        ++p;
    }
    for (; IsDigit(*p); ++p) {
        anyDigit = true;
        if (fits()) {
            MulSmall(number, kSigWords, 10, static_cast<uint32_t>(*p - '0'));
        } else {
            ++exponent;
            sticky |= *p != '0';
        }
    }
    if (*p == '.') {
        ++p;
        int64_t heldZeros = 0;
        for (; IsDigit(*p); ++p) {
            anyDigit = true;
            if (*p == '0') {
                ++heldZeros;
                continue;
            }
            // Zeros count only once a non-zero digit follows them.
            for (; heldZeros > 0 && fits(); --heldZeros) {
                MulSmall(number, kSigWords, 10, 0);
                --exponent;
            }
            heldZeros = 0;
            if (fits()) {
                MulSmall(number, kSigWords, 10, static_cast<uint32_t>(*p - '0'));
                --exponent;
            } else {
                sticky = true;
            }
        }
    }
    int64_t written = 0;
    bool exponentOverflow = false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (ReadExponent(q, written, exponentOverflow))
            p = q;
    }
    if (*p != '\0') {
        syntaxError = true;
        return;
    }
    if (!anyDigit || (SsWideBits::IsZero(number, kSigWords) && !sticky)) {
        SetZero(parts, parts.sign);
        return;
    }
    if (exponentOverflow) {
        if (written > 0) {
            SetInfinity(parts, parts.sign);
            parts.flags |= SsFlagOverflow | SsFlagInexact;
        } else {
            SetZero(parts, parts.sign);
            parts.flags |= SsFlagUnderflow | SsFlagInexact;
        }
        return;
    }
    exponent += written;
    while (exponent > 0) {
        uint32_t trial[kSigWords];
        std::memcpy(trial, number, sizeof trial);
        if (MulSmall(trial, kSigWords, 10, 0) != 0 || trial[4] != 0)
            break;
        std::memcpy(number, trial, sizeof number);
        --exponent;
    }
    // The integer with its units bit at bit 16, the last bit of the internal
    // precision; being below 2^132 it keeps every bit.
    std::memcpy(parts.sig, number, sizeof parts.sig);
    SsWideBits::ShiftLeft(parts.sig, kSigWords, 16);
    parts.exponent = 0x4000007E;
    RoundInternal(parts, sticky);
    if (exponent == 0)
        return;
    if (exponent > kMaxDecimalExponent || exponent < -kMaxDecimalExponent) {
        if (exponent > 0) {
            SetInfinity(parts, parts.sign);
            parts.flags |= SsFlagOverflow | SsFlagInexact;
        } else {
            SetZero(parts, parts.sign);
            parts.flags |= SsFlagUnderflow | SsFlagInexact;
        }
        return;
    }
    Parts power{};
    PowerOfTen(power, exponent > 0 ? exponent : -exponent);
    if (exponent > 0)
        MulParts(parts, power);
    else
        DivParts(parts, power);
}

void SsFloatType::ReadHex(Parts& parts, const char* text, bool& syntaxError) const {
    const char* p = text + 2;
    if (HexDigit(*p) < 0 && *p != '.') {
        syntaxError = true;
        return;
    }
    std::memset(parts.sig, 0, sizeof parts.sig);
    int kept = 0;
    bool sticky = false;
    bool fraction = false;
    bool significant = false;
    int64_t exponent = 0;
    for (;; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        int digit = HexDigit(*p);
        if (digit < 0)
            break;
        if (!significant && digit == 0) {
            if (fraction)
                exponent -= 4;
            continue;
        }
        significant = true;
        if (kept < 36) {
            int low = kLead - 3 - 4 * kept;
            parts.sig[low / 32] |= static_cast<uint32_t>(digit) << (low % 32);
            ++kept;
        } else {
            sticky |= digit != 0;
        }
        if (!fraction)
            exponent += 4;
    }
    int64_t written = 0;
    bool exponentOverflow = false;
    if (*p == 'p' || *p == 'P') {
        const char* q = p + 1;
        if (ReadExponent(q, written, exponentOverflow))
            p = q;
    }
    if (*p != '\0') {
        syntaxError = true;
        return;
    }
    if (!significant) {
        SetZero(parts, parts.sign);
        return;
    }
    if (exponentOverflow) {
        if (written > 0) {
            SetInfinity(parts, parts.sign);
            parts.flags |= SsFlagOverflow | SsFlagInexact;
        } else {
            SetZero(parts, parts.sign);
            parts.flags |= SsFlagUnderflow | SsFlagInexact;
        }
        return;
    }
    // The first digit's top bit weighs one half.
    parts.exponent = 0x3FFFFFFE + exponent + written;
    RoundInternal(parts, sticky);
}

void SsFloatType::FromString(uint32_t* payload, const char* text) const {
    Parts parts{};
    const char* p = text;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        parts.sign = 1;
        ++p;
    }
    bool syntaxError = false;
    bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex) {
        ReadHex(parts, p, syntaxError);
    } else if (IsKeyword(p, "NAN") || IsKeyword(p, "0.NAN")) {
        SetDefaultNaN(parts);
    } else if (IsKeyword(p, "INF") || IsKeyword(p, "0.INFINITY")) {
        SetInfinity(parts, parts.sign);
    } else {
        ReadDecimal(parts, p, syntaxError);
    }
    if (!syntaxError) {
        RoundFormat(parts);
        Pack(parts, payload);
        return;
    }
    SetDefaultNaN(parts);
    parts.flags = SsFlagInvalid;
    Pack(parts, payload);
    std::string message = hex ? "hex floating point syntax error: '" + std::string(p) + "'"
                              : "floating point syntax error: '" + std::string(text) + "'";
    ReportError(payload, 1, message.c_str());
}

void SsFloatType::WriteDecimal(const uint32_t* payload, char* buffer, int length) const {
    if (length < 30 || length > 254) {
        ReportError(payload, 1, "ToFloatString");
        return;
    }
    Parts parts = Unpack(payload);
    std::string text;
    if (IsNaNParts(parts)) {
        text = "0.NaN";
    } else if (IsInfParts(parts)) {
        text = parts.sign ? "-0.Infinity" : "0.Infinity";
    } else if (IsZeroParts(parts)) {
        text = parts.sign ? "-0.0" : "0.0";
    } else {
        // The exact value: the significand times 2^scale, split into an
        // integer part and a fraction of `fractionBits` bits.
        int64_t scale = (parts.exponent == 0 ? MinExponent() : parts.exponent) - kBias - kLead;
        BigNat integer(kSigWords);
        std::memcpy(integer.Words().data(), parts.sig, sizeof parts.sig);
        BigNat fraction(1);
        int64_t fractionBits = 0;
        if (scale >= 0) {
            integer.ShiftLeft(scale);
        } else {
            fractionBits = -scale;
            fraction = integer;
            fraction.Words().resize(static_cast<size_t>(fractionBits / 32 + 2), 0);
            fraction.TakeAbove(fractionBits);
            SsWideBits::ShiftRight(integer.Words().data(), kSigWords, fractionBits);
        }
        int digitsWanted = DecimalDigits();
        std::string digits;
        int64_t decimalExponent = 0;
        auto nextFractionDigit = [&] {
            fraction.MulSmall(10);
            return static_cast<char>('0' + fraction.TakeAbove(fractionBits));
        };
        if (!integer.IsZero()) {
            digits = integer.ToDecimal();
            decimalExponent = static_cast<int64_t>(digits.size()) - 1;
        } else {
            char digit;
            do {
                digit = nextFractionDigit();
                --decimalExponent;
            } while (digit == '0');
            digits.push_back(digit);
        }
        while (static_cast<int>(digits.size()) < digitsWanted + 1)
            digits.push_back(fractionBits > 0 ? nextFractionDigit() : '0');
        bool sticky = !fraction.IsZero() ||
                      digits.find_first_not_of('0', static_cast<size_t>(digitsWanted) + 1) !=
                          std::string::npos;
        char roundDigit = digits[static_cast<size_t>(digitsWanted)];
        digits.resize(static_cast<size_t>(digitsWanted));
        // Round to nearest, ties to even.
        if (roundDigit > '5' ||
            (roundDigit == '5' && (sticky || ((digits.back() - '0') & 1) != 0))) {
            int i = digitsWanted - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
                digits[static_cast<size_t>(i--)] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++decimalExponent;
            } else {
                ++digits[static_cast<size_t>(i)];
            }
        }
        size_t last = digits.find_last_not_of('0');
        std::string rest = digits.substr(1, last == 0 ? 1 : last);
        std::string mantissa = digits.substr(0, 1) + "." + (rest.empty() ? "0" : rest);
        if (decimalExponent == 0) {
            text = mantissa;
        } else if (decimalExponent >= 1 && decimalExponent <= 3 && mantissa.size() < 5) {
            std::string after = mantissa.substr(2);
            size_t shift = static_cast<size_t>(decimalExponent);
            if (after.size() < shift)
                after.append(shift - after.size(), '0');
            std::string before = mantissa.substr(0, 1) + after.substr(0, shift);
            after = after.substr(shift);
            text = before + "." + (after.empty() ? "0" : after);
        } else {
            text = mantissa + "E" + (decimalExponent > 0 ? "+" : "-") +
                   std::to_string(decimalExponent > 0 ? decimalExponent : -decimalExponent);
        }
        if (parts.sign)
            text = "-" + text;
    }
    if (text.size() + 1 > static_cast<size_t>(length)) {
        std::strcpy(buffer, "Invalid");
        ReportError(payload, 1, "ToFloatString");
        return;
    }
    std::strcpy(buffer, text.c_str());
}
