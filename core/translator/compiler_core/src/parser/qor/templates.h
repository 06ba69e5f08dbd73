#pragma once

// Templates. Only what the IL code reads exists so far; declaring and
// instantiating templates comes with the template code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The template argument list of a class template instance: the explicit list
// when present, else the stored one.
a_template_arg* template_args_of_class(a_type* class_type);

// Instantiates a deferred default argument in the routine's scope.
void copy_default_arg_expr_in_scope(a_param_type* params, a_param_type* param);
// The type with template parameters replaced by the arguments.
a_type* substitute_template_args_in_type(a_type* type, a_template_param* params,
                                         a_template_arg* args, a_source_position* position,
                                         unsigned options, a_boolean* error);

struct a_symbol;

// Instantiates an incomplete class template specialization.
void f_instantiate_template_class(a_type* class_type);
// TRUE when two class template symbols denote the same template.
a_boolean class_templates_equivalent(a_symbol* a, a_symbol* b);
