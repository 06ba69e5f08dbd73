// Constant evaluation of CVM operators with the target arithmetic, questions
// about constants, the operator numbering of the target interfaces and tests
// on types and accesses.

#include "optimizer/GoConstEval.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoUnrollMaker.h"
#include "optimizer/GoVar.h"
#include "optimizer/SsIntegralType.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <bit>
#include <map>
#include <memory>

namespace {

// Flags after which an operation may not simply be replaced by its result; Expression and
// ExpressionUnary decide by type which of them still fold.
constexpr uint32_t kUnfoldable = SsFlagOverflow | SsFlagDivideByZero | SsFlagInvalid;

uint64_t Join(uint32_t low, uint32_t high) {
    // The high word is widened before the shift, so low 0 and high 1 give 4294967296.
    return uint64_t{high} << 32 | low;
}

// The 64-bit image of a value: words 0 and 1.
uint64_t Words(const SsValue& value) {
    return Join(value.ToWord(0), value.ToWord(1));
}

// A signed integer scalar type of the width, made once.
const SsAbstractType* SignedOfWidth(int width) {
    // The cache lives as long as the process, so the returned pointers can be held by values
    // without any ownership.
    static std::map<int, std::unique_ptr<SsIntegralType>> types;
    std::unique_ptr<SsIntegralType>& type = types[width];
    if (!type)
        type = std::make_unique<SsIntegralType>(width, true);
    return type.get();
}

int ScalarWidth(PaType* type) {
    // Width 0 stands for a type without a scalar form; callers have to cope with it.
    const SsAbstractType* scalar = type ? type->SsType() : nullptr;
    return scalar ? scalar->Width() : 0;
}

bool IsInteger(PaType* type) {
    return type && type->AsInteger();
}

void BadOperator() {
    MsConsole::Instance().ReportInternalError("GoConstEval::Expression", "bad operator");
}

// The limit of the expression's type (after a widening conversion) in the
// constant's type.
SsValue Limit(const GoConstCvm* node, const GoExprCvm* expression, bool max, bool* ok) {
    // The limit is that of the narrow type under the cast. For a signed 8-bit operand widened to
    // 32 bits the maximum is 127, not 2147483647.
    const GoExprCvm* stripped = GoConstEval::StripWideningCast(expression);
    const SsAbstractType* scalar = stripped->Type()->SsType();
    *ok = scalar != nullptr;
    // Without a scalar type the returned value is only a filler; callers must look at ok before
    // trusting a comparison.
    if (!scalar)
        return node->Value();
    SsValue limit(scalar);
    if (max)
        limit.SetMax();
    else
        limit.SetMin();
    // Converted so that both sides of the later comparison have the constant's type.
    return limit.ConvertTo(node->Value().Type());
}

} // namespace

GoConstCvm* GoConstEval::NewConstant(uint32_t low, uint32_t high, PaType* type) const {
    SsValue value(type->SsType());
    value.SetInt64(low, high);
    return GoCvm::NewConst(value, type);
}

GoConstCvm* GoConstEval::NewConstantFromValue(const SsValue& value, PaType* type) const {
    return GoCvm::NewConst(value, type);
}

GoConstCvm* GoConstEval::NewNegated(const GoConstCvm* node) const {
    // The new node keeps the old one's type, and the old node is not changed. Flags raised by the
    // arithmetic are not examined here; the same goes for the two functions below.
    return GoCvm::NewConst(node->Value().Negate(), node->Type());
}

GoConstCvm* GoConstEval::NewIncremented(const GoConstCvm* node) const {
    SsValue value = node->Value();
    value.Increment();
    return GoCvm::NewConst(value, node->Type());
}

GoConstCvm* GoConstEval::NewDecremented(const GoConstCvm* node) const {
    SsValue value = node->Value();
    value.Decrement();
    return GoCvm::NewConst(value, node->Type());
}

bool GoConstEval::IsOne(const GoConstCvm* node) {
    SsValue one(node->Value().Type());
    one.SetInt(1);
    return node->Value() == one;
}

bool GoConstEval::IsMinusOne(const GoConstCvm* node) {
    SsValue minusOne(node->Value().Type());
    // Counts on a fresh SsValue being zero. In an unsigned type the decrement gives the all-ones
    // pattern, which is not negative, so the answer is false there.
    minusOne.Decrement();
    return minusOne.IsNegative() && node->Value() == minusOne;
}

