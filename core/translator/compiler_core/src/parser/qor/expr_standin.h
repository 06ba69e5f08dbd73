#pragma once

// Stand-in: the expression entry points the declarations call that the
// expression code does not provide yet report that they are missing.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

void scan_template_argument_expression(a_type* param_type, a_constant* result);
