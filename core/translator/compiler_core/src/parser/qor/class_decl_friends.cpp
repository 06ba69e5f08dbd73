// Friend declarations: friend classes and friend functions (declared or
// defined in the class), and the friendship lists both ways that the access
// checks read: a class keeps its friend classes and friend routines, a
// friend class the classes that befriend it, a routine the classes whose
// friend it is.

#include "parser/qor/class_decl.h"

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// These numbers go to the diagnostic calls below, and the severity is chosen at the call.
// msg_omitted_class_key, for example, goes out as a warning in strict mode and as a remark
// otherwise.
constexpr int msg_invalid_friend = 277;
constexpr int msg_duplicate_friend = 324;
constexpr int msg_omitted_class_key = 451;
constexpr int msg_pointless_friend = 522;
constexpr int msg_typename_friend = 1011;
constexpr int msg_incompatible = 147;
constexpr int msg_inherited_member = 298;
constexpr int msg_already_defined = 302;
constexpr int msg_inline_not_allowed = 326;
constexpr int msg_ambiguous = 266;
constexpr int msg_cannot_define_here = 551;
constexpr int msg_qualified_friend_definition = 998;
constexpr int msg_non_template_friend = 1301;

// Typedefs are skipped first, so a class and a typedef of it give the same supplement. The
// argument must be a class, struct or union, since the union member is read without a kind check.
a_class_type_supplement* class_extra(a_type* class_type) {
    return skip_typerefs(class_type)->variant.class_struct_union.extra_info;
}

// Entries are compared by address. Callers therefore pass a class with its typedefs already
// skipped, or a typedef name would hide an entry that is there. An empty list gives FALSE.
a_boolean list_holds(a_list_pair* list, const void* entry) {
    for (a_list_pair* p = list; p != nullptr; p = p->next) {
        if (p->entry == entry)
            return TRUE;
    }
    return FALSE;
}

// Pushes the entry on the list; the node lives in the owner's region.
void push_pair(a_list_pair*& head, const void* owner, void* entry) {
    // The new pair goes to the head, so the lists run from the latest friend declaration to the
    // first. friend_functions_named hands out friends in that order.
    a_list_pair* pair = alloc_pair_like(owner);
    pair->entry = entry;
    pair->next = head;
    head = pair;
}

// The members of a prototype class still stand for template parameters. Friend declarations met
// there are kept off the friendship lists and are handled again for each instance.
a_boolean is_template_prototype_class(a_type* class_type) {
    return (skip_typerefs(class_type)->byte_1 & ctb_template_prototype) != 0;
}

// A routine symbol entered nowhere, with a routine entry, so that the body
// of a rejected (or not yet bound) friend can still be parsed.
a_symbol* make_unentered_friend_symbol(identifier_locator* locator, a_type* type) {
    // The routine is allocated with scope depth -1 and the symbol is flagged as not entered, so
    // name lookup cannot find it. The caller still gets a symbol with a routine and a position,
    // and needs no separate path for a rejected friend.
    a_symbol* symbol = alloc_symbol(sk_routine, locator->header, locator->position);
    symbol->flags |= sf_not_entered;
    a_routine* routine = alloc_routine_entry(type, sc_unspecified, -1);
    routine->source_corresp.position = locator->position;
    symbol->variant.routine.ptr = routine;
    return symbol;
}

// The kind is tested on the symbol as given, without following projections.
// declare_friend_function depends on this, because it reports an inherited member separately
// before it gets here.
a_boolean is_function_kind(a_symbol* symbol) {
    return symbol->kind == sk_member_function || symbol->kind == sk_overloaded_function ||
           symbol->kind == sk_function_template || symbol->kind == sk_routine;
}

// An overload set is represented by its first function, whose parent is taken as the parent of the
// whole set. The result is null for a function that belongs to no class, and the caller then
// reports the friend as incompatible.
a_type* class_of_member(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function && f->variant.overloaded_function.first != nullptr)
        f = fundamental_symbol(f->variant.overloaded_function.first);
    return (f->flags & sf_parent_is_class) ? f->parent.class_type : nullptr;
}

