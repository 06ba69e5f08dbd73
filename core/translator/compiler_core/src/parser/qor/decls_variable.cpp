// Variable declarations: a declarator of an object becomes a variable
// symbol and entry, or a redeclaration of an earlier one; the vendor
// attribute checks that variables and routines share.
#include "parser/qor/decls.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/types.h"

#include <cstdio>
#include <cstring>

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Clears what the lookup left in the locator but keeps the header, so the name itself survives.
// The position becomes error_position, so a diagnostic that needs the real one must be issued
// before this call. Later steps test ilsf_erroneous to avoid reporting the same name again.
void make_erroneous(identifier_locator* locator) {
    symbol_header* header = locator->header;
    *locator = null_locator;
    locator->header = header;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous;
}

} // namespace

// Returns type in the memory of an earlier declaration, so that a redeclaration that names no
// memory still matches. A null or error type on either side, or a prior without a memory, gives
// type back unchanged. Nothing is reported here; a mismatch is left to the caller's compatibility
// test.
a_type* type_in_memory_of(a_type* type, a_type* prior) {
    if (type == nullptr || prior == nullptr || is_error_type(type) || is_error_type(prior))
        return type;
    a_type_qualifier_set given = accumulated_type_qualifiers(type, FALSE);
    // Keeps only the memory attribute flag and bits 8 to 15 of the prior's qualifiers. The rest of
    // the prior's set is not carried over, so a difference there still shows up when the two types
    // are compared.
    a_type_qualifier_set memory = accumulated_type_qualifiers(prior, FALSE) &
                                  (a_type_qualifier_set(tq_memory_attribute) | 0xFF00);
    if (!(memory & tq_memory_attribute))
        return type;
    // Both declarations name a memory. A variant is asked for only when the two indexes differ,
    // and it is used only if it lands exactly on the prior's index. Otherwise the type keeps the
    // memory it was given.
    if (given & tq_memory_attribute) {
        // The target may have moved the prior declaration from the memory
        // named here into its word variant, where a pointer to the type
        // points as well.
        a_type* variant = memory_attribute_index(given) != memory_attribute_index(memory)
                              ? vyr_pointer_type_processing(type, 0)
                              : nullptr;
        if (variant && !is_error_type(variant) &&
            memory_attribute_index(accumulated_type_qualifiers(variant, FALSE)) ==
                memory_attribute_index(memory))
            return variant;
        return type;
    }
    // Only the prior names a memory, so it is added here. If x was first declared with memory
    // index 3, a later plain "extern int x;" becomes an int with index 3.
    return f_make_qualified_type(type, memory);
}

