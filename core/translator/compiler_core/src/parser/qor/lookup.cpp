// Name lookup: unqualified lookup through the header's active list (fast
// path) or along the scope stack's lookup chain, declaration-level and tag
// lookup, qualified lookup in namespaces and classes, the merging of members
// of namespaces nominated by using-directives, operator functions and the
// argument-dependent lookup of operators.

#include "parser/qor/lookup.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The operator kind of "=".
inline constexpr uint32_t opname_assign_kind = 15;

// The state of one unqualified lookup.
struct a_lookup_state {
    // The `lo_` bits of the caller. They choose the kinds of symbol that count, the levels that
    // are walked and whether hidden symbols are seen.
    unsigned options;
    a_name_space_kind name_space;
    // When set, a symbol whose sequence number is above `limit` is refused, so a nested
    // instantiation does not see later declarations. A `limit` of 0 means no limit even when this
    // is set.
    a_boolean limit_applies;
    int32_t limit;
    a_boolean dependent_name_lookup;
    // Raised by `search_level` at a class level in C++ and lowered by `search_pending_class`.
    // Between the two, `class_to_search` holds the class whose bases still have to be looked at.
    a_boolean class_search_pending;
    a_type* class_to_search;
    a_boolean class_being_defined_passed;
    // Ends the walk with no result: a class holds the name but in a form the lookup cannot use, so
    // enclosing scopes must not answer in its place. It also keeps the fallbacks of
    // `lookup_identifier_with_options` from running.
    a_boolean stop;
    a_boolean ambiguous;
    // The projection that stands for the result, when there is one.
    a_symbol* projection;
    // The name being looked up. Projections made on the way take it as their name, and its header
    // holds the symbol lists that are searched.
    identifier_locator* locator;
    // A member of a base that depended on the template's parameters, found
    // in a class template instance: the result only when no enclosing
    // scope declares the name, as the template's definition saw it.
    a_symbol* base_member_if_unbound;
};

// The state is value-initialized, so flags start as FALSE and pointers as null. Plain C gives tags
// a name space of their own; in C++ a tag lookup stays in the ordinary name space and is narrowed
// by kind in `passes_kind_filters`.
a_lookup_state make_lookup_state(identifier_locator* locator, unsigned options) {
    a_lookup_state state{};
    state.options = options;
    state.name_space = !cplusplus() && (options & lo_tag) ? nsk_tag : nsk_ordinary;
    state.locator = locator;
    return state;
}

// An injected class name is an `sk_type` symbol, so `is_class_tag` does not cover it and callers
// that mean both use `is_tag_or_injected`.
inline a_boolean is_injected_class_name(const a_symbol* symbol) {
    return symbol->kind == sk_type && symbol->variant.type.is_injected_class_name;
}

inline a_boolean is_class_tag(const a_symbol* symbol) {
    return symbol->kind == sk_class_or_struct || symbol->kind == sk_union ||
           symbol->kind == sk_enum;
}

inline a_boolean is_tag_or_injected(const a_symbol* symbol) {
    return is_class_tag(symbol) || is_injected_class_name(symbol);
}

// Gives null when the type symbol has no type, so callers must test the result before they read
// its kind.
a_type* type_of_sk_type(const a_symbol* symbol) {
    return symbol->variant.type.ptr != nullptr ? f_skip_typerefs(symbol->variant.type.ptr)
                                               : nullptr;
}

a_boolean type_is_class_or_param(const a_type* type) {
    return type != nullptr && (type->kind == tk_class || type->kind == tk_struct ||
                               type->kind == tk_union || type->kind == tk_template_param);
}

a_boolean is_function_symbol(const a_symbol* symbol) {
    switch (symbol->kind) {
    case sk_member_function:
    case sk_routine:
    case sk_overloaded_function:
    case sk_function_template:
        return TRUE;
    default:
        return FALSE;
    }
}

// The kind filters of the option bits.
a_boolean passes_kind_filters(const a_symbol* f, unsigned options) {
    // This filter decides alone and the ones below are not consulted. Those are cumulative: with
    // `lo_qualifier_names | lo_tag`, a namespace passes the first and fails the second, an enum
    // fails the first, and a class passes both.
    if (options & lo_namespaces_only)
        return f->kind == sk_namespace;
    if (options & lo_qualifier_names) {
        switch (f->kind) {
        case sk_namespace:
        case sk_class_or_struct:
        case sk_union:
        case sk_class_template:
            break;
        case sk_type:
            // A typedef can stand before `::` when it leads to a class or a template parameter. A
            // typedef of `int` is refused here.
            if (!type_is_class_or_param(type_of_sk_type(f)))
                return FALSE;
            break;
        default:
            return FALSE;
        }
    }
    if (options & lo_tag) {
        switch (f->kind) {
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
        case sk_class_template:
        case sk_type: // a typedef is refused by the tag lookup's caller
            break;
        default:
            return FALSE;
        }
    }
    if (options & lo_template_names) {
        switch (f->kind) {
        case sk_class_template:
        case sk_class_or_struct:
        case sk_union:
            break;
        case sk_type:
            // A symbol flagged as a template parameter passes whatever its type is, even when that
            // type is missing or is not a class.
            if (!type_is_class_or_param(type_of_sk_type(f)) && !(f->flags & sf_template_parameter))
                return FALSE;
            break;
        default:
            return FALSE;
        }
    }
    return TRUE;
}

// Kind and name space are judged on the entity the symbol stands for, the sequence number on the
// list entry itself, and the hidden mark on either. A projection is therefore filtered by what it
// leads to, but dated by its own place in the program.
a_boolean symbol_acceptable(const a_lookup_state& state, const a_symbol* symbol) {
    const a_symbol* f = fundamental_symbol(const_cast<a_symbol*>(symbol));
    if (f == nullptr)
        return FALSE;
    if (symbol_name_space_kind[f->kind] != state.name_space)
        return FALSE;
    // Lookups made to find an earlier declaration must see hidden symbols, or they would miss the
    // one that is being declared again.
    if (!(state.options & (lo_accept_hidden | lo_redeclaration)) &&
        ((symbol->member_flags | f->member_flags) & smf_hidden_field_or_dependent_path))
        return FALSE;
    if (!passes_kind_filters(f, state.options))
        return FALSE;
    // With a limit of 40, a symbol numbered 40 is accepted and one numbered 41 is refused. The
    // test for 0 matches `curr_instantiation_scope_value`, which returns 0 when there is nothing
    // to limit by.
    if (state.limit_applies && state.limit != 0 && symbol->sequence_number > state.limit)
        return FALSE;
    if (!cplusplus() && (state.options & lo_skip_fields) && f->kind == sk_field)
        return FALSE;
    return TRUE;
}

// The first acceptable symbol of a list whose scope number is the given one
// (any scope when number is -2); a tag lookup prefers a tag over a type
// symbol of the same scope. With stop_at_other_scope the walk ends at the
// first symbol of another scope after a result.
a_symbol* first_acceptable(const a_lookup_state& state, a_symbol* list, int32_t number,
                           a_boolean skip_qualified_made) {
    a_symbol* result = nullptr;
    for (a_symbol* s = list; s != nullptr; s = s->next) {
        if (number != -2 && s->scope_number != number)
            continue;
        // Reached with a result only in a tag lookup that holds a type symbol and still hopes for
        // a tag. With any scope allowed, a list of type (scope 7), struct (scope 7) gives the
        // struct, while type (scope 7), struct (scope 3) gives the type, because the scope changes
        // before a tag is met.
        if (result != nullptr && s->scope_number != result->scope_number)
            break;
        // Symbols that a qualified namespace lookup left on the list are not declarations of the
        // scope, so an unqualified lookup passes over them.
        if (skip_qualified_made && (s->lookup_flags & slf_namespace_qualified_lookup))
            continue;
        if (!symbol_acceptable(state, s))
            continue;
        if (result == nullptr) {
            result = s;
            if (!(state.options & lo_tag) || fundamental_symbol(s)->kind != sk_type)
                break;
            continue;
        }
        // A tag lookup that found a type symbol: a tag of the same scope wins.
        if (is_class_tag(fundamental_symbol(s))) {
            result = s;
            break;
        }
    }
    return result;
}

// The fast path: the head of the header's active list.
a_symbol* fast_path_lookup(const a_lookup_state& state, symbol_header* header) {
    // No scope number is asked for, so the order of the active list decides which scope wins.
    return first_acceptable(state, header->active, -2, FALSE);
}

// The cast is needed because `list_tails_of_level` takes a level that is not const; the level is
// just read here.
a_boolean level_namespace_was_closed(const a_scope_stack_entry& level) {
    return (list_tails_of_level(const_cast<a_scope_stack_entry*>(&level))->flags & pbf_closed) != 0;
}

a_symbol* lookup_active_symbols_at_level(const a_lookup_state& state, symbol_header* header,
                                         int depth) {
    return first_acceptable(state, header->active, scope_stack[depth].number, FALSE);
}

// The inactive list holds the members of scopes that are not open in the normal way. Entries are
// matched by the scope number of the level, not by its depth.
a_symbol* lookup_inactive_symbols_at_level(const a_lookup_state& state, symbol_header* header,
                                           int depth) {
    return first_acceptable(state, header->inactive, scope_stack[depth].number, TRUE);
}

// `sf_parent_is_class` tells whether `parent` holds a class or a namespace, so it has to be tested
// before the namespace is read. Null comes back for a class member and for a symbol without a
// namespace; an alias is followed to the namespace it names.
a_namespace* namespace_of_member(const a_symbol* symbol) {
    if (symbol->flags & sf_parent_is_class)
        return nullptr;
    a_namespace* ns = symbol->parent.namespace_entry;
    return ns != nullptr ? f_skip_namespace_aliases(ns) : nullptr;
}

// Null stands for three cases: no namespace, a namespace without a symbol, and a symbol of another
// kind. Callers treat them alike and skip the namespace.
a_namespace_symbol_supplement* info_of_namespace(a_namespace* ns) {
    if (ns == nullptr)
        return nullptr;
    a_symbol* symbol = ns->source_corresp.symbol;
    return symbol != nullptr && symbol->kind == sk_namespace
               ? symbol->variant.namespace_info.extra_info
               : nullptr;
}

