// The constant rules of canonicalization: folding, constants to the right,
// neutral operands, subtraction of a constant as addition, unsigned division
// by a power of two as a shift, and comparisons against the limits of the
// compared value's type decided or narrowed. Only the node and its operands
// are looked at.

#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "parser/qor_specific/PaTypeQor.h"

namespace {

using Edit = GoCanonicalizeEdit;

// The node freed and the replacement returned.
GoExprCvm* Instead(GoExprCvm* node, GoExprCvm* replacement) {
    Edit::Delete(node);
    return replacement;
}

bool IsUnsignedInteger(PaType* type) {
    return type->AsInteger() && !type->IsPlainInteger();
}

} // namespace

// A float compare against a constant B that a NaN operand would decide
// wrongly (a greater-or-equal as written, a less-than that negates one) is
// turned round: a < B is B - 1 >= a, a >= B is B - 1 < a, B - 1 being the
// next float below B. The turned test gives the right answer for a NaN.
// Null when the node is not such a compare or B has no float below it.
GoExprCvm* GoCanonicalizeImpl::TurnFloatCompare(GoExprCvm* node) {
    GoCmpCvm* cmp = node->AsCmp();
    GoExprCvm* a = node->Op1();
    GoConstCvm* cb = node->Op2() ? node->Op2()->AsConst() : nullptr;
    if (!cmp || !cb || !a->Type() || !a->Type()->AsFloat())
        return nullptr;
    int32_t kind = node->Kind();
    if ((kind == kGe) == cmp->IsNegated())
        return nullptr;
    GoConstCvm* below = NewDecremented(cb);
    if (below->Value() == cb->Value() || !(below->Value() < cb->Value())) {
        Edit::Delete(below);
        return nullptr;
    }
    GoCmpCvm* turned = GoCvm::NewCompare(kind == kLt ? kGe : kLt, cmp->NegatedByte(), below,
                                         Edit::Cut(a));
    Edit::Delete(node);
    return turned;
}

GoExprCvm* GoCanonicalizeImpl::CheckConstant(GoExprCvm* node, int32_t context) {
    for (;;) {
        int32_t kind = node->Kind();
        if (kind == kConst || kind == kVarAddr || kind == kAlternatives)
            return node;
        GoExprCvm* a = node->Op1();
        GoExprCvm* b = node->Op2();
        if (!a)
            return node;
        GoConstCvm* ca = a->AsConst();
        GoConstCvm* cb = b ? b->AsConst() : nullptr;
        PaType* type = node->Type();

        if (ca && !b) {
            GoBitCvm* bits = node->AsBit();
            int32_t width = bits ? bits->BitWidth() : 0;
            return Instead(node, ExpressionUnary(kind, type, a, width));
        }
        if (ca && cb) {
            if (kind == kPtrAdd || kind == kStore)
                return node;
            return Instead(node, Expression(kind, type, a, b));
        }
        if (ca) {
            switch (kind) {
            case kAdd:
            case kMul:
            case kAnd:
            case kOr:
            case kXor:
            case kEq:
            case kNe:
                Edit::Cut(a);
                Edit::Cut(b);
                b->PasteUnder(node, 1);
                a->PasteUnder(node, 2);
                context = kAnyKind;
                continue;
            case kSub:
                if (ca->Value().IsZero())
                    return Instead(node, GoCvm::NewBinaryTyped(kNeg, type, Edit::Cut(b), nullptr));
                return node;
            case kDiv:
            case kRem:
            case kShr:
            case kShl:
            case kArg:
            case kStore:
            case kPtrAdd:
                return node;
            case kLt:
            case kGe: {
                // a < B is B >= a + 1; a >= B is B < a + 1. Over floats the
                // turn changes what a NaN operand gives (a less-than is false
                // with one, a greater-or-equal true), so it is made only
                // where that mends the test: a greater-or-equal as written,
                // or a less-than that negates one.
                GoCmpCvm* cmp = node->AsCmp();
                if (b->Type() && b->Type()->AsFloat() &&
                    (kind == kGe) == (cmp && cmp->IsNegated()))
                    return node;
                if (AtLeastTypeMax(ca, b))
                    return Instead(node, Edit::Constant(kind == kLt ? 0 : 1, type));
                GoCmpCvm* turned = GoCvm::NewCompare(kind == kLt ? kGe : kLt,
                                                     cmp ? cmp->NegatedByte() : 0, Edit::Cut(b),
                                                     NewIncremented(ca));
                Edit::Delete(node);
                node = turned;
                context = kAnyKind;
                continue;
            }
            default:
                GoCvm::Report("GoCanonicalizeImpl::CheckConstant", "illegal CVM");
                return node;
            }
        }
        if (!cb)
            return node;
        switch (kind) {
        case kAdd:
        case kOr:
        case kXor:
        case kShr:
        case kShl:
            if (cb->Value().IsZero())
                return Edit::Keep(node, a);
            return node;
        case kSub:
            if (cb->Value().IsZero())
                return Edit::Keep(node, a);
            node->SetKind(kAdd);
            Edit::Delete(cb->ReplaceWith(NewNegated(cb))->AsExpr());
            return node;
        case kMul:
        case kRem:
        case kEq:
        case kNe:
        case kStore:
        case kArg:
            return node;
        case kDiv: {
            int k = Log2OfValue(cb);
            if (IsUnsignedInteger(a->Type()) && k >= 1 && control_ &&
                control_->IsCheapMulDiv(GoCvmAdapter(node))) {
                PaType* countType = PaGlobalType() ? PaGlobalType() : cb->Type();
                GoExprCvm* shift =
                    GoCvm::NewBinaryTyped(kShr, type, Edit::Cut(a), Edit::Constant(k, countType));
                return Instead(node, shift);
            }
            return node;
        }
        case kAnd:
            if (IsAllOnes(cb))
                return Edit::Keep(node, a);
            if (cb->Value().IsZero())
                return Edit::Keep(node, b);
            return node;
        case kLt:
        case kGe:
            if (GoExprCvm* turned = TurnFloatCompare(node))
                return turned;
            break;
        default:
            break;
        }
        switch (kind) {
        case kLt:
            if (AtMostTypeMin(cb, a))
                return Instead(node, Edit::Constant(0, type));
            if (ExceedsTypeMax(cb, a))
                return Instead(node, Edit::Constant(1, type));
            if (EqualsTypeMax(cb, a)) {
                node->SetKind(kNe);
            } else if (EqualsTypeMinPlusOne(cb, a)) {
                node->SetKind(kEq);
                Edit::Delete(cb->ReplaceWith(NewDecremented(cb))->AsExpr());
            }
            return node;
        case kGe:
            if (AtMostTypeMin(cb, a))
                return Instead(node, Edit::Constant(1, type));
            if (ExceedsTypeMax(cb, a))
                return Instead(node, Edit::Constant(0, type));
            if (EqualsTypeMax(cb, a)) {
                node->SetKind(kEq);
            } else if (EqualsTypeMinPlusOne(cb, a)) {
                node->SetKind(kNe);
                Edit::Delete(cb->ReplaceWith(NewDecremented(cb))->AsExpr());
            }
            return node;
        case kPtrAdd:
            // The addresses the expression rules build keep their offset.
            if (context != kPtrAdd && cb->Value().IsZero() && type->IsIdentical(a->Type())) {
                GoExprCvm* pointer = Edit::Keep(node, a);
                pointer->SetType(type);
                return pointer;
            }
            return node;
        default:
            GoCvm::Report("GoCanonicalizeImpl::CheckConstant", "illegal CVM");
            return node;
        }
    }
}
