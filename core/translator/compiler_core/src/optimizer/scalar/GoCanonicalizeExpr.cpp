// The expression rules of canonicalization: each rule canonicalizes a node's
// operands first, then rebuilds or replaces the node. Everything with an
// effect other than the store or call at the top of an expression statement
// becomes a statement queued in front of the current one, mostly a store
// into a new compiler temporary whose load then stands in the expression.

#include "console/MsConsole.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoCanonicalize.h"
#include "parser/GoBuilder.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeFreshStack.h"

namespace {

using Edit = GoCanonicalizeEdit;

// Nodes that are not accesses have no attributes and give null. Rules call this before they free
// or move the node.
GoScope* AttributesOf(GoExprCvm* node) {
    GoIndExprCvm* access = node->AsIndExpr();
    return access ? access->Scope() : nullptr;
}

bool IsIntegerType(PaType* type) {
    return type && type->AsInteger();
}

bool IsFloatType(PaType* type) {
    return type && type->AsFloat();
}

// Compares the types without their qualifiers, so that a const or volatile variant does not cause
// a conversion.
bool SameUnqualified(PaType* a, PaType* b) {
    return a->Unqualified()->IsIdentical(b->Unqualified());
}

// A one-bit bit-field load, or the conversion of one.
bool IsOneBitField(const GoExprCvm* node) {
    // Looks through a single conversion, no deeper.
    if (node->Kind() == GoCvm::kCast && node->Op1())
        node = node->Op1();
    const GoBitCvm* bits = node->Kind() == GoCvm::kBitLoad ? node->AsBit() : nullptr;
    return bits && bits->BitWidth() == 1;
}

// The field F of F != 0 with F a one-bit field.
bool IsBitTest(const GoExprCvm* node) {
    // Null is accepted. The constant must be on the right, which is the side tested for zero.
    return node && node->Kind() == GoCvm::kNe && node->Op2()->AsConstValue(0, 0) &&
           IsOneBitField(node->Op1());
}

// A load of a compiler temporary.
bool IsTemporaryLoad(const GoExprCvm* node) {
    if (node->Kind() != GoCvm::kLoad)
        return false;
    // A variable without a symbol is taken to be a temporary. A load through any other address
    // does not count, even if it reads a temporary in the end.
    const GoVarAddrCvm* address = node->Op1()->AsVarAddr();
    return address && address->Variable() && !address->Variable()->Symbol();
}

} // namespace

// ---------------------------------------------------------------------------
// Operands in place

GoExprCvm* GoCanonicalizeImpl::Operand(GoExprCvm* operand, bool used, GoCanonicalizeState& state) {
    // The canonical form takes the operand's slot in its parent, and the old operand may have been
    // freed by then. Callers therefore use the returned node or read the slot again, and never
    // keep the pointer they passed in.
    return Replace(operand, [&](GoExprCvm* node) { return Expr(node, used, state); });
}

// ---------------------------------------------------------------------------
// Temporaries

GoExprCvm* GoCanonicalizeImpl::MakeTemp(GoExprCvm* value, PaType* type, GoCanonicalizeState& state,
                                        GoScope* attributes) {
    // Queues a store of value into a new temporary and returns the temporary's address, not a
    // load, so that the caller can read it as often as needed through clones. The value must
    // already be out of its old parent, because it becomes part of the store.
    GoVarAddrCvm* address = maker_.NewTemporaryAddr(type->Unqualified(), false);
    // Each temporary is also entered in the state's list along with its creation.
    state.Temporaries().push_back(address->Variable());
    PaType* stored = address->Type()->ReferencedType();
    // The store goes in front of the current statement at this moment, so the order in which rules
    // call MakeTemp is the order in which the values are computed.
    state.PrecedeCurrent(
        GoCvm::NewStore(stored, address->Clone(maker_), value, attributes, 0));
    return address;
}

GoExprCvm* GoCanonicalizeImpl::LoadIntoTemp(GoExprCvm* address, PaType* type,
                                            GoCanonicalizeState& state, GoScope* attributes,
                                            uint8_t flag) {
    // The flag belongs to the read of the original object; the store into the temporary gets 0.
    return MakeTemp(GoCvm::NewLoad(type, address, attributes, flag), type, state, attributes);
}

// Both arguments are addresses: the load of the source is built here. The store is returned and
// not queued, which leaves its place in the order to the caller.
GoExprCvm* GoCanonicalizeImpl::CopyStore(GoExprCvm* destination, GoExprCvm* source, PaType* type,
                                         GoCanonicalizeState&, GoScope* attributes, uint8_t flag) {
    return GoCvm::NewStore(type, destination, GoCvm::NewLoad(type, source, attributes, 0),
                           attributes, flag);
}

