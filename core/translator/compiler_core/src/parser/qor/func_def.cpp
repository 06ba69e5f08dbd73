// Function definitions: the routine is declared (after the parameter
// declarations of an old-style C definition), its function level is pushed
// with the parameters declared as variables, and its body is parsed.
#include "parser/qor/func_def.h"
#include "parser/qor/templates.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_expected_rbrace = 67;
constexpr int msg_incomplete_type = 70;
constexpr int msg_function_type_from_typedef = 93;
constexpr int msg_bad_return_type = 97;
constexpr int msg_unnamed_parameter = 141;
constexpr int msg_returns_incomplete_named = 409;
constexpr int msg_qualified_void_return = 816;
constexpr int msg_incompatible_declaration = 147;
constexpr int msg_inherited_member = 298;
constexpr int msg_already_defined = 302;
constexpr int msg_implicit_member_defined = 333;
constexpr int msg_inline_after_call = 479;
constexpr int msg_no_matching_instance = 493;
constexpr int msg_exceptions_disabled = 540;
constexpr int msg_cannot_define_here = 551;
constexpr int msg_specialization_syntax = 795;
constexpr int msg_returns_incomplete = 862;

// Routine-type supplement mark (flags3): its incomplete return type was
// reported.
constexpr uint8_t rtf3_incomplete_return_reported = 0x10;

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_routine_type_supplement* routine_extra(a_type* type) {
    return skip_typerefs(type)->variant.routine.extra_info;
}

// A member's object class and qualifiers, its language linkage and its
// constructor or destructor marks, carried to the type of its definition.
void copy_routine_type_extra_info(a_type* from, a_type* to) {
    a_routine_type_supplement* source = routine_extra(from);
    a_routine_type_supplement* target = routine_extra(to);
    if (source == target)
        return;
    target->this_class = source->this_class;
    target->this_qualifiers = source->this_qualifiers;
    target->linkage_flags =
        uint8_t((target->linkage_flags & ~0x06) | (source->linkage_flags & 0x06));
    constexpr uint8_t special = rtf3_constructor | rtf3_destructor;
    target->flags3 = uint8_t((target->flags3 & ~special) | (source->flags3 & special));
}

// The class an (optionally const) reference parameter refers to.
a_type* referred_class(a_param_type* param) {
    if (param == nullptr)
        return nullptr;
    a_type* type = skip_typerefs(param->type);
    if (type->kind != tk_pointer || !type->variant.pointer.is_reference)
        return nullptr;
    a_type* referred = skip_typerefs(type->variant.pointer.type);
    return is_class_kind_type(referred) ? referred : nullptr;
}

// A member the compiler declared that a definition names by another type
// only through the memory of its object or parameter: the implicit copy
// constructor, copy assignment, default constructor and destructor.
a_symbol* implicit_member_like(a_symbol* found, a_type* routine_type) {
    a_param_type* wanted = routine_extra(routine_type)->param_type_list;
    a_boolean is_set = found->kind == sk_overloaded_function;
    for (a_symbol* m = is_set ? found->variant.overloaded_function.first : found; m != nullptr;
         m = is_set ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        a_routine* routine = f->kind == sk_member_function ? f->variant.routine.ptr : nullptr;
        if (routine == nullptr || !(routine->flags1 & rf1_implicitly_declared))
            continue;
        a_param_type* param = routine_extra(routine->type)->param_type_list;
        if (param == nullptr && wanted == nullptr)
            return f;
        if (param != nullptr && wanted != nullptr && param->next == nullptr &&
            wanted->next == nullptr && referred_class(param) != nullptr &&
            referred_class(param) == referred_class(wanted))
            return f;
    }
    return nullptr;
}

