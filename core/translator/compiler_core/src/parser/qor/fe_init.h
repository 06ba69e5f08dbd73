#pragma once

#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

#include <cstdint>
#include <cstdio>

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
// Bits of a character of a string in the host's representation.
extern int targ_host_string_char_bit;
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
// The cfront mode: a class name followed by "." qualifies the name after it
// as "::" would (no option turns it on).
extern a_boolean cfront_mode;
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

// ---------------------------------------------------------------------------
// Settings of the front end's start (set by the bridge)

// The bit-field layout style the target asks for ("#pragma bitfields=default"
// and the start of a run): 0 disjoint types, 1 reversed, 2 joined types.
extern int default_bitfield_layout_style;
// C99 mode: the C99 keywords.
extern a_boolean c99_mode;
// The locale set for multibyte characters ("": the environment's).
extern const char* multibyte_locale_name;
// The array forms of operator new and delete (C++).
extern a_boolean array_new_delete_enabled;
// Exception handling (never on in this compiler).
extern a_boolean exception_handling_enabled;
// The unit is only preprocessed (no IL is made).
extern a_boolean preprocess_only;
// Where the preprocessing output goes (null: standard output).
extern const char* pp_output_file_name;
// Plain char is signed.
extern a_boolean targ_plain_char_is_signed;
// The integer kind of size_t, and whether it is signed.
extern uint8_t targ_size_t_int_kind;
extern a_boolean targ_size_t_is_signed;
// The integer kind of pointer differences and of address offsets.
extern uint8_t targ_ptrdiff_t_int_kind;
// The target's limit for sizes and offsets, and the two limits derived from
// it: the largest base-class offset and the largest object size (0: the
// base limit).
extern uint64_t targ_size_base_limit;
extern uint64_t targ_largest_base_class_offset;
extern uint64_t targ_largest_object_size;
// The target's character codes of tab and newline.
extern int targ_tab_char;
extern int targ_newline_char;
// The dialect has prototypes (is not old-style C).
extern a_boolean prototypes_enabled;
// The target's built-in preinclude text (null: none).
extern const char* target_builtin_preinclude;
// What further predefined type macros name: the integer kinds of
// this-pointer adjustments, virtual function indexes and variable handles,
// and the null exception-handling region number.
extern uint8_t targ_delta_int_kind;
extern uint8_t targ_virtual_function_index_int_kind;
extern uint8_t targ_var_handle_int_kind;
extern unsigned long targ_null_eh_region_number;

// ---------------------------------------------------------------------------
// Dialect switches of the C++ modes, set by the bridge's dialect presets.

// Embedded C++ (defines __embedded_cplusplus) and Extended Embedded C++
// (defines __vyr_extended_embedded_cplusplus).
extern a_boolean embedded_cplusplus_mode;
extern a_boolean extended_embedded_cplusplus_mode;
// Templates, new-style casts, "mutable" and multiple and virtual
// inheritance (namespaces and using-declarations: namespaces_enabled).
extern a_boolean templates_enabled;
extern a_boolean new_style_casts_enabled;
extern a_boolean mutable_enabled;
extern a_boolean multiple_inheritance_enabled;
// const_string_literals was set by an option; the presets keep it.
extern a_boolean const_string_literals_set_explicitly;
// A C source compiled behind a pre-include that was compiled as C++.
extern a_boolean c_behind_cplusplus_preinclude;

// ---------------------------------------------------------------------------
// Parser settings set by the bridge from the options.

// The -D texts (a name, name=value or name(params)=value) and the -U names,
// in command-line order.
extern const char** command_line_macro_definitions;
extern int command_line_macro_definition_count;
extern const char** command_line_macro_undefinitions;
extern int command_line_macro_undefinition_count;
// "#line" directives in the preprocessing output.
extern a_boolean pp_line_directives;
// __FILE__ and __BASE_FILE__ without their directory.
extern a_boolean no_path_in_file_macros;
// Calls of functions without a prototype are errors (Pa045).
extern a_boolean prototypes_required;

// ---------------------------------------------------------------------------
// Target settings set by the bridge from the target description.

