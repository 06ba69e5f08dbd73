#pragma once

// Pragmas. Only what the source reader and the scanner call exists so far:
// the kind descriptions of the pragmas the scanner makes from comments, the
// pending-pragma records and their handling when nothing binds them. The
// #pragma line, the other kinds and the binding to declarations and
// statements come with the preprocessor.

#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

#include <cstdint>

// When a pragma takes effect.
enum a_pragma_binding_kind : uint32_t {
    pbk_next = 0,      // the next declaration or statement
    pbk_immediate = 1, // at the next token
    pbk_scope = 2,     // the enclosing scope
    pbk_directive = 3, // while the #pragma line is read
};

// Kinds the scanner makes from lint comments.
inline constexpr uint8_t pk_argsused = 3;
inline constexpr uint8_t pk_varargs = 4;
inline constexpr uint8_t pk_notreached = 5;
inline constexpr int number_of_pragma_kinds = 65; // 0 to 64

// Flag byte A of a kind description.
inline constexpr uint8_t pka_declarations = 0x01;
inline constexpr uint8_t pka_statements = 0x02;
inline constexpr uint8_t pka_file_scope = 0x04;
inline constexpr uint8_t pka_il_entry = 0x08;
inline constexpr uint8_t pka_text = 0x10;
inline constexpr uint8_t pka_macro_expansion = 0x20;
inline constexpr uint8_t pka_keywords = 0x40;
inline constexpr uint8_t pka_mark = 0x80;
// Flag byte B.
inline constexpr uint8_t pkb_not_by_name = 0x01;
inline constexpr uint8_t pkb_in_pragma_operator = 0x08;

typedef void (*a_pending_pragma_handler)(a_pending_pragma* pragma);

struct a_pragma_kind_description {
    a_pragma_kind_description* next; // in pragma_name_list
    uint8_t kind;
    a_pragma_binding_kind binding;
    a_pending_pragma_handler handler; // immediate kinds
    uint8_t flags_a;
    uint8_t flags_b;
    int32_t severity; // of the misplacement diagnostics; 1: none
};

// The descriptions of the registered kinds, by kind (null: not registered).
extern a_pragma_kind_description* pragma_kind_table[number_of_pragma_kinds];

struct a_pending_pragma {
    a_pending_pragma* next;
    a_pragma_kind_description* description;
    token_cache tokens; // the captured operand tokens
    a_source_position name_position;
    a_source_position directive_position;
    uint8_t flags; // ppf_ below
    char* text;
    void* il_entry;
    uint32_t count; // VARARGS
};
inline constexpr uint8_t ppf_owns_tokens = 0x01;

// Registers the kinds of the translation unit (so far the lint-comment kinds).
void init_pragma_kind_descriptions();
// A pending pragma of the kind at the position, appended to
// curr_token_pragmas.
a_pending_pragma* new_pending_pragma_of_kind(int kind, a_source_position position);
void free_pending_pragma(a_pending_pragma* pragma);
void free_pending_pragma_list(a_pending_pragma* list);
a_pending_pragma* copy_pending_pragma_list(a_pending_pragma* list);
// Handles curr_token_pragmas where no declaration or statement follows.
void process_curr_token_pragmas();

// A "#pragma language = save" still open when a file is entered or left gives
// Pa074, and is forgotten.
void warn_open_language_save();
