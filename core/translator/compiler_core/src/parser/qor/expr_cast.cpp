// Parenthesized expressions, casts and compound literals after "(", the
// functional-notation casts of C++, and the cast operations behind them.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/expr_init.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// The warning code that explicit_cast_conversion_possible hands back is used below as an index
// into fe_message_texts, so these numbers must agree with that table. Where a C and a C++ form of
// a message exist, the C++ one also mentions enumerations.
constexpr int msg_expected_rparen = 18;
constexpr int msg_not_constant = 28;
constexpr int msg_expected_arithmetic = 32;
constexpr int msg_expected_scalar = 41;
constexpr int msg_incomplete_type = 70;
constexpr int msg_cast_not_allowed = 119;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_lvalue = 126;
constexpr int msg_integral_constant_required = 157;
constexpr int msg_invalid_conversion = 171;
constexpr int msg_cast_must_be_integral = 183;
constexpr int msg_cast_must_be_scalar = 184;
constexpr int msg_meaningless_qualifier = 191;
constexpr int msg_unresolved_overload = 299;
constexpr int msg_bound_function = 300;
constexpr int msg_abstract_class_cast = 389;
constexpr int msg_ambiguous_user_conversion = 348;
constexpr int msg_ambiguous_constructor = 416;
constexpr int msg_ambiguous_conversion_function = 417;
constexpr int msg_nonarithmetic_template_argument = 543;
constexpr int msg_expected_arithmetic_or_enum = 848;
constexpr int msg_expected_scalar_or_enum = 849;
constexpr int msg_cast_must_be_integral_or_enum = 850;
constexpr int msg_cast_must_be_scalar_or_enum = 851;
constexpr int msg_nonintegral_template_argument = 873;
constexpr int msg_array_cast_ignored = 1211;
// A Pa or Pm tag is its number added to a fixed base: Pa044 is 1343 + 44 = 1387, and Pm038 is 1433
// + 38 = 1471.
constexpr int msg_two_representation_casts = 1343 + 44;     // Pa044
constexpr int msg_misra_pointer_cast = 1433 + 38;           // Pm038
constexpr int msg_misra_function_pointer_cast = 1433 + 90;  // Pm090
constexpr int msg_misra_function_pointer_types = 1433 + 91; // Pm091

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

int arithmetic_code() {
    return in_cplusplus() ? msg_expected_arithmetic_or_enum : msg_expected_arithmetic;
}

a_boolean is_object_pointer(a_type* type) {
    // Typerefs are skipped before the pointed-to type is asked for, so a typedef of a pointer
    // works too. Whatever is not a pointer to a routine counts as an object pointer, void *
    // included.
    return is_pointer_type(type) && !is_routine_type(type_pointed_to(skip(type)));
}

a_boolean is_function_pointer(a_type* type) {
    return is_pointer_type(type) && is_routine_type(type_pointed_to(skip(type)));
}

// GNU C: a structure or union cast to its own type (whatever the qualifiers
// and memory of the operand) is left as it is.
a_boolean is_gnu_own_class_cast(a_type* source, a_type* type) {
    // The target has to be a structure or union, and both sides are compared without qualifiers,
    // so a const struct S operand matches (struct S). Scalars with identical types do not take
    // this path.
    return gnu_c_mode && !in_cplusplus() && is_class_kind_type(skip(type)) &&
           identical_types(unqualified_type(source), unqualified_type(type));
}

} // namespace

// ===========================================================================
// Cast operations
// ===========================================================================

a_boolean check_cast_type(a_cast_state* state, a_boolean qualified, a_boolean allow_array) {
    // Returns TRUE when nothing may be cast to the type. The state then holds the error type, so a
    // caller that ignores the result still gets an error operand from c_style_cast_operand,
    // without a second message.
    a_type* type = state->type;
    // A template class that is named but not yet instantiated looks incomplete. It is instantiated
    // first, so that the test below refuses just the classes that really have no definition.
    if (in_cplusplus() && is_class_kind_type(skip(type)) && is_incomplete_type(type))
        f_instantiate_template_class(skip(type));
    if (is_error_type(type))
        return TRUE;
    int failure = 0;
    // Nothing is known yet about a template parameter, so none of the tests applies to it here.
    if (!is_template_param_type(type)) {
        a_type* t = skip(type);
        // Void is incomplete but a valid target, and an array of unknown bound is left to the
        // array test below, where allow_array decides. For example, struct S; followed by (struct
        // S)x stops here.
        if (is_incomplete_type(type) && t->kind != tk_void && t->kind != tk_array) {
            failure = msg_incomplete_type;
        } else if (is_class_kind_type(t)) {
            // GNU C casts a structure or union to its own type and a member's
            // value to its union: the cast itself decides (c_style_cast_operand).
            if (!in_cplusplus()) {
                if (!gnu_c_mode)
                    failure = msg_cast_not_allowed;
            } else if (expr_stack_top->kind <= esk_constant) {
                // The expression kinds up to esk_constant are those that require a constant, and
                // in C++ a class value is refused in them before abstractness is looked at.
                failure = msg_not_constant;
            } else if (is_abstract_class_type(t)) {
                failure = msg_abstract_class_cast;
            }
        } else if (t->kind == tk_array && !allow_array) {
            failure = msg_cast_not_allowed;
        } else if (t->kind == tk_routine) {
            failure = msg_cast_not_allowed;
        }
    }
    if (failure != 0) {
        // These two messages take no type argument; the others name the refused type.
        if (failure == msg_incomplete_type || failure == msg_not_constant)
            error_at(failure, &state->position);
        else
            error_at_type(failure, &state->position, type);
        state->type = get_error_type();
        return TRUE;
    }
    // The result of such a cast is a plain value, on which qualifiers mean nothing: (const int)x
    // warns and goes on as (int)x. C++ classes keep theirs. The functional notation passes FALSE
    // for qualified and so gets no warning.
    if (qualified && !(in_cplusplus() && is_class_kind_type(skip(type))) &&
        (accumulated_type_qualifiers(type, FALSE) & (tq_const | tq_volatile | tq_restrict))) {
        warning_at(msg_meaningless_qualifier, &state->position);
        state->type = unqualified_type(type);
    }
    return FALSE;
}

