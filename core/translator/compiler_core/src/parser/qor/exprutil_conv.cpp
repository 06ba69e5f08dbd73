// Value conversions of operands: lvalues are loaded (folding what is known
// at compile time), references add their indirection, arrays and functions
// decay to pointers, class rvalues give up their addresses, GNU generalized
// lvalues, and the default argument promotions.

#include "parser/qor/exprutil_ops.h"
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

// Operators whose result is one of two operands. rvalue_node loads both operands and may fold
// them, while conv_function_designator_to_ptr_to_function follows just the last one.
a_boolean is_min_max_operator(an_expr_operator_kind op) {
    switch (op) {
    case 38:
    case 39:
    case 51:
    case 52:
    case 83:
    case 84:
    case 152:
    case 153:
        return TRUE;
    default:
        return FALSE;
    }
}

// The result of these operators is that of their last operand. Conversions are applied to that
// operand alone, and the ones before it stay in the tree for their effects.
a_boolean is_sequencing_operator(an_expr_operator_kind op) {
    return op == eok_comma || (op >= 113 && op <= 115);
}

// A node with this flag stands for an object but computes its address, and its type is a pointer.
// Code that turns the node into a plain value or a plain pointer must clear the flag, or the
// object would be loaded once too often.
a_boolean yields_address(an_expr_node* node) {
    return (node->flags & enf_yields_address) != 0;
}

// The operation must have at least one operand; an empty list is not tested for.
an_expr_node* last_operand(an_expr_node* node) {
    an_expr_node* operand = node->variant.operation.operands;
    while (operand->next != nullptr)
        operand = operand->next;
    return operand;
}

// Replaces the operand old_node of an operation by new_node, keeping the
// operand list linked.
void replace_operand(an_expr_node* operation, an_expr_node* old_node, an_expr_node* new_node) {
    if (old_node == new_node)
        return;
    // The old node must still be in the list and still hold its own next link, since the place is
    // found by identity and the rest of the list is taken from that link.
    new_node->next = old_node->next;
    an_expr_node** link = &operation->variant.operation.operands;
    while (*link != old_node)
        link = &(*link)->next;
    *link = new_node;
}

void copy_node_positions(an_expr_node* from, an_expr_node* to) {
    // A range is copied between nodes of every kind, a position just from operation to operation.
    // When rvalue_node replaces an expression by a constant, the constant therefore takes over the
    // range alone.
    to->range = from->range;
    if (from->kind == enk_operation && to->kind == enk_operation)
        to->position = from->position;
}

// The constant a node holds, or null.
a_constant* node_constant(an_expr_node* node) {
    return node != nullptr && node->kind == enk_constant ? node->variant.constant : nullptr;
}

// TRUE when the constant condition has a known value; *is_true tells which.
a_boolean known_condition(an_expr_node* condition, a_boolean* is_true) {
    // The output is written only when TRUE is returned, so a caller must not look at it after
    // FALSE.
    a_constant* constant = node_constant(condition);
    if (constant == nullptr || !constant_is_known_value(constant))
        return FALSE;
    *is_true = !is_false_constant(constant);
    return TRUE;
}

a_type* pointer_to_unqualified_pointed_type(an_expr_node* node) {
    return unqualified_type_except_class(type_pointed_to(node->type));
}

} // namespace

// ===========================================================================
// Lvalue-to-rvalue and reference conversions
// ===========================================================================

void conv_lvalue_to_rvalue(an_operand* operand) {
    // Anything that is not an lvalue returns untouched, so calling this on a value already loaded
    // does no harm. Arrays are refused because they decay through array_to_pointer and are not
    // loaded as a whole.
    if (operand->value_kind != vk_lvalue)
        return;
    if (is_array_type(operand->type))
        internal_error("conv_lvalue_to_rvalue: array lvalue");
    an_operand saved = *operand;
    add_reference_kind(operand->references, rfk_reference, rfk_read);
    add_reference_kind(operand->references, rfk_address_taken, rfk_read);
    if (is_error_operand(operand)) {
        set_operand_to_error(operand);
        finish_operand_transformation(operand, &saved);
        return;
    }
    // A template class that has not been instantiated yet would look incomplete, so this comes
    // before the test. Outside C++ an lvalue of type void, such as a dereferenced void*, is let
    // through.
    instantiate_template_class_if_needed(operand->type);
    if (is_incomplete_type(operand->type) &&
        !(language_dialect != ld_cplusplus && is_void_type(operand->type))) {
        error_at(70, &operand->position);
        set_operand_to_error(operand);
        finish_operand_transformation(operand, &saved);
        return;
    }
    // The address one past the end of an array may be formed but not read, and this is where the
    // read becomes certain. The check needs the address, which is gone once the operand has been
    // loaded.
    check_constant_subscript(operand);
    a_boolean counts_as_constant = FALSE;
    a_boolean remove_qualifiers = FALSE;
    if (operand->kind == ok_expression) {
        an_expr_node* node = operand->variant.expr;
        // A cast that was treated as an lvalue is read by loading the object with its own type and
        // converting the value afterwards. For a 32-bit object holding 70000 and a cast to a
        // 16-bit integer, 70000 is loaded and the cast gives 4464.
        if (node->kind == enk_operation && node->variant.operation.op == eok_lvalue_cast) {
            an_expr_node* inner = node->variant.operation.operands;
            an_operand value;
            if (inner->kind == enk_constant) {
                make_constant_operand(inner->variant.constant, &value);
            } else {
                make_expression_operand(inner, inner->type, &value);
            }
            value.type = type_pointed_to(inner->type);
            value.value_kind = vk_lvalue;
            value.position = operand->position;
            value.end_position = operand->end_position;
            conv_lvalue_to_rvalue(&value);
            if (value.kind == ok_expression) {
                // The existing node is reused: its operand becomes the loaded value, its operator
                // an ordinary cast, and its type that of the value instead of an address.
                an_expr_node* converted = value.variant.expr;
                converted->next = nullptr;
                node->variant.operation.operands = converted;
                node->variant.operation.op = eok_cast;
                node->variant.operation.operation_flags &= uint8_t(~eof_lvalue_cast);
                node->type = operand->type;
                make_expression_operand(node, operand->type, operand);
            } else {
                // The object's value was known, so the cast is applied to the constant and no node
                // is needed. An operand in error also comes this way and stays in error.
                cast_operand(operand->type, &value, FALSE, TRUE, FALSE, FALSE);
                *operand = value;
            }
            counts_as_constant = operand->kind == ok_constant;
            remove_qualifiers = TRUE;
        } else {
            a_constant constant;
            // A null result means that the value is known and has been stored in the local
            // constant; otherwise the returned node computes it.
            an_expr_node* result = rvalue_node(node, &counts_as_constant, &constant);
            if (result == nullptr) {
                make_constant_operand(&constant, operand);
            } else {
                make_expression_operand(result, result->type, operand);
            }
        }
    } else if (operand->kind == ok_constant) {
        a_constant* constant = &operand->variant.constant;
        a_variable* variable = nullptr;
        if (address_constant_target_variable(constant, &variable)) {
            // A const variable with a known value is replaced by that value: after const int n =
            // 5, reading n gives the constant 5. Any other variable is read by a variable node,
            // without an indirection over its address.
            a_constant* value = const_variable_constant(variable);
            if (value != nullptr) {
                make_const_variable_value_operand(value, operand);
                counts_as_constant = TRUE;
                remove_qualifiers = TRUE;
            } else {
                a_type* type = operand->type;
                make_expression_operand(make_variable_node(variable), type, operand);
                operand->type = operand->variant.expr->type;
            }
        } else if (constant->kind == ck_template_param &&
                   constant->variant.template_param.kind == 5) {
            // convert_class_operand forms the address of a template constant by wrapping a
            // constant of kind 2 in one of kind 5. Reading through such an address undoes the
            // wrapping and yields the inner constant again.
            a_constant* addressed = constant->variant.template_param.operand_1.constant;
            fe_assert(addressed->kind == ck_template_param &&
                      addressed->variant.template_param.kind == 2);
            a_type* type = operand->type;
            make_constant_operand(addressed, operand);
            operand->type = type;
            counts_as_constant = TRUE;
            remove_qualifiers = TRUE;
        } else {
            // Reading a character of a literal, as in "abc"[1], can be folded. The character is
            // fetched in strict mode too, but there it does not count as a constant, so a constant
            // expression that uses it ends in the error below.
            a_boolean done = FALSE;
            if (constant->kind == ck_address && constant->variant.address.kind == abk_constant &&
                constant->variant.address.constant->kind == ck_string)
                fetch_string_literal_character(operand, &done);
            if (done) {
                counts_as_constant = !strict_mode;
                remove_qualifiers = TRUE;
            } else {
                a_type* type = operand->type;
                // The constant still points into the operand, so the address node has to be made
                // before the operand is overwritten.
                an_expr_node* address = make_constant_node(constant);
                an_expr_node* value = dereference_address_node(address);
                make_expression_operand(value, value->type, operand);
                (void)type;
            }
        }
    } else {
        internal_error("conv_lvalue_to_rvalue: addr not constant or expr");
    }
    // A loaded value has no qualifiers of its own unless it is a class. In an expression the types
    // of node and operand must change together; a constant carries its own type, so it goes
    // through cast_operand.
    if (remove_qualifiers && operand->kind != ok_error) {
        a_type* unqualified = unqualified_type_except_class(operand->type);
        if (unqualified != operand->type) {
            if (operand->kind == ok_expression) {
                operand->variant.expr->type = unqualified;
                operand->type = unqualified;
            } else if (operand->kind == ok_constant) {
                cast_operand(unqualified, operand, FALSE, TRUE, FALSE, FALSE);
            }
        }
    }
    operand->value_kind = operand->kind == ok_error ? vk_none : vk_rvalue;
    // This is decided last, once each way of finding a known value has been tried. The original
    // positions are put back first so that the error points at the source expression and not at a
    // rebuilt operand.
    if (constant_expression_context() && !counts_as_constant && operand->kind != ok_error) {
        operand->position = saved.position;
        operand->end_position = saved.end_position;
        error_at(28, &operand->position);
        set_operand_to_error(operand);
    }
    finish_operand_transformation(operand, &saved);
    // The load ends the link to the names used: later conversions of the value cannot mark those
    // references again.
    operand->references = nullptr;
}

