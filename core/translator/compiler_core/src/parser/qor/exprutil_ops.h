#pragma once

// The operand layer: symbol reference entries, entity operands, the value
// conversions of operands (lvalues, arrays, functions, classes), arithmetic
// conversions and operator kinds, operations on operands, casts, addresses,
// lvalue checks and controlling expressions.

#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_symbol;

// ===========================================================================
// Shared by the operand layer
// ===========================================================================

// Operators the operand layer builds or tests.
inline constexpr an_expr_operator_kind eok_unary_plus = 3;
inline constexpr an_expr_operator_kind eok_base_to_derived = 7;
inline constexpr an_expr_operator_kind eok_ptm_to_base = 8;
inline constexpr an_expr_operator_kind eok_ptm_to_derived = 9;
inline constexpr an_expr_operator_kind eok_lvalue_cast = 10;
inline constexpr an_expr_operator_kind eok_reference_cast = 11;
inline constexpr an_expr_operator_kind eok_bool_conversion = 12;
inline constexpr an_expr_operator_kind eok_temporary_address = 26;
inline constexpr an_expr_operator_kind eok_pointer_difference = 76;
inline constexpr an_expr_operator_kind eok_struct_assign = 87;
inline constexpr an_expr_operator_kind eok_rvalue_field_select = 108;
inline constexpr an_expr_operator_kind eok_bit_field_value_select = 110;
inline constexpr an_expr_operator_kind eok_generic_negate = 137;
inline constexpr an_expr_operator_kind eok_generic_address_of = 159;
// The run-time dynamic_cast of a class pointer; its byte_1 holds
// dcf_reference for the reference form.
inline constexpr an_expr_operator_kind eok_dynamic_cast = 163;
inline constexpr uint8_t dcf_reference = 0x01;
// A template definition's lvalue or function used as a value, and its
// rvalue used as a value.
inline constexpr an_expr_operator_kind eok_template_lvalue_value = 165;
inline constexpr an_expr_operator_kind eok_template_rvalue_value = 166;

// Operation flags (an_expr_node::variant.operation.operation_flags): a class
// pointer conversion that makes a reference (its operand is never null); a
// cast from a reinterpreting conversion; a caller's mark on base-class steps;
// an intermediate step of a derivation chain; a template cast to a reference.
inline constexpr uint8_t eof_reference_conversion = 0x01;
inline constexpr uint8_t eof_reinterpret = 0x04;
inline constexpr uint8_t eof_caller_flag = 0x08;
inline constexpr uint8_t eof_intermediate = 0x10;
inline constexpr uint8_t eof_lvalue_cast = 0x80;

// The expression context: a constant expression (kinds 0 to 3), a result
// that must be constant, and evaluation.
a_boolean constant_expression_context();
a_boolean constant_required_context();
a_boolean evaluated_context();

// Paths that need templates end the compilation with an internal error.
[[noreturn]] void templates_not_available(const char* routine);

// ===========================================================================
// Symbol reference entries
// ===========================================================================

// Reference kind bits (the kinds record_symbol_reference takes).
inline constexpr uint32_t rfk_reference = 0x4;
inline constexpr uint32_t rfk_read = 0x8;
inline constexpr uint32_t rfk_modified = 0x10;
inline constexpr uint32_t rfk_address_taken = 0x20;
inline constexpr uint32_t rfk_cancelled = 0x40;
inline constexpr uint32_t rfk_template_dependent = 0x2000;
inline constexpr uint32_t rfk_in_default_argument = 0x4000;
// The bits that a change of reference kind replaces.
inline constexpr uint32_t rfk_kind_changing = 0x2078;

// A class temporary whose destructor reference waits for the end of a return
// expression.
struct a_pending_destructor_ref {
    a_pending_destructor_ref* next;
    a_dynamic_init* dynamic_init;
    a_source_position position;
};

// The references of the expression being scanned, in the order they were
// made (per unit).
extern a_ref_entry* pending_reference_list;

// Takes the pending list (pending_reference_list) aside and starts an empty
// one; puts a list taken aside back in front of the current pending list.
a_ref_entry* take_pending_references();
void restore_pending_references(a_ref_entry* saved);
// Forgets the free lists of reference entries and pending destructor
// references (the entries live in the permanent region).
void reset_ref_entry_free_lists();

a_ref_entry* alloc_ref_entry(a_source_position position, a_symbol* symbol);
a_ref_entry* ref_entry(a_symbol* symbol, a_source_position position);
void set_reference_kind(a_ref_entry* list, uint32_t kind);
void cancel_references(a_ref_entry* list);
void cancel_operand_references(an_operand* operand);
void add_reference_kind(a_ref_entry* list, uint32_t match, uint32_t kind);
void note_address_taken(a_ref_entry* entry);
void record_modifications(an_operand* operand);
a_ref_entry* copy_reference_list(a_ref_entry* list);
void flush_pending_references(a_ref_entry* keep1, a_ref_entry* keep2);
void flush_all_pending_references();
void mark_routine_referenced_in_context(a_routine* routine);
void record_checked_reference_in_context(a_symbol* symbol, a_source_position* position,
                                         a_type* class_type, a_boolean flag);
