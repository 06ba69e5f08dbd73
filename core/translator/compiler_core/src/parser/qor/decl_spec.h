#pragma once

// Declaration specifiers, the language-mode switches with the GNU built-in
// predeclarations, and the token caches of default arguments and template
// arguments that are parsed later.

#include "parser/qor/fe_common.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"

#include <cstdint>

struct an_attribute;
struct a_symbol;

// Severities of diagnostics that depend on strict mode, and of anachronisms.
inline constexpr int strict_mode_severity = 3;
inline constexpr int anachronism_severity = 5;

// ---------------------------------------------------------------------------
// Control and result words of decl_specifiers

typedef uint32_t a_decl_spec_control;
inline constexpr a_decl_spec_control dsc_storage_class_allowed = 0x1;
inline constexpr a_decl_spec_control dsc_type_allowed = 0x2;
inline constexpr a_decl_spec_control dsc_member = 0x4;
inline constexpr a_decl_spec_control dsc_parameter = 0x8;
inline constexpr a_decl_spec_control dsc_type_optional = 0x10;
inline constexpr a_decl_spec_control dsc_inline_allowed = 0x20;
inline constexpr a_decl_spec_control dsc_type_name_required = 0x40;
inline constexpr a_decl_spec_control dsc_tag_declaration_allowed = 0x80;
inline constexpr a_decl_spec_control dsc_template_declaration = 0x200;
inline constexpr a_decl_spec_control dsc_qualifiers_only = 0x400;
inline constexpr a_decl_spec_control dsc_check_missing_semicolon = 0x800;
inline constexpr a_decl_spec_control dsc_typedef_parameter_allowed = 0x1000;
inline constexpr a_decl_spec_control dsc_typedef_only = 0x4000;
inline constexpr a_decl_spec_control dsc_auto_register_only = 0x8000;
inline constexpr a_decl_spec_control dsc_explicit_instantiation = 0x10000;
inline constexpr a_decl_spec_control dsc_explicit_specialization = 0x20000;
inline constexpr a_decl_spec_control dsc_extension = 0x40000;
inline constexpr a_decl_spec_control dsc_vendor_qualifiers_only = 0x80000;

typedef uint32_t a_decl_spec_result;
inline constexpr a_decl_spec_result dsf_type_given = 0x1;
inline constexpr a_decl_spec_result dsf_inline = 0x2;
inline constexpr a_decl_spec_result dsf_virtual = 0x4;
inline constexpr a_decl_spec_result dsf_friend = 0x8;
inline constexpr a_decl_spec_result dsf_declared_or_erroneous = 0x10;
inline constexpr a_decl_spec_result dsf_type_defined = 0x20;
inline constexpr a_decl_spec_result dsf_void_only = 0x40;
inline constexpr a_decl_spec_result dsf_type_after_definition = 0x80;
inline constexpr a_decl_spec_result dsf_no_specifiers = 0x100;
inline constexpr a_decl_spec_result dsf_elaborated_only = 0x200;
inline constexpr a_decl_spec_result dsf_constructor = 0x400;
inline constexpr a_decl_spec_result dsf_destructor = 0x800;
inline constexpr a_decl_spec_result dsf_mutable = 0x1000;
inline constexpr a_decl_spec_result dsf_explicit = 0x2000;
inline constexpr a_decl_spec_result dsf_typename = 0x10000;
// The type was named by a template parameter.
inline constexpr a_decl_spec_result dsf_template_param_type = 0x20000;

// Storage classes; an entity's storage kind uses the same values (3: defined
// without storage class, "defined external").
enum a_storage_class : uint8_t {
    sc_extern = 0,
    sc_static = 1,
    sc_auto = 2,
    sc_unspecified = 3,
    sc_typedef = 4,
    sc_register = 5,
};

enum a_basic_type_kind : uint8_t {
    btk_none = 0,
    btk_void = 1,
    btk_char = 2,
    btk_wchar_t = 3,
    btk_bool = 4,
    btk_int = 5,
    btk_float = 6,
    btk_double = 7,
    btk_type_name = 8,
    btk_class = 9,
    btk_enum = 10,
    btk_typename = 11,
    btk_no_type = 12,
    btk_error = 13,
};

enum a_type_sign : uint8_t { ts_none = 0, ts_signed = 1, ts_unsigned = 2 };
enum a_type_size : uint8_t { tsz_none = 0, tsz_short = 1, tsz_long = 2, tsz_long_long = 3 };

// ---------------------------------------------------------------------------
// What the specifiers give the declared entity

struct decl_specifier_info {
    uint16_t flags;
    // Bit 0: the declaration stands directly under a linkage specification
    // without braces; bit 1: it carries "__extension__".
    uint8_t flag_byte;
    uint32_t object_attributes[4];
    a_type_qualifier_set object_memory;
    // What the location operator and the vendor's declaration pragmas bind
    // to the declaration; the variable and routine declarations copy it.
    a_vector_list* vectors;       // interrupt vectors (routines only)
    a_required_entry* required;   // symbols named by "#pragma required"
    uint64_t data_alignment;      // "#pragma data_alignment"; 0: none
    a_location_record* location;  // "@" or "#pragma location"
    void* segment;                // the segment "#pragma memory" and the like put in force
};

inline constexpr uint8_t dsif_linkage_specification = 0x01;
inline constexpr uint8_t dsif_extension = 0x02;

