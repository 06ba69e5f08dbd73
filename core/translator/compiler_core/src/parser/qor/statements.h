#pragma once

// Statements: the parsers of the statements of a routine body, the stack of
// open structured statements with the reachability of the current point, and
// the control-flow descriptors that check jumps past initializations.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_scope;
struct a_control_flow_descr;
struct trans_unit_record;

// ---------------------------------------------------------------------------
// Switch clauses

// A switch statement's clauses are the IL's switch-case entries: the next
// clause, the case values (linked through the constants' own next link,
// ascending), the first statement of the clause's statement list (or, for a
// label inside a nested statement, a goto to a label placed there), a flag
// byte and the positions of the terminating break. The case-label records
// and the default label's position are kept in the remaining words.
typedef a_switch_case a_switch_clause;

// One "case" or "default" label of a clause.
struct a_case_label_info {
    a_case_label_info* next;
    a_constant* value;     // null for "default"
    a_constant* range_end; // GNU case range, or null
    a_source_position label_position;
    a_source_position after_value_position;
};

inline constexpr uint8_t scf_terminated = 0x01; // a_switch_clause::flags: ended by "break"

inline a_constant*& clause_case_values(a_switch_clause* clause) {
    return clause->case_value;
}
inline a_statement*& clause_statements(a_switch_clause* clause) {
    return clause->assoc_statement;
}
inline a_case_label_info*& clause_label_infos(a_switch_clause* clause) {
    return *reinterpret_cast<a_case_label_info**>(&clause->pointer_1);
}
inline a_source_position& clause_break_position(a_switch_clause* clause) {
    return clause->position;
}
static_assert(sizeof(a_source_position) <= sizeof(uintptr_t));
inline a_source_position& clause_after_break_position(a_switch_clause* clause) {
    return *reinterpret_cast<a_source_position*>(&clause->words_1[0]);
}
inline a_source_position& clause_default_position(a_switch_clause* clause) {
    return *reinterpret_cast<a_source_position*>(&clause->words_1[1]);
}
// The default clause: a default label was placed in it.
inline a_boolean clause_has_default(a_switch_clause* clause) {
    return clause_default_position(clause).seq != 0;
}

// Label marks (a_label::flags, beside the local and address-taken marks of
// il.h): the point before the label was reachable; the label a break,
// continue or nested case label jumps to.
inline constexpr uint8_t lf_reachable = 0x01;
inline constexpr uint8_t lf_case_label = 0x08;
inline constexpr uint8_t lf_break_label = 0x10;
inline constexpr uint8_t lf_continue_label = 0x20;

// Statement flag bits (a_statement::flags): an if statement whose else part
// is empty; a goto made for a fall-through between switch clauses.
inline constexpr uint8_t stf_empty_else = 0x04;
inline constexpr uint8_t stf_switch_fall_through = 0x10;

// ---------------------------------------------------------------------------
// Reachability of the current point

// The point where the next statement goes can be reached; it can be reached
// other than only through a call of a routine that does not return (or past
// a NOTREACHED pragma); the unreachable-code diagnostic was given for the
// current run of unreachable statements.
extern a_boolean reachable;
extern a_boolean normally_reachable;
extern a_boolean unreachable_reported;

// ---------------------------------------------------------------------------
// Entry points

void statements_one_time_init();
void statements_reset();
void statements_init_for_trans_unit();

// Parses a compound statement (at "{") and returns its block statement: a
// routine body, a block statement, the body of a catch handler, a statement
// expression.
a_statement* scan_compound_statement(a_boolean function_body, a_boolean explicit_return_mark,
                                     a_boolean handler_body, a_boolean statement_expression);
// A routine body that starts with "try": the first sets up the try block, the
// second parses it with its handlers and returns the try statement.
void begin_function_try_block();
a_statement* scan_function_try_block(a_boolean explicit_return_mark);

// Makes a statement of the kind at the position, appends it to the current
// statement list and applies the reachability effects of its kind.
a_statement* add_statement_of_kind(a_statement_kind kind, a_source_position position);
// Appends a statement (or a list of statements) to the current statement
// list.
void add_statement_list(a_statement* statement, a_boolean reachable_flag);
// The unreachable-code diagnostic for the statement at the position, once
// per run of unreachable statements.
void report_unreachable_statement(int message, a_source_position* position);
// The declaration point of an initialization statement (stmk_init), which
// jumps must not bypass.
void push_control_flow_descr_for_statement(a_statement* statement);

// Queries of the declaration parsers: a routine body is being parsed; the
// for-init clause is being parsed; a statement was already seen in the
// current block; the current point lies inside a statement expression.
a_boolean in_routine_body();
a_boolean in_for_init_clause();
a_boolean statement_seen_in_block();
a_boolean curr_control_flow_descr_flag();

// The structured-statement state of a routine body, kept while a nested
// routine body (a member function of a local class) is parsed.
struct a_reachability_state {
    a_boolean reachable;
    a_boolean normally_reachable;
    a_boolean unreachable_reported;
};
struct a_struct_stmt_stack_save {
    int container_pos;
    int depth_stmt_stack;
    a_reachability_state reachability;
    a_control_flow_descr* first_descr;
    a_control_flow_descr* last_descr;
    a_control_flow_descr* deferred_descrs;
};
void save_struct_stmt_stack(a_struct_stmt_stack_save* save);
// End of compilation: frees the statement stack container of every unit (the
// live one belongs to live_unit).
void free_statement_stacks(trans_unit_record* live_unit);
void restore_struct_stmt_stack(a_struct_stmt_stack_save* save);

// Frees the control-flow descriptors of a function scope being popped.
void free_control_flow_descrs(a_scope* scope);
