/*
 * Folds floating constants by loading each front-end value into an SsValue, letting that class do
 * the arithmetic or conversion, and copying the outcome back. vyr_fp_to_ss_value is the way in and
 * Store the way out; both move the type pointer along with the raw bytes, because the bytes mean
 * nothing without it. Report turns the flags of the SsValue that did the work into the caller's
 * error and inexact results. Literals use their own range test, and the conversions to integers do
 * not report flags at all.
 */
#include "parser/vyr_fp.h"

#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "parser/MaxqFrontEndDescription.h"
#include "util/GeCheck.h"

#include <cstring>

namespace {

// Both memcpy directions move exactly this many bytes, so the payload must be at least as large as
// the record, or the copies would run past its end. Payload words beyond this size are not carried
// in the record.
constexpr size_t kRecordBytes = sizeof(an_internal_float_value::value);
static_assert(kRecordBytes <= sizeof(uint32_t) * kSsPayloadWords,
              "Too small an_internal_float_value struct");

// The scalar type of a floating kind.
//
// Stand-in until the Pa type layer and its scalar-type registry exist: the
// answer the MAXQ description registers, where float, double and long double
// are all the 32-bit format.
const SsAbstractType* FloatKindType(int float_kind) {
    // The kind only has to pass this check; it does not select the format. Kinds 0, 1 and 2 all
    // reach the same MaxqFloatType call.
    bool known = float_kind >= 0 && float_kind <= 2;
    GeCheck(known, "Didn't get a scalar float type from PACreate");
    return MaxqFloatType(9);
}

// Keeps the type pointer itself, so the type must live as long as the record. Flags are not
// stored: in a chain of folds, each step's flags have to be looked at before the next step starts
// from the record.
void Store(const SsValue& value, an_internal_float_value* result) {
    result->type = value.Type();
    std::memcpy(result->value, value.Payload(), kRecordBytes);
}

// Any of overflow, underflow, division by zero or invalid is an error.
void Report(const SsValue& value, a_boolean* error, a_boolean* inexact) {
    uint32_t flags = value.Flags();
    // Compares the whole flag word instead of masking it. Inexact alone gives error FALSE, while
    // overflow together with inexact gives TRUE for both results.
    if (error)
        *error = flags != 0 && flags != SsFlagInexact;
    if (inexact)
        *inexact = (flags & SsFlagInexact) != 0;
}

enum Arithmetic { Add, Subtract, Multiply, Divide };

void Compute(Arithmetic operation, const an_internal_float_value* left,
             const an_internal_float_value* right, an_internal_float_value* result,
             a_boolean* error, a_boolean* inexact) {
    // Both operands are copied before Store writes, so result may be the same record as left or
    // right.
    SsValue value = vyr_fp_to_ss_value(left);
    SsValue other = vyr_fp_to_ss_value(right);
    // The left operand is the accumulator, which matters for the two operations that do not
    // commute: 1 and 3 under Subtract give -2, not 2.
    switch (operation) {
    case Add:
        value.AddAssign(other);
        break;
    case Subtract:
        value.SubAssign(other);
        break;
    case Multiply:
        value.MulAssign(other);
        break;
    case Divide:
        value.DivAssign(other);
        break;
    }
    Store(value, result);
    Report(value, error, inexact);
}

void FromInteger(int float_kind, uint32_t low, uint32_t high, bool isSigned,
                 an_internal_float_value* result, a_boolean* error) {
    // This type is a local, so the integer value must not reach Store: the record would be left
    // pointing at a dead type. Only the value converted to the floating type is stored.
    SsIntegralType integer(64, isSigned);
    SsValue value = SsValue::FromInt64(&integer, low, high).ConvertTo(FloatKindType(float_kind));
    Store(value, result);
    // Rounding is not passed on. 16777217 needs 25 significant bits and the 32-bit format holds
    // 24, so the value changes while error stays FALSE.
    Report(value, error, nullptr);
}

void ToInteger(const an_internal_float_value* value, bool isSigned, uint32_t* low, uint32_t* high,
               a_boolean* error, a_boolean* inexact) {
    SsIntegralType integer(64, isSigned);
    // Giving the result its integral type first makes CastAssign convert to it. Word 0 is the low
    // half: 4294967296.0, which is 2^32, comes back as low 0 and high 1.
    SsValue result(&integer);
    result.CastAssign(vyr_fp_to_ss_value(value));
    *low = result.ToWord(0);
    *high = result.ToWord(1);
    if (error)
        *error = FALSE;
    if (inexact)
        *inexact = FALSE;
}

} // namespace

