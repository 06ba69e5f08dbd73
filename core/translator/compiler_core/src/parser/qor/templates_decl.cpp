// Template declarations: the headers with their parameters and defaults,
// and the declaration and definition of class templates. A class
// template keeps the tokens of its definition; its instances replay them
// (templates_inst.cpp). Definitions of members outside their class
// templates are in templates_outside.cpp.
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

namespace {

// The level count of a new header: template parameter levels already open.
int enclosing_template_levels() {
    int levels = 0;
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        if (scope_stack[depth].kind == ssk_template_params)
            ++levels;
        // An instance made while a template's own definition is read
        // does not lie in that template's headers.
        if (scope_stack[depth].kind == ssk_template_instantiation && depth > 0 &&
            (scope_stack[depth - 1].flags & ssf_template_definition))
            break;
    }
    return levels;
}

void append_param(template_param_list* list, template_param_record* record) {
    template_param_record** link = &list->parameters;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = record;
}

// Declares the parameter's name in the innermost (template parameter)
// level, or makes an unnamed symbol.
a_symbol* declare_param_symbol(a_symbol_kind kind, identifier_locator* locator,
                               a_source_position position) {
    a_symbol* symbol = locator != nullptr && locator->header != nullptr
                           ? declare_symbol_from_locator(kind, locator, curr_scope_depth, FALSE)
                           : make_nameless_symbol(kind, position);
    symbol->flags |= sf_template_parameter;
    return symbol;
}

a_type* make_param_type(const char* name, int position, int level) {
    a_type* type = alloc_type(tk_template_param);
    type->variant.template_param.kind = 0;
    type->variant.template_param.extra_info->word_1 = uintptr_t(position);
    type->variant.template_param.extra_info->word_2 = uintptr_t(level);
    if (name != nullptr)
        type->source_corresp.name = copy_il_string(file_scope_region, name);
    return type;
}

// Caches the tokens of a default up to the "," or ">" that ends it, a
// template-id's own "<" and ">" nested, and leaves the stop token current.
void cache_param_default_tokens(token_cache* cache) {
    init_token_cache(cache, FALSE);
    int brackets = 0;
    int angles = 0;
    while (curr_token != tok_end_of_source) {
        if (brackets == 0) {
            if (curr_token == tok_semicolon || curr_token == tok_lbrace ||
                curr_token == tok_rbrace || (curr_token == tok_comma && angles == 0) ||
                (curr_token == tok_gt && angles == 0) ||
                (curr_token == tok_shift_right && angles < 2))
                break;
            if (curr_token == tok_lt)
                ++angles;
            else if (curr_token == tok_gt)
                --angles;
            else if (curr_token == tok_shift_right)
                angles -= 2;
        }
        if (curr_token == tok_lparen || curr_token == tok_lbracket || curr_token == tok_lbrace)
            ++brackets;
        else if (curr_token == tok_rparen || curr_token == tok_rbracket || curr_token == tok_rbrace)
            --brackets;
        cache_curr_token(cache);
        get_token();
    }
}

void free_kept_default(a_kept_template_default* kept) {
    if (kept != nullptr)
        free_token_cache(&kept->tokens);
}

// Scans a parameter's default with parse, the current token its first.
// The tokens are read through a cache; a reusable copy of them is returned
// when the default ended where they do (else none), to be scanned again
// with the names of the list's parameters.
template <typename Parse>
a_kept_template_default* scan_param_default(template_param_list* list, Parse parse) {
    token_cache pending;
    const uint32_t first_tsn = curr_token_tsn;
    cache_param_default_tokens(&pending);
    const uint32_t end_tsn = curr_token_tsn;
    a_kept_template_default* kept = nullptr;
    if (pending.head != nullptr) {
        kept = alloc_cleared_record<a_kept_template_default>();
        init_token_cache(&kept->tokens, TRUE);
        append_end_of_source_token(&pending);
        copy_tokens_from_cache(first_tsn, UINT32_MAX, &pending, &kept->tokens);
        drop_last_cached_token(&pending);
        append_end_of_source_token(&kept->tokens);
        kept->params = list;
    }
    push_back_tokens(&pending);
    parse();
    if (kept != nullptr && curr_token_tsn != end_tsn) {
        free_kept_default(kept);
        kept = nullptr;
    }
    return kept;
}

// class T, typename T, class T = type.
template_param_record* scan_type_param(template_param_list* list, int position, int level) {
    a_source_position start = curr_token_pos;
    get_token(); // "class" or "typename"
    identifier_locator locator = null_locator;
    a_boolean named = curr_token == tok_identifier;
    if (named) {
        locator = curr_identifier_locator;
        locator.symbol = nullptr;
        get_token();
    }
    a_type* type = make_param_type(named ? locator.header->text : nullptr, position, level);
    a_symbol* symbol = declare_param_symbol(sk_type, named ? &locator : nullptr, start);
    symbol->variant.type.ptr = type;
    type->source_corresp.symbol = symbol;
    template_param_record* record = alloc_template_param_symbol_info(symbol);
    record->position = position;
    record->source_position = named ? locator.position : start;
    if (curr_token == tok_assign) {
        get_token();
        a_type* value = nullptr;
        a_kept_template_default* kept =
            scan_param_default(list, [&] { scan_type_id(&value, nullptr); });
        // One that names an earlier parameter is scanned again for each
        // argument list.
        if (value != nullptr && !is_error_type(value) && type_tree_is_dependent(value))
            record->token_cache_2 = kept;
        else
            free_kept_default(kept);
        record->default_arg.type = value;
        record->flags |= tprf_has_default;
    }
    return record;
}

// A declaration of a value parameter of the list: int N, long N = 3.
template_param_record* scan_nontype_param(template_param_list* list, int position, int level) {
    a_source_position start = curr_token_pos;
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    decl_specifier_info info;
    a_type* type = nullptr;
    decl_specifiers(dsc_type_allowed, &result, &storage_class, &type, &qualifiers, nullptr, &info,
                    nullptr);
    if (result & dsf_type_defined) {
        error_at(msg_type_definition, &start);
        type = get_error_type();
    }
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    a_declarator_result dresult = 0;
    a_type* declared = nullptr;
    declarator(dcc_name | dcc_abstract_allowed, &dresult, type, nullptr, &locator, &declared,
               nullptr, nullptr, nullptr, nullptr);
    if (declared != nullptr)
        type = declared;
    if (type == nullptr || type->kind == tk_unknown)
        type = get_error_type();
    adjust_parameter_type(&type, nullptr);
    a_source_position name_position = locator.header != nullptr ? locator.position : start;
    if (is_void_type(type)) {
        error_at(msg_void_param, &name_position);
        type = get_error_type();
    } else if (is_class_kind_type(skip_typerefs(type))) {
        error_at(msg_class_param, &name_position);
        type = get_error_type();
    } else if (is_floating_type(type)) {
        error_at(msg_floating_param, &name_position);
    }
    a_constant* constant = alloc_constant(ck_template_param);
    constant->type = type;
    constant->variant.template_param.kind = 0;
    // The parameter is known by its position and level: two templates'
    // parameters at the same place stand for one another.
    constant->variant.template_param.byte_1 = uint8_t(position);
    constant->variant.template_param.byte_2 = uint8_t(level);
    locator.symbol = nullptr;
    a_symbol* symbol =
        declare_param_symbol(sk_constant, locator.header != nullptr ? &locator : nullptr, start);
    symbol->variant.constant = constant;
    constant->source_corresp.symbol = symbol;
    template_param_record* record = alloc_template_param_symbol_info(symbol);
    record->position = position;
    record->source_position = name_position;
    if (curr_token == tok_assign) {
        get_token();
        a_source_position default_position = curr_token_pos;
        a_constant* value = alloc_constant(ck_error);
        a_kept_template_default* kept = scan_param_default(list, [&] {
            scan_template_argument_expression(is_error_type(type) ? nullptr : type, value);
        });
        if (constant_references_nonexternal_entity(value)) {
            error_at(msg_nonexternal_arg, &default_position);
            value = alloc_constant(ck_error);
        }
        // A default whose type or value names an earlier parameter is
        // scanned again for each argument list.
        if (value->kind != ck_error &&
            (type_tree_is_dependent(type) || value->kind == ck_template_param))
            record->token_cache_2 = kept;
        else
            free_kept_default(kept);
        record->default_arg.constant = value;
        record->flags |= tprf_has_default;
    }
    return record;
}

void scan_template_param_list(template_param_list* list, int level);

// template <parameters> class C, and C = Name: a parameter that stands for a
// class template. Its own parameters sit one level deeper, in a scope of
// their own that ends with its header.
template_param_record* scan_template_template_param(int position, int level) {
    a_source_position start = curr_token_pos;
    get_token(); // "template"
    template_param_list* own = alloc_template_param_info();
    if (curr_token != tok_lt) {
        error_at(msg_expected_param_list, &curr_token_pos);
    } else if (peek_next_token() == tok_gt) {
        get_token();
        error_at(msg_empty_template_param_header, &curr_token_pos);
        get_token();
    } else {
        get_token();
        const int outer_depth = curr_scope_depth;
        own->enclosing_list = scope_stack[curr_scope_depth].template_info;
        push_template_param_scope(own);
        own->scope_number = scope_stack[curr_scope_depth].number;
        scan_template_param_list(own, enclosing_template_levels());
        while (curr_scope_depth > outer_depth)
            pop_scope();
    }
    if (curr_token == tok_template) {
        // Its header is the only one it may have.
        error_at(msg_multiple_headers, &curr_token_pos);
        static uint8_t stop_set[number_of_token_kinds];
        stop_set[tok_class] = stop_set[tok_comma] = stop_set[tok_gt] = 1;
        stop_set[tok_semicolon] = stop_set[tok_lbrace] = 1;
        skip_tokens_to_stop_set(stop_set, TRUE);
    }
    if (curr_token == tok_class) {
        get_token();
    } else if (curr_token == tok_struct) {
        error_at(msg_class_keyword_required, &curr_token_pos);
        get_token();
    } else {
        error_at(msg_expected_class, &curr_token_pos);
        // A keyword in its place (union, int) is passed over; the name stays.
        if (curr_token != tok_identifier && curr_token != tok_comma && curr_token != tok_gt &&
            curr_token != tok_assign && curr_token != tok_semicolon && curr_token != tok_lbrace &&
            curr_token != tok_end_of_source)
            get_token();
    }
    identifier_locator locator = null_locator;
    const a_boolean named = curr_token == tok_identifier;
    if (named) {
        locator = curr_identifier_locator;
        locator.symbol = nullptr;
        for (template_param_record* p = own->parameters; p != nullptr; p = p->next) {
            if (p->symbol->header == locator.header) {
                error_at(msg_same_name_as_own_param, &locator.position);
                break;
            }
        }
        get_token();
    }
    a_symbol* symbol = declare_param_symbol(sk_class_template, named ? &locator : nullptr, start);
    template_symbol_supplement* info = symbol->variant.template_info;
    info->flags |= tssf_template_template_param;
    info->class_key = tk_class;
    info->param_list = own;
    info->cache_param_list = own;
    a_template* entry = alloc_template();
    entry->kind = 6;
    entry->position = named ? locator.position : start;
    entry->param_position = position;
    entry->param_level = level;
    set_template_il_entry(symbol, entry);
    check_template_param_defaults(own);
    template_param_record* record = alloc_template_param_symbol_info(symbol);
    record->position = position;
    record->source_position = named ? locator.position : start;
    if (curr_token == tok_assign) {
        get_token();
        a_source_position at = curr_token_pos;
        a_symbol* value = scan_template_template_argument(symbol, &at);
        template_symbol_supplement* given = get_template_supplement(value);
        if (given != nullptr && given->il_template_entry != nullptr) {
            record->default_arg.templ = given->il_template_entry;
            record->flags |= tprf_has_default;
        }
    }
    return record;
}

// The parameters of one header, from the token after "<" through ">".
void scan_template_param_list(template_param_list* list, int level) {
    add_stop_token(tok_semicolon);
    add_stop_token(tok_lbrace);
    add_stop_token(tok_gt);
    int position = 0;
    for (;;) {
        if (curr_token == tok_gt || curr_token == tok_end_of_source) {
            error_at(msg_param_missing, &curr_token_pos);
            break;
        }
        ++position;
        template_param_record* record = nullptr;
        a_token_kind after = tok_error;
        a_token_kind next = peek_next_token_and_value(tok_identifier, &after);
        if ((curr_token == tok_class || curr_token == tok_typename) &&
            (next == tok_identifier || next == tok_comma || next == tok_gt || next == tok_assign)) {
            // class T* or class T& declares a value parameter of the class
            // type, and so does a qualified name or a template-id after the
            // keyword (typename S::en e); any other token after the name is
            // a missing "," or ">" after a type parameter.
            if (after != tok_star && after != tok_and &&
                (next != tok_identifier || (after != tok_colon_colon && after != tok_lt)))
                record = scan_type_param(list, position, level);
        } else if (curr_token == tok_template) {
            record = scan_template_template_param(position, level);
        }
        if (record == nullptr)
            record = scan_nontype_param(list, position, level);
        append_param(list, record);
        if (curr_token == tok_comma) {
            get_token();
            continue;
        }
        if (curr_token != tok_gt) {
            error_at(msg_expected_comma_or_gt, &curr_token_pos);
            static uint8_t stop_set[number_of_token_kinds];
            stop_set[tok_semicolon] = stop_set[tok_lbrace] = stop_set[tok_gt] = 1;
            skip_tokens_to_stop_set(stop_set, TRUE);
        }
        break;
    }
    remove_stop_token(tok_gt);
    remove_stop_token(tok_lbrace);
    remove_stop_token(tok_semicolon);
    if (curr_token == tok_gt)
        get_token();
}

