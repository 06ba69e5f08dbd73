// Template argument deduction from types, and the choice of the partial
// specialization of a class template that an instance is made from:
// matching an instance against each partial specialization, ordering the
// matches by how specialized they are, and reporting ambiguities.
#include "parser/qor/templates.h"

#include "parser/qor/error.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

// The first number is reported once, at the instance; the second follows once for each candidate,
// naming its prototype class, before finish_diag_info closes the group.
constexpr int msg_ambiguous_partial_specialization = 838;
constexpr int msg_partial_specialization_candidate = 839;

// While this flag is set, variant.type holds the element count itself cast to a pointer, not the
// address of a type. Code that reads such an argument must test the flag first, or it would treat
// a number as a type.
constexpr uint8_t taf_raw_integer = 0x01; // an array bound, not yet a constant

// The level of the list's type parameters (value parameters are known by
// their symbols); -1 when it has none.
int list_level(template_param_list* params) {
    // The first type or template parameter found answers for the whole list, which relies on the
    // parameters of one list sharing a level. For <int N, class T> the loop passes over N and
    // takes the level from T.
    for (template_param_record* p = params != nullptr ? params->parameters : nullptr; p != nullptr;
         p = p->next) {
        if (p->symbol->kind == sk_type && p->variant.type != nullptr)
            return int(p->variant.type->variant.template_param.extra_info->word_2);
        if (p->symbol->kind == sk_class_template && p->variant.template_info != nullptr &&
            p->variant.template_info->il_template_entry != nullptr)
            return p->variant.template_info->il_template_entry->param_level;
    }
    return -1;
}

// The parameter record a template parameter constant stands for, when it
// is one of the list's.
template_param_record* param_of_constant(a_constant* constant, template_param_list* params) {
    // A constant of kind 0 is a parameter used directly. Expressions built on a parameter have
    // other kinds and give null here, so callers have to take them apart or compare them whole.
    if (constant == nullptr || constant->kind != ck_template_param ||
        constant->variant.template_param.kind != 0 || params == nullptr)
        return nullptr;
    for (template_param_record* p = params->parameters; p != nullptr; p = p->next) {
        // One parameter may be represented by more than one constant node, so comparing addresses
        // is not enough; the second test recognizes another node for the same parameter.
        if (p->symbol->kind == sk_constant &&
            (p->variant.constant == constant ||
             constants_for_same_template_param(p->variant.constant, constant)))
            return p;
    }
    return nullptr;
}

} // namespace

// Positions count from 1: n = 1 gives the head of the list, n = 3 follows two links, and a
// position past the end gives null. The list is created on first use, with one call for all
// parameters, so a caller may start with a null *args. The list then belongs to the caller, which
// frees it even when deduction fails.
a_template_arg* nth_template_arg(template_param_list* params, a_template_arg** args, int n) {
    if (*args == nullptr)
        *args = convert_template_args_for_params(params, nullptr, nullptr);
    a_template_arg* arg = *args;
    for (int i = 1; arg != nullptr && i < n; ++i)
        arg = arg->next;
    return arg;
}