// Works in a fixed order: settle the linkage, merge with a visible prior, find or make the symbol,
// join the extern symbol, find or make the variable entry, then apply attributes and definition
// flags. prior_type_out and extern_symbol_out are cleared first and may stay null; symbol_out and
// linkage_out are written only at the end. An error does not stop the function, so the caller
// still gets a symbol to go on with.
void decl_variable(identifier_locator* locator, a_storage_class storage_class, uint32_t,
                   a_type* type, uint32_t xref_flags, uint32_t flags, decl_specifier_info* info,
                   a_source_position* specifier_position, an_attribute* attributes,
                   const char* asm_name, a_source_position* asm_position, a_symbol** symbol_out,
                   int* linkage_out, a_type** prior_type_out, a_symbol** extern_symbol_out,
                   decl_position_block* position, a_boolean initializer_present) {
    (void)specifier_position;
    (void)asm_position;
    *prior_type_out = nullptr;
    *extern_symbol_out = nullptr;
    // A register object at namespace level is handled as static from here on. This must come
    // before the linkage is worked out, because li takes its storage class from this variable.
    if (storage_class == sc_register && decl_scope_depth == namespace_scope_depth)
        storage_class = sc_static;
    if (storage_class == sc_typedef)
        assertion_failed(__FILE__, __LINE__, "decl_variable:", "typedef storage class");
    // The error comes before make_erroneous, which overwrites the position. A locator that is
    // already erroneous is skipped, so one bad name gives one message.
    if ((locator->state_flags & ilsf_template_args) && !(locator->state_flags & ilsf_erroneous)) {
        error_at(891, &locator->position);
        make_erroneous(locator);
    }
    // Type attributes go in before li copies the type; otherwise the linkage code would see a
    // different type from the one declared below.
    type = apply_type_attributes(attributes, type);
    a_decl_linkage_info li{};
    li.locator = *locator;
    li.storage_class = storage_class;
    li.type = type;
    // A negative depth means that no target scope has been chosen yet.
    li.target_depth = -1;
    li.is_definition = (flags & vdf_definition) != 0;
    li.under_linkage_specification = (info->flag_byte & dsif_linkage_specification) != 0;
    init_decl_linkage_info(&li, decl_scope_depth);
    // Names written with a qualifier, or mapped to the global scope, are matched by
    // declare_qualified_name, unless the qualifier is a class. Other names get their linkage and
    // prior from id_linkage. The storage class and locator are then read back from li, so the
    // values from before this step must not be used again.
    if (is_cplusplus() && (locator->name_flags & (ilnf_global_mapping | ilnf_qualified)) &&
        !(locator->state_flags & ilsf_qualifier_is_class))
        declare_qualified_name(&li);
    else
        id_linkage(&li);
    storage_class = li.storage_class;
    *locator = li.locator;
    a_boolean in_error = FALSE;
    a_variable* variable = nullptr;
    a_symbol* symbol = nullptr;
    a_boolean found_as_prior = FALSE;
    // A redeclaration.
    if (li.linkage != 0 && li.prior != nullptr) {
        a_symbol* prior = li.prior;
        // The name already belongs to something that is not a variable, such as a function. There
        // is nothing to merge with, so the prior stays as it is and the declaration goes on in
        // error.
        if (prior->kind != sk_variable) {
            error_at_sym(147, &locator->position, prior);
            in_error = TRUE;
        } else {
            a_variable* prior_variable = prior->variant.variable.ptr;
            if (prior_variable == nullptr)
                assertion_failed(__FILE__, __LINE__, "decl_variable:", "null prior variable");
            a_boolean prior_defined = (prior_variable->flags3 & vf3_defined) != 0;
            // An absolute address counts as an initialization here, even when init_kind is zero.
            a_boolean prior_initialized =
                prior_variable->init_kind != 0 ||
                (prior_variable->location != nullptr && prior_variable->location->has_address);
            if (!is_cplusplus() && prior_initialized) {
                if ((flags & vdf_definition) &&
                    vyr_variable_exempt_from_init_check(info->object_attributes)) {
                    error_at_sym(247, &locator->position, prior);
                    make_erroneous(locator);
                    prior->flags |= sf_referenced;
                    in_error = TRUE;
                } else {
                    // From here on this is a plain redeclaration. With the bits cleared, the
                    // vf3_defined step below is skipped and apply_variable_attribute_set is told
                    // that this is no definition. li.is_definition was copied earlier and keeps
                    // its old value.
                    flags &= ~(vdf_definition | vdf_tentative);
                }
            } else if (is_cplusplus() && prior_defined && (flags & vdf_definition)) {
                // C++ has no tentative definitions, so "int x; int x;" at namespace level is
                // already a redefinition.
                error_at_sym(247, &locator->position, prior);
                make_erroneous(locator);
                in_error = TRUE;
            }
            if (!in_error) {
                // Has to run before the compatibility test. Without it, a redeclaration that
                // leaves out the memory would be compared as a type in a different memory.
                type = type_in_memory_of(type, prior_variable->type);
                a_boolean compatible =
                    f_types_are_compatible(prior_variable->type, type, 0x5);
                // GNU C gets a second try with one more option bit, 0x7 instead of 0x5. If that
                // passes, the conflict is only a warning, and both types are given the union of
                // their qualifiers so that the composite below starts from matching types.
                if (!compatible && gnu_c_mode &&
                    f_types_are_compatible(prior_variable->type, type, 0x7)) {
                    warning_at_sym(147, &locator->position, prior);
                    a_type_qualifier_set merged =
                        merge_type_qualifiers(accumulated_type_qualifiers(prior_variable->type, TRUE),
                                              accumulated_type_qualifiers(type, TRUE));
                    type = make_qualified_type(type, merged);
                    prior_variable->type = make_qualified_type(prior_variable->type, merged);
                    compatible = TRUE;
                }
                if (!compatible) {
                    error_at_sym(147, &locator->position, prior);
                    in_error = TRUE;
                } else {
                    *prior_type_out = prior_variable->type;
                    // "extern int a[];" followed by "int a[10];" gives int[10] as the composite.
                    // The prior type was handed to the caller just above, so the caller sees it as
                    // it was before this replacement, though after any GNU qualifier merge. A null
                    // or identical composite leaves the variable's type alone.
                    a_type* composite = composite_type(prior_variable->type, type);
                    if (composite != nullptr && composite != prior_variable->type) {
                        // A block's declaration completes the type for that
                        // block only.
                        if (decl_scope_depth != namespace_scope_depth)
                            add_type_restore_entry(decl_scope_depth, prior_variable,
                                                   iek_variable, prior_variable->type);
                        prior_variable->type = composite;
                    }
                    // The merged type is used from here on, not the one written in this
                    // declaration. Setting variable and symbol also steers the code below away
                    // from making new entries.
                    type = prior_variable->type;
                    variable = prior_variable;
                    symbol = prior;
                    found_as_prior = TRUE;
                }
            }
        }
    }
    // Left until the prior has been dealt with, so that the messages above could still use the
    // real position. Errors that already marked the locator are not marked twice.
    if (in_error && !(locator->state_flags & ilsf_erroneous))
        make_erroneous(locator);
    int depth = li.target_depth >= 0 ? li.target_depth : decl_scope_depth;
    if (li.linkage == 0)
        depth = decl_scope_depth;
    else if (namespace_scope_depth == 0 ||
             (li.c_linkage_scope && storage_class != sc_static))
        depth = li.block_scope_extern ? 0 : (li.target_depth == namespace_scope_depth ? 0 : depth);
    // No prior was taken over, so the current scope gets a symbol of its own. in_error is passed
    // as the no-enter argument, which keeps a failed declaration from being found by later
    // lookups.
    if (symbol == nullptr)
        symbol = declare_symbol_from_locator(sk_variable, locator, decl_scope_depth, in_error);
    // The unit-wide extern symbol.
    a_symbol* extern_symbol = nullptr;
    // Declarations with linkage meet in one extern symbol, even when they stand in different
    // blocks. reached goes in as the variable known so far and may come back as one that only the
    // extern symbol knew; in_error is passed by address and may be set as well.
    if (li.linkage != 0) {
        a_routine* no_routine = nullptr;
        a_variable* reached = variable;
        extern_symbol = declare_extern_symbol(li.language_linkage, locator, type, nullptr,
                                              found_as_prior, &in_error, FALSE, &reached,
                                              &no_routine);
        // Covers a block's "extern int x;" when scope lookup gave no prior but the extern symbol
        // already has a variable. That variable and its type are adopted instead of making a
        // second entry for the same object.
        if (variable == nullptr && reached != nullptr && !in_error) {
            variable = reached;
            type = variable->type;
        }
        *extern_symbol_out = extern_symbol;
    }
    int linkage = li.linkage;
    // A declaration in error takes the other branch even if a variable was found, and gets a fresh
    // entry of its own.
    if (variable != nullptr && !in_error) {
        // A redeclared variable.
        if (li.linkage != 0) {
            int old_linkage = linkage;
            // The check takes the linkage and storage class by address and can change both. When
            // the linkage changes, li is brought into step, because reconcile_language_linkage
            // reads li further down.
            check_linkage_conflict(&variable->storage_kind, &linkage, &storage_class,
                                   &locator->position, FALSE);
            if (linkage != old_linkage) {
                li.linkage = linkage;
                set_language_linkage(&li);
            }
        }
        // "extern int x;" followed by "int x;" turns the stored kind from extern into unspecified.
        // The other way round nothing happens, since sc_extern matches neither test and the stored
        // kind stays.
        if (storage_class == sc_unspecified)
            variable->storage_kind = sc_unspecified;
        else if (storage_class == sc_static)
            variable->storage_kind = sc_static;
        if (variable->flags3 & vf3_volatile)
            symbol->flags |= sf_referenced;
        // A symbol declared just now, as for an extern in a block, has no variable yet. It is
        // pointed at the shared one, so several symbols can name one variable while
        // source_corresp.symbol still tells which of them owns it.
        if (symbol->variant.variable.ptr == nullptr)
            symbol->variant.variable.ptr = variable;
        // A variable reached through its extern symbol (an extern
        // declaration in a block) is referenced by the declaration.
        a_symbol* owner = variable->source_corresp.symbol;
        if (!found_as_prior && owner != nullptr && owner != symbol)
            record_symbol_reference(rk_reference, owner, locator->position, TRUE);
    } else {
        // A new variable.
        if (li.linkage == 0 && function_scope_depth == -1 && !in_error &&
            front_end_error_count == 0 && decl_scope_depth != namespace_scope_depth &&
            scope_stack[decl_scope_depth].kind != ssk_func_prototype)
            assertion_failed(__FILE__, __LINE__, "decl_variable:",
                             "variable without linkage outside every function");
        // A variable with linkage goes to the namespace level even when it is declared inside a
        // block, because later declarations elsewhere can refer to it. One without linkage stays
        // with the scope that declares it.
        int list_depth = li.linkage != 0 ? (namespace_scope_depth == 0 ? 0 : namespace_scope_depth)
                                         : decl_scope_depth;
        variable = make_variable(type, uint8_t(storage_class), list_depth);
        symbol->variant.variable.ptr = variable;
        vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
        if (extern_symbol != nullptr && !in_error) {
            // The first variable becomes the record's entity, and an entity already there is never
            // replaced. Later declarations of the name reach the variable through this record.
            an_extern_symbol_record* record = extern_symbol->variant.extern_info;
            if (record->entity == nullptr)
                record->entity = variable;
        }
        if (li.linkage == 0 && function_scope_depth != -1)
            variable->flags2 |= vf2_local;
    }
    (void)depth;
    // An entry with linkage must not count as local to a function, whether it was made here or
    // taken over from an earlier declaration.
    if (li.linkage != 0)
        variable->flags2 &= uint8_t(~vf2_local);
    if ((gnu_c_mode || gnu_cplusplus_mode) && attributes != nullptr)
        apply_attributes_to_entity(attributes, variable);
    if ((gnu_c_mode || gnu_cplusplus_mode) && asm_name != nullptr) {
        // The first asm name is kept, copied into the file scope region so that it does not depend
        // on the caller's string. Repeating the same name is silent; a different one draws a
        // warning and is dropped.
        if (variable->other_text_1 == nullptr) {
            variable->other_text_1 = copy_il_string(file_scope_region, asm_name);
            variable->flags |= vf_other_text;
        } else if (std::strcmp(variable->other_text_1, asm_name) != 0) {
            warning_at(1306, asm_position);
        }
    }
    apply_variable_attribute_set(variable, info, &locator->position, found_as_prior,
                                 (flags & vdf_definition) != 0);
    record_symbol_declaration(xref_flags, symbol, locator->position, FALSE);
    // The first position recorded stays. A definition that follows a declaration fills the
    // position in only if none was stored before.
    if ((flags & vdf_definition) || !found_as_prior) {
        if (variable->source_corresp.decl_position == nullptr)
            variable->source_corresp.decl_position =
                make_decl_position_info(TRUE, position);
    }
    if (flags & vdf_definition) {
        variable->flags3 |= vf3_defined;
        if (flags & vdf_tentative)
            variable->flags3 |= vf3_tentative;
        // A volatile variable is marked as referenced as soon as it is defined, even if nothing
        // reads it. vf3_volatile remembers this, so that a later redeclaration through another
        // symbol marks that symbol too.
        if (qualifiers_include_any(accumulated_type_qualifiers(variable->type, FALSE),
                                   tq_volatile)) {
            variable->flags3 |= vf3_volatile;
            symbol->flags |= sf_referenced;
        }
    }
    reconcile_language_linkage(&li, symbol, &variable->source_corresp, extern_symbol,
                               &locator->position);
    process_bound_pragmas(symbol, nullptr);
    vyr_check_variable_declaration(variable, initializer_present);
    // Stored last, once the type is merged, because redeclare_out_of_scope_extern builds its
    // declaration from this field.
    if (extern_symbol != nullptr && !in_error)
        extern_symbol->variant.extern_info->declared_type = variable->type;
    check_class_object_construction(variable->type);
    *symbol_out = symbol;
    *linkage_out = linkage;
}

