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
