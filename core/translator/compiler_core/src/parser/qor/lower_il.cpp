// The lowering driver and the state the lowering files share: the entry that
// lowers a scope, lowering contexts, insert locations, and the temporaries
// and small constructors that generated code is built from.

#include "parser/qor/lower_il.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/error.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_expr.h"
#include "parser/qor/lower_il_ptrmem.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>

// State shared by the lowering files, with a null routine scope meaning that no routine is being
// lowered. make_temp_in_scope and make_context_temp test it: while it is null, the temporaries
// they make are static. lower_cplusplus_scope saves and restores it, so lowering one scope from
// within another leaves the outer scope's value intact.
a_scope* curr_lowered_routine_scope = nullptr;
a_boolean lowering_at_file_scope = FALSE;
// Position given to what lowering generates: hidden parameters and temporaries take its start, and
// insert_positioned_expr_statement falls back to its start and end when the insert location asks
// for nothing else.
a_source_range lowering_position = null_source_range;
// While this is FALSE, clean_ucn_name returns at once, so units without such identifiers don't pay
// for a scan of their names.
a_boolean identifier_ucn_seen = FALSE;
a_boolean lowering_declarations_active = FALSE;
// Innermost entry of a stack linked through the enclosing field. The records belong to the callers
// of push_lowering_context, so each must stay alive until its matching pop.
a_lowering_context* curr_context = nullptr;

namespace {

// Records of temporaries given back by popped contexts.
a_temp_var_entry* temp_entry_free_list = nullptr;

[[noreturn]] void lowering_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Takes a record from the free list when there is one and allocates only otherwise. Both fields
// are set again here because a recycled record still holds its old link and variable.
a_temp_var_entry* new_temp_entry(a_variable* variable) {
    a_temp_var_entry* entry = temp_entry_free_list;
    if (entry != nullptr)
        temp_entry_free_list = entry->next;
    else
        entry = static_cast<a_temp_var_entry*>(alloc_in_region(0, sizeof(a_temp_var_entry)));
    entry->next = nullptr;
    entry->variable = variable;
    return entry;
}

// Moves the records one by one to the front of the free list. The next pointer is read before it
// is overwritten, or the rest of the list would be lost. Only the records are recycled: the
// variables they name stay linked in their scopes.
void free_temp_entries(a_temp_var_entry* list) {
    while (list != nullptr) {
        a_temp_var_entry* next = list->next;
        list->next = temp_entry_free_list;
        temp_entry_free_list = list;
        list = next;
    }
}

// Lets callers skip routine types that need no change. A null supplement or a C unit gives FALSE,
// so callers may ask before they have checked the supplement themselves.
a_boolean any_param_passed_by_address(const a_routine_type_supplement* info) {
    if (info == nullptr || language_dialect != ld_cplusplus)
        return FALSE;
    for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next)
        if (class_passed_by_address(p->type))
            return TRUE;
    return FALSE;
}

