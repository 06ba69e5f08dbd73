// Operations inside a template definition: operands marked as template
// values, results of the placeholder type (or bool), constant template
// arguments still folded, and the template-dependent casts.

#include "frontend/operand_fixture.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"

namespace {

// Checks what operators, conditionals and casts produce while the innermost scope is flagged as a
// template definition. SetUp selects C++ with a bool keyword, initializes the template state of
// the unit and makes param_, the dependent type T. The operation and cast tests make the locals
// they need, set the flag with EnterDefinition and call the function under test, which fills a
// result operand or rewrites its operand in place. The checks then read the kind and type of that
// operand and walk the expression nodes below it through Op, where operator 165 is taken as the
// mark of an operand turned into a template value.
class TemplateOperationsTest : public OperandTest {
protected:
    void SetUp() override {
        OperandTest::SetUp();
        language_dialect = ld_cplusplus;
        bool_is_keyword_type = TRUE;
        // Sets placeholder_template_param_type for the test. Another call replaces that type, so a
        // test must compare against the global and not against a pointer saved before the call.
        templates_init_for_trans_unit();
        param_ = alloc_type(tk_template_param);
        set_type_size(param_);
    }

    // Locals of the template's member function are made before its
    // definition is entered.
    void EnterDefinition() { scope_stack[curr_scope_depth].flags |= ssf_template_definition; }

    // A loaded local of the given type.
    an_operand Local(a_type* type) {
        an_operand operand = VariableOperand(LocalVariable(type));
        return operand;
    }

    // A value parameter N of type int (a template parameter constant).
    static an_operand ParamConstant() {
        a_constant constant;
        clear_constant(&constant, ck_template_param);
        set_template_param_constant_kind(&constant, 2);
        constant.type = get_integer_type(ik_int);
        an_operand operand;
        make_constant_operand(&constant, &operand);
        return operand;
    }

    // Gives 0 for a node that is no operation, so an expected 0 below means a bare variable or
    // constant that was not wrapped.
    static an_expr_operator_kind Op(an_expr_node* node) {
        return node->kind == enk_operation ? node->variant.operation.op : 0;
    }

    a_type* param_ = nullptr;
};

TEST_F(TemplateOperationsTest, ThePlaceholderTypeIsATemplateParameterTypeOfTheUnit) {
    a_type* placeholder = placeholder_template_param_type;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->kind, tk_template_param);
    EXPECT_EQ(placeholder->variant.template_param.kind, 3);
    EXPECT_EQ(placeholder->size, 1u);
    // A second initialization must make a new type: a pointer kept from an earlier unit may not
    // compare equal to the placeholder of the current one.
    templates_init_for_trans_unit();
    EXPECT_NE(placeholder_template_param_type, placeholder);
}

