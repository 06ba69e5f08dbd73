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
