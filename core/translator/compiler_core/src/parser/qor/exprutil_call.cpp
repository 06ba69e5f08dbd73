// Call nodes and the temporaries of expressions: making calls from function
// operands, class temporaries with their dynamic initialisations, and the
// walk that orders the temporaries of a full expression.

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int msg_pure_virtual_call = 662;

// temporaries_expr_pre tells a call from other operations by these three kinds, so a call kind
// added here has to be added to its test too. Otherwise the arguments of that call are walked
// first to last, as unordered operands of an ordinary operator.
constexpr an_expr_operator_kind eok_call = 129;
constexpr an_expr_operator_kind eok_virtual_call = 130;
constexpr an_expr_operator_kind eok_ptr_to_member_call = 131;

// Set by the walk at the end of this file when it meets a temporary while its conditional state is
// on. bind_temporary_of_node does not set it, because whether it is needed depends on the
// neighbouring operands.
constexpr uint8_t dif_construction_flag = 0x04; // construction recorded at run time
constexpr uint8_t dif_block_bound = 0x08;       // bound to the innermost block
constexpr uint8_t dif2_caller_flag = 0x04;

constexpr uint8_t tnf_yields_address = 0x01; // temporary-object node flags
constexpr uint8_t tnf_static_lifetime = 0x02;

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

[[noreturn]] void class_temporaries_missing(const char* what) {
    std::string text = std::string(what) + ": class temporaries are not available yet";
    internal_error(text.c_str());
}

// The routine whose temporaries are made: in C++ their memory is the one the
// target gives that routine's temporaries.
a_routine* temporaries_routine() {
    // Null outside C++ and outside a function, so a file-scope initializer passes no routine to
    // vyr_temp_memory_pointer_type.
    if (!in_cplusplus() || innermost_function_scope == nullptr)
        return nullptr;
    return innermost_function_scope->assoc.assoc_routine;
}

// The callee of a sequencing operation (113 to 115) is its second operand.
an_expr_node* callee_node(an_expr_node* callee) {
    // Used to find a routine address behind a sequencing operation. If the operation has no
    // operands, or the callee is null, the callee itself comes back, so the result can be null and
    // make_call_node tests for that.
    if (callee != nullptr && callee->kind == enk_operation && callee->variant.operation.op >= 113 &&
        callee->variant.operation.op <= 115 && callee->variant.operation.operands != nullptr)
        return callee->variant.operation.operands->next;
    return callee;
}

} // namespace

// ===========================================================================
// Temporaries
// ===========================================================================

a_dynamic_init* alloc_dynamic_init_in_context(a_dynamic_init_kind kind) {
    // With no entry on the expression stack the initialisation counts as unconditional. The flag
    // is taken from the innermost expression at the moment of allocation, so allocate while that
    // expression is still on top.
    a_dynamic_init* init = alloc_dynamic_init(kind);
    if (expr_stack_top != nullptr && expr_stack_top->conditionally_evaluated)
        init->flags |= dif_conditionally_evaluated;
    return init;
}

// The destructor chosen here decides whether the temporary takes part in destruction at all:
// bind_temporary_of_node passes over an initialisation without one. For a non-class type, or in C,
// this adds nothing to what alloc_dynamic_init_in_context returns. A null position falls back to
// the current token.
a_dynamic_init* alloc_class_temp_init(a_dynamic_init_kind kind, a_type* type,
                                      a_source_position* position) {
    a_dynamic_init* init = alloc_dynamic_init_in_context(kind);
    a_type* skipped = f_skip_typerefs(type);
    if (!in_cplusplus() || !is_class_kind_type(skipped))
        return init;
    // A temporary of a class with a destructor is destroyed at the end of
    // its full expression.
    a_source_position at = position != nullptr ? *position : curr_token_pos;
    // Inside an unevaluated operand, such as that of sizeof, the destructor is looked up but not
    // counted as used. With no expression on the stack it does count as used.
    a_boolean use = expr_stack_top == nullptr || expr_stack_top->potentially_evaluated;
    init->destructor = destructor_for_class_type(skipped, skipped, &at, FALSE, use);
    return init;
}

