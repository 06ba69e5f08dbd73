// Qualified and generalized identifiers: the C++ names spelled with several
// tokens, read and coalesced into one identifier token.
#include "parser/qor/lexical_names.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <vector>

const unsigned name_kind_lookup_options[12] = {0x0,   0x2,   0x4,    0x8,     0x808,   0x200,
                                               0x400, 0x800, 0x2020, 0x10000, 0x10400, 0x400000};

namespace {

constexpr int opname_new = 1;
constexpr int opname_delete = 2;
constexpr int opname_new_array = 3;
constexpr int opname_delete_array = 4;
constexpr int opname_call = 41;
constexpr int opname_subscript = 42;
constexpr int message_greater_expected = 439;
constexpr int msg_expected_constant = 28;
constexpr int msg_template_keyword_outside = 1139;
constexpr int msg_template_keyword_not_followed = 1206;

// Makes the current token the identifier of the locator at start: the token
// that ended the sequence becomes the next one.
void make_coalesced_token(const identifier_locator& locator, a_source_position start, uint32_t tsn,
                          a_source_position diag_position) {
    push_back_curr_token();
    curr_token = tok_identifier;
    curr_identifier_locator = locator;
    curr_identifier_locator.state_flags |= ilsf_coalesced;
    curr_token_pos = start;
    curr_token_tsn = tsn;
    curr_diag_pos = diag_position;
}

a_boolean designates_class(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_class_or_struct || f->kind == sk_union)
        return TRUE;
    if (f->kind == sk_type && f->variant.type.ptr != nullptr)
        return is_class_type(f->variant.type.ptr);
    return FALSE;
}

// At "operator": an operator-function or conversion-function name. The
// locator becomes the name's; the tokens of the name are consumed.
void scan_operator_function_name(identifier_locator* locator, a_source_position start) {
    get_token();
    if (token_starts_type_specifier(FALSE)) {
        if (scan_conversion_type_name(&start, FALSE, nullptr, nullptr)) {
            *locator = curr_identifier_locator;
            get_token();
            return;
        }
    }
    a_token_kind token = curr_token;
    int kind = opname_kind_for_token[token];
    int memory = vyr_default_pointer_memory_attribute();
    if (token == tok_lparen) {
        get_token();
        if (curr_token != tok_rparen) {
            error_at(297, &start);
            *locator = null_locator;
            locator->position = start;
            locator->state_flags |= ilsf_erroneous;
            return;
        }
        kind = opname_call;
    } else if (token == tok_lbracket) {
        get_token();
        if (curr_token != tok_rbracket) {
            error_at(297, &start);
            *locator = null_locator;
            locator->position = start;
            locator->state_flags |= ilsf_erroneous;
            return;
        }
        kind = opname_subscript;
    } else if (kind == 0 || token == tok_question) {
        error_at(297, &curr_token_pos);
        *locator = null_locator;
        locator->position = start;
        locator->state_flags |= ilsf_erroneous;
        return;
    }
    if (kind == opname_new || kind == opname_delete) {
        if (peek_next_token() == tok_lbracket) {
            get_token();
            if (peek_next_token() == tok_rbracket) {
                get_token();
                if (!array_new_delete_enabled)
                    error_at(828, &start);
                kind = kind == opname_new ? opname_new_array : opname_delete_array;
            }
        }
        if (peek_next_token() == tok_vyr_memory_attribute) {
            get_token();
            memory = int(vendor_keyword_number(&curr_identifier_locator, curr_token));
            // The memory must have a heap.
            int heap = heap_memory_of(memory);
            if (heap < 0 || !vyr_dynamic_memory_allowed(heap)) {
                const char* name = vyr_memory_attribute_name(memory);
                error_at_str(pa_message(69), &curr_token_pos, name != nullptr ? name : "");
            }
        }
    }
    make_operator_name_locator(kind, memory, locator, start);
    get_token();
}

// At "<" after the name of a class template: the instance its argument
// list names, or null after a reported error.
a_symbol* scan_class_template_instance(a_symbol* templ) {
    a_boolean error = FALSE;
    a_template_arg* args = scan_template_argument_list(templ, &error);
    return error ? nullptr : find_or_create_class_template_instance(templ, &args);
}

// What a wrong template-id names: the error type, so that nothing more is
// said about it.
a_symbol* make_error_type_symbol(a_source_position position) {
    a_symbol* symbol = make_nameless_symbol(sk_type, position);
    symbol->variant.type.ptr = get_error_type();
    return symbol;
}

// The type template parameter a symbol names, or null.
a_type* named_template_param_type(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind != sk_type || f->variant.type.ptr == nullptr)
        return nullptr;
    a_type* type = f_skip_typerefs(f->variant.type.ptr);
    return type->kind == tk_template_param ? type : nullptr;
}

// A name in dependent template arguments that are skipped: a local
// variable of the name counts as used, as each instance uses it.
void note_name_in_skipped_args() {
    symbol_header* header = curr_identifier_locator.header;
    for (a_symbol* s = header != nullptr ? header->active : nullptr; s != nullptr; s = s->next) {
        a_variable* variable = s->kind == sk_variable ? s->variant.variable.ptr : nullptr;
        if (variable == nullptr || !(variable->flags2 & vf2_local))
            continue;
        s->flags |= sf_referenced;
        s->variant.variable.flags |= svf_set | svf_used;
        variable->source_corresp.flags3 |= scf3_referenced;
    }
}

} // namespace

a_boolean class_has_placeholder_members(a_type* class_type) {
    if (class_type == nullptr)
        return FALSE;
    a_type* klass = skip_typerefs(class_type);
    return is_class_kind_type(klass) &&
           (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent) != 0 &&
           !(klass->byte_1 & ctb_template_prototype);
}

