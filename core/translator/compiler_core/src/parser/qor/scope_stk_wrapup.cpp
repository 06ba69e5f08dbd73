// The end of a scope: the checks of the symbols declared in it (unused,
// set-but-unused and undefined entities), their removal from the identifier
// table, the finishing of a function scope's IL, and the marking of what
// must be emitted at the end of a translation unit.

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/error.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/scope_stk_internal.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

namespace {

// The numbers handed to diag_at_sym and diag_at_str. Numbers 177 and 550 go through
// report_unreferenced_entity, which chooses between a remark and a warning, while callers pick the
// severity of the others themselves.
inline constexpr int msg_referenced_not_defined = 114;
inline constexpr int msg_declared_not_referenced = 177;
inline constexpr int msg_never_completed = 235;
inline constexpr int msg_local_member_needs_definition = 329;
inline constexpr int msg_set_never_used = 550;
inline constexpr int msg_extern_inline_not_defined = 821;
inline constexpr int msg_virtual_inline_not_defined = 825;
inline constexpr int msg_parameter_never_referenced = 826;

inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// A member the class declares implicitly whose work is done in place where
// it is used: a trivial default constructor, and the copy constructor and
// copy assignment of a class copied bitwise. It is never called, so it gets
// no definition.
a_boolean implicit_member_done_in_place(a_routine* routine) {
    // Only implicitly declared members can qualify. One the user wrote always goes on to the
    // ordinary definition checks, however trivial its body is.
    if (!(routine->flags1 & rf1_implicitly_declared))
        return FALSE;
    if (routine->flags2 & rf2_trivial_default_constructor)
        return TRUE;
    a_type* type = routine->type != nullptr ? f_skip_typerefs(routine->type) : nullptr;
    if (type == nullptr || type->kind != tk_routine)
        return FALSE;
    a_type* class_type = type->variant.routine.extra_info->this_class;
    if (class_type == nullptr)
        return FALSE;
    // Of the constructors only the copy constructor is accepted here, and only when the class
    // copies bitwise. An implicit default constructor that is not trivial therefore still needs a
    // definition.
    if (routine->special_kind == sfk_constructor)
        return is_copy_constructor_of(routine, class_type) && class_copies_bitwise(class_type);
    // An implicit member that is neither constructor nor destructor is taken to be the copy
    // assignment, so the class's bitwise assignment decides. A destructor never counts as done in
    // place.
    return routine->special_kind != sfk_destructor && class_assigns_bitwise(class_type);
}

// The routine type says its parameters need not be referenced.
a_boolean routine_parameters_need_no_reference(a_routine* routine) {
    a_type* type = routine->type != nullptr ? f_skip_typerefs(routine->type) : nullptr;
    return type != nullptr && type->kind == tk_routine &&
           (type->variant.routine.extra_info->flags3 & rtf3_params_need_no_reference);
}

// The routine of the function in which a local routine was declared.
a_routine* enclosing_routine_of_local_routine(a_routine* routine) {
    // Climbs from function level to function level. Standing on a function's own level it steps
    // one down. From any other level it jumps straight to that level's function. The walk ends
    // when the depth turns negative, so with no function open the result is null.
    for (int depth = function_scope_depth; depth >= 0;
         depth = scope_stack[depth].function_scope_depth == depth
                     ? depth - 1
                     : scope_stack[depth].function_scope_depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        // The routine itself may still be on the stack, so its own level is passed over. Otherwise
        // a caller climbing outwards would get the same routine back forever.
        if (level.kind == ssk_function && level.assoc_routine != nullptr &&
            level.assoc_routine != routine)
            return level.assoc_routine;
    }
    return nullptr;
}

// An entity without a source correspondence counts as unreferenced, so callers may pass null.
a_boolean entity_referenced(const a_source_corresp* corresp) {
    return corresp != nullptr && (corresp->flags3 & scf3_referenced) != 0;
}

// The kind of level being wrapped up, for the diagnostics' severity.
struct a_wrapup_context {
    uint8_t kind;
    a_boolean checks;
    a_scope* scope;
};
// State shared by the checks below: report_unreferenced_entity reads the kind and
// initialization_has_side_effects reads the scope. wrapup_scope sets it on entry and restores it
// on exit. A check called outside wrapup_scope sees a plain block with no scope, so nothing is
// softened for being at file level.
a_wrapup_context wrapup_context = {ssk_block, FALSE, nullptr};

// Pz177 or Pz550: a remark when asked for, or at file scope for a
// declaration in an included file; a warning otherwise.
void report_unreferenced_entity(int number, a_symbol* symbol, a_boolean remark) {
    // Namespaces count as file scope here. An unused static in a header thus gives a remark, and
    // the same static in the primary source gives a warning. Inside a block or function the
    // position makes no difference.
    a_boolean file_level = wrapup_context.kind == ssk_file ||
                           wrapup_context.kind == ssk_namespace ||
                           wrapup_context.kind == ssk_namespace_extension;
    if (remark || (file_level && seq_outside_primary_source(symbol->position.seq)))
        diag_at_sym(es_remark, number, &symbol->position, symbol);
    else
        diag_at_sym(es_warning, number, &symbol->position, symbol);
}

// Looks at each typedef layer in turn and then at the underlying type, because the flag can sit on
// any of them. For a typedef A of a typedef B of a struct, a flag on B is enough. The walk doesn't
// go into pointers, arrays or members.
a_boolean type_is_unused_ok(a_type* type) {
    for (a_type* t = type; t != nullptr;
         t = t->kind == tk_typeref ? t->variant.typeref.type : nullptr) {
        if (t->flags2 & tf2_unused_ok)
            return TRUE;
        if (t->kind != tk_typeref)
            break;
    }
    return FALSE;
}

// Decides how loudly an unused variable is reported. An object declared only for what its
// initializer does is often intended, so check_variable_symbol turns TRUE into a remark instead of
// a warning.
a_boolean initialization_has_side_effects(a_variable* variable) {
    a_dynamic_init* init = variable->init_kind == 2 ? variable->initializer.dynamic_init : nullptr;
    // A block-scope static keeps its initialization with the block.
    a_scope* scope = wrapup_context.scope;
    // The initializer isn't reachable from the variable in this case, so the list of the scope
    // being wrapped up is searched for the record naming this variable. Without a function or
    // block scope in the context, the answer is FALSE.
    if (variable->init_kind == vik_local_static && scope != nullptr &&
        (scope->kind == sck_function || scope->kind == sck_block)) {
        for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next)
            if (r->variable == variable && r->kind == 2)
                init = r->dynamic_init;
    }
    if (init == nullptr)
        return FALSE;
    a_boolean flag = FALSE;
    return dynamic_init_has_side_effects(init, &flag);
}

