// Class completion at the closing brace: flexible array members, the
// implicitly declared special members, layout, the end-of-class checks, and
// the cached allocation and deallocation functions of a class.

#include "parser/qor/class_decl.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// These codes select an operator by kind: opname_assign goes to make_operator_name_locator, and
// the other four go to the allocation and deallocation lookups.
constexpr int opname_assign = 15;
constexpr int opname_new = 1;
constexpr int opname_delete = 2;
constexpr int opname_new_array = 3;
constexpr int opname_delete_array = 4;

// Kinds of the implicit member declaration record.
constexpr uint8_t imk_copy_assignment = 0x00;
// The constructor and destructor values are tested as bits, and the trivial value is only ever
// added to the constructor one. Copy assignment is zero, so it is recognised by both of those bits
// being clear.
constexpr uint8_t imk_constructor = 0x02;
constexpr uint8_t imk_trivial_initialisation = 0x04;
constexpr uint8_t imk_destructor = 0x08;

// The routines of a symbol that is a routine or an overload set.
template <typename F> void for_each_routine(a_symbol* symbol, F f) {
    // A null symbol visits nothing, so callers may pass a class's unset member pointer.
    if (symbol == nullptr)
        return;
    // The callback returns FALSE to stop the walk. A symbol that is not an overload set is handed
    // over whatever its kind, so the callback itself must check that it got a routine.
    a_symbol* s = fundamental_symbol(symbol);
    if (s->kind == sk_overloaded_function) {
        for (a_symbol* m = s->variant.overloaded_function.first; m != nullptr; m = m->next)
            if (!f(fundamental_symbol(m)))
                return;
    } else {
        f(s);
    }
}

a_class_symbol_supplement* supplement_of(a_type* type) {
    return class_symbol_supplement(type);
}

// The class under array levels (null when none).
a_type* class_under_arrays(a_type* type) {
    // Typerefs are skipped again at each array level because a typedef can name an array: with
    // "typedef S A[2]", a member "A m[3]" yields S.
    a_type* t = skip_typerefs(type);
    while (t->kind == tk_array)
        t = skip_typerefs(t->variant.array.element_type);
    return is_class_kind_type(t) ? t : nullptr;
}

// Runs the test on the classes of the direct and virtual bases and of the
// nonstatic data members; FALSE as soon as one fails.
template <typename F> a_boolean all_bases_and_members(a_type* class_type, F test) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        // An indirect nonvirtual base is passed over, since it is a base of one of the direct
        // bases and the test on that class answers for it.
        if (!(b->flags & (bcf_direct | bcf_virtual)))
            continue;
        if (!test(skip_typerefs(b->type)))
            return FALSE;
    }
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        // Members that hold no class, even under arrays, put no condition on the result.
        a_type* member = class_under_arrays(f->type);
        if (member != nullptr && !test(member))
            return FALSE;
    }
    return TRUE;
}

// A POD: an aggregate without reference members, user-declared copy
// assignment or destructor, whose members of class type are PODs.
void mark_pod_class(a_type* class_type, a_class_symbol_supplement* supplement) {
    // This must run after declare_implicit_special_members, which clears the trivial copy
    // assignment bit for a user-written operator= and declares the implicit destructor examined
    // below.
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr || !(supplement->aggregate_flags & csb2_aggregate) ||
        !(supplement->special_flags & csb1_trivial_copy_assignment) ||
        (supplement->special_flags & csb1_reference_member))
        return;
    a_symbol* destructor = supplement->destructor;
    if (destructor != nullptr) {
        // Only a destructor marked as implicitly declared leaves the class eligible. A symbol of
        // another kind, or one without a routine, rules it out.
        a_symbol* d = fundamental_symbol(destructor);
        if (d->kind != sk_member_function || d->variant.routine.ptr == nullptr ||
            !(d->variant.routine.ptr->flags1 & rf1_implicitly_declared))
            return;
    }
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        a_type* member = class_under_arrays(f->type);
        if (member != nullptr && !class_is_pod(member))
            return;
    }
    // The flag is set here and read back by class_is_pod when an enclosing class completes, so a
    // member's class has to be completed before the class that contains it.
    extra->flags |= ctf_pod;
}

