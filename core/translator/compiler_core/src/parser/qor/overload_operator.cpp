// Operators on class and enumeration operands: the operator functions and the
// built-in operator candidates that may take them, the choice among them, and
// calls of class objects through operator() or a conversion to a pointer to
// function.
#include "parser/qor/overload.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int msg_no_operator = 349;
constexpr int msg_ambiguous_operator = 350;
constexpr int msg_ambiguous_builtin_conversion = 418;
constexpr int msg_no_matching_instance = 304;
constexpr int msg_ambiguous_instance = 308;
constexpr int msg_no_call_operator = 980;
constexpr int msg_ambiguous_object_call = 982;

// Operator codes.
constexpr int op_plus = 5;
// These values index opname_names when an operator is spelled in a message, and they are passed on
// to the operator name lookups. Renumbering one here alone would make messages and lookups name a
// different operator.
constexpr int op_minus = 6;
constexpr int op_star = 7;
constexpr int op_divide = 8;
constexpr int op_remainder = 9;
constexpr int op_xor = 10;
constexpr int op_and = 11;
constexpr int op_or = 12;
constexpr int op_complement = 13;
constexpr int op_not = 14;
constexpr int op_assign = 15;
constexpr int op_less = 16;
constexpr int op_greater = 17;
constexpr int op_plus_assign = 18;
constexpr int op_minus_assign = 19;
constexpr int op_times_assign = 20;
constexpr int op_divide_assign = 21;
constexpr int op_remainder_assign = 22;
constexpr int op_xor_assign = 23;
constexpr int op_and_assign = 24;
constexpr int op_or_assign = 25;
constexpr int op_shift_left = 26;
constexpr int op_shift_right = 27;
constexpr int op_shift_right_assign = 28;
constexpr int op_shift_left_assign = 29;
constexpr int op_equal = 30;
constexpr int op_not_equal = 31;
constexpr int op_less_equal = 32;
constexpr int op_greater_equal = 33;
constexpr int op_logical_and = 34;
constexpr int op_logical_or = 35;
constexpr int op_increment = 36;
constexpr int op_decrement = 37;
constexpr int op_comma = 38;
constexpr int op_arrow_star = 39;
constexpr int op_arrow = 40;
constexpr int op_call = 41;
constexpr int op_subscript = 42;
constexpr int op_conditional = 43;
constexpr int op_minimum = 44;
constexpr int op_maximum = 45;

// A null operand or a null type gives FALSE, so callers can pass the absent second operand of a
// unary operator without testing it first.
a_boolean is_class_operand(an_operand* operand) {
    return operand != nullptr && operand->type != nullptr &&
           is_class_kind_type(skip_typerefs(operand->type));
}

a_boolean is_implicit_member_routine(a_symbol* symbol) {
    // The kind is tested on the symbol that fundamental_symbol resolves to, and before
    // variant.routine is read, because that member is meaningful only for routine kinds.
    a_symbol* target = fundamental_symbol(symbol);
    return target->kind == sk_member_function &&
           (target->variant.routine.ptr->flags1 & rf1_implicitly_declared) != 0;
}

// An absent operand is no error, which lets a unary operator pass null for its second operand. A
// present operand with no type does count as one.
a_boolean is_error_or_error_type(an_operand* operand) {
    return operand != nullptr &&
           (is_error_operand(operand) || operand->type == nullptr || is_error_type(operand->type));
}

// The type an operand has for pattern matching: arrays and functions decay.
a_type* decayed_type(an_operand* operand) {
    // The typedef-free type serves just for the tests; an operand that does not decay gets its own
    // type back, typedefs and qualifiers included. An overloaded function name stays undecayed,
    // since it has no single function type to point to yet.
    a_type* type = skip_typerefs(operand->type);
    if (is_array_type(type))
        return make_pointer_type(array_element_type(type));
    if (is_routine_type(type) && operand->kind != ok_overloaded_function)
        return make_pointer_type(type);
    return operand->type;
}

a_type* ptrdiff_integer_type() {
    return get_integer_type(an_integer_kind(targ_ptrdiff_t_int_kind));
}

a_boolean is_pointer_to_object(a_type* type) {
    if (!is_pointer_type(type))
        return FALSE;
    // Pointers to void and to functions are refused, because the patterns use code 'O' where the
    // pointer is dereferenced, subscripted or moved by an integer, and that needs an object type
    // behind it.
    a_type* pointed = type_pointed_to(skip_typerefs(type));
    instantiate_template_class_if_needed(pointed);
    a_type* bare = skip_typerefs(pointed);
    return bare->kind != tk_void && bare->kind != tk_routine;
}

} // namespace

// ---------------------------------------------------------------------------
// Patterns

const char* operand_type_pattern_for_operator(int operator_code, a_boolean unary) {
    // C++ has bool and overloads on enumerations; C under the language
    // pragma has neither.
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    // A pattern lists alternatives separated by ';', with one letter per operand. A leading 'L'
    // asks for an lvalue first operand and holds for the whole pattern; '=' before an alternative
    // asks for one type common to the operands. So "LaA;OD" means the alternatives "aA" and "OD",
    // both with an lvalue on the left. type_matches_type_code defines the letters.
    if (unary) {
        switch (operator_code) {
        case op_plus:
            return "A;P";
        case op_minus:
            return "A";
        case op_star:
            return "O;F";
        case op_complement:
            return "I";
        case op_not:
            // With bool, one conversion to 'B' covers arithmetic, pointer and member pointer
            // operands. Without it each of the three kinds needs an alternative of its own.
            return cplusplus ? "B" : "a;P;M";
        case op_increment:
        case op_decrement:
            return "La;O";
        default:
            internal_error("operand_type_pattern_for_operator: bad unary op");
        }
    }
    switch (operator_code) {
    case op_plus:
        return "AA;OD;DO";
    case op_minus:
        // Pointer minus integer takes any object pointer, while pointer minus pointer needs both
        // sides brought to one type, hence the '=' on the last alternative alone.
        return "AA;OD;=OO";
    case op_star:
    case op_divide:
        return "AA";
    case op_remainder:
    case op_xor:
    case op_and:
    case op_or:
    case op_shift_left:
    case op_shift_right:
        return "II";
    case op_less:
    case op_greater:
    case op_less_equal:
    case op_greater_equal:
    case op_minimum:
    case op_maximum:
        return cplusplus ? "AA;=PP;=EE" : "AA;=PP";
    case op_equal:
    case op_not_equal:
        return cplusplus ? "AA;=PP;=MM;=EE" : "AA;=PP;=MM";
    case op_plus_assign:
    case op_minus_assign:
        return "LaA;OD";
    case op_times_assign:
    case op_divide_assign:
        return "LaA";
    case op_remainder_assign:
    case op_xor_assign:
    case op_and_assign:
    case op_or_assign:
    case op_shift_right_assign:
    case op_shift_left_assign:
        return "LiI";
    case op_logical_and:
    case op_logical_or:
        // The C form spells out the nine pairs of arithmetic, pointer and member pointer operands,
        // since there is no bool type that both sides could convert to.
        return cplusplus ? "BB" : "aa;aP;aM;Pa;PP;PM;Ma;MP;MM";
    case op_increment:
    case op_decrement:
        // The binary form is the postfix operator: its second operand is the integer that tells
        // x++ from ++x, matched by the 'i'.
        return "Lai;Oi";
    case op_arrow_star:
        // The common type here is that of the member pointer. The object pointer's type is derived
        // from it in try_builtin_operands_match, so the 'O' operand offers no type itself.
        return "=OM";
    case op_subscript:
        return "OD;DO";
    case op_conditional:
        return "AA;=PP;=MM";
    default:
        internal_error("operand_type_pattern_for_operator: bad binary op");
    }
}

