#pragma once

// Stand-in: the expression entry points the declarations call come with the
// expression code. Until then a constant expression is what the scanner's
// stand-in reads (a single literal), and the other entry points report that
// they are missing.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Scans an expression that must be an integral constant; an error constant
// (after a diagnostic) when it is not one.
a_boolean scan_integral_constant_expression(a_constant* result);
void scan_nonconstant_dimension_expression(a_boolean vla_record, a_boolean* is_constant,
                                           an_expr_node** expr, a_constant* result);
a_boolean token_sequence_is_type_id(int mode);
a_type* scan_typeof_operand();
void scan_default_argument_expression(a_param_type* param);
void scan_template_argument_expression(a_type* param_type, a_constant* result);
