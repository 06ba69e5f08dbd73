// The usual arithmetic conversions and bit-field promotion over the MAXQ
// sizes (16-bit int, 32-bit long), the IL operator of a token at an operand
// class, the operators of operator-function names, and composite pointer
// types.

#include "frontend/operand_fixture.h"

namespace {

class ArithConversionTest : public OperandTest {};

TEST_F(ArithConversionTest, UsualArithmeticConversionsFollowTheTargetSizes) {
    struct Case {
        an_integer_kind a, b;
        uint64_t sizeof_long;
        an_integer_kind result;
    } cases[] = {
        {ik_char, ik_char, 4, ik_int},
        {ik_short, ik_unsigned_char, 4, ik_int},
        // unsigned short promotes to unsigned int where int is 16 bits.
        {ik_unsigned_short, ik_int, 4, ik_unsigned_int},
        {ik_int, ik_unsigned_int, 4, ik_unsigned_int},
        // long holds every unsigned int value only when it is wider.
        {ik_long, ik_unsigned_int, 4, ik_long},
        {ik_unsigned_int, ik_long, 2, ik_unsigned_long},
        {ik_long, ik_unsigned_long, 4, ik_unsigned_long},
        // No long long of its own: it has long's size.
        {ik_long_long, ik_unsigned_long, 4, ik_unsigned_long_long},
        {ik_long_long, ik_long, 4, ik_long_long},
    };
    for (const Case& c : cases) {
        // The size of long is set for each row because it changes the outcome. At 4 bytes long
        // reaches past 65535 and wins over unsigned int; at 2 bytes it stops at 32767, so the same
        // pair becomes unsigned long.
        targ_sizeof_long = c.sizeof_long;
        a_type* result = usual_arithmetic_conversion_type(Int(c.a), Int(c.b));
        // Guards the next line, which reads the integer member of the type's variant.
        ASSERT_EQ(result->kind, tk_integer);
        EXPECT_EQ(result->variant.integer.int_kind, c.result) << int(c.a) << " " << int(c.b);
    }
}

// The results are compared by address, so the function must hand back the shared type node and not
// an equal copy. An integer operand does not widen the result: long with float stays float.
TEST_F(ArithConversionTest, FloatingOperandsGiveTheWiderKind) {
    a_type* f = get_float_type(fk_float);
    a_type* d = get_float_type(fk_double);
    a_type* ld = get_float_type(fk_long_double);
    EXPECT_EQ(usual_arithmetic_conversion_type(f, d), d);
    EXPECT_EQ(usual_arithmetic_conversion_type(Int(ik_long), f), f);
    EXPECT_EQ(usual_arithmetic_conversion_type(ld, f), ld);
    // A real and an imaginary operand together need both parts, so the result is complex. Two
    // imaginary operands stay imaginary and take the wider kind, here double.
    EXPECT_EQ(usual_arithmetic_conversion_type(f, get_imaginary_type(fk_float)),
              get_complex_type(fk_float));
    EXPECT_EQ(usual_arithmetic_conversion_type(get_imaginary_type(fk_float),
                                               get_imaginary_type(fk_double)),
              get_imaginary_type(fk_double));
    // An erroneous operand makes the result erroneous, which lets callers go on without a second
    // type to choose.
    EXPECT_EQ(usual_arithmetic_conversion_type(get_error_type(), f), get_error_type());
}

// The const unsigned char promotes to int, and int with unsigned int gives unsigned int. Comparing
// by address also shows that no const is left on the result.
TEST_F(ArithConversionTest, TheOperandsLoseQualifiersBeforePromotion) {
    a_variable* v = StaticVariable(Const(Int(ik_unsigned_char)));
    an_operand left = VariableOperand(v);
    an_operand right = IntOperand(1, ik_unsigned_int);
    a_type* result = usual_arithmetic_conversion_type_of_operands(&left, &right);
    EXPECT_EQ(result, Int(ik_unsigned_int));
}

// A bit-field selection over a field of the type and width.
an_expr_node* BitFieldSelection(a_type* type, uint8_t width) {
    // The node mirrors a member selection: the operands are a chain of the object followed by a
    // field node. The width is stored in the field alone, so the promotion has to reach it through
    // that second operand.
    a_field* field = alloc_field();
    field->type = type;
    field->flags |= ff_bit_field;
    field_bit_width(field) = width;
    // An error node is enough as the object, since the tests vary just the type and width of the
    // field.
    an_expr_node* object = make_error_node();
    an_expr_node* field_node = alloc_expr_node(enk_field);
    field_node->type = type;
    field_node->variant.field = field;
    // The operator node is given the head of the chain, so the field must hang on the object's
    // next link to be an operand at all.
    object->next = field_node;
    return make_operator_node(110, type, object);
}

TEST_F(ArithConversionTest, BitFieldsPromoteByWidth) {
    // Without long long the 32-bit long is the widest kind, which bounds the rows below.
    targ_has_long_long = FALSE;
    struct Case {
        an_integer_kind declared;
        uint8_t width;
        an_integer_kind promoted;
    } cases[] = {
        {ik_unsigned_int, 16, ik_unsigned_int},
        {ik_unsigned_int, 15, ik_int},
        {ik_int, 16, ik_int},
        {ik_unsigned_long, 17, ik_long},
        {ik_unsigned_long, 32, ik_unsigned_long},
        {ik_long, 20, ik_long},
        {ik_unsigned_char, 3, ik_int},
    };
    // The width decides, not the declared type. Fifteen unsigned bits reach 32767 and fit int,
    // sixteen reach 65535 and need unsigned int. Seventeen bits of unsigned long exceed unsigned
    // int but fit long, and only the full 32 keep unsigned long.
    for (const Case& c : cases) {
        an_expr_node* node = BitFieldSelection(Int(c.declared), c.width);
        a_type* promoted = type_after_bit_field_integral_promotion(node->type, node);
        EXPECT_EQ(skip_typerefs(promoted)->variant.integer.int_kind, c.promoted)
            << int(c.declared) << ":" << int(c.width);
    }
}

TEST_F(ArithConversionTest, BitFieldsWiderThanTheWidestKindAreRefused) {
    // One bit more than the 32 of long, so no kind can hold the value and the function stops with
    // an internal error instead of truncating.
    an_expr_node* node = BitFieldSelection(Int(ik_unsigned_long), 33);
    ExpectInternalError([&] { type_after_bit_field_integral_promotion(node->type, node); },
                        "type_after_bit_field_integral_promotion: bit-field too big");
}

// The expected operator differs by operand class, since integer, floating and pointer values are
// each compared by their own operator.
TEST_F(ArithConversionTest, ControllingValuesAreComparedWithZeroInTheirClass) {
    struct Case {
        a_type* type;
        an_expr_operator_kind compare;
    } cases[] = {
        {Int(ik_char), 33},
        {get_float_type(fk_double), 46},
        {Pointer(Int()), 78},
    };
    for (const Case& c : cases) {
        an_expr_node* value = make_variable_node(StaticVariable(c.type));
        an_expr_node* result = promote_integral_node(value);
        // Guards the reads of the operation variant that follow.
        ASSERT_EQ(result->kind, enk_operation);
        EXPECT_EQ(result->variant.operation.op, c.compare);
        // The comparison yields int in C whatever was compared, so the double and pointer rows
        // expect int too.
        EXPECT_EQ(result->type, Int());
        EXPECT_TRUE(result->variant.operation.operation_flags & eof_implicit);
    }
    // A char is promoted to int before the comparison.
    an_expr_node* char_value = make_variable_node(StaticVariable(Int(ik_char)));
    an_expr_node* compare = promote_integral_node(char_value);
    EXPECT_EQ(compare->variant.operation.operands->type, Int());
    // A comparison is a truth value already.
    an_expr_node* comparison = make_operator_node(32, Int(), make_error_node());
    // The same node must come back; wrapping it again would compare a truth value with zero a
    // second time.
    EXPECT_EQ(promote_integral_node(comparison), comparison);
}

// One token maps to different operators depending on the class of the type: "*" is 30 for int and
// 68 for an imaginary type. An error type gives eok_error, so a bad operand does not end in an
// internal error here.
TEST_F(ArithConversionTest, OperatorKindsByTokenAndOperandClass) {
    struct Case {
        const char* token;
        a_type* type;
        an_expr_operator_kind op;
    } cases[] = {
        {"*", Int(), 30},
        {"*", get_imaginary_type(fk_float), 68},
        {"/", get_complex_type(fk_double), 60},
        {"+", Pointer(Int()), 54},
        {"-", Pointer(Int()), 55},
        {"<", Pointer(Int()), 80},
        {">=", get_float_type(fk_float), 49},
        {"!=", make_ptr_to_member_type(Int(), Struct(Int())), 86},
        {"=", Struct(Int()), 87},
        {"|=", Int(ik_long), 104},
        {">?", Pointer(Int()), 84},
        {"==", get_error_type(), eok_error},
    };
    for (const Case& c : cases)
        EXPECT_EQ(which_binary_operator(c.token, c.type), c.op) << c.token;
}

// Two failures are told apart: a known class that lacks the operator, such as "%" on float, and a
// type such as void that belongs to no operand class. The second lambda captures because Struct is
// a member of the fixture.
TEST_F(ArithConversionTest, OperatorsWithoutAFormForTheClassAreInternalErrors) {
    ExpectInternalError([] { which_binary_operator("%", get_float_type(fk_float)); },
                        "which_binary_operator: bad float operator");
    ExpectInternalError([&] { which_binary_operator("+", Struct(Int())); },
                        "which_binary_operator: bad struct operator");
    ExpectInternalError([] { which_binary_operator("*", get_void_type()); },
                        "which_binary_operator: bad type");
}

// The flag separates the unary and binary meaning of one name kind: 6 gives 137 as unary and 143
// as binary. A kind with no unary form, such as 15, trips the assertion.
TEST_F(ArithConversionTest, OperatorFunctionNamesGiveTheGenericOperators) {
    EXPECT_EQ(operator_for_operator_name(6, TRUE), 137);  // unary minus
    EXPECT_EQ(operator_for_operator_name(11, TRUE), 159); // address of
    EXPECT_EQ(operator_for_operator_name(6, FALSE), 143); // binary minus
    EXPECT_EQ(operator_for_operator_name(30, FALSE), 146);
    EXPECT_EQ(operator_for_operator_name(42, FALSE), 106);
    ExpectInternalError([] { operator_for_operator_name(15, TRUE); },
                        "assertion failed: operator_for_operator_name: bad unary opname kind");
}

TEST_F(ArithConversionTest, TheBooleanResultType) {
    EXPECT_EQ(boolean_result_type(), Int());
    Context(esk_pp_expression);
    EXPECT_EQ(boolean_result_type(), Int(ik_long));
    // Set last, on top of the preprocessing context, to show that a bool keyword takes precedence
    // over the long used there.
    bool_is_keyword_type = TRUE;
    EXPECT_EQ(boolean_result_type(), get_bool_type());
}

TEST_F(ArithConversionTest, AVoidPointerWinsInTheSameMemory) {
    a_type* int_pointer = Pointer(Int());
    a_type* void_pointer = Pointer(get_void_type());
    an_operand left = VariableOperand(StaticVariable(int_pointer));
    an_operand right = VariableOperand(StaticVariable(void_pointer));
    // A variable operand starts as an lvalue; both are turned into pointer values first, as the
    // composite type is formed from values.
    conv_lvalue_to_rvalue(&left);
    conv_lvalue_to_rvalue(&right);
    a_source_position position{1, 1};
    a_type* result = nullptr;
    EXPECT_TRUE(
        composite_pointer_type(&left, &right, &position, FALSE, FALSE, TRUE, TRUE, &result));
    EXPECT_EQ(result, void_pointer);
    // Must stay empty here, because the tags checked after the second call would otherwise include
    // this one.
    EXPECT_TRUE(Tags().empty());
    // Where incomplete pointed-to types are not allowed (relational
    // comparisons), void counts as one.
    EXPECT_TRUE(
        composite_pointer_type(&left, &right, &position, FALSE, FALSE, FALSE, FALSE, &result));
    // The second call reports the pair but still returns TRUE, so a message alone does not mean
    // the types are incompatible.
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz042"});
}

TEST_F(ArithConversionTest, UnrelatedPointersAreIncompatible) {
    an_operand left = VariableOperand(StaticVariable(Pointer(Int())));
    an_operand right = VariableOperand(StaticVariable(Pointer(get_float_type(fk_double))));
    conv_lvalue_to_rvalue(&left);
    conv_lvalue_to_rvalue(&right);
    // The dialect is switched to C++ before the call. There the unrelated pair returns FALSE as
    // well as being reported, unlike the void pointer above.
    language_dialect = ld_cplusplus;
    a_source_position position{1, 1};
    a_type* result = nullptr;
    EXPECT_FALSE(
        composite_pointer_type(&left, &right, &position, FALSE, FALSE, FALSE, FALSE, &result));
    // On failure the result is still written, as the error type, so a caller never sees the
    // initial null.
    EXPECT_EQ(result, get_error_type());
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz042"});
}

TEST_F(ArithConversionTest, QualifiersOfBothPointedToTypesAreMerged) {
    an_operand left = VariableOperand(StaticVariable(Pointer(Const(Int()))));
    an_operand right = VariableOperand(StaticVariable(Pointer(Int())));
    conv_lvalue_to_rvalue(&left);
    conv_lvalue_to_rvalue(&right);
    a_source_position position{1, 1};
    a_type* result = nullptr;
    EXPECT_TRUE(
        composite_pointer_type(&left, &right, &position, FALSE, FALSE, FALSE, FALSE, &result));
    // Compared by structure rather than by address, as the merged type may be a newly built node.
    // The const comes from the left operand alone, and the result keeps it.
    EXPECT_TRUE(identical_types(result, Pointer(Const(Int()))));
}

} // namespace
