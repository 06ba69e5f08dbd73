// User-defined conversions: the search among a class's conversion functions,
// the search for a converting constructor of a destination class, the
// predicates built on them with their diagnostics, and the conversion of
// class operands to a built-in type category or to the other operand's
// type of "?:".

#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

// Decides whether a class operand can be converted by a constructor or a conversion function, and
// describes the conversion chosen. Searches prepend candidates to a linked list, one selection
// step reduces that list to a single conversion record, and the callers read that record or an
// ambiguity flag. Conversion functions are collected from the class and its bases, filtered by
// result type and by the qualifiers of the object, then ranked together with any constructors. The
// predicates clear their outputs before searching, so a FALSE answer must be read together with
// the ambiguity flag. Candidate lists handed out for messages belong to the receiver, which frees
// them.
constexpr int msg_ambiguous_base = 286;
constexpr int msg_ambiguous_copy_constructor = 290;
constexpr int msg_no_user_conversion = 312;
constexpr int msg_no_copy_constructor = 334;
constexpr int msg_ambiguous_user_conversion = 348;
constexpr int msg_no_conversion_function = 413;
constexpr int msg_no_suitable_constructor = 415;
constexpr int msg_ambiguous_constructor = 416;
constexpr int msg_ambiguous_conversion_function = 417;
constexpr int msg_ambiguous_builtin_conversion = 418;
constexpr int msg_incomplete_class_conversion = 515;

// Limits qualifier comparisons to const and volatile, so other bits in a function's this
// qualifiers cannot affect a match.
constexpr unsigned cv_qualifiers = tq_const | tq_volatile;

// The same class, qualifiers aside.
a_boolean same_class(a_type* a, a_type* b) {
    // Pointer equality settles the common case; the structural comparison covers two distinct type
    // nodes that denote the same class.
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    return a == b || identical_types(a, b);
}

// Gives null for anything but a plain or member function. Function templates therefore yield null
// too, which is how the walk over conversion functions knows to look for a prototype.
a_routine* routine_of_symbol(a_symbol* symbol) {
    a_symbol* target = fundamental_symbol(symbol);
    if (target->kind != sk_member_function && target->kind != sk_routine)
        return nullptr;
    return target->variant.routine.ptr;
}

// Every member of a symbol that may be an overload set.
template <class Visit> void for_each_function(a_symbol* symbol, Visit visit) {
    if (symbol == nullptr)
        return;
    a_symbol* set = fundamental_symbol(symbol);
    if (set->kind == sk_overloaded_function) {
        for (a_symbol* member = set->variant.overloaded_function.first; member != nullptr;
             member = member->next)
            visit(member);
        return;
    }
    // The symbol is passed on as given, not as its fundamental symbol, so that a
    // using-declaration's projection survives until try_conversion_function_match records it.
    visit(symbol);
}

// Whether a type is of a category of a type-set mask.
a_boolean type_in_type_set(a_type* type, unsigned type_set, a_boolean* needs_conversion) {
    *needs_conversion = FALSE;
    // The mask bits are 1 and 256 for integral types, 2 for floating, 4 for any pointer, 8 for
    // pointer to object, 16 for pointer to function, 32 for pointer to member, 64 for bool and 128
    // for enumerations. One matching bit is enough.
    a_type* t = skip_typerefs(type);
    if ((type_set & 64) && is_bool_type(t))
        return TRUE;
    // Has to precede the integral test: with mask 129 an enumeration matches here as itself, while
    // with mask 1 alone it matches below and is flagged as needing a conversion.
    if ((type_set & 128) && is_enum_type(t))
        return TRUE;
    if (type_set & (1 | 256)) {
        if (is_integral_type(t) && !is_enum_type(t))
            return TRUE;
        if (is_enum_type(t)) {
            *needs_conversion = TRUE;
            return TRUE;
        }
    }
    if ((type_set & 2) && is_floating_type(t))
        return TRUE;
    // References are ruled out explicitly, because a reference may share the pointer kind and
    // would otherwise pass as a pointer.
    if (t->kind == tk_pointer && !is_reference_type(t)) {
        a_type* pointed = skip_typerefs(type_pointed_to(t));
        if (type_set & 4)
            return TRUE;
        // Pointers to void or to a function fail this bit; they are accepted through bit 4, or
        // through bit 16 in the case of a function.
        if ((type_set & 8) && !is_routine_type(pointed) && !is_void_type(pointed))
            return TRUE;
        if ((type_set & 16) && is_routine_type(pointed))
            return TRUE;
    }
    if ((type_set & 32) && is_ptr_to_member_type(t))
        return TRUE;
    return FALSE;
}

