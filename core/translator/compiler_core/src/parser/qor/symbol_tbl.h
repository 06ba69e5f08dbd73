#pragma once

// Symbol-table entries. Only the fields the IL code reads exist so far; the
// symbol table itself (entering, lookup, scopes of names) comes with the
// symbol-table code.

#include "parser/qor/fe_common.h"

#include <cstdint>

struct a_constant;
struct a_type;
struct a_variable;
struct a_routine;
struct a_namespace;
struct a_scope_list_tails;
struct trans_unit_record;

// Symbol kinds the IL code tells apart.
inline constexpr uint8_t sk_constant_symbol = 2;
inline constexpr uint8_t sk_variable_symbol = 7;
inline constexpr uint8_t sk_routine_symbol = 10;
inline constexpr uint8_t sk_member_function_symbol = 11;

struct a_symbol {
    uint8_t kind;
    union {
        void* entity;
        a_constant* constant;
        a_type* type;
        a_variable* variable;
        a_routine* routine;
        a_namespace* namespace_entry;
    } variant;
    // The list tails of a namespace's IL scope (namespace symbols).
    a_scope_list_tails* list_tails;
    // The translation unit that owns the symbol (null: the primary unit).
    trans_unit_record* trans_unit;
};
