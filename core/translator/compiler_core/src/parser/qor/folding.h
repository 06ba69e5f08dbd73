#pragma once

// Constant folding and target integer arithmetic. Only what the IL and type
// code use exists so far; the folder itself comes with the expression code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

// -1, 0 or 1; each value taken in the signedness of its own type.
int compare_integer_constants(a_constant* a, a_constant* b);

// Size in target chars and alignment of an integer kind.
void get_integer_size_and_alignment(an_integer_kind kind, uint64_t* size, uint8_t* alignment);
// Bits needed to hold the constant's value, sign included.
int num_bits_for_integer_constant(a_constant* constant);
// An integer constant 0 that is an integral constant expression.
a_boolean is_integral_zero_constant(a_constant* constant);
a_boolean is_null_pointer_constant(a_constant* constant);
// Converts the constant in place to the new type.
void type_change_constant(a_constant* constant, a_type* type, a_boolean implicit,
                          a_boolean constant_required, a_boolean may_report,
                          a_boolean allow_class_adjustment, a_boolean reinterpret,
                          a_boolean* not_folded, a_source_position* position);

// The target's largest size value (set by the front end's run
// initialisation).
extern uint64_t targ_largest_size_value;
// The minimum and maximum value of each integer kind, each in the kind's own
// signedness.
extern uint64_t int_kind_min_value[number_of_integer_kinds];
extern uint64_t int_kind_max_value[number_of_integer_kinds];
void compute_int_kind_limits();
