// Canonicalization: the entry points, the per-statement driver, the statement
// and condition rules and the tidying of statements. The expression rules
// beyond what conditions need are not built yet: an expression that still
// needs lowering (a call whose value is used, an assignment used as a value,
// increments, compound assignments, conditional and comma expressions,
// bit-field accesses, volatile loads) is reported as an internal error.

#include "optimizer/scalar/GoCanonicalize.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoCanonicalizeWarner.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaTypeQor.h"

namespace {

void DeleteExpr(GoExprCvm* node) {
    GoDeleteTrees(nullptr, node);
}

void DeleteRoot(GoRootCvm* root) {
    root->Unlink();
    GoDeleteTrees(root, nullptr);
}

// Cuts an attached operand out of its parent.
GoExprCvm* CutOut(GoExprCvm* node) {
    node->Cut(nullptr);
    return node;
}

GoExprCvm* Zero(PaType* type) {
    return GoCvm::NewConstInt64(0, 0, type);
}

bool IsComparison(int32_t kind) {
    return kind >= GoCvmConstants::kGt && kind <= GoCvmConstants::kNe;
}

} // namespace

// ---------------------------------------------------------------------------
// State

void GoCanonicalizeState::PrecedeCurrent(GoCvm* node) {
    if (!node)
        return;
    GoRootCvm* root = node->AsRoot();
    if (!root) {
        GoExprCvm* expression = node->AsExpr();
        if (!expression) {
            GoCvm::Report("GoCanonicalizeState::PrecedeCurrent", "bad cvm class");
            return;
        }
        root = GoCvm::NewExprStatement(expression);
    }
    PrecedeRing(root);
}

void GoCanonicalizeState::PrecedeRing(GoRootCvm* first) {
    if (!first)
        return;
    if (!pending_)
        pending_ = first;
    else
        first->InsertBefore(pending_); // before the head of a ring is its end
}

