#pragma once

// C++ name mangling. Only the entry points other modules call exist so far;
// the mangler comes with the lowering code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The external (mangled) names of a routine and of a variable.
char* mangled_routine_name(a_routine* routine);
char* mangled_variable_name(a_variable* variable);

void lower_name_one_time_init();
void lower_name_reset();
// The name-mangling passes of the wrap-up; run only while lowering is
// enabled.
void mangle_names_at_wrapup();
void mangle_local_names();