// An array cast is accepted just when the operand already has exactly that type. It then does
// nothing, and the operand is left as it was apart from the warning. An operand already in error
// gives FALSE with no further message, and the caller has to treat FALSE as a failed cast.
a_boolean check_cast_to_array_type(an_operand* operand, a_type* array_type,
                                   a_source_position* position) {
    if (!is_error_operand(operand) && identical_types(operand->type, array_type)) {
        warning_at(msg_array_cast_ignored, position);
        return TRUE;
    }
    if (!is_error_operand(operand))
        error_at_type(msg_cast_not_allowed, position, array_type);
    set_operand_to_error(operand);
    return FALSE;
}

// Scans the operand of a cast to an integral type where an integral constant is required. The
// operand gets its own esk_constant entry, which is less strict than the surrounding one, and the
// strict test is made here afterwards. That lets (int)2.5 through: 2.5 is no integral constant,
// but its cast is.
void scan_integral_cast_operand(an_operand* operand, a_boolean allow_floating, a_boolean no_comma,
                                int level) {
    an_expr_stack_entry entry;
    push_expr_stack(esk_constant, &entry, FALSE);
    scan_expr_full(operand, nullptr, level, no_comma ? sef_comma_ends : 0);
    apply_standard_operand_conversions(operand, 0);
    pop_expr_stack();
    // Tested after the pop, so that the expression stack is balanced on the error path as well.
    if (operand->kind == ok_error)
        return;
    a_boolean accepted = FALSE;
    if (operand->kind == ok_constant) {
        a_constant* constant = &operand->variant.constant;
        a_type* type = operand->type;
        // An enumerator is an integral constant in C++ too.
        a_boolean integral =
            is_integral_type(type) || is_enum_type(type) || is_template_param_type(type);
        // The kind of the constant alone is not enough: an integer constant may carry a type that
        // is not integral, such as a pointer type, and is then refused. A template parameter's
        // constant has no value yet and is judged by its type.
        if (constant->kind == ck_integer || constant->kind == ck_template_param)
            accepted = integral;
        else if (allow_floating && constant->kind == ck_float)
            accepted = TRUE;
    }
    if (!accepted)
        error_and_set_operand_to_error(msg_integral_constant_required, operand);
}

// Reads the operand for both notations. The C notation passes prec_cast as level; the functional
// one passes level 0 and makes a comma end the operand. When the integral path is taken, the
// object operand is not filled in and keeps what the caller initialized it to.
void scan_cast_operand(an_operand* operand, a_type* type, a_boolean is_functional, int level,
                       an_operand* object) {
    an_expr_stack_kind kind = expr_stack_top->kind;
    if (!strict_mode && (kind == esk_integral_constant || kind == esk_template_argument) &&
        is_integral_type(type)) {
        scan_integral_cast_operand(operand, TRUE, is_functional, level);
        return;
    }
    // In C++ a bound member function is let through the scan, so that c_style_cast_operand can
    // report it with its own message.
    unsigned flags =
        in_cplusplus() ? sef_bound_function_allowed | sef_cast_operand : sef_cast_operand;
    if (is_functional)
        flags |= sef_comma_ends;
    scan_expr_full(operand, object, level, flags);
}

// Decides whether the cast may appear in the kind of expression being scanned, and reports when it
// may not. It does not change the operand: the caller drops the references and makes it an error.
// An operand or type already in error gives FALSE silently.
a_boolean check_cast_in_constant_expression(an_operand* operand, a_type* type,
                                            a_source_position* position) {
    if (is_error_operand(operand) || is_error_type(type))
        return FALSE;
    a_type* source = operand->type;
    a_type* target = skip(type);
    // In C++ an enumeration counts as integral here.
    a_boolean target_integral = is_integral_type(type) || (in_cplusplus() && is_enum_type(type));
    // A constant with this flag has already been through a cast between address and integer forms.
    // The esk_constant case refuses another such cast on it.
    a_boolean representation_changed =
        operand->kind == ok_constant && (operand->variant.constant.flags & cf_not_plain_address);
    // A constant that has an integral type but got it by conversion is treated like a pointer
    // below, not like a number, so the arithmetic shortcuts must exclude it.
    a_boolean integer_valued_pointer = operand->kind == ok_constant && is_integral_type(source) &&
                                       (operand->variant.constant.flags & cf_typed_by_conversion);
    if (is_gnu_own_class_cast(source, type))
        return TRUE;
    switch (expr_stack_top->kind) {
    case esk_pp_expression:
    case esk_integral_constant:
        // With a template parameter on either side the question cannot be answered yet, so the
        // cast is accepted.
        if (is_template_param_type(type) || is_template_param_type(source))
            return TRUE;
        // Both ends are checked. (int)2.5 passes; an integral target with a pointer operand is
        // reported at the operand; (float)1 has the wrong target and is reported at the cast
        // itself.
        if (target_integral) {
            if ((is_arithmetic_type(source) || (in_cplusplus() && is_enum_type(source))) &&
                !integer_valued_pointer)
                return TRUE;
            error_at(arithmetic_code(), &operand->position);
            return FALSE;
        }
        error_at(in_cplusplus() ? msg_cast_must_be_integral_or_enum : msg_cast_must_be_integral,
                 position);
        return FALSE;
    case esk_template_argument:
        if (target_integral) {
            if (is_arithmetic_type(source) && !integer_valued_pointer)
                return TRUE;
            if (integer_valued_pointer || is_pointer_type(source)) {
                error_at(arithmetic_code(), &operand->position);
                return FALSE;
            }
            error_at(msg_nonarithmetic_template_argument, position);
            return FALSE;
        }
        // The one cast to a non-integral type allowed in a template argument is that of a null
        // pointer constant to a pointer or pointer to member, as in (T *)0.
        if ((target->kind == tk_pointer || target->kind == tk_ptr_to_member) &&
            operand->kind == ok_constant && is_null_pointer_constant(&operand->variant.constant))
            return TRUE;
        error_at(msg_nonintegral_template_argument, position);
        return FALSE;
    case esk_constant:
        // The tests of this case run from the harmless to the doubtful. (float)3 ends here, while
        // an integer that stands for a pointer goes on to the next test.
        if (is_arithmetic_type(source) && is_arithmetic_type(type) && !integer_valued_pointer)
            return TRUE;
        // Address to integer: accepted once, with a warning in strict mode. In (int)(char
        // *)(int)&x the inner cast already changes the form, so a constant that carries the flag
        // by then is refused.
        if ((is_pointer_type(source) || integer_valued_pointer) && target_integral) {
            if (representation_changed) {
                error_at(msg_two_representation_casts, position);
                return FALSE;
            }
            if (strict_mode)
                warning_at(arithmetic_code(), &operand->position);
            return TRUE;
        }
        // Integer to pointer, or pointer to a pointer whose memory is not compatible with the
        // source's. Both count as a change of representation. Pointers to compatible memory fall
        // through and are accepted further down.
        if (target->kind == tk_pointer &&
            ((is_integral_type(source) && !is_pointer_type(source)) ||
             (is_pointer_type(source) && !vyr_pointed_to_memory_compatible(source, type)))) {
            if (representation_changed) {
                error_at(msg_two_representation_casts, position);
                return FALSE;
            }
            return TRUE;
        }
        // An overloaded set has no single type to test. It passes here, and
        // cast_overloaded_function picks the function by the target type.
        if (operand->kind == ok_overloaded_function && is_function_pointer(type))
            return TRUE;
        if (target->kind == tk_pointer) {
            if (is_arithmetic_type(source) || is_pointer_type(source) ||
                is_template_param_type(source))
                return TRUE;
            error_at(in_cplusplus() ? msg_expected_scalar_or_enum : msg_expected_scalar,
                     &operand->position);
            return FALSE;
        }
        // Targets that are neither arithmetic nor pointers end here. Void is one of them, which is
        // how c_style_cast_operand gets a cast to void refused in a constant expression.
        error_at(in_cplusplus() ? msg_cast_must_be_scalar_or_enum : msg_cast_must_be_scalar,
                 position);
        return FALSE;
    default:
        return TRUE;
    }
}

