// DistributeShifts: computing divisions, remainders, right shifts,
// comparisons, switches and truncated arithmetic in the narrowest integer
// type the target accepts, simplifying chains of conversions, and deciding
// comparisons whose outcome is known.

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoLink.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/scalar/GoDistributeShifts.h"
#include "optimizer/scalar/GoDistributeShiftsBits.h"
#include "optimizer/scalar/GoScalarTree.h"

using namespace dshift;

using namespace GoScalarTree;

namespace {

// Comparisons rewritten and walked again per statement at most this often.
constexpr int kMaxCompareRewrites = 8;

// A bool fit counts as the next larger type of its signedness.
PaType* WithoutBool(PaType* type) {
    // Accepts refuses the boolean type, so a boolean fit would block narrowing altogether; the
    // next larger type holds 0 and 1 just as well. Null stays null.
    return type && GoIsBoolType(type) ? NextLarger(type) : type;
}

// Larger integer types of the type's signedness until one is wider than the
// limit; none when the ladder ends first.
PaType* WidenPast(PaType* type, PaType* limit) {
    // The result is strictly wider than the limit because a signed type needs one bit more than an
    // unsigned one of the same range. With an 8-bit signed type and an 8-bit unsigned limit the
    // answer is 16 bits, since 255 does not fit in 8 signed bits.
    while (type && Width(type) <= Width(limit))
        type = NextLarger(type);
    return type;
}

} // namespace

// The gate every narrowing passes. Callers ask before they edit the tree, so a refusal leaves the
// expression as it was. Without a target control nothing is accepted.
bool DistributeShifts::Accepts(GoCvm* node, PaType* type) {
    // The boolean type holds truth values, not the low bit of a number: never
    // a narrower computation type.
    if (!targetControl_ || !IsInt(type) || GoIsBoolType(type))
        return false;
    GoCvmRef ref;
    return targetControl_->AcceptsNarrowType(GoCvmAdapter(node->MakeRef(ref)), type);
}

// Puts a cast to the type where the node stood, with the node beneath it. For a node without a
// parent the cast is attached nowhere, so the caller has to carry on with the returned node.
GoExprCvm* DistributeShifts::Wrap(GoExprCvm* node, PaType* type, const Demand& demand) {
    GoCvm* parent = node->Parent();
    int position = 0;
    // The node leaves its parent before it goes under the cast, and the slot is remembered because
    // the cast must take the same one.
    if (parent)
        node->Cut(&position);
    GoExprCvm* cast = GoCvm::NewCast(node, type, 0);
    if (parent && position)
        cast->PasteUnder(parent, position);
    // Later rules look summaries up by node, so a new cast gets its own before anything above it
    // is examined.
    Summarize(cast, demand);
    return cast;
}