// The parameter declarations between the identifier list and the body of an
// old-style definition; identifiers without one are int.
void scan_old_style_parameter_declarations(a_type* routine_type, decl_parse_state* parse_state) {
    a_scope* scope =
        push_scope(ssk_func_prototype, prototype_scope_number(parse_state), routine_type, nullptr);
    (void)scope;
    prototype_scope_number(parse_state) = scope_stack[curr_scope_depth].number;
    add_stop_token(tok_lbrace);
    while (curr_token != tok_lbrace && curr_token != tok_end_of_source &&
           (curr_token == tok_identifier || token_starts_declaration(FALSE, TRUE) ||
            curr_token == tok_asm))
        scan_declaration(FALSE, TRUE, FALSE, FALSE, parse_state->param_list, nullptr);
    remove_stop_token(tok_lbrace);
    a_routine_type_supplement* extra = routine_extra(routine_type);
    a_param_type* tail = nullptr;
    for (decl_param_entry* entry = parse_state->param_list; entry != nullptr; entry = entry->next) {
        if (entry->type == nullptr) {
            entry->type = get_integer_type(ik_int);
            param_declared_type(entry) = entry->type;
            entry->position = param_identifier_position(entry);
            param_storage_class(entry) = sc_auto;
            if (entry->symbol != nullptr)
                enter_symbol_in_scope(entry->symbol, curr_scope_depth, nullptr);
        }
        a_param_type* param = make_param_type(entry->type, &entry->position);
        param->decl_type = param_declared_type(entry);
        if (entry->symbol != nullptr && entry->symbol->header != nullptr)
            param->name = entry->symbol->header->text;
        if (tail == nullptr)
            extra->param_type_list = param;
        else
            tail->next = param;
        tail = param;
    }
    prototype_symbols(parse_state) = list_tails_of_level(&scope_stack[curr_scope_depth])->symbols;
    process_curr_token_pragmas();
    pop_scope();
}

void report_incomplete_return(a_type* return_type, a_type* routine_type,
                              a_source_position* position, a_routine* routine) {
    a_routine_type_supplement* extra = routine_extra(routine_type);
    if (extra->flags3 & rtf3_incomplete_return_reported)
        return;
    extra->flags3 |= rtf3_incomplete_return_reported;
    a_symbol* symbol = routine != nullptr ? routine->source_corresp.symbol : nullptr;
    if (symbol != nullptr)
        error_at_sym_type(msg_returns_incomplete_named, position, symbol, return_type);
    else
        error_at_type(msg_returns_incomplete, position, return_type);
}

// The this parameter of a member function.
void make_this_parameter(a_routine* routine, a_scope* scope) {
    a_routine_type_supplement* extra = routine_extra(routine->type);
    a_type* object_type = extra->this_class;
    if (!qualifiers_are_empty(extra->this_qualifiers))
        object_type = make_qualified_type(object_type, extra->this_qualifiers);
    a_type* type = make_qualified_type(make_pointer_type(object_type), tq_const);
    a_variable* variable = alloc_variable(sc_auto);
    variable->type = type;
    variable->flags2 |= vf2_parameter | vf2_compiler_generated;
    vyr_check_variable_declaration(variable, FALSE);
    scope->function.variable_1 = variable;
}

void declare_function_parameter(decl_param_entry* entry, a_param_type* param) {
    a_type* type = entry->type != nullptr ? entry->type : param->type;
    instantiate_template_class_if_needed(type);
    if (is_incomplete_type(type) && !is_error_type(type)) {
        error_at(msg_incomplete_type, &entry->position);
        type = get_error_type();
    }
    uint8_t storage_class = param_storage_class(entry);
    if (storage_class != sc_auto && storage_class != sc_register)
        storage_class = sc_auto;
    a_variable* variable = alloc_variable(storage_class);
    variable->type = type;
    variable->flags2 |= vf2_parameter;
    variable->source_corresp.position = entry->position;
    add_to_parameters_list(variable);
    a_symbol* symbol = entry->symbol;
    if (symbol != nullptr) {
        set_symbol_kind(symbol, sk_variable);
        symbol->variant.variable.ptr = variable;
        vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
        check_misra_hidden_identifier(symbol);
        record_symbol_declaration(rk_declaration | rk_definition, symbol, entry->position, FALSE);
    }
    a_source_position saved = error_position;
    error_position = entry->position;
    vyr_check_variable_declaration(variable, FALSE);
    error_position = saved;
    variable->param_type = param;
    a_decl_position_info* info = alloc_decl_position_info(FALSE);
    info->identifier_range = param_range(entry, param_name_range);
    info->specifiers_range = param_range(entry, param_specifier_range);
    info->declarator_range = param_range(entry, param_declarator_range);
    variable->source_corresp.decl_position = info;
}

} // namespace

