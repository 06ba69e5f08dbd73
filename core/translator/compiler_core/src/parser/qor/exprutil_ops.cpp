// Operations on operands: folded when the operands are constants, refused in
// constant expressions when they cannot be folded, otherwise built as IL
// operation nodes. The template-dependent forms of the operations.

#include "parser/qor/exprutil_ops.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstdio>

// Relies on the order of the enumeration: each kind up to and including esk_constant counts as a
// constant expression. A new kind must be placed with this in mind.
a_boolean constant_expression_context() {
    return expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant;
}

// Asks about a flag and not about the kind of the expression, so it can be TRUE where
// constant_expression_context is FALSE.
a_boolean constant_required_context() {
    return expr_stack_top != nullptr && expr_stack_top->constant_required;
}

// Without a stack entry the operand counts as evaluated, so the checks that depend on this are not
// skipped.
a_boolean evaluated_context() {
    return expr_stack_top == nullptr || expr_stack_top->evaluated;
}

void templates_not_available(const char* routine) {
    char text[200];
    // A long name is cut to fit the buffer and does not overrun it.
    std::snprintf(text, sizeof text, "%s: templates are not available yet", routine);
    internal_error(text);
}

namespace {

// An error operand that still counts as a value.
void make_error_rvalue(an_operand* out) {
    make_error_operand(out);
    out->value_kind = vk_rvalue;
}

a_boolean is_pointer_arithmetic(an_expr_operator_kind op) {
    return op == eok_pointer_add || op == eok_pointer_subtract || op == eok_pointer_difference;
}

// Null is accepted and gives FALSE, which lets a conditional with an omitted middle operand pass
// it directly.
a_boolean holds_template_param_constant(const an_operand* operand) {
    return operand != nullptr && operand->kind == ok_constant &&
           operand->variant.constant.kind == ck_template_param;
}

} // namespace

void make_unary_operation_operand(an_operand* operand, an_expr_operator_kind op, a_type* type,
                                  an_operand* out) {
    an_expr_node* node = make_node_from_operand(operand);
    // The node becomes the whole operand list of the operator, so a link left from an earlier list
    // must not follow it.
    node->next = nullptr;
    make_expression_operand(make_operator_node(op, type, node), type, out);
}

void make_binary_operation_operand(an_operand* left, an_operand* right, an_expr_operator_kind op,
                                   a_type* type, an_operand* out) {
    if (op == eok_error) {
        make_error_operand(out);
        return;
    }
    // Both nodes are made before the result is written, so the result may be the same object as
    // either operand.
    an_expr_node* left_node = make_node_from_operand(left);
    an_expr_node* right_node = make_node_from_operand(right);
    // An operator finds its operands through these links: left first, then right, then the end of
    // the list.
    left_node->next = right_node;
    right_node->next = nullptr;
    make_expression_operand(make_operator_node(op, type, left_node), type, out);
}

void make_conditional_operation_operand(an_operand* condition, a_type* type,
                                        an_operand* then_or_null, an_operand* out,
                                        an_operand* else_operand) {
    an_expr_node* condition_node = make_node_from_operand(condition);
    an_expr_node* else_node = make_node_from_operand(else_operand);
    else_node->next = nullptr;
    an_expr_operator_kind op;
    // A null middle operand is the GNU form a ?: b. Its list is the condition and then the else
    // operand, under a different operator. The full form links condition, then and else in that
    // order.
    if (then_or_null != nullptr) {
        an_expr_node* then_node = make_node_from_operand(then_or_null);
        condition_node->next = then_node;
        then_node->next = else_node;
        op = eok_conditional;
    } else {
        condition_node->next = else_node;
        op = eok_void_sequence;
    }
    make_expression_operand(make_operator_node(op, type, condition_node), type, out);
}

