#pragma once

// GNU attributes: "__attribute__((...))" lists scanned into attribute
// records, and their application to types, typedefs, variables, fields,
// parameters, routines, labels and using-directives. Alias attributes are
// resolved when the scope ends.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_symbol;
struct decl_param_entry;

enum an_attribute_kind : uint8_t {
    atk_error = 0,
    atk_mode = 1,
    atk_aligned = 2,
    atk_packed = 3,
    atk_unused = 4,
    atk_used = 5,
    atk_deprecated = 6,
    atk_constructor = 7,
    atk_destructor = 8,
    atk_noreturn = 9,
    atk_volatile = 10,
    atk_pure = 11,
    atk_const = 12,
    atk_weak = 13,
    atk_section = 14,
    atk_alias = 15,
    atk_malloc = 16,
    atk_nocommon = 17,
    atk_transparent_union = 18,
    atk_format = 19,
    atk_format_arg = 20,
    atk_no_instrument_function = 21,
    atk_no_check_memory_usage = 22,
    atk_strong = 23,
    atk_last = 24,
};
extern const char* attribute_kind_names[atk_last + 1];

enum a_type_mode_kind : uint8_t {
    tmk_error = 0,
    tmk_qi = 1,
    tmk_hi = 2,
    tmk_si = 3,
    tmk_di = 4,
    tmk_ti = 5,
    tmk_sf = 6,
    tmk_df = 7,
    tmk_xf = 8,
    tmk_tf = 9,
    tmk_last = 10,
};
extern const char* type_mode_kind_names[tmk_last + 1];

enum a_format_attribute_kind : uint8_t {
    fak_none = 0,
    fak_printf = 1,
    fak_scanf = 2,
    fak_strftime = 3,
    fak_last = 4,
};
extern const char* format_attribute_kind_names[fak_last + 1];

struct an_attribute {
    an_attribute* next;
    an_attribute_kind kind;
    a_source_position position;
    // The mode kind, the alignment, the format kind or the format_arg index.
    uint32_t argument;
    const char* string; // section and alias
    int32_t format_string_index;
    int32_t first_to_check;
};

an_attribute* scan_gnu_attributes(uint32_t* marker, a_source_position* position);
an_attribute* alloc_attribute(an_attribute_kind kind, a_source_position position);
an_attribute* copy_attribute_list(an_attribute* list);
void free_attribute_list(an_attribute* list);
an_attribute** attribute_list_tail(an_attribute** head);

// Application.
a_type* apply_type_attributes(an_attribute* list, a_type* type);
void apply_attributes_to_type(an_attribute* list, a_type* type, a_boolean in_typedef);
a_type* make_attributed_type(a_type* type, an_attribute* list, a_boolean in_typedef);
a_type* extract_mode_attributes(a_type* type, an_attribute** list);
a_type* apply_mode_to_type(a_type* type, a_type_mode_kind mode, a_source_position* position);
void apply_attributes_to_typedef(an_attribute* list, a_type* typedef_type, a_boolean reuse);
void apply_attributes_to_entity(an_attribute* list, a_variable* variable);
void apply_field_attributes(an_attribute* list, a_field* field);
// An aligned attribute among the specifiers of a member declaration raises
// the alignment of each field it declares (GNU modes).
void apply_specifier_alignment(an_attribute* list, a_field* field);
void apply_routine_attributes(an_attribute* list, a_routine* routine);
void apply_statement_attributes(an_attribute* list, a_label* label);
void apply_using_directive_attributes(an_attribute* list, a_using_declaration* directive,
                                      a_namespace* nominated);
void check_param_attributes(a_symbol* symbol, an_attribute* list);
void check_param_list_attributes(decl_param_entry* list);
void process_pending_attributes_at_scope_end();
// Merges the routine-type attributes of other into the composite type;
// returns the (possibly new) composite.
a_type* merge_routine_type_flags(a_type* composite, a_type* other);

// Marks the attributes leave on routine types (a_routine_type_supplement's
// byte_2; the format string or format_arg index is in value_1).
inline constexpr uint8_t rtb_noreturn = 0x01;
inline constexpr uint8_t rtb_const = 0x02;
inline constexpr uint8_t rtb_format_kind = 0x0C; // 1 printf, 2 scanf, 3 format_arg
inline constexpr int rtb_format_kind_shift = 2;
a_boolean routine_type_is_noreturn(a_type* routine_type);

// The marks a type carries for its attributes: an attributed copy (a_type
// flags) and the unused mark (flags2).
inline constexpr uint8_t tf_attributed_copy = 0x80;

// What GNU attributes record on variables and routines.
struct a_gnu_entity_attributes {
    uint8_t alignment; // 0: none given
    uint8_t flags;     // gaf_ below
    const char* section;
    const char* alias_name;
    void* alias_target; // the a_variable or a_routine aliased
};
inline constexpr uint8_t gaf_weak = 0x01;
inline constexpr uint8_t gaf_nocommon = 0x02;
inline constexpr uint8_t gaf_pure = 0x04;
inline constexpr uint8_t gaf_malloc = 0x08;
inline constexpr uint8_t gaf_no_instrument_function = 0x10;
inline constexpr uint8_t gaf_no_check_memory_usage = 0x20;
inline constexpr uint8_t gaf_constructor = 0x40;
inline constexpr uint8_t gaf_destructor = 0x80;
// The record of the entity (null when it has none and create is FALSE).
a_gnu_entity_attributes* variable_gnu_attributes(a_variable* variable, a_boolean create);
a_gnu_entity_attributes* routine_gnu_attributes(a_routine* routine, a_boolean create);

void attribute_one_time_init();
void attribute_reset();