// The declared parameters of a lowered routine type: copies, as the parser
// still reads the declared ones; a class passed by address becomes a
// pointer to it.
a_param_type* lowered_declared_params(a_param_type* declared) {
    // The tail pointer keeps the copies in declared order without a special case for the first
    // one. An empty declared list gives null.
    a_param_type* first = nullptr;
    a_param_type** tail = &first;
    for (a_param_type* p = declared; p != nullptr; p = p->next) {
        a_param_type* copy = alloc_param_type(p->type);
        *copy = *p;
        copy->next = nullptr;
        if (class_passed_by_address(p->type)) {
            a_type* qualified = p->type;
            // The parameter's own qualifiers move to the class pointed to, and the copy's are
            // cleared below: a const T parameter becomes a pointer to const T, not a const
            // pointer. The default argument is dropped because it was written for the class, not
            // for a pointer.
            if (!qualifiers_are_empty(p->qualifiers))
                qualified = make_qualified_type(qualified, p->qualifiers);
            copy->type = by_address_param_pointer_type(qualified);
            copy->qualifiers = 0;
            copy->default_arg = nullptr;
            copy->flags |= pf_adjusted_by_lowering | pf_passed_by_address;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return first;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry and queries

a_boolean class_passed_by_address(a_type* param_type) {
    // An incomplete class gives FALSE, since its destructor and copy behaviour aren't known yet.
    // The answer for the same type can therefore change once the class is completed.
    if (language_dialect != ld_cplusplus || param_type == nullptr)
        return FALSE;
    a_type* type = skip_typerefs(param_type);
    if (!is_class_kind_type(type) || is_incomplete_type(type))
        return FALSE;
    a_class_symbol_supplement* info = class_symbol_supplement(type);
    if (info == nullptr)
        return FALSE;
    // Either condition is enough: a class with a destructor goes by address even if its copy is
    // bitwise, and so does one without a destructor whose copy isn't bitwise.
    return info->destructor != nullptr || !class_copies_bitwise(type);
}

a_type* by_address_param_pointer_type(a_type* param_type) {
    return vyr_temp_memory_pointer_type(param_type, nullptr);
}

namespace {

// The address of the object a lowered class argument designates: a
// variable, an indirection, the last operand of a comma; any other value
// is first stored into a temporary.
an_expr_node* argument_object_address(an_expr_node* arg) {
    if (arg->kind == enk_variable)
        return make_address_of_variable_node(arg->variant.variable);
    // The address of an indirection is its operand, so for *p the result is p itself and no new
    // node is needed.
    if (arg->kind == enk_operation && arg->variant.operation.op == eok_indirect)
        return arg->variant.operation.operands;
    if (arg->kind == enk_operation && arg->variant.operation.op == eok_comma) {
        // The second operand is read before the link is cut, as the first operand's next field is
        // the only way to it. The recursion then turns (a, b) into (a, &b), and (a, (b, c)) into
        // (a, (b, &c)), keeping the order of evaluation.
        an_expr_node* first = arg->variant.operation.operands;
        an_expr_node* second = first->next;
        first->next = nullptr;
        second->next = nullptr;
        return make_comma_node(first, argument_object_address(second));
    }
    // A plain value has no address, so the result is a comma that stores it and then yields the
    // temporary's address. The type is unqualified because a const temporary could not be the
    // target of the assignment.
    a_variable* temp = make_context_temp(unqualified_type(arg->type));
    return make_comma_node(make_assignment_to_variable(temp, arg),
                           make_address_of_variable_node(temp));
}

} // namespace

// Rewrites the argument list in place. It accepts either the declared or the lowered routine type:
// in the lowered one the class parameters are already pointers, for which class_passed_by_address
// gives FALSE, so nothing is converted.
void pass_arguments_by_address(a_type* routine_type, an_expr_node** first_arg) {
    a_type* type = skip_typerefs(routine_type);
    if (type->kind != tk_routine)
        return;
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    if (!any_param_passed_by_address(info))
        return;
    an_expr_node** link = first_arg;
    // Parameters and arguments advance together and the walk ends with the shorter list. Arguments
    // beyond the declared parameters, as for an ellipsis, are left alone.
    for (a_param_type* p = info->param_type_list; p != nullptr && *link != nullptr; p = p->next) {
        an_expr_node* arg = *link;
        // An argument that is already a pointer has been converted before, so running this twice
        // over the same call doesn't take the address of an address.
        if (class_passed_by_address(p->type) && !is_pointer_type(arg->type)) {
            a_type* qualified = p->type;
            if (!qualifiers_are_empty(p->qualifiers))
                qualified = make_qualified_type(qualified, p->qualifiers);
            a_type* pointer = by_address_param_pointer_type(qualified);
            // The link is saved and cut first because argument_object_address may make the
            // argument an operand of a new comma or assignment, where its next field has another
            // meaning. The saved link is put on the replacement node afterwards.
            an_expr_node* next = arg->next;
            arg->next = nullptr;
            an_expr_node* address = argument_object_address(arg);
            if (!identical_types(address->type, pointer))
                address = make_implicit_cast_node(address, pointer);
            address->next = next;
            *link = address;
            // The walk must go on from the replacement, which now holds the link to the next
            // argument; the old node may sit inside it.
            arg = address;
        }
        link = &arg->next;
    }
}

void add_destructor_flags_argument(an_expr_node* call) {
    an_expr_operator_kind op = call->variant.operation.op;
    if (language_dialect != ld_cplusplus || (op != 129 && op != 130))
        return;
    // Only a call whose callee is a plain routine address can be handled, since the routine itself
    // is needed to see that it is a destructor.
    an_expr_node* callee = call->variant.operation.operands;
    if (callee == nullptr || callee->kind != enk_routine_address)
        return;
    a_routine* routine = callee->variant.routine;
    an_expr_node* object = callee->next;
    // The object must be the sole argument. This also keeps a call that already carries its flags
    // from getting a second flags argument.
    if (routine->special_kind != sfk_destructor || object == nullptr || object->next != nullptr ||
        !lowered_destructor_takes_flags(routine->type))
        return;
    // A destructor called by name destroys the complete object.
    object->next = make_integer_constant_node(2, ik_int);
}

void pass_class_arguments_by_address(an_expr_node* call) {
    // Calls: direct, virtual, through a pointer to member function.
    an_expr_operator_kind op = call->variant.operation.op;
    if (language_dialect != ld_cplusplus || op < 129 || op > 131)
        return;
    an_expr_node* callee = call->variant.operation.operands;
    if (callee == nullptr)
        return;
    // The routine type is reached through one level at most: the callee may have the routine type
    // itself, a pointer to it, or a pointer to member whose member type is the routine.
    a_type* type = skip_typerefs(callee->type);
    if (type->kind == tk_pointer)
        type = skip_typerefs(type_pointed_to(type));
    else if (type->kind == tk_ptr_to_member)
        type = skip_typerefs(type->variant.ptr_to_member.type);
    if (type->kind != tk_routine)
        return;
    // The object of a member call comes before the declared arguments.
    an_expr_node* before = callee;
    // The variable before ends on the node in front of the first declared argument. In a call
    // p->f(x) the operands are callee, object, x, so it moves from the callee to the object and x
    // is matched with the first parameter.
    if (type->variant.routine.extra_info->this_class != nullptr && before->next != nullptr)
        before = before->next;
    pass_arguments_by_address(type, &before->next);
    // The arguments an ellipsis takes: a pointer to data member gets its
    // integer's promotion.
    an_expr_node* arg = before->next;
    // Steps over one argument for each declared parameter. With two parameters and four arguments,
    // the loop below sees the third and the fourth; with none left over it does nothing.
    for (a_param_type* p = type->variant.routine.extra_info->param_type_list;
         p != nullptr && arg != nullptr; p = p->next)
        arg = arg->next;
    for (; arg != nullptr; arg = arg->next)
        do_ptr_to_data_member_arg_promotion_on_node(arg);
}

a_type* lower_routine_type(a_type* routine_type) {
    // The parser keeps reading the type as declared while later routines are
    // parsed, so the back half's form is a copy: a member function gets its
    // this parameter first; a class result becomes a pointer to the object
    // the caller provides, in front of the declared parameters, and the
    // routine returns void.
    a_type* type = skip_typerefs(routine_type);
    if (type->kind != tk_routine)
        return routine_type;
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    a_boolean member = info != nullptr && info->this_class != nullptr;
    a_boolean through_pointer = routine_returns_class_through_pointer(routine_type);
    a_boolean by_address = any_param_passed_by_address(info);
    // A type that needs none of the changes is returned as it came, typedefs included. Callers
    // therefore can't assume that the result is a separate copy they may modify.
    if (!member && !through_pointer && !by_address)
        return routine_type;
    // The result is cached on the supplement, so lowering the same type again gives the same node
    // and its parameter list is built once.
    if (info->lowered_form != nullptr)
        return info->lowered_form;
    a_memory_region saved = no_region;
    // The cached copy hangs off a type that can outlive the routine being lowered, so it is
    // allocated in the file scope's region and not in the routine's. The saved region must be made
    // current again before returning.
    switch_to_file_scope_region(&saved);
    a_type* lowered = alloc_type(tk_routine);
    a_routine_type_supplement* lowered_info = lowered->variant.routine.extra_info;
    *lowered_info = *info;
    // The copy is its own lowered form: lowering it again (a call's callee
    // already has the lowered type) must not add a second this.
    lowered_info->lowered_form = lowered;
    if (by_address)
        lowered_info->param_type_list = lowered_declared_params(info->param_type_list);
    lowered->variant.routine.return_type = type->variant.routine.return_type;
    // Parameters are added at the front, so the steps run from the innermost to the outermost:
    // result pointer, then destructor flags or virtual base pointers, then this. A member function
    // T f(int) ends up as void f(this, T*, int). Changing the order here requires the same change
    // in the code that adds the parameter variables.
    if (through_pointer) {
        lowered->variant.routine.return_type = get_void_type();
        a_type* result_type = unqualified_type(type->variant.routine.return_type);
        a_param_type* result = alloc_param_type(make_pointer_type(result_type));
        result->flags |= pf_added_by_lowering;
        result->next = lowered_info->param_type_list;
        lowered_info->param_type_list = result;
    }
    a_boolean virtual_bases = member && virtual_base_count(info->this_class) != 0;
    if (member && (info->flags3 & rtf3_destructor) &&
        (virtual_bases ||
         (info->assoc_routine != nullptr && (info->assoc_routine->flags1 & rf1_virtual)))) {
        // A virtual destructor, or one of a class with virtual bases, takes
        // the flags that say what else to do (2: a complete object, whose
        // virtual bases go too), right after this.
        a_param_type* flags = alloc_param_type(get_integer_type(ik_int));
        flags->flags |= pf_added_by_lowering;
        flags->next = lowered_info->param_type_list;
        lowered_info->param_type_list = flags;
    }
    if (virtual_bases && (info->flags3 & rtf3_constructor)) {
        // A constructor of a class with virtual bases is given a pointer to
        // each of them, in base-list order, right after this: null when it
        // builds a complete object.
        std::vector<a_type*> bases = virtual_base_pointer_types(info->this_class);
        // Walked backwards because each pointer is put at the front. For virtual bases A and B, B
        // goes in first and A before it, which leaves A, B in the list and, once this is added,
        // this, A, B.
        for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
            a_param_type* pointer = alloc_param_type(*it);
            pointer->flags |= pf_added_by_lowering;
            pointer->next = lowered_info->param_type_list;
            lowered_info->param_type_list = pointer;
        }
    }
    // Added last so that it comes first. The pf_this_parameter flag is how result_pointer_param
    // and this_param_of_lowered_routine_type recognize it later, and pf_added_by_lowering lets
    // first_declared_parameter skip it.
    if (member) {
        a_type* this_type = this_param_type_for_routine_type(type);
        a_param_type* this_param = alloc_param_type(make_qualified_type(this_type, tq_const));
        this_param->flags |= pf_added_by_lowering | pf_this_parameter;
        this_param->next = lowered_info->param_type_list;
        lowered_info->param_type_list = this_param;
        // A constructor returns the object it built (this).
        if (info->flags3 & rtf3_constructor)
            lowered->variant.routine.return_type =
                make_reference_type(type_pointed_to(skip_typerefs(this_type)));
    }
    // Done after the return type and the parameters have their final form and while the file
    // scope's region is still current.
    set_type_size(lowered);
    switch_back_to_region(saved);
    info->lowered_form = lowered;
    return lowered;
}

// Finds the hidden result pointer by position, using the order lower_routine_type builds. The
// argument must be the lowered type of a routine that returns its class through a pointer;
// otherwise no added parameter is found at that place and this ends in an internal error.
a_param_type* result_pointer_param(a_type* lowered_type) {
    a_type* type = skip_typerefs(lowered_type);
    a_param_type* p = type->variant.routine.extra_info->param_type_list;
    if (p != nullptr && (p->flags & pf_this_parameter)) {
        // Past this and what a constructor or destructor takes after it.
        a_routine_type_supplement* info = type->variant.routine.extra_info;
        p = p->next;
        int skipped = 0;
        if (info->flags3 & rtf3_constructor)
            skipped = virtual_base_count(info->this_class);
        else if ((info->flags3 & rtf3_destructor) && lowered_destructor_takes_flags(type))
            skipped = 1;
        for (; skipped > 0 && p != nullptr; --skipped)
            p = p->next;
    }
    if (p != nullptr && (p->flags & pf_added_by_lowering))
        return p;
    internal_error("result_pointer_param: no result pointer");
}

// Parameters whose type retype_by_address_params changed from a class to a pointer. It describes
// one routine at a time, because each call clears it first.
std::vector<a_variable*> by_address_params;

void retype_by_address_params(a_scope* scope) {
    by_address_params.clear();
    for (a_variable* v = scope->function.parameters; v != nullptr; v = v->next) {
        // Hidden parameters already have their lowered type and are skipped. The declared ones are
        // changed in place, so expressions that name the variable now see a pointer and need an
        // indirection; is_by_address_param tells which ones.
        if ((v->flags2 & vf2_compiler_generated) || !class_passed_by_address(v->type))
            continue;
        v->type = by_address_param_pointer_type(v->type);
        by_address_params.push_back(v);
    }
}

a_boolean is_by_address_param(a_variable* variable) {
    for (a_variable* v : by_address_params)
        if (v == variable)
            return TRUE;
    return FALSE;
}

// These two describe the routine whose parameters were last set up by
// add_return_value_pointer_param. Both are null for a routine that doesn't return a class through
// a pointer.
a_variable* return_value_pointer_param = nullptr;
a_variable* named_return_value_variable = nullptr;

// Makes the variable but doesn't link it: the caller puts it in the scope's parameter list at the
// place that matches the lowered type. The compiler-generated flag keeps retype_by_address_params
// from changing it.
a_variable* make_hidden_parameter_variable(a_type* type) {
    a_variable* variable = alloc_variable(sc_auto);
    variable->type = type;
    variable->flags2 |= vf2_parameter | vf2_compiler_generated;
    variable->source_corresp.position = lowering_position.start;
    set_variable_referenced_flags(variable);
    vyr_check_variable_declaration(variable, FALSE);
    return variable;
}

void add_return_value_pointer_param(a_scope* scope) {
    // Cleared before the early return, so that a routine without a result pointer doesn't see the
    // values of the routine set up before it.
    return_value_pointer_param = nullptr;
    named_return_value_variable = nullptr;
    a_routine* routine = scope->assoc.assoc_routine;
    if (routine == nullptr || !routine_returns_class_through_pointer(routine->type))
        return;
    a_type* lowered = lower_routine_type(routine->type);
    a_variable* result = make_hidden_parameter_variable(result_pointer_param(lowered)->type);
    // Behind this, when the routine has one.
    a_variable* this_param = scope->function.variable_1;
    // Relies on this already being the head of the parameter list, which lower_il_for_scope sees
    // to. The list then reads this, result, declared parameters, as in the lowered type; without a
    // this the result pointer is the head.
    if (this_param != nullptr && scope->function.parameters == this_param) {
        result->next = this_param->next;
        this_param->next = result;
    } else {
        result->next = scope->function.parameters;
        scope->function.parameters = result;
    }
    return_value_pointer_param = result;
    named_return_value_variable = scope->function.named_return_value;
}

// Reads the answer off the lowered type, so the rule for when flags are needed stays in
// lower_routine_type alone. A second added parameter that isn't this can only be the flags, as a
// destructor has no declared parameters.
a_boolean lowered_destructor_takes_flags(a_type* routine_type) {
    a_type* type = skip_typerefs(routine_type);
    if (type->kind != tk_routine || !(type->variant.routine.extra_info->flags3 & rtf3_destructor))
        return FALSE;
    a_param_type* this_param =
        lower_routine_type(routine_type)->variant.routine.extra_info->param_type_list;
    a_param_type* next = this_param != nullptr ? this_param->next : nullptr;
    return next != nullptr && (next->flags & pf_added_by_lowering) &&
           !(next->flags & pf_this_parameter);
}

// Gives one pointer type for each virtual entry of the base list, in list order. The parameters of
// the lowered type and the variables of add_ctor_vbase_params both come from this list, which
// keeps them in step.
std::vector<a_type*> virtual_base_pointer_types(a_type* class_type) {
    std::vector<a_type*> types;
    a_type* type = skip_typerefs(class_type);
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    // Prelowering is run with lowering_in_progress set, whatever it was before, and the old value
    // is put back so that a caller outside the lowering isn't affected.
    a_boolean saved_in_progress = lowering_in_progress;
    lowering_in_progress = TRUE;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!(b->flags & bcf_virtual))
            continue;
        prelower_class_type(b->type);
        types.push_back(make_pointer_type(subobject_type_of(b->type)));
    }
    lowering_in_progress = saved_in_progress;
    return types;
}

