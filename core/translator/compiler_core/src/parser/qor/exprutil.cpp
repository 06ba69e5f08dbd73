// Operands: the record expression scanning works on, its makers, checks,
// the standard conversions and operand lists.

#include "parser/qor/exprutil.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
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

constexpr int msg_expected_integral = 31;
constexpr int msg_expected_arithmetic = 32;
constexpr int msg_expected_scalar = 41;
constexpr int msg_expected_function_pointer = 109;
constexpr int msg_unresolved_overload = 299;
constexpr int msg_expected_integral_or_enum = 847;
constexpr int msg_expected_arithmetic_or_enum = 848;
constexpr int msg_expected_scalar_or_enum = 849;
constexpr int msg_expected_complete_object_pointer = 852;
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

// The symbol references of the expression being scanned, waiting to learn
// their kind.
a_ref_entry* pending_reference_list = nullptr;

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
    operand->unused_flag_0 = 0;
    operand->via_using_declaration = 0;
    operand->adl_call_candidate = 0;
    operand->position = null_source_position;
    operand->end_position = null_source_position;
    operand->name_position = null_source_position;
    operand->references = nullptr;
    operand->template_args = nullptr;
    set_operand_kind(operand, kind);
}

void set_operand_kind(an_operand* operand, an_operand_kind kind) {
    operand->kind = kind;
    switch (kind) {
    case ok_error:
        break;
    case ok_constant:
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

a_boolean operand_is_lvalue(an_operand* operand) {
    if (operand->value_kind == vk_lvalue)
        return TRUE;
    return operand->value_kind == vk_function && operand->kind != ok_overloaded_function &&
           operand->kind != ok_unbound_member;
}

a_boolean is_error_operand(an_operand* operand) {
    return operand->kind == ok_error || operand->type == nullptr || is_error_type(operand->type);
}

an_expr_node* make_node_from_operand(an_operand* operand) {
    switch (operand->kind) {
    case ok_error:
        return make_error_node();
    case ok_expression:
        return operand->variant.expr;
    case ok_constant: {
        a_constant* constant = &operand->variant.constant;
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

void set_node_positions_from_operand(an_operand* operand, a_source_position* operator_position) {
    if (operand->kind != ok_expression)
        return;
    an_expr_node* node = operand->variant.expr;
    if (node == nullptr)
        return;
    if (node->kind == enk_operation && (node->variant.operation.operation_flags & eof_implicit))
        return;
    node->range.start = operand->position;
    node->range.end = operand->end_position;
    if (node->kind == enk_operation && operator_position != nullptr)
        node->position = *operator_position;
    if (node->kind == enk_dynamic_init && node->variant.dynamic_init.dynamic_init != nullptr &&
        node->variant.dynamic_init.dynamic_init->kind == dik_call_returning_class) {
        an_expr_node* call = node->variant.dynamic_init.dynamic_init->operand.expr;
        if (call != nullptr) {
            call->range.start = operand->position;
            call->range.end = operand->end_position;
        }
    }
}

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

void discard_operand(an_operand* operand) {
    set_reference_kind(operand->references, 0x4);
    if (operand->kind == ok_expression && operand->variant.expr != nullptr)
        discard_expr_lifetimes(operand->variant.expr);
}

namespace {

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

void finish_operand_transformation(an_operand* operand, an_operand* saved) {
    a_boolean new_tree =
        operand->kind == ok_expression &&
        (saved->kind != ok_expression || saved->variant.expr != operand->variant.expr);
    copy_carried_flags(operand, saved);
    if (new_tree)
        set_node_positions_from_operand(operand, nullptr);
}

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
    operand->position = expr_start_position;
    operand->end_position = expr_start_position;
}

void error_and_make_error_operand(int code, an_operand* operand) {
    error(code);
    make_error_operand(operand);
}

void set_operand_to_error(an_operand* operand) {
    cancel_references(operand->references);
    operand->references = nullptr;
    operand->kind = ok_error;
    operand->type = get_error_type();
    operand->value_kind = vk_none;
    operand->is_string_literal = 0;
}

void error_and_set_operand_to_error(int code, an_operand* operand) {
    if (!is_error_operand(operand))
        error_at(code, &operand->position);
    set_operand_to_error(operand);
}

void error_types_and_set_operand_to_error(int code, an_operand* operand, a_type* type1,
                                          a_type* type2) {
    error_at_type2(code, &operand->position, type1, type2);
    set_operand_to_error(operand);
}

namespace {

void set_positions_from_current_token(an_operand* operand) {
    operand->position = curr_token_pos;
    operand->end_position = prev_token_end_pos;
    operand->name_position = operand->position;
}

} // namespace

void make_constant_operand(a_constant* constant, an_operand* operand) {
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
    init_operand(ok_constant, operand);
    copy_constant(&copy, &operand->variant.constant);
    operand->type = copy.type;
    operand->value_kind = vk_rvalue;
    set_positions_from_current_token(operand);
}

void make_int_constant_operand(an_operand* operand, int64_t value) {
    init_operand(ok_constant, operand);
    uint64_t bits = uint64_t(value);
    set_integer_constant(&operand->variant.constant, uint32_t(bits), uint32_t(bits >> 32), ik_int);
    operand->type = operand->variant.constant.type;
    operand->value_kind = vk_rvalue;
    set_positions_from_current_token(operand);
}

void make_expression_operand(an_expr_node* node, a_type* type, an_operand* operand) {
    if (node == nullptr || node->kind == enk_error) {
        make_error_operand(operand);
        return;
    }
    init_operand(ok_expression, operand);
    operand->variant.expr = node;
    operand->type = type;
    operand->value_kind = vk_rvalue;
    if (node->range.start.seq != 0) {
        operand->position = node->range.start;
        operand->end_position = node->range.end;
        operand->name_position = operand->position;
    } else {
        set_positions_from_current_token(operand);
    }
}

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
    a_boolean in_pp = expr_stack_top != nullptr && expr_stack_top->kind == esk_pp_expression;
    a_constant literal;
    copy_constant(constant, &literal);
    if (!in_pp && literal.kind == ck_string && !vyr_string_literal_accepted(&literal)) {
        error_at(msg_illegal_literal, &curr_token_pos);
        make_error_constant(&literal);
    }
    if (literal.kind == ck_error) {
        make_constant_operand(&literal, operand);
        return;
    }
    a_constant* copy =
        share_string_literals ? alloc_shareable_constant(&literal) : duplicate_constant(&literal);
    if (!in_pp) {
        vyr_check_initializer_for_target(copy, FALSE);
        if (!identical_types(copy->type, literal.type))
            assertion_failed(__FILE__, __LINE__,
                             "make_string_literal_operand:", "literal type changed");
    }
    a_constant address;
    std::memset(static_cast<void*>(&address), 0, sizeof address);
    set_constant_address_constant(copy, &address);
    make_constant_operand(&address, operand);
    operand->value_kind = vk_lvalue;
    operand->type = copy->type;
    operand->is_string_literal = 1;
}

void make_overloaded_function_operand(a_symbol* symbol, a_boolean from_locator,
                                      an_operand* operand) {
    init_operand(ok_overloaded_function, operand);
    operand->value_kind = vk_function;
    operand->type = get_unknown_type();
    operand->variant.symbol = symbol;
    set_positions_from_current_token(operand);
    if (from_locator) {
        operand->is_qualified_name = (curr_identifier_locator.name_flags & 0x01) != 0;
        operand->has_template_args = (curr_identifier_locator.state_flags & 0x20) != 0;
        operand->template_args = static_cast<a_template_arg*>(curr_identifier_locator.lookup_word);
        operand->name_position = curr_identifier_locator.position;
    }
}

void make_unbound_member_operand(a_symbol* symbol, a_boolean qualified, a_ref_entry* references,
                                 an_operand* operand) {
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
    make_constant_operand(fixed_float_constant(&imaginary_unit_operand, nullptr, TRUE), operand);
}

// ===========================================================================
// Type-class checks
// ===========================================================================

namespace {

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
    return is_pointer_type(type) && is_routine_type(type_pointed_to(f_skip_typerefs(type)));
}

} // namespace

a_boolean check_integral_operand(an_operand* operand) {
    return check_operand_class(operand, is_integral_type, msg_expected_integral,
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
    if (is_array_type(operand->type) && operand->value_kind == vk_rvalue)
        reject_non_lvalue_array(operand);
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
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(pointed)) &&
        is_incomplete_type(pointed))
        f_instantiate_template_class(f_skip_typerefs(pointed));
    if (is_object_type(pointed) && !is_incomplete_type(pointed))
        return TRUE;
    error_and_set_operand_to_error(msg_expected_complete_object_pointer, operand);
    return FALSE;
}

// ===========================================================================
// Queries
// ===========================================================================

namespace {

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
    return constant != nullptr && constant_is_known_value(constant) &&
           (constant->kind == ck_integer || constant->kind == ck_float ||
            constant->kind == ck_imaginary || constant->kind == ck_complex ||
            constant->kind == ck_ptr_to_member || constant->kind == ck_address) &&
           is_false_constant(constant);
}

a_type* operand_promoted_type(an_operand* operand) {
    a_type* type = operand->type;
    if (operand->value_kind == vk_lvalue)
        type = unqualified_type(type);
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
        entry = static_cast<an_operand_list_entry*>(
            alloc_in_region(curr_il_region, sizeof(an_operand_list_entry)));
    entry->next = nullptr;
    init_operand(ok_error, &entry->operand);
    entry->operand.type = get_error_type();
    return entry;
}

void free_operand_list(an_operand_list_entry* list) {
    while (list != nullptr) {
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

an_expr_node* operand_list_to_nodes(an_operand_list_entry* list) {
    an_expr_node* first = nullptr;
    an_expr_node** tail = &first;
    for (; list != nullptr; list = list->next) {
        if (in_template_definition_context())
            template_value_conversion(&list->operand, FALSE, TRUE);
        an_expr_node* node = make_node_from_operand(&list->operand);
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
    if (operand->type != nullptr && is_array_type(operand->type)) {
        if (!(flags & asoc_no_array_to_pointer)) {
            array_to_pointer(operand);
            if (!(flags & asoc_no_unaligned_warning) && operand->is_unaligned_member) {
                warning_at(msg_unaligned_member_address, &operand->position);
                operand->is_unaligned_member = 0;
            }
        }
    } else if (operand->value_kind == vk_lvalue && !(flags & asoc_no_lvalue_to_rvalue)) {
        conv_lvalue_to_rvalue(operand);
    }
    if (operand->kind == ok_overloaded_function && !(flags & asoc_no_template_resolution)) {
        resolve_explicit_template_args(operand);
        if (operand->kind == ok_overloaded_function) {
            a_symbol* symbol = operand->variant.symbol;
            error_at_sym(msg_unresolved_overload, &operand->position, symbol);
            set_operand_to_error(operand);
        }
    }
    if (operand->value_kind == vk_function) {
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
    f_register_trans_unit_variable(&expr_stack_top, sizeof expr_stack_top, 0);
    f_register_trans_unit_variable(&pending_reference_list, sizeof pending_reference_list, 0);
    f_register_trans_unit_variable(&nan_operand, sizeof nan_operand, 0);
    f_register_trans_unit_variable(&infinity_operand, sizeof infinity_operand, 0);
    f_register_trans_unit_variable(&imaginary_unit_operand, sizeof imaginary_unit_operand, 0);
}

void exprutil_init_for_trans_unit() {
    expr_stack_top = nullptr;
    pending_reference_list = nullptr;
    nan_operand = nullptr;
    infinity_operand = nullptr;
    imaginary_unit_operand = nullptr;
}

void exprutil_reset() {
    operand_list_free_list = nullptr;
}

// ===========================================================================
// Operator kinds
// ===========================================================================

namespace {

// Operators by token, per operand class: integer, floating, imaginary,
// complex, pointer, pointer to member, class; 0 where the token has none.
struct a_binary_operator_row {
    const char* token;
    uint8_t op[7];
};

const a_binary_operator_row binary_operators[] = {
    {"*", {30, 43, 68, 59, 0, 0, 0}},    {"/", {31, 44, 44, 60, 0, 0, 0}},
    {"%", {74, 0, 0, 0, 0, 0, 0}},       {"+", {28, 41, 41, 57, 54, 0, 0}},
    {"-", {29, 42, 42, 58, 55, 0, 0}},   {"<<", {116, 0, 0, 0, 0, 0, 0}},
    {">>", {117, 0, 0, 0, 0, 0, 0}},     {"<", {35, 48, 0, 0, 80, 0, 0}},
    {">", {34, 47, 0, 0, 79, 0, 0}},     {"<=", {37, 50, 0, 0, 82, 0, 0}},
    {">=", {36, 49, 0, 0, 81, 0, 0}},    {"==", {32, 45, 45, 61, 77, 85, 0}},
    {"!=", {33, 46, 46, 62, 78, 86, 0}}, {"&", {118, 0, 0, 0, 0, 0, 0}},
    {"^", {120, 0, 0, 0, 0, 0, 0}},      {"|", {119, 0, 0, 0, 0, 0, 0}},
    {"&&", {125, 0, 0, 0, 0, 0, 0}},     {"||", {126, 0, 0, 0, 0, 0, 0}},
    {"=", {40, 53, 53, 63, 56, 89, 87}}, {"*=", {92, 97, 97, 66, 0, 0, 0}},
    {"/=", {93, 98, 98, 67, 0, 0, 0}},   {"%=", {94, 0, 0, 0, 0, 0, 0}},
    {"+=", {90, 95, 95, 64, 99, 0, 0}},  {"-=", {91, 96, 96, 65, 100, 0, 0}},
    {"<<=", {101, 0, 0, 0, 0, 0, 0}},    {">>=", {102, 0, 0, 0, 0, 0, 0}},
    {"&=", {103, 0, 0, 0, 0, 0, 0}},     {"^=", {105, 0, 0, 0, 0, 0, 0}},
    {"|=", {104, 0, 0, 0, 0, 0, 0}},     {"<?", {38, 51, 0, 0, 83, 0, 0}},
    {">?", {39, 52, 0, 0, 84, 0, 0}},
};

const char* const bad_operator_texts[7] = {
    "which_binary_operator: bad int operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad ptr operator",
    "which_binary_operator: bad ptr-to-member operator",
    "which_binary_operator: bad struct operator",
};

} // namespace

an_expr_operator_kind which_binary_operator(const char* token, a_type* type) {
    type = skip_typerefs(type);
    int column;
    switch (type->kind) {
    case tk_error:
        return eok_error;
    case tk_integer:
        column = 0;
        break;
    case tk_float:
        column = 1;
        break;
    case tk_imaginary:
        column = 2;
        break;
    case tk_complex:
        column = 3;
        break;
    case tk_pointer:
        column = 4;
        break;
    case tk_ptr_to_member:
        column = 5;
        break;
    case tk_class:
    case tk_struct:
    case tk_union:
        column = 6;
        break;
    default:
        internal_error("which_binary_operator: bad type");
    }
    for (const a_binary_operator_row& row : binary_operators) {
        if (std::strcmp(row.token, token) == 0) {
            if (row.op[column] == 0)
                internal_error(bad_operator_texts[column]);
            return row.op[column];
        }
    }
    internal_error("which_binary_operator: bad operator token");
}

// ===========================================================================
// The operand layer: symbol references, conversions, arithmetic conversions,
// operations and casts. What stands here does the part constant expressions
// need; the rest reports what is missing.
// ===========================================================================

namespace {

[[noreturn]] void operand_layer_missing(const char* what) {
    std::string text = std::string(what) + ": not available yet";
    internal_error(text.c_str());
}

} // namespace

// Stand-in: symbol references are made by identifier scanning, which does not
// exist yet; the lists stay empty.
void flush_pending_references(a_ref_entry* keep1, a_ref_entry* keep2) {
    if (pending_reference_list != nullptr || keep1 != nullptr || keep2 != nullptr)
        operand_layer_missing("flush_pending_references");
}

// Stand-in: see flush_pending_references.
void flush_all_pending_references() {
    if (pending_reference_list != nullptr)
        operand_layer_missing("flush_all_pending_references");
}

// Stand-in: see flush_pending_references.
void set_reference_kind(a_ref_entry* list, unsigned) {
    if (list != nullptr)
        operand_layer_missing("set_reference_kind");
}

// Stand-in: see flush_pending_references.
void cancel_references(a_ref_entry* list) {
    set_reference_kind(list, 0x40);
}

// Stand-in: see flush_pending_references.
void cancel_operand_references(an_operand* operand) {
    cancel_references(operand->references);
    operand->references = nullptr;
}

// Stand-in: see flush_pending_references.
void record_modifications(an_operand* operand) {
    if (operand->references != nullptr)
        operand_layer_missing("record_modifications");
}

// Stand-in: function templates named with explicit arguments come with the
// template code.
a_boolean resolve_explicit_template_args(an_operand*) {
    return FALSE;
}

// Stand-in: lvalues are made by identifier scanning, which does not exist yet.
void conv_lvalue_to_rvalue(an_operand* operand) {
    if (operand->value_kind == vk_lvalue)
        operand_layer_missing("conv_lvalue_to_rvalue");
}

// Stand-in: an array lvalue that is a constant address (a string literal)
// becomes the address of its first element; others are not made yet.
void array_to_pointer(an_operand* operand) {
    if (!is_array_type(operand->type))
        return;
    if (operand->kind != ok_constant)
        operand_layer_missing("array_to_pointer");
    a_type* pointer = make_pointer_type(array_element_type(f_skip_typerefs(operand->type)));
    operand->variant.constant.type = pointer;
    operand->type = pointer;
    operand->value_kind = vk_rvalue;
}

// Stand-in: non-lvalue arrays come from calls and member selections, which do
// not exist yet.
void reject_non_lvalue_array(an_operand*) {
    operand_layer_missing("reject_non_lvalue_array");
}

// Stand-in: function designators are made by identifier scanning, which does
// not exist yet.
void conv_function_designator_to_ptr_to_function(an_operand*, a_boolean) {
    operand_layer_missing("conv_function_designator_to_ptr_to_function");
}

// Stand-in: template definitions are not scanned yet.
void template_value_conversion(an_operand*, a_boolean, a_boolean) {
    operand_layer_missing("template_value_conversion");
}

// Stand-in: the usual arithmetic conversions of two integer or real
// floating types; imaginary and complex types come with the operand layer.
a_type* usual_arithmetic_conversion_type(a_type* type1, a_type* type2) {
    if (is_error_type(type1) || is_error_type(type2))
        return get_error_type();
    a_type* t1 = f_skip_typerefs(type1);
    a_type* t2 = f_skip_typerefs(type2);
    auto float_kind = [](a_type* type) {
        return type->kind == tk_float || type->kind == tk_imaginary || type->kind == tk_complex
                   ? int(type->variant.floating.float_kind)
                   : 3;
    };
    int f1 = float_kind(t1);
    int f2 = float_kind(t2);
    if (f1 != 3 || f2 != 3) {
        if (t1->kind != tk_float && t1->kind != tk_integer)
            operand_layer_missing("usual_arithmetic_conversion_type");
        if (t2->kind != tk_float && t2->kind != tk_integer)
            operand_layer_missing("usual_arithmetic_conversion_type");
        int kind = f1 == 2 || f2 == 2 ? 2 : f1 == 1 || f2 == 1 ? 1 : 0;
        return get_float_type(a_float_kind(kind));
    }
    a_type* p1 = f_skip_typerefs(type_after_integral_promotion(t1));
    a_type* p2 = f_skip_typerefs(type_after_integral_promotion(t2));
    int k1 = p1->kind == tk_integer ? p1->variant.integer.int_kind : 11;
    int k2 = p2->kind == tk_integer ? p2->variant.integer.int_kind : 11;
    auto either = [&](int kind) { return k1 == kind || k2 == kind; };
    auto other = [&](int kind) { return k1 == kind ? k2 : k1; };
    an_integer_kind result = ik_int;
    if (either(ik_unsigned_long_long)) {
        result = ik_unsigned_long_long;
    } else if (either(ik_long_long)) {
        int o = other(ik_long_long);
        result = (o == ik_unsigned_long && targ_sizeof_long == targ_sizeof_long_long) ||
                         (o == ik_unsigned_int && targ_sizeof_long_long == targ_sizeof_int)
                     ? ik_unsigned_long_long
                     : ik_long_long;
    } else if (either(ik_unsigned_long)) {
        result = ik_unsigned_long;
    } else if (either(ik_long)) {
        result = other(ik_long) == ik_unsigned_int && targ_sizeof_long == targ_sizeof_int
                     ? ik_unsigned_long
                     : ik_long;
    } else if (either(ik_unsigned_int)) {
        result = ik_unsigned_int;
    }
    return get_integer_type(result);
}

// Stand-in: see usual_arithmetic_conversion_type.
a_type* usual_arithmetic_conversion_type_of_operands(an_operand* operand1, an_operand* operand2) {
    if (is_error_operand(operand1) || is_error_operand(operand2))
        return get_error_type();
    return usual_arithmetic_conversion_type(operand_promoted_type(operand1),
                                            operand_promoted_type(operand2));
}

// Stand-in: the result type of comparisons and logical operators.
a_type* boolean_result_type() {
    if (bool_is_keyword_type && in_cplusplus())
        return get_bool_type();
    if (expr_stack_top != nullptr && expr_stack_top->kind == esk_pp_expression && !migration_mode)
        return get_integer_type(ik_long);
    return get_integer_type(ik_int);
}

// Stand-in: casts of constants and of C expressions; class conversions come
// with the operand layer.
void cast_operand(a_type* type, an_operand* operand, a_boolean, a_boolean implicit, a_boolean,
                  a_boolean reinterpret) {
    if (operand->kind == ok_error)
        return;
    if (operand->value_kind != vk_rvalue)
        internal_error("cast_operand: operand is not an rvalue");
    an_operand saved = *operand;
    if (is_error_type(type)) {
        set_operand_to_error(operand);
        return;
    }
    if (operand->kind == ok_constant) {
        a_constant constant;
        copy_constant(&operand->variant.constant, &constant);
        a_boolean not_folded = FALSE;
        a_boolean required = expr_stack_top != nullptr && expr_stack_top->constant_required;
        a_boolean may_report = expr_stack_top == nullptr || expr_stack_top->evaluated;
        type_change_constant(&constant, type, implicit, required, may_report, TRUE, reinterpret,
                             &not_folded, &operand->position);
        if (!not_folded) {
            make_constant_operand(&constant, operand);
            finish_operand_transformation_with_references(operand, &saved);
            return;
        }
    }
    if (in_cplusplus() && (is_class_kind_type(f_skip_typerefs(type)) ||
                           is_class_kind_type(f_skip_typerefs(operand->type))))
        operand_layer_missing("cast_operand");
    an_expr_node* node = make_node_from_operand(operand);
    an_expr_node* cast = make_cast_node(node, type);
    if (implicit)
        cast->variant.operation.operation_flags |= eof_implicit;
    make_expression_operand(cast, type, operand);
    finish_operand_transformation_with_references(operand, &saved);
}

// Stand-in: each operand whose type differs is cast implicitly.
void convert_operands_to_type(a_type* type, an_operand* operand1, an_operand* operand2) {
    if (is_error_type(type))
        return;
    for (an_operand* operand : {operand1, operand2}) {
        if (operand == nullptr || operand->kind == ok_error)
            continue;
        if (operand->type == type || identical_types(operand->type, type))
            continue;
        cast_operand(type, operand, TRUE, TRUE, FALSE, FALSE);
    }
}

// Stand-in: operation nodes; template-dependent operations come with the
// operand layer.
void make_unary_operation_operand(an_operand* operand, an_expr_operator_kind op, a_type* type,
                                  an_operand* out) {
    an_expr_node* node = make_operator_node(op, type, make_node_from_operand(operand));
    make_expression_operand(node, type, out);
}

// Stand-in: see make_unary_operation_operand.
void make_binary_operation_operand(an_operand* left, an_operand* right, an_expr_operator_kind op,
                                   a_type* type, an_operand* out) {
    if (op == eok_error) {
        make_error_operand(out);
        return;
    }
    an_expr_node* left_node = make_node_from_operand(left);
    an_expr_node* right_node = make_node_from_operand(right);
    left_node->next = right_node;
    right_node->next = nullptr;
    make_expression_operand(make_operator_node(op, type, left_node), type, out);
}

// Stand-in: see make_unary_operation_operand.
void make_conditional_operation_operand(an_operand* condition, a_type* type,
                                        an_operand* then_or_null, an_operand* out,
                                        an_operand* else_operand) {
    an_expr_node* first = make_node_from_operand(condition);
    an_expr_node* last = make_node_from_operand(else_operand);
    last->next = nullptr;
    if (then_or_null != nullptr) {
        an_expr_node* middle = make_node_from_operand(then_or_null);
        first->next = middle;
        middle->next = last;
        make_expression_operand(make_operator_node(eok_conditional, type, first), type, out);
    } else {
        first->next = last;
        make_expression_operand(make_operator_node(eok_void_sequence, type, first), type, out);
    }
}

namespace {

a_boolean context_requires_constant() {
    return expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant;
}

a_boolean context_evaluated() {
    return expr_stack_top == nullptr || expr_stack_top->evaluated;
}

} // namespace

// Stand-in: folding and node building of binary operations; template
// dependence comes with the operand layer.
void binary_operation_on_operands(an_expr_operator_kind op, an_operand* left, an_operand* right,
                                  a_type* type, an_operand* out, a_source_position* position) {
    if (is_error_operand(left) || is_error_operand(right)) {
        make_error_operand(out);
        out->value_kind = vk_rvalue;
        return;
    }
    an_operand left_copy = *left;
    an_operand right_copy = *right;
    a_boolean required_flag = expr_stack_top != nullptr && expr_stack_top->constant_required;
    if (left_copy.kind == ok_constant && right_copy.kind == ok_constant &&
        !((op == eok_pointer_add || op == eok_address_select) && !required_flag)) {
        a_constant result;
        std::memset(static_cast<void*>(&result), 0, sizeof result);
        a_boolean not_folded = FALSE;
        a_boolean dependent = FALSE;
        if (op == eok_error)
            make_error_constant(&result);
        else
            binary_operation(op, &left_copy.variant.constant, &right_copy.variant.constant, type,
                             &result, context_requires_constant(), context_evaluated(), &not_folded,
                             &dependent, position);
        if (!not_folded) {
            make_constant_operand(&result, out);
            out->position = left_copy.position;
            out->end_position = right_copy.end_position;
            return;
        }
    }
    if (context_requires_constant() && context_evaluated()) {
        error_at(28, position);
        make_error_operand(out);
        return;
    }
    make_binary_operation_operand(&left_copy, &right_copy, op, type, out);
}

// Stand-in: see binary_operation_on_operands.
void unary_operation_on_operands(an_expr_operator_kind op, an_operand* operand, a_type* type,
                                 an_operand* out, a_source_position* position) {
    if (is_error_operand(operand)) {
        make_error_operand(out);
        return;
    }
    an_operand copy = *operand;
    if (copy.kind == ok_constant) {
        a_constant result;
        std::memset(static_cast<void*>(&result), 0, sizeof result);
        a_boolean not_folded = FALSE;
        unary_operation(op, &copy.variant.constant, type, &result, context_requires_constant(),
                        context_evaluated(), &not_folded, position);
        if (!not_folded) {
            make_constant_operand(&result, out);
            out->position = copy.position;
            out->end_position = copy.end_position;
            return;
        }
    }
    if (context_requires_constant() && context_evaluated()) {
        error_at(28, position);
        make_error_operand(out);
        return;
    }
    if (op == 3) {
        *out = copy;
        return;
    }
    make_unary_operation_operand(&copy, op, type, out);
}

// Stand-in: a constant condition chooses its operand; other conditionals
// are built as nodes.
void conditional_operation_on_operands(an_operand* condition, an_operand* then_or_null,
                                       an_operand* else_operand, a_type* type,
                                       a_boolean lvalue_result, an_operand* out) {
    a_type* result_type = lvalue_result ? make_pointer_type(type) : type;
    if (condition->kind == ok_constant && constant_is_known_value(&condition->variant.constant)) {
        a_boolean constant_context = context_requires_constant();
        a_boolean fold = TRUE;
        if (!constant_context) {
            if (then_or_null != nullptr && !identical_types(then_or_null->type, else_operand->type))
                fold = FALSE;
            if (curr_object_lifetime != nullptr && curr_object_lifetime->destructions != nullptr)
                fold = FALSE;
            if (expr_stack_top == nullptr || !expr_stack_top->constant_required) {
                if ((then_or_null != nullptr && then_or_null->kind != ok_constant) ||
                    else_operand->kind != ok_constant)
                    fold = FALSE;
            }
        }
        if (fold) {
            a_boolean is_false = is_false_constant(&condition->variant.constant);
            an_operand* chosen = is_false                  ? else_operand
                                 : then_or_null != nullptr ? then_or_null
                                                           : condition;
            an_operand* other = chosen == else_operand
                                    ? (then_or_null != nullptr ? then_or_null : condition)
                                    : else_operand;
            a_boolean tainted =
                (condition->variant.constant.flags2 & cf2_not_integral_constant_expr) ||
                other->kind != ok_constant ||
                (other->variant.constant.flags2 & cf2_not_integral_constant_expr);
            an_operand result = *chosen;
            result.is_string_literal = 0;
            if (result.kind == ok_constant) {
                clear_constant_links(&result.variant.constant);
                if (tainted)
                    result.variant.constant.flags2 |= cf2_not_integral_constant_expr;
            }
            *out = result;
            return;
        }
    }
    if (is_error_operand(condition) ||
        (then_or_null != nullptr && is_error_operand(then_or_null)) ||
        is_error_operand(else_operand)) {
        make_error_operand(out);
        return;
    }
    if (context_requires_constant()) {
        error_at(259, &condition->position);
        make_error_operand(out);
        return;
    }
    make_conditional_operation_operand(condition, result_type, then_or_null, out, else_operand);
}

// Stand-in: the scalar check of a controlling expression; the MISRA and
// assignment-in-condition checks come with the operand layer.
a_boolean validate_boolean_controlling_expr(an_operand* operand, a_boolean check_only) {
    if (!check_only)
        apply_standard_operand_conversions(operand, 0);
    if (is_error_operand(operand))
        return FALSE;
    if (is_ptr_to_member_type(operand->type))
        return TRUE;
    return check_scalar_operand(operand);
}

// Stand-in: MISRA C type-change checks come with the operand layer.
void misra_check_type_change(int rule, an_operand*, a_type*, int, a_source_position*) {
    if (misra_rule_enabled(unsigned(rule)))
        operand_layer_missing("misra_check_type_change");
}

// Stand-in: the address of an lvalue constant (a string literal or an object
// with static storage); other lvalues come with the operand layer.
void take_address_of_lvalue(an_operand* operand, a_boolean array_form) {
    if (operand->kind == ok_error)
        return;
    if (operand->value_kind != vk_lvalue)
        internal_error("take_address_of_lvalue: not an lvalue");
    if (operand->kind != ok_constant)
        operand_layer_missing("take_address_of_lvalue");
    a_type* pointer = f_make_pointer_type(operand->type, array_form, 0);
    if (pointer == nullptr)
        pointer = make_pointer_type(operand->type);
    operand->type = pointer;
    operand->variant.constant.type = pointer;
    operand->value_kind = vk_rvalue;
    set_reference_kind(operand->references, 0x20);
}

// Stand-in: lvalues are made by identifier scanning, which does not exist yet.
void modifying_lvalue(an_operand* operand, a_boolean) {
    if (operand->kind != ok_error)
        operand_layer_missing("modifying_lvalue");
}

// Stand-in: see modifying_lvalue; an operand that is no lvalue is refused.
a_boolean check_modifiable_lvalue(an_operand* operand) {
    if (is_error_operand(operand))
        return FALSE;
    if (!operand_is_lvalue(operand)) {
        error_and_set_operand_to_error(137, operand);
        return FALSE;
    }
    operand_layer_missing("check_modifiable_lvalue");
}

// Stand-in: variable operands come with identifier scanning.
void make_variable_operand(a_variable*, an_operand*, a_ref_entry*) {
    operand_layer_missing("make_variable_operand");
}

// Stand-in: the GNU C++ generalized lvalues come with the operand layer.
void make_gnu_lvalue(an_operand* operand) {
    if (operand->kind == ok_expression && operand->value_kind == vk_rvalue)
        operand_layer_missing("make_gnu_lvalue");
}

// Stand-in: pointers to members come with the operand layer.
void unbound_member_to_pointer_to_member(an_operand*) {
    operand_layer_missing("unbound_member_to_pointer_to_member");
}

// Stand-in: the lvalue a pointer designates, for constants and C
// expressions.
void operand_to_pointed_to_lvalue(an_operand* operand) {
    if (is_error_operand(operand))
        return;
    a_type* pointed = type_pointed_to(f_skip_typerefs(operand->type));
    operand->type = pointed;
    operand->value_kind = is_routine_type(pointed) ? vk_function : vk_lvalue;
}

// Stand-in: composite pointer types come with the operand layer.
a_boolean composite_pointer_type(an_operand*, an_operand*, a_source_position*, a_boolean, a_boolean,
                                 a_boolean, a_boolean, a_type** type_out) {
    *type_out = nullptr;
    operand_layer_missing("composite_pointer_type");
}

// Stand-in: see composite_pointer_type.
a_boolean ptr_to_member_composite(an_operand*, an_operand*, a_source_position*, a_type** type_out) {
    *type_out = nullptr;
    operand_layer_missing("ptr_to_member_composite");
}
