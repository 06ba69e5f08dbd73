#include "parser/qor/class_decl.h"

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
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

void check_target_config() {
    // The checks of the size_t and ptrdiff_t limits and of the pack
    // alignments come with the settings that hold them.
    uint64_t char_size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(ik_char, &char_size, &alignment);
    if (char_size > 4)
        internal_error("check_target_config: target char is too large");
    uint64_t wchar_size = 0;
    get_integer_size_and_alignment(an_integer_kind(targ_wchar_t_int_kind), &wchar_size, &alignment);
    if (wchar_size > 4)
        internal_error("check_target_config: target wchar_t is too large");
    if (wchar_size != targ_sizeof_wchar_t)
        internal_error("check_target_config: target wchar_t size is inconsistent");
    uint64_t largest =
        targ_sizeof_long_long > targ_sizeof_long ? targ_sizeof_long_long : targ_sizeof_long;
    if (largest * uint64_t(targ_char_bit) > 64)
        internal_error("check_target_config: an_integer_value is too small");
}

// Classes keep no state of their own across units yet: class definitions
// come with the class code.
void class_decl_one_time_init() {}
void class_decl_reset() {}
void class_decl_init_for_trans_unit() {}

void process_classes_at_end_of_trans_unit() {
    // No class has deferred work before class definitions are parsed.
}

// Stand-in: friend declarations come with the class code; no class has any
// yet.
a_symbol* friend_functions_named(a_type*, symbol_header*) {
    return nullptr;
}

// Stand-in: the class and enum specifiers come with the class code.
void class_specifier(a_boolean, a_boolean, a_boolean, a_boolean, a_boolean, a_type**, a_boolean*,
                     a_boolean*, decl_position_block*) {
    internal_error("class_specifier: struct, union and class types are not available yet");
}

void scan_enum_specifier(a_boolean, a_boolean, a_boolean, a_boolean, a_type**, a_boolean*,
                         a_boolean*, decl_position_block*) {
    internal_error("scan_enum_specifier: enumerations are not available yet");
}
