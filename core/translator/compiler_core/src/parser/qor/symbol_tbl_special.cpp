// Special member selection: the default constructor and the destructor a
// class object needs without an explicit call, with the diagnostics of a
// selection that fails and the recorded (access-checked) reference.

#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

constexpr int msg_no_default_constructor = 291;
constexpr int msg_ambiguous_default_constructor = 339;

// When no copy constructor or copy assignment fits, the const bit of the source qualifiers decides
// which message is reported: with tq_const set it is 332 or 371, otherwise 334 or 372.
constexpr int msg_ambiguous_copy_constructor = 290;
constexpr int msg_no_const_copy = 332;
constexpr int msg_no_copy_constructor = 334;
constexpr int msg_no_const_assignment = 371;
constexpr int msg_no_assignment = 372;
constexpr int msg_ambiguous_assignment = 373;

} // namespace

// Turns a qualifier set into a memory number. A set that names no memory yields the default one,
// so two sets can be compared by number even when one of them is unqualified.
int memory_of_qualifiers(a_type_qualifier_set q) {
    return qualifiers_include_any(q, tq_memory_attribute) ? int(memory_attribute_index(q))
                                                          : vyr_default_pointer_memory_attribute();
}

// Walks the constructors of the class and keeps the one that check_constructor_params accepts. On
// ambiguity the result is still the first match, not null, so a caller has to test *ambiguous
// before it uses the symbol. Null with *ambiguous FALSE means that the class has no information,
// no constructor, or none that fits.
a_symbol* find_default_constructor(a_type* class_type, a_boolean* ambiguous) {
    *ambiguous = FALSE;
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(class_type));
    if (info == nullptr || info->constructor == nullptr)
        return nullptr;
    a_symbol* set = fundamental_symbol(info->constructor);
    a_symbol* first =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : set;
    a_symbol* found = nullptr;
    // One loop serves both a lone constructor and an overload set. For a lone symbol the step
    // gives null after the first round, so its next link is not followed.
    for (a_symbol* m = first; m != nullptr;
         m = set->kind == sk_overloaded_function ? m->next : nullptr) {
        a_symbol* f = fundamental_symbol(m);
        if (f->kind != sk_member_function || f->variant.routine.ptr == nullptr)
            continue;
        if (!check_constructor_params(f->variant.routine.ptr, FALSE))
            continue;
        // A second match settles the question, so the search stops here. With constructors X() and
        // X(int = 0), if both pass the check, the second one sets the flag.
        if (found != nullptr) {
            *ambiguous = TRUE;
            break;
        }
        // The member as found is kept, not its fundamental symbol, so that the recorded reference
        // names the symbol through which the constructor was reached.
        found = m;
    }
    return found;
}

// Reports its own failures: a null result means that a message was already issued at position. The
// reference is recorded only after a successful selection, with object_type as the type for the
// access check.
a_routine* select_default_constructor(a_type* class_type, a_source_position* position,
                                      a_type* object_type, a_boolean use) {
    a_boolean ambiguous = FALSE;
    a_symbol* found = find_default_constructor(class_type, &ambiguous);
    // Tested before found, because an ambiguous search also returns a symbol.
    if (ambiguous) {
        error_at_type(msg_ambiguous_default_constructor, position, class_type);
        return nullptr;
    }
    if (found == nullptr) {
        error_at_type(msg_no_default_constructor, position, class_type);
        return nullptr;
    }
    record_checked_symbol_reference(found, *position, object_type, FALSE, use, TRUE);
    return fundamental_symbol(found)->variant.routine.ptr;
}

