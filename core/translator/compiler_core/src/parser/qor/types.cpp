/*
 * Answers questions about type nodes, decides whether two types are identical or compatible,
 * merges them, judges conversions and casts, computes sizes and walks type trees. Typeref nodes
 * carry names, qualifiers and explicit alignments, so code here strips them to reach the real kind
 * and collects what they carry beforehand. Identity and compatibility are the base on which
 * composites, overload checks and conversions are built. A conversion check returns whether the
 * conversion exists and puts the details, including a diagnostic code where 0 means none, in a
 * description owned by the caller. The tree queries share one callback walker; those needing extra
 * input pass it through walk_data, which is saved and restored around the walk.
 */
#include "parser/qor/types.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"

#include <cstring>

namespace {

inline a_boolean is_class_kind(a_type_kind kind) {
    return kind == tk_class || kind == tk_struct || kind == tk_union;
}

// Kinds equal for identity and compatibility: class and struct count as one.
inline a_boolean kinds_match(const a_type* a, const a_type* b) {
    if (a->kind == b->kind)
        return TRUE;
    // Unequal kinds can still agree here: tk_class against tk_struct passes, while tk_union
    // against either of them fails, because a union matches nothing but another union through the
    // test above.
    return (a->kind == tk_class || a->kind == tk_struct) &&
           (b->kind == tk_class || b->kind == tk_struct);
}

// Reads the routine member of the variant without looking at the kind. The caller must pass a node
// that has already been stripped of typerefs and is known to be tk_routine.
inline a_routine_type_supplement* routine_info(a_type* routine_type) {
    return routine_type->variant.routine.extra_info;
}

inline a_boolean has_ellipsis(a_type* routine_type) {
    return (routine_info(routine_type)->flags3 & rtf3_has_ellipsis) != 0;
}

inline a_boolean is_prototyped(a_type* routine_type) {
    return (routine_info(routine_type)->flags3 & rtf3_prototyped) != 0;
}

// The parameter list an old-style definition keeps, or null.
inline a_param_type* old_style_params(a_type* routine_type) {
    a_routine_type_supplement* info = routine_info(routine_type);
    // The same list field also holds the parameters of a prototype, so the flag is what marks it
    // as an old-style list. Callers treat null as having no parameter information to compare
    // against.
    if (!(info->flags3 & rtf3_old_style_list))
        return nullptr;
    return info->param_type_list;
}

inline a_boolean is_dependent_class(const a_type* type) {
    // Expects a node without typerefs on top, so callers holding a declared type run skip_typerefs
    // first. The class kind has to be tested before the class member of the variant is read.
    return is_class_kind_type(type) &&
           (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent);
}

// An array level whose bound is a plain count.
inline a_boolean has_plain_count(const a_type* array) {
    // The two flags say which field holds the bound: bound_constant or bound_expr when one of them
    // is set, number_of_elements otherwise. Code must ask this before it trusts
    // number_of_elements.
    return !(array->variant.array.array_flags & (atf_constant_bound | atf_expr_bound));
}

// An array of unknown bound: no count, constant or expression.
inline a_boolean has_unknown_bound(const a_type* array) {
    // A count of 0 is ambiguous by itself. Without atf_explicit_zero_bound it stands for "int
    // a[]", with the flag for "int a[0]", whose bound is known to be zero.
    return has_plain_count(array) && array->variant.array.number_of_elements == 0 &&
           !(array->variant.array.array_flags & atf_explicit_zero_bound);
}

inline a_boolean is_vla(const a_type* array) {
    return (array->variant.array.array_flags & atf_vla) != 0;
}

// Drops memory and extended attributes from a set, so that the qualification rules compare const,
// volatile and restrict alone. Memory attributes are judged separately by check_pointer_memories.
inline a_type_qualifier_set cv_part(a_type_qualifier_set q) {
    return keep_type_qualifiers(q, tq_const | tq_volatile | tq_restrict);
}

inline a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The class supplement's member scope: the class has been defined.
inline a_boolean class_is_defined(const a_type* type) {
    if (!is_class_kind_type(type))
        return FALSE;
    // Both the supplement and its scope may be null, and either case counts as not defined. The
    // base class searches depend on this test before they read the supplement.
    const a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    return extra != nullptr && extra->assoc_scope != nullptr;
}

} // namespace

// ===========================================================================
// Type queries
// ===========================================================================

a_type* f_skip_typerefs(a_type* type) {
    // Qualifiers met on the way are lost. A caller that still needs them has to call
    // accumulated_type_qualifiers on the unstripped type, as the comparison routines below do
    // before they strip.
    while (type->kind == tk_typeref) {
        if (type->variant.typeref.type == nullptr)
            internal_error("f_skip_typerefs: NULL referenced type");
        type = type->variant.typeref.type;
    }
    return type;
}

a_type* skip_typedefs(a_type* type) {
    // Stops at the first typeref that carries qualifiers, so nothing but plain names is removed.
    // For a typedef of "const int", the name is dropped and the typeref holding const is returned,
    // whereas f_skip_typerefs would go on to int.
    while (type->kind == tk_typeref && qualifiers_are_empty(type->variant.typeref.qualifiers)) {
        if (type->variant.typeref.type == nullptr)
            internal_error("skip_typedefs: NULL referenced type");
        type = type->variant.typeref.type;
    }
    return type;
}

// Steps one level down a derived type: to the pointee, the return type of a routine, the element
// of an array or the member type of a pointer to member. has_component is separate from the result
// because a derived node can hold a null component; it is then TRUE with a null result.
a_type* derived_type_component(a_type* type, a_boolean* has_component) {
    *has_component = TRUE;
    switch (type->kind) {
    case tk_pointer:
        return type->variant.pointer.type;
    case tk_routine:
        return type->variant.routine.return_type;
    case tk_typeref:
        return type->variant.typeref.type;
    case tk_array:
        return type->variant.array.element_type;
    case tk_ptr_to_member:
        return type->variant.ptr_to_member.type;
    default:
        *has_component = FALSE;
        return nullptr;
    }
}

// Follows the components until a type has none. A pointer to a function returning S gives S. A
// derived node with a null component ends the walk and is itself the answer, so the result can
// still be a pointer or an array.
a_type* innermost_non_derived_type(a_type* type) {
    for (;;) {
        a_boolean has_component;
        a_type* component = derived_type_component(type, &has_component);
        if (!has_component || component == nullptr)
            return type;
        type = component;
    }
}

// Works for references as well, because both are tk_pointer nodes that differ in is_reference.
// Other kinds end in an internal error, so callers test the kind first.
a_type* type_pointed_to(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_pointer)
        internal_error("type_pointed_to: not a pointer type");
    return type->variant.pointer.type;
}

a_type* array_element_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_array)
        internal_error("array_element_type: non-array type");
    return type->variant.array.element_type;
}

a_type* pm_class_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_ptr_to_member)
        internal_error("pm_class_type: not a pointer to member type");
    return type->variant.ptr_to_member.class_type;
}

a_type* pm_member_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_ptr_to_member)
        internal_error("pm_member_type: not a pointer to member type");
    return type->variant.ptr_to_member.type;
}

a_type* innermost_array_element_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_array)
        internal_error("array_element_type: non-array type");
    a_type* element = type->variant.array.element_type;
    // Each level is stripped just for the test and the next step. The element returned keeps its
    // typerefs, so for "const int a[2][3]" the const on the innermost element is still there.
    while (skip_typerefs(element)->kind == tk_array)
        element = skip_typerefs(element)->variant.array.element_type;
    return element;
}

// Multiplies the bounds of all array levels: "int a[2][3]" gives 2 * 3 = 6. An explicit zero bound
// at one level makes the product 0.
uint64_t num_array_elements(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_array)
        internal_error("num_array_elements: type not array");
    uint64_t product = 1;
    while (type->kind == tk_array) {
        const auto& array = type->variant.array;
        // A bound held as a constant or expression has no usable number_of_elements, and a count
        // of 0 without the explicit flag means an unknown bound. Callers must rule out both for
        // every level before calling.
        fe_assert(has_plain_count(type));
        fe_assert(array.number_of_elements != 0 || (array.array_flags & atf_explicit_zero_bound));
        product *= array.number_of_elements;
        type = skip_typerefs(array.element_type);
    }
    return product;
}

// ---------------------------------------------------------------------------
// Predicates

a_boolean is_error_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_error;
}

a_boolean is_void_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_void;
}

a_boolean is_routine_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_routine;
}

a_boolean is_incomplete_type(a_type* type) {
    return (skip_typerefs(type)->flags & tf_incomplete) != 0;
}

a_boolean is_object_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind == tk_routine || (type->flags & tf_incomplete))
        return FALSE;
    // References share tk_pointer with pointers but are not objects, so they are excluded here,
    // after functions and incomplete types have been turned away.
    return !(type->kind == tk_pointer && type->variant.pointer.is_reference);
}

a_boolean is_integer_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_integer;
}

a_boolean is_integral_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_integer)
        return FALSE;
    // Enumerations are tk_integer nodes with itf_enum set. Whether they count as integral is
    // decided by enum_types_are_integral(), so this can answer differently from is_integer_type,
    // which accepts them without asking.
    return !(type->variant.integer.int_flags & itf_enum) || enum_types_are_integral();
}

a_boolean is_signed_integer_type(a_type* type) {
    type = skip_typerefs(type);
    // Signedness comes from the int_kind_is_signed table, so plain char follows the entry the
    // target has for ik_char.
    return type->kind == tk_integer && int_kind_is_signed[type->variant.integer.int_kind] != 0;
}

a_boolean is_enum_type(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum);
}

a_boolean is_bool_type(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_integer && (type->variant.integer.int_flags & itf_bool);
}

// Asks is_integral_type first, so an enumeration stored with a char kind passes only where
// enumerations count as integral. A wchar_t or bool node is rejected by its flag even when its
// representation is one of the three char kinds.
a_boolean is_character_type(a_type* type) {
    if (!is_integral_type(type))
        return FALSE;
    type = skip_typerefs(type);
    an_integer_kind kind = type->variant.integer.int_kind;
    if (kind != ik_char && kind != ik_signed_char && kind != ik_unsigned_char)
        return FALSE;
    return !(type->variant.integer.int_flags & (itf_wchar | itf_bool));
}

a_boolean is_floating_type(a_type* type) {
    a_type_kind kind = skip_typerefs(type)->kind;
    // Imaginary and complex types count as floating here; is_real_floating_type is the test that
    // accepts tk_float alone.
    return kind == tk_float || kind == tk_imaginary || kind == tk_complex;
}

a_boolean is_real_floating_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_float;
}

a_boolean is_complex_or_imaginary_type(a_type* type) {
    a_type_kind kind = skip_typerefs(type)->kind;
    return kind == tk_complex || kind == tk_imaginary;
}

a_boolean is_imaginary_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_imaginary;
}

a_boolean is_complex_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_complex;
}

a_boolean is_arithmetic_type(a_type* type) {
    a_type_kind kind = skip_typerefs(type)->kind;
    // Relies on the order of the kind enumerators: each kind from tk_integer to tk_complex is
    // arithmetic. standard_conversion_sequence uses the same range, so a kind added between the
    // two would become arithmetic in both places.
    return kind >= tk_integer && kind <= tk_complex;
}

// A reference has the same kind as a pointer, so the is_reference flag must be tested too. Use
// is_pointer_or_reference_type where the difference does not matter.
a_boolean is_pointer_type(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_pointer && !type->variant.pointer.is_reference;
}

a_boolean is_reference_type(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_pointer && type->variant.pointer.is_reference;
}

a_boolean is_pointer_or_reference_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_pointer;
}

a_boolean is_arithmetic_or_pointer_type(a_type* type) {
    return is_arithmetic_type(type) || is_pointer_type(type);
}

a_boolean is_array_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_array;
}

a_boolean is_array_of_character_type(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_array && is_character_type(type->variant.array.element_type);
}

a_boolean is_array_of_wide_char_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_array || !is_integral_type(type->variant.array.element_type))
        return FALSE;
    a_type* element = skip_typerefs(type->variant.array.element_type);
    // When wchar_t is a type of its own, its flag identifies it. Otherwise it is merely a name for
    // an ordinary integer type, so the kinds are compared, and an array of that integer type
    // counts as wide whatever name was written.
    if (wchar_t_is_keyword_type)
        return (element->variant.integer.int_flags & itf_wchar) != 0;
    return element->variant.integer.int_kind == targ_wchar_t_int_kind;
}

a_boolean is_character_array_type(a_type* type) {
    return is_array_of_character_type(type) || is_array_of_wide_char_type(type);
}

a_boolean is_target_special_int_type(a_type* type) {
    return is_integral_type(type) &&
           skip_typerefs(type)->variant.integer.int_kind == targ_special_int_kind;
}

a_boolean is_class_type(a_type* type) {
    return is_class_kind_type(skip_typerefs(type));
}

a_boolean is_union_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_union;
}

a_boolean is_array_or_class_type(a_type* type) {
    a_type_kind kind = skip_typerefs(type)->kind;
    return kind == tk_array || is_class_kind(kind);
}

a_boolean is_ptr_to_member_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_ptr_to_member;
}

a_boolean is_template_param_type(a_type* type) {
    return skip_typerefs(type)->kind == tk_template_param;
}

// Tells whether an operand could lead to a user-defined operator. Error types and template
// parameters answer yes, since what they finally are is not known; enumerations count in C++ but
// not in C.
a_boolean type_may_have_operator_functions(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_error || is_class_kind_type(type) || type->kind == tk_template_param ||
           (is_cplusplus() && is_enum_type(type));
}

a_boolean is_abstract_class_type(a_type* type) {
    type = skip_typerefs(type);
    return is_class_kind_type(type) &&
           (type->variant.class_struct_union.class_flags1 & ctf1_abstract);
}

a_boolean is_polymorphic_class_type(a_type* type) {
    type = skip_typerefs(type);
    return is_class_kind_type(type) &&
           (type->variant.class_struct_union.class_flags1 & ctf1_polymorphic);
}

a_boolean is_class_type_with_flag_c(a_type* type) {
    type = skip_typerefs(type);
    return is_class_kind_type(type) && (type->variant.class_struct_union.class_flags2 & 0x08);
}

// A template parameter counts without a further test, while a class has to carry the dependent
// flag. alignments_agree uses this to leave alignments that are not settled yet out of the
// comparison.
a_boolean is_class_or_template_param_with_dependent_flag(a_type* type) {
    type = skip_typerefs(type);
    return is_dependent_class(type) || type->kind == tk_template_param;
}

// Judges by what the class contains, not by tf_incomplete: a field list or a member scope shows
// that the body has been seen. The argument has to be a class, struct or union once typerefs are
// removed.
a_boolean is_class_type_complete(a_type* type) {
    type = skip_typerefs(type);
    fe_assert(is_class_kind_type(type));
    const auto& info = type->variant.class_struct_union;
    if (info.field_list != nullptr || class_is_defined(type))
        return TRUE;
    // In C an empty body leaves no fields to find, so the extended mode relies on a flag that
    // records it. Without this "struct S {};" would look like a mere declaration.
    return !is_cplusplus() && c_extended_type_mode && (info.class_flags3 & ctf3_empty_body);
}

// Accepts the same set of types as type_may_have_operator_functions, so a change to one of them
// should be made to both.
a_boolean is_overloadable_operand_type(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind == tk_error || is_class_kind_type(type) || type->kind == tk_template_param)
        return TRUE;
    return is_cplusplus() && type->kind == tk_integer &&
           (type->variant.integer.int_flags & itf_enum);
}

// Accepts a pointer to void that is also identical to the type given by vyr_void_pointer_type(),
// qualifiers of the pointee included. A pointer to an object type answers no.
a_boolean is_pointer_to_void_or_object(a_type* type) {
    if (!is_pointer_type(type) || !is_void_type(type_pointed_to(type)))
        return FALSE;
    return f_identical_types(type, vyr_void_pointer_type(), 0);
}

// ---------------------------------------------------------------------------
// Other queries

uint8_t type_alignment(a_type* type) {
    // A typeref can carry an alignment of its own. The loop stops there, so a typedef of int
    // declared with alignment 16 reports 16 and not that of int.
    while (type->kind == tk_typeref && !(type->flags & tf_explicit_alignment))
        type = type->variant.typeref.type;
    return type->alignment;
}

// Unites the qualifiers of all typerefs down to the first node of another kind. Arrays are looked
// through unless no_arrays is set, because a qualified array is one of qualified elements: "const
// int a[3]" reports const. Pointers end the walk, so "const int*" reports nothing.
a_type_qualifier_set accumulated_type_qualifiers(a_type* type, a_boolean no_arrays) {
    a_type_qualifier_set q = empty_type_qualifier_set;
    for (;;) {
        if (type->kind == tk_typeref) {
            q = merge_type_qualifiers(q, type->variant.typeref.qualifiers);
            type = type->variant.typeref.type;
        } else if (!no_arrays && type->kind == tk_array && type->variant.array.element_type) {
            type = type->variant.array.element_type;
        } else {
            return q;
        }
    }
}

a_boolean type_qualifiers_include(a_type* a, a_type* b) {
    a_type_qualifier_set qb = accumulated_type_qualifiers(b, FALSE);
    if (qualifiers_are_empty(qb))
        return FALSE;
    // Nodes other than typerefs and arrays can neither hold nor pass on qualifiers, so the set
    // stays empty for them without a walk.
    a_type_qualifier_set qa = empty_type_qualifier_set;
    if (a->kind == tk_typeref || a->kind == tk_array)
        qa = accumulated_type_qualifiers(a, FALSE);
    return !qualifiers_are_empty(qualifier_set_difference(qa, qb));
}

// Answers for an address constant that refers to a variable; null, other constants and addresses
// of other entities give null, which node_complete_object_type passes on as "not known".
a_type* type_of_entity_operand(a_constant* operand) {
    if (operand != nullptr && operand->kind == ck_address &&
        operand->variant.address.kind == abk_variable && operand->variant.address.variable)
        return operand->variant.address.variable->type;
    return nullptr;
}

