// Member using-declarations and access declarations: a base member (every
// function of an overloaded set) brought into the class's scope as a
// projection with the access in effect at the declaration, its
// using-declaration entry, and the rules by which the class's own functions
// and earlier using-declarations hide or refuse such members (also those of
// namespace-scope using-declarations).

#include "parser/qor/class_decl.h"

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_expected_identifier = 40;
constexpr int msg_expected_semicolon = 65;
constexpr int msg_already_in_scope = 101;
constexpr int msg_invalid_base = 264;
constexpr int msg_inaccessible = 265;
constexpr int msg_ambiguous = 266;
constexpr int msg_member_named_like_class = 280;
constexpr int msg_alters_access = 720;
constexpr int msg_conflicts_with_using = 734;
constexpr int msg_using_conflicts = 735;
constexpr int msg_class_qualified_required = 738;
constexpr int msg_template_id = 753;
constexpr int msg_no_using_in_ec = 880;
constexpr int msg_duplicate_using = 941;
constexpr int msg_not_visible_in_direct_base = 1001;
constexpr int msg_names_constructor = 1012;
constexpr int msg_using_in_union = 1021;

// project_using_declared_member refuses a base member whose inherited access comes out as this
// value.
constexpr uint8_t no_access = 3;

// An overload set is judged by its first function. The result is null for a symbol whose parent is
// not a class, so the caller has to test for it.
a_type* class_of_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function && f->variant.overloaded_function.first != nullptr)
        f = fundamental_symbol(f->variant.overloaded_function.first);
    return (f->flags & sf_parent_is_class) ? skip_typerefs(f->parent.class_type) : nullptr;
}

// Looks through a projection to the function behind it. Fields, types, templates and whole
// overload sets give null, which callers read as "the overload rules do not apply"; a set
// therefore has to be walked member by member.
a_routine* routine_of(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    return (f->kind == sk_member_function || f->kind == sk_routine) ? f->variant.routine.ptr
                                                                    : nullptr;
}

// Compares what the symbols stand for rather than the symbols, so a projection made by an earlier
// using-declaration equals the member it projects.
a_boolean same_entity(a_symbol* a, a_symbol* b) {
    return fundamental_symbol(a) == fundamental_symbol(b);
}

// Two declarations of one function: the same routine, or functions of C
// linkage (one external name).
a_boolean same_function(a_routine* a, a_routine* b) {
    // Names are not compared: two different C functions would also count as one, so this is meant
    // for functions already found under a single name.
    return a == b || (routine_linkage_kind(skip_typerefs(a->type)) == nlk_c &&
                      routine_linkage_kind(skip_typerefs(b->type)) == nlk_c);
}

// TRUE when the symbol (or overload set) holds the entity.
a_boolean holds_entity(a_symbol* symbol, a_symbol* entity) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind != sk_overloaded_function)
        return same_entity(f, entity);
    for (a_symbol* m = f->variant.overloaded_function.first; m != nullptr; m = m->next)
        if (same_entity(m, entity))
            return TRUE;
    return FALSE;
}

// Answers TRUE for a destructor name, for a symbol that is a constructor or destructor (a set is
// judged by its first function), and for a name equal to that of the qualifying class, as in
// "using B::B". The last test compares name headers alone, so it holds whatever kind of symbol the
// lookup returned.
a_boolean is_constructor_or_destructor(identifier_locator* locator, a_symbol* found,
                                       a_type* qualifier) {
    if (locator->name_flags & ilnf_destructor)
        return TRUE;
    a_symbol* f = fundamental_symbol(found);
    if (f->kind == sk_overloaded_function && f->variant.overloaded_function.first != nullptr)
        f = fundamental_symbol(f->variant.overloaded_function.first);
    int special = special_function_kind_of_symbol(f);
    if (special == sfk_constructor || special == sfk_destructor)
        return TRUE;
    // The class's own name names its constructors.
    a_symbol* class_symbol = qualifier != nullptr ? qualifier->source_corresp.symbol : nullptr;
    return class_symbol != nullptr && locator->header == class_symbol->header;
}

