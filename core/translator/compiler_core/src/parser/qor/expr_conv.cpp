// Applying conversions to operands: the general conversion predicate and the
// preparation of initializations, assignments and parameters. The class and
// overload paths of C++ stand in until the C++ conversions exist.

#include "parser/qor/expr_conv.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"

#include <string>

namespace {

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean in_constant_context() {
    return expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant;
}

[[noreturn]] void class_path_missing(const char* what) {
    std::string text = std::string(what) + ": class conversions are not available yet";
    internal_error(text.c_str());
}

a_boolean involves_class(an_operand* operand, a_type* dest_type) {
    return is_class_kind_type(f_skip_typerefs(operand->type)) ||
           is_class_kind_type(f_skip_typerefs(dest_type));
}

// GNU C: a union with the transparent-union attribute (or a caller that asks
// for it) accepts an operand that one of its members accepts; the operand is
// converted to that member and wrapped into a union value.
a_boolean transparent_union_conversion(an_operand* operand, a_type* dest_type, unsigned options,
                                       a_source_position* position, a_user_conversion* conversion) {
    a_type* target = f_skip_typerefs(dest_type);
    if (target->kind != tk_union)
        return FALSE;
    if (!(target->variant.class_struct_union.class_flags3 & ctf3_transparent_union) &&
        !(options & cpo_transparent_union))
        return FALSE;
    a_boolean null_pointer =
        operand->kind == ok_constant && is_null_pointer_constant(&operand->variant.constant);
    for (a_field* member = target->variant.class_struct_union.field_list; member != nullptr;
         member = member->next) {
        a_type* member_type = member->type;
        a_boolean fits = f_types_are_compatible(operand->type, member_type, 1);
        if (!fits && is_pointer_type(member_type)) {
            fits = null_pointer;
            if (!fits && is_pointer_type(operand->type)) {
                a_type* pointed = type_pointed_to(f_skip_typerefs(operand->type));
                a_type* member_pointed = type_pointed_to(f_skip_typerefs(member_type));
                fits = is_void_type(pointed) || is_void_type(member_pointed) ||
                       f_types_are_compatible(pointed, member_pointed, 3);
            }
        }
        if (fits) {
            make_union_value_operand(operand, dest_type, member, position);
            clear_user_conversion(conversion);
            conversion->std_conversion.needs_conversion = 0;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

void clear_user_conversion(a_user_conversion* conversion) {
    *conversion = a_user_conversion{};
    clear_conversion_info(&conversion->std_conversion);
}

a_boolean conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                              int diagnostic, a_source_position* position,
                              a_user_conversion* conversion) {
    clear_user_conversion(conversion);
    if (is_reference_type(dest_type))
        internal_error("conversion_possible: dest_type is reference");
    a_boolean target_types =
        only_c_mode && (vyr_names_target_type(operand->type) || vyr_names_target_type(dest_type));
    if ((in_cplusplus() || target_types) && !in_constant_context() &&
        (involves_class(operand, dest_type) || target_types)) {
        a_boolean diagnosed = FALSE;
        if (user_defined_conversion_possible(operand, dest_type, options, conversion, &diagnosed))
            return TRUE;
        if (diagnosed)
            return FALSE;
    }
    apply_standard_operand_conversions(operand, 0);
    if (operand->kind == ok_error || is_error_type(dest_type))
        return TRUE;
    a_type* source_type = operand->type;
    // The destination's own qualifiers (const, volatile, a memory attribute)
    // do not take part: an initialized object may be qualified.
    if (!in_cplusplus() && is_class_kind_type(f_skip_typerefs(dest_type)) &&
        f_types_are_compatible(source_type, unqualified_type(dest_type), 1)) {
        conversion->is_bitwise_copy = 1;
        return TRUE;
    }
    a_boolean is_constant = operand->kind == ok_constant;
    a_constant* constant = is_constant ? &operand->variant.constant : nullptr;
    a_conversion_info* info = &conversion->std_conversion;
    if (standard_conversion_sequence(source_type, is_constant, operand->is_string_literal, constant,
                                     dest_type, FALSE, strict_mode, diagnostic, info)) {
        if (info->diagnostic != 0 && !(options & cpo_no_diagnostics)) {
            // Some of these messages name no types (Pz188 for mixed
            // enumerations): the types go in only where the text uses them.
            diag_at_type2_if_used(info->severity, info->diagnostic, position, source_type,
                                  dest_type);
            info->diagnostic = 0;
        }
        return TRUE;
    }
    if (gnu_c_mode && !in_cplusplus() &&
        transparent_union_conversion(operand, dest_type, options, position, conversion))
        return TRUE;
    if (options & cpo_no_diagnostics) {
        set_operand_to_error(operand);
        return FALSE;
    }
    // The caller's message may name no types (Pz1101 of "goto *expr").
    if (is_pointer_type(source_type) && is_pointer_type(dest_type)) {
        diag_at_type2_if_used(es_discretionary_error, diagnostic, position, source_type,
                              dest_type);
        return TRUE;
    }
    error_at_type2_if_used(diagnostic, position, source_type, dest_type);
    set_operand_to_error(operand);
    return FALSE;
}

void convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion) {
    if (conversion->is_unusable)
        internal_error("convert_operand: unusable conversion");
    if (conversion->routine != nullptr || conversion->is_dependent ||
        (conversion->is_bitwise_copy && in_cplusplus())) {
        user_convert_operand(operand, dest_type, conversion);
        return;
    }
    if (operand->kind == ok_error)
        return;
    if (conversion->is_bitwise_copy) {
        // A C structure or union value of a compatible type.
        if (operand->value_kind == vk_lvalue)
            conv_lvalue_to_rvalue(operand);
        return;
    }
    if (operand->type == dest_type)
        return;
    cast_operand(dest_type, operand, TRUE, TRUE, FALSE, FALSE);
}

void prep_conversion_operand(an_operand* operand, a_type* dest_type,
                             a_user_conversion* known_conversion, unsigned options, int diagnostic,
                             a_source_position* position) {
    if (is_reference_type(dest_type))
        internal_error("prep_conversion_operand: dest_type is reference");
    a_user_conversion conversion;
    if (known_conversion != nullptr && !known_conversion->is_unusable &&
        !known_conversion->needs_recheck) {
        conversion = *known_conversion;
        if (conversion.routine == nullptr)
            apply_standard_operand_conversions(operand, 0);
    } else if (!conversion_possible(operand, dest_type, options, diagnostic, position,
                                    &conversion)) {
        return;
    }
    if ((options & cpo_no_step) && !conversion_is_trivial(&conversion.std_conversion))
        diag_at_type2_if_used(es_discretionary_error, diagnostic, position, operand->type,
                              dest_type);
    convert_operand(operand, dest_type, &conversion);
}

void prep_assignment_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position) {
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(dest_type)))
        class_path_missing("prep_assignment_operand");
    a_user_conversion conversion;
    if (!conversion_possible(operand, dest_type, cpo_implicit, diagnostic, position, &conversion))
        return;
    convert_operand(operand, dest_type, &conversion);
}

