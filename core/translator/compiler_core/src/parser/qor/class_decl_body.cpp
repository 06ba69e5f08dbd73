// Class bodies: the member loop between the braces, access labels, and one
// member declaration with its declarators handed to the data-member,
// member-function, friend and anonymous-member code.

#include "parser/qor/class_decl.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/decls_labels.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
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

// A virtual function declared without a body where no later definition can
// be written: in a local class, or in an unnamed class (or a class nested in
// one through member classes).
void check_virtual_function_defined(a_symbol* symbol, a_type* class_type,
                                    a_class_definition_state* state, a_source_position* position) {
    // fundamental_symbol may resolve to something other than a member function, and an erroneous
    // declaration may yield no symbol. In both cases routine stays null and the check ends without
    // a diagnostic.
    a_symbol* f = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
    a_routine* routine =
        f != nullptr && f->kind == sk_member_function ? f->variant.routine.ptr : nullptr;
    // The caller scans a pure specifier before it runs this check, so rf1_pure is tested here only
    // after "= 0" has been read. Called earlier, a pure virtual function would look like one
    // lacking its body.
    if (routine == nullptr || !(routine->flags1 & rf1_virtual) || (routine->flags1 & rf1_pure))
        return;
    if (state->flags_b & cdsb_local_class) {
        error_at_sym(329, position, symbol);
        return;
    }
    // An instantiation skips the walk below, but not the local-class test above, which comes
    // first.
    if (state->flags_a & cdsa_instantiation)
        return;
    // Walks outwards from the class itself and stops at the first unnamed class or at one that is
    // no class member. For a named B inside an unnamed class, B has a name and is a member, so the
    // walk moves to its parent, finds no name there and reports 782. A named class at namespace
    // scope leaves on the first pass.
    for (a_type* c = class_type; c != nullptr;) {
        if (c->source_corresp.name == nullptr) {
            error_at_sym(782, position, symbol);
            return;
        }
        if (!(c->source_corresp.flags2 & scf2_class_member))
            break;
        c = c->source_corresp.parent.class_type;
    }
}

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The class level of the body being parsed.
a_scope_stack_entry* class_level() {
    // This is the innermost scope whatever its kind, so it is the class's own level only until
    // pop_scope. Users either check the kind or read it before the pop.
    return &scope_stack[curr_scope_depth];
}

// Keeps the two copies of the current access in step: the one in the state, handed to
// member_using_decl, and the one on the scope level. The codes are 0 for public, 1 for protected
// and 2 for private, as scan_member_access_specifiers maps them.
void set_member_access(a_class_definition_state* state, uint8_t access) {
    state->access = access;
    a_scope_stack_entry* level = class_level();
    // Without the kind test, a call made while another sort of scope is innermost would write the
    // access into an entry that is no class.
    if (level->kind == ssk_class)
        level->member_access = access;
}

// C: an unnamed field of the error type stands for the missing members.
void declare_dummy_member(a_type* class_type, a_class_definition_state* state) {
    // The field replaces the head of the field list instead of being appended, so this may run
    // only while the class has no fields. Head and last_field both end up pointing at it.
    a_field* field = alloc_field();
    field->type = get_error_type();
    field->source_corresp.position = curr_token_pos;
    field->source_corresp.symbol = unnamed_field_symbol();
    class_type->variant.class_struct_union.field_list = field;
    state->last_field = field;
}

// Reports "friend", "virtual" or "explicit" misuse at most once.
void check_friend_or_virtual_on_nonfunction(a_member_decl_info* record, a_boolean is_function,
                                            a_boolean is_static, a_type* class_type,
                                            identifier_locator* locator) {
    // The friend and virtual pair is tested first and ends the check, so "friend virtual" gets 277
    // and none of the virtual diagnostics that follow.
    a_decl_spec_result result = record->spec_result;
    if ((result & dsf_friend) && (result & dsf_virtual)) {
        error_at(277, &record->position);
        return;
    }
    if (!(result & dsf_virtual))
        return;
    // A union cannot have virtual functions, so a function in one is reported like a nonfunction.
    if (!is_function || class_type->kind == tk_union) {
        error_at(377, &record->position);
        return;
    }
    // Operator kinds 1 to 4 are the allocation and deallocation functions. They are static members
    // even when "static" is not written, so "virtual" clashes with them just as it does with an
    // explicit static. class_member_declaration tests the same range.
    a_boolean allocation = (locator->name_flags & ilnf_operator_function) &&
                           locator->operator_info.operator_kind >= 1 &&
                           locator->operator_info.operator_kind <= 4;
    if (is_static || allocation)
        error_at(314, &record->position);
}