// A member of an indirect base must be what each direct base that has the
// name finds for it.
a_boolean visible_in_a_direct_base(a_type* class_type, identifier_locator* locator,
                                   a_symbol* named) {
    // One direct base that finds the entity is enough for TRUE. Example: D derives from C, C from
    // A, and A has f. "using A::f" in D passes when lookup in C finds A's f. If C declares its own
    // f, the lookup finds that one, and with no other direct base leading to A's f the result is
    // FALSE.
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!(b->flags & bcf_direct))
            continue;
        // The caller still needs its locator, so the lookup works on a copy. The symbol already
        // found and the qualification are cleared there, so that the bare name is looked up afresh
        // in this direct base.
        identifier_locator copy = *locator;
        copy.symbol = nullptr;
        copy.name_flags &= uint8_t(~(ilnf_qualified | ilnf_global_qualifier));
        copy.state_flags &= uint8_t(~ilsf_qualifier_is_class);
        a_symbol* found =
            lookup_member_in_class(&copy, skip_typerefs(b->type), 0, nullptr, nullptr);
        if (found == nullptr)
            continue;
        a_symbol* f = fundamental_symbol(named);
        // For an overload set only the first function is searched for, and finding it stands for
        // the whole set.
        if (f->kind == sk_overloaded_function) {
            a_symbol* first = f->variant.overloaded_function.first;
            if (first != nullptr && holds_entity(found, first))
                return TRUE;
        } else if (holds_entity(found, f)) {
            return TRUE;
        }
    }
    return FALSE;
}

a_scope* class_il_scope(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// The class scope already holds a using-declaration of the entity through
// the same base.
a_boolean duplicate_using_declaration(a_type* class_type, a_symbol* named, a_type* base) {
    a_scope* scope = class_il_scope(class_type);
    // Without an IL scope no using-declaration has been recorded for the class, so nothing can be
    // repeated.
    if (scope == nullptr)
        return FALSE;
    // A set has no entry of its own, because its functions are entered one by one. Its first
    // function serves as the key.
    a_symbol* f = fundamental_symbol(named);
    if (f->kind == sk_overloaded_function)
        f = f->variant.overloaded_function.first != nullptr
                ? fundamental_symbol(f->variant.overloaded_function.first)
                : f;
    an_il_entry_kind kind = iek_none;
    void* entity = assoc_il_entry_and_kind(f, &kind);
    // Entity and base are both compared by pointer. The base passed in must therefore have its
    // typerefs skipped already, as the class types stored by project_using_declared_member have.
    for (a_using_declaration* d = scope->using_declarations; d != nullptr; d = d->next) {
        if ((d->flags & udf_member_using) && d->entity == entity &&
            d->scope_entity.class_type == base)
            return TRUE;
    }
    return FALSE;
}

// The using-declaration IL entry of one projected member.
void make_member_using_entry(a_symbol* member, a_source_position position, a_type* base,
                             uint8_t access, int depth) {
    an_il_entry_kind kind = iek_none;
    void* entity = assoc_il_entry_and_kind(fundamental_symbol(member), &kind);
    // A member without an IL entity gets neither an entry nor a reference record; the projection
    // already entered in the symbol table is not affected.
    if (entity == nullptr)
        return;
    a_using_declaration* entry = alloc_using_declaration();
    entry->position = position;
    entry->entity_kind = kind;
    entry->entity = entity;
    entry->flags |= udf_member_using;
    // This is the access of the using-declaration, not the access the member has in its base.
    entry->byte_1 = uint8_t(access & udb_access);
    entry->scope_entity.class_type = base;
    add_to_using_declarations_list(entry, depth);
    record_symbol_reference(0x1, fundamental_symbol(member), position, FALSE);
}

// A hidden type of the name stays behind the newly entered symbol.
void enter_in_class_scope(a_symbol* projection, int depth) {
    // Only type symbols are moved out of the way. Any other symbol found in this level stays where
    // it is, and the projection is simply entered.
    a_symbol* hidden_type = symbol_in_level(projection->header, depth);
    if (hidden_type != nullptr && hidden_type->kind != sk_type &&
        hidden_type->kind != sk_class_or_struct && hidden_type->kind != sk_union &&
        hidden_type->kind != sk_enum)
        hidden_type = nullptr;
    if (hidden_type != nullptr)
        remove_symbol(hidden_type);
    // The type goes back in after the projection; had it not been removed first, it would keep its
    // earlier place in the level.
    enter_symbol_in_scope(projection, depth, nullptr);
    if (hidden_type != nullptr)
        enter_symbol_in_scope(hidden_type, depth, nullptr);
}

} // namespace

