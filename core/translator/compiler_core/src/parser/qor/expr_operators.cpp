// The binary operators: arithmetic, shift and comparison operators, the
// bitwise, logical and conditional operators, and assignments, compound
// assignments and the comma operator.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Diagnostic numbers handed to error_at, warning_at and diag_at. Some conditions have a C code and
// a C++ code, as with expected_integral and expected_integral_or_enum, and integral_code and
// scalar_code choose between these by dialect. Use those helpers where the operand check serves
// both languages.
constexpr int msg_not_constant = 28;
constexpr int msg_expected_integral = 31;
constexpr int msg_expected_arithmetic = 32;
constexpr int msg_division_by_zero = 39;
constexpr int msg_expected_scalar = 41;
constexpr int msg_incompatible_operands = 42;
constexpr int msg_expected_colon = 53;
constexpr int msg_not_in_constant_expression = 57;
constexpr int msg_remainder_by_zero = 179;
constexpr int msg_modifiable_lvalue = 137;
constexpr int msg_pointless_unsigned_zero = 186;
constexpr int msg_unsigned_negative_constant = 514;
constexpr int msg_enum_not_allowed = 511;
constexpr int msg_assignment_type = 513;
constexpr int msg_expected_integral_or_enum = 847;
constexpr int msg_expected_arithmetic_or_enum = 848;
constexpr int msg_expected_scalar_or_enum = 849;
constexpr int msg_complete_object_pointer = 852;
constexpr int msg_nonintegral_template_argument = 873;
constexpr int msg_ambiguous_conditional_conversion = 979;
// The operator code of "?:".
constexpr int opname_conditional = 43;
constexpr int msg_pointer_subtraction_nonstandard = 993;
constexpr int msg_complex_not_allowed = 1044;
constexpr int msg_void_pointer_arithmetic = 1143;
// The tagged warnings are written as a base plus the tag number, so the source shows the tag a
// user sees: Pa084 is 1343 + 84 = 1427 and Pa089 is 1343 + 89 = 1432. A new one should keep this
// form.
constexpr int msg_pointless_range_comparison = 1343 + 84; // Pa084
constexpr int msg_mixed_enums = 1343 + 89;                // Pa089
// The Pm codes have their own base, 1433, which directly follows Pa089 at 1432. Pm027 is therefore
// 1433 + 27 = 1460. These go out through diag_at with es_discretionary_error, and each use in this
// file depends on a MISRA rule being enabled.
constexpr int msg_misra_primary = 1433 + 27;              // Pm027
constexpr int msg_misra_boolean_bitwise = 1433 + 30;      // Pm030
constexpr int msg_misra_signed_bitwise = 1433 + 31;       // Pm031
constexpr int msg_misra_shift_count = 1433 + 32;          // Pm032
constexpr int msg_misra_float_equality = 1433 + 46;       // Pm046
constexpr int msg_misra_empty_parens = 1433 + 76;         // Pm076
constexpr int msg_misra_pointer_arithmetic = 1433 + 88;   // Pm088

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Picks the message for an operand that must be integral. The C++ wording also mentions
// enumerations, which C++ treats as distinct from integer types.
int integral_code() {
    return in_cplusplus() ? msg_expected_integral_or_enum : msg_expected_integral;
}

int scalar_code() {
    return in_cplusplus() ? msg_expected_scalar_or_enum : msg_expected_scalar;
}

// FALSE while the scanner is inside an operand that is known not to be executed, for example the
// right side of "0 && x / 0". Warnings about run-time values are held back on this test, since the
// logical and conditional operators clear the flag around such operands.
a_boolean context_evaluated() {
    return expr_stack_top->evaluated != 0;
}

// The operator token as it was met.
struct an_operator_token {
    // A copy of the scanner's global token state. It has to be a copy because scanning the right
    // operand overwrites those globals, while the operator's kind and position are still needed
    // for diagnostics and for the finished node.
    a_token_kind kind;
    a_source_position position;
    uint32_t tsn;
};

// Saves the operator before get_token moves on, then leaves the scanner at the first token of the
// right operand. Anything that must look at curr_token or curr_token_pos as the operator has to
// run before this call.
an_operator_token take_operator_token() {
    an_operator_token token{curr_token, curr_token_pos, curr_token_tsn};
    get_token();
    return token;
}

const char* token_spelling(a_token_kind kind) {
    return token_names[kind];
}

a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

// Typedefs are skipped on the pointer and again on the pointed-to type, so a typedef of void or of
// a function type is recognised too. This selects the operands that GNU C arithmetic accepts with
// a warning instead of demanding a complete object type.
a_boolean is_void_or_function_pointer(a_type* type) {
    if (!is_pointer_type(type))
        return FALSE;
    a_type* pointed = skip(type_pointed_to(skip(type)));
    return pointed->kind == tk_void || pointed->kind == tk_routine;
}

// The result spans from start to end; the node gets the positions.
void finish_positions(an_operand* result, a_source_position start, a_source_position end,
                      a_source_position* operator_position) {
    // Besides the operand and its node, this updates the global expression start and end
    // positions, so the scan functions finish through it on success. The start and end are the
    // outer edges in source order, even where the node holds its operands the other way round.
    result->position = start;
    result->end_position = end;
    set_node_positions_from_operand(result, operator_position);
    expr_start_position = start;
    expr_end_position = end;
}

// Common exit for a failed operator. Positions are read from the operands before result is
// written, so they survive even when result is the same object as one of them. References
// collected for the given operands are cancelled because no node will use them. A null right means
// that there is just one operand to drop.
void make_error_result(an_operand* result, an_operand* left, an_operand* right) {
    a_source_position start = left->position;
    a_source_position end = right != nullptr ? right->end_position : left->end_position;
    cancel_operand_references(left);
    if (right != nullptr)
        cancel_operand_references(right);
    make_error_operand(result);
    result->value_kind = vk_rvalue;
    result->position = start;
    result->end_position = end;
}

// Offers an operator to C++ operator overloading; TRUE when it produced the
// result.
a_boolean offer_to_overloading(an_operator_token* token, an_operand* left, an_operand* right,
                               an_operand* result, a_boolean every_mode) {
    // In plain C the offer is refused straight away unless every_mode is set or only_c_mode is on.
    // The minimum and maximum operators pass TRUE for every_mode, so they are offered in all
    // modes.
    if (!(every_mode || in_cplusplus() || only_c_mode))
        return FALSE;
    // Overload resolution is skipped unless at least one operand needs it, so "1 + 2" goes
    // straight to the built-in rules. The operands must arrive here unconverted, because the
    // standard conversions would already have changed what resolution has to look at.
    if (!operand_needs_overload_check(left) &&
        (right == nullptr || !operand_needs_overload_check(right)))
        return FALSE;
    return check_for_operator_overloading(opname_kind_for_token[token->kind], left, right,
                                          &token->position, token->tsn, result);
}

a_boolean template_argument_check(an_operand* left, an_operand* right, an_operator_token* token,
                                  an_operand* result) {
    // Applies just inside a template argument list and reports FALSE elsewhere. TRUE means that
    // the check failed and result has been dealt with, so the caller must stop and not build the
    // operator.
    if (expr_stack_top->kind != esk_template_argument)
        return FALSE;
    a_boolean failed = FALSE;
    check_nonintegral_template_argument(left, right, &token->position, result, &failed);
    return failed;
}

// C++: a global operator&& or operator|| declared by the program turns off
// the compile-time short circuit.
a_boolean global_logical_operator_declared(a_boolean) {
    // Operator functions come with overload resolution.
    return FALSE;
}

// ---------------------------------------------------------------------------
// Enumerations mixed

a_type* enumeration_traced(a_type* type) {
    // Finds the enumeration behind a type: the type itself when it is an enumeration, or the one
    // its base_type links to when it is a plain integer type. The link is how a promoted or
    // combined value still remembers its enumeration. A null result means an ordinary integer or a
    // type that is not an integer.
    a_type* t = skip(type);
    if (t->kind != tk_integer)
        return nullptr;
    if (t->variant.integer.int_flags & itf_enum)
        return t;
    a_type* base = t->variant.integer.base_type;
    if (base != nullptr && is_enum_type(base))
        return skip(base);
    return nullptr;
}

} // namespace

// Warns when the two operands trace back to two different enumerations. An enumeration against a
// plain int gives null on one side and stays silent. Call it before convert_operands_to_type,
// since the operands are judged by the types they have now and the common type need not keep the
// enumeration.
void warn_if_mixed_enum_types(an_operand* left, an_operand* right, a_source_position* position) {
    if (is_error_operand(left) || is_error_operand(right))
        return;
    if (!is_integer_type(left->type) || !is_integer_type(right->type))
        return;
    a_type* e1 = enumeration_traced(left->type);
    a_type* e2 = enumeration_traced(right->type);
    if (e1 == nullptr || e2 == nullptr || same_type_entry(e1, e2) || identical_types(e1, e2))
        return;
    warning_at(msg_mixed_enums, position);
}

