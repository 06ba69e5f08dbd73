// Masks, widths and constants of the bit-field recognition.

#pragma once

#include "optimizer/GoCvmExpr.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <bit>
#include <cstdint>

namespace GoBitFieldMasks {

constexpr uint64_t kAll = ~uint64_t{0};

inline bool IsInteger(const PaType* type) {
    return type && type->AsInteger();
}

inline bool IsSigned(const PaType* type) {
    return type->IsPlainInteger();
}

// The bit width of a type's values.
inline int Width(const PaType* type) {
    int bits = type->SsTypeByteProperty();
    return bits > 0 ? bits : static_cast<int>(type->Size() * 8);
}

inline uint64_t Mask(int n) {
    return n >= 64 ? kAll : n <= 0 ? 0 : (uint64_t{1} << n) - 1;
}

inline uint64_t TypeMask(const PaType* type) {
    return Mask(Width(type));
}

// All bits at or below the highest set bit.
inline uint64_t Smear(uint64_t d) {
    return d == 0 ? 0 : Mask(64 - std::countl_zero(d));
}

// The value of a constant operand, limited to the width of its type.
inline bool ConstantOf(const GoExprCvm* node, uint64_t& value) {
    const GoConstCvm* c = node ? node->AsConst() : nullptr;
    if (!c || !IsInteger(c->Type()) || Width(c->Type()) > 64)
        return false;
    value = static_cast<uint64_t>(c->Value64()) & TypeMask(c->Type());
    return true;
}

// A shift by a constant amount below 64.
inline bool ShiftAmount(const GoExprCvm* shift, int& amount) {
    uint64_t c = 0;
    if (!ConstantOf(shift->Op2(), c) || c >= 64)
        return false;
    amount = static_cast<int>(c);
    return true;
}

// An arithmetic right shift within the width.
inline uint64_t ShiftRight(uint64_t value, int amount, int width, bool arithmetic) {
    uint64_t result = value >> amount;
    if (arithmetic && width > 0 && ((value >> (width - 1)) & 1))
        result |= Mask(width) & ~(Mask(width) >> amount);
    return result;
}

// The value converted from one width to another, sign-extended when the
// source is signed.
inline uint64_t Convert(uint64_t value, int fromWidth, bool fromSigned, int toWidth) {
    value &= Mask(fromWidth);
    if (fromSigned && fromWidth < 64 && fromWidth > 0 && ((value >> (fromWidth - 1)) & 1))
        value |= ~Mask(fromWidth);
    return value & Mask(toWidth);
}

inline GoExprCvm* NewConstant(uint64_t value, PaType* type) {
    return GoCvm::NewConstInt64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32),
                                type);
}

// A contiguous run of set bits: its width k (0 when the bits are not one
// run) and the offset o of its lowest bit.
inline int Contiguity(uint64_t v, int& offset) {
    offset = v ? std::countr_zero(v) : 0;
    uint64_t run = v >> offset;
    return v && (run & (run + 1)) == 0 ? std::popcount(run) : 0;
}

} // namespace GoBitFieldMasks
