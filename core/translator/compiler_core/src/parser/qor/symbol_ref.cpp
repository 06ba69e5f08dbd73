/*
 * Records what happens to a symbol when source code names, uses, modifies or declares it. The
 * marks land in two places, on the symbol and on the entity it stands for, which
 * source_corresp_for_symbol finds. record_symbol_reference is the central step: its kinds bits
 * choose which marks are set, and for variables it runs the used-before-set check ahead of the
 * marks that would silence it. record_checked_symbol_reference adds access checks for special
 * members and handles their use itself, because a virtual call must not count as one. The scope
 * stack decides whether a local variable belongs to the current function or was changed inside a
 * try block.
 */
#include "parser/qor/symbol_ref.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

a_boolean used_before_set_check_enabled = TRUE;

namespace {

inline constexpr int msg_used_before_set = 549;
inline constexpr int msg_misra_used_before_set = 1454; // Pm021
inline constexpr int msg_deprecated_use = 1215;
inline constexpr int msg_inaccessible = 330;

inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// A handler's variable counts as a parameter, since both receive their value from outside the
// statements that use them.
a_boolean is_parameter_variable(const a_variable* variable) {
    return (variable->flags2 & (vf2_parameter | vf2_handler_variable)) != 0;
}

// In C++ a class object, or an array of them, is checked only when its class
// asks for it.
a_boolean class_object_checked(a_variable* variable) {
    if (!cplusplus() || variable->type == nullptr)
        return TRUE;
    // Typerefs are skipped again after each array level, because a typedef may name an array. For
    // C a[2][3] the loop strips two levels and the class C decides.
    a_type* type = f_skip_typerefs(variable->type);
    while (type->kind == tk_array)
        type = f_skip_typerefs(type->variant.array.element_type);
    // A template's parameter or dependent class: each instance checks its
    // own type.
    if (type->kind == tk_template_param ||
        (is_class_kind_type(type) &&
         (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent)))
        return FALSE;
    if (!is_class_type(type))
        return TRUE;
    // A class type whose symbol is absent or of another kind has no supplement to read, so its
    // objects are not checked.
    a_symbol* class_symbol = type->source_corresp.symbol;
    if (class_symbol == nullptr ||
        (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union))
        return FALSE;
    return (class_symbol->variant.class_struct_union.extra_info->flags1 &
            csf1_check_used_before_set) != 0;
}

// Reports a read of a local variable that has no svf_set mark. The caller runs this only while
// svf_used is still clear, so a variable gets at most one report, at its first use.
void check_used_before_set(a_symbol* symbol, a_variable* variable, a_source_position position) {
    if (!used_before_set_check_enabled || (symbol->variant.variable.flags & svf_set))
        return;
    // Only automatic variables; parameters are set by the call.
    if ((variable->storage_kind != 2 && variable->storage_kind < 4) ||
        is_parameter_variable(variable))
        return;
    if (!class_object_checked(variable))
        return;
    // The value -1 means that no level has been chosen yet. The walk goes outward from the
    // declaration level and ends at a function level or at the level that declares the symbol; in
    // the second case the enclosing function's level is used for the comparison.
    int compare = -1;
    for (int depth = decl_scope_depth; compare == -1; --depth) {
        if (depth < 0)
            assertion_failed(__FILE__, __LINE__,
                             "record_symbol_reference:", "no function level for a local variable");
        const a_scope_stack_entry& level = scope_stack[depth];
        // Tested before the level can be chosen, so a level with this flag cancels the check even
        // when it is the function level itself.
        if (level.flags5 & ssf5_no_used_before_set)
            return;
        if (level.kind == ssk_function)
            compare = depth;
        else if (level.number == symbol->scope_number)
            compare = function_scope_depth;
    }
    if (compare < 0)
        return;
    // Sequence numbers grow in order of declaration, so this passes over symbols numbered before
    // the level's marker. With a marker of 40, a symbol numbered 35 returns here and one numbered
    // 40 is reported.
    if (symbol->sequence_number < scope_stack[compare].sequence_marker)
        return;
    if (misra_rule_enabled(30))
        diag_at_sym(es_discretionary_error, msg_misra_used_before_set, &position, symbol);
    else
        diag_at_sym(es_warning, msg_used_before_set, &position, symbol);
}

void mark_variable_used(a_symbol* symbol) {
    symbol->variant.variable.flags |= svf_used;
    a_variable* variable = symbol->variant.variable.ptr;
    // Several symbols can stand for one variable. The symbol recorded in the variable itself is
    // marked too, so that the use shows whichever symbol is asked.
    a_symbol* owner = variable != nullptr ? variable->source_corresp.symbol : nullptr;
    if (owner != nullptr && owner != symbol && owner->kind == sk_variable)
        owner->variant.variable.flags |= svf_used;
}

// A local variable modified inside a try block.
void mark_modified_in_try_block(a_symbol* symbol, a_variable* variable) {
    // The mark is never taken back here, so a variable that already has it needs no second walk.
    if (!exception_handling_enabled || !(variable->flags2 & vf2_local) ||
        (variable->flags2 & vf2_set_in_try_block))
        return;
    for (int depth = decl_scope_depth; depth >= 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (!(level.flags5 & (ssf5_inside_try_block | ssf5_try_block)))
            break;
        // This test must come before the try block test: a variable declared directly in the try
        // block's own level is not marked. With x declared at level 2, a try block at level 3 and
        // the change at level 4, the walk passes 4 and marks x at 3.
        if (level.number == symbol->scope_number)
            break;
        if (level.flags5 & ssf5_try_block) {
            variable->flags2 |= vf2_set_in_try_block;
            break;
        }
        // A level that is inside a try block without being one must have a parent that is a try
        // block or inside one. Otherwise the walk would stop early and lose the mark.
        if (depth > 0 &&
            !(scope_stack[depth - 1].flags5 & (ssf5_inside_try_block | ssf5_try_block)))
            assertion_failed(__FILE__, __LINE__,
                             "record_symbol_reference:", "within_try_block not set properly");
    }
}

// A member of a class template instance (or of a class nested in one)
// named in a template's own definition: the definition uses no instance
// member, only the instances made of it do, so the member's body is not
// compiled for it.
a_boolean instance_member_named_in_template_definition(a_symbol* symbol) {
    if (symbol->kind != sk_member_function && symbol->kind != sk_static_data_member)
        return FALSE;
    if (!(symbol->flags & sf_parent_is_class) || !in_template_definition_context() ||
        in_instance_expansion())
        return FALSE;
    return class_is_in_template_instance(symbol->parent.class_type);
}

} // namespace

