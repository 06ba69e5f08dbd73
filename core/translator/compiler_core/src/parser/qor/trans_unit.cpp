// Translation units: the registry of per-unit globals, unit records and
// switching between them, the unit stack, and the processing of one unit
// and of the further source files of a multi-file run.

#include "parser/qor/trans_unit.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/preproc.h"
#include "parser/qor/symbol_tbl.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

// ===========================================================================
// The registry
// ===========================================================================

trans_unit_variable_entry* trans_unit_variable_list = nullptr;
trans_unit_variable_entry* trans_unit_variable_list_tail = nullptr;
// Running total of the rounded sizes: it gives the next entry its position and, once registration
// has closed, the size of the saved block that every new unit gets.
size_t trans_unit_saved_block_size = 0;
// Set by the first alloc_trans_unit_record. An entry added afterwards would have a position past
// the end of the blocks already allocated.
a_boolean trans_unit_registration_closed = FALSE;

void trans_unit_detail::copy_bytes(void* to, const void* from, size_t size) {
    std::memcpy(to, from, size);
}

// Appends the entry at the tail, so the list keeps registration order and the positions rise along
// it. Saving, restoring and preparing all walk this one list and find a unit's copy at
// saved_variables plus position.
void register_trans_unit_variable_entry(void* address, size_t size, size_t tracked_field,
                                        a_unit_value_copier copy, a_unit_slot_initializer prepare) {
    if (trans_unit_registration_closed)
        assertion_failed(__FILE__, __LINE__,
                         "f_register_trans_unit_variable:", "registration too late");
    if (address == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "f_register_trans_unit_variable:", "NULL variable pointer");
    // Registration runs before the memory regions exist: the entries live on
    // the heap for the whole run.
    auto* entry =
        static_cast<trans_unit_variable_entry*>(checked_malloc(sizeof(trans_unit_variable_entry)));
    entry->next = nullptr;
    entry->address = address;
    entry->size = size;
    entry->position = trans_unit_saved_block_size;
    entry->tracked_field = tracked_field;
    entry->copy = copy;
    entry->prepare = prepare;
    // Rounding up to a multiple of 8 keeps the positions aligned for any type the header's
    // template admits. Sizes 1, 8 and 12 take 8, 8 and 16 bytes, so the positions are 0, 8 and 16
    // and the total becomes 32.
    trans_unit_saved_block_size += (size + 7) & ~size_t(7);
    if (trans_unit_variable_list_tail)
        trans_unit_variable_list_tail->next = entry;
    else
        trans_unit_variable_list = entry;
    trans_unit_variable_list_tail = entry;
}

a_boolean multiple_trans_units = FALSE;
a_boolean in_front_end = FALSE;
a_boolean trans_units_merged = FALSE;
a_boolean keep_class_scope_definitions_flag = FALSE;
a_boolean keep_marking_after_needed_marking = FALSE;

// Correspondence between units comes with the unit machinery; until then
// entities of different units never correspond.
a_boolean entities_correspond(const void* a, const void* b, an_il_entry_kind) {
    // Both pointers are read as a_source_corresp below, so an entity passed here must begin with
    // that header. Two distinct entities without a record do not correspond, although their null
    // pointers are equal.
    if (a == b)
        return TRUE;
    auto* ha = static_cast<const a_source_corresp*>(a);
    auto* hb = static_cast<const a_source_corresp*>(b);
    return ha->corresp != nullptr && ha->corresp == hb->corresp;
}

void clear_variable_definition_link(a_variable*) {
    // Definitions are linked to correspondence records only in multi-unit
    // runs, which come with the unit machinery.
}

// ===========================================================================
// Units
// ===========================================================================

trans_unit_record* curr_trans_unit = nullptr;
trans_unit_record* primary_trans_unit = nullptr;
trans_unit_record* last_trans_unit = nullptr;
trans_unit_stack_entry* trans_unit_stack_top = nullptr;
int non_primary_trans_unit_stack_count = 0;
a_boolean is_primary_translation_unit = TRUE;