// The declarator control word of a member.
a_declarator_control member_declarator_control(a_member_decl_info* record, a_boolean constructor) {
    // In C the control word is fixed; the specifiers and the constructor flag matter for C++
    // alone.
    if (!is_cplusplus())
        return dcc_name | dcc_member;
    a_declarator_control control = dcc_name | dcc_operator_names_allowed;
    if (!(record->spec_result & dsf_type_given) && qualifiers_are_empty(record->qualifiers))
        control |= dcc_no_special_checks;
    if (constructor)
        control |= dcc_constructor;
    if (record->storage_class == sc_typedef)
        control |= dcc_typedef;
    // A friend's declarator does not declare a member of this class. dcc_member therefore stays
    // off below, and the caller passes declarator() a null class to match.
    if (record->spec_result & dsf_friend)
        control |= dcc_keep_own_class | dcc_lookup_option_2;
    // In C++ dcc_member marks nonstatic members, so typedefs, statics and friends go without it.
    // The caller also uses the bit to decide whether vyr_check_type_attributes runs on the
    // specifier type.
    if (record->storage_class != sc_typedef && record->storage_class != sc_static &&
        !(record->spec_result & dsf_friend))
        control |= dcc_member;
    if (record->flags & mdf_member_template)
        control |= dcc_lookup_option_80;
    return control;
}

// A member class defined outside its class: a typeref standing for it goes
// to the types list of the scope that holds the definition, so that the
// class is lowered there, after the classes it may use.
void add_out_of_class_definition_placeholder(a_type* class_type, int depth) {
    // Either flag ends the call, and tf2_defined_outside_class is set at the end, so a class gets
    // at most one placeholder here however often this is called.
    if (class_type->flags2 & (tf2_defined_outside_class | tf2_has_placeholder))
        return;
    a_memory_region saved;
    // The typeref goes on a scope's types list, so it is allocated in the file-scope region and
    // not in whichever region happens to be current. The former region is restored right after the
    // allocation.
    switch_to_file_scope_region(&saved);
    a_type* placeholder = alloc_type(tk_typeref);
    switch_back_to_region(saved);
    placeholder->byte_1 = placeholder_out_of_class_definition;
    placeholder->variant.typeref.type = class_type;
    if (depth == namespace_scope_depth)
        set_namespace_membership(nullptr, placeholder, nullptr);
    f_add_to_types_list(placeholder, depth, FALSE);
    class_type->flags2 |= tf2_defined_outside_class;
}

// A qualified name whose qualifier is not the class itself, directly
// followed by ";", declares the access of a base member.
a_boolean is_access_declaration(a_type* class_type) {
    // A cheap lookahead: unless the declaration starts with "name ::" or "::", it is left as it is
    // and figis is not called.
    if (!((curr_token == tok_identifier && peek_next_token() == tok_colon_colon) ||
          curr_token == tok_colon_colon))
        return FALSE;
    // The tests after this call treat the whole qualified name as the current token, with its
    // qualifier in curr_identifier_locator and the ";" as the next token.
    if (!figis(fgo_quiet, nullptr) || curr_token != tok_identifier)
        return FALSE;
    const identifier_locator& locator = curr_identifier_locator;
    if (!(locator.name_flags & ilnf_qualified) || peek_next_token() != tok_semicolon)
        return FALSE;
    // Typerefs are stripped on both sides, so an alias of the class still counts as the class
    // itself. In class D, "B::x;" gives TRUE and "D::x;" gives FALSE; a qualifier that is not a
    // class also gives TRUE.
    return !(locator.state_flags & ilsf_qualifier_is_class) ||
           skip_typerefs(locator.qualifier.class_type) != skip_typerefs(class_type);
}

} // namespace

// ===========================================================================
// The class body
// ===========================================================================

