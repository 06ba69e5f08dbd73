#pragma once

// Run-time type information records and the lowering of typeid.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Lowers a typeid expression. The type-information records (and the
// virtual tables their records point to) are not built yet: a typeid whose
// value code must compute ends the compilation with a message that says so.
void lower_typeid(an_expr_node* node);
