/*
 * Resolves default arguments that templates keep as cached tokens, and matches function templates
 * against a given routine type. For defaults, the marking functions first flag an instance's
 * parameters as deferred; copy_default_arg_expr_in_scope later finds the template's cached tokens
 * by parameter position and parses a copy of them with the template's parameters bound to the
 * instance's arguments. For matching, is_match_for_function_template deduces arguments, rebuilds
 * the specialized type from them and compares it with the wanted type;
 * has_matching_template_function and matching_template_function are built on it. Argument lists
 * pass through out-parameters and belong to the caller only after success.
 */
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

// Prefers template_args_2 over template_args_1, so the result is null when the class has no
// supplement or when both lists are null. The type must already be a class, struct or union: the
// variant is read without a kind test, and typerefs are not skipped.
a_template_arg* template_args_of_class(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return nullptr;
    return extra->template_args_2 != nullptr ? extra->template_args_2 : extra->template_args_1;
}

namespace {

// A null routine, a null type and a type that is no routine type all give null, which the loops
// that walk two parameter lists together take as an empty list.
a_param_type* params_of_routine(a_routine* routine) {
    a_type* type = routine != nullptr ? skip_typerefs(routine->type) : nullptr;
    return type != nullptr && type->kind == tk_routine
               ? type->variant.routine.extra_info->param_type_list
               : nullptr;
}

// The class template's member that an instance's member function pairs
// with, when that member keeps cached default arguments.
a_symbol* template_member_with_defaults(a_symbol* member) {
    // Goes from the member's own supplement through member_instance_info to the paired template
    // member, then looks in that member's supplement for caches. A break anywhere in the chain
    // gives null.
    template_symbol_supplement* own = template_supplement_of_member(member);
    template_instance_info* info = own != nullptr ? own->member_instance_info : nullptr;
    if (info == nullptr || info->templ == nullptr)
        return nullptr;
    template_symbol_supplement* record = template_supplement_of_member(info->templ);
    return record != nullptr && record->default_arg_caches != nullptr ? info->templ : nullptr;
}

// The specialized function template whose defaults a specialization
// instantiates.
a_symbol* function_template_with_defaults(a_symbol* symbol) {
    // variant.routine is read next, so symbols of other kinds have to leave here.
    if (symbol->kind != sk_routine && symbol->kind != sk_member_function)
        return nullptr;
    // Specializations of function templates are reached through instance_info; the pairing of
    // class members above uses member_instance_info. The two lookups therefore answer different
    // questions about the same symbol.
    template_symbol_supplement* own = symbol->variant.routine.template_info;
    template_instance_info* info = own != nullptr ? own->instance_info : nullptr;
    a_symbol* templ = info != nullptr ? info->templ : nullptr;
    return templ != nullptr && templ->kind == sk_function_template &&
                   templ->variant.template_info->default_arg_caches != nullptr
               ? templ
               : nullptr;
}

// The cached default of the template routine's parameter at the position
// of param in the routine made from it.
a_cached_default* cached_default_at(a_cached_default* caches, a_routine* template_routine,
                                    a_routine* routine, a_param_type* param) {
    // Both lists advance in step, so position alone pairs the parameters: when param is the third
    // of routine, the cache sought is the one owned by the third parameter of template_routine.
    // param is compared by address and must be a node of routine's own list, otherwise the result
    // is null.
    a_param_type* own = params_of_routine(template_routine);
    for (a_param_type* p = params_of_routine(routine); p != nullptr && own != nullptr;
         p = p->next, own = own->next) {
        if (p != param)
            continue;
        for (a_cached_default* d = caches; d != nullptr; d = d->next)
            if (d->owner == own)
                return d;
        // The position is settled, and the template's parameter there has no cached default.
        return nullptr;
    }
    return nullptr;
}

// Parses the default of param from the tokens (taken over), marked as
// being instantiated meanwhile.
void scan_default_tokens(a_param_type* param, token_cache* tokens) {
    // Set before any token is parsed: if the expression needs this same default again,
    // copy_default_arg_expr_in_scope sees the bit and reports an error instead of recursing
    // without end.
    param->flags2 |= pf2_default_arg_being_instantiated;
    push_back_tokens(tokens);
    // Marking raised this bit before any expression existed. It is lowered for the scan and raised
    // again at the end.
    param->flags2 &= uint8_t(~pf2_has_default_arg);
    scan_cached_default_args(param, TRUE);
    // Dropped without looking at the outcome of the scan, so the parameter no longer counts as
    // waiting for its default.
    param->flags &= uint8_t(~pf_deferred_default_arg);
    param->flags2 &= uint8_t(~pf2_default_arg_being_instantiated);
    param->flags2 |= pf2_has_default_arg;
}

// Parses the cached default of param with the class's template
// parameters bound to the instance's arguments; the instantiation scope
// names member in diagnostics.
void scan_default_in_instance(a_type* class_type, a_symbol* member, a_param_type* param,
                              token_cache* tokens) {
    // The default outlives the call that needs it first.
    a_memory_region saved_region = no_region;
    switch_to_file_scope_region(&saved_region);
    push_class_and_template_reactivation_scope(class_type, TRUE, 0);
    // Read after the push above, so that the depth is the one in force while the default is
    // parsed. A negative depth means there is no instantiation scope to name.
    a_scope_stack_entry* instantiation =
        member != nullptr && instantiation_scope_depth >= 0 ? &scope_stack[instantiation_scope_depth]
                                                            : nullptr;
    a_symbol* saved_symbol =
        instantiation != nullptr ? instantiation->instantiated_symbol : nullptr;
    // A symbol the scope already names is kept. The saved value is put back after the scan in
    // either case, so a scope that had none ends with none.
    if (instantiation != nullptr && saved_symbol == nullptr)
        instantiation->instantiated_symbol = member;
    scan_default_tokens(param, tokens);
    if (instantiation != nullptr)
        instantiation->instantiated_symbol = saved_symbol;
    // Scope and region are undone in the reverse of the order in which they were entered.
    pop_class_reactivation_scope();
    switch_back_to_region(saved_region);
}

} // namespace