// Replaces the node in place by one whose value is the address of the lvalue, seen as a pointer to
// the new type. The flag tells later code that the node yields an address and not the object's
// value. C only.
void make_lvalue_cast_node(an_expr_node** node, a_type* type) {
    if (in_cplusplus())
        assertion_failed(__FILE__, __LINE__, "make_lvalue_cast_node:", "lvalue cast in C++ mode");
    an_expr_node* cast = make_operator_node(10, make_pointer_type(type), *node);
    cast->flags |= enf_yields_address;
    *node = cast;
}

// The GNU C cast that stays an lvalue. It reinterprets the object's address, much as *(T *)&x
// would, and so reads and changes nothing in the object.
void lvalue_cast(a_type* type, an_operand* operand) {
    if (in_cplusplus())
        assertion_failed(__FILE__, __LINE__, "lvalue_cast:", "lvalue cast in C++ mode");
    an_operand saved = *operand;
    // Outside constant expressions an operator node carries the address. Where a constant is
    // required, the address is taken and cast as an operand instead, so that it can remain a
    // constant.
    if (expr_stack_top->kind > esk_constant) {
        an_expr_node* node = make_node_from_operand(operand);
        make_lvalue_cast_node(&node, type);
        make_expression_operand(node, make_pointer_type(type), operand);
    } else {
        take_address_of_lvalue(operand, FALSE);
        cast_operand(make_pointer_type(type), operand, TRUE, FALSE, FALSE, FALSE);
    }
    finish_operand_transformation_with_references(operand, &saved);
    // Up to here the operand holds a pointer. Giving it the target type and the lvalue kind makes
    // it stand for the object at that address, so this has to come last.
    operand->type = type;
    operand->value_kind = vk_lvalue;
}

void cast_to_void(a_type* type, an_operand* operand) {
    apply_standard_operand_conversions(operand, in_cplusplus() ? 7 : 0);
    if (operand->kind == ok_error)
        return;
    an_operand saved = *operand;
    // Taken before the operand is rebuilt. In C++ the operand may still be an lvalue here, and the
    // node must then say that what it discards is an address and not a loaded value.
    a_boolean lvalue = operand->value_kind == vk_lvalue;
    an_expr_node* node = make_cast_node(make_node_from_operand(operand), type);
    if (lvalue && in_cplusplus())
        node->flags |= enf_yields_address;
    make_expression_operand(node, type, operand);
    finish_operand_transformation_with_references(operand, &saved);
}

// A bound member function can be called but has no value to convert, so each such cast ends in an
// error, whatever the type. The mark is cleared as well, so that later steps see an ordinary error
// operand.
void cast_bound_member_function(a_type*, an_operand*, an_operand* operand,
                                a_source_position* position) {
    if (!operand->is_bound_member_function)
        assertion_failed(__FILE__, __LINE__, "cast_bound_member_function:", "not bound");
    error_at(msg_bound_function, position);
    set_operand_to_error(operand);
    operand->is_bound_member_function = 0;
}

