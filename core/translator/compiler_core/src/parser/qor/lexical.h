#pragma once

#include "parser/qor/fe_common.h"

#include <cstdint>

// Position of the current token; diagnostics without an explicit position use it.
extern a_source_position curr_token_position;

// Skips tokens up to the next stop token (error recovery after a syntax error).
void skip_to_stop_token();

// The locator of the current identifier or keyword token (the symbol table
// defines the record).
struct identifier_locator;
extern identifier_locator curr_identifier_locator;

// Operator-name kinds 1 to 45 ("new", "delete", "new[]", "delete[]", then the
// operators by spelling) and their texts; entry 0 (none) is null.
inline constexpr int number_of_opname_kinds = 46;
extern const char* const opname_names[number_of_opname_kinds];

// One flag per byte value: set for the letters and digits of the C locale and
// for '_'.
extern uint8_t identifier_char_table[256];

// ---------------------------------------------------------------------------
// The current logical line as the source-line echo and the raw listing read
// it. The lexer fills these; until it exists the buffer is empty (null) and
// every echo reads the line from its file.

// Text of the current logical line; inside it a NUL byte starts a two-byte
// escape (code 2: end of line, code 1: end of the buffered text).
extern char* line_buffer;
inline constexpr char lexical_escape_end_of_buffer = 1;
inline constexpr char lexical_escape_end_of_line = 2;
// Sequence number of the line's first physical line.
extern uint32_t curr_line_seq_number;

// Changes that reading the line made to it, in address order: 0 a trigraph
// (value: its third character), 1 a removed line splice, 2 a kept
// two-character splice (value: the sequence number of the physical line that
// continues at the address).
struct an_orig_line_modif {
    an_orig_line_modif* next;
    char* address;
    uint8_t type;
    uint32_t value;
};
extern an_orig_line_modif* orig_modif_list;

// A stretch of scanned text replaced by other text (a macro expansion, a
// blanked comment): its first replaced character is overwritten by a '\n'
// mark and kept in saved_char.
struct a_source_line_modif {
    a_source_line_modif* next;
    a_source_line_modif* hash_next;
    char* line_loc;
    a_source_line_modif* enclosing;
    int32_t length;
    uint8_t flags;
    char saved_char;
    char inline_text[6];
    char* text_start;
    char* text_end;
    void* macro_invocation;
    uint32_t serial_number;
    a_source_position cached_position;
    uintptr_t expander_word;
};
// Every live modification, most recently used first.
extern a_source_line_modif* source_line_modif_list;
// The modification whose '\n' mark is at address.
a_source_line_modif* nested_source_line_modif(const char* address);
