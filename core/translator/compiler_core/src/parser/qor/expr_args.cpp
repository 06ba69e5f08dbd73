// Call arguments processed as they are scanned: conversion to the
// parameters, promotion, the checks of unprototyped calls, and the checks of
// the arguments of printf-like and scanf-like routines against a literal
// format string.

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

// The severity is chosen where a number is issued, not here: 140 and 165 are errors for a
// prototyped call but warnings for one without a prototype, and 180 and 181 go out as a remark or
// a warning depending on how far the types differ.
constexpr int msg_too_many_arguments = 140;
constexpr int msg_too_few_arguments = 165;
constexpr int msg_argument_type = 167;
constexpr int msg_incompatible_with_parameter = 180;
constexpr int msg_incompatible_with_format = 181;
constexpr int msg_format_requires_more = 224;
constexpr int msg_format_ends = 225;
constexpr int msg_invalid_format = 226;
constexpr int msg_nonstandard_format = 721;
constexpr int msg_misra_argument_type = 1433 + 72; // Pm072

a_type* skip(a_type* type) {
    return f_skip_typerefs(type);
}

a_type* integer(an_integer_kind kind) {
    return get_integer_type(kind);
}

// The signed and unsigned kinds of the intmax types.
an_integer_kind intmax_kind(a_boolean is_signed) {
    if (targ_has_long_long)
        return is_signed ? ik_long_long : ik_unsigned_long_long;
    return is_signed ? ik_long : ik_unsigned_long;
}

// The integer kind of a size, with the signedness asked for.
an_integer_kind kind_of_size_of(an_integer_kind kind, a_boolean is_signed) {
    // Only the byte size decides the result: the first kind from ik_short onward, in enumeration
    // order, with that size and the wanted signedness. An unsigned 8-byte kind asked for as signed
    // yields the first signed 8-byte kind. With no such kind the argument itself comes back,
    // signedness unchanged.
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    for (int k = ik_short; k < number_of_integer_kinds; ++k) {
        uint64_t s = 0;
        uint8_t a = 0;
        get_integer_size_and_alignment(an_integer_kind(k), &s, &a);
        if (s == size && (int_kind_is_signed[k] != 0) == (is_signed != 0))
            return an_integer_kind(k);
    }
    return kind;
}

// The string a format argument's expression holds: a string literal of plain
// characters ending in its terminating zero, reached through casts.
const char* format_string_of(an_operand* operand) {
    // A null result means the format can't be read here, and the caller then makes no format
    // checks. On success the pointer leads into the literal's own storage, so nothing is copied.
    a_constant* constant = nullptr;
    if (operand->kind == ok_constant) {
        constant = &operand->variant.constant;
    } else if (operand->kind == ok_expression) {
        an_expr_node* node = operand->variant.expr;
        while (node != nullptr && node->kind == enk_operation &&
               node->variant.operation.op == eok_cast)
            node = node->variant.operation.operands;
        if (node != nullptr && node->kind == enk_constant)
            constant = node->variant.constant;
    }
    // What is wanted is an address constant based on another constant; the address of a variable,
    // for instance, ends here.
    if (constant == nullptr || constant->kind != ck_address ||
        constant->variant.address.kind != abk_constant)
        return nullptr;
    a_constant* literal = constant->variant.address.constant;
    if (literal == nullptr || literal->kind != ck_string || literal->variant.string.length == 0)
        return nullptr;
    // Only plain char elements pass, so a wide literal gives null.
    a_type* element = skip(array_element_type(skip(literal->type)));
    if (element->kind != tk_integer || element->variant.integer.int_kind != ik_char)
        return nullptr;
    // The length counts the terminating zero. For "ab%d" it is 5: offset 2 yields "%d", offset 4
    // the empty string, and offset 5 is rejected. The sign of the offset is tested before the
    // cast, which would turn a negative value into a huge one.
    uint64_t length = literal->variant.string.length;
    int64_t offset = constant->variant.address.offset;
    if (literal->variant.string.value[length - 1] != '\0' || offset < 0 ||
        uint64_t(offset) >= length)
        return nullptr;
    return literal->variant.string.value + offset;
}

} // namespace

// ===========================================================================
// Format strings
// ===========================================================================

