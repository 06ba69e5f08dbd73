// The target's integer arithmetic and the folding of operators applied to
// constant operands. Conversions of constants are in folding_conv.cpp.

#include "parser/qor/folding.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

// ===========================================================================
// Integer kinds
// ===========================================================================

namespace {

// Constants are computed in 64-bit words whatever the target's width. A value of a narrower signed
// kind is held sign-extended, so a 32-bit -1 is also all ones here, and bit 63 carries the sign
// for signed kinds of every width.
constexpr uint64_t all_ones = ~uint64_t(0);
constexpr uint64_t sign_bit = uint64_t(1) << 63;

// The value must already be sign-extended. An unsigned value does not count as negative, even with
// bit 63 set, which lets the comparisons below tell the unsigned maximum from -1.
inline a_boolean is_negative(uint64_t value, a_boolean is_signed) {
    return is_signed && (value & sign_bit) != 0;
}

// The number of value bits of a kind's size (at most 64).
uint64_t int_kind_bits(an_integer_kind kind) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    uint64_t bits = size * uint64_t(targ_char_bit);
    // The cap matches the 64-bit words in which values are held; a wider kind would otherwise give
    // shift counts beyond the word.
    return bits > 64 ? 64 : bits;
}

// The value reduced to bits: the low bits kept, sign-extended for a signed
// kind.
uint64_t reduce_to_width(uint64_t value, uint64_t bits, a_boolean is_signed) {
    // A width of 0 or of the full word passes through unchanged. Without this test the shifts
    // below could have a count of 64, which C++ leaves undefined, or -1 at width 0.
    if (bits == 0 || bits >= 64)
        return value;
    // With 8 bits, 0x1FF becomes 0xFF. For an unsigned kind that is the result, 255; for a signed
    // kind bit 7 is set, so bits 8 to 63 are filled and the result is -1.
    value &= (uint64_t(1) << bits) - 1;
    if (is_signed && ((value >> (bits - 1)) & 1))
        value |= all_ones << bits;
    return value;
}

// The integer type of a constant, typerefs skipped; null when its type is not
// an integer type.
a_type* integer_type_of(a_constant* constant) {
    // Callers treat null as "not an integer". Only the type is looked at, so a constant that holds
    // an address but has an integer type gets that type back.
    if (constant->type == nullptr)
        return nullptr;
    a_type* type = f_skip_typerefs(constant->type);
    return type->kind == tk_integer ? type : nullptr;
}

} // namespace

// Sizes are counted in target characters, so the char kinds are 1 by definition and int_kind_bits
// multiplies by targ_char_bit. The other kinds follow the target settings, which must be in place
// before a call.
void get_integer_size_and_alignment(an_integer_kind kind, uint64_t* size, uint8_t* alignment) {
    switch (kind) {
    case ik_char:
    case ik_signed_char:
    case ik_unsigned_char:
        *size = 1;
        *alignment = 1;
        break;
    case ik_short:
    case ik_unsigned_short:
        *size = targ_sizeof_short;
        *alignment = targ_alignof_short;
        break;
    case ik_int:
    case ik_unsigned_int:
        *size = targ_sizeof_int;
        *alignment = targ_alignof_int;
        break;
    case ik_long:
    case ik_unsigned_long:
        *size = targ_sizeof_long;
        *alignment = targ_alignof_long;
        break;
    case ik_long_long:
    case ik_unsigned_long_long:
        *size = targ_sizeof_long_long;
        *alignment = targ_alignof_long_long;
        break;
    default:
        internal_error("get_integer_size_and_alignment: bad integer kind");
    }
}

// The kinds are tried in numeric order and the first match wins. Where two kinds agree in size,
// alignment and signedness, as int and long do on many targets, the lower-numbered one is
// returned. Finding no match is an internal error, unlike in int_kind_for_bit_size.
an_integer_kind int_kind_for_size_and_alignment(uint64_t size, uint8_t alignment,
                                                a_boolean is_signed) {
    for (int kind = 0; kind < number_of_integer_kinds; ++kind) {
        uint64_t kind_size = 0;
        uint8_t kind_alignment = 0;
        get_integer_size_and_alignment(an_integer_kind(kind), &kind_size, &kind_alignment);
        if (kind_size == size && kind_alignment == alignment &&
            (int_kind_is_signed[kind] != 0) == (is_signed != 0))
            return an_integer_kind(kind);
    }
    internal_error("int_kind_for_size_and_alignment: no integer of right size/alignment");
}

// The return type is int so that no_integer_kind can be told from a real kind. Alignment plays no
// part in the search.
int int_kind_for_bit_size(int bits, a_boolean is_signed) {
    // Only whole characters can match: with 8-bit characters, 16 bits look for size 2, while 12
    // bits give no_integer_kind at once. The test of targ_char_bit comes first because it is the
    // divisor.
    if (targ_char_bit <= 0 || bits <= 0 || bits % targ_char_bit != 0)
        return no_integer_kind;
    uint64_t size = uint64_t(bits / targ_char_bit);
    for (int kind = 0; kind < number_of_integer_kinds; ++kind) {
        // In GNU modes plain char is never chosen: 8 signed bits are signed
        // char.
        if (kind == ik_char && (gnu_c_mode || gnu_cplusplus_mode))
            continue;
        uint64_t kind_size = 0;
        uint8_t alignment = 0;
        get_integer_size_and_alignment(an_integer_kind(kind), &kind_size, &alignment);
        if (kind_size == size && (int_kind_is_signed[kind] != 0) == (is_signed != 0))
            return kind;
    }
    return no_integer_kind;
}

uint64_t targ_largest_size_value = 0;
// Both tables hold 64-bit words, the signed minimums sign-extended, so they can go straight to
// compare_int_values. They are zero until compute_int_kind_limits has run, and range checks made
// before that would see every kind as 0 to 0.
uint64_t int_kind_min_value[number_of_integer_kinds];
uint64_t int_kind_max_value[number_of_integer_kinds];

// Depends on the target's sizes and on int_kind_is_signed, so it has to run again if either
// changes. The range checks in store_folded_integer and in the queries on kinds rest on its
// results.
void compute_int_kind_limits() {
    for (int kind = 0; kind < number_of_integer_kinds; ++kind) {
        uint64_t bits = int_kind_bits(an_integer_kind(kind));
        a_boolean is_signed = int_kind_is_signed[kind] != 0;
        // A signed kind gives one bit to the sign. For 16 signed bits value_bits is 15: the
        // maximum is all ones shifted right by 49, 0x7FFF, and the minimum is all ones shifted
        // left by 15, which is -32768 sign-extended.
        uint64_t value_bits = is_signed ? (bits == 0 ? 0 : bits - 1) : bits;
        // The zero case is kept apart because it would otherwise shift by 64.
        int_kind_max_value[kind] = value_bits == 0 ? 0 : all_ones >> (64 - value_bits);
        if (!is_signed)
            int_kind_min_value[kind] = 0;
        else
            int_kind_min_value[kind] = bits == 0 ? 0 : all_ones << value_bits;
    }
}

// The limits are read from the tables, so compute_int_kind_limits must have run. Each 64-bit word
// is passed on in two halves, the low one first.
void make_int_kind_limit_constants(an_integer_kind kind, a_constant* min_constant,
                                   a_constant* max_constant) {
    uint64_t min = int_kind_min_value[kind];
    uint64_t max = int_kind_max_value[kind];
    set_integer_constant(min_constant, uint32_t(min), uint32_t(min >> 32), kind);
    set_integer_constant(max_constant, uint32_t(max), uint32_t(max >> 32), kind);
}

// ===========================================================================
// Integer values and constants
// ===========================================================================

a_boolean is_signed_integer_constant(a_constant* constant) {
    a_type* type = integer_type_of(constant);
    // A constant whose type is not an integer type, such as a pointer, counts as unsigned. The
    // comparisons below rely on this when they are given addresses held as integers.
    return type != nullptr && int_kind_is_signed[type->variant.integer.int_kind] != 0;
}

// The word is returned in either case; the flag tells whether it can be read as signed. An
// unsigned constant of 2 to the power 63 or more sets it, since the same bits would read as a
// negative number.
int64_t get_signed_constant_value(a_constant* constant, a_boolean* not_representable) {
    uint64_t value = constant->variant.integer_value;
    *not_representable = !is_signed_integer_constant(constant) && (value & sign_bit) != 0;
    return int64_t(value);
}

// The mirror of get_signed_constant_value: the flag is set for a signed constant below zero, whose
// returned word is then its two's complement form and not its value.
uint64_t get_unsigned_constant_value(a_constant* constant, a_boolean* negative) {
    uint64_t value = constant->variant.integer_value;
    *negative = is_negative(value, is_signed_integer_constant(constant));
    return value;
}

// Orders the mathematical values, without the conversions that C would apply to mixed operands.
// Signed -1 is below unsigned 1 here, although both are compared as 64-bit words. The result is
// -1, 0 or 1.
int compare_int_values(uint64_t a, a_boolean a_signed, uint64_t b, a_boolean b_signed) {
    a_boolean a_negative = is_negative(a, a_signed);
    a_boolean b_negative = is_negative(b, b_signed);
    // With different signs the negative one is the smaller, whatever the words look like. This has
    // to be settled first, because as an unsigned word a negative value is above each non-negative
    // signed one.
    if (a_negative != b_negative)
        return a_negative ? -1 : 1;
    // Both negative or both not: as unsigned words the order is right.
    return a < b ? -1 : a > b ? 1 : 0;
}

int compare_integer_constants(a_constant* c1, a_constant* c2) {
    return compare_int_values(c1->variant.integer_value, is_signed_integer_constant(c1),
                              c2->variant.integer_value, is_signed_integer_constant(c2));
}