namespace {

// Operators whose result is the address an lvalue carries.
a_boolean is_reference_value_operator(an_expr_operator_kind op) {
    return op == eok_indirect || op == 129 || op == 130 || op == 131;
}

} // namespace

// Turns a node that computes an object's address into one that yields its value. If constant_out
// is given and the value is known, the value is stored there and null is returned; with a null
// constant_out the result is always a node, which the nested calls below rely on when they link it
// in.
an_expr_node* rvalue_node(an_expr_node* node, a_boolean* counts_as_constant,
                          a_constant* constant_out) {
    *counts_as_constant = FALSE;
    // In C++ a const variable with a constant initializer can stand for its value; in C it is not
    // a constant expression, so the shortcut is limited to C++.
    if (language_dialect == ld_cplusplus) {
        a_constant* value = node_const_variable_constant(node, nullptr);
        if (value != nullptr) {
            *counts_as_constant = TRUE;
            if (constant_out != nullptr) {
                copy_constant(value, constant_out);
                return nullptr;
            }
            an_expr_node* result = make_constant_node(value);
            copy_node_positions(node, result);
            return result;
        }
    }
    // The value of a reference (a loaded reference, a call returning one) is
    // the object's address: reading the object loads through it.
    if (node->kind == enk_operation && yields_address(node) &&
        !is_reference_value_operator(node->variant.operation.op)) {
        // The load is pushed into the operands that supply the result instead of being put on top.
        // A conditional that chose between the addresses of a and b now chooses between their
        // values, which lets known values show up and be folded.
        an_expr_operator_kind op = node->variant.operation.op;
        a_constant* result_constant = nullptr;
        if (is_min_max_operator(op)) {
            an_expr_node* left = node->variant.operation.operands;
            an_expr_node* right = left->next;
            a_boolean c1 = FALSE, c2 = FALSE;
            an_expr_node* new_left = rvalue_node(left, &c1, nullptr);
            replace_operand(node, left, new_left);
            an_expr_node* new_right = rvalue_node(right, &c2, nullptr);
            replace_operand(node, right, new_right);
            if (node_constant(new_left) != nullptr && node_constant(new_right) != nullptr) {
                a_constant folded;
                a_boolean not_folded = FALSE, dependent = FALSE;
                // The result type is derived from the node's type, which is still the pointer
                // here; the node takes on the value's type only at the end of this branch.
                binary_operation(op, node_constant(new_left), node_constant(new_right),
                                 pointer_to_unqualified_pointed_type(node), &folded, FALSE, TRUE,
                                 &not_folded, &dependent, &node->position);
                if (!not_folded)
                    result_constant = alloc_shareable_constant(&folded);
            }
        } else if (is_sequencing_operator(op)) {
            an_expr_node* last = last_operand(node);
            a_boolean c = FALSE;
            replace_operand(node, last, rvalue_node(last, &c, nullptr));
        } else if (op == eok_conditional) {
            an_expr_node* condition = node->variant.operation.operands;
            an_expr_node* then_node = condition->next;
            an_expr_node* else_node = then_node->next;
            a_boolean c = FALSE;
            // An arm that throws supplies no value and is left as it is.
            if (then_node->kind != enk_throw) {
                an_expr_node* converted = rvalue_node(then_node, &c, nullptr);
                replace_operand(node, then_node, converted);
                then_node = converted;
            }
            if (else_node->kind != enk_throw) {
                an_expr_node* converted = rvalue_node(else_node, &c, nullptr);
                replace_operand(node, else_node, converted);
                else_node = converted;
            }
            a_boolean is_true = FALSE;
            // With a known condition the result is constant only if the chosen arm is. For a
            // condition of 1 and arms 3 and x the result is 3; for a condition of 0 it stays a
            // conditional unless x is known as well.
            if (known_condition(condition, &is_true))
                result_constant = node_constant(is_true ? then_node : else_node);
        }
        // From here on the node computes a value. With the flag still set, another pass would load
        // through that value as if it were an address.
        node->flags &= uint8_t(~enf_yields_address);
        if (result_constant != nullptr) {
            *counts_as_constant = TRUE;
            if (constant_out != nullptr) {
                copy_constant(result_constant, constant_out);
                return nullptr;
            }
            an_expr_node* result = make_constant_node(result_constant);
            copy_node_positions(node, result);
            return result;
        }
        node->type = pointer_to_unqualified_pointed_type(node);
        return node;
    }
    a_source_range range = node->range;
    an_expr_node* result = dereference_address_node(node);
    result->range = range;
    return result;
}