// Tries to fold first, then refuses what a constant expression cannot hold, and only then builds a
// node. A result other than a fold to an error or a failed build is an rvalue.
void binary_operation_on_operands(an_expr_operator_kind op, an_operand* left, an_operand* right,
                                  a_type* type, an_operand* out, a_source_position* position) {
    if (is_error_operand(left) || is_error_operand(right)) {
        make_error_rvalue(out);
        return;
    }
    // This comes before folding, so pointer arithmetic on constants is reported too.
    if (misra_rule_enabled(101) && is_pointer_arithmetic(op))
        diag_at(es_discretionary_error, pm_message(88), position);
    a_boolean dependent = FALSE;
    // An lvalue constant (the left side of an assignment through a constant
    // address) stands for its object, not a value: nothing to fold.
    if (left->kind == ok_constant && right->kind == ok_constant && left->value_kind != vk_lvalue) {
        // Pointer addition and address selection stay operations even on constants, unless the
        // context requires a constant.
        a_boolean fold = op != eok_pointer_add && op != eok_address_select;
        if (!fold)
            fold = constant_required_context();
        if (fold) {
            a_constant result;
            a_boolean not_folded = FALSE;
            if (op == eok_error) {
                make_error_constant(&result);
            } else {
                // This reports through two flags: not_folded says that no result was made, and
                // dependent says that the reason lies in a template parameter. The second decides
                // what happens after this block.
                binary_operation(op, &left->variant.constant, &right->variant.constant, type,
                                 &result, constant_expression_context(), evaluated_context(),
                                 &not_folded, &dependent, position);
            }
            if (!not_folded) {
                make_constant_operand(&result, out);
                // Folding can itself end in an error operand, and that one is not given a value
                // kind.
                out->value_kind = out->kind == ok_error ? vk_none : vk_rvalue;
                return;
            }
        }
    }
    // A dependent operation may stay unfolded, since an instance can fold it later. In an
    // unevaluated part of a constant expression, a node is built as well and no error is given.
    if (!dependent && constant_expression_context() && evaluated_context()) {
        error_at(28, position);
        make_error_rvalue(out);
        return;
    }
    make_binary_operation_operand(left, right, op, type, out);
    if (out->kind == ok_expression) {
        // The warning is about the finished operation, which is why the node is built first. It
        // has to run before the dependent form wraps that node.
        a_boolean one_past_end = FALSE;
        if (!subscript_range(out->variant.expr, &one_past_end))
            warning_at(175, position);
        if (dependent)
            make_template_dependent_operand(out->variant.expr, out);
    }
    if (out->kind != ok_error)
        out->value_kind = vk_rvalue;
}

void unary_operation_on_operands(an_expr_operator_kind op, an_operand* operand, a_type* type,
                                 an_operand* out, a_source_position* position) {
    if (is_error_operand(operand)) {
        make_error_rvalue(out);
        return;
    }
    a_boolean dependent = FALSE;
    // Taking an address is about the object and not about the constant's value, so this operator
    // is not folded.
    if (operand->kind == ok_constant && op != eok_generic_address_of) {
        a_constant result;
        a_boolean not_folded = FALSE;
        unary_operation(op, &operand->variant.constant, type, &result,
                        constant_expression_context(), evaluated_context(), &not_folded, position);
        if (!not_folded) {
            make_constant_operand(&result, out);
            out->value_kind = out->kind == ok_error ? vk_none : vk_rvalue;
            return;
        }
        // Folding stopped at a template parameter constant, or at a result
        // type that depends on a parameter.
        dependent = operand->variant.constant.kind == ck_template_param ||
                    (in_template_definition_context() && type_tree_is_dependent(type));
    }
    if (!dependent && constant_expression_context() && evaluated_context()) {
        error_at(28, position);
        make_error_rvalue(out);
        return;
    }
    // A plus that could not be folded changes no value, so outside a template definition the
    // operand passes through without a node. Inside one the operator is kept, because an instance
    // may give it another meaning.
    if (op == eok_unary_plus && !in_template_definition_context()) {
        if (out != operand)
            *out = *operand;
        return;
    }
    make_unary_operation_operand(operand, op, type, out);
    if (dependent && out->kind == ok_expression)
        make_template_dependent_operand(out->variant.expr, out);
    if (out->kind != ok_error)
        out->value_kind = vk_rvalue;
}

