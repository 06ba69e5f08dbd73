// Operands: the record expression scanning works on, its makers, checks,
// the standard conversions and operand lists.

#include "parser/qor/exprutil.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cstring>
#include <string>

namespace {

// Each check names two messages, one for C and one for C++. check_operand_class picks between them
// by in_cplusplus().
constexpr int msg_expected_integral = 31;
constexpr int msg_expected_arithmetic = 32;
constexpr int msg_expected_scalar = 41;
constexpr int msg_expected_function_pointer = 109;
constexpr int msg_unresolved_overload = 299;
constexpr int msg_expected_integral_or_enum = 847;
constexpr int msg_expected_arithmetic_or_enum = 848;
constexpr int msg_expected_scalar_or_enum = 849;
constexpr int msg_expected_complete_object_pointer = 852;
// Tagged messages are numbered from a base of 1343: Pa039 is 1343 + 39 = 1382 and Pa005 is 1343 +
// 5 = 1348.
constexpr int msg_unaligned_member_address = 1343 + 39; // Pa039
constexpr int msg_illegal_literal = 1343 + 5;           // Pa005

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Operand list entries given back, reused before new ones are allocated.
an_operand_list_entry* operand_list_free_list = nullptr;

} // namespace

// The fixed floating constants of __NAN__, __INFINITY__ and __I__, made once
// per unit on first use.
a_constant* nan_operand = nullptr;
a_constant* infinity_operand = nullptr;
a_constant* imaginary_unit_operand = nullptr;

// ===========================================================================
// The record
// ===========================================================================

void init_operand(an_operand_kind kind, an_operand* operand) {
    operand->type = nullptr;
    operand->value_kind = vk_none;
    operand->is_bound_member_function = 0;
    operand->is_virtual_call = 0;
    operand->is_qualified_name = 0;
    operand->suppress_access_check = 0;
    operand->standard_address_form = 0;
    operand->has_template_args = 0;
    operand->is_unaligned_member = 0;
    operand->is_string_literal = 0;
    operand->is_pseudo_destructor = 0;
    operand->via_using_declaration = 0;
    operand->adl_call_candidate = 0;
    operand->position = null_source_position;
    operand->end_position = null_source_position;
    operand->name_position = null_source_position;
    operand->references = nullptr;
    operand->template_args = nullptr;
    // The kind goes in last, and with it the matching variant member is reset. Type is still null
    // at this point, so is_error_operand holds for the operand until the caller gives it a type.
    set_operand_kind(operand, kind);
}

// Changes the kind and clears the variant member that goes with it, so any earlier constant, node
// or symbol is lost. Type, value kind, flags and positions stay as they were, and for ok_error the
// variant is left alone too.
void set_operand_kind(an_operand* operand, an_operand_kind kind) {
    operand->kind = kind;
    switch (kind) {
    case ok_error:
        break;
    case ok_constant:
        // Zeroes the whole constant first, so that whatever clear_constant does not set for this
        // kind has a defined value.
        std::memset(static_cast<void*>(&operand->variant.constant), 0, sizeof(a_constant));
        clear_constant(&operand->variant.constant, ck_error);
        break;
    case ok_expression:
        operand->variant.expr = nullptr;
        break;
    case ok_overloaded_function:
    case ok_unbound_member:
    case ok_undeclared_name:
        operand->variant.symbol = nullptr;
        break;
    default:
        internal_error("set_operand_kind: bad kind");
    }
}

// A designator of one known function counts as an lvalue as well. An overload set and an unbound
// member are also vk_function but do not count.
a_boolean operand_is_lvalue(an_operand* operand) {
    if (operand->value_kind == vk_lvalue)
        return TRUE;
    return operand->value_kind == vk_function && operand->kind != ok_overloaded_function &&
           operand->kind != ok_unbound_member;
}

// Three states mean error: the kind, a missing type and the error type. The checks below call this
// before they look at the type, which is then known not to be null.
a_boolean is_error_operand(an_operand* operand) {
    return operand->kind == ok_error || operand->type == nullptr || is_error_type(operand->type);
}