namespace {

// The word of the target's null pointer of the constant's pointer type.
uint64_t null_pointer_value(a_constant* constant, an_integer_kind zero_kind) {
    // A zero is converted to the pointer type and its word read back, so a target whose null
    // pointer is not all zero bits is compared correctly as far as the retyping supplies that
    // word.
    a_constant zero;
    set_integer_constant(&zero, 0, 0, zero_kind);
    vyr_retype_integer_constant(&zero, constant->type);
    return zero.variant.integer_value;
}

// The error type is excluded before the pointer test. Such a constant is then compared as a plain
// integer, without a null pointer being built for a broken type.
a_boolean is_pointer_constant(a_constant* constant) {
    return constant->type != nullptr && !type_contains_error_type(constant->type) &&
           is_pointer_type(constant->type);
}

int compare_unsigned_words(uint64_t a, uint64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// Zero has a second meaning for pointers: it stands for the null pointer of that type, and the
// words are compared as unsigned. Any other value, and zero against a non-pointer, is compared as
// a signed integer.
int compare_constant_with_integer(a_constant* constant, int64_t value) {
    if (value == 0 && is_pointer_constant(constant))
        return compare_unsigned_words(constant->variant.integer_value,
                                      null_pointer_value(constant, ik_long));
    return compare_int_values(constant->variant.integer_value, is_signed_integer_constant(constant),
                              uint64_t(value), TRUE);
}

// Differs from compare_constant_with_integer for values with bit 63 set, which stay large positive
// numbers here instead of turning negative.
int compare_constant_with_unsigned(a_constant* constant, uint64_t value) {
    if (value == 0 && is_pointer_constant(constant))
        return compare_unsigned_words(constant->variant.integer_value,
                                      null_pointer_value(constant, ik_unsigned_long));
    return compare_int_values(constant->variant.integer_value, is_signed_integer_constant(constant),
                              value, FALSE);
}

// Tests low against the minimum and high against the maximum, nothing else. The answer covers the
// whole range only if low is not above high; for a single constant both arguments can be the same
// one.
a_boolean constant_in_range_of_int_kind(a_constant* low, a_constant* high, an_integer_kind kind) {
    a_boolean kind_signed = int_kind_is_signed[kind] != 0;
    return compare_int_values(low->variant.integer_value, is_signed_integer_constant(low),
                              int_kind_min_value[kind], kind_signed) >= 0 &&
           compare_int_values(high->variant.integer_value, is_signed_integer_constant(high),
                              int_kind_max_value[kind], kind_signed) <= 0;
}

// Only the kind's maximum is compared; the minimum takes no part. A signed -1 therefore gives TRUE
// for each kind, unsigned ones included.
a_boolean value_fits_in_int_kind(uint64_t value, a_boolean is_signed, an_integer_kind kind) {
    return compare_int_values(value, is_signed, int_kind_max_value[kind],
                              int_kind_is_signed[kind] != 0) <= 0;
}

// The values are compared, not the types: with a 32-bit int, an unsigned constant 2147483647
// equals the maximum of int.
a_boolean constant_equals_int_kind_max(a_constant* constant, an_integer_kind kind) {
    return compare_int_values(constant->variant.integer_value, is_signed_integer_constant(constant),
                              int_kind_max_value[kind], int_kind_is_signed[kind] != 0) == 0;
}

// Gives the narrowest width that holds the value, and at least 1, also for zero. The sign bit is
// counted for negative values only: 127 takes 7 bits, 255 takes 8 and -128 takes 8.
int num_bits_for_integer_constant(a_constant* constant) {
    uint64_t value = constant->variant.integer_value;
    if (is_negative(value, is_signed_integer_constant(constant))) {
        // The width of the two's complement form: bits n-1 to 63 all ones.
        int n = 1;
        // The search stops at the first n whose sign bit and everything above it are ones. -1
        // gives 1 at once; -128 shifted right by 7 is -1, so n is 8; -129 needs 9. The limit of 64
        // keeps the shift count within the word.
        while (n < 64 && (int64_t(value) >> (n - 1)) != -1)
            ++n;
        return n;
    }
    int n = 1;
    while (n < 64 && (value >> n) != 0)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// 64-bit operations

void add_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow) {
    // The wrapped sum is stored even on overflow, and the flag concerns the 64-bit word only.
    // Whether the sum fits a narrower kind is checked later, by store_folded_integer.
    uint64_t x = *a;
    uint64_t sum = x + b;
    // A signed sum overflows just when both operands have the same sign and the sum has the other
    // one. An unsigned sum has wrapped just when it is below an operand.
    if (is_signed)
        *overflow = ((x ^ b) & sign_bit) == 0 && ((x ^ sum) & sign_bit) != 0;
    else
        *overflow = sum < x;
    *a = sum;
}

void subtract_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow) {
    uint64_t x = *a;
    uint64_t difference = x - b;
    // A signed difference can overflow only when the operands differ in sign, and has done so when
    // the result's sign is not that of the first operand. An unsigned one wraps when more is taken
    // away than is there.
    if (is_signed)
        *overflow = ((x ^ b) & sign_bit) != 0 && ((x ^ difference) & sign_bit) != 0;
    else
        *overflow = b > x;
    *a = difference;
}

// Used for address offsets, where the offset and the step may differ in signedness. The result is
// read in the signedness of the first operand.
void add_int_values_mixed(uint64_t* a, a_boolean a_signed, uint64_t b, a_boolean b_signed,
                          a_boolean* overflow) {
    uint64_t original_a = *a;
    add_int_values(a, b, a_signed, overflow);
    // The flag from add_int_values assumes one signedness for both operands, so it is replaced
    // when they differ. Example: signed INT64_MAX plus unsigned 1 gives the most negative value;
    // the signed operand is above that result, so overflow is set.
    if ((a_signed != 0) != (b_signed != 0)) {
        // The signed operand before the operation, read as signed, above the
        // result in the first operand's signedness.
        uint64_t signed_operand = a_signed ? original_a : b;
        *overflow = compare_int_values(signed_operand, TRUE, *a, a_signed) > 0;
    }
}

void subtract_int_values_mixed(uint64_t* a, a_boolean a_signed, uint64_t b, a_boolean b_signed,
                               a_boolean* overflow) {
    uint64_t original_a = *a;
    subtract_int_values(a, b, a_signed, overflow);
    // The direction of the change decides: taking away a negative value must not lower the result,
    // and taking away any other must not raise it. Example: unsigned 3 minus signed 5 wraps to a
    // huge number, the original is below it, and overflow is set.
    if ((a_signed != 0) != (b_signed != 0)) {
        int order = compare_int_values(original_a, a_signed, *a, a_signed);
        if (is_negative(b, b_signed))
            *overflow = order > 0;
        else
            *overflow = order < 0;
    }
}

// The value is taken as signed. Overflow arises for INT64_MIN alone, which has no positive
// counterpart and comes back unchanged.
void negate_integer_value(uint64_t* a, a_boolean* overflow) {
    uint64_t value = 0;
    subtract_int_values(&value, *a, TRUE, overflow);
    *a = value;
}

void multiply_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* overflow) {
    // The low 64 bits of a product are the same for signed and unsigned operands, so one unsigned
    // multiplication serves both, and it wraps without undefined behaviour. The rest only finds
    // out whether the product fitted.
    uint64_t x = *a;
    *a = x * b;
    if (!is_signed) {
        *overflow = b != 0 && x > all_ones / b;
        return;
    }
    int64_t sx = int64_t(x);
    int64_t sb = int64_t(b);
    const int64_t max = INT64_MAX;
    const int64_t min = INT64_MIN;
    a_boolean result = FALSE;
    // Zero cannot overflow, and taking it out here keeps it from being a divisor in the tests
    // below.
    if (sx == 0 || sb == 0) {
        result = FALSE;
    } else if (sx == -1) {
        // Multiplying by -1 is negation, which fails only for the most negative value. The same
        // holds with the operands exchanged.
        result = sb == min;
    } else if (sb == -1) {
        result = sx == min;
    } else if (sx > 0) {
        // The limit is divided by one operand and the quotient compared with the other, so the
        // test itself does not overflow. The product of equal signs is held against max, that of
        // different signs against min.
        result = sb > 0 ? sx > max / sb : sb < min / sx;
    } else {
        result = sb > 0 ? sx < min / sb : sx < max / sb;
    }
    *overflow = result;
}

void divide_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* error) {
    *error = FALSE;
    // A zero divisor yields 0 with the error flag set, so a caller that ignores the flag still
    // gets a defined word. fold_integer_binary and do_pdiff deal with zero before they call.
    if (b == 0) {
        *error = TRUE;
        *a = 0;
        return;
    }
    if (!is_signed) {
        *a = *a / b;
        return;
    }
    int64_t sx = int64_t(*a);
    int64_t sb = int64_t(b);
    // This division has to be kept from the host, where it is undefined behaviour and traps on
    // common processors. Other signed quotients are truncated towards zero: -7 divided by 2 gives
    // -3.
    if (sx == INT64_MIN && sb == -1) {
        // The quotient does not exist: the most negative value stays.
        *error = TRUE;
        return;
    }
    *a = uint64_t(sx / sb);
}

void remainder_int_values(uint64_t* a, uint64_t b, a_boolean is_signed, a_boolean* error) {
    *error = FALSE;
    if (b == 0) {
        *error = TRUE;
        *a = 0;
        return;
    }
    if (!is_signed) {
        *a = *a % b;
        return;
    }
    int64_t sb = int64_t(b);
    // The remainder by -1 is 0 for every dividend. It is answered without dividing because
    // INT64_MIN % -1 is undefined in C++, and no error is set, unlike in divide_int_values.
    // Otherwise the sign follows the dividend: -7 by 2 leaves -1.
    if (sb == -1) {
        *a = 0;
        return;
    }
    *a = uint64_t(int64_t(*a) % sb);
}