namespace {

// Stack entries given back by pop_trans_unit.
trans_unit_stack_entry* free_stack_entries = nullptr;

// Set for no unit of this compiler (a unit made from an exported template
// would set it).
a_boolean unit_from_export = FALSE;

// Turns a byte offset into a reference to that pointer field of the record. Offset 0 can mean "no
// tracked field" because the record starts with next, which is a list link and not a tracked
// value.
void*& tracked_field_of(trans_unit_record* unit, size_t field) {
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(unit) + field);
}

// The visibility marks of the scope stack follow the unit: cleared when it is
// switched away, set again when it comes back.
void unmark_scope_stack_of_trans_unit() {
    if (curr_scope_depth < 0 || scope_stack == nullptr)
        return;
    update_scope_symbol_depth_marks(curr_scope_depth, FALSE, 0);
    // Walks from the innermost entry out to the nearest file-scope entry and stops there, so
    // entries below that one keep their marks. A depth of -1 marks a scope as not being on the
    // stack.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        a_scope* scope = scope_stack[depth].assoc_scope;
        if (scope != nullptr)
            scope->scope_stack_depth = -1;
        if (scope_stack[depth].kind == ssk_file)
            break;
    }
}

// Counterpart of the unmarking: it runs after the globals have been copied back, so the depths it
// writes come from scope_stack and curr_scope_depth as they stand after the restore.
void remark_scope_stack_of_trans_unit() {
    if (curr_scope_depth < 0 || scope_stack == nullptr)
        return;
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        a_scope* scope = scope_stack[depth].assoc_scope;
        if (scope != nullptr)
            scope->scope_stack_depth = depth;
        if (scope_stack[depth].kind == ssk_file)
            break;
    }
    // Without an instantiation scope the limit passed on is 0, the same value that the unmarking
    // uses.
    int limit = instantiation_scope_depth >= 0 ? curr_instantiation_scope_value() : 0;
    update_scope_symbol_depth_marks(curr_scope_depth, TRUE, limit);
}

// Copies every registered global into the unit's block. The unmarking comes last and changes the
// scopes and symbols themselves, which is why the restore has to set the marks again.
void save_trans_unit_variables(trans_unit_record* unit) {
    for (trans_unit_variable_entry* entry = trans_unit_variable_list; entry != nullptr;
         entry = entry->next) {
        void* slot = unit->saved_variables + entry->position;
        entry->copy(slot, entry->address, entry->size);
        // A tracked field points to wherever the unit's value currently is: the slot in its block
        // after a save, the global itself after a restore. Code holding a unit record can thus
        // reach the value without switching units.
        if (entry->tracked_field != 0)
            tracked_field_of(unit, entry->tracked_field) = slot;
    }
    unmark_scope_stack_of_trans_unit();
}

void restore_trans_unit_variables(trans_unit_record* unit) {
    for (trans_unit_variable_entry* entry = trans_unit_variable_list; entry != nullptr;
         entry = entry->next) {
        entry->copy(entry->address, unit->saved_variables + entry->position, entry->size);
        if (entry->tracked_field != 0)
            tracked_field_of(unit, entry->tracked_field) = entry->address;
    }
    remark_scope_stack_of_trans_unit();
}

// Makes unit current: the current unit's globals are saved and unit's
// restored.
void change_current_unit(trans_unit_record* unit, const char* routine) {
    // The unit's values are already in the globals, so there is nothing to copy.
    if (unit == curr_trans_unit)
        return;
    if (curr_trans_unit == nullptr)
        assertion_failed(__FILE__, __LINE__, routine, "no current translation unit");
    // The save must come before the restore: both use the same globals, and restoring first would
    // overwrite the outgoing unit's latest values.
    save_trans_unit_variables(curr_trans_unit);
    curr_trans_unit = unit;
    restore_trans_unit_variables(unit);
}

} // namespace

// Has to run before the first unit record is allocated, since that closes the registration.
void trans_unit_one_time_init() {
    f_register_trans_unit_variable(&is_primary_translation_unit, sizeof is_primary_translation_unit,
                                   0);
    f_register_trans_unit_variable(&primary_source_file_name, sizeof primary_source_file_name, 0);
    f_register_trans_unit_variable(&unit_from_export, sizeof unit_from_export, 0);
    // Each unit has a main routine of its own; the merge keeps one.
    f_register_trans_unit_variable(&main_routine, sizeof main_routine, 0);
}