// Merges new_type into the symbol's variable. The result is TRUE on failure, that is when there is
// no variable or the types clash, and FALSE once they are reconciled. On a clash the variable
// keeps its old type. There is no looser GNU retry here as in decl_variable.
a_boolean reconcile_variable_types(a_symbol* symbol, a_type* new_type,
                                   a_source_position* position) {
    a_variable* variable = symbol->kind == sk_static_data_member
                               ? symbol->variant.static_data_member.ptr
                               : symbol->variant.variable.ptr;
    if (variable == nullptr)
        return TRUE;
    if (!f_types_are_compatible(variable->type, new_type, 0x5)) {
        error_at_sym(147, position, symbol);
        return TRUE;
    }
    a_type* composite = composite_type(variable->type, new_type);
    if (composite != nullptr)
        variable->type = composite;
    return FALSE;
}

void define_static_data_member(a_storage_class storage_class, identifier_locator* locator,
                               a_type* type, uint32_t variable_flags, uint32_t xref_flags,
                               a_symbol** symbol_out, int* linkage_out, an_attribute* attributes,
                               decl_position_block* position) {
    a_source_position* at = &locator->position;
    if (storage_class != sc_unspecified)
        error_at(80, at);
    a_symbol* found = locator->symbol;
    a_symbol* member = found != nullptr ? fundamental_symbol(found) : nullptr;
    a_symbol* symbol = nullptr;
    a_variable* variable = nullptr;
    a_type* declared_type = nullptr;
    // The projection test looks at the symbol as found, while the tests after it use the
    // fundamental symbol behind it.
    if (found != nullptr && found->kind == sk_projection) {
        error_at(298, at);
    } else if (member == nullptr || (locator->state_flags & ilsf_erroneous)) {
        // The qualifier's lookup has reported the missing member.
    } else if (member->kind == sk_static_data_member) {
        a_variable* declared = member->variant.static_data_member.ptr;
        // Three outcomes for a real static member: already defined, not declared in a scope that
        // permits the definition here, or accepted. Only the last sets symbol and variable, and a
        // null variable is what selects the error path below.
        if (declared != nullptr && (declared->flags3 & vf3_defined)) {
            error_at_sym(247, at, member);
        } else if (!symbol_declared_in_scope(member, decl_scope_depth)) {
            error_at_sym(551, at, member);
        } else {
            symbol = member;
            variable = declared;
        }
    } else if (member->kind == sk_field) {
        error_at(246, at);
    } else if (member->kind == sk_member_function || member->kind == sk_overloaded_function ||
               member->kind == sk_function_template) {
        error_at_sym(147, at, member);
    } else if (member->kind != sk_undefined) {
        error_at_sym(247, at, member);
    }
    if (variable != nullptr) {
        // The declared type decides the memory before the types are compared. The result of the
        // comparison is not used: after a mismatch has been reported the variable keeps its
        // declared type and is still marked as defined, which stops a second definition later.
        declared_type = variable->type;
        // A definition without a memory is in the memory the class gave
        // the member.
        reconcile_variable_types(symbol, type_in_memory_of(type, declared_type), at);
        // The class declaration left the member extern; its definition is here, so the storage
        // kind is reset.
        if (variable->storage_kind == sc_extern)
            variable->storage_kind = sc_unspecified;
        variable->flags3 |= vf3_defined;
        // A class object that needs its constructor, unless the definition
        // initializes it or a const object was given its value.
        uint32_t definition = 0x3;
        if ((variable_flags & 0x800) ||
            (!qualifiers_include_any(accumulated_type_qualifiers(variable->type, TRUE), tq_const) &&
             class_needs_nontrivial_special_member(skip_typerefs(variable->type), FALSE)))
            definition = 0x803;
        record_symbol_declaration(xref_flags | definition, symbol, *at, FALSE);
        if (attributes != nullptr)
            apply_attributes_to_entity(attributes, variable);
        variable->source_corresp.decl_position = make_decl_position_info(TRUE, position);
        *linkage_out = entity_linkage(&variable->source_corresp) == nlk_internal ? 1 : 2;
    } else {
        // A replacement of the error type lets the initializer be parsed.
        identifier_locator unentered = *locator;
        unentered.state_flags |= ilsf_erroneous;
        symbol =
            declare_symbol_from_locator(sk_static_data_member, &unentered, decl_scope_depth, TRUE);
        variable = alloc_variable(sc_unspecified);
        variable->type = get_error_type();
        variable->flags3 |= vf3_defined;
        symbol->variant.static_data_member.ptr = variable;
        *linkage_out = 0;
    }
    vyr_check_variable_declaration(variable, (variable_flags & 0x800) != 0);
    process_bound_pragmas(symbol, nullptr);
    *symbol_out = symbol;
}