// Reads the format from the record's own type and not from a kind, so a record must have its type
// set before it is used as an operand.
SsValue vyr_fp_to_ss_value(const an_internal_float_value* value) {
    SsValue result(value->type);
    std::memcpy(result.Payload(), value->value, kRecordBytes);
    return result;
}

int vyr_fp_nan(int float_kind, an_internal_float_value* result) {
    Store(SsValue::FromText(FloatKindType(float_kind), "NaN"), result);
    return 1;
}

int vyr_fp_infinity(int float_kind, an_internal_float_value* result) {
    Store(SsValue::FromText(FloatKindType(float_kind), "+INF"), result);
    return 1;
}

void vyr_fp_convert(const an_internal_float_value* value, int source_kind, int target_kind,
                    an_internal_float_value* result, a_boolean* error, a_boolean* inexact) {
    // source_kind is used for this test alone. Equal kinds copy the record untouched, so even a
    // NaN keeps its exact bits. Different kinds go through the cast although FloatKindType gives
    // them one format.
    if (source_kind == target_kind) {
        *result = *value;
        if (error)
            *error = FALSE;
        if (inexact)
            *inexact = FALSE;
        return;
    }
    SsValue converted(FloatKindType(target_kind));
    converted.CastAssign(vyr_fp_to_ss_value(value));
    Store(converted, result);
    Report(converted, error, inexact);
}

void vyr_fp_from_text(int float_kind, const char* text, an_internal_float_value* result,
                      a_boolean* error) {
    vyr_fp_from_text_inexact(float_kind, text, result, error, nullptr);
}

void vyr_fp_from_text_inexact(int float_kind, const char* text, an_internal_float_value* result,
                              a_boolean* error, a_boolean* inexact) {
    SsValue value = SsValue::FromText(FloatKindType(float_kind), text);
    Store(value, result);
    Report(value, error, inexact);
}

namespace {

void convert_literal_text(int float_kind, const char* text, an_internal_float_value* result,
                          a_boolean* out_of_range, a_boolean* inexact) {
    SsValue value = SsValue::FromText(FloatKindType(float_kind), text);
    Store(value, result);
    // Narrower than the test in Report, since underflow alone is acceptable for a literal. In the
    // 32-bit format 1e-40 is below the smallest normal number, but is in range if it survives as a
    // denormal; 1e-50 becomes zero and is out of range, as is 1e39 by overflow. out_of_range is
    // written without a null test, so callers must supply it.
    uint32_t flags = value.Flags();
    *out_of_range = (flags & SsFlagOverflow) || ((flags & SsFlagUnderflow) && value.IsZero());
    if (inexact)
        *inexact = (flags & SsFlagInexact) != 0;
}

} // namespace

void convert_decimal_float(int float_kind, const char* text, an_internal_float_value* result,
                           a_boolean* out_of_range) {
    convert_literal_text(float_kind, text, result, out_of_range, nullptr);
}

void convert_hex_float(int float_kind, const char* text, an_internal_float_value* result,
                       a_boolean* out_of_range, a_boolean* inexact) {
    convert_literal_text(float_kind, text, result, out_of_range, inexact);
}

