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

// Stand-in: the expression stack comes with the expression parser.
an_expr_stack_entry* expr_stack_top = nullptr;