// ptrdiff_t and size_t: limits (their kinds are above).
extern int64_t targ_ptrdiff_t_max;
extern int64_t targ_ptrdiff_t_min;
extern uint64_t targ_size_t_max;
// jmp_buf: the element's kind (an integer kind, or a float kind when
// targ_jmp_buf_element_is_float) and the number of elements.
extern a_boolean targ_jmp_buf_element_is_float;
extern uint8_t targ_jmp_buf_element_kind;
extern uint32_t targ_jmp_buf_num_elements;
// The integer kind of shift counts.
extern uint8_t targ_shift_count_int_kind;
// Structure layout: the minimum alignment of a structure, the smallest and
// largest "#pragma pack" values and a layout flag; whether #pragma pack is
// allowed.
extern uint16_t targ_minimum_struct_alignment;
extern uint8_t targ_minimum_pack_alignment;
extern uint8_t targ_maximum_pack_alignment;
extern a_boolean targ_layout_flag;
extern a_boolean targ_pragma_pack_allowed;
// Member pointers: the integer kind of member offsets, the size and
// alignment of a pointer into the third pointer memory, the layout values.
extern uint8_t targ_member_offset_int_kind;
extern uint64_t targ_sizeof_third_pointer;
extern uint8_t targ_alignof_third_pointer;
extern uint64_t targ_ptr_to_member_value_1;
extern uint64_t targ_ptr_to_member_value_2;
extern uint64_t targ_ptr_to_member_value_3;
extern uint16_t targ_third_pointer_memory;
// Multiple inheritance is allowed in Extended Embedded C++.
extern a_boolean targ_multiple_inheritance_allowed;
// Switches of the target: enums, over-wide bit-fields (truncated with
// Pz959), dynamic initialisation of const objects (Pa088 when off), location
// addresses for constants (Pa090 when off).
extern a_boolean targ_enum_switch;
extern a_boolean targ_truncate_oversized_bit_fields;
extern a_boolean targ_const_dynamic_init_allowed;
extern a_boolean targ_located_constants_allowed;
// The two severities of diagnostics about non-standard usage.
extern int nonstandard_usage_severity_1;
extern int nonstandard_usage_severity_2;
// The index type of each memory (an integer kind, 11 when none).
extern uint8_t targ_memory_index_int_kind[256];
// "#pragma memory" and "#pragma function" are allowed.
extern a_boolean memory_pragma_allowed;
extern a_boolean function_pragma_allowed;
// The front end serves the assembler's preprocessor.
extern a_boolean assembler_mode_1;
extern a_boolean assembler_mode_2;
extern a_boolean assembler_flag_3;
// Source code may name the target's own types (fixed-point classes).
extern a_boolean target_types_nameable;

// ---------------------------------------------------------------------------
// The run's state

// The front end's version, recorded in the IL of the primary unit.
extern const char* const front_end_version;
// The name of the object file that the source name suggests.
extern const char* default_object_file_name;
// The preprocessing output (null when none is written) and the
// cross-reference output.
extern FILE* pp_output_file;
extern FILE* xref_output_file;
// Further source files of a multi-file run and their count; the primary
// source file name is the element just before the list.
extern const char** further_source_file_names;
extern int further_source_file_count;

// What the IL records of the compilation as a whole.
struct il_header_record {
    a_source_file_entry* primary_source_file;
    const char* front_end_version;
    const char* compilation_date;
    // The language settings the IL was made in.
    a_boolean old_c;
    a_boolean not_cplusplus;
    a_boolean c99;
    a_boolean gnu_c;
    a_boolean gnu_cplusplus;
    a_boolean extensions;
    a_boolean strict;
    a_boolean exceptions;
};
extern il_header_record* il_header;

// ---------------------------------------------------------------------------
// Initialisation

// Before the options are read: signal handling, the settings of the maker's
// front end, an empty scope stack.
void fe_early_init();
// Once per run, before the first translation unit: every module's one-time
// initialisation in its order.
void fe_one_time_init();
// The further source files of a multi-file run (a multi-file run when count
// is not 0).
void set_source_file_list(const char** names, int count);
// Before the first translation unit: the run's state of every module.
void fe_run_init();
// At the start of every translation unit.
void fe_trans_unit_init();
// The target's integer settings; returns the largest size value.
uint64_t target_init();
// Opens the preprocessing output stream.
void open_preprocessing_output();
// Opens the primary source and the preincludes; returns the first token.
a_token_kind start_primary_source(a_boolean for_pch);
a_token_kind start_primary_source_for_pch();
a_token_kind start_primary_source_and_record_version();
