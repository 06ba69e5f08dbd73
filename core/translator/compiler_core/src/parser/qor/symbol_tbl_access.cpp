// Access checking: the access of a member symbol, whether the current
// context may use non-public members (as a member or through derivation),
// reporting of inaccessible names once per locator, the check of the
// function overload resolution chose, the rule for protected members used
// through an object, and the checks deferred while a declaration's context
// is not known yet.

#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

// Decides whether a name may be used from the current context and either reports a failure or
// queues it for later. A locator's symbol goes through symbol_is_accessible, which takes the
// symbol's access and its naming class and walks the access contexts on scope_stack looking for a
// class or routine with privilege. A failure goes to check_or_defer_access, which appends a check
// like this one to the level at access_deferral_depth while that level defers, and otherwise
// issues the diagnostic. The perform functions later repeat the test in the context current by
// then, or in that of a routine set in routine_access_context, and the discard functions drop
// queued checks. A second group of functions combines access along base class paths, for protected
// members and for conversions to a base.
struct a_deferred_access_check {
    a_deferred_access_check* next;
    a_symbol* symbol;
    a_symbol* naming_symbol;
    a_source_position position;
    uint32_t token_sequence_number;
};

namespace {

// The numeric order matters: a larger value is more restrictive, and combine_access and
// max_access_of_overloaded_functions compare with >= and <. The values also match the access bits
// read from entities, projections and base classes, so they cannot be renumbered alone.
constexpr uint8_t access_public = 0;
constexpr uint8_t access_protected = 1;
constexpr uint8_t access_private = 2;
constexpr uint8_t no_access = 3;
constexpr uint8_t assignment_operator_kind = 15;
constexpr int msg_inaccessible = 265;
constexpr int msg_inaccessible_special = 330;
constexpr int msg_ambiguous = 266;
constexpr int msg_protected_through_object = 410;

// The routine of a deferred check run for a routine: its privileges come
// before those of the context stack.
a_routine* routine_access_context = nullptr;

// The class pointer of parent is read only when the member flag is set. For other entities the
// result is null, which callers use as the end of the chain of enclosing classes.
a_type* class_of_entity(a_source_corresp* entity) {
    return (entity->flags2 & scf2_class_member) ? entity->parent.class_type : nullptr;
}

// Typerefs are skipped on both sides, so a typedef compares equal to its class. Two null types do
// not count as the same class.
a_boolean same_class(a_type* a, a_type* b) {
    return a != nullptr && b != nullptr && skip_typerefs(a) == skip_typerefs(b);
}

// The class whose members are named by the symbol.
a_type* naming_class(a_symbol* symbol) {
    // The symbol's own parent is preferred over that of its fundamental symbol. For a projection
    // placed in class D of a member of B this gives D, so privilege is tested against D and not B.
    if (symbol->flags & sf_parent_is_class)
        return symbol->parent.class_type;
    a_symbol* f = fundamental_symbol(symbol);
    return (f->flags & sf_parent_is_class) ? f->parent.class_type : nullptr;
}

a_type* enclosing_class_of(a_type* klass) {
    return class_of_entity(&skip_typerefs(klass)->source_corresp);
}

// Walks the access contexts from the innermost: a function (whose
// friendships the routine test reads), a member function's class, then each
// class level of that class and of the classes it is nested in. TRUE when
// a test holds for one of them.
template <typename ClassTest, typename RoutineTest>
a_boolean walk_access_contexts(ClassTest grants, RoutineTest grants_routine) {
    // Once a member function or a class has been passed, this holds the class whose level should
    // come next. Class levels that do not match it are skipped, while null accepts whichever class
    // level comes first.
    a_type* expected = nullptr;
    if (routine_access_context != nullptr) {
        if (grants_routine(routine_access_context))
            return TRUE;
        // With a routine context set, the classes come from the routine's own parent chain. The
        // scope stack is not consulted even when they all refuse, because the stack may describe a
        // different context when deferred checks are run.
        for (expected = class_of_entity(&routine_access_context->source_corresp);
             expected != nullptr; expected = enclosing_class_of(expected)) {
            if (grants(expected))
                return TRUE;
        }
        return FALSE;
    }
    // The walk follows the access_scope_depth links and not each stack entry, so levels outside
    // this chain have no influence on the result.
    for (int depth = access_scope_depth; depth >= 0;
         depth = scope_stack[depth].access_scope_depth) {
        a_scope_stack_entry* level = &scope_stack[depth];
        switch (level->kind) {
        case ssk_function:
        case ssk_routine_access:
            if (level->assoc_routine == nullptr)
                return FALSE;
            if (grants_routine(level->assoc_routine))
                return TRUE;
            expected = class_of_entity(&level->assoc_routine->source_corresp);
            // A function that is not a class member ends the walk, since no class lends it
            // privileges. Only its own friendships, tested just above, could have granted access.
            if (expected == nullptr)
                return FALSE;
            break;
        case ssk_class:
        case ssk_class_reactivation:
            if (expected == nullptr || same_class(level->assoc_type, expected)) {
                if (grants(level->assoc_type))
                    return TRUE;
                // After a class refuses, the class it is nested in is expected next. For a member
                // function of A::B the order is the function, then B, then A.
                expected = enclosing_class_of(level->assoc_type);
            }
            break;
        case ssk_template_instantiation:
            break;
        default:
            assertion_failed(__FILE__, __LINE__,
                             "have_particular_member_access_privilege:", "bad stack entry");
        }
        // A link must lead to a smaller depth. One that points to the same or a higher level ends
        // the walk here, which keeps the loop from running forever.
        if (level->access_scope_depth >= depth)
            break;
    }
    return FALSE;
}

// Null for a type that is not a class, so callers must test the result before reading the friend
// lists.
a_class_type_supplement* class_supplement_of(a_type* klass) {
    a_type* t = skip_typerefs(klass);
    return is_class_kind_type(t) ? t->variant.class_struct_union.extra_info : nullptr;
}

a_boolean list_holds_class(a_list_pair* list, a_type* klass) {
    for (a_list_pair* p = list; p != nullptr; p = p->next)
        if (same_class(p->type, klass))
            return TRUE;
    return FALSE;
}

// Whether the class declared the template its friend.
a_boolean template_befriended_by(a_symbol* templ, a_type* klass) {
    template_symbol_supplement* info = templ->variant.template_info;
    for (a_befriending_class* b = info != nullptr ? info->befriending_classes : nullptr;
         b != nullptr; b = b->next) {
        if (same_class(b->class_type, klass))
            return TRUE;
    }
    return FALSE;
}

// Whether the class declared the friend class its friend.
a_boolean befriended_by(a_type* friend_class, a_type* klass) {
    a_class_type_supplement* extra = class_supplement_of(klass);
    if (extra == nullptr)
        return FALSE;
    // types_1 holds the friend classes that klass itself declared. The lookup in the other
    // direction, from a class to those that befriended it, uses types_2 in
    // have_derived_member_access_privilege.
    if (list_holds_class(extra->types_1, friend_class))
        return TRUE;
    // A class template's definition, checked once, stands for its
    // instances: a friend instance of the template grants it access, which
    // each instance's own check then decides.
    a_type* t = skip_typerefs(friend_class);
    // Only a template prototype gets the wider treatment below. An ordinary class or a real
    // instance must be listed itself, so a friend X<int> does not let X<char> in.
    if (!is_class_kind_type(t) || !(t->byte_1 & ctb_template_prototype))
        return FALSE;
    a_symbol* templ = template_symbol_for_class_instance(t);
    if (templ == nullptr)
        return FALSE;
    // So does a class that declared the template its friend, even when the
    // only instance it befriends is itself.
    if (template_befriended_by(original_class_template_symbol(templ), klass))
        return TRUE;
    // Instances are compared by their template symbol. If klass befriends X<int>, the prototype of
    // X has the same template as that entry and is granted access.
    for (a_list_pair* p = extra->types_1; p != nullptr; p = p->next) {
        a_type* listed = skip_typerefs(p->type);
        if (is_class_kind_type(listed) && template_symbol_for_class_instance(listed) == templ)
            return TRUE;
    }
    return FALSE;
}

// Whether a protected member of the base keeps some access in the class.
a_boolean has_base_keeping_protected_access(a_type* klass, a_type* base_class) {
    a_type* derived = skip_typerefs(klass);
    if (!is_class_kind_type(derived) || same_class(derived, base_class))
        return FALSE;
    // A protected member survives one private derivation: with D : private B, protected combined
    // with private gives private, so D may still use it. With E : public D the next step starts
    // from private and gives no_access, so E gets nothing through this path.
    a_base_class* base = f_find_base_class(derived, base_class, FALSE);
    return base != nullptr && access_along_derivation_path(access_protected, base) != no_access;
}

// Whether the context has member-access privilege for a class that one of
// the derivations of the base passes through.
a_boolean path_class_grants_privilege(a_base_class* base) {
    // The class the base entry leaves is tried first, then the class left at each step of each
    // recorded derivation. One class with privilege is enough, so a null derived_class is simply
    // passed over.
    if (base->derived_class != nullptr && have_class_member_access_privilege(base->derived_class))
        return TRUE;
    for (a_list_pair* derivation = base->paths; derivation != nullptr;
         derivation = derivation->next) {
        for (a_list_pair* step = derivation->path; step != nullptr; step = step->next) {
            a_base_class* entry = step->base_class;
            if (entry != nullptr && entry->derived_class != nullptr &&
                have_class_member_access_privilege(entry->derived_class))
                return TRUE;
        }
    }
    return FALSE;
}

// The diagnostic must come first, because it reads the position and symbol that the reset then
// wipes. Only the header is carried over, so the name stays known while the locator no longer
// refers to a symbol and is marked erroneous.
void report_ambiguous(identifier_locator* locator) {
    diag_at_sym(es_error, msg_ambiguous, &locator->position, locator->symbol);
    symbol_header* header = locator->header;
    *locator = null_locator;
    locator->header = header;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous;
}

// The member of an overload set through which the chosen function is named:
// the member that is the function or projects it; for a function made from
// a member template of another class, the member naming a template of that
// class.
a_symbol* set_member_naming(a_symbol* set, a_symbol* function) {
    a_symbol* f = fundamental_symbol(set);
    // A set that is not overloaded is itself the name that was used, so it is returned unchanged.
    if (f->kind != sk_overloaded_function)
        return set;
    // The member m is returned and not the function, because m may be a projection with an access
    // and a parent class of its own. A private function of a base made public by a projection is
    // then judged as public.
    for (a_symbol* m = f->variant.overloaded_function.first; m != nullptr; m = m->next) {
        if (fundamental_symbol(m) == function)
            return m;
    }
    a_routine* routine =
        function->kind == sk_member_function ? function->variant.routine.ptr : nullptr;
    a_type* function_class = naming_class(function);
    // A function made from a template is not in the set itself, only its template is. This search
    // is needed just when the function's class differs from the class of the set; otherwise the
    // function stands for itself and is returned at the end.
    if (routine != nullptr && routine->template_args != nullptr && function_class != nullptr &&
        !same_class(function_class, naming_class(set))) {
        for (a_symbol* m = f->variant.overloaded_function.first; m != nullptr; m = m->next) {
            a_symbol* fm = fundamental_symbol(m);
            if (fm->kind == sk_function_template && same_class(naming_class(fm), function_class))
                return m;
        }
        assertion_failed(__FILE__, __LINE__, "overload_check_ambiguity_and_verify_access:",
                         "sym not found in overload set");
    }
    return function;
}

// For an overload set the first member represents the others, which is enough to choose a message
// number. An empty set gives null, and the caller then keeps the general message.
a_symbol* routine_symbol_of(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function) {
        a_symbol* first = f->variant.overloaded_function.first;
        f = first != nullptr ? fundamental_symbol(first) : nullptr;
    }
    return f;
}

