#pragma once

// Numeric, character and string literals: scanned at the scan position of the
// token scanner and converted into curr_constant with the target's sizes,
// signedness and byte order.

#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

#include <cstdint>

// Each is called with curr_char_loc at the literal's first character (the L
// of a wide literal included); it sets the token text, leaves curr_char_loc
// after the literal and returns the token kind.
int scan_number();
int scan_char_constant(a_boolean wide);
int scan_string_literal(a_boolean wide);
// A header name up to the terminator ('>' or '"').
int scan_header_name(char terminator);
// A backquoted text (preprocessing-token mode).
int scan_backquote_string();

// Counts the characters of a literal's body from curr_char_loc up to the
// terminator; TRUE when the literal is not closed on its line.
a_boolean scan_literal_body(uint64_t* count, a_boolean header_name, a_boolean wide,
                            char terminator);
// Convert the text between curr_token_text and curr_token_text_end into
// curr_constant. A fault that makes the literal erroneous is returned in
// *error_number (0: none) with the address it concerns.
void conv_char_literal(uint64_t count, int* error_number, char** error_address);
void conv_string_literal(uint64_t count, int* error_number, char** error_address);
// One character of a literal at *p (advanced past it), masked to bits.
uint64_t convert_literal_char(char** p, int bits);
uint64_t convert_literal_wide_char(char** p, int bits);

// With a string literal current: joins the string literals that follow it
// into one and makes it current; returns its kind.
a_token_kind concat_adjacent_string_literals(a_boolean continuing);
// Merges the string constants of the list into the first one's constant.
void concat_string_literals(token_record* list, a_boolean wide);

// The string literals "C++" and "C" (entries 2 and 3) that the string of an
// extern "..." linkage is compared with; made per translation unit.
extern a_constant linkage_name_constants[4];
void make_linkage_name_constants();
