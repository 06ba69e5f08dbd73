// The variable-argument operators (va_start, va_arg, va_end, va_copy and
// __builtin_varargs_start), GNU statement expressions and compound literals.

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_comma = 253;
constexpr int msg_not_constant = 28;
constexpr int msg_va_start_misused = 928;
constexpr int msg_va_arg_misused = 929;
constexpr int msg_va_end_misused = 930;
constexpr int msg_va_copy_misused = 1042;
constexpr int msg_va_start_without_ellipsis = 1163;
constexpr int msg_va_arg_promoted = 1145;
constexpr int msg_va_arg_non_pod = 1291;
constexpr int msg_statement_expression_at_file_scope = 1166;
constexpr int msg_statement_expression_in_default_argument = 1234;
constexpr int msg_statement_expression_destructible = 1231;
constexpr int msg_compound_literal_in_constant = 976;
constexpr int msg_variable_length_array = 975;
constexpr int msg_compound_literal_type = 977;

inline constexpr an_expr_operator_kind eok_va_start = 132;
inline constexpr an_expr_operator_kind eok_va_arg = 133;
inline constexpr an_expr_operator_kind eok_va_end = 134;
inline constexpr an_expr_operator_kind eok_va_copy = 135;
inline constexpr an_expr_operator_kind eok_varargs_start = 136;

// The frame of a variable-argument operator: the keyword and "(" consumed,
// the ")" counters raised; failed collects every error found.
struct a_va_frame {
    a_source_position keyword;
    a_boolean failed;
};

void open_va_frame(a_va_frame* frame, int code) {
    fe_assert(expr_stack_top->kind != esk_pp_expression);
    frame->keyword = curr_token_pos;
    frame->failed = FALSE;
    if (expr_stack_top->kind <= esk_constant) {
        error_at(code, &frame->keyword);
        frame->failed = TRUE;
    }
    get_token();
    if (!expect_token(tok_lparen, msg_expected_lparen))
        frame->failed = TRUE;
    add_stop_token(tok_rparen);
    ++expr_stack_top->paren_depth;
}

void close_va_frame(a_va_frame* frame, an_operand* result) {
    remove_stop_token(tok_rparen);
    --expr_stack_top->paren_depth;
    a_source_position end = curr_token_end_pos;
    if (!expect_token(tok_rparen, msg_expected_rparen)) {
        frame->failed = TRUE;
        end = prev_token_end_pos;
    }
    if (frame->failed && result->kind != ok_error)
        set_operand_to_error(result);
    result->position = frame->keyword;
    result->end_position = end;
}

a_boolean expect_va_comma(a_va_frame* frame) {
    if (expect_token(tok_comma, msg_expected_comma))
        return TRUE;
    frame->failed = TRUE;
    return FALSE;
}

// An operation of type void (or of the type given) over the operand nodes.
void make_va_operation(an_expr_operator_kind op, a_type* type, an_operand* first,
                       an_operand* second, an_operand* result) {
    // The lists are reached through their address (va_start passes it on).
    set_reference_kind(first->references, rfk_address_taken);
    if (op == eok_va_copy)
        set_reference_kind(second->references, rfk_address_taken);
    an_expr_node* operands = make_node_from_operand(first);
    operands->next = second != nullptr ? make_node_from_operand(second) : nullptr;
    if (operands->next != nullptr)
        operands->next->next = nullptr;
    make_expression_operand(make_operator_node(op, type, operands), type, result);
}

a_routine_type_supplement* current_routine_type_info() {
    if (innermost_function_scope == nullptr ||
        innermost_function_scope->assoc.assoc_routine == nullptr)
        return nullptr;
    a_type* type = skip_typerefs(innermost_function_scope->assoc.assoc_routine->type);
    return type->kind == tk_routine ? type->variant.routine.extra_info : nullptr;
}