// Finds the type of the complete object that an expression designates or points to, or null when
// the expression does not reveal it. Callers can use a result as the exact type, so an unclear
// case must give null and not the static type. through_this also admits the object pointer of a
// constructor or destructor.
a_type* node_complete_object_type(an_expr_node* expr, a_boolean through_this) {
    switch (expr->kind) {
    case enk_operation: {
        an_expr_node* first = expr->variant.operation.operands;
        switch (expr->variant.operation.op) {
        case eok_derived_to_base:
        case eok_pointer_add:
        case eok_pointer_subtract:
        case eok_address_select:
            // Conversions to a base and pointer arithmetic do not change which object is being
            // looked at, so the question is passed on to the first operand.
            return first != nullptr ? node_complete_object_type(first, through_this) : nullptr;
        case eok_field_select:
        case eok_bit_field_select: {
            // The second operand names the selected field. Its declared type is the answer,
            // whatever object it belongs to.
            an_expr_node* field = first != nullptr ? first->next : nullptr;
            if (field != nullptr && field->kind == enk_field && field->variant.field != nullptr)
                return field->variant.field->type;
            return nullptr;
        }
        default:
            return nullptr;
        }
    }
    case enk_constant:
        return type_of_entity_operand(expr->variant.constant);
    case enk_variable: {
        if (!through_this)
            return nullptr;
        a_variable* variable = expr->variant.variable;
        // What is wanted is the unnamed variable that the innermost function scope records as
        // variable_1. A variable with a name, or code outside a function, cannot be it.
        if (variable == nullptr || variable->source_corresp.name != nullptr ||
            function_scope_depth < 0 || innermost_function_scope == nullptr)
            return nullptr;
        a_scope* scope = innermost_function_scope;
        a_routine* routine = scope->assoc.assoc_routine;
        if (routine == nullptr || scope->function.variable_1 != variable)
            return nullptr;
        // While a constructor or destructor runs, the object behaves as one of that class, so the
        // parent class can be given as the type. In other member functions the object may belong
        // to a class derived further, hence the null.
        if (routine->special_kind != sfk_constructor && routine->special_kind != sfk_destructor)
            return nullptr;
        if (!(routine->source_corresp.flags2 & scf2_class_member))
            return nullptr;
        return routine->source_corresp.parent.class_type;
    }
    case enk_error:
    case enk_address_of_ellipsis:
    case enk_statement_expr:
    case enk_lowered_value:
    case enk_routine_address:
        return nullptr;
    case enk_variable_address:
        return expr->variant.variable != nullptr ? expr->variant.variable->type : nullptr;
    case enk_dynamic_init:
        // With dinf_address set the expression's type is the pointer to the initialised object, so
        // one level is removed; otherwise the expression has the object's type itself.
        if (expr->variant.dynamic_init.flags & dinf_address)
            return type_pointed_to(expr->type);
        return expr->type;
    case enk_new_delete: {
        a_new_delete_supplement* record = expr->variant.new_delete;
        // A new expression records the type it creates. Delete shares the node kind but creates
        // nothing, so it gives null.
        return record != nullptr && (record->flags & ndf_new) ? record->type : nullptr;
    }
    case enk_object_lifetime:
        return node_complete_object_type(expr->variant.object_lifetime.expr, through_this);
    case enk_typeid:
        return type_pointed_to(expr->type);
    case enk_sizeof:
        return expr->type;
    default:
        // An expression kind not listed above stops the translator, so a new kind needs a case
        // here even when its answer is null.
        internal_error("node_complete_object_type: bad expression kind");
    }
}

// Builds the type of the object parameter from the qualifiers of a member function type. const and
// volatile belong to the class pointed to, restrict to the pointer: for class C and "const
// restrict" the result is a restrict-qualified pointer to const C. The routine type must have a
// this_class.
a_type* this_param_type_for_routine_type(a_type* routine_type) {
    a_routine_type_supplement* info = routine_info(skip_typerefs(routine_type));
    a_type* class_type = info->this_class;
    a_type_qualifier_set q = info->this_qualifiers;
    a_type_qualifier_set rest = remove_type_qualifiers(q, tq_restrict);
    if (!qualifiers_are_empty(rest))
        class_type = make_qualified_type(class_type, rest);
    a_type* pointer = f_make_pointer_type(class_type, TRUE, 0);
    // The first request may yield null, and the second one, with the flag off, then supplies the
    // pointer.
    if (pointer == nullptr)
        pointer = f_make_pointer_type(class_type, FALSE, 0);
    if (qualifiers_include_any(q, tq_restrict))
        pointer = make_qualified_type(pointer, tq_restrict);
    return pointer;
}

// Answers from the return type alone and accepts null. In C, and for types that are not routines
// or have no return type, the answer is FALSE.
a_boolean routine_returns_class_through_pointer(a_type* routine_type) {
    if (!is_cplusplus() || routine_type == nullptr)
        return FALSE;
    a_type* type = skip_typerefs(routine_type);
    if (type->kind != tk_routine || type->variant.routine.return_type == nullptr)
        return FALSE;
    return is_class_kind_type(skip_typerefs(type->variant.routine.return_type));
}

// ---------------------------------------------------------------------------
// Base classes

a_base_class* f_find_base_class(a_type* derived, a_type* base, a_boolean instantiate) {
    if (!is_cplusplus())
        return nullptr;
    derived = skip_typerefs(derived);
    base = skip_typerefs(base);
    // An incomplete template instance has no base list yet, so it is instantiated first when the
    // caller allows it. This makes the query one with side effects.
    if (instantiate && is_class_kind_type(derived) && (derived->flags & tf_incomplete))
        f_instantiate_template_class(derived);
    if (!class_is_defined(derived) || !class_is_defined(base))
        return nullptr;
    for (a_base_class* entry = derived->variant.class_struct_union.extra_info->base_classes;
         entry != nullptr; entry = entry->next) {
        if (entry->type != nullptr && same_type_entry(skip_typerefs(entry->type), base))
            return entry;
    }
    return nullptr;
}

// The usual form of the search. It permits instantiation, so even a yes-or-no question built on
// it, such as same_or_base_class_type, can complete a class.
a_base_class* find_base_class(a_type* derived, a_type* base) {
    return f_find_base_class(derived, base, TRUE);
}

// Accepts entries marked direct and so passes over a base inherited through another class. Unlike
// find_base_class it never instantiates, and a class without a supplement simply has no bases
// here.
a_base_class* find_direct_base_class(a_type* class_type, a_type* base) {
    class_type = skip_typerefs(class_type);
    base = skip_typerefs(base);
    a_class_type_supplement* extra = is_class_kind_type(class_type)
                                         ? class_type->variant.class_struct_union.extra_info
                                         : nullptr;
    for (a_base_class* entry = extra != nullptr ? extra->base_classes : nullptr; entry != nullptr;
         entry = entry->next) {
        if ((entry->flags & bcf_direct) && entry->type != nullptr &&
            same_type_entry(skip_typerefs(entry->type), base))
            return entry;
    }
    return nullptr;
}

// Tells whether the base that entry describes is reached by way of target, by looking for target
// among the steps of the derivation paths. An entry counts as reached through itself.
a_boolean is_derived_class_of(a_base_class* entry, a_base_class* target) {
    if (entry == target)
        return TRUE;
    for (a_list_pair* path = entry->paths; path != nullptr; path = path->next) {
        a_list_pair* first = path->path;
        for (a_list_pair* step = first; step != nullptr; step = step->next) {
            if (step->base_class == target)
                return TRUE;
            if (target->flags & (bcf_direct | bcf_virtual))
                break; // only the first step can be such an entry
        }
        a_base_class* head = first != nullptr ? first->base_class : nullptr;
        // A path that begins at a virtual base does not show what leads to that base, so the
        // question is repeated for the entry of that base. The test against entry itself keeps the
        // function from calling itself with the same arguments.
        if (head != nullptr && head != entry && (head->flags & bcf_virtual) &&
            is_derived_class_of(head, target))
            return TRUE;
    }
    return FALSE;
}

// Translates an entry found in the base list of one class into the entry for the same base type in
// the list of class_type. When class_type holds several copies of the base, disambiguator, itself
// an entry of class_type, tells through which first step the wanted copy is reached. The base must
// exist in class_type, or the search ends in an internal error.
a_base_class* corresponding_base_class(a_base_class* entry, a_type* class_type,
                                       a_base_class* disambiguator) {
    if (disambiguator != nullptr && !same_type_entry(disambiguator->derived_class, class_type))
        internal_error("corresponding_base_class: bad disambiguator");
    // The entry already belongs to the wanted class, so nothing has to be translated.
    if (same_type_entry(entry->derived_class, class_type))
        return entry;
    class_type = skip_typerefs(class_type);
    a_class_type_supplement* extra = is_class_kind_type(class_type)
                                         ? class_type->variant.class_struct_union.extra_info
                                         : nullptr;
    a_boolean entry_virtual = (entry->flags & bcf_virtual) != 0;
    a_boolean entry_direct = (entry->flags & bcf_direct) != 0;
    for (a_base_class* e = extra != nullptr ? extra->base_classes : nullptr; e != nullptr;
         e = e->next) {
        if (!same_type_entry(skip_typerefs(e->type), skip_typerefs(entry->type)))
            continue;
        a_boolean e_virtual = (e->flags & bcf_virtual) != 0;
        a_boolean e_ambiguous = (e->flags & bcf_ambiguous) != 0;
        a_list_pair* e_first_step =
            e->paths != nullptr && e->paths->path != nullptr ? e->paths->path : nullptr;
        if (entry_virtual) {
            // A virtual base is shared by all virtual paths, so one virtual entry of the right
            // type settles it, and non-virtual copies of the same type are passed over.
            if (e_virtual)
                return e;
        } else if (entry_direct) {
            if (e_virtual)
                continue;
            if (e->flags & bcf_direct) {
                // A direct base of the old class can be a direct base of the new one, or be
                // reached by a first step through the old class, which the next branch tests. An
                // ambiguous entry is taken on trust only when there is no disambiguator to decide.
                if (!e_ambiguous || disambiguator == nullptr)
                    return e;
            } else if (e_first_step != nullptr && e_first_step->base_class != nullptr &&
                       same_type_entry(skip_typerefs(e_first_step->base_class->type),
                                       skip_typerefs(entry->derived_class))) {
                if (!e_ambiguous || disambiguator == nullptr ||
                    disambiguator == e_first_step->base_class)
                    return e;
            }
        } else {
            if (e_virtual)
                continue;
            // If neither class has a second copy of the base, the type alone identifies it and the
            // paths need not be compared.
            if (!e_ambiguous && !(entry->flags & bcf_ambiguous))
                return e;
            if (disambiguator == nullptr) {
                // Without a disambiguator the paths decide. class_type is taken to be one step
                // along the entry's path, so that step is removed first: a path C, B, A becomes B,
                // A, which is then sought among the paths recorded in C.
                a_list_pair* entry_rest = entry->paths != nullptr && entry->paths->path != nullptr
                                              ? entry->paths->path->next
                                              : nullptr;
                for (a_list_pair* path = e->paths; path != nullptr; path = path->next) {
                    if (derivation_paths_equal(path->path, entry_rest))
                        return e;
                }
            } else if (!(e->flags & bcf_direct) && e_first_step != nullptr &&
                       disambiguator == e_first_step->base_class) {
                return e;
            }
        }
    }
    internal_error("corresponding_base_class: base class not found");
}

// Takes the class from a derivation step. The entry of that step serves both to name the class to
// search and to pick the right copy when the base is ambiguous there.
a_base_class* corresponding_base_class_of_path(a_base_class* entry, a_list_pair* step) {
    fe_assert(step != nullptr && step->base_class != nullptr);
    a_base_class* step_entry = step->base_class;
    return corresponding_base_class(entry, step_entry->derived_class, step_entry);
}

// The order of the arguments matters: b has to be the same type as a or a base class of it. A
// derived b answers FALSE.
a_boolean same_or_base_class_type(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    if (f_identical_types(a, b, 0))
        return TRUE;
    return is_class_kind_type(a) && is_class_kind_type(b) && find_base_class(a, b) != nullptr;
}