// For an expression this hands out the operand's own node, not a copy, so two calls give the same
// node and a change through one is seen through the other. A constant gets a new node on each
// call. The symbol kinds must have been resolved before and end in the internal error.
an_expr_node* make_node_from_operand(an_operand* operand) {
    switch (operand->kind) {
    case ok_error:
        return make_error_node();
    case ok_expression:
        return operand->variant.expr;
    case ok_constant: {
        a_constant* constant = &operand->variant.constant;
        // Undoes make_template_dependent_operand: the wrapped expression comes back as it is, with
        // its own range, instead of a constant node around it.
        if (constant->kind == ck_template_param && constant->variant.template_param.kind == 1)
            return constant->variant.template_param.operand_1.expr;
        an_expr_node* node = make_constant_node(constant);
        node->range.start = operand->position;
        node->range.end = operand->end_position;
        return node;
    }
    default:
        internal_error("make_node_from_operand: converting unexpected operand kind");
    }
}

// Copies the operand's source range onto its tree. Only the top node is touched, plus the call
// below a dynamic initialisation; deeper nodes keep their ranges.
void set_node_positions_from_operand(an_operand* operand, a_source_position* operator_position) {
    if (operand->kind != ok_expression)
        return;
    an_expr_node* node = operand->variant.expr;
    if (node == nullptr)
        return;
    // An implicit operation was not written in the source, so it keeps the range it already has.
    if (node->kind == enk_operation && (node->variant.operation.operation_flags & eof_implicit))
        return;
    node->range.start = operand->position;
    node->range.end = operand->end_position;
    if (node->kind == enk_operation && operator_position != nullptr)
        node->position = *operator_position;
    // A call returning a class sits below a dynamic-init node. The range is given to the call too,
    // so that both nodes cover the same source text.
    if (node->kind == enk_dynamic_init && node->variant.dynamic_init.dynamic_init != nullptr &&
        node->variant.dynamic_init.dynamic_init->kind == dik_call_returning_class) {
        an_expr_node* call = node->variant.dynamic_init.dynamic_init->operand.expr;
        if (call != nullptr) {
            call->range.start = operand->position;
            call->range.end = operand->end_position;
        }
    }
}

// Takes only constant and error operands. An ok_expression operand ends in the internal error even
// when its node is an enk_constant; operand_constant is the lookup that sees through such a node.
void extract_constant_from_operand(an_operand* operand, a_constant* constant) {
    switch (operand->kind) {
    case ok_constant:
        copy_constant(&operand->variant.constant, constant);
        break;
    case ok_error:
        make_error_constant(constant);
        break;
    default:
        internal_error("extract_constant_from_operand: bad operand kind");
    }
}

// For an operand whose value is dropped. Its references are marked, not cancelled, and the
// lifetimes held by its expression tree are given up; the operand itself keeps its kind and type.
void discard_operand(an_operand* operand) {
    set_reference_kind(operand->references, 0x4);
    if (operand->kind == ok_expression && operand->variant.expr != nullptr)
        discard_expr_lifetimes(operand->variant.expr);
}

namespace {

// Copies just the properties that survive a conversion. References, template arguments and the
// name position are not among them, nor is is_string_literal.
void copy_carried_flags(an_operand* operand, an_operand* saved) {
    operand->position = saved->position;
    operand->end_position = saved->end_position;
    operand->is_bound_member_function = saved->is_bound_member_function;
    operand->is_qualified_name = saved->is_qualified_name;
    operand->suppress_access_check = saved->suppress_access_check;
    operand->standard_address_form = saved->standard_address_form;
    operand->is_unaligned_member = saved->is_unaligned_member;
    operand->via_using_declaration = saved->via_using_declaration;
}

} // namespace

// Call this after a conversion has rebuilt the operand, with a copy taken before it in saved. The
// source span and flags are put back, and a newly made tree gets the span as well.
void finish_operand_transformation(an_operand* operand, an_operand* saved) {
    // The tree is new when the operand was no expression before, such as a constant that became a
    // cast node, or when the node pointer differs. An unchanged node keeps its range.
    a_boolean new_tree =
        operand->kind == ok_expression &&
        (saved->kind != ok_expression || saved->variant.expr != operand->variant.expr);
    // Must come before the node positions are set, since those are read from the operand's own
    // position fields.
    copy_carried_flags(operand, saved);
    if (new_tree)
        set_node_positions_from_operand(operand, nullptr);
}