// Puts the node's initialisation on a lifetime's destruction list. The test for an existing
// lifetime makes a second call for the same initialisation harmless, since registering twice would
// disturb the list. Unevaluated expressions, and temporaries without a destructor, are left
// unbound.
void bind_temporary_of_node(an_expr_node* node) {
    if (expr_stack_top == nullptr || !expr_stack_top->potentially_evaluated)
        return;
    a_dynamic_init* init = node->variant.dynamic_init.dynamic_init;
    if (init == nullptr || init->destructor == nullptr || init->lifetime != nullptr ||
        curr_object_lifetime == nullptr)
        return;
    // The lifetime of the full expression, or a static one where there is
    // no expression lifetime (a file-scope initializer read without one).
    register_destruction(init, FALSE, FALSE);
    init->flags |= dif_block_bound;
    // The lifetime was null on entry, so this test sees what register_destruction assigned. It has
    // to stay after that call.
    if (init->lifetime != nullptr && init->lifetime->kind == olk_global_static)
        node->variant.dynamic_init.flags |= tnf_static_lifetime;
}

// Wraps init in a node that stands for the temporary and binds it to the current lifetime. init
// must be non-null when caller_flag is set, as its flags are written here. A destructor has to be
// in init beforehand, because binding looks at it.
an_expr_node* make_temporary_object_node(a_type* type, a_dynamic_init* init,
                                         a_boolean yields_address, a_boolean caller_flag) {
    an_expr_node* node = alloc_expr_node(enk_dynamic_init);
    // The pointer type is built first because it carries the memory chosen for the routine's
    // temporaries. The object form takes its type from the pointee, so both forms agree on that
    // memory. For a class T the node has type pointer to T when it yields an address, otherwise
    // unqualified T.
    a_type* pointer = vyr_temp_memory_pointer_type(type, temporaries_routine());
    node->type = yields_address ? pointer : unqualified_type(type_pointed_to(pointer));
    node->variant.dynamic_init.dynamic_init = init;
    if (yields_address)
        node->variant.dynamic_init.flags |= tnf_yields_address;
    if (caller_flag)
        init->flags2 |= dif2_caller_flag;
    if (curr_scope_depth >= 0) {
        // A default argument read again in its reactivated class or for a
        // specialization: the temporary is copied into each call that uses it.
        uint8_t kind = scope_stack[curr_scope_depth].kind;
        if (kind != ssk_func_prototype && kind != ssk_template_params &&
            kind != ssk_class_reactivation && kind != ssk_template_instantiation)
            ensure_il_scope_exists(curr_scope_depth);
    }
    bind_temporary_of_node(node);
    return node;
}

// Allocates the initialisation and the node together. An abstract class is accepted if the caller
// allows it or asks for the address; otherwise it ends in an internal error. init_out, when given,
// receives the same initialisation that the node holds, so the caller can still fill in its
// operands.
an_expr_node* make_class_temporary(a_type* type, a_boolean yields_address, a_boolean caller_flag,
                                   a_boolean allow_abstract, a_dynamic_init_kind kind,
                                   a_source_position* position, a_dynamic_init** init_out) {
    a_dynamic_init* init = alloc_class_temp_init(kind, type, position);
    if (!allow_abstract && !yields_address && is_abstract_class_type(type))
        class_temporaries_missing("make_class_temporary");
    if (init_out != nullptr)
        *init_out = init;
    return make_temporary_object_node(type, init, yields_address, caller_flag);
}

// ===========================================================================
// Calls
// ===========================================================================

