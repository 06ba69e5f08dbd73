#pragma once

// Applying conversions to operands: the general conversion predicate, the
// conversion of an operand to a destination type, and the preparation of
// initializations, assignments and parameters.

#include "parser/qor/exprutil.h"
#include "parser/qor/types.h"

// How a conversion is done (the result of the conversion predicates).
struct a_user_conversion {
    a_routine* routine; // the constructor or conversion function; null when none
    a_symbol* symbol;
    uint8_t is_bitwise_copy;
    uint8_t binds_lvalue;
    uint8_t is_unusable;
    uint8_t needs_class_adjustment;
    uint8_t via_reference_result;
    uint8_t copy_checked;
    uint8_t needs_recheck;
    uint8_t is_dependent;
    a_conversion_info std_conversion;
};

void clear_user_conversion(a_user_conversion* conversion);

// Options of conversion_possible.
inline constexpr unsigned cpo_allow_bitwise_copy = 0x01;
inline constexpr unsigned cpo_conversion_functions = 0x02;
inline constexpr unsigned cpo_implicit = 0x04;
inline constexpr unsigned cpo_loose_result = 0x08;
inline constexpr unsigned cpo_no_diagnostics = 0x10;
inline constexpr unsigned cpo_transparent_union = 0x20;
// prep_conversion_operand: no conversion step may be needed.
inline constexpr unsigned cpo_no_step = 0x40;

// TRUE when the operand converts to the destination (not a reference); the
// operand may be given its standard conversions and, on failure, becomes an
// error operand after the caller's diagnostic.
a_boolean conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                              int diagnostic, a_source_position* position,
                              a_user_conversion* conversion);
void convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion);
void prep_conversion_operand(an_operand* operand, a_type* dest_type,
                             a_user_conversion* known_conversion, unsigned options, int diagnostic,
                             a_source_position* position);
void prep_assignment_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position);
void initialize_from_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position);
void initialize_parameter(an_operand* operand, a_param_type* parameter, int diagnostic,
                          a_source_position* position);

// Class paths (C++).
void bind_reference(an_operand* operand, a_type* reference_type, int diagnostic);
a_boolean user_defined_conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                                           a_user_conversion* conversion, a_boolean* diagnosed);
void user_convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion);
void convert_class_operand_to_builtin_category(an_operand* operand, unsigned type_set,
                                               a_boolean* handled);
a_dynamic_init* copy_initialize_class_object(an_operand* operand, a_type* class_type,
                                             int diagnostic);
void copy_initialize_class_operand(an_operand* operand, a_type* class_type, int diagnostic);

// Offers an operator (by its operator-name kind) to operator overloading;
// TRUE when overloading produced the result.
a_boolean check_for_operator_overloading(int opname_kind, an_operand* left, an_operand* right,
                                         a_source_position* position, uint32_t tsn,
                                         an_operand* result);
