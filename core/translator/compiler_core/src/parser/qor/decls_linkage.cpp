// Linkage and prior declarations: the scope an entity belongs to, the
// linkage and language linkage of its name, the earlier declaration of the
// same entity, and the unit-wide extern symbols through which declarations
// in different blocks and at file scope reach one entity.
#include "parser/qor/decls.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Works out, one declaration at a time, which scope a name belongs to, which earlier symbol it
// redeclares and what linkage follows, passing the answers along in one a_decl_linkage_info.
// init_decl_linkage_info comes first, since the search for a prior declaration reads its target
// depth and flags; id_linkage, or declare_qualified_name for a qualified name, then settles prior,
// linkage and storage class. Linkage is 0 for none, 1 for internal and 2 for external. The
// remaining functions compare the outcome with the existing entity and with the extern symbol
// record that connects declarations in separate scopes. Much of this reads scope_stack and the
// depth globals, so it must run while the declaration's scopes are in place.
a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Static data members count as variables here, so they follow the same prior and linkage rules as
// namespace variables.
a_boolean is_variable_symbol(a_symbol* symbol) {
    return symbol->kind == sk_variable || symbol->kind == sk_static_data_member;
}

a_boolean is_routine_symbol(a_symbol* symbol) {
    return symbol->kind == sk_routine || symbol->kind == sk_member_function;
}

// The routine of the overload set (projections aside) whose type is
// compatible with the type, or null.
a_symbol* set_routine_of_type(a_symbol* set, a_type* type) {
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
        // A function a using-declaration brought in is another entity.
        if (m->kind == sk_projection || m->kind == sk_namespace_projection)
            continue;
        // Resolved only after the projection test above, because fundamental_symbol yields the
        // entity behind a projection and its kind would no longer show how the name got here.
        // Templates in the set drop out as well, not being routine symbols.
        a_symbol* e = fundamental_symbol(m);
        if (is_routine_symbol(e) && e->variant.routine.ptr != nullptr &&
            e->variant.routine.ptr->type != nullptr &&
            f_types_are_compatible(e->variant.routine.ptr->type, type, 0x8))
            return e;
    }
    return nullptr;
}

// The storage kind of the entity of a variable or routine symbol.
uint8_t storage_kind_of_symbol(a_symbol* symbol) {
    if (symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr)
        return symbol->variant.variable.ptr->storage_kind;
    if (symbol->kind == sk_static_data_member && symbol->variant.static_data_member.ptr != nullptr)
        return symbol->variant.static_data_member.ptr->storage_kind;
    if (is_routine_symbol(symbol) && symbol->variant.routine.ptr != nullptr)
        return symbol->variant.routine.ptr->storage_kind;
    // Symbols of other kinds, and those without an entity yet, end here. Callers only ask whether
    // the answer is sc_static, so such a symbol counts as not static.
    return sc_unspecified;
}

// Static data members give null here although is_variable_symbol accepts them, so
// set_language_linkage takes over no linkage from one.
a_source_corresp* entity_of_symbol(a_symbol* symbol) {
    if (symbol->kind == sk_variable)
        return symbol->variant.variable.ptr != nullptr
                   ? &symbol->variant.variable.ptr->source_corresp
                   : nullptr;
    if (is_routine_symbol(symbol))
        return symbol->variant.routine.ptr != nullptr ? &symbol->variant.routine.ptr->source_corresp
                                                      : nullptr;
    return nullptr;
}

} // namespace

// In C, or with no scope open, the answer is nlk_c, and the depth is tested before it is used as
// an index. In C++ any level linkage other than linkage_c counts as C++.
a_name_linkage_kind scope_linkage_mode() {
    if (language_dialect != ld_cplusplus || curr_scope_depth < 0)
        return nlk_c;
    uint8_t linkage = level_linkage(&scope_stack[curr_scope_depth]);
    return linkage == linkage_c ? nlk_c : nlk_cplusplus;
}

a_boolean in_linkage_specification_block() {
    return curr_scope_depth >= 0 &&
           (scope_stack[curr_scope_depth].flags4 & ssf4_in_linkage_block) != 0;
}