void cast_overloaded_function(an_operand* operand, a_type* type) {
    a_match_level level;
    a_conversion_description conversion;
    a_boolean dependent = FALSE;
    a_boolean ambiguous = FALSE;
    // The target type selects the function: with void f(int) and void f(char), a cast to void
    // (*)(char) picks the second one.
    a_symbol* chosen = find_addr_of_overloaded_function_match(
        operand->variant.symbol, operand->has_template_args, operand->template_args, type, TRUE,
        &level, &conversion, &dependent, &ambiguous);
    if (dependent) {
        // Each instance resolves the set against its own target type.
        make_dependent_function_operand(operand->variant.symbol, operand->has_template_args,
                                        operand->template_args, operand->is_qualified_name,
                                        operand);
        generic_cast_operand(operand, type, eok_cast, FALSE, FALSE);
        return;
    }
    if (chosen == nullptr) {
        error_at_sym(msg_unresolved_overload, &operand->position, operand->variant.symbol);
        set_operand_to_error(operand);
        return;
    }
    // Once one function is chosen, the operand is an ordinary function operand. It gets the
    // standard conversions that c_style_cast_operand held back for the set, and is then cast like
    // any other pointer.
    make_chosen_overloaded_function_operand(operand, chosen, type, TRUE);
    if (is_error_operand(operand))
        return;
    apply_standard_operand_conversions(operand, 0);
    cast_operand(type, operand, TRUE, FALSE, FALSE, FALSE);
}

namespace {

// The MISRA C checks of a valid cast; TRUE when one reported.
a_boolean misra_cast_checks(an_operand* operand, a_type* type, a_boolean identity,
                            a_source_position* position) {
    // Called before the conversion, while the operand still has its source type. The three rules
    // are independent, so one cast can report several times: a variable of type int * cast to a
    // function pointer meets both rule 45 and rule 104.
    a_type* source = operand->type;
    a_boolean reported = FALSE;
    // A cast of an int * to int * is exempt. A constant is not, so (int *)0 is reported under this
    // rule.
    if (misra_rule_enabled(45) && !identity &&
        (is_object_pointer(source) || is_object_pointer(type))) {
        diag_at(es_discretionary_error, msg_misra_pointer_cast, position);
        reported = TRUE;
    }
    // Constants are exempt here, so a null function pointer written as a cast of 0 passes.
    if (misra_rule_enabled(104) && operand->kind != ok_constant && !is_function_pointer(source) &&
        is_function_pointer(type)) {
        diag_at(es_discretionary_error, msg_misra_function_pointer_cast, position);
        reported = TRUE;
    }
    if (misra_rule_enabled(105) && is_function_pointer(source) && is_function_pointer(type) &&
        !identical_types(source, type)) {
        diag_at(es_discretionary_error, msg_misra_function_pointer_types, position);
        reported = TRUE;
    }
    return reported;
}

// GNU C: a cast to a union from the type of one of its members.
a_boolean union_member_cast(an_operand* operand, a_type* type, a_source_position* position) {
    // FALSE means the cast is no GNU C union cast and the caller must report it. TRUE means it was
    // decided here, by a union value or by an error already reported.
    a_type* target = skip(type);
    if (!gnu_c_mode || in_cplusplus() || target->kind != tk_union)
        return FALSE;
    // The first member that fits wins, in declaration order. For union { int a; int b; }, a cast
    // from int sets a. A compatible member also wins over an identical one declared after it.
    for (a_field* field = target->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        if (identical_types(field->type, operand->type) ||
            f_types_are_compatible(field->type, operand->type, 1)) {
            make_union_value_operand(operand, type, field, position);
            return TRUE;
        }
    }
    error_at_type(msg_cast_not_allowed, position, type);
    set_operand_to_error(operand);
    return TRUE;
}

// The address a reference cast produced becomes the lvalue (or function
// designator) it designates.
void reference_result_to_lvalue(an_operand* operand, a_type* referred) {
    // Expects an operand that holds a pointer. The type is set after the conversion, so that the
    // operand ends with exactly the type the cast referred to.
    operand_to_pointed_to_lvalue(operand);
    operand->type = referred;
}

} // namespace