// n is clamped at both ends, so the shift stays defined: 3 gives 7, 0 or less gives an empty mask
// and 64 or more a full one.
void low_bits_mask(uint64_t* mask, int n) {
    *mask = n >= 64 ? all_ones : n <= 0 ? 0 : (uint64_t(1) << n) - 1;
}

// Overflow means that a one bit left the 64-bit word, whatever the signedness; a change of the
// sign bit alone does not count.
void shift_left_with_overflow(uint64_t* a, uint64_t n, a_boolean* overflow) {
    *overflow = FALSE;
    // Besides saving work, this keeps the test below from shifting by 64 - 0, which would be
    // undefined.
    if (n == 0)
        return;
    uint64_t value = *a;
    if (n >= 64) {
        *overflow = value != 0;
        *a = 0;
        return;
    }
    // The n bits that leave through bit 63.
    *overflow = (value >> (64 - n)) != 0;
    *a = value << n;
}

void shift_right_int_value(uint64_t* a, uint64_t n, a_boolean is_signed, a_boolean arithmetic) {
    uint64_t value = *a;
    // Ones are shifted in only if the caller asks for an arithmetic shift and the value is signed
    // and negative. A count of 64 or more then leaves -1, in the other cases 0.
    a_boolean fill = arithmetic && is_negative(value, is_signed);
    if (n >= 64) {
        *a = fill ? all_ones : 0;
        return;
    }
    if (n == 0)
        return;
    // The word is unsigned, so the shift itself brings in zeros and the sign is added afterwards:
    // -8 shifted by 1 first has bit 63 clear, then gets it back and is -4. The early return for 0
    // avoids a fill shifted by 64.
    value >>= n;
    if (fill)
        value |= all_ones << (64 - n);
    *a = value;
}

void integer_value_to_float(uint64_t value, a_boolean is_signed, an_internal_float_value* result,
                            a_float_kind float_kind, a_boolean* overflow) {
    // The word is handed over in halves, the low one first, to the routine for its signedness: all
    // ones must become -1 or the largest unsigned value. The error the conversion reports is
    // passed on as overflow.
    a_boolean error = FALSE;
    if (is_signed)
        vyr_fp_from_int64(float_kind, uint32_t(value), uint32_t(value >> 32), result, &error);
    else
        vyr_fp_from_uint64(float_kind, uint32_t(value), uint32_t(value >> 32), result, &error);
    *overflow = error;
}

// The text is in a static buffer that the next call overwrites, so it must be used or copied
// before another constant is formatted. Two calls cannot supply two arguments of one message.
const char* integer_constant_text(a_constant* constant) {
    // A sign and twenty digits.
    static char buffer[32];
    uint64_t value = constant->variant.integer_value;
    if (is_signed_integer_constant(constant))
        std::snprintf(buffer, sizeof buffer, "%" PRId64, int64_t(value));
    else
        std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    return buffer;
}

// Has a buffer of its own, so a text from integer_constant_text stays valid across this call. A
// second call of this function overwrites the first text.
const char* ulong_to_text(unsigned long value) {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lu", value);
    return buffer;
}

// ===========================================================================
// Folding of operators
// ===========================================================================

