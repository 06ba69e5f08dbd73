// C++ calls through overload sets and argument-dependent lookup: which
// symbols are usable candidates, the choice of the called function, and the
// argument processing of a call whose function needs no resolution.
#include "parser/qor/overload.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

#include <string>
#include <vector>

namespace {

// Two of these numbers travel through an_overload_request: process_overloaded_call stores
// msg_no_matching_instance and msg_ambiguous_instance in it, and select_overloaded_function
// reports whichever pair its caller supplied. The others are passed directly to the error and
// information calls below.
constexpr int msg_undefined_identifier = 20;
constexpr int msg_not_constant = 28;
constexpr int msg_nonstatic_without_object = 245;
constexpr int msg_no_matching_instance = 304;
constexpr int msg_object_type = 1085;
constexpr int msg_object_qualifiers_prevent_match = 1087;
constexpr int msg_ambiguous_instance = 308;

// Tests the symbol exactly as passed and does not follow a projection to its target. A caller that
// wants the answer for the entity behind a projection must pass fundamental_symbol of it, as
// lookup_result_suppresses_adl does.
a_boolean is_member_symbol(a_symbol* symbol) {
    return (symbol->flags & sf_parent_is_class) != 0;
}

// Gives null for sets, templates, projections and undefined symbols, so a caller holding a
// projection has to pass fundamental_symbol of it first. Several filters below use the null to let
// function templates through.
a_routine* routine_of(a_symbol* symbol) {
    if (symbol->kind == sk_routine || symbol->kind == sk_member_function)
        return symbol->variant.routine.ptr;
    return nullptr;
}

// The flag guards the read: parent.class_type is meaningful only while sf_parent_is_class is set.
// A symbol of file or namespace scope gives null, which callers take as "no object adjustment
// needed".
a_type* symbol_parent_class(a_symbol* symbol) {
    return (symbol->flags & sf_parent_is_class) ? symbol->parent.class_type : nullptr;
}

// A routine (not a template, not a set).
a_boolean is_plain_function(a_symbol* symbol) {
    // The projection is looked through first, so a function reached by one still counts as a
    // function. select_overloaded_function depends on the answer when it returns a symbol without
    // ranking anything.
    a_symbol* target = fundamental_symbol(symbol);
    return target->kind == sk_routine || target->kind == sk_member_function;
}

// The types whose classes and namespaces are associated with the arguments;
// for an unresolved overload set, the types of its functions (function
// templates excepted).
a_type_list_node* argument_types(an_operand_list_entry* arguments) {
    a_type_list_node* list = nullptr;
    // The tail pointer always addresses the link to fill next, so the list keeps the order of the
    // arguments and the first node needs no special case. The nodes live in region 0 and are not
    // freed one by one.
    a_type_list_node** tail = &list;
    auto append = [&](a_type* type) {
        auto* node = static_cast<a_type_list_node*>(alloc_in_region(0, sizeof(a_type_list_node)));
        node->next = nullptr;
        node->type = type;
        *tail = node;
        tail = &node->next;
    };
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        an_operand* operand = &a->operand;
        if (operand->kind == ok_overloaded_function) {
            // A lone function runs through the same loop as a set: with is_set false the step
            // yields null after one pass. For a set holding f(int), f(A) and a template f, two
            // types are appended and the template adds none. The set operand itself contributes no
            // type of its own, hence the continue.
            a_symbol* set =
                operand->variant.symbol != nullptr ? fundamental_symbol(operand->variant.symbol)
                                                   : nullptr;
            a_boolean is_set = set != nullptr && set->kind == sk_overloaded_function;
            for (a_symbol* m = is_set ? set->variant.overloaded_function.first : set; m != nullptr;
                 m = is_set ? m->next : nullptr) {
                a_symbol* f = fundamental_symbol(m);
                if ((f->kind == sk_routine || f->kind == sk_member_function) &&
                    f->variant.routine.ptr != nullptr)
                    append(f->variant.routine.ptr->type);
            }
            continue;
        }
        // An argument already in error, or one without a type, has no associated scopes to offer.
        // If all arguments are like this, the result is null, the same as for a call without
        // arguments.
        if (operand->kind == ok_error || operand->type == nullptr)
            continue;
        append(operand->type);
    }
    return list;
}

// The undefined name of a call no lookup resolves: declared in the
// declaration scope so that later uses are silent.
void report_undefined_callee(an_overload_request* request) {
    a_symbol* undefined = request->callee;
    enter_symbol_in_decl_scope(undefined);
    error_at_str(msg_undefined_identifier, &request->position,
                 undefined->header != nullptr ? undefined->header->text : "");
}

} // namespace

// Tells whether ordinary lookup has settled the name, so that argument-dependent lookup must add
// nothing. A class member settles it in both modes; the member test looks through a projection.
// select_overloaded_function asks only for a callee that lookup did find, because an undefined one
// depends wholly on the argument-dependent search.
a_boolean lookup_result_suppresses_adl(a_symbol* callee) {
    if (is_member_symbol(fundamental_symbol(callee)))
        return TRUE;
    // In this mode an overload set never suppresses the argument-dependent search; only a single
    // symbol is tested. Outside the mode sets get no such exemption.
    if (gnu_cplusplus_mode)
        return callee->kind != sk_overloaded_function && symbol_hidden_in_outer_scope(callee);
    return symbol_hidden_in_outer_scope_or_set(callee);
}