// Positions of one declaration.
struct decl_position_block {
    a_source_position declaration_position;
    a_source_position storage_class_position;
    a_source_range range_1; // the declarator name
    a_source_range range_2; // the specifiers
    a_source_range range_3; // the declarator
    a_source_range range_4; // a parenthesized initializer
    a_source_position type_specifier_position;
};

// Clears the record: no flags, attributes, memory or placement.
void init_decl_specifier_info(decl_specifier_info* info);

// Where memory-attribute and other declaration diagnostics are placed.
extern a_source_position curr_decl_position;

// ---------------------------------------------------------------------------
// Interfaces

// Reads a declaration-specifier sequence at the current token; TRUE when an
// error was diagnosed. attributes and position may be null.
a_boolean decl_specifiers(a_decl_spec_control control, a_decl_spec_result* result,
                          a_storage_class* storage_class, a_type** type,
                          a_type_qualifier_set* qualifiers, an_attribute** attributes,
                          decl_specifier_info* info, decl_position_block* position);
a_boolean combine_type_specifiers(a_basic_type_kind kind, a_type** type, a_type_sign sign,
                                  a_type_size size);
// At "typename": reads the specifier; keep_last_token leaves the name as the
// current token.
void scan_typename_specifier(a_type** type, a_symbol** symbol, a_boolean keep_last_token,
                             decl_position_block* position);
// Adds memory attribute index to the set (Pz747 or Pz744 when it already
// holds one); returns the new set.
a_type_qualifier_set check_memory_attribute_specifier(unsigned index, a_type_qualifier_set set,
                                                      a_source_position* position);
a_type* innermost_class_being_declared(a_decl_spec_control control);
a_boolean names_constructor_of_class(a_type* class_type);
// Applies the qualifier set of the specifiers to the combined type; FALSE on
// failure.
a_boolean apply_decl_specifier_qualifiers(a_type** type, a_type_qualifier_set* qualifiers,
                                          a_source_position* cv_position,
                                          a_source_position* restrict_position);
// The number a vendor keyword token carries (memory number, type qualifier
// or object attribute number).
unsigned vendor_keyword_number(const identifier_locator* locator, a_token_kind kind);

// ---------------------------------------------------------------------------
// Language-mode switches

// Each switch takes a mode: 0 off, 1 on, 2 back to the command-line default;
// any other value keeps the current value. set_strict_mode returns the value
// it chose.
void set_language_extensions_mode(int mode);
int set_strict_mode(int mode);
void set_migration_preprocessor_mode(int mode);
// The command-line defaults, made current; set once by the parser
// subsystem.
void set_default_extensions_mode(a_boolean value);
void set_default_strict_mode(a_boolean value);
void set_default_migration_preprocessor_mode(a_boolean value);
// The current extensions value.
a_boolean language_extensions_enabled();
// TRUE when the extensions are on, and always in C++.
extern a_boolean extensions_in_effect;
// Flags that follow the extensions switch.
extern a_boolean pp_extensions_enabled;
extern a_boolean number_scanning_extensions;
extern a_boolean initializer_extensions_a;
extern a_boolean initializer_designators_enabled;
extern a_boolean expression_extensions;
extern a_boolean macro_extension_flag;
extern a_boolean literal_extensions;
extern a_boolean anonymous_members_enabled;
extern int keyword_entry_modes[3];
// Follows the strict switch: TRUE in C++, else TRUE when strict mode is off.
extern a_boolean scanner_relaxed_mode;
// The integer kind of the enumerator value limit.
extern an_integer_kind enumerator_limit_int_kind;

void decl_spec_one_time_init();
void language_mode_one_time_init();
void decl_spec_reset();

// GNU built-in routines. Kind 0 is empty; gnu_builtin_last is "last".
inline constexpr int gnu_builtin_last = 122;
extern const char* const builtin_function_kind_names[gnu_builtin_last + 1];
// In GNU C and GNU C++ modes, predeclares the GNU built-in functions.
void predeclare_gnu_builtins_if_enabled();
void enter_gnu_builtin_predeclarations();
// Declares one built-in routine; param_types is null-terminated (at most
// four). Returns the routine's symbol.
a_symbol* declare_gnu_builtin(const char* name, a_type* return_type, a_type* const* param_types,
                              a_boolean variadic);

// ---------------------------------------------------------------------------
// Cached default arguments and template arguments

struct a_cached_default {
    a_cached_default* next;
    void* owner; // the parameter entry the tokens belong to
    token_cache cache;
    uint32_t value;
};

// Caches the tokens of a default (up to a ",", "...", ")", ";", "{" or "}" at
// bracket level 0, and ">" when stop_at_greater) and closes the cache with an
// end-of-source token.
token_cache* cache_template_default_arg_tokens(token_cache* cache, a_boolean stop_at_greater,
                                               a_boolean template_default,
                                               a_boolean instantiation, void* owner);
// Caches the default of owner and appends an entry for it to *list (the
// tokens are dropped when there is no list or owner).
void cache_template_param_default_tokens(void* owner, a_cached_default** list, void* cache_owner,
                                         a_boolean stop_at_greater, a_boolean template_default,
                                         uint32_t value);
a_cached_default* copy_cached_default_list(a_cached_default* list);
void free_cached_default_list(a_cached_default* list);
// Parses the default argument of param from the cached tokens made current
// by the caller; with rest_of_list, the later parameters without a default
// get error defaults.
void scan_cached_default_args(a_param_type* param, a_boolean rest_of_list);
void scan_nontype_template_argument(a_constant* operand);
a_type* scan_type_template_argument();
a_symbol* scan_template_name_argument();
