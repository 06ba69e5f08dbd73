#pragma once

// The front end's floating constant arithmetic, done in the target's formats
// and rounding through the target scalar types, so that a constant folded by
// the front end is bit-identical with one folded by the optimizer.
//
// Results come back through out-parameters. The error flag is set when the
// operation overflowed, underflowed, divided by zero or was invalid; the
// inexact flag when it rounded.

#include "optimizer/SsValue.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

// float_kind: the front end's floating kinds, 0 float, 1 double, 2 long double.

SsValue vyr_fp_to_ss_value(const an_internal_float_value* value);

// The default NaN and plus infinity of a kind; both return 1.
int vyr_fp_nan(int float_kind, an_internal_float_value* result);
int vyr_fp_infinity(int float_kind, an_internal_float_value* result);

void vyr_fp_convert(const an_internal_float_value* value, int source_kind, int target_kind,
                    an_internal_float_value* result, a_boolean* error, a_boolean* inexact);

// Decimal or hexadecimal text of a literal.
void vyr_fp_from_text(int float_kind, const char* text, an_internal_float_value* result,
                      a_boolean* error);
void vyr_fp_from_text_inexact(int float_kind, const char* text, an_internal_float_value* result,
                              a_boolean* error, a_boolean* inexact);

// The conversions of a floating literal's text (without its suffix). Out of
// range: the value overflowed, or a value that is not zero underflowed to
// zero. Inexact: the value was rounded.
void convert_decimal_float(int float_kind, const char* text, an_internal_float_value* result,
                           a_boolean* out_of_range);
void convert_hex_float(int float_kind, const char* text, an_internal_float_value* result,
                       a_boolean* out_of_range, a_boolean* inexact);

// Decimal text in a buffer of this module that every call overwrites. Each
// of the out-parameters may be null.
const char* vyr_fp_to_text(const an_internal_float_value* value, a_boolean* is_infinity,
                           a_boolean* is_minus_infinity, a_boolean* is_nan);

a_boolean vyr_fp_is_zero(const an_internal_float_value* value);

// Two values of the same kind; the first is the left operand.
void vyr_fp_add(const an_internal_float_value* left, const an_internal_float_value* right,
                an_internal_float_value* result, a_boolean* error, a_boolean* inexact);
void vyr_fp_subtract(const an_internal_float_value* left, const an_internal_float_value* right,
                     an_internal_float_value* result, a_boolean* error, a_boolean* inexact);
void vyr_fp_multiply(const an_internal_float_value* left, const an_internal_float_value* right,
                     an_internal_float_value* result, a_boolean* error, a_boolean* inexact);
void vyr_fp_divide(const an_internal_float_value* left, const an_internal_float_value* right,
                   an_internal_float_value* result, a_boolean* error, a_boolean* inexact);
void vyr_fp_negate(const an_internal_float_value* value, an_internal_float_value* result,
                   a_boolean* error, a_boolean* inexact);

// 1 when the first is greater, -1 when less, else 0; unordered when either is a NaN.
int vyr_fp_compare(const an_internal_float_value* left, const an_internal_float_value* right,
                   a_boolean* unordered);
// Same type and same representation (so +0.0 and -0.0 differ).
a_boolean vyr_fp_identical(const an_internal_float_value* left,
                           const an_internal_float_value* right);
// The sum of the bytes of the target image.
unsigned vyr_fp_hash(const an_internal_float_value* value);

// A 64-bit integer given as two words, signed or unsigned, converted to the kind.
void vyr_fp_from_int64(int float_kind, uint32_t low, uint32_t high, an_internal_float_value* result,
                       a_boolean* error);
void vyr_fp_from_uint64(int float_kind, uint32_t low, uint32_t high,
                        an_internal_float_value* result, a_boolean* error);

// The value truncated to a 64-bit integer; 0 for NaN, infinities and values
// out of range. Both flags are always set to FALSE.
void vyr_fp_to_int64(const an_internal_float_value* value, uint32_t* low, uint32_t* high,
                     a_boolean* error, a_boolean* inexact);
void vyr_fp_to_uint64(const an_internal_float_value* value, uint32_t* low, uint32_t* high,
                      a_boolean* error, a_boolean* inexact);
