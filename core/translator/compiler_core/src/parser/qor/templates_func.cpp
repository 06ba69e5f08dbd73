// Function templates: their declarations, the specializations made for
// argument lists and the definitions of the used ones. A function template
// keeps the tokens of its declaration; a specialization is declared by
// replaying them with the template's parameters naming the arguments (one
// specialization per argument list), and a used specialization gets its
// body at the end of the unit by replaying the definition the same way.
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/func_def.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

constexpr int msg_incompatible_declaration = 147;
constexpr int msg_several_instances_match = 308;
constexpr int msg_no_matching_instance = 493;
constexpr int msg_expected_declaration = 169;
constexpr int msg_already_defined = 247;
constexpr int msg_param_not_used_in_params = 445;
constexpr int msg_type_definition = 255;
constexpr int msg_no_actual_member = 742;
constexpr int msg_excessive_recursion = 456;
constexpr int msg_not_function_or_member = 457;
constexpr int msg_main_template = 466;
constexpr int msg_function_type_from_typedef = 93;
constexpr int msg_member_redeclared_outside = 392;
constexpr int msg_new_template = 556;
constexpr int msg_delete_template = 507;
// Operator kinds of operator new and operator delete.
constexpr int op_kind_new = 1;
constexpr int op_kind_delete = 2;
constexpr int msg_local_type_arg = 468;
constexpr int msg_nonexternal_arg = 475;
constexpr int msg_unnamed_type_arg = 510;
constexpr int msg_closing_brace_not_found = 658;
constexpr int msg_export_after_definition = 1071;
constexpr int msg_invalid_member_template = 787;
constexpr int msg_invalid_named_member_template = 786;
constexpr int msg_default_template_arg = 705;
constexpr int msg_default_arg_unreferenced = 802;
constexpr int msg_default_arg_referenced = 803;
constexpr int msg_invalid_function_declaration = 818;
constexpr int msg_unexpected_function_type = 871;
constexpr int msg_ambiguous_guiding_declaration = 872;
constexpr int msg_multiple_headers = 777;

template_symbol_supplement* function_template_info(a_symbol* templ) {
    if (templ->kind == sk_projection)
        templ = fundamental_symbol(templ);
    if (templ->kind != sk_function_template)
        internal_error("function template expected");
    return templ->variant.template_info;
}

// The tokens that declare a specialization: the first declaration's, else
// the definition's.
token_cache* declaring_tokens(template_symbol_supplement* info) {
    return info->declaration_cache.head != nullptr ? &info->declaration_cache
                                                   : &info->definition_cache;
}

} // namespace

// Reads the declaration specifiers and the declarator of a function
// template's declaration at the current token: the declared type (none
// when the specifiers or the declarator failed), its name in *locator and
// the declarator's parameters in *parse_state. With a class, the
// declaration is one of its members. The declaration's positions go to
// *positions when given.
a_type* rescan_template_declaration(identifier_locator* locator, decl_parse_state* parse_state,
                                    a_storage_class* storage_class, a_boolean* is_inline,
                                    a_type* class_type, decl_position_block* positions) {
    decl_position_block own_position;
    decl_position_block& position = positions != nullptr ? *positions : own_position;
    init_decl_position(&position);
    a_decl_spec_result result = 0;
    a_type* spec_type = nullptr;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    an_attribute* attributes = nullptr;
    decl_specifier_info info;
    init_decl_specifier_info(&info);
    const int errors = front_end_error_count;
    a_decl_spec_control spec_control =
        dsc_storage_class_allowed | dsc_type_allowed | dsc_type_optional | dsc_inline_allowed;
    // In a class, the class's own name followed by "(" declares a
    // constructor template.
    if (class_type != nullptr)
        spec_control |= dsc_member | dsc_template_declaration;
    decl_specifiers(spec_control, &result, storage_class, &spec_type, &qualifiers, &attributes,
                    &info, &position);
    *is_inline = (result & dsf_inline) != 0;
    if (result & dsf_type_defined)
        error_at(msg_type_definition, &curr_token_pos);
    init_decl_parse_state(parse_state);
    *locator = null_locator;
    if (curr_token != tok_identifier && curr_token != tok_lparen && curr_token != tok_star &&
        curr_token != tok_and && curr_token != tok_operator) {
        error_at(msg_expected_declaration, &curr_token_pos);
        free_attribute_list(attributes);
        return nullptr;
    }
    a_declarator_result dresult = 0;
    a_type* type = nullptr;
    a_type* innermost = nullptr;
    a_declarator_control control = 0x20D;
    if (class_type != nullptr) {
        control = dcc_name | dcc_operator_names_allowed | dcc_lookup_option_80;
        if (*storage_class != sc_static)
            control |= dcc_member;
        if (result & dsf_constructor)
            control |= dcc_constructor;
    }
    declarator(control, &dresult, spec_type, class_type, locator, &type, &innermost, parse_state,
               &position, &attributes);
    issue_deferred_decl_diagnostics(parse_state);
    free_attribute_list(attributes);
    if (front_end_error_count != errors || type == nullptr)
        return type != nullptr && is_routine_type(type) ? type : nullptr;
    return type;
}