// Carries out a cast whose type has been through check_cast_type, and leaves the result or an
// error in the operand. The order of the steps matters: void and user-defined conversions come
// first, the reference and lvalue casts need the operand before its value is loaded, and the
// built-in value conversions come last.
void c_style_cast_operand(a_type* type, an_operand* operand, an_operand* object,
                          a_source_position* position) {
    if (operand->is_bound_member_function) {
        cast_bound_member_function(type, object, operand, position);
        return;
    }
    if (is_error_type(type)) {
        cancel_operand_references(operand);
        set_operand_to_error(operand);
        return;
    }
    if (is_void_type(type)) {
        // A void value is no constant: refused where a constant is required.
        if (expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant) {
            apply_standard_operand_conversions(operand, 0);
            if (!check_cast_in_constant_expression(operand, type, position)) {
                cancel_operand_references(operand);
                set_operand_to_error(operand);
                return;
            }
        }
        cast_to_void(type, operand);
        return;
    }
    // In C, the types that vyr_names_target_type recognizes use the same path of constructors and
    // conversion functions as C++ classes.
    a_boolean user_types =
        only_c_mode && (vyr_names_target_type(operand->type) || vyr_names_target_type(type));
    a_boolean need_temporary = FALSE;
    // Arithmetic and pointer casts such as (int)2.5 skip this step, as no constructor or
    // conversion function can take part in them.
    if ((in_cplusplus() || user_types) &&
        (is_reference_type(type) || is_class_kind_type(skip(type)) ||
         is_class_kind_type(skip(operand->type)) || user_types)) {
        a_boolean failed = FALSE;
        // There are three outcomes: TRUE means the cast is complete, failed means the operand is
        // already an error, and neither means the built-in rules below go on. In the last case
        // need_temporary is kept for cast_to_reference.
        if (apply_user_defined_cast(type, operand, &need_temporary, &failed, TRUE))
            return;
        if (failed)
            return;
    }
    // The value is not loaded yet, because a reference cast and a GNU lvalue cast need the object
    // itself. An overloaded set must also stay a set until the target type is there to choose from
    // it.
    unsigned flags = asoc_no_lvalue_to_rvalue;
    if (operand->kind == ok_overloaded_function)
        flags |= asoc_no_template_resolution | asoc_no_function_to_pointer;
    apply_standard_operand_conversions(operand, flags);
    if (!check_cast_in_constant_expression(operand, type, position)) {
        cancel_operand_references(operand);
        set_operand_to_error(operand);
        return;
    }
    if (is_reference_type(type)) {
        cast_to_reference(type, operand, need_temporary, position);
        return;
    }
    if (operand->kind == ok_overloaded_function) {
        cast_overloaded_function(operand, type);
        return;
    }
    // Returns before the load below, so the operand stays exactly what it was, an lvalue included.
    if (is_gnu_own_class_cast(operand->type, type))
        return;
    // Compatible types let the cast remain an lvalue. Arrays are excluded and continue with the
    // value conversions.
    if (gnu_c_mode && !in_cplusplus() && operand->value_kind == vk_lvalue &&
        !is_array_type(operand->type) && f_types_are_compatible(operand->type, type, 1)) {
        lvalue_cast(type, operand);
        return;
    }
    if (operand->value_kind == vk_lvalue)
        conv_lvalue_to_rvalue(operand);
    if (is_error_operand(operand))
        return;
    int warning_code = 0;
    a_boolean reinterpret = FALSE;
    // Besides the verdict, this call supplies two results used below: whether the cast is a
    // reinterpretation, which is handed on to cast_operand, and the number of a warning, 0 when
    // there is none.
    a_boolean valid = explicit_cast_conversion_possible(
        operand->type, operand->kind == ok_constant, operand->is_string_literal,
        operand->kind == ok_constant ? &operand->variant.constant : nullptr, type, 0, &reinterpret,
        &warning_code);
    if (valid) {
        // The identity and the source type must be taken before cast_operand, which gives the
        // operand its new type.
        a_boolean identity = identical_types(operand->type, type);
        // A MISRA report replaces the general warning, so one cast is not reported twice for the
        // same reason.
        if (misra_cast_checks(operand, type, identity, position))
            warning_code = 0;
        a_type* source_type = operand->type;
        // A C-style cast converts to a base whatever the base's access.
        cast_operand(type, operand, FALSE, FALSE, reinterpret, reinterpret);
        if (vyr_report_target_message(warning_code, position))
            return;
        // The size warnings of integer and pointer casts name no types.
        const char* text = warning_code != 0 ? fe_message_texts[warning_code] : nullptr;
        // A text without a type placeholder is issued plainly. Otherwise both types are supplied,
        // the source first and then the target.
        if (text != nullptr && std::strstr(text, "%t") == nullptr)
            warning_at(warning_code, position);
        else if (warning_code != 0)
            warning_at_type2(warning_code, position, source_type, type);
        return;
    }
    // Tried after the ordinary conversion has been refused. When it returns TRUE, the operand is
    // already a union value or an error, so nothing more may be reported.
    if (union_member_cast(operand, type, position))
        return;
    if (is_class_kind_type(skip(type)))
        error_at_type(msg_cast_not_allowed, position, type);
    else
        error_at(msg_invalid_conversion, position);
    set_operand_to_error(operand);
}

namespace {

// An ambiguous user-defined conversion of a cast: the message with the
// candidates, and an error operand.
void report_ambiguous_cast(int message, an_operand* operand, a_type* type,
                           an_overload_candidate* shown) {
    // The candidate list belongs to this function once it is passed in: it is printed and then
    // freed, and the caller must not use it again. The types are shown without qualifiers.
    if (shown != nullptr) {
        plain_error_at_type2(message, &operand->position, unqualified_type(operand->type),
                             unqualified_type(type));
        list_overload_candidates(0, shown, nullptr, nullptr, FALSE);
        free_overload_candidates(shown);
    }
    set_operand_to_error(operand);
}

// The cast of an operand to a class, or of a class operand, by a constructor
// or conversion function (explicit ones included); TRUE when one decided the
// cast.
a_boolean user_defined_value_cast(a_type* type, an_operand* operand, a_boolean* failed) {
    // TRUE means the operand now holds the converted value. FALSE with failed set means an error
    // was dealt with here; FALSE alone means no user-defined conversion applies and the caller may
    // try the built-in rules.
    a_user_conversion conversion;
    a_boolean ambiguous = FALSE;
    an_overload_candidate* shown = nullptr;
    a_boolean found = FALSE;
    int message = 0;
    // For struct S { S(int); operator char(); }, the cast (S)3 takes the first branch, where
    // constructors and conversion functions both compete. A cast of an S to char takes the second,
    // where just the operand's conversion functions count.
    if (is_class_kind_type(skip(type))) {
        found = conversion_to_class_possible(operand, unqualified_type(type),
                                             cpo_allow_bitwise_copy | cpo_conversion_functions,
                                             &conversion, &ambiguous, &shown);
        message = is_class_kind_type(skip(operand->type)) ? msg_ambiguous_user_conversion
                                                          : msg_ambiguous_constructor;
    } else {
        found = conversion_function_conversion_possible(operand, unqualified_type(type), 0, 0,
                                                        &conversion, &ambiguous, &shown);
        message = msg_ambiguous_conversion_function;
    }
    // Ambiguity is tested before found, so that it ends the cast instead of being taken for the
    // absence of a conversion.
    if (ambiguous) {
        report_ambiguous_cast(message, operand, type, shown);
        *failed = TRUE;
        return FALSE;
    }
    if (!found)
        return FALSE;
    // The cast's result is a new object, also when the class is copied
    // bitwise.
    user_convert_operand(operand, unqualified_type(type), &conversion, TRUE);
    if (is_error_operand(operand))
        *failed = TRUE;
    return !*failed;
}

} // namespace