// The filters a symbol must pass before its arguments are looked at. Some tests look at the symbol
// as found and others at its fundamental symbol, because scope and friend visibility belong to the
// declaration that lookup saw, while kind, linkage and explicitness belong to the entity. A null
// symbol is simply not usable.
a_boolean candidate_is_usable(a_symbol* symbol, a_boolean explicit_template_args,
                              a_boolean exclude_explicit, a_boolean skip_instantiation_point_check,
                              a_boolean exclude_internal_linkage, a_boolean* explicit_excluded) {
    // Cleared before the first test, so the flag is meaningful after every return: it is TRUE only
    // when explicitness was the reason for the refusal, not when an earlier filter refused the
    // symbol.
    if (explicit_excluded != nullptr)
        *explicit_excluded = FALSE;
    if (symbol == nullptr)
        return FALSE;
    // Declared after the point of instantiation.
    if (!skip_instantiation_point_check && !is_member_symbol(symbol)) {
        // A limit of 0 means that no point of instantiation restricts the lookup. With a limit of
        // 40, a namespace function numbered 55 is refused and one numbered 40 is still accepted,
        // as the comparison is strict. Class members are exempt, and so are symbols for which
        // symbol_hidden_in_outer_scope holds.
        int32_t limit = curr_instantiation_scope_value();
        if (limit != 0 && !symbol_hidden_in_outer_scope(symbol) && symbol->sequence_number > limit)
            return FALSE;
    }
    // A function known only from a friend declaration is found through its
    // class by argument-dependent lookup, never as an ordinary candidate.
    if (!is_member_symbol(symbol) && (symbol->member_flags & smf_friend_hidden))
        return FALSE;
    a_symbol* target = fundamental_symbol(symbol);
    // A call such as f<int>(x) can only mean a template, so an ordinary function of the same name
    // drops out here. add_candidates_from_symbol repeats this rule for friends, which bypass the
    // whole filter.
    if (explicit_template_args && target->kind != sk_function_template)
        return FALSE;
    a_routine* routine = routine_of(target);
    // A function template has no routine at this point, so it passes both this test and the
    // explicit test that follows.
    if (exclude_internal_linkage && routine != nullptr &&
        entity_linkage(&routine->source_corresp) == nlk_internal)
        return FALSE;
    // This test comes last so that explicit_excluded is set only for a function that every other
    // filter would have accepted.
    if (exclude_explicit && routine != nullptr && (routine->flags3 & rf3_explicit)) {
        if (explicit_excluded != nullptr)
            *explicit_excluded = TRUE;
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Match and candidate records

namespace {

// Released records are kept on these two lists, linked by next, because memory of a region cannot
// be given back piece by piece. A selection runs for many calls of a unit, and reuse keeps region
// 0 from growing with each of them.
an_arg_match* free_matches = nullptr;
an_overload_candidate* free_candidates = nullptr;

a_boolean both_pointers(a_type* a, a_type* b) {
    return is_pointer_type(a) && is_pointer_type(b);
}

// The memory a pointer made to an object of the type points into: the
// target moves a byte memory's objects into its word variant then.
unsigned pointer_memory_of(a_type* pointee) {
    // The result is 0 when no pointer can be made or its type is in error. note_memory_change
    // treats 0 as "no particular memory", whereas note_reference_memory_change compares it like
    // any other value.
    a_type* pointed = vyr_pointer_type_processing(pointee, 0);
    if (pointed == nullptr || is_error_type(pointed))
        return 0;
    return memory_attribute_index(accumulated_type_qualifiers(pointed, TRUE));
}

// The pointed-to memories differ although the conversion is possible: the
// target does not take them as compatible, or the pointed-to types differ in
// their memory alone (a byte memory and its word variant differ too). A
// pointer into a byte memory is no change where the target points to that
// memory's objects through the wanted memory (its word variant): the
// address of a local is either pointer, depending on whether a field of an
// object in the local's memory was selected before.
void note_memory_change(a_type* source, a_type* target, a_conversion_description* info) {
    if (!both_pointers(source, target))
        return;
    a_type* s = skip_typerefs(source);
    a_type* t = skip_typerefs(target);
    a_type* sp = type_pointed_to(s);
    a_type* tp = type_pointed_to(t);
    unsigned from = memory_attribute_index(accumulated_type_qualifiers(sp, TRUE));
    unsigned to = memory_attribute_index(accumulated_type_qualifiers(tp, TRUE));
    if (from != 0 && to != 0 && from != to && pointer_memory_of(sp) == to)
        return;
    // The flag is only ever set here, never cleared. The description must therefore be cleared or
    // freshly filled before the call, and a conversion routine that writes the whole description
    // has to run first, or it would wipe the mark. Two known memories that differ count only if
    // the types agree once memory and qualifiers are ignored.
    if (!vyr_pointed_to_memory_compatible(s, t) ||
        (from != 0 && to != 0 && from != to &&
         f_types_are_compatible(sp, tp,
                                tco_error_matches_all | tco_ignore_qualifiers | tco_ignore_memory)))
        info->memory_attribute_changed = 1;
}

// A reference bound to an object that a pointer reaches in another memory
// than a pointer to the referred type: the binding converts the address.
void note_reference_memory_change(a_type* source, a_type* target, a_conversion_description* info) {
    // Here both sides are pointees, not pointers, and the comparison is between the memories their
    // pointers would end up in. Two types with different attributes whose pointers land in the
    // same memory are therefore no change.
    if (pointer_memory_of(source) != pointer_memory_of(target))
        info->memory_attribute_changed = 1;
}

} // namespace

// The records on the free lists lie in region 0. Once that region is released the lists would
// point into blocks given to someone else, so they must be emptied before the next allocation of a
// match or candidate.
void overload_reset() {
    free_matches = nullptr;
    free_candidates = nullptr;
}

// Takes a record from the free list or from region 0 and then overwrites all of it. Both sources
// need that: region memory is not cleared, and a reused record still carries its old link and
// conversion. The level starts as ml_no_match, so a record that nobody fills in reads as a
// failure.
an_arg_match* alloc_arg_match() {
    an_arg_match* match = free_matches;
    if (match != nullptr)
        free_matches = match->next;
    else
        match = static_cast<an_arg_match*>(alloc_in_region(0, sizeof(an_arg_match)));
    *match = an_arg_match{};
    match->match_level = ml_no_match;
    clear_user_conversion(&match->user_conversion);
    return match;
}

// Takes over a whole list, and null is accepted. The successor is read before the link is
// overwritten. A record must not be passed twice: the second time it would be linked to itself,
// and alloc_arg_match would hand the same record out again and again.
void free_arg_matches(an_arg_match* list) {
    while (list != nullptr) {
        an_arg_match* next = list->next;
        list->next = free_matches;
        free_matches = list;
        list = next;
    }
}

// Works like alloc_arg_match with its own free list. The complete reset matters because
// select_best_candidate and the listing decide what sort of candidate they see from fields that
// are null or zero unless set.
an_overload_candidate* alloc_overload_candidate() {
    an_overload_candidate* candidate = free_candidates;
    if (candidate != nullptr)
        free_candidates = candidate->next;
    else
        candidate =
            static_cast<an_overload_candidate*>(alloc_in_region(0, sizeof(an_overload_candidate)));
    *candidate = an_overload_candidate{};
    clear_user_conversion(&candidate->conversion);
    return candidate;
}

// Each candidate owns its argument matches and its deduced template arguments, and both go with
// it. A caller that wants to keep the matches must detach them first by clearing arg_matches, as
// select_overloaded_function does. To free one candidate out of a list, cut its next link
// beforehand, since the whole chain is consumed.
void free_overload_candidates(an_overload_candidate* list) {
    while (list != nullptr) {
        an_overload_candidate* next = list->next;
        free_arg_matches(list->arg_matches);
        list->arg_matches = nullptr;
        free_template_arg_list(list->deduced_template_args);
        list->deduced_template_args = nullptr;
        list->next = free_candidates;
        free_candidates = list;
        list = next;
    }
}

// ---------------------------------------------------------------------------
// The match of one argument

namespace {

// An argument that only a constructor or a conversion function passes.
void match_by_user_conversion(an_operand* operand, a_type* param_type, a_type* target,
                              a_boolean binding, a_boolean direct, a_boolean temporary_allowed,
                              an_arg_match* match) {
    // The search goes from the narrowest to the widest: a conversion function whose result the
    // reference can bind, then a conversion to the destination class, then a conversion function
    // giving a type that converts to the target. An ambiguity at the first step ends the search,
    // just as a success does.
    a_type* source = skip_typerefs(operand->type);
    a_type* destination = skip_typerefs(target);
    a_user_conversion conversion;
    clear_user_conversion(&conversion);
    a_boolean found = FALSE;
    a_boolean ambiguous = FALSE;
    if (binding && is_class_kind_type(source))
        found = reference_conversion_function_possible(param_type, &conversion, operand, &ambiguous,
                                                       nullptr);
    if (!found && !ambiguous) {
        // The reference could not bind directly although the object is of the referred class or
        // one derived from it, for example a const D passed for a B&. A user conversion must not
        // rescue that by making a copy, so the match is left at ml_no_match.
        if (binding && !direct) {
            if (identical_types(source, destination))
                return;
            if (is_class_kind_type(source) && is_class_kind_type(destination) &&
                find_base_class(source, destination) != nullptr)
                return;
        }
        // Building an object of the destination class helps only a value parameter or a reference
        // that accepts a temporary. When that is ruled out, a class source can still offer its own
        // conversion functions in the other branch.
        if (is_class_kind_type(destination) && (!binding || temporary_allowed)) {
            found = conversion_to_class_possible(operand, destination,
                                                 cpo_conversion_functions | cpo_implicit,
                                                 &conversion, &ambiguous);
        } else if (is_class_kind_type(source)) {
            found = conversion_function_conversion_possible(operand, unqualified_type(target), 0,
                                                            cpo_implicit, &conversion, &ambiguous,
                                                            nullptr);
        }
    }
    if (!found && !ambiguous)
        return;
    // An ambiguous conversion is still a match at the user-conversion level, only marked unusable.
    // The candidate so stays viable and is ranked, instead of vanishing and leaving the call to a
    // function that takes the argument less well.
    match->match_level = ml_user_conversion;
    match->user_conversion = conversion;
    if (ambiguous)
        match->user_conversion.is_unusable = 1;
    // When the reference refers to a type with more qualifiers than the conversion delivers, the
    // binding adds them. A conversion function returning T that is bound to a const T& sets the
    // flag, one returning const T& does not. The ranking later prefers the reference with fewer
    // added qualifiers. An unusable or dependent conversion has no result type to look at.
    if (binding && !conversion.is_unusable && !conversion.is_dependent && !ambiguous &&
        conversion.routine != nullptr) {
        a_type* result = skip_typerefs(conversion.routine->type)->variant.routine.return_type;
        // A constructor delivers an object of the destination class, not the return type recorded
        // in its routine type, so the destination stands in for the result.
        if (conversion.routine->special_kind == sfk_constructor)
            result = destination;
        if (result != nullptr) {
            if (is_reference_type(skip_typerefs(result)))
                result = type_pointed_to(skip_typerefs(result));
            if ((cv_of(target) & ~cv_of(result)) != 0)
                match->user_conversion.std_conversion.adds_qualification = 1;
        }
    }
}

} // namespace

// Rates how well one argument suits one parameter and records the conversion in match. The source
// is either an operand or, for object_reaches_this_memory, a bare type. The attempts run from best
// to worst: same type, pointers differing in qualifiers or memory, standard conversion or base
// class, and finally a user conversion. A last check withdraws results that a non-const reference
// cannot take.
void determine_arg_match_level(an_operand* operand, a_type* arg_type, a_type* param_type,
                               a_boolean try_user_conversions, an_arg_match* match) {
    // A user conversion is looked for with the operand itself, so a caller that has only a type
    // may not ask for one.
    if (arg_type != nullptr && try_user_conversions)
        internal_error("determine_arg_match_level: arg_type != NULL && try_user_conversions");
    // The level, the conversion and the parameter type are reset, but next and is_object_argument
    // are left alone. match_call_arguments relies on that, because it links the record into its
    // list before calling.
    match->match_level = ml_no_match;
    clear_user_conversion(&match->user_conversion);
    match->param_type = param_type;
    a_conversion_description* info = &match->user_conversion.std_conversion;
    a_type* source = operand != nullptr ? operand->type : arg_type;
    a_boolean binding = is_reference_type(param_type);
    // converted records that the parameter would receive a new value instead of the argument
    // itself. Together with direct it decides at the end whether a non-const reference must be
    // refused.
    a_boolean converted = FALSE;
    a_boolean direct = TRUE;
    a_boolean temporary_allowed = TRUE;
    a_boolean adds_qualification = FALSE;
    a_boolean literal = operand != nullptr && operand->is_string_literal;
    a_boolean is_constant = operand != nullptr && operand->kind == ok_constant;
    a_constant* constant = is_constant ? &operand->variant.constant : nullptr;
    // An operand in error gets a level of its own instead of ml_no_match. The candidate stays
    // viable, and select_best_candidate neither prefers nor rejects it for this argument, which
    // avoids a second message about a call that already has one.
    if (operand != nullptr && operand->kind == ok_error) {
        match->match_level = ml_error_operand;
        return;
    }
    if (operand != nullptr && operand->kind == ok_overloaded_function) {
        // The parameter's type chooses a function of the set.
        a_match_level level;
        a_boolean dependent = FALSE;
        a_boolean ambiguous = FALSE;
        // The search writes the conversion straight into the match through info, and the level it
        // reports becomes the level of the match. If no function of the set fits the parameter,
        // the level stays ml_no_match and match_call_arguments drops the candidate.
        a_symbol* chosen = find_addr_of_overloaded_function_match(
            operand->variant.symbol, operand->has_template_args, operand->template_args, param_type,
            FALSE, &level, info, &dependent, &ambiguous);
        if (chosen != nullptr)
            match->match_level = level;
        else if (ambiguous)
            match->user_conversion.is_unusable = TRUE;
        return;
    }
    if (source == nullptr || is_error_type(source) || is_error_type(param_type)) {
        match->match_level = ml_error_operand;
        return;
    }
    // Arrays and functions decay unless a reference binds them as they are.
    a_type* bare = skip_typerefs(source);
    if (is_array_type(bare) || is_routine_type(bare)) {
        a_reference_binding ignored;
        // An int[3] keeps its array type only for a reference that binds it directly, such as int
        // (&)[3]; otherwise it becomes an int*. That pointer is a new value, hence converted: a
        // char[4] passed for a char*& is refused by the final check, because the reference is not
        // to const.
        if (!binding || !reference_binding_is_direct(operand, operand == nullptr ? source : nullptr,
                                                     param_type, &ignored)) {
            source = make_pointer_type(is_array_type(bare) ? array_element_type(bare) : bare);
            converted = TRUE;
            // The constant described the array or function before it decayed, so it must not be
            // offered as the value of the pointer in the conversions below.
            is_constant = FALSE;
            constant = nullptr;
        }
    }
    a_type* target = param_type;
    if (binding) {
        target = type_pointed_to(param_type);
        a_type_qualifier_set referred_cv = cv_of(target);
        a_type_qualifier_set source_cv = cv_of(source);
        // Only a const in the referred type lets the reference bind a temporary. This one flag
        // steers the conversions for indirect binding, the user conversions and the final refusal.
        temporary_allowed = (referred_cv & tq_const) != 0;
        // Qualifiers may be gained but not lost. An int passed for a const int& stays a direct
        // binding and is noted as adding a qualifier; a const int passed for an int& loses direct
        // and, with no temporary allowed, finds no match.
        if (referred_cv != source_cv) {
            if ((source_cv & ~referred_cv) == 0)
                adds_qualification = TRUE;
            else
                direct = FALSE;
        }
        int code = 0;
        // A reference is passed as an address, so the target must have a common pointer type for
        // the object and the referred type. Without one the binding is not direct, although a
        // reference to const may still bind a converted copy.
        if (direct &&
            vyr_composite_pointer_type(make_pointer_type(source), make_pointer_type(target), FALSE,
                                       &code) == nullptr)
            direct = FALSE;
    } else {
        source = skip_typerefs(source);
        target = skip_typerefs(target);
    }
    if (is_error_type(source) || is_error_type(target)) {
        match->match_level = ml_error_operand;
        return;
    }
    if (direct) {
        // The two trial conversions write into a separate description. A trial that fails or is
        // rejected afterwards thus leaves nothing behind in the description that belongs to the
        // match.
        a_conversion_description pointer_info;
        clear_conversion_info(&pointer_info);
        // Equal types apart from qualifiers are not enough: pointers to them must convert too,
        // which is what rejects qualifiers or memories that cannot be reached from the source. For
        // a value parameter the outer qualifiers have been set aside by then.
        if (f_types_are_compatible(source, target, tco_error_matches_all | tco_ignore_qualifiers) &&
            standard_conversion_sequence(make_pointer_type(source), FALSE, FALSE, nullptr,
                                         make_pointer_type(target), FALSE, FALSE, 167,
                                         &pointer_info)) {
            match->match_level = ml_exact;
            info->needs_conversion = 0;
            // A reference compares the pointers to the object and to the
            // referred type.
            if (binding)
                note_reference_memory_change(source, target, info);
            else
                note_memory_change(source, target, info);
            // A class passed by value keeps its exact level but is marked for another look,
            // because the parameter is a separate object. A reference makes no such object and
            // stays unmarked.
            if (!binding && is_class_kind_type(skip_typerefs(target)))
                match->user_conversion.needs_recheck = 1;
        } else if (!binding && both_pointers(source, target) &&
                   standard_conversion_sequence(source, is_constant, literal, constant, target,
                                                FALSE, FALSE, 167, &pointer_info) &&
                   !pointer_info.is_deprecated_string_conversion &&
                   !pointer_info.is_pointer_conversion && pointer_info.base_derivation == nullptr) {
            // The conditions above leave only pointers to the same type up to qualifiers and
            // memory. An int* passed for a const int* is still exact here, with adds_qualification
            // set so that an int* parameter wins. Base class pointers, void* and string literals
            // passed for char* go on to the standard conversion.
            a_boolean added = FALSE;
            if (similar_pointer_types(type_pointed_to(source), type_pointed_to(target), &added,
                                      FALSE)) {
                // Pointers that differ in the pointed-to memory alone add
                // no qualification: only the memory change counts then.
                match->match_level = ml_exact;
                info->needs_conversion = 0;
                info->adds_qualification = added;
                note_memory_change(source, target, info);
            }
        }
        if (match->match_level == ml_no_match) {
            a_type* s = skip_typerefs(source);
            a_type* t = skip_typerefs(target);
            // This call fills the description of the match itself, since its result is the one to
            // keep. The order of the tests below gives the level: char to int is a promotion and
            // int to double a standard conversion, while a literal passed as char* counts as exact
            // and is only ranked behind const char* later.
            if (standard_conversion_sequence(source, is_constant, literal, constant, target, FALSE,
                                             FALSE, 1015, info)) {
                if (!info->needs_conversion)
                    match->match_level = ml_exact;
                else if (is_arithmetic_type(s) && info->is_promotion)
                    match->match_level = ml_promotion;
                else if (info->is_deprecated_string_conversion)
                    match->match_level = ml_exact;
                else
                    match->match_level = ml_standard_conversion;
                // This has to follow the conversion, which has just filled info; a memory mark set
                // earlier could be overwritten.
                note_memory_change(source, target, info);
                converted = TRUE;
            } else if (is_class_kind_type(s) && is_class_kind_type(t)) {
                // A derived object passed for its base. converted stays FALSE on purpose: a D
                // lvalue may bind to a B&, whereas an int lvalue passed for a long& has gone
                // through the branch above and is refused at the end. The base is recorded so that
                // compare_standard_conversions can prefer the nearer of two bases.
                a_base_class* base = find_base_class(s, t);
                if (base != nullptr) {
                    match->match_level = ml_standard_conversion;
                    info->base_derivation = base;
                    info->needs_conversion = 1;
                    if (binding)
                        match->user_conversion.binds_lvalue =
                            operand == nullptr || operand->value_kind == vk_lvalue;
                    else
                        match->user_conversion.needs_recheck = 1;
                }
            }
        }
    } else if (!binding || temporary_allowed) {
        // No direct binding: a const reference binds a converted temporary.
        a_type* s = skip_typerefs(source);
        a_type* t = skip_typerefs(target);
        // This serves cases like a volatile int passed for a const int&: the direct binding would
        // lose volatile, but a converted copy can be bound. Class types are left out because
        // copying or converting them is the business of match_by_user_conversion.
        if (!is_class_kind_type(s) && !is_class_kind_type(t) &&
            standard_conversion_sequence(source, is_constant, literal, constant, target, FALSE,
                                         FALSE, 1015, info)) {
            match->match_level = info->needs_conversion ? ml_standard_conversion : ml_exact;
            if (info->needs_conversion && is_arithmetic_type(s) && info->is_promotion)
                match->match_level = ml_promotion;
            converted = TRUE;
        }
    }
    if (match->match_level == ml_no_match && try_user_conversions && operand != nullptr)
        match_by_user_conversion(operand, param_type, target, binding, direct, temporary_allowed,
                                 match);
    // Levels are ordered with the better ones smaller, so this covers the exact, promotion and
    // standard matches. A match by user conversion has already taken account of the reference in
    // match_by_user_conversion.
    if (match->match_level <= ml_standard_conversion) {
        if (adds_qualification)
            info->adds_qualification = 1;
        // A reference to non-const needs an existing object of the right type. A long& for an int
        // lvalue fails because of the conversion, an int& for the value 3 because it is no lvalue.
        if (binding && !temporary_allowed &&
            (converted || !direct || (operand != nullptr && operand->value_kind == vk_rvalue)))
            match->match_level = ml_no_match;
    }
}

// ---------------------------------------------------------------------------
// Viability of one candidate

namespace {

a_type* candidate_routine_type(a_symbol* symbol) {
    a_routine* routine = routine_of(fundamental_symbol(symbol));
    return routine != nullptr ? skip_typerefs(routine->type) : nullptr;
}

// Null is accepted and is not ambiguous. That matters in select_best_candidate, where a candidate
// made by determine_surrogate_viability arrives without a routine symbol.
a_boolean symbol_is_ambiguous(a_symbol* symbol) {
    return symbol != nullptr && (symbol->lookup_flags & slf_ambiguous) != 0;
}

} // namespace

namespace {

// The object of the selection in progress (null when none).
an_object_context* curr_object_context = nullptr;

// The memory an object of the type lies in: its own memory attribute, else
// its class's, else the default.
int memory_of_object_type(a_type* type) {
    a_type_qualifier_set q = accumulated_type_qualifiers(type, FALSE);
    if (!qualifiers_include_any(q, tq_memory_attribute))
        q = class_memory_qualifiers(type);
    return memory_of_qualifiers(q);
}

// Whether a pointer to the class in the object's memory converts to the
// member function's this pointer (a member for objects in another memory is
// no candidate); changed tells that the pointer changes its memory.
a_boolean object_reaches_this_memory(int object_memory, a_routine_type_supplement* extra,
                                     a_boolean* changed) {
    // A negative value says that no memory is known for the object, so there is nothing to compare
    // and the member stays a candidate.
    if (object_memory < 0)
        return TRUE;
    int own = memory_of_qualifiers(extra->this_qualifiers);
    if (own == object_memory || is_template_param_type(extra->this_class))
        return TRUE;
    // The question is put as an ordinary pointer match: a pointer to the class in the object's
    // memory is rated against a pointer to it in the function's own memory. Only the level is of
    // interest, so a local record serves and nothing has to be freed. A pointer that cannot be
    // formed on either side makes the member unreachable.
    a_type* from =
        f_make_pointer_type(vyr_type_in_memory(extra->this_class, object_memory), TRUE, 0);
    a_type* to = f_make_pointer_type(vyr_type_in_memory(extra->this_class, own), TRUE, 0);
    if (from == nullptr || to == nullptr)
        return FALSE;
    an_arg_match scratch{};
    determine_arg_match_level(nullptr, from, to, FALSE, &scratch);
    *changed = TRUE;
    return scratch.match_level != ml_no_match;
}

// The match of the implicit object argument of a member candidate, or null
// when the object cannot be bound to it.
an_arg_match* match_object_argument(a_type* routine_type) {
    an_object_context* context = curr_object_context;
    a_routine_type_supplement* extra = skip_typerefs(routine_type)->variant.routine.extra_info;
    // A null this_class marks a member without an object parameter. Its match gets no param_type,
    // so the comparison of qualifiers and references passes it over and the object does not speak
    // for or against a static member.
    if (extra->this_class == nullptr) {
        if (context == nullptr || !context->present)
            return nullptr;
        // A static member takes any object.
        an_arg_match* match = alloc_arg_match();
        match->match_level = ml_exact;
        match->is_object_argument = 1;
        return match;
    }
    a_type_qualifier_set wanted = extra->this_qualifiers & (tq_const | tq_volatile);
    // Every const or volatile of the object must also be on the function: a const object cannot
    // call a plain f(), while a plain object can call f() const. The flag is kept so that, when no
    // candidate is left, select_overloaded_function can name the qualifiers as the cause.
    if ((context->cv & ~wanted) != 0) {
        context->rejected_for_qualifiers = TRUE;
        return nullptr;
    }
    a_boolean memory_changed = FALSE;
    if (!object_reaches_this_memory(context->memory, extra, &memory_changed)) {
        context->rejected_for_qualifiers = TRUE;
        return nullptr;
    }
    // The match is built only after both refusals, so nothing has to be freed when the object does
    // not suit. A change of memory is recorded but leaves the level exact; it only counts when two
    // candidates are otherwise equal.
    an_arg_match* match = exact_object_argument_match(extra->this_class, wanted, context->cv);
    match->user_conversion.std_conversion.memory_attribute_changed = memory_changed;
    return match;
}

} // namespace

// Describes the object as if it were bound to a reference parameter, so that the normal reference
// rules rank members. For a non-const object f() and f() const both match exactly, but the second
// adds a qualifier; compare_binding_details then finds that T& has fewer qualifiers than const T&
// and prefers f().
an_arg_match* exact_object_argument_match(a_type* this_class, a_type_qualifier_set wanted,
                                          a_type_qualifier_set have) {
    an_arg_match* match = alloc_arg_match();
    match->match_level = ml_exact;
    match->is_object_argument = 1;
    a_type* object = this_class;
    if (wanted != 0)
        object = f_make_qualified_type(object, wanted);
    match->param_type = make_reference_type(object);
    match->user_conversion.std_conversion.adds_qualification = wanted != have;
    return match;
}

// Makes the given context the current one for as long as the scope lives. Without an object type
// the context stays as the caller prepared it. The context is only pointed to, not copied, so it
// must outlive the scope, and the reasons for refusal written during the selection can be read
// from it afterwards.
a_candidate_object_scope::a_candidate_object_scope(an_object_context* context, a_type* object_type)
    : saved(curr_object_context) {
    if (object_type != nullptr) {
        context->present = TRUE;
        context->class_type = skip_typerefs(object_type);
        context->cv = accumulated_type_qualifiers(object_type, FALSE) & (tq_const | tq_volatile);
        context->memory = memory_of_object_type(object_type);
    }
    curr_object_context = context;
}

// Selections nest, for instance when an argument needs a user conversion, and the outer one must
// find its own object again. Scopes therefore have to end in the reverse order of their creation.
a_candidate_object_scope::~a_candidate_object_scope() {
    curr_object_context = saved;
}

namespace {

// Whether the number of arguments suits the parameters.
a_boolean call_arguments_fit(an_operand_list_entry* arguments, a_routine_type_supplement* extra) {
    // For f(int, int = 0) one or two arguments fit, none does not, and three fit only if the
    // function also has an ellipsis. Types play no part here, which makes this a cheap test to run
    // before template deduction.
    a_boolean ellipsis = (extra->flags3 & rtf3_has_ellipsis) != 0;
    a_param_type* param = extra->param_type_list;
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        if (param == nullptr)
            return ellipsis;
        param = param->next;
    }
    // A template's default arguments may still be cached tokens.
    for (; param != nullptr; param = param->next)
        if (!has_default_arg(param))
            return FALSE;
    return TRUE;
}

// The matches of the arguments after first (the object's match or null);
// null, with first freed, when the arguments do not fit or one does not
// match.
an_arg_match* match_call_arguments(an_operand_list_entry* arguments,
                                   a_routine_type_supplement* extra, an_arg_match* first,
                                   a_boolean try_user_conversions) {
    // Ownership of first passes to this function at once: it is freed on failure and becomes the
    // head of the result on success. A caller must not touch it after a null result.
    if (!call_arguments_fit(arguments, extra)) {
        free_arg_matches(first);
        return nullptr;
    }
    a_boolean ellipsis = (extra->flags3 & rtf3_has_ellipsis) != 0;
    an_arg_match* matches = first;
    // New matches are appended after the object's match, if there is one, so position n means the
    // same argument in every candidate that has an object match. select_best_candidate compares
    // candidates position by position and needs that.
    an_arg_match** tail = first != nullptr ? &first->next : &matches;
    a_param_type* param = extra->param_type_list;
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        an_arg_match* match = alloc_arg_match();
        *tail = match;
        tail = &match->next;
        // More arguments than parameters means that the ellipsis takes them, as the count was
        // checked above. Such a match has no param_type, so the comparisons must allow for null
        // there.
        if (param == nullptr) {
            if (!ellipsis)
                internal_error("determine_function_viability: no arg, no ellipsis");
            match->match_level = a->operand.kind == ok_error ? ml_error_operand : ml_ellipsis;
            continue;
        }
        determine_arg_match_level(&a->operand, nullptr, param->type, try_user_conversions, match);
        param = param->next;
        // One argument without a match disqualifies the whole function. The current record is
        // already linked, so freeing the list from its head also returns this record and the
        // object's match.
        if (match->match_level == ml_no_match) {
            free_arg_matches(matches);
            return nullptr;
        }
    }
    // A fitting call without arguments and without an object's match also ends with null here. The
    // result alone does not tell that from a failure; callers consult the argument count as well.
    return matches;
}

} // namespace

