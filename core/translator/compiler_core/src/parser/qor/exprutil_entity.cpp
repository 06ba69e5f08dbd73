// Entity operands: variables, routines, members, pointers to members,
// constant symbols and const variables with known values become operands;
// the MISRA C checks on standard library names.

#include "parser/qor/exprutil_ops.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// A variable with external linkage: declared extern (storage kind 0) or
// defined at file scope without a storage class (kind 3).
a_boolean has_external_name(const a_variable* variable) {
    return variable->storage_kind == 0 || variable->storage_kind == 3;
}

// Storage kinds with static duration.
a_boolean has_static_storage(const a_variable* variable) {
    // These are the variables whose address is a constant, which is what lets
    // make_variable_operand build a constant operand for them and not an expression.
    return variable->storage_kind == 0 || variable->storage_kind == 1 ||
           variable->storage_kind == 3;
}

// An unnamed entity gives an empty string, so the result can go straight to strcmp without a null
// test.
const char* entity_name(const a_source_corresp* entity) {
    return entity->name != nullptr ? entity->name : "";
}

a_boolean name_is_one_of(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (std::strcmp(name, n) == 0)
            return TRUE;
    }
    return FALSE;
}

// The routine named "main" at file scope.
a_boolean is_main_routine(a_routine* routine) {
    // The class member flag and the namespace parent are tested as well as the name, so a member
    // C::main or a function N::main does not count.
    const a_source_corresp& sc = routine->source_corresp;
    return sc.name != nullptr && std::strcmp(sc.name, "main") == 0 &&
           !(sc.flags2 & scf2_class_member) && sc.parent.namespace_entry == nullptr;
}

a_boolean routine_is_virtual(a_routine* routine) {
    return (routine->flags1 & rf1_virtual) != 0;
}

// Inside a template definition: the address is redone by each instance.
void make_address_template_dependent(a_constant* constant) {
    make_template_param_address_constant(constant, constant->type, FALSE, constant);
}

// Without an expression stack entry the answer is FALSE, the opposite of evaluated_context, which
// answers TRUE in that case.
a_boolean potentially_evaluated_context() {
    return expr_stack_top != nullptr && expr_stack_top->potentially_evaluated;
}

} // namespace

// An lvalue operand holds an address, but its type is the type of the object. Here the address is
// a constant when the variable has static storage and an address node otherwise. Code that needs
// the pointer itself, such as take_address_of_lvalue, then only has to change the type and the
// value kind.
void make_variable_operand(a_variable* variable, an_operand* operand, a_ref_entry* references) {
    a_type* type = variable->type;
    // A void variable names no object that could be read, so in C++ and in strict mode it becomes
    // a plain node for the variable. This path sets neither the lvalue kind nor the references. In
    // C outside strict mode a void variable is an lvalue like any other.
    if ((strict_mode || language_dialect == ld_cplusplus) && type->kind == tk_void) {
        make_expression_operand(make_variable_node(variable), type, operand);
    } else {
        if (has_static_storage(variable)) {
            // A constant address can be folded by later operations and can stand in constant
            // expressions, which an address node cannot.
            init_operand(ok_constant, operand);
            set_variable_address_constant(variable, &operand->variant.constant, FALSE);
            if (in_template_definition_context() && type_tree_is_dependent(type))
                make_address_template_dependent(&operand->variant.constant);
        } else {
            make_expression_operand(make_address_of_variable_node(variable), type, operand);
        }
        operand->type = type;
        // Only a variable with an external name is reported; a local variable that happens to be
        // called errno is not.
        if (misra_rule_enabled(119) && has_external_name(variable) &&
            std::strcmp(entity_name(&variable->source_corresp), "errno") == 0)
            diag_at(es_discretionary_error, pm_message(101), &curr_token_pos);
        operand->value_kind = vk_lvalue;
        operand->references = references;
        // Using a reference means using the object it is bound to. The indirection comes last
        // because it works on an operand whose type, value kind and references are already set.
        if (language_dialect == ld_cplusplus && is_reference_type(type))
            add_reference_indirection(operand);
    }
    operand->position = curr_token_pos;
    operand->end_position = prev_token_end_pos;
    // A constant operand has no node of its own to carry positions, so only an expression passes
    // them down.
    if (operand->kind == ok_expression)
        set_node_positions_from_operand(operand, nullptr);
}