// is_member, block_scope_extern and local_class_member are only ever turned on here, never
// cleared, so the caller has to pass an info in which they start out as intended. routine_info and
// storage_class must already be filled in, because the decisions below depend on them.
void init_decl_linkage_info(a_decl_linkage_info* info, int declaration_depth) {
    if (declaration_depth >= 0 && scope_stack[declaration_depth].kind == ssk_class) {
        if (!is_cplusplus())
            assertion_failed(__FILE__, __LINE__, "init_decl_linkage_info:", "member in C");
        info->is_member = TRUE;
    }
    // A function declared inside a function body refers to an outside entity even without the word
    // extern, so having routine_info is enough. An object needs sc_extern.
    if (function_scope_depth != -1 &&
        (info->routine_info != nullptr || info->storage_class == sc_extern))
        info->block_scope_extern = TRUE;
    int target = declaration_depth;
    if (info->is_member) {
        // Steps out of all enclosing classes. With a namespace at depth 1 and nested classes at 2
        // and 3, a member declared at 3 gets target 1. The test for 0 keeps the index in range.
        while (target > 0 && (scope_stack[target].kind == ssk_class ||
                              scope_stack[target].kind == ssk_class_reactivation))
            --target;
        // A friend declared in a class template instance belongs to the
        // namespace of the template's definition, below the instantiation's
        // own levels.
        if (info->routine_info != nullptr && (info->routine_info->flags & drf_friend) &&
            (scope_stack[target].kind == ssk_template_instantiation ||
             scope_stack[target].kind == ssk_lookup_reset)) {
            while (target > 0 && scope_stack[target].kind != ssk_namespace &&
                   scope_stack[target].kind != ssk_namespace_extension &&
                   scope_stack[target].kind != ssk_file)
                --target;
        }
    } else if (!is_cplusplus() && info->routine_info != nullptr &&
               info->storage_class == sc_static && function_scope_depth != -1) {
        // In C a static function declared inside a function is looked for at file level, not in
        // the block.
        target = 0;
    }
    info->target_depth = target;
    // The class stands in a function or block, so the target is no namespace. The flag makes the
    // prior search look through the whole scope stack and lets id_linkage give such members
    // linkage.
    if (is_cplusplus() && info->is_member && target != namespace_scope_depth &&
        (scope_stack[target].kind == ssk_block || scope_stack[target].kind == ssk_function))
        info->local_class_member = TRUE;
    info->c_linkage_scope = scope_linkage_mode() == nlk_c;
    info->explicit_linkage = is_cplusplus() && in_linkage_specification_block();
}

// Tells whether a prior symbol may hand its static linkage to a later declaration. With the
// namespace numbered 4, a symbol from scope 4 counts, one from scope 9 counts unless it is a
// vf2_local variable, and one from scope 2 does not.
a_boolean prior_counts_for_linkage(a_symbol* symbol) {
    if (symbol->scope_number == scope_stack[namespace_scope_depth].number)
        return TRUE;
    if (symbol->scope_number > scope_stack[namespace_scope_depth].number) {
        if (symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr &&
            (symbol->variant.variable.ptr->flags2 & vf2_local))
            return FALSE;
        return TRUE;
    }
    return FALSE;
}