// Gives an anonymous union an unnamed symbol and a variable that counts as defined at once, as no
// later declaration could name it. The variable is attached to the symbol before
// check_anonymous_union_symbols receives that symbol.
void make_anonymous_union_variable(a_type* type, a_storage_class storage_class) {
    const a_boolean namespace_level = decl_scope_depth == namespace_scope_depth;
    int depth = namespace_level ? namespace_scope_depth : decl_scope_depth;
    a_variable* variable = make_variable(type, uint8_t(storage_class), depth);
    a_symbol* symbol = make_symbol_with_unnamed_name(sk_variable, curr_token_pos);
    symbol->scope_number = scope_stack[depth].number;
    symbol->variant.variable.ptr = variable;
    vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
    // Depth 0 gets a null parent namespace; deeper namespace levels record the namespace of their
    // scope. Inside a block the variable is marked as local instead.
    if (namespace_level) {
        variable->source_corresp.parent.namespace_entry =
            depth > 0 ? scope_stack[depth].assoc_namespace : nullptr;
    } else {
        variable->flags2 |= vf2_local;
    }
    variable->flags3 |= vf3_defined;
    vyr_check_variable_declaration(variable, FALSE);
    check_anonymous_union_symbols(symbol, nullptr, FALSE);
}

// ---------------------------------------------------------------------------
// Vendor attributes

