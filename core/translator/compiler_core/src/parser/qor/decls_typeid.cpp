// Type-ids (casts, sizeof, template arguments, new-expressions, conversion
// function names), the check of declarations without a type specifier, and
// the small declaration checks the declaration parsers share.
#include "parser/qor/decls.h"

#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean starts_abstract_declarator() {
    switch (curr_token) {
    case tok_lbracket:
    case tok_lparen:
    case tok_star:
        return TRUE;
    case tok_and:
    case tok_ptr_to_member:
        return is_cplusplus();
    case tok_identifier:
    case tok_colon_colon:
        return is_cplusplus() && !figis(0x80000, nullptr) && curr_token == tok_ptr_to_member;
    default:
        return FALSE;
    }
}

} // namespace

void check_type_of_declaration(a_source_position* position, a_type* type, a_boolean is_function,
                               a_boolean no_prototype_context, a_boolean is_main,
                               a_boolean specifiers_given) {
    a_type* innermost = innermost_non_derived_type(type);
    a_type* skipped = skip_typerefs(innermost);
    if (skipped->kind == tk_error || skipped->kind == tk_unknown)
        return;
    const a_boolean cplusplus = is_cplusplus();
    if (is_function) {
        if (is_main) {
            if (cplusplus)
                diag_at(strict_mode ? es_warning : es_remark, 938, position);
            return;
        }
        if (cplusplus) {
            warning_at(837, position);
            return;
        }
        if (misra_rule_enabled(75)) {
            diag_at(es_discretionary_error, pm_message(70), position);
            return;
        }
        if (specifiers_given || no_prototype_context)
            remark_at(260, position);
        else
            warning_at(77, position);
        return;
    }
    if (!specifiers_given)
        diag_at(es_discretionary_error, 77, position);
    else
        warning_at(cplusplus ? 837 : 260, position);
}

void scan_type_id(a_type** type, a_boolean* has_qualifiers) {
    a_source_position saved_error_position = error_position;
    error_position = curr_token_pos;
    a_source_position start = curr_token_pos;
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    decl_specifier_info info;
    decl_specifiers(dsc_type_allowed, &result, &storage_class, type, &qualifiers, nullptr, &info,
                    nullptr);
    // GNU C++ allows a type definition in a type-id, but not in a template
    // parameter list.
    if (is_cplusplus() && (result & dsf_type_defined) &&
        (!gnu_cplusplus_mode || scope_stack[curr_scope_depth].kind == ssk_template_params)) {
        error_at(255, &start);
        *type = get_error_type();
    } else if (!(result & dsf_type_given)) {
        check_type_of_declaration(&start, *type, FALSE, FALSE, FALSE, TRUE);
    }
    if (has_qualifiers != nullptr)
        *has_qualifiers = !qualifiers_are_empty(qualifiers);
    if (starts_abstract_declarator()) {
        a_declarator_result dresult = 0;
        identifier_locator locator = null_locator;
        a_type* declared = nullptr;
        declarator(0x6, &dresult, *type, nullptr, &locator, &declared, nullptr, nullptr, nullptr,
                   nullptr);
        *type = declared;
        if (has_qualifiers != nullptr)
            *has_qualifiers = !qualifiers_are_empty(accumulated_type_qualifiers(*type, TRUE) & 0x7);
    }
    if ((*type)->kind == tk_unknown)
        *type = get_error_type();
    error_position = saved_error_position;
}

void scan_new_type_id(a_boolean parenthesized, a_type** type) {
    if (!parenthesized && curr_token == tok_lparen) {
        parenthesized = TRUE;
        get_token();
    }
    if (parenthesized)
        add_stop_token(tok_rparen);
    a_source_position saved_error_position = error_position;
    error_position = curr_token_pos;
    a_source_position start = curr_token_pos;
    decl_position_block position;
    init_decl_position(&position);
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    decl_specifier_info info;
    decl_specifiers(dsc_type_allowed | dsc_type_name_required, &result, &storage_class, type,
                    &qualifiers, nullptr, &info, &position);
    if ((result & dsf_type_defined) && !gnu_cplusplus_mode) {
        error_at(255, &start);
        *type = get_error_type();
    } else if (!(result & dsf_type_given)) {
        check_type_of_declaration(&start, *type, FALSE, FALSE, FALSE, TRUE);
    }
    a_declarator_result dresult = 0;
    identifier_locator locator = null_locator;
    a_type* declared = *type;
    if (parenthesized) {
        if (starts_abstract_declarator())
            declarator(0x46, &dresult, *type, nullptr, &locator, &declared, nullptr, nullptr,
                       &position, nullptr);
        remove_stop_token(tok_rparen);
        expect_token(tok_rparen, 18);
    } else {
        // The pointer operators and the array bounds of a new-type-id.
        declarator(0x46 | dcc_new_type_id, &dresult, *type, nullptr, &locator, &declared, nullptr,
                   nullptr, &position, nullptr);
    }
    *type = declared;
    error_position = saved_error_position;
}