// Sorts what it finds into four results: prior is the entity being redeclared, prior_overload a
// symbol of the same scope that the new routine overloads, overload_set the set it may join, and
// other_scope_prior a match further out. All are cleared first, so a name without a header leaves
// them null.
void find_prior_declaration(a_decl_linkage_info* info) {
    info->prior = nullptr;
    info->prior_overload = nullptr;
    info->other_scope_prior = nullptr;
    info->overload_set = nullptr;
    identifier_locator* locator = &info->locator;
    if (locator->header == nullptr)
        return;
    const a_boolean is_routine = info->routine_info != nullptr;
    // Block-scope externs and local-class members look through the whole
    // stack; only a match in the target scope is the prior declaration, a
    // match further out is the other-scope prior.
    a_boolean whole_stack = info->block_scope_extern || info->local_class_member;
    int target = info->target_depth;
    // Checked only while no error has been counted, since recovery from an earlier error can leave
    // the target at another level.
    if (!whole_stack && !info->is_member && target != namespace_scope_depth &&
        front_end_error_count == 0)
        assertion_failed(__FILE__, __LINE__,
                         "find_prior_declaration:", "target level is not the namespace scope");
    int32_t target_number = scope_stack[target].number;
    // Whether the walk ends at the symbol.
    auto examine = [&](a_symbol* symbol) -> a_boolean {
        // From here on f says what the entity is and symbol says where the name stands. Scope
        // tests must use symbol, because for a using-declaration the two can belong to different
        // scopes.
        a_symbol* f = fundamental_symbol(symbol);
        // Names of other name spaces, such as labels, share the header's list but cannot be
        // redeclared by an object or function.
        if (symbol_name_space_kind[f->kind] != nsk_ordinary || f->kind == sk_keyword ||
            f->kind == sk_macro)
            return FALSE;
        if (!is_variable_symbol(f) && !is_routine_symbol(f) && f->kind != sk_overloaded_function &&
            f->kind != sk_function_template) {
            // A class or enumeration name is hidden by an object or function
            // of its scope, which does not redeclare it.
            if (f->kind == sk_class_or_struct || f->kind == sk_union || f->kind == sk_enum)
                return FALSE;
            // Another kind of symbol in the target scope is still the
            // earlier declaration of the name.
            if (symbol->scope_number == target_number && info->prior == nullptr &&
                f->kind != sk_parameter)
                info->prior = f;
            if (symbol->scope_number == target_number)
                return TRUE;
            return FALSE;
        }
        if (symbol->scope_number == target_number) {
            // A function of a using-declaration: the new one joins it in an
            // overload set, where it hides it when the parameters agree.
            if (is_cplusplus() && is_routine && symbol->kind == sk_namespace_projection &&
                is_routine_symbol(f)) {
                info->prior_overload = symbol;
                return TRUE;
            }
            // A routine beside a function template of the name overloads it.
            if (is_cplusplus() && is_routine && f->kind == sk_function_template) {
                info->prior_overload = f;
                return TRUE;
            }
            if (is_cplusplus() && is_routine && is_routine_symbol(f)) {
                // In C++ a routine of a different type is an overload: after f(int), f(double)
                // sets prior_overload and leaves prior null, while a second f(int) falls through
                // and becomes prior. If either type is unknown the routine is taken as a
                // redeclaration. C skips this, so there a mismatch still makes the old routine the
                // prior.
                a_type* prior_type =
                    f->variant.routine.ptr != nullptr ? f->variant.routine.ptr->type : nullptr;
                if (prior_type != nullptr && info->type != nullptr &&
                    !f_types_are_compatible(prior_type, info->type, 0x8)) {
                    info->prior_overload = f;
                    return TRUE;
                }
            }
            if (f->kind == sk_overloaded_function) {
                info->overload_set = f;
                info->prior_overload = f;
                // A redeclaration of one of the set's routines.
                a_symbol* same = is_cplusplus() && is_routine && info->type != nullptr
                                     ? set_routine_of_type(f, info->type)
                                     : nullptr;
                // overload_set stays set in both cases. prior_overload is dropped once a routine
                // matches, because the declaration then adds nothing to the set.
                if (same != nullptr) {
                    info->prior = same;
                    info->prior_overload = nullptr;
                }
                return TRUE;
            }
            // A block-local variable of the same block is no prior: the
            // redeclaration is reported when the symbol is entered.
            if (f->kind == sk_variable && f->variant.variable.ptr != nullptr &&
                (f->variant.variable.ptr->flags2 & vf2_local) && target != namespace_scope_depth &&
                !info->is_member)
                return TRUE;
            // The kinds need not agree: a function declared after a variable of the same name gets
            // the variable as prior. id_linkage checks the kinds before it takes linkage from it.
            info->prior = f;
            return TRUE;
        }
        // Only the first outer match is kept, and only from a scope still on the stack. The walk
        // goes on, because the target scope may yet hold the real prior.
        if (whole_stack && depth_of_scope_number(symbol->scope_number) >= 0) {
            if (info->other_scope_prior == nullptr)
                info->other_scope_prior = f;
        }
        return FALSE;
    };
    a_boolean ended = FALSE;
    for (a_symbol* symbol = locator->header->active; symbol != nullptr && !ended;
         symbol = symbol->next)
        ended = examine(symbol);
    // A namespace entered again keeps its earlier members on the inactive
    // list.
    const a_scope_stack_entry& level = scope_stack[target];
    // The inactive list also holds symbols of other closed scopes, so only those with the target's
    // number are examined, and only if the active list did not settle the matter.
    if (!ended &&
        (level.kind == ssk_namespace_extension || level.kind == ssk_namespace_reactivation)) {
        for (a_symbol* symbol = locator->header->inactive; symbol != nullptr && !ended;
             symbol = symbol->next)
            if (symbol->scope_number == target_number)
                ended = examine(symbol);
    }
    // The search result is in info, so the symbol that ordinary lookup left in the locator is
    // dropped here. declare_qualified_name does the same on its own path.
    if (!(locator->state_flags & ilsf_undefined_or_instance)) {
        locator->symbol = nullptr;
        locator->name_flags &= uint8_t(~0x40);
    }
}