a_boolean skip_dependent_template_args() {
    // Angle brackets count outside parentheses and brackets only.
    int angles = 0;
    std::vector<a_token_kind> groups;
    for (;;) {
        switch (curr_token) {
        case tok_lt:
            if (groups.empty())
                ++angles;
            break;
        case tok_gt:
            if (groups.empty())
                --angles;
            break;
        case tok_shift_right:
            if (groups.empty())
                angles -= 2;
            break;
        case tok_lparen:
        case tok_lbracket:
            groups.push_back(curr_token);
            break;
        case tok_rparen:
        case tok_rbracket:
            if (!groups.empty())
                groups.pop_back();
            break;
        case tok_semicolon:
        case tok_lbrace:
        case tok_rbrace:
        case tok_end_of_source:
            syntax_error(message_greater_expected);
            return FALSE;
        case tok_identifier:
            note_name_in_skipped_args();
            break;
        default:
            break;
        }
        if (angles < 0) {
            // The ">" of ">>" that closes an enclosing list stays.
            curr_token = tok_gt;
            return TRUE;
        }
        get_token();
        if (angles == 0)
            return TRUE;
    }
}

namespace {

// The class a qualifier symbol designates (typedefs skipped), or null.
a_type* qualifier_class(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_class_or_struct || f->kind == sk_union)
        return f->variant.class_struct_union.type;
    if (f->kind == sk_type && f->variant.type.ptr != nullptr && is_class_type(f->variant.type.ptr))
        return skip_typerefs(f->variant.type.ptr);
    return nullptr;
}

// TRUE for a function template or an overload set that holds one.
a_boolean names_function_template(a_symbol* symbol) {
    a_symbol* set = fundamental_symbol(symbol);
    return set->kind == sk_function_template ||
           (set->kind == sk_overloaded_function && overload_set_has_function_template(set));
}

// The template whose parameters explicit arguments are read against; none
// for a set of several.
a_symbol* template_for_explicit_args(a_symbol* symbol) {
    a_symbol* set = fundamental_symbol(symbol);
    if (set->kind == sk_function_template)
        return set;
    a_symbol* templ = nullptr;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
        if (fundamental_symbol(m)->kind != sk_function_template)
            continue;
        if (templ != nullptr)
            return nullptr; // several: the arguments are read without parameters
        templ = fundamental_symbol(m);
    }
    return templ;
}

// With "<" current after the name of a function template or an overload
// set holding one: its explicit template arguments, kept in the locator,
// which is marked as carrying them. FALSE after an error, the locator
// unchanged.
a_boolean scan_function_template_args(a_symbol* symbol, identifier_locator* locator) {
    a_symbol* templ = template_for_explicit_args(symbol);
    a_boolean error = FALSE;
    a_template_arg* args = nullptr;
    if (templ != nullptr) {
        args = scan_function_template_arg_list(templ, &error);
    } else {
        args = scan_template_args_without_parameters(TRUE);
        error = args == nullptr;
    }
    if (error)
        return FALSE;
    locator->state_flags |= ilsf_template_args;
    locator->lookup_word = args;
    return TRUE;
}

