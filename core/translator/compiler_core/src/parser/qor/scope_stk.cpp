// The scope stack: pushing and popping levels, the current-scope state, the
// linkage stack and the queries over the levels. Namespace, class and
// template re-entry and the using-directive marks are in
// scope_stk_reenter.cpp; the end-of-scope checks in scope_stk_wrapup.cpp.

#include "parser/qor/scope_stk.h"

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_def.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk_internal.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>

// Keeps the stack of open scopes as one growing array, in which each entry holds both a level's
// data and what is needed to undo its push. All pushes end in push_level, which picks the number,
// memory region, IL scope, flags and lifetime of the new level from its kind and the level below
// it, and moves the globals that describe the current scope. pop_scope closes the top level in a
// fixed order and puts those globals back, so pushes and pops must pair up strictly. Linkage
// blocks and temporary type changes have their own saved records, tied to a level. The queries
// find levels either by array index or along the lookup_parent links, and the two orders can
// differ.
a_scope_stack_entry* scope_stack = nullptr;
int scope_stack_allocated = 0;
// Index of the top entry, -1 when the stack is empty. Entries above it may hold stale data until
// the next push clears them.
int curr_scope_depth = -1;
// Where a walk along lookup_parent starts. It equals curr_scope_depth right after a push, and
// pop_scope restores the value saved in the popped level.
int lookup_chain_depth = -1;
// Innermost level that takes declarations. pop_scope works it out again from the remaining levels
// instead of saving it.
int decl_scope_depth = -1;
// Innermost function level that still counts, -1 when none does. Namespaces, and in C++ also
// classes and template instantiations, hide an outer function by setting it back to -1.
int function_scope_depth = -1;
a_scope* innermost_function_scope = nullptr;
int instantiation_scope_depth = -1;
int template_param_scope_depth = -1;
// Set to the depth by the kinds that push_level lists, and to -1 by blocks, conditions, functions
// and lookup resets; the remaining kinds leave it as it was.
int access_deferral_depth = -1;
int access_scope_depth = -1;
int namespace_scope_depth = -1;
a_boolean in_local_class = FALSE;
// Counts the open class and class reactivation levels; it moves only in C++.
int class_scope_nesting = 0;

// Free lists of the small records of the levels; emptied by the per-unit
// reset.
a_using_directive_entry* free_using_directive_entries = nullptr;
a_for_init_difference* free_for_init_difference_entries = nullptr;
a_linkage_save_entry* free_linkage_save_entries = nullptr;
a_type_restore_entry* free_type_restore_entries = nullptr;
// The saved-linkage stack.
a_linkage_save_entry* linkage_save_stack = nullptr;
// Set when a function region was kept for a routine (read by the wrap-up of
// several units).
a_boolean function_region_kept = FALSE;

// File and namespace levels point to tails kept outside the stack, so that a reopened namespace
// can go on appending to its lists. The other levels use the block embedded in their entry, and a
// pointer to that block goes stale when the array is reallocated.
a_scope_list_tails* list_tails_of_level(a_scope_stack_entry* level) {
    return level->list_tails != nullptr ? level->list_tails : &level->embedded_list_tails;
}

void init_pointers_block(a_pointers_block* block) {
    *block = a_pointers_block{};
}

namespace {

// A class with a base clause: lookups in its scope reach the bases' members.
a_boolean class_has_bases(a_type* class_type) {
    // The kind is tested first because the class variant may be read only for class types.
    if (!is_class_kind_type(class_type))
        return FALSE;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    return extra != nullptr && extra->base_classes != nullptr;
}

inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The first push finds 0 entries allocated and makes 30. Levels 0 to 28 fit; the push of level 29
// grows the array to 60, and later steps give 120 and 240. Since the array may move, a pointer to
// an entry must not be kept across a push.
void grow_scope_stack_if_needed() {
    // The last allocated level is never used: a push that would use it makes
    // the array larger first, by 30 levels or, under deep nesting, by its
    // size (a fixed step would copy the array quadratically often).
    if (curr_scope_depth + 1 < scope_stack_allocated - 1)
        return;
    int allocated =
        scope_stack_allocated + (scope_stack_allocated > 30 ? scope_stack_allocated : 30);
    scope_stack = static_cast<a_scope_stack_entry*>(
        checked_realloc(scope_stack, size_t(allocated) * sizeof(a_scope_stack_entry)));
    scope_stack_allocated = allocated;
}

// TRUE when pushing a level of the kind makes it the declaration level.
a_boolean is_declaration_level_kind(uint8_t kind) {
    switch (kind) {
    case ssk_pragma:
        return FALSE;
    case ssk_namespace_reactivation:
    case ssk_class_reactivation:
    case ssk_lookup_reset:
    case ssk_template_instantiation:
        // In C++ these levels only reopen or redirect scopes, so declarations go on to a level
        // further out.
        return !cplusplus();
    case ssk_class:
        // A C class is no scope for declarations: a tag declared inside a struct belongs to the
        // enclosing scope. In C++ the class itself takes them.
        return cplusplus();
    default:
        return TRUE;
    }
}

// The innermost declaration level at or below depth.
int declaration_level_at_or_below(int depth) {
    for (; depth > 0; --depth) {
        if (is_declaration_level_kind(scope_stack[depth].kind))
            return depth;
    }
    return depth;
}

// Appends in constant time through the tail, so the children keep their source order. The IL scope
// of the parent shares the list head: it is set for the first child, and later children become
// visible through the next links without another update.
void append_child_scope_to_level(a_scope_stack_entry* parent, a_scope* child) {
    child->next = nullptr;
    if (parent->child_scopes_tail != nullptr)
        parent->child_scopes_tail->next = child;
    else
        parent->child_scopes = child;
    parent->child_scopes_tail = child;
    if (parent->assoc_scope != nullptr && parent->assoc_scope->nested_scopes == nullptr)
        parent->assoc_scope->nested_scopes = parent->child_scopes;
}

// The list tails belong to the namespace's symbol, not to the stack entry, so each opening of the
// namespace gets the same block. A namespace without a symbol or block is an internal error.
a_pointers_block* pointers_block_of_namespace(a_namespace* ns) {
    a_symbol* symbol = ns->source_corresp.symbol;
    a_pointers_block* block = symbol != nullptr ? namespace_pointers_block(symbol) : nullptr;
    if (block == nullptr)
        internal_error("push_namespace_scope: bad assoc_namespace ptr");
    return block;
}

} // namespace

