// Expression lowering shared by the lowering walks: the roles of operands,
// conversions to bool, increments and compound assignments of bool objects,
// the GNU minimum and maximum operators, operations on lvalue commas and
// conditionals, and the expressions of declaration statements.

#include "parser/qor/lower_il_expr.h"

#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

// The value at an address: the address node itself becomes the read.
an_expr_node* value_at(an_expr_node* address) {
    // Operands are chained through next, so a sibling left from the old operand list would be
    // taken for a second operand of the read.
    address->next = nullptr;
    return dereference_address_node(address);
}

// Qualifiers are dropped, since the zero is a plain value and not an object of the given type.
an_expr_node* zero_node_of_type(a_type* type) {
    a_constant zero;
    make_zero_constant_of_type(unqualified_type(type), &zero);
    return make_constant_node(&zero);
}

an_expr_node* binary_node(an_expr_operator_kind op, a_type* type, an_expr_node* left,
                          an_expr_node* right) {
    // The old sibling links are overwritten, so a caller that still needs what followed left or
    // right must have saved it before.
    left->next = right;
    right->next = nullptr;
    return make_operator_node(op, type, left);
}

// The comparison of a value with zero, typed as given.
an_expr_node* not_equal_zero(an_expr_node* value, a_type* type) {
    // The test is made in the value's own type, so the same helper serves integers, floating
    // values and pointers; the type argument describes the result alone.
    a_type* value_type = unqualified_type(value->type);
    an_expr_node* compare = binary_node(which_binary_operator("!=", skip_typerefs(value_type)),
                                        type, value, zero_node_of_type(value_type));
    compare->variant.operation.operation_flags |= eof_implicit;
    return compare;
}

// Rewrites node in place into a new operation; its operand link and its
// value-discarded mark stay.
void rewrite_as_operation(an_expr_node* node, an_expr_operator_kind op, a_type* type,
                          an_expr_node* operands) {
    // The operands must be linked completely before the call, because the new node takes the list
    // as it stands.
    an_expr_node* made = make_operator_node(op, type, operands);
    overwrite_node(node, made);
}

a_boolean is_assignment_operator(an_expr_operator_kind op) {
    // The range 90 to 105 includes the compound operators listed in
    // lower_bool_compound_assignment.
    return op == 40 || op == 53 || op == 56 || op == eok_struct_assign || op == 89 ||
           (op >= 90 && op <= 105);
}

} // namespace

// ---------------------------------------------------------------------------
// Operand roles

void operand_roles(an_expr_node* operation, a_boolean lvalue_needed, uint32_t* lvalue_operands,
                   uint32_t* condition_operands) {
    // Both results are bit masks in which bit n stands for operand n, counted from 0. A
    // conditional whose result is needed as an lvalue gives conditions 0x1 for its test and
    // lvalues 0x6 for its two branches.
    an_expr_operator_kind op = operation->variant.operation.op;
    uint32_t lvalues = 0;
    uint32_t conditions = 0;
    if (op == 125 || op == 126)
        conditions = 0x3;
    else if (op == eok_conditional)
        conditions = 0x1;
    else if (op == 4)
        conditions = 0x1;
    // These operators need the address of their first operand whether or not their own result is
    // used as an lvalue.
    if (operator_kind_in_special_set(op))
        lvalues |= 0x1;
    // The operators below pass an operand through as their result, so the demand for an lvalue
    // moves on to that operand: the one under a cast, the second of a comma, both branches of a
    // conditional.
    if (lvalue_needed) {
        if (op == eok_cast)
            lvalues |= 0x1;
        else if (op == eok_comma || (op >= 113 && op <= 115))
            lvalues |= 0x2;
        else if (op == eok_conditional)
            lvalues |= 0x6;
    }
    *lvalue_operands = lvalues;
    *condition_operands = conditions;
}

// ---------------------------------------------------------------------------
// bool

void lower_to_bool(an_expr_node* node) {
    an_expr_node* operand = node->variant.operation.operands;
    operand->next = nullptr;
    // A node other than the operand is taken as the finished conversion. Getting the operand
    // itself back means nothing was done, and the comparison is then built here.
    an_expr_node* compare = promote_integral_node(operand);
    if (compare == operand) {
        // Already 0 or 1: compared with zero all the same, so that the
        // conversion is an operation the back end knows.
        compare = not_equal_zero(operand, get_integer_type(ik_int));
    }
    // The comparison may have been typed int; giving it the node's type lets the surrounding
    // expression see the type it had before.
    compare->type = node->type;
    overwrite_node(node, compare);
}

