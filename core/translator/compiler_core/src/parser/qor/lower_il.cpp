#include "parser/qor/lower_il.h"

a_type* lower_routine_type(a_type* routine_type) {
    // Nothing is lowered yet: a routine type's lowered form is the type
    // itself.
    return routine_type;
}