// Works from three facts: whether the entity was referenced at all, whether its value was used,
// and whether it was set. The first is kept on the IL entity and the other two on the symbol, so
// both must be up to date when the scope ends.
void check_variable_symbol(a_symbol* symbol, a_routine* routine) {
    a_variable* variable = symbol->variant.variable.ptr;
    if (variable == nullptr)
        return;
    const a_source_corresp& corresp = variable->source_corresp;
    a_boolean referenced = entity_referenced(&corresp);
    a_boolean used = (symbol->variant.variable.flags & svf_used) != 0;
    a_boolean set = (symbol->variant.variable.flags & svf_set) != 0;
    a_boolean local = (variable->flags2 & vf2_local) != 0;
    // A local declaration with storage kind 0 only refers to a variable. This branch returns
    // before the set and used flags are looked at, and before any exemption for entities marked as
    // unused.
    if (local && variable->storage_kind == 0) {
        if (referenced)
            diag_at_sym(es_error, msg_referenced_not_defined, &symbol->position, symbol);
        else
            report_unreferenced_entity(msg_declared_not_referenced, symbol, FALSE);
        return;
    }
    a_boolean file_level = wrapup_context.kind == ssk_file ||
                           wrapup_context.kind == ssk_namespace ||
                           wrapup_context.kind == ssk_namespace_extension;
    if (file_level) {
        // Only variables of internal linkage can be unreferenced in the whole
        // program.
        if (variable->storage_kind != 1)
            return;
        // In C++ a const variable at namespace scope has internal linkage by default, so a header
        // full of constants would otherwise yield a report for each one this unit doesn't use. The
        // same constant in the primary source is still reported.
        if (cplusplus() && seq_outside_primary_source(symbol->position.seq) &&
            (accumulated_type_qualifiers(variable->type, FALSE) & tq_const))
            return;
    }
    if (variable->flags2 & vf2_parameter) {
        if (routine == nullptr)
            internal_error("end_of_scope_symbol_check: parameter with no assoc routine");
        // A parameter never mentioned gets at most a remark, and none in main, for a variable or
        // type marked as unused, or when the routine type waives it. A parameter that is assigned
        // but not read is reported as 550 instead.
        if (!referenced) {
            a_boolean exempt = (routine->flags2 & rf2_main) || (variable->flags2 & vf2_unused_ok) ||
                               type_is_unused_ok(variable->type) ||
                               routine_parameters_need_no_reference(routine);
            if (!exempt)
                diag_at_sym(es_remark, msg_parameter_never_referenced, &symbol->position, symbol);
        } else if (set && !used) {
            report_unreferenced_entity(msg_set_never_used, symbol, FALSE);
        }
        return;
    }
    // With neither flag set nor any reference, a variable gives 177. Referenced and set but not
    // used, it gives 550. Referenced and used, it is silent here. A mark on the variable or its
    // type silences all of these cases.
    if ((referenced && used) || (variable->flags2 & vf2_unused_ok) ||
        type_is_unused_ok(variable->type))
        return;
    a_boolean remark = initialization_has_side_effects(variable);
    // Referenced without being read: only an assignment makes it "set but
    // never used" (an extern declaration in a block only refers to it).
    if (referenced) {
        if (set)
            report_unreferenced_entity(msg_set_never_used, symbol, remark);
    } else
        report_unreferenced_entity(msg_declared_not_referenced, symbol, remark);
}

