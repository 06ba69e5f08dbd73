#include "parser/qor/class_decl.h"

#include "parser/qor/error.h"
#include "parser/qor/types.h"

void report_abstract_class_error(int number, a_type* class_type, a_source_position* position) {
    // The information lines naming the pure virtual functions come with the
    // virtual-function code.
    if (position != nullptr)
        error_at_type(number, position, class_type);
    else
        error_type(number, class_type);
}

a_boolean derivation_paths_equal(a_list_pair* a, a_list_pair* b) {
    a_list_pair* last_a = nullptr;
    a_list_pair* last_b = nullptr;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->base_class == nullptr || b->base_class == nullptr)
            return a->base_class == b->base_class;
        if (!same_type_entry(skip_typerefs(a->base_class->type),
                             skip_typerefs(b->base_class->type)))
            return FALSE;
        last_a = a;
        last_b = b;
    }
    if (a != nullptr || b != nullptr)
        return FALSE;
    if (last_a == nullptr)
        return TRUE;
    return (last_a->base_class->flags & bcf_virtual) == (last_b->base_class->flags & bcf_virtual);
}
