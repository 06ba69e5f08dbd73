// Template definitions of members outside their class templates: member
// functions, static data members, member templates, member classes and
// partial specializations of member class templates, named under one, two
// or three "template <...>" headers, and their copies in the instances.
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates_decl_internal.h"
#include "parser/qor/types.h"

#include <climits>
#include <vector>

// The class template the current identifier denotes, or none. The names
// of a namespace opened again are found by lookup only.
a_symbol* class_template_named(symbol_header* header) {
    for (a_symbol* s = header != nullptr ? header->active : nullptr; s != nullptr; s = s->next) {
        if (s->kind == sk_class_template)
            return s;
    }
    identifier_locator locator = curr_identifier_locator;
    locator.symbol = nullptr;
    a_symbol* found = lookup_identifier_with_options(&locator, 0x8000);
    return found != nullptr && found->kind == sk_class_template ? found : nullptr;
}

namespace {

// Members of classes nested deeper than this are not looked for.
constexpr size_t max_nested_member_classes = 8;

// Counts the current token into the nesting of an argument list: angle
// brackets outside parentheses ('>>' closes two), and parentheses.
void count_template_brackets(int* angles, int* parens) {
    if (curr_token == tok_lparen)
        ++*parens;
    else if (curr_token == tok_rparen && *parens > 0)
        --*parens;
    else if (*parens == 0 && curr_token == tok_lt)
        ++*angles;
    else if (*parens == 0 && curr_token == tok_gt)
        --*angles;
    else if (*parens == 0 && curr_token == tok_shift_right)
        *angles -= 2;
}

} // namespace

// Caches the tokens from the current "<" through its closing ">" (or to a
// ";" or "{" at the top level, which stays current).
void cache_template_bracket_list(token_cache* cache) {
    int angles = 0;
    int parens = 0;
    while (curr_token != tok_end_of_source && curr_token != tok_semicolon &&
           curr_token != tok_lbrace) {
        count_template_brackets(&angles, &parens);
        cache_curr_token(cache);
        get_token();
        if (angles <= 0)
            break;
    }
}

namespace {

// Caches tokens from "<" through the matching ">", which is cached too.
// TRUE when the arguments are the parameters of the list, in order.
a_boolean cache_template_argument_tokens(token_cache* cache, template_param_list* list) {
    int angles = 0;
    int parens = 0;
    template_param_record* next_param = list->parameters;
    a_boolean own_params = TRUE;
    a_boolean after_name = FALSE;
    while (curr_token != tok_end_of_source && curr_token != tok_semicolon &&
           curr_token != tok_lbrace) {
        count_template_brackets(&angles, &parens);
        if (angles == 1 && parens == 0 && curr_token == tok_identifier && !after_name &&
            next_param != nullptr && next_param->symbol->header == curr_identifier_locator.header) {
            next_param = next_param->next;
            after_name = TRUE;
        } else if (angles == 1 && parens == 0 && curr_token == tok_comma && after_name) {
            after_name = FALSE;
        } else if (!(angles == 1 && curr_token == tok_lt && parens == 0 && !after_name) &&
                   !(angles == 0 && curr_token == tok_gt)) {
            own_params = FALSE;
        }
        cache_curr_token(cache);
        get_token();
        if (angles <= 0)
            return own_params && after_name && next_param == nullptr;
    }
    return FALSE;
}

// The partial specialization of a class template whose arguments the
// cached "<...>" spells with the parameters of the open header, or none
// after an error.
a_symbol* partial_specialization_named(a_symbol* templ, token_cache* args_cache,
                                       a_source_position position) {
    a_symbol* primary = original_class_template_symbol(templ);
    insert_cached_tokens_into_stream(args_cache);
    a_boolean args_error = FALSE;
    a_template_arg* args = scan_template_argument_list(primary, &args_error);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    a_symbol* found = args_error ? nullptr : partial_specialization_with_args(primary, args);
    free_template_arg_list(args);
    if (found == nullptr && !args_error)
        error_at(msg_args_must_match_params, &position);
    return found;
}

// At the "<" after the name of a class template in a qualifier: caches
// its argument list into the definition's tokens. Other arguments than the
// list's parameters, before "::", name a partial specialization (with
// only_if_any, only when the template has some), which becomes the
// template; none when they name none (reported).
void cache_qualifier_args(token_cache* cache, template_param_list* list, a_symbol** templ,
                          a_source_position position, a_boolean only_if_any) {
    token_cache args;
    init_token_cache(&args, TRUE);
    const a_boolean own_params = cache_template_argument_tokens(&args, list);
    append_end_of_source_token(&args);
    if (!own_params && curr_token == tok_colon_colon &&
        (!only_if_any || (*templ)->variant.template_info->partial_specializations != nullptr))
        *templ = partial_specialization_named(*templ, &args, position);
    token_record* first = args.head;
    while (first->entry_kind == tre_pragmas)
        first = first->next;
    copy_tokens_from_cache(first->tsn, UINT32_MAX, &args, cache);
    free_token_cache(&args);
}

// At "operator" after "Class<T>::": caches the tokens of the operator
// function's name, through those of a conversion function's type, which
// also go to the declarator's tokens. Returns the name's header (the
// class's for a conversion function, whose name depends on the arguments;
// special becomes 3), or none for no name.
symbol_header* cache_operator_name_tokens(token_cache* cache, token_cache* declarator,
                                          a_symbol* templ, uint8_t* special) {
    a_source_position start = curr_token_pos;
    cache_curr_token(declarator);
    cache_curr_token(cache);
    get_token();
    a_token_kind token = curr_token;
    int kind = opname_kind_for_token[token];
    if (token == tok_lparen || token == tok_lbracket) {
        a_token_kind closing = token == tok_lparen ? tok_rparen : tok_rbracket;
        cache_curr_token(cache);
        get_token();
        if (curr_token != closing)
            return nullptr;
        kind = token == tok_lparen ? opname_call : opname_subscript;
        cache_curr_token(cache);
        get_token();
    } else if (kind != 0 && token != tok_question) {
        cache_curr_token(cache);
        get_token();
        if ((token == tok_new || token == tok_delete) && curr_token == tok_lbracket &&
            peek_next_token() == tok_rbracket) {
            kind = token == tok_new ? opname_new_array : opname_delete_array;
            cache_curr_token(cache);
            get_token();
            cache_curr_token(cache);
            get_token();
        }
    } else {
        int angles = 0;
        while (curr_token != tok_end_of_source && curr_token != tok_semicolon &&
               curr_token != tok_lbrace && !(curr_token == tok_lparen && angles == 0)) {
            if (curr_token == tok_lt)
                ++angles;
            else if (curr_token == tok_gt && angles > 0)
                --angles;
            cache_curr_token(cache);
            cache_curr_token(declarator);
            get_token();
        }
        *special = 3;
        return templ->header;
    }
    // Only a conversion function's name is read again.
    free_token_cache(declarator);
    init_token_cache(declarator, TRUE);
    identifier_locator locator = null_locator;
    make_operator_name_locator(kind, vyr_default_pointer_memory_attribute(), &locator, start);
    return locator.header;
}

// The member of the class template's prototype class (or of its nested
// class) of the name, or none.
a_symbol* prototype_member_named(a_symbol* templ, const std::vector<symbol_header*>& nested,
                                 symbol_header* name, a_source_position position) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* prototype = info != nullptr ? info->prototype_class : nullptr;
    a_type* class_type =
        prototype != nullptr ? prototype->variant.class_struct_union.type : nullptr;
    for (size_t i = 0; class_type != nullptr && i < nested.size(); ++i) {
        a_symbol* inner = lookup_name_in_class_type(class_type, nested[i]->text, position);
        class_type =
            inner != nullptr && (inner->kind == sk_class_or_struct || inner->kind == sk_union)
                ? inner->variant.class_struct_union.type
                : nullptr;
    }
    if (class_type == nullptr || name == nullptr)
        return nullptr;
    return lookup_name_in_class_type(class_type, name->text, position);
}