// A friend that names a member function of another class: the member whose
// type matches (nonstatic first, then static).
a_symbol* friend_member_function(a_member_decl_info* record, identifier_locator* locator,
                                 a_type* class_type, a_type* type, a_boolean definition) {
    a_symbol* found = locator->symbol;
    a_type* member_class = class_of_member(found);
    // Naming a member of the class itself is only warned about, since members have access anyway.
    // The search goes on and the friendship is still recorded.
    if (member_class != nullptr &&
        same_type_entry(skip_typerefs(member_class), skip_typerefs(class_type)))
        warning_at(msg_pointless_friend, &locator->position);
    a_symbol* member = nullptr;
    if (member_class != nullptr && is_routine_type(type)) {
        // A type that comes through a typedef is copied, because this_class is changed below and
        // the typedef's own routine type may be used by other declarations.
        a_type* routine =
            type->kind == tk_typeref ? make_routine_type_copy(skip_typerefs(type), TRUE) : type;
        a_routine_type_supplement* extra = skip_typerefs(routine)->variant.routine.extra_info;
        a_type* saved_class = extra->this_class;
        // The friend declaration was parsed outside the member's class, so its type does not yet
        // name that class. A null this_class is how member_types_match recognizes a static member,
        // so the class is filled in for the search.
        extra->this_class = skip_typerefs(member_class);
        member = find_member_matching_type(found, routine, nullptr);
        if (member == nullptr) {
            extra->this_class = nullptr;
            member = find_member_matching_type(found, routine, nullptr);
        }
        // Without a typedef, extra belongs to the caller's own type. The old class has to be put
        // back whether or not a member was found.
        extra->this_class = saved_class;
    }
    if (member == nullptr) {
        error_at_sym(msg_incompatible, &locator->position, found);
        return nullptr;
    }
    a_routine* member_routine = member->variant.routine.ptr;
    // "inline" on a friend that is only declared is refused unless the member is inline already.
    // The friendship is still granted after this error.
    if ((record->spec_result & dsf_inline) && !definition && !(member_routine->flags1 & rf1_inline))
        error_at(msg_inline_not_allowed, &record->position);
    // A member of another class can't be given its body here, so both branches report an error and
    // return null. The caller then makes an unentered symbol that carries the body.
    if (definition) {
        if (routine_is_defined(member_routine))
            error_at_sym(msg_already_defined, &locator->position, member);
        else
            error_at_sym(msg_cannot_define_here, &locator->position, member);
        return nullptr;
    }
    record_symbol_reference(0x1, member, locator->position, FALSE);
    return member;
}

