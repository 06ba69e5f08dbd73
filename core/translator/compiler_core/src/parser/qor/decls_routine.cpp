// Routine declarations: a function declarator becomes a routine symbol and
// entry, or a redeclaration of an earlier routine; "main", operator
// functions and the merging of redeclared routine types.
#include "parser/qor/decls.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

// The first routine declared with drf_main. decl_routine sets it once and then compares every
// later drf_main routine with it, so a second, different one is reported instead of replacing it.
a_routine* main_routine = nullptr;

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Turns the locator into an error locator that still carries the name's header. Everything else
// comes from null_locator, so name flags and operator data of the old locator are gone afterwards;
// read them before calling. Later checks test ilsf_erroneous and stay quiet about the same name.
void make_erroneous(identifier_locator* locator) {
    // The header has to be saved first, because the assignment of null_locator overwrites it.
    symbol_header* header = locator->header;
    *locator = null_locator;
    locator->header = header;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous;
}

// An overload set is hidden from ordinary lookup while each of its
// functions is.
void update_overload_set_friend_hidden(a_symbol* set) {
    // An empty set starts as not hidden. The loop stops at the first visible function, since one
    // visible member is enough to make the whole set visible.
    a_boolean hidden = set->variant.overloaded_function.first != nullptr;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr && hidden; m = m->next)
        hidden = (m->member_flags & smf_friend_hidden) != 0;
    if (hidden)
        set->member_flags |= smf_friend_hidden;
    else
        set->member_flags &= uint8_t(~smf_friend_hidden);
}

// The type must be a routine type, possibly behind typerefs; extra_info is read without a test.
a_boolean routine_type_is_prototyped(a_type* type) {
    return (skip_typerefs(type)->variant.routine.extra_info->flags3 & rtf3_prototyped) != 0;
}

} // namespace

// If the pointer were kept, the next "main" would be compared with a routine of the earlier run
// and reported as a second one.
void decls_reset() {
    main_routine = nullptr;
}

// Makes a bare routine entry with its type and storage kind; symbol, linkage and flags are left to
// the caller. A depth of -1 leaves the entry out of the routines list.
a_routine* alloc_routine_entry(a_type* type, uint8_t storage_kind, int depth) {
    a_memory_region saved = no_region;
    // The entry is allocated in the file scope region whatever region is current, so a declaration
    // inside a function body does not tie the routine to that body's memory. The saved region must
    // be restored before returning.
    switch_to_file_scope_region(&saved);
    a_routine* routine = alloc_routine();
    switch_back_to_region(saved);
    routine->type = type;
    routine->storage_kind = storage_kind;
    if (depth != -1)
        add_to_routines_list(routine, depth, nullptr);
    return routine;
}

// Handles a template specialization written without "template<>" once its prior symbol is known.
// FALSE means an error was reported and decl_routine goes on with an ordinary declaration under an
// erroneous locator; TRUE means the prior symbol is the result and decl_routine returns at once.
a_boolean report_specialization_without_template_header(a_symbol* prior,
                                                         identifier_locator* locator,
                                                         a_storage_class storage_class,
                                                         a_boolean is_definition,
                                                         a_boolean is_inline) {
    // A definition is refused. The prior symbol and its routine are marked referenced along with
    // the error.
    if (is_definition) {
        error_at_sym(795, &locator->position, prior);
        locator->state_flags |= ilsf_erroneous;
        prior->flags |= sf_referenced;
        if (a_routine* routine = prior->variant.routine.ptr)
            routine->source_corresp.flags3 |= scf3_referenced;
        return FALSE;
    }
    a_routine* routine = prior->variant.routine.ptr;
    if (is_inline) {
        warning_at(326, &locator->position);
        routine->flags1 |= rf1_inline;
    }
    // The low two bits of flags1 hold the name linkage. They are cleared before nlk_internal is
    // put in, because a plain "or" could mix it with the old value.
    if (storage_class == sc_static)
        routine->source_corresp.flags1 =
            uint8_t((routine->source_corresp.flags1 & ~0x03) | nlk_internal);
    return TRUE;
}

