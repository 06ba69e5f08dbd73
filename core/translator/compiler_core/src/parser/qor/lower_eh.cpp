// Run-time type information records and the lowering of typeid.

#include "parser/qor/lower_eh.h"

#include "parser/qor/error.h"

void lower_typeid(an_expr_node* node) {
    if (node == nullptr || node->kind != enk_typeid)
        internal_error("lower_typeid: not a typeid expression");
    internal_error("lower_typeid: run-time type information records are not available yet");
}