// TRUE when the class template's prototype (or the nested class the path
// names) declares a static data member of the name: "(" after it starts a
// direct initializer, not parameters.
a_boolean names_static_data_member(a_symbol* templ, const std::vector<symbol_header*>& nested,
                                   symbol_header* name, a_source_position position) {
    a_symbol* member = prototype_member_named(templ, nested, name, position);
    return member != nullptr && member->kind == sk_static_data_member;
}

// The class, not a template, of the name that the class declares, or none.
a_type* plain_member_class_of(a_type* class_type, symbol_header* name, a_source_position position) {
    a_symbol* member = lookup_name_in_class_type(class_type, name->text, position);
    member = member != nullptr ? fundamental_symbol(member) : nullptr;
    return member != nullptr && (member->kind == sk_class_or_struct || member->kind == sk_union)
               ? member->variant.class_struct_union.type
               : nullptr;
}

// The member class template of the name that the class template's
// prototype declares, or none.
a_symbol* member_class_template_of(a_symbol* templ, symbol_header* name,
                                   a_source_position position) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* prototype = info != nullptr ? info->prototype_class : nullptr;
    if (prototype == nullptr || name == nullptr)
        return nullptr;
    a_symbol* member =
        lookup_name_in_class_type(prototype->variant.class_struct_union.type, name->text, position);
    member = member != nullptr ? fundamental_symbol(member) : nullptr;
    return member != nullptr && member->kind == sk_class_template ? member : nullptr;
}

} // namespace

// TRUE when the declaration at the current token names a member of a
// member class template of a class template ("S<T>::I<U>::x"); its tokens
// are read ahead and put back.
a_boolean names_member_class_template_member() {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_boolean member = FALSE;
    a_boolean after_typename = FALSE;
    int depth = 0;
    while (curr_token != tok_end_of_source && !member) {
        if (depth == 0 && (curr_token == tok_semicolon || curr_token == tok_lbrace))
            break;
        if (curr_token == tok_lparen || curr_token == tok_lbracket) {
            ++depth;
        } else if ((curr_token == tok_rparen || curr_token == tok_rbracket) && depth > 0) {
            --depth;
        } else if (depth == 0 && !after_typename && curr_token == tok_identifier &&
                   peek_next_token() == tok_lt) {
            a_symbol* named = class_template_named(curr_identifier_locator.header);
            if (named != nullptr) {
                cache_curr_token(&cache);
                get_token();
                cache_template_bracket_list(&cache);
                if (curr_token != tok_colon_colon)
                    continue;
                cache_curr_token(&cache);
                get_token();
                if (curr_token == tok_identifier && peek_next_token() == tok_lt &&
                    member_class_template_of(named, curr_identifier_locator.header,
                                             curr_token_pos) != nullptr) {
                    cache_curr_token(&cache);
                    get_token();
                    cache_template_bracket_list(&cache);
                    member = curr_token == tok_colon_colon;
                }
                continue;
            }
        }
        after_typename = curr_token == tok_typename;
        cache_curr_token(&cache);
        get_token();
    }
    give_back_cached_tokens(&cache);
    return member;
}

namespace {

// TRUE when the member (or one of its overloads) takes the number of
// template argument lists given by a class template's member definition:
// the class's one, and one more for a member template.
a_boolean member_takes_template_lists(a_symbol* member, int lists) {
    a_symbol* f = fundamental_symbol(member);
    const a_boolean is_set = f->kind == sk_overloaded_function;
    for (a_symbol* m = is_set ? f->variant.overloaded_function.first : f; m != nullptr;
         m = is_set ? m->next : nullptr) {
        a_symbol* g = fundamental_symbol(m);
        switch (g->kind) {
        case sk_function_template:
        case sk_class_template:
            if (lists == 2)
                return TRUE;
            break;
        case sk_member_function:
        case sk_routine:
        case sk_static_data_member:
        case sk_class_or_struct:
        case sk_union:
            if (lists == 1)
                return TRUE;
            break;
        default:
            return TRUE; // nothing to compare with
        }
    }
    return FALSE;
}

// The number of headers of a member defined outside its class template
// against the template argument lists the member and its class take:
// Pz776 (discretionary) on a mismatch, and FALSE.
a_boolean check_template_nesting_depth(a_symbol* member, int header_count,
                                       a_source_position* position) {
    if (member_takes_template_lists(member, header_count))
        return TRUE;
    diag_at_sym(es_discretionary_error, msg_nesting_depth_mismatch, position,
                fundamental_symbol(member));
    return FALSE;
}

// The headers of a member of the class template defined outside the class
// (the member of a nested class is not looked at): FALSE (reported) when
// they do not match the member's declaration in the class.
a_boolean check_member_template_headers(a_symbol* templ, symbol_header* name, int header_count,
                                        a_source_position* position) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* prototype = info != nullptr ? info->prototype_class : nullptr;
    if (prototype == nullptr || name == nullptr)
        return TRUE;
    a_type* class_type = prototype->variant.class_struct_union.type;
    if (class_type->flags & tf_incomplete)
        return TRUE;
    a_symbol* member = lookup_name_in_class_type(class_type, name->text, *position);
    return member == nullptr || check_template_nesting_depth(member, header_count, position);
}

// Caches an initializer through the ";" that ends it at bracket level 0.
void cache_member_initializer(token_cache* cache) {
    int depth = 0;
    while (curr_token != tok_end_of_source) {
        if (curr_token == tok_lparen || curr_token == tok_lbrace)
            ++depth;
        else if (curr_token == tok_rparen || curr_token == tok_rbrace)
            --depth;
        else if (depth <= 0 && curr_token == tok_semicolon)
            break;
        cache_curr_token(cache);
        get_token();
    }
    if (curr_token == tok_semicolon)
        cache_curr_token(cache);
}

// A static data member of the class template defined outside its class
// ("template<class T> int A<T>::s = 1;"), after its declarator: it must
// not be a nonstatic data member (Pz246) nor defined before (Pz247). Its
// initializer (or the ";") goes into the cache. FALSE when reported.
a_boolean declare_static_data_member_template(a_symbol* templ,
                                              const std::vector<symbol_header*>& nested,
                                              identifier_locator* member, token_cache* cache,
                                              a_boolean error) {
    if (!error) {
        a_symbol* declared =
            prototype_member_named(templ, nested, member->header, member->position);
        if (declared != nullptr && declared->kind == sk_field) {
            error_at(msg_nonstatic_defined_outside, &member->position);
            error = TRUE;
        }
    }
    template_symbol_supplement* info = templ->variant.template_info;
    if (!error) {
        for (a_symbol* d = info->member_definitions; d != nullptr;
             d = d->variant.static_data_member.template_info->next_member_definition) {
            if (d->kind == sk_static_data_member && d->header == member->header) {
                error_at_sym(msg_already_defined, &member->position, d);
                error = TRUE;
                break;
            }
        }
    }
    if (curr_token == tok_assign)
        cache_member_initializer(cache);
    else if (curr_token == tok_semicolon)
        cache_curr_token(cache); // defined without initializer
    return !error;
}