namespace {

// Marks the parameters whose counterparts in the template's routine have
// cached defaults.
void mark_cached_defaults(a_cached_default* caches, a_routine* template_routine,
                          a_param_type* params) {
    // Pairs parameters by position and stops at the end of the shorter list. With a template
    // routine f(T, int = 1) whose cache is owned by the second parameter, the first parameter of
    // the instance stays untouched and the second is flagged. A parameter that already has an
    // expression is skipped, so a parsed default is not deferred again.
    a_param_type* own = params_of_routine(template_routine);
    for (a_param_type* p = params; p != nullptr && own != nullptr; p = p->next, own = own->next)
        for (a_cached_default* d = caches; d != nullptr; d = d->next)
            if (d->owner == own && p->default_arg == nullptr) {
                // Together the two bits mean that a default exists but its expression has not been
                // made: default_arg remains null until copy_default_arg_expr_in_scope fills it.
                p->flags |= pf_deferred_default_arg;
                p->flags2 |= pf2_has_default_arg;
            }
}

} // namespace

// The routine must already have its type, since the flags are set on that type's parameter nodes.
// templ must be a routine symbol, because its variant.routine.ptr supplies the counterparts.
void mark_defaults_not_yet_instantiated(a_symbol* templ, a_routine* routine) {
    template_symbol_supplement* record = template_supplement_of_member(templ);
    if (record != nullptr && record->default_arg_caches != nullptr)
        mark_cached_defaults(record->default_arg_caches, templ->variant.routine.ptr,
                             params_of_routine(routine));
}

// Works on the type alone, so no routine is needed yet. The counterparts come from the template's
// prototype_routine; a null type or one that is no routine type is ignored.
void mark_specialization_defaults_not_yet_instantiated(a_symbol* templ, a_type* type) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_type* routine_type = type != nullptr ? skip_typerefs(type) : nullptr;
    if (info != nullptr && info->default_arg_caches != nullptr && routine_type != nullptr &&
        routine_type->kind == tk_routine)
        mark_cached_defaults(info->default_arg_caches, info->prototype_routine,
                             routine_type->variant.routine.extra_info->param_type_list);
}

