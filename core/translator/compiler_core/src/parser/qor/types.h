#pragma once

// Type queries, identity and compatibility. Only the queries the IL code uses
// exist so far; the rest comes with the type code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Follows referenced types while the kind is tk_typeref.
a_type* f_skip_typerefs(a_type* type);
// Follows referenced types while the typeref's qualifier set is empty.
a_type* skip_typedefs(a_type* type);
// Kind tk_integer (enumerations, booleans and wchar_t included).
a_boolean is_integer_type(a_type* type);

// Identity and compatibility of two types.
a_boolean f_identical_types(a_type* a, a_type* b, unsigned options);
a_boolean f_types_are_compatible(a_type* a, a_type* b, unsigned options);