a_boolean check_function_definition_types(a_type* routine_type, a_source_position* position,
                                          a_boolean deferred, a_routine* routine) {
    a_type* return_type = skip_typerefs(routine_type)->variant.routine.return_type;
    if (return_type == nullptr)
        return TRUE;
    if (is_void_type(return_type)) {
        if (!is_cplusplus() && strict_mode &&
            !qualifiers_are_empty(accumulated_type_qualifiers(return_type, FALSE))) {
            diag_at(strict_mode_severity, msg_qualified_void_return, position);
            return strict_mode_severity < es_error;
        }
        return TRUE;
    }
    if (is_error_type(return_type))
        return TRUE;
    a_type* skipped = skip_typerefs(return_type);
    if (deferred) {
        if (skipped->kind == tk_array || skipped->kind == tk_routine)
            internal_error("check_function_definition_types: bad deferred return type");
        if (!is_incomplete_type(return_type))
            return TRUE;
        report_incomplete_return(return_type, routine_type, position, routine);
        return FALSE;
    }
    if (skipped->kind == tk_pointer && skipped->variant.pointer.is_reference)
        return TRUE;
    if (skipped->kind != tk_array && skipped->kind != tk_routine &&
        !is_incomplete_type(return_type))
        return TRUE;
    if (is_class_kind_type(skipped) && is_incomplete_type(return_type)) {
        report_incomplete_return(return_type, routine_type, position, routine);
        return FALSE;
    }
    error_at(msg_bad_return_type, position);
    return FALSE;
}