// Rebuilds the subtree so that it yields the low bits of its value in the type, and returns the
// node that now stands in its place. The type should be no wider than the node's own. Constants
// and casts may be replaced on the way, so the old pointer must not be used after the call.
GoExprCvm* DistributeShifts::Retype(GoExprCvm* node, PaType* type, const Demand& demand) {
    Demand inner = demand;
    // Bits above the new type no longer exist below this point, so nothing may be kept alive for
    // them.
    inner.mask &= AllOnes(type);
    PaType* own = node->Type();
    const int32_t kind = node->Kind();
    switch (kind) {
    case GoCvm::kNeg:
    case GoCvm::kCompl:
        if (!node->Op1())
            break;
        Retype(node->Op1(), type, inner);
        node->SetType(type);
        Summarize(node, inner);
        return node;
    case GoCvm::kAdd:
    case GoCvm::kSub:
    case GoCvm::kMul:
    case GoCvm::kAnd:
    case GoCvm::kOr:
    case GoCvm::kXor:
        if (!node->Op1() || !node->Op2() || GoIsBoolType(type))
            break;
        // The low bits of these results depend only on the low bits of the operands, so both can
        // be cut first. In 8 bits, 300 + 5 becomes 44 + 5 = 49, which is also the low byte of 305.
        Retype(node->Op1(), type, inner);
        Retype(node->Op2(), type, inner);
        node->SetType(type);
        Summarize(node, inner);
        return node;
    // A right shift brings high bits down, so its operand must fit the type whole. 0x1234 >> 4 has
    // the low byte 0x23, but cutting the operand to 0x34 first would give 0x03. If the fit is
    // missing, the shift stays as it is and its result is converted.
    case GoCvm::kShr: {
        const Summary* a = SummaryOf(node->Op1());
        // The signedness of the new type decides whether the shift fills with sign bits or zeros,
        // so the fit of that same signedness is the one that counts.
        PaType* fit = a ? (IsSigned(type) ? a->signedFit : a->unsignedFit) : nullptr;
        const int count = CountOf(node->Op2());
        if (fit && count >= 0 && count < Width(type) && Width(fit) <= Width(type)) {
            Retype(node->Op1(), type, inner);
            node->SetType(type);
            Summarize(node, inner);
            return node;
        }
        break;
    }
    // A left shift only moves bits upwards, so the operand may lose its high bits without a fit
    // test. The count still matters: a constant 12 is no valid shift in an 8-bit type, so that
    // shift is kept wide and converted afterwards.
    case GoCvm::kShl: {
        const int count = CountOf(node->Op2());
        const Summary* b = SummaryOf(node->Op2());
        bool small = count >= 0 ? count < Width(type)
                                : b && IsInt(node->Op2()->Type()) &&
                                      ValueOf(b->maybe, node->Op2()->Type()) < Width(type);
        if (small && node->Op1()) {
            Retype(node->Op1(), type, inner);
            node->SetType(type);
            Summarize(node, inner);
            return node;
        }
        break;
    }
    case GoCvm::kCast: {
        GoExprCvm* operand = node->Op1();
        PaType* from = operand ? operand->Type() : nullptr;
        if (!IsInt(from) || GoIsBoolType(from))
            break;
        // The cast's source already has the wanted width and signedness, so the cast goes and its
        // operand moves up.
        if (Width(from) == Width(type) && IsSigned(from) == IsSigned(type))
            return Hoist(node, operand);
        // The cast goes straight to the new type instead of through the old one. This depends on
        // the new type being no wider: a value cut to 8 bits would regain bits 8 to 15 if the cast
        // were redirected to 16.
        node->SetType(type);
        Summarize(node, inner);
        return node;
    }
    case GoCvm::kConst:
        if (IsInt(own)) {
            // The constant is extended by its own signedness and then cut, so -1 of any signed
            // type becomes all ones in the new one.
            GoExprCvm* constant = NewIntConst(ConvertBits(ConstBits(node), own, type), type);
            Replace(node, constant);
            Summarize(constant, inner);
            return constant;
        }
        break;
    default:
        break;
    }
    // Kinds without a rule, and those whose conditions failed above, are left intact and converted
    // from outside, unless they already have the type.
    if (own->IsIdentical(type)) {
        Summarize(node, inner);
        return node;
    }
    return Wrap(node, type, inner);
}

// Computes the node in the narrower type and casts the result back, so the user still sees the old
// type. The caller must have shown that the needed bits survive; only the target's consent is
// checked here.
GoExprCvm* DistributeShifts::Narrow(GoExprCvm* node, PaType* type, const Demand& demand) {
    PaType* old = node->Type();
    if (old->IsIdentical(type) || !Accepts(node, type))
        return node;
    Demand inner = demand;
    inner.mask &= AllOnes(type);
    Retype(node->Op1(), type, inner);
    // A shift count is a number of its own and keeps its type; only the shifted value is retyped.
    if (!IsShift(node->Kind()) && node->Op2())
        Retype(node->Op2(), type, inner);
    node->SetType(type);
    Summarize(node, inner);
    // The outer cast has the old type again, so it takes the original demand and not the reduced
    // one.
    return Wrap(node, old, demand);
}

