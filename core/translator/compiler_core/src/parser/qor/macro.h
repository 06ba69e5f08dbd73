#pragma once

// Macro definitions and expansion. Only the record the symbol table points to
// and what the source reader needs exist so far; the macro table comes with the
// preprocessor.

#include "parser/qor/fe_common.h"

#include <cstdint>

struct a_macro_parameter;
struct a_macro_entry;

// The definition a macro symbol points to.
struct a_macro_definition {
    uint8_t flags;
    a_macro_parameter* parameters;
    char* replacement_text;  // encoded; null for the special macros
    a_macro_entry* il_entry; // the IL record of the equivalent #define line
};

inline constexpr uint8_t mdf_object_like = 0x01;
inline constexpr uint8_t mdf_protected = 0x02;
inline constexpr uint8_t mdf_variadic = 0x08;
inline constexpr uint8_t mdf_predefined = 0x10;

// TRUE when name is defined as a macro (the special names never count).
a_boolean macro_name_is_defined(const char* name);

// After a text buffer moved from old_start..old_end to new_start, moves every
// pointer into the old block by the same distance: the scan position, the
// notes of the current line and the source line modifications.
void relocate_text_pointers(char* old_start, char* old_end, char* new_start);