// Works in three stages: a provisional linkage from the storage class and constness, a correction
// from the prior declaration, and finally a storage class that matches the result. Typedefs have
// to be filtered out by the caller.
void id_linkage(a_decl_linkage_info* info) {
    if (info->storage_class == sc_typedef)
        assertion_failed(__FILE__, __LINE__, "id_linkage:", "typedef storage class");
    const a_boolean is_routine = info->routine_info != nullptr;
    info->linkage = 0;
    info->language_linkage = 0;
    info->prior = nullptr;
    a_boolean prototype_scope =
        decl_scope_depth >= 0 && scope_stack[decl_scope_depth].kind == ssk_func_prototype;
    // These names have no linkage, so no prior is looked for. Inside a function int x; stops here,
    // while extern int x; and void f(); go on.
    if ((info->locator.state_flags & ilsf_erroneous) || prototype_scope ||
        !(is_routine || function_scope_depth == -1 || info->storage_class == sc_extern))
        return;
    if (info->target_depth == namespace_scope_depth || info->block_scope_extern ||
        info->local_class_member) {
        if (info->storage_class == sc_static) {
            info->linkage = 1;
        } else {
            info->linkage = 2;
            // A C++ const object at namespace scope is internal unless declared extern, so const
            // int n = 5; gets 1 and extern const int n; keeps 2. An object directly under a C
            // linkage specification is exempt and stays external.
            if (is_cplusplus() && !is_routine && info->type != nullptr &&
                qualifiers_include_any(accumulated_type_qualifiers(info->type, FALSE), tq_const) &&
                decl_scope_depth == namespace_scope_depth &&
                info->storage_class == sc_unspecified &&
                !(info->c_linkage_scope && info->under_linkage_specification))
                info->linkage = 1;
        }
    }
    find_prior_declaration(info);
    a_symbol* prior = info->prior;
    // An outer match only lends its linkage. info->prior itself stays null, so it is not reported
    // as a redeclaration in the target scope.
    if (prior == nullptr && info->other_scope_prior != nullptr &&
        (is_variable_symbol(info->other_scope_prior) || is_routine_symbol(info->other_scope_prior)))
        prior = info->other_scope_prior;
    if (prior != nullptr &&
        ((is_routine && is_routine_symbol(prior)) || (!is_routine && is_variable_symbol(prior)))) {
        uint8_t prior_kind = storage_kind_of_symbol(prior);
        // Undoes the const rule when an earlier declaration was not static: after extern const int
        // n;, the definition const int n = 5; first gets 1 and is raised to 2 here.
        if (!is_routine && info->linkage == 1 && info->storage_class != sc_static &&
            prior_kind != sc_static)
            info->linkage = 2;
        // After static int f();, a later int f() or extern int f(); stays internal. For objects
        // only extern inherits this way; a plain int x; after static int x; does not.
        if ((info->storage_class == sc_extern ||
             (is_routine && info->storage_class == sc_unspecified)) &&
            prior_counts_for_linkage(prior)) {
            if (prior_kind == sc_static) {
                info->storage_class = sc_static;
                info->linkage = 1;
            }
        }
    }
    // Brings the storage class into line with the linkage. An external definition becomes
    // sc_unspecified and a mere declaration sc_extern; without linkage nothing is redeclared, so
    // prior is dropped.
    if (info->linkage == 1) {
        info->storage_class = sc_static;
    } else if (info->linkage == 2) {
        if (info->storage_class != sc_static)
            info->storage_class = info->is_definition ? sc_unspecified : sc_extern;
    } else {
        info->prior = nullptr;
    }
    set_language_linkage(info);
}