namespace {

a_boolean same_types(a_type* a, a_type* b) {
    return a == b || f_identical_types(a, b, 0);
}

// Declared ahead because the two constant routines call each other: a converted parameter is
// unwrapped by deduce_converted_constant and its inner constant comes back here.
a_boolean deduce_constant(a_constant* concrete, a_constant* pattern, a_template_arg** args,
                          template_param_list* params);

// A parameter converted to the type of the value it gives (a parameter
// typed by another parameter, passed to a template whose parameter has a
// type of its own): the parameter's type deduces from the concrete
// value's, and the parameter takes the value converted to its type.
a_boolean deduce_converted_constant(a_constant* concrete, a_constant* pattern,
                                    a_template_arg** args, template_param_list* params) {
    a_constant* inner = pattern->variant.template_param.operand_1.constant;
    if (param_of_constant(inner, params) == nullptr)
        return TRUE; // another parameter's value: nothing to deduce
    // Both the value and its type are needed below, so anything but a typed integer constant fails
    // to match.
    if (concrete == nullptr || concrete->kind != ck_integer || concrete->type == nullptr ||
        inner->type == nullptr)
        return FALSE;
    // The type goes first so that a parameter typed by another one settles both. With <class T, T
    // V> and the int value 5, inner->type is T, which deduces T = int here; V then takes 5.
    if (!deduce_template_args_from_types(concrete->type, inner->type, args, params, 0))
        return FALSE;
    // A type that still names a template parameter cannot be a conversion target, and an identical
    // type needs no conversion; in both cases the concrete constant is used as it is.
    if (type_contains_template_param(inner->type) || same_types(inner->type, concrete->type))
        return deduce_constant(concrete, inner, args, params);
    if (!is_integer_type(inner->type))
        return FALSE;
    a_constant value;
    copy_constant(concrete, &value);
    a_boolean not_folded = FALSE;
    a_source_position position = curr_token_pos;
    type_change_constant(&value, inner->type, TRUE, TRUE, TRUE, FALSE, FALSE, &not_folded,
                         &position);
    if (not_folded)
        return FALSE;
    return deduce_constant(alloc_shareable_constant(&value), inner, args, params);
}

// Three kinds of pattern are told apart: a converted parameter, a parameter of this list, and
// everything else, which deduces nothing and must equal the concrete constant. A parameter of some
// other list falls in the last group when it is used directly, but inside a conversion it is
// accepted without a comparison.
a_boolean deduce_constant(a_constant* concrete, a_constant* pattern, a_template_arg** args,
                          template_param_list* params) {
    if (pattern != nullptr && pattern->kind == ck_template_param &&
        pattern->variant.template_param.kind == 4 &&
        pattern->variant.template_param.operand_1.constant != nullptr &&
        pattern->variant.template_param.operand_1.constant->kind == ck_template_param &&
        pattern->variant.template_param.operand_1.constant->variant.template_param.kind == 0)
        return deduce_converted_constant(concrete, pattern, args, params);
    template_param_record* param = param_of_constant(pattern, params);
    // Nothing in this pattern can be deduced, so it has to be the same node or compare equal. A
    // null on one side only is a mismatch, and the null tests keep it away from the comparison.
    if (param == nullptr)
        return concrete == pattern || (concrete != nullptr && pattern != nullptr &&
                                       compare_constants_plain(concrete, pattern));
    // A concrete parameter constant does not match a parameter expression.
    if (concrete == nullptr || concrete->kind == ck_error)
        return FALSE;
    a_template_arg* arg = nth_template_arg(params, args, param->position);
    // An array bound reached this parameter first and left a bare count. For a pattern <T[N], N>
    // matched with <int[4], 4>, the bound stores 4 and the flag; the constant 4 then agrees,
    // replaces the count and clears the flag. With <int[4], 5> the match fails. This test must
    // come before the null test below, which expects a real constant or nothing.
    if (arg->flags & taf_raw_integer) {
        if (concrete->kind != ck_integer ||
            concrete->variant.integer_value !=
                uint64_t(reinterpret_cast<uintptr_t>(arg->variant.type)))
            return FALSE;
        arg->flags &= uint8_t(~taf_raw_integer);
        arg->variant.constant = concrete;
        return TRUE;
    }
    // The first use of the parameter fixes its value; a later use, handled by the comparison
    // below, has to agree with it.
    if (arg->variant.constant == nullptr) {
        arg->variant.constant = concrete;
        return TRUE;
    }
    return compare_constants_plain(arg->variant.constant, concrete);
}

// The array bound of a pattern array deduces a value parameter.
a_boolean deduce_bound(a_type* concrete, a_type* pattern, a_template_arg** args,
                       template_param_list* params) {
    // The result depends on which side has a bound held as a constant. A fixed pattern bound is
    // compared by count, two constant bounds go to deduce_constant, and a dependent pattern bound
    // against a plain count either sets the parameter or checks the value it already has.
    const auto& pa = pattern->variant.array;
    const auto& ca = concrete->variant.array;
    // The flag alone does not make the pattern dependent, since a bound written as a plain
    // constant carries it too; the constant must also be a template parameter constant.
    const a_boolean pattern_dependent = (pa.array_flags & atf_constant_bound) &&
                                        pa.bound_constant != nullptr &&
                                        pa.bound_constant->kind == ck_template_param;
    const a_boolean concrete_dependent = (ca.array_flags & atf_constant_bound) != 0;
    if (!pattern_dependent) {
        if (concrete_dependent)
            return FALSE;
        if (pa.array_flags & atf_constant_bound) {
            // A bound written in a template as a constant.
            const a_constant* bound = pa.bound_constant;
            // The bound is in the constant here, not in the element count, so the pattern int[3]
            // compares its constant 3 with the concrete array's number_of_elements.
            return bound != nullptr && bound->kind == ck_integer &&
                   bound->variant.integer_value == ca.number_of_elements;
        }
        return pa.number_of_elements == ca.number_of_elements;
    }
    // Both bounds are constants, as when one partial specialization is matched against the
    // prototype of another, so there is no plain count to use and the constants are matched
    // directly.
    if (concrete_dependent)
        return deduce_constant(ca.bound_constant, pa.bound_constant, args, params);
    // A count of zero supplies no value for the parameter, so a pattern T[N] does not match such
    // an array.
    if (ca.number_of_elements == 0)
        return FALSE;
    template_param_record* param = param_of_constant(pa.bound_constant, params);
    if (param == nullptr)
        return TRUE; // another dependent bound: nothing to deduce
    a_template_arg* arg = nth_template_arg(params, args, param->position);
    // For T[N] seen twice, as in <T[N], U[N]>, the second bound finds the raw count of the first.
    // With <int[4], char[4]> both are 4 and match; with <int[4], char[5]> they do not.
    if (arg->flags & taf_raw_integer)
        return uint64_t(reinterpret_cast<uintptr_t>(arg->variant.type)) == ca.number_of_elements;
    if (arg->variant.constant != nullptr)
        return arg->variant.constant->kind == ck_integer &&
               arg->variant.constant->variant.integer_value == ca.number_of_elements;
    // No constant node is made here, because the type it should have is not known from the bound.
    // The flag and the number are set together; a later use of the parameter as a constant
    // replaces both.
    arg->flags |= taf_raw_integer;
    arg->variant.type = reinterpret_cast<a_type*>(uintptr_t(ca.number_of_elements));
    return TRUE;
}

// Declared ahead because deduction is recursive: an argument may be a class instance whose own
// argument list has to be matched in the same way.
a_boolean deduce_arg_lists(a_template_arg* concrete, a_template_arg* pattern, a_template_arg** args,
                           template_param_list* params, unsigned options);

// The template a class template entry names, a partial specialization
// counting as its primary.
a_symbol* primary_of_entry(a_template* entry) {
    // A null entry or an entry without a symbol gives null, and a symbol that is not a class
    // template is returned unchanged, so callers check both the pointer and the kind.
    a_symbol* symbol = entry != nullptr ? entry->source_corresp.symbol : nullptr;
    return symbol != nullptr && symbol->kind == sk_class_template
               ? original_class_template_symbol(symbol)
               : symbol;
}

// A template argument: a template template parameter of the deduced level
// takes the concrete template when their parameters are of the same kinds;
// any other must be the same template.
a_boolean deduce_template(a_template* concrete, a_template* pattern, a_template_arg** args,
                          template_param_list* params) {
    if (concrete == nullptr || pattern == nullptr)
        return concrete == pattern;
    if (concrete == pattern)
        return TRUE;
    a_symbol* concrete_symbol = primary_of_entry(concrete);
    // The error template is refused, so a template that stands for an earlier error does not
    // become the value of a parameter.
    if (concrete_symbol == nullptr || concrete_symbol->kind != sk_class_template ||
        (concrete_symbol->variant.template_info->flags & tssf_error_template))
        return FALSE;
    // The level has to match too: a template template parameter of another level is not being
    // deduced and is compared below like an ordinary template.
    if (pattern->kind == 6 && pattern->param_level == list_level(params)) {
        template_param_record* param = params->parameters;
        while (param != nullptr && param->position != pattern->param_position)
            param = param->next;
        if (param == nullptr || param->symbol->kind != sk_class_template)
            return FALSE;
        // The kinds of the parameters are compared before anything is stored, so a parameter
        // declared template <class> class C does not take a template whose parameter is a value.
        if (!template_param_list_kinds_match(param->variant.template_info->param_list,
                                             concrete_symbol->variant.template_info->param_list))
            return FALSE;
        a_template_arg* arg = nth_template_arg(params, args, pattern->param_position);
        if (arg == nullptr || arg->kind != tak_template)
            return FALSE;
        // The primary's entry is stored even when the concrete entry was that of a partial
        // specialization, so that later uses of the parameter are compared on the same footing.
        a_template* value = concrete_symbol->variant.template_info->il_template_entry;
        if (arg->variant.templ == nullptr) {
            arg->variant.templ = value;
            return TRUE;
        }
        // A second use of the parameter must name an equivalent template. In <C<int>, C<char>>,
        // two instances of one template match, while instances of two different templates fail
        // here.
        return class_templates_equivalent(primary_of_entry(arg->variant.templ), concrete_symbol);
    }
    a_symbol* pattern_symbol = primary_of_entry(pattern);
    if (pattern_symbol == nullptr || pattern_symbol->kind != sk_class_template)
        return FALSE;
    return class_templates_equivalent(pattern_symbol, concrete_symbol) ||
           same_template(pattern_symbol->variant.template_info,
                         concrete_symbol->variant.template_info);
}

a_boolean deduce_class(a_type* concrete, a_type* pattern, a_template_arg** args,
                       template_param_list* params, unsigned options) {
    if (concrete == pattern)
        return TRUE;
    a_symbol* pattern_template = template_symbol_for_class_instance(pattern);
    a_symbol* concrete_template = template_symbol_for_class_instance(concrete);
    // At least one side is not an instance of a class template, so there are no argument lists to
    // pair and the types have to be identical.
    if (pattern_template == nullptr || concrete_template == nullptr)
        return same_types(concrete, pattern);
    a_template* pattern_entry = pattern->variant.class_struct_union.extra_info->template_entry;
    if (pattern_entry != nullptr && pattern_entry->kind == 6) {
        // C<T> with C a template template parameter: C takes the concrete
        // class's template, then the arguments deduce.
        a_symbol* primary = original_class_template_symbol(concrete_template);
        if (!deduce_template(primary->variant.template_info->il_template_entry, pattern_entry, args,
                             params))
            return FALSE;
        // By now C has its template; the argument lists are then paired. The pattern C<T> with the
        // concrete class Vec<int> gives C = Vec and then T = int.
        return deduce_arg_lists(concrete->variant.class_struct_union.extra_info->template_args_1,
                                pattern->variant.class_struct_union.extra_info->template_args_1,
                                args, params, options);
    }
    // The comparison goes through the original template symbols, since the template found for an
    // instance or a prototype may be a partial specialization instead of the primary.
    if (!class_templates_equivalent(original_class_template_symbol(pattern_template),
                                    original_class_template_symbol(concrete_template)))
        return FALSE;
    a_class_type_supplement* pe = pattern->variant.class_struct_union.extra_info;
    a_class_type_supplement* ce = concrete->variant.class_struct_union.extra_info;
    // With no dependent argument there is nothing to deduce, so the whole types are compared and
    // the walk through the lists is skipped.
    if (!template_arg_list_is_dependent(pe->template_args_1))
        return same_types(concrete, pattern);
    return deduce_arg_lists(ce->template_args_1, pe->template_args_1, args, params, options);
}

// A class instance pattern matched by a base class of the concrete class:
// each base is tried with a scratch copy of the arguments, and exactly one
// matching base deduces for real.
a_boolean deduce_from_base_class(a_type* concrete, a_type* pattern, a_template_arg** args,
                                 template_param_list* params) {
    // A pattern that is not a template instance was already compared with the class itself, and
    // its bases are not tried.
    if (template_symbol_for_class_instance(pattern) == nullptr)
        return FALSE;
    if (concrete->flags & tf_incomplete) {
        // The base list can be read once the class is complete, so an uninstantiated template
        // class is instantiated first, in C++ mode. A class that is still incomplete afterwards
        // has no match.
        if (language_dialect == ld_cplusplus)
            instantiate_template_class_if_needed(concrete);
        if (concrete->flags & tf_incomplete)
            return FALSE;
    }
    a_type* found = nullptr;
    for (a_base_class* base = concrete->variant.class_struct_union.extra_info->base_classes;
         base != nullptr; base = base->next) {
        a_type* type = skip_typerefs(base->type);
        // The same base type met again is not a second match; without this test it would be
        // counted as an ambiguity.
        if (type == found)
            continue;
        // A failed attempt may already have filled arguments in: B<T, T> against a base B<int,
        // char> sets T = int before char disagrees. The copy takes such leftovers, so they do not
        // spoil the attempt with the next base. It starts from the current arguments, so values
        // deduced earlier still have to agree.
        a_template_arg* scratch = copy_template_arg_list(*args);
        a_boolean match = deduce_class(type, pattern, &scratch, params, 0);
        free_template_arg_list(scratch);
        if (!match)
            continue;
        if (found != nullptr)
            return FALSE; // two bases match
        found = type;
    }
    // The search kept no deduced arguments, so the one matching base is matched again, this time
    // into the caller's list.
    return found != nullptr && deduce_class(found, pattern, args, params, 0);
}

a_boolean deduce_arg_lists(a_template_arg* concrete, a_template_arg* pattern, a_template_arg** args,
                           template_param_list* params, unsigned options) {
    // The lists are walked in step and share one set of deduced arguments, so <T, T*> matches
    // <int, int*> but not <int, char*>. On failure the arguments set so far stay in place; a
    // caller that goes on to try something else must work on a copy or discard them.
    for (; concrete != nullptr && pattern != nullptr;
         concrete = concrete->next, pattern = pattern->next) {
        if (concrete->kind != pattern->kind)
            return FALSE;
        switch (pattern->kind) {
        case tak_type:
            // The options reach type arguments alone; constants and templates are matched without
            // any allowed conversion.
            if (!deduce_template_args_from_types(concrete->variant.type, pattern->variant.type,
                                                 args, params, options))
                return FALSE;
            break;
        case tak_nontype:
            if (!deduce_constant(concrete->variant.constant, pattern->variant.constant, args,
                                 params))
                return FALSE;
            break;
        case tak_template:
            if (!deduce_template(concrete->variant.templ, pattern->variant.templ, args, params))
                return FALSE;
            break;
        }
    }
    // Both lists must end together, so a shorter list does not match the beginning of a longer
    // one.
    return concrete == nullptr && pattern == nullptr;
}

constexpr unsigned cv_bits = tq_const | tq_volatile | tq_restrict;

// The set without the memory attribute (and its index) when drop_memory,
// and without the extended attributes (and their mask) when drop_extended.
a_type_qualifier_set without_attributes(a_type_qualifier_set set, a_boolean drop_memory,
                                        a_boolean drop_extended) {
    // The index in bits 8 to 15 goes together with its flag; left behind, it would make two
    // otherwise equal sets compare as different.
    if (drop_memory)
        set &= ~(a_type_qualifier_set(tq_memory_attribute) | a_type_qualifier_set(0xFF00));
    // The cast widens ~0u before the shift. Shifting a 32-bit value by 32 is undefined, while here
    // the result covers the upper half of the set, where the mask is kept.
    if (drop_extended)
        set &= ~(a_type_qualifier_set(tq_extended_attributes) | (a_type_qualifier_set(~0u) << 32));
    return set;
}

// The type with its top-level qualifiers replaced by the set.
a_type* with_top_qualifiers(a_type* type, a_type_qualifier_set set) {
    // When the qualifiers are already right the original type is returned, typedefs included.
    // Otherwise the type is rebuilt from its bare form, because a qualifier inside a typedef
    // cannot be removed from the outside.
    if (qualifier_sets_equal(set, accumulated_type_qualifiers(type, TRUE)))
        return type;
    a_type* bare = skip_typerefs(type);
    return qualifiers_are_empty(set) ? bare : make_qualified_type(bare, set);
}

// TRUE when every qualifier of the pattern's set is in the concrete set.
a_boolean qualifiers_cover(a_type_qualifier_set concrete, a_type_qualifier_set pattern) {
    // The test goes one way: the pattern const is covered by const volatile, but the pattern const
    // volatile is not covered by const.
    if ((pattern & cv_bits & ~concrete) != 0)
        return FALSE;
    // A memory attribute has to agree in its index as well as be present, whereas extended
    // attributes below need to be a subset of the concrete mask.
    if ((pattern & tq_memory_attribute) &&
        (!(concrete & tq_memory_attribute) ||
         memory_attribute_index(pattern) != memory_attribute_index(concrete)))
        return FALSE;
    if ((pattern & tq_extended_attributes) &&
        (extended_attribute_mask(pattern) & ~extended_attribute_mask(concrete)) != 0)
        return FALSE;
    return TRUE;
}

} // namespace