// The nested-name-specifiers from a class or namespace symbol that the
// current identifier names and "::" follows, up to the last name: the
// locator gets that name with its qualifier and the symbol found in it.
// FALSE when the sequence is erroneous (the locator says so), or when "*"
// follows a class qualifier's "::": then *ptr_to_member is set and the
// current token is the "ptr to member" token with that class as qualifier.
a_boolean scan_nested_name_specifiers(a_symbol* qualifier, unsigned options,
                                      identifier_locator* locator, a_boolean* ptr_to_member) {
    const a_boolean quiet = (options & fgo_quiet) != 0;
    a_source_position start = curr_token_pos;
    for (;;) {
        a_type* class_type = qualifier_class(qualifier);
        // "T::" in a template definition: the parameter's proxy class.
        if (class_type == nullptr && named_template_param_type(qualifier) != nullptr)
            class_type = proxy_class_for_template_param(named_template_param_type(qualifier));
        a_namespace* ns = nullptr;
        if (class_type == nullptr)
            ns =
                f_skip_namespace_aliases(fundamental_symbol(qualifier)->variant.namespace_info.ptr);
        record_symbol_reference(0x1, fundamental_symbol(qualifier), curr_token_pos, FALSE);
        a_source_position qualifier_position = curr_token_pos;
        get_token(); // the name
        get_token(); // "::"
        // "template" before a member template's name.
        a_boolean template_keyword = FALSE;
        if (curr_token == tok_template) {
            if (!quiet && !in_template_definition_context())
                warning_at(msg_template_keyword_outside, &curr_token_pos);
            get_token();
            template_keyword = TRUE;
            if (curr_token != tok_identifier && !quiet)
                diag_at(strict_mode ? strict_mode_severity : es_warning,
                        msg_template_keyword_not_followed, &curr_token_pos);
        }
        auto erroneous = [&](symbol_header* header) {
            *locator = null_locator;
            locator->position = start;
            locator->header = header;
            locator->state_flags |= ilsf_erroneous;
            locator->name_flags |= ilnf_qualified;
            if (class_type != nullptr) {
                locator->qualifier.class_type = class_type;
                locator->state_flags |= ilsf_qualifier_is_class;
            } else {
                locator->qualifier.namespace_entry = ns;
            }
        };
        // "A::*" may name a member pointer of a class not yet complete.
        if (curr_token == tok_star && class_type != nullptr) {
            *locator = null_locator;
            locator->position = start;
            locator->name_flags |= ilnf_qualified;
            locator->qualifier.class_type = class_type;
            locator->state_flags |= ilsf_qualifier_is_class;
            *ptr_to_member = TRUE;
            return FALSE;
        }
        if (class_type != nullptr)
            instantiate_template_class_if_needed(class_type);
        // A class names its own members while it is being defined.
        if (class_type != nullptr && (class_type->flags & tf_incomplete) &&
            !definition_is_open(class_type)) {
            if (!quiet)
                error_at(70, &qualifier_position);
            erroneous(nullptr);
            return FALSE;
        }
        a_boolean operator_name = curr_token == tok_operator;
        if (operator_name) {
            scan_operator_function_name(locator, curr_token_pos);
        } else if (curr_token == tok_identifier) {
            *locator = curr_identifier_locator;
        } else if (curr_token == tok_tilde && class_type != nullptr) {
            // "X::~X": the destructor of the qualifier class.
            get_token();
            get_destructor_name(class_type, FALSE, qualifier);
            if (curr_token != tok_identifier) {
                erroneous(nullptr);
                return FALSE;
            }
            *locator = curr_identifier_locator;
            identifier_locator lookup = *locator;
            lookup.symbol = nullptr;
            a_symbol* found = lookup_member_in_class(&lookup, class_type, 0, nullptr, nullptr);
            locator->position = start;
            locator->symbol = found != nullptr && lookup.symbol != nullptr ? lookup.symbol : found;
            locator->name_flags |= ilnf_qualified;
            locator->qualifier.class_type = class_type;
            locator->state_flags |= ilsf_qualifier_is_class;
            get_token();
            return TRUE;
        } else {
            if (!quiet)
                error_at(curr_token == tok_tilde ? 476 : 40, &curr_token_pos);
            erroneous(nullptr);
            return FALSE;
        }
        a_boolean more = FALSE;
        a_token_kind second = tok_error;
        if (!operator_name && curr_token == tok_identifier &&
            peek_next_token_and_value(tok_colon_colon, &second) == tok_colon_colon)
            more = TRUE;
        identifier_locator lookup = *locator;
        lookup.symbol = nullptr;
        unsigned lookup_options = more ? lo_qualifier_names : 0;
        a_symbol* found =
            class_type != nullptr
                ? lookup_member_in_class(&lookup, class_type, lookup_options, nullptr, nullptr)
                : lookup_in_namespace(&lookup, ns, lookup_options);
        // A member template named with its arguments: the instance, itself
        // a qualifier when "::" follows.
        a_boolean template_id = FALSE;
        if (!more && !operator_name && friend_template_declarator_headers != nullptr &&
            class_has_placeholder_members(class_type) && curr_token == tok_identifier &&
            peek_next_token() == tok_lt) {
            // "Outer<A>::In<B>" of a friend template: the template's own
            // member class template, read below as a class template's.
            if (a_symbol* own = member_class_template_of_own_class(
                    class_type, locator->header, start, friend_template_declarator_headers))
                found = own;
        }
        if (!more && !operator_name && template_keyword &&
            class_has_placeholder_members(class_type) && curr_token == tok_identifier &&
            peek_next_token() == tok_lt &&
            !(found != nullptr && fundamental_symbol(found)->kind == sk_class_template)) {
            // A member template of a dependent class: each instance names its
            // own; here the placeholder member stands for the template-id.
            get_token(); // "<" is current
            if (!skip_dependent_template_args()) {
                erroneous(locator->header);
                return FALSE;
            }
            if (curr_token == tok_colon_colon) {
                // A dependent type, itself a qualifier: the loop reads the
                // qualifier's name and "::" again.
                push_back_curr_token();
                curr_token = tok_identifier;
                qualifier =
                    make_dependent_member_for_options(class_type, &lookup, lo_qualifier_names);
                continue;
            }
            lookup.symbol = found;
            locator->state_flags |= ilsf_template_args;
            template_id = TRUE;
        }
        if (!more && !operator_name && found != nullptr &&
            fundamental_symbol(found)->kind == sk_class_template && curr_token == tok_identifier &&
            peek_next_token() == tok_lt) {
            a_symbol* templ = fundamental_symbol(found);
            get_token(); // "<" is current
            a_symbol* instance = scan_class_template_instance(templ);
            if (instance == nullptr) {
                instance = make_error_type_symbol(locator->position);
            } else if (curr_token == tok_colon_colon) {
                // The loop reads the qualifier's name and "::" again.
                push_back_curr_token();
                curr_token = tok_identifier;
                qualifier = instance;
                continue;
            }
            found = instance;
            lookup.symbol = instance;
            locator->state_flags |= ilsf_template_args;
            template_id = TRUE;
        } else if (!more && !operator_name && found != nullptr && curr_token == tok_identifier &&
                   peek_next_token() == tok_lt && names_function_template(found)) {
            get_token(); // "<" is current
            if (!scan_function_template_args(found, locator)) {
                erroneous(locator->header);
                return FALSE;
            }
            template_id = TRUE;
        }
        if (more) {
            // A dependent member type qualifies through its proxy class.
            if (found == nullptr || !(qualifier_class(found) != nullptr ||
                                      fundamental_symbol(found)->kind == sk_namespace ||
                                      named_template_param_type(found) != nullptr)) {
                if (!quiet)
                    error_at(second == tok_tilde ? 476 : 276, &curr_token_pos);
                symbol_header* header = locator->header;
                get_token();
                get_token();
                if (curr_token == tok_identifier) {
                    header = curr_identifier_locator.header;
                    get_token();
                }
                erroneous(header);
                return FALSE;
            }
            qualifier = found;
            continue;
        }
        locator->position = start;
        locator->symbol = found != nullptr ? lookup.symbol : nullptr;
        if (locator->symbol == nullptr)
            locator->symbol = found;
        locator->name_flags |= ilnf_qualified;
        if (class_type != nullptr) {
            locator->qualifier.class_type = class_type;
            locator->state_flags |= ilsf_qualifier_is_class;
        } else {
            locator->qualifier.namespace_entry = ns;
            locator->state_flags &= uint8_t(~ilsf_qualifier_is_class);
        }
        if (!operator_name && !template_id)
            get_token();
        return TRUE;
    }
}