// Gives a constant a home in memory, so that code which needs an object with an address can use
// it. The temporary keeps the pointer it is given, so the constant must live as long as the
// temporary does.
void make_constant_temporary_operand(a_constant* constant, an_operand* operand) {
    a_variable* temporary = make_temporary_variable(constant->type);
    temporary->flags3 |= vf3_compiler_temporary;
    // Kind 1 means that the initializer is a constant held directly. const_variable_constant reads
    // it back under the same kind.
    temporary->init_kind = 1;
    temporary->initializer.constant = constant;
    make_variable_operand(temporary, operand, nullptr);
}

// Answers only for an lvalue. An rvalue that holds the same address is a pointer value and does
// not designate the variable. The result is null when the operand designates something other than
// a whole variable found this way.
a_variable* operand_designated_variable(an_operand* operand) {
    if (operand->value_kind != vk_lvalue)
        return nullptr;
    a_variable* variable = nullptr;
    if (operand->kind == ok_constant) {
        address_constant_target_variable(&operand->variant.constant, &variable);
        return variable;
    }
    // Only a bare address node counts. A selection, a comma or any other operation around it gives
    // null.
    if (operand->kind == ok_expression && operand->variant.expr->kind == enk_variable_address)
        return operand->variant.expr->variant.variable;
    return nullptr;
}

// The value kind is not tested, so both a function designator and a pointer made from one lead to
// the routine.
a_routine* operand_designated_routine(an_operand* operand) {
    if (operand->kind == ok_constant) {
        a_constant* c = &operand->variant.constant;
        // The constant must be the routine's own address: a nonzero offset, or either of the two
        // low flag bits, makes the answer null.
        if (c->kind == ck_address && c->variant.address.kind == abk_routine &&
            c->variant.address.offset == 0 && (c->flags & 0x03) == 0)
            return c->variant.address.routine;
        return nullptr;
    }
    if (operand->kind != ok_expression)
        return nullptr;
    an_expr_node* node = operand->variant.expr;
    // In these operations the routine is reached through the second operand. The loop follows
    // nested ones: with 114 around 113 around a routine address, two steps arrive at the address.
    // Each such node must have at least two operands.
    while (node->kind == enk_operation && node->variant.operation.op >= 113 &&
           node->variant.operation.op <= 115)
        node = node->variant.operation.operands->next;
    return node->kind == enk_routine_address ? node->variant.routine : nullptr;
}

// Builds the operand for a routine named in an expression: a constant address that has the
// routine's type and the function value kind. The symbol may be a projection; the routine is taken
// from the symbol behind it.
void make_function_designator_operand(a_symbol* symbol, a_boolean qualified,
                                      a_source_position position, a_ref_entry* references,
                                      an_operand* operand) {
    init_operand(ok_constant, operand);
    // This is read from the symbol as it was named, before fundamental_symbol replaces it, because
    // the mark belongs to the projection and not to the routine behind it.
    if (symbol->kind == sk_projection && (symbol->variant.projection.flags & 0x04))
        operand->via_using_declaration = TRUE;
    a_symbol* target = fundamental_symbol(symbol);
    if (target->kind != sk_routine && target->kind != sk_member_function)
        internal_error("make_function_designator_operand: sym not function");
    a_routine* routine = target->variant.routine.ptr;
    // C++ does not let a program use main. The test is limited to potentially evaluated operands,
    // and after the error the operand is still built, so the rest of the expression has a type to
    // work with.
    if (language_dialect == ld_cplusplus && potentially_evaluated_context() &&
        is_main_routine(routine))
        error_at(390, &position);
    set_routine_address_constant(routine, &operand->variant.constant, FALSE);
    if (in_template_definition_context() && type_tree_is_dependent(routine->type))
        make_address_template_dependent(&operand->variant.constant);
    operand->type = routine->type;
    operand->value_kind = vk_function;
    operand->is_qualified_name = qualified;
    // A qualified name turns off virtual dispatch. With a virtual f, p->f() is a virtual call,
    // while p->B::f() calls B::f itself.
    a_boolean virtual_call = routine_is_virtual(routine) && !qualified;
    operand->is_virtual_call = virtual_call;
    operand->position = position;
    operand->end_position = prev_token_end_pos;
    operand->references = references;
    // A virtual call does not settle which body runs, so it marks nothing here. A virtual routine
    // named with a qualifier is marked like any other.
    if (!virtual_call)
        mark_routine_referenced_in_context(routine);
    const char* name = entity_name(&routine->source_corresp);
    struct a_library_rule {
        unsigned rule;
        int message;
        std::initializer_list<const char*> names;
    };
    // Each row gives a rule, its message and the names it covers. In all five rows the message
    // number is the rule number less 18, as in 121 and 103.
    static const a_library_rule rules[] = {
        {121, 103, {"setlocale"}},
        {122, 104, {"setjmp", "longjmp"}},
        {125, 107, {"atof", "atoi", "atol"}},
        {126, 108, {"abort", "exit", "getenv", "system"}},
        {118, 100, {"malloc", "calloc", "realloc", "free"}},
    };
    // No name stands in two rows, so at most one message is given for a use. A row whose rule is
    // disabled is passed over.
    for (const a_library_rule& rule : rules) {
        if (misra_rule_enabled(rule.rule) && name_is_one_of(name, rule.names)) {
            diag_at(es_discretionary_error, pm_message(rule.message), &position);
            break;
        }
    }
}