// One list of the parameters of the innermost header and of the headers
// around it, outermost first: a definition outside its classes names them
// all by its own headers.
template_param_list* combined_param_list(template_param_list* list, int levels) {
    std::vector<template_param_list*> parts;
    for (template_param_list* part = list; part != nullptr && int(parts.size()) < levels;
         part = part->enclosing_list)
        parts.push_back(part);
    template_param_list* combined = alloc_template_param_info();
    *combined = *list;
    combined->enclosing_list = nullptr;
    combined->parameters = nullptr;
    template_param_record** tail = &combined->parameters;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        for (template_param_record* p = (*part)->parameters; p != nullptr; p = p->next) {
            template_param_record* copy = alloc_cleared_record<template_param_record>();
            *copy = *p;
            copy->next = nullptr;
            *tail = copy;
            tail = &copy->next;
        }
    }
    return combined;
}

} // namespace

// A member function or static data member of a class template defined
// outside its class: "template<class T> T Stack<T>::pop() { ... }" or
// "template<class T> int Stack<T>::made = 0;". The whole definition is kept
// as tokens on the class template; each instance whose member it defines
// replays it once the member is used. The parameter level of the header is
// still open. Returns FALSE when the declaration names no member of a
// class template (function templates are not available).
a_boolean scan_member_definition_outside_class(template_param_list* list,
                                               a_source_position template_position,
                                               a_boolean error) {
    a_source_position start = curr_token_pos;
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_symbol* templ = nullptr;
    identifier_locator member = null_locator;
    a_source_position storage_position = null_source_position;
    a_boolean is_routine = FALSE;
    int params = 0;
    int parens = 0;
    a_boolean in_params = FALSE;
    a_boolean params_seen = FALSE;
    // A member function's declarator from its "(" on: its parameters, the
    // qualifiers of "this" and an exception specification.
    token_cache suffix;
    init_token_cache(&suffix, TRUE);
    a_boolean in_suffix = FALSE;
    std::vector<symbol_header*> nested;
    a_boolean destructor = FALSE;
    // A constructor, destructor or conversion function: how it is found.
    uint8_t special = 0;
    int param_angles = 0;
    a_boolean bad_args = FALSE;
    // "typename Stack<T>::Node" names a type, not the member.
    a_boolean after_typename = FALSE;
    // Under more headers the member belongs to a member class template
    // ("S<T>::I<U>::x"): the outer headers are those of the classes around
    // it, outermost first.
    std::vector<template_param_list*> lists;
    for (template_param_list* level = list; level != nullptr; level = level->enclosing_list)
        lists.insert(lists.begin(), level);
    template_param_list* class_list = lists.front();
    // The class templates around the member's, outermost first.
    std::vector<a_symbol*> outer_templates;
    uint32_t qualifier_tsn = 0;
    uint32_t member_name_tsn = 0;
    while (curr_token != tok_end_of_source) {
        if (parens == 0 &&
            (curr_token == tok_lbrace || curr_token == tok_semicolon ||
             (templ != nullptr && member.header != nullptr &&
              (curr_token == tok_assign || (curr_token == tok_colon && params_seen)))))
            break;
        if (templ == nullptr) {
            if ((curr_token == tok_static || curr_token == tok_extern ||
                 curr_token == tok_register || curr_token == tok_auto ||
                 curr_token == tok_mutable || curr_token == tok_typedef) &&
                storage_position.seq == 0)
                storage_position = curr_token_pos;
            if (curr_token == tok_identifier && !after_typename && peek_next_token() == tok_lt) {
                a_symbol* named = class_template_named(curr_identifier_locator.header);
                if (named != nullptr) {
                    a_source_position name_position = curr_token_pos;
                    const uint32_t named_tsn = curr_token_tsn;
                    cache_curr_token(&cache);
                    get_token();
                    cache_qualifier_args(&cache, class_list, &named, name_position, FALSE);
                    if (named == nullptr)
                        bad_args = TRUE;
                    if (curr_token == tok_colon_colon && named != nullptr) {
                        cache_curr_token(&cache);
                        get_token();
                        while (outer_templates.size() + 1 < lists.size() &&
                               curr_token == tok_identifier && peek_next_token() == tok_lt) {
                            a_symbol* inner = member_class_template_of(
                                named, curr_identifier_locator.header, curr_token_pos);
                            if (inner == nullptr)
                                break;
                            const a_source_position inner_position = curr_token_pos;
                            cache_curr_token(&cache);
                            get_token();
                            // Other arguments name a partial specialization
                            // of the member class template ("Nest<T>::In<U *>::g")
                            // when it has any; the header checks report the rest.
                            cache_qualifier_args(&cache, lists[outer_templates.size() + 1], &inner,
                                                 inner_position, TRUE);
                            if (inner == nullptr)
                                bad_args = TRUE;
                            if (curr_token != tok_colon_colon || inner == nullptr)
                                break;
                            cache_curr_token(&cache);
                            get_token();
                            outer_templates.push_back(named);
                            named = inner;
                        }
                        // A member class template on the way without a
                        // header of its own.
                        if (!bad_args && curr_token == tok_identifier &&
                            peek_next_token() == tok_lt) {
                            if (a_symbol* inner = member_class_template_of(
                                    named, curr_identifier_locator.header, curr_token_pos)) {
                                error_at_sym(msg_nesting_depth_mismatch, &curr_token_pos, inner);
                                bad_args = TRUE;
                            }
                        }
                        if (bad_args)
                            continue;
                        // A member of a nested class: the names of the
                        // classes on the way.
                        while (curr_token == tok_identifier &&
                               peek_next_token() == tok_colon_colon &&
                               nested.size() < max_nested_member_classes) {
                            nested.push_back(curr_identifier_locator.header);
                            cache_curr_token(&cache);
                            get_token();
                            cache_curr_token(&cache);
                            get_token();
                        }
                        qualifier_tsn = named_tsn;
                        member_name_tsn = curr_token_tsn;
                        if (curr_token == tok_tilde) {
                            destructor = TRUE;
                            cache_curr_token(&cache);
                            get_token();
                        }
                        if (curr_token == tok_identifier) {
                            templ = named;
                            member = curr_identifier_locator;
                            member.position = curr_token_pos;
                            cache_curr_token(&cache);
                            get_token();
                            is_routine = curr_token == tok_lparen &&
                                         !names_static_data_member(named, nested, member.header,
                                                                   member.position);
                        } else if (curr_token == tok_operator && !destructor) {
                            member.position = curr_token_pos;
                            member.header =
                                cache_operator_name_tokens(&cache, &suffix, named, &special);
                            if (member.header != nullptr && curr_token == tok_lparen) {
                                templ = named;
                                is_routine = TRUE;
                            }
                        }
                    }
                    continue;
                }
            }
        }
        if (curr_token == tok_lparen) {
            if (parens == 0 && is_routine && !params_seen) {
                in_params = TRUE;
                in_suffix = TRUE;
                // "()" and "(void)" have no parameters.
                a_token_kind next = peek_next_token();
                params = next == tok_rparen ? 0 : 1;
                if (next == tok_void) {
                    cache_curr_token(&cache);
                    cache_curr_token(&suffix);
                    get_token();
                    if (peek_next_token() == tok_rparen)
                        params = 0;
                    ++parens;
                    continue;
                }
            }
            ++parens;
        } else if (curr_token == tok_rparen) {
            if (--parens == 0 && in_params) {
                in_params = FALSE;
                params_seen = TRUE;
            }
        } else if (in_params && parens == 1 &&
                   (curr_token == tok_lt || curr_token == tok_gt ||
                    curr_token == tok_shift_right)) {
            // Template argument lists inside a parameter's type.
            param_angles += curr_token == tok_lt ? 1 : curr_token == tok_gt ? -1 : -2;
            if (param_angles < 0)
                param_angles = 0;
        } else if (curr_token == tok_comma && parens == 1 && in_params && param_angles == 0) {
            ++params;
        } else if (curr_token == tok_ellipsis && parens == 1 && in_params) {
            params = 255;
        }
        after_typename = curr_token == tok_typename;
        cache_curr_token(&cache);
        if (in_suffix)
            cache_curr_token(&suffix);
        get_token();
    }
    append_end_of_source_token(&suffix);
    if (templ == nullptr) {
        // Arguments that name no partial specialization were reported; the
        // definition is read to its end.
        a_boolean reported = bad_args;
        if (reported && (curr_token == tok_lbrace || curr_token == tok_colon))
            cache_template_function_body(&cache);
        free_token_cache(&cache);
        free_token_cache(&suffix);
        return reported;
    }
    if (!error && outer_templates.size() + 1 != lists.size()) {
        error_at(msg_multiple_headers, &template_position);
        error = TRUE;
    }
    if (!error && storage_position.seq != 0) {
        error_at(msg_storage_class_not_allowed, &storage_position);
        error = TRUE;
    }
    // A member of a partial specialization belongs to the specialization.
    template_symbol_supplement* templ_info = templ->variant.template_info;
    if (templ_info->primary_template == nullptr)
        templ = original_class_template_symbol(templ);
    a_symbol* primary = original_class_template_symbol(templ);
    for (size_t i = 0; !error && i < outer_templates.size(); ++i) {
        if (!merge_redeclared_template_params(lists[i], &template_position,
                                              original_class_template_symbol(outer_templates[i]),
                                              FALSE))
            error = TRUE;
    }
    if (!error && is_routine && nested.empty() && special == 0 && !destructor &&
        !check_member_template_headers(templ, member.header, 1, &member.position))
        error = TRUE;
    if (!error && !merge_redeclared_template_params(list, &template_position, templ, FALSE))
        error = TRUE;
    template_symbol_supplement* info = templ->variant.template_info;
    if (!is_routine) {
        if (!declare_static_data_member_template(templ, nested, &member, &cache, error))
            error = TRUE;
    } else if (curr_token == tok_lbrace || curr_token == tok_colon) {
        if (!cache_template_function_body(&cache)) {
            error_at(msg_closing_brace_not_found, &start);
            error = TRUE;
        }
    } else if (curr_token == tok_semicolon) {
        // A member function declared again outside its class has nothing
        // to keep.
        error = TRUE;
    }
    append_end_of_source_token(&cache);
    if (error) {
        free_token_cache(&cache);
        free_token_cache(&suffix);
        return TRUE;
    }
    a_symbol* definition = alloc_symbol(is_routine ? sk_member_function : sk_static_data_member,
                                        member.header, member.position);
    // A member of the class template, which has no class of its own here.
    definition->flags |= sf_parent_is_class;
    definition->parent.class_type = nullptr;
    definition->scope_number = templ->scope_number;
    template_symbol_supplement* record = alloc_routine_template_info();
    if (is_routine)
        definition->variant.routine.template_info = record;
    else
        definition->variant.static_data_member.template_info = record;
    record->definition_cache = cache;
    record->declarator_suffix = suffix;
    record->cache_param_list = list;
    record->param_list = list;
    if (!outer_templates.empty()) {
        // The definition names the enclosing class templates' parameters by
        // its outer headers and the member class template's by the inner
        // one: all are bound when it is replayed, the outermost instance's
        // arguments first.
        record->cache_param_list = combined_param_list(list, int(lists.size()));
        record->definition_binds_class_args = TRUE;
    }
    record->defined = TRUE;
    record->member_of_template = templ;
    record->definition_position = start;
    record->member_param_count = is_routine ? params : -1;
    record->qualifier_tsn = qualifier_tsn;
    record->member_name_tsn = member_name_tsn;
    symbol_header* class_name = nested.empty() ? templ->header : nested.back();
    record->member_special_kind = special != 0                  ? special
                                  : destructor                  ? 2
                                  : member.header == class_name ? 1
                                                                : 0;
    record->member_path_length = int(nested.size());
    if (!nested.empty()) {
        record->member_path = static_cast<symbol_header**>(
            alloc_in_region(0, nested.size() * sizeof(symbol_header*)));
        for (size_t i = 0; i < nested.size(); ++i)
            record->member_path[i] = nested[i];
    }
    a_symbol** link = &info->member_definitions;
    while (*link != nullptr)
        link = &template_supplement_of_member(*link)->next_member_definition;
    *link = definition;
    // Instances completed before the definition get it too (those of a
    // partial specialization are listed with its primary template, those
    // of a member class template with its copies in the outer instances,
    // and with the copies of those copies).
    std::vector<a_symbol*> copies{primary};
    for (size_t i = 0; i < copies.size(); ++i) {
        for (a_symbol* c = copies[i]->variant.template_info->member_templates; c != nullptr;
             c = c->variant.template_info->next_member_template)
            copies.push_back(c);
    }
    for (a_symbol* copy : copies) {
        for (a_symbol* s = copy->variant.template_info->instances; s != nullptr;
             s = s->variant.class_struct_union.extra_info->next_instance) {
            a_type* type = s->variant.class_struct_union.type;
            if (!(type->flags & tf_incomplete))
                pair_member_definition(definition, type);
        }
    }
    // The body or initializer is checked once without arguments.
    instantiate_deferred_member(definition);
    return TRUE;
}