// With the name of a qualifier current and "::" after it: the rest of the
// qualified name, coalesced into one token. FALSE when it ended in "X::*":
// the current token is then the "ptr to member" token.
a_boolean coalesce_names_in_qualifier(a_symbol* qualifier, unsigned options,
                                      identifier_locator& locator, a_source_position start,
                                      uint32_t start_tsn, a_source_position diag_position,
                                      a_boolean global) {
    a_boolean ptr_to_member = FALSE;
    if (!scan_nested_name_specifiers(qualifier, options, &locator, &ptr_to_member)) {
        if (ptr_to_member) {
            // The "*" becomes the token that stands for the whole "X::*".
            curr_token = tok_ptr_to_member;
            curr_identifier_locator = locator;
            curr_identifier_locator.position = start;
            curr_token_pos = start;
            curr_token_tsn = start_tsn;
            curr_diag_pos = diag_position;
            return FALSE;
        }
        make_coalesced_token(locator, start, start_tsn, diag_position);
        return TRUE;
    }
    if (global)
        locator.name_flags |= ilnf_global_qualifier;
    make_coalesced_token(locator, start, start_tsn, diag_position);
    check_qualified_name_options(&start, options);
    return TRUE;
}

// At the name of a class template followed by "<": the template-id
// becomes one identifier token naming the instance; a "::" after it
// continues the qualified name in the instance.
a_boolean scan_class_template_id(a_symbol* templ, unsigned options, a_source_position start,
                                 uint32_t start_tsn, a_source_position diag_position,
                                 a_boolean global) {
    identifier_locator locator = curr_identifier_locator;
    record_symbol_reference(0x1, templ, curr_token_pos, FALSE);
    get_token(); // the name; "<" is current
    a_symbol* instance = scan_class_template_instance(templ);
    locator.position = start;
    locator.symbol = instance != nullptr ? instance : make_error_type_symbol(start);
    locator.state_flags |= ilsf_template_args;
    if (global)
        locator.name_flags |= ilnf_qualified | ilnf_global_qualifier;
    // A "::" after it continues the name in the instance.
    const a_boolean qualifier = instance != nullptr && curr_token == tok_colon_colon;
    make_coalesced_token(locator, start, start_tsn, diag_position);
    if (qualifier)
        return coalesce_names_in_qualifier(instance, options, locator, start, start_tsn,
                                           diag_position, global);
    return TRUE;
}

// A function template (or an overload set holding one) named with explicit
// template arguments: the locator keeps them. The arguments are read
// against the parameters of the set's only template.
a_boolean scan_function_template_id(a_symbol* symbol, a_source_position start, uint32_t start_tsn,
                                    a_source_position diag_position, a_boolean global) {
    identifier_locator locator = curr_identifier_locator;
    locator.symbol = symbol;
    get_token(); // the name; "<" is current
    if (!scan_function_template_args(symbol, &locator)) {
        locator.symbol = nullptr;
        locator.state_flags |= ilsf_erroneous;
    }
    locator.position = start;
    if (global)
        locator.name_flags |= ilnf_qualified | ilnf_global_qualifier;
    make_coalesced_token(locator, start, start_tsn, diag_position);
    return TRUE;
}

// After a qualifier that names nothing usable: skips it and its "::" and
// the identifier after them, and leaves one erroneous qualified name.
void coalesce_erroneous_qualified_name(identifier_locator& locator, a_source_position start,
                                       uint32_t start_tsn, a_source_position diag_position) {
    get_token();
    get_token();
    locator = null_locator;
    locator.position = start;
    locator.state_flags |= ilsf_erroneous;
    locator.name_flags |= ilnf_qualified;
    if (curr_token == tok_identifier) {
        locator.header = curr_identifier_locator.header;
        get_token();
    }
    make_coalesced_token(locator, start, start_tsn, diag_position);
}

// In a member access, a name that starts a qualified name is looked up in
// the scope and in the object's class: a name only one of them holds is
// that one; one entity, or two identical types, is the scope's; otherwise
// the scope's is used with warning Pz912.
a_symbol* choose_member_access_lookup(a_symbol* scope_result, a_type* object_type,
                                      a_source_position position) {
    identifier_locator lookup = curr_identifier_locator;
    lookup.symbol = nullptr;
    a_symbol* class_result =
        lookup_member_in_class(&lookup, object_type, lo_qualifier_names, nullptr, nullptr);
    if (class_result != nullptr && lookup.symbol != nullptr)
        class_result = lookup.symbol;
    if (class_result == nullptr)
        return scope_result;
    if (scope_result == nullptr)
        return class_result;
    // A template parameter named in a member access to a dependent object
    // ("q.T::~T()"): each instance's class answers for its own member.
    if (named_template_param_type(scope_result) != nullptr &&
        class_has_placeholder_members(object_type))
        return scope_result;
    a_symbol* a = fundamental_symbol(scope_result);
    a_symbol* b = fundamental_symbol(class_result);
    if (a == b)
        return scope_result;
    if (a->kind == sk_type && b->kind == sk_type && a->variant.type.ptr != nullptr &&
        b->variant.type.ptr != nullptr && identical_types(a->variant.type.ptr, b->variant.type.ptr))
        return scope_result;
    a_type* class_a = qualifier_class(a);
    a_type* class_b = qualifier_class(b);
    if (class_a != nullptr && class_a == class_b)
        return scope_result;
    warning_at_sym2(912, &position, scope_result, class_result);
    return scope_result;
}

} // namespace