// Examines one symbol and puts at most one candidate at the front of the list. The stages are the
// usability filter, the deduction for a template, the object argument and then the remaining
// arguments; a symbol that fails at a stage is dropped without a message. select_best_candidate
// later ranks what was collected.
void determine_function_viability(an_operand_list_entry* arguments, a_symbol* symbol,
                                  a_boolean skip_usability_filter,
                                  a_boolean skip_instantiation_point_check,
                                  an_overload_candidate** candidates,
                                  a_boolean try_user_conversions, a_boolean conversion_candidate,
                                  a_boolean exclude_explicit, a_boolean has_explicit_args,
                                  a_template_arg* explicit_args) {
    if (!skip_usability_filter &&
        !candidate_is_usable(symbol, has_explicit_args, exclude_explicit,
                             skip_instantiation_point_check, FALSE, nullptr))
        return;
    a_symbol* target = fundamental_symbol(symbol);
    // An ambiguous symbol is entered without any matches. It is not meant to be ranked:
    // select_best_candidate recognizes it and turns the whole selection into an ambiguity, so the
    // user hears of it instead of silently getting another function.
    if (symbol_is_ambiguous(symbol) || symbol_is_ambiguous(target)) {
        an_overload_candidate* candidate = alloc_overload_candidate();
        candidate->routine_symbol = symbol_is_ambiguous(symbol) ? symbol : target;
        candidate->next = *candidates;
        *candidates = candidate;
        return;
    }
    a_template_arg* deduced = nullptr;
    a_type* routine_type = nullptr;
    if (target->kind == sk_function_template) {
        // The template's arguments come from the call: the deduced routine
        // type is matched like any other.
        template_symbol_supplement* info = target->variant.template_info;
        if (info == nullptr || info->prototype_routine == nullptr)
            return;
        // Counting the arguments against the prototype first saves the work of a deduction that
        // could not lead to a usable function.
        a_type* prototype = skip_typerefs(info->prototype_routine->type);
        if (prototype->kind != tk_routine ||
            !call_arguments_fit(arguments, prototype->variant.routine.extra_info))
            return;
        if (has_explicit_args) {
            // The explicit arguments are substituted first; deduction
            // supplies the rest.
            a_type* specialized =
                function_template_type_for_explicit_args(target, explicit_args, &deduced);
            if (specialized == nullptr)
                return;
            prototype = skip_typerefs(specialized);
        }
        // Deduction continues in the same list that the explicit arguments began. For f<int>(x)
        // with two template parameters, the first comes from the call's brackets and the second
        // from x.
        routine_type =
            function_template_call_argument_deduction(prototype, target, arguments, &deduced);
        if (routine_type == nullptr) {
            free_template_arg_list(deduced);
            return;
        }
        routine_type = skip_typerefs(routine_type);
    } else {
        routine_type = candidate_routine_type(target);
    }
    if (routine_type == nullptr || routine_type->kind != tk_routine)
        return;
    a_routine_type_supplement* extra = routine_type->variant.routine.extra_info;
    an_arg_match* object_match = nullptr;
    // A constructor takes no object argument: the object is the one it
    // builds.
    a_routine* candidate_routine = routine_of(target);
    // A template symbol has no routine of its own, so its prototype tells whether it is a
    // constructor template. Without this a constructor template would be asked for an object
    // argument.
    if (candidate_routine == nullptr && target->kind == sk_function_template &&
        target->variant.template_info != nullptr)
        candidate_routine = target->variant.template_info->prototype_routine;
    a_boolean constructor =
        candidate_routine != nullptr && candidate_routine->special_kind == sfk_constructor;
    a_boolean member = target->kind == sk_member_function ||
                       (target->kind == sk_function_template && is_member_symbol(target));
    if (member && !conversion_candidate && !constructor) {
        // A nonstatic member needs an object, and its absence is noted in the context so that the
        // failure can be reported as such. A static member passes without one. With an object
        // present, static members get a match for it too, which keeps the argument positions
        // aligned among the members.
        a_boolean has_object = curr_object_context != nullptr && curr_object_context->present;
        if (extra->this_class != nullptr && !has_object) {
            if (curr_object_context != nullptr)
                curr_object_context->rejected_for_no_object = TRUE;
            free_template_arg_list(deduced);
            return;
        }
        if (has_object) {
            object_match = match_object_argument(routine_type);
            if (object_match == nullptr) {
                free_template_arg_list(deduced);
                return;
            }
        }
    }
    an_arg_match* matches =
        match_call_arguments(arguments, extra, object_match, try_user_conversions);
    // A null list is right only for a call with no arguments and no object, and even then only if
    // the parameters allow it. The second condition catches f(int) called as f(): nothing to
    // match, yet one parameter lacks a value.
    if ((matches == nullptr && (object_match != nullptr || arguments != nullptr)) ||
        (matches == nullptr && !call_arguments_fit(arguments, extra))) {
        free_template_arg_list(deduced);
        return;
    }
    an_overload_candidate* candidate = alloc_overload_candidate();
    // The fundamental symbol is stored, not the projection it was found through. A caller that
    // needs the path to a base must keep the name it started from, as process_overloaded_call does
    // with request.callee.
    candidate->routine_symbol = target;
    candidate->arg_matches = matches;
    if (target->kind == sk_function_template) {
        candidate->is_function_template = 1;
        candidate->has_explicit_template_args = has_explicit_args;
        // The deduced arguments now belong to the candidate. If it wins, they select the
        // specialization; free_overload_candidates releases them in the end.
        candidate->deduced_template_args = deduced;
    }
    // For a template the conversion's routine does not exist yet. select_best_candidate fills in
    // routine and symbol once the template has won and been specialized.
    if (conversion_candidate) {
        candidate->is_conversion_candidate = 1;
        if (target->kind != sk_function_template) {
            candidate->conversion.routine = routine_of(target);
            candidate->conversion.symbol = target;
        }
    }
    candidate->next = *candidates;
    *candidates = candidate;
}

// Enters a candidate known only by a function type, reached through a conversion of the called
// object. There is no function symbol to record, so routine_symbol stays null. The type must be
// the routine type itself; a pointer to it is ignored without a message.
void determine_surrogate_viability(an_operand_list_entry* arguments, a_type* routine_type,
                                   an_overload_candidate** candidates) {
    a_type* type = skip_typerefs(routine_type);
    if (type->kind != tk_routine)
        return;
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    if (!call_arguments_fit(arguments, extra))
        return;
    // The count was tested just before, so a null result together with arguments can only mean
    // that one did not match. With no arguments null is the normal, empty list.
    an_arg_match* matches = match_call_arguments(arguments, extra, nullptr, TRUE);
    if (matches == nullptr && arguments != nullptr)
        return;
    an_overload_candidate* candidate = alloc_overload_candidate();
    candidate->arg_matches = matches;
    candidate->next = *candidates;
    *candidates = candidate;
}