// ---------------------------------------------------------------------------
// Merging candidates found through using-directives

// The overload set of a namespace projection (made on first need).
a_symbol* projection_overload_set(a_symbol* projection) {
    // `sf_not_entered` tells a set built for a projection from an overload set that the program
    // declared. Only the first kind may be extended; for a declared set the result is null, and
    // the caller builds a private copy instead of changing the declaration.
    a_symbol* target = projection->variant.namespace_projection;
    if (target != nullptr && target->kind == sk_overloaded_function &&
        (target->flags & sf_not_entered))
        return target;
    return nullptr;
}

// TRUE when the set holds a member standing for the function.
a_boolean set_denotes(a_symbol* set, a_symbol* function) {
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
        if (fundamental_symbol(m) == function)
            return TRUE;
    }
    return FALSE;
}

// Flattens a declared overload set into its single functions, so the set built for a projection
// holds functions and not nested sets.
void add_function_to_set(a_symbol* set, a_symbol* function) {
    if (function->kind == sk_overloaded_function) {
        for (a_symbol* m = function->variant.overloaded_function.first; m != nullptr; m = m->next)
            add_function_to_set(set, fundamental_symbol(m));
        return;
    }
    // One function may be reached through several using-directives. It must stand in the set once,
    // or it would compete with itself.
    if (set_denotes(set, function))
        return;
    // A symbol has one `next` link, which already belongs to the list of its own scope. A new
    // projection is linked in its place, and the original list stays intact.
    a_symbol* member = make_namespace_projection_symbol(function, function->position, -1);
    member->scope_number = set->scope_number;
    member->member_flags |= smf_overload_set_member;
    // Members go in at the front, so adding f1 and then f2 leaves the set as f2, f1.
    member->next = set->variant.overloaded_function.first;
    set->variant.overloaded_function.first = member;
}

// A new overload set, on no list, for a namespace projection.
a_symbol* new_projection_overload_set(a_symbol* function, int32_t scope_number) {
    a_symbol* set = alloc_symbol(sk_overloaded_function, function->header, function->position);
    // This mark is what `projection_overload_set` looks for; without it, the next merge would take
    // the set for a declared one and copy it again.
    set->flags |= sf_not_entered;
    set->scope_number = scope_number;
    add_function_to_set(set, function);
    return set;
}

// The lookup-result projection of the name for a level and option set.
a_symbol* find_existing_namespace_projection(symbol_header* header, int32_t scope_number,
                                             unsigned options) {
    // The low three option bits move to bits 4 to 6, so options 0x5 give 0x50 before the mask.
    // Lookups that differ in other bits share one projection, which is why a caller has to refill
    // it and not trust its old contents.
    uint8_t option_bits = uint8_t(((options & 0x7) << 4) & slf_lookup_options);
    for (a_symbol* s = header->other_symbols; s != nullptr; s = s->next) {
        if (s->kind == sk_namespace_projection && s->scope_number == scope_number &&
            (s->lookup_flags & slf_lookup_result_projection) &&
            (s->lookup_flags & slf_lookup_options) == option_bits)
            return s;
    }
    return nullptr;
}

// Merges a symbol into the candidate projection (made when null).
a_symbol* merge_lookup_candidates(a_lookup_state& state, a_symbol* candidate, a_symbol* symbol,
                                  a_boolean in_namespace, a_namespace* ns) {
    // The rules below run from the mildest case to the worst: empty candidate, same entity,
    // overloading, tag hiding, same type, tag preference, undefined target, and at last ambiguity.
    // The order matters, since each test relies on the earlier ones having failed.
    a_symbol* f = fundamental_symbol(symbol);
    if (candidate == nullptr) {
        candidate =
            make_lookup_result_projection(nullptr, state.locator, in_namespace, ns, state.options);
    }
    a_symbol* target = candidate->variant.namespace_projection;
    // The first symbol fills the projection. A function is put in a private set at once, so that
    // later functions can join it without touching any declared set.
    if (target == nullptr) {
        if (is_function_symbol(f))
            candidate->variant.namespace_projection =
                new_projection_overload_set(f, candidate->scope_number);
        else
            candidate->variant.namespace_projection = f;
        return candidate;
    }
    if (target == f)
        return candidate;
    // The function may already be a member of the private set although the target, which is the
    // set, differs from it.
    a_symbol* set = projection_overload_set(candidate);
    if (set != nullptr && f->kind != sk_overloaded_function && set_denotes(set, f))
        return candidate;
    if (is_function_symbol(target) && is_function_symbol(f)) {
        // The target is a function or a declared set here, so it is first copied into a private
        // set, and the new function is then added to the copy.
        if (set == nullptr) {
            set = new_projection_overload_set(target, candidate->scope_number);
            candidate->variant.namespace_projection = set;
        }
        add_function_to_set(set, f);
        return candidate;
    }
    // A tag is hidden by a non-type name.
    a_boolean target_tag = is_tag_or_injected(target);
    a_boolean f_tag = is_tag_or_injected(f);
    // With `struct stat` already merged and a function `stat` arriving, the function replaces the
    // struct unless a tag is wanted. A typedef does not hide a tag; it goes on to the comparison
    // of types below.
    if (target_tag && !f_tag && !(state.options & lo_tag) && f->kind != sk_type) {
        if (candidate->kind != sk_namespace_projection)
            assertion_failed(__FILE__, __LINE__,
                             "check_for_tag_hiding:", "expected a namespace projection symbol");
        candidate->variant.namespace_projection = f;
        return candidate;
    }
    // The same hiding rule for the opposite order of arrival: the name already held stays, so the
    // result does not depend on which namespace came first.
    if (f_tag && !target_tag && !(state.options & lo_tag) && target->kind != sk_type)
        return candidate;
    // Gives null for a symbol that is not a type, and so also tells types from other names in the
    // tests that follow.
    auto type_of = [](a_symbol* s) -> a_type* {
        switch (s->kind) {
        case sk_type:
            return s->variant.type.ptr;
        case sk_class_or_struct:
        case sk_union:
            return s->variant.class_struct_union.type;
        case sk_enum:
            return s->variant.enumeration.type;
        default:
            return nullptr;
        }
    };
    a_type* ta = type_of(target);
    a_type* tb = type_of(f);
    // Two typedefs of one type, or a typedef and the class it names, do not conflict; the first
    // one found is kept.
    if (ta != nullptr && tb != nullptr && identical_types(ta, tb))
        return candidate;
    // In a tag lookup a type beats a name that is not a type, whichever of them arrived first.
    if (state.options & lo_tag) {
        if (ta != nullptr && tb == nullptr)
            return candidate;
        if (tb != nullptr && ta == nullptr) {
            candidate->variant.namespace_projection = f;
            return candidate;
        }
    }
    if (target->kind == sk_undefined) {
        candidate->variant.namespace_projection = f;
        return candidate;
    }
    // Two different variables `x` from two namespaces end here. The first stays as the target, and
    // the mark on the projection lets a later step, such as `curr_tag_symbol`, report the conflict
    // with the name at hand.
    candidate->lookup_flags |= slf_ambiguous;
    state.ambiguous = TRUE;
    return candidate;
}

// Merges the members of nominated namespaces visible at the level.
a_symbol* merge_using_directive_members(a_lookup_state& state, symbol_header* header, int depth,
                                        a_symbol* candidate) {
    // The projection is prepared when the first fitting member turns up. When no nominated
    // namespace has one, the level's own result goes back unchanged and nothing is allocated.
    a_boolean started = FALSE;
    for (a_symbol* s = header->inactive; s != nullptr; s = s->next) {
        a_namespace* ns = namespace_of_member(s);
        if (ns == nullptr)
            continue;
        a_namespace_symbol_supplement* info = info_of_namespace(ns);
        // `visibility_depth` is the level at which the members of a nominated namespace appear.
        // Testing it for equality makes each namespace count at that one level of the walk.
        if (info == nullptr || info->visibility_depth != depth)
            continue;
        if (!symbol_acceptable(state, s))
            continue;
        if (!started) {
            started = TRUE;
            if (candidate == nullptr) {
                // Without a declaration of the level's own, a projection that an earlier lookup
                // made for this level and these options is used again.
                candidate = find_existing_namespace_projection(header, scope_stack[depth].number,
                                                               state.options);
                if (candidate != nullptr) {
                    // A projection made by an earlier lookup is filled anew.
                    candidate->variant.namespace_projection = nullptr;
                    // The ambiguity mark must go with the old target, or a conflict found earlier
                    // would stick to a result that is now unique.
                    candidate->lookup_flags &= uint8_t(~slf_ambiguous);
                }
            } else if (candidate->kind != sk_namespace_projection ||
                       !(candidate->lookup_flags & slf_lookup_result_projection)) {
                // The level's own declaration is merged as the first candidate, into a projection
                // that has just been emptied. It then obeys the same rules as the nominated
                // members; a function, for one, gets a private overload set.
                a_symbol* own = candidate;
                candidate = make_lookup_result_projection(own, state.locator, FALSE, nullptr,
                                                          state.options);
                candidate->variant.namespace_projection = nullptr;
                candidate = merge_lookup_candidates(state, candidate, own, FALSE, nullptr);
            }
        }
        candidate = merge_lookup_candidates(state, candidate, s, FALSE, nullptr);
    }
    return candidate;
}

// ---------------------------------------------------------------------------
// The scope walk

a_symbol* lookup_in_instantiation_context(a_lookup_state& state, symbol_header* header, int depth);

