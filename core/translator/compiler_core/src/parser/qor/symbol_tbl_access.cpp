// Access checking: the access of a member symbol, whether the current
// context may use non-public members, reporting of inaccessible names once
// per locator, and the checks deferred while a declaration's context is not
// known yet.

#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

struct a_deferred_access_check {
    a_deferred_access_check* next;
    a_symbol* symbol;
    a_symbol* naming_symbol;
    a_source_position position;
    uint32_t token_sequence_number;
};

namespace {

constexpr uint8_t access_public = 0;
constexpr uint8_t access_protected = 1;
constexpr uint8_t no_access = 3;
constexpr uint8_t projection_access_bits = 0x03;
constexpr uint8_t assignment_operator_kind = 15;
constexpr int msg_inaccessible = 265;
constexpr int msg_inaccessible_special = 330;

// The routine of a deferred check run for a routine: its privileges come
// before those of the context stack.
a_routine* routine_access_context = nullptr;

a_type* class_of_entity(a_source_corresp* entity) {
    return (entity->flags2 & scf2_class_member) ? entity->parent.class_type : nullptr;
}

a_boolean same_class(a_type* a, a_type* b) {
    return a != nullptr && b != nullptr && skip_typerefs(a) == skip_typerefs(b);
}

// The class whose members are named by the symbol.
a_type* naming_class(a_symbol* symbol) {
    if (symbol->flags & sf_parent_is_class)
        return symbol->parent.class_type;
    a_symbol* f = fundamental_symbol(symbol);
    return (f->flags & sf_parent_is_class) ? f->parent.class_type : nullptr;
}

// A class level grants the privilege for P when it is P or a class nested in
// P; *expected becomes the next class that may grant it.
a_boolean class_chain_grants(a_type* klass, a_type* target, a_type** expected) {
    if (same_class(klass, target))
        return TRUE;
    *expected = class_of_entity(&skip_typerefs(klass)->source_corresp);
    return FALSE;
}

void privilege_from_routine(a_routine* routine, a_type** expected, a_boolean* stop) {
    a_type* klass = class_of_entity(&routine->source_corresp);
    if (klass == nullptr) {
        *stop = TRUE;
        return;
    }
    *expected = klass;
}

a_symbol* routine_symbol_of(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function) {
        a_symbol* first = f->variant.overloaded_function.first;
        f = first != nullptr ? fundamental_symbol(first) : nullptr;
    }
    return f;
}

void report_inaccessible(a_symbol* symbol, a_source_position* position) {
    int number = msg_inaccessible;
    a_symbol* routine_symbol = routine_symbol_of(symbol);
    if (routine_symbol != nullptr &&
        (routine_symbol->kind == sk_member_function || routine_symbol->kind == sk_routine) &&
        routine_symbol->variant.routine.ptr != nullptr) {
        a_routine* routine = routine_symbol->variant.routine.ptr;
        switch (routine->special_kind) {
        case sfk_constructor:
        case sfk_destructor:
        case sfk_conversion:
            number = msg_inaccessible_special;
            break;
        case sfk_operator:
            if (routine->special_kind_data == assignment_operator_kind)
                number = msg_inaccessible_special;
            break;
        default:
            break;
        }
    }
    diag_at_sym(es_discretionary_error, number, position, symbol);
}

a_deferred_access_check* alloc_check() {
    return static_cast<a_deferred_access_check*>(
        alloc_symbol_tbl_node(stnk_deferred_access_check, sizeof(a_deferred_access_check)));
}

void free_check(a_deferred_access_check* check) {
    check->next = nullptr;
    free_symbol_tbl_node_chain(stnk_deferred_access_check, check);
}

a_scope_stack_entry* deferral_level() {
    if (access_deferral_depth < 0)
        assertion_failed(__FILE__, __LINE__,
                         "perform_deferred_access_checks:", "no access deferral level");
    return &scope_stack[access_deferral_depth];
}

} // namespace