a_boolean check_routine_type_attributes(a_type_qualifier_set qualifiers,
                                        a_source_position* position) {
    if (qualifiers_include_any(qualifiers, tq_extended_attributes)) {
        uint32_t mask = extended_attribute_mask(qualifiers);
        // Bit n of the mask stands for type attribute n, so a mask of 0x5 checks attributes 0 and
        // 2. The loop stops at the first one a function may not have, so one declaration gives at
        // most one message.
        for (int n = 0; n < 32; ++n) {
            if ((mask & (uint32_t(1) << n)) && !vyr_type_attribute_allowed_on_function(n)) {
                diag_at_str(es_discretionary_error, pa_message(2), position,
                            vyr_type_attribute_name(n));
                return FALSE;
            }
        }
    }
    // A memory on the wrong kind of type is reported where the memory is
    // applied (Pa041, Pa042).
    return TRUE;
}

// The data side of check_routine_type_attributes: same mask and same stop at the first refusal,
// but asked against what data may carry. FALSE means the refusal has already been reported.
a_boolean check_data_type_attributes(a_type_qualifier_set qualifiers,
                                     a_source_position* position) {
    if (qualifiers_include_any(qualifiers, tq_extended_attributes)) {
        uint32_t mask = extended_attribute_mask(qualifiers);
        for (int n = 0; n < 32; ++n) {
            if ((mask & (uint32_t(1) << n)) && !vyr_type_attribute_allowed_on_data(n)) {
                diag_at_str(es_discretionary_error, pa_message(2), position,
                            vyr_type_attribute_name(n));
                return FALSE;
            }
        }
    }
    return TRUE;
}