// Null means that there is no destructor to call and is not reported, unlike in the constructor
// selection. A caller can therefore ask about any class type and skip the call on null.
a_routine* destructor_for_class_type(a_type* class_type, a_type* object_type,
                                     a_source_position* position, a_boolean unchecked_access,
                                     a_boolean use) {
    a_class_symbol_supplement* info = class_symbol_supplement(skip_typerefs(class_type));
    if (info == nullptr || info->destructor == nullptr)
        return nullptr;
    a_symbol* destructor = fundamental_symbol(info->destructor);
    if (destructor->kind != sk_member_function || destructor->variant.routine.ptr == nullptr)
        return nullptr;
    // A null object type stands for unchecked access. The symbol stored in the class is recorded,
    // while the routine returned comes from its fundamental symbol.
    record_checked_symbol_reference(info->destructor, *position,
                                    unchecked_access ? nullptr : object_type, FALSE, use, TRUE);
    return destructor->variant.routine.ptr;
}

// ---------------------------------------------------------------------------
// Copy constructor and copy assignment

a_routine* select_constructor_for_init(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                       a_source_position* position, a_type* object_type,
                                       a_boolean* reported, a_boolean use,
                                       a_boolean* bitwise_copy) {
    *reported = FALSE;
    *bitwise_copy = FALSE;
    // Typerefs are stripped once here, so both the selection and the messages work on the class
    // type itself.
    a_type* skipped = skip_typerefs(class_type);
    a_boolean ambiguous = FALSE;
    a_routine* non_const_only = nullptr;
    a_routine* chosen = select_copy_constructor(skipped, source_qualifiers, FALSE, position,
                                                &ambiguous, &non_const_only, bitwise_copy);
    // A bitwise copy needs no constructor call, so null is returned with *reported FALSE. This
    // comes before the other tests because chosen may be null here too and would be reported as a
    // missing constructor. Callers tell the null results apart by the two flags.
    if (*bitwise_copy)
        return nullptr;
    if (ambiguous) {
        error_at_type(msg_ambiguous_copy_constructor, position, skipped);
        *reported = TRUE;
        return nullptr;
    }
    if (chosen == nullptr) {
        error_at_type(qualifiers_include_any(source_qualifiers, tq_const) ? msg_no_const_copy
                                                                          : msg_no_copy_constructor,
                      position, skipped);
        *reported = TRUE;
        return nullptr;
    }
    // A routine without a source symbol has nothing to record a reference to, so it is returned as
    // it is.
    if (chosen->source_corresp.symbol != nullptr)
        record_checked_symbol_reference(chosen->source_corresp.symbol, *position, object_type,
                                        FALSE, use, TRUE);
    return chosen;
}

// Tells whether a member function can be called on an object in the given memory. Equal memories
// fit at once; otherwise pointers to the class in both memories are built and must have a
// composite pointer type. The symbol must lead to a routine with a non-null ptr, since it is
// dereferenced without a test.
a_boolean this_memory_attribute_compatible(a_symbol* member_function, int memory_attribute) {
    a_symbol* f = fundamental_symbol(member_function);
    a_type* type = skip_typerefs(f->variant.routine.ptr->type);
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    a_type* class_type = info->this_class;
    // A routine type without a this class has no object whose memory could be compared, so it
    // never fits.
    if (class_type == nullptr)
        return FALSE;
    int own = memory_of_qualifiers(info->this_qualifiers);
    if (own == memory_attribute)
        return TRUE;
    a_type* wanted = f_make_pointer_type(vyr_type_in_memory(class_type, memory_attribute), TRUE, 0);
    a_type* object = f_make_pointer_type(vyr_type_in_memory(class_type, own), TRUE, 0);
    if (wanted == nullptr || object == nullptr)
        return FALSE;
    // The code is required by the call but not looked at; only the existence of a composite type
    // matters.
    int code = 0;
    return vyr_composite_pointer_type(wanted, object, FALSE, &code) != nullptr;
}

