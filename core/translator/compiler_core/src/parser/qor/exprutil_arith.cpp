// Arithmetic conversions and operator kinds: integral promotion of
// bit-fields, controlling values compared with zero, the usual arithmetic
// conversions, the IL operator of a token at an operand class, the operators
// of operator-function names, and the Boolean result type.

#include "parser/qor/exprutil_ops.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Width in bits of an integer kind on the target machine, not the host: its size in target bytes
// times the target's bits per byte. A 4-byte kind with 8-bit bytes gives 32.
uint64_t int_kind_bits(an_integer_kind kind) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    return size * uint64_t(targ_char_bit);
}

// The field a bit-field selection node selects: the field node follows the
// object operand.
a_field* selected_field(an_expr_node* node) {
    // A null node, or one that is not an operation, gives null, and the caller then works from the
    // type alone.
    if (node == nullptr || node->kind != enk_operation)
        return nullptr;
    an_expr_node* object = node->variant.operation.operands;
    an_expr_node* field = object != nullptr ? object->next : nullptr;
    // The second operand is checked for being a field node, so an operation of another shape also
    // gives null instead of a misread variant.
    return field != nullptr && field->kind == enk_field ? field->variant.field : nullptr;
}

} // namespace

// Promotes by the width of the field rather than by its declared type. With 32-bit int and 64-bit
// long, a 5-bit unsigned field becomes int, a 32-bit unsigned one unsigned int, a 40-bit one long.
// When the node yields no field, the full width of bit_field_type is used instead.
a_type* type_after_bit_field_integral_promotion(a_type* bit_field_type, an_expr_node* node) {
    a_field* field = selected_field(node);
    // The type in the field's declaration wins over the one passed in. It keeps its typedefs,
    // since it is what the function returns when promotion changes nothing.
    a_type* declared = field != nullptr ? field->type : bit_field_type;
    a_type* sk = skip_typerefs(declared);
    if (sk->kind != tk_integer)
        internal_error("type_after_bit_field_integral_promotion: bit-field not integral");
    an_integer_kind kind = sk->variant.integer.int_kind;
    uint64_t width = field != nullptr ? field_bit_width(field) : int_kind_bits(kind);
    an_integer_kind widest = targ_has_long_long ? ik_long_long : ik_long;
    if (width > int_kind_bits(widest))
        internal_error("type_after_bit_field_integral_promotion: bit-field too big");
    // In the GNU modes a long long bit-field keeps its declared type whatever its width: a 3-bit
    // unsigned long long field stays unsigned long long instead of becoming int.
    if ((gnu_c_mode || gnu_cplusplus_mode) &&
        (kind == ik_long_long || kind == ik_unsigned_long_long))
        return declared;
    uint64_t int_bits = int_kind_bits(ik_int);
    uint64_t long_bits = int_kind_bits(ik_long);
    uint64_t long_long_bits = int_kind_bits(ik_long_long);
    an_integer_kind promoted;
    // Signed widths compare with <= because int holds every value of a signed field as wide as
    // itself. The unsigned chain needs a strictly smaller width for a signed result: a 32-bit
    // unsigned field has values above the maximum of a 32-bit int, so equality picks the unsigned
    // kind.
    if (is_signed_integer_type(declared)) {
        promoted = width <= int_bits ? ik_int : width <= long_bits ? ik_long : ik_long_long;
    } else if (width < int_bits) {
        promoted = ik_int;
    } else if (width == int_bits) {
        promoted = ik_unsigned_int;
    } else if (width < long_bits) {
        promoted = ik_long;
    } else if (width == long_bits) {
        promoted = ik_unsigned_long;
    } else if (width < long_long_bits) {
        promoted = ik_long_long;
    } else {
        promoted = ik_unsigned_long_long;
    }
    // Returning the declared type, not a fresh integer type of the same kind, keeps a typedef name
    // on the result.
    if (promoted == kind)
        return declared;
    return get_integer_type(promoted);
}

// Builds "node != 0" with type int for a value used as a condition. The argument may end up below
// a cast and then below the comparison, so callers must go on with the returned node. The node's
// next link is overwritten, so it must not still be needed as a member of another list.
an_expr_node* promote_integral_node(an_expr_node* node) {
    // An operator that already yields a truth value needs no comparison on top.
    if (node->kind == enk_operation && operator_yields_boolean(node->variant.operation.op))
        return node;
    a_type* type = node->type;
    if (is_integral_type(type)) {
        // Operators 110 and 111 take the bit-field route, which reads the field from the node's
        // operands. The promoted type must therefore be found before cast_node gets the chance to
        // put another node in this one's place.
        an_expr_operator_kind op =
            node->kind == enk_operation ? node->variant.operation.op : eok_none_yet;
        a_type* promoted = op == 110 || op == 111
                               ? type_after_bit_field_integral_promotion(type, node)
                               : type_after_integral_promotion(type);
        cast_node(&node, promoted, FALSE, TRUE, FALSE, FALSE, nullptr);
        type = promoted;
    }
    // The zero starts as an integer and is converted to the value's type, so both sides of the
    // comparison agree; for a pointer it becomes a null pointer of that type. An error type is
    // left out of the conversion, and which_binary_operator answers it with eok_error.
    a_constant zero;
    make_int_constant_of_value(0, &zero);
    a_type* sk = skip_typerefs(type);
    if (sk->kind != tk_error) {
        a_boolean not_folded = FALSE;
        type_change_constant(&zero, type, TRUE, FALSE, FALSE, FALSE, FALSE, &not_folded, nullptr);
    }
    an_expr_node* zero_node = make_constant_node(&zero);
    an_expr_operator_kind op = which_binary_operator("!=", type);
    // Operands are passed as a list chained through next, so the zero has to be linked behind the
    // value before make_operator_node receives the head.
    node->next = zero_node;
    an_expr_node* result = make_operator_node(op, get_integer_type(ik_int), node);
    // Marks the comparison as added here rather than written in the source.
    result->variant.operation.operation_flags |= eof_implicit;
    return result;
}

