// Virtual functions: which base functions a member function overrides (with
// covariant returns), the overrider lists of the base-class entries, the
// numbering of virtual functions along the primary base path, abstract
// classes and their pure virtual functions, ambiguous overriding through
// virtual bases, virtual functions hidden instead of overridden, and the
// pure specifier "= 0".

#include "parser/qor/class_decl.h"

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

constexpr int msg_only_nonstatic_virtual = 314;
constexpr int msg_too_many_virtuals = 316;
constexpr int msg_bad_covariant_return = 317;
constexpr int msg_ambiguous_override = 318;
constexpr int msg_pure_only_virtual = 319;
constexpr int msg_bad_pure_specifier = 320;
constexpr int msg_partially_overridden = 611;
constexpr int msg_is_pure_virtual = 858;
constexpr int msg_pure_has_no_overrider = 859;
constexpr int msg_hidden_virtual = 997;

// Gives null for a type that is not a class. Typerefs are not skipped here, so a caller holding a
// possible typedef has to skip them first.
a_class_type_supplement* class_extra(a_type* class_type) {
    return is_class_kind_type(class_type) ? class_type->variant.class_struct_union.extra_info
                                          : nullptr;
}

// The list holds indirect bases as well as direct ones, told apart by bcf_direct, so a single loop
// over it covers the whole hierarchy without recursion.
a_base_class* bases_of(a_type* class_type) {
    a_class_type_supplement* extra = class_extra(skip_typerefs(class_type));
    return extra != nullptr ? extra->base_classes : nullptr;
}

a_boolean is_template_prototype(a_type* class_type) {
    return (class_type->byte_1 & ctb_template_prototype) != 0;
}

// Accepts null and looks through a projection to the member function behind it. Overload sets,
// data members and function templates give null.
a_routine* routine_of(a_symbol* symbol) {
    a_symbol* f = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
    return f != nullptr && f->kind == sk_member_function ? f->variant.routine.ptr : nullptr;
}

a_symbol* symbol_of(a_routine* routine) {
    return routine->source_corresp.symbol;
}

// The symbols of the class's own scope (as completed), in declaration order.
a_symbol* member_list_of(a_type* class_type) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    return supplement != nullptr ? supplement->member_list : nullptr;
}

// The symbol of the name declared in the class itself (a member function,
// an overload set, a data member...), null when none.
a_symbol* own_member_named(a_type* class_type, symbol_header* header) {
    // Inherited members are not found here. That suits process_virtual_function, which visits each
    // base entry separately and wants only what that base declares itself.
    for (a_symbol* s = member_list_of(class_type); s != nullptr; s = s->next_in_scope) {
        if (s->header == header)
            return s;
    }
    return nullptr;
}

// Every member function of the class's own scope, in declaration order (the
// members of an overload set are kept newest first).
template <typename F> void for_each_member_function(a_type* class_type, F f) {
    // Projections are passed over, so functions brought in by a using-declaration are neither
    // numbered again nor taken for the class's own pure functions.
    for (a_symbol* s = member_list_of(class_type); s != nullptr; s = s->next_in_scope) {
        if (s->kind == sk_member_function) {
            if (s->variant.routine.ptr != nullptr)
                f(s, s->variant.routine.ptr);
        } else if (s->kind == sk_overloaded_function) {
            // The reversal matters because number_virtual_functions hands out indexes in visiting
            // order: a set kept as f3, f2, f1 is visited as f1, f2, f3.
            std::vector<a_symbol*> members;
            for (a_symbol* m = s->variant.overloaded_function.first; m != nullptr; m = m->next)
                members.push_back(m);
            for (auto it = members.rbegin(); it != members.rend(); ++it) {
                if ((*it)->kind == sk_member_function && (*it)->variant.routine.ptr != nullptr)
                    f(*it, (*it)->variant.routine.ptr);
            }
        }
    }
}

// The same parameters: a static member is compared by its parameters only,
// two nonstatic members by their object qualifiers as well.
a_boolean same_parameters(a_type* a, a_type* b) {
    a_type* ta = skip_typerefs(a);
    a_type* tb = skip_typerefs(b);
    if (ta->kind != tk_routine || tb->kind != tk_routine)
        return FALSE;
    // A null this_class marks a static member. Leaving the object qualifiers out in that case lets
    // a static f(int) match a virtual "f(int) const", so that process_virtual_function can report
    // it.
    a_boolean both_nonstatic = ta->variant.routine.extra_info->this_class != nullptr &&
                               tb->variant.routine.extra_info->this_class != nullptr;
    return member_types_match(a, b, !both_nonstatic);
}

