// Value numbers: width changes. Casts avoid cast nodes where an existing node
// already has the value or a mask expresses the truncation.
#include "lowlevel/flow/EctValueNumberImpl.h"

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
            const EctValueNumber& a = *v.FirstOperand();
            if (!a.IsConstant() && !a.IsExpression() && a.GetWidth() != width)
                return value;
        }
    }
    return Narrow(value, width).And(mask);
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