namespace {

// Skips the rest of a replayed cache and leaves the token after it current.
void end_replay(a_source_position saved_position) {
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    curr_token_pos = saved_position;
}

// The type of a specialization whose declaration failed: the error type
// returned and taken by each of the prototype's parameters.
a_type* invalid_routine_type(template_symbol_supplement* info) {
    a_type* params[64 + 1];
    int count = 0;
    a_type* prototype =
        info->prototype_routine != nullptr ? skip_typerefs(info->prototype_routine->type) : nullptr;
    if (prototype != nullptr && prototype->kind == tk_routine) {
        for (a_param_type* p = prototype->variant.routine.extra_info->param_type_list;
             p != nullptr && count < 64; p = p->next)
            params[count++] = get_error_type();
    }
    params[count] = nullptr;
    return make_prototyped_routine_type(get_error_type(), params, FALSE);
}

a_boolean is_template_param_type(a_type* type, template_param_record* param) {
    type = skip_typerefs(type);
    return type != nullptr && type->kind == tk_template_param && param->variant.type != nullptr &&
           type->variant.template_param.extra_info ==
               param->variant.type->variant.template_param.extra_info;
}

// TRUE when the parameter occurs in the type.
a_boolean type_uses_param(a_type* type, template_param_record* param);

a_boolean constant_uses_param(a_constant* constant, template_param_record* param) {
    return constant != nullptr && constant->kind == ck_template_param &&
           (constant == param->variant.constant ||
            (constant->source_corresp.symbol != nullptr &&
             constant->source_corresp.symbol == param->symbol));
}

a_boolean type_uses_param(a_type* type, template_param_record* param) {
    for (int guard = 0; type != nullptr && guard < 10000; ++guard) {
        switch (type->kind) {
        case tk_typeref:
            type = type->variant.typeref.type;
            continue;
        case tk_template_param:
            return param->symbol->kind == sk_type && is_template_param_type(type, param);
        case tk_pointer:
            type = type->variant.pointer.type;
            continue;
        case tk_array:
            if (param->symbol->kind == sk_constant &&
                (type->variant.array.array_flags & atf_constant_bound) &&
                constant_uses_param(type->variant.array.bound_constant, param))
                return TRUE;
            type = type->variant.array.element_type;
            continue;
        case tk_ptr_to_member: {
            // "T::*": the class is T's proxy.
            a_type* owner = type->variant.ptr_to_member.class_type;
            if (a_type* proxied = template_param_of_proxy_class(owner))
                owner = proxied;
            if (type_uses_param(owner, param))
                return TRUE;
            type = type->variant.ptr_to_member.type;
            continue;
        }
        case tk_routine: {
            a_routine_type_supplement* extra = type->variant.routine.extra_info;
            for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next) {
                if (type_uses_param(p->type, param))
                    return TRUE;
            }
            type = type->variant.routine.return_type;
            continue;
        }
        case tk_class:
        case tk_struct:
        case tk_union:
            for (a_template_arg* arg = template_args_of_class(type); arg != nullptr;
                 arg = arg->next) {
                if ((arg->kind == tak_type && type_uses_param(arg->variant.type, param)) ||
                    (arg->kind == tak_nontype && param->symbol->kind == sk_constant &&
                     constant_uses_param(arg->variant.constant, param)))
                    return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// Pz705 for each parameter with a default; the not-deducible mark for a
// parameter the parameter types (a conversion function's result type) do
// not use, and for a constructor or conversion template the warning Pz445.
void check_function_template_params(template_symbol_supplement* info, template_param_list* list,
                                    a_type* routine_type, a_symbol* templ) {
    a_routine_type_supplement* extra = skip_typerefs(routine_type)->variant.routine.extra_info;
    // Constructor and conversion templates are only ever called with
    // deduced arguments; the declaration is checked where it is written,
    // not again in each instance of its class.
    const uint8_t special_kind =
        info->prototype_routine != nullptr ? info->prototype_routine->special_kind : 0;
    const a_boolean warned = (special_kind == sfk_constructor || special_kind == sfk_conversion) &&
                             instantiation_scope_depth < 0;
    for (template_param_record* p = list->parameters; p != nullptr; p = p->next) {
        if (p->flags & tprf_has_default)
            error_at(msg_default_template_arg, &p->source_position);
        // A conversion function's arguments are deduced from its result.
        a_boolean used = special_kind == sfk_conversion &&
                         type_uses_param(skip_typerefs(routine_type)->variant.routine.return_type, p);
        for (a_param_type* q = extra->param_type_list; q != nullptr && !used; q = q->next)
            used = type_uses_param(q->type, p);
        if (!used) {
            info->not_deducible = TRUE;
            if (warned && templ != nullptr)
                warning_at_sym2(msg_param_not_used_in_params, &p->source_position, p->symbol,
                                templ);
        }
    }
}

// The function template of the symbol (or of its overload set) whose
// parameters and routine type the new declaration repeats, or none.
a_symbol* same_function_template(a_symbol* s, template_param_list* list, a_type* type) {
    a_boolean set = s->kind == sk_overloaded_function;
    for (a_symbol* m = set ? s->variant.overloaded_function.first : s; m != nullptr;
         m = set ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        if (f->kind != sk_function_template)
            continue;
        template_symbol_supplement* info = f->variant.template_info;
        if (info->prototype_routine == nullptr ||
            !template_param_lists_equivalent(info->param_list, list, FALSE, nullptr))
            continue;
        // A member's type has its class; the declarator outside has none.
        if (f_identical_types(info->prototype_routine->type, type,
                              (f->flags & sf_parent_is_class) ? ito_member_matches_nonmember : 0))
            return f;
    }
    return nullptr;
}

// The existing function template of the name in the declaring level that
// the new declaration repeats, or none; in *others the routines and
// templates of the name there.
a_symbol* redeclared_function_template(symbol_header* header, int depth, template_param_list* list,
                                       a_type* type, a_symbol** others) {
    *others = nullptr;
    if (header == nullptr)
        return nullptr;
    const a_scope_stack_entry& level = scope_stack[depth];
    // A namespace opened again holds the members of its earlier parts.
    a_namespace* ns = level.kind != ssk_file ? level.assoc_namespace : nullptr;
    auto in_level = [&](a_symbol* s) -> a_boolean {
        if (s->kind == sk_keyword || s->kind == sk_macro)
            return FALSE;
        if (s->scope_number == level.number)
            return TRUE;
        return ns != nullptr && !(s->flags & sf_parent_is_class) && s->parent.namespace_entry == ns;
    };
    // The file scope opened again for the wrap-up holds its symbols as
    // inactive ones.
    const a_boolean wrap_up = (level.flags5 & ssf5_wrap_up_file_scope) != 0;
    for (a_symbol* s = wrap_up ? header->inactive : header->active; s != nullptr; s = s->next) {
        if (!in_level(s))
            continue;
        *others = s;
        return same_function_template(s, list, type);
    }
    if (ns != nullptr) {
        for (a_symbol* s = header->inactive; s != nullptr; s = s->next) {
            if (!in_level(s))
                continue;
            *others = s;
            return same_function_template(s, list, type);
        }
    }
    return nullptr;
}

// A default argument in a redeclaration of a function template: Pz803 once
// the template has been used, else the warning Pz802 (the first one only).
void check_redeclared_default_args(template_symbol_supplement* info, a_type* type,
                                   a_source_position* position) {
    a_routine_type_supplement* extra = skip_typerefs(type)->variant.routine.extra_info;
    for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next) {
        if (!has_default_arg(p))
            continue;
        if (info->referenced)
            error_at(msg_default_arg_referenced, position);
        else
            warning_at(msg_default_arg_unreferenced, position);
        return;
    }
}

namespace {

// The number of parameters of a routine type.
int param_type_count(a_type* type) {
    int n = 0;
    for (a_param_type* p = skip_typerefs(type)->variant.routine.extra_info->param_type_list;
         p != nullptr; p = p->next)
        ++n;
    return n;
}

} // namespace

// The member function template of the set whose routine takes as many
// parameters as the type, or none.
a_symbol* member_template_of_param_count(a_symbol* found, a_type* type) {
    if (!is_routine_type(type))
        return nullptr;
    a_boolean set = found->kind == sk_overloaded_function;
    for (a_symbol* m = set ? found->variant.overloaded_function.first : found; m != nullptr;
         m = set ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        if (f->kind == sk_function_template && f->variant.template_info != nullptr &&
            f->variant.template_info->prototype_routine != nullptr &&
            param_type_count(f->variant.template_info->prototype_routine->type) ==
                param_type_count(type))
            return f;
    }
    return nullptr;
}

// The member function template of the name and number of parameters that
// a class template declares, when the class is one of its dependent
// instances; else none.
a_symbol* member_template_of_dependent_instance(a_type* class_type, symbol_header* name,
                                                a_source_position* position, a_type* type) {
    a_type* skipped = dependent_class_type(class_type);
    a_symbol* prototype =
        skipped != nullptr ? own_class_other_than(template_symbol_for_class_instance(skipped), skipped)
                           : nullptr;
    if (prototype == nullptr)
        return nullptr;
    a_symbol* found = lookup_name_in_class_type(prototype->variant.class_struct_union.type,
                                                name->text, *position);
    return found != nullptr ? member_template_of_param_count(fundamental_symbol(found), type)
                            : nullptr;
}

// The plain member function of the name and type that a class template's
// own class declares, when the class is one of its dependent instances
// and the declaration has a header for each of the class's levels of
// arguments; else none. A member class template's copy in a dependent
// instance stands for the class template's own member.
a_symbol* member_function_of_dependent_instance(a_type* class_type, symbol_header* name,
                                                a_source_position* position, a_type* type,
                                                template_param_list* list) {
    a_type* skipped = dependent_class_type(class_type);
    if (skipped == nullptr || !is_routine_type(type))
        return nullptr;
    int headers = 0;
    for (template_param_list* l = list; l != nullptr; l = l->enclosing_list)
        ++headers;
    if (class_template_levels(skipped) != headers || !class_args_name_header(skipped, list))
        return nullptr;
    a_symbol* templ = template_symbol_for_class_instance(skipped);
    for (int depth = 0; templ != nullptr && depth < max_template_instantiation_depth; ++depth) {
        template_symbol_supplement* info = templ->variant.template_info;
        a_symbol* from = info != nullptr ? info->prototype : nullptr;
        if (from == nullptr || from == templ || from->kind != sk_class_template)
            break;
        templ = from;
    }
    a_symbol* prototype = own_class_other_than(templ, skipped);
    if (prototype == nullptr)
        return nullptr;
    a_type* prototype_type = prototype->variant.class_struct_union.type;
    a_symbol* found = lookup_name_in_class_type(prototype_type, name->text, *position);
    found = found != nullptr ? fundamental_symbol(found) : nullptr;
    if (found == nullptr ||
        (found->kind != sk_member_function && found->kind != sk_overloaded_function))
        return nullptr;
    // The member whose type matches; else the one member of the number of
    // parameters (the declaration's parameters stand for the class's).
    a_type* routine =
        type->kind == tk_typeref ? make_routine_type_copy(skip_typerefs(type), TRUE) : type;
    a_routine_type_supplement* extra = skip_typerefs(routine)->variant.routine.extra_info;
    a_type* saved_class = extra->this_class;
    if (extra->this_class != nullptr)
        extra->this_class = prototype_type;
    a_symbol* member = find_member_matching_type(found, routine, nullptr);
    extra->this_class = saved_class;
    if (member == nullptr) {
        const a_boolean set = found->kind == sk_overloaded_function;
        for (a_symbol* m = set ? found->variant.overloaded_function.first : found; m != nullptr;
             m = set ? m->next : nullptr) {
            a_symbol* f = fundamental_symbol(m);
            if (f->kind != sk_member_function || f->variant.routine.ptr == nullptr ||
                param_type_count(f->variant.routine.ptr->type) != param_type_count(type))
                continue;
            if (member != nullptr)
                return nullptr; // more than one: none is named
            member = f;
        }
    }
    return member != nullptr && template_supplement_of_member(member) != nullptr ? member : nullptr;
}

// The IL record of a function template's declaration: filled from the
// declaration and installed in the template.
a_template* make_function_template_entry(a_symbol* templ, a_routine* routine,
                                         template_param_list* list, a_source_position position,
                                         template_decl_state* state) {
    a_template* entry = alloc_template();
    entry->position = position;
    entry->entity.routine = routine;
    fill_il_template_entry(entry, templ, state);
    set_template_il_entry(templ, entry);
    add_to_templates_list(entry, -1);
    // A member's specializations are named with their class's arguments
    // and their own (diagnostics).
    entry->params = make_il_template_params(list, position);
    routine->template_entry = entry;
    return entry;
}

} // namespace

a_boolean cache_template_function_body(token_cache* cache) {
    while (curr_token != tok_lbrace && curr_token != tok_end_of_source) {
        cache_curr_token(cache);
        get_token();
    }
    int depth = 0;
    while (curr_token != tok_end_of_source) {
        if (curr_token == tok_lbrace)
            ++depth;
        cache_curr_token(cache);
        if (curr_token == tok_rbrace && --depth == 0)
            return TRUE;
        get_token();
    }
    return FALSE;
}

a_boolean cache_function_template_tokens(token_cache* cache, a_boolean* has_body,
                                         a_source_range* body_range) {
    int depth = 0;
    *has_body = FALSE;
    while (curr_token != tok_end_of_source) {
        if (depth == 0 && (curr_token == tok_semicolon || curr_token == tok_lbrace))
            break;
        if (curr_token == tok_lparen || curr_token == tok_lbracket)
            ++depth;
        else if ((curr_token == tok_rparen || curr_token == tok_rbracket) && depth > 0)
            --depth;
        cache_curr_token(cache);
        get_token();
    }
    if (curr_token != tok_lbrace)
        return TRUE;
    *has_body = TRUE;
    if (body_range != nullptr)
        body_range->start = curr_token_pos;
    if (!cache_template_function_body(cache))
        return FALSE;
    if (body_range != nullptr)
        body_range->end = curr_token_end_pos;
    return TRUE;
}

namespace {

// A function template's declaration read once, in its parameters' scope
// (and in the class for a member): its tokens, then what they declare.
struct a_template_declaration_read {
    token_cache cache;
    a_boolean has_body = FALSE;
    a_source_range body_range = null_source_range;
    a_token_kind ending = tok_semicolon;
    int errors = 0;
    identifier_locator locator;
    decl_position_block position;
    a_storage_class storage_class = sc_unspecified;
    a_boolean is_inline = FALSE;
    a_type* type = nullptr;
    // The declarator ended where a body or the declaration's end may.
    a_boolean complete = FALSE;
    // What the declaration found: a new template, or one defined before
    // (for a member template of a class instance under "template<>": the
    // first declaration of that instance's own).
    a_boolean new_template = FALSE;
    a_boolean was_defined = FALSE;
    a_boolean first_own_declaration = FALSE;
    // The declarator's parameters and cached default arguments, for
    // reading the defaults once where the template is declared.
    decl_parse_state parse_state{};
    ~a_template_declaration_read() {
        free_cached_default_list(cached_defaults(&parse_state));
        free_decl_parse_state_list(parse_state.param_list);
    }
};

// Caches the declaration at the current token and reads it once. FALSE
// (reported) when its body's closing brace is missing.
a_boolean read_template_declaration_once(a_template_declaration_read* read, a_type* class_type) {
    a_source_position start = curr_token_pos;
    init_token_cache(&read->cache, TRUE);
    if (!cache_function_template_tokens(&read->cache, &read->has_body, &read->body_range)) {
        error_at(msg_closing_brace_not_found, &start);
        free_token_cache(&read->cache);
        return FALSE;
    }
    read->ending = read->has_body ? tok_rbrace : tok_semicolon;
    append_end_of_source_token(&read->cache);
    a_source_position saved_position = curr_token_pos;
    read->errors = front_end_error_count;
    insert_cached_tokens_into_stream(&read->cache);
    read->type = rescan_template_declaration(&read->locator, &read->parse_state,
                                             &read->storage_class, &read->is_inline, class_type,
                                             &read->position);
    // A member's body may start with its constructor initializers or "try".
    read->complete = curr_token == tok_end_of_source || curr_token == tok_lbrace ||
                     (class_type != nullptr && (curr_token == tok_colon || curr_token == tok_try));
    end_replay(saved_position);
    return TRUE;
}

// The exported mark of a function template after a declaration: never on
// an inline template; kept once given; set by "export", which may not
// follow the definition on a declaration without body (Pz1071).
void update_function_template_export(template_decl_state* state,
                                     template_symbol_supplement* info, a_routine* prototype,
                                     a_boolean was_defined, a_boolean has_body) {
    a_template* entry = info->il_template_entry;
    if (entry == nullptr)
        return;
    a_boolean exported = template_is_exported(info);
    if (!exported && state != nullptr && state->exported) {
        if (was_defined && !has_body)
            error_at(msg_export_after_definition, &state->export_position);
        else
            exported = TRUE;
    }
    if (prototype != nullptr && (prototype->flags1 & rf1_inline))
        exported = FALSE;
    entry->byte_1 = uint8_t(exported ? entry->byte_1 | tb1_exported : entry->byte_1 & ~tb1_exported);
}

// The function template a namespace-scope template declaration declares:
// the one it redeclares, or a new one with its prototype routine; none
// (reported, or a friend's template stored in *befriended) when the
// declaration declares none. The declaration's tokens stay with the read.
a_symbol* declare_routine_from_template_declaration(a_template_declaration_read* read,
                                                    template_param_list* list, int depth,
                                                    a_source_position template_position,
                                                    a_symbol** befriended,
                                                    a_boolean explicit_header,
                                                    template_decl_state* state) {
    identifier_locator& locator = read->locator;
    const a_boolean has_body = read->has_body;
    if (has_body && read->type->kind == tk_typeref) {
        // A definition gives its parameters names: a copy of the type.
        error_at(msg_function_type_from_typedef, &locator.position);
        read->type = make_routine_type_copy(skip_typerefs(read->type), TRUE);
    }
    a_type* type = read->type;
    if (locator.header->length == 4 && std::memcmp(locator.header->text, "main", 4) == 0 &&
        !(locator.name_flags & ilnf_qualified)) {
        error_at(msg_main_template, &locator.position);
        return nullptr;
    }
    if (locator.name_flags & ilnf_operator_function) {
        // The one-parameter forms of operator new and delete are never
        // templates.
        const int kind = int(locator.operator_info.operator_kind);
        int params = 0;
        for (a_param_type* p = skip_typerefs(type)->variant.routine.extra_info->param_type_list;
             p != nullptr; p = p->next)
            ++params;
        if ((kind == op_kind_new || kind == op_kind_delete) && params == 1) {
            error_at(kind == op_kind_new ? msg_new_template : msg_delete_template,
                     &locator.position);
            return nullptr;
        }
    }
    if (explicit_header && (!(locator.name_flags & ilnf_qualified) ||
                            !(locator.state_flags & ilsf_qualifier_is_class))) {
        // Only a member template of a class instance has such a header.
        error_at(msg_multiple_headers, &template_position);
        return nullptr;
    }
    a_symbol* others = nullptr;
    a_symbol* templ = nullptr;
    if (locator.name_flags & ilnf_qualified) {
        // A namespace member declared before: its template of this type.
        a_symbol* found = locator.symbol != nullptr ? fundamental_symbol(locator.symbol) : nullptr;
        templ = found != nullptr ? same_function_template(found, list, type) : nullptr;
        if (templ == nullptr && explicit_header && found != nullptr &&
            (locator.state_flags & ilsf_qualifier_is_class))
            // The instance's member template is one level deeper than the
            // declaration's header: found by its parameter count.
            templ = member_template_of_param_count(found, type);
        if (befriended != nullptr && (locator.state_flags & ilsf_qualifier_is_class) &&
            !has_body && templ == nullptr) {
            // "S<U>::f" names the member template of every instance of S:
            // the class template's own, whose copies the instances hold.
            // With a header for each level of S's arguments and no more, it
            // names a plain member function of every instance.
            a_symbol* member = member_function_of_dependent_instance(
                locator.qualifier.class_type, locator.header, &locator.position, type, list);
            if (member == nullptr)
                member = member_template_of_dependent_instance(
                    locator.qualifier.class_type, locator.header, &locator.position, type);
            if (member != nullptr) {
                *befriended = member;
                return nullptr;
            }
        }
        if (befriended != nullptr && (locator.state_flags & ilsf_qualifier_is_class) &&
            found != nullptr && !has_body) {
            // A member template of another class named a friend: the one of
            // the name and number of parameters.
            if (templ == nullptr)
                templ = member_template_of_param_count(found, type);
            if (templ != nullptr)
                *befriended = templ;
            else
                error_at_sym(msg_incompatible_declaration, &locator.position, found);
            return nullptr;
        }
        if (templ == nullptr) {
            a_namespace* ns = !(locator.state_flags & ilsf_qualifier_is_class)
                                  ? locator.qualifier.namespace_entry
                                  : nullptr;
            if (found != nullptr)
                error_at_sym(msg_incompatible_declaration, &locator.position, found);
            else if (ns != nullptr && ns->source_corresp.symbol != nullptr)
                error_at_str_sym(msg_no_actual_member, &locator.position, locator.header->text,
                                 ns->source_corresp.symbol);
            else
                error_at(msg_expected_declaration, &locator.position);
            return nullptr;
        }
        if (!(locator.state_flags & ilsf_qualifier_is_class) &&
            !check_qualified_template_declaration(state, templ, has_body, befriended != nullptr,
                                                  explicit_header, &locator.position))
            return nullptr;
        if ((locator.state_flags & ilsf_qualifier_is_class) && !has_body && !explicit_header &&
            befriended == nullptr) {
            error_at_sym(msg_member_redeclared_outside, &locator.position, templ);
            return nullptr;
        }
    } else {
        templ = redeclared_function_template(locator.header, depth, list, type, &others);
    }
    if (templ != nullptr && explicit_header) {
        // A member template of one class instance: this declaration
        // replaces the one its class template gave.
        template_symbol_supplement* info = templ->variant.template_info;
        read->first_own_declaration = !(info->flags & tssf_specialized);
        check_specialization_after_use(info, &locator.position, templ);
        if (has_body && info->defined && !read->first_own_declaration) {
            error_at_sym(msg_already_defined, &locator.position, templ);
            return nullptr;
        }
        merge_redeclared_template_params(list, &template_position, templ, FALSE);
        return templ;
    }
    if (templ != nullptr) {
        template_symbol_supplement* info = templ->variant.template_info;
        if (has_body && info->defined) {
            error_at_sym(msg_already_defined, &locator.position, templ);
            return nullptr;
        }
        read->was_defined = info->defined;
        merge_redeclared_template_params(list, &template_position, templ, TRUE);
        check_redeclared_default_args(info, type, &locator.position);
        return templ;
    }
    // A function of a using-declaration is overloaded by the template too.
    a_symbol* other_function =
        others != nullptr && others->kind == sk_namespace_projection ? fundamental_symbol(others)
                                                                     : others;
    if (other_function != nullptr && other_function->kind != sk_routine &&
        other_function->kind != sk_overloaded_function &&
        other_function->kind != sk_function_template) {
        error_at_sym(msg_incompatible_declaration, &locator.position, others);
        return nullptr;
    }
    // A new template.
    if (others != nullptr) {
        templ = declare_overload_of_symbol(sk_function_template, &locator, FALSE, others, nullptr);
    } else {
        templ = declare_symbol_from_locator(sk_function_template, &locator, depth, FALSE);
        set_member_parent(templ, nullptr, depth);
    }
    read->new_template = TRUE;
    template_symbol_supplement* info = templ->variant.template_info;
    info->flags |= tssf_own_param_list;
    info->param_list = list;
    const a_storage_class storage_class = read->storage_class;
    a_routine* routine =
        alloc_routine_entry(type, storage_class == sc_static ? sc_static : sc_unspecified, -1);
    vyr_enter_symbol_scope_info(&routine->source_corresp, templ);
    routine->source_corresp.flags1 =
        uint8_t((routine->source_corresp.flags1 & ~0x03) |
                (storage_class == sc_static ? nlk_internal : nlk_cplusplus));
    if (read->is_inline)
        routine->flags1 |= rf1_inline;
    if (locator.name_flags & ilnf_operator_function) {
        set_routine_special_kind(routine, sfk_operator);
        routine->special_kind_data = uint8_t(locator.operator_info.operator_kind);
    }
    info->prototype_routine = routine;
    return templ;
}

// Completes the declaration of a function template (class_type names the
// class a member template is declared in): the supplement keeps the
// declaration's tokens (the body's, or the declaration's for the
// specializations), a new template gets its IL template entry, the export
// state is updated and the template's parameters are checked against its
// routine. The read's tokens are taken over or freed.
void complete_function_template_declaration(template_decl_state* state, a_symbol* templ,
                                            a_template_declaration_read* read,
                                            template_param_list* list,
                                            a_source_position template_position,
                                            a_boolean explicit_header, a_type* class_type,
                                            uint32_t sequence_number) {
    template_symbol_supplement* info = templ->variant.template_info;
    token_cache& cache = read->cache;
    const a_boolean has_body = read->has_body;
    // What the IL template entry records of this declaration.
    template_decl_state entry_state = state != nullptr ? *state : template_decl_state{};
    entry_state.has_body = has_body;
    entry_state.body_range = read->body_range;
    entry_state.decl_position = make_decl_position_info(TRUE, &read->position);
    if (class_type != nullptr) {
        // Declared in the class being defined: the declaration declares
        // the specializations; a definition given outside the class only
        // defines them.
        info->flags |= tssf_own_param_list;
        info->param_list = list;
        info->cache_param_list = list;
        info->declaration_sequence_number = sequence_number;
        if (has_body)
            info->definition_cache = cache;
        else
            info->declaration_cache = cache;
        info->defined = has_body;
        info->definition_position = read->locator.position;
        a_routine* routine = info->prototype_routine;
        if (read->is_inline)
            routine->flags1 |= rf1_inline;
        if (read->storage_class == sc_static)
            routine->storage_kind = sc_static;
        // Paired with the class template's member first: the entry records
        // the template it was copied from.
        find_function_template_member(templ, class_type);
        make_function_template_entry(templ, routine, list, template_position, &entry_state);
        check_function_template_params(info, list, routine->type, templ);
        // A member template of a class instance may have been defined
        // outside the class template.
        if (!has_body)
            pair_member_template_definitions(templ, class_type);
        return;
    }
    if (explicit_header) {
        const a_boolean first = read->first_own_declaration;
        if (first) {
            // The class template's tokens are left to its other instances.
            info->prototype_routine->flags1 =
                uint8_t((info->prototype_routine->flags1 & ~rf1_inline) |
                        (read->is_inline ? rf1_inline : 0));
            info->definition_binds_class_args = FALSE;
            info->defined_outside_class = TRUE;
            info->defined = FALSE;
            init_token_cache(&info->declaration_cache, TRUE);
            init_token_cache(&info->definition_cache, TRUE);
        }
        info->cache_param_list = list;
        if (has_body) {
            if (!first && info->declaration_cache.head == nullptr)
                info->declaration_cache = info->definition_cache;
            info->definition_cache = cache;
            info->defined = TRUE;
            info->definition_position = read->locator.position;
        } else if (first) {
            // Declares the specializations until the definition comes.
            info->definition_cache = cache;
            info->definition_position = read->locator.position;
        } else {
            free_token_cache(&cache);
        }
        return;
    }
    if (!read->new_template) {
        if (has_body) {
            // The first declaration's tokens keep declaring the
            // specializations; the definition's define them.
            if (info->declaration_cache.head == nullptr)
                info->declaration_cache = info->definition_cache;
            info->definition_cache = cache;
            info->cache_param_list = list;
            info->defined = TRUE;
            info->defined_outside_class = (templ->flags & sf_parent_is_class) != 0;
            info->definition_position = read->locator.position;
            if (read->is_inline)
                info->prototype_routine->flags1 |= rf1_inline;
            if (info->il_template_entry != nullptr)
                fill_il_template_entry(info->il_template_entry, templ, &entry_state);
        } else {
            free_token_cache(&cache);
        }
        update_function_template_export(state, info, info->prototype_routine, read->was_defined,
                                        has_body);
        return;
    }
    info->cache_param_list = list;
    info->definition_cache = cache;
    info->defined = has_body;
    info->definition_position = read->locator.position;
    a_routine* routine = info->prototype_routine;
    make_function_template_entry(templ, routine, list, template_position, &entry_state);
    update_function_template_export(state, info, routine, FALSE, has_body);
    check_function_template_params(info, list, routine->type, templ);
}

} // namespace

namespace {

// TRUE when neither the class nor a class around it is a class template's
// own class or an instance of one.
a_boolean class_outside_templates(a_type* class_type) {
    for (a_type* c = class_type; c != nullptr;) {
        a_type* klass = skip_typerefs(c);
        if (!is_class_kind_type(klass) ||
            (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent) ||
            template_symbol_for_class_instance(klass) != nullptr)
            return FALSE;
        c = (klass->source_corresp.flags2 & scf2_class_member)
                ? klass->source_corresp.parent.class_type
                : nullptr;
    }
    return TRUE;
}

} // namespace

a_token_kind declare_function_template(template_param_list* list, int depth,
                                       a_source_position template_position, a_boolean error,
                                       a_symbol** declared, a_symbol** befriended,
                                       a_boolean explicit_header,
                                       template_decl_state* state) {
    a_template_declaration_read read;
    if (!read_template_declaration_once(&read, nullptr))
        return tok_semicolon;
    identifier_locator& locator = read.locator;
    if (!error && front_end_error_count == read.errors && read.type != nullptr &&
        !is_routine_type(read.type)) {
        // A static data member defined outside its class is the class
        // template's; anything else is not a template. A friend template
        // names a function template or a class template only.
        if (befriended != nullptr)
            report_invalid_friend_template(&locator);
        else
            error_at_str(msg_not_function_or_member, &locator.position,
                         locator.header != nullptr ? locator.header->text : "");
        error = TRUE;
    }
    a_symbol* templ = nullptr;
    if (!error && front_end_error_count == read.errors && read.type != nullptr && read.complete &&
        locator.header != nullptr && !(locator.state_flags & ilsf_erroneous))
        templ = declare_routine_from_template_declaration(&read, list, depth, template_position,
                                                          befriended, explicit_header, state);
    if (templ == nullptr) {
        free_token_cache(&read.cache);
        return read.ending;
    }
    complete_function_template_declaration(state, templ, &read, list, template_position,
                                           explicit_header, nullptr, 0);
    // The defaults are read once where they stand: what does not depend on
    // the parameters is checked now. A friend's wait for its class.
    if (!explicit_header && befriended == nullptr &&
        (read.new_template || !(templ->flags & sf_parent_is_class))) {
        // A specialization instantiates them when a call uses them; a
        // redeclaration may add defaults (its tokens define, not declare,
        // the specializations).
        if (templ->kind == sk_function_template && !(templ->flags & sf_parent_is_class)) {
            template_symbol_supplement* info = templ->variant.template_info;
            if (read.new_template)
                keep_function_template_default_args(templ, cached_defaults(&read.parse_state),
                                                    nullptr, declaring_tokens(info));
            else
                keep_function_template_default_args(
                    templ, cached_defaults(&read.parse_state), read.type,
                    read.has_body ? &info->definition_cache : nullptr);
        }
        instantiate_member_default_args(templ, &read.parse_state);
    }
    // So is the body of a function template of a namespace.
    if (read.has_body && !explicit_header && befriended == nullptr &&
        templ->kind == sk_function_template && instantiation_scope_depth < 0)
        instantiate_deferred_member(templ);
    if (declared != nullptr)
        *declared = templ;
    return read.ending;
}

a_token_kind read_friend_template_declaration(a_boolean check, identifier_locator* locator,
                                              a_type** type) {
    *type = nullptr;
    a_template_declaration_read read;
    if (!check) {
        // Passed over: its tokens are taken from the stream unread.
        a_boolean has_body = FALSE;
        a_source_range body_range = null_source_range;
        init_token_cache(&read.cache, TRUE);
        cache_function_template_tokens(&read.cache, &has_body, &body_range);
        free_token_cache(&read.cache);
        return has_body ? tok_rbrace : tok_semicolon;
    }
    if (!read_template_declaration_once(&read, nullptr))
        return tok_semicolon;
    free_token_cache(&read.cache);
    *locator = read.locator;
    if (front_end_error_count != read.errors || !read.complete || read.type == nullptr ||
        read.locator.header == nullptr || (read.locator.state_flags & ilsf_erroneous))
        return read.ending;
    if (!is_routine_type(read.type)) {
        report_invalid_friend_template(locator);
        return read.ending;
    }
    *type = read.type;
    return read.ending;
}

void report_invalid_friend_template(identifier_locator* locator) {
    // Only the name is shown: the declaration declares nothing.
    a_symbol* named = alloc_symbol(sk_undefined, locator->header, locator->position);
    named->flags |= sf_not_entered;
    error_at_sym(msg_invalid_named_member_template, &locator->position, named);
}

a_symbol* member_template_defined_by(token_cache* cache, uint32_t qualifier_tsn, uint32_t name_tsn,
                                     a_symbol* class_template, template_param_list* list,
                                     a_type* member_class, a_boolean* mismatch) {
    a_symbol* prototype = member_class != nullptr
                              ? member_class->source_corresp.symbol
                              : class_template->variant.template_info->prototype_class;
    if (prototype == nullptr || cache->head == nullptr)
        return nullptr;
    a_type* class_type = prototype->variant.class_struct_union.type;
    if (class_type->flags & tf_incomplete)
        return nullptr;
    // The declaration as the class's own member declaration reads it: the
    // qualifier left out, in the prototype class's scope.
    token_cache tokens;
    init_token_cache(&tokens, TRUE);
    token_record* first = cache->head;
    while (first != nullptr && first->entry_kind == tre_pragmas)
        first = first->next;
    if (first == nullptr)
        return nullptr;
    if (first->tsn != qualifier_tsn)
        copy_tokens_from_cache(first->tsn, qualifier_tsn, cache, &tokens);
    copy_tokens_from_cache(name_tsn, UINT32_MAX, cache, &tokens);
    append_end_of_source_token(&tokens);
    a_source_position saved_position = curr_token_pos;
    const int errors = front_end_error_count;
    push_class_reactivation_scope(class_type, 0);
    insert_cached_tokens_into_stream(&tokens);
    identifier_locator locator;
    decl_parse_state parse_state;
    a_storage_class storage_class = sc_unspecified;
    a_boolean is_inline = FALSE;
    a_type* type =
        rescan_template_declaration(&locator, &parse_state, &storage_class, &is_inline, class_type);
    a_symbol* member = nullptr;
    if (type != nullptr && front_end_error_count == errors && type->kind == tk_routine &&
        locator.header != nullptr) {
        a_routine_type_supplement* extra = type->variant.routine.extra_info;
        if (storage_class != sc_static && extra->this_class == nullptr)
            extra->this_class = class_type;
        // A constructor is named by the class's name, which lookup finds as
        // the injected class name.
        a_symbol* found =
            lookup_name_in_class_type(class_type, locator.header->text, locator.position);
        if (found != nullptr && found->kind == sk_type && found->variant.type.is_injected_class_name)
            found = prototype->variant.class_struct_union.extra_info->constructor;
        member = found != nullptr ? same_function_template(fundamental_symbol(found), list, type)
                                  : nullptr;
        // Member templates of the name of which none has this header and
        // type: the definition defines nothing (one template: Pz147, an
        // overload set: Pz493).
        if (member == nullptr && found != nullptr) {
            a_symbol* named = fundamental_symbol(found);
            const a_boolean set = named->kind == sk_overloaded_function;
            a_boolean templates = FALSE;
            for (a_symbol* m = set ? named->variant.overloaded_function.first : named;
                 m != nullptr && !templates; m = set ? m->next : nullptr)
                templates = fundamental_symbol(m)->kind == sk_function_template;
            if (templates) {
                error_at_sym(set ? msg_no_matching_instance : msg_incompatible_declaration,
                             &locator.position, named);
                *mismatch = TRUE;
            }
        }
    }
    // The body is read once here, in the dependent mode: an error that does
    // not depend on the parameters is reported at the definition, and the
    // copies of the member in the instances do not read it again.
    a_routine* routine = member != nullptr && member->kind == sk_function_template
                             ? member->variant.template_info->prototype_routine
                             : nullptr;
    if (routine != nullptr && !(routine->source_corresp.flags3 & scf3_defined) &&
        template_param_scope_depth >= 0 && instantiation_scope_depth < 0 &&
        (curr_token == tok_lbrace || curr_token == tok_try ||
         (curr_token == tok_colon && routine->special_kind == sfk_constructor))) {
        a_template_definition_mark mark;
        // The class's level, pushed before, is inside the definition too.
        const uint8_t saved_flags = scope_stack[curr_scope_depth].flags;
        scope_stack[curr_scope_depth].flags |= ssf_template_definition;
        a_scope_stack_entry& params = scope_stack[template_param_scope_depth];
        const uint8_t saved_mode = params.flags2;
        params.flags2 |= ssf2_prototype_instantiation;
        routine->source_corresp.flags3 |= scf3_defined;
        scan_function_body(routine, &parse_state, sfb_no_explicit_return | sfb_class_reactivated);
        scope_stack[template_param_scope_depth].flags2 = saved_mode;
        scope_stack[curr_scope_depth].flags = saved_flags;
        if (front_end_error_count != errors)
            member->variant.template_info->definition_check_failed = TRUE;
    }
    end_replay(saved_position);
    pop_class_reactivation_scope();
    free_decl_parse_state_list(parse_state.param_list);
    free_token_cache(&tokens);
    return member;
}

a_token_kind declare_member_template_function(template_param_list* list, a_type* class_type,
                                              uint8_t access, a_source_position template_position,
                                              uint32_t sequence_number, a_symbol** declared) {
    a_template_declaration_read read;
    if (!read_template_declaration_once(&read, class_type))
        return tok_semicolon;
    identifier_locator& locator = read.locator;
    a_symbol* templ = nullptr;
    if (front_end_error_count == read.errors && read.type != nullptr && read.complete &&
        locator.header != nullptr && !(locator.state_flags & ilsf_erroneous)) {
        if (!is_routine_type(read.type) || (locator.name_flags & ilnf_qualified))
            error_at(msg_invalid_member_template, &locator.position);
        else
            templ = declare_member_function_template(&read.locator, class_type, read.type, list,
                                                     read.storage_class == sc_static,
                                                     read.has_body, access);
    }
    if (templ == nullptr) {
        free_token_cache(&read.cache);
        return read.ending;
    }
    template_decl_state state;
    state.access = access;
    complete_function_template_declaration(&state, templ, &read, list, template_position, FALSE,
                                           class_type, sequence_number);
    // The defaults, like a namespace template's, wait for the calls that
    // use them.
    keep_function_template_default_args(templ, cached_defaults(&read.parse_state), read.type,
                                        declaring_tokens(templ->variant.template_info));
    // The body given in an ordinary class is read once the outermost class
    // is complete, with the other member bodies.
    if (read.has_body && templ->kind == sk_function_template && instantiation_scope_depth < 0 &&
        class_outside_templates(class_type)) {
        a_routine_fixup* fixup = alloc_routine_fixup(class_type);
        fixup->symbol = templ;
        add_routine_fixup_to_outermost_class(fixup);
    }
    if (declared != nullptr)
        *declared = templ;
    return read.ending;
}

// ---------------------------------------------------------------------------
// Substitution

a_template_arg* copy_template_args_to_file_scope(a_template_arg* args) {
    a_memory_region saved_region = no_region;
    switch_to_file_scope_region(&saved_region);
    a_template_arg* copy = copy_template_arg_list(args);
    for (a_template_arg* arg = copy; arg != nullptr; arg = arg->next) {
        if (arg->kind == tak_nontype && arg->variant.constant != nullptr)
            arg->variant.constant = duplicate_constant(arg->variant.constant);
    }
    switch_back_to_region(saved_region);
    return copy;
}

a_type* cached_specialization_type(template_symbol_supplement* info, a_template_arg* args) {
    for (a_specialization_cache_entry* e = info->specialization_cache; e != nullptr; e = e->next) {
        if (equiv_template_arg_lists(e->args, args, 0))
            return e->routine_type;
    }
    return nullptr;
}

namespace {

// A constructor template never makes a constructor that takes its own
// class by value: such a specialization is not made.
a_boolean copies_own_class_by_value(a_routine* prototype, a_type* type) {
    if (prototype->special_kind != sfk_constructor || type->kind != tk_routine)
        return FALSE;
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    a_param_type* first = extra->param_type_list;
    if (first == nullptr || extra->this_class == nullptr)
        return FALSE;
    if (first->next != nullptr && !has_default_arg(first->next))
        return FALSE;
    a_type* param = skip_typerefs(first->type);
    return is_class_kind_type(param) && same_type_entry(param, skip_typerefs(extra->this_class));
}

} // namespace

a_type* specialize_function_template(a_symbol* template_symbol, a_template_arg* args,
                                     a_template_arg** converted, template_param_list* params) {
    template_symbol_supplement* info = function_template_info(template_symbol);
    if (params == nullptr)
        params = info->param_list;
    if (converted != nullptr) {
        *converted = convert_template_args_for_params(params, args, nullptr);
        if (*converted == nullptr)
            return nullptr;
        args = *converted;
    }
    if (a_type* cached = cached_specialization_type(info, args))
        return cached;
    if (info->prototype_routine == nullptr)
        return nullptr;
    a_boolean failed = FALSE;
    a_type* type = substitute_template_args_for_params(skip_typerefs(info->prototype_routine->type),
                                                       args, params, nullptr, &failed);
    if (failed || type == nullptr || is_error_type(type) ||
        copies_own_class_by_value(info->prototype_routine, type))
        return nullptr;
    auto* entry = alloc_cleared_record<a_specialization_cache_entry>();
    entry->args = copy_template_args_to_file_scope(args);
    entry->routine_type = type;
    entry->next = info->specialization_cache;
    info->specialization_cache = entry;
    return type;
}

// ---------------------------------------------------------------------------
// Specializations

namespace {

// The default arguments the replayed declarator kept as tokens, read with
// the specialization's arguments.
void scan_specialization_default_args(decl_parse_state* parse_state) {
    a_cached_default* defaults = cached_defaults(parse_state);
    for (a_cached_default* d = defaults; d != nullptr; d = d->next) {
        auto* param = static_cast<a_param_type*>(d->owner);
        if (param == nullptr)
            continue;
        push_back_tokens(&d->cache);
        param->flags &= uint8_t(~pf_deferred_default_arg);
        scan_cached_default_args(param, TRUE);
        param->flags2 |= pf2_has_default_arg;
    }
    free_cached_default_list(defaults);
    cached_defaults(parse_state) = nullptr;
}

// Declares the specialization for the arguments by replaying the
// template's declaration.
a_symbol* declare_function_template_specialization(a_symbol* templ, a_template_arg* args,
                                                   a_source_position* position) {
    check_template_arg_list(templ, args);
    template_symbol_supplement* info = templ->variant.template_info;
    // A member template's specializations are members of its class.
    a_type* member_class = (templ->flags & sf_parent_is_class) ? templ->parent.class_type : nullptr;
    a_boolean is_static_member =
        member_class != nullptr &&
        skip_typerefs(info->prototype_routine->type)->variant.routine.extra_info->this_class ==
            nullptr;
    auto* instance = alloc_cleared_record<template_instance_info>();
    ++info->active_declarations;
    a_memory_region saved_region = no_region;
    switch_to_file_scope_region(&saved_region);
    // The specialization outlives the body that names it (a template's
    // own definition is read in a region that is released).
    args = copy_template_args_to_file_scope(args);
    a_type* type = nullptr;
    a_boolean error_args = FALSE;
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next)
        error_args = error_args ||
                     (arg->kind == tak_type && arg->variant.type != nullptr &&
                      is_error_type(arg->variant.type)) ||
                     (arg->kind == tak_nontype && arg->variant.constant != nullptr &&
                      arg->variant.constant->kind == ck_error);
    if (error_args) {
        // Reported already.
        instance->flags |= tiif_invalid;
    } else if (info->active_declarations >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, position, templ);
        instance->flags |= tiif_invalid;
    } else {
        a_source_position saved_position = curr_token_pos;
        push_template_instantiation_scope(info->param_list, member_class, nullptr, nullptr, templ,
                                          args, FALSE,
                                          member_class != nullptr ? pso_member_template_class : 0);
        insert_cached_tokens_into_stream(declaring_tokens(info));
        identifier_locator locator;
        decl_parse_state parse_state;
        a_storage_class storage_class = sc_unspecified;
        a_boolean is_inline = FALSE;
        const int errors = front_end_error_count;
        // A member's declaration is read as its class reads it; the
        // defaults of both are instantiated when a call uses them.
        init_decl_parse_state(&parse_state);
        type = member_class != nullptr
                   ? rescan_member_declaration_type(member_class)
                   : rescan_template_declaration(&locator, &parse_state, &storage_class,
                                                 &is_inline, member_class);
        a_boolean complete = curr_token == tok_end_of_source || curr_token == tok_lbrace ||
                             curr_token == tok_colon || curr_token == tok_try;
        if (complete && type != nullptr && front_end_error_count == errors)
            scan_specialization_default_args(&parse_state);
        free_decl_parse_state_list(parse_state.param_list);
        pop_template_instantiation_scope();
        end_replay(saved_position);
        if (member_class != nullptr && type != nullptr && is_routine_type(type))
            type = make_member_function_type(type, member_class, is_static_member, FALSE, position);
        if (type == nullptr || !complete || !is_routine_type(type)) {
            if (front_end_error_count == errors)
                error_at(msg_invalid_function_declaration, position);
            instance->flags |= tiif_invalid;
            type = nullptr;
        }
    }
    // A type the arguments leave dependent (a member of a dependent class,
    // as in "typename A<T>::type") cannot be checked.
    a_type* expected =
        error_args ? nullptr : specialize_function_template(templ, args, nullptr, nullptr);
    if (type != nullptr && expected != nullptr && !same_type_entry(type, expected) &&
        !f_types_are_compatible(type, expected, 1) && !type_contains_error_type(type) &&
        !type_contains_error_type(expected) && !type_tree_is_dependent(expected)) {
        error_at_type2(msg_unexpected_function_type, position, type, info->prototype_routine->type);
        instance->flags |= tiif_invalid;
        type = nullptr;
    }
    if (type == nullptr)
        type = invalid_routine_type(info);
    else
        mark_specialization_defaults_not_yet_instantiated(templ, type);
    a_routine* prototype = info->prototype_routine;
    a_routine* routine = alloc_routine_entry(type, prototype->storage_kind, 0);
    a_symbol* symbol = make_routine_symbol_for_template(templ, routine, args);
    vyr_enter_symbol_scope_info(&routine->source_corresp, symbol);
    symbol->flags |= sf_not_entered;
    routine->source_corresp.name = prototype->source_corresp.name;
    routine->source_corresp.flags1 = uint8_t((routine->source_corresp.flags1 & ~0x03) |
                                             (prototype->source_corresp.flags1 & 0x03));
    routine->special_kind = prototype->special_kind;
    routine->special_kind_data = prototype->special_kind_data;
    routine->flags1 |= prototype->flags1 & rf1_inline;
    routine->template_entry = info->il_template_entry;
    if (member_class != nullptr) {
        vyr_make_class_member(nullptr, &routine->source_corresp, member_class);
        routine->source_corresp.flags3 = uint8_t((routine->source_corresp.flags3 & ~scf3_access) |
                                                 (prototype->source_corresp.flags3 & scf3_access));
    }
    a_routine_type_supplement* extra = skip_typerefs(type)->variant.routine.extra_info;
    extra->assoc_routine = routine;
    a_routine_type_supplement* own = skip_typerefs(prototype->type)->variant.routine.extra_info;
    extra->linkage_flags = uint8_t((extra->linkage_flags & ~0x06) | (own->linkage_flags & 0x06));
    if ((extra->linkage_flags & 0x06) == 0)
        extra->linkage_flags |= uint8_t(nlk_cplusplus << 1);
    instance->instance = symbol;
    instance->templ = templ;
    symbol->variant.routine.template_info->instance_info = instance;
    befriend_routine_instance(info, routine);
    instance->next = info->instance_list;
    info->instance_list = instance;
    switch_back_to_region(saved_region);
    --info->active_declarations;
    return symbol;
}

} // namespace

