// The conversion of expressions: leaves, the IL operators by class (unary
// and binary operator codes for the builder, member and bit-field access,
// conditionals and calls).

#include "parser/Il2cvm.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoMaker.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// One more than the highest operator kind, 130. It sizes the class table and is the limit that
// ClassOf checks.
constexpr int kOperatorKinds = 131;

// How an operator kind is converted.
enum OperatorClass : uint8_t {
    kUnary,           // 0: a unary operator code
    kConversion,      // 1
    kNotYet,          // 2: "Expression operator kind NYI"
    kUnexpected,      // 3: operator 26 alone
    kBinary,          // 4: a binary operator code
    kMember,          // 5: 107
    kMemberValue,     // 6: 108
    kBitDestination,  // 7: 109
    kBitOfValue,      // 8: 110
    kBitRead,         // 9: 111
    kConditional,     // 10: 127
    kCall,            // 11: 129
    kVirtualCall,     // 12: 130
    kOther,           // 13: "Expression operator kind NYI"
};

// The class of a kind picks the conversion path; the two code arrays hold the builder's operator
// code for the unary and binary classes. The code arrays have 256 entries, so a kind from 131 to
// 255 can be looked up there and finds the default.
struct Tables {
    std::array<uint8_t, kOperatorKinds> classes{};
    std::array<int32_t, 256> unary{};
    std::array<int32_t, 256> binary{};
};

// Built once, on the first call, and constant afterwards. Later assignments overwrite earlier
// ones, so the order of the class settings matters.
const Tables& OperatorTables() {
    static const Tables tables = [] {
        Tables t;
        auto set = [&t](std::initializer_list<int> kinds, OperatorClass c) {
            for (int k : kinds)
                t.classes[size_t(k)] = c;
        };
        auto range = [&t](int from, int to, OperatorClass c) {
            for (int k = from; k <= to; ++k)
                t.classes[size_t(k)] = c;
        };
        // This must come first. A class entry starts as 0, which is kUnary, so without it an
        // operator kind not named below, such as 3 or 27, would be converted as a unary operator
        // instead of being reported.
        range(0, 130, kOther);
        set({0, 1, 2, 4}, kUnary);
        range(13, 25, kUnary);
        set({5}, kConversion);
        range(6, 12, kNotYet);
        set({85, 86, 89, 112, 122, 123, 124}, kNotYet);
        set({26}, kUnexpected);
        // Each kind given the class kBinary here also needs a code in the binary table below.
        // Without one it would reach the builder with code 0.
        range(28, 37, kBinary);
        range(40, 50, kBinary);
        range(53, 56, kBinary);
        range(74, 82, kBinary);
        set({87, 88}, kBinary);
        range(90, 106, kBinary);
        range(116, 121, kBinary);
        set({125, 126}, kBinary);
        set({107}, kMember);
        set({108}, kMemberValue);
        set({109}, kBitDestination);
        set({110}, kBitOfValue);
        set({111}, kBitRead);
        set({127}, kConditional);
        set({129}, kCall);
        set({130}, kVirtualCall);

        // Unary kinds without a code of their own answer 10, the same value UnaryOperatorCode
        // gives for a kind outside the table. The binary table keeps its initial 0 for that
        // purpose.
        t.unary.fill(10);
        auto unary = [&t](std::initializer_list<int> kinds, int32_t code) {
            for (int k : kinds)
                t.unary[size_t(k)] = code;
        };
        unary({1, 2}, 2);
        unary({0}, 3);
        unary({13}, 4);
        unary({4}, 5);
        // Several IL kinds may share one builder code, as the operation's type is passed to the
        // builder separately: kinds 14, 18 and 22 all become code 7.
        unary({14, 18, 22}, 7);
        unary({15, 19, 23}, 9);
        unary({16, 20, 24}, 6);
        unary({17, 21, 25}, 8);

        auto binary = [&t](std::initializer_list<int> kinds, int32_t code) {
            for (int k : kinds)
                t.binary[size_t(k)] = code;
        };
        // The same folding as for unary kinds: 28 and 41 both become code 1, the code
        // GenerateConstant uses to add an offset to an integer address.
        binary({28, 41}, 1);
        binary({29, 42}, 2);
        binary({30, 43}, 3);
        binary({31, 44}, 4);
        binary({74}, 5);
        binary({118}, 7);
        binary({119}, 8);
        binary({120}, 6);
        binary({117}, 22);
        binary({116}, 21);
        binary({34, 47, 79}, 12);
        binary({35, 48, 80}, 11);
        binary({36, 49, 81}, 28);
        binary({37, 50, 82}, 27);
        binary({32, 45, 77}, 25);
        binary({33, 46, 78}, 26);
        // Code 9 is the store that GenerateInit and the fixed-point constructor also ask for
        // directly: left operand the address, right operand the value.
        binary({40, 53, 56}, 9);
        binary({87, 88}, 10);
        binary({90, 95}, 13);
        binary({91, 96}, 14);
        binary({92, 97}, 15);
        binary({93, 98}, 16);
        binary({94}, 17);
        binary({102}, 24);
        binary({101}, 23);
        binary({103}, 19);
        binary({104}, 20);
        binary({105}, 18);
        binary({99}, 34);
        binary({100}, 35);
        binary({54, 75}, 32);
        binary({55}, 33);
        // Code 31 joins two operands so that both are evaluated and the right one gives the value.
        // Built-in prefetch calls and fixed-point constructors build it directly.
        binary({121}, 31);
        binary({125}, 29);
        binary({126}, 30);
        binary({76}, 36);
        binary({106}, 37);
        return t;
    }();
    return tables;
}