// The reference list is overwritten with the saved one, so a list the conversion left in the
// operand is no longer reachable from it.
void finish_operand_transformation_with_references(an_operand* operand, an_operand* saved) {
    finish_operand_transformation(operand, saved);
    operand->references = saved->references;
}

// ===========================================================================
// Makers
// ===========================================================================

void make_error_operand(an_operand* operand) {
    init_operand(ok_error, operand);
    operand->type = get_error_type();
    // The error is placed at the start of the expression being scanned, not at the current token.
    // The name position stays null.
    operand->position = expr_start_position;
    operand->end_position = expr_start_position;
}

void error_and_make_error_operand(int code, an_operand* operand) {
    error(code);
    make_error_operand(operand);
}

// Turns an operand already in use into an error. Unlike make_error_operand it keeps the source
// positions, so later messages can still point at the operand. The references are cancelled before
// the pointer to them is dropped.
void set_operand_to_error(an_operand* operand) {
    cancel_references(operand->references);
    operand->references = nullptr;
    operand->kind = ok_error;
    operand->type = get_error_type();
    operand->value_kind = vk_none;
    operand->is_string_literal = 0;
}

// An operand already in error is not reported again, so one mistake in the source does not set off
// a chain of messages.
void error_and_set_operand_to_error(int code, an_operand* operand) {
    if (!is_error_operand(operand))
        error_at(code, &operand->position);
    set_operand_to_error(operand);
}

// Reports without testing for an earlier error, unlike error_and_set_operand_to_error, so a caller
// that wants no second message has to test first.
void error_types_and_set_operand_to_error(int code, an_operand* operand, a_type* type1,
                                          a_type* type2) {
    error_at_type2(code, &operand->position, type1, type2);
    set_operand_to_error(operand);
}

namespace {

// The span comes from the lexer's state at the moment of the call, so it depends on how far the
// tokens have been read. Makers with better positions overwrite it afterwards.
void set_positions_from_current_token(an_operand* operand) {
    operand->position = curr_token_pos;
    operand->end_position = prev_token_end_pos;
    operand->name_position = operand->position;
}

} // namespace

void make_constant_operand(a_constant* constant, an_operand* operand) {
    // An error constant never becomes an ok_constant operand. The result is an error operand that
    // is still marked as an rvalue, where make_error_operand leaves vk_none.
    if (constant->kind == ck_error) {
        init_operand(ok_error, operand);
        operand->type = get_error_type();
        operand->value_kind = vk_rvalue;
        set_positions_from_current_token(operand);
        return;
    }
    // The constant may live in the operand being remade.
    a_constant copy;
    copy_constant(constant, &copy);
    // This clears operand->variant.constant. If the argument pointed there, its value is gone from
    // here on, so the code below reads only the copy.
    init_operand(ok_constant, operand);
    copy_constant(&copy, &operand->variant.constant);
    operand->type = copy.type;
    operand->value_kind = vk_rvalue;
    set_positions_from_current_token(operand);
}

void make_int_constant_operand(an_operand* operand, int64_t value) {
    init_operand(ok_constant, operand);
    // The value is passed on as two 32-bit halves, low half first: 5 gives 5 and 0, -1 gives
    // 0xFFFFFFFF twice. Going through uint64_t makes the shift a plain one, without sign
    // extension.
    uint64_t bits = uint64_t(value);
    set_integer_constant(&operand->variant.constant, uint32_t(bits), uint32_t(bits >> 32), ik_int);
    operand->type = operand->variant.constant.type;
    operand->value_kind = vk_rvalue;
    set_positions_from_current_token(operand);
}

// The result is always an rvalue; a caller whose node designates an object must set vk_lvalue
// afterwards. A null or error node gives an error operand, and the passed type is then ignored.
void make_expression_operand(an_expr_node* node, a_type* type, an_operand* operand) {
    if (node == nullptr || node->kind == enk_error) {
        make_error_operand(operand);
        return;
    }
    init_operand(ok_expression, operand);
    operand->variant.expr = node;
    operand->type = type;
    operand->value_kind = vk_rvalue;
    // A start with seq 0 counts as no range, and the token positions stand in for it.
    if (node->range.start.seq != 0) {
        operand->position = node->range.start;
        operand->end_position = node->range.end;
        operand->name_position = operand->position;
    } else {
        set_positions_from_current_token(operand);
    }
}

