// The small records of the symbol table: free-listed nodes, template
// records, the per-instantiation operator-lookup cache, the namespaces
// searched for a class's operator functions, dependent-type fix-ups,
// declarator states with their deferred diagnostics, and a few questions
// about symbols.

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

template <typename T> T* alloc_node(a_symbol_tbl_node_kind kind) {
    return static_cast<T*>(alloc_symbol_tbl_node(kind, sizeof(T)));
}

} // namespace

// ---------------------------------------------------------------------------
// Free-listed nodes

a_symbol_list_node* alloc_symbol_list_node() {
    return alloc_node<a_symbol_list_node>(stnk_symbol_list_node);
}

void free_symbol_list(a_symbol_list_node* list) {
    free_symbol_tbl_node_chain(stnk_symbol_list_node, list);
}

a_cache_stack_entry* alloc_cache_stack_entry() {
    return alloc_node<a_cache_stack_entry>(stnk_cache_stack_entry);
}

void free_cache_stack_entries(a_cache_stack_entry* list) {
    free_symbol_tbl_node_chain(stnk_cache_stack_entry, list);
}

an_associated_class_node* alloc_associated_class_node() {
    return alloc_node<an_associated_class_node>(stnk_associated_class_node);
}

void free_associated_class_list(an_associated_class_node* list) {
    free_symbol_tbl_node_chain(stnk_associated_class_node, list);
}

a_using_directive_node* alloc_using_directive_node() {
    return alloc_node<a_using_directive_node>(stnk_using_directive_node);
}

void free_using_directive_list(a_using_directive_node* list) {
    free_symbol_tbl_node_chain(stnk_using_directive_node, list);
}

a_template_cache_segment* alloc_template_cache_segment(a_symbol* symbol, void* data) {
    int depth =
        instantiation_scope_depth != -1 ? instantiation_scope_depth : template_param_scope_depth;
    if (depth == -1)
        assertion_failed(__FILE__, __LINE__, "alloc_template_cache_segment:", "no template level");
    a_scope_stack_entry& level = scope_stack[depth];
    a_boolean prototype =
        level.kind == ssk_template_instantiation && (level.flags2 & ssf2_prototype_instantiation);
    if (!prototype && level.kind != ssk_template_params)
        assertion_failed(__FILE__, __LINE__,
                         "alloc_template_cache_segment:", "not in prototype instantiation");
    auto* segment = alloc_node<a_template_cache_segment>(stnk_template_cache_segment);
    segment->symbol = symbol;
    segment->data = data;
    if (level.template_cache_segments_tail != nullptr)
        level.template_cache_segments_tail->next = segment;
    else
        level.template_cache_segments = segment;
    level.template_cache_segments_tail = segment;
    return segment;
}

void free_template_cache_segment(a_template_cache_segment* segment) {
    segment->next = nullptr;
    free_symbol_tbl_node_chain(stnk_template_cache_segment, segment);
}

decl_param_entry* alloc_param_record() {
    auto* record = alloc_node<decl_param_entry>(stnk_decl_param_entry);
    record->kind = 3;
    record->position = null_source_position;
    for (a_source_position& p : record->positions)
        p = null_source_position;
    return record;
}

void free_decl_parse_state_list(decl_param_entry* list) {
    // The attribute lists live in the permanent region with their records.
    free_symbol_tbl_node_chain(stnk_decl_param_entry, list);
}

