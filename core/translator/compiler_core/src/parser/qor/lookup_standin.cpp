// Stand-in: the least the declarations need of the scope stack, lookup and
// symbol entering until the scope and lookup code provides them (see
// lookup_standin.h).
#include "parser/qor/lookup_standin.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/types.h"

namespace {

a_boolean acceptable(a_symbol* symbol, unsigned options) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind >= sk_last)
        return FALSE;
    a_name_space_kind wanted = (options & 0x2) && language_dialect != ld_cplusplus ? nsk_tag
                                                                                  : nsk_ordinary;
    a_name_space_kind kind = symbol_name_space_kind[f->kind];
    if (options & 0x2) {
        if (f->kind != sk_class_or_struct && f->kind != sk_union && f->kind != sk_enum &&
            f->kind != sk_class_template)
            return FALSE;
    } else if (kind != wanted) {
        return FALSE;
    }
    if (f->kind == sk_keyword || f->kind == sk_macro)
        return FALSE;
    if ((options & 0x4) && language_dialect != ld_cplusplus && f->kind == sk_field)
        return FALSE;
    if ((options & 0x200) && f->kind != sk_namespace)
        return FALSE;
    if (options & 0x1) {
        if (f->kind != sk_namespace && f->kind != sk_class_or_struct && f->kind != sk_union &&
            f->kind != sk_class_template &&
            !(f->kind == sk_type && f->variant.type.ptr != nullptr &&
              (is_class_type(f->variant.type.ptr) || is_template_param_type(f->variant.type.ptr))))
            return FALSE;
    }
    return TRUE;
}

int depth_of_scope_number(int32_t number) {
    for (int d = curr_scope_depth; d >= 0; --d)
        if (scope_stack[d].number == number)
            return d;
    return -1;
}

} // namespace

a_symbol* lookup_identifier_with_options(identifier_locator* locator, unsigned options) {
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    if (locator->symbol != nullptr)
        return fundamental_symbol(locator->symbol);
    if (locator->header == nullptr)
        return nullptr;
    // A redeclaration search ends at the first namespace, function or block
    // level.
    int lowest = 0;
    if (options & 0x4000) {
        for (int d = curr_scope_depth; d >= 0; --d) {
            uint8_t kind = scope_stack[d].kind;
            if (kind == ssk_file || kind == ssk_namespace || kind == ssk_namespace_extension ||
                kind == ssk_function || kind == ssk_block) {
                lowest = d;
                break;
            }
        }
    }
    for (a_symbol* symbol = locator->header->active; symbol != nullptr; symbol = symbol->next) {
        if (!acceptable(symbol, options))
            continue;
        if (lowest > 0 && depth_of_scope_number(symbol->scope_number) < lowest)
            continue;
        locator->symbol = symbol;
        return fundamental_symbol(symbol);
    }
    return nullptr;
}

a_symbol* curr_scope_id_lookup(identifier_locator* locator, unsigned options) {
    if (options & ~(0x2u | 0x40u | 0x20000u))
        assertion_failed(__FILE__, __LINE__, "curr_scope_id_lookup:", "invalid_option");
    if (locator->header == nullptr || decl_scope_depth < 0)
        return nullptr;
    int32_t number = scope_stack[decl_scope_depth].number;
    for (a_symbol* symbol = locator->header->active; symbol != nullptr; symbol = symbol->next) {
        if (symbol->scope_number != number)
            continue;
        if (symbol->kind == sk_projection && !(options & 0x40))
            continue;
        if (!acceptable(symbol, options & 0x2))
            continue;
        return symbol;
    }
    return nullptr;
}

a_symbol* lookup_member_in_class(identifier_locator*, a_type*, unsigned) {
    internal_error("lookup_member_in_class: class member lookup is not available yet");
}

a_symbol* lookup_in_namespace(identifier_locator*, a_namespace*, unsigned) {
    internal_error("lookup_in_namespace: namespace lookup is not available yet");
}

a_boolean symbols_denote_same_entity(a_symbol* a, a_symbol* b) {
    a = fundamental_symbol(a);
    b = fundamental_symbol(b);
    if (a == b)
        return TRUE;
    if (a->kind != b->kind)
        return FALSE;
    if (a->kind == sk_variable)
        return a->variant.variable.ptr == b->variant.variable.ptr;
    if (a->kind == sk_routine || a->kind == sk_member_function)
        return a->variant.routine.ptr == b->variant.routine.ptr;
    a_type* ta = type_named_by_symbol(a);
    a_type* tb = type_named_by_symbol(b);
    return ta != nullptr && tb != nullptr && identical_types(ta, tb);
}

a_scope* push_scope(uint8_t kind, int32_t scope_number, a_type* assoc_type, a_routine*) {
    if (kind != ssk_func_prototype)
        internal_error("push_scope: only prototype scopes are available yet");
    if (curr_scope_depth + 1 >= scope_stack_allocated) {
        int old = scope_stack_allocated;
        scope_stack_allocated = old * 2 + 10;
        scope_stack = static_cast<a_scope_stack_entry*>(checked_realloc(
            scope_stack, size_t(scope_stack_allocated) * sizeof(a_scope_stack_entry)));
    }
    int depth = curr_scope_depth + 1;
    a_scope_stack_entry* level = &scope_stack[depth];
    *level = a_scope_stack_entry{};
    level->number = scope_number >= 0 ? scope_number : new_scope_number();
    level->kind = kind;
    level->region = curr_il_region;
    level->previous_region = curr_il_region;
    level->lookup_parent = curr_scope_depth;
    level->routine_type = assoc_type;
    init_pointers_block(&level->embedded_list_tails);
    a_scope* scope = alloc_scope(sck_func_prototype, level->number, nullptr);
    scope->assoc.routine_type = assoc_type;
    scope->scope_stack_depth = depth;
    level->assoc_scope = scope;
    curr_scope_depth = depth;
    decl_scope_depth = depth;
    return scope;
}

