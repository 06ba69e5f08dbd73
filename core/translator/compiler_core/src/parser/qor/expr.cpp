// The expression scanner: the expression-context stack, the operator-precedence
// driver and the entry points through which statements, declarations,
// pragmas and the preprocessor scan expressions.

#include "parser/qor/expr.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>
#include <exception>
#include <string>

an_expr_stack_entry* expr_stack_top = nullptr;
a_source_position expr_start_position = {0, 0};
a_source_position expr_end_position = {0, 0};

namespace {

constexpr int msg_expected_expression = 29;
constexpr int msg_undefined_identifier = 20;
constexpr int msg_expected_integral = 31;
constexpr int msg_expected_integral_or_enum = 847;
constexpr int msg_not_constant = 28;
constexpr int msg_not_in_pp_expression = 58;
constexpr int msg_program_too_complicated = 143;
constexpr int msg_zero_for_undefined = 193;
constexpr int msg_this_outside_member = 258;
constexpr int msg_type_name_not_allowed = 254;
constexpr int msg_bound_function = 300;
constexpr int msg_reserved_keyword = 560;
constexpr int msg_misra_undefined_in_pp = 1433 + 85; // Pm085
constexpr int msg_misra_comma = 1433 + 35;           // Pm035

// Nested scans under way, and the depth of the trees they are building.
int expr_nesting_depth = 0;
int expr_tree_depth = 0;

void deepen_expr_tree() {
    if (expr_tree_depth >= max_expr_tree_depth)
        catastrophe(msg_program_too_complicated);
    ++expr_tree_depth;
}

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

int integral_code() {
    return in_cplusplus() ? msg_expected_integral_or_enum : msg_expected_integral;
}

} // namespace

// ===========================================================================
// The expression-context stack
// ===========================================================================

void push_expr_stack(an_expr_stack_kind kind, an_expr_stack_entry* entry, a_boolean no_lifetime) {
    an_expr_stack_entry* enclosing = expr_stack_top;
    entry->previous = enclosing;
    entry->kind = kind;
    entry->saved_pending_references = take_pending_references();
    entry->evaluated = 1;
    entry->potentially_evaluated = 1;
    entry->in_default_argument = 0;
    entry->in_template_argument = 0;
    entry->prototype_parameters_allowed = 0;
    entry->initializes_result_object = 0;
    entry->constant_required = 0;
    entry->conditionally_evaluated = 0;
    entry->pending_destructor_references = nullptr;
    entry->paren_depth = 0;
    entry->full_expression_lifetime = nullptr;
    entry->lifetime_list_at_start = nullptr;
    if (enclosing != nullptr) {
        entry->evaluated = enclosing->evaluated;
        entry->potentially_evaluated = enclosing->potentially_evaluated;
        entry->in_default_argument = enclosing->in_default_argument;
        entry->conditionally_evaluated = enclosing->conditionally_evaluated;
    }
    expr_stack_top = entry;
    if (kind <= esk_constant) {
        entry->constant_required = 1;
        entry->evaluated = 1;
        entry->potentially_evaluated = 1;
    }
    // An expression scanned with the enclosing one set aside (the elements
    // of a compound literal) keeps its temporaries in the enclosing full
    // expression's lifetime.
    a_boolean inside_full_expression =
        curr_object_lifetime != nullptr && curr_object_lifetime->kind == olk_expr_temporary;
    if (in_cplusplus() && enclosing == nullptr && !no_lifetime && !inside_full_expression) {
        if (kind > esk_constant) {
            push_object_lifetime(iek_none, nullptr, olk_expr_temporary);
            entry->full_expression_lifetime = curr_object_lifetime;
        } else if (curr_object_lifetime != nullptr) {
            entry->lifetime_list_at_start = curr_object_lifetime->destructions;
        }
    }
}

an_expr_stack_entry* pop_expr_stack() {
    an_expr_stack_entry* entry = expr_stack_top;
    if (entry == nullptr)
        internal_error("pop_expr_stack: empty expression stack");
    if (entry->full_expression_lifetime != nullptr)
        pop_object_lifetime();
    flush_all_pending_references();
    restore_pending_references(entry->saved_pending_references);
    expr_stack_top = entry->previous;
    return entry;
}

a_boolean in_expression_scan() {
    return expr_stack_top != nullptr;
}

void enter_nested_expression() {
    if (expr_nesting_depth >= max_expr_nesting_depth)
        catastrophe(msg_program_too_complicated);
    deepen_expr_tree();
    ++expr_nesting_depth;
}

void leave_nested_expression() {
    --expr_nesting_depth;
    --expr_tree_depth;
}

namespace {

// Counts the operators of one level whose results stay expressions: each
// makes the tree one node deeper.
struct a_chain_guard {
    int length = 0;
    void add() {
        deepen_expr_tree();
        ++length;
    }
    a_chain_guard() = default;
    ~a_chain_guard() { expr_tree_depth -= length; }
    a_chain_guard(const a_chain_guard&) = delete;
    a_chain_guard& operator=(const a_chain_guard&) = delete;
};

} // namespace

// ===========================================================================
// The driver
// ===========================================================================

namespace {

// The level of a binary or postfix operator token; 0 when the token is none.
int operator_level(a_token_kind token) {
    switch (token) {
    case tok_lbracket:
    case tok_lparen:
    case tok_dot:
    case tok_arrow:
    case tok_plus_plus:
    case tok_minus_minus:
        return prec_postfix;
    case tok_dot_star:
    case tok_arrow_star:
        return prec_ptr_to_member;
    case tok_star:
    case tok_slash:
    case tok_percent:
        return prec_multiplicative;
    case tok_plus:
    case tok_minus:
        return prec_additive;
    case tok_shift_left:
    case tok_shift_right:
        return prec_shift;
    case tok_lt:
    case tok_gt:
    case tok_le:
    case tok_ge:
        return prec_relational;
    case tok_eq:
    case tok_ne:
        return prec_equality;
    case tok_min:
    case tok_max:
        return prec_min_max;
    case tok_and:
        return prec_bit_and;
    case tok_xor:
        return prec_bit_xor;
    case tok_or:
        return prec_bit_or;
    case tok_and_and:
        return prec_logical_and;
    case tok_or_or:
        return prec_logical_or;
    case tok_question:
        return prec_conditional;
    case tok_assign:
    case tok_star_assign:
    case tok_slash_assign:
    case tok_percent_assign:
    case tok_plus_assign:
    case tok_minus_assign:
    case tok_shift_left_assign:
    case tok_shift_right_assign:
    case tok_and_assign:
    case tok_xor_assign:
    case tok_or_assign:
        return prec_assignment;
    case tok_comma:
        return prec_comma;
    default:
        return 0;
    }
}

a_boolean is_right_associative(int level) {
    return level == prec_conditional || level == prec_assignment;
}

} // namespace

