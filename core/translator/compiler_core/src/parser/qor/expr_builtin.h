#pragma once

// The scanners of the operators that query types or produce compiler-known
// values, the variable-argument operators, statement expressions and
// compound literals (the scanners the expression driver calls at their
// keywords are declared with it).

#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Compound literals: C (in the modes with them) and GNU C++.
a_boolean compound_literals_enabled();

// The sizeof node of a type or of an expression operand.
an_expr_node* make_sizeof_node(a_boolean of_type, an_operand* operand, a_type* type);

// GNU __typeof__ at the current token: the type of the parenthesized type-id
// or expression, as a typeref made by typeof.
a_type* scan_typeof_operator();
a_type* scan_typeof_operand();

// One va_list argument of a variable-argument operator; code is the
// operator's "incorrect use" message.
void scan_va_list_operand(an_operand* operand, int code);

void scan_statement_expression(an_operand* result);
void scan_compound_literal(a_type* type, a_source_position* position, an_operand* result,
                           unsigned flags);