// The C++ paths of casts: references that bind directly or through a
// conversion function, and values made by constructors and conversion
// functions.
a_boolean apply_user_defined_cast(a_type* type, an_operand* operand, a_boolean* need_temporary,
                                  a_boolean* failed, a_boolean c_style) {
    *failed = FALSE;
    *need_temporary = FALSE;
    // Both results were reset above, so they are defined on each return. An operand already in
    // error fails without a new message.
    if (is_error_operand(operand)) {
        *failed = TRUE;
        return FALSE;
    }
    if (is_reference_type(type)) {
        a_type* referred = type_pointed_to(vyr_maybe_strip_typerefs(type));
        // How the reference binds depends on types not known yet. The cast is recorded as one to a
        // pointer to the referred type.
        if (in_template_definition_context() &&
            (type_tree_is_dependent(operand->type) || type_tree_is_dependent(referred))) {
            // Each instance binds with its own types.
            generic_cast_operand(operand, make_pointer_type(referred), eok_cast, FALSE, TRUE);
            return TRUE;
        }
        a_reference_binding binding;
        a_boolean direct = reference_binding_is_direct(operand, nullptr, type, &binding);
        a_boolean is_class = is_class_kind_type(skip(operand->type));
        // A direct binding is used for lvalues, functions and class values. A scalar value has no
        // object to bind to and goes on to the temporary below.
        if (direct &&
            (operand->value_kind == vk_lvalue || operand->value_kind == vk_function || is_class)) {
            // The C notation may bind to a base class that is not accessible; other callers get
            // the normal access check.
            bind_reference(operand, type, nullptr, c_style ? ifo_ignore_access : 0,
                           msg_invalid_conversion);
            if (is_error_operand(operand)) {
                *failed = TRUE;
                return FALSE;
            }
            reference_result_to_lvalue(operand, referred);
            return TRUE;
        }
        if (!direct && is_class) {
            a_user_conversion conversion;
            a_boolean ambiguous = FALSE;
            an_overload_candidate* shown = nullptr;
            // A class that does not bind itself may have a conversion function that returns a
            // suitable reference, such as operator T &(). It is tried before a temporary is
            // considered, since it designates an existing object.
            if (reference_conversion_function_possible(type, &conversion, operand, &ambiguous,
                                                       &shown)) {
                bind_reference(operand, type, &conversion, 0, msg_invalid_conversion);
                if (is_error_operand(operand)) {
                    *failed = TRUE;
                    return FALSE;
                }
                reference_result_to_lvalue(operand, referred);
                return TRUE;
            }
            if (ambiguous) {
                report_ambiguous_cast(msg_ambiguous_conversion_function, operand, referred, shown);
                *failed = TRUE;
                return FALSE;
            }
        }
        *need_temporary = operand->value_kind == vk_rvalue && binding.temporary_allowed;
        if (!direct && binding.temporary_allowed &&
            (is_class || is_class_kind_type(skip(referred)))) {
            // A temporary of the referred type made by a user-defined
            // conversion.
            if (user_defined_value_cast(referred, operand, failed)) {
                *need_temporary = FALSE;
                // FALSE although the conversion worked: the operand is now a value and still has
                // to become an lvalue, which cast_to_reference does for a class by taking the
                // object's address. need_temporary is cleared so that the object is not copied
                // into a second temporary.
                return FALSE;
            }
            if (*failed)
                return FALSE;
        }
        return FALSE;
    }
    return user_defined_value_cast(type, operand, failed);
}

// Treats a cast to T & as *(T *)&x: each branch turns the operand into a pointer to the referred
// type, and the last step makes that pointer an lvalue again. The temporary is tested first
// because its operand is a value without an address.
void cast_to_reference(a_type* type, an_operand* operand, a_boolean need_temporary,
                       a_source_position* position) {
    if (is_error_operand(operand))
        return;
    a_type* referred = type_pointed_to(vyr_maybe_strip_typerefs(type));
    a_type* pointer = make_pointer_type(referred);
    if (need_temporary) {
        if (!convert_operand_into_temp(operand, referred, pointer, nullptr, msg_invalid_conversion,
                                       position))
            return;
    } else if (operand->value_kind == vk_lvalue) {
        take_address_of_lvalue(operand, FALSE);
        if (is_error_operand(operand))
            return;
        // A base lvalue cast to a derived class's reference designates the
        // derived object: its address moves back by the base's offset.
        a_boolean is_derived = FALSE;
        a_base_class* derivation = nullptr;
        a_boolean related =
            pointed_to_classes_are_related(operand->type, pointer, &is_derived, &derivation);
        // Classes related by inheritance get a true pointer conversion. If Base lies at offset 8
        // in Derived, (Derived &)b refers to the address of b minus 8. Unrelated types keep the
        // address unchanged, which is what the last two arguments ask for.
        cast_operand(pointer, operand, FALSE, FALSE, !related, !related);
        if (related)
            mark_reference_conversion(operand);
    } else if (operand->value_kind == vk_function) {
        conv_function_designator_to_ptr_to_function(operand, FALSE);
        cast_operand(pointer, operand, TRUE, FALSE, TRUE, TRUE);
    } else if (is_class_kind_type(skip(operand->type))) {
        // A class value lives in an object even when it is no lvalue, so its address can be used
        // directly.
        conv_class_operand_to_object_pointer(operand);
        if (is_error_operand(operand))
            return;
        cast_operand(pointer, operand, TRUE, FALSE, TRUE, TRUE);
    } else {
        // What is left is a scalar value that may not go into a temporary, as in (int &)3.
        error_at(msg_expected_lvalue, &operand->position);
        set_operand_to_error(operand);
        return;
    }
    reference_result_to_lvalue(operand, referred);
}