// The match of the object a conversion function is called for; null when
// the function's this qualifiers do not take the object.
an_arg_match* selector_match_with_this_param(an_operand* source, a_routine* routine) {
    a_routine_type_supplement* extra = skip_typerefs(routine->type)->variant.routine.extra_info;
    if (extra->this_class == nullptr)
        return nullptr;
    a_type_qualifier_set have = cv_of(source->type);
    a_type_qualifier_set wanted = extra->this_qualifiers & cv_qualifiers;
    // The function must carry every qualifier the object has. A const object with a non-const
    // function leaves const in the result and is refused; a plain object with a const function
    // leaves zero and matches.
    if ((have & ~wanted) != 0)
        return nullptr;
    return exact_object_argument_match(extra->this_class, wanted, have);
}

// The conversion functions of one class's own members.
template <class Visit> void for_each_own_conversion_function(a_type* class_type, Visit visit) {
    // A class without a symbol supplement has no member list to walk, so it simply contributes
    // nothing.
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return;
    for (a_symbol* member = supplement->member_list; member != nullptr;
         member = member->next_in_scope)
        for_each_function(member, [&](a_symbol* function) {
            a_routine* routine = routine_of_symbol(function);
            a_symbol* target = fundamental_symbol(function);
            // A conversion function template: its prototype stands for it.
            if (routine == nullptr && target->kind == sk_function_template &&
                target->variant.template_info != nullptr)
                routine = target->variant.template_info->prototype_routine;
            // For a template the visitor receives the prototype routine, whose result type still
            // names template parameters. Visitors must test the symbol before treating that result
            // as concrete.
            if (routine != nullptr && routine->special_kind == sfk_conversion)
                visit(function, routine);
        });
}

// The conversion functions of a class: its own, then those of its bases,
// each unless a class derived from its class (the class itself or a base)
// declares, or brings in by a using-declaration, a conversion to the same
// type.
template <class Visit> void for_each_conversion_function(a_type* class_type, Visit visit) {
    struct a_found {
        a_symbol* symbol;
        a_routine* routine;
        a_type* owner;
    };
    // Everything is collected before anything is visited, because whether one function is hidden
    // depends on the complete list.
    std::vector<a_found> found;
    for_each_own_conversion_function(class_type, [&](a_symbol* symbol, a_routine* routine) {
        found.push_back({symbol, routine, class_type});
    });
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next) {
        // A base flagged ambiguous adds no entries, so its functions are neither offered nor able
        // to hide others.
        if (base->flags & bcf_ambiguous)
            continue;
        a_type* owner = skip_typerefs(base->type);
        for_each_own_conversion_function(owner, [&](a_symbol* symbol, a_routine* routine) {
            found.push_back({symbol, routine, owner});
        });
    }
    auto result_of = [](a_routine* routine) {
        return skip_typerefs(routine->type)->variant.routine.return_type;
    };
    for (const a_found& f : found) {
        a_type* result = result_of(f.routine);
        a_boolean hidden = FALSE;
        // If D derives from B and both convert to int, B's function is dropped because D's owner
        // is the class itself. Two unrelated bases converting to int both stay, leaving the choice
        // to overload resolution. Entries with the same owner never hide each other, so const and
        // non-const versions survive together, and a null result type neither hides nor is hidden.
        for (const a_found& g : found) {
            if (g.owner == f.owner || result == nullptr || result_of(g.routine) == nullptr ||
                !identical_types(result_of(g.routine), result))
                continue;
            if (g.owner == class_type || find_base_class(g.owner, f.owner) != nullptr) {
                hidden = TRUE;
                break;
            }
        }
        if (!hidden)
            visit(f.symbol, f.routine);
    }
}