a_boolean operator_ends_expression(a_token_kind token, unsigned flags, int level) {
    if (token == tok_comma && (flags & sef_comma_ends))
        return TRUE;
    if (token == tok_assign && (flags & sef_assign_ends))
        return TRUE;
    if (token == tok_gt && expr_stack_top != nullptr && expr_stack_top->in_template_argument &&
        expr_stack_top->paren_depth == 0)
        return TRUE;
    int token_level = operator_level(token);
    if (token_level == 0)
        return TRUE;
    if (token_level > level)
        return FALSE;
    return !(token_level == level && is_right_associative(level));
}

namespace {

// The constant of the current literal token, with the mark of a zero that
// replaced an undefined #if identifier diagnosed and cleared.
void scan_literal_constant(an_operand* result) {
    a_constant constant;
    copy_constant(&curr_constant, &constant);
    if (constant.flags & cf_from_undefined_identifier) {
        constant.flags &= uint8_t(~cf_from_undefined_identifier);
        if (expr_stack_top->evaluated) {
            if (misra_rule_enabled(97))
                diag_at(es_discretionary_error, msg_misra_undefined_in_pp, &curr_token_pos);
            else
                remark_at(msg_zero_for_undefined, &curr_token_pos);
        }
    }
    make_constant_operand(&constant, result);
    get_token();
    result->end_position = prev_token_end_pos;
}

// Floating literals and the floating keywords.
void scan_floating_primary(an_operand* result, int level, unsigned flags) {
    an_expr_stack_kind kind = expr_stack_top->kind;
    a_boolean refused = FALSE;
    if (kind == esk_pp_expression && !migration_mode) {
        refused = TRUE;
    } else if (kind == esk_integral_constant || kind == esk_template_argument) {
        refused = !((flags & sef_cast_operand) &&
                    operator_ends_expression(peek_next_token(), flags, level));
    }
    if (refused) {
        error_at(integral_code(), &curr_token_pos);
        make_error_operand(result);
        get_token();
        return;
    }
    switch (curr_token) {
    case tok_nan:
        make_nan_operand(result);
        break;
    case tok_infinity:
        make_infinity_operand(result);
        break;
    case tok_imaginary_i:
        make_imaginary_unit_operand(result);
        break;
    default:
        make_constant_operand(&curr_constant, result);
        break;
    }
    get_token();
    result->end_position = prev_token_end_pos;
}

void scan_string_literal_primary(an_operand* result) {
    an_expr_stack_kind kind = expr_stack_top->kind;
    if (kind == esk_pp_expression || kind == esk_integral_constant) {
        error_at(integral_code(), &curr_token_pos);
        make_error_operand(result);
        get_token();
        return;
    }
    a_constant literal;
    copy_constant(&curr_constant, &literal);
    make_string_literal_operand(&literal, result);
    get_token();
    result->end_position = prev_token_end_pos;
}

// The integer constant 0 of the first signed kind of a pointer's size.
void scan_gnu_null(an_operand* result) {
    uint64_t pointer_size = targ_sizeof_pointer;
    an_integer_kind chosen = ik_int;
    for (int kind = 0; kind < number_of_integer_kinds; ++kind) {
        if (!int_kind_is_signed[kind])
            continue;
        if (kind == ik_char && (gnu_c_mode || gnu_cplusplus_mode))
            continue;
        uint64_t size = 0;
        uint8_t alignment = 0;
        get_integer_size_and_alignment(an_integer_kind(kind), &size, &alignment);
        if (size == pointer_size) {
            chosen = an_integer_kind(kind);
            break;
        }
    }
    a_constant zero;
    set_integer_constant(&zero, 0, 0, chosen);
    zero.flags2 |= cf2_gnu_null;
    make_constant_operand(&zero, result);
    get_token();
    result->end_position = prev_token_end_pos;
}

void scan_this(an_operand* result) {
    if (function_scope_depth >= 0) {
        if (expr_stack_top->kind <= esk_constant) {
            error_at(msg_not_constant, &curr_token_pos);
            get_token();
            make_error_operand(result);
            return;
        }
        scan_this_operand(result);
        return;
    }
    error_at(msg_this_outside_member, &curr_token_pos);
    make_error_operand(result);
    get_token();
}

a_boolean is_simple_type_keyword(a_token_kind token) {
    switch (token) {
    case tok_char:
    case tok_double:
    case tok_float:
    case tok_int:
    case tok_long:
    case tok_short:
    case tok_signed:
    case tok_unsigned:
    case tok_void:
    case tok_wchar_t:
    case tok_bool:
    case tok_typename:
    case tok_typeof:
        return TRUE;
    default:
        return FALSE;
    }
}

void syntax_error_operand(an_operand* result) {
    syntax_error(msg_expected_expression);
    make_error_operand(result);
}

void scan_primary(an_operand* result, an_operand* selector, int level, unsigned flags) {
    if (flags & sef_paren_consumed) {
        scan_parenthesized_operand(result, selector, flags);
        return;
    }
    switch (curr_token) {
    case tok_float_constant:
    case tok_fixed_point_constant:
    case tok_imaginary_i:
    case tok_nan:
    case tok_infinity:
        scan_floating_primary(result, level, flags);
        break;
    case tok_int_constant:
    case tok_char_constant:
    case tok_true:
    case tok_false:
        scan_literal_constant(result);
        break;
    case tok_string_literal:
        scan_string_literal_primary(result);
        break;
    case tok_lparen:
        scan_parenthesized_operand(result, selector, flags);
        break;
    case tok_plus_plus:
    case tok_minus_minus:
        scan_prefix_incr_decr(result);
        break;
    case tok_and:
        scan_address_operator(result);
        break;
    case tok_star:
        scan_indirection_operator(result);
        break;
    case tok_plus:
    case tok_minus:
    case tok_tilde:
    case tok_exclam:
        scan_arith_prefix_operator(result);
        break;
    case tok_and_and:
        if (gnu_mode && peek_next_token() == tok_identifier)
            scan_label_address_operator(result);
        else
            syntax_error_operand(result);
        break;
    case tok_sizeof:
        scan_sizeof_operator(result);
        break;
    case tok_alignof:
        scan_alignof_operator(result);
        break;
    case tok_generic:
        scan_type_generic_operator(result);
        break;
    case tok_typeid:
        scan_typeid_operator(result);
        break;
    case tok_intaddr:
        scan_intaddr_operator(result);
        break;
    case tok_va_start:
        scan_va_start_operator(result, FALSE);
        break;
    case tok_builtin_varargs_start:
        scan_va_start_operator(result, TRUE);
        break;
    case tok_va_arg:
        scan_va_arg_operator(result);
        break;
    case tok_va_end:
        scan_va_end_operator(result);
        break;
    case tok_va_copy:
        scan_va_copy_operator(result);
        break;
    case tok_segment_begin:
    case tok_segment_end:
        scan_segment_operator(result);
        break;
    case tok_segment_size:
        // Reserved: the token stays for the caller to report what it expected.
        if (curr_identifier_locator.symbol != nullptr)
            error_at_sym(msg_reserved_keyword, &curr_token_pos, curr_identifier_locator.symbol);
        else
            error_at(msg_reserved_keyword, &curr_token_pos);
        make_error_operand(result);
        break;
    case tok_has_constructor:
        scan_class_trait_operator(result, 8);
        break;
    case tok_has_destructor:
        scan_class_trait_operator(result, 9);
        break;
    case tok_assignment_by_bitwise_copy_allowed:
        scan_class_trait_operator(result, 10);
        break;
    case tok_construction_by_bitwise_copy_allowed:
        scan_class_trait_operator(result, 11);
        break;
    case tok_func:
    case tok_function:
    case tok_pretty_function:
        scan_identifier(result, flags, level);
        break;
    case tok_colon_colon: {
        if (expr_stack_top->kind == esk_pp_expression) {
            error_at(msg_not_in_pp_expression, &curr_token_pos);
            get_token();
            make_error_operand(result);
            break;
        }
        a_token_kind next = peek_next_token();
        if (next == tok_new)
            scan_new_operator(result);
        else if (next == tok_delete)
            scan_delete_operator(result);
        else
            scan_identifier(result, flags, level);
        break;
    }
    case tok_identifier:
    case tok_operator:
        scan_identifier(result, flags, level);
        break;
    case tok_new:
        scan_new_operator(result);
        break;
    case tok_delete:
        scan_delete_operator(result);
        break;
    case tok_throw:
        scan_throw_operator(result);
        break;
    case tok_const_cast:
        scan_const_cast_operator(result);
        break;
    case tok_dynamic_cast:
        scan_dynamic_cast_operator(result);
        break;
    case tok_reinterpret_cast:
        scan_reinterpret_cast_operator(result);
        break;
    case tok_static_cast:
        scan_static_cast_operator(result);
        break;
    case tok_this:
        scan_this(result);
        break;
    case tok_gnu_null:
        scan_gnu_null(result);
        break;
    default:
        if (is_simple_type_keyword(curr_token)) {
            if (!in_cplusplus()) {
                syntax_error_operand(result);
                break;
            }
            a_source_position type_position = curr_token_pos;
            a_type* type = scan_type_of_functional_cast();
            if (curr_token == tok_lparen) {
                scan_functional_cast(type, &type_position, result, flags);
            } else {
                error_at(msg_type_name_not_allowed, &type_position);
                make_error_operand(result);
            }
            break;
        }
        syntax_error_operand(result);
        break;
    }
}

// An undeclared name not followed by "(" is an error now: the name is
// declared so that later uses are silent.
void report_undeclared_name(an_operand* operand) {
    a_symbol* symbol = operand->variant.symbol;
    if (symbol != nullptr) {
        enter_symbol_in_decl_scope(symbol);
        error_at_str(msg_undefined_identifier, &operand->name_position,
                     symbol->header != nullptr ? symbol->header->text : "");
    }
    set_operand_to_error(operand);
}

void report_bound_function(an_operand* operand) {
    error_at(msg_bound_function, &operand->position);
    set_operand_to_error(operand);
    operand->is_bound_member_function = 0;
}

// Hands the operator at the current token to the scanner of its family.
void scan_operator(an_operand* left, an_operand* result, an_operand* selector, unsigned flags) {
    switch (curr_token) {
    case tok_lbracket:
        scan_subscript_operator(left, result);
        break;
    case tok_lparen:
        scan_function_call(left, selector, result);
        break;
    case tok_dot:
    case tok_arrow:
        scan_field_selection_operator(left, flags, result, selector);
        break;
    case tok_dot_star:
    case tok_arrow_star:
        scan_ptr_to_member_selection(left, result, selector);
        break;
    case tok_plus_plus:
    case tok_minus_minus:
        scan_postfix_incr_decr(left, result);
        break;
    case tok_star:
    case tok_slash:
    case tok_percent:
        scan_multiplicative_operator(left, result);
        break;
    case tok_plus:
    case tok_minus:
        scan_additive_operator(left, result);
        break;
    case tok_shift_left:
    case tok_shift_right:
        scan_shift_operator(left, result);
        break;
    case tok_lt:
    case tok_gt:
    case tok_le:
    case tok_ge:
        scan_relational_operator(left, result);
        break;
    case tok_eq:
    case tok_ne:
        scan_equality_operator(left, result);
        break;
    case tok_min:
    case tok_max:
        scan_min_max_operator(left, result);
        break;
    case tok_and:
    case tok_xor:
    case tok_or:
        scan_bit_operator(result, left);
        break;
    case tok_and_and:
    case tok_or_or:
        scan_logical_operator(left, result);
        break;
    case tok_question:
        scan_conditional_operator(left, result);
        break;
    case tok_assign:
        scan_assignment_operator(result, left);
        break;
    case tok_star_assign:
    case tok_slash_assign:
    case tok_percent_assign:
    case tok_plus_assign:
    case tok_minus_assign:
    case tok_shift_left_assign:
    case tok_shift_right_assign:
    case tok_and_assign:
    case tok_xor_assign:
    case tok_or_assign:
        scan_compound_assignment_operator(left, result);
        break;
    case tok_comma:
        if (misra_rule_enabled(42) && !(flags & sef_for_header))
            diag_at(es_discretionary_error, msg_misra_comma, &curr_token_pos);
        scan_comma_operator(left, result);
        break;
    default:
        internal_error("scan_expr_full: bad operator token in loop");
    }
}

} // namespace