// ---------------------------------------------------------------------------
// The table

// Expressions nest as deep as the source writes them: every so many levels
// the walk goes on on a fresh stack, so that its depth is bounded by memory.
GoExprCvm* GoCanonicalizeImpl::Expr(GoExprCvm* node, bool used, GoCanonicalizeState& state) {
    // Each further stack is asked for with 32 << 20 bytes, that is 32 MiB, for 400 levels.
    constexpr int32_t kLevelsPerStack = 400;
    GoExprCvm* result = nullptr;
    auto body = [&] { result = ExprAt(node, used, state); };
    // Without a fresh stack the walk cannot go on, and result would still be null, so the failure
    // is thrown instead of returned.
    if (!GeRunOneLevelDeeper(exprDepth_, kLevelsPerStack, size_t(32) << 20, body))
        throw MsConsole::BadAlloc();
    return result;
}

// Returns the node that must take the given one's place; the given one may have been freed. The
// flag used tells whether the value is needed: if not, a rule can return a bare store or call, or
// null when nothing is left.
GoExprCvm* GoCanonicalizeImpl::ExprAt(GoExprCvm* node, bool used, GoCanonicalizeState& state) {
    switch (node->Kind()) {
    case kArgListEnd:
    case kConst:
    case kFuncAddr:
    case kVarAddr:
        return node;
    case kICall:
        // Only the operand is treated: unlike the calls below, this one stays in the expression
        // even when its value is used.
        if (node->Op1())
            Operand(node->Op1(), true, state);
        return node;
    case kFCall:
    case kThunkCall:
    case kVCall: {
        // The operands come first, so that their statements are queued before the one that holds
        // the call.
        CallOperands(node, state);
        if (!used)
            return node;
        PaType* type = node->Type();
        GoScope* attributes = AttributesOf(node);
        // Moving the call into a store of its own fixes the moment it runs; the expression then
        // holds just a load, which can be cloned without repeating the call.
        GoExprCvm* temporary = MakeTemp(node, type, state, attributes);
        return GoCvm::NewLoad(type, temporary, attributes, 0);
    }
    case kNeg:
    case kCompl:
    case kBitLoadSigned:
        Operand(node->Op1(), true, state);
        return CheckConstant(node, kAnyKind);
    case kAdd:
    case kSub:
    case kMul:
    case kDiv:
    case kRem:
    case kAnd:
    case kOr:
    case kXor:
    case kPtrAdd:
        Operand(node->Op1(), true, state);
        Operand(node->Op2(), true, state);
        // The context kPtrAdd makes CheckConstant keep an address sum whose offset is zero, where
        // kAnyKind would let it collapse into the pointer.
        return CheckConstant(node, kPtrAdd);
    case kAddAssign:
    case kSubAssign:
    case kMulAssign:
    case kDivAssign:
    case kRemAssign:
    case kAndAssign:
    case kOrAssign:
    case kXorAssign:
        return CompoundAssign(node, used, state);
    case kShr:
    case kShl:
        return Shift(node, state);
    case kShrAssign:
    case kShlAssign:
    case kPtrAddAssign:
    case kPtrSubAssign:
        // With an integer on the right the two sides need no common type, so the shorter rule
        // serves. Other right operands go through the conversions of CompoundAssign.
        if (IsIntegerType(node->Op2()->Type()))
            return ShiftAssign(node, used, state);
        return CompoundAssign(node, used, state);
    case kCast:
        return Conversion(node, state);
    case kGt:
    case kLt:
    case kGe:
    case kLe:
    case kEq:
    case kNe:
    case kLogAnd:
    case kLogOr:
        // A truth value becomes a choice between 1 and 0, and the result is canonicalized again so
        // that the choice is turned into jumps.
        return Expr(MakeQMark(node, node->Type()), used, state);
    case kBitStore:
    case kBitLoad:
    case kBitOfValue:
    case kBitPostInc:
    case kBitPostDec:
    case kBitPreInc:
    case kBitPreDec:
    case kBitAddAssign:
    case kBitSubAssign:
    case kBitMulAssign:
    case kBitDivAssign:
    case kBitRemAssign:
    case kBitShrAssign:
    case kBitShlAssign:
    case kBitAndAssign:
    case kBitOrAssign:
    case kBitXorAssign:
        return BitField(node, used, state);
    case kArg:
        Operand(node->Op1(), true, state);
        Operand(node->Op2(), true, state);
        return node;
    case kLoad:
        return Load(node, state);
    case kStore:
        return Store(node, used, state);
    case kPostInc:
    case kPostDec:
    case kPreInc:
    case kPreDec:
        return IncDec(node, used, state);
    case kPtrSub: {
        // Subtracting from a pointer becomes adding the negated offset: p - 4 ends as p + -4, with
        // the constant folded by CheckConstant. Later rules then meet one form of address
        // arithmetic.
        GoExprCvm* pointer = Edit::Cut(Operand(node->Op1(), true, state));
        GoExprCvm* offset = Edit::Cut(Operand(node->Op2(), true, state));
        PaType* type = node->Type();
        Edit::Delete(node);
        GoExprCvm* negated = CheckConstant(GoCvm::NewNegate(offset), kAnyKind);
        return CheckConstant(GoCvm::NewPointerAddTyped(type, pointer, negated), kPtrAdd);
    }
    case kComma: {
        GoExprCvm* first = Edit::Cut(node->Op1());
        GoExprCvm* second = Edit::Cut(node->Op2());
        Edit::Delete(node);
        // The first operand must be queued before the second is canonicalized; otherwise
        // statements queued by the second would run ahead of it.
        state.PrecedeCurrent(ExprStatement(first, state));
        return Expr(second, used, state);
    }
    case kAlternatives:
        // The pair of alternatives has a meaning only below a kQMark, whose rule takes it apart
        // before its values get here.
        GoCvm::Report("GoCanonicalizeImpl::Expr", ": found alone");
        return node;
    case kQMark:
        // The type of the whole is read from the first alternative; QMarkToJumps converts a value
        // whose type differs.
        return QMarkValue(node, node->Op2()->Op1()->Type(), state);
    case kLogNot:
        return LogicalNot(node, state);
    case kMemberAddr:
        return MemberAddress(node, state);
    case kStmtExpr:
        return StatementExpression(node, used, state);
    default:
        GoCvm::Report("GoCanonicalizeImpl::Expr", "illegal CVM");
        return node;
    }
}

