// Special member selection: the default constructor and the destructor a
// class object needs without an explicit call, with the diagnostics of a
// selection that fails and the recorded (access-checked) reference.

#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_no_default_constructor = 291;
constexpr int msg_ambiguous_default_constructor = 339;

} // namespace

a_symbol* find_default_constructor(a_type* class_type, a_boolean* ambiguous) {
    *ambiguous = FALSE;
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(class_type));
    if (info == nullptr || info->constructor == nullptr)
        return nullptr;
    a_symbol* set = fundamental_symbol(info->constructor);
    a_symbol* first =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : set;
    a_symbol* found = nullptr;
    for (a_symbol* m = first; m != nullptr;
         m = set->kind == sk_overloaded_function ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        if (f->kind != sk_member_function || f->variant.routine.ptr == nullptr)
            continue;
        if (!check_constructor_params(f->variant.routine.ptr, FALSE))
            continue;
        if (found != nullptr) {
            *ambiguous = TRUE;
            break;
        }
        found = m;
    }
    return found;
}

a_routine* select_default_constructor(a_type* class_type, a_source_position* position,
                                      a_type* object_type, a_boolean use) {
    a_boolean ambiguous = FALSE;
    a_symbol* found = find_default_constructor(class_type, &ambiguous);
    if (ambiguous) {
        error_at_type(msg_ambiguous_default_constructor, position, class_type);
        return nullptr;
    }
    if (found == nullptr) {
        error_at_type(msg_no_default_constructor, position, class_type);
        return nullptr;
    }
    record_checked_symbol_reference(found, *position, object_type, FALSE, use, TRUE);
    return fundamental_symbol(found)->variant.routine.ptr;
}

a_routine* destructor_for_class_type(a_type* class_type, a_type* object_type,
                                     a_source_position* position, a_boolean unchecked_access,
                                     a_boolean use) {
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(class_type));
    if (info == nullptr || info->destructor == nullptr)
        return nullptr;
    a_symbol* destructor = fundamental_symbol(info->destructor);
    if (destructor->kind != sk_member_function || destructor->variant.routine.ptr == nullptr)
        return nullptr;
    record_checked_symbol_reference(info->destructor, *position,
                                    unchecked_access ? nullptr : object_type, FALSE, use, TRUE);
    return destructor->variant.routine.ptr;
}