// Walks the two types together and returns whether they match, storing a value for each parameter
// of params it meets in the pattern. *args may start as null, and values already in it constrain
// the match. After a failure *args may be partly filled, and the caller still has to free it.
a_boolean deduce_template_args_from_types(a_type* concrete, a_type* pattern, a_template_arg** args,
                                          template_param_list* params, unsigned options) {
    // Two null types match, and a null against a type does not, so callers can pass optional parts
    // without testing them.
    if (concrete == nullptr || pattern == nullptr)
        return concrete == pattern;
    const a_type_qualifier_set pattern_qualifiers = accumulated_type_qualifiers(pattern, TRUE);
    a_type_qualifier_set concrete_qualifiers = accumulated_type_qualifiers(concrete, TRUE);
    // A qualification conversion may give the concrete type the pattern's
    // cv-qualifiers.
    if ((options & dtao_qualification) && (pattern_qualifiers & cv_bits) != 0)
        concrete_qualifiers |= pattern_qualifiers & cv_bits;
    a_type* p = skip_typerefs(pattern);
    a_type* c = skip_typerefs(concrete);
    // Parameters are recognized by level below. One of a different level, such as that of an
    // enclosing template, is not deduced and has to match as an ordinary type.
    const int level = list_level(params);
    // "T::" in a pattern (the class of a pointer to member, a member
    // function's class) is the parameter's proxy class: it deduces T.
    if (is_class_kind_type(p) && is_class_kind_type(c))
        if (a_type* proxied = template_param_of_proxy_class(p)) {
            // The qualifiers are on the class pattern, not on the parameter it stands for, and T
            // has no place to record them.
            if (!qualifiers_are_empty(pattern_qualifiers))
                return FALSE;
            // Another parameter's proxy stands for that parameter.
            if (a_type* other = template_param_of_proxy_class(c))
                return deduce_template_args_from_types(other, proxied, args, params, options);
            // From here on the pattern is T itself, so the branch below binds it to the concrete
            // class or checks the class it already has.
            p = proxied;
        }
    if (p->kind == tk_template_param && p->variant.template_param.kind == 0 &&
        int(p->variant.template_param.extra_info->word_2) == level) {
        // Qualifiers on the pattern must be on the concrete type too; the
        // parameter takes what is left.
        if (!qualifiers_cover(concrete_qualifiers, pattern_qualifiers))
            return FALSE;
        // The pattern const T against const volatile int leaves volatile, so T is volatile int;
        // the plain pattern T against const int keeps everything, so T is const int. Memory and
        // extended attributes are dropped from the value when the pattern names them itself, since
        // T would otherwise repeat them.
        a_type_qualifier_set left = without_attributes(
            concrete_qualifiers & ~a_type_qualifier_set(pattern_qualifiers & cv_bits),
            (pattern_qualifiers & tq_memory_attribute) != 0,
            (pattern_qualifiers & tq_extended_attributes) != 0);
        a_type* value = with_top_qualifiers(concrete, left);
        // word_1 is the parameter's position, counted from 1 as nth_template_arg expects; the kind
        // is then checked so that a type is stored in a type argument and nowhere else.
        a_template_arg* arg =
            nth_template_arg(params, args, int(p->variant.template_param.extra_info->word_1));
        if (arg == nullptr || arg->kind != tak_type)
            return FALSE;
        if (arg->variant.type == nullptr) {
            arg->variant.type = value;
            return TRUE;
        }
        // A parameter used before must get the same type again: for f(T, T), int and then long
        // fails here.
        return same_types(arg->variant.type, value);
    }
    // Outside a parameter no qualifier can be absorbed, so the sets have to be equal. The
    // qualification option has already added the pattern's cv-qualifiers to the concrete set,
    // which is what lets int match a pattern const int under that option.
    if (!qualifier_sets_equal(pattern_qualifiers, concrete_qualifiers))
        return FALSE;
    const a_boolean pattern_class = is_class_kind_type(p);
    // The class and struct kinds may be mixed, because the two keywords make the same sort of
    // type; a union matches a union alone.
    if (p->kind != c->kind &&
        !(pattern_class && is_class_kind_type(c) && p->kind != tk_union && c->kind != tk_union))
        return FALSE;
    switch (p->kind) {
    case tk_pointer: {
        // References share tk_pointer with pointers, so without this test T* would match int&.
        if (p->variant.pointer.is_reference != c->variant.pointer.is_reference)
            return FALSE;
        // The memory a pointer gets by default is no part of what it points
        // to: T in T* stands for int, not for int in that memory.
        constexpr unsigned memory = tq_memory_attribute | tq_extended_attributes;
        a_type* pointee = c->variant.pointer.type;
        a_type_qualifier_set pointee_qualifiers = accumulated_type_qualifiers(pointee, TRUE);
        // The attributes are considered for removal when the pattern's pointee names none itself;
        // a pattern that names a memory has to see the concrete one to compare it.
        if ((pointee_qualifiers & memory) &&
            !(accumulated_type_qualifiers(p->variant.pointer.type, TRUE) & memory)) {
            // The pointer is rebuilt over the stripped pointee. If that gives the concrete type
            // again, the attributes came from the default and T is deduced without them; if not,
            // they were a real choice and stay part of T.
            a_type* bare =
                with_top_qualifiers(pointee, without_attributes(pointee_qualifiers, TRUE, TRUE));
            a_type* again = c->variant.pointer.is_reference ? make_reference_type(bare)
                                                            : make_pointer_type(bare);
            if (same_types(skip_typerefs(again), c))
                pointee = bare;
        }
        return deduce_template_args_from_types(pointee, p->variant.pointer.type, args, params,
                                               options);
    }
    case tk_array:
        if (!deduce_bound(c, p, args, params))
            return FALSE;
        // The bound is settled before the element type. When derived-to-base conversion is
        // allowed, the elements may also take on the pattern's cv-qualifiers.
        return deduce_template_args_from_types(
            c->variant.array.element_type, p->variant.array.element_type, args, params,
            options & dtao_derived_to_base ? options | dtao_qualification : options);
    case tk_routine: {
        // Return type, parameters and class share one set of arguments, so for T(T) the return
        // type fixes T and the parameter then has to agree: int(int) matches and int(char) does
        // not.
        if (!deduce_template_args_from_types(c->variant.routine.return_type,
                                             p->variant.routine.return_type, args, params, options))
            return FALSE;
        a_param_type* cp = c->variant.routine.extra_info->param_type_list;
        a_param_type* pp = p->variant.routine.extra_info->param_type_list;
        for (; cp != nullptr && pp != nullptr; cp = cp->next, pp = pp->next) {
            if (!deduce_template_args_from_types(cp->type, pp->type, args, params, options))
                return FALSE;
        }
        // One list ended before the other, so the functions take different numbers of parameters.
        if (cp != nullptr || pp != nullptr)
            return FALSE;
        a_type* ct = c->variant.routine.extra_info->this_class;
        a_type* pt = p->variant.routine.extra_info->this_class;
        // Two functions without a class match. A concrete function without one matches a member
        // function pattern when dtao_no_this_class allows it; the opposite case fails under any
        // options.
        if (ct == nullptr || pt == nullptr)
            return ct == pt || (ct == nullptr && (options & dtao_no_this_class));
        return deduce_template_args_from_types(ct, pt, args, params, options);
    }
    case tk_ptr_to_member:
        // The member's type comes first, then the class. The class of a pattern such as int T::*
        // is the proxy class of T, which the test near the top turns back into T.
        return deduce_template_args_from_types(c->variant.ptr_to_member.type,
                                               p->variant.ptr_to_member.type, args, params,
                                               options) &&
               deduce_template_args_from_types(c->variant.ptr_to_member.class_type,
                                               p->variant.ptr_to_member.class_type, args, params,
                                               options);
    case tk_class:
    case tk_struct:
    case tk_union:
        // Derived-to-base is removed for the class's own arguments: a class may match through a
        // base, but X<Derived> must not match X<Base> because of a conversion between the
        // arguments.
        if (deduce_class(c, p, args, params, options & ~dtao_derived_to_base))
            return TRUE;
        // The bases are tried after the class itself has failed, so a direct match takes
        // precedence over one through a base.
        return (options & dtao_derived_to_base) && deduce_from_base_class(c, p, args, params);
    default:
        // Types of the remaining kinds have no parts to deduce from, so they have to be identical.
        return same_types(c, p);
    }
}