// TRUE when the declaration at the current token names a member of a class
// template ("Stack<T>::pop"); its tokens are read ahead and put back.
a_boolean names_class_template_member() {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_boolean member = FALSE;
    a_boolean after_typename = FALSE;
    int depth = 0;
    // A name in declarator parentheses: "int (*Set<T>::cmp)(const T &)".
    a_token_kind before = tok_end_of_source;
    a_token_kind before_that = tok_end_of_source;
    while (curr_token != tok_end_of_source && !member) {
        if (depth == 0 && (curr_token == tok_semicolon || curr_token == tok_lbrace))
            break;
        const a_boolean parenthesized =
            depth == 1 && (before == tok_lparen || ((before == tok_star || before == tok_and) &&
                                                    before_that == tok_lparen));
        if (curr_token == tok_lparen || curr_token == tok_lbracket) {
            ++depth;
        } else if ((curr_token == tok_rparen || curr_token == tok_rbracket) && depth > 0) {
            --depth;
        } else if ((depth == 0 || parenthesized) && !after_typename &&
                   curr_token == tok_identifier && peek_next_token() == tok_lt &&
                   class_template_named(curr_identifier_locator.header) != nullptr) {
            // The name and its argument list.
            cache_curr_token(&cache);
            get_token();
            cache_template_bracket_list(&cache);
            member = curr_token == tok_colon_colon &&
                     (depth == 0 || peek_next_token() == tok_identifier);
            continue;
        }
        before_that = before;
        before = curr_token;
        after_typename = curr_token == tok_typename;
        cache_curr_token(&cache);
        get_token();
    }
    give_back_cached_tokens(&cache);
    return member;
}