namespace {

// One copy assignment examined by the search.
struct a_copy_assignment_candidate {
    // Holds the fundamental symbol, so variant.routine can be read from it directly when two
    // candidates are compared.
    a_symbol* symbol;
    a_boolean by_value;
    // Describes the parameter only: set for a by-value parameter, or for a reference whose const,
    // volatile and memory equal those of the source. The memory of the object plays no part in it.
    a_boolean exact;
    // The object's memory is the one asked for; the parameter's memory is
    // the source's (both for inexact candidates).
    a_boolean object_memory_equal;
    a_boolean parameter_memory_equal;
};

// The candidate a member function makes for the source qualifiers and the
// object memory; FALSE when it is none.
a_boolean copy_assignment_candidate(a_symbol* member, a_type* class_type,
                                    a_type_qualifier_set source_qualifiers, int object_memory,
                                    a_boolean second_pass, a_boolean* second_pass_only,
                                    a_copy_assignment_candidate* out) {
    a_symbol* f = fundamental_symbol(member);
    if (f->kind != sk_member_function || f->variant.routine.ptr == nullptr)
        return FALSE;
    a_type* type = skip_typerefs(f->variant.routine.ptr->type);
    a_routine_type_supplement* info = type->variant.routine.extra_info;
    // A copy assignment needs a parameter to take the source, so an empty list rules the function
    // out before its kind is examined.
    if (info->param_type_list == nullptr)
        return FALSE;
    a_boolean is_reference = FALSE;
    a_type_qualifier_set parameter = empty_type_qualifier_set;
    a_boolean base_mark = FALSE;
    // The kind test runs first and fills in is_reference, parameter and base_mark, which the steps
    // below rely on.
    if (!special_copy_or_assign_kind(f, &is_reference, &parameter, &base_mark) ||
        !this_memory_attribute_compatible(f, object_memory))
        return FALSE;
    // A function with the base mark is put off to the second pass. The flag tells the caller that
    // such a pass has something new to look at; without it the search would end after the first.
    if (base_mark && !second_pass) {
        *second_pass_only = TRUE;
        return FALSE;
    }
    out->symbol = f;
    out->by_value = !is_reference;
    // A by-value parameter keeps these defaults, because the qualifiers of the source do not
    // restrict a copy into a new object.
    out->exact = TRUE;
    out->parameter_memory_equal = TRUE;
    if (is_reference) {
        unsigned source_cv = unsigned(source_qualifiers) & (tq_const | tq_volatile);
        // The reference may add const or volatile but not drop them. A const source fits a const
        // or a const volatile parameter; a volatile parameter is rejected because const is missing
        // from it.
        if (!qualifiers_include_all(parameter, source_cv))
            return FALSE;
        // A set without a memory attribute stands for the default memory.
        a_boolean equal =
            (unsigned(parameter) & (tq_const | tq_volatile)) == source_cv &&
            memory_of_qualifiers(parameter) == memory_of_qualifiers(source_qualifiers);
        // The qualifiers differ, so the candidate stays only if pointers to the two qualified
        // types have a composite type. An unqualified source and a const parameter in the same
        // memory, for instance, give exact FALSE but parameter_memory_equal TRUE.
        if (!equal) {
            out->exact = FALSE;
            a_type* to = f_make_pointer_type(make_qualified_type(class_type, parameter), TRUE, 0);
            a_type* from =
                f_make_pointer_type(make_qualified_type(class_type, source_qualifiers), TRUE, 0);
            int code = 0;
            if (to == nullptr || from == nullptr ||
                vyr_composite_pointer_type(to, from, FALSE, &code) == nullptr)
                return FALSE;
            out->parameter_memory_equal =
                memory_of_qualifiers(parameter) == memory_of_qualifiers(source_qualifiers);
        }
    }
    out->object_memory_equal = memory_of_qualifiers(info->this_qualifiers) == object_memory;
    return TRUE;
}

a_boolean is_implicit_routine(a_symbol* symbol) {
    return (symbol->variant.routine.ptr->flags1 & rf1_implicitly_declared) != 0;
}

// The object of the member function is not qualified with a memory.
a_boolean names_no_memory(a_symbol* symbol) {
    a_type* type = skip_typerefs(symbol->variant.routine.ptr->type);
    return !qualifiers_include_any(type->variant.routine.extra_info->this_qualifiers,
                                   tq_memory_attribute);
}

} // namespace