// Picks the narrowest type a division can be done in, or the given type if none is better. High
// operand bits influence the low bits of a quotient, so both operands must fit. Both summaries
// must be non-null.
PaType* DistributeShifts::DivisionType(const Summary* a, const Summary* b, uint64_t mask,
                                       PaType* type) {
    PaType* as = WithoutBool(a->signedFit);
    PaType* au = WithoutBool(a->unsignedFit);
    PaType* bs = WithoutBool(b->signedFit);
    PaType* bu = WithoutBool(b->unsignedFit);
    PaType* result = type;
    if (au && bu) {
        // Two values that fit unsigned types divide alike in the wider of them, even when the
        // division itself is signed, since neither is negative.
        PaType* wider = Wider(au, bu);
        if (IsNarrower(wider, type))
            result = wider;
    }
    if (!IsSigned(type))
        return result;
    if (as) {
        if (bs) {
            // -128 / -1 is 128, which overflows 8 signed bits. If the user needs more bits than
            // the dividend's type has, one step up makes room; if only the low 8 are needed, 0x80
            // is right either way.
            PaType* s = Width(as) < BitLength(mask) ? NextLarger(as) : as;
            if (s)
                result = Narrower(Wider(s, bs), result);
        }
        if (bu) {
            // A signed dividend with an unsigned divisor needs a signed type strictly wider than
            // the divisor's: -100 / 200 with two 8-bit fits is done in 16 bits.
            PaType* s = WidenPast(as, bu);
            if (s)
                result = Narrower(s, result);
        }
    }
    if (au && bs) {
        // The mirrored case: for 200 / -3 the dividend fits 8 unsigned bits but not 8 signed ones,
        // so the signed type has to be wider than the dividend's.
        PaType* s = WidenPast(bs, au);
        if (s && IsNarrower(s, result))
            return s;
    }
    return result;
}

GoExprCvm* DistributeShifts::NarrowOperation(GoExprCvm* node, const Demand& demand) {
    PaType* type = node->Type();
    const int32_t kind = node->Kind();
    // Only these three kinds let high operand bits reach the low bits of the result, so they need
    // the fits from the summaries. Anything else leaves here unchanged.
    if ((kind != GoCvm::kDiv && kind != GoCvm::kRem && kind != GoCvm::kShr) || !IsInt(type) ||
        GoIsBoolType(type) || !node->Op1() || !node->Op2())
        return node;
    const Summary* a = SummaryOf(node->Op1());
    const Summary* b = SummaryOf(node->Op2());
    if (!a || !b)
        return node;
    PaType* narrow = nullptr;
    if (kind == GoCvm::kDiv) {
        narrow = DivisionType(a, b, demand.mask, type);
    } else if (kind == GoCvm::kRem) {
        // A remainder is never larger in magnitude than its dividend, so it needs no extra step
        // for overflow as the quotient does.
        if (a->unsignedFit && b->unsignedFit)
            narrow = Wider(a->unsignedFit, b->unsignedFit);
        // Signed fits count only in a signed type. The 32-bit unsigned 4294967295 has the bits of
        // -1, yet its remainder by 10 is 5 and not -1.
        if (IsSigned(type) && a->signedFit && b->signedFit) {
            PaType* s = Wider(a->signedFit, b->signedFit);
            narrow = narrow ? Narrower(s, narrow) : s;
        }
    } else {
        narrow = a->unsignedFit;
        // An arithmetic shift may also run in the signed fit; for an unsigned type that would
        // shift in ones where zeros belong.
        if (IsSigned(type))
            narrow = Narrower(narrow, a->signedFit);
        const int count = CountOf(node->Op2());
        if (count >= 0) {
            PaType* step = a->signedFit ? a->signedFit
                                        : (a->unsignedFit ? a->unsignedFit : NextLesser(type));
            // The needed result bits come from operand bits count up to count plus their length,
            // so the operand need not fit at all. With demand 0xFF and count 8, 8 + 8 = 16 bits
            // are enough, and the walk down stops before 8.
            for (; step && Width(step) >= BitLength(demand.mask) + count; step = NextLesser(step)) {
                if (!narrow || IsNarrower(step, narrow))
                    narrow = step;
            }
        }
        if (!narrow || !IsInt(node->Op2()->Type()) ||
            ValueOf(b->maybe, node->Op2()->Type()) >= Width(narrow))
            return node;
    }
    // A type of equal width would only change signedness and add a cast without saving anything.
    if (!narrow || !IsNarrower(narrow, type))
        return node;
    return Narrow(node, narrow, demand);
}

