// Declarations that name instances of existing templates: explicit
// specializations ("template<> struct A<int> { ... };", "template<> int
// f<long>(long) { ... }", "template<> int A<char>::n = 9;"), explicit
// instantiations ("template struct A<long>;", "extern template int
// f<int>(int);") and the pragmas instantiate, do_not_instantiate and
// can_instantiate.
#include "parser/qor/templates.h"

#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/func_def.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_incomplete_type = 70;
constexpr int msg_function_type_from_typedef = 93;
constexpr int msg_expected_declaration = 169;
constexpr int msg_inherited_member = 298;
constexpr int msg_cannot_determine_instance = 299;
constexpr int msg_inline_not_function = 325;
constexpr int msg_invalid_explicit_instantiation = 484;
constexpr int msg_cannot_be_instantiated = 485;
constexpr int msg_compiler_generated = 486;
constexpr int msg_inline_instantiated = 487;
constexpr int msg_no_template_definition = 489;
constexpr int msg_specialized_not_instantiated = 490;
constexpr int msg_instantiation_scope = 758;
constexpr int msg_instantiated_twice = 760;
constexpr int msg_not_specializable = 792;
constexpr int msg_not_specializable_here = 503;
constexpr int msg_not_instantiable_here = 759;
constexpr int msg_specialization_after_use = 793;
constexpr int msg_not_a_template_name = 801;
constexpr int msg_no_templates_in_ec = 875;
constexpr int msg_specialization_precedes_instance = 789;
constexpr int msg_specialization_namespace = 1204;

// The unit's classes named by "#pragma can_instantiate", newest first.
struct a_can_instantiate_entry {
    // Points to the entry queued before this one; new entries go in at the head.
    a_can_instantiate_entry* next;
    a_symbol* instance;
};
// Head of the list. It is filled by explicitly_instantiate_class, walked by
// instantiate_can_instantiate_classes, registered as a translation unit variable and emptied when
// a unit starts.
a_can_instantiate_entry* can_instantiate_classes = nullptr;

// Kinds of explicit instantiation (the pragma kinds of the same names).
constexpr int eik_instantiate = 6;
constexpr int eik_do_not_instantiate = 7;
// For a class this only queues the instance; for a function or static data member it only sets a
// mark and requests nothing.
constexpr int eik_can_instantiate = 8;

// A class declared in a class template instance (or in a class nested in
// one) that is no template instance of its own: "Outer<char>::In".
a_boolean is_member_class_of_instance(a_symbol* symbol) {
    // A class with its own class_template is rejected here, so this test and is_class_instance do
    // not both accept one symbol.
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
        symbol->variant.class_struct_union.extra_info == nullptr ||
        symbol->variant.class_struct_union.extra_info->class_template != nullptr)
        return FALSE;
    a_type* type = symbol->variant.class_struct_union.type;
    // The flag is tested before parent.class_type is read, since the parent is a class only for
    // class members.
    if (!(type->source_corresp.flags2 & scf2_class_member))
        return FALSE;
    a_type* parent = type->source_corresp.parent.class_type;
    // The prototype of a template is not an instance, so members of the prototype are turned away
    // even though they sit in a class.
    return parent != nullptr && !(parent->byte_1 & ctb_template_prototype) &&
           class_is_in_template_instance(parent);
}

// Accepts null, so callers can pass the result of a lookup directly. A class that still depends on
// template parameters, such as A<T> named inside a template, has a class_template but is refused;
// A<int> is accepted.
a_boolean is_class_instance(a_symbol* symbol) {
    return symbol != nullptr && (symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
           symbol->variant.class_struct_union.extra_info != nullptr &&
           symbol->variant.class_struct_union.extra_info->class_template != nullptr &&
           !(symbol->variant.class_struct_union.type->variant.class_struct_union.class_flags2 &
             ctf2_template_dependent);
}

// The innermost namespace being declared in (none: the global one); the
// levels a qualified name opens do not count.
a_namespace* declaring_namespace() {
    // Walks from the innermost level outwards and stops at the file level. Class levels and
    // ssk_namespace_reactivation levels match neither test and are passed over: with file,
    // namespace N, reactivated M and a class on the stack, the result is N.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind == ssk_file)
            break;
        if (level.kind == ssk_namespace || level.kind == ssk_namespace_extension)
            return level.assoc_namespace;
    }
    return nullptr;
}

// TRUE when the entity belongs to the namespace being declared in or to
// one that it encloses.
a_boolean declared_in_current_scope(a_symbol* symbol) {
    // A null namespace means the global one, which encloses everything, so the answer there is
    // TRUE at once. While declaring in N, an entity of N::M passes and an entity of an unrelated
    // namespace does not.
    a_namespace* here = declaring_namespace();
    return here == nullptr || namespace_encloses(here, enclosing_namespace_of_symbol(symbol));
}

// An overload set does not count: callers must have reduced it to a single function, as
// named_entity does, before they read variant.routine.
a_boolean routine_symbol(a_symbol* symbol) {
    return symbol != nullptr && (symbol->kind == sk_routine || symbol->kind == sk_member_function);
}

// Skips a declaration to its ";" (left current) or through the "}" of a
// body.
void skip_rest_of_declaration() {
    // Nesting depth of braces, parentheses and brackets. In "f() { g(); }" the ";" is met at depth
    // 1 and skipped; the final "}" brings the depth back to 0 and ends the skip.
    int depth = 0;
    while (curr_token != tok_end_of_source) {
        if (depth == 0 && curr_token == tok_semicolon)
            return;
        if (curr_token == tok_lbrace || curr_token == tok_lparen || curr_token == tok_lbracket) {
            ++depth;
        } else if (curr_token == tok_rbrace || curr_token == tok_rparen ||
                   curr_token == tok_rbracket) {
            if (--depth <= 0 && curr_token == tok_rbrace) {
                get_token();
                // Callers expect to stop on a semicolon, so the skip ends with that token current
                // after a body too.
                if (curr_token != tok_semicolon)
                    curr_token = tok_semicolon;
                return;
            }
        }
        get_token();
    }
}

