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
// A new-type-id: pointer operators and array bounds only, so that a "("
// after it starts the new-initializer.
inline constexpr a_declarator_control dcc_new_type_id = 0x80000;

// Result word of declarator.
typedef uint32_t a_declarator_result;
inline constexpr a_declarator_result dcr_paren_initializer = 0x1;
inline constexpr a_declarator_result dcr_name_declared = 0x2;
inline constexpr a_declarator_result dcr_class_qualified = 0x4;
inline constexpr a_declarator_result dcr_constructor = 0x10;
inline constexpr a_declarator_result dcr_destructor = 0x20;
inline constexpr a_declarator_result dcr_attributes = 0x40;

// Parameter records (decl_param_entry) and declarator states
// (decl_parse_state) are the symbol table's small records; these name the
// words the declarations keep in them.
inline a_type*& param_declared_type(decl_param_entry* entry) {
    return *reinterpret_cast<a_type**>(&entry->word_1);
}
inline uint8_t& param_storage_class(decl_param_entry* entry) {
    return entry->kind;
}
inline a_source_range param_range(const decl_param_entry* entry, int index) {
    return a_source_range{entry->positions[2 * index], entry->positions[2 * index + 1]};
}
inline void set_param_range(decl_param_entry* entry, int index, a_source_range range) {
    entry->positions[2 * index] = range.start;
    entry->positions[2 * index + 1] = range.end;
}
// Range indexes of a parameter record: specifiers, declarator, name; then
// the position of an old-style identifier.
inline constexpr int param_specifier_range = 0;
inline constexpr int param_declarator_range = 1;
inline constexpr int param_name_range = 2;
inline a_source_position& param_identifier_position(decl_param_entry* entry) {
    return entry->positions[6];
}

inline a_source_position& exception_spec_position(decl_parse_state* state) {
    return state->position;
}
inline int32_t& prototype_scope_number(decl_parse_state* state) {
    return state->value_1;
}
// The symbols the prototype scope held (linked through their next-in-scope
// link), taken before the scope is popped.
inline a_symbol*& prototype_symbols(decl_parse_state* state) {
    return *reinterpret_cast<a_symbol**>(&state->pointer_1);
}
// byte_1 of a declarator state: a function definition, and the extensions
// mode at its declaration; word_3: the pack alignment at the declaration.
inline constexpr uint8_t dpsb_definition = 0x01;
inline constexpr uint8_t dpsb_extensions = 0x02;
// Default arguments cached for parsing once the class is complete.
inline a_cached_default*& cached_defaults(decl_parse_state* state) {
    return *reinterpret_cast<a_cached_default**>(&state->word_2);
}

inline constexpr uint8_t dpsf_unnamed_param = 0x01;
// The function type of a definition came from a typedef: no parameters are
// declared.
inline constexpr uint8_t dpsf_typedef_type = 0x02;
inline constexpr uint8_t dpsf_default_arg = 0x40;
inline constexpr uint8_t dpsf_kept = 0x80;

// Routine-type supplement flags set by the function declarator (flags3).
inline constexpr uint8_t rtf3_constructor = 0x40;
inline constexpr uint8_t rtf3_destructor = 0x80;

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

void declarator_one_time_init();