a_boolean constant_references_nonexternal_entity(const a_constant* constant) {
    if (constant == nullptr || constant->kind != ck_address)
        return FALSE;
    const a_source_corresp* entity = constant->variant.address.kind == abk_routine
                                         ? &constant->variant.address.routine->source_corresp
                                     : constant->variant.address.kind == abk_variable
                                         ? &constant->variant.address.variable->source_corresp
                                         : nullptr;
    return entity != nullptr && entity_linkage(entity) != nlk_cplusplus &&
           entity_linkage(entity) != nlk_c;
}

namespace {

// Pz468, Pz510 and Pz475 for arguments that may not name a specialization;
// such an argument becomes the error type or constant.
void check_specialization_args(a_template_arg* args, a_source_position* position) {
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next) {
        if (arg->kind == tak_type && arg->variant.type != nullptr) {
            a_boolean unnamed = FALSE;
            a_boolean local = FALSE;
            type_has_unnamed_or_local_type(arg->variant.type, &unnamed, &local);
            if (local) {
                error_at(msg_local_type_arg, position);
                arg->variant.type = get_error_type();
            } else if (unnamed) {
                error_at(msg_unnamed_type_arg, position);
                arg->variant.type = get_error_type();
            }
        } else if (arg->kind == tak_nontype &&
                   constant_references_nonexternal_entity(arg->variant.constant)) {
            error_at(msg_nonexternal_arg, position);
            arg->variant.constant = alloc_constant(ck_error);
        }
    }
}

} // namespace