// Builds the constant for an expression like &C::m. A field and a member function take different
// constants. An access problem or a bit-field is reported on the way, but the constant is built
// all the same, so the caller gets an operand with a type.
void make_ptr_to_member_constant_operand(a_symbol* member, a_symbol* named_symbol,
                                         a_source_position position, a_boolean check_access,
                                         a_boolean qualified, a_boolean standard_form,
                                         an_operand* operand) {
    // Standard C++ makes a pointer to member only from the address operator applied to a qualified
    // name. In strict mode any other form draws a warning, and the conversion goes on.
    if (strict_mode && !(qualified && standard_form))
        diag_at(es_warning, 504, &position);
    // The access level is read from the real member, while the check itself gets the symbol as
    // named and the class it was named in.
    a_symbol* target = fundamental_symbol(member);
    // A protected member is used through the class that names it.
    if (check_access && access_for_symbol(target) == 1 && named_symbol != nullptr &&
        (named_symbol->flags & sf_parent_is_class))
        f_check_protected_member_access(member, named_symbol->parent.class_type, position);
    a_constant constant;
    if (target->kind == sk_field) {
        a_field* field = target->variant.field.ptr;
        // A bit-field has no address that a pointer to member could stand for.
        if (field->flags & ff_bit_field)
            error_at(139, &position);
        make_field_ptr_to_member_constant(field, &constant);
        // A member of an anonymous union or struct is a member of the class
        // that holds it.
        a_type* holder = field->source_corresp.parent.class_type;
        a_type* named = holder;
        // Climbs outwards as long as the class is unnamed and is itself a member of a class. For
        // struct S { union { int a; }; } the field a has the union as its holder, and the climb
        // ends at S, so &S::a gets the type int S::*. An unnamed class at namespace scope stops
        // the loop too, since it has no outer class.
        for (;;) {
            a_type* t = skip_typerefs(named);
            if (t->source_corresp.name != nullptr ||
                !(t->source_corresp.flags2 & scf2_class_member) ||
                t->source_corresp.parent.class_type == nullptr)
                break;
            named = t->source_corresp.parent.class_type;
        }
        // Only the type is replaced. A field held directly by a named class keeps the type that
        // came with its constant.
        if (named != holder)
            constant.type = make_ptr_to_member_type(field->type, named);
    } else if (target->kind == sk_member_function) {
        a_routine* routine = target->variant.routine.ptr;
        make_routine_ptr_to_member_constant(routine, &constant);
        // A pointer to a virtual member selects the body at the call, so the routine named here is
        // not marked as referenced.
        if (!routine_is_virtual(routine))
            mark_routine_referenced_in_context(routine);
    } else {
        internal_error("make_ptr_to_member_constant_operand: bad kind");
    }
    // This comes after the type has been corrected for an anonymous holder, because the test looks
    // at the final type of the constant.
    if (in_template_definition_context() && type_tree_is_dependent(constant.type))
        make_address_template_dependent(&constant);
    make_constant_operand(&constant, operand);
    operand->position = position;
}