// The specifiers and the declarator of a declaration that names an
// existing entity; the declared type (none after an error).
a_type* scan_naming_declaration(a_decl_spec_control control, identifier_locator* locator,
                                decl_parse_state* parse_state, a_decl_spec_result* result,
                                a_type** spec_type) {
    decl_position_block position;
    init_decl_position(&position);
    a_storage_class storage_class = sc_unspecified;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    an_attribute* attributes = nullptr;
    decl_specifier_info info;
    init_decl_specifier_info(&info);
    *spec_type = nullptr;
    // The caller's control bit says whether a specialization or an instantiation is read. The type
    // is optional because a constructor, as in "A<int>::A()", has none.
    decl_specifiers(control | dsc_storage_class_allowed | dsc_type_allowed | dsc_type_optional |
                        dsc_inline_allowed,
                    result, &storage_class, spec_type, &qualifiers, &attributes, &info, &position);
    // Set up before the first return below, because both callers free parse_state.param_list
    // whatever the outcome.
    init_decl_parse_state(parse_state);
    *locator = null_locator;
    // No declarator follows, so the declaration can only name a class. Callers recognize this by a
    // null result together with a non-null *spec_type.
    if (curr_token == tok_semicolon || curr_token == tok_end_of_source) {
        free_attribute_list(attributes);
        return nullptr;
    }
    // Only these tokens may begin a declarator here. Anything else is reported now, and callers
    // see the raised error count.
    if (curr_token != tok_identifier && curr_token != tok_lparen && curr_token != tok_star &&
        curr_token != tok_and && curr_token != tok_operator) {
        error_at(msg_expected_declaration, &curr_token_pos);
        free_attribute_list(attributes);
        return nullptr;
    }
    a_declarator_result dresult = 0;
    a_type* type = nullptr;
    a_type* innermost = nullptr;
    // Fills in the locator, with the name, qualifier and any template arguments, and the complete
    // declared type. The attribute list is passed by address and may change, so it is freed only
    // afterwards.
    declarator(0x20D, &dresult, *spec_type, nullptr, locator, &type, &innermost, parse_state,
               &position, &attributes);
    issue_deferred_decl_diagnostics(parse_state);
    free_attribute_list(attributes);
    return type;
}

// lookup_word is a template argument list only while ilsf_template_args is set, so the flag must
// be tested before the cast. A null result alone does not tell whether the name was written with
// an argument list.
a_template_arg* locator_template_args(identifier_locator* locator) {
    return (locator->state_flags & ilsf_template_args)
               ? static_cast<a_template_arg*>(locator->lookup_word)
               : nullptr;
}

// TRUE when two routine types take the same parameters and qualify "this"
// alike (a member's type against the one a declarator outside its class
// gives).
a_boolean same_member_parameters(a_type* a, a_type* b) {
    // Both arguments must be routine types once typedefs are removed, since the routine variant is
    // read next. Return types are not compared, so a match says nothing about them.
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    const auto* ea = a->variant.routine.extra_info;
    const auto* eb = b->variant.routine.extra_info;
    // Of the qualifiers on "this" only const and volatile take part; a difference in another one
    // does not prevent a match.
    constexpr a_type_qualifier_set cv = tq_const | tq_volatile;
    if ((ea->flags3 & rtf3_has_ellipsis) != (eb->flags3 & rtf3_has_ellipsis) ||
        (ea->this_qualifiers & cv) != (eb->this_qualifiers & cv))
        return FALSE;
    a_param_type* pa = ea->param_type_list;
    a_param_type* pb = eb->param_type_list;
    // Stops at the end of the shorter list, so the lengths still have to be compared. For (int,
    // long) against (int), pa stands on long when pb is null, and the result is FALSE.
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
        if (!identical_types(pa->type, pb->type))
            return FALSE;
    }
    return pa == nullptr && pb == nullptr;
}

// The member function of the symbol (or overload set) with the declared
// parameters, or none.
a_symbol* member_matching_type(a_symbol* symbol, a_type* type) {
    // A lone symbol is treated as a set of one: m->next is followed only for a real overload set,
    // because for a single member it does not link overloads.
    const a_boolean set = symbol->kind == sk_overloaded_function;
    for (a_symbol* m = set ? symbol->variant.overloaded_function.first : symbol; m != nullptr;
         m = set ? m->next : nullptr) {
        if (m->kind == sk_member_function && m->variant.routine.ptr != nullptr &&
            same_member_parameters(m->variant.routine.ptr->type, type))
            return m;
    }
    return nullptr;
}