// Expects qualified lookup to have run already, with its result in locator->symbol. Where it
// reports an error it marks the locator ilsf_erroneous, sets linkage to 0 and leaves prior null,
// which is how the caller recognises failure. Unqualified names and those under the global
// qualifier go on to id_linkage.
void declare_qualified_name(a_decl_linkage_info* info) {
    identifier_locator* locator = &info->locator;
    // A qualified name that its namespace (or the global scope) does not
    // hold declares nothing.
    if (locator->symbol == nullptr) {
        if (!(locator->name_flags & ilnf_qualified)) {
            id_linkage(info);
            return;
        }
        // The name was marked erroneous earlier, so no second message is given.
        if (locator->state_flags & ilsf_erroneous)
            return;
        const char* name = locator->header != nullptr ? locator->header->text : "";
        a_namespace* ns = locator->qualifier.namespace_entry;
        if ((locator->name_flags & ilnf_global_qualifier) || ns == nullptr ||
            ns->source_corresp.symbol == nullptr)
            error_at_str(282, &locator->position, name);
        else
            diag_at_str_sym(es_error, 742, &locator->position, name, ns->source_corresp.symbol);
        locator->state_flags |= ilsf_erroneous;
        info->linkage = 0;
        info->prior = nullptr;
        return;
    }
    // Names qualified by a class come with the members of classes.
    if (!info->is_definition && !info->is_member && !gnu_cplusplus_mode &&
        info->locator.symbol != nullptr) {
        error_at_sym(755, &info->locator.position, info->locator.symbol);
        info->locator.state_flags |= ilsf_erroneous;
        info->linkage = 0;
        info->prior = nullptr;
        return;
    }
    // A definition under the global qualifier is one at file scope.
    a_namespace* ns = locator->qualifier.namespace_entry;
    if ((locator->name_flags & ilnf_global_qualifier) || ns == nullptr) {
        id_linkage(info);
        return;
    }
    // A definition stands in the namespace of its entity or in one that
    // encloses it.
    a_namespace* here =
        namespace_scope_depth >= 0 ? scope_stack[namespace_scope_depth].assoc_namespace : nullptr;
    // With an entity in N, the definition may stand in N or at global scope but not in an
    // unrelated namespace M. Aliases are resolved on both sides, so a namespace opened or named
    // through an alias still compares as itself.
    if (info->is_definition && !info->is_member && here != nullptr &&
        !namespace_encloses(f_skip_namespace_aliases(here), f_skip_namespace_aliases(ns))) {
        error_at_sym(551, &info->locator.position, locator->symbol);
        info->locator.state_flags |= ilsf_erroneous;
        info->locator.symbol = nullptr;
        info->linkage = 0;
        info->prior = nullptr;
        return;
    }
    // The symbol the qualified lookup found is the candidate; in an
    // overload set the routine of the declared type is.
    a_symbol* qualified = locator->symbol;
    // find_prior_declaration does not run on this path, so the results it would have reset are
    // cleared by hand.
    info->prior = nullptr;
    info->prior_overload = nullptr;
    info->overload_set = nullptr;
    a_symbol* candidate = fundamental_symbol(qualified);
    if (candidate->kind == sk_overloaded_function) {
        if (info->routine_info != nullptr && info->type != nullptr)
            info->prior = set_routine_of_type(candidate, info->type);
    } else if (is_routine_symbol(candidate)) {
        if (info->routine_info != nullptr && candidate->variant.routine.ptr != nullptr &&
            info->type != nullptr &&
            f_types_are_compatible(candidate->variant.routine.ptr->type, info->type, 0x8))
            info->prior = candidate;
    } else if (info->routine_info == nullptr || !is_variable_symbol(candidate)) {
        // A variable is not taken as prior for a routine declaration, so that mismatch ends in the
        // error at the bottom. Other kinds do become prior, including a class, which is handed on
        // for the caller to report.
        info->prior = candidate;
    }
    if (info->routine_info != nullptr && info->type != nullptr &&
        (info->prior == nullptr || info->prior->kind == sk_function_template) &&
        (candidate->kind == sk_function_template ||
         (candidate->kind == sk_overloaded_function &&
          overload_set_has_function_template(candidate)))) {
        // A guiding declaration: the specialization of the one template
        // that makes the declared type.
        info->prior = nullptr;
        // If no template matches the declared type, prior stays null and the declaration runs on
        // to the mismatch messages at the end.
        if (overload_set_has_matching_template(candidate, info->type, nullptr)) {
            info->prior = find_guided_specialization(candidate, info->type, &locator->position);
            if (info->prior == nullptr) {
                // Ambiguous (Pz872).
                info->locator.state_flags |= ilsf_erroneous;
                info->locator.symbol = nullptr;
                info->linkage = 0;
                return;
            }
        }
    }
    if (!(locator->state_flags & ilsf_undefined_or_instance)) {
        locator->symbol = nullptr;
        locator->name_flags &= uint8_t(~0x40);
    }
    a_symbol* prior = info->prior;
    info->linkage = 0;
    info->language_linkage = 0;
    if (prior != nullptr && (is_variable_symbol(prior) || is_routine_symbol(prior) ||
                             prior->kind == sk_function_template)) {
        // The linkage is copied from the existing entity and not worked out from this declaration,
        // so the const rule of id_linkage plays no part. A function template has no storage kind
        // of its own here and therefore counts as external.
        if (storage_kind_of_symbol(prior) == sc_static) {
            info->linkage = 1;
            info->storage_class = sc_static;
        } else {
            info->linkage = 2;
            if (info->storage_class != sc_static)
                info->storage_class = info->is_definition ? sc_unspecified : sc_extern;
        }
        set_language_linkage(info);
        return;
    }
    if (prior != nullptr) {
        // Another kind of entity: the caller reports the conflict.
        info->linkage = 2;
        return;
    }
    a_symbol* named = qualified != nullptr ? fundamental_symbol(qualified) : nullptr;
    // A set with a single member is narrowed to that member so the message can name it. If N holds
    // only f(int), defining N::f(double) gives error 147 with that routine; if it holds f(int) and
    // f(char), it gives 493 with the set.
    if (named != nullptr && named->kind == sk_overloaded_function) {
        a_symbol* first = named->variant.overloaded_function.first;
        if (first != nullptr && first->next == nullptr)
            named = fundamental_symbol(first);
    }
    if (named != nullptr && named->kind == sk_overloaded_function)
        error_at_sym(493, &locator->position, named);
    else if (named != nullptr)
        error_at_sym(147, &locator->position, named);
    else
        diag_at_str_sym(es_error, 742, &locator->position,
                        locator->header != nullptr ? locator->header->text : "",
                        ns->source_corresp.symbol);
    info->locator.state_flags |= ilsf_erroneous;
    info->locator.symbol = nullptr;
    info->linkage = 0;
    info->prior = nullptr;
}

