// The unary operators: increment and decrement, address of, label address,
// indirection and the unary arithmetic operators, with the MISRA C helpers
// the binary operators share.

#include "parser/PaMisra.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_expected_integral = 31;
constexpr int msg_expected_arithmetic = 32;
constexpr int msg_expected_scalar = 41;
constexpr int msg_not_in_constant_expression = 57;
constexpr int msg_not_in_pp_expression = 58;
constexpr int msg_not_in_integral_constant = 60;
constexpr int msg_not_a_pointer = 75;
constexpr int msg_pointer_to_object = 142;
constexpr int msg_lvalue_or_function = 158;
constexpr int msg_bound_function = 300;
constexpr int msg_enum_not_allowed = 511;
constexpr int msg_not_in_template_argument = 529;
constexpr int msg_bool_increment_deprecated = 708;
constexpr int msg_bool_not_allowed = 709;
constexpr int msg_expected_integral_or_enum = 847;
constexpr int msg_expected_arithmetic_or_enum = 848;
constexpr int msg_expected_scalar_or_enum = 849;
constexpr int msg_complete_object_pointer = 852;
constexpr int msg_nonintegral_template_argument = 873;
constexpr int msg_complex_not_allowed = 1044;
constexpr int msg_label_address_nonstandard = 1103;
constexpr int msg_void_pointer_arithmetic = 1143;
constexpr int msg_labels_only_in_functions = 1226;
constexpr int msg_address_of_temporary = 1308;
constexpr int msg_unaligned_member_address = 1343 + 39; // Pa039
constexpr int msg_misra_side_effect = 1433 + 26;        // Pm026
constexpr int msg_misra_primary = 1433 + 27;            // Pm027
constexpr int msg_misra_bitwise_boolean = 1433 + 29;    // Pm029
constexpr int msg_misra_boolean_bitwise = 1433 + 30;    // Pm030
constexpr int msg_misra_signed_bitwise = 1433 + 31;     // Pm031
constexpr int msg_misra_unsigned_minus = 1433 + 33;     // Pm033
constexpr int msg_misra_pointer_arithmetic = 1433 + 88; // Pm088
constexpr int msg_misra_member_access = 1433 + 97;      // Pm097

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

a_boolean is_void_or_function_pointer(a_type* type) {
    if (!is_pointer_type(type))
        return FALSE;
    a_type* pointed = skip(type_pointed_to(skip(type)));
    return pointed->kind == tk_void || pointed->kind == tk_routine;
}

void finish_unary_positions(an_operand* result, a_source_position start, a_source_position end,
                            a_source_position* operator_position) {
    result->position = start;
    result->end_position = end;
    set_node_positions_from_operand(result, operator_position);
    expr_start_position = start;
    expr_end_position = end;
}

void error_result(an_operand* result, an_operand* operand, a_source_position start) {
    cancel_operand_references(operand);
    a_source_position end = operand->end_position;
    make_error_operand(result);
    result->value_kind = vk_rvalue;
    result->position = start;
    result->end_position = end;
}

// Operator kinds of the unary arithmetic operators.
constexpr an_expr_operator_kind op_negate = 1;
constexpr an_expr_operator_kind op_float_negate = 2;
constexpr an_expr_operator_kind op_unary_plus = 3;
constexpr an_expr_operator_kind op_logical_not = 4;
constexpr an_expr_operator_kind op_complement = 13;
constexpr an_expr_operator_kind op_complex_negate = 27;

a_boolean is_bitwise_operator(an_expr_operator_kind op) {
    return op == op_complement || (op >= 101 && op <= 105) || (op >= 116 && op <= 120);
}

a_boolean expression_has_side_effect(an_operand* operand) {
    if (operand->kind != ok_expression || operand->variant.expr == nullptr)
        return FALSE;
    a_boolean flag = FALSE;
    return expr_has_side_effects(operand->variant.expr, &flag);
}

} // namespace

// ===========================================================================
// MISRA C helpers
// ===========================================================================

a_boolean operand_is_effectively_boolean(an_expr_node* expression, a_source_position*) {
    if (expression == nullptr)
        return FALSE;
    if (is_bool_type(expression->type))
        return TRUE;
    if (expression->kind != enk_operation)
        return FALSE;
    an_expr_operator_kind op = expression->variant.operation.op;
    return op == op_logical_not || op == 12 || (op >= 32 && op <= 37) || (op >= 45 && op <= 50) ||
           (op >= 77 && op <= 82) || op == 85 || op == 86 || op == 125 || op == 126;
}