// The kind of type picks the rules, and the type is rewritten in place through the pointer. If the
// check refuses an attribute, the function returns early and the type keeps what it had.
void apply_memory_attributes_to_entity(a_type** type, decl_specifier_info* info,
                                       a_source_position* position, int placement_kind) {
    a_type_qualifier_set memory = info->object_memory;
    if (is_routine_type(*type)) {
        if (!check_routine_type_attributes(memory, position))
            return;
        vyr_apply_routine_memory_attribute(type, info);
    } else {
        if (!check_data_type_attributes(memory, position))
            return;
        vyr_apply_data_memory_attribute(type, info, placement_kind);
    }
}

a_boolean check_class_object_construction(a_type* type) {
    a_type* t = skip_typerefs(type);
    while (t->kind == tk_array)
        t = skip_typerefs(t->variant.array.element_type);
    // Classes with constructors or destructors come with the class code.
    return TRUE;
}

namespace {

// The object attributes of the declaration that mean something on its side
// (Pa002 for the others) merged into the entity's 128-bit set.
void merge_object_attributes(uint8_t* entity_set, decl_specifier_info* info,
                             a_source_position* position, a_boolean data) {
    // The declaration holds its set in 32-bit words and the entity in bytes. Attribute 37 is read
    // from word 1, bit 5, and written to byte 4, bit 5. Bits are only ever added, so a
    // redeclaration extends what earlier ones gave. A refused attribute is skipped and the loop
    // goes on, so each refused one is reported.
    for (int n = 0; n < 128; ++n) {
        if (!(info->object_attributes[n / 32] & (uint32_t(1) << (n % 32))))
            continue;
        a_boolean allowed = data ? vyr_object_attribute_allowed_on_data(n)
                                 : vyr_object_attribute_allowed_on_function(n);
        if (!allowed) {
            diag_at_str(es_discretionary_error, pa_message(2), position,
                        vyr_object_attribute_name(n));
            continue;
        }
        entity_set[n / 8] = uint8_t(entity_set[n / 8] | (1u << (n % 8)));
    }
}

} // namespace

