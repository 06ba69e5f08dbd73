// The C++ named casts: dynamic_cast, const_cast, static_cast and
// reinterpret_cast, each "keyword < type-id > ( expression )".

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

// These numbers go to the diagnostic calls below as they stand, except the one built with
// pa_message.
constexpr int msg_expected_rparen = 18;
constexpr int msg_not_in_constant_expression = 57;
constexpr int msg_invalid_type_conversion = pa_message(73);
constexpr int msg_cast_not_allowed = 119;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_lvalue = 126;
constexpr int msg_invalid_conversion = 171;
constexpr int msg_expected_lt = 438;
constexpr int msg_expected_gt = 439;
constexpr int msg_casts_away_qualifiers = 694;
constexpr int msg_bad_dynamic_cast_type = 695;
constexpr int msg_bad_pointer_dynamic_cast = 696;
constexpr int msg_bad_reference_dynamic_cast = 697;
constexpr int msg_runtime_dynamic_cast_needs_polymorphic = 698;
constexpr int msg_bad_const_cast_type = 717;
constexpr int msg_const_cast_changes_type = 718;
constexpr int msg_embedded_cplusplus_rtti = 878;
constexpr int msg_embedded_cplusplus_new_casts = 879;
// This code is compared, not reported by name: reinterpret_cast_conversion_possible hands it back,
// and the reinterpret_cast scanner drops it when the constant is narrow enough for the pointer.
constexpr int msg_small_pointer_from_integer = 1053;

// The named casts other than dynamic_cast are refused by Embedded C++ (not
// by its extended setting); the cast is still processed.
void check_embedded_cplusplus(a_boolean is_dynamic, const char* name) {
    // A cast cannot occur in a preprocessing expression, so arriving here means the caller is at
    // fault. The name passed in tells which cast scanner it was.
    if (expr_stack_top->kind == esk_pp_expression) {
        std::string text = std::string(name) + ": in preprocessing expr";
        internal_error(text.c_str());
    }
    // With both embedded_cplusplus_mode and its extended setting on, dynamic_cast still draws a
    // diagnostic while the other three casts do not.
    if (is_dynamic) {
        if (embedded_cplusplus_mode)
            diag_at(es_discretionary_error, msg_embedded_cplusplus_rtti, &curr_token_pos);
    } else if (embedded_cplusplus_mode && !extended_embedded_cplusplus_mode) {
        diag_at(es_discretionary_error, msg_embedded_cplusplus_new_casts, &curr_token_pos);
    }
    // The cast keyword is consumed here. A caller that wants the position of the whole cast has to
    // save curr_token_pos before calling, and scan_named_cast_head relies on the "<" being current
    // afterwards.
    get_token();
}

// The warning a conversion check named, with or without the two types.
void report_cast_warning(int code, a_source_position* position, a_type* source, a_type* target) {
    // Code 0 means the conversion check had nothing to warn about. Otherwise the target hook gets
    // the first chance, and a true return from it ends the matter.
    if (code == 0 || vyr_report_target_message(code, position))
        return;
    // The message text decides which call is used: a text without "%t" has no place for the types.
    // A code with a null text takes the two-type form.
    const char* text = fe_message_texts[code];
    if (text != nullptr && std::strstr(text, "%t") == nullptr)
        warning_at(code, position);
    else
        warning_at_type2(code, position, source, target);
}

// One dependent side is enough to defer the cast, but only while a template definition is being
// scanned. In an ordinary context the answer is FALSE whatever the types are.
a_boolean is_dependent_cast(a_type* target, an_operand* operand) {
    return in_template_definition_context() &&
           (type_tree_is_dependent(target) || type_tree_is_dependent(operand->type));
}

