// Bit-field accesses in canonical form: every load, store, increment and
// compound assignment of a field becomes loads and stores of its whole
// storage unit combined with masks, shifts and a sign extension. A unit that
// must be read once (volatile, or needed again for the result) is copied
// into a compiler temporary in front of the statement.

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "parser/qor_specific/PaTypeQor.h"

namespace {

// The bit width of a type's values.
int TypeBits(const PaType* type) {
    // A positive property is taken as the width; otherwise the byte size decides, so a 4-byte type
    // without one counts as 32 bits.
    int bits = type->SsTypeByteProperty();
    return bits > 0 ? bits : static_cast<int>(type->Size() * 8);
}

// Width 5 gives 0x1F and width 0 gives 0. Widths of 64 and up are split off because shifting a
// 64-bit value by 64 is undefined in C++.
uint64_t LowOnes(int width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// A constant of the type with the value's low bits, sign-extended when the
// type is signed.
GoExprCvm* Constant(PaType* type, uint64_t value) {
    int bits = TypeBits(type);
    if (bits > 0 && bits < 64) {
        // For an 8-bit signed type, 0x1F0 is cut to 0xF0; bit 7 is set, so the upper 56 bits are
        // filled and the constant is -16. For an unsigned type it stays 0xF0. Callers can
        // therefore pass ~mask or a shifted negative step without trimming it themselves.
        value &= LowOnes(bits);
        if (type->IsPlainInteger() && (value >> (bits - 1)) & 1)
            value |= ~LowOnes(bits);
    }
    return GoCvm::NewConstInt64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32),
                                type);
}

bool IsSigned(const PaType* type) {
    return type->IsPlainInteger();
}

// The test looks at the type the address points to, not at the address itself. An address whose
// type refers to nothing counts as not volatile.
bool IsVolatileUnit(const GoExprCvm* address) {
    PaType* pointee = address->Type()->ReferencedType();
    return pointee && pointee->IsVolatile();
}

// Takes an operand out of its parent, so that the rules can free the old field node and go on
// using the operand in the new tree.
GoExprCvm* Detach(GoExprCvm* node) {
    node->Cut(nullptr);
    return node;
}

// Null is accepted, which BitAssign relies on when it has no ready-made value to drop.
void Delete(GoExprCvm* node) {
    if (node)
        GoDeleteTrees(nullptr, node);
}

// What a rule needs of the field node.
struct Field {
    PaType* type;     // the unit's type
    int offset;       // of the field's lowest bit
    int width;
    uint64_t mask;    // the field's bits within the unit
    uint8_t oneBit;   // load and store flag of the unit's accesses
    GoScope* attributes;
    bool top;         // the field holds the unit's highest bits
};

} // namespace

// The field's ones moved up to its place: width 3 at offset 4 gives 7 << 4 = 0x70. The complement
// selects the neighbouring fields that a store has to preserve.
uint64_t GoCanonicalizeImpl::BitMask(const GoBitCvm* node) {
    return LowOnes(node->BitWidth()) << node->BitOffset();
}

// With load set, source is the address of the unit; without it, source is the unit's value. Either
// way source ends up inside the returned tree, so a caller that needs it again passes a clone. For
// offset 4, width 4 and unit 0xB6, the mask leaves 0xB0 and the shift gives 0xB, which is 11 for
// an unsigned type and -5 after the sign extension of a signed one.
GoExprCvm* GoCanonicalizeImpl::ExtractBits(GoExprCvm* source, PaType* type, int offset, int width,
                                           uint64_t mask, GoCanonicalizeState&,
                                           GoScope* attributes, bool load) {
    GoExprCvm* value =
        load ? GoCvm::NewLoad(type, source, attributes, width == 1 ? 1 : 0) : source;
    GoExprCvm* r = CheckConstant(GoCvm::NewAnd(value, Constant(type, mask)), kAnyKind);
    if (offset != 0)
        r = CheckConstant(GoCvm::NewShr(r, Constant(PaGlobalType(), offset)), kAnyKind);
    // An unsigned field is finished here, since the mask has already cleared the bits above it.
    // For a signed one the field now sits at bit 0, hence offset 0 in the node built below.
    if (!IsSigned(type))
        return r;
    // The back end takes sign extensions of the low bits only.
    return GoCvm::CreateBit(kBitLoadSigned, type, 0, static_cast<uint16_t>(width), r, nullptr,
                            attributes);
}

