#pragma once

// What the scanner's files (lexical*.cpp) share and no other module needs:
// position helpers, the per-unit resets of their free lists, and the readers
// of pending and cached tokens that get_token calls.

#include "parser/qor/lexical.h"

#include <cstddef>
#include <cstdint>

// TRUE when p points into the line buffer.
a_boolean in_line_buffer(const char* p);
// A position with the column clipped to 16 bits.
a_source_position make_position(uint32_t seq, size_t column);

// Token caches.
void recompute_tokens_pending();
void get_token_from_pending_list();
// TRUE when a token was taken; FALSE when the top reader was exhausted and
// popped (the caller looks again).
a_boolean get_token_from_reusable_cache_stack();
void reset_token_cache_free_lists();

// Source line modifications: what a new logical line ends, and the per-unit
// reset.
void discard_source_line_modifs_at_line_start();
void reset_source_line_modifs();
// The line just read has no modifications or notes of its own while
// modifications of earlier lines survive.
extern a_boolean line_without_own_modifs;

// Preprocessing output: the per-unit reset.
void reset_pp_output_state();