a_symbol* specialize_function_template_with_args(a_symbol* template_symbol, a_template_arg** args,
                                                 a_boolean explicit_args,
                                                 a_source_position* position) {
    if (template_symbol->kind == sk_projection)
        template_symbol = fundamental_symbol(template_symbol);
    if (template_symbol->kind != sk_function_template)
        internal_error("specialize_function_template_with_args: bad template kind");
    template_symbol_supplement* info = template_symbol->variant.template_info;
    info->referenced = TRUE;
    a_template_arg* list = *args;
    *args = nullptr;
    check_specialization_args(list, position);
    // The most recently used specialization is found first.
    template_instance_info** link = &info->instance_list;
    for (; *link != nullptr; link = &(*link)->next) {
        template_instance_info* found = *link;
        a_routine* routine = found->instance->variant.routine.ptr;
        if (routine == nullptr || !equiv_template_arg_lists(routine->template_args, list, 0))
            continue;
        *link = found->next;
        found->next = info->instance_list;
        info->instance_list = found;
        free_template_arg_list(list);
        return found->instance;
    }
    a_symbol* symbol = declare_function_template_specialization(template_symbol, list, position);
    a_routine* routine = symbol->variant.routine.ptr;
    if (explicit_args || (list != nullptr && (list->flags & taf_explicit)))
        routine->flags7 |= rf7_explicit_template_args;
    return symbol;
}