// Fields that the declaration leaves null or zero do not touch the variable, so attributes gather
// over its redeclarations. decl_variable calls this after the storage kind is settled, which the
// test on required relies on.
void apply_variable_attribute_set(a_variable* variable, decl_specifier_info* info,
                                  a_source_position* position, a_boolean redeclaration,
                                  a_boolean definition) {
    (void)redeclaration;
    merge_object_attributes(variable->bytes_1, info, position, TRUE);
    if (info->vectors != nullptr)
        error_at(pa_message(4), position);
    if (info->required != nullptr) {
        if (!definition || variable->storage_kind == sc_extern)
            error_at(pa_message(52), position);
        else
            variable->required = info->required;
    }
    if (info->data_alignment != 0) {
        // Zero means that no alignment was given. With 4 recorded and 8 given now, the warning
        // names 8 and then 4, and the variable stays at 4. An equal or first value is simply
        // stored.
        if (variable->explicit_alignment != 0 &&
            variable->explicit_alignment != info->data_alignment) {
            char given[32];
            char earlier[32];
            std::snprintf(given, sizeof given, "%lu", static_cast<unsigned long>(info->data_alignment));
            std::snprintf(earlier, sizeof earlier, "%lu",
                          static_cast<unsigned long>(variable->explicit_alignment));
            warning_at_str2(pa_message(63), position, given, earlier);
        } else {
            variable->explicit_alignment = info->data_alignment;
        }
    }
    if (a_location_record* location = info->location) {
        // An address takes precedence: a segment name is looked at only when the location has
        // none. The name is stored as a pointer and not copied, so it must live as long as the
        // variable does.
        if (location->has_address) {
            variable->has_absolute_address = 1;
            variable->absolute_address = location->address;
            // Placed by the user: an external definition stays in the
            // module even when nothing here reads it, as another module may.
            variable->value_1 |= 0x02;
        } else if (location->segment_name != nullptr) {
            variable->segment_name = const_cast<char*>(location->segment_name);
        }
    }
    if (info->segment != nullptr)
        variable->segment = info->segment;
}

// The routine side of apply_variable_attribute_set. Vectors are accepted here and must agree
// between declarations, while explicit alignment is not looked at. The required list again needs a
// definition, but the storage kind plays no part.
void apply_vendor_attribute_set(a_routine* routine, decl_specifier_info* info,
                                a_source_position* position, a_boolean redeclaration,
                                a_boolean definition, a_boolean is_inline) {
    (void)redeclaration;
    (void)is_inline;
    // The routine's set is viewed as bytes because the shared helper addresses it by n / 8, as it
    // does for variables.
    merge_object_attributes(reinterpret_cast<uint8_t*>(routine->function_attributes), info,
                            position, FALSE);
    if (info->vectors != nullptr) {
        // A placement request that differs from the routine's makes the
        // redeclaration incompatible.
        if (routine->vectors == nullptr)
            routine->vectors = info->vectors;
        else if (!vyr_vector_lists_equal(routine->vectors, info->vectors))
            error_at_sym(147, position, routine->source_corresp.symbol);
    }
    if (info->required != nullptr) {
        if (!definition)
            error_at(pa_message(52), position);
        else
            routine->required = info->required;
    }
    if (a_location_record* location = info->location) {
        if (location->has_address) {
            routine->has_absolute_address = 1;
            routine->absolute_address = location->address;
        } else if (location->segment_name != nullptr) {
            routine->segment_name = const_cast<char*>(location->segment_name);
        }
    }
}