// Builds (old & ~mask) | ((value << offset) & mask). The parameter oldUnit is an address and is
// loaded here, while value is the field's new value, not yet shifted. With old 0xAB, offset 4,
// mask 0xF0 and value 0x1C, the kept part is 0x0B, the placed part 0x1C0 & 0xF0 = 0xC0, and the
// new unit 0xCB.
GoExprCvm* GoCanonicalizeImpl::MergeBits(GoExprCvm* oldUnit, GoExprCvm* value, PaType* type,
                                         int offset, uint64_t mask, GoCanonicalizeState&,
                                         GoScope* attributes) {
    GoExprCvm* old = GoCvm::NewLoad(type, oldUnit, attributes, 0);
    GoExprCvm* kept = CheckConstant(GoCvm::NewAnd(old, Constant(type, ~mask)), kAnyKind);
    GoExprCvm* placed = value;
    if (offset != 0)
        placed = CheckConstant(GoCvm::NewShl(placed, Constant(PaGlobalType(), offset)), kAnyKind);
    // Masking after the shift drops value bits that do not fit the field; without it they would be
    // or-ed into the fields above.
    placed = CheckConstant(GoCvm::NewAnd(placed, Constant(type, mask)), kAnyKind);
    return CheckConstant(GoCvm::NewOr(kept, placed), kAnyKind);
}

// Sorts the bit-field kinds to their rules and handles plain reads itself. The operand is returned
// in a new tree and the old node is freed, so the caller must put the result in the node's place.
GoExprCvm* GoCanonicalizeImpl::BitField(GoExprCvm* expr, bool used, GoCanonicalizeState& state) {
    GoBitCvm* node = expr->AsBit();
    int32_t kind = expr->Kind();
    if (!node) {
        GoCvm::Report("GoCanonicalizeImpl::Expr", "illegal CVM");
        return expr;
    }
    if (kind == kBitStore)
        return BitStore(node, used, state);
    // The range tests here and below depend on the order of the kinds in their enumeration: a kind
    // inserted between the end points would be sent to the same rule.
    if (kind >= kBitPostInc && kind <= kBitPreDec)
        return BitIncDec(node, used, state);
    if (kind >= kBitAddAssign && kind <= kBitXorAssign)
        return BitAssign(node, used, state);
    if (kind != kBitLoad && kind != kBitOfValue) {
        GoCvm::Report("GoCanonicalizeImpl::Expr", "illegal CVM");
        return node;
    }
    // Loads and extracts.
    GoExprCvm* source = Detach(Operand(node->Op1(), true, state));
    PaType* type = node->Type();
    // kBitLoad has the address of the unit as its operand, kBitOfValue a value that already is the
    // unit, so the second needs neither a load nor the volatile copy.
    bool load = kind == kBitLoad;
    if (load && IsVolatileUnit(source))
        source = LoadIntoTemp(source, type, state, node->Scope(), node->BitWidth() == 1 ? 1 : 0);
    // Offset, width and mask are still read from the node, which is why it is freed only after
    // this call.
    GoExprCvm* result = ExtractBits(source, type, node->BitOffset(), node->BitWidth(),
                                    BitMask(node), state, node->Scope(), load);
    Delete(node);
    return result;
}

namespace {

// Copies what the rules need out of the node, since they free it before they build the new
// accesses.
Field FieldOf(GoBitCvm* node) {
    Field f;
    f.type = node->Type();
    f.offset = node->BitOffset();
    f.width = node->BitWidth();
    f.mask = GoCanonicalizeImpl::BitMask(node);
    f.oneBit = node->BitWidth() == 1 ? 1 : 0;
    f.attributes = node->Scope();
    // In a 32-bit unit a field at offset 27 with width 5 is at the top, because 27 + 5 = 32. A
    // carry out of such a field falls off the unit instead of reaching a neighbour.
    f.top = f.offset + f.width == TypeBits(f.type);
    return f;
}

} // namespace

