#include "parser/qor/fe_wrapup.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

a_boolean remove_unneeded_entities = FALSE;

namespace {

constexpr int msg_error_while_writing = 189;

// The removal of unneeded entities from a unit's scopes, when it is asked
// for; after an error the request is withdrawn.
void remove_unneeded_entities_of(trans_unit_record* unit) {
    if (front_end_error_count != 0)
        remove_unneeded_entities = FALSE;
    else if (remove_unneeded_entities)
        prune_scope_lists(unit->file_scope);
}

// The language settings in which classes are processed at the end of a
// unit.
a_boolean classes_need_processing() {
    return language_dialect == ld_cplusplus || class_supplements_in_c;
}

a_boolean is_secondary(trans_unit_record* unit) {
    return unit != primary_trans_unit;
}

// The keep walk of a unit's file scope: the only walk that enters every
// entity.
void keep_walk_file_scope(a_scope* scope) {
    keep_walk_enter_all = TRUE;
    walk_scope_entries(scope, iek_scope);
    keep_walk_enter_all = FALSE;
}

// The file-scope wrap-up of one unit.
void wrapup_file_scope(trans_unit_record* unit) {
    switch_trans_unit(unit);
    a_scope* scope = unit->file_scope;
    if (!is_secondary(unit) && !preprocess_only && classes_need_processing())
        process_classes_at_end_of_trans_unit();
    wrapup_scope(scope, ssk_file, get_pointers_block_for_scope(scope), TRUE);
    wrapup_nested_scopes(scope);
    // Dropping the marked entries of the IL lists (C++), the needed-entity
    // walk and the pending flags of exception handling come with the code
    // that marks them.
    if (il_lowering_enabled())
        mangle_names_at_wrapup();
}

// The final steps of one unit.
void final_unit_steps(trans_unit_record* unit) {
    switch_trans_unit(unit);
    a_scope* scope = unit->file_scope;
    a_boolean primary = !is_secondary(unit);
    if (primary)
        lower_il_for_scope(scope);
    clear_constant_hash_table();
    if (primary && language_dialect == ld_cplusplus && curr_scope_depth >= 0 &&
        curr_object_lifetime != nullptr) {
        if (curr_object_lifetime != scope_stack[curr_scope_depth].lifetime)
            assertion_failed(__FILE__, __LINE__, nullptr, nullptr);
        pop_object_lifetime();
        if (il_lowering_enabled())
            lower_scope_object_lifetimes(scope);
    }
    if (curr_scope_depth >= 0)
        pop_scope();
    if (!primary)
        return;
    if (front_end_error_count == 0) {
        set_needed_flags_at_end_of_file_scope(scope);
        keep_walk_file_scope(scope);
    }
    define_needed_static_data_members();
    if (il_lowering_enabled())
        mangle_local_names();
    remove_unneeded_entities_of(unit);
    // The region of the pending scope stays: the IL is handed to the back
    // end and released afterwards.
}

// The end-of-scope processing of a body kept open for the merge, when it is
// still open and is the body of its routine of this round. A second copy of
// an inline routine of a merged unit names the routine whose body another
// region holds, and stays unprocessed.
void finish_kept_body(a_memory_region region, a_boolean inline_round) {
    if (region <= 0 || region >= region_table_size || region_block_lists[region] == nullptr)
        return;
    a_scope* scope = region_scopes[region];
    if (scope == nullptr || scope->kind != sck_function || (scope->flags & scope_f_body_complete))
        return;
    a_routine* routine = scope->assoc.assoc_routine;
    if (routine == nullptr || !(routine->flags2 & rf2_has_own_region) ||
        routine->memory_region != region ||
        ((routine->flags1 & rf1_inline) != 0) != (inline_round != 0))
        return;
    // The body is processed as the innermost function scope: its local
    // statics and types are found in its scope tree.
    a_memory_region saved = curr_il_region;
    a_scope* saved_function_scope = innermost_function_scope;
    set_current_region(region);
    innermost_function_scope = scope;
    end_of_function_scope_processing(scope, FALSE);
    innermost_function_scope = saved_function_scope;
    set_current_region(saved);
}

// The second pass after the merge: the routine bodies whose function scopes
// were kept open get their end-of-scope processing, inline routines first:
// those of the file scope in list order, then, in the order of their
// regions, the members of classes and namespaces.
void finish_kept_function_scopes(a_scope* file_scope) {
    for (int inline_round = 1; inline_round >= 0; --inline_round) {
        for (a_routine* routine = file_scope->routines; routine != nullptr;
             routine = routine->next) {
            if (routine->flags2 & rf2_has_own_region)
                finish_kept_body(routine->memory_region, inline_round);
        }
        for (a_memory_region region = 1; region < region_table_size; ++region)
            finish_kept_body(region, inline_round);
    }
}

// Flushes and closes an output stream; a failure is Pz189, with the reason.
void close_output_stream(FILE* file, const char* what, a_boolean keep_open) {
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file) != 0)
        error = errno != 0 ? errno : EIO;
    if (!keep_open && std::fclose(file) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0)
        error_str_reason(msg_error_while_writing, what, std::strerror(error));
}

} // namespace

