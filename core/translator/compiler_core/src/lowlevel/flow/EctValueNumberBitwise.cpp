// Value numbers: the normal form and the simplification rules of bitwise and,
// inclusive or and exclusive or, most of them about constant masks applied to
// sums, shifts and casts.
#include "lowlevel/flow/EctValueNumberImpl.h"

using namespace EctValueNumberFactory;

namespace {

using C = EctValueConstants;
using EctBits::High;
using EctBits::Mask;

bool IsCast(const Ref& v) {
    return IsOp(v, C::OpSCast) || IsOp(v, C::OpUCast);
}
bool IsAdditive(const Ref& v) {
    return IsOp(v, C::OpAdd) || IsOp(v, C::OpSub);
}
// v has `operand` as one of its operands.
bool HasOperand(const Ref& v, const Ref& operand) {
    return Same(A(v), operand) || Same(B(v), operand);
}

// Steps 1 to 3 of the and and exclusive-or normal form.
void OrderReassociateMask(int32_t op, int32_t width, Ref& x, Ref& y) {
    OrderOperands(op, x, y);
    Reassociate(op, width, x, y);
    MaskConstantToWidth(width, y);
}

// A mask moves into both operands of an or, and on into the ors inside
// them: a long chain of ors keeps the mask outside past some depth, so that
// the walk stays short and shallow. True when it moved.
bool DistributeMask(int32_t& op, int32_t width, Ref& x, Ref& y) {
    static int32_t distributing = 0;
    if (distributing >= kMaskDistributionDepth)
        return false;
    struct Level {
        Level() { ++distributing; }
        ~Level() { --distributing; }
    } level;
    Ref a = A(x), b = B(x);
    op = C::OpIor;
    if ((Width(a) != width || Width(b) != width) && ConstOf(y) == Mask(width)) {
        x = EctValueNumber::Narrow(a, width);
        y = EctValueNumber::Narrow(b, width);
    } else {
        Ref m = y;
        y = MakeW(C::OpAnd, width, b, m);
        x = MakeW(C::OpAnd, width, a, m);
    }
    return true;
}

} // namespace

void AndFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    OrderReassociateMask(op, width, x, y);
    // (UCast(v, n) << s) & y: only the bits the shifted cast can set remain.
    int64_t s, n;
    if (IsConst(y) && IsOp(x, OpLsl) && ConstIn(B(x), 1, 63, s) && IsOp(A(x), OpUCast) &&
        ConstIn(B(A(x)), 1, 64, n) && n < Width(A(x)))
        y = K(ConstOf(y) & Mask(n + s) & High(s));
}

void XorFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    OrderReassociateMask(op, width, x, y);
}

void IorFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    OrderOperands(op, x, y);
    // Bring u & c to the front when the other operand is an or holding u & c1.
    if (IsOpConst(y, OpAnd) && IsOp(x, OpIor)) {
        const Ref& u = A(y);
        auto holds = [&](const Ref& piece) { return IsOpConst(piece, OpAnd) && Same(A(piece), u); };
        if (holds(A(x)) || holds(B(x)))
            std::swap(x, y);
    }
    Reassociate(op, width, x, y);
    MaskConstantToWidth(width, y);
}