// A unique candidate's conversion; TRUE when the choice is unique.
a_boolean take_best_conversion(an_overload_candidate** candidates, an_operand* source,
                               a_user_conversion* conversion, a_boolean* ambiguous,
                               an_overload_candidate** candidates_out) {
    // An empty list is a plain failure: the caller's ambiguity flag keeps the value it had.
    if (*candidates == nullptr)
        return FALSE;
    a_boolean error_ambiguity = FALSE;
    a_boolean is_ambiguous = FALSE;
    select_best_candidate(candidates, &source->position, &error_ambiguity, &is_ambiguous);
    // Both kinds of ambiguity make the conversion unusable, but only is_ambiguous is reported to
    // the caller. After error_ambiguity alone the caller sees FALSE with no ambiguity.
    if (error_ambiguity || is_ambiguous) {
        conversion->is_unusable = 1;
        *ambiguous = is_ambiguous;
        // Ownership of the list moves to the caller here. Clearing the local head keeps the free
        // below from releasing candidates the caller is about to list in a message.
        if (candidates_out != nullptr && is_ambiguous) {
            *candidates_out = *candidates;
            *candidates = nullptr;
        }
        free_overload_candidates(*candidates);
        *candidates = nullptr;
        return FALSE;
    }
    // Selection can also leave the list empty without an ambiguity, which means that no candidate
    // was viable.
    if (*candidates == nullptr)
        return FALSE;
    *conversion = (*candidates)->conversion;
    // The record has already been copied out of the head candidate, so the list can go; freeing it
    // any earlier would leave nothing to copy from.
    free_overload_candidates(*candidates);
    *candidates = nullptr;
    return TRUE;
}

} // namespace