// Wraps an expression whose value depends on template parameters into a constant, so the operand
// has kind ok_constant although no value is known. The node must not be null, as its type is read.
// make_node_from_operand unwraps it again.
void make_template_dependent_operand(an_expr_node* node, an_operand* operand) {
    a_constant constant;
    std::memset(static_cast<void*>(&constant), 0, sizeof constant);
    clear_constant(&constant, ck_template_param);
    set_template_param_constant_kind(&constant, 1);
    constant.variant.template_param.operand_1.expr = node;
    constant.type = node->type;
    make_constant_operand(&constant, operand);
}

void make_string_literal_operand(a_constant* constant, an_operand* operand) {
    // In a preprocessing expression the literal is neither tested for acceptance nor checked
    // against the target.
    a_boolean in_pp = expr_stack_top != nullptr && expr_stack_top->kind == esk_pp_expression;
    a_constant literal;
    // Works on a local copy, so a rejected literal turns into an error constant here while the
    // caller's constant stays as it was.
    copy_constant(constant, &literal);
    if (!in_pp && literal.kind == ck_string && !vyr_string_literal_accepted(&literal)) {
        error_at(msg_illegal_literal, &curr_token_pos);
        make_error_constant(&literal);
    }
    // Catches both a constant that came in as an error and one rejected just above.
    // make_constant_operand makes an error operand of either.
    if (literal.kind == ck_error) {
        make_constant_operand(&literal, operand);
        return;
    }
    // The operand will hold the address of this constant, so it cannot refer to the local literal,
    // which ends with this function.
    a_constant* copy =
        share_string_literals ? alloc_shareable_constant(&literal) : duplicate_constant(&literal);
    if (!in_pp) {
        vyr_check_initializer_for_target(copy, FALSE);
        // The operand takes its type from the copy, so the check above must not have changed it.
        if (!identical_types(copy->type, literal.type))
            assertion_failed(__FILE__, __LINE__,
                             "make_string_literal_operand:", "literal type changed");
    }
    a_constant address;
    std::memset(static_cast<void*>(&address), 0, sizeof address);
    set_constant_address_constant(copy, &address);
    // This call sets an rvalue with the type of the address constant. The lines after it must
    // follow, as they replace both: the operand stands for the literal itself, an lvalue of the
    // literal's type, while its constant stays an address.
    make_constant_operand(&address, operand);
    operand->value_kind = vk_lvalue;
    operand->type = copy->type;
    operand->is_string_literal = 1;
}

void make_overloaded_function_operand(a_symbol* symbol, a_boolean from_locator,
                                      an_operand* operand) {
    init_operand(ok_overloaded_function, operand);
    operand->value_kind = vk_function;
    // An overload set has no single type yet. The unknown type is not null, so the type test in
    // is_error_operand does not fire for lack of one.
    operand->type = get_unknown_type();
    operand->variant.symbol = symbol;
    set_positions_from_current_token(operand);
    // Has to come after the token positions are set, because the locator's position replaces the
    // name position written there.
    if (from_locator) {
        operand->is_qualified_name = (curr_identifier_locator.name_flags & 0x01) != 0;
        operand->has_template_args = (curr_identifier_locator.state_flags & 0x20) != 0;
        operand->template_args = static_cast<a_template_arg*>(curr_identifier_locator.lookup_word);
        operand->name_position = curr_identifier_locator.position;
    }
}

void make_unbound_member_operand(a_symbol* symbol, a_boolean qualified, a_ref_entry* references,
                                 an_operand* operand) {
    // The fundamental symbol serves only to find the member's kind and type. The operand stores
    // the symbol as it was passed in.
    a_symbol* member = fundamental_symbol(symbol);
    init_operand(ok_unbound_member, operand);
    if (member->kind == sk_field) {
        operand->value_kind = vk_rvalue;
        operand->type = member->variant.field.ptr->type;
    } else if (member->kind == sk_member_function) {
        operand->value_kind = vk_function;
        operand->type = member->variant.routine.ptr->type;
    } else {
        assertion_failed(__FILE__, __LINE__, "make_unbound_member_operand:", "not a member");
    }
    operand->variant.symbol = symbol;
    operand->is_qualified_name = qualified ? 1 : 0;
    operand->references = references;
    set_positions_from_current_token(operand);
}