a_boolean type_matches_type_code(a_type* type, char code) {
    // Typedefs are removed first, so the kind tests see the real type. Upper and lower case
    // letters accept the same types; they differ in how match_operand_to_code ranks a promotion.
    a_type* bare = skip_typerefs(type);
    switch (code) {
    case 'A':
    case 'a':
        return is_arithmetic_type(bare);
    case 'B':
        // Whatever converts to bool is accepted, not just bool itself; match_operand_to_code then
        // ranks everything but bool as a conversion.
        return is_arithmetic_type(bare) || is_pointer_type(bare) || is_ptr_to_member_type(bare);
    case 'D':
    case 'I':
    case 'i':
        return bare->kind == tk_integer;
    case 'E':
        return is_enum_type(bare);
    case 'F':
        return is_pointer_type(bare) && is_routine_type(type_pointed_to(bare));
    case 'M':
        return is_ptr_to_member_type(bare);
    case 'O':
        return is_pointer_to_object(bare);
    case 'P':
        return is_pointer_type(bare);
    default:
        assertion_failed(__FILE__, __LINE__, "type_matches_type_code:", "bad type code");
    }
}

unsigned builtin_type_set_for_type_code(char code) {
    // The results are bit masks for the search among conversion functions. 'A' gives 3, which
    // includes the 1 of 'I', so a search for arithmetic types also finds the integer ones. 'D' has
    // the separate bit 256 although type_matches_type_code treats it like 'I'. The 16 of 'F' is
    // also written out in add_surrogate_call_candidates and must stay equal to it.
    switch (code) {
    case 'A':
    case 'a':
        return 3;
    case 'B':
        return 64;
    case 'D':
        return 256;
    case 'E':
        return 128;
    case 'F':
        return 16;
    case 'I':
    case 'i':
        return 1;
    case 'M':
        return 32;
    case 'O':
        return 8;
    case 'P':
        return 4;
    default:
        assertion_failed(__FILE__, __LINE__, "builtin_type_set_for_type_code:", "bad type code");
    }
}

const char* name_for_type_code(char code) {
    switch (code) {
    case 'A':
    case 'a':
        return "arithmetic";
    case 'B':
        return "bool";
    case 'D':
    case 'I':
    case 'i':
        return "integer";
    case 'E':
        return "enum";
    case 'F':
        return "pointer-to-function";
    case 'M':
        return "pointer-to-member";
    case 'O':
        return "pointer-to-object";
    case 'P':
        return "pointer";
    default:
        assertion_failed(__FILE__, __LINE__, "name_for_type_code:", "bad type code");
    }
}

std::string builtin_operator_text(int operator_code, const char* pattern) {
    // The pattern points into the operator's full pattern, so reading stops at the first ';'. For
    // "OD;=OO" the codes are "OD", and a subscript is shown as "pointer-to-object[integer]". An
    // 'L' is not expected here, since add_builtin_candidates steps over it before a candidate
    // stores its pattern.
    std::string codes;
    for (const char* p = pattern; *p != '\0' && *p != ';'; ++p)
        if (*p != '=')
            codes += *p;
    const char* spelling = opname_names[operator_code];
    char buffer[100];
    if (codes.size() >= 2) {
        const char* first = name_for_type_code(codes[0]);
        const char* second = name_for_type_code(codes[1]);
        if (operator_code == op_subscript)
            std::snprintf(buffer, sizeof buffer, "%s[%s]", first, second);
        else if (operator_code == op_conditional)
            std::snprintf(buffer, sizeof buffer, "expression ? %s : %s", first, second);
        else
            std::snprintf(buffer, sizeof buffer, "%s %s %s", first, spelling, second);
    } else {
        std::snprintf(buffer, sizeof buffer, "%s %s", spelling,
                      codes.empty() ? "?" : name_for_type_code(codes[0]));
    }
    // The return type makes a std::string from the local buffer, so the text outlives the call.
    return buffer;
}

// ---------------------------------------------------------------------------
// Built-in candidates

namespace {

// The match of a class operand through one of its conversion functions: to
// the fixed type, or else to a type of the code's type set (target guides
// the choice and is recorded).
void match_class_operand(an_operand* operand, char code, a_type* fixed_type, a_boolean lvalue,
                         a_type* target, an_arg_match* match) {
    a_user_conversion conversion;
    a_boolean ambiguous = FALSE;
    a_boolean found;
    if (fixed_type != nullptr) {
        // A built-in operator that changes its operand needs the object itself, so a conversion
        // function must yield something a reference to the fixed type can bind to. Otherwise an
        // implicit conversion to the value is enough.
        if (lvalue) {
            found = reference_conversion_function_possible(
                make_reference_type(fixed_type), &conversion, operand, &ambiguous, nullptr);
        } else {
            found = conversion_function_conversion_possible(operand, fixed_type, 0, cpo_implicit,
                                                            &conversion, &ambiguous, nullptr);
        }
        match->param_type = fixed_type;
    } else {
        // The other operand's type only guides the choice of a conversion
        // function template; the search is among the code's types.
        unsigned type_set = builtin_type_set_for_type_code(code);
        if (!lvalue) {
            found = conversion_function_conversion_possible(
                operand, nullptr, type_set, cpo_implicit, &conversion, &ambiguous, nullptr);
        } else {
            // An lvalue operand: only conversion functions returning a
            // reference.
            an_overload_candidate* candidates = nullptr;
            // The search lists every fitting function, and select_best_candidate then narrows the
            // list. The TRUE argument is what sets this search apart from the one in
            // conversion_result_types, which also accepts functions returning plain values.
            try_conversion_function_match(operand, nullptr, type_set, TRUE, FALSE, FALSE,
                                          &candidates);
            found = FALSE;
            if (candidates != nullptr) {
                a_boolean error_ambiguity = FALSE;
                select_best_candidate(&candidates, &operand->position, &error_ambiguity,
                                      &ambiguous);
                // Selection may leave the list empty, so the head is read just when there is one
                // and nothing was ambiguous.
                if (!ambiguous && !error_ambiguity && candidates != nullptr) {
                    // The conversion is copied out because the list that holds it is freed right
                    // below.
                    conversion = candidates->conversion;
                    found = TRUE;
                }
                free_overload_candidates(candidates);
            }
        }
        // This is recorded even when the target is null; param_type stays unset on this path,
        // because no single parameter type has been fixed.
        match->builtin_conversion_type = target;
    }
    if (!found && !ambiguous)
        return;
    // An ambiguous conversion still counts as a match, marked unusable. The candidate can
    // therefore compete and win, and the ambiguity is reported in
    // adjust_operand_for_builtin_operator if it does. Dropping the candidate here would let a
    // worse one win silently.
    match->match_level = ml_user_conversion;
    if (found)
        match->user_conversion = conversion;
    else
        match->user_conversion.is_unusable = 1;
}

// The match of a non-class operand against one code.
void match_operand_to_code(an_operand* operand, char code, an_arg_match* match) {
    // A type that does not fit returns with the match untouched, and try_builtin_operands_match
    // discards the candidate when the level is still ml_no_match.
    a_type* type = decayed_type(operand);
    if (!type_matches_type_code(type, code))
        return;
    a_type* bare = skip_typerefs(type);
    match->param_type = type;
    match->match_level = ml_exact;
    switch (code) {
    case 'D': {
        // An index is brought to the target's ptrdiff_t type. If that is long, a long is exact,
        // while a short promotes to int, which is still not long, and so ranks as a standard
        // conversion. If it is int, the same short ranks as a promotion.
        a_type* wanted = ptrdiff_integer_type();
        if (identical_types(bare, wanted))
            break;
        a_type* promoted = type_after_integral_promotion(bare);
        match->match_level =
            identical_types(promoted, wanted) ? ml_promotion : ml_standard_conversion;
        match->param_type = wanted;
        break;
    }
    case 'A':
    case 'I':
        // The enumeration test comes first, since an enumeration that matched code 'I' has kind
        // tk_integer as well and would otherwise take the branch below.
        if (is_enum_type(bare)) {
            match->match_level = ml_promotion;
        } else if (bare->kind == tk_integer) {
            // A type that integral promotion changes ranks as a promotion: a short becomes int and
            // is ml_promotion, while an int stays as it is and is ml_exact.
            if (!identical_types(type_after_integral_promotion(bare), bare))
                match->match_level = ml_promotion;
        } else if (code == 'A' && bare->kind == tk_float &&
                   bare->variant.floating.float_kind == fk_float) {
            // A float ranks as promoted to double, so an operator function taking float exactly is
            // preferred to the built-in operator.
            match->match_level = ml_promotion;
        }
        break;
    case 'a':
    case 'i':
        // An operand with a lower-case code keeps its own type instead of being promoted. A short
        // is therefore ml_exact for 'a' where it is ml_promotion for 'A'; an enumeration still
        // ranks lower.
        if (is_enum_type(bare))
            match->match_level = ml_promotion;
        break;
    case 'B':
        if (is_bool_type(bare))
            break;
        // Unlike an integer or float operand under 'A', an operand that is not bool is never
        // better than a standard conversion here. Pointers and member pointers are also flagged as
        // boolean conversions on the match.
        match->match_level = ml_standard_conversion;
        if (is_pointer_type(bare) || is_ptr_to_member_type(bare))
            match->user_conversion.std_conversion.is_boolean_conversion = 1;
        break;
    default:
        break;
    }
}

} // namespace