namespace {

// TRUE when a copy that temp_copy_of_lvalue made reads a compiler temporary
// (through field selections): the first use of the address assigns it.
a_boolean copy_reads_temp(an_expr_node* copy) {
    // A member of a temporary is still a read of that temporary, so field selections are peeled
    // off until something else is reached.
    while (copy->kind == enk_operation && (copy->variant.operation.op == eok_field_select ||
                                           copy->variant.operation.op == eok_bit_field_select))
        copy = copy->variant.operation.operands;
    if (copy->kind != enk_variable)
        return FALSE;
    a_variable* variable = copy->variant.variable;
    // Both conditions must hold: a variable with a name is not such a temporary, even if it was
    // generated.
    return variable->source_corresp.name == nullptr && (variable->flags2 & vf2_compiler_generated);
}

} // namespace

void lower_bool_increment(an_expr_node* node) {
    an_expr_operator_kind op = node->variant.operation.op;
    // The operators 14 and 16 count up and 14 and 15 are postfix, so whatever else arrives is
    // treated as a prefix decrement. The caller must pass no other kind of operation.
    a_boolean increment = op == 14 || op == 16;
    a_boolean postfix = op == 14 || op == 15;
    a_type* type = node->type;
    // A prefix form may yield the object's address, and its type is then a pointer. The bool type
    // is taken from what the operand points to in that case.
    if (!is_bool_type(type))
        type = unqualified_type(type_pointed_to(node->variant.operation.operands->type));
    an_expr_node* address = node->variant.operation.operands;
    address->next = nullptr;
    // The constant is set up as an int 1 and then given the bool type, so that it can be stored
    // without a conversion.
    auto one = [&]() {
        a_constant constant;
        set_integer_constant(&constant, 1, 0, ik_int);
        constant.type = type;
        return make_constant_node(&constant);
    };
    // A postfix form whose value nobody uses needs no saved old value and takes the shorter prefix
    // form.
    if (!postfix || value_discarded(node)) {
        an_expr_node* value;
        if (increment) {
            value = one();
        } else {
            // A decrement reads the object and writes it, so the address is needed twice. An
            // increment stores 1 whatever was there and gets by with one use.
            an_expr_node* again = temp_copy_of_lvalue(address);
            if (copy_reads_temp(again)) {
                // The address went to a temporary, which its first use
                // assigns: (t = !old value, operand = t) reads and writes
                // in that order.
                a_variable* temp = get_temp_of_type(unqualified_type(type));
                // The read goes through the first use, which also sets the address temporary, and
                // the comma makes it finish before the store uses that temporary. In a single
                // assignment the store's address and its value have no such fixed order.
                an_expr_node* negated =
                    make_operator_node(4, get_integer_type(ik_int), value_at(address));
                an_expr_node* save =
                    make_assignment_to_variable(temp, make_implicit_cast_node(negated, type));
                an_expr_node* store = make_assignment_through(again, make_variable_node(temp));
                an_expr_node* sequence = make_comma_node(save, store);
                sequence->type = type;
                overwrite_node(node, sequence);
                return;
            }
            // The address is written through its first use, read through
            // the copy.
            an_expr_node* negated =
                make_operator_node(4, get_integer_type(ik_int), value_at(again));
            value = make_implicit_cast_node(negated, type);
        }
        overwrite_node(node, make_assignment_through(address, value));
        return;
    }
    // (t = old value, operand = 1 or !t, t)
    a_variable* temp = get_temp_of_type(unqualified_type(type));
    // The copy has to be taken before value_at, which turns the address node itself into the read.
    an_expr_node* again = temp_copy_of_lvalue(address);
    an_expr_node* save = make_assignment_to_variable(temp, value_at(address));
    an_expr_node* value;
    if (increment) {
        value = one();
    } else {
        an_expr_node* negated =
            make_operator_node(4, get_integer_type(ik_int), make_variable_node(temp));
        // The new value is computed from the saved one, so the object is read once. With an old
        // value of 1, t becomes 1, the object gets 0 and the expression yields 1.
        value = make_implicit_cast_node(negated, type);
    }
    an_expr_node* store = make_assignment_through(again, value);
    an_expr_node* sequence = make_comma_node(save, store);
    // The saved value comes last and so becomes the result of the whole sequence, as the postfix
    // form demands.
    sequence = make_comma_node(sequence, make_variable_node(temp));
    sequence->type = type;
    overwrite_node(node, sequence);
}