OperatorClass ClassOf(int kind) {
    // The check comes before the array access. A kind out of range is treated as kNotYet, so
    // GenerateOperation reports it like any other unsupported operator.
    if (kind < 0 || kind >= kOperatorKinds)
        return kNotYet;
    return OperatorClass(OperatorTables().classes[size_t(kind)]);
}

PaType* TypeOf(an_expr_node* expr) {
    return expr && expr->type ? PaTypeOf(expr->type) : nullptr;
}

// The range of an expression's positions.
DiSourceRange ExprRange(an_expr_node* expr) {
    // A sequence number of 0 means that there is no position. The full range is preferred, with
    // its start standing in for a missing end; then the single position, used as both ends;
    // otherwise the range is empty.
    if (expr->range.start.seq != 0)
        return ToDiSourceRange(&expr->range.start,
                               expr->range.end.seq != 0 ? &expr->range.end : &expr->range.start);
    if (expr->position.seq != 0)
        return ToDiSourceRange(&expr->position, &expr->position);
    return DiSourceRange();
}

// The field an operand names, or null.
a_field* FieldOf(an_expr_node* operand) {
    return operand && operand->kind == enk_field ? operand->variant.field : nullptr;
}

// The type whose member a selection takes: the pointed-to type of a pointer
// operand, else the operand's own.
PaType* ContainingType(an_expr_node* object) {
    // Selections may have either an object or a pointer to it as operand, and this gives the class
    // in both cases. The result is null when the operand has no type.
    PaType* type = TypeOf(object);
    if (type && type->AsPointer())
        return type->ReferencedType();
    return type;
}

// The class a member routine belongs to, or null.
a_type* RoutineClass(a_routine* routine) {
    // The flag has to be tested first: parent.class_type is read only for a routine marked as a
    // class member.
    if (!routine || !(routine->source_corresp.flags2 & scf2_class_member))
        return nullptr;
    return routine->source_corresp.parent.class_type;
}

// The routine a call calls, through comma operators; null when the callee is
// no routine address.
a_routine* CalledRoutine(an_expr_node* callee) {
    // The value of a comma operator is its second operand, so the walk goes from the first operand
    // to the next. For a callee (a, f) it steps from a to f and answers f; nested commas take
    // further rounds. The left operands are only skipped here, and GenerateCall still converts the
    // whole callee.
    while (callee && callee->kind == enk_operation && callee->variant.operation.op == eok_comma) {
        an_expr_node* first = callee->variant.operation.operands;
        callee = first ? first->next : nullptr;
    }
    return callee && callee->kind == enk_routine_address ? callee->variant.routine : nullptr;
}

} // namespace

int32_t Il2cvm::UnaryOperatorCode(int kind) {
    // A kind outside 0 to 255 must not index the table; it gets 10, the same as a kind without a
    // code.
    return kind >= 0 && kind < 256 ? OperatorTables().unary[size_t(kind)] : 10;
}