// A friend function of a namespace: declared (or redeclared) there.
a_symbol* friend_namespace_function(a_member_decl_info* record, identifier_locator* locator,
                                    a_type* type, a_boolean definition) {
    // A class found inside a function counts as local whatever its nesting there. This affects the
    // "main" test, the implied inline and whether a definition is accepted.
    a_boolean qualified = (locator->name_flags & (ilnf_qualified | ilnf_global_qualifier)) != 0;
    a_boolean local_class = function_scope_depth != -1;
    // A friend defined in the class must have a plain name. "friend void N::f() {}" and "friend
    // void f<int>() {}" both stop here, before anything is declared.
    if (definition && (qualified || (locator->state_flags & ilsf_template_args))) {
        error_at(msg_qualified_friend_definition, &locator->position);
        return nullptr;
    }
    a_storage_class storage_class = record->storage_class;
    // Only "extern" or no storage class fits a friend. Any other one is reported and dropped, and
    // the declaration continues as if none had been written.
    if (storage_class != sc_unspecified && storage_class != sc_extern) {
        error_at(784, &record->position);
        storage_class = sc_unspecified;
    }
    a_boolean is_inline = (record->spec_result & dsf_inline) != 0;
    // The program's entry: "::main", or "main" of a class outside every
    // function and namespace.
    a_boolean is_main = locator->header != nullptr && locator->header->length == 4 &&
                        std::memcmp(locator->header->text, "main", 4) == 0 &&
                        ((locator->name_flags & ilnf_global_mapping) ||
                         (!qualified && namespace_scope_depth == 0 && !local_class));
    // The storage class and the inline flag are passed by address, so the check can change them
    // before they go into routine_info. This branch also keeps a "main" defined in the class from
    // being made inline by the next one.
    if (is_main)
        check_main_declaration(nullptr, type, &storage_class, &is_inline, &locator->position);
    // A definition in a class is inline, except in a local class.
    else if (definition && !local_class)
        is_inline = TRUE;
    // The structure starts zeroed and the flags are built up only after is_inline has its final
    // value. Setting drf_inline earlier would miss the inline implied by a definition in the
    // class.
    a_decl_routine_info routine_info{};
    routine_info.flags = drf_friend | drf_in_class;
    if (is_inline)
        routine_info.flags |= drf_inline;
    if (definition)
        routine_info.flags |= drf_definition;
    if (is_main)
        routine_info.flags |= drf_main;
    // Declared from the class level as a member declaration would be: an
    // unqualified name belongs to the innermost enclosing namespace (the
    // block around a local class), a qualified one to its namespace.
    identifier_locator name = *locator;
    // The lookup before this may have found a symbol in the class or in an outer scope. Clearing
    // it for an unqualified name keeps decl_routine from taking that symbol as the one being
    // declared.
    if (!qualified)
        name.symbol = nullptr;
    a_symbol* symbol = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* extern_symbol = nullptr;
    uint32_t kinds = SRK_DECLARATION | (definition ? SRK_DEFINITION : 0);
    // decl_routine works on the copy, which is then written back over *locator. Callers see the
    // resulting symbol and error state there, and must save beforehand whatever they need from the
    // old locator.
    decl_routine(&name, storage_class, type, &routine_info, kinds, kinds, &record->info, 0, nullptr,
                 nullptr, nullptr, &symbol, &linkage, &prior_type, &extern_symbol,
                 &record->position_block);
    *locator = name;
    if (symbol == nullptr || (name.state_flags & ilsf_erroneous))
        return nullptr;
    // The definition is refused only after decl_routine has run, so the function itself has been
    // declared. Null makes the caller put the body on an unentered symbol.
    if (definition && local_class) {
        error_at_sym(msg_cannot_define_here, &locator->position, symbol);
        return nullptr;
    }
    return symbol;
}

// The prototype class of the class template instance whose definition is
// being replayed, or none.
a_symbol* prototype_of_instance_being_instantiated(a_type* class_type) {
    // Null is returned for a class with no symbol, for a class that is not being instantiated from
    // a template, and for the prototype itself. A non-null result therefore means that the friend
    // declaration is being met again for an instance.
    a_symbol* symbol = skip_typerefs(class_type)->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return nullptr;
    a_class_symbol_supplement* extra = symbol->variant.class_struct_union.extra_info;
    if (extra == nullptr || !extra->being_instantiated || extra->class_template == nullptr ||
        extra->class_template->variant.template_info == nullptr)
        return nullptr;
    a_symbol* prototype = extra->class_template->variant.template_info->prototype_class;
    return prototype != symbol ? prototype : nullptr;
}

} // namespace

a_symbol* declare_pending_friend_routine(a_member_decl_info* record, identifier_locator* locator,
                                         a_type* prototype_type, a_type* type,
                                         a_boolean definition) {
    // A declaration that names a function of the namespace by a type that
    // depends on the class template's parameters: each instance befriends
    // another plain function, not a template's specialization.
    const a_boolean plain = !definition &&
                            !(locator->name_flags & (ilnf_qualified | ilnf_global_qualifier)) &&
                            !(locator->state_flags & ilsf_template_args);
    // The position, like the test for a plain name above, is taken before the call because
    // friend_namespace_function overwrites *locator.
    a_source_position position = locator->position;
    a_symbol* symbol = friend_namespace_function(record, locator, type, definition);
    // prototype_type is the friend's type as recorded in the prototype, where parameters are still
    // visible. With "template<class T> struct S { friend void f(T); };", S<int> declares f(int),
    // and only the recorded type shows that T was involved. A null prototype_type gives no
    // warning.
    if (symbol != nullptr && plain && prototype_type != nullptr &&
        type_contains_template_param(prototype_type))
        diag_at_sym(es_warning, msg_non_template_friend, &position, symbol);
    return symbol;
}