void fetch_string_literal_character(an_operand* operand, a_boolean* done) {
    *done = FALSE;
    if (operand->kind != ok_constant)
        return;
    a_constant* constant = &operand->variant.constant;
    if (constant->kind != ck_address || constant->variant.address.kind != abk_constant)
        return;
    a_constant* literal = constant->variant.address.constant;
    if (literal->kind != ck_string || !is_pointer_type(constant->type))
        return;
    a_type* char_type = type_pointed_to(constant->type);
    if (!is_character_type(char_type))
        return;
    int64_t offset = constant->variant.address.offset;
    // Offsets from 0 to length - 1 are fetched. With a length of 4, offset 3 is read and offset 4
    // is not; the caller then falls back to a load at run time.
    if (offset < 0 || uint64_t(offset) >= literal->variant.string.length)
        return;
    // Reading the byte as unsigned keeps the signedness of the host's char out of the result. The
    // value is then cut to the width of the target's char and extended by the sign of the target
    // type: 0xE9 in a signed 8-bit char becomes -23, in an unsigned one it stays 233.
    uint64_t value = uint8_t(literal->variant.string.value[offset]);
    uint64_t bits = uint64_t(targ_char_bit);
    // Shifting a 64-bit value by 64 is undefined, hence the test before each shift by this width.
    if (bits < 64)
        value &= (uint64_t(1) << bits) - 1;
    a_type* sk = skip_typerefs(char_type);
    an_integer_kind kind = sk->variant.integer.int_kind;
    if (int_kind_is_signed[kind] && bits < 64 && ((value >> (bits - 1)) & 1))
        value |= ~uint64_t(0) << bits;
    // The type is saved because init_operand clears the operand, and with it the constant examined
    // above. The 64-bit value is handed over as two halves, the low one first, so -23 arrives as
    // 0xFFFFFFE9 and 0xFFFFFFFF.
    a_type* type = operand->type;
    init_operand(ok_constant, operand);
    set_integer_constant(&operand->variant.constant, uint32_t(value), uint32_t(value >> 32), kind);
    operand->variant.constant.type = type;
    operand->type = type;
    operand->value_kind = vk_rvalue;
    *done = TRUE;
}

// Both helpers also return whether the address is in range. That result is not used here; only the
// report of an address one past the end leads to the warning.
void check_constant_subscript(an_operand* operand) {
    a_boolean one_past_end = FALSE;
    if (operand->kind == ok_constant) {
        a_constant* constant = &operand->variant.constant;
        if (constant->kind == ck_address)
            valid_address_constant(constant, &one_past_end);
    } else if (operand->kind == ok_expression) {
        subscript_range(operand->variant.expr, &one_past_end);
    }
    if (one_past_end)
        warning_at(175, &operand->position);
}

namespace {

// Stops at the first cast written in the source, since that one may have given the pointer a new
// meaning.
an_expr_node* skip_implicit_casts(an_expr_node* node) {
    while (node->kind == enk_operation && node->variant.operation.op == eok_cast &&
           (node->variant.operation.operation_flags & eof_implicit))
        node = node->variant.operation.operands;
    return node;
}

// The array an address designates as a whole: the address of a variable or
// of a string literal without offset.
a_type* addressed_array_type(an_expr_node* node) {
    if (node->kind == enk_variable_address)
        return node->variant.variable->type;
    a_constant* constant = node_constant(node);
    // With an offset the address does not point at the first element, and an index counted from it
    // could not be compared with the array's bound.
    if (constant == nullptr || constant->kind != ck_address ||
        constant->variant.address.offset != 0)
        return nullptr;
    if (constant->variant.address.kind == abk_variable)
        return constant->variant.address.variable->type;
    if (constant->variant.address.kind == abk_constant &&
        constant->variant.address.constant->kind == ck_string)
        return constant->variant.address.constant->type;
    return nullptr;
}

a_boolean is_subscript_operation(an_expr_node* node) {
    return node->kind == enk_operation && (node->variant.operation.op == eok_pointer_add ||
                                           node->variant.operation.op == eok_address_select);
}

} // namespace

// FALSE means the index is proved to be out of range; TRUE means it is in range or nothing can be
// said. For int a[10], index 9 gives TRUE, 10 gives TRUE with *one_past_end set, and 11 and -1
// give FALSE.
a_boolean subscript_range(an_expr_node* node, a_boolean* one_past_end) {
    *one_past_end = FALSE;
    node = skip_implicit_casts(node);
    if (!is_subscript_operation(node))
        return TRUE;
    an_expr_node* first = node->variant.operation.operands;
    an_expr_node* second = first->next;
    // The addition may be written either way round, as in p + 2 or 2 + p, so the pointer is found
    // by its type.
    an_expr_node* pointer = is_pointer_type(first->type) ? first : second;
    an_expr_node* index = pointer == first ? second : first;
    a_constant* index_constant = node_constant(index);
    if (index_constant == nullptr || index_constant->kind != ck_integer)
        return TRUE;
    a_boolean nested_one_past_end = FALSE;
    a_type* array_type;
    an_expr_node* base = skip_implicit_casts(pointer);
    // A row is recognized by the implicit conversion from array to element pointer that lies
    // between the two subscripts. Without such a cast, as in (p + 1) + 2, both additions move
    // through the same array, and the outer one must not be measured against a row.
    if (is_subscript_operation(base) && base != pointer) {
        // An element of an array that is itself an element: its row.
        if (!subscript_range(base, &nested_one_past_end))
            return FALSE;
        array_type = type_pointed_to(base->type);
    } else {
        array_type = addressed_array_type(base);
    }
    if (array_type == nullptr || !is_array_type(array_type) || is_incomplete_type(array_type))
        return TRUE;
    // The index counts elements of the pointer's type. If that is not the array's element type,
    // index and bound are in different units and cannot be compared.
    if (!identical_types(array_element_type(array_type), type_pointed_to(pointer->type)))
        return TRUE;
    a_boolean negative = FALSE;
    uint64_t value = get_unsigned_constant_value(index_constant, &negative);
    if (negative)
        return FALSE;
    // For int m[3][4] the row m[3] is one past the end. Then m[3][0] is accepted and reported as
    // one past the end, while m[3][1] is out of range.
    if (nested_one_past_end) {
        // Past the end of the outer array only the address of the first
        // element may be formed.
        if (value != 0)
            return FALSE;
        *one_past_end = TRUE;
        return TRUE;
    }
    a_type* sk = skip_typerefs(array_type);
    // For these arrays number_of_elements is not used as a bound, so no index is rejected.
    if (sk->variant.array.array_flags & (atf_constant_bound | atf_expr_bound | atf_vla))
        return TRUE;
    uint64_t count = sk->variant.array.number_of_elements;
    // Arrays of no or one element accept every index that is not negative: for int a[1], index 5
    // gives TRUE without a report.
    if (count <= 1)
        return TRUE;
    if (value > count)
        return FALSE;
    if (value == count)
        *one_past_end = TRUE;
    return TRUE;
}