void conditional_operation_on_operands(an_operand* condition, an_operand* then_or_null,
                                       an_operand* else_operand, a_type* type,
                                       a_boolean lvalue_result, an_operand* out) {
    // An lvalue result is computed as an address, so the node has the pointer type. The type of
    // the object is put back at the end.
    a_type* result_type = lvalue_result ? make_pointer_type(type) : type;
    if (condition->kind == ok_constant && constant_is_known_value(&condition->variant.constant)) {
        a_boolean fold = TRUE;
        // In a constant expression a known condition always picks a branch. Elsewhere the
        // operation is kept when the branches have different types, when the current lifetime has
        // destructions that hang on it, or when a branch is not constant and no constant is
        // required.
        if (!constant_expression_context()) {
            if (then_or_null != nullptr && !identical_types(then_or_null->type, else_operand->type))
                fold = FALSE;
            else if (curr_object_lifetime != nullptr &&
                     curr_object_lifetime->destructions != nullptr)
                fold = FALSE;
            else if (!constant_required_context() &&
                     ((then_or_null != nullptr && then_or_null->kind != ok_constant) ||
                      else_operand->kind != ok_constant))
                fold = FALSE;
        }
        if (fold) {
            a_boolean is_false = is_false_constant(&condition->variant.constant);
            // With an omitted middle operand the condition is its own result: 5 ?: x gives 5, and
            // 0 ?: x gives x.
            an_operand* chosen = is_false                  ? else_operand
                                 : then_or_null != nullptr ? then_or_null
                                                           : condition;
            an_operand* other =
                is_false ? (then_or_null != nullptr ? then_or_null : condition) : else_operand;
            // The discarded parts count as well: 1 ? 2 : f() has the value 2 but is marked as not
            // an integral constant expression, because the other branch is not constant.
            a_boolean not_ice =
                (condition->variant.constant.flags2 & cf2_not_integral_constant_expr) != 0 ||
                other->kind != ok_constant ||
                (other->variant.constant.flags2 & cf2_not_integral_constant_expr) != 0;
            // The choice is copied before the output is written, so the output may be one of the
            // operands.
            an_operand result = *chosen;
            result.is_string_literal = FALSE;
            if (result.kind == ok_constant) {
                // The chosen constant may still be linked into a list it came from. The result has
                // to stand alone.
                clear_constant_links(&result.variant.constant);
                if (not_ice)
                    result.variant.constant.flags2 |= cf2_not_integral_constant_expr;
            }
            *out = result;
            return;
        }
    }
    // This comes after folding, so when a known condition has picked its branch, the result is
    // that branch even if the other one is an error.
    if (is_error_operand(condition) ||
        (then_or_null != nullptr && is_error_operand(then_or_null)) ||
        is_error_operand(else_operand)) {
        make_error_rvalue(out);
        return;
    }
    // The one unfolded form allowed in a constant expression is a C++ template declaration whose
    // condition is a template parameter constant.
    if (constant_expression_context() &&
        !(language_dialect == ld_cplusplus && in_template_declaration_context() &&
          holds_template_param_constant(condition))) {
        error_at(259, &condition->position);
        make_error_rvalue(out);
        return;
    }
    // Worked out before the node is built, since building writes the output, which may be one of
    // these operands.
    a_boolean dependent = holds_template_param_constant(condition) ||
                          holds_template_param_constant(then_or_null) ||
                          holds_template_param_constant(else_operand);
    make_conditional_operation_operand(condition, result_type, then_or_null, out, else_operand);
    if (language_dialect == ld_cplusplus) {
        // Tells users of the node that its value is the address of the selected object.
        if (lvalue_result && out->kind == ok_expression)
            out->variant.expr->flags |= enf_yields_address;
        if (dependent && out->kind == ok_expression)
            make_template_dependent_operand(out->variant.expr, out);
        // The operand goes back from the pointer type to the type of the object, the same form
        // that make_variable_operand gives an lvalue.
        if (lvalue_result) {
            out->type = type;
            out->value_kind = is_routine_type(type) ? vk_function : vk_lvalue;
        }
    }
}