a_type* next_format_conversion(a_boolean scanf_like, const char** cursor, int* format_state,
                               a_source_position* position, a_boolean* pointer_expected,
                               a_boolean* sign_insensitive, a_type** alternative,
                               a_boolean* invalid) {
    *pointer_expected = FALSE;
    *sign_insensitive = FALSE;
    *alternative = nullptr;
    *invalid = FALSE;
    // Each call returns the type wanted for one argument and moves the cursor past what it used. A
    // null result has two meanings: the string has ended, or, with *invalid set, the conversion
    // was bad and has been reported. Cursor and state belong together and must be carried
    // unchanged from one call to the next.
    const char* p = *cursor;
    if (p == nullptr)
        return nullptr;
    // Continuing after a "*" width or a ".*" precision.
    if (*format_state == 1)
        goto precision;
    // A "*" takes an argument of its own, so one conversion can span several calls. "%*.*f"
    // returns int and state 1 at the width, int and state 2 at the precision, then double and
    // state 0 at the "f".
    if (*format_state == 2)
        goto length;
    for (;;) {
        while (*p != '\0' && *p != '%')
            ++p;
        // The cursor stays on the terminating zero, so a further call finds the end again instead
        // of running past it.
        if (*p == '\0') {
            *cursor = p;
            return nullptr;
        }
        ++p;
        // "%%" takes no argument, so the scan goes on to the next percent sign.
        if (*p == '%') {
            ++p;
            continue;
        }
        if (scanf_like && *p == '*') {
            // Assignment suppressed: the conversion consumes no argument.
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
            while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'j' || *p == 'z' || *p == 't')
                ++p;
            if (*p == '[') {
                ++p;
                if (*p == '^')
                    ++p;
                // A "]" straight after "[" or "[^" belongs to the set and doesn't close it.
                // Without this step "%*[]x]" would end at the first bracket.
                if (*p == ']')
                    ++p;
                while (*p != '\0' && *p != ']')
                    ++p;
            }
            // Steps over the conversion letter or the closing bracket. At the end of the string it
            // stays put, so that the outer loop sees the terminating zero.
            if (*p != '\0')
                ++p;
            continue;
        }
        break;
    }
    // Flags and a "*" width exist only for printf; in a scanf format the "*" was dealt with above
    // as suppression.
    if (!scanf_like) {
        while (*p == ' ' || *p == '#' || *p == '+' || *p == '-' || *p == '0')
            ++p;
        if (*p == '*') {
            *cursor = p + 1;
            *format_state = 1;
            return integer(ik_int);
        }
    }
    while (*p >= '0' && *p <= '9')
        ++p;
precision:
    // In a scanf format a "." isn't consumed, so it reaches the conversion switch below and is
    // reported as invalid.
    if (!scanf_like && *p == '.') {
        ++p;
        if (*p == '*') {
            *cursor = p + 1;
            *format_state = 2;
            return integer(ik_int);
        }
        while (*p >= '0' && *p <= '9')
            ++p;
    }