void GoCanonicalizeState::Tidy(GoRootCvm* root) {
    switch (root->Kind()) {
    case GoCvm::kJumpIfTrue: {
        GoJumpCvm* jump = root->AsJump();
        GoConstCvm* constant = jump->Expression() ? jump->Expression()->AsConst() : nullptr;
        if (!constant)
            return;
        if (constant->AsConstValue(0, 0)) {
            DeleteRoot(root);
            return;
        }
        DeleteExpr(CutOut(constant));
        root->SetKind(GoCvm::kGoto);
        return;
    }
    case GoCvm::kLabel: {
        GoLabelCvm* label = root->AsLabel();
        if (!label->LinksBegin().current)
            DeleteRoot(root);
        return;
    }
    case GoCvm::kSwitch: {
        GoSwitchCvm* sw = root->AsSwitch();
        if (sw->Table().CaseCount() != 0)
            return;
        if (GoLabelCvm* target = sw->Table().DefaultLabel())
            GoCvm::NewGoto(target)->InsertBefore(root);
        DeleteRoot(root);
        return;
    }
    case GoCvm::kExprStatement: {
        GoExprCvm* expression = root->AsRootExpr()->Expression();
        if (!expression || expression->AsConst()) {
            DeleteRoot(root);
            return;
        }
        if (expression->Kind() == GoCvm::kLoad) {
            PaType* pointee = expression->Op1()->Type()->ReferencedType();
            bool keep = !pointee || (pointee->IsVolatile() && !pointee->AsVoid());
            if (!keep)
                DeleteRoot(root);
        }
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Driver and statements

void GoCanonicalizeImpl::Statements(GoRootCvm* first) {
    GoRootCvm* root = first;
    bool started = false;
    while (root && !(started && root == first)) {
        started = true;
        GoCanonicalizeState state(function_, maker_);
        GoRootCvm* current = Statement(root, state);
        if (GoRootCvm* pending = state.Pending()) {
            // Each queued statement is tidied once it stands in the list.
            std::vector<GoRootCvm*> spliced;
            for (GoRootCvm* r = pending; r; r = r->NextIn(pending))
                spliced.push_back(r);
            pending->InsertBefore(current);
            state.ClearPending();
            for (GoRootCvm* r : spliced)
                GoCanonicalizeState::Tidy(r);
        }
        GoRootCvm* next = current->Next();
        if (current == first && next == first)
            next = nullptr;
        GoCanonicalizeState::Tidy(current);
        root = next;
    }
}

GoRootCvm* GoCanonicalizeImpl::Statement(GoRootCvm* root, GoCanonicalizeState& state) {
    for (;;) {
        switch (root->Kind()) {
        case kLabel:
        case kGoto:
        case kEnter:
        case kExit:
        case kAsm:
        case kSync:
            return root;
        case kJumpIfFalse: {
            GoExprCvm* condition = CutOut(root->AsRootExpr()->Expression());
            condition = NegateTest(MakeTest(condition));
            condition->PasteUnder(root, 1);
            root->SetKind(kJumpIfTrue);
            continue;
        }
        case kJumpIfTrue: {
            GoJumpCvm* jump = root->AsJump();
            GoExprCvm* condition = MakeTest(CutOut(jump->Expression()));
            switch (condition->Kind()) {
            case kLogAnd:
                condition->PasteUnder(root, 1);
                return SplitAndJump(jump, state);
            case kLogOr:
                condition->PasteUnder(root, 1);
                return SplitOrJump(jump, state);
            case kLogNot: {
                GoExprCvm* operand = CutOut(condition->Op1());
                DeleteExpr(condition);
                NegateTest(operand)->PasteUnder(root, 1);
                continue;
            }
            default:
                CheckConstant(Test(condition, true, state), kJumpIfTrue)->PasteUnder(root, 1);
                return root;
            }
        }
        case kSwitch: {
            // The unsigned switch value of a signed one waits for the case
            // table conversion.
            Operand(root->AsRootExpr()->Expression(), true, state);
            return root;
        }
        case kReturnValue: {
            GoExprCvm* value = root->AsRootExpr()->Expression();
            if (value && !value->Type()->AsVoid()) {
                Operand(value, true, state);
                return root;
            }
            root->SetKind(kExprStatement);
            continue;
        }
        case kExprStatement: {
            GoExprCvm* expression = root->AsRootExpr()->Expression();
            if (expression)
                Replace(expression, [&](GoExprCvm* node) { return ExprStatement(node, state); });
            return root;
        }
        default:
            GoCvm::Report("GoCanonicalize::Expression", "illegal root CVM");
            return root;
        }
    }
}

GoRootCvm* GoCanonicalizeImpl::SplitOrJump(GoJumpCvm* jump, GoCanonicalizeState& state) {
    GoExprCvm* logical = CutOut(jump->Expression());
    GoExprCvm* a = CutOut(logical->Op1());
    GoExprCvm* b = CutOut(logical->Op2());
    DeleteExpr(logical);
    GoJumpCvm* first = GoCvm::NewCondJump(jump->Kind(), jump->Target(), a);
    state.PrecedeCurrent(Statement(first, state));
    b->PasteUnder(jump, 1);
    return Statement(jump, state);
}

GoRootCvm* GoCanonicalizeImpl::SplitAndJump(GoJumpCvm* jump, GoCanonicalizeState& state) {
    GoExprCvm* logical = CutOut(jump->Expression());
    GoExprCvm* a = CutOut(logical->Op1());
    GoExprCvm* b = CutOut(logical->Op2());
    DeleteExpr(logical);
    GoLabelCvm* skip = GoCvm::NewLabel();
    GoJumpCvm* first = GoCvm::NewCondJump(jump->Kind(), skip, NegateTest(MakeTest(a)));
    state.PrecedeCurrent(Statement(first, state));
    skip->InsertAfterRootOf(jump);
    jump->Unlink();
    b->PasteUnder(jump, 1);
    state.PrecedeCurrent(Statement(jump, state));
    return skip;
}

// ---------------------------------------------------------------------------
// Conditions

GoExprCvm* GoCanonicalizeImpl::MakeTest(GoExprCvm* expression) {
    int32_t kind = expression->Kind();
    if ((kind >= kGt && kind <= kConst) || (kind >= kLogAnd && kind <= kLogNot))
        return expression;
    return GoCvm::NewCompare(kNe, 0, expression, Zero(expression->Type()));
}

GoExprCvm* GoCanonicalizeImpl::NegateTest(GoExprCvm* expression) {
    int32_t kind = expression->Kind();
    if (IsComparison(kind)) {
        GoCvm::NegateComparisonKind(expression);
        return expression;
    }
    if (GoConstCvm* constant = expression->AsConst()) {
        GoExprCvm* flipped = GoCvm::NewConstInt64(constant->AsConstValue(0, 0) ? 1 : 0, 0,
                                                  constant->Type());
        DeleteExpr(constant);
        return flipped;
    }
    if (kind == kLogAnd || kind == kLogOr) {
        expression->SetKind(kind == kLogAnd ? kLogOr : kLogAnd);
        for (GoExprCvm* operand : {expression->Op1(), expression->Op2()}) {
            int position = 0;
            operand->Cut(&position);
            NegateTest(MakeTest(operand))->PasteUnder(expression, position);
        }
        return expression;
    }
    if (kind == kLogNot) {
        GoExprCvm* operand = CutOut(expression->Op1());
        DeleteExpr(expression);
        return operand;
    }
    GoCvm::Report("GoCanonicalizeImpl::NegateTest", "can't handle logical op");
    return expression;
}

// The comparison of an integer constant 0 or 1 with a truth value.
static bool MatchTruthCompare(GoExprCvm* constant, GoExprCvm* other, bool* zero) {
    GoConstCvm* c = constant->AsConst();
    if (!c || !c->Type()->AsInteger())
        return false;
    int32_t kind = other->Kind();
    if (!IsComparison(kind) && kind != GoCvmConstants::kLogNot)
        return false;
    if (c->AsConstValue(0, 0)) {
        *zero = true;
        return true;
    }
    if (c->AsConstValue(1, 0)) {
        *zero = false;
        return true;
    }
    return false;
}

GoExprCvm* GoCanonicalizeImpl::Test(GoExprCvm* x, bool used, GoCanonicalizeState& state) {
    for (;;) {
        int32_t kind = x->Kind();
        GoCmpCvm* cmp = x->AsCmp();
        if (cmp && (kind == kGt || kind == kLe || kind == kLt || kind == kGe)) {
            GoExprCvm* a = CutOut(Operand(x->Op1(), used, state));
            GoExprCvm* b = CutOut(Operand(x->Op2(), used, state));
            uint8_t negated = cmp->NegatedByte();
            DeleteExpr(x);
            if (kind == kGt)
                return GoCvm::NewCompare(kLt, negated, b, a);
            if (kind == kLe)
                return GoCvm::NewCompare(kGe, negated, b, a);
            return GoCvm::NewCompare(kind, negated, a, b);
        }
        if (kind == kEq || kind == kNe) {
            GoExprCvm* constant = x->Op2();
            GoExprCvm* other = x->Op1();
            bool zero = false;
            bool match = MatchTruthCompare(constant, other, &zero);
            if (!match) {
                std::swap(constant, other);
                match = MatchTruthCompare(constant, other, &zero);
            }
            if (match) {
                CutOut(other);
                bool negate = (kind == kEq) == zero;
                DeleteExpr(x);
                x = negate ? NegateTest(other) : other;
                continue;
            }
            Operand(x->Op1(), used, state);
            Operand(x->Op2(), used, state);
            x->SetType(x->Op1()->Type());
            return x;
        }
        if (kind == kLogAnd || kind == kLogOr) {
            GoCvm::Report("GoCanonicalizeImpl::Expr", "logical value not lowered yet");
            return x;
        }
        if (kind == kLogNot) {
            GoExprCvm* operand = CutOut(x->Op1());
            DeleteExpr(x);
            x = NegateTest(operand);
            continue;
        }
        if (x->AsConst())
            return x;
        GoExprCvm* operand = CutOut(x->Op1());
        GoExprCvm* test =
            Test(GoCvm::NewCompare(kNe, 0, operand, Zero(operand->Type())), used, state);
        test->PasteUnder(x, 1);
        return x;
    }
}

GoExprCvm* GoCanonicalizeImpl::CheckConstant(GoExprCvm* node, int32_t) {
    // Constant folding is not built yet: the node stays as it is.
    return node;
}

// ---------------------------------------------------------------------------
// Expressions (the forms that need no lowering)

GoExprCvm* GoCanonicalizeImpl::Operand(GoExprCvm* operand, bool used, GoCanonicalizeState& state) {
    return Replace(operand, [&](GoExprCvm* node) { return Expr(node, used, state); });
}

template <class Rule> GoExprCvm* GoCanonicalizeImpl::Replace(GoExprCvm* operand, Rule rule) {
    // The operand goes back under its parent if the rule ends the
    // compilation, so that the tree can still be freed whole.
    struct Detached {
        GoExprCvm* node;
        GoCvm* parent;
        int position = 0;
        ~Detached() {
            if (node)
                node->PasteUnder(parent, position);
        }
    } detached{operand, operand->Parent()};
    operand->Cut(&detached.position);
    GoExprCvm* result = rule(operand);
    detached.node = nullptr;
    if (result)
        result->PasteUnder(detached.parent, detached.position);
    return result;
}

GoExprCvm* GoCanonicalizeImpl::Expr(GoExprCvm* node, bool used, GoCanonicalizeState& state) {
    switch (node->Kind()) {
    case kArgListEnd:
    case kConst:
    case kFuncAddr:
    case kVarAddr:
        return node;
    case kICall:
        Operand(node->Op1(), true, state);
        return node;
    case kFCall:
    case kThunkCall:
    case kVCall:
        if (used)
            break;
        if (node->Op2())
            Operand(node->Op2(), true, state);
        if (node->Op1())
            Operand(node->Op1(), true, state);
        return node;
    case kArg:
        if (node->Op2())
            Operand(node->Op2(), true, state);
        if (node->Op1())
            Operand(node->Op1(), true, state);
        return node;
    case kNeg:
    case kCompl:
    case kCast:
        Operand(node->Op1(), true, state);
        return CheckConstant(node, kAnyKind);
    case kAdd:
    case kSub:
    case kMul:
    case kDiv:
    case kRem:
    case kShr:
    case kShl:
    case kAnd:
    case kOr:
    case kXor:
    case kPtrAdd:
    case kPtrSub:
        Operand(node->Op1(), true, state);
        Operand(node->Op2(), true, state);
        return CheckConstant(node, kAnyKind);
    case kLoad: {
        PaType* pointee = node->Op1()->Type()->ReferencedType();
        if (pointee && pointee->IsVolatile() && !pointee->AsVoid())
            break;
        Operand(node->Op1(), true, state);
        return node;
    }
    case kStore:
        if (used)
            break;
        Operand(node->Op1(), true, state);
        Operand(node->Op2(), true, state);
        return node;
    case kVarMark:
        return node;
    default:
        if (GoBitCvm* bit = node->AsBit(); bit && bit->Kind() != kBitLoadSigned)
            return BitField(bit, used, state);
        break;
    }
    GoCvm::Report("GoCanonicalizeImpl::Expr", "expression form not lowered yet");
    return node;
}

GoExprCvm* GoCanonicalizeImpl::ExprStatement(GoExprCvm* node, GoCanonicalizeState& state) {
    return Expr(node, false, state);
}

// ---------------------------------------------------------------------------
// Entries

void GoCanonicalize::Function(GoEnterCvm* entry) {
    GoPassLogAdd("GoCanonicalize::Function");
    if (!entry || entry->Kind() != GoCvm::kEnter) {
        GoCvm::Report("GoCanonicalize::Function", "illegal CVM");
        return;
    }
    GoCanonicalizeWarner().Function(entry);
    GoFunctionImpl* function = entry->Function();
    GoCanonicalizeImpl impl(function, function->Maker());
    impl.Statements(entry);
}
