// Operands of entities and their value conversions: variables as lvalues,
// loading values (with what is known at compile time), arrays and string
// literals decaying to pointers, subscripts one past the end, casts.

#include "frontend/operand_fixture.h"

namespace {

class OperandConversionTest : public OperandTest {
protected:
    // The string literal "ab" as an operand.
    static an_operand StringLiteral() {
        a_constant literal;
        clear_constant(&literal, ck_string);
        static char text[] = "ab";
        literal.variant.string.value = text;
        literal.variant.string.length = 3;
        literal.type = get_string_literal_type(3, 0);
        an_operand operand;
        make_string_literal_operand(&literal, &operand);
        return operand;
    }

    // The lvalue of element index of the array operand, made as the
    // subscript operator makes it.
    static an_operand Element(an_operand array, int64_t index) {
        array_to_pointer(&array);
        an_operand subscript = IntOperand(index);
        an_operand address;
        a_source_position position{1, 1};
        binary_operation_on_operands(75, &array, &subscript, array.type, &address, &position);
        operand_to_pointed_to_lvalue(&address);
        return address;
    }
};

TEST_F(OperandConversionTest, FileScopeVariablesAreConstantsLocalOnesExpressions) {
    an_operand global = VariableOperand(StaticVariable(Int()));
    EXPECT_EQ(global.kind, ok_constant);
    EXPECT_EQ(global.value_kind, vk_lvalue);
    EXPECT_EQ(global.variant.constant.kind, ck_address);
    an_operand local = VariableOperand(LocalVariable(Int()));
    EXPECT_EQ(local.kind, ok_expression);
    EXPECT_EQ(local.value_kind, vk_lvalue);
    EXPECT_EQ(local.variant.expr->kind, enk_variable_address);
    EXPECT_EQ(local.type, Int());
}

TEST_F(OperandConversionTest, LoadingAVariableGivesAnUnqualifiedRvalue) {
    an_operand local = VariableOperand(LocalVariable(Const(Int())));
    conv_lvalue_to_rvalue(&local);
    EXPECT_EQ(local.value_kind, vk_rvalue);
    ASSERT_EQ(local.kind, ok_expression);
    EXPECT_EQ(local.variant.expr->kind, enk_variable);
    EXPECT_EQ(local.type, Int());
    an_operand global = VariableOperand(StaticVariable(Int()));
    conv_lvalue_to_rvalue(&global);
    EXPECT_EQ(global.kind, ok_expression);
    EXPECT_EQ(global.variant.expr->kind, enk_variable);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(OperandConversionTest, ConstVariablesFoldOnlyInCPlusPlus) {
    a_variable* n = StaticVariable(Const(Int()), "n");
    a_constant* five = alloc_file_scope_constant(ck_integer);
    set_integer_constant(five, 5, 0, ik_int);
    n->init_kind = 1;
    n->initializer.constant = five;

    Context(esk_integral_constant);
    an_operand in_c = VariableOperand(n);
    conv_lvalue_to_rvalue(&in_c);
    EXPECT_EQ(in_c.kind, ok_error);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz028"});

    language_dialect = ld_cplusplus;
    an_operand in_cplusplus = VariableOperand(n);
    conv_lvalue_to_rvalue(&in_cplusplus);
    ASSERT_EQ(in_cplusplus.kind, ok_constant);
    EXPECT_EQ(in_cplusplus.variant.constant.variant.integer_value, 5u);
    EXPECT_EQ(in_cplusplus.type, Int());
    EXPECT_TRUE(Tags().empty());
}

TEST_F(OperandConversionTest, AnIncompleteLvalueCannotBeLoaded) {
    an_operand s = VariableOperand(StaticVariable(Struct(nullptr, FALSE)));
    conv_lvalue_to_rvalue(&s);
    EXPECT_EQ(s.kind, ok_error);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz070"});
}

TEST_F(OperandConversionTest, StringLiteralsDecayAndKeepTheirMark) {
    an_operand literal = StringLiteral();
    EXPECT_EQ(literal.value_kind, vk_lvalue);
    EXPECT_TRUE(literal.is_string_literal);
    EXPECT_TRUE(is_array_type(literal.type));
    array_to_pointer(&literal);
    EXPECT_EQ(literal.value_kind, vk_rvalue);
    EXPECT_TRUE(literal.is_string_literal);
    EXPECT_TRUE(identical_types(literal.type, Pointer(Int(ik_char))));
    cast_operand(Pointer(Int(ik_char)), &literal, FALSE, FALSE, FALSE, FALSE);
    EXPECT_FALSE(literal.is_string_literal);
}

TEST_F(OperandConversionTest, CharactersOfStringLiteralsAreFetchedInConstantContexts) {
    Context(esk_constant);
    an_operand b = Element(StringLiteral(), 1);
    conv_lvalue_to_rvalue(&b);
    ASSERT_EQ(b.kind, ok_constant);
    EXPECT_EQ(b.variant.constant.variant.integer_value, uint64_t('b'));
    EXPECT_TRUE(Tags().empty());

    // The terminating zero is the last element; past it nothing is fetched.
    an_operand past = Element(StringLiteral(), 3);
    conv_lvalue_to_rvalue(&past);
    EXPECT_EQ(past.kind, ok_error);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"Pz175", "Pz028"}));

    strict_mode = TRUE;
    an_operand strict = Element(StringLiteral(), 1);
    conv_lvalue_to_rvalue(&strict);
    EXPECT_EQ(strict.kind, ok_error);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz028"});
}