length : {
    enum { none, h, hh, l, ll, L, j, z, t } modifier = none;
    switch (*p) {
    case 'h':
        // The second letter must be looked at first, or "hh" would be read as "h" followed by an
        // unknown conversion "h". Reading p[1] stays inside the string because p[0] is not its
        // terminator.
        modifier = p[1] == 'h' ? hh : h;
        p += modifier == hh ? 2 : 1;
        break;
    case 'l':
        modifier = p[1] == 'l' ? ll : l;
        p += modifier == ll ? 2 : 1;
        break;
    case 'L':
        modifier = L;
        ++p;
        break;
    case 'j':
        modifier = j;
        ++p;
        break;
    case 'z':
        modifier = z;
        ++p;
        break;
    case 't':
        modifier = t;
        ++p;
        break;
    default:
        break;
    }
    *format_state = 0;
    // A format that breaks off after "%" or a modifier gives a zero here. It is not stepped over,
    // and the default case below reports it.
    char conversion = *p;
    if (conversion != '\0')
        ++p;
    *cursor = p;
    // hh, j, z, t and "ls" are remarked on only when language extensions are off, whereas "ll"
    // depends on the target having long long. The warning waits until the conversion letter is
    // known to be valid, so a bad conversion gives one message and not two.
    a_boolean nonstandard = (modifier == hh || modifier == j || modifier == z || modifier == t ||
                             (modifier == l && conversion == 's'))
                                ? !language_extensions
                                : (modifier == ll && !targ_has_long_long);
    a_type* expected = nullptr;
    switch (conversion) {
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        // scanf stores through the pointer, so float, double and long double must be told apart. A
        // float passed to printf has already been promoted to double, which leaves only long
        // double as a separate case.
        if (scanf_like)
            expected = get_float_type(modifier == L   ? fk_long_double
                                      : modifier == l ? fk_double
                                                      : fk_float);
        else
            expected = get_float_type(modifier == L ? fk_long_double : fk_double);
        break;
    case 'd':
    case 'i':
    // "n" shares the signed integer kinds of "d" and "i" but stores its result, so it wants a
    // pointer even in a printf format.
    case 'n': {
        an_integer_kind kind = ik_int;
        switch (modifier) {
        case l:
            kind = ik_long;
            break;
        case h:
            kind = ik_short;
            break;
        case hh:
            kind = ik_signed_char;
            break;
        case ll:
            kind = ik_long_long;
            break;
        case j:
            kind = intmax_kind(TRUE);
            break;
        case z:
            // "zd" wants the signed counterpart of the target's size_t kind, found by size. For
            // "t" it is the other way round: the ptrdiff_t kind serves here as it is, and the
            // unsigned cases below look up its counterpart.
            kind = kind_of_size_of(an_integer_kind(targ_size_t_int_kind), TRUE);
            break;
        case t:
            kind = an_integer_kind(targ_ptrdiff_t_int_kind);
            break;
        default:
            break;
        }
        expected = integer(kind);
        if (conversion == 'n')
            *pointer_expected = TRUE;
        break;
    }
    case 'o':
    case 'x':
    case 'X':
    case 'u': {
        an_integer_kind kind = ik_unsigned_int;
        switch (modifier) {
        case l:
            kind = ik_unsigned_long;
            break;
        case h:
            kind = ik_unsigned_short;
            break;
        case hh:
            kind = ik_unsigned_char;
            break;
        case ll:
            kind = ik_unsigned_long_long;
            break;
        case j:
            kind = intmax_kind(FALSE);
            break;
        case z:
            kind = an_integer_kind(targ_size_t_int_kind);
            break;
        case t:
            kind = kind_of_size_of(an_integer_kind(targ_ptrdiff_t_int_kind), FALSE);
            break;
        default:
            break;
        }
        // "o", "x" and "X" accept either signedness, so a signed int matches "%x"; "%u" insists on
        // an unsigned type.
        expected = integer(kind);
        *sign_insensitive = conversion != 'u';
        break;
    }
    case 'c':
        // For printf this char is promoted further down, in line with the promoted argument it is
        // compared with.
        expected = integer(ik_char);
        break;
    case 's':
        *pointer_expected = TRUE;
        expected = modifier == l ? get_wchar_type() : integer(ik_char);
        // printf only reads the string, so a pointer to const is as good. scanf writes through it,
        // so there the const type is not offered as an alternative.
        if (!scanf_like)
            *alternative = make_qualified_type(expected, tq_const);
        break;
    case 'p':
        *pointer_expected = TRUE;
        // void together with sign insensitivity is the mark by which check_format_argument knows
        // "%p" and lets other pointer types through. No other conversion sets this pair.
        expected = get_void_type();
        *sign_insensitive = TRUE;
        if (!scanf_like)
            *alternative = make_qualified_type(expected, tq_const);
        break;
    case '[':
        // The cursor was stored before the set was scanned, so it has to be stored again after the
        // closing bracket. In a printf format "[" is no conversion and falls into the invalid
        // case.
        if (scanf_like) {
            if (*p == '^')
                ++p;
            if (*p == ']')
                ++p;
            while (*p != '\0' && *p != ']')
                ++p;
            if (*p == ']')
                ++p;
            *cursor = p;
            *pointer_expected = TRUE;
            expected = integer(ik_char);
            break;
        }
        [[fallthrough]];
    default:
        warning_at(msg_invalid_format, position);
        *invalid = TRUE;
        *cursor = nullptr;
        return nullptr;
    }
    if (nonstandard)
        warning_at(msg_nonstandard_format, position);
    if (scanf_like) {
        // Every scanf conversion stores through a pointer.
        *pointer_expected = TRUE;
        return expected;
    }
    // Arguments matching an ellipsis arrive promoted, so the expected type must be promoted too:
    // "%hd" wants short, which becomes int. Pointer conversions are left out, since "%hn" really
    // does need a pointer to short.
    if (!*pointer_expected && is_integral_type(expected))
        expected = type_after_integral_promotion(expected);
    return expected;
}
}