int32_t Il2cvm::BinaryOperatorCode(int kind) {
    return kind >= 0 && kind < 256 ? OperatorTables().binary[size_t(kind)] : 0;
}

// The entry for each operand in this file. A null expression gives an empty value, which lets
// callers pass a missing operand straight on. Recursion has to come through here and not call
// GenerateExprHere directly, because the stack check is made at this level.
Il2cvmValue Il2cvm::GenerateExpr(an_expr_node* expr, Il2cvmContext& context) {
    if (!expr)
        return Il2cvmValue();
    return Il2cvmDeeper([&] { return GenerateExprHere(expr, context); });
}

Il2cvmValue Il2cvm::GenerateExprHere(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    switch (expr->kind) {
    case enk_error:
        return Il2cvmValue();
    case enk_operation:
        return GenerateOperation(expr, context);
    case enk_constant:
        return GenerateConstant(expr->variant.constant, context);
    case enk_variable:
        return b.VariableLoad(symbols.Variable(expr->variant.variable), TypeOf(expr),
                              context.Scope());
    case enk_variable_address: {
        // The front end may type the address as a pointer into the word
        // variant of the variable's memory (an automatic int lives in byte
        // memory): the address is taken in the variable's own memory and
        // converted.
        PaDataSymbol* variable = symbols.Variable(expr->variant.variable);
        // The variable's own pointer type is used directly when the front end's type has the same
        // Parst. A missing type on either side also skips the conversion, since there is nothing
        // to compare.
        PaType* type = TypeOf(expr);
        PaType* own = variable->Type()->PointerToUnqualified();
        if (!type || !own || own->Parst() == type->Parst())
            return b.VariableAddress(variable, type);
        // The last argument, 1, is the flag that GenerateOperation passes for a conversion marked
        // implicit.
        return b.ConvertValue(b.VariableAddress(variable, own), type, 1);
    }
    case enk_statement_expr: {
        // The sequence stays owned by this local until the builder takes it, so it is freed if
        // something throws before then.
        Il2cvmStatements sequence = GenerateSubStatement(expr->variant.statement, context);
        return b.StatementExpression(TypeOf(expr), sequence.Take());
    }
    case enk_routine_address:
        return b.FunctionAddress(symbols.Routine(expr->variant.routine), TypeOf(expr));
    // The node itself names no callee: the target comes from the routine being converted, which is
    // why the call is built from the context.
    case enk_lowered_value:
        return GenerateForwardingCall(expr, context);
    default:
        Il2cvmReport("GenerateExpr", "Expression kind NYI");
        return Il2cvmValue();
    }
}

Il2cvmValue Il2cvm::GenerateOperation(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    int op = expr->variant.operation.op;
    PaType* type = TypeOf(expr);
    an_expr_node* first = expr->variant.operation.operands;
    switch (ClassOf(op)) {
    case kUnary: {
        Il2cvmValue operand = GenerateExpr(first, context);
        return b.UnaryOperation(UnaryOperatorCode(op), type, operand.Take(), context.Scope());
    }
    case kConversion: {
        Il2cvmValue operand = GenerateExpr(first, context);
        // Only the implicit mark of the IL node is passed on: 1 for a conversion the source did
        // not write, 0 for an explicit one.
        uint8_t flag = (expr->variant.operation.operation_flags & eof_implicit) ? 1 : 0;
        return b.ConvertValue(operand.Take(), type, flag);
    }
    case kUnexpected:
        Il2cvmReport("GenerateOperation", "Unexpected expression operator kind.");
        return Il2cvmValue();
    case kBinary: {
        // The operands are converted in separate statements, left first. As arguments of one call
        // their order would be unspecified, and the order counts, since conversion adds to the
        // context's literals and labels. Holding the left one in an Il2cvmValue also frees it if
        // converting the right one throws.
        Il2cvmValue left = GenerateExpr(first, context);
        Il2cvmValue right = GenerateExpr(first ? first->next : nullptr, context);
        return b.BinaryOperation(BinaryOperatorCode(op), type, left.Take(), right.Take(),
                                 context.Scope());
    }
    case kMember:
    case kMemberValue:
        return GenerateMemberSelection(expr, context);
    case kBitDestination:
    case kBitOfValue:
    case kBitRead:
        return GenerateBitField(expr, context);
    case kConditional: {
        // The operand list is condition, value if true, value if false. A missing one becomes an
        // empty value, as GenerateExpr accepts null.
        Il2cvmValue condition = GenerateExpr(first, context);
        an_expr_node* second = first ? first->next : nullptr;
        Il2cvmValue then = GenerateExpr(second, context);
        Il2cvmValue otherwise = GenerateExpr(second ? second->next : nullptr, context);
        return b.Conditional(type, condition.Take(), then.Take(), otherwise.Take());
    }
    case kCall:
        return GenerateCall(expr, context);
    case kVirtualCall:
        return GenerateVirtualCall(expr, context);
    case kNotYet:
    case kOther:
    default:
        Il2cvmReport("GenerateOperation", "Expression operator kind NYI");
        return Il2cvmValue();
    }
}