// Chooses among three forms: clearing with one and, setting with one or, and the general merge
// through temporaries. With the value unused the store is returned to stand as the statement;
// otherwise it is queued and the field's new value is returned.
GoExprCvm* GoCanonicalizeImpl::BitStore(GoBitCvm* node, bool used, GoCanonicalizeState& state) {
    Field f = FieldOf(node);
    GoExprCvm* address = Detach(Operand(node->Op1(), true, state));
    GoExprCvm* value = Detach(Operand(node->Op2(), true, state));
    Delete(node);
    // The address is cloned for the read because the original node goes into the store.
    auto unit = [&] { return GoCvm::NewLoad(f.type, address->Clone(maker_), f.attributes, f.oneBit); };
    GoExprCvm* store = nullptr;
    GoExprCvm* result = nullptr;
    GoConstCvm* constant = value->AsConst();
    // The setting form compares just the field's own bits with these ones, so for a 3-bit field
    // both 7 and -1 qualify.
    uint64_t ones = LowOnes(f.width);
    if (constant && constant->Type()->AsInteger() &&
        static_cast<uint64_t>(constant->Value64()) == 0) {
        // Clearing the field: one and, the unit read inside the store.
        GoExprCvm* cleared = CheckConstant(GoCvm::NewAnd(unit(), Constant(f.type, ~f.mask)), kAnyKind);
        store = GoCvm::NewStore(f.type, address, cleared, f.attributes, f.oneBit);
        result = value;
    } else if (constant && constant->Type()->AsInteger() &&
               (static_cast<uint64_t>(constant->Value64()) & ones) == ones) {
        // Setting every bit of the field: one or.
        GoExprCvm* set = CheckConstant(GoCvm::NewOr(unit(), Constant(f.type, f.mask)), kAnyKind);
        store = GoCvm::NewStore(f.type, address, set, f.attributes, f.oneBit);
        // The value of the assignment is what the field holds afterwards: with 3 bits set that is
        // -1 for a signed type and 7 for an unsigned one.
        result = Constant(f.type, IsSigned(f.type) ? ~uint64_t{0} : ones);
        Delete(value);
    } else {
        // MergeBits loads the old unit from an address, so the unit is first copied into a
        // temporary. The queued order is then old unit, merged unit, store.
        GoExprCvm* old = LoadIntoTemp(address->Clone(maker_), f.type, state, f.attributes, f.oneBit);
        GoExprCvm* merged = MergeBits(old, value, f.type, f.offset, f.mask, state, f.attributes);
        GoExprCvm* updated = MakeTemp(merged, f.type, state, f.attributes);
        // A clone of the temporary's address feeds the store, leaving the original for the
        // extraction. The result comes from the temporary and so has the field's width: 9 stored
        // into an unsigned 3-bit field yields 1, without reading the destination again.
        store = CopyStore(address, updated->Clone(maker_), f.type, state, f.attributes, f.oneBit);
        result = ExtractBits(updated, f.type, f.offset, f.width, f.mask, state, f.attributes, true);
    }
    // The store has its own nodes, so the result tree can be freed without touching it.
    if (!used) {
        Delete(result);
        return store;
    }
    state.PrecedeCurrent(store);
    return result;
}

