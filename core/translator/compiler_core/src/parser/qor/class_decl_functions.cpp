// Member function declarations: the previous declaration in the class is
// found (a redeclaration, a new member of an overload set, or a new symbol),
// the routine entry is made with the class's access, linkage and special
// kind, and the class's bookkeeping of special members is kept.

#include "parser/qor/class_decl.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

constexpr int msg_function_type_from_typedef = 93;
constexpr int msg_type_in_return_type = 305;
constexpr int msg_already_declared = 403;
constexpr int msg_operator_delete_template = 507;
constexpr int msg_operator_new_template = 556;
constexpr int msg_static_and_nonstatic = 751;
constexpr int msg_conversion_never_called = 554;
constexpr int msg_qualified_static_type = 988;

// These values are compared with operator_info.operator_kind of the locator, so they have to stay
// in step with the numbering used there.
constexpr uint32_t op_new = 1;
constexpr uint32_t op_delete = 2;
constexpr uint32_t op_array_new = 3;
constexpr uint32_t op_array_delete = 4;
constexpr uint32_t op_assign = 15;

// a_symbol::variant.overloaded_function.byte_1: static and nonstatic members.
constexpr uint8_t ofb_mixed_static = 0x01;

// A default argument, parsed or still cached.
a_boolean param_has_default(const a_param_type* p) {
    // The two flags sit in different fields and both must be tested. A default argument in a class
    // body may still be cached when the constructor is recorded, and "X(int = 1)" has to count as
    // callable without arguments even then.
    return (p->flags2 & pf2_has_default_arg) || (p->flags & pf_deferred_default_arg);
}

// The type must be a routine type once typedefs are skipped. With a typedef, the supplement
// returned is the shared one of the type behind it, so writing to it affects each user of that
// typedef.
a_routine_type_supplement* routine_extra(a_type* type) {
    return skip_typerefs(type)->variant.routine.extra_info;
}

// The class or enum type defined by the specifiers, reached from the return
// type through pointers, references and pointers to members.
a_boolean return_type_holds_definition(a_type* return_type, a_type* defined) {
    // For "struct S { int x; } *f();" the loop sees the pointer, steps to S and returns TRUE. The
    // comparison is made on types without typedefs, so defined must have its typedefs skipped too.
    // The guard ends the walk after 64 levels even if the chain is malformed.
    a_type* t = return_type;
    for (int guard = 0; t != nullptr && guard < 64; ++guard) {
        a_type* s = skip_typerefs(t);
        if (s == defined)
            return TRUE;
        if (s->kind == tk_pointer)
            t = s->variant.pointer.type;
        else if (s->kind == tk_ptr_to_member)
            t = s->variant.ptr_to_member.type;
        else
            return FALSE;
    }
    return FALSE;
}

// A class that a conversion function converts to is marked (classes have
// no bases yet to pass the mark on to).
void mark_conversion_target(a_type* class_type) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement != nullptr)
        supplement->special_flags |= csb1_conversion_target;
}

// Puts the symbol in a special-member slot: the function itself, or the
// overload set once there are several.
void fill_slot(a_symbol** slot, a_symbol* symbol, a_symbol* set) {
    // The first operator= puts its own symbol in the slot. When the second one creates a set, the
    // set replaces it, so a reader of the slot reaches both. A lone symbol never displaces what is
    // already there.
    if (*slot == nullptr)
        *slot = set != nullptr ? set : symbol;
    else if (set != nullptr)
        *slot = set;
}