namespace {

// The blocks of the further units' file-scope regions by their first byte,
// and for each of those regions the newest block indexed so far. A block
// stays with its region until the regions are released, and new blocks go
// to the head of the region's list, so the index only grows.
struct a_block_owner {
    const a_memory_block* block;
    trans_unit_record* unit;
};
// Ordered by start address, so the block that may hold an address is the one with the greatest
// start not above it.
std::map<uintptr_t, a_block_owner> secondary_block_index;
// Element i belongs to the i-th unit after the primary one. Units are appended to the list in
// order of creation, which keeps the two in step.
std::vector<std::pair<trans_unit_record*, const a_memory_block*>> indexed_heads;

// upper_bound finds the first block starting after the address, and the step back gives the
// candidate. With blocks at 0x1000 (filled to 0x1800) and 0x3000, address 0x1400 is in the first,
// while 0x2000 is past its fill and yields null. The fill is read from the block at each lookup,
// so entries allocated after the indexing are found too.
const a_block_owner* owner_in_index(uintptr_t at) {
    auto found = secondary_block_index.upper_bound(at);
    if (found == secondary_block_index.begin())
        return nullptr;
    --found;
    const a_memory_block* block = found->second.block;
    if (at < reinterpret_cast<uintptr_t>(block->start) ||
        at >= reinterpret_cast<uintptr_t>(block->fill))
        return nullptr;
    return &found->second;
}

void index_new_secondary_blocks() {
    size_t i = 0;
    // Starts behind the primary unit, whose blocks are therefore not indexed by this walk.
    for (trans_unit_record* unit = primary_trans_unit != nullptr ? primary_trans_unit->next
                                                                 : nullptr;
         unit != nullptr; unit = unit->next, ++i) {
        if (i == indexed_heads.size())
            indexed_heads.emplace_back(unit, nullptr);
        a_memory_region region = unit->file_scope_region;
        if (region < 0 || region > highest_region || region >= region_table_size)
            continue;
        const a_memory_block* head = region_block_lists[region];
        // Stops at the head seen last time. If the list is now C, B, A and B was the recorded
        // head, just C is added.
        for (const a_memory_block* block = head;
             block != nullptr && block != indexed_heads[i].second; block = block->next)
            secondary_block_index.insert_or_assign(reinterpret_cast<uintptr_t>(block->start),
                                                   a_block_owner{block, unit});
        indexed_heads[i].second = head;
    }
}

} // namespace

// A miss may mean that the region has grown since the last indexing, so the index is brought up to
// date and asked once more. A second miss means that no further unit's file-scope region holds the
// address, and the result is null.
trans_unit_record* secondary_unit_holding(const void* entry) {
    if (primary_trans_unit == nullptr)
        return nullptr;
    uintptr_t at = reinterpret_cast<uintptr_t>(entry);
    const a_block_owner* owner = owner_in_index(at);
    if (owner == nullptr) {
        index_new_secondary_blocks();
        owner = owner_in_index(at);
    }
    return owner != nullptr ? owner->unit : nullptr;
}

// The block index has to be emptied along with the unit list, because it holds pointers to blocks
// and units of the previous compilation. The variable registry is kept, and registration stays
// closed.
void reset_trans_unit_list() {
    secondary_block_index.clear();
    indexed_heads.clear();
    // Entries left on the stack (a compilation that ended early) are kept for
    // reuse.
    while (trans_unit_stack_top != nullptr) {
        trans_unit_stack_entry* entry = trans_unit_stack_top;
        trans_unit_stack_top = entry->previous;
        entry->previous = free_stack_entries;
        free_stack_entries = entry;
    }
    curr_trans_unit = nullptr;
    primary_trans_unit = nullptr;
    last_trans_unit = nullptr;
    trans_unit_stack_top = nullptr;
    non_primary_trans_unit_stack_count = 0;
}