a_boolean is_static_member(a_routine* routine) {
    a_type* type = skip_typerefs(routine->type);
    return type->kind == tk_routine && type->variant.routine.extra_info->this_class == nullptr;
}

a_type* return_type_of(a_routine* routine) {
    return skip_typerefs(routine->type)->variant.routine.return_type;
}

a_list_pair* first_path(a_base_class* entry) {
    return entry->paths != nullptr ? entry->paths->path : nullptr;
}

} // namespace

// The entry of the class (outer's derived class) for the base that inner
// (an entry of outer's base class) denotes, reached through outer.
a_base_class* base_entry_through(a_base_class* outer, a_base_class* inner) {
    a_type* class_type = outer->derived_class;
    a_type* wanted = skip_typerefs(inner->type);
    a_base_class* list = bases_of(class_type);
    // A virtual base is one shared subobject, so its type alone picks the entry and the route
    // through outer does not matter.
    if (inner->flags & bcf_virtual) {
        for (a_base_class* e = list; e != nullptr; e = e->next) {
            if ((e->flags & bcf_virtual) && same_type_entry(skip_typerefs(e->type), wanted))
                return e;
        }
        return nullptr;
    }
    // The path of the wanted entry: outer's own path (a virtual base is
    // reached through the class's entry for it), then inner's path.
    std::vector<a_base_class*> steps;
    // Example: D derives from C and C from B, none virtually. Outer is D's entry for C with path
    // [C], inner is C's entry for B with path [B], so the steps are [C, B]. The answer is D's
    // entry for B whose path holds those same two entries; steps are compared by pointer, not by
    // type.
    if (outer->flags & bcf_virtual)
        steps.push_back(outer);
    else
        for (a_list_pair* p = first_path(outer); p != nullptr; p = p->next)
            steps.push_back(p->base_class);
    for (a_list_pair* p = first_path(inner); p != nullptr; p = p->next)
        steps.push_back(p->base_class);
    // A part of a virtual base is one subobject however it is reached: the
    // class's entry for it is the one that reaches that virtual base's
    // class and then takes the same steps.
    auto after_virtual_step = [](const std::vector<a_base_class*>& path, a_type** virtual_class,
                                 std::vector<a_base_class*>* rest) {
        // Each virtual step starts the rest anew, so the last one counts. For a path [X, V, A]
        // with V virtual the outcome is V and [A]. The path [V, A] gives the same, which shows
        // that both lead to one subobject.
        a_boolean found = FALSE;
        for (a_base_class* step : path) {
            if (step->flags & bcf_virtual) {
                found = TRUE;
                *virtual_class = skip_typerefs(step->type);
                rest->clear();
            } else if (found) {
                rest->push_back(step);
            }
        }
        return found;
    };
    a_type* virtual_class = nullptr;
    std::vector<a_base_class*> rest;
    a_boolean under_virtual = after_virtual_step(steps, &virtual_class, &rest);
    for (a_base_class* e = list; e != nullptr; e = e->next) {
        if ((e->flags & bcf_virtual) || !same_type_entry(skip_typerefs(e->type), wanted))
            continue;
        if (under_virtual) {
            std::vector<a_base_class*> path;
            for (a_list_pair* p = first_path(e); p != nullptr; p = p->next)
                path.push_back(p->base_class);
            a_type* e_virtual_class = nullptr;
            std::vector<a_base_class*> e_rest;
            if (after_virtual_step(path, &e_virtual_class, &e_rest) &&
                same_type_entry(e_virtual_class, virtual_class) && e_rest == rest)
                return e;
            continue;
        }
        // Without a virtual step the paths must agree step by step and in length. When a base
        // class occurs twice, this is what tells its two subobjects apart, since their types are
        // equal.
        size_t i = 0;
        a_list_pair* p = first_path(e);
        for (; p != nullptr && i < steps.size(); p = p->next, ++i) {
            if (p->base_class != steps[i])
                break;
        }
        if (p == nullptr && i == steps.size())
            return e;
    }
    return nullptr;
}