// Entry for an expression whose value nobody reads. Calls and stores may remain at the top as the
// statement itself. The result can be null, for example when a conditional has been dissolved into
// queued jumps.
GoExprCvm* GoCanonicalizeImpl::ExprStatement(GoExprCvm* node, GoCanonicalizeState& state) {
    switch (node->Kind()) {
    case kFCall:
    case kVCall:
        return CallOperands(node, state);
    case kStore:
        return StoreStatement(node, state);
    case kVarMark:
        // Returned untouched, since ExprAt has no case for this kind and would report it.
        return node;
    default:
        return Expr(node, false, state);
    }
}

// Canonicalizes what is below the call and leaves the call itself in place, so the caller decides
// whether it needs a temporary.
GoExprCvm* GoCanonicalizeImpl::CallOperands(GoExprCvm* node, GoCanonicalizeState& state) {
    switch (node->Kind()) {
    case kFCall:
    case kThunkCall:
        // Op2 is walked before Op1, so statements queued for Op2 run first. Swapping the two would
        // change the order of their effects.
        if (node->Op2())
            Operand(node->Op2(), true, state);
        if (node->Op1())
            Operand(node->Op1(), true, state);
        return node;
    case kVCall:
    case kLoad:
        if (node->Op1())
            Operand(node->Op1(), true, state);
        return node;
    default:
        return Expr(node, true, state);
    }
}

// ---------------------------------------------------------------------------
// Memory

GoExprCvm* GoCanonicalizeImpl::Load(GoExprCvm* node, GoCanonicalizeState& state) {
    // The address is taken out and the load rebuilt around it. Type and attributes have to be read
    // before the old node is freed.
    GoExprCvm* address = Edit::Cut(Operand(node->Op1(), true, state));
    PaType* type = node->Type();
    GoScope* attributes = AttributesOf(node);
    Edit::Delete(node);
    // A volatile object is read once, by a statement of its own.
    if (Edit::ReachesVolatile(address))
        address = LoadIntoTemp(address, type, state, attributes, 0);
    return GoCvm::NewLoad(type, address, attributes, 0);
}