// The new unit of an increment by step, computed from the unit at address
// in the form the field allows; the unit is read once.
static GoExprCvm* IncrementedUnit(GoCanonicalizeImpl& impl, GoMaker& maker, const Field& f,
                                  GoExprCvm* address, int32_t step, int column,
                                  GoCanonicalizeState& state) {
    // The cast to unsigned gives a negative step its two's complement form before the shift. Step
    // -1 at offset 4 becomes ...FFF0, and adding that takes 1 from the field while leaving the
    // four bits below it alone.
    uint64_t shifted = static_cast<uint64_t>(static_cast<int64_t>(step)) << f.offset;
    // Form 0 is for one-bit fields, where adding and subtracting 1 both flip the bit, so the step
    // is not looked at.
    if (column == 0) {
        GoExprCvm* unit = GoCvm::NewLoad(f.type, address->Clone(maker), f.attributes, f.oneBit);
        return impl.CheckConstant(GoCvm::NewXor(unit, Constant(f.type, uint64_t{1} << f.offset)),
                                  GoCvm::kAnyKind);
    }
    // Form 1 is for a field at the top of the unit. With offset 28 in a 32-bit unit, 0xF0000005 +
    // 0x10000000 wraps to 0x00000005: the field goes from 15 to 0 and the low bits stay.
    if (column == 1) {
        GoExprCvm* unit = GoCvm::NewLoad(f.type, address->Clone(maker), f.attributes, f.oneBit);
        return impl.CheckConstant(GoCvm::NewAdd(unit, Constant(f.type, shifted)), GoCvm::kAnyKind);
    }
    // The general form extracts the field, adds the step and merges the sum back, so that a carry
    // is masked off before it can reach the next field. Both reads go to the temporary.
    GoExprCvm* old = impl.LoadIntoTemp(address->Clone(maker), f.type, state, f.attributes, f.oneBit);
    GoExprCvm* field = impl.ExtractBits(old->Clone(maker), f.type, f.offset, f.width, f.mask, state,
                                        f.attributes, true);
    GoExprCvm* sum = impl.CheckConstant(
        GoCvm::NewAdd(field, Constant(f.type, static_cast<uint64_t>(static_cast<int64_t>(step)))),
        GoCvm::kAnyKind);
    return impl.MergeBits(old, sum, f.type, f.offset, f.mask, state, f.attributes);
}

GoExprCvm* GoCanonicalizeImpl::BitIncDec(GoBitCvm* node, bool used, GoCanonicalizeState& state) {
    Field f = FieldOf(node);
    int32_t kind = node->Kind();
    // The step has to be fetched while the node still exists; the constant made for it serves just
    // to carry the number and is freed at once.
    GoExprCvm* stepNode = GetIncrement(node);
    int32_t step = static_cast<int32_t>(stepNode->AsConst()->Value64());
    Delete(stepNode);
    GoExprCvm* address = Detach(Operand(node->Op1(), true, state));
    Delete(node);
    bool vol = IsVolatileUnit(address);
    bool post = kind == kBitPostInc || kind == kBitPostDec;
    GoExprCvm* result = nullptr;
    if (post && used) {
        // The value is the old field, read from one copy of the unit.
        int column = vol ? 2 : f.oneBit ? 0 : f.top ? 1 : 2;
        // This copy supplies both the new unit and the result. Since the store below writes the
        // unit and not the temporary, the old field can still be extracted after it.
        GoExprCvm* old = LoadIntoTemp(address->Clone(maker_), f.type, state, f.attributes, f.oneBit);
        GoExprCvm* unit = nullptr;
        GoExprCvm* valueOf = GoCvm::NewLoad(f.type, old->Clone(maker_), f.attributes, 0);
        uint64_t shifted = static_cast<uint64_t>(static_cast<int64_t>(step)) << f.offset;
        if (column == 0)
            unit = CheckConstant(GoCvm::NewXor(valueOf, Constant(f.type, uint64_t{1} << f.offset)),
                                 kAnyKind);
        else if (column == 1)
            unit = CheckConstant(GoCvm::NewAdd(valueOf, Constant(f.type, shifted)), kAnyKind);
        else {
            // The general form does not use this load: ExtractBits and MergeBits make their own
            // from clones of the temporary's address.
            Delete(valueOf);
            GoExprCvm* field = ExtractBits(old->Clone(maker_), f.type, f.offset, f.width, f.mask,
                                           state, f.attributes, true);
            GoExprCvm* sum = CheckConstant(
                GoCvm::NewAdd(field, Constant(f.type, static_cast<uint64_t>(int64_t{step}))),
                kAnyKind);
            unit = MergeBits(old->Clone(maker_), sum, f.type, f.offset, f.mask, state,
                             f.attributes);
        }
        state.PrecedeCurrent(GoCvm::NewStore(f.type, address, unit, f.attributes, f.oneBit));
        // The last use of the temporary's address, so it is handed over without a clone.
        return ExtractBits(old, f.type, f.offset, f.width, f.mask, state, f.attributes, true);
    }
    // The value, if used, is the new field.
    bool plain = !vol || !used;
    // The short forms are ruled out for a volatile unit whose value is used; that case takes the
    // general form, which reads the unit through a temporary.
    int column = plain && f.oneBit ? 0 : plain && f.top ? 1 : 2;
    GoExprCvm* unit = IncrementedUnit(*this, maker_, f, address, step, column, state);
    if (!used)
        return GoCvm::NewStore(f.type, address, unit, f.attributes, f.oneBit);
    // The new unit is kept in a temporary so that the value of the expression can be taken from it
    // rather than from the unit just written.
    GoExprCvm* updated = MakeTemp(unit, f.type, state, f.attributes);
    state.PrecedeCurrent(
        CopyStore(address, updated->Clone(maker_), f.type, state, f.attributes, f.oneBit));
    result = ExtractBits(updated, f.type, f.offset, f.width, f.mask, state, f.attributes, true);
    return result;
}

