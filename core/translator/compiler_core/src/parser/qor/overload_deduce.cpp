// Deduction of a function template's arguments from the arguments of a
// call: one argument against one parameter, overload-set arguments, and the
// memory attributes a pointed-to type may carry without being part of the
// deduced type.
#include "parser/qor/overload.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

constexpr a_type_qualifier_set cv_bits = tq_const | tq_volatile | tq_restrict;
constexpr a_type_qualifier_set memory_bits =
    a_type_qualifier_set(tq_memory_attribute) | a_type_qualifier_set(0xFF00);

a_type_qualifier_set qualifiers_of(a_type* type) {
    return accumulated_type_qualifiers(type, TRUE);
}

// The type with its top-level qualifiers replaced by the set.
a_type* requalified(a_type* type, a_type_qualifier_set set) {
    if (qualifier_sets_equal(set, qualifiers_of(type)))
        return type;
    a_type* bare = skip_typerefs(type);
    while (bare->kind == tk_typeref)
        bare = skip_typerefs(bare);
    bare = unqualified_type(bare);
    return qualifiers_are_empty(set) ? bare : make_qualified_type(bare, set);
}

// TRUE when a pointer to the type with only the qualifiers of the set
// converts implicitly to a pointer to the unqualified type.
a_boolean attribute_is_redundant(a_type* unqualified, a_type_qualifier_set set) {
    a_type* from = make_pointer_type(make_qualified_type(unqualified, set));
    a_type* to = make_pointer_type(unqualified);
    a_conversion_description info;
    clear_conversion_info(&info);
    return impl_pointer_conversion(from, FALSE, FALSE, nullptr, to, FALSE, FALSE, 0, &info);
}

a_boolean has_memory_attribute(a_type* type) {
    return (qualifiers_of(type) & tq_memory_attribute) != 0;
}

a_type* without_memory_attribute(a_type* type) {
    return requalified(type, qualifiers_of(type) & ~memory_bits);
}

a_routine* routine_of(a_symbol* symbol) {
    if (symbol->kind == sk_routine || symbol->kind == sk_member_function)
        return symbol->variant.routine.ptr;
    return nullptr;
}

a_boolean is_plain_pointer(a_type* type) {
    return type->kind == tk_pointer && !type->variant.pointer.is_reference;
}

} // namespace

a_type* minimize_target_attributes(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind == tk_array) {
        // An array's attributes are its elements'.
        a_type* element = innermost_array_element_type(skipped);
        a_type* minimized = minimize_target_attributes(element);
        if (minimized == element)
            return type;
        // The rebuilt array is checked again when a pointer is made to it,
        // so that its elements get the memory such a pointer reaches.
        a_type* rebuilt = rebuild_array_type(skipped, minimized);
        for (a_type* level = rebuilt; level->kind == tk_array;
             level = skip_typerefs(level->variant.array.element_type))
            type_target_checked(level) = 0;
        return rebuilt;
    }
    const a_type_qualifier_set set = qualifiers_of(type);
    a_type* unqualified = requalified(type, 0);
    a_type_qualifier_set kept = set;
    if (set & tq_memory_attribute) {
        const a_type_qualifier_set memory = set & memory_bits;
        if (attribute_is_redundant(unqualified, memory))
            kept &= ~memory;
    }
    if (set & tq_extended_attributes) {
        const uint32_t mask = extended_attribute_mask(set);
        uint32_t left = mask;
        for (unsigned bit = 0; bit < 32; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            const a_type_qualifier_set only = a_type_qualifier_set(tq_extended_attributes) |
                                              (a_type_qualifier_set(1u << bit) << 32);
            if (attribute_is_redundant(unqualified, only))
                left &= ~(1u << bit);
        }
        kept &= ~((a_type_qualifier_set(~0u) << 32) | a_type_qualifier_set(tq_extended_attributes));
        if (left != 0)
            kept |=
                a_type_qualifier_set(tq_extended_attributes) | (a_type_qualifier_set(left) << 32);
    }
    return requalified(type, kept);
}

