#include "parser/qor/trans_unit.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"

#include <cstring>

trans_unit_variable_entry* trans_unit_variable_list = nullptr;
trans_unit_variable_entry* trans_unit_variable_list_tail = nullptr;
size_t trans_unit_saved_block_size = 0;
a_boolean trans_unit_registration_closed = FALSE;

trans_unit_record* curr_trans_unit = nullptr;
trans_unit_record* primary_trans_unit = nullptr;
a_boolean is_primary_translation_unit = TRUE;

void f_register_trans_unit_variable(void* address, size_t size, size_t tracked_field) {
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
    if (a == b)
        return TRUE;
    auto* ha = static_cast<const a_source_corresp*>(a);
    auto* hb = static_cast<const a_source_corresp*>(b);
    return ha->corresp != nullptr && ha->corresp == hb->corresp;
}

a_boolean equiv_template_arg_lists(a_template_arg* a, a_template_arg* b, int) {
    // Structural comparison of the argument words; the template machinery
    // refines this with type identity.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->kind != b->kind || a->variant.type != b->variant.type)
            return FALSE;
    }
    return a == nullptr && b == nullptr;
}

void mark_routine_instance_referenced(a_symbol*, int, int) {
    // Nothing to record until templates are instantiated.
}

void clear_variable_definition_link(a_variable*) {
    // Definitions are linked to correspondence records only in multi-unit
    // runs, which come with the unit machinery.
}

// ---------------------------------------------------------------------------
// Processing translation units

namespace {

const char* unit_source_file_name = nullptr;

} // namespace

void trans_unit_one_time_init() {
    f_register_trans_unit_variable(&is_primary_translation_unit, sizeof is_primary_translation_unit,
                                   0);
    f_register_trans_unit_variable(&unit_source_file_name, sizeof unit_source_file_name, 0);
}

void reset_trans_unit_list() {
    curr_trans_unit = nullptr;
    primary_trans_unit = nullptr;
}

void switch_trans_unit(trans_unit_record* unit) {
    if (curr_trans_unit == nullptr)
        assertion_failed(__FILE__, __LINE__, "switch_trans_unit:", "no current unit");
    if (unit != curr_trans_unit)
        internal_error("switch_trans_unit: several translation units are not available yet");
}

void process_translation_unit(const char* file_name, a_boolean is_primary) {
    if (curr_trans_unit != nullptr)
        internal_error("process_translation_unit: several translation units are not available yet");
    curr_diag_pos = null_source_position;
    error_position = null_source_position;
    is_primary_translation_unit = is_primary;
    unit_source_file_name = file_name;
    switch_il_header_layout();
    if (is_primary) {
        check_duplicate_source_files();
        fe_run_init();
    }
    // The unit record: its saved-variable block comes with unit switching.
    trans_unit_registration_closed = TRUE;
    auto* unit = static_cast<trans_unit_record*>(alloc_in_region(0, sizeof(trans_unit_record)));
    std::memset(unit, 0, sizeof *unit);
    if (primary_trans_unit == nullptr) {
        if (!is_primary)
            internal_error("process_translation_unit: first unit is not the primary unit");
        primary_trans_unit = unit;
    }
    curr_trans_unit = unit;
    fe_trans_unit_init();
    unit->file_scope_region = file_scope_region;
    start_primary_source_and_record_version();
    translation_unit();
    end_of_trans_unit();
    if (is_primary && further_source_file_count > 0)
        internal_error("process_translation_unit: further source files are not available yet");
}