uint8_t access_for_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function)
        return access_public;
    switch (symbol->kind) {
    case sk_undefined:
        return access_public;
    case sk_type:
        if (symbol->variant.type.is_injected_class_name)
            return access_public;
        break;
    case sk_projection:
        return symbol->variant.projection.flags & projection_access_bits;
    case sk_class_template:
    case sk_function_template:
        // Templates keep no access of their own yet.
        return access_public;
    case sk_namespace_projection:
        assertion_failed(__FILE__, __LINE__, "access_for_symbol:", "invalid symbol kind");
    default:
        break;
    }
    a_source_corresp* entity = source_corresp_for_symbol(symbol);
    if (entity == nullptr)
        assertion_failed(__FILE__, __LINE__, "access_for_symbol:", "symbol has no entity");
    return uint8_t(entity->flags3 & scf3_access);
}

uint8_t combine_access(uint8_t access, uint8_t step) {
    if (step == 3 || access >= 2)
        return no_access;
    if (step == 2)
        return 2;
    return access == step ? access : access_protected;
}

uint8_t max_access_of_overloaded_functions(a_symbol* set) {
    if (set->kind != sk_overloaded_function)
        internal_error("max_access_of_overloaded_functions: bad symbol kind");
    uint8_t best = no_access;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next) {
        uint8_t access = access_for_symbol(m);
        if (access < best)
            best = access;
    }
    return best;
}

a_boolean have_class_member_access_privilege(a_type* target) {
    a_type* expected = nullptr;
    if (routine_access_context != nullptr) {
        a_boolean stop = FALSE;
        privilege_from_routine(routine_access_context, &expected, &stop);
        if (stop)
            return FALSE;
        while (expected != nullptr) {
            if (class_chain_grants(expected, target, &expected))
                return TRUE;
        }
        return FALSE;
    }
    for (int depth = access_scope_depth; depth >= 0;
         depth = scope_stack[depth].access_scope_depth) {
        a_scope_stack_entry* level = &scope_stack[depth];
        switch (level->kind) {
        case ssk_function:
        case ssk_routine_access: {
            if (level->assoc_routine == nullptr)
                return FALSE;
            a_boolean stop = FALSE;
            privilege_from_routine(level->assoc_routine, &expected, &stop);
            if (stop)
                return FALSE;
            break;
        }
        case ssk_class:
        case ssk_class_reactivation:
            if (expected == nullptr || same_class(level->assoc_type, expected)) {
                if (class_chain_grants(level->assoc_type, target, &expected))
                    return TRUE;
            }
            break;
        case ssk_template_instantiation:
            break;
        default:
            assertion_failed(__FILE__, __LINE__,
                             "have_particular_member_access_privilege:", "bad stack entry");
        }
        if (level->access_scope_depth >= depth)
            break;
    }
    return FALSE;
}

// Friends and derivation are not recorded yet: protected members are used
// through the class's own privileges only.
a_boolean have_derived_member_access_privilege(a_type*) {
    return FALSE;
}

static a_boolean have_access_across_path(a_symbol* member, a_type* naming) {
    uint8_t access = access_for_symbol(member);
    if (access == access_public)
        return TRUE;
    if (access != no_access && naming != nullptr && have_class_member_access_privilege(naming))
        return TRUE;
    if (access == access_protected && naming != nullptr &&
        have_derived_member_access_privilege(naming))
        return TRUE;
    return FALSE;
}

a_boolean symbol_is_accessible(a_symbol* symbol, a_type*) {
    if (curr_scope_depth >= 0 &&
        (scope_stack[curr_scope_depth].flags2 & ssf2_prototype_instantiation))
        return TRUE;
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_overloaded_function || f->kind == sk_function_template)
        return TRUE;
    if (!(symbol->flags & sf_parent_is_class) && !(f->flags & sf_parent_is_class))
        return TRUE;
    return have_access_across_path(symbol, naming_class(symbol));
}