// TRUE when the variable is a parameter of the innermost function.
a_boolean is_parameter_of_current_function(a_variable* variable) {
    if (innermost_function_scope == nullptr)
        return FALSE;
    for (a_variable* p = innermost_function_scope->function.parameters; p != nullptr; p = p->next) {
        if (p == variable)
            return TRUE;
    }
    return FALSE;
}

// TRUE when leaving the block destroys objects.
a_boolean block_owns_destructible_entities(a_statement* block) {
    a_block_supplement* extra = block->variant.block.extra_info;
    return extra != nullptr && extra->lifetime != nullptr &&
           extra->lifetime->destructions != nullptr;
}

} // namespace

a_routine* va_start_routine = nullptr;

void predeclare_va_start_routine() {
    // The list is a pointer to plain char, walked byte by byte.
    a_type* list = make_pointer_type(get_integer_type(ik_char));
    a_type* params[2] = {make_pointer_type(list), nullptr};
    a_symbol* symbol =
        declare_builtin_routine("__va_start", get_void_type(), 1, params, FALSE, TRUE);
    va_start_routine =
        symbol != nullptr && symbol->kind == sk_routine ? symbol->variant.routine.ptr : nullptr;
    if (va_start_routine != nullptr)
        vyr_mark_intrinsic(va_start_routine);
}

a_boolean compound_literals_enabled() {
    if (language_dialect == ld_cplusplus)
        return gnu_cplusplus_mode;
    return c99_mode || gnu_c_mode || language_extensions;
}

void scan_va_list_operand(an_operand* operand, int code) {
    add_stop_token(tok_comma);
    scan_expr_full(operand, nullptr, prec_comma, sef_comma_ends);
    remove_stop_token(tok_comma);
    apply_standard_operand_conversions(operand, asoc_no_lvalue_to_rvalue);
    if (is_error_operand(operand))
        return;
    a_type* va_list_type = vyr_va_list_type();
    a_boolean fits = operand->value_kind == vk_lvalue &&
                     (va_list_type == nullptr ||
                      f_types_are_compatible(operand->type, va_list_type, tco_error_matches_all));
    if (!fits)
        error_and_set_operand_to_error(code, operand);
}

void scan_va_start_operator(an_operand* result, a_boolean one_argument) {
    a_va_frame frame;
    open_va_frame(&frame, msg_va_start_misused);
    a_routine_type_supplement* info = current_routine_type_info();
    if (info == nullptr) {
        diag_at(gnu_mode ? es_error : es_warning, msg_va_start_without_ellipsis, &frame.keyword);
        if (gnu_mode)
            frame.failed = TRUE;
    } else if (!(info->flags3 & rtf3_has_ellipsis)) {
        if (gnu_mode) {
            error_at(msg_va_start_without_ellipsis, &frame.keyword);
            frame.failed = TRUE;
        } else if (info->flags3 & rtf3_prototyped) {
            warning_at(msg_va_start_without_ellipsis, &frame.keyword);
        }
    }
    an_operand va_list;
    scan_va_list_operand(&va_list, msg_va_start_misused);
    an_operand parameter;
    init_operand(ok_error, &parameter);
    if (!one_argument && expect_va_comma(&frame)) {
        add_stop_token(tok_comma);
        scan_expr_full(&parameter, nullptr, prec_comma, sef_comma_ends);
        remove_stop_token(tok_comma);
        apply_standard_operand_conversions(&parameter, asoc_no_lvalue_to_rvalue |
                                                           asoc_no_array_to_pointer |
                                                           asoc_no_function_to_pointer);
        a_variable* variable = operand_designated_variable(&parameter);
        if (!is_error_operand(&parameter) &&
            (variable == nullptr || !is_parameter_of_current_function(variable)))
            error_and_set_operand_to_error(msg_va_start_misused, &parameter);
        else
            set_reference_kind(parameter.references, rfk_read);
    }
    if (is_error_operand(&va_list) || (!one_argument && is_error_operand(&parameter)))
        frame.failed = TRUE;
    if (frame.failed)
        make_error_operand(result);
    else
        make_va_operation(one_argument ? eok_varargs_start : eok_va_start, get_void_type(),
                          &va_list, one_argument ? nullptr : &parameter, result);
    close_va_frame(&frame, result);
}

