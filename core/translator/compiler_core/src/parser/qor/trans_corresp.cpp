#include "parser/qor/trans_corresp.h"

#include "parser/qor/error.h"
#include "parser/qor/trans_unit.h"

// A run compiles one translation unit until the unit machinery comes, so
// every type is its own canonical type and built-in types need no record.

void record_builtin_type(a_type* type) {
    switch (type->kind) {
    case tk_void:
    case tk_integer:
    case tk_float:
    case tk_complex:
    case tk_imaginary:
        break;
    default:
        internal_error("record_builtin_type: bad type kind");
    }
}

a_type* builtin_complex_type_corresp(a_float_kind) {
    return nullptr;
}

a_type* builtin_imaginary_type_corresp(a_float_kind) {
    return nullptr;
}

a_type* canonical_corresp_type(a_type* type) {
    return type;
}

a_boolean check_and_set_type_corresp(a_type* a, a_type* b) {
    return entities_correspond(a, b, iek_type);
}
