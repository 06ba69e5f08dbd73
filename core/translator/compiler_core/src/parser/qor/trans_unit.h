#pragma once

// Translation units of a compilation: the registry of the globals that belong
// to a unit, the unit records with the saving and restoring of those globals
// when the current unit changes, the stack of units, and the processing of a
// unit from its start to its wrap-up (and of the further source files of a
// multi-file run).

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"

#include "parser/qor/il_def.h"

#include <cstddef>
#include <new>
#include <type_traits>

struct a_scope;
struct an_orphaned_list_header;
struct a_macro_entry;
struct a_local_entity_list_entry;
struct a_list_pair;
struct a_source_file_entry;

// How a registered global is copied into and out of a unit's saved block.
using a_unit_value_copier = void (*)(void* to, const void* from, size_t size);
using a_unit_slot_initializer = void (*)(void* slot);

// One registered per-unit global, in registration order.
struct trans_unit_variable_entry {
    trans_unit_variable_entry* next;
    void* address;
    size_t size;
    size_t position;                 // offset of the variable's copy in a unit's saved block
    size_t tracked_field;            // offsetof a pointer field of trans_unit_record, or 0
    a_unit_value_copier copy;        // saving and restoring
    a_unit_slot_initializer prepare; // makes the copy's slot in a new block
};

extern trans_unit_variable_entry* trans_unit_variable_list;
extern trans_unit_variable_entry* trans_unit_variable_list_tail;
extern size_t trans_unit_saved_block_size;
extern a_boolean trans_unit_registration_closed;

void register_trans_unit_variable_entry(void* address, size_t size, size_t tracked_field,
                                        a_unit_value_copier copy, a_unit_slot_initializer prepare);

namespace trans_unit_detail {

void copy_bytes(void* to, const void* from, size_t size);

template <typename T> void copy_object(void* to, const void* from, size_t) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
}

template <typename T> void construct_object(void* slot) {
    ::new (slot) T();
}

} // namespace trans_unit_detail

// Registers a global whose value is saved and restored when the current unit
// changes. Values that may be copied bytewise are; any other type is copied
// with its own assignment into a slot constructed for it.
template <typename T>
void f_register_trans_unit_variable(T* address, size_t size, size_t tracked_field) {
    static_assert(alignof(T) <= 8, "a per-unit global with a larger alignment");
    if constexpr (std::is_trivially_copyable_v<T>) {
        register_trans_unit_variable_entry(address, size, tracked_field,
                                           &trans_unit_detail::copy_bytes, nullptr);
    } else {
        static_assert(!std::is_array_v<T>, "register the elements of a non-trivial array");
        register_trans_unit_variable_entry(address, sizeof(T), tracked_field,
                                           &trans_unit_detail::copy_object<T>,
                                           &trans_unit_detail::construct_object<T>);
    }
}

// A translation unit. Allocated in the permanent region and never freed.
struct trans_unit_record {
    trans_unit_record* next; // next unit, in order of creation
    a_scope* file_scope;
    // The unit's values of the registered globals (while it is not current).
    char* saved_variables;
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
    uint8_t from_command_line;
    // Set while template instances of the unit wait to be made.
    uint8_t instantiations_pending;
};

// One entry of the unit stack.
struct trans_unit_stack_entry {
    trans_unit_stack_entry* previous;
    trans_unit_record* unit;
};

extern trans_unit_record* curr_trans_unit;
extern trans_unit_record* primary_trans_unit;
extern trans_unit_record* last_trans_unit;
extern trans_unit_stack_entry* trans_unit_stack_top;
// Stack entries whose unit is not the primary unit (operator lookup in
// associated scopes reads it).
extern int non_primary_trans_unit_stack_count;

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
// Records that a routine or variable instance with template information is
// needed.
void mark_routine_instance_referenced(a_symbol* symbol, int mode_1, int mode_2);
// Unlinks a variable's definition from its correspondence record.
void clear_variable_definition_link(a_variable* variable);

// ---------------------------------------------------------------------------
// Units

// Registers the per-unit globals of the unit machinery.
void trans_unit_one_time_init();
// Before a compilation: no unit, an empty unit stack.
void reset_trans_unit_list();
// Closes the registration and makes a unit record.
trans_unit_record* alloc_trans_unit_record();
// The further unit whose file-scope region holds the entry, or null.
trans_unit_record* secondary_unit_holding(const void* entry);
// Makes the unit current (saving the current one and restoring it).
void switch_trans_unit(trans_unit_record* unit);
void push_trans_unit(trans_unit_record* unit);
void pop_trans_unit();
// Pushes the unit of the symbol when it is not the current one; TRUE when it
// did (the caller pops).
a_boolean push_trans_unit_of_symbol(a_symbol* symbol);
// TRUE while a multi-file run parses its newest unit. Each unit puts its
// extern symbols at the head of a name's list of other symbols, and units are
// parsed one after the other, so the current unit's symbols then all lie
// before the first extern symbol of an earlier unit.
a_boolean parsing_newest_of_several_trans_units();
// The further source files of a multi-file run (the primary name is the
// element before names[0]).
// Frees the heap block that a registered pointer global holds in the saved
// values of every unit but live_unit (whose value is the live global), at the
// end of the compilation.
void free_saved_unit_heap_blocks(void* address, trans_unit_record* live_unit);
void set_further_source_files(const char** names, int count);
// Pz1104 for every pair of source file names (the primary first) that denote
// one file, naming the earlier one.
void check_duplicate_source_file_names();
// Processes one translation unit from its initialisation to its end; the
// primary unit then processes the further source files.
void process_translation_unit(const char* file_name, a_boolean is_primary);
