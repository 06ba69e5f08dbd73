#pragma once

// Expression utilities. Only what the IL code calls exists so far.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The IL operator for a binary operator token (given by its spelling) applied
// at the class of the operand type.
an_expr_operator_kind which_binary_operator(const char* token, a_type* type);

void exprutil_one_time_init();
void exprutil_reset();
void exprutil_init_for_trans_unit();