void scan_expr_full(an_operand* result, an_operand* selector, int level, unsigned flags) {
    a_nested_expression_guard nesting;
    a_boolean extension = (flags & sef_extension_seen) != 0;
    if (curr_token == tok_extension && !extension) {
        get_token();
        extension = TRUE;
    }
    a_source_position start = curr_token_pos;
    expr_start_position = start;
    a_ref_entry* outer_pending = take_pending_references();

    // GNU: a constant operand that is not evaluated is scanned as an
    // ordinary expression and replaced by zero.
    an_expr_stack_entry gnu_entry;
    a_boolean gnu_pushed = FALSE;
    if (gnu_mode && expr_stack_top->kind <= esk_constant && !expr_stack_top->evaluated) {
        uint8_t in_template_argument = expr_stack_top->in_template_argument;
        push_expr_stack(esk_normal, &gnu_entry, FALSE);
        gnu_entry.constant_required = 1;
        gnu_entry.in_template_argument = in_template_argument;
        gnu_pushed = TRUE;
    }

    // A member selection keeps the object of a bound member function here
    // until the call that uses it.
    an_operand local_selector;
    an_operand* caller_selector = selector;
    if (selector == nullptr && language_dialect == ld_cplusplus) {
        make_error_operand(&local_selector);
        local_selector.references = nullptr;
        selector = &local_selector;
    }
    an_operand operand;
    scan_primary(&operand, selector, level, flags);

    a_chain_guard chain;
    for (;;) {
        if (operator_ends_expression(curr_token, flags, level))
            break;
        if (operand.kind == ok_undeclared_name && curr_token != tok_lparen)
            report_undeclared_name(&operand);
        if (operand.is_bound_member_function && curr_token != tok_lparen)
            report_bound_function(&operand);
        an_operand left = operand;
        scan_operator(&left, &operand, selector, flags);
        if (operand.kind == ok_expression)
            chain.add();
    }
    expr_start_position = start;
    if (operand.kind == ok_undeclared_name)
        report_undeclared_name(&operand);

    if (operand.is_bound_member_function && !(flags & sef_bound_function_allowed))
        report_bound_function(&operand);
    if (operand.is_bound_member_function && caller_selector == nullptr)
        internal_error("scan_expr_full: bound_function_selector == NULL");

    if (extension && operand.kind != ok_error) {
        if (operand.kind == ok_expression)
            operand.variant.expr->flags |= enf_extension;
        else if (operand.kind != ok_constant)
            assertion_failed(__FILE__, __LINE__, "scan_expr_full:", "bad __extension__ operand");
    }
    if (gnu_pushed) {
        a_boolean string_literal = operand.is_string_literal && operand.kind == ok_constant;
        a_boolean constant_rvalue = operand.kind == ok_constant && operand.value_kind == vk_rvalue;
        if (!constant_rvalue && !string_literal && operand.kind != ok_error) {
            a_type* type = operand.type;
            if (type != nullptr && (is_arithmetic_type(type) || is_pointer_type(type) ||
                                    is_template_param_type(type))) {
                a_source_position position = operand.position;
                a_source_position end = operand.end_position;
                discard_operand(&operand);
                a_constant zero;
                std::memset(static_cast<void*>(&zero), 0, sizeof zero);
                make_zero_constant_of_type(type, &zero);
                make_constant_operand(&zero, &operand);
                operand.position = position;
                operand.end_position = end;
            } else {
                error_at(msg_not_constant, &operand.position);
                set_operand_to_error(&operand);
            }
        }
        pop_expr_stack();
    }
    *result = operand;

    flush_pending_references(result->references,
                             caller_selector != nullptr ? caller_selector->references : nullptr);
    restore_pending_references(outer_pending);
}