bool GoConstEval::IsAllOnes(const GoConstCvm* node) {
    // The same pattern as in IsMinusOne but without the sign test, so 255 in an unsigned 8-bit
    // type qualifies.
    SsValue allOnes(node->Value().Type());
    allOnes.Decrement();
    return node->Value() == allOnes;
}

bool GoConstEval::IsSignBitSet(const GoConstCvm* node) {
    PaType* type = node->Type();
    if (!IsInteger(type))
        return false;
    const SsValue& value = node->Value();
    // Signed values answer directly, except for basic kind 15, the bool kind, which takes the
    // conversion below.
    if (value.Type()->IsSigned() && type->BasicKind() != 15)
        return value.IsNegative();
    // Reinterprets the bits as signed at equal width: 128 in an unsigned 8-bit type becomes -128,
    // so its top bit is set.
    return value.ConvertTo(SignedOfWidth(value.Type()->Width())).IsNegative();
}

namespace {

// The value's words 0 and 1 masked to the width of its type.
uint64_t MaskedWords(const GoConstCvm* node, uint64_t* mask) {
    // Width 8 gives ~0 >> 56 = 0xFF. Widths of 0 or less and of 64 or more take the full mask,
    // which also avoids a shift by 64, undefined in C++.
    int width = ScalarWidth(node->Type());
    *mask = width >= 64 || width <= 0 ? ~uint64_t{0} : ~uint64_t{0} >> (64 - width);
    return Words(node->Value()) & *mask;
}

} // namespace