// This reads special_kind and the parameter list from the routine, so it must run after both are
// final. Operators are told apart by the locator, the other special members by the routine's kind.
void record_special_members(a_symbol* symbol, a_symbol* set, a_routine* routine, a_type* class_type,
                            identifier_locator* locator, a_boolean implicit) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return;
    a_type* type = skip_typerefs(routine->type);
    a_routine_type_supplement* extra = type->variant.routine.extra_info;
    if (locator->name_flags & ilnf_operator_function) {
        switch (locator->operator_info.operator_kind) {
        case op_assign:
            fill_slot(&supplement->copy_assignment, symbol, set);
            break;
        // For new and delete only the fact that the class has its own is kept. Each of the four
        // forms has its own bit, so a class with just "operator new[]" does not appear to have
        // "operator new".
        case op_new:
            supplement->aggregate_flags |= csb2_member_new;
            break;
        case op_delete:
            supplement->aggregate_flags |= csb2_member_delete;
            break;
        case op_array_new:
            supplement->aggregate_flags |= csb2_member_array_new;
            break;
        case op_array_delete:
            supplement->aggregate_flags |= csb2_member_array_delete;
            break;
        default:
            break;
        }
    } else if (routine->special_kind == sfk_conversion) {
        a_type* target = type->variant.routine.return_type;
        // "operator T&()" is judged by T, so one layer of reference is removed before the target
        // is compared with the class.
        if (target != nullptr && is_reference_type(target))
            target = type_pointed_to(skip_typerefs(target));
        a_type* unqualified = target != nullptr ? skip_typerefs(target) : nullptr;
        if (unqualified != nullptr) {
            // A conversion to void, to the class itself or to one of its bases is never chosen as
            // an implicit conversion, so it earns a warning when the user wrote it. Other class
            // targets are marked instead.
            a_boolean useless = unqualified->kind == tk_void;
            if (is_class_kind_type(unqualified)) {
                if (unqualified == class_type ||
                    find_base_class(class_type, unqualified) != nullptr)
                    useless = TRUE;
                else
                    mark_conversion_target(unqualified);
            }
            if (useless && !implicit)
                warning_at_sym(msg_conversion_never_called, &locator->position, symbol);
        }
        if (supplement->conversion_functions == nullptr)
            supplement->conversion_functions = set != nullptr ? set : symbol;
    } else if (routine->special_kind == sfk_constructor) {
        // A trivial default constructor has a slot of its own. Putting it in the general
        // constructor slot would mix it with the declared overloads.
        if (routine->flags2 & rf2_trivial_default_constructor)
            supplement->implicit_default_constructor = symbol;
        else
            fill_slot(&supplement->constructor, symbol, set);
        // An empty list leaves this TRUE. "X(int = 0, int = 1)" also keeps it TRUE, while "X(int,
        // int = 1)" turns it FALSE at the first parameter.
        a_boolean without_arguments = TRUE;
        for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next)
            without_arguments = without_arguments && param_has_default(p);
        if (without_arguments) {
            supplement->special_flags |= csb1_default_constructor;
            if (!implicit)
                supplement->special_flags |= csb1_user_default_constructor;
        }
        // Each constructor is offered to this call, which sorts out for itself whether it is a
        // copy constructor.
        record_copy_member_in_class_info(routine, class_type, implicit);
    } else if (routine->special_kind == sfk_destructor) {
        // No overload set is considered here, since a class has only one destructor.
        supplement->destructor = symbol;
    }
}

} // namespace

// The symbol of the header declared in the level (null when none).
a_symbol* symbol_in_level(symbol_header* header, int depth) {
    if (header == nullptr || depth < 0)
        return nullptr;
    // Active symbols of the same name are matched by the number of their scope, so a member of an
    // enclosing class or a function of the namespace is not taken for an earlier declaration. A
    // depth of -1 was turned away above, because it would index before the stack.
    int32_t number = scope_stack[depth].number;
    for (a_symbol* s = header->active; s != nullptr; s = s->next) {
        if (s->scope_number == number)
            return s;
    }
    return nullptr;
}

// The test is made on the fundamental symbol, so a projection that leads to a function counts as a
// function. is_function_kind in the friend code differs on this point.
a_boolean is_function_symbol(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    return f->kind == sk_member_function || f->kind == sk_routine ||
           f->kind == sk_overloaded_function || f->kind == sk_function_template;
}