void check_routine_symbol(a_symbol* symbol) {
    a_routine* routine = symbol->variant.routine.ptr;
    if (routine == nullptr)
        return;
    a_source_corresp& corresp = routine->source_corresp;
    a_boolean local = (routine->flags2 & rf2_local) != 0;
    a_boolean inline_routine = (routine->flags1 & rf1_inline) != 0;
    // These routines are never reported. A non-inline one is also flagged as referenced, which has
    // a later effect: routine_needed_by_reference accepts a storage kind 1 routine carrying that
    // flag, so a static function marked as unused is kept once this check has run.
    if ((routine->storage_kind == 3 && !local) || (routine->flags2 & rf2_unused_ok)) {
        if (!inline_routine)
            corresp.flags3 |= scf3_referenced;
        return;
    }
    a_boolean referenced = entity_referenced(&corresp);
    a_boolean defined = routine_has_definition(routine);
    if (referenced) {
        // A missing body is an error here only when no other unit could supply it, that is for
        // storage kind 1 or a local routine. An inline routine must be defined in every unit that
        // uses it, so it is reported whatever its storage kind, as a warning in GNU mode.
        if (!defined && (routine->storage_kind == 1 || local) &&
            !(routine->flags4 & rf4_no_definition_needed)) {
            if (inline_routine)
                diag_at_sym(gnu_mode ? es_warning : es_error, msg_extern_inline_not_defined,
                            &symbol->position, symbol);
            else
                diag_at_sym(es_error, msg_referenced_not_defined, &symbol->position, symbol);
        } else if (!defined && inline_routine && !(routine->flags4 & rf4_no_definition_needed)) {
            diag_at_sym(gnu_mode ? es_warning : es_error, msg_extern_inline_not_defined,
                        &symbol->position, symbol);
        }
        return;
    }
    // Unused inline functions from included files are normal and stay silent. One written in the
    // primary source goes on to the tests below.
    if (inline_routine && seq_outside_primary_source(symbol->position.seq))
        return;
    if (routine->flags2 & rf2_used)
        return;
    // Only a routine that could be dropped from the output is worth calling unreferenced. One that
    // has to stay may be reached in ways this unit doesn't show.
    if (vyr_routine_may_be_removed(routine))
        report_unreferenced_entity(msg_declared_not_referenced, symbol, FALSE);
}

void check_label_symbol(a_symbol* symbol) {
    a_boolean defined = (symbol->variant.label.flags & slbf_defined) != 0;
    a_label* label = symbol->variant.label.ptr;
    // A label marked unused counts as referenced.
    a_boolean used = (symbol->flags & sf_referenced) != 0 ||
                     (label != nullptr && entity_referenced(&label->source_corresp));
    // A label used but not defined is an error, and one defined but not used is a warning. One
    // that is neither defined nor used gives nothing.
    if (used && !defined)
        diag_at_sym(es_error, msg_referenced_not_defined, &symbol->position, symbol);
    else if (defined && !used)
        report_unreferenced_entity(msg_declared_not_referenced, symbol, FALSE);
}