// TRUE tells the caller not to enter the new member, which is not always an error: some cases are
// settled without a message. Anything that is not a function gives FALSE, since only functions can
// clash by their parameters.
a_boolean check_using_decl_conflict(a_symbol* new_member, a_symbol* existing,
                                    a_source_position* position) {
    a_routine* routine = routine_of(new_member);
    if (routine == nullptr)
        return FALSE;
    a_boolean in_class = (existing->flags & sf_parent_is_class) != 0;
    a_symbol* f = existing;
    a_symbol* first = f->kind == sk_overloaded_function ? f->variant.overloaded_function.first : f;
    // One loop serves a set and a lone symbol alike: for a lone symbol the step yields null, so
    // the body runs once.
    for (a_symbol* m = first; m != nullptr;
         m = f->kind == sk_overloaded_function ? m->next : nullptr) {
        a_routine* other = routine_of(m);
        if (other == nullptr)
            continue;
        // Example: the class declares f(int) and then names a base's f, which has f(int) and
        // f(double). The base's f(int) meets the class's own function and is dropped without a
        // message, while f(double) matches nothing and gets projected. At namespace scope two
        // different functions with the same parameters are an error instead.
        if (in_class) {
            if (m->kind == sk_projection && (m->variant.projection.flags & pjf_using) &&
                other == routine) {
                // The same member again: only with the same access.
                uint8_t access = uint8_t(m->variant.projection.flags & pjf_access);
                // A new member that is not a projection carries no access to compare, so the
                // stored one is taken and no message results.
                uint8_t wanted = uint8_t(new_member->kind == sk_projection
                                             ? new_member->variant.projection.flags & pjf_access
                                             : access);
                if (access != wanted)
                    error_at_sym(msg_alters_access, position, fundamental_symbol(m));
                return TRUE;
            }
            // A function of the class with the same parameters hides the
            // base's.
            if (m->kind != sk_projection && member_types_match(other->type, routine->type, FALSE))
                return TRUE;
        } else if (!same_function(other, routine) &&
                   member_types_match(other->type, routine->type, FALSE)) {
            error_at_sym2(msg_using_conflicts, position, fundamental_symbol(new_member),
                          fundamental_symbol(m));
            return TRUE;
        }
    }
    return FALSE;
}

// Covers the opposite order to check_using_decl_conflict: the using-declaration came first, and
// the symbol is a function declared later that is already in its overload set. Function templates,
// and symbols without a routine or a header, leave everything unchanged.
void remove_hidden_using_declarations(a_symbol* symbol, a_source_position* position) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_function_template)
        return;
    a_routine* routine = routine_of(f);
    if (routine == nullptr || symbol->header == nullptr)
        return;
    // The overload set that holds the symbol (on the inactive list in a
    // namespace entered again).
    a_symbol* set = nullptr;
    // The set is recognised by holding this very symbol, not an equal one. A function that stands
    // alone is in no set, so it has nothing to hide.
    for (a_symbol* list : {symbol->header->active, symbol->header->inactive}) {
        for (a_symbol* s = list; s != nullptr && set == nullptr; s = s->next) {
            if (s->kind != sk_overloaded_function || s->scope_number != symbol->scope_number)
                continue;
            for (a_symbol* m = s->variant.overloaded_function.first; m != nullptr; m = m->next)
                if (m == symbol)
                    set = s;
        }
    }
    if (set == nullptr)
        return;
    // The two scopes mark their using-declarations differently: in a class a projection must also
    // carry pjf_using, while in a namespace the symbol kind alone is enough.
    const a_boolean member = (f->flags & sf_parent_is_class) != 0;
    // Walking by the address of the link lets the first member be removed like any other, the
    // set's head being updated by the same assignment. After a removal the link is not advanced,
    // because it already leads to the next member.
    for (a_symbol** link = &set->variant.overloaded_function.first; *link != nullptr;) {
        a_symbol* m = *link;
        a_boolean using_projection =
            member ? m->kind == sk_projection && (m->variant.projection.flags & pjf_using)
                   : m->kind == sk_namespace_projection;
        a_routine* other = m != symbol && using_projection ? routine_of(m) : nullptr;
        // Namespace functions are compared by parameters only, members by their object qualifiers
        // as well. A base's "f() const" thus stays in the set beside the class's own "f()".
        if (other == nullptr || !member_types_match(other->type, routine->type, !member)) {
            link = &m->next;
            continue;
        }
        *link = m->next;
        m->next = nullptr;
        // In a namespace, a projection of the same function is dropped silently, as the new
        // declaration takes its place; only a different function with equal parameters is
        // reported.
        if (!member && !same_function(other, routine)) {
            error_at_sym2(msg_conflicts_with_using, position, f, fundamental_symbol(m));
        } else if (member) {
            // The IL entries are flagged, not deleted, so the declarations stay on record. The
            // base is not compared here, so entries for the routine made through different bases
            // are all flagged.
            a_scope* scope = class_il_scope(skip_typerefs(f->parent.class_type));
            for (a_using_declaration* d = scope != nullptr ? scope->using_declarations : nullptr;
                 d != nullptr; d = d->next) {
                if ((d->flags & udf_member_using) && d->entity == other)
                    d->flags |= udf_hidden;
            }
        }
    }
}