// Makes an operand of reference type into the object it refers to. The node goes on computing the
// address, typed as a pointer and flagged as such, while the operand has the object's type and is
// an lvalue or a function.
void add_reference_indirection(an_operand* operand) {
    a_type* type = skip_typerefs(operand->type);
    if (type->kind != tk_pointer || !type->variant.pointer.is_reference)
        internal_error("add_reference_indirection: not reference type");
    // The object behind a reference is found at run time here, so it is refused in a constant
    // expression.
    if (constant_expression_context()) {
        error_at(28, &curr_token_pos);
        set_operand_to_error(operand);
        return;
    }
    an_operand saved = *operand;
    a_type* referenced = type->variant.pointer.type;
    an_expr_node* node = make_node_from_operand(operand);
    // A reference variable is itself an lvalue, so the address it holds has to be loaded first.
    // The result of a call that returns a reference is that address already and gets no
    // indirection.
    if (saved.value_kind == vk_lvalue) {
        add_reference_kind(saved.references, rfk_reference, rfk_read);
        node = make_operator_node(eok_indirect, operand->type, node);
        node->variant.operation.operation_flags |= eof_implicit;
    }
    node->type = make_pointer_type(referenced);
    node->flags |= enf_yields_address;
    make_expression_operand(node, referenced, operand);
    operand->value_kind = is_routine_type(referenced) ? vk_function : vk_lvalue;
    finish_operand_transformation(operand, &saved);
    operand->references = nullptr;
}

// Changes the view of the operand and not its node: the address stays and the operand becomes the
// object at that address. Errors and types other than pointers are left alone, so callers need not
// test for them.
void operand_to_pointed_to_lvalue(an_operand* operand) {
    if (is_error_operand(operand) || !is_pointer_type(operand->type))
        return;
    a_type* pointed = type_pointed_to(operand->type);
    operand->type = pointed;
    a_boolean function = is_routine_type(pointed);
    // A template constant of kind 3 or 13 counts as a function even if its pointed-to type is not
    // a function type.
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_template_param) {
        uint8_t sub_kind = operand->variant.constant.variant.template_param.kind;
        function = function || sub_kind == 3 || sub_kind == 13;
    }
    operand->value_kind = function ? vk_function : vk_lvalue;
}

// ===========================================================================
// Array, function and class-object conversions
// ===========================================================================

a_type* array_to_pointer_type(a_type* array_type) {
    return make_pointer_type(array_element_type(array_type));
}

// Tells which type an operand would have after decay without converting it. An int[4] gives int*,
// a function gives a pointer to it, and const int gives int.
a_type* decayed_type(a_type* type, an_operand* operand) {
    if (is_array_type(type))
        return array_to_pointer_type(type);
    if (is_routine_type(type))
        return address_of_operand_type(type, operand);
    return unqualified_type_except_class(type);
}

a_type* address_of_operand_type(a_type* type, an_operand* operand) {
    // An unbound member function such as X::f gives a pointer to member, void (X::*)(), and not
    // void (*)(). A field, or a null operand, takes the plain pointer below.
    if (operand != nullptr && operand->kind == ok_unbound_member) {
        a_symbol* member = fundamental_symbol(operand->variant.symbol);
        if (member->kind == sk_member_function) {
            a_routine* routine = member->variant.routine.ptr;
            return make_ptr_to_member_type(routine->type,
                                           routine->source_corresp.parent.class_type);
        }
        fe_assert(member->kind == sk_field);
    }
    return make_pointer_type(type);
}

void array_to_pointer(an_operand* operand) {
    if (!is_array_type(operand->type))
        return;
    // An array that is not an lvalue, such as a member of a returned structure, has no address to
    // decay to. In plain C it is left for reject_non_lvalue_array; in C++ and GNU C it is first
    // given an object. If that fails, the operand stays an array.
    if (operand->value_kind != vk_lvalue) {
        if (language_dialect != ld_cplusplus && !gnu_c_mode)
            return;
        rvalue_array_to_lvalue(operand);
        if (operand->value_kind != vk_lvalue)
            return;
    }
    an_operand saved = *operand;
    // The target type is computed now because taking the address replaces the operand's type. The
    // address of an int[4] is an int (*)[4], and the next step makes it int*.
    a_type* target = array_to_pointer_type(operand->type);
    take_address_of_lvalue(operand, TRUE);
    if (operand->kind == ok_expression) {
        retype_array_address(&operand->variant.expr, target, &operand->position);
        operand->type = target;
    } else if (operand->kind == ok_constant) {
        cast_operand(target, operand, FALSE, TRUE, FALSE, FALSE);
    }
    finish_operand_transformation_with_references(operand, &saved);
    // The rebuilt operand has lost the mark, which later checks of the pointer may still need.
    operand->is_string_literal = saved.is_string_literal;
}

// In a conditional between two arrays the cast goes into each arm, so both arms and the
// conditional have the element pointer type. Anything else gets a single cast on top.
void retype_array_address(an_expr_node** node, a_type* pointer_type, a_source_position* position) {
    an_expr_node* n = *node;
    if (n->kind == enk_operation && n->variant.operation.op == eok_conditional &&
        yields_address(n)) {
        an_expr_node* condition = n->variant.operation.operands;
        an_expr_node* then_node = condition->next;
        an_expr_node* else_node = then_node->next;
        an_expr_node* after = else_node->next;
        an_expr_node* new_then = then_node;
        an_expr_node* new_else = else_node;
        // A cast takes its operand's node out of the list: relink all three.
        retype_array_address(&new_then, pointer_type, position);
        retype_array_address(&new_else, pointer_type, position);
        condition->next = new_then;
        new_then->next = new_else;
        new_else->next = after;
        // The conditional now yields an ordinary pointer value and no longer the address of an
        // array to be loaded from.
        n->flags &= uint8_t(~enf_yields_address);
        n->type = pointer_type;
        return;
    }
    cast_node(node, pointer_type, FALSE, TRUE, FALSE, FALSE, position);
}