// Returns the bit's index, or -1 for non-integers, zero and several set bits. Masking drops
// sign-extension bits, so a signed 8-bit -128 is seen as 0x80 and gives 7.
int GoConstEval::SingleSetBit(const GoConstCvm* node) {
    if (!IsInteger(node->Type()))
        return -1;
    uint64_t mask = 0;
    uint64_t bits = MaskedWords(node, &mask);
    return Log2Exact(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

int GoConstEval::SingleClearBit(const GoConstCvm* node) {
    if (!IsInteger(node->Type()))
        return -1;
    uint64_t mask = 0;
    // The complement also sets the bits above the type's width, so it is masked again. For 8-bit
    // 0xFB this leaves 0x04, and the result is 2.
    uint64_t bits = ~MaskedWords(node, &mask) & mask;
    return Log2Exact(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

// Accepts powers of two and their negatives, and gives -1 for anything else, zero included.
int GoConstEval::Log2OfMagnitude(const GoConstCvm* node) {
    if (!IsInteger(node->Type()))
        return -1;
    const SsValue& value = node->Value();
    if (ScalarWidth(node->Type()) <= 32) {
        uint32_t word = value.ToWord(0);
        // The plain word goes first, which settles 0x80000000 as 31 without negating it.
        int k = Log2Exact(word, 0);
        if (k >= 0)
            return k;
        uint64_t extended = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(word)));
        // For -8 the word 0xFFFFFFF8 is no power of two; extended to 64 bits and negated it is 8,
        // so the result is 3.
        uint64_t negated = ~extended + 1;
        return Log2Exact(static_cast<uint32_t>(negated), static_cast<uint32_t>(negated >> 32));
    }
    uint64_t bits = Words(value);
    // The smallest 64-bit value negates to itself and so still yields 63.
    uint64_t magnitude = (bits >> 63) ? ~bits + 1 : bits;
    return Log2Exact(static_cast<uint32_t>(magnitude), static_cast<uint32_t>(magnitude >> 32));
}

// Takes the bits as they are: a 32-bit -8 gives -1 here but 3 in Log2OfMagnitude. The words are
// not masked to the type's width as SingleSetBit does.
int GoConstEval::Log2OfValue(const GoConstCvm* node) {
    if (!IsInteger(node->Type()))
        return -1;
    const SsValue& value = node->Value();
    if (ScalarWidth(node->Type()) <= 32)
        return Log2Exact(value.ToWord(0), 0);
    return Log2Exact(value.ToWord(0), value.ToWord(1));
}

// Tells whether the constant sits exactly at the top of the expression's range, 255 for an
// unsigned 8-bit operand that was widened. Such answers let a comparison be decided or simplified.
bool GoConstEval::EqualsTypeMax(const GoConstCvm* node, const GoExprCvm* expression) {
    bool ok = false;
    SsValue limit = Limit(node, expression, true, &ok);
    return ok && node->Value() == limit;
}

// True only when the expression can never reach the constant, such as 256 against a widened
// unsigned 8-bit operand.
bool GoConstEval::ExceedsTypeMax(const GoConstCvm* node, const GoExprCvm* expression) {
    bool ok = false;
    SsValue limit = Limit(node, expression, true, &ok);
    return ok && node->Value() > limit;
}

bool GoConstEval::AtLeastTypeMax(const GoConstCvm* node, const GoExprCvm* expression) {
    bool ok = false;
    SsValue limit = Limit(node, expression, true, &ok);
    return ok && node->Value() >= limit;
}

bool GoConstEval::AtMostTypeMin(const GoConstCvm* node, const GoExprCvm* expression) {
    bool ok = false;
    SsValue limit = Limit(node, expression, false, &ok);
    return ok && node->Value() <= limit;
}

bool GoConstEval::EqualsTypeMinPlusOne(const GoConstCvm* node, const GoExprCvm* expression) {
    bool ok = false;
    SsValue limit = Limit(node, expression, false, &ok);
    // Done before ok is checked, which is harmless because limit is a local copy. For a signed
    // 8-bit operand the value compared with is -127.
    limit.Increment();
    return ok && node->Value() == limit;
}

// Removes at most one cast, and only between integers of equal signedness where the target is at
// least as large, because such a cast keeps every value. In any other case the node itself comes
// back, never null.
const GoExprCvm* GoConstEval::StripWideningCast(const GoExprCvm* node) {
    if (node->Kind() != GoCvm::kCast || !node->Op1())
        return node;
    const GoExprCvm* operand = node->Op1();
    PaType* to = node->Type();
    PaType* from = operand->Type();
    if (!IsInteger(to) || !IsInteger(from))
        return node;
    const SsAbstractType* toScalar = to->SsType();
    const SsAbstractType* fromScalar = from->SsType();
    if (!toScalar || !fromScalar || toScalar->IsSigned() != fromScalar->IsSigned())
        return node;
    return to->Size() >= from->Size() ? operand : node;
}

// Returns the number of ones when the value is an unbroken run of them from bit 0, else 0. 0xFF &
// 0x100 is 0, giving 8; 6 & 7 is 6, giving 0. All 64 ones wrap to 0 on the increment and give 64.
int GoConstEval::ClassifyConstant(uint32_t low, uint32_t high) {
    uint64_t value = Join(low, high);
    if (value == 0 || (value & (value + 1)) != 0)
        return 0;
    return std::popcount(value);
}

int GoConstEval::Log2Exact(uint32_t low, uint32_t high) {
    uint64_t value = Join(low, high);
    // Zero needs its own test, since 0 & (0 - 1) is 0 and would pass as a power of two. For 16, 16
    // & 15 is 0 and the result is 4.
    if (value == 0 || (value & (value - 1)) != 0)
        return -1;
    return std::countr_zero(value);
}

// Finds the low-ones mask that covers the value. For 0x1234 the byte steps try 0xFF, then 0xFFFF,
// which covers; the bit steps restart from 0xFF and end at 0x1FFF.
SsValue GoConstEval::CoveringMask(const SsValue& value) {
    if (value.IsZero())
        return value;
    const SsAbstractType* type = value.Type();
    SsValue eight = SsValue::FromInt(type, 8);
    SsValue one = SsValue::FromInt(type, 1);
    auto covers = [&](const SsValue& mask) { return mask.And(value) == value; };
    // Byte-wise first: 0xFF, 0xFFFF, ...
    SsValue mask = SsValue::FromInt(type, 255);
    // Stays at its initial value when 0xFF already covers, so the bit steps then start from
    // nothing: 5 is reached through 1, 3 and 7.
    SsValue remembered(type);
    while (!covers(mask) && mask.Flags() == 0) {
        remembered = mask;
        mask = mask.Shl(eight).Or(mask);
    }
    // Then bit-wise from the last byte mask that did not cover the value.
    mask = remembered;
    // Either loop also stops once the mask carries a flag, so that it ends even if the shifts run
    // out of the type; the mask may then not cover the value.
    while (!covers(mask) && mask.Flags() == 0) {
        mask = mask.Shl(one);
        mask.Increment();
    }
    return mask;
}

// Folds a binary operator on two constants. The operands are never consumed: the result is a new
// node, built from clones where the operation has to stay. A non-constant operand is reported and
// gives null.
GoExprCvm* GoConstEval::Expression(int32_t kind, PaType* resultType, GoExprCvm* a,
                                   GoExprCvm* b) const {
    GoConstCvm* ca = a ? a->AsConst() : nullptr;
    GoConstCvm* cb = b ? b->AsConst() : nullptr;
    if (!ca || !cb) {
        BadOperator();
        return nullptr;
    }
    const SsValue& x = ca->Value();
    const SsValue& y = cb->Value();
    SsValue result = x;
    switch (kind) {
    case GoCvm::kAdd:
    // A pointer addition is folded as a plain addition; no scaling by element size happens here.
    case GoCvm::kPtrAdd:
        result = x.Add(y);
        break;
    case GoCvm::kSub:
        result = x.Sub(y);
        break;
    case GoCvm::kMul:
        result = x.Mul(y);
        break;
    case GoCvm::kDiv:
        result = x.Div(y);
        break;
    case GoCvm::kRem:
        result = x.Rem(y);
        break;
    case GoCvm::kShr:
        result = x.Shr(y);
        break;
    case GoCvm::kShl:
        result = x.Shl(y);
        break;
    case GoCvm::kAnd:
        result = x.And(y);
        break;
    case GoCvm::kOr:
        result = x.Or(y);
        break;
    case GoCvm::kXor:
        result = x.Xor(y);
        break;
    case GoCvm::kGt:
        // Comparisons return at once with 1 or 0 in the result type and so skip the flag test and
        // the block references below.
        return NewConstant(x > y ? 1 : 0, 0, resultType);
    case GoCvm::kLt:
        return NewConstant(x < y ? 1 : 0, 0, resultType);
    case GoCvm::kGe:
        return NewConstant(x >= y ? 1 : 0, 0, resultType);
    case GoCvm::kLe:
        return NewConstant(x <= y ? 1 : 0, 0, resultType);
    case GoCvm::kEq:
        return NewConstant(x == y ? 1 : 0, 0, resultType);
    case GoCvm::kNe:
        return NewConstant(x != y ? 1 : 0, 0, resultType);
    default:
        // After the report the left operand's value is still in result, and a constant with that
        // value is returned.
        BadOperator();
        break;
    }
    uint32_t flags = result.Flags();
    // A division by zero is never folded. Overflow and invalid results block folding only when the
    // result type is not an integer; integer results are kept as computed.
    if ((flags & kUnfoldable) && (!IsInteger(resultType) || (flags & SsFlagDivideByZero)))
        return GoCvm::NewBinary(kind, a->Clone(*maker_), b->Clone(*maker_));
    GoConstCvm* folded = NewConstantFromValue(result, resultType);
    const GoConstCvm* annotated = nullptr;
    // When folding just reproduces an operand, as 5 + 0 does, the new constant inherits that
    // operand's block references. The left one is preferred; the right one, as in 0 + 5, needs
    // operands of identical type.
    if (result.Type() == x.Type() && result == x)
        annotated = ca;
    else if (ca->Type()->IsIdentical(cb->Type()) && result.Type() == y.Type() && result == y)
        annotated = cb;
    if (annotated) {
        folded->SetBlockRef1(annotated->BlockRef1());
        folded->SetBlockRef2(annotated->BlockRef2());
    }
    return folded;
}

// The one-operand counterpart of Expression, with the same ownership: the operand stays with the
// caller. The extra argument matters only for the sign extension of a bit load.
GoExprCvm* GoConstEval::ExpressionUnary(int32_t kind, PaType* resultType, GoExprCvm* a,
                                        int32_t extra) const {
    GoConstCvm* ca = a ? a->AsConst() : nullptr;
    if (!ca) {
        BadOperator();
        return nullptr;
    }
    SsValue result = ca->Value();
    switch (kind) {
    case GoCvm::kNeg:
        result = result.Negate();
        break;
    case GoCvm::kCompl:
        result = result.Complement();
        break;
    case GoCvm::kCast:
        // There is no scalar type to convert to, so the constant is copied with its own type.
        if (resultType->AsVoid())
            return a->Clone(*maker_);
        result = result.ConvertTo(resultType->SsType());
        break;
    case GoCvm::kBitLoadSigned:
        result = result.SignExtend(extra);
        break;
    default:
        BadOperator();
        result = SsValue(resultType->SsType());
        break;
    }
    // A flagged result is folded only if operand and result types are both integers. Otherwise the
    // operation is rebuilt on a clone and stays in the tree.
    if ((result.Flags() & kUnfoldable) && (!IsInteger(ca->Type()) || !IsInteger(resultType))) {
        // A cast has to be rebuilt with its target type, which the generic form below does not
        // take.
        if (kind == GoCvm::kCast)
            return GoCvm::NewCast(a->Clone(*maker_), resultType, 1);
        return GoCvm::NewBinary(kind, a->Clone(*maker_), nullptr);
    }
    return NewConstantFromValue(result, resultType);
}

// Operator numbering of the target interfaces.

int32_t GoCvm::MapKind(int32_t kind) {
    // Most kinds keep their number. Kinds 59 to 73 move up by 12, so 59 becomes 71 and 73 becomes
    // 85, and the switch moves the rest. No two kinds share a number.
    if ((kind >= 0 && kind <= 6) || (kind >= 9 && kind <= 34) || (kind >= 55 && kind <= 58))
        return kind;
    if (kind >= 59 && kind <= 73)
        return kind + 12;
    switch (kind) {
    // Kinds 7 and 8 change places.
    case 7:
        return 8;
    case 8:
        return 7;
    case 35:
        return 88;
    case 36:
        return 35;
    case 37:
        return 36;
    case 38:
        return 89;
    case 39:
        return 37;
    case 40:
        return 38;
    case 41:
        return 39;
    case 42:
        return 40;
    case 43:
        return 41;
    case 44:
        return 42;
    case 46:
        return 44;
    case 47:
        return 46;
    case 48:
        return 47;
    case 49:
        return 48;
    case 50:
        return 49;
    case 51:
        return 50;
    case 52:
        return 51;
    case 53:
        return 52;
    case 54:
        return 53;
    case 74:
        return 59;
    case 75:
        return 60;
    case 76:
        return 61;
    case 77:
        return 62;
    case 78:
        return 68;
    case 79:
        return 69;
    case 80:
        return 70;
    case 81:
        return 63;
    case 82:
        return 64;
    case 84:
        return 86;
    case 85:
        return 87;
    case 86:
        return 65;
    case 87:
        return 66;
    case 88:
        return 67;
    default:
        // Kinds 45 and 83 have no number and end here, like any value outside 0 to 88.
        GeCheck(false, "Illegal CVM (%d)", kind);
        return 0;
    }
}

int32_t GoCvm::UnmapKind(int32_t number) {
    // Inverts MapKind for a chosen set of numbers only. Number 48, which MapKind gives for kind
    // 49, is refused, for example. An entry added here must agree with the one in MapKind.
    if (number == 4 || (number >= 14 && number <= 16) || (number >= 19 && number <= 27) ||
        (number >= 31 && number <= 33) || number == 55 || number == 56)
        return number;
    switch (number) {
    case 8:
        return 7;
    case 41:
        return 43;
    case 42:
        return 44;
    case 50:
        return 51;
    case 51:
        return 52;
    case 52:
        return 53;
    case 53:
        return 54;
    default:
        GeCheck(false, "Illegal CVM (%d)", number);
        return 0;
    }
}

int32_t GoCvm::MapNodeKind(const GoCvm* node) {
    // Variable addresses are numbered by the node and not by its kind: 43 for a local one, a
    // number MapKind itself never returns.
    if (const GoVarAddrCvm* address = node->AsVarAddr())
        return address->Local() ? 43 : 40;
    return MapKind(node->Kind());
}

// The kind that gives the opposite answer for the same operands, > for <= and == for !=. Applying
// it twice restores the kind; -1 marks a kind that is no comparison.
int32_t GoCvm::NegatedComparisonKind(int32_t kind) {
    switch (kind) {
    case kGt:
        return kLe;
    case kLe:
        return kGt;
    case kLt:
        return kGe;
    case kGe:
        return kLt;
    case kEq:
        return kNe;
    case kNe:
        return kEq;
    default:
        return -1;
    }
}

// Changes the node in place without touching its operands. The negated flag is toggled together
// with the kind, so the two have to be changed through this function to stay in step.
void GoCvm::NegateComparisonKind(GoCvm* node) {
    int32_t negated = NegatedComparisonKind(node->Kind());
    GeCheck(negated >= 0, "Illegal CVM");
    node->SetKind(negated >= 0 ? negated : kAnyKind);
    node->ToggleNegated();
}

void GoCvm::ToggleNegated() {
    // Nodes other than comparisons are left alone.
    if (GoCmpCvm* compare = AsCmp())
        compare->ToggleNegatedFlag();
}

// Tests on types and accesses.

bool GoIsBoolType(PaType* type) {
    return type && type->AsScalar() && !type->AsPointer() && type->BasicKind() == 15;
}

bool GoTypesEquivalent(PaType* a, PaType* b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    bool boolA = GoIsBoolType(a);
    bool boolB = GoIsBoolType(b);
    // Bool is settled before the general comparison: two bool types match even as distinct
    // objects, and a bool never matches a non-bool.
    if (boolA || boolB)
        return boolA && boolB;
    return a->Parst() == b->Parst();
}

// Tells whether a pointer to an array can stand for a pointer to its element: pointer to int[4]
// against pointer to int matches.
bool GoPointerTargetMatches(PaType* pointerType, PaType* type) {
    if (!pointerType || !type || !pointerType->AsPointer() || !type->AsPointer())
        return false;
    PaType* array = pointerType->ReferencedType();
    if (!array || !array->AsArray())
        return false;
    PaType* toElement = array->ReferencedType()->PointerTo();
    if (!toElement)
        return false;
    if (toElement->IsIdentical(type))
        return true;
    // Second try without the qualifiers of the wanted target, so pointer to int[4] also matches
    // pointer to const int.
    PaType* toUnqualified = type->ReferencedType()->Unqualified()->PointerTo();
    return toUnqualified && toElement->IsIdentical(toUnqualified);
}

bool GoIsStoreToVariable(const GoRootCvm* root, const GoVar* variable) {
    if (!root)
        return false;
    if (root->Kind() == GoCvm::kExprStatement) {
        const GoExprCvm* expression = root->Op1();
        const GoIndExprCvm* store = expression ? expression->AsIndExpr(GoCvm::kStore) : nullptr;
        // A store to part of the variable does not count, since the rest of its old value
        // survives.
        if (store && store->AccessesWholeVariable())
            return store->Variable() == variable;
        return false;
    }
    // A phi also gives the variable a new value and is treated as a store.
    if (const GoPhiCvm* phi = root->AsPhi())
        return phi->IndirectVariable() == variable;
    return false;
}

bool GoIsPartialAccess(const GoIndExprCvm* access, const GoVar* variable) {
    uint64_t size = access->TypeSize();
    PaType* variableType = variable->Type();
    uint64_t variableSize = variableType ? variableType->Size() : 0;
    // Full size at a known offset of 0 is the one case that is settled as complete without looking
    // at the address.
    if (size == variableSize && access->OffsetKnown() && access->Offset() == 0)
        return false;
    const GoExprCvm* address = access->Op1();
    // An address of any other form, or none, says nothing about what is covered, so the access
    // counts as partial.
    if (!address || (address->Kind() != GoCvm::kVarAddr && address->Kind() != GoCvm::kPtrAdd))
        return true;
    if (address->Kind() == GoCvm::kPtrAdd) {
        const GoExprCvm* base = address->Op1();
        const GoVarAddrCvm* baseAddress = base ? base->AsVarAddr() : nullptr;
        // Adding to the variable's own address, or to a missing base, also counts as partial.
        if (!base || (baseAddress && baseAddress->Variable() == variable))
            return true;
    }
    // Any difference in size makes an array access partial; for other types only a smaller one
    // does. Reading 4 bytes of an 8-byte variable is partial either way.
    if (variableType && variableType->AsArray())
        return size != variableSize;
    return size < variableSize;
}

// The caller owns the returned cloner. The arguments are handed on unchanged, so callers need not
// know the concrete class's constructor.
GoInlineCloner* GoNewInlineCloner(GoExprCvm* resultAddress, GoLabelCvm* continuation,
                                  PaType* resultType, GoScopeMap* scopes, DiStatementCloner* cloner,
                                  GoFunctionImpl* function, const std::vector<uint32_t>* renaming) {
    return new GoInlineCloner(resultAddress, continuation, resultType, scopes, cloner, function,
                              renaming);
}

// As with the inline cloner, the caller has to delete the result.
GoPeelMaker* GoNewPeelMaker(GoLabelCvm* oldLabel, GoLabelCvm* newLabel, GoFunctionImpl* function,
                            const std::vector<uint32_t>* renaming) {
    return new GoPeelMaker(oldLabel, newLabel, function, renaming);
}