// Must run after linkage and prior are final, since it reads both. Linkage 0 and 1 carry over
// unchanged as the language linkage; only external names get nlk_c or nlk_cplusplus.
void set_language_linkage(a_decl_linkage_info* info) {
    if (info->linkage == 0) {
        info->language_linkage = 0;
        return;
    }
    if (info->linkage == 1) {
        info->language_linkage = 1;
        return;
    }
    if (!is_cplusplus()) {
        info->language_linkage = nlk_c;
    } else if (info->is_member) {
        info->language_linkage = nlk_cplusplus;
    } else {
        info->language_linkage = scope_linkage_mode();
        // Without an enclosing linkage specification, a redeclaration takes over its prior
        // entity's value if that is nlk_cplusplus or higher. Otherwise the current scope's mode
        // stands.
        if (!info->explicit_linkage && info->prior != nullptr) {
            a_source_corresp* entity = entity_of_symbol(info->prior);
            if (entity != nullptr && entity_linkage(entity) >= nlk_cplusplus)
                info->language_linkage = entity_linkage(entity);
        }
    }
    if (info->routine_info != nullptr && info->type != nullptr &&
        (info->language_linkage == nlk_cplusplus || info->language_linkage == nlk_c)) {
        a_type* routine = skip_typerefs(info->type);
        if (routine->kind == tk_routine) {
            // The linkage is also written into the routine type, in bits 1 and 2. With flags 0x03
            // and a value of 2, 0x03 & ~0x06 leaves 0x01, and 2 << 1 adds 0x04, giving 0x05. The
            // field has room for values up to 3.
            a_routine_type_supplement* extra = routine->variant.routine.extra_info;
            extra->linkage_flags =
                uint8_t((extra->linkage_flags & ~0x06) | (info->language_linkage << 1));
            if (info->explicit_linkage)
                extra->linkage_flags |= rtl_explicit_linkage;
        }
    }
}

// Settles the language linkage recorded on an existing entity against that of a new declaration.
// An entity with none yet simply takes the new value, and a new value of 0 changes nothing.
void reconcile_language_linkage(a_decl_linkage_info* info, a_symbol* symbol,
                                a_source_corresp* entity, a_symbol* extern_symbol,
                                a_source_position* position) {
    (void)symbol;
    (void)extern_symbol;
    if (entity == nullptr)
        return;
    uint8_t old = entity_linkage(entity);
    uint8_t wanted = uint8_t(info->language_linkage);
    if (old == 0) {
        set_entity_linkage(entity, wanted);
        return;
    }
    if (old == wanted || wanted == 0)
        return;
    const a_boolean is_routine = info->routine_info != nullptr;
    // Only a conflict inside a linkage specification is reported, as an error for routines and a
    // warning for variables.
    if (info->explicit_linkage) {
        if (is_routine)
            error_at_sym(337, position, symbol);
        else
            warning_at_sym(337, position, symbol);
    }
    // Without a specification an entity recorded as nlk_c stays so when redeclared in a C++ scope,
    // and silently. The new value wins if it was written explicitly or if either side is internal.
    if (info->explicit_linkage || old == 1 || wanted == 1)
        set_entity_linkage(entity, wanted);
}