namespace {

// One of the three fixed floating constants, made on first use in the
// file-scope region.
a_constant* fixed_float_constant(a_constant** slot, const char* text, a_boolean imaginary) {
    if (*slot != nullptr)
        return *slot;
    a_memory_region saved = no_region;
    // The slot keeps the constant beyond the current function, so it must not lie in a function's
    // region. The region in use before is restored below, or later allocations of the caller would
    // land in file scope.
    switch_to_file_scope_region(&saved);
    a_constant* constant = alloc_constant(imaginary ? ck_imaginary : ck_float);
    constant->type = imaginary ? get_imaginary_type(fk_float) : get_float_type(fk_float);
    a_boolean error = FALSE;
    if (imaginary)
        vyr_fp_from_int64(fk_float, 1, 0, &constant->variant.float_value, &error);
    else
        vyr_fp_from_text(fk_float, text, &constant->variant.float_value, &error);
    if (imaginary && error)
        assertion_failed(__FILE__, __LINE__, "imaginary_unit_operand:", "cannot make 1");
    switch_back_to_region(saved);
    *slot = constant;
    return constant;
}

} // namespace

void make_nan_operand(an_operand* operand) {
    make_constant_operand(fixed_float_constant(&nan_operand, "NaN", FALSE), operand);
}

void make_infinity_operand(an_operand* operand) {
    make_constant_operand(fixed_float_constant(&infinity_operand, "+INF", FALSE), operand);
}

void make_imaginary_unit_operand(an_operand* operand) {
    // The text may be null here, since the imaginary case builds its value from the integer 1 and
    // never reads the text.
    make_constant_operand(fixed_float_constant(&imaginary_unit_operand, nullptr, TRUE), operand);
}

// ===========================================================================
// Type-class checks
// ===========================================================================

namespace {

// Common path of the class checks. FALSE means the operand is in error on return, either from
// before, without a new message, or because it was reported and converted here. Callers can
// therefore stop without a message of their own.
a_boolean check_operand_class(an_operand* operand, a_boolean (*accepts)(a_type*), int c_code,
                              int cplusplus_code) {
    if (is_error_operand(operand))
        return FALSE;
    if (accepts(operand->type))
        return TRUE;
    error_and_set_operand_to_error(in_cplusplus() ? cplusplus_code : c_code, operand);
    return FALSE;
}

a_boolean is_arithmetic_for_operand(a_type* type) {
    return is_arithmetic_type(type);
}

a_boolean is_scalar_for_operand(a_type* type) {
    return is_arithmetic_type(type) || is_pointer_type(type);
}

a_boolean is_function_pointer(a_type* type) {
    // The order matters: type_pointed_to is reached only for a pointer type, and typedefs are
    // stripped before the pointee is taken.
    return is_pointer_type(type) && is_routine_type(type_pointed_to(f_skip_typerefs(type)));
}

} // namespace

// Enums count as integers here in C++ as well.
a_boolean check_integral_operand(an_operand* operand) {
    return check_operand_class(operand, is_integer_type, msg_expected_integral,
                               msg_expected_integral_or_enum);
}

a_boolean check_integral_or_fixed_operand(an_operand* operand) {
    return check_integral_operand(operand);
}

a_boolean check_arithmetic_operand(an_operand* operand) {
    return check_operand_class(operand, is_arithmetic_for_operand, msg_expected_arithmetic,
                               msg_expected_arithmetic_or_enum);
}

a_boolean check_function_pointer_operand(an_operand* operand) {
    return check_operand_class(operand, is_function_pointer, msg_expected_function_pointer,
                               msg_expected_function_pointer);
}

a_boolean check_scalar_operand(an_operand* operand) {
    return check_operand_class(operand, is_scalar_for_operand, msg_expected_scalar,
                               msg_expected_scalar_or_enum);
}

a_boolean check_pointer_operand(an_operand* operand, int code) {
    if (is_error_operand(operand))
        return FALSE;
    // Only an rvalue array gets this treatment. An array lvalue is not converted here and fails
    // the pointer test below, so apply_standard_operand_conversions should have run before.
    if (is_array_type(operand->type) && operand->value_kind == vk_rvalue)
        reject_non_lvalue_array(operand);
    // Tested a second time because rejecting the array can leave the operand in error, which must
    // not be reported again with the caller's code.
    if (is_error_operand(operand))
        return FALSE;
    if (is_pointer_type(operand->type))
        return TRUE;
    error_and_set_operand_to_error(code, operand);
    return FALSE;
}