// Deduces the arguments of the partial specialization from those of the instance, then substitutes
// them back as a check. On success with a non-null slot the list passes to the caller, which must
// free it; in every other case it is freed here and slot is left untouched.
a_boolean partial_specialization_matches_instance(a_symbol* partial, a_symbol* instance,
                                                  a_template_arg** slot) {
    template_symbol_supplement* info = partial->variant.template_info;
    a_symbol* prototype = info->prototype_class;
    // Without a prototype class there is no argument pattern to match against.
    if (prototype == nullptr)
        return FALSE;
    a_template_arg* pattern = prototype->variant.class_struct_union.type->variant.class_struct_union
                                  .extra_info->template_args_1;
    a_template_arg* concrete = instance->variant.class_struct_union.type->variant.class_struct_union
                                   .extra_info->template_args_1;
    a_template_arg* deduced = nullptr;
    a_boolean match = deduce_arg_lists(concrete, pattern, &deduced, info->param_list, 0) &&
                      template_args_match_params(deduced, partial, info->param_list);
    if (match) {
        // The pattern with the deduced arguments must give the instance's.
        a_boolean error = FALSE;
        // Deduction accepts some parts without comparing them, such as a bound that depends on
        // another parameter. Rebuilding the pattern's arguments from the deduced ones and
        // comparing them with the instance's catches a wrong match that slipped through there.
        a_template_arg* substituted =
            substitute_template_args_in_arg_list(pattern, deduced, info->param_list, &error);
        match = !error && equiv_template_arg_lists(substituted, concrete, etao_lenient);
        free_template_arg_list(substituted);
    }
    if (match && slot != nullptr) {
        *slot = deduced;
        return TRUE;
    }
    free_template_arg_list(deduced);
    return match;
}

