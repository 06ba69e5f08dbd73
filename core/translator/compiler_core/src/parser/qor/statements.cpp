#include "parser/qor/statements.h"

// The statement parser keeps no state yet: it comes with the statement code.
void statements_one_time_init() {}
void statements_reset() {}
void statements_init_for_trans_unit() {}

// Stand-in: statements record no control-flow descriptors yet.
void free_control_flow_descrs(a_scope*) {}