// Tries the cases in a fixed order and returns from the first that applies: a default already
// being parsed, a specialization of a function template, then a member paired with a class
// template's member. A parameter that fits none of them just loses its deferred mark.
void copy_default_arg_expr_in_scope(a_routine* routine, a_param_type* param) {
    if (param->flags2 & pf2_default_arg_being_instantiated) {
        // The default's own expression uses it; the call takes an error
        // default, which the instantiation in progress replaces.
        error_at(1007, &curr_token_pos);
        param->default_arg = make_error_node();
        param->flags2 |= pf2_has_default_arg;
        return;
    }
    // A null routine, or one without a symbol, skips both template cases and reaches the last
    // statement.
    a_symbol* member = routine != nullptr ? routine->source_corresp.symbol : nullptr;
    if (a_symbol* templ = member != nullptr ? function_template_with_defaults(member) : nullptr) {
        template_symbol_supplement* info = templ->variant.template_info;
        a_cached_default* cached = cached_default_at(info->default_arg_caches,
                                                     info->prototype_routine, routine, param);
        // After earlier errors a missing cache is tolerated; without any it is an internal
        // inconsistency. The deferred mark is cleared first, so the parameter does not stay
        // pending.
        if (cached == nullptr) {
            param->flags &= uint8_t(~pf_deferred_default_arg);
            if (front_end_error_count == 0)
                internal_error("copy_default_arg_expr_in_scope: no cached default argument");
            return;
        }
        // In the template's unit and scope, with its parameters bound to
        // the specialization's arguments.
        const a_boolean other_unit = push_trans_unit_of_symbol(templ);
        a_memory_region saved_region = no_region;
        switch_to_file_scope_region(&saved_region);
        // A member template's in its class, as its specializations are
        // declared.
        a_type* member_class =
            (templ->flags & sf_parent_is_class) ? templ->parent.class_type : nullptr;
        // Binds the prototype's parameter list to the specialization's arguments, so that a
        // default written as sizeof(T) is read as sizeof(int) when T is int.
        push_template_instantiation_scope(info->param_list, member_class, nullptr, member, templ,
                                          routine->template_args, FALSE,
                                          member_class != nullptr ? pso_member_template_class : 0);
        // scan_default_tokens takes over the tokens it is given. Parsing a copy leaves the
        // template's cache intact for the next specialization.
        token_cache tokens;
        init_token_cache(&tokens, FALSE);
        copy_token_cache(&cached->cache, &tokens);
        scan_default_tokens(param, &tokens);
        pop_template_instantiation_scope();
        switch_back_to_region(saved_region);
        // Popped only if the push above really entered another unit; an unconditional pop would
        // leave the current one.
        if (other_unit)
            pop_trans_unit();
        return;
    }
    if (a_symbol* templ = member != nullptr ? template_member_with_defaults(member) : nullptr) {
        a_cached_default* cached =
            cached_default_at(template_supplement_of_member(templ)->default_arg_caches,
                              templ->variant.routine.ptr, routine, param);
        if (cached == nullptr) {
            param->flags &= uint8_t(~pf_deferred_default_arg);
            if (front_end_error_count == 0)
                internal_error("copy_default_arg_expr_in_scope: no cached default argument");
            return;
        }
        // Each instance reads its own copy of the template's tokens.
        token_cache tokens;
        init_token_cache(&tokens, FALSE);
        copy_token_cache(&cached->cache, &tokens);
        // A friend's in the instance that defines it.
        a_type* class_type = (member->flags & sf_parent_is_class)
                                 ? member->parent.class_type
                                 : template_supplement_of_member(member)->friend_definition_class;
        scan_default_in_instance(class_type, member, param, &tokens);
        return;
    }
    // No cached tokens belong to this parameter. Its expression and pf2_has_default_arg are left
    // as they were.
    param->flags &= uint8_t(~pf_deferred_default_arg);
}

// Covers only members paired through member_instance_info. A specialization of a function template
// gives FALSE here even if its template caches defaults.
a_boolean instance_member_takes_template_defaults(a_symbol* member) {
    return template_member_with_defaults(member) != nullptr;
}