// Works on the cast at one place in the tree until no rule applies. Each removal can expose
// another conversion, hence the loop; the returned node is the one that stands there at the end.
GoExprCvm* DistributeShifts::SimplifyConversion(GoExprCvm* node, const Demand& demand) {
    for (;;) {
        GoExprCvm* x = node->Op1();
        if (node->Kind() != GoCvm::kCast || !x)
            return node;
        PaType* from = x->Type();
        PaType* to = node->Type();
        const int conversion = ConversionClass(from, to);
        // An equivalent conversion still stays when it changes whether the pointed-to memory is
        // volatile, as the accesses above depend on that.
        if (conversion == 0 && PointsToVolatile(from) == PointsToVolatile(to)) {
            GoExprCvm* operand = Hoist(node, x);
            if (operand->Kind() != GoCvm::kCast)
                return operand;
            node = operand;
            continue;
        }
        if (conversion == 9) {
            GoExprCvm* operand = DropPointerConversion(node);
            if (!operand || operand->Kind() != GoCvm::kCast)
                return operand ? operand : node;
            node = operand;
            continue;
        }
        const int32_t kind = x->Kind();
        if (kind == GoCvm::kCast) {
            GoExprCvm* y = x->Op1();
            if (!y)
                return node;
            // Two casts in a row: d is the class of the inner one, a that of the outer one.
            const int d = ConversionClass(y->Type(), from);
            const int a = conversion;
            // The inner cast goes if the direct conversion gives the same needed bits. Same-width
            // and truncating outer casts read only low bits, unless the inner one came from
            // floating point. Equal extensions join, and a sign extension after a zero extension
            // sees no negative value. The reverse stays: 8-bit -1 through unsigned 16 to 32 bits
            // is 0xFFFF, not 0xFFFFFFFF. A truncation followed by an extension goes only when the
            // demand lies below the middle type's sign bit: 0x7F for 8 bits, but not 0xFF.
            bool drop = a == 0 || ((a == 1 || a == 4) && d != 10) ||
                        ((a == 2 || a == 3) && (d == a || d == 0)) || (a == 2 && d == 3) ||
                        ((d == 0 || d == 2 || d == 3) && (a == 5 || a == 7)) ||
                        ((d == 0 || d == 3) && (a == 6 || a == 8)) ||
                        (IsInt(from) && d == 4 && (a == 2 || a == 3) &&
                         FitsInSigned(demand.mask, from) && (demand.mask & ~AllOnes(from)) == 0);
            if (!drop)
                return node;
            // The outer cast now converts y directly and is classified afresh. An 8-bit value
            // widened to 32 and cut back to the same type thus loses both casts in two rounds.
            Hoist(x, y);
            continue;
        }
        // The range test depends on the order of the kind values: every kind numbered from kNeg to
        // kMul counts as arithmetic here.
        const bool arithmetic = (kind >= GoCvm::kNeg && kind <= GoCvm::kMul) || IsLogic(kind);
        if (kind == GoCvm::kShl) {
            const Summary* b = SummaryOf(x->Op2());
            if (IsInt(to) && (!b || !IsInt(x->Op2()->Type()) ||
                              Width(to) < ValueOf(b->maybe, x->Op2()->Type())))
                return node;
        } else if (!arithmetic) {
            return node;
        }
        if (conversion == 4) {
            if (!Accepts(node, to))
                return node;
            GoExprCvm* operand = Hoist(node, x);
            // The truncation moves from the result down to the operands, so the arithmetic itself
            // runs in the narrow type.
            return Retype(operand, to, demand);
        }
        // A change of signedness over arithmetic pays only if it cancels the opposite change
        // below: a cast of (unsigned)a + (unsigned)b back to signed becomes a + b. Widths are
        // equal throughout, so no bits change.
        if (conversion == 1 && kind != GoCvm::kShl) {
            bool stripped = false;
            for (int position = 1; position <= 2; ++position) {
                GoExprCvm* operand = position == 1 ? x->Op1() : x->Op2();
                if (operand && operand->Kind() == GoCvm::kCast && operand->Op1() &&
                    ConversionClass(operand->Op1()->Type(), operand->Type()) == 1) {
                    Hoist(operand, operand->Op1());
                    stripped = true;
                }
            }
            // Nothing was cancelled and nothing has been edited; pushing the cast down would only
            // multiply it.
            if (!stripped)
                return node;
            // The remaining operands must get the target type too before the node does. Constants
            // are rewritten in place, others get a cast.
            for (int position = 1; position <= 2; ++position) {
                GoExprCvm* operand = position == 1 ? x->Op1() : x->Op2();
                if (!operand || operand->Type()->IsIdentical(to))
                    continue;
                if (IsIntConst(operand)) {
                    GoExprCvm* constant =
                        NewIntConst(ConvertBits(ConstBits(operand), operand->Type(), to), to);
                    Replace(operand, constant);
                    Summarize(constant, demand);
                } else {
                    Wrap(operand, to, demand);
                }
            }
            x->SetType(to);
            GoExprCvm* operand = Hoist(node, x);
            Summarize(operand, demand);
            return operand;
        }
        return node;
    }
}

