#include "parser/qor/lower_name.h"

#include "parser/qor/error.h"

// Mangled names are needed only for C++ entities, which cannot be declared
// until the C++ parser exists; asking before then is a front-end fault.
char* mangled_routine_name(a_routine*) {
    internal_error("mangled_routine_name: name mangling is not available yet");
}

char* mangled_variable_name(a_variable*) {
    internal_error("mangled_variable_name: name mangling is not available yet");
}

void lower_name_one_time_init() {}
void lower_name_reset() {}

// Lowering is never enabled before the lowering code exists (see
// il_lowering_enabled), so the passes have nothing to do.
void mangle_names_at_wrapup() {}
void mangle_local_names() {}