// The class size estimated from its nonstatic data members.
uint64_t estimated_class_size(a_type* class_type) {
    // The estimate serves the size limit in declare_implicit_member, which runs before
    // layout_class_type has given the class its real size. Bases are not counted.
    uint64_t chars = 0;
    uint64_t bits = 0;
    uint64_t char_bit = uint64_t(targ_char_bit);
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        // Pending bits are turned into whole chars when the next field is reached. With 8-bit
        // chars, 20 pending bits add 2 chars and leave 4 bits pending.
        while (bits > char_bit) {
            ++chars;
            bits -= char_bit;
        }
        if (f->flags & ff_bit_field) {
            bits += field_bit_size(f);
            continue;
        }
        a_type* type = skip_typerefs(f->type);
        // Padding comes before the member: a char followed by an int of size and alignment 4 goes
        // from 1 to 4, then to 8.
        uint64_t alignment = type_alignment(f->type);
        if (alignment > 1 && chars % alignment != 0)
            chars += alignment - chars % alignment;
        chars += type->size;
    }
    return chars;
}

// The header of the class's constructor name.
symbol_header* constructor_header(a_type* class_type, a_source_position position) {
    // The class must have a symbol, as its header is read without a test; declare_implicit_member
    // has checked this before it calls.
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    identifier_locator locator = null_locator;
    locator.header = class_symbol->header;
    locator.symbol = class_symbol;
    locator.position = position;
    return change_class_locator_into_constructor_locator(&locator, position);
}

// The reference to the class, const-qualified when asked, with the memory
// attribute of the qualifier set.
a_type* class_reference(a_type* class_type, a_boolean is_const, a_type_qualifier_set memory) {
    a_type_qualifier_set q = memory;
    if (is_const)
        q = add_type_qualifiers(q, tq_const);
    // With no qualifiers left to apply, the reference is made to the class type itself and no
    // qualified type is built.
    a_type* target = qualifiers_are_empty(q) ? class_type : f_make_qualified_type(class_type, q);
    return make_reference_type(target);
}

} // namespace

// ===========================================================================
// Implicit members
// ===========================================================================

a_boolean class_is_pod(a_type* type) {
    // Array levels are not removed here, so mark_pod_class strips them before asking. Outside C++,
    // and for types that are not classes, the answer is TRUE.
    a_type* sk = skip_typerefs(type);
    if (!is_class_kind_type(sk) || !is_cplusplus())
        return TRUE;
    a_class_type_supplement* extra = sk->variant.class_struct_union.extra_info;
    // A C++ class with a supplement counts as a POD only once mark_pod_class has flagged it, so
    // the answer is FALSE until its completion.
    return extra == nullptr || (extra->flags & ctf_pod) != 0;
}

