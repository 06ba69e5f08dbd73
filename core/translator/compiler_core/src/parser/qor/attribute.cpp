#include "parser/qor/attribute.h"

a_type* merge_routine_type_flags(a_type* composite, a_type*) {
    // Routine types carry no attributes (noreturn, format information) until
    // the attribute code records them.
    return composite;
}

// No attribute tables exist yet: they come with the attribute code.
void attribute_one_time_init() {}
void attribute_reset() {}