void check_extern_variable_symbol(a_symbol* symbol) {
    an_extern_symbol_record* info = symbol->variant.extern_info;
    auto* variable = static_cast<a_variable*>(info->entity);
    if (variable == nullptr)
        return;
    a_type* type = variable->type;
    // An incomplete type is tolerated only for void, for storage kind 0, and for an array whose
    // element type is complete, which is completed below. Anything else still incomplete at this
    // point gets 235.
    if (type != nullptr && is_incomplete_type(type) && f_skip_typerefs(type)->kind != tk_void) {
        a_type* skipped = f_skip_typerefs(type);
        a_boolean array_of_complete =
            skipped->kind == tk_array && !is_incomplete_type(skipped->variant.array.element_type);
        // Storage kind 1 is completable only in C, where a file-scope array without a size may be
        // a tentative definition.
        a_boolean completable =
            variable->storage_kind == 3 || (!cplusplus() && variable->storage_kind == 1);
        if (completable && array_of_complete) {
            // A complete type recorded by another declaration wins over the one-element default.
            // If "int a[];" and "int a[5];" were both seen and the second type was recorded, the
            // variable takes five elements.
            a_type* declared = info->declared_type;
            if (declared != nullptr && !is_incomplete_type(declared)) {
                variable->type = declared;
            } else {
                // The variable may outlive the current memory region, so its new type is allocated
                // in the file-scope region. The switch back has to happen on the same path, or
                // later allocations would land in the wrong region.
                a_memory_region saved;
                switch_to_file_scope_region(&saved);
                // The type is copied and not changed in place, since other entities may share it.
                // With "int a[];" as the only declaration, the copy has one element, as C
                // prescribes for a tentative definition.
                a_type* copy = alloc_type(tk_array);
                copy_type_into(skipped, copy);
                copy->variant.array.array_flags &=
                    uint8_t(~(atf_expr_bound | atf_vla | atf_constant_bound));
                copy->variant.array.number_of_elements = 1;
                // The size is cleared and then recomputed, because the copied one belongs to the
                // array without a bound.
                copy->size = 0;
                set_type_size(copy);
                switch_back_to_region(saved);
                variable->type = copy;
            }
        } else if (variable->storage_kind != 0) {
            diag_at_str(es_error, msg_never_completed, &symbol->position, symbol->header->text);
        }
    }
    // Storage kind 3 is marked as defined even after an incomplete type was reported, which spares
    // the variable a second complaint about a missing definition.
    if (variable->storage_kind == 3)
        variable->source_corresp.flags3 |= scf3_defined;
}

void check_extern_routine_symbol(a_symbol* symbol) {
    auto* routine = static_cast<a_routine*>(symbol->variant.extern_info->entity);
    if (routine == nullptr)
        return;
    // Only routines declared inside a function are judged here. One declared at file level is
    // checked through its own symbol in check_routine_symbol.
    if (entity_referenced(&routine->source_corresp) && (routine->flags2 & rf2_local) &&
        !routine_has_definition(routine))
        diag_at_sym(es_error, msg_referenced_not_defined, &symbol->position, symbol);
}

// Member routines of a class local to a function.
void check_local_class_symbol(a_symbol* symbol) {
    a_type* klass = symbol->variant.class_struct_union.type;
    // Classes at namespace level are left to check_local_class_members_defined. Only a class
    // marked as local has its members checked through its symbol.
    if (klass == nullptr || !(klass->source_corresp.flags1 & scf1_local))
        return;
    a_class_type_supplement* extra = klass->variant.class_struct_union.extra_info;
    a_scope* scope = extra != nullptr ? extra->assoc_scope : nullptr;
    if (scope == nullptr)
        return;
    for (a_routine* r = scope->routines; r != nullptr; r = r->next) {
        a_symbol* member = r->source_corresp.symbol;
        if (member == nullptr)
            continue;
        a_boolean referenced = entity_referenced(&r->source_corresp);
        a_boolean is_virtual = (r->flags1 & rf1_virtual) != 0;
        a_boolean implicit = (r->flags1 & rf1_implicitly_declared) != 0;
        a_boolean defined = routine_has_definition(r);
        // A virtual member the user declared needs a body even without a call, since the virtual
        // function table refers to it. An implicit one needs a body only when referenced, and then
        // not if its work is done in place.
        if ((referenced || (is_virtual && !implicit)) && !defined &&
            !(r->flags4 & rf4_no_definition_needed) && !implicit_member_done_in_place(r)) {
            diag_at_sym(es_error, msg_referenced_not_defined, &member->position, member);
        } else if (!referenced && !is_virtual && !implicit) {
            // A constructor or destructor that is declared, never defined and never referenced
            // stays silent, as with a copy constructor declared only to forbid copying. With a
            // body it is reported like any other unused member.
            a_boolean special =
                r->special_kind == sfk_constructor || r->special_kind == sfk_destructor;
            if (!special || defined)
                report_unreferenced_entity(msg_declared_not_referenced, member, FALSE);
        }
    }
    for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
        a_symbol* member = v->source_corresp.symbol;
        if (member == nullptr)
            continue;
        a_boolean referenced = entity_referenced(&v->source_corresp);
        if (referenced && !(v->source_corresp.flags3 & scf3_defined))
            diag_at_sym(es_error, msg_referenced_not_defined, &member->position, member);
        else if (!referenced)
            report_unreferenced_entity(msg_declared_not_referenced, member, FALSE);
    }
}