a_symbol* declare_implicit_member(a_type* class_type, uint8_t kind, a_type* parameter_type,
                                  a_class_definition_state* state,
                                  a_type_qualifier_set object_memory) {
    // Returns null when the member is not declared, which happens for a class without supplement
    // or symbol, an unnamed class followed by ";", or a class estimated to be too large. Callers
    // that store the result must allow for null.
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    if (supplement == nullptr || class_symbol == nullptr)
        return nullptr;
    // An unnamed class whose body ";" ends can only be an anonymous member,
    // whose members go to the enclosing class: it gets none of its own.
    if (symbol_has_no_name(class_symbol) && curr_token == tok_semicolon)
        return nullptr;
    if (estimated_class_size(class_type) > vyr_max_object_size(class_type))
        return nullptr;
    a_source_position position = class_type->source_corresp.position;
    // The routine type.
    a_type* routine_type = alloc_type(tk_routine);
    a_routine_type_supplement* info = routine_type->variant.routine.extra_info;
    // Constructors and destructors return void and carry a flag for their sort. The remaining
    // kind, copy assignment, returns a reference to the class in the memory where the assigned
    // object lies.
    if (kind & (imk_constructor | imk_destructor)) {
        routine_type->variant.routine.return_type = get_void_type();
        info->flags3 |= (kind & imk_constructor) ? rtf3_constructor : rtf3_destructor;
    } else {
        routine_type->variant.routine.return_type = class_reference(
            class_type, FALSE,
            object_memory != 0 ? object_memory : class_memory_qualifiers(class_type));
    }
    info->flags3 |= rtf3_prototyped;
    // The default constructor and the destructor come with a null parameter type and keep an empty
    // parameter list.
    if (parameter_type != nullptr) {
        a_param_type* param = alloc_param_type(parameter_type);
        if (type_contains_template_param(class_type))
            param->flags |= pf_deducible;
        info->param_type_list = param;
    }
    info->this_class = class_type;
    // The object of a memory-specific copy assignment lies in its memory.
    info->this_qualifiers =
        object_memory != 0 ? object_memory : class_memory_qualifiers(class_type);
    // The parameters, the class and the qualifiers of the object are filled in before
    // set_type_size is applied to the finished routine type.
    info->byte_1 |= rtf1_class_given;
    set_type_size(routine_type);
    // The name.
    identifier_locator locator = null_locator;
    locator.position = position;
    if (kind & imk_constructor) {
        locator.header = constructor_header(class_type, position);
    } else if (kind & imk_destructor) {
        locator.header = class_symbol->header;
        make_destructor_name_locator(&locator);
    } else {
        make_operator_name_locator(opname_assign, no_memory_attribute, &locator, position);
    }
    // The depth is noted before the declaration, so that the member list is afterwards read from
    // the level that was current on entry.
    int depth = curr_scope_depth;
    // Declared like a written member, public.
    uint8_t saved_access = state->access;
    // The access in force is put back after the call, so an implicit member does not change the
    // access of what the state is used for next.
    state->access = 0;
    a_symbol* symbol = declare_member_function(nullptr, &locator, class_type, routine_type, nullptr,
                                               FALSE, state, nullptr, TRUE);
    state->access = saved_access;
    if (symbol == nullptr)
        internal_error("declare_implicit_member: no symbol declared");
    a_routine* routine = symbol->variant.routine.ptr;
    // The mark distinguishes a constructor with no work to do;
    // class_needs_nontrivial_special_member reads it later.
    if ((kind & imk_constructor) && (kind & imk_trivial_initialisation))
        routine->flags2 |= rf2_trivial_default_constructor;
    // The supplement keeps its own pointer to the head of the scope's symbol list, so it is
    // refreshed after each declaration that may have changed that list.
    supplement->member_list = list_tails_of_level(&scope_stack[depth])->symbols;
    return symbol;
}

