#pragma once

// The C lowering walk: a C unit's routines (each as its scope ends) and then
// its file scope are rewritten into the form the bridge converts:
// conversions to bool become comparisons, increments and compound
// assignments of bool objects, the GNU conditional without middle operand,
// the GNU minimum and maximum and lvalue casts are rewritten, compound
// literals become temporaries initialized by statements inserted before
// their statement, and aggregate initializers lose their designators. The
// walk keeps its own stacks, so nesting depth costs no machine stack.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"

void lower_c99_one_time_init();
void lower_c99_init_for_trans_unit();

// Lowers the scope whose IL lives in the region (a function scope, or the
// file scope with its variables).
void lower_c99_region(a_memory_region region, a_scope* scope);
// Lowers a constant in place: designated aggregates become plain element
// lists, imaginary constants floating ones. A constant kind the C walk never
// meets is an internal error.
void lower_c99_constant(a_constant* constant);
// Lowers one full expression.
void lower_c99_expression(an_expr_node* expr);