void scan_va_arg_operator(an_operand* result) {
    a_va_frame frame;
    open_va_frame(&frame, msg_va_arg_misused);
    an_operand va_list;
    scan_va_list_operand(&va_list, msg_va_arg_misused);
    a_type* type = get_error_type();
    a_source_position type_position = curr_token_pos;
    if (expect_va_comma(&frame)) {
        type_position = curr_token_pos;
        scan_type_id(&type, nullptr);
    }
    if (is_routine_type(type) || is_array_type(type) || is_reference_type(type)) {
        error_at(msg_va_arg_misused, &type_position);
        frame.failed = TRUE;
    } else if (language_dialect == ld_cplusplus && is_class_type(type) && !class_is_pod(type)) {
        error_at(msg_va_arg_non_pod, &type_position);
        frame.failed = TRUE;
    }
    if (is_error_operand(&va_list) || is_error_type(type))
        frame.failed = TRUE;
    if (frame.failed) {
        make_error_operand(result);
    } else {
        // The value fetched has no qualifiers (nor the memory of the type an
        // object's typeof names).
        type = unqualified_type(type);
        a_type* promoted = type_after_default_promotion(type);
        a_boolean changed = promoted != type && !identical_types(promoted, type);
        if (changed)
            warning_at_type2(msg_va_arg_promoted, &type_position, type, promoted);
        make_va_operation(eok_va_arg, promoted, &va_list, nullptr, result);
        if (changed)
            cast_operand(type, result, FALSE, TRUE, FALSE, FALSE);
    }
    close_va_frame(&frame, result);
}

void scan_va_end_operator(an_operand* result) {
    a_va_frame frame;
    open_va_frame(&frame, msg_va_end_misused);
    an_operand va_list;
    scan_va_list_operand(&va_list, msg_va_end_misused);
    if (frame.failed || is_error_operand(&va_list))
        make_error_operand(result);
    else
        make_va_operation(eok_va_end, get_void_type(), &va_list, nullptr, result);
    close_va_frame(&frame, result);
}

void scan_va_copy_operator(an_operand* result) {
    a_va_frame frame;
    open_va_frame(&frame, msg_va_copy_misused);
    an_operand destination;
    scan_va_list_operand(&destination, msg_va_copy_misused);
    an_operand source;
    init_operand(ok_error, &source);
    if (expect_va_comma(&frame))
        scan_va_list_operand(&source, msg_va_copy_misused);
    if (frame.failed || is_error_operand(&destination) || is_error_operand(&source))
        make_error_operand(result);
    else
        make_va_operation(eok_va_copy, get_void_type(), &destination, &source, result);
    close_va_frame(&frame, result);
}

// ===========================================================================
// Statement expressions
// ===========================================================================