// ---------------------------------------------------------------------------
// Ranking

namespace {

// The implicit object may be described by a pointer instead of a reference and is then ranked as
// if it were one. A match without a parameter type, such as an argument taken by an ellipsis, is
// not reference-like.
a_boolean is_reference_like(an_arg_match* match) {
    if (match->param_type == nullptr)
        return FALSE;
    return is_reference_type(match->param_type) ||
           (match->is_object_argument && is_pointer_type(match->param_type));
}

// The parameter type without its reference.
a_type* referred_param_type(an_arg_match* match) {
    return is_reference_type(match->param_type) ? type_pointed_to(match->param_type)
                                                : match->param_type;
}

// The type with its cv-qualifiers (not its memory) removed.
a_type* without_cv(a_type* type) {
    a_type_qualifier_set cv = cv_of(type);
    if (cv == 0)
        return type;
    // The qualifiers are collected through all typedef layers, const, volatile and restrict are
    // taken out, and the rest is put back on the bare type. This way the memory attribute, which
    // the caller is about to compare, survives.
    return f_make_qualified_type(
        skip_typerefs(type),
        remove_type_qualifiers(accumulated_type_qualifiers(type, FALSE), cv | tq_restrict));
}

// The parameter's pointer type, or the pointer type its reference refers
// to; null for other parameters.
a_type* pointer_param_type(an_arg_match* match) {
    a_type* type = match->param_type;
    if (is_pointer_type(type))
        return type;
    if (!is_reference_type(type))
        return nullptr;
    a_type* referred = type_pointed_to(skip_typerefs(type));
    return is_pointer_type(referred) ? referred : nullptr;
}

// Breaks ties between two matches of equal level: 1 when lhs is better, -1 when rhs is, 0 when
// undecided. The deprecated literal conversion is looked at first, then added qualifiers, then
// changes of memory; a later criterion counts only if the earlier ones decide nothing.
int compare_binding_details(an_arg_match* lhs, an_arg_match* rhs) {
    a_conversion_description* l = &lhs->user_conversion.std_conversion;
    a_conversion_description* r = &rhs->user_conversion.std_conversion;
    if (l->is_deprecated_string_conversion != r->is_deprecated_string_conversion)
        return l->is_deprecated_string_conversion ? -1 : 1;
    if ((l->adds_qualification || r->adds_qualification) && lhs->param_type != nullptr &&
        rhs->param_type != nullptr) {
        a_boolean lref = is_reference_like(lhs);
        a_boolean rref = is_reference_like(rhs);
        // A qualifier added under a pointer counts against a value parameter but not against a
        // reference, whose qualifiers are compared separately below. For an int* argument, the
        // parameter int* is good and const int* is not, so the first one wins.
        if (!l->needs_conversion && !r->needs_conversion) {
            a_boolean lgood = lref || !l->adds_qualification;
            a_boolean rgood = rref || !r->adds_qualification;
            if (lgood && !rgood)
                return 1;
            if (rgood && !lgood)
                return -1;
        }
        if (lref && rref) {
            a_type* lt = referred_param_type(lhs);
            a_type* rt = referred_param_type(rhs);
            a_type_qualifier_set lq = cv_of(lt);
            a_type_qualifier_set rq = cv_of(rt);
            // The side whose qualifiers are a subset of the other's is better: T& beats const T&,
            // and const T& beats const volatile T&. With const on one side and volatile on the
            // other, neither is a subset and nothing is decided.
            if (lq != rq && f_types_are_compatible(lt, rt, tco_ignore_qualifiers)) {
                if ((lq & ~rq) == 0)
                    return 1;
                if ((rq & ~lq) == 0)
                    return -1;
            }
        }
        if (both_pointers(lhs->param_type, rhs->param_type)) {
            a_boolean added = FALSE;
            // If the other side's pointed-to type could still gain qualifiers to become this one,
            // this one added more and loses. For an int* argument with const volatile int* on the
            // left and const int* on the right, the right-hand type converts to the left-hand one
            // by adding volatile, so the result is -1.
            if (l->adds_qualification &&
                qualification_conversion_possible(type_pointed_to(rhs->param_type),
                                                  type_pointed_to(lhs->param_type), FALSE,
                                                  &added) &&
                added)
                return -1;
            // The flag is cleared again because the first query may have set it even though its
            // condition as a whole failed.
            added = FALSE;
            if (r->adds_qualification &&
                qualification_conversion_possible(type_pointed_to(lhs->param_type),
                                                  type_pointed_to(rhs->param_type), FALSE,
                                                  &added) &&
                added)
                return 1;
        }
        // A reference to a pointer takes part with the pointer it refers to
        // (for a char array, char * beats char const *const &): the one
        // whose pointed-to type gets fewer qualifiers is better.
        a_type* lp = pointer_param_type(lhs);
        a_type* rp = pointer_param_type(rhs);
        if (lp != nullptr && rp != nullptr &&
            (is_reference_type(lhs->param_type) || is_reference_type(rhs->param_type))) {
            // For a char array with char* on the left and char const *const & on the right, lq is
            // empty and rq is const. The right side added a qualifier and the left set is a
            // subset, so the result is 1.
            a_type* lt = type_pointed_to(lp);
            a_type* rt = type_pointed_to(rp);
            a_type_qualifier_set lq = cv_of(lt);
            a_type_qualifier_set rq = cv_of(rt);
            if (lq != rq && f_types_are_compatible(lt, rt, tco_ignore_qualifiers)) {
                if (r->adds_qualification && (lq & ~rq) == 0)
                    return 1;
                if (l->adds_qualification && (rq & ~lq) == 0)
                    return -1;
            }
        }
    }
    // Staying in the argument's memory beats moving to another one. If both sides move, the next
    // test decides which destination is the more specific.
    if (l->memory_attribute_changed != r->memory_attribute_changed)
        return l->memory_attribute_changed ? -1 : 1;
    if (l->memory_attribute_changed && both_pointers(lhs->param_type, rhs->param_type)) {
        // Qualifiers are stripped so that they cannot influence this comparison of memories. The
        // side whose pointer converts to the other's, but not the other way round, is the more
        // specific and wins; if both directions or neither work, the tie remains.
        a_type* lp = make_pointer_type(without_cv(type_pointed_to(lhs->param_type)));
        a_type* rp = make_pointer_type(without_cv(type_pointed_to(rhs->param_type)));
        a_conversion_description ignored;
        clear_conversion_info(&ignored);
        a_boolean forward =
            impl_pointer_conversion(lp, FALSE, FALSE, nullptr, rp, FALSE, FALSE, 0, &ignored);
        clear_conversion_info(&ignored);
        a_boolean backward =
            impl_pointer_conversion(rp, FALSE, FALSE, nullptr, lp, FALSE, FALSE, 0, &ignored);
        if (forward && !backward)
            return 1;
        if (backward && !forward)
            return -1;
    }
    return 0;
}

} // namespace

// Orders two standard conversions with 1, -1 or 0, like the comparisons above. compare_rank is
// needed when both are the second step after a user conversion: their common level is
// ml_user_conversion and says nothing about the steps themselves. In other cases the levels have
// already been compared.
int compare_standard_conversions(a_conversion_description* lhs, a_conversion_description* rhs,
                                 a_boolean compare_rank) {
    if (compare_rank) {
        if (lhs->needs_conversion != rhs->needs_conversion)
            return lhs->needs_conversion ? -1 : 1;
        if (lhs->needs_conversion &&
            lhs->is_promotion != rhs->is_promotion)
            return lhs->is_promotion ? 1 : -1;
    }
    // A conversion to bool loses to another one of the same rank, so a pointer argument prefers
    // void* to bool.
    if (lhs->is_boolean_conversion != rhs->is_boolean_conversion)
        return lhs->is_boolean_conversion ? -1 : 1;
    a_base_class* lb = lhs->base_derivation;
    a_base_class* rb = rhs->base_derivation;
    // Both conversions go along an inheritance path of the same sort, object or member pointer,
    // and can be compared by distance. Equal paths are a tie and must return before the searches
    // below.
    if (lb != nullptr && rb != nullptr && lhs->is_member_pointer_derivation == rhs->is_member_pointer_derivation) {
        if (lb == rb || (same_type_entry(lb->derived_class, rb->derived_class) &&
                         same_type_entry(lb->type, rb->type)))
            return 0;
        // With D derived from C and C from B, a D argument prefers f(C) to f(B): C has B as a
        // base, so the conversion that stops at C is the shorter.
        if (!lhs->is_member_pointer_derivation) {
            // The base nearer to the derived class is better.
            if (find_base_class(skip_typerefs(lb->type), skip_typerefs(rb->type)) != nullptr)
                return 1;
            if (find_base_class(skip_typerefs(rb->type), skip_typerefs(lb->type)) != nullptr)
                return -1;
        } else {
            // For pointers to members the conversion runs from base to derived, so the order is
            // reversed. A pointer to a member of B prefers becoming one of C to becoming one of D,
            // because C is a base of D.
            if (find_base_class(skip_typerefs(rb->derived_class),
                                skip_typerefs(lb->derived_class)) != nullptr)
                return 1;
            if (find_base_class(skip_typerefs(lb->derived_class),
                                skip_typerefs(rb->derived_class)) != nullptr)
                return -1;
        }
        return 0;
    }
    // A conversion to a base beats one without a base path: with D derived from B, a D* argument
    // prefers B* to void*.
    if ((lb != nullptr) != (rb != nullptr))
        return lb != nullptr ? 1 : -1;
    return 0;
}

// Compares the matches of one argument in two candidates; 1 means that lhs is better. The level
// decides first, smaller being better, then the binding details, then the conversions themselves.
// A match that failed is not comparable and gives 0.
int compare_arg_matches(an_arg_match* lhs, an_arg_match* rhs) {
    if (lhs->match_level == ml_no_match || rhs->match_level == ml_no_match)
        return 0;
    if (lhs->match_level != rhs->match_level)
        return lhs->match_level < rhs->match_level ? 1 : -1;
    int result = compare_binding_details(lhs, rhs);
    if (result != 0)
        return result;
    // Two user conversions by different functions cannot be ranked by what follows them. Only if
    // the same function is used on both sides do the second standard conversions decide.
    if (lhs->match_level == ml_user_conversion &&
        lhs->user_conversion.routine != rhs->user_conversion.routine)
        return 0;
    return compare_standard_conversions(&lhs->user_conversion.std_conversion,
                                        &rhs->user_conversion.std_conversion,
                                        lhs->match_level == ml_user_conversion);
}

namespace {

// A conversion function's result type: typedefs skipped, a reference
// replaced by the type it refers to.
a_type* conversion_result_type(an_overload_candidate* candidate) {
    // Null comes back for a candidate without a conversion routine, and for one whose routine has
    // no return type. The callers then treat the results as not comparable.
    a_routine* routine = candidate->conversion.routine;
    if (routine == nullptr)
        return nullptr;
    a_type* result = skip_typerefs(routine->type)->variant.routine.return_type;
    if (result == nullptr)
        return nullptr;
    result = skip_typerefs(result);
    if (is_reference_type(result))
        result = type_pointed_to(result);
    return result;
}

// The second standard conversions of two conversion candidates.
int compare_second_conversions(an_overload_candidate* lhs, an_overload_candidate* rhs) {
    a_conversion_description* l = &lhs->conversion.std_conversion;
    a_conversion_description* r = &rhs->conversion.std_conversion;
    // A conversion function whose result is already the wanted type beats one whose result must be
    // converted again. If neither needs a second step, there is nothing to compare.
    if (!l->needs_conversion || !r->needs_conversion) {
        if (l->needs_conversion == r->needs_conversion)
            return 0;
        return l->needs_conversion ? -1 : 1;
    }
    if (l->is_promotion != r->is_promotion)
        return l->is_promotion ? 1 : -1;
    if (l->is_boolean_conversion != r->is_boolean_conversion)
        return l->is_boolean_conversion ? -1 : 1;
    a_base_class* lb = l->base_derivation;
    a_base_class* rb = r->base_derivation;
    if (lb != nullptr && rb != nullptr && l->is_member_pointer_derivation == r->is_member_pointer_derivation) {
        if (lb == rb)
            return 0;
        // The roles of the argument comparison are exchanged: the
        // derivation that starts at the base of the other's start wins.
        a_type* ls = skip_typerefs(l->is_member_pointer_derivation ? lb->type : lb->derived_class);
        a_type* rs = skip_typerefs(r->is_member_pointer_derivation ? rb->type : rb->derived_class);
        // This is the mirror image of the argument comparison: there one source goes to two
        // destinations, here two sources go to one destination. The start that lies nearer to the
        // common destination is better.
        if (find_base_class(rs, ls) != nullptr)
            return 1;
        if (find_base_class(ls, rs) != nullptr)
            return -1;
        return 0;
    }
    a_type* lt = conversion_result_type(lhs);
    a_type* rt = conversion_result_type(rhs);
    if (lt != nullptr && rt != nullptr && is_pointer_type(lt) && is_pointer_type(rt)) {
        a_type* lc = skip_typerefs(type_pointed_to(lt));
        a_type* rc = skip_typerefs(type_pointed_to(rt));
        if (is_class_kind_type(lc) && is_class_kind_type(rc) && lc != rc) {
            // Reached when no pair of inheritance paths was compared, for example when both
            // results go on to void*. With D derived from B, the function returning B* beats the
            // one returning D*.
            if (find_base_class(rc, lc) != nullptr)
                return 1;
            if (find_base_class(lc, rc) != nullptr)
                return -1;
        }
    }
    return 0;
}

// A result that needs more qualification to reach the other's result.
a_boolean adds_qualification_over(an_overload_candidate* lhs, an_overload_candidate* rhs) {
    // For a wanted const int*, a conversion function giving int* still has to add const, while one
    // giving const int* does not. The first result reaches the second by adding a qualifier, so
    // this answers TRUE for the first, and compare_candidates ranks it lower.
    if (!lhs->conversion.std_conversion.adds_qualification)
        return FALSE;
    a_type* lt = conversion_result_type(lhs);
    a_type* rt = conversion_result_type(rhs);
    if (lt == nullptr || rt == nullptr || !is_pointer_type(lt) || !is_pointer_type(rt))
        return FALSE;
    a_boolean added = FALSE;
    return qualification_conversion_possible(type_pointed_to(lt), type_pointed_to(rt), FALSE,
                                             &added) &&
           added;
}

} // namespace