a_symbol* scan_qualified_function_definition(identifier_locator* locator, a_type* routine_type,
                                             decl_parse_state* parse_state,
                                             a_decl_routine_info* routine_info,
                                             decl_specifier_info* info,
                                             decl_position_block* position) {
    (void)parse_state;
    a_type* class_type = locator->qualifier.class_type;
    a_source_position* at = &locator->position;
    a_symbol* found = locator->symbol != nullptr ? fundamental_symbol(locator->symbol) : nullptr;
    // "X::X" names the constructors of X.
    if (found != nullptr && class_type != nullptr) {
        a_type* named = type_named_by_symbol(found);
        a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
        if (named != nullptr && same_type_entry(skip_typerefs(named), skip_typerefs(class_type)) &&
            supplement != nullptr && supplement->constructor != nullptr)
            found = fundamental_symbol(supplement->constructor);
    }
    a_symbol* member = nullptr;
    a_routine* defined_member = nullptr;
    a_boolean like_implicit = FALSE;
    if (found == nullptr) {
        // The qualifier's lookup has reported the missing member.
    } else if (locator->symbol->kind == sk_projection) {
        error_at(msg_inherited_member, at);
    } else if (found->kind != sk_member_function && found->kind != sk_overloaded_function &&
               found->kind != sk_function_template) {
        error_at_sym(msg_incompatible_declaration, at, found);
    } else if (!symbol_declared_in_scope(found, decl_scope_depth)) {
        error_at_sym(msg_cannot_define_here, at, found);
    } else {
        // The definition is of a nonstatic member unless the match is a
        // static one; either way its object qualifiers must be the member's.
        a_routine_type_supplement* extra = routine_extra(routine_type);
        if (extra->this_class == nullptr)
            extra->this_class = class_type;
        set_conversion_function_result(locator, routine_type);
        member = find_member_matching_type(found, routine_type, nullptr);
        if (member != nullptr && member->variant.routine.ptr != nullptr &&
            !qualifier_sets_equal(routine_extra(member->variant.routine.ptr->type)->this_qualifiers,
                                  extra->this_qualifiers))
            member = nullptr;
        if (member == nullptr) {
            member = implicit_member_like(found, routine_type);
            like_implicit = member != nullptr;
        }
        if (member == nullptr || member->kind == sk_function_template) {
            if (member != nullptr)
                error_at_sym(msg_specialization_syntax, at, member);
            else if (found->kind == sk_overloaded_function)
                error_at_sym(msg_no_matching_instance, at, found);
            else
                error_at_sym(msg_incompatible_declaration, at, found);
            member = nullptr;
        }
    }
    a_routine* routine = member != nullptr ? member->variant.routine.ptr : nullptr;
    if (routine != nullptr && (routine->flags1 & rf1_implicitly_declared)) {
        error_at(msg_implicit_member_defined, at);
        if (like_implicit)
            routine = nullptr;
        else if (!routine_is_defined(routine))
            routine->flags1 &= uint8_t(~rf1_implicitly_declared);
    }
    if (routine != nullptr && routine_is_defined(routine)) {
        error_at_sym(msg_already_defined, at, member);
        defined_member = routine;
        routine = nullptr;
    }
    a_symbol* symbol = member;
    if (routine != nullptr) {
        copy_routine_type_extra_info(routine->type, routine_type);
        reconcile_routine_types(routine, routine_type, FALSE, TRUE);
        // The location the definition gives (an address or a segment name)
        // must be the one the declaration in the class gave.
        if (info->location != nullptr &&
            !merge_location_records(&routine->location, info->location))
            error_at_sym(msg_incompatible_declaration, at, member);
        apply_vendor_attribute_set(routine, info, at, TRUE, TRUE,
                                   (routine_info->flags & drf_inline) != 0);
        vyr_attach_pending_pragmas(symbol);
        routine->flags3 |= rf3_defined_out_of_class;
        record_symbol_declaration(rk_declaration | rk_definition, symbol, *at, FALSE);
        routine->source_corresp.position = *at;
        routine->source_corresp.decl_position = make_decl_position_info(TRUE, position);
    } else {
        // The body is still parsed and checked, into a routine of its own
        // that no scope lists.
        identifier_locator unentered = *locator;
        unentered.state_flags |= ilsf_erroneous;
        symbol =
            declare_symbol_from_locator(sk_member_function, &unentered, decl_scope_depth, TRUE);
        routine = alloc_routine_entry(routine_type, sc_unspecified, -1);
        symbol->variant.routine.ptr = routine;
        routine->source_corresp.position = *at;
        if (defined_member != nullptr) {
            set_routine_special_kind(routine, defined_member->special_kind);
            routine->special_kind_data = defined_member->special_kind_data;
            copy_routine_type_extra_info(defined_member->type, routine_type);
        } else if (routine_extra(routine_type)->this_class == nullptr) {
            routine_extra(routine_type)->this_class = class_type;
        }
        if (class_type != nullptr)
            set_class_membership(nullptr, &routine->source_corresp, class_type);
        routine_extra(routine_type)->assoc_routine = routine;
    }
    // Inline, storage and what the declaration's context deferred.
    if (routine_info->flags & drf_inline) {
        if (!(routine->flags1 & rf1_inline) &&
            ((routine->flags1 & rf1_address_taken) || (routine->flags4 & rf4_called)))
            remark_at_sym(msg_inline_after_call, at, symbol);
        routine->flags1 |= rf1_inline;
    } else if (!gnu_cplusplus_mode && routine_info->exception_spec_position.seq != 0) {
        error_at(msg_exceptions_disabled, &routine_info->exception_spec_position);
    }
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    if (!(routine->flags1 & rf1_inline))
        routine->source_corresp.flags3 |= scf3_referenced;
    if (access_deferral_depth >= 0 &&
        (scope_stack[access_deferral_depth].flags2 & ssf2_defers_access_checks))
        perform_deferred_access_checks_for_routine(routine);
    apply_routine_pragmas(symbol);
    process_bound_pragmas(symbol, nullptr);
    vyr_check_declaration_for_target(routine);
    return symbol;
}