GoExprCvm* GoCanonicalizeImpl::Store(GoExprCvm* node, bool used, GoCanonicalizeState& state) {
    // The destination is canonicalized before the value, and their queued statements run in that
    // order.
    Operand(node->Op1(), true, state);
    Operand(node->Op2(), true, state);
    if (!used)
        return CheckConstant(node, kPtrAdd);
    PaType* type = node->Type();
    GoScope* attributes = AttributesOf(node);
    GoExprCvm* value = Edit::Cut(node->Op2());
    // The value stored is read from a temporary, never from the destination.
    if (!IsTemporaryLoad(value))
        value = GoCvm::NewLoad(type, MakeTemp(value, type, state, attributes), attributes, 0);
    GoExprCvm* address = Edit::Cut(node->Op1());
    Edit::Delete(node);
    // The value is a load of a temporary at this point, so cloning it repeats no effect: one copy
    // is stored, the other becomes the value of the expression.
    state.PrecedeCurrent(GoCvm::NewStore(type, address, value->Clone(maker_), attributes, 0));
    return value;
}

// A store that is a statement by itself can avoid temporaries when its destination is a plain
// variable: a call may stay directly below it, and a conditional can write the variable from each
// branch. For other destinations the value goes through the ordinary operand rules.
GoExprCvm* GoCanonicalizeImpl::StoreStatement(GoExprCvm* node, GoCanonicalizeState& state) {
    GoExprCvm* address = Operand(node->Op1(), true, state);
    GoExprCvm* value = node->Op2();
    if (address->AsVarAddr()) {
        if (value->Kind() == kFCall || value->Kind() == kVCall) {
            CallOperands(value, state);
            return node;
        }
        if (value->Kind() == kQMark) {
            PaType* type = node->Type();
            GoScope* attributes = AttributesOf(node);
            // Both operands are cut out first because they live on in the jumps after the store is
            // freed.
            Edit::Cut(value);
            Edit::Cut(address);
            Edit::Delete(node);
            // QMarkToJumps also returns a load of the destination, which nobody needs here. The
            // null result tells the caller that the queued statements already do all the work.
            Edit::Delete(QMarkToJumps(value, type, address, state, attributes));
            return nullptr;
        }
    }
    Operand(value, true, state);
    return node;
}

// Reads the variable's value before an update. The address passed in is used up, so callers keep a
// second copy for the store that follows.
GoExprCvm* GoCanonicalizeImpl::OldValue(GoExprCvm* address, PaType* type,
                                        GoCanonicalizeState& state, GoScope* attributes) {
    if (Edit::ReachesVolatile(address))
        address = LoadIntoTemp(address, type, state, attributes, 0);
    return GoCvm::NewLoad(type, address, attributes, 0);
}

// Common end of the assignment rules. Unused, the store itself is the result and can stand as the
// statement. Used, the value goes into a temporary first, then from there into the destination,
// and the expression reads the temporary; the destination is never read back.
GoExprCvm* GoCanonicalizeImpl::StoreResult(GoExprCvm* address, GoExprCvm* value, PaType* type,
                                           bool used, GoCanonicalizeState& state,
                                           GoScope* attributes) {
    if (!used)
        return GoCvm::NewStore(type, address, value, attributes, 0);
    GoExprCvm* temporary = MakeTemp(value, type, state, attributes);
    state.PrecedeCurrent(
        CopyStore(address, temporary->Clone(maker_), type, state, attributes, 0));
    return GoCvm::NewLoad(type, temporary, attributes, 0);
}

GoExprCvm* GoCanonicalizeImpl::CompoundAssign(GoExprCvm* node, bool used,
                                              GoCanonicalizeState& state) {
    PaType* type = node->Type();
    PaType* rightType = node->Op2()->Type();
    // The operation is done in the common type of both sides. For a 32-bit integer i and i *= 1.5,
    // that is the floating type: i is widened, multiplied and converted back, where converting 1.5
    // to an integer first would multiply by 1.
    PaType* wide = ArithmeticType(rightType->Unqualified(), type);
    // Pairs without a common arithmetic type, such as those with a pointer, are computed in the
    // type of the left side.
    if (!wide)
        wide = type;
    GoScope* attributes = AttributesOf(node);
    int32_t kind = SimplifyOperator(node->Kind());
    GoExprCvm* address = Edit::Cut(Operand(node->Op1(), true, state));
    GoExprCvm* right = Edit::Cut(Operand(node->Op2(), true, state));
    Edit::Delete(node);
    // The address is needed twice, once for the old value and once for the store. Its effects were
    // already queued by Operand, so the clone does not repeat them.
    GoExprCvm* copy = address->Clone(maker_);
    GoExprCvm* old = OldValue(address, type, state, attributes);
    if (!GoTypesEquivalent(type, wide))
        old = GoCvm::NewCast(old, wide, 0);
    if (!GoTypesEquivalent(rightType, wide))
        right = GoCvm::NewCast(right, wide, 0);
    // The new tree goes through Expr and not just CheckConstant, so that the conversions added
    // above get their own rules too.
    GoExprCvm* value = Expr(GoCvm::NewBinary(kind, old, right), true, state);
    if (!SameUnqualified(value->Type(), type))
        value = CheckConstant(GoCvm::NewCast(value, type, 0), kAnyKind);
    return StoreResult(copy, value, type, used, state, attributes);
}