// Called for each modification. The first one sets svf_set, and for an ordinary variable later
// ones change nothing; for a parameter or handler variable, a later one sets vf2_referenced_again.
void mark_variable_referenced(a_symbol* symbol) {
    if (symbol->kind != sk_variable)
        assertion_failed(__FILE__, __LINE__, "mark_variable_referenced:", "not a variable");
    if (!(symbol->variant.variable.flags & svf_set)) {
        symbol->variant.variable.flags |= svf_set;
        return;
    }
    a_variable* variable = symbol->variant.variable.ptr;
    if (variable != nullptr && is_parameter_variable(variable))
        variable->flags2 |= vf2_referenced_again;
}

// Projections are refused, so callers resolve them with fundamental_symbol first. With
// counts_as_use FALSE the marks on the entity and the instance requests are skipped, but the
// variable marks and the deprecation warning still follow from kinds.
void record_symbol_reference(uint32_t kinds, a_symbol* symbol, a_source_position position,
                             a_boolean counts_as_use) {
    if (symbol->kind == sk_projection || symbol->kind == sk_namespace_projection)
        assertion_failed(__FILE__, __LINE__, "record_symbol_reference:", "projection symbol");
    symbol->flags |= sf_referenced;
    if (counts_as_use && instance_member_named_in_template_definition(symbol))
        counts_as_use = FALSE;
    a_source_corresp* corresp = source_corresp_for_symbol(symbol);
    if (counts_as_use && corresp != nullptr) {
        // Naming a virtual member function does not mark its entity referenced here. An instance
        // may still be requested for it below.
        a_boolean virtual_member = symbol->kind == sk_member_function &&
                                   symbol->variant.routine.ptr != nullptr &&
                                   (symbol->variant.routine.ptr->flags1 & rf1_virtual);
        if (!virtual_member)
            corresp->flags3 |= scf3_referenced;
        // A friend defined in a class template instance: named in a
        // template's own definition, it is no use.
        const a_boolean friend_instance =
            symbol->kind == sk_routine && is_friend_definition_instance(symbol) &&
            (!in_template_definition_context() || in_instance_expansion());
        if ((symbol->kind == sk_static_data_member || symbol->kind == sk_member_function ||
             friend_instance) &&
            !(kinds & rk_no_instance_request))
            mark_routine_instance_referenced(symbol, 0, 0);
    }
    // An entity whose address is taken can be reached without its name, so a variable is marked as
    // needed and a routine gets rf1_address_taken.
    if (counts_as_use && (kinds & rk_address_taken)) {
        switch (symbol->kind) {
        case sk_variable:
        case sk_static_data_member:
            if (corresp != nullptr)
                mark_entity_needed(corresp, iek_variable);
            break;
        case sk_member_function:
        case sk_routine:
            if (symbol->variant.routine.ptr != nullptr)
                symbol->variant.routine.ptr->flags1 |= rf1_address_taken;
            break;
        default:
            break;
        }
    }
    if (symbol->kind == sk_variable) {
        a_variable* variable = symbol->variant.variable.ptr;
        // The two masks overlap on purpose of the kinds: rk_value_used is only a use, rk_modified
        // only a modification, and the other three are both. Taking the address of an unset
        // variable therefore reports nothing and sets svf_set, which silences later reads.
        const uint32_t uses =
            rk_value_used | rk_address_taken | rk_used_and_modified | rk_used_and_modified_2;
        const uint32_t modifications =
            rk_modified | rk_address_taken | rk_used_and_modified | rk_used_and_modified_2;
        if (kinds & uses) {
            if (symbol->variant.variable.flags & svf_used) {
                if (variable != nullptr && is_parameter_variable(variable))
                    variable->flags2 |= vf2_used_more_than_once;
            } else {
                // The check must run before the marks below. For a reference that both reads and
                // modifies, setting svf_set first would hide that the old value was read.
                if ((kinds & rk_value_used) && variable != nullptr)
                    check_used_before_set(symbol, variable, position);
                mark_variable_used(symbol);
            }
        }
        if (kinds & modifications) {
            mark_variable_referenced(symbol);
            if (variable != nullptr)
                mark_modified_in_try_block(symbol, variable);
        }
    }
    // A field can carry a second symbol that shares its references. The call repeats the whole
    // record with the same kinds, and follows further links, so such a chain must end in null.
    if (symbol->kind == sk_field && symbol->variant.field.also_referenced != nullptr)
        record_symbol_reference(kinds, symbol->variant.field.also_referenced, position,
                                counts_as_use);
    // This does not depend on counts_as_use, so a reference that is no use still warns. Type names
    // are left out by the switch.
    if ((gnu_c_mode || gnu_cplusplus_mode) && corresp != nullptr &&
        (corresp->flags3 & scf3_deprecated)) {
        switch (symbol->kind) {
        case sk_type:
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
            break;
        default:
            diag_at_sym(es_warning, msg_deprecated_use, &position,
                        corresp->symbol != nullptr ? corresp->symbol : symbol);
            break;
        }
    }
}

