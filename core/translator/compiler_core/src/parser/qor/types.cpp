#include "parser/qor/types.h"

#include "parser/qor/error.h"

a_type* f_skip_typerefs(a_type* type) {
    while (type->kind == tk_typeref) {
        if (type->variant.typeref.type == nullptr)
            internal_error("f_skip_typerefs: NULL referenced type");
        type = type->variant.typeref.type;
    }
    return type;
}

a_type* skip_typedefs(a_type* type) {
    while (type->kind == tk_typeref && (type->variant.typeref.qualifiers & tq_all) == 0) {
        if (type->variant.typeref.type == nullptr)
            internal_error("skip_typedefs: NULL referenced type");
        type = type->variant.typeref.type;
    }
    return type;
}

a_boolean is_integer_type(a_type* type) {
    if (type->kind == tk_typeref)
        type = f_skip_typerefs(type);
    return type->kind == tk_integer;
}

// Identity and compatibility, until the type code brings the full rules
// (structural identity of derived types, composite types): two types are
// identical when they are one entry or typedefs of one entry, and compatible
// when they are one entry after every typeref, qualified ones included, has
// been followed.
a_boolean f_identical_types(a_type* a, a_type* b, unsigned) {
    if (a == b)
        return TRUE;
    if (a == nullptr || b == nullptr)
        return FALSE;
    return skip_typedefs(a) == skip_typedefs(b);
}

a_boolean f_types_are_compatible(a_type* a, a_type* b, unsigned) {
    if (a == b)
        return TRUE;
    if (a == nullptr || b == nullptr)
        return FALSE;
    return f_skip_typerefs(a) == f_skip_typerefs(b);
}