// The template-dependent cast of a template definition (a reference target
// casts the lvalue through a pointer).
void make_dependent_named_cast(an_operand* operand, a_type* type) {
    // For a target T& the cast is built to T*, the type made from what the reference refers to.
    // Neither branch checks qualifiers or convertibility here.
    if (is_reference_type(type))
        generic_cast_operand(operand, make_pointer_type(type_pointed_to(skip_typerefs(type))),
                             eok_cast, FALSE, TRUE);
    else
        generic_cast_operand(operand, type, eok_cast, FALSE, FALSE);
}

// Pointer or pointer-to-member types whose pointed-to qualifiers are lost.
a_boolean cast_loses_qualifiers(a_type* target, a_type* source) {
    // The types are stripped only to classify them; casts_away_constness gets them as written. A
    // pointer paired with a pointer to member yields FALSE, which leaves that mismatch to the
    // conversion check of the cast.
    a_type* t = skip_typerefs(target);
    a_type* s = skip_typerefs(source);
    a_boolean pointers = (is_pointer_type(t) && is_pointer_type(s)) ||
                         (is_ptr_to_member_type(t) && is_ptr_to_member_type(s));
    return pointers && casts_away_constness(target, source);
}

// Gives the result the span from the cast keyword to the end of the operand. The scanners call
// this on their error exits too, so an error operand also carries a usable position.
void finish_named_cast(an_operand* result, a_source_position* start, a_source_position* end) {
    result->position = *start;
    result->end_position = *end;
}

} // namespace

// Scans from "<" through ")" for all four casts. It returns TRUE only if "<", ">" and "(" were
// found and the type is not an error type; a missing ")" does not change the result. On FALSE the
// callers turn the operand into an error operand.
a_boolean scan_named_cast_head(a_source_position* type_position, a_cast_state* cast_state,
                               a_source_position* operand_end, an_operand* operand) {
    a_boolean head_ok = TRUE;
    // A missing "<" is remembered but does not end the scan: the type and operand are still read,
    // so that parsing resumes behind the whole cast.
    if (!expect_token(tok_lt, msg_expected_lt))
        head_ok = FALSE;
    // Error recovery inside the type-id must not run past the closing ">". The stop token is
    // removed again before that ">" is expected.
    add_stop_token(tok_gt);
    *type_position = curr_token_pos;
    a_type* type = nullptr;
    scan_type_id(&type, nullptr);
    cast_state->type = type;
    cast_state->position = *type_position;
    // The check works on cast_state, so the code after it reads cast_state->type and not the local
    // type. It is skipped when "<" was missing.
    if (head_ok)
        check_cast_type(cast_state, FALSE, FALSE);
    remove_stop_token(tok_gt);
    if (!expect_token(tok_gt, msg_expected_gt))
        head_ok = FALSE;
    // Without "(" there is no operand to scan, so this is the one early exit. The operand and its
    // end position are still set because the callers use both.
    if (!expect_token(tok_lparen, msg_expected_lparen)) {
        make_error_operand(operand);
        *operand_end = prev_token_end_pos;
        return FALSE;
    }
    add_stop_token(tok_rparen);
    // The depth is raised for the operand only and has to be lowered on the way out, in step with
    // the stop token for ")".
    ++expr_stack_top->paren_depth;
    an_expr_stack_kind kind = expr_stack_top->kind;
    // Outside strict mode, an integral target in an integral constant expression or a template
    // argument has its own operand scanner. As a template argument, static_cast<int>(x) goes
    // there, while static_cast<float>(x) takes the general expression scan.
    if (!strict_mode && (kind == esk_integral_constant || kind == esk_template_argument) &&
        is_integral_type(cast_state->type))
        scan_integral_cast_operand(operand, TRUE, FALSE, 0);
    else
        scan_expr_full(operand, nullptr, 0, sef_cast_operand);
    *operand_end = prev_token_end_pos;
    // The end position was taken just before this, so it marks the last token of the operand and
    // not the closing parenthesis.
    remove_stop_token(tok_rparen);
    --expr_stack_top->paren_depth;
    expect_token(tok_rparen, msg_expected_rparen);
    return head_ok && !is_error_type(cast_state->type);
}