// T(args) for a class with constructors (at the token after "(", up to and
// including ")"): a temporary initialized by the constructor overloading
// chooses. Without constructors, the operand of T() and T(t) of a class
// copied bitwise: a zeroed temporary, or a copy of a value of the class.
void scan_functional_class_construction(a_type* type, a_boolean failed,
                                        a_source_position* type_position, an_operand* result) {
    // The two halves end at different places. With constructors, the closing parenthesis is
    // consumed and the positions are set here. Without them, the parenthesis, the stop token and
    // the positions are left to scan_functional_cast.
    a_type* target = skip(type);
    if (class_has_constructors(target)) {
        // Must be noted before the arguments are scanned, since that moves the current token past
        // the parenthesis.
        a_boolean empty = curr_token == tok_rparen;
        a_dynamic_init* init = nullptr;
        a_source_position end = curr_token_pos;
        // The arguments are scanned even when the type was refused, so that parsing goes on after
        // the closing parenthesis.
        a_routine* constructor = scan_ctor_arguments(target, type_position, &init, nullptr, &end);
        if (failed || constructor == nullptr || init == nullptr ||
            !check_class_object_construction(target)) {
            make_error_operand(result);
        } else {
            // T() asks for value initialization, which the constructor call alone does not show;
            // T(1) does not get the flag.
            if (empty && init->kind == dik_constructor)
                init->flags3 |= dif3_value_initialization;
            // The temporary is destroyed at the end of the full expression.
            a_routine* destructor =
                destructor_for_class_type(target, target, type_position, FALSE, TRUE);
            // A destructor the argument scan already entered is kept.
            if (init->destructor == nullptr)
                init->destructor = destructor;
            make_class_temporary_operand(init, target, result);
        }
        result->position = *type_position;
        result->end_position = end;
        expr_end_position = end;
        set_node_positions_from_operand(result, type_position);
        return;
    }
    if (!class_copies_bitwise(type))
        internal_error("scan_functional_cast: class construction is not available yet");
    if (curr_token != tok_rparen) {
        scan_expr_full(result, nullptr, 0, 0);
        if (!failed)
            copy_initialize_class_operand(result, type, 415);
        if (failed)
            set_operand_to_error(result);
    } else if (failed) {
        make_error_operand(result);
    } else {
        // T() without constructors: the new object is filled with zeros. The node gives its
        // address, so the operand is turned into the lvalue there and then prepared as a class
        // value to be copied.
        a_dynamic_init* init = alloc_dynamic_init(dik_zero);
        an_expr_node* node = make_temporary_object_node(unqualified_type(type), init, TRUE, FALSE);
        make_expression_operand(node, node->type, result);
        operand_to_pointed_to_lvalue(result);
        prep_class_bitwise_copy_operand(result);
    }
}

// Builds the value of a union from the value of one member. The operand is first converted to the
// member's own type, which matters when the types were merely compatible. The rest depends on
// whether the result is a constant.
void make_union_value_operand(an_operand* operand, a_type* union_type, a_field* member,
                              a_source_position*) {
    if (is_error_operand(operand))
        return;
    an_operand saved = *operand;
    apply_standard_operand_conversions(operand, 0);
    cast_operand(member->type, operand, TRUE, TRUE, FALSE, FALSE);
    if (operand->kind == ok_error)
        return;
    a_boolean constant = operand->kind == ok_constant;
    // Checked after the conversion, since that decides whether the operand is a constant. The
    // saved operand supplies the position of the original expression.
    if (!constant && expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant) {
        error_at(msg_not_constant, &saved.position);
        set_operand_to_error(operand);
        return;
    }
    // The union's aggregate: the member designated, then its value.
    a_constant* designator = alloc_constant(ck_designator);
    designator->variant.designator.field = member;
    a_constant* value;
    if (constant) {
        // The kind given here is a placeholder that the copy replaces.
        value = alloc_constant(ck_error);
        copy_constant(&operand->variant.constant, value);
    } else {
        // A run-time value cannot be stored in a constant, so its expression is wrapped in a
        // dynamic initializer, which can stand in an aggregate's list like any other element.
        a_dynamic_init* member_init = alloc_dynamic_init(dik_expression);
        member_init->operand.expr = make_node_from_operand(operand);
        value = alloc_constant(ck_dynamic_init);
        value->type = unqualified_type(member->type);
        value->variant.dynamic_init = member_init;
    }
    // The list has exactly two entries, the designator and then its value. Both forms of the
    // aggregate below rely on that order for first and last.
    designator->next = value;
    if (constant) {
        a_constant aggregate;
        std::memset(static_cast<void*>(&aggregate), 0, sizeof aggregate);
        clear_constant(&aggregate, ck_aggregate);
        aggregate.type = union_type;
        aggregate.variant.aggregate.first = designator;
        aggregate.variant.aggregate.last = value;
        make_constant_operand(&aggregate, operand);
    } else {
        // A value computed at run time: the union object is made as the
        // compound literal (union_type){ .member = value } would make it,
        // and its value is taken.
        a_constant* aggregate = alloc_constant(ck_aggregate);
        aggregate->type = union_type;
        aggregate->variant.aggregate.first = designator;
        aggregate->variant.aggregate.last = value;
        a_dynamic_init* init = alloc_dynamic_init(dik_nonconstant_constant);
        init->operand.constant = aggregate;
        make_compound_literal_operand(init, union_type, operand);
        // A compound literal is an lvalue, but a cast yields a value, so the union is loaded from
        // it.
        conv_lvalue_to_rvalue(operand);
    }
    finish_operand_transformation_with_references(operand, &saved);
}

// ===========================================================================
// Parenthesized expressions and C casts
// ===========================================================================

namespace {

// TRUE when the tokens after "(" start a type-id.
a_boolean parenthesis_holds_type() {
    // A preprocessing expression knows no types, so there a parenthesis just groups, except in
    // migration mode.
    if (expr_stack_top->kind == esk_pp_expression && !migration_mode)
        return FALSE;
    if (!token_starts_declaration(FALSE, FALSE))
        return FALSE;
    // In C the first token settles the question. In C++ a type name can also begin an expression,
    // as in (T(1) + 2) compared with (T)2, so the tokens are examined further.
    return !in_cplusplus() || token_sequence_is_type_id(tsm_paren_operand);
}

} // namespace