void make_zero_constant_of_type(a_type* type, a_constant* constant) {
    set_integer_constant(constant, 0, 0, ik_int);
    a_boolean not_folded = FALSE;
    type_change_constant(constant, type, FALSE, FALSE, FALSE, FALSE, FALSE, &not_folded, nullptr);
    if (not_folded)
        make_error_constant(constant);
}

void scan_this_operand(an_operand* result) {
    a_variable* this_param = innermost_function_scope != nullptr
                                 ? innermost_function_scope->function.variable_1
                                 : nullptr;
    if (this_param == nullptr) {
        error_at(msg_this_outside_member, &curr_token_pos);
        make_error_operand(result);
        get_token();
        return;
    }
    an_expr_node* node = this_param_value_expr();
    node->range.start = curr_token_pos;
    node->range.end = curr_token_end_pos;
    make_expression_operand(node, node->type, result);
    get_token();
}

// ===========================================================================
// Entry points
// ===========================================================================

namespace {

constexpr int msg_controlling_constant = 236;
constexpr int msg_no_effect = 174;
constexpr int msg_array_size_not_positive = 94;
constexpr int msg_new_size_negative = 429;
constexpr int msg_integral_constant_required = 157;
constexpr int msg_enumerator_init = 144;
constexpr int msg_modifiable_lvalue = 137;
constexpr int msg_misra_empty_parens = 1433 + 76; // Pm076
constexpr int msg_return_local_address = 1056;
constexpr int msg_return_local_temporary = 1057;
constexpr int msg_misra_return_type = 1433 + 75; // Pm075
constexpr int msg_default_argument_type = 310;
constexpr int msg_argument_type = 167;

// A fresh context on top of whatever is current (or without an enclosing
// one when detached) around one scan.
class an_entry_frame {
public:
    an_entry_frame(an_expr_stack_kind kind, a_boolean detached, a_boolean no_lifetime = FALSE)
        : detached_(detached), saved_top_(expr_stack_top) {
        if (detached_)
            expr_stack_top = nullptr;
        push_expr_stack(kind, &entry_, no_lifetime);
    }
    // May throw, like an_init_frame's: an internal error of the pop reaches
    // the console; while another error unwinds, nothing is popped.
    ~an_entry_frame() noexcept(false) {
        if (std::uncaught_exceptions() != 0)
            return;
        if (expr_stack_top == &entry_)
            pop_expr_stack();
        if (detached_)
            expr_stack_top = saved_top_;
    }
    an_expr_stack_entry* entry() { return &entry_; }
    an_entry_frame(const an_entry_frame&) = delete;
    an_entry_frame& operator=(const an_entry_frame&) = delete;

private:
    an_expr_stack_entry entry_;
    a_boolean detached_;
    an_expr_stack_entry* saved_top_;
};

void assert_no_expression_scan(const char* routine) {
    if (expr_stack_top != nullptr)
        assertion_failed(__FILE__, __LINE__, routine, "called inside an expression");
}

// A routine address with no offset: a function named but not called.
a_boolean is_function_designator_constant(an_operand* operand) {
    return operand->kind == ok_constant && operand->variant.constant.kind == ck_address &&
           operand->variant.constant.variant.address.kind == abk_routine &&
           operand->variant.constant.variant.address.offset == 0;
}

void misra_rule_85_check(an_operand* operand) {
    if (misra_rule_enabled(85) && is_function_designator_constant(operand))
        diag_at(es_discretionary_error, msg_misra_empty_parens, &operand->position);
}

an_expr_node* finish_operand_as_full_expression(an_operand* operand) {
    an_expr_node* node = make_node_from_operand(operand);
    return finish_full_expression(node);
}

} // namespace

namespace {

// The current routine returns its value through a caller-provided object:
// a class result in C++.
a_boolean routine_returns_through_object(a_type* return_type) {
    return in_cplusplus() && return_type != nullptr &&
           is_class_kind_type(f_skip_typerefs(return_type));
}

// The named return value: while every return of the routine returns the
// same automatic variable of the result's type, that variable is built in
// the caller's object itself. Any other returned expression ends it.
void check_named_return_value(an_operand* operand, a_type* return_type) {
    a_scope* scope = innermost_function_scope;
    if (scope == nullptr || scope->kind != sck_function ||
        scope->function.named_return_value_refused)
        return;
    a_variable* variable = nullptr;
    if (operand->kind == ok_expression && operand->value_kind == vk_lvalue &&
        operand->variant.expr != nullptr && operand->variant.expr->kind == enk_variable_address)
        variable = operand->variant.expr->variant.variable;
    a_variable* remembered = scope->function.named_return_value;
    if (variable != nullptr && !(variable->flags2 & vf2_parameter) &&
        variable->storage_kind == sc_auto && (remembered == nullptr || remembered == variable) &&
        identical_types(unqualified_type(variable->type), unqualified_type(return_type))) {
        scope->function.named_return_value = variable;
        return;
    }
    scope->function.named_return_value = nullptr;
    scope->function.named_return_value_refused = TRUE;
}

// The destructor references a return expression left pending.
void record_pending_destructor_references(an_expr_stack_entry* entry) {
    if (entry->pending_destructor_references != nullptr)
        internal_error("scan_return_expression: class temporaries are not available yet");
}

} // namespace