void adjust_deduction_memory_attributes(a_type** param, a_type** arg, a_boolean keep_attributes) {
    a_type* param_array = skip_typerefs(*param);
    a_type* arg_array = skip_typerefs(*arg);
    if (param_array->kind == tk_array && arg_array->kind == tk_array) {
        // The attributes of arrays are their elements'.
        a_type* param_element = innermost_array_element_type(param_array);
        a_type* arg_element = innermost_array_element_type(arg_array);
        a_type* p = param_element;
        a_type* a = arg_element;
        adjust_deduction_memory_attributes(&p, &a, keep_attributes);
        if (p != param_element)
            *param = rebuild_array_type(param_array, p);
        if (a != arg_element)
            *arg = rebuild_array_type(arg_array, a);
        return;
    }
    adjust_operand_qualifiers(arg, param);
    if (!keep_attributes && has_memory_attribute(*param))
        *param = minimize_target_attributes(*param);
    if (has_memory_attribute(*param)) {
        if (has_memory_attribute(*arg)) {
            // An argument whose memory converts to the parameter's takes the
            // parameter's memory: neither keeps its own.
            a_type* with_param_memory = requalified(
                *arg, (qualifiers_of(*arg) & ~memory_bits) | (qualifiers_of(*param) & memory_bits));
            a_conversion_description info;
            clear_conversion_info(&info);
            if (impl_pointer_conversion(make_pointer_type(*arg), FALSE, FALSE, nullptr,
                                        make_pointer_type(with_param_memory), FALSE, FALSE, 0,
                                        &info)) {
                *arg = without_memory_attribute(*arg);
                *param = without_memory_attribute(*param);
            }
        } else if (!is_template_param_type(*arg)) {
            *param = without_memory_attribute(*param);
        }
    }
    // Qualifiers the parameter lacks are no part of the deduced type, unless
    // the parameter is a bare template parameter that takes them.
    if (!is_template_param_type(*param) &&
        (qualifiers_of(*arg) & cv_bits & ~qualifiers_of(*param)) != 0)
        *arg = requalified(*arg, qualifiers_of(*arg) & ~cv_bits);
}

a_boolean deduce_from_overloaded_function_argument(a_symbol* function_template,
                                                   an_operand* argument, a_type* param_type,
                                                   a_type** arg_type) {
    *arg_type = nullptr;
    a_symbol* named = fundamental_symbol(argument->variant.symbol);
    const a_boolean designator = !is_pointer_type(skip_typerefs(param_type)) &&
                                 skip_typerefs(param_type)->kind != tk_ptr_to_member &&
                                 skip_typerefs(param_type)->kind == tk_routine;
    auto as_argument = [&](a_symbol* function, a_type* routine_type) -> a_type* {
        if (designator)
            return routine_type;
        a_type* routine = skip_typerefs(routine_type);
        if (routine->variant.routine.extra_info->this_class != nullptr)
            return make_ptr_to_member_type(routine_type,
                                           routine->variant.routine.extra_info->this_class);
        (void)function;
        return make_pointer_type(routine_type);
    };
    if (named->kind == sk_function_template) {
        if (!argument->has_template_args)
            return FALSE;
        a_template_arg* converted = nullptr;
        a_type* type =
            function_template_for_routine_entry(named, argument->template_args, &converted);
        free_template_arg_list(converted);
        if (type == nullptr)
            return FALSE;
        *arg_type = as_argument(named, type);
        return TRUE;
    }
    if (named->kind != sk_overloaded_function) {
        assertion_failed(__FILE__, __LINE__,
                         "deduce_from_overloaded_function_argument:", "not an overload set");
        return FALSE;
    }
    a_type* hit = nullptr;
    for (a_symbol* member = named->variant.overloaded_function.first; member != nullptr;
         member = member->next) {
        a_symbol* function = fundamental_symbol(member);
        a_type* type = nullptr;
        if (function->kind == sk_function_template) {
            if (argument->has_template_args) {
                a_template_arg* converted = nullptr;
                type = function_template_for_routine_entry(function, argument->template_args,
                                                           &converted);
                free_template_arg_list(converted);
            }
        } else if (!argument->has_template_args && routine_of(function) != nullptr) {
            type = routine_of(function)->type;
        }
        if (type == nullptr)
            continue;
        a_type* candidate = as_argument(function, type);
        // The member's type deduces as an argument of that type would (with
        // the memory of the function minimized).
        a_template_arg* scratch = nullptr;
        const a_boolean deduces =
            deduce_from_call_argument(param_type, nullptr, candidate, &scratch, function_template);
        free_template_arg_list(scratch);
        if (!deduces)
            continue;
        if (hit != nullptr)
            return FALSE; // two members allow the deduction
        hit = candidate;
    }
    *arg_type = hit;
    return hit != nullptr;
}