a_boolean figis(unsigned options, a_type* object_type) {
    if (language_dialect != ld_cplusplus)
        return curr_token == tok_identifier;
    // The object of a member access being scanned: its class is searched too.
    if (object_type == nullptr && curr_scope_depth >= 0) {
        object_type = scope_stack[curr_scope_depth].member_access_object_type;
        scope_stack[curr_scope_depth].member_access_object_type = nullptr;
    }
    if (curr_token == tok_ptr_to_member)
        return FALSE;
    if (curr_token == tok_identifier && (curr_identifier_locator.state_flags & ilsf_coalesced))
        return TRUE;
    a_source_position start = curr_token_pos;
    uint32_t start_tsn = curr_token_tsn;
    a_source_position diag_position = curr_diag_pos;
    identifier_locator locator = null_locator;
    a_boolean global = FALSE;
    if (curr_token == tok_colon_colon) {
        a_token_kind next = peek_next_token();
        if (next != tok_new && next != tok_delete && next != tok_star) {
            if (options & fgo_template_keyword)
                error_at(40, &curr_token_pos);
            global = TRUE;
            get_token();
        }
    }
    if (curr_token == tok_operator) {
        scan_operator_function_name(&locator, curr_token_pos);
        // An operator function template named with its arguments
        // ("x.operator()<int>(...)"): the member of the object's class
        // comes before one of the scope.
        if (curr_token == tok_lt && !(locator.state_flags & ilsf_erroneous) &&
            locator.header != nullptr) {
            a_symbol* symbol = nullptr;
            if (!global && object_type != nullptr &&
                is_class_kind_type(skip_typerefs(object_type)) &&
                !(skip_typerefs(object_type)->flags & tf_incomplete)) {
                identifier_locator lookup = locator;
                lookup.symbol = nullptr;
                a_symbol* member = lookup_member_in_class(&lookup, skip_typerefs(object_type), 0,
                                                          nullptr, nullptr);
                if (member != nullptr && names_function_template(member))
                    symbol = lookup.symbol != nullptr ? lookup.symbol : member;
            }
            if (symbol == nullptr) {
                identifier_locator lookup = locator;
                a_symbol* found = lookup_identifier_with_options(&lookup, 0x8000);
                if (found != nullptr && names_function_template(found))
                    symbol = found;
            }
            if (symbol != nullptr) {
                if (scan_function_template_args(symbol, &locator)) {
                    locator.symbol = symbol;
                } else {
                    locator.symbol = nullptr;
                    locator.state_flags |= ilsf_erroneous;
                }
            }
        }
    } else if (curr_token == tok_tilde && (options & fgo_destructor_may_follow)) {
        // A destructor name outside a class qualifier is read by the
        // declarator.
        return FALSE;
    } else if (curr_token != tok_identifier) {
        if (!global)
            return FALSE;
        if (!(options & fgo_quiet))
            error_at(40, &curr_token_pos);
        locator = null_locator;
        locator.position = start;
        locator.state_flags |= ilsf_erroneous;
        locator.name_flags |= ilnf_qualified | ilnf_global_qualifier;
        make_coalesced_token(locator, start, start_tsn, diag_position);
        return TRUE;
    } else {
        locator = curr_identifier_locator;
        a_token_kind second = tok_error;
        a_token_kind next = peek_next_token_and_value(tok_colon_colon, &second);
        // In the cfront mode "." after a class name stands for "::".
        if (next == tok_dot && !global && cfront_mode && !(options & fgo_no_dot_qualifier)) {
            identifier_locator lookup = curr_identifier_locator;
            a_symbol* symbol = lookup_identifier_with_options(&lookup, 0x1);
            if (object_type != nullptr && is_class_kind_type(skip_typerefs(object_type)) &&
                !(skip_typerefs(object_type)->flags & tf_incomplete))
                symbol = choose_member_access_lookup(symbol, skip_typerefs(object_type), start);
            if (symbol != nullptr && designates_class(symbol)) {
                if (!(options & fgo_quiet))
                    warning_at(523, &curr_token_pos);
                return coalesce_names_in_qualifier(symbol, options, locator, start, start_tsn,
                                                   diag_position, global);
            }
        }
        if (!global && next != tok_colon_colon && next != tok_lt) {
            // A plain name: nothing to coalesce.
            curr_identifier_locator.state_flags |= ilsf_coalesced;
            return TRUE;
        }
        if (next == tok_colon_colon || next == tok_lt) {
            a_symbol* symbol = lookup_identifier_with_options(
                &curr_identifier_locator, next == tok_colon_colon ? 0x1 : 0x8000);
            if (next == tok_colon_colon && !global && object_type != nullptr &&
                is_class_kind_type(skip_typerefs(object_type)) &&
                !(skip_typerefs(object_type)->flags & tf_incomplete))
                symbol = choose_member_access_lookup(symbol, skip_typerefs(object_type), start);
            // Inside an instance its own name followed by "<" names the
            // template.
            if (symbol != nullptr && next == tok_lt && symbol->kind == sk_type &&
                symbol->variant.type.is_injected_class_name &&
                class_template_for_type_symbol(symbol) != nullptr)
                symbol = class_template_for_type_symbol(symbol);
            if (symbol != nullptr && symbol->kind == sk_class_template && next == tok_lt)
                return scan_class_template_id(symbol, options, start, start_tsn, diag_position,
                                              global);
            if (symbol != nullptr && symbol->kind == sk_class_template) {
                // The name of a class template without its arguments.
                if (!(options & fgo_quiet))
                    error_at_sym(441, &curr_token_pos, symbol);
                coalesce_erroneous_qualified_name(locator, start, start_tsn, diag_position);
                return TRUE;
            }
            // After "." or "->" a member template of the object's class
            // comes before a template of the scope.
            if (next == tok_lt && !global && object_type != nullptr &&
                is_class_kind_type(skip_typerefs(object_type)) &&
                !(skip_typerefs(object_type)->flags & tf_incomplete)) {
                identifier_locator lookup = curr_identifier_locator;
                lookup.symbol = nullptr;
                a_symbol* member = lookup_member_in_class(&lookup, skip_typerefs(object_type), 0,
                                                          nullptr, nullptr);
                if (member != nullptr && names_function_template(member))
                    symbol = lookup.symbol != nullptr ? lookup.symbol : member;
            }
            if (symbol != nullptr && next == tok_lt && names_function_template(symbol))
                return scan_function_template_id(symbol, start, start_tsn, diag_position, global);
            // Before "::~" the qualifier may be any type: looked up again
            // without the qualifier-name restriction.
            if (next == tok_colon_colon && second == tok_tilde && symbol == nullptr) {
                identifier_locator lookup = curr_identifier_locator;
                symbol = lookup_identifier_with_options(&lookup, 0);
            }
            if (next == tok_colon_colon && second == tok_tilde && symbol != nullptr &&
                !designates_class(symbol) && named_template_param_type(symbol) == nullptr &&
                (fundamental_symbol(symbol)->kind == sk_type ||
                 fundamental_symbol(symbol)->kind == sk_enum)) {
                // "I::~I" for a type that is no class ("i.I::~I()"): the
                // destructor name after "::" is read as a pseudo-destructor's.
                get_token();
                get_token();
                return FALSE;
            }
            if (next == tok_colon_colon) {
                // A type parameter qualifies through its proxy class: "T::*"
                // and the dependent members "T::name".
                a_boolean param_qualifier =
                    symbol != nullptr && named_template_param_type(symbol) != nullptr;
                if (symbol == nullptr || !(designates_class(symbol) ||
                                           symbol->kind == sk_namespace || param_qualifier)) {
                    if (!(options & fgo_quiet))
                        error_at(second == tok_tilde ? 476 : 276, &curr_token_pos);
                    coalesce_erroneous_qualified_name(locator, start, start_tsn, diag_position);
                    return TRUE;
                }
                return coalesce_names_in_qualifier(symbol, options, locator, start, start_tsn,
                                                   diag_position, global);
            }
        } else if (global) {
            // "::" name: looked up in the global scope.
            locator = curr_identifier_locator;
        }
        get_token();
    }
    if (global) {
        locator.name_flags |= ilnf_qualified | ilnf_global_qualifier;
        if (locator.symbol == nullptr && locator.header != nullptr) {
            for (a_symbol* s = locator.header->active; s != nullptr; s = s->next) {
                if (s->scope_number == scope_stack[0].number && s->kind != sk_keyword &&
                    s->kind != sk_macro) {
                    locator.symbol = s;
                    break;
                }
            }
        }
    }
    make_coalesced_token(locator, start, start_tsn, diag_position);
    check_qualified_name_options(&start, options);
    return TRUE;
}