void try_builtin_operands_match(a_boolean lvalue, int operator_code, const char* pattern,
                                an_operand_list_entry* operands, an_overload_candidate** candidates,
                                a_type* fixed_type) {
    (void)operator_code;
    // Matches are collected in operand order on a list of their own, and the candidate is created
    // after every operand has matched. A failure partway leaves the candidate list unchanged.
    an_arg_match* matches = nullptr;
    an_arg_match** tail = &matches;
    const char* code = pattern;
    // The local pointer skips the '=', but the candidate stores the pattern with it, so later
    // readers of builtin_pattern have to skip it again.
    if (*code == '=')
        ++code;
    a_boolean first = TRUE;
    // The code letter advances together with the operand, so the alternative must have at least as
    // many letters as there are operands.
    for (an_operand_list_entry* entry = operands; entry != nullptr;
         entry = entry->next, ++code, first = FALSE) {
        an_operand* operand = &entry->operand;
        an_arg_match* match = alloc_arg_match();
        *tail = match;
        // The match is linked into the list before it is filled, so freeing the list on a failed
        // operand releases this one as well.
        tail = &match->next;
        a_type* param = fixed_type;
        if (fixed_type != nullptr && first && code[0] == 'O' && code[1] == 'M') {
            // The object pointer of "->*": a pointer to the member pointer's
            // class, qualified like the object.
            a_type* pointed = is_pointer_type(operand->type)
                                  ? type_pointed_to(skip_typerefs(operand->type))
                                  : nullptr;
            // With a fixed type of int C::* and an object operand of type const D*, the first
            // parameter becomes const C*. An operand that is not a pointer, such as a class object
            // that converts to one, gets a pointer to the unqualified class.
            a_type* member_class = pm_class_type(skip_typerefs(fixed_type));
            if (pointed != nullptr)
                member_class = f_make_qualified_type(member_class,
                                                     accumulated_type_qualifiers(pointed, FALSE) &
                                                         (tq_const | tq_volatile));
            param = make_pointer_type(member_class);
        }
        if (is_error_or_error_type(operand)) {
            // An error operand matches every code at a level of its own. The candidate survives,
            // and select_best_candidate can tell the caller that the outcome hinged on a bad
            // operand.
            match->match_level = ml_error_operand;
        } else if (is_class_operand(operand)) {
            a_type* target = nullptr;
            // The other operand serves as a guide when there is no fixed type, it is not a class
            // object, and it fits its own letter. For "AA" with a class object on the left and an
            // int on the right, the target is int. The letter is read at code[1] from the first
            // operand and at code[-1] from the second.
            an_operand_list_entry* other = entry == operands ? entry->next : operands;
            char other_code = entry == operands ? code[1] : code[-1];
            if (param == nullptr && other != nullptr && !is_class_operand(&other->operand) &&
                other_code != '\0' && other_code != ';' &&
                type_matches_type_code(decayed_type(&other->operand), other_code))
                target = decayed_type(&other->operand);
            match_class_operand(operand, *code, param, lvalue && first, target, match);
        } else if (param != nullptr) {
            // A non-class operand is measured against the common type directly, and the level is
            // then reduced to two steps: exact when no conversion is needed, a standard conversion
            // otherwise.
            determine_arg_match_level(operand, nullptr, param, FALSE, match);
            if (match->match_level != ml_no_match && match->match_level != ml_error_operand)
                match->match_level = match->user_conversion.std_conversion.needs_conversion
                                         ? ml_standard_conversion
                                         : ml_exact;
            match->param_type = param;
        } else {
            match_operand_to_code(operand, *code, match);
        }
        if (match->match_level == ml_no_match) {
            // One operand that does not fit rules out the whole alternative, so the matches
            // already made for earlier operands go too.
            free_arg_matches(matches);
            return;
        }
    }
    an_overload_candidate* candidate = alloc_overload_candidate();
    // A non-null builtin_pattern is what tells a built-in candidate from an operator function
    // later. It points into a string literal and so stays valid without being copied. A null
    // builtin_param_type means that the letters alone set the operand types.
    candidate->builtin_pattern = pattern;
    candidate->builtin_param_type = fixed_type;
    candidate->arg_matches = matches;
    candidate->next = *candidates;
    *candidates = candidate;
}

namespace {

a_boolean widens_pointers(int operator_code) {
    // These are the operators whose two pointer operands may meet in a type that neither has. The
    // conditional also has a "=PP" alternative but tries just the types its operands offer.
    switch (operator_code) {
    case op_minus:
    case op_less:
    case op_greater:
    case op_less_equal:
    case op_greater_equal:
    case op_equal:
    case op_not_equal:
    case op_minimum:
    case op_maximum:
        return TRUE;
    default:
        return FALSE;
    }
}

// The types a class operand's conversion functions yield for the code.
std::vector<a_type*> conversion_result_types(an_operand* operand, char code) {
    std::vector<a_type*> types;
    an_overload_candidate* candidates = nullptr;
    // This gathers every function that yields a fitting type instead of choosing the best one,
    // because each result type may become the common type of a separate candidate.
    try_conversion_function_match(operand, nullptr, builtin_type_set_for_type_code(code), FALSE,
                                  FALSE, FALSE, &candidates);
    for (an_overload_candidate* c = candidates; c != nullptr; c = c->next) {
        // References and top-level qualifiers are stripped, so functions returning int* and int*
        // const& offer the same type. The result is also never a reference, which
        // adjust_operand_for_builtin_operator insists on for its target.
        a_type* result = skip_typerefs(c->conversion.routine->type)->variant.routine.return_type;
        if (is_reference_type(result))
            result = type_pointed_to(skip_typerefs(result));
        types.push_back(unqualified_type(result));
    }
    free_overload_candidates(candidates);
    return types;
}

a_boolean holds_type(const std::vector<a_type*>& types, a_type* type) {
    for (a_type* t : types)
        if (identical_types(t, type))
            return TRUE;
    return FALSE;
}

} // namespace

