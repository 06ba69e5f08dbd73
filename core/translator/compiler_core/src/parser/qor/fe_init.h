#pragma once

#include "parser/qor/fe_common.h"

// Errors of the whole compilation, counted by the console for every error and
// fatal message it sends, whichever subsystem reported it.
extern int front_end_error_count;

// Front-end settings that the bridge sets before the front end is
// initialised. Only the ones the IL code reads exist so far.

// Language dialect of the compilation.
enum a_language_dialect { ld_c = 0, ld_old_c = 1, ld_cplusplus = 2 };
extern int language_dialect;

// GNU C and GNU C++ modes.
extern a_boolean gnu_c_mode;
extern a_boolean gnu_cplusplus_mode;
// The maker's language extensions ("-e", "#pragma language"): current value.
extern a_boolean language_extensions;

// In C, give class, struct and union types a class-type supplement as well.
extern a_boolean class_supplements_in_c;

// Bits per char on the target.
extern int targ_char_bit;
// The target stores the most significant byte last.
extern a_boolean targ_little_endian;

// GNU compatibility mode (C or C++).
extern a_boolean gnu_mode;
// Source text may hold multibyte characters of the locale.
extern a_boolean multibyte_chars_enabled;

// The C library's date-and-time text of the compilation's start (null until
// the front end's run initialisation sets it).
extern const char* date_time_text;

// ---------------------------------------------------------------------------
// Front-end options read by the IL lists, lifetimes and sharing.

// Share equal string literals (and addresses of them).
extern a_boolean share_string_literals;
// Lifetime tests for exception handling: blocks of constructors and local
// static initializations always keep their lifetimes.
extern a_boolean eh_dependent_lifetime_tests;
// A block after a label is useful when its parent has flagged destructions.
extern a_boolean destruction_flag_lifetime_tests;
// The IL is generated for lowering (lowered-output mode).
extern a_boolean il_lowering_mode;
// The IL is lowered to C (C-generation mode).
extern a_boolean c_generation_mode;
// VLA marks of array types are kept per function.
extern a_boolean vla_marks_per_function;

// Set in the C++ dialects that make the discretionary errors of
// discretionary_error_unless errors.
extern a_boolean discretionary_errors_flag;