a_boolean operand_is_unsigned_in_effect(an_operand* operand) {
    if (is_error_operand(operand))
        return TRUE;
    a_type* type = skip(operand->type);
    if (type->kind == tk_integer && !is_signed_integer_type(type)) {
        uint64_t size = 0;
        uint8_t alignment = 0;
        get_integer_size_and_alignment(ik_int, &size, &alignment);
        if (type->size != 0 ? type->size < size : TRUE)
            return TRUE;
    }
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_integer) {
        a_constant* constant = &operand->variant.constant;
        if (!(is_signed_integer_constant(constant) &&
              int64_t(constant->variant.integer_value) < 0) &&
            value_fits_in_int_kind(constant->variant.integer_value,
                                   is_signed_integer_constant(constant), ik_int))
            return TRUE;
    }
    return operand->kind == ok_expression &&
           operand_is_effectively_boolean(operand->variant.expr, &operand->position);
}

void check_misra_signed_bitwise(an_operand* operand) {
    if (!misra_rule_enabled(37) || is_error_operand(operand))
        return;
    if (is_signed_integer_type(operand->type) && !operand_is_unsigned_in_effect(operand))
        diag_at(es_discretionary_error, msg_misra_signed_bitwise, &operand->position);
}

void check_misra_logical_operand(an_operand* operand, an_expr_operator_kind op,
                                 a_boolean is_right) {
    if (operand->kind != ok_expression || operand->variant.expr == nullptr)
        return;
    an_expr_node* node = operand->variant.expr;
    if (misra_rule_enabled(34) && is_right && node->kind == enk_operation &&
        !(node->flags & enf_parenthesized) && node->variant.operation.op != op)
        diag_at(es_discretionary_error, msg_misra_primary, &operand->position);
    if (misra_rule_enabled(36) && node->kind == enk_operation &&
        is_bitwise_operator(node->variant.operation.op))
        diag_at(es_discretionary_error, msg_misra_bitwise_boolean, &operand->position);
    if (misra_rule_enabled(33) && is_right && expression_has_side_effect(operand))
        diag_at(es_discretionary_error, msg_misra_side_effect, &operand->position);
}

void mark_prefix_result_lvalue(an_expr_node* node) {
    if (!in_cplusplus() || node == nullptr)
        return;
    node->flags |= enf_yields_address;
    node->type = make_pointer_type(node->type);
}

void check_nonintegral_template_argument(an_operand* left, an_operand* right,
                                         a_source_position* position, an_operand* result,
                                         a_boolean* failed) {
    *failed = FALSE;
    if (expr_stack_top->kind != esk_template_argument)
        return;
    for (an_operand* operand : {left, right}) {
        if (operand != nullptr && !is_error_operand(operand) && !is_integer_type(operand->type)) {
            error_at(msg_nonintegral_template_argument, position);
            discard_operand(left);
            if (right != nullptr)
                discard_operand(right);
            make_error_operand(result);
            *failed = TRUE;
            return;
        }
    }
}

// ===========================================================================
// Increment and decrement
// ===========================================================================