a_boolean deduce_from_call_argument(a_type* param_type, an_operand* argument, a_type* arg_type,
                                    a_template_arg** args, a_symbol* function_template) {
    template_param_list* params = function_template->variant.template_info->param_list;
    a_type* arg = argument != nullptr ? argument->type : arg_type;
    if (argument != nullptr && argument->kind == ok_overloaded_function) {
        // A set that gives no type (a template named without its arguments,
        // or no single member that deduces) leaves the parameter to the
        // other arguments; once they have fixed its type, that type chooses
        // the function as the target of the set's address.
        if (!deduce_from_overloaded_function_argument(function_template, argument, param_type,
                                                      &arg))
            return TRUE;
    }
    if (arg == nullptr || param_type == nullptr)
        return FALSE;
    a_type* param = skip_typerefs(param_type);
    a_type* param_unq = param;
    if (param->kind == tk_pointer && param->variant.pointer.is_reference) {
        // A reference deduces from the type it refers to.
        a_type* referred = param->variant.pointer.type;
        a_type* a = arg;
        if (is_reference_type(skip_typerefs(a)))
            a = type_pointed_to(skip_typerefs(a));
        // The memory the object lives in is no part of the deduced type
        // when a reference to it in the default memory binds it.
        a = minimize_target_attributes(a);
        adjust_deduction_memory_attributes(&referred, &a, FALSE);
        // A reference to a more qualified type binds the argument, and a
        // reference to a base class instance binds a derived object.
        if (deduce_template_args_from_types(a, referred, args, params,
                                            dtao_qualification | dtao_derived_to_base))
            return TRUE;
        return deduce_from_pointer_types(a, referred, args, params, 0);
    }
    a_type* a = skip_typerefs(arg);
    if (a->kind == tk_array)
        a = make_pointer_type(a->variant.array.element_type);
    else if (a->kind == tk_routine)
        a = make_pointer_type(a);
    if (is_class_kind_type(a) && (a->flags & tf_incomplete)) {
        instantiate_template_class_if_needed(a);
        if (a->flags & tf_incomplete)
            return FALSE;
    }
    // Top-level qualifiers of a value argument, and the memory its object
    // lives in, are no part of the deduced type.
    a = requalified(a, qualifiers_of(a) & ~(cv_bits | memory_bits));
    param_unq = requalified(param, qualifiers_of(param) & ~cv_bits);
    if (is_plain_pointer(skip_typerefs(a)) && is_plain_pointer(skip_typerefs(param_unq)) &&
        vyr_pointed_to_memory_compatible(a, param_unq)) {
        a_type* pointed_param = skip_typerefs(param_unq)->variant.pointer.type;
        a_type* pointed_arg = minimize_target_attributes(skip_typerefs(a)->variant.pointer.type);
        a_type* adjusted_param = pointed_param;
        a_type* adjusted_arg = pointed_arg;
        adjust_deduction_memory_attributes(&adjusted_param, &adjusted_arg, FALSE);
        if (deduce_template_args_from_types(adjusted_arg, adjusted_param, args, params, 0))
            return TRUE;
        // A pointer to a (more qualified) base class instance takes a
        // pointer to a derived object.
        a_type* pointed_class = skip_typerefs(adjusted_arg);
        if (is_class_kind_type(pointed_class) &&
            deduce_template_args_from_types(adjusted_arg, adjusted_param, args, params,
                                            dtao_qualification | dtao_derived_to_base))
            return TRUE;
    }
    // A pointer to a member: the memory the member lives in (that of its
    // object) is no part of the deduced member type.
    a_type* as = skip_typerefs(a);
    a_type* ps = skip_typerefs(param_unq);
    if (as->kind == tk_ptr_to_member && ps->kind == tk_ptr_to_member) {
        a_type* member_param = ps->variant.ptr_to_member.type;
        a_type* member_arg = minimize_target_attributes(as->variant.ptr_to_member.type);
        adjust_deduction_memory_attributes(&member_param, &member_arg, FALSE);
        if (deduce_template_args_from_types(member_arg, member_param, args, params,
                                            dtao_qualification) &&
            deduce_template_args_from_types(as->variant.ptr_to_member.class_type,
                                            ps->variant.ptr_to_member.class_type, args, params, 0))
            return TRUE;
    }
    // A class instance parameter takes an object of a derived class too.
    if (deduce_template_args_from_types(a, param_unq, args, params, dtao_derived_to_base))
        return TRUE;
    a_type* s = skip_typerefs(a);
    if (is_plain_pointer(s) || s->kind == tk_ptr_to_member)
        return deduce_from_pointer_types(a, param_unq, args, params, 0);
    return FALSE;
}