decl_param_entry* find_param_record_by_header(symbol_header* header, decl_param_entry* list) {
    for (; list != nullptr; list = list->next) {
        if (list->symbol != nullptr && list->symbol->header == header)
            return list;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Records without free lists

template_param_list* alloc_template_param_info() {
    auto* list = alloc_cleared_record<template_param_list>();
    list->scope_number = -1;
    return list;
}

template_param_record* alloc_template_param_symbol_info(a_symbol* symbol) {
    if (symbol == nullptr)
        assertion_failed(__FILE__, __LINE__, "alloc_template_param_symbol_info:", "NULL symbol");
    auto* record = alloc_cleared_record<template_param_record>();
    record->symbol = symbol;
    switch (symbol->kind) {
    case sk_type:
        record->variant.type = symbol->variant.type.ptr;
        break;
    case sk_constant:
        record->variant.constant = symbol->variant.constant;
        if (record->variant.constant != nullptr)
            record->variant.constant->flags &= uint8_t(~cf_implicitly_cast);
        break;
    case sk_class_template:
        record->variant.template_info = symbol->variant.template_info;
        break;
    default:
        assertion_failed(__FILE__, __LINE__,
                         "alloc_template_param_symbol_info:", "bad symbol kind");
    }
    return record;
}

template_instance_entry* alloc_template_instance_entry() {
    return alloc_cleared_record<template_instance_entry>();
}

template_symbol_supplement* alloc_routine_template_info() {
    return alloc_cleared_record<template_symbol_supplement>();
}

a_template_decl_info* alloc_template_decl_info() {
    auto* info = alloc_cleared_record<a_template_decl_info>();
    info->cache_kind = 1;
    return info;
}

a_small_list_node* alloc_small_list_node() {
    return alloc_cleared_record<a_small_list_node>();
}

void copy_position_and_info(a_source_position* destination, const a_source_position* source,
                            void* info, a_template_decl_info* record) {
    for (int i = 0; i < 3; ++i)
        destination[i] = source[i];
    if (info != nullptr && record != nullptr)
        record->info = info;
}

a_block_extern_state* push_block_extern_state() {
    auto* state = alloc_cleared_record<a_block_extern_state>();
    a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    state->previous = level.block_extern_states;
    level.block_extern_states = state;
    return state;
}

// ---------------------------------------------------------------------------
// Declarator states

void init_decl_parse_state(decl_parse_state* state) {
    uint8_t kept = state->flags & 0x80;
    *state = decl_parse_state{};
    state->position = null_source_position;
    state->value_1 = -1;
    state->flags = kept;
}

void add_deferred_decl_diagnostic(decl_parse_state* state, a_source_position position, int number) {
    auto* diagnostic = alloc_cleared_record<a_deferred_decl_diagnostic>();
    diagnostic->position = position;
    diagnostic->number = number;
    a_deferred_decl_diagnostic** link = &state->deferred_diagnostics;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = diagnostic;
}

void issue_deferred_decl_diagnostics(decl_parse_state* state) {
    a_boolean errors = (state->flags & dpsf_deferred_errors) != 0;
    for (a_deferred_decl_diagnostic* d = state->deferred_diagnostics; d != nullptr; d = d->next) {
        if (errors)
            diag_at(es_error, d->number, &d->position);
        else if (strict_mode && deferred_decl_diagnostic_severity != 1)
            diag_at(deferred_decl_diagnostic_severity, d->number, &d->position);
    }
    state->deferred_diagnostics = nullptr;
}

int deferred_decl_diagnostic_severity = es_warning;

// ---------------------------------------------------------------------------
// Operator-lookup cache of instantiations

an_operator_lookup_cache_node* lookup_cached_operator_functions(int operator_kind) {
    if (instantiation_scope_depth < 0)
        assertion_failed(__FILE__, __LINE__,
                         "lookup_cached_operator_functions:", "no instantiation level");
    template_param_list* info = scope_stack[instantiation_scope_depth].template_info;
    if (info == nullptr)
        return nullptr;
    an_operator_lookup_cache_node* node = info->operator_cache_cursor;
    if (node == nullptr)
        node = info->operator_cache;
    while (node != nullptr && operator_kind > node->operator_kind && node->next != nullptr)
        node = node->next;
    while (node != nullptr && operator_kind < node->operator_kind && node->previous != nullptr)
        node = node->previous;
    info->operator_cache_cursor = node;
    return node != nullptr && node->operator_kind == operator_kind ? node : nullptr;
}

void cache_operator_function_lookup(void* result, int operator_kind) {
    int depth = template_param_scope_depth > instantiation_scope_depth ? template_param_scope_depth
                                                                       : instantiation_scope_depth;
    if (depth < 0)
        assertion_failed(__FILE__, __LINE__,
                         "cache_operator_function_lookup:", "no instantiation level");
    a_scope_stack_entry& level = scope_stack[depth];
    if (level.kind == ssk_template_instantiation && !(level.flags2 & ssf2_prototype_instantiation))
        assertion_failed(__FILE__, __LINE__,
                         "cache_operator_function_lookup:", "not in prototype instantiation");
    template_param_list* info = level.template_info;
    if (info == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "cache_operator_function_lookup:", "no template information");
    auto* node = alloc_cleared_record<an_operator_lookup_cache_node>();
    node->operator_kind = operator_kind;
    node->result = result;
    an_operator_lookup_cache_node* first = info->operator_cache;
    if (first == nullptr || operator_kind < first->operator_kind) {
        node->next = first;
        if (first != nullptr)
            first->previous = node;
        info->operator_cache = node;
    } else {
        an_operator_lookup_cache_node* p = info->operator_cache_cursor;
        if (p == nullptr || p->operator_kind > operator_kind)
            p = first;
        while (p->next != nullptr && p->next->operator_kind < operator_kind)
            p = p->next;
        node->next = p->next;
        node->previous = p;
        if (p->next != nullptr)
            p->next->previous = node;
        p->next = node;
    }
    info->operator_cache_cursor = node;
}

// ---------------------------------------------------------------------------
// Namespaces searched for a class's operator functions

namespace {

a_class_symbol_supplement* class_supplement_of(a_type* class_type) {
    a_symbol* symbol = class_type->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return nullptr;
    return symbol->variant.class_struct_union.extra_info;
}

a_boolean list_holds_namespace(a_using_directive_node* list, a_namespace* ns) {
    for (; list != nullptr; list = list->next) {
        if (list->ns == ns)
            return TRUE;
    }
    return FALSE;
}

// The namespace's own list, made on first need with the namespace as its
// only entry.
a_using_directive_node** own_list_of_namespace(a_namespace* ns) {
    if (ns == nullptr) {
        if (global_operator_lookup_namespaces == nullptr)
            global_operator_lookup_namespaces = alloc_using_directive_node();
        return &global_operator_lookup_namespaces;
    }
    a_symbol* symbol = ns->source_corresp.symbol;
    if (symbol == nullptr || symbol->kind != sk_namespace)
        internal_error("deterine_operator_lookup_namespace: namespace without symbol");
    a_namespace_symbol_supplement* info = symbol->variant.namespace_info.extra_info;
    if (info->operator_lookup_namespaces == nullptr) {
        info->operator_lookup_namespaces = alloc_using_directive_node();
        info->operator_lookup_namespaces->ns = ns;
    }
    return &info->operator_lookup_namespaces;
}

void add_namespace_to_list(a_using_directive_node** list, a_namespace* ns) {
    if (list_holds_namespace(*list, ns))
        return;
    own_list_of_namespace(ns);
    a_using_directive_node* node = alloc_using_directive_node();
    node->ns = ns;
    node->next = *list;
    *list = node;
}

} // namespace

void deterine_operator_lookup_namespace(a_type* class_type) {
    a_type* klass = f_skip_typerefs(class_type);
    if (klass->kind != tk_class && klass->kind != tk_struct && klass->kind != tk_union)
        assertion_failed(__FILE__, __LINE__,
                         "deterine_operator_lookup_namespace:", "type is not class type");
    a_class_symbol_supplement* supplement = class_supplement_of(klass);
    if (supplement == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "deterine_operator_lookup_namespace:", "class without symbol supplement");
    a_type* outer = klass;
    while (outer->source_corresp.flags2 & scf2_class_member)
        outer = outer->source_corresp.parent.class_type;
    a_namespace* ns = outer->source_corresp.parent.namespace_entry;
    if (ns != nullptr)
        ns = f_skip_namespace_aliases(ns);
    a_class_type_supplement* extra = klass->variant.class_struct_union.extra_info;
    a_boolean first = TRUE;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next) {
        if (base->derived_class != klass)
            continue;
        a_class_symbol_supplement* base_supplement =
            class_supplement_of(f_skip_typerefs(base->type));
        a_using_directive_node* base_list =
            base_supplement != nullptr ? base_supplement->operator_lookup_namespaces : nullptr;
        if (first) {
            first = FALSE;
            supplement->operator_lookup_namespaces = base_list;
            add_namespace_to_list(&supplement->operator_lookup_namespaces, ns);
        } else {
            for (a_using_directive_node* n = base_list; n != nullptr; n = n->next)
                add_namespace_to_list(&supplement->operator_lookup_namespaces, n->ns);
        }
    }
    if (first)
        supplement->operator_lookup_namespaces = *own_list_of_namespace(ns);
}

// ---------------------------------------------------------------------------
// Dependent-type fix-ups

namespace {

a_dependent_type_fixup** fixup_list_of_symbol(a_symbol* symbol) {
    switch (symbol->kind) {
    case sk_class_or_struct:
    case sk_union:
        return &symbol->variant.class_struct_union.extra_info->dependent_type_fixups;
    case sk_enum:
        return &symbol->variant.enumeration.extra_info->dependent_type_fixups;
    case sk_type: {
        a_type* type = symbol->variant.type.ptr != nullptr
                           ? f_skip_typerefs(symbol->variant.type.ptr)
                           : nullptr;
        a_symbol* class_symbol = type != nullptr ? type->source_corresp.symbol : nullptr;
        if (class_symbol != nullptr &&
            (class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union))
            return &class_symbol->variant.class_struct_union.extra_info->dependent_type_fixups;
        break;
    }
    default:
        break;
    }
    assertion_failed(__FILE__, __LINE__, "add_dependent_type_fixup:", "bad symbol kind");
}

} // namespace

void add_dependent_type_fixup(a_type* type, int fixup_kind, a_type* data, int check_value,
                              a_source_position position) {
    a_type* skipped = f_skip_typerefs(type);
    a_symbol* symbol = skipped->source_corresp.symbol;
    // A type made without a symbol (by the compiler itself) is never completed
    // by a declaration: nothing waits for it.
    if (symbol == nullptr)
        return;
    a_dependent_type_fixup** link = fixup_list_of_symbol(symbol);
    auto* fixup = alloc_node<a_dependent_type_fixup>(stnk_dependent_type_fixup);
    fixup->position = position;
    fixup->fixup_kind = uint8_t(fixup_kind);
    fixup->check_value = uint8_t(check_value);
    fixup->data = data;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = fixup;
}

void check_dependent_type_fixup_list(a_symbol* symbol) {
    a_dependent_type_fixup** head = fixup_list_of_symbol(symbol);
    while (*head != nullptr) {
        a_boolean processed_any = FALSE;
        for (a_dependent_type_fixup** link = head; *link != nullptr;) {
            a_dependent_type_fixup* fixup = *link;
            a_boolean done = TRUE;
            a_type* type = fixup->data;
            a_source_position position = fixup->position;
            switch (fixup->fixup_kind) {
            case dtfk_param_type:
                if (fixup->check_value != 3)
                    assertion_failed(__FILE__, __LINE__,
                                     "check_dependent_type_fixup_list:", "bad check value");
                if (f_skip_typerefs(type)->kind == tk_routine)
                    check_return_type_class(type, &position);
                else
                    check_param_type_class(type, &position);
                break;
            case dtfk_routine_type: {
                if (fixup->check_value != 6)
                    assertion_failed(__FILE__, __LINE__,
                                     "check_dependent_type_fixup_list:", "bad check value");
                a_type* skipped = f_skip_typerefs(type);
                if (skipped->kind == tk_error)
                    break;
                if (skipped->kind != tk_routine)
                    assertion_failed(__FILE__, __LINE__,
                                     "check_dependent_type_fixup_list:", "not a routine type");
                check_ptr_to_member_class_complete(type, &position);
                break;
            }
            case dtfk_array_size: {
                if (fixup->check_value != 6)
                    assertion_failed(__FILE__, __LINE__,
                                     "check_dependent_type_fixup_list:", "bad check value");
                a_type* skipped = f_skip_typerefs(type);
                if (skipped->kind == tk_error)
                    break;
                if (skipped->kind != tk_array)
                    assertion_failed(__FILE__, __LINE__,
                                     "check_dependent_type_fixup_list:", "not an array type");
                if (is_incomplete_type(innermost_array_element_type(skipped))) {
                    done = FALSE;
                    break;
                }
                a_source_position saved = curr_diag_pos;
                curr_diag_pos = position;
                set_type_size(skipped);
                curr_diag_pos = saved;
                break;
            }
            default:
                internal_error("check_dependent_type_fixup_list: bad fixup kind");
            }
            if (done) {
                *link = fixup->next;
                fixup->next = nullptr;
                free_symbol_tbl_node_chain(stnk_dependent_type_fixup, fixup);
                processed_any = TRUE;
            } else {
                link = &fixup->next;
            }
        }
        if (!processed_any && *head != nullptr)
            internal_error("check_dependent_type_fixup_list: looping error");
    }
}

// ---------------------------------------------------------------------------
// Symbol names and questions about symbols

void form_symbol_name_with_flags(a_symbol* symbol, an_output_control_block* block,
                                 a_boolean no_qualifier) {
    an_il_entry_kind kind = iek_none;
    void* entity = assoc_il_entry_and_kind(symbol, &kind);
    a_boolean symbol_in_class = (symbol->flags & sf_parent_is_class) != 0;
    if (entity != nullptr && il_entry_kind_has_source_corresp(kind)) {
        const a_source_corresp* corresp = static_cast<const a_source_corresp*>(entity);
        a_boolean entity_in_class = (corresp->flags2 & scf2_class_member) != 0;
        a_boolean same_parent =
            entity_in_class == symbol_in_class &&
            (symbol_in_class ? corresp->parent.class_type == symbol->parent.class_type
                             : corresp->parent.namespace_entry == symbol->parent.namespace_entry);
        if (same_parent && corresp->name != nullptr) {
            form_name(entity, kind, block);
            return;
        }
    }
    if (!no_qualifier && language_dialect == ld_cplusplus)
        form_parent_qualifier(symbol_in_class,
                              symbol_in_class ? static_cast<void*>(symbol->parent.class_type)
                                              : static_cast<void*>(symbol->parent.namespace_entry),
                              block);
    block->output_text(symbol->header != nullptr ? symbol->header->text : "<unnamed>", block);
}

void form_symbol_name(a_symbol* symbol, an_output_control_block* block) {
    form_symbol_name_with_flags(symbol, block, FALSE);
}

a_boolean symbol_hidden_in_outer_scope(a_symbol* symbol) {
    if (symbol->flags & sf_parent_is_class)
        return FALSE;
    if (symbol->parent.namespace_entry != nullptr)
        return FALSE;
    if (symbol->lookup_flags & slf_lookup_result_projection)
        return FALSE;
    if (symbol->scope_number == file_scope_number || symbol->scope_number == -1)
        return FALSE;
    for (int depth = lookup_chain_depth; depth >= 0; depth = scope_stack[depth].lookup_parent) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.number == symbol->scope_number)
            return level.kind == ssk_block || level.kind == ssk_function;
    }
    return FALSE;
}