void add_common_type_builtin_candidates(a_boolean lvalue, int operator_code, const char* pattern,
                                        an_operand_list_entry* operands,
                                        an_overload_candidate** candidates) {
    // The pattern must start with '=', which is skipped here without a test;
    // add_builtin_candidates calls this function for such alternatives.
    const char* codes = pattern + 1;
    a_boolean member_pair = codes[0] == 'O' && codes[1] == 'M';
    // The types each operand offers.
    std::vector<std::vector<a_type*>> offered;
    int position = 0;
    for (an_operand_list_entry* entry = operands; entry != nullptr;
         entry = entry->next, ++position) {
        std::vector<a_type*> types;
        an_operand* operand = &entry->operand;
        char code = codes[position];
        // An error operand, and the object operand of "->*", offer no types. The type then has to
        // come from the other operand.
        if (is_error_or_error_type(operand) || (member_pair && position == 0)) {
            // Nothing.
        } else if (is_class_operand(operand)) {
            types = conversion_result_types(operand, code);
        } else if (type_matches_type_code(decayed_type(operand), code)) {
            // The qualifiers of the object (its memory among them) are not
            // part of the value's type.
            types.push_back(unqualified_type(decayed_type(operand)));
        }
        // An empty list is added too, so that offered[i] stays the list of operand i.
        offered.push_back(types);
    }
    // Two candidates with the same common type would match the operands equally well and make the
    // operator ambiguous with itself, so each distinct type is tried once.
    std::vector<a_type*> tried;
    for (size_t i = 0; i < offered.size(); ++i) {
        for (a_type* type : offered[i]) {
            a_type* candidate_type = type;
            if (widens_pointers(operator_code) && is_pointer_type(type)) {
                for (size_t j = 0; j < offered.size(); ++j) {
                    if (j == i)
                        continue;
                    for (a_type* other : offered[j]) {
                        if (!is_pointer_type(other))
                            continue;
                        int code = 0;
                        // The composite replaces the offered type when the other operand does not
                        // offer it already. If const int* meets volatile int* and their composite
                        // is const volatile int*, both sides arrive at that type and it is tried
                        // once. If int* meets const int*, the composite is the other side's own
                        // type, so int* is kept here and const int* is tried in its turn. The last
                        // composite that qualifies is the one used.
                        a_type* composite = vyr_composite_pointer_type(type, other, FALSE, &code);
                        if (composite != nullptr && !identical_types(composite, other) &&
                            !holds_type(offered[j], composite))
                            candidate_type = composite;
                    }
                }
            }
            // A type an earlier operand offers as well is tried once.
            if (holds_type(tried, candidate_type))
                continue;
            tried.push_back(candidate_type);
            // The original pattern is passed with its '=', and the type chosen here becomes the
            // candidate's builtin_param_type.
            try_builtin_operands_match(lvalue, operator_code, pattern, operands, candidates,
                                       candidate_type);
        }
    }
}

void add_builtin_candidates(int operator_code, a_boolean unary, an_operand_list_entry* operands,
                            an_overload_candidate** candidates) {
    const char* pattern = operand_type_pattern_for_operator(operator_code, unary);
    a_boolean lvalue = FALSE;
    // The 'L' is read once for the whole pattern, so it governs the later alternatives too. A
    // non-class operand that is no lvalue rules out every built-in candidate, while a class object
    // may still convert to a reference.
    if (*pattern == 'L') {
        an_operand* first = &operands->operand;
        if (first->value_kind != vk_lvalue && !is_class_operand(first))
            return;
        lvalue = TRUE;
        ++pattern;
    }
    // Each alternative is passed as a pointer into the remaining pattern, not as a cut-out string.
    // "AA;OD;=OO" is handled at "AA;OD;=OO", then "OD;=OO", then "=OO", and the callee reads one
    // letter per operand. Candidates of all alternatives gather on the same list.
    for (const char* alternative = pattern; *alternative != '\0';) {
        if (*alternative == '=')
            add_common_type_builtin_candidates(lvalue, operator_code, alternative, operands,
                                               candidates);
        else
            try_builtin_operands_match(lvalue, operator_code, alternative, operands, candidates,
                                       nullptr);
        const char* end = std::strchr(alternative, ';');
        if (end == nullptr)
            break;
        alternative = end + 1;
    }
}

void adjust_operand_for_builtin_operator(an_arg_match* match, an_overload_candidate* candidate,
                                         int operand_number, an_operand* operand,
                                         a_boolean evaluated) {
    (void)evaluated;
    // Non-class operands are left alone, since the caller applies the usual built-in conversions
    // to them. An error operand has nothing left to convert.
    if (!is_class_operand(operand) || is_error_operand(operand))
        return;
    const char* codes = candidate->builtin_pattern;
    if (*codes == '=')
        ++codes;
    char code = codes[operand_number];
    // The target is the common type if there is one, else bool for 'B' or ptrdiff_t for 'D'. For
    // the remaining letters it stays null, and the operand takes whatever type its conversion
    // function returns.
    a_type* target = candidate->builtin_param_type;
    if (target == nullptr && code == 'B')
        target = get_bool_type();
    else if (target == nullptr && code == 'D')
        target = ptrdiff_integer_type();
    if (target != nullptr && operand_number == 0 && codes[0] == 'O' && codes[1] == 'M')
        target = match->param_type;
    if (target == nullptr) {
        // An unusable conversion is one that match_class_operand found ambiguous. The search is
        // repeated to obtain the list of competing functions for the message, and it has to come
        // out ambiguous again.
        if (match->user_conversion.is_unusable || match->user_conversion.needs_recheck) {
            a_user_conversion conversion;
            a_boolean ambiguous = FALSE;
            an_overload_candidate* listed = nullptr;
            a_boolean found = conversion_function_conversion_possible(
                operand, nullptr, builtin_type_set_for_type_code(code), cpo_implicit, &conversion,
                &ambiguous, &listed);
            if (found)
                assertion_failed(__FILE__, __LINE__, "adjust_operand_for_builtin_operator:",
                                 "unusable conversion now succeeds");
            if (!ambiguous)
                assertion_failed(__FILE__, __LINE__, "adjust_operand_for_builtin_operator:",
                                 "unusable conversion not ambiguous");
            if (listed != nullptr) {
                // The memory the object lives in is not part of the type
                // shown.
                a_type* shown = operand->type;
                a_type_qualifier_set qualifiers = accumulated_type_qualifiers(shown, FALSE);
                a_type_qualifier_set kept = remove_type_qualifiers(
                    qualifiers, tq_memory_attribute | tq_extended_attributes);
                if (kept != qualifiers)
                    shown = f_make_qualified_type(skip_typerefs(shown), kept);
                plain_error_at_type(msg_ambiguous_builtin_conversion, &operand->position, shown);
                list_overload_candidates(0, listed, nullptr, nullptr, FALSE);
                free_overload_candidates(listed);
            }
            // The operand's references are cancelled while it still describes the original
            // expression; make_error_operand then replaces it.
            cancel_operand_references(operand);
            make_error_operand(operand);
            return;
        }
        a_type* result =
            skip_typerefs(match->user_conversion.routine->type)->variant.routine.return_type;
        // A function returning a reference gives the lvalue it refers to.
        if (is_reference_type(result))
            result = nullptr;
        // A null result type asks for the conversion function's own result, so a function
        // returning int& leaves an lvalue that an assignment operator can change.
        user_convert_operand(operand, result, &match->user_conversion);
        return;
    }
    if (is_reference_type(target))
        internal_error("prep_conversion_operand: dest_type is reference");
    // The check below may fill in the conversion, so it works on a copy and the match keeps what
    // overload resolution recorded.
    a_user_conversion conversion = match->user_conversion;
    if (!conversion_possible_unless_known(operand, target, cpo_implicit, 167, &operand->position,
                                          &conversion)) {
        cancel_operand_references(operand);
        make_error_operand(operand);
        return;
    }
    convert_operand(operand, target, &conversion);
}