// The entity a declarator names, functions of a template found for the
// declared type. A member that a derived class's name reaches in its base
// is Pz298 (the base's member is taken).
a_symbol* named_entity(identifier_locator* locator, a_type* type, int severity) {
    // A qualified name that found nothing stays unresolved: looking it up in the current scope
    // could pick an unrelated entity of the same name.
    a_symbol* symbol = locator->symbol;
    if (symbol == nullptr && locator->header != nullptr &&
        !(locator->name_flags & ilnf_qualified)) {
        // The lookup gets a copy, so the flags, qualifier and position that are read from the
        // caller's locator further down stay as the declarator left them.
        identifier_locator lookup = *locator;
        symbol = curr_scope_id_lookup(&lookup, 0);
    }
    if (symbol == nullptr)
        return nullptr;
    // Must come before fundamental_symbol, which replaces the projection by the symbol behind it
    // and so hides that the name was inherited.
    if (symbol->kind == sk_projection && (locator->state_flags & ilsf_qualifier_is_class))
        error_at(msg_inherited_member, &locator->position);
    symbol = fundamental_symbol(symbol);
    if (type != nullptr && is_routine_type(type) &&
        (locator->state_flags & ilsf_qualifier_is_class)) {
        // A member of a class: a constructor is named by its class.
        a_type* class_type = locator->qualifier.class_type;
        if ((symbol->kind == sk_class_or_struct || symbol->kind == sk_type) &&
            class_type != nullptr) {
            // The constructor entry may itself be an overload set; the parameter match below then
            // picks the right one.
            a_class_symbol_supplement* members = class_symbol_supplement(class_type);
            if (members != nullptr && members->constructor != nullptr)
                symbol = members->constructor;
        }
        // Without written template arguments an ordinary member with the same parameters wins over
        // a member template. With members f(int) and f(long), "A<char>::f(long)" gives the second.
        // If none matches, the search for a template specialization below still gets its turn.
        if (locator_template_args(locator) == nullptr &&
            (symbol->kind == sk_overloaded_function || symbol->kind == sk_member_function)) {
            if (a_symbol* member = member_matching_type(symbol, type))
                return member;
        }
    }
    if (type != nullptr && is_routine_type(type) &&
        (symbol->kind == sk_function_template || symbol->kind == sk_overloaded_function ||
         (routine_symbol(symbol) && locator_template_args(locator) != nullptr))) {
        // The flag is passed beside the list, so that a null list after written "<>" stays
        // distinct from no list at all. The severity is the caller's; a null result means no
        // specialization fits the declared type.
        a_symbol* found = find_specialized_function_template(
            symbol, type, locator_template_args(locator),
            (locator->state_flags & ilsf_template_args) != 0, FALSE, severity, &locator->position);
        return found;
    }
    // Reached by static data members, classes and single functions written without template
    // arguments; the caller has to check the kind.
    return symbol;
}

} // namespace

// ---------------------------------------------------------------------------
// Explicit specializations

void check_specialization_namespace(a_symbol* symbol, a_source_position* position) {
    // This is stricter than declared_in_current_scope, which also accepts enclosing namespaces.
    // Specializing an entity of N::M from within N passes that check but gets this warning in
    // migration mode.
    if (migration_mode && enclosing_namespace_of_symbol(symbol) != declaring_namespace())
        warning_at_sym(msg_specialization_namespace, position, symbol);
}

// Does its work once for each template record: the flag is set on the first call and later calls
// return at once. For a function template every instance already on the list is reported, since it
// was made before the specialization was known.
void check_specialization_after_use(template_symbol_supplement* info, a_source_position* position,
                                    a_symbol* templ) {
    if (info->flags & tssf_specialized)
        return;
    info->flags |= tssf_specialized;
    check_specialization_namespace(templ, position);
    if (templ->kind == sk_function_template) {
        for (template_instance_info* i = info->instance_list; i != nullptr; i = i->next)
            error_at_sym2(msg_specialization_precedes_instance, position, templ, i->instance);
    }
}

// TRUE needs a written argument list and a resolved symbol: "f<int>" qualifies and plain "f" does
// not. An overload set qualifies as soon as it holds one function template.
a_boolean names_function_template_specialization(identifier_locator* locator) {
    if (!(locator->state_flags & ilsf_template_args) || locator->symbol == nullptr)
        return FALSE;
    a_symbol* set = fundamental_symbol(locator->symbol);
    return set->kind == sk_function_template ||
           (set->kind == sk_overloaded_function && overload_set_has_function_template(set));
}

// TRUE means the caller may go on, which includes the cases with nothing to check: a declaration
// that is no explicit specialization, or a class that is no instance. On success the instance is
// marked as explicitly specialized, so the call has a lasting effect.
a_boolean check_class_instance_specialization(a_symbol* instance, a_source_position* position,
                                              a_boolean explicit_specialization,
                                              a_boolean definition) {
    if (!explicit_specialization ||
        (!is_class_instance(instance) && !is_member_class_of_instance(instance)))
        return TRUE;
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    a_type* type = instance->variant.class_struct_union.type;
    // A complete type without the mark was made from the template, so the specialization comes too
    // late. After "template<> struct A<int>;" the mark is set, and a later declaration of A<int>
    // passes even when the type is complete.
    if (!supplement->explicitly_specialized && !(type->flags & tf_incomplete)) {
        error_at_sym(msg_specialization_after_use, position, instance);
        return FALSE;
    }
    (void)definition;
    supplement->explicitly_specialized = TRUE;
    return TRUE;
}