// Type of comparisons and logical operators: bool where it is a keyword type, otherwise int. A
// preprocessor expression without keyword bool uses long, except in migration mode. An empty
// expression stack is allowed and counts as an ordinary expression.
a_type* boolean_result_type() {
    if (bool_is_keyword_type)
        return get_bool_type();
    if (expr_stack_top != nullptr && expr_stack_top->kind == esk_pp_expression && !migration_mode)
        return get_integer_type(ik_long);
    return get_integer_type(ik_int);
}

namespace {

// 3 for a type that is neither floating, imaginary nor complex.
int floating_kind_of(a_type* type) {
    a_type* sk = skip_typerefs(type);
    // The three type kinds share the floating variant, so one read serves them. The 3 returned for
    // other types is not a float kind: callers must rule it out before casting the result to
    // a_float_kind.
    if (sk->kind == tk_float || sk->kind == tk_imaginary || sk->kind == tk_complex)
        return sk->variant.floating.float_kind;
    return 3;
}

// 11 for a type that is not an integer type.
int integer_kind_of(a_type* type) {
    a_type* sk = skip_typerefs(type);
    // The 11 matches none of the kinds tested in arithmetic_conversion_type, so such a type has no
    // influence on the choice there.
    return sk->kind == tk_integer ? sk->variant.integer.int_kind : 11;
}

// Common type of two arithmetic operands. The floating tests look at the unpromoted types, the
// integer ranking at the promoted ones; callers supply the promoted types because they may know
// more about an operand than its type. An error type on either side gives the error type.
a_type* arithmetic_conversion_type(a_type* type1, a_type* type2, a_type* promoted1,
                                   a_type* promoted2) {
    if (is_error_type(type1) || is_error_type(type2))
        return get_error_type();
    int f1 = floating_kind_of(type1);
    int f2 = floating_kind_of(type2);
    // One floating side is enough to leave the integer rules. The larger kind wins, and the 3 of
    // an integer side matches no kind: int with float gives float, float with long double gives
    // long double.
    if (f1 != 3 || f2 != 3) {
        a_float_kind kind = f1 == fk_long_double || f2 == fk_long_double ? fk_long_double
                            : f1 == fk_double || f2 == fk_double         ? fk_double
                                                                         : fk_float;
        a_boolean complex1 = is_complex_type(type1), complex2 = is_complex_type(type2);
        a_boolean imaginary1 = is_imaginary_type(type1), imaginary2 = is_imaginary_type(type2);
        // The kind is settled; now the domain. Real with real stays real, imaginary with imaginary
        // stays imaginary, and any other mix needs both parts: double with float imaginary gives
        // double complex.
        if (!complex1 && !complex2 && !imaginary1 && !imaginary2)
            return get_float_type(kind);
        if (imaginary1 && imaginary2)
            return get_imaginary_type(kind);
        return get_complex_type(kind);
    }
    // Integer kinds are tested from the highest rank down, so each branch may assume that neither
    // operand has one of the kinds tested before it.
    int k1 = integer_kind_of(promoted1);
    int k2 = integer_kind_of(promoted2);
    auto either = [k1, k2](int kind) { return k1 == kind || k2 == kind; };
    // The kind of the operand that is not of the given kind; when both are, the same kind comes
    // back.
    auto other = [k1, k2](int kind) { return k1 == kind ? k2 : k1; };
    an_integer_kind result;
    if (either(ik_unsigned_long_long)) {
        result = ik_unsigned_long_long;
    } else if (either(ik_long_long)) {
        // A signed kind wins only if it is wider than the unsigned one. With 64-bit long, long
        // long with unsigned long gives unsigned long long, as equal sizes leave no room for the
        // upper unsigned values; with 32-bit long and 64-bit long long it gives long long.
        int o = other(ik_long_long);
        if ((o == ik_unsigned_long && targ_sizeof_long == targ_sizeof_long_long) ||
            (o == ik_unsigned_int && targ_sizeof_long_long == targ_sizeof_int))
            result = ik_unsigned_long_long;
        else
            result = ik_long_long;
    } else if (either(ik_unsigned_long)) {
        result = ik_unsigned_long;
    } else if (either(ik_long)) {
        // The same size rule one rank lower: long with unsigned int is long where long has 64 bits
        // and int 32, but unsigned long where both have 32.
        int o = other(ik_long);
        result = o == ik_unsigned_int && targ_sizeof_long == targ_sizeof_int ? ik_unsigned_long
                                                                             : ik_long;
    } else if (either(ik_unsigned_int)) {
        result = ik_unsigned_int;
    } else {
        // What remains after promotion is int with int; a side reported as 11 also ends here.
        result = ik_int;
    }
    return get_integer_type(result);
}

} // namespace