namespace {

// Tries the relation in both directions. The entry returned belongs to the base list of whichever
// class is derived, and a_is_derived says which one that is. On FALSE the entry is null, so
// callers must test the result before they use it.
a_boolean classes_are_related(a_type* a, a_type* b, a_boolean* a_is_derived, a_base_class** entry) {
    *a_is_derived = FALSE;
    *entry = nullptr;
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    if (!is_class_kind_type(a) || !is_class_kind_type(b))
        return FALSE;
    if (a_base_class* e = find_base_class(a, b)) {
        *a_is_derived = TRUE;
        *entry = e;
        return TRUE;
    }
    if (a_base_class* e = find_base_class(b, a)) {
        *entry = e;
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Both arguments must be pointers or references, since type_pointed_to stops on other kinds. The
// pointer-to-member form below does the same for the classes of its arguments.
a_boolean pointed_to_classes_are_related(a_type* ptr_a, a_type* ptr_b, a_boolean* a_is_derived,
                                         a_base_class** entry) {
    return classes_are_related(type_pointed_to(ptr_a), type_pointed_to(ptr_b), a_is_derived, entry);
}

a_boolean pm_classes_are_related(a_type* pm_a, a_type* pm_b, a_boolean* a_is_derived,
                                 a_base_class** entry) {
    return classes_are_related(pm_class_type(pm_a), pm_class_type(pm_b), a_is_derived, entry);
}

// ===========================================================================
// Type identity, compatibility and composite types
// ===========================================================================

namespace {

// In a run of several units, class and enumeration types are compared through
// their canonical corresponding types.
a_boolean replace_by_canonical(a_type*& a, a_type*& b) {
    // In a single unit a type has no counterpart elsewhere, so nothing is replaced. In a longer
    // run the callers start their loop again after a replacement, which repeats the cheap node
    // comparison on the canonical types. The loop ends because a type that is its own canonical
    // type reports no change.
    if (!multiple_trans_units)
        return FALSE;
    a_boolean changed = FALSE;
    auto canonical = [&changed](a_type*& t) {
        if (is_class_kind_type(t) ||
            (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum))) {
            a_type* c = canonical_corresp_type(t);
            if (c != nullptr && c != t) {
                t = c;
                changed = TRUE;
            }
        }
    };
    canonical(a);
    canonical(b);
    return changed;
}

// The extended-type mode's alignment rule for two types found identical or
// compatible.
a_boolean alignments_agree(a_type* a, a_type* b, a_boolean tolerate_errors) {
    // Outside the extended mode alignment takes no part in identity or compatibility. In it, two
    // types that are equal otherwise but have different alignments differ, except in the cases
    // below where an alignment is not settled.
    if (!extended_type_mode())
        return TRUE;
    if (type_alignment(a) == type_alignment(b))
        return TRUE;
    a_type* sa = skip_typerefs(a);
    a_type* sb = skip_typerefs(b);
    // An incomplete type has no final alignment to compare, and the same holds for dependent types
    // in C++ just below.
    if ((sa->flags & tf_incomplete) || (sb->flags & tf_incomplete))
        return TRUE;
    if (is_cplusplus() && (is_class_or_template_param_with_dependent_flag(sa) ||
                           is_class_or_template_param_with_dependent_flag(sb)))
        return TRUE;
    return tolerate_errors && (type_contains_error_type(a) || type_contains_error_type(b));
}

a_boolean same_name(const char* a, const char* b) {
    // Two unnamed entities have equal names as far as this goes, while a named and an unnamed one
    // do not. The test also keeps null away from strcmp.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

a_boolean identical_template_params(a_type* a, a_type* b, unsigned options) {
    if (a->variant.template_param.kind != b->variant.template_param.kind)
        return FALSE;
    a_template_param_type_supplement* ia = a->variant.template_param.extra_info;
    a_template_param_type_supplement* ib = b->variant.template_param.extra_info;
    switch (a->variant.template_param.kind) {
    case 0: {
        // word_1: position and depth; word_2: the constraint.
        if (ia->word_1 != ib->word_1)
            return FALSE;
        // With one constraint 0 and the other 5, the default accepts the pair, because 0 means
        // unconstrained and agrees with everything. ito_constraints_equal rejects it, and
        // ito_constraints_loose does not look at the constraints at all.
        if (options & ito_constraints_equal)
            return ia->word_2 == ib->word_2;
        if (options & ito_constraints_loose)
            return TRUE;
        return ia->word_2 == ib->word_2 || ia->word_2 == 0 || ib->word_2 == 0;
    }
    case 3:
        return TRUE;
    case 1: {
        // Parameters of this kind are compared by name and enclosing class, and the assertion
        // states that two different nodes for one of them arise only with several units.
        fe_assert(multiple_trans_units);
        if (!same_name(a->source_corresp.name, b->source_corresp.name))
            return FALSE;
        a_type* pa = (a->source_corresp.flags2 & scf2_class_member)
                         ? a->source_corresp.parent.class_type
                         : nullptr;
        a_type* pb = (b->source_corresp.flags2 & scf2_class_member)
                         ? b->source_corresp.parent.class_type
                         : nullptr;
        // If one is not a class member, the pair agrees only when neither is; two null parents are
        // equal here.
        if (pa == nullptr || pb == nullptr)
            return pa == pb;
        return f_identical_types(pa, pb, 0);
    }
    case 2:
        // Two missing expressions agree, one missing does not. The comparison of expressions
        // itself is left to compare_template_param_constant_expr.
        if (ia->expr == nullptr || ib->expr == nullptr)
            return ia->expr == ib->expr;
        return compare_template_param_constant_expr(ia->expr, ib->expr);
    default:
        internal_error("f_identical_types: bad templ param type kind");
    }
}

} // namespace

namespace {

// Two classes that stand for template parameters ("T::*" in two
// declarations of one template): they agree when their parameters do.
a_boolean proxies_of_template_params(a_type* a, a_type* b) {
    // Both must be such classes. If only one is, the callers go on to the ordinary class
    // comparison.
    return template_param_of_proxy_class(a) != nullptr &&
           template_param_of_proxy_class(b) != nullptr;
}

} // namespace

// Decides whether two types are the same type. It compares nodes first, then qualifiers, then
// kinds, and finally descends into the components. null is identical to null at most through the
// node comparison. The loop exists for replace_by_canonical: after a replacement the tests run
// again on the new pair.
a_boolean f_identical_types(a_type* a, a_type* b, unsigned options) {
    for (;;) {
        if (same_type_entry(a, b))
            return TRUE;
        if (a == nullptr || b == nullptr)
            return FALSE;
        // The unstripped types are kept because alignments_agree needs any alignment that a
        // typeref carries.
        a_type* orig_a = a;
        a_type* orig_b = b;
        // Has to come before the typerefs are stripped, as they hold the qualifiers. Array
        // elements are included, so an array of const int and an array of int differ here already.
        if (!qualifier_sets_equal(accumulated_type_qualifiers(a, FALSE),
                                  accumulated_type_qualifiers(b, FALSE)))
            return FALSE;
        if ((options & ito_typedef_names_count) && a->kind == tk_typeref) {
            if (b->kind != tk_typeref ||
                !qualifier_sets_equal(a->variant.typeref.qualifiers,
                                      b->variant.typeref.qualifiers) ||
                !same_name(a->source_corresp.name, b->source_corresp.name))
                return FALSE;
            // With typedef names significant, one typeref level is compared at a time and the next
            // is handled by the recursive call, so a differing name further down is still found.
            return f_identical_types(a->variant.typeref.type, b->variant.typeref.type, options);
        }
        a = skip_typerefs(a);
        b = skip_typerefs(b);
        if (same_type_entry(a, b))
            return TRUE;
        if (!kinds_match(a, b))
            return FALSE;
        if (replace_by_canonical(a, b))
            continue;
        // The allowance for a member against a non-member function applies to the outermost type.
        // Removing it here keeps a pointer parameter or return type from benefiting from it.
        unsigned component_options = options & ~ito_member_matches_nonmember;
        a_boolean result = FALSE;
        switch (a->kind) {
        case tk_integer: {
            a_boolean enum_a = (a->variant.integer.int_flags & itf_enum) != 0;
            a_boolean enum_b = (b->variant.integer.int_flags & itf_enum) != 0;
            if (enum_a || enum_b) {
                // Two enumeration nodes that are not the same entry can be one type only as
                // counterparts in different units. An enumeration is never identical to a plain
                // integer of the same kind, since result is still FALSE when this case is left.
                if (multiple_trans_units && (options & ito_record_corresp) && enum_a && enum_b)
                    result = check_and_set_type_corresp(a, b);
                break;
            }
            // The flags are needed besides the kind: wchar_t and the integer type it is
            // represented by can share a kind and must still be different types.
            result = a->variant.integer.int_kind == b->variant.integer.int_kind &&
                     (a->variant.integer.int_flags & (itf_wchar | itf_bool)) ==
                         (b->variant.integer.int_flags & (itf_wchar | itf_bool));
            break;
        }
        case tk_float:
        case tk_imaginary:
        case tk_complex:
            result = a->variant.floating.float_kind == b->variant.floating.float_kind;
            break;
        case tk_pointer:
            // ito_ignore_reference lets "int*" match "int&". It stays set for the components, so
            // it holds at the inner levels as well.
            result = ((options & ito_ignore_reference) ||
                      a->variant.pointer.is_reference == b->variant.pointer.is_reference) &&
                     f_identical_types(a->variant.pointer.type, b->variant.pointer.type,
                                       component_options);
            break;
        case tk_routine: {
            a_routine_type_supplement* ia = routine_info(a);
            a_routine_type_supplement* ib = routine_info(b);
            if (ia->this_class != nullptr && ib->this_class != nullptr) {
                if (!qualifier_sets_equal(ia->this_qualifiers, ib->this_qualifiers) ||
                    !f_identical_types(ia->this_class, ib->this_class, component_options))
                    break;
            } else if (ia->this_class != nullptr || ib->this_class != nullptr) {
                // One is a member function type and the other is not. This passes only with
                // ito_member_matches_nonmember, and only while neither side has const, volatile or
                // restrict, which an ordinary function could not express.
                const unsigned cvr = tq_const | tq_volatile | tq_restrict;
                if (!(options & ito_member_matches_nonmember) ||
                    qualifiers_include_any(ia->this_qualifiers, cvr) ||
                    qualifiers_include_any(ib->this_qualifiers, cvr))
                    break;
            }
            if (!f_identical_types(a->variant.routine.return_type, b->variant.routine.return_type,
                                   component_options) ||
                has_ellipsis(a) != has_ellipsis(b) || is_prototyped(a) != is_prototyped(b) ||
                !routine_linkages_are_identical(routine_linkage_kind(a), routine_linkage_kind(b)))
                break;
            a_param_type* pa = ia->param_type_list;
            a_param_type* pb = ib->param_type_list;
            for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
                // A mismatch leaves the loop with both pointers still set, and a difference in
                // length leaves one set. The test after the loop therefore covers both failures.
                if (!f_identical_types(pa->type, pb->type, component_options) ||
                    (pa->flags & pf_adjusted_by_lowering) != (pb->flags & pf_adjusted_by_lowering))
                    break;
            }
            result = pa == nullptr && pb == nullptr;
            break;
        }
        case tk_array:
            result = f_identical_types(a->variant.array.element_type, b->variant.array.element_type,
                                       component_options) &&
                     array_bounds_are_equal(a, b);
            break;
        case tk_class:
        case tk_struct:
        case tk_union:
            // In C++ two different class nodes can match as proxies of equal template parameters
            // or as equivalent dependent instances. In C they can match only as counterparts
            // recorded between units, otherwise result stays FALSE.
            if (is_cplusplus() && proxies_of_template_params(a, b))
                result = f_identical_types(template_param_of_proxy_class(a),
                                           template_param_of_proxy_class(b), component_options);
            else if (is_cplusplus())
                result = class_types_are_equivalent(a, b, FALSE);
            else if (multiple_trans_units && (options & ito_record_corresp))
                result = check_and_set_type_corresp(a, b);
            break;
        case tk_ptr_to_member:
            result = f_identical_types(a->variant.ptr_to_member.class_type,
                                       b->variant.ptr_to_member.class_type, component_options) &&
                     f_identical_types(a->variant.ptr_to_member.type, b->variant.ptr_to_member.type,
                                       component_options);
            break;
        case tk_template_param:
            result = identical_template_params(a, b, options);
            break;
        case tk_error:
        case tk_void:
        case tk_unknown:
            // These kinds have no further content, so the equal kind is enough.
            result = TRUE;
            break;
        default:
            internal_error("f_identical_types: bad type");
        }
        return result && alignments_agree(orig_a, orig_b, FALSE);
    }
}

// Looser than identity: options can ignore qualifiers or memory attributes, let error types match
// and accept unknown bounds. The order follows f_identical_types, including the restart after a
// canonical replacement. Unlike there, the qualifier result is held back until error types have
// been seen.
a_boolean f_types_are_compatible(a_type* a, a_type* b, unsigned options) {
    for (;;) {
        if (same_type_entry(a, b))
            return TRUE;
        if (a == nullptr || b == nullptr)
            return FALSE;
        a_type* orig_a = a;
        a_type* orig_b = b;
        a_boolean mismatch = FALSE;
        if (!(options & tco_ignore_qualifiers)) {
            a_type_qualifier_set qa = accumulated_type_qualifiers(a, FALSE);
            a_type_qualifier_set qb = accumulated_type_qualifiers(b, FALSE);
            // Memory and extended attributes leave both sets before the comparison, so const and
            // the like are still compared.
            if (options & tco_ignore_memory) {
                qa = remove_type_qualifiers(qa, tq_memory_attribute | tq_extended_attributes);
                qb = remove_type_qualifiers(qb, tq_memory_attribute | tq_extended_attributes);
            }
            mismatch = !qualifier_sets_equal(qa, qb);
        }
        a = skip_typerefs(a);
        b = skip_typerefs(b);
        // Must precede the return for mismatch: with this option an error type matches even when
        // the qualifiers differ, which avoids a second diagnostic for a type already reported.
        if ((options & tco_error_matches_all) && (a->kind == tk_error || b->kind == tk_error))
            return TRUE;
        if (mismatch)
            return FALSE;
        if (same_type_entry(a, b))
            return TRUE;
        if (!kinds_match(a, b))
            return FALSE;
        if (replace_by_canonical(a, b))
            continue;
        // These options describe the outermost level only. Ignoring qualifiers in "const int*"
        // against "int*", for example, would otherwise reach the pointee through the recursion.
        unsigned component_options =
            options & ~(tco_ignore_qualifiers | tco_unknown_bound_matches | tco_ignore_memory);
        a_boolean result = FALSE;
        switch (a->kind) {
        case tk_integer:
            // In C++ an enumeration is compatible with no type but itself, and that case has
            // returned above. In C it goes on and matches an integer type that has the same kind
            // and flags.
            if (is_cplusplus() && ((a->variant.integer.int_flags & itf_enum) ||
                                   (b->variant.integer.int_flags & itf_enum)))
                break;
            result = a->variant.integer.int_kind == b->variant.integer.int_kind &&
                     (a->variant.integer.int_flags & (itf_wchar | itf_bool)) ==
                         (b->variant.integer.int_flags & (itf_wchar | itf_bool));
            break;
        case tk_void:
        case tk_unknown:
            result = TRUE;
            break;
        case tk_float:
        case tk_imaginary:
        case tk_complex:
            result = a->variant.floating.float_kind == b->variant.floating.float_kind;
            break;
        case tk_pointer:
            result = a->variant.pointer.is_reference == b->variant.pointer.is_reference &&
                     f_types_are_compatible(a->variant.pointer.type, b->variant.pointer.type,
                                            component_options) &&
                     vyr_pointed_to_memory_compatible(a, b);
            break;
        case tk_routine: {
            if (!f_types_are_compatible(a->variant.routine.return_type,
                                        b->variant.routine.return_type, component_options) ||
                !routine_param_lists_match(a, b, component_options))
                break;
            a_routine_type_supplement* ia = routine_info(a);
            a_routine_type_supplement* ib = routine_info(b);
            // A comparison of pointers to members that ignores the class sets
            // tco_skip_member_class, and then neither the object qualifiers nor the class of the
            // function are looked at.
            if (!(component_options & tco_skip_member_class)) {
                if (!qualifier_sets_equal(ia->this_qualifiers, ib->this_qualifiers))
                    break;
                if ((ia->this_class == nullptr) != (ib->this_class == nullptr))
                    break;
                if (ia->this_class != nullptr &&
                    !f_types_are_compatible(ia->this_class, ib->this_class, component_options))
                    break;
            }
            // Read from options, because component_options has lost this flag. With it set the
            // routine matches without a look at the linkages.
            if (options & tco_ignore_memory) {
                result = TRUE;
                break;
            }
            result =
                routine_linkages_are_compatible(routine_linkage_kind(a), routine_linkage_kind(b),
                                                (options & tco_relaxed_linkage) != 0);
            break;
        }
        case tk_array: {
            // Qualifiers written on an array are those of its elements, so permission to ignore
            // them has to be handed down, though component_options drops it for other kinds.
            unsigned element_options = component_options | (options & tco_ignore_qualifiers);
            if (!f_types_are_compatible(a->variant.array.element_type,
                                        b->variant.array.element_type, element_options))
                break;
            // A variable-length array goes with any bound. "int[]" and "int[5]" are compatible in
            // C, but in C++ only when the caller passes tco_unknown_bound_matches.
            result = array_bounds_are_equal(a, b) || is_vla(a) || is_vla(b) ||
                     ((!is_cplusplus() || (options & tco_unknown_bound_matches)) &&
                      (has_unknown_bound(a) || has_unknown_bound(b)));
            break;
        }
        case tk_class:
        case tk_struct:
        case tk_union:
            if (is_cplusplus() && proxies_of_template_params(a, b))
                result = f_identical_types(template_param_of_proxy_class(a),
                                           template_param_of_proxy_class(b), 0);
            else if (is_cplusplus())
                result = class_types_are_equivalent(a, b, (options & tco_error_matches_all) != 0);
            else if (multiple_trans_units && (options & tco_record_corresp))
                result = check_and_set_type_corresp(a, b);
            break;
        case tk_ptr_to_member: {
            unsigned member_options = component_options;
            // With tco_pm_member_only the classes of the two pointers are not compared, so the
            // class inside a member function type must be skipped as well, or it would cause the
            // mismatch just ruled out.
            if (component_options & tco_pm_member_only)
                member_options |= tco_skip_member_class;
            result =
                f_types_are_compatible(a->variant.ptr_to_member.type, b->variant.ptr_to_member.type,
                                       member_options) &&
                ((component_options & tco_pm_member_only) ||
                 f_types_are_compatible(a->variant.ptr_to_member.class_type,
                                        b->variant.ptr_to_member.class_type, component_options));
            break;
        }
        case tk_template_param:
            result = f_identical_types(a, b, 0);
            break;
        case tk_error:
            // Two separate error nodes do not match here: result stays FALSE. Callers that want
            // errors to match pass tco_error_matches_all, which returns earlier.
            break;
        default:
            internal_error("f_types_are_compatible: bad type");
        }
        return result && alignments_agree(orig_a, orig_b, (options & tco_error_matches_all) != 0);
    }
}

// Compares the parameter lists of two routine types, including C functions declared without a
// prototype. The return types are the caller's business. One list being longer than the other is a
// mismatch.
a_boolean routine_param_lists_match(a_type* a, a_type* b, unsigned options) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    a_boolean c_mode = !is_cplusplus();
    a_boolean proto_a = is_prototyped(a);
    a_boolean proto_b = is_prototyped(b);
    if (has_ellipsis(a) != has_ellipsis(b)) {
        // In extended C a function without a prototype counts as if it had an ellipsis. "int f()"
        // against "int f(int, ...)" gives TRUE on both sides and goes on, while "int f(int)"
        // against "int f(int, ...)" gives FALSE against TRUE and fails.
        if (!(c_mode && c_extended_type_mode &&
              (has_ellipsis(a) || !proto_a) == (has_ellipsis(b) || !proto_b)))
            return FALSE;
    }
    a_param_type* first;
    a_param_type* second;
    a_boolean one_unprototyped = FALSE;
    if (proto_a && proto_b) {
        first = routine_info(a)->param_type_list;
        second = routine_info(b)->param_type_list;
    } else if (c_mode && !proto_a) {
        // Neither C declaration states its parameters in a prototype, so there is nothing to
        // contradict.
        if (!proto_b)
            return TRUE;
        one_unprototyped = TRUE;
        first = routine_info(b)->param_type_list;
        // Without an old-style list the prototype is compared with its own promoted types, which
        // asks whether a call without a prototype would pass the right arguments. "int f(char)"
        // fails against "int f()", as char becomes int; "int f(int)" passes.
        second = old_style_params(a) != nullptr ? old_style_params(a) : first;
    } else if (!proto_b) {
        one_unprototyped = TRUE;
        first = routine_info(a)->param_type_list;
        // The same as above with the sides exchanged. first is the prototype in both cases, since
        // the loop promotes the types of second only.
        second = old_style_params(b) != nullptr ? old_style_params(b) : first;
    } else {
        first = routine_info(a)->param_type_list;
        second = routine_info(b)->param_type_list;
    }
    for (; first != nullptr && second != nullptr; first = first->next, second = second->next) {
        if ((options & tco_param_qualifiers_equal) &&
            !qualifier_sets_equal(first->qualifiers, second->qualifiers))
            return FALSE;
        a_type* ta = first->type;
        a_type* tb = second->type;
        if (c_mode) {
            // Stripping drops the parameter's own qualifiers, so "int f(const int)" and "int
            // f(int)" match in C. Qualifiers of a pointee lie below the pointer node and are still
            // compared.
            ta = skip_typerefs(ta);
            tb = skip_typerefs(tb);
            if (one_unprototyped && !(options & tco_no_default_promotion))
                tb = skip_typerefs(type_after_default_promotion(tb));
        }
        // Extended C also accepts a parameter that is a transparent union with a member of the
        // other parameter's type.
        if (!f_types_are_compatible(ta, tb, options) &&
            !(c_mode && c_extended_type_mode && transparent_union_member_matches(ta, tb)))
            return FALSE;
    }
    return first == nullptr && second == nullptr;
}

// Compares the object qualifiers but not the classes themselves, only whether both types have one.
// Callers that care about the class have to compare it separately.
a_boolean member_routine_qualifiers_match(a_type* a, a_type* b) {
    a_routine_type_supplement* ia = routine_info(skip_typerefs(a));
    a_routine_type_supplement* ib = routine_info(skip_typerefs(b));
    if (ia->this_class == nullptr && ib->this_class == nullptr)
        return TRUE;
    if (ia->this_class == nullptr || ib->this_class == nullptr)
        return FALSE;
    return qualifier_sets_equal(ia->this_qualifiers, ib->this_qualifiers);
}

// Compares the outermost bound alone; the elements are left to the caller. Two unknown bounds are
// equal, since both have a count of 0. A bound held as a constant and one held as a count are
// unequal.
a_boolean array_bounds_are_equal(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    fe_assert(a->kind == tk_array && b->kind == tk_array);
    // The length of a variable-length array is not known here, so it never equals another bound.
    // f_types_are_compatible accepts such arrays by a test of its own.
    if (is_vla(a) || is_vla(b))
        return FALSE;
    uint8_t fa = a->variant.array.array_flags;
    uint8_t fb = b->variant.array.array_flags;
    if (fa & atf_expr_bound) {
        if (!(fb & atf_expr_bound))
            return FALSE;
        an_expr_node* ea = a->variant.array.bound_expr;
        an_expr_node* eb = b->variant.array.bound_expr;
        // Expression bounds can be equal only when both are plain constant nodes. Other
        // expressions are not compared and count as different, even if they are written alike.
        return ea != nullptr && eb != nullptr && ea->kind == enk_constant &&
               eb->kind == enk_constant &&
               compare_constants_plain(ea->variant.constant, eb->variant.constant);
    }
    if (fb & atf_expr_bound)
        return FALSE;
    if (!(fa & atf_constant_bound) && !(fb & atf_constant_bound))
        return a->variant.array.number_of_elements == b->variant.array.number_of_elements;
    if ((fa & atf_constant_bound) && (fb & atf_constant_bound))
        return compare_constants_plain(a->variant.array.bound_constant,
                                       b->variant.array.bound_constant);
    return FALSE;
}

// Two class nodes are equivalent when they are instances of the same or a corresponding template
// with equivalent arguments. Without allow_non_dependent both must be dependent. Classes that have
// no symbol, or do not come from a template, match only as the same node.
a_boolean class_types_are_equivalent(a_type* a, a_type* b, a_boolean allow_non_dependent) {
    if (same_type_entry(a, b))
        return TRUE;
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    if (same_type_entry(a, b))
        return TRUE;
    if (a->source_corresp.symbol == nullptr || b->source_corresp.symbol == nullptr)
        return FALSE;
    a_class_type_supplement* ea = a->variant.class_struct_union.extra_info;
    a_class_type_supplement* eb = b->variant.class_struct_union.extra_info;
    if (ea == nullptr || eb == nullptr || ea->template_entry == nullptr ||
        eb->template_entry == nullptr)
        return FALSE;
    a_template* ta = ea->template_entry;
    a_template* tb = eb->template_entry;
    // Instances of template template parameters of two declarations of one
    // template ("F<int>" under each header) agree when the parameters do.
    a_symbol* sa = ta->source_corresp.symbol;
    a_symbol* sb = tb->source_corresp.symbol;
    const a_boolean same_params =
        sa != nullptr && sb != nullptr && sa->kind == sk_class_template &&
        sb->kind == sk_class_template && same_template(sa->variant.template_info,
                                                       sb->variant.template_info);
    if (ta != tb && !entities_correspond(ta, tb, iek_template) &&
        !class_templates_equivalent(sa, sb) && !same_params)
        return FALSE;
    // Strict callers want equivalence between dependent instances, which may have several nodes
    // for one type. For other instances the node comparison at the top has already given the
    // answer.
    if (!allow_non_dependent && !(is_dependent_class(a) && is_dependent_class(b)))
        return FALSE;
    return equiv_template_arg_lists(template_args_of_class(a), template_args_of_class(b),
                                    allow_non_dependent ? 1 : 0);
}

namespace {

void check_linkage_kind(a_name_linkage_kind kind, a_boolean accept_none, const char* routine) {
    if (kind == nlk_cplusplus || kind == nlk_c)
        return;
    // A missing linkage is tolerated for the compatibility check once an error has been counted.
    // The identity check passes FALSE and so insists on C or C++ linkage even then.
    if (accept_none && kind == nlk_none && front_end_error_count > 0)
        return;
    assertion_failed(__FILE__, __LINE__, routine, "unexpected linkage for routine type");
}

} // namespace

a_boolean routine_linkages_are_compatible(a_name_linkage_kind a, a_name_linkage_kind b, a_boolean) {
    check_linkage_kind(a, TRUE, "routine_linkages_are_compatible:");
    check_linkage_kind(b, TRUE, "routine_linkages_are_compatible:");
    // Linkage is not part of a routine type's identity here.
    return TRUE;
}

// The result does not depend on the arguments. The calls serve to catch a routine type whose
// linkage was never set.
a_boolean routine_linkages_are_identical(a_name_linkage_kind a, a_name_linkage_kind b) {
    check_linkage_kind(a, FALSE, "routine_linkages_are_identical:");
    check_linkage_kind(b, FALSE, "routine_linkages_are_identical:");
    return TRUE;
}

// Either argument may be the union. The other one is compared with each member unstripped, so its
// qualifiers must equal those of the member.
a_boolean transparent_union_member_matches(a_type* a, a_type* b) {
    a_type* sa = skip_typerefs(a);
    a_type* sb = skip_typerefs(b);
    auto matches = [](a_type* u, a_type* other) -> a_boolean {
        if (u->kind != tk_union ||
            !(u->variant.class_struct_union.class_flags3 & ctf3_transparent_union))
            return FALSE;
        for (a_field* f = u->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
            if (f_identical_types(f->type, other, 0))
                return TRUE;
        }
        return FALSE;
    };
    return matches(sa, b) || matches(sb, a);
}

// Tells whether a new routine type can stand beside symbol as an overload. TRUE means that it can,
// or that this check does not apply, as for templates and symbols that are not functions. On
// FALSE, error holds the message to give.
a_boolean overload_distinguishable(a_symbol* symbol, a_type* routine_type, a_template* templ,
                                   int* error) {
    *error = 0;
    if (templ != nullptr || symbol == nullptr)
        return TRUE;
    // A set is distinguishable when each of its routines is.
    if (symbol->kind == sk_overloaded_function) {
        for (a_symbol* m = symbol->variant.overloaded_function.first; m != nullptr; m = m->next)
            if (!overload_distinguishable(m, routine_type, templ, error))
                return FALSE;
        return TRUE;
    }
    if (symbol->kind != sk_routine && symbol->kind != sk_member_function)
        return TRUE;
    a_routine* candidate = symbol->variant.routine.ptr;
    if (candidate == nullptr)
        return TRUE;
    if (candidate->template_entry != nullptr || candidate->type == nullptr)
        return TRUE;
    a_type* ct = skip_typerefs(candidate->type);
    a_type* nt = skip_typerefs(routine_type);
    a_routine_type_supplement* ic = routine_info(ct);
    a_routine_type_supplement* in = routine_info(nt);
    // If only one of the two has a class, the classes do not separate them. That lets a static and
    // a non-static member with equal parameters go on to the error below.
    a_boolean classes_agree = ic->this_class == nullptr || in->this_class == nullptr ||
                              (qualifier_sets_equal(ic->this_qualifiers, in->this_qualifiers) &&
                               f_identical_types(ic->this_class, in->this_class, 0));
    if (!classes_agree || has_ellipsis(ct) != has_ellipsis(nt))
        return TRUE;
    a_param_type* pc = ic->param_type_list;
    a_param_type* pn = in->param_type_list;
    for (; pc != nullptr && pn != nullptr; pc = pc->next, pn = pn->next) {
        // One pair of incompatible parameter types makes the functions distinct, as does a
        // different length of the lists tested after the loop.
        if (!f_types_are_compatible(pc->type, pn->type, 0) ||
            (pc->flags & pf_deducible) != (pn->flags & pf_deducible))
            return TRUE;
    }
    if (pc != nullptr || pn != nullptr)
        return TRUE;
    // The parameters are equal. If just one function has an object parameter, the error is 751.
    // Otherwise only the return types can differ, which gives 311.
    if ((ic->this_class == nullptr) != (in->this_class == nullptr)) {
        *error = 751;
    } else {
        // Equal return types would make this a repeated declaration, not an overload, and the
        // caller must have recognised that before calling.
        if (f_types_are_compatible(ct->variant.routine.return_type, nt->variant.routine.return_type,
                                   0))
            internal_error("overload_distinguishable: types compatible");
        *error = 311;
    }
    return FALSE;
}

// Accepts identical types, pointers to identical types, and a class a that has b as an
// unambiguous, accessible base. One pointer level is removed when both are pointers. The order
// matters: a base on the a side and a derived class on the b side gives FALSE.
a_boolean types_are_identical_or_related_classes(a_type* a, a_type* b) {
    if (f_identical_types(a, b, 0))
        return TRUE;
    a_type* sa = skip_typerefs(a);
    a_type* sb = skip_typerefs(b);
    if (is_pointer_type(sa) && is_pointer_type(sb)) {
        sa = skip_typerefs(sa->variant.pointer.type);
        sb = skip_typerefs(sb->variant.pointer.type);
        if (f_identical_types(sa, sb, 0))
            return TRUE;
    }
    if (!is_class_kind_type(sa) || !is_class_kind_type(sb))
        return FALSE;
    a_base_class* entry = find_base_class(sa, sb);
    return entry != nullptr && !(entry->flags & bcf_ambiguous) &&
           derivation_path_is_accessible(entry);
}

// A weaker test for C-style merging of pointees and integers. After plain compatibility fails it
// accepts integers that differ in sign or merely agree in size, and pointers to such types, as
// long as the alignments are equal.
a_boolean types_are_compatible_for_composite(a_type* a, a_type* b) {
    if (f_types_are_compatible(a, b, tco_error_matches_all))
        return TRUE;
    a_type* sa = skip_typerefs(a);
    a_type* sb = skip_typerefs(b);
    if (!kinds_match(sa, sb) || type_alignment(a) != type_alignment(b))
        return FALSE;
    if (sa->kind == tk_integer) {
        // In migration mode int goes with unsigned int but not with another type of the same size.
        // Otherwise the equal size is enough.
        if (migration_mode)
            return signed_integer_kind_of(sa, sb);
        return sa->size == sb->size;
    }
    if (sa->kind != tk_pointer || sa->variant.pointer.is_reference ||
        sb->variant.pointer.is_reference || !vyr_pointed_to_memory_compatible(sa, sb))
        return FALSE;
    a_type* pa = sa->variant.pointer.type;
    a_type* pb = sb->variant.pointer.type;
    if (same_type_entry(pa, pb))
        return TRUE;
    // Normally the looser test is applied again at the next pointer level. In migration mode the
    // pointees have to be properly compatible.
    if (!migration_mode ? types_are_compatible_for_composite(pa, pb)
                        : f_types_are_compatible(pa, pb, tco_error_matches_all))
        return TRUE;
    auto plain_char = [](a_type* t) -> a_boolean {
        t = skip_typerefs(t);
        if (t->kind != tk_integer || !is_integral_type(t) ||
            (t->variant.integer.int_flags & (itf_bool | itf_wchar)))
            return FALSE;
        an_integer_kind k = t->variant.integer.int_kind;
        return k == ik_char || k == ik_signed_char || k == ik_unsigned_char;
    };
    // A pointer to void is allowed to meet a pointer to one of the three char types, in either
    // order.
    return (is_void_type(pa) && plain_char(pb)) || (is_void_type(pb) && plain_char(pa));
}

// ---------------------------------------------------------------------------
// Composite types

namespace {

// The new type made by a composite, re-qualified like a (memory attribute
// excepted).
a_type* requalify_composite(a_type* result, a_type* a) {
    // composite_type builds its new node from stripped types, so the qualifiers of a have to be
    // put back. The memory attribute is left out on purpose.
    a_type_qualifier_set q =
        remove_type_qualifiers(accumulated_type_qualifiers(a, FALSE), tq_memory_attribute);
    if (qualifiers_are_empty(q))
        return result;
    return make_qualified_type(result, q);
}

// A new array type like model with the element type given.
a_type* new_array_like(a_type* model, a_type* element) {
    a_type* array = alloc_type(tk_array);
    // Copies the array part but not the size, because set_type_size returns at once for a node
    // that already has one. The bound stays that of model.
    array->variant.array = model->variant.array;
    array->variant.array.element_type = element;
    // Clearing this makes set_array_type_size repeat the limit check for memory-qualified
    // elements, since the new element type can change the size.
    array->variant.array.array_flags &= uint8_t(~atf_size_checked);
    array->flags = uint8_t((array->flags & ~tf_incomplete) | (model->flags & tf_incomplete));
    set_type_size(array);
    return array;
}

} // namespace

// Merges two compatible types into one that has the information of both. Where one of them already
// is the merged type, that very node is returned, so typedef names survive and callers can compare
// pointers to see whether something new was made. The arguments must have passed a compatibility
// check.
a_type* composite_type(a_type* a, a_type* b) {
    if (same_type_entry(a, b))
        return a;
    a_type* sa = skip_typerefs(a);
    a_type* sb = skip_typerefs(b);
    if (same_type_entry(sa, sb))
        return a;
    if (!kinds_match(sa, sb)) {
        // Different kinds are acceptable only when one side is an error type, and the result is
        // then an error type too.
        if (sa->kind != tk_error && sb->kind != tk_error)
            internal_error("composite_type: kinds not equal");
        return get_error_type();
    }
    a_type* result;
    switch (sa->kind) {
    case tk_pointer: {
        a_type* pa = sa->variant.pointer.type;
        a_type* pb = sb->variant.pointer.type;
        a_type* c = composite_type(pa, pb);
        // The merged pointee is the one a already points to, so a itself is the answer and no new
        // pointer is made.
        if (c == pa)
            return a;
        if (c == pb)
            return b;
        result = sa->variant.pointer.is_reference ? make_reference_type(c) : make_pointer_type(c);
        break;
    }
    case tk_routine:
        result = composite_routine_type(sa, sb);
        break;
    case tk_array:
        // The arguments are exchanged, so where both arrays would serve, that of b is returned.
        result = composite_array_type(sb, sa);
        break;
    case tk_ptr_to_member: {
        a_type* ma = sa->variant.ptr_to_member.type;
        a_type* mb = sb->variant.ptr_to_member.type;
        a_type* c = composite_type(ma, mb);
        if (c == ma)
            return a;
        if (c == mb)
            return b;
        result = make_ptr_to_member_type(c, sa->variant.ptr_to_member.class_type);
        break;
    }
    case tk_template_param: {
        const a_template_param_type_supplement* ia = sa->variant.template_param.extra_info;
        const a_template_param_type_supplement* ib = sb->variant.template_param.extra_info;
        auto empty = [](const a_template_param_type_supplement* s) -> a_boolean {
            return s == nullptr ||
                   (s->type == nullptr && s->word_1 == 0 && s->word_2 == 0 && s->expr == nullptr);
        };
        // The side with details is preferred: b is taken when a has none and b has some, and a in
        // all other cases.
        return empty(ia) && !empty(ib) ? b : a;
    }
    case tk_typeref:
        internal_error("composite_type: bad type kind");
    default:
        // Kinds without components that could be completed are equal by now, so a stands for both.
        // A value beyond tk_unknown is not a valid kind.
        if (sa->kind > tk_unknown)
            internal_error("composite_type: bad type kind");
        return a;
    }
    // The stripped node came back unchanged, so the original with its name and qualifiers replaces
    // it. Only a node that is neither of the two needs its qualifiers restored.
    if (result == sa)
        result = a;
    else if (result == sb)
        result = b;
    else if (result != nullptr)
        result = requalify_composite(result, a);
    if (extended_type_mode() && sa->kind == sb->kind && result != nullptr) {
        result = merge_routine_type_flags(result, sa);
        result = merge_routine_type_flags(result, sb);
    }
    return result;
}

// Chooses the array with the most definite bound as the model and merges the element types.
// "int[]" and "int[5]" give the existing node for int[5]; a new node is made only if no argument
// has both the right bound and the right element.
a_type* composite_array_type(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    auto plain_nonzero = [](a_type* t) -> a_boolean {
        return has_plain_count(t) && t->variant.array.number_of_elements != 0;
    };
    auto vla_known = [](a_type* t) -> a_boolean {
        return is_vla(t) && (t->variant.array.array_flags & atf_vla_bound_known);
    };
    a_type* model;
    // The order is the ranking of bounds: a non-zero count, then a variable-length array whose
    // bound is known, then other variable-length arrays, then constant bounds. Within a rank, a
    // wins.
    if (plain_nonzero(a))
        model = a;
    else if (plain_nonzero(b))
        model = b;
    else if (vla_known(a))
        model = a;
    else if (vla_known(b))
        model = b;
    else if (is_vla(a))
        model = a;
    else if (is_vla(b))
        model = b;
    else if (a->variant.array.array_flags & atf_constant_bound) {
        if (!array_bounds_are_equal(a, b))
            internal_error("composite_array_type: unequal constant bounds");
        model = a;
    } else if (b->variant.array.array_flags & atf_constant_bound) {
        model = b;
    } else {
        // Both of unknown bound (or both with an explicit zero bound).
        model = a;
    }
    a_type* ea = a->variant.array.element_type;
    a_type* eb = b->variant.array.element_type;
    a_type* element = composite_type(ea, eb);
    // Compares flags and count but not bound expressions. This is why the two returns below refuse
    // to reuse an array with an expression bound.
    auto same_bound = [](a_type* x, a_type* y) -> a_boolean {
        return x->variant.array.array_flags == y->variant.array.array_flags &&
               x->variant.array.number_of_elements == y->variant.array.number_of_elements;
    };
    if (element == ea && same_bound(model, a) && !(a->variant.array.array_flags & atf_expr_bound))
        return a;
    if (element == eb && same_bound(model, b) && !(b->variant.array.array_flags & atf_expr_bound))
        return b;
    return new_array_like(model, element);
}

// Merges two parameter types and adds two rules for C: a transparent union beats the member type
// it was matched with, and differing qualifiers of the parameter itself are dropped.
a_type* composite_param_type(a_type* a, a_type* b) {
    if (!is_cplusplus()) {
        a_type* sa = skip_typerefs(a);
        a_type* sb = skip_typerefs(b);
        if (c_extended_type_mode && sa->kind != sb->kind) {
            auto transparent = [](a_type* t) -> a_boolean {
                return t->kind == tk_union &&
                       (t->variant.class_struct_union.class_flags3 & ctf3_transparent_union);
            };
            if (transparent(sa) || transparent(sb)) {
                fe_assert(transparent_union_member_matches(a, b));
                return transparent(sa) ? a : b;
            }
        }
        if (!qualifier_sets_equal(accumulated_type_qualifiers(a, FALSE),
                                  accumulated_type_qualifiers(b, FALSE)))
            return composite_type(unqualified_type(a), unqualified_type(b));
    }
    return composite_type(a, b);
}

// Merges two function types. It first finds out whether a or b already holds everything the result
// needs, and builds a new node only if neither does. keep_a and keep_b start out as candidates and
// are struck off by each piece of information that the other side alone has.
a_type* composite_routine_type(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    a_routine_type_supplement* ia = routine_info(a);
    a_routine_type_supplement* ib = routine_info(b);
    a_boolean proto_a = is_prototyped(a);
    a_boolean proto_b = is_prototyped(b);
    a_boolean proto_any = proto_a || proto_b;
    a_type* ra = a->variant.routine.return_type;
    a_type* rb = b->variant.routine.return_type;
    a_type* ret = composite_type(ra, rb);
    // If one side has a prototype, the side without one cannot be the result. For "int f()" and
    // "int f(int)", keep_a is FALSE and the second type is returned.
    a_boolean keep_a = ret == ra && proto_a == proto_any;
    a_boolean keep_b = ret == rb && proto_b == proto_any;
    if (!proto_a && !proto_b) {
        // An old-style list on the other side would be lost, so a type is reusable only when the
        // other has no such list.
        keep_a = keep_a && ib->param_type_list == nullptr;
        keep_b = keep_b && ia->param_type_list == nullptr;
    } else if (proto_a && proto_b) {
        size_t na = 0;
        size_t nb = 0;
        for (a_param_type* p = ia->param_type_list; p != nullptr; p = p->next)
            ++na;
        for (a_param_type* p = ib->param_type_list; p != nullptr; p = p->next)
            ++nb;
        // Both prototypes passed the compatibility check, which demands lists of equal length. The
        // loop below depends on this, as it tests pa alone before stepping both.
        if (na != nb)
            internal_error("composite_routine_type: unequal length param lists");
        for (a_param_type *pa = ia->param_type_list, *pb = ib->param_type_list;
             pa != nullptr && (keep_a || keep_b); pa = pa->next, pb = pb->next) {
            if (is_cplusplus()) {
                // A default argument on one side is missing or must be preserved on the other, so
                // it rules out returning the other side.
                if (has_default_arg(pa))
                    keep_b = FALSE;
                if (has_default_arg(pb))
                    keep_a = FALSE;
            }
            a_type* c = composite_param_type(pa->type, pb->type);
            if (c != pa->type)
                keep_a = FALSE;
            if (c != pb->type)
                keep_b = FALSE;
        }
    }
    if (is_cplusplus()) {
        // x covers y when every exception specification and explicit linkage that y has is present
        // on x too. A side that does not cover the other cannot be returned as it stands.
        auto covers = [](a_routine_type_supplement* x, a_routine_type_supplement* y) -> a_boolean {
            if (y->exception_specification != nullptr && x->exception_specification == nullptr)
                return FALSE;
            return !(y->linkage_flags & rtl_explicit_linkage) ||
                   (x->linkage_flags & rtl_explicit_linkage) != 0;
        };
        keep_a = keep_a && covers(ia, ib);
        keep_b = keep_b && covers(ib, ia);
    }
    if (keep_a)
        return a;
    if (keep_b)
        return b;

    // Neither side was enough. The new node is filled piece by piece, so a field added to the
    // routine supplement has to be handled below or it is lost in the merge.
    a_type* result = alloc_type(tk_routine);
    a_routine_type_supplement* ir = routine_info(result);
    result->variant.routine.return_type = ret;
    if (!proto_a && !proto_b) {
        a_param_type* list =
            ia->param_type_list != nullptr ? ia->param_type_list : ib->param_type_list;
        ir->param_type_list = copy_param_type_list(list, TRUE);
    } else if (proto_a != proto_b) {
        // With one prototype, its list is the one to keep, since the other side states no types
        // that could add to it.
        ir->param_type_list =
            copy_param_type_list(proto_a ? ia->param_type_list : ib->param_type_list, TRUE);
    } else {
        a_param_type** tail = &ir->param_type_list;
        a_param_type* pa = ia->param_type_list;
        a_param_type* pb = ib->param_type_list;
        for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
            a_param_type* p = alloc_param_type(composite_param_type(pa->type, pb->type));
            p->name = pa->name;
            p->qualifiers = pa->qualifiers;
            if (is_cplusplus()) {
                // Takes the default argument of a if it has one, else that of b. The test that
                // follows covers the case where neither has one.
                a_param_type* with_default = has_default_arg(pa) ? pa : pb;
                if (has_default_arg(with_default)) {
                    p->default_arg = with_default->default_arg;
                    p->flags2 |= with_default->flags2 & pf2_has_default_arg;
                    p->flags |= with_default->flags & pf_deferred_default_arg;
                }
                // The parameter types were compatible, so marks derived from them must agree. The
                // marks are then copied from a.
                if ((pa->flags & pf_deducible) != (pb->flags & pf_deducible) ||
                    (pa->flags & pf_class_checked) != (pb->flags & pf_class_checked))
                    internal_error("composite_routine_type: param marks differ");
                p->flags |= pa->flags & (pf_deducible | pf_class_checked);
            }
            *tail = p;
            tail = &p->next;
        }
        if (pa != nullptr || pb != nullptr)
            internal_error("composite_routine_type: param lists out of sync");
    }
    if (proto_any)
        ir->flags3 |= rtf3_prototyped;
    ir->flags3 |= ia->flags3 & rtf3_has_ellipsis;
    if (is_cplusplus()) {
        ir->this_class = ia->this_class;
        ir->this_qualifiers = ia->this_qualifiers;
        ir->exception_specification = ia->exception_specification != nullptr
                                          ? ia->exception_specification
                                          : ib->exception_specification;
        // If both sides state a linkage, that of a is used; if neither does, the bits of the new
        // node are left alone.
        a_routine_type_supplement* explicit_side = (ia->linkage_flags & rtl_explicit_linkage) ? ia
                                                   : (ib->linkage_flags & rtl_explicit_linkage)
                                                       ? ib
                                                       : nullptr;
        if (explicit_side != nullptr)
            ir->linkage_flags =
                uint8_t((ir->linkage_flags & ~0x0E) | (explicit_side->linkage_flags & 0x0E));
        check_return_type_class(result, nullptr);
    }
    return result;
}

