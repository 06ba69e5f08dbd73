// Subscripts, calls and the support routines the operator scanners share:
// the effect test, the overload check, operand positions and operand lists.

#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_expected_rbracket = 17;
constexpr int msg_expected_rparen = 18;
constexpr int msg_not_in_pp_expression = 58;
constexpr int msg_not_in_integral_constant = 60;
constexpr int msg_pointer_to_object = 142;
constexpr int msg_no_effect = 174;
constexpr int msg_not_in_template_argument = 529;
constexpr int msg_void_pointer_arithmetic = 1143;

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

// An expression has an effect: not an operation and the walk finds one, a
// cast to void, or a comma whose operands have one.
a_boolean expression_has_effect(an_expr_node* node) {
    if (node == nullptr)
        return FALSE;
    if (node->kind != enk_operation) {
        a_boolean flag = FALSE;
        return expr_has_side_effects(node, &flag);
    }
    an_expr_operator_kind op = node->variant.operation.op;
    if (op == eok_cast && is_void_type(node->type))
        return TRUE;
    if (op == eok_comma) {
        an_expr_node* left = node->variant.operation.operands;
        return expression_has_effect(left) ||
               (left != nullptr && expression_has_effect(left->next));
    }
    if (operator_modifies_operand(op) || op == 129 || op == 130 || op == 131)
        return TRUE;
    a_boolean flag = FALSE;
    return expr_has_side_effects(node, &flag);
}

} // namespace

void append_operand_list(an_operand_list_entry** list, an_operand_list_entry* more) {
    an_operand_list_entry** tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = more;
}

void warn_if_no_effect(an_operand* operand) {
    apply_standard_operand_conversions(operand, in_cplusplus() ? 7 : 0);
    if (is_error_operand(operand))
        return;
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_template_param)
        return;
    if (operand->kind == ok_expression) {
        an_expr_node* node = operand->variant.expr;
        if (node->kind == enk_operation && node->variant.operation.op == eok_cast &&
            is_void_type(node->type)) {
            // A cast to void says the value is discarded on purpose.
            return;
        }
        if (expression_has_effect(node))
            return;
    }
    warning_at(msg_no_effect, &operand->position);
}

a_boolean operand_needs_overload_check(an_operand* operand) {
    if (operand->kind == ok_error || operand->type == nullptr)
        return TRUE;
    a_type* type = skip(operand->type);
    if (type->kind == tk_error || is_class_kind_type(type))
        return TRUE;
    if (in_cplusplus() && is_enum_type(type))
        return TRUE;
    return in_template_definition_context() && type_tree_is_dependent(operand->type);
}

void set_operand_positions(an_operand* operand, a_source_position start, a_source_position end,
                           a_source_position* operator_position) {
    operand->position = start;
    operand->end_position = end;
    expr_start_position = start;
    expr_end_position = end;
    set_node_positions_from_operand(operand, operator_position);
}

a_boolean expect_rparen_ignoring_stop() {
    uint8_t saved = stop_token_stack->stop_token_array[tok_comma];
    stop_token_stack->stop_token_array[tok_comma] = 0;
    a_boolean found = expect_token(tok_rparen, msg_expected_rparen);
    stop_token_stack->stop_token_array[tok_comma] = saved;
    return found;
}

// ===========================================================================
// Subscripts
// ===========================================================================

void scan_subscript_operator(an_operand* array, an_operand* result) {
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    int refusal = 0;
    switch (expr_stack_top->kind) {
    case esk_pp_expression:
        refusal = msg_not_in_pp_expression;
        break;
    case esk_integral_constant:
        refusal = msg_not_in_integral_constant;
        break;
    case esk_template_argument:
        refusal = msg_not_in_template_argument;
        break;
    default:
        break;
    }
    if (refusal != 0)
        error_at(refusal, &position);
    get_token();
    add_stop_token(tok_rbracket);
    ++expr_stack_top->paren_depth;
    an_operand index;
    scan_expr_full(&index, nullptr, 0, 0);
    --expr_stack_top->paren_depth;
    remove_stop_token(tok_rbracket);
    expect_token(tok_rbracket, msg_expected_rbracket);
    a_source_position start = array->position;
    a_source_position end = prev_token_end_pos;
    auto fail = [&]() {
        cancel_operand_references(array);
        cancel_operand_references(&index);
        make_error_operand(result);
        set_operand_positions(result, start, end, &position);
    };
    if (refusal != 0) {
        fail();
        return;
    }
    if (in_cplusplus() &&
        (operand_needs_overload_check(array) || operand_needs_overload_check(&index)) &&
        check_for_operator_overloading(42, array, &index, &position, tsn, result)) {
        set_operand_positions(result, start, end, &position);
        return;
    }
    apply_standard_operand_conversions(array, 0);
    apply_standard_operand_conversions(&index, 0);
    an_operand* pointer = array;
    an_operand* integer = &index;
    if (!is_error_operand(array) && is_integral_type(array->type)) {
        pointer = &index;
        integer = array;
    }
    if (is_error_operand(pointer) || is_error_operand(integer)) {
        fail();
        return;
    }
    if (!check_pointer_operand(pointer, msg_pointer_to_object) ||
        !check_integral_operand(integer)) {
        fail();
        return;
    }
    a_type* element = type_pointed_to(skip(pointer->type));
    if ((gnu_c_mode || gnu_cplusplus_mode) && is_void_type(element)) {
        warning_at(msg_void_pointer_arithmetic, &position);
    } else if (!is_object_type(element) || is_incomplete_type(element)) {
        error_and_set_operand_to_error(msg_pointer_to_object, pointer);
        fail();
        return;
    }
    a_type* promoted = operand_promoted_type(integer);
    if (!identical_types(promoted, integer->type))
        cast_operand(promoted, integer, TRUE, TRUE, FALSE, FALSE);
    a_ref_entry* references = pointer->references;
    uint8_t unaligned = pointer->is_unaligned_member;
    pointer->references = nullptr;
    binary_operation_on_operands(eok_address_select, pointer, integer, pointer->type, result,
                                 &position);
    if (!is_error_operand(result)) {
        result->type = element;
        result->value_kind = vk_lvalue;
        result->references = references;
        result->is_unaligned_member = unaligned;
    }
    set_operand_positions(result, start, end, &position);
}

// ===========================================================================
// Calls
// ===========================================================================

void scan_function_call(an_operand*, an_operand*, an_operand*) {
    internal_error("scan_function_call: calls are not available yet");
}

// ===========================================================================
// Temporaries of full expressions
// ===========================================================================

void order_full_expression_temporaries(an_expr_node*, a_dynamic_init*) {
    internal_error("order_full_expression_temporaries: temporaries are not available yet");
}
