// The conversion of constants used in expressions (target values, addresses
// of routines, variables and constant objects, literal objects) and of
// initialization statements.

#include "parser/Il2cvm.h"

#include "optimizer/SsValue.h"
#include "parser/qor/folding.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "parser/vyr_fp.h"
#include "util/GeCheck.h"

// Each path yields a value the builder made, or ends in an internal error. The type may be null:
// an integer or float constant then has no scalar type and reaches the report at the end, while an
// address constant is returned in the type it was built with.
Il2cvmValue Il2cvm::GenerateConstant(a_constant* constant, Il2cvmContext& context) {
    CollectLiterals(constant, context.literals);
    GoBuilder& b = context.Builder();
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    PaType* type = constant->type ? PaTypeOf(constant->type) : nullptr;
    // Only scalar types have a target representation.
    auto scalarOf = [type] { return type && type->AsScalar() ? type->SsType() : nullptr; };
    switch (constant->kind) {
    case ck_integer: {
        // Leaving the switch with a break, here and for floats, leads to the "Unexpected constant
        // kind" report, so a constant of non-scalar type is rejected rather than given a made-up
        // value.
        const SsAbstractType* scalar = scalarOf();
        if (!scalar)
            break;
        return b.MakeConstantValue(SsValue::FromText(scalar, integer_constant_text(constant)),
                                   type);
    }
    case ck_string:
    case ck_aggregate: {
        PaVariableSymbolQor* literal = symbols.Constant(constant);
        // The literal itself is listed here because the expression loads it as a variable, so it
        // has to be registered as a data object. Listing it twice does no harm: RegisterLiterals
        // skips those already in the set.
        context.literals.push_back(literal);
        return b.VariableLoad(literal, type, context.Scope());
    }
    case ck_float: {
        const SsAbstractType* scalar = scalarOf();
        if (!scalar)
            break;
        SsValue value = vyr_fp_to_ss_value(&constant->variant.float_value);
        // The value comes out in the type of its stored form, so it is converted when the
        // constant's scalar type is another one.
        if (value.Type() != scalar)
            value = value.ConvertTo(scalar);
        return b.MakeConstantValue(value, type);
    }
    case ck_address: {
        auto& address = constant->variant.address;
        Il2cvmValue value;
        switch (address.kind) {
        case abk_routine: {
            PaFunctionSymbol* routine = symbols.Routine(address.routine);
            value = b.FunctionAddress(routine, routine->Type()->PointerTo());
            break;
        }
        case abk_variable: {
            PaVariableSymbolQor* variable = symbols.Variable(address.variable);
            value = b.VariableAddress(variable, variable->Type()->PointerTo());
            break;
        }
        case abk_constant:
        case abk_segment: {
            // An abk_constant address names another constant, whose object is used; for
            // abk_segment the object is that of the address constant itself.
            PaVariableSymbolQor* object =
                symbols.Constant(address.kind == abk_constant ? address.constant : constant);
            value = b.VariableAddress(object, object->Type()->PointerTo());
            break;
        }
        case abk_label:
            // The label's number, made a pointer below.
            value = b.MakeIntConstant(Il2cvmLabelNumber(address.label), Il2cvmLabelNumberType());
            break;
        default:
            Il2cvmReport("GenerateConstant", "Unexpected address constant kind");
            return Il2cvmValue();
        }
        // Each case above typed the address by what it points to. The conversion comes before the
        // offset is added, so the addition below works in the constant's own type.
        if (type && value.Type() && !value.Type()->IsIdentical(type))
            value = b.ConvertValue(value.Take(), type, 0);
        if (address.offset == 0 || !type)
            return value;
        // An address held as an integer gets its offset by plain integer addition: offset 8 adds
        // the constant 8 in that same type.
        if (type->AsInteger())
            return b.BinaryOperation(1, type, value.Take(), b.MakeIntConstant(address.offset, type),
                                     context.Scope());
        PaType* target = type->AsPointer() ? type->ReferencedType() : nullptr;
        // The type is neither null nor an integer here, so it has to be a pointer. A function
        // address passes only with offset 0, which has returned above.
        GeCheck(type->AsPointer() != nullptr, "Constant address and result not pointer or integer");
        GeCheck(!target || !target->AsFunction(), "Constant address to function + offset not allowed");
        return b.PointerPlusOffset(type, address.offset, value.Take());
    }
    default:
        break;
    }
    Il2cvmReport("GenerateConstant", "Unexpected constant kind");
    return Il2cvmValue();
}

Il2cvmStatements Il2cvm::GenerateInit(a_dynamic_init* init, const DiSourceRange& range,
                                      Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    Il2cvmValue value;
    // A null init counts as dik_none and so ends in the internal error, before init is
    // dereferenced below.
    switch (init ? init->kind : dik_none) {
    case dik_constant:
        value = GenerateConstant(init->operand.constant, context);
        break;
    case dik_expression:
        value = GenerateExpr(init->operand.expr, context);
        break;
    default:
        Il2cvmReport("GenerateInit", "Unexpected dynamic initialization kind");
        return Il2cvmStatements();
    }
    PaVariableSymbolQor* variable = PaAllSymbolsQor::Instance().Variable(init->variable);
    PaType* type = variable->Type();
    // The target is a pointer to the unqualified type, so that a const variable can be given its
    // initial value. Operator code 9 stores the converted operand through it, and the store
    // becomes an expression statement at the given range.
    GoBuilderValue target = b.VariableAddress(variable, type->PointerToUnqualified());
    return b.ExpressionStatement(
        b.BinaryOperation(9, type, std::move(target), value.Take(), context.Scope()), range);
}