// A conversion between interchangeable pointers to equivalent types that
// only leads to the address of a load or a store goes: the access reads or
// writes through the original pointer, with the pointed-to memory attribute
// of the original on every pointer between them. A conversion that changes
// the kind of pointer stays. Null when it stays.
GoExprCvm* DistributeShifts::DropPointerConversion(GoExprCvm* conversion) {
    GoExprCvm* x = conversion->Op1();
    PaType* from = x->Type();
    PaType* to = conversion->Type();
    PaType* fromPointee = from->ReferencedType();
    PaType* toPointee = to->ReferencedType();
    GoCvm* user = conversion->SkipTrivialParents();
    if (user == conversion || user->AsRoot() || !fromPointee || !toPointee)
        return nullptr;
    // The operand of the user that the conversion leads to must be the
    // address.
    GoCvm* below = conversion;
    // Climbs to the direct child of the user, so that the test below can tell an address from a
    // stored value, which is a different operand.
    while (below->Parent() != user)
        below = below->Parent();
    if ((user->Kind() != GoCvm::kLoad && user->Kind() != GoCvm::kStore) || user->Op1() != below)
        return nullptr;
    // A conversion that adds volatile stays, since without it a volatile access would become an
    // ordinary one.
    if (!GoTypesEquivalent(fromPointee, toPointee) || GoPointerTargetMatches(from, to) ||
        (toPointee->IsVolatile() && !fromPointee->IsVolatile()))
        return nullptr;
    GoExprCvm* operand = Hoist(conversion, x);
    // Pointer nodes between the operand and the access still carry the attribute of the dropped
    // type. When the conversion sat directly under the access, the loop does not run.
    for (GoExprCvm* n = operand->Parent()->AsExpr(); n && n != user;
         n = n->Parent()->AsExpr()) {
        PaType* pointee = n->Type()->ReferencedType();
        if (!pointee)
            break;
        bool has = fromPointee->HasMemoryAttribute();
        if (has == pointee->HasMemoryAttribute() &&
            (!has || pointee->MemoryAttribute() == fromPointee->MemoryAttribute()))
            continue;
        pointee = has ? pointee->WithMemoryAttribute(fromPointee->MemoryAttribute())
                      : pointee->WithoutMemoryAttribute();
        // The node keeps its byte or word pointer kind.
        PaType* retyped = pointee->PointerTo();
        if (retyped && retyped->Parst() != n->Type()->Parst())
            retyped = pointee->PointerToUnqualified();
        n->SetType(retyped);
    }
    return operand;
}