a_boolean arg_converts_trivially(an_operand* operand, a_type* param_type) {
    // This match lives on the stack and does not come from alloc_arg_match, so the fields needed
    // are set by hand before it is handed over.
    an_arg_match match;
    match.next = nullptr;
    match.is_object_argument = 0;
    match.builtin_conversion_type = nullptr;
    determine_arg_match_level(operand, nullptr, param_type, FALSE, &match);
    // The level is tested first, because the standard conversion describes something just when the
    // argument matched.
    return match.match_level != ml_no_match &&
           conversion_is_trivial(&match.user_conversion.std_conversion);
}

// ---------------------------------------------------------------------------
// The call of a chosen operator function

namespace {

// The object of a member call: a pointer to the class operand.
void make_object_pointer(an_operand* object) {
    // The address is taken in a second step, and just when the first left an lvalue; an error
    // operand passes through for the caller to test.
    conv_class_operand_to_object_pointer(object);
    if (object->value_kind == vk_lvalue && !is_error_operand(object))
        take_address_of_lvalue(object, FALSE);
}

// Calls the chosen function with the operands: the first is the object of a
// nonstatic member. first and arguments are consumed.
void call_operator_function(a_symbol* chosen, a_symbol* name, an_operand* first,
                            an_operand_list_entry* arguments, a_source_position* position,
                            a_source_position start, a_source_position end, an_operand* result) {
    // For a nonstatic member, first becomes the object and arguments holds the rest; for another
    // function, first is simply the first argument. So a + b is called with object a and argument
    // b, or with arguments a and b.
    a_symbol* target = fundamental_symbol(chosen);
    a_routine* routine = target->variant.routine.ptr;
    a_type* routine_type = skip_typerefs(routine->type);
    a_boolean member = routine_type->variant.routine.extra_info->this_class != nullptr;
    // If the chosen function is refused, nothing will be called, so the references of all operands
    // are dropped and the result becomes an error operand.
    if (!verify_chosen_function(chosen, name, *position)) {
        if (first != nullptr)
            cancel_operand_references(first);
        cancel_operand_list_references(arguments);
        make_error_operand(result);
        return;
    }
    an_operand function;
    make_function_designator_operand(target, FALSE, *position, ref_entry(target, *position),
                                     &function);
    an_operand object;
    an_operand* call_object = nullptr;
    if (member) {
        // The object is turned into a pointer on a copy, so the caller's operand keeps its type
        // and value kind.
        object = *first;
        make_object_pointer(&object);
        if (is_error_operand(&object)) {
            cancel_operand_list_references(arguments);
            make_error_operand(result);
            return;
        }
        // The check needs the class of the object, which is read from the pointer made above, so
        // it cannot be moved ahead of make_object_pointer.
        if (access_for_symbol(target) == 1)
            f_check_protected_member_access(target, type_pointed_to(object.type), *position);
        function.is_bound_member_function = 1;
        call_object = &object;
    }
    apply_standard_operand_conversions(&function, asoc_no_member_function_to_pointer);
    a_call_argument_state state;
    start_call_argument_processing(routine_type, routine, &state);
    // The left operand goes in before the list, because arguments are paired with parameters in
    // the order they are processed.
    if (!member && first != nullptr)
        process_call_argument(first, &state);
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next)
        process_call_argument(&a->operand, &state);
    state.end_position = end;
    finish_call_argument_processing(&state);
    read_called_routine(&function, routine);
    make_call_from_function_operand(&function, call_object, state.arg_nodes, FALSE, FALSE, FALSE,
                                    position, &end, result);
    // The result spans the whole expression from start to end, not just the operator token that
    // position refers to.
    result->position = start;
    result->end_position = end;
}

// The memory an object of the operand lies in.
int operand_memory(an_operand* operand) {
    // A type that names no memory is given the default one, so a plain object and one explicitly
    // in the default memory compare as equal.
    a_type_qualifier_set q = accumulated_type_qualifiers(operand->type, TRUE);
    return qualifiers_include_any(q, tq_memory_attribute) ? int(memory_attribute_index(q))
                                                          : vyr_default_pointer_memory_attribute();
}

// Among the implicit copy assignments of the left operand's class, the one
// whose object and parameter lie in the memories of the two operands, else
// the first declared (the one for the class's own memory).
a_symbol* implicit_copy_assignment_for(an_operand* left, an_operand* right) {
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(left->type));
    a_symbol* set = info != nullptr && info->copy_assignment != nullptr
                        ? fundamental_symbol(info->copy_assignment)
                        : nullptr;
    if (set == nullptr)
        return nullptr;
    int object_memory = operand_memory(left);
    // With no right operand, the source is taken to lie in the same memory as the object.
    int source_memory = right != nullptr ? operand_memory(right) : object_memory;
    a_symbol* first = nullptr;
    a_symbol* matching = nullptr;
    a_symbol* m =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : set;
    // The copy assignment may be a single function or an overload set. A single function is
    // visited once and its next link is not followed, as it does not lead to another member of the
    // set.
    for (; m != nullptr; m = set->kind == sk_overloaded_function ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        // Functions the user declared are passed over; the choice by memory is just among the
        // implicit ones.
        if (f->kind != sk_member_function || !is_implicit_member_routine(f))
            continue;
        a_routine_type_supplement* extra =
            skip_typerefs(f->variant.routine.ptr->type)->variant.routine.extra_info;
        if (extra->param_type_list == nullptr)
            continue;
        a_type* referred = skip_typerefs(extra->param_type_list->type);
        // A parameter that is not a reference has no referred-to memory, so it gets the empty set,
        // which is read as the default memory below.
        a_type_qualifier_set pq = is_reference_type(referred)
                                      ? accumulated_type_qualifiers(type_pointed_to(referred), TRUE)
                                      : empty_type_qualifier_set;
        a_type_qualifier_set tq = extra->this_qualifiers;
        // The plain one names no memory for its object; its parameter may
        // carry the memory a reference to the class gets.
        a_boolean plain = !qualifiers_include_any(tq, tq_memory_attribute);
        if (plain && first == nullptr)
            first = f;
        if (plain)
            continue;
        int own = qualifiers_include_any(tq, tq_memory_attribute)
                      ? int(memory_attribute_index(tq))
                      : vyr_default_pointer_memory_attribute();
        int from = qualifiers_include_any(pq, tq_memory_attribute)
                       ? int(memory_attribute_index(pq))
                       : vyr_default_pointer_memory_attribute();
        // Both memories must agree, and the first function that fits is kept.
        if (own == object_memory && from == source_memory && matching == nullptr)
            matching = f;
    }
    // Objects in the default memory take the plain one.
    a_boolean plain_memories =
        object_memory == vyr_default_pointer_memory_attribute() && source_memory == object_memory;
    // Two objects in the default memory take the plain function if there is one, as does a pair
    // that no function fits. If only the object lies elsewhere and a function exists for exactly
    // that pair, that function is returned. The result is null when there is neither, and the
    // caller then keeps its earlier choice.
    return first != nullptr && (plain_memories || matching == nullptr) ? first : matching;
}

a_source_position earliest(a_source_position a, a_source_position b) {
    // A seq of 0 marks an unset position, which must not win as the smallest; the other position
    // is returned instead. Otherwise seq decides and then column, so (5, 9) and (5, 3) give (5,
    // 3).
    if (a.seq == 0)
        return b;
    if (b.seq == 0)
        return a;
    return (b.seq < a.seq || (b.seq == a.seq && b.column < a.column)) ? b : a;
}

a_source_position latest(a_source_position a, a_source_position b) {
    // Here an unset position would lose the comparison anyway, but the test keeps this the mirror
    // image of earliest. Equal positions return the first one.
    if (a.seq == 0)
        return b;
    if (b.seq == 0)
        return a;
    return (b.seq > a.seq || (b.seq == a.seq && b.column > a.column)) ? b : a;
}

constexpr int msg_not_lvalue_or_function = 158;

} // namespace