// Searches the copy assignments for the best fit to the source qualifiers and the object memory,
// without reporting anything. Null with *ambiguous set means a tie or an ambiguous projection;
// null without it means that nothing fits. *by_value describes the symbol returned and has no use
// on failure.
a_symbol* find_copy_assignment_operator(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                        int object_memory, a_boolean* ambiguous,
                                        a_boolean* by_value) {
    *ambiguous = FALSE;
    *by_value = FALSE;
    a_type* skipped = skip_typerefs(class_type);
    a_class_symbol_supplement* info = class_symbol_supplement(skipped);
    if (info == nullptr || (info->flags4 & csf4_no_copy_assignment))
        return nullptr;
    // A class without the no-copy-assignment flag is expected to have the symbol. Its absence is
    // tolerated only once an error has been counted, since the class may then be incomplete;
    // otherwise it is an internal error.
    if (info->copy_assignment == nullptr) {
        if (front_end_error_count == 0)
            assertion_failed(__FILE__, __LINE__,
                             "find_copy_assignment_operator:", "no copy assignment");
        return nullptr;
    }
    a_symbol* set = fundamental_symbol(info->copy_assignment);
    a_symbol* first =
        set->kind == sk_overloaded_function ? set->variant.overloaded_function.first : set;
    a_boolean second_pass_only = FALSE;
    // The first pass ignores functions with the base mark. The second admits them and runs only if
    // the first found no candidate at all and skipped at least one such function, so a marked
    // function cannot compete with an unmarked one that fits.
    for (int pass = 0; pass < 2; ++pass) {
        a_boolean have_best = FALSE;
        a_copy_assignment_candidate best{};
        for (a_symbol* m = first; m != nullptr;
             m = set->kind == sk_overloaded_function ? m->next : nullptr) {
            // The projection has to be tested on the member itself, before its fundamental symbol
            // is taken, because the ambiguous flag belongs to the projection. It ends the whole
            // search, whatever was found so far.
            if (m->kind == sk_projection && (m->lookup_flags & slf_ambiguous)) {
                *ambiguous = TRUE;
                return nullptr;
            }
            a_copy_assignment_candidate c{};
            if (!copy_assignment_candidate(m, skipped, source_qualifiers, object_memory, pass == 1,
                                           &second_pass_only, &c))
                continue;
            if (!have_best) {
                best = c;
                have_best = TRUE;
                *by_value = c.by_value;
                continue;
            }
            // A comparison that neither replaces the best nor ties with it
            // leaves an earlier tie standing.
            a_boolean replace = FALSE;
            a_boolean tie = FALSE;
            // An exact candidate beats an inexact one whatever the order. If the best is exact and
            // c is not, both flags stay FALSE and nothing changes; if only c is exact, it replaces
            // the best and clears an earlier tie.
            if (best.exact || c.exact) {
                replace = c.exact;
                tie = best.exact && c.exact;
                // Two implicit copy assignments that both fit copy alike:
                // the one that names no memory is taken.
                if (tie && is_implicit_routine(best.symbol) && is_implicit_routine(c.symbol)) {
                    // With the tie lifted, the new candidate replaces the best only when it names
                    // no memory and the best does name one. In the other cases the earlier
                    // candidate stays.
                    tie = FALSE;
                    replace = names_no_memory(c.symbol) && !names_no_memory(best.symbol);
                }
            } else {
                // Two inexact candidates tie when they agree on both memory flags, for example
                // when both match the object memory and neither matches that of the parameter.
                tie = c.object_memory_equal == best.object_memory_equal &&
                      c.parameter_memory_equal == best.parameter_memory_equal;
                replace = c.object_memory_equal ||
                          (!best.object_memory_equal && c.parameter_memory_equal);
            }
            // A tie takes precedence over replace: two exact candidates set both flags, and the
            // result must then be ambiguous although best is overwritten.
            if (tie)
                *ambiguous = TRUE;
            else if (replace)
                *ambiguous = FALSE;
            if (replace) {
                best = c;
                *by_value = c.by_value;
            }
        }
        // An ambiguous first pass ends here as well; the second pass is no way out of a tie.
        if (have_best)
            return *ambiguous ? nullptr : best.symbol;
        if (!second_pass_only)
            break;
    }
    return nullptr;
}