a_boolean check_object_pointer_operand(an_operand* operand, int code) {
    if (!check_pointer_operand(operand, code))
        return FALSE;
    a_type* pointed = type_pointed_to(f_skip_typerefs(operand->type));
    // A class that is still incomplete may be a template instance nobody has needed so far.
    // Instantiating it first lets the completeness test below see the finished class.
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(pointed)) &&
        is_incomplete_type(pointed))
        f_instantiate_template_class(f_skip_typerefs(pointed));
    // A pointer to function fails the first test and void* fails the second, as void is never
    // complete. Both get the complete-object message, not the caller's code.
    if (is_object_type(pointed) && !is_incomplete_type(pointed))
        return TRUE;
    error_and_set_operand_to_error(msg_expected_complete_object_pointer, operand);
    return FALSE;
}

// ===========================================================================
// Queries
// ===========================================================================

namespace {

// Finds the constant whether the operand holds it directly or through a constant node. The result
// points into the operand or the node, not to a copy, and null means there is no constant.
a_constant* operand_constant(an_operand* operand) {
    if (operand->kind == ok_constant)
        return &operand->variant.constant;
    if (operand->kind == ok_expression && operand->variant.expr != nullptr &&
        operand->variant.expr->kind == enk_constant)
        return operand->variant.expr->variant.constant;
    return nullptr;
}

} // namespace

a_boolean operand_is_zero_constant(an_operand* operand) {
    a_constant* constant = operand_constant(operand);
    return constant != nullptr && is_zero_constant(constant);
}

a_boolean operand_is_false_constant(an_operand* operand) {
    a_constant* constant = operand_constant(operand);
    // is_false_constant is reached only for a known value of one of the listed kinds. For other
    // constants, strings and template-dependent ones included, the answer is FALSE.
    return constant != nullptr && constant_is_known_value(constant) &&
           (constant->kind == ck_integer || constant->kind == ck_float ||
            constant->kind == ck_imaginary || constant->kind == ck_complex ||
            constant->kind == ck_ptr_to_member || constant->kind == ck_address) &&
           is_false_constant(constant);
}

// Only works out the type; the operand is not converted.
a_type* operand_promoted_type(an_operand* operand) {
    a_type* type = operand->type;
    // Reading an lvalue drops its qualifiers, so a const short lvalue is looked at as short and
    // then promotes to int.
    if (operand->value_kind == vk_lvalue)
        type = unqualified_type(type);
    // A bit-field promotes by its width: unsigned : 15 becomes int.
    if (operand->kind == ok_expression && operand->variant.expr != nullptr &&
        operand->variant.expr->kind == enk_operation && is_integral_type(type)) {
        an_expr_operator_kind op = operand->variant.expr->variant.operation.op;
        if (op == eok_bit_field_select || op == eok_bit_field_value_select ||
            op == eok_lvalue_bit_field_select)
            return type_after_bit_field_integral_promotion(type, operand->variant.expr);
    }
    return type_after_integral_promotion(type);
}

// ===========================================================================
// Operand lists
// ===========================================================================

an_operand_list_entry* alloc_operand_list_entry() {
    an_operand_list_entry* entry = operand_list_free_list;
    if (entry != nullptr)
        operand_list_free_list = entry->next;
    else
        // The free list outlives function regions, which may be released.
        entry = static_cast<an_operand_list_entry*>(
            alloc_in_region(file_scope_region, sizeof(an_operand_list_entry)));
    entry->next = nullptr;
    // A reused entry still holds its previous operand, so it is reset in full. It starts as an
    // error operand until the caller fills it in.
    init_operand(ok_error, &entry->operand);
    entry->operand.type = get_error_type();
    return entry;
}

// Puts the entries on the free list one by one, which reverses them: A, B ends up as B, A.
// References are not cancelled here; where that is wanted, cancel_operand_list_references must run
// first, while the list is still intact.
void free_operand_list(an_operand_list_entry* list) {
    while (list != nullptr) {
        // Read before the link is overwritten, or the rest of the list would be lost.
        an_operand_list_entry* next = list->next;
        list->next = operand_list_free_list;
        operand_list_free_list = list;
        list = next;
    }
}