namespace {

// Message numbers.
constexpr int msg_division_by_zero = 39;
constexpr int msg_out_of_range = 61;
constexpr int msg_negative_shift_count = 62;
constexpr int msg_shift_count_too_large = 63;
constexpr int msg_subscript_out_of_range = 175;
constexpr int msg_pointer_outside_object = 170;
constexpr int msg_remainder_by_zero = 179;
constexpr int msg_float_out_of_range = 222;
constexpr int msg_complex_out_of_range = 1047;
// This is the front-end number 1480, the same as pm_message(47): 1433 + 47.
constexpr int msg_misra_unsigned_wrap = 1434 + 46; // Pm047

// Operator kinds folded here.
enum : an_expr_operator_kind {
    // The values are compared with the op argument of unary_operation and binary_operation, so
    // they must agree with the numbers the callers pass. The gaps are operators not folded here:
    // for a unary one the result is an internal error, for a binary one likewise if both operands
    // are plain integers, and otherwise the expression stays unfolded.
    op_negate = 1,
    op_float_negate = 2,
    op_unary_plus = 3,
    op_logical_not = 4,
    op_complement = 13,
    op_complex_negate = 27,
    op_add = 28,
    op_subtract = 29,
    op_multiply = 30,
    op_divide = 31,
    op_eq = 32,
    op_ne = 33,
    op_gt = 34,
    op_lt = 35,
    op_ge = 36,
    op_le = 37,
    op_min = 38,
    op_max = 39,
    op_float_add = 41,
    op_float_subtract = 42,
    op_float_multiply = 43,
    op_float_divide = 44,
    op_float_eq = 45,
    op_float_ne = 46,
    op_float_gt = 47,
    op_float_lt = 48,
    op_float_ge = 49,
    op_float_le = 50,
    op_float_min = 51,
    op_float_max = 52,
    op_pointer_add = 54,
    op_pointer_subtract = 55,
    op_complex_add = 57,
    op_complex_subtract = 58,
    op_complex_multiply = 59,
    op_complex_divide = 60,
    op_complex_eq = 61,
    op_complex_ne = 62,
    op_imaginary_multiply = 68,
    op_real_imaginary_divide = 69,
    op_real_plus_imaginary = 70,
    op_imaginary_plus_real = 71,
    op_real_minus_imaginary = 72,
    op_imaginary_minus_real = 73,
    op_remainder = 74,
    op_subscript = 75,
    op_pointer_difference = 76,
    op_pointer_eq = 77,
    op_pointer_ne = 78,
    op_pointer_gt = 79,
    op_pointer_lt = 80,
    op_pointer_ge = 81,
    op_pointer_le = 82,
    op_pointer_min = 83,
    op_pointer_max = 84,
    op_ptr_to_member_eq = 85,
    op_ptr_to_member_ne = 86,
    op_shift_left = 116,
    op_shift_right = 117,
    op_bit_and = 118,
    op_bit_or = 119,
    op_bit_xor = 120,
    op_logical_and = 125,
    op_logical_or = 126,
};

// The three results every folding routine reports through.
struct a_fold_status {
    // A code of 0 means that there is nothing to report, and severity counts only beside a code.
    // not_folded means that the result holds no value; it is set without a code when the operands
    // are simply not known yet.
    int code = 0;
    int severity = es_warning;
    a_boolean not_folded = FALSE;
};

// The first code stays. In do_padd an overflow recorded as an error is thus not replaced by the
// later, milder warning about an address outside its object, and one operation gives one message.
void set_code(a_fold_status* status, int code, int severity) {
    if (status->code == 0) {
        status->code = code;
        status->severity = severity;
    }
}

a_boolean misra_rule_51() {
    return misra_rule_enabled(51);
}

a_boolean is_template_param_constant(a_constant* constant) {
    return constant->kind == ck_template_param;
}

// Folding stops for template-dependent operands and results.
a_boolean template_dependent(a_constant* operand, a_type* result_type) {
    // Outside C++ the question does not arise. The result type is examined only within a template
    // definition; a template parameter as operand stops the folding wherever it occurs.
    if (language_dialect != ld_cplusplus)
        return FALSE;
    if (is_template_param_constant(operand))
        return TRUE;
    return result_type != nullptr && in_template_definition_context() &&
           type_tree_is_dependent(result_type);
}

// The result constant cleared and given the result type.
void start_result(a_constant* result, a_type* result_type) {
    // Wipes the constant completely, so the operands must have been copied before if they may
    // share its storage. It stays under kind ck_error until an operator's routine stores a value,
    // as after a division by zero.
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    clear_constant(result, ck_error);
    result->type = result_type;
}

// Such a constant, for example an address cast to an integer type, has integer type but a value
// that is settled only at link time. Both conditions are needed: the flag on a constant of pointer
// type does not count.
a_boolean address_converted_to_integer(a_constant* constant) {
    return (constant->flags & cf_typed_by_conversion) && integer_type_of(constant) != nullptr;
}

an_internal_float_value* float_part(a_constant* constant, a_boolean imaginary_part) {
    // A complex constant keeps its two parts behind a pointer, whereas real and imaginary
    // constants share float_value. For those the imaginary_part argument has no effect.
    if (constant->kind == ck_complex)
        return imaginary_part ? &constant->variant.complex_value->imaginary
                              : &constant->variant.complex_value->real;
    return &constant->variant.float_value;
}

// The floating kind of a floating, imaginary or complex type.
a_float_kind float_kind_of(a_type* type) {
    return f_skip_typerefs(type)->variant.floating.float_kind;
}

// The result made the kind-specific constant of its type.
void make_float_result(a_constant* result, a_constant_kind kind) {
    // The type is saved and put back, so it survives whatever the change of kind does to it. For
    // ck_complex the callers write through complex_value straight afterwards and rely on this call
    // to have provided it.
    a_type* type = result->type;
    set_constant_kind(result, kind);
    result->type = type;
}

// The kind is set before the value, since changing the kind may clear the variant. The word is
// stored as given, without a range check or reduction; store_folded_integer adds both.
void set_integer_result(a_constant* result, uint64_t value) {
    a_type* type = result->type;
    set_constant_kind(result, ck_integer);
    result->type = type;
    result->variant.integer_value = value;
}

// Result 0 or 1 of a comparison or logical operator; also for a result type
// that is not an integer type (bool is one).
void set_truth_result(a_constant* result, a_boolean value) {
    set_integer_result(result, value ? 1 : 0);
}

void copy_as_result(a_constant* source, a_constant* result) {
    a_type* type = result->type;
    copy_constant(source, result);
    // The result type given by the caller takes the place of the source's; only without one does
    // the type that came with the copy remain.
    if (type != nullptr)
        result->type = type;
}

// The ending shared by unary_operation and binary_operation.
void finish_folding(a_fold_status* status, a_source_position* position, a_boolean constant_required,
                    a_boolean may_report, a_constant* result, a_constant* left, a_constant* right) {
    // The report may itself decide that the expression stays unfolded, or turn the result into an
    // error constant, which is why the callers read status->not_folded only after this function.
    if (status->code != 0)
        report_folding_diagnostic(status->severity, position, status->code, &status->not_folded,
                                  constant_required, may_report, result);
    // A result is an integral constant expression only if its operands were. A floating or address
    // operand, or one typed by a conversion, marks the result even if that is an integer, as in a
    // comparison of two floating constants.
    auto taints = [](a_constant* operand) {
        return operand != nullptr &&
               ((operand->flags2 & cf2_not_integral_constant_expr) || operand->kind != ck_integer ||
                (operand->flags & cf_typed_by_conversion));
    };
    if (taints(left) || taints(right))
        result->flags2 |= cf2_not_integral_constant_expr;
}

// ---------------------------------------------------------------------------
// Integer operations

void fold_integer_binary(an_expr_operator_kind op, a_constant* left, a_constant* right,
                         a_constant* result, a_fold_status* status) {
    // The left operand's signedness governs the arithmetic, so except for shifts the operands are
    // expected in a common type already. The words are copied because the helpers write their
    // result over the first operand.
    uint64_t a = left->variant.integer_value;
    uint64_t b = right->variant.integer_value;
    a_boolean is_signed = is_signed_integer_constant(left);
    a_boolean flag = FALSE;
    switch (op) {
    case op_add:
    case op_subtract:
    case op_multiply:
        if (op == op_add)
            add_int_values(&a, b, is_signed, &flag);
        else if (op == op_subtract)
            subtract_int_values(&a, b, is_signed, &flag);
        else
            multiply_int_values(&a, b, is_signed, &flag);
        // The flag tells of overflow of the 64-bit word only. Unsigned wrap is defined behaviour
        // in C and goes unreported unless MISRA rule 51 is enabled.
        if (flag) {
            if (is_signed)
                set_code(status, msg_out_of_range, es_warning);
            else if (misra_rule_51())
                set_code(status, msg_misra_unsigned_wrap, es_discretionary_error);
        }
        // Narrower kinds are checked here. With a 32-bit int, 2147483647 + 1 fits the 64-bit word,
        // is found above the kind's maximum, gives the warning and is stored as -2147483648. An
        // unsigned 3 - 5 becomes 0xFFFFFFFE.
        store_folded_integer(a, result, is_signed, TRUE, &status->code, &status->severity);
        break;
    case op_divide:
        // The function leaves without a result, because there is no value to store. The error
        // severity then makes report_folding_diagnostic either produce an error constant or leave
        // the division unfolded.
        if (b == 0) {
            set_code(status, msg_division_by_zero, es_error);
            return;
        }
        divide_int_values(&a, b, is_signed, &flag);
        // The flag is set for the 64-bit INT64_MIN / -1 alone. The same case in 32 bits gives
        // 2147483648 without a flag and is caught by the range check in store_folded_integer.
        if (flag)
            set_code(status, msg_out_of_range, es_warning);
        store_folded_integer(a, result, is_signed, TRUE, &status->code, &status->severity);
        break;
    case op_remainder:
        if (b == 0) {
            set_code(status, msg_remainder_by_zero, es_error);
            return;
        }
        // With a zero divisor excluded this call cannot set the flag, so it is not looked at
        // afterwards.
        remainder_int_values(&a, b, is_signed, &flag);
        store_folded_integer(a, result, is_signed, TRUE, &status->code, &status->severity);
        break;
    case op_eq:
    case op_ne:
    case op_gt:
    case op_lt:
    case op_ge:
    case op_le: {
        int order = compare_integer_constants(left, right);
        a_boolean value = FALSE;
        switch (op) {
        case op_eq:
            value = order == 0;
            break;
        case op_ne:
            value = order != 0;
            break;
        case op_gt:
            value = order > 0;
            break;
        case op_lt:
            value = order < 0;
            break;
        case op_ge:
            value = order >= 0;
            break;
        default:
            value = order <= 0;
            break;
        }
        set_truth_result(result, value);
        break;
    }
    case op_min:
    case op_max: {
        int order = compare_integer_constants(left, right);
        // With equal values neither test holds and the right operand is taken.
        a_boolean take_left = op == op_min ? order < 0 : order > 0;
        copy_as_result(take_left ? left : right, result);
        break;
    }
    case op_shift_left:
    case op_shift_right: {
        // The check writes its finding straight into the status, without a severity, so each path
        // below has to set one. The width that counts is that of the left operand; the right one's
        // type matters only for its sign.
        check_shift_count(right, left->type, &status->code);
        if (status->code == msg_negative_shift_count) {
            status->severity = es_error;
            return;
        }
        uint64_t count = b;
        // Outside GNU modes a count that is too large is an error and no value is stored. In GNU
        // modes it gives a warning and a value.
        if (status->code == msg_shift_count_too_large) {
            if (!(gnu_c_mode || gnu_cplusplus_mode)) {
                status->severity = es_error;
                return;
            }
            // GNU: a shift by the width less one, then by one.
            status->severity = es_warning;
            // For a 32-bit operand and a count of 40 the shifts are 31 and then 1. 1 << 40 thus
            // passes through 2 to the power 32 and is reduced to 0, and -8 >> 40 becomes -1. The
            // count actually written has no further effect.
            count = int_kind_bits(f_skip_typerefs(left->type)->variant.integer.int_kind) - 1;
        }
        if (op == op_shift_left) {
            shift_left_with_overflow(&a, count, &flag);
            if (status->code == msg_shift_count_too_large)
                shift_left_with_overflow(&a, 1, &flag);
        } else {
            // The right shift is arithmetic, so a negative signed value keeps its sign; an
            // unsigned one is filled with zeros.
            shift_right_int_value(&a, count, is_signed, TRUE);
            if (status->code == msg_shift_count_too_large)
                shift_right_int_value(&a, 1, is_signed, TRUE);
        }
        // Both checks are switched off: bits lost in a shift give no message, and the flag above
        // is not used. The value is only cut to the width, so a 32-bit 0xC0000000u << 1 is stored
        // as 0x80000000.
        store_folded_integer(a, result, FALSE, FALSE, &status->code, &status->severity);
        break;
    }
    case op_bit_and:
    case op_bit_or:
    case op_bit_xor:
        // No reduction follows. If both words are already extended from the same width, each bit
        // above it repeats the sign or is zero in both, and the result has the same form.
        set_integer_result(result, op == op_bit_and  ? (a & b)
                                   : op == op_bit_or ? (a | b)
                                                     : (a ^ b));
        result->flags |= cf_bitwise_result;
        break;
    default:
        internal_error("binary_operation: bad binary operator");
    }
}

// Logical and and or; the right operand may stay link-time.
void fold_logical(an_expr_operator_kind op, a_constant* left, a_constant* right, a_constant* result,
                  a_fold_status* status) {
    // The left operand must be known even if the right one alone would settle the result: an
    // unknown value && 0 is not folded.
    if (!constant_is_known_value(left)) {
        status->not_folded = TRUE;
        return;
    }
    a_boolean left_true = !is_false_constant(left);
    // As at run time, the left operand can decide alone. The right one is then not examined, so 0
    // && with an address known only at link time still folds.
    if (op == op_logical_and && !left_true) {
        set_truth_result(result, FALSE);
        return;
    }
    if (op == op_logical_or && left_true) {
        set_truth_result(result, TRUE);
        return;
    }
    if (!constant_is_known_value(right)) {
        status->not_folded = TRUE;
        return;
    }
    set_truth_result(result, !is_false_constant(right));
}

// ---------------------------------------------------------------------------
// Floating operations

using a_float_operation = void (*)(const an_internal_float_value*, const an_internal_float_value*,
                                   an_internal_float_value*, a_boolean*, a_boolean*);

// One floating operation; TRUE when the result is out of range.
a_boolean float_op(a_float_operation operation, const an_internal_float_value* a,
                   const an_internal_float_value* b, an_internal_float_value* result) {
    a_boolean error = FALSE;
    a_boolean inexact = FALSE;
    // Rounding is normal in floating arithmetic, so inexact is dropped and only a result out of
    // range is passed on.
    operation(a, b, result, &error, &inexact);
    return error;
}

a_boolean float_negate(const an_internal_float_value* a, an_internal_float_value* result) {
    a_boolean error = FALSE;
    a_boolean inexact = FALSE;
    vyr_fp_negate(a, result, &error, &inexact);
    return error;
}

// The operand's value converted to kind (imaginary and real operands alike).
an_internal_float_value float_value_in_kind(a_constant* constant, a_boolean imaginary_part,
                                            a_float_kind kind, a_boolean* error) {
    // The conversion is skipped when the kinds agree, and error is then left as the caller set it.
    // The constant itself is not changed, since the value is a copy.
    an_internal_float_value value = *float_part(constant, imaginary_part);
    a_float_kind from = float_kind_of(constant->type);
    if (from == kind)
        return value;
    an_internal_float_value converted{};
    a_boolean inexact = FALSE;
    vyr_fp_convert(&value, from, kind, &converted, error, &inexact);
    return converted;
}

void fold_float_compare(an_expr_operator_kind op, a_constant* left, a_constant* right,
                        a_constant* result) {
    a_boolean unordered = FALSE;
    int order = vyr_fp_compare(&left->variant.float_value, &right->variant.float_value, &unordered);
    a_boolean value = FALSE;
    // Operands are unordered when one is a NaN. Inequality is then true and the other comparisons
    // are false, and order must not be read.
    if (unordered) {
        value = op == op_float_ne;
    } else {
        switch (op) {
        case op_float_eq:
            value = order == 0;
            break;
        case op_float_ne:
            value = order != 0;
            break;
        case op_float_gt:
            value = order > 0;
            break;
        case op_float_lt:
            value = order < 0;
            break;
        case op_float_ge:
            value = order >= 0;
            break;
        case op_float_le:
            value = order <= 0;
            break;
        default:
            internal_error("do_fcompare: bad operator");
        }
    }
    set_truth_result(result, value);
}

void fold_float_binary(an_expr_operator_kind op, a_constant* left, a_constant* right,
                       a_constant* result, a_fold_status* status) {
    // Either a complex operand or a complex operator leads here, and then both operands must be
    // complex. The mixed forms of a real and an imaginary operand are not complex constants and
    // are handled further down.
    if (left->kind == ck_complex || right->kind == ck_complex || op == op_complex_add ||
        op == op_complex_subtract || op == op_complex_multiply || op == op_complex_divide ||
        op == op_complex_eq || op == op_complex_ne) {
        if (left->kind != ck_complex || right->kind != ck_complex)
            internal_error("binary_operation: operands of different constant kinds");
        const a_complex_value& x = *left->variant.complex_value;
        const a_complex_value& y = *right->variant.complex_value;
        if (op == op_complex_eq || op == op_complex_ne) {
            a_boolean u1 = FALSE, u2 = FALSE;
            // Equality needs both parts equal and ordered, so a NaN in either part makes the
            // values unequal and op_complex_ne true.
            a_boolean equal = vyr_fp_compare(&x.real, &y.real, &u1) == 0 &&
                              vyr_fp_compare(&x.imaginary, &y.imaginary, &u2) == 0 && !u1 && !u2;
            set_truth_result(result, op == op_complex_eq ? equal : !equal);
            return;
        }
        // The result's complex storage has to exist before the reference to it is taken on the
        // next line.
        make_float_result(result, ck_complex);
        a_complex_value& r = *result->variant.complex_value;
        a_boolean error = FALSE;
        switch (op) {
        case op_complex_add:
            error |= float_op(vyr_fp_add, &x.real, &y.real, &r.real);
            error |= float_op(vyr_fp_add, &x.imaginary, &y.imaginary, &r.imaginary);
            break;
        case op_complex_subtract:
            error |= float_op(vyr_fp_subtract, &x.real, &y.real, &r.real);
            error |= float_op(vyr_fp_subtract, &x.imaginary, &y.imaginary, &r.imaginary);
            break;
        case op_complex_multiply: {
            // With x = a + bi and y = c + di the product is (ac - bd) + (ad + bc)i. For (1 + 2i)(3
            // + 4i) the four products are 3, 8, 4 and 6, which gives -5 + 10i.
            an_internal_float_value ac{}, bd{}, ad{}, bc{};
            error |= float_op(vyr_fp_multiply, &x.real, &y.real, &ac);
            error |= float_op(vyr_fp_multiply, &x.imaginary, &y.imaginary, &bd);
            error |= float_op(vyr_fp_multiply, &x.real, &y.imaginary, &ad);
            error |= float_op(vyr_fp_multiply, &x.imaginary, &y.real, &bc);
            error |= float_op(vyr_fp_subtract, &ac, &bd, &r.real);
            error |= float_op(vyr_fp_add, &ad, &bc, &r.imaginary);
            break;
        }
        case op_complex_divide: {
            // The quotient is ((ac + bd) + (bc - ad)i) divided by cc + dd. For (1 + 2i) / (3 + 4i)
            // that is (11 + 2i) / 25, or 0.44 + 0.08i. An error in any step counts, the squares
            // included, and so does a zero divisor if vyr_fp_divide reports one.
            an_internal_float_value cc{}, dd{}, d2{}, ac{}, bd{}, bc{}, ad{}, re{}, im{};
            error |= float_op(vyr_fp_multiply, &y.real, &y.real, &cc);
            error |= float_op(vyr_fp_multiply, &y.imaginary, &y.imaginary, &dd);
            error |= float_op(vyr_fp_add, &cc, &dd, &d2);
            error |= float_op(vyr_fp_multiply, &x.real, &y.real, &ac);
            error |= float_op(vyr_fp_multiply, &x.imaginary, &y.imaginary, &bd);
            error |= float_op(vyr_fp_multiply, &x.imaginary, &y.real, &bc);
            error |= float_op(vyr_fp_multiply, &x.real, &y.imaginary, &ad);
            error |= float_op(vyr_fp_add, &ac, &bd, &re);
            error |= float_op(vyr_fp_subtract, &bc, &ad, &im);
            error |= float_op(vyr_fp_divide, &re, &d2, &r.real);
            error |= float_op(vyr_fp_divide, &im, &d2, &r.imaginary);
            break;
        }
        default:
            internal_error("binary_operation: bad binary operator");
        }
        if (error)
            set_code(status, msg_complex_out_of_range, es_error);
        return;
    }

    switch (op) {
    case op_real_plus_imaginary:
    case op_imaginary_plus_real:
    case op_real_minus_imaginary:
    case op_imaginary_minus_real: {
        // A complex constant from the two values, the subtracted one negated.
        a_float_kind kind = float_kind_of(result->type);
        a_boolean error = FALSE;
        // Subtraction does not commute, so the operator tells which operand is the real one. Both
        // values are brought to the result's floating kind before they are joined.
        a_boolean real_is_left = op == op_real_plus_imaginary || op == op_real_minus_imaginary;
        a_constant* real = real_is_left ? left : right;
        a_constant* imaginary = real_is_left ? right : left;
        an_internal_float_value re = float_value_in_kind(real, FALSE, kind, &error);
        an_internal_float_value im = float_value_in_kind(imaginary, FALSE, kind, &error);
        make_float_result(result, ck_complex);
        a_complex_value& r = *result->variant.complex_value;
        r.real = re;
        r.imaginary = im;
        // 3 - 2i is stored as the parts 3 and -2, and 2i - 3 as -3 and 2. No addition takes place,
        // because the two values belong to different parts.
        if (op == op_real_minus_imaginary)
            error |= float_negate(&im, &r.imaginary);
        else if (op == op_imaginary_minus_real)
            error |= float_negate(&re, &r.real);
        if (error)
            set_code(status, msg_complex_out_of_range, es_error);
        return;
    }
    case op_float_eq:
    case op_float_ne:
    case op_float_gt:
    case op_float_lt:
    case op_float_ge:
    case op_float_le:
        fold_float_compare(op, left, right, result);
        return;
    case op_float_min:
    case op_float_max: {
        a_boolean unordered = FALSE;
        int order =
            vyr_fp_compare(&left->variant.float_value, &right->variant.float_value, &unordered);
        // The right operand is taken for equal values and also when either is a NaN.
        a_boolean take_left = !unordered && (op == op_float_min ? order < 0 : order > 0);
        copy_as_result(take_left ? left : right, result);
        return;
    }
    default:
        break;
    }

    if (left->kind != ck_float && left->kind != ck_imaginary)
        internal_error("binary_operation: operands of different constant kinds");
    a_boolean left_imaginary = left->kind == ck_imaginary;
    a_boolean right_imaginary = right->kind == ck_imaginary;
    a_constant_kind result_kind = ck_float;
    a_float_operation operation = nullptr;
    a_boolean negate = FALSE;
    switch (op) {
    case op_float_add:
    case op_float_subtract:
        // A sum of a real and an imaginary value would be complex and has its own operators, so
        // the kinds must agree here and the result keeps that kind.
        if (left_imaginary != right_imaginary)
            internal_error("binary_operation: operands of different constant kinds");
        result_kind = left->kind;
        operation = op == op_float_add ? vyr_fp_add : vyr_fp_subtract;
        break;
    case op_float_multiply:
        // One imaginary operand makes the product imaginary: 2 times 3i is 6i. The product of two
        // imaginary values needs a change of sign and has op_imaginary_multiply for that.
        result_kind = left_imaginary != right_imaginary ? ck_imaginary : ck_float;
        operation = vyr_fp_multiply;
        break;
    case op_float_divide:
        // 6i / 2 is 3i, imaginary, while 6i / 2i is 3, real. In neither case does the sign change.
        result_kind = left_imaginary != right_imaginary ? ck_imaginary : ck_float;
        operation = vyr_fp_divide;
        break;
    case op_imaginary_multiply:
        result_kind = ck_float;
        operation = vyr_fp_multiply;
        // i times i is -1, so 2i times 3i is the real value -6.
        negate = TRUE;
        break;
    case op_real_imaginary_divide:
        result_kind = ck_imaginary;
        operation = vyr_fp_divide;
        // 1 / i is -i, so 6 / 2i is -3i: the plain quotient negated and made imaginary.
        negate = TRUE;
        break;
    default:
        internal_error("binary_operation: bad binary operator");
    }
    an_internal_float_value value{};
    a_boolean error =
        float_op(operation, &left->variant.float_value, &right->variant.float_value, &value);
    if (negate) {
        an_internal_float_value negated{};
        error |= float_negate(&value, &negated);
        value = negated;
    }
    make_float_result(result, result_kind);
    result->variant.float_value = value;
    if (error)
        set_code(status, msg_float_out_of_range, es_error);
}

// ---------------------------------------------------------------------------
// Addresses

// The size of the object an address steps over (1 for void and routines in
// GNU C; 0 for the complete types of size 0 that GNU modes make, empty
// structures and zero-length arrays).
uint64_t element_size(a_type* pointer_type, const char* zero_size_text) {
    a_type* pointed = f_skip_typerefs(type_pointed_to(f_skip_typerefs(pointer_type)));
    // GNU C allows arithmetic on pointers to void and to functions and steps by one byte. This
    // excludes C++, where such a pointer goes on to the size test.
    if (gnu_c_mode && language_dialect != ld_cplusplus &&
        (pointed->kind == tk_void || pointed->kind == tk_routine))
        return 1;
    uint64_t size = pointed->size;
    // A size of 0 is accepted only for a complete type in a GNU mode. Otherwise the type should
    // not have reached the folding, and the caller's text names the place in the internal error.
    if (size == 0 && !((gnu_c_mode || gnu_cplusplus_mode) && !(pointed->flags & tf_incomplete)))
        internal_error(zero_size_text);
    return size;
}

// Pointer plus or minus an integer, and subscripts.
void do_padd(an_expr_operator_kind op, a_constant* pointer, a_constant* integer, a_constant* result,
             a_fold_status* status) {
    // An address that was cast to an integer moves by single units, as integer arithmetic does,
    // and not by the size of an object.
    a_boolean converted = address_converted_to_integer(pointer);
    uint64_t size = converted ? 1 : element_size(pointer->type, "do_padd: size is zero");
    uint64_t step = integer->variant.integer_value;
    a_boolean step_signed = is_signed_integer_constant(integer);
    a_boolean overflow = FALSE;
    // The index becomes a byte step: index 3 into 4-byte elements is 12, and from offset 8 the
    // address moves to offset 20.
    multiply_int_values(&step, size, step_signed, &overflow);
    // Unsigned integers may wrap, so overflow is not reported for an address held in an unsigned
    // integer type.
    a_boolean report_overflow = !(converted && !is_signed_integer_constant(pointer));
    // The overflow of the product is recorded now, since the addition or subtraction below writes
    // the same flag anew.
    if (overflow && report_overflow)
        set_code(status, msg_out_of_range, es_error);
    a_constant offset;
    get_pointer_offset(pointer, &offset);
    uint64_t value = offset.variant.integer_value;
    a_boolean offset_signed = is_signed_integer_constant(&offset);
    // The step carries the index's signedness and the offset its own, which is why the mixed forms
    // are used. op_subscript takes the adding branch.
    if (op == op_pointer_subtract)
        subtract_int_values_mixed(&value, offset_signed, step, step_signed, &overflow);
    else
        add_int_values_mixed(&value, offset_signed, step, step_signed, &overflow);
    if (overflow && report_overflow)
        set_code(status, msg_out_of_range, es_error);
    a_type* type = result->type;
    // The copy keeps the base the address refers to; only the type and the offset are replaced.
    copy_constant(pointer, result);
    result->type = type;
    offset.variant.integer_value = value;
    set_pointer_offset(result, &offset);
    // Arithmetic on an integer is not bound to an object's limits, so the check below is left out.
    if (converted)
        return;
    a_boolean at_end = FALSE;
    // The address one past the end is accepted, for subscripts too. In an array of 16 bytes offset
    // 16 gives no message, while 20 or a negative offset gives a warning and the folded address
    // still stands.
    if (!valid_address_constant(result, &at_end))
        set_code(status,
                 op == op_subscript ? msg_subscript_out_of_range : msg_pointer_outside_object,
                 es_warning);
}

void do_pdiff(a_constant* left, a_constant* right, a_constant* result, a_fold_status* status) {
    // The distance between different objects is known only after linking. Two plain integers of
    // pointer type both have a null base and are subtracted.
    if (base_object(left) != base_object(right)) {
        status->not_folded = TRUE;
        return;
    }
    a_constant left_offset, right_offset;
    get_pointer_offset(left, &left_offset);
    get_pointer_offset(right, &right_offset);
    // The difference is taken in bytes and then divided by the element size: offsets 12 and 4 with
    // 4-byte elements give 2, in the other order -2.
    uint64_t value = left_offset.variant.integer_value;
    a_boolean overflow = FALSE;
    subtract_int_values(&value, right_offset.variant.integer_value, TRUE, &overflow);
    uint64_t size = element_size(left->type, "do_pdiff: size of object pointed to is zero");
    if (size == 0) {
        // Objects of size 0 have no distance in elements.
        status->not_folded = TRUE;
        return;
    }
    a_boolean error = FALSE;
    divide_int_values(&value, size, TRUE, &error);
    if (overflow || error)
        set_code(status, msg_out_of_range, es_error);
    store_folded_integer(value, result, TRUE, TRUE, &status->code, &status->severity);
}

void do_pcompare(an_expr_operator_kind op, a_constant* left, a_constant* right, a_constant* result,
                 a_fold_status* status) {
    if (op == op_pointer_min || op == op_pointer_max) {
        status->not_folded = TRUE;
        return;
    }
    // Addresses in different objects are not even folded for equality. With a common base the
    // comparison is that of the two offsets.
    if (base_object(left) != base_object(right)) {
        status->not_folded = TRUE;
        return;
    }
    a_constant left_offset, right_offset;
    get_pointer_offset(left, &left_offset);
    get_pointer_offset(right, &right_offset);
    int order = compare_integer_constants(&left_offset, &right_offset);
    a_boolean value = FALSE;
    switch (op) {
    case op_pointer_eq:
        value = order == 0;
        break;
    case op_pointer_ne:
        value = order != 0;
        break;
    case op_pointer_gt:
        value = order > 0;
        break;
    case op_pointer_lt:
        value = order < 0;
        break;
    case op_pointer_ge:
        value = order >= 0;
        break;
    case op_pointer_le:
        value = order <= 0;
        break;
    default:
        internal_error("do_pcompare: bad operator");
    }
    set_truth_result(result, value);
}

// The byte offset a field adds to its object.
uint64_t field_offset(a_field* field) {
    return uint64_t(field_byte_offset(field));
}

a_boolean ptr_to_member_constants_equal(a_constant* a, a_constant* b) {
    auto& x = a->variant.ptr_to_member;
    auto& y = b->variant.ptr_to_member;
    if (x.base_class_path != y.base_class_path)
        return FALSE;
    // Bit 0x02 of member_flags tells whether the routine or the field is to be compared. A routine
    // and a field are thus unequal, and the wrong one of the two is not read.
    if ((x.member_flags & 0x02) != (y.member_flags & 0x02))
        return FALSE;
    if (x.member_flags & 0x02)
        return x.routine == y.routine;
    if (x.field == y.field)
        return TRUE;
    // Different fields at the same byte offset count as equal, as two members of a union do. A
    // null field equals only another null one, as the test before has settled.
    return x.field != nullptr && y.field != nullptr &&
           field_offset(x.field) == field_offset(y.field);
}

} // namespace