// Compares two candidates as wholes, after their argument matches have decided nothing: 1 for lhs,
// -1 for rhs, 0 for a real tie. Conversion candidates are first compared by what follows the
// conversion function; only then does being a template count.
int compare_candidates(an_overload_candidate* lhs, an_overload_candidate* rhs) {
    if (lhs->is_conversion_candidate && rhs->is_conversion_candidate) {
        int result = compare_second_conversions(lhs, rhs);
        if (result != 0)
            return result;
        if (adds_qualification_over(lhs, rhs))
            return -1;
        if (adds_qualification_over(rhs, lhs))
            return 1;
    }
    // A non-template beats a template; of two templates the more
    // specialized wins.
    if (lhs->is_function_template != rhs->is_function_template)
        return lhs->is_function_template ? -1 : 1;
    if (lhs->is_function_template)
        return function_template_is_more_specialized(lhs->routine_symbol, rhs->routine_symbol);
    return 0;
}

// One function can enter the list more than once, for instance through ordinary lookup and again
// through an argument's namespace, and must not compete with itself. Candidates without a symbol
// are never the same, and neither are ambiguous symbols unless they are one and the same symbol.
a_boolean candidates_are_same_function(an_overload_candidate* lhs, an_overload_candidate* rhs) {
    if (lhs->routine_symbol == nullptr || rhs->routine_symbol == nullptr)
        return FALSE;
    if (lhs->routine_symbol == rhs->routine_symbol)
        return TRUE;
    if (symbol_is_ambiguous(lhs->routine_symbol) || symbol_is_ambiguous(rhs->routine_symbol))
        return FALSE;
    a_symbol* l = fundamental_symbol(lhs->routine_symbol);
    a_symbol* r = fundamental_symbol(rhs->routine_symbol);
    if (l == r)
        return TRUE;
    if (l->kind != r->kind)
        return FALSE;
    // Templates are compared by their prototype routine, so two symbols for one template count as
    // the same. A template without its information equals nothing but itself.
    if (l->kind == sk_function_template)
        return l->variant.template_info != nullptr && r->variant.template_info != nullptr &&
               l->variant.template_info->prototype_routine ==
                   r->variant.template_info->prototype_routine;
    a_routine* lr = routine_of(l);
    a_routine* rr = routine_of(r);
    if (lr == nullptr || rr == nullptr)
        internal_error("candidates_are_same_function: bad symbol kind");
    if (lr == rr)
        return TRUE;
    // Functions with C linkage of one name declared in different namespaces
    // are one function.
    return entity_linkage(&lr->source_corresp) == nlk_c &&
           entity_linkage(&rr->source_corresp) == nlk_c && lr->source_corresp.name != nullptr &&
           rr->source_corresp.name != nullptr &&
           strcmp(lr->source_corresp.name, rr->source_corresp.name) == 0;
}

namespace {

// A built-in candidate for two enumerations gives way to a non-member
// function taking two enumerations.
void drop_builtin_enum_candidates(an_overload_candidate** candidates) {
    // First looks for a qualifying function and only then edits the list. Surrogates, templates,
    // members and candidates without matches do not qualify.
    a_boolean function_takes_enums = FALSE;
    for (an_overload_candidate* c = *candidates; c != nullptr && !function_takes_enums;
         c = c->next) {
        a_symbol* symbol = c->routine_symbol;
        if (symbol == nullptr || c->surrogate_conversion != nullptr || c->is_function_template ||
            symbol_is_ambiguous(symbol) || is_member_symbol(symbol) || c->arg_matches == nullptr)
            continue;
        a_boolean all = TRUE;
        for (an_arg_match* m = c->arg_matches; m != nullptr && all; m = m->next) {
            a_type* type = m->param_type;
            // References are looked through, so a function taking const E& counts like one taking
            // E. A match without a parameter type, such as an ellipsis argument, makes the test
            // fail.
            if (type != nullptr && is_reference_type(type))
                type = type_pointed_to(skip_typerefs(type));
            all = type != nullptr && is_enum_type(skip_typerefs(type));
        }
        function_takes_enums = all;
    }
    if (!function_takes_enums)
        return;
    an_overload_candidate** link = candidates;
    while (*link != nullptr) {
        an_overload_candidate* c = *link;
        // Patterns may start with a '=', which is skipped before the two operand letters are
        // compared, so "EE" and "=EE" are both removed. Candidates without a pattern are functions
        // and stay.
        const char* pattern = c->builtin_pattern;
        if (pattern != nullptr && *pattern == '=')
            ++pattern;
        if (pattern != nullptr && pattern[0] == 'E' && pattern[1] == 'E') {
            *link = c->next;
            // The candidate is cut off from its successors before it is freed, because
            // free_overload_candidates consumes a whole chain.
            c->next = nullptr;
            free_overload_candidates(c);
            continue;
        }
        link = &c->next;
    }
}

} // namespace

// Reduces the list to the outcome and frees the rest. Afterwards *candidates holds the single
// winner, or with *ambiguous the candidates to show, or nothing when arguments in error prevent a
// decision. The work fields in the candidates are set up here for each run, so callers need not
// prepare them.
void select_best_candidate(an_overload_candidate** candidates, a_source_position* position,
                           a_boolean* error_operand_ambiguity, a_boolean* ambiguous) {
    *error_operand_ambiguity = FALSE;
    *ambiguous = FALSE;
    drop_builtin_enum_candidates(candidates);
    an_overload_candidate* list = *candidates;
    if (list == nullptr)
        return;
    if (list->next != nullptr) {
        a_boolean by_inheritance = FALSE;
        // match_cursor walks along the arguments; in_running says that a candidate was among the
        // best at every position so far, and is_best_somewhere that it was so at least once. The
        // second one chooses what an ambiguity message shows.
        for (an_overload_candidate* c = list; c != nullptr; c = c->next) {
            c->in_running = 1;
            c->is_best_somewhere = 0;
            c->match_cursor = c->arg_matches;
            if (symbol_is_ambiguous(c->routine_symbol))
                by_inheritance = TRUE;
        }
        a_boolean error_seen = FALSE;
        int running = 0;
        if (by_inheritance) {
            // Nothing is ranked: every candidate is shown in the ambiguity.
            for (an_overload_candidate* c = list; c != nullptr; c = c->next) {
                c->in_running = 0;
                c->is_best_somewhere = 1;
            }
        } else {
            // Position by position: only the best matches stay in the running.
            for (;;) {
                a_boolean any = FALSE;
                an_overload_candidate* best = nullptr;
                for (an_overload_candidate* c = list; c != nullptr; c = c->next) {
                    c->in_best_set = 0;
                    an_arg_match* m = c->match_cursor;
                    if (m == nullptr)
                        continue;
                    any = TRUE;
                    // A match in error is put into the best set without being compared, so it
                    // neither removes others nor is removed by them. error_seen makes a tie that
                    // may stem from it end silently.
                    if (m->match_level == ml_error_operand) {
                        error_seen = TRUE;
                    } else {
                        a_boolean beaten = FALSE;
                        an_overload_candidate** link = &best;
                        while (*link != nullptr) {
                            an_overload_candidate* member = *link;
                            int result = member->match_cursor->match_level == ml_error_operand
                                             ? 0
                                             : compare_arg_matches(m, member->match_cursor);
                            // The walk does not stop once the newcomer is beaten, since it may
                            // still beat other members. Those it beats are unlinked at once, so
                            // the set holds only matches that nothing seen so far at this position
                            // surpasses.
                            if (result > 0) {
                                member->in_best_set = 0;
                                *link = member->next_in_best_set;
                                continue;
                            }
                            if (result < 0)
                                beaten = TRUE;
                            link = &member->next_in_best_set;
                        }
                        if (beaten)
                            continue;
                    }
                    c->in_best_set = 1;
                    c->next_in_best_set = nullptr;
                    an_overload_candidate** end = &best;
                    while (*end != nullptr)
                        end = &(*end)->next_in_best_set;
                    *end = c;
                }
                if (!any)
                    break;
                // For f(int, double) and f(double, int) called with two ints, the first is best at
                // the first position and the second at the other. Each drops out of the running
                // once, so nobody is left in it, but both were best somewhere and both are shown
                // in the ambiguity.
                for (an_overload_candidate* c = list; c != nullptr; c = c->next) {
                    if (c->in_best_set)
                        c->is_best_somewhere = 1;
                    else if (c->in_running)
                        c->in_running = 0;
                    if (c->match_cursor != nullptr)
                        c->match_cursor = c->match_cursor->next;
                }
            }
            // Whole-candidate tie-breaks among those still running.
            an_overload_candidate* winner = nullptr;
            for (an_overload_candidate* c = list; c != nullptr; c = c->next) {
                if (!c->in_running)
                    continue;
                if (winner == nullptr) {
                    winner = c;
                    continue;
                }
                // A second entry for the current winner's function is simply dropped. A result of
                // 0 leaves both in the running, and the count below then reveals the tie.
                int result =
                    candidates_are_same_function(c, winner) ? -1 : compare_candidates(c, winner);
                if (result < 0) {
                    c->in_running = 0;
                } else if (result > 0) {
                    // Everything before the new winner is taken out, including candidates that had
                    // tied with the former winner and were not compared with this one. If that was
                    // too generous, the check against every other candidate below finds it.
                    for (an_overload_candidate* e = list; e != c; e = e->next)
                        e->in_running = 0;
                    winner = c;
                }
            }
            for (an_overload_candidate* c = list; c != nullptr; c = c->next)
                running += c->in_running;
            // More than one candidate is left and an argument was in error: the tie may be due to
            // that argument alone, so the caller is told to give up without a message.
            if (running > 1 && error_seen) {
                *error_operand_ambiguity = TRUE;
            } else if (running == 1) {
                // The winner must be better than every other candidate
                // somewhere.
                for (an_overload_candidate* other = list; other != nullptr; other = other->next) {
                    if (other == winner || candidates_are_same_function(other, winner))
                        continue;
                    // Being best at every position is not enough, as equal matches also count as
                    // best. The winner must beat each other candidate on some argument or through
                    // the tie-breaks of compare_candidates; if it does neither, both are marked
                    // for the ambiguity message. An argument in error counts in the winner's
                    // favour.
                    a_boolean better = FALSE;
                    an_arg_match* w = winner->arg_matches;
                    an_arg_match* o = other->arg_matches;
                    for (; w != nullptr && o != nullptr; w = w->next, o = o->next) {
                        if (w->match_level == ml_error_operand || compare_arg_matches(w, o) > 0) {
                            better = TRUE;
                            break;
                        }
                    }
                    if (!better && compare_candidates(winner, other) <= 0) {
                        other->is_best_somewhere = 1;
                        *ambiguous = TRUE;
                    }
                }
                if (*ambiguous)
                    winner->is_best_somewhere = 1;
            }
            if (running > 1 && !*error_operand_ambiguity)
                *ambiguous = TRUE;
        }
        // The result list.
        a_boolean keep_running = !*ambiguous && running > 0;
        // The list is split in its original order, so the messages show candidates in the order in
        // which they were collected. Each next link is cut before the node moves, as the kept list
        // and the dropped list reuse the same field.
        an_overload_candidate* kept = nullptr;
        an_overload_candidate** tail = &kept;
        an_overload_candidate* dropped = nullptr;
        for (an_overload_candidate* c = list; c != nullptr;) {
            an_overload_candidate* next = c->next;
            // Tied candidates without arguments were never best at a
            // position: an ambiguity still shows every one still running.
            a_boolean keep =
                !*error_operand_ambiguity &&
                (keep_running ? c->in_running != 0
                              : c->is_best_somewhere != 0 || (*ambiguous && c->in_running != 0));
            c->next = nullptr;
            if (keep) {
                *tail = c;
                tail = &c->next;
            } else {
                c->next = dropped;
                dropped = c;
            }
            c = next;
        }
        free_overload_candidates(dropped);
        list = kept;
        *candidates = list;
        if (by_inheritance && list != nullptr)
            *ambiguous = TRUE;
    }
    // Covers the outcomes that the ranking did not mark itself: a lone candidate whose symbol is
    // ambiguous, and several candidates that were each best somewhere while none stayed in the
    // running.
    if (list != nullptr && (list->next != nullptr || symbol_is_ambiguous(list->routine_symbol)))
        *ambiguous = TRUE;
    if (list != nullptr && !*ambiguous && list->is_function_template) {
        // The chosen template becomes its specialization for the deduced
        // arguments.
        a_symbol* specialization = specialize_function_template_with_args(
            list->routine_symbol, &list->deduced_template_args, list->has_explicit_template_args,
            position);
        // From here on the candidate looks like that of an ordinary function. The specialization
        // can be null, in which case routine_symbol becomes null and select_overloaded_function
        // returns null to its caller.
        list->is_function_template = 0;
        list->routine_symbol = specialization;
        if (list->is_conversion_candidate) {
            list->conversion.symbol = specialization;
            list->conversion.routine =
                specialization != nullptr ? routine_of(specialization) : nullptr;
        }
    }
}

namespace {

constexpr int msg_candidate_function = 421;
constexpr int msg_candidate_ambiguous = 423;
constexpr int msg_argument_types = 739;

} // namespace