// ===========================================================================
// Type conversions and promotions
// ===========================================================================

void clear_conversion_info(a_conversion_description* info) {
    *info = a_conversion_description{};
    // A diagnostic is a warning unless a rule raises it to es_discretionary_error. The severity
    // means something only when diag_code is not 0.
    info->diag_severity = es_warning;
}

// Looks at the base class path and the pointer conversion mark only. Added qualifiers or a pending
// diagnostic do not make a conversion non-trivial here.
a_boolean conversion_is_trivial(const a_conversion_description* info) {
    return info->base_derivation == nullptr && !info->is_pointer_conversion;
}

// Applies the integral promotions with the target's sizes. A type that is not promoted is returned
// as it was passed in, with its typedef name, and types that are not integers are unaffected.
a_type* type_after_integral_promotion(a_type* type) {
    a_type* sk = skip_typerefs(type);
    if (sk->kind != tk_integer)
        return type;
    uint8_t flags = sk->variant.integer.int_flags;
    if (flags & itf_bool)
        return get_integer_type(ik_int);
    an_integer_kind kind = sk->variant.integer.int_kind;
    a_boolean enum_or_wchar = (flags & (itf_enum | itf_wchar)) != 0;
    // Where int and long have the same size, a C++ enumeration or wchar_t represented as long goes
    // to int, and one represented as unsigned long to unsigned int, in preference to the long
    // kinds.
    if (is_cplusplus() && enum_or_wchar && (kind == ik_long || kind == ik_unsigned_long) &&
        targ_sizeof_int == targ_sizeof_long)
        return get_integer_type(kind == ik_long ? ik_int : ik_unsigned_int);
    a_type* result = type;
    auto as_unsigned_char = [] {
        // int can hold every unsigned char value only if it is larger than one byte; otherwise the
        // value has to go to unsigned int.
        return get_integer_type(targ_sizeof_int > 1 ? ik_int : ik_unsigned_int);
    };
    switch (kind) {
    case ik_char:
        // Plain char goes straight to int when the target makes it signed, and is treated like
        // unsigned char when it does not.
        result = int_kind_is_signed[ik_char] ? get_integer_type(ik_int) : as_unsigned_char();
        break;
    case ik_unsigned_char:
        result = as_unsigned_char();
        break;
    case ik_signed_char:
    case ik_short:
        result = get_integer_type(ik_int);
        break;
    case ik_unsigned_short:
        // With a 2-byte short and a 4-byte int the result is int. If both have 2 bytes, int could
        // not hold 65535, so it is unsigned int.
        result = get_integer_type(targ_sizeof_int > targ_sizeof_short ? ik_int : ik_unsigned_int);
        break;
    case ik_int:
    case ik_unsigned_int:
    case ik_long:
    case ik_unsigned_long:
    case ik_long_long:
    case ik_unsigned_long_long:
        break;
    default:
        internal_error("type_after_integral_promotion: bad int kind");
    }
    // Kinds as wide as int pass through the switch unchanged, but in C++ an enumeration or wchar_t
    // must not survive promotion. An enumeration of kind ik_unsigned_int becomes plain unsigned
    // int here.
    if (is_cplusplus()) {
        a_type* sr = skip_typerefs(result);
        if (sr->variant.integer.int_flags & (itf_enum | itf_wchar))
            result = get_integer_type(sr->variant.integer.int_kind);
    }
    return result;
}