// Tries the short forms for constant operands first, then falls back to extract, compute and
// merge. The address is cloned for reads, and the original goes into the one store.
GoExprCvm* GoCanonicalizeImpl::BitAssign(GoBitCvm* node, bool used, GoCanonicalizeState& state) {
    Field f = FieldOf(node);
    int32_t kind = node->Kind();
    int32_t op = SimplifyOperator(kind);
    GoExprCvm* address = Detach(Operand(node->Op1(), true, state));
    GoExprCvm* b = Detach(Operand(node->Op2(), true, state));
    Delete(node);
    bool vol = IsVolatileUnit(address);
    GoConstCvm* c = b->AsConst();
    bool integerConstant = c && c->Type()->AsInteger();
    // Zero merely stands in for a missing integer constant here; the short forms below test
    // integerConstant before they use it.
    uint64_t value = integerConstant ? static_cast<uint64_t>(c->Value64()) : 0;

    // The new unit U stored through address; with the value used, through
    // a temporary whose field is the value unless one is given.
    auto finish = [&](GoExprCvm* unit, GoExprCvm* given) -> GoExprCvm* {
        if (!used) {
            Delete(given);
            return GoCvm::NewStore(f.type, address, unit, f.attributes, f.oneBit);
        }
        GoExprCvm* updated = MakeTemp(unit, f.type, state, f.attributes);
        state.PrecedeCurrent(
            CopyStore(address, updated->Clone(maker_), f.type, state, f.attributes, f.oneBit));
        // When the outcome is known beforehand, the temporary's address is dropped. The queued
        // store holds a clone of it and is not affected.
        if (given) {
            Delete(updated);
            return given;
        }
        return ExtractBits(updated, f.type, f.offset, f.width, f.mask, state, f.attributes, true);
    };
    // The unit, read once: through a temporary when volatile.
    auto unitOnce = [&]() -> GoExprCvm* {
        GoExprCvm* source = address->Clone(maker_);
        if (vol) {
            // The temporary takes the single read with the unit's own flag; the load from the
            // temporary then carries flag 0.
            source = LoadIntoTemp(source, f.type, state, f.attributes, f.oneBit);
            return GoCvm::NewLoad(f.type, source, f.attributes, 0);
        }
        return GoCvm::NewLoad(f.type, source, f.attributes, f.oneBit);
    };

    if ((kind == kBitAddAssign || kind == kBitSubAssign) && integerConstant && value == 1 &&
        f.oneBit && (!vol || !used)) {
        // Adding or subtracting 1 toggles a one-bit field.
        Delete(b);
        GoExprCvm* unit = IncrementedUnit(*this, maker_, f, address, kind == kBitAddAssign ? 1 : -1,
                                          0, state);
        return finish(unit, nullptr);
    }
    // Kinds from kBitAndAssign upward are taken to be the bitwise assignments. These work bit by
    // bit without carries, so the whole unit can be combined with a prepared constant and the
    // field need not be extracted.
    if (kind >= kBitAndAssign && integerConstant) {
        uint64_t operand = value << f.offset;
        // The neighbours must survive: an and gets ones outside the field, or and xor get zeros.
        // For mask 0xF0 and value 3 the shifted operand is 0x30, which becomes ...FF3F for the and
        // and stays 0x30 for the others.
        operand = kind == kBitAndAssign ? operand | ~f.mask : operand & f.mask;
        GoExprCvm* unit = CheckConstant(
            GoCvm::NewBinary(op, unitOnce(), Constant(f.type, operand)), kAnyKind);
        GoExprCvm* given = nullptr;
        // Or with 1 always leaves a one-bit field set and and with 0 always leaves it clear, so
        // the value is a constant: -1 or 1 for a set field, depending on the signedness, and 0 for
        // a clear one.
        if (f.oneBit && ((kind == kBitOrAssign && (value & 1)) ||
                         (kind == kBitAndAssign && !(value & 1))))
            given = Constant(f.type, value & 1 ? (IsSigned(f.type) ? ~uint64_t{0} : 1) : 0);
        Delete(b);
        return finish(unit, given);
    }
    if ((kind == kBitAddAssign || kind == kBitSubAssign) && integerConstant && f.top &&
        f.type->AsInteger() && (!used || !vol)) {
        // Carries out of the field's top leave the unit: no mask needed.
        uint64_t operand = value << f.offset;
        // As the constant is shifted to the field's offset, its low bits are zero and the fields
        // below the top one are unchanged.
        GoExprCvm* unit = CheckConstant(
            GoCvm::NewBinary(op, unitOnce(), Constant(f.type, operand)), kAnyKind);
        Delete(b);
        return finish(unit, nullptr);
    }
    // The general form: the field's old value, op, merged back.
    GoExprCvm* old = LoadIntoTemp(address->Clone(maker_), f.type, state, f.attributes, f.oneBit);
    GoExprCvm* field =
        ExtractBits(old->Clone(maker_), f.type, f.offset, f.width, f.mask, state, f.attributes, true);
    GoExprCvm* e = nullptr;
    if (kind == kBitMulAssign || kind == kBitDivAssign) {
        // Multiplication and division are done in the common arithmetic type of both sides. With a
        // floating operand the field is converted to floating point, and the outcome is brought
        // back to the unit's type before the merge.
        PaType* w = ArithmeticType(b->Type()->Unqualified(), f.type->Unqualified());
        if (!w)
            w = f.type;
        e = CheckConstant(GoCvm::NewBinary(op, ConvertTo(field, w), ConvertTo(b, w)), kAnyKind);
        e = ConvertTo(e, f.type);
    } else {
        // A shift count keeps its own type, as it does not take part in the arithmetic of the
        // shifted value.
        if (op != kShl && op != kShr)
            b = ConvertTo(b, f.type);
        e = CheckConstant(GoCvm::NewBinary(op, field, b), kAnyKind);
    }
    GoExprCvm* merged = MergeBits(old, e, f.type, f.offset, f.mask, state, f.attributes);
    GoExprCvm* updated = MakeTemp(merged, f.type, state, f.attributes);
    GoExprCvm* store =
        CopyStore(address, updated->Clone(maker_), f.type, state, f.attributes, f.oneBit);
    if (!used) {
        Delete(updated);
        return store;
    }
    state.PrecedeCurrent(store);
    return ExtractBits(updated, f.type, f.offset, f.width, f.mask, state, f.attributes, true);
}