a_type* function_template_for_routine_entry(a_symbol* template_symbol, a_template_arg* args,
                                            a_template_arg** converted) {
    template_symbol_supplement* info = function_template_info(template_symbol);
    *converted = nullptr;
    // Arguments read for a set of several templates are not checked yet.
    a_template_arg* list = convert_template_args_for_params(info->param_list, args, nullptr);
    if (list == nullptr && args != nullptr)
        return nullptr;
    a_type* type = template_args_complete(list, info->param_list)
                       ? specialize_function_template(template_symbol, list, nullptr, nullptr)
                       : nullptr;
    if (type == nullptr) {
        free_template_arg_list(list);
        return nullptr;
    }
    *converted = list;
    return type;
}

a_type* deduce_and_specialize_function_template(a_template_arg* args, a_symbol* template_symbol,
                                                template_param_list* params) {
    template_symbol_supplement* info = function_template_info(template_symbol);
    if (params == nullptr)
        params = info->param_list;
    if (!template_args_match_params(args, template_symbol, params))
        return nullptr;
    return specialize_function_template(template_symbol, args, nullptr, params);
}

a_boolean routine_is_function_template_instance(const a_routine* routine) {
    return routine != nullptr && (routine->flags7 & rf7_template_instance) != 0;
}

a_boolean specialization_is_independent(a_symbol* symbol) {
    if (symbol->kind != sk_routine && symbol->kind != sk_member_function)
        return FALSE;
    a_routine* routine = symbol->variant.routine.ptr;
    return routine_is_function_template_instance(routine) &&
           !template_arg_list_is_dependent(routine->template_args);
}