// The IL record of a class template: its kind, position and parameters as
// the IL names them.
a_template* make_il_template_entry(a_symbol* templ, template_param_list* list,
                                   a_source_position position,
                                   template_decl_state* state = nullptr) {
    a_template* entry = alloc_template();
    entry->position = position;
    fill_il_template_entry(entry, templ, state);
    set_template_il_entry(templ, entry);
    add_to_templates_list(entry, -1);
    entry->params = make_il_template_params(list, position);
    return entry;
}

} // namespace

a_template_param_list* make_il_template_params(template_param_list* list,
                                               a_source_position position) {
    a_template_param_list* params = alloc_template_param_list();
    params->position = position;
    a_template_param** tail = &params->first;
    for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
        a_template_param* param = alloc_template_param();
        if (p->symbol->kind == sk_type) {
            param->kind = tpk_type;
            param->param.type = p->variant.type;
            if (p->flags & tprf_has_default)
                param->default_arg.type = p->default_arg.type;
        } else if (p->symbol->kind == sk_class_template) {
            param->kind = tpk_template;
            param->param.templ = p->variant.template_info->il_template_entry;
            if (p->flags & tprf_has_default)
                param->default_arg.templ = p->default_arg.templ;
        } else {
            param->kind = tpk_nontype;
            param->param.constant = p->variant.constant;
            if (p->flags & tprf_has_default)
                param->default_arg.constant = p->default_arg.constant;
        }
        if (p->symbol->header != nullptr)
            param->source_corresp.name = copy_il_string(file_scope_region, p->symbol->header->text);
        param->source_corresp.position = p->source_position;
        *tail = param;
        tail = &param->next;
    }
    return params;
}

namespace {

// The symbol the name already has in the declaring level, if any.
a_symbol* existing_in_level(symbol_header* header, int depth) {
    if (header == nullptr)
        return nullptr;
    int32_t number = scope_stack[depth].number;
    // The file scope opened again for the wrap-up holds its symbols as
    // inactive ones.
    a_symbol* list = (scope_stack[depth].flags5 & ssf5_wrap_up_file_scope) ? header->inactive
                                                                            : header->active;
    for (a_symbol* s = list; s != nullptr; s = s->next) {
        if (s->scope_number == number && s->kind != sk_keyword && s->kind != sk_macro)
            return s;
    }
    return nullptr;
}

} // namespace

// Caches the base clause and the body, from ":" or "{" through the
// matching "}", which is current afterwards. FALSE, with nothing cached,
// when a base clause is not followed by "{".
a_boolean cache_class_definition(token_cache* cache) {
    init_token_cache(cache, TRUE);
    while (curr_token != tok_lbrace && curr_token != tok_end_of_source &&
           curr_token != tok_semicolon) {
        cache_curr_token(cache);
        get_token();
    }
    if (curr_token != tok_lbrace) {
        error_at(msg_expected_lbrace, &curr_token_pos);
        free_token_cache(cache);
        return FALSE;
    }
    a_source_position open = curr_token_pos;
    cache_curr_token(cache);
    get_token();
    int depth = 1;
    while (curr_token != tok_end_of_source) {
        if (curr_token == tok_lbrace)
            ++depth;
        else if (curr_token == tok_rbrace && --depth == 0)
            break;
        cache_curr_token(cache);
        get_token();
    }
    if (curr_token == tok_rbrace)
        cache_curr_token(cache);
    else
        error_at(msg_expected_rbrace, &open);
    append_end_of_source_token(cache);
    return TRUE;
}

namespace {

// With "template" current: the member template's header and declaration,
// through its ";" or the "}" of its body (and a ";" after it).
void pass_over_member_template_declaration() {
    get_token();
    if (curr_token == tok_lt && !skip_dependent_template_args())
        return;
    int depth = 0;
    for (;;) {
        switch (curr_token) {
        case tok_lparen:
        case tok_lbracket:
        case tok_lbrace:
            ++depth;
            break;
        case tok_rparen:
        case tok_rbracket:
            if (depth > 0)
                --depth;
            break;
        case tok_rbrace:
            if (depth == 0)
                return; // the class's own "}"
            if (--depth == 0) {
                get_token();
                if (curr_token == tok_semicolon)
                    get_token();
                return;
            }
            break;
        case tok_semicolon:
            if (depth == 0) {
                get_token();
                return;
            }
            break;
        case tok_end_of_source:
            return;
        default:
            break;
        }
        get_token();
    }
}

} // namespace

// Skips a body that is not kept, through its closing brace.
void skip_class_body() {
    while (curr_token != tok_lbrace && curr_token != tok_semicolon &&
           curr_token != tok_end_of_source)
        get_token();
    if (curr_token == tok_lbrace) {
        flush_until_matching_token();
        if (curr_token == tok_rbrace)
            get_token();
    }
}

namespace {

// The class that stands for a primary template itself: its arguments are
// the template's own parameters.
a_symbol* make_prototype_class(a_symbol* templ, template_param_list* list, a_type_kind key_kind) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_symbol* prototype = make_template_class_symbol(templ);
    a_type* type = alloc_type(key_kind);
    type->flags |= tf_incomplete;
    prototype->variant.class_struct_union.type = type;
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    extra->template_args_1 = template_arg_list_for_params(list);
    extra->template_entry = info->il_template_entry;
    vyr_enter_symbol_scope_info(&type->source_corresp, prototype);
    // The template's own class: messages name it without arguments.
    type->variant.class_struct_union.class_flags2 |=
        ctf2_template_dependent | ctf2_template_own_class;
    type->byte_1 |= ctb_template_prototype;
    type->size = 1;
    type->alignment = 1;
    return prototype;
}

// The prototype class whose definition is being parsed with its member
// bodies kept apart, the level that holds the segments marking them, and
// the instantiation level around the parse (none for a class template's
// own; an instance's for its copy of a member class template).
a_type* prototype_parse_type = nullptr;
int prototype_parse_depth = -1;
int prototype_parse_instantiation_depth = -1;

// TRUE at the level of the prototype parse itself: not in a member
// template's header, nor in an instantiation begun inside the parse.
a_boolean at_prototype_parse_level() {
    return prototype_parse_type != nullptr && template_param_scope_depth == prototype_parse_depth &&
           instantiation_scope_depth == prototype_parse_instantiation_depth;
}

// A segment on the list of the level that holds the segments of the
// prototype parse, also from a member class's reactivated scope and from
// inside an instance.
a_template_cache_segment* alloc_prototype_segment(a_symbol* member, void* data) {
    const int saved_instantiation_depth = instantiation_scope_depth;
    const int saved_param_depth = template_param_scope_depth;
    instantiation_scope_depth = -1;
    template_param_scope_depth = prototype_parse_depth;
    a_template_cache_segment* segment = alloc_template_cache_segment(member, data);
    instantiation_scope_depth = saved_instantiation_depth;
    template_param_scope_depth = saved_param_depth;
    return segment;
}

// The class that encloses the class as a member, or none.
a_type* enclosing_class(a_type* class_type) {
    return (class_type->source_corresp.flags2 & scf2_class_member)
               ? class_type->source_corresp.parent.class_type
               : nullptr;
}

} // namespace