// Replaces the compound assignment by the plain operation, done in the type of the right operand,
// followed by a test against zero. A result of 4 thus stores 1 and a result of 0 stores 0, where
// storing the bits unchanged could leave something other than 0 or 1 in the object.
void lower_bool_compound_assignment(an_expr_node* node) {
    static const struct {
        an_expr_operator_kind compound;
        an_expr_operator_kind binary;
    } operators[] = {
        {90, 28}, {91, 29}, {92, 30},   {93, 31},   {94, 74},   {95, 41},   {96, 42},
        {97, 43}, {98, 44}, {101, 116}, {102, 117}, {103, 118}, {104, 119}, {105, 120},
    };
    an_expr_operator_kind op = node->variant.operation.op;
    // Zero stands for "not found"; no entry of the table has it as its plain operator.
    an_expr_operator_kind binary = 0;
    for (const auto& entry : operators) {
        if (entry.compound == op)
            binary = entry.binary;
    }
    if (binary == 0)
        internal_error("lower_bool_compound_assignment: bad operator");
    a_type* type = node->type;
    an_expr_node* address = node->variant.operation.operands;
    if (!is_bool_type(type))
        type = unqualified_type(type_pointed_to(address->type));
    // The right operand is fetched before the links are cut, since it is reachable just through
    // the address node.
    an_expr_node* value = address->next;
    address->next = nullptr;
    value->next = nullptr;
    a_type* value_type = unqualified_type(value->type);
    // An address that can simply be written twice needs no temporary: a copy of it serves the read
    // and the original serves the store.
    if (is_trivially_duplicable(address)) {
        an_expr_node* read = convert_node_to_type(value_at(copy_expr_tree(address, 0)), value_type);
        an_expr_node* result = binary_node(binary, value_type, read, value);
        overwrite_node(node, make_assignment_through(address, not_equal_zero(result, type)));
        return;
    }
    // (t = old value op v, operand = t != 0), the address read through its
    // first use and written through the second.
    an_expr_node* again = temp_copy_of_lvalue(address);
    // This first use of the address sets its temporary, if there is one. It sits in the left part
    // of the comma, so the store in the right part finds it assigned.
    an_expr_node* read = convert_node_to_type(value_at(address), value_type);
    // The temporary has the type of the operation and not bool, so that the test against zero sees
    // the full result.
    a_variable* temp = get_temp_of_type(value_type);
    an_expr_node* save =
        make_assignment_to_variable(temp, binary_node(binary, value_type, read, value));
    an_expr_node* store =
        make_assignment_through(again, not_equal_zero(make_variable_node(temp), type));
    an_expr_node* sequence = make_comma_node(save, store);
    sequence->type = type;
    overwrite_node(node, sequence);
}

// ---------------------------------------------------------------------------
// GNU minimum and maximum

void lower_gnu_min_max(an_expr_node* node) {
    // The result is the left operand when the comparison holds and the right one otherwise, so the
    // choice made here is all that separates a minimum from a maximum.
    an_expr_operator_kind compare;
    switch (node->variant.operation.op) {
    case 38:
        compare = 35;
        break;
    case 39:
        compare = 34;
        break;
    case 51:
        compare = 48;
        break;
    case 52:
        compare = 47;
        break;
    case 83:
        compare = 80;
        break;
    case 84:
        compare = 79;
        break;
    default:
        internal_error("lower_gnu_min_max: bad operator");
    }
    an_expr_node* left = node->variant.operation.operands;
    an_expr_node* right = left->next;
    // The comparison evaluates both operands first; the chosen one is read
    // again through its second use.
    an_expr_node* left_again = temp_copy_of_expr(left);
    an_expr_node* right_again = temp_copy_of_expr(right);
    an_expr_node* test = binary_node(compare, get_integer_type(ik_int), left, right);
    // The conditional expects its operands in the order test, value if true, value if false.
    test->next = left_again;
    left_again->next = right_again;
    right_again->next = nullptr;
    rewrite_as_operation(node, eok_conditional, node->type, test);
}

// ---------------------------------------------------------------------------
// Operations on lvalue commas and conditionals