// Reads everything that can follow a "(" in an operand: a statement expression, a cast, a compound
// literal or a grouped expression. With sef_paren_consumed the caller has already taken the
// parenthesis, and the contents are then read as an expression without looking for a type.
void scan_parenthesized_operand(an_operand* result, an_operand* selector, unsigned flags) {
    a_source_position lparen = curr_token_pos;
    if (!(flags & sef_paren_consumed))
        get_token();
    if (gnu_mode && curr_token == tok_lbrace) {
        scan_statement_expression(result);
        return;
    }
    // The stop token and the depth are a pair that each path must undo exactly once. The cast path
    // does so before it reads the operand, which lies outside the parentheses.
    add_stop_token(tok_rparen);
    ++expr_stack_top->paren_depth;
    if (!(flags & sef_paren_consumed) && parenthesis_holds_type()) {
        a_cast_state state{};
        state.position = lparen;
        scan_type_id(&state.type, nullptr);
        remove_stop_token(tok_rparen);
        --expr_stack_top->paren_depth;
        expect_token(tok_rparen, msg_expected_rparen);
        // Has to precede check_cast_type: (int[]){1, 2} is a valid literal, but its array type
        // would be refused as the type of a cast.
        if (curr_token == tok_lbrace && compound_literals_enabled()) {
            scan_compound_literal(state.type, &lparen, result, flags);
            return;
        }
        expr_start_position = lparen;
        a_boolean qualified = (accumulated_type_qualifiers(state.type, FALSE) &
                               (tq_const | tq_volatile | tq_restrict)) != 0;
        // The result is not needed. A refused type has become the error type, so the operand is
        // still read and c_style_cast_operand then makes it an error.
        check_cast_type(&state, qualified, FALSE);
        an_operand object;
        init_operand(ok_error, &object);
        // At the level of a cast the operand ends before a binary operator: (int)a + b converts a
        // and not the sum.
        scan_cast_operand(result, state.type, FALSE, prec_cast, &object);
        c_style_cast_operand(state.type, result, &object, &lparen);
        a_source_position end = result->end_position;
        result->position = lparen;
        result->end_position = end;
        set_node_positions_from_operand(result, &lparen);
        return;
    }
    // Just the cast and address contexts carry over into the parentheses. A flag such as
    // sef_comma_ends is dropped, so in f((a, b)) the inner comma is an operator again.
    unsigned inner =
        (flags & (sef_cast_operand | sef_address_operand)) | sef_bound_function_allowed;
    scan_expr_full(result, selector, 0, inner);
    // The mark lets later code tell (a = b) from a = b. Operands that are not operations have no
    // place for it and need none.
    if (result->kind == ok_expression && result->variant.expr->kind == enk_operation)
        result->variant.expr->flags |= enf_parenthesized;
    remove_stop_token(tok_rparen);
    --expr_stack_top->paren_depth;
    a_source_position end = prev_token_end_pos;
    expect_token(tok_rparen, msg_expected_rparen);
    result->position = lparen;
    result->end_position = end;
    expr_end_position = end;
    set_node_positions_from_operand(result, nullptr);
}

// Handles T(args) with the current token at the "(". The paths are tried in this order: classes
// with constructors, dependent types in templates, and then a single operand or an empty list.
void scan_functional_cast(a_type* type, a_source_position* type_position, an_operand* result,
                          unsigned) {
    a_cast_state state{};
    state.type = type;
    state.position = *type_position;
    // Arrays are let through here, because check_cast_to_array_type judges them once the operand's
    // type is known. Qualifiers are passed as absent, so no warning about them arises.
    a_boolean failed = check_cast_type(&state, FALSE, TRUE);
    type = state.type;
    expect_token(tok_lparen, msg_expected_lparen);
    a_type* target = skip(type);
    // This path leaves before the stop token is added, because the argument scan reads the closing
    // parenthesis itself.
    if (is_class_kind_type(target) && class_has_constructors(target)) {
        scan_functional_class_construction(type, failed, type_position, result);
        return;
    }
    // A dependent type may turn out to be a class with several constructor arguments or a scalar,
    // so the arguments are stored unconverted on a temporary. Array types are excluded and take
    // the ordinary path.
    if (!failed && evaluated_context() && in_template_definition_context() &&
        type_tree_is_dependent(type) && target->kind != tk_array) {
        // A construction each instance makes with its own type.
        a_source_position end;
        an_expr_node* args = scan_deferred_ctor_arguments(&end);
        a_dynamic_init* init = nullptr;
        an_expr_node* temporary =
            make_class_temporary(type, FALSE, FALSE, TRUE, dik_constructor, type_position, &init);
        init->operand_2.args = args;
        make_expression_operand(temporary, type, result);
        result->position = *type_position;
        result->end_position = end;
        expr_end_position = end;
        set_node_positions_from_operand(result, type_position);
        return;
    }
    add_stop_token(tok_rparen);
    ++expr_stack_top->paren_depth;
    if (is_class_kind_type(target)) {
        scan_functional_class_construction(type, failed, type_position, result);
    } else if (curr_token != tok_rparen) {
        an_operand object;
        init_operand(ok_error, &object);
        // The comma ends the operand here, so int(a, b) does not read a, b as a comma expression.
        scan_cast_operand(result, type, TRUE, 0, &object);
        if (target->kind == tk_array) {
            if (!check_cast_to_array_type(result, type, type_position))
                failed = TRUE;
        } else if (!failed) {
            c_style_cast_operand(type, result, &object, type_position);
        }
        // Marked after the operand has been read, so a refused type does not leave its tokens
        // behind.
        if (failed)
            set_operand_to_error(result);
    } else if (failed) {
        make_error_operand(result);
    } else if (is_reference_type(type)) {
        // T() with a reference type has nothing to bind to.
        error_at(msg_invalid_conversion, type_position);
        make_error_operand(result);
    } else if (target->kind == tk_array) {
        error_at_type(msg_cast_not_allowed, type_position, type);
        make_error_operand(result);
    } else {
        // An empty list gives the zero of the type by converting the integer 0: int() is 0,
        // double() is 0.0 and a pointer type gives a null pointer. void() discards the zero and
        // gives a void expression.
        an_operand zero;
        make_int_constant_operand(&zero, 0);
        if (is_void_type(type))
            cast_to_void(type, &zero);
        else
            cast_operand(type, &zero, TRUE, FALSE, FALSE, FALSE);
        *result = zero;
    }
    // Undoes the stop token and depth added above; the paths that returned early never set them.
    remove_stop_token(tok_rparen);
    --expr_stack_top->paren_depth;
    a_source_position end = prev_token_end_pos;
    expect_rparen_ignoring_stop();
    result->position = *type_position;
    result->end_position = end;
    set_node_positions_from_operand(result, type_position);
}