// "template<class T> template<class U> U Box<T>::f(U u) {...}" at the
// declaration after its headers: the definition of a member function
// template of a class template, kept for the class template's instances,
// old and new. FALSE when the declaration is not one.
a_boolean scan_member_template_definition_outside_class(template_param_list* list,
                                                        a_source_position template_position) {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_symbol* templ = nullptr;
    symbol_header* name = nullptr;
    a_source_position name_position = curr_token_pos;
    int params = 0;
    int depth = 0;
    a_boolean after_name = FALSE;
    a_boolean in_params = FALSE;
    a_boolean params_done = FALSE;
    a_boolean param_tokens = FALSE;
    uint32_t qualifier_tsn = 0;
    uint32_t name_tsn = 0;
    a_boolean bad_args = FALSE;
    // Under three headers the member template belongs to a member class
    // template ("Nest<T>::In<U>::g"): the outermost header is the class
    // template's, the middle one the member class template's.
    // Under more headers, those of member class templates of member class
    // templates, outermost first.
    std::vector<template_param_list*> class_lists;
    for (template_param_list* level = list->enclosing_list; level != nullptr;
         level = level->enclosing_list)
        class_lists.insert(class_lists.begin(), level);
    template_param_list* member_class_list = list->enclosing_list;
    template_param_list* class_list = class_lists.front();
    const a_boolean in_member_class = class_list != member_class_list;
    a_type* member_class = nullptr;
    std::vector<symbol_header*> member_path;
    while (curr_token != tok_end_of_source) {
        if (depth == 0 && (curr_token == tok_semicolon || curr_token == tok_lbrace))
            break;
        if (templ == nullptr && !bad_args && depth == 0 && curr_token == tok_identifier &&
            peek_next_token() == tok_lt && class_template_named(curr_identifier_locator.header)) {
            a_symbol* named = class_template_named(curr_identifier_locator.header);
            a_source_position named_position = curr_token_pos;
            const uint32_t named_tsn = curr_token_tsn;
            cache_curr_token(&cache);
            get_token();
            // Arguments other than the outer header's parameters name a
            // partial specialization, whose member the definition defines.
            cache_qualifier_args(&cache, class_list, &named, named_position, FALSE);
            bad_args = named == nullptr;
            if (curr_token == tok_colon_colon && named != nullptr) {
                cache_curr_token(&cache);
                get_token();
                a_boolean not_this = FALSE;
                for (size_t level = 1; in_member_class && level < class_lists.size(); ++level) {
                    // The member class template, named with its own
                    // parameters; anything else is not this declaration.
                    a_symbol* inner =
                        curr_token == tok_identifier && peek_next_token() == tok_lt
                            ? member_class_template_of(named, curr_identifier_locator.header,
                                                       curr_token_pos)
                            : nullptr;
                    if (inner == nullptr) {
                        not_this = TRUE;
                        break;
                    }
                    const a_source_position inner_position = curr_token_pos;
                    cache_curr_token(&cache);
                    get_token();
                    // Other arguments name a partial specialization of the
                    // member class template ("Nest<T>::In<U *>::g").
                    cache_qualifier_args(&cache, class_lists[level], &inner, inner_position, FALSE);
                    bad_args = inner == nullptr;
                    if (bad_args)
                        break;
                    if (curr_token != tok_colon_colon) {
                        not_this = TRUE;
                        break;
                    }
                    cache_curr_token(&cache);
                    get_token();
                    named = inner;
                }
                if (not_this)
                    break;
                if (bad_args)
                    continue;
                // Plain member classes of the class template's prototype
                // ("Outer<T>::In::f"): the member template is theirs.
                while (!in_member_class && curr_token == tok_identifier &&
                       peek_next_token() == tok_colon_colon) {
                    a_symbol* prototype = named->variant.template_info->prototype_class;
                    a_type* scope_type = member_class != nullptr ? member_class
                                         : prototype != nullptr
                                             ? prototype->variant.class_struct_union.type
                                             : nullptr;
                    a_type* nested =
                        scope_type != nullptr
                            ? plain_member_class_of(scope_type, curr_identifier_locator.header,
                                                    curr_token_pos)
                            : nullptr;
                    if (nested == nullptr)
                        break;
                    member_class = nested;
                    member_path.push_back(curr_identifier_locator.header);
                    cache_curr_token(&cache);
                    get_token();
                    cache_curr_token(&cache);
                    get_token();
                }
                if (curr_token == tok_identifier) {
                    qualifier_tsn = named_tsn;
                    name_tsn = curr_token_tsn;
                    templ = named;
                    name = curr_identifier_locator.header;
                    name_position = curr_token_pos;
                    after_name = TRUE;
                    cache_curr_token(&cache);
                    get_token();
                }
            }
            continue;
        }
        if (curr_token == tok_lparen || curr_token == tok_lbracket) {
            if (after_name && depth == 0 && curr_token == tok_lparen && !params_done)
                in_params = TRUE;
            ++depth;
        } else if ((curr_token == tok_rparen || curr_token == tok_rbracket) && depth > 0) {
            if (--depth == 0 && in_params) {
                in_params = FALSE;
                params_done = TRUE;
                if (param_tokens)
                    ++params;
            }
        } else if (in_params && depth == 1) {
            if (curr_token == tok_comma) {
                ++params;
            } else if (!(curr_token == tok_void && !param_tokens &&
                         peek_next_token() == tok_rparen)) {
                param_tokens = TRUE;
            }
        }
        after_name = after_name && !params_done && (in_params || curr_token == tok_identifier);
        cache_curr_token(&cache);
        get_token();
    }
    if (bad_args) {
        // Arguments that name no partial specialization were reported; the
        // definition is read to its end.
        if (curr_token == tok_lbrace)
            cache_template_function_body(&cache);
        free_token_cache(&cache);
        return TRUE;
    }
    if (templ == nullptr || name == nullptr || !params_done || curr_token != tok_lbrace) {
        // Not a member function template's definition: put back.
        give_back_cached_tokens(&cache);
        return FALSE;
    }
    a_boolean has_body = FALSE;
    if (!cache_function_template_tokens(&cache, &has_body)) {
        error_at(msg_closing_brace_not_found, &template_position);
        free_token_cache(&cache);
        return TRUE;
    }
    append_end_of_source_token(&cache);
    if (!check_member_template_headers(templ, name, 2, &name_position)) {
        free_token_cache(&cache);
        return TRUE;
    }
    // The class must declare the name; a definition of nothing is reported
    // and dropped.
    a_symbol* prototype = templ->variant.template_info->prototype_class;
    a_type* scope_type = member_class != nullptr ? member_class
                         : prototype != nullptr  ? prototype->variant.class_struct_union.type
                                                 : nullptr;
    if (scope_type != nullptr && !(scope_type->flags & tf_incomplete) &&
        lookup_name_in_class_type(scope_type, name->text, name_position) == nullptr) {
        error_at_str_sym(msg_no_actual_member, &name_position, name->text,
                         scope_type->source_corresp.symbol);
        free_token_cache(&cache);
        return TRUE;
    }
    auto* definition = alloc_cleared_record<a_member_template_definition>();
    definition->class_template = templ;
    definition->name = name;
    definition->param_count = params;
    a_boolean mismatch = FALSE;
    definition->member = member_template_defined_by(&cache, qualifier_tsn, name_tsn, templ, list,
                                                    member_class, &mismatch);
    if (mismatch) {
        free_token_cache(&cache);
        return TRUE;
    }
    definition->tokens = cache;
    // The definition names the class template's parameters by its outer
    // header (and a member class template's by the next one) and its own
    // by the inner one: all are bound when it is replayed, the outermost
    // instance's arguments first.
    template_param_list* combined = alloc_template_param_info();
    *combined = *list;
    combined->enclosing_list = nullptr;
    combined->parameters = class_list->parameters;
    template_param_record** tail = &combined->parameters;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (size_t level = 1; level < class_lists.size(); ++level) {
        *tail = class_lists[level]->parameters;
        while (*tail != nullptr)
            tail = &(*tail)->next;
    }
    *tail = list->parameters;
    definition->param_list = combined;
    definition->binds_outer_class_args = in_member_class || member_class != nullptr;
    definition->position = name_position;
    template_symbol_supplement* info = templ->variant.template_info;
    a_member_template_definition** link = &info->member_template_definitions;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = definition;
    if (a_symbol* member = definition->member) {
        // The copies of the member in the instances completed before the
        // definition get it too; later copies take it when they are paired.
        template_symbol_supplement* own = member->variant.template_info;
        if (own->outside_definition == nullptr)
            own->outside_definition = definition;
        for (a_symbol* copy = own->member_templates; copy != nullptr;
             copy = copy->variant.template_info->next_member_template)
            give_member_template_definition(copy, definition);
        // The copies of a plain member class in the instances completed
        // before hold their own copy of the member, declared at the same
        // token; later ones take it when they are paired.
        for (a_symbol* s = member_class != nullptr ? info->instances : nullptr; s != nullptr;
             s = s->variant.class_struct_union.extra_info->next_instance) {
            a_type* type = s->variant.class_struct_union.type;
            for (size_t i = 0; i < member_path.size() && type != nullptr; ++i)
                type = !(type->flags & tf_incomplete)
                           ? plain_member_class_of(type, member_path[i], name_position)
                           : nullptr;
            a_symbol* copy = type != nullptr && !(type->flags & tf_incomplete)
                                 ? member_template_in_class(type, member)
                                 : nullptr;
            if (copy != nullptr)
                give_member_template_definition(copy, definition);
        }
        // A member class template's copies in the enclosing class
        // template's instances hold their own copy of the member, declared
        // at the same token: it and its copies take the definition too.
        // A partial specialization's copies are found among those of its
        // primary template's copies.
        // Deeper nesting makes copies of copies.
        a_symbol* primary = info->primary_template != nullptr ? info->primary_template : templ;
        std::vector<a_symbol*> class_copies;
        if (in_member_class)
            class_copies.push_back(primary);
        for (size_t i = 0; i < class_copies.size(); ++i) {
            for (a_symbol* c = class_copies[i]->variant.template_info->member_templates;
                 c != nullptr; c = c->variant.template_info->next_member_template)
                class_copies.push_back(c);
        }
        for (size_t i = 1; i < class_copies.size(); ++i) {
            a_symbol* in = class_copies[i];
            a_symbol* member_copy = nullptr;
            for (a_symbol* c = in; c != nullptr && member_copy == nullptr;
                 c = c == in ? in->variant.template_info->partial_specializations
                             : c->variant.template_info->next_partial_specialization)
                member_copy = member_template_of_copy(c, member);
            if (member_copy == nullptr)
                continue;
            template_symbol_supplement* copy_info = member_copy->variant.template_info;
            if (copy_info->outside_definition == nullptr)
                copy_info->outside_definition = definition;
            for (a_symbol* copy = copy_info->member_templates; copy != nullptr;
                 copy = copy->variant.template_info->next_member_template)
                give_member_template_definition(copy, definition);
        }
        return TRUE;
    }
    if (in_member_class || member_class != nullptr)
        return TRUE; // no member template of the type: nothing to define
    for (a_symbol* s = info->instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        a_type* type = s->variant.class_struct_union.type;
        if (type->flags & tf_incomplete)
            continue;
        a_symbol* found = lookup_name_in_class_type(type, name->text, name_position);
        if (found != nullptr)
            pair_member_template_definitions(found, type);
    }
    return TRUE;
}

