#include "parser/qor/scope_stk.h"

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_def.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"

a_scope_stack_entry* scope_stack = nullptr;
int scope_stack_allocated = 0;
int curr_scope_depth = -1;
int function_scope_depth = -1;
int innermost_namespace_depth = 0;
int decl_scope_depth = -1;
a_scope* innermost_function_scope = nullptr;
int instantiation_context_index = -1;

a_scope_list_tails* list_tails_of_level(a_scope_stack_entry* level) {
    return level->list_tails != nullptr ? level->list_tails : &level->embedded_list_tails;
}

void init_pointers_block(a_pointers_block* block) {
    *block = a_pointers_block{};
}

a_scope_list_tails* get_pointers_block_for_scope(a_scope* scope) {
    switch (scope->kind) {
    case sck_file:
        for (trans_unit_record* unit = primary_trans_unit; unit; unit = unit->next) {
            if (unit->file_scope == scope)
                return &unit->file_scope_tails;
        }
        if (curr_trans_unit != nullptr)
            return &curr_trans_unit->file_scope_tails;
        return nullptr;
    case sck_namespace: {
        a_namespace* ns = scope->assoc.namespace_entry;
        a_symbol* symbol = ns != nullptr ? ns->source_corresp.symbol : nullptr;
        return symbol != nullptr ? namespace_pointers_block(symbol) : nullptr;
    }
    case sck_function:
        if (scope->scope_stack_depth >= 0 && scope->scope_stack_depth <= curr_scope_depth)
            return list_tails_of_level(&scope_stack[scope->scope_stack_depth]);
        return nullptr;
    default:
        return nullptr;
    }
}

// Namespace levels. Only the first definition of a namespace is pushed so far,
// and only a namespace that declares no symbols can be closed again (closing
// moves the symbols to the inactive lists, which comes with the scope-stack
// code); reopening and reactivating namespaces come with it too.

a_scope* push_namespace_scope(uint8_t kind, a_namespace* ns) {
    if (kind != ssk_namespace)
        internal_error("push_namespace_scope: only new namespaces can be pushed yet");
    a_pointers_block* block = ns->source_corresp.symbol != nullptr
                                  ? namespace_pointers_block(ns->source_corresp.symbol)
                                  : nullptr;
    if (block == nullptr)
        assertion_failed(__FILE__, __LINE__, "push_namespace_scope:", "namespace without symbol");
    if (curr_scope_depth < 0)
        assertion_failed(__FILE__, __LINE__, "push_namespace_scope:", "empty scope stack");
    if (curr_scope_depth + 1 >= scope_stack_allocated) {
        int allocated = scope_stack_allocated + 30;
        scope_stack = static_cast<a_scope_stack_entry*>(
            checked_realloc(scope_stack, size_t(allocated) * sizeof(a_scope_stack_entry)));
        scope_stack_allocated = allocated;
    }
    int depth = curr_scope_depth + 1;
    a_scope_stack_entry* level = &scope_stack[depth];
    *level = a_scope_stack_entry{};
    level->number = new_scope_number();
    level->kind = kind;
    level->region = file_scope_region;
    level->previous_region = curr_il_region;
    level->list_tails = block;
    level->lookup_parent = curr_scope_depth;
    level->saved_namespace_scope_depth = innermost_namespace_depth;

    set_current_region(file_scope_region);
    a_scope* scope = alloc_scope(sck_namespace, level->number, nullptr);
    scope->assoc.namespace_entry = ns;
    ns->variant.scope = scope;
    scope->scope_stack_depth = depth;
    level->assoc_scope = scope;

    // The new IL scope is a child of the enclosing level's.
    a_scope_stack_entry* parent = &scope_stack[depth - 1];
    if (parent->child_scopes_tail != nullptr)
        parent->child_scopes_tail->next = scope;
    else
        parent->child_scopes = scope;
    parent->child_scopes_tail = scope;
    if (parent->assoc_scope != nullptr && parent->assoc_scope->nested_scopes == nullptr)
        parent->assoc_scope->nested_scopes = parent->child_scopes;

    curr_scope_depth = depth;
    decl_scope_depth = depth;
    innermost_namespace_depth = depth;
    return scope;
}

void pop_namespace_scope() {
    if (curr_scope_depth < 1)
        assertion_failed(__FILE__, __LINE__, "pop_namespace_scope:", "no namespace level");
    a_scope_stack_entry* level = &scope_stack[curr_scope_depth];
    if (level->kind != ssk_namespace && level->kind != ssk_namespace_extension)
        assertion_failed(__FILE__, __LINE__, "pop_namespace_scope:", "not a namespace level");
    a_pointers_block* block = list_tails_of_level(level);
    if (block->symbols != nullptr)
        internal_error("pop_namespace_scope: closing a namespace that declares symbols is not "
                       "available yet");
    block->flags |= pbf_closed;
    if (level->assoc_scope != nullptr)
        level->assoc_scope->scope_stack_depth = -1;
    set_current_region(level->previous_region);
    innermost_namespace_depth = level->saved_namespace_scope_depth;
    --curr_scope_depth;
    decl_scope_depth = curr_scope_depth;
}

a_boolean constants_for_same_template_param(a_constant* a, a_constant* b) {
    // Both stand for one parameter when their symbols agree; the template
    // machinery refines this with the parameters' positions.
    return a->source_corresp.symbol == b->source_corresp.symbol;
}