void decl_routine(identifier_locator* locator, a_storage_class storage_class, a_type* routine_type,
                  a_decl_routine_info* routine_info, uint32_t xref_flags, uint32_t reference_kinds,
                  decl_specifier_info* info, uint32_t, an_attribute* attributes,
                  const char* asm_name, a_source_position* asm_position, a_symbol** symbol_out,
                  int* linkage_out, a_type** prior_type_out, a_symbol** extern_symbol_out,
                  decl_position_block* position) {
    // The caller must pass routine_info, a storage class other than typedef, and reference kinds
    // that agree with the flags: SRK_DECLARATION in every case, SRK_DEFINITION for a definition
    // and SRK_IMPLICIT for an implicit declaration. Anything else stops with an assertion.
    if (routine_info == nullptr)
        assertion_failed(__FILE__, __LINE__, "decl_routine: NULL func_info", nullptr);
    if (storage_class == sc_typedef)
        assertion_failed(__FILE__, __LINE__, "decl_routine: bad storage class", nullptr);
    if (!(reference_kinds & SRK_DECLARATION))
        assertion_failed(__FILE__, __LINE__, "decl_routine: missing SRK_DECLARATION", nullptr);
    const a_boolean is_definition = (routine_info->flags & drf_definition) != 0;
    if (is_definition && !(reference_kinds & SRK_DEFINITION))
        assertion_failed(__FILE__, __LINE__, "decl_routine: missing SRK_DEFINITION", nullptr);
    *prior_type_out = nullptr;
    *extern_symbol_out = nullptr;
    // Kept because storage_class is replaced below by what the linkage step decides, while the
    // storage kind of a new entry depends on what was written.
    const a_storage_class declared_storage_class = storage_class;
    const a_boolean cplusplus = is_cplusplus();
    a_type* type = routine_type;
    if (cplusplus) {
        a_type* skipped = skip_typerefs(type);
        // A typedef can bring in "this" qualifiers that an ordinary function cannot have, as in
        // "typedef int F() const; F f;". After the error the declaration goes on with a copy whose
        // qualifiers are cleared; changing the type in place would alter the typedef itself.
        if (type->kind == tk_typeref &&
            !qualifiers_are_empty(skipped->variant.routine.extra_info->this_qualifiers)) {
            error_at(988, &locator->position);
            type = make_routine_type_copy(skipped, TRUE);
            type->variant.routine.extra_info->this_qualifiers = empty_type_qualifier_set;
        }
        // The null class type says this is not a member, so "this" is not counted. The result can
        // be ignored because a failure also marks the locator erroneous.
        if (!(locator->state_flags & ilsf_erroneous))
            check_operator_function_params(type, nullptr, locator);
        check_allocation_function_scope(locator, storage_class);
    } else {
        // Strict C reports a qualified void return type such as "const void" when it is reached
        // through a typeref; the declaration continues with the type unchanged.
        a_type* return_type = skip_typerefs(type)->variant.routine.return_type;
        if (strict_mode && return_type != nullptr && return_type->kind == tk_typeref &&
            is_void_type(return_type) &&
            !qualifiers_are_empty(accumulated_type_qualifiers(return_type, FALSE)))
            error_at(1158, &locator->position);
    }
    if (cplusplus && !(locator->state_flags & ilsf_erroneous) &&
        names_function_template_specialization(locator)) {
        // An explicit specialization declared without "template<>".
        a_symbol* prior = find_specialized_function_template(
            locator->symbol, type, static_cast<a_template_arg*>(locator->lookup_word), TRUE, FALSE,
            es_error, &locator->position);
        // No template matched and es_error was passed to the search, so the name is just marked
        // erroneous. The declaration still proceeds, and the caller gets a symbol back.
        if (prior == nullptr) {
            locator->state_flags |= ilsf_erroneous;
        } else if (report_specialization_without_template_header(
                       prior, locator, storage_class, is_definition,
                       (routine_info->flags & drf_inline) != 0)) {
            *symbol_out = prior;
            *linkage_out = storage_class == sc_static ? nlk_internal : nlk_cplusplus;
            // The specialization already has its symbol and routine, so nothing below applies. The
            // prior type and extern symbol outputs stay null, as set at the top.
            return;
        }
    }
    // Must be worked out before storage_class is overwritten by the linkage step. The mark set
    // from it later lets a following ordinary definition replace this one instead of being a
    // redefinition.
    a_boolean gnu_extern_inline = gnu_c_mode && is_definition && storage_class == sc_extern &&
                                  (routine_info->flags & drf_inline);
    // Carries the declaration into the linkage step and its answers back: linkage, storage class,
    // locator, prior symbol, prior overload, overload set and target depth. A target_depth left at
    // -1 means the symbol is declared at the current declaration scope.
    a_decl_linkage_info li{};
    li.locator = *locator;
    li.storage_class = storage_class;
    li.routine_info = routine_info;
    li.type = type;
    li.target_depth = -1;
    li.is_definition = is_definition;
    li.under_linkage_specification = (info->flag_byte & dsif_linkage_specification) != 0;
    init_decl_linkage_info(&li, decl_scope_depth);
    // An implicit declaration skips both id_linkage and declare_qualified_name. In C its linkage
    // and storage class are fixed here, and the language linkage is then derived from them.
    if (routine_info->flags & drf_implicit) {
        if (!(reference_kinds & SRK_IMPLICIT))
            assertion_failed(__FILE__, __LINE__, "decl_routine: missing SRK_IMPLICIT", nullptr);
        if (!cplusplus) {
            li.linkage = 2;
            li.storage_class = sc_extern;
            set_language_linkage(&li);
        }
    } else if (cplusplus && (locator->name_flags & (ilnf_global_mapping | ilnf_qualified)) &&
               !(locator->state_flags & ilsf_qualifier_is_class)) {
        declare_qualified_name(&li);
    } else {
        id_linkage(&li);
    }
    // From here on the storage class and locator are the ones the linkage step settled, so they
    // must be copied back before anything below reads them.
    storage_class = li.storage_class;
    *locator = li.locator;
    // Set once the declaration cannot be joined to what exists. It then gets a symbol declared in
    // error, and normally a routine entry of its own, so that the caller still has something to
    // work with.
    a_boolean in_error = FALSE;
    a_routine* routine = nullptr;
    a_symbol* symbol = nullptr;
    // TRUE when symbol and routine were taken over from an earlier declaration. It decides below
    // whether default arguments are checked alone, whether a friend gets hidden and whether the
    // earlier type is compared again at the end.
    a_boolean found_as_prior = FALSE;
    a_boolean prior_defined = FALSE;
    a_symbol* prior = li.prior;
    a_boolean joined_set = FALSE;
    a_symbol* overload_set = li.overload_set;
    const a_boolean friend_declaration = (routine_info->flags & drf_friend) != 0;
    // Strict mode: a friend of a local class names a function declared in
    // the block around the class.
    if (cplusplus && strict_mode && friend_declaration && li.local_class_member &&
        prior == nullptr && !(locator->state_flags & ilsf_erroneous))
        warning_at(948, &locator->position);
    // With linkage and a prior symbol this is a redeclaration, and a new overload is not
    // considered. Without such a prior symbol, a C++ name may still join li.prior_overload in the
    // branch further down.
    if (li.linkage != 0 && prior != nullptr) {
        // The name already stands for something other than a function, so no routine can be shared
        // with it.
        if (prior->kind != sk_routine && prior->kind != sk_member_function) {
            error_at_sym(147, &locator->position, prior);
            in_error = TRUE;
        } else {
            a_routine* prior_routine = prior->variant.routine.ptr;
            if (prior_routine == nullptr)
                internal_error("decl_routine: linked symbol routine is missing");
            // A friend defined in a class template instance is defined
            // before its body is instantiated.
            prior_defined = routine_is_defined(prior_routine) ||
                            (cplusplus && is_friend_definition_instance(prior));
            a_boolean accepted = TRUE;
            if (gnu_c_mode && prior_defined && !is_definition) {
                // A declaration after the definition.
            } else if (gnu_c_mode && prior_defined && is_definition &&
                       (prior_routine->flags4 & rf4_gnu_extern_inline)) {
                // GNU C lets an ordinary definition follow an "extern inline" one. The earlier
                // entry stays as it is and a copy, without the inline, GNU extern inline and
                // defined marks, becomes the symbol's routine. prior_defined is then cleared so
                // that the new body counts as the first definition.
                warning_at_sym(247, &locator->position, prior);
                a_routine* copy = alloc_routine_entry(
                    prior_routine->type, prior_routine->storage_kind, decl_scope_depth);
                // The copy is already linked into the routines list. The structure assignment
                // overwrites that link with the one of the earlier entry, so it is saved before
                // and put back after.
                a_routine* keep_next = copy->next;
                *copy = *prior_routine;
                copy->next = keep_next;
                copy->flags1 &= uint8_t(~rf1_inline);
                copy->flags4 &= uint8_t(~rf4_gnu_extern_inline);
                copy->source_corresp.flags3 &= uint8_t(~scf3_defined);
                prior->variant.routine.ptr = copy;
                prior->flags &= uint8_t(~sf_declaration_recorded);
                prior_routine = copy;
                prior_defined = FALSE;
            } else if (prior_defined && is_definition) {
                // A redefinition leaves the earlier routine untouched. Because routine and symbol
                // stay null, the code below declares a symbol in error and allocates a separate
                // entry for this definition.
                error_at_sym(247, &locator->position, prior);
                make_erroneous(locator);
                prior->flags |= sf_referenced;
                accepted = FALSE;
                in_error = TRUE;
            }
            if (accepted) {
                // A redeclaration without a memory is in the memory the
                // target gave the routine.
                type = type_in_memory_of(type, prior_routine->type);
                a_boolean compatible;
                int number = 147;
                // C has no overloading, and "main" may not be overloaded, so the types must be
                // compared in full. The second test looks through typedefs of the new type before
                // giving up.
                if (!cplusplus || (routine_info->flags & drf_main)) {
                    compatible =
                        f_types_are_compatible(prior_routine->type, type, 0x1) ||
                        f_types_are_compatible(prior_routine->type, skip_typedefs(type), 0x1);
                } else {
                    // Other C++ functions are taken as matching their linked prior symbol, and
                    // just a written language linkage is compared here, such as C linkage given to
                    // a function declared earlier with C++ linkage. The types themselves are
                    // compared once more near the end.
                    compatible = TRUE;
                    a_routine_type_supplement* extra =
                        skip_typerefs(type)->variant.routine.extra_info;
                    if ((extra->linkage_flags & rtl_explicit_linkage) &&
                        !routine_linkages_are_compatible(
                            routine_linkage_kind(skip_typerefs(prior_routine->type)),
                            routine_linkage_kind(skip_typerefs(type)), FALSE)) {
                        compatible = FALSE;
                        number = 337;
                    }
                }
                // The earlier type is handed to the caller before reconciling, which may replace
                // the routine's type.
                if (compatible) {
                    *prior_type_out = prior_routine->type;
                    // The two flags are never both TRUE here, which reconcile_routine_types
                    // insists on: a second definition was either refused above or had
                    // prior_defined cleared when the GNU extern inline routine was copied.
                    reconcile_routine_types(prior_routine, type, prior_defined, is_definition);
                    type = prior_routine->type;
                    routine = prior_routine;
                    symbol = prior;
                    found_as_prior = TRUE;
                } else if (gnu_c_mode && !routine_type_is_prototyped(type) &&
                           routine_type_is_prototyped(prior_routine->type) &&
                           f_types_are_compatible(prior_routine->type, type, 513)) {
                    *prior_type_out = prior_routine->type;
                    // An old-style declaration follows a prototype that is compatible under the
                    // looser GNU rules. The old-style type takes over when neither side is a
                    // definition; otherwise the routine keeps its prototype.
                    if (!is_definition && !prior_defined) {
                        warning_at_sym(1197, &locator->position, prior);
                        prior_routine->type = type;
                    }
                    routine = prior_routine;
                    symbol = prior;
                    found_as_prior = TRUE;
                } else {
                    // The number is 147 for a type mismatch and 337 for a language linkage
                    // mismatch. After the error a static routine is still shared with this
                    // declaration, while for other storage kinds in_error leads to a separate
                    // entry.
                    error_at_sym(number, &locator->position, prior);
                    if (prior_routine->storage_kind == sc_static) {
                        *prior_type_out = prior_routine->type;
                        if (is_definition)
                            prior_routine->type = type;
                        routine = prior_routine;
                        symbol = prior;
                        found_as_prior = TRUE;
                    } else {
                        in_error = TRUE;
                    }
                }
            }
        }
    } else if (cplusplus && li.prior_overload != nullptr) {
        // The name exists with other parameters. A nonzero message says why the two cannot be told
        // apart as overloads; zero falls back to the general error that names the earlier
        // function.
        int message = 0;
        if (!overload_distinguishable(li.prior_overload, type, nullptr, &message)) {
            // The distinguishability messages name no symbol.
            if (message != 0)
                error_at(message, &locator->position);
            else
                error_at_sym(147, &locator->position, li.prior_overload);
            in_error = TRUE;
        } else {
            // A set comes back when the declaration was joined to an overload set. It replaces the
            // one from the linkage step for the hidden mark below and also triggers the clean-up
            // of hidden using-declarations.
            a_symbol* set = nullptr;
            symbol =
                declare_overload_of_symbol(sk_routine, locator, FALSE, li.prior_overload, &set);
            joined_set = set != nullptr;
            if (set != nullptr)
                overload_set = set;
        }
    }
    // A redeclaration is left out because its defaults count together with the earlier ones. After
    // "void f(int, int = 1);" the declaration "void f(int = 0, int);" has a gap when read alone
    // but none when merged; reconcile_routine_types makes that merged check.
    if (cplusplus && !found_as_prior && !in_error)
        check_default_argument_order(type, &locator->position);
    // A redefinition has already marked the locator, so this catches the other errors. It must
    // precede the symbol's declaration below, which reads the locator.
    if (in_error && !(locator->state_flags & ilsf_erroneous))
        make_erroneous(locator);
    // No prior symbol was taken over and no overload was declared. The linkage step's target depth
    // wins over the current scope when it was set.
    if (symbol == nullptr)
        symbol = declare_symbol_from_locator(
            sk_routine, locator, li.target_depth >= 0 ? li.target_depth : decl_scope_depth,
            in_error);
    // A function first declared as a friend is hidden from ordinary lookup
    // until a declaration outside a class names it.
    if (cplusplus && !in_error && !(symbol->flags & sf_not_entered)) {
        // A non-friend declaration makes the name visible for good, since a friend sets the mark
        // just when it is the first declaration. A friend naming an already visible function
        // therefore does not hide it.
        if (!friend_declaration)
            symbol->member_flags &= uint8_t(~smf_friend_hidden);
        else if (!found_as_prior)
            symbol->member_flags |= smf_friend_hidden;
        // The member's mark may just have changed, so the mark of its set is worked out again.
        if (overload_set != nullptr && overload_set->kind == sk_overloaded_function)
            update_overload_set_friend_hidden(overload_set);
    }
    a_symbol* extern_symbol = nullptr;
    // Names with linkage are also recorded under an extern symbol, which ties together
    // declarations of one entity made in different scopes. Names with template arguments are left
    // out.
    if (li.linkage != 0 && !(locator->state_flags & ilsf_template_args)) {
        a_variable* no_variable = nullptr;
        a_routine* reached = routine;
        extern_symbol =
            declare_extern_symbol(li.language_linkage, locator, type, routine_info, found_as_prior,
                                  &in_error, FALSE, &no_variable, &reached);
        // No prior symbol was found, but the extern symbol leads to an existing routine. That
        // entry is shared, so prior_defined has to be read again from it.
        if (routine == nullptr && reached != nullptr && !in_error) {
            routine = reached;
            prior_defined = routine_is_defined(routine);
            // The second definition is detected only through the extern symbol here. Dropping the
            // routine makes the code below allocate a fresh entry instead of touching the defined
            // one.
            if (is_definition && prior_defined && !gnu_c_mode) {
                error_at_sym(247, &locator->position, routine->source_corresp.symbol);
                in_error = TRUE;
                routine = nullptr;
            }
        }
        *extern_symbol_out = extern_symbol;
    }
    int linkage = li.linkage;
    a_boolean new_routine = routine == nullptr;
    if (!new_routine) {
        // A routine the compiler declared itself has no source position until it is first written
        // out. The written declaration now supplies both position and type; a position already
        // present means the bookkeeping is broken.
        if (routine->flags1 & rf1_implicitly_declared) {
            if (routine->source_corresp.position.seq != 0)
                internal_error("decl_routine: compiler-generated function was already assigned a "
                               "position");
            routine->source_corresp.position = locator->position;
            routine->type = type;
        }
        // The check may adjust the routine's storage kind, the linkage and the storage class
        // together. If the linkage changed, the language linkage derived from it is out of date
        // and is set again.
        if (li.linkage != 0) {
            int old_linkage = linkage;
            check_linkage_conflict(&routine->storage_kind, &linkage, &storage_class,
                                   &locator->position,
                                   in_error || (routine->flags1 & rf1_implicitly_declared));
            if (linkage != old_linkage) {
                li.linkage = linkage;
                set_language_linkage(&li);
            }
        }
        // "extern" on a definition is stored as sc_unspecified, just as for a new entry: "extern
        // int f() { ... }" and "int f() { ... }" leave the same storage kind.
        if (is_definition)
            routine->storage_kind =
                uint8_t(storage_class == sc_extern ? sc_unspecified : storage_class);
        // A symbol newly declared in this scope may stand for a routine found through the extern
        // symbol, and then has no routine yet.
        if (symbol->variant.routine.ptr == nullptr)
            symbol->variant.routine.ptr = routine;
    } else {
        // A routine goes into the list of the enclosing namespace even when declared in a block.
        // Under C linkage the file's outermost scope at depth 0 is used instead, whatever
        // namespace is current.
        int depth = namespace_scope_depth;
        if (linkage == 2 && scope_linkage_mode() == nlk_c)
            depth = 0;
        // The entity keeps the storage class as written: none is the
        // default kind (defined external).
        uint8_t storage_kind =
            uint8_t(storage_class == sc_static                              ? sc_static
                    : declared_storage_class == sc_extern && !is_definition ? sc_extern
                                                                            : sc_unspecified);
        // With the rule just above, "extern int f();" gives sc_extern, "int f();" gives
        // sc_unspecified, and "extern int f() { ... }" gives sc_unspecified too because it is a
        // definition.
        routine = alloc_routine_entry(type, storage_kind, depth);
        // The operator kind lives in the locator, which does not outlast the declaration, so it is
        // copied to the routine.
        if (locator->name_flags & ilnf_operator_function) {
            set_routine_special_kind(routine, sfk_operator);
            routine->special_kind_data = uint8_t(locator->operator_info.operator_kind);
        }
        symbol->variant.routine.ptr = routine;
        vyr_enter_symbol_scope_info(&routine->source_corresp, symbol);
        // The first routine declared becomes the entity of the extern symbol. An existing entity
        // is not replaced, and a declaration in error never becomes one.
        if (extern_symbol != nullptr && !in_error &&
            extern_symbol->variant.extern_info->entity == nullptr)
            extern_symbol->variant.extern_info->entity = routine;
        // A function without linkage declared inside another function is local. The mark is
        // cleared again below whenever the linkage is nonzero.
        if (linkage == 0 && function_scope_depth != -1)
            routine->flags2 |= rf2_local;
    }
    // Done for every declaration, not just the first, because reconciling may have given the
    // routine a different type object whose back pointer is not yet set.
    skip_typerefs(routine->type)->variant.routine.extra_info->assoc_routine = routine;
    // Names used in the declarator are checked with the routine's privileges.
    if (is_cplusplus() && access_deferral_depth >= 0 &&
        (scope_stack[access_deferral_depth].flags2 & ssf2_defers_access_checks))
        perform_deferred_access_checks_for_routine(routine);
    // Inline.
    a_boolean made_inline = FALSE;
    if (routine_info->flags & drf_inline) {
        // Records the change from not inline to inline, not the mere presence of the mark; the
        // remark at the end depends on that difference.
        made_inline = !(routine->flags1 & rf1_inline);
        routine->flags1 |= rf1_inline;
    }
    if (gnu_extern_inline)
        routine->flags4 |= rf4_gnu_extern_inline;
    if (linkage != 0)
        routine->flags2 &= uint8_t(~rf2_local);
    // Runs after the inline mark and the linkage are settled, and is told whether this is a
    // redeclaration and whether it is a definition.
    apply_vendor_attribute_set(routine, info, &locator->position, found_as_prior, is_definition,
                               (routine_info->flags & drf_inline) != 0);
    // The main routine.
    if (routine_info->flags & drf_main) {
        routine->flags2 |= rf2_main;
        // The first "main" is remembered. Declaring the same routine again is fine, but a
        // different entry means different parameters or another scope and is reported against the
        // first.
        if (main_routine == nullptr)
            main_routine = routine;
        else if (main_routine != routine && main_routine->source_corresp.symbol != nullptr)
            // "main" cannot be overloaded.
            error_at_sym(147, &locator->position, main_routine->source_corresp.symbol);
    }
    // The linkage may have changed since the symbol was declared, so symbol, routine and extern
    // symbol are brought into line together.
    reconcile_language_linkage(&li, symbol, &routine->source_corresp, extern_symbol,
                               &locator->position);
    if (joined_set)
        remove_hidden_using_declarations(symbol, &locator->position);
    record_symbol_declaration(xref_flags, symbol, locator->position, FALSE);
    // The first declaration supplies the position information and a definition overwrites it. A
    // plain redeclaration leaves it alone.
    if (is_definition || new_routine)
        routine->source_corresp.decl_position = make_decl_position_info(TRUE, position);
    // The first assembler name stays in force. A later, different one draws a warning and is
    // dropped; an identical one passes silently. The text is copied to the file scope region so
    // that it does not depend on the caller's string.
    if ((gnu_c_mode || gnu_cplusplus_mode) && asm_name != nullptr) {
        if (routine->other_text_1 == nullptr)
            routine->other_text_1 = copy_il_string(file_scope_region, asm_name);
        else if (std::strcmp(routine->other_text_1, asm_name) != 0)
            warning_at(1306, asm_position);
    }
    // Attributes come after the types are merged, so that they act on the routine's final type
    // object.
    if ((gnu_c_mode || gnu_cplusplus_mode) && attributes != nullptr)
        apply_routine_attributes(attributes, routine);
    if (is_definition) {
        apply_routine_pragmas(symbol);
        // With exception handling off, an exception specification on a non-inline definition is an
        // error. A position sequence of 0 means none was written.
        if (cplusplus && !gnu_cplusplus_mode && !exception_handling_enabled &&
            !(routine->flags1 & rf1_inline) && routine_info->exception_spec_position.seq != 0)
            error_at(540, &routine_info->exception_spec_position);
        vyr_attach_pending_pragmas(symbol);
    }
    process_bound_pragmas(symbol, nullptr);
    vyr_check_declaration_for_target(routine);
    // A specialization's type was substituted without the memory the target
    // gives the routine.
    if (found_as_prior && !in_error && *prior_type_out != nullptr &&
        !f_types_are_compatible(*prior_type_out, routine->type,
                                routine_is_function_template_instance(routine)
                                    ? tco_error_matches_all | tco_ignore_memory
                                    : tco_error_matches_all))
        error_at_sym(147, &locator->position, symbol);
    // declare_extern_symbol was given the type as it stood at that point. The routine may keep
    // another one, for example its prototype when an old-style GNU C definition follows, so the
    // final type is stored here.
    if (extern_symbol != nullptr)
        extern_symbol->variant.extern_info->declared_type = routine->type;
    // The function was called or had its address taken before this declaration made it inline, so
    // those earlier uses saw it as not inline.
    if (made_inline && ((routine->flags1 & rf1_address_taken) || (routine->flags4 & rf4_called)))
        remark_at_sym(479, &locator->position, symbol);
    *symbol_out = symbol;
    *linkage_out = linkage;
}