// ---------------------------------------------------------------------------
// Queries

a_boolean constant_is_weak_address(a_constant* constant) {
    // A weak symbol may be left undefined by the linker and then has address zero, so code must
    // not assume that its address is non-null. Only variables and routines can carry the
    // attribute.
    if (constant->kind != ck_address)
        return FALSE;
    a_gnu_entity_attributes* attributes = nullptr;
    if (constant->variant.address.kind == abk_variable && constant->variant.address.variable)
        attributes = variable_gnu_attributes(constant->variant.address.variable, FALSE);
    else if (constant->variant.address.kind == abk_routine && constant->variant.address.routine)
        attributes = routine_gnu_attributes(constant->variant.address.routine, FALSE);
    return attributes != nullptr && (attributes->flags & gaf_weak) != 0;
}

// Tells whether the truth value can be decided now. It guards is_false_constant, which treats an
// address that passes as non-null.
a_boolean constant_is_known_value(a_constant* constant) {
    if (constant->kind == ck_template_param)
        return FALSE;
    if (constant->kind != ck_address)
        return TRUE;
    if (constant_is_weak_address(constant))
        return FALSE;
    // For a routine or variable the entity's storage_kind decides: 0 means that the address is not
    // taken as known. Segments are not known either; the remaining kinds of base are.
    switch (constant->variant.address.kind) {
    case abk_segment:
        return FALSE;
    case abk_routine:
        return constant->variant.address.routine == nullptr ||
               constant->variant.address.routine->storage_kind != 0;
    case abk_variable:
        return constant->variant.address.variable == nullptr ||
               constant->variant.address.variable->storage_kind != 0;
    default:
        return TRUE;
    }
}