a_boolean special_copy_or_assign_kind(a_symbol* routine_symbol, a_boolean* is_reference,
                                      a_type_qualifier_set* qualifiers, a_boolean* base_mark) {
    *base_mark = FALSE;
    *is_reference = FALSE;
    *qualifiers = empty_type_qualifier_set;
    // The symbol must be a member function with at least one parameter, or an assertion fails.
    // Only the first parameter is examined. For "const C&" the result is TRUE with is_reference
    // set and const among the qualifiers; for "int" it is FALSE.
    a_symbol* s = fundamental_symbol(routine_symbol);
    if (s->kind != sk_member_function || s->variant.routine.ptr == nullptr)
        assertion_failed(__FILE__, __LINE__, "special_copy_or_assign_kind:", "not a member");
    a_routine* routine = s->variant.routine.ptr;
    a_type* type = skip_typerefs(routine->type);
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    a_param_type* param = info->param_type_list;
    if (param == nullptr)
        assertion_failed(__FILE__, __LINE__, "special_copy_or_assign_kind:", "no parameter");
    a_type* param_type = skip_typedefs(param->type);
    a_type* skipped = skip_typerefs(param_type);
    // The reference flag is set before the class is compared, so it can be TRUE when the function
    // returns FALSE, as for "const D&" in class C. Callers should read it only after a TRUE
    // result.
    if (skipped->kind == tk_pointer && skipped->variant.pointer.is_reference) {
        *is_reference = TRUE;
        param_type = skipped->variant.pointer.type;
    }
    // Both sides go through skip_typerefs, so the comparison by pointer is not disturbed by
    // typedefs or qualifiers around the class.
    a_type* class_type = skip_typerefs(param_type);
    if (class_type != skip_typerefs(info->this_class))
        return FALSE;
    *qualifiers = accumulated_type_qualifiers(param_type, TRUE);
    return TRUE;
}

a_boolean user_copy_assignment_takes_const(a_symbol* symbol, a_boolean* takes_const) {
    // The result tells whether some operator= takes the class itself, and takes_const whether one
    // of them accepts a const object. With only "operator=(C&)" the answers are TRUE and FALSE;
    // adding "operator=(const C&)" makes both TRUE, in either order.
    a_boolean found = FALSE;
    *takes_const = TRUE;
    a_boolean decided = FALSE;
    for_each_routine(symbol, [&](a_symbol* s) -> a_boolean {
        if (s->kind != sk_member_function || s->variant.routine.ptr == nullptr)
            return TRUE;
        a_type* type = skip_typerefs(s->variant.routine.ptr->type);
        // A routine without parameters is skipped here because special_copy_or_assign_kind asserts
        // that there is one.
        if (type->variant.routine.extra_info->param_type_list == nullptr)
            return TRUE;
        a_boolean is_reference = FALSE;
        a_type_qualifier_set q = empty_type_qualifier_set;
        a_boolean base_mark = FALSE;
        if (!special_copy_or_assign_kind(s, &is_reference, &q, &base_mark))
            return TRUE;
        // The first match replaces the initial TRUE with FALSE; from then on only an overload that
        // accepts const can raise it again.
        if (!found)
            *takes_const = FALSE;
        found = TRUE;
        // A parameter taken by value copies its argument, so it counts as accepting const. One
        // such overload settles the question, and FALSE ends the walk.
        if (!is_reference || qualifiers_include_any(q, tq_const)) {
            *takes_const = TRUE;
            decided = TRUE;
            return FALSE;
        }
        return TRUE;
    });
    (void)decided;
    return found;
}