a_symbol* scan_function_definition(identifier_locator* locator, a_type* routine_type,
                                   decl_parse_state* parse_state, a_storage_class storage_class,
                                   a_decl_routine_info* routine_info, decl_specifier_info* info,
                                   decl_position_block* position, an_attribute* attributes) {
    a_type* type = routine_type;
    a_boolean from_typedef = FALSE;
    if (type->kind == tk_typeref) {
        if (skip_typerefs(type)->kind != tk_routine)
            internal_error("scan_function_definition: function type is no routine type");
        error_at(msg_function_type_from_typedef, &locator->position);
        type = make_routine_type_copy(skip_typerefs(type), TRUE);
        from_typedef = TRUE;
    } else if (type->kind != tk_routine) {
        internal_error("scan_function_definition: function type is no routine type");
    }
    if (is_cplusplus() && (locator->state_flags & ilsf_qualifier_is_class) &&
        !(locator->state_flags & ilsf_erroneous)) {
        if (from_typedef)
            parse_state->flags |= dpsf_typedef_type;
        a_symbol* member = scan_qualified_function_definition(locator, type, parse_state,
                                                              routine_info, info, position);
        a_routine* routine = member->variant.routine.ptr;
        mark_routine_defined(routine);
        scan_function_body(routine, parse_state, sfb_no_explicit_return);
        return member;
    }
    a_routine_type_supplement* extra = routine_extra(type);
    if (extra->flags3 & rtf3_prototyped)
        process_curr_token_pragmas();
    else if (!is_cplusplus() && !from_typedef)
        scan_old_style_parameter_declarations(type, parse_state);
    apply_memory_attributes_to_entity(&type, info, &position->type_specifier_position, 0);
    a_symbol* symbol = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* extern_symbol = nullptr;
    decl_routine(locator, storage_class, type, routine_info, SRK_DECLARATION | SRK_DEFINITION,
                 SRK_DECLARATION | SRK_DEFINITION, info, 0, attributes, nullptr, nullptr, &symbol,
                 &linkage, &prior_type, &extern_symbol, position);
    a_routine* routine =
        symbol != nullptr && (symbol->kind == sk_routine || symbol->kind == sk_member_function)
            ? symbol->variant.routine.ptr
            : nullptr;
    if (routine == nullptr)
        internal_error("scan_function_definition: no routine declared");
    if (from_typedef)
        parse_state->flags |= dpsf_typedef_type;
    mark_routine_defined(routine);
    scan_function_body(routine, parse_state, sfb_no_explicit_return);
    return symbol;
}

