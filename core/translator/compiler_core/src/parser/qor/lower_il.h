#pragma once

// Lowering of the IL to the C-level form the back end takes. Only what the
// IL-to-text code calls exists so far; lowering itself comes with the
// lowering code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The lowered form of a routine type (with its lowered parameter list).
a_type* lower_routine_type(a_type* routine_type);

void lower_il_one_time_init();
void lower_il_reset();
void lower_il_init_for_trans_unit();
// TRUE when IL lowering runs (no errors, and the language mode needs it).
a_boolean il_lowering_enabled();
// Lowers the constant of a dynamic initializer at once when lowering runs.
void lower_dynamic_init_if_enabled(a_constant* constant);
// Lowering of a scope's IL and of its object lifetimes.
void lower_il_for_scope(a_scope* scope);
void lower_scope_object_lifetimes(a_scope* scope);
