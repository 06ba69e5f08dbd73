#pragma once

// Recording the uses and declarations of symbols: referenced and address-taken
// marks, the declaration and definition positions, sequence numbers, and the
// diagnostics that come from uses (used before set, deprecated entities,
// inaccessible implicitly used special members).

#include "parser/qor/fe_common.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdint>

// Reference kinds.
inline constexpr uint32_t rk_declaration = 0x0001;
inline constexpr uint32_t rk_definition = 0x0002;
inline constexpr uint32_t rk_reference = 0x0004;
inline constexpr uint32_t rk_value_used = 0x0008;
inline constexpr uint32_t rk_modified = 0x0010;
inline constexpr uint32_t rk_address_taken = 0x0020;
inline constexpr uint32_t rk_used_and_modified = 0x0040;
inline constexpr uint32_t rk_implicit_special = 0x0080;
inline constexpr uint32_t rk_keep_first_definition = 0x0200;
inline constexpr uint32_t rk_used_and_modified_2 = 0x2000;
inline constexpr uint32_t rk_no_instance_request = 0x4000;

// Off while the increment expression of a for statement is scanned.
extern a_boolean used_before_set_check_enabled;

void record_symbol_reference(uint32_t kinds, a_symbol* symbol, a_source_position position,
                             a_boolean counts_as_use);
void record_checked_symbol_reference(a_symbol* symbol, a_source_position position,
                                     a_type* object_type, a_boolean virtual_call, a_boolean use,
                                     a_boolean instance);
a_boolean record_reference_to_class_member_routine(a_type* class_type, a_source_position position);
void mark_variable_referenced(a_symbol* symbol);
void record_symbol_declaration(uint32_t kinds, a_symbol* symbol, a_source_position position,
                               a_boolean redefinition);
void record_symbol_list_declarations(a_symbol* list);