void add_dependent_type_fixup(a_type*, int, a_type*, int, a_source_position) {
    // Classes are completed by the class code, which processes the fixups it
    // records; nothing is recorded before it exists.
}

a_type* proxy_class_for_template_param(a_type* param_type) {
    // Templates are not parsed yet: a template parameter never reaches a
    // context that needs its proxy class.
    (void)param_type;
    internal_error("proxy_class_for_template_param: templates are not supported yet");
}

void enter_template_param_type_symbol(a_type* type, const char* name) {
    // The symbol table does not enter template parameters yet; the type keeps
    // the name.
    if (name != nullptr)
        type->source_corresp.name = copy_il_string(file_scope_region, name);
}

void define_implicit_member_function(a_routine*) {
    // Classes do not declare implicit members yet, so there is nothing to
    // define.
}

void mark_class_and_bases_members_needed(a_type*) {
    // Classes have no implicit members or virtual function tables yet.
}

int template_class_scope_depth() {
    // No template class or function scope is ever pushed yet.
    return 0;
}

a_boolean derivation_path_is_accessible(a_base_class*) {
    // Access control of base classes comes with the class code; every path
    // counts as accessible until then.
    return TRUE;
}

// ---------------------------------------------------------------------------
// The file scope

void scope_stk_one_time_init() {
    f_register_trans_unit_variable(&scope_stack, sizeof scope_stack, 0);
    f_register_trans_unit_variable(&scope_stack_allocated, sizeof scope_stack_allocated, 0);
    f_register_trans_unit_variable(&curr_scope_depth, sizeof curr_scope_depth, 0);
    f_register_trans_unit_variable(&function_scope_depth, sizeof function_scope_depth, 0);
    f_register_trans_unit_variable(&innermost_namespace_depth, sizeof innermost_namespace_depth, 0);
    f_register_trans_unit_variable(&decl_scope_depth, sizeof decl_scope_depth, 0);
    f_register_trans_unit_variable(&innermost_function_scope, sizeof innermost_function_scope, 0);
    f_register_trans_unit_variable(&instantiation_context_index, sizeof instantiation_context_index,
                                   0);
}

void scope_stk_reset() {}

void scope_stk_init_for_trans_unit() {
    // Each unit has a scope stack of its own.
    scope_stack = nullptr;
    scope_stack_allocated = 0;
    curr_scope_depth = -1;
    function_scope_depth = -1;
    innermost_namespace_depth = 0;
    decl_scope_depth = -1;
    innermost_function_scope = nullptr;
    instantiation_context_index = -1;
}

void push_file_scope(a_scope* scope, a_boolean wrap_up) {
    if (curr_scope_depth != -1)
        assertion_failed(__FILE__, __LINE__, "push_file_scope:", "scope stack not empty");
    if (scope_stack_allocated == 0) {
        scope_stack_allocated = 30;
        scope_stack = static_cast<a_scope_stack_entry*>(checked_realloc(
            scope_stack, size_t(scope_stack_allocated) * sizeof(a_scope_stack_entry)));
    }
    a_scope_stack_entry* level = &scope_stack[0];
    *level = a_scope_stack_entry{};
    level->number = scope->number;
    level->kind = ssk_file;
    level->assoc_scope = scope;
    level->region = file_scope_region;
    level->previous_region = curr_il_region;
    level->list_tails = curr_trans_unit != nullptr ? &curr_trans_unit->file_scope_tails : nullptr;
    level->lookup_parent = -1;
    if (wrap_up)
        level->flags |= ssf_file_scope_wrap_up;
    scope->scope_stack_depth = 0;
    curr_scope_depth = 0;
    decl_scope_depth = 0;
    innermost_namespace_depth = 0;
    set_current_region(file_scope_region);
}

void pop_scope() {
    if (curr_scope_depth < 0)
        assertion_failed(__FILE__, __LINE__, "pop_scope:", "empty scope stack");
    a_scope_stack_entry* level = &scope_stack[curr_scope_depth];
    if (curr_scope_depth != 0)
        internal_error("pop_scope: only the file scope can be popped yet");
    if (level->assoc_scope != nullptr)
        level->assoc_scope->scope_stack_depth = -1;
    set_current_region(level->previous_region);
    --curr_scope_depth;
    decl_scope_depth = curr_scope_depth;
}

// End-of-scope checks (unused entities and the like) come with the
// declaration code; no symbol needs them yet.
void wrapup_scope(a_scope*) {}
void wrapup_nested_scopes(a_scope*) {}

void set_needed_flags_at_end_of_file_scope(a_scope* scope) {
    // Without routine definitions nothing in the file scope is needed beyond
    // what the IL walks already mark.
    (void)scope;
}

void end_of_function_scope_processing(a_scope* scope) {
    scope->flags |= scope_f_body_complete;
    rewalk_function_scope_entities(scope);
}

void declare_global_operator_new_delete(int kind) {
    // The allocation functions come with the class and expression code, which
    // is needed to compile C++ at all.
    (void)kind;
}

// Stand-in: using-directives and hiding records come with the scope code;
// until then there are no marks to set or clear.
void update_scope_symbol_depth_marks(int, a_boolean, int) {}

// Stand-in: instantiation scopes come with the template code.
int curr_instantiation_scope_value() {
    return instantiation_context_index;
}
