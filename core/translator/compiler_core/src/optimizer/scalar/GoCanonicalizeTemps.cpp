// Helpers of the expression rules of canonicalization: compiler temporaries
// queued in front of the statement, the steps of increments, the plain
// operator of a compound assignment and the conversions between the types
// of its operands.

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "parser/GoBuilder.h"
#include "parser/qor_specific/PaTypeQor.h"

// Builds the small tree fragments that rewriting one statement needs and works out their types. A
// value to be reused is stored into a fresh unqualified variable; that store is queued ahead of
// the current statement, the variable is recorded in the state, and the caller gets an address
// node of its own, because the store holds a clone. Loading into a temporary goes through the same
// path, while copying from one place to another hands back a store the caller must place. The
// remaining helpers split a compound assignment or increment into a plain operator, a constant
// step and operands brought to a common type.
GoExprCvm* GoCanonicalizeImpl::MakeTemp(GoExprCvm* value, PaType* type, GoCanonicalizeState& state,
                                        GoScope* attributes) {
    PaType* plain = type->Unqualified();
    GoVarAddrCvm* address = maker_.NewTemporaryAddr(plain, false);
    state.Temporaries().push_back(address->Variable());
    GoExprCvm* target = address->Clone(maker_);
    state.PrecedeCurrent(GoCvm::NewStore(plain, target, value, attributes, 0));
    return address;
}

GoExprCvm* GoCanonicalizeImpl::LoadIntoTemp(GoExprCvm* address, PaType* type,
                                            GoCanonicalizeState& state, GoScope* attributes,
                                            uint8_t loadFlag) {
    // The load keeps the qualifiers of the type, while MakeTemp strips them for the variable.
    return MakeTemp(GoCvm::NewLoad(type, address, attributes, loadFlag), type, state, attributes);
}

GoExprCvm* GoCanonicalizeImpl::CopyStore(GoExprCvm* destination, GoExprCvm* source, PaType* type,
                                         GoCanonicalizeState&, GoScope* attributes,
                                         uint8_t storeFlag) {
    // Here the qualifiers go the other way: the load is unqualified and the store keeps the type
    // as given.
    GoExprCvm* value = GoCvm::NewLoad(type->Unqualified(), source, attributes, 0);
    return GoCvm::NewStore(type, destination, value, attributes, storeFlag);
}

GoExprCvm* GoCanonicalizeImpl::GetIncrement(GoExprCvm* node) {
    int32_t step = 0;
    if (GoIncDecCvm* incDec = node->AsIncDec())
        step = incDec->Step();
    else if (GoBitCvm* bit = node->AsBitIncDec())
        step = bit->Increment();
    else {
        GoCvm::Report("GoCanonicalizeImpl::GetIncrement", "bad operator");
        return nullptr;
    }
    PaType* type = node->Type();
    if (type->AsPointer()) {
        // A pointer steps by a constant of its offset type; when there is none, the constant keeps
        // the pointer type.
        if (PaType* offset = GoBuilder::PointerOffsetType(type))
            type = offset;
    }
    // Widening first extends the sign, so a step of -1 gives 0xFFFFFFFF in both halves rather than
    // a zero high half.
    int64_t wide = step;
    return GoCvm::NewConstInt64(static_cast<uint32_t>(wide), static_cast<uint32_t>(wide >> 32),
                                type);
}

int32_t GoCanonicalizeImpl::SimplifyOperator(int32_t kind) {
    switch (kind) {
    case kAddAssign:
    case kBitAddAssign:
        return kAdd;
    case kSubAssign:
    case kBitSubAssign:
        return kSub;
    case kMulAssign:
    case kBitMulAssign:
        return kMul;
    case kDivAssign:
    case kBitDivAssign:
        return kDiv;
    case kRemAssign:
    case kBitRemAssign:
        return kRem;
    case kShrAssign:
    case kBitShrAssign:
        return kShr;
    case kShlAssign:
    case kBitShlAssign:
        return kShl;
    case kAndAssign:
    case kBitAndAssign:
        return kAnd;
    case kOrAssign:
    case kBitOrAssign:
        return kOr;
    case kXorAssign:
    case kBitXorAssign:
        return kXor;
    case kPtrAddAssign:
    case kPtrSubAssign:
        return kPtrAdd;
    default:
        GoCvm::Report("GoCanonicalizeImpl::SimplifyOperator", "bad operator");
        return kind;
    }
}

// A float wins over an integer of whatever size, so a 4-byte float with an 8-byte integer gives
// the float. Null means that there is no common type.
PaType* GoCanonicalizeImpl::ArithmeticType(PaType* u, PaType* t) {
    if (!u || !t)
        return nullptr;
    bool uFloat = u->AsFloat() != nullptr;
    bool tFloat = t->AsFloat() != nullptr;
    // Of two floats the wider is taken, and t on a tie.
    if (uFloat)
        return tFloat && t->SsTypeByteProperty() >= u->SsTypeByteProperty() ? t : u;
    if (tFloat)
        return t;
    if (!u->AsInteger() || !t->AsInteger())
        return nullptr;
    int uWidth = u->SsTypeByteProperty();
    int tWidth = t->SsTypeByteProperty();
    // At equal width u stays unless it is a plain integer, so the order of the arguments matters.
    if (tWidth > uWidth || (tWidth == uWidth && u->IsPlainInteger()))
        return t;
    return u;
}

GoExprCvm* GoCanonicalizeImpl::ConvertTo(GoExprCvm* x, PaType* t) {
    if (x->Kind() == kCast) {
        GoExprCvm* inner = x->Op1();
        // The operand is detached first, so that deleting the cast's tree leaves it alone.
        inner->Cut(nullptr);
        GoDeleteTrees(nullptr, x);
        x = inner;
    }
    // Qualifiers do not count as a difference, so the result can be x itself with no new node.
    if (x->Type()->Unqualified()->IsIdentical(t->Unqualified()))
        return x;
    return CheckConstant(GoCvm::NewCast(x, t, 0), kAnyKind);
}