// Positive means a is more specialized, negative means b is, and zero means neither or that a
// prototype is missing. With a for T* and b for T, b matches a's prototype by taking T* as its T,
// while a cannot match a bare T: the result is 1.
int partial_specialization_is_more_specialized(a_symbol* a, a_symbol* b) {
    a_symbol* pa = a->variant.template_info->prototype_class;
    a_symbol* pb = b->variant.template_info->prototype_class;
    if (pa == nullptr || pb == nullptr)
        return 0;
    // A is more specialized when B matches A's pattern and not the reverse.
    const a_boolean b_matches_a = partial_specialization_matches_instance(b, pa, nullptr);
    const a_boolean a_matches_b = partial_specialization_matches_instance(a, pb, nullptr);
    // Equal answers cover both the case where each matches the other and the case where neither
    // does; neither gives an order.
    return b_matches_a == a_matches_b ? 0 : b_matches_a ? 1 : -1;
}

a_symbol* select_partial_specialization(a_type*, a_symbol* class_template, a_symbol* instance,
                                        a_template_arg** args) {
    // The argument list belongs to the candidate by convention, not through a destructor, so it
    // has to be freed by hand before the entry is erased.
    struct a_candidate {
        a_symbol* partial;
        a_template_arg* args;
    };
    // The candidates, newest first; a new one drops those it is more
    // specialized than and is dropped by any more specialized than it.
    std::vector<a_candidate> candidates;
    for (a_symbol* partial = class_template->variant.template_info->partial_specializations;
         partial != nullptr;
         partial = partial->variant.template_info->next_partial_specialization) {
        a_template_arg* deduced = nullptr;
        if (!partial_specialization_matches_instance(partial, instance, &deduced))
            continue;
        // The scan goes on after dropped is set, so a new candidate that loses to one entry can
        // still remove others that it beats.
        a_boolean dropped = FALSE;
        for (auto it = candidates.begin(); it != candidates.end();) {
            int order = partial_specialization_is_more_specialized(partial, it->partial);
            if (order > 0) {
                free_template_arg_list(it->args);
                // erase returns the iterator to the next entry, so the loop must not advance again
                // after it.
                it = candidates.erase(it);
                continue;
            }
            if (order < 0)
                dropped = TRUE;
            ++it;
        }
        if (dropped)
            free_template_arg_list(deduced);
        else
            candidates.insert(candidates.begin(), a_candidate{partial, deduced});
    }
    *args = nullptr;
    if (candidates.empty())
        return nullptr;
    // More than one candidate left means no unique best one. For <int*, int*>, the patterns <T, T>
    // and <T*, U> both match and neither matches the other's prototype, so both are listed. The
    // first is still returned below, which lets translation go on after the error.
    if (candidates.size() > 1) {
        plain_error_at_sym(msg_ambiguous_partial_specialization, &curr_token_pos, instance);
        for (const a_candidate& c : candidates)
            diag_info_sym(msg_partial_specialization_candidate,
                          c.partial->variant.template_info->prototype_class);
        finish_diag_info();
    }
    // The first candidate's list goes to the caller through *args, so freeing starts at index 1.
    for (size_t i = 1; i < candidates.size(); ++i)
        free_template_arg_list(candidates[i].args);
    *args = candidates.front().args;
    return candidates.front().partial;
}

