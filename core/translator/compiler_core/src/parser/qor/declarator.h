#pragma once

// Declarators: pointer, reference, pointer-to-member, array and function
// declarators around a (possibly qualified) name, built on the type of the
// declaration specifiers; function declarators with their parameter lists.

#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdint>

struct an_attribute;

// Control word of declarator.
typedef uint32_t a_declarator_control;
inline constexpr a_declarator_control dcc_name = 0x1;
inline constexpr a_declarator_control dcc_abstract_allowed = 0x2;
inline constexpr a_declarator_control dcc_lookup_option_2 = 0x4;
inline constexpr a_declarator_control dcc_old_style_or_initializer = 0x8;
inline constexpr a_declarator_control dcc_member = 0x10;
inline constexpr a_declarator_control dcc_constructor = 0x20;
inline constexpr a_declarator_control dcc_nonconstant_bound = 0x40;
inline constexpr a_declarator_control dcc_lookup_option_80 = 0x80;
inline constexpr a_declarator_control dcc_typedef = 0x100;
inline constexpr a_declarator_control dcc_operator_names_allowed = 0x200;
inline constexpr a_declarator_control dcc_keep_own_class = 0x400;
inline constexpr a_declarator_control dcc_restrict_in_brackets = 0x800;
inline constexpr a_declarator_control dcc_template_args_1000 = 0x1000;
inline constexpr a_declarator_control dcc_template_args_2000 = 0x2000;
inline constexpr a_declarator_control dcc_no_special_checks = 0x10000;
inline constexpr a_declarator_control dcc_no_default_args = 0x20000;
inline constexpr a_declarator_control dcc_accept_element_kinds = 0x40000;

// Result word of declarator.
typedef uint32_t a_declarator_result;
inline constexpr a_declarator_result dcr_paren_initializer = 0x1;
inline constexpr a_declarator_result dcr_name_declared = 0x2;
inline constexpr a_declarator_result dcr_class_qualified = 0x4;
inline constexpr a_declarator_result dcr_constructor = 0x10;
inline constexpr a_declarator_result dcr_destructor = 0x20;
inline constexpr a_declarator_result dcr_attributes = 0x40;

// One parameter of a function declarator.
struct decl_param_entry {
    decl_param_entry* next;
    a_symbol* symbol; // null for an unnamed parameter
    a_type* type;
    a_type* declared_type; // before GNU attributes
    a_source_position position;
    uint8_t storage_class;
    uint8_t byte_1;
    an_attribute* attributes;
    uint32_t word_1;
    a_source_range specifier_range;
    a_source_range declarator_range;
    a_source_range name_range;
    a_source_position identifier_position; // an old-style identifier
};

// A diagnostic held back until the declaration is known to be a definition
// or a declaration.
struct a_deferred_decl_diag {
    a_deferred_decl_diag* next;
    int number;
    a_source_position position;
};

struct decl_parse_state {
    uint32_t scope_info;
    decl_param_entry* params;
    uint32_t word_1;
    a_source_position exception_spec_position;
    a_deferred_decl_diag* deferred_diags;
    int32_t prototype_scope_number;
    void* level_list;
    uint8_t flags;
    uint8_t byte_1;
    uint32_t word_2;
    // Recorded by the declaration parser for a function definition.
    a_boolean is_definition;
    int pack_alignment;
    a_boolean extensions;
    // Default arguments cached for parsing once the class is complete.
    a_cached_default* cached_defaults;
};

inline constexpr uint8_t dpsf_unnamed_param = 0x01;
inline constexpr uint8_t dpsf_deferred_errors = 0x04;
inline constexpr uint8_t dpsf_default_arg = 0x40;
inline constexpr uint8_t dpsf_kept = 0x80;

// Routine-type supplement flags set by the function declarator (flags3).
inline constexpr uint8_t rtf3_constructor = 0x40;
inline constexpr uint8_t rtf3_destructor = 0x80;
// Parameter flag: a default argument was given.
inline constexpr uint8_t pf_has_default = 0x08;

// Deepest nesting of parenthesized declarators and longest chain of derived
// types in one declarator; past it the compilation stops (Pz143).
inline constexpr int max_declarator_depth = 1000;
// Deepest nesting of declarators inside parameter lists.
inline constexpr int max_nested_declarators = 200;

a_type* declarator(a_declarator_control control, a_declarator_result* result, a_type* base_type,
                   a_type* class_type, identifier_locator* locator, a_type** declared_type,
                   a_type** innermost_type, decl_parse_state* parse_state,
                   decl_position_block* position, an_attribute** attributes);

// At the token after "(": reads the parameter list and what follows it; makes
// the routine type (its return type is set by the caller).
void function_declarator(a_type** type, decl_parse_state* parse_state,
                         identifier_locator* locator, a_type* class_type, a_boolean is_member,
                         a_boolean is_constructor, a_boolean is_destructor,
                         a_boolean no_default_args, a_boolean no_exception_spec,
                         a_boolean is_typedef, a_boolean keep_own_class,
                         decl_position_block* position);

// TRUE when the tokens after the current "(" begin a parameter list.
a_boolean parens_begin_parameter_list();
// FALSE (after Pz643 or Pz644) when "restrict" may not qualify the type.
a_boolean check_restrict_allowed(a_type* type, a_source_position* position);
// Reads "const", "volatile", "restrict" and the vendor qualifiers.
a_type_qualifier_set scan_cv_qualifier_seq(a_boolean vendor_only);
// The type T derived with the step (for an array or routine step, the entry
// that waits for its element or return type); reports what may not be
// derived and gives the error type then.
a_type* derive_type(a_type* base, uint8_t kind, a_type_qualifier_set qualifiers,
                    a_type* class_or_entry, a_source_position* position,
                    a_boolean accept_element_kinds);

// Parameter records and declarator states.
void init_decl_parse_state(decl_parse_state* state);
decl_param_entry* alloc_param_record();
void free_decl_parse_state_list(decl_param_entry* list);
void add_deferred_decl_diag(decl_parse_state* state, int number, a_source_position* position);
void issue_deferred_decl_diagnostics(decl_parse_state* state);

void declarator_one_time_init();
