#pragma once

// Templates. Only what the IL code reads exists so far; declaring and
// instantiating templates comes with the template code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The template argument list of a class template instance: the explicit list
// when present, else the stored one.
a_template_arg* template_args_of_class(a_type* class_type);