an_expr_node* make_call_node(an_expr_node* callee, a_type* routine_type, a_boolean virtual_call,
                             a_boolean qualified, a_boolean implicit, a_boolean flag_a,
                             a_boolean flag_b, a_source_position* position) {
    a_type* routine = f_skip_typerefs(routine_type);
    if (routine->kind != tk_routine)
        internal_error("make_call_node: bad routine type");
    an_expr_node* target = callee_node(callee);
    an_expr_operator_kind op = eok_call;
    // The test uses the type of the whole callee, not of target, and comes before the virtual one,
    // so a pointer to member gives eok_ptr_to_member_call even when virtual_call is set.
    if (is_ptr_to_member_type(callee->type))
        op = eok_ptr_to_member_call;
    else if (virtual_call)
        op = eok_virtual_call;
    if (target != nullptr && target->kind == enk_routine_address) {
        a_routine* called = target->variant.routine;
        // A call in an unevaluated operand does not mark the routine as called. The pure virtual
        // warning below does not depend on this and is given in both cases.
        if (expr_stack_top != nullptr && expr_stack_top->potentially_evaluated)
            called->flags4 |= rf4_called;
        if ((called->flags1 & rf1_pure) && !virtual_call && !qualified)
            warning_at(msg_pure_virtual_call, position);
    }
    a_type* result_type = unqualified_return_type(routine);
    an_expr_node* node = make_operator_node(op, result_type, callee);
    if (implicit)
        node->variant.operation.operation_flags |= eof_implicit;
    node->bytes_1[0] = uint8_t((flag_a ? 0x01 : 0) | (flag_b ? 0x02 : 0));
    // The result object is a temporary the caller provides: the call is
    // that temporary's initialization.
    if (routine_returns_class_through_pointer(routine)) {
        a_dynamic_init* init =
            alloc_class_temp_init(dik_call_returning_class, result_type, position);
        init->operand.expr = node;
        node = make_temporary_object_node(result_type, init, FALSE, FALSE);
    }
    return node;
}

// Wraps make_call_node's result in an operand. Both positions are read without a test and must be
// non-null. The range goes on the outer node, which is the temporary when the call returns a class
// through a pointer.
void make_call_operand(an_expr_node* callee, a_type* routine_type, a_boolean virtual_call,
                       a_boolean qualified, a_boolean implicit, a_boolean flag_a, a_boolean flag_b,
                       a_source_position* position, a_source_position* end_position,
                       an_operand* out) {
    an_expr_node* node = make_call_node(callee, routine_type, virtual_call, qualified, implicit,
                                        flag_a, flag_b, position);
    node->range.start = *position;
    node->range.end = *end_position;
    make_expression_operand(node, node->type, out);
    out->position = *position;
    out->end_position = *end_position;
    a_type* return_type = f_skip_typerefs(routine_type)->variant.routine.return_type;
    // For a routine returning int&, the node gets type int* and enf_yields_address, while the
    // operand has type int and is an lvalue. A reference to a function gives vk_function instead.
    // This comes after make_expression_operand because it replaces the type and value kind set
    // there.
    if (return_type != nullptr && is_reference_type(return_type)) {
        // The call yields the address of the object (or function) its
        // result designates.
        a_type* referred = type_pointed_to(f_skip_typerefs(return_type));
        node->type = make_pointer_type(referred);
        node->flags |= enf_yields_address;
        out->type = referred;
        out->value_kind = is_routine_type(referred) ? vk_function : vk_lvalue;
    }
}

