// The checks at the edges of expressions: taking an address, modifiable
// lvalues and the record of modifications, controlling expressions, and the
// MISRA C check that a conversion changed an operand's type.

#include "parser/qor/exprutil_ops.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

namespace {

// The node must have at least one operand, since the first is followed without a test for null.
an_expr_node* last_operand_of(an_expr_node* node) {
    an_expr_node* operand = node->variant.operation.operands;
    while (operand->next != nullptr)
        operand = operand->next;
    return operand;
}

// Includes the simple assignment operators of the next function, so the test under MISRA rule 35
// covers everything that the ordinary warning looks at, and more.
a_boolean is_assignment_operator(an_expr_operator_kind op) {
    return op == 40 || op == 53 || op == 56 || op == 87 || (op >= 90 && op <= 105) ||
           (op >= 154 && op <= 158);
}

a_boolean is_simple_assignment_operator(an_expr_operator_kind op) {
    return op == 40 || op == 53 || op == 56;
}

// TRUE when a class type has a const member, directly or in a member of class
// type.
a_boolean class_has_const_member(a_type* type) {
    // Typedefs are removed first so that the field list of the class itself is reached. A type
    // that is not a class gives FALSE, which ends the recursion.
    type = skip_typerefs(type);
    if (!is_class_kind_type(type))
        return FALSE;
    for (a_field* field = type->variant.class_struct_union.field_list; field != nullptr;
         field = field->next) {
        a_type* field_type = field->type;
        // Const can stand at each level of an array, so every level is tested before the next one
        // is peeled off. For struct A { const int x; } and struct B { A a[2]; }, the array and its
        // element carry no const, and the recursion into A then finds x.
        while (is_array_type(field_type)) {
            if (qualifiers_include_any(accumulated_type_qualifiers(field_type, FALSE), tq_const))
                return TRUE;
            field_type = array_element_type(field_type);
        }
        if (qualifiers_include_any(accumulated_type_qualifiers(field_type, FALSE), tq_const))
            return TRUE;
        if (class_has_const_member(field_type))
            return TRUE;
    }
    return FALSE;
}

a_type* pointer_to(a_type* type, a_boolean array_form) {
    a_type* pointer = f_make_pointer_type(type, TRUE, array_form ? 1 : 0);
    // When the first maker returns null, the ordinary pointer type is used, so callers need no
    // null test of their own.
    return pointer != nullptr ? pointer : make_pointer_type(type);
}

} // namespace

// Follows the operators through which a bit-field keeps its identity. For a value only the top
// operator counts; for an lvalue the search goes down to the operand that supplies the result.
a_boolean node_designates_bit_field(an_expr_node* node, a_boolean lvalue) {
    if (node->kind != enk_operation)
        return FALSE;
    an_expr_operator_kind op = node->variant.operation.op;
    if (!lvalue)
        return op == eok_bit_field_value_select || op == eok_lvalue_bit_field_select;
    if (op == eok_bit_field_select)
        return TRUE;
    an_expr_node* first = node->variant.operation.operands;
    switch (op) {
    case eok_conditional:
        // The first operand is the condition, so the one after it is the then branch.
        return node_designates_bit_field(first->next, TRUE);
    case 38:
    case 39:
    case 51:
    case 52:
    case 83:
    case 84:
    case 152:
    case 153:
        // Outside GNU C++ mode these operators end the search with FALSE.
        return gnu_cplusplus_mode && node_designates_bit_field(first, TRUE);
    case eok_comma:
        // The value of a comma expression is that of its last operand; the earlier ones have no
        // say in what it designates.
        return node_designates_bit_field(last_operand_of(node), TRUE);
    default:
        break;
    }
    // For an operator of the special set, a result flagged as an address designates what the first
    // operand does.
    if ((node->flags & enf_yields_address) && operator_kind_in_special_set(op))
        return node_designates_bit_field(first, TRUE);
    return FALSE;
}

a_boolean operand_is_bit_field(an_operand* operand) {
    return operand->kind == ok_expression &&
           node_designates_bit_field(operand->variant.expr, operand->value_kind == vk_lvalue);
}