// Returns the kind of token that ended the declaration: tok_rbrace if a body was read, otherwise
// tok_semicolon. Classes need a single scan; functions and data members go through a token cache,
// because the entity has to be found before it is known how to define it.
a_token_kind explicit_specialization_declaration(a_source_position) {
    identifier_locator locator;
    decl_parse_state parse_state;
    a_decl_spec_result result = 0;
    a_type* spec_type = nullptr;
    if (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) {
        // A class: its definition is read by the class parser.
        a_type* type = scan_naming_declaration(dsc_explicit_specialization, &locator, &parse_state,
                                               &result, &spec_type);
        free_decl_parse_state_list(parse_state.param_list);
        if (type == nullptr && curr_token == tok_semicolon && spec_type != nullptr &&
            !is_error_type(spec_type)) {
            // The class may be named through a typedef, so the symbol is taken from the type
            // behind it. Only an instance or a member class of one can be specialized; a plain
            // class gets msg_not_specializable.
            a_type* class_type = skip_typerefs(spec_type);
            a_symbol* instance =
                is_class_kind_type(class_type) ? class_type->source_corresp.symbol : nullptr;
            if (instance == nullptr)
                error_at(msg_expected_declaration, &curr_token_pos);
            else if (!is_class_instance(instance) && !is_member_class_of_instance(instance))
                error_at_sym(msg_not_specializable, &curr_token_pos, instance);
        } else if (type != nullptr) {
            error_at(msg_expected_declaration, &locator.position);
            skip_rest_of_declaration();
        }
        return tok_semicolon;
    }
    // Other declarations are read once to find what they name, then again
    // to declare or define it.
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_boolean has_body = FALSE;
    // If the tokens cannot be collected there is nothing to scan, and the caller continues as
    // after a semicolon.
    if (!cache_function_template_tokens(&cache, &has_body)) {
        free_token_cache(&cache);
        return tok_semicolon;
    }
    const a_token_kind ending = has_body ? tok_rbrace : tok_semicolon;
    // The token that ended a declaration without a body goes into the cache too, so the scans
    // below meet their ";".
    if (!has_body)
        cache_curr_token(&cache);
    // Marks the end of the cached tokens. Both scans are drained up to this marker, so a scan that
    // stops early, or reads to the end, does not run into the declaration that follows.
    append_end_of_source_token(&cache);
    a_source_position saved_position = curr_token_pos;
    // Comparing with this count later keeps one mistake in the source from giving a second message
    // about a name that could not be found.
    const int errors = front_end_error_count;
    const int outer_depth = curr_scope_depth;
    insert_cached_tokens_into_stream(&cache);
    a_type* type = scan_naming_declaration(dsc_explicit_specialization, &locator, &parse_state,
                                           &result, &spec_type);
    // Has to be noted now, while the token after the declarator is current. For "template<> int
    // A<char>::n = 9;" it is TRUE, which makes this a definition; for "template<> int A<char>::n;"
    // it is FALSE.
    const a_boolean initialized = curr_token == tok_assign || curr_token == tok_lparen;
    a_symbol* entity = nullptr;
    if (type != nullptr && front_end_error_count == errors &&
        !(locator.state_flags & ilsf_erroneous)) {
        entity = named_entity(&locator, type, es_error);
        if (entity == nullptr && front_end_error_count == errors)
            error_at_str(msg_not_a_template_name, &locator.position,
                         locator.header != nullptr ? locator.header->text : "");
    }
    // Set when the entity must be defined by a second, ordinary scan of the same tokens.
    a_boolean replay = FALSE;
    if (entity != nullptr && !declared_in_current_scope(entity)) {
        error_at_sym(msg_not_specializable_here, &locator.position, entity);
        // The declaration named it: it is not reported as unreferenced too.
        if (a_source_corresp* corresp = source_corresp_for_symbol(entity))
            corresp->flags3 |= scf3_referenced;
        // Clearing the entity is how each check here gives up. The function does not return,
        // because the scopes must still be closed and the cached tokens drained.
        entity = nullptr;
    }
    if (entity != nullptr) {
        // Null when the entity has no instance record of its own. That is accepted in two cases: a
        // static data member with an initializer, and a member function of a class instance.
        template_instance_info* info = template_instance_info_of_symbol(entity);
        const a_boolean is_routine = routine_symbol(entity);
        a_boolean used = FALSE;
        if (info == nullptr && !(entity->kind == sk_static_data_member && initialized) &&
            !(entity->kind == sk_member_function &&
              is_class_instance(entity->parent.class_type->source_corresp.symbol))) {
            error_at_sym(msg_not_specializable, &locator.position, entity);
            entity = nullptr;
        } else if (entity->kind == sk_static_data_member) {
            a_variable* variable = entity->variant.static_data_member.ptr;
            // For a static data member a mere reference counts as use.
            used = variable != nullptr && (variable->source_corresp.flags3 & scf3_referenced);
            if (result & dsf_inline) {
                error_at(msg_inline_not_function, &locator.position);
                entity = nullptr;
            }
        } else if (is_routine && entity->kind == sk_member_function) {
            // A call (a virtual one too) or the address; a virtual member
            // is not used by its class's function table alone.
            a_routine* routine = entity->variant.routine.ptr;
            used = routine != nullptr &&
                   ((routine->source_corresp.flags3 & scf3_referenced) ||
                    (routine->flags2 & rf2_used) || (routine->flags1 & rf1_address_taken) ||
                    (routine->flags4 & rf4_called));
        } else if (is_routine) {
            // An instance of a function template counts as used once it is marked as needed.
            used = info != nullptr && (info->flags & tiif_needed);
        } else {
            error_at_sym(msg_not_specializable, &locator.position, entity);
            entity = nullptr;
        }
        // Use after an earlier explicit specialization is in order. With "template<> int
        // f<int>(int);", then a call, then the definition, the record already carries
        // tiif_explicit_spec and the definition is accepted.
        if (entity != nullptr && used && !(info != nullptr && (info->flags & tiif_explicit_spec))) {
            error_at_sym(msg_specialization_after_use, &locator.position, entity);
            entity = nullptr;
        }
        // The namespace is checked only for the first specialization of an entity, so a
        // declaration and its later definition do not both warn. It must precede the loop that
        // sets the flag.
        if (entity != nullptr && !(info != nullptr && (info->flags & tiif_explicit_spec)))
            check_specialization_namespace(entity, &locator.position);
        // All records chained through next_of_member are marked, so that a later instantiation
        // request finds the flag on whichever it looks at. With no record the loop does nothing.
        for (template_instance_info* i = info; entity != nullptr && i != nullptr;
             i = i->next_of_member)
            i->flags |= tiif_explicit_spec;
        if (entity != nullptr && is_routine && curr_token == tok_lbrace &&
            type->kind == tk_typeref) {
            // "F f<int> { ... }" with a typedef F of a function type.
            error_at(msg_function_type_from_typedef, &locator.position);
        } else if (entity != nullptr && is_routine &&
                   (entity->kind == sk_routine ||
                    routine_is_function_template_instance(entity->variant.routine.ptr)) &&
                   curr_token == tok_lbrace) {
            // A specialization of a function template (or of a member
            // template of a class instance) defined here.
            a_routine* routine = entity->variant.routine.ptr;
            // A second body is reported and not scanned; its tokens are dropped by the draining
            // loop below.
            if (routine->source_corresp.flags3 & scf3_defined) {
                error_at_sym(247, &locator.position, entity);
            } else {
                // The body is here, so "extern" taken from an earlier declaration no longer
                // applies.
                if (routine->storage_kind == sc_extern)
                    routine->storage_kind = sc_unspecified;
                // Whether a specialization is inline depends on its own specifiers and not on the
                // template's: the bit is cleared first and set again only if "inline" was written
                // here.
                routine->flags1 = uint8_t((routine->flags1 & ~rf1_inline) |
                                          ((result & dsf_inline) ? rf1_inline : 0));
                routine->source_corresp.position = locator.position;
                mark_routine_defined(routine);
                scan_function_body(routine, &parse_state, sfb_no_explicit_return);
            }
        } else if (entity != nullptr && (initialized || has_body)) {
            // A member of a class instance is defined as any other member.
            replay = TRUE;
        }
    }
    // Freed only now, because scan_function_body above still takes the parse state.
    free_decl_parse_state_list(parse_state.param_list);
    // A qualified declarator leaves its class's scope open.
    while (curr_scope_depth > outer_depth)
        pop_scope();
    // Drops what the first scan left unread, such as "= 9;" or the body of a member that will be
    // replayed.
    while (curr_token != tok_end_of_source)
        get_token();
    // Steps over the marker itself, back to the tokens after the declaration. This must happen
    // before the cache is inserted a second time. The position is then restored, since reading the
    // cache moved it.
    get_token();
    curr_token_pos = saved_position;
    // "template<> int A<char>::n = 9;" comes here and is defined by the ordinary declaration
    // scanner. "template<> int f<int>(int);" does not: marking its record was all it needed.
    if (replay) {
        insert_cached_tokens_into_stream(&cache);
        scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
        while (curr_token != tok_end_of_source)
            get_token();
        get_token();
        curr_token_pos = saved_position;
    }
    free_token_cache(&cache);
    return ending;
}

