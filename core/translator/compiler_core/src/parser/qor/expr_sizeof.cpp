// sizeof and __ALIGNOF__: a parenthesized type-id or an unevaluated
// expression, turned into an integer constant of the target's size type.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

// Message numbers passed to expect_token, error_at, warning_at and diag_at. The number does not
// fix the severity: msg_sizeof_function and msg_incomplete_type are errors or GNU C++ warnings
// depending on the mode.
constexpr int msg_expected_rparen = 18;
constexpr int msg_incomplete_type = 70;
constexpr int msg_sizeof_bit_field = 71;
constexpr int msg_sizeof_function = 56;
constexpr int msg_alignof_incomplete = 1273;

// What sizeof or __ALIGNOF__ applies to.
struct a_size_query_operand {
    // For a type-id that names a reference this is the type referred to, so sizeof(int&) asks
    // about int.
    a_type* type;
    // Also true for a compound literal, although that starts out as a type-id. When true, the
    // caller has to discard the expression.
    a_boolean is_expression;   // an expression rather than a type-id
    a_boolean parenthesized;   // a type-id or expression in parentheses
    // Set only when the first token is void and the whole type is void, so neither "void*" nor a
    // typedef of void counts.
    a_boolean is_void_type_id; // the type-id "void"
    an_operand expression;     // the expression operand
    a_source_position keyword; // where the keyword stands
};

// Scans the operand of sizeof or __ALIGNOF__ in an unevaluated context
// pushed as entry; the caller pops it.
void scan_size_query_operand(a_size_query_operand* query, an_expr_stack_entry* entry) {
    query->keyword = curr_token_pos;
    query->is_expression = FALSE;
    query->parenthesized = FALSE;
    query->is_void_type_id = FALSE;
    init_operand(ok_error, &query->expression);
    // The entry belongs to the caller and stays on the stack after this function returns, so it
    // must live until finish_size_query pops it.
    push_expr_stack(esk_unevaluated, entry, TRUE);
    entry->evaluated = 0;
    entry->potentially_evaluated = 0;
    get_token();
    a_boolean consumed = FALSE;
    a_source_position lparen = curr_token_pos;
    if (curr_token == tok_lparen) {
        get_token();
        consumed = TRUE;
        query->parenthesized = TRUE;
        a_boolean type_id = token_starts_declaration(FALSE, FALSE);
        // In C++ a type name after the parenthesis may still begin an expression, as in
        // sizeof(int(x)), so the tokens ahead decide.
        if (type_id && language_dialect == ld_cplusplus)
            type_id = token_sequence_is_type_id(tsm_type_operand);
        if (type_id) {
            // The stop token and the depth count must both be undone before the closing
            // parenthesis is consumed, on this one path.
            add_stop_token(tok_rparen);
            ++expr_stack_top->paren_depth;
            // Noted now because scan_type_id moves past the token.
            a_boolean is_void = curr_token == tok_void;
            a_type* type = nullptr;
            scan_type_id(&type, nullptr);
            remove_stop_token(tok_rparen);
            --expr_stack_top->paren_depth;
            expect_token(tok_rparen, msg_expected_rparen);
            query->is_void_type_id = is_void && is_void_type(type);
            // A brace after the closing parenthesis turns "(int[]){1, 2, 3}" into an expression.
            // The type is taken again from the literal, since its initializer can supply the array
            // bound, here 3.
            if (curr_token == tok_lbrace && compound_literals_enabled()) {
                scan_compound_literal(type, &lparen, &query->expression, 0);
                type = query->expression.type;
                query->is_expression = TRUE;
            }
            if (is_reference_type(type))
                type = type_pointed_to(type);
            query->type = type;
            return;
        }
    }
    // Unary precedence makes "sizeof a + b" mean "(sizeof a) + b". The flag tells the scanner that
    // the opening parenthesis has already been read.
    scan_expr_full(&query->expression, nullptr, prec_unary, consumed ? sef_paren_consumed : 0);
    // The usual decay is held back so that the operand keeps its own type: for char buf[10],
    // sizeof buf is 10 and not the size of a pointer.
    apply_standard_operand_conversions(
        &query->expression, asoc_no_function_to_pointer | asoc_no_array_to_pointer |
                                asoc_no_lvalue_to_rvalue | asoc_no_member_function_to_pointer);
    if (consumed)
        query->expression.position = lparen;
    query->is_expression = TRUE;
    query->type = query->expression.type;
}

// The constant value of the size type kind for the type.
void make_size_constant(uint64_t value, an_integer_kind kind, an_operand* result) {
    a_constant constant;
    // The value goes in as low and high halves: 0x100000002 is passed as 2 and 1.
    set_integer_constant(&constant, uint32_t(value), uint32_t(value >> 32), kind);
    make_constant_operand(&constant, result);
}

// The size or alignment of a type that depends on a template parameter, in
// a template's definition: a constant that stands for it until the
// arguments are known (sub-kind 6 size, 7 alignment).
void make_dependent_size_constant(uint8_t sub_kind, a_type* type, an_operand* result) {
    a_constant constant;
    // The zero is not a size. This constant is built only to obtain the size type, which is saved
    // before clear_constant and put back afterwards.
    set_integer_constant(&constant, 0, 0, vyr_size_int_kind_of(type));
    a_type* size_type = constant.type;
    clear_constant(&constant, ck_template_param);
    constant.type = size_type;
    constant.variant.template_param.kind = sub_kind;
    constant.variant.template_param.operand_1.type = type;
    constant.variant.template_param.operand_2.expr = nullptr;
    make_constant_operand(&constant, result);
}