// The same parameter lists and object qualification; with ignore_object,
// a member with object qualifiers also matches one without.
a_boolean member_types_match(a_type* a, a_type* b, a_boolean ignore_object) {
    a_type* ta = skip_typerefs(a);
    a_type* tb = skip_typerefs(b);
    if (ta->kind != tk_routine || tb->kind != tk_routine)
        return FALSE;
    a_routine_type_supplement* ia = ta->variant.routine.extra_info;
    a_routine_type_supplement* ib = tb->variant.routine.extra_info;
    // The exclusive or is nonzero when just one of the two has an ellipsis, so f(int) and f(int,
    // ...) do not match.
    if (((ia->flags3 ^ ib->flags3) & rtf3_has_ellipsis) != 0)
        return FALSE;
    // A null this_class marks a static member. Unless the object part is ignored, a static and a
    // nonstatic member differ here, and so do f() and f() const.
    if (!ignore_object && ((ia->this_class == nullptr) != (ib->this_class == nullptr) ||
                           !qualifier_sets_equal(ia->this_qualifiers, ib->this_qualifiers)))
        return FALSE;
    a_param_type* pa = ia->param_type_list;
    a_param_type* pb = ib->param_type_list;
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
        if (!f_identical_types(pa->type, pb->type, 0))
            return FALSE;
    }
    // Both lists must end together. For f(int) and f(int, int) the loop stops after one equal pair
    // with pb still set, and the result is FALSE. Return types are not compared at all, so a
    // changed return type alone does not make a different member.
    return pa == nullptr && pb == nullptr;
}

namespace {

a_symbol* find_member_of_type(a_symbol* symbol, a_type* routine_type, int passes) {
    a_symbol* set = fundamental_symbol(symbol);
    // A single function is kept as the symbol that was passed in, not as its fundamental symbol.
    // Otherwise the test for a using-declaration below would no longer see the projection.
    a_symbol* first =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : symbol;
    // The first pass wants an exact match and the second ignores the object part. Finishing the
    // exact pass over the whole set first means that a looser match early in the set cannot win
    // over an exact one further on.
    for (int pass = 0; pass < passes; ++pass) {
        for (a_symbol* m = first; m != nullptr;
             m = set->kind == sk_overloaded_function ? m->next : nullptr) {
            // A base member a using-declaration brought in is no
            // declaration of the class's own.
            if (m->kind == sk_projection && (m->variant.projection.flags & pjf_using))
                continue;
            a_symbol* f = fundamental_symbol(m);
            // Function templates are passed over here. declare_member_function_template compares
            // them in its own loop, with their parameter lists.
            if ((f->kind != sk_member_function && f->kind != sk_routine) ||
                f->variant.routine.ptr == nullptr)
                continue;
            if (member_types_match(f->variant.routine.ptr->type, routine_type, pass == 1))
                return f;
        }
    }
    return nullptr;
}

} // namespace

// The result is written into the routine type in place. Both callers therefore run
// make_member_function_type first, which has replaced a type named by a typedef with a private
// copy.
void set_conversion_function_result(identifier_locator* locator, a_type* routine_type) {
    // A conversion function returns the type its name converts to.
    if (!(locator->name_flags & ilnf_conversion_function) ||
        locator->operator_info.conversion_type == nullptr)
        return;
    a_type* routine = skip_typerefs(routine_type);
    a_type* result = routine->variant.routine.return_type;
    // A return type that is already usable is left alone. Only a missing, erroneous or unknown one
    // is filled from the name, so "operator int()" ends up returning int.
    if (result == nullptr || is_error_type(result) || skip_typerefs(result)->kind == tk_unknown)
        routine->variant.routine.return_type = locator->operator_info.conversion_type;
}