// TRUE when the members of the class keep their bodies and default
// arguments apart for the instances' copies: the class template's own
// class while its definition is parsed at its own level, and a class
// nested in it (its instances' copies pair their members with its members
// by name path, or through the counterpart of an unnamed class), also
// from its reactivated scope in the deferred work.
a_boolean keeps_members_for_instances(a_type* class_type) {
    if (prototype_parse_type == nullptr || class_type == nullptr)
        return FALSE;
    if (class_type == prototype_parse_type)
        return at_prototype_parse_level();
    for (a_type* type = class_type; type != nullptr;) {
        if (type == prototype_parse_type)
            return TRUE;
        a_symbol* symbol = type->source_corresp.symbol;
        a_type* parent = enclosing_class(type);
        // An unnamed class is marked as its own counterpart when it was
        // recorded for the copies.
        if (symbol != nullptr && parent != nullptr &&
            (symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
            symbol->variant.class_struct_union.extra_info != nullptr &&
            symbol->variant.class_struct_union.extra_info->unnamed_counterpart != nullptr) {
            if (symbol->variant.class_struct_union.extra_info->unnamed_counterpart != symbol)
                return FALSE;
            type = parent;
            continue;
        }
        if (symbol == nullptr || symbol->header == nullptr || parent == nullptr ||
            (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
            symbol->variant.class_struct_union.extra_info == nullptr ||
            symbol->variant.class_struct_union.extra_info->class_template != nullptr)
            return FALSE;
        // Found by its name in its class, as the copies find it.
        a_symbol* found = lookup_name_in_class_type(parent, symbol->header->text, symbol->position);
        if (found == nullptr || fundamental_symbol(found) != symbol)
            return FALSE;
        type = parent;
    }
    return FALSE;
}

a_boolean is_class_of_member_template_copy(a_type* class_type) {
    a_type* type = class_type != nullptr ? skip_typerefs(class_type) : nullptr;
    if (type == nullptr || !is_class_kind_type(type) ||
        !(type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return FALSE;
    // Out through the classes of the copy's definition to the instance.
    while (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent) {
        type = enclosing_class(type);
        if (type == nullptr)
            return FALSE;
        type = skip_typerefs(type);
    }
    return class_is_in_template_instance(type);
}

namespace {

// A friend function defined in the class template's own class (or in a
// class nested in it) while its definition is parsed: entered nowhere; the
// instances declare their own friends at its tokens.
a_boolean is_prototype_friend_definition(a_symbol* member, a_type* class_type) {
    return member != nullptr && member->kind == sk_routine && (member->flags & sf_not_entered) &&
           keeps_members_for_instances(class_type);
}

} // namespace

void keep_member_body_for_instances(a_symbol* member, a_type* class_type, const token_cache* body,
                                    uint32_t first_tsn, uint32_t last_tsn) {
    if (is_prototype_friend_definition(member, class_type)) {
        if (first_tsn == 0 || last_tsn < first_tsn)
            return;
        template_symbol_supplement* record = own_template_supplement(member);
        if (record->inline_body.head != nullptr)
            return;
        record->friend_definition_class = class_type;
        init_token_cache(&record->inline_body, TRUE);
        copy_token_cache(body, &record->inline_body);
        a_template_cache_segment* segment = alloc_prototype_segment(member, nullptr);
        segment->first_tsn = first_tsn;
        segment->last_tsn = last_tsn;
        return;
    }
    if (!keeps_members_for_instances(class_type) || member == nullptr ||
        member->kind != sk_member_function || !(member->flags & sf_parent_is_class) ||
        member->parent.class_type != class_type || first_tsn == 0 || last_tsn < first_tsn)
        return;
    template_symbol_supplement* record = template_supplement_of_member(member);
    if (record == nullptr || record->declaration_sequence_number == 0 ||
        record->inline_body.head != nullptr)
        return;
    init_token_cache(&record->inline_body, TRUE);
    copy_token_cache(body, &record->inline_body);
    a_template_cache_segment* segment = alloc_prototype_segment(member, nullptr);
    segment->first_tsn = first_tsn;
    segment->last_tsn = last_tsn;
}

void keep_member_template_for_instances(a_symbol* member, a_type* class_type, uint32_t first_tsn,
                                        uint32_t last_tsn) {
    if (class_type != prototype_parse_type || !at_prototype_parse_level() || member == nullptr ||
        (member->kind != sk_class_template && member->kind != sk_function_template) ||
        member->variant.template_info == nullptr || first_tsn == 0 || last_tsn < first_tsn)
        return;
    a_template_cache_segment* segment = alloc_prototype_segment(member, nullptr);
    segment->first_tsn = first_tsn;
    segment->last_tsn = last_tsn;
}

namespace {

// A cache segment that holds a default argument (its data is the
// parameter entry).
constexpr uint8_t tcsf_default_arg = 0x01;

// The sequence numbers of the first and last token of a cached stretch
// ended by its end-of-source marker; FALSE when it has none.
a_boolean token_range_of_cache(const token_cache* cache, uint32_t* first, uint32_t* last) {
    const token_record* first_token = nullptr;
    const token_record* last_token = nullptr;
    for (const token_record* r = cache->head; r != nullptr && r->kind != tok_end_of_source;
         r = r->next) {
        if (r->entry_kind == tre_pragmas)
            continue;
        if (first_token == nullptr)
            first_token = r;
        last_token = r;
    }
    if (first_token == nullptr || first_token->tsn == 0 || last_token->tsn < first_token->tsn)
        return FALSE;
    *first = first_token->tsn;
    *last = last_token->tsn;
    return TRUE;
}

// A copy of one cached default with its own tokens.
a_cached_default* copy_cached_default(a_cached_default* d) {
    a_cached_default* rest = d->next;
    d->next = nullptr;
    a_cached_default* copy = copy_cached_default_list(d);
    d->next = rest;
    init_token_cache(&copy->cache, FALSE);
    copy_token_cache(&d->cache, &copy->cache);
    return copy;
}

// Puts the segment, just allocated at the end of the level's list, in its
// place by source order.
void place_segment_in_order(a_scope_stack_entry* level, a_template_cache_segment* segment) {
    a_template_cache_segment** link = &level->template_cache_segments;
    while (*link != segment)
        link = &(*link)->next;
    *link = nullptr;
    level->template_cache_segments_tail = nullptr;
    for (a_template_cache_segment* s = level->template_cache_segments; s != nullptr; s = s->next)
        level->template_cache_segments_tail = s;
    link = &level->template_cache_segments;
    while (*link != nullptr && (*link)->first_tsn < segment->first_tsn)
        link = &(*link)->next;
    segment->next = *link;
    *link = segment;
    if (segment->next == nullptr)
        level->template_cache_segments_tail = segment;
}

} // namespace

void keep_member_default_args_for_instances(a_symbol* member, a_type* class_type,
                                            a_cached_default* defaults) {
    template_symbol_supplement* record = template_supplement_of_member(member);
    if (is_prototype_friend_definition(member, class_type)) {
        // A friend that keeps its body for the instances.
        if (record == nullptr || record->friend_definition_class != class_type ||
            record->default_arg_caches != nullptr)
            return;
    } else {
        if (!keeps_members_for_instances(class_type) || member == nullptr ||
            member->kind != sk_member_function || !(member->flags & sf_parent_is_class) ||
            member->parent.class_type != class_type)
            return;
        if (record == nullptr || record->declaration_sequence_number == 0 ||
            record->default_arg_caches != nullptr)
            return;
    }
    a_cached_default** tail = &record->default_arg_caches;
    for (a_cached_default* d = defaults; d != nullptr; d = d->next) {
        uint32_t first_tsn = 0;
        uint32_t last_tsn = 0;
        if (d->owner == nullptr || !token_range_of_cache(&d->cache, &first_tsn, &last_tsn))
            continue;
        *tail = copy_cached_default(d);
        tail = &(*tail)->next;
        a_template_cache_segment* segment = alloc_prototype_segment(member, d->owner);
        segment->flags |= tcsf_default_arg;
        segment->first_tsn = first_tsn;
        segment->last_tsn = last_tsn;
        place_segment_in_order(&scope_stack[prototype_parse_depth], segment);
    }
}

namespace {

// Cuts the stretch of tokens first_tsn..last_tsn out of the cache, with the
// pragma entries in front of its first token, and puts a placeholder of
// the kind in its place that names the symbol. The walk goes on from *prev
// and *r (the segments come in source order) and ends after the
// placeholder; nothing is cut when the stretch is not found whole. With
// kept the tokens move there (the pragmas in front stay), else are freed.
void cut_cached_stretch(token_cache* cache, token_record** prev, token_record** r,
                        uint32_t first_tsn, uint32_t last_tsn, a_token_kind kind, void* symbol,
                        token_cache* kept) {
    token_record* run_prev = nullptr;
    token_record* run = nullptr;
    for (; *r != nullptr && (*r)->kind != tok_end_of_source; *prev = *r, *r = (*r)->next) {
        if ((*r)->entry_kind == tre_pragmas) {
            if (run == nullptr) {
                run = *r;
                run_prev = *prev;
            }
            continue;
        }
        if ((*r)->tsn >= first_tsn)
            break;
        run = nullptr;
    }
    token_record* first = *r;
    if (first == nullptr || first->entry_kind == tre_pragmas || first->tsn != first_tsn)
        return;
    if (kept != nullptr)
        run = nullptr;
    token_record* before = run != nullptr ? run_prev : *prev;
    token_record* start = run != nullptr ? run : first;
    // Through the last token (a body's closing brace).
    token_record* last = first;
    for (token_record* t = first->next; t != nullptr && t->kind != tok_end_of_source;
         t = t->next) {
        if (t->entry_kind == tre_pragmas)
            continue;
        if (t->tsn > last_tsn)
            break;
        last = t;
    }
    if (last->tsn != last_tsn)
        return;
    token_record* placeholder = make_synthesized_token(kind, first->tsn, first->start_position);
    placeholder->end_position = last->end_position;
    placeholder->entry_kind = tre_cached_definition;
    placeholder->value.definition.symbol = symbol;
    placeholder->value.definition.value = 1;
    placeholder->value.definition.resume = last->next;
    placeholder->next = last->next;
    last->next = nullptr;
    if (before != nullptr)
        before->next = placeholder;
    else
        cache->head = placeholder;
    if (cache->tail == last)
        cache->tail = placeholder;
    if (kept != nullptr) {
        init_token_cache(kept, TRUE);
        kept->head = start;
        kept->tail = last;
        append_end_of_source_token(kept);
    } else {
        free_cached_tokens_and_pragmas(start);
    }
    *prev = placeholder;
    *r = placeholder->next;
}

} // namespace

namespace {

// TRUE while the body of the class template's own class, or of a member
// class template entity nested in it, is parsed at the template's own level
// (not in an instantiation begun inside it, nor in a member template).
a_boolean in_prototype_class_body(a_type* class_type) {
    if (class_type == nullptr || !at_prototype_parse_level())
        return FALSE;
    if (class_type == prototype_parse_type)
        return TRUE;
    a_symbol* symbol = class_type->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return FALSE;
    a_class_symbol_supplement* supplement = symbol->variant.class_struct_union.extra_info;
    return supplement != nullptr && supplement->member_class_template != nullptr &&
           supplement->member_class_template->prototype_class == symbol;
}

// The class parser's level of the class whose body is being parsed, when
// it is the innermost level.
a_type* class_of_innermost_level() {
    if (curr_scope_depth < 0 || scope_stack[curr_scope_depth].kind != ssk_class)
        return nullptr;
    return scope_stack[curr_scope_depth].assoc_type;
}

} // namespace

namespace {

// The record that makes a member class of a class template's own class a
// template of its own, with its IL template entry.
template_symbol_supplement* new_member_class_template_record(a_symbol* class_symbol) {
    a_type* type = class_symbol->variant.class_struct_union.type;
    template_symbol_supplement* record = alloc_template_symbol_supplement(class_symbol->kind);
    record->prototype_class = class_symbol;
    a_template* entry = alloc_template();
    entry->kind = 5;
    entry->position = class_symbol->position;
    entry->entity.type = type;
    entry->prototype_entry = entry;
    record->il_template_entry = entry;
    type->variant.class_struct_union.extra_info->template_entry = entry;
    class_symbol->variant.class_struct_union.extra_info->member_class_template = record;
    return record;
}

} // namespace

void make_member_class_template_entity(a_symbol* class_symbol, a_type_kind class_key) {
    if (class_symbol == nullptr ||
        (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union))
        return;
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    a_type* type = class_symbol->variant.class_struct_union.type;
    a_type* enclosing = class_of_innermost_level();
    if (supplement == nullptr || enclosing == nullptr ||
        supplement->member_class_template != nullptr)
        return;
    if (curr_token == tok_semicolon && curr_token_placeholder_member != nullptr) {
        // An instance's replay: the placeholder names the class template's
        // member class, which this class copies.
        a_symbol* original = static_cast<a_symbol*>(curr_token_placeholder_member);
        if (original->kind != class_symbol->kind)
            return;
        template_symbol_supplement* record =
            original->variant.class_struct_union.extra_info->member_class_template;
        if (record == nullptr || record->prototype_class != original ||
            record->declaration_sequence_number != curr_token_tsn)
            return;
        supplement->member_class_template = record;
        supplement->next_instance = record->instances;
        record->instances = class_symbol;
        type->variant.class_struct_union.extra_info->template_entry = record->il_template_entry;
        for (a_befriending_class* b = record->befriending_classes; b != nullptr; b = b->next)
            make_class_friend_of_class(b->class_type, type);
        return;
    }
    if (!in_prototype_class_body(enclosing))
        return;
    // The class template's own class: the member is a template of its own,
    // whose tokens are kept apart from those the instances replay.
    template_symbol_supplement* record = new_member_class_template_record(class_symbol);
    record->declaration_sequence_number = curr_token_tsn;
    init_token_cache(&record->definition_cache, TRUE);
    set_member_class_template_key(class_symbol, class_key);
    a_template_cache_segment* segment = alloc_prototype_segment(class_symbol, nullptr);
    segment->first_tsn = curr_token_tsn;
    segment->last_tsn = 0;
}

void set_member_class_template_key(a_symbol* class_symbol, a_type_kind class_key) {
    template_symbol_supplement* record =
        class_symbol->variant.class_struct_union.extra_info->member_class_template;
    if (record != nullptr)
        record->class_key = uint8_t(class_key);
}

void keep_member_class_for_instances(a_symbol* class_symbol, uint32_t first_tsn) {
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    template_symbol_supplement* record =
        supplement != nullptr ? supplement->member_class_template : nullptr;
    if (record == nullptr || record->prototype_class != class_symbol ||
        record->declaration_sequence_number != first_tsn || prototype_parse_depth < 0)
        return;
    // A declarator after the body keeps the tokens where they are.
    if (curr_token != tok_semicolon || curr_token_tsn <= first_tsn)
        return;
    for (a_template_cache_segment* segment =
             scope_stack[prototype_parse_depth].template_cache_segments;
         segment != nullptr; segment = segment->next) {
        if (segment->symbol == class_symbol && segment->first_tsn == first_tsn)
            segment->last_tsn = curr_token_tsn - 1;
    }
}

a_boolean is_uninstantiated_member_class(a_type* class_type) {
    a_type* type = skip_typerefs(class_type);
    if (!is_class_kind_type(type) || !(type->flags & tf_incomplete))
        return FALSE;
    a_symbol* symbol = type->source_corresp.symbol;
    return symbol != nullptr && (symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
           symbol->variant.class_struct_union.extra_info != nullptr &&
           member_class_to_instantiate(type) != nullptr;
}

namespace {

// Walks on to the first token of a member class's segment; FALSE when the
// walk does not meet it (the walk goes on as in cut_cached_stretch).
a_boolean walk_to_member_class(token_record** prev, token_record** r,
                               const a_template_cache_segment* segment) {
    for (; *r != nullptr && (*r)->kind != tok_end_of_source; *prev = *r, *r = (*r)->next) {
        if ((*r)->entry_kind != tre_pragmas && (*r)->tsn >= segment->first_tsn)
            break;
    }
    return *r != nullptr && (*r)->kind != tok_end_of_source && (*r)->tsn == segment->first_tsn &&
           segment->last_tsn != 0;
}

// Moves a member class's base clause and body, from its first token (after
// before) on, into the class's own cache; the ";" after it becomes the
// placeholder and takes the member's first sequence number, and the walk
// goes on after it. A class followed by a declarator keeps its tokens in
// place.
void move_member_class_tokens(token_cache* cache, token_record* before, token_record* first,
                              a_template_cache_segment* segment, token_record** prev,
                              token_record** r) {
    token_record* last = first;
    while (last->next != nullptr && last->next->kind != tok_end_of_source &&
           last->next->tsn <= segment->last_tsn)
        last = last->next;
    token_record* semicolon = last->next;
    template_symbol_supplement* record =
        segment->symbol->variant.class_struct_union.extra_info->member_class_template;
    if (semicolon == nullptr || semicolon->kind != tok_semicolon ||
        semicolon->entry_kind != tre_none || record == nullptr)
        return;
    last->next = nullptr;
    if (before != nullptr)
        before->next = semicolon;
    else
        cache->head = semicolon;
    move_cached_tokens(first, cache, &record->definition_cache);
    semicolon->entry_kind = tre_cached_definition;
    semicolon->tsn = segment->first_tsn;
    semicolon->value.definition.symbol = segment->symbol;
    semicolon->value.definition.value = 0;
    semicolon->value.definition.resume = nullptr;
    *prev = semicolon;
    *r = semicolon->next;
}

// A member class whose tokens move once the classes nested in it have
// been cut out of them, with the default arguments of its members, which
// are cut after the members (a member template's segment holds its
// defaults) and before the tokens move.
struct an_open_member_class {
    a_template_cache_segment* segment;
    token_record* before;
    token_record* first;
    a_template_cache_segment* defaults = nullptr;
    a_template_cache_segment* last_default = nullptr;
};

} // namespace

a_template_cache_segment* rearrange_template_cache(a_template_cache_segment* segments,
                                                   token_cache* cache,
                                                   a_boolean keep_default_args) {
    a_template_cache_segment* kept = nullptr;
    a_template_cache_segment** kept_tail = &kept;
    // One walk: the segments are in source order; those of member classes
    // nested in one another are processed innermost first, so that each
    // class's own cache holds the placeholders of the classes in it.
    token_record* prev = nullptr;
    token_record* r = cache->head;
    std::vector<an_open_member_class> open;
    auto close_member_classes = [&](uint32_t before_tsn) {
        while (!open.empty() && (before_tsn == 0 || open.back().segment->last_tsn < before_tsn)) {
            an_open_member_class c = open.back();
            open.pop_back();
            token_record* default_prev = c.before;
            token_record* default_r = c.first;
            for (a_template_cache_segment* d = c.defaults; d != nullptr;) {
                a_template_cache_segment* next = d->next;
                cut_cached_stretch(cache, &default_prev, &default_r, d->first_tsn, d->last_tsn,
                                   tok_removed_default_arg, d->symbol, nullptr);
                free_template_cache_segment(d);
                d = next;
            }
            move_member_class_tokens(cache, c.before, c.first, c.segment, &prev, &r);
            free_template_cache_segment(c.segment);
        }
    };
    for (a_template_cache_segment* segment = segments; segment != nullptr;) {
        a_template_cache_segment* next_segment = segment->next;
        close_member_classes(segment->first_tsn);
        const a_boolean default_arg = (segment->flags & tcsf_default_arg) != 0;
        if (default_arg && keep_default_args) {
            // The segments come in source order, so a default after the
            // closed classes lies in the innermost open one.
            segment->next = nullptr;
            if (open.empty()) {
                *kept_tail = segment;
                kept_tail = &segment->next;
            } else {
                an_open_member_class& c = open.back();
                (c.last_default != nullptr ? c.last_default->next : c.defaults) = segment;
                c.last_default = segment;
            }
            segment = next_segment;
            continue;
        }
        a_symbol* member = segment->symbol;
        if (member != nullptr &&
            (member->kind == sk_class_or_struct || member->kind == sk_union)) {
            if (walk_to_member_class(&prev, &r, segment))
                open.push_back({segment, prev, r});
            else
                free_template_cache_segment(segment);
            segment = next_segment;
            continue;
        }
        // A member template keeps its tokens for the instances; the first
        // declaration of a name is cut out, a second one stays in place.
        token_cache* kept_tokens =
            !default_arg && member != nullptr &&
                    (member->kind == sk_class_template || member->kind == sk_function_template)
                ? &member->variant.template_info->member_declaration
                : nullptr;
        // A default argument leaves a mark that the parameter has one; a
        // member leaves a ";".
        if (kept_tokens == nullptr || kept_tokens->head == nullptr)
            cut_cached_stretch(cache, &prev, &r, segment->first_tsn, segment->last_tsn,
                               default_arg ? tok_removed_default_arg : tok_semicolon,
                               segment->symbol, kept_tokens);
        free_template_cache_segment(segment);
        segment = next_segment;
    }
    close_member_classes(0);
    return kept;
}

void keep_function_template_default_args(a_symbol* templ, a_cached_default* defaults,
                                         a_type* declared_type, token_cache* cache) {
    template_symbol_supplement* info = templ->variant.template_info;
    if (info == nullptr || info->prototype_routine == nullptr || defaults == nullptr)
        return;
    a_type* own = skip_typerefs(info->prototype_routine->type);
    a_type* declared = declared_type != nullptr ? skip_typerefs(declared_type) : own;
    if (own == nullptr || own->kind != tk_routine || declared == nullptr ||
        declared->kind != tk_routine)
        return;
    token_record* prev = nullptr;
    token_record* r = cache != nullptr ? cache->head : nullptr;
    a_cached_default** tail = &info->default_arg_caches;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (a_cached_default* d = defaults; d != nullptr; d = d->next) {
        // The template's parameter at the place of the declaration's; one
        // that has its default from an earlier declaration keeps it.
        a_param_type* p = declared->variant.routine.extra_info->param_type_list;
        a_param_type* o = own->variant.routine.extra_info->param_type_list;
        while (p != nullptr && o != nullptr && p != d->owner && o != d->owner) {
            p = p->next;
            o = o->next;
        }
        if (p == nullptr || o == nullptr)
            continue;
        a_boolean kept = FALSE;
        for (a_cached_default* k = info->default_arg_caches; k != nullptr && !kept; k = k->next)
            kept = k->owner == o;
        uint32_t first_tsn = 0;
        uint32_t last_tsn = 0;
        if (kept || !token_range_of_cache(&d->cache, &first_tsn, &last_tsn))
            continue;
        *tail = copy_cached_default(d);
        (*tail)->owner = o;
        tail = &(*tail)->next;
        // Deduction lets the calls leave the parameter out.
        o->flags |= pf_deferred_default_arg;
        if (cache != nullptr)
            cut_cached_stretch(cache, &prev, &r, first_tsn, last_tsn, tok_removed_default_arg,
                               templ, nullptr);
    }
}

namespace {

// Parses a template's definition once into its prototype class, inside the
// parameter level of its header: the definition is checked with the
// parameters standing for themselves, and the member function bodies wait
// for the instances that use them.
void parse_prototype_definition(template_symbol_supplement* info, a_symbol* prototype,
                                a_type* enclosing);

} // namespace

void parse_prototype_class(a_symbol* templ, a_type* enclosing) {
    template_symbol_supplement* info = templ->variant.template_info;
    parse_prototype_definition(info, info->prototype_class, enclosing);
}

void parse_member_template_definition(a_symbol* member, template_param_list* list,
                                      a_type* enclosing) {
    template_symbol_supplement* info = member->variant.template_info;
    if (info->members_sequenced || info->definition_cache.head == nullptr)
        return;
    if (info->prototype_class == nullptr)
        info->prototype_class = make_prototype_class(member, list, a_type_kind(info->class_key));
    parse_prototype_class(member, enclosing);
}

namespace {

// The definition's tokens parsed into the prototype class (a class
// template's, or a plain member class of one): its members are declared
// for the instances to pair with.
void parse_prototype_definition(template_symbol_supplement* info, a_symbol* prototype,
                                a_type* enclosing) {
    if (prototype == nullptr || info->definition_cache.head == nullptr)
        return;
    a_class_symbol_supplement* supplement = prototype->variant.class_struct_union.extra_info;
    if (supplement->being_instantiated)
        internal_error("instantiate_class_template: already being instantiated");
    a_type* type = prototype->variant.class_struct_union.type;
    type->kind = a_type_kind(info->class_key);
    supplement->being_instantiated = TRUE;
    a_scope_stack_entry& params = scope_stack[curr_scope_depth];
    const uint8_t saved_flags = params.flags;
    params.flags |= ssf_template_definition;
    // The bodies of the members are kept apart from the tokens the
    // instances replay.
    // So are those of a member class template's copy declared in an
    // instance: the copy's instances take them from its members.
    a_type* saved_parse_type = prototype_parse_type;
    const int saved_parse_depth = prototype_parse_depth;
    const int saved_parse_instantiation_depth = prototype_parse_instantiation_depth;
    a_scope_stack_entry* segments_level = nullptr;
    const a_boolean copy_in_instance =
        instantiation_scope_depth != -1 && (prototype->flags & sf_parent_is_class) &&
        class_is_in_template_instance(prototype->parent.class_type);
    if ((instantiation_scope_depth == -1 || copy_in_instance) &&
        template_param_scope_depth == curr_scope_depth) {
        segments_level = &scope_stack[curr_scope_depth];
        segments_level->template_cache_segments = nullptr;
        segments_level->template_cache_segments_tail = nullptr;
        prototype_parse_type = type;
        prototype_parse_depth = curr_scope_depth;
        prototype_parse_instantiation_depth = instantiation_scope_depth;
    } else {
        prototype_parse_type = nullptr;
        prototype_parse_depth = -1;
        prototype_parse_instantiation_depth = -1;
    }
    insert_cached_tokens_into_stream(&info->definition_cache);
    if (curr_token != tok_colon && curr_token != tok_lbrace)
        internal_error("instantiate_class_template: bad 1st token in cache");
    a_source_position end = null_source_position;
    int saved_nesting = class_definition_nesting;
    class_definition_nesting = 0;
    // A member template's partial specialization read outside its class
    // sees the class's members.
    if (enclosing != nullptr)
        push_class_reactivation_scope(enclosing, 0);
    scan_class_definition(type, 0, curr_scope_depth, 0, FALSE, TRUE, FALSE, &end);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    // The prototype is complete: its members are found through it, and it
    // is never laid out.
    type->flags &= uint8_t(~tf_incomplete);
    info->members_sequenced = TRUE;
    // The defaults keep their tokens first; the definition cache is cut
    // before the member bodies are checked, so that an instance one of them
    // needs replays the cut cache.
    process_deferred_default_args_if_outermost();
    if (segments_level != nullptr) {
        a_template_cache_segment* segments = segments_level->template_cache_segments;
        segments_level->template_cache_segments = nullptr;
        segments_level->template_cache_segments_tail = nullptr;
        // The members first, then their default arguments.
        a_template_cache_segment* defaults =
            rearrange_template_cache(segments, &info->definition_cache, TRUE);
        rearrange_template_cache(defaults, &info->definition_cache, FALSE);
    }
    process_deferred_class_work_if_outermost();
    if (enclosing != nullptr)
        pop_class_reactivation_scope();
    class_definition_nesting = saved_nesting;
    scope_stack[curr_scope_depth].flags = saved_flags;
    supplement->being_instantiated = FALSE;
    prototype_parse_type = saved_parse_type;
    prototype_parse_depth = saved_parse_depth;
    prototype_parse_instantiation_depth = saved_parse_instantiation_depth;
}

// TRUE when the type mentions the type parameter, the value parameter
// constant or the template template parameter.
a_boolean type_mentions_param(a_type* type, a_type* param_type, a_constant* param_constant,
                              const a_template* param_template = nullptr);

a_boolean args_mention_param(a_template_arg* args, a_type* param_type, a_constant* param_constant,
                             const a_template* param_template = nullptr) {
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next) {
        if (arg->kind == tak_type &&
            type_mentions_param(arg->variant.type, param_type, param_constant, param_template))
            return TRUE;
        if (arg->kind == tak_template && param_template != nullptr &&
            arg->variant.templ == param_template)
            return TRUE;
        if (arg->kind == tak_nontype && param_constant != nullptr &&
            arg->variant.constant != nullptr &&
            (arg->variant.constant == param_constant ||
             (arg->variant.constant->kind == ck_template_param &&
              constants_for_same_template_param(arg->variant.constant, param_constant))))
            return TRUE;
    }
    return FALSE;
}

a_boolean type_mentions_param(a_type* type, a_type* param_type, a_constant* param_constant,
                              const a_template* param_template) {
    // Walks down the chain of derived types; class arguments nest as deep
    // as the source wrote them.
    while (type != nullptr) {
        if (type == param_type)
            return TRUE;
        switch (type->kind) {
        case tk_typeref:
            type = type->variant.typeref.type;
            break;
        case tk_pointer:
            type = type->variant.pointer.type;
            break;
        case tk_array: {
            const auto& array = type->variant.array;
            if (param_constant != nullptr && (array.array_flags & atf_constant_bound) &&
                array.bound_constant != nullptr &&
                array.bound_constant->kind == ck_template_param &&
                constants_for_same_template_param(array.bound_constant, param_constant))
                return TRUE;
            type = array.element_type;
            break;
        }
        case tk_ptr_to_member: {
            // "T::*": the class is T's proxy.
            a_type* owner = type->variant.ptr_to_member.class_type;
            if (a_type* proxied = template_param_of_proxy_class(owner))
                owner = proxied;
            if (type_mentions_param(owner, param_type, param_constant, param_template))
                return TRUE;
            type = type->variant.ptr_to_member.type;
            break;
        }
        case tk_routine:
            for (a_param_type* p = type->variant.routine.extra_info->param_type_list; p != nullptr;
                 p = p->next) {
                if (type_mentions_param(p->type, param_type, param_constant, param_template))
                    return TRUE;
            }
            type = type->variant.routine.return_type;
            break;
        case tk_class:
        case tk_struct:
        case tk_union:
            if (type->variant.class_struct_union.extra_info == nullptr)
                return FALSE;
            if (param_template != nullptr &&
                type->variant.class_struct_union.extra_info->template_entry == param_template)
                return TRUE;
            return args_mention_param(type->variant.class_struct_union.extra_info->template_args_1,
                                      param_type, param_constant, param_template);
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// TRUE when the arguments name the parameters themselves, in order.
a_boolean args_are_own_params(a_template_arg* args, template_param_list* list) {
    template_param_record* p = list->parameters;
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next, p = p->next) {
        if (p == nullptr)
            return FALSE;
        if (arg->kind == tak_type) {
            if (p->symbol->kind != sk_type || skip_typerefs(arg->variant.type) != p->variant.type ||
                arg->variant.type != p->variant.type)
                return FALSE;
        } else if (arg->kind == tak_nontype) {
            a_constant* c = arg->variant.constant;
            if (p->symbol->kind != sk_constant || c == nullptr || c->kind != ck_template_param ||
                !constants_for_same_template_param(c, p->variant.constant))
                return FALSE;
        } else if (p->symbol->kind != sk_class_template ||
                   arg->variant.templ != p->variant.template_info->il_template_entry) {
            return FALSE;
        }
    }
    return p == nullptr;
}

// The existing complete instances that a new partial specialization
// would have been used for.
void check_partial_specialization_against_instances(a_symbol* partial,
                                                    a_source_position* position) {
    a_symbol* primary = partial->variant.template_info->primary_template;
    for (a_symbol* s = primary->variant.template_info->instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        a_type* type = s->variant.class_struct_union.type;
        // An explicit specialization is made from no template.
        if ((type->flags & tf_incomplete) ||
            (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent) ||
            s->variant.class_struct_union.extra_info->explicitly_specialized ||
            !partial_specialization_matches_instance(partial, s, nullptr))
            continue;
        a_symbol* used = s->variant.class_struct_union.extra_info->class_template;
        if (used != nullptr && used != primary && used != partial &&
            partial_specialization_is_more_specialized(partial, used) == 0)
            error_at_sym(msg_would_have_been_ambiguous, position, s);
        else
            error_at_sym(msg_would_have_been_used, position, s);
    }
}

} // namespace

// "template<class T> struct Outer<T>::In {...}" with the name current, for
// a class In declared (not defined) in the class template (or in one of its
// member class templates): the member class's own definition. It is parsed
// into the class template's own member, inside its enclosing class; the
// instances' copies are defined from it when a complete type is needed,
// the parameters of the list naming the enclosing instances' arguments,
// outermost first.
void define_member_class_outside_class(a_symbol* member, a_type_kind key_kind,
                                       template_param_list* list, a_type* enclosing) {
    a_source_position name_position = curr_token_pos;
    get_token();
    a_type* type = member->variant.class_struct_union.type;
    a_class_symbol_supplement* supplement = member->variant.class_struct_union.extra_info;
    template_symbol_supplement* record = supplement->member_class_template;
    if (!(type->flags & tf_incomplete) ||
        (record != nullptr && record->definition_cache.head != nullptr)) {
        error_at_sym(msg_already_defined, &name_position, member);
        skip_class_body();
        return;
    }
    token_cache body;
    if (!cache_class_definition(&body))
        return;
    if (curr_token == tok_rbrace)
        get_token();
    if (record == nullptr)
        record = new_member_class_template_record(member);
    record->class_key = uint8_t(key_kind);
    record->definition_cache = body;
    record->cache_param_list = list;
    record->definition_binds_class_args = TRUE;
    record->defined = TRUE;
    record->defined_outside_class = TRUE;
    parse_prototype_definition(record, member, enclosing);
}

// At "<" after the name in a class template declaration: a partial
// specialization of the primary template the name denotes. Returns the
// primary template when the declaration defined the specialization.
a_symbol* scan_partial_specialization(template_param_list* list, int depth, a_type_kind key_kind,
                                      identifier_locator* locator, a_boolean error,
                                      a_symbol* member_template, a_symbol** declared) {
    // A member template of an instance is given: its class is reactivated.
    a_symbol* primary =
        member_template != nullptr ? member_template : existing_in_level(locator->header, depth);
    if (primary == nullptr || primary->kind != sk_class_template) {
        error_at_str(msg_not_a_template, &locator->position, locator->header->text);
        skip_class_body();
        return nullptr;
    }
    primary = original_class_template_symbol(primary);
    a_boolean args_error = FALSE;
    a_template_arg* args = scan_template_argument_list(primary, &args_error);
    if (!args_error && member_template == nullptr && curr_token == tok_colon_colon &&
        peek_next_token() == tok_identifier) {
        // "template<class T> struct Outer<T>::In {...}" for a member class
        // template In: its own header is missing.
        get_token();
        template_symbol_supplement* outer = primary->variant.template_info;
        a_symbol* member =
            outer->prototype_class != nullptr
                ? lookup_name_in_class_type(outer->prototype_class->variant.class_struct_union.type,
                                            curr_identifier_locator.header->text, curr_token_pos)
                : nullptr;
        member = member != nullptr ? fundamental_symbol(member) : nullptr;
        const a_token_kind next = peek_next_token();
        if (member != nullptr && (member->kind == sk_class_or_struct || member->kind == sk_union) &&
            (next == tok_lbrace || next == tok_colon) && args_are_own_params(args, list) &&
            list->enclosing_list == nullptr) {
            free_template_arg_list(args);
            a_symbol* prototype = outer->prototype_class;
            define_member_class_outside_class(member, key_kind, list,
                                              prototype->variant.class_struct_union.type);
            return nullptr;
        }
        if (member != nullptr && member->kind == sk_class_template)
            error_at_sym(msg_nesting_depth_mismatch, &curr_token_pos, member);
        else
            error_at(msg_expected_declaration, &curr_token_pos);
        free_template_arg_list(args);
        skip_class_body();
        return nullptr;
    }
    const a_boolean definition = curr_token == tok_lbrace || curr_token == tok_colon;
    if (args_error) {
        if (definition)
            skip_class_body();
        return nullptr;
    }
    template_symbol_supplement* primary_info = primary->variant.template_info;
    if ((primary_info->class_key == tk_union) != (key_kind == tk_union)) {
        error_at_str_sym(msg_tag_kind_incompatible, &locator->position,
                         key_kind == tk_union    ? "union"
                         : key_kind == tk_struct ? "struct"
                                                 : "class",
                         primary);
        error = TRUE;
    }
    if (!error && args_are_own_params(args, list)) {
        error_at(msg_args_on_primary, &locator->position);
        error = TRUE;
    }
    if (!error && !template_arg_list_is_dependent(args)) {
        a_template_arg* copy = args;
        args = nullptr;
        a_symbol* instance = find_or_create_class_template_instance(primary, &copy);
        error_at_sym(msg_already_fully_specialized, &locator->position, instance);
        error = TRUE;
    }
    for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
        if (p->flags & tprf_has_default) {
            error_at(msg_partial_default, &p->source_position);
            error = TRUE;
        }
    }
    // A partial specialization with the same arguments declared before.
    a_symbol* partial = error ? nullptr : partial_specialization_with_args(primary, args);
    if (partial == nullptr) {
        partial = alloc_symbol(sk_class_template, primary->header, locator->position);
        partial->scope_number = primary->scope_number;
        partial->parent = primary->parent;
        if (primary->flags & sf_parent_is_class)
            vyr_make_class_member(partial, nullptr, primary->parent.class_type);
    }
    template_symbol_supplement* info = partial->variant.template_info;
    if (!error) {
        for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
            a_boolean type_param = p->symbol->kind == sk_type;
            a_boolean template_param = p->symbol->kind == sk_class_template;
            if (!args_mention_param(args, type_param ? p->variant.type : nullptr,
                                    type_param || template_param ? nullptr : p->variant.constant,
                                    template_param ? p->variant.template_info->il_template_entry
                                                   : nullptr)) {
                error_at_sym2(msg_param_not_used, &p->source_position, p->symbol, partial);
                error = TRUE;
            }
        }
    }
    if (!error && definition && info->defined) {
        error_at_sym(msg_already_defined, &locator->position, partial);
        error = TRUE;
    }
    if (error) {
        free_template_arg_list(args);
        if (definition)
            skip_class_body();
        return nullptr;
    }
    if (declared != nullptr)
        *declared = partial;
    const a_boolean is_new = info->primary_template == nullptr;
    if (is_new || definition) {
        // The definition's parameters are the ones its body names.
        info->primary_template = primary;
        info->class_key = uint8_t(key_kind);
        info->param_list = list;
        info->cache_param_list = list;
        make_il_template_entry(partial, list, locator->position);
        a_symbol* prototype = make_template_class_symbol(partial);
        a_type* type = alloc_type(key_kind);
        type->flags |= tf_incomplete;
        prototype->variant.class_struct_union.type = type;
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        extra->template_args_1 = args;
        extra->template_args_2 = template_arg_list_for_params(list);
        extra->template_entry = primary_info->il_template_entry;
        vyr_enter_symbol_scope_info(&type->source_corresp, prototype);
        type->variant.class_struct_union.class_flags2 |= ctf2_template_dependent;
        type->size = 1;
        type->alignment = 1;
        info->prototype_class = prototype;
        args = nullptr;
    }
    free_template_arg_list(args);
    if (is_new) {
        info->next_partial_specialization = primary_info->partial_specializations;
        primary_info->partial_specializations = partial;
    }
    if (!definition)
        return nullptr;
    if (!cache_class_definition(&info->definition_cache))
        return nullptr;
    info->defined = TRUE;
    if (member_template != nullptr) {
        // Declared again for an instance: the definition was checked where
        // it stands; its own class is parsed once the instance is complete.
        info->prototype_class->variant.class_struct_union.type->flags &= uint8_t(~tf_incomplete);
        info->outside_copy_unparsed = !info->members_sequenced;
    } else if (curr_token == tok_rbrace) {
        parse_prototype_class(partial);
    }
    if (curr_token == tok_rbrace)
        get_token();
    check_partial_specialization_against_instances(partial, &locator->position);
    return primary;
}

namespace {

// The exported mark of a class template after a declaration: kept once
// given; set by "export", which may not follow the definition on a
// declaration without body (Pz1071).
void update_class_template_export(template_decl_state* state,
                                  template_symbol_supplement* info, a_boolean was_exported,
                                  a_boolean was_defined, a_boolean definition) {
    a_template* entry = info->il_template_entry;
    if (entry == nullptr)
        return;
    a_boolean exported = was_exported;
    if (!exported && state != nullptr && state->exported) {
        if (was_defined && !definition)
            error_at(msg_export_after_definition, &state->export_position);
        else
            exported = TRUE;
    }
    entry->byte_1 = uint8_t(exported ? entry->byte_1 | tb1_exported : entry->byte_1 & ~tb1_exported);
}

// At the class key after the headers: declares or defines the class
// template. The parameter levels of the headers are still open; depth is
// the level the template is declared in. Returns the template when the
// declaration defined it.
// Reports a class template declared under the name of one of its own
// parameters, or of something other than a class template in the level;
// TRUE when it did.
a_boolean report_class_template_name_conflict(template_param_list* list,
                                              identifier_locator* locator, int depth) {
    a_boolean error = FALSE;
    for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
        if (p->symbol->header == locator->header) {
            error_at(msg_same_name_as_param, &locator->position);
            error = TRUE;
        }
    }
    a_symbol* templ = existing_in_level(locator->header, depth);
    if (templ != nullptr && templ->kind != sk_class_template) {
        error_at_sym(templ->kind == sk_class_or_struct || templ->kind == sk_union
                         ? msg_not_class_template
                         : msg_incompatible_declaration,
                     &locator->position, templ);
        error = TRUE;
    }
    return error;
}

a_symbol* scan_class_template_declaration(template_param_list* list, int depth, a_boolean error,
                                          a_symbol** declared = nullptr,
                                          template_decl_state* state = nullptr,
                                          a_symbol** partial_declared = nullptr) {
    a_token_kind key = curr_token;
    a_type_kind key_kind = key == tok_union ? tk_union : key == tok_struct ? tk_struct : tk_class;
    get_token();
    if (curr_token != tok_identifier) {
        error_at(msg_expected_identifier, &curr_token_pos);
        skip_class_body();
        return nullptr;
    }
    identifier_locator locator = curr_identifier_locator;
    locator.symbol = nullptr;
    get_token();
    if (curr_token == tok_lt)
        return scan_partial_specialization(list, depth, key_kind, &locator, error, nullptr,
                                           partial_declared);
    const a_boolean definition = curr_token == tok_lbrace || curr_token == tok_colon;
    if (report_class_template_name_conflict(list, &locator, depth))
        error = TRUE;
    a_symbol* templ = existing_in_level(locator.header, depth);
    if (!error && templ != nullptr) {
        template_symbol_supplement* info = templ->variant.template_info;
        if ((info->class_key == tk_union) != (key_kind == tk_union)) {
            error_at_sym(msg_incompatible_declaration, &locator.position, templ);
            error = TRUE;
        } else if (definition && info->defined) {
            error_at_sym(msg_already_defined, &locator.position, templ);
            error = TRUE;
        } else if (!merge_redeclared_template_params(list, &locator.position, templ, TRUE)) {
            error = TRUE;
        }
    }
    if (!error)
        check_template_param_defaults(list);
    if (error) {
        if (definition)
            skip_class_body();
        return nullptr;
    }
    if (templ == nullptr) {
        templ = declare_symbol_from_locator(sk_class_template, &locator, depth, FALSE);
        set_member_parent(templ, nullptr, depth);
        template_symbol_supplement* info = templ->variant.template_info;
        info->class_key = uint8_t(key_kind);
        info->param_list = list;
        info->cache_param_list = list;
        make_il_template_entry(templ, list, locator.position);
    }
    template_symbol_supplement* info = templ->variant.template_info;
    if (declared != nullptr)
        *declared = templ;
    const a_boolean was_exported = template_is_exported(info);
    update_class_template_export(state, info, was_exported, info->defined, definition);
    if (definition) {
        // The definition's parameters name the template's own.
        info->param_list = list;
        info->cache_param_list = list;
        info->class_key = uint8_t(key_kind);
        template_decl_state body_state = state != nullptr ? *state : template_decl_state{};
        body_state.has_body = TRUE;
        body_state.body_range.start = curr_token_pos;
        a_template* entry = make_il_template_entry(templ, list, locator.position, &body_state);
        update_class_template_export(state, info, was_exported, FALSE, TRUE);
        for (a_symbol* s = info->instances; s != nullptr;
             s = s->variant.class_struct_union.extra_info->next_instance)
            s->variant.class_struct_union.type->variant.class_struct_union.extra_info
                ->template_entry = info->il_template_entry;
        if (!cache_class_definition(&info->definition_cache))
            return nullptr;
        entry->range.end = curr_token_end_pos;
        info->defined = TRUE;
        if (info->prototype_class == nullptr)
            info->prototype_class = make_prototype_class(templ, list, key_kind);
        if (curr_token == tok_rbrace)
            parse_prototype_class(templ);
        if (curr_token == tok_rbrace)
            get_token();
        // Instances that were made before the definition keep its key.
        for (a_symbol* s = info->instances; s != nullptr;
             s = s->variant.class_struct_union.extra_info->next_instance) {
            a_type* type = s->variant.class_struct_union.type;
            if ((type->flags & tf_incomplete) && type->kind != tk_union && key_kind != tk_union)
                type->kind = key_kind;
        }
        return templ;
    }
    return nullptr;
}

} // namespace

// Puts the tokens read ahead into the cache back in front of the input
// and frees the cache.
void give_back_cached_tokens(token_cache* cache) {
    append_end_of_source_token(cache);
    reinsert_cached_token_list(cache);
    free_token_cache(cache);
}

// The partial specialization of the primary template declared with these
// arguments, or none.
a_symbol* partial_specialization_with_args(a_symbol* primary, a_template_arg* args) {
    for (a_symbol* ps = primary->variant.template_info->partial_specializations; ps != nullptr;
         ps = ps->variant.template_info->next_partial_specialization) {
        a_template_arg* have =
            ps->variant.template_info->prototype_class->variant.class_struct_union.type->variant
                .class_struct_union.extra_info->template_args_1;
        if (equiv_template_arg_lists(have, args, etao_lenient))
            return ps;
    }
    return nullptr;
}

void complete_required_instances(a_symbol* instances) {
    // The list is newest first.
    std::vector<a_symbol*> required;
    for (a_symbol* s = instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        if (s->variant.class_struct_union.extra_info->instantiation_required)
            required.push_back(s);
    }
    for (auto it = required.rbegin(); it != required.rend(); ++it) {
        (*it)->variant.class_struct_union.extra_info->instantiation_required = FALSE;
        f_instantiate_template_class((*it)->variant.class_struct_union.type);
    }
}

namespace {

// The "template <...>" headers of a declaration, from its first "template"
// token: the parameter lists, innermost last in the state. An explicit
// specialization's "template<>" marks the state specialization-only; a
// declaration the headers end marks it done.
void scan_template_headers(template_decl_state* state) {
    while (curr_token == tok_template) {
        get_token();
        if (curr_token != tok_lt) {
            error_at(msg_expected_param_list, &curr_token_pos);
            continue;
        }
        get_token();
        if (curr_token == tok_gt && state->header_count == 0 &&
            !state->explicit_specialization_seen) {
            get_token();
            if (state->error) {
                static uint8_t stop_set[number_of_token_kinds];
                stop_set[tok_semicolon] = 1;
                skip_tokens_to_stop_set(stop_set, TRUE);
                state->done = TRUE;
                state->ending = tok_semicolon;
                return;
            }
            // "template<> template<>": a member template's specialization in
            // a specialized instance.
            a_token_kind second = tok_error;
            a_source_position extra_header = null_source_position;
            while (curr_token == tok_template &&
                   peek_next_token_and_value(tok_lt, &second) == tok_lt && second == tok_gt) {
                if (extra_header.seq == 0)
                    extra_header = curr_token_pos;
                get_token();
                get_token();
                get_token();
            }
            if (extra_header.seq != 0 &&
                (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union)) {
                // Member class templates of instances are not specialized
                // this way.
                error_at(msg_template_keyword_not_allowed, &extra_header);
                static uint8_t stop_set[number_of_token_kinds];
                stop_set[tok_semicolon] = 1;
                skip_tokens_to_stop_set(stop_set, TRUE);
                state->done = TRUE;
                state->ending = tok_semicolon;
                return;
            }
            // "template<> template<class U>": a member template of one
            // instance given its own declaration.
            if (curr_token == tok_template && peek_next_token() == tok_lt) {
                state->explicit_specialization_seen = TRUE;
                continue;
            }
            state->specialization_only = TRUE;
            return;
        }
        ++state->header_count;
        template_param_list* inner = alloc_template_param_info();
        inner->enclosing_list = state->param_list;
        push_template_param_scope(inner);
        inner->scope_number = scope_stack[curr_scope_depth].number;
        int level = enclosing_template_levels();
        scan_template_param_list(inner, level);
        state->param_list = inner;
    }
}

// TRUE when the scope at the depth lies in an unnamed namespace.
a_boolean scope_is_in_unnamed_namespace(int depth) {
    for (; depth >= 0; --depth) {
        const a_scope_stack_entry& scope = scope_stack[depth];
        if ((scope.kind == ssk_namespace || scope.kind == ssk_namespace_extension ||
             scope.kind == ssk_namespace_reactivation) &&
            scope.assoc_namespace != nullptr && scope.assoc_namespace->source_corresp.symbol != nullptr &&
            symbol_is_unnamed_namespace(scope.assoc_namespace->source_corresp.symbol))
            return TRUE;
    }
    return FALSE;
}

// The declaration after its headers: a class template, a function
// template, or a member of a class template defined outside its class.
// Returns the token that ends it ("}" after a function body).
a_token_kind template_declaration(template_decl_state* state) {
    const int depth = state->decl_scope_depth;
    const int outer_depth = state->outer_scope_depth;
    const int errors_before = state->errors_before;
    a_source_position template_position = state->template_position;
    template_param_list* list = state->param_list;
    const int headers = state->header_count;
    const a_boolean explicit_header = state->explicit_specialization_seen;
    a_boolean error = state->error;
    // A member template of a class template defined outside its class has
    // the class template's header and its own.
    if (headers == 2 && !error && front_end_error_count == errors_before &&
        curr_token != tok_class && curr_token != tok_struct && curr_token != tok_union &&
        names_class_template_member() &&
        scan_member_template_definition_outside_class(list, template_position)) {
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return tok_rbrace;
    }
    // A member template of a member class template defined outside the
    // classes has the headers of each and its own.
    if (headers >= 3 && !error && front_end_error_count == errors_before &&
        curr_token != tok_class && curr_token != tok_struct && curr_token != tok_union &&
        names_member_class_template_member() &&
        scan_member_template_definition_outside_class(list, template_position)) {
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return tok_rbrace;
    }
    // A member class of a member class template, or a member class template
    // of one, defined outside the classes: a header for each.
    if (headers >= 2 && !error && front_end_error_count == errors_before &&
        (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) &&
        define_member_class_outside_templates(list, headers)) {
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return tok_semicolon;
    }
    if (headers == 2 && !error && front_end_error_count == errors_before &&
        (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) &&
        scan_member_partial_specialization_outside_class(list)) {
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return tok_semicolon;
    }
    if (explicit_header && headers == 1 && !error && front_end_error_count == errors_before &&
        curr_token != tok_class && curr_token != tok_struct && curr_token != tok_union &&
        curr_token != tok_end_of_source) {
        a_token_kind ending = declare_function_template(list, depth, template_position, FALSE,
                                                        nullptr, nullptr, TRUE);
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return ending;
    }
    // A member of a member class template (of a member class template...)
    // defined outside the classes: a header for each.
    if (headers >= 2 && !error && front_end_error_count == errors_before &&
        curr_token != tok_class && curr_token != tok_struct && curr_token != tok_union &&
        names_member_class_template_member()) {
        scan_member_definition_outside_class(list, template_position, FALSE);
        const a_token_kind ending = curr_token == tok_rbrace ? tok_rbrace : tok_semicolon;
        while (curr_scope_depth > outer_depth)
            pop_scope();
        return ending;
    }
    if (headers > 1) {
        error_at(msg_multiple_headers, &template_position);
        error = TRUE;
    }
    state->error = error;
    a_symbol* defined = nullptr;
    a_token_kind ending = tok_semicolon;
    if (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) {
        if (list != nullptr)
            defined = scan_class_template_declaration(list, depth, error, nullptr, state);
        else
            skip_class_body();
    } else if (error || front_end_error_count != errors_before || curr_token == tok_end_of_source) {
        // Headers that were wrong leave nothing to declare.
        static uint8_t stop_set[number_of_token_kinds];
        stop_set[tok_semicolon] = 1;
        skip_tokens_to_stop_set(stop_set, TRUE);
    } else if (list != nullptr && !names_class_template_member()) {
        ending = declare_function_template(list, depth, template_position, error, nullptr, nullptr,
                                           FALSE, state);
    } else if (list == nullptr ||
               !scan_member_definition_outside_class(list, template_position, error)) {
        internal_error("template_declaration: member templates are not available yet");
    } else if (curr_token == tok_rbrace) {
        ending = tok_rbrace;
    }
    while (curr_scope_depth > outer_depth)
        pop_scope();
    // Instances that needed a complete type before the definition was read
    // are completed now, oldest first.
    if (defined != nullptr)
        complete_required_instances(defined->variant.template_info->instances);
    return ending;
}

// One declaration that starts with "template" (after "export" when the
// flag is set): its headers, then the template declaration or the
// explicit specialization. Returns the token that ends it.
a_token_kind template_or_specialization_declaration(a_source_position export_position,
                                                    a_boolean exported) {
    template_decl_state state;
    state.template_position = curr_token_pos;
    state.export_position = export_position;
    state.exported = exported;
    // Templates are declared at file or namespace scope only.
    state.decl_scope_depth = decl_scope_depth;
    const int depth = state.decl_scope_depth;
    if (depth < 0 ||
        !(scope_stack[depth].kind == ssk_file || scope_stack[depth].kind == ssk_namespace ||
          scope_stack[depth].kind == ssk_namespace_extension ||
          scope_stack[depth].kind == ssk_namespace_reactivation)) {
        error_at(msg_template_not_allowed_here, &state.template_position);
        state.error = TRUE;
    }
    if (exported && scope_is_in_unnamed_namespace(curr_scope_depth))
        error_at(msg_export_in_unnamed_namespace, &state.export_position);
    state.outer_scope_depth = curr_scope_depth;
    state.errors_before = front_end_error_count;
    scan_template_headers(&state);
    if (state.done)
        return state.ending;
    if (state.specialization_only) {
        if (exported)
            error_at(msg_export_not_allowed_here, &state.export_position);
        return explicit_specialization_declaration(state.template_position);
    }
    return template_declaration(&state);
}

} // namespace

namespace {

// Makes the instances of the class template, and those of its copies in
// class instances (a member class template's), friends of the class. The
// later instances of a copy find the class through the template it was
// copied from.
void befriend_class_template_instances(a_symbol* templ, a_type* class_type, int depth) {
    template_symbol_supplement* info = templ->variant.template_info;
    for (a_symbol* s = info->instances; s != nullptr;
         s = s->variant.class_struct_union.extra_info->next_instance) {
        a_type* type = s->variant.class_struct_union.type;
        if (type->kind != tk_union &&
            !(type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
            make_class_friend_of_class(class_type, type);
    }
    if (depth >= max_template_instantiation_depth)
        return;
    for (a_symbol* copy = info->member_templates; copy != nullptr;
         copy = copy->variant.template_info->next_member_template)
        befriend_class_template_instances(copy, class_type, depth + 1);
}

} // namespace

// Records the class as befriending the template: its instances (or
// specializations) made so far become friends of the class now, later ones
// when they are made. Declared again, the template is recorded once, but
// its instances are linked again (a duplicate friend declaration).
void add_befriending_class(a_symbol* templ, a_type* class_type) {
    // A member function of a class template keeps its record apart.
    template_symbol_supplement* info = templ->kind == sk_member_function
                                           ? template_supplement_of_member(templ)
                                           : templ->variant.template_info;
    a_boolean recorded = FALSE;
    for (a_befriending_class* b = info->befriending_classes; b != nullptr && !recorded;
         b = b->next)
        recorded = b->class_type == class_type;
    if (!recorded) {
        auto* entry = alloc_cleared_record<a_befriending_class>();
        entry->class_type = class_type;
        entry->next = info->befriending_classes;
        info->befriending_classes = entry;
    }
    if (templ->kind == sk_class_template) {
        befriend_class_template_instances(templ, class_type, 0);
    } else {
        for (template_instance_info* i = info->instance_list; i != nullptr; i = i->next) {
            if (i->instance != nullptr && i->instance->variant.routine.ptr != nullptr)
                make_routine_friend_of_class(i->instance->variant.routine.ptr, class_type);
        }
        // A member template of a class template's own class reads a body
        // defined outside the class once, as its prototype routine's, where
        // the uses that depend on no parameter are checked: that routine
        // is befriended too.
        if (!recorded && (templ->flags & sf_parent_is_class) && info->prototype == nullptr &&
            info->prototype_routine != nullptr)
            make_routine_friend_of_class(info->prototype_routine, class_type);
        else if (!recorded && templ->kind == sk_member_function &&
                 templ->variant.routine.ptr != nullptr)
            make_routine_friend_of_class(templ->variant.routine.ptr, class_type);
        if (templ->kind == sk_member_function)
            befriend_member_function_copies(templ, class_type);
        // A class template's member template: its copies in the instances.
        for (a_symbol* copy = info->member_templates; copy != nullptr;
             copy = copy->variant.template_info->next_member_template)
            add_befriending_class(copy, class_type);
    }
}

void declare_member_templates_of_instance(a_symbol* member, a_type* instance_type) {
    a_symbol* instance = instance_type->source_corresp.symbol;
    if (member == nullptr || member->kind != sk_class_template || instance == nullptr ||
        instance->kind == sk_class_template ||
        instance->variant.class_struct_union.extra_info == nullptr ||
        (instance_type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
        return;
    a_symbol* templ = instance->variant.class_struct_union.extra_info->class_template;
    if (templ == nullptr || templ->variant.template_info == nullptr)
        return;
    // An instance of a member class template's copy takes the records of
    // the class template's own member too.
    for (a_symbol* from : {templ, templ->variant.template_info->prototype}) {
        if (from == nullptr || from->kind != sk_class_template ||
            from->variant.template_info == nullptr)
            continue;
        for (member_template_record* r = from->variant.template_info->member_template_records;
             r != nullptr; r = r->next) {
            if (r->name == member->header)
                declare_member_template_in_instance(r, member, instance_type);
        }
    }
}

void give_member_template_definition(a_symbol* member_template,
                                     a_member_template_definition* definition) {
    template_symbol_supplement* info = member_template->variant.template_info;
    if (info->defined || info->prototype_routine == nullptr)
        return;
    info->definition_cache = definition->tokens;
    info->cache_param_list = definition->param_list;
    info->defined = TRUE;
    info->defined_outside_class = TRUE;
    info->definition_binds_class_args = TRUE;
    info->definition_binds_outer_class_args = definition->binds_outer_class_args;
    info->definition_position = definition->position;
    // A definition that showed an error where it was checked is not read
    // again.
    if (definition->member != nullptr)
        info->definition_check_failed =
            definition->member->variant.template_info->definition_check_failed;
}

void pair_member_template_definitions(a_symbol* found, a_type* class_type) {
    a_symbol* instance = class_type->source_corresp.symbol;
    if (instance == nullptr || instance->kind == sk_class_template)
        return;
    a_symbol* templ = instance->variant.class_struct_union.extra_info != nullptr
                          ? instance->variant.class_struct_union.extra_info->class_template
                          : nullptr;
    if (templ == nullptr || templ->variant.template_info == nullptr)
        return;
    a_symbol* set = fundamental_symbol(found);
    a_boolean is_set = set->kind == sk_overloaded_function;
    for (a_member_template_definition* d =
             templ->variant.template_info->member_template_definitions;
         d != nullptr; d = d->next) {
        if (d->name != set->header || d->member != nullptr)
            continue;
        // The first member template of the name and number of parameters
        // that has no definition yet.
        for (a_symbol* m = is_set ? set->variant.overloaded_function.first : set; m != nullptr;
             m = is_set ? m->next : nullptr) {
            a_symbol* f = fundamental_symbol(m);
            if (f->kind != sk_function_template)
                continue;
            template_symbol_supplement* info = f->variant.template_info;
            if (info->defined || info->prototype_routine == nullptr)
                continue;
            int count = 0;
            for (a_param_type* p = skip_typerefs(info->prototype_routine->type)
                                       ->variant.routine.extra_info->param_type_list;
                 p != nullptr; p = p->next)
                ++count;
            if (count != d->param_count)
                continue;
            give_member_template_definition(f, d);
            break;
        }
    }
}

a_boolean check_qualified_template_declaration(template_decl_state* state, a_symbol* entity,
                                               a_boolean definition, a_boolean is_friend,
                                               a_boolean explicit_header,
                                               a_source_position* position) {
    if (state != nullptr && state->explicit_specialization_seen)
        explicit_header = TRUE;
    if (!definition && !explicit_header) {
        if (is_friend)
            return TRUE;
        error_at_sym(msg_redeclared_in_scope, position, entity);
        return FALSE;
    }
    // A definition stands in a namespace that encloses the entity's.
    const int depth = state != nullptr ? state->decl_scope_depth : decl_scope_depth;
    if (depth < 0 || (entity->flags & sf_parent_is_class) || entity->parent.namespace_entry == nullptr)
        return TRUE;
    const a_scope_stack_entry& scope = scope_stack[depth];
    if ((scope.kind == ssk_namespace || scope.kind == ssk_namespace_extension ||
         scope.kind == ssk_namespace_reactivation) &&
        scope.assoc_namespace != nullptr &&
        !namespace_encloses(scope.assoc_namespace, entity->parent.namespace_entry)) {
        error_at_sym(msg_cannot_define_here, position, entity);
        return FALSE;
    }
    return TRUE;
}

void set_template_il_entry(a_symbol* symbol, a_template* entry) {
    vyr_enter_symbol_scope_info(&entry->source_corresp, symbol);
    symbol->variant.template_info->il_template_entry = entry;
}

void fill_il_template_entry(a_template* entry, a_symbol* symbol, template_decl_state* state) {
    template_symbol_supplement* info = get_template_supplement(symbol);
    switch (symbol->kind) {
    case sk_class_template:
        entry->kind = 1;
        break;
    case sk_function_template:
        entry->kind = 2;
        break;
    case sk_member_function:
        entry->kind = 3;
        break;
    case sk_static_data_member:
        entry->kind = 4;
        break;
    case sk_class_or_struct:
    case sk_union:
        entry->kind = 5;
        break;
    default:
        if (front_end_error_count == 0)
            internal_error("fill_il_template_entry: bad symbol kind");
        return;
    }
    // Internal linkage only for a function template declared static.
    uint8_t linkage = nlk_cplusplus;
    if (entry->kind == 2 && info != nullptr && info->prototype_routine != nullptr &&
        (info->prototype_routine->source_corresp.flags1 & 0x03) == nlk_internal)
        linkage = nlk_internal;
    entry->source_corresp.flags1 = uint8_t((entry->source_corresp.flags1 & ~0x03) | linkage);
    // A later declaration of a template declares the first one's.
    a_template* current = info != nullptr ? info->il_template_entry : nullptr;
    if (current != nullptr && current != entry)
        entry->prototype_entry = current->prototype_entry != nullptr ? current->prototype_entry
                                                                     : current;
    else if (entry->prototype_entry == nullptr)
        entry->prototype_entry = entry;
    if (info != nullptr && (entry->kind == 1 || entry->kind == 2) && info->prototype != nullptr &&
        info->prototype != symbol) {
        template_symbol_supplement* from = get_template_supplement(info->prototype);
        if (from != nullptr)
            entry->copied_from_entry = from->il_template_entry;
    }
    // A member's access: its prototype routine's, else the declaring scope's.
    if (symbol->flags & sf_parent_is_class) {
        uint8_t access = state != nullptr ? state->access : 0;
        if (info != nullptr && info->prototype_routine != nullptr)
            access = info->prototype_routine->source_corresp.flags3;
        entry->source_corresp.flags3 =
            uint8_t((entry->source_corresp.flags3 & ~scf3_access) | (access & scf3_access));
    }
    if (state == nullptr)
        return;
    if (entry->source_corresp.decl_position == nullptr)
        entry->source_corresp.decl_position = state->decl_position;
    if (state->has_body) {
        entry->range = state->body_range;
        if (entry->prototype_entry->definition_entry == nullptr)
            entry->prototype_entry->definition_entry = entry;
    }
}

a_boolean template_is_exported(const template_symbol_supplement* info) {
    return info != nullptr && info->il_template_entry != nullptr &&
           (info->il_template_entry->byte_1 & tb1_exported) != 0;
}

a_boolean dialect_has_templates() {
    return templates_enabled && (!embedded_cplusplus_mode || extended_embedded_cplusplus_mode);
}

a_token_kind scan_template_or_explicit_instantiation(a_boolean is_extern) {
    if (!dialect_has_templates())
        diag_at(es_discretionary_error, msg_no_templates_in_ec, &curr_token_pos);
    a_source_position export_position = null_source_position;
    const a_boolean exported = curr_token == tok_export;
    if (exported) {
        export_position = curr_token_pos;
        get_token();
        if (curr_token != tok_template) {
            syntax_error(msg_expected_template);
            static uint8_t stop_set[number_of_token_kinds];
            stop_set[tok_semicolon] = stop_set[tok_rbrace] = 1;
            skip_tokens_to_stop_set(stop_set, TRUE);
            if (curr_token == tok_rbrace && peek_next_token() == tok_semicolon)
                get_token();
            return curr_token;
        }
    }
    a_source_position template_position = curr_token_pos;
    if (peek_next_token() != tok_lt) {
        if (exported)
            error_at(msg_export_on_explicit_instantiation, &export_position);
        return scan_explicit_instantiation(is_extern, &template_position);
    }
    if (is_extern)
        error_at(msg_bad_storage_class, &template_position);
    // A template has C++ linkage, also inside an extern "C" block.
    a_boolean c_linkage = in_linkage_specification_block() &&
                          level_linkage(&scope_stack[curr_scope_depth]) == linkage_c;
    uint8_t saved_linkage = scope_stack[curr_scope_depth].flags4;
    if (c_linkage) {
        error_at(msg_extern_c_template, &template_position);
        scope_stack[curr_scope_depth].flags4 =
            uint8_t((saved_linkage & ~ssf4_linkage) | (linkage_cplusplus << 1));
    }
    a_token_kind ending = template_or_specialization_declaration(export_position, exported);
    if (c_linkage)
        scope_stack[curr_scope_depth].flags4 = saved_linkage;
    if (ending == tok_rbrace)
        return ending;
    if (curr_token != tok_semicolon && curr_token != tok_end_of_source)
        expect_token_no_consume(tok_semicolon, msg_expected_semicolon);
    else if (curr_token == tok_end_of_source && front_end_error_count == 0)
        error_at(msg_expected_semicolon, &curr_token_pos);
    return tok_semicolon;
}

namespace {

// Skips a member template declaration that cannot be declared: to its ";"
// or the "}" of its body (then current), which is returned.
a_token_kind skip_member_template_rest() {
    int depth = 0;
    for (; curr_token != tok_end_of_source; get_token()) {
        if (curr_token == tok_lparen || curr_token == tok_lbracket || curr_token == tok_lbrace) {
            ++depth;
        } else if (curr_token == tok_rparen || curr_token == tok_rbracket) {
            if (depth > 0)
                --depth;
        } else if (curr_token == tok_rbrace) {
            if (depth == 0)
                return tok_semicolon; // the class's own "}"
            if (--depth == 0)
                return tok_rbrace;
        } else if (curr_token == tok_semicolon && depth == 0) {
            return tok_semicolon;
        }
    }
    return tok_semicolon;
}

// TRUE for a keyword that may stand before "friend" among the specifiers
// of a declaration.
a_boolean specifier_keyword(a_token_kind token) {
    switch (token) {
    case tok_inline:
    case tok_static:
    case tok_extern:
    case tok_virtual:
    case tok_explicit:
    case tok_const:
    case tok_volatile:
    case tok_signed:
    case tok_unsigned:
    case tok_short:
    case tok_long:
    case tok_int:
    case tok_char:
    case tok_wchar_t:
    case tok_bool:
    case tok_float:
    case tok_double:
    case tok_void:
        return TRUE;
    default:
        return FALSE;
    }
}

// At the first token of a member template's declaration: TRUE when it is
// "friend", or when "friend" follows other specifier keywords ("inline
// friend", "int friend"); then "friend" is moved to the front, where the
// friend declarations read it. The tokens are read ahead and put back.
a_boolean friend_among_specifiers() {
    if (curr_token == tok_friend)
        return TRUE;
    if (!specifier_keyword(curr_token))
        return FALSE;
    token_cache cache;
    init_token_cache(&cache, TRUE);
    while (specifier_keyword(curr_token)) {
        cache_curr_token(&cache);
        get_token();
    }
    const a_boolean found = curr_token == tok_friend;
    const a_source_position position = curr_token_pos;
    const a_source_position diag_position = curr_diag_pos;
    const uint32_t sequence_number = curr_token_tsn;
    if (found)
        get_token(); // taken out here, put in front below
    give_back_cached_tokens(&cache);
    if (found) {
        push_back_curr_token();
        curr_token = tok_friend;
        curr_token_pos = position;
        curr_diag_pos = diag_position;
        curr_token_tsn = sequence_number;
    }
    return found;
}

// TRUE when the "template" token and its header are followed by "friend"
// (after other specifier keywords too); the tokens are read ahead and put
// back.
a_boolean names_friend_template() {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    cache_curr_token(&cache);
    get_token();
    a_boolean is_friend = FALSE;
    if (curr_token == tok_lt) {
        cache_template_bracket_list(&cache);
        while (specifier_keyword(curr_token)) {
            cache_curr_token(&cache);
            get_token();
        }
        is_friend = curr_token == tok_friend;
    }
    give_back_cached_tokens(&cache);
    return is_friend;
}

// At the name of a class template in "template<class A> template<class B>
// friend struct Outer<A>::In;": TRUE when a template-id, "::", a name and
// ";" follow (the tokens are read ahead and put back).
a_boolean names_member_class_of_template_id() {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    cache_curr_token(&cache);
    get_token();
    a_boolean shape = FALSE;
    if (curr_token == tok_lt) {
        cache_template_bracket_list(&cache);
        if (curr_token == tok_colon_colon) {
            cache_curr_token(&cache);
            get_token();
            if (curr_token == tok_identifier) {
                cache_curr_token(&cache);
                get_token();
                shape = curr_token == tok_semicolon;
            }
        }
    }
    give_back_cached_tokens(&cache);
    return shape;
}

// The member class template that "Outer<A>::In" names in a friend
// declaration with a header for each of Outer's levels of arguments and one
// for In's, when Outer<A> names the template's own class; the tokens are
// read up to ";" (current). None when it names no such member.
a_symbol* scan_friend_member_class_template(a_symbol* outer, template_param_list* list) {
    get_token(); // "<" is current
    a_boolean error = FALSE;
    a_template_arg* args = scan_template_argument_list(outer, &error);
    a_symbol* instance = error ? nullptr : find_or_create_class_template_instance(outer, &args);
    get_token(); // "::"
    symbol_header* name = curr_identifier_locator.header;
    a_source_position position = curr_token_pos;
    get_token(); // ";" is current
    a_type* type = instance != nullptr ? instance->variant.class_struct_union.type : nullptr;
    // One more header than Outer's levels: In's own.
    int headers = 0;
    for (template_param_list* l = list; l != nullptr; l = l->enclosing_list)
        ++headers;
    if (type == nullptr || headers != class_template_levels(type) + 1)
        return nullptr;
    return member_class_template_of_own_class(type, name, position, list->enclosing_list);
}

// "template<class U> friend ..." in the class being defined, at "friend":
// a class or function template of the enclosing namespace that the class
// befriends. Returns the token that ends the declaration.
a_token_kind declare_friend_template(template_param_list* list, a_type* class_type,
                                     a_source_position template_position) {
    a_source_position friend_position = curr_token_pos;
    // The class template's own class and each instance's replay meet the
    // declaration at the same token.
    const uint32_t sequence_number = curr_token_tsn;
    get_token();
    // The class template's own definition names its friends for its
    // instances; the friend is declared by each instance.
    const a_boolean prototype = instantiation_scope_depth < 0 && in_template_definition_context();
    if (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) {
        a_token_kind key = curr_token;
        get_token();
        if (curr_token != tok_identifier) {
            error_at(msg_expected_identifier, &curr_token_pos);
            return skip_member_template_rest();
        }
        identifier_locator locator = curr_identifier_locator;
        a_token_kind next = peek_next_token();
        a_symbol* outer = next == tok_lt && list->enclosing_list != nullptr
                              ? class_template_named(locator.header)
                              : nullptr;
        if (outer != nullptr && names_member_class_of_template_id()) {
            // A member class template of every instance of a class
            // template, named with both headers.
            if (!prototype && friend_template_refused(class_type, sequence_number))
                return skip_member_template_rest();
            a_source_position position = curr_token_pos;
            a_symbol* member = scan_friend_member_class_template(outer, list);
            if (member == nullptr) {
                error_at(msg_friend_partial_specialization, &position);
                if (prototype)
                    record_refused_friend_template(class_type, sequence_number, locator.header,
                                                   locator.position);
            } else if (!prototype) {
                add_befriending_class(member, class_type);
            }
            return tok_semicolon;
        }
        if (next == tok_lt) {
            error_at(msg_friend_partial_specialization, &curr_token_pos);
            return skip_member_template_rest();
        }
        if (next == tok_lbrace || next == tok_colon) {
            error_at(msg_friend_defines_class_template, &curr_token_pos);
            if (skip_member_template_rest() == tok_rbrace)
                get_token(); // the ";" after the class body is current
            return tok_semicolon;
        }
        if (prototype) {
            // Checked once here for what does not depend on the parameters;
            // the instances pass over a declaration refused here.
            if (class_template_named(locator.header) == nullptr &&
                report_class_template_name_conflict(list, &locator, namespace_scope_depth))
                record_refused_friend_template(class_type, sequence_number, locator.header,
                                               locator.position);
            return skip_member_template_rest();
        }
        if (friend_template_refused(class_type, sequence_number))
            return skip_member_template_rest();
        a_symbol* templ = class_template_named(locator.header);
        if (templ == nullptr) {
            // A template first declared by the friend declaration: the
            // enclosing namespace's.
            push_back_curr_token();
            curr_token = key;
            curr_token_pos = friend_position;
            scan_class_template_declaration(list, namespace_scope_depth, FALSE);
            templ = class_template_named(locator.header);
        } else {
            get_token();
        }
        if (templ != nullptr)
            add_befriending_class(original_class_template_symbol(templ), class_type);
        return tok_semicolon;
    }
    a_token_kind ending = tok_semicolon;
    a_symbol* templ = declare_deferred_friend(class_type, list, template_position, &ending);
    if (templ != nullptr && ending == tok_rbrace && !(templ->flags & sf_parent_is_class) &&
        template_symbol_for_class_instance(class_type) != nullptr) {
        // Defined here: the body may name the class template's parameters.
        template_symbol_supplement* info = templ->variant.template_info;
        if (info->defined && info->friend_definition_class == nullptr &&
            info->definition_position.seq >= template_position.seq)
            info->friend_definition_class = class_type;
    }
    if (templ != nullptr)
        add_befriending_class(templ, class_type);
    return ending;
}

// A member template of the class being defined, at "template" (or
// "export"): its header, then the function template it declares.
void scan_member_template(a_class_definition_state* state) {
    a_type* class_type = class_of_current_level();
    // An instance replays the class template's tokens: the number pairs
    // its member templates with the class template's.
    const uint32_t sequence_number = curr_token_tsn;
    if (curr_token == tok_export)
        get_token();
    a_source_position template_position = curr_token_pos;
    get_token();
    if (curr_token != tok_lt) {
        error_at(msg_expected_param_list, &curr_token_pos);
        pass_over_member_template_declaration();
        return;
    }
    get_token();
    if (curr_token == tok_gt) {
        // An explicit specialization ("export template<>"): not in a class.
        error_at(msg_specialization_scope, &template_position);
        pass_over_member_template_declaration();
        return;
    }
    const int outer_depth = curr_scope_depth;
    const int errors = front_end_error_count;
    a_symbol* declared = nullptr;
    template_param_list* list = alloc_template_param_info();
    push_template_param_scope(list);
    list->scope_number = scope_stack[curr_scope_depth].number;
    scan_template_param_list(list, enclosing_template_levels());
    a_token_kind ending = tok_semicolon;
    if (curr_token == tok_template) {
        // Only a friend may have more headers: "template<class U>
        // template<class V> friend void S<U>::f(V);" names a member template
        // of every instance of S.
        while (curr_token == tok_template && peek_next_token() == tok_lt &&
               front_end_error_count == errors) {
            get_token();
            get_token();
            template_param_list* inner = alloc_template_param_info();
            inner->enclosing_list = list;
            push_template_param_scope(inner);
            inner->scope_number = scope_stack[curr_scope_depth].number;
            scan_template_param_list(inner, enclosing_template_levels());
            list = inner;
        }
        if (front_end_error_count == errors && friend_among_specifiers()) {
            ending = declare_friend_template(list, class_type, template_position);
        } else {
            error_at(msg_multiple_headers, &template_position);
            ending = skip_member_template_rest();
        }
    } else if (friend_among_specifiers()) {
        ending = declare_friend_template(list, class_type, template_position);
    } else if (curr_token == tok_class || curr_token == tok_struct || curr_token == tok_union) {
        a_symbol* member = nullptr;
        a_symbol* partial = nullptr;
        scan_class_template_declaration(list, class_level_depth(class_type), FALSE, &member,
                                        nullptr, &partial);
        declared = member;
        // A partial specialization declared here pairs with the class
        // template's like the member class template itself.
        for (a_symbol* paired : {member, partial}) {
            if (paired == nullptr)
                continue;
            template_symbol_supplement* info = paired->variant.template_info;
            if (info->declaration_sequence_number == 0)
                info->declaration_sequence_number = sequence_number;
            if (!(class_type->byte_1 & ctb_template_prototype))
                find_class_template_member(class_type->source_corresp.symbol,
                                           info->declaration_sequence_number, paired);
        }
        // Partial specializations and the definition declared outside the
        // class template.
        declare_member_templates_of_instance(member, class_type);
    } else if (front_end_error_count != errors) {
        ending = skip_member_template_rest();
    } else {
        ending = declare_member_template_function(list, class_type, state->access,
                                                  template_position, sequence_number, &declared);
    }
    while (curr_scope_depth > outer_depth)
        pop_scope();
    // Read in the class template's own class: the instances declare their
    // copies from the tokens the member keeps.
    if (declared != nullptr && front_end_error_count == errors &&
        (ending == tok_rbrace || curr_token == tok_semicolon))
        keep_member_template_for_instances(declared, class_type, sequence_number, curr_token_tsn);
    if (ending == tok_rbrace || curr_token == tok_semicolon)
        get_token();
}

// At "template": TRUE when "<>" follows (the tokens are read ahead and put
// back).
a_boolean header_is_empty() {
    token_cache cache;
    init_token_cache(&cache, TRUE);
    cache_curr_token(&cache);
    get_token();
    a_boolean empty = FALSE;
    if (curr_token == tok_lt) {
        cache_curr_token(&cache);
        get_token();
        empty = curr_token == tok_gt;
    }
    give_back_cached_tokens(&cache);
    return empty;
}

} // namespace

a_boolean declare_member_template_from_placeholder(a_class_definition_state* state) {
    auto* member = static_cast<a_symbol*>(curr_token_placeholder_member);
    if (curr_token != tok_semicolon || member == nullptr ||
        (member->kind != sk_class_template && member->kind != sk_function_template) ||
        member->variant.template_info == nullptr ||
        member->variant.template_info->member_declaration.head == nullptr)
        return FALSE;
    // The member's tokens keep their sequence numbers: the copy pairs
    // with the member by the number of its first token.
    get_token();
    insert_cached_tokens_into_stream(&member->variant.template_info->member_declaration);
    scan_member_template_declaration(state);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    return TRUE;
}

void scan_member_template_declaration(a_class_definition_state* state) {
    // A member template of a local class is refused (Pz437, Pz978 for a
    // friend template) and read to its end.
    if (!in_local_class) {
        if (curr_token == tok_extern ||
            (curr_token == tok_template && peek_next_token() != tok_lt)) {
            // An explicit instantiation: only the extern form is allowed.
            const a_boolean is_extern = curr_token == tok_extern;
            if (is_extern)
                get_token();
            a_source_position position = curr_token_pos;
            scan_explicit_instantiation(is_extern, &position);
            if (curr_token == tok_semicolon)
                get_token();
            return;
        }
        if (header_is_empty()) {
            // An explicit specialization.
            error_at(msg_specialization_scope, &curr_token_pos);
            pass_over_member_template_declaration();
            return;
        }
        scan_member_template(state);
        return;
    }
    if (curr_token == tok_extern)
        get_token();
    if (curr_token == tok_template && names_friend_template()) {
        error_at(msg_local_friend_template, &curr_token_pos);
        pass_over_member_template_declaration();
        return;
    }
    scan_template_or_explicit_instantiation(FALSE);
    if (curr_token == tok_semicolon)
        get_token();
}