Il2cvmValue Il2cvm::GenerateMemberSelection(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    an_expr_node* object = expr->variant.operation.operands;
    // The operand list is the object followed by a node naming the field. A field found here also
    // proves that object is not null, which the code below relies on.
    a_field* field = FieldOf(object ? object->next : nullptr);
    if (!field) {
        Il2cvmReport("GenerateOperation", "Member selection without a field");
        return Il2cvmValue();
    }
    PaType* member = PaTypeOf(field->type);
    auto offset = static_cast<int64_t>(field_byte_offset(field));
    // Taken from the operand as written, before a temporary's address is stripped, so it is the
    // class that address points to.
    PaType* structure = ContainingType(object);
    // The address of a temporary: the selection is made through the
    // temporary's own value.
    bool temporary = object->kind == enk_operation &&
                     object->variant.operation.op == eok_temporary_address;
    // For a temporary the address operator is left out and its operand is converted instead. What
    // is built next depends on that: a value selection reads the member, a temporary gives
    // MemberAddress on the value, and any other object gives pointer plus offset. A member at byte
    // 8 has offset 8 in all three.
    Il2cvmValue value =
        GenerateExpr(temporary ? object->variant.operation.operands : object, context);
    if (expr->variant.operation.op == eok_rvalue_field_select)
        return b.MemberValueThroughPointer(member, offset, structure, value.Take(),
                                           context.Scope());
    if (temporary)
        return b.MemberAddress(member, offset, structure, value.Take());
    return b.PointerPlusOffset(TypeOf(expr), offset, structure, value.Take());
}

Il2cvmValue Il2cvm::GenerateBitField(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    an_expr_node* object = expr->variant.operation.operands;
    a_field* field = FieldOf(object ? object->next : nullptr);
    if (!field) {
        Il2cvmReport("GenerateOperation", "Bit-field access without a field");
        return Il2cvmValue();
    }
    PaType* fieldType = PaTypeOf(field->type);
    // A bool bit field is accessed as the unsigned integer of its size.
    bool isBool = is_bool_type(field->type);
    if (isBool) {
        // The lookup can fail for a size without an integer type; the field then keeps its bool
        // type, and the rest of the method still works with it.
        PaIntegerType* same = PaIntegerType::SignedOfSize(fieldType->Size());
        PaType* unsignedSame = same ? same->UnsignedInteger() : nullptr;
        if (unsignedSame)
            fieldType = unsignedSame;
    }
    // The builder wants the bit position counted from the start of the container, while the front
    // end gives a byte offset and a bit within that byte. With the container at byte 4 and the
    // field at byte 5, bit 3, byteDifference is 1 and bitPosition is 8 * 1 + 3 = 11.
    auto unit = static_cast<int64_t>(field_container_offset(field));
    auto byteDifference = static_cast<int64_t>(field_byte_offset(field)) - unit;
    auto bitPosition = static_cast<uint16_t>(8 * byteDifference + field_bit_offset(field));
    auto width = static_cast<uint16_t>(field_bit_size(field));
    PaType* containing = ContainingType(object);
    Il2cvmValue value = GenerateExpr(object, context);
    int op = expr->variant.operation.op;
    // A destination is something to store into, so it is returned in the unsigned type for a bool
    // field. Only the two forms that read a value go on to the conversion back to bool below.
    if (op == eok_bit_field_select)
        return b.BitFieldDestination(fieldType, unit, bitPosition, 0, width, containing,
                                     value.Take(), context.Scope());
    Il2cvmValue bits = op == eok_bit_field_value_select
                           ? b.BitFieldOfValue(fieldType, unit, bitPosition, 0, width, containing,
                                               value.Take(), context.Scope())
                           : b.BitFieldRead(fieldType, unit, bitPosition, 0, width, containing,
                                            value.Take(), context.Scope());
    if (!isBool)
        return bits;
    // The bits were read as an unsigned integer, but the expression around the access expects the
    // field's declared type.
    return b.ConvertValue(bits.Take(), PaTypeOf(field->type), 0);
}

