// Statements of routine bodies: the dispatcher, compound statements, the
// selection, loop and jump statements, return, asm and try statements, and
// the IL statements they make.
//
// Nesting does not use the native stack: a statement that contains another
// one pushes a frame saying what to do when the inner statement is done, and
// one loop runs the frames, so that any depth of nested blocks and
// statements is accepted.
#include "parser/PaMisra.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/decls.h"
#include "parser/qor/decls_labels.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

// Message numbers.
constexpr int msg_expected_semicolon = 65;
constexpr int msg_expected_rbrace = 67;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_lbrace = 130;
constexpr int msg_expected_identifier = 40;
constexpr int msg_statement_unreachable = 111;
constexpr int msg_expected_while = 112;
constexpr int msg_continue_outside_loop = 115;
constexpr int msg_break_outside_loop = 116;
constexpr int msg_no_return_value = 117;
constexpr int msg_void_returns_value = 118;
constexpr int msg_return_type_mismatch = 120;
constexpr int msg_expected_statement = 127;
constexpr int msg_loop_unreachable = 128;
constexpr int msg_already_defined = 247;
constexpr int msg_decl_after_statement = 268;
constexpr int msg_ctor_returns_value = 278;
constexpr int msg_dependent_declaration = 525;
constexpr int msg_try_needs_handler = 530;
constexpr int msg_exceptions_disabled = 540;
constexpr int msg_missing_return = 940;
constexpr int msg_return_in_ctor_handler = 954;
constexpr int msg_labelled_declaration = 1072;
constexpr int msg_computed_goto_type = 1101;
constexpr int msg_computed_goto_nonstandard = 1102;
constexpr int msg_local_label_outside_stmt_expr = 1114;

// Operator kinds of calls: ordinary, virtual, through a pointer to member.
constexpr an_expr_operator_kind eok_call = 129;
constexpr an_expr_operator_kind eok_virtual_call = 130;
constexpr an_expr_operator_kind eok_pm_call = 131;

// Kinds of compound statements.
enum a_compound_kind : uint8_t {
    cck_plain,
    cck_function_body,
    cck_handler_body,
    cck_statement_expression,
    cck_try_block,
};

// What a frame does when the statement inside it is done.
enum a_frame_state : uint8_t {
    fs_statement, // a statement is to be parsed
    fs_block_items,
    fs_if_then_done,
    fs_if_else_done,
    fs_while_body_done,
    fs_do_body_done,
    fs_for_body_done,
    fs_switch_body_done,
    fs_dependent_done,
    fs_try_block_done,
    fs_handler_done,
};

struct a_stmt_frame {
    a_frame_state state;
    a_compound_kind compound_kind;
    a_boolean dependent;
    a_boolean extension_seen;
    a_boolean condition_scope;
    a_boolean for_init_scope;
    a_boolean explicit_return_mark;
    uint8_t saved_else_count;
    a_statement* statement;
    a_handler* handler;
};

std::vector<a_stmt_frame> frames;
// The block statement of the compound statement finished last.
a_statement* completed_block = nullptr;
// The try statement of a function-try-block between its two halves.
a_statement* function_try_statement = nullptr;

void push_frame(a_frame_state state, a_statement* statement) {
    a_stmt_frame frame{};
    frame.state = state;
    frame.statement = statement;
    frames.push_back(frame);
}

void begin_statement(a_boolean dependent, a_boolean extension_seen);
void begin_compound(a_compound_kind kind, a_boolean explicit_return_mark);

// A statement inside the current one is parsed by the frame loop, so that
// nested statements never nest calls.
void request_statement(a_boolean dependent, a_boolean extension_seen) {
    push_frame(fs_statement, nullptr);
    frames.back().dependent = dependent;
    frames.back().extension_seen = extension_seen;
}
void resume_frame(size_t index);

// Runs the frames above base until they are all done.
void run_frames(size_t base) {
    while (frames.size() > base)
        resume_frame(frames.size() - 1);
}

a_type* routine_return_type(a_routine* routine) {
    if (routine == nullptr || routine->type == nullptr)
        return nullptr;
    a_type* type = skip_typerefs(routine->type);
    return type->kind == tk_routine ? type->variant.routine.return_type : nullptr;
}

a_boolean is_ctor_or_dtor(a_routine* routine) {
    return routine != nullptr &&
           (routine->special_kind == sfk_constructor || routine->special_kind == sfk_destructor);
}

// The statement ends before its ";".
void set_end_at_semicolon(a_statement* statement) {
    statement->end_position = prev_token_end_pos;
    statement->header_end_position = prev_token_end_pos;
}

a_boolean is_plain_identifier() {
    if (curr_token != tok_identifier)
        return FALSE;
    const identifier_locator& locator = curr_identifier_locator;
    return (locator.name_flags & (ilnf_qualified | ilnf_global_mapping | ilnf_operator_function |
                                  ilnf_conversion_function | ilnf_destructor)) == 0 &&
           (locator.state_flags & ilsf_template_args) == 0;
}

// A pending NOTREACHED pragma makes the point not normally reachable.
void take_notreached_pragmas() {
    a_pending_pragma* list = take_pending_pragmas_of_kind(pk_notreached, nullptr, nullptr, FALSE);
    if (list == nullptr)
        return;
    free_pending_pragma_list(list);
    normally_reachable = FALSE;
    unreachable_reported = TRUE;
}

// Construct pragmas a declaration did not take are misplaced.
void discard_leftover_construct_pragmas() {
    if (curr_scope_depth >= 0 && scope_stack[curr_scope_depth].construct_pragmas != nullptr)
        discard_unbound_pragmas();
}

// C++: the tokens that start a declaration, confirmed by the tentative scan
// where an expression could start the same way.
a_boolean cplusplus_declaration_follows(unsigned mode) {
    if (curr_token == tok_overload)
        return TRUE;
    if (!token_starts_declaration(TRUE, TRUE))
        return FALSE;
    return token_sequence_is_type_id(mode);
}