namespace {

// Whether an argument of type argument matches the expected type (pointed-to
// types compared for pointers): 1 yes, 2 compatible for a composite type, 3
// no.
int format_match(a_type* argument, a_type* expected, a_type* alternative,
                 a_boolean sign_insensitive) {
    // The alternative is null for most conversions, so the null test has to come before the type
    // is skipped.
    auto same = [](a_type* a, a_type* b) {
        return b != nullptr &&
               (same_type_entry(skip(a), skip(b)) || f_types_are_compatible(a, b, 1));
    };
    if (same(argument, expected) || same(argument, alternative))
        return 1;
    a_type* a = skip(argument);
    a_type* e = skip(expected);
    // Both kinds are mapped to their unsigned kind before comparing, so int and unsigned int agree
    // while int and unsigned long do not.
    if (sign_insensitive && a->kind == tk_integer && e->kind == tk_integer &&
        unsigned_int_kind_of[a->variant.integer.int_kind] ==
            unsigned_int_kind_of[e->variant.integer.int_kind])
        return 1;
    if (types_are_compatible_for_composite(argument, expected))
        return 2;
    return 3;
}

} // namespace

// Uses up one step of the format for one argument. The cursor advances even for an error operand,
// because otherwise every later argument would be compared with the conversion before its own.
void check_format_argument(a_call_argument_state* state, an_operand* operand) {
    a_boolean pointer_expected = FALSE;
    a_boolean sign_insensitive = FALSE;
    a_boolean invalid = FALSE;
    a_type* alternative = nullptr;
    a_type* expected = next_format_conversion(
        state->format_kind == 2, &state->format_cursor, &state->format_state, &state->position,
        &pointer_expected, &sign_insensitive, &alternative, &invalid);
    if (invalid) {
        state->format_cursor = nullptr;
        return;
    }
    // The format has run out while arguments remain. Clearing the cursor makes this a single
    // warning however many arguments follow.
    if (expected == nullptr) {
        warning_at(msg_format_ends, &state->position);
        state->format_cursor = nullptr;
        return;
    }
    if (is_error_operand(operand))
        return;
    a_type* type = operand->type;
    int match = 3;
    if (pointer_expected) {
        if (!is_pointer_type(type)) {
            warning_at(msg_incompatible_with_format, &state->position);
            return;
        }
        // Pointers are compared by what they point to, because the expected type for a pointer
        // conversion is the pointed-to type.
        a_type* pointed = type_pointed_to(skip(type));
        match = format_match(pointed, expected, alternative, sign_insensitive);
        if (match != 1 && sign_insensitive && is_void_type(expected))
            match = 1; // %p takes any object pointer
    } else {
        match = format_match(type, expected, alternative, sign_insensitive);
        // Outside strict mode a pointer may be printed by an integer conversion of the same size
        // and alignment. With 8-byte pointers and 4-byte int, "%x" still gets the warning.
        if (match == 3 && !strict_mode && is_integral_type(expected) && is_pointer_type(type)) {
            a_type* e = skip(expected);
            a_type* a = skip(type);
            if (a->size == e->size && a->alignment == e->alignment)
                match = 1;
        }
    }
    if (match == 2)
        remark_at(msg_incompatible_with_format, &state->position);
    else if (match == 3)
        warning_at(msg_incompatible_with_format, &state->position);
}

// ===========================================================================
// Arguments
// ===========================================================================

void start_call_argument_processing(a_type* routine_type, a_routine* routine,
                                    a_call_argument_state* state) {
    *state = a_call_argument_state{};
    // A call goes through three stages: this function once, process_call_argument for each
    // argument in source order, then finish_call_argument_processing. The reset above clears the
    // whole state, so end_position, which the last stage uses for its messages, must be set after
    // this call.
    state->routine = routine;
    // A negative count means that none is known. With a null routine type the state stays like
    // this, and arguments get the default promotions without any parameter checks.
    state->required_count = -1;
    if (routine_type == nullptr)
        return;
    a_type* type = skip(routine_type);
    if (type->kind != tk_routine)
        internal_error("start_call_argument_processing: bad function type");
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    state->is_prototyped = (extra->flags3 & rtf3_prototyped) != 0;
    state->has_ellipsis = (extra->flags3 & rtf3_has_ellipsis) != 0;
    state->next_param = extra->param_type_list;
    // An unprototyped routine can still have a parameter list. Its arguments are then compared
    // with the parameters and at most warned about, not converted to them.
    state->has_param_info = state->is_prototyped || extra->param_type_list != nullptr;
    state->format_kind = routine_format_kind(extra);
    state->format_arg_index = routine_format_arg_index(extra);
    state->required_count = routine_recorded_arg_count(extra);
    // For a dependent call inside a template definition the later stages skip conversions and
    // checks and only build the argument list.
    state->is_template_dependent =
        in_template_definition_context() && type_tree_is_dependent(routine_type);
}