// Adds one candidate for each conversion function that fits and leaves entries already in the list
// alone, so constructors and functions can compete in one list. With a destination type the result
// must reach that type; without one it must fall in a category of type_set. The relaxed and loose
// flags change how far a result may differ from the destination.
void try_conversion_function_match(an_operand* source, a_type* dest_type, unsigned type_set,
                                   a_boolean reference_required, a_boolean relaxed_result_class,
                                   a_boolean loose, an_overload_candidate** candidates) {
    a_type* source_class = skip_typerefs(source->type);
    if (!is_class_kind_type(source_class))
        internal_error("try_conversion_function_match: source not class");
    // An object reached through a pointer may be of an instance not yet
    // completed: its conversion functions come with its members.
    instantiate_template_class_if_needed(source_class);
    // These two masks, when they are the whole mask, become searches for a concrete type. A
    // function whose result reaches bool by a standard conversion then counts, such as one
    // returning a pointer, where a category test would want bool itself. A combined mask like 65
    // stays a category search.
    if (type_set == 64)
        dest_type = get_bool_type();
    else if (type_set == 256)
        dest_type = get_integer_type(an_integer_kind(targ_ptrdiff_t_int_kind));
    a_boolean exact = dest_type != nullptr;
    a_type* destination = exact ? skip_typerefs(dest_type) : nullptr;
    for_each_conversion_function(source_class, [&](a_symbol* symbol, a_routine* routine) {
        a_type* result = skip_typerefs(routine->type)->variant.routine.return_type;
        a_symbol* templ = fundamental_symbol(symbol);
        a_template_arg* deduced = nullptr;
        if (templ->kind == sk_function_template) {
            // The destination type gives the template's arguments.
            if (!exact || (is_class_kind_type(destination) && is_abstract_class_type(destination)))
                return;
            template_param_list* params = templ->variant.template_info->param_list;
            // A result that is no reference deduces from the destination
            // without its top-level qualifiers.
            a_type* wanted =
                is_reference_type(skip_typerefs(result)) ? dest_type : unqualified_type(dest_type);
            if (!deduce_template_args_from_types(wanted, result, &deduced, params, 0)) {
                // A failed deduction may leave a partial argument list. It is released and reset
                // so that the second attempt, which compares pointer types by similarity, starts
                // from an empty list.
                free_template_arg_list(deduced);
                deduced = nullptr;
                if (!deduce_from_pointer_types(wanted, result, &deduced, params,
                                               dtao_pointer_similarity_reversed)) {
                    free_template_arg_list(deduced);
                    return;
                }
            }
            a_type* specialized = deduce_and_specialize_function_template(deduced, templ, params);
            if (specialized == nullptr) {
                free_template_arg_list(deduced);
                return;
            }
            // From here on the substituted result type is examined, just as for an ordinary
            // function.
            result = skip_typerefs(specialized)->variant.routine.return_type;
        }
        // The deduced arguments go to the candidate, or with the function.
        struct a_release {
            // Holds the address of the list pointer, not its value. Every later return then frees
            // the arguments, while setting deduced to null after the candidate takes them leaves
            // the destructor nothing to release. The returns above this point free by hand because
            // the guard does not exist yet.
            a_template_arg** args;
            ~a_release() { free_template_arg_list(*args); }
        } release{&deduced};
        if (result == nullptr)
            return;
        // Remembers whether the function yields an lvalue before the reference is stripped. The
        // flag is cleared later wherever the result has to be used as a value, and its final state
        // becomes binds_lvalue.
        a_boolean is_reference = is_reference_type(skip_typerefs(result));
        if (is_reference)
            result = type_pointed_to(skip_typerefs(result));
        if (reference_required && !is_reference)
            return;
        a_user_conversion conversion;
        clear_user_conversion(&conversion);
        a_conversion_description* info = &conversion.std_conversion;
        a_type* bare = skip_typerefs(result);
        if (exact) {
            if (is_class_kind_type(bare)) {
                if (!is_class_kind_type(destination))
                    return;
                a_boolean same = same_class(bare, destination);
                a_base_class* base = nullptr;
                if (!same) {
                    // A result class derived from the destination is acceptable only in relaxed or
                    // loose mode; otherwise the class must match exactly.
                    if (!relaxed_result_class && !loose)
                        return;
                    base = find_base_class(bare, destination);
                    if (base == nullptr)
                        return;
                }
                a_type_qualifier_set rq = cv_of(result);
                a_type_qualifier_set dq = cv_of(dest_type);
                // Strict mode wants equal qualifiers, relaxed mode takes any, and loose mode takes
                // a result with no qualifier the destination lacks. For a const T result and a T
                // destination, rq & ~dq is const, so loose refuses; for T to const T it is zero,
                // so loose accepts.
                if (rq != dq && !relaxed_result_class && !(loose && (rq & ~dq) == 0))
                    return;
                if (base != nullptr) {
                    info->base_derivation = base;
                    info->needs_conversion = 1;
                }
                if ((dq & ~rq) != 0)
                    info->adds_qualification = 1;
                if (rq != dq || base != nullptr)
                    conversion.needs_class_adjustment = 1;
            } else {
                // A reference to an array or function is taken as the pointer it decays to, so a
                // reference to int[4] can serve an int* destination. Loose mode keeps the array or
                // function itself when the types are identical, since a reference may bind to it.
                a_type* value = result;
                if (is_reference && (is_array_type(bare) || is_routine_type(bare)) &&
                    !(loose && identical_types(bare, destination))) {
                    value =
                        make_pointer_type(is_array_type(bare) ? array_element_type(bare) : bare);
                    is_reference = FALSE;
                }
                if (identical_types(skip_typerefs(value), destination)) {
                    info->needs_conversion = 0;
                    // A const int& result for an int destination would drop const from an lvalue,
                    // so it is demoted to a value. Arrays and functions cannot be passed on as
                    // values, so for them the candidate is dropped.
                    if (is_reference && (cv_of(value) & ~cv_of(dest_type)) != 0) {
                        if (is_array_type(bare) || is_routine_type(bare))
                            return;
                        is_reference = FALSE;
                    }
                } else if (loose || !standard_conversion_sequence(unqualified_type(value), FALSE,
                                                                  FALSE, nullptr, dest_type, FALSE,
                                                                  FALSE, 0, info)) {
                    return;
                }
            }
        } else {
            a_boolean needs_conversion = FALSE;
            // A reference to function gives the pointer to function.
            a_boolean function_reference =
                is_reference && (type_set & 16) && is_routine_type(skip_typerefs(result));
            if (!function_reference && !type_in_type_set(result, type_set, &needs_conversion))
                return;
            // Set when an enumeration result was accepted as an integral type, so the extra step
            // is recorded in the conversion.
            if (needs_conversion)
                info->needs_conversion = 1;
        }
        // The last test that can reject the function. Once a match exists no return follows, so it
        // always ends up owned by the candidate.
        an_arg_match* object = selector_match_with_this_param(source, routine);
        if (object == nullptr)
            return;
        an_overload_candidate* candidate = alloc_overload_candidate();
        candidate->routine_symbol = fundamental_symbol(symbol);
        candidate->is_conversion_candidate = 1;
        if (templ->kind == sk_function_template) {
            // The specialization becomes the routine once it is chosen.
            candidate->is_function_template = 1;
            candidate->deduced_template_args = deduced;
            deduced = nullptr;
        } else {
            conversion.routine = routine;
            // A using-declaration's projection keeps the access it gives.
            conversion.symbol = symbol->kind == sk_projection ? symbol : fundamental_symbol(symbol);
        }
        // Reads the flag after the adjustments above, so a decayed array or a result demoted to a
        // value is not treated as an lvalue.
        conversion.binds_lvalue = is_reference;
        candidate->conversion = conversion;
        candidate->arg_matches = object;
        candidate->next = *candidates;
        *candidates = candidate;
    });
}