GoExprCvm* GoCanonicalizeImpl::ShiftAssign(GoExprCvm* node, bool used,
                                           GoCanonicalizeState& state) {
    PaType* type = node->Type();
    GoScope* attributes = AttributesOf(node);
    int32_t oldKind = node->Kind();
    GoExprCvm* address = Edit::Cut(Operand(node->Op1(), true, state));
    GoExprCvm* right = Edit::Cut(Operand(node->Op2(), true, state));
    Edit::Delete(node);
    GoExprCvm* old = OldValue(address->Clone(maker_), type, state, attributes);
    // SimplifyOperator maps both pointer assignments to kPtrAdd, so the subtraction has to be put
    // into the operand: p -= 3 becomes p + -3.
    if (oldKind == kPtrSubAssign)
        right = CheckConstant(GoCvm::NewNegate(right), kAnyKind);
    GoExprCvm* value = Expr(GoCvm::NewBinary(SimplifyOperator(oldKind), old, right), true, state);
    return StoreResult(address, value, type, used, state, attributes);
}

GoExprCvm* GoCanonicalizeImpl::IncDec(GoExprCvm* node, bool used, GoCanonicalizeState& state) {
    PaType* type = node->Type();
    GoScope* attributes = AttributesOf(node);
    int32_t kind = node->Kind();
    // Increments and decrements both become additions, which means that the direction lies in the
    // sign of the step.
    int32_t op = type->AsPointer() ? kPtrAdd : kAdd;
    // Must precede the deletion of the node, from which the step and its type are read.
    GoExprCvm* step = GetIncrement(node);
    GoExprCvm* address = Edit::Cut(Operand(node->Op1(), true, state));
    Edit::Delete(node);
    if (used && (kind == kPostInc || kind == kPostDec)) {
        // The old value is saved; the variable gets the saved value plus the step.
        GoExprCvm* saved = LoadIntoTemp(address->Clone(maker_), type, state, attributes, 0);
        GoExprCvm* sum =
            GoCvm::NewBinary(op, GoCvm::NewLoad(type, saved->Clone(maker_), attributes, 0), step);
        state.PrecedeCurrent(GoCvm::NewStore(type, address, sum, attributes, 0));
        // The load of the saved copy still gives the value from before the update, although the
        // store is already queued.
        return GoCvm::NewLoad(type, saved, attributes, 0);
    }
    // Prefix forms and postfix forms with an unused value come here: either the new value is
    // wanted or none, so no old value is saved.
    GoExprCvm* old = OldValue(address->Clone(maker_), type, state, attributes);
    return StoreResult(address, GoCvm::NewBinary(op, old, step), type, used, state, attributes);
}

// Turns object.member into the object's address plus the member's offset. The operand names the
// object by a load; the load is dropped and its address kept, so the object as a whole is not
// read.
GoExprCvm* GoCanonicalizeImpl::MemberAddress(GoExprCvm* node, GoCanonicalizeState& state) {
    GoExprCvm* object = Operand(node->Op1(), true, state);
    GoExprCvm* offset = Edit::Cut(Operand(node->Op2(), true, state));
    // Calls whose value is used have already become loads of temporaries, so a member of a call's
    // result works too. Anything that is still not a load has no address to offer and is reported.
    if (object->Kind() != kLoad) {
        Edit::Delete(offset);
        GoCvm::Report("GoCanonicalizeImpl::Expr", "no variable left of .");
        return node;
    }
    GoExprCvm* pointer = Edit::Cut(object->Op1());
    PaType* offsetType = GoBuilder::PointerOffsetType(pointer->Type());
    // The offset is brought to the type that this kind of pointer uses for offsets; where the
    // builder names none, it stays as it is.
    if (offsetType && !offset->Type()->IsIdentical(offsetType))
        offset = CheckConstant(GoCvm::NewCast(offset, offsetType, 0), kAnyKind);
    PaType* member = node->Type()->ReferencedType() ? node->Type()->ReferencedType() : node->Type();
    PaType* target = pointer->Type()->ReferencedType();
    // The member lies in the same memory as its object, so its type takes over the memory
    // attribute of the pointee. Otherwise the attribute would be lost along with the object's
    // type.
    if (target && target->HasMemoryAttribute())
        member = member->WithMemoryAttribute(target->MemoryAttribute());
    // The sum keeps the member address's byte or word pointer kind: a word
    // member of a temporary in byte memory has a byte address.
    PaType* sum = member->PointerTo();
    if (sum && sum->Parst() != node->Type()->Parst())
        sum = member->PointerToUnqualified();
    Edit::Delete(node);
    return GoCvm::NewPointerAddTyped(sum, pointer, offset);
}

