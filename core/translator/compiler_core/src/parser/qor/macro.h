#pragma once

// Macro definitions and expansion. Only the record the symbol table points to
// and what the source reader and the scanner need exist so far; the macro
// table and expansion come with the preprocessor.

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>

struct a_macro_parameter;
struct a_symbol;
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

// Invocations being expanded, and the rescan level of the expansion.
extern int macro_expansion_depth;
extern int macro_rescan_level;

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

// Defines an object-like predefined macro (value null: no replacement text);
// an existing macro with another value is Pz1338. Returns the symbol.
a_symbol* enter_predefined_macro(const char* value, const char* name, a_boolean protect);
// Defines a predefined function-like macro. The replacement is the plain
// text of the body, whose parameters are named _P1, _P2 ...
void define_macro_from_option(int parameter_count, const char* replacement, size_t length,
                              const char* name, a_boolean protect);

void macro_one_time_init();
void macro_reset();
void macro_init_for_trans_unit();
// Defines the predefined macros of the current language mode; the date and
// time macros take the compilation date.
void enter_predefined_macros(const char* compilation_date);
