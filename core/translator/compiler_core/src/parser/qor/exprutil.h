#pragma once

// Expression utilities: the operand record that expression scanning works
// on, its makers, checks and conversions, and operand lists.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

struct a_symbol;

// A symbol reference made while an expression is scanned, recorded when the
// expression (or the part of it that decides the reference's kind) is done.
struct a_ref_entry {
    uint32_t ref_kind; // reference kind bits (0x4 reference, 0x8 read, ...)
    uint8_t recorded;
    a_symbol* ref_symbol;
    a_source_position ref_position;
    a_ref_entry* next_pending;   // link of the expression's pending list
    a_ref_entry* next_in_operand; // link of the owning operand's list
};

// Flags of expression nodes (an_expr_node::flags): the node computes the
// address of the object it designates; written in parentheses; written
// under __extension__.
inline constexpr uint8_t enf_yields_address = 0x02;
inline constexpr uint8_t enf_parenthesized = 0x04;
inline constexpr uint8_t enf_extension = 0x10;
// Operation flags (operation_flags): the GNU conditional without its middle
// operand.
inline constexpr uint8_t eof_gnu_conditional = 0x20;
// Operation flags of a comma: the no-effect test has been made, and found an
// effect.
inline constexpr uint8_t eof_comma_effect_known = 0x40;
inline constexpr uint8_t eof_comma_has_effect = 0x80;

// ---------------------------------------------------------------------------
// Operands

enum an_operand_kind : uint8_t {
    ok_error = 0,
    ok_expression = 1,
    ok_constant = 2,
    ok_overloaded_function = 3,
    ok_unbound_member = 4,
    ok_undeclared_name = 5,
};

enum a_value_kind : uint8_t {
    vk_none = 0,
    vk_lvalue = 1,
    vk_rvalue = 2,
    vk_function = 3,
};

// One scanned (sub)expression. A plain record, copied by value: an
// operation saves a copy, rebuilds the operand in place and restores the
// positions and carried flags from the copy. An lvalue carries the address
// of its object (type is the object's type); a function designator carries
// the routine's address.
struct an_operand {
    a_type* type;
    an_operand_kind kind; // changed only through set_operand_kind
    a_value_kind value_kind;
    // First flag byte.
    uint8_t is_bound_member_function : 1;
    uint8_t is_virtual_call : 1;
    uint8_t is_qualified_name : 1;
    uint8_t suppress_access_check : 1;
    uint8_t standard_address_form : 1;
    uint8_t has_template_args : 1;
    uint8_t is_unaligned_member : 1;
    uint8_t is_string_literal : 1;
    // Second flag byte.
    uint8_t is_pseudo_destructor : 1; // p->~T for a T that is no class: called with no arguments
    uint8_t via_using_declaration : 1;
    uint8_t adl_call_candidate : 1;
    uint8_t unused_flags : 5;
    a_source_position position;
    a_source_position end_position;
    // Symbol references made while scanning the operand (owned until
    // recorded or cancelled).
    a_ref_entry* references;
    // Explicit template arguments of a function template name.
    a_template_arg* template_args;
    // Where the name itself stands (kinds 3 and 5).
    a_source_position name_position;
    union {
        an_expr_node* expr; // ok_expression
        a_constant constant; // ok_constant: held in place
        a_symbol* symbol;    // ok_overloaded_function, ok_unbound_member, ok_undeclared_name
    } variant;
};

// An entry of an operand list (call and constructor arguments).
struct an_operand_list_entry {
    an_operand_list_entry* next;
    an_operand operand;
};

// Flags of apply_standard_operand_conversions.
inline constexpr unsigned asoc_no_function_to_pointer = 0x0001;
inline constexpr unsigned asoc_no_array_to_pointer = 0x0002;
inline constexpr unsigned asoc_no_lvalue_to_rvalue = 0x0004;
inline constexpr unsigned asoc_no_template_resolution = 0x0008;
inline constexpr unsigned asoc_allow_constructor_address = 0x0010;
inline constexpr unsigned asoc_no_member_function_to_pointer = 0x0020;
inline constexpr unsigned asoc_no_unaligned_warning = 0x8000;