// Gives the type an argument has when no prototype guides the call: small integers are promoted
// and float becomes double. Complex types, among others, are unchanged. References and pointers to
// a template parameter are left alone, while other pointers go through vyr_pointer_promotion.
a_type* type_after_default_promotion(a_type* type) {
    a_type* sk = skip_typerefs(type);
    switch (sk->kind) {
    case tk_integer:
        return type_after_integral_promotion(type);
    case tk_float:
        return sk->variant.floating.float_kind == fk_float ? get_float_type(fk_double) : type;
    case tk_imaginary:
        return sk->variant.floating.float_kind == fk_float ? get_imaginary_type(fk_double) : type;
    case tk_pointer:
        if (sk->variant.pointer.is_reference ||
            skip_typerefs(sk->variant.pointer.type)->kind == tk_template_param)
            return type;
        return vyr_pointer_promotion(type);
    default:
        return type;
    }
}

a_boolean signed_integer_kind_of(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    if (a->kind != tk_integer || b->kind != tk_integer)
        return FALSE;
    // Maps both kinds to their unsigned form, so int and unsigned int agree while int and long do
    // not, even if they have the same size.
    return unsigned_int_kind_of[a->variant.integer.int_kind] ==
           unsigned_int_kind_of[b->variant.integer.int_kind];
}

namespace {

// The enumeration of an integer type: itself, or the one recorded with it.
a_type* enumeration_of(a_type* type) {
    if (type->kind != tk_integer)
        return nullptr;
    if (type->variant.integer.int_flags & itf_enum)
        return type;
    // In C an integer node can remember the enumeration it came from. Null means that there is no
    // link to an enumeration, and standard_conversion_sequence treats that as a different one.
    a_type* base = type->variant.integer.base_type;
    if (base != nullptr && is_enum_type(base))
        return skip_typerefs(base);
    return nullptr;
}

inline a_boolean is_error_or_template_param(a_type* skipped) {
    return skipped->kind == tk_error || skipped->kind == tk_template_param;
}

// MISRA C rule 45 makes conversions to and from void pointers a diagnostic.
void apply_misra_rule_45(a_conversion_description* info) {
    if (!is_cplusplus() && misra_rule_enabled(45)) {
        info->diag_code = 1471;
        info->diag_severity = es_discretionary_error;
    }
}

// Memory attributes of two pointees: a conversion between different memories
// goes through the target.
a_boolean check_pointer_memories(a_type* source, a_type* target, a_type* sp, a_type* tp,
                                 a_boolean is_explicit, a_conversion_description* info) {
    // An error type has been reported already, so its memory is not questioned.
    if (is_error_type(sp) || is_error_type(tp))
        return TRUE;
    a_type_qualifier_set qs = accumulated_type_qualifiers(sp, FALSE);
    a_type_qualifier_set qt = accumulated_type_qualifiers(tp, FALSE);
    a_boolean ms = qualifiers_include_any(qs, tq_memory_attribute);
    a_boolean mt = qualifiers_include_any(qt, tq_memory_attribute);
    // The memories differ if one side alone names a memory or if the two name different ones.
    // vyr_composite_pointer_type then decides whether they can be combined, and null makes the
    // conversion fail.
    if (ms != mt || (ms && memory_attribute_index(qs) != memory_attribute_index(qt))) {
        int message = 0;
        a_type* result = vyr_composite_pointer_type(source, target, is_explicit, &message);
        if (result == nullptr)
            return FALSE;
        if (message != 0)
            info->diag_code = message;
        // An explicit cast takes on the combined pointer type. For an implicit conversion the
        // target type stands and no result type is recorded.
        if (is_explicit)
            info->result_type = result;
    }
    if (!vyr_pointed_to_memory_compatible(source, target))
        info->needs_memory_change = 1;
    return TRUE;
}

} // namespace

// Decides whether source converts to target implicitly or as part of a cast, and fills info, which
// is cleared first. It branches on the kind of the target and hands pointers and pointers to
// members to their own routines. TRUE can come with a diag_code, so callers must look at both.
a_boolean standard_conversion_sequence(a_type* source, a_boolean is_constant,
                                       a_boolean literal_mark, a_constant* constant, a_type* target,
                                       a_boolean is_explicit, a_boolean strict, int diagnostic,
                                       a_conversion_description* info) {
    clear_conversion_info(info);
    info->needs_conversion = 1;
    a_type* s = skip_typerefs(source);
    a_type* t = skip_typerefs(target);
    // An incomplete target accepts nothing but an error or template parameter source, which the
    // final return deals with.
    if (!(t->flags & tf_incomplete)) {
        if (t->kind == tk_integer && (t->variant.integer.int_flags & itf_bool)) {
            if (is_arithmetic_type(s)) {
                // bool to bool needs no code. Other arithmetic types do, because a value such as 2
                // has to become 1.
                if (is_bool_type(s))
                    info->needs_conversion = 0;
                return TRUE;
            }
            if (is_pointer_type(s) || s->kind == tk_ptr_to_member) {
                info->is_boolean_conversion = 1;
                return TRUE;
            }
        } else if (t->kind >= tk_integer && t->kind <= tk_complex) {
            if (f_identical_types(s, t, 0)) {
                info->needs_conversion = 0;
                return TRUE;
            }
            // C++ has no implicit conversion to an enumeration except from itself, which the
            // identity test above has let through.
            a_boolean refused = is_cplusplus() && t->kind == tk_integer &&
                                (t->variant.integer.int_flags & itf_enum);
            if (!refused && is_arithmetic_type(s)) {
                if (is_cplusplus()) {
                    a_type* promoted = type_after_default_promotion(s);
                    // The conversion is a promotion when the default promotion of the source
                    // already yields the target: short to int is one, short to long is not.
                    // Overload ranking needs the difference.
                    if (same_type_entry(skip_typerefs(promoted), t) ||
                        f_types_are_compatible(promoted, t, tco_error_matches_all))
                        info->is_promotion = 1;
                } else if (t->kind == tk_integer) {
                    a_type* te = enumeration_of(t);
                    a_type* se = enumeration_of(s);
                    // C allows an integer or another enumeration to be stored in an enumeration
                    // but gets a diagnostic for it. The absence of an enumeration on the source
                    // side also counts as different.
                    if (te != nullptr && !same_type_entry(te, se)) {
                        if (misra_rule_enabled(29)) {
                            info->diag_code = 1453;
                            info->diag_severity = es_discretionary_error;
                        } else {
                            info->diag_code = 188;
                        }
                    }
                }
                return TRUE;
            }
            // Extended C lets a pointer turn into an integer, with the diagnostic chosen by the
            // caller.
            if (!refused && !is_cplusplus() && c_extended_type_mode && t->kind == tk_integer &&
                is_pointer_type(s)) {
                info->diag_code = diagnostic;
                return TRUE;
            }
        } else if (t->kind == tk_pointer && !t->variant.pointer.is_reference) {
            return impl_pointer_conversion(source, is_constant, literal_mark, constant, target,
                                           is_explicit, strict, diagnostic, info);
        } else if (t->kind == tk_ptr_to_member) {
            return ptr_to_member_conversion(source, is_constant, constant, target, is_explicit,
                                            info);
        } else if (is_error_or_template_param(t)) {
            return TRUE;
        }
    }
    return is_error_or_template_param(s);
}

// Judges a conversion to pointer type in stages: special sources first, then a chain that asks
// whether the pointees go together at all, then the qualifiers, and last the memories. The chain
// ignores most qualifier differences, so the later stages must not be skipped. The caller must
// have cleared info.
a_boolean impl_pointer_conversion(a_type* source, a_boolean is_constant, a_boolean literal_mark,
                                  a_constant* constant, a_type* target, a_boolean is_explicit,
                                  a_boolean strict, int diagnostic, a_conversion_description* info) {
    a_type* t = skip_typerefs(target);
    if (t->kind != tk_pointer || t->variant.pointer.is_reference)
        internal_error("impl_pointer_conversion: dest_type is not pointer");
    a_type* s = skip_typerefs(source);
    a_type* tp = t->variant.pointer.type;
    if (s->kind == tk_template_param)
        return TRUE;
    // Has to come before the test of the source kind, since a null pointer constant can be an
    // integer. In C a null constant that already has a compatible pointer type is not marked as a
    // conversion.
    if (is_constant && constant != nullptr && is_null_pointer_constant(constant)) {
        if (!(!is_cplusplus() && is_pointer_type(s) &&
              f_types_are_compatible(s, t, tco_error_matches_all)))
            info->is_pointer_conversion = 1;
        return TRUE;
    }
    if (s->kind != tk_pointer || s->variant.pointer.is_reference) {
        // Extended C takes an integer for a pointer and gives the caller's diagnostic; strict
        // callers do not get this allowance.
        if (!is_cplusplus() && c_extended_type_mode && s->kind == tk_integer && !strict) {
            info->diag_code = diagnostic;
            return TRUE;
        }
        return s->kind == tk_error;
    }
    a_type* sp = s->variant.pointer.type;
    a_type* sps = skip_typerefs(sp);
    a_type* tps = skip_typerefs(tp);
    a_boolean accepted = FALSE;
    // Qualifiers are ignored in this test and examined further down, so "const int*" to "int*"
    // gets past this point but can still be refused.
    if (same_type_entry(sp, tp) ||
        f_types_are_compatible(
            sp, tp, tco_error_matches_all | tco_ignore_qualifiers | tco_relaxed_linkage)) {
        accepted = TRUE;
        info->needs_conversion = 0;
        // Gives the source pointee the qualifiers of the target. If the result is the target type,
        // the two differed in nothing but those qualifiers, and the conversion is marked as a
        // promotion.
        a_type* adjusted = make_pointer_type(
            make_qualified_type(unqualified_type(sp), accumulated_type_qualifiers(tp, FALSE)));
        if (same_type_entry(adjusted, t) || f_identical_types(adjusted, t, 0))
            info->is_promotion = 1;
    } else if (sps->kind == tk_error || tps->kind == tk_error ||
               (is_cplusplus() && in_template_definition_context() &&
                (type_tree_is_dependent(sp) || type_tree_is_dependent(tp)))) {
        accepted = TRUE;
    } else if (tps->kind == tk_void) {
        // Object pointers convert to a pointer to void, while pointers to functions and references
        // do not.
        if (sps->kind == tk_routine ||
            (sps->kind == tk_pointer && sps->variant.pointer.is_reference))
            return FALSE;
        accepted = TRUE;
        info->is_pointer_conversion = 1;
        apply_misra_rule_45(info);
    } else if (sps->kind == tk_void && !is_cplusplus() && tps->kind != tk_routine) {
        accepted = TRUE;
        apply_misra_rule_45(info);
    } else if (sps->kind == tk_void && is_cplusplus() && !is_explicit) {
        accepted = TRUE;
        info->diag_code = diagnostic;
        // The char types differ from each other, so a string literal given to "unsigned char*"
        // fails the compatibility test. It is let through here, with a diagnostic in migration
        // mode.
        info->diag_severity = es_discretionary_error;
    } else if (!strict && is_constant && constant != nullptr &&
               is_string_literal_address(constant) && is_character_type(sp) &&
               is_character_type(tp)) {
        accepted = TRUE;
        if (migration_mode)
            info->diag_code = diagnostic;
    } else if (is_cplusplus() && is_class_kind_type(sps) && is_class_kind_type(tps) &&
               (info->base_derivation = find_base_class(sps, tps)) != nullptr) {
        accepted = TRUE;
    } else {
        a_boolean added = FALSE;
        // Handles pointers of several levels, where qualifiers may be added under the rule
        // explained at similar_pointer_types. Strict C callers skip this and need a plain level by
        // level match.
        if (!(strict && !is_cplusplus()) && similar_pointer_types(sp, tp, &added, FALSE)) {
            accepted = TRUE;
            info->adds_qualification = added ? 1 : 0;
        } else if (qualification_conversion_possible(sp, tp, FALSE, &added)) {
            // The levels match and no qualifier is dropped, but the rule about const at the outer
            // levels is broken. It is accepted with the diagnostic, not silently.
            accepted = TRUE;
            info->diag_code = diagnostic;
        } else if (is_cplusplus()) {
            return FALSE;
        } else if (types_are_compatible_for_composite(sp, tp) || c_extended_type_mode) {
            accepted = TRUE;
            info->diag_code = diagnostic;
        } else {
            return FALSE;
        }
    }
    if (!accepted)
        return FALSE;
    // A written cast may remove qualifiers, so this stage is for implicit conversions only.
    if (!is_explicit) {
        a_type_qualifier_set qs = cv_part(accumulated_type_qualifiers(sp, FALSE));
        a_type_qualifier_set qt = cv_part(accumulated_type_qualifiers(tp, FALSE));
        if (!qualifier_sets_equal(qs, qt)) {
            // Holds the qualifiers of the source pointee that the target lacks. For "const int*"
            // to "int*" that is const; for "int*" to "const int*" it is empty and the conversion
            // just adds a qualifier.
            a_type_qualifier_set dropped = qualifier_set_difference(qt, qs);
            if (qualifiers_are_empty(dropped)) {
                info->adds_qualification = 1;
            } else if (is_cplusplus() && const_string_literals && literal_mark &&
                       qualifier_sets_equal(keep_type_qualifiers(dropped, tq_all), tq_const) &&
                       f_identical_types(unqualified_type(sp), unqualified_type(tp), 0)) {
                info->is_deprecated_string_conversion = 1;
            } else if (is_cplusplus()) {
                return FALSE;
            } else if (diagnostic == 144 || diagnostic == 167 || diagnostic == 513) {
                info->diag_code = diagnostic;
                info->diag_severity = es_discretionary_error;
            } else {
                return FALSE;
            }
        }
    }
    return check_pointer_memories(s, t, sp, tp, is_explicit, info);
}

