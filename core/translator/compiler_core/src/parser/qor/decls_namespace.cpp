// Namespace definitions (named and unnamed), namespace aliases,
// using-directives and using-declarations.

#include "parser/qor/decls.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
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
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Marks of a namespace level pushed by a definition: an extension level
// (fourth flag byte) and the std namespace (sixth flag byte).
constexpr uint8_t ssf4_namespace_definition = 0x10;
constexpr uint8_t ssf6_std_namespace = 0x02;

// Using-directive flags: the directive of an unnamed namespace.
constexpr uint8_t udf_implicit = 0x08;

a_namespace* namespace_of_symbol(a_symbol* symbol) {
    return symbol != nullptr && symbol->kind == sk_namespace ? symbol->variant.namespace_info.ptr
                                                             : nullptr;
}

// Embedded C++ has neither namespaces nor using-declarations; the keywords
// stay so that the constructs are still parsed.
a_boolean dialect_has_namespaces() {
    return namespaces_enabled && (!embedded_cplusplus_mode || extended_embedded_cplusplus_mode);
}

// The namespace of the current level (null for the file scope).
a_namespace* current_namespace() {
    if (namespace_scope_depth <= 0)
        return nullptr;
    return scope_stack[namespace_scope_depth].assoc_namespace;
}

void set_parent_namespace(a_symbol* symbol, a_source_corresp* entity) {
    a_namespace* ns = current_namespace();
    if (symbol != nullptr) {
        symbol->parent.namespace_entry = ns;
        symbol->flags &= uint8_t(~sf_parent_is_class);
    }
    if (entity != nullptr) {
        entity->parent.namespace_entry = ns;
        entity->flags2 &= uint8_t(~scf2_class_member);
    }
}

// Appends a using entry to the IL scope of the level.
void append_using_entry(a_using_declaration* entry, int depth) {
    a_scope_stack_entry* level = &scope_stack[depth];
    a_scope* scope = level->assoc_scope;
    if (scope == nullptr)
        return;
    a_scope_list_tails* tails = list_tails_of_level(level);
    if (tails->using_declarations != nullptr)
        tails->using_declarations->next = entry;
    else
        scope->using_declarations = entry;
    tails->using_declarations = entry;
}

// The unnamed-namespace symbol of the current level (made on first use).
a_symbol* unnamed_namespace_symbol_of_level(a_source_position position, a_boolean* made) {
    *made = FALSE;
    a_symbol* fresh = make_unnamed_namespace_symbol(position);
    int32_t number = scope_stack[curr_scope_depth].number;
    for (a_symbol* s = fresh->header->active; s != nullptr; s = s->next) {
        if (s->kind == sk_namespace && s->scope_number == number)
            return s;
    }
    for (a_symbol* s = fresh->header->inactive; s != nullptr; s = s->next) {
        if (s->kind == sk_namespace && s->scope_number == number)
            return s;
    }
    *made = TRUE;
    add_symbol_to_scope_list(curr_scope_depth, fresh, nullptr);
    link_symbol_into_symbol_table(fresh, curr_scope_depth, TRUE);
    return fresh;
}

// Looks a namespace name up at the current token: the namespace, or null
// after a diagnostic.
a_namespace* scan_namespace_name(a_source_position* position) {
    *position = curr_token_pos;
    a_boolean error = FALSE;
    a_symbol* found = coalesce_and_lookup_generalized_identifier(0, 5, &error);
    if (error)
        return nullptr;
    identifier_locator* locator = &curr_identifier_locator;
    if (locator->symbol != nullptr && (locator->symbol->lookup_flags & slf_ambiguous)) {
        error_at_sym(266, position, locator->symbol);
        return nullptr;
    }
    a_namespace* ns = namespace_of_symbol(found);
    if (ns == nullptr) {
        error_at(725, position);
        return nullptr;
    }
    return ns;
}

void skip_namespace_body() {
    if (curr_token != tok_lbrace)
        return;
    flush_until_matching_token();
}

// The body of a namespace definition, the current level being the
// namespace's.
void scan_namespace_body() {
    if (!expect_token(tok_lbrace, 130))
        return;
    add_stop_token(tok_rbrace);
    while (curr_token != tok_rbrace && curr_token != tok_end_of_source)
        scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
    remove_stop_token(tok_rbrace);
    process_curr_token_pragmas();
    expect_token_no_consume(tok_rbrace, 67);
}