// ---------------------------------------------------------------------------
// Pointers similar but for qualification, deduction for conversions, and the
// partial ordering of function templates.

a_boolean deduce_from_pointer_types(a_type* concrete, a_type* pattern, a_template_arg** args,
                                    template_param_list* params, unsigned options) {
    // Matches int* with const T*, giving T = int, where the general routine would reject the
    // differing qualifiers. References and any pair that is not two pointers or two pointers to
    // member fail at once.
    a_type* c = skip_typerefs(concrete);
    a_type* p = skip_typerefs(pattern);
    a_boolean pointers = c->kind == tk_pointer && p->kind == tk_pointer &&
                         !c->variant.pointer.is_reference && !p->variant.pointer.is_reference;
    a_boolean members = c->kind == tk_ptr_to_member && p->kind == tk_ptr_to_member;
    if (!pointers && !members)
        return FALSE;
    // Walk both chains while they stay pointers of one kind; the qualifiers
    // on the way may differ (in the direction the option asks) but nothing
    // else may.
    a_type* scratch_c = c;
    a_type* scratch_p = p;
    for (;;) {
        a_type* cn;
        a_type* pn;
        // Testing the concrete side is enough: the entry check and the test for another level both
        // guarantee that the two sides are of the same kind.
        if (scratch_c->kind == tk_ptr_to_member) {
            if (!deduce_template_args_from_types(scratch_c->variant.ptr_to_member.class_type,
                                                 scratch_p->variant.ptr_to_member.class_type, args,
                                                 params, 0))
                return FALSE;
            cn = scratch_c->variant.ptr_to_member.type;
            pn = scratch_p->variant.ptr_to_member.type;
        } else {
            cn = scratch_c->variant.pointer.type;
            pn = scratch_p->variant.pointer.type;
        }
        // Qualifiers are compared one level at a time, and the cv ones alone; other attributes
        // stay in the types for the final deduction to compare.
        const a_type_qualifier_set cq = accumulated_type_qualifiers(cn, TRUE) & cv_bits;
        const a_type_qualifier_set pq = accumulated_type_qualifiers(pn, TRUE) & cv_bits;
        // The side that may only gain qualifiers.
        const a_boolean reversed = (options & dtao_pointer_similarity_reversed) != 0;
        // Normally the pattern's side may gain qualifiers: int* against const T* has nothing in
        // from that is missing in to. With the reversed option the roles swap, so the same pair
        // fails while const int* against T* passes this test.
        const a_type_qualifier_set from = reversed ? pq : cq;
        const a_type_qualifier_set to = reversed ? cq : pq;
        if ((from & ~to) != 0)
            return FALSE;
        a_type* cs = skip_typerefs(cn);
        a_type* ps = skip_typerefs(pn);
        // The walk goes on while both next types are of one pointer kind. A pointer against a
        // pointer to member, or a pointer against a bare T, ends it, and the general routine
        // decides.
        const a_boolean more =
            (cs->kind == tk_pointer && ps->kind == tk_pointer &&
             !cs->variant.pointer.is_reference && !ps->variant.pointer.is_reference) ||
            (cs->kind == tk_ptr_to_member && ps->kind == tk_ptr_to_member);
        if (!more) {
            // The innermost types deduce without the cv-qualifiers, which
            // were compared above.
            const a_type_qualifier_set cv = cv_bits;
            // Without the stripping, const int* against T* under the reversed option would give T
            // = const int, although that const has already been accounted for as a difference in
            // qualification.
            return deduce_template_args_from_types(
                with_top_qualifiers(cn, accumulated_type_qualifiers(cn, TRUE) & ~cv),
                with_top_qualifiers(pn, accumulated_type_qualifiers(pn, TRUE) & ~cv), args, params,
                0);
        }
        scratch_c = cs;
        scratch_p = ps;
    }
}