namespace {

// The checks and the operation code of ++ and --; FALSE when the operand is
// wrong.
a_boolean check_incr_decr_operand(an_operand* operand, a_boolean increment, a_boolean postfix,
                                  an_expr_operator_kind* op) {
    apply_standard_operand_conversions(operand, asoc_no_lvalue_to_rvalue);
    if (!check_scalar_operand(operand))
        return FALSE;
    a_type* type = skip(operand->type);
    if (type->kind == tk_pointer) {
        if ((gnu_c_mode || gnu_cplusplus_mode) && is_void_or_function_pointer(type)) {
            warning_at(msg_void_pointer_arithmetic, &operand->position);
        } else if (!is_object_type(type_pointed_to(type)) ||
                   is_incomplete_type(type_pointed_to(type))) {
            error_and_set_operand_to_error(msg_pointer_to_object, operand);
            return FALSE;
        }
    }
    if (is_complex_or_imaginary_type(type)) {
        error_and_set_operand_to_error(msg_complex_not_allowed, operand);
        return FALSE;
    }
    if (in_cplusplus()) {
        if (is_enum_type(type)) {
            error_and_set_operand_to_error(msg_enum_not_allowed, operand);
            return FALSE;
        }
        if (is_bool_type(type)) {
            if (increment) {
                warning_at(msg_bool_increment_deprecated, &operand->position);
            } else {
                error_and_set_operand_to_error(msg_bool_not_allowed, operand);
                return FALSE;
            }
        }
    }
    if (!check_modifiable_lvalue(operand))
        return FALSE;
    modifying_lvalue(operand, TRUE);
    int column = type->kind == tk_integer ? 0 : type->kind == tk_float ? 1 : 2;
    if (type->kind != tk_integer && type->kind != tk_float && type->kind != tk_pointer) {
        internal_error(postfix ? (increment ? "scan_postfix_incr_decr: bad type for ++"
                                            : "scan_postfix_incr_decr: bad type for --")
                               : (increment ? "scan_prefix_incr_decr: bad type for ++"
                                            : "scan_prefix_incr_decr: bad type for --"));
    }
    static const an_expr_operator_kind codes[4][3] = {
        {14, 18, 22}, // postfix ++
        {15, 19, 23}, // postfix --
        {16, 20, 24}, // prefix ++
        {17, 21, 25}, // prefix --
    };
    int row = (postfix ? 0 : 2) + (increment ? 0 : 1);
    *op = codes[row][column];
    if (type->kind == tk_pointer && misra_rule_enabled(101))
        diag_at(es_discretionary_error, msg_misra_pointer_arithmetic, &operand->position);
    return TRUE;
}

void build_incr_decr(an_operand* operand, an_expr_operator_kind op, a_boolean prefix,
                     an_operand* result) {
    a_type* type = unqualified_type_except_class(operand->type);
    a_ref_entry* references = operand->references;
    operand->references = nullptr;
    make_unary_operation_operand(operand, op, type, result);
    // The operand's entries stay pending as read and modified; only the C++
    // prefix form, an lvalue of the operand, carries them on (in '*p++ = v'
    // the assignment must not make p's entry a plain modification).
    result->references = nullptr;
    if (prefix && in_cplusplus() && result->kind == ok_expression) {
        mark_prefix_result_lvalue(result->variant.expr);
        result->type = type;
        result->value_kind = vk_lvalue;
        result->references = references;
    }
}

} // namespace

void scan_postfix_incr_decr(an_operand* operand, an_operand* result) {
    a_boolean increment = curr_token == tok_plus_plus;
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    a_source_position start = operand->position;
    if (expr_stack_top->kind <= esk_constant) {
        error_at(msg_not_in_constant_expression, &position);
        get_token();
        error_result(result, operand, start);
        result->end_position = prev_token_end_pos;
        return;
    }
    get_token();
    a_source_position end = prev_token_end_pos;
    if ((in_cplusplus() || only_c_mode) && operand_needs_overload_check(operand)) {
        an_operand zero;
        make_int_constant_operand(&zero, 0);
        if (check_for_operator_overloading(
                opname_kind_for_token[increment ? tok_plus_plus : tok_minus_minus], operand, &zero,
                &position, tsn, result)) {
            finish_unary_positions(result, start, end, &position);
            return;
        }
    }
    an_expr_operator_kind op = 0;
    if (!check_incr_decr_operand(operand, increment, TRUE, &op)) {
        error_result(result, operand, start);
        result->end_position = end;
        return;
    }
    build_incr_decr(operand, op, FALSE, result);
    finish_unary_positions(result, start, end, &position);
}

void scan_prefix_incr_decr(an_operand* result) {
    a_boolean increment = curr_token == tok_plus_plus;
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    a_boolean refused = expr_stack_top->kind <= esk_constant;
    if (refused)
        error_at(msg_not_in_constant_expression, &position);
    get_token();
    an_operand operand;
    scan_expr_full(&operand, nullptr, prec_unary, 0);
    a_source_position end = operand.end_position;
    if (refused) {
        error_result(result, &operand, position);
        return;
    }
    if ((in_cplusplus() || only_c_mode) && operand_needs_overload_check(&operand) &&
        check_for_operator_overloading(
            opname_kind_for_token[increment ? tok_plus_plus : tok_minus_minus], &operand, nullptr,
            &position, tsn, result)) {
        finish_unary_positions(result, position, end, &position);
        return;
    }
    an_expr_operator_kind op = 0;
    if (!check_incr_decr_operand(&operand, increment, FALSE, &op)) {
        error_result(result, &operand, position);
        return;
    }
    build_incr_decr(&operand, op, TRUE, result);
    finish_unary_positions(result, position, end, &position);
}

// ===========================================================================
// Address of, label address and indirection
// ===========================================================================