namespace {

// The class's primary path: its primary base entry, or an entry whose own
// primary base, seen from the class, is that entry.
a_boolean on_primary_path(a_type* class_type, a_base_class* entry) {
    // process_virtual_function asks this to learn whether an overrider may keep the index of the
    // base function. A class without a primary base has no such path, so the answer is FALSE.
    a_base_class* primary = class_primary_base(class_type);
    if (primary == nullptr)
        return FALSE;
    if (entry == primary)
        return TRUE;
    a_type* base = skip_typerefs(entry->type);
    a_base_class* base_primary = class_extra(base) != nullptr ? class_primary_base(base) : nullptr;
    return base_primary != nullptr && base_entry_through(entry, base_primary) == primary;
}

// ---------------------------------------------------------------------------
// Candidates for the hidden-virtual warnings, per base symbol of one name.

struct a_hidden_virtual_record {
    // One link serves both the class's candidate list and the free list, so a record can be on
    // only one of them at a time.
    a_hidden_virtual_record* next;
    a_symbol* base_symbol;
    a_base_class* base;
    // Functions of the class that have the name but overrode nothing in this base entry; each may
    // get its own warning.
    std::vector<a_symbol*> hiding;
    // Raised once for every function of the class that overrides one in this base entry.
    // report_hidden_virtuals compares it with virtual_count, which is worked out once, when the
    // record is made.
    int overridden;
    int virtual_count;
    // Set when another record of the same name has already led to a warning, so that one name is
    // not reported again for a further base.
    a_boolean dropped;
};

// Finished records wait here for the next class instead of being deleted; virtual_functions_reset
// releases them.
a_hidden_virtual_record* free_hidden_virtual_records = nullptr;

int virtual_count_of(a_symbol* base_symbol) {
    int count = 0;
    if (base_symbol->kind == sk_overloaded_function) {
        for (a_symbol* m = base_symbol->variant.overloaded_function.first; m != nullptr;
             m = m->next) {
            a_routine* r = routine_of(m);
            if (r != nullptr && (r->flags1 & rf1_virtual))
                ++count;
        }
    } else if (a_routine* r = routine_of(base_symbol)) {
        if (r->flags1 & rf1_virtual)
            ++count;
    }
    return count;
}

a_hidden_virtual_record* hidden_virtual_record(a_class_definition_state* state,
                                               a_symbol* base_symbol, a_base_class* base) {
    auto* head = static_cast<a_hidden_virtual_record*>(state->hidden_virtual_candidates);
    // One record per base entry: a class reached twice (two subobjects of
    // one base class) has its functions overridden once in each.
    for (a_hidden_virtual_record* r = head; r != nullptr; r = r->next) {
        if (r->base_symbol == base_symbol && r->base == base)
            return r;
    }
    // A recycled record still holds the values of its last use, so each field is set again below.
    // The free list is advanced before the record's link is overwritten.
    a_hidden_virtual_record* record = free_hidden_virtual_records;
    if (record != nullptr)
        free_hidden_virtual_records = record->next;
    else
        record = new a_hidden_virtual_record;
    record->base_symbol = base_symbol;
    record->base = base;
    record->hiding.clear();
    record->overridden = 0;
    record->virtual_count = virtual_count_of(base_symbol);
    record->dropped = FALSE;
    // Kept in the order they were made.
    record->next = nullptr;
    // The search starts at the address of the local head, so appending to an empty list changes
    // that local. It is written back to the state afterwards, or the first record would be lost.
    a_hidden_virtual_record** tail = &head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = record;
    state->hidden_virtual_candidates = head;
    return record;
}

// ---------------------------------------------------------------------------
// Covariant returns

// The least restrictive access along the entry's paths (0 public).
uint8_t best_path_access(a_base_class* entry) {
    // The start value is the most restrictive one and remains when the entry has no paths. With
    // two paths of access 3 and 0 the result is 0: one public route is enough.
    uint8_t best = 3;
    for (a_list_pair* d = entry->paths; d != nullptr; d = d->next) {
        // A path whose single step is the entry itself means a direct base, whose access is kept
        // in the entry's own flags. Other paths are worked out along their steps.
        uint8_t access =
            d->path != nullptr && d->path->next == nullptr && d->path->base_class == entry
                ? uint8_t((entry->flags & bcf_access_bits) >> 4)
                : access_along_path_steps(0, d->path);
        if (access < best)
            best = access;
    }
    return best;
}

// TRUE when an overrider of the class returning r1 may override a function
// returning r2; *adjust receives the returned class's entry for the base
// class returned when the result must be converted.
a_boolean covariant_return_ok(a_type* r1, a_type* r2, a_type* class_type, a_base_class** adjust) {
    *adjust = nullptr;
    // A missing return type matches only another missing one.
    if (r1 == nullptr || r2 == nullptr)
        return r1 == r2;
    if (f_identical_types(r1, r2, 0))
        return TRUE;
    // Erroneous types and types that depend on template parameters are let through, so no
    // covariance error is given for a type that is not settled yet.
    if (is_error_type(r1) || is_error_type(r2) || type_contains_template_param(r1) ||
        type_contains_template_param(r2))
        return TRUE;
    a_type* t1 = skip_typerefs(r1);
    a_type* t2 = skip_typerefs(r2);
    a_boolean references = is_reference_type(t1) && is_reference_type(t2);
    // A pointer never pairs with a reference. The pointers' own qualifiers must be equal too, so
    // "B* const" does not go with "B*" here; qualifiers of the class pointed to are checked
    // further down.
    a_boolean pointers = is_pointer_type(t1) && is_pointer_type(t2) && !is_reference_type(t1) &&
                         !is_reference_type(t2) &&
                         qualifier_sets_equal(accumulated_type_qualifiers(r1, TRUE),
                                              accumulated_type_qualifiers(r2, TRUE));
    if (!references && !pointers)
        return FALSE;
    a_type* p1 = type_pointed_to(t1);
    a_type* p2 = type_pointed_to(t2);
    a_type* c1 = skip_typerefs(p1);
    a_type* c2 = skip_typerefs(p2);
    if (!is_class_kind_type(c1) || !is_class_kind_type(c2))
        return FALSE;
    a_type_qualifier_set q1 = cv_of(p1);
    a_type_qualifier_set q2 = cv_of(p2);
    // The overrider may drop qualifiers but not add them. Returning "const B*" for a "B*" leaves
    // const in q1 but not in q2 and is refused; returning "B*" for a "const B*" leaves nothing
    // over and passes.
    if ((q1 & ~q2) != 0)
        return FALSE;
    // With the same class only the qualifiers differ, so no conversion is needed and adjust stays
    // null.
    if (same_type_entry(c1, c2))
        return TRUE;
    // A D* may stand for a B* only if B is a base of D that occurs unambiguously; otherwise the
    // conversion of the result would have no single target.
    a_base_class* entry = find_base_class(c1, c2);
    if (entry == nullptr || (entry->flags & bcf_ambiguous))
        return FALSE;
    // The base must be accessible where the overrider is declared: any base
    // from the class itself, a public one of another class.
    if (!same_type_entry(c1, class_type) && best_path_access(entry) != 0)
        return FALSE;
    *adjust = entry;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Overrider lists

a_virtual_function_override* new_override(a_routine* overridden, a_routine* overrider,
                                          a_base_class* adjust) {
    a_virtual_function_override* record = alloc_virtual_function_override();
    record->next = nullptr;
    record->overridden_routine = overridden;
    record->overriding_routine = overrider;
    // A non-null base here means that the overrider's result has to be converted to that base of
    // the returned class.
    record->overriding_base = adjust;
    record->overridden_base = nullptr;
    return record;
}

// Inserts the record after the records of lower or equal index.
void insert_in_index_order(a_base_class* entry, a_virtual_function_override* record) {
    // With indexes 1, 2, 2, 4 in the list, a new record of index 2 goes after the second 2. This
    // keeps records for one function next to each other, and both record_virtual_override and
    // check_ambiguous_overrides look only at neighbours.
    uint16_t index = routine_virtual_index(record->overridden_routine);
    a_virtual_function_override** link = &entry->overrides;
    while (*link != nullptr && routine_virtual_index((*link)->overridden_routine) <= index)
        link = &(*link)->next;
    record->next = *link;
    *link = record;
}

} // namespace

void record_virtual_override(a_base_class* entry, a_routine* overridden, a_routine* overrider,
                             a_base_class* adjust) {
    // An existing record is changed in place, so the class's own overrider replaces one inherited
    // from a base. Only a function without a record gets a new one, which keeps the list sorted.
    for (a_virtual_function_override* r = entry->overrides; r != nullptr; r = r->next) {
        if (r->overridden_routine != overridden)
            continue;
        r->overriding_routine = overrider;
        r->overriding_base = adjust;
        // Later records for the same function (ambiguous overriders
        // inherited through virtual bases) are settled by this one.
        while (r->next != nullptr && r->next->overridden_routine == overridden)
            r->next = r->next->next;
        return;
    }
    insert_in_index_order(entry, new_override(overridden, overrider, adjust));
}

void merge_base_overrides(a_base_class* direct) {
    // Carries the overriders known to a direct base over to the class's own entries for the same
    // subobjects. It has to run before the class's functions go through process_virtual_function:
    // merged later, an inherited overrider would be added beside the class's own and look like an
    // ambiguity.
    for (a_base_class* inner = bases_of(direct->type); inner != nullptr; inner = inner->next) {
        if (inner->overrides == nullptr)
            continue;
        a_base_class* target = base_entry_through(direct, inner);
        if (target == nullptr)
            continue;
        for (a_virtual_function_override* r = inner->overrides; r != nullptr; r = r->next) {
            a_boolean present = FALSE;
            // Records count as equal only if the overrider agrees too. When A and B share a
            // virtual base V and each overrides V's f, merging both into D leaves two records for
            // f. A later f in D settles them; otherwise check_ambiguous_overrides finds them.
            for (a_virtual_function_override* t = target->overrides; t != nullptr; t = t->next) {
                if (t->overridden_routine == r->overridden_routine &&
                    t->overriding_routine == r->overriding_routine)
                    present = TRUE;
            }
            if (!present)
                insert_in_index_order(
                    target,
                    new_override(r->overridden_routine, r->overriding_routine, r->overriding_base));
        }
    }
}

a_boolean process_virtual_function(a_boolean declared_virtual, a_symbol* symbol, a_type* class_type,
                                   a_class_definition_state* state, a_source_position* position) {
    // The result tells whether the function ended up virtual, whether by its own declaration or by
    // overriding. FALSE is also returned for a symbol that is no member function and for a static
    // one that matches a virtual function.
    a_routine* routine = routine_of(symbol);
    if (routine == nullptr)
        return FALSE;
    if (declared_virtual)
        routine->flags1 |= rf1_virtual;
    const a_boolean implicit = (routine->flags1 & rf1_implicitly_declared) != 0;
    const a_boolean is_static = is_static_member(routine);
    // Zero means that no index is taken over from a base; number_virtual_functions then assigns
    // one.
    uint16_t primary_index = 0;
    for (a_base_class* entry = bases_of(class_type); entry != nullptr; entry = entry->next) {
        a_type* base = skip_typerefs(entry->type);
        // Destructors have different names in each class, so the base's is taken from its symbol
        // supplement instead of being looked up by name. There is no return type to check and no
        // hiding to record.
        if (routine->special_kind == sfk_destructor) {
            a_class_symbol_supplement* base_info = class_symbol_supplement(base);
            a_routine* base_destructor =
                base_info != nullptr ? routine_of(base_info->destructor) : nullptr;
            if (base_destructor != nullptr && (base_destructor->flags1 & rf1_virtual)) {
                routine->flags1 |= rf1_virtual;
                record_virtual_override(entry, base_destructor, routine, nullptr);
                if (on_primary_path(class_type, entry))
                    primary_index = routine_virtual_index(base_destructor);
            }
            continue;
        }
        if (routine->special_kind == sfk_constructor)
            break;
        // Bases further up have entries of their own, so a function declared in a grandparent is
        // met there and gets its record in that entry, even if the parent does not mention the
        // name.
        a_symbol* found = own_member_named(base, symbol->header);
        if (found == nullptr)
            continue;
        std::vector<a_symbol*> candidates;
        if (found->kind == sk_overloaded_function) {
            for (a_symbol* m = found->variant.overloaded_function.first; m != nullptr; m = m->next)
                candidates.push_back(m);
        } else if (found->kind == sk_member_function) {
            candidates.push_back(found);
        } else {
            // A data member (or anything else) of the name hides the rest.
            continue;
        }
        a_boolean virtual_exists = FALSE;
        a_boolean overrode = FALSE;
        a_boolean bad_return = FALSE;
        for (a_symbol* candidate : candidates) {
            a_routine* base_routine = routine_of(candidate);
            if (base_routine == nullptr || !(base_routine->flags1 & rf1_virtual))
                continue;
            virtual_exists = TRUE;
            if (!same_parameters(routine->type, base_routine->type))
                continue;
            // The match ends the whole function, not just this base, so the error is given once
            // and the remaining bases are not looked at.
            if (is_static) {
                error_at(msg_only_nonstatic_virtual, position);
                return FALSE;
            }
            a_base_class* adjust = nullptr;
            if (!covariant_return_ok(return_type_of(routine), return_type_of(base_routine),
                                     class_type, &adjust)) {
                error_at_sym_type(msg_bad_covariant_return, position, symbol_of(base_routine),
                                  return_type_of(base_routine));
                // Remembered so that the function is not also noted as hiding the base function it
                // was already reported for.
                bad_return = TRUE;
                break;
            }
            // Overriding makes a function virtual even when it was declared without the keyword.
            routine->flags1 |= rf1_virtual;
            record_virtual_override(entry, base_routine, routine, adjust);
            // An index can be shared only when the result needs no conversion and the entry lies
            // on the primary path; only then can the overrider take the base function's place in
            // the same table.
            if (adjust != nullptr)
                routine->flags7 |= rf7_covariant_return;
            else if (on_primary_path(class_type, entry))
                primary_index = routine_virtual_index(base_routine);
            if (!implicit && state != nullptr)
                ++hidden_virtual_record(state, found, entry)->overridden;
            overrode = TRUE;
            break;
        }
        // A virtual function of the name exists but none was overridden: the function is a
        // candidate for the hiding warning. Implicitly declared functions are left out, since the
        // user did not write them, and without a state there is nowhere to keep the record.
        if (virtual_exists && !overrode && !bad_return && !implicit && state != nullptr)
            hidden_virtual_record(state, found, entry)->hiding.push_back(symbol);
    }
    if (!(routine->flags1 & rf1_virtual))
        return FALSE;
    class_type->variant.class_struct_union.class_flags1 |= ctf1_polymorphic;
    // One covariant overriding is enough to keep the index at zero, even if another base offered
    // one. Example: overriding a function of index 2 on the primary path gives index 2; if any
    // overridden function needs its result converted, the function gets a new index instead.
    if (primary_index != 0 && !(routine->flags7 & rf7_covariant_return))
        routine_virtual_index(routine) = primary_index;
    return TRUE;
}

void number_virtual_functions(a_type* class_type) {
    if (!(class_type->variant.class_struct_union.class_flags1 & ctf1_polymorphic) ||
        class_extra(class_type) == nullptr)
        return;
    // Numbering goes on from the count the class already has. With a count of 3 and two functions
    // still without an index, they get 4 and 5 and the count ends at 5. Functions that took over
    // an index are skipped, so process_virtual_function has to be finished for all members first.
    uint16_t count = class_virtual_function_count(class_type);
    for_each_member_function(class_type, [&](a_symbol*, a_routine* routine) {
        if (!(routine->flags1 & rf1_virtual) || routine_virtual_index(routine) != 0)
            return;
        // Index 0 means "not numbered", so the 16-bit count must not wrap to it. After the error
        // numbering restarts, and the next index is 1. A template prototype restarts without a
        // message.
        if (count == 0xFFFF) {
            if (!is_template_prototype(class_type))
                error_at(msg_too_many_virtuals, &routine->source_corresp.position);
            count = 0;
        }
        routine_virtual_index(routine) = ++count;
    });
    class_virtual_function_count(class_type) = count;
}

void mark_primary_path_entries(a_type* class_type) {
    // The entries on the path from an entry (or the class) down to its
    // primary base share that entry's table.
    auto mark_path_to_primary = [&](a_base_class* outer, a_base_class* primary_inner) {
        a_base_class* primary =
            outer != nullptr ? base_entry_through(outer, primary_inner) : primary_inner;
        if (primary == nullptr)
            return;
        primary->flags |= bcf_primary_path;
        // No class lies between the class and a direct base, so there is nothing further to mark.
        if (primary->flags & bcf_direct)
            return;
        // The intermediate classes along the primary base's path.
        a_list_pair* path = first_path(primary);
        if (outer != nullptr) {
            // Seen from the class: the steps of primary_inner's path below
            // outer's class.
            path = first_path(primary_inner);
        }
        // The last step of the path is the primary base itself, which is already marked, so the
        // loop stops one short of it.
        for (a_list_pair* p = path; p != nullptr && p->next != nullptr; p = p->next) {
            a_base_class* step = p->base_class;
            a_base_class* seen = outer != nullptr ? base_entry_through(outer, step) : step;
            // An intermediate class that is not polymorphic has no table to share and stays
            // unmarked.
            if (seen != nullptr && is_polymorphic_class_type(seen->type))
                seen->flags |= bcf_primary_path;
        }
    };
    if (class_extra(class_type) == nullptr)
        return;
    // The null outer stands for the class itself: its primary base is already one of its own
    // entries and needs no translation. The loop below does the same for each base, whose primary
    // base first has to be found among the class's entries.
    if ((class_type->variant.class_struct_union.class_flags1 & ctf1_polymorphic) &&
        class_primary_base(class_type) != nullptr)
        mark_path_to_primary(nullptr, class_primary_base(class_type));
    for (a_base_class* entry = bases_of(class_type); entry != nullptr; entry = entry->next) {
        a_type* base = skip_typerefs(entry->type);
        if (is_polymorphic_class_type(base) && class_extra(base) != nullptr &&
            class_primary_base(base) != nullptr)
            mark_path_to_primary(entry, class_primary_base(base));
    }
}

void check_ambiguous_overrides(a_type* class_type) {
    // Needs the final lists: the inherited overriders merged and the class's own functions
    // recorded. Two neighbouring records for one function then mean that different bases supply
    // different overriders and the class does not decide between them.
    for (a_base_class* entry = bases_of(class_type); entry != nullptr; entry = entry->next) {
        for (a_virtual_function_override* r = entry->overrides; r != nullptr; r = r->next) {
            if (r->next == nullptr || r->next->overridden_routine != r->overridden_routine)
                continue;
            // All but the first record are dropped, so each function is reported once and later
            // users of the list find a single overrider. This is done for template prototypes as
            // well, although they get no message.
            while (r->next != nullptr && r->next->overridden_routine == r->overridden_routine)
                r->next = r->next->next;
            if (!is_template_prototype(class_type))
                diag_at_sym(es_discretionary_error, msg_ambiguous_override,
                            &class_type->source_corresp.position, symbol_of(r->overridden_routine));
        }
    }
}

namespace {

a_boolean has_overrider(a_base_class* entry, a_routine* pure) {
    // A record counts if it names the pure function itself or a function with the same index. Only
    // this entry is searched, so another subobject of the same base class has to be covered by its
    // own records.
    for (a_virtual_function_override* r = entry->overrides; r != nullptr; r = r->next) {
        if (r->overridden_routine == pure ||
            routine_virtual_index(r->overridden_routine) == routine_virtual_index(pure))
            return TRUE;
    }
    return FALSE;
}

a_boolean declares_pure_virtuals(a_type* class_type) {
    return (skip_typerefs(class_type)->byte_1 & ctb_declares_pure_virtuals) != 0;
}

} // namespace

void determine_abstract_class(a_type* class_type) {
    auto& info = class_type->variant.class_struct_union;
    // A class that declared a pure function itself was already marked by scan_pure_specifier, so
    // only inherited ones are left to look for.
    if ((info.class_flags1 & ctf1_abstract) || is_template_prototype(class_type))
        return;
    // Example: A declares a pure f, B derives from A and C from B. If only C defines f, B's entry
    // for A has no overrider and B is abstract, while C's entry for A has one and C is not. The
    // overrider lists must be complete before this runs.
    for (a_base_class* entry = bases_of(class_type); entry != nullptr; entry = entry->next) {
        a_type* base = skip_typerefs(entry->type);
        if (!declares_pure_virtuals(base))
            continue;
        a_boolean missing = FALSE;
        // Only functions the base declares itself are looked at; those it inherits belong to other
        // entries in this same loop.
        for_each_member_function(base, [&](a_symbol*, a_routine* routine) {
            if ((routine->flags1 & rf1_pure) && !has_overrider(entry, routine))
                missing = TRUE;
        });
        if (missing) {
            info.class_flags1 |= ctf1_abstract;
            return;
        }
    }
}

void report_abstract_class_error(int number, a_type* class_type, a_source_position* position) {
    a_type* skipped = skip_typerefs(class_type);
    // The error comes first, the functions that make the class abstract follow as additional
    // information, and finish_diag_info closes the group. The type is passed as written, while the
    // searches use the class behind it. Without a position the current diagnostic position is
    // used.
    plain_error_at_type(number, position != nullptr ? position : &curr_diag_pos, class_type);
    for_each_member_function(skipped, [&](a_symbol* symbol, a_routine* routine) {
        if (routine->flags1 & rf1_pure)
            diag_info_sym(msg_is_pure_virtual, symbol);
    });
    for (a_base_class* entry = bases_of(skipped); entry != nullptr; entry = entry->next) {
        a_type* base = skip_typerefs(entry->type);
        if (!declares_pure_virtuals(base))
            continue;
        // Applies the same test as determine_abstract_class, so the functions listed are the ones
        // that made the class abstract.
        for_each_member_function(base, [&](a_symbol* symbol, a_routine* routine) {
            if ((routine->flags1 & rf1_pure) && !has_overrider(entry, routine))
                diag_info_sym(msg_pure_has_no_overrider, symbol);
        });
    }
    finish_diag_info();
}

namespace {

// A using-declaration in the class brings the base symbol's name in.
a_boolean using_declaration_of(a_type* class_type, a_symbol* base_symbol) {
    // A projection under the name counts whether it stands alone or in an overload set. From which
    // base it comes is not compared, so any using-declaration of the name silences the warnings.
    for (a_symbol* s = member_list_of(class_type); s != nullptr; s = s->next_in_scope) {
        if (s->header != base_symbol->header)
            continue;
        if (s->kind == sk_projection)
            return TRUE;
        if (s->kind == sk_overloaded_function)
            for (a_symbol* m = s->variant.overloaded_function.first; m != nullptr; m = m->next)
                if (m->kind == sk_projection)
                    return TRUE;
    }
    return FALSE;
}

// Compares names only, so records for other bases and other overload sets of the name are dropped
// as well. The record that caused the warning is left alone.
void drop_same_name(a_hidden_virtual_record* records, a_hidden_virtual_record* keep) {
    for (a_hidden_virtual_record* r = records; r != nullptr; r = r->next) {
        if (r != keep && r->base_symbol->header == keep->base_symbol->header)
            r->dropped = TRUE;
    }
}

} // namespace

void report_hidden_virtuals(void* records, a_symbol* class_symbol) {
    auto* head = static_cast<a_hidden_virtual_record*>(records);
    // Without a class symbol nothing is reported, but the records are still given back at the end.
    a_type* class_type =
        class_symbol != nullptr ? class_symbol->variant.class_struct_union.type : nullptr;
    for (a_hidden_virtual_record* r = head; r != nullptr; r = r->next) {
        if (r->dropped || class_type == nullptr)
            continue;
        // Example with three virtual functions of one name in the base: if none is overridden,
        // each hiding function gets a warning; if one or two are, the branch below gives a single
        // warning for the class; if all three are, nothing is said.
        if (r->overridden < r->virtual_count && (r->virtual_count == 1 || r->overridden == 0)) {
            if (using_declaration_of(class_type, r->base_symbol))
                continue;
            for (a_symbol* hiding : r->hiding)
                warning_at_sym2(msg_hidden_virtual, &hiding->position, hiding, r->base_symbol);
            // A record without hiding functions gave no warning, so it must not silence the others
            // of its name.
            if (!r->hiding.empty())
                drop_same_name(head, r);
        } else if (r->overridden > 0 && r->overridden < r->virtual_count) {
            if (using_declaration_of(class_type, r->base_symbol))
                continue;
            warning_at_sym2(msg_partially_overridden, &class_type->source_corresp.position,
                            r->base_symbol, class_symbol);
            drop_same_name(head, r);
        } else if (r->overridden > r->virtual_count && front_end_error_count == 0) {
            // Each overriding is counted once per base entry, so more of them than virtual
            // functions means broken bookkeeping. After a user error the counts may be off, which
            // is why the check holds only without errors.
            internal_error("report_hidden_virtuals: more overrides than virtual functions");
        }
    }
    // The records go back to the free list here, so the caller must not use or discard its list
    // again.
    discard_hidden_virtuals(head);
}

void discard_hidden_virtuals(void* records) {
    auto* head = static_cast<a_hidden_virtual_record*>(records);
    while (head != nullptr) {
        // The next link is read first because the record is then linked into the free list. Null
        // is accepted and does nothing.
        a_hidden_virtual_record* next = head->next;
        head->hiding.clear();
        head->next = free_hidden_virtual_records;
        free_hidden_virtual_records = head;
        head = next;
    }
}

// Expects the equals sign as the current token. The function must already have gone through
// process_virtual_function, because a function that is virtual only by overriding carries the flag
// from there.
void scan_pure_specifier(a_symbol* symbol) {
    get_token(); // "="
    a_routine* routine = routine_of(symbol);
    a_type* class_type = symbol != nullptr && (symbol->flags & sf_parent_is_class)
                             ? symbol->parent.class_type
                             : nullptr;
    // The function must belong to the class whose definition is being scanned, so a pure specifier
    // on a definition outside the class is refused.
    a_boolean allowed = routine != nullptr && (routine->flags1 & rf1_virtual) &&
                        class_type != nullptr && class_type == class_of_current_level();
    // A function template is not reported here, though it is not marked pure either, since it has
    // no routine.
    if (!allowed &&
        !(symbol != nullptr && fundamental_symbol(symbol)->kind == sk_function_template))
        error_at(msg_pure_only_virtual, &curr_token_pos);
    // Normally only the literal single digit zero will do; in GNU C++ mode another constant of
    // value zero is accepted too.
    a_boolean zero = curr_token == tok_int_constant &&
                     ((curr_constant.flags & cf_single_digit_zero) ||
                      (gnu_cplusplus_mode && is_zero_constant(&curr_constant)));
    if (!zero) {
        // The offending token is not consumed, so the caller goes on from it.
        syntax_error(msg_bad_pure_specifier);
        return;
    }
    if (allowed) {
        // The class is abstract at once, without waiting for determine_abstract_class. The
        // separate flag on the type tells derived classes that this base has pure functions worth
        // searching for.
        routine->flags1 |= rf1_pure;
        class_type->variant.class_struct_union.class_flags1 |= ctf1_abstract;
        class_type->byte_1 |= ctb_declares_pure_virtuals;
    }
    get_token(); // "0"
}

// Frees only records on the free list. Those still held by a class definition state are not
// reached, so they have to be given back through discard_hidden_virtuals first.
void virtual_functions_reset() {
    while (free_hidden_virtual_records != nullptr) {
        a_hidden_virtual_record* next = free_hidden_virtual_records->next;
        delete free_hidden_virtual_records;
        free_hidden_virtual_records = next;
    }
}