a_boolean scan_class_definition(a_type* class_type, int type_list_depth, int declaration_depth,
                                uint8_t flags, a_boolean qualified_definition,
                                a_boolean instantiation, a_boolean explicit_specialization,
                                a_source_position* end_position) {
    (void)explicit_specialization;
    const a_boolean cplusplus = is_cplusplus();
    // A member class defined outside its class, or a namespace member
    // defined outside its namespace, is already listed where it was
    // declared; a member class sees its enclosing class.
    a_boolean enclosing_reactivated = FALSE;
    if (cplusplus && qualified_definition && !instantiation) {
        // The -1 goes to complete_class_definition in place of a scope depth. declaration_depth is
        // left alone, since the placeholder made at the end still needs it.
        type_list_depth = -1;
        a_source_corresp* entity = &class_type->source_corresp;
        // The flag set here records the push, so that both ways out of this function, the missing
        // "{" and the normal end, pop the enclosing class exactly when it was pushed.
        if ((entity->flags2 & scf2_class_member) && entity->parent.class_type != nullptr) {
            push_class_reactivation_scope(entity->parent.class_type, 0);
            enclosing_reactivated = TRUE;
        }
    }
    // Class bodies nested in member declarations recurse: without end they
    // stop the compilation (Pz143) like nested expressions.
    a_nested_expression_guard nesting;
    // Must be decremented on both ways out. At the end, a value of 1 identifies the outermost
    // class.
    ++class_definition_nesting;
    a_class_definition_state state{};
    state.class_type = class_type;
    state.flags_a = cdsa_no_data_member;
    // Just two bits of flags are used: the local-class bit is copied into flags_b, and the
    // list-at-completion bit gets a field of its own.
    state.flags_b = uint8_t(flags & cdsb_local_class);
    state.list_at_completion = (flags & cdsf_list_at_completion) != 0;
    state.access = 0;
    if (instantiation)
        state.flags_a |= cdsa_instantiation;
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    // Both copy operations start out as trivial, before the base clause and the members are
    // scanned. For target types the end of this function sets the same bits again, whatever the
    // scan made of them.
    if (supplement != nullptr)
        supplement->special_flags |= csb1_trivial_copy_assignment | csb1_trivial_copy_construction;
    auto& info = class_type->variant.class_struct_union;
    // Zero means that no pack alignment has been recorded yet; a value already there is kept. The
    // current alignment is read before any member is scanned.
    if (class_pack_alignment(class_type) == 0)
        class_pack_alignment(class_type) = curr_pack_alignment();
    if (language_extensions_enabled())
        info.class_flags1 |= ctf1_extensions;
    if (cplusplus)
        set_class_linkage_bits(class_type);
    if (cplusplus && curr_token == tok_colon) {
        // Error recovery inside the base clause must halt at the body's "{" and not run past it.
        // The token is removed right after the clause, to keep the stop tokens balanced.
        add_stop_token(tok_lbrace);
        scan_base_clause(class_type, &state);
        remove_stop_token(tok_lbrace);
        // Having a base clause is enough, whatever the bases look like.
        state.flags_a |= cdsa_not_aggregate | cdsa_nontrivial_construction;
        // No body follows. The stop token stack, the class scope and the routine fixup have not
        // been touched yet, so only the reactivated enclosing class and the nesting count need
        // undoing.
        if (curr_token != tok_lbrace) {
            if (class_type->kind != tk_union)
                syntax_error(243);
            if (enclosing_reactivated)
                pop_class_reactivation_scope();
            --class_definition_nesting;
            return FALSE;
        }
    }
    // The body recovers from errors against its own stop tokens, not against those of the
    // construct around it.
    push_stop_token_stack();
    get_token(); // "{"
    add_stop_token(tok_rbrace);
    push_scope(ssk_class, -1, class_type, nullptr);
    // The current fixup may belong to a member declaration of an enclosing class whose specifiers
    // contain this body. It is set aside, because the member loop calls finish_curr_routine_fixup
    // and would otherwise close the outer one; it is put back at the end.
    a_routine_fixup* saved_fixup = curr_routine_fixup;
    curr_routine_fixup = nullptr;
    // Access is public while the injected class name is made, so the name is accessible even in a
    // "class". The default access for members is set afterwards, once the body turns out not to be
    // empty.
    set_member_access(&state, 0);
    if (cplusplus && class_type->source_corresp.symbol != nullptr)
        make_injected_class_name_symbol(class_type->source_corresp.symbol);
    // An empty body has three outcomes: GNU C records it in a flag, other C reports 169 and adds a
    // dummy field, and C++ accepts it silently.
    if (curr_token == tok_rbrace) {
        if (gnu_c_mode)
            info.class_flags3 |= ctf3_empty_body;
        else if (!cplusplus) {
            error_at(169, &curr_token_pos);
            declare_dummy_member(class_type, &state);
        }
    } else {
        // Members start out private (2) in a "class" and public (0) in a struct or union.
        set_member_access(&state, class_type->kind == tk_class ? 2 : 0);
        // The end-of-source test keeps a body without "}" from looping forever; expect_token below
        // then reports the missing brace.
        while (curr_token != tok_rbrace && curr_token != tok_end_of_source) {
            add_stop_token(tok_semicolon);
            select_curr_construct_pragmas(FALSE);
            a_symbol* declared = nullptr;
            a_boolean handled = FALSE;
            // Labels are read first and the same pass goes on with the member after them. When "}"
            // follows directly, as in "public: }", there is no member to parse, and the early exit
            // has to remove the ";" stop token itself.
            if (cplusplus && scan_member_access_specifiers(&state) && curr_token == tok_rbrace) {
                remove_stop_token(tok_semicolon);
                break;
            }
            // Must be tested before the stray ";" case. A placeholder is also a ";" token, and
            // would otherwise be warned about and thrown away.
            if (cplusplus && curr_token == tok_semicolon &&
                curr_token_placeholder_member != nullptr &&
                declare_member_template_from_placeholder(&state)) {
                handled = TRUE;
            } else if (curr_token == tok_semicolon &&
                !(!cplusplus && (state.flags_a & cdsa_no_data_member) &&
                  peek_next_token() == tok_rbrace)) {
                // A stray ";" is skipped with a warning. The C body "{ ; }" with no data member
                // does not come here: the condition above lets it through to
                // class_member_declaration.
                warning_at(381, &curr_token_pos);
                discard_unbound_pragmas();
                get_token();
                handled = TRUE;
            } else if (curr_token == tok_asm || curr_token == tok_asm_text) {
                // A C structure has no scope of its own to hold the entry:
                // the declaration is refused (Pz412).
                scan_asm_declaration(cplusplus, FALSE);
                handled = TRUE;
            } else if (cplusplus &&
                       (curr_token == tok_using || is_access_declaration(class_type))) {
                // Takes the access in force at this point of the body, so labels earlier in the
                // class govern the redeclared name.
                member_using_decl(class_type, state.access);
                handled = TRUE;
            } else if (cplusplus && (curr_token == tok_template || curr_token == tok_export ||
                                     (gnu_cplusplus_mode && curr_token == tok_extern &&
                                      peek_next_token() == tok_template))) {
                scan_member_template_declaration(&state);
                handled = TRUE;
            }
            if (!handled) {
                a_boolean consumed = FALSE;
                declared = class_member_declaration(class_type, &state, nullptr, FALSE, nullptr,
                                                    &consumed, nullptr, nullptr);
                // consumed is TRUE when the declaration has dealt with its own end, for instance
                // after a function body. Otherwise a ";" is due; leaving it out just before "}"
                // costs a warning, anywhere else an error.
                if (!consumed) {
                    if (curr_token == tok_rbrace)
                        warning_at(65, &curr_token_pos);
                    else
                        expect_token(tok_semicolon, 65);
                }
            }
            if (scope_stack[curr_scope_depth].construct_pragmas != nullptr) {
                if (declared != nullptr)
                    process_bound_pragmas(declared, nullptr);
                else
                    discard_unbound_pragmas();
            }
            // Closes the fixup that begin_member_routine_fixup may have opened for this member,
            // before the next member can open its own.
            if (cplusplus)
                finish_curr_routine_fixup();
            remove_stop_token(tok_semicolon);
        }
        if (!cplusplus && strict_mode && !(state.flags_a & cdsa_named_member))
            warning_at(618, &class_type->source_corresp.position);
    }
    process_curr_token_pragmas();
    // Taken before expect_token moves past the "}", so the caller gets the position of the brace
    // itself.
    if (end_position != nullptr)
        *end_position = curr_token_pos;
    expect_token(tok_rbrace, 67);
    // Attributes after the brace, as in "} __attribute__((packed))", have to be on the type before
    // complete_class_definition runs just below.
    if (class_code_gnu_mode() && curr_token == tok_attribute) {
        an_attribute* attributes = scan_gnu_attributes(nullptr, nullptr);
        apply_attributes_to_type(attributes, class_type, FALSE);
        free_attribute_list(attributes);
    }
    // A depth of -1 means that no template parameter scope is active, so this is an ordinary class
    // or an instance and can be completed.
    if (template_param_scope_depth == -1)
        complete_class_definition(class_type, &state, type_list_depth);
    else if (in_template_definition_context()) {
        // A class of a template's definition is never laid out; its members
        // are found through it from now on. It takes a placeholder size, as
        // the prototype class does, so that arrays of it can be declared.
        class_type->flags &= uint8_t(~tf_incomplete);
        if (class_type->size == 0) {
            class_type->size = 1;
            class_type->alignment = 1;
        }
    }
    // Comes after completion, which receives the state and may still want the candidates. The
    // pointer is cleared so that the state does not keep a discarded list.
    if (state.hidden_virtual_candidates != nullptr) {
        discard_hidden_virtuals(state.hidden_virtual_candidates);
        state.hidden_virtual_candidates = nullptr;
    }
    // The member symbols are collected on the scope level, so they must be taken over before
    // pop_scope removes it.
    if (supplement != nullptr)
        supplement->member_list = list_tails_of_level(class_level())->symbols;
    pop_scope();
    // Scopes are popped in the reverse order of their pushes: the class first, then the enclosing
    // class. A template prototype gets no placeholder.
    if (enclosing_reactivated) {
        pop_class_reactivation_scope();
        if (!(state.flags_a & cdsa_template_prototype))
            add_out_of_class_definition_placeholder(class_type, declaration_depth);
    }
    remove_stop_token(tok_rbrace);
    pop_stop_token_stack();
    if (template_param_scope_depth == -1 && class_type->source_corresp.symbol != nullptr)
        check_dependent_type_fixup_list(class_type->source_corresp.symbol);
    if (cplusplus) {
        deterine_operator_lookup_namespace(class_type);
        // The count still includes this class here. A class nested in another body finishes with 2
        // or more and is not queued on its own.
        if (class_definition_nesting == 1)
            queue_class_for_deferred_work(class_type);
    }
    curr_routine_fixup = saved_fixup;
    --class_definition_nesting;
    // Runs last so that it overrides what the members and the completion recorded: a target type
    // counts as trivially default constructible and copyable even if it declares constructors.
    if (vyr_names_target_type(class_type) && supplement != nullptr) {
        supplement->aggregate_flags |= csb2_trivial_default_construction;
        supplement->special_flags |= csb1_trivial_copy_assignment | csb1_trivial_copy_construction;
        supplement->special_flags &=
            uint8_t(~(csb1_default_constructor | csb1_user_default_constructor));
    }
    return TRUE;
}