// Adds the messages and the recorded reference to the search above. The class itself serves as the
// object type for the access check, and the reference is recorded as a use. Null means that an
// error was reported.
a_routine* select_copy_assignment_operator(a_type* class_type,
                                           a_type_qualifier_set source_qualifiers,
                                           int object_memory, a_source_position* position,
                                           a_boolean* by_value) {
    a_type* skipped = skip_typerefs(class_type);
    a_boolean ambiguous = FALSE;
    a_symbol* found = find_copy_assignment_operator(skipped, source_qualifiers, object_memory,
                                                    &ambiguous, by_value);
    if (ambiguous) {
        error_at_type(msg_ambiguous_assignment, position, skipped);
        return nullptr;
    }
    if (found == nullptr) {
        error_at_type(qualifiers_include_any(source_qualifiers, tq_const) ? msg_no_const_assignment
                                                                          : msg_no_assignment,
                      position, skipped);
        return nullptr;
    }
    record_checked_symbol_reference(found, *position, skipped, FALSE, TRUE, TRUE);
    return fundamental_symbol(found)->variant.routine.ptr;
}

// ---------------------------------------------------------------------------
// Allocation and deallocation functions

namespace {

// These values are compared with special_kind_data of a routine and passed to the operator lookups
// and to make_operator_name_locator, so they must keep to the numbering used there.
constexpr int opname_new = 1;
constexpr int opname_delete = 2;
constexpr int opname_new_array = 3;
constexpr int opname_delete_array = 4;

// Reads through variant.routine.ptr without a test, so is_routine_symbol has to hold for the
// symbol first.
a_routine_type_supplement* routine_info_of(a_symbol* f) {
    return skip_typerefs(f->variant.routine.ptr->type)->variant.routine.extra_info;
}

a_boolean is_routine_symbol(a_symbol* f) {
    return (f->kind == sk_routine || f->kind == sk_member_function) &&
           f->variant.routine.ptr != nullptr;
}

// Visits the members of a symbol or overload set through their fundamental
// symbols; FALSE (ambiguous) when an ambiguous projection is met.
template <typename F> a_boolean for_each_candidate(a_symbol* symbol, F visit) {
    a_symbol* s = fundamental_symbol(symbol);
    a_symbol* first = s->kind == sk_overloaded_function ? s->variant.overloaded_function.first : s;
    for (a_symbol* m = first; m != nullptr;
         m = s->kind == sk_overloaded_function ? m->next : nullptr) {
        // Members before the projection have already been visited, so what the visitor has
        // collected is partial. Callers must check the result before they use it.
        if (m->kind == sk_projection && (m->lookup_flags & slf_ambiguous))
            return FALSE;
        visit(fundamental_symbol(m));
    }
    return TRUE;
}

// The memory an operator new allocates in: that of the void its result
// points to.
int allocation_memory_of(a_routine* routine) {
    // Typerefs are stripped twice: from the routine type to reach its return type, then from the
    // return type to see whether it is a pointer. A result that is no pointer falls back to the
    // default memory.
    a_type* result = skip_typerefs(skip_typerefs(routine->type)->variant.routine.return_type);
    if (result->kind == tk_pointer) {
        a_type_qualifier_set q = accumulated_type_qualifiers(type_pointed_to(result), FALSE);
        return memory_of_qualifiers(q);
    }
    return vyr_default_pointer_memory_attribute();
}

} // namespace