// Declares a name that was used without a declaration, through the same path as a written one. The
// symbol passed in supplies just the header and position; the routine belongs to the symbol that
// decl_routine returns.
void declare_implicit_routine(a_symbol* symbol) {
    a_type* type = nullptr;
    if (is_cplusplus()) {
        // In C++ the type has no parameters and an error return type, which keeps later checks
        // quiet about the result.
        type = make_prototyped_routine_type(get_error_type(), nullptr, FALSE);
    } else {
        a_memory_region saved = no_region;
        switch_to_file_scope_region(&saved);
        // In C the type is "int f()" with no prototype: rtf3_prototyped is not set, so a later
        // declaration with parameters can still be compatible.
        type = alloc_type(tk_routine);
        switch_back_to_region(saved);
        type->variant.routine.return_type = get_integer_type(ik_int);
    }
    identifier_locator locator = null_locator;
    locator.header = symbol->header;
    locator.position = symbol->position;
    a_decl_routine_info routine_info{};
    // drf_implicit and SRK_IMPLICIT must be given together, as decl_routine asserts on the flag
    // without the reference kind.
    routine_info.flags = drf_implicit;
    decl_specifier_info info;
    init_decl_specifier_info(&info);
    a_symbol* declared = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* extern_symbol = nullptr;
    decl_routine(&locator, sc_extern, type, &routine_info, SRK_DECLARATION | SRK_IMPLICIT,
                 SRK_DECLARATION | SRK_IMPLICIT, &info, 0, nullptr, nullptr, nullptr, &declared,
                 &linkage, &prior_type, &extern_symbol, nullptr);
    if (declared != nullptr)
        declared->flags |= sf_referenced;
}