a_boolean same_namespace(a_namespace* a, a_namespace* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return f_skip_namespace_aliases(a) == f_skip_namespace_aliases(b);
}

a_using_declaration* make_using_decl(a_symbol* symbol, a_source_position position, int depth) {
    an_il_entry_kind kind = iek_none;
    void* entity = assoc_il_entry_and_kind(fundamental_symbol(symbol), &kind);
    if (entity == nullptr)
        internal_error("make_using_decl: no IL entry for symbol");
    a_using_declaration* entry = alloc_using_declaration();
    entry->position = position;
    entry->entity_kind = kind;
    entry->entity = entity;
    append_using_entry(entry, depth);
    return entry;
}

a_boolean is_function_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    return f != nullptr && (f->kind == sk_routine || f->kind == sk_member_function ||
                            f->kind == sk_function_template || f->kind == sk_overloaded_function);
}

// TRUE when the function set (or single function) already holds the entity.
a_boolean set_holds_entity(a_symbol* set, a_symbol* entity) {
    a_symbol* f = fundamental_symbol(set);
    if (f->kind != sk_overloaded_function)
        return symbols_denote_same_entity(f, entity);
    for (a_symbol* m = f->variant.overloaded_function.first; m != nullptr; m = m->next)
        if (symbols_denote_same_entity(fundamental_symbol(m), entity))
            return TRUE;
    return FALSE;
}

// Declares one entity of a using-declaration in the current scope. A
// function joins the scope's function or overload set of the name (*set,
// which it becomes when there is none yet).
void declare_using_member(a_symbol* entity, identifier_locator* locator, a_namespace* qualifier,
                          a_boolean replace, a_symbol** set) {
    a_symbol* f = fundamental_symbol(entity);
    a_boolean reported = FALSE;
    a_symbol* projection = nullptr;
    if (set != nullptr && *set != nullptr && is_function_symbol(f)) {
        if (set_holds_entity(*set, f))
            return;
        a_symbol* existing = *set;
        if (check_using_decl_conflict(f, existing, &locator->position))
            return;
        projection = make_namespace_projection_symbol(f, locator->position, decl_scope_depth);
        locator->symbol = projection;
        a_boolean in_namespace = !(existing->flags & sf_parent_is_class) &&
                                 existing->parent.namespace_entry != nullptr;
        *set = enter_overloaded_symbol(projection, existing, in_namespace,
                                       in_namespace ? existing->parent.namespace_entry : nullptr);
        (*set)->parent.namespace_entry = nullptr;
    } else {
        if (replace) {
            identifier_locator current = *locator;
            current.symbol = nullptr;
            a_symbol* existing = curr_scope_id_lookup(&current, lo_accept_projections);
            if (existing != nullptr && existing->kind == sk_namespace_projection)
                remove_symbol(existing);
        }
        projection = enter_namespace_projection_symbol(f, locator, decl_scope_depth, &reported);
        if (set != nullptr && !reported && is_function_symbol(f))
            *set = projection;
    }
    projection->parent.namespace_entry = nullptr;
    if (f->kind == sk_undefined || reported)
        return;
    a_using_declaration* entry = make_using_decl(f, locator->position, decl_scope_depth);
    entry->scope_entity.namespace_entry = qualifier;
    record_symbol_reference(0x1, f, locator->position, FALSE);
}

// A typedef that names the class or enum of its own name.
a_boolean is_tag_typedef(a_symbol* symbol) {
    if (symbol->kind != sk_type)
        return FALSE;
    a_type* type = type_named_by_symbol(symbol);
    type = type != nullptr ? skip_typerefs(type) : nullptr;
    if (type == nullptr || (!is_class_kind_type(type) && !is_enum_type(type)))
        return FALSE;
    a_symbol* tag = type->source_corresp.symbol;
    return tag != nullptr && tag->header == symbol->header;
}

// A using-declaration of a type name brings in the tag of the same name
// too; TRUE when the name is then visible as a type in the current scope.
a_boolean declare_using_tag_with_same_name(identifier_locator* locator, a_namespace* qualifier,
                                           a_symbol* existing) {
    identifier_locator tag_locator = *locator;
    tag_locator.symbol = nullptr;
    a_symbol* tag = qualifier != nullptr ? lookup_in_namespace(&tag_locator, qualifier, lo_tag)
                                         : lookup_in_scope(curr_file_scope(), &tag_locator, lo_tag);
    if (tag == nullptr)
        return FALSE;
    tag = fundamental_symbol(tag);
    if (!is_tag_typedef(tag) && tag->kind != sk_class_or_struct && tag->kind != sk_union &&
        tag->kind != sk_enum)
        return FALSE;
    if (existing != nullptr && symbols_denote_same_entity(fundamental_symbol(existing), tag))
        return TRUE;
    identifier_locator current = *locator;
    declare_using_member(tag, &current, qualifier, FALSE, nullptr);
    return TRUE;
}

} // namespace