namespace {

// The depth of the level that reactivates the class, or -1.
int class_reactivation_depth(a_type* class_type) {
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if ((level.kind == ssk_class_reactivation || level.kind == ssk_class) &&
            level.assoc_type == class_type)
            return depth;
    }
    return -1;
}

// A partial specialization declared in an instance's member template for
// one declared outside the class template: its copy of the one in the
// class template's own member (once).
void link_partial_to_prototype(a_symbol* copy, a_symbol* prototype_partial) {
    if (copy == nullptr || prototype_partial == nullptr || copy == prototype_partial ||
        copy->variant.template_info->prototype != nullptr)
        return;
    copy->variant.template_info->prototype = prototype_partial;
    a_symbol** link = &prototype_partial->variant.template_info->member_templates;
    while (*link != nullptr)
        link = &(*link)->variant.template_info->next_member_template;
    *link = copy;
}

// A member class template declared in its class template and defined
// outside: the instance's member takes the definition, and its instances
// that needed a complete type are completed.
void define_member_template_in_instance(member_template_record* record, a_symbol* member) {
    template_symbol_supplement* info = member->variant.template_info;
    if (info->defined)
        return;
    token_record* first = record->tokens.head;
    while (first != nullptr && first->entry_kind == tre_pragmas)
        first = first->next;
    if (first == nullptr)
        return;
    init_token_cache(&info->definition_cache, TRUE);
    copy_tokens_from_cache(first->tsn, UINT32_MAX, &record->tokens, &info->definition_cache);
    append_end_of_source_token(&info->definition_cache);
    // The body names the parameters of the definition's headers: the
    // enclosing class templates' by the outer ones.
    info->param_list = record->param_list;
    info->cache_param_list = record->param_list;
    if (record->param_list->enclosing_list != nullptr) {
        if (record->combined_param_list == nullptr)
            record->combined_param_list = combined_param_list(record->param_list, INT_MAX);
        info->cache_param_list = record->combined_param_list;
        info->definition_binds_class_args = TRUE;
    }
    info->class_key = uint8_t(record->class_key);
    info->defined = TRUE;
    for (a_symbol* s = info->instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        a_type* type = s->variant.class_struct_union.type;
        if ((type->flags & tf_incomplete) && type->kind != tk_union &&
            record->class_key != tk_union)
            type->kind = record->class_key;
    }
    complete_required_instances(info->instances);
}

} // namespace

