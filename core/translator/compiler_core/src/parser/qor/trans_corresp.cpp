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

// One unit per run until the unit machinery comes: no correspondences.
void trans_corresp_one_time_init() {}
void trans_corresp_reset() {}
void trans_corresp_init_for_trans_unit() {}
void set_trans_unit_correspondences() {}
void merge_trans_unit_copies() {}

void copy_entities_between_trans_units() {
    internal_error("copy_entities_between_trans_units: merging translation units is not available "
                   "yet");
}