an_expr_node* copy_default_args_in_context(a_routine* routine, a_param_type* arguments);
void add_pending_destructor_ref(a_source_position position, a_dynamic_init* dynamic_init);
void free_pending_destructor_ref(a_pending_destructor_ref* ref);

// ===========================================================================
// Entity operands
// ===========================================================================

void make_variable_operand(a_variable* variable, an_operand* operand, a_ref_entry* references);
void make_constant_temporary_operand(a_constant* constant, an_operand* operand);
a_variable* operand_designated_variable(an_operand* operand);
a_routine* operand_designated_routine(an_operand* operand);
void make_function_designator_operand(a_symbol* symbol, a_boolean qualified,
                                      a_source_position position, a_ref_entry* references,
                                      an_operand* operand);
void make_ptr_to_member_constant_operand(a_symbol* member, a_symbol* named_symbol,
                                         a_source_position position, a_boolean check_access,
                                         a_boolean qualified, a_boolean standard_form,
                                         an_operand* operand);
void unbound_member_to_pointer_to_member(an_operand* operand);
void make_field_operand(a_field* field, an_operand* operand);
a_boolean resolve_explicit_template_args(an_operand* operand);
void report_unresolved_overloaded_function(an_operand* operand);
void make_constant_symbol_operand(a_symbol* symbol, an_operand* operand);
void make_dependent_function_operand(a_symbol* symbol, a_boolean with_args,
                                     a_template_arg* template_args, a_boolean qualified,
                                     an_operand* operand);
void convert_template_arg_operands(a_template_arg* list);
void make_template_parameter_lvalue(an_operand* operand);
a_constant* const_variable_constant(a_variable* variable);
a_constant* node_const_variable_constant(an_expr_node* node, a_variable** variable_out);
a_constant* operand_const_variable_constant(an_operand* operand);
void make_const_variable_value_operand(a_constant* constant, an_operand* operand);

// ===========================================================================
// Lvalue-to-rvalue and reference conversions
// ===========================================================================

void conv_lvalue_to_rvalue(an_operand* operand);
an_expr_node* rvalue_node(an_expr_node* node, a_boolean* counts_as_constant,
                          a_constant* constant_out);
void fetch_string_literal_character(an_operand* operand, a_boolean* done);
void check_constant_subscript(an_operand* operand);
a_boolean subscript_range(an_expr_node* node, a_boolean* one_past_end);
void add_reference_indirection(an_operand* operand);
void operand_to_pointed_to_lvalue(an_operand* operand);

// ===========================================================================
// Array, function and class-object conversions
// ===========================================================================

a_type* array_to_pointer_type(a_type* array_type);
a_type* decayed_type(a_type* type, an_operand* operand);
a_type* address_of_operand_type(a_type* type, an_operand* operand);
void array_to_pointer(an_operand* operand);
void retype_array_address(an_expr_node** node, a_type* pointer_type, a_source_position* position);
void rvalue_array_to_lvalue(an_operand* operand);
an_expr_node* class_rvalue_address(an_expr_node* node);
// A pointer to the type in the memory the target picks for temporaries.
a_type* temporary_pointer_type(a_type* type);
void reject_non_lvalue_array(an_operand* operand);
void conv_function_designator_to_ptr_to_function(an_operand* operand, a_boolean allow_constructor);
void conv_class_operand_to_object_pointer(an_operand* operand);
void ensure_object_pointer(an_operand* operand, a_boolean* done);
void convert_object_pointer_to_base(an_operand* operand, a_base_class* derivation, a_boolean* done,
                                    a_boolean check_access, a_boolean implicit, a_boolean flag,
                                    a_boolean fold_flag);
void convert_class_operand(an_expr_node** node, a_boolean* ok, a_boolean probe, a_boolean gnu_mode,
                           a_boolean skip_casts, a_type** object_type);
a_boolean gnu_conditional_type(an_expr_node* then_node, an_expr_node* else_node, a_type** type_out);
a_boolean gnu_lvalue_types_compatible(a_type* type1, a_type* type2);
void make_gnu_lvalue(an_operand* operand, a_boolean skip_casts = FALSE);
void class_rvalue_to_lvalue(an_operand* operand);
// Turns an operand into a temporary object holding its value.
void make_temporary_object(an_operand* operand);
void apply_default_argument_promotions(an_operand* operand, a_boolean warn_non_pod);
void promote_operand(an_operand* operand);

// ===========================================================================
// Arithmetic conversions and operator kinds
// ===========================================================================

a_type* type_after_bit_field_integral_promotion(a_type* bit_field_type, an_expr_node* node);
an_expr_node* promote_integral_node(an_expr_node* node);
a_type* boolean_result_type();
a_type* usual_arithmetic_conversion_type(a_type* type1, a_type* type2);
a_type* usual_arithmetic_conversion_type_of_operands(an_operand* operand1, an_operand* operand2);
a_float_kind merge_floating_kinds(a_float_kind kind1, a_float_kind kind2);
an_expr_operator_kind operator_for_operator_name(int name_kind, a_boolean unary);
a_boolean operator_kind_in_special_set(an_expr_operator_kind op);
a_boolean imaginary_operation(const char* token, an_operand* left, an_operand* right,
                              a_type** result_type, an_expr_operator_kind* op);