void parse_outside_definition_of_copy(a_symbol* copy) {
    template_symbol_supplement* info = copy->variant.template_info;
    if (!info->outside_copy_unparsed || info->members_sequenced ||
        info->definition_cache.head == nullptr || !(copy->flags & sf_parent_is_class))
        return;
    a_type* instance_type = copy->parent.class_type;
    if (instance_type == nullptr || (instance_type->flags & tf_incomplete) ||
        !class_is_in_template_instance(instance_type))
        return;
    info->outside_copy_unparsed = FALSE;
    // The instance's arguments bound (to the names of the definition's
    // outer headers), the copy's own parameters standing for themselves:
    // its members keep their bodies and defaults for the copy's instances.
    a_template_arg* own = template_arg_list_for_params(info->param_list);
    if (info->definition_binds_class_args) {
        a_template_arg* args =
            enclosing_instances_args(instance_type, template_args_of_class(instance_type));
        a_template_arg** tail = &args;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = own;
        push_template_instantiation_scope(info->cache_param_list, instance_type, nullptr,
                                          nullptr, copy, args, FALSE, pso_member_template_class);
    } else {
        push_template_instantiation_scope(info->param_list, instance_type, nullptr, nullptr, copy,
                                          own, FALSE, pso_member_template_class);
    }
    push_template_param_scope(info->param_list);
    if (info->prototype_class != nullptr)
        info->prototype_class->variant.class_struct_union.type->flags |= tf_incomplete;
    parse_member_template_definition(copy, info->param_list, instance_type);
    pop_scope();
    pop_template_instantiation_scope();
}

void declare_member_template_in_instance(member_template_record* record, a_symbol* member,
                                         a_type* instance_type) {
    if (record->defines_member) {
        define_member_template_in_instance(record, member);
        // The copy's own class is parsed when the instance is complete: its
        // members may name it.
        if (member->variant.template_info->definition_binds_class_args &&
            !member->variant.template_info->members_sequenced)
            member->variant.template_info->outside_copy_unparsed = TRUE;
        if (!(instance_type->flags & tf_incomplete))
            parse_outside_definition_of_copy(member);
        return;
    }
    a_source_position saved_position = curr_token_pos;
    // The class's arguments are bound; the partial specialization's
    // parameters stand for themselves.
    a_template_arg* own = template_arg_list_for_params(record->param_list);
    push_template_instantiation_scope(record->param_list, instance_type, nullptr, nullptr, member,
                                      own, FALSE, pso_member_template_class);
    int depth = class_reactivation_depth(instance_type);
    insert_cached_tokens_into_stream(&record->tokens);
    a_symbol* declared = nullptr;
    if (depth >= 0) {
        identifier_locator locator = null_locator;
        locator.header = record->name;
        locator.position = record->position;
        scan_partial_specialization(record->param_list, depth, record->class_key, &locator, FALSE,
                                    member, &declared);
        link_partial_to_prototype(declared, record->prototype_partial);
    }
    while (curr_token != tok_end_of_source)
        get_token();
    pop_template_instantiation_scope();
    get_token();
    curr_token_pos = saved_position;
    if (declared != nullptr && declared->variant.template_info->outside_copy_unparsed &&
        !(instance_type->flags & tf_incomplete)) {
        parse_outside_definition_of_copy(declared);
        curr_token_pos = saved_position;
    }
}