// Converts between pointers to members. The class relation runs the opposite way to object
// pointers: a pointer to a member of a base converts to one for a derived class, as every derived
// object has that member. info must have been cleared by the caller.
a_boolean ptr_to_member_conversion(a_type* source, a_boolean is_constant, a_constant* constant,
                                   a_type* target, a_boolean is_explicit, a_conversion_description* info) {
    a_type* s = skip_typerefs(source);
    a_type* t = skip_typerefs(target);
    if (s->kind != tk_ptr_to_member) {
        if (s->kind == tk_template_param)
            return TRUE;
        if (is_constant && constant != nullptr && is_null_pointer_constant(constant)) {
            info->is_pointer_conversion = 1;
            return TRUE;
        }
        return s->kind == tk_error;
    }
    a_type* sc = skip_typerefs(s->variant.ptr_to_member.class_type);
    a_type* tc = skip_typerefs(t->variant.ptr_to_member.class_type);
    if (f_identical_types(sc, tc, 0)) {
        info->needs_conversion = 0;
    } else if (a_base_class* entry = f_find_base_class(tc, sc, TRUE)) {
        info->base_derivation = entry;
        info->is_member_pointer_derivation = 1;
    } else if (!is_dependent_class(sc) && !is_dependent_class(tc)) {
        return FALSE;
    }
    a_boolean added = FALSE;
    a_type* sm = s->variant.ptr_to_member.type;
    a_type* tm = t->variant.ptr_to_member.type;
    if (!pointee_types_convertible(tm, sm, &added)) {
        // The member types must agree, too, but within a template definition a dependent one is
        // given the benefit of the doubt.
        if (!(is_cplusplus() && in_template_definition_context() &&
              (type_tree_is_dependent(sm) || type_tree_is_dependent(tm))))
            return FALSE;
    }
    // A member's offset holds no memory: the member types' memories do not
    // take part.
    info->adds_qualification = added ? 1 : 0;
    if (is_explicit && info->result_type != nullptr)
        info->result_type = make_ptr_to_member_type(tm, tc);
    return TRUE;
}

// Walks both pointees level by level and succeeds if each target level has at least the qualifiers
// of the source. It does not demand const at the outer levels as similar_pointer_types does. With
// ignore_qualifiers it compares structure only and added stays FALSE.
a_boolean qualification_conversion_possible(a_type* source_pointee, a_type* target_pointee,
                                            a_boolean ignore_qualifiers, a_boolean* added) {
    *added = FALSE;
    a_type* sp = source_pointee;
    a_type* tp = target_pointee;
    for (;;) {
        if (!ignore_qualifiers) {
            a_type_qualifier_set qs = accumulated_type_qualifiers(sp, FALSE);
            a_type_qualifier_set qt = accumulated_type_qualifiers(tp, FALSE);
            if (!qualifiers_are_empty(qualifier_set_difference(qt, qs)))
                return FALSE;
            if (!qualifiers_are_empty(qualifier_set_difference(qs, qt)))
                *added = TRUE;
        }
        a_type* s = skip_typerefs(sp);
        a_type* t = skip_typerefs(tp);
        if (s->kind == tk_pointer && t->kind == tk_pointer && !s->variant.pointer.is_reference &&
            !t->variant.pointer.is_reference && vyr_pointed_to_memory_compatible(s, t)) {
            sp = s->variant.pointer.type;
            tp = t->variant.pointer.type;
        } else if (s->kind == tk_ptr_to_member && t->kind == tk_ptr_to_member &&
                   f_types_are_compatible(s->variant.ptr_to_member.class_type,
                                          t->variant.ptr_to_member.class_type, 0)) {
            sp = s->variant.ptr_to_member.type;
            tp = t->variant.ptr_to_member.type;
        } else if (s->kind == tk_array && t->kind == tk_array && has_plain_count(s) &&
                   has_plain_count(t) &&
                   s->variant.array.number_of_elements == t->variant.array.number_of_elements) {
            sp = s->variant.array.element_type;
            tp = t->variant.array.element_type;
        } else {
            // Reached when the pair offers no further common level. Both are stripped, so the
            // qualifiers already judged above do not count a second time at this node.
            return same_type_entry(s, t) || f_types_are_compatible(s, t, tco_error_matches_all);
        }
    }
}

// Applies the C++ rule for adding qualifiers below the first pointer level: where a level differs,
// each level outside it has to be const in the target. The arguments are pointees, not the
// pointers themselves. added can be TRUE even though the result is FALSE, so it is meaningful only
// on success.
a_boolean similar_pointer_types(a_type* source_pointee, a_type* target_pointee, a_boolean* added,
                                a_boolean stop_at_first) {
    *added = FALSE;
    a_boolean outer_levels_const = TRUE;
    a_type* sp = source_pointee;
    a_type* tp = target_pointee;
    for (;;) {
        a_type* s = skip_typerefs(sp);
        a_type* t = skip_typerefs(tp);
        // What a template parameter stands for is not known, so the walk ends in agreement.
        if (s->kind == tk_template_param || t->kind == tk_template_param)
            return TRUE;
        a_type_qualifier_set qs = cv_part(accumulated_type_qualifiers(sp, FALSE));
        a_type_qualifier_set qt = cv_part(accumulated_type_qualifiers(tp, FALSE));
        if (!qualifiers_are_empty(qualifier_set_difference(qt, qs)))
            return FALSE;
        if (!qualifier_sets_equal(qs, qt)) {
            *added = TRUE;
            // "int**" to "const int**" fails here: the outer pointee "const int*" is not itself
            // const, so outer_levels_const is FALSE when int meets const int. "int**" to "const
            // int* const*" passes, as the outer level has const.
            if (!outer_levels_const)
                return FALSE;
        }
        // Updated after the test, so a level is judged by the levels outside it and not by its own
        // const.
        outer_levels_const = outer_levels_const && qualifiers_include_any(qt, tq_const);
        if (s->kind == tk_pointer && t->kind == tk_pointer && !s->variant.pointer.is_reference &&
            !t->variant.pointer.is_reference) {
            sp = s->variant.pointer.type;
            tp = t->variant.pointer.type;
        } else if (s->kind == tk_ptr_to_member && t->kind == tk_ptr_to_member) {
            sp = s->variant.ptr_to_member.type;
            tp = t->variant.ptr_to_member.type;
        } else {
            // With stop_at_first the innermost types may differ. casts_away_constness uses this,
            // since it asks about qualifiers and not whether the types are related.
            return stop_at_first || same_type_entry(s, t) ||
                   f_types_are_compatible(s, t, tco_error_matches_all);
        }
    }
}

// The target comes first here, unlike in similar_pointer_types. Function types cannot take added
// qualifiers, so they go to a comparison of their own, and a function never pairs with an object
// type.
a_boolean pointee_types_convertible(a_type* target, a_type* source, a_boolean* added) {
    *added = FALSE;
    if (is_routine_type(target))
        return is_routine_type(source) && routine_types_convertible(target, source);
    return similar_pointer_types(source, target, added, FALSE);
}

a_boolean routine_types_convertible(a_type* target, a_type* source) {
    a_type* t = skip_typerefs(target);
    a_type* s = skip_typerefs(source);
    // The classes of member function types are not compared, because a pointer to member
    // conversion may change them. Their const and volatile must still be equal.
    return f_types_are_compatible(t->variant.routine.return_type, s->variant.routine.return_type,
                                  0) &&
           routine_param_lists_match(t, s, 0) && member_routine_qualifiers_match(t, s);
}

// A cast loses qualifiers when the qualifier-adding conversion would not be allowed. "const int*"
// to "char*" loses const and gives TRUE, "int*" to "const char*" gives FALSE. A pair that is not
// pointers, references or pointers to members of the same sort has nothing to lose.
a_boolean casts_away_constness(a_type* target, a_type* source) {
    a_type* t = skip_typerefs(target);
    a_type* s = skip_typerefs(source);
    a_boolean added = FALSE;
    if (t->kind == tk_pointer && s->kind == tk_pointer &&
        t->variant.pointer.is_reference == s->variant.pointer.is_reference)
        return !similar_pointer_types(s->variant.pointer.type, t->variant.pointer.type, &added,
                                      TRUE);
    if (t->kind == tk_ptr_to_member && s->kind == tk_ptr_to_member)
        return !similar_pointer_types(s->variant.ptr_to_member.type, t->variant.ptr_to_member.type,
                                      &added, TRUE);
    return FALSE;
}

// Tries the standard conversion, then its inverse, and prefers a way that needs no message. Only
// when neither is free of one does it settle for the standard conversion with its message, and
// then for the inverse. A reference target must be handled by the caller.
a_boolean static_cast_conversion_possible(a_type* source, a_boolean is_constant,
                                          a_boolean literal_mark, a_constant* constant,
                                          a_type* target, a_boolean is_explicit, int diagnostic,
                                          int* message) {
    *message = 0;
    a_type* t = skip_typerefs(target);
    if (t->kind == tk_pointer && t->variant.pointer.is_reference)
        internal_error("static_cast_conversion_possible: dest_type is reference");
    // Everything can be cast to void, and this is settled before the test for incomplete targets
    // can refuse it.
    if (t->kind == tk_void)
        return TRUE;
    if (t->flags & tf_incomplete)
        return FALSE;
    a_conversion_description info;
    a_boolean standard_ok = standard_conversion_sequence(
        source, is_constant, literal_mark, constant, target, is_explicit, FALSE, diagnostic, &info);
    if (standard_ok && info.diag_code == 0)
        return TRUE;
    int standard_message = info.diag_code;
    a_boolean inverse_ok = FALSE;
    int inverse_message = 0;
    if (is_cplusplus()) {
        a_conversion_description inverse;
        inverse_ok =
            static_cast_inverse_conversion_possible(source, target, is_explicit, FALSE, &inverse);
        if (inverse_ok && inverse.diag_code == 0)
            return TRUE;
        inverse_message = inverse.diag_code;
    } else if (is_integer_type(source) && is_enum_type(target)) {
        return TRUE;
    }
    if (standard_ok) {
        *message = standard_message;
        return TRUE;
    }
    if (inverse_ok) {
        *message = inverse_message;
        return TRUE;
    }
    return FALSE;
}

// Handles what a static cast can do beyond the implicit conversions: going from base to derived,
// from a derived member pointer to a base one, from a void pointer to an object pointer and from
// integers to enumerations. info is cleared first, also in C, where the answer is FALSE.
a_boolean static_cast_inverse_conversion_possible(a_type* source, a_type* target,
                                                  a_boolean is_explicit, a_boolean strict,
                                                  a_conversion_description* info) {
    clear_conversion_info(info);
    if (!is_cplusplus())
        return FALSE;
    a_type* s = skip_typerefs(source);
    a_type* t = skip_typerefs(target);
    // TRUE when the target pointee has all of const, volatile and restrict that the source pointee
    // has, so the cast removes none.
    auto pointee_quals_included = [](a_type* sp, a_type* tp) -> a_boolean {
        return qualifiers_are_empty(
            qualifier_set_difference(cv_part(accumulated_type_qualifiers(tp, FALSE)),
                                     cv_part(accumulated_type_qualifiers(sp, FALSE))));
    };
    if (is_pointer_type(s) && is_pointer_type(t) && is_class_type(s->variant.pointer.type) &&
        is_class_type(t->variant.pointer.type)) {
        a_boolean s_is_derived = FALSE;
        a_base_class* entry = nullptr;
        // The source must be the base side, so s_is_derived has to be FALSE. A virtual base is
        // excluded because its place in the derived object is not fixed at translation time.
        if (pointed_to_classes_are_related(s, t, &s_is_derived, &entry) && !s_is_derived &&
            !(entry->flags & bcf_virtual) &&
            pointee_quals_included(s->variant.pointer.type, t->variant.pointer.type)) {
            info->base_derivation = entry;
            return TRUE;
        }
    }
    if (s->kind == tk_ptr_to_member && t->kind == tk_ptr_to_member) {
        a_boolean s_is_derived = FALSE;
        a_base_class* entry = nullptr;
        a_boolean added = FALSE;
        // For pointers to members the direction is reversed, so here the source's class must be
        // the derived one. Virtual bases are excluded as above.
        if (pm_classes_are_related(s, t, &s_is_derived, &entry) && s_is_derived &&
            !(entry->flags & bcf_virtual) &&
            pointee_types_convertible(t->variant.ptr_to_member.type, s->variant.ptr_to_member.type,
                                      &added) &&
            pointee_quals_included(s->variant.ptr_to_member.type, t->variant.ptr_to_member.type)) {
            info->base_derivation = entry;
            return TRUE;
        }
    }
    auto keeps_constness = [&]() -> a_boolean {
        if (strict)
            return TRUE;
        // Only pointer to pointer and member pointer to member pointer casts can lose qualifiers.
        // A strict caller skips the question.
        if ((is_pointer_type(s) && is_pointer_type(t)) ||
            (s->kind == tk_ptr_to_member && t->kind == tk_ptr_to_member))
            return !casts_away_constness(t, s);
        return TRUE;
    };
    // Source and target are exchanged in the call: the cast is possible if the target would
    // convert to the source. A bool source is excluded, because nearly every scalar converts to
    // bool and the test would then allow casts from bool to pointers.
    if (!is_bool_type(s)) {
        a_conversion_description inverse;
        if (standard_conversion_sequence(target, FALSE, FALSE, nullptr, source, strict, is_explicit,
                                         171, &inverse) &&
            keeps_constness()) {
            *info = inverse;
            return TRUE;
        }
    }
    // The way back from a void pointer. C++ has no implicit conversion for it, so it is listed
    // separately and limited to object types.
    if (is_pointer_type(s) && is_pointer_type(t) && is_void_type(s->variant.pointer.type) &&
        is_object_type(t->variant.pointer.type) && keeps_constness())
        return TRUE;
    if (is_enum_type(t) && (is_enum_type(s) || is_bool_type(s)))
        return TRUE;
    return FALSE;
}

// Allows conversions that reinterpret a value: between pointers and integers, between pointers,
// and between pointers to members. A non-zero message accompanies a cast that is accepted with a
// diagnostic. Error types and template parameters pair with any type that could take part.
a_boolean reinterpret_cast_conversion_possible(a_type* source, a_type* target, int* message) {
    *message = 0;
    a_type* t = skip_typerefs(target);
    if (t->kind == tk_pointer && t->variant.pointer.is_reference)
        internal_error("reinterpret_cast_conversion_possible: dest_type is reference");
    a_type* s = skip_typerefs(source);
    auto castable = [](a_type* x) -> a_boolean {
        return x->kind == tk_integer || x->kind == tk_pointer || x->kind == tk_ptr_to_member ||
               is_error_or_template_param(x);
    };
    if (is_error_or_template_param(s))
        return castable(t);
    if (is_error_or_template_param(t))
        return castable(s);
    if (t->flags & tf_incomplete)
        return FALSE;
    if (is_pointer_type(s) && is_integral_type(t)) {
        // A pointer of 8 bytes does not fit an integer of 4. C++ outside the extended mode refuses
        // this, and the other modes accept it with message 767.
        if (t->size < s->size) {
            if (is_cplusplus() && !extended_type_mode())
                return FALSE;
            *message = 767;
        }
        return TRUE;
    }
    if (is_integral_type(s) && is_pointer_type(t)) {
        // The integer is wider than the pointer. A message is given only if some integer type
        // would have fitted better: with an 8-byte integer and a 4-byte pointer, a 4-byte integer
        // kind is enough for message 1053.
        if (t->size < s->size && integer_kind_between_sizes_exists(s->size, t->size))
            *message = 1053;
        return TRUE;
    }
    if (is_pointer_type(s) && is_pointer_type(t))
        return vyr_reinterpret_cast_possible(s, t, message);
    // Pointers to member functions and pointers to data members have different representations, so
    // both must be of the same sort.
    if (s->kind == tk_ptr_to_member && t->kind == tk_ptr_to_member)
        return is_routine_type(s->variant.ptr_to_member.type) ==
               is_routine_type(t->variant.ptr_to_member.type);
    return FALSE;
}

// Judges a cast in C notation by trying, in order, a static cast without a message, a cast that
// changes qualifiers or moves between related classes, a reinterpreting cast, and then whatever
// works with a message. is_reinterpret tells the caller that the value is to be reinterpreted,
// which matters for the code generated.
a_boolean explicit_cast_conversion_possible(a_type* source, a_boolean is_constant,
                                            a_boolean literal_mark, a_constant* constant,
                                            a_type* target, int diagnostic,
                                            a_boolean* is_reinterpret, int* message) {
    *is_reinterpret = FALSE;
    *message = 0;
    a_type* t = skip_typerefs(target);
    if ((t->flags & tf_incomplete) && t->kind != tk_void)
        return FALSE;
    int static_message = 0;
    a_boolean static_ok = static_cast_conversion_possible(
        source, is_constant, literal_mark, constant, target, TRUE, diagnostic, &static_message);
    if (static_ok && static_message == 0)
        return TRUE;
    a_type* s = skip_typerefs(source);
    if (is_cplusplus() && is_pointer_type(s) && is_pointer_type(t)) {
        a_boolean added = FALSE;
        // Passing TRUE makes this ignore qualifiers, so a cast that only removes const is
        // accepted. Related classes pass in both directions, even where the static cast refused a
        // virtual base.
        if (qualification_conversion_possible(s->variant.pointer.type, t->variant.pointer.type,
                                              TRUE, &added) ||
            pointers_to_related_classes(s, t))
            return TRUE;
    }
    int reinterpret_message = 0;
    a_boolean reinterpret_ok =
        reinterpret_cast_conversion_possible(source, target, &reinterpret_message);
    // A constant whose bits fit the target loses nothing, so the message about the width is
    // withdrawn. With 8-bit chars and a 4-byte pointer, a constant of up to 32 bits qualifies.
    if (reinterpret_ok && reinterpret_message == 1053 && is_constant && constant != nullptr &&
        constant->kind == ck_integer &&
        uint64_t(num_bits_for_integer_constant(constant)) <= t->size * uint64_t(targ_char_bit))
        reinterpret_message = 0;
    // A reinterpreting cast with no message or with 767 takes precedence over a static cast that
    // needs a message. With 1053 it comes last, after the static cast.
    if (reinterpret_ok && (reinterpret_message == 0 || reinterpret_message == 767)) {
        *is_reinterpret = TRUE;
        *message = reinterpret_message;
        return TRUE;
    }
    if (static_ok) {
        *message = static_message;
        return TRUE;
    }
    if (reinterpret_ok) {
        *is_reinterpret = TRUE;
        *message = reinterpret_message;
        return TRUE;
    }
    return FALSE;
}

a_boolean pointers_to_related_classes(a_type* a, a_type* b) {
    if (!is_cplusplus() || !is_pointer_type(a) || !is_pointer_type(b))
        return FALSE;
    a_boolean a_is_derived = FALSE;
    a_base_class* entry = nullptr;
    return pointed_to_classes_are_related(a, b, &a_is_derived, &entry);
}

// Finds the pointer type that both arguments reach by adding qualifiers, or null if they differ in
// more than that. "const int*" and "volatile int*" give a pointer to const volatile int: the
// recursion finds the common int, and the union of the qualifiers is then applied to it.
a_type* merged_qualification_pointer_type(a_type* a, a_type* b) {
    // Typerefs are stripped for one of the tests, so at the inner levels types that differ only in
    // qualifiers count as equal and a is returned. The caller's merge step supplies the
    // qualifiers.
    if (same_type_entry(a, b) || same_type_entry(skip_typerefs(a), skip_typerefs(b)) ||
        f_identical_types(a, b, 0))
        return a;
    if (!is_pointer_type(a) || !is_pointer_type(b))
        return nullptr;
    a_type* pa = type_pointed_to(a);
    a_type* pb = type_pointed_to(b);
    a_type* merged = merged_qualification_pointer_type(pa, pb);
    if (merged == nullptr)
        return nullptr;
    a_type_qualifier_set q = merge_type_qualifiers(accumulated_type_qualifiers(pa, FALSE),
                                                   accumulated_type_qualifiers(pb, FALSE));
    return make_pointer_type(make_qualified_type(merged, q));
}

