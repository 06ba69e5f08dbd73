#include "parser/qor/templates.h"

#include "parser/qor/error.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"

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

a_type* substitute_template_args_in_type(a_type* type, a_template_param*, a_template_arg*,
                                         a_source_position*, unsigned, a_boolean* error) {
    // Types that depend on template parameters cannot be substituted yet.
    if (type != nullptr && type->kind == tk_template_param)
        *error = TRUE;
    return type;
}

void f_instantiate_template_class(a_type*) {
    // Class templates are not instantiated yet: an incomplete class stays
    // incomplete.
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

// No template is declared or instantiated yet: there is no state to set up
// and nothing pending at the end of a unit.
void templates_one_time_init() {}
void templates_reset() {}
void templates_init_for_trans_unit() {}
void instantiate_pending_templates_at_wrapup() {}
void mark_unreferenced_template_instances() {}
void define_needed_static_data_members() {}
