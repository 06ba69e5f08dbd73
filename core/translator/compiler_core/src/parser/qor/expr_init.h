#pragma once

// Initializer expressions: the entry points through which initializers scan
// their expressions (a simple "= expression", a class copy-initialization,
// one expression of a brace-enclosed list, a constant initializer, and the
// parenthesized initializers of C++ class objects).

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// What an initializer expression gave.
inline constexpr int iik_expression = 0;
inline constexpr int iik_constant = 1;

// One "= expression" initializer converted to the type. An expression goes
// to *expr_result (kind iik_expression); a constant or the error
// constant to *constant_result (kind iik_constant).
void scan_initializer_expression(a_type* type, a_boolean is_static, a_boolean no_lifetime,
                                 a_boolean conversion_flag, int* init_kind,
                                 an_expr_node** expr_result, a_constant* constant_result);
// A class object initialized by copying the expression; TRUE when an
// initialization was made.
a_boolean scan_copy_initializer_expression(a_type* type, a_dynamic_init** dynamic_init_result);
// One expression of a brace-enclosed list for an object of the type.
// *levels_descended tells how many implied brace levels down the expression
// initializes a sub-object (0: the object itself). The result is a constant
// (init_kind iik_constant) or a dynamic initialization. FALSE when the
// initializer is in error.
a_boolean scan_aggregate_initializer_expression(a_type* type, a_boolean is_static,
                                                a_boolean no_lifetime, int* levels_descended,
                                                int* init_kind,
                                                a_dynamic_init** dynamic_init_result,
                                                a_constant* constant_result);
// A constant initializer (GNU: an array may be initialized by an array).
void scan_initializer_for_array(a_type* type, a_constant* constant_result);
// C++: the parenthesized initializer of a class object.
a_boolean scan_ctor_initializer_args(a_type* class_type, int context, a_source_position* position,
                                     a_boolean want_destructor,
                                     a_dynamic_init** dynamic_init_result);
// C++: a parenthesized list kept unresolved (dependent types).
// The arguments of a construction whose type depends on a template parameter
// (at the token after "(", through ")"), kept as template values for each
// instance to choose its constructor.
an_expr_node* scan_deferred_ctor_arguments(a_source_position* end);
void scan_paren_initializer_list(a_dynamic_init** dynamic_init_result);