a_boolean scan_conversion_type_name(a_source_position* operator_position, a_boolean is_member,
                                    a_symbol* qualifier, a_type* class_type) {
    (void)is_member;
    (void)qualifier;
    (void)class_type;
    if (!token_starts_type_specifier(FALSE))
        return FALSE;
    a_source_position saved_error_position = error_position;
    error_position = curr_token_pos;
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    a_type* type = nullptr;
    decl_specifier_info info;
    a_source_position start = curr_token_pos;
    decl_specifiers(dsc_type_allowed, &result, &storage_class, &type, &qualifiers, nullptr, &info,
                    nullptr);
    if ((result & dsf_type_defined) && !gnu_cplusplus_mode) {
        error_at(255, &start);
        type = get_error_type();
    } else if (!(result & dsf_type_given)) {
        check_type_of_declaration(&start, type, FALSE, FALSE, FALSE, TRUE);
    }
    // The pointer operators of the conversion type.
    while (curr_token == tok_star || curr_token == tok_and) {
        type = curr_token == tok_star ? make_pointer_type(type) : make_reference_type(type);
        get_token();
        if (curr_token == tok_const || curr_token == tok_volatile) {
            a_type_qualifier_set q = scan_cv_qualifier_seq(FALSE);
            type = make_qualified_type(type, q);
        }
    }
    a_source_position end = prev_token_end_pos;
    push_back_curr_token();
    curr_token = tok_identifier;
    make_locator_for_type_name(type, &curr_identifier_locator, *operator_position);
    curr_identifier_locator.name_flags |= ilnf_conversion_function;
    curr_identifier_locator.operator_info.conversion_type = type;
    curr_token_pos = *operator_position;
    curr_token_end_pos = end;
    error_position = saved_error_position;
    return TRUE;
}

a_type* basic_type_for_type_keyword() {
    if (!is_cplusplus())
        assertion_failed(__FILE__, __LINE__, "basic_type_for_type_keyword:", "not C++");
    switch (curr_token) {
    case tok_char:
        return get_integer_type(ik_char);
    case tok_short:
        return get_integer_type(ik_short);
    case tok_int:
    case tok_signed:
        return get_integer_type(ik_int);
    case tok_unsigned:
        return get_integer_type(ik_unsigned_int);
    case tok_long:
        return get_integer_type(ik_long);
    case tok_float:
        return get_float_type(fk_float);
    case tok_double:
        return get_float_type(fk_double);
    case tok_void:
        return get_void_type();
    case tok_wchar_t:
        return get_wchar_type();
    case tok_bool:
        return get_bool_type();
    default:
        return nullptr;
    }
}

a_boolean check_qualified_member_name() {
    if (curr_scope_depth < 0 || scope_stack[curr_scope_depth].kind != ssk_class)
        return FALSE;
    if (!figis(0, nullptr) || curr_token != tok_identifier)
        return FALSE;
    identifier_locator* locator = &curr_identifier_locator;
    if (!(locator->name_flags & ilnf_qualified) || (locator->name_flags & ilnf_global_qualifier) ||
        !(locator->state_flags & ilsf_qualifier_is_class))
        return FALSE;
    a_scope* scope = scope_stack[curr_scope_depth].assoc_scope;
    a_type* class_type = scope != nullptr ? scope->assoc.class_type : nullptr;
    if (class_type == nullptr || !same_type_entry(locator->qualifier.class_type, class_type))
        return FALSE;
    reset_locator_flags(locator);
    locator->qualifier.class_type = nullptr;
    locator->state_flags &= uint8_t(~ilsf_qualifier_is_class);
    warning_at(427, &curr_token_pos);
    return TRUE;
}

void adjust_parameter_type(a_type** type, an_attribute* attributes) {
    a_type* skipped = skip_typerefs(*type);
    if (skipped->kind == tk_array) {
        a_type_qualifier_set q = skipped->variant.array.qualifiers;
        a_type* pointer = make_pointer_type(skipped->variant.array.element_type);
        if (!qualifiers_are_empty(q))
            pointer = make_qualified_type(pointer, q);
        *type = pointer;
    } else if (skipped->kind == tk_routine) {
        *type = make_pointer_type(*type);
    }
    *type = apply_type_attributes(attributes, *type);
}
