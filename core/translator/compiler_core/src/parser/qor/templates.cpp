#include "parser/qor/templates.h"

a_template_arg* template_args_of_class(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return nullptr;
    return extra->template_args_2 != nullptr ? extra->template_args_2 : extra->template_args_1;
}