void report_inaccessible(a_symbol* symbol, a_source_position* position) {
    int number = msg_inaccessible;
    a_symbol* routine_symbol = routine_symbol_of(symbol);
    if (routine_symbol != nullptr &&
        (routine_symbol->kind == sk_member_function || routine_symbol->kind == sk_routine) &&
        routine_symbol->variant.routine.ptr != nullptr) {
        a_routine* routine = routine_symbol->variant.routine.ptr;
        switch (routine->special_kind) {
        case sfk_constructor:
        case sfk_destructor:
        case sfk_conversion:
            number = msg_inaccessible_special;
            break;
        case sfk_operator:
            // Of the operators only assignment gets the special member message; the rest keep the
            // general one.
            if (routine->special_kind_data == assignment_operator_kind)
                number = msg_inaccessible_special;
            break;
        default:
            break;
        }
    }
    diag_at_sym(es_discretionary_error, number, position, symbol);
}

a_deferred_access_check* alloc_check() {
    return static_cast<a_deferred_access_check*>(
        alloc_symbol_tbl_node(stnk_deferred_access_check, sizeof(a_deferred_access_check)));
}

void free_check(a_deferred_access_check* check) {
    // The free routine releases a whole chain, so the link is cut first to release this check
    // alone.
    check->next = nullptr;
    free_symbol_tbl_node_chain(stnk_deferred_access_check, check);
}

