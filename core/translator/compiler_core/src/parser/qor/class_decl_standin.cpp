// Stand-in: pure specifiers come with the virtual function code.
// Reaching one reports an internal error that names what is missing; C never does.

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"

void scan_pure_specifier(a_symbol*) {
    internal_error("scan_pure_specifier: virtual functions are not available yet");
}