// Leaves its three in-out values in agreement: storage_kind equals storage_class, and linkage is 1
// exactly when both are sc_static. They are already consistent if linkage 1 goes with a static
// entity, and then nothing is touched.
void check_linkage_conflict(uint8_t* storage_kind, int* linkage, a_storage_class* storage_class,
                            a_source_position* position, a_boolean quiet) {
    a_boolean entity_static = *storage_kind == sc_static;
    if ((*linkage == 1) == entity_static)
        return;
    // quiet suppresses the message only; the values are still adjusted below.
    if (!quiet) {
        if (misra_rule_enabled(24))
            diag_at(es_discretionary_error, pm_message(19), position);
        else
            diag_at(strict_mode ? es_warning : es_remark, 172, position);
    }
    // If either side is sc_unspecified the result is external, otherwise static. A static entity
    // redeclared without a storage class becomes external with linkage 2, while an extern entity
    // redeclared static becomes static with linkage 1.
    if (*storage_kind == sc_unspecified || *storage_class == sc_unspecified) {
        *linkage = 2;
        *storage_class = sc_unspecified;
    } else {
        *linkage = 1;
        *storage_class = sc_static;
    }
    *storage_kind = *storage_class;
}

// Checks a new declaration's type against the one on record and stores the merged type when they
// agree. A FALSE result means the caller should treat the declaration as erroneous.
a_boolean reconcile_external_symbol_types(a_symbol* extern_symbol, a_source_position* position,
                                          a_type* new_type, int severity) {
    an_extern_symbol_record* record = extern_symbol->variant.extern_info;
    a_type* recorded = record->declared_type;
    new_type = type_in_memory_of(new_type, recorded);
    if (recorded == nullptr || recorded == new_type ||
        same_type_entry(skip_typerefs(recorded), skip_typerefs(new_type))) {
        record->declared_type = new_type;
        return TRUE;
    }
    const a_boolean is_routine = extern_symbol->kind == sk_extern_routine;
    // These copies are peeled for the comparison only. recorded and new_type stay whole, because
    // the composite type is built from them.
    a_type* a = recorded;
    a_type* b = new_type;
    if (!is_routine) {
        a_variable* variable = static_cast<a_variable*>(record->entity);
        // For an anonymous union it is enough that both types are unions, and the recorded type is
        // then kept as it is.
        if (variable != nullptr && (variable->flags3 & vf3_anonymous_union)) {
            if (is_union_type(a) == is_union_type(b))
                return TRUE;
        }
        // Strips array levels in pairs, so int[] and int[10] are compared as int with int, and the
        // composite then supplies the bound. It stops as soon as one side is no longer an array.
        while (is_array_type(a) && is_array_type(b)) {
            a = array_element_type(a);
            b = array_element_type(b);
        }
    }
    int number = 159;
    a_boolean compatible;
    // C++ routines are compared strictly first. If they agree only under the looser 0x8
    // comparison, the message becomes 337, the number reconcile_language_linkage uses, instead of
    // 159.
    if (is_routine && is_cplusplus()) {
        compatible = f_types_are_compatible(recorded, new_type, 0);
        if (!compatible && f_types_are_compatible(recorded, new_type, 0x8))
            number = 337;
    } else {
        compatible = f_types_are_compatible(a, b, is_routine ? 0x1 : 0x5);
    }
    if (compatible) {
        a_type* composite = composite_type(recorded, new_type);
        record->declared_type = composite != nullptr ? composite : new_type;
        return TRUE;
    }
    // Severity 1 means silent; declare_extern_symbol passes it when the declaration is already in
    // error.
    if (severity != 1) {
        a_symbol* entity_symbol = nullptr;
        // The cast treats the entity as its own source_corresp, so that has to remain the first
        // member of both a_variable and a_routine.
        if (record->entity != nullptr)
            entity_symbol = static_cast<a_source_corresp*>(record->entity)->symbol;
        if (entity_symbol != nullptr)
            diag_at_sym(severity, number, position, entity_symbol);
        else
            diag_at_sym(severity, number, position, extern_symbol);
    }
    // After a mismatch a variable's record gets the error type, and a routine declared at file
    // scope takes the newest type. Inside a function the recorded routine type is kept and TRUE is
    // returned, so the caller goes on even though the mismatch was reported.
    if (!is_routine) {
        record->declared_type = get_error_type();
        return FALSE;
    }
    if (function_scope_depth == -1) {
        record->declared_type = new_type;
        return FALSE;
    }
    return TRUE;
}

