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
