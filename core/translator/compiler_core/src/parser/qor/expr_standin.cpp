// Stand-in: expression entry points used by the declarations (see
// expr_standin.h).
#include "parser/qor/expr_standin.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/types.h"

a_boolean scan_integral_constant_expression(a_constant* result) {
    make_error_constant(result);
    a_source_position start = curr_token_pos;
    if (!scan_constant_expression(result))
        return FALSE;
    if (result->kind != ck_integer || result->type == nullptr ||
        !is_integral_type(result->type)) {
        error_at(661, &start);
        make_error_constant(result);
        return FALSE;
    }
    return TRUE;
}

void scan_nonconstant_dimension_expression(a_boolean, a_boolean* is_constant, an_expr_node** expr,
                                           a_constant* result) {
    *is_constant = TRUE;
    *expr = nullptr;
    scan_integral_constant_expression(result);
}

a_boolean token_sequence_is_type_id(int) {
    // Without the expression parser a type-id is told by its first token.
    return token_starts_declaration(FALSE, FALSE);
}

a_type* scan_typeof_operand() {
    internal_error("scan_typeof_operand: __typeof__ is not available yet");
}

void scan_default_argument_expression(a_param_type*) {
    internal_error("scan_default_argument_expression: default arguments are not available yet");
}

void scan_template_argument_expression(a_type*, a_constant*) {
    internal_error("scan_template_argument_expression: template arguments are not available yet");
}
