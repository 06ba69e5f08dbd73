#include "parser/qor/templates.h"

#include "parser/qor/error.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

a_template_arg* template_args_of_class(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return nullptr;
    return extra->template_args_2 != nullptr ? extra->template_args_2 : extra->template_args_1;
}

void copy_default_arg_expr_in_scope(a_param_type*, a_param_type*) {
    // Default arguments are deferred only in templates, which are not
    // instantiated yet.
    internal_error("copy_default_arg_expr_in_scope: deferred default arguments are not supported "
                   "yet");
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
    // A member of a class template's prototype is checked, never generated.
    const a_source_corresp& corresp = routine->source_corresp;
    if (!(corresp.flags2 & scf2_class_member) || corresp.parent.class_type == nullptr)
        return FALSE;
    a_type* owner = skip_typerefs(corresp.parent.class_type);
    return is_class_kind_type(owner) &&
           (owner->variant.class_struct_union.class_flags2 & ctf2_template_dependent) != 0;
}

a_boolean routine_instance_is_needed(a_routine*) {
    // No routine is a template instance yet.
    return TRUE;
}

// Function template specializations: what overload resolution needs until
// the specializations are declared from the template's tokens.

namespace {

a_symbol* function_template_symbol(a_symbol* symbol) {
    a_symbol* templ = fundamental_symbol(symbol);
    if (templ == nullptr || templ->kind != sk_function_template ||
        templ->variant.template_info == nullptr ||
        templ->variant.template_info->prototype_routine == nullptr)
        internal_error("function template expected");
    return templ;
}

// The routine type with the arguments substituted for the parameters in
// its result, its parameters and its this class.
a_type* substitute_routine_type(a_type* routine_type, a_template_arg* args,
                                a_source_position* position, a_boolean* error) {
    a_type* routine = skip_typerefs(routine_type);
    if (routine->kind != tk_routine || !type_tree_is_dependent(routine))
        return routine;
    a_type* copy = make_routine_type_copy(routine, TRUE);
    auto substitute = [&](a_type* type) {
        return substitute_template_args_in_type(type, nullptr, args, position, 0, error);
    };
    copy->variant.routine.return_type = substitute(copy->variant.routine.return_type);
    a_routine_type_supplement* extra = copy->variant.routine.extra_info;
    for (a_param_type* p = extra->param_type_list; p != nullptr && !*error; p = p->next) {
        a_type* type = substitute(p->type);
        // An array or function parameter is a pointer.
        a_type* bare = skip_typerefs(type);
        if (bare->kind == tk_array)
            type = make_pointer_type(bare->variant.array.element_type);
        else if (bare->kind == tk_routine)
            type = make_pointer_type(type);
        else if (is_void_type(bare))
            *error = TRUE;
        p->type = type;
    }
    if (extra->this_class != nullptr)
        extra->this_class = substitute(extra->this_class);
    return *error ? nullptr : copy;
}

} // namespace

a_type* deduce_and_specialize_function_template(a_template_arg* args, a_symbol* template_symbol,
                                                template_param_list* params) {
    a_symbol* templ = function_template_symbol(template_symbol);
    if (!template_args_match_params(args, templ, params))
        return nullptr;
    a_boolean error = FALSE;
    a_type* type = substitute_routine_type(templ->variant.template_info->prototype_routine->type,
                                           args, nullptr, &error);
    return error ? nullptr : type;
}

a_type* specialize_function_template(a_symbol* template_symbol, a_template_arg* args,
                                     a_source_position* position) {
    // Parameters without an argument stay for deduction.
    a_symbol* templ = function_template_symbol(template_symbol);
    a_boolean error = FALSE;
    a_type* type = substitute_routine_type(templ->variant.template_info->prototype_routine->type,
                                           args, position, &error);
    return error ? nullptr : type;
}

a_boolean has_matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                         a_template_arg* explicit_args, a_boolean qualification) {
    a_symbol* templ = function_template_symbol(template_symbol);
    template_param_list* params = templ->variant.template_info->param_list;
    a_type* pattern = templ->variant.template_info->prototype_routine->type;
    a_template_arg* args = nullptr;
    if (explicit_args != nullptr) {
        // The explicit arguments are substituted first.
        args = explicit_args_for_deduction(templ, explicit_args);
        pattern = args != nullptr ? specialize_function_template(templ, args, nullptr) : nullptr;
        if (pattern == nullptr) {
            free_template_arg_list(args);
            return FALSE;
        }
    }
    a_boolean match = deduce_template_args_from_types(routine_type, pattern, &args, params,
                                                      qualification ? dtao_no_this_class : 0);
    if (match) {
        a_type* specialized = deduce_and_specialize_function_template(args, templ, params);
        match = specialized != nullptr &&
                (specialized == skip_typerefs(routine_type) ||
                 f_identical_types(specialized, routine_type, qualification ? 2 : 0));
    }
    free_template_arg_list(args);
    return match;
}

a_symbol* specialize_function_template_with_args(a_symbol*, a_template_arg**, a_boolean,
                                                 a_source_position*) {
    templates_not_available("specialize_function_template_with_args");
    return nullptr;
}

a_symbol* matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                     a_template_arg* explicit_args, a_boolean explicit_flag,
                                     a_boolean qualification, a_boolean, a_boolean* created) {
    if (created != nullptr)
        *created = FALSE;
    a_symbol* templ = function_template_symbol(template_symbol);
    template_param_list* params = templ->variant.template_info->param_list;
    a_type* pattern = templ->variant.template_info->prototype_routine->type;
    a_template_arg* args = nullptr;
    if (explicit_args != nullptr) {
        args = explicit_args_for_deduction(templ, explicit_args);
        pattern = args != nullptr ? specialize_function_template(templ, args, nullptr) : nullptr;
        if (pattern == nullptr) {
            free_template_arg_list(args);
            return nullptr;
        }
    }
    if (!deduce_template_args_from_types(routine_type, pattern, &args, params,
                                         qualification ? dtao_no_this_class : 0)) {
        free_template_arg_list(args);
        return nullptr;
    }
    return specialize_function_template_with_args(templ, &args, explicit_flag, nullptr);
}
