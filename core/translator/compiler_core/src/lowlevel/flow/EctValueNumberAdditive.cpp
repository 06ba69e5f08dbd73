// Value numbers: the normal form and the simplification rules of sums and
// differences. Constants end up as the second operand of an Add, reduced to
// the width; no Sub node has a constant second operand.
#include "lowlevel/flow/EctValueNumberImpl.h"

using namespace EctValueNumberFactory;

namespace {

using C = EctValueConstants;

// v = u + c with a constant c.
bool IsSumWithConst(const Ref& v) {
    return IsOpConst(v, C::OpAdd);
}
// v = c - u with a constant c.
bool IsConstMinus(const Ref& v) {
    return IsOp(v, C::OpSub) && IsConst(A(v));
}
bool IsMaskOfWidth(const Ref& v, int32_t width) {
    return IsConst(v) && ConstOf(v) == EctBits::Mask(width);
}

// Common factor of x and y: x op y becomes f * (xg op yg) or g * (xf op yf).
bool CommonFactor(int32_t& op, int32_t width, Ref& x, Ref& y) {
    Ref xf, xg, yf, yg;
    SplitFactor(x, width, xf, xg);
    SplitFactor(y, width, yf, yg);
    int32_t inner = op;
    if (Same(xf, yf) && !xf.IsConstantEqual(1)) {
        op = C::OpMul;
        x = xf;
        y = MakeW(inner, width, xg, yg);
        return true;
    }
    if (Same(xg, yg) && !xg.IsConstantEqual(1)) {
        op = C::OpMul;
        x = xg;
        y = MakeW(inner, width, xf, yf);
        return true;
    }
    return false;
}

} // namespace

void AddFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    OrderOperands(op, x, y);
    Reassociate(op, width, x, y);
    if (IsConst(y) && IsSumWithConst(x)) {
        y = Eval(OpAdd, width, y, B(x));
        x = Ref(A(x));
    }
    if (!IsConst(y) && IsSumWithConst(x)) {
        Ref c = B(x);
        x = MakeW(OpAdd, width, A(x), y);
        y = c;
        return;
    }
    if (IsConst(y) && IsConstMinus(x)) {
        op = OpSub;
        Ref u = B(x);
        x = Eval(OpAdd, width, A(x), y);
        y = u;
        return;
    }
    if (!IsConst(y) && IsConstMinus(x))
        std::swap(x, y);
    if (IsConstMinus(y)) {
        Ref c = A(y);
        x = MakeW(OpSub, width, x, B(y));
        y = c;
    }
    MaskConstantToWidth(width, y);
}

Ref AddFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (y.IsConstantEqual(0))
        return x;
    if (Same(x, y)) {
        op = OpLsl;
        y = EctValueNumber::MakeConstant(1);
        return {};
    }
    if (IsOp(x, OpNeg)) {
        op = OpSub;
        Ref u = A(x);
        x = y;
        y = u;
        return {};
    }
    if (IsOp(y, OpNeg)) {
        op = OpSub;
        y = Ref(A(y));
        return {};
    }
    bool xSub = IsOp(x, OpSub), ySub = IsOp(y, OpSub);
    if (xSub && ySub && Same(B(x), A(y))) {
        op = OpSub;
        Ref c = B(y);
        x = Ref(A(x));
        y = c;
        return {};
    }
    if (xSub && ySub && Same(B(x), B(y))) {
        op = OpSub;
        Ref b = B(x);
        Ref sum = Make(OpAdd, A(x), A(y));
        x = sum;
        y = Make(OpLsl, b, EctValueNumber::MakeConstant(1));
        return {};
    }
    if (xSub && Same(B(x), y))
        return A(x);
    if (ySub && Same(B(y), x))
        return A(y);
    if (xSub && Same(A(x), y)) {
        op = OpSub;
        Ref a = A(x);
        y = B(x);
        x = Make(OpLsl, a, EctValueNumber::MakeConstant(1));
        return {};
    }
    if (ySub && Same(A(y), x)) {
        op = OpSub;
        Ref a = A(y);
        x = Make(OpLsl, a, EctValueNumber::MakeConstant(1));
        y = B(Ref(y));
        return {};
    }
    if (IsConst(y) && IsOp(x, OpAnd) && IsMaskOfWidth(B(x), width) && Width(A(x)) >= Width(x)) {
        op = OpAnd;
        Ref m = B(x);
        x = Make(OpAdd, A(x), y);
        y = m;
        return {};
    }
    CommonFactor(op, width, x, y);
    return {};
}

void SubFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    bool constY = false;
    if (IsConst(y) && IsSumWithConst(x)) {
        y = Eval(OpSub, width, y, B(x));
        x = Ref(A(x));
        constY = true;
    } else if (IsSumWithConst(x) && IsSumWithConst(y)) {
        op = OpAdd;
        Ref d = Eval(OpSub, width, B(x), B(y));
        x = Make(OpSub, A(x), A(y));
        y = d;
        return;
    } else if (IsConst(x) && IsSumWithConst(y)) {
        x = Eval(OpSub, width, x, B(y));
        y = Ref(A(y));
    }
    if (constY || IsConst(y)) {
        op = OpAdd;
        y = EctValueNumber::Create(OpNeg, y);
    } else if (IsSumWithConst(y)) {
        Ref c = B(y);
        x = Make(OpSub, x, A(y));
        y = c;
    } else if (IsSumWithConst(x)) {
        op = OpAdd;
        Ref c = B(x);
        x = Make(OpSub, A(x), y);
        y = c;
    } else if (IsOp(x, OpAdd)) {
        op = OpAdd;
        Ref v = B(x);
        x = Make(OpSub, A(x), y);
        y = v;
    } else if (IsOp(y, OpAdd)) {
        Ref q = B(y);
        x = Make(OpSub, x, A(y));
        y = q;
    } else if (IsOp(y, OpSub)) {
        op = OpAdd;
        y = Make(OpSub, B(y), A(y));
    }
    MaskConstantToWidth(width, x);
    MaskConstantToWidth(width, y);
}

Ref SubFactory::Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    if (Same(x, y))
        return EctValueNumber::MakeConstant(0);
    if (IsOp(x, OpNeg))
        return EctValueNumber::Create(OpNeg, Make(OpAdd, A(x), y));
    if (IsOp(y, OpNeg)) {
        op = OpAdd;
        y = Ref(A(y));
        return {};
    }
    if (x.IsConstantEqual(0))
        return EctValueNumber::Create(OpNeg, y);
    if (y.IsConstantEqual(0))
        return x;
    if (IsConst(y) && IsOp(x, OpAnd) && IsMaskOfWidth(B(x), width) && Width(A(x)) >= Width(x)) {
        op = OpAnd;
        Ref m = B(x);
        x = Make(OpSub, A(x), y);
        y = m;
        return {};
    }
    if (IsOp(x, OpAnd) && IsOp(y, OpAnd) && IsMaskOfWidth(B(x), width) && Same(B(x), B(y)) &&
        Width(A(x)) == Width(A(y))) {
        op = OpAnd;
        Ref m = B(y);
        x = Make(OpSub, A(x), A(y));
        y = m;
        return {};
    }
    // Carry rule: ((u + c1) >> k) - ((u + c2) >> k) is (c1 - c2) >> k when the
    // two sums agree in the low k bits.
    int64_t k;
    if (IsOp(x, OpLsr) && IsOp(y, OpLsr) && Same(B(x), B(y)) && ConstIn(B(x), 1, 63, k)) {
        const Ref& p = A(x);
        const Ref& q = A(y);
        if (IsSumWithConst(p) && IsSumWithConst(q) && Same(A(p), A(q))) {
            uint64_t c1 = ConstOf(B(p)), c2 = ConstOf(B(q));
            if ((c1 & EctBits::Mask(k)) == (c2 & EctBits::Mask(k)))
                return K((c1 - c2) >> k);
            return {};
        }
    }
    CommonFactor(op, width, x, y);
    return {};
}