a_boolean class_templates_equivalent(a_symbol* a, a_symbol* b) {
    // A null symbol is equivalent only to another null symbol.
    if (a == nullptr || b == nullptr)
        return a == b;
    void* ea = il_entry_for_symbol(a);
    void* eb = il_entry_for_symbol(b);
    // Two different symbols may share one IL entry and then denote the same template; distinct
    // entries are left to entities_correspond.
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

// A partial specialization leads to its primary template, and a primary template, which names
// none, to itself. Null is passed through, while a symbol of another kind is an internal error.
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
    // Climbs outwards one class at a time. For a function of In nested in the dependent class Box,
    // In is tested first and Box next; the first class marked ctf2_template_dependent settles the
    // answer as TRUE.
    while ((corresp->flags2 & scf2_class_member) && corresp->parent.class_type != nullptr) {
        a_type* owner = skip_typerefs(corresp->parent.class_type);
        if (!is_class_kind_type(owner))
            return FALSE;
        if (owner->variant.class_struct_union.class_flags2 & ctf2_template_dependent)
            return TRUE;
        // The next turn tests the class around this one.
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

// Once this returns, template_info and its prototype_routine are known to be non-null, which is
// why the callers dereference both without a test.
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
    // *args stays null here, and deduction makes the list when it first needs it.
    if (explicit_args == nullptr)
        return templ->variant.template_info->prototype_routine->type;
    return function_template_type_for_explicit_args(templ, explicit_args, args);
}

} // namespace

// For template<class T, class U> U f(T) with the explicit argument int, T is replaced and U is
// left, giving the pattern U(int). On success the caller owns *args; every null return leaves
// *args null as well.
a_type* function_template_type_for_explicit_args(a_symbol* template_symbol,
                                                 a_template_arg* explicit_args,
                                                 a_template_arg** args) {
    a_symbol* templ = function_template_symbol(template_symbol);
    *args = explicit_args_for_deduction(templ, explicit_args);
    // Explicit arguments were given but no list came back, so they do not suit the template's
    // parameters.
    if (*args == nullptr && explicit_args != nullptr)
        return nullptr;
    a_boolean error = FALSE;
    a_type* type = substitute_template_args_for_params(
        skip_typerefs(templ->variant.template_info->prototype_routine->type), *args,
        templ->variant.template_info->param_list, nullptr, &error);
    // Failure can show as the error flag, a missing type or the error type. The list was already
    // made by then and has to be released here.
    if (error || type == nullptr || is_error_type(type)) {
        free_template_arg_list(*args);
        *args = nullptr;
        return nullptr;
    }
    return type;
}

// Works in stages: a comparison of parameter counts and ellipsis, deduction against the pattern, a
// check of the type the deduced arguments produce, and finally a search for an existing instance
// when the caller supplies a slot.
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
    // Rejects before any list is made, so *args is still null. A wanted type void(int, ...) fails
    // against a prototype f(T): both have one parameter, but the ellipsis bits differ.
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
        // Successful deduction does not yet prove a match, so the specialization's type is built
        // and compared with the wanted one. The same type, an identical type, or types convertible
        // in both directions are accepted; one direction alone is not enough.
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
    // Deduction may have filled the list before the match failed. Freeing it and clearing the slot
    // means a caller has a list to release only after TRUE.
    if (!match) {
        free_template_arg_list(*args);
        *args = nullptr;
        return FALSE;
    }
    if (existing != nullptr) {
        // Stops at the first instance whose arguments are equivalent to the deduced ones.
        // Instances without a routine are passed over, and *existing stays null when none fits.
        for (template_instance_info* i = templ->variant.template_info->instance_list;
             i != nullptr && *existing == nullptr; i = i->next) {
            a_routine* routine = i->instance->variant.routine.ptr;
            if (routine != nullptr && equiv_template_arg_lists(routine->template_args, *args, 0))
                *existing = i->instance;
        }
    }
    return TRUE;
}

// Only the answer matters here, so the deduced arguments are released at once and no
// specialization is made.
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
    // Cleared before matching, so that a null result never reports a creation.
    if (created != nullptr)
        *created = FALSE;
    a_template_arg* args = nullptr;
    a_symbol* existing = nullptr;
    if (!is_match_for_function_template(template_symbol, routine_type, &args, &existing, nullptr,
                                        explicit_args, qualification))
        return nullptr;
    // existing serves only this flag and must be examined before the next call, which itself finds
    // or declares the specialization and takes over args.
    if (created != nullptr)
        *created = existing == nullptr;
    return specialize_function_template_with_args(function_template_symbol(template_symbol), &args,
                                                  explicit_flag, nullptr);
}
