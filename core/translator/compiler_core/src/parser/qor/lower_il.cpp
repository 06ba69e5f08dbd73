#include "parser/qor/lower_il.h"

a_type* lower_routine_type(a_type* routine_type) {
    // Nothing is lowered yet: a routine type's lowered form is the type
    // itself.
    return routine_type;
}

void lower_il_one_time_init() {}
void lower_il_reset() {}
void lower_il_init_for_trans_unit() {}

a_boolean il_lowering_enabled() {
    // The IL is handed on as the parser built it until the lowering code
    // exists.
    return FALSE;
}

void lower_dynamic_init_if_enabled(a_constant*) {}
void lower_il_for_scope(a_scope*) {}
void lower_scope_object_lifetimes(a_scope*) {}