TEST_F(TemplateOperationsTest, OperandsBecomeTemplateValuesAndTheResultThePlaceholder) {
    // t + i, t = i and i == 0 in a member function of template<class T> with
    // T t and int i.
    struct Case {
        const char* what;
        an_expr_operator_kind op;
        a_boolean left_is_param;
        a_boolean left_kept_lvalue;
        a_boolean right_is_zero;
        a_boolean boolean_result;
    };
    const std::vector<Case> cases = {
        {"t + i", 142, TRUE, FALSE, FALSE, FALSE},
        {"i + t", 142, FALSE, FALSE, FALSE, FALSE},
        {"t = i keeps t an lvalue", 154, TRUE, TRUE, FALSE, FALSE},
        {"t == 0 may be an operator function", 146, TRUE, FALSE, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        an_operand t = Local(param_);
        an_operand i = Local(Int());
        EnterDefinition();
        an_operand zero = IntOperand(0);
        an_operand* left = c.left_is_param ? &t : &i;
        // A literal zero takes precedence; otherwise the right operand is the local that is not on
        // the left. For "i + t" left is i and right is t, for "t == 0" left is t and right is the
        // constant.
        an_operand* right = c.right_is_zero ? &zero : c.left_is_param ? &i : &t;
        an_operand result;
        a_source_position position{1, 1};
        template_binary_operation(c.op, left, right, &result, &position);
        ASSERT_EQ(result.kind, ok_expression) << c.what;
        // Also expected for t == 0: T may supply an operator function with some other result type,
        // so bool can't be assumed.
        EXPECT_EQ(result.type, placeholder_template_param_type) << c.what;
        EXPECT_EQ(result.value_kind, vk_rvalue) << c.what;
        an_expr_node* node = result.variant.expr;
        EXPECT_EQ(Op(node), c.op) << c.what;
        an_expr_node* first = node->variant.operation.operands;
        // The int local i is marked just as t is. Two operands stay bare: the target of the
        // assignment, which has to remain an lvalue, and the literal zero.
        EXPECT_EQ(Op(first), c.left_kept_lvalue ? 0 : 165) << c.what;
        EXPECT_EQ(Op(first->next), c.right_is_zero ? 0 : 165) << c.what;
        EXPECT_TRUE(Tags().empty()) << c.what;
    }
}

TEST_F(TemplateOperationsTest, AValueDependentComparisonIsBoolAndAConstantSumFolds) {
    EnterDefinition();
    a_source_position position{1, 1};
    // N != 0 outside a constant expression: bool.
    an_operand n = ParamConstant();
    an_operand zero = IntOperand(0);
    an_operand compared;
    template_binary_operation(33, &n, &zero, &compared, &position);
    EXPECT_NE(compared.kind, ok_error);
    EXPECT_EQ(compared.type, get_bool_type());

    // 2 + 3 and -3 in a template argument: the integer forms fold.
    Context(esk_template_argument);
    an_operand two = IntOperand(2);
    an_operand three = IntOperand(3);
    an_operand sum;
    template_binary_operation(142, &two, &three, &sum, &position);
    ASSERT_EQ(sum.kind, ok_constant);
    EXPECT_EQ(sum.variant.constant.variant.integer_value, 5u);
    an_operand negated;
    template_unary_operation(137, &three, &negated, &position);
    ASSERT_EQ(negated.kind, ok_constant);
    // The folded value is kept in an unsigned field, so it is converted to a signed type before it
    // is compared with -3.
    EXPECT_EQ(int64_t(negated.variant.constant.variant.integer_value), -3);

    // N + 1 there stays a dependent constant.
    an_operand param = ParamConstant();
    an_operand one = IntOperand(1);
    an_operand dependent;
    template_binary_operation(142, &param, &one, &dependent, &position);
    ASSERT_EQ(dependent.kind, ok_constant);
    // N has no value yet, so nothing can be added up, but the result must still be a constant
    // because a template argument can't be an ordinary expression.
    EXPECT_EQ(dependent.variant.constant.kind, ck_template_param);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(TemplateOperationsTest, AddressOfInAConstantContextIsTakenAtOnce) {
    // A static variable, since its address is a constant; the address of an automatic local would
    // not be one.
    a_variable* variable = StaticVariable(Int());
    EnterDefinition();
    Context(esk_template_argument);
    a_source_position position{1, 1};
    an_operand lvalue = VariableOperand(variable);
    an_operand address;
    template_unary_operation(159, &lvalue, &address, &position);
    ASSERT_EQ(address.kind, ok_constant);
    EXPECT_EQ(address.value_kind, vk_rvalue);
    EXPECT_TRUE(is_pointer_type(address.type));

    an_operand error;
    make_error_operand(&error);
    an_operand from_error;
    template_unary_operation(159, &error, &from_error, &position);
    // An error operand must come out as an error again and not be wrapped into an address
    // constant.
    EXPECT_EQ(from_error.kind, ok_error);
}

TEST_F(TemplateOperationsTest, AConditionalOfTemplateValuesHasThePlaceholderType) {
    an_operand t = Local(param_);
    an_operand i = Local(Int());
    EnterDefinition();
    an_operand condition = Local(Int());
    // The condition is made an rvalue here, before the call; t and i are passed as they are, and
    // the marks on both branches are checked below.
    conv_lvalue_to_rvalue(&condition);
    an_operand result;
    template_question_operation(&condition, &t, &i, &result);
    ASSERT_EQ(result.kind, ok_expression);
    EXPECT_EQ(result.type, placeholder_template_param_type);
    an_expr_node* node = result.variant.expr;
    EXPECT_EQ(Op(node), 127);
    // The operands are chained through next in the order condition, then, else, so the first next
    // leads to the then branch.
    an_expr_node* then_node = node->variant.operation.operands->next;
    EXPECT_EQ(Op(then_node), 165);
    EXPECT_EQ(Op(then_node->next), 165);
}

TEST_F(TemplateOperationsTest, CastsOfTemplateValues) {
    an_operand t = Local(param_);
    EnterDefinition();
    // (T)7: a dependent conversion of the constant, marked explicit.
    an_operand seven = IntOperand(7);
    // The operand is rewritten in place. The fourth argument says whether the cast is implicit:
    // FALSE here leaves cf_explicit_cast set, TRUE in the next call leaves it clear.
    generic_cast_operand(&seven, param_, eok_cast, FALSE, FALSE);
    ASSERT_EQ(seven.kind, ok_constant);
    EXPECT_EQ(seven.type, param_);
    EXPECT_EQ(seven.variant.constant.kind, ck_template_param);
    EXPECT_EQ(seven.variant.constant.variant.template_param.kind, 4);
    EXPECT_TRUE(seven.variant.constant.flags & cf_explicit_cast);
    an_operand implicit = IntOperand(7);
    generic_cast_operand(&implicit, param_, eok_cast, TRUE, FALSE);
    EXPECT_FALSE(implicit.variant.constant.flags & cf_explicit_cast);

    // (long)t: a cast node over the template value.
    generic_cast_operand(&t, Int(ik_long), eok_cast, TRUE, FALSE);
    ASSERT_EQ(t.kind, ok_expression);
    EXPECT_EQ(t.type, Int(ik_long));
    an_expr_node* node = t.variant.expr;
    EXPECT_EQ(Op(node), eok_cast);
    EXPECT_TRUE(node->variant.operation.operation_flags & eof_implicit);
    EXPECT_EQ(Op(node->variant.operation.operands), 165);

    // A cast to the type it has is none.
    an_operand same = IntOperand(7);
    generic_cast_operand(&same, Int(), eok_cast, FALSE, FALSE);
    ASSERT_EQ(same.kind, ok_constant);
    // Still the plain integer 7: no dependent conversion is put around it, although a template
    // definition is being read.
    EXPECT_EQ(same.variant.constant.kind, ck_integer);
}

} // namespace
