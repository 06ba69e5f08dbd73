// Typedef declarations: a typeref type and its type symbol, redeclarations
// of typedef names, class names taken from a typedef, and the check of a
// declared "size_t".
#include "parser/qor/decls.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lookup.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The type's tag was declared at the scope-stack level.
a_boolean type_declared_at_depth(a_type* type, int depth) {
    a_symbol* symbol = type->source_corresp.symbol;
    return symbol != nullptr && depth >= 0 && symbol->scope_number == scope_stack[depth].number;
}

} // namespace

void decl_typedef(identifier_locator* locator, a_type* type, a_type* class_type,
                  an_attribute* attributes, uint32_t xref_flags, decl_specifier_info* info,
                  a_symbol** symbol_out, decl_position_block* position) {
    (void)info;
    type = apply_type_attributes(attributes, type);
    *symbol_out = nullptr;
    a_symbol* earlier = nullptr;
    if (!(locator->state_flags & ilsf_erroneous)) {
        identifier_locator lookup = *locator;
        lookup.symbol = nullptr;
        // GNU C++: a member typedef replaces a using-declaration of the name.
        if (gnu_cplusplus_mode && class_type != nullptr) {
            a_symbol* projection = curr_scope_id_lookup(&lookup, lo_accept_projections);
            if (projection != nullptr && projection->kind == sk_projection &&
                (projection->variant.projection.flags & pjf_using)) {
                remove_symbol(projection);
                locator->symbol = nullptr;
            }
            lookup.symbol = nullptr;
        }
        earlier = curr_scope_id_lookup(&lookup, 0);
    }
    if (earlier != nullptr) {
        a_symbol* f = fundamental_symbol(earlier);
        // In a class, the injected class name counts as a typedef of the
        // class: "typedef S S;" in S declares nothing new.
        a_boolean is_typedef = f->kind == sk_type && (!f->variant.type.is_injected_class_name ||
                                                      (is_cplusplus() && class_type != nullptr));
        a_boolean is_tag = is_cplusplus() && (f->kind == sk_class_or_struct ||
                                              f->kind == sk_union || f->kind == sk_enum);
        if (is_typedef || is_tag) {
            a_type* earlier_type = type_named_by_symbol(f);
            if (is_typedef && earlier_type != nullptr && earlier_type->kind == tk_typeref)
                earlier_type = earlier_type->variant.typeref.type;
            a_boolean same = earlier_type != nullptr &&
                             (earlier_type == type || identical_types(earlier_type, type));
            if (same && is_typedef) {
                if (is_cplusplus() && class_type != nullptr && !is_error_type(earlier_type)) {
                    if (curr_scope_depth < 0 || scope_stack[curr_scope_depth].kind != ssk_class)
                        assertion_failed(__FILE__, __LINE__, "decl_typedef:", "not in a class");
                    a_type* earlier_typeref = f->variant.type.ptr;
                    uint8_t earlier_access =
                        earlier_typeref != nullptr
                            ? uint8_t(earlier_typeref->source_corresp.flags3 & scf3_access)
                            : 0;
                    a_symbol* class_symbol = class_type->source_corresp.symbol;
                    if (class_symbol != nullptr && class_symbol->header == locator->header)
                        diag_at(strict_mode ? es_error : es_warning, 280, &locator->position);
                    else if (strict_mode)
                        error_at(1307, &locator->position);
                    else if (earlier_access != scope_stack[curr_scope_depth].member_access)
                        warning_at_sym(720, &locator->position, f);
                    else
                        warning_at(1307, &locator->position);
                } else if (!is_cplusplus()) {
                    warning_at(301, &locator->position);
                }
                record_symbol_declaration(0x3, f, locator->position, FALSE);
                *symbol_out = f;
                return;
            }
        }
    }
    // C++: an unnamed class or enum declared here takes the typedef name,
    // and with it linkage for its members.
    a_type* named_class = nullptr;
    if (is_cplusplus() && !(locator->state_flags & ilsf_erroneous) &&
        !(locator->name_flags & ilnf_operator_function) && type->source_corresp.name == nullptr &&
        !(type->source_corresp.flags4 & scf4_generated_name) &&
        (is_class_kind_type(type) ||
         (type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum))) &&
        type_declared_at_depth(type, decl_scope_depth))
        named_class = type;
    a_memory_region saved = no_region;
    if (decl_scope_depth == namespace_scope_depth)
        switch_to_file_scope_region(&saved);
    a_type* typeref = alloc_type(tk_typeref);
    if (decl_scope_depth == namespace_scope_depth)
        switch_back_to_region(saved);
    typeref->variant.typeref.type = type;
    typeref->variant.typeref.qualifiers = empty_type_qualifier_set;
    // The name stands for its type: the target's hooks treat both alike, so
    // a pointer to the typedef matches the same pointer written out.
    type_target_checked(typeref) = type_target_checked(type);
    apply_attributes_to_typedef(attributes, typeref, FALSE);
    set_type_size(typeref);
    a_symbol* symbol = declare_typedef_symbol(typeref, locator, decl_scope_depth, FALSE);
    // A member typedef is a member of its class with the access of the class
    // level, so that naming it outside the class is checked.
    if (is_cplusplus() && class_type != nullptr)
        set_member_parent(symbol, &typeref->source_corresp, decl_scope_depth);
    vyr_enter_symbol_scope_info(&typeref->source_corresp, symbol);
    if (named_class != nullptr && typeref->source_corresp.name != nullptr) {
        named_class->source_corresp.name = typeref->source_corresp.name;
        set_class_linkage_bits(named_class);
        if (is_class_kind_type(named_class))
            set_class_member_linkage(named_class);
        else
            set_enumerator_linkage(named_class);
    }
    record_symbol_declaration(xref_flags | 0x3, symbol, locator->position, FALSE);
    typeref->source_corresp.decl_position =
        make_decl_position_info(decl_scope_depth == namespace_scope_depth, position);
    if (!(locator->state_flags & ilsf_erroneous))
        add_to_types_list(typeref, decl_scope_depth);
    // "size_t".
    if (!is_error_type(type) && decl_scope_depth == 0 && locator->header != nullptr &&
        locator->header->length == 6 && std::memcmp(locator->header->text, "size_t", 6) == 0) {
        a_type* size_type = get_integer_type(an_integer_kind(targ_size_t_int_kind));
        a_type* skipped = skip_typerefs(type);
        a_boolean matches = skipped->kind == tk_integer &&
                            !(skipped->variant.integer.int_flags & itf_enum) &&
                            skipped->variant.integer.int_kind == targ_size_t_int_kind &&
                            qualifiers_are_empty(accumulated_type_qualifiers(type, FALSE));
        if (!matches)
            warning_at_type(867, &locator->position, size_type);
    }
    process_bound_pragmas(symbol, nullptr);
    *symbol_out = symbol;
}

