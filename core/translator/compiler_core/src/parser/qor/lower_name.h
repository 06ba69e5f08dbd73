#pragma once

// C++ name mangling. Only the entry points other modules call exist so far;
// the mangler comes with the lowering code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The external (mangled) names of a routine and of a variable.
char* mangled_routine_name(a_routine* routine);
char* mangled_variable_name(a_variable* variable);
