#include "parser/qor/lexical.h"

#include "parser/qor/error.h"
#include "parser/qor/symbol_tbl.h"

a_source_position curr_token_position = {0, 0};

identifier_locator curr_identifier_locator;

const char* const opname_names[number_of_opname_kinds] = {
    nullptr, "new", "delete", "new[]", "delete[]", "+",   "-",  "*",  "/",  "%",  "^",  "&",
    "|",     "~",   "!",      "=",     "<",        ">",   "+=", "-=", "*=", "/=", "%=", "^=",
    "&=",    "|=",  "<<",     ">>",    ">>=",      "<<=", "==", "!=", "<=", ">=", "&&", "||",
    "++",    "--",  ",",      "->*",   "->",       "()",  "[]", "?",  "<?", ">?",
};

// The letters and digits of the C locale, and '_'.
// clang-format off
uint8_t identifier_char_table[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

char* line_buffer = nullptr;
uint32_t curr_line_seq_number = 0;
an_orig_line_modif* orig_modif_list = nullptr;
a_source_line_modif* source_line_modif_list = nullptr;

// There are no tokens to skip until the scanner exists.
void skip_to_stop_token() {}

a_source_line_modif* nested_source_line_modif(const char* address) {
    for (a_source_line_modif* m = source_line_modif_list; m; m = m->next) {
        if (m->line_loc == address)
            return m;
    }
    internal_error("nested_source_line_modif: not found in hash table");
}