// Works from the types alone. When operands are at hand,
// usual_arithmetic_conversion_type_of_operands takes their promoted types from
// operand_promoted_type instead.
a_type* usual_arithmetic_conversion_type(a_type* type1, a_type* type2) {
    return arithmetic_conversion_type(type1, type2, type_after_integral_promotion(type1),
                                      type_after_integral_promotion(type2));
}

// The larger of two floating kinds, by the same ranking as in arithmetic_conversion_type. Whatever
// is neither long double nor double counts as float, so callers must pass real float kinds.
a_float_kind merge_floating_kinds(a_float_kind kind1, a_float_kind kind2) {
    if (kind1 == fk_long_double || kind2 == fk_long_double)
        return fk_long_double;
    if (kind1 == fk_double || kind2 == fk_double)
        return fk_double;
    return fk_float;
}

namespace {

// Columns of the operator table.
enum an_operand_class {
    // The order fixes the meaning of the positions in binary_operators and bad_operator_texts; a
    // new class needs a column in both. The last enumerator is the number of columns.
    oc_integer,
    oc_floating,
    oc_imaginary,
    oc_complex,
    oc_pointer,
    oc_ptr_to_member,
    oc_class,
    number_of_operand_classes
};

// One token's operators, indexed by an_operand_class. Zero can stand for "none" because operator 0
// is a unary one (see operator_for_operator_name) and so has no place in this table.
struct a_binary_operator_row {
    const char* token;
    uint8_t op[number_of_operand_classes]; // 0: the token has no operator there
};

// Read across, "+" is 28 for integers, 41 for floating and imaginary, 57 for complex and 54 for
// pointers, with no entry for member pointers or classes. Classes have an entry for "=" alone, and
// member pointers for "==", "!=" and "=". Imaginary "*" has its own code 68 because the product of
// two imaginary values is real.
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

// Indexed by an_operand_class like the table rows; the floating, imaginary and complex columns
// share one text.
const char* const bad_operator_texts[number_of_operand_classes] = {
    "which_binary_operator: bad int operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad float operator",
    "which_binary_operator: bad ptr operator",
    "which_binary_operator: bad ptr-to-member operator",
    "which_binary_operator: bad struct operator",
};

} // namespace

// Picks the column from the type and the row from the spelling. A pair without an operator is an
// internal error, not a user diagnostic, so callers must have checked the operand types first. For
// example "%" on an integer gives 74, while "%" on a floating type stops.
an_expr_operator_kind which_binary_operator(const char* token, a_type* type) {
    type = skip_typerefs(type);
    an_operand_class column;
    switch (type->kind) {
    case tk_error:
        // An erroneous operand gets the error operator before any lookup, so an expression already
        // diagnosed does not end in an internal error.
        return eok_error;
    case tk_integer:
        column = oc_integer;
        break;
    case tk_float:
        column = oc_floating;
        break;
    case tk_imaginary:
        column = oc_imaginary;
        break;
    case tk_complex:
        column = oc_complex;
        break;
    case tk_pointer:
        column = oc_pointer;
        break;
    case tk_ptr_to_member:
        column = oc_ptr_to_member;
        break;
    case tk_class:
    case tk_struct:
    case tk_union:
        column = oc_class;
        break;
    default:
        internal_error("which_binary_operator: bad type");
    }
    for (const a_binary_operator_row& row : binary_operators) {
        // Rows are matched by the text of the token, so their order in the table does not matter.
        if (std::strcmp(row.token, token) == 0) {
            if (row.op[column] == 0)
                internal_error(bad_operator_texts[column]);
            return row.op[column];
        }
    }
    // Reached when the spelling is in no row; the message still names the operand class.
    internal_error(bad_operator_texts[column]);
}

namespace {

// Operator-function name kinds of the lexer.
enum {
    // Numbering starts at 5 and runs on without gaps, so inserting or moving a name shifts those
    // after it. The order is not regular: "<<" comes before ">>" (26, 27), but ">>=" before "<<="
    // (28, 29).
    onk_plus = 5,
    onk_minus,
    onk_star,
    onk_slash,
    onk_percent,
    onk_caret,
    onk_ampersand,
    onk_bar,
    onk_tilde,
    onk_exclam,
    onk_assign,
    onk_lt,
    onk_gt,
    onk_plus_assign,
    onk_minus_assign,
    onk_star_assign,
    onk_slash_assign,
    onk_percent_assign,
    onk_caret_assign,
    onk_ampersand_assign,
    onk_bar_assign,
    onk_shift_left,
    onk_shift_right,
    onk_shift_right_assign,
    onk_shift_left_assign,
    onk_eq,
    onk_ne,
    onk_le,
    onk_ge,
    onk_and_and,
    onk_or_or,
    onk_plus_plus,
    onk_minus_minus,
    onk_comma,
    onk_arrow_star,
    onk_arrow,
    onk_call,
    onk_subscript,
    onk_question,
    onk_min,
    onk_max,
};

} // namespace