void add_using_directive_entry(a_namespace* ns, int depth, a_source_position position,
                               a_boolean implicit, an_attribute* attributes) {
    a_using_declaration* directive = alloc_using_declaration();
    directive->position = position;
    directive->flags = udf_namespace_level | udf_transitive;
    if (implicit)
        directive->flags |= udf_implicit;
    directive->entity_kind = iek_namespace;
    directive->entity = ns;
    directive->word_1 = uintptr_t(next_symbol_sequence_number());
    if (attributes != nullptr)
        apply_using_directive_attributes(attributes, directive, ns);
    append_using_entry(directive, depth);
    add_using_directive_at_depth(directive, depth);
}

a_token_kind scan_namespace_definition() {
    if (!dialect_has_namespaces())
        diag_at(es_discretionary_error, 877, &curr_token_pos);
    a_source_position namespace_position = curr_token_pos;
    get_token();
    a_boolean unnamed = curr_token == tok_lbrace;
    a_boolean alias = FALSE;
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    if (!unnamed) {
        if (figis(0x80000, nullptr) && curr_token == tok_identifier) {
            locator = curr_identifier_locator;
            if (locator.name_flags & ilnf_qualified) {
                error_at(283, &locator.position);
                locator.state_flags |= ilsf_erroneous;
            } else if (locator.name_flags & (ilnf_operator_function | ilnf_conversion_function)) {
                error_at(502, &locator.position);
                locator.state_flags |= ilsf_erroneous;
            }
            get_token();
            alias = curr_token == tok_assign;
        } else {
            add_stop_token(tok_semicolon);
            add_stop_token(tok_lbrace);
            syntax_error(40);
            remove_stop_token(tok_lbrace);
            remove_stop_token(tok_semicolon);
            locator.state_flags |= ilsf_erroneous;
            if (curr_token == tok_semicolon)
                return tok_semicolon;
        }
    }
    // Where the definition stands.
    const a_boolean at_namespace_level = decl_scope_depth == namespace_scope_depth &&
                                         curr_scope_depth == decl_scope_depth;
    if (!at_namespace_level) {
        uint8_t kind = scope_stack[curr_scope_depth].kind;
        if (alias) {
            if (kind != ssk_block && kind != ssk_function) {
                error_at(726, &namespace_position);
                locator.state_flags |= ilsf_erroneous;
            }
        } else {
            error_at(724, &namespace_position);
            free_curr_construct_pragmas();
            skip_namespace_body();
            return tok_rbrace;
        }
    }
    // The symbol.
    a_symbol* existing = nullptr;
    if (!unnamed && !(locator.state_flags & ilsf_erroneous)) {
        identifier_locator lookup = locator;
        lookup.symbol = nullptr;
        existing = curr_scope_id_lookup(&lookup, 0);
        if (existing != nullptr) {
            a_namespace* ns = namespace_of_symbol(existing);
            if (ns == nullptr || (ns->is_alias != 0) != alias) {
                error_at_str(101, &locator.position, locator.header->text);
                existing = nullptr;
                locator.state_flags |= ilsf_erroneous;
            }
        }
    }
    if (alias) {
        get_token(); // "="
        add_stop_token(tok_semicolon);
        a_namespace* target = nullptr;
        a_source_position target_position = curr_token_pos;
        if (!figis(0x80000, nullptr) || curr_token != tok_identifier) {
            free_curr_construct_pragmas();
            syntax_error(40);
        } else {
            target = scan_namespace_name(&target_position);
            get_token();
        }
        remove_stop_token(tok_semicolon);
        if (target != nullptr && !(locator.state_flags & ilsf_erroneous)) {
            if (existing != nullptr) {
                a_namespace* old = namespace_of_symbol(existing);
                if (same_namespace(old->variant.namespace_entry, target))
                    record_symbol_declaration(0x1, existing, locator.position, FALSE);
                else
                    error_at_sym(247, &locator.position, existing);
            } else {
                a_symbol* symbol =
                    declare_symbol_from_locator(sk_namespace, &locator, decl_scope_depth, FALSE);
                a_namespace* ns = alloc_namespace(TRUE);
                ns->variant.namespace_entry = target;
                symbol->variant.namespace_info.ptr = ns;
                vyr_enter_symbol_scope_info(&ns->source_corresp, symbol);
                set_parent_namespace(symbol, &ns->source_corresp);
                add_to_namespaces_list(ns);
                record_symbol_declaration(0x3, symbol, locator.position, FALSE);
                if (target->source_corresp.symbol != nullptr)
                    record_symbol_reference(0x1, target->source_corresp.symbol, target_position,
                                            FALSE);
            }
        }
        expect_token_no_consume(tok_semicolon, 65);
        return tok_semicolon;
    }
    // A definition.
    a_symbol* symbol = nullptr;
    a_namespace* ns = nullptr;
    a_boolean is_new = FALSE;
    a_boolean is_std = FALSE;
    if (unnamed) {
        a_boolean made = FALSE;
        symbol = unnamed_namespace_symbol_of_level(curr_token_pos, &made);
        is_new = made;
        if (!made)
            ns = namespace_of_symbol(symbol);
    } else if (existing != nullptr) {
        symbol = existing;
        ns = namespace_of_symbol(existing);
    } else if (curr_scope_depth == 0 && std_namespace_symbol != nullptr &&
               !(locator.state_flags & ilsf_erroneous) && locator.header != nullptr &&
               std::strcmp(locator.header->text, "std") == 0) {
        symbol = enter_std_namespace_once(&locator);
        ns = namespace_of_symbol(symbol);
        is_std = TRUE;
    } else {
        symbol = declare_symbol_from_locator(sk_namespace, &locator, decl_scope_depth, FALSE);
        is_new = TRUE;
    }
    if (is_new) {
        ns = alloc_namespace(FALSE);
        symbol->variant.namespace_info.ptr = ns;
        vyr_enter_symbol_scope_info(&ns->source_corresp, symbol);
        set_parent_namespace(symbol, &ns->source_corresp);
        a_namespace_symbol_supplement* info = symbol->variant.namespace_info.extra_info;
        a_namespace* enclosing = current_namespace();
        a_namespace_symbol_supplement* enclosing_info =
            enclosing != nullptr && enclosing->source_corresp.symbol != nullptr
                ? enclosing->source_corresp.symbol->variant.namespace_info.extra_info
                : nullptr;
        if (unnamed || (enclosing_info != nullptr && (enclosing_info->flags & nsf_unnamed)))
            info->flags |= nsf_unnamed;
        add_to_namespaces_list(ns);
        process_bound_pragmas_quietly(symbol, nullptr);
        push_namespace_scope(ssk_namespace, ns);
        if (unnamed) {
            pop_namespace_scope();
            add_using_directive_entry(ns, curr_scope_depth, namespace_position, TRUE, nullptr);
            push_namespace_scope(ssk_namespace_extension, ns);
        }
        scope_stack[curr_scope_depth].flags4 |= ssf4_namespace_definition;
        record_symbol_declaration(0x3, symbol, locator.position, FALSE);
    } else {
        if (ns == nullptr)
            internal_error("scan_namespace_definition: namespace symbol without namespace");
        process_bound_pragmas_quietly(symbol, nullptr);
        push_namespace_scope(ssk_namespace_extension, ns);
        scope_stack[curr_scope_depth].flags4 |= ssf4_namespace_definition;
        if (is_std || symbol == std_namespace_symbol)
            scope_stack[curr_scope_depth].flags6 |= ssf6_std_namespace;
        record_symbol_declaration(symbol == std_namespace_symbol ? 0x3 : 0x1, symbol,
                                  locator.position, FALSE);
    }
    scan_namespace_body();
    pop_namespace_scope();
    return tok_rbrace;
}

