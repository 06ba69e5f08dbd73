#pragma once

// Walking the IL: the entry walks, which follow every pointer field of every
// entry kind (a general instance with callbacks, a pointer-rewriting instance,
// and the keep and needed instances that decide which routine definitions stay
// in the IL), and the tree traversals over the executable IL of one routine.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Entry walks

// Called for every owned link (list heads and next links) or reference;
// returns the pointer to store back.
typedef void* (*an_il_pointer_callback)(void* pointer, an_il_entry_kind kind);
// Called for every text field with its length including the terminating NUL,
// and for the characters of string constants with their length field.
typedef void (*an_il_string_callback)(char* text, an_il_entry_kind kind, size_t length);
// Called before an entry's fields are walked; a non-zero result skips it.
typedef a_boolean (*an_il_pre_visit_callback)(void* entry, an_il_entry_kind kind);
// Called after an entry's fields.
typedef void (*an_il_post_visit_callback)(void* entry, an_il_entry_kind kind);

// What the walk does at each entry.
enum an_il_walk_mode : uint8_t {
    iwm_general = 0,
    iwm_rewrite = 1, // replace each pointer field by the callback's result; no recursion
    iwm_keep = 2,
    iwm_needed = 3,
};

// The walk state; every walk driver saves it, installs its own and restores
// the saved one, so a callback may start another walk.
struct an_il_walk_state {
    an_il_pointer_callback owned_link_callback;
    an_il_pointer_callback reference_callback;
    an_il_string_callback string_callback;
    an_il_pre_visit_callback pre_visit_callback;
    an_il_post_visit_callback post_visit_callback;
    a_boolean walk_file_scope;
    a_boolean other_unit_walk;
    uint8_t polarity; // ilf_marked or 0
    an_il_walk_mode mode;
    // How deep the walk has entered entries, and the entries it put aside to
    // walk later instead of recursing deeper (null outside a walk).
    int32_t depth;
    void* deferred;
};
extern an_il_walk_state il_walk_state;

// TRUE while the file scope of a unit is keep-walked at wrap-up.
extern a_boolean keep_walk_enter_all;

void reset_il_walk_state();

// One step of the entry walk (walk_entry.cpp), under the current walk state.
void walk_entry_and_subtree(void* entry, an_il_entry_kind kind);
// The fields of one entry (not its list link), entered without a visit test.
void walk_entry_fields(void* entry, an_il_entry_kind kind);

void rewrite_entry_pointers(void* entry, an_il_entry_kind kind,
                            an_il_pointer_callback reference_callback,
                            an_il_pointer_callback owned_link_callback);
void walk_file_scope_il(an_il_post_visit_callback post_visit, an_il_string_callback string,
                        an_il_pointer_callback reference, an_il_pointer_callback owned_link,
                        an_il_pre_visit_callback pre_visit);
void walk_region_il(a_memory_region region, an_il_post_visit_callback post_visit,
                    an_il_string_callback string, an_il_pointer_callback reference,
                    an_il_pointer_callback owned_link, an_il_pre_visit_callback pre_visit);
void walk_il_entry(an_il_post_visit_callback post_visit, an_il_string_callback string,
                   an_il_pointer_callback reference, an_il_pointer_callback owned_link,
                   an_il_pre_visit_callback pre_visit, void* entry, an_il_entry_kind kind);
void walk_orphan_lists();

// Keep and needed marking.
void walk_scope_entries(void* entry, an_il_entry_kind kind);
void walk_entry_for_needed(void* entry, an_il_entry_kind kind);
void mark_as_needed(void* entry, an_il_entry_kind kind);
void set_routine_definition_needed(a_routine* routine);
void set_routine_keep_definition_in_il(a_routine* routine);
void redo_routine_marks(a_routine* routine);
void rewalk_function_scope_entities(a_scope* scope);
void walk_entry_if_marked(void* entry, an_il_entry_kind kind, void* other, a_boolean is_class);
void walk_if_needed_pending(void* entry, an_il_entry_kind kind);
void keep_class_scope_definitions(a_scope* scope);
void mark_class_needed(a_type* class_type);
void mark_entry_needed_for_walk(a_type* class_type);
void clear_walk_marks(void* entry, an_il_entry_kind kind);
a_boolean keep_walk_callback(void* entry, an_il_entry_kind kind);
a_boolean needed_walk_callback(void* entry, an_il_entry_kind kind);
void walk_types_lists(a_scope* scope, void (*function)(a_type* types));

// Marks read and set by the keep and needed walks.
inline constexpr uint8_t tf_walk_always = 0x04;        // a_type::flags: entered without the flag
inline constexpr uint8_t ctf2_keep_needed = 0x02;      // class_flags2: keep marks the class needed
inline constexpr uint8_t rf1_keep_check = 0x20;        // a_routine::flags1
inline constexpr uint8_t rf3_keep_exclusions = 0x66;   // a_routine::flags3
inline constexpr uint8_t scope_f_body_complete = 0x01; // a_scope::flags

// ---------------------------------------------------------------------------
// Tree traversals

struct a_traversal_control;
typedef void (*an_expr_traversal_callback)(an_expr_node* node, a_traversal_control* control);
typedef void (*a_constant_traversal_callback)(a_constant* constant, a_traversal_control* control);
typedef void (*a_dynamic_init_traversal_callback)(a_dynamic_init* init,
                                                  a_traversal_control* control);
typedef void (*a_statement_traversal_callback)(a_statement* statement,
                                               a_traversal_control* control);

struct a_traversal_control {
    an_expr_traversal_callback expr_pre;
    an_expr_traversal_callback expr_post;
    a_constant_traversal_callback constant_pre;
    a_constant_traversal_callback constant_post;
    a_dynamic_init_traversal_callback dynamic_init_pre;
    a_dynamic_init_traversal_callback dynamic_init_post;
    a_statement_traversal_callback statement_pre;
    a_statement_traversal_callback statement_post;
    int32_t stop;          // set by a callback to end the whole traversal
    int32_t skip_children; // set by a pre-callback to skip the entry's children
    int32_t result;        // free for the callbacks
    int32_t walk_constants;
    uintptr_t caller_words[4];
};

void clear_walk_callbacks(a_traversal_control* control);
void traverse_expr(an_expr_node* expr, a_traversal_control* control);
void traverse_statement(a_statement* statement, a_traversal_control* control);
void traverse_dynamic_init(a_dynamic_init* init, a_traversal_control* control);
void traverse_constant(a_constant* constant, a_traversal_control* control);
void traverse_expr_list(an_expr_node* first, a_traversal_control* control);
void traverse_statement_list(a_statement* first, a_traversal_control* control);
void traverse_constant_list(a_constant* first, a_traversal_control* control);