GoExprCvm* GoCanonicalizeImpl::StatementExpression(GoExprCvm* node, bool used,
                                                   GoCanonicalizeState& state) {
    GoStmtExprCvm* statements = node->AsStmtExpr();
    GoExprCvm* result = statements->Result();
    // The result is cut loose before the node goes, and is canonicalized last, after the inner
    // statements.
    if (result)
        result->CutSelf();
    GoRootCvm* first = statements->Statements();
    delete node; // owns neither its statements nor its result
    if (first) {
        // A marker stands at the head of the ring while it is canonicalized,
        // so that the head stays put whatever happens to the statements.
        GoRootCvm* head = GoCvm::NewSync(nullptr);
        head->InsertBefore(first);
        Statements(head);
        // A marker that is its own successor means that the ring became empty; null is passed on
        // then. The test has to come before the unlinking, which takes away the marker's way to
        // the rest.
        GoRootCvm* rest = head->Next() == head ? nullptr : head->Next();
        head->Unlink();
        delete head;
        state.PrecedeRing(rest);
    }
    // The inner statements are queued by now, so whatever the result queues runs after them. An
    // expression without a result gives null.
    return result ? Expr(result, used, state) : nullptr;
}

// ---------------------------------------------------------------------------
// Operators

GoExprCvm* GoCanonicalizeImpl::Shift(GoExprCvm* node, GoCanonicalizeState& state) {
    Operand(node->Op1(), true, state);
    Operand(node->Op2(), true, state);
    GoExprCvm* value = node->Op1();
    GoConstCvm* count = node->Op2()->AsConst();
    if (!count)
        return CheckConstant(node, kAnyKind);
    PaType* type = value->Type();
    int width = type->SsTypeByteProperty();
    // For a 32-bit value the counts 0 to 31 are inside. Counts outside are settled here at compile
    // time instead of reaching the generated shift.
    bool outside = count->Value().IsNegative() || count->Value64() > width - 1;
    if (count->Value().IsNegative() ||
        (outside && (node->Kind() == kShl || !type->IsPlainInteger()))) {
        // Dropping the shifted value loses no effect, because Operand has already queued whatever
        // had one.
        Edit::Delete(node);
        return Edit::Constant(0, type);
    }
    if (node->Kind() == kShr) {
        // A signed right shift by too much gives the same as one by width - 1: every bit is a copy
        // of the sign. A count of 40 on 32 bits becomes 31.
        if (outside)
            Edit::Delete(count->ReplaceWith(Edit::Constant(width - 1, count->Type()))->AsExpr());
        // The count is fetched from the node again, since the constant held in count may just have
        // been replaced.
        GoExprCvm* countNode = node->Op2();
        PaType* integer = PaGlobalType();
        if (integer && !SameUnqualified(countNode->Type(), integer))
            Replace(countNode, [&](GoExprCvm* c) {
                return CheckConstant(GoCvm::NewCast(c, integer, 0), kAnyKind);
            });
    }
    return CheckConstant(node, kAnyKind);
}

GoExprCvm* GoCanonicalizeImpl::Conversion(GoExprCvm* node, GoCanonicalizeState& state) {
    PaType* type = node->Type();
    // The loop lets a rewritten operand be examined again: a comparison becomes a conditional in
    // the first round, and that conditional may absorb the conversion in the next.
    for (;;) {
        GoExprCvm* operand = node->Op1();
        int32_t kind = operand->Kind();
        if (!IsIntegerType(type))
            break;
        if ((kind >= kGt && kind <= kNe) || kind == kLogAnd || kind == kLogOr) {
            Replace(operand, [&](GoExprCvm* x) { return MakeQMark(x, type); });
            continue;
        }
        if (kind == kQMark && type->AsScalar() && operand->Type()->AsScalar() && control_) {
            GoExprCvm* pair = operand->Op2();
            // If the target accepts the two alternatives in the converted type, the conversion is
            // dropped and the jumps store that type directly, which spares a temporary of the
            // narrower type.
            if (control_->AcceptsQMarkValue(GoCvmAdapter(pair->Op1()), GoCvmAdapter(pair->Op2()),
                                            type)) {
                Edit::Cut(operand);
                Edit::Delete(node);
                return QMarkValue(operand, type, state);
            }
        }
        if (kind == kLogNot && IsBitTest(operand->Op1()))
            return NotOfBit(operand->Op1(), node, state);
        break;
    }
    GoExprCvm* operand = Operand(node->Op1(), true, state);
    // A conversion to void has no value to compute, so the node is dropped and the operand stands
    // in its place.
    if (type->AsVoid())
        return CheckConstant(Edit::Keep(node, operand), kAnyKind);
    return CheckConstant(node, kAnyKind);
}

