#pragma once

// C++: telling declarations from expressions. The tokens that begin like a
// type are read ahead with a simplified declaration grammar, cached, and put
// back in front of the stream, so that the real parse reads them again.

#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

struct a_symbol;

// Mode bits of token_sequence_is_type_id.
// A type-id ending at ")" (casts, sizeof); "(" after the specifiers may
// start a parameter list.
inline constexpr unsigned tsm_abstract = 0x01;
// A declarator name is expected; the declaration ends at ")" or ";".
inline constexpr unsigned tsm_named = 0x02;
// One declaration only.
inline constexpr unsigned tsm_single = 0x04;
// A condition: one declarator with an "=" initializer.
inline constexpr unsigned tsm_condition = 0x08;
// The condition of a for statement (ends at ";").
inline constexpr unsigned tsm_for_condition = 0x10;
// A parenthesized type-id that needed the scan must be followed by a token
// that starts an expression (the cast's operand).
inline constexpr unsigned tsm_cast_operand = 0x20;
// A class member context: a constructor name ends the specifiers.
inline constexpr unsigned tsm_constructor = 0x40;
// A template argument: the type-id ends at "," or ">".
inline constexpr unsigned tsm_template_argument = 0x80;

// The modes of the callers.
inline constexpr unsigned tsm_paren_operand = tsm_cast_operand | tsm_single | tsm_abstract;
inline constexpr unsigned tsm_type_operand = tsm_single | tsm_abstract;
inline constexpr unsigned tsm_statement = tsm_named;
inline constexpr unsigned tsm_if_condition = tsm_condition | tsm_named;
inline constexpr unsigned tsm_for_loop_condition = tsm_for_condition | tsm_condition | tsm_named;
inline constexpr unsigned tsm_parameter = tsm_named | tsm_abstract;
inline constexpr unsigned tsm_replay = tsm_constructor | tsm_named;

// TRUE when the tokens from the current one on form a type-id (or a
// declaration) for the mode; the token stream is left as it was.
a_boolean token_sequence_is_type_id(unsigned mode);

// Replays a cached declaration (a reusable cache) and returns the symbol its
// declarator names (null when none); *friend_seen tells whether "friend" was
// among the specifiers.
a_symbol* disambiguate_cached_tokens(token_cache* token_list, a_boolean* friend_seen);

// Skips memory-attribute keywords and, with the language extensions,
// "__memory_of ( ... )" groups at the current token.
void disambiguate_without_token_list();