// A cast that needs no run-time check becomes a plain pointer cast through cast_operand; the rest
// become an eok_dynamic_cast node. A reference target is worked out as a pointer cast on the
// operand's address and turned back into an lvalue at the end.
void scan_dynamic_cast_operator(an_operand* result) {
    a_source_position start = curr_token_pos;
    // The start position is saved first because this call steps past the keyword.
    check_embedded_cplusplus(TRUE, "scan_dynamic_cast_operator");
    // The comparison relies on the order of the stack kinds: those up to esk_constant are constant
    // contexts. The error is given at once, but the cast is still scanned to consume its tokens,
    // and the result becomes an error operand afterwards.
    a_boolean in_constant = expr_stack_top->kind <= esk_constant;
    if (in_constant)
        error_at(msg_not_in_constant_expression, &start);
    a_source_position type_position, end;
    a_cast_state state;
    a_boolean ok = scan_named_cast_head(&type_position, &state, &end, result);
    a_type* type = state.type;
    if (in_constant || !ok || is_error_operand(result)) {
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The type with its typedefs removed is used for looking inside; the type as written is kept
    // for the result of a pointer cast.
    a_type* t = skip_typerefs(type);
    a_boolean is_reference = is_reference_type(type);
    a_boolean target_ok = FALSE;
    // A bare template parameter may turn out to be a pointer or a reference, so it passes here and
    // the cast is deferred below.
    if (is_template_param_type(type)) {
        target_ok = TRUE;
    } else if ((is_pointer_type(t) || is_reference) && in_template_definition_context() &&
               type_tree_is_dependent(type_pointed_to(t))) {
        // A pointer or reference to a dependent type: each instance checks
        // its own target.
        target_ok = TRUE;
    } else if (is_pointer_type(t) || is_reference) {
        a_type* pointee = skip_typerefs(type_pointed_to(t));
        // A class template specialization may be named without having been instantiated yet. It
        // has to be instantiated before the completeness test, which would otherwise refuse it.
        if (is_class_type(pointee) && is_incomplete_type(pointee))
            f_instantiate_template_class(pointee);
        // The target must point or refer to a complete class, and void is accepted for pointers
        // alone. So dynamic_cast<void*>(p) passes, while dynamic_cast<int*>(p) gets the message
        // below.
        target_ok = (is_class_type(pointee) && !is_incomplete_type(pointee)) ||
                    (!is_reference && is_void_type(pointee));
    }
    if (!target_ok) {
        error_at(msg_bad_dynamic_cast_type, &type_position);
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // Dependent casts leave before the operand checks, since those ask for a complete class that a
    // dependent operand type cannot show yet.
    if (is_template_param_type(type) || is_dependent_cast(type, result)) {
        make_dependent_named_cast(result, type);
        finish_named_cast(result, &start, &end);
        return;
    }
    // From here on both forms are handled as pointers: D& is treated as D*, and the operand is
    // replaced by its address.
    a_type* target_pointer = is_reference ? make_pointer_type(type_pointed_to(t)) : type;
    if (is_reference) {
        a_type* source = skip_typerefs(result->type);
        // A reference cast needs an lvalue of a complete class type. This must be tested before
        // the address is taken, as the operand is a pointer value afterwards.
        if (result->value_kind != vk_lvalue || !is_class_type(source) ||
            is_incomplete_type(source)) {
            error_at(msg_bad_reference_dynamic_cast, &result->position);
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        take_address_of_lvalue(result, FALSE);
    } else {
        // The operand is brought to a pointer value first, so the pointee examined below is that
        // of the converted type.
        apply_standard_operand_conversions(result, 0);
        a_type* source = skip_typerefs(result->type);
        a_type* pointee =
            is_pointer_type(source) ? skip_typerefs(type_pointed_to(source)) : nullptr;
        // A null pointee stands for an operand that is not a pointer at all. The error test comes
        // first so that a failed conversion is not reported a second time.
        if (!is_error_operand(result) &&
            (pointee == nullptr || !is_class_type(pointee) || is_incomplete_type(pointee))) {
            error_at(msg_bad_pointer_dynamic_cast, &result->position);
            set_operand_to_error(result);
        }
    }
    if (is_error_operand(result)) {
        finish_named_cast(result, &start, &end);
        return;
    }
    // Qualifiers may be added but not dropped: const B* to D* is refused here, whereas B* to const
    // D* goes on.
    if (cast_loses_qualifiers(target_pointer, result->type)) {
        error_at_str(msg_casts_away_qualifiers, &type_position, "dynamic_cast");
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    a_boolean added = FALSE;
    a_type* source_pointer = skip_typerefs(result->type);
    a_type* source_class = skip_typerefs(type_pointed_to(source_pointer));
    a_type* target_class = skip_typerefs(type_pointed_to(skip_typerefs(target_pointer)));
    a_boolean is_derived = FALSE;
    a_base_class* derivation = nullptr;
    // Only qualifiers added: the object's own memory, written on the operand's
    // type, is the one the target names without a memory.
    if (similar_pointer_types(type_pointed_to(source_pointer),
                              type_pointed_to(skip_typerefs(target_pointer)), &added, FALSE) &&
        vyr_pointed_to_memory_compatible(source_pointer, skip_typerefs(target_pointer))) {
        cast_operand(target_pointer, result, TRUE, FALSE, FALSE, FALSE);
    } else if (is_class_type(target_class) &&
               pointed_to_classes_are_related(source_pointer, skip_typerefs(target_pointer),
                                              &is_derived, &derivation) &&
               is_derived) {
        cast_operand(target_pointer, result, TRUE, FALSE, FALSE, FALSE);
    } else {
        // Only the source class has to be polymorphic, and only for a run-time cast. The two
        // branches above need no run-time type information and so skip this test.
        if (!is_polymorphic_class_type(source_class)) {
            error_at(msg_runtime_dynamic_cast_needs_polymorphic, &result->position);
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        // The node has a pointer type for both forms, so dcf_reference is what still tells a
        // reference cast from a pointer cast. The operand is turned into a node before result is
        // overwritten.
        an_expr_node* node =
            make_operator_node(eok_dynamic_cast, target_pointer, make_node_from_operand(result));
        if (is_reference)
            node->variant.operation.byte_1 |= dcf_reference;
        make_expression_operand(node, target_pointer, result);
        // The run-time cast compares type information, so it is requested for the source class
        // and, if the target is a class, for that too. A void target has none to request.
        note_type_info_needed(source_class);
        if (is_class_type(target_class))
            note_type_info_needed(target_class);
    }
    // Undoes the step to a pointer: the result becomes the lvalue pointed to, with the type the
    // reference names. The compile-time branches also arrive here, so an operand that cast_operand
    // made an error is left alone.
    if (is_reference && !is_error_operand(result)) {
        operand_to_pointed_to_lvalue(result);
        result->type = type_pointed_to(t);
    }
    finish_named_cast(result, &start, &end);
}

namespace {

// The head of const_cast and reinterpret_cast: the operand takes the standard
// conversions unless the target is a reference. FALSE when the cast cannot go
// on; the result is then an error operand and finished.
a_boolean scan_converting_cast_head(const char* name, an_operand* result, a_source_position* start,
                                    a_source_position* type_position, a_source_position* end,
                                    a_type** type) {
    *start = curr_token_pos;
    // The caller's start position has been stored already, because this call consumes the keyword.
    check_embedded_cplusplus(FALSE, name);
    a_cast_state state;
    a_boolean ok = scan_named_cast_head(type_position, &state, end, result);
    *type = state.type;
    // A reference target needs the operand as an lvalue, and the standard conversions would turn
    // it into a value. The scanners check the lvalue themselves.
    if (ok && !is_reference_type(*type))
        apply_standard_operand_conversions(result, 0);
    // The order matters: the constant-expression check runs only for a well-formed head and a
    // valid operand, so a broken cast does not collect a second error.
    if (!ok || is_error_operand(result) ||
        !check_cast_in_constant_expression(result, *type, type_position)) {
        set_operand_to_error(result);
        finish_named_cast(result, start, end);
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Accepts a cast only where source and target are alike apart from qualifiers. A reference is
// handled as a pointer to the same type, and the result is turned back into an lvalue at the end.
void scan_const_cast_operator(an_operand* result) {
    a_source_position start, type_position, end;
    a_type* type;
    // On FALSE the result is already an error operand with its positions set, so nothing is left
    // to do.
    if (!scan_converting_cast_head("scan_const_cast_operator", result, &start, &type_position, &end,
                                   &type))
        return;
    a_boolean is_reference = is_reference_type(type);
    a_type* t = skip_typerefs(type);
    // Allowed targets are a template parameter, or a pointer, reference or pointer to member whose
    // referred type is not a function. So const_cast<int>(x) is refused, and so is a cast to a
    // pointer to function.
    a_boolean target_ok = is_template_param_type(type);
    if (!target_ok) {
        if (is_pointer_type(t) || is_reference)
            target_ok = !is_routine_type(skip_typerefs(type_pointed_to(t)));
        else if (is_ptr_to_member_type(t))
            target_ok = !is_routine_type(skip_typerefs(t->variant.ptr_to_member.type));
    }
    if (!target_ok) {
        error_at(msg_bad_const_cast_type, &type_position);
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The target's form has been checked by now; whether only qualifiers change is left to the
    // instance.
    if (is_dependent_cast(type, result)) {
        make_dependent_named_cast(result, type);
        finish_named_cast(result, &start, &end);
        return;
    }
    a_type* target = type;
    if (is_reference) {
        // The lvalue test must precede taking the address, which changes the operand into a
        // pointer.
        if (result->value_kind != vk_lvalue) {
            error_at(msg_expected_lvalue, &result->position);
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        take_address_of_lvalue(result, FALSE);
        target = make_pointer_type(type_pointed_to(t));
    }
    a_type* s = skip_typerefs(result->type);
    a_type* tt = skip_typerefs(target);
    a_boolean added = FALSE;
    a_boolean possible = FALSE;
    // The pair must be two pointers or two pointers to members; a mixed pair leaves possible
    // FALSE. For members the classes must be identical as well, so int A::* to int B::* fails even
    // though int matches int.
    if (is_pointer_type(s) && is_pointer_type(tt))
        possible = qualification_conversion_possible(type_pointed_to(s), type_pointed_to(tt), TRUE,
                                                     &added);
    else if (is_ptr_to_member_type(s) && is_ptr_to_member_type(tt))
        possible =
            qualification_conversion_possible(s->variant.ptr_to_member.type,
                                              tt->variant.ptr_to_member.type, TRUE, &added) &&
            identical_types(s->variant.ptr_to_member.class_type,
                            tt->variant.ptr_to_member.class_type);
    // Reached, for example, by const_cast<char*> on a const int*, which changes more than
    // qualifiers. An operand already in error adds no further message.
    if (!possible) {
        if (!is_error_operand(result))
            error_at(msg_const_cast_changes_type, &type_position);
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The cast goes to target, which for a reference is the pointer type; the reference's own type
    // is restored below.
    cast_operand(target, result, TRUE, FALSE, FALSE, FALSE);
    if (is_reference && !is_error_operand(result)) {
        operand_to_pointed_to_lvalue(result);
        result->type = type_pointed_to(t);
    }
    finish_named_cast(result, &start, &end);
}

// Tries the conversions in a fixed order: user-defined, reference, overloaded function, void, then
// the general check. An earlier step takes the operand in a form that a later step would already
// have changed.
void scan_static_cast_operator(an_operand* result) {
    a_source_position start = curr_token_pos;
    check_embedded_cplusplus(FALSE, "scan_static_cast_operator");
    a_source_position type_position, end;
    a_cast_state state;
    a_boolean ok = scan_named_cast_head(&type_position, &state, &end, result);
    a_type* type = state.type;
    if (!ok || is_error_operand(result)) {
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    a_boolean need_temporary = FALSE;
    a_type* t = skip_typerefs(type);
    // Class and reference casts are tried before the standard conversions because a constructor or
    // conversion function must see the operand unconverted. If neither success nor failure is
    // reported, scanning goes on, and need_temporary is passed to cast_to_reference.
    if (is_reference_type(type) || is_class_kind_type(t) ||
        is_class_kind_type(skip_typerefs(result->type))) {
        a_boolean failed = FALSE;
        if (apply_user_defined_cast(type, result, &need_temporary, &failed, FALSE) || failed) {
            if (failed)
                set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
    }
    // A reference target needs the operand's lvalue, and a void target discards its value, so
    // neither gets the standard conversions.
    if (!is_reference_type(type) && !is_void_type(type)) {
        unsigned flags = 0;
        // An overloaded function must stay a set, since cast_overloaded_function picks the member
        // that fits the target. With f overloaded, static_cast<void (*)(int)>(f) depends on that.
        if (result->kind == ok_overloaded_function)
            flags |= asoc_no_template_resolution | asoc_no_function_to_pointer;
        apply_standard_operand_conversions(result, flags);
    }
    if (!check_cast_in_constant_expression(result, type, &type_position)) {
        // The operand is dropped here, so the references it recorded are taken back.
        cancel_operand_references(result);
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    if (is_reference_type(type)) {
        cast_to_reference(type, result, need_temporary, &type_position);
        finish_named_cast(result, &start, &end);
        return;
    }
    // This stands before the general check because a set of overloads has no single type to test
    // there. It also precedes the void test, so an overloaded set cast to void is handled by this
    // branch.
    if (result->kind == ok_overloaded_function) {
        cast_overloaded_function(result, type);
        finish_named_cast(result, &start, &end);
        return;
    }
    if (is_void_type(type)) {
        cast_to_void(type, result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The standard conversions above may have failed. They have had their say, so the cast ends
    // without another message.
    if (is_error_operand(result)) {
        finish_named_cast(result, &start, &end);
        return;
    }
    int warning_code = 0;
    // The source type is saved because cast_operand changes the operand, and the warning and error
    // texts below still name the original type.
    a_type* source = result->type;
    // The constant is passed only when the operand is one, so the check can look at its value. A
    // warning code may come back even though the conversion is possible.
    a_boolean possible = static_cast_conversion_possible(
        source, result->kind == ok_constant, result->is_string_literal,
        result->kind == ok_constant ? &result->variant.constant : nullptr, type, TRUE, 0,
        &warning_code);
    // Lost qualifiers are tested ahead of the result of the check. A cast that is impossible and
    // also drops const gets the qualifier message only.
    if (cast_loses_qualifiers(type, source)) {
        error_at_str(msg_casts_away_qualifiers, &type_position, "static_cast");
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    if (possible) {
        // Deferral comes after the check, so a dependent cast reaches it only if the check
        // accepted its types. The warning code is not reported for it.
        if (is_dependent_cast(type, result)) {
            make_dependent_named_cast(result, type);
            finish_named_cast(result, &start, &end);
            return;
        }
        cast_operand(type, result, TRUE, FALSE, FALSE, FALSE);
        report_cast_warning(warning_code, &type_position, source, type);
        finish_named_cast(result, &start, &end);
        return;
    }
    // For a class target the message names the target alone; for other targets it names both
    // types.
    if (is_class_kind_type(t))
        error_at_type(msg_cast_not_allowed, &type_position, type);
    else
        error_at_type2(msg_invalid_type_conversion, &type_position, source, type);
    set_operand_to_error(result);
    finish_named_cast(result, &start, &end);
}

// A reference cast is done on addresses: reinterpret_cast<T&>(x) becomes the lvalue that
// reinterpret_cast<T*>(&x) points to. Other targets convert the value directly, and the two paths
// share only the head.
void scan_reinterpret_cast_operator(an_operand* result) {
    a_source_position start, type_position, end;
    a_type* type;
    if (!scan_converting_cast_head("scan_reinterpret_cast_operator", result, &start, &type_position,
                                   &end, &type))
        return;
    a_boolean is_reference = is_reference_type(type);
    if (is_reference) {
        a_type* referred = type_pointed_to(skip_typerefs(type));
        a_type* source = result->type;
        // Unlike the other two reference casts done through an address, this one takes functions
        // as well as lvalues. The value kind then decides how the address is obtained.
        if (result->value_kind != vk_lvalue && result->value_kind != vk_function) {
            error_at(msg_expected_lvalue, &result->position);
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        if (result->value_kind == vk_lvalue)
            take_address_of_lvalue(result, FALSE);
        else
            conv_function_designator_to_ptr_to_function(result, FALSE);
        a_type* pointer = make_pointer_type(referred);
        int message = 0;
        // The check compares the operand's address type with a pointer to the referred type. The
        // error test comes first, as taking the address may have failed.
        if (is_error_operand(result) ||
            !reinterpret_cast_conversion_possible(result->type, pointer, &message)) {
            if (!is_error_operand(result))
                error_at(msg_invalid_conversion, &type_position);
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        // Here qualifiers are looked at only after the conversion was found possible, the reverse
        // of static_cast.
        if (cast_loses_qualifiers(pointer, result->type)) {
            error_at_str(msg_casts_away_qualifiers, &type_position, "reinterpret_cast");
            set_operand_to_error(result);
            finish_named_cast(result, &start, &end);
            return;
        }
        // The warning names the types as written, the operand's own type and the reference, not
        // the pointers used for the conversion.
        report_cast_warning(message, &type_position, source, type);
        cast_operand(pointer, result, TRUE, FALSE, TRUE, TRUE);
        operand_to_pointed_to_lvalue(result);
        result->type = referred;
        finish_named_cast(result, &start, &end);
        return;
    }
    a_type* source = result->type;
    int message = 0;
    a_boolean possible = reinterpret_cast_conversion_possible(source, type, &message);
    // An impossible cast skips this test and gets the conversion message below instead.
    if (possible && cast_loses_qualifiers(type, source)) {
        error_at_str(msg_casts_away_qualifiers, &type_position, "reinterpret_cast");
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    if (!possible) {
        if (is_class_kind_type(skip_typerefs(type)))
            error_at_type(msg_cast_not_allowed, &type_position, type);
        else
            error_at(msg_invalid_conversion, &type_position);
        set_operand_to_error(result);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The size warning is dropped when the constant's value fits the pointer after all. With a
    // 2-byte pointer and 8-bit bytes the limit is 16, so a constant needing 16 bits clears the
    // warning and one needing 17 keeps it.
    if (message == msg_small_pointer_from_integer && result->kind == ok_constant &&
        result->variant.constant.kind == ck_integer &&
        uint64_t(num_bits_for_integer_constant(&result->variant.constant)) <=
            skip_typerefs(type)->size * uint64_t(targ_char_bit))
        message = 0;
    // The checks above have run on the types as known in the definition. The deferred cast reports
    // no warning.
    if (is_dependent_cast(type, result)) {
        make_dependent_named_cast(result, type);
        finish_named_cast(result, &start, &end);
        return;
    }
    // The last two arguments are TRUE only for the casts of this function; the other named casts
    // pass FALSE for both.
    cast_operand(type, result, TRUE, FALSE, TRUE, TRUE);
    report_cast_warning(message, &type_position, source, type);
    finish_named_cast(result, &start, &end);
}