// Maps an operator-function name to an operator without knowing operand types. Tokens with a
// single integer entry in binary_operators get that same code ("%" is 74, "<<" is 116), while
// those with entries for several classes get a code of their own ("+" is 142, "==" is 146). The
// unary flag is needed because "+", "-", "*", "&", "++" and "--" exist in both forms.
an_expr_operator_kind operator_for_operator_name(int name_kind, a_boolean unary) {
    if (unary) {
        switch (name_kind) {
        case onk_plus:
            return 3;
        case onk_minus:
            return 137;
        case onk_star:
            return 0;
        case onk_ampersand:
            return 159;
        case onk_tilde:
            return 13;
        case onk_exclam:
            return 4;
        case onk_plus_plus:
            return 140;
        case onk_minus_minus:
            return 141;
        default:
            assertion_failed(__FILE__, __LINE__,
                             "operator_for_operator_name:", "bad unary opname kind");
        }
    }
    // Names without a case here, namely "~", "!", "->", the call and onk_question, fail the
    // assertion when asked for as non-unary.
    switch (name_kind) {
    case onk_plus:
        return 142;
    case onk_minus:
        return 143;
    case onk_star:
        return 144;
    case onk_slash:
        return 145;
    case onk_percent:
        return 74;
    case onk_caret:
        return 120;
    case onk_ampersand:
        return 118;
    case onk_bar:
        return 119;
    case onk_assign:
        return 154;
    case onk_lt:
        return 149;
    case onk_gt:
        return 148;
    case onk_plus_assign:
        return 155;
    case onk_minus_assign:
        return 156;
    case onk_star_assign:
        return 157;
    case onk_slash_assign:
        return 158;
    case onk_percent_assign:
        return 94;
    case onk_caret_assign:
        return 105;
    case onk_ampersand_assign:
        return 103;
    case onk_bar_assign:
        return 104;
    case onk_shift_left:
        return 116;
    case onk_shift_right:
        return 117;
    case onk_shift_right_assign:
        return 102;
    case onk_shift_left_assign:
        return 101;
    case onk_eq:
        return 146;
    case onk_ne:
        return 147;
    case onk_le:
        return 151;
    case onk_ge:
        return 150;
    case onk_and_and:
        return 125;
    case onk_or_or:
        return 126;
    // Differs from the 140 and 141 of the unary switch: in C++ an operator++ or operator--
    // function with a second operand is the postfix form.
    case onk_plus_plus:
        return 138;
    case onk_minus_minus:
        return 139;
    case onk_comma:
        return 121;
    case onk_arrow_star:
        return 161;
    case onk_subscript:
        return 106;
    case onk_min:
        return 152;
    case onk_max:
        return 153;
    default:
        assertion_failed(__FILE__, __LINE__, "operator_for_operator_name:", "bad opname kind");
    }
}

// A purely numeric test, so renumbering operators or adding one means revisiting the ranges. Of
// the codes in binary_operators it takes in the plain assignments 40, 53, 56, 87 and 89 and the
// compound assignments 90 to 105; 138 to 141 are the "++" and "--" codes of
// operator_for_operator_name, and 154 to 158 its assignments.
a_boolean operator_kind_in_special_set(an_expr_operator_kind op) {
    if (op == 10 || (op >= 14 && op <= 25) || op == 40 || op == 53 || op == 56 || op == 87)
        return TRUE;
    if ((op >= 89 && op <= 105) || op == 107 || op == 109 || op == 111 || op == 112)
        return TRUE;
    return (op >= 132 && op <= 134) || (op >= 138 && op <= 141) || (op >= 154 && op <= 159);
}

// The original types still decide the floating cases; the operands' own promoted types matter when
// both sides are integers.
a_type* usual_arithmetic_conversion_type_of_operands(an_operand* operand1, an_operand* operand2) {
    return arithmetic_conversion_type(operand1->type, operand2->type,
                                      operand_promoted_type(operand1),
                                      operand_promoted_type(operand2));
}

namespace {

a_boolean token_is(const char* token, const char* spelling) {
    return std::strcmp(token, spelling) == 0;
}

} // namespace

