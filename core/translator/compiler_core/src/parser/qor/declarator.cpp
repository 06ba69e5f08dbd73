// Declarators: the pointer, reference, pointer-to-member, array and
// function parts around the declared name, and function declarators with
// their parameter lists.
//
// A declarator is read without recursion over its parentheses: the steps are
// collected in a pool (the prefix operators of every nesting level, then the
// suffixes, innermost level first) and the type is built from them afterwards,
// outermost level first, so that an inner declarator binds tighter than the
// suffixes outside it.
#include "parser/qor/declarator.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

// Parses declarators and function parameter lists and builds the declared type. declarator()
// records pointer operators through scan_ptr_operators, the name through scan_declarator_id and
// the array and function parts through scan_suffixes, then replays the records through
// derive_type. Function parts go to function_declarator, which calls declarator() again for
// parameters, so nested calls share one step pool and each must cut it back to where it began.
// Errors are reported where they are found, and the error type then carries through the rest of
// the build without further derivation.
enum a_step_kind : uint8_t {
    sk_step_pointer = 1,
    sk_step_reference,
    sk_step_ptr_to_member,
    sk_step_array,
    sk_step_routine,
    sk_step_qualify,
};

// One recorded operator. depth is the number of open parentheses around it and decides when the
// build applies it. An array or routine entry is incomplete while it waits here: derive_type
// supplies its element or return type. For pointer-like steps the qualifiers are those written
// after the operator.
struct a_step {
    a_step_kind kind;
    int depth;
    a_type_qualifier_set qualifiers;
    a_type* entry; // array or routine entry; the class of a pointer to member
    a_source_position position;
    a_source_position qualifier_position;
};

// Steps of the declarators being read; a nested declarator (a parameter)
// works above the steps of the one that contains it.
std::vector<a_step> step_pool;
// Declarators open inside one another (parameters of parameters).
int nested_declarators = 0;

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean in_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

// Limits three things: the steps of one declarator, its parentheses, and declarators nested
// through parameter lists. A value equal to its limit still passes.
void check_depth(size_t steps, int parens) {
    if (steps > size_t(max_declarator_depth) || parens > max_declarator_depth ||
        nested_declarators > max_nested_declarators)
        catastrophe(143);
}

// Consulted only where the name may be left out; a token outside this set there means an abstract
// declarator.
a_boolean is_name_token() {
    return curr_token == tok_identifier || curr_token == tok_operator ||
           curr_token == tok_tilde || curr_token == tok_colon_colon;
}

} // namespace

// Both are reset together: leftover steps or a count that is not back at zero would eat into the
// limits that check_depth applies.
void declarator_one_time_init() {
    step_pool.clear();
    nested_declarators = 0;
}

// ---------------------------------------------------------------------------
// Checks on derived types

a_boolean check_restrict_allowed(a_type* type, a_source_position* position) {
    a_type* skipped = skip_typerefs(type);
    // The error type is accepted so that a type already reported does not cause a second message.
    if (skipped->kind == tk_error)
        return TRUE;
    if (skipped->kind == tk_pointer) {
        // restrict needs a pointer to an object. "int *restrict p" passes, "int (*restrict f)()"
        // gets 644, and a type that is no pointer at all gets 643 below.
        if (is_routine_type(skipped->variant.pointer.type)) {
            error_at(644, position);
            return FALSE;
        }
        return TRUE;
    }
    if (skipped->kind == tk_ptr_to_member)
        return TRUE;
    error_at(643, position);
    return FALSE;
}

namespace {

// An incomplete class, struct, union or enum type (to be completed later).
a_boolean is_completable_type(a_type* type) {
    a_type* t = skip_typerefs(type);
    if (!(t->flags & tf_incomplete))
        return FALSE;
    // Classes and enums can still be completed by a later definition. void fails both tests, so it
    // is never completable.
    return is_class_kind_type(t) ||
           (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum));
}

// Decides whether an element type may still be incomplete. A complete one passes at once, and a
// class or enum awaiting its definition passes too, with a diagnostic in strict C.
a_boolean element_type_acceptable(a_type* array, a_type* element) {
    a_type* e = skip_typerefs(element);
    if (!(e->flags & tf_incomplete))
        return TRUE;
    if (is_completable_type(e)) {
        if (!is_cplusplus() && strict_mode)
            diag_at(strict_mode_severity, 731, &curr_decl_position);
        return TRUE;
    }
    // Three kinds of array carry an element count of 0: "[]", a bound held as an expression or
    // template constant, and an explicit zero. Only the flags tell them apart, and just the first
    // counts as unknown.
    a_boolean unknown_bound =
        (array->variant.array.array_flags & (atf_expr_bound | atf_constant_bound)) == 0 &&
        array->variant.array.number_of_elements == 0 &&
        !(array->variant.array.array_flags & atf_explicit_zero_bound);
    // Covers "struct S a[][3]" with S incomplete: the element S[3] is itself an incomplete array.
    // It is accepted if the outer bound is unknown, or with any bound in GNU C.
    if ((unknown_bound || gnu_c_mode) && e->kind == tk_array &&
        is_completable_type(innermost_array_element_type(e)))
        return TRUE;
    return FALSE;
}

// Reports qualifiers that have no effect on a returned value; the type comes back unchanged on
// every path. restrict alone and reference types pass silently.
a_type* qualify_return_check(a_type* t, a_source_position* position) {
    a_type_qualifier_set q = accumulated_type_qualifiers(t, TRUE);
    unsigned cv = unsigned(q) & (tq_const | tq_volatile | tq_restrict);
    if (cv == 0 || cv == tq_restrict || is_reference_type(t))
        return t;
    a_type* skipped = skip_typerefs(t);
    if (is_cplusplus()) {
        // In C++ a qualified class object can be returned, and a template parameter may turn out
        // to be a class, so neither is reported.
        if (is_class_kind_type(skipped) || skipped->kind == tk_template_param)
            return t;
        diag_at(template_class_scope_depth() != 0 ? es_remark : es_warning, 815, position);
    } else {
        // "volatile void" as a C return type gets only a remark; other qualified returns get the
        // warning.
        diag_at(skipped->kind == tk_void && cv == tq_volatile ? es_remark : es_warning, 815,
                position);
    }
    return t;
}

// Handles restrict that the pointer carries itself once it points to a routine: the qualifier is
// reported, and the pointer is rebuilt with only its remaining qualifiers.
a_type* restrict_on_pointer_to_routine(a_type* pointer, a_source_position* position) {
    a_type_qualifier_set q = accumulated_type_qualifiers(pointer, TRUE);
    if (!qualifiers_include_any(q, tq_restrict))
        return pointer;
    error_at(644, position);
    return make_qualified_type(skip_typerefs(pointer),
                               remove_type_qualifiers(q, tq_restrict));
}

} // namespace

// Applies one step to base and returns the new type, or the error type after reporting. kind takes
// the a_step_kind values. class_or_entry is the class for a pointer to member, and for arrays and
// routines the entry prepared earlier, which is completed in place and returned. An error base
// comes back as it is, so one mistake does not set off a chain of messages.
a_type* derive_type(a_type* base, uint8_t kind, a_type_qualifier_set qualifiers,
                    a_type* class_or_entry, a_source_position* position,
                    a_boolean accept_element_kinds) {
    a_type* t = base;
    if (is_error_type(t) && kind != sk_step_qualify)
        return t;
    a_type* skipped = skip_typerefs(t);
    switch (kind) {
    case sk_step_pointer: {
        if (is_reference_type(skipped)) {
            error_at(248, position);
            return get_error_type();
        }
        // A function type with qualifiers but no class, as in "typedef void F() const;", can only
        // describe a member function. "F*" is therefore refused, while a pointer to member made
        // from F is not subject to this test.
        if (skipped->kind == tk_routine &&
            !qualifiers_are_empty(skipped->variant.routine.extra_info->this_qualifiers) &&
            skipped->variant.routine.extra_info->this_class == nullptr) {
            error_at(990, position);
            return get_error_type();
        }
        a_type* pointer = make_pointer_type(t);
        return pointer != nullptr ? pointer : get_error_type();
    }
    case sk_step_reference: {
        if (is_reference_type(skipped)) {
            error_at(249, position);
            return get_error_type();
        }
        if (skipped->kind == tk_void) {
            error_at(250, position);
            return get_error_type();
        }
        // The same rule as for pointers: a qualified function type without a class cannot be
        // referred to either.
        if (skipped->kind == tk_routine &&
            !qualifiers_are_empty(skipped->variant.routine.extra_info->this_qualifiers) &&
            skipped->variant.routine.extra_info->this_class == nullptr) {
            error_at(990, position);
            return get_error_type();
        }
        a_type* reference = make_reference_type(t);
        return reference != nullptr ? reference : get_error_type();
    }
    case sk_step_ptr_to_member: {
        // Without a usable class there is nothing to point into; the error type is returned
        // without a new message.
        if (class_or_entry == nullptr || is_error_type(class_or_entry))
            return get_error_type();
        if (skipped->kind == tk_void || is_reference_type(skipped)) {
            error_at_type(558, position, t);
            return get_error_type();
        }
        a_type* pm = make_ptr_to_member_type(t, class_or_entry);
        if (pm == nullptr) {
            error_at(pa_message(77), position);
            return get_error_type();
        }
        // Done after the type is made because the check takes the class from the new
        // pointer-to-member type; only pointers to member functions need it.
        if (skipped->kind == tk_routine)
            check_ptr_to_member_class_complete(pm_member_type(pm), position);
        return pm;
    }
    case sk_step_array: {
        a_type* array = class_or_entry;
        // A bound already reported leaves the error type, which is shared.
        if (is_error_type(array))
            return array;
        // The first matching reason picks the message. accept_element_kinds waives only the last
        // one, the incomplete element; functions, void and references are refused regardless.
        int number = 0;
        if (skipped->kind == tk_routine)
            number = 88;
        else if (skipped->kind == tk_void)
            number = 89;
        else if (is_reference_type(skipped))
            number = 251;
        else if (!element_type_acceptable(array, t) && !accept_element_kinds)
            number = 98;
        if (number != 0) {
            error_at(number, position);
            return get_error_type();
        }
        // The size can be computed only now that the element type is known. If set_array_type_size
        // fails, the array is given up for the error type.
        array->variant.array.element_type = t;
        array->size = 0;
        if (!set_array_type_size(array, FALSE))
            return get_error_type();
        return array;
    }
    case sk_step_routine: {
        a_type* routine = class_or_entry;
        // A function can return neither a function nor an array. A pointer to either passes, since
        // its own kind is tk_pointer.
        if (skipped->kind == tk_routine) {
            error_at(90, position);
            return get_error_type();
        }
        if (skipped->kind == tk_array) {
            error_at(91, position);
            return get_error_type();
        }
        // Called for its diagnostics only; the return type is stored as it was given.
        qualify_return_check(t, position);
        routine->variant.routine.return_type = t;
        return routine;
    }
    case sk_step_qualify:
        // The only step that gets here with an error base, which is handed back without
        // qualifiers.
        if (qualifiers_are_empty(qualifiers) || is_error_type(t))
            return t;
        return make_qualified_type(t, qualifiers);
    default:
        internal_error("check_for_restrict...: bad type kind");
    }
}