trans_unit_record* alloc_trans_unit_record() {
    trans_unit_registration_closed = TRUE;
    auto* unit = static_cast<trans_unit_record*>(alloc_in_region(0, sizeof(trans_unit_record)));
    std::memset(static_cast<void*>(unit), 0, sizeof *unit);
    unit->saved_variables = static_cast<char*>(alloc_in_region(0, trans_unit_saved_block_size + 8));
    init_pointers_block(&unit->file_scope_tails);
    unit->instantiations_pending = 1;
    for (trans_unit_variable_entry* entry = trans_unit_variable_list; entry != nullptr;
         entry = entry->next) {
        // A slot for a type with its own assignment must hold a constructed object before the
        // first save assigns to it. Slots of bytewise-copied globals need no such step; they have
        // no meaningful value until the unit is first saved.
        if (entry->prepare != nullptr)
            entry->prepare(unit->saved_variables + entry->position);
        // Points at the live global, not at the slot, because the new unit is about to become
        // current and its values will be built up there.
        if (entry->tracked_field != 0)
            tracked_field_of(unit, entry->tracked_field) = entry->address;
    }
    return unit;
}

void switch_trans_unit(trans_unit_record* unit) {
    change_current_unit(unit, "switch_trans_unit:");
}

// Pushing the unit that is already current copies no globals but still adds an entry, so every
// push needs its own pop.
void push_trans_unit(trans_unit_record* unit) {
    trans_unit_stack_entry* entry = free_stack_entries;
    if (entry != nullptr)
        free_stack_entries = entry->previous;
    else
        entry = static_cast<trans_unit_stack_entry*>(checked_malloc(sizeof *entry));
    entry->unit = unit;
    entry->previous = trans_unit_stack_top;
    change_current_unit(unit, "push_trans_unit:");
    trans_unit_stack_top = entry;
    if (unit != primary_trans_unit)
        ++non_primary_trans_unit_stack_count;
}

// The top entry must be the current unit, so a switch_trans_unit made since the push has to be
// undone first. The unit below becomes current again. When the stack runs empty, the popped unit
// stays current with its values in the globals.
void pop_trans_unit() {
    trans_unit_stack_entry* entry = trans_unit_stack_top;
    if (entry == nullptr || entry->unit != curr_trans_unit)
        assertion_failed(__FILE__, __LINE__, "pop_trans_unit:", "top unit is not current");
    if (entry->unit != primary_trans_unit)
        --non_primary_trans_unit_stack_count;
    trans_unit_stack_top = entry->previous;
    entry->previous = free_stack_entries;
    free_stack_entries = entry;
    if (trans_unit_stack_top != nullptr)
        change_current_unit(trans_unit_stack_top->unit, "pop_trans_unit:");
}

// A FALSE result means nothing was pushed, and the caller must then not pop. That covers a null
// symbol, a negative scope number, a symbol without a unit and one whose unit is already current.
a_boolean push_trans_unit_of_symbol(a_symbol* symbol) {
    if (symbol == nullptr || symbol->scope_number < 0)
        return FALSE;
    trans_unit_record* unit = trans_unit_for_symbol(symbol);
    if (unit == nullptr || unit == curr_trans_unit)
        return FALSE;
    push_trans_unit(unit);
    return TRUE;
}

// Comparing with the stack top rules out a unit made current by switch_trans_unit alone. While the
// primary unit is parsed the result is FALSE, since multiple_trans_units is set when a further
// unit starts.
a_boolean parsing_newest_of_several_trans_units() {
    return multiple_trans_units && trans_unit_stack_top != nullptr &&
           trans_unit_stack_top->unit == curr_trans_unit && curr_trans_unit == last_trans_unit;
}

void free_saved_unit_heap_blocks(void* address, trans_unit_record* live_unit) {
    trans_unit_variable_entry* entry = trans_unit_variable_list;
    while (entry != nullptr && entry->address != address)
        entry = entry->next;
    if (entry == nullptr || entry->size != sizeof(void*))
        internal_error("free_saved_unit_heap_blocks: not a registered pointer");
    for (trans_unit_record* unit = primary_trans_unit; unit != nullptr; unit = unit->next) {
        // The slot of the live unit may still hold a pointer from an earlier save, while its
        // present value is in the global. Freeing the slot's pointer could release a block that is
        // still in use or already gone.
        if (unit == live_unit)
            continue;
        void** saved = reinterpret_cast<void**>(unit->saved_variables + entry->position);
        free_memory(*saved);
        *saved = nullptr;
    }
}