void scan_function_body(a_routine* routine, decl_parse_state* parse_state, unsigned options) {
    const a_boolean cplusplus = is_cplusplus();
    const a_boolean instance = (options & sfb_instance) != 0;
    a_source_position position = routine->source_corresp.position;
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    check_function_definition_types(routine->type, &position, FALSE, routine);
    // The function level and the levels it lies in.
    int32_t number = instance ? -1 : prototype_scope_number(parse_state);
    a_boolean class_pushed = FALSE;
    a_boolean namespace_pushed = FALSE;
    if (cplusplus && !instance) {
        if (routine->source_corresp.flags2 & scf2_class_member) {
            if (!(options & sfb_class_reactivated)) {
                push_class_reactivation_scope(routine->source_corresp.parent.class_type, 0);
                class_pushed = TRUE;
            }
        } else {
            a_namespace* ns = routine->source_corresp.parent.namespace_entry;
            a_boolean in_instantiation =
                curr_scope_depth >= 0 &&
                scope_stack[curr_scope_depth].kind == ssk_template_instantiation;
            if (ns != nullptr && !in_instantiation &&
                scope_stack[decl_scope_depth].assoc_namespace != ns) {
                push_namespace_extension_scopes(ns, FALSE);
                namespace_pushed = TRUE;
            }
        }
    }
    a_scope* scope = push_scope(ssk_function, number, nullptr, routine);
    a_routine_type_supplement* extra = routine_extra(routine->type);
    extra->assoc_routine = routine;
    if (cplusplus && extra->this_class != nullptr && scope != nullptr)
        make_this_parameter(routine, scope);
    // The parameters.
    if (!(parse_state->flags & dpsf_typedef_type)) {
        if (!cplusplus && (extra->flags3 & rtf3_prototyped) &&
            (parse_state->flags & dpsf_unnamed_param))
            error_at(msg_unnamed_parameter, &position);
        decl_param_entry* entry = parse_state->param_list;
        a_param_type* param = extra->param_type_list;
        while (entry != nullptr && param != nullptr) {
            declare_function_parameter(entry, param);
            entry = entry->next;
            param = param->next;
        }
        if ((entry != nullptr || param != nullptr) && front_end_error_count == 0)
            internal_error("scan_function_body: parameter count mismatch");
    } else if (parse_state->param_list != nullptr) {
        internal_error("scan_function_body: parameters of a typedef'd function type");
    }
    if (!instance && prototype_symbols(parse_state) != nullptr)
        reenter_symbols_in_scope(prototype_symbols(parse_state));
    // A body parsed out of line sees the extensions mode of its declaration.
    a_boolean saved_extensions = language_extensions_enabled();
    if (options & sfb_declaration_modes) {
        scope_stack[curr_scope_depth].flags4 |= ssf4_declaration_pack_state;
        set_language_extensions_mode((parse_state->byte_1 & dpsb_extensions) ? 1 : 0);
    }
    a_struct_stmt_stack_save saved_stack;
    if (options & sfb_save_stmt_stack)
        save_struct_stmt_stack(&saved_stack);
    a_boolean function_try_block = curr_token == tok_try;
    if (function_try_block)
        begin_function_try_block();
    if (front_end_error_count == 0) {
        a_boolean constructor = (extra->flags3 & rtf3_constructor) != 0;
        a_boolean destructor = (extra->flags3 & rtf3_destructor) != 0;
        if (constructor != (routine->special_kind == sfk_constructor) ||
            destructor != (routine->special_kind == sfk_destructor))
            internal_error("scan_function_body: constructor or destructor marks disagree");
    }
    // A constructor's member initializers, a destructor's member
    // destructions.
    a_boolean ctor_or_dtor =
        routine->special_kind == sfk_constructor || routine->special_kind == sfk_destructor;
    if (ctor_or_dtor) {
        a_ctor_init* inits = routine->special_kind == sfk_constructor
                                 ? scan_ctor_initializers(routine, TRUE)
                                 : gen_member_destructions(routine);
        if (scope != nullptr)
            scope->function.ctor_inits = inits;
    }
    a_boolean explicit_return_mark = !(options & sfb_no_explicit_return);
    a_statement* body = function_try_block
                            ? scan_function_try_block(explicit_return_mark)
                            : scan_compound_statement(TRUE, explicit_return_mark, FALSE, FALSE);
    if (scope != nullptr)
        scope->assoc_statement = body;
    if (options & sfb_declaration_modes)
        set_language_extensions_mode(saved_extensions ? 1 : 0);
    pop_scope();
    if (options & sfb_save_stmt_stack)
        restore_struct_stmt_stack(&saved_stack);
    if (class_pushed)
        pop_class_reactivation_scope();
    if (namespace_pushed)
        pop_namespace_extension_scope();
    // The members a polymorphic class generates go with its constructors
    // and destructors.
    if (ctor_or_dtor && (routine->source_corresp.flags2 & scf2_class_member)) {
        a_type* class_type = routine->source_corresp.parent.class_type;
        if (class_type != nullptr &&
            (class_type->variant.class_struct_union.class_flags1 & ctf1_polymorphic))
            mark_class_and_bases_members_needed(class_type);
    }
    if (!function_try_block && curr_token != tok_rbrace)
        error_at(msg_expected_rbrace, &curr_token_pos);
}

