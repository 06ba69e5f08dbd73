// Value numbers: shifts. Opposite shifts by constants become one shift and a
// mask, shifts move through bitwise operations with constants, and shifts that
// always give 0 are recognised.
#include "lowlevel/flow/EctValueNumberImpl.h"

using namespace EctValueNumberFactory;

namespace {

using C = EctValueConstants;
using EctBits::High;
using EctBits::Mask;

// The low bits of a shifted operand that carry its value: n for a zero
// extension UCast(v', n) wider than n, else the operand's width.
int64_t EffectiveWidth(const Ref& v) {
    int64_t n;
    if (IsOp(v, C::OpUCast) && ConstIn(B(v), 1, 64, n) && Width(v) > n)
        return n;
    return Width(v);
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Shared by the three shift factories: counts above 63 count modulo 64, and a
// shift of a shift by the same operator adds the counts.
void PrepareShift(int32_t op, Ref& x, Ref& y) {
    if (IsConst(y) && ConstOf(y) > 63)
        y = K(ConstOf(y) & 63);
    if (IsOp(x, op)) {
        y = EctValueNumber::CreateBinary(C::OpAdd, B(x), y);
        x = Ref(A(x));
    }
}

} // namespace

void LslFactory::Prepare(int32_t& op, int32_t, Ref& x, Ref& y) const {
    PrepareShift(op, x, y);
}
void LsrFactory::Prepare(int32_t& op, int32_t, Ref& x, Ref& y) const {
    PrepareShift(op, x, y);
}
void AsrFactory::Prepare(int32_t& op, int32_t, Ref& x, Ref& y) const {
    PrepareShift(op, x, y);
}

Ref AsrFactory::Simplify(int32_t&, int32_t, Ref& x, Ref& y) const {
    if (y.IsConstantEqual(0))
        return x;
    return {};
}

Ref LslFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (y.IsConstantEqual(0))
        return x;
    if (IsConst(y) && (IsOpConst(x, OpAnd) || IsOpConst(x, OpIor) || IsOpConst(x, OpXor))) {
        op = x->GetOperator();
        Ref t = Eval(OpLsl, width, B(x), y);
        Ref u = A(x);
        if (static_cast<uint32_t>(Width(u)) < static_cast<uint32_t>(width))
            u = EctValueNumber::CastTo(u, width, Width(u), false);
        x = Make(OpLsl, u, y);
        y = t;
        return {};
    }
    int64_t k, s;
    if (IsOp(x, OpLsr) && ConstIn(B(x), 1, 63, k) && ConstIn(y, 1, 63, s)) {
        Ref v = A(x);
        int64_t m = Clamp(std::min<int64_t>(width, EffectiveWidth(v) - k + s), 0, 64);
        y = K(Mask(m) & High(s));
        if (k > s)
            x = Make(OpLsr, v, EctValueNumber::MakeConstant(static_cast<int32_t>(k - s)));
        else if (k < s)
            x = Make(OpLsl, v, EctValueNumber::MakeConstant(static_cast<int32_t>(s - k)));
        else
            x = v;
        op = OpAnd;
        return {};
    }
    return {};
}

Ref LsrFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (y.IsConstantEqual(0))
        return x;
    int64_t k, s, n;
    if (ConstIn(y, 1, 63, k) && IsOp(x, OpLsl) && ConstIn(B(x), 1, 63, s)) {
        Ref v = A(x);
        int64_t m = std::min<int64_t>(width, EffectiveWidth(v) + s);
        int64_t a = std::max<int64_t>(m - k, 0), b = std::max<int64_t>(s - k, 0);
        y = K(Mask(a) & High(b));
        if (s > k)
            x = Make(OpLsl, v, EctValueNumber::MakeConstant(static_cast<int32_t>(s - k)));
        else if (s < k)
            x = Make(OpLsr, v, EctValueNumber::MakeConstant(static_cast<int32_t>(k - s)));
        else
            x = v;
        op = OpAnd;
        return {};
    }
    if (Width(x) > 0 && ConstIn(y, Width(x), 64, k))
        return EctValueNumber::MakeConstant(0);
    if (IsOp(x, OpUCast) && ConstIn(B(x), 0, 64, n) && ConstIn(y, 0, 64, k) && k >= n)
        return EctValueNumber::MakeConstant(0);
    if (IsConst(y) && (IsOp(x, OpAnd) || IsOp(x, OpIor) || IsOp(x, OpXor))) {
        op = x->GetOperator();
        Ref a = A(x), b = B(x);
        if (op == OpAnd) {
            if (!IsConst(a) && Width(a) < width)
                a = EctValueNumber::CastTo(a, width, Width(a), false);
            if (!IsConst(b) && Width(b) < width)
                b = EctValueNumber::CastTo(b, width, Width(b), false);
        }
        x = Make(OpLsr, a, y);
        y = Make(OpLsr, b, y);
        return {};
    }
    return {};
}