// The level's checks, removed from it.
a_deferred_access_check* take_checks(a_scope_stack_entry* level) {
    a_deferred_access_check* checks = level->deferred_access_checks;
    level->deferred_access_checks = nullptr;
    level->deferred_access_checks_tail = nullptr;
    return checks;
}

// Keeps the checks in the order they were made, so that diagnostics come out in that order. The
// check becomes the tail and its next is not cleared here, so it must already be null; loops that
// move checks clear it first.
void append_check(a_scope_stack_entry* level, a_deferred_access_check* check) {
    if (level->deferred_access_checks_tail != nullptr)
        level->deferred_access_checks_tail->next = check;
    else
        level->deferred_access_checks = check;
    level->deferred_access_checks_tail = check;
}

a_scope_stack_entry* deferral_level() {
    if (access_deferral_depth < 0)
        assertion_failed(__FILE__, __LINE__,
                         "perform_deferred_access_checks:", "no access deferral level");
    return &scope_stack[access_deferral_depth];
}

} // namespace

uint8_t access_for_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    // An overload set has no single access. It passes here, and the function finally chosen is
    // tested by overload_check_ambiguity_and_verify_access.
    if (f->kind == sk_overloaded_function)
        return access_public;
    switch (symbol->kind) {
    case sk_undefined:
        return access_public;
    case sk_type:
        if (symbol->variant.type.is_injected_class_name)
            return access_public;
        break;
    case sk_projection:
        // A projection has its own access, independent of the access of the member it refers to,
        // so the entity below is not consulted.
        return symbol->variant.projection.flags & pjf_access;
    case sk_class_template:
    case sk_function_template:
        // Templates keep no access of their own yet.
        return access_public;
    case sk_namespace_projection:
        assertion_failed(__FILE__, __LINE__, "access_for_symbol:", "invalid symbol kind");
    default:
        break;
    }
    a_source_corresp* entity = source_corresp_for_symbol(symbol);
    if (entity == nullptr)
        assertion_failed(__FILE__, __LINE__, "access_for_symbol:", "symbol has no entity");
    return uint8_t(entity->flags3 & scf3_access);
}