// Handles arithmetic with an imaginary operand. TRUE means the operator and result type are set
// and the operands converted. FALSE means the case belongs to the ordinary rules: the operands are
// untouched, result_type is not written and op holds eok_error, so callers must test the return
// value before using either.
a_boolean imaginary_operation(const char* token, an_operand* left, an_operand* right,
                              a_type** result_type, an_expr_operator_kind* op) {
    a_boolean left_imaginary = is_imaginary_type(left->type);
    a_boolean right_imaginary = is_imaginary_type(right->type);
    *op = eok_error;
    if (!left_imaginary && !right_imaginary)
        return FALSE;
    a_boolean multiplicative = token_is(token, "*") || token_is(token, "/");
    a_boolean multiplicative_assign = token_is(token, "*=") || token_is(token, "/=");
    // Covers the four compound assignments, multiplicative ones included; the additive code below
    // relies on it to tell "+=" from "+".
    a_boolean assignment = multiplicative_assign || token_is(token, "+=") || token_is(token, "-=");
    int left_kind = floating_kind_of(left->type);
    int right_kind = floating_kind_of(right->type);
    if (multiplicative || multiplicative_assign) {
        a_float_kind kind;
        a_type_kind result_kind;
        // Two imaginary factors give a real result, as in 2i * 3i = -6 or 6i / 2i = 3, in the
        // larger of the two kinds.
        if (left_imaginary && right_imaginary) {
            kind = merge_floating_kinds(a_float_kind(left_kind), a_float_kind(right_kind));
            result_kind = tk_float;
        } else {
            // With one imaginary side the result stays imaginary. A real floating partner can
            // raise the kind (float imaginary times double gives double imaginary); an integer has
            // no floating kind, so the imaginary side's kind stands. Any other partner, such as a
            // complex one, is left to the caller.
            an_operand* other = left_imaginary ? right : left;
            a_float_kind imaginary_kind = a_float_kind(left_imaginary ? left_kind : right_kind);
            if (is_real_floating_type(other->type))
                kind = merge_floating_kinds(imaginary_kind,
                                            a_float_kind(floating_kind_of(other->type)));
            else if (is_integer_type(other->type))
                kind = imaginary_kind;
            else
                return FALSE;
            result_kind = tk_imaginary;
        }
        *result_type = result_kind == tk_float ? get_float_type(kind) : get_imaginary_type(kind);
        // A real floating value divided by an imaginary one has its own code 69 because the sign
        // turns: 6.0 / 2i is -3i. The plain floating codes 43 and 44 serve where just the
        // magnitudes are combined, as in 6i / 2i = 3.
        if (token_is(token, "*")) {
            *op = left_imaginary && right_imaginary ? 68 : 43;
        } else if (token_is(token, "/")) {
            *op = right_imaginary && is_real_floating_type(left->type) ? 69 : 44;
        } else if (token_is(token, "*=")) {
            *op = 97;
            // The product is real, so an imaginary left side has nothing to keep of it but zero:
            // 3i *= 2i would store the imaginary part of -6. After a warning the right side is
            // replaced by a comma expression that still evaluates it for its side effects and then
            // yields zero.
            if (left_imaginary && right_imaginary) {
                warning_at(1050, &left->position);
                // The right operand becomes (right, 0).
                a_constant zero;
                make_int_constant_of_value(0, &zero);
                a_boolean not_folded = FALSE;
                // The zero takes the right operand's type, so the comma has the type the operand
                // had before.
                type_change_constant(&zero, right->type, TRUE, FALSE, FALSE, FALSE, FALSE,
                                     &not_folded, nullptr);
                // The node must be taken from the operand before make_expression_operand rebuilds
                // that same operand in place.
                an_expr_node* value = make_node_from_operand(right);
                an_expr_node* comma = make_comma_node(value, make_constant_node(&zero));
                a_type* type = right->type;
                make_expression_operand(comma, type, right);
            }
        } else {
            *op = 98;
        }
        // The left side of a compound assignment is the object stored into, so it keeps its type;
        // a cast would turn it into a mere value.
        if (!multiplicative_assign)
            convert_to_floating_kind(left, kind);
        convert_to_floating_kind(right, kind);
        return TRUE;
    }
    a_boolean additive = token_is(token, "+") || token_is(token, "-");
    // Comparisons, plain assignment and the other tokens leave here for the ordinary rules.
    if (!additive && !assignment)
        return FALSE;
    // Sums and differences of imaginary values stay imaginary (2i + 3i = 5i), so the plain
    // floating operators 41, 42, 95 and 96 do the work on the single component.
    if (left_imaginary && right_imaginary) {
        a_float_kind kind = merge_floating_kinds(a_float_kind(left_kind), a_float_kind(right_kind));
        *result_type = get_imaginary_type(kind);
        *op = token_is(token, "+")    ? 41
              : token_is(token, "-")  ? 42
              : token_is(token, "+=") ? 95
                                      : 96;
        if (!assignment)
            convert_to_floating_kind(left, kind);
        convert_to_floating_kind(right, kind);
        return TRUE;
    }
    // "+=" and "-=" with one imaginary side go back to the caller, as the mixed sum would have two
    // parts.
    if (!additive)
        return FALSE;
    an_operand* other = left_imaginary ? right : left;
    // An integer or complex partner is left to the caller. Past this test both left_kind and
    // right_kind are true floating kinds and can be merged.
    if (!is_real_floating_type(other->type))
        return FALSE;
    a_float_kind kind = merge_floating_kinds(a_float_kind(left_kind), a_float_kind(right_kind));
    *result_type = get_complex_type(kind);
    // The code records which side is imaginary, since that decides which part each operand
    // supplies: 70 is real + imaginary, 71 imaginary + real, 72 real - imaginary, 73 imaginary -
    // real.
    if (token_is(token, "+"))
        *op = left_imaginary ? 71 : 70;
    else
        *op = left_imaginary ? 73 : 72;
    // Both sides get the same kind but keep their domain: in double + float imaginary the right
    // side becomes double imaginary, not complex. The operator itself puts the complex value
    // together.
    convert_to_floating_kind(left, kind);
    convert_to_floating_kind(right, kind);
    return TRUE;
}

// Changes the floating kind of an operand and keeps it real or imaginary; an integer operand
// becomes real floating of that kind. A complex operand would lose a part in such a cast, so it
// fails the assertion.
void convert_to_floating_kind(an_operand* operand, a_float_kind kind) {
    if (is_complex_type(operand->type))
        assertion_failed(__FILE__, __LINE__, "convert_to_floating_kind:", "complex operand");
    // An operand already of the kind gets no cast. An integer operand reports 3 and so goes on to
    // the cast.
    if (floating_kind_of(operand->type) == kind)
        return;
    a_type* target =
        is_imaginary_type(operand->type) ? get_imaginary_type(kind) : get_float_type(kind);
    cast_operand(target, operand, TRUE, TRUE, FALSE, FALSE);
}