namespace {

int argument_match_against_param(a_type* param_type, an_operand* operand) {
    int result = argument_matches_unprototyped_param(param_type, operand);
    a_type* param = skip(param_type);
    // The members are tried only if the union type itself fails. A lower result is better, so the
    // best member decides; a transparent union without members accepts any argument.
    if (result != 3 || param->kind != tk_union ||
        !(param->variant.class_struct_union.class_flags3 & ctf3_transparent_union))
        return result;
    a_field* member = param->variant.class_struct_union.field_list;
    if (member == nullptr)
        return 1;
    int best = 3;
    for (; member != nullptr && best != 1; member = member->next) {
        int r = argument_matches_unprototyped_param(member->type, operand);
        if (r < best)
            best = r;
    }
    return best;
}

} // namespace

void process_call_argument(an_operand* operand, a_call_argument_state* state) {
    // Counted before anything else, so that arg_count is the one-based number of this argument
    // when it is compared with the format index below.
    ++state->arg_count;
    state->position = operand->position;
    if (state->is_template_dependent) {
        template_value_conversion(operand, FALSE, TRUE);
    } else {
        a_boolean handled = FALSE;
        a_param_type* param = state->next_param;
        if (state->is_prototyped && !state->stop_param_checks) {
            if (param != nullptr) {
                // The type must be taken before initialize_parameter converts the operand;
                // afterwards the MISRA check would have no original type to compare with.
                a_type* type_before = decayed_type(operand->type, operand);
                initialize_parameter(operand, param, msg_argument_type, &state->position);
                misra_check_type_change(77, operand, type_before, msg_misra_argument_type,
                                        &state->position);
                handled = TRUE;
            } else {
                if (!state->has_ellipsis)
                    error_at(msg_too_many_arguments, &state->position);
                // Set with or without an ellipsis. Without one it limits the error to the first
                // surplus argument: three arguments for one parameter give a single message, at
                // the second.
                state->stop_param_checks = TRUE;
            }
        } else if (state->has_param_info && !state->stop_param_checks && param == nullptr &&
                   state->required_count < 0) {
            // Applies to a routine with a parameter list but no prototype, and only if no argument
            // count was recorded.
            warning_at(msg_too_many_arguments, &state->position);
            state->stop_param_checks = TRUE;
        }
        if (!handled) {
            apply_default_argument_promotions(operand, state->has_ellipsis);
            if (!state->is_prototyped && state->has_param_info && !state->stop_param_checks &&
                param != nullptr && !is_error_operand(operand)) {
                // The argument has just been promoted, so the declared type is promoted as well. A
                // float argument for a float parameter is thus compared as double with double.
                int match = argument_match_against_param(type_after_default_promotion(param->type),
                                                         operand);
                if (match == 2)
                    remark_at(msg_incompatible_with_parameter, &state->position);
                else if (match == 3)
                    warning_at(msg_incompatible_with_parameter, &state->position);
            } else if (state->format_cursor != nullptr) {
                // Reached only by arguments that weren't matched with a parameter. The format
                // argument itself never gets checked here, as the cursor is set after it has been
                // processed.
                check_format_argument(state, operand);
            }
        }
    }
    // The node is built last so that it holds the converted operand. Arguments are appended at the
    // tail, which keeps the list in source order.
    an_expr_node* node = make_node_from_operand(operand);
    node->next = nullptr;
    if (state->last_arg_node != nullptr)
        state->last_arg_node->next = node;
    else
        state->arg_nodes = node;
    state->last_arg_node = node;
    // The parameter of this argument is kept in a local, because the format test below still needs
    // it after next_param has moved on.
    a_param_type* param = state->next_param;
    if (param != nullptr)
        state->next_param = param->next;
    // The format string is the argument of the format number (0: the one
    // that meets the last declared parameter).
    if ((state->format_kind == 1 || state->format_kind == 2) && state->format_cursor == nullptr &&
        !state->format_done) {
        // With index 2 the second argument is the format. With index 0 and parameters (stream,
        // format, ...) it is also the second, since that one meets the last declared parameter.
        a_boolean is_format = state->format_arg_index > 0
                                  ? state->arg_count == state->format_arg_index
                                  : (param != nullptr && param->next == nullptr);
        if (is_format) {
            state->format_cursor = format_string_of(operand);
            state->format_state = 0;
            // Set even if no literal was found, so that a later argument isn't taken for the
            // format.
            state->format_done = TRUE;
        }
    }
}

