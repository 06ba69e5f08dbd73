#include "parser/PaFrontEndHooks.h"

#include <cstring>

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

// Hash and equality look at the value bytes only: the scalar type pointer must
// not take part, so that hashing does not depend on addresses.
uint32_t float_value_hash(const an_internal_float_value* value) {
    uint32_t sum = 0;
    for (uint8_t byte : value->payload)
        sum += byte;
    return sum;
}

a_boolean float_values_equal(a_float_kind, const an_internal_float_value* a,
                             const an_internal_float_value* b) {
    return std::memcmp(a->payload, b->payload, sizeof a->payload) == 0;
}