// An overloaded name and an unbound member are not values that an operation can hold, so each gets
// its constant form first. Every other operand stays as it is.
void prepare_template_dependent_operand(an_operand* operand) {
    fe_assert(in_template_declaration_context());
    if (operand->kind == ok_overloaded_function)
        make_dependent_function_operand(operand->variant.symbol, operand->has_template_args,
                                        operand->template_args, operand->is_qualified_name,
                                        operand);
    else if (operand->kind == ok_unbound_member)
        unbound_member_to_pointer_to_member(operand);
}

// Wraps an operand in an operator that stands for reading its value, for an instance to carry out.
// The two flags say which kinds to leave alone: an lvalue or function with keep_lvalue, an rvalue
// with keep_rvalue. An operand without a value kind is not wrapped.
void template_value_conversion(an_operand* operand, a_boolean keep_lvalue, a_boolean keep_rvalue) {
    fe_assert(in_template_declaration_context());
    an_operand saved = *operand;
    prepare_template_dependent_operand(operand);
    if (operand->kind == ok_error)
        return;
    a_boolean lvalue = operand->value_kind == vk_lvalue || operand->value_kind == vk_function;
    an_expr_operator_kind op;
    if (lvalue && !keep_lvalue)
        op = eok_template_lvalue_value;
    else if (operand->value_kind == vk_rvalue && !keep_rvalue)
        op = eok_template_rvalue_value;
    else
        return;
    a_type* type = operand->type;
    an_expr_node* node;
    // A template argument keeps its constant as an entity, made from a shareable copy. Elsewhere
    // the operand becomes an ordinary node.
    if (operand->kind == ok_constant && expr_stack_top != nullptr &&
        expr_stack_top->kind == esk_template_argument)
        node = make_constant_entity_node(alloc_shareable_constant(&operand->variant.constant));
    else
        node = make_node_from_operand(operand);
    node->next = nullptr;
    // Reading an object drops its qualifiers: an lvalue of type const T gives a value of type T.
    // The operator node itself records the type before that.
    a_type* value_type = op == eok_template_lvalue_value ? unqualified_type(type) : type;
    make_expression_operand(make_operator_node(op, type, node), value_type, operand);
    set_reference_kind(saved.references, rfk_template_dependent);
    finish_operand_transformation_with_references(operand, &saved);
}

void template_value_conversion_with_flag(an_operand* operand, a_boolean flag) {
    // Exactly one kind is converted: TRUE keeps lvalues and wraps rvalues, FALSE wraps lvalues and
    // keeps rvalues.
    template_value_conversion(operand, flag, !flag);
}

void template_constant_operand(an_operand* operand) {
    template_value_conversion(operand, FALSE, TRUE);
    if (is_error_operand(operand)) {
        make_error_rvalue(operand);
        return;
    }
    // On return the operand is a constant rvalue, an error or a template-dependent operand. A
    // constant of another value kind is rebuilt too.
    if (!(operand->kind == ok_constant && operand->value_kind == vk_rvalue))
        make_template_dependent_operand(make_node_from_operand(operand), operand);
}

namespace {

// A constant, or an error, is what a constant context accepts of a
// template-dependent operand.
void require_constant(an_operand* operand, const char* assertion) {
    if (!is_error_operand(operand) && operand->kind != ok_constant)
        internal_error(assertion);
}

// Both the kind of the constant and the type of the operand must be integral. A template parameter
// constant fails the first test, so the operation keeps the placeholder type.
a_boolean both_known_integers(const an_operand* left, const an_operand* right) {
    for (const an_operand* operand : {left, right}) {
        if (operand->kind != ok_constant || operand->variant.constant.kind != ck_integer ||
            !is_integer_type(operand->type))
            return FALSE;
    }
    return TRUE;
}

// Shifts are set apart because their result type comes from the left operand alone: a short
// shifted by a long gives int. Other operators on two integers use both types, so an int added to
// a long gives long.
constexpr an_expr_operator_kind eok_shift_left = 116;
constexpr an_expr_operator_kind eok_shift_right = 117;

} // namespace