uint8_t combine_access(uint8_t access, uint8_t step) {
    // Private access ends at the next step, since a private member of a base cannot be used from
    // the derived class whatever the derivation. Hence private (2) combined with public (0) gives
    // no_access (3).
    if (step == no_access || access >= access_private)
        return no_access;
    if (step == access_private)
        return access_private;
    // Only public and protected are left here. Equal values are kept and a mixture gives
    // protected, so public with protected is protected in either order.
    return access == step ? access : access_protected;
}

// A direct base's own access; the access along the path of another entry
// (for a virtual base, its preferred path, which stands first).
uint8_t derivation_access(a_base_class* base) {
    a_list_pair* derivation = base->paths;
    // A path whose single step is the entry itself must be handled here. Following it would call
    // derivation_access on the same entry again without end.
    if (derivation == nullptr || derivation->path == nullptr ||
        (derivation->path->next == nullptr && derivation->path->base_class == base)) {
        // The access field starts at bit 4 of the flags, so 0x10 gives 1 for protected and 0x20
        // gives 2 for private.
        unsigned access = (base->flags & bcf_access_bits) >> 4;
        return uint8_t(access == access_protected || access == access_private ? access
                                                                              : access_public);
    }
    return access_along_path_steps(access_public, derivation->path);
}

uint8_t access_along_path_steps(uint8_t access, a_list_pair* step) {
    if (step == nullptr)
        return access;
    // The recursion handles the last step first, the one nearest the class that holds the member,
    // and works outwards. Order matters: public through an inner private and an outer public step
    // gives private, then no_access, while inner public and outer private gives private.
    return combine_access(access_along_path_steps(access, step->next),
                          derivation_access(step->base_class));
}