a_boolean symbol_hidden_in_outer_scope_or_set(a_symbol* symbol) {
    if (symbol->kind == sk_overloaded_function) {
        for (a_symbol* m = symbol->variant.overloaded_function.first; m != nullptr; m = m->next) {
            if (m->kind != sk_namespace_projection && symbol_hidden_in_outer_scope(m))
                return TRUE;
        }
        return FALSE;
    }
    return symbol->kind != sk_namespace_projection && symbol_hidden_in_outer_scope(symbol);
}

// ---------------------------------------------------------------------------
// Template accessors

namespace {

a_class_symbol_supplement* supplement_of_class_symbol(a_symbol* symbol, const char* routine) {
    if (symbol->kind != sk_class_or_struct && symbol->kind != sk_union)
        assertion_failed(__FILE__, __LINE__, routine, "not a class symbol");
    return symbol->variant.class_struct_union.extra_info;
}

} // namespace

a_symbol* corresp_prototype_for_class_symbol(a_symbol* class_symbol) {
    a_class_symbol_supplement* supplement =
        supplement_of_class_symbol(class_symbol, "corresp_prototype_for_class_symbol:");
    if (supplement->class_template == nullptr || (supplement->flags1 & csf1_specialization))
        return nullptr;
    if (supplement->prototype_class == nullptr)
        assertion_failed(__FILE__, __LINE__, "corresp_prototype_for_class_symbol:",
                         "no corresponding prototype symbol for instance");
    return supplement->prototype_class;
}