// Reads a whole run of labels and returns whether there was one, leaving the current token on what
// follows the last. The last label wins: after "public: private: int x;" x is private.
a_boolean scan_member_access_specifiers(a_class_definition_state* state) {
    a_boolean consumed = FALSE;
    while (curr_token == tok_public || curr_token == tok_protected || curr_token == tok_private) {
        uint8_t access = curr_token == tok_public ? 0 : curr_token == tok_protected ? 1 : 2;
        // The access changes before the colon is checked, so a label with its colon missing still
        // takes effect.
        set_member_access(state, access);
        get_token();
        consumed = TRUE;
        if (curr_token == tok_colon) {
            get_token();
        } else if (curr_token == tok_identifier || token_starts_type_specifier(FALSE) ||
                   curr_token == tok_tilde || curr_token == tok_static ||
                   curr_token == tok_typedef || curr_token == tok_public ||
                   curr_token == tok_protected || curr_token == tok_private) {
            // The next token can begin a member or another label, so the missing colon is reported
            // and parsing goes on from that token. "public int x;" gives 53 and still declares x
            // as public. Any other token is handed to syntax_error.
            error_at(53, &curr_token_pos);
        } else {
            syntax_error(53);
        }
        select_curr_construct_pragmas(TRUE);
    }
    return consumed;
}