void init_operand(an_operand_kind kind, an_operand* operand);
void set_operand_kind(an_operand* operand, an_operand_kind kind);
an_expr_node* make_node_from_operand(an_operand* operand);
void set_node_positions_from_operand(an_operand* operand, a_source_position* operator_position);
void extract_constant_from_operand(an_operand* operand, a_constant* constant);
void discard_operand(an_operand* operand);
void finish_operand_transformation(an_operand* operand, an_operand* saved);
void finish_operand_transformation_with_references(an_operand* operand, an_operand* saved);

// TRUE for an lvalue, or a function designator other than kinds 3 and 4.
a_boolean operand_is_lvalue(an_operand* operand);
// TRUE for kind ok_error or an error type.
a_boolean is_error_operand(an_operand* operand);

// Makers; each starts with init_operand.
void make_error_operand(an_operand* operand);
void error_and_make_error_operand(int code, an_operand* operand);
void set_operand_to_error(an_operand* operand);
void error_and_set_operand_to_error(int code, an_operand* operand);
void error_types_and_set_operand_to_error(int code, an_operand* operand, a_type* type1,
                                          a_type* type2);
void make_constant_operand(a_constant* constant, an_operand* operand);
void make_int_constant_operand(an_operand* operand, int64_t value);
void make_expression_operand(an_expr_node* node, a_type* type, an_operand* operand);
void make_template_dependent_operand(an_expr_node* node, an_operand* operand);
void make_string_literal_operand(a_constant* constant, an_operand* operand);
void make_overloaded_function_operand(a_symbol* symbol, a_boolean from_locator,
                                      an_operand* operand);
void make_unbound_member_operand(a_symbol* symbol, a_boolean qualified, a_ref_entry* references,
                                 an_operand* operand);
// The fixed floating constants of __NAN__, __INFINITY__ and __I__.
void make_nan_operand(an_operand* operand);
void make_infinity_operand(an_operand* operand);
void make_imaginary_unit_operand(an_operand* operand);

// Type-class checks: TRUE when the operand's type is of the class; an error
// operand gives FALSE silently; otherwise the operand becomes an error operand
// with the check's diagnostic.
a_boolean check_integral_operand(an_operand* operand);
a_boolean check_integral_or_fixed_operand(an_operand* operand);
a_boolean check_arithmetic_operand(an_operand* operand);
a_boolean check_function_pointer_operand(an_operand* operand);
a_boolean check_scalar_operand(an_operand* operand);
a_boolean check_pointer_operand(an_operand* operand, int code);
a_boolean check_object_pointer_operand(an_operand* operand, int code);

a_boolean operand_is_zero_constant(an_operand* operand);
a_boolean operand_is_false_constant(an_operand* operand);
// The type after integral promotion (qualifiers of an lvalue dropped first).
a_type* operand_promoted_type(an_operand* operand);

// Operand lists.
an_operand_list_entry* alloc_operand_list_entry();
void free_operand_list(an_operand_list_entry* list);
void cancel_operand_list_references(an_operand_list_entry* list);
an_expr_node* operand_list_to_nodes(an_operand_list_entry* list);

// The conversions of an operand used as a value (flags: asoc_ above).
void apply_standard_operand_conversions(an_operand* operand, unsigned flags);

// The IL operator for a binary operator token (given by its spelling) applied
// at the class of the operand type.
an_expr_operator_kind which_binary_operator(const char* token, a_type* type);

// The fixed floating constants handed out by make_nan_operand and friends
// (per unit).
extern a_constant* nan_operand;
extern a_constant* infinity_operand;
extern a_constant* imaginary_unit_operand;

// The error operator.
inline constexpr an_expr_operator_kind eok_error = 169;

void exprutil_one_time_init();
void exprutil_reset();
void exprutil_init_for_trans_unit();

// The operand layer.
#include "parser/qor/exprutil_ops.h"
