#pragma once

// Lowering of the IL to the C-level form the back end takes. Only what the
// IL-to-text code calls exists so far; lowering itself comes with the
// lowering code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The lowered form of a routine type (with its lowered parameter list).
a_type* lower_routine_type(a_type* routine_type);