// ---------------------------------------------------------------------------
// Pointless comparisons

a_boolean constant_compare_operand(an_operand* left, an_operand* right,
                                   a_boolean* constant_is_right,
                                   a_boolean* non_constant_is_signed) {
    // Succeeds when exactly one operand is a constant and the other has an integer type, in code
    // that is evaluated. Two constants or two variables give FALSE. The output parameters are
    // written just before the TRUE return, so a caller must not read them after FALSE.
    if (!context_evaluated())
        return FALSE;
    a_boolean left_constant = left->kind == ok_constant;
    a_boolean right_constant = right->kind == ok_constant;
    if (left_constant == right_constant)
        return FALSE;
    an_operand* other = left_constant ? right : left;
    if (!is_integer_type(other->type))
        return FALSE;
    *constant_is_right = right_constant;
    *non_constant_is_signed = is_signed_integer_type(other->type);
    return TRUE;
}

a_boolean unsigned_compared_with_constant(an_operand* left, an_operand* right,
                                          a_boolean* constant_is_right) {
    // The signedness is read after the && has seen success, which is needed because
    // constant_compare_operand leaves it unset on failure. The initial FALSE alone would otherwise
    // look like an unsigned operand.
    a_boolean non_constant_signed = FALSE;
    return constant_compare_operand(left, right, constant_is_right, &non_constant_signed) &&
           !non_constant_signed;
}

a_boolean constant_operand_sign(a_boolean constant_is_right, an_operand* left, an_operand* right,
                                int* sign) {
    // Classifies the constant side as -1, 0 or 1. The stored value is an unsigned 64-bit number,
    // so the constant's own signedness decides how the top bit reads: all bits set is -1 for a
    // signed constant but 1 for an unsigned one. Floating and address constants give FALSE and
    // leave sign untouched.
    an_operand* constant_side = constant_is_right ? right : left;
    if (constant_side->kind != ok_constant || constant_side->variant.constant.kind != ck_integer)
        return FALSE;
    a_constant* constant = &constant_side->variant.constant;
    uint64_t value = constant->variant.integer_value;
    if (value == 0)
        *sign = 0;
    else if (is_signed_integer_constant(constant) && int64_t(value) < 0)
        *sign = -1;
    else
        *sign = 1;
    return TRUE;
}

// Computes the smallest and largest value an operand can have. An integer constant is its own
// minimum and maximum, so 200 gives 200..200. Otherwise the limits come from the integer kind of
// the type, so the caller must pass an operand of integer type.
void integer_operand_range(an_operand* operand, a_constant* min, a_constant* max) {
    if (operand->kind == ok_constant && operand->variant.constant.kind == ck_integer) {
        copy_constant(&operand->variant.constant, min);
        copy_constant(&operand->variant.constant, max);
        return;
    }
    a_type* type = skip(operand->type);
    an_integer_kind kind = type->variant.integer.int_kind;
    // A conversion from a narrower integer type keeps the narrower range.
    if (operand->kind == ok_expression) {
        // Looks through one cast. For a signed char converted to int, the kind becomes that of
        // signed char and the range is -128..127 instead of the whole of int, so "(int)sc > 200"
        // can be recognised as never true.
        an_expr_node* node = operand->variant.expr;
        if (node != nullptr && node->kind == enk_operation &&
            node->variant.operation.op == eok_cast && node->variant.operation.operands != nullptr) {
            a_type* from = skip(node->variant.operation.operands->type);
            if (from->kind == tk_integer &&
                (from->size < type->size ||
                 (from->size == type->size && from->alignment <= type->alignment))) {
                a_boolean from_signed = int_kind_is_signed[from->variant.integer.int_kind] != 0;
                a_boolean to_signed = int_kind_is_signed[kind] != 0;
                // A signed source going to an unsigned type is left out because negative values
                // wrap: -1 turned into a 32-bit unsigned is 4294967295, which lies far outside the
                // source range. In that case the full range of the target type is used.
                if (!(from_signed && !to_signed))
                    kind = from->variant.integer.int_kind;
            }
        }
    }
    make_int_kind_limit_constants(kind, min, max);
}

namespace {

// The unsigned-with-constant and out-of-range tests of relational and
// equality operators, before the operands are converted.
void check_pointless_comparison(a_token_kind token, an_operand* left, an_operand* right,
                                a_type* comparison_type, a_source_position* position) {
    // Reports at most one warning per comparison. The sign tests for unsigned operands come first
    // and return once they have warned, and the general range test handles what is left. It has to
    // see the operands before conversion: in "u < -1" the constant would turn into a large
    // unsigned value and the negative sign would be lost.
    if (is_error_operand(left) || is_error_operand(right))
        return;
    a_boolean constant_is_right = FALSE;
    a_boolean non_constant_signed = FALSE;
    if (!constant_compare_operand(left, right, &constant_is_right, &non_constant_signed))
        return;
    int sign = 0;
    a_boolean integer_constant = constant_operand_sign(constant_is_right, left, right, &sign);
    a_boolean equality = token == tok_eq || token == tok_ne;
    if (!non_constant_signed && integer_constant) {
        // An unsigned operand can never be negative, so every relational or equality test against
        // a negative constant is suspicious, whichever side the constant is on.
        if (sign < 0) {
            warning_at(msg_unsigned_negative_constant, position);
            return;
        }
        // Equality with zero is a meaningful test for an unsigned value and is left alone.
        // Relational tests count as pointless by side: "u >= 0" and "u < 0" with the constant on
        // the right, "0 <= u" and "0 > u" with it on the left. "u > 0" passes.
        if (sign == 0 && !equality) {
            // u >= 0, u < 0, 0 > u, 0 <= u are always true or always false.
            a_boolean pointless = constant_is_right ? (token == tok_ge || token == tok_lt)
                                                    : (token == tok_gt || token == tok_le);
            if (pointless) {
                warning_at(msg_pointless_unsigned_zero, position);
                return;
            }
        }
    }
    if (!integer_constant || !is_integer_type(comparison_type))
        return;
    // Each case compares the two extremes that give the operator its best chance. For "a < b"
    // these are the smallest a and the largest b: if left_min is already not below right_max, no
    // pair of values can satisfy it. With sc in -128..127, "sc > 200" compares 127 with 200 and
    // warns.
    a_constant left_min, left_max, right_min, right_max;
    integer_operand_range(left, &left_min, &left_max);
    integer_operand_range(right, &right_min, &right_max);
    a_boolean always_false = FALSE;
    switch (token) {
    case tok_lt:
        always_false = compare_integer_constants(&left_min, &right_max) >= 0;
        break;
    case tok_gt:
        always_false = compare_integer_constants(&left_max, &right_min) <= 0;
        break;
    case tok_le:
        always_false = compare_integer_constants(&left_min, &right_max) > 0;
        break;
    case tok_ge:
        always_false = compare_integer_constants(&left_max, &right_min) < 0;
        break;
    // Equality and inequality share this test. Disjoint ranges make "==" always false and "!="
    // always true, so for "!=" the flag means that the result is fixed, not that it is false.
    default:
        // The ranges do not overlap.
        always_false = compare_integer_constants(&left_min, &right_max) > 0 ||
                       compare_integer_constants(&left_max, &right_min) < 0;
        break;
    }
    if (always_false)
        warning_at(msg_pointless_range_comparison, position);
}

void check_misra_boolean_operand(an_operand* operand) {
    // Runs on operands that are still expressions, with rule 36 enabled. The callers invoke it
    // before converting the operand, while the expression it inspects is still in the form the
    // user wrote.
    if (misra_rule_enabled(36) && operand->kind == ok_expression &&
        operand_is_effectively_boolean(operand->variant.expr, &operand->position))
        diag_at(es_discretionary_error, msg_misra_boolean_bitwise, &operand->position);
}

// The shift-count diagnostic of a variable shifted by a constant count.
void check_shift_count_operand(an_operand* right, an_operand* left) {
    // Two constants are diagnosed by folding.
    a_boolean left_folds = left->kind == ok_constant && left->value_kind == vk_rvalue;
    // The count must be an integer constant and the shifted operand a variable of integer type in
    // evaluated code. A left constant that is still an lvalue does not count as folded, so it is
    // checked here. Fixed-point operands fall out through the integer type test.
    if (!context_evaluated() || right->kind != ok_constant ||
        right->variant.constant.kind != ck_integer || left_folds || is_error_operand(left) ||
        !is_integer_type(left->type))
        return;
    // check_shift_count reports through code, and zero means that the count is acceptable. With
    // rule 38 enabled the MISRA diagnostic replaces the ordinary warning, so one bad count is not
    // reported twice.
    int code = 0;
    check_shift_count(&right->variant.constant, left->type, &code);
    if (code == 0)
        return;
    if (misra_rule_enabled(38))
        diag_at(es_discretionary_error, msg_misra_shift_count, &right->position);
    else
        warning_at(code, &right->position);
}

// Pointer comparisons: both operands converted to the composite pointer type.
// Equality and the conditional operator (unordered) also take a pointer to an
// incomplete type (void among them) against an object pointer.
a_type* pointer_comparison_type(an_operand* left, an_operand* right, a_source_position* position,
                                a_boolean unordered = FALSE) {
    // Failure is turned into the error type, so callers have one thing to test and need no
    // separate flag. The unordered argument is passed on for equality, inequality and the
    // conditional operator, which do not rank addresses and so accept more pairings than "<" does.
    a_type* type = nullptr;
    if (!composite_pointer_type(left, right, position, FALSE, TRUE, TRUE, unordered, &type))
        return get_error_type();
    return type;
}

// The type of a comparison or logical result: bool in C++, int in C, and long in a preprocessor
// expression unless migration_mode is on. It concerns the result alone. The operands are still
// compared in their own common type.
a_type* comparison_result_type() {
    if (in_cplusplus())
        return get_bool_type();
    if (expr_stack_top->kind == esk_pp_expression && !migration_mode)
        return get_integer_type(ik_long);
    return get_integer_type(ik_int);
}

// A binary operator whose operands select a user-defined operator, or that
// stands in a template argument list, is finished there.
a_boolean taken_by_overloading(an_operator_token* token, an_operand* left, an_operand* right,
                               an_operand* result, a_source_position start, a_source_position end) {
    // Must run after the right operand is scanned and before any standard conversion, since both
    // checks need the original operands. TRUE means that result is final with its positions set,
    // whether an operator function was selected or the template argument check failed, and the
    // caller simply returns.
    if (!offer_to_overloading(token, left, right, result, FALSE) &&
        !template_argument_check(left, right, token, result))
        return FALSE;
    finish_positions(result, start, end, &token->position);
    return TRUE;
}

} // namespace

