#include "parser/qor/attribute.h"

#include "parser/qor/error.h"
#include "parser/qor/lexical.h"

a_type* merge_routine_type_flags(a_type* composite, a_type*) {
    // Routine types carry no attributes (noreturn, format information) until
    // the attribute code records them.
    return composite;
}

// No attribute tables exist yet: they come with the attribute code.
void attribute_one_time_init() {}
void attribute_reset() {}

// Stand-in: attribute lists come with the attribute code.
an_attribute* scan_gnu_attributes(uint32_t*, a_source_position*) {
    if (curr_token != tok_attribute)
        return nullptr;
    internal_error("scan_gnu_attributes: GNU attributes are not available yet");
}

void free_attribute_list(an_attribute* list) {
    (void)list;
}

an_attribute** attribute_list_tail(an_attribute** head) {
    return head;
}

a_type* apply_type_attributes(an_attribute* list, a_type* type) {
    (void)list;
    return type;
}