a_symbol* function_template_of_instance(const a_routine* routine) {
    if (!routine_is_function_template_instance(routine) ||
        routine->source_corresp.symbol == nullptr)
        return nullptr;
    template_symbol_supplement* record =
        template_supplement_of_member(routine->source_corresp.symbol);
    return record != nullptr ? record->prototype : nullptr;
}

// ---------------------------------------------------------------------------
// Definitions

namespace {

// Reads a member template's declaration again from the tokens put into
// the input and, when it is right and its body follows, the body into the
// routine: marked defined as a specialization's, or only as holding the
// body as the template's own routine.
void rescan_definition_into(a_routine* routine, a_type* member_class, a_boolean specialization) {
    identifier_locator locator;
    decl_parse_state parse_state;
    a_storage_class storage_class = sc_unspecified;
    a_boolean is_inline = FALSE;
    const int errors = front_end_error_count;
    a_type* type = rescan_template_declaration(&locator, &parse_state, &storage_class, &is_inline,
                                               member_class);
    // A constructor's body may start with its member initializers.
    const a_boolean body_starts =
        curr_token == tok_lbrace || curr_token == tok_try ||
        (curr_token == tok_colon && routine->special_kind == sfk_constructor);
    if (type != nullptr && front_end_error_count == errors && body_starts) {
        if (specialization)
            mark_routine_defined(routine);
        else
            routine->source_corresp.flags3 |= scf3_defined;
        scan_function_body(routine, &parse_state, sfb_no_explicit_return);
    }
    free_decl_parse_state_list(parse_state.param_list);
}

} // namespace

