// Value numbers: width changes. Casts avoid cast nodes where an existing node
// already has the value or a mask expresses the truncation.
#include "lowlevel/flow/EctValueNumberImpl.h"

#include <utility>

using namespace EctValueNumberFactory;

namespace {
using C = EctValueConstants;
}

EctValueNumberRef EctValueNumber::CastTo(const EctValueNumberRef& value, int32_t width,
                                         int32_t bits, bool isSigned) {
    Ref x = value;
    if (IsConst(x)) {
        if (isSigned)
            return K(EctBits::SignExtend(ConstOf(x), bits) & EctBits::Mask(width));
        return K(ConstOf(x) & EctBits::Mask(bits));
    }
    if (bits == Width(x) && width == bits)
        return x;
    Ref count = MakeConstant(bits);
    if (isSigned) {
        if (IsOp(x, OpSCast) && Width(x) == width && Same(B(x), count))
            return x;
        if (IsOp(x, OpUCast) && Width(x) == width && Same(B(x), count))
            x = Ref(A(x));
        return CreateBinaryWidth(OpSCast, width, x, count);
    }
    if (width == Width(x))
        return Make(OpAnd, x, MakeMask(bits));
    if (IsOpConst(x, OpAnd)) {
        const Ref& u = A(x);
        if (Width(x) <= Width(u) &&
            static_cast<uint32_t>(bits) <= static_cast<uint32_t>(Width(x)) &&
            static_cast<uint32_t>(width) <= static_cast<uint32_t>(Width(u)))
            return CreateBinaryWidth(OpAnd, width, u, K(ConstOf(B(x)) & EctBits::Mask(bits)));
    }
    if (IsOpConst(x, OpAnd) || IsOpConst(x, OpIor) || IsOpConst(x, OpXor)) {
        return Make(x->GetOperator(), CastTo(A(x), width, bits, false),
                    K(EctBits::Mask(bits) & ConstOf(B(x))));
    }
    return CreateBinaryWidth(OpUCast, width, x, count);
}

EctValueNumberRef EctValueNumber::Narrow(const EctValueNumberRef& value, int32_t n) {
    Ref p = value;
    if (IsOpConst(p, OpAnd) && B(p)->GetMaskWidth() >= n)
        p = Ref(A(p));
    if (IsOp(p, OpUCast) && !IsConst(A(p)) && Width(A(p)) == n && B(p).IsConstantEqual(n))
        return CreateBinaryWidth(OpAnd, n, A(p), MakeMask(n));
    if (IsOp(p, OpUCast) || IsOp(p, OpSCast)) {
        bool overflow = false;
        int32_t count = IsConst(B(p)) ? B(p)->GetConstantInt32(overflow) : -1;
        if (IsConst(B(p)) && !overflow && count >= n && Width(p) > n)
            return Narrow(A(p), n);
    }
    return CreateBinaryWidth(OpAnd, n, p, MakeMask(n));
}

EctValueNumberRef EctValueNumber::NarrowAndMask(const EctValueNumberRef& value, int32_t width,
                                                const EctValueNumberRef& mask) {
    const EctValueNumber& v = *value;
    if (width >= 1 && width <= 64 && IsConst(mask) && mask->GetMaskWidth() == width) {
        if (v.IsConstant())
            return MakeConstantData(v.GetConstant() & mask->GetConstant());
        if (!v.IsExpression()) {
            if (v.GetWidth() == width)
                return value;
        } else if (v.IsOperator(OpAnd) && v.GetWidth() == width &&
                   v.SecondOperand().Get() == mask.Get()) {
            // The mask is already on: narrowing and masking again give the
            // same node, for an expression under the mask as for a leaf of
            // another width.
            const EctValueNumber& a = *v.FirstOperand();
            if (a.IsExpression() || (!a.IsConstant() && a.GetWidth() != width))
                return value;
        }
        // Sums, ors, ands, right shifts and zero extensions of the width keep
        // to it: the mask gives them back.
        if (v.IsExpression() && v.GetWidth() == width &&
            (v.IsOperator(OpAdd) || v.IsOperator(OpIor) || v.IsOperator(OpAnd) ||
             v.IsOperator(OpLsr) || v.IsOperator(OpUCast)))
            return value;
    }
    return Narrow(value, width).And(mask);
}