void declare_implicit_special_members(a_type* class_type, a_class_definition_state* state) {
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    if (supplement == nullptr)
        return;
    a_boolean takes_const = TRUE;
    a_boolean user_copy_assignment = FALSE;
    // An operator= that takes some other type, such as int, does not count, so the implicit copy
    // assignment is still declared beside it.
    if (supplement->copy_assignment != nullptr &&
        user_copy_assignment_takes_const(supplement->copy_assignment, &takes_const)) {
        user_copy_assignment = TRUE;
        supplement->special_flags &= uint8_t(~csb1_trivial_copy_assignment);
        // The flag makes the class eligible for an implicit default constructor just below, and
        // keeps complete_class_definition from marking its default construction as trivial.
        state->flags_a |= cdsa_nontrivial_construction;
    }
    a_boolean construction = supplement->constructor != nullptr;
    // A class that already has a constructor gets no default one. Without the flag none is
    // declared either, and such a class then gets no implicit copy constructor.
    if (supplement->constructor == nullptr && (state->flags_a & cdsa_nontrivial_construction)) {
        uint8_t kind = imk_constructor;
        if (!(state->flags_b & cdsb_construction_needs_work))
            kind |= imk_trivial_initialisation;
        // The pointer may stay null if declare_implicit_member declines, so readers test it first.
        supplement->implicit_default_constructor =
            declare_implicit_member(class_type, kind, nullptr, state);
        if (!(kind & imk_trivial_initialisation))
            class_type->byte_1 |= ctb_zero_before_constructor;
        construction = TRUE;
    }
    // A copy constructor is added only to a class with some constructor, its own or the one just
    // requested, and only if the copy constructor bit is still clear.
    if (construction && !(supplement->special_flags & csb1_copy_constructor)) {
        // The parameter is "const C&" unless a base or member class has a copy constructor without
        // the const bit; one such class turns it into "C&". Classes with no recorded copy
        // constructor raise no objection.
        a_boolean copy_const = all_bases_and_members(class_type, [](a_type* c) -> a_boolean {
            a_class_symbol_supplement* s = class_symbol_supplement(c);
            return s == nullptr || !(s->special_flags & csb1_copy_constructor) ||
                   (s->special_flags & csb1_copy_constructor_const);
        });
        declare_implicit_member(class_type, imk_constructor,
                                class_reference(class_type, copy_const, empty_type_qualifier_set),
                                state);
        // Recording both bits lets the same test work for classes that later use this one as a
        // base or member.
        supplement->special_flags |= csb1_copy_constructor;
        if (copy_const)
            supplement->special_flags |= csb1_copy_constructor_const;
    }
    if ((state->flags_b & cdsb_destructor_due) && supplement->destructor == nullptr)
        declare_implicit_member(class_type, imk_destructor, nullptr, state);
    if (!user_copy_assignment) {
        // The same rule applies to assignment: a single base or member whose copy assignments all
        // take a non-const reference makes the implicit parameter non-const.
        a_boolean assign_const = all_bases_and_members(class_type, [](a_type* c) -> a_boolean {
            a_class_symbol_supplement* s = class_symbol_supplement(c);
            if (s == nullptr || s->copy_assignment == nullptr)
                return TRUE;
            a_boolean member_const = TRUE;
            return !user_copy_assignment_takes_const(s->copy_assignment, &member_const) ||
                   member_const;
        });
        // The parameter is built as a declared "const C&" or "C&" is, so that
        // "&C::operator=" matches a pointer to member written with either.
        a_type_qualifier_set memory = class_memory_qualifiers(class_type);
        a_type_qualifier_set parameter_qualifiers = memory;
        if (assign_const)
            parameter_qualifiers = add_type_qualifiers(parameter_qualifiers, tq_const);
        a_type* parameter_class = qualifiers_are_empty(parameter_qualifiers)
                                      ? class_type
                                      : make_qualified_type(class_type, parameter_qualifiers);
        declare_implicit_member(class_type, imk_copy_assignment,
                                make_reference_type(parameter_class), state);
        // Copy assignments between the data memories pointers can address,
        // every ordered pair but the one of the memory the parameter above
        // carries.
        std::vector<int> memories;
        // The memories are enumerated by index until 255 marks the end of the list.
        for (int i = 0;; ++i) {
            int m = vyr_pointer_data_memory_attribute(i);
            if (m == 255)
                break;
            memories.push_back(m);
        }
        // If nothing was enumerated, the default pointer memory stands alone, so the loops below
        // still have one memory to consider.
        if (memories.empty())
            memories.push_back(vyr_default_pointer_memory_attribute());
        // A class that names no memory lies in the default one: its pair is
        // the copy assignment above.
        int own = qualifiers_include_any(memory, tq_memory_attribute)
                      ? int((memory >> 8) & 0xFF)
                      : vyr_default_pointer_memory_attribute();
        // The memory number sits in bits 8 to 15 of the qualifier set, beside the bit that says a
        // memory is given; number 3 contributes 0x300. The value of own is extracted from the same
        // bits.
        auto in_memory = [](int m) {
            return add_type_qualifiers(empty_type_qualifier_set, tq_memory_attribute) |
                   (a_type_qualifier_set(m) << 8);
        };
        auto pointer_possible = [&](int m) {
            return f_make_pointer_type(vyr_type_in_memory(class_type, m), TRUE, 0) != nullptr;
        };
        // The outer memory is that of the assigned object, the inner one that of the source. With
        // memories 0 and 1 and own equal to 0, the pairs considered are (0,1), (1,0) and (1,1).
        for (int m1 : memories) {
            for (int m2 : memories) {
                if (m1 == own && m2 == own)
                    continue;
                // A class with trivial copy assignment skips the pointer test. Otherwise both
                // memories must allow a pointer to the class, or the pair is left out.
                if (!(supplement->special_flags & csb1_trivial_copy_assignment) &&
                    !(pointer_possible(m1) && pointer_possible(m2)))
                    continue;
                declare_implicit_member(class_type, imk_copy_assignment,
                                        class_reference(class_type, assign_const, in_memory(m2)),
                                        state, in_memory(m1));
            }
        }
    }
}