// Last step on every path of both operators, run once and after the result is built. The result's
// position then spans from the keyword to the last token read.
void finish_size_query(an_operand* result, a_size_query_operand* query) {
    result->position = query->keyword;
    result->end_position = prev_token_end_pos;
    pop_expr_stack();
}

} // namespace

void scan_sizeof_operator(an_operand* result) {
    if (expr_stack_top->kind == esk_pp_expression && !migration_mode)
        internal_error("scan_sizeof_operator: in preprocessing expr");
    an_expr_stack_entry entry;
    a_size_query_operand query;
    scan_size_query_operand(&query, &entry);
    a_type* type = query.type;
    a_source_position* position = query.is_expression ? &query.expression.position : &query.keyword;
    // Tested before the type, because a bit-field's type is an ordinary integer type that would
    // otherwise yield a size.
    if (query.is_expression && operand_is_bit_field(&query.expression)) {
        error_at(msg_sizeof_bit_field, position);
        type = get_error_type();
    } else if (is_error_type(type)) {
        type = get_error_type();
    } else if (language_dialect == ld_cplusplus && in_template_declaration_context() &&
               type_tree_is_dependent(type)) {
        // Only the type is kept in the constant. This early return has to do its own discard and
        // finish.
        if (query.is_expression)
            discard_operand(&query.expression);
        make_dependent_size_constant(6, type, result);
        finish_size_query(result, &query);
        return;
    } else if (is_routine_type(type)) {
        // In GNU modes a function has size 1, obtained by continuing with char. Only GNU C++
        // warns.
        if (gnu_mode) {
            if (gnu_cplusplus_mode)
                warning_at(msg_sizeof_function, position);
            type = get_integer_type(ik_char);
        } else {
            error_at(msg_sizeof_function, position);
            type = get_error_type();
        }
    } else if (instantiate_template_class_if_needed(type), is_incomplete_type(type)) {
        // The condition above instantiates a class template first, so a specialization that was
        // merely named is not reported as incomplete. GNU void is then sized as char, giving 1.
        if (gnu_mode && is_void_type(type)) {
            if (gnu_cplusplus_mode)
                warning_at(msg_incomplete_type, position);
            type = get_integer_type(ik_char);
        } else {
            error_at(msg_incomplete_type, position);
            type = get_error_type();
        }
    }
    // The operand is never evaluated, so the increment in sizeof(i++) would not happen. The check
    // reads the expression tree and must precede the discard.
    if (query.is_expression && misra_rule_enabled(40) && query.expression.kind == ok_expression &&
        expr_has_side_effects(query.expression.variant.expr, nullptr))
        diag_at(es_discretionary_error, pm_message(34), &query.expression.position);
    if (query.is_expression)
        discard_operand(&query.expression);
    if (is_error_type(type)) {
        make_error_operand(result);
    } else {
        // Typedefs are stripped to reach the type that holds the size, while the constant's
        // integer kind is still chosen from the type as written.
        a_type* sized = skip_typerefs(type);
        // Class sizes come from their layout.
        if (!is_class_kind_type(sized))
            set_type_size(sized);
        make_size_constant(sized->size, vyr_size_int_kind_of(type), result);
    }
    finish_size_query(result, &query);
}

void scan_alignof_operator(an_operand* result) {
    if (expr_stack_top->kind == esk_pp_expression && !migration_mode)
        internal_error("scan_alignof_operator: in preprocessing expr");
    an_expr_stack_entry entry;
    a_size_query_operand query;
    scan_size_query_operand(&query, &entry);
    a_type* type = query.type;
    uint64_t alignment = 0;
    if (is_error_type(type)) {
        make_error_operand(result);
        finish_size_query(result, &query);
        return;
    }
    if (language_dialect == ld_cplusplus && in_template_declaration_context() &&
        type_tree_is_dependent(type)) {
        if (query.is_expression)
            discard_operand(&query.expression);
        make_dependent_size_constant(7, type, result);
        finish_size_query(result, &query);
        return;
    }
    if (is_incomplete_type(type)) {
        // An error in strict mode, or in GNU mode for a parenthesized type-id other than void;
        // otherwise a warning, as for __ALIGNOF__(void) in non-strict GNU mode. Either way a
        // constant is still produced below.
        a_boolean is_error = strict_mode || (gnu_mode && query.parenthesized &&
                                             !query.is_expression && !query.is_void_type_id);
        diag_at(is_error ? es_error : es_warning, msg_alignof_incomplete,
                query.is_expression ? &query.expression.position : &query.keyword);
    } else if (!is_class_kind_type(skip_typerefs(type))) {
        set_type_size(skip_typerefs(type));
    }
    alignment = type_alignment(type);
    if (query.is_expression && gnu_mode) {
        // A variable given its own alignment by an attribute has that one.
        a_variable* variable = operand_designated_variable(&query.expression);
        a_gnu_entity_attributes* own =
            variable != nullptr ? variable_gnu_attributes(variable, FALSE) : nullptr;
        // Zero counts as no alignment of its own. An int variable declared with an alignment of 16
        // gives 16 here rather than the alignment of int.
        if (own != nullptr && own->alignment != 0)
            alignment = own->alignment;
    }
    if (query.is_expression)
        discard_operand(&query.expression);
    // The kind is always the target's size type, whereas sizeof picks it from the operand's type.
    make_size_constant(alignment, an_integer_kind(targ_size_t_int_kind), result);
    finish_size_query(result, &query);
}