// TRUE means that result holds the outcome, be it a call, a dependent node or an error. FALSE
// means that the caller must apply the built-in operator to left and right, which may have been
// converted in place by then, so it must not go back to earlier copies of them.
a_boolean check_for_operator_overloading(int operator_code, a_boolean unary, a_boolean only_members,
                                         a_boolean builtin_candidates,
                                         a_boolean leave_missing_to_caller, an_operand* left,
                                         an_operand* right, a_source_position* position,
                                         uint32_t tsn, an_operand* result) {
    (void)tsn;
    an_operand* second = unary ? nullptr : right;
    // A dependent operand has no known type to match candidates against, so a template node is
    // built instead and overload resolution is left to instantiation.
    if (in_template_definition_context() &&
        (type_tree_is_dependent(left->type) ||
         (second != nullptr && type_tree_is_dependent(second->type)))) {
        // Each instance resolves the operator with its own arguments.
        constexpr int opname_arrow = 40, opname_call = 41, opname_question = 43;
        if (operator_code == opname_call || operator_code == opname_question)
            // Their scanners build the dependent call and conditional.
            return FALSE;
        if (operator_code == opname_arrow) {
            // The object's value: each instance applies its own chain.
            *result = *left;
            template_value_conversion(result, FALSE, TRUE);
            // The type of the arrow's result is unknown until instantiation, and the placeholder
            // keeps whatever is built on it dependent.
            result->type = placeholder_template_param_type;
            result->position = *position;
            return TRUE;
        }
        an_expr_operator_kind op = operator_for_operator_name(operator_code, unary);
        if (unary) {
            // In a constant expression the address can be taken of an lvalue or a function; other
            // operands are rejected already in the template definition instead of in each
            // instance.
            if (op == eok_generic_address_of && constant_expression_context() &&
                left->value_kind != vk_lvalue && left->value_kind != vk_function &&
                !is_error_operand(left)) {
                error_at(msg_not_lvalue_or_function, &left->position);
                cancel_operand_references(left);
                make_error_operand(result);
            } else {
                template_unary_operation(op, left, result, position);
            }
        } else {
            template_binary_operation(op, left, right, result, position);
        }
        result->position = *position;
        return TRUE;
    }
    // Expression kinds up to esk_constant never call an operator function, so the operands go back
    // untouched. The test relies on the order of the enumerators: a new kind placed below
    // esk_constant would lose operator overloading.
    if (expr_stack_top->kind <= esk_constant)
        return FALSE;
    // The extent is worked out before overload resolution, because the operands may be converted
    // or replaced by error operands later and their positions are needed for the result.
    a_source_position start = earliest(*position, left->position);
    a_source_position end = latest(*position, left->end_position);
    if (second != nullptr) {
        start = earliest(start, second->position);
        end = latest(end, second->end_position);
    }
    auto error_result = [&]() {
        cancel_operand_references(left);
        if (second != nullptr)
            cancel_operand_references(second);
        make_error_operand(result);
        result->position = start;
        result->end_position = end;
    };
    if (is_error_or_error_type(left) || is_error_or_error_type(second)) {
        a_boolean known = operator_name_identifier_exists(operator_code);
        // The error is absorbed here if an operator function of this name could have applied, or
        // if the caller does not deal with missing operators. With only members allowed, that
        // takes a left operand that is a class object or itself an error.
        if ((known && (!only_members || is_error_or_error_type(left) || is_class_operand(left))) ||
            !leave_missing_to_caller) {
            error_result();
            return TRUE;
        }
        return FALSE;
    }
    // C++ lets an operator function apply only if some operand has class or enumeration type.
    // Testing this before anything is allocated keeps arithmetic on built-in types cheap.
    auto takes_part = [](an_operand* operand) {
        return operand != nullptr &&
               (is_class_operand(operand) || is_enum_type(skip_typerefs(operand->type)));
    };
    if (!takes_part(left) && !takes_part(second))
        return FALSE;
    // The operands as an argument list.
    an_operand_list_entry* operands = alloc_operand_list_entry();
    // The list holds copies used for matching and for messages; the operands that get converted
    // later are left and right themselves.
    operands->operand = *left;
    if (right != nullptr) {
        operands->next = alloc_operand_list_entry();
        operands->next->operand = *right;
    }
    an_overload_candidate* candidates = nullptr;
    a_symbol* member_name = nullptr;
    an_object_context member_context;
    if (is_class_operand(left)) {
        a_type* class_type = skip_typerefs(left->type);
        // The class must be complete before the lookup, or the operator functions of a template
        // class not yet instantiated would not be found.
        instantiate_template_class_if_needed(class_type);
        member_name = lookup_member_operator_function(operator_code, class_type);
        if (member_name != nullptr) {
            if (!(member_name->flags & sf_parent_is_class))
                internal_error("check_for_operator_overloading: func not member");
            // The scope object makes the left operand's type the object type while member
            // candidates are added. The object is therefore not an argument, and the list passed
            // starts at the second operand.
            a_candidate_object_scope scope(&member_context, left->type);
            add_candidates_from_symbol(operands->next, member_name, FALSE, &candidates);
        }
    }
    a_symbol* nonmember_name = nullptr;
    if (!only_members) {
        // The right operand's class is completed as well, since its associated scopes are searched
        // below. The left one was completed for the member lookup.
        if (is_class_operand(second))
            instantiate_template_class_if_needed(skip_typerefs(second->type));
        identifier_locator locator = null_locator;
        make_operator_name_locator(operator_code, vyr_default_pointer_memory_attribute(), &locator,
                                   *position);
        a_symbol* found = lookup_identifier_with_options(&locator, 0);
        if (found != nullptr && (found->flags & sf_parent_is_class)) {
            // Members of enclosing classes are no non-member candidates and
            // hide none: the functions of the enclosing namespaces count.
            locator = null_locator;
            make_operator_name_locator(operator_code, vyr_default_pointer_memory_attribute(),
                                       &locator, *position);
            found = lookup_identifier_with_options(&locator, lo_no_class_levels);
        }
        // The symbol recorded in the locator is taken before found may be cleared below, because
        // whether the associated scopes are searched depends on what the name first led to.
        a_symbol* as_found = locator.symbol != nullptr ? locator.symbol : found;
        if (found != nullptr && found->kind != sk_routine && found->kind != sk_member_function &&
            found->kind != sk_overloaded_function && found->kind != sk_function_template)
            found = nullptr;
        // Non-member candidates have no object, so a context with a null type replaces the member
        // one until the end of this block.
        an_object_context no_object;
        a_candidate_object_scope scope(&no_object, nullptr);
        if (found != nullptr && (found->flags & sf_parent_is_class)) {
            // A member found by ordinary lookup is a member candidate
            // already.
        } else if (found != nullptr && lookup_result_suppresses_adl(as_found)) {
            // When the name found suppresses argument-dependent lookup, the functions found by
            // ordinary lookup are the only non-member candidates.
            nonmember_name = found;
            add_candidates_from_symbol(operands, found, FALSE, &candidates);
        } else {
            // The operand types, in operand order, tell the lookup which classes and namespaces to
            // search besides the scopes already seen.
            a_type_list_node* types = nullptr;
            a_type_list_node** tail = &types;
            for (an_operand_list_entry* e = operands; e != nullptr; e = e->next) {
                auto* node =
                    static_cast<a_type_list_node*>(alloc_in_region(0, sizeof(a_type_list_node)));
                node->next = nullptr;
                node->type = e->operand.type;
                *tail = node;
                tail = &node->next;
            }
            a_lookup_candidate* lookup =
                lookup_operator_in_associated_scopes(found, &locator, types);
            nonmember_name = found;
            for (a_lookup_candidate* c = lookup; c != nullptr; c = c->next) {
                // If ordinary lookup found nothing, the first function from the associated scopes
                // stands in as the name, which is needed later to verify the chosen function.
                if (nonmember_name == nullptr)
                    nonmember_name = c->symbol;
                add_candidates_from_symbol(operands, c->symbol, (c->flags & 1) != 0, &candidates,
                                           (c->flags & 1) != 0);
            }
        }
    }
    // Built-in candidates join the same list as the operator functions, so the two kinds compete
    // by the same ranking.
    if (builtin_candidates)
        add_builtin_candidates(operator_code, unary, operands, &candidates);
    a_boolean error_operand_ambiguity = FALSE;
    a_boolean ambiguous = FALSE;
    // Afterwards an empty list means that nothing was viable, and an unambiguous result has the
    // winner at its head. On ambiguity the list is kept for the message.
    select_best_candidate(&candidates, position, &error_operand_ambiguity, &ambiguous);
    a_boolean handled = TRUE;
    if (ambiguous && operator_code == op_assign && class_assigns_bitwise(left->type)) {
        // The implicit copy assignments of a class assigned bitwise (one per
        // pair of memories) are all the built-in assignment.
        a_boolean all_implicit = TRUE;
        for (an_overload_candidate* c = candidates; c != nullptr; c = c->next)
            all_implicit = all_implicit && c->routine_symbol != nullptr &&
                           is_implicit_member_routine(c->routine_symbol);
        if (all_implicit) {
            // This return skips the common clean-up at the end of the function, so both lists are
            // released here.
            free_overload_candidates(candidates);
            free_operand_list(operands);
            return FALSE;
        }
    }
    if (operator_code == op_assign && is_class_operand(left) && candidates != nullptr &&
        candidates->routine_symbol != nullptr &&
        is_implicit_member_routine(candidates->routine_symbol)) {
        // The implicit copy assignments of a class (one per pair of
        // memories): the one for the memories of the two objects, else the
        // one for the class's own memory.
        a_boolean all_implicit = TRUE;
        // The loop runs just for an ambiguous result. When a single implicit assignment has won,
        // its memories still have to be checked, and all_implicit then stays TRUE.
        for (an_overload_candidate* c = candidates; ambiguous && c != nullptr; c = c->next)
            all_implicit = all_implicit && c->routine_symbol != nullptr &&
                           is_implicit_member_routine(c->routine_symbol);
        a_symbol* chosen = all_implicit ? implicit_copy_assignment_for(left, right) : nullptr;
        if (chosen != nullptr) {
            // The other candidates are freed and the link is cut, because the clean-up at the end
            // frees the list again from its head.
            free_overload_candidates(candidates->next);
            candidates->next = nullptr;
            candidates->routine_symbol = chosen;
            ambiguous = FALSE;
        }
    }
    if (error_operand_ambiguity) {
        // No message is given here: the outcome hinged on an operand that is already in error, and
        // a second message would add nothing.
        error_result();
    } else if (ambiguous) {
        plain_error_at_str(msg_ambiguous_operator, position, opname_names[operator_code]);
        list_overload_candidates(operator_code, candidates, nullptr, operands);
        error_result();
    } else if (candidates == nullptr) {
        if (leave_missing_to_caller) {
            // The operands have not been changed on this path, so the caller can still apply its
            // own operator or give its own message.
            handled = FALSE;
        } else {
            plain_error_at_str(msg_no_operator, position, opname_names[operator_code]);
            list_overload_candidates(operator_code, nullptr, nullptr, operands);
            error_result();
        }
    } else if (candidates->builtin_pattern != nullptr) {
        // The built-in operator applies to the converted operands.
        handled = FALSE;
        an_arg_match* match = candidates->arg_matches;
        // The conversions are made on left and right themselves, which is how the caller gets
        // operands of built-in type back along with FALSE.
        adjust_operand_for_builtin_operator(match, candidates, 0, left, TRUE);
        if (second != nullptr && match != nullptr && match->next != nullptr)
            adjust_operand_for_builtin_operator(match->next, candidates, 1, second,
                                                operator_code != op_logical_and &&
                                                    operator_code != op_logical_or &&
                                                    operator_code != op_conditional);
    } else {
        a_symbol* chosen = candidates->routine_symbol;
        a_routine* routine = fundamental_symbol(chosen)->variant.routine.ptr;
        a_boolean member =
            skip_typerefs(routine->type)->variant.routine.extra_info->this_class != nullptr;
        // The same exception as for the ambiguous case above, here for a single implicit
        // assignment that won outright.
        a_boolean implicit_bitwise_copy = operator_code == op_assign && member &&
                                          (routine->flags1 & rf1_implicitly_declared) &&
                                          class_assigns_bitwise(left->type);
        if (implicit_bitwise_copy) {
            // The implicit copy assignment of a class assigned bitwise is the
            // built-in assignment.
            handled = FALSE;
        } else {
            // An implicitly declared function has no body until it is defined, so this has to come
            // before the call to it is built.
            if (routine->flags1 & rf1_implicitly_declared)
                define_implicit_member_function(routine);
            an_operand_list_entry* arguments = nullptr;
            an_operand_list_entry* second_entry = nullptr;
            // The call gets a new list with just the right operand, since the matching list also
            // starts with the left one, which is passed separately.
            if (right != nullptr) {
                second_entry = alloc_operand_list_entry();
                second_entry->operand = *right;
                arguments = second_entry;
            }
            call_operator_function(chosen, member ? member_name : nonmember_name, left, arguments,
                                   position, start, end, result);
            free_operand_list(second_entry);
        }
    }
    // Both lists are released whether or not the operator was handled; left, right and result do
    // not live in them.
    free_overload_candidates(candidates);
    free_operand_list(operands);
    return handled;
}

