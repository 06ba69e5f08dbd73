// The conditional-expression and boolean query forms.

#include "optimizer/scalar/GoAdapterQueries.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>

namespace {

GoExprCvm* ExprOf(GoCvmAdapter reference) {
    return reference.Node() ? reference.Node()->AsExpr() : nullptr;
}

bool IsComparison(const GoExprCvm* node) {
    return node && GoScalarTree::IsComparison(node->Kind());
}

bool SameValue(const GoCvm* a, const GoCvm* b) {
    return a && b && a->Equals(b);
}

const GoExprCvm* SkipConversions(const GoExprCvm* node) {
    while (node && node->Kind() == GoCvm::kCast)
        node = node->Op1();
    return node;
}

// The address of a load, or null.
const GoExprCvm* LoadAddress(const GoExprCvm* node) {
    return node && node->Kind() == GoCvm::kLoad ? node->Op1() : nullptr;
}

// A comparison operand as a load of exactly the type: conversions are passed
// until the operand has the type.
const GoExprCvm* OperandLoadAddress(const GoExprCvm* node, PaType* type) {
    while (node && node->Kind() == GoCvm::kCast && node->Type() != type)
        node = node->Op1();
    if (!node || node->Type() != type)
        return nullptr;
    return LoadAddress(node);
}

} // namespace

bool GoCvmAdapterQMarkQuery::IsBooleanSelect(GoCvmAdapter condition, GoCvmAdapter ifTrue,
                                             GoCvmAdapter ifFalse, uint8_t& inverted) {
    int64_t a = 0;
    int64_t b = 0;
    if (!IsComparison(ExprOf(condition)) || !GoScalarTree::IntegerConstant(ExprOf(ifTrue), a) ||
        !GoScalarTree::IntegerConstant(ExprOf(ifFalse), b))
        return false;
    if (a == 1 && b == 0) {
        inverted = 0;
        return true;
    }
    if (a == 0 && b == 1) {
        inverted = 1;
        return true;
    }
    return false;
}

int GoIsMinMaxSelect(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse) {
    const GoExprCvm* c = ExprOf(condition);
    const GoExprCvm* t = ExprOf(ifTrue);
    if (!IsComparison(c) || !t)
        return 0;
    const GoExprCvm* a = LoadAddress(SkipConversions(t));
    const GoExprCvm* b = LoadAddress(SkipConversions(ExprOf(ifFalse)));
    if (!a || !b || (c->Kind() != GoCvm::kLt && c->Kind() != GoCvm::kGe))
        return 0;
    const GoExprCvm* l = OperandLoadAddress(c->Op1(), t->Type());
    const GoExprCvm* r = OperandLoadAddress(c->Op2(), t->Type());
    if (!l || !r)
        return 0;
    bool less = c->Kind() == GoCvm::kLt;
    if (SameValue(a, l) && SameValue(b, r))
        return less ? 1 : 2;
    if (SameValue(a, r) && SameValue(b, l))
        return less ? 2 : 1;
    return 0;
}

bool GoCvmAdapterQMarkQuery::IsMinimum(GoCvmAdapter condition, GoCvmAdapter ifTrue,
                                       GoCvmAdapter ifFalse) {
    return GoIsMinMaxSelect(condition, ifTrue, ifFalse) == 1;
}

bool GoCvmAdapterQMarkQuery::IsMaximum(GoCvmAdapter condition, GoCvmAdapter ifTrue,
                                       GoCvmAdapter ifFalse) {
    return GoIsMinMaxSelect(condition, ifTrue, ifFalse) == 2;
}

bool GoCvmAdapterQMarkQuery::IsAbsolute(GoCvmAdapter condition, GoCvmAdapter ifTrue,
                                        GoCvmAdapter ifFalse, int& form) {
    const GoExprCvm* c = ExprOf(condition);
    const GoExprCvm* t = ExprOf(ifTrue);
    const GoExprCvm* f = ExprOf(ifFalse);
    if (!c || !t || !f)
        return false;
    const GoExprCvm* x;
    int32_t kind;
    if (t->Kind() == GoCvm::kNeg) {
        x = t->Op1();
        form = 2;
        kind = GoCvm::kLt;
        if (!SameValue(f, x))
            return false;
    } else if (f->Kind() == GoCvm::kNeg) {
        x = f->Op1();
        form = 1;
        kind = GoCvm::kGe;
        if (!SameValue(t, x))
            return false;
    } else {
        return false;
    }
    int64_t bound = 0;
    return c->Kind() == kind && SameValue(c->Op1(), x) && GoScalarTree::IntegerConstant(c->Op2(), bound) &&
           (bound == 0 || bound == 1);
}

int GoCvmAdapterBoolQuery::ShiftWeight(GoCvmAdapter expression) {
    GoExprCvm* top = ExprOf(expression);
    if (!top)
        return 0;
    uint64_t weight = 0;
    for (GoCvm* node = top->FirstLeaf(); node; node = node == top ? nullptr : node->NextPostOrder()) {
        if (node->Kind() != GoCvm::kShr && node->Kind() != GoCvm::kShl)
            continue;
        const GoConstCvm* count = node->Op2() ? node->Op2()->AsConst() : nullptr;
        if (!count)
            return 999;
        weight = std::max(weight, static_cast<uint64_t>(count->Value64()));
    }
    return static_cast<int>(static_cast<uint32_t>(weight));
}