void scan_using_directive() {
    if (!dialect_has_namespaces())
        diag_at(es_discretionary_error, 877, &curr_token_pos);
    a_source_position using_position = curr_token_pos;
    get_token(); // "using"
    get_token(); // "namespace"
    add_stop_token(tok_semicolon);
    a_namespace* ns = nullptr;
    a_source_position name_position = curr_token_pos;
    if (!figis(0x80000, nullptr) || curr_token != tok_identifier) {
        free_curr_construct_pragmas();
        syntax_error(40);
    } else {
        ns = scan_namespace_name(&name_position);
        get_token();
    }
    an_attribute* attributes = nullptr;
    if (gnu_cplusplus_mode && curr_token == tok_attribute)
        attributes = scan_gnu_attributes(nullptr, nullptr);
    remove_stop_token(tok_semicolon);
    if (ns != nullptr) {
        if (ns->source_corresp.symbol != nullptr)
            record_symbol_reference(0x1, ns->source_corresp.symbol, name_position, FALSE);
        add_using_directive_entry(ns, curr_scope_depth, using_position, FALSE, attributes);
    }
    free_attribute_list(attributes);
}

void scan_using_declaration() {
    if (!dialect_has_namespaces())
        diag_at(es_discretionary_error, 880, &curr_token_pos);
    get_token(); // "using"
    add_stop_token(tok_semicolon);
    auto finish = [] { remove_stop_token(tok_semicolon); };
    if (curr_token == tok_typename) {
        a_type* type = nullptr;
        a_symbol* symbol = nullptr;
        scan_typename_specifier(&type, &symbol, TRUE, nullptr);
        if (type == nullptr || is_error_type(type)) {
            finish();
            return;
        }
    }
    if (!figis(0x80000, nullptr) || curr_token != tok_identifier) {
        free_curr_construct_pragmas();
        syntax_error(40);
        finish();
        return;
    }
    a_source_position position = curr_token_pos;
    a_boolean error = FALSE;
    a_symbol* found = coalesce_and_lookup_generalized_identifier(fgo_quiet, 0, &error);
    identifier_locator locator = curr_identifier_locator;
    a_boolean qualified = (locator.name_flags & ilnf_qualified) != 0;
    if (found == nullptr || (error && !(locator.state_flags & ilsf_erroneous)) ||
        fundamental_symbol(found)->kind == sk_undefined) {
        error_at_str(20, &position, locator.header != nullptr ? locator.header->text : "");
        error = TRUE;
    } else if (error) {
        free_curr_construct_pragmas();
    } else if (!qualified) {
        error_at(727, &position);
        error = TRUE;
    } else if (locator.state_flags & ilsf_qualifier_is_class) {
        error_at(754, &position);
        error = TRUE;
    } else if (locator.state_flags & ilsf_template_args) {
        error_at(753, &position);
        error = TRUE;
    } else if (found->kind == sk_namespace) {
        error_at(728, &position);
        error = TRUE;
    }
    get_token();
    if (error) {
        free_curr_construct_pragmas();
        finish();
        return;
    }
    a_namespace* qualifier = locator.qualifier.namespace_entry;
    if ((locator.name_flags & ilnf_global_qualifier) ? decl_scope_depth == 0
                                                     : same_namespace(qualifier, current_namespace()))
        warning_at(737, &position);
    // Redeclaring an entity the scope declares already is a no-op.
    identifier_locator current = locator;
    current.symbol = nullptr;
    current.qualifier.namespace_entry = nullptr;
    current.name_flags &= uint8_t(~(ilnf_qualified | ilnf_global_qualifier));
    a_symbol* existing = curr_scope_id_lookup(&current, lo_accept_projections);
    if (existing != nullptr && symbols_denote_same_entity(fundamental_symbol(existing), found) &&
        existing->position.seq != 0) {
        finish();
        return;
    }
    a_boolean same_type = existing != nullptr && type_named_by_symbol(fundamental_symbol(existing)) !=
                                                     nullptr &&
                          type_named_by_symbol(fundamental_symbol(existing)) ==
                              type_named_by_symbol(found);
    current.position = position;
    if (found->kind == sk_type && !is_tag_typedef(found))
        declare_using_tag_with_same_name(&current, qualifier, existing);
    // Functions join the scope's own functions of the name.
    a_symbol* set = existing != nullptr && is_function_symbol(existing) ? existing : nullptr;
    if (found->kind == sk_overloaded_function) {
        for (a_symbol* m = found->variant.overloaded_function.first; m != nullptr; m = m->next)
            declare_using_member(m, &current, qualifier, FALSE, &set);
    } else {
        declare_using_member(found, &current, qualifier, same_type, &set);
    }
    finish();
}

void scan_using_declaration_or_directive() {
    if (peek_next_token() == tok_namespace)
        scan_using_directive();
    else
        scan_using_declaration();
}