namespace {

// The context check shared by "&", "&&" and "*"; FALSE when refused.
a_boolean address_context_allowed(a_source_position* position, a_boolean refuse_template_argument) {
    switch (expr_stack_top->kind) {
    case esk_pp_expression:
        error_at(msg_not_in_pp_expression, position);
        return FALSE;
    case esk_integral_constant:
        error_at(msg_not_in_integral_constant, position);
        return FALSE;
    case esk_template_argument:
        if (refuse_template_argument) {
            error_at(msg_not_in_template_argument, position);
            return FALSE;
        }
        return TRUE;
    default:
        return TRUE;
    }
}

// An operation of kind 0 of void type: what "*" of an unqualified void
// pointer gives in C.
a_boolean is_void_dereference(an_operand* operand) {
    if (operand->kind != ok_expression || operand->variant.expr == nullptr)
        return FALSE;
    an_expr_node* node = operand->variant.expr;
    return node->kind == enk_operation && node->variant.operation.op == eok_indirect &&
           is_void_type(node->type) && operand->value_kind == vk_rvalue;
}

// A member selection, through casts and subscripts.
a_boolean is_member_selection(an_operand* operand) {
    if (operand->kind != ok_expression)
        return FALSE;
    an_expr_node* node = operand->variant.expr;
    while (node != nullptr && node->kind == enk_operation &&
           (node->variant.operation.op == eok_cast || node->variant.operation.op == eok_indirect ||
            node->variant.operation.op == eok_address_select))
        node = node->variant.operation.operands;
    return node != nullptr && node->kind == enk_operation &&
           (node->variant.operation.op == eok_field_select ||
            node->variant.operation.op == eok_bit_field_select ||
            node->variant.operation.op == 108 || node->variant.operation.op == 110);
}

a_boolean is_static_member_function(a_symbol* symbol) {
    a_symbol* function = fundamental_symbol(symbol);
    return function->kind == sk_member_function &&
           skip_typerefs(function->variant.routine.ptr->type)
                   ->variant.routine.extra_info->this_class == nullptr;
}

// Whether a member function named through an object, or a set of them,
// holds a static member function, whose address the object may name (&a.f).
a_boolean set_holds_static_member(an_operand* operand) {
    if (operand->kind != ok_overloaded_function || operand->variant.symbol == nullptr)
        return FALSE;
    a_symbol* set = fundamental_symbol(operand->variant.symbol);
    if (set->kind != sk_overloaded_function)
        return is_static_member_function(set);
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next)
        if (is_static_member_function(m))
            return TRUE;
    return FALSE;
}

} // namespace