// Turns a function operand and its arguments into one operand list and makes the call from it. An
// error operand gives an error result that still carries the positions, and no call node is built.
// The callee may be a pointer to member, a pointer to a routine or a routine itself; each is
// reduced to the routine type.
void make_call_from_function_operand(an_operand* function, an_operand* object,
                                     an_expr_node* arguments, a_boolean implicit, a_boolean flag_a,
                                     a_boolean flag_b, a_source_position* position,
                                     a_source_position* end_position, an_operand* out) {
    if (is_error_operand(function)) {
        make_error_operand(out);
        out->position = *position;
        out->end_position = *end_position;
        return;
    }
    an_expr_node* callee = make_node_from_operand(function);
    a_type* type = f_skip_typerefs(function->type);
    a_type* routine_type = type->kind == tk_ptr_to_member ? pm_member_type(type)
                           : type->kind == tk_pointer     ? type_pointed_to(type)
                                                          : type;
    an_expr_node* first = arguments;
    // A bound member function takes its object as the first argument: for x.f(a, b) the list
    // becomes callee, x, a, b. An object passed with a function that is not bound is ignored.
    if (function->is_bound_member_function && object != nullptr) {
        an_expr_node* object_node = make_node_from_operand(object);
        // In a template definition a dependent object type may not be known well enough to convert
        // to the type of this, so the cast is left out and the object goes in as it is.
        if (!in_template_definition_context() || !type_tree_is_dependent(object->type)) {
            a_type* this_type = this_param_type_for_routine_type(routine_type);
            cast_node(&object_node, this_type, FALSE, TRUE, FALSE, FALSE, position);
        }
        object_node->next = arguments;
        first = object_node;
    }
    // make_call_node hands over the callee as the head of the operand list, so the arguments must
    // be linked before the call is made.
    callee->next = first;
    make_call_operand(callee, routine_type, function->is_virtual_call, function->is_qualified_name,
                      implicit, flag_a, flag_b, position, end_position, out);
}

// ===========================================================================
// Temporaries of full expressions
// ===========================================================================

