#pragma once

// Translation units of a compilation and the registry of the globals that
// belong to a unit. Only the registry and the unit fields the IL allocator
// reads exist so far; processing of units comes with the unit machinery.

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"

#include "parser/qor/il_def.h"

#include <cstddef>

struct a_scope;
struct an_orphaned_list_header;
struct a_macro_entry;
struct a_local_entity_list_entry;
struct a_list_pair;
struct a_source_file_entry;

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
    // List tails of the unit's file scope.
    a_scope_list_tails file_scope_tails;
    // Tails of the unit's macro-entry and local-entity lists.
    a_macro_entry* macro_entries_tail;
    a_local_entity_list_entry* local_entity_list_tail;
    // Bases whose derived-type links are dropped at the end of the unit.
    a_list_pair* bases_with_marked_type_links;
    // The unit's primary source file: its name and its source-file entry.
    const char* file_name;
    a_source_file_entry* primary_source_file;
};

extern trans_unit_record* curr_trans_unit;
extern trans_unit_record* primary_trans_unit;

// TRUE while the first translation unit is processed (a per-unit variable).
extern a_boolean is_primary_translation_unit;

// TRUE when a run compiles several translation units at once.
extern a_boolean multiple_trans_units;
// TRUE between the front end's initialisation and its wrap-up.
extern a_boolean in_front_end;
// TRUE after the translation units have been merged.
extern a_boolean trans_units_merged;

// Front-end flags that the unit machinery sets and the IL walks read: keep the
// definitions of class-scope routines, and keep-mark after needed-marking.
extern a_boolean keep_class_scope_definitions_flag;
extern a_boolean keep_marking_after_needed_marking;

// TRUE when two entities of different units correspond.
a_boolean entities_correspond(const void* a, const void* b, an_il_entry_kind kind);
// TRUE when two template argument lists are equivalent (mode bits: 1 allow
// non-instances, 2 partial specialization).
a_boolean equiv_template_arg_lists(a_template_arg* a, a_template_arg* b, int mode);
// Records that a routine or variable instance with template information is
// needed.
void mark_routine_instance_referenced(a_symbol* symbol, int mode_1, int mode_2);
// Unlinks a variable's definition from its correspondence record.
void clear_variable_definition_link(a_variable* variable);

// ---------------------------------------------------------------------------
// Processing translation units. Only the primary unit is processed so far:
// switching between units and further source files come with the unit
// machinery.

// Registers the per-unit globals of the unit machinery.
void trans_unit_one_time_init();
// Before a compilation: no unit, an empty unit stack.
void reset_trans_unit_list();
// Makes the unit current.
void switch_trans_unit(trans_unit_record* unit);
// Processes one translation unit from its initialisation to its end.
void process_translation_unit(const char* file_name, a_boolean is_primary);