void take_address_of_lvalue(an_operand* operand, a_boolean array_form) {
    // An error operand need not be an lvalue, so it has to leave before the kind is asserted.
    if (is_error_operand(operand))
        return;
    if (operand->value_kind != vk_lvalue)
        internal_error("take_address_of_lvalue: not an lvalue");
    // This test reads the value kind, so it has to run before the kind is changed to an rvalue
    // below.
    if (operand_is_bit_field(operand)) {
        error_at(139, &operand->position);
        set_operand_to_error(operand);
        return;
    }
    // No operation is added, because an lvalue operand already holds the address. An lvalue of
    // type int simply becomes an rvalue of type int*.
    operand->value_kind = vk_rvalue;
    operand->type = pointer_to(operand->type, array_form);
    set_reference_kind(operand->references, rfk_address_taken);
}

// Records the modification and does not ask whether it is allowed; check_modifiable_lvalue does
// that. The operand must be an lvalue or an error.
void modifying_lvalue(an_operand* operand, a_boolean also_read) {
    if (operand->value_kind != vk_lvalue && !is_error_operand(operand))
        internal_error("modifying_lvalue: not an lvalue");
    check_constant_subscript(operand);
    // An operator like += or ++ reads the old value as well and records both uses. A plain
    // assignment records only the modification.
    set_reference_kind(operand->references, also_read ? rfk_modified | rfk_read : rfk_modified);
}

a_boolean check_modifiable_lvalue(an_operand* operand) {
    // The GNU modes accept some expressions as lvalues that the standard does not, so the operand
    // is adjusted before its value kind is judged.
    if (gnu_c_mode || gnu_cplusplus_mode)
        make_gnu_lvalue(operand, TRUE);
    if (is_error_operand(operand))
        return FALSE;
    a_boolean modifiable = FALSE;
    a_boolean const_problem = FALSE;
    // The two flags stay FALSE together for an operand that is not an lvalue or has an incomplete
    // type. Such an operand is an error in every mode. Const is recorded apart because one mode is
    // lenient about it.
    if (operand->value_kind == vk_lvalue && !is_incomplete_type(operand->type)) {
        if (qualifiers_include_any(accumulated_type_qualifiers(operand->type, FALSE), tq_const) ||
            class_has_const_member(operand->type))
            const_problem = TRUE;
        else
            modifiable = TRUE;
    }
    if (modifiable)
        return TRUE;
    // In GNU C, assigning to a const object gives a discretionary diagnostic and the operand stays
    // usable. Otherwise the operand turns into an error.
    if (const_problem && gnu_c_mode) {
        diag_at(es_discretionary_error, 137, &operand->position);
        return TRUE;
    }
    error_at(137, &operand->position);
    set_operand_to_error(operand);
    return FALSE;
}

