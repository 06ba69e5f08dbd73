// Casts: every conversion of a value ends here. Constant conversions are
// folded, casts to the same type dropped, and pointer and pointer-to-member
// conversions between related classes become one node per derivation step.

#include "parser/qor/exprutil_ops.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

// The steps of a derivation, from the derived class to the base.
a_list_pair* derivation_steps(a_base_class* derivation) {
    // A virtual base may be reached along several derivations, and last_base_derivation picks the
    // one whose path is used; otherwise the first entry of paths serves. Null means there are no
    // steps: the loops in the callers then run zero times and the node in the slot stays as it
    // was.
    if (derivation->flags & bcf_virtual) {
        a_list_pair* last = last_base_derivation(derivation);
        return last != nullptr ? last->path : nullptr;
    }
    return derivation->paths != nullptr ? derivation->paths->path : nullptr;
}

// Complements the bcf_virtual test on the derivation itself. With D derived virtually from B and B
// plainly from A, the first step from D to A is the record for B, whose flag is set, so the result
// is TRUE even if the record for A has the flag clear.
a_boolean first_step_is_virtual(a_base_class* derivation) {
    a_list_pair* steps = derivation_steps(derivation);
    return steps != nullptr && steps->base_class != nullptr &&
           (steps->base_class->flags & bcf_virtual) != 0;
}

an_expr_node* make_step_node(an_expr_operator_kind op, a_type* type, an_expr_node* operand,
                             a_source_position* position) {
    // Operands of an operation are chained through next, so a link left over from an earlier list
    // would give this one-operand node a second operand.
    operand->next = nullptr;
    an_expr_node* node = make_operator_node(op, type, operand);
    // A null position is allowed and leaves whatever position make_operator_node gave the node.
    if (position != nullptr)
        node->position = *position;
    return node;
}

// Carries the qualifiers of the requested pointed-to type over to each class on the way.
// Converting to const B* through C gives const C* and then const B*; without this the middle step
// would drop the const.
a_type* qualified_like(a_type* type, a_type* model) {
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(model, FALSE);
    return qualifiers_are_empty(qualifiers) ? type : make_qualified_type(type, qualifiers);
}

a_boolean is_reference(a_type* type) {
    return is_reference_type(type);
}

} // namespace

// The result comes back through node_slot and may be the same node retyped, the same node with a
// new constant, an error node, or a new node on top of the old one. A caller whose node sits in an
// operand list has to link the result in again, because building a cast clears the next link of
// the old node.
void cast_node(an_expr_node** node_slot, a_type* type, a_boolean check_access, a_boolean implicit,
               a_boolean reinterpret_mark, a_boolean reinterpret, a_source_position* position) {
    an_expr_node* node = *node_slot;
    // Qualifiers mean nothing on a value that is not a class object, so they are taken off before
    // comparing: an int cast to const int counts as the same type and needs no cast node.
    a_type* target = unqualified_type_except_class(type);
    a_boolean same = node->type == target || identical_types(node->type, target);
    // Equal types are not enough to drop the cast in two cases. A selected bit-field keeps a real
    // cast node unless the target is bool, and a reference cast keeps one when just one of the two
    // types is a reference.
    if (same && node->kind == enk_operation) {
        an_expr_operator_kind op = node->variant.operation.op;
        if ((op == eok_bit_field_value_select || op == eok_lvalue_bit_field_select) &&
            !is_bool_type(target))
            same = FALSE;
        else if (op == eok_reference_cast && is_reference(node->type) != is_reference(target))
            same = FALSE;
    }
    if (same) {
        // An implicit conversion to the same type leaves no trace. An explicit one is recorded
        // without a new node: the node takes the type as written, and an implicit eok_cast already
        // on top becomes explicit. So (int) written over a char that was implicitly widened to int
        // still gives one cast node, now without eof_implicit.
        if (implicit)
            return;
        if (misra_rule_enabled(44))
            diag_at(es_discretionary_error, pm_message(37), position);
        node->type = type;
        if (node->kind == enk_operation && node->variant.operation.op == eok_cast)
            node->variant.operation.operation_flags &= uint8_t(~eof_implicit);
        return;
    }
    // This has to come before the class check below: an operand already in error may be cast to a
    // class and must end as an error node, not as an assertion failure.
    if (is_error_type(target) || (is_class_type(target) && is_error_type(node->type))) {
        *node_slot = make_error_node();
        return;
    }
    // Values of the same class have returned above, and a conversion between different classes
    // needs a constructor or a conversion function, which a cast node cannot express.
    if (is_class_type(target))
        assertion_failed(__FILE__, __LINE__, "cast_node:", "cast to class type");
    // Folding works on a copy, so a failed attempt leaves the node's constant as it was for the
    // run-time cast below. On success the node itself is kept and just its constant and type
    // change, which leaves its place in an operand list intact.
    if (node->kind == enk_constant) {
        a_constant copy;
        copy_constant(node->variant.constant, &copy);
        a_boolean not_folded = FALSE;
        type_change_constant(&copy, target, implicit, FALSE, TRUE, FALSE, reinterpret, &not_folded,
                             position);
        if (!not_folded) {
            if (reinterpret_mark)
                copy.flags |= cf_reinterpret_cast;
            node->variant.constant = alloc_shareable_constant(&copy);
            node->type = target;
            return;
        }
    }
    make_cast_nodes(implicit, node_slot, target, check_access, reinterpret_mark, reinterpret,
                    position);
}