// The member functions of the classes declared in a scope, recursively.
void check_local_class_members_defined(a_scope* scope, uint8_t kind, a_boolean checks) {
    if (scope == nullptr)
        return;
    // The kind and the checks flag are handed down unchanged, so a class nested in a local class
    // is judged by the rule of the enclosing block and one nested in a namespace class by the rule
    // of the file.
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        if (type->kind != tk_class && type->kind != tk_struct && type->kind != tk_union)
            continue;
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        a_scope* class_scope = extra != nullptr ? extra->assoc_scope : nullptr;
        if (class_scope == nullptr)
            continue;
        for (a_routine* r = class_scope->routines; r != nullptr; r = r->next) {
            a_symbol* member = r->source_corresp.symbol;
            if (member == nullptr || (r->flags4 & rf4_no_definition_needed) ||
                implicit_member_done_in_place(r))
                continue;
            a_boolean referenced = entity_referenced(&r->source_corresp);
            a_boolean is_virtual = (r->flags1 & rf1_virtual) != 0;
            a_boolean is_inline = (r->flags1 & rf1_inline) != 0;
            a_boolean defined = routine_has_definition(r);
            if (kind == ssk_block || kind == ssk_function) {
                if ((referenced || (is_virtual && is_inline)) && !defined && !is_virtual)
                    diag_at_sym(es_error, msg_local_member_needs_definition, &member->position,
                                member);
            } else if (checks) {
                // An implicitly declared virtual destructor is generated
                // with the class's constructors, never written.
                if (r->flags1 & rf1_implicitly_declared)
                    is_virtual = FALSE;
                // An ordinary external member may be defined in another unit, so its absence is no
                // error here. An inline member, or one without storage kind 3, has to be defined
                // in this unit once it is referenced.
                if (referenced && !defined && (is_inline || r->storage_kind != 3)) {
                    int severity = gnu_cplusplus_mode && is_inline ? es_warning : es_error;
                    diag_at_sym(severity, msg_referenced_not_defined, &member->position, member);
                } else if (!referenced && is_virtual && is_inline && !defined &&
                           lower_class_at_scope_end(type)) {
                    int severity = strict_mode ? es_discretionary_error : es_warning;
                    diag_at_sym(severity, msg_virtual_inline_not_defined, &member->position,
                                member);
                    // From here on the routine counts as an ordinary member defined elsewhere.
                    // With storage kind 3, routine_needed_by_reference now answers TRUE for it
                    // unless rf2_not_generated is set.
                    r->flags1 &= uint8_t(~rf1_inline);
                }
            }
        }
        check_local_class_members_defined(class_scope, kind, checks);
    }
}

// TRUE when a level below the current one is the namespace (or file
// scope) whose symbol lists the block holds.
a_boolean namespace_open_below(a_pointers_block* block) {
    // The search starts below the current level, which is the one being closed and would otherwise
    // match itself. Blocks are compared by address because several stack levels can share the
    // symbol lists of one namespace.
    for (int depth = curr_scope_depth - 1; depth >= 0; --depth) {
        a_scope_stack_entry* level = &scope_stack[depth];
        if ((level->kind == ssk_file || level->kind == ssk_namespace ||
             level->kind == ssk_namespace_extension) &&
            list_tails_of_level(level) == block)
            return TRUE;
    }
    return FALSE;
}

} // namespace

// ---------------------------------------------------------------------------