// Looks for an exact result type, with no ranking, no standard conversions and no check of this
// qualifiers. Function templates are ignored, and null means that no function matches.
a_routine* find_conversion_function(a_type* class_type, a_type* type) {
    a_type* source = skip_typerefs(class_type);
    if (!is_class_kind_type(source))
        internal_error("find_conversion_function: source not class type");
    a_routine* found = nullptr;
    for_each_conversion_function(source, [&](a_symbol* symbol, a_routine* routine) {
        // The walk cannot be stopped from inside the visitor, so later functions are skipped once
        // one is found and the first match wins.
        if (found != nullptr || fundamental_symbol(symbol)->kind == sk_function_template)
            return;
        a_type* result = skip_typerefs(routine->type)->variant.routine.return_type;
        if (result == nullptr)
            return;
        // A class result keeps its qualifiers; any other loses them.
        if (!is_class_kind_type(skip_typerefs(result)))
            result = unqualified_type(result);
        // With qualifiers removed from a non-class result, a function returning const int matches
        // a request for int, while one returning const T does not match plain T.
        if (identical_types(result, type))
            found = routine;
    });
    return found;
}

a_boolean conversion_function_conversion_possible(an_operand* source, a_type* dest_type,
                                                  unsigned type_set, unsigned options,
                                                  a_user_conversion* conversion,
                                                  a_boolean* ambiguous,
                                                  an_overload_candidate** candidates_out) {
    clear_user_conversion(conversion);
    *ambiguous = FALSE;
    if (candidates_out != nullptr)
        *candidates_out = nullptr;
    // Inside a template definition a dependent type cannot be searched yet. The answer is TRUE
    // with only is_dependent set, so callers must check that flag before using a routine.
    if (in_template_definition_context() &&
        (type_tree_is_dependent(source->type) ||
         (dest_type != nullptr && type_tree_is_dependent(dest_type)))) {
        conversion->is_dependent = 1;
        return TRUE;
    }
    an_overload_candidate* candidates = nullptr;
    try_conversion_function_match(source, dest_type, type_set, FALSE, FALSE,
                                  (options & cpo_loose_result) != 0, &candidates);
    return take_best_conversion(&candidates, source, conversion, ambiguous, candidates_out);
}

a_boolean reference_conversion_function_possible(a_type* reference_type,
                                                 a_user_conversion* conversion, an_operand* source,
                                                 a_boolean* ambiguous,
                                                 an_overload_candidate** candidates_out) {
    clear_user_conversion(conversion);
    *ambiguous = FALSE;
    if (candidates_out != nullptr)
        *candidates_out = nullptr;
    if (!is_class_kind_type(skip_typerefs(source->type)))
        return FALSE;
    a_type* referred = type_pointed_to(vyr_maybe_strip_typerefs(reference_type));
    an_overload_candidate* candidates = nullptr;
    // The reference-required flag drops functions returning values. Loose mode still admits a
    // result class derived from the referred type, or one with fewer qualifiers, as a reference
    // could bind to it.
    try_conversion_function_match(source, referred, 0, TRUE, FALSE, TRUE, &candidates);
    // The reference must bind the function's result directly.
    an_overload_candidate** link = &candidates;
    // Walks by the address of each link, so a rejected candidate can be unlinked without a special
    // case for the head.
    while (*link != nullptr) {
        an_overload_candidate* candidate = *link;
        a_type* result =
            skip_typerefs(candidate->conversion.routine->type)->variant.routine.return_type;
        a_reference_binding binding;
        a_boolean binds =
            candidate->conversion.binds_lvalue &&
            reference_binding_is_direct(nullptr, type_pointed_to(skip_typerefs(result)),
                                        reference_type, &binding);
        if (!binds) {
            *link = candidate->next;
            // Detaches the candidate first, because the free routine releases a whole chain and
            // would take the remaining candidates with it.
            candidate->next = nullptr;
            free_overload_candidates(candidate);
            continue;
        }
        link = &candidate->next;
    }
    if (!take_best_conversion(&candidates, source, conversion, ambiguous, candidates_out))
        return FALSE;
    conversion->via_reference_result = 1;
    conversion->binds_lvalue = 1;
    return TRUE;
}