void record_checked_symbol_reference(a_symbol* symbol, a_source_position position,
                                     a_type* object_type, a_boolean virtual_call, a_boolean use,
                                     a_boolean instance) {
    // The symbol may be a projection. Access is judged on the symbol as it was named, while the
    // marks go to the member behind it.
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind != sk_member_function || f->variant.routine.ptr == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "record_checked_symbol_reference:", "not a special member function");
    a_routine* routine = f->variant.routine.ptr;
    switch (routine->special_kind) {
    case sfk_constructor:
    case sfk_destructor:
    case sfk_conversion:
    case sfk_operator:
        break;
    default:
        assertion_failed(__FILE__, __LINE__,
                         "record_checked_symbol_reference:", "not a special member function");
    }
    if (!symbol_is_accessible(symbol, object_type)) {
        diag_at_sym(es_discretionary_error, msg_inaccessible, &position, f);
    } else if (object_type != nullptr && (routine->source_corresp.flags3 & scf3_access) == 1) {
        f_check_protected_member_access(symbol, object_type, position);
    }
    // Recorded even after an access error. FALSE is passed because the marks for a use are made
    // below, where virtual calls can be told apart.
    record_symbol_reference(rk_reference | rk_implicit_special, f, position, FALSE);
    // A virtual call to a virtual member may end in an overrider, so it does not mark this routine
    // as used. A call that names the member directly does.
    if (use && !((routine->flags1 & rf1_virtual) && virtual_call) &&
        !instance_member_named_in_template_definition(f)) {
        routine->source_corresp.flags3 |= scf3_referenced;
        routine->flags2 |= rf2_used;
        if ((instance && routine->template_args != nullptr) ||
            template_instance_info_of_symbol(f) != nullptr)
            mark_routine_instance_referenced(f, 0, 0);
        // An implicitly declared member gets its definition once used.
        define_implicit_member_function(routine);
    }
}