void scan_statement_expression(an_operand* result) {
    a_source_position start = curr_token_pos;
    a_boolean failed = FALSE;
    if (expr_stack_top->kind <= esk_constant) {
        error_at(msg_not_constant, &start);
        failed = TRUE;
    }
    a_boolean outside_function = innermost_function_scope == nullptr;
    a_boolean in_default_argument = expr_stack_top->in_default_argument;
    if (outside_function || in_default_argument) {
        error_at(outside_function ? msg_statement_expression_at_file_scope
                                  : msg_statement_expression_in_default_argument,
                 &start);
        flush_until_matching_token();
        if (curr_token == tok_rbrace)
            get_token();
        make_error_operand(result);
    } else {
        an_expr_stack_entry* saved = expr_stack_top;
        expr_stack_top = nullptr;
        // The block's lifetimes hang below the enclosing block's, not below
        // the temporaries of the full expression around it.
        an_object_lifetime* saved_lifetime = curr_object_lifetime;
        while (curr_object_lifetime != nullptr && curr_object_lifetime->kind == olk_expr_temporary)
            curr_object_lifetime = curr_object_lifetime->parent_lifetime;
        a_statement* block = scan_compound_statement(FALSE, FALSE, FALSE, TRUE);
        curr_object_lifetime = saved_lifetime;
        expr_stack_top = saved;
        if (language_dialect == ld_cplusplus && block_owns_destructible_entities(block))
            error_at(msg_statement_expression_destructible, &start);
        a_type* type = get_void_type();
        a_statement* last = nullptr;
        for (a_statement* s = block->variant.block.statements; s != nullptr; s = s->next) {
            if (s->kind != stmk_variable_end)
                last = s;
        }
        if (last != nullptr && last->kind == stmk_expression && last->expr != nullptr &&
            !(last->expr->flags & enf_value_used))
            type = last->expr->type;
        if (failed) {
            make_error_operand(result);
        } else {
            an_expr_node* node = alloc_expr_node(enk_statement_expr);
            node->type = type;
            node->variant.statement = block;
            make_expression_operand(node, type, result);
            innermost_function_scope->assoc.assoc_routine->flags7 |= rf7_statement_expressions;
        }
    }
    a_source_position end = curr_token_end_pos;
    expect_token(tok_rparen, msg_expected_rparen);
    result->position = start;
    result->end_position = end;
}

// ===========================================================================
// Compound literals
// ===========================================================================

void make_compound_literal_operand(a_dynamic_init* init, a_type* type, an_operand* result) {
    init->flags2 |= dif2_compound_literal;
    an_expr_node* node = alloc_expr_node(enk_dynamic_init);
    node->variant.dynamic_init.dynamic_init = init;
    node->variant.dynamic_init.flags |= dinf_address;
    node->type = make_pointer_type(type);
    make_expression_operand(node, type, result);
    result->value_kind = vk_lvalue;
}

void scan_compound_literal(a_type* type, a_source_position* position, an_operand* result,
                           unsigned flags) {
    if (expr_stack_top->kind == esk_integral_constant) {
        error_at(msg_compound_literal_in_constant, position);
        type = get_error_type();
    } else if (is_vla_type(type)) {
        error_at(msg_variable_length_array, position);
        type = get_error_type();
    } else if (!is_error_type(type)) {
        a_type* object = is_array_type(type) ? innermost_array_element_type(type) : type;
        if (!is_object_type(object) || (!is_array_type(type) && is_incomplete_type(type))) {
            error_at_type(msg_compound_literal_type, position, type);
            type = get_error_type();
        }
    }
    if (is_error_type(type)) {
        if (curr_token == tok_lbrace)
            flush_until_matching_token();
        if (curr_token == tok_rbrace)
            get_token();
        make_error_operand(result);
        result->position = *position;
        result->end_position = prev_token_end_pos;
        return;
    }
    // The initializer is scanned as one of its own; in a constant context
    // the object has static storage and lives in the file-scope region.
    a_boolean constant_context = expr_stack_top->kind <= esk_constant;
    an_expr_stack_entry* saved_entry = expr_stack_top;
    expr_stack_top = nullptr;
    a_memory_region saved_region = no_region;
    if (constant_context)
        switch_to_file_scope_region(&saved_region);
    a_dynamic_init* init = nullptr;
    a_boolean incomplete = FALSE;
    scan_braced_initializer_for_expr(&type, !constant_context, &incomplete, &init);
    if (constant_context)
        switch_back_to_region(saved_region);
    expr_stack_top = saved_entry;
    if (init == nullptr || is_error_type(type)) {
        make_error_operand(result);
    } else if (constant_context && init->kind == dik_constant) {
        a_constant* constant = init->operand.constant;
        if (gnu_mode && !(flags & sef_address_operand)) {
            make_constant_operand(constant, result);
            result->type = type;
        } else {
            make_constant_temporary_operand(constant, result);
        }
    } else {
        make_compound_literal_operand(init, type, result);
    }
    result->position = *position;
    result->end_position = prev_token_end_pos;
    if (result->kind == ok_expression)
        set_node_positions_from_operand(result, nullptr);
}