// ---------------------------------------------------------------------------
// Explicit instantiations

namespace {

// The severity is discretionary, so the callers do not stop on it and the instantiation is still
// carried out. Specializations, by contrast, give up when the same scope test fails.
void check_explicit_instantiation_scope(a_symbol* symbol, a_source_position* position) {
    if (!declared_in_current_scope(symbol))
        diag_at_sym(es_discretionary_error, msg_not_instantiable_here, position, symbol);
}

// TRUE guarantees that the routine has an instance record, on which apply_explicit_instantiation
// relies. With report FALSE the refusals are silent, as is wanted when a whole class is
// instantiated and some members do not qualify.
a_boolean routine_can_be_explicitly_instantiated(a_symbol* symbol, a_boolean report,
                                                 a_boolean from_pragma, int kind,
                                                 a_source_position* position) {
    template_instance_info* info = template_instance_info_of_symbol(symbol);
    a_routine* routine = symbol->variant.routine.ptr;
    // Tested first, so that a compiler-made member gets its own message and not the general one
    // for entities without a record.
    if (routine != nullptr && (routine->flags1 & rf1_implicitly_declared)) {
        if (report)
            diag_at_sym(from_pragma ? es_error : es_discretionary_error, msg_compiler_generated,
                        position, symbol);
        return FALSE;
    }
    if (info == nullptr && routine != nullptr && (routine->flags1 & rf1_inline) &&
        symbol->kind == sk_member_function &&
        is_class_instance(symbol->parent.class_type->source_corresp.symbol)) {
        // A member defined in its class template: inline, and made with
        // the class.
        if (report)
            diag_at_sym(from_pragma ? es_error : es_remark, msg_inline_instantiated, position,
                        symbol);
        return FALSE;
    }
    if (info == nullptr) {
        if (report)
            error_at_sym(msg_cannot_be_instantiated, position, symbol);
        return FALSE;
    }
    // A specialization has its own definition, so nothing can be made from the template. Asking
    // not to instantiate it does no harm and is let through.
    if ((info->flags & tiif_explicit_spec) && kind != eik_do_not_instantiate) {
        if (report)
            error_at_sym(msg_specialized_not_instantiated, position, symbol);
        return FALSE;
    }
    if (routine != nullptr && (routine->flags1 & rf1_inline)) {
        if (from_pragma) {
            if (report)
                error_at_sym(msg_inline_instantiated, position, symbol);
            return FALSE;
        }
        if (report)
            remark_at_sym(msg_inline_instantiated, position, symbol);
    }
    return TRUE;
}

// member_of_class is TRUE when explicitly_instantiate_class calls this for the members of a class.
// It silences the refusals and skips the checks for repetition and scope, which were the business
// of the class as a whole.
void apply_explicit_instantiation(a_source_position* position, a_symbol* symbol, int kind,
                                  a_boolean member_of_class, a_boolean from_pragma) {
    template_instance_info* info = template_instance_info_of_symbol(symbol);
    if (routine_symbol(symbol)) {
        if (!routine_can_be_explicitly_instantiated(symbol, !member_of_class, from_pragma, kind,
                                                    position))
            return;
    } else if (info == nullptr) {
        if (!member_of_class)
            error_at_sym(msg_cannot_be_instantiated, position, symbol);
        return;
    } else if ((info->flags & tiif_explicit_spec) && kind != eik_do_not_instantiate) {
        if (!member_of_class)
            error_at_sym(msg_specialized_not_instantiated, position, symbol);
        return;
    }
    // info is not null here: both branches above return without one. The flag is set only by an
    // instantiate request, so "extern template" followed by "template" passes, while anything
    // explicit after "template" is reported and ignored.
    if (!from_pragma && !member_of_class && (info->flags & tiif_explicitly_instantiated)) {
        diag_at_sym(es_discretionary_error, msg_instantiated_twice, position, symbol);
        return;
    }
    if (!from_pragma && !member_of_class)
        check_explicit_instantiation_scope(symbol, position);
    for (template_instance_info* i = info; i != nullptr; i = i->next_of_member) {
        switch (kind) {
        case eik_instantiate:
            // The two marks exclude each other, so a later instantiate request overrides an
            // earlier do_not_instantiate, and the reverse holds below.
            i->flags =
                uint16_t((i->flags & ~tiif_do_not_instantiate) | tiif_explicitly_instantiated);
            if (i->templ->kind == sk_function_template &&
                !i->templ->variant.template_info->defined) {
                // Reported once for the template.
                template_symbol_supplement* record = i->templ->variant.template_info;
                // The record belongs to the template, so f<int> and f<long> of one undefined
                // template give a single message.
                if (!record->mismatch_reported)
                    error_at_sym(msg_no_template_definition, position, symbol);
                record->mismatch_reported = TRUE;
                // Leaves the switch only; the remaining records of the chain are still visited.
                break;
            }
            record_template_instance_use(i, TRUE, 0);
            break;
        case eik_do_not_instantiate:
            // Withdraws both earlier kinds of request before the opposite mark is set.
            i->flags =
                uint16_t((i->flags & ~(tiif_explicitly_instantiated | tiif_can_instantiate)) |
                         tiif_do_not_instantiate);
            break;
        default:
            // Adds permission only. It neither requests the instance nor removes a
            // do_not_instantiate mark set before.
            i->flags |= tiif_can_instantiate;
            break;
        }
    }
}

// Records the kind on the class, completes the type if needed and then applies the kind to the
// members, entering nested classes by recursion. report is FALSE for those nested classes, which
// keeps their failures quiet and skips the checks meant for the class that was named.
void explicitly_instantiate_class(a_symbol* instance, int kind, a_source_position* position,
                                  a_boolean from_pragma, a_boolean report) {
    a_class_symbol_supplement* supplement = instance->variant.class_struct_union.extra_info;
    a_type* type = instance->variant.class_struct_union.type;
    if (!from_pragma && report && supplement->explicit_instantiation_kind == eik_instantiate &&
        kind == eik_instantiate) {
        diag_at_sym(es_discretionary_error, msg_instantiated_twice, position, instance);
        return;
    }
    if (kind == eik_can_instantiate) {
        // Completed at the end of the unit.
        if (supplement->explicit_instantiation_kind != eik_can_instantiate) {
            auto* entry = alloc_cleared_record<a_can_instantiate_entry>();
            entry->instance = instance;
            entry->next = can_instantiate_classes;
            can_instantiate_classes = entry;
        }
        supplement->explicit_instantiation_kind = uint8_t(kind);
        return;
    }
    if (!from_pragma && !gnu_cplusplus_mode && report)
        check_explicit_instantiation_scope(instance, position);
    supplement->explicit_instantiation_kind = uint8_t(kind);
    // Members can be listed only once the class is complete, even for do_not_instantiate, whose
    // marks are set on the member records.
    if (type->flags & tf_incomplete)
        f_instantiate_template_class(type);
    // Asked again because the attempt may have failed, for example when the class template is
    // declared but not defined.
    if (type->flags & tf_incomplete) {
        if (report)
            error_at(msg_incomplete_type, position);
        return;
    }
    a_class_symbol_supplement* members = class_symbol_supplement(type);
    for (a_symbol* s = members != nullptr ? members->member_list : nullptr; s != nullptr;
         s = s->next_in_scope) {
        // A nested class that is no instance of its own is entered only if it is complete and is
        // not the enclosing class itself, which would otherwise be walked again without end.
        if (is_class_instance(s) || ((s->kind == sk_class_or_struct || s->kind == sk_union) &&
                                     s->variant.class_struct_union.type != nullptr &&
                                     !(s->variant.class_struct_union.type->flags & tf_incomplete) &&
                                     s->variant.class_struct_union.type != type)) {
            explicitly_instantiate_class(s, kind, position, from_pragma, FALSE);
            continue;
        }
        // The same loop serves one member and an overload set; next is followed only within a set.
        const a_boolean set = s->kind == sk_overloaded_function;
        for (a_symbol* m = set ? s->variant.overloaded_function.first : s; m != nullptr;
             m = set ? m->next : nullptr) {
            template_instance_info* info = template_instance_info_of_symbol(m);
            if (info == nullptr)
                continue;
            // A member specialized on its own keeps that definition: after "template<> int
            // A<long>::f() { ... }", the declaration "template struct A<long>;" instantiates the
            // other members and leaves f alone.
            if ((info->flags & tiif_explicit_spec) && kind != eik_do_not_instantiate)
                continue;
            if (m->kind == sk_member_function) {
                a_routine* routine = m->variant.routine.ptr;
                if (routine == nullptr || (routine->flags1 & rf1_implicitly_declared) ||
                    (from_pragma && (routine->flags1 & rf1_inline)))
                    continue;
            } else if (m->kind != sk_static_data_member) {
                continue;
            }
            apply_explicit_instantiation(position, m, kind, TRUE, from_pragma);
        }
    }
}

// The declaration of an explicit instantiation or of a pragma's operand,
// after "template"; the kind is applied to what it names.
void explicit_instantiation_declaration(int kind, a_boolean from_pragma,
                                        a_source_position* position) {
    if (gnu_cplusplus_mode && (curr_token == tok_identifier || curr_token == tok_colon_colon) &&
        figis(fgo_quiet, nullptr) && curr_token == tok_identifier &&
        (peek_next_token() == tok_semicolon || peek_next_token() == tok_end_of_source)) {
        // GNU C++: a class named without its key.
        identifier_locator named = curr_identifier_locator;
        // The locator was copied while the name was current, since get_token below moves on and
        // the current locator with it.
        a_symbol* symbol = named.symbol;
        if (symbol == nullptr && named.header != nullptr && !(named.state_flags & ilsf_erroneous)) {
            identifier_locator lookup = named;
            symbol = curr_scope_id_lookup(&lookup, 0);
        }
        get_token();
        symbol = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
        if (symbol == nullptr || (named.state_flags & ilsf_erroneous) ||
            (symbol->kind == sk_type && is_error_type(symbol->variant.type.ptr)))
            error_at(msg_invalid_explicit_instantiation, position);
        else if (is_class_instance(symbol) &&
                 !symbol->variant.class_struct_union.extra_info->explicitly_specialized)
            explicitly_instantiate_class(symbol, kind, position, from_pragma, TRUE);
        else
            error_at_sym(msg_cannot_be_instantiated, position, symbol);
        return;
    }
    identifier_locator locator;
    decl_parse_state parse_state;
    a_decl_spec_result result = 0;
    a_type* spec_type = nullptr;
    // Any error during the scan raises this count, and then nothing is applied: a declaration that
    // was only partly understood must not mark an instance.
    const int errors = front_end_error_count;
    const int outer_depth = curr_scope_depth;
    a_type* type = scan_naming_declaration(dsc_explicit_instantiation, &locator, &parse_state,
                                           &result, &spec_type);
    // Unlike a specialization, an instantiation has no body to read, so the parameters can be
    // released at once.
    free_decl_parse_state_list(parse_state.param_list);
    // A qualified declarator leaves its class's scope open.
    while (curr_scope_depth > outer_depth)
        pop_scope();
    if (front_end_error_count != errors || (locator.state_flags & ilsf_erroneous))
        return;
    if (type == nullptr) {
        // A class only.
        a_type* class_type = spec_type != nullptr ? skip_typerefs(spec_type) : nullptr;
        // The class may be named through a typedef. An alias for A<int> therefore reaches the same
        // instance, while a type that is no class leaves this null and is reported as invalid.
        a_symbol* instance = class_type != nullptr && is_class_kind_type(class_type)
                                 ? class_type->source_corresp.symbol
                                 : nullptr;
        if (spec_type == nullptr || is_error_type(spec_type) || instance == nullptr)
            error_at(msg_invalid_explicit_instantiation, position);
        else if (!is_class_instance(instance))
            error_at_sym(msg_cannot_be_instantiated, position, instance);
        else if (instance->variant.class_struct_union.extra_info->explicitly_specialized)
            error_at_sym(msg_specialized_not_instantiated, position, instance);
        else
            explicitly_instantiate_class(instance, kind, position, from_pragma, TRUE);
        return;
    }
    a_symbol* entity = named_entity(&locator, type, es_error);
    // Needed even if an entity came back: for an inherited member named_entity reports an error
    // and still returns the base's member, which must not be instantiated.
    if (front_end_error_count != errors)
        return;
    if (entity == nullptr) {
        // For a function the name is at fault, as no template fits the declared type; for anything
        // else the declaration as a whole is reported.
        if (is_routine_type(type))
            error_at_str(msg_not_a_template_name, &locator.position,
                         locator.header != nullptr ? locator.header->text : "");
        else
            error_at(msg_invalid_explicit_instantiation, &locator.position);
        return;
    }
    // Functions were already matched by type in named_entity, but a data member is found by name
    // alone, so its type is checked here. With "static int n" in A, "template long A<char>::n;" is
    // rejected.
    a_variable* member =
        entity->kind == sk_static_data_member ? entity->variant.static_data_member.ptr : nullptr;
    // A type without a memory names the member in the memory the class
    // gave it.
    if (member != nullptr &&
        !f_types_are_compatible(member->type, type_in_memory_of(type, member->type), 5))
        // A static data member named with another type.
        error_at(msg_invalid_explicit_instantiation, &locator.position);
    else if (routine_symbol(entity) || entity->kind == sk_static_data_member)
        apply_explicit_instantiation(&locator.position, entity, kind, FALSE, from_pragma);
    else
        error_at(msg_invalid_explicit_instantiation, &locator.position);
}

} // namespace