// Builds the conversion without trying to fold it or to recognize equal types, so callers deal
// with both first. Two flags are easy to confuse: reinterpret_mark just labels the result, while
// reinterpret turns off the treatment of related classes.
void make_cast_nodes(a_boolean implicit, an_expr_node** node_slot, a_type* type,
                     a_boolean check_access, a_boolean reinterpret_mark, a_boolean reinterpret,
                     a_source_position* position) {
    an_expr_node* node = *node_slot;
    node->next = nullptr;
    // A reinterpreting cast must keep the pointer's value, whereas a step between base and derived
    // class may have to adjust it. That is why related classes are looked at only when reinterpret
    // is FALSE.
    if (language_dialect == ld_cplusplus && !reinterpret) {
        a_boolean source_is_derived = FALSE;
        a_base_class* derivation = nullptr;
        if (is_pointer_type(node->type) && is_pointer_type(type) &&
            pointed_to_classes_are_related(node->type, type, &source_is_derived, &derivation)) {
            // For D derived from B, D* to B* goes up the derivation and B* to D* goes down. Going
            // down is not an implicit conversion in C++, so neither the implicit flag nor the
            // access check is passed on that way.
            if (source_is_derived)
                cast_to_base_class_pointer(derivation, type_pointed_to(type), check_access,
                                           implicit, FALSE, node_slot, position);
            else
                cast_to_derived_class_pointer(derivation, type_pointed_to(type), node_slot,
                                              position);
            return;
        }
        if (is_ptr_to_member_type(node->type) && is_ptr_to_member_type(type) &&
            pm_classes_are_related(node->type, type, &source_is_derived, &derivation)) {
            // Pointers to members convert the other way round: int B::* to int D::* is the
            // standard implicit conversion, since a D has every member of B. So it is the derived
            // direction that takes check_access and implicit here.
            if (source_is_derived)
                ptm_to_base_class(position, derivation, node_slot);
            else
                ptm_to_derived_class(derivation, pm_class_type(type), check_access, implicit,
                                     node_slot, position);
            return;
        }
    }
    // Conversion to bool asks whether the value is nonzero and has its own operator. A plain cast
    // that kept the low 8 bits would turn 256 into 0, while its bool value is true.
    an_expr_operator_kind op = is_bool_type(type) ? eok_bool_conversion : eok_cast;
    an_expr_node* cast = make_operator_node(op, type, node);
    if (implicit)
        cast->variant.operation.operation_flags |= eof_implicit;
    if (op == eok_cast && reinterpret_mark)
        cast->variant.operation.operation_flags |= eof_reinterpret;
    cast->range = node->range;
    *node_slot = cast;
}