// The GNU built-ins that have no library function and are not folded by the
// front end: __builtin_expect (x, c) is x (c only guides GCC's code layout);
// __builtin_prefetch evaluates its arguments and does nothing else. Nothing
// for any other call.
std::optional<Il2cvmValue> Il2cvm::GenerateBuiltinCall(an_expr_node* expr, size_t count,
                                                      Il2cvmContext& context) {
    // Called by GenerateCall before any argument has been converted. An empty result therefore
    // leaves nothing behind, and the call goes on as an ordinary one.
    an_expr_node* callee = expr->variant.operation.operands;
    a_routine* routine = callee ? CalledRoutine(callee) : nullptr;
    uint8_t kind = routine ? routine_builtin_kind(routine) : 0;
    // The kind is checked against gnu_builtin_last before it indexes the name table. With count 0
    // there is no first argument to convert, so such a call is left to the ordinary path.
    if (kind == 0 || kind >= gnu_builtin_last || count == 0)
        return std::nullopt;
    const char* name = builtin_function_kind_names[kind];
    an_expr_node* first = callee->next;
    // Only the first argument is converted; the second leaves no trace in the tree. A call with
    // another number of arguments falls through to the ordinary call.
    if (std::strcmp(name, "__builtin_expect") == 0 && count == 2)
        return GenerateExpr(first, context);
    if (std::strcmp(name, "__builtin_prefetch") == 0) {
        GoBuilder& b = context.Builder();
        GoBuilderValue value = GenerateExpr(first, context).Take();
        // The arguments are chained to the left, so that they are evaluated in source order: for
        // arguments p, 0, 1 the tree is ((p, 0), 1). The chain is then converted to the type of
        // the call.
        for (an_expr_node* a = first->next; a; a = a->next)
            value = b.BinaryOperation(31, TypeOf(a), std::move(value), GenerateExpr(a, context).Take(),
                                      context.Scope());
        return Il2cvmValue(b.ConvertValue(std::move(value), TypeOf(expr), 0));
    }
    return std::nullopt;
}

// Looks only at a callee that is directly a routine address, not through commas. The answer is
// false on each path, so the report is the method's only effect.
bool Il2cvm::CheckDestructorOperator(an_expr_node* call) {
    an_expr_node* callee = call ? call->variant.operation.operands : nullptr;
    a_routine* routine = callee && callee->kind == enk_routine_address ? callee->variant.routine
                                                                       : nullptr;
    a_type* owner = routine ? RoutineClass(routine) : nullptr;
    if (owner && PaTypeOf(owner)->AsFixedPoint())
        MsConsole::Instance().ReportInternalError("Il2cvm - CheckDestructorOperator",
                                                  "FixedPoint type can't have a destructor");
    return false;
}

