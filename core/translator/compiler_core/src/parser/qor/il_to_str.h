#pragma once

// IL to text: types in declarator syntax, constants, dynamic initializations,
// expressions in outline and qualified names, written as C or C++ source text.
// The text is never built in one string: every piece goes to the output
// routine of the caller's control block, in order.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct an_output_control_block {
    // Receives each piece of text, in order.
    void (*output_text)(const char* text, an_output_control_block* block);
    // Text a compiler accepts (the scanner's generated source).
    uint8_t compilable_output;
    // Never a typedef name: always the underlying type.
    uint8_t expand_typedefs;
    // The underlying type instead of a typedef declared in a block.
    uint8_t expand_local_typedefs;
    // "_Bool" instead of "bool".
    uint8_t c_bool_spelling;
    // Qualifiers of pointed-to types as stored, not relative to the default
    // memory of the pointer.
    uint8_t keep_pointee_memory_attributes;
    // Template argument lists also when they were not written explicitly.
    uint8_t show_all_template_args;
    // Parameter lists of routine types in their lowered form.
    uint8_t print_lowered_params;
    // A typedef's name without comparing it with the underlying type.
    uint8_t always_typedef_names;
    // The caller's own data, for its output routine.
    void* output_data;
};

// Clears the block: every field zero or null except expand_typedefs, which
// takes the front end's setting.
void init_output_control_block(an_output_control_block* block);

// Name kinds of form_name and form_unqualified_name: the IL entry kinds of
// the entity (2 constant, 6 type, 7 variable, 8 field, 11 routine, 12 label),
// and two kinds for template parameters.
inline constexpr int nk_template_param = 50;          // named by itself
inline constexpr int nk_template_param_argument = 55; // replaced by its argument

// Marks of the IL records that the text depends on.
inline constexpr uint8_t pmf_reverse_path = 0x01;    // ptr_to_member.member_flags: toward the base
inline constexpr uint8_t tpcf_unqualified = 0x01;    // template_param.byte_1: name unqualified
inline constexpr uint8_t taf_not_explicit = 0x08;    // a_template_arg::flags: deduced or default
inline constexpr uint8_t taf_array_bound = 0x10;     // a_template_arg::flags: value in word_1
inline constexpr uint8_t ctf2_template_own_class = 0x20; // class_flags2: a class template's class
inline constexpr uint8_t ctf2_no_template_args = 0x40;   // class_flags2: arguments not shown

// Types.
void form_type(a_type* type, an_output_control_block* block);
void form_type_first_part(a_type* type, a_boolean need_paren, a_boolean trailing_space,
                          a_type_qualifier_set extra_qualifiers, an_output_control_block* block);
void form_type_second_part(a_type* type, a_boolean need_paren, an_output_control_block* block);
void form_type_specifier(an_output_control_block* block, a_type* type);
// Returns TRUE when any qualifier was printed.
a_boolean form_type_qualifiers(a_type_qualifier_set qualifiers, a_boolean trailing_space,
                               an_output_control_block* block);
void form_param_list(a_type* routine_type, an_output_control_block* block);
void form_array_bound(a_type* array_type, an_output_control_block* block);
void form_int_type_name(a_type* integer_type, an_output_control_block* block);
const char* integer_kind_name(int kind);
void form_float_kind_name(int kind, an_output_control_block* block);
const char* float_kind_name(int kind);
void form_tag_kind(a_type_kind kind, an_output_control_block* block);
void form_tagged_type_name(an_output_control_block* block, a_type* type);

// Constants.
void form_constant(a_constant* constant, a_boolean need_paren, an_output_control_block* block);
void form_integer_constant(a_constant* constant, a_boolean no_cast, a_boolean need_paren,
                           an_output_control_block* block);
void form_float_constant(a_float_kind kind, an_output_control_block* block,
                         const an_internal_float_value* value);
// One character of a literal; returns the number of characters printed.
int form_char_escape(uint64_t character, an_output_control_block* block);
void form_hex_escape(uint64_t value, an_output_control_block* block);
void form_string_literal_text(a_constant* constant, an_output_control_block* block);
void form_address_constant(a_constant* constant, a_boolean is_deref, a_boolean need_paren,
                           an_output_control_block* block);
void form_ptr_to_member_constant(a_constant* constant, a_boolean not_compilable,
                                 a_boolean need_paren, an_output_control_block* block);
void form_uuidof(a_type* type, an_output_control_block* block);
void form_dereferenced_constant(a_constant* constant, a_boolean need_paren,
                                an_output_control_block* block);
void form_dynamic_init(an_output_control_block* block, a_dynamic_init* init);
void form_dynamic_init_constant(an_output_control_block* block, a_constant* constant);

// Expressions in outline.
void form_expression(an_expr_node* expr, an_output_control_block* block);

// Names.
void form_name(void* entity, int name_kind, an_output_control_block* block);
void form_unqualified_name(void* entity, int name_kind, an_output_control_block* block);
void form_class_qualifier(a_type* class_type, an_output_control_block* block);
void form_scope_qualifier(void* entity, an_output_control_block* block);
void form_parent_qualifier(a_boolean is_class, void* parent, an_output_control_block* block);
void form_conversion_function_name(a_routine* routine, an_output_control_block* block);

// Template arguments.
void form_template_arg_list(a_template_arg* args, an_output_control_block* block);
void form_template_arg(a_template_arg* arg, an_output_control_block* block);
void form_template_param_constant_name(void* entity, an_output_control_block* block);

// "__segment_begin", "__segment_end", "__segment_size" for the segment
// operator kinds 0 to 2.
const char* vyr_segment_operator_string(int kind);
