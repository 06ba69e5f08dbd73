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
