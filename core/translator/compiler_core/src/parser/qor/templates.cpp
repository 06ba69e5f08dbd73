#include "parser/qor/templates.h"

a_template_arg* template_args_of_class(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return nullptr;
    return extra->template_args_2 != nullptr ? extra->template_args_2 : extra->template_args_1;
}

#include "parser/qor/error.h"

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