void set_class_member_linkage(a_type* class_type) {
    if (!is_class_kind_type(class_type))
        assertion_failed(__FILE__, __LINE__, "set_class_member_linkage:", "not a class");
    uint8_t linkage = entity_linkage(&class_type->source_corresp);
    a_boolean external = linkage == nlk_cplusplus || linkage == nlk_c;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    a_scope* scope = extra != nullptr ? extra->assoc_scope : nullptr;
    if (scope == nullptr)
        return;
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        set_entity_linkage(&routine->source_corresp, linkage);
        if (external)
            routine->storage_kind = routine_is_defined(routine) ? sc_unspecified : sc_extern;
    }
    for (a_variable* variable = scope->variables; variable != nullptr; variable = variable->next) {
        set_entity_linkage(&variable->source_corresp, linkage);
        if (external)
            variable->storage_kind = sc_extern;
    }
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        if (is_enum_type(type) && type->variant.integer.enum_constants != nullptr) {
            set_class_linkage_bits(type);
            set_enumerator_linkage(type);
        } else if (is_class_kind_type(type)) {
            set_class_linkage_bits(type);
            set_class_member_linkage(type);
        }
    }
}

void set_class_linkage_bits(a_type* type) {
    if (!is_class_kind_type(type) &&
        !(type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum)))
        assertion_failed(__FILE__, __LINE__, "set_class_linkage_bits:", "bad type");
    a_source_corresp* entity = &type->source_corresp;
    uint8_t linkage = nlk_cplusplus;
    if (entity->name == nullptr || (entity->flags1 & scf1_local))
        linkage = nlk_none;
    else if (entity->flags2 & scf2_class_member)
        linkage = entity_linkage(&entity->parent.class_type->source_corresp);
    set_entity_linkage(entity, linkage);
}

void set_enumerator_linkage(a_type* enum_type) {
    uint8_t linkage = entity_linkage(&enum_type->source_corresp);
    for (a_constant* c = enum_type->variant.integer.enum_constants; c != nullptr; c = c->next)
        set_entity_linkage(&c->source_corresp, linkage);
}
