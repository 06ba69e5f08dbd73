#include "parser/qor/attribute.h"

a_type* merge_routine_type_flags(a_type* composite, a_type*) {
    // Routine types carry no attributes (noreturn, format information) until
    // the attribute code records them.
    return composite;
}