// ---------------------------------------------------------------------------
// Implicit special member definitions

namespace {

// The default constructor or the destructor the class declared for itself,
// defined as if written in the class: its member initializations or
// destructions and a body that returns.
void gen_implicit_member_definition(a_routine* routine) {
    a_type* class_type = routine->source_corresp.parent.class_type;
    if (class_type == nullptr || !is_class_kind_type(skip_typerefs(class_type)))
        internal_error("gen_implicit_member_definition: routine of no class");
    // The class may belong to another unit of a multi-file run: its members
    // are generated in that unit.
    a_boolean other_unit = push_trans_unit_of_symbol(routine->source_corresp.symbol);
    mark_routine_defined(routine);
    int saved_access_depth = access_scope_depth;
    access_scope_depth = -1;
    a_struct_stmt_stack_save saved_stack;
    save_struct_stmt_stack(&saved_stack);
    push_class_and_template_reactivation_scope(class_type, FALSE, 0);
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    a_scope* scope = push_scope(ssk_function, -1, nullptr, routine);
    a_routine_type_supplement* extra = routine_extra(routine->type);
    extra->assoc_routine = routine;
    if (scope != nullptr && extra->this_class != nullptr)
        make_this_parameter(routine, scope);
    a_ctor_init* inits = routine->special_kind == sfk_constructor
                             ? scan_ctor_initializers(routine, FALSE)
                             : gen_member_destructions(routine);
    a_source_position position = class_type->source_corresp.position;
    a_statement* body = alloc_statement(stmk_block);
    body->position = position;
    body->end_position = position;
    a_statement* ret = alloc_statement(stmk_return);
    ret->position = position;
    ret->end_position = position;
    ret->header_end_position = position;
    body->variant.block.statements = ret;
    body->variant.block.extra_info->end_position = position;
    body->variant.block.extra_info->flags &= uint8_t(~bsf_end_reachable);
    if (scope != nullptr) {
        scope->function.ctor_inits = inits;
        scope->assoc_statement = body;
        body->variant.block.extra_info->assoc_scope = scope;
    }
    pop_scope();
    pop_class_reactivation_scope();
    restore_struct_stmt_stack(&saved_stack);
    access_scope_depth = saved_access_depth;
    if (other_unit)
        pop_trans_unit();
}

} // namespace

void define_implicit_member_function(a_routine* routine) {
    if (routine == nullptr || !(routine->flags1 & rf1_implicitly_declared) ||
        (routine->source_corresp.flags3 & scf3_defined) ||
        !(routine->source_corresp.flags2 & scf2_class_member))
        return;
    // A trivial default constructor does nothing and is never called.
    if (routine->flags2 & rf2_trivial_default_constructor)
        return;
    a_param_type* params = routine_extra(routine->type)->param_type_list;
    a_boolean default_constructor = routine->special_kind == sfk_constructor && params == nullptr;
    if (!default_constructor && routine->special_kind != sfk_destructor)
        return;
    gen_implicit_member_definition(routine);
}

void mark_class_and_bases_members_needed(a_type* class_type) {
    a_type* skipped = skip_typerefs(class_type);
    if (!is_class_kind_type(skipped))
        return;
    a_class_symbol_supplement* info = class_symbol_supplement(skipped);
    if (info == nullptr || info->destructor == nullptr)
        return;
    a_symbol* destructor = fundamental_symbol(info->destructor);
    if (destructor->kind == sk_member_function && destructor->variant.routine.ptr != nullptr &&
        (destructor->variant.routine.ptr->flags1 & rf1_virtual))
        define_implicit_member_function(destructor->variant.routine.ptr);
}