// ---------------------------------------------------------------------------
// Qualifier sequences

a_type_qualifier_set scan_cv_qualifier_seq(a_boolean vendor_only) {
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type* type = nullptr;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    decl_specifier_info info;
    // Borrows the general specifier parser but restricts it to qualifiers and lets the type be
    // missing; apart from the qualifiers, everything it returns is dropped.
    a_decl_spec_control control = dsc_qualifiers_only | dsc_type_optional;
    if (vendor_only)
        control |= dsc_vendor_qualifiers_only;
    decl_specifiers(control, &result, &storage_class, &type, &qualifiers, nullptr, &info, nullptr);
    return qualifiers;
}

namespace {

// Tested before each call of scan_cv_qualifier_seq in this file, so that function starts on a
// qualifier token.
a_boolean starts_cv_qualifier() {
    switch (curr_token) {
    case tok_const:
    case tok_volatile:
    case tok_restrict:
    case tok_vyr_type_qualifier:
    case tok_vyr_memory_attribute:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// The declarator being read

struct a_declarator_scan {
    a_declarator_control control;
    a_declarator_result* result;
    a_type* base_type;
    // Starts as the caller's class and is replaced by the qualifying class once a name such as
    // "S::f" has been read.
    a_type* class_type;
    identifier_locator* locator;
    decl_parse_state* parse_state;
    decl_position_block* position;
    an_attribute** attributes;
    // Positions in step_pool are kept as indices because parameter declarators push onto the same
    // vector and may move its elements.
    size_t pool_base;
    // Steps from pool_base up to here are prefixes, those from here on are suffixes; the build
    // reads the two parts in opposite directions.
    size_t suffix_start;
    int depth = 0;
    // Set once a name was attempted, even if it was wrong; the locator's erroneous flag tells
    // whether it is usable.
    a_boolean name_scanned = FALSE;
    a_boolean constructor = FALSE;
    a_boolean destructor = FALSE;
    // Keeps a second parameter list, as in "f(int)(int)", from being taken for the list of the
    // declared name.
    a_boolean function_after_name_seen = FALSE;
    // Counts the class scopes opened for a qualified name so that exactly as many are closed at
    // the end of the declarator.
    int pushed_reactivation_scopes = 0;
    a_boolean misra_102_reported = FALSE;
};

// Stamps the step with the current parenthesis depth, so it must run before depth changes. Only
// the steps above pool_base count against the limit, not those of an enclosing declarator.
void push_step(a_declarator_scan& d, a_step_kind kind, a_type_qualifier_set qualifiers,
               a_type* entry, a_source_position position,
               a_source_position qualifier_position = null_source_position) {
    step_pool.push_back(a_step{kind, d.depth, qualifiers, entry, position, qualifier_position});
    check_depth(step_pool.size() - d.pool_base, d.depth);
}

// A previous-token position with sequence 0 is unset and must not overwrite the range.
void extend_range_3(a_declarator_scan& d) {
    if (d.position != nullptr && prev_token_end_pos.seq != 0)
        d.position->range_3.end = prev_token_end_pos;
}

void scan_gnu_attributes_into(a_declarator_scan& d) {
    if (!in_gnu_mode() || curr_token != tok_attribute)
        return;
    an_attribute* list = scan_gnu_attributes(nullptr, nullptr);
    // New attributes go behind those already collected. If the caller collects none, the tokens
    // are still consumed and the list is released here.
    if (d.attributes != nullptr)
        *attribute_list_tail(d.attributes) = list;
    else
        free_attribute_list(list);
}

// The pointer operators in front of a declarator (or of a nested one).
void scan_ptr_operators(a_declarator_scan& d) {
    if (language_extensions) {
        // Leading memory attributes and vendor qualifiers.
        while (starts_cv_qualifier()) {
            // These qualifiers belong after a pointer operator, not in front of it. Each is
            // reported and skipped, which also keeps the loop moving, as the call below reads
            // vendor qualifiers only.
            if (curr_token == tok_const || curr_token == tok_volatile ||
                curr_token == tok_restrict) {
                error_at(pa_message(55), &curr_token_pos);
                get_token();
                continue;
            }
            a_source_position where = curr_token_pos;
            a_type_qualifier_set q = scan_cv_qualifier_seq(TRUE);
            // Recorded as a step of its own because these qualifiers apply to the type on their
            // left, before any pointer at this level is built.
            push_step(d, sk_step_qualify, q, nullptr, where, where);
        }
    }
    const a_boolean cplusplus = is_cplusplus();
    for (;;) {
        a_step_kind kind;
        a_type* class_type = nullptr;
        a_source_position where = curr_token_pos;
        if (curr_token == tok_star) {
            kind = sk_step_pointer;
        } else if (cplusplus && curr_token == tok_and) {
            kind = sk_step_reference;
        } else if (cplusplus && (curr_token == tok_identifier || curr_token == tok_colon_colon) &&
                   !figis(0, nullptr) && curr_token == tok_ptr_to_member) {
            // The name and its "::*" have been merged into one token by the call in the condition,
            // so curr_token is compared again after it. The class comes from the qualifier of the
            // identifier just read.
            kind = sk_step_ptr_to_member;
            class_type = curr_identifier_locator.qualifier.class_type;
        } else if (cplusplus && curr_token == tok_ptr_to_member) {
            kind = sk_step_ptr_to_member;
            class_type = curr_identifier_locator.qualifier.class_type;
        } else {
            return;
        }
        // Counts the pointer steps already recorded at all levels. In "int ***p" the third "*"
        // finds two and is reported; the flag limits this to one message per declarator.
        if (kind == sk_step_pointer && misra_rule_enabled(102) && !d.misra_102_reported) {
            size_t pointers = 0;
            for (size_t i = d.pool_base; i < step_pool.size(); ++i)
                if (step_pool[i].kind == sk_step_pointer)
                    ++pointers;
            if (pointers >= 2) {
                diag_at(es_discretionary_error, pm_message(89), &where);
                d.misra_102_reported = TRUE;
            }
        }
        get_token();
        extend_range_3(d);
        // Taken even if no qualifier follows, so that a later complaint about the qualifiers can
        // point at them and not at the operator.
        a_source_position qualifier_position = curr_token_pos;
        a_type_qualifier_set q = empty_type_qualifier_set;
        if (starts_cv_qualifier()) {
            q = scan_cv_qualifier_seq(FALSE);
            extend_range_3(d);
        }
        push_step(d, kind, q, class_type, where, qualifier_position);
        scan_gnu_attributes_into(d);
    }
}

// The declarator name.
void scan_declarator_id(a_declarator_scan& d) {
    identifier_locator* locator = d.locator;
    a_source_position start = curr_token_pos;
    // range_1 spans the name, including a leading "~" or qualifier, so its start is taken before
    // any token is consumed.
    if (d.position != nullptr)
        d.position->range_1.start = start;
    const a_boolean cplusplus = is_cplusplus();
    if (cplusplus && curr_token == tok_tilde) {
        // A destructor name.
        get_token();
        // A destructor cannot be a typedef name, and "~" needs an identifier after it. The
        // identifier is skipped, if there is one, so that parsing resumes behind the bad name.
        if (curr_token != tok_identifier || (d.control & dcc_typedef)) {
            error_at(279, &start);
            *locator = null_locator;
            locator->position = start;
            locator->state_flags |= ilsf_erroneous;
            if (curr_token == tok_identifier)
                get_token();
            return;
        }
        // A class set by the caller wins; otherwise "~X" is taken to belong to the class whose
        // body is being read.
        a_type* class_type = d.class_type;
        if (class_type == nullptr)
            class_type = innermost_class_being_declared(0);
        a_symbol* class_symbol = class_type != nullptr ? class_type->source_corresp.symbol : nullptr;
        if ((d.control & dcc_keep_own_class) && class_type == nullptr) {
            error_at(1010, &start);
        }
        // The name after "~" must be that of the class itself. On a mismatch the token is still
        // consumed below, but the locator is marked erroneous and the destructor flag stays off.
        if (class_symbol == nullptr || !curr_identifier_is_name(class_symbol->header)) {
            error_at(279, &start);
            *locator = null_locator;
            locator->position = start;
            locator->state_flags |= ilsf_erroneous;
        } else {
            *locator = curr_identifier_locator;
            make_destructor_name_locator(locator);
            // The locator was copied from the identifier, so its position is moved back to the
            // "~".
            locator->position = start;
            d.destructor = TRUE;
        }
        if (d.position != nullptr)
            d.position->range_1.end = curr_token_end_pos;
        get_token();
        extend_range_3(d);
        return;
    }
    a_boolean is_name = curr_token == tok_identifier;
    // In C++ a name may begin with "operator" or "::"; the call can turn such a sequence into an
    // identifier token, hence the second look at curr_token.
    if (cplusplus && !is_name)
        is_name = figis(0x2, nullptr) && curr_token == tok_identifier;
    if (!is_name) {
        curr_diag_pos = curr_token_pos;
        syntax_error(40);
        *locator = null_locator;
        locator->position = start;
        locator->state_flags |= ilsf_erroneous;
        return;
    }
    *locator = curr_identifier_locator;
    if (cplusplus) {
        if ((locator->state_flags & ilsf_qualifier_is_class) &&
            !(d.control & dcc_keep_own_class) && check_qualified_member_name())
            *locator = curr_identifier_locator;
        // A class-qualified name names a member of that class.
        if (locator->state_flags & ilsf_qualifier_is_class) {
            *d.result |= dcr_class_qualified;
            // Later suffixes use this class: the function declarator needs it for trailing const
            // and for copy constructors.
            d.class_type = locator->qualifier.class_type;
            a_boolean error_reported = FALSE;
            // Works on curr_identifier_locator, so the caller's locator has to be copied again
            // afterwards.
            coalesce_generalized_identifier(0, 0, &error_reported);
            *locator = curr_identifier_locator;
            // A name the qualifying class could not supply (an incomplete
            // class, Pz070) has no symbol.
            // Constructors overload: the set's members tell.
            a_symbol* named =
                locator->symbol != nullptr ? fundamental_symbol(locator->symbol) : nullptr;
            // An overload set has no special kind of its own, so its first member stands for it;
            // constructors do not share a name with other functions.
            if (named != nullptr && named->kind == sk_overloaded_function)
                named = named->variant.overloaded_function.first;
            int special = named != nullptr ? special_function_kind_of_symbol(named) : sfk_none;
            if (special == sfk_constructor)
                d.constructor = TRUE;
            else if (special == sfk_destructor)
                d.destructor = TRUE;
            // "X::X" without a return type: the constructor of X.
            a_type* named_type = named != nullptr ? type_named_by_symbol(named) : nullptr;
            // Catches a name that was found as the class itself and not as its constructor. The
            // missing return type is required: with one, "X::X" is not taken for a constructor on
            // this path.
            if (special == sfk_none && named_type != nullptr && d.base_type != nullptr &&
                d.base_type->kind == tk_unknown &&
                same_type_entry(skip_typerefs(named_type), skip_typerefs(d.class_type)))
                d.constructor = TRUE;
            // An incomplete class has no scope to reenter, nor has a
            // dependent instance ("S<U>::f" in a friend template).
            if (!(d.class_type->flags & tf_incomplete) &&
                d.class_type->variant.class_struct_union.extra_info->assoc_scope != nullptr) {
                // Opened before the suffixes are read, so that names in the parameter list of
                // "S::f(T)" are looked up inside S. pop_reactivation_scopes closes it at the end
                // of declarator().
                push_class_reactivation_scope(d.class_type, 0);
                ++d.pushed_reactivation_scopes;
            }
        } else if (locator->qualifier.namespace_entry != nullptr) {
            // A replayed template definition is read inside its namespace
            // however it was written; it was checked where it stands.
            if (namespace_scope_depth >= 0 && instantiation_scope_depth < 0 &&
                scope_stack[namespace_scope_depth].assoc_scope != nullptr &&
                scope_stack[namespace_scope_depth].assoc_scope->assoc.namespace_entry ==
                    locator->qualifier.namespace_entry) {
                // "void N::f()" written inside N itself: the qualifier is redundant. It is
                // reported, with only a warning in GNU C++, and then cleared so the name goes on
                // as a plain one.
                if (gnu_cplusplus_mode)
                    warning_at(1285, &start);
                else
                    diag_at(es_discretionary_error, 756, &start);
                reset_locator_flags(locator);
            }
        } else if ((d.control & dcc_no_special_checks) && d.base_type != nullptr &&
                   d.base_type->kind == tk_unknown) {
            // An unqualified name with no type in front, inside a class body: if it is the name of
            // that class it declares a constructor.
            a_type* class_type = innermost_class_being_declared(0);
            if (class_type != nullptr && names_constructor_of_class(class_type)) {
                d.constructor = TRUE;
                *locator = curr_identifier_locator;
            }
        }
        if (locator->symbol != nullptr && fundamental_symbol(locator->symbol)->kind == sk_namespace) {
            error_at(728, &start);
            locator->state_flags |= ilsf_erroneous;
        }
        // A conversion function needs a class, given either by a qualifier or by the declaration
        // being a member; typedefs are left to the operator test below.
        if ((locator->name_flags & ilnf_conversion_function) && d.class_type == nullptr &&
            !(d.control & dcc_member) && !(d.control & dcc_typedef)) {
            error_at(436, &start);
            locator->state_flags |= ilsf_erroneous;
        }
        if ((locator->name_flags & ilnf_operator_function) && (d.control & dcc_typedef)) {
            error_at(502, &start);
            locator->state_flags |= ilsf_erroneous;
        }
        // The assignment, arrow, call and subscript operators can only be overloaded as members.
        // The kind is checked against the table bounds before opname_names is read.
        if ((locator->name_flags & ilnf_operator_function) && d.class_type == nullptr &&
            !(d.control & dcc_member)) {
            int kind = int(locator->operator_info.operator_kind);
            const char* spelling = kind > 0 && kind < number_of_opname_kinds ? opname_names[kind]
                                                                              : nullptr;
            if (spelling != nullptr && (std::strcmp(spelling, "=") == 0 ||
                                        std::strcmp(spelling, "->") == 0 ||
                                        std::strcmp(spelling, "()") == 0 ||
                                        std::strcmp(spelling, "[]") == 0)) {
                error_at_str(341, &start, spelling);
                locator->state_flags |= ilsf_erroneous;
            }
        }
    }
    // Copying curr_identifier_locator replaced the position, so the start of the whole name is put
    // back after the last copy.
    locator->position = start;
    if (d.position != nullptr)
        d.position->range_1.end = curr_token_end_pos;
    get_token();
    extend_range_3(d);
}

// At "[": one array declarator; the array entry waits for its element type.
void scan_array_declarator(a_declarator_scan& d, a_boolean first_array) {
    // Reads one bound and records an array entry without element type. Once the brackets have been
    // read a step is pushed even if the bound was wrong, so that the build meets the error in its
    // proper place.
    a_source_position where = curr_token_pos;
    get_token();
    // Lets error recovery inside the bound stop at the "]"; it is withdrawn before that bracket is
    // expected.
    add_stop_token(tok_rbracket);
    a_type_qualifier_set in_brackets = empty_type_qualifier_set;
    if (starts_cv_qualifier()) {
        a_source_position qualifier_position = curr_token_pos;
        in_brackets = scan_cv_qualifier_seq(FALSE);
        // Qualifiers in brackets, as in the C parameter "int a[restrict 10]", are allowed only if
        // the caller permits them, the array is the first, and no other step precedes it.
        a_boolean accepted = (d.control & dcc_restrict_in_brackets) &&
                             step_pool.size() == d.pool_base && first_array;
        if (!accepted) {
            error_at(qualifiers_include_any(in_brackets, tq_restrict) ? 643 : 749,
                     &qualifier_position);
            in_brackets = empty_type_qualifier_set;
        } else if (qualifiers_include_any(in_brackets, tq_all & ~tq_restrict)) {
            // Even in an accepted place only restrict is kept; the other qualifiers are reported
            // and dropped.
            error_at(749, &qualifier_position);
            in_brackets = keep_type_qualifiers(in_brackets, tq_restrict);
        }
    }
    a_type* array = alloc_type(tk_array);
    array->variant.array.qualifiers = in_brackets;
    array->source_corresp.position = where;
    a_boolean error = FALSE;
    if (curr_token != tok_rbracket) {
        a_constant bound;
        a_boolean is_constant = TRUE;
        an_expr_node* bound_expr = nullptr;
        // Only the first dimension may depend on run-time values: in "new int[n][3]" n can be any
        // expression, but 3 must be a constant.
        if ((d.control & dcc_nonconstant_bound) && first_array) {
            scan_nonconstant_dimension_expression(FALSE, &is_constant, &bound_expr, &bound);
        } else {
            scan_integral_constant_expression(&bound);
        }
        if (!is_constant && bound_expr != nullptr) {
            // The element count stays 0 here, and the flag is what separates this array from one
            // written "[]".
            array->variant.array.bound_expr = bound_expr;
            array->variant.array.array_flags |= atf_expr_bound;
        } else if (bound.kind == ck_error) {
            // A constant of error kind is not reported again here; it only turns the step into the
            // error type.
            error = TRUE;
        } else if (bound.kind == ck_template_param) {
            // The bound depends on a template parameter. The constant lives in a local variable,
            // so the array is given an allocated entry instead of its address.
            array->variant.array.bound_constant = alloc_shareable_constant(&bound);
            array->variant.array.array_flags |= atf_constant_bound;
        } else if (bound.kind != ck_integer) {
            internal_error("array declarator: bad constant kind");
        } else {
            a_type* bound_type = bound.type != nullptr ? skip_typerefs(bound.type) : nullptr;
            a_boolean is_signed = bound_type != nullptr && bound_type->kind == tk_integer &&
                                  int_kind_is_signed[bound_type->variant.integer.int_kind];
            uint64_t value = bound.variant.integer_value;
            // The sign is tested before the size: -1 read as unsigned 64-bit would exceed every
            // limit and get message 95 instead of 94.
            if (is_signed && int64_t(value) < 0) {
                error_at(94, &where);
                error = TRUE;
            } else if (value == 0) {
                // GNU modes take a zero bound anywhere; vendor extensions take it only for
                // members. The flag records that the zero was written, since "[]" has the same
                // count.
                if (in_gnu_mode() || (language_extensions && (d.control & dcc_member))) {
                    array->variant.array.number_of_elements = 0;
                    array->variant.array.array_flags |= atf_explicit_zero_bound;
                } else {
                    error_at(94, &where);
                    error = TRUE;
                }
            } else if (value > (targ_largest_object_size != 0 ? targ_largest_object_size
                                                             : targ_size_base_limit)) {
                // Limits the number of elements, not of bytes; the byte size is worked out in
                // derive_type. A target that gives no largest object size falls back to
                // targ_size_base_limit.
                error_at(95, &where);
                error = TRUE;
            } else {
                array->variant.array.number_of_elements = value;
            }
        }
    }
    extend_range_3(d);
    // Extended before the bracket is consumed, because curr_token_end_pos moves on with the next
    // token.
    if (d.position != nullptr && curr_token == tok_rbracket)
        d.position->range_3.end = curr_token_end_pos;
    remove_stop_token(tok_rbracket);
    expect_token(tok_rbracket, 17);
    push_step(d, sk_step_array, empty_type_qualifier_set, error ? get_error_type() : array,
              where);
}

// Tokens after "(" that begin a parameter declaration.
a_boolean tokens_begin_parameter_declaration() {
    // In C a token that starts a declaration settles it. In C++ "T(x)" could also be an
    // expression, so the whole sequence is tried as a type.
    if (!token_starts_declaration(FALSE, FALSE))
        return FALSE;
    return !is_cplusplus() || token_sequence_is_type_id(tsm_parameter);
}

// "(" identifier {"," identifier} ")" followed by "{" or a declaration.
a_boolean is_old_style_identifier_list() {
    // GNU C++ does not look for old-style lists, so there such parentheses are left to be an
    // initializer.
    if (gnu_cplusplus_mode)
        return FALSE;
    // Reads ahead from "(" while keeping the tokens and then pushes all of them back, so the
    // caller is at "(" again whatever the answer.
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    get_token();
    a_boolean result = FALSE;
    for (;;) {
        if (curr_token != tok_identifier)
            break;
        cache_curr_token(&cache);
        get_token();
        if (curr_token == tok_comma) {
            cache_curr_token(&cache);
            get_token();
            continue;
        }
        if (curr_token == tok_rparen) {
            cache_curr_token(&cache);
            get_token();
            // A name list alone proves nothing: "f(a, b) int a;" and "f(a, b) {" are functions,
            // while "x(a, b);" is an initializer. The token after ")" is examined but not cached.
            result = curr_token == tok_lbrace || token_starts_declaration(FALSE, FALSE);
        }
        break;
    }
    push_back_tokens(&cache);
    return result;
}

// The suffixes of one nesting level; FALSE when a parenthesized initializer
// follows (the loop ended before its "(").
a_boolean scan_suffixes(a_declarator_scan& d) {
    // Called once per nesting level. The steps it pushes carry the current depth, so all suffixes
    // of one level must be read before declarator() closes the parenthesis.
    a_boolean first_array = TRUE;
    for (;;) {
        if (curr_token == tok_lbracket) {
            // True only if no suffix of any level came before. In "(*p)[n]" the bound n still
            // belongs to the first array, as "*" is a prefix.
            scan_array_declarator(d, first_array && !(step_pool.size() > d.suffix_start));
            first_array = FALSE;
            continue;
        }
        // In a new-type-id "(" belongs to the initializer of the new expression, not to the type.
        if (curr_token != tok_lparen || (d.control & dcc_new_type_id))
            return TRUE;
        // True only for a parameter list right behind the name. In "int (*f(int a))(int b)" that
        // is "(int a)"; "(int b)" belongs to the returned function type.
        a_boolean directly_after_name = d.name_scanned && step_pool.size() == d.suffix_start &&
                                        !d.function_after_name_seen;
        if ((d.control & dcc_old_style_or_initializer) && d.depth == 0) {
            a_token_kind next = peek_next_token();
            // "()" and "(...)" cannot be initializers, so they skip the look-ahead and are read as
            // parameter lists.
            if (next != tok_rparen && next != tok_ellipsis) {
                token_cache cache;
                init_token_cache(&cache, FALSE);
                cache_curr_token(&cache);
                get_token();
                a_boolean parameters = tokens_begin_parameter_declaration();
                push_back_tokens(&cache);
                // Back at "(".
                if (!parameters && !is_old_style_identifier_list()) {
                    *d.result |= dcr_paren_initializer;
                    // The "(" is still the current token and is left for the caller, which has to
                    // parse the initializer.
                    if (d.position != nullptr)
                        d.position->range_4.start = curr_token_pos;
                    return FALSE;
                }
            }
        }
        // A function declarator.
        a_source_position where = curr_token_pos;
        get_token();
        // The class gives meaning to a const after the parameter list. Without a qualified name it
        // can come from the pointer to member just recorded.
        a_type* class_for_qualifiers = d.class_type;
        // The member type of a pointer to member: "int (S::*)() const".
        if (class_for_qualifiers == nullptr && step_pool.size() > d.pool_base &&
            step_pool.back().kind == sk_step_ptr_to_member)
            class_for_qualifiers = step_pool.back().entry;
        a_boolean gets_special = directly_after_name;
        // Default arguments are refused if the caller says so, or for a list after the name when a
        // template argument flag is set without dcc_name.
        a_boolean no_defaults = (d.control & dcc_no_default_args) != 0 ||
                                (d.parse_state != nullptr && directly_after_name &&
                                 (d.control & (dcc_template_args_1000 | dcc_template_args_2000)) &&
                                 !(d.control & dcc_name));
        // An exception specification is not accepted in C or on a typedef; the function declarator
        // still reads it, with a warning.
        a_boolean no_exception_spec = !is_cplusplus() || (d.control & dcc_typedef) != 0;
        a_type* routine = nullptr;
        // The parse state and the name go only to the list behind the name, so only its parameters
        // are recorded for the declared function. Other lists work on a temporary state.
        function_declarator(&routine, directly_after_name ? d.parse_state : nullptr,
                            directly_after_name ? d.locator : nullptr, class_for_qualifiers,
                            (d.control & dcc_member) != 0, gets_special && d.constructor,
                            gets_special && d.destructor, no_defaults, no_exception_spec,
                            (d.control & dcc_typedef) != 0,
                            (d.control & dcc_keep_own_class) != 0, d.position);
        if (directly_after_name)
            d.function_after_name_seen = TRUE;
        // Pushed after the parameters were read. Their declarators used the pool above this point
        // and cut it back again, so the step lands right behind the earlier ones.
        push_step(d, sk_step_routine, empty_type_qualifier_set, routine, where);
        first_array = FALSE;
    }
}

// The step the build applies last decides what the name declares: the first
// suffix of the innermost level, else its last prefix.
a_boolean last_applied_step_is_routine(const a_declarator_scan& d) {
    // In "int *f(int)" both steps have depth 0, the suffix is applied last, and f is a function.
    // In "int (*f)(int)" the "*" has depth 1, deeper than the suffix, so f is a pointer.
    const a_step* suffix = d.suffix_start < step_pool.size() ? &step_pool[d.suffix_start] : nullptr;
    const a_step* prefix = d.suffix_start > d.pool_base ? &step_pool[d.suffix_start - 1] : nullptr;
    if (suffix != nullptr && (prefix == nullptr || suffix->depth >= prefix->depth))
        return suffix->kind == sk_step_routine;
    return FALSE;
}

// Closes only scopes that this declarator opened; the count reaches zero, so a second call would
// do nothing.
void pop_reactivation_scopes(a_declarator_scan& d) {
    while (d.pushed_reactivation_scopes > 0) {
        pop_class_reactivation_scope();
        --d.pushed_reactivation_scopes;
    }
}

} // namespace

a_boolean parens_begin_parameter_list() {
    // At "(": look at the token after it.
    a_token_kind next = peek_next_token();
    // "()" and "(...)" hold nothing that could be a declarator in parentheses.
    if (next == tok_rparen || next == tok_ellipsis)
        return TRUE;
    switch (next) {
    // A type, qualifier or storage class after "(" starts a parameter, as in the abstract "int
    // (char)"; "int (*)" is a nested declarator instead.
    case tok_void:
    case tok_char:
    case tok_short:
    case tok_int:
    case tok_long:
    case tok_float:
    case tok_double:
    case tok_signed:
    case tok_unsigned:
    case tok_wchar_t:
    case tok_bool:
    case tok_bool_c:
    case tok_struct:
    case tok_union:
    case tok_class:
    case tok_enum:
    case tok_typename:
    case tok_typeof:
    case tok_const:
    case tok_volatile:
    case tok_register:
    case tok_auto:
        return TRUE;
    case tok_identifier: {
        // The lookup works on the current token, so the parser steps onto the identifier and back.
        // "int (T)" is a parameter list if T names a type; otherwise the parentheses only enclose
        // a name.
        token_cache cache;
        init_token_cache(&cache, FALSE);
        cache_curr_token(&cache);
        get_token();
        a_boolean result = lookup_type_name(FALSE, FALSE) != nullptr;
        push_back_tokens(&cache);
        return result;
    }
    default:
        return FALSE;
    }
}

a_type* declarator(a_declarator_control control, a_declarator_result* result, a_type* base_type,
                   a_type* class_type, identifier_locator* locator, a_type** declared_type,
                   a_type** innermost_type, decl_parse_state* parse_state,
                   decl_position_block* position, an_attribute** attributes) {
    // Matched by the decrement near the end. There is no return in between, and any added one
    // would also have to undo the pool, the scopes and the saved position.
    ++nested_declarators;
    a_declarator_scan d;
    d.control = control;
    d.result = result;
    d.base_type = base_type;
    d.class_type = class_type;
    d.locator = locator;
    d.parse_state = parse_state;
    d.position = position;
    d.attributes = attributes;
    // Everything below this index belongs to an enclosing declarator and must not be touched.
    d.pool_base = step_pool.size();
    d.suffix_start = d.pool_base;
    check_depth(0, 0);
    *result = 0;
    // A constructor needs its class, unless the caller asked to keep its own class handling.
    if ((control & dcc_constructor) && class_type == nullptr && !(control & dcc_keep_own_class))
        internal_error("declarator: parent class is NULL for ctor");
    if (position != nullptr) {
        position->range_3.start = curr_token_pos;
        position->range_3.end = curr_token_end_pos;
    }
    // A base of kind tk_unknown means that no type was written; together with the constructor flag
    // that settles it before a name is read.
    if (base_type != nullptr && base_type->kind == tk_unknown && (control & dcc_constructor))
        d.constructor = TRUE;
    // Each nesting level below moves this global, so the value of the enclosing declaration is
    // restored at the end.
    a_source_position saved_decl_position = curr_decl_position;
    // The locator starts out erroneous and is replaced only by a good name. function_declarator
    // relies on this to recognize unnamed parameters.
    if (control & dcc_name) {
        *locator = null_locator;
        locator->position = curr_token_pos;
        locator->state_flags |= ilsf_erroneous;
    }
    // Prefixes, innermost nesting level last.
    for (;;) {
        curr_decl_position = curr_token_pos;
        scan_ptr_operators(d);
        if (curr_token == tok_lparen && !(control & dcc_new_type_id)) {
            // With a name optional, "(" may open either a nested declarator or the parameters of
            // an unnamed function; only then is the look-ahead needed.
            a_boolean parameter_list = FALSE;
            if (control & dcc_abstract_allowed)
                parameter_list = parens_begin_parameter_list();
            if (!parameter_list) {
                get_token();
                if (in_gnu_mode())
                    scan_gnu_attributes_into(d);
                // Steps recorded from here on belong to the new level. A ")" stop token is added
                // for it and is removed when the level is closed.
                ++d.depth;
                check_depth(step_pool.size() - d.pool_base, d.depth);
                add_stop_token(tok_rparen);
                continue;
            }
        } else if ((control & dcc_name) &&
                   (!(control & dcc_abstract_allowed) || is_name_token())) {
            // Reached only if the caller wants a name and, where it is optional, one seems to
            // follow; a failed name also counts as scanned.
            scan_declarator_id(d);
            d.name_scanned = TRUE;
            *result |= dcr_name_declared;
        }
        break;
    }
    // Suffixes, innermost level first.
    d.suffix_start = step_pool.size();
    // Reads the suffixes of the current level, then closes one parenthesis and goes on outside it.
    // A parenthesized initializer is recognized only at depth 0, where the loop ends anyway, so
    // the result is not needed.
    for (;;) {
        a_boolean go_on = scan_suffixes(d);
        if (d.depth == 0)
            break;
        remove_stop_token(tok_rparen);
        extend_range_3(d);
        if (position != nullptr && curr_token == tok_rparen)
            position->range_3.end = curr_token_end_pos;
        expect_token(tok_rparen, 18);
        --d.depth;
        (void)go_on;
    }
    extend_range_3(d);
    // GNU attributes after the declarator.
    if (in_gnu_mode() && curr_token == tok_attribute) {
        // Attributes behind the whole declarator join the same list as those after pointer
        // operators; the result bit tells the caller that some were written here.
        scan_gnu_attributes_into(d);
        *result |= dcr_attributes;
    }
    // The type.
    a_type* type = base_type != nullptr ? base_type : get_error_type();
    if (d.name_scanned && base_type != nullptr) {
        // Operator names and destructors need a function, which the recorded steps reveal before
        // any type is built.
        a_boolean is_function = last_applied_step_is_routine(d);
        if ((locator->name_flags & (ilnf_operator_function | ilnf_conversion_function)) &&
            !(control & dcc_operator_names_allowed) && !is_function) {
            error_at(501, &locator->position);
            locator->state_flags |= ilsf_erroneous;
            type = get_error_type();
        } else if (!(control & dcc_no_special_checks)) {
            // Constructors, destructors and conversion functions must not have a type in front,
            // and everything else must. The base kind tk_unknown stands for a type that was left
            // out.
            a_boolean return_given = base_type->kind != tk_unknown;
            if (locator->name_flags & ilnf_conversion_function) {
                if (return_given)
                    error_at(452, &locator->position);
                // The result type is taken from the name: "operator int()" returns int, so the
                // suffixes are built on int.
                type = locator->operator_info.conversion_type != nullptr
                           ? locator->operator_info.conversion_type
                           : get_error_type();
            } else if (d.constructor) {
                if (return_given)
                    error_at(963, &locator->position);
                // Constructors and destructors are built as functions returning void, whether or
                // not a wrong type was written.
                type = get_void_type();
            } else if (d.destructor) {
                if (return_given)
                    error_at(964, &locator->position);
                type = get_void_type();
            } else if (base_type->kind == tk_unknown) {
                // Neither a type nor a special member name: the missing type is reported once, and
                // the error type suppresses the rest of the build.
                error_at(77, &locator->position);
                type = get_error_type();
            }
        } else if (d.destructor && !is_function) {
            error_at(279, &locator->position);
            type = get_error_type();
        } else if (base_type->kind == tk_unknown && (d.constructor || d.destructor)) {
            type = get_void_type();
        }
    }
    // Build outermost level first: its prefixes in order, then its suffixes
    // from the last to the first.
    a_type* innermost = nullptr;
    {
        // For "int *(*f[3])(char)" level 0 applies "*" and then "(char)", giving a function that
        // returns int*. Level 1 applies "*" and then "[3]", so f is an array of 3 pointers to such
        // functions.
        size_t prefix_index = d.pool_base;
        size_t suffix_end = step_pool.size(); // suffixes read backwards
        int level = 0;
        // An error base starts out failed, so the steps are passed over without being applied.
        a_boolean failed = is_error_type(type);
        auto apply = [&](a_step& step) {
            if (failed)
                return;
            a_type* before = type;
            a_source_position* where = &step.position;
            // The vendor qualifiers are checked against what has been built so far, since
            // functions and data accept different ones.
            if (step.kind == sk_step_qualify) {
                a_type_qualifier_set q = step.qualifiers;
                if (qualifiers_include_any(q, tq_memory_attribute | tq_extended_attributes) &&
                    !(is_routine_type(type) ? check_routine_type_attributes(q, where)
                                            : check_data_type_attributes(q, where))) {
                    type = get_error_type();
                    failed = TRUE;
                    return;
                }
                type = make_qualified_type(type, q);
                return;
            }
            type = derive_type(type, step.kind, step.qualifiers, step.entry, where,
                               (control & dcc_accept_element_kinds) != 0);
            // Only a change from a good type to the error type stops the build here.
            if (is_error_type(type) && !is_error_type(before)) {
                failed = TRUE;
                return;
            }
            // restrict taken over from the function type underneath would otherwise stay on the
            // new pointer.
            if ((step.kind == sk_step_pointer || step.kind == sk_step_reference) &&
                skip_typerefs(before)->kind == tk_routine &&
                qualifiers_include_any(accumulated_type_qualifiers(before, TRUE), tq_restrict))
                type = restrict_on_pointer_to_routine(type, where);
            // Overwritten by each array or function step, so it ends up as the one closest to the
            // name. For "int (*f)(char)" that is the function type, although f is a pointer.
            if (step.kind == sk_step_routine || step.kind == sk_step_array)
                innermost = type;
            // Qualifiers written after the operator.
            if ((step.kind == sk_step_pointer || step.kind == sk_step_reference ||
                 step.kind == sk_step_ptr_to_member) &&
                !qualifiers_are_empty(step.qualifiers)) {
                a_type_qualifier_set q = step.qualifiers;
                a_source_position* qp =
                    step.qualifier_position.seq != 0 ? &step.qualifier_position : where;
                // A reference cannot be qualified: "int & const r" draws a warning and the
                // qualifier is ignored.
                if (step.kind == sk_step_reference) {
                    warning_at(512, qp);
                    return;
                }
                // A misplaced restrict is reported and taken out; the other qualifiers still
                // apply.
                if (qualifiers_include_any(q, tq_restrict) && !check_restrict_allowed(type, qp))
                    q = remove_type_qualifiers(q, tq_restrict);
                if (qualifiers_include_any(q, tq_memory_attribute | tq_extended_attributes) &&
                    !check_data_type_attributes(q, qp)) {
                    type = get_error_type();
                    failed = TRUE;
                    return;
                }
                if (!qualifiers_are_empty(q))
                    type = make_qualified_type(type, q);
            }
        };
        // Walks the levels outward to inward. Each step waits until its own depth comes up, and
        // the walk ends when both parts of the pool are used up.
        while (level <= max_declarator_depth) {
            a_boolean any = FALSE;
            while (prefix_index < d.suffix_start && step_pool[prefix_index].depth == level) {
                apply(step_pool[prefix_index++]);
                any = TRUE;
            }
            // Backwards, so that for "int a[2][3]" the [3] is applied first and [2] then makes an
            // array of two int[3].
            while (suffix_end > d.suffix_start && step_pool[suffix_end - 1].depth == level) {
                apply(step_pool[--suffix_end]);
                any = TRUE;
            }
            if (prefix_index >= d.suffix_start && suffix_end <= d.suffix_start)
                break;
            (void)any;
            ++level;
        }
        if (failed)
            type = get_error_type();
    }
    // Catches an operator name whose final type is no function, including cases the earlier test
    // let through because such names were allowed.
    if (d.name_scanned && (locator->name_flags & ilnf_operator_function) &&
        !is_routine_type(type) && !is_error_type(type) && base_type != nullptr) {
        error_at(501, &locator->position);
        locator->state_flags |= ilsf_erroneous;
    }
    if (d.constructor)
        *result |= dcr_constructor;
    if (d.destructor)
        *result |= dcr_destructor;
    pop_reactivation_scopes(d);
    // Hands the pool back as the enclosing declarator left it. It must follow the build, which
    // reads these steps.
    step_pool.resize(d.pool_base);
    curr_decl_position = saved_decl_position;
    --nested_declarators;
    *declared_type = type;
    // Without any array or function part, the declared type itself is given.
    if (innermost_type != nullptr)
        *innermost_type = innermost != nullptr ? innermost : type;
    return type;
}

// ---------------------------------------------------------------------------
// Function declarators

namespace {

// C: an identifier that is no type name followed by "," or ")".
a_boolean is_prototype_parameter_list() {
    // Tells a C prototype from a list of bare names. "f(a, b)" is a name list if a is not a type;
    // "f(x y)" is read as a prototype even if x is unknown, so the parameter parser reports it.
    if (curr_token != tok_identifier)
        return TRUE;
    if (lookup_type_name(FALSE, FALSE) != nullptr)
        return TRUE;
    a_token_kind next = peek_next_token();
    return next != tok_comma && next != tok_rparen;
}

a_boolean token_starts_parameter_declarator() {
    switch (curr_token) {
    case tok_identifier:
        if (is_cplusplus()) {
            // The call completes a possibly qualified name first. A name of a class or function
            // template is not taken as a parameter name.
            if (!figis(0x80000, nullptr))
                return FALSE;
            a_symbol* symbol = lookup_identifier_with_options(&curr_identifier_locator, 0);
            return symbol == nullptr || (symbol->kind != sk_class_template &&
                                         symbol->kind != sk_function_template);
        }
        return TRUE;
    case tok_lparen:
    case tok_star:
    case tok_lbracket:
        return TRUE;
    // These tokens can begin a declarator in C++ only; in C the parameter ends before them.
    case tok_and:
    case tok_operator:
    case tok_ptr_to_member:
    case tok_colon_colon:
        return is_cplusplus();
    default:
        return FALSE;
    }
}

// The scope level just outside the prototype scope decides where a default
// argument is parsed: 1 now, 2 cached for the class, 3 cached for a
// template, 0 refused.
int default_argument_placement() {
    // Starts one level outside the current scope, so it must be called while the prototype scope
    // is still on top.
    int depth = curr_scope_depth - 1;
    while (depth >= 0) {
        uint8_t kind = scope_stack[depth].kind;
        if (kind == ssk_class)
            return 2;
        if (kind == ssk_template_params || kind == ssk_template_instantiation)
            return 3;
        // Reactivated scopes only restore lookup for a qualified name. They are skipped, so that
        // "void S::f(int = 1)" outside the class is judged by the scope around it.
        if (kind == ssk_namespace_reactivation || kind == ssk_class_reactivation) {
            --depth;
            continue;
        }
        return 1;
    }
    return 1;
}

void scan_exception_specification(decl_parse_state* state, a_boolean refused,
                                  a_routine_type_supplement* info) {
    if (state != nullptr)
        exception_spec_position(state) = curr_token_pos;
    // A refused specification is still read in full, so that parsing goes on behind it; its types
    // are just not kept.
    if (refused)
        warning_at(552, &curr_token_pos);
    // With exception handling the listed types are kept on the routine
    // type, for the lowering's entry of the routine.
    an_exception_specification* spec = nullptr;
    an_exception_spec_type** link = nullptr;
    // All three conditions are needed for keeping the types; with spec null, the loop below only
    // parses them.
    if (exception_handling_enabled && !refused && info != nullptr) {
        spec = alloc_position_list_head();
        spec->range.start = curr_token_pos;
        link = &spec->first;
    }
    get_token();
    // Without "(" nothing is attached to the routine, because the specification is stored only
    // after its list was read.
    if (!expect_token(tok_lparen, 125))
        return;
    add_stop_token(tok_rparen);
    while (curr_token != tok_rparen && curr_token != tok_lbrace && curr_token != tok_semicolon &&
           curr_token != tok_end_of_source) {
        // Leaves the loop instead of returning, so that the stop token is still removed and the
        // closing parenthesis expected.
        if (!token_starts_type_specifier(FALSE)) {
            curr_diag_pos = curr_token_pos;
            syntax_error(79);
            break;
        }
        a_source_position position = curr_token_pos;
        a_type* type = nullptr;
        scan_type_id(&type, nullptr);
        if (spec != nullptr && type != nullptr) {
            an_exception_spec_type* entry = alloc_positioned_entry();
            entry->type = type;
            entry->position = position;
            *link = entry;
            // Moved on only after an entry was linked, which keeps the types in the order written.
            link = &entry->next;
        }
        if (curr_token != tok_comma)
            break;
        get_token();
    }
    remove_stop_token(tok_rparen);
    if (spec != nullptr) {
        spec->range.end = curr_token_end_pos;
        // "throw()" stores an entry with an empty list, which differs from a routine that has no
        // specification at all.
        info->exception_specification = spec;
    }
    expect_token(tok_rparen, 18);
}

void scan_member_function_qualifiers(a_type* routine, a_type* class_type, a_boolean is_constructor,
                                     a_boolean is_destructor, identifier_locator* locator,
                                     a_boolean keep_own_class, decl_parse_state* state,
                                     a_boolean no_exception_spec) {
    a_routine_type_supplement* info = routine->variant.routine.extra_info;
    // Trailing qualifiers are read only on a prototyped routine; after an unprototyped one they
    // are left to the caller.
    if (starts_cv_qualifier() && (info->flags3 & rtf3_prototyped)) {
        a_source_position where = curr_token_pos;
        a_type_qualifier_set q = scan_cv_qualifier_seq(FALSE);
        // Operator kinds 1 to 4 are handled as allocation functions. These are static members by
        // rule, so they cannot have a qualified this.
        a_boolean allocation = locator != nullptr &&
                               (locator->name_flags & ilnf_operator_function) &&
                               locator->operator_info.operator_kind >= 1 &&
                               locator->operator_info.operator_kind <= 4;
        a_boolean in_instantiation =
            curr_scope_depth >= 0 && scope_stack[curr_scope_depth].kind == ssk_template_instantiation;
        if (allocation || (class_type == nullptr && !keep_own_class) || is_constructor ||
            is_destructor) {
            // Inside a template instantiation the qualifiers are dropped without this message.
            if (!in_instantiation)
                error_at(313, &where);
        } else {
            if (qualifiers_include_any(q, tq_memory_attribute)) {
                error_at(pa_message(72), &where);
                q = remove_type_qualifiers(q, tq_memory_attribute);
            }
            // If keep_own_class let this through without a class, this_class stays unset.
            // derive_type looks for just that combination when it refuses a pointer or reference
            // to such a function type.
            info->this_qualifiers = q;
            if (class_type != nullptr) {
                a_type* cls = class_type;
                // A template parameter has no class entry of its own, so a proxy class stands in
                // for it.
                if (cls->kind == tk_template_param)
                    cls = proxy_class_for_template_param(cls);
                info->this_class = cls;
            }
        }
    }
    if (curr_token == tok_throw)
        scan_exception_specification(state, no_exception_spec, info);
}

// After the "=" of a default argument whose scanning waits for the class
// or for each specialization of the template: its tokens are kept in the
// declaration's list and the parameter is marked as having them.
void scan_function_template_params_tail(a_param_type* param, decl_parse_state* state,
                                        a_boolean template_default, int index) {
    // Nothing follows the "=": this is reported now, as an empty cache would only fail later, when
    // it is replayed.
    if (curr_token == tok_rparen || curr_token == tok_comma || curr_token == tok_lbrace ||
        curr_token == tok_rbrace || curr_token == tok_semicolon) {
        error_at(29, &curr_token_pos);
        return;
    }
    // The entry is keyed by the parameter and carries its position in the list, counted from 1.
    cache_template_param_default_tokens(param, &cached_defaults(state), param, FALSE,
                                        template_default, index);
    param->flags |= pf_deferred_default_arg;
    state->flags |= dpsf_default_arg;
}

} // namespace

// Called with the "(" already consumed. Reads the parameters, the ")", and in C++ the trailing
// qualifiers and exception specification, and fills in a routine type without return type, which
// derive_type adds later. Parameters go both into the type's own list and into the parse state,
// where they keep names and symbols for a definition.
void function_declarator(a_type** type, decl_parse_state* parse_state,
                         identifier_locator* locator, a_type* class_type, a_boolean is_member,
                         a_boolean is_constructor, a_boolean is_destructor,
                         a_boolean no_default_args, a_boolean no_exception_spec,
                         a_boolean is_typedef, a_boolean keep_own_class,
                         decl_position_block* position) {
    (void)is_member;
    const a_boolean cplusplus = is_cplusplus();
    a_source_position lparen_position = prev_token_end_pos;
    a_type* routine = alloc_type(tk_routine);
    a_routine_type_supplement* info = routine->variant.routine.extra_info;
    if (is_constructor)
        info->flags3 |= rtf3_constructor;
    if (is_destructor)
        info->flags3 |= rtf3_destructor;
    *type = routine;
    // Stands in if the caller does not want the parameters, so the code below can record them
    // without testing for null.
    decl_parse_state local_state;
    decl_parse_state* state = parse_state;
    if (state == nullptr) {
        local_state.flags = 0;
        init_decl_parse_state(&local_state);
        state = &local_state;
    }
    a_boolean prototyped;
    if (curr_token == tok_rparen) {
        // "f()" means no parameters in C++, but says nothing about them in C.
        prototyped = cplusplus;
    } else if (cplusplus && curr_token == tok_ellipsis) {
        if (is_destructor)
            error_at(407, &curr_token_pos);
        info->flags3 |= rtf3_has_ellipsis;
        if (misra_rule_enabled(69))
            diag_at(es_discretionary_error, pm_message(64), &curr_token_pos);
        get_token();
        prototyped = TRUE;
    } else {
        prototyped = cplusplus || is_prototype_parameter_list();
    }
    if (prototyped)
        info->flags3 |= rtf3_prototyped;
    a_param_type* param_tail = nullptr;
    // New entries are linked behind any already in the state; param_tail tracks the separate list
    // in the routine type.
    decl_param_entry** entry_tail = &state->param_list;
    while (*entry_tail != nullptr)
        entry_tail = &(*entry_tail)->next;
    if (prototyped && curr_token != tok_rparen) {
        // Parameter names are declared in a scope of their own, so that duplicates are found there
        // and the names disappear with it.
        push_scope(ssk_func_prototype, -1, routine, nullptr);
        prototype_scope_number(state) = scope_stack[curr_scope_depth].number;
        // Defaults need a declared name, so a function pointer cannot have them. Conversion
        // functions are excluded, and operators too, except kind 41.
        a_boolean defaults_allowed =
            !no_default_args && locator != nullptr &&
            !(locator->name_flags & ilnf_conversion_function) &&
            !((locator->name_flags & ilnf_operator_function) &&
              locator->operator_info.operator_kind != 41);
        a_boolean allocation_operator = locator != nullptr &&
                                        (locator->name_flags & ilnf_operator_function) &&
                                        locator->operator_info.operator_kind >= 1 &&
                                        locator->operator_info.operator_kind <= 4;
        if (allocation_operator)
            defaults_allowed = FALSE;
        a_boolean named_seen = FALSE;
        a_boolean unnamed_seen = FALSE;
        a_boolean misra_73_reported = FALSE;
        a_boolean copy_constructor_candidate = FALSE;
        int index = 0;
        add_stop_token(tok_comma);
        add_stop_token(tok_rparen);
        for (;;) {
            ++index;
            // For operator kinds 1 to 4 the first parameter may not have a default, but from the
            // second on it may, unless the caller refused defaults altogether.
            if (allocation_operator && index >= 2 && !no_default_args)
                defaults_allowed = TRUE;
            a_decl_spec_control control = dsc_storage_class_allowed | dsc_type_allowed |
                                          dsc_parameter | dsc_check_missing_semicolon;
            if (in_gnu_mode() && curr_token == tok_extension) {
                get_token();
                control |= dsc_extension;
            }
            a_source_position param_start = curr_token_pos;
            a_decl_spec_result spec_result = 0;
            a_storage_class storage_class = sc_unspecified;
            a_type* spec_type = nullptr;
            a_type_qualifier_set qualifiers = empty_type_qualifier_set;
            an_attribute* param_attributes = nullptr;
            decl_specifier_info spec_info;
            decl_position_block param_position;
            init_decl_position(&param_position);
            decl_specifiers(control, &spec_result, &storage_class, &spec_type, &qualifiers,
                            &param_attributes, &spec_info, &param_position);
            // "(void)" is recognized only as the first parameter and directly before ")". Leaving
            // here records no parameter, while the routine stays prototyped.
            if (index == 1 && curr_token == tok_rparen) {
                if (spec_result & dsf_void_only)
                    break;
                // The same form through a typedef of unqualified void also means no parameters,
                // but draws a warning.
                if (storage_class == sc_unspecified && spec_type != nullptr &&
                    spec_type->kind == tk_typeref && skip_typerefs(spec_type)->kind == tk_void &&
                    qualifiers_are_empty(accumulated_type_qualifiers(spec_type, FALSE))) {
                    warning_at(494, &param_start);
                    break;
                }
            }
            // Reported for each parameter, which is nevertheless parsed so that the rest of the
            // list is read normally.
            if (is_destructor)
                error_at(407, &param_start);
            // C++ does not let a parameter list define a type; the parameter goes on with the
            // error type.
            if (cplusplus && (spec_result & dsf_type_defined)) {
                error_at(255, &param_start);
                spec_type = get_error_type();
            }
            identifier_locator name = null_locator;
            name.position = curr_token_pos;
            // Marks the parameter as unnamed until declarator() supplies a name.
            name.state_flags |= ilsf_erroneous;
            a_type* param_type = spec_type;
            if (!(spec_result & dsf_type_after_definition) && token_starts_parameter_declarator()) {
                a_declarator_result dresult = 0;
                a_type* innermost = nullptr;
                // Calls back into declarator(), whose steps go above those of the enclosing one.
                // No parse state is passed, so the parameters of a parameter are not recorded
                // here.
                declarator(is_typedef ? 0x903 : 0x803, &dresult, spec_type, nullptr, &name,
                           &param_type, &innermost, nullptr, &param_position, &param_attributes);
            } else {
                name.position = curr_decl_position.seq != 0 ? curr_token_pos : curr_token_pos;
            }
            if (!(spec_result & dsf_type_given))
                check_type_of_declaration(&param_start, param_type, FALSE, FALSE, FALSE,
                                          !(spec_result & dsf_no_specifiers));
            // Gets the specifier type, before pointers and arrays, together with the position of
            // that specifier.
            vyr_check_parameter_type(spec_type, &param_position.type_specifier_position);
            apply_object_attributes_to_param(&param_type, &spec_info, &param_start);
            if (storage_class == sc_unspecified)
                storage_class = sc_auto;
            a_boolean named = !(name.state_flags & ilsf_erroneous) && name.header != nullptr;
            if (!named) {
                state->flags |= dpsf_unnamed_param;
                unnamed_seen = TRUE;
            } else {
                named_seen = TRUE;
            }
            // Reported once per list, as soon as both a named and an unnamed parameter have been
            // seen.
            if (misra_rule_enabled(73) && named_seen && unnamed_seen && !misra_73_reported) {
                diag_at(es_discretionary_error, pm_message(68), &param_start);
                misra_73_reported = TRUE;
            }
            // Keeps the type as written; the next call receives param_type by address and may
            // replace it.
            a_type* declared_type = param_type;
            check_parameter_declaration(&param_type, &param_start, param_attributes);
            a_type_qualifier_set param_qualifiers = accumulated_type_qualifiers(param_type, TRUE);
            // Memory and extended attributes do not stay on a parameter. All qualifiers are
            // stripped, then const, volatile and restrict are put back.
            if (qualifiers_include_any(param_qualifiers,
                                       tq_memory_attribute | tq_extended_attributes)) {
                remark_at(pa_message(10), &param_start);
                param_type = make_qualified_type(
                    unqualified_type(param_type),
                    keep_type_qualifiers(param_qualifiers, tq_const | tq_volatile | tq_restrict));
            }
            // Top-level qualifiers do not belong to a C++ function type: "f(const int)" and
            // "f(int)" are the same function. They are kept separately in param->qualifiers.
            if (cplusplus)
                param_type = unqualified_type(param_type);
            // The parameter entry and its symbol.
            decl_param_entry* entry = alloc_param_record();
            entry->type = param_type;
            param_declared_type(entry) = declared_type;
            entry->position = named ? name.position : param_start;
            param_storage_class(entry) = storage_class;
            entry->attributes = param_attributes;
            set_param_range(entry, param_specifier_range, param_position.range_2);
            set_param_range(entry, param_declarator_range, param_position.range_3);
            set_param_range(entry, param_name_range, param_position.range_1);
            if (named) {
                // Looks up a copy with its symbol cleared, so the test leaves the locator of the
                // real declaration alone.
                identifier_locator lookup = name;
                lookup.symbol = nullptr;
                if (curr_scope_id_lookup(&lookup, 0) != nullptr) {
                    // A repeated name is reported, but its parameter still counts in both lists;
                    // it just gets no symbol.
                    error_at(100, &name.position);
                } else {
                    a_symbol* symbol =
                        declare_symbol_from_locator(sk_parameter, &name, curr_scope_depth, FALSE);
                    symbol->variant.parameter = entry;
                    entry->symbol = symbol;
                }
            }
            *entry_tail = entry;
            entry_tail = &entry->next;
            a_param_type* param = make_param_type(param_type, &entry->position);
            param->decl_type = declared_type;
            if (named)
                param->name = name.header->text;
            // Read from the declared type, because param_type has lost its top-level qualifiers by
            // now.
            if (cplusplus)
                param->qualifiers = accumulated_type_qualifiers(declared_type, TRUE);
            param->decl_position = make_decl_position_info(FALSE, &param_position);
            if (param_tail == nullptr)
                info->param_type_list = param;
            else
                param_tail->next = param;
            param_tail = param;
            // Copy constructors.
            if (is_constructor && class_type != nullptr) {
                a_type* pt = skip_typerefs(param_type);
                // "X(X)" would need itself to pass its argument. It is reported at once if no
                // comma follows; with one, the verdict waits to see whether all other parameters
                // have defaults. The error type keeps the signature from being usable.
                if (index == 1 && is_class_kind_type(pt) && same_type_entry(pt, class_type)) {
                    copy_constructor_candidate = TRUE;
                    param->type = get_error_type();
                    if (curr_token != tok_comma)
                        error_at_type(408, &param_start, class_type);
                }
            }
            // Default arguments.
            if (cplusplus && curr_token == tok_assign) {
                a_source_position default_position = curr_token_pos;
                get_token();
                a_boolean refused = !defaults_allowed;
                if (curr_token == tok_removed_default_arg) {
                    // A member of a class template instance: the class
                    // template's member keeps the default's tokens, which
                    // are instantiated at the first call that uses it.
                    get_token();
                    // The default is only marked as present and deferred; no tokens are cached at
                    // this point.
                    param->flags |= pf_deferred_default_arg;
                    param->flags2 |= pf2_has_default_arg;
                } else {
                    if (refused) {
                        error_at(347, &default_position);
                    } else if (strict_mode && parse_state == nullptr) {
                        diag_at(strict_mode_severity, 949, &default_position);
                    }
                    // A refused default is still parsed on the spot, so that its tokens are
                    // consumed; the result is thrown away below.
                    int placement = refused ? 1 : default_argument_placement();
                    if (placement == 2 || placement == 3) {
                        scan_function_template_params_tail(param, state, placement == 3, index);
                    } else {
                        scan_default_argument_expression(param);
                        if (refused) {
                            // Undoes what the scan stored, so the parameter looks as if no default
                            // had been written.
                            param->default_arg = nullptr;
                            param->flags2 &= uint8_t(~pf2_has_default_arg);
                        } else {
                            param->flags2 |= pf2_has_default_arg;
                            state->flags |= dpsf_default_arg;
                        }
                    }
                }
            } else if (copy_constructor_candidate && index > 1 && !has_default_arg(param)) {
                // "X(X, int)" cannot be called with a single argument, so it is no copy
                // constructor; "X(X, int = 0)" can, and stays a candidate.
                copy_constructor_candidate = FALSE;
            }
            // Separator.
            if (curr_token == tok_ellipsis && (!cplusplus || (spec_result & dsf_type_after_definition))) {
                error_at(253, &curr_token_pos);
            }
            if (curr_token == tok_comma) {
                get_token();
                // After a comma, "..." ends the list; no parameter may follow it.
                if (curr_token == tok_ellipsis) {
                    info->flags3 |= rtf3_has_ellipsis;
                    if (misra_rule_enabled(69))
                        diag_at(es_discretionary_error, pm_message(64), &curr_token_pos);
                    get_token();
                    break;
                }
                continue;
            }
            // The form without a comma, as in the C++ "f(int ...)".
            if (curr_token == tok_ellipsis) {
                info->flags3 |= rtf3_has_ellipsis;
                if (misra_rule_enabled(69))
                    diag_at(es_discretionary_error, pm_message(64), &curr_token_pos);
                get_token();
            }
            break;
        }
        remove_stop_token(tok_rparen);
        remove_stop_token(tok_comma);
        // Reached with later parameters that all have defaults, the case that the test at the
        // first parameter put off.
        if (copy_constructor_candidate && curr_token == tok_rparen && index > 1)
            error_at_type(408, &lparen_position, class_type);
        state->word_1 = uint32_t(scope_stack[curr_scope_depth].number);
        // The scope entry is read from the top of the stack, so everything needed from it must be
        // fetched before pop_scope.
        info->param_scope = scope_stack[curr_scope_depth].assoc_scope;
        // Set only if still empty, so symbols recorded by an earlier list are not replaced.
        if (prototype_symbols(state) == nullptr)
            prototype_symbols(state) =
                list_tails_of_level(&scope_stack[curr_scope_depth])->symbols;
        pop_scope();
    } else if (!prototyped && curr_token != tok_rparen) {
        // An identifier list.
        if (parse_state == nullptr)
            diag_at(gnu_c_mode ? es_warning : es_error, 92, &curr_token_pos);
        if (cplusplus)
            diag_at(anachronism_severity, 267, &curr_token_pos);
        add_stop_token(tok_rparen);
        for (;;) {
            if (curr_token == tok_identifier) {
                // A type name cannot serve as a parameter name in an identifier list; it is
                // reported, yet the entry is still made.
                if (lookup_type_name(FALSE, FALSE) != nullptr)
                    error_at(cplusplus ? 150 : 151, &curr_token_pos);
                decl_param_entry* entry = alloc_param_record();
                param_identifier_position(entry) = curr_token_pos;
                entry->position = curr_token_pos;
                identifier_locator name = curr_identifier_locator;
                // No prototype scope is open for such a list, so the symbol is allocated directly
                // and not entered in a scope. The entry gets no type here, as the list gives names
                // only.
                name.symbol = nullptr;
                name.state_flags = 0;
                entry->symbol = alloc_symbol(sk_parameter, name.header, curr_token_pos);
                entry->symbol->variant.parameter = entry;
                *entry_tail = entry;
                entry_tail = &entry->next;
                get_token();
            } else if (curr_token == tok_ellipsis && peek_next_token() == tok_rparen) {
                // An old-style list cannot end in "..."; the token is skipped so that the ")" is
                // still found.
                error_at(819, &curr_token_pos);
                get_token();
                break;
            } else {
                curr_diag_pos = curr_token_pos;
                syntax_error(40);
                break;
            }
            if (curr_token != tok_comma)
                break;
            get_token();
        }
        remove_stop_token(tok_rparen);
        // Lets later code tell "f(a, b)" from the empty "f()"; neither is marked as prototyped in
        // C.
        info->flags3 |= rtf3_old_style_list;
    }
    if (position != nullptr && curr_token == tok_rparen)
        position->range_3.end = curr_token_end_pos;
    expect_token(tok_rparen, 18);
    if (!prototyped && misra_rule_enabled(71) && misra_rule_enabled(76)) {
        // The message differs between a list of names and empty parentheses.
        diag_at(es_discretionary_error, pm_message(state->param_list != nullptr ? 65 : 71),
                &lparen_position);
    }
    if (cplusplus)
        scan_member_function_qualifiers(routine, class_type, is_constructor, is_destructor,
                                        locator, keep_own_class, state, no_exception_spec);
    // Only the temporary entries are released; those in a caller's state remain for the function's
    // definition.
    if (state == &local_state)
        free_decl_parse_state_list(local_state.param_list);
}
