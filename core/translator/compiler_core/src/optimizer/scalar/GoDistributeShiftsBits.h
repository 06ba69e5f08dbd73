// Bit images and integer types as the DistributeShifts rewriter sees them:
// a value of an integer type is its low `width` bits in a 64-bit word; the
// type decides whether they read as a signed number.

#pragma once

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdint>

namespace dshift {

using Wide = __int128;

inline int Width(const PaType* type) {
    int width = type ? type->SsTypeByteProperty() : 0;
    return width > 64 ? 64 : width;
}

inline bool IsInt(const PaType* type) {
    return type && type->AsInteger() && Width(type) > 0;
}

inline bool IsSigned(const PaType* type) {
    return type && type->IsPlainInteger();
}

inline uint64_t OnesOfWidth(int width) {
    if (width <= 0 || width >= 64)
        return ~uint64_t{0};
    return (uint64_t{1} << width) - 1;
}

// All bits of the type; every bit for a type without a width.
inline uint64_t AllOnes(const PaType* type) {
    return OnesOfWidth(Width(type));
}

inline uint64_t SignBit(const PaType* type) {
    int width = Width(type);
    return width > 0 ? uint64_t{1} << (width - 1) : 0;
}

// The bits read as a number of the type.
inline Wide ValueOf(uint64_t bits, const PaType* type) {
    bits &= AllOnes(type);
    if (IsSigned(type) && (bits & SignBit(type)))
        return static_cast<Wide>(bits) - (static_cast<Wide>(AllOnes(type)) + 1);
    return static_cast<Wide>(bits);
}

inline Wide MaxOf(const PaType* type) {
    uint64_t all = AllOnes(type);
    return IsSigned(type) ? static_cast<Wide>(all >> 1) : static_cast<Wide>(all);
}

inline Wide MinOf(const PaType* type) {
    return IsSigned(type) ? -MaxOf(type) - 1 : 0;
}

inline bool Fits(Wide value, const PaType* type) {
    return type && value >= MinOf(type) && value <= MaxOf(type);
}

// A right shift in the type's semantics (arithmetic for a signed type).
inline uint64_t ShrIn(uint64_t bits, int count, const PaType* type) {
    uint64_t all = AllOnes(type);
    bits &= all;
    bool negative = IsSigned(type) && (bits & SignBit(type));
    if (count <= 0)
        return bits;
    if (count >= 64 || count >= Width(type))
        return negative ? all : 0;
    uint64_t shifted = bits >> count;
    if (negative)
        shifted |= all & ~(all >> count);
    return shifted & all;
}

inline uint64_t ShlIn(uint64_t bits, int count, const PaType* type) {
    if (count >= 64 || count >= Width(type))
        return 0;
    if (count <= 0)
        return bits & AllOnes(type);
    return (bits << count) & AllOnes(type);
}

// The bits of a value of type from converted to type to: extended by from's
// signedness, cut to to's width.
inline uint64_t ConvertBits(uint64_t bits, const PaType* from, const PaType* to) {
    return static_cast<uint64_t>(ValueOf(bits, from)) & AllOnes(to);
}

inline int BitLength(uint64_t value) {
    int length = 0;
    while (value) {
        ++length;
        value >>= 1;
    }
    return length;
}

// The smallest 2^k - 1 that holds every bit of the value (0 for 0).
inline uint64_t LowMaskCovering(uint64_t value) {
    return value ? OnesOfWidth(BitLength(value)) : 0;
}

// The bits read as a number of the type are not negative.
inline bool FitsInSigned(uint64_t bits, const PaType* type) {
    return (bits & SignBit(type)) == 0;
}

// Of two types the one of smaller width; of equal widths the first. A
// missing type gives the other.
inline PaType* Narrower(PaType* a, PaType* b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return Width(b) < Width(a) ? b : a;
}

inline PaType* Wider(PaType* a, PaType* b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return Width(b) > Width(a) ? b : a;
}

inline bool IsNarrower(const PaType* a, const PaType* b) {
    return a && b && Width(a) < Width(b);
}

// The signed and unsigned integer types of the same width; the boolean type
// has no signed version of its own, the smallest signed type stands in.
inline PaType* SignedVersion(PaType* type) {
    if (!IsInt(type))
        return nullptr;
    if (GoIsBoolType(type))
        return PaIntegerType::SignedOfSize(1);
    return type->SignedInteger();
}

inline PaType* UnsignedVersion(PaType* type) {
    return IsInt(type) ? type->UnsignedInteger() : nullptr;
}

inline PaType* NextLesser(PaType* type) {
    return IsInt(type) ? type->NextLesserInteger() : nullptr;
}

inline PaType* NextLarger(PaType* type) {
    return IsInt(type) ? type->NextLargerInteger() : nullptr;
}

// The smallest type below the type (stepping to ever smaller integer types)
// that holds the value; none when the first smaller type does not.
inline PaType* SmallestFitBelow(Wide value, PaType* type) {
    PaType* last = nullptr;
    for (PaType* step = NextLesser(type); step && Fits(value, step); step = NextLesser(step))
        last = step;
    return last;
}

// The integer type of offsets added to pointers of the type; none for a
// type that is no pointer or points to memory without an attribute.
inline PaType* OffsetTypeOf(const PaType* type) {
    PaType* pointee = type && type->AsPointer() ? type->ReferencedType() : nullptr;
    return pointee && pointee->HasMemoryAttribute() ? type->PointerIndexType() : nullptr;
}

// The bits of a constant in its type.
inline uint64_t ConstBits(const GoExprCvm* node) {
    const GoConstCvm* constant = node ? node->AsConst() : nullptr;
    return constant ? static_cast<uint64_t>(constant->Value64()) & AllOnes(node->Type()) : 0;
}

inline bool IsIntConst(const GoExprCvm* node) {
    return node && node->AsConst() && IsInt(node->Type());
}

// A shift count that is a usable constant: 0 to 63; -1 otherwise.
inline int CountOf(const GoExprCvm* node) {
    if (!IsIntConst(node))
        return -1;
    Wide count = ValueOf(ConstBits(node), node->Type());
    return count >= 0 && count < 64 ? static_cast<int>(count) : -1;
}

inline bool IsLogic(int32_t kind) {
    return kind == GoCvm::kAnd || kind == GoCvm::kOr || kind == GoCvm::kXor;
}

inline bool IsShift(int32_t kind) {
    return kind == GoCvm::kShr || kind == GoCvm::kShl;
}

// The chain flag of a kind: in chainFlags for the arithmetic and logic
// chains, in shiftFlags for the shifts; 0 for other kinds.
inline uint32_t ChainFlagOf(int32_t kind) {
    switch (kind) {
    case GoCvm::kAdd: return 1;
    case GoCvm::kMul: return 2;
    case GoCvm::kAnd: return 4;
    case GoCvm::kOr: return 8;
    case GoCvm::kXor: return 16;
    case GoCvm::kPtrAdd: return 32;
    case GoCvm::kShr: return 128;
    case GoCvm::kShl: return 64;
    default: return 0;
    }
}

} // namespace dshift