Ref AndFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    auto zero = [] { return EctValueNumber::MakeConstant(0); };
    // A constant mask on an or, as in each byte of a long chain of ors: of
    // the rules below only these can apply, in this order.
    if (IsConst(y) && IsOp(x, OpIor)) {
        if (y.IsConstantEqual(0))
            return zero();
        if (HasOperand(x, y))
            return y;
        if (IsConst(B(x)) && Width(x) == width) {
            op = OpIor;
            Ref c = B(x);
            x = Make(OpAnd, A(x), y);
            y = Eval(OpAnd, width, c, y);
            return {};
        }
        if (LowMaskWidth(y) >= Width(x) && Width(x) == width)
            return x;
        DistributeMask(op, width, x, y);
        return {};
    }
    if (Same(x, y))
        return x;
    if (y.IsConstantEqual(0))
        return zero();
    int64_t n, k;
    if (IsConst(y) && IsOp(x, OpUCast) && ConstIn(B(x), 1, 63, n) && (ConstOf(y) & Mask(n)) == 0)
        return zero();
    if ((IsOp(y, OpInv) && Same(A(y), x)) || (IsOp(x, OpInv) && Same(A(x), y)))
        return zero();
    // An exclusive or with a constant against the value it flips.
    for (int i = 0; i < 2; ++i) {
        const Ref& pk = i == 0 ? x : y;
        const Ref& r = i == 0 ? y : x;
        if (!IsOpConst(pk, OpXor))
            continue;
        const Ref& p = A(pk);
        const Ref& kc = B(pk);
        if (ConstOf(kc) == Mask(width) && Same(p, r))
            return zero();
        if (IsOp(p, OpAnd) && IsOp(r, OpAnd) && Same(A(p), A(r)) && Same(B(p), kc) &&
            Same(B(r), kc))
            return zero();
        break;
    }
    if (IsOp(x, OpAnd) && HasOperand(x, y))
        return x;
    if (IsOp(y, OpAnd) && HasOperand(y, x))
        return y;
    if (IsOp(x, OpIor) && HasOperand(x, y))
        return y;
    if (IsOp(y, OpIor) && HasOperand(y, x))
        return x;
    if (IsConst(y) && (IsOpConst(x, OpIor) || IsOpConst(x, OpXor)) && Width(x) == width) {
        op = x->GetOperator();
        Ref c = B(x);
        x = Make(OpAnd, A(x), y);
        y = Eval(OpAnd, width, c, y);
        return {};
    }
    // Reduce the constant of a sum to the mask.
    if (IsConst(y) && ConstOf(y) == Mask(width) && IsAdditive(x) && IsConst(B(x)) &&
        (ConstOf(B(x)) & ~ConstOf(y))) {
        x = MakeW(x->GetOperator(), Width(x), A(x), K(ConstOf(B(x)) & ConstOf(y)));
    }
    int32_t maskWidth = LowMaskWidth(y);
    // Strip inner masks that keep at least the bits of y.
    if (maskWidth >= 1 && IsAdditive(x)) {
        Ref a = A(x), b = B(x);
        bool changed = false;
        for (Ref* part : {&a, &b}) {
            if (IsOpConst(*part, OpAnd) && LowMaskWidth(B(*part)) >= maskWidth &&
                Width(A(*part)) == Width(*part)) {
                *part = Ref(A(*part));
                changed = true;
            }
        }
        if (changed)
            x = MakeW(x->GetOperator(), Width(x), a, b);
    }
    // Bit-field sums: (p | (v & c2)) + c and ((v & c2) | q) + c.
    if (maskWidth >= 1 && IsAdditive(x) && IsConst(B(x)) && IsOp(A(x), OpIor)) {
        const Ref& ior = A(x);
        uint64_t c = ConstOf(B(x));
        for (int side = 1; side >= 0; --side) {
            const Ref& piece = side == 1 ? B(ior) : A(ior);
            if (!IsOpConst(piece, OpAnd))
                continue;
            uint64_t c2 = ConstOf(B(piece));
            if (!((c | c2) & ~ConstOf(y)))
                continue;
            Ref cMasked = MakeW(OpAnd, Width(x), B(x), y);
            Ref t = MakeW(OpAnd, Width(piece), piece, y);
            const Ref& other = side == 1 ? A(ior) : B(ior);
            Ref i =
                side == 1 ? MakeW(OpIor, Width(ior), other, t) : MakeW(OpIor, Width(ior), t, other);
            x = MakeW(x->GetOperator(), Width(x), i, cMasked);
            return {};
        }
    }
    if (IsOp(x, OpUCast) && B(x).IsConstantEqual(width) && Width(A(x)) == width)
        x = Ref(A(x));
    // Narrow a cast sum: (cast(u, w) + c) & Mask(w) is the sum of u's low bits.
    if (IsConst(y) && ConstOf(y) == Mask(width) && IsAdditive(x) && IsConst(B(x)) &&
        Width(x) > width && IsCast(A(x)) && B(A(x)).IsConstantEqual(width)) {
        op = x->GetOperator();
        Ref c = K(ConstOf(B(x)) & ConstOf(y));
        x = EctValueNumber::Narrow(A(A(x)), width);
        y = c;
        return {};
    }
    if (IsConst(y) && IsCast(x) && ConstIn(B(x), 1, 64, n) &&
        (ConstOf(y) & Mask(n)) == ConstOf(y)) {
        x = Ref(A(x));
        return {};
    }
    if (IsConst(y) && IsOp(x, OpLsr) && ConstIn(B(x), 0, 64, k) && IsOp(A(x), OpUCast) &&
        ConstIn(B(A(x)), 1, 64, n) && n < Width(A(x)) && k < n) {
        Ref u = A(A(x));
        Ref count = B(x);
        x = Make(OpLsr, u, count);
        y = K(ConstOf(y) & Mask(n - k));
        return {};
    }
    if (IsConst(y) && IsOpConst(x, OpLsl) && IsOp(A(x), OpUCast) &&
        B(A(x)).IsConstantEqual(width) &&
        static_cast<uint32_t>(Width(A(x))) > static_cast<uint32_t>(width)) {
        Ref u = A(A(x));
        Ref count = B(x);
        x = Make(OpLsl, u, count);
        return {};
    }
    if (maskWidth >= Width(x) && Width(x) == width)
        return x;
    if (IsOp(x, OpLsr) && ConstIn(B(x), 1, 64, k) && maskWidth == Width(x) - k && Width(x) == width)
        return x;
    int64_t s;
    if (IsConst(y) && IsOp(x, OpLsl) && ConstIn(B(x), 0, 63, s) && (ConstOf(y) >> s) == 0)
        return zero();
    if (IsOp(x, OpUCast) && Width(x) == width && ConstIn(B(x), 1, 64, n) && maskWidth >= n)
        return x;
    if (IsConst(y) && IsOp(x, OpIor) && DistributeMask(op, width, x, y))
        return {};
    // Boolean sign pick: ((-A) >> (n - 1)) & 1 with A = (p & 1) | ((q & 1) ^ 1).
    if (y.IsConstantEqual(1) && IsOp(x, OpLsr) && B(x).IsConstantEqual(Width(x) - 1) &&
        IsOp(A(x), OpNeg)) {
        const Ref& a = A(A(x));
        if (IsOp(a, OpIor) && IsOpConst(A(a), OpAnd) && B(A(a)).IsConstantEqual(1) &&
            IsOp(B(a), OpXor) && B(B(a)).IsConstantEqual(1) && IsOpConst(A(B(a)), OpAnd) &&
            B(A(B(a))).IsConstantEqual(1))
            return a;
    }
    return {};
}