a_struct_stmt_stack_entry* innermost_loop_or_switch(a_boolean switch_too) {
    for (int depth = depth_stmt_stack; depth > 0; --depth) {
        a_struct_stmt_stack_entry* entry = stmt_stack_entry(depth);
        if (entry->kind == sse_while || entry->kind == sse_do || entry->kind == sse_for ||
            (switch_too && entry->kind == sse_switch))
            return entry;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Missing return values

// Decides the diagnostics of a missing return value; the implicit value
// (integer zero for main) is returned.
an_expr_node* check_void_return_okay(a_boolean at_end, a_source_position* position) {
    a_routine* routine = curr_routine();
    if (routine == nullptr || is_ctor_or_dtor(routine))
        return nullptr;
    a_type* return_type = routine_return_type(routine);
    if (return_type == nullptr || is_void_type(return_type) || is_error_type(return_type) ||
        is_template_param_type(return_type))
        return nullptr;
    int severity = es_warning;
    an_expr_node* value = nullptr;
    a_type* skipped = skip_typerefs(return_type);
    if ((routine->flags2 & rf2_main) && skipped->kind == tk_integer &&
        skipped->variant.integer.int_kind == ik_int &&
        !(skipped->variant.integer.int_flags & itf_enum)) {
        value = make_integer_constant_node(0, ik_int);
        if (at_end)
            severity = in_cplusplus() ? 0 : es_remark;
    } else if (!in_cplusplus()) {
        a_boolean explicit_mark =
            depth_stmt_stack >= 0 && (stmt_stack_entry(0)->flags & ssef_explicit_return) != 0;
        severity = explicit_mark ? es_warning : es_remark;
    }
    if (severity == 0)
        return value;
    if (severity <= es_warning && at_end && !normally_reachable)
        return value;
    a_symbol* symbol = routine->source_corresp.symbol;
    // A routine whose declaration was refused has no symbol: no more to say.
    if (symbol == nullptr && front_end_error_count > 0)
        return value;
    if (symbol == nullptr)
        internal_error("check_void_return_okay: unexpected NULL assoc_info");
    if (symbol->flags & sf_not_entered) {
        const char* name = symbol->header != nullptr ? symbol->header->text : nullptr;
        a_type* class_type = (routine->source_corresp.flags2 & scf2_class_member)
                                 ? routine->source_corresp.parent.class_type
                                 : nullptr;
        const char* class_name = class_type != nullptr && class_type->source_corresp.name != nullptr
                                     ? class_type->source_corresp.name
                                     : nullptr;
        if (name != nullptr &&
            (name[0] == '~' || (class_name != nullptr && std::strcmp(name, class_name) == 0)))
            return value;
    }
    if (misra_rule_enabled(83))
        diag_at_sym(es_discretionary_error, pm_message(74), position, symbol);
    else
        diag_at_sym(severity, at_end ? msg_missing_return : msg_no_return_value, position, symbol);
    return value;
}

// ---------------------------------------------------------------------------
// Calls that do not return

an_expr_node* skip_statement_wrappers(an_expr_node* expr) {
    while (expr != nullptr && expr->kind == enk_object_lifetime)
        expr = expr->variant.object_lifetime.expr;
    return expr;
}

a_routine* routine_called_directly(an_expr_node* callee) {
    while (callee != nullptr && callee->kind == enk_operation &&
           callee->variant.operation.op == eok_cast)
        callee = callee->variant.operation.operands;
    if (callee == nullptr)
        return nullptr;
    if (callee->kind == enk_routine_address)
        return callee->variant.routine;
    if (callee->kind == enk_constant && callee->variant.constant != nullptr &&
        callee->variant.constant->kind == ck_address &&
        callee->variant.constant->variant.address.kind == abk_routine)
        return callee->variant.constant->variant.address.routine;
    return nullptr;
}

void check_call_to_noreturn_routine(an_expr_node* expr) {
    expr = skip_statement_wrappers(expr);
    if (expr == nullptr)
        return;
    if (expr->kind == enk_throw) {
        set_reachability(FALSE, FALSE, FALSE);
        return;
    }
    if (expr->kind != enk_operation)
        return;
    an_expr_operator_kind op = expr->variant.operation.op;
    if (op != eok_call && op != eok_virtual_call && op != eok_pm_call)
        return;
    an_expr_node* callee = expr->variant.operation.operands;
    if (callee == nullptr)
        return;
    if (in_gnu_mode() && callee->type != nullptr) {
        a_type* type = skip_typerefs(callee->type);
        if (type->kind == tk_pointer)
            type = skip_typerefs(type->variant.pointer.type);
        if (type->kind == tk_routine &&
            (type->variant.routine.extra_info->byte_2 & rtf2_noreturn)) {
            unreachable_reported = TRUE;
            normally_reachable = FALSE;
            return;
        }
    }
    a_routine* routine = routine_called_directly(callee);
    if (routine != nullptr && vyr_routine_never_returns(routine))
        set_reachability(FALSE, FALSE, FALSE);
}

// ---------------------------------------------------------------------------
// Simple statements

void null_statement() {
    if (curr_token == tok_semicolon)
        discard_unbound_pragmas();
    else
        free_curr_construct_pragmas();
    if (!in_cplusplus()) {
        a_struct_stmt_stack_entry* top = top_stmt_entry();
        if (top != nullptr && top->kind == sse_if && (top->flags & ssef_else_part) &&
            top->statement->variant.if_stmt.else_statement == nullptr)
            top->statement->flags |= stf_empty_else;
    }
    if (curr_token == tok_semicolon)
        get_token();
}

// MISRA C rule 54: nothing but white space (and a comment after it) shares
// the line of a null statement.
a_boolean null_statement_is_alone_on_line() {
    if (prev_token_end_pos.seq != 0 && prev_token_end_pos.seq == curr_token_pos.seq)
        return FALSE;
    if (curr_token_text == nullptr)
        return TRUE;
    const char* p = curr_token_text + curr_token_length;
    a_boolean blank = FALSE;
    while (*p == ' ' || *p == '\t') {
        ++p;
        blank = TRUE;
    }
    if (*p == '\0' || *p == '\n' || *p == '\r')
        return TRUE;
    return blank && p[0] == '/' && (p[1] == '*' || p[1] == '/');
}

void expression_statement(a_boolean extension_seen, a_boolean in_for_clause) {
    a_source_position position = curr_token_pos;
    a_statement* statement = alloc_statement(stmk_expression);
    statement->position = position;
    add_statement_list(statement, reachable);
    if (a_struct_stmt_stack_entry* top = top_stmt_entry())
        top->flags |= ssef_statement_seen;
    process_bound_pragmas(nullptr, statement);
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    a_boolean in_statement_expression =
        top != nullptr && top->kind == sse_block && (top->flags & ssef_statement_expr);
    an_expr_node* expr =
        scan_expression_statement_expr(extension_seen, in_for_clause, in_statement_expression);
    statement->expr = expr;
    check_call_to_noreturn_routine(expr);
    if (misra_rule_enabled(53) && expr != nullptr && expr->kind != enk_error) {
        a_boolean flag = FALSE;
        if (!expr_has_side_effects(expr, &flag))
            diag_at(es_discretionary_error, pm_message(49), &position);
    }
    set_end_at_semicolon(statement);
}

// The expression statement of the dispatcher, with its unreachable check.
void statement_expression_step(a_boolean extension_seen) {
    add_stop_token(tok_semicolon);
    if (!reachable && !unreachable_reported) {
        a_source_position position = curr_token_pos;
        report_unreachable_statement(msg_statement_unreachable, &position);
    }
    expression_statement(extension_seen, FALSE);
    remove_stop_token(tok_semicolon);
    expect_token(tok_semicolon, msg_expected_semicolon);
}

void goto_statement() {
    if (curr_token != tok_goto)
        internal_error("goto_statement: expected goto");
    a_source_position position = curr_token_pos;
    a_boolean computed = in_gnu_mode() && peek_next_token() == tok_star;
    if (computed && strict_mode)
        warning_at(msg_computed_goto_nonstandard, &position);
    report_unreachable_statement(msg_statement_unreachable, &position);
    a_statement* statement =
        add_statement_of_kind(computed ? stmk_computed_goto : stmk_goto, position);
    process_bound_pragmas(nullptr, statement);
    if (misra_rule_enabled(56))
        diag_at(es_discretionary_error, pm_message(52), &curr_token_pos);
    get_token();
    add_stop_token(tok_semicolon);
    if (computed) {
        if (curr_token != tok_star)
            internal_error("goto_statement: expected '*'");
        get_token();
        statement->expr =
            scan_computed_goto_target(make_pointer_type(get_void_type()), msg_computed_goto_type);
    } else {
        a_label* label = lookup_or_declare_label(FALSE, FALSE);
        statement->variant.label_ref.label = label;
        if (in_cplusplus())
            statement->variant.label_ref.lifetime =
                innermost_block_object_lifetime(curr_object_lifetime);
        if (label != nullptr)
            record_goto_or_label(statement, position);
    }
    set_end_at_semicolon(statement);
    remove_stop_token(tok_semicolon);
    expect_token(tok_semicolon, msg_expected_semicolon);
}

// The goto of a break or continue to the label of a loop or switch entry.
a_statement* add_jump_to_entry_label(int entry_depth, a_boolean is_break,
                                     a_source_position position) {
    a_struct_stmt_stack_entry* entry = stmt_stack_entry(entry_depth);
    a_label** label = is_break ? &entry->break_label : &entry->continue_label;
    if (*label == nullptr)
        *label = make_internal_label(is_break ? lf_break_label : lf_continue_label);
    report_unreachable_statement(msg_statement_unreachable, &position);
    a_statement* statement = add_statement_of_kind(stmk_goto, position);
    entry = stmt_stack_entry(entry_depth);
    statement->variant.label_ref.label = is_break ? entry->break_label : entry->continue_label;
    if (in_cplusplus()) {
        statement->variant.label_ref.lifetime =
            innermost_block_object_lifetime(curr_object_lifetime);
        add_loop_jump_descr(statement, is_break ? &entry->break_jumps : &entry->continue_jumps);
    }
    return statement;
}

int depth_of_entry(a_struct_stmt_stack_entry* entry) {
    return int(entry - stmt_stack_entry(0));
}

void continue_statement() {
    if (curr_token != tok_continue)
        internal_error("continue_statement: expected continue");
    a_source_position position = curr_token_pos;
    a_struct_stmt_stack_entry* loop = innermost_loop_or_switch(FALSE);
    if (loop == nullptr) {
        error_at(msg_continue_outside_loop, &position);
        free_curr_construct_pragmas();
    } else {
        if (misra_rule_enabled(57))
            diag_at(es_discretionary_error, pm_message(53), &position);
        check_jump_out_of_stmt_expr(loop);
        a_statement* statement = add_jump_to_entry_label(depth_of_entry(loop), FALSE, position);
        process_bound_pragmas(nullptr, statement);
    }
    get_token();
    expect_token(tok_semicolon, msg_expected_semicolon);
}

void break_statement() {
    if (curr_token != tok_break)
        internal_error("break_statement: expected break");
    a_source_position position = curr_token_pos;
    a_struct_stmt_stack_entry* target = innermost_loop_or_switch(TRUE);
    discard_unbound_pragmas();
    a_switch_clause* ended_clause = nullptr;
    if (target == nullptr) {
        error_at(msg_break_outside_loop, &position);
    } else {
        check_jump_out_of_stmt_expr(target);
        a_struct_stmt_stack_entry* top = top_stmt_entry();
        if (target->kind == sse_switch && target->curr_clause != nullptr &&
            target->curr_clause == top->curr_clause) {
            ended_clause = target->curr_clause;
            clause_break_position(ended_clause) = position;
            ended_clause->flags |= scf_terminated;
            target->curr_clause = nullptr;
            top->curr_clause = nullptr;
            merge_exit_reachability(target);
            set_reachability(FALSE, FALSE, FALSE);
        } else {
            if (target->kind != sse_switch && misra_rule_enabled(58))
                diag_at(es_discretionary_error, pm_message(54), &position);
            add_jump_to_entry_label(depth_of_entry(target), TRUE, position);
        }
    }
    get_token();
    expect_token(tok_semicolon, msg_expected_semicolon);
    if (ended_clause != nullptr)
        clause_after_break_position(ended_clause) = prev_token_end_pos;
}

// Inside a handler of a constructor's function-try-block.
a_boolean in_function_try_handler() {
    if (depth_stmt_stack < 1)
        return FALSE;
    a_struct_stmt_stack_entry* bottom = stmt_stack_entry(0);
    if (bottom->kind != sse_try || bottom->statement == nullptr ||
        !bottom->statement->variant.try_block->is_function_try_block)
        return FALSE;
    for (int depth = 1; depth <= depth_stmt_stack; ++depth) {
        if (stmt_stack_entry(depth)->flags & ssef_handler_body)
            return TRUE;
    }
    return FALSE;
}

void return_statement() {
    if (curr_token != tok_return)
        internal_error("return_statement: expected return");
    a_source_position position = curr_token_pos;
    report_unreachable_statement(msg_statement_unreachable, &position);
    if (gnu_cplusplus_mode && curr_control_flow_descr_flag())
        check_jump_out_of_stmt_expr(nullptr);
    if (reachable && misra_rule_enabled(82) && depth_stmt_stack >= 0) {
        a_struct_stmt_stack_entry* bottom = stmt_stack_entry(0);
        if (bottom->first_exit_position.seq == 0)
            bottom->first_exit_position = position;
        else
            diag_at_pos(es_discretionary_error, pm_message(73), &position,
                        &bottom->first_exit_position);
    }
    get_token();
    add_stop_token(tok_semicolon);
    a_routine* routine = curr_routine();
    a_type* return_type = routine_return_type(routine);
    if (return_type == nullptr)
        return_type = get_error_type();
    a_boolean suppressed = FALSE;
    a_boolean gnu_void_value = FALSE;
    an_expr_node* value = nullptr;
    a_dynamic_init* init = nullptr;
    if (routine != nullptr && routine->special_kind == sfk_constructor &&
        in_function_try_handler()) {
        error_at(msg_return_in_ctor_handler, &position);
        free_curr_construct_pragmas();
        return_type = get_error_type();
        suppressed = TRUE;
    } else if (curr_token == tok_semicolon) {
        value = check_void_return_okay(FALSE, &position);
    } else if (is_ctor_or_dtor(routine)) {
        error_at(msg_ctor_returns_value, &position);
        return_type = get_error_type();
    } else if (is_void_type(return_type) || is_template_param_type(return_type)) {
        if (!in_cplusplus()) {
            if (gnu_c_mode) {
                gnu_void_value = is_void_type(return_type);
            } else {
                error_at(msg_void_returns_value, &position);
                return_type = get_error_type();
            }
        }
    }
    if (curr_token != tok_semicolon)
        value = scan_return_expression(return_type, msg_return_type_mismatch, &init);
    if (!suppressed) {
        if (gnu_void_value && value != nullptr) {
            a_statement* evaluation = alloc_statement(stmk_expression);
            evaluation->position = position;
            evaluation->expr = value;
            add_statement_list(evaluation, reachable);
            value = nullptr;
        }
        a_statement* statement = add_statement_of_kind(stmk_return, position);
        if (init != nullptr)
            statement->variant.return_dynamic_init = init;
        else
            statement->expr = value;
        process_bound_pragmas(nullptr, statement);
        set_end_at_semicolon(statement);
    }
    remove_stop_token(tok_semicolon);
    expect_token(tok_semicolon, msg_expected_semicolon);
}

void asm_statement() {
    a_source_position position = curr_token_pos;
    a_statement* statement = make_statement(stmk_asm, position, msg_statement_unreachable);
    statement->variant.asm_entry = scan_asm_declaration(TRUE, TRUE);
    statement->end_position = prev_token_end_pos;
    statement->header_end_position = prev_token_end_pos;
}

// A label in front of a statement.
void labelled_statement() {
    a_source_position position = curr_token_pos;
    if (misra_rule_enabled(55))
        diag_at(es_discretionary_error, pm_message(51), &position);
    a_label* label = lookup_or_declare_label(TRUE, FALSE);
    a_source_position name_end = prev_token_end_pos;
    a_statement* defined = nullptr;
    if (label != nullptr) {
        a_symbol* symbol = label->source_corresp.symbol;
        if (label->statement != nullptr) {
            error_at_sym(msg_already_defined, &position, symbol);
            set_reachability(TRUE, TRUE, FALSE);
        } else {
            if (reachable)
                label->flags |= lf_reachable;
            else
                label->flags &= uint8_t(~lf_reachable);
            a_statement* statement = add_statement_of_kind(stmk_label, position);
            statement->variant.label_ref.label = label;
            statement->end_position = name_end;
            statement->header_end_position = name_end;
            label->statement = statement;
            defined = statement;
            if (in_cplusplus())
                statement->variant.label_ref.lifetime = curr_object_lifetime;
            if (symbol != nullptr && symbol->kind == sk_label)
                symbol->variant.label.flags |= slbf_defined;
            record_goto_or_label(statement, position);
        }
    }
    if (in_cplusplus()) {
        for (int depth = depth_stmt_stack; depth >= 0; --depth) {
            a_struct_stmt_stack_entry* entry = stmt_stack_entry(depth);
            if (entry->kind == sse_try || (entry->flags & ssef_handler_body))
                break;
            if (entry->kind == sse_block)
                entry->flags |= ssef_label_seen;
        }
        // What the block builds from the label on belongs to a lifetime that
        // begins there, so that a jump back to the label destroys it, also
        // an object the labelled declaration itself builds.
        if (defined != nullptr)
            start_lifetime_after_label(defined);
    }
    if (curr_token != tok_colon)
        internal_error("statement: expected colon");
    get_token();
    if (in_gnu_mode() && curr_token == tok_attribute) {
        an_attribute* attributes = scan_gnu_attributes(nullptr, nullptr);
        if (label != nullptr)
            apply_statement_attributes(attributes, label);
        free_attribute_list(attributes);
    }
}

} // namespace

// The controlling expression of if, switch, while and for, or a condition
// declaration (C++) whose scope the caller closes after the statement.
an_expr_node* scan_statement_condition(a_statement* statement, a_boolean is_switch,
                                       a_boolean is_for, a_boolean* condition_scope) {
    *condition_scope = FALSE;
    if (in_cplusplus() &&
        cplusplus_declaration_follows(is_for ? tsm_for_loop_condition : tsm_if_condition)) {
        *condition_scope = TRUE;
        a_scope* scope = push_scope(ssk_condition, -1, nullptr, nullptr);
        if (scope != nullptr)
            scope->assoc.statement = statement;
        add_block_begin_descr(0, curr_object_lifetime);
        a_variable* variable = scan_condition_declaration();
        an_expr_node* node = alloc_expr_node(enk_condition);
        a_condition_supplement* supplement = node->variant.condition;
        supplement->scope = scope;
        if (variable != nullptr && variable->init_kind == 2)
            supplement->dynamic_init = variable->initializer.dynamic_init;
        supplement->expr = variable != nullptr ? make_entity_reference_operand(variable, is_switch)
                                               : make_error_node();
        node->type = supplement->expr->type;
        return node;
    }
    return is_switch ? scan_condition_expression(TRUE) : scan_loop_condition();
}

void close_condition_scope() {
    add_block_end_descr();
    pop_scope();
}

namespace {

// ---------------------------------------------------------------------------
// Statements with sub-statements: their first halves

void begin_dependent_statement() {
    if (misra_rule_enabled(59) && curr_token != tok_lbrace) {
        a_struct_stmt_stack_entry* top = top_stmt_entry();
        a_boolean else_if = curr_token == tok_if && top != nullptr && top->kind == sse_if &&
                            (top->flags & ssef_else_part);
        if (!else_if)
            diag_at(es_discretionary_error, pm_message(55), &curr_token_pos);
    }
    if (in_cplusplus() && curr_token != tok_lbrace) {
        a_statement* block = push_block(FALSE, TRUE, nullptr);
        push_frame(fs_dependent_done, block);
    }
    request_statement(TRUE, FALSE);
}

// Parses "(" condition ")" of an if, while or switch.
an_expr_node* parenthesized_condition(a_statement* statement, a_boolean is_switch,
                                      a_boolean* condition_scope) {
    expect_token(tok_lparen, msg_expected_lparen);
    add_stop_token(tok_rparen);
    an_expr_node* condition =
        scan_statement_condition(statement, is_switch, FALSE, condition_scope);
    remove_stop_token(tok_rparen);
    statement->header_end_position = prev_token_end_pos;
    expect_token(tok_rparen, msg_expected_rparen);
    return condition;
}

void if_statement() {
    if (curr_token != tok_if)
        internal_error("if_statement: expected if");
    a_statement* statement = make_statement(stmk_if, curr_token_pos, msg_statement_unreachable);
    push_stmt_stack(statement, sse_if, nullptr, FALSE);
    get_token();
    a_boolean condition_scope = FALSE;
    statement->expr = parenthesized_condition(statement, FALSE, &condition_scope);
    add_stop_token(tok_else);
    push_frame(fs_if_then_done, statement);
    frames.back().condition_scope = condition_scope;
    begin_dependent_statement();
}

void while_statement() {
    if (curr_token != tok_while)
        internal_error("while_statement: expected while");
    a_statement* statement = make_statement(stmk_while, curr_token_pos, msg_loop_unreachable);
    push_stmt_stack(statement, sse_while, nullptr, FALSE);
    get_token();
    a_boolean condition_scope = FALSE;
    statement->expr = parenthesized_condition(statement, FALSE, &condition_scope);
    push_frame(fs_while_body_done, statement);
    frames.back().condition_scope = condition_scope;
    begin_dependent_statement();
}

void do_statement() {
    if (curr_token != tok_do)
        internal_error("do_statement: expected do");
    a_statement* statement = make_statement(stmk_do_while, curr_token_pos, msg_loop_unreachable);
    push_stmt_stack(statement, sse_do, nullptr, FALSE);
    get_token();
    add_stop_token(tok_while);
    push_frame(fs_do_body_done, statement);
    begin_dependent_statement();
}

// The first clause of a for statement: TRUE when it declared something in
// a for-init scope of its own.
a_boolean scan_for_init_clause(a_statement* statement) {
    top_stmt_entry()->flags |= ssef_for_init;
    a_boolean declaration = FALSE;
    if (in_cplusplus())
        declaration = cplusplus_declaration_follows(tsm_statement);
    else if (language_extensions)
        declaration = token_starts_declaration(TRUE, TRUE);
    if (declaration) {
        a_scope* scope = push_for_init_scope();
        statement->variant.for_loop.extra_info->assoc_scope = scope;
        add_block_begin_descr(0, in_cplusplus() ? curr_object_lifetime : nullptr);
        scan_block_declaration(FALSE);
        discard_leftover_construct_pragmas();
    } else {
        if (curr_token != tok_semicolon)
            expression_statement(FALSE, TRUE);
        expect_token(tok_semicolon, msg_expected_semicolon);
    }
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    top->flags &= uint8_t(~ssef_for_init);
    top->implicit_block = nullptr;
    top->last_statement = nullptr;
    return declaration;
}

void for_statement() {
    if (curr_token != tok_for)
        internal_error("for_statement: expected for");
    a_statement* statement = make_statement(stmk_for, curr_token_pos, msg_loop_unreachable);
    push_stmt_stack(statement, sse_for, nullptr, FALSE);
    get_token();
    expect_token(tok_lparen, msg_expected_lparen);
    add_stop_token(tok_semicolon);
    add_stop_token(tok_rparen);
    a_for_loop_supplement* extra = statement->variant.for_loop.extra_info;
    a_boolean for_init_scope = scan_for_init_clause(statement);
    extra->positions[0] = curr_token_pos;
    a_boolean condition_scope = FALSE;
    if (curr_token != tok_semicolon)
        statement->expr = scan_statement_condition(statement, FALSE, TRUE, &condition_scope);
    extra->positions[1] = prev_token_end_pos;
    expect_token(tok_semicolon, msg_expected_semicolon);
    extra->positions[2] = curr_token_pos;
    if (curr_token != tok_rparen) {
        a_boolean saved = used_before_set_check_enabled;
        used_before_set_check_enabled = FALSE;
        extra->increment = scan_expression_statement_expr(FALSE, TRUE, FALSE);
        used_before_set_check_enabled = saved;
    }
    extra->positions[3] = prev_token_end_pos;
    statement->header_end_position = prev_token_end_pos;
    remove_stop_token(tok_rparen);
    remove_stop_token(tok_semicolon);
    expect_token(tok_rparen, msg_expected_rparen);
    push_frame(fs_for_body_done, statement);
    frames.back().condition_scope = condition_scope;
    frames.back().for_init_scope = for_init_scope;
    begin_dependent_statement();
}

void push_try_entry(a_statement* statement) {
    if (curr_token != tok_try)
        internal_error("try_statement: expected try");
    process_bound_pragmas(nullptr, statement);
    push_stmt_stack(statement, sse_try, curr_object_lifetime, FALSE);
    if (in_cplusplus())
        push_object_lifetime(iek_try_supplement, statement->variant.try_block, olk_try_block);
    if (!exception_handling_enabled)
        error_at(msg_exceptions_disabled, &curr_token_pos);
    get_token();
}

// A try statement; with a statement given, the try of a function-try-block.
void try_statement(a_statement* statement, a_boolean explicit_return_mark) {
    if (statement == nullptr) {
        a_source_position position = curr_token_pos;
        report_unreachable_statement(msg_statement_unreachable, &position);
        statement = alloc_statement(stmk_try);
        statement->position = position;
        add_statement_list(statement, reachable);
        if (a_struct_stmt_stack_entry* top = top_stmt_entry())
            top->flags |= ssef_statement_seen;
        push_try_entry(statement);
    }
    if (explicit_return_mark)
        top_stmt_entry()->flags |= ssef_explicit_return;
    push_frame(fs_try_block_done, statement);
    begin_compound(cck_try_block, explicit_return_mark);
}

// The handlers of a try statement: the next one, or the end of the
// statement.
void next_handler_or_end(size_t index) {
    a_statement* statement = frames[index].statement;
    a_boolean function_try_block = statement->variant.try_block->is_function_try_block;
    if (curr_token == tok_catch) {
        a_struct_stmt_stack_entry* entry = top_stmt_entry();
        merge_exit_reachability(entry);
        restore_reachability(entry->reachability_at_push);
        a_source_position position = curr_token_pos;
        get_token();
        a_handler* handler = begin_catch_handler(statement, position, function_try_block);
        frames[index].state = fs_handler_done;
        frames[index].handler = handler;
        begin_compound(cck_handler_body, FALSE);
        return;
    }
    if (in_cplusplus())
        pop_object_lifetime();
    pop_stmt_stack();
    frames.pop_back();
}

// ---------------------------------------------------------------------------
// Compound statements

void scan_local_label_declarations(a_boolean in_statement_expression) {
    if (!in_statement_expression)
        warning_at(msg_local_label_outside_stmt_expr, &curr_token_pos);
    ensure_il_scope_exists(curr_scope_depth);
    get_token();
    add_stop_token(tok_semicolon);
    for (;;) {
        if (curr_token != tok_identifier) {
            curr_diag_pos = curr_token_pos;
            syntax_error(msg_expected_identifier);
            break;
        }
        lookup_or_declare_label(FALSE, TRUE);
        if (curr_token != tok_comma)
            break;
        get_token();
    }
    remove_stop_token(tok_semicolon);
    expect_token(tok_semicolon, msg_expected_semicolon);
}

a_boolean curr_token_is_local_label_keyword() {
    return curr_token == tok_identifier && curr_identifier_locator.header != nullptr &&
           std::strcmp(curr_identifier_locator.header->text, "__label__") == 0;
}

void begin_compound(a_compound_kind kind, a_boolean explicit_return_mark) {
    a_statement* block = nullptr;
    switch (kind) {
    case cck_function_body:
        if (depth_stmt_stack != -1)
            internal_error("scan_compound_statement: statement stack not empty at a routine body");
        clear_control_flow_descrs();
        set_reachability(TRUE, TRUE, FALSE);
        block = alloc_statement(stmk_block);
        block->position = curr_token_pos;
        push_stmt_stack(block, sse_block, curr_object_lifetime, FALSE);
        if (explicit_return_mark)
            top_stmt_entry()->flags |= ssef_explicit_return;
        break;
    case cck_handler_body:
        block = alloc_statement(stmk_block);
        block->position = curr_token_pos;
        push_stmt_stack(block, sse_block, curr_object_lifetime, FALSE);
        break;
    case cck_statement_expression:
        block = push_block(TRUE, FALSE, nullptr);
        break;
    default:
        block = push_block(FALSE, FALSE, nullptr);
        break;
    }
    a_stmt_frame frame{};
    frame.state = fs_block_items;
    frame.compound_kind = kind;
    frame.statement = block;
    frame.explicit_return_mark = explicit_return_mark;
    frame.saved_else_count = stop_token_stack->stop_token_array[tok_else];
    stop_token_stack->stop_token_array[tok_else] = 0;
    add_stop_token(tok_rbrace);
    expect_token(tok_lbrace, msg_expected_lbrace);
    frames.push_back(frame);
    if (in_gnu_mode()) {
        while (curr_token_is_local_label_keyword())
            scan_local_label_declarations(kind == cck_statement_expression);
    }
}

// The end of a routine reached by falling off its body.
void end_of_routine_reached() {
    a_source_position position = curr_token_pos;
    an_expr_node* value = check_void_return_okay(TRUE, &position);
    if (misra_rule_enabled(82) && depth_stmt_stack >= 0) {
        a_struct_stmt_stack_entry* bottom = stmt_stack_entry(0);
        if (bottom->first_exit_position.seq != 0)
            diag_at_pos(es_discretionary_error, pm_message(73), &position,
                        &bottom->first_exit_position);
    }
    a_statement* statement = add_statement_of_kind(stmk_return, position);
    statement->expr = value;
    statement->end_position = prev_token_end_pos;
    statement->header_end_position = prev_token_end_pos;
    set_reachability(FALSE, FALSE, FALSE);
}

// A throw without operand: the rethrow at the end of a handler of a
// constructor's or destructor's function-try-block.
void append_rethrow() {
    an_expr_node* node = alloc_expr_node(enk_throw);
    node->type = get_void_type();
    node->flags |= enf_value_used;
    a_statement* statement = alloc_statement(stmk_expression);
    statement->expr = node;
    add_statement_list(statement, reachable);
    set_reachability(FALSE, FALSE, FALSE);
}

void finish_compound(size_t index) {
    a_stmt_frame frame = frames[index];
    a_statement* block = frame.statement;
    select_curr_construct_pragmas(TRUE);
    take_notreached_pragmas();
    discard_unbound_pragmas();
    if (reachable) {
        a_boolean function_try =
            depth_stmt_stack == 1 && stmt_stack_entry(0)->kind == sse_try &&
            stmt_stack_entry(0)->statement->variant.try_block->is_function_try_block;
        if (frame.compound_kind == cck_function_body ||
            (function_try && frame.compound_kind == cck_try_block)) {
            end_of_routine_reached();
        } else if (function_try && frame.compound_kind == cck_handler_body) {
            if (is_ctor_or_dtor(curr_routine()))
                append_rethrow();
            else
                end_of_routine_reached();
        }
    }
    process_curr_token_pragmas();
    switch (frame.compound_kind) {
    case cck_function_body:
    case cck_handler_body:
        if (reachable)
            block->variant.block.extra_info->flags |= bsf_end_reachable;
        else
            block->variant.block.extra_info->flags &= uint8_t(~bsf_end_reachable);
        pop_stmt_stack();
        if (frame.compound_kind == cck_function_body && innermost_function_scope != nullptr) {
            block->variant.block.extra_info->assoc_scope = innermost_function_scope;
            innermost_function_scope->assoc_statement = block;
        }
        break;
    default:
        pop_block(block);
        break;
    }
    stop_token_stack->stop_token_array[tok_else] = frame.saved_else_count;
    remove_stop_token(tok_rbrace);
    block->end_position = prev_token_end_pos;
    block->header_end_position = prev_token_end_pos;
    block->variant.block.extra_info->end_position = prev_token_end_pos;
    if (frame.compound_kind != cck_function_body)
        expect_token(tok_rbrace, msg_expected_rbrace);
    completed_block = block;
    frames.pop_back();
}

// One item of a compound statement.
void block_item(size_t index) {
    if (curr_token == tok_rbrace || curr_token == tok_end_of_source) {
        finish_compound(index);
        return;
    }
    if (in_cplusplus()) {
        begin_statement(FALSE, FALSE);
        return;
    }
    a_boolean extension_seen = FALSE;
    if (curr_token == tok_extension) {
        get_token();
        extension_seen = TRUE;
    }
    if (is_plain_identifier() && peek_next_token() == tok_colon) {
        begin_statement(FALSE, extension_seen);
        return;
    }
    if (token_starts_declaration(TRUE, TRUE)) {
        select_curr_construct_pragmas(TRUE);
        if (statement_seen_in_block() && !in_gnu_mode() && !language_extensions) {
            error_at(msg_decl_after_statement, &curr_token_pos);
            if (frames[index].compound_kind == cck_function_body && curr_token_pos.column == 1) {
                // The declaration is taken to begin after the routine.
                discard_leftover_construct_pragmas();
                finish_compound(index);
                return;
            }
        }
        scan_block_declaration(extension_seen);
        discard_leftover_construct_pragmas();
        return;
    }
    top_stmt_entry()->flags |= ssef_statement_seen;
    begin_statement(FALSE, extension_seen);
}

// ---------------------------------------------------------------------------
// The dispatcher

void begin_statement(a_boolean dependent, a_boolean extension_seen) {
    a_boolean labels_seen = FALSE;
    for (;;) {
        select_curr_construct_pragmas(TRUE);
        take_notreached_pragmas();
        switch (curr_token) {
        case tok_identifier:
            if (is_plain_identifier() && peek_next_token() == tok_colon) {
                labelled_statement();
                labels_seen = TRUE;
                continue;
            }
            break;
        case tok_lbrace:
            begin_compound(cck_plain, FALSE);
            return;
        case tok_rbrace:
        case tok_else:
        case tok_catch:
            if (curr_token == tok_rbrace && labels_seen) {
                warning_at(msg_expected_statement, &curr_token_pos);
                discard_unbound_pragmas();
                return;
            }
            push_stop_token_stack();
            add_stop_token(tok_semicolon);
            add_stop_token(tok_rbrace);
            curr_diag_pos = curr_token_pos;
            syntax_error(msg_expected_statement);
            pop_stop_token_stack();
            null_statement();
            return;
        case tok_semicolon:
            if (misra_rule_enabled(54) && !null_statement_is_alone_on_line())
                diag_at(es_discretionary_error, pm_message(50), &curr_token_pos);
            null_statement();
            return;
        case tok_break:
            break_statement();
            return;
        case tok_continue:
            continue_statement();
            return;
        case tok_do:
            do_statement();
            return;
        case tok_for:
            for_statement();
            return;
        case tok_goto:
            goto_statement();
            return;
        case tok_if:
            if_statement();
            return;
        case tok_return:
            return_statement();
            return;
        case tok_switch: {
            a_boolean condition_scope = FALSE;
            a_statement* statement = switch_statement_begin(&condition_scope);
            push_frame(fs_switch_body_done, statement);
            frames.back().condition_scope = condition_scope;
            begin_dependent_statement();
            return;
        }
        case tok_while:
            while_statement();
            return;
        case tok_try:
            try_statement(nullptr, FALSE);
            return;
        case tok_asm:
        case tok_asm_text:
            asm_statement();
            return;
        case tok_case:
            case_label();
            labels_seen = TRUE;
            continue;
        case tok_default:
            default_label();
            labels_seen = TRUE;
            continue;
        default:
            break;
        }
        break;
    }
    if (!extension_seen && curr_token == tok_extension) {
        get_token();
        extension_seen = TRUE;
    }
    if (in_cplusplus()) {
        if (curr_token == tok_namespace || curr_token == tok_using ||
            cplusplus_declaration_follows(tsm_statement)) {
            scan_block_declaration(extension_seen);
            discard_leftover_construct_pragmas();
            return;
        }
    } else if ((dependent || labels_seen) && token_starts_declaration(TRUE, TRUE)) {
        error_at(dependent ? msg_dependent_declaration : msg_labelled_declaration, &curr_token_pos);
        scan_block_declaration(extension_seen);
        discard_leftover_construct_pragmas();
        return;
    }
    statement_expression_step(extension_seen);
}

// ---------------------------------------------------------------------------
// The second halves

// The continue label, when a continue made one, ends the loop body.
void finish_loop_body() {
    a_struct_stmt_stack_entry* entry = top_stmt_entry();
    if (entry->continue_label != nullptr)
        place_label_and_resolve_jumps(entry->continue_jumps, entry->continue_label);
}

void resume_frame(size_t index) {
    a_stmt_frame& frame = frames[index];
    a_statement* statement = frame.statement;
    switch (frame.state) {
    case fs_statement: {
        a_boolean dependent = frame.dependent;
        a_boolean extension_seen = frame.extension_seen;
        frames.pop_back();
        begin_statement(dependent, extension_seen);
        return;
    }
    case fs_block_items:
        block_item(index);
        return;
    case fs_if_then_done: {
        remove_stop_token(tok_else);
        a_struct_stmt_stack_entry* entry = top_stmt_entry();
        if (misra_rule_enabled(60) && curr_token != tok_else && depth_stmt_stack > 0) {
            a_struct_stmt_stack_entry* below = stmt_stack_entry(depth_stmt_stack - 1);
            if (below->kind == sse_if && (below->flags & ssef_else_part))
                diag_at(es_discretionary_error, pm_message(56), &statement->position);
        }
        if (curr_token == tok_else) {
            *reinterpret_cast<a_source_position*>(&statement->variant.if_stmt.words[0]) =
                curr_token_pos;
            merge_exit_reachability(entry);
            entry->flags |= ssef_else_part;
            restore_reachability(entry->reachability_at_push);
            get_token();
            frame.state = fs_if_else_done;
            begin_dependent_statement();
            return;
        }
        [[fallthrough]];
    }
    case fs_if_else_done: {
        if (frame.state == fs_if_else_done && statement->variant.if_stmt.else_statement == nullptr)
            statement->flags |= stf_empty_else;
        if (frame.condition_scope)
            close_condition_scope();
        pop_stmt_stack();
        start_lifetime_after_label(statement);
        statement->end_position = prev_token_end_pos;
        frames.pop_back();
        return;
    }
    case fs_while_body_done:
    case fs_for_body_done: {
        finish_loop_body();
        if (frame.condition_scope)
            close_condition_scope();
        if (frame.state == fs_for_body_done && frame.for_init_scope)
            close_condition_scope();
        pop_stmt_stack();
        statement->end_position = prev_token_end_pos;
        frames.pop_back();
        return;
    }
    case fs_do_body_done: {
        frames.pop_back();
        remove_stop_token(tok_while);
        finish_loop_body();
        expect_token(tok_while, msg_expected_while);
        statement->position = curr_token_pos;
        expect_token(tok_lparen, msg_expected_lparen);
        add_stop_token(tok_rparen);
        statement->expr = scan_loop_condition();
        {
            // A continue inside the condition (in a statement expression)
            // made the continue label only now: it still ends the body, so
            // that the condition is evaluated again.
            a_struct_stmt_stack_entry* entry = top_stmt_entry();
            if (entry->continue_label != nullptr && entry->continue_label->statement == nullptr) {
                a_reachability after_condition = curr_reachability();
                place_label_and_resolve_jumps(entry->continue_jumps, entry->continue_label);
                restore_reachability(after_condition);
            }
        }
        remove_stop_token(tok_rparen);
        expect_token(tok_rparen, msg_expected_rparen);
        statement->end_position = prev_token_end_pos;
        statement->header_end_position = prev_token_end_pos;
        expect_token(tok_semicolon, msg_expected_semicolon);
        pop_stmt_stack();
        return;
    }
    case fs_switch_body_done: {
        a_boolean condition_scope = frame.condition_scope;
        frames.pop_back();
        switch_statement_end(statement, condition_scope);
        return;
    }
    case fs_dependent_done:
        frames.pop_back();
        pop_block(statement);
        return;
    case fs_try_block_done:
        statement->variant.try_block->statement = completed_block;
        statement->end_position = prev_token_end_pos;
        if (curr_token != tok_catch)
            error_at(msg_try_needs_handler, &curr_token_pos);
        next_handler_or_end(index);
        return;
    case fs_handler_done:
        frame.handler->statement = completed_block;
        end_catch_handler(frame.handler);
        next_handler_or_end(index);
        return;
    }
    internal_error("resume_frame: bad frame state");
}

} // namespace

// ---------------------------------------------------------------------------
// Shared routines

a_boolean in_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_routine* curr_routine() {
    return innermost_function_scope != nullptr ? innermost_function_scope->assoc.assoc_routine
                                               : nullptr;
}

a_statement* make_statement(a_statement_kind kind, a_source_position position,
                            int unreachable_message) {
    report_unreachable_statement(unreachable_message, &position);
    a_statement* statement = alloc_statement(kind);
    statement->position = position;
    add_statement_list(statement, reachable);
    if (a_struct_stmt_stack_entry* top = top_stmt_entry())
        top->flags |= ssef_statement_seen;
    process_bound_pragmas(nullptr, statement);
    return statement;
}

a_label* make_internal_label(uint8_t flags) {
    a_label* label = alloc_label();
    label->flags |= flags;
    add_to_labels_list(label);
    return label;
}

// ---------------------------------------------------------------------------
// Entry points

a_statement* scan_compound_statement(a_boolean function_body, a_boolean explicit_return_mark,
                                     a_boolean handler_body, a_boolean statement_expression) {
    size_t base = frames.size();
    a_compound_kind kind = function_body          ? cck_function_body
                           : handler_body         ? cck_handler_body
                           : statement_expression ? cck_statement_expression
                                                  : cck_plain;
    begin_compound(kind, explicit_return_mark);
    run_frames(base);
    return completed_block;
}

void begin_function_try_block() {
    set_reachability(TRUE, TRUE, FALSE);
    clear_control_flow_descrs();
    depth_stmt_stack = -1;
    add_block_begin_descr(0, in_cplusplus() ? curr_object_lifetime : nullptr);
    a_statement* statement = alloc_statement(stmk_try);
    statement->position = curr_token_pos;
    statement->variant.try_block->is_function_try_block = TRUE;
    push_try_entry(statement);
    if (is_ctor_or_dtor(curr_routine()) && in_cplusplus())
        push_object_lifetime(iek_none, nullptr, olk_block);
    function_try_statement = statement;
}

a_statement* scan_function_try_block(a_boolean explicit_return_mark) {
    a_statement* statement = function_try_statement;
    if (statement == nullptr || depth_stmt_stack != 0 || top_stmt_entry()->statement != statement)
        internal_error("scan_function_try_block: try entry expected alone on the stack");
    function_try_statement = nullptr;
    size_t base = frames.size();
    try_statement(statement, explicit_return_mark);
    run_frames(base);
    if (is_ctor_or_dtor(curr_routine()) && in_cplusplus())
        pop_object_lifetime();
    add_block_end_descr();
    return statement;
}

void statements_one_time_init() {
    f_register_trans_unit_variable(&first_control_flow_descr, sizeof first_control_flow_descr, 0);
    f_register_trans_unit_variable(&last_control_flow_descr, sizeof last_control_flow_descr, 0);
    f_register_trans_unit_variable(&container_pos, sizeof container_pos, 0);
    f_register_trans_unit_variable(&depth_stmt_stack, sizeof depth_stmt_stack, 0);
    f_register_trans_unit_variable(&struct_stmt_container, sizeof struct_stmt_container, 0);
    f_register_trans_unit_variable(&struct_stmt_capacity, sizeof struct_stmt_capacity, 0);
    f_register_trans_unit_variable(&reachable, sizeof reachable, 0);
    f_register_trans_unit_variable(&normally_reachable, sizeof normally_reachable, 0);
    f_register_trans_unit_variable(&unreachable_reported, sizeof unreachable_reported, 0);
    f_register_trans_unit_variable(&deferred_control_flow_descrs,
                                   sizeof deferred_control_flow_descrs, 0);
}

void statements_reset() {
    control_flow_reset_for_unit();
}

void statements_init_for_trans_unit() {
    first_control_flow_descr = last_control_flow_descr = nullptr;
    deferred_control_flow_descrs = nullptr;
    stmt_stack_reset_for_unit();
    switch_state_reset_for_unit();
    frames.clear();
    completed_block = nullptr;
    function_try_statement = nullptr;
}