void call_selected_operator_function(a_symbol* chosen, an_operand* first, an_operand* second,
                                     a_source_position* position, an_operand* result) {
    // No overload resolution takes place here: the caller has already settled on the function,
    // which also serves as the name to verify. A null second operand means a unary operator, and
    // the result then ends where the first operand ends.
    an_operand_list_entry* arguments = nullptr;
    if (second != nullptr) {
        arguments = alloc_operand_list_entry();
        arguments->operand = *second;
    }
    call_operator_function(chosen, chosen, first, arguments, position, first->position,
                           second != nullptr ? second->end_position : first->end_position, result);
    free_operand_list(arguments);
}

a_boolean check_for_operator_overloading(int operator_code, an_operand* left, an_operand* right,
                                         a_source_position* position, uint32_t tsn,
                                         an_operand* result) {
    // The postfix forms arrive with an integer as right operand, so x++ counts as binary here and
    // ++x as unary.
    a_boolean unary = right == nullptr;
    // C++ allows assignment, subscript, arrow and call operators as member functions only, so the
    // search for non-members is skipped for them.
    a_boolean only_members = operator_code == op_assign || operator_code == op_subscript ||
                             operator_code == op_arrow || operator_code == op_call;
    // These operators have no entry in operand_type_pattern_for_operator, and asking it for one
    // would be an internal error.
    a_boolean builtins = operator_code != op_assign && operator_code != op_comma &&
                         operator_code != op_arrow && operator_code != op_call &&
                         !(unary && operator_code == op_and);
    // The scanner applies the built-in arrow, address-of, comma and "?:"
    // itself, the postfix forms when their built-in operator applies, and an
    // assignment to anything but a class object.
    a_boolean postfix = !unary && (operator_code == op_increment || operator_code == op_decrement);
    // For the remaining operators a missing match is reported at once. A class object a with no
    // fitting a + b gets the message, while a comma with no operator function goes back to the
    // caller quietly.
    a_boolean leave_missing = operator_code == op_arrow || (unary && operator_code == op_and) ||
                              operator_code == op_comma || operator_code == op_conditional ||
                              ((postfix || operator_code == op_assign) && !is_class_operand(left));
    return check_for_operator_overloading(operator_code, unary, only_members, builtins,
                                          leave_missing, left, right, position, tsn, result);
}