void end_of_scope_symbol_check(a_symbol* symbol, a_routine* routine) {
    // A template's own definition is checked again in each instance; what
    // does not depend on the parameters (a label, a variable of a type of
    // its own) is reported here once, and not again by the instances.
    if (routine != nullptr && routine_is_uninstantiated_template_entity(routine)) {
        if (symbol->kind == sk_label) {
            check_label_symbol(symbol);
        } else if (symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr &&
                   !type_tree_is_dependent(symbol->variant.variable.ptr->type)) {
            check_variable_symbol(symbol, routine);
        }
        return;
    }
    switch (symbol->kind) {
    case sk_variable:
        check_variable_symbol(symbol, routine);
        break;
    case sk_routine:
        check_routine_symbol(symbol);
        break;
    case sk_label:
        check_label_symbol(symbol);
        break;
    case sk_extern_variable:
        check_extern_variable_symbol(symbol);
        break;
    case sk_extern_routine:
        check_extern_routine_symbol(symbol);
        break;
    case sk_class_or_struct:
    case sk_union:
        // C classes have no member functions, so there is nothing to check in them.
        if (cplusplus())
            check_local_class_symbol(symbol);
        break;
    case sk_overloaded_function:
        for (a_symbol* m = symbol->variant.overloaded_function.first; m != nullptr; m = m->next) {
            // Each member of the set is resolved to the symbol it stands for and checked on its
            // own. The tests against the set itself and against another set keep the recursion
            // from running in circles.
            a_symbol* f = fundamental_symbol(m);
            if (f != nullptr && f != symbol && f->kind != sk_overloaded_function)
                end_of_scope_symbol_check(f, routine);
        }
        break;
    case sk_function_template:
        // Each specialization made of the template, as a routine of its own.
        // One whose declaration failed has nothing to check; one the unit
        // specialized or instantiated explicitly was asked for by name.
        if (template_symbol_supplement* info = symbol->variant.template_info) {
            for (template_instance_info* i = info->instance_list; i != nullptr; i = i->next) {
                if (i->instance != nullptr && i->instance != symbol &&
                    !(i->flags &
                      (tiif_invalid | tiif_explicit_spec | tiif_explicitly_instantiated)))
                    end_of_scope_symbol_check(i->instance, routine);
            }
        }
        break;
    case sk_class_template:
        if (template_symbol_supplement* info = symbol->variant.template_info) {
            // The chain runs through the class supplement, so each instance on this list must be a
            // class symbol whose extra_info is set.
            for (a_symbol* s = info->instances; s != nullptr;
                 s = s->variant.class_struct_union.extra_info->next_instance)
                end_of_scope_symbol_check(s, routine);
        }
        break;
    default:
        break;
    }
    // The symbol and its IL entity agree on the parent class.
    if (symbol->kind == sk_variable || symbol->kind == sk_routine ||
        symbol->kind == sk_member_function || symbol->kind == sk_field) {
        // A symbol that isn't the one its entity points back to, such as a redeclaration, is left
        // out, since its parent may rightly differ. A mismatch on the main symbol means the symbol
        // table and the IL have drifted apart, so it stops the compilation.
        a_source_corresp* corresp = source_corresp_for_symbol(symbol);
        if (corresp != nullptr && corresp->symbol == symbol) {
            a_boolean entity_in_class = (corresp->flags2 & scf2_class_member) != 0;
            a_boolean symbol_in_class = (symbol->flags & sf_parent_is_class) != 0;
            if (entity_in_class != symbol_in_class ||
                (symbol_in_class && corresp->parent.class_type != symbol->parent.class_type))
                internal_error("end_of_scope_symbol_check: sym/il-entry parent-class mismatch");
        }
    }
}

void wrapup_scope(a_scope* scope, uint8_t kind, a_pointers_block* block, a_boolean checks) {
    if (block == nullptr)
        return;
    // Alias attributes name entities the scope declared.
    process_pending_attributes_at_scope_end();
    a_wrapup_context saved_context = wrapup_context;
    wrapup_context = {kind, checks, scope};
    a_boolean file_level =
        kind == ssk_file || kind == ssk_namespace || kind == ssk_namespace_extension;
    // Symbols of an instantiation level or of a class that depends on template parameters can't be
    // judged yet. Only the checks are skipped: the symbols are still retired and the projections
    // still removed.
    a_boolean skip_checks = kind == ssk_template_instantiation;
    if (kind == ssk_class && cplusplus() && scope != nullptr &&
        scope->assoc.class_type != nullptr &&
        (scope->assoc.class_type->variant.class_struct_union.class_flags2 &
         ctf2_template_dependent))
        skip_checks = TRUE;
    a_routine* routine = nullptr;
    // The innermost open function is the default, so a block knows whose parameters and templates
    // it belongs to. A function scope uses its own routine instead, which stays right even if the
    // stack's current function is another one.
    if (function_scope_depth >= 0)
        routine = scope_stack[function_scope_depth].assoc_routine;
    if (kind == ssk_function && scope != nullptr)
        routine = scope->assoc.assoc_routine;

    // 1. The checks. The symbols of a reactivated namespace are checked with
    // their namespace, at the end of the unit.
    a_boolean namespace_level = file_level || kind == ssk_namespace_reactivation;
    // For a namespace level, checks selects one of two passes. With FALSE the level is closed and
    // its symbols are retired unchecked. With TRUE they are checked and, at file level, left in
    // the table. Other kinds of level do both in one call.
    if (!skip_checks && (!namespace_level || checks)) {
        for (a_symbol* symbol = block->symbols; symbol != nullptr; symbol = symbol->next_in_scope) {
            // In a prototype scope the parameter names are free to go unused, so only the types
            // declared there pass this filter.
            if (kind == ssk_func_prototype && symbol->kind != sk_class_or_struct &&
                symbol->kind != sk_union && symbol->kind != sk_enum &&
                !(symbol->kind == sk_type && symbol->variant.type.is_injected_class_name))
                continue;
            // Members of a local class may still be used or defined while the function goes on, so
            // without checks the class is passed over.
            if (!file_level && !checks &&
                (symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
                symbol->variant.class_struct_union.type != nullptr &&
                (symbol->variant.class_struct_union.type->source_corresp.flags1 & scf1_local))
                continue;
            end_of_scope_symbol_check(symbol, routine);
        }
    }

    // 2. Retiring the symbols. A namespace re-entered while it is still
    // open further down the stack (a member defined under a template
    // header inside its namespace) keeps them for that level.
    if (!(file_level && checks) &&
        !((kind == ssk_namespace_reactivation || kind == ssk_namespace_extension) &&
          namespace_open_below(block))) {
        // A reactivated namespace keeps its members for later qualified
        // lookups.
        a_boolean inactivate =
            kind == ssk_file || kind == ssk_namespace || kind == ssk_namespace_extension ||
            kind == ssk_namespace_reactivation || kind == ssk_class || kind == ssk_template_params;
        // Unlinking comes first, since a symbol moves from the active list to the inactive one.
        // For blocks and functions it isn't put on the inactive list, so its name can't be found
        // through the table after the scope ends.
        for (a_symbol* symbol = block->symbols; symbol != nullptr; symbol = symbol->next_in_scope) {
            if (symbol->kind == sk_extern_variable || symbol->kind == sk_extern_routine ||
                (symbol->flags & sf_not_entered))
                continue;
            unlink_symbol_from_symbol_table(symbol);
            if (inactivate)
                add_symbol_to_inactive_list(symbol);
        }
    }

    // 3. The lookup-result projections made for the scope.
    if (!file_level) {
        // The loop advances by next_in_scope while the unlinking changes only next, so removing a
        // projection doesn't disturb the walk.
        for (a_symbol* projection = block->projections; projection != nullptr;
             projection = projection->next_in_scope) {
            if (projection->lookup_flags & slf_not_on_other_symbols)
                continue;
            // Here link points at the pointer that leads to the current entry, so the head needs
            // no special case. For a list A, P, B with P to be removed, it stops at A's next
            // field, which then leads to B.
            a_symbol** link = &projection->header->other_symbols;
            while (*link != nullptr && *link != projection)
                link = &(*link)->next;
            if (*link == nullptr)
                assertion_failed(__FILE__, __LINE__,
                                 "wrapup_scope:", "synth sym not on other_symbols list");
            *link = projection->next;
            projection->next = nullptr;
        }
        // Emptying the list keeps a second wrap-up of the same block from looking for projections
        // already unlinked, which would trip the assertion above.
        block->projections = nullptr;
    }

    // 4. Member functions of local classes.
    if (cplusplus() && !skip_checks &&
        (kind == ssk_block || kind == ssk_function || (file_level && checks)))
        check_local_class_members_defined(scope, kind, checks);
    wrapup_context = saved_context;
}

void wrapup_nested_scopes(a_scope* scope) {
    if (scope == nullptr)
        return;
    // Only child namespaces are wrapped up, each before its own children; the scope passed in is
    // left to the caller. A child without a symbol block is skipped by wrapup_scope, yet its
    // nested namespaces are still visited.
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
        if (child->kind != sck_namespace)
            continue;
        wrapup_scope(child, ssk_namespace, get_pointers_block_for_scope(child), TRUE);
        wrapup_nested_scopes(child);
    }
}