// Decides whether a handler catches a thrown type. References are removed from both sides first. A
// handler for a class also takes classes derived from it, provided the base is unambiguous and
// accessible; pointers to classes follow the same rule.
a_boolean reference_binding_conversion(a_type* handler, a_type* thrown) {
    a_type* h = skip_typerefs(handler);
    if (is_reference_type(h))
        h = skip_typerefs(h->variant.pointer.type);
    a_type* x = skip_typerefs(thrown);
    if (is_reference_type(x))
        x = skip_typerefs(x->variant.pointer.type);
    if (f_identical_types(h, x, 0))
        return TRUE;
    a_type* hc = h;
    // Class pointers are replaced by their classes for the base class test, while h and x keep the
    // pointers for the conversion at the end.
    a_type* xc = x;
    if (is_pointer_type(h) && is_pointer_type(x) && is_class_type(type_pointed_to(h)) &&
        is_class_type(type_pointed_to(x))) {
        hc = skip_typerefs(type_pointed_to(h));
        xc = skip_typerefs(type_pointed_to(x));
        if (f_identical_types(hc, xc, 0))
            return TRUE;
    }
    if (is_class_kind_type(hc)) {
        if (!is_class_kind_type(xc))
            return FALSE;
        a_base_class* entry = find_base_class(xc, hc);
        return entry != nullptr && !(entry->flags & bcf_ambiguous) &&
               derivation_path_is_accessible(entry);
    }
    if (!is_pointer_type(h) || !is_pointer_type(x))
        return FALSE;
    a_conversion_description info;
    clear_conversion_info(&info);
    // Pointers that are not both to classes must convert implicitly: no cast, no null constant and
    // in strict form.
    return impl_pointer_conversion(x, FALSE, FALSE, nullptr, h, FALSE, TRUE, 0, &info);
}

// A string literal used as a pointer is an address constant that refers to a string constant. The
// string constant itself, without the address, gives FALSE.
a_boolean is_string_literal_address(a_constant* constant) {
    if (constant == nullptr || constant->kind != ck_address ||
        constant->variant.address.kind != abk_constant)
        return FALSE;
    a_constant* target = constant->variant.address.constant;
    return target != nullptr && target->kind == ck_string;
}

a_boolean type_size_at_least(a_type* a, a_type* b) {
    return skip_typerefs(a)->size >= skip_typerefs(b)->size;
}

// Asks whether an integer kind is large enough for the pointer yet smaller than the given integer.
// Sizes 8 and 4 give TRUE if a 4-byte kind exists; 8 and 8 give FALSE, as no size can be at least
// 8 and below 8.
a_boolean integer_kind_between_sizes_exists(uint64_t int_size, uint64_t pointer_size) {
    for (int kind = ik_char; kind <= ik_unsigned_long_long; ++kind) {
        uint64_t size;
        uint8_t alignment;
        get_integer_size_and_alignment(an_integer_kind(kind), &size, &alignment);
        if (size >= pointer_size && size < int_size)
            return TRUE;
    }
    return FALSE;
}

// Exception specifications take no part in conversions: their checking is
// never enabled.
a_boolean exception_spec_is_wider(a_type*, a_type*) {
    return FALSE;
}

a_boolean exception_specs_match(a_type*, a_type*) {
    return TRUE;
}

a_boolean nested_exception_specs_match(a_type*, a_type*) {
    return TRUE;
}

a_boolean exception_spec_conversion_allowed(a_type*, a_type*) {
    return TRUE;
}

// ===========================================================================
// Type sizes
// ===========================================================================

void set_type_size(a_type* type) {
    if (type->size != 0)
        return;
    if (extended_type_mode() && is_class_kind_type(type))
        return;
    switch (type->kind) {
    case tk_error:
    case tk_template_param:
    case tk_unknown:
        // A size of 1 lets arrays of these types be laid out. Size 0 would reach the internal
        // error for bad elements in set_array_type_size.
        type->size = 1;
        type->alignment = 1;
        break;
    case tk_void:
    case tk_routine:
    case tk_typeref:
        type->size = 0;
        type->alignment = 1;
        break;
    case tk_integer: {
        uint64_t size;
        uint8_t alignment;
        get_integer_size_and_alignment(type->variant.integer.int_kind, &size, &alignment);
        type->size = size;
        type->alignment = alignment;
        break;
    }
    case tk_float:
    case tk_imaginary:
    case tk_complex: {
        uint64_t size;
        uint8_t alignment;
        switch (type->variant.floating.float_kind) {
        case fk_float:
            size = targ_sizeof_float;
            alignment = targ_alignof_float;
            break;
        case fk_double:
            size = targ_sizeof_double;
            alignment = targ_alignof_double;
            break;
        case fk_long_double:
            size = targ_sizeof_long_double;
            alignment = targ_alignof_long_double;
            break;
        default:
            internal_error("set_type_size: bad float kind");
        }
        // A complex value holds a real and an imaginary part, so it takes twice the size: a double
        // of 8 bytes gives 16. The alignment stays that of one part.
        type->size = type->kind == tk_complex ? 2 * size : size;
        type->alignment = alignment;
        break;
    }
    case tk_pointer: {
        uint8_t alignment = 1;
        // The size of a pointer depends on the type it points to, so it is asked for with the
        // pointee and is not a constant of the target.
        type->size = target_size_of_type(type->variant.pointer.type, &alignment);
        type->alignment = alignment;
        break;
    }
    case tk_array:
        set_array_type_size(type, FALSE);
        break;
    case tk_ptr_to_member:
        // Pointers to member functions have a size of their own. A missing member type is laid out
        // as a pointer to data member.
        if (type->variant.ptr_to_member.type != nullptr &&
            is_routine_type(type->variant.ptr_to_member.type)) {
            type->size = targ_sizeof_ptr_to_member_function;
            type->alignment = targ_alignof_ptr_to_member_function;
        } else {
            type->size = targ_sizeof_ptr_to_data_member;
            type->alignment = targ_alignof_ptr_to_data_member;
        }
        break;
    default:
        internal_error("set_type_size: bad type kind");
    }
}

// Computes size, alignment and completeness of an array from its element. FALSE means that the
// size overflowed and the node was turned into an error type. quiet suppresses the diagnostics but
// not these changes.
a_boolean set_array_type_size(a_type* array_type, a_boolean quiet) {
    auto& array = array_type->variant.array;
    // The element type below all array levels gives the alignment.
    a_type* innermost = array.element_type;
    while (innermost != nullptr && skip_typerefs(innermost)->kind == tk_array)
        innermost = skip_typerefs(innermost)->variant.array.element_type;
    if (innermost == nullptr || array.element_type == nullptr)
        internal_error("set_array_type_size: NULL element type");
    uint8_t alignment = type_alignment(innermost);
    a_type* innermost_skipped = skip_typerefs(innermost);
    // The element is a class or enumeration that is still to be defined. The array is put on its
    // fix-up list for later layout, and its size stays unset until then, though the result is
    // TRUE.
    if ((innermost_skipped->flags & tf_incomplete) &&
        (is_class_kind_type(innermost_skipped) ||
         (innermost_skipped->kind == tk_integer &&
          (innermost_skipped->variant.integer.int_flags & itf_enum)))) {
        add_dependent_type_fixup(innermost_skipped, dtfk_array_size, array_type, 6,
                                 array_type->source_corresp.position);
        return TRUE;
    }
    a_boolean plain = has_plain_count(array_type);
    // A bound that is a constant or an expression has no count here, so the size is that of a
    // single element.
    uint64_t count = plain ? array.number_of_elements : 1;
    a_type* element = skip_typerefs(array.element_type);
    if (element->kind == tk_array || !is_class_kind_type(element))
        set_type_size(element);
    if (is_class_kind_type(element) &&
        (element->variant.class_struct_union.class_flags1 & ctf1_abstract) && !quiet)
        report_abstract_class_error(604, element, nullptr);
    // An array is incomplete if its element is or if its bound is unknown. The flag is cleared in
    // the other case, so that laying out an array again after its type was completed takes effect.
    a_boolean incomplete = (element->flags & tf_incomplete) ||
                           (plain && count == 0 && !(array.array_flags & atf_explicit_zero_bound));
    if (incomplete)
        array_type->flags |= tf_incomplete;
    else
        array_type->flags &= uint8_t(~tf_incomplete);
    uint64_t element_size = element->size;
    // Dividing first avoids the overflow it tests for: with 4-byte elements a count above
    // UINT64_MAX / 4 is too large. A zero element size is excluded because it cannot overflow and
    // must not be a divisor.
    if (element_size != 0 && count > UINT64_MAX / element_size) {
        if (!quiet)
            error(95);
        set_type_kind(array_type, tk_error);
        array_type->flags &= uint8_t(~tf_incomplete);
        // The size has to be 0 for set_type_size to act; it then gives the node the layout of an
        // error type.
        array_type->size = 0;
        set_type_size(array_type);
        return FALSE;
    }
    // GNU modes make complete types of size 0 too (empty structures,
    // zero-length arrays): arrays of them have size 0.
    if (element_size == 0 && !((extended_type_mode() || gnu_c_mode || gnu_cplusplus_mode) &&
                               (!(element->flags & tf_incomplete) || element->kind == tk_array)))
        internal_error("set_array_type_size: bad element type");
    array_type->size = element_size * count;
    array_type->alignment = alignment;
    // Elements with a memory attribute are limited by the size of that memory. The flag keeps the
    // check, and its error, from being repeated for the same node. An array that is too large is
    // cut down to the maximum and stays a valid type.
    if (!(array.array_flags & atf_size_checked)) {
        a_type_qualifier_set q = accumulated_type_qualifiers(innermost, FALSE);
        if (qualifiers_include_any(q, tq_memory_attribute)) {
            array.array_flags |= atf_size_checked;
            uint64_t maximum = vyr_max_object_size(innermost);
            if (array_type->size > maximum) {
                array_type->size = maximum;
                if (!quiet && !suppress_type_construction_diagnostics)
                    error(95);
            }
        }
    }
    return TRUE;
}

// ===========================================================================
// Type tree traversal
// ===========================================================================

namespace {

// Data of the walks that need more than the type, one walk at a time.
struct a_type_walk_data {
    a_boolean* unnamed;
    a_boolean* local;
    a_boolean* is_reference;
    a_template* templ;
    a_constant* param_constant;
    a_type* param_type;
    a_source_position* position;
};
a_type_walk_data walk_data;

// Saves the walk data for the lifetime of the object.
class saved_walk_data {
public:
    // Clears the data as well as saving it, so the object must be created before the fields for
    // the new walk are set. A query started from within a callback then leaves the outer walk's
    // data intact on every way out.
    saved_walk_data() : saved_(walk_data) { walk_data = a_type_walk_data{}; }
    ~saved_walk_data() { walk_data = saved_; }
    saved_walk_data(const saved_walk_data&) = delete;
    saved_walk_data& operator=(const saved_walk_data&) = delete;

private:
    a_type_walk_data saved_;
};

a_type* enclosing_class_of(a_type* type) {
    // The parent field holds a class only for class members; for others it can hold a namespace.
    // The flag must be tested before class_type is read.
    if (!(type->source_corresp.flags2 & scf2_class_member))
        return nullptr;
    return type->source_corresp.parent.class_type;
}

a_boolean walk_type_tree(a_type* type, a_type_tree_callback callback, unsigned flags);

a_boolean walk_enclosing_class(a_type* type, a_type_tree_callback callback, unsigned flags) {
    if (flags & ttt_no_enclosing_classes)
        return FALSE;
    a_type* enclosing = enclosing_class_of(type);
    return enclosing != nullptr && walk_type_tree(skip_typerefs(enclosing), callback, flags);
}

// Visits type and then the parts that flags select. A callback that returns TRUE ends the whole
// walk with TRUE. If it returns FALSE but sets stop, only the parts below this type are left out.
// Null counts as nothing found, so callers may pass optional links such as this_class.
a_boolean walk_type_tree(a_type* type, a_type_tree_callback callback, unsigned flags) {
    if (type == nullptr)
        return FALSE;
    if (type->kind == tk_typeref) {
        if ((flags & ttt_skip_typerefs) && (flags & ttt_stop_at_typedefs)) {
            // With both flags set, unnamed typerefs, which hold qualifiers, are passed over, but a
            // named typedef ends the walk before the callback sees it or what it names.
            while (type->kind == tk_typeref && type->source_corresp.name == nullptr)
                type = type->variant.typeref.type;
            if (type->kind == tk_typeref)
                return FALSE;
        } else if (flags & ttt_skip_typerefs) {
            type = f_skip_typerefs(type);
        } else if (flags & ttt_skip_typedefs) {
            type = skip_typedefs(type);
        }
    }
    a_boolean stop = FALSE;
    a_boolean result = callback(type, &stop);
    if (stop || result)
        return result;
    switch (type->kind) {
    case tk_integer:
        // An enumeration has no parts, yet it may be declared in a class, and that class can be
        // local or dependent. It is therefore visited as well.
        if ((type->variant.integer.int_flags & itf_enum) && enclosing_class_of(type) != nullptr)
            return walk_enclosing_class(type, callback, flags);
        return FALSE;
    case tk_routine: {
        a_routine_type_supplement* info = routine_info(type);
        if ((flags & ttt_return_type) &&
            walk_type_tree(type->variant.routine.return_type, callback, flags))
            return TRUE;
        if (flags & ttt_param_types) {
            for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next) {
                if (walk_type_tree(p->type, callback, flags))
                    return TRUE;
            }
        }
        if (is_cplusplus()) {
            if ((flags & ttt_member_class) && walk_type_tree(info->this_class, callback, flags))
                return TRUE;
            if ((flags & ttt_exception_specs) && info->exception_specification != nullptr) {
                for (an_exception_spec_type* e = info->exception_specification->first; e != nullptr;
                     e = e->next) {
                    if (walk_type_tree(e->type, callback, flags))
                        return TRUE;
                }
            }
        }
        return FALSE;
    }
    case tk_array:
        return walk_type_tree(type->variant.array.element_type, callback, flags);
    case tk_class:
    case tk_struct:
    case tk_union:
        if (!is_cplusplus())
            return FALSE;
        if (flags & ttt_template_args) {
            for (a_template_arg* arg = template_args_of_class(type); arg != nullptr;
                 arg = arg->next) {
                switch (arg->kind) {
                case tak_type:
                    if (walk_type_tree(arg->variant.type, callback, flags))
                        return TRUE;
                    break;
                case tak_nontype:
                    // A non-type argument contributes the type of its constant, and a template
                    // argument the class that the template is a member of. Neither is visited when
                    // enclosing classes are switched off.
                    if (!(flags & ttt_no_enclosing_classes) && arg->variant.constant != nullptr &&
                        walk_type_tree(arg->variant.constant->type, callback, flags))
                        return TRUE;
                    break;
                case tak_template: {
                    a_template* templ = arg->variant.templ;
                    if (!(flags & ttt_no_enclosing_classes) && templ != nullptr &&
                        (templ->source_corresp.flags2 & scf2_class_member) &&
                        walk_type_tree(templ->source_corresp.parent.class_type, callback, flags))
                        return TRUE;
                    break;
                }
                }
            }
        }
        if (enclosing_class_of(type) != nullptr)
            return walk_type_tree(skip_typerefs(enclosing_class_of(type)), callback, flags);
        return FALSE;
    case tk_ptr_to_member:
        return walk_type_tree(type->variant.ptr_to_member.class_type, callback, flags) ||
               walk_type_tree(type->variant.ptr_to_member.type, callback, flags);
    case tk_pointer:
        return walk_type_tree(type->variant.pointer.type, callback, flags);
    case tk_typeref:
        return walk_type_tree(type->variant.typeref.type, callback, flags);
    case tk_template_param: {
        a_boolean member = enclosing_class_of(type) != nullptr;
        // A parameter type of kind 1 stands for a member, so it must have an enclosing class. The
        // other kinds need not have one.
        fe_assert(member || type->variant.template_param.kind != 1);
        if (member)
            return walk_enclosing_class(type, callback, flags);
        return FALSE;
    }
    case tk_error:
    case tk_void:
    case tk_float:
    case tk_imaginary:
    case tk_complex:
    case tk_unknown:
        return FALSE;
    default:
        internal_error("traverse_type_tree: bad type kind");
    }
}

} // namespace

a_boolean traverse_type_tree(a_type* type, a_type_tree_callback callback, unsigned flags) {
    return walk_type_tree(type, callback, flags);
}

// Offers each direct component of type to the callback and rebuilds the node if one is replaced.
// It goes down one level only; a callback reaches deeper by calling back into a function that uses
// this one. If nothing changes, the very same node is returned, and callers rely on that to detect
// a change.
a_type* traverse_and_modify_type_tree(a_type* type, a_type_modify_callback callback, void* data) {
    a_type* changed = nullptr;
    switch (type->kind) {
    case tk_pointer:
        if (!callback(type->variant.pointer.type, data, &changed))
            return type;
        return type->variant.pointer.is_reference ? make_reference_type(changed)
                                                  : make_pointer_type(changed);
    case tk_routine: {
        a_routine_type_supplement* info = routine_info(type);
        a_type* return_type = type->variant.routine.return_type;
        a_type* this_class = info->this_class;
        a_boolean any = FALSE;
        if (return_type != nullptr && callback(return_type, data, &changed)) {
            return_type = changed;
            any = TRUE;
        }
        if (this_class != nullptr && callback(this_class, data, &changed)) {
            this_class = changed;
            any = TRUE;
        }
        a_param_type* first_changed = nullptr;
        a_type* first_changed_type = nullptr;
        // If the return type or the class has changed, a new node is needed anyway. Otherwise the
        // parameters are searched for the first change, so that an unchanged routine type costs no
        // allocation.
        if (!any) {
            for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next) {
                if (callback(p->type, data, &changed)) {
                    first_changed = p;
                    first_changed_type = changed;
                    break;
                }
            }
            if (first_changed == nullptr)
                return type;
        }
        a_type* result = alloc_type(tk_routine);
        copy_type_into(type, result);
        // The copy is a new, unnamed type that belongs to no declared routine, so the source
        // information, the link to the routine and the shared parameter list are all replaced.
        result->source_corresp = source_corresp_null_template;
        result->variant.routine.return_type = return_type;
        a_routine_type_supplement* ri = routine_info(result);
        ri->this_class = this_class;
        ri->assoc_routine = nullptr;
        ri->param_type_list = nullptr;
        a_param_type** tail = &ri->param_type_list;
        // Parameters before the first changed one have already been offered and refused. The
        // callback is not called again for them, nor for the changed one, whose new type was kept.
        a_boolean offering = any;
        for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next) {
            a_type* param_type = p->type;
            a_boolean param_changed = FALSE;
            if (p == first_changed) {
                param_type = first_changed_type;
                param_changed = TRUE;
                offering = TRUE;
            } else if (offering && callback(p->type, data, &changed)) {
                param_type = changed;
                param_changed = TRUE;
            }
            a_param_type* copy = alloc_param_type(param_type);
            *copy = *p;
            copy->next = nullptr;
            copy->type = param_type;
            // The mark depends on the parameter's type, so a replaced type needs it computed
            // afresh; unchanged parameters keep the copied one.
            if (param_changed && is_cplusplus()) {
                if (is_or_contains_deduced_template_param(param_type))
                    copy->flags |= pf_deducible;
                else
                    copy->flags &= uint8_t(~pf_deducible);
            }
            *tail = copy;
            tail = &copy->next;
        }
        if (is_cplusplus())
            check_return_type_class(result, nullptr);
        return result;
    }
    case tk_array:
        if (!callback(type->variant.array.element_type, data, &changed))
            return type;
        return new_array_like(type, changed);
    case tk_typeref: {
        if (!callback(type->variant.typeref.type, data, &changed))
            return type;
        // Replacing what a typeref refers to makes its name wrong, so the name is dropped and only
        // the qualifiers are carried over. Arrays are not looked through, since the qualifiers of
        // elements are still in place below.
        a_type_qualifier_set q =
            remove_type_qualifiers(accumulated_type_qualifiers(type, TRUE), tq_memory_attribute);
        return qualifiers_are_empty(q) ? changed : make_qualified_type(changed, q);
    }
    case tk_ptr_to_member: {
        a_type* member = type->variant.ptr_to_member.type;
        a_type* class_type = type->variant.ptr_to_member.class_type;
        a_boolean any = FALSE;
        // Both parts are offered before a decision is made, so that a change of class and member
        // results in one new node.
        if (callback(member, data, &changed)) {
            member = changed;
            any = TRUE;
        }
        if (callback(class_type, data, &changed)) {
            class_type = changed;
            any = TRUE;
        }
        return any ? make_ptr_to_member_type(member, class_type) : type;
    }
    default:
        if (type->kind > tk_unknown)
            internal_error("traverse_and_modify_type_tree: bad type kind");
        return type;
    }
}