void add_ctor_vbase_params(a_scope* scope) {
    a_routine* routine = scope->assoc.assoc_routine;
    a_variable* this_param = scope->function.variable_1;
    if (routine == nullptr || routine->special_kind != sfk_constructor || this_param == nullptr)
        return;
    a_type* type = skip_typerefs(routine->type);
    a_type* class_type = type->variant.routine.extra_info->this_class;
    if (class_type == nullptr || virtual_base_count(class_type) == 0)
        return;
    // Each variable is linked behind the one before it, so the order is kept: for virtual bases A
    // and B the list becomes this, A's pointer, B's pointer, then the rest.
    a_variable* last = this_param;
    for (a_type* pointer : virtual_base_pointer_types(class_type)) {
        a_variable* parameter = make_hidden_parameter_variable(pointer);
        parameter->next = last->next;
        last->next = parameter;
        last = parameter;
    }
}

a_variable* implicit_virtual_base_parameter(a_type* class_type, a_type* virtual_base,
                                            a_variable* first_parameter) {
    a_type* type = skip_typerefs(class_type);
    a_type* base = skip_typerefs(virtual_base);
    // Bases and parameters are walked in step, but the parameter advances only past a virtual
    // base. With bases X (not virtual), V1 and V2, asking for V2 skips X, moves past V1's
    // parameter and returns the second one. The caller must pass the first virtual base parameter,
    // not this.
    a_variable* parameter = first_parameter;
    for (a_base_class* b = type->variant.class_struct_union.extra_info->base_classes; b != nullptr;
         b = b->next) {
        if (!(b->flags & bcf_virtual))
            continue;
        if (parameter == nullptr)
            break;
        if (same_type_entry(skip_typerefs(b->type), base)) {
            // Checks that the parameter found really points to the wanted class, so a mismatch
            // between the base list and the parameter list stops here instead of giving wrong
            // code.
            a_type* pointed = class_of_subobject_type(type_pointed_to(parameter->type));
            if (!same_type_entry(pointed, base))
                internal_error("implicit_virtual_base_parameter: param type not correct");
            return parameter;
        }
        parameter = parameter->next;
    }
    internal_error("implicit_virtual_base_parameter: virtual base class not found");
}