// The current token must be "template" on entry. The result is tok_semicolon on every path,
// including errors, so the caller can resume with the next declaration.
a_token_kind scan_explicit_instantiation(a_boolean is_extern, a_source_position* position) {
    int depth = curr_scope_depth;
    // An empty scope stack is treated as file scope, which also keeps the index from going below
    // zero.
    uint8_t kind = depth >= 0 ? scope_stack[depth].kind : ssk_file;
    a_boolean allowed = kind == ssk_file || kind == ssk_namespace ||
                        kind == ssk_namespace_extension || kind == ssk_namespace_reactivation ||
                        (is_extern && kind == ssk_class);
    get_token(); // "template"
    if (!allowed) {
        error_at(msg_instantiation_scope, position);
        // Skips the whole declaration, so that its remains are not parsed as members or statements
        // of the scope it stands in.
        skip_rest_of_declaration();
        return tok_semicolon;
    }
    // The mode is im_none only while the declaration is processed.
    // explicit_instantiation_declaration reports errors and returns normally, so the restoring
    // line is reached after a failure too.
    const an_instantiation_mode saved_mode = instantiation_mode;
    instantiation_mode = im_none;
    // "extern template" promises that the instance is made elsewhere, hence the kind that forbids
    // making it here.
    explicit_instantiation_declaration(is_extern ? eik_do_not_instantiate : eik_instantiate, FALSE,
                                       position);
    instantiation_mode = saved_mode;
    if (curr_token != tok_semicolon && curr_token != tok_end_of_source)
        skip_rest_of_declaration();
    return tok_semicolon;
}