// ---------------------------------------------------------------------------
// Push

a_scope* push_level(int32_t number, uint8_t kind, a_scope* given_scope, a_type* assoc_type,
                    a_routine* assoc_routine, a_namespace* assoc_namespace,
                    a_symbol* instantiated_symbol, a_symbol* template_symbol,
                    a_template_arg* template_args, template_param_list* template_info,
                    an_object_lifetime* lifetime, unsigned options) {
    // Growth must come first, because both entry pointers below are taken from the array and would
    // dangle if it moved afterwards.
    grow_scope_stack_if_needed();
    int depth = curr_scope_depth + 1;
    a_scope_stack_entry* enclosing = depth > 0 ? &scope_stack[depth - 1] : nullptr;
    a_scope_stack_entry* level = &scope_stack[depth];
    *level = a_scope_stack_entry{};
    level->kind = kind;
    // Depth 0 is a real level, so the cleared entry's zeros would name the file level. The depth
    // fields need -1 to mean that there is none.
    level->lookup_parent = -1;
    level->orig_depth = -1;
    level->orig_access_scope_depth = -1;
    level->instantiation_context_level = -1;
    level->instantiation_stop_depth = -1;
    level->enclosing_class_template_depth = -1;

    // Scope number.
    switch (kind) {
    // These kinds keep the caller's number. A reopened scope must carry the number already stored
    // in its symbols, or comparisons with their scope_number would no longer match.
    case ssk_file:
    case ssk_namespace_extension:
    case ssk_namespace_reactivation:
    case ssk_class_reactivation:
    case ssk_template_instantiation:
        level->number = number;
        break;
    case ssk_func_prototype:
    case ssk_function:
        // -1 asks for a fresh number, while any other value is taken as it is. For the kinds in
        // the default branch below, the number argument is ignored.
        level->number = number != -1 ? number : new_scope_number();
        break;
    default:
        level->number = new_scope_number();
        break;
    }

    // Region, IL scope and pointers block.
    level->previous_region = curr_il_region;
    // Stays null for kinds that get no IL scope here, such as blocks and prototypes.
    // ensure_il_scope_exists can supply one later, so code that uses assoc_scope has to allow for
    // null.
    a_scope* scope = nullptr;
    switch (kind) {
    case ssk_file:
        level->region = file_scope_region;
        scope = given_scope;
        level->list_tails = curr_file_scope_tails();
        break;
    case ssk_func_prototype:
    case ssk_template_instantiation:
        level->region = file_scope_region;
        break;
    case ssk_namespace:
    case ssk_namespace_extension: {
        level->region = file_scope_region;
        if (assoc_namespace == nullptr || assoc_namespace->is_alias)
            internal_error("push_namespace_scope: bad assoc_namespace ptr");
        level->list_tails = pointers_block_of_namespace(assoc_namespace);
        // The first opening creates the IL scope and must find none; an extension must find the
        // one made earlier. Only the first opening links the scope into the enclosing level, since
        // linking it again would corrupt the list of children.
        if (kind == ssk_namespace) {
            if (assoc_namespace->variant.scope != nullptr)
                internal_error("push_namespace_scope: bad assoc_namespace ptr");
            set_current_region(file_scope_region);
            scope = alloc_scope(sck_namespace, level->number, nullptr);
            scope->assoc.namespace_entry = assoc_namespace;
            assoc_namespace->variant.scope = scope;
            if (enclosing != nullptr)
                append_child_scope_to_level(enclosing, scope);
        } else {
            scope = assoc_namespace->variant.scope;
            if (scope == nullptr)
                internal_error("push_namespace_scope: bad assoc_namespace ptr");
        }
        break;
    }
    // Reactivation shares the list tails but sets no IL scope, so assoc_scope stays null. It also
    // keeps the region of the level below, where opening a namespace changes to the file scope
    // region.
    case ssk_namespace_reactivation:
        level->region = enclosing != nullptr ? enclosing->region : file_scope_region;
        if (assoc_namespace == nullptr || assoc_namespace->is_alias)
            internal_error("push_namespace_scope: bad assoc_namespace ptr");
        level->list_tails = pointers_block_of_namespace(assoc_namespace);
        break;
    case ssk_class:
        level->region = file_scope_region;
        // Only C++ classes get an IL scope. It is allocated in the file scope region, even for a
        // class inside a function, and is linked from the class type's extra info.
        if (cplusplus()) {
            set_current_region(file_scope_region);
            scope = alloc_scope(sck_class, level->number, nullptr);
            scope->assoc.class_type = assoc_type;
            if (assoc_type != nullptr &&
                assoc_type->variant.class_struct_union.extra_info != nullptr)
                assoc_type->variant.class_struct_union.extra_info->assoc_scope = scope;
        }
        break;
    case ssk_condition:
        // A condition lives in the memory of the function around it, so the file scope region here
        // means that no function body is open.
        if (curr_il_region == file_scope_region)
            internal_error("push_scope_full: bad region number for condition");
        level->region = curr_il_region;
        scope = alloc_scope(sck_condition, level->number, nullptr);
        if (enclosing != nullptr)
            append_child_scope_to_level(enclosing, scope);
        break;
    case ssk_function:
        // The region is read from curr_il_region right after this call, which makes the new region
        // current. The routine records it so that its body can be found after the level is gone.
        scope = new_il_region(sck_function, level->number, assoc_routine);
        level->region = curr_il_region;
        if (assoc_routine != nullptr) {
            assoc_routine->flags2 |= rf2_has_own_region;
            assoc_routine->memory_region = level->region;
        }
        break;
    default: // block, reactivations, template parameters, lookup reset, pragma, routine access
        level->region = enclosing != nullptr ? enclosing->region : file_scope_region;
        break;
    }
    // From here on, allocations go to the region of the new level. pop_scope switches back through
    // previous_region, which was saved before any case above could change the current region.
    if (curr_il_region != level->region)
        set_current_region(level->region);
    level->assoc_scope = scope;
    if (scope != nullptr)
        scope->scope_stack_depth = depth;
    if (kind == ssk_class && assoc_type != nullptr) {
        a_symbol* class_symbol = assoc_type->source_corresp.symbol;
        if (class_symbol != nullptr &&
            (class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union))
            class_symbol->variant.class_struct_union.extra_info->scope_number = level->number;
    }
    // The type is kept only for these kinds. For others the argument is dropped, and assoc_type
    // stays null.
    if (kind == ssk_class || kind == ssk_class_reactivation || kind == ssk_func_prototype ||
        kind == ssk_template_instantiation)
        level->assoc_type = assoc_type;
    level->assoc_routine = assoc_routine;
    level->assoc_namespace = assoc_namespace;
    level->instantiated_symbol = instantiated_symbol;
    level->template_symbol = template_symbol;
    level->template_args = template_args;
    level->template_info = template_info;

    // Saved current-scope state.
    level->template_param_scope_depth = template_param_scope_depth;
    // The values saved here are read back in two ways. The instantiation, access, deferral,
    // expression and lookup fields hold the state before the push, and pop_scope takes them from
    // the popped level. The function, namespace and template parameter depths are updated further
    // down to the state inside this level, and pop_scope takes them from the level that becomes
    // the top.
    level->instantiation_scope_depth = instantiation_scope_depth;
    level->start_position = curr_token_pos;
    level->function_scope_depth = function_scope_depth;
    level->access_scope_depth = access_scope_depth;
    level->access_deferral_depth = access_deferral_depth;
    level->expression_context = expr_stack_top;
    level->saved_object_lifetime = curr_object_lifetime;
    level->namespace_scope_depth = namespace_scope_depth;
    level->saved_lookup_chain_depth = lookup_chain_depth;
    level->sequence_marker = symbol_sequence_counter + 1;

    // Flags.
    if (kind == ssk_file) {
        if (options & pso_wrap_up_file_scope)
            level->flags5 |= ssf5_walk_scope_stack | ssf5_wrap_up_file_scope;
        // The linkage value is stored one bit up in flags4, so it is shifted left by one here and
        // wherever else it is written.
        level->flags4 |= uint8_t((cplusplus() ? linkage_cplusplus : linkage_c) << 1);
    } else {
        a_boolean walk = FALSE;
        if (cplusplus()) {
            switch (kind) {
            case ssk_namespace_extension:
            case ssk_namespace_reactivation:
            case ssk_class_reactivation:
            case ssk_template_instantiation:
                walk = TRUE;
                break;
            case ssk_class:
                // The members of the bases are found through the class level.
                walk = assoc_type != nullptr &&
                       (class_has_template_info(assoc_type) || class_has_bases(assoc_type));
                break;
            default:
                break;
            }
        }
        // The walk mark is inherited: once a level has it, the levels above it have it too. The
        // enclosing level exists here because push_scope_full refuses any push on an empty stack.
        if (walk || (enclosing->flags5 & ssf5_walk_scope_stack))
            level->flags5 |= ssf5_walk_scope_stack;
        // function_scope_depth still has its value from before the push. For a C++ class it
        // becomes -1 further down, so testing it later would never find a local class.
        if ((kind == ssk_class || kind == ssk_class_reactivation) && function_scope_depth != -1)
            level->flags |= ssf_local_class;
        if (cplusplus()) {
            if (kind == ssk_template_params || kind == ssk_template_instantiation ||
                kind == ssk_pragma)
                level->flags |= ssf_template_or_pragma;
            else
                level->flags |= enclosing->flags & ssf_template_or_pragma;
            // An instance made while a template's own definition is read
            // is code of its own.
            if (kind != ssk_template_instantiation)
                level->flags |= enclosing->flags & ssf_template_definition;
        }
        if (kind == ssk_function && assoc_routine != nullptr && assoc_routine->type != nullptr &&
            assoc_routine->type->kind == tk_routine &&
            (assoc_routine->type->variant.routine.extra_info->flags3 & rtf3_function_level_mark))
            level->flags |= ssf_routine_type_mark;
        // Marks the first declaration level inside an instantiation, using depths from before this
        // push. With the file at 0, an instantiation at 1 and a class at 2, decl_scope_depth is 0,
        // below 1, so the class is marked. A function at 3 finds decl_scope_depth 2 and is not.
        if (is_declaration_level_kind(kind) && instantiation_scope_depth != -1 &&
            decl_scope_depth < instantiation_scope_depth) {
            a_symbol* instance = scope_stack[instantiation_scope_depth].instantiated_symbol;
            if (instance == nullptr || instance->kind != sk_static_data_member)
                level->flags |= ssf_decl_in_instantiation;
        }
        // For a static data member the mark goes on the instantiation level itself. The test above
        // leaves it off the declaration levels inside such an instance.
        if (kind == ssk_template_instantiation && instantiated_symbol != nullptr &&
            instantiated_symbol->kind == sk_static_data_member)
            level->flags |= ssf_decl_in_instantiation;

        // Second flag byte: instantiation mode.
        switch (kind) {
        case ssk_template_instantiation:
            // The option bits sit one position higher than the matching bits of flags2, hence the
            // shift. Changing either set of constants means changing both.
            level->flags2 |= uint8_t((options & pso_instantiation_mode) >> 1);
            break;
        case ssk_namespace:
        case ssk_namespace_extension:
            break;
        default:
            // Nested levels keep the mode of the instantiation they are in. Namespace levels start
            // without it, as they are not part of the instance.
            level->flags2 |= enclosing->flags2 & ssf2_instantiation_mode;
            break;
        }
        if (cplusplus()) {
            if ((kind == ssk_class || kind == ssk_class_reactivation) && assoc_type != nullptr &&
                (assoc_type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
                level->flags2 |= ssf2_dependent_class;
            // Dependence spreads inward, so a function or block inside a dependent class carries
            // the mark as well, whatever its own kind.
            level->flags2 |= enclosing->flags2 & ssf2_dependent_class;
        }
        if (kind == ssk_block)
            level->flags2 |= enclosing->flags2 & ssf2_inherited_by_blocks;

        // Linkage.
        if (!cplusplus()) {
            level->flags4 |= uint8_t(linkage_c << 1);
        } else if (kind == ssk_template_instantiation && template_symbol != nullptr) {
            level->flags4 |= uint8_t(template_linkage(template_symbol) << 1);
        } else {
            // A level takes over the linkage in force below it, including the mark that a linkage
            // block is open. An instantiation with a template symbol takes the template's linkage
            // instead, whatever surrounds the place of instantiation.
            level->flags4 |= enclosing->flags4 & (ssf4_linkage | ssf4_in_linkage_block);
        }
        if (options & pso_keep_template_params)
            level->flags4 |= ssf4_push_option_0;
        // An instantiation level goes without this mark only if it is pushed with
        // pso_keep_template_params while no other instantiation is open. The test needs
        // instantiation_scope_depth from before the push.
        if (kind == ssk_template_instantiation &&
            !(instantiation_scope_depth == -1 && (options & pso_keep_template_params)))
            level->flags4 |= ssf4_nested_instantiation;

        // Try-block nesting (exception handling is off: only the marks).
        if (kind == ssk_block || kind == ssk_condition)
            level->flags5 |= enclosing->flags5 & ssf5_inside_try_block;
    }

    // Lookup chain.
    if (kind != ssk_file)
        level->lookup_parent = kind == ssk_lookup_reset ? 0 : lookup_chain_depth;
    // lookup_parent has to be set before this point, while lookup_chain_depth still names the old
    // head of the chain. A lookup reset links straight to level 0, so a lookup passes over
    // everything between it and the file level.
    curr_scope_depth = depth;
    lookup_chain_depth = depth;

    // Declaration level.
    if (is_declaration_level_kind(kind))
        decl_scope_depth = depth;

    // C++ state.
    if (cplusplus()) {
        if (kind == ssk_class || kind == ssk_class_reactivation) {
            ++class_scope_nesting;
            // This must run before the function state is cleared below, since a C++ class push
            // sets function_scope_depth to -1. The flag is set here but never cleared; pop_scope
            // derives it from the level that becomes the top.
            if (function_scope_depth != -1)
                in_local_class = TRUE;
        }
        if (kind == ssk_template_instantiation) {
            instantiation_scope_depth = depth;
            // Runs once the new depth is current; pop_scope makes the matching unbind call for the
            // same depth.
            bind_template_param_symbols(depth);
            if (template_info != nullptr)
                level->operator_lookup_cache = template_operator_lookup_cache(template_info);
        }
        switch (kind) {
        case ssk_class:
        case ssk_class_reactivation:
        case ssk_template_instantiation:
        case ssk_routine_access:
        case ssk_function:
            access_scope_depth = depth;
            break;
        default:
            break;
        }
        switch (kind) {
        case ssk_file:
        case ssk_namespace:
        case ssk_namespace_extension:
        case ssk_class:
        case ssk_pragma:
            access_deferral_depth = depth;
            break;
        case ssk_template_instantiation:
            // With pso_keep_template_params the instantiation leaves the deferral depth alone, and
            // likewise template_param_scope_depth below.
            if (!(options & pso_keep_template_params))
                access_deferral_depth = depth;
            break;
        case ssk_block:
        case ssk_lookup_reset:
        case ssk_condition:
        case ssk_function:
            access_deferral_depth = -1;
            break;
        default:
            break;
        }
        if (kind == ssk_template_params)
            template_param_scope_depth = depth;
        else if (kind == ssk_template_instantiation && !(options & pso_keep_template_params))
            template_param_scope_depth = -1;
        // Each of these levels starts with an empty expression stack, so expressions in progress
        // outside are not visible inside. The old top was saved in expression_context, and
        // pop_scope reinstates it.
        if (kind == ssk_template_instantiation || kind == ssk_pragma || kind == ssk_function)
            expr_stack_top = nullptr;
    }
    // The level's own copy has to follow the global, because pop_scope reads it when a level above
    // this one is popped. Updating only the global would give a stale depth after the first inner
    // pop.
    if (kind == ssk_template_params)
        level->template_param_scope_depth = depth;
    else if (kind == ssk_template_instantiation && !(options & pso_keep_template_params))
        level->template_param_scope_depth = -1;
    if (kind == ssk_file || kind == ssk_namespace || kind == ssk_namespace_extension) {
        namespace_scope_depth = depth;
        level->namespace_scope_depth = depth;
    }

    // Function state.
    if (kind == ssk_function) {
        function_scope_depth = depth;
        innermost_function_scope = scope;
        level->function_scope_depth = depth;
    } else if (kind == ssk_namespace || kind == ssk_namespace_extension ||
               (cplusplus() && (kind == ssk_class || kind == ssk_template_instantiation))) {
        // Code in a nested namespace, class or instance is not part of the outer function. The
        // level's copy is cleared too, so popping an inner level keeps the outer function hidden,
        // while popping this one brings it back from the level below.
        function_scope_depth = -1;
        innermost_function_scope = nullptr;
        level->function_scope_depth = -1;
    }

    // Object lifetimes (C++).
    if (cplusplus()) {
        // These levels do not continue the lifetime of the code around them but start again from
        // the file scope's. For a function, its own block lifetime is then pushed on top of that.
        if (kind == ssk_function || kind == ssk_template_instantiation || kind == ssk_pragma ||
            kind == ssk_func_prototype)
            curr_object_lifetime = depth > 0 ? scope_stack[0].lifetime : nullptr;
        // A lifetime supplied by the caller is made current as it is and no new one is created.
        // For a block, condition or function, pop_scope still ends it.
        if (lifetime != nullptr) {
            curr_object_lifetime = lifetime;
            level->lifetime = lifetime;
        } else if (kind == ssk_file) {
            // The file scope's lifetime is created only once. It has to be in the file scope
            // region, so that region is selected for the call and the earlier one is put back
            // afterwards.
            if (scope != nullptr && scope->lifetime == nullptr) {
                a_memory_region saved = curr_il_region;
                set_current_region(file_scope_region);
                push_object_lifetime(iek_scope, scope, olk_global_static);
                set_current_region(saved);
            }
            if (scope != nullptr)
                curr_object_lifetime = scope->lifetime;
            level->lifetime = curr_object_lifetime;
        } else if (kind == ssk_function || kind == ssk_block || kind == ssk_condition) {
            push_object_lifetime(iek_scope, scope, olk_block);
            // Recorded so that pop_scope can check that everything opened inside was closed before
            // it ends this lifetime.
            level->lifetime = curr_object_lifetime;
        }
    }
    // Null for a level without an IL scope, for instance a plain block, so a null result does not
    // mean that the push failed.
    return scope;
}

// Checks what push_level takes for granted: for every kind but ssk_file it reads the enclosing
// entry without a null test. The file level must come from push_file_scope, as only that passes an
// existing IL scope.
a_scope* push_scope_full(int32_t number, uint8_t kind, a_type* assoc_type, a_routine* assoc_routine,
                         a_namespace* assoc_namespace, a_symbol* instantiated_symbol,
                         a_symbol* template_symbol, a_template_arg* template_args,
                         template_param_list* template_info, an_object_lifetime* lifetime,
                         unsigned options) {
    if (kind == ssk_file)
        assertion_failed(__FILE__, __LINE__, "push_scope_full:", "use push_file_scope");
    if (curr_scope_depth < 0)
        assertion_failed(__FILE__, __LINE__, "push_scope_full:", "empty scope stack");
    return push_level(number, kind, nullptr, assoc_type, assoc_routine, assoc_namespace,
                      instantiated_symbol, template_symbol, template_args, template_info, lifetime,
                      options);
}

a_scope* push_scope(uint8_t kind, int32_t number, a_type* assoc_type, a_routine* assoc_routine) {
    return push_scope_full(number, kind, assoc_type, assoc_routine, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, 0);
}

a_scope* push_block_scope_with_lifetime(an_object_lifetime* lifetime) {
    return push_scope_full(-1, ssk_block, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, lifetime, 0);
}

// The mark makes pop_scope record the level's for-init differences after the pop. A block push
// creates no IL scope, so one is requested explicitly, and that is the scope returned.
a_scope* push_for_init_scope() {
    push_scope(ssk_block, -1, nullptr, nullptr);
    scope_stack[curr_scope_depth].flags3 |= ssf3_for_init;
    return ensure_il_scope_exists(curr_scope_depth);
}

a_scope* push_template_param_scope(template_param_list* template_info) {
    return push_scope_full(-1, ssk_template_params, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, template_info, nullptr, 0);
}

// Only valid on an empty stack, so the file level is always level 0. The scope must already exist
// and brings its own number. With wrap_up set, pop_scope leaves out its wrapup_scope call for this
// level.
void push_file_scope(a_scope* scope, a_boolean wrap_up) {
    if (curr_scope_depth != -1)
        assertion_failed(__FILE__, __LINE__, "push_file_scope:", "scope stack not empty");
    push_level(scope->number, ssk_file, scope, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, wrap_up ? pso_wrap_up_file_scope : 0);
    // The file scope's namespace-level using-directives.
    if (cplusplus())
        add_namespace_level_using_directives(0, scope);
}

// ---------------------------------------------------------------------------
// Pop

namespace {

// Hands the child IL scopes of the level to its IL scope or to the enclosing
// level.
void hand_over_child_scopes(int depth) {
    a_scope_stack_entry* level = &scope_stack[depth];
    if (level->child_scopes == nullptr)
        return;
    // A prototype normally has no IL scope, but its children need an owner. Only the outermost of
    // nested prototypes gets one; an inner prototype passes its children outward until they arrive
    // there.
    if (level->assoc_scope == nullptr && level->kind == ssk_func_prototype && depth > 0 &&
        scope_stack[depth - 1].kind != ssk_func_prototype)
        ensure_il_scope_exists(depth);
    // The entry is read again because the call above may have given it an IL scope.
    level = &scope_stack[depth];
    if (level->assoc_scope != nullptr) {
        level->assoc_scope->nested_scopes = level->child_scopes;
        return;
    }
    if (depth == 0)
        return;
    a_scope_stack_entry* enclosing = &scope_stack[depth - 1];
    // With no IL scope of its own, the level's whole list is spliced onto the end of the enclosing
    // level's list. The tail moves along with it, so later children follow in order.
    if (enclosing->child_scopes_tail != nullptr)
        enclosing->child_scopes_tail->next = level->child_scopes;
    else
        enclosing->child_scopes = level->child_scopes;
    enclosing->child_scopes_tail = level->child_scopes_tail;
    if (enclosing->assoc_scope != nullptr && enclosing->assoc_scope->nested_scopes == nullptr)
        enclosing->assoc_scope->nested_scopes = enclosing->child_scopes;
}

// The function level's region: kept, finished or released.
void finish_function_region(int depth) {
    a_scope_stack_entry* level = &scope_stack[depth];
    if (level->kind != ssk_function)
        internal_error("pop_scope: region of its own on a level that is no function level");
    a_scope* scope = level->assoc_scope;
    a_routine* routine = level->assoc_routine;
    a_memory_region region = level->region;
    // A body read in a template's own definition (a local class's member
    // too) is checked, never generated; an implicit member of another
    // class that it makes is code.
    a_boolean not_generated =
        (level->flags5 & ssf5_not_generated) ||
        ((level->flags & ssf_template_definition) &&
         !(routine != nullptr && (routine->flags1 & rf1_implicitly_declared))) ||
        (routine != nullptr && routine_in_uninstantiated_context(routine));
    a_boolean kept;
    // The end-of-function processing is skipped here only when lowering is on, the body is to be
    // generated and function_scope_region_kept says so for the routine. The flag set below is the
    // trace left for the later wrap-up.
    if (il_lowering_enabled() && !not_generated && routine != nullptr &&
        function_scope_region_kept(routine)) {
        kept = TRUE;
        function_region_kept = TRUE;
    } else {
        end_of_function_scope_processing(scope, not_generated);
        level = &scope_stack[depth];
        kept = !not_generated;
    }
    if (kept) {
        if (routine != nullptr) {
            routine->flags2 |= rf2_has_own_region;
            routine->memory_region = region;
        }
        trim_region(region);
    } else if (not_generated) {
        // The routine is marked so that other code can tell that it has no generated body, and the
        // level drops its IL scope so that the remaining steps of pop_scope do not touch it.
        if (routine != nullptr)
            routine->flags2 |= rf2_not_generated;
        finish_scope_il_state(scope);
        // The IL scope lived in the released region.
        scope_stack[depth].assoc_scope = nullptr;
    } else {
        release_region(region);
    }
}

} // namespace

// Closes the top level. The order of the steps matters: symbols are wrapped up while the level is
// still current, children are handed over before the function's region is finished, and the
// globals change last. The entry pointer is fetched again after calls that can reach other scope
// code, since a push made there could move the array.
void pop_scope() {
    if (curr_scope_depth < 0)
        assertion_failed(__FILE__, __LINE__, "pop_scope:", "empty scope stack");
    int depth = curr_scope_depth;
    a_scope_stack_entry* level = &scope_stack[depth];
    uint8_t kind = level->kind;

    // 1. The symbols of the level.
    if (!(level->flags5 & ssf5_wrap_up_file_scope)) {
        wrapup_scope(level->assoc_scope, kind, list_tails_of_level(level), FALSE);
        level = &scope_stack[depth];
        if (kind == ssk_file)
            close_no_scope_list();
    }

    // 2. Pragmas left on the level.
    if (level->construct_pragmas != nullptr) {
        if (front_end_error_count == 0)
            assertion_failed(__FILE__, __LINE__, "pop_scope:", "curr_construct_pragmas != NULL");
        free_pending_pragma_list(level->construct_pragmas);
        level->construct_pragmas = nullptr;
    }
    if (level->pending_pragmas != nullptr) {
        a_pending_pragma* list = level->pending_pragmas;
        level->pending_pragmas = nullptr;
        reject_pragma_list(list);
        level = &scope_stack[depth];
    }

    // 3. C++: using-directives, lifetimes.
    if (cplusplus()) {
        if (level->using_directives != nullptr) {
            update_scope_symbol_depth_marks(depth, FALSE, 0);
            if (kind != ssk_file && level->lookup_parent >= 0)
                update_scope_symbol_depth_marks(level->lookup_parent, TRUE, 0);
            free_using_directive_entries_of_level(level);
        }
        if (level->function_name_variables != nullptr) {
            for (int i = 0; i < 3; ++i)
                level->function_name_variables[i] = nullptr;
        }
        switch (kind) {
        case ssk_func_prototype:
        case ssk_template_instantiation:
        case ssk_pragma:
            // Everything opened inside such a level must have been closed by now, which leaves the
            // file scope's lifetime that the push made current. Only then may the outer one
            // return.
            if (curr_object_lifetime != scope_stack[0].lifetime)
                assertion_failed(__FILE__, __LINE__,
                                 "pop_scope: curr_object_lifetime is not that of", "file scope");
            curr_object_lifetime = level->saved_object_lifetime;
            break;
        case ssk_block:
        case ssk_condition:
        case ssk_function:
            if (curr_object_lifetime != level->lifetime)
                assertion_failed(__FILE__, __LINE__, "pop_scope: unexpected curr_object_lifetime",
                                 "for function or block scope");
            pop_object_lifetime();
            if (kind == ssk_function) {
                if (!(level->flags5 & ssf5_not_generated))
                    free_control_flow_descrs(level->assoc_scope);
                // Popping the function's lifetime does not lead back to the surrounding code,
                // because the push started from the file scope's lifetime. When a local class
                // member's body is read inside a function's block, the block's lifetime comes back
                // from the saved field.
                curr_object_lifetime = level->saved_object_lifetime;
            }
            break;
        default:
            break;
        }
    }
    if (level->for_init_differences != nullptr)
        free_for_init_differences(level);

    // 4. Deferred access checks.
    if ((level->flags2 & ssf2_defers_access_checks) || level->deferred_access_checks != nullptr)
        assertion_failed(__FILE__, __LINE__, "pop_scope:", "deferred access checks still on list");

    // 5. Closed scopes.
    if (kind == ssk_file || kind == ssk_namespace || kind == ssk_namespace_extension)
        list_tails_of_level(level)->flags |= pbf_closed;

    // 6. Child scopes.
    hand_over_child_scopes(depth);
    level = &scope_stack[depth];

    // 7. The region of a function.
    a_boolean own_region = level->region != file_scope_region;
    // A level owns its region only if no level below uses it. A block shares the region of its
    // function, so popping the block finds it at the function level and leaves it alone; popping
    // the function finds no other user and finishes it.
    for (int d = depth - 1; own_region && d >= 0; --d) {
        if (scope_stack[d].region == level->region)
            own_region = FALSE;
    }
    if (own_region) {
        finish_function_region(depth);
        level = &scope_stack[depth];
    }

    // 8. The IL scope, type restores, template parameters.
    if (level->assoc_scope != nullptr)
        level->assoc_scope->scope_stack_depth = -1;
    // Declarations changed for the duration of this level get their earlier types back only here,
    // so the wrap-up and the function's end processing still see the types that were valid inside.
    apply_type_restore_list(level);
    if (kind == ssk_template_instantiation)
        unbind_template_param_symbols(depth);

    // 9. The current-scope state.
    lookup_chain_depth = level->saved_lookup_chain_depth;
    a_memory_region previous_region = level->previous_region;
    int32_t saved_instantiation_depth = level->instantiation_scope_depth;
    int32_t saved_access_scope_depth = level->access_scope_depth;
    int32_t saved_access_deferral_depth = level->access_deferral_depth;
    an_expr_stack_entry* saved_expression_context = level->expression_context;
    --curr_scope_depth;
    // The region is switched back only if it differs and one was recorded.
    if (previous_region != no_region && previous_region != curr_il_region)
        set_current_region(previous_region);
    // These globals describe the level that is now on top, so they come from its entry. After the
    // last pop they return to their values for an empty stack.
    if (curr_scope_depth >= 0) {
        a_scope_stack_entry* inner = &scope_stack[curr_scope_depth];
        in_local_class = (inner->flags & ssf_local_class) != 0;
        function_scope_depth = inner->function_scope_depth;
        innermost_function_scope =
            function_scope_depth >= 0 ? scope_stack[function_scope_depth].assoc_scope : nullptr;
        namespace_scope_depth = inner->namespace_scope_depth;
        template_param_scope_depth = inner->template_param_scope_depth;
    } else {
        in_local_class = FALSE;
        function_scope_depth = -1;
        innermost_function_scope = nullptr;
        namespace_scope_depth = -1;
        template_param_scope_depth = -1;
    }
    if (cplusplus()) {
        if (kind == ssk_class || kind == ssk_class_reactivation)
            --class_scope_nesting;
        // Unlike the depths above, these hold the state from before the push and were copied out
        // of the popped level.
        instantiation_scope_depth = saved_instantiation_depth;
        access_scope_depth = saved_access_scope_depth;
        access_deferral_depth = saved_access_deferral_depth;
        expr_stack_top = saved_expression_context;
    }
    decl_scope_depth = curr_scope_depth >= 0 ? declaration_level_at_or_below(curr_scope_depth) : -1;

    // 10. A for-init level hands its differences to the enclosing level.
    if (scope_stack[depth].flags3 & ssf3_for_init)
        record_for_init_differences(depth);
}

// ---------------------------------------------------------------------------
// Linkage

void push_scope_mode_flags(uint8_t linkage) {
    // Changes the linkage of the current level in place, without pushing a level. The matching pop
    // writes to whatever level is then current, so all scopes opened in between must be closed
    // first.
    a_scope_stack_entry* level = &scope_stack[curr_scope_depth];
    a_linkage_save_entry* entry = free_linkage_save_entries;
    if (entry != nullptr)
        free_linkage_save_entries = entry->next;
    else
        entry = static_cast<a_linkage_save_entry*>(alloc_in_region(0, sizeof *entry));
    // Both the old linkage and the block mark are saved. For nested linkage blocks the mark must
    // still be set after the inner one ends.
    entry->linkage = level_linkage(level);
    entry->in_linkage_block = (level->flags4 & ssf4_in_linkage_block) != 0;
    entry->next = linkage_save_stack;
    linkage_save_stack = entry;
    level->flags4 = uint8_t((level->flags4 & ~ssf4_linkage) | ((linkage << 1) & ssf4_linkage) |
                            ssf4_in_linkage_block);
}

void pop_scope_mode_flags() {
    a_linkage_save_entry* entry = linkage_save_stack;
    if (entry == nullptr)
        internal_error("pop_scope_mode_flags: empty linkage stack");
    linkage_save_stack = entry->next;
    a_scope_stack_entry* level = &scope_stack[curr_scope_depth];
    // Both fields are cleared before the saved values are merged in, so no bits of the ending
    // block's linkage remain. The record then goes to the free list for the next push.
    level->flags4 = uint8_t((level->flags4 & ~(ssf4_linkage | ssf4_in_linkage_block)) |
                            ((entry->linkage << 1) & ssf4_linkage) |
                            (entry->in_linkage_block ? ssf4_in_linkage_block : 0));
    entry->next = free_linkage_save_entries;
    free_linkage_save_entries = entry;
}

// ---------------------------------------------------------------------------
// Type restores

void add_type_restore_entry(int depth, void* entity, uint8_t entity_kind, a_type* previous_type) {
    if (depth < 0 || depth > curr_scope_depth)
        internal_error("add_type_restore_entry: bad scope depth");
    a_type_restore_entry* entry = free_type_restore_entries;
    if (entry != nullptr)
        free_type_restore_entries = entry->next;
    else
        entry = static_cast<a_type_restore_entry*>(alloc_in_region(0, sizeof *entry));
    entry->entity = entity;
    entry->entity_kind = entity_kind;
    entry->previous_type = previous_type;
    // New entries go to the front, so the latest change is undone first. If a variable goes from
    // type A to B and then to C at the same level, the list gives back B, then A, and it ends with
    // its first type.
    entry->next = scope_stack[depth].type_restore_list;
    scope_stack[depth].type_restore_list = entry;
}

// Restores the types and returns the records in one go: the loop remembers the last entry, whose
// link then joins the whole list to the free list. Emptying the level's list prevents a second
// restore. Only variables and routines can be recorded.
void apply_type_restore_list(a_scope_stack_entry* level) {
    a_type_restore_entry* entry = level->type_restore_list;
    if (entry == nullptr)
        return;
    a_type_restore_entry* last = nullptr;
    for (; entry != nullptr; last = entry, entry = entry->next) {
        if (entry->entity_kind == iek_variable)
            static_cast<a_variable*>(entry->entity)->type = entry->previous_type;
        else if (entry->entity_kind == iek_routine)
            static_cast<a_routine*>(entry->entity)->type = entry->previous_type;
        else
            internal_error("apply_type_restore_list: bad entity kind");
    }
    last->next = free_type_restore_entries;
    free_type_restore_entries = level->type_restore_list;
    level->type_restore_list = nullptr;
}

// ---------------------------------------------------------------------------
// Queries

int depth_of_scope_number(int32_t number) {
    // Searches from the top, so if a scope is open and also reactivated above, the reactivated
    // level is found. -1 means that the number is not on the stack.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        if (scope_stack[depth].number == number)
            return depth;
    }
    return -1;
}

// Gives the depth of the level where the symbol was declared, or -1 if that scope is not open.
// local may be null; otherwise it is set on every path and becomes TRUE only for a level above 0
// in a function or local class.
int scope_depth_of_symbol(a_symbol* symbol, a_boolean* local) {
    if (local != nullptr)
        *local = FALSE;
    if (symbol->scope_number == -1 || curr_scope_depth < 0)
        return -1;
    if (symbol->scope_number == scope_stack[0].number)
        return 0;
    int found = -1;
    // Tried before the search because most lookups concern the current declaration level. It also
    // comes before the prototype test below, so a template's prototype class is still found when
    // declared right here.
    if (decl_scope_depth >= 0 && symbol->scope_number == scope_stack[decl_scope_depth].number) {
        found = decl_scope_depth;
    } else {
        if ((symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
            class_is_template_prototype(symbol->variant.class_struct_union.type))
            return -1;
        for (int depth = curr_scope_depth; depth > 0; --depth) {
            const a_scope_stack_entry& level = scope_stack[depth];
            // A reactivated level repeats the number of a scope declared elsewhere. Skipping it
            // makes the result the level where the scope was really opened, or -1 if that is
            // closed.
            if (level.kind == ssk_class_reactivation || level.kind == ssk_namespace_reactivation)
                continue;
            if (level.number == symbol->scope_number) {
                found = depth;
                break;
            }
        }
    }
    if (found > 0 && local != nullptr) {
        const a_scope_stack_entry& level = scope_stack[found];
        *local = level.function_scope_depth != -1 || (level.flags & ssf_local_class) ||
                 level.kind == ssk_function;
    }
    return found;
}

// At level 0 the answer is always TRUE, and at levels that do not open or extend a namespace,
// reactivations included, it is FALSE. Otherwise enclosing namespaces count too: a symbol of A::B
// is accepted for a level of A, as the walk goes outward from B.
a_boolean symbol_declared_in_scope(a_symbol* symbol, int depth) {
    if (depth == 0)
        return TRUE;
    const a_scope_stack_entry& level = scope_stack[depth];
    if (level.kind != ssk_namespace && level.kind != ssk_namespace_extension)
        return FALSE;
    a_namespace* target = level.assoc_namespace;
    a_namespace* ns = enclosing_namespace_of_symbol(symbol);
    while (ns != nullptr) {
        ns = f_skip_namespace_aliases(ns);
        if (ns == target)
            return TRUE;
        a_symbol* ns_symbol = ns->source_corresp.symbol;
        if (ns->source_corresp.flags2 & scf2_class_member)
            break;
        ns = ns->source_corresp.parent.namespace_entry;
        (void)ns_symbol;
    }
    return FALSE;
}

a_scope_list_tails* get_pointers_block_for_scope(a_scope* scope) {
    switch (scope->kind) {
    case sck_file:
        // Without a current unit, or before it has a file scope, the current tails are the only
        // ones to use. Any other file scope is searched for among the units, and finding none is
        // an internal error.
        if (curr_trans_unit == nullptr || curr_trans_unit->file_scope == scope ||
            curr_trans_unit->file_scope == nullptr)
            return curr_file_scope_tails();
        for (trans_unit_record* unit = primary_trans_unit; unit != nullptr; unit = unit->next) {
            if (unit->file_scope == scope)
                return &unit->file_scope_tails;
        }
        internal_error("get_pointers_block_for_scope: file scope not found");
    case sck_namespace: {
        // A namespace's block hangs on its symbol, so it is found whether or not the namespace is
        // open. Null is possible when the scope has no namespace or the namespace has no symbol.
        a_namespace* ns = scope->assoc.namespace_entry;
        if (ns == nullptr)
            return nullptr;
        ns = f_skip_namespace_aliases(ns);
        a_symbol* symbol = ns->source_corresp.symbol;
        return symbol != nullptr ? namespace_pointers_block(symbol) : nullptr;
    }
    default:
        // Other scopes have list tails only while they are on the stack. pop_scope sets
        // scope_stack_depth to -1, so a closed scope gives null here.
        if (scope->scope_stack_depth < 0 || scope->scope_stack_depth > curr_scope_depth)
            return nullptr;
        // The depth is only an index, so the entry must point back to the same scope. A mismatch
        // means that the depth was recorded for a different stack, that of another unit.
        if (scope_stack[scope->scope_stack_depth].assoc_scope != scope)
            internal_error("get_pointers_block_for_scope: wrong trans unit");
        return list_tails_of_level(&scope_stack[scope->scope_stack_depth]);
    }
}

a_boolean in_template_class_or_function_scope() {
    // Follows the lookup chain instead of the array, so levels hidden by a lookup reset do not
    // count. The walk ends at the nearest namespace level and never tests level 0.
    for (int depth = lookup_chain_depth; depth > 0; depth = scope_stack[depth].lookup_parent) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind == ssk_namespace || level.kind == ssk_namespace_extension ||
            level.kind == ssk_namespace_reactivation)
            break;
        if ((level.kind == ssk_class || level.kind == ssk_class_reactivation) &&
            level.assoc_type != nullptr && class_has_template_info(level.assoc_type))
            return TRUE;
        if (level.kind == ssk_function && level.assoc_routine != nullptr &&
            level.assoc_routine->template_entry != nullptr)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Initialisation

void scope_stk_one_time_init() {
    // Registers the stack and the state that goes with it, so that each translation unit has its
    // own values. Every variable registered here also gets its starting value in
    // scope_stk_init_for_trans_unit, and a new one has to be added in both places. The free lists
    // and function_region_kept are not registered; scope_stk_reset clears them.
    f_register_trans_unit_variable(&scope_stack, sizeof scope_stack, 0);
    f_register_trans_unit_variable(&scope_stack_allocated, sizeof scope_stack_allocated, 0);
    f_register_trans_unit_variable(&curr_scope_depth, sizeof curr_scope_depth, 0);
    f_register_trans_unit_variable(&lookup_chain_depth, sizeof lookup_chain_depth, 0);
    f_register_trans_unit_variable(&decl_scope_depth, sizeof decl_scope_depth, 0);
    f_register_trans_unit_variable(&function_scope_depth, sizeof function_scope_depth, 0);
    f_register_trans_unit_variable(&innermost_function_scope, sizeof innermost_function_scope, 0);
    f_register_trans_unit_variable(&instantiation_scope_depth, sizeof instantiation_scope_depth, 0);
    f_register_trans_unit_variable(&template_param_scope_depth, sizeof template_param_scope_depth,
                                   0);
    f_register_trans_unit_variable(&access_deferral_depth, sizeof access_deferral_depth, 0);
    f_register_trans_unit_variable(&access_scope_depth, sizeof access_scope_depth, 0);
    f_register_trans_unit_variable(&namespace_scope_depth, sizeof namespace_scope_depth, 0);
    f_register_trans_unit_variable(&in_local_class, sizeof in_local_class, 0);
    f_register_trans_unit_variable(&class_scope_nesting, sizeof class_scope_nesting, 0);
    f_register_trans_unit_variable(&linkage_save_stack, sizeof linkage_save_stack, 0);
}

// Only the list heads are dropped and no record is freed one by one, since the records come from
// region memory. Keeping a head past the life of that memory would hand out dead records.
void scope_stk_reset() {
    free_using_directive_entries = nullptr;
    free_for_init_difference_entries = nullptr;
    free_linkage_save_entries = nullptr;
    free_type_restore_entries = nullptr;
    function_region_kept = FALSE;
}

void scope_stk_init_for_trans_unit() {
    // Each unit has a scope stack of its own.
    scope_stack = nullptr;
    // The size must be reset together with the pointer: with a null array and a size of 0, the
    // first push allocates 30 entries.
    scope_stack_allocated = 0;
    curr_scope_depth = -1;
    lookup_chain_depth = -1;
    decl_scope_depth = -1;
    function_scope_depth = -1;
    innermost_function_scope = nullptr;
    instantiation_scope_depth = -1;
    template_param_scope_depth = -1;
    access_deferral_depth = -1;
    access_scope_depth = -1;
    namespace_scope_depth = -1;
    in_local_class = FALSE;
    class_scope_nesting = 0;
    linkage_save_stack = nullptr;
}

// ---------------------------------------------------------------------------
// Template class scopes

int template_class_scope_depth() {
    // Walks the array itself, so unlike in_template_class_or_function_scope it passes namespace
    // levels and ignores lookup resets. It also accepts dependent classes and template parameter
    // levels. The innermost match wins, and 0 stands for none, as the file level is never a match.
    for (int depth = curr_scope_depth; depth > 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if ((level.kind == ssk_class || level.kind == ssk_class_reactivation) &&
            level.assoc_type != nullptr &&
            (class_has_template_info(level.assoc_type) ||
             (level.assoc_type->variant.class_struct_union.class_flags2 & ctf2_template_dependent)))
            return depth;
        if (level.kind == ssk_function && level.assoc_routine != nullptr &&
            level.assoc_routine->template_entry != nullptr)
            return depth;
        if (level.kind == ssk_template_params)
            return depth;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Stand-ins for parts of the class and template code.

void enter_template_param_type_symbol(a_type* type, const char* name) {
    // Stand-in: template parameters are entered by the template code; the
    // type keeps the name.
    if (name != nullptr)
        type->source_corresp.name = copy_il_string(file_scope_region, name);
}
