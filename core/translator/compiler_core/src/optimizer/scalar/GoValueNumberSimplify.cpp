// The algebraic rules of value numbering: constant folding, identities that
// the value numbers make visible, multiplications, divisions and remainders
// by powers of two as shifts and masks, comparisons against the limits of a
// type, and the factoring of common operands.
//
// Floating operations are left alone wherever an identity does not hold for
// every value (signed zeros, NaNs).

#include "optimizer/scalar/GoValueNumber.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <bit>

namespace {

using K = GoCvmConstants;

GoConstCvm* Constant(GoExprCvm* node) {
    return node ? node->AsConst() : nullptr;
}

uint32_t VN(const GoExprCvm* node) {
    return node ? node->Mark() : 0;
}

bool IsInteger(const PaType* type) {
    return type && type->AsInteger() && type->SsType() && !GoIsBoolType(const_cast<PaType*>(type));
}

bool IsSignedInteger(const PaType* type) {
    return IsInteger(type) && type->SsType()->IsSigned();
}

bool IsUnsignedInteger(const PaType* type) {
    return IsInteger(type) && !type->SsType()->IsSigned();
}

bool IsFloatingType(const PaType* type) {
    return type && type->AsFloat() && type->SsType();
}

bool Same(PaType* a, PaType* b) {
    return a && b && (a == b || a->IsIdentical(b));
}

int Width(const PaType* type) {
    return type && type->SsType() ? type->SsType()->Width() : 0;
}

uint64_t FullMask(int width) {
    if (width <= 0)
        return 0;
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

uint64_t Bits(const GoConstCvm* c) {
    const SsValue& value = c->Value();
    int width = value.Type() ? value.Type()->Width() : 64;
    uint64_t bits = value.ToWord(0);
    if (width > 32)
        bits |= static_cast<uint64_t>(value.ToWord(1)) << 32;
    if (width > 0 && width < 64)
        bits &= (uint64_t(1) << width) - 1;
    return bits;
}

bool IsZero(const GoConstCvm* c) {
    return c && IsInteger(c->Type()) && Bits(c) == 0;
}

bool IsOne(const GoConstCvm* c) {
    return c && IsInteger(c->Type()) && Bits(c) == 1;
}

bool IsNegative(const GoConstCvm* c) {
    return c && IsSignedInteger(c->Type()) && c->Value().IsNegative();
}

// k when the bits, read unsigned, are 2^k; else -1.
int Log2(const GoConstCvm* c) {
    if (!c || !IsInteger(c->Type()))
        return -1;
    uint64_t bits = Bits(c);
    if (bits == 0 || (bits & (bits - 1)) != 0)
        return -1;
    int k = 0;
    while (bits >>= 1)
        ++k;
    return k;
}

// k when the value's magnitude is 2^k; else -1.
int Log2Magnitude(const GoConstCvm* c) {
    if (!c || !IsInteger(c->Type()))
        return -1;
    if (!IsNegative(c))
        return Log2(c);
    int width = c->Value().Type()->Width();
    uint64_t magnitude = (~Bits(c) + 1);
    if (width < 64)
        magnitude &= (uint64_t(1) << width) - 1;
    if (magnitude == 0 || (magnitude & (magnitude - 1)) != 0)
        return -1;
    int k = 0;
    while (magnitude >>= 1)
        ++k;
    return k;
}

// An unsigned integer, or a widening conversion from one.
bool IsUnsignedValue(const GoExprCvm* x) {
    if (IsUnsignedInteger(x->Type()))
        return true;
    if (x->Kind() != K::kCast || !x->Op1())
        return false;
    const GoExprCvm* operand = x->Op1();
    return IsUnsignedInteger(operand->Type()) && IsInteger(x->Type()) &&
           Width(operand->Type()) < Width(x->Type());
}

// The type of shift counts; the shifted type where none is set.
PaType* CountType(PaType* fallback) {
    PaType* global = PaGlobalType();
    return global ? global : fallback;
}

} // namespace

bool GoValueNumberImpl::Consents(GoExprCvm* node) {
    return targetControl_ && targetControl_->IsCheapMulDiv(GoCvmAdapter(node));
}

GoExprCvm* GoValueNumberImpl::Clone(GoExprCvm* node) {
    GoExprCvm* copy = node->Clone(maker_);
    return copy;
}

GoExprCvm* GoValueNumberImpl::Drop(GoExprCvm* node, bool retype) {
    GoExprCvm* x = node->Op1();
    if (!x)
        return node;
    PaType* type = node->Type();
    if (x->Type() != type && !x->Type()->IsIdentical(type)) {
        if (!retype || !type || !x->Type() || type->Size() != x->Type()->Size() ||
            !type->AsScalar() || !x->Type()->AsScalar() || x->AsConst())
            return node;
        x->SetType(type);
    }
    return Replace(node, x);
}

// -a * -b is a * b, -a * y is -(a * y) and x * -b is -(x * b); likewise for
// a quotient.
GoExprCvm* GoValueNumberImpl::PullNegations(GoExprCvm* node) {
    int32_t kind = node->Kind();
    PaType* type = node->Type();
    GoExprCvm* x = node->Op1();
    GoExprCvm* y = node->Op2();
    GoExprCvm* a = x->Kind() == K::kNeg ? x->Op1() : nullptr;
    GoExprCvm* b = y->Kind() == K::kNeg ? y->Op1() : nullptr;
    if ((!a && !b) || (a && (!Same(a->Type(), type) || !Same(x->Type(), type))) ||
        (b && (!Same(b->Type(), type) || !Same(y->Type(), type))))
        return node;
    GoExprCvm* left = a ? a : x;
    GoExprCvm* right = b ? b : y;
    left->CutSelf();
    right->CutSelf();
    GoExprCvm* inner = GoCvm::NewBinaryTyped(kind, type, left, right);
    if (a && b) {
        Replace(node, inner);
        GoExprCvm* result = Simplify(inner);
        return result ? result : inner;
    }
    GoExprCvm* negation = GoCvm::NewNegate(Inner(inner));
    negation->SetType(type);
    return Replace(node, negation);
}

// A new inner node, simplified and numbered unless it became a load.
GoExprCvm* GoValueNumberImpl::Inner(GoExprCvm* node) {
    GoExprCvm* result = Simplify(node);
    if (!result)
        result = node;
    if (result->Kind() != K::kLoad && !result->Mark())
        Number(result);
    return result;
}

bool GoValueNumberImpl::IsNullTestOfAddress(GoExprCvm* x, GoExprCvm* y) {
    GoConstCvm* cx = Constant(x);
    GoConstCvm* cy = Constant(y);
    if (cy && y->Type()->AsPointer() && Bits(cy) == 0)
        return dictionary_.IsNonNullAddress(VN(x));
    if (cx && x->Type()->AsPointer() && Bits(cx) == 0)
        return dictionary_.IsNonNullAddress(VN(y));
    return false;
}

// ---------------------------------------------------------------------------
// Masked evaluation: the bits of an expression under a mask, from what the
// contents know of the bits of a loaded value (a field written by an and-or
// insertion and read back by a shift and a mask).

GoConstCvm* GoValueNumberImpl::MaskedEvaluate(GoExprCvm* node, uint64_t mask) {
    if (!node || !IsInteger(node->Type()))
        return nullptr;
    uint64_t full = FullMask(Width(node->Type()));
    if (mask != 0)
        mask &= full;
    else
        mask = full;
    return mask ? Masked(node, mask, 0) : nullptr;
}

GoConstCvm* GoValueNumberImpl::Masked(GoExprCvm* node, uint64_t mask, int depth) {
    PaType* type = node ? node->Type() : nullptr;
    if (!IsInteger(type) || depth > 32)
        return nullptr;
    int width = Width(type);
    uint64_t full = FullMask(width);
    mask &= full;
    if (mask == 0)
        return nullptr;
    // Folds the operator over the known constant k, which it deletes.
    auto fold = [&](int32_t kind, GoConstCvm* k, GoExprCvm* operand) -> GoConstCvm* {
        if (!k)
            return nullptr;
        GoExprCvm* result = operand ? constEval_.Expression(kind, type, k, operand)
                                    : constEval_.ExpressionUnary(kind, type, k, 0);
        delete k;
        if (!result || !result->AsConst()) {
            GoDeleteTrees(nullptr, result);
            return nullptr;
        }
        return result->AsConst();
    };
    auto zero = [&]() { return constEval_.NewConstant(0, 0, type); };
    GoExprCvm* x = node->Op1();
    GoConstCvm* c = node->Op2() ? Constant(node->Op2()) : nullptr;
    switch (node->Kind()) {
    case K::kAdd:
        // Carries run upwards: only a mask of low bits says enough.
        if (!c || !x || !Same(x->Type(), type) || (mask & (mask + 1)) != 0)
            return nullptr;
        return fold(K::kAdd, Masked(x, mask, depth + 1), c);
    case K::kShr:
    case K::kShl: {
        if (!c || !x || !Same(x->Type(), type) || !IsInteger(c->Type()))
            return nullptr;
        uint64_t count = Bits(c);
        if (count >= static_cast<uint64_t>(width))
            return nullptr;
        uint64_t inner = node->Kind() == K::kShl ? mask >> count : (mask << count) & full;
        // The bits an arithmetic shift brings in are copies of the sign bit.
        if (node->Kind() == K::kShr && IsSignedInteger(type) && count != 0 &&
            (mask >> (width - count)) != 0)
            inner |= uint64_t(1) << (width - 1);
        if (inner == 0)
            return zero();
        return fold(node->Kind(), Masked(x, inner, depth + 1), c);
    }
    case K::kAnd: {
        if (!c || !x || !Same(x->Type(), type))
            return nullptr;
        uint64_t bits = Bits(c);
        uint64_t run = bits ? bits >> std::countr_zero(bits) : 0;
        if (run == 0 || GoConstEval::ClassifyConstant(static_cast<uint32_t>(run),
                                                      static_cast<uint32_t>(run >> 32)) == 0)
            return nullptr;
        if ((bits & mask) == 0)
            return zero();
        return fold(K::kAnd, Masked(x, bits & mask, depth + 1), c);
    }
    case K::kCast: {
        PaType* from = x ? x->Type() : nullptr;
        if (!IsInteger(from))
            return nullptr;
        int fromWidth = Width(from);
        uint64_t inner = mask & FullMask(fromWidth);
        // Widened bits are zeros, or copies of a signed operand's sign bit.
        if (fromWidth < width && (mask >> fromWidth) != 0 && IsSignedInteger(from))
            inner |= uint64_t(1) << (fromWidth - 1);
        if (inner == 0)
            return zero();
        return fold(K::kCast, Masked(x, inner, depth + 1), nullptr);
    }
    case K::kLoad: {
        GoConstCvm* known = VN(node) ? dictionary_.MaskedKnownValue(VN(node), mask) : nullptr;
        if (!known || Same(known->Type(), type))
            return known;
        // The same bits in the load's type.
        GoConstCvm* converted = nullptr;
        if (IsInteger(known->Type()) && Width(known->Type()) == width) {
            SsValue value = known->Value().ConvertTo(type->SsType());
            value.ClearOverflow();
            converted = GoCvm::NewConst(value, type);
        }
        delete known;
        return converted;
    }
    default:
        return nullptr;
    }
}

GoConstCvm* ValueNumberDictionary::MaskedKnownValue(uint32_t number, uint64_t mask) {
    const ValueNumberKey* key = Entry(number);
    if (!key || mask == 0)
        return nullptr;
    // The constant's bits cut to its size; false for other sizes.
    auto bitsOf = [](const SsValue* value, PaType* type, uint64_t& bits) {
        if (!value || !type || !IsInteger(type))
            return false;
        uint64_t size = type->Size();
        if (size != 1 && size != 2 && size != 4 && size != 8)
            return false;
        bits = value->ToWord(0);
        if (size == 8)
            bits |= static_cast<uint64_t>(value->ToWord(1)) << 32;
        bits &= FullMask(static_cast<int>(size * 8));
        return true;
    };
    GoConstCvm* result = nullptr;
    if (key->kind == K::kOr) {
        // (a & c2) | c1: the bits outside c2 are those of c1.
        const SsValue* c1 = ConstantOf(key->operand2);
        const ValueNumberKey* inner = Entry(key->operand1);
        const SsValue* c2 = inner && inner->kind == K::kAnd ? ConstantOf(inner->operand2) : nullptr;
        const ValueNumberKey* k1 = Entry(key->operand2);
        const ValueNumberKey* k2 = inner ? Entry(inner->operand2) : nullptr;
        uint64_t bits1 = 0;
        uint64_t bits2 = 0;
        if (!c1 || !c2 || !bitsOf(c1, k1->type, bits1) || !bitsOf(c2, k2->type, bits2) ||
            k1->type->Size() != k2->type->Size() || (mask & bits2) != 0 ||
            (mask & ~FullMask(static_cast<int>(k2->type->Size() * 8))) != 0)
            return nullptr;
        result = GoCvm::NewConst(*c1, k1->type);
    } else if (key->kind == K::kAnd) {
        // a & c: the bits outside c are zeros.
        const SsValue* c = ConstantOf(key->operand2);
        const ValueNumberKey* k = Entry(key->operand2);
        uint64_t bits = 0;
        if (!c || !bitsOf(c, k->type, bits) || (mask & bits) != 0)
            return nullptr;
        result = GoCvm::NewConst(SsValue(c->Type()), k->type);
    } else {
        return nullptr;
    }
    result->SetMark(Lookup(result));
    return result;
}

GoExprCvm* GoValueNumberImpl::Simplify(GoExprCvm* node) {
    int32_t kind = node->Kind();
    GoExprCvm* x = node->Op1();
    GoExprCvm* y = node->Op2();
    if (!x || !y)
        return node;
    PaType* type = node->Type();
    bool comparison = kind == K::kLt || kind == K::kGe || kind == K::kEq || kind == K::kNe;

    // Step 1: a constant first operand.
    if (Constant(x) && Constant(y)) {
        if (comparison && node->AsCmp() && node->AsCmp()->IsNegated() && !IsInteger(x->Type()))
            return node;
        GoExprCvm* folded = constEval_.Expression(kind, type, x, y);
        if (!folded || !folded->AsConst()) {
            GoDeleteTrees(nullptr, folded);
            return node;
        }
        if (comparison) {
            InvalidateControl();
            changed_ = 1;
        }
        folded->SetMark(dictionary_.Lookup(folded));
        return Replace(node, folded);
    }
    if (Constant(x)) {
        bool commutative = kind == K::kAdd || kind == K::kMul || kind == K::kAnd ||
                           kind == K::kOr || kind == K::kXor || kind == K::kEq || kind == K::kNe;
        if (commutative) {
            x->SwapWith(y);
            std::swap(x, y);
        } else if ((kind == K::kGe || kind == K::kLt) && IsInteger(y->Type()) &&
                   IsInteger(x->Type())) {
            GoConstCvm* c = Constant(x);
            uint8_t negated = node->AsCmp() ? node->AsCmp()->NegatedByte() : 0;
            bool atMax = GoConstEval::AtLeastTypeMax(c, y);
            if (kind == K::kGe && atMax) {
                InvalidateControl();
                return Replace(node, NewConstant(1, type));
            }
            if (kind == K::kLt && atMax) {
                InvalidateControl();
                return Replace(node, NewConstant(0, type));
            }
            // c >= y is y < c + 1; c < y is y >= c + 1.
            GoConstCvm* next = constEval_.NewIncremented(c);
            next->SetMark(dictionary_.Lookup(next));
            y->CutSelf();
            GoCmpCvm* swapped =
                GoCvm::NewCompareTyped(kind == K::kGe ? K::kLt : K::kGe, type, y, next);
            if (swapped->NegatedByte() != negated)
                swapped->ToggleNegatedFlag();
            Replace(node, swapped);
            node = swapped;
            kind = node->Kind();
            x = node->Op1();
            y = node->Op2();
        }
    }

    GoConstCvm* c = Constant(y);
    switch (kind) {
    case K::kAdd:
        if (VN(x) == VN(y) && IsFloatingType(x->Type()) && Same(x->Type(), type)) {
            // x + x is x * 2, exactly.
            GoConstCvm* two = GoCvm::NewConst(SsValue::FromInt(type->SsType(), 2), type);
            two->SetMark(dictionary_.Lookup(two));
            x->CutSelf();
            return Replace(node, GoCvm::NewBinaryTyped(K::kMul, type, x, two));
        }
        if (VN(x) == VN(y) && IsInteger(x->Type()) && IsInteger(type)) {
            x->CutSelf();
            GoExprCvm* shift = GoCvm::NewShl(x, NewConstant(1, CountType(type)));
            shift->SetType(type);
            return Replace(node, Inner(shift));
        }
        if (c && x->Kind() == K::kAdd && Constant(x->Op2()) && IsInteger(type) &&
            (x->Type() == type || x->Type()->IsIdentical(type)) &&
            (Constant(x->Op2())->Type() == c->Type() ||
             Constant(x->Op2())->Type()->IsIdentical(c->Type()))) {
            GoExprCvm* sum = constEval_.Expression(K::kAdd, c->Type(), x->Op2(), y);
            if (sum && sum->AsConst()) {
                sum->SetMark(dictionary_.Lookup(sum));
                Replace(x->Op2(), sum);
                GoExprCvm* inner = Replace(node, x);
                inner->SetMark(0);
                return Renumber(inner);
            }
            GoDeleteTrees(nullptr, sum);
        }
        if (!IsInteger(type))
            return node;
        if (IsZero(c))
            return Drop(node, true);
        return Factor(node);
    case K::kSub:
        if (!IsInteger(type) || !IsInteger(x->Type()))
            return node;
        if (VN(x) == VN(y)) {
            InvalidateData();
            return Replace(node, NewConstant(0, type));
        }
        if (IsZero(c))
            return Drop(node, false);
        if (IsZero(Constant(x))) {
            y->CutSelf();
            GoExprCvm* negation = GoCvm::NewNegate(y);
            negation->SetType(type);
            Number(negation);
            return Replace(node, negation);
        }
        if (c) {
            GoConstCvm* negated = constEval_.NewNegated(c);
            negated->SetMark(dictionary_.Lookup(negated));
            x->CutSelf();
            GoExprCvm* sum = GoCvm::NewBinaryTyped(K::kAdd, type, x, negated);
            Replace(node, sum);
            return Inner(sum);
        }
        return Factor(node);
    case K::kMul:
        if (!IsInteger(type) || !IsInteger(x->Type()))
            return node;
        if (IsZero(c)) {
            InvalidateData();
            return Replace(node, y);
        }
        if (IsOne(c))
            return Drop(node, false);
        if (c && GoConstEval::IsMinusOne(c)) {
            x->CutSelf();
            GoExprCvm* negation = GoCvm::NewNegate(x);
            negation->SetType(type);
            Replace(node, negation);
            return Renumber(negation);
        }
        if (c) {
            int k = Log2Magnitude(c);
            if (k > 0 && k < Width(type) && Consents(node)) {
                x->CutSelf();
                GoExprCvm* shift = GoCvm::NewShl(x, NewConstant(k, CountType(type)));
                shift->SetType(type);
                if (!IsNegative(c))
                    return Replace(node, Inner(shift));
                Number(shift);
                GoExprCvm* negation = GoCvm::NewNegate(shift);
                negation->SetType(type);
                Replace(node, negation);
                return Inner(negation);
            }
        }
        return PullNegations(node);
    case K::kDiv:
        if (!IsInteger(type) || !IsInteger(x->Type()))
            return node;
        if (IsZero(Constant(x))) {
            InvalidateData();
            return Replace(node, x);
        }
        if (VN(x) == VN(y)) {
            InvalidateData();
            return Replace(node, NewConstant(1, type));
        }
        if (IsOne(c))
            return Drop(node, false);
        if (c && GoConstEval::IsMinusOne(c)) {
            x->CutSelf();
            GoExprCvm* negation = GoCvm::NewNegate(x);
            negation->SetType(type);
            Replace(node, negation);
            return Renumber(negation);
        }
        if (c && IsSignedInteger(x->Type()) && !IsUnsignedValue(x)) {
            int k = Log2Magnitude(c);
            if (k > 0 && k < Width(type) && mode_ == 2 && Consents(node))
                return SignedDivision(node, k, IsNegative(c));
        } else if (c && IsUnsignedValue(x)) {
            int k = Log2(c);
            if (k > 0 && k < Width(type) && Consents(node)) {
                x->CutSelf();
                GoExprCvm* shift = GoCvm::NewShr(x, NewConstant(k, CountType(type)));
                shift->SetType(type);
                return Replace(node, Inner(shift));
            }
        }
        // Truncating division is odd in each operand only for signed types.
        if (IsSignedInteger(type))
            return PullNegations(node);
        return node;
    case K::kRem:
        if (!IsInteger(type) || !IsInteger(x->Type()))
            return node;
        if (IsZero(Constant(x))) {
            InvalidateData();
            return Replace(node, x);
        }
        if (VN(x) == VN(y) || IsOne(c)) {
            InvalidateData();
            return Replace(node, NewConstant(0, type));
        }
        if (c && IsUnsignedInteger(x->Type()) && IsUnsignedInteger(type)) {
            int k = Log2(c);
            if (k > 0 && k < Width(type)) {
                GoConstCvm* mask = constEval_.NewDecremented(c);
                mask->SetMark(dictionary_.Lookup(mask));
                x->CutSelf();
                GoExprCvm* masked = GoCvm::NewBinaryTyped(K::kAnd, type, x, mask);
                Replace(node, masked);
                return Inner(masked);
            }
        }
        if (c && Log2(c) > 0 && Log2(c) < Width(type) && Consents(node)) {
            // x - ((x / c) << k)
            int k = Log2(c);
            GoExprCvm* copy = Clone(x);
            if (!copy)
                return node;
            GoExprCvm* quotient = GoCvm::NewBinaryTyped(K::kDiv, type, copy, Clone(c));
            GoExprCvm* shift = GoCvm::NewShl(quotient, NewConstant(k, CountType(type)));
            shift->SetType(type);
            x->CutSelf();
            GoExprCvm* difference = GoCvm::NewBinaryTyped(K::kSub, type, x, shift);
            Replace(node, difference);
            difference->SetMark(0);
            return Renumber(difference);
        }
        return node;
    case K::kShr:
    case K::kShl:
        if (c && IsInteger(c->Type()) && Bits(c) == 0)
            return Drop(node, false);
        return node;
    case K::kAnd:
    case K::kOr: {
        if (!IsInteger(x->Type()) || !IsInteger(type))
            return node;
        bool isAnd = kind == K::kAnd;
        int32_t dual = isAnd ? K::kOr : K::kAnd;
        bool allOnes = c && GoConstEval::IsAllOnes(c);
        // x & 0 and x | ~0 are y.
        if (isAnd ? IsZero(c) : allOnes) {
            InvalidateData();
            return Replace(node, y);
        }
        // x & ~0, x | 0, x & x and x | x are x.
        if (VN(x) == VN(y) || (isAnd ? allOnes : IsZero(c)))
            return Drop(node, false);
        // x & ~x is 0; x | ~x is ~0.
        if (dictionary_.IsComplementPair(VN(x), VN(y))) {
            InvalidateData();
            return Replace(node, NewConstant(isAnd ? 0 : -1, type));
        }
        // x & (x & z) is y, (y & z) & y is x; x & (x | z) is x, (y | z) & y
        // is y; or likewise with the kinds exchanged.
        if (dictionary_.HasOperand(kind, VN(x), VN(y)))
            return Replace(node, y);
        if (dictionary_.HasOperand(kind, VN(y), VN(x)))
            return Drop(node, false);
        if (dictionary_.HasOperand(dual, VN(x), VN(y))) {
            InvalidateData();
            return Drop(node, false);
        }
        if (dictionary_.HasOperand(dual, VN(y), VN(x))) {
            InvalidateData();
            return Replace(node, y);
        }
        // ~a & ~b is ~(a | b); ~a | ~b is ~(a & b).
        GoExprCvm* a = x->Kind() == K::kCompl ? x->Op1() : nullptr;
        GoExprCvm* b = y->Kind() == K::kCompl ? y->Op1() : nullptr;
        if (a && b && Same(a->Type(), type) && Same(b->Type(), type) && Same(x->Type(), type) &&
            Same(y->Type(), type)) {
            a->CutSelf();
            b->CutSelf();
            GoExprCvm* inner = Inner(GoCvm::NewBinaryTyped(dual, type, a, b));
            GoExprCvm* complement = GoCvm::NewComplement(inner);
            complement->SetType(type);
            return Replace(node, complement);
        }
        return Factor(node);
    }
    case K::kXor:
        if (!IsInteger(x->Type()) || !IsInteger(type))
            return node;
        if (VN(x) == VN(y)) {
            InvalidateData();
            return Replace(node, NewConstant(0, type));
        }
        if (IsZero(c))
            return Drop(node, false);
        return Factor(node);
    case K::kLt:
    case K::kGe:
    case K::kEq:
    case K::kNe:
        return SimplifyComparison(node);
    case K::kPtrAdd: {
        GoConstCvm* c1 = x->Kind() == K::kPtrAdd ? Constant(x->Op2()) : nullptr;
        if (c && c1 && IsInteger(c->Type()) && c1->Value().Type() == c->Value().Type() &&
            (Bits(c) != 0 || x->Type() == type || x->Type()->IsIdentical(type))) {
            GoExprCvm* sum = constEval_.Expression(K::kAdd, c1->Type(), c1, c);
            if (!sum || !sum->AsConst()) {
                GoDeleteTrees(nullptr, sum);
                return node;
            }
            sum->SetMark(dictionary_.Lookup(sum));
            Replace(c1, sum);
            GoConstCvm* zero = NewConstant(0, c->Type());
            Replace(c, zero);
            c = zero;
            x->SetMark(0);
            Number(x);
        }
        if (c && IsInteger(c->Type()) && Bits(c) == 0 && x->Kind() == K::kPtrAdd &&
            (x->Type() == type || x->Type()->IsIdentical(type)))
            return Replace(node, x);
        return node;
    }
    default:
        return node;
    }
}

GoExprCvm* GoValueNumberImpl::SimplifyComparison(GoExprCvm* node) {
    int32_t kind = node->Kind();
    GoExprCvm* x = node->Op1();
    GoExprCvm* y = node->Op2();
    PaType* type = node->Type();
    GoConstCvm* c = Constant(y);
    bool integer = IsInteger(x->Type()) && IsInteger(y->Type());
    bool sameValue = VN(x) == VN(y) && VN(x) != 0 && !(x->Type() && x->Type()->AsFloat());
    auto decide = [&](int64_t value) {
        InvalidateControl();
        return Replace(node, NewConstant(value, type));
    };
    if (kind == K::kEq || kind == K::kNe) {
        bool differ = IsNullTestOfAddress(x, y) || dictionary_.KnownDifferent(VN(x), VN(y));
        if (differ)
            return decide(kind == K::kEq ? 0 : 1);
        // For bools, ~a == b is a != b.
        if (x->Kind() == K::kCompl && x->Op1() && GoIsBoolType(x->Type()) &&
            GoIsBoolType(y->Type()) && GoIsBoolType(x->Op1()->Type())) {
            Replace(x, x->Op1());
            node->SetKind(kind == K::kEq ? K::kNe : K::kEq);
            return node;
        }
        // a % 2^k == 0 tests the low k bits: (a << (W - k)) == 0.
        GoConstCvm* divisor = x->Kind() == K::kRem ? Constant(x->Op2()) : nullptr;
        if (IsZero(c) && divisor && integer && x->Op1() && Same(x->Op1()->Type(), x->Type())) {
            int k = Log2(divisor);
            int w = Width(x->Type());
            if (k > 0 && k < w && Consents(node)) {
                GoExprCvm* a = x->Op1();
                a->CutSelf();
                GoExprCvm* shift = GoCvm::NewShl(a, NewConstant(w - k, CountType(x->Type())));
                shift->SetType(x->Type());
                Number(shift);
                Replace(x, shift);
                return node;
            }
        }
        if (x->Kind() == K::kNeg && IsZero(c) && x->Op1() && integer) {
            Replace(x, x->Op1());
            x = node->Op1();
        }
        if (sameValue)
            return decide(kind == K::kEq ? 1 : 0);
        return node;
    }
    if (sameValue)
        return decide(kind == K::kGe ? 1 : 0);
    if (!c || !integer)
        return node;
    if (GoConstEval::AtMostTypeMin(c, x))
        return decide(kind == K::kGe ? 1 : 0);
    if (GoConstEval::ExceedsTypeMax(c, x))
        return decide(kind == K::kGe ? 0 : 1);
    uint8_t negated = node->AsCmp() ? node->AsCmp()->NegatedByte() : 0;
    auto rebuild = [&](int32_t newKind, GoConstCvm* constant) {
        x->CutSelf();
        GoCmpCvm* replacement = GoCvm::NewCompareTyped(newKind, type, x, constant);
        if (replacement->NegatedByte() != negated)
            replacement->ToggleNegatedFlag();
        Replace(node, replacement);
        Number(replacement);
        return static_cast<GoExprCvm*>(replacement);
    };
    if (GoConstEval::EqualsTypeMax(c, x)) {
        // x >= max is x == max; x < max is x != max.
        GoConstCvm* copy = GoCvm::NewConst(c->Value(), c->Type());
        copy->SetMark(VN(c));
        return rebuild(kind == K::kGe ? K::kEq : K::kNe, copy);
    }
    if (GoConstEval::EqualsTypeMinPlusOne(c, x)) {
        // x >= min + 1 is x != min; x < min + 1 is x == min.
        GoConstCvm* less = constEval_.NewDecremented(c);
        less->SetMark(dictionary_.Lookup(less));
        return rebuild(kind == K::kGe ? K::kNe : K::kEq, less);
    }
    return node;
}

bool GoValueNumberImpl::FactorPair(GoExprCvm* node, int32_t outer, GoExprCvm* x, GoExprCvm* y,
                                   GoExprCvm*& result) {
    int32_t inner = x->Kind();
    if (inner != y->Kind() || !x->Op1() || !x->Op2() || !y->Op1() || !y->Op2())
        return false;
    bool allowed =
        (inner == K::kMul && (outer == K::kAdd || outer == K::kSub)) ||
        (inner == K::kShr && (outer == K::kAnd || outer == K::kOr || outer == K::kXor)) ||
        (inner == K::kShl && (outer == K::kAdd || outer == K::kSub || outer == K::kAnd ||
                              outer == K::kOr || outer == K::kXor)) ||
        (inner == K::kAnd && (outer == K::kAnd || outer == K::kOr || outer == K::kXor)) ||
        (inner == K::kOr && outer == K::kAnd);
    if (!allowed)
        return false;
    PaType* type = node->Type();
    if (x->Type() != type && !x->Type()->IsIdentical(type))
        return false;
    if (y->Type() != type && !y->Type()->IsIdentical(type))
        return false;
    GoExprCvm* shared = nullptr;
    GoExprCvm* a = nullptr;
    GoExprCvm* b = nullptr;
    if (inner == K::kShr || inner == K::kShl) {
        if (VN(x->Op2()) == 0 || VN(x->Op2()) != VN(y->Op2()))
            return false;
        shared = x->Op2();
        a = x->Op1();
        b = y->Op1();
    } else {
        GoExprCvm* xs[2] = {x->Op1(), x->Op2()};
        GoExprCvm* ys[2] = {y->Op1(), y->Op2()};
        for (int i = 0; i < 2 && !shared; ++i) {
            for (int j = 0; j < 2 && !shared; ++j) {
                if (VN(xs[i]) != 0 && VN(xs[i]) == VN(ys[j])) {
                    shared = xs[i];
                    a = xs[1 - i];
                    b = ys[1 - j];
                }
            }
        }
        if (!shared)
            return false;
    }
    shared->CutSelf();
    a->CutSelf();
    b->CutSelf();
    GoExprCvm* combined = GoCvm::NewBinaryTyped(outer, type, a, b);
    combined = Inner(combined);
    GoExprCvm* factored = inner == K::kShr || inner == K::kShl
                              ? GoCvm::NewBinaryTyped(inner, type, combined, shared)
                              : GoCvm::NewBinaryTyped(inner, type, shared, combined);
    (void)node;
    result = factored;
    return true;
}

GoExprCvm* GoValueNumberImpl::Factor(GoExprCvm* node) {
    int32_t outer = node->Kind();
    if (outer != K::kAdd && outer != K::kSub && outer != K::kAnd && outer != K::kOr &&
        outer != K::kXor)
        return node;
    GoExprCvm* x = node->Op1();
    GoExprCvm* y = node->Op2();
    if (!x || !y || !IsInteger(node->Type()))
        return node;
    GoExprCvm* factored = nullptr;
    if (FactorPair(node, outer, x, y, factored)) {
        Replace(node, factored);
        return Inner(factored);
    }
    return FactorChain(node);
}

// (z e t) o y with t and y factored together: z e (t o' y), o' the kind that
// keeps the signs of a sum; and, or and xor chains only of their own kind.
GoExprCvm* GoValueNumberImpl::FactorChain(GoExprCvm* node) {
    int32_t outer = node->Kind();
    PaType* type = node->Type();
    GoExprCvm* x = node->Op1();
    GoExprCvm* y = node->Op2();
    int32_t chain = x->Kind();
    bool sums = outer == K::kAdd || outer == K::kSub;
    if (sums ? (chain != K::kAdd && chain != K::kSub) : chain != outer)
        return node;
    if (!x->Op1() || !x->Op2() || !Same(x->Type(), type) || !Same(x->Op1()->Type(), type))
        return node;
    // (z + t) - y is z + (t - y), (z - t) - y is z - (t + y), (z - t) + y is
    // z - (t - y), (z + t) + y is z + (t + y).
    int32_t inner = !sums ? outer : (chain == outer ? K::kAdd : K::kSub);
    GoExprCvm* factored = nullptr;
    if (!FactorPair(node, inner, x->Op2(), y, factored))
        return node;
    GoExprCvm* z = x->Op1();
    z->CutSelf();
    GoExprCvm* result = GoCvm::NewBinaryTyped(chain, type, z, Inner(factored));
    Replace(node, result);
    GoExprCvm* simplified = Simplify(result);
    return simplified ? simplified : result;
}

GoExprCvm* GoValueNumberImpl::SignedDivision(GoExprCvm* node, int k, bool negative) {
    GoExprCvm* x = node->Op1();
    PaType* t = x->Type();
    PaIntegerType* integer = t->AsInteger();
    PaType* u = integer ? reinterpret_cast<PaType*>(integer->UnsignedInteger()) : nullptr;
    int width = Width(t);
    if (!u || !statement_ || !block_ || width <= k || Width(u) != width)
        return node;
    GoExprCvm* v = x;
    GoExprCvm* address = x->Kind() == K::kLoad ? x->Op1() : nullptr;
    bool plain = address && address->AsVarAddrWithFlag(1) && !x->OperandPointeeInfo();
    if (!plain) {
        // Through a temporary, so that x is computed once.
        GoVarAddrCvm* storeAddress = maker_.NewTemporaryAddr(t, false);
        GoExprCvm* loadAddress = storeAddress->Clone(maker_);
        Number(storeAddress);
        Number(loadAddress);
        GoExprCvm* load = GoCvm::NewLoad(t, loadAddress, nullptr, 0);
        load->SetMark(VN(x));
        x->ReplaceWith(load);
        GoExprCvm* store = GoCvm::NewStore(t, storeAddress, x, nullptr, 0);
        store->SetMark(VN(x));
        GoRootCvm* root = GoCvm::NewExprStatement(store);
        root->SetBlock(block_);
        root->InsertBefore(statement_);
        contents_->RecordStore(store->AsIndExpr(), VN(x));
        InvalidateData();
        v = load;
    }
    // s = v >> (k - 1); bias = ((U) s) >> (W - k); q = ((T) (bias + (U) v')) >> k
    auto number = [&](GoExprCvm* n) {
        Number(n);
        return n;
    };
    GoExprCvm* copy = Clone(v);
    copy->SetMark(VN(v));
    GoExprCvm* s = Clone(v);
    s->SetMark(VN(v));
    if (k > 1)
        s = number(GoCvm::NewBinaryTyped(K::kShr, t, s, NewConstant(k - 1, CountType(t))));
    GoExprCvm* bias = number(GoCvm::NewCast(s, u, 0));
    bias = number(GoCvm::NewBinaryTyped(K::kShr, u, bias, NewConstant(width - k, CountType(t))));
    GoExprCvm* widened = number(GoCvm::NewCast(copy, u, 0));
    GoExprCvm* sum = number(GoCvm::NewBinaryTyped(K::kAdd, u, bias, widened));
    GoExprCvm* back = number(GoCvm::NewCast(sum, t, 0));
    GoExprCvm* q = number(GoCvm::NewBinaryTyped(K::kShr, t, back, NewConstant(k, CountType(t))));
    if (negative)
        q = number(GoCvm::NewBinaryTyped(K::kNeg, t, q, nullptr));

    InvalidateData();
    return Replace(node, q);
}