namespace {

// Records a member template record in the class template: the instances
// made later get it when their member is declared; the complete ones get
// it now.
void declare_member_template_in_instances(a_symbol* templ, member_template_record* record) {
    template_symbol_supplement* info = templ->variant.template_info;
    member_template_record** link = &info->member_template_records;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = record;
    // A member class template's instances are those of its copies in the
    // enclosing class template's instances too.
    for (a_symbol* copy = templ; copy != nullptr;
         copy = copy == templ ? info->member_templates
                              : copy->variant.template_info->next_member_template) {
        for (a_symbol* s = copy->variant.template_info->instances; s != nullptr;
             s = s->variant.class_struct_union.extra_info->next_instance) {
            a_type* type = s->variant.class_struct_union.type;
            if ((type->flags & tf_incomplete) ||
                (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
                continue;
            a_symbol* member =
                lookup_name_in_class_type(type, record->name->text, record->position);
            if (member != nullptr && member->kind == sk_class_template)
                declare_member_template_in_instance(record, member, type);
        }
    }
}

// A member class template's record, read outside the class: its
// definition or a partial specialization.
member_template_record* new_member_template_record(symbol_header* name, a_type_kind key_kind,
                                                   const token_cache& tokens,
                                                   template_param_list* list,
                                                   a_source_position position) {
    auto* record = alloc_cleared_record<member_template_record>();
    record->name = name;
    record->class_key = key_kind;
    record->tokens = tokens;
    record->param_list = list;
    record->position = position;
    return record;
}

// "template<class T> template<class U> struct Outer<T>::In {...}" with the
// member's name current: the definition of a member class template declared
// in its class template, recorded for the instances.
a_boolean define_member_template_outside_class(a_symbol* templ, symbol_header* name,
                                               a_source_position name_position,
                                               a_type_kind key_kind, template_param_list* list) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* prototype = info->prototype_class;
    a_symbol* member = nullptr;
    if (prototype != nullptr &&
        !(prototype->variant.class_struct_union.type->flags & tf_incomplete))
        member = lookup_name_in_class_type(prototype->variant.class_struct_union.type, name->text,
                                           name_position);
    get_token();
    if (member == nullptr || member->kind != sk_class_template) {
        error_at(msg_expected_declaration, &name_position);
        skip_class_body();
        return TRUE;
    }
    if (member->variant.template_info->defined) {
        error_at_sym(msg_already_defined, &name_position, member);
        skip_class_body();
        return TRUE;
    }
    token_cache body;
    if (!cache_class_definition(&body))
        return TRUE;
    if (curr_token == tok_rbrace)
        get_token();
    member_template_record* record =
        new_member_template_record(name, key_kind, body, list, name_position);
    record->defines_member = TRUE;
    // The prototype's member is defined too: it is not instantiated, its
    // members keep their bodies for the instances.
    define_member_template_in_instance(record, member);
    parse_member_template_definition(member, list, prototype->variant.class_struct_union.type);
    declare_member_template_in_instances(templ, record);
    return TRUE;
}

// A partial specialization of a member class template read outside the
// class template, declared in the class template's own member, its body
// parsed there once: the definitions of its members outside name it and
// its members. Returns it, or none.
a_symbol* declare_partial_in_prototype(a_symbol* templ, member_template_record* record) {
    a_symbol* prototype = templ->variant.template_info->prototype_class;
    if (prototype == nullptr || (prototype->variant.class_struct_union.type->flags & tf_incomplete))
        return nullptr;
    a_type* prototype_type = prototype->variant.class_struct_union.type;
    a_symbol* member =
        lookup_name_in_class_type(prototype_type, record->name->text, record->position);
    member = member != nullptr ? fundamental_symbol(member) : nullptr;
    if (member == nullptr || member->kind != sk_class_template)
        return nullptr;
    const a_source_position saved_position = curr_token_pos;
    insert_cached_tokens_into_stream(&record->tokens);
    identifier_locator locator = null_locator;
    locator.header = record->name;
    locator.position = record->position;
    a_symbol* declared = nullptr;
    scan_partial_specialization(record->param_list, curr_scope_depth, record->class_key, &locator,
                                FALSE, member, &declared);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    curr_token_pos = saved_position;
    if (declared != nullptr && declared->variant.template_info->defined &&
        !declared->variant.template_info->members_sequenced) {
        // Its members are declared for the definitions outside to name.
        a_symbol* own = declared->variant.template_info->prototype_class;
        own->variant.class_struct_union.type->flags |= tf_incomplete;
        parse_prototype_class(declared, prototype_type);
    }
    return declared;
}

} // namespace

// "template<class T> template<class U> struct Outer<T>::In<U *> {...}" at
// its class key: the partial specialization of a member class template,
// recorded for the class template's instances and declared in the complete
// ones. FALSE when the declaration is not one (the tokens are put back).
a_boolean scan_member_partial_specialization_outside_class(template_param_list* list) {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_type_kind key_kind = curr_token == tok_union    ? tk_union
                           : curr_token == tok_struct ? tk_struct
                                                      : tk_class;
    cache_curr_token(&cache);
    get_token();
    a_symbol* templ = nullptr;
    if (curr_token == tok_identifier && peek_next_token() == tok_lt)
        templ = class_template_named(curr_identifier_locator.header);
    symbol_header* name = nullptr;
    a_boolean defines_member = FALSE;
    a_source_position name_position = curr_token_pos;
    if (templ != nullptr) {
        cache_curr_token(&cache);
        get_token();
        cache_template_bracket_list(&cache);
        if (curr_token == tok_colon_colon) {
            cache_curr_token(&cache);
            get_token();
            if (curr_token == tok_identifier) {
                a_token_kind next = peek_next_token();
                defines_member = next == tok_lbrace || next == tok_colon;
                if (next == tok_lt || defines_member) {
                    name = curr_identifier_locator.header;
                    name_position = curr_token_pos;
                }
            }
        }
    }
    if (name == nullptr) {
        give_back_cached_tokens(&cache);
        return FALSE;
    }
    free_token_cache(&cache);
    if (defines_member)
        return define_member_template_outside_class(templ, name, name_position, key_kind, list);
    // The argument list and the body.
    get_token();
    token_cache tokens;
    init_token_cache(&tokens, TRUE);
    int angles = 0;
    int parens = 0;
    while (curr_token != tok_end_of_source && curr_token != tok_semicolon &&
           curr_token != tok_lbrace && !(curr_token == tok_colon && angles <= 0 && parens == 0)) {
        count_template_brackets(&angles, &parens);
        cache_curr_token(&tokens);
        get_token();
    }
    if (curr_token == tok_semicolon) {
        // Declared only: defined further down.
        cache_curr_token(&tokens);
    } else {
        token_cache body;
        if (!cache_class_definition(&body)) {
            free_token_cache(&tokens);
            return TRUE;
        }
        if (curr_token == tok_rbrace)
            get_token();
        // The body's tokens follow the argument list's.
        token_record* first = body.head;
        while (first != nullptr && first->entry_kind == tre_pragmas)
            first = first->next;
        if (first != nullptr)
            copy_tokens_from_cache(first->tsn, UINT32_MAX, &body, &tokens);
        free_token_cache(&body);
    }
    append_end_of_source_token(&tokens);
    member_template_record* record =
        new_member_template_record(name, key_kind, tokens, list, name_position);
    record->prototype_partial = declare_partial_in_prototype(templ, record);
    declare_member_template_in_instances(templ, record);
    return TRUE;
}

// "template<class T> template<class U> struct Nest<T>::In<U>::Deeper {...}"
// at its class key: the definition of a class declared in a member class
// template (or, under one header more, of a member class template declared
// there), each enclosing class named with its own header's parameters,
// outermost first. A count of headers that does not match the classes is
// reported (Pz776). FALSE when the declaration is not one (the tokens are
// put back).
a_boolean define_member_class_outside_templates(template_param_list* list, int headers) {
    std::vector<template_param_list*> lists(size_t(headers), nullptr);
    template_param_list* level = list;
    for (int i = headers - 1; i >= 0 && level != nullptr; --i, level = level->enclosing_list)
        lists[size_t(i)] = level;
    token_cache cache;
    init_token_cache(&cache, TRUE);
    a_type_kind key_kind = curr_token == tok_union    ? tk_union
                           : curr_token == tok_struct ? tk_struct
                                                      : tk_class;
    cache_curr_token(&cache);
    get_token();
    // The class templates on the way, outermost first.
    std::vector<a_symbol*> classes;
    if (curr_token == tok_identifier && peek_next_token() == tok_lt) {
        if (a_symbol* templ = class_template_named(curr_identifier_locator.header))
            classes.push_back(templ);
    }
    a_boolean own_params = TRUE;
    a_symbol* member = nullptr;
    a_source_position name_position = curr_token_pos;
    while (!classes.empty()) {
        cache_curr_token(&cache);
        get_token();
        const size_t at = classes.size() - 1;
        if (at < lists.size() && lists[at] != nullptr) {
            own_params = cache_template_argument_tokens(&cache, lists[at]) && own_params;
        } else {
            own_params = FALSE;
            cache_template_bracket_list(&cache);
        }
        if (curr_token != tok_colon_colon)
            break;
        cache_curr_token(&cache);
        get_token();
        if (curr_token != tok_identifier)
            break;
        const a_token_kind next = peek_next_token();
        if (next == tok_lt) {
            a_symbol* inner = member_class_template_of(
                classes.back(), curr_identifier_locator.header, curr_token_pos);
            if (inner == nullptr)
                break;
            classes.push_back(inner);
            continue;
        }
        if (next == tok_lbrace || next == tok_colon) {
            a_symbol* prototype = classes.back()->variant.template_info->prototype_class;
            a_type* scope_type =
                prototype != nullptr ? prototype->variant.class_struct_union.type : nullptr;
            if (scope_type != nullptr && !(scope_type->flags & tf_incomplete)) {
                member = lookup_name_in_class_type(scope_type, curr_identifier_locator.header->text,
                                                   curr_token_pos);
                member = member != nullptr ? fundamental_symbol(member) : nullptr;
            }
            name_position = curr_token_pos;
        }
        break;
    }
    const a_boolean plain_class =
        member != nullptr && (member->kind == sk_class_or_struct || member->kind == sk_union);
    const a_boolean member_template = member != nullptr && member->kind == sk_class_template;
    // A member class takes a header for each class around it, a member
    // class template one more; arguments other than the parameters name a
    // partial specialization, read elsewhere.
    const size_t wanted = classes.size() + (member_template ? 1 : 0);
    if (!plain_class && !member_template) {
        give_back_cached_tokens(&cache);
        return FALSE;
    }
    if (wanted != size_t(headers)) {
        free_token_cache(&cache);
        error_at_sym(msg_nesting_depth_mismatch, &name_position, member);
        skip_class_body();
        return TRUE;
    }
    if (!own_params) {
        give_back_cached_tokens(&cache);
        return FALSE;
    }
    free_token_cache(&cache);
    // Each header must declare the parameters of its class (no defaults).
    for (size_t i = 0; i < lists.size(); ++i) {
        a_symbol* templ = i < classes.size() ? original_class_template_symbol(classes[i]) : member;
        if (!merge_redeclared_template_params(lists[i], &name_position, templ, FALSE)) {
            skip_class_body();
            return TRUE;
        }
    }
    if (member_template)
        return define_member_template_outside_class(classes.back(), member->header, name_position,
                                                    key_kind, list);
    a_symbol* prototype = classes.back()->variant.template_info->prototype_class;
    define_member_class_outside_class(member, key_kind, combined_param_list(list, headers),
                                      prototype->variant.class_struct_union.type);
    return TRUE;
}
