#include "parser/qor/exprutil.h"

#include "parser/qor/error.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Operators by token, per operand class: integer, floating, imaginary,
// complex, pointer, pointer to member, class; 0 where the token has none.
struct a_binary_operator_row {
    const char* token;
    uint8_t op[7];
};

const a_binary_operator_row binary_operators[] = {
    {"*", {30, 43, 68, 59, 0, 0, 0}},    {"/", {31, 44, 44, 60, 0, 0, 0}},
    {"%", {74, 0, 0, 0, 0, 0, 0}},       {"+", {28, 41, 41, 57, 54, 0, 0}},
    {"-", {29, 42, 42, 58, 55, 0, 0}},   {"<<", {116, 0, 0, 0, 0, 0, 0}},
    {">>", {117, 0, 0, 0, 0, 0, 0}},     {"<", {35, 48, 0, 0, 80, 0, 0}},
    {">", {34, 47, 0, 0, 79, 0, 0}},     {"<=", {37, 50, 0, 0, 82, 0, 0}},
    {">=", {36, 49, 0, 0, 81, 0, 0}},    {"==", {32, 45, 45, 61, 77, 85, 0}},
    {"!=", {33, 46, 46, 62, 78, 86, 0}}, {"&", {118, 0, 0, 0, 0, 0, 0}},
    {"^", {120, 0, 0, 0, 0, 0, 0}},      {"|", {119, 0, 0, 0, 0, 0, 0}},
    {"&&", {125, 0, 0, 0, 0, 0, 0}},     {"||", {126, 0, 0, 0, 0, 0, 0}},
    {"=", {40, 53, 53, 63, 56, 89, 87}},
};

} // namespace

an_expr_operator_kind which_binary_operator(const char* token, a_type* type) {
    type = skip_typerefs(type);
    int column;
    switch (type->kind) {
    case tk_integer:
        column = 0;
        break;
    case tk_float:
        column = 1;
        break;
    case tk_imaginary:
        column = 2;
        break;
    case tk_complex:
        column = 3;
        break;
    case tk_pointer:
        column = 4;
        break;
    case tk_ptr_to_member:
        column = 5;
        break;
    case tk_class:
    case tk_struct:
    case tk_union:
        column = 6;
        break;
    default:
        internal_error("which_binary_operator: bad type");
    }
    for (const a_binary_operator_row& row : binary_operators) {
        if (std::strcmp(row.token, token) == 0) {
            if (row.op[column] == 0) {
                if (column == 6)
                    internal_error("which_binary_operator: bad struct operator");
                internal_error("which_binary_operator: bad type");
            }
            return row.op[column];
        }
    }
    internal_error("which_binary_operator: bad operator token");
}

// The expression utilities keep no state yet; it comes with the expression
// code.
void exprutil_one_time_init() {}
void exprutil_reset() {}
void exprutil_init_for_trans_unit() {}
