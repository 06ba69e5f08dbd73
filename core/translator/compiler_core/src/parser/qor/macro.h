#pragma once

// Macro definitions. Only the record the symbol table points to exists so
// far; defining and expanding macros comes with the macro code.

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