// Outside constant expressions the operands are wrapped for the instance to evaluate. Inside them
// they must already be constants, and known integers are folded at once.
void template_binary_operation(an_expr_operator_kind op, an_operand* left, an_operand* right,
                               an_operand* out, a_source_position* position) {
    a_type* type = placeholder_template_param_type;
    if (!constant_expression_context()) {
        // The left operand stays an lvalue only for the operators of the special set. The right
        // one is always turned into a value.
        template_value_conversion_with_flag(left, operator_kind_in_special_set(op));
        template_value_conversion(right, FALSE, TRUE);
        // An operand type that may bring its own operator functions leaves the meaning open. The
        // node is built without folding, and the placeholder type stays even for a comparison,
        // since an overloaded == can return anything.
        if (type_may_have_operator_functions(left->type) ||
            type_may_have_operator_functions(right->type)) {
            make_binary_operation_operand(left, right, op, type, out);
            if (out->kind != ok_error)
                out->value_kind = vk_rvalue;
            return;
        }
    } else {
        prepare_template_dependent_operand(left);
        prepare_template_dependent_operand(right);
        require_constant(left, "template_binary_operation: non-const operand");
        require_constant(right, "template_binary_operation: non-const operand");
        // This must come before the type is chosen, because the shift test below compares against
        // the integer operators.
        op = integer_form_of_generic_operator(op);
        // Two known integers fold in the type the integer operator gives.
        if (both_known_integers(left, right))
            type = op == eok_shift_left || op == eok_shift_right
                       ? type_after_integral_promotion(left->type)
                       : usual_arithmetic_conversion_type(left->type, right->type);
    }
    // Comes last so that it overrides the arithmetic type: 3 < 4 is compared as int but gives a
    // boolean.
    if (operator_yields_boolean(op))
        type = boolean_result_type();
    binary_operation_on_operands(op, left, right, type, out, position);
}

void template_unary_operation(an_expr_operator_kind op, an_operand* operand, an_operand* out,
                              a_source_position* position) {
    a_type* type = placeholder_template_param_type;
    if (!constant_expression_context()) {
        template_value_conversion_with_flag(operand, operator_kind_in_special_set(op));
        // The boolean type is certain only when no operator function can take over; otherwise the
        // placeholder stays.
        if (operator_yields_boolean(op) && !type_may_have_operator_functions(operand->type))
            type = boolean_result_type();
    } else {
        prepare_template_dependent_operand(operand);
        // The result is complete here, so the function returns without the folding step, which
        // does not handle this operator.
        if (op == eok_generic_address_of) {
            // The address of a constant's lvalue is made at once.
            if (operand->value_kind == vk_lvalue) {
                *out = *operand;
                take_address_of_lvalue(out, FALSE);
            } else if (operand->value_kind == vk_function) {
                *out = *operand;
                conv_function_designator_to_ptr_to_function(out, FALSE);
            } else {
                // After the preparation above, an operand that is neither an lvalue nor a function
                // must be an error.
                fe_assert(is_error_operand(operand));
                make_error_rvalue(out);
            }
            return;
        }
        require_constant(operand, "template_unary_operation: non-const operand");
        if (op == eok_generic_negate)
            op = integer_form_of_generic_operator(op);
        if (operand->kind == ok_constant && operand->variant.constant.kind == ck_integer &&
            is_integer_type(operand->type))
            type = type_after_integral_promotion(operand->type);
        // Overrides the promoted type chosen just before: !5 has the boolean type, while -5 keeps
        // int.
        if (operator_yields_boolean(op))
            type = boolean_result_type();
    }
    unary_operation_on_operands(op, operand, type, out, position);
}

void template_question_operation(an_operand* condition, an_operand* then_operand,
                                 an_operand* else_operand, an_operand* out) {
    an_operand* operands[] = {condition, then_operand, else_operand};
    // The middle operand may be null for the form a ?: b, so each entry is tested before use.
    for (an_operand* operand : operands) {
        if (operand == nullptr)
            continue;
        if (!constant_expression_context()) {
            template_value_conversion(operand, FALSE, TRUE);
        } else {
            prepare_template_dependent_operand(operand);
            require_constant(operand, "template_question_operation: non-const operand");
        }
    }
    // The branches were turned into values above, so the result is not an lvalue, and its type
    // stays open until an instance knows the types of both branches.
    conditional_operation_on_operands(condition, then_operand, else_operand,
                                      placeholder_template_param_type, FALSE, out);
}