void report_uninitialized_members(a_symbol* class_symbol) {
    a_type* class_type = class_symbol->variant.class_struct_union.type;
    // Unions are exempt from the report.
    if (class_type->kind == tk_union)
        return;
    a_boolean started = FALSE;
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        a_symbol* symbol = f->source_corresp.symbol;
        // Unnamed members are passed over, as the report refers to each member by its symbol.
        if (symbol == nullptr || symbol_has_no_name(symbol) || f->source_corresp.name == nullptr)
            continue;
        a_type* skipped = skip_typerefs(f->type);
        int line = 0;
        if (is_reference_type(skipped)) {
            line = 420;
        } else if (qualifiers_include_any(accumulated_type_qualifiers(f->type, FALSE), tq_const)) {
            // A const member whose class has a constructor is not reported, since that constructor
            // can initialise it. This also covers const arrays of such a class.
            a_type* member_class = class_under_arrays(f->type);
            a_class_symbol_supplement* s =
                member_class != nullptr ? class_symbol_supplement(member_class) : nullptr;
            if (s == nullptr || s->constructor == nullptr)
                line = 419;
        }
        if (line == 0)
            continue;
        // The warning on the class is issued with the first offending member, and each member then
        // adds a line to it. A class with no such member produces no output, and finish_diag_info
        // is called only for a report that was started.
        if (!started) {
            a_source_position position = class_symbol->position;
            plain_warning_at_sym(368, &position, class_symbol);
            started = TRUE;
        }
        diag_info_sym(line, symbol);
    }
    if (started)
        finish_diag_info();
}

void check_operator_new_delete_pairs(a_symbol* class_symbol) {
    // The caller must pass a symbol whose supplement exists, as both are used without a test.
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    a_type* class_type = class_symbol->variant.class_struct_union.type;
    auto check = [&](uint8_t new_bit, uint8_t delete_bit, int new_kind, int delete_kind,
                     const char* fill) {
        // The lookups are made only if the class has at least one of the two flags. Finding just
        // the new function gives remark 399, finding just the delete function gives 400, and the
        // fill text tells the array forms from the plain ones.
        if (!(supplement->aggregate_flags & (new_bit | delete_bit)))
            return;
        int memory = vyr_default_pointer_memory_attribute();
        a_symbol* new_function = lookup_member_allocation_function(new_kind, class_type, memory);
        a_symbol* delete_function = lookup_member_operator_function(delete_kind, class_type);
        if (new_function != nullptr && delete_function == nullptr)
            remark_at_str_sym(399, &class_symbol->position, fill, class_symbol);
        else if (new_function == nullptr && delete_function != nullptr)
            remark_at_str_sym(400, &class_symbol->position, fill, class_symbol);
    };
    check(csb2_member_new, csb2_member_delete, opname_new, opname_delete, "");
    check(csb2_member_array_new, csb2_member_array_delete, opname_new_array, opname_delete_array,
          "[]");
}