a_boolean coalesce_generalized_identifier(unsigned options, int name_kind, a_boolean* error) {
    *error = FALSE;
    if (language_dialect != ld_cplusplus)
        return FALSE;
    // After "." or "->" a qualified destructor name may name the implicit
    // destructor of a class that declares none.
    const a_boolean member_access =
        curr_scope_depth >= 0 && scope_stack[curr_scope_depth].member_access_object_type != nullptr;
    if (!(curr_token == tok_identifier && (curr_identifier_locator.state_flags & ilsf_coalesced)))
        figis(options, nullptr);
    identifier_locator* locator = &curr_identifier_locator;
    if (!(locator->name_flags & ilnf_qualified))
        return FALSE;
    if (locator->symbol != nullptr)
        return TRUE;
    // An erroneous qualifier was reported: the name stands for an
    // undefined-name symbol.
    if (locator->state_flags & ilsf_erroneous) {
        *error = TRUE;
        declare_undefined_symbol_for_locator(locator);
        return TRUE;
    }
    // The name in its qualifier. A lookup made while coalescing may have
    // been dropped since (a tentative type-name test clears what is not a
    // type), so it is made here again.
    if (locator->header != nullptr) {
        unsigned lookup_options =
            name_kind >= 0 && name_kind < 12 ? name_kind_lookup_options[name_kind] : 0;
        if (locator->state_flags & ilsf_qualifier_is_class)
            lookup_member_in_class(locator, locator->qualifier.class_type, lookup_options, nullptr,
                                   nullptr);
        else
            lookup_in_namespace(locator, locator->qualifier.namespace_entry, lookup_options);
        if (locator->symbol != nullptr)
            return TRUE;
    }
    if (member_access && (locator->name_flags & ilnf_destructor) &&
        (locator->state_flags & ilsf_qualifier_is_class))
        return TRUE;
    if (!(options & fgo_quiet) && name_kind != 2)
        report_name_missing_from_qualifier(locator, name_kind, &curr_token_pos);
    *error = TRUE;
    declare_undefined_symbol_for_locator(locator);
    return TRUE;
}