// Tries the cheapest answer first: a bitwise copy, then a dependent result, then the copy
// constructor, then a ranked search of constructors and conversion functions. A bitwise copy from
// a derived class is the last resort.
a_boolean conversion_to_class_possible(an_operand* operand, a_type* dest_class, unsigned options,
                                       a_user_conversion* conversion, a_boolean* ambiguous,
                                       an_overload_candidate** candidates_out) {
    clear_user_conversion(conversion);
    *ambiguous = FALSE;
    if (candidates_out != nullptr)
        *candidates_out = nullptr;
    a_type* source = skip_typerefs(operand->type);
    a_type* destination = skip_typerefs(dest_class);
    // Members, bases and copy behaviour are queried below, so a template class has to be
    // instantiated before any of those tests.
    instantiate_template_class_if_needed(destination);
    a_boolean source_is_class = is_class_kind_type(source);
    a_boolean identical = source_is_class && same_class(source, destination);
    a_boolean derived =
        source_is_class && !identical && f_find_base_class(source, destination, FALSE) != nullptr;
    // A volatile source rules out the bitwise copy even for a class that otherwise permits it.
    a_boolean bitwise = (options & cpo_allow_bitwise_copy) && class_copies_bitwise(destination) &&
                        !(accumulated_type_qualifiers(operand->type, FALSE) & tq_volatile);
    // A value of the class itself is copied bitwise at once.
    if (bitwise && identical) {
        conversion->is_bitwise_copy = 1;
        return TRUE;
    }
    if (in_template_definition_context() &&
        (type_tree_is_dependent(operand->type) || type_tree_is_dependent(dest_class))) {
        conversion->is_dependent = 1;
        return TRUE;
    }
    // A value of the class (or of a derived class) is copied by the copy
    // constructor overloading chooses for its qualifiers.
    if ((identical || derived) && !class_copies_bitwise(destination) &&
        class_symbol_supplement(destination) != nullptr &&
        class_symbol_supplement(destination)->constructor != nullptr) {
        a_boolean no_copy_needed = FALSE;
        a_routine* non_const_only = nullptr;
        a_routine* chosen = select_overloaded_copy_constructor(
            destination, accumulated_type_qualifiers(operand->type, FALSE),
            operand->value_kind != vk_lvalue, &operand->position, ambiguous, &non_const_only,
            &no_copy_needed);
        // Failure here is final: neither the other constructors nor conversion functions are tried
        // for a value of the class or of a derived one. The ambiguity flag separates several equal
        // choices from none.
        if (chosen == nullptr)
            return FALSE;
        conversion->routine = chosen;
        conversion->symbol = chosen->source_corresp.symbol;
        return TRUE;
    }
    a_boolean functions = (options & cpo_conversion_functions) != 0;
    a_boolean loose = (options & cpo_loose_result) != 0;
    an_overload_candidate* candidates = nullptr;
    a_class_symbol_supplement* supplement = class_symbol_supplement(destination);
    a_boolean has_constructors = supplement != nullptr && supplement->constructor != nullptr;
    if (has_constructors) {
        an_operand_list_entry argument{};
        argument.operand = *operand;
        // Off only when conversion functions are wanted and the source is not of the class or
        // derived from it. Copy-initialization allows one user-defined conversion, so the
        // constructor's argument must not use up a second.
        a_boolean try_user = !functions || identical || derived;
        for_each_function(supplement->constructor, [&](a_symbol* constructor) {
            determine_function_viability(&argument, constructor, FALSE, FALSE, &candidates,
                                         try_user, TRUE, (options & cpo_implicit) != 0);
        });
    }
    // A source of the class itself or of a derived class skips this search, as conversion
    // functions to one's own class or a base are not used for such a conversion.
    if (source_is_class && !identical && !derived) {
        a_boolean by_copy = !has_constructors && class_copies_bitwise(destination);
        if (functions || loose || by_copy) {
            a_type* wanted = dest_class;
            // With no constructor to supply a const T& parameter, the search imitates one by
            // asking loosely for const T. Results of type T, const T or a class derived from T
            // then qualify, while volatile T is refused.
            if (by_copy && !functions && !loose) {
                wanted = f_make_qualified_type(destination, tq_const);
                loose = TRUE;
            }
            try_conversion_function_match(operand, wanted, 0, FALSE, functions, loose, &candidates);
        }
    }
    if (candidates == nullptr) {
        // A value of a derived class is copied bitwise into its base.
        if (bitwise && derived && !is_incomplete_type(source)) {
            conversion->is_bitwise_copy = 1;
            // Records which base is copied, so the conversion carries the derivation step and not
            // just the fact of a copy.
            conversion->std_conversion.base_derivation = f_find_base_class(source, destination, FALSE);
            conversion->std_conversion.needs_conversion = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (!take_best_conversion(&candidates, operand, conversion, ambiguous, candidates_out))
        return FALSE;
    // No conversion functions were searched for such a source, so the candidate chosen is a
    // constructor of the destination class.
    if (functions && (identical || derived))
        conversion->copy_checked = 1;
    return TRUE;
}

// FALSE has two meanings. With diagnosed FALSE neither type is a class, and the operand is
// untouched. With diagnosed TRUE the search failed and the operand has become an error operand,
// even if cpo_no_diagnostics kept the message back.
a_boolean user_defined_conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                                           a_user_conversion* conversion, a_boolean* diagnosed) {
    *diagnosed = FALSE;
    clear_user_conversion(conversion);
    if (is_reference_type(dest_type))
        internal_error("user_defined_conversion_possible: dest_type is reference");
    a_type* source = skip_typerefs(operand->type);
    a_type* destination = skip_typerefs(dest_type);
    a_boolean source_is_class = is_class_kind_type(source);
    a_boolean ambiguous = FALSE;
    an_overload_candidate* shown = nullptr;
    int message = 0;
    if (is_class_kind_type(destination)) {
        if (conversion_to_class_possible(operand, dest_type, options | cpo_allow_bitwise_copy,
                                         conversion, &ambiguous, &shown))
            return TRUE;
        // The message depends on the source: the same class points to copying, another class to a
        // user conversion, and a non-class type to a constructor. Each has an ambiguous and a
        // not-found form.
        if (source_is_class && same_class(source, destination))
            message = ambiguous ? msg_ambiguous_copy_constructor : msg_no_copy_constructor;
        else if (source_is_class)
            message = ambiguous ? msg_ambiguous_user_conversion : msg_no_user_conversion;
        else
            message = ambiguous ? msg_ambiguous_constructor : msg_no_suitable_constructor;
    } else if (source_is_class) {
        if (conversion_function_conversion_possible(operand, dest_type, 0, options, conversion,
                                                    &ambiguous, &shown))
            return TRUE;
        message = ambiguous ? msg_ambiguous_conversion_function : msg_no_conversion_function;
    } else {
        // Neither side is a class, but a template parameter may turn out to be one, so the
        // decision is left open as dependent.
        if (is_template_param_type(operand->type) || is_template_param_type(dest_type)) {
            conversion->is_dependent = 1;
            return TRUE;
        }
        return FALSE;
    }
    *diagnosed = TRUE;
    if (options & cpo_no_diagnostics) {
        free_overload_candidates(shown);
        set_operand_to_error(operand);
        return FALSE;
    }
    // Used only to silence the not-found messages, where an operand or type already in error would
    // produce a follow-on report. Ambiguities are reported regardless.
    a_boolean error_types =
        operand->kind == ok_error || is_error_type(source) || is_error_type(destination);
    // The copy-constructor messages take a single type, as source and destination are the same
    // class.
    a_boolean one_type =
        message == msg_ambiguous_copy_constructor || message == msg_no_copy_constructor;
    if (ambiguous && shown != nullptr) {
        if (one_type)
            plain_error_at_type(message, &operand->position, destination);
        else
            plain_error_at_type2(message, &operand->position, unqualified_type(operand->type),
                                 unqualified_type(dest_type));
        list_overload_candidates(0, shown, nullptr, nullptr, FALSE);
    } else if (ambiguous) {
        // An ambiguity the search shows no candidates for still needs its
        // message.
        if (one_type)
            error_at_type(message, &operand->position, destination);
        else
            error_at_type2(message, &operand->position, unqualified_type(operand->type),
                           unqualified_type(dest_type));
    } else if (!error_types) {
        // An incomplete destination class is reported as such, since that explains the failure
        // better than a missing constructor or conversion would.
        if (is_incomplete_type(destination) && is_class_kind_type(destination))
            error_at_type(msg_incomplete_class_conversion, &operand->position, destination);
        else if (one_type)
            error_at_type(message, &operand->position, destination);
        else
            error_at_type2(message, &operand->position, unqualified_type(operand->type),
                           unqualified_type(dest_type));
    }
    free_overload_candidates(shown);
    set_operand_to_error(operand);
    return FALSE;
}

// When handled stays FALSE the operand is unchanged and the caller may go on with it. TRUE means
// it was either converted or turned into an error operand after an ambiguity.
void convert_class_operand_to_builtin_category(an_operand* operand, unsigned type_set,
                                               a_boolean* handled) {
    *handled = FALSE;
    if (!is_class_kind_type(skip_typerefs(operand->type)))
        return;
    a_user_conversion conversion;
    a_boolean ambiguous = FALSE;
    an_overload_candidate* shown = nullptr;
    if (conversion_function_conversion_possible(operand, nullptr, type_set, 0, &conversion,
                                                &ambiguous, &shown)) {
        *handled = TRUE;
        // No destination type is passed because the search was by category; the chosen function's
        // result determines the type.
        user_convert_operand(operand, nullptr, &conversion);
        return;
    }
    // Finding nothing suitable is not reported here; only an ambiguity is.
    if (!ambiguous)
        return;
    *handled = TRUE;
    if (shown != nullptr) {
        plain_error_at_type(msg_ambiguous_builtin_conversion, &operand->position,
                            unqualified_type(operand->type));
        list_overload_candidates(0, shown, nullptr, nullptr, FALSE);
        free_overload_candidates(shown);
    }
    set_operand_to_error(operand);
}

// Answers one direction only: whether this operand can take the type of the other. With collect
// set, an ambiguity is returned through the flag, without a message and without altering the
// operand.
a_boolean conditional_operand_conversion_possible(an_operand* operand, an_operand* other,
                                                  a_user_conversion* conversion,
                                                  a_boolean* ambiguous, a_boolean collect) {
    fe_assert(language_dialect == ld_cplusplus);
    clear_user_conversion(conversion);
    *ambiguous = FALSE;
    a_type* source = skip_typerefs(operand->type);
    a_type* target = other->type;
    a_type* bare_target = skip_typerefs(target);
    // When the other operand is an lvalue, binding a reference to its type is tried first, as this
    // can keep the result of "?:" an lvalue.
    if (other->value_kind == vk_lvalue) {
        a_type* reference = make_reference_type(target);
        a_reference_binding binding;
        // Direct binding alone is not enough, because this operand must itself be an lvalue. The
        // two flags then say that the object is used in place and no function is called.
        if (reference_binding_is_direct(operand, nullptr, reference, &binding) &&
            operand->value_kind == vk_lvalue) {
            conversion->is_bitwise_copy = 1;
            conversion->binds_lvalue = 1;
            return TRUE;
        }
        if (is_class_kind_type(source) && reference_conversion_function_possible(
                                              reference, conversion, operand, ambiguous, nullptr))
            return TRUE;
        // Discards whatever the reference attempt left behind, including an ambiguity, so that the
        // attempt by value starts fresh and decides the result.
        clear_user_conversion(conversion);
        *ambiguous = FALSE;
    }
    an_overload_candidate* shown = nullptr;
    a_boolean possible = FALSE;
    if (is_class_kind_type(source) && is_class_kind_type(bare_target) &&
        (same_class(source, bare_target) || find_base_class(source, bare_target) != nullptr)) {
        // Related classes may gain qualifiers but not lose them. A const T operand against a plain
        // T target leaves const here and fails at once, with no constructor tried; T against const
        // T passes.
        if ((cv_of(operand->type) & ~cv_of(target)) != 0)
            return FALSE;
        if (!same_class(source, bare_target)) {
            a_base_class* base = find_base_class(source, bare_target);
            conversion->std_conversion.base_derivation = base;
            conversion->std_conversion.needs_conversion = 1;
        }
        conversion->is_bitwise_copy = 1;
        return TRUE;
    }
    // A base is not converted to a class derived from it, even if that class has a suitable
    // constructor; only derived to base is allowed between related classes.
    if (is_class_kind_type(source) && is_class_kind_type(bare_target) &&
        find_base_class(bare_target, source) != nullptr)
        return FALSE;
    // The attempt by value aims at a temporary of the other type, so top-level qualifiers are
    // removed.
    a_type* value_type = unqualified_type(target);
    if (is_class_kind_type(bare_target))
        possible = conversion_to_class_possible(
            operand, value_type, cpo_allow_bitwise_copy | cpo_conversion_functions | cpo_implicit,
            conversion, ambiguous, &shown);
    else if (is_class_kind_type(source))
        possible = conversion_function_conversion_possible(operand, value_type, 0, cpo_implicit,
                                                           conversion, ambiguous, &shown);
    if (*ambiguous && !collect) {
        plain_error_at_type2(msg_ambiguous_user_conversion, &operand->position, operand->type,
                             value_type);
        list_overload_candidates(0, shown, nullptr, nullptr, FALSE);
        set_operand_to_error(operand);
    }
    // The list is released even when collect is set, so the caller learns that the conversion was
    // ambiguous but not which candidates tied.
    free_overload_candidates(shown);
    (void)msg_ambiguous_base;
    return possible;
}