void convert_switch_condition(an_operand* operand, a_boolean promote) {
    a_boolean handled = FALSE;
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(operand->type)))
        convert_class_operand_to_builtin_category(operand, promote ? 1 | 128 : 1, &handled);
    apply_standard_operand_conversions(operand, 0);
    if (!handled && !is_template_param_type(operand->type))
        check_integral_operand(operand);
    if (promote && !is_error_operand(operand) && is_integral_type(operand->type)) {
        a_type* promoted = type_after_integral_promotion(unqualified_type(operand->type));
        if (!identical_types(promoted, operand->type))
            cast_operand(promoted, operand, TRUE, TRUE, FALSE, FALSE);
    }
}

void convert_boolean_condition(an_operand* operand, a_boolean no_class_conversion) {
    a_boolean class_operand =
        (in_cplusplus() && is_class_kind_type(f_skip_typerefs(operand->type))) ||
        (only_c_mode && vyr_names_target_type(operand->type));
    a_boolean handled = FALSE;
    if (class_operand && !no_class_conversion && in_cplusplus())
        convert_class_operand_to_builtin_category(operand, 64, &handled);
    apply_standard_operand_conversions(operand, 0);
    // The constant is judged as written: the check below turns a known
    // address into the int 1.
    an_operand written = *operand;
    if (!validate_boolean_controlling_expr(operand, FALSE))
        return;
    if (written.kind != ok_constant || written.variant.constant.kind == ck_template_param)
        return;
    a_type* type = f_skip_typerefs(written.type);
    if (type->kind == tk_pointer || type->kind == tk_ptr_to_member) {
        if (!constant_is_weak_address(&written.variant.constant))
            warning_at(msg_controlling_constant, &operand->position);
    } else if (expr_stack_top != nullptr && expr_stack_top->kind > esk_constant) {
        remark_at(msg_controlling_constant, &operand->position);
    }
}

