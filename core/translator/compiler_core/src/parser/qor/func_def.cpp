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
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/overload.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

namespace {

// Message numbers for the error, remark and diagnostic calls below. The two messages about
// returning an incomplete type form a pair: report_incomplete_return takes the named one when the
// routine has a symbol to print and the other when it has none.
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
constexpr int msg_returns_incomplete = 862;

// Routine-type supplement mark (flags3): its incomplete return type was
// reported.
constexpr uint8_t rtf3_incomplete_return_reported = 0x10;

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Looks through typedefs to the supplement of the underlying routine type. The kind is not tested,
// so the caller must pass a routine type. The result is the type's own supplement, not a copy: a
// write through it is seen by every holder of that type.
a_routine_type_supplement* routine_extra(a_type* type) {
    return skip_typerefs(type)->variant.routine.extra_info;
}

// A member's object class and qualifiers, its language linkage and its
// constructor or destructor marks, carried to the type of its definition.
void copy_routine_type_extra_info(a_type* from, a_type* to) {
    a_routine_type_supplement* source = routine_extra(from);
    a_routine_type_supplement* target = routine_extra(to);
    // Two types may share one supplement, and then there is nothing to carry over.
    if (source == target)
        return;
    target->this_class = source->this_class;
    target->this_qualifiers = source->this_qualifiers;
    // Replaces the two bits under the mask 0x06 and keeps the target's other bits. With target
    // 0x03 and source 0x04, the cleared target is 0x01 and the result is 0x05.
    target->linkage_flags =
        uint8_t((target->linkage_flags & ~0x06) | (source->linkage_flags & 0x06));
    // The marks are replaced, not merged, so a mark absent in the source is also cleared in the
    // target. scan_function_body compares these marks with the routine's special kind and stops
    // with an internal error if they disagree.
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
    // One loop serves both cases: an overload set is walked through its next links, while a single
    // symbol ends the loop after one pass because the step yields null.
    for (a_symbol* m = is_set ? found->variant.overloaded_function.first : found; m != nullptr;
         m = is_set ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        a_routine* routine = f->kind == sk_member_function ? f->variant.routine.ptr : nullptr;
        // Members the user declared are passed over; for those a mismatch in type is a plain
        // mismatch and must not be excused here.
        if (routine == nullptr || !(routine->flags1 & rf1_implicitly_declared))
            continue;
        a_param_type* param = routine_extra(routine->type)->param_type_list;
        // Neither side has parameters, which is the default constructor or destructor case.
        if (param == nullptr && wanted == nullptr)
            return f;
        // Both sides must have exactly one parameter. The test against null is needed because
        // referred_class gives null for non-class parameters, and without it an int parameter and
        // a float parameter would compare equal as null and null.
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
    // The declarations get a prototype scope of their own. Its number is stored in the parse
    // state, and scan_function_body later pushes the function scope under that same number.
    a_scope* scope =
        push_scope(ssk_func_prototype, prototype_scope_number(parse_state), routine_type, nullptr);
    (void)scope;
    prototype_scope_number(parse_state) = scope_stack[curr_scope_depth].number;
    // The opening brace of the body is a stop token just while the declarations are scanned; the
    // matching removal follows the loop and has to stay paired with this call.
    add_stop_token(tok_lbrace);
    // The loop also ends at a token that cannot begin a declaration, so stray input is left for
    // the body's parse instead of being offered to scan_declaration again and again.
    while (curr_token != tok_lbrace && curr_token != tok_end_of_source &&
           (curr_token == tok_identifier || token_starts_declaration(FALSE, TRUE) ||
            curr_token == tok_asm))
        scan_declaration(FALSE, TRUE, FALSE, FALSE, parse_state->param_list, nullptr);
    remove_stop_token(tok_lbrace);
    a_routine_type_supplement* extra = routine_extra(routine_type);
    a_param_type* tail = nullptr;
    // The parameter types are built in the order of the identifier list, not of the declarations.
    // For "f(a, b) float b; int a;" the list becomes int, float. With no identifiers the loop does
    // not run and the type's list is left as it was.
    for (decl_param_entry* entry = parse_state->param_list; entry != nullptr; entry = entry->next) {
        // A null type means that no declaration named this identifier. In "f(a, b) float b;" the
        // entry for a arrives here and becomes an auto int at the position of its identifier, and
        // its symbol is entered in the scope as a declaration would have done.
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
    // The scope's symbols are saved before pop_scope takes the level off the stack;
    // scan_function_body enters them again in the function scope, where the body looks them up.
    prototype_symbols(parse_state) = list_tails_of_level(&scope_stack[curr_scope_depth])->symbols;
    process_curr_token_pragmas();
    pop_scope();
}

// Reports at most once per routine type: the mark is tested and set before the message is issued.
// The routine may be null, and it may also lack a symbol; both cases use the message without a
// name.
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
    // The caller must have checked that this_class is set. The variable is stored in the scope's
    // variable_1 and is not added to the parameter list, so the declared parameters still pair one
    // to one with the type's list.
    a_routine_type_supplement* extra = routine_extra(routine->type);
    a_type* object_type = extra->this_class;
    // The member's qualifiers belong to the object and the const to the pointer itself: in a const
    // member of X, this has the type "const X* const".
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
    // The type written in the declarator comes first; the type in the routine's parameter list
    // stands in when the entry has none.
    a_type* type = entry->type != nullptr ? entry->type : param->type;
    // Instantiation has to come before the completeness test, or a template class that has merely
    // not been needed yet would be reported as incomplete.
    instantiate_template_class_if_needed(type);
    if (is_incomplete_type(type) && !is_error_type(type)) {
        error_at(msg_incomplete_type, &entry->position);
        // The parameter is still declared, with the error type, so that the body can name it and
        // the walk over the two lists stays in step.
        type = get_error_type();
    }
    // A parameter can be auto or register; another storage class recorded in the entry is treated
    // as auto.
    uint8_t storage_class = param_storage_class(entry);
    if (storage_class != sc_auto && storage_class != sc_register)
        storage_class = sc_auto;
    a_variable* variable = alloc_variable(storage_class);
    variable->type = type;
    variable->flags2 |= vf2_parameter;
    variable->source_corresp.position = entry->position;
    add_to_parameters_list(variable);
    a_symbol* symbol = entry->symbol;
    // An unnamed parameter has no symbol. It still gets its variable, because it takes a place in
    // the parameter list.
    if (symbol != nullptr) {
        set_symbol_kind(symbol, sk_variable);
        symbol->variant.variable.ptr = variable;
        vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
        check_misra_hidden_identifier(symbol);
        record_symbol_declaration(rk_declaration | rk_definition, symbol, entry->position, FALSE);
    }
    // The check takes no position argument, so the global error_position points at this parameter
    // during the call and is put back afterwards.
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

// Gives TRUE when the return type can stand in a definition, and otherwise FALSE after reporting.
// A null return type, an error type and plain void pass at once. With deferred set, only
// completeness is examined, and an array or function type is an internal error since it should
// have been rejected earlier.
a_boolean check_function_definition_types(a_type* routine_type, a_source_position* position,
                                          a_boolean deferred, a_routine* routine) {
    a_type* return_type = skip_typerefs(routine_type)->variant.routine.return_type;
    if (return_type == nullptr)
        return TRUE;
    if (is_void_type(return_type)) {
        // In strict C a qualified void such as "const void f()" is diagnosed with the configured
        // severity. The answer follows that severity: below es_error the definition still counts
        // as acceptable.
        if (!is_cplusplus() && strict_mode &&
            !qualifiers_are_empty(accumulated_type_qualifiers(return_type, FALSE))) {
            diag_at(strict_mode_severity, msg_qualified_void_return, position);
            return strict_mode_severity < es_error;
        }
        return TRUE;
    }
    if (is_error_type(return_type))
        return TRUE;
    // A class template instance returned by value is completed here.
    if (is_cplusplus())
        instantiate_template_class_if_needed(return_type);
    a_type* skipped = skip_typerefs(return_type);
    if (deferred) {
        if (skipped->kind == tk_array || skipped->kind == tk_routine)
            internal_error("check_function_definition_types: bad deferred return type");
        if (!is_incomplete_type(return_type))
            return TRUE;
        report_incomplete_return(return_type, routine_type, position, routine);
        return FALSE;
    }
    // Returning a reference needs no complete type, so this test comes before the completeness
    // tests.
    if (skipped->kind == tk_pointer && skipped->variant.pointer.is_reference)
        return TRUE;
    if (skipped->kind != tk_array && skipped->kind != tk_routine &&
        !is_incomplete_type(return_type))
        return TRUE;
    // An incomplete class goes through the report that is made once per type. Arrays, functions
    // and other incomplete types fall through to the general message below, which carries no such
    // mark.
    if (is_class_kind_type(skipped) && is_incomplete_type(return_type)) {
        report_incomplete_return(return_type, routine_type, position, routine);
        return FALSE;
    }
    error_at(msg_bad_return_type, position);
    return FALSE;
}

// Finds the class member that a definition such as "void X::f() {}" refers to. A match has its
// routine updated in place. After an error a separate routine is made for the body, so the result
// has a routine on both paths; the caller reads it without a test.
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
        // The lookup may have found the class itself instead of a constructor. The types are
        // compared with typerefs skipped, and the constructor symbol replaces the class when there
        // is one.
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
        // The result type of a conversion function comes from its name, so it is filled in before
        // the type is used to look for the member.
        set_conversion_function_result(locator, routine_type);
        member = find_member_matching_type(found, routine_type, nullptr);
        // The object qualifiers are compared separately after the type match. "void X::f() const"
        // must not define a member declared as "void f()", so a difference here drops the match.
        if (member != nullptr && member->variant.routine.ptr != nullptr &&
            !qualifier_sets_equal(routine_extra(member->variant.routine.ptr->type)->this_qualifiers,
                                  extra->this_qualifiers))
            member = nullptr;
        if (member == nullptr) {
            // The weaker comparison with implicit members runs only after the exact match has
            // failed, and the flag remembers that the types were not identical.
            member = implicit_member_like(found, routine_type);
            like_implicit = member != nullptr;
        }
        if (member == nullptr || member->kind == sk_function_template) {
            if (member != nullptr) {
                // A definition of one of the template's specializations.
                identifier_locator named = *locator;
                // The report works on a copy of the locator, so that the caller's locator stays as
                // it was; it is used again below for the fallback symbol.
                report_specialization_without_template_header(member, &named, sc_unspecified, TRUE,
                                                              FALSE);
            } else if (found->kind == sk_overloaded_function)
                error_at_sym(msg_no_matching_instance, at, found);
            else
                error_at_sym(msg_incompatible_declaration, at, found);
            member = nullptr;
        }
    }
    a_routine* routine = member != nullptr ? member->variant.routine.ptr : nullptr;
    // Defining a member that the class declared only implicitly is an error, but an exact, still
    // undefined match is then treated as user-declared. Clearing the flag also keeps
    // define_implicit_member_function from generating a second body for it. A looser match is
    // dropped and gets a routine of its own.
    if (routine != nullptr && (routine->flags1 & rf1_implicitly_declared)) {
        error_at(msg_implicit_member_defined, at);
        if (like_implicit)
            routine = nullptr;
        else if (!routine_is_defined(routine))
            routine->flags1 &= uint8_t(~rf1_implicitly_declared);
    }
    // The earlier definition keeps its routine and body. The routine is remembered in
    // defined_member because the fallback below borrows its special kind.
    if (routine != nullptr && routine_is_defined(routine)) {
        error_at_sym(msg_already_defined, at, member);
        defined_member = routine;
        routine = nullptr;
    }
    a_symbol* symbol = member;
    if (routine != nullptr) {
        // The class qualifiers, linkage and special marks are copied before the comparison. The
        // out-of-class declarator does not carry them in full, and the comparison is meant to
        // judge the parameters and the return type.
        copy_routine_type_extra_info(routine->type, routine_type);
        // The parameters matched; a return type that differs makes the
        // definition incompatible with the member.
        if (!f_types_are_compatible(routine->type, routine_type, 0x9)) {
            error_at_sym(found->kind == sk_overloaded_function ? msg_no_matching_instance
                                                               : msg_incompatible_declaration,
                         at, found);
            routine = nullptr;
        }
    }
    if (routine != nullptr) {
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
        // Marking the copied locator as erroneous lets a symbol be made for the body's diagnostics
        // while the caller's locator keeps its flags.
        unentered.state_flags |= ilsf_erroneous;
        symbol =
            declare_symbol_from_locator(sk_member_function, &unentered, decl_scope_depth, TRUE);
        routine = alloc_routine_entry(routine_type, sc_unspecified, -1);
        symbol->variant.routine.ptr = routine;
        routine->source_corresp.position = *at;
        // A repeated constructor or destructor must still be parsed as one, with its member
        // initializers for instance. The special kind and the marks in the type are taken from the
        // same routine so that they agree when scan_function_body compares them.
        if (defined_member != nullptr) {
            set_routine_special_kind(routine, defined_member->special_kind);
            routine->special_kind_data = defined_member->special_kind_data;
            copy_routine_type_extra_info(defined_member->type, routine_type);
        } else if (routine_extra(routine_type)->this_class == nullptr) {
            routine_extra(routine_type)->this_class = class_type;
        }
        if (class_type != nullptr)
            vyr_make_class_member(nullptr, &routine->source_corresp, class_type);
        routine_extra(routine_type)->assoc_routine = routine;
    }
    // Inline, storage and what the declaration's context deferred.
    if (routine_info->flags & drf_inline) {
        // Reached before the inline flag is set below, so the test sees the state from earlier
        // declarations. The remark applies when the member was called or had its address taken
        // before it was known to be inline.
        if (!(routine->flags1 & rf1_inline) &&
            ((routine->flags1 & rf1_address_taken) || (routine->flags4 & rf4_called)))
            remark_at_sym(msg_inline_after_call, at, symbol);
        routine->flags1 |= rf1_inline;
    } else if (!gnu_cplusplus_mode && !exception_handling_enabled &&
               routine_info->exception_spec_position.seq != 0) {
        error_at(msg_exceptions_disabled, &routine_info->exception_spec_position);
    }
    // A routine with a definition here is no longer just an external reference.
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    // A member that is not inline may be used from another translation unit, so it is marked as
    // referenced even when nothing in this one refers to it.
    if (!(routine->flags1 & rf1_inline))
        routine->source_corresp.flags3 |= scf3_referenced;
    // A negative depth means that there is no scope with deferred checks and must be tested before
    // it is used as an index.
    if (access_deferral_depth >= 0 &&
        (scope_stack[access_deferral_depth].flags2 & ssf2_defers_access_checks))
        perform_deferred_access_checks_for_routine(routine);
    apply_routine_pragmas(symbol);
    process_bound_pragmas(symbol, nullptr);
    vyr_check_declaration_for_target(routine);
    return symbol;
}

// Declares the routine, then hands its body to scan_function_body. A name qualified by a class
// goes to scan_qualified_function_definition; other names, and qualified ones already marked as
// erroneous, go through decl_routine.
a_symbol* scan_function_definition(identifier_locator* locator, a_type* routine_type,
                                   decl_parse_state* parse_state, a_storage_class storage_class,
                                   a_decl_routine_info* routine_info, decl_specifier_info* info,
                                   decl_position_block* position, an_attribute* attributes) {
    a_type* type = routine_type;
    a_boolean from_typedef = FALSE;
    // The function type came from a typedef, as in "typedef int F(int); F f { }". After the error
    // the type is copied, so that what the definition writes into its supplement does not alter
    // the typedef.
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
        // Such a declarator supplies no parameter entries. The flag tells scan_function_body to
        // skip pairing entries with the type's parameters, which would otherwise end in a count
        // mismatch.
        if (from_typedef)
            parse_state->flags |= dpsf_typedef_type;
        a_symbol* member = scan_qualified_function_definition(locator, type, parse_state,
                                                              routine_info, info, position);
        a_routine* routine = member->variant.routine.ptr;
        mark_routine_defined(routine);
        scan_function_body(routine, parse_state, sfb_no_explicit_return);
        return member;
    }
    // Old-style parameter declarations stand between the declarator and the body, so they are read
    // before decl_routine sees the type: the parameter list is complete only afterwards. C++ has
    // no such form.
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
    // decl_routine reports its result through the symbol. A symbol of another kind holds no
    // routine in its variant, so the kind is tested before the pointer is read.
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

// Parses one body: it pushes the enclosing class or namespace scopes and the function scope,
// declares this and the parameters, scans constructor initializers or builds destructor
// destructions, parses the statements and unwinds. The options tell what the caller has already
// set up and whether the body is a template instance or is parsed apart from its declaration.
void scan_function_body(a_routine* routine, decl_parse_state* parse_state, unsigned options) {
    const a_boolean cplusplus = is_cplusplus();
    const a_boolean instance = (options & sfb_instance) != 0;
    a_source_position position = routine->source_corresp.position;
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    // The answer is not used: the body is parsed even when the return type is bad, so that errors
    // inside it are found as well.
    check_function_definition_types(routine->type, &position, FALSE, routine);
    // The function level and the levels it lies in.
    int32_t number = instance ? -1 : prototype_scope_number(parse_state);
    // These two record what was pushed here, so that the end of the function pops exactly that and
    // leaves scopes pushed by the caller alone.
    a_boolean class_pushed = FALSE;
    a_boolean namespace_pushed = FALSE;
    if (cplusplus && !instance) {
        if (routine->source_corresp.flags2 & scf2_class_member) {
            // A caller that has already reactivated the class says so in the options; pushing it a
            // second time would be redundant.
            if (!(options & sfb_class_reactivated)) {
                push_class_reactivation_scope(routine->source_corresp.parent.class_type, 0);
                class_pushed = TRUE;
            }
        } else {
            // For "void N::f() {}" written at file scope the routine's namespace is N while the
            // current one is not, so N is extended around the body and its names are visible
            // there. Inside N the two are equal and nothing is pushed.
            a_namespace* ns = routine->source_corresp.parent.namespace_entry;
            a_boolean in_instantiation =
                curr_scope_depth >= 0 &&
                scope_stack[curr_scope_depth].kind == ssk_template_instantiation;
            // A friend defined in its class sees the class's scope, which
            // lies in the namespace already.
            if (ns != nullptr && !in_instantiation && !(options & sfb_class_reactivated) &&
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
        // A C prototype may leave parameters unnamed, but a definition may not. In C++ an unnamed
        // parameter is allowed, so the test is confined to C.
        if (!cplusplus && (extra->flags3 & rtf3_prototyped) &&
            (parse_state->flags & dpsf_unnamed_param))
            error_at(msg_unnamed_parameter, &position);
        decl_param_entry* entry = parse_state->param_list;
        a_param_type* param = extra->param_type_list;
        // The declarator's entries and the type's parameters are walked in step, so the first
        // entry takes the first type, and so on.
        while (entry != nullptr && param != nullptr) {
            declare_function_parameter(entry, param);
            entry = entry->next;
            param = param->next;
        }
        // After an earlier error the lists may differ in length and the surplus is ignored.
        // Without one, a difference means that the declarator and the type were built
        // inconsistently.
        if ((entry != nullptr || param != nullptr) && front_end_error_count == 0)
            internal_error("scan_function_body: parameter count mismatch");
    } else if (parse_state->param_list != nullptr) {
        internal_error("scan_function_body: parameters of a typedef'd function type");
    }
    // Names declared within the parameter declarations, such as a struct tag, lived in the
    // prototype scope that has since been popped. They are entered here so that the body can see
    // them.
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
    // The try has to be handled before the constructor initializers, because they come after it in
    // the source: "X::X() try : m(0) { }".
    a_boolean function_try_block = curr_token == tok_try;
    if (function_try_block)
        begin_function_try_block();
    // The type's marks and the routine's special kind state the same fact twice and must agree,
    // since the code below relies on the special kind. The test is skipped after errors, which may
    // have left one of them unset.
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
        // Both kinds share one list in the scope. For a constructor the TRUE stands for a written
        // definition; gen_implicit_member_definition passes FALSE for a generated one.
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
    // The caller's extensions mode returns before the scopes are popped, so it does not leak into
    // the code after the body.
    if (options & sfb_declaration_modes)
        set_language_extensions_mode(saved_extensions ? 1 : 0);
    // The unwinding runs in the reverse order of the set-up: function scope, statement stack, then
    // the class or namespace scope.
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
    // The closing brace is looked at but not consumed, so it is still the current token on return.
    // A function try block ends with its handlers, and its end is not tested here.
    if (!function_try_block && curr_token != tok_rbrace)
        error_at(msg_expected_rbrace, &curr_token_pos);
}

// ---------------------------------------------------------------------------
// Implicit special member definitions

a_variable* make_implicit_parameter(a_type* type) {
    a_variable* variable = alloc_variable(sc_auto);
    variable->type = type;
    variable->flags2 |= vf2_parameter | vf2_compiler_generated;
    vyr_check_variable_declaration(variable, FALSE);
    add_to_parameters_list(variable);
    return variable;
}

namespace {

// The first message heads the report of an impossible implicit assignment. The next two are the
// lines under it, for a const member and for a reference member.
constexpr int msg_implicit_assignment_cannot_copy = 397;
constexpr int msg_const_line = 419;
constexpr int msg_reference_line = 420;
// Compared with special_kind_data to tell operator= from the other operator functions, which share
// the same special kind.
constexpr int opname_assign = 15;

// The qualifier set keeps the memory index in bits 8 to 15, beside the bit that says an index is
// present. A default attribute of 3 therefore adds 0x300 to that bit.
a_type_qualifier_set default_memory_qualifier() {
    return add_type_qualifiers(empty_type_qualifier_set, tq_memory_attribute) |
           (a_type_qualifier_set(vyr_default_pointer_memory_attribute() & 0xFF) << 8);
}

a_boolean is_const_field(a_field* field) {
    return qualifiers_include_any(accumulated_type_qualifiers(field->type, TRUE), tq_const);
}

// The class under array levels (null when none).
a_type* class_under_arrays(a_type* type) {
    a_type* t = skip_typerefs(type);
    while (t->kind == tk_array)
        t = skip_typerefs(t->variant.array.element_type);
    return is_class_kind_type(t) ? t : nullptr;
}

// Pz397 with a line per const or reference member: such members cannot be
// assigned. FALSE when there was one.
a_boolean check_implicit_assignment_possible(a_type* class_type) {
    a_boolean started = FALSE;
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        a_symbol* symbol = f->source_corresp.symbol;
        // The reference test comes first, so each member yields at most one line. Zero stands for
        // a member that does not stand in the way.
        int line = is_reference_type(skip_typerefs(f->type)) ? msg_reference_line
                   : is_const_field(f)                       ? msg_const_line
                                                             : 0;
        if (line == 0 || symbol == nullptr)
            continue;
        // The heading is issued at the first offending member, so a class without one produces no
        // output. The following members add their lines to the same report, which finish_diag_info
        // closes.
        if (!started) {
            a_source_position position = class_type->source_corresp.position;
            plain_error_at(msg_implicit_assignment_cannot_copy, &position);
            started = TRUE;
        }
        diag_info_sym(line, symbol);
    }
    if (started)
        finish_diag_info();
    return !started;
}

// Builds operands and calls in a context of their own.
struct a_detached_expression {
    // Starting from an empty stack keeps the generated operands apart from an expression that may
    // be in progress. The stack entry lives inside this object, so the object must stay in place
    // until its destructor has run.
    a_detached_expression() : saved(expr_stack_top) {
        expr_stack_top = nullptr;
        push_expr_stack(esk_normal, &entry, TRUE);
    }
    // Restores the previous stack on each way out of the scope, including the early return on an
    // error. The entry is popped only if it is still on top.
    ~a_detached_expression() {
        if (expr_stack_top == &entry)
            pop_expr_stack();
        expr_stack_top = saved;
    }
    an_expr_stack_entry* saved;
    an_expr_stack_entry entry;
};

// A generated statement has no source text, so its start, end and header end all share the given
// position. Returning the argument lets the call wrap the allocation.
a_statement* positioned(a_statement* statement, a_source_position position) {
    statement->position = position;
    statement->end_position = position;
    statement->header_end_position = position;
    return statement;
}

// An lvalue operand designating the object at the address.
void make_lvalue_operand(an_expr_node* address, an_operand* operand) {
    make_expression_operand(address, type_pointed_to(address->type), operand);
    operand->value_kind = vk_lvalue;
}

// The call of the copy assignment operator of the objects at the two
// addresses, as a statement (null when it cannot be made).
a_statement* gen_member_assignment_call(a_routine* routine, an_expr_node* target,
                                        an_expr_node* source, a_source_position position) {
    a_detached_expression context;
    an_operand left;
    an_operand right;
    make_lvalue_operand(target, &left);
    make_lvalue_operand(source, &right);
    left.position = right.position = left.end_position = right.end_position = position;
    an_operand result;
    call_selected_operator_function(routine->source_corresp.symbol, &left, &right, &position,
                                    &result);
    // Null tells the callers to leave the statement out; the append helper and the array loop both
    // test for it.
    if (is_error_operand(&result))
        return nullptr;
    an_expr_node* node = make_node_from_operand(&result);
    return positioned(make_expr_statement(node), position);
}

// The address of element index (a variable) of the array at the address.
an_expr_node* element_address(an_expr_node* array, a_type* element, a_variable* index) {
    a_type* pointer = make_pointer_type(element);
    // The array is cast to a pointer to its innermost element first, so the index counts those
    // elements directly. In "X a[2][3]" index 4 is a[1][1], and no nested index is needed.
    an_expr_node* base = make_cast_node(array, pointer);
    base->next = make_variable_node(index);
    return make_operator_node(eok_address_select, pointer, base);
}

// Counts index from 0 and calls the copy assignment on each element of the
// two arrays: "index = 0; do ... while (++index < count);".
void gen_array_assignment_loop(a_routine* routine, a_type* array_type, an_expr_node* target,
                               an_expr_node* source, a_source_position position,
                               a_statement*** tail) {
    a_type* skipped = skip_typerefs(array_type);
    a_type* element = skip_typerefs(innermost_array_element_type(skipped));
    // The total size divided by the innermost element's size covers several dimensions at once: "X
    // a[2][3]" with an 8-byte X gives 48 / 8 = 6. A zero element size or an empty array gives zero
    // and no loop, which matters because a do-while runs its body at least once.
    uint64_t count = element->size != 0 ? skipped->size / element->size : 0;
    if (count == 0)
        return;
    a_type* int_type = get_integer_type(ik_int);
    a_variable* index = make_temporary_variable(int_type);
    index->flags3 |= vf3_compiler_temporary;
    a_statement* start = positioned(
        make_expr_statement(make_assignment_through(make_address_of_variable_node(index),
                                                    make_integer_constant_node(0, ik_int))),
        position);
    // The element type must carry the source's qualifiers, or a const source array would be
    // presented to the operator as modifiable elements.
    a_type_qualifier_set source_qualifiers =
        accumulated_type_qualifiers(type_pointed_to(source->type), TRUE);
    a_type* source_element = qualifiers_are_empty(source_qualifiers)
                                 ? element
                                 : make_qualified_type(element, source_qualifiers);
    a_statement* call =
        gen_member_assignment_call(routine, element_address(target, element, index),
                                   element_address(source, source_element, index), position);
    // Leaves before anything is linked, so the caller's statement list is unchanged when the call
    // cannot be built.
    if (call == nullptr)
        return;
    a_statement* body = positioned(alloc_statement(stmk_block), position);
    body->variant.block.statements = call;
    body->variant.block.extra_info->end_position = position;
    an_expr_node* sum_operands = make_variable_node(index);
    sum_operands->next = make_integer_constant_node(1, ik_int);
    an_expr_node* sum =
        make_operator_node(which_binary_operator("+", int_type), int_type, sum_operands);
    an_expr_node* advance = make_assignment_through(make_address_of_variable_node(index), sum);
    // The assignment is the left operand of the comparison and yields the index after the
    // increment. With a count of 6 the body runs for 0 to 5; then the index becomes 6, 6 < 6 fails
    // and the loop ends.
    advance->next = make_integer_constant_node(int64_t(count), ik_int);
    an_expr_node* condition =
        make_operator_node(which_binary_operator("<", int_type), int_type, advance);
    a_statement* loop = positioned(alloc_statement(stmk_do_while), position);
    loop->expr = condition;
    loop->variant.loop.body = body;
    **tail = start;
    // The caller's tail is moved to the loop's next link as well. If it stayed where it was, the
    // next appended statement would overwrite the start assignment and lose the loop.
    start->next = loop;
    *tail = &loop->next;
}

// The body of an implicit copy assignment: the whole object at once when
// the class is assigned bitwise, else member by member, then "return
// *this".
a_statement* gen_implicit_assignment_body(a_routine* routine, a_type* class_type,
                                          a_variable* source) {
    a_source_position position = class_type->source_corresp.position;
    a_statement* head = nullptr;
    a_statement** tail = &head;
    // The tail points at the link to fill in next, which is the head for the first statement, so
    // an empty list needs no special case. A null statement is ignored, which lets failed calls be
    // passed straight in.
    auto append = [&](a_statement* statement) {
        if (statement == nullptr)
            return;
        *tail = statement;
        tail = &statement->next;
    };
    a_type* source_type = type_pointed_to(skip_typerefs(source->type));
    a_type_qualifier_set source_qualifiers = accumulated_type_qualifiers(source_type, TRUE);
    a_type* source_pointer = make_pointer_type(source_type);
    // These build a new node on every use. Nodes are chained into their parent's operand list
    // through next, so one node shared by two expressions would tie their lists together.
    auto this_address = [&]() { return this_param_value_expr(); };
    auto source_address = [&]() {
        return make_cast_node(make_variable_node(source), source_pointer);
    };
    if (class_assigns_bitwise(class_type)) {
        append(positioned(make_expr_statement(make_assignment_through(
                              this_address(), dereference_address_node(source_address()))),
                          position));
    } else {
        // The memory of the object assigned: the one this points into.
        a_type_qualifier_set this_qualifiers =
            skip_typerefs(routine->type)->variant.routine.extra_info->this_qualifiers;
        // A memory qualifier on the member function decides where the object lies; without one,
        // the memory used for new objects of the class is taken. The result guides which operator=
        // is selected for the bases and members.
        int object_memory = qualifiers_include_any(this_qualifiers, tq_memory_attribute)
                                ? int(memory_attribute_index(this_qualifiers))
                                : vyr_memory_for_new_expression(class_type);
        // The base subobjects first, in declaration order: bitwise or by the
        // base's own copy assignment.
        a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
        for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
             b = b->next) {
            // An indirect nonvirtual base is left to the assignment of the direct base that
            // contains it. Virtual bases are handled here even when indirect.
            if (!(b->flags & (bcf_direct | bcf_virtual)))
                continue;
            a_type* base = skip_typerefs(b->type);
            // A base without storage has no bits to assign; its own
            // operator= still runs.
            if ((b->flags & bcf_no_storage) && class_assigns_bitwise(base))
                continue;
            an_expr_node* target = this_address();
            an_expr_node* from = source_address();
            cast_to_base_class_pointer(b, base, FALSE, TRUE, FALSE, &target, &position);
            // The source keeps its qualifiers through the cast, so a const source object yields a
            // const base and can select an operator that takes one.
            cast_to_base_class_pointer(b,
                                       qualifiers_are_empty(source_qualifiers)
                                           ? base
                                           : make_qualified_type(base, source_qualifiers),
                                       FALSE, TRUE, FALSE, &from, &position);
            if (class_assigns_bitwise(base)) {
                append(positioned(make_expr_statement(make_assignment_through(
                                      target, dereference_address_node(from))),
                                  position));
                continue;
            }
            a_boolean by_value = FALSE;
            a_routine* assignment = select_copy_assignment_operator(
                base, source_qualifiers, object_memory, &position, &by_value);
            // Without a selected operator the base contributes no statement, and the remaining
            // bases and members are still processed.
            if (assignment != nullptr)
                append(gen_member_assignment_call(assignment, target, from, position));
        }
        for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
             f = f->next) {
            // check_implicit_assignment_possible runs before this function and turns such classes
            // away, so meeting one here without an earlier error is an internal inconsistency.
            // After errors the member is just skipped.
            if (is_reference_type(skip_typerefs(f->type)) || is_const_field(f)) {
                if (front_end_error_count == 0)
                    internal_error("gen_implicit_assignment_body: const or reference member");
                continue;
            }
            a_type* type = skip_typerefs(f->type);
            a_type* member_class = class_under_arrays(f->type);
            // Looks through arrays, so an array of class objects takes this path too. Classes that
            // can be assigned bitwise fall through to the plain assignments below.
            if (member_class != nullptr && !class_assigns_bitwise(member_class)) {
                // A member of a const object is itself const, so the source's qualifiers are
                // merged with the member's own before the operator is chosen.
                a_type_qualifier_set q = merge_type_qualifiers(
                    source_qualifiers, accumulated_type_qualifiers(f->type, TRUE));
                a_boolean by_value = FALSE;
                a_routine* assignment = select_copy_assignment_operator(
                    member_class, q, object_memory, &position, &by_value);
                if (assignment == nullptr)
                    continue;
                an_expr_node* target = make_field_selection_node(this_address(), f);
                an_expr_node* from = make_field_selection_node(source_address(), f);
                if (type->kind == tk_array)
                    gen_array_assignment_loop(assignment, type, target, from, position, &tail);
                else
                    append(gen_member_assignment_call(assignment, target, from, position));
                continue;
            }
            an_expr_node* target = make_field_selection_node(this_address(), f);
            an_expr_node* value = make_field_lvalue_node(source_address(), f);
            if (type->kind == tk_array) {
                // An array of scalars is assigned whole.
                target->next = value;
                value->next = nullptr;
                append(positioned(
                    make_expr_statement(make_operator_node(eok_struct_assign, type, target)),
                    position));
            } else {
                append(positioned(make_expr_statement(make_assignment_through(target, value)),
                                  position));
            }
        }
    }
    a_type* return_type = skip_typerefs(routine->type)->variant.routine.return_type;
    a_statement* ret = positioned(alloc_statement(stmk_return), position);
    // A reference is represented as a pointer, so "return *this" becomes the address in this, cast
    // to the reference type that the operator returns.
    ret->expr = make_cast_node(this_address(), return_type);
    append(ret);
    a_statement* body = positioned(alloc_statement(stmk_block), position);
    body->variant.block.statements = head;
    return body;
}

a_boolean is_copy_assignment(a_routine* routine) {
    // The kind is tested first because special_kind_data is compared with an operator's number,
    // which has meaning for operator functions.
    return routine->special_kind == sfk_operator && routine->special_kind_data == opname_assign;
}

// An implicitly declared special member defined as if written in the class:
// a constructor's member initializations (copies for a copy constructor),
// a destructor's member destructions, or a copy assignment's memberwise
// body.
void gen_implicit_member_definition(a_routine* routine) {
    a_type* class_type = routine->source_corresp.parent.class_type;
    if (class_type == nullptr || !is_class_kind_type(skip_typerefs(class_type)))
        internal_error("gen_implicit_member_definition: routine of no class");
    if (routine->special_kind != sfk_constructor && routine->special_kind != sfk_destructor &&
        !is_copy_assignment(routine))
        internal_error("gen_implicit_member_definition: bad special kind");
    // The class may belong to another unit of a multi-file run: its members
    // are generated in that unit.
    a_boolean other_unit = push_trans_unit_of_symbol(routine->source_corresp.symbol);
    // The mark is set before generation begins. define_implicit_member_function turns away a
    // routine that is already defined, so a request for this same member during its own generation
    // does not start it again.
    mark_routine_defined(routine);
    int saved_access_depth = access_scope_depth;
    // The access depth is unset while the member is generated and restored at the end, so the
    // place that happened to need the member does not influence it.
    access_scope_depth = -1;
    a_struct_stmt_stack_save saved_stack;
    save_struct_stmt_stack(&saved_stack);
    push_class_and_template_reactivation_scope(class_type, FALSE, 0);
    if (routine->storage_kind == sc_extern)
        routine->storage_kind = sc_unspecified;
    a_scope* scope = push_scope(ssk_function, -1, nullptr, routine);
    a_routine_type_supplement* extra = routine_extra(routine->type);
    extra->assoc_routine = routine;
    if (scope != nullptr && extra->this_class != nullptr) {
        make_this_parameter(routine, scope);
        // The object's memory is named in the type of this, as in a
        // written member's, so that its members' addresses are those of a
        // declared object.
        a_variable* this_param = scope->function.variable_1;
        a_type* object = type_pointed_to(skip_typerefs(this_param->type));
        // A memory qualifier already in the type is kept. Otherwise the type of this is rebuilt
        // around the object with the default one, and the const on the pointer has to be added
        // again.
        if (!qualifiers_include_any(accumulated_type_qualifiers(object, TRUE), tq_memory_attribute))
            this_param->type = make_qualified_type(
                make_pointer_type(f_make_qualified_type(object, default_memory_qualifier())),
                tq_const);
    }
    // Copy constructors and copy assignments have one parameter, the source object. For a default
    // constructor or a destructor this stays null.
    a_variable* source = nullptr;
    if (extra->param_type_list != nullptr) {
        source = make_implicit_parameter(extra->param_type_list->type);
        source->param_type = extra->param_type_list;
    }
    a_source_position position = class_type->source_corresp.position;
    a_ctor_init* inits = nullptr;
    a_statement* body = nullptr;
    if (is_copy_assignment(routine)) {
        a_type* skipped = skip_typerefs(class_type);
        // When a const or reference member prevents the assignment, the body stays null and the
        // fallback below supplies one that returns *this, so the routine still has a well-formed
        // body.
        if (check_implicit_assignment_possible(skipped) && source != nullptr)
            body = gen_implicit_assignment_body(routine, skipped, source);
    } else {
        inits = routine->special_kind == sfk_constructor ? scan_ctor_initializers(routine, FALSE)
                                                         : gen_member_destructions(routine);
    }
    // Constructors and destructors arrive here too: their work is in the initializer or
    // destruction list, and the body needs just a return.
    if (body == nullptr) {
        body = positioned(alloc_statement(stmk_block), position);
        a_statement* ret = positioned(alloc_statement(stmk_return), position);
        if (is_copy_assignment(routine) && scope != nullptr)
            ret->expr = make_cast_node(this_param_value_expr(),
                                       skip_typerefs(routine->type)->variant.routine.return_type);
        body->variant.block.statements = ret;
    }
    if (body->kind != stmk_block)
        internal_error("gen_implicit_member_definition: body is no block");
    body->variant.block.extra_info->end_position = position;
    // The block ends in a return statement, so control does not run off its end.
    body->variant.block.extra_info->flags &= uint8_t(~bsf_end_reachable);
    if (scope != nullptr) {
        scope->function.ctor_inits = inits;
        scope->assoc_statement = body;
        body->variant.block.extra_info->assoc_scope = scope;
    }
    // Everything is undone in the reverse order of the set-up above, down to the translation unit,
    // which was entered first.
    pop_scope();
    pop_class_reactivation_scope();
    restore_struct_stmt_stack(&saved_stack);
    access_scope_depth = saved_access_depth;
    if (other_unit)
        pop_trans_unit();
}

} // namespace

