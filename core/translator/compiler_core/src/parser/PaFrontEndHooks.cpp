#include "parser/PaFrontEndHooks.h"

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

void notify_opened_file(const char*) {
    // Nothing listens yet: the dependency list comes with the parser options.
}

namespace {
const char* memory_text = nullptr;
} // namespace

int next_memory_text_char() {
    if (!memory_text || *memory_text == '\0')
        return -1;
    return static_cast<unsigned char>(*memory_text++);
}

void set_memory_text(const char* text) {
    memory_text = text;
}