Ref IorFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (Same(x, y))
        return x;
    if (y.IsConstantEqual(0))
        return x;
    if (IsOp(y, OpAnd) && HasOperand(y, x))
        return x;
    if (IsOp(x, OpAnd) && HasOperand(x, y))
        return y;
    if (IsOp(x, OpIor) && IsOp(y, OpAnd) && Same(A(x), A(y)) && Same(B(x), B(y)))
        return x;
    if (IsOp(y, OpIor) && IsOp(x, OpAnd) && Same(A(x), A(y)) && Same(B(x), B(y)))
        return y;
    if (IsOp(x, OpIor) && HasOperand(x, y))
        return x;
    if (IsOp(y, OpIor) && HasOperand(y, x))
        return y;
    if (IsConst(y) && IsOpConst(x, OpAnd) && (ConstOf(B(x)) & ConstOf(y)) == ConstOf(B(x)))
        return y;
    if (IsConst(y) && (IsOpConst(x, OpAnd) || IsOpConst(x, OpXor)) &&
        (ConstOf(B(x)) & ConstOf(y)) != 0)
        x = MakeW(x->GetOperator(), width, A(x), K(ConstOf(B(x)) & ~ConstOf(y)));
    if (IsOpConst(x, OpAnd) && IsOpConst(y, OpAnd) && Same(A(x), A(y))) {
        op = OpAnd;
        Ref c = Eval(OpIor, width, B(x), B(y));
        x = Ref(A(x));
        y = c;
        return {};
    }
    // Two masked pieces of one sum, such as the bytes of a 16-bit value.
    if (IsOpConst(x, OpAnd) && IsOpConst(y, OpAnd) && !(ConstOf(B(x)) & ConstOf(B(y)))) {
        Ref first = x, second = y;
        if (LowMaskWidth(B(y)) >= 1)
            std::swap(first, second);
        Ref t = Eval(OpIor, width, B(first), B(second));
        if (LowMaskWidth(B(first)) >= 1 && LowMaskWidth(t) >= 1) {
            const Ref& a = A(first);
            const Ref& b = A(second);
            uint64_t mP = ConstOf(B(first));
            bool hasD = IsAdditive(a) && IsConst(B(a));
            const Ref& v = hasD ? A(a) : a;
            if (IsAdditive(b) && IsConst(B(b)) && Same(A(b), v) &&
                (!hasD || b->GetOperator() == a->GetOperator())) {
                uint64_t e = ConstOf(B(b)) & mP;
                if (hasD ? e == ConstOf(B(a)) : e == 0) {
                    op = OpAnd;
                    x = b;
                    y = t;
                    return {};
                }
            }
        }
    }
    if (IsOpConst(x, OpAnd) && IsOp(y, OpIor)) {
        const Ref& u = A(x);
        for (int side = 0; side < 2; ++side) {
            const Ref& piece = side == 0 ? B(y) : A(y);
            if (IsOpConst(piece, OpAnd) && Same(A(piece), u)) {
                Ref r = side == 0 ? A(y) : B(y);
                x = Make(OpAnd, u, Eval(OpIor, width, B(x), B(piece)));
                y = r;
                return {};
            }
        }
    }
    // A shifted value merged with its shifted zero extension.
    if (IsOpConst(x, OpAnd) && IsOpConst(y, OpAnd)) {
        Ref p = A(x), q = A(y);
        if (IsOp(p, OpLsl) && IsOp(q, OpLsl) && Same(B(p), B(q)) && IsConst(B(p))) {
            if (IsOp(A(p), OpUCast) && Same(A(A(p)), A(q)))
                std::swap(p, q);
            const Ref& cast = A(q);
            if (IsOp(cast, OpUCast) && Same(A(cast), A(p)) && B(cast).IsConstantEqual(Width(p)) &&
                Width(q) == width) {
                op = OpAnd;
                y = K(ConstOf(B(x)) | ConstOf(B(y)));
                x = q;
                return {};
            }
        }
    }
    return {};
}

Ref XorFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (Same(x, y))
        return EctValueNumber::MakeConstant(0);
    if (y.IsConstantEqual(0))
        return x;
    if (!IsConst(y))
        return {};
    uint64_t m = ConstOf(y);
    if (IsOpConst(x, OpIor)) {
        // (u | c) ^ m = ((u ^ (m & ~c)) & ~c) | (c & ~m)
        uint64_t c = ConstOf(B(x));
        op = OpIor;
        Ref flipped = MakeW(OpXor, width, A(x), K(m & ~c));
        x = MakeW(OpAnd, width, flipped, K(~c));
        y = K(c & ~m);
        return {};
    }
    if (IsOpConst(x, OpAnd)) {
        uint64_t c = ConstOf(B(x));
        if ((c & m) == 0) {
            op = OpIor;
            return {};
        }
        if (m & ~c) {
            op = OpIor;
            x = MakeW(OpXor, width, x, K(c & m));
            y = K(m & ~c);
            return {};
        }
    }
    return {};
}