void instantiate_function_template_definition(template_instance_info* info) {
    a_symbol* symbol = info->instance;
    a_routine* routine = symbol->variant.routine.ptr;
    if (info->instance_entry == nullptr) {
        info->instance_entry = alloc_template_instance_entry();
        info->instance_entry->instance_info = info;
    }
    info->instance_entry->flags |= tief_done;
    if (routine == nullptr || (routine->source_corresp.flags3 & scf3_defined))
        return;
    a_symbol* templ = info->templ;
    template_symbol_supplement* record = templ->variant.template_info;
    if (!record->defined || record->definition_check_failed || (info->flags & tiif_invalid))
        return;
    // Definitions are made one after the other: the depth of one is the
    // number of definitions of the same template that led to its use.
    int depth = 0;
    for (template_instance_info* by = info->needed_by; by != nullptr; by = by->needed_by) {
        if (by->templ == templ)
            ++depth;
    }
    if (depth >= max_template_instantiation_depth ||
        record->active_instantiations >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, &info->needed_at, symbol);
        return;
    }
    a_source_position saved_position = curr_token_pos;
    ++record->active_instantiations;
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    routine->source_corresp.position = record->definition_position;
    a_type* member_class = (templ->flags & sf_parent_is_class) ? templ->parent.class_type : nullptr;
    // A member template of a class template defined outside the class
    // names the class's arguments too.
    a_template_arg* args = routine->template_args;
    a_template_arg* combined = nullptr;
    if (record->definition_binds_class_args && member_class != nullptr) {
        // A member class template's instance: its enclosing instance's
        // arguments come first.
        a_type* outer = record->definition_binds_outer_class_args &&
                                (member_class->source_corresp.flags2 & scf2_class_member)
                            ? member_class->source_corresp.parent.class_type
                            : nullptr;
        // A plain member class has no arguments of its own: the class
        // template instance that encloses it gives them.
        const a_boolean plain = template_symbol_for_class_instance(member_class) == nullptr;
        while (plain && outer != nullptr && template_symbol_for_class_instance(outer) == nullptr)
            outer = (outer->source_corresp.flags2 & scf2_class_member)
                        ? outer->source_corresp.parent.class_type
                        : nullptr;
        combined = copy_template_arg_list(outer != nullptr ? template_args_of_class(outer)
                                                           : nullptr);
        // A member class template of a member class template: every
        // enclosing instance's arguments, outermost first.
        for (a_type* more = outer;
             more != nullptr && (more->source_corresp.flags2 & scf2_class_member);) {
            more = more->source_corresp.parent.class_type;
            a_template_arg* args_of_more =
                more != nullptr ? copy_template_arg_list(template_args_of_class(more)) : nullptr;
            a_template_arg** end = &args_of_more;
            while (*end != nullptr)
                end = &(*end)->next;
            *end = combined;
            combined = args_of_more;
        }
        a_template_arg** tail = &combined;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        if (!plain)
            *tail = copy_template_arg_list(template_args_of_class(member_class));
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = copy_template_arg_list(routine->template_args);
        args = combined;
    }
    // A friend defined in a class template instance sees the instance's
    // arguments.
    a_type* context_class =
        member_class != nullptr ? member_class : record->friend_definition_class;
    push_template_instantiation_scope(record->cache_param_list, context_class, nullptr, symbol,
                                      templ, args, FALSE,
                                      context_class != nullptr ? pso_member_template_class : 0);
    insert_cached_tokens_into_stream(&record->definition_cache);
    rescan_definition_into(routine, record->defined_outside_class ? nullptr : member_class, TRUE);
    pop_template_instantiation_scope();
    end_replay(saved_position);
    free_template_arg_list(combined);
    --record->active_instantiations;
}

namespace {

// A member function template of an ordinary class, read once as its
// specializations are, in the class, with its parameters standing for
// themselves (the dependent mode). Called once the class is complete.
void check_member_template_definition(a_symbol* templ, a_routine* routine) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_type* member_class = (templ->flags & sf_parent_is_class) ? templ->parent.class_type : nullptr;
    if (member_class == nullptr || (member_class->flags & tf_incomplete) ||
        instantiation_scope_depth >= 0 || info->definition_check_failed ||
        info->definition_binds_class_args || info->friend_definition_class != nullptr ||
        !class_outside_templates(member_class))
        return;
    a_source_position saved_position = curr_token_pos;
    a_template_arg* own_args = template_arg_list_for_params(info->cache_param_list);
    push_template_instantiation_scope(info->cache_param_list, member_class, nullptr, nullptr, templ,
                                      own_args, FALSE, 0x02 | pso_member_template_class);
    insert_cached_tokens_into_stream(&info->definition_cache);
    const int errors = front_end_error_count;
    // The template's own routine holds the checked body; it is never
    // generated.
    rescan_definition_into(routine, info->defined_outside_class ? nullptr : member_class, FALSE);
    // An error the definition shows without arguments is not reported
    // again by each specialization.
    if (front_end_error_count != errors)
        info->definition_check_failed = TRUE;
    pop_template_instantiation_scope();
    end_replay(saved_position);
    free_template_arg_list(own_args);
}

} // namespace