uint8_t access_along_derivation_path(uint8_t access, a_base_class* base) {
    a_list_pair* derivation = base->paths;
    if (derivation == nullptr || derivation->path == nullptr)
        return combine_access(access, derivation_access(base));
    return access_along_path_steps(access, derivation->path);
}

uint8_t max_access_of_overloaded_functions(a_symbol* set) {
    if (set->kind != sk_overloaded_function)
        internal_error("max_access_of_overloaded_functions: bad symbol kind");
    // Starts from the most restrictive value and keeps the smallest, so the result is the access
    // of the most accessible function. Members with private and protected access give protected;
    // an empty set gives no_access.
    uint8_t best = no_access;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
        uint8_t access = access_for_symbol(m);
        if (access < best)
            best = access;
    }
    return best;
}

a_boolean have_class_member_access_privilege(a_type* target) {
    return walk_access_contexts(
        [target](a_type* klass) {
            // A class counts as privileged for itself and for classes that befriended it. The
            // routine test covers functions befriended directly, whose list of such classes is
            // kept on the routine.
            return same_class(klass, target) || befriended_by(klass, target);
        },
        [target](a_routine* routine) { return list_holds_class(routine->types, target); });
}

// A class derived from the class, or a friend of one, may use its protected
// members (through objects of its own kind).
a_boolean have_derived_member_access_privilege(a_type* target) {
    return walk_access_contexts(
        [target](a_type* klass) {
            if (has_base_keeping_protected_access(klass, target))
                return TRUE;
            a_class_type_supplement* extra = class_supplement_of(klass);
            // types_2 lists the classes that made klass their friend. A friend of a derived class
            // gets what that class may use, so each entry is tested as if it were the context.
            for (a_list_pair* p = extra != nullptr ? extra->types_2 : nullptr; p != nullptr;
                 p = p->next)
                if (has_base_keeping_protected_access(p->type, target))
                    return TRUE;
            return FALSE;
        },
        [target](a_routine* routine) {
            for (a_list_pair* p = routine->types; p != nullptr; p = p->next)
                if (has_base_keeping_protected_access(p->type, target))
                    return TRUE;
            return FALSE;
        });
}

static a_boolean have_access_across_path(a_symbol* member, a_type* naming) {
    uint8_t access = access_for_symbol(member);
    if (access == access_public)
        return TRUE;
    // Membership or friendship of the naming class opens both private and protected access.
    // Derivation, tested next, opens protected only, and no_access is refused to everyone.
    if (access != no_access && naming != nullptr && have_class_member_access_privilege(naming))
        return TRUE;
    if (access == access_protected && naming != nullptr &&
        have_derived_member_access_privilege(naming))
        return TRUE;
    return FALSE;
}

a_boolean symbol_is_accessible(a_symbol* symbol, a_type*) {
    // While a template prototype is being instantiated every symbol counts as accessible, so no
    // diagnostic and no deferred check arises from it. The depth is tested first because it is the
    // index into the stack.
    if (curr_scope_depth >= 0 &&
        (scope_stack[curr_scope_depth].flags2 & ssf2_prototype_instantiation))
        return TRUE;
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function || f->kind == sk_function_template)
        return TRUE;
    // A member of an anonymous union is used through the anonymous member
    // that holds it, and has that member's access too.
    if (f->anonymous_parent != nullptr && !symbol_is_accessible(f->anonymous_parent, nullptr))
        return FALSE;
    if (!(symbol->flags & sf_parent_is_class) && !(f->flags & sf_parent_is_class))
        return TRUE;
    return have_access_across_path(symbol, naming_class(symbol));
}