namespace {

// An operand's or argument's type as the information lines show it: the
// memory its object lives in is not part of it.
std::string shown_type_text(a_type* shown) {
    if (shown == nullptr)
        return "";
    // The type is rebuilt only if something was actually removed; otherwise the original goes to
    // the text routine unchanged. A missing type yields an empty text, which callers must expect.
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(shown, FALSE);
    a_type_qualifier_set kept =
        remove_type_qualifiers(qualifiers, tq_memory_attribute | tq_extended_attributes);
    if (kept != qualifiers)
        shown = f_make_qualified_type(skip_typerefs(shown), kept);
    int length = 0;
    const char* type = type_text_for_name(shown, &length);
    return type != nullptr ? std::string(type, static_cast<size_t>(length)) : std::string();
}

// The operand line of an operator: "P + int", "++ D", "V [ int ]".
std::string operand_types_text(int operator_code, an_operand_list_entry* operands) {
    std::vector<std::string> types;
    for (an_operand_list_entry* a = operands; a != nullptr; a = a->next)
        types.push_back(shown_type_text(a->operand.type));
    const char* spelling = opname_names[operator_code];
    constexpr int code_postfix_increment = 36, code_postfix_decrement = 37;
    constexpr int code_arrow = 40, code_call = 41, code_subscript = 42, code_conditional = 43;
    std::string text;
    // The call, arrow and the codes up to 4 have no infix form to show, so their operands appear
    // as a plain list: "A, B".
    if (operator_code <= 4 || operator_code == code_arrow || operator_code == code_call) {
        for (const std::string& t : types) {
            if (!text.empty())
                text += ", ";
            text += t;
        }
    } else if (types.size() == 1) {
        text = std::string(spelling) + " " + types[0];
    } else if (types.size() >= 2) {
        // With two operands the position of the operator depends on the code. Postfix ++ and --
        // arrive here with a second operand that is left out, giving "D ++", and the second and
        // third operands of a conditional give "A : B".
        if (operator_code == code_subscript)
            text = types[0] + " [ " + types[1] + " ]";
        else if (operator_code == code_conditional)
            text = types[0] + " : " + types[1];
        else if (operator_code == code_postfix_increment || operator_code == code_postfix_decrement)
            text = types[0] + " " + spelling;
        else
            text = types[0] + " " + spelling + " " + types[1];
    }
    return text;
}

constexpr int msg_builtin_candidate = 422;
constexpr int msg_surrogate_candidate = 981;
constexpr int msg_operand_types = 740;

} // namespace

// Adds the information lines to the error the caller has just issued and closes that diagnostic;
// every way out ends with finish_diag_info. It must therefore follow the error directly, and it is
// called even with an empty list, when only the argument types are to be shown.
void list_overload_candidates(int operator_code, an_overload_candidate* candidates,
                              an_operand* object, an_operand_list_entry* arguments,
                              a_boolean show_arguments) {
    for (an_overload_candidate* c = candidates; c != nullptr; c = c->next) {
        if (c->builtin_pattern != nullptr) {
            diag_info_str(msg_builtin_candidate,
                          builtin_operator_text(operator_code, c->builtin_pattern).c_str());
            continue;
        }
        if (c->surrogate_conversion != nullptr) {
            diag_info_sym(msg_surrogate_candidate, fundamental_symbol(c->surrogate_conversion));
            continue;
        }
        // A function that entered the list twice is listed once, at its first appearance. Built-in
        // and surrogate candidates were handled above and are not checked for repetition.
        a_boolean repeated = FALSE;
        for (an_overload_candidate* e = candidates; e != c && !repeated; e = e->next)
            repeated = candidates_are_same_function(e, c);
        if (repeated || c->routine_symbol == nullptr)
            continue;
        if (symbol_is_ambiguous(c->routine_symbol))
            diag_info_sym(msg_candidate_ambiguous, c->routine_symbol);
        else
            diag_info_sym(msg_candidate_function, fundamental_symbol(c->routine_symbol));
    }
    if (!show_arguments) {
        finish_diag_info();
        return;
    }
    if (operator_code != 0) {
        diag_info_str(msg_operand_types, operand_types_text(operator_code, arguments).c_str());
        finish_diag_info();
        return;
    }
    std::string text;
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next) {
        if (!text.empty())
            text += ", ";
        text += shown_type_text(a->operand.type);
    }
    diag_info_str(msg_argument_types, text.c_str());
    // The object reaches this point as a pointer, but the line shows the class it points to,
    // because that is the type the user wrote before the dot or arrow.
    if (object != nullptr && object->type != nullptr && is_pointer_type(object->type)) {
        std::string type = shown_type_text(type_pointed_to(object->type));
        if (!type.empty())
            diag_info_str(msg_object_type, type.c_str());
    }
    finish_diag_info();
}

namespace {

constexpr int msg_ambiguous_symbol = 266;

} // namespace

// Tells whether the innermost function has a this parameter and, if asked, hands it out. Outside a
// function the answer is FALSE and the output is null. The argument may be null when only the
// answer matters, as in process_overloaded_call.
a_boolean variable_this_exists(a_variable** this_variable) {
    if (this_variable != nullptr)
        *this_variable = nullptr;
    if (function_scope_depth >= 0 && innermost_function_scope == nullptr)
        internal_error("variable_this_exists: NULL IL scope for function");
    if (innermost_function_scope == nullptr)
        return FALSE;
    // The function part's first variable is the routine's this parameter.
    a_variable* found = innermost_function_scope->function.variable_1;
    if (this_variable != nullptr)
        *this_variable = found;
    return found != nullptr;
}

// Turns what lookup found, a function, a template, a whole set or a projection, into separate
// calls of determine_function_viability. Every member of a set is filtered on its own, so an
// unusable one does not affect the others.
void add_candidates_from_symbol(an_operand_list_entry* arguments, a_symbol* symbol,
                                a_boolean skip_instantiation_point_check,
                                an_overload_candidate** candidates, a_boolean friend_entry,
                                a_boolean has_explicit_args, a_template_arg* explicit_args) {
    auto add = [&](a_symbol* member, a_boolean skip_filter, a_boolean skip_point_check) {
        // Skipping the filter also skips its rule that explicit template arguments require a
        // template, so the rule is applied here. Otherwise a friend function f(x) would become a
        // candidate for f<int>(x).
        if (skip_filter && has_explicit_args &&
            fundamental_symbol(member)->kind != sk_function_template)
            return;
        determine_function_viability(arguments, member, skip_filter, skip_point_check, candidates,
                                     TRUE, FALSE, FALSE, has_explicit_args, explicit_args);
    };
    // A friend of an associated class counts even while hidden from
    // ordinary lookup; the rest of the filter does not apply to it.
    if (friend_entry && symbol->kind != sk_overloaded_function) {
        add(symbol, TRUE, TRUE);
        return;
    }
    // A base's overload set seen from a derived class: its members are the
    // candidates (an ambiguous one stays whole, for its diagnostic).
    a_symbol* set = symbol;
    // The projection stands for the whole set of the base, so its target is unpacked below. A
    // projection to a single function is passed on as it is, so that the filter sees the
    // declaration that lookup found.
    if (set->kind == sk_projection && !symbol_is_ambiguous(set) &&
        fundamental_symbol(set)->kind == sk_overloaded_function)
        set = fundamental_symbol(set);
    if (set->kind == sk_overloaded_function) {
        for (a_symbol* member = set->variant.overloaded_function.first; member != nullptr;
             member = member->next)
            add(member, FALSE, skip_instantiation_point_check);
        return;
    }
    add(symbol, FALSE, skip_instantiation_point_check);
}

// Finds the function for a call: collects candidates from the name and from the argument types,
// ranks them, and reports a failure. Null can also come without a message, when the call is
// dependent or an argument was already in error. With no_resolution_needed the function was taken
// unranked and chosen_matches is null; otherwise the caller owns chosen_matches and must free
// them.
a_symbol* select_overloaded_function(an_overload_request* request) {
    request->no_resolution_needed = FALSE;
    request->dependent = FALSE;
    request->chosen_matches = nullptr;
    a_symbol* callee = request->callee;
    // An undefined callee is a name that ordinary lookup did not find. Only the argument types can
    // supply a function then, and if they do not, the error is an undefined identifier, not a
    // failed match.
    a_boolean only_by_adl = callee != nullptr && callee->kind == sk_undefined;
    a_boolean adl = request->argument_dependent_lookup;
    if (adl && !only_by_adl && callee != nullptr && lookup_result_suppresses_adl(callee))
        adl = FALSE;
    // In a template definition a call with a dependent argument is chosen
    // by each instance.
    if (in_template_definition_context()) {
        // This check comes before anything is collected: candidates and messages derived from a
        // type that is not yet known would be wrong for some instances. The caller recognizes the
        // case by request->dependent.
        for (an_operand_list_entry* a = request->arguments; a != nullptr; a = a->next) {
            if (type_tree_is_dependent(a->operand.type)) {
                request->dependent = TRUE;
                return nullptr;
            }
        }
    }
    an_object_context object_context;
    if (request->constructed_class != nullptr) {
        // The object under construction matches any constructor exactly.
        object_context.present = TRUE;
        object_context.class_type = skip_typerefs(request->constructed_class);
    } else if (request->has_object && request->object != nullptr &&
               is_pointer_type(request->object->type)) {
        a_type* pointed = type_pointed_to(request->object->type);
        object_context.present = TRUE;
        object_context.class_type = skip_typerefs(pointed);
        object_context.cv = accumulated_type_qualifiers(pointed, FALSE) & (tq_const | tq_volatile);
        object_context.memory = memory_of_object_type(pointed);
    }
    an_object_context* saved_context = curr_object_context;
    curr_object_context = &object_context;
    // The context is a local variable, so the global pointer must be put back on each of the many
    // returns below. The destructor does that, and it also gives an enclosing selection its own
    // object back.
    struct a_restore {
        an_object_context* saved;
        ~a_restore() { curr_object_context = saved; }
    } restore{saved_context};
    an_overload_candidate* candidates = nullptr;
    if (adl) {
        identifier_locator locator = null_locator;
        locator.header = callee->header;
        locator.position = request->position;
        a_type_list_node* types = argument_types(request->arguments);
        // For an undefined callee null is passed in place of a symbol, so that only functions
        // found through the argument types come back.
        a_lookup_candidate* found =
            lookup_operator_in_associated_scopes(only_by_adl ? nullptr : callee, &locator, types);
        if (found == nullptr && only_by_adl) {
            report_undefined_callee(request);
            return nullptr;
        }
        if (found != nullptr) {
            // Several lookup entries can stand for one entity, found both directly and through an
            // argument's namespace. They count as a single function here and do not force a
            // ranking.
            a_boolean single = TRUE;
            for (a_lookup_candidate* c = found->next; c != nullptr; c = c->next)
                single = single && symbols_denote_same_entity(c->symbol, found->symbol);
            // With one plain function nothing has to be chosen, and the caller converts the
            // arguments against its parameters. This gives a message about the unsuitable argument
            // instead of a general one about overloads. Only a usable function qualifies.
            if (single && request->want_no_resolution && is_plain_function(found->symbol) &&
                candidate_is_usable(found->symbol, request->has_explicit_template_args, FALSE,
                                    (found->flags & 1) != 0 || found->symbol != callee, FALSE,
                                    nullptr)) {
                request->no_resolution_needed = TRUE;
                return found->symbol;
            }
            // The low bit of an entry's flags marks a friend, which is exempt from the filter. Any
            // entry other than the callee itself was found through the argument types and skips
            // the check against the point of instantiation.
            for (a_lookup_candidate* c = found; c != nullptr; c = c->next)
                add_candidates_from_symbol(request->arguments, c->symbol,
                                           (c->flags & 1) != 0 || c->symbol != callee, &candidates,
                                           (c->flags & 1) != 0, request->has_explicit_template_args,
                                           request->explicit_template_args);
        } else {
            add_candidates_from_symbol(request->arguments, callee, FALSE, &candidates, FALSE,
                                       request->has_explicit_template_args,
                                       request->explicit_template_args);
        }
    } else {
        if (only_by_adl) {
            report_undefined_callee(request);
            return nullptr;
        }
        // The same shortcut as above without argument-dependent lookup. Explicit template
        // arguments and an object both rule it out, since each adds conditions that only the
        // ranking examines.
        if (request->want_no_resolution && !request->has_explicit_template_args &&
            !request->has_object && is_plain_function(callee) &&
            candidate_is_usable(callee, FALSE, FALSE, FALSE, FALSE, nullptr)) {
            request->no_resolution_needed = TRUE;
            return callee;
        }
        add_candidates_from_symbol(request->arguments, callee, FALSE, &candidates, FALSE,
                                   request->has_explicit_template_args,
                                   request->explicit_template_args);
    }
    a_boolean error_operand_ambiguity = FALSE;
    a_boolean ambiguous = FALSE;
    select_best_candidate(&candidates, &request->position, &error_operand_ambiguity, &ambiguous);
    // A tie caused by an argument in error is not reported again; the earlier error is message
    // enough.
    if (error_operand_ambiguity) {
        free_overload_candidates(candidates);
        return nullptr;
    }
    if (ambiguous) {
        // A single candidate with an ambiguous symbol means that the name itself is ambiguous, for
        // example inherited from two bases. That gets its own message, and a list of candidates
        // would add nothing.
        if (candidates->next == nullptr && symbol_is_ambiguous(candidates->routine_symbol)) {
            error_at_sym(msg_ambiguous_symbol, &request->position, callee);
        } else {
            plain_error_at_sym(request->ambiguity_diagnostic, &request->position, callee);
            list_overload_candidates(0, candidates, request->object, request->arguments);
        }
        free_overload_candidates(candidates);
        return nullptr;
    }
    if (candidates == nullptr) {
        if (only_by_adl) {
            report_undefined_callee(request);
            return nullptr;
        }
        // The notes left in the object context choose the message. A missing object is named only
        // if no candidate failed on qualifiers; those have priority, and otherwise the caller's
        // general number is used.
        if (object_context.rejected_for_no_object && !object_context.rejected_for_qualifiers) {
            error_at(msg_nonstatic_without_object, &request->position);
            return nullptr;
        }
        plain_error_at_sym(object_context.rejected_for_qualifiers
                               ? msg_object_qualifiers_prevent_match
                               : request->no_match_diagnostic,
                           &request->position, callee);
        list_overload_candidates(0, nullptr, request->object, request->arguments);
        return nullptr;
    }
    a_symbol* chosen = candidates->routine_symbol;
    // The matches are detached before the list is freed, or they would be returned to the free
    // list while the caller still uses them.
    request->chosen_matches = candidates->arg_matches;
    candidates->arg_matches = nullptr;
    free_overload_candidates(candidates);
    return chosen;
}

