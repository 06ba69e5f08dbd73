// Stand-in: the bridge's declaration hooks until the target description
// provides them (see PaDeclHooksStandin.h).
#include "parser/PaDeclHooksStandin.h"

#include "parser/qor/decl_spec.h"
#include "parser/qor/il.h"

void vyr_apply_data_memory_attribute(a_type** type, decl_specifier_info* info, int) {
    // The type is replaced only when the specifiers carry a memory or an extended attribute;
    // otherwise *type keeps the same pointer and no qualified type is made.
    if (qualifiers_include_any(info->object_memory, tq_memory_attribute | tq_extended_attributes))
        *type = make_qualified_type(*type, info->object_memory);
}

// Routines take the same path as data. The placement kind passed as 0 has no effect, because the
// data hook leaves that parameter unnamed and unread.
void vyr_apply_routine_memory_attribute(a_type** type, decl_specifier_info* info) {
    vyr_apply_data_memory_attribute(type, info, 0);
}

a_boolean vyr_variable_exempt_from_init_check(const uint32_t*) {
    return FALSE;
}

void vyr_check_type_attributes(a_type*, a_source_position*, a_boolean) {}

a_boolean vyr_type_attribute_allowed_on_data(int) {
    return TRUE;
}
a_boolean vyr_type_attribute_allowed_on_function(int) {
    return TRUE;
}
a_boolean vyr_object_attribute_allowed_on_data(int) {
    return TRUE;
}
a_boolean vyr_object_attribute_allowed_on_function(int) {
    return TRUE;
}
const char* vyr_type_attribute_name(int) {
    return "";
}
const char* vyr_object_attribute_name(int) {
    return "";
}

// The number is not looked at, so a caller cannot use this answer to tell data memories from other
// memories.
a_boolean vyr_is_data_memory_attribute(int) {
    return TRUE;
}

void vyr_check_declaration_for_target(a_routine*) {}

void vyr_attach_pending_pragmas(a_symbol*) {}

// No routine carries the target's attribute that marks it as not returning.
a_boolean vyr_routine_never_returns(a_routine*) {
    return FALSE;
}

void vyr_check_completed_variable(a_variable*) {}