a_symbol* template_symbol_of_class_symbol(a_symbol* class_symbol) {
    a_class_symbol_supplement* supplement =
        supplement_of_class_symbol(class_symbol, "template_symbol_of_class_symbol:");
    return supplement->class_template != nullptr ? supplement->class_template
                                                 : supplement->prototype_class;
}

a_symbol* template_symbol_for_class_instance(a_type* class_type) {
    a_symbol* symbol = f_skip_typerefs(class_type)->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return nullptr;
    return symbol->variant.class_struct_union.extra_info->class_template;
}

a_boolean class_is_in_template_instance(a_type* class_type) {
    for (a_type* c = class_type; c != nullptr;) {
        a_type* klass = f_skip_typerefs(c);
        if (!is_class_kind_type(klass) ||
            (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
            return FALSE;
        if (template_symbol_for_class_instance(klass) != nullptr)
            return TRUE;
        c = (klass->source_corresp.flags2 & scf2_class_member) ? klass->source_corresp.parent.class_type
                                                               : nullptr;
    }
    return FALSE;
}

a_symbol* class_template_for_type_symbol(a_symbol* type_symbol) {
    a_type* type = type_symbol->kind == sk_type && type_symbol->variant.type.ptr != nullptr
                       ? type_symbol->variant.type.ptr
                   : (type_symbol->kind == sk_class_or_struct || type_symbol->kind == sk_union)
                       ? type_symbol->variant.class_struct_union.type
                       : nullptr;
    if (type == nullptr)
        return nullptr;
    a_symbol* templ = template_symbol_for_class_instance(type);
    return templ != nullptr ? original_class_template_symbol(templ) : nullptr;
}

template_symbol_supplement* get_template_supplement(a_symbol* symbol) {
    if (symbol == nullptr)
        return nullptr;
    switch (symbol->kind) {
    case sk_class_or_struct:
    case sk_union:
        return symbol->variant.class_struct_union.extra_info->template_info;
    case sk_static_data_member:
        return symbol->variant.static_data_member.template_info;
    case sk_member_function:
    case sk_routine:
        return symbol->variant.routine.template_info;
    case sk_class_template:
    case sk_function_template:
        return symbol->variant.template_info;
    default:
        return nullptr;
    }
}
