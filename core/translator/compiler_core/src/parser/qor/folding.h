#pragma once

// Constants at compile time: the target's integer arithmetic (integer kinds,
// their limits, 64-bit operations that report overflow, mixed-signedness
// comparisons, decimal text), the folding of operators applied to constant
// operands, and the conversion of constants between types.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Integer kinds

// Size in target chars and alignment of an integer kind.
void get_integer_size_and_alignment(an_integer_kind kind, uint64_t* size, uint8_t* alignment);
// The first kind whose size, alignment and signedness match.
an_integer_kind int_kind_for_size_and_alignment(uint64_t size, uint8_t alignment,
                                                a_boolean is_signed);
// The kind of that many bits; 11 (no kind) when there is none.
inline constexpr int no_integer_kind = 11;
int int_kind_for_bit_size(int bits, a_boolean is_signed);

// The target's largest size value (set by the front end's run
// initialisation).
extern uint64_t targ_largest_size_value;
// The minimum and maximum value of each integer kind, each in the kind's own
// signedness.
extern uint64_t int_kind_min_value[number_of_integer_kinds];
extern uint64_t int_kind_max_value[number_of_integer_kinds];
void compute_int_kind_limits();
void make_int_kind_limit_constants(an_integer_kind kind, a_constant* min_constant,
                                   a_constant* max_constant);

// ---------------------------------------------------------------------------
// Integer values and constants

a_boolean is_signed_integer_constant(a_constant* constant);
int64_t get_signed_constant_value(a_constant* constant, a_boolean* not_representable);
uint64_t get_unsigned_constant_value(a_constant* constant, a_boolean* negative);

// -1, 0 or 1; each word read in its own signedness.
int compare_int_values(uint64_t a, a_boolean a_signed, uint64_t b, a_boolean b_signed);
int compare_integer_constants(a_constant* a, a_constant* b);
int compare_constant_with_integer(a_constant* constant, int64_t value);
int compare_constant_with_unsigned(a_constant* constant, uint64_t value);
a_boolean constant_in_range_of_int_kind(a_constant* low, a_constant* high, an_integer_kind kind);
a_boolean value_fits_in_int_kind(uint64_t value, a_boolean is_signed, an_integer_kind kind);
a_boolean constant_equals_int_kind_max(a_constant* constant, an_integer_kind kind);
// Bits needed to hold the constant's value, sign included.
int num_bits_for_integer_constant(a_constant* constant);

// 64-bit operations; the result replaces the first operand.
void add_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow);
void add_int_values_mixed(uint64_t* a, a_boolean a_signed, uint64_t b, a_boolean b_signed,
                          a_boolean* overflow);
void subtract_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow);
void subtract_int_values_mixed(uint64_t* a, a_boolean a_signed, uint64_t b, a_boolean b_signed,
                               a_boolean* overflow);
void negate_integer_value(uint64_t* a, a_boolean* overflow);
void multiply_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow);
void divide_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* error);
void remainder_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* error);
void low_bits_mask(uint64_t* mask, int n);
void shift_left_with_overflow(uint64_t* a, uint64_t n, a_boolean* overflow);
void shift_right_int_value(uint64_t* a, uint64_t n, a_boolean is_signed, a_boolean arithmetic);
void integer_value_to_float(uint64_t value, a_boolean is_signed, an_internal_float_value* result,
                            a_float_kind float_kind, a_boolean* overflow);

// Decimal texts, each in a static buffer of its own that the next call
// overwrites.
const char* integer_constant_text(a_constant* constant);
const char* ulong_to_text(unsigned long value);

// ---------------------------------------------------------------------------
// Folding of operators

// TRUE unless the constant is only known at link time (a template
// parameter, a segment address, the address of an entity without storage or
// of a weak one).
a_boolean constant_is_known_value(a_constant* constant);
// The address of a routine or variable declared GNU weak: the linker may make
// it null, so it is no known value.
a_boolean constant_is_weak_address(a_constant* constant);
// The base of an address: none for an integer, the constant itself for base
// kind 3, the base entity otherwise.
void* base_object(a_constant* constant);
a_boolean is_zero_constant(a_constant* constant);
a_boolean is_false_constant(a_constant* constant);

void unary_operation(an_expr_operator_kind op, a_constant* operand, a_type* result_type,
                     a_constant* result, a_boolean constant_required, a_boolean may_report,
                     a_boolean* not_folded, a_source_position* position);
void binary_operation(an_expr_operator_kind op, a_constant* left, a_constant* right,
                      a_type* result_type, a_constant* result, a_boolean constant_required,
                      a_boolean may_report, a_boolean* not_folded, a_boolean* dependent,
                      a_source_position* position);
// The common ending: decides what a diagnostic code means for the result.
void report_folding_diagnostic(int severity, a_source_position* position, int code,
                               a_boolean* not_folded, a_boolean constant_required,
                               a_boolean may_report, a_constant* result);
void store_folded_integer(uint64_t value, a_constant* result, a_boolean check_signed_range,
                          a_boolean check_unsigned_wrap, int* code, int* severity);
// Pz062 or Pz063 in *code when the count is bad for the left operand's type
// (0 otherwise).
void check_shift_count(a_constant* count, a_type* operand_type, int* code);
a_boolean valid_address_constant(a_constant* constant, a_boolean* at_end);
void get_integer_attributes(a_constant* constant, an_integer_kind* kind, a_boolean* is_signed,
                            int* bit_width);
void get_pointer_offset(a_constant* address, a_constant* offset);
void set_pointer_offset(a_constant* address, a_constant* offset);
// Adds the offsets of a chain of field selections (the first entry the
// outermost selection) to an address constant.
void fold_member_address(a_constant* address, a_field** fields, int field_count,
                         a_type* result_type, a_constant* result, a_boolean* not_folded);

// ---------------------------------------------------------------------------
// Conversions of constants

// Converts the constant in place to the new type.
void type_change_constant(a_constant* constant, a_type* type, a_boolean implicit,
                          a_boolean constant_required, a_boolean may_report,
                          a_boolean allow_class_adjustment, a_boolean reinterpret,
                          a_boolean* not_folded, a_source_position* position);
void set_constant_type(a_constant* constant, a_type* type);
// An integer constant 0 that is an integral constant expression.
a_boolean is_integral_zero_constant(a_constant* constant);
a_boolean is_null_pointer_constant(a_constant* constant);
void make_template_param_address_constant(a_constant* constant, a_type* type,
                                          a_boolean explicit_cast, a_constant* result);
void fold_base_class_cast(a_constant* constant, a_base_class* derivation, a_type* result_type,
                          a_boolean check_access, a_boolean* not_folded, int* code, int* severity,
                          a_source_position* position);
void fold_derived_class_cast(a_constant* constant, a_base_class* derivation, a_type* result_type,
                             a_boolean* not_folded, int* code, int* severity,
                             a_source_position* position);