// Completes the queued classes that are still incomplete. Their members are not walked, in
// contrast to an instantiate request.
void instantiate_can_instantiate_classes() {
    for (a_can_instantiate_entry* e = can_instantiate_classes; e != nullptr; e = e->next) {
        a_type* type = e->instance->variant.class_struct_union.type;
        if (type->flags & tf_incomplete)
            f_instantiate_template_class(type);
    }
}

// Registers the list head as belonging to the translation unit; the size passed must stay that of
// the variable if its type changes.
void explicit_instantiation_one_time_init() {
    f_register_trans_unit_variable(&can_instantiate_classes, sizeof can_instantiate_classes, 0);
}

// The entries of the previous unit are dropped, not freed. Without this reset their symbols would
// be taken for classes of the new unit.
void explicit_instantiation_init_for_trans_unit() {
    can_instantiate_classes = nullptr;
}

// ---------------------------------------------------------------------------
// Instantiation pragmas

namespace {

// The member function of a class instance a pragma's name denotes: the
// member, or the only one of an overload set that the compiler did not
// make.
a_symbol* member_routine_of_class_instance(a_symbol* symbol) {
    // sf_parent_is_class is tested before parent.class_type is read, as the parent of another
    // symbol need not be a class.
    if (symbol == nullptr || !(symbol->flags & sf_parent_is_class) ||
        !is_class_instance(symbol->parent.class_type->source_corresp.symbol))
        return nullptr;
    if (symbol->kind == sk_member_function)
        return symbol;
    if (symbol->kind != sk_overloaded_function)
        return nullptr;
    a_symbol* found = nullptr;
    for (a_symbol* m = symbol->variant.overloaded_function.first; m != nullptr; m = m->next) {
        // Compiler-made members are passed over, so they cannot make a name ambiguous that has one
        // written function.
        if (m->kind != sk_member_function || m->variant.routine.ptr == nullptr ||
            (m->variant.routine.ptr->flags1 & rf1_implicitly_declared))
            continue;
        // Two written functions leave the choice open. For A<int>::f with f(int) and f(long) the
        // result is null, and the callback then reports msg_cannot_determine_instance for the set.
        if (found != nullptr)
            return nullptr;
        found = m;
    }
    return found;
}

} // namespace