// The pointer serves only as an identity: do_pdiff and do_pcompare fold when both operands give
// the same one. Integers have no object and share the null base.
void* base_object(a_constant* constant) {
    if (constant->kind == ck_integer)
        return nullptr;
    if (constant->kind != ck_address)
        internal_error("base_object: not ck_integer or ck_address");
    switch (constant->variant.address.kind) {
    case abk_routine:
        return constant->variant.address.routine;
    case abk_variable:
        return constant->variant.address.variable;
    case abk_constant:
        return constant->variant.address.constant;
    case abk_type:
        // The constant stands for itself, as there is no entity to name. binary_operation works on
        // separate copies of its operands, so two addresses of this kind have different bases and
        // are not folded against each other.
        return constant;
    case abk_segment:
        return constant->variant.address.segment;
    case abk_label:
        return constant->variant.address.label;
    default:
        internal_error("base_object: bad address constant kind");
    }
}

a_boolean is_zero_constant(a_constant* constant) {
    switch (constant->kind) {
    case ck_integer:
        // A zero that is typed by a conversion does not count here, while is_false_constant looks
        // at its value alone.
        return constant->variant.integer_value == 0 && !(constant->flags & cf_typed_by_conversion);
    case ck_float:
    case ck_imaginary:
        return vyr_fp_is_zero(&constant->variant.float_value);
    case ck_complex:
        return vyr_fp_is_zero(&constant->variant.complex_value->real) &&
               vyr_fp_is_zero(&constant->variant.complex_value->imaginary);
    default:
        return FALSE;
    }
}