void check_class_allocation_function(a_type* class_type) {
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    // A function already cached is kept, so repeated calls do no further lookup.
    if (supplement == nullptr || supplement->allocation_function != nullptr)
        return;
    int memory = vyr_memory_for_new_expression(class_type);
    a_symbol* found = lookup_member_allocation_function(opname_new, class_type, memory);
    // An ambiguous member lookup leaves the cache empty and does not fall back to the global
    // function, which is tried only when no member was found.
    if (found != nullptr && (found->lookup_flags & slf_ambiguous))
        return;
    if (found == nullptr)
        found = lookup_global_allocation_function(opname_new, memory);
    if (found == nullptr)
        return;
    a_boolean ambiguous = FALSE;
    a_symbol* selected = select_allocation_function(found, &ambiguous);
    if (selected == nullptr)
        return;
    a_type* type = skip_typerefs(selected->variant.routine.ptr->type);
    a_param_type* params = type->variant.routine.extra_info->param_type_list;
    // Only a function with exactly one parameter is cached: "operator new(size_t)" qualifies,
    // while a placement form with a second parameter leaves the pointer null.
    if (params != nullptr && params->next == nullptr)
        supplement->allocation_function = selected;
}

void check_class_operator_delete(a_type* class_type, a_routine* routine) {
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    if (supplement == nullptr || supplement->deallocation_function != nullptr)
        return;
    a_symbol* found = lookup_member_operator_function(opname_delete, class_type);
    if (found != nullptr && (found->lookup_flags & slf_ambiguous)) {
        // The routine serves this diagnostic alone and may be null. An ambiguity is reported only
        // on behalf of a virtual routine that has a symbol; in the other cases the function
        // returns silently with nothing cached.
        if (routine != nullptr && (routine->flags1 & rf1_virtual) &&
            routine->source_corresp.symbol != nullptr)
            error_at_sym2(769, &curr_token_pos, found, routine->source_corresp.symbol);
        return;
    }
    // As for allocation, a member function takes precedence and the global one is the fallback.
    if (found == nullptr)
        found = lookup_global_operator_function(opname_delete);
    if (found == nullptr)
        return;
    a_boolean ambiguous = FALSE;
    a_symbol* selected =
        select_deallocation_function(found, vyr_memory_for_new_expression(class_type), &ambiguous);
    if (selected != nullptr)
        supplement->deallocation_function = fundamental_symbol(selected);
}

a_boolean class_needs_nontrivial_special_member(a_type* type, a_boolean const_case) {
    a_type* class_type = class_under_arrays(type);
    if (class_type == nullptr)
        return FALSE;
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    if (supplement == nullptr)
        return FALSE;
    // An implicit default constructor counts only when it exists and lacks the trivial mark, so a
    // class for which none was declared is not made nontrivial by it.
    a_symbol* implicit = supplement->implicit_default_constructor;
    a_boolean nontrivial_construction =
        (supplement->special_flags & csb1_user_default_constructor) ||
        (implicit != nullptr && implicit->variant.routine.ptr != nullptr &&
         !(implicit->variant.routine.ptr->flags2 & rf2_trivial_default_constructor));
    a_boolean const_member =
        (class_type->variant.class_struct_union.class_flags2 & ctf2_has_const_member) ||
        (supplement->special_flags & csb1_reference_member);
    // Nontrivial construction answers TRUE in both cases. A const or reference member, or a
    // destructor, answers TRUE only when const_case is FALSE.
    if (nontrivial_construction)
        return TRUE;
    if (const_member)
        return !const_case;
    return supplement->destructor != nullptr && !const_case;
}

// ===========================================================================
// Completion
// ===========================================================================