// ===========================================================================
// Arithmetic, shift and comparison operators
// ===========================================================================

void scan_multiplicative_operator(an_operand* left, an_operand* result) {
    // Handles "*", "/" and "%". The steps, shared by most binary operators here, are: take the
    // operator, scan the right operand, offer both to overloading, convert, check types, find the
    // common type, choose the operator, convert to that type and build the node. On a failed check
    // the result is an error operand, so the parser can carry on.
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_multiplicative, 0);
    a_source_position start = left->position;
    if (taken_by_overloading(&token, left, &right, result, start, right.end_position))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    a_boolean remainder = token.kind == tok_percent;
    // Both checks are stored before either is tested, so that "%" with two floating operands gets
    // a diagnostic for each of them. Joining the calls with && would hide the second one. The
    // remainder needs integral operands, while "*" and "/" take any arithmetic type.
    a_boolean ok_left = remainder ? check_integral_operand(left) : check_arithmetic_operand(left);
    a_boolean ok_right =
        remainder ? check_integral_operand(&right) : check_arithmetic_operand(&right);
    if (!ok_left || !ok_right) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* type = nullptr;
    an_expr_operator_kind op = eok_error;
    // An imaginary operand has operators and result types of its own.
    if (imaginary_operation(token_spelling(token.kind), left, &right, &type, &op)) {
        binary_operation_on_operands(op, left, &right, type, result, &token.position);
        finish_positions(result, start, right.end_position, &token.position);
        return;
    }
    // The operator code depends on the common type, so the type is worked out first: for int and
    // double it is double, and the code is chosen for double. The enumeration warning sits before
    // the conversion because it reads the operand types as they still are.
    type = usual_arithmetic_conversion_type_of_operands(left, &right);
    op = which_binary_operator(token_spelling(token.kind), type);
    warn_if_mixed_enum_types(left, &right, &token.position);
    convert_operands_to_type(type, left, &right);
    // A zero divisor is reported for a variable dividend in evaluated code, so "x / 0" warns while
    // "0 && x / 0" does not. The warning points at the divisor, not at the operator. A constant
    // dividend is left out here.
    if (token.kind != tok_star && context_evaluated() && left->kind != ok_constant &&
        operand_is_zero_constant(&right))
        warning_at(remainder ? msg_remainder_by_zero : msg_division_by_zero, &right.position);
    a_source_position end = right.end_position;
    binary_operation_on_operands(op, left, &right, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

// Sorts the operand types into the forms of "+" and "-": pointer with integer, integer plus
// pointer, pointer minus pointer, and plain arithmetic. The start and end positions are taken
// before any conversion and used for every form.
void scan_additive_operator(an_operand* left, an_operand* result) {
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_additive, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (taken_by_overloading(&token, left, &right, result, start, end))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    a_boolean plus = token.kind == tok_plus;
    // The pointer operand of pointer arithmetic must point to a complete
    // object (GNU C: void and functions step by one byte).
    auto check_arith_pointer = [&](an_operand* pointer) {
        if (gnu_c_mode && !in_cplusplus() && is_void_or_function_pointer(pointer->type)) {
            warning_at(msg_void_pointer_arithmetic, &pointer->position);
            return TRUE;
        }
        return check_object_pointer_operand(pointer, msg_complete_object_pointer);
    };
    a_type* type = nullptr;
    an_expr_operator_kind op = eok_error;
    // The operands in the order in which the node will hold them. They differ from the source
    // order in the form "1 + p", where they are exchanged. Diagnostics and positions continue to
    // use left and right.
    an_operand* first = left;
    an_operand* second = &right;
    // Rejects a left operand that is neither arithmetic nor a pointer, so the branches below can
    // rely on it being one of the two. The right operand is checked inside the branches because
    // what it may be depends on the left one.
    if (!is_arithmetic_type(left->type) && !check_pointer_operand(left, scalar_code())) {
        make_error_result(result, left, &right);
        return;
    }
    // The result has the pointer's own type, and the integer is passed on as it is. The usual
    // arithmetic conversions are not applied, since there is no common type for a pointer and an
    // integer.
    if (is_pointer_type(left->type) && is_integral_type(right.type)) {
        if (!check_arith_pointer(left)) {
            make_error_result(result, left, &right);
            return;
        }
        type = left->type;
        op = plus ? eok_pointer_add : eok_pointer_subtract;
    } else if (plus && is_integral_type(left->type) && is_pointer_type(right.type)) {
        if (!check_arith_pointer(&right)) {
            make_error_result(result, left, &right);
            return;
        }
        // The IL always holds pointer plus integer.
        type = right.type;
        op = eok_pointer_add;
        first = &right;
        second = left;
    } else if (!plus && is_pointer_type(left->type) && is_pointer_type(right.type)) {
        // Pointer difference. When the pointed-to types are not compatible, a composite pointer
        // type must at least exist, otherwise the subtraction is an error. If it does exist, the
        // subtraction is accepted with a warning about nonstandard use.
        a_type* left_pointed = type_pointed_to(skip(left->type));
        a_type* right_pointed = type_pointed_to(skip(right.type));
        a_boolean differ = !f_types_are_compatible(left_pointed, right_pointed, 3);
        if (differ && is_error_type(pointer_comparison_type(left, &right, &token.position))) {
            make_error_result(result, left, &right);
            return;
        }
        if (gnu_c_mode && !in_cplusplus() && is_void_or_function_pointer(left->type) &&
            is_void_or_function_pointer(right.type)) {
            warning_at(msg_void_pointer_arithmetic, &token.position);
        } else if (!check_object_pointer_operand(left, msg_complete_object_pointer) ||
                   !check_object_pointer_operand(&right, msg_complete_object_pointer)) {
            make_error_result(result, left, &right);
            return;
        }
        // Placed after the checks of the pointed-to objects, so a subtraction that is rejected
        // gets its error and not this warning as well.
        if (differ)
            warning_at_type2(msg_pointer_subtraction_nonstandard, &token.position, left->type,
                             right.type);
        // The result is an integer index type, not a pointer. Two pointers may have index types of
        // different sizes, so the type is derived from both. This form builds its node here and
        // returns, because the shared ending takes the operator and operands of the other forms.
        type = vyr_larger_index_type(left->type, right.type);
        op = 76;
        binary_operation_on_operands(op, left, &right, type, result, &token.position);
        finish_positions(result, start, end, &token.position);
        return;
    } else if (is_pointer_type(left->type)) {
        // A pointer on the left with a right operand that fits none of the forms above, for
        // example "p + 1.5" or "p + q". The right operand is the one reported, as the pointer on
        // the left is acceptable.
        error_and_set_operand_to_error(integral_code(), &right);
        make_error_result(result, left, &right);
        return;
    } else {
        // Pure arithmetic. A pointer on the right also arrives here when the left side cannot go
        // with it, as in "1 - p" or "1.5 + p", and this check turns it into an error.
        if (!check_arithmetic_operand(&right)) {
            make_error_result(result, left, &right);
            return;
        }
        if (!imaginary_operation(token_spelling(token.kind), left, &right, &type, &op)) {
            type = usual_arithmetic_conversion_type_of_operands(left, &right);
            op = which_binary_operator(token_spelling(token.kind), type);
            warn_if_mixed_enum_types(left, &right, &token.position);
            convert_operands_to_type(type, left, &right);
        }
    }
    binary_operation_on_operands(op, first, second, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

// Unlike the other arithmetic operators, a shift has no common type. Each operand is promoted by
// itself and the result has the promoted left type, so "1 << 2L" is an int. For the same reason
// there is no warning about mixed enumerations.
void scan_shift_operator(an_operand* left, an_operand* result) {
    check_misra_boolean_operand(left);
    // Read before promotion on purpose. An unsigned char becomes a signed int when promoted, and
    // the later MISRA test would then treat an unsigned operand as signed.
    a_boolean left_unsigned = operand_is_unsigned_in_effect(left);
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_shift, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (taken_by_overloading(&token, left, &right, result, start, end))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    a_boolean ok_left = check_integral_or_fixed_operand(left);
    a_boolean ok_right = check_integral_operand(&right);
    if (!ok_left || !ok_right) {
        make_error_result(result, left, &right);
        return;
    }
    promote_operand(left);
    promote_operand(&right);
    a_type* type = left->type;
    // Placed after promotion, so the count is measured against the type the shift is done in.
    // Shifting a char by 10 is judged against int, not against the width of char.
    check_shift_count_operand(&right, left);
    if (misra_rule_enabled(37) && !left_unsigned && is_signed_integer_type(type))
        diag_at(es_discretionary_error, msg_misra_signed_bitwise, &token.position);
    an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
    binary_operation_on_operands(op, left, &right, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

namespace {

// Relational and the GNU minimum and maximum: pointers, or arithmetic
// operands with the usual arithmetic conversions.
a_boolean prepare_ordered_comparison(an_operand* left, an_operand* right, int left_code,
                                     a_source_position* position, a_type** type) {
    // Finds the type in which two operands are ordered. On FALSE the callers turn everything into
    // an error result and must not use type, which can be unset or the error type. A right operand
    // that is a pointer is accepted here even with an arithmetic left one, and the composite type
    // decides whether that pair is allowed.
    if (!is_arithmetic_type(left->type) && !check_pointer_operand(left, left_code))
        return FALSE;
    // Complex and imaginary values count as arithmetic but have no order, so they are refused
    // before the usual conversions would accept them. Equality does not come through here and may
    // compare them.
    for (an_operand* operand : {left, right}) {
        if (is_complex_or_imaginary_type(operand->type)) {
            error_and_set_operand_to_error(msg_complex_not_allowed, operand);
            return FALSE;
        }
    }
    if (is_pointer_type(left->type) || is_pointer_type(right->type)) {
        *type = pointer_comparison_type(left, right, position);
        return !is_error_type(*type);
    }
    if (!check_arithmetic_operand(right))
        return FALSE;
    *type = usual_arithmetic_conversion_type_of_operands(left, right);
    return TRUE;
}

} // namespace

void scan_relational_operator(an_operand* left, an_operand* result) {
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_relational, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (taken_by_overloading(&token, left, &right, result, start, end))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* type = nullptr;
    if (!prepare_ordered_comparison(left, &right, scalar_code(), &token.position, &type)) {
        make_error_result(result, left, &right);
        return;
    }
    // The range test is about integers, so pointer comparisons skip it. It must stand before the
    // conversion below, which could turn a negative constant into a large unsigned one. The node
    // is then given the comparison result type, while the operands hold the common type.
    if (!is_pointer_type(type))
        check_pointless_comparison(token.kind, left, &right, type, &token.position);
    an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
    warn_if_mixed_enum_types(left, &right, &token.position);
    convert_operands_to_type(type, left, &right);
    binary_operation_on_operands(op, left, &right, comparison_result_type(), result,
                                 &token.position);
    finish_positions(result, start, end, &token.position);
}

void scan_equality_operator(an_operand* left, an_operand* result) {
    // A function named without being called, as in "f == 0", often lacks its parentheses. It is
    // recognised as a constant address of a routine at offset 0. The left operand is examined
    // before the operator is taken and the right one as soon as it is scanned, both ahead of the
    // standard conversions.
    a_boolean misra_85 = misra_rule_enabled(85);
    auto check_designator = [&](an_operand* operand) {
        if (misra_85 && operand->kind == ok_constant &&
            operand->variant.constant.kind == ck_address &&
            operand->variant.constant.variant.address.kind == abk_routine &&
            operand->variant.constant.variant.address.offset == 0)
            diag_at(es_discretionary_error, msg_misra_empty_parens, &operand->position);
    };
    check_designator(left);
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_equality, 0);
    check_designator(&right);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (taken_by_overloading(&token, left, &right, result, start, end))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* type = nullptr;
    // Equality accepts pointers to members, which have no order and are thus refused by the
    // relational operators. The left operand is tested here and the right one in the branch that
    // matches the pair.
    if (!is_arithmetic_type(left->type) && !is_ptr_to_member_type(left->type) &&
        !check_pointer_operand(left, scalar_code())) {
        make_error_result(result, left, &right);
        return;
    }
    // Every branch reports failure by setting the error type, so one test after the chain covers
    // them all. A pointer on either side is enough, which lets "p == 0" and "0 == p" take the same
    // path.
    if (is_pointer_type(left->type) || is_pointer_type(right.type)) {
        type = pointer_comparison_type(left, &right, &token.position, TRUE);
    } else if (is_ptr_to_member_type(left->type) || is_ptr_to_member_type(right.type)) {
        if (!ptr_to_member_composite(left, &right, &token.position, &type))
            type = get_error_type();
    } else if (check_arithmetic_operand(&right)) {
        type = usual_arithmetic_conversion_type_of_operands(left, &right);
    } else {
        type = get_error_type();
    }
    if (is_error_type(type)) {
        make_error_result(result, left, &right);
        return;
    }
    // Rule 50 concerns exact comparison of floating values. A zero constant on either side is
    // exempt, so comparing x with 1.5 is reported and comparing it with 0 is not.
    if (misra_rule_enabled(50) && is_floating_type(type) && !operand_is_zero_constant(left) &&
        !operand_is_zero_constant(&right))
        diag_at(es_discretionary_error, msg_misra_float_equality, &token.position);
    if (is_arithmetic_type(type))
        check_pointless_comparison(token.kind, left, &right, type, &token.position);
    an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
    warn_if_mixed_enum_types(left, &right, &token.position);
    convert_operands_to_type(type, left, &right);
    binary_operation_on_operands(op, left, &right, comparison_result_type(), result,
                                 &token.position);
    finish_positions(result, start, end, &token.position);
}

// Two lvalues of identical non-array type give an lvalue, so the selected object itself can be
// used further. All other operands go through the usual conversions and give a value. Overloading
// is offered in every mode here.
void scan_min_max_operator(an_operand* left, an_operand* result) {
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_min_max, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (offer_to_overloading(&token, left, &right, result, TRUE)) {
        finish_positions(result, start, end, &token.position);
        return;
    }
    a_boolean lvalues = left->value_kind == vk_lvalue && right.value_kind == vk_lvalue &&
                        identical_types(left->type, right.type) && !is_array_type(left->type);
    if (lvalues) {
        // Both kept as lvalues: a selection of the two addresses.
        apply_standard_operand_conversions(left, asoc_no_lvalue_to_rvalue);
        apply_standard_operand_conversions(&right, asoc_no_lvalue_to_rvalue);
        if (is_error_operand(left) || is_error_operand(&right)) {
            make_error_result(result, left, &right);
            return;
        }
        a_type* type = left->type;
        an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
        // The lists are saved before the node is built and are joined again by hand afterwards,
        // because the result may designate either object and later uses must reach the references
        // of both.
        a_ref_entry* left_references = left->references;
        a_ref_entry* right_references = right.references;
        // The node works on addresses: its type is a pointer to the operand type, and
        // enf_yields_address marks that it produces one. The operand wrapped around it is then set
        // back to the object type as an lvalue. These settings belong together.
        make_binary_operation_operand(left, &right, op, make_pointer_type(type), result);
        if (result->kind == ok_expression)
            result->variant.expr->flags |= enf_yields_address;
        result->type = type;
        result->value_kind = vk_lvalue;
        // The reference lists joined, the left one first.
        if (left_references != nullptr) {
            // Walks to the end of the left list and hangs the right list there, which also works
            // when the right list is empty. An empty left list is handled apart because it has no
            // tail to extend.
            a_ref_entry* tail = left_references;
            while (tail->next_in_operand != nullptr)
                tail = tail->next_in_operand;
            tail->next_in_operand = right_references;
            result->references = left_references;
        } else {
            result->references = right_references;
        }
        finish_positions(result, start, end, &token.position);
        return;
    }
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* type = nullptr;
    if (!prepare_ordered_comparison(left, &right, msg_expected_scalar_or_enum, &token.position,
                                    &type)) {
        make_error_result(result, left, &right);
        return;
    }
    a_boolean constant_is_right = FALSE;
    int sign = 0;
    // With an unsigned operand a zero constant makes the choice pointless: the minimum of u and 0
    // is always 0 and the maximum is always u. A negative constant gets its own warning. The sign
    // test is reached after the first call has set constant_is_right.
    if (unsigned_compared_with_constant(left, &right, &constant_is_right) &&
        constant_operand_sign(constant_is_right, left, &right, &sign)) {
        if (sign < 0)
            warning_at(msg_unsigned_negative_constant, &token.position);
        else if (sign == 0)
            warning_at(msg_pointless_unsigned_zero, &token.position);
    }
    an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
    convert_operands_to_type(type, left, &right);
    binary_operation_on_operands(op, left, &right, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

// ===========================================================================
// Bitwise, logical and conditional operators
// ===========================================================================

void scan_bit_operator(an_operand* result, an_operand* left) {
    // The result comes first in this parameter list, unlike in most of the scan functions. Both
    // parameters are an_operand pointers, so the compiler does not notice if a caller swaps them.
    // The current token selects the precedence level for the right operand and must be "&", "^" or
    // "|".
    int level = 0;
    switch (curr_token) {
    case tok_and:
        level = prec_bit_and;
        break;
    case tok_xor:
        level = prec_bit_xor;
        break;
    case tok_or:
        level = prec_bit_or;
        break;
    default:
        internal_error("scan_bit_operator: bad operator");
    }
    check_misra_boolean_operand(left);
    a_boolean left_unsigned = operand_is_unsigned_in_effect(left);
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, level, 0);
    check_misra_boolean_operand(&right);
    // Both facts about unsignedness are collected before conversion. For two unsigned char
    // operands the common type is int, yet neither was signed as written, so the test of rule 37
    // below stays silent. It reports when at least one operand was not unsigned and the common
    // type is signed.
    a_boolean right_unsigned = operand_is_unsigned_in_effect(&right);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (taken_by_overloading(&token, left, &right, result, start, end))
        return;
    apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    a_boolean ok_left = check_integral_operand(left);
    a_boolean ok_right = check_integral_operand(&right);
    if (!ok_left || !ok_right) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* type = usual_arithmetic_conversion_type_of_operands(left, &right);
    if (misra_rule_enabled(37) && (!left_unsigned || !right_unsigned) &&
        is_signed_integer_type(type))
        diag_at(es_discretionary_error, msg_misra_signed_bitwise, &token.position);
    an_expr_operator_kind op = which_binary_operator(token_spelling(token.kind), type);
    warn_if_mixed_enum_types(left, &right, &token.position);
    convert_operands_to_type(type, left, &right);
    binary_operation_on_operands(op, left, &right, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

namespace {

a_boolean is_class_or_target_operand(an_operand* operand) {
    return (in_cplusplus() && is_class_kind_type(skip(operand->type))) ||
           (only_c_mode && vyr_names_target_type(operand->type));
}

// The scalar check of the operands of logical operators.
a_boolean check_logical_operand(an_operand* operand) {
    return validate_boolean_controlling_expr(operand, TRUE);
}

} // namespace

// Handles "&&" and "||". A constant left operand can settle the result while the right operand is
// still to be parsed, so the left one is converted early and the evaluation flags of the current
// expression entry are changed around the right operand. These flags must be restored on every
// path, which is done straight after the scan.
void scan_logical_operator(an_operand* left, an_operand* result) {
    a_boolean is_and = curr_token == tok_and_and;
    if (!is_and && curr_token != tok_or_or)
        internal_error("scan_logical_operator: bad operator");
    an_expr_stack_entry* entry = expr_stack_top;
    uint8_t saved_evaluated = entry->evaluated;
    uint8_t saved_conditionally_evaluated = entry->conditionally_evaluated;
    int level = is_and ? prec_logical_and : prec_logical_or;
    // There is a sequence point after the left operand. Its references and modifications are
    // settled now, so they are not mistaken for conflicts with the right operand: "i++ && i" is
    // well defined.
    flush_pending_references(left->references, nullptr);
    record_modifications(left);
    // Rule 34 wants operands of logical operators to be primary expressions. A chain of the same
    // operator is allowed, so "a && b && c" passes, while "a == b && c" is reported because its
    // left operand is an operation without parentheses.
    if (misra_rule_enabled(34) && left->kind == ok_expression) {
        an_expr_node* node = left->variant.expr;
        an_expr_operator_kind same = is_and ? 125 : 126;
        if (node->kind == enk_operation && !(node->flags & enf_parenthesized) &&
            node->variant.operation.op != same)
            diag_at(es_discretionary_error, msg_misra_primary, &left->position);
    }
    check_misra_logical_operand(left, is_and ? 125 : 126, FALSE);
    an_operator_token token = take_operator_token();

    // Short circuit at compile time: a constant left operand decides.
    a_boolean left_converted = FALSE;
    a_boolean decided = FALSE;
    a_boolean decided_value = FALSE;
    // A class operand is left unconverted, because a user-defined operator may be chosen for it
    // and such an operator evaluates both sides. Converting it here would also hide its type from
    // the overload check further down.
    if (entry->evaluated && !(in_cplusplus() && global_logical_operator_declared(is_and)) &&
        !is_class_or_target_operand(left)) {
        apply_standard_operand_conversions(left, 0);
        left_converted = TRUE;
        // The value must be known now, not merely constant. A false left side settles "&&" as 0,
        // and a true left side settles "||" as 1. In the other two combinations the right operand
        // determines the result and decided stays FALSE.
        if (left->kind == ok_constant && left->type != nullptr &&
            (is_arithmetic_type(left->type) || is_pointer_type(left->type)) &&
            constant_is_known_value(&left->variant.constant)) {
            a_boolean left_false = is_false_constant(&left->variant.constant);
            if (is_and && left_false) {
                decided = TRUE;
                decided_value = FALSE;
            } else if (!is_and && !left_false) {
                decided = TRUE;
                decided_value = TRUE;
            }
        }
    }
    // In "0 && x / 0" the right operand is still parsed and type-checked, but warnings that depend
    // on evaluation are silenced. conditionally_evaluated is set in every case, as the right side
    // is not certain to run.
    if (decided)
        entry->evaluated = 0;
    entry->conditionally_evaluated = 1;
    an_operand right;
    scan_expr_full(&right, nullptr, level, 0);
    entry->evaluated = saved_evaluated;
    entry->conditionally_evaluated = saved_conditionally_evaluated;
    check_misra_logical_operand(&right, is_and ? 125 : 126, TRUE);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (in_cplusplus() && offer_to_overloading(&token, left, &right, result, FALSE)) {
        finish_positions(result, start, end, &token.position);
        return;
    }
    if (template_argument_check(left, &right, &token, result)) {
        finish_positions(result, start, end, &token.position);
        return;
    }
    // The left operand may already have been converted for the short circuit test, and it must not
    // go through the standard conversions twice.
    if (!left_converted)
        apply_standard_operand_conversions(left, 0);
    apply_standard_operand_conversions(&right, 0);
    a_boolean ok_left = check_logical_operand(left);
    a_boolean ok_right = check_logical_operand(&right);
    a_type* type = comparison_result_type();
    // Folds "0 && x" to a constant although x is not one. This happens in expressions that must be
    // constant, and if an object lifetime is active, it must have gained no destructions since the
    // expression began, as dropping the operand would lose them. Elsewhere the full operation node
    // is built, and two constants also go on to the normal path.
    if (decided && right.kind != ok_constant &&
        (entry->kind <= esk_constant ||
         (entry->constant_required &&
          (curr_object_lifetime == nullptr ||
           curr_object_lifetime->destructions == entry->lifetime_list_at_start)))) {
        discard_operand(&right);
        a_constant value;
        // The value is made as an int and then changed to the result type, which is bool in C++
        // and can be long in the preprocessor. The cf2_short_circuit flag records that a right
        // operand was dropped to get this constant.
        set_integer_constant(&value, decided_value ? 1 : 0, 0, ik_int);
        a_boolean not_folded = FALSE;
        type_change_constant(&value, type, FALSE, FALSE, FALSE, FALSE, FALSE, &not_folded, nullptr);
        value.flags2 |= cf2_short_circuit;
        make_constant_operand(&value, result);
        finish_positions(result, start, end, &token.position);
        return;
    }
    if (!ok_left || !ok_right) {
        make_error_result(result, left, &right);
        return;
    }
    binary_operation_on_operands(is_and ? 125 : 126, left, &right, type, result, &token.position);
    finish_positions(result, start, end, &token.position);
}

// In C, both arms of "c ? red : green" yield an integer type and the enumeration would be
// forgotten. When the arms trace to the same enumeration, the returned type is linked to it
// through base_type, which is where enumeration_traced looks, so a later mix with another
// enumeration is still noticed. C++ keeps its result type unchanged.
a_type* keep_enum_in_result_type(a_type* second_type, a_type* result_type, a_type* third_type) {
    if (in_cplusplus())
        return result_type;
    a_type* e2 = enumeration_traced(second_type);
    a_type* e3 = enumeration_traced(third_type);
    if (e2 == nullptr || e3 == nullptr || !same_type_entry(e2, e3))
        return result_type;
    a_type* result = skip(result_type);
    if (result->kind != tk_integer)
        internal_error("keep_enum_in_result_type: bad result type for enums");
    // Reuses the promoted type of the enumeration when it has the right integer kind and already
    // carries the link, which saves allocating a new type.
    a_type* promoted = skip(type_after_integral_promotion(e2));
    if (promoted->kind == tk_integer &&
        promoted->variant.integer.int_kind == result->variant.integer.int_kind &&
        (promoted->variant.integer.base_type == e2 || same_type_entry(promoted, e2)))
        return promoted;
    // The link goes on a fresh copy. Setting base_type on the result type itself would change a
    // type that other expressions may share, and ordinary integers would then appear to come from
    // this enumeration.
    a_type* linked = alloc_type(tk_integer);
    copy_type_into(result, linked);
    linked->variant.integer.base_type = e2;
    return linked;
}

a_boolean types_are_compatible_for_conditional(an_operand* left, an_operand* right) {
    return same_type_entry(skip(left->type), skip(right->type)) ||
           f_types_are_compatible(left->type, right->type, 9);
}

// The question is asked through pointers: if a pointer to one type converts to a pointer to the
// other, in either direction, the two objects can be reached through one lvalue type. For int and
// const int, "int *" converts to "const int *", so the answer is yes although the reverse fails.
a_boolean lvalue_types_allow_lvalue_result(a_type* type1, a_type* type2) {
    a_conversion_description info;
    a_type* p1 = make_pointer_type(type1);
    a_type* p2 = make_pointer_type(type2);
    return standard_conversion_sequence(p1, FALSE, FALSE, nullptr, p2, FALSE, strict_mode, 0,
                                        &info) ||
           standard_conversion_sequence(p2, FALSE, FALSE, nullptr, p1, FALSE, strict_mode, 0,
                                        &info);
}

namespace {

a_boolean is_throw_operand(an_operand* operand) {
    return operand->kind == ok_expression && operand->variant.expr != nullptr &&
           operand->variant.expr->kind == enk_throw;
}

// The composite of two pointer operands of a conditional: the pointed-to
// type composed when compatible, with the qualifiers of both sides.
a_type* conditional_pointer_type(an_operand* second, an_operand* third,
                                 a_source_position* position) {
    // A null pointer constant on one side has no pointed-to type to merge, so the composite is
    // returned as it is. The remaining steps need pointers on both sides.
    a_type* composite = pointer_comparison_type(second, third, position, TRUE);
    if (is_error_type(composite))
        return composite;
    if (!is_pointer_type(second->type) || !is_pointer_type(third->type))
        return composite;
    a_type* p2 = type_pointed_to(skip(second->type));
    a_type* p3 = type_pointed_to(skip(third->type));
    a_type* pointed = type_pointed_to(skip(composite));
    // For compatible types the composite carries what both sides know: for pointers to int[] and
    // int[3] it is a pointer to int[3].
    if (same_type_entry(skip(p2), skip(p3)) || f_types_are_compatible(p2, p3, 1))
        pointed = composite_type(p2, p3);
    // const and volatile are removed from the composite's qualifiers and then added again from
    // both operands, so "const int *" with "volatile int *" gives "const volatile int *". The
    // other qualifiers are taken over from the composite type alone.
    a_type_qualifier_set qualifiers =
        accumulated_type_qualifiers(type_pointed_to(skip(composite)), FALSE) &
        ~a_type_qualifier_set(tq_const | tq_volatile);
    qualifiers |=
        (accumulated_type_qualifiers(p2, FALSE) | accumulated_type_qualifiers(p3, FALSE)) &
        (tq_const | tq_volatile);
    return make_pointer_type(make_qualified_type(unqualified_type(pointed), qualifiers));
}

} // namespace

// Handles "a ? b : c" and the GNU form "a ?: c". After the condition, each arm is scanned with its
// own evaluation flags. Then come dependent templates, the C++ class conversions, the lvalue
// decision, the standard conversions, the result type and the node. The order matters, because
// each step relies on the operand types left by the one before it.
void scan_conditional_operator(an_operand* condition, an_operand* result) {
    an_expr_stack_entry* entry = expr_stack_top;
    if (misra_rule_enabled(85) && condition->kind == ok_constant &&
        condition->variant.constant.kind == ck_address &&
        condition->variant.constant.variant.address.kind == abk_routine &&
        condition->variant.constant.variant.address.offset == 0)
        diag_at(es_discretionary_error, msg_misra_empty_parens, &condition->position);
    a_source_position question_position = curr_token_pos;
    get_token();
    // In GNU C a ":" directly after "?" means that the middle operand is omitted and the condition
    // also serves as the value. In that form second is never scanned, so code below must use
    // second_operand, which then points to the condition, and pass a null pointer where a separate
    // operand is expected.
    a_boolean gnu_form = gnu_c_mode && !in_cplusplus() && curr_token == tok_colon;
    convert_boolean_condition(condition, gnu_form);
    // The condition is complete before either arm starts, so its references and modifications are
    // settled here, just as for the left side of a logical operator.
    flush_pending_references(condition->references, nullptr);
    record_modifications(condition);
    a_boolean known = condition->kind == ok_constant &&
                      condition->variant.constant.kind != ck_template_param &&
                      constant_is_known_value(&condition->variant.constant);
    // A known condition selects one arm and leaves the other unevaluated: for "1 ? 2 : x / 0" the
    // third operand is parsed with evaluated cleared and gives no division warning. With an
    // unknown condition both arms inherit the outer state.
    a_boolean condition_true = known && !is_false_constant(&condition->variant.constant);
    uint8_t saved_evaluated = entry->evaluated;
    uint8_t saved_conditionally_evaluated = entry->conditionally_evaluated;
    an_operand second;
    a_boolean second_evaluated = saved_evaluated && (!known || condition_true);
    a_boolean third_evaluated = saved_evaluated && (!known || !condition_true);
    if (!gnu_form) {
        entry->evaluated = second_evaluated;
        entry->conditionally_evaluated = 1;
        // The middle operand is enclosed by "?" and ":" much as by parentheses, so a full
        // expression, including a comma, may stand there. The colon is registered as a stop token
        // for the time of the scan, and depth and stop token have to be undone in balance before
        // the colon is expected.
        ++entry->paren_depth;
        add_stop_token(tok_colon);
        scan_expr_full(&second, nullptr, 0, 0);
        remove_stop_token(tok_colon);
        --entry->paren_depth;
        entry->evaluated = saved_evaluated;
        entry->conditionally_evaluated = saved_conditionally_evaluated;
    }
    a_source_position start = condition->position;
    if (!expect_token(tok_colon, msg_expected_colon)) {
        make_error_result(result, condition, gnu_form ? nullptr : &second);
        return;
    }
    entry->evaluated = third_evaluated;
    entry->conditionally_evaluated = 1;
    an_operand third;
    // The grammars differ here. C++ allows an assignment as the last operand, so "c ? a : b = 1"
    // means "c ? a : (b = 1)", whereas the C grammar ends the operand at the conditional level.
    scan_expr_full(&third, nullptr, in_cplusplus() ? prec_assignment : prec_conditional, 0);
    entry->evaluated = saved_evaluated;
    entry->conditionally_evaluated = saved_conditionally_evaluated;
    a_source_position end = third.end_position;
    an_operand* second_operand = gnu_form ? condition : &second;

    if (in_cplusplus() && in_template_definition_context() &&
        (type_tree_is_dependent(condition->type) || type_tree_is_dependent(second_operand->type) ||
         type_tree_is_dependent(third.type))) {
        // Each instance chooses the conversions with its own arguments.
        template_question_operation(condition, gnu_form ? nullptr : &second, &third, result);
        result->position = start;
        result->end_position = end;
        return;
    }
    a_boolean lvalue_result = FALSE;
    if (in_cplusplus()) {
        if (expr_stack_top->kind == esk_template_argument) {
            // Inside a template argument all three operands must have integer type. Operands
            // already in error are passed over, so no second message is given for them. The first
            // offending operand ends the scan.
            for (an_operand* operand : {condition, second_operand, &third}) {
                if (!is_error_operand(operand) && !is_integer_type(operand->type)) {
                    error_at(msg_nonintegral_template_argument, &question_position);
                    make_error_result(result, condition, &third);
                    return;
                }
            }
        }
        if (!is_void_type(second_operand->type) && !is_void_type(third.type) &&
            !types_are_compatible_for_conditional(second_operand, &third) &&
            (is_class_kind_type(skip(second_operand->type)) ||
             is_class_kind_type(skip(third.type)))) {
            // Each operand is tried towards the other's type: exactly one
            // way must work.
            a_user_conversion to_third;
            a_user_conversion to_second;
            a_boolean ambiguous = FALSE;
            // With a class type on either side and different types, conversion is tried in both
            // directions without being applied. For a class X constructible from int, "c ? x : 1"
            // converts the 1 to X. If X also converts to int, both ways work and the expression is
            // ambiguous.
            a_boolean forward = conditional_operand_conversion_possible(
                second_operand, &third, &to_third, &ambiguous, FALSE);
            a_boolean backward = !is_error_operand(second_operand) &&
                                 conditional_operand_conversion_possible(
                                     &third, second_operand, &to_second, &ambiguous, FALSE);
            if (forward && backward) {
                error_at_type2(msg_ambiguous_conditional_conversion, &question_position,
                               second_operand->type, third.type);
                make_error_result(result, condition, &third);
                return;
            }
            if (forward) {
                user_convert_operand(second_operand, third.type, &to_third);
            } else if (backward) {
                user_convert_operand(&third, second_operand->type, &to_second);
            } else if (!is_error_operand(second_operand) && !is_error_operand(&third)) {
                // Neither converts to the other: the built-in candidates of
                // "?:" convert both (to a common arithmetic, pointer or
                // pointer-to-member type).
                an_operand overloaded;
                if (check_for_operator_overloading(opname_conditional, second_operand, &third,
                                                   &question_position, 0, &overloaded)) {
                    make_error_result(result, condition, &third);
                    return;
                }
            }
        }
        // Evaluated after the class conversions, because these can change both type and value
        // kind. Two lvalues of suitable types keep the result an lvalue, so "(c ? a : b) = 1"
        // works in C++. Two plain functions qualify as well, but overload sets and unbound members
        // do not, since they do not yet name one function.
        if (types_are_compatible_for_conditional(second_operand, &third) &&
            ((second_operand->value_kind == vk_lvalue && third.value_kind == vk_lvalue &&
              lvalue_types_allow_lvalue_result(second_operand->type, third.type)) ||
             (second_operand->value_kind == vk_function && third.value_kind == vk_function &&
              second_operand->kind != ok_overloaded_function &&
              third.kind != ok_overloaded_function && second_operand->kind != ok_unbound_member &&
              third.kind != ok_unbound_member)))
            lvalue_result = TRUE;
    }
    // Remembered before the conversions, as these turn an array into a pointer and the literal is
    // then no longer visible in the operand.
    a_boolean string_literal = second_operand->is_string_literal || third.is_string_literal;
    if (!lvalue_result) {
        // Each arm is converted under its own evaluation state, so converting the arm that is not
        // taken is treated as unevaluated too. In the GNU form the second operand is the
        // condition, which has already been converted above and must not be converted again.
        entry->evaluated = second_evaluated;
        if (!gnu_form)
            apply_standard_operand_conversions(second_operand, 0);
        entry->evaluated = third_evaluated;
        apply_standard_operand_conversions(&third, 0);
        entry->evaluated = saved_evaluated;
    }
    if (is_error_operand(condition) || is_error_operand(second_operand) ||
        is_error_operand(&third)) {
        make_error_result(result, condition, &third);
        return;
    }
    a_type* type = nullptr;
    a_type* t2 = second_operand->type;
    a_type* t3 = third.type;
    // The order of these tests is significant. Compatible C++ types settle the matter first,
    // including the lvalue case. A throw expression has type void and must be recognised before
    // the void tests, so that "c ? 1 : throw e" is an int. Pointers come before arithmetic types
    // because the other operand may be the constant 0.
    if (in_cplusplus() && types_are_compatible_for_conditional(second_operand, &third)) {
        type = !is_error_type(t2) ? t2 : t3;
    } else if (is_throw_operand(second_operand)) {
        type = t3;
    } else if (is_throw_operand(&third)) {
        type = t2;
    } else if (gnu_c_mode && !in_cplusplus() && (is_void_type(t2) || is_void_type(t3))) {
        type = get_void_type();
    } else if (is_pointer_type(t2) || is_pointer_type(t3)) {
        type = conditional_pointer_type(second_operand, &third, &question_position);
    } else if (is_ptr_to_member_type(t2) || is_ptr_to_member_type(t3)) {
        if (!ptr_to_member_composite(second_operand, &third, &question_position, &type))
            type = get_error_type();
    } else if (is_arithmetic_type(t2)) {
        if (!check_arithmetic_operand(&third)) {
            make_error_result(result, condition, &third);
            return;
        }
        type = keep_enum_in_result_type(
            t2, usual_arithmetic_conversion_type_of_operands(second_operand, &third), t3);
    } else if (is_class_kind_type(skip(t2)) || is_void_type(t2)) {
        if (same_type_entry(skip(t2), skip(t3)) || f_types_are_compatible(t2, t3, 9)) {
            type = t2;
        } else {
            error_at_type2(msg_incompatible_operands, &question_position, t2, t3);
            type = get_error_type();
        }
    } else {
        error_at_type2(msg_incompatible_operands, &question_position, t2, t3);
        type = get_error_type();
    }
    if (is_error_type(type)) {
        make_error_result(result, condition, &third);
        return;
    }
    warn_if_mixed_enum_types(condition, second_operand, &question_position);
    if (!lvalue_result) {
        // For a void result each arm that still has a value is cast to void. The omitted operand
        // of the GNU form is skipped because it is the condition, whose value is still needed for
        // the test. The same reason leads to the null pointer in the conversion below.
        if (is_void_type(type)) {
            for (an_operand* operand : {second_operand, &third}) {
                if (!gnu_form || operand != second_operand)
                    if (!is_void_type(operand->type))
                        cast_to_void(type, operand); // a constant is not folded to void
            }
        } else if (!in_cplusplus() || !is_class_kind_type(skip(type))) {
            // Two values of one class need no conversion (their types may
            // differ in the memory they live in).
            convert_operands_to_type(type, gnu_form ? nullptr : second_operand, &third);
        }
    }
    // Saved before the node is built, since that step works on the operand. For an lvalue result
    // without references of its own, the list of the second operand is put back so that later uses
    // of the lvalue can still be recorded.
    a_ref_entry* second_references = second_operand->references;
    conditional_operation_on_operands(condition, gnu_form ? nullptr : second_operand, &third, type,
                                      lvalue_result, result);
    // Marks the node as having its condition double as the value. In the GNU form the operand is
    // to be computed once, so "f() ?: 1" calls f a single time.
    if (gnu_form && result->kind == ok_expression)
        result->variant.expr->variant.operation.operation_flags |= eof_gnu_conditional;
    if (lvalue_result && result->kind == ok_expression && second_references != nullptr &&
        result->references == nullptr)
        result->references = second_references;
    if (string_literal && (!in_cplusplus() || (!strict_mode && !gnu_cplusplus_mode)))
        result->is_string_literal = 1;
    finish_positions(result, start, end, &question_position);
}

// ===========================================================================
// Assignment, compound assignment and comma operators
// ===========================================================================

namespace {

// The common start: none of these operators is allowed in a constant
// expression; the right operand is still scanned.
a_boolean refused_in_constant_expression(an_operand* left, an_operand* result, int level) {
    // Used by assignment, compound assignment and comma, and must be called while the operator is
    // still the current token, because the error is placed there. On refusal it consumes the
    // operator and its right operand, so parsing resumes after the whole expression and one error
    // does not cause a series of others.
    if (expr_stack_top->kind > esk_constant)
        return FALSE;
    error_at(msg_not_in_constant_expression, &curr_token_pos);
    get_token();
    an_operand right;
    scan_expr_full(&right, nullptr, level, 0);
    make_error_result(result, left, &right);
    return TRUE;
}

} // namespace

// Like the bitwise scan function, this one takes the result before the left operand. The left side
// must remain an lvalue throughout, the right side is converted to the left type, and in C++ the
// finished expression is again an lvalue.
void scan_assignment_operator(an_operand* result, an_operand* left) {
    if (refused_in_constant_expression(left, result, prec_assignment))
        return;
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_assignment, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (in_cplusplus() && offer_to_overloading(&token, left, &right, result, FALSE)) {
        finish_positions(result, start, end, &token.position);
        flush_pending_references(result->references, nullptr);
        return;
    }
    // The left operand names the object to be written, so it must not be replaced by its value.
    // The modification is recorded only after the operand has proved to be a modifiable lvalue.
    // The FALSE passed to modifying_lvalue, where compound assignment passes TRUE, reflects that
    // the old value is not read.
    apply_standard_operand_conversions(left, asoc_no_lvalue_to_rvalue);
    if (!is_error_operand(left) && check_modifiable_lvalue(left))
        modifying_lvalue(left, FALSE);
    if (is_error_operand(left)) {
        // Even with a bad left side the right operand is converted before the error result is
        // made, so problems in it are still reported in the same run.
        apply_standard_operand_conversions(&right, 0);
        make_error_result(result, left, &right);
        return;
    }
    // The value stored and yielded has the left type without its qualifiers, so assigning to a
    // volatile int works with a plain int. Class types keep theirs.
    a_type* type = unqualified_type_except_class(left->type);
    prep_assignment_operand(&right, type, msg_assignment_type, &right.position);
    if (is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    an_expr_operator_kind op = which_binary_operator("=", type);
    binary_operation_on_operands(op, left, &right, type, result, &token.position);
    // In C++ an assignment designates its left operand, so "(a = b) = c" is valid, while in C it
    // is just a value. The node is marked and the operand's type and value kind are set to match,
    // and these have to change together.
    if (in_cplusplus() && result->kind == ok_expression) {
        mark_prefix_result_lvalue(result->variant.expr);
        result->type = type;
        result->value_kind = vk_lvalue;
    }
    finish_positions(result, start, end, &token.position);
    flush_pending_references(result->references, nullptr);
}

// Handles "op=" for the arithmetic, shift and bitwise operators. The left operand is both read and
// written but is evaluated once, so it stays an lvalue in the node and just the right operand is
// converted to the type of the operation.
void scan_compound_assignment_operator(an_operand* left, an_operand* result) {
    switch (curr_token) {
    case tok_star_assign:
    case tok_slash_assign:
    case tok_percent_assign:
    case tok_plus_assign:
    case tok_minus_assign:
    case tok_shift_left_assign:
    case tok_shift_right_assign:
    case tok_and_assign:
    case tok_xor_assign:
    case tok_or_assign:
        break;
    default:
        internal_error("scan_compound_assignment_operator: bad assignment operator");
    }
    if (refused_in_constant_expression(left, result, prec_assignment))
        return;
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_assignment, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (offer_to_overloading(&token, left, &right, result, FALSE)) {
        finish_positions(result, start, end, &token.position);
        return;
    }
    apply_standard_operand_conversions(left, asoc_no_lvalue_to_rvalue);
    // C++ has no implicit conversion from an integer back to an enumeration, so "e += 1" is an
    // error there, while C allows it.
    if (in_cplusplus() && !is_error_operand(left) && is_enum_type(left->type))
        error_and_set_operand_to_error(msg_enum_not_allowed, left);
    if (!is_error_operand(left) && check_modifiable_lvalue(left))
        modifying_lvalue(left, TRUE);
    apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    a_boolean ok = TRUE;
    a_boolean pointer_arithmetic = FALSE;
    a_boolean shift = FALSE;
    switch (token.kind) {
    case tok_star_assign:
    case tok_slash_assign:
        // The plain & is deliberate in effect: both checks are called and each wrong operand gets
        // its own message. With && the right operand would go unchecked once the left one had
        // failed.
        ok = check_arithmetic_operand(left) & check_arithmetic_operand(&right);
        break;
    case tok_plus_assign:
    case tok_minus_assign:
        if (is_arithmetic_type(left->type)) {
            ok = check_arithmetic_operand(&right);
        } else if (gnu_c_mode && !in_cplusplus() && is_void_or_function_pointer(left->type)) {
            ok = check_integral_operand(&right);
            if (ok)
                warning_at(msg_void_pointer_arithmetic, &token.position);
            pointer_arithmetic = TRUE;
        } else {
            ok =
                check_object_pointer_operand(left, scalar_code()) && check_integral_operand(&right);
            pointer_arithmetic = TRUE;
        }
        break;
    case tok_shift_left_assign:
    case tok_shift_right_assign:
        check_misra_signed_bitwise(left);
        check_shift_count_operand(&right, left);
        ok = check_integral_or_fixed_operand(left) & check_integral_operand(&right);
        shift = TRUE;
        break;
    case tok_and_assign:
    case tok_xor_assign:
    case tok_or_assign:
        check_misra_signed_bitwise(left);
        ok = check_integral_operand(left) & check_integral_operand(&right);
        break;
    default: // %=
        ok = check_integral_operand(left) & check_integral_operand(&right);
        break;
    }
    if (!ok) {
        make_error_result(result, left, &right);
        return;
    }
    a_type* operation_type = nullptr;
    if (pointer_arithmetic) {
        // For pointers and shifts the type of the left operand governs the operation, and the
        // right operand is at most promoted, never brought to a common type.
        operation_type = left->type;
    } else if (shift) {
        operation_type = left->type;
        promote_operand(&right);
    } else {
        operation_type = usual_arithmetic_conversion_type_of_operands(left, &right);
        // The null pointer stands for the left operand, which must remain an lvalue and is
        // therefore not converted. For a char c, "c += 1.5" has the operation type double: 1.5 is
        // a double, the operator is the one for double, and the result type is char.
        convert_operands_to_type(operation_type, nullptr, &right);
    }
    an_expr_operator_kind op =
        which_binary_operator(token_spelling(token.kind), unqualified_type(operation_type));
    if (pointer_arithmetic && misra_rule_enabled(101))
        diag_at(es_discretionary_error, msg_misra_pointer_arithmetic, &token.position);
    a_type* result_type = unqualified_type_except_class(left->type);
    make_binary_operation_operand(left, &right, op, result_type, result);
    if (in_cplusplus() && result->kind == ok_expression) {
        mark_prefix_result_lvalue(result->variant.expr);
        result->type = result_type;
        result->value_kind = vk_lvalue;
    }
    finish_positions(result, start, end, &token.position);
}

// Takes the value, type and value kind of the right operand and keeps the left one for its
// effects. No arithmetic conversion joins the two.
void scan_comma_operator(an_operand* left, an_operand* result) {
    if (refused_in_constant_expression(left, result, prec_comma))
        return;
    // The comma is a sequence point, so the references and modifications of the left operand are
    // closed before the right one is scanned. "i++, i" is therefore not seen as a conflict.
    flush_pending_references(left->references, nullptr);
    record_modifications(left);
    an_operator_token token = take_operator_token();
    an_operand right;
    scan_expr_full(&right, nullptr, prec_comma, 0);
    a_source_position start = left->position;
    a_source_position end = right.end_position;
    if (in_cplusplus() && offer_to_overloading(&token, left, &right, result, FALSE)) {
        finish_positions(result, start, end, &token.position);
        return;
    }
    // Reached only when no user-defined comma operator was chosen. An overloaded comma uses its
    // left operand as an argument, and the warning would be wrong there.
    warn_if_no_effect(left);
    // In C++ an lvalue array on the right stays an array ("sizeof (0, a)"
    // is the array's size); GNU C keeps the lvalue but decays the array.
    if (in_cplusplus())
        apply_standard_operand_conversions(
            &right, asoc_no_lvalue_to_rvalue | asoc_no_function_to_pointer |
                        (operand_is_lvalue(&right) ? asoc_no_array_to_pointer : 0u));
    else if (gnu_c_mode)
        apply_standard_operand_conversions(&right,
                                           asoc_no_lvalue_to_rvalue | asoc_no_function_to_pointer);
    else
        apply_standard_operand_conversions(&right, 0);
    if (is_error_operand(left) || is_error_operand(&right)) {
        make_error_result(result, left, &right);
        return;
    }
    // The properties of the right operand are copied before its node is built and result is
    // written, because the finished operand has to take them over. The references are those of the
    // right operand alone, as the left ones have been flushed already.
    a_boolean lvalue = operand_is_lvalue(&right);
    a_type* type = right.type;
    a_value_kind value_kind = right.value_kind;
    a_ref_entry* references = right.references;
    an_expr_node* left_node = make_node_from_operand(left);
    an_expr_node* right_node = make_node_from_operand(&right);
    an_expr_node* node = make_comma_node(left_node, right_node);
    // An lvalue result is represented by its address: the node has a pointer type and carries
    // enf_yields_address, while the operand made from it keeps the object type. Type and flag must
    // agree, or the address would be taken for the value.
    node->type = lvalue ? make_pointer_type(type) : type;
    if (lvalue)
        node->flags |= enf_yields_address;
    make_expression_operand(node, type, result);
    result->value_kind = value_kind;
    result->references = references;
    finish_positions(result, start, end, &token.position);
}