void project_using_declared_member(a_symbol* member, a_symbol* named, a_symbol** set,
                                   a_base_class* base, a_type* class_type,
                                   a_source_position position, uint8_t access) {
    (void)named;
    // The member may belong to a class further up than the base named in the declaration, so the
    // path to its own class is preferred. The named base is the fallback when that class is not
    // found among the bases.
    a_type* member_class = class_of_symbol(member);
    a_base_class* member_base =
        member_class != nullptr ? find_base_class(class_type, member_class) : nullptr;
    if (member_base == nullptr)
        member_base = base;
    // The inherited access only decides whether the member may be named at all. The projection
    // then takes the access of the declaration, which is how a protected base member can become
    // public.
    uint8_t inherited = access_along_derivation_path(access_for_symbol(member), member_base);
    if (inherited == no_access) {
        error_at_sym(msg_inaccessible, &position, fundamental_symbol(member));
        return;
    }
    a_routine* routine = routine_of(member);
    // Implicitly declared functions are not brought in, except operator kind 15, the one recorded
    // as copy_assignment further down.
    if (routine != nullptr && (routine->flags1 & rf1_implicitly_declared) &&
        !(routine->special_kind == sfk_operator && routine->special_kind_data == 15))
        return;
    a_symbol* projection = make_projection_symbol(member, class_type, member_base, nullptr, FALSE);
    // Access bits already in the new projection are cleared before the declared access is or-ed
    // in; otherwise old and new bits would mix into another access value.
    projection->variant.projection.flags &= uint8_t(~(pjf_access | pjf_from_using));
    projection->variant.projection.flags |= uint8_t((access & pjf_access) | pjf_using);
    projection->position = position;
    // This has to come before anything is entered: on a conflict the function returns with no
    // symbol in the scope and no using-declaration entry.
    if (*set != nullptr && check_using_decl_conflict(projection, *set, &position))
        return;
    int depth = class_level_depth(class_type);
    // The set is handed back through the pointer so that the next function of the same declaration
    // joins it. Starting from none, the first projection is entered alone, and later ones are
    // combined with what is there.
    if (*set != nullptr && is_function_symbol(*set)) {
        *set = enter_overloaded_symbol(projection, *set, FALSE, nullptr);
        if ((*set)->kind == sk_overloaded_function) {
            (*set)->flags |= sf_parent_is_class;
            (*set)->parent.class_type = class_type;
            set_mixed_static_nonstatic_flag(*set);
        }
    } else {
        enter_in_class_scope(projection, depth);
        *set = projection;
    }
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    // The supplement keeps the first symbol recorded for either purpose; one that is already set
    // is not replaced.
    if (routine != nullptr && supplement != nullptr) {
        if (routine->special_kind == sfk_operator && routine->special_kind_data == 15 &&
            supplement->copy_assignment == nullptr)
            supplement->copy_assignment = projection;
        if (routine->special_kind == sfk_conversion && supplement->conversion_functions == nullptr)
            supplement->conversion_functions = *set;
    }
    // The entry holds the base named in the declaration rather than the member's own class,
    // because duplicate_using_declaration later compares it with the qualifier.
    a_type* base_type = base != nullptr ? skip_typerefs(base->type) : member_class;
    make_member_using_entry(member, position, base_type, access, depth);
}