// Two passes are allowed here, so the match may differ in its object part. The search for a
// redeclaration in declare_member_function allows only the exact pass.
a_symbol* find_member_matching_type(a_symbol* symbol, a_type* routine_type, void*) {
    return find_member_of_type(symbol, routine_type, 2);
}

// A copy constructor takes a reference to its own class first and defaults for the rest. "X(const
// X&, int = 0)" is recorded, while "X(const X&, int)" and "X(X)" are left out without a message.
void record_copy_member_in_class_info(a_routine* routine, a_type* class_type, a_boolean implicit) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return;
    a_type* type = skip_typerefs(routine->type);
    a_param_type* param = type->variant.routine.extra_info->param_type_list;
    if (param == nullptr)
        return;
    // The loop starts at the second parameter, since a default on the first one makes no
    // difference to whether this is a copy constructor.
    for (a_param_type* p = param->next; p != nullptr; p = p->next) {
        if (!param_has_default(p))
            return;
    }
    a_type* param_type = skip_typerefs(param->type);
    if (!is_reference_type(param_type))
        return;
    a_type* referred = type_pointed_to(param_type);
    // The comparison is by address, so class_type has to be the class itself and not a typedef of
    // it.
    if (skip_typerefs(referred) != class_type)
        return;
    supplement->special_flags |= csb1_copy_constructor;
    // The qualifiers are gathered through typedefs, so a const that comes from a typedef name is
    // noticed as well.
    if (qualifiers_include_any(accumulated_type_qualifiers(referred, FALSE), tq_const))
        supplement->special_flags |= csb1_copy_constructor_const;
    // A copy constructor written by the user ends trivial copying of the class. The compiler's own
    // declaration leaves the bit as it is.
    if (!implicit)
        supplement->special_flags &= uint8_t(~csb1_trivial_copy_construction);
}

// A null defined means that there is no type definition to look for, so there is nothing to
// report. The return type is searched through its pointers, so the error is also given when the
// new type is returned only by pointer.
void check_member_function_return_type(a_type* type, a_type* defined, a_source_position* position) {
    a_type* routine = skip_typerefs(type);
    if (defined == nullptr || routine->kind != tk_routine)
        return;
    if (return_type_holds_definition(routine->variant.routine.return_type, skip_typerefs(defined)))
        error_at(msg_type_in_return_type, position);
}

// Turns the declared type into a member's type by naming the class in this_class. A static member
// without one keeps null, and that null is what the later code tests to recognize it. The returned
// type may be a new one, so callers must go on with it and not with the type they passed.
a_type* make_member_function_type(a_type* type, a_type* class_type, a_boolean is_static,
                                  a_boolean definition, a_source_position* position) {
    a_type* routine = type;
    if (type->kind == tk_typeref) {
        // "typedef void F(int);" may declare a member as "F f;" but cannot supply its definition,
        // which would have no parameter names. The error does not stop the work, and a usable type
        // is still returned.
        if (definition)
            error_at(msg_function_type_from_typedef, position);
        // The copy keeps the class written below out of the typedef's own type. Without it, a
        // second class that declares a member with F would find the first class already in
        // this_class.
        routine = make_routine_type_copy(skip_typerefs(type), TRUE);
    }
    a_routine_type_supplement* extra = routine_extra(routine);
    if (!is_static && extra->this_class == nullptr)
        extra->this_class = class_type;
    extra->byte_1 |= rtf1_class_given;
    return routine;
}