a_boolean deduce_template_args_for_conversion(a_type* concrete, a_type* pattern,
                                              template_param_list* params) {
    // The caller needs the answer alone, so the deduced list is discarded. It is freed whether or
    // not the match succeeded, because a failed deduction can leave a list behind.
    a_template_arg* args = nullptr;
    a_boolean match = deduce_template_args_from_types(concrete, pattern, &args, params, 0);
    free_template_arg_list(args);
    return match;
}

namespace {

a_symbol* function_template_of(a_symbol* symbol) {
    // The symbol is resolved first, so that the check and the callers see the underlying template.
    // A usable prototype routine is a precondition of ordering, and anything else is an internal
    // error, not a user's mistake.
    a_symbol* s = fundamental_symbol(symbol);
    if (s == nullptr || s->kind != sk_function_template || s->variant.template_info == nullptr ||
        s->variant.template_info->prototype_routine == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "function_template_is_more_specialized:", "bad symbol kind");
    return s;
}

a_routine_type_supplement* prototype_routine_extra(a_symbol* templ) {
    return skip_typerefs(templ->variant.template_info->prototype_routine->type)
        ->variant.routine.extra_info;
}

// A type of a pair ordered: without its top-level typedefs and qualifiers,
// a reference replaced by the type it refers to (with its qualifiers).
a_type* ordering_type(a_type* type, a_boolean* was_reference) {
    // The flag is reported apart from the type because, once the reference is gone, T& and T look
    // alike, and the tie-break between qualified references needs to know.
    a_type* t = skip_typerefs(type);
    *was_reference = t->kind == tk_pointer && t->variant.pointer.is_reference;
    if (*was_reference)
        return t->variant.pointer.type;
    return t;
}

// Whether a direction's deduced arguments give a specialization of the
// template it deduced.
a_boolean direction_is_acceptable(a_template_arg* args, a_symbol* templ) {
    template_param_list* params = templ->variant.template_info->param_list;
    // Completeness is tested first because a specialization cannot be made from a list with unset
    // parameters; a null result from the attempt rules the direction out.
    if (!template_args_complete(args, params))
        // Parameters no pair deduced (a return type's, say) take no part.
        return TRUE;
    return deduce_and_specialize_function_template(args, templ, params) != nullptr;
}

} // namespace

// Each template's parameters are deduced from the other's types, and the one whose types the other
// accepts is the more specialized. With a as f(T) and b as f(T*), b's T* does not match T but a's
// T accepts T*, so dir_1 is false, dir_2 is true, and the result is -1: b is more specialized.
int function_template_is_more_specialized(a_symbol* a, a_symbol* b) {
    a_symbol* ta = function_template_of(a);
    a_symbol* tb = function_template_of(b);
    template_param_list* pa = ta->variant.template_info->param_list;
    template_param_list* pb = tb->variant.template_info->param_list;
    a_template_arg* args_1 = nullptr; // b's parameters deduced from a's types
    a_template_arg* args_2 = nullptr; // a's parameters deduced from b's types
    a_boolean dir_1 = TRUE;
    a_boolean dir_2 = TRUE;
    // The lambda is called once for each pair and keeps its state in the captured variables. The
    // argument lists carry over between pairs, so a T used in two parameters must agree in both,
    // and a direction that has failed stays failed.
    auto order_pair = [&](a_type* type_a, a_type* type_b) {
        a_boolean ref_a = FALSE;
        a_boolean ref_b = FALSE;
        a_type* x = ordering_type(type_a, &ref_a);
        a_type* y = ordering_type(type_b, &ref_b);
        if (ref_a || ref_b)
            adjust_operand_qualifiers(&x, &y);
        // The qualifiers are noted before they are stripped just below; read afterwards, they
        // would be empty and the tie-break could not work.
        const a_boolean qx = (accumulated_type_qualifiers(x, TRUE) & cv_bits) != 0;
        const a_boolean qy = (accumulated_type_qualifiers(y, TRUE) & cv_bits) != 0;
        // The cv-qualifiers left at the top count only in the tie-break.
        x = with_top_qualifiers(x, accumulated_type_qualifiers(x, TRUE) &
                                       ~a_type_qualifier_set(cv_bits));
        y = with_top_qualifiers(y, accumulated_type_qualifiers(y, TRUE) &
                                       ~a_type_qualifier_set(cv_bits));
        a_boolean one = dir_1 && deduce_template_args_from_types(x, y, &args_1, pb, 0);
        a_boolean two = dir_2 && deduce_template_args_from_types(y, x, &args_2, pa, 0);
        // The tie-break applies when the types match both ways. If a's referenced type is the
        // qualified one, two becomes false, which leaves dir_1 and ranks a higher; for b it is the
        // reverse.
        if (one && two) {
            // Of two otherwise equal references the one to a qualified type
            // is the more specialized.
            if ((ref_a || ref_b) && qx != qy) {
                if (qx)
                    two = FALSE;
                else
                    one = FALSE;
            }
        }
        dir_1 = one;
        dir_2 = two;
    };
    a_routine* ra = ta->variant.template_info->prototype_routine;
    // A conversion function takes no parameters, so the type it converts to, its return type, is
    // what gets compared.
    if (ra->special_kind == sfk_conversion) {
        order_pair(skip_typerefs(ra->type)->variant.routine.return_type,
                   skip_typerefs(tb->variant.template_info->prototype_routine->type)
                       ->variant.routine.return_type);
    } else {
        a_param_type* xa = prototype_routine_extra(ta)->param_type_list;
        a_param_type* xb = prototype_routine_extra(tb)->param_type_list;
        // Parameters past the end of the shorter list are not compared, and the loop stops early
        // once both directions have failed, since no later pair can bring one back.
        for (; xa != nullptr && xb != nullptr && (dir_1 || dir_2); xa = xa->next, xb = xb->next)
            order_pair(xa->type, xb->type);
    }
    // Matching types are not enough: the deduced arguments must also yield a specialization. This
    // is tried after the pairs are done, because the arguments may be incomplete until then.
    if (dir_1)
        dir_1 = direction_is_acceptable(args_1, tb);
    if (dir_2)
        dir_2 = direction_is_acceptable(args_2, ta);
    free_template_arg_list(args_1);
    free_template_arg_list(args_2);
    return dir_1 == dir_2 ? 0 : dir_1 ? 1 : -1;
}

