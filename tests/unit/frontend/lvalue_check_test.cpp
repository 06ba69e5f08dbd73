// Taking addresses, modifiable lvalues and controlling expressions, with
// the MISRA C checks of the operand layer.

#include "frontend/operand_fixture.h"

namespace {

// Fixture for operands assembled by hand from expression nodes, so that each check gets a shape of
// tree without parsing any source. The checks rewrite the operand they are given, which is why the
// tests look at its kind, type and value kind afterwards.
class LvalueCheckTest : public OperandTest {
protected:
    // An lvalue that designates a bit-field member of a local struct.
    an_operand BitFieldLvalue() {
        // The struct starts with an ordinary int member; its first field is turned into a
        // bit-field in place by the flag and the width of 3, before any node refers to it.
        a_type* s = Struct(Int());
        a_field* field = s->variant.class_struct_union.field_list;
        field->flags |= ff_bit_field;
        field_bit_width(field) = 3;
        // The tree grows from the inside out: the variable, the node made from it, the selection
        // of the field, then an operand of type int over that selection.
        an_operand object = VariableOperand(LocalVariable(s));
        an_expr_node* address = make_node_from_operand(&object);
        an_expr_node* selection = make_field_selection_node(address, field);
        an_operand result;
        make_expression_operand(selection, Int(), &result);
        result.value_kind = vk_lvalue;
        return result;
    }

    // A comma or conditional yielding the lvalue as its result.
    static an_operand Yielding(an_expr_operator_kind op, an_operand lvalue) {
        // Operands of an operation are chained through next. The comma gets 1, lvalue and the
        // conditional gets 1, lvalue, lvalue. The conditional needs a second node for the same
        // lvalue, as one node has a single next link and would end up pointing at itself.
        an_expr_node* node = make_node_from_operand(&lvalue);
        an_expr_node* first = make_integer_constant_node(1, ik_int);
        an_expr_node* operation;
        if (op == eok_comma) {
            first->next = node;
            operation = make_operator_node(op, node->type, first);
        } else {
            an_expr_node* other = make_node_from_operand(&lvalue);
            first->next = node;
            node->next = other;
            operation = make_operator_node(op, node->type, first);
        }
        // The flag on the node and the lvalue kind on the operand are both set here, so that the
        // result of the operation still designates the object.
        operation->flags |= enf_yields_address;
        an_operand result;
        make_expression_operand(operation, lvalue.type, &result);
        result.value_kind = vk_lvalue;
        return result;
    }

