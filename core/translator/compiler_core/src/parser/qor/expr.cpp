#include "parser/qor/expr.h"

#include "parser/qor/error.h"

a_boolean is_function_name_token(a_token_kind kind) {
    return kind == tok_func || kind == tok_function || kind == tok_pretty_function ||
           kind == tok_funcdname;
}

void function_name_string_literal(a_boolean) {
    // The name of the current function is known once functions are parsed.
    internal_error("function_name_string_literal: function names are not available yet");
}