void rvalue_array_to_lvalue(an_operand* operand) {
    fe_assert(operand->value_kind != vk_lvalue && is_array_type(operand->type));
    an_operand saved = *operand;
    if (operand->kind == ok_expression) {
        // An array rvalue has to be a member of a class value or an indirection.
        // class_rvalue_address works its way down to the object that contains it, and any other
        // array node fails the assertion there.
        an_expr_node* address = class_rvalue_address(operand->variant.expr);
        make_expression_operand(address, address->type, operand);
        operand_to_pointed_to_lvalue(operand);
    } else if (operand->kind == ok_constant) {
        fe_assert(gnu_c_mode);
        // The copy is made from the saved operand, because the constant in the operand itself is
        // overwritten by the call.
        make_constant_temporary_operand(duplicate_constant(&saved.variant.constant), operand);
    } else {
        return;
    }
    finish_operand_transformation_with_references(operand, &saved);
}

a_type* temporary_pointer_type(a_type* type) {
    // In C++ temporaries live in the memory the target gives the temporaries
    // of the routine being parsed.
    a_routine* routine = language_dialect == ld_cplusplus && innermost_function_scope != nullptr
                             ? innermost_function_scope->assoc.assoc_routine
                             : nullptr;
    // The routine is null in C and outside a function.
    return vyr_temp_memory_pointer_type(type, routine);
}

// Returns a node for the address of a value and changes the tree on the way. For f().a.b the
// nested call first gives the address of f().a, and the outer selection is then turned from
// selecting in a value to selecting through an address.
an_expr_node* class_rvalue_address(an_expr_node* node) {
    if (node->kind == enk_operation && node->variant.operation.op == eok_rvalue_field_select) {
        an_expr_node* object = node->variant.operation.operands;
        an_expr_node* field = object->next;
        an_expr_node* address = class_rvalue_address(object);
        // The converted object may be a different node, so the field has to be linked behind it
        // again.
        address->next = field;
        node->variant.operation.operands = address;
        node->variant.operation.op = eok_field_select;
        node->type = temporary_pointer_type(node->type);
        if (language_dialect == ld_cplusplus) {
            // The member lies where its object does: it takes the object's
            // qualifiers, its memory among them.
            a_type_qualifier_set qualifiers =
                accumulated_type_qualifiers(type_pointed_to(address->type), FALSE);
            // If the object is const, an int member is reached through const int*. In C++ this
            // replaces the pointer type set above.
            a_type* member = field->type;
            if (!qualifiers_are_empty(qualifiers))
                member = make_qualified_type(member, qualifiers);
            node->type = make_pointer_type(member);
        }
        return node;
    }
    // The value was read through a pointer, and that pointer is the address; no temporary is
    // needed.
    if (node->kind == enk_operation && node->variant.operation.op == eok_indirect)
        return node->variant.operation.operands;
    fe_assert(is_class_type(node->type));
    if (language_dialect != ld_cplusplus) {
        an_expr_node* address =
            make_operator_node(eok_temporary_address, temporary_pointer_type(node->type), node);
        address->range = node->range;
        return address;
    }
    an_operand operand;
    make_expression_operand(node, node->type, &operand);
    conv_class_operand_to_object_pointer(&operand);
    return make_node_from_operand(&operand);
}

// Meant to run after array_to_pointer, as in apply_default_argument_promotions, to catch the
// arrays which that function leaves alone in plain C.
void reject_non_lvalue_array(an_operand* operand) {
    if (operand->value_kind == vk_lvalue || !is_array_type(operand->type) ||
        is_error_operand(operand))
        return;
    fe_assert(language_dialect != ld_cplusplus);
    if (strict_mode)
        diag_at(es_warning, 296, &operand->position);
    // Once the array is an lvalue, array_to_pointer no longer returns early and performs the
    // decay.
    rvalue_array_to_lvalue(operand);
    array_to_pointer(operand);
    if (operand->is_unaligned_member) {
        warning_at(pa_message(39), &operand->position);
        // Cleared so that the same member is not reported again by a later conversion.
        operand->is_unaligned_member = FALSE;
    }
}

void conv_function_designator_to_ptr_to_function(an_operand* operand, a_boolean allow_constructor) {
    an_operand saved = *operand;
    if (operand->kind == ok_overloaded_function || operand->kind == ok_unbound_member) {
        a_symbol* symbol = fundamental_symbol(operand->variant.symbol);
        // All functions of an overloaded set share one name, so the first is enough to recognize
        // constructors and destructors. C++ does not allow the address of either to be taken; a
        // caller that needs the constructor for another purpose passes allow_constructor.
        if (symbol->kind == sk_overloaded_function)
            symbol = fundamental_symbol(symbol->variant.overloaded_function.first);
        if (symbol->kind == sk_member_function) {
            a_routine* routine = symbol->variant.routine.ptr;
            if (routine->special_kind == sfk_destructor ||
                (routine->special_kind == sfk_constructor && !allow_constructor)) {
                error_at(424, &operand->position);
                set_operand_to_error(operand);
                return;
            }
        }
    }
    if (is_error_operand(operand))
        return;
    switch (operand->kind) {
    case ok_constant:
        // A function designator already holds the function's address and just its type is that of
        // the function. The conversion gives the operand the pointer type of its constant or node.
        operand->type = operand->variant.constant.type;
        break;
    case ok_expression: {
        an_expr_node* node = operand->variant.expr;
        operand->type = node->type;
        // The flag has to go from each node that passes the address up, or the pointer would be
        // taken for the address of an object and loaded through. The walk follows last operands
        // and ends at a conditional or at any other operator.
        while (node->kind == enk_operation) {
            an_expr_operator_kind op = node->variant.operation.op;
            if (op != eok_conditional && !is_sequencing_operator(op) && !is_min_max_operator(op))
                break;
            node->flags &= uint8_t(~enf_yields_address);
            if (op == eok_conditional) {
                // Both results designate functions.
                an_expr_node* then_node = node->variant.operation.operands->next;
                for (an_expr_node* r = then_node; r != nullptr; r = r->next) {
                    if (r->kind == enk_operation)
                        r->flags &= uint8_t(~enf_yields_address);
                }
                break;
            }
            node = last_operand(node);
        }
        break;
    }
    case ok_unbound_member:
        unbound_member_to_pointer_to_member(operand);
        break;
    // The set stays unresolved, because the function can be chosen only when a target type is
    // known, as in cast_operand.
    case ok_overloaded_function:
        break;
    default:
        internal_error("conv_function_designator_to_ptr_to_function: bad operand");
    }
    operand->value_kind = vk_rvalue;
    finish_operand_transformation_with_references(operand, &saved);
    set_reference_kind(operand->references, rfk_address_taken);
}