void unbound_member_to_pointer_to_member(an_operand* operand) {
    fe_assert(operand->kind == ok_unbound_member);
    // The operand is both the source and the result. The symbol, the flags and the position are
    // read from the copy, since the call below overwrites them.
    an_operand saved = *operand;
    make_ptr_to_member_constant_operand(saved.variant.symbol, saved.variant.symbol, saved.position,
                                        !saved.suppress_access_check, saved.is_qualified_name,
                                        saved.standard_address_form, operand);
    // Naming the member has now become taking its address, and the reference entries must say so.
    set_reference_kind(saved.references, rfk_address_taken);
    finish_operand_transformation_with_references(operand, &saved);
}

void make_field_operand(a_field* field, an_operand* operand) {
    an_expr_node* node = alloc_expr_node(enk_field);
    node->type = field->type;
    node->variant.field = field;
    node->range.start = curr_token_pos;
    node->range.end = curr_token_end_pos;
    make_expression_operand(node, field->type, operand);
    // A field operand names a member without an object, so it is neither an lvalue nor an rvalue,
    // and code that asks for either kind will not accept it.
    operand->value_kind = vk_none;
}

// Turns a name with explicit arguments into one specialization when exactly one template fits.
// TRUE means that the operand has been rewritten. On FALSE it is left as it was, as happens when
// the arguments are dependent, when no template fits or when several do.
a_boolean resolve_explicit_template_args(an_operand* operand) {
    if (operand->kind != ok_overloaded_function || !operand->has_template_args ||
        template_arg_list_is_dependent(operand->template_args))
        return FALSE;
    // The one function template of the name whose parameters the explicit
    // arguments (and defaults) all give.
    a_symbol* set = fundamental_symbol(operand->variant.symbol);
    a_symbol* found = nullptr;
    a_template_arg* found_args = nullptr;
    a_boolean ambiguous = FALSE;
    // Each successful try yields an argument list that must be kept or freed. The first match
    // keeps its list in found_args. A later match frees its own at once and only records the
    // ambiguity, so the first list stays the one to free at the end.
    auto try_template = [&](a_symbol* templ) {
        a_template_arg* converted = nullptr;
        if (function_template_for_routine_entry(templ, operand->template_args, &converted) ==
            nullptr)
            return;
        if (found != nullptr) {
            ambiguous = TRUE;
            free_template_arg_list(converted);
            return;
        }
        found = templ;
        found_args = converted;
    };
    // The name may stand for one template or for a whole overload set. In a set, members that are
    // not templates are skipped, since they cannot take explicit arguments.
    if (set->kind == sk_function_template) {
        try_template(set);
    } else if (set->kind == sk_overloaded_function) {
        for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
            if (fundamental_symbol(m)->kind == sk_function_template)
                try_template(fundamental_symbol(m));
        }
    }
    // An ambiguous set still holds the first match's list, which has to be released here because
    // no specialization will use it.
    if (found == nullptr || ambiguous) {
        free_template_arg_list(found_args);
        return FALSE;
    }
    // The operand makers below write over the operand. The copy keeps its positions,
    // qualification, value kind and references for the rebuilt one.
    an_operand saved = *operand;
    a_symbol* instance =
        specialize_function_template_with_args(found, &found_args, TRUE, &saved.position);
    fe_assert(instance->kind == sk_routine || instance->kind == sk_member_function);
    a_routine* routine = instance->variant.routine.ptr;
    a_type* type = skip_typerefs(routine->type);
    if (saved.is_bound_member_function) {
        // "x.f<int>": the specialization with its object is called like
        // any member function of the object.
        operand->variant.symbol = instance;
        operand->has_template_args = 0;
        operand->template_args = nullptr;
        return TRUE;
    }
    // The specialization is what the name refers to now.
    cancel_references(saved.references);
    a_ref_entry* references = ref_entry(instance, saved.position);
    // Only a member function that has a this class needs an object. One without it takes the same
    // path as an ordinary routine.
    if (instance->kind == sk_member_function && type->variant.routine.extra_info->this_class) {
        make_unbound_member_operand(instance, saved.is_qualified_name, references, operand);
        // An operand that was already an rvalue stood for a pointer and not for the function
        // itself, so the rebuilt operand is converted to the matching pointer.
        if (saved.value_kind == vk_rvalue)
            unbound_member_to_pointer_to_member(operand);
    } else {
        make_function_designator_operand(instance, saved.is_qualified_name, saved.position,
                                         references, operand);
        if (saved.value_kind == vk_rvalue)
            conv_function_designator_to_ptr_to_function(operand, FALSE);
    }
    // The makers take some positions from the current state of the scanner, which may be past this
    // name by now. The saved ones put the operand back over its own source text.
    operand->position = saved.position;
    operand->end_position = saved.end_position;
    operand->name_position = saved.name_position;
    return TRUE;
}