void cancel_operand_list_references(an_operand_list_entry* list) {
    for (; list != nullptr; list = list->next)
        cancel_operand_references(&list->operand);
}

// Builds the node list in the order of the operands by always writing through the address of the
// last link. An empty list gives null.
an_expr_node* operand_list_to_nodes(an_operand_list_entry* list) {
    an_expr_node* first = nullptr;
    an_expr_node** tail = &first;
    for (; list != nullptr; list = list->next) {
        if (in_template_definition_context())
            template_value_conversion(&list->operand, FALSE, TRUE);
        an_expr_node* node = make_node_from_operand(&list->operand);
        // For an expression operand this is its own node, so its next link is overwritten. A node
        // can therefore be in only one such list at a time, and any earlier chain through it is
        // cut.
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    return first;
}

// ===========================================================================
// Standard conversions
// ===========================================================================

void apply_standard_operand_conversions(an_operand* operand, unsigned flags) {
    if (operand->kind == ok_error)
        return;
    // An array never reaches the lvalue-to-rvalue branch, even when asoc_no_array_to_pointer keeps
    // it from decaying; it then stays as it is.
    if (operand->type != nullptr && is_array_type(operand->type)) {
        if (!(flags & asoc_no_array_to_pointer)) {
            array_to_pointer(operand);
            if (!(flags & asoc_no_unaligned_warning) && operand->is_unaligned_member) {
                warning_at(msg_unaligned_member_address, &operand->position);
                // Cleared once reported, so a later conversion of the same operand does not repeat
                // the warning. With the warning turned off, the mark stays.
                operand->is_unaligned_member = 0;
            }
        }
    } else if (operand->value_kind == vk_lvalue && !(flags & asoc_no_lvalue_to_rvalue)) {
        conv_lvalue_to_rvalue(operand);
    }
    if (operand->kind == ok_overloaded_function && !(flags & asoc_no_template_resolution)) {
        // Explicit template arguments can single out one function, which changes the operand's
        // kind. If it is still an overload set afterwards, the name is reported as unresolved.
        resolve_explicit_template_args(operand);
        if (operand->kind == ok_overloaded_function) {
            a_symbol* symbol = operand->variant.symbol;
            error_at_sym(msg_unresolved_overload, &operand->position, symbol);
            set_operand_to_error(operand);
        }
    }
    // Comes after the resolution, so a function picked there can decay to a pointer in the same
    // call. An operand set to error above has vk_none and is passed over.
    if (operand->value_kind == vk_function) {
        // Unbound members have a flag of their own, so a caller can keep a member function
        // unconverted while ordinary functions still decay, or the other way round.
        unsigned skip = operand->kind == ok_unbound_member ? asoc_no_member_function_to_pointer
                                                           : asoc_no_function_to_pointer;
        if (!(flags & skip))
            conv_function_designator_to_ptr_to_function(
                operand, (flags & asoc_allow_constructor_address) != 0);
    }
}

// ===========================================================================
// Initialisation
// ===========================================================================

void exprutil_one_time_init() {
    // The variables registered here are the same ones exprutil_init_for_trans_unit clears, so one
    // added to either function belongs in the other too.
    f_register_trans_unit_variable(&expr_stack_top, sizeof expr_stack_top, 0);
    f_register_trans_unit_variable(&pending_reference_list, sizeof pending_reference_list, 0);
    f_register_trans_unit_variable(&nan_operand, sizeof nan_operand, 0);
    f_register_trans_unit_variable(&infinity_operand, sizeof infinity_operand, 0);
    f_register_trans_unit_variable(&imaginary_unit_operand, sizeof imaginary_unit_operand, 0);
}

void exprutil_init_for_trans_unit() {
    expr_stack_top = nullptr;
    pending_reference_list = nullptr;
    // With the slots empty, fixed_float_constant makes the constants anew for this unit instead of
    // returning those of an earlier one.
    nan_operand = nullptr;
    infinity_operand = nullptr;
    imaginary_unit_operand = nullptr;
}

void exprutil_reset() {
    // The entries are forgotten, not released one by one. They lie in the file-scope region, so
    // the list must not be used beyond the life of that region.
    operand_list_free_list = nullptr;
    reset_ref_entry_free_lists();
}