// Finds the extern symbol for a name or creates it, then uses its record to reach an entity that
// scope lookup could not see, such as a function declared earlier in another function's block.
// in_error is read as well as set. prior_variable and prior_routine are filled only if they come
// in null, and the symbol is returned even after an error.
a_symbol* declare_extern_symbol(int language_linkage, identifier_locator* locator, a_type* type,
                                a_decl_routine_info* routine_info, a_boolean redeclaration_found,
                                a_boolean* in_error, a_boolean erroneous_redefinition,
                                a_variable** prior_variable, a_routine** prior_routine) {
    (void)language_linkage;
    const a_boolean is_routine = routine_info != nullptr;
    if (is_routine && type == nullptr)
        internal_error("declare_extern_symbol: routine declaration without its type");
    a_symbol* found = nullptr;
    // An erroneous declaration skips the search and gets a fresh symbol, so it cannot alter the
    // record of a valid one.
    if (!(locator->state_flags & ilsf_erroneous) && !erroneous_redefinition) {
        identifier_locator found_locator;
        found = find_prior_extern_declaration(locator, is_routine, type, &found_locator);
    }
    a_symbol_kind wanted = is_routine ? sk_extern_routine : sk_extern_variable;
    if (found != nullptr && found->kind == wanted) {
        if (!reconcile_external_symbol_types(found, &locator->position, type,
                                             *in_error ? 1 : es_error))
            *in_error = TRUE;
        // Bit 0x01 is set when an implicit declaration creates the record. The first explicit one
        // clears it, and later implicit ones do not set it again.
        if (is_routine && !(routine_info->flags & drf_implicit))
            found->variant.extern_info->flags &= uint8_t(~0x01);
    } else {
        // The name is already an extern of the other kind, for instance a variable now declared as
        // a function. The conflict is reported once, and a new symbol with its own record is made.
        if (found != nullptr) {
            if (!*in_error)
                error_at_sym(159, &locator->position, found);
            *in_error = TRUE;
        }
        found = declare_symbol_in_curr_scope(wanted, locator, FALSE);
        auto* record = static_cast<an_extern_symbol_record*>(
            alloc_in_region(0, sizeof(an_extern_symbol_record)));
        record->declared_type = type;
        // The record starts without an entity, and this function does not set one. A first
        // declaration therefore leaves prior_variable and prior_routine as they came in.
        record->entity = nullptr;
        record->flags = (is_routine && (routine_info->flags & drf_implicit)) ? 0x01 : 0x00;
        found->variant.extern_info = record;
    }
    (void)redeclaration_found;
    // Past this point the entity's type may be changed, so a declaration in error stops here.
    if (*in_error)
        return found;
    an_extern_symbol_record* record = found->variant.extern_info;
    if (is_routine) {
        if (*prior_routine == nullptr && record->entity != nullptr) {
            a_routine* routine = static_cast<a_routine*>(record->entity);
            // A second definition of a C++ routine is reported and prior_routine left null, so the
            // earlier body is not offered to the caller as something to redeclare.
            if (is_cplusplus() && (routine_info->flags & drf_definition) &&
                routine_is_defined(routine)) {
                error_at_sym(247, &locator->position, routine->source_corresp.symbol);
                return found;
            }
            a_routine_type_supplement* extra =
                skip_typerefs(routine->type)->variant.routine.extra_info;
            // The new type replaces the old one if that has no parameter list, as when int f(int)
            // follows f(), or if the declaration stands inside a function. In a nested scope the
            // old type is queued for restoring first, which has to happen before it is
            // overwritten.
            if ((extra->param_type_list == nullptr || function_scope_depth != -1) &&
                routine->type != type) {
                if (decl_scope_depth != namespace_scope_depth)
                    add_type_restore_entry(decl_scope_depth, routine, iek_routine, routine->type);
                routine->type = type;
            }
            *prior_routine = routine;
        }
    } else if (*prior_variable == nullptr && record->entity != nullptr) {
        a_variable* variable = static_cast<a_variable*>(record->entity);
        a_type* before = variable->type;
        // In a GNU C block the variable takes the merged type from the record; otherwise it takes
        // the type just declared. With int a[10] at file scope and extern int a[] in a block, the
        // first gives int[10] there and the second int[].
        if (function_scope_depth != -1 && gnu_c_mode)
            variable->type = record->declared_type;
        else
            variable->type = type;
        // The outer type comes back when the block ends.
        if (variable->type != before && decl_scope_depth != namespace_scope_depth)
            add_type_restore_entry(decl_scope_depth, variable, iek_variable, before);
        *prior_variable = variable;
    }
    return found;
}