// Searches one level; a class level marks the class search pending.
a_symbol* search_level(a_lookup_state& state, symbol_header* header, int depth) {
    const a_scope_stack_entry& level = scope_stack[depth];
    a_symbol* result = nullptr;
    // Lookups for a redeclaration or a hidden symbol want what the scope itself declares, so
    // members that using-directives bring in are left out.
    a_boolean directives = (level.flags3 & ssf3_using_directive_members) &&
                           !(state.options & (lo_accept_hidden | lo_redeclaration));
    switch (level.kind) {
    case ssk_file:
        // While the file scope is being wrapped up, its symbols are looked for on the inactive
        // list.
        result = (level.flags5 & ssf5_wrap_up_file_scope)
                     ? lookup_inactive_symbols_at_level(state, header, depth)
                     : lookup_active_symbols_at_level(state, header, depth);
        if (directives)
            result = merge_using_directive_members(state, header, depth, result);
        break;
    case ssk_namespace:
    case ssk_namespace_extension:
    case ssk_namespace_reactivation:
        // A namespace that is opened again and was closed before has its members on the inactive
        // list. A plain `ssk_namespace` level is searched on the active one without that test.
        if (level.kind == ssk_namespace || !level_namespace_was_closed(level))
            result = lookup_active_symbols_at_level(state, header, depth);
        else
            result = lookup_inactive_symbols_at_level(state, header, depth);
        if (directives)
            result = merge_using_directive_members(state, header, depth, result);
        break;
    case ssk_template_instantiation:
        // The template's parameters stand for the arguments here.
        if (level.template_info != nullptr) {
            for (template_param_record* p = level.template_info->parameters; p != nullptr;
                 p = p->next) {
                // The parameter list is scanned by name header before the symbol lists, so a bound
                // parameter wins over a declaration at the same level. An unbound parameter is
                // passed over and may still be found by the searches below.
                if (p->symbol != nullptr && p->symbol->header == header &&
                    !(p->flags & tprf_unbound) && symbol_acceptable(state, p->symbol))
                    return p->symbol;
            }
        }
        result = lookup_inactive_symbols_at_level(state, header, depth);
        if (result == nullptr)
            result = lookup_active_symbols_at_level(state, header, depth);
        break;
    case ssk_class_reactivation:
        // Leaving the switch here also keeps the class search from becoming pending, so the bases
        // are skipped along with the members.
        if (state.options & (lo_accept_hidden | lo_no_class_levels))
            break;
        // A class that was incomplete when its scope was opened again has its members on the
        // active list; a complete one has them on the inactive list.
        result = (level.flags3 & ssf3_class_was_incomplete)
                     ? lookup_active_symbols_at_level(state, header, depth)
                     : lookup_inactive_symbols_at_level(state, header, depth);
        // Only the class's own list has been searched so far. `search_scope_chain` goes on to the
        // bases when the result is null; plain C has no bases to search.
        if (cplusplus()) {
            state.class_search_pending = TRUE;
            state.class_to_search = level.assoc_type;
        }
        break;
    case ssk_class:
        if (state.options & lo_no_class_levels)
            break;
        result = lookup_active_symbols_at_level(state, header, depth);
        if (cplusplus()) {
            state.class_search_pending = TRUE;
            state.class_to_search = level.assoc_type;
            state.class_being_defined_passed = TRUE;
        }
        break;
    case ssk_pragma:
        break;
    default:
        result = lookup_active_symbols_at_level(state, header, depth);
        break;
    }
    return result;
}

// A class of a template's definition with a base that depends on the
// template's parameters: a name the class does not hold may be a member of
// that base in each instance. The first such base, or null.
a_type* dependent_base_of(a_type* class_type) {
    // Outside a template's definition no placeholder is wanted, so the answer is null even for a
    // class that has such a base.
    if (!in_template_definition_context())
        return nullptr;
    a_type* klass = f_skip_typerefs(class_type);
    if (!is_class_kind_type(klass))
        return nullptr;
    a_class_type_supplement* extra = klass->variant.class_struct_union.extra_info;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next) {
        if (base->type != nullptr && type_tree_is_dependent(base->type))
            return f_skip_typerefs(base->type);
    }
    return nullptr;
}

// The first base of a class template's prototype that depends on the
// template's parameters, or null.
a_type* dependent_base_of_prototype(a_type* prototype) {
    // Unlike `dependent_base_of`, this does not ask whether a template's definition is being read,
    // since it is used while an instance is handled. The argument must be a class type with its
    // typerefs already skipped.
    a_class_type_supplement* extra = prototype->variant.class_struct_union.extra_info;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next) {
        if (base->type != nullptr && type_tree_is_dependent(base->type))
            return f_skip_typerefs(base->type);
    }
    return nullptr;
}

// A name that nothing declares, in a class of a template's definition with
// a dependent base: the placeholder member of the innermost such class.
a_symbol* dependent_base_member(identifier_locator* locator, unsigned options) {
    // This is the last resort of an unqualified lookup in C++. In `template<class T> struct D :
    // B<T>`, a name used in a member of D and declared nowhere may still come from `B<T>`, so it
    // becomes a placeholder member of `B<T>`.
    if (!in_template_definition_context())
        return nullptr;
    // The levels the name was looked up in, up to an instantiation's own.
    for (int depth = lookup_chain_depth; depth >= 0; depth = scope_stack[depth].lookup_parent) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind == ssk_template_instantiation && !(level.flags2 & ssf2_pass_through))
            break;
        if ((level.kind == ssk_class || level.kind == ssk_class_reactivation) &&
            level.assoc_type != nullptr) {
            // The placeholder belongs to the base: in the class's own scope
            // it would hide enclosing scopes' names from the class's members.
            if (a_type* base = dependent_base_of(level.assoc_type))
                return make_dependent_member_for_options(base, locator, options);
        }
    }
    return nullptr;
}