// Acts on the class's implicit default constructor only. FALSE means that the class has no symbol
// of class kind or no such constructor, and then nothing was recorded.
a_boolean record_reference_to_class_member_routine(a_type* class_type, a_source_position position) {
    a_type* klass = f_skip_typerefs(class_type);
    if (!is_class_type(klass))
        assertion_failed(__FILE__, __LINE__,
                         "record_reference_to_class_member_routine:", "not a class type");
    a_symbol* class_symbol = klass->source_corresp.symbol;
    if (class_symbol == nullptr ||
        (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union))
        return FALSE;
    a_symbol* constructor =
        class_symbol->variant.class_struct_union.extra_info->implicit_default_constructor;
    if (constructor == nullptr)
        return FALSE;
    record_checked_symbol_reference(constructor, position, klass, FALSE, TRUE, TRUE);
    return TRUE;
}

void record_symbol_declaration(uint32_t kinds, a_symbol* symbol, a_source_position position,
                               a_boolean redefinition) {
    if (kinds & rk_definition) {
        a_boolean first = !(symbol->flags & sf_declaration_recorded);
        // Outside C++ a variable can be defined repeatedly, as in "int x; int x = 1;", so a later
        // definition moves the position unless rk_keep_first_definition is given. Other symbols
        // keep their first one.
        a_boolean set_position = first || (!cplusplus() && symbol->kind == sk_variable &&
                                           !(kinds & rk_keep_first_definition));
        if (set_position) {
            symbol->flags |= sf_declaration_recorded;
            symbol->position = position;
            a_source_corresp* corresp = source_corresp_for_symbol(symbol);
            a_boolean is_template =
                symbol->kind == sk_class_template || symbol->kind == sk_function_template;
            if (corresp != nullptr && !is_template) {
                if (redefinition)
                    corresp->position = position;
                // The detailed position record is allocated only for the first definition; a
                // redefinition clears and reuses an existing one.
                if (corresp->decl_position == nullptr) {
                    if (first)
                        corresp->decl_position =
                            alloc_decl_position_info(in_file_scope_region(corresp));
                } else if (redefinition) {
                    init_decl_position_info(corresp->decl_position);
                }
            }
        }
    }
    // Zero means not numbered yet. A symbol keeps its first number through later declarations, so
    // the order of first appearance is preserved.
    if (symbol->sequence_number == 0)
        symbol->sequence_number = next_symbol_sequence_number();
}

void record_symbol_list_declarations(a_symbol* list) {
    // Numbers the symbols in list order and passes over those that have a number, so a list may be
    // given again after it has grown.
    for (a_symbol* symbol = list; symbol != nullptr; symbol = symbol->next_in_scope) {
        if (symbol->sequence_number == 0)
            symbol->sequence_number = next_symbol_sequence_number();
    }
}