// An lvalue gives its address directly. For a value, convert_class_operand first tries to find an
// object already in the tree, and a temporary is made only if there is none.
void conv_class_operand_to_object_pointer(an_operand* operand) {
    an_operand saved = *operand;
    if (!is_class_type(operand->type) && !is_template_param_type(operand->type))
        internal_error("conv_class_operand_to_object_pointer: not a class");
    if (operand->value_kind == vk_lvalue) {
        take_address_of_lvalue(operand, FALSE);
    } else if (operand->value_kind == vk_rvalue) {
        a_boolean converted = FALSE;
        if (operand->kind == ok_expression) {
            an_expr_node* node = operand->variant.expr;
            a_type* object_type = nullptr;
            convert_class_operand(&node, &converted, FALSE, FALSE, FALSE, &object_type);
            if (converted)
                make_expression_operand(node, node->type, operand);
        }
        if (!converted) {
            a_type* class_type = skip_typerefs(operand->type);
            if (operand->kind != ok_expression ||
                (language_dialect == ld_cplusplus && class_copies_bitwise(class_type)) ||
                (is_class_kind_type(class_type) &&
                 class_type->variant.class_struct_union.extra_info != nullptr &&
                 (class_type->variant.class_struct_union.extra_info->flags & 0x20))) {
                // The temporary is an lvalue: the result is its address.
                make_temporary_object(operand);
                if (!is_error_operand(operand) && operand->value_kind == vk_lvalue)
                    take_address_of_lvalue(operand, FALSE);
            } else {
                // A value that cannot be converted is expected after an earlier error and then
                // becomes an error operand. Without any reported error it means the tree is
                // inconsistent.
                if (front_end_error_count == 0)
                    internal_error("conv_class_operand_to_object_pointer: couldn't convert to ptr");
                set_operand_to_error(operand);
            }
        }
    } else {
        internal_error("conv_class_operand_to_object_pointer: unexpected state");
    }
    finish_operand_transformation(operand, &saved);
}

void ensure_object_pointer(an_operand* operand, a_boolean* done) {
    // Callers share one flag over several conversions of the same object. A second conversion
    // would find a pointer where it expects a class and end in an internal error.
    if (*done)
        return;
    conv_class_operand_to_object_pointer(operand);
    *done = TRUE;
}

void convert_object_pointer_to_base(an_operand* operand, a_base_class* derivation, a_boolean* done,
                                    a_boolean check_access, a_boolean implicit, a_boolean flag,
                                    a_boolean fold_flag) {
    ensure_object_pointer(operand, done);
    if (is_error_operand(operand))
        return;
    an_operand saved = *operand;
    (void)fold_flag;
    // Where an evaluated constant is required, the address is adjusted at compile time and
    // problems are reported from the code the folding returns, with 0 for none. In another
    // constant context the conversion is an error, and elsewhere it becomes step nodes.
    if (operand->kind == ok_constant && expr_stack_top != nullptr && expr_stack_top->evaluated &&
        expr_stack_top->constant_required) {
        a_constant constant;
        copy_constant(&operand->variant.constant, &constant);
        a_boolean not_folded = FALSE;
        int code = 0;
        int severity = es_warning;
        fold_base_class_cast(&constant, derivation, make_pointer_type(derivation->type),
                             check_access, &not_folded, &code, &severity, &operand->position);
        if (code != 0)
            report_folding_diagnostic(severity, &operand->position, code, &not_folded, TRUE, TRUE,
                                      &constant);
        make_constant_operand(&constant, operand);
    } else if (operand->kind == ok_constant && constant_expression_context()) {
        error_at(28, &operand->position);
        set_operand_to_error(operand);
    } else {
        an_expr_node* node = make_node_from_operand(operand);
        cast_to_base_class_pointer(derivation, derivation->type, check_access, implicit, flag,
                                   &node, &operand->position);
        make_expression_operand(node, node->type, operand);
    }
    finish_operand_transformation_with_references(operand, &saved);
}

namespace {

// A pointer into a temporary (C keeps the plain pointer).
a_type* class_temporary_pointer_type(a_type* type) {
    if (language_dialect != ld_cplusplus)
        return make_pointer_type(type);
    return temporary_pointer_type(type);
}

} // namespace