namespace {

// A number without an operator that is no constant: unknown, top, chain,
// base address or location.
bool IsLeaf(const EctValueNumber& v) {
    return !v.IsConstant() && !v.IsExpression();
}

// UCast(v, bits) or UCast(v, bits) << k at the width, v a leaf of `bits` bits:
// the pieces the rules compose a resource of leaves from.
bool IsLeafPiece(const EctValueNumber& v, int32_t width) {
    const EctValueNumber* cast = &v;
    if (v.IsOperator(EctValueConstants::OpLsl)) {
        if (!v.SecondOperand()->IsConstant())
            return false;
        cast = v.FirstOperand().Get();
    }
    if (!cast->IsOperator(EctValueConstants::OpUCast) || cast->GetWidth() != width ||
        v.GetWidth() != width)
        return false;
    const EctValueNumber& leaf = *cast->FirstOperand();
    const EctValueNumber& bits = *cast->SecondOperand();
    return IsLeaf(leaf) && bits.IsConstant() &&
           bits.GetConstant() == static_cast<uint64_t>(leaf.GetWidth());
}

// The byte leaves of UCast(lo, 8) | (UCast(hi, 8) << 8) at 16 bits, either
// operand first; false for any other value.
bool ByteLeaves(const EctValueNumber& v, const EctValueNumber*& lo, const EctValueNumber*& hi) {
    if (!v.IsOperator(EctValueConstants::OpIor) || v.GetWidth() != 16)
        return false;
    const EctValueNumber* low = v.FirstOperand().Get();
    const EctValueNumber* high = v.SecondOperand().Get();
    if (low->IsOperator(EctValueConstants::OpLsl))
        std::swap(low, high);
    if (!high->IsOperator(EctValueConstants::OpLsl) || !IsLeafPiece(*low, 16) ||
        !IsLeafPiece(*high, 16) || !high->SecondOperand()->IsConstantEqual(8) ||
        low->IsOperator(EctValueConstants::OpLsl))
        return false;
    lo = low->FirstOperand().Get();
    hi = high->FirstOperand()->FirstOperand().Get();
    return lo->GetWidth() == 8 && hi->GetWidth() == 8;
}

} // namespace

EctValueNumberRef EctValueNumber::WithPart(const EctValueNumberRef& value,
                                           const EctValueNumberRef& part, int32_t width,
                                           int32_t bits, int32_t offset) {
    const EctValueNumber& p = *part;
    if (offset >= 0 && offset < 64) {
        if (value.IsConstant() && p.IsConstant())
            return MakeConstantData(value->GetConstant() | (p.GetConstant() & EctBits::Mask(bits))
                                                               << offset);
        if (IsLeaf(p) && p.GetWidth() == bits && bits != width) {
            Ref count = MakeConstant(bits);
            Ref piece = Impl::UCast::FindOrCreate(OpUCast, width, part, count);
            Ref shift = MakeConstant(offset);
            if (offset != 0)
                piece = Impl::Lsl::FindOrCreate(OpLsl, width, piece, shift);
            if (value.IsConstantEqual(0))
                return piece;
            if (IsLeafPiece(*value, width) && value.Get() != piece.Get()) {
                bool ordered = value->Serial() < piece->Serial();
                return Impl::Ior::FindOrCreate(OpIor, width, ordered ? value : piece,
                                               ordered ? piece : value);
            }
            return value.Ior(piece);
        }
        // A part of zeros leaves the value; the low part of nothing else is
        // the part cast to the width: the shift by 0 and the or with 0 would
        // return just these.
        if (part.IsConstantEqual(0))
            return value;
        if (offset == 0 && value.IsConstantEqual(0))
            return part.CastTo(width, bits, false);
        // The low bits of a value and the value's bits above them, as
        // reading a register by bytes gives them, are the value again, masked
        // to the width when it is wider.
        if (offset > 0 && offset + bits == width && IsOpConst(value, OpAnd) &&
            Width(value) == width && ConstOf(B(value)) == EctBits::Mask(offset)) {
            const Ref& u = A(value);
            if (Width(u) >= width && IsOpConst(part, OpAnd) && Width(part) == bits &&
                ConstOf(B(part)) == EctBits::Mask(bits) && IsOpConst(A(part), OpLsr) &&
                Same(A(A(part)), u) && ConstOf(B(A(part))) == static_cast<uint64_t>(offset))
                return Width(u) == width ? u : CreateBinaryWidth(OpAnd, width, u, MakeMask(width));
        }
    }
    return value.Ior(part.CastTo(width, bits, false).Lsl(MakeConstant(offset)));
}