void push_class_reactivation_scope(a_type*, int32_t) {
    internal_error("push_class_reactivation_scope: class scopes are not available yet");
}

void pop_class_reactivation_scope() {
    internal_error("pop_class_reactivation_scope: class scopes are not available yet");
}

void pop_inner_scope_level() {
    a_scope_stack_entry* level = &scope_stack[curr_scope_depth];
    // The level's symbols lead the active lists of their headers.
    for (a_symbol* symbol = list_tails_of_level(level)->symbols; symbol != nullptr;
         symbol = symbol->next_in_scope) {
        if ((symbol->flags & sf_not_entered) || symbol->header == nullptr)
            continue;
        a_symbol** link = &symbol->header->active;
        while (*link != nullptr && *link != symbol)
            link = &(*link)->next;
        if (*link == symbol)
            *link = symbol->next;
        symbol->next = nullptr;
    }
    if (level->assoc_scope != nullptr)
        level->assoc_scope->scope_stack_depth = -1;
    --curr_scope_depth;
    decl_scope_depth = curr_scope_depth;
}

void record_symbol_reference(uint32_t, a_symbol*, a_source_position*, a_boolean) {
    // References feed the cross-reference output, which comes with the
    // symbol-reference code.
}

void record_symbol_declaration(uint32_t, a_symbol*, a_source_position*, a_boolean) {
    // Declarations feed the cross-reference output, as references do.
}

a_symbol* declare_symbol_in_curr_scope(a_symbol_kind kind, identifier_locator* locator,
                                       a_boolean) {
    a_symbol* symbol = alloc_symbol(kind, locator->header, locator->position);
    symbol->scope_number = scope_stack[0].number;
    if ((locator->state_flags & ilsf_erroneous) || locator->header == nullptr) {
        symbol->flags |= sf_not_entered;
        return symbol;
    }
    symbol->next = locator->header->other_symbols;
    locator->header->other_symbols = symbol;
    return symbol;
}

a_symbol* find_prior_extern_declaration(identifier_locator* locator, a_boolean is_routine, a_type*,
                                        identifier_locator* locator_out) {
    if (locator->header == nullptr)
        return nullptr;
    for (a_symbol* symbol = locator->header->other_symbols; symbol != nullptr;
         symbol = symbol->next) {
        if (symbol->kind == sk_extern_routine || symbol->kind == sk_extern_variable) {
            if (locator_out != nullptr)
                *locator_out = *locator;
            (void)is_routine;
            return symbol;
        }
    }
    return nullptr;
}

a_symbol* declare_overload_of_symbol(a_symbol_kind, identifier_locator*, a_boolean, a_symbol*,
                                     a_symbol**) {
    internal_error("declare_overload_of_symbol: overloaded functions are not available yet");
}

a_symbol* declare_typedef_symbol(a_type* type, identifier_locator* locator, int depth,
                                 a_boolean reported) {
    if (depth >= 0 && scope_stack[depth].kind == ssk_func_prototype &&
        !(locator->state_flags & ilsf_erroneous) && !is_error_type(type))
        warning_at(231, &locator->position);
    a_symbol* symbol = alloc_symbol(sk_type, locator->header, locator->position);
    if (locator->state_flags & ilsf_erroneous)
        symbol->flags |= sf_not_entered;
    symbol->variant.type.ptr = type;
    locator->symbol = symbol;
    a_boolean list_reported = FALSE;
    add_symbol_to_scope_list(depth, symbol, &list_reported);
    link_symbol_into_symbol_table(symbol, depth, reported || list_reported);
    if (locator->header != nullptr && !(symbol->flags & sf_not_entered))
        locator->header->last_typedef = symbol;
    return symbol;
}

void declare_undefined_symbol_for_locator(identifier_locator* locator) {
    symbol_header* header = locator->header;
    *locator = null_locator;
    locator->header = header;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous | ilsf_undefined_or_instance;
    a_symbol* symbol = alloc_symbol(sk_undefined, header, error_position);
    symbol->flags |= sf_not_entered;
    locator->symbol = symbol;
}

namespace {

struct a_linkage_save_entry {
    a_name_linkage_kind linkage;
    a_boolean in_block;
};
a_linkage_save_entry linkage_stack[256];
int linkage_stack_depth = 0;
a_name_linkage_kind curr_linkage = nlk_none;
a_boolean curr_in_block = FALSE;

} // namespace

a_name_linkage_kind scope_linkage_mode() {
    if (language_dialect != ld_cplusplus)
        return nlk_c;
    return curr_linkage == nlk_none ? nlk_cplusplus : curr_linkage;
}

a_boolean in_linkage_specification_block() {
    return curr_in_block;
}

void push_scope_mode_flags(a_name_linkage_kind linkage) {
    if (linkage_stack_depth >= 256)
        catastrophe(143);
    linkage_stack[linkage_stack_depth++] = a_linkage_save_entry{curr_linkage, curr_in_block};
    curr_linkage = linkage;
    curr_in_block = TRUE;
}

void pop_scope_mode_flags() {
    if (linkage_stack_depth == 0)
        internal_error("pop_scope_mode_flags: empty saved-linkage stack");
    --linkage_stack_depth;
    curr_linkage = linkage_stack[linkage_stack_depth].linkage;
    curr_in_block = linkage_stack[linkage_stack_depth].in_block;
}