// Works in two modes. With probe set it tells through *ok whether the value has an address and
// leaves the tree alone; without it the tree is rewritten. Nested operands are probed first so
// that a refusal cannot leave a half-converted tree. On failure the slot keeps its node.
void convert_class_operand(an_expr_node** node_slot, a_boolean* ok, a_boolean probe,
                           a_boolean gnu_mode, a_boolean skip_casts, a_type** object_type) {
    an_expr_node* node = *node_slot;
    *ok = FALSE;
    if (skip_casts) {
        while (node->kind == enk_operation && node->variant.operation.op == eok_cast)
            node = node->variant.operation.operands;
    }
    if (object_type != nullptr)
        *object_type = node->type;
    switch (node->kind) {
    // An error node counts as converted, so that no second error follows from it.
    case enk_error:
        *ok = TRUE;
        return;
    case enk_variable: {
        a_variable* variable = node->variant.variable;
        // The address of the variable would be that of the reference and not that of the object it
        // refers to.
        if (is_reference_type(variable->type))
            return;
        *ok = TRUE;
        if (!probe) {
            node->kind = enk_variable_address;
            node->type = make_pointer_type(node->type);
            set_variable_referenced_flags(variable);
            *node_slot = node;
        }
        return;
    }
    case enk_constant: {
        a_constant* constant = node->variant.constant;
        if (constant->kind != ck_template_param || constant->variant.template_param.kind != 2)
            return;
        *ok = TRUE;
        // The counterpart of the unwrapping in conv_lvalue_to_rvalue: the constant is stored
        // inside a new one that stands for its address, and the node takes the pointer type.
        if (!probe) {
            a_constant address;
            clear_constant(&address, ck_template_param);
            set_template_param_constant_kind(&address, 5);
            address.variant.template_param.operand_1.constant = alloc_shareable_constant(constant);
            address.type = make_pointer_type(node->type);
            node->variant.constant = alloc_shareable_constant(&address);
            node->type = address.type;
            *node_slot = node;
        }
        return;
    }
    case enk_dynamic_init:
        *ok = TRUE;
        if (!probe) {
            // The flag makes the node yield the temporary's address; class_rvalue_to_lvalue tests
            // it so as not to convert the same temporary twice.
            node->variant.dynamic_init.flags |= dinf_address;
            // A temporary lives in the memory of temporaries.
            node->type = class_temporary_pointer_type(node->type);
            *node_slot = node;
        }
        return;
    case enk_operation:
        break;
    default:
        return;
    }
    an_expr_operator_kind op = node->variant.operation.op;
    switch (op) {
    case eok_indirect:
        *ok = TRUE;
        // The address of *p is p, so the indirection is simply dropped.
        if (!probe)
            *node_slot = node->variant.operation.operands;
        return;
    case eok_struct_assign:
        *ok = TRUE;
        if (!probe) {
            // The assignment stays in the tree and now gives the address of the object assigned
            // to.
            node->flags |= enf_yields_address;
            node->type = make_pointer_type(node->type);
            *node_slot = node;
        }
        return;
    case eok_cast: {
        // In this mode a cast is no object. A cast at the top gets past this point only because
        // skip_casts has removed it above.
        if (gnu_mode)
            return;
        an_expr_node* operand = node->variant.operation.operands;
        a_boolean inner_ok = FALSE;
        convert_class_operand(&operand, &inner_ok, TRUE, gnu_mode, FALSE, nullptr);
        if (!inner_ok)
            return;
        *ok = TRUE;
        if (!probe) {
            convert_class_operand(&operand, &inner_ok, FALSE, gnu_mode, FALSE, nullptr);
            operand->next = nullptr;
            node->variant.operation.operands = operand;
            node->type = make_pointer_type(node->type);
            *node_slot = node;
        }
        return;
    }
    case eok_lvalue_select:
        *ok = TRUE;
        if (!probe) {
            node->variant.operation.op = eok_address_select;
            node->type = make_pointer_type(node->type);
            *node_slot = node;
        }
        return;
    case eok_rvalue_field_select: {
        an_expr_node* object = node->variant.operation.operands;
        an_expr_node* field = object->next;
        a_boolean inner_ok = FALSE;
        // A member has an address only if its object has one, so the answer for the object
        // decides.
        convert_class_operand(&object, &inner_ok, TRUE, gnu_mode, FALSE, nullptr);
        if (!inner_ok)
            return;
        *ok = TRUE;
        if (!probe) {
            convert_class_operand(&object, &inner_ok, FALSE, gnu_mode, FALSE, nullptr);
            object->next = field;
            node->variant.operation.operands = object;
            node->variant.operation.op = eok_field_select;
            // The member lies where its object does.
            node->type = class_temporary_pointer_type(node->type);
            *node_slot = node;
        }
        return;
    }
    case eok_conditional: {
        an_expr_node* condition = node->variant.operation.operands;
        an_expr_node* then_node = condition->next;
        an_expr_node* else_node = then_node->next;
        // An arm that throws has no value and cannot stand in the way; the other arm must then be
        // convertible.
        a_boolean then_ok = then_node->kind == enk_throw;
        a_boolean else_ok = else_node->kind == enk_throw;
        if (!then_ok)
            convert_class_operand(&then_node, &then_ok, TRUE, gnu_mode, FALSE, nullptr);
        if (!else_ok)
            convert_class_operand(&else_node, &else_ok, TRUE, gnu_mode, FALSE, nullptr);
        if (!then_ok || !else_ok)
            return;
        a_type* agreed = node->type;
        // In GNU C the arms may have different types, and one type has to serve for both
        // addresses. Without agreement the conditional stays a value.
        if (gnu_mode && !gnu_conditional_type(then_node, else_node, &agreed))
            return;
        *ok = TRUE;
        if (probe)
            return;
        a_type* pointer = make_pointer_type(agreed);
        for (an_expr_node* branch : {then_node, else_node}) {
            if (branch->kind == enk_throw)
                continue;
            an_expr_node* converted = branch;
            a_boolean branch_ok = FALSE;
            convert_class_operand(&converted, &branch_ok, FALSE, gnu_mode, FALSE, nullptr);
            if (gnu_mode)
                cast_node(&converted, pointer, FALSE, TRUE, FALSE, FALSE, nullptr);
            replace_operand(node, branch, converted);
        }
        // Flag and pointer type go together: this is the form that rvalue_node and
        // retype_array_address recognize in a conditional.
        node->flags |= enf_yields_address;
        node->type = pointer;
        *node_slot = node;
        return;
    }
    default:
        break;
    }
    if (is_sequencing_operator(op)) {
        an_expr_node* last = last_operand(node);
        an_expr_node* converted = last;
        a_boolean inner_ok = FALSE;
        // The last operand supplies the object. Its address becomes the result, and the operands
        // before it are kept.
        convert_class_operand(&converted, &inner_ok, TRUE, gnu_mode, FALSE, nullptr);
        if (!inner_ok)
            return;
        *ok = TRUE;
        if (!probe) {
            convert_class_operand(&converted, &inner_ok, FALSE, gnu_mode, FALSE, nullptr);
            replace_operand(node, last, converted);
            node->flags |= enf_yields_address;
            node->type = converted->type;
            *node_slot = node;
        }
    }
}

a_boolean gnu_conditional_type(an_expr_node* then_node, an_expr_node* else_node,
                               a_type** type_out) {
    a_boolean ok1 = FALSE, ok2 = FALSE;
    an_expr_node* a = then_node;
    an_expr_node* b = else_node;
    // Both calls only probe, and on copies of the pointers, so the arms are unchanged whatever the
    // answer. The output type is written only when TRUE is returned.
    convert_class_operand(&a, &ok1, TRUE, TRUE, FALSE, nullptr);
    convert_class_operand(&b, &ok2, TRUE, TRUE, FALSE, nullptr);
    if (!ok1 || !ok2)
        return FALSE;
    a_type* t1 = then_node->type;
    a_type* t2 = else_node->type;
    if (is_void_type(t1) || is_void_type(t2))
        return FALSE;
    // Classes must match exactly; the looser rules on size and alignment below are for arithmetic
    // and pointer types.
    if (is_class_type(t1) || is_class_type(t2)) {
        if (!identical_types(t1, t2))
            return FALSE;
        *type_out = t1;
        return TRUE;
    }
    if (!is_arithmetic_or_pointer_type(t1) || !is_arithmetic_or_pointer_type(t2))
        return FALSE;
    if (!qualifier_sets_equal(accumulated_type_qualifiers(t1, FALSE),
                              accumulated_type_qualifiers(t2, FALSE)))
        return FALSE;
    // If the types differ but are compatible, an integral type is preferred: an int and a char* of
    // equal size and alignment give int in either order. Otherwise the first arm's type is taken.
    if (!gnu_lvalue_types_compatible(t1, t2))
        return FALSE;
    *type_out = is_integral_type(t2) && !is_integral_type(t1) ? t2 : t1;
    return TRUE;
}

a_boolean gnu_lvalue_types_compatible(a_type* type1, a_type* type2) {
    fe_assert(language_dialect != ld_cplusplus);
    if (!is_arithmetic_or_pointer_type(type1) || !is_arithmetic_or_pointer_type(type2))
        return FALSE;
    // Equal types pass before floating types and bool are excluded, so two floats are compatible
    // while a float and an int of the same size are not.
    if (identical_types(type1, type2))
        return TRUE;
    if (is_floating_type(type1) || is_floating_type(type2) || is_bool_type(type1) ||
        is_bool_type(type2))
        return FALSE;
    a_type* s1 = skip_typerefs(type1);
    a_type* s2 = skip_typerefs(type2);
    // The sizes are read directly from the types below and have to be computed first. int and
    // unsigned int then agree, while a 4-byte int and a 2-byte short do not.
    set_type_size(s1);
    set_type_size(s2);
    return s1->size == s2->size && type_alignment(s1) == type_alignment(s2);
}