// May be called whenever a member is needed: a null routine, a user-declared one, one already
// defined and one outside a class return without effect, so repeated requests generate a single
// body.
void define_implicit_member_function(a_routine* routine) {
    if (routine == nullptr || !(routine->flags1 & rf1_implicitly_declared) ||
        (routine->source_corresp.flags3 & scf3_defined) ||
        !(routine->source_corresp.flags2 & scf2_class_member))
        return;
    // A trivial default constructor does nothing and is never called.
    if (routine->flags2 & rf2_trivial_default_constructor)
        return;
    // The same kinds are tested in gen_implicit_member_definition, where another kind is an
    // internal error. Here it simply means that there is nothing to generate.
    if (routine->special_kind != sfk_constructor && routine->special_kind != sfk_destructor &&
        !is_copy_assignment(routine))
        return;
    gen_implicit_member_definition(routine);
}

void mark_class_members_needed(a_type* class_type) {
    // An implicit virtual destructor is in the class's table: it is
    // generated with the class's constructors and destructor.
    a_class_symbol_supplement* info = class_symbol_supplement(class_type);
    // A class without a recorded destructor needs nothing. For a nonvirtual destructor no table
    // entry demands a definition, and a user-declared virtual one is turned away by
    // define_implicit_member_function.
    if (info != nullptr && info->destructor != nullptr) {
        a_symbol* destructor = fundamental_symbol(info->destructor);
        if (destructor->kind == sk_member_function && destructor->variant.routine.ptr != nullptr &&
            (destructor->variant.routine.ptr->flags1 & rf1_virtual))
            define_implicit_member_function(destructor->variant.routine.ptr);
    }
}

// Recurses through direct bases, which reaches the indirect ones in turn: with C derived from B
// and B from A, all polymorphic, a call for C handles C, B and A. A class that is not polymorphic
// ends its branch. A base reached along two paths is visited twice, without harm, since its
// destructor is then already defined.
void mark_class_and_bases_members_needed(a_type* class_type) {
    a_type* skipped = skip_typerefs(class_type);
    if (!is_class_kind_type(skipped) ||
        !(skipped->variant.class_struct_union.class_flags1 & ctf1_polymorphic))
        return;
    mark_class_members_needed(skipped);
    a_class_type_supplement* extra = skipped->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (b->flags & bcf_direct)
            mark_class_and_bases_members_needed(b->type);
    }
}
