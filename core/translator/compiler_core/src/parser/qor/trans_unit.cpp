#include "parser/qor/trans_unit.h"

#include "parser/qor/error.h"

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