void make_class_friend_of_class(a_type* class_type, a_type* friend_type) {
    if (friend_type == nullptr || is_error_type(friend_type))
        return;
    // A friendship of the prototype would say nothing about any instance, so nothing is recorded
    // for it.
    if (is_template_prototype_class(class_type))
        return;
    a_type* friend_class = skip_typerefs(friend_type);
    // A template parameter has no class supplement of its own. Its proxy class takes its place, so
    // the kind check and the lists below have a class to work on.
    if (is_template_param_type(friend_class))
        friend_class = proxy_class_for_template_param(friend_class);
    if (!is_class_kind_type(friend_class))
        internal_error("make_class_friend_of_class: friend is not a class");
    a_type* klass = skip_typerefs(class_type);
    if (same_type_entry(klass, friend_class)) {
        warning_at(msg_pointless_friend, &curr_token_pos);
        return;
    }
    a_class_type_supplement* friend_extra = class_extra(friend_class);
    a_class_type_supplement* extra = class_extra(klass);
    if (friend_extra == nullptr || extra == nullptr)
        return;
    if (list_holds(friend_extra->types_2, klass))
        remark_at(msg_duplicate_friend, &curr_token_pos);
    // The two pushes belong together: types_2 of the friend lists the classes that befriend it,
    // and types_1 of the class lists its friends. Each node is allocated for the class whose list
    // holds it. Recording only one side would make the access checks disagree.
    push_pair(friend_extra->types_2, friend_class, klass);
    push_pair(extra->types_1, klass, friend_class);
}

// This is the counterpart of make_class_friend_of_class for routines. The routine gets the class
// in its types list and the class gets the routine in its routines list, and both must be updated
// together. A null routine is ignored.
void make_routine_friend_of_class(a_routine* routine, a_type* class_type) {
    a_type* klass = skip_typerefs(class_type);
    a_class_type_supplement* extra = class_extra(klass);
    if (routine == nullptr || extra == nullptr)
        return;
    if (list_holds(routine->types, klass))
        remark_at(msg_duplicate_friend, &curr_token_pos);
    push_pair(routine->types, routine, klass);
    push_pair(extra->routines, klass, routine);
}

void declare_friend_class(a_type* type, a_type* class_type, a_member_decl_info* record) {
    if (type == nullptr || is_error_type(type))
        return;
    a_type* skipped = skip_typerefs(type);
    // Qualifiers are gathered through typedefs, so a const hidden in a typedef name is refused
    // just like "friend const X;". A template parameter is let through as a possible class.
    if ((!is_class_kind_type(skipped) && !is_template_param_type(skipped)) ||
        !qualifiers_are_empty(accumulated_type_qualifiers(type, TRUE))) {
        error_at(msg_invalid_friend, &record->position);
        return;
    }
    a_decl_spec_result result = record->spec_result;
    if (result & dsf_typename) {
        error_at(msg_typename_friend, &record->position);
        return;
    }
    // Unlike the errors above, this one does not return. "friend inline class X;" is reported, but
    // X still becomes a friend, which avoids further access errors later.
    if (result & (dsf_inline | dsf_virtual))
        error_at(msg_invalid_friend, &record->position);
    // "friend X;" with no class key gets here, while "friend class X;" does not. The suggested key
    // follows the type's kind, and a template parameter falls to "class".
    if (!(result & (dsf_elaborated_only | dsf_type_defined))) {
        const char* key = skipped->kind == tk_struct  ? "struct"
                          : skipped->kind == tk_union ? "union"
                                                      : "class";
        // A sequence number of zero means that no position was stored for the type specifier, so
        // the position of the whole declaration is used.
        a_source_position name = record->position_block.type_specifier_position.seq != 0
                                     ? record->position_block.type_specifier_position
                                     : record->position;
        diag_at_str(strict_mode ? es_warning : es_remark, msg_omitted_class_key, &name, key);
    }
    make_class_friend_of_class(class_type, type);
}