// A symbol with a routine entry is returned even after an error. Failures set ilsf_erroneous in
// the locator, and the later steps look at that flag before they touch the class's records. A null
// record means no specifiers, and a null state means that no class definition is being tracked.
a_symbol* declare_member_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type, decl_parse_state* parse_state,
                                  a_boolean definition, a_class_definition_state* state,
                                  an_attribute* attributes, a_boolean implicit) {
    (void)parse_state;
    (void)attributes;
    const a_boolean is_static = record != nullptr && record->storage_class == sc_static;
    // This covers "typedef void F() const; struct S { static F f; };", where there is no object
    // for the const to apply to. It must come before make_member_function_type, after which the
    // type is a copy and no longer a typedef.
    if (is_static && type->kind == tk_typeref &&
        !qualifiers_are_empty(routine_extra(type)->this_qualifiers)) {
        error_at(msg_qualified_static_type, &locator->position);
        locator->state_flags |= ilsf_erroneous;
    }
    type = make_member_function_type(type, class_type, is_static, definition, &locator->position);
    // The declaration's function attributes ("__interrupt", a code memory)
    // qualify the member's own function type.
    if (record != nullptr)
        apply_memory_attributes_to_entity(&type, &record->info, &locator->position,
                                          is_static ? 0 : 3);
    // Only declarations from the source need their operator parameters checked.
    if (!implicit)
        check_operator_function_params(type, class_type, locator);
    set_conversion_function_result(locator, type);
    int depth = class_level_depth(class_type);
    // The previous declaration, in the class only.
    a_symbol* candidate = nullptr;
    // After an earlier error no previous declaration is looked up. The symbol is then made further
    // down as an erroneous one and does not join a valid overload set.
    if (!(locator->state_flags & ilsf_erroneous)) {
        a_symbol* found = symbol_in_level(locator->header, depth);
        if (found != nullptr && is_function_symbol(found))
            candidate = found;
    }
    a_symbol* symbol = nullptr;
    a_symbol* set = nullptr;
    a_boolean joined = FALSE;
    if (candidate != nullptr) {
        // The compiler's own declarations (the memory-specific copy
        // assignments among them) are never redeclarations.
        a_symbol* previous = implicit ? nullptr : find_member_of_type(candidate, type, 1);
        if (previous != nullptr && previous->variant.routine.ptr != nullptr) {
            error_at_sym(msg_already_declared, &locator->position, previous);
            locator->state_flags |= ilsf_erroneous;
        } else {
            int message = 0;
            a_symbol* f = fundamental_symbol(candidate);
            // Past the exact comparison, two members may still be too close to overload, such as a
            // static and a nonstatic one with the same parameters. The message number is filled in
            // by this call and is used only when the answer is FALSE.
            a_boolean distinct = implicit || overload_distinguishable(f, type, nullptr, &message);
            if (distinct) {
                a_boolean constructor = (routine_extra(type)->flags3 & rtf3_constructor) != 0;
                // set stays null unless an overload set is involved. The later steps use it to
                // decide whether a set also needs its class and its static flag brought up to
                // date.
                symbol = declare_overload_of_symbol(sk_member_function, locator, constructor,
                                                    candidate, &set);
                joined = set != nullptr;
            } else {
                // The distinguishability messages name no symbol.
                error_at(message, &locator->position);
                locator->state_flags |= ilsf_erroneous;
            }
        }
    }
    // This is reached by the first function of its name and by each rejected declaration. A
    // rejected symbol is taken out of the symbol table again, so later lookups find the earlier
    // declaration and not the bad one.
    if (symbol == nullptr) {
        a_boolean erroneous = (locator->state_flags & ilsf_erroneous) != 0;
        symbol = declare_symbol_from_locator(sk_member_function, locator, depth, erroneous);
        if (erroneous)
            unlink_symbol_from_symbol_table(symbol);
    }
    // A virtual function must be reachable through a default function
    // pointer (its table entry).
    if (record != nullptr && (record->spec_result & dsf_virtual) && !is_static &&
        !(locator->state_flags & ilsf_erroneous)) {
        int code = 0;
        // The declared type, with any memory attribute, is compared through pointers with the same
        // type without them. If the two have no composite pointer type, an ordinary function
        // pointer cannot hold this function and it is marked erroneous, which keeps it away from
        // process_virtual_function.
        if (vyr_composite_pointer_type(make_pointer_type(type),
                                       make_pointer_type(skip_typerefs(type)), FALSE,
                                       &code) == nullptr) {
            error_at(pa_message(76), &locator->position);
            locator->state_flags |= ilsf_erroneous;
        }
    }
    vyr_make_class_member(symbol, nullptr, class_type);
    if (set != nullptr)
        vyr_make_class_member(set, nullptr, class_type);
    // The flag is not set for static members or for an implicit operator function while the
    // class's copy assignment is still trivial. The triviality bit has to be read here, because a
    // virtual function clears it near the end.
    if (state != nullptr && !is_static &&
        !(implicit && (locator->name_flags & ilnf_operator_function) &&
          (class_symbol_supplement(class_type) == nullptr ||
           (class_symbol_supplement(class_type)->special_flags & csb1_trivial_copy_assignment)))) {
        if (a_class_symbol_supplement* supplement = class_symbol_supplement(class_type))
            supplement->dependency_flags |= csb3_user_member_function;
    }
    // The routine entry.
    a_routine* routine = alloc_routine_entry(type, sc_unspecified, depth);
    symbol->variant.routine.ptr = routine;
    routine_extra(type)->assoc_routine = routine;
    vyr_enter_symbol_scope_info(&routine->source_corresp, symbol);
    vyr_make_class_member(nullptr, &routine->source_corresp, class_type);
    // A member takes the linkage of its class, whatever storage class was written. "static" on a
    // member says only that there is no object.
    set_entity_linkage(&routine->source_corresp, entity_linkage(&class_type->source_corresp));
    set_entity_access(symbol, &routine->source_corresp, state != nullptr ? state->access : 0);
    routine->source_corresp.position = locator->position;
    // A body in the class makes the function inline even without the keyword, and the compiler's
    // own declarations are inline too.
    if (definition || (record != nullptr && (record->spec_result & dsf_inline)) || implicit)
        routine->flags1 |= rf1_inline;
    // The kind must be set before record_special_members, which reads it. The name decides first,
    // and only then the constructor and destructor flags of the type. An ordinary member gets no
    // special kind.
    if (locator->name_flags & ilnf_operator_function) {
        set_routine_special_kind(routine, sfk_operator);
        routine->special_kind_data = uint8_t(locator->operator_info.operator_kind);
    } else if (locator->name_flags & ilnf_conversion_function) {
        set_routine_special_kind(routine, sfk_conversion);
    } else if (routine_extra(type)->flags3 & rtf3_constructor) {
        set_routine_special_kind(routine, sfk_constructor);
    } else if (routine_extra(type)->flags3 & rtf3_destructor) {
        set_routine_special_kind(routine, sfk_destructor);
    }
    // An implicit member has no place in the source, so no declaration is recorded for it and no
    // attributes are applied. It only gets its mark.
    if (implicit) {
        routine->flags1 |= rf1_implicitly_declared;
    } else {
        record_symbol_declaration(definition ? (rk_declaration | rk_definition) : rk_declaration,
                                  symbol, locator->position, FALSE);
        if (record != nullptr)
            apply_vendor_attribute_set(routine, &record->info, &locator->position, FALSE,
                                       definition, (record->spec_result & dsf_inline) != 0);
    }
    vyr_check_declaration_for_target(routine);
    // The new routine has to be attached to its symbol before this point, because
    // set_mixed_static_nonstatic_flag reads the routine's type. A symbol without a routine would
    // count as nonstatic.
    if (joined) {
        remove_hidden_using_declarations(symbol, &locator->position);
        set_mixed_static_nonstatic_flag(set);
    }
    // An erroneous member must not enter the special-member slots. A rejected second constructor,
    // for example, would otherwise change what the class claims to have.
    if (!(locator->state_flags & ilsf_erroneous))
        record_special_members(symbol, set, routine, class_type, locator, implicit);
    // Virtual: declared so, or overriding a base's virtual function. Copying
    // a class with a table is no longer trivial.
    if (!(locator->state_flags & ilsf_erroneous) &&
        process_virtual_function(record != nullptr && (record->spec_result & dsf_virtual), symbol,
                                 class_type, state, &locator->position)) {
        if (state != nullptr) {
            state->flags_a |= cdsa_not_aggregate | cdsa_nontrivial_construction;
            state->flags_b |= cdsb_construction_needs_work;
        }
        if (a_class_symbol_supplement* supplement = class_symbol_supplement(class_type))
            supplement->special_flags &=
                uint8_t(~(csb1_trivial_copy_assignment | csb1_trivial_copy_construction));
    }
    // The record gets the symbol after an error too, so whoever holds the record can continue with
    // the declaration.
    if (record != nullptr)
        record->symbol = symbol;
    return symbol;
}