    // An assignment of the constant to a local int, as a controlling
    // expression.
    an_operand AssignmentOfConstant() {
        // The left side is the address of the variable, not its value, and the constant hangs
        // behind it as the second operand.
        an_expr_node* target = make_address_of_variable_node(LocalVariable(Int()));
        target->next = make_integer_constant_node(1, ik_int);
        an_expr_node* assignment = make_operator_node(40, Int(), target);
        assignment->position = a_source_position{1, 3};
        an_operand result;
        make_expression_operand(assignment, Int(), &result);
        return result;
    }
};

TEST_F(LvalueCheckTest, TheAddressOfABitFieldIsRefused) {
    // Operator 0 stands for the bare bit-field without a wrapper. The other two show that the
    // refusal looks through a comma and a conditional to the member that they yield.
    for (an_expr_operator_kind op : {an_expr_operator_kind(0), eok_comma, eok_conditional}) {
        an_operand lvalue = op == 0 ? BitFieldLvalue() : Yielding(op, BitFieldLvalue());
        take_address_of_lvalue(&lvalue, FALSE);
        EXPECT_EQ(lvalue.kind, ok_error) << int(op);
        // One tag per round is enough to expect because reading Tags() also empties it; the later
        // tests rely on this when they check several operands in a row.
        EXPECT_EQ(Tags(), std::vector<std::string>{"Pz139"}) << int(op);
    }
    // The counterpart that is accepted: the operand is changed in place from an int lvalue to an
    // rvalue of type pointer to int.
    an_operand plain = VariableOperand(LocalVariable(Int()));
    take_address_of_lvalue(&plain, FALSE);
    EXPECT_EQ(plain.value_kind, vk_rvalue);
    EXPECT_TRUE(identical_types(plain.type, Pointer(Int())));
}

TEST_F(LvalueCheckTest, ConstObjectsAndRvaluesAreNotModifiable) {
    // A const object is still an lvalue, yet it is refused, and the refused operand is turned into
    // an error operand.
    an_operand constant = VariableOperand(LocalVariable(Const(Int())));
    EXPECT_FALSE(check_modifiable_lvalue(&constant));
    EXPECT_EQ(constant.kind, ok_error);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz137"});

    an_operand rvalue = IntOperand(1);
    EXPECT_FALSE(check_modifiable_lvalue(&rvalue));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz137"});

    // The struct itself is not const here; a single const member is enough to make the whole
    // object unmodifiable.
    an_operand with_const_member = VariableOperand(LocalVariable(Struct(Const(Int()))));
    EXPECT_FALSE(check_modifiable_lvalue(&with_const_member));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz137"});

    an_operand plain = VariableOperand(LocalVariable(Int()));
    EXPECT_TRUE(check_modifiable_lvalue(&plain));
    // An error operand also gives FALSE but adds no message, so one mistake is not reported twice.
    // The empty Tags() below covers this operand and the plain variable before it.
    an_operand error;
    make_error_operand(&error);
    EXPECT_FALSE(check_modifiable_lvalue(&error));
    EXPECT_TRUE(Tags().empty());
}

TEST_F(LvalueCheckTest, GnuCKeepsAssignmentsToConstObjects) {
    // In this mode the same tag is still given, but the check returns TRUE and leaves the operand
    // an lvalue, so the caller can go on with the assignment.
    gnu_c_mode = gnu_mode = TRUE;
    an_operand constant = VariableOperand(LocalVariable(Const(Int())));
    EXPECT_TRUE(check_modifiable_lvalue(&constant));
    EXPECT_EQ(constant.value_kind, vk_lvalue);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz137"});
}

TEST_F(LvalueCheckTest, AssignmentsAsControllingExpressions) {
    // An assignment used as a condition is only remarked upon: the result stays TRUE.
    an_operand assignment = AssignmentOfConstant();
    EXPECT_TRUE(validate_controlling_expression(&assignment));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz187"});
    // With rule 35 enabled the MISRA message takes the place of the usual one; the single expected
    // tag shows that the two are not given together.
    misra_enabled_rules.Add(35);
    an_operand under_misra = AssignmentOfConstant();
    EXPECT_TRUE(validate_controlling_expression(&under_misra));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pm028"});
}

TEST_F(LvalueCheckTest, ControllingConstantsBecomeZeroOrOne) {
    // A constant condition is folded to its truth value and loses its own type: the long 0 becomes
    // the int 0, and the long 5 becomes the int 1.
    for (int64_t value : {0, 5}) {
        an_operand condition = IntOperand(value, ik_long);
        EXPECT_TRUE(validate_controlling_expression(&condition));
        ASSERT_EQ(condition.kind, ok_constant);
        EXPECT_EQ(condition.type, Int());
        EXPECT_EQ(condition.variant.constant.variant.integer_value, value == 0 ? 0u : 1u);
    }
    // A variable has no value to fold, so the condition becomes an operation over it. The
    // conversion to an rvalue comes first, since the check is given a value here and not a
    // designated object.
    an_operand variable = VariableOperand(LocalVariable(Int(ik_char)));
    conv_lvalue_to_rvalue(&variable);
    EXPECT_TRUE(validate_controlling_expression(&variable));
    ASSERT_EQ(variable.kind, ok_expression);
    EXPECT_EQ(variable.variant.expr->variant.operation.op, 33);
}

TEST_F(LvalueCheckTest, StructuresCannotControl) {
    // The same operand is refused in both languages but with different tags, so the dialect is
    // switched halfway and a new operand is built for the second check.
    an_operand in_c = VariableOperand(LocalVariable(Struct(Int())));
    conv_lvalue_to_rvalue(&in_c);
    EXPECT_FALSE(validate_controlling_expression(&in_c));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz041"});
    language_dialect = ld_cplusplus;
    bool_is_keyword_type = TRUE;
    an_operand in_cplusplus = VariableOperand(LocalVariable(Struct(Int())));
    conv_lvalue_to_rvalue(&in_cplusplus);
    EXPECT_FALSE(validate_controlling_expression(&in_cplusplus));
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz711"});
}

TEST_F(LvalueCheckTest, LibraryNamesUnderMisraRules) {
    // A null tag means that no message is expected. The "mallocate" row shows that the whole name
    // is compared and not just its beginning.
    struct Case {
        unsigned rule;
        const char* name;
        const char* tag;
    } cases[] = {
        {118, "malloc", "Pm100"},  {118, "mallocate", nullptr}, {121, "setlocale", "Pm103"},
        {122, "longjmp", "Pm104"}, {125, "atoi", "Pm107"},      {126, "getenv", "Pm108"},
    };
    for (const Case& c : cases) {
        // The rule set starts empty for each row, so a message can come only from the rule of that
        // row.
        misra_enabled_rules = ClMisrac::RuleSet();
        misra_enabled_rules.Add(c.rule);
        // A routine with just a name and a type returning int, reached through its symbol, is all
        // the check needs; no header is read.
        a_routine* routine = alloc_routine();
        routine->source_corresp.name = const_cast<char*>(c.name);
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = Int();
        routine->type = type;
        a_symbol* symbol = alloc_symbol(sk_routine, nullptr, a_source_position{1, 1});
        symbol->variant.routine.ptr = routine;
        an_operand designator;
        // Naming the function is enough to give the message: no call is built.
        make_function_designator_operand(symbol, FALSE, a_source_position{1, 1}, nullptr,
                                         &designator);
        EXPECT_EQ(designator.value_kind, vk_function);
        std::vector<std::string> expected;
        if (c.tag != nullptr)
            expected.push_back(c.tag);
        EXPECT_EQ(Tags(), expected) << c.name;
    }
}

TEST_F(LvalueCheckTest, TheErrorIndicatorUnderMisraRule119) {
    misra_enabled_rules.Add(119);
    // Declared extern, and defined at file scope without a storage class.
    for (uint8_t storage : {0, 3}) {
        // Building an operand for the variable is what triggers the check, so the operand itself
        // is dropped.
        a_variable* errno_variable = make_variable(Int(), storage, 0);
        errno_variable->source_corresp.name = const_cast<char*>("errno");
        VariableOperand(errno_variable);
        EXPECT_EQ(Tags(), std::vector<std::string>{"Pm101"}) << int(storage);
    }
    // Names without external linkage, and other names.
    a_variable* local_errno = LocalVariable(Int());
    // All three operands that follow must stay silent: a local errno, a static errno, and an
    // external variable whose name merely begins with errno.
    local_errno->source_corresp.name = const_cast<char*>("errno");
    VariableOperand(local_errno);
    VariableOperand(StaticVariable(Int(), "errno"));
    a_variable* errno_count = make_variable(Int(), 0, 0);
    errno_count->source_corresp.name = const_cast<char*>("errno_count");
    VariableOperand(errno_count);
    EXPECT_TRUE(Tags().empty());
}

} // namespace
