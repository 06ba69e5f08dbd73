#include "parser/qor/expr.h"

#include "parser/qor/error.h"
#include "parser/qor/il.h"

a_boolean is_function_name_token(a_token_kind kind) {
    return kind == tok_func || kind == tok_function || kind == tok_pretty_function ||
           kind == tok_funcdname;
}

void function_name_string_literal(a_boolean) {
    // The name of the current function is known once functions are parsed.
    internal_error("function_name_string_literal: function names are not available yet");
}

// The expression parser does not exist yet: a constant expression is a
// single literal, and anything else is reported as not constant.
a_boolean scan_constant_expression(a_constant* result) {
    switch (curr_token) {
    case tok_int_constant:
    case tok_char_constant:
    case tok_float_constant:
    case tok_string_literal:
        copy_constant(&curr_constant, result);
        get_token();
        return TRUE;
    default:
        error_at(28, &curr_token_pos);
        return FALSE;
    }
}

// Without the expression parser an operand is skipped up to the ")" that
// ends it, and stands for an error expression.
an_expr_node* scan_asm_operand_expression(a_boolean) {
    int depth = 0;
    while (curr_token != tok_end_of_source && curr_token != tok_semicolon &&
           !(depth == 0 && curr_token == tok_rparen)) {
        if (curr_token == tok_lparen)
            ++depth;
        else if (curr_token == tok_rparen)
            --depth;
        get_token();
    }
    return make_error_node();
}

// Stand-in: until the expression parser exists an #if expression is a single
// integer operand (after macro expansion and "defined"); an operator after it
// reports that such expressions are not available yet.
void scan_preprocessor_expression(a_constant* result) {
    if (curr_token == tok_int_constant || curr_token == tok_char_constant ||
        curr_token == tok_true || curr_token == tok_false) {
        copy_constant(&curr_constant, result);
        get_token();
        // What cannot continue an expression is left to the directive's end
        // check.
        if (curr_token == tok_newline || curr_token == tok_end_of_source ||
            curr_token == tok_identifier || curr_token == tok_int_constant ||
            curr_token == tok_char_constant || curr_token == tok_string_literal)
            return;
    }
    internal_error("scan_preprocessor_expression: #if expressions with operators are not "
                   "available yet");
}
