#include "parser/qor/macro.h"

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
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
    relocate(curr_token_text, start, end, new_start);
    relocate(curr_token_text_end, start, end, new_start);
    relocate(blank_out_start, start, end, new_start);
    for (an_orig_line_modif* m = orig_modif_list; m; m = m->next)
        relocate(m->address, start, end, new_start);
    for (a_source_line_modif* m = source_line_modif_list; m; m = m->next) {
        relocate(m->line_loc, start, end, new_start);
        relocate(m->text_start, start, end, new_start);
        relocate(m->text_end, start, end, new_start);
    }
}

int macro_expansion_depth = 0;
int macro_rescan_level = 0;

int macro_invocation(a_symbol*, a_boolean* rescan) {
    // No macro symbol exists before #define and the predefined macros do.
    *rescan = FALSE;
    internal_error("macro_invocation: macro expansion is not available yet");
}

int make_if_expression_integer(int64_t value) {
    clear_constant(&curr_constant, ck_integer);
    curr_constant.type = get_integer_type(ik_long);
    curr_constant.variant.integer_value = static_cast<uint64_t>(value);
    return tok_int_constant;
}

a_boolean macro_invocation_is_misra_exempt(void*) {
    // Invocation records come with the macro expander.
    return FALSE;
}

// The macro table comes with the preprocessor: nothing to set up, and no
// macro can be defined before #define lines are processed.
void macro_one_time_init() {}
void macro_reset() {}
void macro_init_for_trans_unit() {}
void enter_predefined_macros(const char*) {}

// Stand-in: the macro table comes with the preprocessor; until then a
// predefined macro has nowhere to go (no source line can use it either).
a_symbol* enter_predefined_macro(const char*, const char*, a_boolean) {
    return nullptr;
}

// Stand-in: see enter_predefined_macro.
void define_macro_from_option(int, const char*, size_t, const char*, a_boolean) {}
