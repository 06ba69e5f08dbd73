#pragma once

// Macro definitions and expansion: #define and #undef, the encoded
// replacement lists, the expansion of invocations as source line
// modifications that the scanner rescans, the special macros, and the
// predefined and command-line macros.

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>

struct a_symbol;
struct a_macro_entry;
struct symbol_header;
struct a_source_line_modif;

struct a_macro_parameter {
    a_macro_parameter* next;
    const char* name;
    uint8_t flags;
};
// The replacement list uses the argument in its expanded form.
inline constexpr uint8_t mpf_expanded = 0x01;

// The definition a macro symbol points to.
struct a_macro_definition {
    uint8_t flags;
    a_macro_parameter* parameters;
    char* replacement_text;  // encoded; null for the special macros
    a_macro_entry* il_entry; // the IL record of the equivalent #define line
    // How often the scanner's cached chain of enclosing expansions holds an
    // expansion of this macro; only valid while chain_generation is the
    // scanner's current one.
    uint32_t chain_count;
    uint32_t chain_generation;
};

inline constexpr uint8_t mdf_object_like = 0x01;
inline constexpr uint8_t mdf_protected = 0x02;
inline constexpr uint8_t mdf_variadic = 0x08;
inline constexpr uint8_t mdf_predefined = 0x10;

// The sections of an encoded replacement list: a kind byte and a 24-bit count
// (least significant byte first); a single 0 byte ends the list.
enum a_replacement_section_kind : uint8_t {
    rsk_end = 0,
    rsk_text = 1,           // count bytes of text follow
    rsk_paste = 2,          // "##": the neighbours join without a boundary
    rsk_raw_param = 3,      // the argument (count: parameter number) as written
    rsk_stringize = 4,      // the argument as a string literal
    rsk_charize = 5,        // the argument as a character constant
    rsk_expanded_param = 6, // the argument after full expansion
};
// The number of bytes of an encoded replacement list, its end byte included.
size_t encoded_replacement_length(const char* text);

// Flags of an IL macro entry (flags1).
inline constexpr uint8_t mef_command_line = 0x01;
inline constexpr uint8_t mef_predefined = 0x02;
inline constexpr uint8_t mef_used = 0x04;
inline constexpr uint8_t mef_undef = 0x08;

// TRUE when name is defined as a macro (the special names never count).
a_boolean macro_name_is_defined(const char* name);
// The macro symbol of a name, or null when there is none or it is "defined"
// or "_Pragma".
a_symbol* macro_symbol_if_defined(symbol_header* header);
// A reference to a macro (a use).
void record_macro_reference(a_symbol* macro, a_source_position* position);

// The #define directive (current token "define"); also reads command-line
// definitions while a command-line definition text is set.
void scan_macro_definition();
// The #undef directive (current token "undef").
void scan_macro_undefinition();

// After a text buffer moved from old_start..old_end to new_start, moves every
// pointer into the old block by the same distance: the scan position, the
// current token's text, the blank-out start, the notes of the current line
// and the source line modifications (re-hashed).
void relocate_text_pointers(char* old_start, char* old_end, char* new_start);

// Invocations being expanded, and the object-like invocations among them.
extern int macro_expansion_depth;
extern int macro_rescan_level;
// Set while the arguments of an invocation are collected.
extern int macro_args_being_collected;
// Live source line modifications whose text the expander built; when there
// is none, the expansion texts are given back.
extern int live_expansion_texts;
// The expander_word of such a modification.
inline constexpr uintptr_t mew_expansion_text = 0x01;
// The expander_word of the stop modification in which an argument spanning
// lines is rescanned: this bit and the address of the argument record.
inline constexpr uintptr_t mew_argument_text = 0x02;

// The source position of an address in the text of such a modification: the
// position of the token of the argument that the address belongs to.
a_source_position argument_text_position(const a_source_line_modif* modif, const char* address);

// Called by the scanner with a macro name current. Sets *rescan when the
// replacement was installed and must be scanned next; otherwise returns the
// token kind to deliver (0: the name is not an invocation).
int macro_invocation(a_symbol* macro, a_boolean* rescan);
// Makes curr_constant the long constant of the value (an identifier of an
// #if expression that is not a macro); returns the integer-constant kind.
int make_if_expression_integer(int64_t value);
// TRUE when the invocation record (of a source line modification) is exempt
// from the MISRA C check of unsuffixed constants.
a_boolean macro_invocation_is_misra_exempt(void* invocation);

// IL entries of #define and #undef.
void make_il_macro_entry(a_symbol* macro, a_source_position* position);
void make_il_undef_entry(a_symbol* macro, a_source_position* position);

void macro_one_time_init();
void macro_reset();
void macro_init_for_trans_unit();

// ---------------------------------------------------------------------------
// Predefined and command-line macros

// Enters an object-like predefined macro (no text: a special macro); a name
// already defined with another text is the catastrophe Pz1338. Called by the
// bridge before the first translation unit, the macro is kept and entered at
// the start of every unit (the result is then null).
a_symbol* enter_predefined_macro(const char* value, const char* name, a_boolean protect);
// Defines a predefined function-like macro (kept like the above): the
// replacement is the text of the body, whose parameters are named _P1, _P2
// and so on.
void define_macro_from_option(int parameter_count, const char* replacement, size_t length,
                              const char* name, a_boolean protect);
// Defines the predefined macros of the language mode (the date and time
// macros from the date-and-time text), then applies the -D and -U options.
void enter_predefined_macros(const char* date_time);