a_boolean is_false_constant(a_constant* constant) {
    // Callers must ask constant_is_known_value first, as fold_logical does; a link-time constant
    // here is an internal error and not "true".
    if (!constant_is_known_value(constant))
        internal_error("is_false_constant: link-time constant");
    switch (constant->kind) {
    case ck_integer:
        return constant->variant.integer_value == 0;
    case ck_float:
    case ck_imaginary:
    case ck_complex:
        return is_zero_constant(constant);
    case ck_ptr_to_member:
        return constant->variant.ptr_to_member.routine == nullptr;
    // What remains, addresses and strings among them, is non-null once the test above has passed,
    // and therefore true.
    default:
        return FALSE;
    }
}

void get_integer_attributes(a_constant* constant, an_integer_kind* kind, a_boolean* is_signed,
                            int* bit_width) {
    // Only the type is read, so the function can be used on a result whose value is not set yet,
    // as op_complement does. A type that is not an integer type is an internal error.
    a_type* type = integer_type_of(constant);
    if (type == nullptr)
        internal_error("get_integer_attributes: not integral type");
    *kind = type->variant.integer.int_kind;
    *is_signed = int_kind_is_signed[*kind] != 0;
    uint64_t bits = int_kind_bits(*kind);
    if (bits == 0)
        internal_error("get_integer_attributes: zero-sized integer");
    *bit_width = int(bits);
}

void get_pointer_offset(a_constant* address, a_constant* offset) {
    // For an integer the whole value is the offset and keeps its own type. An address gives its
    // offset in the target's ptrdiff_t kind. do_padd therefore has to ask the offset for its
    // signedness.
    if (address->kind == ck_integer) {
        copy_constant(address, offset);
        return;
    }
    uint64_t value = uint64_t(address->variant.address.offset);
    set_integer_constant(offset, uint32_t(value), uint32_t(value >> 32),
                         an_integer_kind(targ_ptrdiff_t_int_kind));
}

void set_pointer_offset(a_constant* address, a_constant* offset) {
    // The counterpart of get_pointer_offset: an integer is replaced as a whole, an address keeps
    // its base. The value is stored as it comes, without reduction to the width of the type.
    if (address->kind == ck_integer) {
        a_type* type = address->type;
        address->variant.integer_value = offset->variant.integer_value;
        address->type = type;
        return;
    }
    address->variant.address.offset = int64_t(offset->variant.integer_value);
}

