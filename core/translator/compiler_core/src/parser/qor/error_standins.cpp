// Stand-ins for front-end diagnostic routines whose issuing machinery is not
// built yet. Each reports an internal error that names the diagnostic, so a
// run that reaches one stops with a clear message instead of going on.

#include "parser/qor/error.h"

#include <cstdio>

void catastrophe(int diag_number) {
    char text[96];
    std::snprintf(text, sizeof text, "catastrophe: diagnostic %d (front-end diagnostics not built)",
                  diag_number);
    internal_error(text);
}