namespace {

// The state of the walk that orders a full expression's temporaries.
struct a_temporaries_walk {
    // Each operand's walk clears this first and the enclosing walk merges the results afterwards,
    // so it answers for one subtree at a time. It is set for initialisations that have a lifetime.
    a_boolean created;     // this subtree created temporaries
    a_boolean conditional; // temporaries met now need a construction flag
    // Switched off while operands are walked a second time to set flags. The list is already in
    // order then, and moving entries again would undo it.
    a_boolean reorder;     // the destruction list follows the walk
    a_dynamic_init* last;  // the initialisation processed last
};

a_temporaries_walk* walk_state(a_traversal_control* control) {
    return reinterpret_cast<a_temporaries_walk*>(control->caller_words[0]);
}

// These two are declared early because the callbacks below start nested traversals through them,
// and those traversals run the same callbacks.
void walk_tree(an_expr_node* node, a_traversal_control* control);
void walk_init(a_dynamic_init* init, a_traversal_control* control);

// The temporaries of the current lifetime, newest first: put init directly
// before the one processed last.
void update_last_processed_dynamic_init(a_dynamic_init* init, a_temporaries_walk* walk) {
    if (!walk->reorder || init == nullptr || init->lifetime != curr_object_lifetime ||
        init == walk->last)
        return;
    an_object_lifetime* lifetime = curr_object_lifetime;
    a_dynamic_init* last = walk->last;
    // When init already stands directly before last, nothing needs to move. Otherwise it is
    // unlinked through a pointer to the link, which handles the head of the list like any other
    // entry.
    if (last != nullptr && init->next_destruction != last) {
        a_dynamic_init** link = &lifetime->destructions;
        while (*link != nullptr && *link != init)
            link = &(*link)->next_destruction;
        if (*link == nullptr)
            assertion_failed(__FILE__, __LINE__,
                             "update_last_processed_dynamic_init:", "dip not found");
        *link = init->next_destruction;
        // The search starts again from the head because unlinking init may have changed the link
        // that leads to last.
        link = &lifetime->destructions;
        while (*link != nullptr && *link != last)
            link = &(*link)->next_destruction;
        if (*link == nullptr)
            assertion_failed(__FILE__, __LINE__,
                             "update_last_processed_dynamic_init:", "insert point not found");
        init->next_destruction = last;
        *link = init;
    }
    walk->last = init;
}

// Operands whose order of evaluation is not defined: when two of them made
// temporaries, the temporaries of the operands between them may or may not
// exist when an exception leaves the expression. The operands are walked in
// the order the code runs them: a call's arguments (and a constructor's)
// are evaluated last first by the code generator, so last_first walks them
// that way and their temporaries die first first. The first in_order
// operands run before the others, first first (a call through a pointer to
// member computes its callee and object before the arguments).
void walk_operand_list(an_expr_node* list, a_boolean ordered, a_traversal_control* control,
                       a_boolean last_first = FALSE, size_t in_order = 0) {
    a_temporaries_walk* walk = walk_state(control);
    std::vector<an_expr_node*> operands;
    for (an_expr_node* operand = list; operand != nullptr; operand = operand->next)
        operands.push_back(operand);
    // With in_order 2 the operands callee, object, a, b are walked as callee, object, b, a. With 0
    // the whole list is reversed, so an ordinary call's callee is walked after its arguments.
    if (last_first && in_order < operands.size())
        std::reverse(operands.begin() + in_order, operands.end());
    // Saves what was created before this list, since the loop clears the flag for each operand.
    // The last statement merges it back for the caller.
    a_boolean any = walk->created;
    size_t first_creating = operands.size();
    for (size_t i = 0; i < operands.size(); ++i) {
        walk->created = FALSE;
        walk_tree(operands[i], control);
        // If the walk is already conditional, the operand's temporaries were flagged as they were
        // met, so no second pass is needed.
        if (!walk->created || walk->conditional)
            continue;
        any = TRUE;
        if (first_creating == operands.size()) {
            first_creating = i;
        } else if (!ordered) {
            // Suppose operands 1 and 3 of 0 to 3 make temporaries. Reaching 3 walks 1 to 3 again
            // with conditional on, which flags the temporaries of both; operand 0 is not
            // revisited. The first creating operand alone triggers nothing, because a second one
            // may not follow.
            a_boolean reorder = walk->reorder;
            walk->conditional = TRUE;
            walk->reorder = FALSE;
            for (size_t again = first_creating; again <= i; ++again)
                walk_tree(operands[again], control);
            walk->conditional = FALSE;
            walk->reorder = reorder;
        }
    }
    walk->created = any || walk->created;
}

// Takes over the traversal where the order of operands matters. Operations and new or delete nodes
// walk their own parts and then set skip_children, so that the general traversal does not visit
// the same temporaries again in its own order.
void temporaries_expr_pre(an_expr_node* node, a_traversal_control* control) {
    a_temporaries_walk* walk = walk_state(control);
    if (node->kind == enk_operation) {
        an_expr_operator_kind op = node->variant.operation.op;
        // For these operators the operands run in a defined order, so creating operands do not
        // cause the second, flagging walk.
        a_boolean ordered = op == eok_comma || op == 125 || op == 126 || op == eok_conditional ||
                            op == eok_void_sequence;
        a_boolean call = op == eok_call || op == eok_virtual_call || op == eok_ptr_to_member_call;
        walk_operand_list(node->variant.operation.operands, ordered, control, call,
                          op == eok_ptr_to_member_call ? 2 : 0);
        control->skip_children = 1;
        return;
    }
    if (node->kind == enk_new_delete && node->variant.new_delete != nullptr) {
        a_new_delete_supplement* supplement = node->variant.new_delete;
        a_boolean before = walk->created;
        a_boolean was_conditional = walk->conditional;
        walk->created = FALSE;
        // The placement arguments are the allocation call's arguments.
        walk_operand_list(supplement->args, FALSE, control, TRUE);
        a_boolean operands_created = walk->created;
        // This initialisation is placed after the arguments and before the object's
        // initialisation, which puts it between them on the destruction list.
        a_dynamic_init* bound = supplement->dynamic_init_2;
        if (bound != nullptr) {
            if (walk->conditional)
                bound->flags |= dif_construction_flag;
            update_last_processed_dynamic_init(bound, walk);
        }
        walk->created = FALSE;
        // Temporaries of the initialisation are flagged on their first walk if the arguments made
        // some or bound exists, as something is then already waiting for destruction while they
        // are constructed.
        walk->conditional = was_conditional || operands_created || bound != nullptr;
        walk_init(supplement->dynamic_init, control);
        a_boolean init_created = walk->created;
        walk->conditional = was_conditional;
        walk->created = before || operands_created || init_created;
        // Whether the initialisation makes temporaries is known only after walking it, so the
        // arguments are walked a second time to flag theirs. If the walk was conditional from the
        // start, they carry the flag already.
        if ((operands_created || bound != nullptr) && init_created && !was_conditional) {
            a_boolean reorder = walk->reorder;
            walk->conditional = TRUE;
            walk->reorder = FALSE;
            walk_operand_list(supplement->args, FALSE, control, TRUE);
            if (bound != nullptr)
                bound->flags |= dif_construction_flag;
            walk->reorder = reorder;
            walk->conditional = was_conditional;
        }
        control->skip_children = 1;
        return;
    }
    // The contents of a statement expression are not walked as part of this expression, so its
    // inner temporaries are neither flagged nor moved here.
    if (node->kind == enk_statement_expr)
        control->skip_children = 1;
}

// A constructor's arguments are walked here, last first like a call's; other kinds leave their
// operands to the general traversal. An initialisation without a lifetime has no registered
// destruction and does not count as a created temporary.
void temporaries_init_pre(a_dynamic_init* init, a_traversal_control* control) {
    a_temporaries_walk* walk = walk_state(control);
    if (init->kind == dik_constructor) {
        walk_operand_list(init->operand_2.args, FALSE, control, TRUE);
        control->skip_children = 1;
    }
    if (init->lifetime != nullptr) {
        walk->created = TRUE;
        if (walk->conditional)
            init->flags |= dif_construction_flag;
    }
}

// The move waits until the operands are done: temporaries used to construct this object exist
// before it, so it must come ahead of them on the destruction list.
void temporaries_init_post(a_dynamic_init* init, a_traversal_control* control) {
    update_last_processed_dynamic_init(init, walk_state(control));
}

void set_up_walk(a_traversal_control* control, a_temporaries_walk* walk) {
    clear_walk_callbacks(control);
    control->expr_pre = temporaries_expr_pre;
    control->dynamic_init_pre = temporaries_init_pre;
    control->dynamic_init_post = temporaries_init_post;
    // The controls of nested traversals carry the same pointer, so they share one state. That
    // state must outlive the traversals that use it.
    control->caller_words[0] = reinterpret_cast<uintptr_t>(walk);
}

// A fresh control keeps the nested traversal's skip_children apart from the one the calling
// callback is about to set for itself.
void walk_tree(an_expr_node* node, a_traversal_control* control) {
    a_traversal_control inner;
    set_up_walk(&inner, walk_state(control));
    traverse_expr(node, &inner);
}

void walk_init(a_dynamic_init* init, a_traversal_control* control) {
    a_traversal_control inner;
    set_up_walk(&inner, walk_state(control));
    traverse_dynamic_init(init, &inner);
}

} // namespace

// Call this after the temporaries are bound and while their lifetime is still current, because
// entries are matched against curr_object_lifetime. The expression and init share one walk state,
// so temporaries of init are placed as newer than those of the expression. Either argument may be
// null.
void order_full_expression_temporaries(an_expr_node* expression, a_dynamic_init* init) {
    a_temporaries_walk walk{FALSE, FALSE, TRUE, nullptr};
    a_traversal_control control;
    set_up_walk(&control, &walk);
    if (expression != nullptr)
        traverse_expr(expression, &control);
    if (init != nullptr)
        traverse_dynamic_init(init, &control);
}