namespace {

// A second operand used once in each branch: a copy when that is cheap and
// computes the same; otherwise it is assigned to a temporary before the
// conditional (*before) and both branches read the temporary.
an_expr_node* operand_for_second_branch(an_expr_node* operand, an_expr_node** before) {
    *before = nullptr;
    an_expr_node* again = temp_copy_of_expr(operand);
    // Tells which way temp_copy_of_expr went. Null means that the operand is unchanged and can
    // stand in both branches; otherwise the operand has become the assignment that fills the
    // temporary.
    a_variable* temp = assignment_to_unnamed_temp(operand);
    if (temp == nullptr)
        return again;
    *before = duplicate_expr_node(operand);
    // The assignment was duplicated first and now moves ahead of the conditional. If it stayed in
    // the first branch, the second branch would read a temporary that was not set.
    overwrite_node(operand, make_variable_node(temp));
    return again;
}

// Makes the same operation on other operands, for pushing an operator into a comma or a branch.
// Type, flags and position are kept, but not the value-used mark, which belongs to the old place
// in the tree.
an_expr_node* operation_like(an_expr_node* node, an_expr_node* first, an_expr_node* second) {
    first->next = second;
    if (second != nullptr)
        second->next = nullptr;
    an_expr_node* made = make_operator_node(node->variant.operation.op, node->type, first);
    made->flags = node->flags & ~enf_value_used;
    made->variant.operation.operation_flags = node->variant.operation.operation_flags;
    made->range = node->range;
    made->position = node->position;
    return made;
}

// Prefix ++ and -- of integers, floating values and pointers: in C++ they
// yield their operand as an lvalue, which a statement does not use.
a_boolean is_prefix_incr_decr(an_expr_operator_kind op) {
    return op == 16 || op == 17 || op == 20 || op == 21 || op == 24 || op == 25;
}

} // namespace

// Works from a list instead of by recursion: a rewrite can put the operator directly above another
// comma or conditional, so the new operations are queued and examined in turn. Nodes are
// overwritten in place, because the parent keeps pointing at them.
void distribute_over_lvalue_operand(an_expr_node* node, a_boolean lvalue_needed) {
    std::vector<an_expr_node*> pending{node};
    while (!pending.empty()) {
        an_expr_node* n = pending.back();
        pending.pop_back();
        if (n->kind != enk_operation || n->variant.operation.op == eok_comma)
            continue;
        an_expr_node* first = n->variant.operation.operands;
        if (first == nullptr)
            continue;
        an_expr_node* second = first->next;
        // Operations with three or more operands are left alone; that includes conditionals, which
        // this function itself creates.
        if (second != nullptr && second->next != nullptr)
            continue;
        an_expr_operator_kind first_op =
            first->kind == enk_operation ? first->variant.operation.op : eok_none_yet;
        // A comma or conditional that yields a plain value needs no rewriting. It matters just
        // when the operator needs the address of the object that the operand selects.
        a_boolean lvalue_first = (first->flags & enf_yields_address) &&
                                 (first_op == eok_comma || first_op == eok_conditional);
        if (lvalue_first && first_op == eok_comma) {
            // op (a, b) -> (a, op b)
            an_expr_node* a = first->variant.operation.operands;
            an_expr_node* b = a->next;
            // The operator now applies to b, and a second operand, if present, moves along with it
            // and is evaluated after a, as before.
            an_expr_node* inner = operation_like(n, b, second);
            a->next = inner;
            inner->next = nullptr;
            rewrite_as_operation(n, eok_comma, n->type, a);
            n->flags |= inner->flags & enf_yields_address;
            // If b is itself a comma, another round is needed: op (a, (b, c)) becomes (a, op (b,
            // c)) and then (a, (b, op c)).
            pending.push_back(inner);
            continue;
        }
        if (lvalue_first) {
            // op (c ? x : y) -> c ? op x : op y
            an_expr_node* c = first->variant.operation.operands;
            // Both branches are fetched before operation_like relinks them to the second operand.
            an_expr_node* x = c->next;
            an_expr_node* y = x->next;
            an_expr_node* before = nullptr;
            // The second operand appears in both branches but its nodes can be linked into one
            // alone, so the other branch needs nodes of its own.
            an_expr_node* second_again =
                second != nullptr ? operand_for_second_branch(second, &before) : nullptr;
            an_expr_node* then_part = operation_like(n, x, second);
            an_expr_node* else_part = operation_like(n, y, second_again);
            c->next = then_part;
            then_part->next = else_part;
            else_part->next = nullptr;
            a_type* type = n->type;
            // Saved now because overwriting the node below replaces its flags.
            uint8_t address_flag = n->flags & enf_yields_address;
            an_expr_node* conditional = make_operator_node(eok_conditional, type, c);
            conditional->flags |= address_flag;
            // The temporary for the second operand is filled ahead of the test, so both branches
            // find it set.
            if (before != nullptr) {
                conditional = make_comma_node(before, conditional);
                conditional->flags |= address_flag;
            }
            overwrite_node(n, conditional);
            // Either branch may again be a comma or conditional, or an assignment that yields an
            // address, so both are examined.
            pending.push_back(then_part);
            pending.push_back(else_part);
            continue;
        }
        an_expr_operator_kind own_op = n->variant.operation.op;
        // The lvalue_needed argument speaks of the node passed in. Operations queued by the
        // rewrites above fail the first test and go on to the general form below.
        if (n == node && !lvalue_needed && (n->flags & enf_yields_address) &&
            (is_assignment_operator(own_op) || is_prefix_incr_decr(own_op)) &&
            is_pointer_type(n->type)) {
            // A C++ assignment whose object nobody uses as an lvalue yields
            // its value only.
            n->flags &= uint8_t(~enf_yields_address);
            // The type was a pointer to the object; without the address mark it must be the type
            // of the value.
            n->type = type_pointed_to(n->type);
            continue;
        }
        if ((n->flags & enf_yields_address) &&
            (is_assignment_operator(own_op) || is_prefix_incr_decr(own_op))) {
            // An assignment whose object is used as an lvalue: (assignment,
            // address of the object again).
            an_expr_node* again = temp_copy_of_lvalue(first);
            first->next = second;
            // The assignment moves to a new node because n itself is about to become the comma.
            an_expr_node* assignment = duplicate_expr_node(n);
            assignment->flags &= ~enf_yields_address;
            assignment->type = type_pointed_to(n->type);
            a_type* type = n->type;
            an_expr_node* sequence = make_comma_node(assignment, again);
            sequence->type = type;
            sequence->flags |= enf_yields_address;
            overwrite_node(n, sequence);
        }
    }
}