// ===========================================================================
// One member declaration
// ===========================================================================

a_symbol* class_member_declaration(a_type* class_type, a_class_definition_state* state,
                                   void* template_info, a_boolean member_template,
                                   void* template_params, a_boolean* consumed, a_type** type_out,
                                   decl_specifier_info* info_out) {
    (void)template_info;
    (void)template_params;
    const a_boolean cplusplus = is_cplusplus();
    *consumed = FALSE;
    // Where the declaration began: an instance's members pair with its
    // class template's by it.
    const uint32_t declaration_sequence_number = curr_token_tsn;
    a_member_decl_info record;
    init_member_decl_parse_info(&record, curr_token_pos);
    if (member_template)
        record.flags |= mdf_member_template;
    // Plain C takes just a type here. Storage classes, inline and a missing type are let through
    // for C++, where constructors have no type; GNU mode also allows the missing type.
    a_decl_spec_control control = dsc_type_allowed | dsc_check_missing_semicolon;
    if (cplusplus) {
        control |= dsc_storage_class_allowed | dsc_member | dsc_type_optional | dsc_inline_allowed |
                   dsc_tag_declaration_allowed;
        if (member_template)
            control |= dsc_template_declaration;
    }
    if (class_code_gnu_mode()) {
        control |= dsc_type_optional;
        if (curr_token == tok_extension) {
            get_token();
            control |= dsc_extension;
        }
    }
    // The ":" of a bit-field or of a constructor's initializers bounds error recovery within the
    // specifiers.
    add_stop_token(tok_colon);
    a_type* spec_type = nullptr;
    an_attribute* spec_attributes = nullptr;
    decl_specifiers(control, &record.spec_result, &record.storage_class, &spec_type,
                    &record.qualifiers, &spec_attributes, &record.info, &record.position_block);
    remove_stop_token(tok_colon);
    // From here on spec_type is never null; the error type stands in for a missing one.
    if (spec_type == nullptr)
        spec_type = get_error_type();
    if (record.spec_result & dsf_friend)
        state->flags_a |= cdsa_friend;
    if (record.spec_result & dsf_mutable)
        record.flags |= mdf_mutable;
    a_symbol* last = nullptr;
    // A further type after a type definition, as in "struct A { } int x;", points to a missing
    // ";". No token is skipped: consumed is set so that the member loop does not ask for the ";"
    // again and carries on from the current token.
    if (record.spec_result & dsf_type_after_definition) {
        if (!(record.spec_result & dsf_declared_or_erroneous))
            error_at(40, &curr_token_pos);
        error_at(65, &curr_token_pos);
        free_curr_construct_pragmas();
        free_attribute_list(spec_attributes);
        *consumed = TRUE;
        return nullptr;
    }
    if (cplusplus && (record.spec_result & dsf_explicit) && !(record.spec_result & dsf_constructor))
        error_at(771, &record.position);
    // An anonymous member is only marked by this call. It then falls through to the loop below,
    // which declares the unnamed field; any other declaration without a declarator ends here.
    if (curr_token == tok_semicolon) {
        declare_member_with_no_declarator(spec_type, class_type, &record, state);
        if (!(record.flags & mdf_anonymous_member)) {
            // For a member template the ";" is left as the current token for the caller, though
            // consumed is set all the same.
            if (!member_template)
                get_token();
            *consumed = TRUE;
            free_attribute_list(spec_attributes);
            return record.symbol;
        }
    }
    a_boolean first = TRUE;
    for (;;) {
        a_boolean constructor = (record.spec_result & dsf_constructor) != 0;
        a_boolean destructor = (record.spec_result & dsf_destructor) != 0;
        a_type* base_type = spec_type;
        // The specifiers classify only the first declarator, so later ones are judged by their own
        // tokens. In class C, "C(), ~C(), f();" gives a constructor, then a destructor through the
        // "~", then a plain function that falls back to an int result.
        if (cplusplus && !first && (constructor || destructor)) {
            if (curr_token == tok_tilde) {
                destructor = TRUE;
                constructor = FALSE;
            } else if (names_constructor_of_class(class_type)) {
                constructor = TRUE;
                destructor = FALSE;
            } else {
                constructor = destructor = FALSE;
                base_type = get_integer_type(ik_int);
            }
        }
        identifier_locator locator = null_locator;
        a_type* type = base_type;
        an_attribute* attributes = nullptr;
        decl_parse_state parse_state;
        parse_state.flags = 0;
        init_decl_parse_state(&parse_state);
        a_declarator_result dresult = 0;
        a_boolean no_declarator = FALSE;
        if (record.flags & mdf_anonymous_member) {
            no_declarator = TRUE;
            locator.position = curr_token_pos;
        } else if (curr_token == tok_colon && !(record.spec_result & dsf_no_specifiers)) {
            // An unnamed bit-field such as "int : 3;". The position of the colon stands in for
            // that of the missing name. A ":" with no specifiers before it is refused by the next
            // branch.
            no_declarator = TRUE;
            locator.position = curr_token_pos;
        } else if ((record.spec_result & dsf_no_specifiers) && !constructor && !destructor) {
            // With no specifiers at all, the token must at least be able to begin a declarator. On
            // failure the symbol of an earlier declarator in the same list is still returned.
            a_boolean ok = curr_token == tok_identifier || curr_token == tok_star ||
                           curr_token == tok_lparen ||
                           (cplusplus && (curr_token == tok_and || curr_token == tok_operator));
            if (!ok) {
                syntax_error(169);
                if (curr_token == tok_semicolon)
                    get_token();
                free_curr_construct_pragmas();
                free_attribute_list(spec_attributes);
                *consumed = TRUE;
                return last;
            }
        }
        // These stop tokens limit error recovery to the current declarator, and are removed in
        // reverse order once it has been read.
        add_stop_token(tok_comma);
        add_stop_token(tok_colon);
        if (cplusplus)
            add_stop_token(tok_lbrace);
        if (!no_declarator) {
            // Opens the fixup that record_member_in_routine_fixup fills further down and the
            // member loop closes. None is opened in the type-only mode, where nothing is declared,
            // nor directly at the instantiation scope.
            if (cplusplus && type_out == nullptr &&
                !(instantiation_scope_depth != -1 && curr_scope_depth == instantiation_scope_depth))
                begin_member_routine_fixup(class_type);
            a_declarator_control dcontrol = member_declarator_control(&record, constructor);
            if (dcontrol & dcc_member)
                vyr_check_type_attributes(spec_type, &record.position, FALSE);
            if (class_code_gnu_mode() && curr_token == tok_attribute)
                attributes = scan_gnu_attributes(nullptr, nullptr);
            a_type* innermost = nullptr;
            a_type* declared_type = nullptr;
            declarator(dcontrol, &dresult, base_type,
                       (record.spec_result & dsf_friend) ? nullptr : class_type, &locator,
                       &declared_type, &innermost, &parse_state, &record.position_block,
                       &attributes);
            type = declared_type != nullptr ? declared_type : get_error_type();
            if (cplusplus && (record.spec_result & dsf_type_defined) &&
                record.storage_class != sc_typedef)
                check_member_function_return_type(type, spec_type, &locator.position);
            // The declarator can only add to what the specifiers found; it does not take back a
            // constructor or destructor already recognized.
            if (dresult & dcr_constructor)
                constructor = TRUE;
            if (dresult & dcr_destructor)
                destructor = TRUE;
            // Allocation and deallocation functions are static members, also
            // when the declarator rather than the specifiers names them.
            if (cplusplus && (locator.name_flags & ilnf_operator_function) &&
                locator.operator_info.operator_kind >= 1 &&
                locator.operator_info.operator_kind <= 4 && !(record.spec_result & dsf_friend) &&
                record.storage_class == sc_unspecified && is_routine_type(type))
                record.storage_class = sc_static;
        }
        if (cplusplus)
            remove_stop_token(tok_lbrace);
        remove_stop_token(tok_colon);
        remove_stop_token(tok_comma);
        // The type-only mode: the first declarator's type, nothing declared.
        if (type_out != nullptr) {
            if (cplusplus && is_routine_type(type))
                set_conversion_function_result(&locator, type);
            *type_out = type;
            // Nothing is declared in this mode, so nothing takes over the parse state: its
            // diagnostics are issued and its cached defaults and parameter list are freed here.
            // consumed stays FALSE and the token after the declarator is left for the caller.
            issue_deferred_decl_diagnostics(&parse_state);
            free_cached_default_list(cached_defaults(&parse_state));
            cached_defaults(&parse_state) = nullptr;
            free_decl_parse_state_list(parse_state.param_list);
            free_attribute_list(attributes);
            break;
        }
        // GNU asm names and attributes after the declarator.
        const char* asm_name = nullptr;
        a_source_position asm_position = null_source_position;
        if (class_code_gnu_mode() && curr_token == tok_asm)
            asm_name = scan_asm_name(&asm_position);
        // The vendor location operator; a member function keeps it, for the
        // check of its definition outside the class.
        a_location_record* location = nullptr;
        if (language_extensions_enabled() && curr_token == tok_at) {
            location =
                static_cast<a_location_record*>(alloc_in_region(0, sizeof(a_location_record)));
            a_source_position at_position = curr_token_pos;
            scan_location_operand(location);
            // The operand has been read by now, so parsing can go on even if the operator is
            // refused. It is accepted on static members and on functions; the error points at the
            // "@".
            if (record.storage_class != sc_static && !is_routine_type(type))
                error_at(pa_message(8), &at_position);
        }
        a_boolean is_function = record.storage_class != sc_typedef && is_routine_type(type);
        int placement = record.storage_class == sc_static    ? 0
                        : record.storage_class == sc_typedef ? 2
                                                             : 3;
        // The type is passed by address and may be changed, so this comes before the entity is
        // declared with it. Function types are left out.
        if (!is_routine_type(type))
            apply_memory_attributes_to_entity(&type, &record.info, &locator.position, placement);
        // A member of a class template declared without a function
        // declarator gets no function type from the template's argument.
        if (cplusplus && is_function && (record.spec_result & dsf_template_param_type) &&
            skip_typerefs(type) == skip_typerefs(base_type)) {
            // Example: "T f;" where T stands for a function type. The declared type then equals
            // the specifier type, meaning that no function declarator was written. The member goes
            // on as a nonfunction of the error type.
            error_at(168, &locator.position);
            type = get_error_type();
            is_function = FALSE;
        }
        a_symbol* symbol = nullptr;
        if (cplusplus && is_function) {
            if (record.flags & mdf_mutable)
                error_at(719, &record.position);
            // A placeholder ";" stands for the body of the class template's
            // member in an instance's replay.
            a_boolean definition =
                curr_token == tok_lbrace || curr_token == tok_try ||
                (constructor && curr_token == tok_colon) ||
                (curr_token == tok_semicolon && curr_token_placeholder_member != nullptr);
            // Only the first declarator may have a body: in "int a, f() { }" the second one gets
            // 65, but is still treated as a definition so that its body is read.
            if (definition && !first)
                error_at(65, &curr_token_pos);
            check_friend_or_virtual_on_nonfunction(&record, TRUE, record.storage_class == sc_static,
                                                   class_type, &locator);
            // The storage class is reset so that declare_member_function does not see a static
            // constructor or destructor.
            if ((constructor || destructor) && record.storage_class == sc_static) {
                error_at(378, &record.position);
                record.storage_class = sc_unspecified;
            }
            // A constructor or a virtual function costs the class both its aggregate status and
            // trivial construction. A nonvirtual destructor costs it just the latter.
            if (constructor || (record.spec_result & dsf_virtual))
                state->flags_a |= cdsa_not_aggregate | cdsa_nontrivial_construction;
            else if (destructor)
                state->flags_a |= cdsa_nontrivial_construction;
            // A friend adds no member to this class, so it is neither noted for pairing with the
            // template's members nor checked below for a missing virtual body.
            if (record.spec_result & dsf_friend)
                symbol = declare_friend_function(&record, &locator, class_type, type, definition);
            else {
                if (location != nullptr)
                    record.info.location = location;
                symbol = declare_member_function(&record, &locator, class_type, type, &parse_state,
                                                 definition, state, attributes);
                if (cplusplus && !member_template)
                    note_class_member_declaration(symbol, class_type,
                                                  declaration_sequence_number);
            }
            if (constructor && (record.spec_result & dsf_explicit) && symbol != nullptr &&
                fundamental_symbol(symbol)->kind == sk_member_function)
                fundamental_symbol(symbol)->variant.routine.ptr->flags3 |= rf3_explicit;
            if (location != nullptr && symbol != nullptr &&
                fundamental_symbol(symbol)->kind == sk_member_function &&
                fundamental_symbol(symbol)->variant.routine.ptr != nullptr)
                merge_location_records(&fundamental_symbol(symbol)->variant.routine.ptr->location,
                                       location);
            record_member_in_routine_fixup(symbol, &parse_state);
            if (curr_token == tok_assign)
                scan_pure_specifier(symbol);
            if (!definition && !(record.spec_result & dsf_friend))
                check_virtual_function_defined(symbol, class_type, state, &locator.position);
            if (definition) {
                // A ";" right after the body is swallowed, so "void f() { };" does not draw the
                // stray ";" warning 381 from the member loop. A body also ends the declarator
                // list.
                prescan_function_definition(symbol, class_type);
                // A placeholder is the next member's, not an empty
                // declaration after the body.
                if (curr_token == tok_semicolon && curr_token_placeholder_member == nullptr)
                    get_token();
                *consumed = TRUE;
                last = symbol;
                free_attribute_list(attributes);
                break;
            }
        } else {
            // The first four branches each report one misuse and declare nothing, so symbol stays
            // null and the returned symbol is that of an earlier declarator, if there was one.
            if (record.flags & mdf_member_template) {
                error_at(787, &record.position);
            } else if (record.spec_result & dsf_friend) {
                error_at(277, &record.position);
            } else if (cplusplus && (record.spec_result & dsf_virtual)) {
                error_at(377, &record.position);
            } else if (cplusplus && (record.spec_result & dsf_inline)) {
                error_at(325, &record.position);
            } else if (cplusplus && record.storage_class == sc_typedef) {
                if (dresult & dcr_class_qualified) {
                    if (is_routine_type(type)) {
                        warning_at(472, &locator.position);
                    } else {
                        // The qualified name is replaced by a nameless, erroneous locator.
                        // decl_typedef below can then still run without declaring anything under
                        // the qualified name.
                        error_at(283, &locator.position);
                        locator = null_locator;
                        locator.position = record.position;
                        locator.state_flags |= ilsf_erroneous;
                    }
                }
                if (!(record.spec_result & dsf_type_given))
                    check_type_of_declaration(&record.position, type, FALSE, FALSE, FALSE,
                                              !(record.spec_result & dsf_no_specifiers));
                decl_typedef(&locator, type, class_type, attributes, 0x3, &record.info, &symbol,
                             &record.position_block);
            } else if (cplusplus && curr_token == tok_assign &&
                       record.storage_class == sc_unspecified && !(record.flags & mdf_mutable) &&
                       (qualifiers_include_any(accumulated_type_qualifiers(type, FALSE),
                                               tq_const) &&
                        (is_arithmetic_type(type) || is_pointer_type(type)))) {
                // Reached by a member such as "const int n = 4;" without "static": a const
                // arithmetic or pointer type with an initializer. It is declared as a member
                // constant, which cannot be done in the middle of an expression scan.
                if (in_expression_scan()) {
                    syntax_error(1023);
                } else {
                    declare_member_constant(&record, &locator, class_type, type, state);
                    symbol = record.symbol;
                }
            } else {
                if (cplusplus && (record.flags & mdf_mutable) &&
                    qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_const))
                    error_at(719, &record.position);
                if (!(record.spec_result & dsf_type_given) && !no_declarator &&
                    !(record.spec_result & (dsf_constructor | dsf_destructor)))
                    check_type_of_declaration(&record.position, type, FALSE, FALSE, FALSE,
                                              !(record.spec_result & dsf_no_specifiers));
                if (record.storage_class == sc_static) {
                    declare_static_data_member(&record, class_type, type, state, &locator,
                                               attributes);
                    if (cplusplus && !member_template)
                        note_class_member_declaration(record.symbol, class_type,
                                                      declaration_sequence_number);
                } else {
                    if (asm_name != nullptr)
                        error_at(1216, &asm_position);
                    // declare_field may add no field. Comparing the tail before and after keeps
                    // the specifier's alignment from landing on the previous member.
                    a_field* before = state->last_field;
                    declare_field(&record, class_type, type, attributes, state, &locator);
                    if (spec_attributes != nullptr && state->last_field != before)
                        apply_specifier_alignment(spec_attributes, state->last_field);
                }
                symbol = record.symbol;
                // An "=" still pending here belongs to a member that cannot take it, such as "int
                // x = 3;".
                if (cplusplus && curr_token == tok_assign)
                    syntax_error(321);
            }
        }
        if (symbol != nullptr)
            last = symbol;
        free_attribute_list(attributes);
        first = FALSE;
        // An anonymous member has no declarator list. Its ";" is still the current token and
        // consumed is still FALSE, so the member loop takes the ";".
        if (record.flags & mdf_anonymous_member)
            break;
        if (curr_token != tok_comma)
            break;
        get_token();
    }
    // All declarators of the list share these attributes, so they are freed only once the loop is
    // over.
    free_attribute_list(spec_attributes);
    // Filled in only on this path; the early returns above leave the caller's info as it was.
    if (info_out != nullptr)
        *info_out = record.info;
    return last;
}