const char* vyr_fp_to_text(const an_internal_float_value* value, a_boolean* is_infinity,
                           a_boolean* is_minus_infinity, a_boolean* is_nan) {
    static char buffer[30];
    SsValue number = vyr_fp_to_ss_value(value);
    number.ToDecimalString(buffer, sizeof buffer);
    if (is_infinity)
        *is_infinity = number.IsInfinity();
    if (is_minus_infinity)
        *is_minus_infinity = number.IsMinusInfinity();
    if (is_nan)
        *is_nan = number.IsNaN();
    return buffer;
}

a_boolean vyr_fp_is_zero(const an_internal_float_value* value) {
    return vyr_fp_to_ss_value(value).IsZero();
}

void vyr_fp_add(const an_internal_float_value* left, const an_internal_float_value* right,
                an_internal_float_value* result, a_boolean* error, a_boolean* inexact) {
    Compute(Add, left, right, result, error, inexact);
}

void vyr_fp_subtract(const an_internal_float_value* left, const an_internal_float_value* right,
                     an_internal_float_value* result, a_boolean* error, a_boolean* inexact) {
    Compute(Subtract, left, right, result, error, inexact);
}

void vyr_fp_multiply(const an_internal_float_value* left, const an_internal_float_value* right,
                     an_internal_float_value* result, a_boolean* error, a_boolean* inexact) {
    Compute(Multiply, left, right, result, error, inexact);
}

void vyr_fp_divide(const an_internal_float_value* left, const an_internal_float_value* right,
                   an_internal_float_value* result, a_boolean* error, a_boolean* inexact) {
    Compute(Divide, left, right, result, error, inexact);
}

void vyr_fp_negate(const an_internal_float_value* value, an_internal_float_value* result,
                   a_boolean* error, a_boolean* inexact) {
    SsValue negated = vyr_fp_to_ss_value(value).Negate();
    Store(negated, result);
    Report(negated, error, inexact);
}

int vyr_fp_compare(const an_internal_float_value* left, const an_internal_float_value* right,
                   a_boolean* unordered) {
    SsValue a = vyr_fp_to_ss_value(left);
    SsValue b = vyr_fp_to_ss_value(right);
    // A return of 0 does not prove equality, because it also covers operands that are neither
    // greater nor less. Callers that may meet a NaN need this flag to tell the two apart.
    if (unordered)
        *unordered = a.IsNaN() || b.IsNaN();
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

a_boolean vyr_fp_identical(const an_internal_float_value* left,
                           const an_internal_float_value* right) {
    // Types are compared by address, so equal formats count as the same only when they share one
    // type object. Unlike a numeric comparison, a NaN is identical to another with the same bits.
    return left->type == right->type && std::memcmp(left->value, right->value, kRecordBytes) == 0;
}

unsigned vyr_fp_hash(const an_internal_float_value* value) {
    // Zeroed first, so bytes that ToBytes leaves alone add nothing. For 1.0 in the 32-bit format,
    // 3F800000, the sum is 63 + 128 = 191. The order of the bytes has no effect, so different
    // values can share a hash and a match still needs vyr_fp_identical.
    uint8_t bytes[32] = {};
    vyr_fp_to_ss_value(value).ToBytes(bytes);
    unsigned sum = 0;
    for (uint8_t byte : bytes)
        sum += byte;
    return sum;
}

void vyr_fp_from_int64(int float_kind, uint32_t low, uint32_t high, an_internal_float_value* result,
                       a_boolean* error) {
    FromInteger(float_kind, low, high, true, result, error);
}

void vyr_fp_from_uint64(int float_kind, uint32_t low, uint32_t high,
                        an_internal_float_value* result, a_boolean* error) {
    FromInteger(float_kind, low, high, false, result, error);
}

void vyr_fp_to_int64(const an_internal_float_value* value, uint32_t* low, uint32_t* high,
                     a_boolean* error, a_boolean* inexact) {
    ToInteger(value, true, low, high, error, inexact);
}

void vyr_fp_to_uint64(const an_internal_float_value* value, uint32_t* low, uint32_t* high,
                      a_boolean* error, a_boolean* inexact) {
    ToInteger(value, false, low, high, error, inexact);
}