a_symbol* declare_friend_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type, a_boolean definition) {
    // While a template is being declared, a friend function is bound to nothing and no friendship
    // is recorded. That happens when an instance replays the declaration and comes down to the
    // code below.
    if (template_param_scope_depth != -1 || is_template_prototype_class(class_type)) {
        a_symbol* symbol = make_unentered_friend_symbol(locator, type);
        // Each instance's replay meets the declaration at the same token.
        if (is_template_prototype_class(class_type) &&
            class_type->source_corresp.symbol != nullptr)
            record_member_by_sequence_number(class_type->source_corresp.symbol, symbol);
        return symbol;
    }
    a_symbol* symbol = nullptr;
    a_boolean erroneous =
        (locator->state_flags & ilsf_erroneous) || is_error_type(type) || !is_routine_type(type);
    if (!erroneous && (locator->state_flags & ilsf_qualifier_is_class)) {
        a_symbol* found = locator->symbol;
        // The order of these tests matters. An ambiguous result is reported before its kind is
        // looked at, and a projection, meaning an inherited member, before is_function_kind would
        // reject it with a less exact message.
        if (found != nullptr && (found->lookup_flags & slf_ambiguous)) {
            error_at_sym(msg_ambiguous, &locator->position, found);
        } else if (found == nullptr || fundamental_symbol(found)->kind == sk_undefined) {
            // The qualified lookup reported the missing member.
        } else if (found->kind == sk_projection) {
            error_at(msg_inherited_member, &locator->position);
        } else if (is_function_kind(found) && found->kind != sk_routine) {
            symbol = friend_member_function(record, locator, class_type, type, definition);
        } else {
            error_at_sym(msg_incompatible, &locator->position, found);
        }
    } else if (!erroneous) {
        // For an instance, the prototype's symbol recorded at the same token supplies the type
        // before substitution. If nothing was recorded there, null is passed, and that only turns
        // off the warning about non-template friends.
        a_symbol* prototype = prototype_of_instance_being_instantiated(class_type);
        a_symbol* recorded = prototype != nullptr ? member_by_sequence_number(prototype) : nullptr;
        symbol = prototype != nullptr
                     ? declare_pending_friend_routine(
                           record, locator,
                           recorded != nullptr && recorded->kind == sk_routine &&
                                   recorded->variant.routine.ptr != nullptr
                               ? recorded->variant.routine.ptr->type
                               : nullptr,
                           type, definition)
                     : friend_namespace_function(record, locator, type, definition);
    }
    // Each failure above arrives here with a null symbol. No friendship is recorded, but the
    // caller still gets a symbol, marked as defined if a body follows.
    if (symbol == nullptr) {
        symbol = make_unentered_friend_symbol(locator, type);
        if (definition)
            mark_routine_defined(symbol->variant.routine.ptr);
        return symbol;
    }
    a_routine* routine = symbol->variant.routine.ptr;
    make_routine_friend_of_class(routine, class_type);
    if (definition) {
        apply_routine_pragmas(symbol);
        process_bound_pragmas(symbol, nullptr);
    }
    return symbol;
}

// This steps through the friends that share one name. Start with *cursor null and pass the same
// cursor again for the next match. For friends f(int), g and f(char), declared in that order,
// asking for f gives f(char), then f(int), then null. The final null also resets the cursor, so
// one more call would start from the beginning.
a_symbol* friend_functions_named(a_type* class_type, symbol_header* header, a_list_pair** cursor) {
    a_class_type_supplement* extra = class_extra(class_type);
    a_list_pair* p =
        *cursor != nullptr ? (*cursor)->next : (extra != nullptr ? extra->routines : nullptr);
    for (; p != nullptr; p = p->next) {
        a_symbol* symbol = p->routine != nullptr ? p->routine->source_corresp.symbol : nullptr;
        // Names are compared by the address of their header, so the caller must pass the header
        // itself. Routines without a symbol are passed over.
        if (symbol != nullptr && symbol->header == header) {
            *cursor = p;
            return symbol;
        }
    }
    *cursor = nullptr;
    return nullptr;
}