// Each return of nothing comes before an operand is converted. GenerateCall depends on this: it
// converts the same operands again for an ordinary call, and a conversion begun here would have
// listed their literals already.
std::optional<Il2cvmValue> Il2cvm::GenerateFixedPointMember(an_expr_node* expr,
                                                           Il2cvmContext& context) {
    an_expr_node* callee = expr->variant.operation.operands;
    if (!callee || callee->kind != enk_routine_address)
        return std::nullopt;
    a_routine* routine = callee->variant.routine;
    // In a member call the object pointer follows the callee, and the first written argument
    // follows the object.
    an_expr_node* object = callee->next;
    an_expr_node* argument = object ? object->next : nullptr;
    PaType* objectClass = object ? ContainingType(object) : nullptr;
    GoBuilder& b = context.Builder();
    switch (routine->special_kind) {
    case sfk_constructor: {
        // A constructor from one value stores the value, converted, into the
        // object; the call's value is the object pointer.
        a_type* owner = RoutineClass(routine);
        PaType* fixed = owner ? PaTypeOf(owner) : nullptr;
        // The short form applies only to exactly one argument and an object whose class is the
        // constructor's own, qualifiers aside. Other constructor calls stay ordinary calls.
        if (!fixed || !fixed->AsFixedPoint() || !argument || argument->next ||
            !objectClass || objectClass->Unqualified() != fixed->Unqualified())
            return std::nullopt;
        Il2cvmValue value = GenerateExpr(argument, context);
        PaType* type = value.Type();
        GoBuilderValue loaded = value.Take();
        // A pointer argument stands for the value it points to, so it is read through with code 3,
        // and the type becomes the pointed-to type before it is compared with the fixed-point
        // type.
        if (type && type->AsPointer()) {
            type = type->ReferencedType();
            loaded = b.UnaryOperation(3, type, std::move(loaded), context.Scope());
        }
        // Qualifiers are ignored, so a const value of the same fixed-point type is stored without
        // a conversion.
        if (type && type->Unqualified() != fixed->Unqualified())
            loaded = b.ConvertValue(std::move(loaded), fixed, 0);
        Il2cvmValue pointer = GenerateExpr(object, context);
        PaType* pointerType = pointer.Type();
        GoBuilderValue pointerValue = pointer.Take();
        // The pointer is needed twice, as the target of the store and as the value of the call,
        // and one tree cannot hang in two places. The copy has to be made now, because the store
        // takes the original.
        GoExprCvm* again = pointerValue.value ? pointerValue.value->Clone(b.Maker()) : nullptr;
        GoBuilderValue store =
            b.BinaryOperation(9, fixed, std::move(pointerValue), std::move(loaded), context.Scope());
        // For an object pointer p and the int argument 5 the tree stores 5, converted to the
        // fixed-point type, through p, and then yields the copy of p as the call's value.
        return Il2cvmValue(b.BinaryOperation(31, pointerType, std::move(store),
                                             GoBuilderValue(again), context.Scope()));
    }
    case sfk_destructor:
        // The check reports a destructor of a fixed-point class; for any other class the call goes
        // on to the ordinary path.
        CheckDestructorOperator(expr);
        return std::nullopt;
    case sfk_conversion: {
        // A conversion function of a fixed-point object reads its value.
        PaFunctionSymbolQor* symbol = PaAllSymbolsQor::Instance().Routine(routine);
        // A conversion function takes nothing but its object, so a further argument rules the
        // short form out, as does an object that is not of a fixed-point class.
        if (!symbol->HasAttribute0() || argument || !objectClass || !objectClass->AsFixedPoint())
            return std::nullopt;
        // The object is read through its pointer in its own fixed-point type, and that value is
        // converted to the type of the call, so no call is made.
        Il2cvmValue pointer = GenerateExpr(object, context);
        GoBuilderValue value =
            b.UnaryOperation(3, objectClass, pointer.Take(), context.Scope());
        return Il2cvmValue(b.ConvertValue(std::move(value), TypeOf(expr), 0));
    }
    default:
        return std::nullopt;
    }
}

Il2cvmValue Il2cvm::GenerateVirtualCall(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    an_expr_node* named = expr->variant.operation.operands;
    // The named routine must be a direct routine address, as its virtual index selects the table
    // entry.
    a_routine* routine = named && named->kind == enk_routine_address ? named->variant.routine
                                                                     : nullptr;
    if (!routine) {
        Il2cvmReport("GenerateOperation", "Virtual call without a routine");
        return Il2cvmValue();
    }
    // Entry 0 of a table holds the type information when there is any.
    int32_t index = routine_virtual_index(routine);
    // The front end's index leaves entry 0 for the type information. Without that entry the table
    // is one shorter at the front: index 3 is slot 3 with type information and slot 2 without.
    int32_t slot = rtti_enabled ? index : index - 1;
    an_expr_node* object = named->next;
    int64_t tableOffset = 0;
    PaType* objectType = object ? TypeOf(object) : nullptr;
    PaType* pointee = objectType && objectType->AsPointer() ? objectType->ReferencedType() : nullptr;
    // Typedefs are stripped first, since class_struct_union may be read only for a real class
    // type. If the object is no pointer to a class, or the class has no extra information, the
    // table offset stays 0.
    a_type* classType = pointee ? skip_typerefs(pointee->IlType()) : nullptr;
    if (classType && is_class_kind_type(classType) &&
        classType->variant.class_struct_union.extra_info)
        tableOffset = static_cast<int64_t>(class_vptr_offset(classType));
    size_t count = 0;
    for (an_expr_node* a = object; a; a = a->next)
        ++count;
    // The object pointer is counted and passed as the first argument. The count comes from the
    // same list that fills the arguments, so the two must keep walking it alike.
    GoBuilderArguments arguments(count);
    for (an_expr_node* a = object; a; a = a->next)
        GoBuilder::AddArgument(arguments, GenerateExpr(a, context).Take());
    return b.VirtualCall(ExprRange(expr), PaAllSymbolsQor::Instance().Routine(routine),
                         TypeOf(expr), tableOffset, 0, slot, arguments, context.Scope());
}