// Computes !F for a one-bit field as ~F & 1, without jumps. F = 0 gives 1 and F = 1 gives 0; a
// signed field that reads -1 has the complement 0 and gives 0 as well. The node outer contains
// notEqual, so the field is cut out before outer is freed.
GoExprCvm* GoCanonicalizeImpl::NotOfBit(GoExprCvm* notEqual, GoExprCvm* outer,
                                        GoCanonicalizeState& state) {
    GoExprCvm* field = Edit::Cut(Operand(notEqual->Op1(), true, state));
    PaType* type = outer->Type()->Unqualified();
    Edit::Delete(outer);
    PaType* fieldType = field->Type();
    GoExprCvm* result = CheckConstant(
        GoCvm::NewAnd(CheckConstant(GoCvm::NewComplement(field), kAnyKind), Edit::Constant(1, fieldType)),
        kAnyKind);
    if (!SameUnqualified(fieldType, type))
        result = CheckConstant(GoCvm::NewCast(result, type, 0), kAnyKind);
    return result;
}

GoExprCvm* GoCanonicalizeImpl::LogicalNot(GoExprCvm* node, GoCanonicalizeState& state) {
    GoExprCvm* operand = node->Op1();
    if (IsBitTest(operand))
        return NotOfBit(operand, node, state);
    // The negated test of a converted bool: the comparison with zero and the old conversion are
    // dropped, and the complement of the bool is converted instead, again without jumps.
    if (operand->Kind() == kNe && operand->Op2()->AsConstValue(0, 0) &&
        operand->Op1()->Kind() == kCast && GoIsBoolType(operand->Op1()->Op1()->Type())) {
        GoExprCvm* truth = Edit::Cut(operand->Op1()->Op1());
        PaType* type = node->Type();
        Edit::Delete(node);
        return Expr(GoCvm::NewCast(GoCvm::NewComplement(truth), type, 0), true, state);
    }
    // Other operands stay below the kLogNot, which becomes the condition of a choice between 1 and
    // 0.
    return Expr(MakeQMark(node, node->Type()), true, state);
}

// ---------------------------------------------------------------------------
// Conditional expressions

GoExprCvm* GoCanonicalizeImpl::MakeQMark(GoExprCvm* condition, PaType* type) {
    PaType* narrow = type;
    if (IsIntegerType(type)) {
        PaType* step = type->UnsignedInteger();
        // Walks down the unsigned integer types until one of a single bit is found. If the list
        // ends first, step is null and the constants keep the requested type.
        while (step && step->SsTypeByteProperty() > 1)
            step = step->NextLesserInteger();
        if (step)
            narrow = step;
    }
    GoExprCvm* values = GoCvm::NewBinary(kAlternatives, Edit::Constant(1, narrow), Edit::Constant(0, narrow));
    GoExprCvm* qmark = GoCvm::NewQMark(nullptr, condition, values);
    // The conditional has the narrow type, so a conversion on top restores the type the caller
    // asked for.
    if (narrow != type)
        return GoCvm::NewCast(qmark, type, 0);
    return qmark;
}

// Creates the temporary that receives the value from both branches. A void conditional gets none,
// and the null destination makes QMarkToJumps return null.
GoExprCvm* GoCanonicalizeImpl::QMarkValue(GoExprCvm* qmark, PaType* type,
                                          GoCanonicalizeState& state) {
    GoExprCvm* destination = nullptr;
    if (!type->AsVoid()) {
        GoVarAddrCvm* address = maker_.NewTemporaryAddr(type->Unqualified(), false);
        state.Temporaries().push_back(address->Variable());
        destination = address;
    }
    return QMarkToJumps(qmark, type, destination, state, nullptr);
}