// Decides what specifiers followed directly by ";" mean: an anonymous member, which is marked in
// the record for the caller to declare; a friend class; or a declaration that is complete or
// useless as it stands. In C the last kind draws no more than a warning.
void declare_member_with_no_declarator(a_type* type, a_type* class_type, a_member_decl_info* record,
                                       a_class_definition_state* state) {
    (void)state;
    const a_boolean cplusplus = is_cplusplus();
    a_type* skipped = skip_typerefs(type);
    // An anonymous member must have a complete class type, since its members are to be reached
    // through the enclosing class, and no storage class.
    if (record->storage_class == sc_unspecified && is_class_kind_type(skipped) &&
        !(skipped->flags & tf_incomplete) && is_anonymous_member_declaration(type, record)) {
        record->flags |= mdf_anonymous_member;
        if (symbol_has_no_name(skipped->source_corresp.symbol))
            skipped->byte_1 |= ctb_declared_by_member;
        return;
    }
    a_decl_spec_result result = record->spec_result;
    if (!cplusplus) {
        if (result & dsf_type_defined)
            warning_at(40, &curr_token_pos);
        else
            warning_at(64, &curr_token_pos);
        return;
    }
    if (record->flags & mdf_mutable)
        error_at(719, &record->position);
    if (result & dsf_friend) {
        declare_friend_class(type, class_type, record);
        return;
    }
    if ((record->flags & mdf_member_template) && !(result & dsf_type_defined))
        error_at(787, &record->position);
    // The specifiers declared nothing by themselves. "int;" is error 64, while a type that was
    // defined but left without a usable name, as in "struct { int a; };" when it is not taken as
    // an anonymous member, gets 64 as a warning.
    if (!(result & dsf_declared_or_erroneous)) {
        if (record->storage_class == sc_typedef) {
            warning_at(375, &record->position);
            return;
        }
        if (!(result & dsf_type_defined))
            error_at(64, &record->position);
        else
            warning_at(64, &record->position);
    } else {
        // The type itself was declared, so what remains are specifiers that need a declarator to
        // apply to. The tests are independent, and one declaration can draw several diagnostics.
        if (record->storage_class == sc_typedef)
            warning_at(375, &record->position);
        else if (record->storage_class != sc_unspecified)
            error_at(80, &record->position);
        if (result & dsf_virtual)
            error_at(377, &record->position);
        if (result & dsf_inline)
            error_at(326, &record->position);
        if (result & dsf_explicit)
            error_at(771, &record->position);
    }
    // Qualifiers have no entity to apply to here, as in "const struct A { };". Anonymous members,
    // C declarations and friends have returned before this point.
    if (!qualifiers_are_empty(accumulated_type_qualifiers(type, TRUE)))
        warning_at(21, &record->position);
}

void pragma_define_type_info_handler(a_pending_pragma* pragma, a_symbol*, a_statement*) {
    error_at(609, &pragma->name_position);
}
