#pragma once

// Constant folding. Only the comparisons the IL code uses exist so far; the
// folder itself comes with the expression code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// -1, 0 or 1; each value taken in the signedness of its own type.
int compare_integer_constants(a_constant* a, a_constant* b);