void scan_address_operator(an_operand* result) {
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    a_boolean allowed = address_context_allowed(&position, FALSE);
    get_token();
    an_operand operand;
    // A set of members named through an object passes when a static member
    // can give the address; any other bound function may only be called.
    an_operand selector;
    make_error_operand(&selector);
    selector.references = nullptr;
    scan_expr_full(&operand, in_cplusplus() ? &selector : nullptr, prec_unary,
                   sef_address_operand | sef_direct_address_operand |
                       (in_cplusplus() ? sef_bound_function_allowed : 0));
    // The object's references stay pending: the enclosing expression
    // records them.
    if (operand.is_bound_member_function) {
        if (!set_holds_static_member(&operand)) {
            error_at(msg_bound_function, &operand.position);
            set_operand_to_error(&operand);
        }
        operand.is_bound_member_function = 0;
    }
    a_source_position end = operand.end_position;
    if (!allowed) {
        error_result(result, &operand, position);
        return;
    }
    if (in_cplusplus() && operand.kind != ok_unbound_member &&
        operand_needs_overload_check(&operand) &&
        check_for_operator_overloading(opname_kind_for_token[tok_and], &operand, nullptr, &position,
                                       tsn, result)) {
        finish_unary_positions(result, position, end, &position);
        return;
    }
    a_boolean class_rvalue =
        in_cplusplus() && operand.value_kind == vk_rvalue && is_class_kind_type(skip(operand.type));
    a_boolean void_dereference = gnu_c_mode && !in_cplusplus() && is_void_dereference(&operand);
    // The address of an overload set stays a set: the target type of the
    // initialization, assignment, argument or cast it is converted to picks
    // the function.
    unsigned keep_set = operand.kind == ok_overloaded_function &&
                                (!operand.has_template_args ||
                                 holds_several_function_templates(operand.variant.symbol))
                            ? asoc_no_template_resolution
                            : 0;
    apply_standard_operand_conversions(
        &operand, asoc_no_array_to_pointer | asoc_no_lvalue_to_rvalue |
                      asoc_no_function_to_pointer | asoc_no_member_function_to_pointer |
                      asoc_no_unaligned_warning | keep_set);
    if (operand.is_unaligned_member) {
        warning_at(msg_unaligned_member_address, &operand.position);
        operand.is_unaligned_member = 0;
    }
    if (gnu_cplusplus_mode)
        make_gnu_lvalue(&operand);
    if (is_error_operand(&operand)) {
        error_result(result, &operand, position);
        return;
    }
    if (operand.value_kind == vk_lvalue) {
        if (class_rvalue)
            warning_at(msg_address_of_temporary, &operand.position);
        if (misra_rule_enabled(113) && is_member_selection(&operand))
            diag_at(es_discretionary_error, msg_misra_member_access, &operand.position);
        // The target lets no pointer point to some objects (an __io register).
        if (!is_error_type(operand.type) &&
            vyr_pointer_type_processing(operand.type, 0) == nullptr) {
            error_at_type(pa_message(9), &operand.position, operand.type);
            error_result(result, &operand, position);
            return;
        }
        take_address_of_lvalue(&operand, FALSE);
        operand.is_string_literal = 0;
        *result = operand;
    } else if (operand.kind == ok_unbound_member) {
        unbound_member_to_pointer_to_member(&operand);
        *result = operand;
    } else if (operand.value_kind == vk_function) {
        conv_function_designator_to_ptr_to_function(&operand, FALSE);
        *result = operand;
    } else if (void_dereference) {
        // GNU C: &*p of an unqualified void pointer gives p back.
        an_expr_node* pointer = operand.variant.expr->variant.operation.operands;
        make_expression_operand(pointer, pointer->type, result);
        result->references = operand.references;
    } else {
        error_and_set_operand_to_error(msg_lvalue_or_function, &operand);
        error_result(result, &operand, position);
        return;
    }
    finish_unary_positions(result, position, end, &position);
}

void scan_label_address_operator(an_operand* result) {
    a_source_position position = curr_token_pos;
    a_boolean gnu = gnu_c_mode || gnu_cplusplus_mode;
    a_boolean refused = FALSE;
    if (!gnu) {
        error_at(msg_label_address_nonstandard, &position);
        refused = TRUE;
    } else {
        refused = !address_context_allowed(&position, TRUE);
        if (!refused && strict_mode)
            warning_at(msg_label_address_nonstandard, &position);
    }
    get_token(); // "&&"
    a_source_position name_position = curr_token_pos;
    identifier_locator locator = curr_identifier_locator;
    get_token(); // the label's name
    a_source_position end = prev_token_end_pos;
    if (!refused && function_scope_depth < 0) {
        error_at(msg_labels_only_in_functions, &name_position);
        refused = TRUE;
    }
    if (refused) {
        make_error_operand(result);
        result->position = position;
        result->end_position = end;
        return;
    }
    a_label* label = lookup_or_declare_label_for_address(&locator);
    a_constant address;
    clear_constant(&address, ck_error);
    set_label_address_constant(label, &address);
    make_constant_operand(&address, result);
    finish_unary_positions(result, position, end, &position);
}

void scan_indirection_operator(an_operand* result) {
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    a_boolean allowed = address_context_allowed(&position, TRUE);
    get_token();
    an_operand operand;
    scan_expr_full(&operand, nullptr, prec_unary, 0);
    a_source_position end = operand.end_position;
    if (!allowed) {
        error_result(result, &operand, position);
        return;
    }
    // A template's operand of dependent type other than a pointer may have
    // an operator function in each instance.
    a_boolean dependent = in_template_definition_context() &&
                          type_tree_is_dependent(operand.type) && !is_pointer_type(operand.type);
    if (in_cplusplus() && !is_error_operand(&operand) &&
        (is_class_kind_type(skip(operand.type)) || is_enum_type(operand.type) || dependent) &&
        check_for_operator_overloading(opname_kind_for_token[tok_star], &operand, nullptr,
                                       &position, tsn, result)) {
        finish_unary_positions(result, position, end, &position);
        return;
    }
    apply_standard_operand_conversions(&operand, 0);
    if (is_error_operand(&operand)) {
        error_result(result, &operand, position);
        return;
    }
    if (!is_pointer_type(operand.type)) {
        error_and_set_operand_to_error(msg_not_a_pointer, &operand);
        error_result(result, &operand, position);
        return;
    }
    a_type* pointed = type_pointed_to(skip(operand.type));
    if (is_void_type(pointed)) {
        if (in_cplusplus()) {
            error_and_set_operand_to_error(msg_complete_object_pointer, &operand);
            error_result(result, &operand, position);
            return;
        }
        a_boolean qualified =
            accumulated_type_qualifiers(pointed, FALSE) & (tq_const | tq_volatile);
        if (!qualified && !(gnu_c_mode || gnu_cplusplus_mode)) {
            // An rvalue of void type: operation 0 over the pointer.
            a_ref_entry* references = operand.references;
            operand.references = nullptr;
            make_unary_operation_operand(&operand, eok_indirect, get_void_type(), result);
            result->references = references;
            finish_unary_positions(result, position, end, &position);
            return;
        }
    }
    operand_to_pointed_to_lvalue(&operand);
    *result = operand;
    finish_unary_positions(result, position, end, &position);
}