void initialize_from_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position) {
    if (operand->kind == ok_error)
        return;
    if (is_reference_type(dest_type)) {
        bind_reference(operand, dest_type, diagnostic);
        return;
    }
    prep_conversion_operand(operand, dest_type, nullptr, cpo_implicit, diagnostic, position);
}

void initialize_parameter(an_operand* operand, a_param_type* parameter, int diagnostic,
                          a_source_position* position) {
    a_type* type = parameter->type;
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(type)))
        class_path_missing("initialize_parameter");
    initialize_from_operand(operand, type, diagnostic, position);
}

// Stand-in: references are C++ and bind with the C++ conversions.
void bind_reference(an_operand*, a_type*, int) {
    class_path_missing("bind_reference");
}

// Stand-in: constructors and conversion functions come with the C++
// conversions.
a_boolean user_defined_conversion_possible(an_operand* operand, a_type* dest_type, unsigned,
                                           a_user_conversion* conversion, a_boolean* diagnosed) {
    *diagnosed = FALSE;
    if (!involves_class(operand, dest_type)) {
        if (is_template_param_type(operand->type) || is_template_param_type(dest_type)) {
            conversion->is_dependent = 1;
            return TRUE;
        }
        return FALSE;
    }
    class_path_missing("user_defined_conversion_possible");
}

// Stand-in: see user_defined_conversion_possible.
void user_convert_operand(an_operand*, a_type*, a_user_conversion*) {
    class_path_missing("user_convert_operand");
}

// Stand-in: see user_defined_conversion_possible.
void convert_class_operand_to_builtin_category(an_operand* operand, unsigned, a_boolean* handled) {
    *handled = FALSE;
    if (is_class_kind_type(f_skip_typerefs(operand->type)))
        class_path_missing("convert_class_operand_to_builtin_category");
}

// Stand-in: see user_defined_conversion_possible.
a_dynamic_init* copy_initialize_class_object(an_operand*, a_type*, int) {
    class_path_missing("copy_initialize_class_object");
}

// Stand-in: see user_defined_conversion_possible.
void copy_initialize_class_operand(an_operand*, a_type*, int) {
    class_path_missing("copy_initialize_class_operand");
}

// Stand-in: operator overloading is C++ and comes with overload resolution;
// operators on classes are refused until then.
a_boolean check_for_operator_overloading(int, an_operand* left, an_operand* right,
                                         a_source_position*, uint32_t, an_operand*) {
    for (an_operand* operand : {left, right}) {
        if (operand != nullptr && !is_error_operand(operand) &&
            (is_class_kind_type(f_skip_typerefs(operand->type)) ||
             (in_template_definition_context() && type_tree_is_dependent(operand->type))))
            class_path_missing("check_for_operator_overloading");
    }
    return FALSE;
}