void check_function_template_definition(a_symbol* templ) {
    template_symbol_supplement* info = templ->variant.template_info;
    a_routine* routine = info->prototype_routine;
    if (routine == nullptr || !info->defined || info->definition_cache.head == nullptr ||
        (routine->source_corresp.flags3 & scf3_defined))
        return;
    const a_boolean member = (routine->source_corresp.flags2 & scf2_class_member) != 0;
    if (member && !info->defined_outside_class) {
        check_member_template_definition(templ, routine);
        return;
    }
    // A member defined outside its class is read where it stands, like the
    // definition of a namespace's template: its qualified name enters the
    // class.
    if (template_param_scope_depth < 0 ||
        (member && (instantiation_scope_depth >= 0 || info->definition_check_failed ||
                    info->definition_binds_class_args ||
                    !class_outside_templates(routine->source_corresp.parent.class_type))))
        return;
    // A definition qualified by another namespace is read in that
    // namespace, as its specializations are, with the parameters standing
    // for themselves.
    int declaring = template_param_scope_depth;
    while (declaring > 0 && scope_stack[declaring].kind == ssk_template_params)
        --declaring;
    const a_boolean elsewhere = !member && scope_stack[declaring].assoc_namespace !=
                                               routine->source_corresp.parent.namespace_entry;
    a_template_arg* own_args = nullptr;
    // The instantiation level hides the header's level.
    const int params_depth = template_param_scope_depth;
    if (elsewhere) {
        own_args = template_arg_list_for_params(info->cache_param_list);
        push_template_instantiation_scope(info->cache_param_list, nullptr, nullptr, nullptr, templ,
                                          own_args, FALSE, 0x02);
    }
    a_source_position saved_position = curr_token_pos;
    a_template_definition_mark mark;
    // In the dependent mode: access is checked in each specialization,
    // which knows the friends of the classes it uses.
    a_scope_stack_entry& params = scope_stack[params_depth];
    const uint8_t saved_mode = params.flags2;
    params.flags2 |= ssf2_prototype_instantiation;
    insert_cached_tokens_into_stream(&info->definition_cache);
    identifier_locator locator;
    decl_parse_state parse_state;
    a_storage_class storage_class = sc_unspecified;
    a_boolean is_inline = FALSE;
    const int errors = front_end_error_count;
    a_type* type =
        rescan_template_declaration(&locator, &parse_state, &storage_class, &is_inline, nullptr);
    if (type != nullptr && front_end_error_count == errors &&
        (curr_token == tok_lbrace || curr_token == tok_try ||
         (curr_token == tok_colon && routine->special_kind == sfk_constructor))) {
        // The prototype routine holds the checked body; it is never
        // generated.
        routine->source_corresp.flags3 |= scf3_defined;
        // A member's body is read in its class.
        scan_function_body(routine, &parse_state,
                           sfb_no_explicit_return | (member ? 0 : sfb_class_reactivated));
    }
    // An error the definition shows without arguments is not reported
    // again by each specialization.
    if (front_end_error_count != errors)
        info->definition_check_failed = TRUE;
    free_decl_parse_state_list(parse_state.param_list);
    end_replay(saved_position);
    scope_stack[params_depth].flags2 = saved_mode;
    if (elsewhere) {
        pop_template_instantiation_scope();
        free_template_arg_list(own_args);
    }
}

a_template_arg* scan_function_template_arg_list(a_symbol* template_symbol, a_boolean* error) {
    // The arguments not given are deduced.
    template_param_record* rest = nullptr;
    a_template_arg* head = scan_given_template_args(
        template_symbol, function_template_info(template_symbol)->param_list, &rest, error);
    if (*error) {
        free_template_arg_list(head);
        return nullptr;
    }
    return head;
}

a_boolean holds_several_function_templates(a_symbol* symbol) {
    a_symbol* set = fundamental_symbol(symbol);
    if (set->kind != sk_overloaded_function)
        return FALSE;
    int count = 0;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next)
        count += fundamental_symbol(m)->kind == sk_function_template;
    return count > 1;
}

a_boolean overload_set_has_matching_template(a_symbol* symbol, a_type* routine_type,
                                             a_template_arg* explicit_args) {
    a_symbol* set = fundamental_symbol(symbol);
    const a_boolean overloads = set->kind == sk_overloaded_function;
    for (a_symbol* m = overloads ? set->variant.overloaded_function.first : set; m != nullptr;
         m = overloads ? m->next : nullptr) {
        a_symbol* templ = fundamental_symbol(m);
        if (templ->kind == sk_function_template &&
            has_matching_template_function(templ, routine_type, explicit_args, TRUE))
            return TRUE;
    }
    return FALSE;
}

namespace {

// The function templates of the symbol (or set) that can make the routine
// type, the less specialized left out.
std::vector<a_symbol*> most_specialized_matches(a_symbol* set, a_type* routine_type,
                                                a_template_arg* explicit_args,
                                                a_boolean* any_template) {
    const a_boolean overloads = set->kind == sk_overloaded_function;
    std::vector<a_symbol*> matches;
    for (a_symbol* m = overloads ? set->variant.overloaded_function.first : set; m != nullptr;
         m = overloads ? m->next : nullptr) {
        a_symbol* templ = fundamental_symbol(m);
        if (templ->kind != sk_function_template)
            continue;
        *any_template = TRUE;
        if (has_matching_template_function(templ, routine_type, explicit_args, TRUE))
            matches.push_back(templ);
    }
    for (size_t i = 0; i < matches.size();) {
        a_boolean beaten = FALSE;
        for (size_t j = 0; j < matches.size() && !beaten; ++j)
            beaten = j != i && function_template_is_more_specialized(matches[j], matches[i]) > 0;
        if (beaten)
            matches.erase(matches.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return matches;
}

} // namespace

a_symbol* find_guided_specialization(a_symbol* symbol, a_type* routine_type,
                                     a_source_position* position) {
    a_symbol* set = fundamental_symbol(symbol);
    a_boolean any_template = FALSE;
    std::vector<a_symbol*> matches =
        most_specialized_matches(set, routine_type, nullptr, &any_template);
    if (matches.size() > 1) {
        error_at_sym_type(msg_ambiguous_guiding_declaration, position, matches.front(),
                          routine_type);
        return nullptr;
    }
    if (matches.empty())
        return nullptr;
    return matching_template_function(matches.front(), routine_type, nullptr, FALSE, TRUE, FALSE,
                                      nullptr);
}

a_symbol* find_specialized_function_template(a_symbol* symbol, a_type* routine_type,
                                             a_template_arg* explicit_args, a_boolean template_id,
                                             a_boolean, int severity, a_source_position* position) {
    a_symbol* set = fundamental_symbol(symbol);
    const a_boolean overloads = set->kind == sk_overloaded_function;
    if (routine_is_function_template_instance(
            (set->kind == sk_routine || set->kind == sk_member_function) ? set->variant.routine.ptr
                                                                         : nullptr)) {
        // A template-id that names one specialization already.
        if (!template_id)
            return set;
        set = fundamental_symbol(function_template_of_instance(set->variant.routine.ptr));
    }
    a_boolean any_template = FALSE;
    std::vector<a_symbol*> matches =
        most_specialized_matches(set, routine_type, explicit_args, &any_template);
    if (matches.size() > 1) {
        diag_at_sym(severity, msg_several_instances_match, position, set);
        return nullptr;
    }
    if (matches.empty()) {
        if (any_template || overloads)
            diag_at_sym(severity, msg_no_matching_instance, position, set);
        else
            diag_at_sym(severity, msg_incompatible_declaration, position, set);
        return nullptr;
    }
    return matching_template_function(matches.front(), routine_type, explicit_args,
                                      explicit_args != nullptr, TRUE, FALSE, nullptr);
}

void mark_routine_as_template_instance(a_routine* routine) {
    routine->flags7 |= rf7_template_instance;
}

a_symbol* conversion_template_named_by_type(a_type* class_type, a_type* type) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr || type == nullptr)
        return nullptr;
    std::vector<a_symbol*> found;
    for (a_symbol* member = supplement->member_list; member != nullptr;
         member = member->next_in_scope) {
        a_symbol* set = fundamental_symbol(member);
        const a_boolean is_set = set->kind == sk_overloaded_function;
        for (a_symbol* m = is_set ? set->variant.overloaded_function.first : member; m != nullptr;
             m = is_set ? m->next : nullptr) {
            a_symbol* f = fundamental_symbol(m);
            if (f->kind != sk_function_template || f->variant.template_info == nullptr)
                continue;
            a_routine* prototype = f->variant.template_info->prototype_routine;
            if (prototype == nullptr || prototype->special_kind != sfk_conversion)
                continue;
            if (deduce_template_args_for_conversion(
                    type, skip_typerefs(prototype->type)->variant.routine.return_type,
                    f->variant.template_info->param_list))
                found.push_back(m);
        }
    }
    for (a_symbol* candidate : found) {
        a_boolean best = TRUE;
        for (a_symbol* other : found)
            best = best && (other == candidate ||
                            function_template_is_more_specialized(candidate, other) == 1);
        if (best)
            return candidate;
    }
    return nullptr;
}

a_symbol* specialize_conversion_template(a_symbol* templ, a_type* type,
                                         a_source_position* position) {
    a_symbol* f = fundamental_symbol(templ);
    template_symbol_supplement* info = f->variant.template_info;
    a_template_arg* args = nullptr;
    if (!deduce_template_args_from_types(
            type, skip_typerefs(info->prototype_routine->type)->variant.routine.return_type, &args,
            info->param_list, 0)) {
        free_template_arg_list(args);
        return nullptr;
    }
    return specialize_function_template_with_args(templ, &args, FALSE, position);
}
