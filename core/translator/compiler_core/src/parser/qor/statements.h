#pragma once

// Statements. Only the initialisation the front end's start-up calls exists
// so far.

void statements_one_time_init();
void statements_reset();
void statements_init_for_trans_unit();

struct a_scope;
// Frees the control-flow descriptors of a function scope being popped.
void free_control_flow_descrs(a_scope* scope);

struct a_statement;

// Parses a compound statement (at "{") in the current function and returns
// its block statement.
a_statement* scan_compound_statement();

// Stand-in: the statement lists, reachability and jump checks come with the
// statement code; no routine body is parsed before it.
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
a_statement* add_statement_of_kind(a_statement_kind kind, a_source_position position);
void report_unreachable_statement(int message, a_source_position* position);
void push_control_flow_descr_for_statement(a_statement* statement);
a_boolean statement_seen_in_block();
a_boolean curr_control_flow_descr_flag();