void report_name_missing_from_qualifier(identifier_locator* locator, int name_kind,
                                        a_source_position* position) {
    if (locator->header == nullptr)
        return;
    const char* name = locator->header->text;
    if (locator->name_flags & ilnf_global_qualifier) {
        int number = name_kind == 1 ? 470 : (name_kind == 4 || name_kind == 7) ? 1019 : 282;
        error_at_str(number, position, name);
        return;
    }
    a_symbol* qualifier = (locator->state_flags & ilsf_qualifier_is_class)
                              ? locator->qualifier.class_type->source_corresp.symbol
                          : locator->qualifier.namespace_entry != nullptr
                              ? locator->qualifier.namespace_entry->source_corresp.symbol
                              : nullptr;
    int number = name_kind == 1 ? 471 : (name_kind == 4 || name_kind == 7) ? 1018 : 135;
    if (qualifier != nullptr)
        diag_at_str_sym(es_error, number, position, name, qualifier);
}

a_symbol* coalesce_and_lookup_generalized_identifier(unsigned options, int name_kind,
                                                     a_boolean* error) {
    *error = FALSE;
    if (language_dialect == ld_cplusplus &&
        coalesce_generalized_identifier(options, name_kind, error)) {
        if (*error)
            return nullptr;
        a_symbol* symbol = curr_identifier_locator.symbol;
        if (symbol == nullptr) {
            if (name_kind != 2)
                internal_error(
                    "coalesce_and_lookup_generalized_identifier: specific_symbol is NULL");
            return nullptr;
        }
        return fundamental_symbol(symbol);
    }
    if (curr_token != tok_identifier)
        internal_error("coalesce_and_lookup_generalized_identifier: not identifier");
    unsigned lookup_options =
        name_kind >= 0 && name_kind < 12 ? name_kind_lookup_options[name_kind] : 0;
    return lookup_identifier_with_options(&curr_identifier_locator, lookup_options);
}

namespace {

// TRUE when the current token names a class template that stands alone
// as a template argument (followed by "," or the closing ">").
a_boolean names_class_template_argument() {
    if (curr_token != tok_identifier)
        return FALSE;
    a_token_kind next = peek_next_token();
    if (next != tok_comma && next != tok_gt && next != tok_shift_right)
        return FALSE;
    identifier_locator copy = curr_identifier_locator;
    copy.symbol = nullptr;
    a_symbol* symbol = lookup_identifier_with_options(&copy, 0);
    return symbol != nullptr && fundamental_symbol(symbol)->kind == sk_class_template;
}

} // namespace

a_template_arg* scan_template_args_without_parameters(a_boolean) {
    // With "<" current: each argument is a type-id or a constant
    // expression, as it reads; the templates it is given to match them to
    // their parameters.
    get_token();
    const int depth = curr_scope_depth;
    if (depth >= 0)
        ++scope_stack[depth].nested_template_arg_list_count;
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    a_boolean error = FALSE;
    if (curr_token != tok_gt && curr_token != tok_shift_right) {
        for (;;) {
            a_template_arg* arg = nullptr;
            if (names_class_template_argument()) {
                // A template, for a template template parameter.
                arg = alloc_template_arg(tak_template);
                a_symbol* given = scan_template_name_for_params(nullptr, nullptr, nullptr);
                template_symbol_supplement* info = get_template_supplement(given);
                if (info == nullptr || (info->flags & tssf_error_template) ||
                    info->il_template_entry == nullptr)
                    error = TRUE;
                else
                    arg->variant.templ = info->il_template_entry;
            } else if (token_starts_declaration(FALSE, FALSE) &&
                       token_sequence_is_type_id(tsm_type_operand | tsm_template_argument)) {
                arg = alloc_template_arg(tak_type);
                a_type* type = nullptr;
                scan_type_id(&type, nullptr);
                arg->variant.type = type;
                error = error || type == nullptr || is_error_type(type);
            } else {
                // A constant keeps its own type until a template takes it.
                arg = alloc_template_arg(tak_nontype);
                a_constant* value = alloc_constant(ck_error);
                an_operand_list_entry* entry = scan_template_nontype_argument_expression();
                if (entry->operand.kind == ok_constant)
                    extract_constant_from_operand(&entry->operand, value);
                else if (entry->operand.kind != ok_error)
                    error_at(msg_expected_constant, &entry->operand.position);
                arg->variant.constant = value;
                error = error || value->kind == ck_error;
            }
            arg->flags |= taf_explicit;
            *tail = arg;
            tail = &arg->next;
            if (curr_token != tok_comma)
                break;
            get_token();
        }
    }
    if (curr_token == tok_shift_right)
        split_double_greater();
    else if (curr_token != tok_gt)
        error_at(message_greater_expected, &curr_token_pos);
    if (depth >= 0)
        --scope_stack[depth].nested_template_arg_list_count;
    if (curr_token == tok_gt)
        get_token();
    else
        error = TRUE;
    if (error) {
        free_template_arg_list(head);
        return nullptr;
    }
    return head;
}

a_symbol* scan_template_template_argument(a_symbol* param_template, a_source_position* position) {
    template_symbol_supplement* own = get_template_supplement(param_template);
    return scan_template_name_for_params(
        own != nullptr && (own->flags & tssf_template_template_param) ? own->param_list : nullptr,
        param_template, position);
}