// Converts the object to the class that declares the chosen member, so that it can serve as the
// call's first argument. If the class is already right, the object and the pointer flag stay
// untouched; after a conversion the object is a pointer. name_symbol tells through which base the
// name was found, which matters when a base occurs more than once.
void adjust_object_for_member(an_operand* object, a_boolean* object_is_pointer, a_symbol* chosen,
                              a_symbol* name_symbol, a_boolean* error,
                              a_boolean check_protected_access, a_source_position* position) {
    *error = FALSE;
    if (is_error_operand(object)) {
        *error = TRUE;
        return;
    }
    a_type* object_type =
        *object_is_pointer ? type_pointed_to(skip_typerefs(object->type)) : object->type;
    a_type* object_class = skip_typerefs(object_type);
    // In a template definition the object may be of a template parameter's type. Its proxy class
    // stands in, so that the search for members and bases has a class to work on.
    if (object_class->kind == tk_template_param)
        object_class = proxy_class_for_template_param(object_class);
    if (!is_class_kind_type(object_class))
        assertion_failed(__FILE__, __LINE__, "adjust_object_for_member:", "object is no class");
    a_symbol* member = fundamental_symbol(chosen);
    // A member of an anonymous union belongs to the union's class, but the object is of the class
    // around it. For struct S { union { int a; }; } this climbs from a to the field that holds the
    // union, whose parent is S.
    while (member->anonymous_parent != nullptr && member->anonymous_parent->kind == sk_field)
        member = member->anonymous_parent;
    // The check uses the object's type as it is before the conversions below, because access to a
    // protected member depends on the class through which it is named.
    if (check_protected_access && access_for_symbol(member) == 1)
        f_check_protected_member_access(member, object_type, *position);
    a_type* member_class = symbol_parent_class(member);
    if (member_class == nullptr)
        return;
    member_class = skip_typerefs(member_class);
    if (same_type_entry(member_class, object_class))
        return;
    // A name qualified by a base of the object's class (B::f() for an
    // object of a class with two subobjects of f's class) takes the path
    // through that base: first to the qualifier's class.
    if (name_symbol != nullptr && name_symbol->kind == sk_projection &&
        (name_symbol->flags & sf_parent_is_class)) {
        a_type* via = skip_typerefs(name_symbol->parent.class_type);
        // A separate first step is taken only if the qualifier names a class strictly between the
        // object's class and the member's. If it is one of the two ends, the general step below
        // suffices. An ambiguous base is not used as an intermediate stop.
        a_base_class* first =
            !same_type_entry(via, object_class) && !same_type_entry(via, member_class)
                ? find_base_class(object_class, via)
                : nullptr;
        if (first != nullptr && !(first->flags & bcf_ambiguous)) {
            convert_object_pointer_to_base(object, first, object_is_pointer, FALSE, TRUE, FALSE,
                                           FALSE);
            *object_is_pointer = TRUE;
            if (is_error_operand(object)) {
                *error = TRUE;
                return;
            }
            // The second step now starts from the qualifier's class. With B and C both derived
            // from A and D derived from B and C, d.B::f() goes from D to B first, and from B the
            // way to A is unique.
            object_class = via;
        }
    }
    // The base the name was found through, when the name is a projection
    // into the object's class; else the class's entry for the base.
    a_base_class* base = nullptr;
    if (name_symbol != nullptr && name_symbol->kind == sk_projection &&
        (name_symbol->flags & sf_parent_is_class) &&
        same_type_entry(skip_typerefs(name_symbol->parent.class_type), object_class)) {
        // The base recorded with the projection is taken only if it leads to the member's class;
        // otherwise the object class's own entry for that base is looked up.
        a_base_class* through = name_symbol->variant.projection.extra_info->base_class;
        if (through != nullptr && same_type_entry(skip_typerefs(through->type), member_class))
            base = through;
    }
    if (base == nullptr)
        base = find_base_class(object_class, member_class);
    if (base == nullptr) {
        *error = TRUE;
        return;
    }
    // The member's access covers the step to its class.
    convert_object_pointer_to_base(object, base, object_is_pointer, FALSE, TRUE, FALSE, FALSE);
    *object_is_pointer = TRUE;
    if (is_error_operand(object))
        *error = TRUE;
}

// Makes the operand for an omitted "this->" in front of a member name. It returns TRUE with the
// object converted to the member's class. Failures give FALSE, and not all of them issue a
// message, so process_overloaded_call compares the error count to tell the cases apart.
a_boolean supply_implicit_object(a_symbol* chosen, a_symbol* member, a_source_position* position,
                                 a_boolean suppress_access_check, an_operand* object) {
    (void)suppress_access_check;
    // The value of this is not available where a constant is required, so this is reported here
    // and does not wait for the choice of a function.
    if (constant_expression_context()) {
        error_at(msg_not_constant, position);
        make_error_operand(object);
        return FALSE;
    }
    a_variable* this_param = innermost_function_scope != nullptr
                                 ? innermost_function_scope->function.variable_1
                                 : nullptr;
    // A member of an anonymous union or structure is reached from the class
    // that holds the anonymous member.
    a_symbol* named = fundamental_symbol(member);
    while (named->anonymous_parent != nullptr && named->anonymous_parent->kind == sk_field)
        named = named->anonymous_parent;
    a_type* member_class = symbol_parent_class(named);
    if (this_param != nullptr && member_class != nullptr) {
        a_type* this_class = skip_typerefs(type_pointed_to(skip_typerefs(this_param->type)));
        member_class = skip_typerefs(member_class);
        // The current function's class must be the member's class or derived from it. Inside a
        // member of X, naming a nonstatic member of an unrelated Y finds no object here.
        if (this_class == member_class || find_base_class(this_class, member_class) != nullptr) {
            an_expr_node* node = this_param_value_expr();
            make_expression_operand(node, node->type, object);
            object->position = *position;
            object->end_position = *position;
            a_boolean is_pointer = TRUE;
            a_boolean error = FALSE;
            // A projection the name was found as gives the path.
            a_symbol* name_symbol =
                chosen != nullptr && chosen->kind == sk_projection ? chosen : member;
            adjust_object_for_member(object, &is_pointer, named, name_symbol, &error, FALSE,
                                     position);
            return !error;
        }
    }
    // No message is issued at this point. The chosen function may turn out to be static and need
    // no object; if not, the selection reports the missing object.
    make_error_operand(object);
    return FALSE;
}

// Handles object.member for a static member: the object's value is not needed, but its evaluation
// may be. p->f() just drops p, while get()->f() becomes a comma expression that runs get() first
// and yields the function.
void combine_object_with_static_member(an_operand* object, a_boolean object_is_pointer,
                                       an_operand* member) {
    (void)object_is_pointer;
    if (is_error_operand(object) || is_error_operand(member))
        return;
    a_source_position start = object->position;
    a_boolean flag = FALSE;
    if (constant_expression_context() || object->kind != ok_expression ||
        !expr_has_side_effects(object->variant.expr, &flag)) {
        discard_operand(object);
        member->position = start;
        return;
    }
    an_expr_node* first = make_node_from_operand(object);
    // The member operand is about to be turned into a node and rebuilt, so its type, value kind,
    // references and end position are copied first and restored below.
    an_operand saved = *member;
    a_boolean lvalue = member->value_kind == vk_lvalue;
    an_expr_node* node = make_comma_node(first, make_node_from_operand(member));
    // A comma node does not say by itself that its result is an lvalue. The bit is set when the
    // member was one, in step with the value kind restored on the operand.
    if (lvalue)
        node->variant.operation.operation_flags |= 0x01;
    make_expression_operand(node, saved.type, member);
    member->value_kind = saved.value_kind;
    member->references = saved.references;
    member->position = start;
    member->end_position = saved.end_position;
}

namespace {

// The routine a virtual call's function operand designates.
a_routine* function_from_virtual_function_operand(an_operand* function) {
    // The callers must pass the designator of a known function, which is held as a constant. Any
    // other operand here is an internal error, not a user's mistake.
    if (function->kind != ok_constant)
        internal_error("function_from_virtual_function_operand: bad operand");
    a_routine* routine = operand_designated_routine(function);
    if (routine == nullptr)
        internal_error("function_from_virtual_function_operand: bad constant");
    return routine;
}

// The class type of the object a call's object pointer designates when the
// object is a named variable of class type (whose complete type is then its
// declared type); null otherwise.
a_type* known_complete_object_type(an_operand* object) {
    if (object->kind != ok_expression || object->variant.expr == nullptr)
        return nullptr;
    an_expr_node* node = object->variant.expr;
    if (node->kind != enk_variable_address && node->kind != enk_variable)
        return nullptr;
    a_variable* variable = node->variant.variable;
    // A reference may denote an object of a derived class, so its declared type proves nothing
    // about the complete object. A pointer variable is excluded for the same reason by the class
    // test below.
    if (variable == nullptr || is_reference_type(variable->type))
        return nullptr;
    a_type* type = skip_typerefs(variable->type);
    return is_class_kind_type(type) ? type : nullptr;
}

} // namespace

// A virtual call on an object whose complete type is known calls the
// function of that type directly.
void mark_call_not_virtual_if_object_known(an_operand* function, an_operand* object) {
    // The function is marked as bound to an object in every case, before the tests that only
    // concern virtual calls.
    function->is_bound_member_function = 1;
    if (!function->is_virtual_call || function->via_using_declaration)
        return;
    a_type* complete = known_complete_object_type(object);
    if (complete == nullptr)
        return;
    a_type* declared = f_skip_typerefs(object->type);
    if (declared->kind == tk_pointer)
        declared = skip_typerefs(type_pointed_to(declared));
    // If the object is used as one of its bases, the complete type may override the function, and
    // calling the base's version directly would be wrong. The call then stays virtual. For B b;
    // b.f() both types are B and the direct call is right.
    if (!same_type_entry(complete, declared))
        return;
    // A direct call needs the function's own definition, so the function is marked as referenced
    // along with the change.
    function->is_virtual_call = 0;
    mark_routine_referenced_in_context(function_from_virtual_function_operand(function));
}

// Carries a call by name from the operands to the converted argument nodes. It selects the
// function, replaces callee by its designator, fits the object to the member's class and converts
// the arguments. It returns the chosen function's routine type, or null on failure. call_object
// receives the object only if a nonstatic member was chosen.
a_type* process_overloaded_call(an_operand* callee, an_operand* object,
                                an_operand_list_entry* arguments, a_source_position* position,
                                a_source_position* end_position, an_expr_node** argument_nodes,
                                an_operand* implicit_object, an_operand** call_object) {
    *argument_nodes = nullptr;
    if (call_object != nullptr)
        *call_object = nullptr;
    an_overload_request request;
    request.callee = callee->variant.symbol;
    request.has_explicit_template_args = callee->has_template_args;
    request.explicit_template_args = callee->has_template_args ? callee->template_args : nullptr;
    request.has_object = object != nullptr && callee->is_bound_member_function;
    request.object = request.has_object ? object : nullptr;
    a_symbol* callee_symbol =
        request.callee != nullptr ? fundamental_symbol(request.callee) : nullptr;
    // The first function stands for the whole set when deciding whether this is a call of a
    // member, for which an implicit object may be supplied.
    a_symbol* first_member =
        callee_symbol != nullptr && callee_symbol->kind == sk_overloaded_function
            ? callee_symbol->variant.overloaded_function.first
            : callee_symbol;
    a_boolean member_call = first_member != nullptr && callee_symbol->kind != sk_undefined &&
                            is_member_symbol(fundamental_symbol(first_member));
    a_boolean implicit = FALSE;
    if (!request.has_object && member_call && implicit_object != nullptr &&
        variable_this_exists(nullptr)) {
        // A failure to supply an object is no error by itself, since a static member may still be
        // chosen. Only a rise of the error count shows that a message has been issued and the call
        // must be given up.
        auto errors = front_end_error_count;
        if (supply_implicit_object(request.callee, first_member, &callee->name_position, FALSE,
                                   implicit_object)) {
            request.has_object = TRUE;
            request.object = implicit_object;
            implicit = TRUE;
        } else if (front_end_error_count != errors) {
            // The path to the member's subobject was refused (Pz286).
            return nullptr;
        }
    }
    request.arguments = arguments;
    // A qualified name such as N::f(x) says where to look, so the argument types may not add
    // functions from elsewhere.
    request.argument_dependent_lookup = callee->adl_call_candidate && !callee->is_qualified_name;
    request.no_match_diagnostic = msg_no_matching_instance;
    request.ambiguity_diagnostic = msg_ambiguous_instance;
    request.position = callee->name_position;
    // A call without an object, direct or implicit, may take the short way around the ranking. For
    // members the ranking is needed to check the object against the function.
    request.want_no_resolution = !request.has_object && !member_call;
    a_symbol* chosen = select_overloaded_function(&request);
    if (chosen != nullptr && !verify_chosen_function(chosen, request.callee, callee->name_position))
        chosen = nullptr;
    // The implicit object was made only for this call, so it is given up when the call fails. An
    // explicit object belongs to the caller and is left alone.
    if (chosen == nullptr) {
        if (implicit)
            discard_operand(implicit_object);
        return nullptr;
    }
    // The chosen function's arguments are converted as for a plain call.
    free_arg_matches(request.chosen_matches);
    request.chosen_matches = nullptr;
    // The function's designator and, for a nonstatic member, the object
    // that becomes its first argument.
    a_source_position start = callee->position;
    a_source_position name_end = callee->end_position;
    a_boolean qualified = callee->is_qualified_name;
    // The references recorded for the name of the set are withdrawn before the chosen function
    // gets its own, so the other functions do not count as used.
    cancel_operand_references(callee);
    make_function_designator_operand(chosen, qualified, callee->name_position,
                                     ref_entry(chosen, callee->name_position), callee);
    callee->position = start;
    callee->end_position = name_end;
    a_routine* routine = routine_of(fundamental_symbol(chosen));
    a_boolean nonstatic =
        routine != nullptr &&
        skip_typerefs(routine->type)->variant.routine.extra_info->this_class != nullptr;
    if (nonstatic && request.has_object) {
        // A protected member is used through the object's class.
        if (access_for_symbol(fundamental_symbol(chosen)) == 1)
            f_check_protected_member_access(chosen, type_pointed_to(request.object->type),
                                            callee->name_position);
        callee->is_bound_member_function = 1;
        // The object becomes the chosen member's class (a base of its own).
        a_boolean is_pointer = TRUE;
        a_boolean error = FALSE;
        // request.callee is passed as the name, not the chosen symbol, because only the name as
        // found can be a projection that shows the path to the base. The step must precede the
        // test for a known object, which looks at the object's type as the function will receive
        // it.
        adjust_object_for_member(request.object, &is_pointer, chosen, request.callee, &error, FALSE,
                                 &callee->name_position);
        mark_call_not_virtual_if_object_known(callee, request.object);
        if (call_object != nullptr)
            *call_object = request.object;
    } else if (implicit) {
        // The function chosen is static, so the implicit object that was supplied in advance is
        // not needed after all.
        discard_operand(implicit_object);
    }
    apply_standard_operand_conversions(callee, asoc_no_member_function_to_pointer);
    a_type* type = f_skip_typerefs(callee->type);
    // A member function keeps its routine type through the standard conversions, as the flag asks,
    // while an ordinary function has become a pointer. Making both pointers lets one check and one
    // way to the routine type serve for the two.
    if (type->kind == tk_routine)
        type = make_pointer_type(type);
    if (type->kind != tk_pointer || !is_routine_type(type_pointed_to(type)))
        internal_error("process_overloaded_call: bad function operand");
    a_type* routine_type = type_pointed_to(type);
    a_call_argument_state state;
    // The state carries the current parameter and the node list from one argument to the next, so
    // the arguments must be processed in order and the finishing call made exactly once, after the
    // last one and after the end position is set.
    start_call_argument_processing(routine_type, operand_designated_routine(callee), &state);
    for (an_operand_list_entry* a = arguments; a != nullptr; a = a->next)
        process_call_argument(&a->operand, &state);
    state.end_position = *end_position;
    finish_call_argument_processing(&state);
    (void)position;
    *argument_nodes = state.arg_nodes;
    return routine_type;
}