void instantiation_pragma_callback(a_pending_pragma* pragma) {
    if (instantiation_scope_depth >= 0 || in_template_definition_context())
        return;
    const int kind = pragma->description->kind;
    a_source_position position = pragma->name_position;
    if (!dialect_has_templates()) {
        diag_at(es_discretionary_error, msg_no_templates_in_ec, &position);
        return;
    }
    // Saved after the early returns above, so each path that changes the mode also reaches the
    // line that restores it.
    const an_instantiation_mode saved_mode = instantiation_mode;
    instantiation_mode = im_none;
    begin_pragma_token_scan(pragma);
    position = curr_token_pos;
    a_boolean single_name = FALSE;
    if (curr_token == tok_identifier || curr_token == tok_colon_colon) {
        // A single name, perhaps qualified, ends the operand.
        figis(fgo_quiet, nullptr);
        // figis may join a qualified name into one identifier token, so the current token is
        // examined only after that call. "A<int>::f" alone is a single name; "int f(int)" is not
        // and is handled as a declaration.
        single_name = curr_token == tok_identifier && peek_next_token() == tok_end_of_source;
    }
    if (single_name) {
        identifier_locator locator = curr_identifier_locator;
        a_symbol* symbol = locator.symbol;
        if (symbol == nullptr && locator.header != nullptr &&
            !(locator.state_flags & ilsf_erroneous)) {
            identifier_locator lookup = locator;
            symbol = curr_scope_id_lookup(&lookup, 0);
        }
        // Reads past the name to the end of the operand; the locator was copied before this.
        get_token();
        symbol = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
        if (symbol == nullptr || (locator.state_flags & ilsf_erroneous)) {
            error_at(msg_invalid_explicit_instantiation, &position);
        } else if (is_class_instance(symbol)) {
            // Specialized classes are refused for all three kinds here, although a specialized
            // member still accepts do_not_instantiate.
            if (symbol->variant.class_struct_union.extra_info->explicitly_specialized)
                error_at_sym(msg_specialized_not_instantiated, &position, symbol);
            else
                explicitly_instantiate_class(symbol, kind, &position, TRUE, TRUE);
        } else if (a_symbol* member = member_routine_of_class_instance(symbol)) {
            // Passed as a directly named entity, not as a member of a class being instantiated, so
            // refusals are reported.
            apply_explicit_instantiation(&position, member, kind, FALSE, TRUE);
        } else if (symbol->kind == sk_static_data_member &&
                   template_instance_info_of_symbol(symbol) != nullptr) {
            apply_explicit_instantiation(&position, symbol, kind, FALSE, TRUE);
        } else if (symbol->kind == sk_overloaded_function || symbol->kind == sk_function_template) {
            // The name alone does not select one function. Writing the full declaration as the
            // operand does, because named_entity then matches the type.
            error_at_sym(msg_cannot_determine_instance, &position, symbol);
        } else {
            error_at_sym(msg_cannot_be_instantiated, &position, symbol);
        }
    } else if (curr_token == tok_identifier || curr_token == tok_lparen || curr_token == tok_star ||
               curr_token == tok_and || curr_token == tok_operator ||
               token_starts_declaration(FALSE, TRUE)) {
        // The operand has the form of an explicit instantiation without "template", so the same
        // function reads it and reports its own errors.
        explicit_instantiation_declaration(kind, TRUE, &position);
    } else {
        error_at(msg_invalid_explicit_instantiation, &position);
    }
    // Each branch above falls through to here, which pairs the call with begin_pragma_token_scan.
    // A return added in between would leave the scan open and the mode at im_none.
    end_pragma_token_scan(TRUE);
    instantiation_mode = saved_mode;
}