// ---------------------------------------------------------------------------
// Function scopes

a_boolean routine_has_definition(a_routine* routine) {
    return (routine->source_corresp.flags3 & scf3_defined) != 0;
}

a_boolean routine_in_uninstantiated_context(a_routine* routine) {
    if (routine->flags2 & rf2_not_generated)
        return TRUE;
    if (routine_is_uninstantiated_template_entity(routine))
        return TRUE;
    // A local routine, such as a member of a local class, has no template mark of its own here and
    // takes the answer of the nearest enclosing function. That function is asked the same
    // question, so any depth of nesting works.
    if (routine->flags2 & rf2_local) {
        for (int depth = lookup_chain_depth; depth >= 0; depth = scope_stack[depth].lookup_parent) {
            const a_scope_stack_entry& level = scope_stack[depth];
            if (level.kind == ssk_function && level.assoc_routine != nullptr &&
                level.assoc_routine != routine)
                return routine_in_uninstantiated_context(level.assoc_routine);
        }
    }
    return FALSE;
}

a_boolean function_scope_region_kept(a_routine* routine) {
    (void)routine;
    return multiple_trans_units;
}

a_boolean routine_must_be_kept(a_routine* routine) {
    // These flags outweigh everything after them, including the storage kind and the inline rules.
    if (routine->flags4 & (rf4_definition_needed | rf4_keep_definition))
        return TRUE;
    if (routine->storage_kind == 1 && (routine->flags1 & rf1_address_taken))
        return TRUE;
    if (routine->storage_kind != 3)
        return FALSE;
    if (routine->flags2 & rf2_not_generated)
        return FALSE;
    // An inline function is normally emitted only where it is used. The exception is GNU C, where
    // a plain inline definition also provides the external one, so it is kept unless it is marked
    // rf4_gnu_extern_inline.
    if ((routine->flags1 & rf1_inline) &&
        (!gnu_c_mode || (routine->flags4 & rf4_gnu_extern_inline)))
        return FALSE;
    // With lowering on, a template instance is kept only if routine_instance_is_needed says so.
    // With lowering off, or for a routine that isn't an instance, external linkage alone is
    // enough.
    if (!il_lowering_enabled() || routine->template_args == nullptr)
        return TRUE;
    return routine_instance_is_needed(routine);
}