void complete_class_definition(a_type* class_type, a_class_definition_state* state,
                               int type_list_depth) {
    const a_boolean cplusplus = is_cplusplus();
    auto& info = class_type->variant.class_struct_union;
    if (state->flags_b & cdsb_flexible_array_member) {
        info.class_flags3 |= ctf3_flexible_array_member;
        // The flag is recorded in any mode; the warning is confined to strict mode and needs a
        // last field to point at.
        if (strict_mode && state->last_field != nullptr)
            warning_at(70, &state->last_field->source_corresp.position);
    }
    // Template prototypes and a negative depth leave the types lists untouched.
    if (!(state->flags_a & cdsa_template_prototype) && type_list_depth >= 0) {
        int depth = type_list_depth;
        // Outside C++ a class nested in another belongs to the nearest scope that is not a class.
        // If scopes 3 and 2 are classes and 1 is not, depth 3 becomes 1; the walk stops at 0 at
        // the latest.
        if (!cplusplus)
            while (depth > 0 && scope_stack[depth].kind == ssk_class)
                --depth;
        // A type whose listing was put off until now is added; one that is already listed is moved
        // to the end, behind the types completed before it.
        if (state->list_at_completion) {
            if (depth >= 0)
                add_to_types_list(class_type, depth);
        } else if (depth <= curr_scope_depth) {
            move_to_end_of_types_list(class_type, depth, FALSE);
        }
    }
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    a_class_symbol_supplement* supplement = supplement_of(class_type);
    if (supplement != nullptr)
        supplement->member_list = list_tails_of_level(&scope_stack[curr_scope_depth])->symbols;
    // Diagnostics raised during completion point at the class by default, and the previous
    // position is restored at the end.
    a_source_position saved_position = curr_diag_pos;
    curr_diag_pos = class_type->source_corresp.position;
    if (cplusplus && supplement != nullptr) {
        state->access = 0;
        scope_stack[curr_scope_depth].member_access = 0;
        if (!(state->flags_a & cdsa_not_aggregate))
            supplement->aggregate_flags |= csb2_aggregate;
        // This is tested before the implicit members are declared, because that step can itself
        // give the class a constructor.
        if ((state->flags_a & cdsa_const_or_reference_member) && supplement->constructor == nullptr)
            report_uninitialized_members(class_symbol);
        declare_implicit_special_members(class_type, state);
        // The test has to follow the implicit declarations, which set the nontrivial flag when
        // they find a user-written copy assignment.
        if ((supplement->aggregate_flags & csb2_aggregate) &&
            !(state->flags_a & cdsa_nontrivial_construction))
            supplement->aggregate_flags |= csb2_trivial_default_construction;
        mark_pod_class(class_type, supplement);
        // Virtual functions are numbered once the implicit members, including a destructor, have
        // been declared, and before the class is laid out.
        number_virtual_functions(class_type);
        mark_primary_path_entries(class_type);
    } else if (supplement != nullptr) {
        // Outside C++ there are no special members to weigh, so each class with a supplement is an
        // aggregate with trivial default construction.
        supplement->aggregate_flags |= csb2_aggregate | csb2_trivial_default_construction;
    }
    layout_class_type(class_type);
    // The class stops being incomplete only after its layout is done; the checks that follow see a
    // complete type.
    class_type->flags &= uint8_t(~tf_incomplete);
    if (cplusplus && supplement != nullptr) {
        if (info.class_flags2 & ctf2_has_virtual_base)
            check_ambiguous_overrides(class_type);
        determine_abstract_class(class_type);
    }
    if (cplusplus && supplement != nullptr && class_symbol != nullptr)
        check_operator_new_delete_pairs(class_symbol);
    if (cplusplus && state->hidden_virtual_candidates != nullptr) {
        report_hidden_virtuals(state->hidden_virtual_candidates, class_symbol);
        // The list is dropped once reported, so the same state cannot report it twice.
        state->hidden_virtual_candidates = nullptr;
    }
    curr_diag_pos = saved_position;
}