// Casts one or two operands to a common type, typically the one found by the conversion functions
// above. Either operand may be null and is then skipped. An error type leaves both as they are.
void convert_operands_to_type(a_type* type, an_operand* operand1, an_operand* operand2) {
    if (is_error_type(type))
        return;
    for (an_operand* operand : {operand1, operand2}) {
        if (operand == nullptr)
            continue;
        // The pointer comparison settles the usual case cheaply; types that are identical without
        // being the same record get no cast either.
        if (operand->type == type || identical_types(operand->type, type))
            continue;
        cast_operand(type, operand, TRUE, TRUE, FALSE, FALSE);
    }
}

namespace {

// The pointer leads into the operand itself, where the constant is held, so it must not be used
// after the operand is rebuilt.
a_constant* operand_constant(an_operand* operand) {
    return operand->kind == ok_constant ? &operand->variant.constant : nullptr;
}

a_boolean operand_is_integral_zero(an_operand* operand) {
    // An operand that is not a constant is FALSE here even if its value might turn out to be zero.
    a_constant* constant = operand_constant(operand);
    return constant != nullptr && is_integral_zero_constant(constant);
}

// Tries converting the source operand's type to the target pointer type.
a_boolean try_pointer_conversion(an_operand* source, a_type* target, a_boolean strict,
                                 a_conversion_description* info) {
    // Clearing first keeps the outcome of an earlier attempt from being taken for this one, as
    // callers reuse the same record.
    clear_conversion_info(info);
    // In C the qualifiers of both pointed-to types are merged afterwards, so
    // one side's qualifiers missing from the other's does not refuse the pair
    // (const int * against void * or volatile int *).
    a_boolean ignore_qualifiers = language_dialect != ld_cplusplus;
    return impl_pointer_conversion(source->type, source->kind == ok_constant,
                                   source->is_string_literal, operand_constant(source), target,
                                   ignore_qualifiers, strict, 42, info);
}

a_boolean points_to(a_type* pointer, a_boolean (*test)(a_type*)) {
    // A type that is no pointer gives FALSE before the test runs, so callers need not check the
    // operand types themselves.
    return is_pointer_type(pointer) && test(type_pointed_to(pointer));
}

} // namespace