void convert_to_floating_kind(an_operand* operand, a_float_kind kind);
void convert_operands_to_type(a_type* type, an_operand* operand1, an_operand* operand2);
a_boolean composite_pointer_type(an_operand* operand1, an_operand* operand2,
                                 a_source_position* position, a_boolean no_c_diagnostics,
                                 a_boolean allow_functions, a_boolean allow_incomplete,
                                 a_boolean incomplete_ok, a_type** type_out);
a_boolean ptr_to_member_composite(an_operand* operand1, an_operand* operand2,
                                  a_source_position* position, a_type** type_out);

// ===========================================================================
// Operations on operands
// ===========================================================================

void make_unary_operation_operand(an_operand* operand, an_expr_operator_kind op, a_type* type,
                                  an_operand* out);
void make_binary_operation_operand(an_operand* left, an_operand* right, an_expr_operator_kind op,
                                   a_type* type, an_operand* out);
void make_conditional_operation_operand(an_operand* condition, a_type* type,
                                        an_operand* then_or_null, an_operand* out,
                                        an_operand* else_operand);
void binary_operation_on_operands(an_expr_operator_kind op, an_operand* left, an_operand* right,
                                  a_type* type, an_operand* out, a_source_position* position);
void unary_operation_on_operands(an_expr_operator_kind op, an_operand* operand, a_type* type,
                                 an_operand* out, a_source_position* position);
void conditional_operation_on_operands(an_operand* condition, an_operand* then_or_null,
                                       an_operand* else_operand, a_type* type,
                                       a_boolean lvalue_result, an_operand* out);
void prepare_template_dependent_operand(an_operand* operand);
void template_value_conversion(an_operand* operand, a_boolean keep_lvalue, a_boolean keep_rvalue);
void template_value_conversion_with_flag(an_operand* operand, a_boolean flag);
void template_constant_operand(an_operand* operand);
void template_binary_operation(an_expr_operator_kind op, an_operand* left, an_operand* right,
                               an_operand* out, a_source_position* position);
void template_unary_operation(an_expr_operator_kind op, an_operand* operand, an_operand* out,
                              a_source_position* position);
void template_question_operation(an_operand* condition, an_operand* then_operand,
                                 an_operand* else_operand, an_operand* out);

// ===========================================================================
// Casts and class pointer conversions
// ===========================================================================

void cast_node(an_expr_node** node, a_type* type, a_boolean check_access, a_boolean implicit,
               a_boolean reinterpret_mark, a_boolean reinterpret, a_source_position* position);
void make_cast_nodes(a_boolean implicit, an_expr_node** node, a_type* type, a_boolean check_access,
                     a_boolean reinterpret_mark, a_boolean reinterpret,
                     a_source_position* position);
void cast_to_base_class_pointer(a_base_class* derivation, a_type* target_pointed_to_type,
                                a_boolean check_access, a_boolean implicit, a_boolean caller_flag,
                                an_expr_node** node, a_source_position* position);
void cast_to_derived_class_pointer(a_base_class* derivation, a_type* target_pointed_to_type,
                                   an_expr_node** node, a_source_position* position);
void ptm_to_base_class(a_source_position* position, a_base_class* derivation, an_expr_node** node);
void ptm_to_derived_class(a_base_class* derivation, a_type* target_class, a_boolean check_access,
                          a_boolean implicit, an_expr_node** node, a_source_position* position);
// The function an overload set resolved to, as the operand a cast to `type`
// starts from: a function designator, or for a pointer-to-member target the
// member's constant.
void make_chosen_overloaded_function_operand(an_operand* operand, a_symbol* chosen, a_type* type,
                                             a_boolean check_access);
// Marks the class pointer conversions on top of the operand's expression as
// the making of a reference.
void mark_reference_conversion(an_operand* operand);
void cast_operand(a_type* type, an_operand* operand, a_boolean check_access, a_boolean implicit,
                  a_boolean reinterpret_mark, a_boolean reinterpret);
void generic_cast_operand(an_operand* operand, a_type* type, an_expr_operator_kind op,
                          a_boolean implicit, a_boolean lvalue_cast);

// ===========================================================================
// Address-of, lvalue checks and controlling expressions
// ===========================================================================

a_boolean node_designates_bit_field(an_expr_node* node, a_boolean lvalue);
a_boolean operand_is_bit_field(an_operand* operand);
void take_address_of_lvalue(an_operand* operand, a_boolean array_form);
void modifying_lvalue(an_operand* operand, a_boolean also_read);
a_boolean check_modifiable_lvalue(an_operand* operand);
a_boolean validate_boolean_controlling_expr(an_operand* operand, a_boolean check_only);
a_boolean validate_controlling_expression(an_operand* operand);
void misra_check_type_change(int rule, an_operand* operand, a_type* type_before, int code,
                             a_source_position* position);