// TRUE when the member, found in a base of a class template instance, was
// not visible in the template's definition: neither the class template nor
// its bases that did not depend on its parameters declare the name.
a_boolean member_of_dependent_base(a_type* class_type, a_symbol* member,
                                   identifier_locator* locator) {
    a_type* klass = f_skip_typerefs(class_type);
    // The prototype and dependent classes are not instances, so the question does not arise for
    // them.
    if (!is_class_kind_type(klass) || (klass->byte_1 & ctb_template_prototype) ||
        (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return FALSE;
    a_symbol* class_symbol = klass->source_corresp.symbol;
    if (class_symbol == nullptr ||
        !(class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union))
        return FALSE;
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    // An explicit specialization has its own body, and the template's prototype says nothing about
    // the names visible there.
    if (supplement == nullptr || supplement->class_template == nullptr ||
        supplement->explicitly_specialized ||
        supplement->class_template->variant.template_info == nullptr)
        return FALSE;
    a_symbol* prototype = supplement->class_template->variant.template_info->prototype_class;
    if (prototype == nullptr)
        return FALSE;
    a_type* proto_type = prototype->variant.class_struct_union.type;
    // Without a dependent base, the definition could already see the members of the bases, so
    // there is nothing to hold back.
    if (dependent_base_of_prototype(proto_type) == nullptr)
        return FALSE;
    a_symbol* f = fundamental_symbol(member);
    // An injected class name is recognized by the type it names, any other symbol by its parent
    // class. A member that the instance itself holds is not a base's member and needs no check
    // against the prototype.
    a_boolean own = is_injected_class_name(f) ? f->variant.type.ptr == klass
                                              : (f->flags & sf_parent_is_class) &&
                                                    f_skip_typerefs(f->parent.class_type) == klass;
    if (own || locator->header == nullptr)
        return FALSE;
    // The prototype is asked through a lookup that makes no placeholders, so null really means
    // undeclared. For `template<class T> struct D : B<T>, A`, a name that `D<int>` finds in
    // `B<int>` gives TRUE, unless D or A declares it too.
    return lookup_name_in_class_type(proto_type, locator->header->text, locator->position) ==
           nullptr;
}

// The class members and base-class members of a class level.
a_symbol* search_pending_class(a_lookup_state& state, identifier_locator* locator) {
    // Lowered before the search, so that the same class is not searched again at the next level of
    // the walk.
    state.class_search_pending = FALSE;
    a_type* class_type = state.class_to_search;
    if (class_type == nullptr)
        internal_error("lookup_in_scope_chain: class level without class");
    a_symbol* projection = nullptr;
    // The return value says whether the name was found, and `projection` what can be used of it.
    // FALSE lets the walk go on outward.
    if (!find_projected_symbol(class_type, locator, state.options, FALSE, FALSE, FALSE, FALSE, TRUE,
                               nullptr, &projection, FALSE))
        return nullptr;
    if (projection == nullptr || !symbol_acceptable(state, projection)) {
        // The class has the name, but as nothing usable here. Going on would let an enclosing
        // scope's name take its place.
        state.stop = TRUE;
        return nullptr;
    }
    if (state.base_member_if_unbound == nullptr &&
        member_of_dependent_base(class_type, projection, locator)) {
        // The member is put aside and null returned, so enclosing scopes are asked first.
        // `lookup_in_scope_chain` falls back on it when they have nothing.
        state.base_member_if_unbound = projection;
        return nullptr;
    }
    return projection;
}

a_symbol* search_scope_chain(a_lookup_state& state, identifier_locator* locator, int start,
                             int stop_depth);

// The entry point for a whole lookup. The fallback is applied here and not inside
// `search_scope_chain`, because an instantiation splits its walk in two, and the member put aside
// must wait for both halves.
a_symbol* lookup_in_scope_chain(a_lookup_state& state, identifier_locator* locator, int start,
                                int stop_depth) {
    a_symbol* result = search_scope_chain(state, locator, start, stop_depth);
    return result != nullptr ? result : state.base_member_if_unbound;
}

a_symbol* search_scope_chain(a_lookup_state& state, identifier_locator* locator, int start,
                             int stop_depth) {
    symbol_header* header = locator->header;
    a_boolean first_level = TRUE;
    // The walk follows `lookup_parent` and not the next lower depth, since an instantiation's
    // enclosing scopes are not the levels that lie directly below it on the stack.
    for (int depth = start; depth >= 0 && !state.stop; depth = scope_stack[depth].lookup_parent) {
        // `stop_depth` itself is not searched. A value of -1 matches no level, so the walk then
        // runs to the end of the chain.
        if (depth == stop_depth)
            break;
        const a_scope_stack_entry& level = scope_stack[depth];
        // A level passed over here, or by the next test, does not use up `first_level`.
        // `lo_skip_first_level` thus applies to the first level that would really be searched.
        if (level.flags6 & ssf6_class_reactivation_mark)
            continue;
        if (level.kind == ssk_template_params && (state.options & lo_skip_template_params))
            continue;
        a_symbol* result = nullptr;
        if (first_level && (state.options & lo_skip_first_level)) {
            first_level = FALSE;
        } else {
            first_level = FALSE;
            // From here the rest of the chain belongs to the instantiation, which walks it by its
            // own rules; the result is returned even when it is null.
            if (level.kind == ssk_template_instantiation && !(level.flags2 & ssf2_pass_through))
                return lookup_in_instantiation_context(state, header, depth);
            result = search_level(state, header, depth);
        }
        if (result == nullptr && state.class_search_pending)
            result = search_pending_class(state, locator);
        if (result != nullptr)
            return result;
        // An outer class stopped the walk, but an inner class had already put a base member aside.
        // That member is nearer, so it becomes the result, and the stop is taken back.
        if (state.stop && state.base_member_if_unbound != nullptr) {
            state.stop = FALSE;
            return state.base_member_if_unbound;
        }
        // A search for a hidden symbol looks no further than the innermost namespace; blocks,
        // functions and classes on the way are passed through.
        if ((state.options & lo_accept_hidden) &&
            (level.kind == ssk_namespace || level.kind == ssk_namespace_extension))
            break;
        // A redeclaration concerns one scope, so the walk ends at the first namespace, function or
        // block, even when the name is not there. Template parameter and class levels do not end
        // it.
        if ((state.options & lo_redeclaration) &&
            (level.kind == ssk_namespace || level.kind == ssk_namespace_extension ||
             level.kind == ssk_function || level.kind == ssk_block))
            break;
    }
    return nullptr;
}

a_symbol* lookup_in_instantiation_context(a_lookup_state& state, symbol_header* header, int depth) {
    const a_scope_stack_entry& level = scope_stack[depth];
    // In a nested instantiation, names declared after the recorded point must stay out of view.
    // The limit is kept in the shared state, so it holds for this level and for both walks below.
    if (instantiation_scope_depth >= 0 &&
        (scope_stack[instantiation_scope_depth].flags4 & ssf4_nested_instantiation) &&
        !(state.options & (lo_accept_hidden | lo_redeclaration | lo_no_sequence_limit))) {
        state.limit_applies = TRUE;
        state.limit = curr_instantiation_scope_value();
    }
    a_symbol* result = search_level(state, header, depth);
    if (result != nullptr)
        return result;
    // The chain is walked in two parts: from the parent up to but not including the stop depth,
    // then from the stop depth to the end. With a stop depth of 4, the first walk ends on reaching
    // level 4 and the second begins with it.
    int stop = level.instantiation_stop_depth;
    result = search_scope_chain(state, state.locator, level.lookup_parent, stop);
    // A negative stop depth means the first walk has already covered the whole chain.
    if (result != nullptr || state.stop || stop < 0)
        return result;
    // For a redeclaration, the second part is walked only when it starts at or above the depth of
    // the current namespace; otherwise it would find a declaration outside that namespace.
    if (!(state.options & lo_redeclaration) || stop >= namespace_scope_depth)
        result = search_scope_chain(state, state.locator, stop, -1);
    return result;
}

// Pz676: a block-scope extern declaration of another block, declared again
// in the current scope.
a_symbol* use_out_of_scope_extern_declaration(a_lookup_state& state, identifier_locator* locator) {
    // With several translation units the symbols of earlier ones can be on the same list, and the
    // scan ends at the first of them.
    a_boolean stop_at_earlier_unit = parsing_newest_of_several_trans_units();
    for (a_symbol* s = locator->header->other_symbols; s != nullptr; s = s->next) {
        if (stop_at_earlier_unit && is_extern_symbol_of_earlier_unit(s))
            break;
        // The declarations of other translation units are not in view.
        if ((s->kind != sk_extern_routine && s->kind != sk_extern_variable) ||
            s->scope_number != file_scope_number)
            continue;
        // The list entry is just a record of the external name. The declaration itself is reached
        // through the entity, and it is that symbol which must pass the filters.
        an_extern_symbol_record* info = s->variant.extern_info;
        if (info == nullptr || info->entity == nullptr)
            continue;
        auto* entity = static_cast<a_source_corresp*>(info->entity);
        a_symbol* declared = entity->symbol;
        if (declared == nullptr || !symbol_acceptable(state, declared))
            continue;
        // In C, one function may contain `extern int n;` and a later one use `n` without declaring
        // it. The use is accepted with a warning, and a new declaration is made for the current
        // scope.
        diag_at_sym(es_warning, 676, &locator->position, declared);
        return redeclare_out_of_scope_extern(s, locator);
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Unqualified lookup

a_symbol* lookup_identifier_with_options(identifier_locator* locator, unsigned options) {
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    // A symbol held by the locator is returned without regard to `options`. A caller that wants to
    // look again with other options has to clear it first, as `curr_tag_symbol` does before its
    // second try.
    if (locator->symbol != nullptr)
        return fundamental_symbol(locator->symbol);
    symbol_header* header = locator->header;
    if (header == nullptr)
        return nullptr;
    a_lookup_state state = make_lookup_state(locator, options);
    a_symbol* result = nullptr;
    a_boolean walk = FALSE;
    if (curr_scope_depth >= 0) {
        const a_scope_stack_entry& top = scope_stack[curr_scope_depth];
        walk = (top.flags & ssf_template_or_pragma) || (options & lo_redeclaration) ||
               (cplusplus() &&
                (options & (lo_skip_first_level | lo_no_class_levels | lo_accept_hidden))) ||
               ((top.flags5 & ssf5_walk_scope_stack) && header->inactive != nullptr) ||
               locator->qualifier.namespace_entry != nullptr;
    }
    if (walk)
        result = lookup_in_scope_chain(state, locator, lookup_chain_depth, -1);
    else
        result = fast_path_lookup(state, header);
    // Plain C outside strict mode gets one more chance through the extern declarations of other
    // blocks. Lookups for redeclarations, hidden symbols or names other than fields do not ask for
    // it.
    if (result == nullptr && !state.stop && !cplusplus() &&
        !(options & (lo_accept_hidden | lo_redeclaration | lo_skip_fields)) && !strict_mode)
        result = use_out_of_scope_extern_declaration(state, locator);
    // The placeholder is made only after the ordinary lookup has failed without a stop, so a real
    // declaration is preferred to it.
    if (result == nullptr && !state.stop && cplusplus() &&
        !(options & (lo_accept_hidden | lo_redeclaration | lo_class_member_search)))
        result = dependent_base_member(locator, options);
    if (result == nullptr)
        return nullptr;
    // The locator keeps the symbol as found, perhaps a projection, while the caller gets the
    // entity behind it. An ambiguity mark is on the projection, so a caller must look for it in
    // `locator->symbol` and not in the returned symbol.
    locator->symbol = result;
    return fundamental_symbol(result);
}

// ---------------------------------------------------------------------------
// Declaration-level lookup

a_symbol* curr_scope_id_lookup(identifier_locator* locator, unsigned options) {
    // Any option outside these three would be ignored by the search below, so it is refused
    // outright.
    if (options & ~(lo_tag | lo_accept_projections | lo_curr_scope_reserved))
        assertion_failed(__FILE__, __LINE__, "curr_scope_id_lookup:", "invalid_option");
    if (decl_scope_depth < 0 || locator->header == nullptr)
        return nullptr;
    a_name_space_kind wanted = !cplusplus() && (options & lo_tag) ? nsk_tag : nsk_ordinary;
    const a_scope_stack_entry& level = scope_stack[decl_scope_depth];
    // Symbols are judged as they stand, without following projections. A projection needs
    // `lo_accept_projections`, and with `lo_tag` it does not fit even then, since it is not itself
    // a tag.
    auto fits = [&](a_symbol* s) {
        if (symbol_name_space_kind[s->kind] != wanted &&
            !(s->kind == sk_projection && (options & lo_accept_projections)))
            return FALSE;
        if (s->kind == sk_projection && !(options & lo_accept_projections))
            return FALSE;
        if ((options & lo_tag) && !is_tag_or_injected(s))
            return FALSE;
        return TRUE;
    };
    // A symbol the locator already holds is the answer. One from the wrong name space means the
    // caller mixed up tag and ordinary lookups, which is an internal error.
    if (locator->symbol != nullptr) {
        a_symbol* held = locator->symbol;
        if (symbol_name_space_kind[held->kind] != wanted && held->kind != sk_projection)
            internal_error("curr_scope_id_lookup: held symbol in the wrong name space");
        return held;
    }
    for (a_symbol* s = locator->header->active; s != nullptr; s = s->next) {
        if (s->scope_number == level.number && fits(s)) {
            locator->symbol = s;
            return s;
        }
    }
    // At these two kinds of level, declarations of the same scope can also be on the inactive
    // list.
    if (level.kind == ssk_file || level.kind == ssk_namespace_extension) {
        a_symbol* tag = nullptr;
        for (a_symbol* s = locator->header->inactive; s != nullptr; s = s->next) {
            if (s->scope_number != level.number || !fits(s))
                continue;
            // A name that is not a tag is returned at once, while a tag is remembered and used if
            // the rest of the list has nothing else. A function `stat` is thus preferred to
            // `struct stat`, whatever their order.
            if (!is_tag_or_injected(s)) {
                locator->symbol = s;
                return s;
            }
            if (tag == nullptr)
                tag = s;
        }
        if (tag != nullptr) {
            locator->symbol = tag;
            return tag;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Tags

a_symbol* curr_tag_symbol(identifier_locator* locator, a_symbol_kind tag_kind,
                          a_boolean declaring) {
    // Noted before the lookup, because it decides below whether a rejected symbol is cleared from
    // the locator: an unqualified name must not keep it.
    a_boolean qualified = locator->qualifier.namespace_entry != nullptr;
    a_symbol* result =
        lookup_identifier_with_options(locator, declaring ? lo_redeclaration | lo_tag : lo_tag);
    if (result != nullptr) {
        // A class template is not a tag by itself. The type that `ccsict` gives for it supplies
        // the tag; without one there is no result.
        if (result->kind == sk_class_template) {
            a_type* instance = ccsict(result);
            if (instance != nullptr) {
                result = instance->source_corresp.symbol;
            } else {
                result = nullptr;
                if (!qualified)
                    locator->symbol = nullptr;
            }
        } else if (declaring && locator->symbol != nullptr &&
                   locator->symbol->kind == sk_namespace_projection) {
            // A tag that is seen just through a using-directive is not a declaration of this
            // scope, so declaring the name makes a new tag and does not redeclare the nominated
            // one.
            result = nullptr;
            if (!qualified)
                locator->symbol = nullptr;
        }
    }
    // A mere use of a tag gets a second try that also accepts hidden symbols. The locator is
    // cleared first, since otherwise the second call would return the held symbol without
    // searching.
    if (result == nullptr && !declaring) {
        locator->symbol = nullptr;
        result = lookup_identifier_with_options(locator, lo_accept_hidden | lo_tag);
        if (result != nullptr && result->kind == sk_class_template)
            return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    // The conflict was recorded on the projection during the lookup and is reported here, before
    // the arbitrary first candidate can be taken for the tag.
    if (locator->symbol != nullptr && (locator->symbol->lookup_flags & slf_ambiguous)) {
        check_locator_symbol_ambiguity(locator, FALSE);
        return nullptr;
    }
    // A template parameter after a tag keyword gets a diagnostic of discretionary severity.
    // Processing goes on only when that came out below an error and no error was counted before;
    // otherwise the locator is marked erroneous, and later lookups of it return null.
    if (result->kind == sk_type && (result->flags & sf_template_parameter)) {
        int severity =
            diag_at_str(es_discretionary_error, 794, &locator->position, locator->header->text);
        if (severity >= es_error || front_end_error_count > 0) {
            locator->state_flags |= ilsf_erroneous;
            return nullptr;
        }
        a_type* type = type_of_sk_type(result);
        // The parameter already stands for a real type. If that type is a union and `tag_kind` is
        // `sk_union`, its symbol is the answer; with `sk_class_or_struct` instead, error 555 names
        // the keyword "class" and the type.
        if (type != nullptr && type->kind != tk_template_param) {
            a_symbol* class_symbol = type->source_corresp.symbol;
            if (class_symbol != nullptr && class_symbol->kind == tag_kind)
                return class_symbol;
            static const char* const keywords[] = {"class", "union", "enum"};
            const char* keyword = tag_kind == sk_union  ? keywords[1]
                                  : tag_kind == sk_enum ? keywords[2]
                                                        : keywords[0];
            error_at_str_type(555, &locator->position, keyword, type);
            locator->state_flags |= ilsf_erroneous;
            return nullptr;
        }
        return result;
    }
    // A typedef cannot follow a tag keyword, so `struct S` with S a typedef is an error. GNU C++
    // mode lets it pass when the typedef is a class member naming a class and the tag is being
    // used, not declared; the class behind it is then returned.
    if (result->kind == sk_type && !is_injected_class_name(result)) {
        a_type* type = type_of_sk_type(result);
        a_boolean gnu_member_class =
            gnu_cplusplus_mode && !declaring && (result->flags & sf_parent_is_class) &&
            type != nullptr &&
            (type->kind == tk_class || type->kind == tk_struct || type->kind == tk_union);
        if (!gnu_member_class) {
            diag_at_str(es_error, 1201, &locator->position, locator->header->text);
            locator->state_flags |= ilsf_erroneous;
            return nullptr;
        }
        return type->source_corresp.symbol;
    }
    // With a `struct X` in an outer scope, `union X` does not mean that struct, so nothing is
    // returned. In the current declaration scope the mismatched symbol is returned, and the caller
    // can see the clash from its kind.
    if (is_class_tag(result) && result->kind != tag_kind &&
        (decl_scope_depth < 0 || result->scope_number != scope_stack[decl_scope_depth].number))
        return nullptr;
    if (cplusplus() && locator->symbol != nullptr &&
        (locator->symbol->kind == sk_projection || (locator->symbol->lookup_flags & slf_ambiguous)))
        check_locator_symbol_ambiguity(locator, FALSE);
    return result;
}

// ---------------------------------------------------------------------------
// Namespaces

namespace {

// The members of the namespace (its scope number given) on a list; a tag
// lookup prefers tags, any other lookup non-tags.
a_symbol* namespace_member_on_list(const a_lookup_state& state, a_symbol* list, a_namespace* ns,
                                   int32_t number) {
    // Holds the first acceptable entry of the less wanted sort, a non-tag in a tag lookup and a
    // tag in any other, and is returned when the list has nothing better.
    a_symbol* fallback = nullptr;
    a_boolean tag_lookup = (state.options & lo_tag) != 0;
    for (a_symbol* s = list; s != nullptr; s = s->next) {
        if (s->scope_number != number)
            continue;
        // The file scope is searched with a null `ns`, and then the scope number alone decides.
        if (ns != nullptr && namespace_of_member(s) != ns)
            continue;
        if (s->flags & sf_parent_is_class)
            continue;
        if (!symbol_acceptable(state, s))
            continue;
        a_symbol* f = fundamental_symbol(s);
        a_boolean tag = tag_lookup ? is_class_tag(f) : !is_tag_or_injected(f);
        if (tag) {
            // In GNU C++ mode the first function met is held back if nothing else is held yet, so
            // a later entry of the preferred sort can be chosen over it.
            if (gnu_cplusplus_mode && !tag_lookup && is_function_symbol(f) && fallback == nullptr) {
                fallback = s;
                continue;
            }
            return s;
        }
        if (fallback == nullptr)
            fallback = s;
    }
    return fallback;
}

a_symbol* lookup_namespace_members_with_state(a_lookup_state& state, a_namespace* ns,
                                              int32_t number);

a_symbol* lookup_in_nominated_namespaces(a_lookup_state& state, a_scope* scope,
                                         a_symbol* candidate) {
    if (scope == nullptr)
        return candidate;
    // Looks through the using-directives recorded for the scope and merges what the nominated
    // namespaces hold into the candidate, by the same rules as the unqualified lookup.
    for (a_using_declaration* d = scope->using_declarations; d != nullptr; d = d->next) {
        if (d->entity_kind != iek_namespace || !(d->flags & udf_namespace_level))
            continue;
        // Once there is a candidate, just the directives marked `udf_transitive` are still
        // followed. A namespace's own member thus hides the members of an ordinarily nominated
        // one.
        if (candidate != nullptr && !(d->flags & udf_transitive))
            continue;
        a_namespace* nominated = using_directive_namespace(d);
        a_namespace_symbol_supplement* info = info_of_namespace(nominated);
        // Namespaces may nominate each other. With A nominating B and B nominating A, a lookup in
        // A marks A and goes into B; B's directive back to A is skipped by this mark, and the
        // recursion ends.
        if (info == nullptr || (info->flags & nsf_being_searched) ||
            nominated->variant.scope == nullptr)
            continue;
        info->flags |= nsf_being_searched;
        a_symbol* found =
            lookup_namespace_members_with_state(state, nominated, nominated->variant.scope->number);
        info->flags &= uint8_t(~nsf_being_searched);
        if (found == nullptr)
            continue;
        // The first hit is taken as it is. A projection is made when a second one has to be
        // merged, so a unique member needs no extra symbol.
        if (candidate == nullptr) {
            candidate = found;
            continue;
        }
        // A plain symbol cannot hold a merge result, so it is wrapped: the new projection is
        // emptied and the old candidate goes in first, before the new one joins.
        if (candidate->kind != sk_namespace_projection ||
            !(candidate->lookup_flags & slf_lookup_result_projection)) {
            a_symbol* own = candidate;
            candidate =
                make_lookup_result_projection(own, state.locator, TRUE, nominated, state.options);
            candidate->variant.namespace_projection = nullptr;
            candidate = merge_lookup_candidates(state, candidate, own, TRUE, nominated);
        }
        candidate = merge_lookup_candidates(state, candidate, found, TRUE, nominated);
    }
    return candidate;
}

a_symbol* lookup_namespace_members_with_state(a_lookup_state& state, a_namespace* ns,
                                              int32_t number) {
    symbol_header* header = state.locator->header;
    // These options lift the sequence limit for the namespace's own lists. It is restored before
    // the nominated namespaces are searched, and the nested call lifts it again for itself.
    a_boolean saved_limit = state.limit_applies;
    if (state.options & (lo_no_sequence_limit | lo_redeclaration | lo_accept_hidden))
        state.limit_applies = FALSE;
    // The inactive list is searched first; a hit on the active list, where the members of a
    // namespace still open may be, is used when the first search gave nothing.
    a_symbol* result = namespace_member_on_list(state, header->inactive, ns, number);
    if (result == nullptr || (gnu_cplusplus_mode && is_function_symbol(fundamental_symbol(result))))
        if (a_symbol* open = namespace_member_on_list(state, header->active, ns, number))
            if (result == nullptr)
                result = open;
    state.limit_applies = saved_limit;
    if (!(state.options & (lo_redeclaration | lo_accept_hidden | lo_no_nominated_namespaces))) {
        a_scope* scope = ns != nullptr ? ns->variant.scope : curr_file_scope();
        a_namespace_symbol_supplement* info = info_of_namespace(ns);
        // The namespace marks itself during its own search of nominated namespaces, so a directive
        // that leads back here is skipped.
        if (info != nullptr)
            info->flags |= nsf_being_searched;
        result = lookup_in_nominated_namespaces(state, scope, result);
        if (info != nullptr)
            info->flags &= uint8_t(~nsf_being_searched);
    }
    return result;
}

// The limit is set here whatever the options say; `lookup_namespace_members_with_state` is the
// place that lifts it for those that ask.
a_lookup_state qualified_state(identifier_locator* locator, unsigned options) {
    a_lookup_state state = make_lookup_state(locator, options);
    if (instantiation_scope_depth >= 0 &&
        (scope_stack[instantiation_scope_depth].flags4 & ssf4_nested_instantiation)) {
        state.limit_applies = TRUE;
        state.limit = curr_instantiation_scope_value();
    }
    return state;
}

} // namespace

a_symbol* lookup_in_namespace(identifier_locator* locator, a_namespace* ns, unsigned options) {
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    if (locator->symbol != nullptr)
        return fundamental_symbol(locator->symbol);
    if (locator->header == nullptr)
        return nullptr;
    // A null namespace means the global one. An alias is resolved first, because members are
    // compared by the namespace they really belong to.
    ns = ns != nullptr ? f_skip_namespace_aliases(ns) : nullptr;
    a_lookup_state state = qualified_state(locator, options);
    int32_t number = ns != nullptr && ns->variant.scope != nullptr ? ns->variant.scope->number
                                                                   : file_scope_number;
    a_symbol* result = lookup_namespace_members_with_state(state, ns, number);
    if (result == nullptr)
        return nullptr;
    locator->symbol = result;
    return fundamental_symbol(result);
}

// A namespace scope is passed on to `lookup_in_namespace`. The file scope is searched here by its
// own number, which may differ from `file_scope_number` when the scope belongs to another unit.
a_symbol* lookup_in_scope(a_scope* scope, identifier_locator* locator, unsigned options) {
    if (scope == nullptr)
        return nullptr;
    if (scope->kind == sck_namespace)
        return lookup_in_namespace(locator, scope->assoc.namespace_entry, options);
    if (scope->kind != sck_file)
        internal_error("lookup_in_scope: bad scope kind");
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    if (locator->symbol != nullptr)
        return fundamental_symbol(locator->symbol);
    a_lookup_state state = qualified_state(locator, options);
    a_symbol* result = lookup_namespace_members_with_state(state, nullptr, scope->number);
    if (result == nullptr)
        return nullptr;
    locator->symbol = result;
    return fundamental_symbol(result);
}

// ---------------------------------------------------------------------------
// Classes

a_symbol* lookup_member_in_class(identifier_locator* locator, a_type* class_type, unsigned options,
                                 unsigned* out_flags, void** out_record) {
    if (out_flags != nullptr)
        *out_flags = 0;
    if (out_record != nullptr)
        *out_record = nullptr;
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    a_type* klass = f_skip_typerefs(class_type);
    // A template parameter has no members of its own. Its proxy class takes the place, so that
    // `T::x` is handled like a member of a dependent class.
    if (klass->kind == tk_template_param)
        klass = proxy_class_for_template_param(klass);
    // A class template's prototype holds the template's own members.
    a_boolean dependent =
        (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent) != 0 &&
        !(klass->byte_1 & ctb_template_prototype);
    a_lookup_state state = make_lookup_state(locator, options);
    // Plain C keeps the members of a struct or union in a name space of
    // their own.
    if (!cplusplus() && !(options & lo_tag))
        state.name_space = symbol_name_space_kind[sk_field];
    // Unlike the namespace lookups, this one checks a held symbol before reusing it: it must be an
    // acceptable member of this very class, or the injected class name reached through this class
    // as the qualifier.
    if (locator->symbol != nullptr) {
        a_symbol* held = locator->symbol;
        a_symbol* f = fundamental_symbol(held);
        if ((f->flags & sf_parent_is_class) && f->parent.class_type == klass &&
            symbol_acceptable(state, held))
            return f;
        if (is_injected_class_name(f) && (locator->state_flags & ilsf_qualifier_is_class) &&
            locator->qualifier.class_type == klass)
            return f;
        // Another lookup's result (a name after "template" in a member
        // access of an instance, say): look the name up in the class.
        locator->symbol = nullptr;
    }
    a_symbol* class_symbol = klass->source_corresp.symbol;
    a_class_symbol_supplement* supplement =
        class_symbol != nullptr &&
                (class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union)
            ? class_symbol->variant.class_struct_union.extra_info
            : nullptr;
    // For `operator=`, the copy assignment recorded for the class is returned directly, without a
    // search of the lists.
    if (cplusplus() && supplement != nullptr && (locator->name_flags & ilnf_operator_function) &&
        locator->operator_info.operator_kind == opname_assign_kind && supplement->copy_assignment) {
        locator->symbol = supplement->copy_assignment;
        return fundamental_symbol(locator->symbol);
    }
    // A value of -1 means the class has no symbol data. It must not be searched for, so the list
    // scans below are left out.
    int32_t number = supplement != nullptr ? supplement->scope_number : -1;
    a_symbol* result = nullptr;
    if (number != -1) {
        a_symbol* tag = nullptr;
        for (a_symbol* s = locator->header->inactive; s != nullptr; s = s->next) {
            if (s->scope_number != number || !symbol_acceptable(state, s))
                continue;
            a_symbol* f = fundamental_symbol(s);
            a_boolean wanted_tag = (options & lo_tag) != 0;
            // Names of the wanted sort win and the first other one is kept as a fallback. A member
            // function `f` is thus found before a member struct `f`, unless a tag is wanted.
            if (is_tag_or_injected(f) != wanted_tag) {
                if (tag == nullptr)
                    tag = s;
                continue;
            }
            result = s;
            break;
        }
        if (result == nullptr)
            result = tag;
    }
    // For a dependent class these searches are skipped, and the placeholder is made below.
    // `lo_class_member_search` turns most of them on again, for a caller that wants no
    // placeholder.
    if (result == nullptr && (!dependent || (options & lo_class_member_search))) {
        // While the class is still open, its members are on the active list and the scan above
        // does not see them.
        if (cplusplus() && number != -1)
            result = first_acceptable(state, locator->header->active, number, FALSE);
        // The class's own name inside the class. The header test is a cheap way to skip the scan
        // for other names; the type test tells this class from others of the same name.
        if (result == nullptr && class_symbol != nullptr &&
            locator->header == class_symbol->header) {
            for (a_symbol* s = locator->header->active; s != nullptr; s = s->next) {
                if (is_injected_class_name(s) && s->variant.type.ptr == klass) {
                    result = s;
                    break;
                }
            }
        }
        // A constructor is found through the record of the class when the header matches, in case
        // neither list gave it.
        if (result == nullptr && supplement != nullptr && supplement->constructor != nullptr &&
            supplement->constructor->header == locator->header)
            result = supplement->constructor;
        if (result == nullptr && !dependent) {
            // The projection joins the class's level while the class scope is
            // open, and its inactive members otherwise.
            a_boolean enter = number != -1 && depth_of_scope_number(number) >= 0;
            a_symbol* projection = nullptr;
            if (find_projected_symbol(klass, locator, options, FALSE, FALSE, FALSE, FALSE, enter,
                                      nullptr, &projection, FALSE) &&
                projection != nullptr && symbol_acceptable(state, projection))
                result = projection;
        }
        // "operator int" may name a conversion function template that
        // yields int.
        if (result == nullptr && !dependent && cplusplus() &&
            (locator->name_flags & ilnf_conversion_function))
            result = conversion_template_named_by_type(klass,
                                                       locator->operator_info.conversion_type);
    }
    // A dependent class's members, and those of a dependent base, are
    // placeholders.
    if (result == nullptr && !(options & lo_class_member_search)) {
        if (dependent)
            result = make_dependent_member_for_options(klass, locator, options);
        else if (a_type* base = dependent_base_of(klass))
            result = make_dependent_member_for_options(base, locator, options);
    }
    if (result == nullptr)
        return nullptr;
    // As with the other lookups, the symbol as found stays in the locator and the entity behind it
    // is returned.
    locator->symbol = result;
    return fundamental_symbol(result);
}

// Uses a locator of its own, so the caller's is left untouched. `lo_class_member_search` keeps
// placeholders from being made, which lets `member_of_dependent_base` read a null result as "not
// declared". The name must end in a null character, since its length is measured here.
a_symbol* lookup_name_in_class_type(a_type* class_type, const char* name,
                                    a_source_position position) {
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    locator.position = position;
    locator.qualifier.class_type = class_type;
    locator.state_flags |= ilsf_qualifier_is_class;
    return lookup_member_in_class(&locator, class_type, lo_class_member_search, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Operator and allocation functions

namespace {

inline constexpr int opname_new_kind = 1;
inline constexpr int opname_new_array_kind = 3;

// Searches the class and its bases under the operator's name. The memory attribute is part of how
// that name is built, so it must match the declaration's. No placeholder is made for a dependent
// class.
a_symbol* member_operator(int operator_kind, int memory_attribute, a_type* class_type) {
    identifier_locator locator = null_locator;
    make_operator_name_locator(operator_kind, memory_attribute, &locator, curr_token_pos);
    locator.qualifier.class_type = class_type;
    locator.state_flags |= ilsf_qualifier_is_class;
    return lookup_member_in_class(&locator, class_type, lo_class_member_search, nullptr, nullptr);
}

// Returns the first file-scope function under the operator's name as it stands on the list, so the
// result may be a projection; an overload set comes back as one symbol.
a_symbol* global_operator(int operator_kind, int memory_attribute) {
    identifier_locator locator = null_locator;
    make_operator_name_locator(operator_kind, memory_attribute, &locator, curr_token_pos);
    // During wrap-up, the file-scope symbols are read from the inactive list, as in
    // `search_level`.
    a_boolean wrap_up = curr_scope_depth >= 0 && (scope_stack[0].flags5 & ssf5_wrap_up_file_scope);
    for (a_symbol* s = wrap_up ? locator.header->inactive : locator.header->active; s != nullptr;
         s = s->next) {
        if (s->scope_number != file_scope_number || (s->flags & sf_parent_is_class))
            continue;
        if (is_function_symbol(fundamental_symbol(s)))
            return s;
    }
    return nullptr;
}

} // namespace

a_symbol* lookup_member_operator_function(int operator_kind, a_type* class_type) {
    // Operators new and new[] are looked up with a memory attribute that the caller gives. This
    // entry supplies the default one, so those two kinds are refused and not silently looked up
    // under the wrong name.
    if (operator_kind == opname_new_kind || operator_kind == opname_new_array_kind)
        internal_error("lookup_member_operator_function: use the allocation function lookup");
    return member_operator(operator_kind, vyr_default_pointer_memory_attribute(), class_type);
}

a_symbol* lookup_global_operator_function(int operator_kind) {
    if (operator_kind == opname_new_kind || operator_kind == opname_new_array_kind)
        internal_error("lookup_global_operator_function: use the allocation function lookup");
    return global_operator(operator_kind, vyr_default_pointer_memory_attribute());
}

a_symbol* lookup_member_allocation_function(int operator_kind, a_type* class_type,
                                            int memory_attribute) {
    // The counterpart of the check in `lookup_member_operator_function`: between them, the two
    // entries divide the operator kinds without overlap.
    if (operator_kind != opname_new_kind && operator_kind != opname_new_array_kind)
        internal_error("lookup_member_allocation_function: not an allocation function");
    return member_operator(operator_kind, memory_attribute, class_type);
}

a_symbol* lookup_global_allocation_function(int operator_kind, int memory_attribute) {
    if (operator_kind != opname_new_kind && operator_kind != opname_new_array_kind)
        internal_error("lookup_global_allocation_function: not an allocation function");
    return global_operator(operator_kind, memory_attribute);
}

// ---------------------------------------------------------------------------
// Argument-dependent lookup of operators

namespace {

// List nodes given back by `free_type_list`, kept for `append_type_node` to use again, since
// operator lookups build and drop such lists often.
a_type_list_node* free_type_list_nodes = nullptr;

a_boolean type_list_holds(a_type_list_node* list, a_type* type) {
    for (; list != nullptr; list = list->next) {
        if (list->type == type)
            return TRUE;
    }
    return FALSE;
}

// Appends at the end and returns the head, which changes when the list was empty, so a caller must
// store the result. The order of the list is the order in which types were found.
a_type_list_node* append_type_node(a_type_list_node* list, a_type* type) {
    a_type_list_node* node = free_type_list_nodes;
    if (node != nullptr)
        free_type_list_nodes = node->next;
    else
        node = static_cast<a_type_list_node*>(alloc_in_region(0, sizeof *node));
    node->type = type;
    node->next = nullptr;
    if (list == nullptr)
        return node;
    a_type_list_node* last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = node;
    return list;
}

void free_type_list(a_type_list_node* list) {
    while (list != nullptr) {
        // The link has to be saved first, because the next step overwrites it with the free list.
        // After this call the nodes may be handed out again, so the caller must drop its pointer.
        a_type_list_node* next = list->next;
        list->next = free_type_list_nodes;
        free_type_list_nodes = list;
        list = next;
    }
}

// Peels typerefs, pointers and arrays in any mixture until none is left: an array of pointers to S
// gives S, and so does a typedef of `S**`.
a_type* strip_to_class_candidate(a_type* type) {
    for (;;) {
        type = f_skip_typerefs(type);
        if (type->kind == tk_pointer)
            type = type->variant.pointer.type;
        else if (type->kind == tk_array)
            type = type->variant.array.element_type;
        else
            return type;
    }
}

// The classes and namespaces that an operator's operands bring in. Both lists are built for one
// lookup and given back at its end by `lookup_operator_in_associated_scopes`.
struct an_associated_set {
    a_type_list_node* classes;
    a_using_directive_node* namespaces;
    // The global namespace is represented by null elsewhere and so cannot be a list entry; this
    // flag stands for it.
    a_boolean global_namespace;
};

void add_associated_namespace(an_associated_set& set, a_namespace* ns) {
    if (ns == nullptr) {
        set.global_namespace = TRUE;
        return;
    }
    // Aliases are resolved before the comparison, so a namespace reached under two names is
    // searched once.
    ns = f_skip_namespace_aliases(ns);
    for (a_using_directive_node* n = set.namespaces; n != nullptr; n = n->next) {
        if (n->ns == ns)
            return;
    }
    a_using_directive_node* node = alloc_using_directive_node();
    node->ns = ns;
    node->next = set.namespaces;
    set.namespaces = node;
}

void add_associated_class(an_associated_set& set, a_type* klass) {
    // Besides avoiding duplicates, this ends the recursion when a class is reached again through
    // its bases or template arguments.
    if (type_list_holds(set.classes, klass))
        return;
    // A template class that has not been instantiated yet has no known bases or friends, so it is
    // completed before they are read.
    if (is_incomplete_type(klass))
        f_instantiate_template_class(klass);
    set.classes = append_type_node(set.classes, klass);
    // The enclosing classes and the innermost enclosing namespace.
    a_type* outer = klass;
    // Climbs to the outermost class. For `N::A::B::C`, the classes C, B and A are added in that
    // order, and the namespace N is then taken from A.
    while (outer->source_corresp.flags2 & scf2_class_member) {
        outer = outer->source_corresp.parent.class_type;
        if (!type_list_holds(set.classes, outer))
            set.classes = append_type_node(set.classes, outer);
    }
    // A class local to a function has no namespace as its parent to add.
    if (!(outer->source_corresp.flags1 & scf1_local))
        add_associated_namespace(set, outer->source_corresp.parent.namespace_entry);
    a_class_type_supplement* extra = klass->variant.class_struct_union.extra_info;
    if (extra != nullptr) {
        for (a_base_class* base = extra->base_classes; base != nullptr; base = base->next)
            add_associated_class(set, f_skip_typerefs(base->type));
    }
    // Template arguments that are themselves templates bring in the class or namespace they are
    // declared in. Type arguments have already been gathered by `collect_associated_classes`.
    for (a_template_arg* arg = template_args_of_class(klass); arg != nullptr; arg = arg->next) {
        if (arg->kind == tak_template && arg->variant.templ != nullptr) {
            const a_source_corresp& c = arg->variant.templ->source_corresp;
            if (c.flags2 & scf2_class_member)
                add_associated_class(set, c.parent.class_type);
            else
                add_associated_namespace(set, c.parent.namespace_entry);
        }
    }
}

void add_associated_type(an_associated_set& set, a_type* type) {
    a_type* t = strip_to_class_candidate(type);
    if (is_class_type(t)) {
        // An enumeration is an integer type with a flag. Its class or namespace counts, while a
        // local enumeration, like a plain integer, adds nothing.
        add_associated_class(set, t);
    } else if (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum)) {
        const a_source_corresp& c = t->source_corresp;
        if (c.flags2 & scf2_class_member)
            add_associated_class(set, c.parent.class_type);
        else if (!(c.flags1 & scf1_local))
            add_associated_namespace(set, c.parent.namespace_entry);
    }
}

a_lookup_candidate* add_candidate(a_lookup_candidate* list, a_symbol* symbol, uint8_t flags) {
    // A function found twice keeps the flags of its first entry. Friends are added with flag 1 and
    // others with 0, so the order of the calls decides which flag stays.
    for (a_lookup_candidate* c = list; c != nullptr; c = c->next) {
        if (c->symbol == symbol)
            return list;
    }
    auto* node = static_cast<a_lookup_candidate*>(alloc_in_region(0, sizeof(a_lookup_candidate)));
    node->symbol = symbol;
    node->flags = flags;
    node->next = nullptr;
    if (list == nullptr)
        return node;
    a_lookup_candidate* last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = node;
    return list;
}

} // namespace

// Gathers the types an operand type is made of. The list is both the result and the record of
// types already visited, which ends the recursion on repeated types. For a pointer to `V<S>` it
// adds `V<S>` and then S. Types that are not classes are added too; `add_associated_type` later
// ignores those that bring nothing.
a_type_list_node* collect_associated_classes(a_type* type, a_type_list_node* list) {
    a_type* t = strip_to_class_candidate(type);
    if (type_list_holds(list, t))
        return list;
    list = append_type_node(list, t);
    switch (t->kind) {
    case tk_routine: {
        for (a_param_type* p = t->variant.routine.extra_info->param_type_list; p != nullptr;
             p = p->next)
            list = collect_associated_classes(p->type, list);
        list = collect_associated_classes(t->variant.routine.return_type, list);
        break;
    }
    case tk_class:
    case tk_struct:
    case tk_union:
        for (a_template_arg* arg = template_args_of_class(t); arg != nullptr; arg = arg->next) {
            if (arg->kind == tak_type && arg->variant.type != nullptr)
                list = collect_associated_classes(arg->variant.type, list);
        }
        break;
    case tk_ptr_to_member:
        list = collect_associated_classes(t->variant.ptr_to_member.class_type, list);
        list = collect_associated_classes(t->variant.ptr_to_member.type, list);
        break;
    default:
        break;
    }
    return list;
}

a_lookup_candidate* lookup_operator_in_associated_scopes(a_symbol* first_candidate,
                                                         identifier_locator* locator,
                                                         a_type_list_node* operand_types) {
    an_associated_set set{};
    for (a_type_list_node* n = operand_types; n != nullptr; n = n->next) {
        // The list is begun afresh for each operand and freed after use; what must last has been
        // copied into `set`.
        a_type_list_node* types = collect_associated_classes(n->type, nullptr);
        for (a_type_list_node* t = types; t != nullptr; t = t->next)
            add_associated_type(set, t->type);
        free_type_list(types);
    }
    // Namespaces bring the namespaces of their own recorded lists.
    for (a_using_directive_node* n = set.namespaces; n != nullptr; n = n->next) {
        // Namespaces added by this loop go in at the front, behind the walk's current position, so
        // the loop extends the namespaces that the operand types brought in and does not expand
        // its own additions.
        a_scope* scope = n->ns->variant.scope;
        if (scope == nullptr)
            continue;
        for (a_using_declaration* d = scope->using_declarations; d != nullptr; d = d->next) {
            if (d->entity_kind == iek_namespace && (d->flags & udf_namespace_level))
                add_associated_namespace(set, using_directive_namespace(d));
        }
    }
    a_lookup_candidate* candidates = nullptr;
    if (first_candidate != nullptr)
        candidates = add_candidate(candidates, first_candidate, 0);
    for (a_type_list_node* c = set.classes; c != nullptr; c = c->next) {
        // The cursor remembers the place between calls, and must start as null for each class.
        a_list_pair* cursor = nullptr;
        for (a_symbol* f = friend_functions_named(c->type, locator->header, &cursor); f != nullptr;
             f = friend_functions_named(c->type, locator->header, &cursor))
            candidates = add_candidate(candidates, f, 1);
    }
    auto namespace_candidate = [&](a_namespace* ns) {
        // Each namespace needs a fresh locator: a symbol stored by one lookup would be returned by
        // the next one without a search. The copy takes over just what identifies the name.
        identifier_locator copy = null_locator;
        copy.header = locator->header;
        copy.position = locator->position;
        copy.name_flags = locator->name_flags & (ilnf_operator_function | ilnf_conversion_function);
        copy.operator_info = locator->operator_info;
        copy.memory_attribute = locator->memory_attribute;
        a_symbol* found =
            lookup_in_namespace(&copy, ns, lo_no_nominated_namespaces | lo_no_sequence_limit);
        // An object or type of that name is no candidate for an operator call. The nominated
        // namespaces are left out of the lookup, since the loop above has already added them to
        // the set.
        if (found != nullptr && is_function_symbol(found))
            candidates = add_candidate(candidates, found, 0);
    };
    if (set.global_namespace)
        namespace_candidate(nullptr);
    for (a_using_directive_node* n = set.namespaces; n != nullptr; n = n->next)
        namespace_candidate(n->ns);
    // The two working lists are returned for reuse. The candidate list belongs to the caller, and
    // its nodes come from region 0.
    free_type_list(set.classes);
    free_using_directive_list(set.namespaces);
    return candidates;
}

// ---------------------------------------------------------------------------
// Symbol comparisons

a_boolean symbols_denote_same_entity(a_symbol* a, a_symbol* b) {
    if (a == b)
        return TRUE;
    // Two null symbols were already found equal above, so here exactly one side is null or neither
    // is.
    if (a == nullptr || b == nullptr)
        return FALSE;
    a = fundamental_symbol(a);
    b = fundamental_symbol(b);
    if (a == b)
        return TRUE;
    // Different symbols can share one variable, so the entities are compared. Missing entities do
    // not match, or two symbols without one would count as the same.
    if (a->kind == sk_variable && b->kind == sk_variable)
        return a->variant.variable.ptr != nullptr &&
               a->variant.variable.ptr == b->variant.variable.ptr;
    if ((a->kind == sk_routine || a->kind == sk_member_function) &&
        (b->kind == sk_routine || b->kind == sk_member_function))
        return a->variant.routine.ptr != nullptr &&
               a->variant.routine.ptr == b->variant.routine.ptr;
    // In plain C, tags give null, so a tag matches just the same symbol. In C++ they give their
    // type, and a typedef of a class therefore denotes the same entity as the class.
    auto type_of = [](a_symbol* s) -> a_type* {
        switch (s->kind) {
        case sk_type:
            return s->variant.type.ptr;
        case sk_class_or_struct:
        case sk_union:
            return cplusplus() ? s->variant.class_struct_union.type : nullptr;
        case sk_enum:
            return cplusplus() ? s->variant.enumeration.type : nullptr;
        default:
            return nullptr;
        }
    };
    a_type* ta = type_of(a);
    a_type* tb = type_of(b);
    if (a->kind == sk_type && b->kind == sk_type)
        return ta != nullptr && tb != nullptr && identical_types(ta, tb);
    if (cplusplus() && ta != nullptr && tb != nullptr)
        return identical_types(ta, tb);
    return FALSE;
}

// The sequence number up to which declarations are visible to the current instantiation. 0 means
// there is no limit, whether no instantiation is open or its level has no template information.
int32_t curr_instantiation_scope_value() {
    if (instantiation_scope_depth < 0)
        return 0;
    const template_param_list* info = scope_stack[instantiation_scope_depth].template_info;
    return info != nullptr ? info->sequence_limit : 0;
}

a_symbol* find_or_make_template_param_constant_symbol(a_symbol* symbol, int index) {
    (void)symbol;
    (void)index;
    internal_error("find_or_make_template_param_constant_symbol: templates are not available yet");
}

// Forgets the free nodes without releasing them; `append_type_node` then allocates new ones.
void lookup_one_time_init() {
    free_type_list_nodes = nullptr;
}

// ---------------------------------------------------------------------------
// Template parameters

a_boolean constants_for_same_template_param(a_constant* a, a_constant* b) {
    // Both stand for one parameter when their symbols agree, or when both
    // are plain parameter constants at the same position and level.
    if (a->source_corresp.symbol == b->source_corresp.symbol)
        return TRUE;
    // Constants with different symbols still match if both are plain parameter constants with
    // equal `byte_1` and `byte_2`. A `byte_2` of 0 rules the match out, even when both sides have
    // it.
    const auto& pa = a->variant.template_param;
    const auto& pb = b->variant.template_param;
    return a->kind == ck_template_param && b->kind == ck_template_param && pa.kind == 0 &&
           pb.kind == 0 && pa.byte_2 != 0 && pa.byte_1 == pb.byte_1 && pa.byte_2 == pb.byte_2;
}

a_type* proxy_class_for_template_param(a_type* param_type) {
    if (param_type == nullptr || f_skip_typerefs(param_type)->kind != tk_template_param)
        internal_error("proxy_class_for_template_param: bad type");
    a_type* param = f_skip_typerefs(param_type);
    a_template_param_type_supplement* extra = param->variant.template_param.extra_info;
    // One proxy is made per parameter and then reused. Both the members entered under its scope
    // number and the comparisons by class pointer depend on its staying the same object.
    if (extra->type != nullptr)
        return extra->type;
    // A dependent class named like the parameter, in the file scope: the
    // members named through the parameter are its placeholder members.
    a_symbol* named = param->source_corresp.symbol;
    a_symbol* symbol = alloc_symbol(sk_class_or_struct, named != nullptr ? named->header : nullptr,
                                    named != nullptr ? named->position : null_source_position);
    symbol->scope_number = scope_stack != nullptr ? scope_stack[0].number : 0;
    a_type* type = alloc_type(tk_struct);
    symbol->variant.class_struct_union.type = type;
    vyr_enter_symbol_scope_info(&type->source_corresp, symbol);
    type->variant.class_struct_union.class_flags2 |= ctf2_template_dependent;
    // The proxy must count as complete, or a use of it could lead to an attempt to instantiate it.
    // Size and alignment are set to 1, so that it has a valid layout.
    type->flags &= uint8_t(~tf_incomplete);
    type->size = 1;
    type->alignment = 1;
    // The proxy needs a scope number of its own: `make_dependent_member_for_options` raises an
    // internal error without one, and a later lookup of `T::x` finds the placeholder of the first
    // by this number.
    symbol->variant.class_struct_union.extra_info->scope_number = new_scope_number();
    // The link back to the parameter, which `template_param_of_proxy_class` reads.
    symbol->variant.class_struct_union.extra_info->proxied_template_param = param;
    extra->type = type;
    return type;
}

// The reverse of `proxy_class_for_template_param`. The dependent flag is tested before the symbol
// data is read, so an ordinary class gives null early; null is accepted and returned as null.
a_type* template_param_of_proxy_class(a_type* type) {
    if (type == nullptr)
        return nullptr;
    type = f_skip_typerefs(type);
    if (!is_class_kind_type(type) ||
        !(type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return nullptr;
    a_symbol* symbol = type->source_corresp.symbol;
    if (symbol == nullptr || symbol->kind != sk_class_or_struct ||
        symbol->variant.class_struct_union.extra_info == nullptr)
        return nullptr;
    return symbol->variant.class_struct_union.extra_info->proxied_template_param;
}

a_symbol* dependent_function_reference_symbol(a_symbol* symbol, a_boolean qualified) {
    (void)qualified;
    // Each call makes a new symbol and puts it on no list here, so later lookups of the name do
    // not find it. Its value is a template parameter constant with the placeholder type, which
    // marks the reference as dependent.
    a_symbol* reference = alloc_symbol(sk_constant, symbol->header, symbol->position);
    reference->scope_number = scope_stack != nullptr ? scope_stack[0].number : 0;
    a_constant* constant = alloc_file_scope_constant(ck_template_param);
    set_template_param_constant_kind(constant, 3);
    constant->type = placeholder_template_param_type;
    reference->variant.constant = constant;
    return reference;
}

a_symbol* make_dependent_member_for_options(a_type* class_type, identifier_locator* locator,
                                            unsigned options) {
    a_type* klass = f_skip_typerefs(class_type);
    a_symbol* class_symbol = klass->source_corresp.symbol;
    // The placeholder will be found again by the scope number of the class, so a class without one
    // cannot take any.
    int32_t number = class_symbol != nullptr && (class_symbol->kind == sk_class_or_struct ||
                                                 class_symbol->kind == sk_union)
                         ? class_symbol->variant.class_struct_union.extra_info->scope_number
                         : -1;
    if (number == -1)
        internal_error("make_dependent_member_for_options: dependent class without scope number");
    // A member class template of a dependent class names dependent types:
    // its placeholder is a dependent type too.
    constexpr unsigned type_options =
        lo_qualifier_names | lo_tag | 0x400 | lo_template_names | lo_dependent_class_template;
    a_symbol* member;
    // The options tell how the name is used. Where a tag, qualifier or template name is wanted,
    // the placeholder is a type; anywhere else it is a constant, that is, a value.
    if (options & type_options) {
        member = alloc_symbol(sk_type, locator->header, locator->position);
        a_type* type = alloc_type(tk_template_param);
        type->variant.template_param.kind = 3;
        set_type_size(type);
        member->variant.type.ptr = type;
    } else {
        member = alloc_symbol(sk_constant, locator->header, locator->position);
        a_constant* constant = alloc_file_scope_constant(ck_template_param);
        set_template_param_constant_kind(constant, 2);
        constant->type = placeholder_template_param_type;
        // The value names the member by its name and class, so that an
        // instantiation can find the member of the class it becomes.
        constant->source_corresp.symbol = member;
        constant->source_corresp.name = locator->header->text;
        constant->source_corresp.parent.class_type = klass;
        constant->source_corresp.flags2 |= scf2_class_member;
        member->variant.constant = constant;
    }
    // Scope number and parent class make the placeholder look like a declared member, which is
    // what the list scan and the held-symbol check of `lookup_member_in_class` test.
    member->scope_number = number;
    member->parent.class_type = klass;
    member->flags |= sf_parent_is_class;
    // Once it is on the inactive list, the next lookup of the name in this class finds this
    // placeholder and does not make a second one, provided its kind suits that lookup's options.
    add_symbol_to_inactive_list(member);
    return member;
}
