#include "parser/qor/templates.h"

#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

a_template_arg* template_args_of_class(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return nullptr;
    return extra->template_args_2 != nullptr ? extra->template_args_2 : extra->template_args_1;
}

namespace {

// A default argument of an instance's member not scanned yet.
struct a_deferred_instance_default {
    a_deferred_instance_default* next;
    a_param_type* param;
    a_type* class_type;
    token_cache cache;
};
a_deferred_instance_default* deferred_instance_defaults = nullptr;

} // namespace

void defer_instance_default_arg(a_param_type* param, a_type* class_type, token_cache* cache) {
    // The parameter has a default for calls; it is scanned at the first.
    param->flags2 |= pf2_has_default_arg;
    auto* record = alloc_cleared_record<a_deferred_instance_default>();
    record->param = param;
    record->class_type = class_type;
    record->cache = *cache;
    init_token_cache(cache, TRUE);
    record->next = deferred_instance_defaults;
    deferred_instance_defaults = record;
}

void copy_default_arg_expr_in_scope(a_param_type*, a_param_type* param) {
    a_deferred_instance_default** link = &deferred_instance_defaults;
    while (*link != nullptr && (*link)->param != param)
        link = &(*link)->next;
    a_deferred_instance_default* record = *link;
    param->flags &= uint8_t(~pf_deferred_default_arg);
    if (record == nullptr)
        return;
    *link = record->next;
    // Scanned as in the class, with the template's parameters bound to the
    // instance's arguments.
    push_class_and_template_reactivation_scope(record->class_type, TRUE, 0);
    push_back_tokens(&record->cache);
    param->flags2 &= uint8_t(~pf2_has_default_arg);
    scan_cached_default_args(param, TRUE);
    param->flags2 |= pf2_has_default_arg;
    pop_class_reactivation_scope();
}

a_boolean class_templates_equivalent(a_symbol* a, a_symbol* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    void* ea = il_entry_for_symbol(a);
    void* eb = il_entry_for_symbol(b);
    if (a == b || ea == eb)
        return TRUE;
    return ea != nullptr && eb != nullptr && entities_correspond(ea, eb, iek_template);
}

// Stand-ins: member templates and function templates come with their own
// code.

a_boolean template_is_member_of_enclosing_instantiation(a_symbol*) {
    internal_error("template_is_member_of_enclosing_instantiation: member templates are not "
                   "available yet");
}

void push_template_token_stream(a_symbol*) {
    internal_error("push_template_token_stream: templates are not available yet");
}

void pop_template_token_stream() {
    internal_error("pop_template_token_stream: templates are not available yet");
}

a_symbol* original_class_template_symbol(a_symbol* class_template) {
    if (class_template == nullptr)
        return nullptr;
    if (class_template->kind != sk_class_template)
        assertion_failed(__FILE__, __LINE__,
                         "original_class_template_symbol:", "not a class template");
    a_symbol* primary = class_template->variant.template_info->primary_template;
    return primary != nullptr ? primary : class_template;
}

a_boolean routine_is_uninstantiated_template_entity(a_routine* routine) {
    // A member of a class template's prototype, or of a class nested in one,
    // is checked, never generated; so is a function template's own routine.
    const a_source_corresp* corresp = &routine->source_corresp;
    if (corresp->symbol != nullptr && corresp->symbol->kind == sk_function_template)
        return TRUE;
    while ((corresp->flags2 & scf2_class_member) && corresp->parent.class_type != nullptr) {
        a_type* owner = skip_typerefs(corresp->parent.class_type);
        if (!is_class_kind_type(owner))
            return FALSE;
        if (owner->variant.class_struct_union.class_flags2 & ctf2_template_dependent)
            return TRUE;
        corresp = &owner->source_corresp;
    }
    return FALSE;
}

a_boolean routine_instance_is_needed(a_routine*) {
    // No routine is a template instance yet.
    return TRUE;
}

// Function templates matched against a routine type: the address of an
// overload set.

namespace {

a_symbol* function_template_symbol(a_symbol* symbol) {
    a_symbol* templ = fundamental_symbol(symbol);
    if (templ == nullptr || templ->kind != sk_function_template ||
        templ->variant.template_info == nullptr ||
        templ->variant.template_info->prototype_routine == nullptr)
        internal_error("function template expected");
    return templ;
}

// The pattern a routine type is deduced against: the prototype's type, or
// with explicit arguments that type with them substituted (*args then
// starts from them).
a_type* match_pattern(a_symbol* templ, a_template_arg* explicit_args, a_template_arg** args) {
    *args = nullptr;
    if (explicit_args == nullptr)
        return templ->variant.template_info->prototype_routine->type;
    return function_template_type_for_explicit_args(templ, explicit_args, args);
}

} // namespace