// ---------------------------------------------------------------------------
// Queries built on the walk

namespace {

a_boolean local_type_callback(a_type* type, a_boolean* stop) {
    // Depends on the walk being started with flags that remove typerefs, so that a local typedef
    // name is not mistaken for a local type.
    fe_assert(type->kind != tk_typeref);
    if (type->source_corresp.flags1 & scf1_local) {
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

a_boolean unnamed_namespace_callback(a_type* type, a_boolean* stop) {
    const a_source_corresp& h = type->source_corresp;
    // The parent of a class member is a class and not a namespace, so it must not be read as one.
    // The walk visits that class by itself.
    if ((h.flags2 & scf2_class_member) || h.parent.namespace_entry == nullptr)
        return FALSE;
    if (is_in_unnamed_namespace(&type->source_corresp)) {
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

a_boolean unnamed_or_local_callback(a_type* type, a_boolean* stop) {
    a_boolean tagged = is_class_kind_type(type) ||
                       (type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum));
    // An unnamed class or enumeration is noted, but the search goes on, because a local type may
    // still follow. A local type ends it, so the result of the walk is TRUE only for a local type
    // and unnamed types are reported through the flag alone.
    if (tagged && type->source_corresp.name == nullptr)
        *walk_data.unnamed = TRUE;
    if (type->source_corresp.flags1 & scf1_local) {
        *walk_data.local = TRUE;
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

a_boolean error_type_callback(a_type* type, a_boolean* stop) {
    if (type->kind == tk_error) {
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

// An array bound or template argument that involves a template parameter.
a_boolean constant_involves_template_param(a_constant* constant) {
    return constant != nullptr && constant->kind == ck_template_param;
}

// Searches constants and the operands of operations, at any depth. Other expression kinds count as
// not involving a parameter.
a_boolean expr_involves_template_param(an_expr_node* expr) {
    if (expr == nullptr)
        return FALSE;
    if (expr->kind == enk_constant)
        return constant_involves_template_param(expr->variant.constant);
    if (expr->kind == enk_operation) {
        for (an_expr_node* op = expr->variant.operation.operands; op != nullptr; op = op->next) {
            if (expr_involves_template_param(op))
                return TRUE;
        }
    }
    return FALSE;
}

// Finds what deduction could work on: a template parameter of kind 0, a parameter used as an array
// bound, a non-type argument or a template argument. Type arguments are not examined here, because
// the walk visits them as types.
a_boolean deduced_param_callback(a_type* type, a_boolean* stop) {
    a_boolean found = FALSE;
    if (type->kind == tk_template_param) {
        found = type->variant.template_param.kind == 0;
    } else if (type->kind == tk_array) {
        uint8_t flags = type->variant.array.array_flags;
        if (flags & atf_constant_bound)
            found = constant_involves_template_param(type->variant.array.bound_constant);
        else if ((flags & atf_expr_bound) && !(flags & atf_vla))
            found = expr_involves_template_param(type->variant.array.bound_expr);
    } else if (is_class_kind_type(type)) {
        // An instance of a template template parameter, or one with such a
        // parameter among its arguments.
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        if (extra != nullptr && extra->template_entry != nullptr &&
            extra->template_entry->kind == 6)
            found = TRUE;
        for (a_template_arg* arg = template_args_of_class(type); arg != nullptr; arg = arg->next) {
            if (arg->kind == tak_nontype && constant_involves_template_param(arg->variant.constant))
                found = TRUE;
            if (arg->kind == tak_template && arg->variant.templ != nullptr &&
                arg->variant.templ->kind == 6)
                found = TRUE;
        }
    }
    if (found)
        *stop = TRUE;
    return found;
}

a_boolean dependent_callback(a_type* type, a_boolean* stop) {
    // The placeholder type of dependent expressions and the types of
    // dependent members are template parameter types of other kinds.
    if (is_dependent_class(type) || type->kind == tk_template_param) {
        *stop = TRUE;
        return TRUE;
    }
    return deduced_param_callback(type, stop);
}

a_boolean template_param_callback(a_type* type, a_boolean* stop) {
    return deduced_param_callback(type, stop);
}

// A template is used if the class is an instance of it or has it as a template argument. Templates
// from another unit that correspond to the wanted one count as the same.
a_boolean uses_template_callback(a_type* type, a_boolean* stop) {
    if (!is_class_kind_type(type))
        return FALSE;
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    a_template* templ = walk_data.templ;
    auto corresponds = [templ](a_template* t) -> a_boolean {
        return t != nullptr && (t == templ || entities_correspond(t, templ, iek_template));
    };
    a_boolean found = extra != nullptr && corresponds(extra->template_entry);
    for (a_template_arg* arg = template_args_of_class(type); !found && arg != nullptr;
         arg = arg->next) {
        if (arg->kind == tak_template && corresponds(arg->variant.templ))
            found = TRUE;
    }
    if (found)
        *stop = TRUE;
    return found;
}

// The constant has to stand for a template parameter. Several nodes can represent one parameter,
// so different pointers are compared by meaning.
a_boolean constant_is_param(a_constant* constant) {
    a_constant* param = walk_data.param_constant;
    if (constant == nullptr || constant->kind != ck_template_param)
        return FALSE;
    return constant == param || constants_for_same_template_param(constant, param);
}

a_boolean given_nontype_param_callback(a_type* type, a_boolean* stop) {
    a_boolean found = FALSE;
    if (type->kind == tk_array) {
        uint8_t flags = type->variant.array.array_flags;
        if (flags & atf_constant_bound)
            found = constant_is_param(type->variant.array.bound_constant);
        else if (flags & atf_expr_bound)
            found = template_param_constant_in_expr(type->variant.array.bound_expr,
                                                    walk_data.param_constant);
    } else if (is_class_kind_type(type)) {
        for (a_template_arg* arg = template_args_of_class(type); !found && arg != nullptr;
             arg = arg->next) {
            if (arg->kind == tak_nontype && constant_is_param(arg->variant.constant))
                found = TRUE;
        }
    }
    if (found)
        *stop = TRUE;
    return found;
}

// Looks for a pointer or reference to an array such as "int[]". The first one found ends the walk,
// and is_reference tells which of the two it was.
a_boolean unbounded_array_pointer_callback(a_type* type, a_boolean* stop) {
    if (type->kind != tk_pointer)
        return FALSE;
    a_type* pointee = skip_typerefs(type->variant.pointer.type);
    if (pointee->kind == tk_array && has_unknown_bound(pointee)) {
        if (walk_data.is_reference != nullptr)
            *walk_data.is_reference = type->variant.pointer.is_reference != 0;
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

a_boolean given_template_param_callback(a_type* type, a_boolean* stop) {
    if (type->kind == tk_template_param && f_identical_types(type, walk_data.param_type, 0)) {
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

a_boolean deprecated_callback(a_type* type, a_boolean* stop) {
    if (!(type->flags & tf_deprecated))
        return FALSE;
    // Inside a template class the type still counts as deprecated but no warning is given, nor is
    // there one for a type without a symbol to name.
    if (template_class_scope_depth() == 0 && type->source_corresp.symbol != nullptr)
        warning_at_sym(1215, walk_data.position, type->source_corresp.symbol);
    *stop = TRUE;
    return TRUE;
}

a_boolean typedef_of_no_linkage_callback(a_type* type, a_boolean* stop) {
    if (type->kind != tk_typeref || type->source_corresp.name == nullptr)
        return FALSE;
    // Follows pointers, arrays and return types, so a typedef of a pointer to an unnamed structure
    // counts just like one of the structure itself.
    a_type* inner = innermost_non_derived_type(type);
    a_boolean tagged = is_class_kind_type(inner) ||
                       (inner->kind == tk_integer && (inner->variant.integer.int_flags & itf_enum));
    // A tagged type without linkage: unnamed, or declared in a block.
    if (tagged &&
        (inner->source_corresp.name == nullptr || (inner->source_corresp.flags1 & scf1_local))) {
        *stop = TRUE;
        return TRUE;
    }
    return FALSE;
}

} // namespace

a_boolean type_contains_local_type(a_type* type) {
    return traverse_type_tree(type, local_type_callback, 0x57);
}

a_boolean type_contains_unnamed_namespace_type(a_type* type) {
    return traverse_type_tree(type, unnamed_namespace_callback, 0x57);
}

// Both flags are outputs, and the result is TRUE only when a local type was found. A caller
// interested in unnamed types has to read the flag, which covers the types visited before the walk
// ended.
a_boolean type_has_unnamed_or_local_type(a_type* type, a_boolean* unnamed, a_boolean* local) {
    *unnamed = FALSE;
    *local = FALSE;
    saved_walk_data saved;
    walk_data.unnamed = unnamed;
    walk_data.local = local;
    return traverse_type_tree(type, unnamed_or_local_callback, 0x57);
}

a_boolean type_contains_error_type(a_type* type) {
    return traverse_type_tree(type, error_type_callback, is_cplusplus() ? 0x5F : 0x13);
}

a_boolean is_or_contains_deduced_template_param(a_type* type) {
    // Treats a call in C as a mistake of the caller, whereas type_tree_is_dependent and
    // type_contains_template_param just answer FALSE there.
    if (!is_cplusplus())
        internal_error("is_or_contains_deduced_template_param: not callable in C mode");
    return traverse_type_tree(type, deduced_param_callback, 0x10B);
}

// templ must not be null in effect, since it is what each class in the tree is compared with. The
// saved data makes a call from inside another walk possible.
a_boolean type_uses_template(a_type* type, a_template* templ) {
    saved_walk_data saved;
    walk_data.templ = templ;
    return traverse_type_tree(type, uses_template_callback, 0x10B);
}

a_boolean type_contains_given_nontype_param(a_type* type, a_constant* param) {
    saved_walk_data saved;
    walk_data.param_constant = param;
    return traverse_type_tree(type, given_nontype_param_callback, 0x10B);
}

a_boolean type_has_pointer_to_unbounded_array(a_type* type, a_boolean* is_reference) {
    *is_reference = FALSE;
    saved_walk_data saved;
    walk_data.is_reference = is_reference;
    return traverse_type_tree(type, unbounded_array_pointer_callback, 0x1B);
}

// Shares the walker with type_contains_template_param but uses a callback that also accepts
// dependent classes and the other kinds of template parameter type. Conversions use it to put off
// decisions inside template definitions.
a_boolean type_tree_is_dependent(a_type* type) {
    if (!is_cplusplus())
        return FALSE;
    return traverse_type_tree(type, dependent_callback, 0x0F);
}

a_boolean type_contains_template_param(a_type* type) {
    if (!is_cplusplus())
        return FALSE;
    return traverse_type_tree(type, template_param_callback, 0x0B);
}

// Parameters are compared with f_identical_types and not by pointer, so the same parameter in
// another declaration of the template is found as well.
a_boolean type_contains_given_template_param(a_type* type, a_type* param) {
    saved_walk_data saved;
    walk_data.param_type = param;
    return traverse_type_tree(type, given_template_param_callback, 0x10B);
}

a_boolean type_contains_deprecated_type(a_type* type, a_source_position* position) {
    saved_walk_data saved;
    walk_data.position = position;
    return traverse_type_tree(type, deprecated_callback, 0xCB);
}

a_boolean type_contains_typedef_of_no_linkage_type(a_type* type) {
    return traverse_type_tree(type, typedef_of_no_linkage_callback, 0x47);
}

// Variable-length arrays are not enabled.
a_boolean type_has_unspecified_vla_bound(a_type*) {
    return FALSE;
}

a_boolean is_variably_modified_type(a_type*) {
    return FALSE;
}

a_boolean is_variably_modified_type_deep(a_type*) {
    return FALSE;
}

// Sets or clears the mark for every parameter, so it can be called again after the types have
// changed. In C there is nothing to mark, and the test used here would stop with an internal
// error.
void set_param_deducible_marks(a_type* routine_type) {
    if (!is_cplusplus())
        return;
    for (a_param_type* p = routine_info(skip_typerefs(routine_type))->param_type_list; p != nullptr;
         p = p->next) {
        if (is_or_contains_deduced_template_param(p->type))
            p->flags |= pf_deducible;
        else
            p->flags &= uint8_t(~pf_deducible);
    }
}

namespace {

// Together with skip_typerefs_to_instantiated_type this makes the one-level rebuild recursive. An
// unchanged pointer means that nothing below was replaced, so the parents can be kept, too.
a_boolean instantiated_type_callback(a_type* component, void*, a_type** new_component) {
    a_type* rebuilt = skip_typerefs_to_instantiated_type(component);
    if (rebuilt == component)
        return FALSE;
    *new_component = rebuilt;
    return TRUE;
}

a_boolean erase_vla_callback(a_type* component, void*, a_type** new_component) {
    a_type* rebuilt = erase_vla_bound_expressions(component);
    if (rebuilt == component)
        return FALSE;
    *new_component = rebuilt;
    return TRUE;
}

} // namespace

// Removes typedefs that mean nothing outside their template or function: local ones and members of
// dependent classes. Other typerefs are kept at the top, and the same treatment is applied to the
// components.
a_type* skip_typerefs_to_instantiated_type(a_type* type) {
    while (type->kind == tk_typeref) {
        a_boolean skip = FALSE;
        if (type->source_corresp.flags1 & scf1_local) {
            skip = TRUE;
        } else if (type->source_corresp.flags2 & scf2_class_member) {
            a_type* enclosing = type->source_corresp.parent.class_type;
            fe_assert(enclosing != nullptr);
            skip = is_dependent_class(skip_typerefs(enclosing));
        }
        if (!skip)
            break;
        // A typeref that is removed takes its qualifiers with it, so the ones dropped here must
        // have none.
        fe_assert(qualifiers_are_empty(type->variant.typeref.qualifiers));
        type = type->variant.typeref.type;
    }
    return traverse_and_modify_type_tree(type, instantiated_type_callback, nullptr);
}

// Replaces the known bound of each variable-length array in the type by an empty expression bound,
// on a copy, so that other users of the original node still see its bound. Types without such an
// array come back as the same node.
a_type* erase_vla_bound_expressions(a_type* type) {
    if (type->kind == tk_array && is_vla(type) &&
        (type->variant.array.array_flags & atf_vla_bound_known)) {
        // This branch bypasses the general rebuild, so the element has to be treated here or
        // arrays nested inside would keep their bounds.
        a_type* element = erase_vla_bound_expressions(type->variant.array.element_type);
        a_type* array = alloc_type(tk_array);
        array->variant.array = type->variant.array;
        array->variant.array.element_type = element;
        array->variant.array.array_flags = uint8_t(
            (type->variant.array.array_flags & ~atf_vla_bound_known) | atf_vla | atf_expr_bound);
        array->variant.array.bound_expr = nullptr;
        set_type_size(array);
        return array;
    }
    return traverse_and_modify_type_tree(type, erase_vla_callback, nullptr);
}

// Checks all array levels, so "int a[3][n]" counts because of its inner bound. It does not look
// behind pointers or into function types.
a_boolean is_vla_type(a_type* type) {
    for (type = skip_typerefs(type); type->kind == tk_array;
         type = skip_typerefs(type->variant.array.element_type)) {
        if (is_vla(type))
            return TRUE;
    }
    return FALSE;
}

// Records that run-time type information is needed and marks the classes whose members it refers
// to. The walk follows typedefs, pointers and pointers to members and ends at the first other
// type, which is marked if it is a class.
void note_type_info_needed(a_type* type) {
    // In a template definition the need is not certain; it is noted when an instance is made,
    // which a scope depth of 0 or more indicates.
    if (in_template_definition_context() && instantiation_scope_depth < 0)
        return;
    // The flag is set on the type as passed, so a second request for the same node returns at once
    // and does not mark its classes again.
    if (type->flags & tf_type_info_needed)
        return;
    type->flags |= tf_type_info_needed;
    for (a_type* t = type; t != nullptr;) {
        if (t->kind == tk_typeref) {
            t = t->variant.typeref.type;
        } else if (t->kind == tk_pointer) {
            t = t->variant.pointer.type;
        } else if (t->kind == tk_ptr_to_member) {
            // A pointer to member involves two types: its class is marked here, and the loop goes
            // on with the member type.
            a_type* class_type = skip_typerefs(t->variant.ptr_to_member.class_type);
            if (is_class_kind_type(class_type))
                mark_class_and_bases_members_needed(class_type);
            t = t->variant.ptr_to_member.type;
        } else {
            if (is_class_kind_type(t))
                mark_class_and_bases_members_needed(t);
            break;
        }
    }
}

// A pointer to member function of a class not yet complete waits on the
// class's fix-up list until it is; then there is nothing more to check.
void check_ptr_to_member_class_complete(a_type* routine_type, a_source_position* position) {
    a_type* routine = f_skip_typerefs(routine_type);
    if (routine->kind != tk_routine || routine->variant.routine.extra_info == nullptr)
        return;
    a_type* class_type = routine->variant.routine.extra_info->this_class;
    if (class_type == nullptr)
        return;
    a_type* skipped = f_skip_typerefs(class_type);
    if (is_class_kind_type(skipped) && (skipped->flags & tf_incomplete))
        add_dependent_type_fixup(skipped, dtfk_routine_type, routine_type, 6,
                                 position != nullptr ? *position : null_source_position);
}