a_type* function_template_call_argument_deduction(a_type* prototype_type,
                                                  a_symbol* function_template,
                                                  an_operand_list_entry* arguments,
                                                  a_template_arg** deduced) {
    if (function_template == nullptr || function_template->kind != sk_function_template)
        assertion_failed(__FILE__, __LINE__,
                         "function_template_call_argument_deduction:", "not a function template");
    a_type* routine = skip_typerefs(prototype_type);
    if (routine->kind != tk_routine)
        assertion_failed(__FILE__, __LINE__,
                         "function_template_call_argument_deduction:", "not a routine type");
    a_routine_type_supplement* extra = routine->variant.routine.extra_info;
    a_param_type* param = extra->param_type_list;
    an_operand_list_entry* arg = arguments;
    for (; param != nullptr && arg != nullptr; param = param->next, arg = arg->next) {
        if (!type_tree_is_dependent(param->type))
            continue;
        if (arg->operand.kind == ok_error)
            return nullptr;
        a_type* arg_type = arg->operand.type;
        a_type* p = skip_typerefs(param->type);
        const a_boolean reference = p->kind == tk_pointer && p->variant.pointer.is_reference;
        if (!reference && arg->operand.kind != ok_overloaded_function) {
            // A pointer whose pointed-to type has target attributes that a
            // pointer to the plain type does not need is passed as that
            // pointer: the deduced type and the match of every candidate do
            // not depend on where the object lives.
            // A parameter pointing into a memory of its own decides where the
            // object lives: the argument keeps its pointer.
            a_type* at = skip_typerefs(arg_type);
            const a_boolean param_memory =
                is_plain_pointer(p) && has_memory_attribute(p->variant.pointer.type);
            if (is_plain_pointer(at) && !param_memory && arg->operand.kind != ok_error) {
                a_type* pointed = at->variant.pointer.type;
                a_type* minimized = minimize_target_attributes(pointed);
                if (minimized != pointed) {
                    a_type* pointer = make_pointer_type(minimized);
                    if (!identical_types(skip_typerefs(pointer), at)) {
                        // A pointer variable is cast as the value it holds.
                        conv_lvalue_to_rvalue(&arg->operand);
                        cast_operand(pointer, &arg->operand, FALSE, TRUE, FALSE, FALSE);
                        arg_type = arg->operand.type;
                    }
                }
            }
            if (!deduce_from_call_argument(param->type, nullptr, arg_type, deduced,
                                           function_template))
                return nullptr;
            continue;
        }
        if (!deduce_from_call_argument(param->type, &arg->operand, nullptr, deduced,
                                       function_template))
            return nullptr;
    }
    if (arg != nullptr && !(extra->flags3 & rtf3_has_ellipsis))
        internal_error("function_template_call_argument_deduction: missing ellipsis");
    for (; param != nullptr; param = param->next)
        if (!has_default_arg(param))
            internal_error("function_template_call_argument_deduction: missing default arg expr");
    return deduce_and_specialize_function_template(
        *deduced, function_template, function_template->variant.template_info->param_list);
}

a_template_arg* explicit_args_for_deduction(a_symbol* function_template,
                                            a_template_arg* explicit_args) {
    template_param_list* params = function_template->variant.template_info->param_list;
    a_template_arg* list = nullptr;
    a_template_arg** tail = &list;
    a_template_arg* given = explicit_args;
    for (template_param_record* p = params != nullptr ? params->parameters : nullptr; p != nullptr;
         p = p->next) {
        const a_template_arg_kind kind = p->symbol->kind == sk_type       ? tak_type
                                         : p->symbol->kind == sk_constant ? tak_nontype
                                                                          : tak_template;
        a_template_arg* arg = alloc_template_arg(kind);
        if (given != nullptr) {
            // An integer constant read without its parameter fits only an
            // integral or enumeration parameter.
            a_boolean fits = given->kind == kind;
            if (fits && kind == tak_nontype && given->variant.constant != nullptr &&
                given->variant.constant->kind == ck_integer) {
                a_type* param_type = skip_typerefs(p->variant.constant->type);
                fits = param_type->kind == tk_integer || param_type->kind == tk_template_param;
            }
            if (!fits) {
                free_template_arg_list(arg);
                free_template_arg_list(list);
                return nullptr;
            }
            arg->variant = given->variant;
            arg->flags = given->flags;
            given = given->next;
        }
        *tail = arg;
        tail = &arg->next;
    }
    if (given != nullptr) {
        // More arguments than the template has parameters.
        free_template_arg_list(list);
        return nullptr;
    }
    return list;
}