void end_of_trans_unit() {
    check_all_stop_token_entries_are_reset(stop_token_stack);
    if (!preprocess_only && classes_need_processing())
        process_classes_at_end_of_trans_unit();
    pop_scope();
    // The file scope stays reachable for the wrap-up of the unit.
    if (curr_trans_unit != nullptr && curr_trans_unit->file_scope != nullptr)
        push_file_scope(curr_trans_unit->file_scope, TRUE);
    a_boolean secondary = curr_trans_unit != nullptr && is_secondary(curr_trans_unit);
    if (secondary && !preprocess_only && front_end_error_count == 0)
        set_trans_unit_correspondences();
    unique_module_id();
    if (secondary && language_dialect == ld_cplusplus && !preprocess_only)
        mark_unreferenced_template_instances();
}

void fe_wrapup() {
    switch_trans_unit(primary_trans_unit);
    if (curr_trans_unit != primary_trans_unit)
        internal_error("fe_wrapup: bad translation unit in fe_wrapup");
    if (language_dialect == ld_cplusplus && !preprocess_only)
        instantiate_pending_templates_at_wrapup();
    a_boolean second_pass = FALSE;

    // File-scope wrap-up: the secondary units, then the primary one.
    for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr; unit = unit->next)
        wrapup_file_scope(unit);
    wrapup_file_scope(primary_trans_unit);

    // The units meet.
    if (primary_trans_unit->next != nullptr) {
        if (front_end_error_count == 0)
            merge_trans_unit_copies();
        for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr;
             unit = unit->next) {
            switch_trans_unit(unit);
            if (front_end_error_count == 0) {
                set_needed_flags_at_end_of_file_scope(unit->file_scope);
                keep_walk_file_scope(unit->file_scope);
            }
        }
        for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr;
             unit = unit->next) {
            switch_trans_unit(unit);
            remove_unneeded_entities_of(unit);
        }
        for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr; unit = unit->next)
            final_unit_steps(unit);
        if (front_end_error_count == 0 && !preprocess_only) {
            copy_entities_between_trans_units();
            second_pass = TRUE;
        }
    }
    switch_trans_unit(primary_trans_unit);
    if (second_pass) {
        finish_kept_function_scopes(primary_trans_unit->file_scope);
        // What the second pass made and moved to the file scope (the local
        // classes of the bodies, with their members) gets its names.
        if (il_lowering_enabled())
            mangle_names_at_wrapup();
    }
    final_unit_steps(primary_trans_unit);

    if (pp_output_file != nullptr) {
        close_output_stream(pp_output_file, "preprocessing output", pp_output_file == stdout);
        pp_output_file = nullptr;
    }
    if (xref_output_file != nullptr) {
        close_output_stream(xref_output_file, "cross-reference", FALSE);
        xref_output_file = nullptr;
    }
    curr_trans_unit = nullptr;
    il_header = nullptr;
}

void release_il_memory() {
    // The live values are the current unit's, or after fe_wrapup the
    // primary unit's; the other units' stacks are in their saved values.
    trans_unit_record* live = curr_trans_unit != nullptr ? curr_trans_unit : primary_trans_unit;
    if (live != nullptr) {
        free_saved_unit_heap_blocks(&scope_stack, live);
        free_statement_stacks(live);
    }
    // The unit records live in the regions.
    reset_trans_unit_list();
    release_all_regions();
    free_memory(scope_stack);
    scope_stack = nullptr;
    scope_stack_allocated = 0;
}