// The caller has already found the symbol inaccessible. The naming symbol is the one to test again
// later, while symbol is the one named in the message; a null naming symbol means they are the
// same.
void check_or_defer_access(identifier_locator* locator, a_symbol* symbol, a_symbol* naming_symbol) {
    if (access_deferral_depth >= 0 &&
        (scope_stack[access_deferral_depth].flags2 & ssf2_defers_access_checks)) {
        a_scope_stack_entry* level = &scope_stack[access_deferral_depth];
        a_deferred_access_check* check = alloc_check();
        check->symbol = symbol;
        check->naming_symbol = naming_symbol;
        check->position = locator->position;
        check->token_sequence_number = curr_token_tsn;
        append_check(level, check);
        return;
    }
    // The flag on the locator keeps a name that is checked several times from producing several
    // errors. It is set only when a diagnostic is issued here, not when the check is queued.
    if (locator->name_flags & ilnf_inaccessible_reported)
        return;
    report_inaccessible(fundamental_symbol(symbol), &locator->position);
    locator->name_flags |= ilnf_inaccessible_reported;
}

// TRUE means the symbol is ambiguous or was found inaccessible, and for the latter the diagnostic
// may only have been queued. The locator is reset after an ambiguity but keeps its symbol after an
// access failure.
a_boolean check_locator_symbol_ambiguity(identifier_locator* locator, a_boolean allow) {
    a_symbol* symbol = locator->symbol;
    if (symbol == nullptr)
        return FALSE;
    if (symbol->lookup_flags & slf_ambiguous) {
        a_boolean benign = allow && symbol->kind == sk_projection &&
                           (symbol->variant.projection.flags & pjf_benign_ambiguity);
        if (!benign) {
            report_ambiguous(locator);
            return TRUE;
        }
    }
    if (!symbol_is_accessible(symbol, nullptr)) {
        check_or_defer_access(locator, symbol, nullptr);
        return TRUE;
    }
    return FALSE;
}

void overload_check_ambiguity_and_verify_access(identifier_locator* locator, a_symbol* set) {
    a_symbol* chosen = locator->symbol;
    if (chosen == nullptr)
        return;
    if (chosen->lookup_flags & slf_ambiguous) {
        report_ambiguous(locator);
        return;
    }
    if (curr_scope_depth >= 0 &&
        (scope_stack[curr_scope_depth].flags2 & ssf2_prototype_instantiation))
        return;
    // Without a set named through a class there is no member access to verify, as for functions at
    // namespace scope.
    if (set == nullptr || naming_class(set) == nullptr)
        return;
    a_symbol* function = fundamental_symbol(chosen);
    a_symbol* naming = set_member_naming(set, function);
    if (!symbol_is_accessible(naming, nullptr))
        check_or_defer_access(locator, function, naming);
}

// The access of the member is not looked at here, so callers must call this only for protected
// members. The object's class must be the member's class or derived from it; otherwise the base
// lookup fails with an internal error.
void f_check_protected_member_access(a_symbol* symbol, a_type* object_type,
                                     a_source_position position) {
    if (object_type == nullptr || is_error_type(object_type))
        return;
    a_type* object_class = skip_typerefs(object_type);
    if (!is_class_kind_type(object_class) || have_class_member_access_privilege(object_class))
        return;
    a_symbol* member = fundamental_symbol(symbol);
    a_type* member_class = naming_class(member);
    if (member_class == nullptr)
        return;
    member_class = skip_typerefs(member_class);
    if (!same_class(object_class, member_class)) {
        a_base_class* base = find_base_class(object_class, member_class);
        if (base == nullptr)
            internal_error("f_check_protected_member_access: base class not found");
        // Covers objects of a class derived further. With B, D : B and F : D, a member of D may
        // use a protected member of B through an F, because the path from F to B passes through D.
        // Through an unrelated E : B it may not, and the error below is given.
        if (path_class_grants_privilege(base))
            return;
    }
    // Only a context whose access comes through derivation is restricted to
    // objects of its own kind.
    if (have_derived_member_access_privilege(member_class))
        diag_at_sym_type(es_discretionary_error, msg_protected_through_object, &position, member,
                         object_type);
}

