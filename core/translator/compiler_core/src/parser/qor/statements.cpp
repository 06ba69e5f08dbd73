#include "parser/qor/statements.h"

#include "parser/qor/error.h"

// The statement parser keeps no state yet: it comes with the statement code.
void statements_one_time_init() {}
void statements_reset() {}
void statements_init_for_trans_unit() {}

// Stand-in: statements record no control-flow descriptors yet.
void free_control_flow_descrs(a_scope*) {}

// Stand-in: statements come with the statement code.
a_statement* scan_compound_statement() {
    internal_error("scan_compound_statement: statements are not available yet");
}

// Stand-in: see statements.h.
a_statement* add_statement_of_kind(a_statement_kind, a_source_position) {
    internal_error("add_statement_of_kind: statements are not available yet");
}
void report_unreachable_statement(int, a_source_position*) {}
void push_control_flow_descr_for_statement(a_statement*) {}
a_boolean statement_seen_in_block() {
    return FALSE;
}
a_boolean curr_control_flow_descr_flag() {
    return FALSE;
}