void set_further_source_files(const char** names, int count) {
    set_source_file_list(names, count);
}

// ===========================================================================
// Processing units
// ===========================================================================

namespace {

constexpr int msg_duplicate_source_file = 1104;

} // namespace

void check_duplicate_source_file_names() {
    if (further_source_file_names == nullptr || further_source_file_count <= 0)
        return;
    const char* const* names = further_source_file_names - 1;
    int count = further_source_file_count + 1;
    // Compares each pair once, so a file given three times is reported three times: names[0] for
    // pairs (0,1) and (0,2), names[1] for pair (1,2).
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (file_names_equal(names[i], names[j]))
                command_line_error(msg_duplicate_source_file, names[i]);
        }
    }
}

namespace {

// The first entry of the quoted include search becomes the unit's own
// directory (the primary unit's list is left alone).
void set_unit_source_directory(const char* directory) {
    a_search_dir_entry* old_head = quoted_include_dirs;
    a_search_dir_entry* old_tail = quoted_include_dirs_tail;
    quoted_include_dirs = nullptr;
    quoted_include_dirs_tail = nullptr;
    add_to_name_list(directory, &quoted_include_dirs, &quoted_include_dirs_tail);
    // The new head takes over the rest of the old list without changing the old head. P, X, Y
    // becomes D, X, Y with tail Y; a list of P alone becomes D alone, and the tail must then be D.
    if (old_head != nullptr) {
        quoted_include_dirs->next = old_head->next;
        quoted_include_dirs_tail = old_tail == old_head ? quoted_include_dirs : old_tail;
    }
}

void process_further_source_files() {
    if (further_source_file_names == nullptr || further_source_file_count <= 0)
        return;
    check_duplicate_source_file_names();
    for (int i = 0; i < further_source_file_count; ++i) {
        const char* name = further_source_file_names[i];
        // When no full path is obtained, the quoted include list stays as it was and the file is
        // still processed.
        if (char* full = full_path_name(name, FALSE))
            set_unit_source_directory(copy_directory_part(full));
        process_translation_unit(name, FALSE);
    }
}

} // namespace

void process_translation_unit(const char* file_name, a_boolean is_primary) {
    // The outgoing unit is saved here by hand, because the new unit is made current further down
    // without change_current_unit. This must precede the assignments below, or the outgoing unit
    // would be saved with the new unit's file name and cleared main routine.
    if (curr_trans_unit != nullptr)
        save_trans_unit_variables(curr_trans_unit);
    curr_diag_pos = null_source_position;
    error_position = null_source_position;
    is_primary_translation_unit = is_primary;
    primary_source_file_name = file_name;
    unit_from_export = FALSE;
    main_routine = nullptr;
    switch_il_header_layout();
    if (is_primary)
        fe_run_init();
    trans_unit_record* unit = alloc_trans_unit_record();
    unit->from_command_line = 1;
    if (primary_trans_unit == nullptr) {
        if (!is_primary)
            internal_error("process_translation_unit: first unit is not the primary unit");
        primary_trans_unit = unit;
    }
    // Set directly so that push_trans_unit finds the unit already current and copies nothing. The
    // new block holds no saved values yet, and restoring from it would overwrite the globals just
    // prepared.
    curr_trans_unit = unit;
    push_trans_unit(unit);
    if (last_trans_unit != nullptr)
        last_trans_unit->next = unit;
    last_trans_unit = unit;
    if (!is_primary)
        multiple_trans_units = TRUE;
    fe_trans_unit_init();
    // secondary_unit_holding reads the region from the record, so it is copied there once the
    // unit's initialisation has run.
    unit->file_scope_region = file_scope_region;
    if (preprocess_only && is_primary) {
        start_primary_source_and_record_version();
        start_preprocessing_output();
    } else {
        start_primary_source_and_record_version();
        translation_unit();
    }
    end_of_trans_unit();
    pop_trans_unit();
    // Runs after the pop, with the primary unit still current, so the first further unit begins by
    // saving it. Further units pass FALSE and do not get here, which keeps the recursion one level
    // deep.
    if (is_primary)
        process_further_source_files();
}