// ---------------------------------------------------------------------------
// Calls of class objects

void add_surrogate_call_candidates(an_operand* object, an_operand_list_entry* arguments,
                                   an_overload_candidate** candidates) {
    an_overload_candidate* conversions = nullptr;
    // The 16 is the type set of code 'F', pointer to function, so conversions to other types are
    // not considered.
    try_conversion_function_match(object, nullptr, 16, FALSE, FALSE, FALSE, &conversions);
    for (an_overload_candidate* c = conversions; c != nullptr; c = c->next) {
        a_type* result = skip_typerefs(c->conversion.routine->type)->variant.routine.return_type;
        if (is_reference_type(result))
            result = type_pointed_to(skip_typerefs(result));
        // A reference to a function or to a pointer to function.
        a_type* function_type = is_routine_type(skip_typerefs(result))
                                    ? skip_typerefs(result)
                                    : type_pointed_to(skip_typerefs(result));
        an_overload_candidate* added = nullptr;
        // Just the call's arguments are matched against the function type here. The object's own
        // match is added afterwards, and a conversion whose function cannot take the arguments
        // adds nothing.
        determine_surrogate_viability(arguments, function_type, &added);
        if (added == nullptr)
            continue;
        // The object argument is the object converted by the function.
        an_arg_match* object_match = alloc_arg_match();
        object_match->match_level = ml_user_conversion;
        object_match->is_object_argument = 1;
        object_match->user_conversion = c->conversion;
        object_match->param_type = c->arg_matches != nullptr ? c->arg_matches->param_type : nullptr;
        // The object's match goes in front of the argument matches, in the same place as the
        // object of a member call.
        object_match->next = added->arg_matches;
        added->arg_matches = object_match;
        // scan_class_object_call recognizes a surrogate by this field. The conversion is copied
        // along, since the list it comes from is freed at the end.
        added->surrogate_conversion = c->routine_symbol;
        added->conversion = c->conversion;
        added->next = *candidates;
        *candidates = added;
    }
    free_overload_candidates(conversions);
}

void scan_class_object_call(an_operand* callee, an_operand* result, a_source_position* position,
                            a_source_position start) {
    a_source_position end;
    an_operand_list_entry* list = nullptr;
    // The arguments are read before anything is decided, so even a call that fails has consumed
    // its tokens and knows where it ends.
    scan_call_arguments(nullptr, nullptr, &list, FALSE, nullptr, TRUE, FALSE, &end);
    a_type* class_type = skip_typerefs(callee->type);
    if (in_template_definition_context() && type_tree_is_dependent(class_type)) {
        // Each instance calls its own operator function.
        make_dependent_call(callee, nullptr, list, result);
        result->position = start;
        result->end_position = end;
        set_node_positions_from_operand(result, nullptr);
        return;
    }
    instantiate_template_class_if_needed(class_type);
    // After this has run the argument list is gone and the callee's references are cancelled, so
    // each use is followed by a return.
    auto fail = [&]() {
        cancel_operand_references(callee);
        cancel_operand_list_references(list);
        free_operand_list(list);
        make_error_operand(result);
        result->position = start;
        result->end_position = end;
    };
    a_boolean error_argument = FALSE;
    for (an_operand_list_entry* a = list; a != nullptr; a = a->next)
        error_argument |= is_error_or_error_type(&a->operand);
    an_overload_candidate* candidates = nullptr;
    // Not finding operator() is no error yet, since a conversion to a pointer to function may
    // still make the call possible.
    a_symbol* name = lookup_member_operator_function(op_call, class_type);
    // The context is declared outside the block so that rejected_for_qualifiers can still be read
    // when the message is chosen, after the scope object has ended.
    an_object_context context;
    {
        a_candidate_object_scope scope(&context, callee->type);
        if (name != nullptr)
            add_candidates_from_symbol(list, name, FALSE, &candidates);
        add_surrogate_call_candidates(callee, list, &candidates);
    }
    // Selection can empty the list, so this is noted beforehand. It separates an object that
    // cannot be called at all from one whose functions do not fit these arguments.
    a_boolean any_candidate = candidates != nullptr;
    a_boolean error_operand_ambiguity = FALSE;
    a_boolean ambiguous = FALSE;
    select_best_candidate(&candidates, position, &error_operand_ambiguity, &ambiguous);
    if (error_operand_ambiguity) {
        fail();
        return;
    }
    // Messages need the object as a pointer, so a copy is converted and the callee stays as it was
    // for the clean-up and the call.
    an_operand object_operand = *callee;
    if (ambiguous) {
        // A single surrogate among the tied candidates selects the message that names the class.
        // Without one, every candidate came from operator(), so name is not null.
        a_boolean surrogate = FALSE;
        for (an_overload_candidate* c = candidates; c != nullptr; c = c->next)
            surrogate |= c->surrogate_conversion != nullptr;
        make_object_pointer(&object_operand);
        if (surrogate)
            plain_error_at_type(msg_ambiguous_object_call, position, class_type);
        else
            plain_error_at_sym(msg_ambiguous_instance, position, name);
        list_overload_candidates(0, candidates, &object_operand, list);
        free_overload_candidates(candidates);
        fail();
        return;
    }
    if (candidates == nullptr) {
        // An argument in error makes the mismatch a consequence of that error, so no further
        // message is given.
        if (!error_argument) {
            if (name == nullptr && !any_candidate) {
                error_at(msg_no_call_operator, position);
            } else {
                make_object_pointer(&object_operand);
                plain_error_at_sym(context.rejected_for_qualifiers ? 1087
                                                                   : msg_no_matching_instance,
                                   position, name != nullptr ? name : callee->variant.symbol);
                list_overload_candidates(0, nullptr, &object_operand, list);
            }
        }
        fail();
        return;
    }
    if (candidates->surrogate_conversion != nullptr) {
        // The object converted to the pointer to function is called.
        a_user_conversion conversion = candidates->conversion;
        a_type* pointer = skip_typerefs(conversion.routine->type)->variant.routine.return_type;
        if (is_reference_type(pointer))
            pointer = type_pointed_to(skip_typerefs(pointer));
        // A conversion to a reference to function yields a function type, which is made a pointer
        // so that both forms are called alike.
        if (is_routine_type(skip_typerefs(pointer)))
            pointer = make_pointer_type(skip_typerefs(pointer));
        // The conversion was copied above, so the candidates can be released before the callee is
        // converted.
        free_overload_candidates(candidates);
        an_operand function = *callee;
        user_convert_operand(&function, unqualified_type(pointer), &conversion);
        if (is_error_operand(&function)) {
            fail();
            return;
        }
        a_type* routine_type = type_pointed_to(skip_typerefs(function.type));
        a_call_argument_state state;
        // The call goes through a pointer, so the function type is known but no particular routine
        // is, and null is passed for it.
        start_call_argument_processing(routine_type, nullptr, &state);
        for (an_operand_list_entry* a = list; a != nullptr; a = a->next)
            process_call_argument(&a->operand, &state);
        state.end_position = end;
        finish_call_argument_processing(&state);
        // The processed arguments are held by the state from here on, which is why the list can go
        // before the call is built.
        free_operand_list(list);
        make_call_from_function_operand(&function, nullptr, state.arg_nodes, FALSE, FALSE, FALSE,
                                        position, &end, result);
        result->position = start;
        result->end_position = end;
        return;
    }
    // The symbol is read out before its candidate is freed.
    a_symbol* chosen = candidates->routine_symbol;
    free_overload_candidates(candidates);
    // The callee is passed as first and becomes the object. The call consumes the arguments but
    // not the list entries, which are freed after it.
    call_operator_function(chosen, name, callee, list, position, start, end, result);
    free_operand_list(list);
}