Il2cvmValue Il2cvm::GenerateForwardingCall(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    a_routine* target = context.routine ? routine_forwarding_target(context.routine) : nullptr;
    if (!target) {
        Il2cvmReport("GenerateExpr", "Forwarding call without a target");
        return Il2cvmValue();
    }
    // An override with a covariant return has its body generated under its companion, so the call
    // goes to that routine; for other targets CompanionRoutine answers the target itself. The
    // forwarding node lists no arguments, so none are converted here.
    PaFunctionSymbolQor* callee = PaAllSymbolsQor::Instance().Routine(CompanionRoutine(target));
    GoBuilderValue address = b.FunctionAddress(callee, callee->Type()->PointerTo());
    return b.ForwardingCall(TypeOf(expr), std::move(address), context.Scope());
}

Il2cvmValue Il2cvm::GenerateCall(an_expr_node* expr, Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    an_expr_node* callee = expr->variant.operation.operands;
    // The special forms are tried first, while no operand has been converted yet. A null callee
    // passes through both tries and ends below as an indirect call with an empty callee value.
    if (std::optional<Il2cvmValue> member = GenerateFixedPointMember(expr, context))
        return std::move(*member);
    size_t count = 0;
    for (an_expr_node* a = callee ? callee->next : nullptr; a; a = a->next)
        ++count;
    if (std::optional<Il2cvmValue> expanded = GenerateBuiltinCall(expr, count, context))
        return std::move(*expanded);
    GoBuilderArguments arguments(count);
    // A pointer argument whose value is a byte address where the parameter is
    // a word pointer (the address of an automatic int, also through a comma or
    // a conditional) is converted to the parameter's representation; an
    // argument without a parameter (unprototyped, or one of the variable
    // arguments) to that of the argument's own type.
    PaType* calleeType = callee ? TypeOf(callee) : nullptr;
    // The callee is usually an address, so the function type is behind a pointer. If no function
    // type is found, calleeType becomes null and each argument is matched to its own type.
    if (calleeType && calleeType->AsPointer())
        calleeType = calleeType->ReferencedType();
    if (calleeType && !calleeType->AsFunction())
        calleeType = nullptr;
    unsigned index = 0;
    for (an_expr_node* a = callee ? callee->next : nullptr; a; a = a->next, ++index) {
        // The index runs beside the argument list. With one declared parameter and three
        // arguments, argument 0 takes the parameter's type, and arguments 1 and 2 take their own.
        PaType* parameter = calleeType && index < calleeType->ParamCount()
                                ? calleeType->ParamType(index)
                                : TypeOf(a);
        Il2cvmValue value = GenerateExpr(a, context);
        GoBuilder::AddArgument(arguments, b.ConvertPointerKind(value.Take(), parameter));
    }
    DiSourceRange range = ExprRange(expr);
    PaType* result = TypeOf(expr);
    // The whole callee expression is converted, also for a direct call. The left sides of commas,
    // which CalledRoutine only steps over, are thereby kept in the tree.
    Il2cvmValue calleeValue = GenerateExpr(callee, context);
    a_routine* routine = CalledRoutine(callee);
    if (!routine)
        return b.IndirectCall(range, result, calleeValue.Take(), arguments, context.Scope());
    // A call the compiler made has no call point of its own.
    if (expr->variant.operation.operation_flags & eof_implicit)
        return b.DirectCallWithoutCallPoint(result, calleeValue.Take(), arguments,
                                            context.Scope());
    // Here the routine is known and the call was written in the source, so both the symbol and the
    // source range go with the call.
    return b.DirectCall(range, PaAllSymbolsQor::Instance().Routine(routine), result,
                        calleeValue.Take(), arguments, context.Scope());
}