TEST_F(OperandConversionTest, ArrayAdjustmentsControlledByTheFlags) {
    an_operand kept = VariableOperand(LocalVariable(Array(Int(), 4)));
    apply_standard_operand_conversions(&kept, asoc_no_array_to_pointer | asoc_no_lvalue_to_rvalue);
    EXPECT_EQ(kept.value_kind, vk_lvalue);
    EXPECT_TRUE(is_array_type(kept.type));
    an_operand decayed = VariableOperand(LocalVariable(Array(Int(), 4)));
    apply_standard_operand_conversions(&decayed, 0);
    EXPECT_EQ(decayed.value_kind, vk_rvalue);
    EXPECT_TRUE(identical_types(decayed.type, Pointer(Int())));
}

TEST_F(OperandConversionTest, TheElementPastTheEndWarnsWhenUsedNotWhenAddressed) {
    a_variable* a = LocalVariable(Array(Int(), 4));
    an_operand address = Element(VariableOperand(a), 4);
    EXPECT_TRUE(Tags().empty());
    conv_lvalue_to_rvalue(&address);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz175"});

    an_operand beyond = Element(VariableOperand(a), 5);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz175"});
    an_operand last = Element(VariableOperand(a), 3);
    conv_lvalue_to_rvalue(&last);
    an_operand negative = Element(VariableOperand(a), -1);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz175"});
    (void)beyond;
    (void)negative;
}

TEST_F(OperandConversionTest, FunctionsDecayToPointers) {
    a_routine* routine = alloc_routine();
    a_type* routine_type = alloc_type(tk_routine);
    routine_type->variant.routine.return_type = Int();
    routine->type = routine_type;
    an_operand designator;
    init_operand(ok_constant, &designator);
    set_routine_address_constant(routine, &designator.variant.constant, FALSE);
    designator.type = routine_type;
    designator.value_kind = vk_function;
    apply_standard_operand_conversions(&designator, 0);
    EXPECT_EQ(designator.value_kind, vk_rvalue);
    EXPECT_TRUE(identical_types(designator.type, Pointer(routine_type)));
}

