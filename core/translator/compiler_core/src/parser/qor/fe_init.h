#pragma once

#include "parser/qor/fe_common.h"

#include <cstdint>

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

// Type texts never show typedef names (the IL-to-text block's default).
extern a_boolean expand_typedefs_in_output;

// The C library's date-and-time text of the compilation's start (null until
// the front end's run initialisation sets it).
extern const char* date_time_text;

// ---------------------------------------------------------------------------
// Target types, set by the bridge from the target description. The initial
// values are those of the MAXQ targets: 16-bit short and int, 32-bit long (no
// long long: it takes long's size), 32-bit float, double and long double,
// 16-bit pointers, and every type larger than a byte 2-aligned.

// Sizes in target chars and alignments of the integer pairs from short up;
// the char kinds have size and alignment 1.
extern uint64_t targ_sizeof_short;
extern uint8_t targ_alignof_short;
extern uint64_t targ_sizeof_int;
extern uint8_t targ_alignof_int;
extern uint64_t targ_sizeof_long;
extern uint8_t targ_alignof_long;
extern uint64_t targ_sizeof_long_long;
extern uint8_t targ_alignof_long_long;

// Floating types by float kind.
extern uint64_t targ_sizeof_float;
extern uint8_t targ_alignof_float;
extern uint64_t targ_sizeof_double;
extern uint8_t targ_alignof_double;
extern uint64_t targ_sizeof_long_double;
extern uint8_t targ_alignof_long_double;

// A pointer into the default memory (pointers into other memories are sized
// by target_size_of_type).
extern uint64_t targ_sizeof_pointer;
extern uint8_t targ_alignof_pointer;

// Pointers to data members and to member routines.
extern uint64_t targ_sizeof_ptr_to_data_member;
extern uint8_t targ_alignof_ptr_to_data_member;
extern uint64_t targ_sizeof_ptr_to_member_function;
extern uint8_t targ_alignof_ptr_to_member_function;

// Integer kinds of wchar_t and bool, and the target size of wchar_t.
extern uint8_t targ_wchar_t_int_kind;
extern uint64_t targ_sizeof_wchar_t;
extern uint8_t targ_bool_int_kind;

// The target's special integer kind (11: none).
extern uint8_t targ_special_int_kind;

// ---------------------------------------------------------------------------
// Language modes read by the type code.

// The maker's extended-type mode, one switch for C and one for C++: the
// alignment of a type is part of its identity, parameters of a transparent
// union accept their member types and composite types merge routine-type
// attributes.
extern a_boolean c_extended_type_mode;
extern a_boolean cplusplus_extended_type_mode;
// The migration mode (the second language-mode switch).
extern a_boolean migration_mode;
// wchar_t is a keyword type of its own (else the wchar_t integer kind tells it).
extern a_boolean wchar_t_is_keyword_type;
// String literals are const-qualified (read in C++ only).
extern a_boolean const_string_literals;
// C99 complex types and the C99 floating-point environment are supported.
extern a_boolean c99_complex_enabled;
extern a_boolean c99_fenv_access_enabled;
// Qualified class types are checked against the largest object of their memory.
extern a_boolean qualified_class_size_checks;
// Diagnostics about types being built are held back (tentative parsing).
extern a_boolean suppress_type_construction_diagnostics;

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

// ---------------------------------------------------------------------------
// Language settings read by the scanner and the keyword table.

// Strict mode: the standard is enforced (its diagnostics are warnings).
extern a_boolean strict_mode;
// C source compiled by the C++ front end: keywords entered for C++ only are
// identifiers while the language is C.
extern a_boolean only_c_mode;
// The target has a long long type of its own.
extern a_boolean targ_has_long_long;
// Keyword switches: fixed-point types, "restrict", the C++ "overload", bool
// as a keyword type, run-time type information, namespaces, "typename",
// "explicit" and "export".
extern a_boolean fixed_point_types_enabled;
extern a_boolean restrict_keyword_enabled;
extern a_boolean overload_keyword_enabled;
extern a_boolean bool_is_keyword_type;
extern a_boolean rtti_enabled;
extern a_boolean namespaces_enabled;
extern a_boolean typename_enabled;
extern a_boolean explicit_enabled;
extern a_boolean export_enabled;

// ---------------------------------------------------------------------------
// The keyword table

// Enters the keywords of the current language settings into the identifier
// table (per translation unit).
void init_keywords();
// Enters a keyword with its GNU underscore spellings: "__attribute" also as
// "__attribute__", "typeof" also as "__typeof" and "__typeof__".
void enter_gnu_keyword_variants(const char* name, int token_code);