a_type* function_template_type_for_explicit_args(a_symbol* template_symbol,
                                                 a_template_arg* explicit_args,
                                                 a_template_arg** args) {
    a_symbol* templ = function_template_symbol(template_symbol);
    *args = explicit_args_for_deduction(templ, explicit_args);
    if (*args == nullptr && explicit_args != nullptr)
        return nullptr;
    a_boolean error = FALSE;
    a_type* type = substitute_template_args_for_params(
        skip_typerefs(templ->variant.template_info->prototype_routine->type), *args,
        templ->variant.template_info->param_list, nullptr, &error);
    if (error || type == nullptr || is_error_type(type)) {
        free_template_arg_list(*args);
        *args = nullptr;
        return nullptr;
    }
    return type;
}

a_boolean is_match_for_function_template(a_symbol* template_symbol, a_type* routine_type,
                                         a_template_arg** args, a_symbol** existing,
                                         template_param_list* params, a_template_arg* explicit_args,
                                         a_boolean qualification) {
    a_symbol* templ = function_template_symbol(template_symbol);
    *args = nullptr;
    if (existing != nullptr)
        *existing = nullptr;
    a_type* type = skip_typerefs(routine_type);
    if (type == nullptr || type->kind != tk_routine)
        internal_error("is_match_for_function_template: expected routine type");
    if (params == nullptr)
        params = templ->variant.template_info->param_list;
    // As many parameters, and an ellipsis alike.
    a_type* own = skip_typerefs(templ->variant.template_info->prototype_routine->type);
    const auto* own_extra = own->variant.routine.extra_info;
    const auto* extra = type->variant.routine.extra_info;
    int own_count = 0;
    int count = 0;
    for (a_param_type* p = own_extra->param_type_list; p != nullptr; p = p->next)
        ++own_count;
    for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next)
        ++count;
    if (own_count != count ||
        (own_extra->flags3 & rtf3_has_ellipsis) != (extra->flags3 & rtf3_has_ellipsis))
        return FALSE;
    a_type* pattern = match_pattern(templ, explicit_args, args);
    // The memory a function lives in is no part of its type's match.
    a_boolean match =
        pattern != nullptr &&
        deduce_template_args_from_types(unqualified_type(routine_type), unqualified_type(pattern),
                                        args, params, qualification ? dtao_no_this_class : 0);
    if (match) {
        a_type* specialized = deduce_and_specialize_function_template(*args, templ, params);
        // The written function type may lack details the declaration's own
        // routine type carries.
        match = specialized != nullptr &&
                (skip_typerefs(specialized) == skip_typerefs(routine_type) ||
                 f_identical_types(specialized, routine_type,
                                   qualification ? ito_member_matches_nonmember : 0) ||
                 (routine_types_convertible(specialized, routine_type) &&
                  routine_types_convertible(routine_type, specialized)));
    }
    if (!match) {
        free_template_arg_list(*args);
        *args = nullptr;
        return FALSE;
    }
    if (existing != nullptr) {
        for (template_instance_info* i = templ->variant.template_info->instance_list;
             i != nullptr && *existing == nullptr; i = i->next) {
            a_routine* routine = i->instance->variant.routine.ptr;
            if (routine != nullptr && equiv_template_arg_lists(routine->template_args, *args, 0))
                *existing = i->instance;
        }
    }
    return TRUE;
}

a_boolean has_matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                         a_template_arg* explicit_args, a_boolean qualification) {
    a_template_arg* args = nullptr;
    a_boolean match = is_match_for_function_template(template_symbol, routine_type, &args, nullptr,
                                                     nullptr, explicit_args, qualification);
    free_template_arg_list(args);
    return match;
}

a_symbol* matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                     a_template_arg* explicit_args, a_boolean explicit_flag,
                                     a_boolean qualification, a_boolean, a_boolean* created) {
    if (created != nullptr)
        *created = FALSE;
    a_template_arg* args = nullptr;
    a_symbol* existing = nullptr;
    if (!is_match_for_function_template(template_symbol, routine_type, &args, &existing, nullptr,
                                        explicit_args, qualification))
        return nullptr;
    if (created != nullptr)
        *created = existing == nullptr;
    return specialize_function_template_with_args(function_template_symbol(template_symbol), &args,
                                                  explicit_flag, nullptr);
}