// Unlike declare_member_function, this returns null on an error and leaves no symbol behind, so
// the caller has to be ready for that. On success the symbol is a function template whose
// prototype routine carries the member's type, access and special kind.
a_symbol* declare_member_function_template(identifier_locator* locator, a_type* class_type,
                                           a_type* type, template_param_list* list,
                                           a_boolean is_static, a_boolean definition,
                                           uint8_t access) {
    // Templates of the allocation and deallocation operators are turned away before anything is
    // declared or any type is changed.
    if (locator->name_flags & ilnf_operator_function) {
        uint32_t kind = locator->operator_info.operator_kind;
        if (kind == op_new || kind == op_array_new) {
            error_at(msg_operator_new_template, &locator->position);
            return nullptr;
        }
        if (kind == op_delete || kind == op_array_delete) {
            error_at(msg_operator_delete_template, &locator->position);
            return nullptr;
        }
    }
    type = make_member_function_type(type, class_type, is_static, definition, &locator->position);
    check_operator_function_params(type, class_type, locator);
    set_conversion_function_result(locator, type);
    int depth = class_level_depth(class_type);
    a_symbol* candidate = symbol_in_level(locator->header, depth);
    // A name already used in the class for something other than a function cannot be shared with a
    // template, so the clash is reported against the earlier symbol.
    if (candidate != nullptr && !is_function_symbol(candidate)) {
        error_at_sym(msg_already_declared, &locator->position, candidate);
        return nullptr;
    }
    // A template of the same parameters and parameter types declared
    // before in the class.
    if (candidate != nullptr) {
        a_symbol* f = fundamental_symbol(candidate);
        a_boolean is_set = f->kind == sk_overloaded_function;
        // A single function is visited once and a set is followed through next. Ordinary
        // functions, and templates with a different parameter list, are skipped, so
        // "template<class T> void f(T)" may stand beside "void f(int)".
        for (a_symbol* m = is_set ? f->variant.overloaded_function.first : f; m != nullptr;
             m = is_set ? m->next : nullptr) {
            a_symbol* t = fundamental_symbol(m);
            if (t->kind != sk_function_template || t->variant.template_info == nullptr ||
                t->variant.template_info->prototype_routine == nullptr ||
                !template_param_lists_equivalent(t->variant.template_info->param_list, list, FALSE,
                                                 nullptr))
                continue;
            a_type* other = t->variant.template_info->prototype_routine->type;
            // The object part is ignored on purpose here, so that a static and a nonstatic
            // template with equal parameters still match and reach the test below.
            if (!member_types_match(other, type, TRUE))
                continue;
            // The left side is TRUE when the earlier template is static. An earlier static one and
            // a new nonstatic one give TRUE != FALSE, and the message about mixing the two is
            // chosen. If both are of the same sort, it is a plain repeated declaration.
            if ((routine_extra(other)->this_class == nullptr) != is_static)
                error_at(msg_static_and_nonstatic, &locator->position);
            else
                error_at_sym(msg_already_declared, &locator->position, t);
            return nullptr;
        }
    }
    a_boolean constructor = (routine_extra(type)->flags3 & rtf3_constructor) != 0;
    a_symbol* set = nullptr;
    // With no candidate, set stays null and the template stands alone under its name. Otherwise it
    // joins the functions already there, and set names the group.
    a_symbol* symbol =
        candidate != nullptr
            ? declare_overload_of_symbol(sk_function_template, locator, constructor, candidate,
                                         &set)
            : declare_symbol_from_locator(sk_function_template, locator, depth, FALSE);
    vyr_make_class_member(symbol, nullptr, class_type);
    if (set != nullptr)
        vyr_make_class_member(set, nullptr, class_type);
    // The template's own routine: entered in no scope.
    a_routine* routine = alloc_routine_entry(type, sc_unspecified, -1);
    vyr_enter_symbol_scope_info(&routine->source_corresp, symbol);
    vyr_make_class_member(nullptr, &routine->source_corresp, class_type);
    set_entity_linkage(&routine->source_corresp, entity_linkage(&class_type->source_corresp));
    set_entity_access(symbol, &routine->source_corresp, access);
    routine->source_corresp.position = locator->position;
    if (definition)
        routine->flags1 |= rf1_inline;
    if (locator->name_flags & ilnf_operator_function) {
        set_routine_special_kind(routine, sfk_operator);
        routine->special_kind_data = uint8_t(locator->operator_info.operator_kind);
    } else if (locator->name_flags & ilnf_conversion_function) {
        set_routine_special_kind(routine, sfk_conversion);
    } else if (constructor) {
        set_routine_special_kind(routine, sfk_constructor);
        // The constructor slot names the template unless it already holds
        // a set of constructors.
        if (a_class_symbol_supplement* supplement = class_symbol_supplement(class_type)) {
            if (set != nullptr)
                supplement->constructor = set;
            else if (supplement->constructor == nullptr ||
                     supplement->constructor->kind != sk_overloaded_function)
                supplement->constructor = symbol;
        }
    }
    record_symbol_declaration(definition ? (rk_declaration | rk_definition) : rk_declaration,
                              symbol, locator->position, FALSE);
    // Later declarations of the same name skip a template that has no prototype routine, so this
    // link is what lets the loop above recognize a repeated declaration.
    symbol->variant.template_info->prototype_routine = routine;
    return symbol;
}