a_boolean valid_address_constant(a_constant* constant, a_boolean* at_end) {
    *at_end = FALSE;
    if (constant->kind == ck_integer)
        return TRUE;
    if (constant->kind != ck_address)
        internal_error("valid_address_constant: not ck_address or ck_integer");
    int64_t offset = constant->variant.address.offset;
    // A negative offset is invalid for each kind of base, also for those without a known size,
    // since this test comes before the switch.
    if (offset < 0)
        return FALSE;
    uint64_t size = 0;
    switch (constant->variant.address.kind) {
    // These have no size to check against, so each offset from 0 up is valid and at_end stays
    // FALSE. The same answer is given below wherever the object or its size is not known.
    case abk_routine:
    case abk_label:
    case abk_segment:
        return TRUE;
    case abk_variable: {
        a_variable* variable = constant->variant.address.variable;
        if (variable == nullptr || is_incomplete_type(variable->type))
            return TRUE;
        size = f_skip_typerefs(variable->type)->size;
        break;
    }
    case abk_constant: {
        a_constant* target = constant->variant.address.constant;
        // Among constants only a string has its length checked; an address in another kind of
        // constant is accepted as it is.
        if (target == nullptr || target->kind != ck_string)
            return TRUE;
        size = target->variant.string.length;
        break;
    }
    case abk_type: {
        a_type* pointed = type_pointed_to(f_skip_typerefs(constant->type));
        if (pointed == nullptr || is_incomplete_type(pointed))
            return TRUE;
        size = f_skip_typerefs(pointed)->size;
        break;
    }
    default:
        internal_error("valid_address_constant: bad address constant kind");
    }
    // An offset equal to the size is the address one past the end: valid to form, and told to the
    // caller through at_end. For a 16-byte object 15 is inside, 16 is at the end and 17 is
    // invalid.
    if (uint64_t(offset) > size)
        return FALSE;
    *at_end = uint64_t(offset) == size;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Common parts

void report_folding_diagnostic(int severity, a_source_position* position, int code,
                               a_boolean* not_folded, a_boolean constant_required,
                               a_boolean may_report, a_constant* result) {
    // Without leave to report, the folding is given up even for a mere warning. The expression
    // stays in place and the diagnostic can be given when it is folded again with reporting
    // allowed.
    if (!may_report) {
        *not_folded = TRUE;
        return;
    }
    a_source_position where = position != nullptr ? *position : curr_token_pos;
    // Where the language demands a constant there is nothing to fall back on: an error is reported
    // as such and the result becomes an error constant. not_folded stays unset, so the caller has
    // to look at the result's kind.
    if (constant_required) {
        diag_at(severity, code, &where);
        if (severity == es_error)
            make_error_constant(result);
        return;
    }
    // Elsewhere the operation can be left to run time. 1 / 0 in an ordinary expression gives a
    // warning and stays an unfolded division.
    if (severity == es_error) {
        *not_folded = TRUE;
        diag_at(es_warning, code, &where);
        return;
    }
    // For the milder severities the message is given and the folded value stands.
    diag_at(severity, code, &where);
}

void store_folded_integer(uint64_t value, a_constant* result, a_boolean check_signed_range,
                          a_boolean check_unsigned_wrap, int* code, int* severity) {
    // The result must already have its integer type, from which the width and signedness are read
    // below; any other type is an internal error.
    set_integer_result(result, value);
    an_integer_kind kind = ik_int;
    a_boolean is_signed = FALSE;
    int bit_width = 0;
    get_integer_attributes(result, &kind, &is_signed, &bit_width);
    // A code that is already set is kept and the range is not tested again, as after an overflow
    // of the 64-bit word.
    if (*code == 0 && (check_signed_range || (check_unsigned_wrap && misra_rule_51()))) {
        a_boolean outside =
            compare_int_values(value, is_signed, int_kind_min_value[kind], is_signed) < 0 ||
            compare_int_values(value, is_signed, int_kind_max_value[kind], is_signed) > 0;
        if (outside) {
            // The signed check goes first if both are requested. Callers pass the operand's
            // signedness as check_signed_range, so an unsigned operation reaches the MISRA
            // message.
            if (check_signed_range) {
                *code = msg_out_of_range;
                *severity = es_warning;
            } else {
                *code = msg_misra_unsigned_wrap;
                *severity = es_discretionary_error;
            }
        }
    }
    // The value is cut to the width whether or not a message was given, so the stored word is in
    // range: 300 in an unsigned 8-bit kind becomes 44, 200 in a signed one -56.
    result->variant.integer_value = reduce_to_width(value, uint64_t(bit_width), is_signed);
}

void check_shift_count(a_constant* count, a_type* operand_type, int* code) {
    *code = 0;
    if (count->kind != ck_integer)
        internal_error("check_shift_count: shift count not ck_integer");
    a_type* type = f_skip_typerefs(operand_type);
    if (type->kind != tk_integer)
        internal_error("check_shift_count: operand_type not integer");
    uint64_t bits = int_kind_bits(type->variant.integer.int_kind);
    if (bits == 0)
        internal_error("check_shift_count: integer type has size 0");
    // The sign is tested before the size. As an unsigned word a negative count is huge and would
    // be reported as too large. For a 32-bit operand 31 is the last valid count.
    if (is_negative(count->variant.integer_value, is_signed_integer_constant(count)))
        *code = msg_negative_shift_count;
    else if (count->variant.integer_value >= bits)
        *code = msg_shift_count_too_large;
}

void fold_member_address(a_constant* address, a_field** fields, int field_count,
                         a_type* result_type, a_constant* result, a_boolean* not_folded) {
    *not_folded = FALSE;
    // An integer converted to a pointer ((T *)0)->m: the offsets are added to
    // the integer, which stays an integer value of pointer type (offsetof).
    if (address->kind == ck_integer && is_pointer_type(address->type)) {
        // The fields are the path from the outer object to the member, and their offsets add up: 8
        // for an inner structure and 4 within it move the address by 12.
        copy_constant(address, result);
        uint64_t value = result->variant.integer_value;
        for (int i = 0; i < field_count; ++i)
            value += field_offset(fields[i]);
        // The sum is cut to the width of the result's pointer type, as the target's address
        // arithmetic would do: in 32 bits 0xFFFFFFFC plus 8 is 4. A full 64-bit width needs no
        // mask and must not be shifted by 64.
        uint64_t bits = uint64_t(f_skip_typerefs(result_type)->size) * uint64_t(targ_char_bit);
        if (bits > 0 && bits < 64)
            value &= (uint64_t(1) << bits) - 1;
        result->variant.integer_value = value;
        result->type = result_type;
        // An address, never a null pointer constant, whatever the offset.
        result->flags2 |= cf2_not_integral_constant_expr;
        return;
    }
    // Other kinds have no offset to add to; the result is then left as it was.
    if (address->kind != ck_address) {
        *not_folded = TRUE;
        return;
    }
    copy_constant(address, result);
    int64_t offset = result->variant.address.offset;
    for (int i = 0; i < field_count; ++i)
        offset += int64_t(field_offset(fields[i]));
    result->variant.address.offset = offset;
    // Retyped, the address designates the member, never the whole object,
    // even at offset 0.
    set_constant_type(result, result_type);
}

// ---------------------------------------------------------------------------
// Entry points

void unary_operation(an_expr_operator_kind op, a_constant* operand_in, a_type* result_type,
                     a_constant* result, a_boolean constant_required, a_boolean may_report,
                     a_boolean* not_folded, a_source_position* position) {
    *not_folded = FALSE;
    // An error constant as operand stands for a problem met before, so it is passed on without a
    // further message.
    if (operand_in->kind == ck_error) {
        make_error_constant(result);
        return;
    }
    if (template_dependent(operand_in, result_type)) {
        *not_folded = TRUE;
        return;
    }
    // The operand is copied before start_result wipes the result, which would destroy the operand
    // if both were the same constant.
    a_constant operand;
    copy_constant(operand_in, &operand);
    // None of the unary operators is folded for an address held in an integer, not even the unary
    // plus, because its final value is not known.
    if (address_converted_to_integer(&operand)) {
        *not_folded = TRUE;
        return;
    }
    start_result(result, result_type);
    a_fold_status status;
    switch (op) {
    case op_negate: {
        uint64_t value = operand.variant.integer_value;
        a_boolean is_signed = is_signed_integer_constant(&operand);
        a_boolean overflow = FALSE;
        uint64_t zero = 0;
        // For an unsigned value the flag is set by each non-zero operand. It is ignored here, and
        // the wrap is left to store_folded_integer, which reports it under MISRA rule 51 only.
        subtract_int_values(&zero, value, is_signed, &overflow);
        value = zero;
        if (overflow && is_signed)
            set_code(&status, msg_out_of_range, es_warning);
        // Negating the most negative 32-bit value gives 2147483648 in the 64-bit word. It is found
        // out of range, gives the warning and is cut back to the value it started from.
        store_folded_integer(value, result, is_signed, TRUE, &status.code, &status.severity);
        // Negating an unsigned value is a bit pattern, like ~.
        if (!is_signed)
            result->flags |= cf_bitwise_result;
        break;
    }
    case op_float_negate: {
        an_internal_float_value value{};
        a_boolean error = float_negate(&operand.variant.float_value, &value);
        // Negation does not move a value between the real and the imaginary axis, so the kind of
        // the operand is kept. The kind is set before the value for the reason given at
        // set_integer_result.
        make_float_result(result, operand.kind == ck_imaginary ? ck_imaginary : ck_float);
        result->variant.float_value = value;
        if (error)
            set_code(&status, msg_float_out_of_range, es_error);
        break;
    }
    case op_unary_plus:
        copy_as_result(&operand, result);
        break;
    case op_logical_not:
        if (!constant_is_known_value(&operand)) {
            status.not_folded = TRUE;
            break;
        }
        set_truth_result(result, is_false_constant(&operand));
        break;
    case op_complement: {
        a_type* type = result->type;
        set_constant_kind(result, ck_integer);
        result->type = type;
        an_integer_kind kind = ik_int;
        a_boolean is_signed = FALSE;
        int bits = 0;
        // The width comes from the result's type, because the complement sets each bit above it
        // too: ~0 in an unsigned 32-bit type must be 0xFFFFFFFF and not 64 ones.
        get_integer_attributes(result, &kind, &is_signed, &bits);
        result->variant.integer_value =
            reduce_to_width(~operand.variant.integer_value, uint64_t(bits), is_signed);
        result->flags |= cf_bitwise_result;
        break;
    }
    case op_complex_negate: {
        // The parts of the result are written in place, so its complex storage must exist before
        // their addresses are passed on.
        make_float_result(result, ck_complex);
        a_boolean error = float_negate(&operand.variant.complex_value->real,
                                       &result->variant.complex_value->real);
        error |= float_negate(&operand.variant.complex_value->imaginary,
                              &result->variant.complex_value->imaginary);
        if (error)
            set_code(&status, msg_complex_out_of_range, es_error);
        break;
    }
    default:
        internal_error("unary_operation: bad unary operator");
    }
    // Giving up without a message skips finish_folding, as there is no value to mark or report on.
    if (status.not_folded) {
        *not_folded = TRUE;
        return;
    }
    finish_folding(&status, position, constant_required, may_report, result, &operand, nullptr);
    *not_folded = status.not_folded;
}

void binary_operation(an_expr_operator_kind op, a_constant* left_in, a_constant* right_in,
                      a_type* result_type, a_constant* result, a_boolean constant_required,
                      a_boolean may_report, a_boolean* not_folded, a_boolean* dependent,
                      a_source_position* position) {
    *not_folded = FALSE;
    if (dependent != nullptr)
        *dependent = FALSE;
    // This precedes the template test, so an error operand wins over a dependent one and the
    // result is an error constant, not an unfolded expression.
    if (left_in->kind == ck_error || right_in->kind == ck_error) {
        make_error_constant(result);
        return;
    }
    // The result type is passed only once, since testing it again for the right operand could not
    // change the answer. dependent tells the caller that the folding failed for this reason and
    // not for lack of a known value.
    if (template_dependent(left_in, result_type) || template_dependent(right_in, nullptr)) {
        *not_folded = TRUE;
        if (dependent != nullptr)
            *dependent = TRUE;
        return;
    }
    // The result may share storage with an operand.
    a_constant left;
    a_constant right;
    copy_constant(left_in, &left);
    copy_constant(right_in, &right);
    start_result(result, result_type);
    a_fold_status status;

    // These operands have integer type and so arrive with the integer operators, but they must not
    // reach fold_integer_binary, which would read the variant as an integer value.
    a_boolean left_converted = address_converted_to_integer(&left);
    a_boolean right_converted = address_converted_to_integer(&right);
    if (left_converted || right_converted) {
        // An address converted to an integer takes part only in + and - with
        // an integer constant (either side for +).
        if (op == op_add && left_converted && !right_converted && right.kind == ck_integer) {
            do_padd(op_pointer_add, &left, &right, result, &status);
        } else if (op == op_add && right_converted && !left_converted && left.kind == ck_integer) {
            // The operands are exchanged, because do_padd expects the address first. For
            // subtraction there is no such case: an integer minus an address is not an address
            // with an offset.
            do_padd(op_pointer_add, &right, &left, result, &status);
        } else if (op == op_subtract && left_converted && !right_converted &&
                   right.kind == ck_integer) {
            do_padd(op_pointer_subtract, &left, &right, result, &status);
        } else if (op == op_bit_and && (gnu_c_mode || gnu_cplusplus_mode) &&
                   ((right.kind == ck_integer && !right_converted &&
                     right.variant.integer_value == 0) ||
                    (left.kind == ck_integer && !left_converted &&
                     left.variant.integer_value == 0))) {
            // Anything & 0 is 0, so the address need not be known. This is folded in GNU modes
            // only.
            set_integer_result(result, 0);
        } else {
            *not_folded = TRUE;
            return;
        }
    } else {
        switch (op) {
        case op_logical_and:
        case op_logical_or:
            fold_logical(op, &left, &right, result, &status);
            break;
        case op_pointer_add:
        case op_pointer_subtract:
        case op_subscript:
            // An integer is allowed on the left because a pointer may be made from one by a cast,
            // as in (char *)4 + 1.
            if (left.kind != ck_address && left.kind != ck_integer)
                internal_error("binary_operation: address constant +- non-integer");
            if (right.kind != ck_integer)
                internal_error("binary_operation: non-integer + address constant");
            do_padd(op, &left, &right, result, &status);
            break;
        case op_pointer_difference:
            do_pdiff(&left, &right, result, &status);
            break;
        case op_pointer_eq:
        case op_pointer_ne:
        case op_pointer_gt:
        case op_pointer_lt:
        case op_pointer_ge:
        case op_pointer_le:
        case op_pointer_min:
        case op_pointer_max:
            do_pcompare(op, &left, &right, result, &status);
            break;
        case op_ptr_to_member_eq:
        case op_ptr_to_member_ne: {
            a_boolean equal = ptr_to_member_constants_equal(&left, &right);
            set_truth_result(result, op == op_ptr_to_member_eq ? equal : !equal);
            break;
        }
        case op_float_add:
        case op_float_subtract:
        case op_float_multiply:
        case op_float_divide:
        case op_float_eq:
        case op_float_ne:
        case op_float_gt:
        case op_float_lt:
        case op_float_ge:
        case op_float_le:
        case op_float_min:
        case op_float_max:
        case op_complex_add:
        case op_complex_subtract:
        case op_complex_multiply:
        case op_complex_divide:
        case op_complex_eq:
        case op_complex_ne:
        case op_imaginary_multiply:
        case op_real_imaginary_divide:
        case op_real_plus_imaginary:
        case op_imaginary_plus_real:
        case op_real_minus_imaginary:
        case op_imaginary_minus_real:
            fold_float_binary(op, &left, &right, result, &status);
            break;
        default:
            // Addresses, strings and other kinds that meet an operator without a case above end
            // here, so fold_integer_binary can rely on two integer values.
            if (left.kind != ck_integer || right.kind != ck_integer) {
                *not_folded = TRUE;
                return;
            }
            fold_integer_binary(op, &left, &right, result, &status);
            break;
        }
    }
    // The routines above give up in this way without a message, for instance for addresses in
    // different objects. With a code set, finish_folding must run so that it is reported.
    if (status.not_folded && status.code == 0) {
        *not_folded = TRUE;
        return;
    }
    // The local copies are passed, not the caller's operands, whose storage may by now hold the
    // result. An error where no constant is required sets not_folded during this call.
    finish_folding(&status, position, constant_required, may_report, result, &left, &right);
    *not_folded = status.not_folded;
}