// ---------------------------------------------------------------------------
// Variable arguments

void lower_va_operation(an_expr_node* node) {
    // The second operand is saved before the list is detached, and is used again in the copying
    // case alone.
    an_expr_node* list = node->variant.operation.operands;
    an_expr_node* second = list->next;
    list->next = nullptr;
    a_type* list_type = unqualified_type(type_pointed_to(list->type));
    an_expr_node* lowered = nullptr;
    switch (node->variant.operation.op) {
    case 132:
    case 136: {
        if (va_start_routine == nullptr)
            internal_error("lower_va_operation: no __va_start");
        a_type* routine_type = va_start_routine->type;
        an_expr_node* callee = make_routine_address_node(va_start_routine, FALSE);
        a_type* param_type =
            skip_typerefs(routine_type)->variant.routine.extra_info->param_type_list->type;
        // The argument is converted to the type the routine declares, which need not be the type
        // of the list expression.
        callee->next = convert_node_to_type(list, param_type);
        lowered = make_operator_node(129, get_void_type(), callee);
        break;
    }
    case 133: {
        a_type* type = node->type;
        uint64_t word = targ_sizeof_int;
        // Rounds the size up to whole words. With a word of 4, a size of 1 gives (1 + 3) / 4 * 4 =
        // 4, a size of 5 gives 8, and a size of 8 stays 8.
        uint64_t slot = (skip_typerefs(type)->size + word - 1) / word * word;
        // The walk is done on a pointer to char whatever the list's type.
        a_type* bytes = make_pointer_type(get_integer_type(ik_char));
        a_variable* temp = make_context_temp(bytes);
        an_expr_node* again = temp_copy_of_lvalue(list);
        // Builds (t = list, (list = t + slot, value at t)). The list moves on before the argument
        // is read, so the read must use the saved pointer and not the list.
        an_expr_node* save =
            make_assignment_to_variable(temp, convert_node_to_type(value_at(list), bytes));
        an_expr_node* step = binary_node(eok_pointer_add, bytes, make_variable_node(temp),
                                         make_integer_constant_node(int64_t(slot), ik_int));
        an_expr_node* advance =
            make_assignment_through(again, convert_node_to_type(step, list_type));
        an_expr_node* value =
            value_at(make_cast_node(make_variable_node(temp), make_pointer_type(type)));
        an_expr_node* tail = make_comma_node(advance, value);
        tail->type = type;
        lowered = make_comma_node(save, tail);
        lowered->type = type;
        break;
    }
    case 134:
        // Nothing is left to do at run time, but the operand is still evaluated for its side
        // effects.
        lowered = make_cast_node(list, get_void_type());
        break;
    case 135: {
        second->next = nullptr;
        // Both operands are addresses: the value behind the second is read and stored through the
        // first, and the cast discards the result of the assignment.
        lowered = make_cast_node(make_assignment_through(list, value_at(second)), get_void_type());
        break;
    }
    default:
        internal_error("lower_va_operation: bad operator");
    }
    overwrite_node(node, lowered);
}