EctValueNumberRef EctValueNumber::PartOf(const EctValueNumberRef& value, int32_t offset,
                                         int32_t bits, const EctValueNumberRef& mask) {
    const EctValueNumber& v = *value;
    if (offset >= 0 && offset < 64 && IsConst(mask)) {
        if (v.IsConstant())
            return MakeConstantData((v.GetConstant() >> offset) & EctBits::Mask(bits) &
                                    mask->GetConstant());
        if (bits == 8 && (offset == 0 || offset == 8) && mask->GetMaskWidth() == 8) {
            const EctValueNumber *lo = nullptr, *hi = nullptr;
            if (ByteLeaves(v, lo, hi))
                return Ref(const_cast<EctValueNumber*>(offset == 0 ? lo : hi));
            if (IsLeaf(v) && v.GetWidth() == 16) {
                if (offset == 0)
                    return Impl::And::FindOrCreate(OpAnd, 8, value, mask);
                Ref shifted = Impl::Lsr::FindOrCreate(OpLsr, 16, value, MakeConstant(8));
                return Impl::And::FindOrCreate(OpAnd, 8, shifted, mask);
            }
        }
        // Bits a zero extension or a constant mask clears read as 0; the low
        // bits of a leaf extended from as many bits are the leaf.
        if (bits >= 1 && bits < 64) {
            if (IsOp(value, OpUCast) && IsConst(B(value))) {
                int64_t n = static_cast<int64_t>(ConstOf(B(value)));
                if (n <= offset)
                    return MakeConstant(0);
                const EctValueNumber& a = *A(value);
                if (offset == 0 && n == bits && IsLeaf(a) && a.GetWidth() == bits &&
                    mask->GetMaskWidth() == bits)
                    return Ref(A(value));
            }
            if (IsOpConst(value, OpAnd) &&
                ((ConstOf(B(value)) >> offset) & EctBits::Mask(bits) & ConstOf(mask)) == 0)
                return MakeConstant(0);
        }
    }
    return Narrow(value.Lsr(MakeConstant(offset)), bits).And(mask);
}

Ref UCastFactory::Simplify(int32_t&, int32_t width, Ref& x, Ref& y) const {
    if (IsOp(x, OpUCast) && Width(x) == width && Same(B(x), y))
        return x;
    return {};
}

Ref SCastFactory::Simplify(int32_t&, int32_t width, Ref& x, Ref& y) const {
    if (Width(x) == width && y.IsConstantEqual(width))
        return x;
    if (IsOp(x, OpSCast) && Width(x) == width && Same(B(x), y))
        return x;
    int64_t i, j, n;
    // Nested sign extension: the narrower count wins.
    if (IsOp(x, OpSCast) && ConstIn(B(x), 1, 64, i) && Width(x) > i && ConstIn(y, 1, 64, j) &&
        static_cast<uint32_t>(width) > static_cast<uint32_t>(j)) {
        int32_t innerWidth = Width(x);
        if (j > innerWidth)
            return {};
        Ref inner = B(x);
        x = Ref(A(x));
        if (j == innerWidth || i < j)
            y = inner;
        return {};
    }
    // Sign extension of a masked value: the mask moves outside.
    if (IsOpConst(x, OpAnd) && Width(x) > 0 && ConstIn(y, 1, 64, n) && Width(x) > n) {
        uint64_t c = ConstOf(B(x));
        Ref s = K(EctBits::SignExtend(c, n));
        bool negative = (c >> (n - 1)) & 1;
        return MakeW(C::OpAnd, width,
                     EctValueNumber::CastTo(A(x), width, static_cast<int32_t>(n), negative), s);
    }
    return {};
}