namespace {

// Candidate nodes are recycled through the run (they hold no IL memory).
a_template_candidate* free_template_candidates = nullptr;

// A recycled node still holds its old link, template and arguments, so the fields are reset for
// both the reused and the new case.
a_template_candidate* alloc_template_candidate() {
    a_template_candidate* node = free_template_candidates;
    if (node != nullptr)
        free_template_candidates = node->next;
    else
        node = new a_template_candidate;
    node->next = nullptr;
    node->template_symbol = nullptr;
    node->args = nullptr;
    return node;
}

// The argument list is not freed here, so it must have been freed or handed over before; the next
// allocation overwrites the pointer.
void release_template_candidate(a_template_candidate* node) {
    node->next = free_template_candidates;
    free_template_candidates = node;
}

// >0 when a is more specialized than b, <0 when b is.
int template_order(a_symbol* a, a_symbol* b) {
    // Two class template symbols stand for partial specializations. Any other pair goes to the
    // function template routine, which raises an internal error if either is not a function
    // template.
    a_symbol* fa = fundamental_symbol(a);
    a_symbol* fb = fundamental_symbol(b);
    if (fa->kind == sk_class_template && fb->kind == sk_class_template)
        return partial_specialization_is_more_specialized(fa, fb);
    return function_template_is_more_specialized(fa, fb);
}

} // namespace

// Takes over args in every case: the list is either kept in a new node or freed, so the caller
// must not use it afterwards. Called once for each match, it leaves a list in which no entry is
// known to be less specialized than another it was compared with.
void discard_less_specialized_candidates(a_template_candidate** list, a_symbol* template_symbol,
                                         a_template_arg* args) {
    a_boolean dropped = FALSE;
    // Walking by the address of the link lets a node be removed in the same way at the head and in
    // the middle. After a removal the link already leads to the next node, so it is not advanced.
    for (a_template_candidate** link = list; *link != nullptr;) {
        a_template_candidate* node = *link;
        int order = template_order(template_symbol, node->template_symbol);
        if (order > 0) {
            *link = node->next;
            free_template_arg_list(node->args);
            release_template_candidate(node);
            continue;
        }
        if (order < 0)
            dropped = TRUE;
        link = &node->next;
    }
    // The new candidate is freed after the whole list has been scanned, because it may have
    // removed weaker entries even though it lost to another.
    if (dropped) {
        free_template_arg_list(args);
        return;
    }
    a_template_candidate* node = alloc_template_candidate();
    node->template_symbol = template_symbol;
    node->args = args;
    node->next = *list;
    *list = node;
}

// Consumes the list: the nodes are recycled and *list becomes null. The first candidate's
// arguments pass to the caller, and the others are freed. An empty list leaves both results null
// and *ambiguous false.
void select_unique_template_match(a_template_candidate** list, a_symbol* symbol,
                                  a_symbol** template_symbol, a_template_arg** args,
                                  a_boolean* ambiguous) {
    *template_symbol = nullptr;
    *args = nullptr;
    *ambiguous = FALSE;
    a_template_candidate* first = *list;
    *list = nullptr;
    if (first == nullptr)
        return;
    *template_symbol = first->template_symbol;
    *args = first->args;
    // An ambiguous match still returns the first candidate, so the caller has to look at
    // *ambiguous and not just at the template symbol.
    if (first->next != nullptr) {
        *ambiguous = TRUE;
        // For class templates the ambiguity is reported here; for function templates only the flag
        // is set, and the report is left to the caller.
        if (fundamental_symbol(first->template_symbol)->kind == sk_class_template) {
            plain_error_at_sym(msg_ambiguous_partial_specialization, &curr_token_pos, symbol);
            for (a_template_candidate* c = first; c != nullptr; c = c->next)
                diag_info_sym(msg_partial_specialization_candidate,
                              c->template_symbol->variant.template_info->prototype_class);
            finish_diag_info();
        }
    }
    for (a_template_candidate* c = first; c != nullptr;) {
        // Releasing a node overwrites its next link with the head of the free list, so the
        // successor has to be read first.
        a_template_candidate* next = c->next;
        // The first list now belongs to the caller through *args; freeing it here would leave the
        // caller with a dangling pointer.
        if (c != first)
            free_template_arg_list(c->args);
        release_template_candidate(c);
        c = next;
    }
}