// Call this after a function has joined the set. The argument must be the set itself, and any
// other kind of symbol ends in an internal error.
void set_mixed_static_nonstatic_flag(a_symbol* set) {
    if (set->kind != sk_overloaded_function)
        internal_error("set_mixed_static_nonstatic_flag: sk_overloaded_function expected");
    a_symbol* newest = set->variant.overloaded_function.first;
    // A set with fewer than two functions cannot be mixed, so the bit is cleared. This is the only
    // place in this function that clears it.
    if (newest == nullptr || newest->next == nullptr) {
        set->variant.overloaded_function.byte_1 &= uint8_t(~ofb_mixed_static);
        return;
    }
    // A static function is recognized by its null this_class. A function template has no routine
    // to look at here and counts as nonstatic.
    auto is_static = [](a_symbol* s) {
        a_symbol* f = fundamental_symbol(s);
        a_routine* r = (f->kind == sk_member_function || f->kind == sk_routine)
                           ? f->variant.routine.ptr
                           : nullptr;
        return r != nullptr && routine_extra(r->type)->this_class == nullptr;
    };
    // Only the first two functions are compared, so the bit relies on earlier calls for the rest.
    // With two static functions it stays clear. A nonstatic one added in front sets it, and it
    // stays set when another nonstatic one follows, because an equal pair does not clear it.
    if (is_static(newest) != is_static(newest->next))
        set->variant.overloaded_function.byte_1 |= ofb_mixed_static;
}