// Handles "using B::f;" and the access declaration "B::f;", which differ only in the tokens
// skipped at the start. All checks on the name and base come before the first projection is made,
// so a declaration refused by them leaves the class unchanged. The stop token added here has to be
// removed on every way out.
void member_using_decl(a_type* class_type, uint8_t access) {
    add_stop_token(tok_semicolon);
    // Shared way out for refused or postponed declarations. The skip relies on the semicolon being
    // a stop token, so the token is removed only afterwards, and the semicolon itself is then
    // consumed.
    auto finish = [] {
        free_curr_construct_pragmas();
        if (curr_token != tok_semicolon)
            skip_to_stop_token();
        remove_stop_token(tok_semicolon);
        if (curr_token == tok_semicolon)
            get_token();
    };
    if (curr_token == tok_using) {
        if (embedded_cplusplus_mode && !extended_embedded_cplusplus_mode)
            diag_at(es_discretionary_error, msg_no_using_in_ec, &curr_token_pos);
        get_token();
        if (curr_token == tok_typename)
            get_token();
    }
    a_source_position position = curr_token_pos;
    if (!figis(0, nullptr) || curr_token != tok_identifier) {
        syntax_error(msg_expected_identifier);
        finish();
        return;
    }
    identifier_locator locator = curr_identifier_locator;
    if (class_type->kind == tk_union) {
        error_at(msg_using_in_union, &position);
        finish();
        return;
    }
    // In a template definition the base may depend on the parameters: the
    // declaration is checked and entered in each instance.
    if (template_param_scope_depth != -1 || (class_type->byte_1 & ctb_template_prototype)) {
        finish();
        return;
    }
    if (!(locator.name_flags & ilnf_qualified) ||
        !(locator.state_flags & ilsf_qualifier_is_class)) {
        error_at(msg_class_qualified_required, &position);
        finish();
        return;
    }
    a_type* qualifier = skip_typerefs(locator.qualifier.class_type);
    a_boolean error = FALSE;
    a_symbol* found = coalesce_and_lookup_generalized_identifier(0, 0, &error);
    // The lookup works on the current locator and may have updated it, so the copy taken earlier
    // is refreshed before its flags and header are used.
    locator = curr_identifier_locator;
    if (error || found == nullptr || fundamental_symbol(found)->kind == sk_undefined) {
        finish();
        return;
    }
    if (is_constructor_or_destructor(&locator, found, qualifier)) {
        diag_at(strict_mode ? es_error : es_discretionary_error, msg_names_constructor, &position);
        finish();
        return;
    }
    if (found->lookup_flags & slf_ambiguous) {
        error_at_sym(msg_ambiguous, &position, found);
        finish();
        return;
    }
    if (locator.state_flags & ilsf_template_args) {
        error_at(msg_template_id, &position);
        finish();
        return;
    }
    a_base_class* base = find_base_class(class_type, qualifier);
    if (base == nullptr) {
        error_at(msg_invalid_base, &position);
        finish();
        return;
    }
    a_symbol* named = fundamental_symbol(found);
    // With an ambiguous base a nonstatic member does not tell which subobject is meant. A type or
    // a lone static function does not depend on a subobject and passes; an overload set is refused
    // whatever it holds.
    if ((base->flags & bcf_ambiguous) &&
        (named->kind == sk_field || named->kind == sk_overloaded_function ||
         (routine_of(named) != nullptr && routine_of(named)->storage_kind != sc_static))) {
        error_at_sym(msg_ambiguous, &position, found);
        finish();
        return;
    }
    if (!(base->flags & bcf_direct) && !visible_in_a_direct_base(class_type, &locator, named)) {
        error_at(msg_not_visible_in_direct_base, &position);
        finish();
        return;
    }
    int depth = class_level_depth(class_type);
    a_symbol* existing = symbol_in_level(locator.header, depth);
    // Two cases may share the name: an sk_type symbol already in the class, and functions meeting
    // functions, which are sorted out one by one later.
    if (existing != nullptr && existing->kind != sk_type &&
        !(is_function_symbol(existing) && is_function_symbol(named))) {
        error_at_str(msg_already_in_scope, &position, locator.header->text);
        finish();
        return;
    }
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    if (class_symbol != nullptr && class_symbol->header == locator.header) {
        error_at(msg_member_named_like_class, &position);
        finish();
        return;
    }
    discard_unbound_pragmas();
    // This has to run before projecting, because afterwards the search would find the entry made
    // by this very declaration.
    if (duplicate_using_declaration(class_type, named, qualifier)) {
        warning_at_sym(msg_duplicate_using, &position, named);
        finish();
        return;
    }
    // An existing type is not passed on as the set; enter_in_class_scope finds it again and places
    // it behind the projection.
    a_symbol* set = existing != nullptr && is_function_symbol(existing) ? existing : nullptr;
    if (named->kind == sk_overloaded_function) {
        for (a_symbol* m = named->variant.overloaded_function.first; m != nullptr; m = m->next)
            project_using_declared_member(fundamental_symbol(m), named, &set, base, class_type,
                                          position, access);
    } else {
        project_using_declared_member(named, named, &set, base, class_type, position, access);
    }
    // The normal end does not use the finish lambda: the name is still the current token, and
    // expect_token reports a missing semicolon, which finish would pass over silently.
    get_token();
    remove_stop_token(tok_semicolon);
    expect_token(tok_semicolon, msg_expected_semicolon);
}
