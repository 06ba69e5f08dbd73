#pragma once

// Translation units of a compilation and the registry of the globals that
// belong to a unit. Only the registry and the unit fields the IL allocator
// reads exist so far; processing of units comes with the unit machinery.

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>

struct a_scope;
struct an_orphaned_list_header;

// One registered per-unit global, in registration order.
struct trans_unit_variable_entry {
    trans_unit_variable_entry* next;
    void* address;
    size_t size;
    size_t position;      // offset of the variable's copy in a unit's saved block
    size_t tracked_field; // offsetof a pointer field of trans_unit_record, or 0
};

extern trans_unit_variable_entry* trans_unit_variable_list;
extern trans_unit_variable_entry* trans_unit_variable_list_tail;
extern size_t trans_unit_saved_block_size;
extern a_boolean trans_unit_registration_closed;

// Registers a global whose value is saved and restored when the current unit
// changes.
void f_register_trans_unit_variable(void* address, size_t size, size_t tracked_field);

struct trans_unit_record {
    trans_unit_record* next; // next unit, in order of creation
    a_scope* file_scope;
    // The unit's copy of the orphaned-entry lists (tracked field).
    an_orphaned_list_header* orphaned_il_entries;
    a_memory_region file_scope_region;
};

extern trans_unit_record* curr_trans_unit;
extern trans_unit_record* primary_trans_unit;

// TRUE while the first translation unit is processed (a per-unit variable).
extern a_boolean is_primary_translation_unit;