void finish_call_argument_processing(a_call_argument_state* state) {
    if (state->is_template_dependent)
        return;
    if (state->is_prototyped && !state->stop_param_checks && state->next_param != nullptr) {
        for (a_param_type* param = state->next_param; param != nullptr; param = param->next) {
            // A default of a class template instance's member is
            // instantiated at its first use.
            if (param->flags & pf_deferred_default_arg)
                copy_default_arg_expr_in_scope(state->routine, param);
            // This test has to follow the instantiation above, which can supply the default. Only
            // the first parameter without one is reported, and clearing the cursor keeps a second
            // message about the format from following.
            if (!(param->flags2 & pf2_has_default_arg) || param->default_arg == nullptr) {
                error_at(msg_too_few_arguments, &state->end_position);
                state->format_cursor = nullptr;
                break;
            }
            // The default's entities are used by this call: an instance's
            // static data member in it needs its definition.
            an_expr_node* copy = copy_expr_tree(
                param->default_arg, language_dialect == ld_cplusplus ? cef_mark_referenced : 0);
            // A copy is needed because the node is linked into this call's list through its next
            // field, and the parameter's own expression serves other calls too. The flag tells it
            // apart from an argument written in the call.
            copy->flags |= enf_default_arg;
            copy->next = nullptr;
            if (state->last_arg_node != nullptr)
                state->last_arg_node->next = copy;
            else
                state->arg_nodes = copy;
            state->last_arg_node = copy;
        }
    } else if (!state->is_prototyped && state->has_param_info && !state->stop_param_checks) {
        // A recorded count takes precedence; without one, any parameter left over means too few
        // arguments.
        a_boolean too_few = state->required_count >= 0 ? state->arg_count < state->required_count
                                                       : state->next_param != nullptr;
        if (too_few)
            warning_at(msg_too_few_arguments, &state->end_position);
    }
    if (state->format_cursor != nullptr) {
        a_boolean pointer_expected = FALSE;
        a_boolean sign_insensitive = FALSE;
        a_boolean invalid = FALSE;
        a_type* alternative = nullptr;
        // Works on copies, so this look ahead leaves the state as it was. For "%d %d" with one
        // argument the cursor stands before the second "%d", the call returns int, and one warning
        // follows. A null result needs none: the format is used up, or its bad conversion has just
        // been reported.
        const char* cursor = state->format_cursor;
        int format_state = state->format_state;
        a_type* expected = next_format_conversion(state->format_kind == 2, &cursor, &format_state,
                                                  &state->end_position, &pointer_expected,
                                                  &sign_insensitive, &alternative, &invalid);
        if (expected != nullptr)
            warning_at(msg_format_requires_more, &state->end_position);
    }
}

// Results are ordered from good to bad: 1 matches, 2 earns a remark, 3 a warning. Callers rely on
// that order when they look for the lowest.
int argument_matches_unprototyped_param(a_type* param_type, an_operand* operand) {
    a_type* type = operand->type;
    if (same_type_entry(skip(type), skip(param_type)) ||
        f_types_are_compatible(type, param_type, 1))
        return 1;
    if (types_are_compatible_for_composite(type, param_type))
        return 2;
    // Without a prototype a zero isn't converted to the pointer type, so its own layout matters.
    // With 8-byte pointers a 4-byte 0 gives 3, while a zero of an 8-byte integer type with the
    // same alignment gives 2.
    if (!strict_mode && operand_is_zero_constant(operand) && is_integer_type(type) &&
        is_pointer_type(param_type)) {
        a_type* t = skip(type);
        a_type* p = skip(param_type);
        if (t->size == p->size && t->alignment == p->alignment)
            return 2;
    }
    return 3;
}