// Finds the common type of two operands of which at least one should be a pointer, for comparisons
// and the like. Conversions are tried both ways, then several fallbacks for pairs where neither
// side converts; the qualifiers of both are merged into the result, and diagnostics come last.
// TRUE may still come with a diagnostic. FALSE means error 42 was given and type_out is the error
// type.
a_boolean composite_pointer_type(an_operand* operand1, an_operand* operand2,
                                 a_source_position* position, a_boolean no_c_diagnostics,
                                 a_boolean allow_functions, a_boolean allow_incomplete,
                                 a_boolean incomplete_ok, a_type** type_out) {
    a_type* type1 = operand1->type;
    a_type* type2 = operand2->type;
    a_boolean pointer1 = is_pointer_type(type1);
    a_boolean pointer2 = is_pointer_type(type2);
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    a_conversion_description info;
    clear_conversion_info(&info);
    a_type* result = nullptr;
    // Becomes TRUE when the second, non-strict pass was needed to find a type; the C diagnostics
    // below depend on it.
    a_boolean strict_request = FALSE;
    // The strict pass runs first, so a pair that converts properly is not accepted on the looser
    // terms. The loop ends with the first result.
    for (int pass = 0; pass < 2 && result == nullptr; ++pass) {
        a_boolean strict = pass == 0;
        if (pointer1) {
            a_boolean skip = FALSE;
            // In C the direction matters. A zero constant as operand1 must not impose its type, so
            // (void *)0 against int * gives int *. A void * that is not a zero constant must not
            // convert to the other type either, so int * against void * gives void *.
            if (!cplusplus && pointer2) {
                skip = operand_is_integral_zero(operand1) ||
                       (points_to(type2, is_void_type) && !operand_is_integral_zero(operand2) &&
                        vyr_pointed_to_memory_compatible(type1, type2));
            }
            // The conversion may name its own result type; otherwise the target is taken as it
            // stands.
            if (!skip && try_pointer_conversion(operand2, type1, strict, &info))
                result = info.result_type != nullptr ? info.result_type : type1;
        }
        // The other direction, also the one that serves a non-pointer first operand, as in 0 == p.
        if (result == nullptr && pointer2 && try_pointer_conversion(operand1, type2, strict, &info))
            result = info.result_type != nullptr ? info.result_type : type2;
        if ((result == nullptr || info.diag_code != 0) && cplusplus && pointer1 && pointer2) {
            // void * against T * in C++: the other way is an error; T *
            // converts to void *, the qualifiers of both merged below.
            an_operand* from = nullptr;
            a_type* to = nullptr;
            if (points_to(type2, is_void_type) && !points_to(type1, is_void_type)) {
                from = operand1;
                to = type2;
            } else if (points_to(type1, is_void_type) && !points_to(type2, is_void_type)) {
                from = operand2;
                to = type1;
            }
            // A separate record, so that a failed or diagnosed retry leaves the result found above
            // and its diagnostic in place.
            a_conversion_description other;
            clear_conversion_info(&other);
            if (from != nullptr &&
                impl_pointer_conversion(from->type, from->kind == ok_constant,
                                        from->is_string_literal, operand_constant(from), to, TRUE,
                                        strict, 42, &other) &&
                other.diag_code == 0) {
                info = other;
                result = info.result_type != nullptr ? info.result_type : to;
            }
        }
        if (result != nullptr) {
            strict_request = pass == 1;
        } else if (pass == 0 && cplusplus && pointer1 && pointer2) {
            // Tried between the two passes in C++, before looser conversions are considered. The
            // record is cleared because what it holds describes the conversions that were given
            // up.
            result = merged_qualification_pointer_type(type1, type2);
            clear_conversion_info(&info);
        }
    }
    if (result == nullptr && !cplusplus && pointer1 && pointer2 &&
        f_types_are_compatible(type_pointed_to(type1), type_pointed_to(type2),
                               tco_ignore_qualifiers)) {
        // Pointers to compatible types in two memories, neither converting to
        // the other for its qualifiers: a pointer into the memory both reach.
        result = vyr_composite_pointer_type(type1, type2, TRUE, nullptr);
        // Without this, a diagnostic left by a refused conversion would be reported at the end
        // against a pair that was accepted.
        clear_conversion_info(&info);
    }
    a_boolean added = FALSE;
    if (result == nullptr && !cplusplus && pointer1 && pointer2 &&
        (qualification_conversion_possible(type_pointed_to(type1), type_pointed_to(type2), TRUE,
                                           &added) ||
         qualification_conversion_possible(type_pointed_to(type2), type_pointed_to(type1), TRUE,
                                           &added))) {
        // Pointees that differ only in qualifiers below the first level
        // (int ** against const int **): incompatible, but with the same
        // layout at every level. The comparison is made and warned about,
        // as for pointees of the same size.
        result = vyr_composite_pointer_type(type1, type2, TRUE, nullptr);
        // Same clean start, after which code 42 is set by hand: no conversion produced this
        // result, yet the pair must still be diagnosed at the end.
        clear_conversion_info(&info);
        if (result != nullptr)
            info.diag_code = 42;
    }
    if (result == nullptr && cplusplus && pointer1 && pointer2 &&
        is_class_kind_type(skip_typerefs(type_pointed_to(type1))) &&
        is_class_kind_type(skip_typerefs(type_pointed_to(type2)))) {
        // A pointer to a class against a pointer to its base, each with
        // qualifiers the other lacks (A * against const B *): the pointer to
        // the base with the qualifiers of both.
        const unsigned cv = tq_const | tq_volatile;
        // For const A * against volatile B * this is const and volatile together.
        a_type_qualifier_set both = keep_type_qualifiers(
            merge_type_qualifiers(accumulated_type_qualifiers(type_pointed_to(type1), FALSE),
                                  accumulated_type_qualifiers(type_pointed_to(type2), FALSE)),
            cv);
        // Adds to the pointed-to type whichever of these qualifiers it lacks. A pointer that
        // already has them is returned as is, not rebuilt.
        auto qualified = [&](a_type* pointer) {
            a_type* pointed = type_pointed_to(pointer);
            a_type_qualifier_set present =
                keep_type_qualifiers(accumulated_type_qualifiers(pointed, FALSE), cv);
            if (qualifier_sets_equal(present, both))
                return pointer;
            return make_pointer_type(
                make_qualified_type(pointed, qualifier_set_difference(present, both)));
        };
        // With the full set on both targets, missing qualifiers can no longer refuse a conversion,
        // and the class relation decides. For A * against const B *, B a base of A, to1 is const A
        // * and fails, then to2 is const B * and takes operand1.
        a_type* to1 = qualified(type1);
        a_type* to2 = qualified(type2);
        if (try_pointer_conversion(operand2, to1, FALSE, &info) && info.diag_code == 0)
            result = info.result_type != nullptr ? info.result_type : to1;
        else if (try_pointer_conversion(operand1, to2, FALSE, &info) && info.diag_code == 0)
            result = info.result_type != nullptr ? info.result_type : to2;
        else
            clear_conversion_info(&info);
    }
    // No rule applied. The error type in type_out lets the caller carry on without a second
    // complaint about the same pair.
    if (result == nullptr) {
        error_at_type2(42, position, type1, type2);
        *type_out = get_error_type();
        return FALSE;
    }
    // Merging is needed because the chosen type may come from one side: const int * against void *
    // picks void * and becomes const void *. Identical types have nothing to add, and with a
    // single pointer there is nothing to merge.
    if (pointer1 && pointer2 && !identical_types(type1, type2) && is_pointer_type(result)) {
        // The cv-qualifiers of both; the memory is the result's own.
        const unsigned cv = tq_const | tq_volatile | tq_restrict;
        a_type_qualifier_set qualifiers = keep_type_qualifiers(
            merge_type_qualifiers(accumulated_type_qualifiers(type_pointed_to(type1), FALSE),
                                  accumulated_type_qualifiers(type_pointed_to(type2), FALSE)),
            cv);
        a_type* pointed = type_pointed_to(result);
        a_type_qualifier_set present =
            keep_type_qualifiers(accumulated_type_qualifiers(pointed, FALSE), cv);
        // The pointer is rebuilt only when the sets differ, so otherwise the type found above is
        // kept unchanged.
        if (!qualifier_sets_equal(present, qualifiers))
            result = make_pointer_type(
                make_qualified_type(pointed, qualifier_set_difference(present, qualifiers)));
    }
    a_boolean discretionary = FALSE;
    a_boolean reported = FALSE;
    // Checks of the C dialects; the caller can switch them off. They report but do not change the
    // result, so the function still returns TRUE.
    if (!cplusplus && !no_c_diagnostics) {
        // A pair that needed the non-strict pass is not reported for mixing complete and
        // incomplete pointees; the strict-mode warning below covers it instead.
        if (strict_request)
            incomplete_ok = TRUE;
        a_boolean functions =
            points_to(type1, is_routine_type) || points_to(type2, is_routine_type);
        a_boolean incomplete1 = points_to(type1, is_incomplete_type);
        a_boolean incomplete2 = points_to(type2, is_incomplete_type);
        // Object pointee here means a complete one, so that the last condition below catches
        // precisely one complete and one incomplete side.
        a_boolean object1 = points_to(type1, is_object_type) && !incomplete1;
        a_boolean object2 = points_to(type2, is_object_type) && !incomplete2;
        if ((functions && !allow_functions) ||
            ((incomplete1 || incomplete2) && !allow_incomplete) ||
            (!incomplete_ok && ((incomplete1 && object2) || (incomplete2 && object1)))) {
            diag_at_type2(es_discretionary_error, 42, position, type1, type2);
            discretionary = TRUE;
            reported = TRUE;
        } else if (strict_request && strict_mode) {
            // Given in strict mode alone, for a pair accepted just by the non-strict pass.
            diag_at_type2(es_warning, 42, position, type1, type2);
            reported = TRUE;
        }
    }
    // The diagnostic of the conversion itself comes last. It is dropped after a discretionary
    // error, and also when it is code 42 and 42 was already reported, so the user does not read
    // the same message twice.
    if (info.diag_code != 0 && !discretionary && !(reported && info.diag_code == 42))
        diag_at_type2_if_used(info.diag_severity, info.diag_code, position, type1, type2);
    *type_out = result;
    return TRUE;
}