void add_dtor_flag_param(a_scope* scope) {
    a_routine* routine = scope->assoc.assoc_routine;
    a_variable* this_param = scope->function.variable_1;
    if (routine == nullptr || routine->special_kind != sfk_destructor || this_param == nullptr ||
        !lowered_destructor_takes_flags(routine->type))
        return;
    // The flags variable goes directly behind this, the same place lower_routine_type gives its
    // parameter.
    a_variable* flags = make_hidden_parameter_variable(get_integer_type(ik_int));
    flags->next = this_param->next;
    this_param->next = flags;
}

// Skips the parameters lowering put in front. In a type that isn't lowered there are none, so the
// first parameter is returned, and callers needn't know which form they hold. The result is null
// when nothing was declared.
a_param_type* first_declared_parameter(a_type* routine_type) {
    a_type* type = skip_typerefs(routine_type);
    a_param_type* p = type->variant.routine.extra_info->param_type_list;
    while (p != nullptr && (p->flags & pf_added_by_lowering))
        p = p->next;
    return p;
}

a_param_type* first_declared_param_of_routine(a_routine* routine) {
    return first_declared_parameter(routine->type);
}

// For use on lowered types only: a member function's declared type has no this in its parameter
// list and fails the assertion.
a_param_type* this_param_of_lowered_routine_type(a_type* routine_type) {
    a_type* type = skip_typerefs(routine_type);
    a_param_type* first = type->variant.routine.extra_info->param_type_list;
    if (type->variant.routine.extra_info->this_class == nullptr || first == nullptr ||
        !(first->flags & pf_this_parameter))
        lowering_assertion("this_param_of_lowered_routine_type:", "not a lowered member type");
    return first;
}

void lower_il_one_time_init() {
    lowering_in_progress = FALSE;
    lower_init_one_time_init();
    lower_lifetime_one_time_init();
    lower_eh_one_time_init();
    lower_il_expr_one_time_init();
    lower_ptrmem_one_time_init();
    lower_vtbl_one_time_init();
}

void lower_il_reset() {
    // The list head is dropped without walking it, so new_temp_entry allocates afresh until
    // contexts give records back again.
    temp_entry_free_list = nullptr;
    lowering_position = null_source_range;
}

void lower_il_init_for_trans_unit() {
    lowering_at_file_scope = FALSE;
    curr_context = nullptr;
    curr_lowered_routine_scope = nullptr;
    identifier_ucn_seen = FALSE;
    return_value_pointer_param = nullptr;
    named_return_value_variable = nullptr;
    lower_init_init_for_trans_unit();
    lower_lifetime_init_for_trans_unit();
    lower_vtbl_init_for_trans_unit();
    lower_ptrmem_init_for_trans_unit();
    lower_eh_init_for_trans_unit();
    lower_il_expr_init_for_trans_unit();
}

a_boolean il_lowering_enabled() {
    // C++ units, and C units under the "only_C_mode" language pragma, get
    // the full lowering; other C units the C walk. A unit with errors is not
    // lowered at all.
    return (language_dialect == ld_cplusplus || only_c_mode) && front_end_error_count == 0;
}

void lower_dynamic_init_if_enabled(a_constant* constant) {
    // In C the full lowering is never enabled; the C walk resolves the
    // designators of the initializers it lowers (the parser's calls come
    // before lowering and leave the constants as written).
    if (constant == nullptr || constant->kind != ck_aggregate || !lowering_in_progress ||
        front_end_error_count != 0)
        return;
    normalize_aggregate_constant(constant, nullptr);
}