void make_gnu_lvalue(an_operand* operand, a_boolean skip_casts) {
    fe_assert(gnu_c_mode || gnu_cplusplus_mode);
    if (operand->kind != ok_expression || operand->value_kind != vk_rvalue)
        return;
    an_expr_node* node = operand->variant.expr;
    if (node->kind == enk_operation) {
        an_expr_operator_kind op = node->variant.operation.op;
        // Conditionals and comma expressions are candidates only in GNU C, since C++ itself
        // already makes them lvalues where their operands are.
        a_boolean candidate =
            op == eok_cast || (gnu_c_mode && (op == eok_conditional || is_sequencing_operator(op)));
        if (candidate) {
            a_boolean ok = FALSE;
            a_type* object_type = nullptr;
            an_expr_node* probe = node;
            // A trial on a separate pointer; the real conversion follows only if it succeeds, so a
            // cast without an object beneath it stays an rvalue.
            convert_class_operand(&probe, &ok, TRUE, gnu_c_mode, skip_casts, &object_type);
            if (ok) {
                convert_class_operand(&node, &ok, FALSE, gnu_c_mode, skip_casts, &object_type);
                a_type* type = type_pointed_to(node->type);
                // A reference (an array bound to one, say) is no lvalue to
                // assign to: the operand stays as it was.
                if (is_reference_type(type))
                    return;
                if (op == eok_cast)
                    warning_at(1156, &operand->position);
                operand->variant.expr = node;
                operand->type = type;
                operand->value_kind = is_routine_type(type) ? vk_function : vk_lvalue;
                return;
            }
        }
    }
    // Reached when no conversion above applied. The test is a first selection, and
    // class_rvalue_to_lvalue then checks the kind of the temporary itself.
    if (language_dialect == ld_cplusplus && is_class_type(operand->type)) {
        a_boolean temporary = node->kind == enk_dynamic_init;
        a_boolean call = node->kind == enk_operation && node->variant.operation.op >= 129 &&
                         node->variant.operation.op <= 131;
        if (temporary || call)
            class_rvalue_to_lvalue(operand);
    }
}

void class_rvalue_to_lvalue(an_operand* operand) {
    if (language_dialect != ld_cplusplus || operand->kind != ok_expression ||
        operand->value_kind != vk_rvalue || !is_class_type(operand->type))
        return;
    an_expr_node* node = operand->variant.expr;
    a_boolean temporary = FALSE;
    // A temporary whose address is already taken is passed over, and the initialization must be of
    // a kind that leaves an object behind.
    if (node->kind == enk_dynamic_init && !(node->variant.dynamic_init.flags & dinf_address)) {
        a_dynamic_init* init = node->variant.dynamic_init.dynamic_init;
        temporary = init != nullptr &&
                    (init->kind == dik_expression || init->kind == dik_call_returning_class ||
                     init->kind == dik_bitwise_copy || init->kind == dik_constructor);
    }
    a_boolean call = node->kind == enk_operation && node->variant.operation.op >= 129 &&
                     node->variant.operation.op <= 131;
    if (!temporary && !call)
        return;
    // The two calls belong together: the first gives the address of the object, the second makes
    // the operand the object at that address.
    conv_class_operand_to_object_pointer(operand);
    operand_to_pointed_to_lvalue(operand);
}

// The order matters: arrays and lvalues become values first, then functions become pointers, and
// only then is the promoted type chosen, because cast_operand accepts no lvalue.
void apply_default_argument_promotions(an_operand* operand, a_boolean warn_non_pod) {
    if (is_array_type(operand->type)) {
        array_to_pointer(operand);
        if (operand->is_unaligned_member) {
            warning_at(pa_message(39), &operand->position);
            operand->is_unaligned_member = FALSE;
        }
    } else if (operand->value_kind == vk_lvalue) {
        conv_lvalue_to_rvalue(operand);
    }
    // An argument without a parameter type gives nothing to choose an overload by. Explicit
    // template arguments may still settle on one function; whatever remains unresolved is
    // reported.
    if (operand->kind == ok_overloaded_function) {
        resolve_explicit_template_args(operand);
        report_unresolved_overloaded_function(operand);
    }
    if (operand->value_kind == vk_function)
        conv_function_designator_to_ptr_to_function(operand, FALSE);
    reject_non_lvalue_array(operand);
    if (is_error_operand(operand))
        return;
    a_type* before = operand->type;
    a_type* promoted;
    // Integers are promoted by looking at the operand and not just its type, since a bit-field's
    // width can matter; a char becomes int. Among the other types float becomes double, and a
    // class is passed as it is.
    if (is_integer_type(before)) {
        promoted = operand_promoted_type(operand);
    } else if (instantiate_template_class_if_needed(before), is_incomplete_type(before)) {
        // The condition above instantiates a template class before it asks whether the type is
        // complete, so this is reached only by types that cannot be completed.
        error_at(70, &operand->position);
        set_operand_to_error(operand);
        return;
    } else if (is_class_type(before)) {
        if (language_dialect == ld_cplusplus && warn_non_pod && !class_is_pod(before))
            warning_at(1290, &operand->position);
        promoted = before;
    } else {
        promoted = type_after_default_promotion(before);
    }
    // If promotion changes nothing, the cast adds no node. The type from before is kept for the
    // check that follows.
    cast_operand(promoted, operand, TRUE, TRUE, FALSE, FALSE);
    misra_check_type_change(77, operand, before, pm_message(72), &operand->position);
}

void promote_operand(an_operand* operand) {
    // The operand must already have been loaded, because cast_operand rejects lvalues.
    cast_operand(operand_promoted_type(operand), operand, TRUE, TRUE, FALSE, FALSE);
}

// A value copied into a temporary object; the operand becomes the
// temporary, an lvalue.
void make_temporary_object(an_operand* operand) {
    if (is_error_operand(operand))
        return;
    // A class copied bitwise is held as a C structure value is.
    if (language_dialect == ld_cplusplus && is_class_kind_type(skip_typerefs(operand->type)) &&
        !class_copies_bitwise(operand->type))
        internal_error("make_temporary_object: class temporaries are not available yet");
    an_operand saved = *operand;
    // The temporary is initialized from a value, so an lvalue is loaded first. Its type then loses
    // its qualifiers, as the temporary is a new object and not the one that was const.
    if (operand->value_kind == vk_lvalue)
        conv_lvalue_to_rvalue(operand);
    a_type* type = unqualified_type(operand->type);
    // A class value is copied into the temporary bitwise.
    a_boolean class_value =
        language_dialect == ld_cplusplus && is_class_kind_type(skip_typerefs(type));
    a_dynamic_init* init =
        alloc_dynamic_init_in_context(class_value ? dik_bitwise_copy : dik_expression);
    init->operand.expr = make_node_from_operand(operand);
    an_expr_node* node = make_temporary_object_node(type, init, TRUE, FALSE);
    make_expression_operand(node, node->type, operand);
    // The new node computes the temporary's address. The operand becomes the temporary itself, and
    // conv_class_operand_to_object_pointer relies on this lvalue when it takes the address next.
    operand_to_pointed_to_lvalue(operand);
    finish_operand_transformation(operand, &saved);
}