namespace {

// Operator-name kinds the checks treat apart.
constexpr int op_new = 1;
constexpr int op_delete = 2;
constexpr int op_array_new = 3;
constexpr int op_array_delete = 4;
constexpr int op_call = 41;

// A range test that relies on the four allocation kinds being consecutive, from op_new = 1 to
// op_array_delete = 4. Kind 0, which stands for no operator, falls outside.
a_boolean is_allocation_kind(int kind) {
    return kind >= op_new && kind <= op_array_delete;
}

a_boolean is_deallocation_kind(int kind) {
    return kind == op_delete || kind == op_array_delete;
}

// Enumerations share tk_integer and are excluded, so an enum whose underlying kind matches is
// still rejected.
a_boolean is_integer_of_kind(a_type* type, an_integer_kind kind) {
    a_type* t = skip_typerefs(type);
    return t->kind == tk_integer && !(t->variant.integer.int_flags & itf_enum) &&
           t->variant.integer.int_kind == kind;
}

// The memory an allocation or deallocation function of the name serves.
int operator_memory(identifier_locator* locator) {
    // A name without a memory attribute serves the default pointer memory, so callers can compare
    // the result directly with that default.
    int memory = locator->memory_attribute;
    return memory == no_memory_attribute ? vyr_default_pointer_memory_attribute() : memory;
}

// The new, delete, new[], delete[] and "()" parameter rules; FALSE after a
// reported error.
a_boolean check_allocation_params(a_routine_type_supplement* extra, a_type* class_type, int kind,
                                  identifier_locator* locator) {
    a_param_type* first = extra->param_type_list;
    // With no named parameter, "(...)" and "()" get different messages. Testing this first also
    // lets the code below read the first parameter freely.
    if (first == nullptr) {
        error_at((extra->flags3 & rtf3_has_ellipsis) ? 559 : 345, &locator->position);
        return FALSE;
    }
    if (kind == op_call)
        return TRUE;
    const int memory = operator_memory(locator);
    // The first parameter of a deallocation function must be a void pointer in the memory the name
    // serves. Error types pass to avoid a second message, and template parameters pass because
    // their type is not known yet.
    if (is_deallocation_kind(kind)) {
        a_type* t = skip_typerefs(first->type);
        if (t->kind != tk_error && t->kind != tk_template_param &&
            !vyr_is_void_pointer_in_memory(t, memory)) {
            error_at(354, &locator->position);
            // Storing the error type in the parameter keeps later checks from reporting the same
            // parameter again.
            first->type = get_error_type();
            return FALSE;
        }
        a_param_type* second = first->next;
        // A second parameter is expected only in a class, with that class's size type, as in a
        // member "operator delete(void*, size_t)". Other forms are accepted with a remark; outside
        // a class any second parameter draws it.
        if (second != nullptr &&
            !(class_type != nullptr &&
              is_integer_of_kind(second->type, vyr_size_int_kind_of(class_type))))
            remark_at(831, &locator->position);
        return TRUE;
    }
    a_type* t = skip_typerefs(first->type);
    if (t->kind == tk_error || t->kind == tk_template_param)
        return TRUE;
    // In the default memory the first parameter must have the integer kind of size_t, through
    // typedefs if need be. In another memory the size type may differ, so it is derived from a
    // void pointer in that memory and compared as a type.
    if (memory == vyr_default_pointer_memory_attribute()) {
        if (!is_integer_of_kind(t, an_integer_kind(targ_size_t_int_kind))) {
            error_at(351, &locator->position);
            first->type = get_error_type();
            return FALSE;
        }
    } else {
        a_type* size = vyr_size_type_of(vyr_void_pointer_type_in_memory(memory));
        if (t != skip_typerefs(size) && !identical_types(t, size)) {
            error_at(pa_message(66), &locator->position);
            first->type = get_error_type();
            return FALSE;
        }
    }
    return TRUE;
}

// The return types of allocation and deallocation functions.
a_boolean check_allocation_return_type(a_type* routine, int kind, identifier_locator* locator) {
    a_type* result = routine->variant.routine.return_type;
    // A missing or already reported return type is accepted, so one mistake gives one message.
    if (result == nullptr || is_error_type(result))
        return TRUE;
    if (is_deallocation_kind(kind)) {
        // The result must be plain void. The qualifiers are gathered along the typedefs, so "const
        // void" is refused even when a typedef hides the const.
        if (skip_typerefs(result)->kind != tk_void ||
            !qualifiers_are_empty(accumulated_type_qualifiers(result, FALSE))) {
            error_at(353, &locator->position);
            return FALSE;
        }
        return TRUE;
    }
    // An allocation function returns a void pointer in the same memory that its size parameter was
    // checked for.
    if (!vyr_is_void_pointer_in_memory(skip_typerefs(result), operator_memory(locator))) {
        error_at(pa_message(67), &locator->position);
        return FALSE;
    }
    return TRUE;
}

// The rules of the other operators: the number of parameters ("this"
// counted) and the extra parameter of postfix "++" and "--".
a_boolean check_other_operator_params(a_routine_type_supplement* extra, int kind, int count,
                                      identifier_locator* locator) {
    // The rules compare the operator's spelling rather than its kind number, so kind must be a
    // valid index into opname_names.
    const char* spelling = opname_names[kind];
    auto is = [spelling](const char* text) { return std::strcmp(spelling, text) == 0; };
    // These never take a second operand. The operators with both a unary and a binary form are
    // listed in the one-operand test below instead.
    const a_boolean unary_only = is("~") || is("!") || is("->");
    if (extra->flags3 & rtf3_has_ellipsis) {
        error_at(559, &locator->position);
        return FALSE;
    }
    if (count == 0) {
        error_at(345, &locator->position);
        return FALSE;
    }
    // One operand, which may be "this": a member "operator-()" arrives with a count of 1 and
    // passes, while a member "operator/()" also counts 1 and is refused for having too few.
    if (count == 1) {
        if (!(unary_only || is("+") || is("-") || is("*") || is("&") || is("++") || is("--"))) {
            error_at(345, &locator->position);
            return FALSE;
        }
        return TRUE;
    }
    // Too many operands: three or more for any operator handled here, or two for one that is unary
    // only, such as "~".
    if (count > 2 || unary_only) {
        error_at(344, &locator->position);
        return FALSE;
    }
    // A count of 2 means the postfix form, whose extra parameter must be int. For "operator++(T&,
    // int)" it is the second on the list; for a member "operator++(int)" it is the first and last,
    // because "this" was counted but not listed.
    if (is("++") || is("--")) {
        // The last parameter is the extra one also of a member ("this" is
        // not on the list).
        a_param_type* extra_param = extra->param_type_list;
        while (extra_param->next != nullptr)
            extra_param = extra_param->next;
        a_type* second = skip_typerefs(extra_param->type);
        if (!is_integer_of_kind(second, ik_int) && second->kind != tk_error &&
            second->kind != tk_template_param) {
            error_at_str(500, &locator->position, spelling);
            extra_param->type = get_error_type();
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

// Checks conversion functions and operators; other names pass with TRUE. class_type is null for a
// function that is not a member. On failure the locator has been made erroneous, so a caller that
// needs the operator kind afterwards must have saved it.
a_boolean check_operator_function_params(a_type* routine_type, a_type* class_type,
                                         identifier_locator* locator) {
    if (locator->state_flags & ilsf_erroneous)
        return TRUE;
    a_type* routine = skip_typerefs(routine_type);
    if (routine->kind != tk_routine)
        return TRUE;
    a_routine_type_supplement* extra = routine->variant.routine.extra_info;
    a_boolean ok = TRUE;
    // A conversion function takes no parameters at all, and "..." counts as one.
    if (locator->name_flags & ilnf_conversion_function) {
        if (extra->param_type_list != nullptr || (extra->flags3 & rtf3_has_ellipsis)) {
            error_at(343, &locator->position);
            ok = FALSE;
        }
    } else if (locator->name_flags & ilnf_operator_function) {
        int kind = int(locator->operator_info.operator_kind);
        if (kind == 0)
            assertion_failed(__FILE__, __LINE__,
                             "check_operator_function_params:", "no operator kind");
        // "this" is a parameter of a nonstatic member, of the class's type.
        const a_boolean has_this = class_type != nullptr && extra->this_class != nullptr;
        if (has_this && is_allocation_kind(kind))
            assertion_failed(__FILE__, __LINE__, "check_operator_function_params:",
                             "new or delete is nonstatic member function");
        // "this" counts as one operand and also as the class operand, so a nonstatic member always
        // meets the class-or-enum rule tested below.
        int count = has_this ? 1 : 0;
        a_boolean class_param = has_this;
        for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next) {
            ++count;
            a_type* t = skip_typerefs(p->type);
            // One reference is looked through, so "const T&" counts like "T". Pointers are not: an
            // operator whose operands are all pointers to a class does not qualify.
            if (is_reference_type(t))
                t = skip_typerefs(type_pointed_to(t));
            if (is_class_kind_type(t) || is_enum_type(t) || t->kind == tk_template_param ||
                t->kind == tk_error)
                class_param = TRUE;
        }
        // "this" is the first parameter of a member operator(), which may
        // take nothing else, or only "...".
        if (kind == op_call && count > 0) {
            ok = TRUE;
        } else if (is_allocation_kind(kind) || kind == op_call) {
            // The return type is checked only once the parameters are in order, so at most one of
            // the two kinds of error is reported.
            ok = check_allocation_params(extra, class_type, kind, locator);
            if (ok && is_allocation_kind(kind))
                ok = check_allocation_return_type(routine, kind, locator);
        } else {
            ok = check_other_operator_params(extra, kind, count, locator);
        }
        // A non-member operator needs a class or enum operand: "int operator+(int, int)" counts
        // two operands, finds neither and gets error 898. Allocation functions are exempt.
        if (ok && !class_param && class_type == nullptr && !is_allocation_kind(kind) &&
            kind != op_call) {
            error_at(898, &locator->position);
            ok = FALSE;
        }
    }
    if (!ok)
        make_erroneous(locator);
    return ok;
}

// Allocation and deallocation functions belong to the global scope or a class. The function does
// nothing for other names and for names already in error.
void check_allocation_function_scope(identifier_locator* locator, a_storage_class storage_class) {
    if (!(locator->name_flags & ilnf_operator_function) ||
        !is_allocation_kind(int(locator->operator_info.operator_kind)) ||
        (locator->state_flags & ilsf_erroneous))
        return;
    // A qualified name may be declared from inside a namespace while meaning another scope, so the
    // kind of the current scope says nothing about where it belongs.
    const a_boolean qualified = (locator->name_flags & (ilnf_qualified | ilnf_global_mapping)) != 0;
    const a_scope_stack_entry& level = scope_stack[decl_scope_depth];
    const a_boolean in_namespace = level.kind == ssk_namespace ||
                                   level.kind == ssk_namespace_extension ||
                                   level.kind == ssk_namespace_reactivation;
    // Error 733 is for the deallocation forms and 732 for the allocation forms. The operator kind
    // is read before make_erroneous wipes the locator.
    if (in_namespace && !qualified) {
        error_at(is_deallocation_kind(int(locator->operator_info.operator_kind)) ? 733 : 732,
                 &locator->position);
        make_erroneous(locator);
    } else if ((qualified || level.kind == ssk_file) && storage_class == sc_static) {
        warning_at(984, &locator->position);
    }
}

namespace {

// Where a parameter was written (its name, else its specifiers), or the
// fallback.
a_source_position* param_position(a_param_type* param, a_source_position* fallback) {
    a_decl_position_info* where = param->decl_position;
    // The result points into the parameter's own position record or is the fallback itself, so it
    // is valid no longer than those are. A sequence of 0 marks a position that was not written.
    if (where == nullptr)
        return fallback;
    if (where->identifier_range.start.seq != 0)
        return &where->identifier_range.start;
    if (where->specifiers_range.start.seq != 0)
        return &where->specifiers_range.start;
    return fallback;
}

// The first parameter without a default argument after one with a default,
// when defaults[i] tells whether parameter i has one.
a_param_type* first_default_gap(a_param_type* params, const std::vector<a_boolean>& defaults) {
    // defaults needs an entry for each parameter, as it is indexed without a bounds test. For
    // defaults of yes, no, yes the second parameter is returned; for no, yes, yes the result is
    // null.
    a_boolean seen = FALSE;
    size_t i = 0;
    for (a_param_type* p = params; p != nullptr; p = p->next, ++i) {
        if (defaults[i])
            seen = TRUE;
        else if (seen)
            return p;
    }
    return nullptr;
}

} // namespace

// Checks one declaration by itself, and reports just the first gap. Redeclarations go through
// check_default_argument_merge, which looks at both lists together.
void check_default_argument_order(a_type* routine_type, a_source_position* position) {
    a_type* routine = skip_typerefs(routine_type);
    if (routine->kind != tk_routine)
        return;
    a_param_type* params = routine->variant.routine.extra_info->param_type_list;
    std::vector<a_boolean> defaults;
    for (a_param_type* p = params; p != nullptr; p = p->next)
        defaults.push_back(has_default_arg(p));
    if (a_param_type* gap = first_default_gap(params, defaults))
        error_at(306, param_position(gap, position));
}

// Walks both parameter lists in step. It reports a parameter given a default twice, then checks
// the order on the union of both. It changes neither type; the defaults are carried over later,
// when the types are reconciled.
void check_default_argument_merge(a_type* routine_type, a_type* new_type) {
    a_type* earlier = skip_typerefs(routine_type);
    a_type* later = skip_typerefs(new_type);
    if (earlier->kind != tk_routine || later->kind != tk_routine)
        return;
    a_param_type* p = earlier->variant.routine.extra_info->param_type_list;
    a_param_type* q = later->variant.routine.extra_info->param_type_list;
    a_param_type* params = q;
    std::vector<a_boolean> defaults;
    for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
        // Repeating a default is an error even if the two are equal. In GNU C++ mode inside a
        // template parameter scope it is lowered to a warning.
        if (has_default_arg(p) && has_default_arg(q)) {
            int severity =
                gnu_cplusplus_mode && template_param_scope_depth != -1 ? es_warning : es_error;
            diag_at(severity, 307, param_position(q, &curr_token_pos));
        }
        // A parameter counts as having a default if either declaration gives one. "f(int, int =
        // 1)" followed by "f(int = 0, int)" yields yes, yes and no gap.
        defaults.push_back(has_default_arg(p) || has_default_arg(q));
    }
    // One list is longer than the other, so defaults does not cover every parameter and
    // first_default_gap must not be called.
    if (p != nullptr || q != nullptr)
        return;
    if (a_param_type* gap = first_default_gap(params, defaults))
        error_at(306, param_position(gap, &curr_token_pos));
}

namespace {

// Gives each parameter of to that has no default argument the one of the
// same parameter of from.
void copy_default_arguments(a_type* from, a_type* to) {
    // Both types must already be free of typerefs, or the function returns without copying
    // anything.
    if (from->kind != tk_routine || to->kind != tk_routine)
        return;
    a_param_type* p = from->variant.routine.extra_info->param_type_list;
    a_param_type* q = to->variant.routine.extra_info->param_type_list;
    for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
        // A default that the target already has wins, and there is nothing to copy when the source
        // has none.
        if (has_default_arg(q) || !has_default_arg(p))
            continue;
        // The default expression is shared rather than duplicated. Its two marks must travel with
        // it, or the target would not be seen as having a default, or would treat a deferred one
        // as already parsed.
        q->default_arg = p->default_arg;
        q->flags2 |= p->flags2 & pf2_has_default_arg;
        q->flags |= p->flags & pf_deferred_default_arg;
    }
}

} // namespace

// Merges a redeclaration's type into the routine. The types must already be compatible, so callers
// test that first; a mismatch here is an internal error and gives no diagnostic. keep_new_type is
// for a definition, whose own type should stay in use where possible.
void reconcile_routine_types(a_routine* routine, a_type* new_type, a_boolean keep_routine_type,
                             a_boolean keep_new_type) {
    if (keep_routine_type && keep_new_type)
        internal_error("reconcile_routine_types: can't preserve both types");
    if (!f_types_are_compatible(routine->type, new_type, 0x9))
        internal_error("reconcile_routine_types: types are not compatible");
    // Has to come before the merge, while the two types still show which declaration gave which
    // default.
    if (is_cplusplus())
        check_default_argument_merge(routine->type, new_type);
    // Saved because routine->type is replaced below, and its marks are still needed at the end.
    a_type* earlier = routine->type;
    a_type* composite = composite_type(routine->type, new_type);
    // Without a composite type the routine keeps its type as it is.
    if (composite == nullptr)
        return;
    if (keep_new_type) {
        // If merging adds nothing to the routine's type, the definition's own type is used. If the
        // composite is a further type that combines both, that one is used, since neither
        // declaration alone holds all the information.
        routine->type = composite == routine->type ? new_type : composite;
        // The new type takes the default arguments the earlier declarations
        // gave.
        if (is_cplusplus() && routine->type == new_type && composite != new_type)
            copy_default_arguments(skip_typerefs(composite), skip_typerefs(new_type));
    } else {
        routine->type = composite;
    }
    // The noreturn, const and format marks of an earlier declaration stay
    // with the routine, also when a definition brings its own type.
    routine->type = merge_routine_type_flags(routine->type, earlier);
}

void check_exception_specification(a_type*, a_symbol*, a_source_position*, a_boolean) {
    // Exception handling is off: exception specifications are not compared.
}

void apply_routine_pragmas(a_symbol* symbol) {
    (void)symbol;
    // ARGSUSED and VARARGS pragmas bind to the routine when pending pragmas of
    // those kinds are recorded by the pragma code.
}

void set_routine_format_kind(a_pending_pragma* pragma, a_symbol* symbol, a_statement*) {
    if (symbol == nullptr || (symbol->kind != sk_routine && symbol->kind != sk_member_function))
        return;
    // Going through typerefs puts the mark on the routine type itself, so it also shows to others
    // that share this type object.
    a_type* type = skip_typerefs(symbol->variant.routine.ptr->type);
    if (type->kind != tk_routine || type->variant.routine.extra_info == nullptr)
        return;
    // The kind's number is the format kind: 1 printf-like, 2 scanf-like.
    routine_format_kind(type->variant.routine.extra_info) = pragma->description->kind;
}

// Applies the C++ rules for "main" and repairs what it reports: inline, static, a written language
// linkage and an exception specification are removed through the pointers and the type, so that
// the declaration made afterwards starts from a valid form. In C it does nothing.
void check_main_declaration(decl_parse_state* state, a_type* routine_type,
                            a_storage_class* storage_class, a_boolean* is_inline,
                            a_source_position* position) {
    if (!is_cplusplus())
        return;
    a_type* routine = skip_typerefs(routine_type);
    a_type* return_type = routine->variant.routine.return_type;
    // A return type other than int draws just a warning and is left in place. A missing or error
    // type was dealt with elsewhere and is passed over.
    if (return_type != nullptr && !is_error_type(return_type) &&
        !identical_types(return_type, get_integer_type(ik_int)))
        warning_at(951, position);
    if (*is_inline) {
        error_at(404, position);
        *is_inline = FALSE;
    }
    a_routine_type_supplement* extra = routine->variant.routine.extra_info;
    if (extra->linkage_flags & rtl_explicit_linkage) {
        warning_at(335, position);
        extra->linkage_flags &= uint8_t(~rtl_explicit_linkage);
    }
    // The language linkage sits in bits 1 and 2 of linkage_flags, hence the mask 0x06 and the
    // shift by one. The other bits are kept, and "main" ends up with C++ linkage even if another
    // one was in force.
    extra->linkage_flags = uint8_t((extra->linkage_flags & ~0x06) | (nlk_cplusplus << 1));
    // state may be null when the caller has no declaration in progress. Clearing the position
    // makes the specification count as not written.
    if (state != nullptr && exception_spec_position(state).seq != 0) {
        warning_at(552, &exception_spec_position(state));
        exception_spec_position(state) = null_source_position;
    }
    if (*storage_class == sc_static) {
        error_at(378, position);
        *storage_class = sc_unspecified;
    }
}

// Builds a prototyped routine type. param_types is an array ended by a null pointer, or null for
// no parameters: {int, char*, null} with variadic set gives "(int, char*, ...)".
a_type* make_prototyped_routine_type(a_type* return_type, a_type* const* param_types,
                                     a_boolean variadic) {
    a_memory_region saved = no_region;
    // The type and its parameters are allocated in the file scope region, so all allocations must
    // happen before the switch back.
    switch_to_file_scope_region(&saved);
    a_type* routine = alloc_type(tk_routine);
    routine->variant.routine.return_type = return_type;
    a_routine_type_supplement* extra = routine->variant.routine.extra_info;
    extra->flags3 |= rtf3_prototyped;
    if (variadic)
        extra->flags3 |= rtf3_has_ellipsis;
    // Appending at the tail keeps the parameters in the order of the array.
    a_param_type* tail = nullptr;
    for (int i = 0; param_types != nullptr && param_types[i] != nullptr; ++i) {
        a_param_type* param = alloc_param_type(param_types[i]);
        param->decl_type = param_types[i];
        if (tail == nullptr)
            extra->param_type_list = param;
        else
            tail->next = param;
        tail = param;
    }
    switch_back_to_region(saved);
    return routine;
}

// Declares a function by its spelling. The lookup fills the locator with the name's header, and
// the null position tells that no source text declared it.
a_symbol* declare_predeclared_routine(const char* name, a_type* routine_type) {
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    locator.position = null_source_position;
    return declare_predeclared_routine_at(&locator, routine_type);
}

// Declares a function that the compiler itself provides, as if written "extern" at the current
// scope. With no flags set it is neither a definition nor implicit. If the name is already
// declared as a compatible function, the result is that earlier symbol.
a_symbol* declare_predeclared_routine_at(identifier_locator* name, a_type* routine_type) {
    // A copy is used because decl_routine may rewrite the locator it is given, while the caller's
    // name should stay as it was.
    identifier_locator locator = *name;
    a_decl_routine_info routine_info{};
    decl_specifier_info info;
    init_decl_specifier_info(&info);
    a_symbol* symbol = nullptr;
    int linkage = 0;
    a_type* prior_type = nullptr;
    a_symbol* extern_symbol = nullptr;
    decl_routine(&locator, sc_extern, routine_type, &routine_info, SRK_DECLARATION, SRK_DECLARATION,
                 &info, 0, nullptr, nullptr, nullptr, &symbol, &linkage, &prior_type,
                 &extern_symbol, nullptr);
    return symbol;
}