TEST_F(OperandConversionTest, ExplicitCastsFoldConstants) {
    an_operand value = IntOperand(300);
    cast_operand(Int(ik_unsigned_char), &value, FALSE, FALSE, FALSE, FALSE);
    ASSERT_EQ(value.kind, ok_constant);
    EXPECT_EQ(value.variant.constant.variant.integer_value, 44u);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(OperandConversionTest, RedundantExplicitCastsUnderMisraRule44) {
    misra_enabled_rules.Add(44);
    a_source_position position{1, 1};
    an_expr_node* implicit = make_variable_node(StaticVariable(Int()));
    cast_node(&implicit, Int(), FALSE, TRUE, FALSE, FALSE, &position);
    EXPECT_TRUE(Tags().empty());
    an_expr_node* explicit_cast = make_variable_node(StaticVariable(Int()));
    cast_node(&explicit_cast, Int(), FALSE, FALSE, FALSE, FALSE, &position);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pm037"});
    EXPECT_EQ(explicit_cast->kind, enk_variable);
}

TEST_F(OperandConversionTest, CastsToBoolAndOtherTypesMakeTheirNodes) {
    a_source_position position{1, 1};
    an_expr_node* to_long = make_variable_node(StaticVariable(Int()));
    cast_node(&to_long, Int(ik_long), FALSE, TRUE, FALSE, FALSE, &position);
    ASSERT_EQ(to_long->kind, enk_operation);
    EXPECT_EQ(to_long->variant.operation.op, eok_cast);
    EXPECT_TRUE(to_long->variant.operation.operation_flags & eof_implicit);
    an_expr_node* to_bool = make_variable_node(StaticVariable(Int()));
    cast_node(&to_bool, get_bool_type(), FALSE, FALSE, FALSE, FALSE, &position);
    EXPECT_EQ(to_bool->variant.operation.op, eok_bool_conversion);
    EXPECT_FALSE(to_bool->variant.operation.operation_flags & eof_implicit);
}

TEST_F(OperandConversionTest, MixedSignednessComparisonsFollowTheUsualConversions) {
    Context(esk_integral_constant);
    struct Case {
        int64_t left;
        an_integer_kind left_kind;
        int64_t right;
        an_integer_kind right_kind;
        uint64_t result;
        std::vector<std::string> tags;
    } cases[] = {
        // -1 < 1u: -1 becomes 65535, with a warning.
        {-1, ik_int, 1, ik_unsigned_int, 0, {"Pz068"}},
        // -1L < 1u: long holds every unsigned int.
        {-1, ik_long, 1, ik_unsigned_int, 1, {}},
        {-1, ik_int, 1, ik_int, 1, {}},
    };
    for (const Case& c : cases) {
        an_operand left = IntOperand(c.left, c.left_kind);
        an_operand right = IntOperand(c.right, c.right_kind);
        a_type* type = usual_arithmetic_conversion_type_of_operands(&left, &right);
        convert_operands_to_type(type, &left, &right);
        an_operand result;
        a_source_position position{1, 1};
        binary_operation_on_operands(which_binary_operator("<", type), &left, &right,
                                     boolean_result_type(), &result, &position);
        ASSERT_EQ(result.kind, ok_constant);
        EXPECT_EQ(result.variant.constant.variant.integer_value, c.result) << c.left;
        EXPECT_EQ(Tags(), c.tags) << c.left;
    }
}

TEST_F(OperandConversionTest, DefaultPromotionsUnderMisraRule77) {
    misra_enabled_rules.Add(77);
    an_operand c = VariableOperand(StaticVariable(Int(ik_char)));
    apply_default_argument_promotions(&c, FALSE);
    EXPECT_EQ(c.type, Int());
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pm072"});
    an_operand one = IntOperand(1);
    apply_default_argument_promotions(&one, FALSE);
    EXPECT_TRUE(Tags().empty());
    an_operand f = VariableOperand(StaticVariable(get_float_type(fk_float)));
    apply_default_argument_promotions(&f, FALSE);
    EXPECT_EQ(f.type, get_float_type(fk_double));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pm072"});
}

TEST_F(OperandConversionTest, OperationsInConstantContexts) {
    Context(esk_integral_constant);
    a_source_position position{1, 1};
    an_operand two = IntOperand(2);
    an_operand three = IntOperand(3);
    an_operand sum;
    binary_operation_on_operands(28, &two, &three, Int(), &sum, &position);
    ASSERT_EQ(sum.kind, ok_constant);
    EXPECT_EQ(sum.variant.constant.variant.integer_value, 5u);

    an_operand variable = VariableOperand(LocalVariable(Int()));
    Context(esk_normal);
    conv_lvalue_to_rvalue(&variable);
    Context(esk_integral_constant);
    an_operand refused;
    binary_operation_on_operands(28, &two, &variable, Int(), &refused, &position);
    EXPECT_EQ(refused.kind, ok_error);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz028"});
}

TEST_F(OperandConversionTest, PointerArithmeticUnderMisraRule101) {
    misra_enabled_rules.Add(101);
    a_source_position position{1, 1};
    an_operand pointer = VariableOperand(LocalVariable(Pointer(Int())));
    conv_lvalue_to_rvalue(&pointer);
    an_operand one = IntOperand(1);
    an_operand sum;
    binary_operation_on_operands(54, &pointer, &one, pointer.type, &sum, &position);
    EXPECT_EQ(sum.kind, ok_expression);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pm088"});
}

TEST_F(OperandConversionTest, AConstantConditionChoosesItsOperand) {
    Context(esk_constant);
    an_operand condition = IntOperand(1);
    an_operand then_operand = IntOperand(7);
    an_operand else_operand = IntOperand(9);
    an_operand result;
    conditional_operation_on_operands(&condition, &then_operand, &else_operand, Int(), FALSE,
                                      &result);
    ASSERT_EQ(result.kind, ok_constant);
    EXPECT_EQ(result.variant.constant.variant.integer_value, 7u);
}

} // namespace