void check_or_defer_access(identifier_locator* locator, a_symbol* symbol, a_symbol* naming_symbol) {
    if (access_deferral_depth >= 0 &&
        (scope_stack[access_deferral_depth].flags2 & ssf2_defers_access_checks)) {
        a_scope_stack_entry* level = &scope_stack[access_deferral_depth];
        a_deferred_access_check* check = alloc_check();
        check->symbol = symbol;
        check->naming_symbol = naming_symbol;
        check->position = locator->position;
        check->token_sequence_number = curr_token_tsn;
        if (level->deferred_access_checks_tail != nullptr)
            level->deferred_access_checks_tail->next = check;
        else
            level->deferred_access_checks = check;
        level->deferred_access_checks_tail = check;
        return;
    }
    if (locator->name_flags & ilnf_inaccessible_reported)
        return;
    report_inaccessible(fundamental_symbol(symbol), &locator->position);
    locator->name_flags |= ilnf_inaccessible_reported;
}

a_boolean check_locator_symbol_ambiguity(identifier_locator* locator, a_boolean allow) {
    a_symbol* symbol = locator->symbol;
    if (symbol == nullptr)
        return FALSE;
    if (symbol->lookup_flags & slf_ambiguous) {
        a_boolean benign =
            allow && symbol->kind == sk_projection && (symbol->variant.projection.flags & 0x20);
        if (!benign) {
            diag_at_sym(es_error, 266, &locator->position, symbol);
            symbol_header* header = locator->header;
            *locator = null_locator;
            locator->header = header;
            locator->position = error_position;
            locator->state_flags |= ilsf_erroneous;
            return TRUE;
        }
    }
    if (!symbol_is_accessible(symbol, nullptr)) {
        check_or_defer_access(locator, symbol, nullptr);
        return TRUE;
    }
    return FALSE;
}

void f_check_protected_member_access(a_symbol*, a_type* object_type, a_source_position) {
    // The object rule only restricts access that comes through derivation,
    // which the class's own privileges never need.
    (void)object_type;
}

void perform_deferred_access_checks() {
    a_scope_stack_entry* level = deferral_level();
    a_deferred_access_check* check = level->deferred_access_checks;
    level->deferred_access_checks = nullptr;
    level->deferred_access_checks_tail = nullptr;
    while (check != nullptr) {
        a_deferred_access_check* next = check->next;
        check->next = nullptr;
        a_symbol* tested = check->naming_symbol != nullptr ? check->naming_symbol : check->symbol;
        level = &scope_stack[access_deferral_depth];
        if (!symbol_is_accessible(tested, nullptr) && (level->flags2 & ssf2_defers_access_checks)) {
            if (level->deferred_access_checks_tail != nullptr)
                level->deferred_access_checks_tail->next = check;
            else
                level->deferred_access_checks = check;
            level->deferred_access_checks_tail = check;
        } else {
            if (!symbol_is_accessible(tested, nullptr))
                report_inaccessible(fundamental_symbol(check->symbol), &check->position);
            free_check(check);
        }
        check = next;
    }
}

void perform_deferred_access_checks_for_routine(a_routine* routine) {
    a_scope_stack_entry* level = deferral_level();
    level->flags2 &= uint8_t(~ssf2_defers_access_checks);
    if (level->deferred_access_checks == nullptr)
        return;
    a_routine* saved = routine_access_context;
    routine_access_context = routine;
    perform_deferred_access_checks();
    routine_access_context = saved;
}

void discard_deferred_access_checks() {
    a_scope_stack_entry* level = deferral_level();
    a_deferred_access_check* check = level->deferred_access_checks;
    while (check != nullptr) {
        a_deferred_access_check* next = check->next;
        free_check(check);
        check = next;
    }
    level->deferred_access_checks = nullptr;
    level->deferred_access_checks_tail = nullptr;
}

void discard_deferred_access_checks_for_curr_token(uint32_t marker) {
    a_scope_stack_entry* level = deferral_level();
    a_deferred_access_check* check = level->deferred_access_checks;
    level->deferred_access_checks = nullptr;
    level->deferred_access_checks_tail = nullptr;
    while (check != nullptr) {
        a_deferred_access_check* next = check->next;
        check->next = nullptr;
        if (check->token_sequence_number >= marker &&
            check->token_sequence_number <= curr_token_tsn) {
            free_check(check);
        } else {
            if (level->deferred_access_checks_tail != nullptr)
                level->deferred_access_checks_tail->next = check;
            else
                level->deferred_access_checks = check;
            level->deferred_access_checks_tail = check;
        }
        check = next;
    }
}