// Leaves every other kind of operand alone. After the message the operand becomes an error
// operand, which later steps pass over without a second report.
void report_unresolved_overloaded_function(an_operand* operand) {
    if (operand->kind != ok_overloaded_function)
        return;
    error_at_sym(299, &operand->position, operand->variant.symbol);
    set_operand_to_error(operand);
}

void make_constant_symbol_operand(a_symbol* symbol, an_operand* operand) {
    fe_assert(symbol->kind == sk_constant);
    a_constant constant;
    // The copy is needed because the reference case below changes the type, and the symbol's own
    // constant must stay unchanged for its other uses.
    copy_constant(symbol->variant.constant, &constant);
    a_type* type = skip_typerefs(constant.type);
    // A constant of reference type holds the address of what it is bound to. For int& the constant
    // is retyped as int*, while the operand gets the type int and is an lvalue, the usual form of
    // an lvalue operand.
    if (type->kind == tk_pointer && type->variant.pointer.is_reference) {
        a_type* referenced = type->variant.pointer.type;
        constant.type = make_pointer_type(referenced);
        // A known address, or any constant inside a constant expression, stays a constant operand.
        // Otherwise the constant goes into a node whose flag says that its value is an address.
        if (constant_expression_context() || constant.kind == ck_address) {
            make_constant_operand(&constant, operand);
        } else {
            an_expr_node* node = make_constant_node(&constant);
            node->flags |= enf_yields_address;
            make_expression_operand(node, constant.type, operand);
        }
        // Both makers were given the pointer type, so the type and the value kind of the object
        // are set after them.
        operand->type = referenced;
        operand->value_kind = is_routine_type(referenced) ? vk_function : vk_lvalue;
        return;
    }
    make_constant_operand(&constant, operand);
    if (in_template_definition_context() && constant.kind == ck_template_param &&
        constant.variant.template_param.kind == 3)
        operand->value_kind = vk_function;
}

void make_dependent_function_operand(a_symbol* symbol, a_boolean with_args,
                                     a_template_arg* template_args, a_boolean qualified,
                                     an_operand* operand) {
    fe_assert(in_template_declaration_context());
    // The function is not chosen yet. A constant symbol stands for the name until an instance
    // resolves it.
    a_symbol* reference = dependent_function_reference_symbol(symbol, qualified);
    fe_assert(reference->kind == sk_constant);
    if (!with_args) {
        make_constant_symbol_operand(reference, operand);
        return;
    }
    // "f<T>": the reference with its explicit arguments, which each
    // instance resolves with its own.
    convert_template_arg_operands(template_args);
    // Kind 13 ties two things together: the constant that stands for the name, and the explicit
    // argument list. The list is held by pointer and not copied, so it must stay alive with the
    // constant.
    a_constant constant;
    clear_constant(&constant, ck_template_param);
    set_template_param_constant_kind(&constant, 13);
    constant.variant.template_param.operand_1.constant = reference->variant.constant;
    constant.variant.template_param.operand_2.template_args = template_args;
    // The type of the chosen function is not known before instantiation, so the placeholder type
    // stands in for it.
    constant.type = placeholder_template_param_type;
    make_constant_operand(&constant, operand);
    // template_value_conversion treats this kind like an lvalue, so the operand can be kept as a
    // designator or turned into a value.
    operand->value_kind = vk_function;
}

void convert_template_arg_operands(a_template_arg* list) {
    // Value arguments are kept as constants when they are scanned; a type
    // argument names its type without typedef layers.
    for (a_template_arg* arg = list; arg != nullptr; arg = arg->next) {
        // The list is changed in place, so the caller's own list carries the stripped types. An
        // empty list is left as it is.
        if (arg->kind == tak_type && arg->variant.type != nullptr)
            arg->variant.type = skip_typerefs(arg->variant.type);
    }
}