// Checks that an operand can control an if, a loop or the like and, unless check_only is set,
// converts it. With a bool keyword the target is bool; without one it is a promoted integer or a
// scalar. FALSE means that the operand is an error.
a_boolean validate_boolean_controlling_expr(an_operand* operand, a_boolean check_only) {
    an_operand saved = *operand;
    if (operand->kind == ok_expression && operand->variant.expr->kind == enk_operation) {
        an_expr_node* node = operand->variant.expr;
        an_expr_operator_kind op = node->variant.operation.op;
        // With the rule on, any assignment at the top of the condition is reported. Otherwise only
        // a simple assignment of a constant draws a warning: if (a = 0) does, if (a = b) does not.
        if (misra_rule_enabled(35)) {
            if (is_assignment_operator(op))
                diag_at(es_discretionary_error, pm_message(28), &node->position);
        } else if (is_simple_assignment_operator(op)) {
            an_expr_node* right = node->variant.operation.operands->next;
            if (right != nullptr && right->kind == enk_constant)
                warning_at(187, &operand->position);
        }
    }
    if (bool_is_keyword_type) {
        // A bool needs no conversion. An error operand returns FALSE without a new message.
        if (is_bool_type(operand->type) || is_error_operand(operand))
            return !is_error_operand(operand);
        a_conversion_description info;
        clear_conversion_info(&info);
        a_boolean is_constant = operand->kind == ok_constant;
        // The conversion is tried on the types first, so a failure gets a message about conditions
        // and the operand is cast only once success is known.
        if (standard_conversion_sequence(operand->type, is_constant, operand->is_string_literal,
                                         is_constant ? &operand->variant.constant : nullptr,
                                         get_bool_type(), FALSE, FALSE, 711, &info)) {
            if (!check_only)
                cast_operand(get_bool_type(), operand, TRUE, TRUE, FALSE, FALSE);
            finish_operand_transformation(operand, &saved);
            return TRUE;
        }
        error_at(711, &operand->position);
        set_operand_to_error(operand);
        return FALSE;
    }
    // Pointers to members and template parameter types pass without the scalar check, since that
    // check would not accept them as they stand.
    if (!is_ptr_to_member_type(operand->type) && !is_template_param_type(operand->type) &&
        !check_scalar_operand(operand)) {
        // The scalar check may have replaced the operand, so the positions of the original
        // expression are put back.
        operand->position = saved.position;
        operand->end_position = saved.end_position;
        return FALSE;
    }
    if (!check_only) {
        switch (operand->kind) {
        case ok_error:
            break;
        case ok_expression: {
            an_expr_node* node = promote_integral_node(operand->variant.expr);
            make_expression_operand(node, node->type, operand);
            break;
        }
        case ok_constant: {
            a_constant* constant = &operand->variant.constant;
            if (constant_is_known_value(constant)) {
                // The new constant below replaces the old one with its flags, so this mark is
                // saved and added again. Without it a condition could wrongly pass as an integral
                // constant expression.
                uint8_t not_ice = constant->flags2 & cf2_not_integral_constant_expr;
                // A known value is reduced to its truth: 5 becomes 1, and 0 or a null pointer
                // becomes 0.
                make_int_constant_operand(operand, operand_is_false_constant(operand) ? 0 : 1);
                operand->variant.constant.flags2 |= not_ice;
            } else {
                a_boolean dependent = constant->kind == ck_template_param;
                // Kind 1 already wraps an expression. That expression is taken out and promoted,
                // so it does not end up inside a further constant node.
                an_expr_node* node = dependent && constant->variant.template_param.kind == 1
                                         ? constant->variant.template_param.operand_1.expr
                                         : make_constant_node(constant);
                node = promote_integral_node(node);
                // Promotion leaves a plain node, so a value that depends on a template parameter
                // has to be marked as dependent again.
                if (dependent)
                    make_template_dependent_operand(node, operand);
                else
                    make_expression_operand(node, node->type, operand);
            }
            break;
        }
        default:
            assertion_failed(__FILE__, __LINE__,
                             "validate_boolean_controlling_expr:", "bad operand kind");
        }
    }
    finish_operand_transformation(operand, &saved);
    return TRUE;
}

a_boolean validate_controlling_expression(an_operand* operand) {
    return validate_boolean_controlling_expr(operand, FALSE);
}

// Compares the operand's type now with its type before a conversion and reports a real change.
// Each early return below is a change that does not count, and error types are left out because
// they have been reported already.
void misra_check_type_change(int rule, an_operand* operand, a_type* type_before, int code,
                             a_source_position* position) {
    if (!misra_rule_enabled(unsigned(rule)))
        return;
    a_type* type = operand->type;
    if (type == type_before || identical_types(type, type_before) || is_error_type(type) ||
        is_error_type(type_before))
        return;
    // Pointers whose target types are similar are not reported.
    if (is_pointer_type(type) && is_pointer_type(type_before)) {
        a_boolean added = FALSE;
        if (similar_pointer_types(type_pointed_to(type_before), type_pointed_to(type), &added,
                                  FALSE))
            return;
    }
    // An integer constant that fits the new type loses nothing: 5 converted from int to char
    // passes, while 1000 in an 8-bit char does not. A constant marked as changed by the conversion
    // is left out, because the value it has now no longer shows the loss.
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_integer &&
        is_integral_type(type) && is_integral_type(type_before) &&
        !(operand->variant.constant.flags & cf_value_changed)) {
        a_type* sk = skip_typerefs(type);
        if (constant_in_range_of_int_kind(&operand->variant.constant, &operand->variant.constant,
                                          sk->variant.integer.int_kind))
            return;
    }
    diag_at_type2(es_discretionary_error, code, position, type_before, type);
}