// Picks the operator new that can be called with the size alone. Null with *ambiguous FALSE means
// that none fits or that no symbol was given.
a_symbol* select_allocation_function(a_symbol* symbol, a_boolean* ambiguous) {
    *ambiguous = FALSE;
    if (symbol == nullptr)
        return nullptr;
    a_symbol* found = nullptr;
    a_boolean ok = for_each_candidate(symbol, [&](a_symbol* f) {
        if (!is_routine_symbol(f))
            return;
        a_param_type* first = routine_info_of(f)->param_type_list;
        if (first == nullptr)
            assertion_failed(__FILE__, __LINE__, "select_allocation_function:", "no parameter");
        if (is_error_type(first->type))
            return;
        // Looking at the second parameter is enough, because in C++ the parameters after one with
        // a default argument have defaults too. Given operator new(size_t) and operator
        // new(size_t, int = 0), both qualify and the choice is ambiguous.
        if (first->next != nullptr && !(first->next->flags2 & pf2_has_default_arg))
            return;
        if (found != nullptr)
            *ambiguous = TRUE;
        found = f;
    });
    if (!ok || *ambiguous) {
        *ambiguous = TRUE;
        return nullptr;
    }
    return found;
}

// Separates the usual forms of operator delete from the placement forms. One parameter is always
// usual; two are usual only in a class member whose second parameter has the size type of that
// class. An ellipsis or a third parameter rules the function out.
a_boolean is_usual_deallocation_function(a_routine* routine) {
    a_routine_type_supplement* info = skip_typerefs(routine->type)->variant.routine.extra_info;
    if (info->flags3 & rtf3_has_ellipsis)
        return FALSE;
    a_param_type* first = info->param_type_list;
    if (first == nullptr)
        assertion_failed(__FILE__, __LINE__, "is_usual_deallocation_function:", "no parameters");
    if (first->next == nullptr)
        return TRUE;
    if (first->next->next != nullptr || !(routine->source_corresp.flags2 & scf2_class_member) ||
        routine->source_corresp.parent.class_type == nullptr)
        return FALSE;
    a_type* size = skip_typedefs(first->next->type);
    a_type* skipped = skip_typerefs(size);
    // The integer kind is compared, not the name of the type, so a typedef for the size type
    // matches as well.
    return skipped->kind == tk_integer &&
           skipped->variant.integer.int_kind ==
               vyr_size_int_kind_of(routine->source_corresp.parent.class_type);
}

// Chooses among the usual deallocation functions whose first parameter is a void pointer in the
// given memory. The form without a size wins: with operator delete(void*) and a sized member both
// present, the first is returned. Null with *ambiguous FALSE means that none serves this memory.
a_symbol* select_deallocation_function(a_symbol* symbol, int memory, a_boolean* ambiguous) {
    *ambiguous = FALSE;
    if (symbol == nullptr)
        return nullptr;
    a_symbol* unsized = nullptr;
    a_symbol* sized = nullptr;
    a_boolean unsized_twice = FALSE;
    a_boolean sized_twice = FALSE;
    a_boolean member = FALSE;
    a_boolean ok = for_each_candidate(symbol, [&](a_symbol* f) {
        if (!is_routine_symbol(f) || !is_usual_deallocation_function(f->variant.routine.ptr))
            return;
        a_param_type* first = routine_info_of(f)->param_type_list;
        if (!vyr_is_void_pointer_in_memory(first->type, memory))
            return;
        member = member || (f->variant.routine.ptr->source_corresp.flags2 & scf2_class_member);
        if (first->next == nullptr) {
            // The test must come before the assignment, or the first match would count as its own
            // duplicate.
            unsized_twice = unsized_twice || unsized != nullptr;
            unsized = f;
        } else {
            sized_twice = sized_twice || sized != nullptr;
            sized = f;
        }
    });
    // Two unsized matches are ambiguous at once, while two sized ones matter only when there is no
    // unsized match to prefer.
    if (!ok || unsized_twice) {
        *ambiguous = TRUE;
        return nullptr;
    }
    if (unsized != nullptr)
        return unsized;
    if (member && sized != nullptr) {
        if (sized_twice) {
            *ambiguous = TRUE;
            return nullptr;
        }
        return sized;
    }
    return nullptr;
}