// Compares a symbol with the others on its header's active list, that is those with the same name.
// Rule 21 looks for one in an outer scope and the same name space, rule 12 for one in a different
// name space. Keywords, macros and symbols that were not entered take no part.
void check_misra_hidden_identifier(a_symbol* symbol) {
    if (symbol->kind == sk_keyword || symbol->kind == sk_macro || symbol->header == nullptr ||
        (symbol->flags & sf_not_entered))
        return;
    a_name_space_kind space = symbol_name_space_kind[symbol->kind];
    if (misra_rule_enabled(21)) {
        for (a_symbol* other = symbol->header->active; other != nullptr; other = other->next) {
            // The sk_last test stands before the table lookup on purpose: a kind beyond the table
            // must not be used as an index.
            if (other == symbol || (other->flags & sf_not_entered) ||
                other->scope_number == symbol->scope_number || other->kind >= sk_last ||
                symbol_name_space_kind[other->kind] != space)
                continue;
            // A negative depth is passed over, so only scopes with a valid depth count. An x at
            // depth 0 is reported for a new x at depth 2, but not the reverse. One report is
            // enough, hence the break.
            int depth = depth_of_scope_number(other->scope_number);
            if (depth >= 0 && depth < depth_of_scope_number(symbol->scope_number)) {
                diag_at_sym(es_discretionary_error, pm_message(17), &symbol->position, other);
                break;
            }
        }
    }
    if (misra_rule_enabled(12)) {
        for (a_symbol* other = symbol->header->active; other != nullptr; other = other->next) {
            if (other == symbol || (other->flags & sf_not_entered) || other->kind >= sk_last ||
                other->kind == sk_keyword || other->kind == sk_macro)
                continue;
            if (symbol_name_space_kind[other->kind] == space)
                continue;
            if (symbol->kind == sk_label && other->kind == sk_label)
                break;
            // "typedef struct S S;" uses one name as a tag and as a type, yet both name the same
            // type, so it is let through. The first symbol from another name space settles the
            // matter, reported or not, and the rest of the list is not searched.
            a_type* a = type_named_by_symbol(symbol);
            a_type* b = type_named_by_symbol(other);
            a_boolean type_and_tag =
                (symbol->kind == sk_type || other->kind == sk_type) && a != nullptr &&
                b != nullptr && identical_types(a, b);
            if (!type_and_tag)
                diag_at_sym(es_discretionary_error, pm_message(10), &symbol->position, other);
            break;
        }
    }
}

// Adds one warning to declare_symbol_from_locator, for C types and tags first declared inside a
// prototype, as in "void f(struct S *p);". Such a name ends with the parameter list. The symbol is
// declared all the same. The depth is tested first because it indexes scope_stack.
a_symbol* declare_symbol_in_scope(a_symbol_kind kind, identifier_locator* locator, int depth,
                                  a_boolean no_enter) {
    if (!is_cplusplus() && kind != sk_variable && depth >= 0 &&
        scope_stack[depth].kind == ssk_func_prototype) {
        if ((kind == sk_type || kind == sk_class_or_struct || kind == sk_union ||
             kind == sk_enum) &&
            !(locator->state_flags & ilsf_erroneous))
            warning_at(231, &locator->position);
    }
    return declare_symbol_from_locator(kind, locator, depth, no_enter);
}

// Brings back an external name whose own declaration is no longer in scope. It replays an
// sc_extern declaration with the type kept in the extern symbol's record, so the usual code finds
// the same entity again and gives the current scope a symbol for it.
a_symbol* redeclare_out_of_scope_extern(a_symbol* extern_symbol, identifier_locator* locator) {
    an_extern_symbol_record* record = extern_symbol->variant.extern_info;
    identifier_locator name = *locator;
    // Cleared on a copy, so that the replay does not start from an old lookup result and the
    // caller's locator changes only if a symbol comes back.
    name.symbol = nullptr;
    decl_specifier_info info;
    init_decl_specifier_info(&info);
    a_symbol* symbol = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* found_extern = nullptr;
    if (extern_symbol->kind == sk_extern_routine) {
        a_decl_routine_info routine_info{};
        routine_info.flags = drf_implicit;
        decl_routine(&name, sc_extern, record->declared_type, &routine_info,
                     SRK_DECLARATION | SRK_IMPLICIT, SRK_DECLARATION | SRK_IMPLICIT, &info, 0,
                     nullptr, nullptr, nullptr, &symbol, &linkage, &prior_type, &found_extern,
                     nullptr);
    } else {
        decl_variable(&name, sc_extern, 0, record->declared_type, vdf_declaration,
                      vdf_declaration, &info, &name.position, nullptr, nullptr, nullptr, &symbol,
                      &linkage, &prior_type, &found_extern, nullptr, FALSE);
    }
    if (symbol != nullptr)
        locator->symbol = symbol;
    return symbol;
}
