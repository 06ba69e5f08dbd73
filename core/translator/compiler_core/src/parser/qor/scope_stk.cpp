#include "parser/qor/scope_stk.h"

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"

a_scope_stack_entry* scope_stack = nullptr;
int scope_stack_allocated = 0;
int curr_scope_depth = -1;
int function_scope_depth = -1;
int innermost_namespace_depth = 0;
a_scope* innermost_function_scope = nullptr;
int instantiation_context_index = -1;

a_scope_list_tails* list_tails_of_level(a_scope_stack_entry* level) {
    return level->list_tails != nullptr ? level->list_tails : &level->embedded_list_tails;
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
        return symbol != nullptr ? symbol->list_tails : nullptr;
    }
    case sck_function:
        if (scope->scope_stack_depth >= 0 && scope->scope_stack_depth <= curr_scope_depth)
            return list_tails_of_level(&scope_stack[scope->scope_stack_depth]);
        return nullptr;
    default:
        return nullptr;
    }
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
