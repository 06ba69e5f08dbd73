#include "parser/PaFrontEndHooks.h"

#include "parser/qor/il.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

// The bridge's symbol objects do not exist yet, so a routine is kept only for
// the two reasons the front end records itself.
a_boolean vyr_keep_symbol(a_routine* routine) {
    if (routine->type != nullptr && routine->type->kind == tk_error)
        return TRUE;
    return (routine->flags2 & 0x80) != 0;
}

void vyr_check_variable_declaration(a_variable*, a_boolean) {
    // The target has no checks of its own for variables yet.
}

an_integer_kind vyr_size_int_kind_of(a_type*) {
    return ik_unsigned_int;
}

uint32_t float_value_hash(const an_internal_float_value* value) {
    return vyr_fp_hash(value);
}

a_boolean float_values_equal(a_float_kind, const an_internal_float_value* a,
                             const an_internal_float_value* b) {
    a_boolean unordered = FALSE;
    return vyr_fp_compare(a, b, &unordered) == 0 && !unordered;
}

// Memory attributes are not described to the front end yet: types carry no
// memory attribute of the target's making, every pointer may exist and every
// pair of memories is compatible. The largest object sizes follow the index
// types of the MAXQ memories (8 bits for __data8 and __data8_int, 16 bits
// otherwise), for types whose qualifiers name a memory.

a_type* vyr_pointer_type_processing(a_type* type, int) {
    return type;
}

a_type* vyr_qualified_type_processing(a_type* type, a_type_qualifier_set qualifiers) {
    return f_make_qualified_type(type, qualifiers);
}

uint64_t vyr_max_object_size(a_type* type) {
    if (is_error_type(type))
        return 0xFFFFFFFFu;
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, FALSE);
    unsigned memory = qualifiers_include_any(qualifiers, tq_memory_attribute)
                          ? memory_attribute_index(qualifiers)
                          : 11; // __data16, the default data memory
    unsigned index_bits = (memory == 9 || memory == 10) ? 8 : 16;
    return (uint64_t(1) << index_bits) - 1;
}

a_boolean vyr_pointed_to_memory_compatible(a_type*, a_type*) {
    return TRUE;
}

a_type* vyr_composite_pointer_type(a_type*, a_type* target, a_boolean, int*) {
    return target;
}

a_boolean vyr_pointer_cast_allowed(a_type*, a_type*, int*) {
    return TRUE;
}

a_type* vyr_default_promoted_pointer_type(a_type* pointer_type) {
    return pointer_type;
}

a_type* vyr_generic_object_pointer_type() {
    return make_pointer_type(get_void_type());
}