// ---------------------------------------------------------------------------
// Declaration statements

void lower_declaration_statement_exprs(a_statement* statement) {
    // Only C99 source records expressions with its declarations (the
    // bounds of variable-length arrays); no option selects that mode yet.
    if (!c99_mode || statement->kind != stmk_decl || statement->variant.decl.is_type ||
        statement->variant.decl.variable == nullptr)
        return;
    // Goes from the outermost dimension inwards and looks through typerefs at each level. For an
    // array [n][3][m] it lowers n, passes over 3 and lowers m. The walk ends at the first type
    // that is not an array, so bounds behind a pointer are not visited.
    for (a_type* type = statement->variant.decl.variable->type; type != nullptr;) {
        a_type* skipped = skip_typerefs(type);
        if (skipped->kind != tk_array)
            break;
        if (skipped->variant.array.array_flags & atf_expr_bound)
            lower_c99_expression(skipped->variant.array.bound_expr);
        type = skipped->variant.array.element_type;
    }
}

// ---------------------------------------------------------------------------
// Conversions between pointers to related classes

namespace {

// The class a pointer (or reference) type points to, checked.
a_routine* dynamic_cast_routine = nullptr;
// These two cells are handed to call_runtime_routine by lower_dynamic_cast, one for each form of
// the cast.
a_routine* dynamic_cast_ref_routine = nullptr;

a_type* related_class_of(a_type* type, const char* not_pointer, const char* not_class) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind != tk_pointer)
        internal_error(not_pointer);
    a_type* pointed = skip_typerefs(type_pointed_to(skipped));
    if (!is_class_kind_type(pointed))
        internal_error(not_class);
    // A subobject type is mapped back to its class, so that callers can compare it with base
    // entries and ask for its own bases.
    return class_of_subobject_type(pointed);
}

a_boolean is_this_parameter(an_expr_node* expr) {
    // The scope is null outside a routine being lowered, and no variable qualifies then.
    return expr->kind == enk_variable && curr_lowered_routine_scope != nullptr &&
           expr->variant.variable != nullptr &&
           expr->variant.variable == curr_lowered_routine_scope->function.variable_1;
}

} // namespace