// The comparison is deleted together with its operands, so callers must rule out effects first and
// must not touch it afterwards.
void DistributeShifts::Decide(GoExprCvm* comparison, bool value, PaType* type) {
    GoExprCvm* constant = NewIntConst(value ? 1 : 0, type);
    Replace(comparison, constant);
    Summarize(constant, AllDemanded(type));
    // A branch on this condition may now have only one way to go.
    function_->MarkControlFlowStale();
}

// Turns a comparison of a converted integer with a floating constant into an integer comparison,
// or decides it. Returns true if it did either; after that the comparison may no longer exist.
// False means the tree is unchanged.
bool DistributeShifts::SimplifyFloatCompare(GoExprCvm* comparison) {
    GoExprCvm* conversion = comparison->Op1();
    GoExprCvm* constant = comparison->Op2();
    if (!conversion || conversion->Kind() != GoCvm::kCast || !conversion->Op1() || !constant ||
        !constant->AsConst())
        return false;
    GoExprCvm* x = conversion->Op1();
    PaType* integer = x->Type();
    const SsAbstractType* floating = comparison->Type()->SsType();
    const SsAbstractType* scalar = integer->SsType();
    if (!IsInt(integer) || GoIsBoolType(integer) || !floating || !scalar ||
        !constant->Type()->AsFloat())
        return false;
    const int32_t kind = comparison->Kind();
    const bool effects = HasEffects(conversion);
    SsValue c = constant->AsConst()->Value().ConvertTo(floating);
    SsValue zero(floating);
    const bool negative = c < zero;
    // An unsigned integer is never below zero, so against -1.5 the kinds ne, gt and ge are true
    // and the others false.
    if (!IsSigned(integer) && negative) {
        if (effects)
            return false;
        Decide(comparison, kind == GoCvm::kNe || kind == GoCvm::kGt || kind == GoCvm::kGe,
               integer);
        return true;
    }
    // The largest k such that every 2^j - 1 up to 2^k - 1 survives a round
    // trip through the floating type.
    const int valueBits = Width(integer) - (IsSigned(integer) ? 1 : 0);
    int k = 0;
    for (int j = 1; j <= valueBits; ++j) {
        uint64_t ones = OnesOfWidth(j);
        SsValue v = SsValue::FromInt64(scalar, static_cast<uint32_t>(ones),
                                       static_cast<uint32_t>(ones >> 32));
        SsValue back = v.ConvertTo(floating).ConvertTo(scalar);
        if (back != v)
            break;
        k = j;
    }
    // Above this limit different integers may share one floating value. For 32-bit integers in
    // single precision k is 24: 16777217 converts to 16777216.0 and would compare equal to it,
    // which an integer comparison would not repeat.
    uint64_t limitBits = OnesOfWidth(k);
    SsValue limit = SsValue::FromInt64(scalar, static_cast<uint32_t>(limitBits),
                                       static_cast<uint32_t>(limitBits >> 32))
                        .ConvertTo(floating);
    const bool inRange = k > 0 && ((negative && limit.Negate() < c) || (!negative && c >= zero &&
                                                                         c < limit));
    if (!inRange)
        return false;
    SsValue ci = c.ConvertTo(scalar);
    Wide value = ValueOf(static_cast<uint64_t>(ci.ToWord(0)) | uint64_t{ci.ToWord(1)} << 32,
                         integer);
    // The constant has a fraction, so no integer equals it: eq is false and ne is true.
    if (ci.ConvertTo(floating) != c) {
        if (kind == GoCvm::kEq || kind == GoCvm::kNe) {
            if (effects)
                return false;
            Decide(comparison, kind == GoCvm::kNe, integer);
            return true;
        }
        // The conversion cut the fraction towards zero, so -2.5 became -2. x > -2.5 means x > -3
        // and x <= -2.5 means x <= -3, so these two kinds need one less; lt and ge are right with
        // -2.
        if (negative && (kind == GoCvm::kGt || kind == GoCvm::kLe))
            value -= 1;
        // For 2.5, cut to 2, x < 2.5 means x < 3 and x >= 2.5 means x >= 3; gt and le are right
        // with 2.
        if (!negative && (kind == GoCvm::kLt || kind == GoCvm::kGe))
            value += 1;
    }
    if (!Accepts(comparison, integer))
        return false;
    GoExprCvm* narrowed = NewIntConst(static_cast<uint64_t>(value), integer);
    Replace(constant, narrowed);
    Summarize(narrowed, AllDemanded(integer));
    Hoist(conversion, x);
    comparison->SetType(integer);
    // Now an integer comparison, it is walked again so that the integer rules can apply. It is not
    // used after this, as the walk may replace it.
    Expression(comparison);
    return true;
}