a_symbol* scan_template_name_for_params(template_param_list* wanted, a_symbol* param,
                                        a_source_position* position) {
    a_source_position start = curr_token_pos;
    if (curr_token == tok_colon_colon ||
        (curr_token == tok_identifier && peek_next_token() == tok_colon_colon))
        figis(fgo_quiet, nullptr);
    // A type or a value where a template is wanted: the caller passes over it.
    if (curr_token != tok_identifier || peek_next_token() == tok_lt) {
        error_at(896, &curr_token_pos);
        return error_class_template_symbol();
    }
    identifier_locator locator = curr_identifier_locator;
    const char* text = locator.header != nullptr ? locator.header->text : "";
    a_boolean erroneous = (locator.state_flags & ilsf_erroneous) != 0;
    a_symbol* found = nullptr;
    if (locator.name_flags & ilnf_qualified) {
        found = locator.symbol;
    } else {
        locator.symbol = nullptr;
        found = lookup_identifier_with_options(&locator, 0);
    }
    get_token();
    if (erroneous)
        return error_class_template_symbol();
    if (found != nullptr)
        found = fundamental_symbol(found);
    // Inside a class template its own name is the template.
    if (found != nullptr && found->kind == sk_type && found->variant.type.is_injected_class_name &&
        class_template_for_type_symbol(found) != nullptr)
        found = class_template_for_type_symbol(found);
    if (found == nullptr || found->kind == sk_undefined) {
        error_at_str(20, &start, text);
        return error_class_template_symbol();
    }
    if (found->kind != sk_class_template) {
        error_at_sym(730, &start, found);
        return error_class_template_symbol();
    }
    found = template_symbol_in_context(found);
    template_symbol_supplement* given = found->variant.template_info;
    if (given->flags & tssf_error_template)
        return found;
    if (wanted != nullptr && !template_param_list_kinds_match(wanted, given->param_list)) {
        error_at_sym2(999, position != nullptr ? position : &start, found, param);
        return error_class_template_symbol();
    }
    record_symbol_reference(0x1, found, start, FALSE);
    return found;
}

void get_destructor_name(a_type* class_type, a_boolean, a_symbol* qualifier) {
    if (class_type != nullptr && class_type->source_corresp.symbol == nullptr)
        assertion_failed(__FILE__, __LINE__, "get_destructor_name:", "NULL assoc_info");
    if (curr_token != tok_identifier || (curr_identifier_locator.state_flags & ilsf_coalesced)) {
        error_at(40, &curr_token_pos);
        return;
    }
    if (class_type == nullptr)
        return;
    a_type* qualifier_class =
        qualifier != nullptr ? type_named_by_symbol(fundamental_symbol(qualifier)) : nullptr;
    // A qualifier that depends on template parameters is matched in each
    // instance.
    const a_boolean dependent =
        in_template_definition_context() &&
        ((qualifier_class != nullptr && type_tree_is_dependent(qualifier_class)) ||
         type_tree_is_dependent(class_type) || is_error_type(class_type));
    if (qualifier_class != nullptr && !dependent &&
        !same_type_entry(skip_typerefs(qualifier_class), class_type))
        error_at_type2(901, &curr_token_pos, skip_typerefs(qualifier_class), class_type);
    identifier_locator* locator = &curr_identifier_locator;
    if (dependent) {
        // The name stands for the destructor of the class it names there.
        a_source_position position = locator->position;
        make_destructor_name_locator(locator);
        locator->position = position;
        return;
    }
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    a_boolean names_class = curr_identifier_is_name(class_symbol->header);
    if (!names_class) {
        // A type that designates the class, found in the scope or in the
        // class.
        identifier_locator in_scope = *locator;
        in_scope.symbol = nullptr;
        a_symbol* scope_type = lookup_identifier_with_options(&in_scope, 0x1);
        identifier_locator in_class = *locator;
        in_class.symbol = nullptr;
        a_symbol* member_type =
            lookup_member_in_class(&in_class, class_type, 0x1, nullptr, nullptr);
        auto designated = [](a_symbol* symbol) -> a_type* {
            a_type* type =
                symbol != nullptr ? type_named_by_symbol(fundamental_symbol(symbol)) : nullptr;
            return type != nullptr && is_class_kind_type(skip_typerefs(type)) ? skip_typerefs(type)
                                                                              : nullptr;
        };
        a_type* from_scope = designated(scope_type);
        a_type* from_class = designated(member_type);
        // A type brought into the scope by a using-declaration is an
        // anachronism here.
        a_symbol* held = in_scope.symbol;
        if (scope_type != nullptr && held != nullptr && held->kind == sk_namespace_projection &&
            !(held->lookup_flags & slf_lookup_result_projection))
            diag_at_sym(anachronism_severity, 406, &curr_token_pos, fundamental_symbol(scope_type));
        if (from_scope != nullptr && from_class != nullptr && from_scope != from_class)
            diag_at_sym2(es_error, 824, &curr_token_pos, scope_type, member_type);
        names_class = from_class == class_type || from_scope == class_type;
    }
    if (!names_class)
        return;
    a_source_position position = locator->position;
    locator->header = class_symbol->header;
    make_destructor_name_locator(locator);
    locator->position = position;
}

void check_qualified_name_options(a_source_position* position, unsigned options) {
    if (options & fgo_quiet)
        return;
    uint8_t flags = curr_identifier_locator.name_flags;
    if ((options & fgo_report_global) && (flags & ilnf_global_qualifier)) {
        error_at(281, position);
    } else if ((options & fgo_report_qualified) && (flags & ilnf_qualified)) {
        error_at(283, position);
    }
    if ((options & fgo_report_operator) && (flags & ilnf_operator_function))
        error_at(502, position);
}

void check_qualified_declarator_name(unsigned options, a_source_position* position) {
    check_qualified_name_options(position, options);
}