// ===========================================================================
// Unary arithmetic
// ===========================================================================

void scan_arith_prefix_operator(an_operand* result) {
    a_token_kind token = curr_token;
    a_source_position position = curr_token_pos;
    uint32_t tsn = curr_token_tsn;
    get_token();
    an_operand operand;
    scan_expr_full(&operand, nullptr, prec_unary, 0);
    a_source_position end = operand.end_position;
    if (expr_stack_top->kind == esk_template_argument) {
        a_boolean failed = FALSE;
        check_nonintegral_template_argument(&operand, nullptr, &position, result, &failed);
        if (failed) {
            finish_unary_positions(result, position, end, &position);
            return;
        }
    }
    if ((in_cplusplus() || only_c_mode) && operand_needs_overload_check(&operand) &&
        check_for_operator_overloading(opname_kind_for_token[token], &operand, nullptr, &position,
                                       tsn, result)) {
        finish_unary_positions(result, position, end, &position);
        return;
    }
    apply_standard_operand_conversions(&operand, 0);
    an_expr_operator_kind op = 0;
    a_type* type = nullptr;
    switch (token) {
    case tok_plus:
        if (in_cplusplus() && !is_error_operand(&operand) && is_pointer_type(operand.type)) {
            type = operand.type;
        } else {
            if (!check_arithmetic_operand(&operand))
                break;
            type = is_integral_type(operand.type) ? operand_promoted_type(&operand) : operand.type;
        }
        op = op_unary_plus;
        break;
    case tok_minus:
        if (!check_arithmetic_operand(&operand))
            break;
        type = is_integral_type(operand.type) ? operand_promoted_type(&operand) : operand.type;
        if (is_complex_type(type))
            op = op_complex_negate;
        else if (is_floating_type(type) || is_imaginary_type(type))
            op = op_float_negate;
        else
            op = op_negate;
        if (misra_rule_enabled(39) && is_integer_type(type) && !is_signed_integer_type(type))
            diag_at(es_discretionary_error, msg_misra_unsigned_minus, &operand.position);
        break;
    case tok_tilde:
        if (misra_rule_enabled(36) && operand.kind == ok_expression &&
            operand_is_effectively_boolean(operand.variant.expr, &operand.position))
            diag_at(es_discretionary_error, msg_misra_boolean_bitwise, &operand.position);
        check_misra_signed_bitwise(&operand);
        if (!check_integral_operand(&operand))
            break;
        type = operand_promoted_type(&operand);
        op = op_complement;
        break;
    case tok_exclam:
        if (misra_rule_enabled(36) && operand.kind == ok_expression &&
            operand.variant.expr->kind == enk_operation &&
            is_bitwise_operator(operand.variant.expr->variant.operation.op))
            diag_at(es_discretionary_error, msg_misra_bitwise_boolean, &operand.position);
        if (!validate_boolean_controlling_expr(&operand, TRUE))
            break;
        type = in_cplusplus() ? get_bool_type() : get_integer_type(ik_int);
        op = op_logical_not;
        break;
    default:
        internal_error("scan_arith_prefix_operator: bad operator");
    }
    if (op == 0 || is_error_operand(&operand)) {
        error_result(result, &operand, position);
        return;
    }
    if (op != op_logical_not && !identical_types(type, operand.type))
        cast_operand(type, &operand, TRUE, TRUE, FALSE, FALSE);
    unary_operation_on_operands(op, &operand, type, result, &position);
    finish_unary_positions(result, position, end, &position);
}