// Finds the operator delete that pairs with a given operator new. The set that was searched is
// handed back through candidates even when the selection fails, so the caller can tell an empty
// lookup from a set in which nothing matched.
a_symbol* select_operator_delete_for_class(a_symbol* new_routine, a_type* class_type,
                                           a_boolean template_flag, a_boolean* ambiguous,
                                           a_symbol** candidates) {
    (void)template_flag;
    *ambiguous = FALSE;
    *candidates = nullptr;
    a_symbol* f = fundamental_symbol(new_routine);
    if (!is_routine_symbol(f))
        assertion_failed(__FILE__, __LINE__, "select_operator_delete_for_class:", "not a routine");
    a_routine* routine = f->variant.routine.ptr;
    // The array form of new pairs with the array form of delete; any other kind is treated as the
    // single-object form.
    int kind = routine->special_kind_data == opname_new_array ? opname_delete_array : opname_delete;
    a_symbol* set = nullptr;
    // The class is asked first, and the global operators are looked up only if it yields no set. A
    // member set that holds no match does not lead to a second, global search.
    if (class_type != nullptr)
        set = lookup_member_operator_function(kind, class_type);
    if (set == nullptr)
        set = lookup_global_operator_function(kind);
    *candidates = set;
    if (set == nullptr)
        return nullptr;
    a_routine_type_supplement* info = routine_info_of(f);
    a_param_type* params = info->param_type_list;
    // An operator new that takes only the size is no placement form. Its partner is the usual
    // delete for the memory that the new returns a pointer to.
    if (params != nullptr && params->next == nullptr && !(info->flags3 & rtf3_has_ellipsis))
        return select_deallocation_function(set, allocation_memory_of(routine), ambiguous);
    // A placement new: the operator delete whose further parameters are the
    // same. Function templates are not matched.
    a_symbol* match = nullptr;
    a_boolean ok = for_each_candidate(set, [&](a_symbol* c) {
        if (!is_routine_symbol(c))
            return;
        a_routine_type_supplement* other = routine_info_of(c);
        if ((other->flags3 & rtf3_has_ellipsis) != (info->flags3 & rtf3_has_ellipsis))
            return;
        // The first parameters are left out, since they differ by nature: a size for new, a
        // pointer for delete.
        a_param_type* a = params != nullptr ? params->next : nullptr;
        a_param_type* b =
            other->param_type_list != nullptr ? other->param_type_list->next : nullptr;
        for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
            if (!identical_types(a->type, b->type))
                return;
        // Something left over on either side means different lengths. For new(size_t, int, char),
        // delete(void*, int) leaves a at char and is rejected, while delete(void*, int, char) ends
        // both lists together.
        if (a != nullptr || b != nullptr)
            return;
        if (match != nullptr)
            *ambiguous = TRUE;
        match = c;
    });
    if (!ok || *ambiguous) {
        *ambiguous = TRUE;
        return nullptr;
    }
    return match;
}

// ---------------------------------------------------------------------------
// Predeclared routines

