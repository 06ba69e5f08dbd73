#pragma once

// Expressions. Only what the scanner calls exists so far; the expression
// parser comes with the expression code.

#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

// The predefined function-name tokens (__func__, __FUNCTION__,
// __PRETTY_FUNCTION__, __FUNCDNAME__).
a_boolean is_function_name_token(a_token_kind kind);
// Turns the current function-name token into a string literal holding the
// current function's name.
void function_name_string_literal(a_boolean flag);

struct a_constant;
struct an_expr_node;

// Scans a constant expression into the constant; TRUE when the result is a
// constant.
a_boolean scan_constant_expression(a_constant* result);
// Scans the expression of an #if or #elif line from the current token into
// the constant (the error constant after a reported fault).
void scan_preprocessor_expression(a_constant* result);
// Scans the expression of an extended-asm operand.
an_expr_node* scan_asm_operand_expression(a_boolean is_output);