namespace {

// The classes of a types list, and those of their member scopes, are
// prelowered: the bridge sees their bases as fields.
void prelower_classes_of_list(a_type* types) {
    a_boolean saved_in_progress = lowering_in_progress;
    lowering_in_progress = TRUE;
    // A work list instead of recursion: the member types of each class are pushed as a further
    // list, so nested classes of any depth are reached. Incomplete and template-dependent classes
    // are passed over together with their members, as they have no layout to prelower.
    std::vector<a_type*> lists{types};
    while (!lists.empty()) {
        a_type* first = lists.back();
        lists.pop_back();
        for (a_type* type = first; type != nullptr; type = type->next) {
            if (!is_class_kind_type(type) || (type->flags & tf_incomplete) ||
                (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
                continue;
            prelower_class_type(type);
            a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
            if (extra != nullptr && extra->assoc_scope != nullptr &&
                extra->assoc_scope->types != nullptr)
                lists.push_back(extra->assoc_scope->types);
        }
    }
    lowering_in_progress = saved_in_progress;
}

// The full lowering of a scope: its entities, statements and expressions,
// then the promotion of the types and members of its classes and
// namespaces into C scopes.
void lower_cplusplus_scope(a_memory_region region, a_scope* scope) {
    // These three values are restored at the end because lowering may start on one scope while
    // another is still being worked on.
    a_scope* saved_routine_scope = curr_lowered_routine_scope;
    an_object_lifetime* saved_lifetime = curr_object_lifetime;
    a_boolean saved_declarations_active = lowering_declarations_active;
    lowering_declarations_active = TRUE;
    if (scope->kind == sck_function) {
        name_shared_local_statics(scope);
        // A member function reaches the bases of its class.
        a_routine* routine = scope->assoc.assoc_routine;
        if (routine != nullptr && (routine->source_corresp.flags2 & scf2_class_member)) {
            a_boolean saved_in_progress = lowering_in_progress;
            lowering_in_progress = TRUE;
            prelower_class_type(routine->source_corresp.parent.class_type);
            lowering_in_progress = saved_in_progress;
        }
    }
    {
        // The tables come first: their thunks are routines of the scope.
        a_boolean saved_in_progress = lowering_in_progress;
        // The flag is set around each step that runs outside lower_c99_region, and each time the
        // former value is restored instead of FALSE, which keeps nested use correct.
        lowering_in_progress = TRUE;
        define_virtual_function_tables_in_scope(scope);
        lowering_in_progress = saved_in_progress;
    }
    lower_c99_region(region, scope);
    if (scope->kind == sck_file) {
        a_boolean saved_in_progress = lowering_in_progress;
        lowering_in_progress = TRUE;
        lower_file_scope_dynamic_inits();
        lowering_in_progress = saved_in_progress;
    }
    prelower_classes_of_list(scope->types);
    promote_nested_type_lists(scope);
    if (scope->kind == sck_file) {
        do_all_namespace_member_promotion();
        // The list is walked a second time because promoting namespace members can add classes to
        // the file scope that the first walk didn't see.
        prelower_classes_of_list(scope->types);
    }
    lowering_declarations_active = saved_declarations_active;
    curr_object_lifetime = saved_lifetime;
    curr_lowered_routine_scope = saved_routine_scope;
}

} // namespace

void lower_il_for_scope(a_scope* scope) {
    if (scope == nullptr || front_end_error_count != 0)
        return;
    // A scope marked as lowered is left alone. A second pass would add the hidden parameters and
    // the generated code again.
    if (scope->flags & scope_f_lowered)
        return;
    a_memory_region region = file_scope_region;
    // Generated nodes must live as long as the routine's own: a routine with a region of its own
    // gets them there, another function scope uses the current region, and the file scope uses the
    // file scope's region.
    if (scope->kind == sck_function) {
        a_routine* routine = scope->assoc.assoc_routine;
        if (routine != nullptr && (routine->flags2 & rf2_has_own_region))
            region = routine->memory_region;
        else
            region = curr_il_region;
    } else if (scope->kind != sck_file) {
        lowering_assertion("lower_il_for_scope:", "not a function or file scope");
    }
    if (scope->kind == sck_function) {
        // The this parameter of a member function is its first parameter.
        a_variable* this_param = scope->function.variable_1;
        // Skipped when this is already the head: linking it in front of itself would make the list
        // circular. The functions that add hidden parameters rely on this order, so it has to be
        // done before the lowering below.
        if (this_param != nullptr && scope->function.parameters != this_param) {
            this_param->next = scope->function.parameters;
            scope->function.parameters = this_param;
        }
    }
    if (il_lowering_enabled())
        lower_cplusplus_scope(region, scope);
    else
        lower_c99_region(region, scope);
}

void lower_scope_object_lifetimes(a_scope* scope) {
    // The descriptors of the scope's recorded destructions go back to their
    // free list once its code is generated.
    if (scope == nullptr)
        return;
    visit_object_lifetime_tree(scope->lifetime, TRUE);
    if (scope->kind == sck_function)
        visit_object_lifetime_tree(scope->function.lifetime, TRUE);
}

// ---------------------------------------------------------------------------
// Lowering contexts

void push_lowering_context(a_lowering_context* context, a_scope* scope,
                           an_object_lifetime* lifetime) {
    // The caller's record may be uninitialized, so it is cleared first; fields not set below must
    // read as null or FALSE.
    std::memset(static_cast<void*>(context), 0, sizeof *context);
    a_lowering_context* enclosing = curr_context;
    context->enclosing = enclosing;
    // A null scope means that of the enclosing context, and stays null when there is none.
    context->scope = scope != nullptr ? scope : enclosing != nullptr ? enclosing->scope : nullptr;
    context->saved_lifetime = curr_object_lifetime;
    // A scope's own lifetime is used only if the caller named the scope. With an inherited scope
    // and no lifetime given, the context shares the enclosing lifetime and leaves
    // curr_object_lifetime as it is.
    if (lifetime == nullptr && scope != nullptr)
        lifetime = scope->lifetime;
    if (lifetime != nullptr) {
        context->lifetime = lifetime;
        context->owns_lifetime = TRUE;
        curr_object_lifetime = lifetime;
    } else if (enclosing != nullptr) {
        context->lifetime = enclosing->lifetime;
    }
    // A nested context on the same scope takes over the temporaries, so it can reuse free ones and
    // continue at the same place in the variable lists. With a different scope it starts empty, as
    // its temporaries must be declared elsewhere.
    if (enclosing != nullptr && enclosing->scope == context->scope) {
        context->free_temps = enclosing->free_temps;
        context->used_temps = enclosing->used_temps;
        context->last_auto_temp = enclosing->last_auto_temp;
        context->last_static_temp = enclosing->last_static_temp;
    }
    curr_context = context;
}

void pop_lowering_context() {
    a_lowering_context* context = curr_context;
    if (context == nullptr)
        lowering_assertion("pop_lowering_context:", "no context");
    if (context->owns_lifetime)
        curr_object_lifetime = context->saved_lifetime;
    a_lowering_context* enclosing = context->enclosing;
    // The list heads were copied at the push and may have changed since, so they are copied back;
    // otherwise the enclosing context would go on with outdated heads. For another scope the
    // records are recycled, while the variables stay declared there.
    if (enclosing != nullptr && enclosing->scope == context->scope) {
        enclosing->free_temps = context->free_temps;
        enclosing->used_temps = context->used_temps;
        enclosing->last_auto_temp = context->last_auto_temp;
        enclosing->last_static_temp = context->last_static_temp;
    } else {
        free_temp_entries(context->free_temps);
        free_temp_entries(context->used_temps);
    }
    curr_context = enclosing;
}

// ---------------------------------------------------------------------------
// Insert locations

namespace {

// Clears every field, so a location record can be used again without carrying over an old target,
// range or position flag.
void reset_location(an_insert_location* location, an_insert_location_kind kind) {
    location->kind = kind;
    location->statement = nullptr;
    location->clause = nullptr;
    location->expr = nullptr;
    location->inserted = 0;
    location->position_flags = 0;
    location->range = null_source_range;
}

// A label statement right after an inserted statement is reached by falling
// through it.
void mark_following_labels_reached(a_statement* statement) {
    if (statement->kind == stmk_label)
        return;
    // Passes over a whole run of labels, since control falls from one into the next. It stops at
    // the first statement that isn't a label.
    for (a_statement* s = statement->next; s != nullptr && s->kind == stmk_label; s = s->next) {
        if (s->variant.label_ref.label != nullptr)
            s->variant.label_ref.label->flags |= lf_reachable;
    }
}

} // namespace

void set_insert_location(a_statement* statement, an_insert_location* location) {
    if (statement == nullptr)
        internal_error("set_insert_location: NULL stmt");
    reset_location(location, ilk_after_statement);
    location->statement = statement;
}

// Code inserted here goes in front of the block's present statements. After the first insertion
// the location turns into an after-statement one, so later code follows in the order of the calls.
void set_block_start_insert_location(a_statement* block, an_insert_location* location) {
    if (block == nullptr)
        internal_error("set_block_start_insert_location: NULL stmt");
    if (block->kind != stmk_block)
        internal_error("set_block_start_insert_location: stmt not block");
    reset_location(location, ilk_block_start);
    location->statement = block;
}

void set_switch_clause_start_insert_location(an_insert_location* location, a_switch_case* clause) {
    if (clause == nullptr)
        internal_error("set_switch_clause_start_insert_location: NULL clause");
    reset_location(location, ilk_switch_clause_start);
    location->clause = clause;
}

void set_before_expr_insert_location(an_expr_node* expr, an_insert_location* location) {
    reset_location(location, ilk_before_expr);
    location->expr = expr;
}

void set_empty_expr_insert_location(an_insert_location* location) {
    reset_location(location, ilk_empty_expr);
}

void insert_expr(an_expr_node* expr, an_insert_location* location) {
    switch (location->kind) {
    case ilk_empty_expr:
        // With nothing there yet, the expression becomes the whole, and the kind changes so that
        // the next one is joined to it by a comma. The caller picks up the result from
        // location->expr.
        location->expr = expr;
        location->kind = ilk_after_expr;
        break;
    case ilk_after_expr:
    case ilk_before_expr: {
        an_expr_node* target = location->expr;
        // The target node is rewritten in place because its parent points to it; its old contents
        // move to a copy that becomes an operand. Inserting e after x gives (x, e) with e's type,
        // and before x gives (e, x) with x's type.
        an_expr_node* old = duplicate_expr_node(target);
        uint8_t kept = target->flags & enf_value_used;
        an_expr_node* first = location->kind == ilk_after_expr ? old : expr;
        an_expr_node* second = location->kind == ilk_after_expr ? expr : old;
        a_type* type = location->kind == ilk_after_expr ? expr->type : old->type;
        if (target->kind != enk_operation)
            set_expr_node_kind(target, enk_operation);
        target->flags = kept;
        target->variant.operation.operation_flags = 0;
        target->variant.operation.byte_1 = 0;
        first->next = second;
        second->next = nullptr;
        set_operator_node(target, eok_comma, type, first);
        // The comma yields what its second operand yields.
        target->flags |= second->flags & enf_yields_address;
        // The next insertion must land between this one and the original expression, so the
        // location moves to the copy. Inserting e1 and then e2 before x gives (e1, (e2, x)), which
        // evaluates them in call order.
        if (location->kind == ilk_before_expr)
            location->expr = old;
        break;
    }
    default:
        internal_error("insert_expr: insert location is not expr insert");
    }
    location->inserted |= 1;
}

void insert_statement(a_statement* statement, an_insert_location* location) {
    switch (location->kind) {
    case ilk_after_statement:
        statement->next = location->statement->next;
        location->statement->next = statement;
        break;
    case ilk_block_start:
        statement->next = location->statement->variant.block.statements;
        location->statement->variant.block.statements = statement;
        break;
    case ilk_switch_clause_start:
        statement->next = clause_statements(location->clause);
        clause_statements(location->clause) = statement;
        break;
    case ilk_empty_list:
        // There is no list to link into: the statement starts one, and the caller finds it in
        // location->statement as long as nothing more is inserted.
        statement->next = nullptr;
        break;
    case ilk_before_expr:
    case ilk_after_expr:
    case ilk_empty_expr:
        // An expression location has no place for a statement, so only the expression is used and
        // the statement node itself is not linked anywhere. The return skips the change to an
        // after-statement location below.
        if (statement->kind != stmk_expression)
            internal_error("insert_statement: cannot insert non-expr statement");
        insert_expr(statement->expr, location);
        return;
    default:
        internal_error("insert_statement: bad insert location kind");
    }
    // The location moves to the new statement, so a series of insertions keeps its order instead
    // of being reversed.
    location->kind = ilk_after_statement;
    location->statement = statement;
    mark_following_labels_reached(statement);
    location->inserted |= 1;
}

a_statement* insert_expr_statement(an_expr_node* expr, an_insert_location* location) {
    // Relies on the expression kinds being the last ones in the enumeration. Null means that no
    // statement was made, and callers that want to set positions must test for it.
    if (location->kind >= ilk_before_expr) {
        insert_expr(expr, location);
        return nullptr;
    }
    a_statement* statement = make_expr_statement(expr);
    statement->flags |= stf_generated;
    insert_statement(statement, location);
    return statement;
}

a_statement* insert_positioned_expr_statement(an_expr_node* expr, an_insert_location* location) {
    // Read before the insertion, which changes the location and puts the new statement at the
    // front of the block; afterwards the former first statement couldn't be found this way.
    a_statement* block_first =
        location->kind == ilk_block_start ? location->statement->variant.block.statements : nullptr;
    a_statement* statement = insert_expr_statement(expr, location);
    if (statement == nullptr)
        return nullptr;
    // The range is used for one statement only. The flags are then switched, so later statements
    // at the same location are marked as having no position of their own instead of repeating the
    // range.
    if (location->position_flags & ilpf_range_valid) {
        statement->position = location->range.start;
        statement->end_position = location->range.end;
        location->position_flags =
            uint8_t((location->position_flags & ~ilpf_range_valid) | ilpf_no_position);
    } else if (location->position_flags & ilpf_no_position) {
        statement->flags |= stf_generated | stf_position_taken;
    } else if ((location->position_flags & ilpf_block_first_position) && block_first != nullptr) {
        // Code at the start of a block takes the position of the block's
        // first statement, which is marked as having given it away.
        statement->position = block_first->position;
        statement->end_position = block_first->end_position;
        statement->header_end_position = block_first->header_end_position;
        block_first->flags |= stf_position_taken;
    } else if (location->position_flags & ilpf_block_first_position) {
        statement->flags |= stf_generated | stf_position_taken;
    } else {
        statement->position = lowering_position.start;
        statement->end_position = lowering_position.end;
    }
    return statement;
}

// Gives null for an empty block, so a caller that wants to append must then insert at the block's
// start. The search walks the list from its head each time.
a_statement* last_statement_in_block(a_statement* block) {
    if (block->kind != stmk_block)
        internal_error("last_statement_in_block: statement not block");
    a_statement* last = block->variant.block.statements;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return last;
}

// ---------------------------------------------------------------------------
// Temporaries and small constructors

an_expr_operator_kind assignment_operator_for_type(a_type* type) {
    // A pointer to member is assigned as its lowered form.
    return which_binary_operator("=", skip_typerefs(ptr_to_member_representation(type)));
}

// Takes over both nodes: they are linked as the two operands of the result, so neither may still
// belong to another operand list. Qualifiers are removed from the target type so that const
// objects can be initialized through it.
an_expr_node* make_assignment_through(an_expr_node* address, an_expr_node* value) {
    a_type* type = unqualified_type_except_class(type_pointed_to(address->type));
    address->next = value;
    value->next = nullptr;
    return make_operator_node(assignment_operator_for_type(type), type, address);
}

an_expr_node* make_assignment_to_variable(a_variable* variable, an_expr_node* value) {
    return make_assignment_through(make_address_of_variable_node(variable), value);
}

void insert_assignment_statement(a_variable* variable, an_expr_node* value,
                                 an_insert_location* location) {
    insert_expr_statement(make_assignment_to_variable(variable, value), location);
}

// The variable isn't in any scope yet; add_temp_to_scope links it. error_position is set before
// the check so that a message from the check refers to the code being lowered.
a_variable* make_temp_variable(a_type* type, a_boolean is_static) {
    a_variable* variable = alloc_variable(is_static ? 1 : 2);
    variable->type = type;
    variable->flags2 |= vf2_compiler_generated;
    variable->source_corresp.position = lowering_position.start;
    error_position = lowering_position.start;
    set_variable_referenced_flags(variable);
    vyr_check_variable_declaration(variable, FALSE);
    return variable;
}

namespace {

// Links a temporary after prev (at the head when prev is null) of a list.
void link_temp_after(a_variable*& head, a_variable* prev, a_variable* variable) {
    // With prev null the variable becomes the new head, which also covers an empty list. The head
    // is a reference so that the scope's own field is updated.
    if (prev == nullptr) {
        variable->next = head;
        head = variable;
    } else {
        variable->next = prev->next;
        prev->next = variable;
    }
}

} // namespace

// A null scope stands for that of the current context. Static temporaries go on the scope's
// variables list and automatic ones on its block_variables list, and each has its own remembered
// last entry.
void add_temp_to_scope(a_variable* variable, a_scope* scope) {
    if (scope == nullptr && curr_context != nullptr)
        scope = curr_context->scope;
    if (scope == nullptr)
        internal_error("add_temp_to_scope: no scope");
    if (scope->kind == sck_block || scope->kind == sck_condition || scope->kind == sck_function)
        variable->flags2 |= vf2_local;
    a_boolean is_static = variable->storage_kind != 2;
    // Temporaries go after the unnamed ones already at the head of the
    // list, in front of the first named variable. The context remembers the
    // last one it linked so that many temporaries cost no search.
    a_variable** last = nullptr;
    if (curr_context != nullptr && curr_context->scope == scope)
        last = is_static ? &curr_context->last_static_temp : &curr_context->last_auto_temp;
    a_variable*& head = is_static ? scope->variables : scope->block_variables;
    // The search runs only when nothing is remembered. For a list t1, t2, x with unnamed t1 and
    // t2, prev becomes t2 and the result is t1, t2, new, x. If the first variable is named, prev
    // stays null and the temporary goes to the front.
    a_variable* prev = last != nullptr ? *last : nullptr;
    if (prev == nullptr) {
        for (a_variable* v = head; v != nullptr && v->source_corresp.name == nullptr; v = v->next)
            prev = v;
    }
    link_temp_after(head, prev, variable);
    if (last != nullptr)
        *last = variable;
}

a_variable* make_temp_in_scope(a_type* type, a_scope* scope, a_boolean is_static) {
    if (scope == nullptr && curr_context != nullptr)
        scope = curr_context->scope;
    // An automatic variable needs a block, condition or function scope inside a routine being
    // lowered. Elsewhere, as in the initializers of file scope variables, the request for an
    // automatic one is overridden.
    if (scope == nullptr ||
        (scope->kind != sck_block && scope->kind != sck_condition && scope->kind != sck_function) ||
        curr_lowered_routine_scope == nullptr)
        is_static = TRUE;
    a_variable* variable = make_temp_variable(type, is_static);
    add_temp_to_scope(variable, scope);
    return variable;
}

a_variable* make_context_temp(a_type* type) {
    return make_temp_in_scope(type, nullptr, curr_lowered_routine_scope == nullptr);
}

a_variable* get_temp_of_type(a_type* type) {
    if (curr_context == nullptr)
        internal_error("get_temp_of_type: no lowering context");
    a_temp_var_entry* prev = nullptr;
    a_temp_var_entry* entry = curr_context->free_temps;
    // Types are compared by address, so a typedef of the wanted type doesn't match and a new
    // temporary is made. That costs a variable but can't give one of the wrong type.
    while (entry != nullptr && entry->variable->type != type) {
        prev = entry;
        entry = entry->next;
    }
    if (entry != nullptr) {
        (prev != nullptr ? prev->next : curr_context->free_temps) = entry->next;
    } else {
        entry = new_temp_entry(make_context_temp(type));
    }
    // The record moves to the used list, so the same variable isn't handed out again until
    // release_temporaries puts it back.
    entry->next = curr_context->used_temps;
    curr_context->used_temps = entry;
    return entry->variable;
}

// To be called when the values of the temporaries in use are no longer needed, as the next
// get_temp_of_type may return one of them and overwrite it. Without a context it does nothing.
void release_temporaries() {
    if (curr_context == nullptr)
        return;
    a_temp_var_entry* used = curr_context->used_temps;
    while (used != nullptr) {
        a_temp_var_entry* next = used->next;
        used->next = curr_context->free_temps;
        curr_context->free_temps = used;
        used = next;
    }
    curr_context->used_temps = nullptr;
}

a_boolean is_trivially_duplicable(an_expr_node* expr) {
    return expr_is_simple_operand(expr, TRUE);
}

a_boolean value_discarded(const an_expr_node* node) {
    return (node->flags & enf_value_used) != 0;
}

a_variable* assign_expr_to_temp(an_expr_node* expr) {
    a_type* type = unqualified_type_except_class(expr->type);
    a_variable* temp = get_temp_of_type(type);
    // The value is copied to a new node because the original becomes the assignment; without the
    // copy it would be its own operand. Whoever holds expr now holds temp = value, so the
    // temporary is set where the expression used to be evaluated.
    an_expr_node* value = duplicate_expr_node(expr);
    an_expr_node* target = make_address_of_variable_node(temp);
    target->next = value;
    value->next = nullptr;
    uint8_t kept = expr->flags & enf_value_used;
    if (expr->kind != enk_operation)
        set_expr_node_kind(expr, enk_operation);
    expr->flags = kept;
    expr->variant.operation.operation_flags = 0;
    expr->variant.operation.byte_1 = 0;
    set_operator_node(expr, assignment_operator_for_type(type), type, target);
    return temp;
}

namespace {

// TRUE when the tree has at most limit nodes, no statement expression, no
// initialization and no effect: a copy of it computes the same value.
a_boolean cheaply_copyable(an_expr_node* expr, int limit) {
    an_expr_node* pending[16];
    int count = 0;
    int seen = 0;
    pending[count++] = expr;
    while (count > 0) {
        an_expr_node* node = pending[--count];
        // Counts nodes as they are visited: with a limit of 32 the 33rd gives FALSE. The pending
        // array holds 16 nodes, and running out of room also gives FALSE, so a large tree is
        // stored in a temporary instead of copied.
        if (++seen > limit)
            return FALSE;
        switch (node->kind) {
        case enk_operation:
            for (an_expr_node* o = node->variant.operation.operands; o != nullptr; o = o->next) {
                if (count == 16)
                    return FALSE;
                pending[count++] = o;
            }
            break;
        case enk_constant:
        case enk_variable:
        case enk_variable_address:
        case enk_field:
        case enk_routine_address:
            break;
        default:
            return FALSE;
        }
    }
    a_boolean ignored = FALSE;
    return !expr_has_side_effects(expr, &ignored);
}

} // namespace

// Recognizes an expression that already stores its value in a generated temporary, as
// assign_expr_to_temp leaves it, and returns that variable. Named variables are refused, because
// user code could change them between the two uses.
a_variable* assignment_to_unnamed_temp(an_expr_node* expr) {
    if (expr->kind != enk_operation)
        return nullptr;
    an_expr_operator_kind op = expr->variant.operation.op;
    if (op != 40 && op != 53 && op != 56 && op != eok_struct_assign)
        return nullptr;
    an_expr_node* target = expr->variant.operation.operands;
    if (target == nullptr || target->kind != enk_variable_address)
        return nullptr;
    a_variable* variable = target->variant.variable;
    if (variable->source_corresp.name != nullptr || !(variable->flags2 & vf2_compiler_generated))
        return nullptr;
    return variable;
}

an_expr_node* temp_copy_of_expr(an_expr_node* expr) {
    // Makes a second use of expr possible, by the cheapest of three means: reading the temporary
    // it already sets, copying a small tree without effects, or storing it in a temporary. In the
    // first and last case the result holds the value only after expr has been evaluated, so it
    // must come later.
    if (a_variable* temp = assignment_to_unnamed_temp(expr))
        return make_variable_node(temp);
    if (cheaply_copyable(expr, 32)) {
        an_expr_node* copy = copy_expr_tree(expr, 0);
        copy->next = nullptr;
        copy->flags &= ~enf_value_used;
        return copy;
    }
    return make_variable_node(assign_expr_to_temp(expr));
}

an_expr_node* temp_copy_of_lvalue(an_expr_node* address) {
    // Down a chain of field selections to the object's own address; that is
    // made usable twice and the selections are made again on the copy.
    an_expr_node* base = address;
    int depth = 0;
    while (base->kind == enk_operation && (base->variant.operation.op == eok_field_select ||
                                           base->variant.operation.op == eok_bit_field_select)) {
        base = base->variant.operation.operands;
        ++depth;
    }
    // Without field selections there is nothing to rebuild, and the address is handled like any
    // other value.
    if (depth == 0)
        return temp_copy_of_expr(address);
    // The base is the first operand and the field the second, linked through next. That link is
    // kept aside and put back, because the base node may be rewritten while it is made usable
    // twice.
    an_expr_node* field = base->next;
    an_expr_node* copy = temp_copy_of_expr(base);
    base->next = field;
    // Rebuild the selections from the innermost outwards.
    for (int level = depth; level > 0; --level) {
        // Finds the selection for this level by walking down from the outermost. For a.b.c the
        // depth is 2: level 2 takes one step to the selection of b, and level 1 is the address
        // itself, the selection of c. Both get new nodes, so the original tree isn't shared.
        an_expr_node* selection = address;
        for (int i = 1; i < level; ++i)
            selection = selection->variant.operation.operands;
        an_expr_node* outer = duplicate_expr_node(selection);
        an_expr_node* field_copy = duplicate_expr_node(selection->variant.operation.operands->next);
        copy->next = field_copy;
        outer->variant.operation.operands = copy;
        copy = outer;
    }
    return copy;
}

an_expr_node* make_implicit_cast_node(an_expr_node* operand, a_type* type) {
    an_expr_node* cast = make_cast_node(operand, type);
    cast->variant.operation.operation_flags |= eof_implicit;
    return cast;
}

// Replaces a node whose address its parent holds, so the link to the next operand and the
// value-used flag stay those of the old place. The copy is shallow: from's operands now belong to
// node, and from shouldn't be used in a tree as well.
void overwrite_node(an_expr_node* node, an_expr_node* from) {
    an_expr_node* next = node->next;
    uint8_t kept = node->flags & enf_value_used;
    a_source_range range = node->range;
    a_source_position position = node->position;
    std::memcpy(static_cast<void*>(node), from, sizeof(an_expr_node));
    node->next = next;
    node->flags = uint8_t((node->flags & ~enf_value_used) | kept);
    // A node made by lowering has no position: the one it replaces gives its
    // own.
    if (node->range.start.seq == 0)
        node->range = range;
    if (node->position.seq == 0)
        node->position = position;
}

// The anonymous members (unnamed fields of structure or union type) from the
// class down to the one whose own field the designator names; empty when it
// is a field of the class itself, FALSE when no anonymous member holds it.
a_boolean anonymous_member_path(a_type* class_type, a_field* field, std::vector<a_field*>* path) {
    // The fields of the class itself are checked before any anonymous member is entered, so a
    // direct field leaves the path as it was.
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        if (f == field)
            return TRUE;
    }
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        a_type* type = skip_typerefs(f->type);
        if (f->source_corresp.name != nullptr || !is_class_kind_type(type))
            continue;
        // The member is on the path while it is searched and is removed if it doesn't hold the
        // field. For struct { int a; union { int b; struct { int c; }; }; } the path to c is the
        // union, then the inner struct; the path to b is the union alone.
        path->push_back(f);
        if (anonymous_member_path(type, field, path))
            return TRUE;
        path->pop_back();
    }
    return FALSE;
}

void clean_ucn_name(a_source_corresp* entity) {
    if (!identifier_ucn_seen || entity == nullptr)
        return;
    for (char* name : {entity->name, entity->alternate_name}) {
        for (char* p = name; p != nullptr && *p != '\0'; ++p) {
            if (*p == '\\')
                *p = '_';
        }
    }
}