// Queues, in this order: a jump to otherwise if the condition is false, the first value, a jump to
// done, the label otherwise, the second value and the label done. With a destination both values
// are stored into it, and a load of it is returned.
GoExprCvm* GoCanonicalizeImpl::QMarkToJumps(GoExprCvm* qmark, PaType* type,
                                            GoExprCvm* destination, GoCanonicalizeState& state,
                                            GoScope* attributes) {
    GoLabelCvm* otherwise = GoCvm::NewLabel();
    GoLabelCvm* done = GoCvm::NewLabel();
    GoExprCvm* condition = Edit::Cut(qmark->Op1());
    GoExprCvm* pair = Edit::Cut(qmark->Op2());
    GoExprCvm* values[2] = {Edit::Cut(pair->Op1()), Edit::Cut(pair->Op2())};
    Edit::Delete(pair);
    Edit::Delete(qmark);
    state.PrecedeCurrent(Statement(GoCvm::NewCondJump(kJumpIfFalse, otherwise, condition), state));
    for (int i = 0; i < 2; ++i) {
        GoExprCvm* value = values[i];
        if (destination) {
            if (value->Kind() == kCast && SameUnqualified(value->Op1()->Type(), type)) {
                GoExprCvm* inner = Edit::Cut(value->Op1());
                Edit::Delete(value);
                value = inner;
            } else if (!SameUnqualified(value->Type(), type)) {
                value = CheckConstant(GoCvm::NewCast(value, type, 0), kAnyKind);
            }
            // Both branches get a clone of the address; the original is kept for the load at the
            // end.
            value = GoCvm::NewStore(type, destination->Clone(maker_), value, attributes, 0);
        }
        // A value is canonicalized only when its branch has been opened, so the statements it
        // queues are skipped together with it. Doing both values up front would run the effects of
        // both. When the destination is a plain variable, a nested conditional stores into the
        // same one.
        state.PrecedeCurrent(ExprStatement(value, state));
        if (i == 0) {
            state.PrecedeCurrent(GoCvm::NewGoto(done));
            state.PrecedeCurrent(otherwise);
        }
    }
    state.PrecedeCurrent(done);
    if (!destination)
        return nullptr;
    return GoCvm::NewLoad(type, destination, attributes, 0);
}

// ---------------------------------------------------------------------------
// Types and steps

PaType* GoCanonicalizeImpl::ArithmeticType(PaType* u, PaType* t) {
    int uWidth = u->SsTypeByteProperty();
    int tWidth = t->SsTypeByteProperty();
    if (IsFloatType(u))
        return IsFloatType(t) && tWidth >= uWidth ? t : u;
    if (IsFloatType(t))
        return t;
    if (IsIntegerType(u) && IsIntegerType(t))
        return tWidth > uWidth || (tWidth == uWidth && u->IsPlainInteger()) ? t : u;
    return nullptr;
}

GoExprCvm* GoCanonicalizeImpl::ConvertTo(GoExprCvm* value, PaType* type) {
    if (value->Kind() == kCast) {
        GoExprCvm* inner = Edit::Cut(value->Op1());
        Edit::Delete(value);
        value = inner;
    }
    // Types that differ just in qualifiers need no conversion node.
    if (SameUnqualified(value->Type(), type))
        return value;
    return CheckConstant(GoCvm::NewCast(value, type, 0), kAnyKind);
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
        // Both pointer kinds map to the addition; ShiftAssign negates the operand of the
        // subtracting one.
        return kPtrAdd;
    default:
        // An unknown kind is reported and returned unchanged.
        GoCvm::Report("GoCanonicalizeImpl::SimplifyOperator", "bad operator");
        return kind;
    }
}

// Returns the step as a new constant that belongs to the caller. Normal and bit-field increments
// keep the step in different node classes; for other nodes the problem is reported and the step
// stays 0.
GoExprCvm* GoCanonicalizeImpl::GetIncrement(GoExprCvm* node) {
    int32_t step = 0;
    if (GoIncDecCvm* incDec = node->AsIncDec())
        step = incDec->Step();
    else if (GoBitCvm* bits = node->Kind() >= kBitPostInc && node->Kind() <= kBitPreDec
                                  ? node->AsBit()
                                  : nullptr)
        step = bits->Increment();
    else
        GoCvm::Report("GoCanonicalizeImpl::GetIncrement", "bad operator");
    PaType* type = node->Type();
    // A pointer's step is an offset and not a pointer, so the constant takes the offset type when
    // the builder has one for this pointer.
    if (type->AsPointer()) {
        if (PaType* offset = GoBuilder::PointerOffsetType(type))
            type = offset;
    }
    return Edit::Constant(step, type);
}