an_expr_node* scan_condition_expression(a_boolean promote) {
    assert_no_expression_scan("scan_condition_expression:");
    an_entry_frame frame(esk_normal, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    convert_switch_condition(&operand, promote);
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    expr_end_position = operand.end_position;
    return node;
}

an_expr_node* scan_loop_condition() {
    assert_no_expression_scan("scan_loop_condition:");
    an_entry_frame frame(esk_normal, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    misra_rule_85_check(&operand);
    convert_boolean_condition(&operand, FALSE);
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    expr_end_position = operand.end_position;
    return node;
}

an_expr_node* scan_expression_statement_expr(a_boolean extension_seen, a_boolean in_for_header,
                                             a_boolean in_statement_expression) {
    assert_no_expression_scan("scan_expression_statement_expr:");
    an_entry_frame frame(esk_normal, FALSE);
    unsigned flags =
        (extension_seen ? sef_extension_seen : 0) | (in_for_header ? sef_for_header : 0);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, flags);
    a_boolean value_kept = FALSE;
    if (in_statement_expression) {
        if (curr_token == tok_rbrace)
            value_kept = TRUE;
        else if (curr_token == tok_semicolon && peek_next_token() == tok_rbrace)
            value_kept = TRUE;
    }
    if (value_kept) {
        apply_standard_operand_conversions(&operand, 0);
    } else {
        misra_rule_85_check(&operand);
        warn_if_no_effect(&operand);
    }
    an_expr_node* node = make_node_from_operand(&operand);
    if (operand.value_kind == vk_lvalue) {
        if (!in_cplusplus())
            assertion_failed(__FILE__, __LINE__,
                             "scan_expression_statement_expr:", "lvalue result in C");
        node->flags |= enf_yields_address;
    }
    node = finish_full_expression(node);
    if (!value_kept)
        mark_node_value_used(node);
    expr_end_position = operand.end_position;
    return node;
}

an_expr_node* scan_computed_goto_target(a_type* target_type, int diagnostic) {
    assert_no_expression_scan("scan_computed_goto_target:");
    an_entry_frame frame(esk_normal, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    initialize_from_operand(&operand, target_type, diagnostic, &operand.position);
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    expr_end_position = operand.end_position;
    return node;
}

void scan_default_argument_expression(a_param_type* parameter) {
    an_entry_frame frame(esk_normal, TRUE);
    frame.entry()->in_default_argument = 1;
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    if (parameter != nullptr) {
        a_source_position position = operand.position;
        initialize_parameter(&operand, parameter, msg_default_argument_type, &position);
    } else {
        apply_standard_operand_conversions(&operand, 0);
    }
    // A template's own default registers nothing; an instance's keeps the
    // destructions of its temporaries for the calls that copy it.
    if (parameter == nullptr || (in_template_definition_context() && !in_instance_expansion()))
        discard_full_expression_lifetime();
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    if (parameter != nullptr) {
        parameter->default_arg = node;
        parameter->flags2 |= pf2_has_default_arg;
    }
    expr_end_position = operand.end_position;
}

namespace {

// Follows conversion operations down to what is converted.
an_expr_node* skip_conversions(an_expr_node* node) {
    while (node != nullptr && node->kind == enk_operation &&
           (node->variant.operation.op == eok_cast || node->variant.operation.op == 6 ||
            node->variant.operation.op == 7 || node->variant.operation.op == 12))
        node = node->variant.operation.operands;
    return node;
}

a_boolean is_local_storage(a_variable* variable) {
    // Parameters and automatic variables; not file-scope, static or extern.
    return variable != nullptr && variable->storage_kind != 0 && variable->storage_kind != 1 &&
           variable->storage_kind != 3;
}

void check_returned_address(an_operand* operand) {
    an_expr_node* node = nullptr;
    a_variable* variable = nullptr;
    if (operand->kind == ok_constant) {
        a_constant* constant = &operand->variant.constant;
        if (constant->kind == ck_address && constant->variant.address.kind == abk_variable)
            variable = constant->variant.address.variable;
    } else if (operand->kind == ok_expression) {
        node = skip_conversions(operand->variant.expr);
        if (node != nullptr && node->kind == enk_variable_address)
            variable = node->variant.variable;
        else if (node != nullptr && node->kind == enk_constant &&
                 node->variant.constant->kind == ck_address &&
                 node->variant.constant->variant.address.kind == abk_variable)
            variable = node->variant.constant->variant.address.variable;
    }
    if (is_local_storage(variable)) {
        warning_at(msg_return_local_address, &operand->position);
        return;
    }
    if (node != nullptr && node->kind == enk_dynamic_init &&
        (node->variant.dynamic_init.flags & 0x01) && !(node->variant.dynamic_init.flags & 0x02))
        warning_at(msg_return_local_temporary, &operand->position);
}

} // namespace

an_expr_node* scan_return_expression(a_type* return_type, int diagnostic,
                                     a_dynamic_init** init_result) {
    assert_no_expression_scan("scan_return_expression:");
    an_entry_frame frame(esk_normal, FALSE);
    a_boolean through_object = routine_returns_through_object(return_type);
    if (through_object)
        frame.entry()->initializes_result_object = 1;
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    an_expr_node* node = nullptr;
    if (through_object) {
        check_named_return_value(&operand, return_type);
        a_dynamic_init* init = copy_initialize_class_object(&operand, return_type, diagnostic);
        // The result object is the caller's to destroy, also a temporary
        // whose copy was elided into it.
        if (init != nullptr && init->destructor != nullptr) {
            if (init->lifetime != nullptr)
                take_temporary_off_its_lifetime(init);
            init->destructor = nullptr;
        }
        finish_full_expression_init(init);
        record_pending_destructor_references(frame.entry());
        if (init_result != nullptr)
            *init_result = init;
    } else if (is_void_type(return_type)) {
        apply_standard_operand_conversions(&operand, in_cplusplus() ? 7 : 0);
        if (!is_error_operand(&operand) && !is_void_type(operand.type)) {
            if (gnu_c_mode && !in_cplusplus()) {
                warning_at_type2(diagnostic, &operand.position, operand.type, return_type);
            } else if (!is_template_param_type(operand.type)) {
                error_types_and_set_operand_to_error(diagnostic, &operand, operand.type,
                                                     return_type);
            }
        }
        node = make_node_from_operand(&operand);
        if (operand.value_kind == vk_lvalue)
            node->flags |= enf_yields_address;
        node = finish_full_expression(node);
        mark_node_value_used(node);
    } else {
        a_type* type_before = operand.type;
        initialize_from_operand(&operand, return_type, diagnostic, &operand.position,
                                ifo_check_returned_local);
        misra_check_type_change(83, &operand, type_before, msg_misra_return_type,
                                &operand.position);
        if (!is_reference_type(return_type))
            check_returned_address(&operand);
        node = finish_operand_as_full_expression(&operand);
    }
    expr_end_position = operand.end_position;
    return node;
}

void scan_preprocessor_expression(a_constant* result) {
    an_entry_frame frame(esk_pp_expression, TRUE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    apply_standard_operand_conversions(&operand, 0);
    extract_constant_from_operand(&operand, result);
    expr_end_position = operand.end_position;
}

namespace {

// The GNU check of an integral constant expression scanned as a general
// constant.
void check_gnu_integral_constant(a_constant* constant) {
    if (constant->kind == ck_error)
        return;
    // An enumerator is an integral constant in C++ too.
    a_boolean integral = (constant->kind == ck_integer || constant->kind == ck_template_param) &&
                         constant->type != nullptr &&
                         (is_integral_type(constant->type) || is_enum_type(constant->type) ||
                          is_template_param_type(constant->type));
    if (!integral) {
        error_at(msg_integral_constant_required, &constant->source_corresp.position);
        make_error_constant(constant);
    }
}

} // namespace

void scan_integral_constant_expression(a_constant* result) {
    an_operand operand;
    if (!gnu_mode) {
        an_entry_frame frame(esk_integral_constant, FALSE);
        scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
        apply_standard_operand_conversions(&operand, 0);
        extract_constant_from_operand(&operand, result);
        expr_end_position = operand.end_position;
        return;
    }
    an_entry_frame frame(esk_constant, FALSE);
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    apply_standard_operand_conversions(&operand, 0);
    if (operand.kind != ok_constant && operand.kind != ok_error) {
        error_at(msg_not_constant, &operand.position);
        set_operand_to_error(&operand);
    }
    extract_constant_from_operand(&operand, result);
    result->source_corresp.position = operand.position;
    check_gnu_integral_constant(result);
    expr_end_position = operand.end_position;
}

void scan_integral_constant_expression_nested(a_constant* result) {
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    scan_integral_constant_expression(result);
    switch_back_to_region(saved);
}

a_boolean scan_constant_expression(a_constant* result) {
    an_expr_stack_entry entry;
    push_expr_stack(esk_integral_constant, &entry, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends | sef_assign_ends);
    apply_standard_operand_conversions(&operand, 0);
    if (operand.kind != ok_constant && operand.kind != ok_error) {
        error_at(msg_not_constant, &operand.position);
        set_operand_to_error(&operand);
    }
    extract_constant_from_operand(&operand, result);
    result->source_corresp.position = operand.position;
    pop_expr_stack();
    return result->kind != ck_error;
}

void scan_enumerator_value_expression(a_type* type, a_constant* result) {
    assert_no_expression_scan("scan_enumerator_value_expression:");
    an_entry_frame frame(esk_integral_constant, FALSE);
    an_operand operand;
    if (gnu_mode) {
        an_entry_frame inner(esk_constant, FALSE);
        scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
        apply_standard_operand_conversions(&operand, 0);
        if (operand.kind == ok_constant) {
            a_constant* constant = &operand.variant.constant;
            constant->source_corresp.position = operand.position;
            check_gnu_integral_constant(constant);
            if (constant->kind == ck_error)
                set_operand_to_error(&operand);
        } else if (operand.kind != ok_error) {
            error_at(msg_not_constant, &operand.position);
            set_operand_to_error(&operand);
        }
    } else {
        scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    }
    initialize_from_operand(&operand, type, msg_enumerator_init, &operand.position);
    if (operand.kind != ok_constant && operand.kind != ok_error) {
        error_at(msg_not_constant, &operand.position);
        set_operand_to_error(&operand);
    }
    extract_constant_from_operand(&operand, result);
    expr_end_position = operand.end_position;
}

void scan_pragma_constant_expression(a_constant* result, a_boolean accept_non_constant,
                                     int diagnostic) {
    an_entry_frame frame(esk_constant, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    if (operand.kind == ok_overloaded_function) {
        error_at_sym(299, &operand.position, operand.variant.symbol);
        set_operand_to_error(&operand);
    }
    if (accept_non_constant) {
        if (operand.value_kind == vk_lvalue && !is_array_type(operand.type))
            conv_lvalue_to_rvalue(&operand);
    } else {
        if (operand.kind != ok_constant && operand.kind != ok_error) {
            error_at(diagnostic, &operand.position);
            set_operand_to_error(&operand);
        } else if (operand.kind == ok_constant && operand.value_kind == vk_lvalue) {
            take_address_of_lvalue(&operand, FALSE);
        }
    }
    extract_constant_from_operand(&operand, result);
    expr_end_position = operand.end_position;
}

an_expr_node* scan_asm_operand_expression(a_boolean is_output) {
    assert_no_expression_scan("scan_asm_operand_expression:");
    an_entry_frame frame(esk_normal, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(operand.type))) {
        a_boolean handled = FALSE;
        convert_class_operand_to_builtin_category(&operand, 1 | 2 | 4 | 64 | 128, &handled);
    } else {
        apply_standard_operand_conversions(&operand, is_output ? asoc_no_lvalue_to_rvalue : 0);
        if (!is_template_param_type(operand.type) &&
            !is_class_kind_type(f_skip_typerefs(operand.type)))
            check_scalar_operand(&operand);
    }
    if (is_output && !is_error_operand(&operand)) {
        if (gnu_c_mode && !in_cplusplus() && operand.value_kind == vk_lvalue &&
            (accumulated_type_qualifiers(operand.type, FALSE) & tq_const)) {
            diag_at(es_discretionary_error, msg_modifiable_lvalue, &operand.position);
            modifying_lvalue(&operand, FALSE);
        } else if (check_modifiable_lvalue(&operand)) {
            modifying_lvalue(&operand, FALSE);
        }
    }
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    expr_end_position = operand.end_position;
    return node;
}

void scan_type_from_expression(a_symbol* type_symbol) {
    if (type_symbol == nullptr || type_symbol->kind != sk_type)
        assertion_failed(__FILE__, __LINE__, "scan_type_from_expression:", "not a type symbol");
    an_expr_stack_entry entry;
    push_expr_stack(esk_unevaluated, &entry, FALSE);
    entry.evaluated = 0;
    entry.potentially_evaluated = 0;
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    apply_standard_operand_conversions(&operand,
                                       asoc_no_function_to_pointer | asoc_no_array_to_pointer);
    type_symbol->variant.type.ptr = operand.type;
    pop_expr_stack();
}

void scan_nonconstant_dimension_expression(a_boolean in_prototype, a_boolean* is_constant,
                                           an_expr_node** expr, a_constant* constant) {
    an_expr_stack_kind kind = expr_stack_top != nullptr && expr_stack_top->constant_required
                                  ? esk_integral_constant
                                  : esk_normal;
    an_entry_frame frame(kind, FALSE);
    frame.entry()->constant_required = 1;
    frame.entry()->prototype_parameters_allowed = in_prototype ? 1 : 0;
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, 0);
    if ((in_cplusplus() && is_class_kind_type(f_skip_typerefs(operand.type))) ||
        (only_c_mode && vyr_names_target_type(operand.type))) {
        a_boolean handled = FALSE;
        convert_class_operand_to_builtin_category(&operand, 1 | 128, &handled);
    } else {
        apply_standard_operand_conversions(&operand, 0);
    }
    if (!is_template_param_type(operand.type))
        check_integral_operand(&operand);
    *expr = nullptr;
    switch (operand.kind) {
    case ok_error:
        make_error_constant(constant);
        *is_constant = TRUE;
        discard_full_expression_lifetime();
        break;
    case ok_expression:
        *expr = finish_full_expression(operand.variant.expr);
        *is_constant = FALSE;
        break;
    case ok_constant: {
        copy_constant(&operand.variant.constant, constant);
        *is_constant = TRUE;
        if (constant->kind != ck_integer && constant->kind != ck_error) {
            *expr = make_constant_node(constant);
            *is_constant = FALSE;
            break;
        }
        if (constant->kind != ck_integer)
            break;
        if (is_signed_integer_constant(constant) && int64_t(constant->variant.integer_value) < 0) {
            error_at(in_prototype ? msg_array_size_not_positive : msg_new_size_negative,
                     &operand.position);
            make_error_constant(constant);
        } else if (constant->variant.integer_value == 0 && !in_prototype) {
            *expr = make_constant_node(constant);
            *is_constant = FALSE;
        }
        break;
    }
    default:
        internal_error("scan_nonconstant_dimension_expression: bad operand kind");
    }
    expr_end_position = operand.end_position;
}

an_expr_node* convert_expression_for_initialization(an_expr_node* expr, a_param_type* parameter,
                                                    a_source_position* position) {
    an_entry_frame frame(esk_normal, TRUE);
    an_operand operand;
    make_expression_operand(expr, expr->type, &operand);
    operand.position = *position;
    operand.end_position = *position;
    initialize_parameter(&operand, parameter, msg_argument_type, position);
    an_expr_node* node = finish_operand_as_full_expression(&operand);
    expr_end_position = operand.end_position;
    return node;
}

an_expr_node* make_entity_reference_operand(a_variable* variable, a_boolean for_switch) {
    an_entry_frame frame(esk_normal, TRUE);
    an_operand operand;
    make_variable_operand(variable, &operand, nullptr);
    operand.position = variable->source_corresp.position;
    operand.end_position = variable->init_range.end.seq != 0 ? variable->init_range.end
                                                             : variable->source_corresp.position;
    apply_standard_operand_conversions(&operand, 0);
    if (for_switch)
        convert_switch_condition(&operand, TRUE);
    else
        convert_boolean_condition(&operand, FALSE);
    an_expr_node* node = make_node_from_operand(&operand);
    expr_end_position = operand.end_position;
    return node;
}

// ---------------------------------------------------------------------------
// Template arguments

namespace {

constexpr int msg_template_argument_type = 458;

} // namespace

void convert_to_template_param_type(a_type* parameter_type, an_operand* operand,
                                    a_constant* constant_result) {
    // An overload set: the parameter type picks the function itself.
    if (operand->kind == ok_overloaded_function &&
        !(in_template_definition_context() && type_tree_is_dependent(parameter_type))) {
        int error = 0;
        resolve_overloaded_function_template_arg(operand->variant.symbol,
                                                 operand->has_template_args,
                                                 operand->template_args, parameter_type,
                                                 constant_result, &error, operand->position);
        if (error > 0)
            error_at_sym(error, &operand->position, operand->variant.symbol);
        if (error != 0)
            set_operand_to_error(operand);
        return;
    }
    initialize_from_operand(operand, parameter_type, msg_template_argument_type,
                            &operand->position);
    if (operand->kind != ok_constant && operand->kind != ok_error) {
        error_at(msg_not_constant, &operand->position);
        set_operand_to_error(operand);
    }
    extract_constant_from_operand(operand, constant_result);
    if (is_reference_type(parameter_type) && constant_result->kind != ck_error) {
        if (!is_pointer_type(constant_result->type))
            assertion_failed(__FILE__, __LINE__, "convert_to_template_param_type:",
                             "reference argument is not an address");
        constant_result->type = parameter_type;
    } else if (constant_result->kind == ck_integer &&
               !identical_types(constant_result->type, parameter_type) &&
               f_types_are_compatible(constant_result->type, parameter_type,
                                      tco_ignore_qualifiers | tco_ignore_memory)) {
        // A value taken from a const variable keeps the variable's
        // qualifiers and memory; the argument is a value of the parameter
        // type (X<v> is X<true>).
        constant_result->type = parameter_type;
    }
}

void scan_template_argument_expression(a_type* parameter_type, a_constant* result) {
    a_memory_region saved_region = no_region;
    switch_to_file_scope_region(&saved_region);
    an_expr_stack_entry entry;
    push_expr_stack(esk_template_argument, &entry, FALSE);
    entry.in_template_argument = 1;
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    if (parameter_type != nullptr) {
        convert_to_template_param_type(parameter_type, &operand, result);
    } else if (in_template_definition_context()) {
        template_constant_operand(&operand);
        extract_constant_from_operand(&operand, result);
    } else {
        // Reached only after an error was counted.
        if (front_end_error_count == 0)
            assertion_failed(__FILE__, __LINE__,
                             "scan_template_argument_expression:", "no parameter type");
        if (operand.kind == ok_overloaded_function)
            report_unresolved_overloaded_function(&operand);
        else if (operand.kind == ok_unbound_member)
            unbound_member_to_pointer_to_member(&operand);
        if (operand.kind != ok_constant && operand.kind != ok_error)
            set_operand_to_error(&operand);
        extract_constant_from_operand(&operand, result);
    }
    pop_expr_stack();
    expr_end_position = operand.end_position;
    switch_back_to_region(saved_region);
}

an_operand_list_entry* scan_template_nontype_argument_expression() {
    a_memory_region saved_region = no_region;
    switch_to_file_scope_region(&saved_region);
    an_expr_stack_entry entry;
    push_expr_stack(esk_template_argument, &entry, FALSE);
    entry.in_template_argument = 1;
    an_operand_list_entry* argument = alloc_operand_list_entry();
    scan_expr_full(&argument->operand, nullptr, 0, sef_comma_ends);
    // The operand is converted later, against its parameter.
    cancel_references(pending_reference_list);
    pending_reference_list = nullptr;
    pop_expr_stack();
    expr_end_position = argument->operand.end_position;
    switch_back_to_region(saved_region);
    return argument;
}

an_expr_node* make_indirect_operator_node(an_expr_node* pointer_node,
                                          an_expr_operator_kind operator_kind,
                                          an_expr_node* second_operand) {
    a_type* type = unqualified_type(type_pointed_to(f_skip_typerefs(pointer_node->type)));
    pointer_node->next = second_operand;
    return make_operator_node(operator_kind, type, pointer_node);
}

// ---------------------------------------------------------------------------
// Full expressions

namespace {

// The destruction list gained more than one entry since the context was
// pushed.
a_boolean more_than_one_new_temporary(an_expr_stack_entry* entry) {
    if (curr_object_lifetime == nullptr)
        return FALSE;
    a_dynamic_init* head = curr_object_lifetime->destructions;
    a_dynamic_init* saved = entry->lifetime_list_at_start;
    return head != nullptr && head != saved && head->next_destruction != saved;
}

} // namespace

an_expr_node* finish_full_expression(an_expr_node* node) {
    if (!in_cplusplus() || expr_stack_top == nullptr || expr_stack_top->previous != nullptr)
        return node;
    an_expr_stack_entry* entry = expr_stack_top;
    if (more_than_one_new_temporary(entry))
        order_full_expression_temporaries(node, nullptr);
    an_object_lifetime* lifetime = entry->full_expression_lifetime;
    if (lifetime == nullptr || is_useless_object_lifetime(lifetime))
        return node;
    if (node->kind == enk_error) {
        mark_object_lifetime_as_useless(lifetime);
        return node;
    }
    an_expr_node* wrapper = alloc_expr_node(enk_object_lifetime);
    wrapper->type = node->type;
    wrapper->variant.object_lifetime.expr = node;
    wrapper->range = node->range;
    // Binding sets the wrapper's lifetime.
    bind_object_lifetime(lifetime, iek_expr_node, wrapper);
    return wrapper;
}

void finish_full_expression_init(a_dynamic_init* init) {
    if (!in_cplusplus() || expr_stack_top == nullptr || expr_stack_top->previous != nullptr)
        return;
    an_expr_stack_entry* entry = expr_stack_top;
    if (more_than_one_new_temporary(entry))
        order_full_expression_temporaries(nullptr, init);
    an_object_lifetime* lifetime = entry->full_expression_lifetime;
    if (lifetime == nullptr)
        return;
    if (init != nullptr)
        bind_object_lifetime(lifetime, iek_dynamic_init, init);
    else
        mark_object_lifetime_as_useless(lifetime);
}

void discard_full_expression_lifetime() {
    if (expr_stack_top != nullptr && expr_stack_top->full_expression_lifetime != nullptr)
        mark_object_lifetime_as_useless(expr_stack_top->full_expression_lifetime);
}

// ===========================================================================
// The scanners of identifiers, member selections and the type-query,
// variable-argument, allocation and named-cast operators
// ===========================================================================

a_type* scan_type_of_functional_cast() {
    switch (curr_token) {
    case tok_typename: {
        a_type* type = nullptr;
        a_symbol* symbol = nullptr;
        scan_typename_specifier(&type, &symbol, FALSE, nullptr);
        return type;
    }
    case tok_typeof:
        return scan_typeof_operator();
    default:
        break;
    }
    a_type* type = nullptr;
    switch (curr_token) {
    case tok_char:
        type = get_integer_type(ik_char);
        break;
    case tok_short:
        type = get_integer_type(ik_short);
        break;
    case tok_int:
    case tok_signed:
        type = get_integer_type(ik_int);
        break;
    case tok_unsigned:
        type = get_integer_type(ik_unsigned_int);
        break;
    case tok_long:
        type = get_integer_type(ik_long);
        break;
    case tok_float:
        type = get_float_type(fk_float);
        break;
    case tok_double:
        type = get_float_type(fk_double);
        break;
    case tok_void:
        type = get_void_type();
        break;
    case tok_wchar_t:
        type = get_wchar_type();
        break;
    case tok_bool:
        type = get_bool_type();
        break;
    default:
        internal_error("scan_type_of_functional_cast: bad token");
    }
    get_token();
    return type;
}

a_boolean token_starts_expression(a_token_kind token) {
    switch (token) {
    case tok_identifier:
    case tok_float_constant:
    case tok_fixed_point_constant:
    case tok_int_constant:
    case tok_char_constant:
    case tok_string_literal:
    case tok_lparen:
    case tok_plus_plus:
    case tok_minus_minus:
    case tok_and:
    case tok_star:
    case tok_plus:
    case tok_minus:
    case tok_tilde:
    case tok_exclam:
    case tok_sizeof:
    case tok_generic:
    case tok_alignof:
    case tok_intaddr:
    case tok_va_start:
    case tok_va_arg:
    case tok_va_end:
    case tok_va_copy:
    case tok_builtin_varargs_start:
    case tok_segment_begin:
    case tok_segment_end:
    case tok_segment_size:
    case tok_has_constructor:
    case tok_has_destructor:
    case tok_assignment_by_bitwise_copy_allowed:
    case tok_construction_by_bitwise_copy_allowed:
    case tok_func:
    case tok_function:
    case tok_pretty_function:
    case tok_funcdname:
    case tok_colon_colon:
    case tok_delete:
    case tok_new:
    case tok_operator:
    case tok_this:
    case tok_throw:
    case tok_const_cast:
    case tok_dynamic_cast:
    case tok_reinterpret_cast:
    case tok_static_cast:
    case tok_typeid:
    case tok_false:
    case tok_true:
    case tok_typename:
    case tok_gnu_null:
        return TRUE;
    case tok_char:
    case tok_double:
    case tok_float:
    case tok_int:
    case tok_long:
    case tok_short:
    case tok_signed:
    case tok_unsigned:
    case tok_void:
    case tok_bool_c:
    case tok_complex:
    case tok_imaginary:
    case tok_wchar_t:
    case tok_bool:
        return language_dialect == ld_cplusplus;
    default:
        return FALSE;
    }
}