// Tries in turn to undo a shift, to decide an equality from known bits and to compare in a
// narrower type. The first that applies ends the work; the operands of the comparison must already
// have summaries.
void DistributeShifts::SimplifyCompare(GoExprCvm* comparison) {
    if (!comparison || !comparison->AsCmp() || !IsComparison(comparison->Kind()) ||
        !comparison->Op1() || !comparison->Op2())
        return;
    if (comparison->Type()->AsFloat()) {
        SimplifyFloatCompare(comparison);
        return;
    }
    PaType* type = comparison->Type();
    GoExprCvm* op1 = comparison->Op1();
    GoExprCvm* op2 = comparison->Op2();
    PaType* first = op1->Type();
    if (!IsInt(type) || !IsInt(first) || !IsInt(op2->Type()))
        return;
    const int32_t kind = comparison->Kind();
    const Summary* a = SummaryOf(op1);
    const Summary* b = SummaryOf(op2);
    const bool equality = kind == GoCvm::kEq || kind == GoCvm::kNe;
    // The rewrite walks the comparison again, which can lead back here. The counter is raised only
    // around that walk, so it limits how deeply rewrites nest.
    if (equality && ShiftChaining() && a && IsIntConst(op2) && compareRewrites_ < kMaxCompareRewrites) {
        GoExprCvm* holder = comparison;
        if (op1->Kind() == GoCvm::kCast && op1->Op1() && IsInt(op1->Op1()->Type())) {
            const int conversion = ConversionClass(op1->Op1()->Type(), first);
            const Summary* inner = SummaryOf(op1->Op1());
            // An extension of a value whose sign bit is clear only adds zeros, so the shift may be
            // looked for beneath the cast.
            if ((conversion == 2 || conversion == 3) && inner &&
                FitsInSigned(inner->maybe, op1->Op1()->Type()))
                holder = op1;
        }
        GoExprCvm* shift = holder->Op1();
        const int count = CountOf(shift->Op2());
        const uint64_t k = ConstBits(op2);
        const uint64_t maybe = a->maybe;
        const uint64_t all = AllOnes(first);
        bool rewrite = false;
        int32_t inverse = 0;
        uint64_t moved = 0;
        // The shift back must lose no bit of either side, or unequal values could become equal. In
        // 8 bits with count 4, possible bits 0x0F and constant 3 pass, and the comparison becomes
        // ((y >> 4) << 4) == 0x30.
        if (shift->Kind() == GoCvm::kShr && count >= 0 && count < Width(first)) {
            // (y >> m) == b: ((y >> m) << m) == b << m.
            rewrite = (((maybe << count) & all) >> count) == maybe &&
                      (((k << count) & all) >> count) == k;
            inverse = GoCvm::kShl;
            moved = (k << count) & all;
        } else if (shift->Kind() == GoCvm::kShl && count >= 0 && count < Width(first)) {
            // (y << g) == h: ((y << g) >> g) == h >> g.
            rewrite = ((maybe >> count) << count) == maybe && ((k >> count) << count) == k &&
                      FitsInSigned(maybe, first) && FitsInSigned(k, first);
            // The sign bits must be clear because the constant is moved with a plain shift, while
            // a signed right shift would fill with ones. In 8 bits, (y << 2) == 0x14 with possible
            // bits 0x7C becomes ((y << 2) >> 2) == 5.
            inverse = GoCvm::kShr;
            moved = k >> count;
        }
        if (rewrite) {
            GoExprCvm* constant = NewIntConst(moved, op2->Type());
            Replace(op2, constant);
            GoCvm* parent = shift->Parent();
            int position = 0;
            shift->Cut(&position);
            // The count is cloned because the original still belongs to the inner shift. The walk
            // that follows can then combine the two shifts.
            GoExprCvm* undo =
                GoCvm::NewBinary(inverse, shift, shift->Op2()->Clone(*maker_));
            undo->PasteUnder(parent, position);
            ++compareRewrites_;
            Expression(comparison);
            --compareRewrites_;
            return;
        }
    }
    // One bit that is certainly one on one side and impossible on the other settles it: x | 1 can
    // never equal 4, as bit 0 of 4 is zero. Operands with effects are kept.
    if (equality && a && b && !a->effects && !b->effects &&
        (((~a->maybe & b->ones) | (~b->maybe & a->ones)) & AllOnes(first)) != 0) {
        Decide(comparison, kind == GoCvm::kNe, type);
        return;
    }
    if (!a || !b)
        return;
    PaType* common = nullptr;
    PaType* unsignedCommon = a->unsignedFit && b->unsignedFit
                                 ? Wider(a->unsignedFit, b->unsignedFit)
                                 : nullptr;
    PaType* signedCommon =
        a->signedFit && b->signedFit ? Wider(a->signedFit, b->signedFit) : nullptr;
    // Both sides must fit the same type. Where both signednesses work the narrower wins, and the
    // unsigned one at equal width.
    if (unsignedCommon && signedCommon)
        common = Narrower(unsignedCommon, signedCommon);
    else
        common = unsignedCommon ? unsignedCommon : signedCommon;
    if (!common || !IsNarrower(common, type) || !Accepts(comparison, common))
        return;
    // An unsigned comparison must stay unsigned. 0xFFFFFFFE and 5 fit 8 signed bits as -2 and 5,
    // which would reverse their order; as 0xFE and 5 the order holds.
    if (!IsSigned(type) && IsSigned(common))
        common = UnsignedVersion(common);
    if (!common)
        return;
    Retype(comparison->Op1(), common, AllDemanded(common));
    Retype(comparison->Op2(), common, AllDemanded(common));
    comparison->SetType(common);
}

void DistributeShifts::NarrowSwitch(GoRootCvm* root) {
    GoSwitchCvm* switchRoot = root->AsSwitch();
    GoExprCvm* value = switchRoot ? switchRoot->Expression() : nullptr;
    if (!value || !IsInt(value->Type()))
        return;
    const Summary* summary = SummaryOf(value);
    if (!summary)
        return;
    // The narrower fit is taken, the unsigned one at equal width; a missing fit leaves the other.
    PaType* narrow = !summary->unsignedFit || IsNarrower(summary->signedFit, summary->unsignedFit)
                         ? summary->signedFit
                         : summary->unsignedFit;
    if (!narrow || !IsNarrower(narrow, value->Type()) || !Accepts(root, narrow))
        return;
    // The value and the case values in one type: a signed fit stays signed,
    // so that no case changes its meaning.
    Retype(value, narrow, AllDemanded(narrow));
    // The case values must follow the switch value into its new type, or they would no longer
    // match it.
    switchRoot->Table().ConvertCases(narrow, function_);
}
