#pragma once

// Recording the references to symbols and their declarations.

#include "parser/qor/fe_common.h"

#include <cstdint>

struct a_symbol;

// Reference and declaration kinds (flag words).
inline constexpr uint32_t rk_declaration = 0x0001;
inline constexpr uint32_t rk_definition = 0x0002;
inline constexpr uint32_t rk_reference = 0x0004;

// One reference of the kinds to the symbol at the position.
void record_symbol_reference(uint32_t kinds, a_symbol* symbol, a_source_position* position,
                             a_boolean counts_as_use);
// A declaration or definition of the symbol at the position.
void record_symbol_declaration(uint32_t kinds, a_symbol* symbol, a_source_position* position,
                               a_boolean redefinition);