// Errs on the side of FALSE, which costs a needless test at run time; a wrong TRUE would drop a
// test that is needed. The loop peels off operations that cannot turn a null pointer into another
// one or the reverse.
a_boolean operand_known_not_null(an_expr_node* expr) {
    while (expr != nullptr) {
        switch (expr->kind) {
        case enk_operation: {
            an_expr_operator_kind op = expr->variant.operation.op;
            an_expr_node* object = expr->variant.operation.operands;
            if (op == eok_derived_to_base || op == eok_base_to_derived) {
                // These casts map null to null, so the answer for the operand is also the answer
                // for the cast.
                expr = object;
                continue;
            }
            if (op == eok_field_select && object != nullptr && object->next != nullptr &&
                object->next->kind == enk_field) {
                // A member at offset 8 has an address that differs from null even for a null base,
                // so it counts as not null. At offset 0 the member has the object's own address,
                // and the question passes to the object.
                if (field_byte_offset(object->next->variant.field) != 0)
                    return TRUE;
                expr = object;
                continue;
            }
            return FALSE;
        }
        case enk_constant: {
            a_constant* constant = expr->variant.constant;
            if (constant == nullptr)
                return FALSE;
            if (constant->kind == ck_address)
                return TRUE;
            return constant->kind == ck_integer && constant->variant.integer_value != 0;
        }
        case enk_variable:
            return is_this_parameter(expr);
        case enk_variable_address:
        case enk_routine_address:
            return TRUE;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// Lowers a whole chain of casts in the same direction at once, so that one null test covers them
// and, toward a derived class, one subtraction does the work of several.
void lower_related_class_cast(an_expr_node* node, a_boolean lvalue_needed) {
    const an_expr_operator_kind op = node->variant.operation.op;
    const a_boolean toward_base = op == eok_derived_to_base;
    // The chain of equal casts, outermost first, and the operand below it.
    std::vector<an_expr_node*> chain;
    an_expr_node* operand = node;
    while (operand->kind == enk_operation && operand->variant.operation.op == op) {
        chain.push_back(operand);
        operand = operand->variant.operation.operands;
    }
    struct a_step {
        a_type* from;
        a_base_class* entry;
    };
    std::vector<a_step> steps;
    a_type* source = operand->type;
    uint64_t derived_offset = 0;
    a_boolean moves = FALSE;
    // The operand's object is known to be of its class: a variable of it.
    a_boolean complete = operand->kind == enk_variable_address && operand->variant.variable &&
                         is_class_kind_type(skip_typerefs(operand->variant.variable->type));
    // The chain was collected from the outside in, so it is walked backwards to start with the
    // cast next to the operand.
    for (size_t i = chain.size(); i-- > 0;) {
        a_type* from = related_class_of(source, "related_class_cast_step: source not ptr",
                                        "related_class_cast_step: source not class");
        a_type* to = related_class_of(chain[i]->type, "related_class_cast_step: dest not ptr",
                                      "related_class_cast_step: dest not class");
        // Both classes are prelowered before their entries are used, because the expressions built
        // later need the fields and subobject types this creates.
        prelower_class_type(from);
        prelower_class_type(to);
        // The entry comes from the derived class's list in both directions; just the roles of from
        // and to are swapped.
        a_base_class* entry =
            toward_base ? find_base_class_entry(from, to) : find_base_class_entry(to, from);
        if (entry->flags & bcf_virtual) {
            if (!toward_base)
                internal_error("related_class_cast_step: derived cast is virtual");
            // The first step alone starts at the whole variable, so it alone may use the fixed
            // offset of a virtual base. From there on the pointer refers to a part of the object.
            a_boolean fixed = steps.empty() && complete &&
                              same_type_entry(skip_typerefs(operand->variant.variable->type), from);
            // Reading a stored pointer to the virtual base would go through the operand, so this
            // counts as a move even when the base happens to lie at offset 0.
            if (!fixed || base_class_offset(find_virtual_base_class_of(from, to)) != 0)
                moves = TRUE;
        } else if (base_class_offset(entry) != 0) {
            moves = TRUE;
        }
        if (!toward_base)
            derived_offset += base_class_offset(entry);
        steps.push_back(a_step{from, entry});
        source = chain[i]->type;
    }
    a_boolean reference =
        lvalue_needed || (node->variant.operation.operation_flags & eof_reference_conversion);
    // A null pointer must stay null, and this matters just when the address changes: an offset of
    // 8 would turn null into 8, while an offset of 0 leaves it as it is. A reference is taken to
    // refer to an object and gets no test.
    a_boolean test = !reference && moves && !operand_known_not_null(operand);
    operand->next = nullptr;
    // With a test, the operand itself goes into the condition, which runs first, and the
    // conversion reads the copy.
    an_expr_node* pointer = test ? temp_copy_of_expr(operand) : operand;
    if (toward_base) {
        for (size_t i = 0; i < steps.size(); ++i) {
            a_base_class* entry = steps[i].entry;
            // When complete is set, the operand is the address of a variable, which
            // operand_known_not_null accepts. No test is made then, so the operand node still is
            // that address when it is looked at here.
            a_boolean fixed =
                i == 0 && complete &&
                same_type_entry(skip_typerefs(operand->variant.variable->type), steps[i].from);
            pointer = (entry->flags & bcf_virtual) ? make_vbase_class_lvalue(pointer, entry, fixed)
                                                   : make_base_class_lvalue(pointer, entry, FALSE);
        }
    } else if (derived_offset != 0) {
        a_type_qualifier_set memory =
            keep_type_qualifiers(accumulated_type_qualifiers(type_pointed_to(pointer->type), FALSE),
                                 tq_memory_attribute);
        a_type* bytes = get_integer_type(ik_char);
        if (!qualifiers_are_empty(memory))
            bytes = make_qualified_type(bytes, memory);
        // Converted to a pointer to char so that the subtraction counts bytes, with the memory
        // qualifiers of the object kept.
        pointer = make_implicit_cast_node(pointer, make_pointer_type(bytes));
        pointer->next = make_integer_constant_node(int64_t(derived_offset),
                                                   an_integer_kind(targ_size_t_int_kind));
        pointer = make_operator_node(eok_pointer_subtract, pointer->type, pointer);
    }
    pointer->next = nullptr;
    // The base expressions yield pointers to subobject types, so a conversion to the type the cast
    // had is often still due.
    if (!identical_types(pointer->type, node->type))
        pointer = make_implicit_cast_node(pointer, node->type);
    if (test) {
        an_expr_node* condition = not_equal_zero(operand, get_integer_type(ik_int));
        // The conditional's operands are the test, the converted pointer and a null of the target
        // type, in this order.
        condition->next = pointer;
        pointer->next = zero_node_of_type(node->type);
        pointer = make_operator_node(eok_conditional, node->type, condition);
    }
    overwrite_node(node, pointer);
}

// The pointer passed in must be the first use of its expression: it is evaluated in the condition,
// and the value may then read copies that depend on it. The value is evaluated just when the
// pointer is not null; otherwise the result is a zero of the given type.
an_expr_node* null_tested_value(an_expr_node* pointer, an_expr_node* value, a_type* type) {
    pointer->next = nullptr;
    an_expr_node* condition = not_equal_zero(pointer, get_integer_type(ik_int));
    condition->next = value;
    value->next = zero_node_of_type(type);
    return make_operator_node(eok_conditional, type, condition);
}

void lower_dynamic_cast(an_expr_node* node) {
    an_expr_node* operand = node->variant.operation.operands;
    operand->next = nullptr;
    a_type* target = node->type;
    a_type* source_class = related_class_of(operand->type, "lower_dynamic_cast: source not ptr",
                                            "lower_dynamic_cast: source not class");
    // A target that is not a pointer leaves target_class null, and a pointer to void gives a type
    // that is not a class. In both cases the routine receives a null record for the target.
    a_type* target_pointer = skip_typerefs(target);
    a_type* target_class =
        is_pointer_type(target_pointer) ? skip_typerefs(type_pointed_to(target_pointer)) : nullptr;
    a_type* void_pointer = make_pointer_type(get_void_type());
    a_type* record_pointer = make_pointer_type(make_qualified_type(xxx_type_info_type(), tq_const));
    // The object as found through its table, and as given.
    an_expr_node* object = temp_copy_of_expr(operand);
    // The search for the table may step into a base, and object is moved along the same way. The
    // table pointer and the object address passed to the routine thus belong to the same
    // subobject.
    an_expr_node* table = make_any_vptr_rvalue(temp_copy_of_expr(operand), &object);
    object = make_implicit_cast_node(object, void_pointer);
    an_expr_node* target_record =
        target_class != nullptr && is_class_kind_type(target_class)
            ? make_referenced_address_of_variable_node(type_info_variable_for_type(target_class))
            : zero_node_of_type(record_pointer);
    // A further copy that is not moved, so the routine also receives the address as the source
    // expression gave it.
    an_expr_node* original = make_implicit_cast_node(temp_copy_of_expr(operand), void_pointer);
    an_expr_node* source_record =
        make_referenced_address_of_variable_node(type_info_variable_for_type(source_class));
    // The argument list is linked last, because the calls above relink the nodes they are given.
    // The order is object, table, target record, original pointer, source record.
    object->next = table;
    table->next = target_record;
    target_record->next = original;
    original->next = source_record;
    source_record->next = nullptr;
    a_boolean reference = (node->variant.operation.byte_1 & dcf_reference) != 0;
    an_expr_node* call =
        reference
            ? call_runtime_routine("__dynamic_cast_ref", &dynamic_cast_ref_routine, void_pointer,
                                   object)
            : call_runtime_routine("__dynamic_cast", &dynamic_cast_routine, void_pointer, object);
    an_expr_node* value = make_cast_node(call, target);
    // The operand serves as the first use and is tested before the call, whose arguments read the
    // copies made above. For a null pointer the table is thus not read and the result is null.
    overwrite_node(node, null_tested_value(operand, value, target));
}

void lower_il_expr_one_time_init() {
    // Registers the addresses of the cells and not their contents, so the cells must be objects of
    // static lifetime, as they are.
    register_runtime_routine_cell(&dynamic_cast_routine);
    register_runtime_routine_cell(&dynamic_cast_ref_routine);
}

void lower_il_expr_init_for_trans_unit() {
    // Both cells start empty in each translation unit, so that a routine entry made for the unit
    // before is not used again.
    dynamic_cast_routine = nullptr;
    dynamic_cast_ref_routine = nullptr;
}