// Marks the whole run of class steps on top of the expression and stops at the first node of
// another kind. After a conversion from D through C to B both step nodes get the flag, and the
// operand below them is left alone.
void mark_reference_conversion(an_operand* operand) {
    if (operand->kind != ok_expression)
        return;
    for (an_expr_node* node = operand->variant.expr;
         node != nullptr && node->kind == enk_operation &&
         (node->variant.operation.op == eok_derived_to_base ||
          node->variant.operation.op == eok_base_to_derived);
         node = node->variant.operation.operands)
        node->variant.operation.operation_flags |= eof_reference_conversion;
}

void cast_to_base_class_pointer(a_base_class* derivation, a_type* target_pointed_to_type,
                                a_boolean check_access, a_boolean implicit, a_boolean caller_flag,
                                an_expr_node** node_slot, a_source_position* position) {
    // With more than one B inside the object no single path can be followed, so this is an error
    // whether or not access is checked.
    if (derivation->flags & bcf_ambiguous) {
        error_at_type(286, position, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    // Access is not judged while a template definition is being parsed. A failed check is a
    // discretionary diagnostic and the conversion is still built, unlike the ambiguity above,
    // which ends in an error node.
    if (check_access && !in_template_definition_context() &&
        !derivation_path_is_accessible(derivation))
        diag_at_type(es_discretionary_error, 269, position, derivation->type);
    an_expr_node* node = *node_slot;
    // Each step wraps the node made by the one before, so D to B through C becomes the step to B
    // over the step to C over the operand. In an explicit cast the step to C is marked
    // intermediate and the last one is not, which tells the cast as written from the steps it
    // needed.
    for (a_list_pair* step = derivation_steps(derivation); step != nullptr; step = step->next) {
        a_base_class* base = step->base_class;
        a_type* type = make_pointer_type(qualified_like(base->type, target_pointed_to_type));
        node = make_step_node(eok_derived_to_base, type, node, position);
        uint8_t& flags = node->variant.operation.operation_flags;
        if (implicit)
            flags |= eof_implicit;
        if (caller_flag)
            flags |= eof_caller_flag;
        if (!implicit && step->next != nullptr)
            flags |= eof_intermediate;
    }
    *node_slot = node;
}

void cast_to_derived_class_pointer(a_base_class* derivation, a_type* target_pointed_to_type,
                                   an_expr_node** node_slot, a_source_position* position) {
    if (derivation->flags & bcf_ambiguous) {
        error_at_type2(287, position, derivation->derived_class, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    // The place of a virtual base depends on the complete object, so the way back from it cannot
    // be worked out from the static types. The cast is refused even if a later step is an ordinary
    // one.
    if ((derivation->flags & bcf_virtual) || first_step_is_virtual(derivation)) {
        error_at_type2(288, position, derivation->derived_class, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    // Steps from the base back to the derived class.
    a_base_class* steps[64];
    int count = 0;
    for (a_list_pair* step = derivation_steps(derivation); step != nullptr && count < 64;
         step = step->next)
        steps[count++] = step->base_class;
    an_expr_node* node = *node_slot;
    // The path is stored from derived to base and is walked backwards here. For D, C, B it holds
    // the records for C and B: i = 1 gives a pointer to C, the class derived from B, and i = 0
    // gives a pointer to D. Every step but the last made is intermediate.
    for (int i = count - 1; i >= 0; --i) {
        a_type* type =
            make_pointer_type(qualified_like(steps[i]->derived_class, target_pointed_to_type));
        node = make_step_node(eok_base_to_derived, type, node, position);
        if (i > 0)
            node->variant.operation.operation_flags |= eof_intermediate;
    }
    *node_slot = node;
}

void ptm_to_base_class(a_source_position* position, a_base_class* derivation,
                       an_expr_node** node_slot) {
    if (derivation->flags & bcf_ambiguous) {
        error_at_type(286, position, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    // A pointer to member holds no object from which a virtual base could be located, so a virtual
    // step has no fixed adjustment and the conversion is refused.
    if ((derivation->flags & bcf_virtual) || first_step_is_virtual(derivation)) {
        error_at_type2(916, position, derivation->derived_class, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    an_expr_node* node = *node_slot;
    // The member's type stays the same through all steps; just the class changes. An int D::*
    // becomes int C::* and then int B::*.
    a_type* member_type = pm_member_type(node->type);
    for (a_list_pair* step = derivation_steps(derivation); step != nullptr; step = step->next) {
        a_type* type = make_ptr_to_member_type(member_type, step->base_class->type);
        node = make_step_node(eok_ptm_to_base, type, node, position);
        if (step->next != nullptr)
            node->variant.operation.operation_flags |= eof_intermediate;
    }
    *node_slot = node;
}

void ptm_to_derived_class(a_base_class* derivation, a_type* target_class, a_boolean check_access,
                          a_boolean implicit, an_expr_node** node_slot,
                          a_source_position* position) {
    (void)target_class;
    if (derivation->flags & bcf_ambiguous) {
        error_at_type2(287, position, derivation->derived_class, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    if ((derivation->flags & bcf_virtual) || first_step_is_virtual(derivation)) {
        error_at_type2(804, position, derivation->derived_class, derivation->type);
        *node_slot = make_error_node();
        return;
    }
    if (check_access && !in_template_definition_context() &&
        !derivation_path_is_accessible(derivation))
        diag_at_type(es_discretionary_error, 1280, position, derivation->type);
    a_base_class* steps[64];
    int count = 0;
    for (a_list_pair* step = derivation_steps(derivation); step != nullptr && count < 64;
         step = step->next)
        steps[count++] = step->base_class;
    an_expr_node* node = *node_slot;
    a_type* member_type = pm_member_type(node->type);
    // Walks from the base outwards like cast_to_derived_class_pointer: an int B::* becomes int
    // C::* with i = 1 and int D::* with i = 0. Each type is built from the derived class of its
    // step.
    for (int i = count - 1; i >= 0; --i) {
        a_type* type = make_ptr_to_member_type(member_type, steps[i]->derived_class);
        node = make_step_node(eok_ptm_to_derived, type, node, position);
        node->variant.operation.operation_flags |= eof_implicit;
        if (!implicit && i > 0)
            node->variant.operation.operation_flags |= eof_intermediate;
    }
    *node_slot = node;
}

void make_chosen_overloaded_function_operand(an_operand* operand, a_symbol* chosen, a_type* type,
                                             a_boolean check_access) {
    // The call below overwrites the operand, but the symbol, the position and the way the name was
    // written are needed afterwards to build the member constant, so they are kept in this copy.
    an_operand set = *operand;
    make_chosen_function_operand(operand, chosen);
    if (is_error_operand(operand) || !is_ptr_to_member_type(type))
        return;
    // A member function chosen for a pointer to member is its member
    // constant, checked for access through the class that named it.
    a_ref_entry* references = operand->references;
    make_ptr_to_member_constant_operand(chosen, set.variant.symbol, set.position, check_access,
                                        set.is_qualified_name, set.standard_address_form, operand);
    // The rebuilt operand was given the start position alone. Its end and its reference list are
    // put back, and the list is then marked because naming the function this way takes its
    // address.
    operand->end_position = set.end_position;
    operand->references = references;
    set_reference_kind(references, rfk_address_taken);
}

// The operand must already be an rvalue, in error, or a set of overloaded functions; lvalues have
// to be loaded or decayed first. Each kind ends as an rvalue of the given type or as an error
// operand.
void cast_operand(a_type* type, an_operand* operand, a_boolean check_access, a_boolean implicit,
                  a_boolean reinterpret_mark, a_boolean reinterpret) {
    if (operand->value_kind != vk_rvalue && !is_error_operand(operand) &&
        operand->kind != ok_overloaded_function)
        internal_error("cast_operand: operand is not an rvalue");
    an_operand saved = *operand;
    if (is_error_type(type)) {
        set_operand_to_error(operand);
        finish_operand_transformation_with_references(operand, &saved);
        return;
    }
    switch (operand->kind) {
    case ok_error:
        break;
    case ok_expression: {
        an_expr_node* node = operand->variant.expr;
        cast_node(&node, type, check_access, implicit, reinterpret_mark, reinterpret,
                  &operand->position);
        make_expression_operand(node, type, operand);
        break;
    }
    case ok_constant: {
        a_constant copy;
        copy_constant(&operand->variant.constant, &copy);
        // A context that requires a constant makes the folding stricter. If folding fails, three
        // cases follow: an error where an evaluated constant is required, a mere change of type if
        // the types agree, and a run-time cast otherwise.
        a_boolean constant_required = constant_expression_context();
        a_boolean not_folded = FALSE;
        type_change_constant(&copy, type, implicit, constant_required, evaluated_context(),
                             constant_required, reinterpret, &not_folded, &operand->position);
        if (!not_folded) {
            if (reinterpret_mark)
                copy.flags |= cf_reinterpret_cast;
            make_constant_operand(&copy, operand);
            operand->type = type;
        } else if (constant_expression_context() && evaluated_context()) {
            error_at(28, &operand->position);
            set_operand_to_error(operand);
        } else if (operand->type == type || identical_types(operand->type, type)) {
            operand->type = type;
        } else {
            // Folding has just failed and the types are known to differ, so the cast is built
            // directly; cast_node would try the same folding again.
            an_expr_node* node = make_node_from_operand(operand);
            make_cast_nodes(implicit, &node, type, check_access, reinterpret_mark, reinterpret,
                            &operand->position);
            make_expression_operand(node, type, operand);
        }
        break;
    }
    case ok_overloaded_function: {
        a_match_level level;
        a_conversion_description conversion;
        a_boolean dependent = FALSE;
        a_boolean ambiguous = FALSE;
        // The target type picks the function: with f(int) and f(double), a cast to void
        // (*)(double) chooses f(double). Apart from the dependent case a match must exist, so
        // callers settle missing matches before they cast.
        a_symbol* chosen = find_addr_of_overloaded_function_match(
            operand->variant.symbol, operand->has_template_args, operand->template_args, type,
            !implicit, &level, &conversion, &dependent, &ambiguous);
        if (dependent) {
            make_dependent_function_operand(operand->variant.symbol, operand->has_template_args,
                                            operand->template_args, operand->is_qualified_name,
                                            operand);
            generic_cast_operand(operand, type, eok_cast, implicit, FALSE);
            break;
        }
        if (chosen == nullptr)
            internal_error("cast_operand: bad func symbol");
        make_chosen_overloaded_function_operand(operand, chosen, type, check_access);
        if (is_error_operand(operand))
            break;
        // The chosen function is still a designator, and the nested call accepts just rvalues.
        // This turns it into a pointer first; the nested call then does the conversion proper and
        // cannot come back to this case.
        apply_standard_operand_conversions(operand, 0);
        cast_operand(type, operand, check_access, implicit, reinterpret_mark, reinterpret);
        break;
    }
    default:
        internal_error("cast_operand: bad operand kind");
    }
    if (operand->kind != ok_error)
        operand->value_kind = vk_rvalue;
    finish_operand_transformation_with_references(operand, &saved);
}

// Records a cast inside a template, where the types may not be known yet. The outcome is a
// template constant that contains the cast, a temporary of a class, or an operator node.
void generic_cast_operand(an_operand* operand, a_type* type, an_expr_operator_kind op,
                          a_boolean implicit, a_boolean lvalue_cast) {
    fe_assert(in_template_declaration_context() && !is_reference_type(type));
    an_operand saved = *operand;
    // A template parameter may turn out to be a class, and a class operand must keep its lvalue.
    // The standard conversions below are therefore applied early only if neither side can be a
    // class, or if a constant is required.
    auto class_or_param = [](a_type* t) {
        t = skip_typerefs(t);
        return is_class_kind_type(t) || t->kind == tk_template_param;
    };
    a_boolean constant_context = constant_expression_context();
    if (constant_context ||
        (!lvalue_cast && !class_or_param(type) && !class_or_param(operand->type))) {
        prepare_template_dependent_operand(operand);
        apply_standard_operand_conversions(operand, 0);
    } else if (!lvalue_cast && operand->value_kind == vk_lvalue && operand->kind == ok_constant &&
               operand->variant.constant.kind == ck_template_param &&
               operand->variant.constant.variant.template_param.kind == 5) {
        // For this constant conv_lvalue_to_rvalue takes out the constant it addresses. That leaves
        // an rvalue constant, which the constant branch below can handle if the target is not a
        // class.
        conv_lvalue_to_rvalue(operand);
    }
    // Compared here and not earlier because the conversions above may have changed the operand's
    // type.
    a_boolean same = operand->type == type || identical_types(operand->type, type);
    if (constant_context || (operand->kind == ok_constant && operand->value_kind == vk_rvalue &&
                             !is_class_kind_type(skip_typerefs(type)))) {
        if (!is_error_operand(operand)) {
            if (operand->kind != ok_constant || operand->value_kind != vk_rvalue)
                internal_error("generic_cast_operand: non-const or lvalue operand");
            if (!same) {
                a_type* cast_type = type;
                if ((operand->value_kind == vk_lvalue || operand->value_kind == vk_function) &&
                    type != placeholder_template_param_type)
                    cast_type = make_pointer_type(type);
                a_constant cast;
                make_template_param_address_constant(&operand->variant.constant, cast_type,
                                                     !implicit, &cast);
                make_constant_operand(&cast, operand);
                operand->type = type;
            }
        }
    } else {
        template_value_conversion(operand, FALSE, FALSE);
        if (!is_error_operand(operand) && !same) {
            an_expr_node* node = make_node_from_operand(operand);
            // The node becomes a sole operand or a sole constructor argument, so it must end its
            // list.
            node->next = nullptr;
            if (op == eok_cast && is_class_kind_type(skip_typerefs(type))) {
                // A value of the class: a temporary built from the operand.
                if (is_abstract_class_type(type)) {
                    error_at_type(322, &operand->position, type);
                    set_operand_to_error(operand);
                } else {
                    a_dynamic_init* init = nullptr;
                    an_expr_node* temporary = make_class_temporary(
                        type, FALSE, FALSE, TRUE, dik_constructor, &operand->position, &init);
                    init->operand_2.args = node;
                    make_expression_operand(temporary, type, operand);
                }
            } else {
                an_expr_node* cast = make_operator_node(op, type, node);
                if (implicit)
                    cast->variant.operation.operation_flags |= eof_implicit;
                if (lvalue_cast) {
                    cast->variant.operation.operation_flags |= eof_lvalue_cast;
                    if (!implicit)
                        cast->flags |= enf_yields_address;
                }
                make_expression_operand(cast, type, operand);
            }
        }
    }
    // An explicit lvalue cast has produced an address, marked by enf_yields_address. This makes
    // the operand the object it points to; it has an effect only if the type is a pointer.
    if (lvalue_cast && !implicit && !is_error_operand(operand))
        operand_to_pointed_to_lvalue(operand);
    operand->position = saved.position;
    operand->end_position = saved.end_position;
    finish_operand_transformation_with_references(operand, &saved);
}