a_boolean routine_needed_by_reference(a_routine* routine) {
    for (a_routine* r = routine; r != nullptr;) {
        // For an instance this answer is final, and neither its storage kind nor its enclosing
        // routine is looked at.
        if (r->template_args != nullptr)
            return !il_lowering_enabled() || routine_instance_is_needed(r);
        if (r->storage_kind == 3 && !(r->flags1 & rf1_inline) && !(r->flags2 & rf2_not_generated))
            return TRUE;
        if (r->storage_kind == 1 &&
            ((r->source_corresp.flags3 & scf3_referenced) || (r->flags1 & rf1_address_taken)))
            return TRUE;
        if (!(r->flags2 & rf2_local))
            break;
        // A local routine that isn't needed by itself is needed when the function around it is.
        // The climb uses the scope stack as it stands at the call, and a null result ends the loop
        // with FALSE.
        r = enclosing_routine_of_local_routine(r);
    }
    return FALSE;
}

void end_of_function_scope_processing(a_scope* scope, a_boolean not_generated) {
    if (scope == nullptr)
        return;
    // The flag is set below even when no code is generated, so any second call for the same scope
    // stops here before the IL could be lowered twice.
    if (scope->flags & scope_f_body_complete)
        internal_error("end_of_function_scope_processing: scope already finished");
    a_routine* routine = scope->assoc.assoc_routine;
    if (il_lowering_enabled()) {
        if (!not_generated)
            lower_il_for_scope(scope);
        // Object lifetimes are handled after the general lowering of the scope, and only in C++,
        // where leaving a scope can run destructors.
        if (!not_generated && cplusplus())
            lower_scope_object_lifetimes(scope);
    } else if (!not_generated) {
        // A C routine is lowered by the C walk as its scope ends.
        lower_il_for_scope(scope);
    }
    if (!not_generated)
        record_local_entity_scopes(scope);
    // The constant table belongs to the function on top of the stack. If another scope is being
    // finished, that function is still in progress and its table has to survive.
    if (function_scope_depth >= 0 && scope_stack[function_scope_depth].assoc_scope == scope)
        clear_function_constant_table();
    scope->flags |= scope_f_body_complete;
    if (not_generated || routine == nullptr)
        return;
    // Lowering can add or replace entities, so the scope is walked again afterwards. The marks are
    // then redone for a routine with a region of its own, before the decision below whether the
    // routine is needed.
    rewalk_function_scope_entities(scope);
    if (routine->flags2 & rf2_has_own_region)
        redo_routine_marks(routine);
    // The routine is marked now if it is already needed, must be kept, or can't be removed.
    // Otherwise it stays unmarked, and set_needed_flags_at_end_of_file_scope can still pick it up
    // once the whole unit has been seen.
    if ((routine->flags2 & rf2_needed) || routine_must_be_kept(routine) ||
        !vyr_routine_may_be_removed(routine))
        mark_as_needed(routine, iek_routine);
}

// ---------------------------------------------------------------------------
// The end of the translation unit

void set_needed_flags_at_end_of_file_scope(a_scope* scope) {
    if (scope == nullptr)
        return;
    if (scope->kind != sck_file && scope->kind != sck_namespace && scope->kind != sck_class)
        assertion_failed(__FILE__, __LINE__,
                         "set_needed_flags_at_end_of_file_scope:", "bad scope kind");
    // Child namespaces and classes are handled before the scope's own routines and variables. The
    // class branch recurses through each class's own scope, so nested classes are reached too.
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
        if (child->kind == sck_namespace)
            set_needed_flags_at_end_of_file_scope(child);
    }
    if (cplusplus()) {
        for (a_type* type = scope->types; type != nullptr; type = type->next) {
            if (type->kind != tk_class && type->kind != tk_struct && type->kind != tk_union)
                continue;
            a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
            if (extra != nullptr && extra->assoc_scope != nullptr)
                set_needed_flags_at_end_of_file_scope(extra->assoc_scope);
        }
    }
    // Checks that set the referenced flag, such as check_routine_symbol, have to run before this
    // loop, since routine_needed_by_reference relies on it for storage kind 1.
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        if ((routine->flags2 & rf2_needed) || routine_needed_by_reference(routine))
            mark_as_needed(routine, iek_routine);
    }
    // What the scope's variables refer to is needed with them.
    for (a_variable* variable = scope->variables; variable != nullptr; variable = variable->next)
        walk_entry_for_needed(variable, iek_variable);
}
