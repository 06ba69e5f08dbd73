#include "parser/qor/macro.h"

#include "parser/qor/lexical.h"

#include <cstdint>

a_boolean macro_name_is_defined(const char*) {
    // No #define is processed before the preprocessor exists, so no name is
    // a macro.
    return FALSE;
}

namespace {

// p moved with the block when it pointed into it. The old block is gone, so
// only addresses are compared.
void relocate(char*& p, uintptr_t old_start, uintptr_t old_end, char* new_start) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (p && at >= old_start && at <= old_end)
        p = new_start + (at - old_start);
}

} // namespace

void relocate_text_pointers(char* old_start, char* old_end, char* new_start) {
    uintptr_t start = reinterpret_cast<uintptr_t>(old_start);
    uintptr_t end = reinterpret_cast<uintptr_t>(old_end);
    relocate(curr_char_loc, start, end, new_start);
    for (an_orig_line_modif* m = orig_modif_list; m; m = m->next)
        relocate(m->address, start, end, new_start);
    for (a_source_line_modif* m = source_line_modif_list; m; m = m->next) {
        relocate(m->line_loc, start, end, new_start);
        relocate(m->text_start, start, end, new_start);
        relocate(m->text_end, start, end, new_start);
    }
}