namespace {

a_boolean is_direct_path(a_base_class* base, a_list_pair* path) {
    return path != nullptr && path->next == nullptr && path->base_class == base;
}

// One step of a conversion to a base, into the base of a direct entry: public,
// or the context may use the non-public members of the class it leaves.
a_boolean direct_step_is_accessible(a_base_class* base) {
    // Unlike the member checks, this asks whether the derivation itself is visible, so privilege
    // is tested for the derived class that names the base, not for the base.
    unsigned access = (base->flags & bcf_access_bits) >> 4;
    if (access == access_public)
        return TRUE;
    if (have_class_member_access_privilege(base->derived_class))
        return TRUE;
    return access == access_protected && have_derived_member_access_privilege(base->derived_class);
}

a_boolean entry_is_accessible(a_base_class* base);

// Each step must be accessible, since a conversion along the path goes through all of them.
a_boolean steps_are_accessible(a_list_pair* steps) {
    for (a_list_pair* step = steps; step != nullptr; step = step->next) {
        if (!entry_is_accessible(step->base_class))
            return FALSE;
    }
    return TRUE;
}

// A base reached by several derivations (a virtual base) is accessible when
// one of them is.
a_boolean entry_is_accessible(a_base_class* base) {
    a_list_pair* first = base->paths;
    if (first == nullptr || first->path == nullptr ||
        (first->next == nullptr && is_direct_path(base, first->path)))
        return direct_step_is_accessible(base);
    for (a_list_pair* derivation = first; derivation != nullptr; derivation = derivation->next) {
        // A direct derivation is judged by its own access bits. Passing it to steps_are_accessible
        // would come back to this same entry and never end.
        if (is_direct_path(base, derivation->path) ? direct_step_is_accessible(base)
                                                   : steps_are_accessible(derivation->path))
            return TRUE;
    }
    return FALSE;
}

} // namespace

a_boolean derivation_path_is_accessible(a_base_class* base_class) {
    return entry_is_accessible(base_class);
}

a_boolean virtual_base_path_is_accessible(a_base_class* virtual_base, a_type*) {
    return entry_is_accessible(virtual_base);
}

void perform_deferred_access_checks() {
    a_scope_stack_entry* level = deferral_level();
    // The whole list is detached before the loop. Checks that are appended again go to a new list
    // and are not visited twice.
    a_deferred_access_check* check = take_checks(level);
    while (check != nullptr) {
        a_deferred_access_check* next = check->next;
        check->next = nullptr;
        a_symbol* tested = check->naming_symbol != nullptr ? check->naming_symbol : check->symbol;
        level = &scope_stack[access_deferral_depth];
        a_boolean accessible = symbol_is_accessible(tested, nullptr);
        // A check that fails while the level still defers is kept for a later attempt. Once the
        // level no longer defers, the failure is reported and the check freed; a check that passes
        // is freed in both cases.
        if (!accessible && (level->flags2 & ssf2_defers_access_checks)) {
            append_check(level, check);
        } else {
            if (!accessible)
                report_inaccessible(fundamental_symbol(check->symbol), &check->position);
            free_check(check);
        }
        check = next;
    }
}

void perform_deferred_access_checks_for_routine(a_routine* routine) {
    a_scope_stack_entry* level = deferral_level();
    // Must be cleared before the checks run, or failing ones would be queued again and not
    // reported. It is cleared even when the list is empty, so later failures at this level are
    // reported at once.
    level->flags2 &= uint8_t(~ssf2_defers_access_checks);
    if (level->deferred_access_checks == nullptr)
        return;
    // The previous routine is saved and restored, so nested calls do not lose the outer context.
    a_routine* saved = routine_access_context;
    routine_access_context = routine;
    perform_deferred_access_checks();
    routine_access_context = saved;
}

void discard_deferred_access_checks() {
    free_symbol_tbl_node_chain(stnk_deferred_access_check, take_checks(deferral_level()));
}

void discard_deferred_access_checks_for_curr_token(uint32_t marker) {
    a_scope_stack_entry* level = deferral_level();
    a_deferred_access_check* check = take_checks(level);
    while (check != nullptr) {
        a_deferred_access_check* next = check->next;
        check->next = nullptr;
        // Both ends of the range are included. With marker 40 and current token 45, checks made at
        // tokens 40 to 45 are freed, and one from token 39 stays queued in its old order.
        if (check->token_sequence_number >= marker &&
            check->token_sequence_number <= curr_token_tsn) {
            free_check(check);
        } else {
            append_check(level, check);
        }
        check = next;
    }
}