// ---------------------------------------------------------------------------
// An overload set named where a pointer, reference or pointer to member of
// function type is expected: the target type chooses the function.

namespace {

// The same return and parameter types: the declaration's own routine type may
// carry details a written function type lacks.
a_boolean same_function_type(a_type* a, a_type* b) {
    // Convertibility is asked in both directions, because a conversion in only one direction still
    // means two different types.
    return identical_types(a, b) ||
           (routine_types_convertible(a, b) && routine_types_convertible(b, a));
}

} // namespace

// Chooses the function of a set whose address suits a target type. Three passes are made, each
// only if the one before found nothing: functions of exactly the target's type, templates that can
// produce it, and functions whose address converts to it. Null means no match or, with *ambiguous,
// too many; *dependent postpones the question to the instances.
a_symbol* find_addr_of_overloaded_function_match(a_symbol* name, a_boolean explicit_args,
                                                 a_template_arg* args, a_type* target,
                                                 a_boolean static_cast_rules, a_match_level* level,
                                                 a_conversion_description* conversion,
                                                 a_boolean* dependent, a_boolean* ambiguous) {
    *level = ml_no_match;
    clear_conversion_info(conversion);
    *dependent = FALSE;
    *ambiguous = FALSE;
    if (in_template_definition_context() && type_tree_is_dependent(target)) {
        *dependent = TRUE;
        return nullptr;
    }
    a_type* t = f_skip_typerefs(target);
    a_type* function_type = nullptr;
    a_type* member_class = nullptr;
    a_boolean is_reference = FALSE;
    // A reference is represented as a pointer type with a flag, so both share this branch. For a
    // pointer to member the class is kept as well. Any other target type cannot choose a function.
    if (t->kind == tk_pointer) {
        is_reference = t->variant.pointer.is_reference;
        function_type = type_pointed_to(t);
    } else if (t->kind == tk_ptr_to_member) {
        function_type = pm_member_type(t);
        member_class = f_skip_typerefs(pm_class_type(t));
    } else {
        return nullptr;
    }
    // A target that is no function type can still be reached by a conversion.
    const a_boolean routine_target = is_routine_type(function_type);
    if (accumulated_type_qualifiers(function_type, FALSE) & (tq_const | tq_volatile))
        conversion->adds_qualification = TRUE;
    a_symbol* set = fundamental_symbol(name);
    if (set->kind != sk_overloaded_function && set->kind != sk_routine &&
        set->kind != sk_member_function && set->kind != sk_function_template)
        internal_error("find_addr_of_overloaded_function_match: not function");
    a_boolean is_set = set->kind == sk_overloaded_function;
    // A single function starts from the name itself, and the loops below then run exactly once,
    // since their step gives null unless this is a set.
    a_symbol* first = is_set ? set->variant.overloaded_function.first : name;
    auto member_fits = [&](a_symbol* function) -> a_boolean {
        a_boolean is_member = is_member_symbol(function);
        // A static member function is an ordinary function to point to.
        if (is_member && routine_of(function) != nullptr &&
            skip_typerefs(routine_of(function)->type)->variant.routine.extra_info->this_class ==
                nullptr)
            is_member = FALSE;
        // An ordinary function pointer takes nonmembers and static members; a pointer to member
        // takes only nonstatic members, including those of a base of its class.
        if (member_class == nullptr)
            return !is_member;
        // A member of a base converts to a pointer to member of the class.
        return is_member && same_or_base_class_type(member_class,
                                                    f_skip_typerefs(symbol_parent_class(function)));
    };
    auto usable = [&](a_symbol* member) -> a_symbol* {
        // Names that ordinary lookup would not see are left out of a set. Explicit template
        // arguments rule out every plain function, so &f<int> can only be satisfied in the
        // template pass.
        if (!is_member_symbol(member) && is_set &&
            (symbol_hidden_in_outer_scope(member) || (member->member_flags & smf_friend_hidden)))
            return nullptr;
        a_symbol* function = fundamental_symbol(member);
        if (function->kind == sk_function_template)
            return nullptr; // the templates come after the functions
        if (explicit_args || routine_of(function) == nullptr || !member_fits(function))
            return nullptr;
        return function;
    };
    a_symbol* match = nullptr;
    for (a_symbol* member = first; member != nullptr; member = is_set ? member->next : nullptr) {
        a_symbol* function = usable(member);
        if (function == nullptr || !same_function_type(routine_of(function)->type, function_type))
            continue;
        // The same function may occur twice in the set without harm; two different ones of the
        // wanted type are an ambiguity.
        if (match != nullptr && match != function) {
            *ambiguous = TRUE;
            return nullptr;
        }
        match = function;
    }
    if (match != nullptr) {
        *level = ml_exact;
        return match;
    }
    // Function templates that can give the function type: the most
    // specialized gives its specialization.
    a_template_candidate* templates = nullptr;
    for (a_symbol* member = first; member != nullptr && routine_target;
         member = is_set ? member->next : nullptr) {
        if (!is_member_symbol(member) && is_set &&
            (symbol_hidden_in_outer_scope(member) || (member->member_flags & smf_friend_hidden)))
            continue;
        a_symbol* function = fundamental_symbol(member);
        if (function->kind != sk_function_template)
            continue;
        // Each template that fits is weighed against those already kept, so the list holds only
        // the most specialized ones. If more than one is left at the end,
        // select_unique_template_match reports the ambiguity.
        if (has_matching_template_function(function, function_type, explicit_args ? args : nullptr,
                                           FALSE))
            discard_less_specialized_candidates(&templates, function, nullptr);
    }
    if (templates != nullptr) {
        a_symbol* chosen = nullptr;
        a_template_arg* unused = nullptr;
        a_boolean template_ambiguity = FALSE;
        select_unique_template_match(&templates, name, &chosen, &unused, &template_ambiguity);
        free_template_arg_list(unused);
        if (template_ambiguity) {
            *ambiguous = TRUE;
            return nullptr;
        }
        a_boolean created = FALSE;
        // Only now is the specialization for the function type obtained, after a single template
        // has been settled on. Doing it while comparing would create instances of templates that
        // lose.
        match = matching_template_function(chosen, function_type, explicit_args ? args : nullptr,
                                           explicit_args, FALSE, FALSE, &created);
        if (match != nullptr)
            *level = ml_exact;
        return match;
    }
    // A reference binds to the function itself and cannot go through a converted address, so only
    // the exact passes count for it.
    if (is_reference)
        return nullptr;
    if (is_set && t->kind == tk_pointer && is_void_type(function_type)) {
        // Any specialization of a template in the set would convert.
        for (a_symbol* member = first; member != nullptr; member = member->next) {
            if (!is_member_symbol(member) && (symbol_hidden_in_outer_scope(member) ||
                                              (member->member_flags & smf_friend_hidden)))
                continue;
            if (fundamental_symbol(member)->kind == sk_function_template) {
                *ambiguous = TRUE;
                return nullptr;
            }
        }
    }
    // found keeps the conversion of the function matched so far, because info is used afresh for
    // each member and the result is written only when the whole set has been searched.
    a_conversion_description found;
    clear_conversion_info(&found);
    for (a_symbol* member = first; member != nullptr; member = is_set ? member->next : nullptr) {
        a_symbol* function = usable(member);
        if (function == nullptr)
            continue;
        a_type* routine_type = routine_of(function)->type;
        a_type* source = member_class != nullptr
                             ? make_ptr_to_member_type(routine_type, symbol_parent_class(function))
                             : make_pointer_type(routine_type);
        a_conversion_description info;
        clear_conversion_info(&info);
        a_boolean possible;
        // Under the rules of a cast only the possibility counts and info stays empty. Otherwise a
        // conversion that would call for a diagnostic is refused as well, which is what the test
        // of diag_code does.
        if (static_cast_rules) {
            int message = 0;
            possible = static_cast_conversion_possible(source, FALSE, FALSE, nullptr, target, TRUE,
                                                       0, &message);
        } else {
            possible = standard_conversion_sequence(source, FALSE, FALSE, nullptr, target, FALSE,
                                                    strict_mode, 0, &info) &&
                       info.diag_code == 0;
        }
        if (!possible)
            continue;
        if (match != nullptr && match != function) {
            *ambiguous = TRUE;
            return nullptr;
        }
        match = function;
        found = info;
    }
    if (match != nullptr) {
        *level = ml_standard_conversion;
        *conversion = found;
    }
    return match;
}

// Turns a set named as a template argument into a constant. *error is 0 on success, a message
// number that the caller is to report, or -1 if the message has been issued already. On failure
// the constant is an error constant with the error type, so later steps can recognize it.
void resolve_overloaded_function_template_arg(a_symbol* name, a_boolean explicit_args,
                                              a_template_arg* args, a_type* parameter_type,
                                              a_constant* constant, int* error,
                                              a_source_position position) {
    constexpr int msg_no_match = 386;
    constexpr int msg_ambiguous = 449;
    *error = 0;
    a_match_level level;
    a_conversion_description conversion;
    a_boolean dependent = FALSE;
    a_boolean ambiguous = FALSE;
    a_symbol* chosen =
        find_addr_of_overloaded_function_match(name, explicit_args, args, parameter_type, FALSE,
                                               &level, &conversion, &dependent, &ambiguous);
    // A template argument is the function itself: no conversion of its address.
    if (chosen == nullptr || conversion.needs_conversion || conversion.exception_spec_mismatch) {
        *error = ambiguous ? msg_ambiguous : msg_no_match;
        clear_constant(constant, ck_error);
        constant->type = get_error_type();
        return;
    }
    if (!verify_chosen_function(chosen, name, position)) {
        *error = -1; // already reported
        clear_constant(constant, ck_error);
        constant->type = get_error_type();
        return;
    }
    a_routine* routine = routine_of(chosen);
    // A pointer to a virtual member selects the function at run time through the object, so the
    // function named is not marked as referenced. A nonvirtual member and an ordinary function are
    // used directly and must be marked.
    if (is_ptr_to_member_type(f_skip_typerefs(parameter_type))) {
        make_routine_ptr_to_member_constant(routine, constant);
        if (!(routine->flags1 & rf1_virtual))
            mark_routine_referenced_in_context(routine);
    } else {
        set_routine_address_constant(routine, constant, TRUE);
        mark_routine_referenced_in_context(routine);
        // A reference parameter is bound to the function: the address has its type.
        if (is_reference_type(parameter_type))
            constant->type = parameter_type;
    }
    // Inside a template definition each instance redoes the address.
    if (in_template_definition_context() && type_tree_is_dependent(constant->type))
        make_template_param_address_constant(constant, constant->type, FALSE, constant);
}

// Checks access and ambiguity for a function picked from a set or a template, which could not be
// done while it was still open which one was meant. A name that stood for a single function is
// accepted without a new check. The original name is passed along, since it carries the path by
// which the function was found.
a_boolean verify_chosen_function(a_symbol* chosen, a_symbol* name, a_source_position position) {
    a_symbol* named = name != nullptr ? fundamental_symbol(name) : nullptr;
    if (named == nullptr ||
        (named->kind != sk_overloaded_function && named->kind != sk_function_template))
        return TRUE;
    identifier_locator locator = null_locator;
    locator.header = chosen->header;
    locator.position = position;
    locator.symbol = chosen;
    overload_check_ambiguity_and_verify_access(&locator, name);
    return !(locator.state_flags & ilsf_erroneous);
}

// Replaces an operand that names a set by the designator of the chosen function. The check comes
// first, because it needs the set's symbol still held in the operand. If it fails, the operand
// becomes an error operand and no reference to the function is recorded.
void make_chosen_function_operand(an_operand* operand, a_symbol* chosen) {
    a_source_position start = operand->position;
    a_source_position end = operand->end_position;
    a_source_position name_position = operand->name_position;
    a_boolean qualified = operand->is_qualified_name;
    if (!verify_chosen_function(chosen, operand->variant.symbol, name_position)) {
        set_operand_to_error(operand);
        return;
    }
    // The reference made for the set's name is withdrawn before ref_entry records one for the
    // chosen function; the positions saved above are put back because the operand is rebuilt
    // completely.
    cancel_operand_references(operand);
    make_function_designator_operand(chosen, qualified, name_position,
                                     ref_entry(chosen, name_position), operand);
    operand->position = start;
    operand->end_position = end;
}