// Turns a template parameter constant of kind 2 from a value into an lvalue: a constant of kind 5
// that refers to the original one. Any other operand is returned unchanged and without a message.
void make_template_parameter_lvalue(an_operand* operand) {
    if (operand->kind != ok_constant || operand->value_kind != vk_rvalue)
        return;
    a_constant* constant = &operand->variant.constant;
    if (constant->kind != ck_template_param || constant->variant.template_param.kind != 2)
        return;
    // The copy must be made before clear_constant, which wipes the operand's constant in place.
    a_constant* shared = alloc_shareable_constant(constant);
    a_type* type = operand->type;
    clear_constant(constant, ck_template_param);
    set_template_param_constant_kind(constant, 5);
    constant->variant.template_param.operand_1.constant = shared;
    // The constant gets the pointer type, while the operand keeps the type of the object, as for
    // other lvalue operands.
    constant->type = make_pointer_type(type);
    operand->value_kind = vk_lvalue;
}

// Returns the value that may replace a use of the variable, or null when the variable has to be
// read. In C the answer is null throughout, since a const variable there is not a constant
// expression.
a_constant* const_variable_constant(a_variable* variable) {
    if (language_dialect != ld_cplusplus)
        return nullptr;
    a_type* type = variable->type;
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, FALSE);
    a_boolean dependent = is_template_param_type(type);
    a_boolean is_const = qualifiers_include_any(qualifiers, tq_const);
    // A volatile variable must be read at each use, even when it is also const and has a known
    // initializer.
    if (qualifiers_include_any(qualifiers, tq_volatile))
        return nullptr;
    a_boolean required = expr_stack_top != nullptr && expr_stack_top->constant_required;
    // With const int n = 4 the value may always be used; with const double d = 1.5 only where a
    // constant is required. A variable whose type is a template parameter passes without being
    // const, because its real type is known only in an instance.
    if (!dependent && !(is_const && (required || is_integral_type(type))))
        return nullptr;
    void** slot = nullptr;
    uint8_t init_kind = local_static_init_info(variable, nullptr, &slot);
    a_constant* constant = nullptr;
    // The slot's meaning depends on the kind: for 1 it holds the constant, for 2 a dynamic
    // initialization. Any other kind leaves the result null.
    if (init_kind == 1) {
        constant = static_cast<a_constant*>(*slot);
    } else if (init_kind == 2) {
        // An initialization recorded as dynamic may still be a plain constant, either directly or
        // wrapped in a constant node. Both forms count as a known value.
        a_dynamic_init* init = static_cast<a_dynamic_init*>(*slot);
        if (init != nullptr && init->kind == dik_constant)
            constant = init->operand.constant;
        else if (init != nullptr && init->kind == dik_expression && init->operand.expr != nullptr &&
                 init->operand.expr->kind == enk_constant)
            constant = init->operand.expr->variant.constant;
    }
    // Aggregates and addresses are excluded even when known, so a caller gets only a value that
    // can stand alone in place of the variable.
    if (constant == nullptr || constant->kind == ck_aggregate || constant->kind == ck_address)
        return nullptr;
    return constant;
}

a_constant* node_const_variable_constant(an_expr_node* node, a_variable** variable_out) {
    a_variable* variable = nullptr;
    if (node->kind == enk_variable_address)
        variable = node->variant.variable;
    else if (node->kind == enk_constant)
        address_constant_target_variable(node->variant.constant, &variable);
    // The variable is handed back even when it has no usable value. It is null when the node does
    // not designate a variable, so a caller can tell the two cases apart.
    if (variable_out != nullptr)
        *variable_out = variable;
    return variable != nullptr ? const_variable_constant(variable) : nullptr;
}

a_constant* operand_const_variable_constant(an_operand* operand) {
    a_variable* variable = operand_designated_variable(operand);
    return variable != nullptr ? const_variable_constant(variable) : nullptr;
}

void make_const_variable_value_operand(a_constant* constant, an_operand* operand) {
    // IL at file scope must not point to a constant that belongs to another region, such as a
    // function's. Such a constant is copied first.
    if (curr_il_region == file_scope_region && !in_file_scope_region(constant))
        constant = copy_constant_tree(constant, nullptr, 0);
    make_constant_operand(constant, operand);
}
