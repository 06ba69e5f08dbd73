#include "parser/qor/templates.h"

#include "parser/qor/error.h"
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

void mark_routine_as_template_instance(a_routine*) {
    internal_error("mark_routine_as_template_instance: function templates are not available yet");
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
    // is checked, never generated.
    const a_source_corresp* corresp = &routine->source_corresp;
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
