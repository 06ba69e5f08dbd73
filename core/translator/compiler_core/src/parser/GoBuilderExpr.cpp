// The CVM builder's expressions: leaves and addresses, member and bit-field
// access, operators with the scaling of pointer arithmetic, statement
// expressions, and calls with their argument lists and call points.

#include "parser/GoBuilder.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMaker.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/il_def.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <bit>
#include <utility>
#include <vector>

namespace {

// The memory number that stands for no memory attribute.
constexpr int kNoMemory = 255;

// The element size that pointer arithmetic scales by; an element without a
// size (void) steps by one byte.
uint64_t ElementSize(PaType* pointer) {
    // A null pointer type, or one that refers to nothing, counts as 1 too. The result is never 0,
    // so ScaleByElement can divide by it and test it for a power of two without a special case.
    PaType* element = pointer ? pointer->ReferencedType() : nullptr;
    uint64_t size = element ? element->Size() : 1;
    return size == 0 ? 1 : size;
}

PaType* TypeOf(const GoBuilderValue& record) {
    return record.value ? record.value->Type() : nullptr;
}

// The bit-field read that an operand is, or null.
GoBitCvm* BitFieldReadOf(GoExprCvm* value) {
    return value ? value->AsBit(GoCvm::kBitLoad) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Leaves and addresses

GoBuilderValue GoBuilder::MakeConstantValue(const SsValue& value, PaType* type) {
    return GoBuilderValue(GoCvm::NewConst(value, type));
}

GoBuilderValue GoBuilder::VariableAddress(PaDataSymbol* variable, PaType* type) {
    return GoBuilderValue(
        GoCvm::NewVarAddrTyped(*maker_, variable, type, variable->IsAutomatic() ? 1 : 0));
}

GoBuilderValue GoBuilder::FunctionAddress(PaSymbol* function, PaType* type) {
    return GoBuilderValue(GoCvm::NewFuncAddr(function, type));
}

GoBuilderValue GoBuilder::VariableLoad(PaDataSymbol* variable, PaType* type, GoScope* scope) {
    // The address is typed from the variable's own type, while the load yields the type asked for.
    // Neither step makes call points, so the address record can be dropped once its value is in
    // the load.
    GoBuilderValue address = VariableAddress(variable, variable->Type()->PointerToUnqualified());
    return GoBuilderValue(GoCvm::NewLoad(type, address.value, scope, 0));
}

// The cut to 32 bits zero-extends: an offset of -4 becomes 4294967292, stored as low word
// 0xFFFFFFFC and high word 0. An offset below 4294967296 that is not negative is unchanged.
GoBuilderValue GoBuilder::IndexConstant(int64_t offset, PaType* pointer) {
    // Only the low 32 bits of an offset count.
    return MakeIntConstant(static_cast<uint32_t>(offset), PointerOffsetType(pointer));
}

GoBuilderValue GoBuilder::PointerPlusOffset(PaType* type, int64_t offset, PaType* structure,
                                            GoBuilderValue pointer) {
    // The structure only decides the type of the constant; the resulting pointer has the type
    // passed in. The offset goes in as given and is not multiplied by an element size, unlike the
    // right operand of code 32.
    GoBuilderValue constant = IndexConstant(offset, structure->PointerToUnqualified());
    return MakeValue(GoCvm::NewPointerAddTyped(type, pointer.value, constant.value), &pointer);
}

GoBuilderValue GoBuilder::PointerPlusOffset(PaType* pointerType, int64_t offset,
                                            GoBuilderValue pointer) {
    GoBuilderValue constant = IndexConstant(offset, pointerType);
    return MakeValue(GoCvm::NewPointerAddTyped(pointerType, pointer.value, constant.value),
                     &pointer);
}

GoBuilderValue GoBuilder::MemberAddress(PaType* member, int64_t offset, PaType* structure,
                                        GoBuilderValue pointer) {
    // A type without a memory attribute lives where the function's
    // temporaries do.
    int temps = function_->MemoryForTemps();
    // With memory number 255 both types stay as they are. Otherwise the placed member type
    // determines the type of the address, and the placed structure type that of the offset
    // constant, since PointerOffsetType looks for a special index type only when the target has a
    // memory attribute.
    bool place = temps != kNoMemory;
    PaType* placedMember = member;
    if (place && !member->HasMemoryAttribute())
        placedMember = member->WithMemoryAttribute(static_cast<unsigned>(temps));
    PaType* placedStructure = structure;
    if (place && !structure->HasMemoryAttribute()) {
        PaType* placed = structure->WithMemoryAttribute(static_cast<unsigned>(temps));
        // The structure view of the placed type is preferred; a type without one is used directly.
        placedStructure = placed->AsStructure() ? placed->AsStructure() : placed;
    }
    GoBuilderValue constant = IndexConstant(offset, placedStructure->PointerToUnqualified());
    GoExprCvm* address = GoCvm::NewBinaryTyped(
        GoCvm::kMemberAddr, placedMember->PointerToUnqualified(), pointer.value, constant.value);
    return MakeValue(address, &pointer);
}

GoBuilderValue GoBuilder::MemberValueThroughPointer(PaType* member, int64_t offset,
                                                    PaType* structure, GoBuilderValue pointer,
                                                    GoScope* scope) {
    // The load yields the member type as passed, without the memory attribute that MemberAddress
    // may have added for the pointer. Call points of the object pointer travel through the address
    // record into the result.
    GoBuilderValue address = MemberAddress(member, offset, structure, std::move(pointer));
    return MakeValue(GoCvm::NewLoad(member, address.value, scope, 0), &address);
}

GoBuilderValue GoBuilder::BitFieldRead(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                       uint32_t, uint16_t bitWidth, PaType* containing,
                                       GoBuilderValue object, GoScope* scope) {
    // The bit field lies inside the containing object, so its address takes over that object's
    // memory attribute and volatility. The node itself still yields the plain field type.
    PaType* placed = containing->HasMemoryAttribute()
                         ? field->WithMemoryAttribute(containing->MemoryAttribute())
                         : field;
    if (containing->IsVolatile() && placed->AsData())
        placed = placed->AsData()->WithVolatile();
    GoBuilderValue address = PointerPlusOffset(placed->PointerToUnqualified(), byteOffset,
                                               containing, std::move(object));
    // The null argument is the place of a value to be stored; a read has none. RebuildBit fills it
    // when the field turns out to be the target of an assignment.
    GoExprCvm* bit = GoCvm::CreateBit(GoCvm::kBitLoad, field, bitOffset, bitWidth, address.value,
                                      nullptr, scope);
    return MakeValue(bit, &address);
}

GoBuilderValue GoBuilder::BitFieldDestination(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                              uint32_t unused, uint16_t bitWidth,
                                              PaType* containing, GoBuilderValue object,
                                              GoScope* scope) {
    // A destination starts out as a read. UnaryOperation and BinaryOperation recognise it through
    // BitFieldReadOf and exchange it for a storing node, so it must reach them without a cast
    // around it.
    return BitFieldRead(field, byteOffset, bitOffset, unused, bitWidth, containing,
                        std::move(object), scope);
}

GoBuilderValue GoBuilder::BitFieldOfValue(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                          uint32_t, uint16_t bitWidth, PaType* containing,
                                          GoBuilderValue object, GoScope* scope) {
    // Here the whole unit is loaded first and the bits are picked from that value, so the node's
    // operand is a value where BitFieldRead has an address. Its kind differs too, kBitOfValue
    // instead of kBitLoad.
    GoBuilderValue unit =
        MemberValueThroughPointer(field, byteOffset, containing, std::move(object), scope);
    GoExprCvm* bit = GoCvm::CreateBit(GoCvm::kBitOfValue, field, bitOffset, bitWidth, unit.value,
                                      nullptr, scope);
    return MakeValue(bit, &unit);
}

// ---------------------------------------------------------------------------
// Operators

GoExprCvm* GoBuilder::RebuildBit(GoExprCvm* bit, int32_t kind, PaType* type, GoExprCvm* value,
                                 GoScope* scope) {
    // The node passed in must be a bit-field node, as the cast is used unchecked; both callers
    // test with BitFieldReadOf first.
    GoBitCvm* old = bit->AsBit();
    GoExprCvm* base = old->Op1();
    // The address is cut out of the old node before that node is deleted, because it goes on to
    // serve as the base of the new one. After the call the caller's pointer to the old node is
    // dead.
    if (base)
        base->CutSelf();
    GoExprCvm* node =
        GoCvm::CreateBit(kind, type, old->BitOffset(), old->BitWidth(), base, value, scope);
    delete old;
    return node;
}

GoBuilderValue GoBuilder::UnaryOperation(int32_t code, PaType* result, GoBuilderValue operand,
                                         GoScope* scope) {
    // A code outside 1 to 9 is reported and the operand comes back unchanged, so its tree and call
    // points are not lost.
    if (code < 1 || code > 9) {
        GoBuilderFatal("Unknown unary op");
        return operand;
    }
    int32_t kind = UnaryKind(code);
    GoExprCvm* node = nullptr;
    switch (code) {
    case 1:
        return operand;
    case 2:
    case 4:
        node = GoCvm::NewBinary(kind, operand.value, nullptr);
        break;
    case 5:
        // "!c" is an int whatever the operand's type: a char operand must not
        // make the truth value a char.
        node = GoCvm::NewBinaryTyped(kind, result ? result : TypeOf(operand), operand.value,
                                     nullptr);
        break;
    case 3:
        node = GoCvm::NewLoad(result, operand.value, scope, 0);
        break;
    default:
        // Codes 6 to 9 arrive here. A bit field needs a node that knows its position and width, so
        // its read is rebuilt; other operands get an increment node with a signed step.
        if (BitFieldReadOf(operand.value)) {
            node = RebuildBit(operand.value, BitUnaryKind(code), result, nullptr, scope);
        } else {
            // Pointers move by whole elements. For a pointer to 12-byte elements, codes 6 and 7
            // give a step of 12 and codes 8 and 9 a step of -12; other types step by 1.
            uint64_t step = result && result->AsPointer() ? ElementSize(result) : 1;
            int32_t signedStep = static_cast<int32_t>(step);
            if (code == 8 || code == 9)
                signedStep = -signedStep;
            node = GoCvm::NewIncDec(kind, result, operand.value, signedStep, scope);
        }
        break;
    }
    // The operand record is used for its call points alone. Its value pointer may refer to a node
    // that RebuildBit has deleted, so it must not be followed here.
    return MakeValue(node, &operand);
}

GoBuilderValue GoBuilder::BinaryOperation(int32_t code, PaType* result, GoBuilderValue left,
                                          GoBuilderValue right, GoScope* scope) {
    if (code < 1 || code > 37) {
        GoBuilderFatal("Unknown binary op");
        // No node will take the right operand, so it is deleted here, while its call points move
        // to the left record that is returned.
        delete right.value;
        right.value = nullptr;
        MergeCallPoints(left, right);
        return left;
    }
    // Codes 21 to 24 take their right operand in the type that PaGlobalType() gives. When it gives
    // none, the operand keeps its own type.
    if (code >= 21 && code <= 24 && PaGlobalType())
        right = ConvertValue(std::move(right), PaGlobalType(), 0);
    int32_t kind = BinaryKind(code);
    // These types describe the operands as they were passed. Later steps may replace left or right
    // by a cast, and leftIsPointer then still tells about the original.
    PaType* leftType = TypeOf(left);
    PaType* rightType = TypeOf(right);
    bool leftIsPointer = leftType && leftType->AsPointer();
    // A byte address assigned to a word pointer (or the reverse) is
    // converted: the two differ in their bits.
    if (code == 9) {
        // The type is read again because the conversion may have wrapped the value in a cast, and
        // class 1 below compares it with the type of a bit field.
        right = ConvertPointerKind(std::move(right), result);
        rightType = TypeOf(right);
    }
    GoExprCvm* node = nullptr;
    switch (BinaryClass(code)) {
    case 0:
        node = GoCvm::NewBinary(kind, left.value, right.value);
        break;
    case 1:
        // A bit field on the left is an assignment target, so its read node is exchanged for a
        // storing one. Only the plain store, code 9, first brings the right value to the field's
        // type; the compound operators pass it on as it is.
        if (BitFieldReadOf(left.value)) {
            if (code == 9 && !leftType->IsIdentical(rightType))
                right = ConvertValue(std::move(right), leftType, 0);
            node = RebuildBit(left.value, BitBinaryKind(code), leftType, right.value, scope);
        } else {
            node = GoCvm::NewIndirect(kind, result, left.value, right.value, scope, 0);
        }
        break;
    case 2:
        node = GoCvm::NewStore(result, left.value, right.value, scope, 0);
        break;
    case 3:
        // Pointers are compared as unsigned integers. The left operand alone decides, because
        // PointerAsUnsigned returns a right operand that is not a pointer unchanged.
        if (leftIsPointer) {
            left = PointerAsUnsigned(std::move(left));
            right = PointerAsUnsigned(std::move(right));
        }
        node = GoCvm::NewCompareTyped(kind, result, left.value, right.value);
        break;
    case 4:
        // Codes 25 and 26 compare pointers as pointers, after bringing both to the type of the
        // larger one: an 8-byte left against a 4-byte right casts the right. With equal sizes the
        // left is cast to the right's type.
        if (leftIsPointer && rightType && !leftType->IsIdentical(rightType)) {
            if (leftType->Size() > rightType->Size())
                right = ConvertValue(std::move(right), leftType, 0);
            else
                left = ConvertValue(std::move(left), rightType, 0);
        }
        node = GoCvm::NewCompareTyped(kind, result, left.value, right.value);
        break;
    case 5:
        node = GoCvm::NewBinaryTyped(kind, result, left.value, right.value);
        break;
    case 6:
    case 7: {
        // The offset is converted before it is scaled, so that the multiplication is done in the
        // offset type. For 12-byte elements an offset of 3 becomes 36 and is then added or
        // subtracted as bytes.
        PaType* offsetType = PointerOffsetType(result);
        right = ConvertValue(std::move(right), offsetType, 0);
        right = ScaleByElement(std::move(right), 3, offsetType, result);
        // Codes 32 and 33 yield a new pointer; 34 and 35 work through the left address, as the
        // operators of class 1 do.
        if (code <= 33)
            node = GoCvm::NewBinary(kind, left.value, right.value);
        else
            node = GoCvm::NewIndirect(kind, result, left.value, right.value, scope, 0);
        break;
    }
    case 8: {
        // The original pointer type is kept because the element size is needed after both operands
        // have become integers.
        PaType* pointer = leftType;
        // Pointers of two sizes (an array in a small data model against a
        // plain pointer) are subtracted at the larger size.
        if (leftIsPointer && rightType && rightType->AsPointer() &&
            leftType->Size() != rightType->Size()) {
            if (leftType->Size() > rightType->Size())
                right = ConvertValue(std::move(right), leftType, 0);
            else
                left = ConvertValue(std::move(left), rightType, 0);
        }
        left = PointerAsUnsigned(std::move(left));
        right = PointerAsUnsigned(std::move(right));
        PaType* element = pointer ? pointer->ReferencedType() : nullptr;
        GoBuilderValue difference;
        // For an element in one of these memories the byte difference is formed first and divided
        // once, in the result type. Otherwise both addresses are divided before the subtraction.
        // With 4-byte elements at 100 and 60, the first way computes 40 / 4 and the second 25 -
        // 15, both 10.
        if (element && element->HasMemoryAttribute() &&
            IsInMemoryAttributeSet(static_cast<uint16_t>(element->MemoryAttribute()))) {
            difference = BinaryOperation(2, TypeOf(left), std::move(left), std::move(right), scope);
            difference = ConvertValue(std::move(difference), result, 0);
            difference = ScaleByElement(std::move(difference), 4, result, pointer);
        } else {
            PaType* unsignedType = TypeOf(left);
            left = ScaleByElement(std::move(left), 4, unsignedType, pointer);
            right = ScaleByElement(std::move(right), 4, unsignedType, pointer);
            // The type and the moved record are arguments of one call, in no fixed order. That
            // does no harm, since moving a record copies its raw value pointer and TypeOf still
            // finds the type.
            difference = BinaryOperation(2, TypeOf(left), std::move(left), std::move(right), scope);
            difference = ConvertValue(std::move(difference), result, 0);
        }
        return difference;
    }
    default: {
        // Only code 37 gets here. It is built as the scaled addition of code 32 followed by the
        // load of code 3, so index 3 on 4-byte elements loads from 12 bytes past the pointer.
        GoBuilderValue address =
            BinaryOperation(32, leftType, std::move(left), std::move(right), scope);
        return UnaryOperation(3, result, std::move(address), scope);
    }
    }
    return MakeValue(node, &left, &right);
}

GoBuilderValue GoBuilder::Conditional(PaType* result, GoBuilderValue condition,
                                      GoBuilderValue second, GoBuilderValue third) {
    // Both values take one address kind: a byte address beside a word address
    // (an automatic int's beside a static one's) is converted to the
    // conditional's pointer type.
    PaType* secondType = TypeOf(second);
    PaType* thirdType = TypeOf(third);
    if (secondType && thirdType && secondType->AsPointer() && thirdType->AsPointer() &&
        secondType->Parst() != thirdType->Parst()) {
        second = ConvertPointerKind(std::move(second), result);
        third = ConvertPointerKind(std::move(third), result);
    }
    // The conditional node has one operand for both values, so they are paired in an alternatives
    // node first. Call points are gathered in the order condition, second, third.
    GoExprCvm* pair = GoCvm::NewBinary(GoCvm::kAlternatives, second.value, third.value);
    return MakeValue(GoCvm::NewQMark(nullptr, condition.value, pair), &condition, &second, &third);
}

GoBuilderValue GoBuilder::ScaleByElement(GoBuilderValue record, int32_t code, PaType* integer,
                                         PaType* pointer) {
    uint64_t n = ElementSize(pointer);
    if (n == 1)
        return record;
    // Division by 8 becomes code 22 with a count of 3, while 12 is not a power of two and stays a
    // division. A multiplication is not turned into a shift here, whatever the size.
    if (code == 4 && std::has_single_bit(n))
        return BinaryOperation(22, integer, std::move(record),
                               MakeIntConstant(std::countr_zero(n), integer), nullptr);
    return BinaryOperation(code, integer, std::move(record),
                           MakeIntConstant(static_cast<int64_t>(n), integer), nullptr);
}

PaType* GoBuilder::PointerOffsetType(PaType* pointer) {
    PaPointerType* view = pointer ? pointer->AsPointer() : nullptr;
    if (!view)
        return nullptr;
    // Only a pointer into a memory has an index type of its own.
    PaType* target = view->ReferencedType();
    // The index type of the pointer may still be missing, in which case the search by size below
    // decides.
    if (target && target->HasMemoryAttribute()) {
        if (PaIntegerType* index = view->PointerIndexType())
            return index;
    }
    // The search runs downwards, so it finds the widest signed integer type no larger than the
    // pointer. A 6-byte pointer, for instance, gets a 4-byte type if none of 6 or 5 bytes exists.
    for (uint64_t size = view->Size(); size > 0; --size) {
        if (PaIntegerType* type = PaIntegerType::SignedOfSize(size))
            return type;
    }
    return nullptr;
}

GoBuilderValue GoBuilder::PointerAsUnsigned(GoBuilderValue record) {
    // A value that is not a pointer has no offset type and comes back as it is, so callers may
    // pass either operand without testing it.
    PaType* offset = PointerOffsetType(TypeOf(record));
    PaType* target = offset ? offset->UnsignedInteger() : nullptr;
    if (!target)
        return record;
    return ConvertValue(std::move(record), target, 0);
}

GoBuilderValue GoBuilder::StatementExpression(PaType* type, GoBuilderStatements sequence) {
    GoRootCvm* first = sequence.firstRoot;
    // In a closed ring the root before the first is the last one. If it is an expression
    // statement, its expression is the value of the whole sequence.
    GoRootCvm* last = first ? first->Prev() : nullptr;
    GoExprCvm* result = nullptr;
    if (last && last->Kind() == GoCvm::kExprStatement) {
        // When that root is the only one, nothing is left of the ring and the node gets a null
        // first root.
        if (last == first)
            first = nullptr;
        last->Unlink();
        result = last->Op1();
        // The expression is cut loose before its root is deleted, because it lives on as the value
        // of the new node.
        if (result)
            result->CutSelf();
        delete last;
    }
    if (!result) {
        // A void value: zero of the smallest integer type, typed void.
        PaIntegerType* zeroType = PaIntegerType::SignedOfSize(1);
        const SsAbstractType* scalar = zeroType ? zeroType->SsType() : nullptr;
        if (scalar)
            result = GoCvm::NewConst(SsValue(scalar), PaType::VoidType());
    }
    GoBuilderValue record(GoCvm::NewStmtExpr(type, first, result));
    // Call points the sequence could not give to a statement ride on in the record until the
    // enclosing statement is made.
    record.callPoints = std::move(sequence.callPoints);
    return record;
}

// ---------------------------------------------------------------------------
// Calls

void GoBuilder::AddArgument(GoBuilderArguments& arguments, GoBuilderValue record) {
    GeCheck(arguments.fill > 0, "GoBuilder - more arguments than the call has room for");
    // A full array has no place for the value, so it is deleted and its call points are not
    // gathered.
    if (arguments.fill == 0) {
        delete record.value;
        return;
    }
    // Filling runs from the back: with room for three, the first argument goes to values[2] and
    // the second to values[1]. VirtualCall relies on this to find the object pointer at the back.
    arguments.values[--arguments.fill] = record.value;
    MergeCallPoints(arguments.record, record);
}

namespace {

// The argument list: the cell of the first argument around the cell of the
// next ... around the end marker.
GoExprCvm* ArgumentList(GoBuilderArguments& arguments) {
    GoExprCvm* list = GoCvm::NewArgListEnd();
    // The walk starts at the front, where the last argument lies, so each later step wraps an
    // earlier argument around it. For arguments a and b the values are b, a and the list is a's
    // cell around b's cell around the end marker.
    for (GoExprCvm*& value : arguments.values) {
        // Empty slots are left when fewer arguments were added than the array has room for.
        if (!value)
            continue;
        list = GoCvm::NewArg(list, value);
        // The cell has the value now. Clearing the slot keeps the destructor of the arguments from
        // deleting it as well.
        value = nullptr;
    }
    return list;
}

PaType* CalledFunctionType(const GoBuilderValue& callee) {
    PaType* pointer = TypeOf(callee);
    PaType* function = pointer ? pointer->ReferencedType() : nullptr;
    // Null when the callee's type is not a pointer to a function; callers pass that null on.
    return function && function->AsFunction() ? function : nullptr;
}

} // namespace

GoBuilderValue GoBuilder::Call(const DiSourceRange* range, int32_t kind, const void* callee,
                               PaType* result, GoBuilderValue calleeValue,
                               GoBuilderArguments& arguments, GoScope* scope) {
    // A null range means a call without a call point; the node is then given a null one and the
    // record starts without any.
    DiCallPoint* point = range ? new DiCallPointConcrete(*range, kind, callee) : nullptr;
    GoExprCvm* list = ArgumentList(arguments);
    GoExprCvm* call = GoCvm::NewFCall(CalledFunctionType(calleeValue), result, calleeValue.value,
                                      list, point, scope, nullptr);
    GoBuilderValue record = MakeCallValue(call, point);
    // The call's own point comes first, then those made while the callee was built, then those of
    // the arguments. The statement made later takes them in this order.
    MergeCallPoints(record, calleeValue);
    MergeCallPoints(record, arguments.record);
    return record;
}

GoBuilderValue GoBuilder::DirectCall(const DiSourceRange& range, PaSymbol* routine, PaType* result,
                                     GoBuilderValue callee, GoBuilderArguments& arguments,
                                     GoScope* scope) {
    return Call(&range, DiCallPoint::kDirect, routine, result, std::move(callee), arguments, scope);
}

GoBuilderValue GoBuilder::DirectCallWithoutCallPoint(PaType* result, GoBuilderValue callee,
                                                     GoBuilderArguments& arguments,
                                                     GoScope* scope) {
    return Call(nullptr, 0, nullptr, result, std::move(callee), arguments, scope);
}

GoBuilderValue GoBuilder::RoutinePointerCall(const DiSourceRange& range, PaSymbol* routine,
                                             PaType* result, GoBuilderValue callee,
                                             GoBuilderArguments& arguments, GoScope* scope) {
    // The node is that of an ordinary call through a pointer, but the call point is marked virtual
    // and names the routine.
    return Call(&range, DiCallPoint::kVirtual, routine, result, std::move(callee), arguments,
                scope);
}

GoBuilderValue GoBuilder::IndirectCall(const DiSourceRange& range, PaType* result,
                                       GoBuilderValue callee, GoBuilderArguments& arguments,
                                       GoScope* scope) {
    // No routine is known for an indirect call, so its call point records the called function type
    // instead.
    PaType* function = CalledFunctionType(callee);
    return Call(&range, DiCallPoint::kIndirect, function, result, std::move(callee), arguments,
                scope);
}

namespace {

// The vtable pointer field of a class at the byte offset and depth: the
// fields in order, each base class subobject searched where it is met.
const PaType* FindTablePointer(const PaType* classType, int64_t offset, int32_t depth) {
    struct Level {
        PaFieldIterator field;
        int64_t offset;
        int32_t depth;
    };
    // The class hierarchy is walked depth first with a stack of levels, each with its own field
    // position and an offset relative to its own class.
    std::vector<Level> levels = {Level{PaFieldIterator(classType, true), offset, depth}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.field.AtEnd()) {
            levels.pop_back();
            continue;
        }
        // The field is copied and the level advanced before a base class is pushed, since pushing
        // may move the levels in memory and leave the reference dangling. The walk later resumes
        // at the next field.
        PaFieldIterator it = level.field;
        level.field.Next();
        auto fieldOffset = static_cast<int64_t>(field_byte_offset(it.Field()));
        if (level.depth == 0 && fieldOffset == level.offset && it.IsVirtualTablePointer())
            return it.Type();
        PaType* base = nullptr;
        bool isVirtual = false;
        int access = 0;
        if (it.BaseClassOf(&base, &isVirtual, &access) && base &&
            (fieldOffset <= level.offset || level.depth > 0)) {
            int32_t baseDepth = level.offset < fieldOffset ? level.depth - 1 : level.depth;
            // The offset is made relative to the base: when 12 is sought and a base lies at 8,
            // that base is searched for 4.
            int64_t baseOffset = level.offset - fieldOffset;
            levels.push_back(Level{PaFieldIterator(base, true), baseOffset, baseDepth});
        }
    }
    return nullptr;
}

} // namespace

GoBuilderValue GoBuilder::VirtualCall(const DiSourceRange& range, PaSymbol* routine, PaType* result,
                                      int64_t tableOffset, int32_t depth, int32_t slot,
                                      GoBuilderArguments& arguments, GoScope* scope) {
    // The object's type must be read before ArgumentList runs, because that clears the slots of
    // the array.
    GoExprCvm* object = arguments.values.empty() ? nullptr : arguments.values.back();
    PaType* objectType = object ? object->Type() : nullptr;
    PaType* classType = objectType ? objectType->ReferencedType() : nullptr;
    const PaType* field = classType ? FindTablePointer(classType, tableOffset, depth) : nullptr;
    GeCheck(field != nullptr, "GoBuilder - vptr field not found");
    // The check above reports a missing field, and the call is then built with a null table
    // pointer type.
    PaType* tablePointer = field ? field->Unqualified() : nullptr;
    PaType* function = routine && routine->Type() ? routine->Type()->Unqualified() : nullptr;
    DiCallPoint* point = new DiCallPointConcrete(range, DiCallPoint::kVirtual, routine);
    GoExprCvm* list = ArgumentList(arguments);
    GoExprCvm* call = GoCvm::NewVCall(static_cast<int32_t>(tableOffset), tablePointer, slot,
                                      function, result, list, point, scope, nullptr);
    // There is no callee record to merge, as the node finds its target from the table offset and
    // slot; only the arguments bring further call points.
    GoBuilderValue record = MakeCallValue(call, point);
    MergeCallPoints(record, arguments.record);
    return record;
}

GoBuilderValue GoBuilder::ForwardingCall(PaType* result, GoBuilderValue callee, GoScope* scope) {
    GoBuilderArguments arguments(parameters_.size());
    for (PaSymbol* parameter : parameters_) {
        PaDataSymbol* data = parameter->AsDataSymbol();
        // A parameter that is not a data symbol is left out, and ArgumentList skips the empty slot
        // this leaves at the front.
        if (data)
            AddArgument(arguments, VariableLoad(data, data->Type(), scope));
    }
    GoExprCvm* list = ArgumentList(arguments);
    GoExprCvm* call =
        GoCvm::NewThunkCall(CalledFunctionType(callee), result, callee.value, list, scope);
    // Marks the function as one that passes its parameters on; Forwarding() gives the mark to
    // users of the builder.
    forwarding_ = 1;
    // The call has no call point; those of the callee stay pending.
    return MakeValue(call, &callee);
}