a_symbol* global_operator_new_or_delete_symbol(int kind, int memory) {
    // Declares one global operator for one memory, under a name built from both kind and memory.
    // Any other kind is an internal error.
    if (kind != opname_new && kind != opname_delete && kind != opname_new_array &&
        kind != opname_delete_array)
        assertion_failed(__FILE__, __LINE__,
                         "global_operator_new_or_delete_symbol:", "bad opname kind");
    identifier_locator locator = null_locator;
    make_operator_name_locator(kind, memory, &locator, null_source_position);
    a_boolean default_memory = memory == vyr_default_pointer_memory_attribute();
    a_type* void_pointer = vyr_void_pointer_type_in_memory(memory);
    // The second entry stays null and ends the parameter list that
    // declare_builtin_routine_from_types reads.
    a_type* types[2] = {};
    if (kind == opname_new || kind == opname_new_array) {
        // The size type follows the memory: the target's size_t for the default one, otherwise the
        // size type that belongs to a void pointer in that memory.
        types[0] = default_memory ? get_integer_type(an_integer_kind(targ_size_t_int_kind))
                                  : vyr_size_type_of(void_pointer);
        return declare_builtin_routine_from_types(&locator, void_pointer, types);
    }
    types[0] = void_pointer;
    return declare_builtin_routine_from_types(&locator, get_void_type(), types);
}

void declare_global_operator_new_delete(int kind) {
    for (int i = 0;; ++i) {
        int memory = vyr_heap_memory_attribute(i);
        // The value 255 marks the end of the heap memories and is not declared.
        if (memory == 255)
            break;
        global_operator_new_or_delete_symbol(kind, memory);
    }
}

// The parameter array must end with a null entry, as no count is passed. The built-in flag is set
// only when the declaration gives a routine symbol; the caller receives the symbol, possibly null,
// either way.
a_symbol* declare_builtin_routine_from_types(identifier_locator* locator, a_type* return_type,
                                             a_type* const* param_types) {
    a_type* routine_type = make_prototyped_routine_type(return_type, param_types, FALSE);
    a_symbol* symbol = declare_predeclared_routine_at(locator, routine_type);
    if (symbol != nullptr && is_routine_symbol(symbol))
        symbol->variant.routine.ptr->flags1 |= rf1_builtin;
    return symbol;
}

a_symbol* declare_builtin_routine(const char* name, a_type* return_type, uint64_t param_count,
                                  a_type* const* param_types, a_boolean ellipsis,
                                  a_boolean declare_as_builtin) {
    (void)declare_as_builtin;
    // Once the unit's scopes are closed (the back end declares companions),
    // the file scope is opened again, once.
    if (curr_scope_depth == -1) {
        // The current unit is preferred and the primary one is the fallback. Without a file scope
        // there is nowhere to declare the routine, so null is returned. The pushed scope is not
        // popped here, which lets later calls find it open.
        trans_unit_record* unit = curr_trans_unit ? curr_trans_unit : primary_trans_unit;
        if (unit == nullptr || unit->file_scope == nullptr)
            return nullptr;
        push_file_scope(unit->file_scope, FALSE);
    }
    // The caller passes a count, whereas the type builder expects a null entry at the end, so the
    // list is copied and extended. A count of 0 leaves just that entry.
    std::vector<a_type*> params(param_types, param_types + param_count);
    params.push_back(nullptr);
    a_type* routine_type = make_prototyped_routine_type(return_type, params.data(), ellipsis);
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    locator.position = null_source_position;
    // Built-ins have C linkage.
    uint8_t saved_flags = 0;
    a_boolean at_level = curr_scope_depth >= 0;
    if (at_level) {
        saved_flags = scope_stack[curr_scope_depth].flags4;
        // Only the linkage bits of the scope are replaced; its other flags keep their values
        // during the declaration.
        scope_stack[curr_scope_depth].flags4 =
            uint8_t((saved_flags & ~ssf4_linkage) | (linkage_c << 1));
    }
    a_symbol* symbol = declare_predeclared_routine_at(&locator, routine_type);
    // Without this, later declarations in the scope would also get C linkage. The current depth is
    // used again as the index, so the declaration has to leave the scope stack at the depth it
    // found.
    if (at_level)
        scope_stack[curr_scope_depth].flags4 = saved_flags;
    if (symbol != nullptr && is_routine_symbol(symbol))
        symbol->variant.routine.ptr->flags1 |= rf1_builtin;
    return symbol;
}