// Common type of two operands of which at least one is a pointer to member. Such pointers convert
// from base to derived, so with B derived from A, int A::* against int B::* gives int B::*. A null
// constant on either side takes the type of the other. On failure error 42 is given and type_out
// is the error type.
a_boolean ptr_to_member_composite(an_operand* operand1, an_operand* operand2,
                                  a_source_position* position, a_type** type_out) {
    a_conversion_description info;
    if (is_ptr_to_member_type(operand1->type)) {
        clear_conversion_info(&info);
        if (ptr_to_member_conversion(operand2->type, operand2->kind == ok_constant,
                                     operand_constant(operand2), operand1->type, FALSE, &info)) {
            *type_out = info.result_type != nullptr ? info.result_type : operand1->type;
            return TRUE;
        }
    }
    // The reverse direction, also reached when the first operand is no pointer to member, as with
    // a zero on the left.
    if (is_ptr_to_member_type(operand2->type)) {
        clear_conversion_info(&info);
        if (ptr_to_member_conversion(operand1->type, operand1->kind == ok_constant,
                                     operand_constant(operand1), operand2->type, FALSE, &info)) {
            *type_out = info.result_type != nullptr ? info.result_type : operand2->type;
            return TRUE;
        }
    }
    if (is_ptr_to_member_type(operand1->type) && is_ptr_to_member_type(operand2->type)) {
        // Neither converts to the other (int B::* against const int A::*,
        // B derived from A): both convert to a member of the derived class
        // with the cv-qualifiers of both.
        a_type* class1 = skip_typerefs(pm_class_type(operand1->type));
        a_type* class2 = skip_typerefs(pm_class_type(operand2->type));
        // class2 is chosen when class1 is among its bases, otherwise class1. For unrelated classes
        // this is just a candidate; the two conversions below decide whether it holds.
        a_type* derived = find_base_class(class2, class1) != nullptr ? class2 : class1;
        a_type* member1 = skip_typerefs(operand1->type)->variant.ptr_to_member.type;
        a_type* member2 = skip_typerefs(operand2->type)->variant.ptr_to_member.type;
        const unsigned cv = tq_const | tq_volatile;
        a_type_qualifier_set both =
            keep_type_qualifiers(merge_type_qualifiers(accumulated_type_qualifiers(member1, FALSE),
                                                       accumulated_type_qualifiers(member2, FALSE)),
                                 cv);
        // The member type comes from operand1 alone. That is enough because operand2 must also
        // convert to the composite, which fails if its member type does not fit. In the example
        // above the result is const int B::*.
        a_type* composite = make_ptr_to_member_type(make_qualified_type(member1, both), derived);
        a_conversion_description first;
        a_conversion_description second;
        clear_conversion_info(&first);
        clear_conversion_info(&second);
        if (ptr_to_member_conversion(operand1->type, operand1->kind == ok_constant,
                                     operand_constant(operand1), composite, FALSE, &first) &&
            ptr_to_member_conversion(operand2->type, operand2->kind == ok_constant,
                                     operand_constant(operand2), composite, FALSE, &second)) {
            *type_out = composite;
            return TRUE;
        }
    }
    // Reached too when neither operand is a pointer to member, since each attempt above requires
    // one.
    error_at_type2(42, position, operand1->type, operand2->type);
    *type_out = get_error_type();
    return FALSE;
}
