#pragma once

// Types: queries, identity, compatibility and composite types, conversions
// and promotions, sizes, and walks over the components of a type.

#include "parser/qor/fe_common.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_symbol;

// ===========================================================================
// Type queries
// ===========================================================================

// Follows referenced types while the kind is tk_typeref.
a_type* f_skip_typerefs(a_type* type);
// The common case (no typeref) costs one comparison.
inline a_type* skip_typerefs(a_type* type) {
    return type->kind == tk_typeref ? f_skip_typerefs(type) : type;
}
// Follows referenced types while the typeref's qualifier set is empty.
a_type* skip_typedefs(a_type* type);
// Follows pointed-to, return, referenced, element and member types down to a
// type without a component.
a_type* innermost_non_derived_type(a_type* type);

// Components; each skips typerefs and requires the kind.
a_type* type_pointed_to(a_type* type);
a_type* array_element_type(a_type* type);
a_type* pm_class_type(a_type* type);
a_type* pm_member_type(a_type* type);
a_type* innermost_array_element_type(a_type* type);
// Product of the element counts of all array levels.
uint64_t num_array_elements(a_type* type);
// The component of a pointer, routine, typeref, array or pointer to member
// (typerefs not skipped); null and *has_component FALSE for other kinds.
a_type* derived_type_component(a_type* type, a_boolean* has_component);

// Enumerations count as integral types in C only.
inline a_boolean enum_types_are_integral() {
    return language_dialect != ld_cplusplus;
}
// The extended-type mode of the current language.
inline a_boolean extended_type_mode() {
    return language_dialect == ld_cplusplus ? cplusplus_extended_type_mode : c_extended_type_mode;
}

a_boolean is_error_type(a_type* type);
a_boolean is_void_type(a_type* type);
a_boolean is_routine_type(a_type* type);
a_boolean is_incomplete_type(a_type* type);
a_boolean is_object_type(a_type* type);
a_boolean is_integer_type(a_type* type);
a_boolean is_integral_type(a_type* type);
a_boolean is_signed_integer_type(a_type* type);
a_boolean is_enum_type(a_type* type);
a_boolean is_bool_type(a_type* type);
a_boolean is_character_type(a_type* type);
a_boolean is_floating_type(a_type* type);
a_boolean is_real_floating_type(a_type* type);
a_boolean is_complex_or_imaginary_type(a_type* type);
a_boolean is_imaginary_type(a_type* type);
a_boolean is_complex_type(a_type* type);
a_boolean is_arithmetic_type(a_type* type);
a_boolean is_pointer_type(a_type* type);
a_boolean is_reference_type(a_type* type);
a_boolean is_pointer_or_reference_type(a_type* type);
a_boolean is_arithmetic_or_pointer_type(a_type* type);
a_boolean is_array_type(a_type* type);
a_boolean is_array_of_character_type(a_type* type);
a_boolean is_array_of_wide_char_type(a_type* type);
a_boolean is_character_array_type(a_type* type);
a_boolean is_target_special_int_type(a_type* type);
// TRUE for a class, struct or union type itself (typerefs are not followed).
inline a_boolean is_class_kind_type(const a_type* type) {
    return type->kind == tk_class || type->kind == tk_struct || type->kind == tk_union;
}
a_boolean is_class_type(a_type* type);
a_boolean is_union_type(a_type* type);
a_boolean is_array_or_class_type(a_type* type);
a_boolean is_ptr_to_member_type(a_type* type);
a_boolean is_template_param_type(a_type* type);
// Class, union, template parameter, error and (C++) enum types: operators on
// them may be operator functions.
a_boolean type_may_have_operator_functions(a_type* type);
a_boolean is_abstract_class_type(a_type* type);
a_boolean is_polymorphic_class_type(a_type* type);
a_boolean is_class_type_with_flag_c(a_type* type);
a_boolean is_class_or_template_param_with_dependent_flag(a_type* type);
a_boolean is_class_type_complete(a_type* type);
a_boolean is_overloadable_operand_type(a_type* type);
a_boolean is_pointer_to_void_or_object(a_type* type);

// Alignment of the first entry of the typeref chain with an explicit
// alignment (or of the type the chain ends at).
uint8_t type_alignment(a_type* type);
// Qualifiers of every typeref level (and, unless no_arrays, of the element
// types of arrays) merged.
a_type_qualifier_set accumulated_type_qualifiers(a_type* type, a_boolean no_arrays);
// The const and volatile qualifiers among them.
inline a_type_qualifier_set cv_of(a_type* type) {
    return accumulated_type_qualifiers(type, FALSE) & (tq_const | tq_volatile);
}
// TRUE when b's qualifiers contain something that a's lack.
a_boolean type_qualifiers_include(a_type* a, a_type* b);
// The declared type of the variable an address constant designates, or null.
a_type* type_of_entity_operand(a_constant* operand);
// The complete object type an expression denotes, or null.
a_type* node_complete_object_type(an_expr_node* expr, a_boolean through_this);
// The type of the implicit this parameter of a member routine type.
a_type* this_param_type_for_routine_type(a_type* routine_type);
// A C++ routine type whose class result is returned through an object the
// caller provides (a hidden pointer parameter once lowered).
a_boolean routine_returns_class_through_pointer(a_type* routine_type);

// Base classes (C++).
a_base_class* f_find_base_class(a_type* derived, a_type* base, a_boolean instantiate);
a_base_class* find_base_class(a_type* derived, a_type* base);
a_base_class* find_direct_base_class(a_type* class_type, a_type* base);
a_boolean is_derived_class_of(a_base_class* entry, a_base_class* target);
a_base_class* corresponding_base_class(a_base_class* entry, a_type* class_type,
                                       a_base_class* disambiguator);
a_base_class* corresponding_base_class_of_path(a_base_class* entry, a_list_pair* step);
a_boolean same_or_base_class_type(a_type* a, a_type* b);
a_boolean pointed_to_classes_are_related(a_type* ptr_a, a_type* ptr_b, a_boolean* a_is_derived,
                                         a_base_class** entry);
a_boolean pm_classes_are_related(a_type* pm_a, a_type* pm_b, a_boolean* a_is_derived,
                                 a_base_class** entry);

// TRUE when two entries denote the same type: one entry, or the same
// correspondence across translation units.
inline a_boolean same_type_entry(const a_type* a, const a_type* b) {
    return a == b || (a != nullptr && b != nullptr && a->source_corresp.corresp != nullptr &&
                      a->source_corresp.corresp == b->source_corresp.corresp);
}

// Base-class entry flags.
inline constexpr uint8_t bcf_direct = 0x01;
inline constexpr uint8_t bcf_virtual = 0x02;
inline constexpr uint8_t bcf_ambiguous = 0x04;
inline constexpr uint8_t bcf_preferred_derivation =
    0x08;                                        // a virtual base's direct path is preferred
inline constexpr uint8_t bcf_access_bits = 0x30; // the access of a direct base
// The base takes no storage of its own (an empty base, set by the layout).
inline constexpr uint8_t bcf_no_storage = 0x40;
// On the class's primary path: the class uses this base's virtual function
// table (extends it) instead of a table of its own for the base.
inline constexpr uint8_t bcf_primary_path = 0x80;
// The preferred path of a virtual base is chosen (words_1[4]).
inline uintptr_t& base_class_preferred_settled(a_base_class* base) {
    return base->words_1[4];
}

// Marks kept on types by the type code (a_type::flags).
inline constexpr uint8_t tf_deprecated = 0x10;
inline constexpr uint8_t tf_type_info_needed = 0x20;

// Routine-type supplement marks.
inline constexpr uint8_t rtf3_has_ellipsis = 0x01; // flags3
inline constexpr uint8_t rtf3_prototyped = 0x02;   // flags3
inline constexpr uint8_t rtf3_old_style_list =
    0x04;                                           // flags3: the list is an old-style definition's
inline constexpr uint8_t rtf1_class_pending = 0x02; // byte_1: member class to be given
inline constexpr uint8_t rtf1_class_given = 0x04;   // byte_1
inline constexpr uint8_t rtl_explicit_linkage = 0x08; // linkage_flags
inline constexpr uint8_t rtf2_noreturn = 0x01;        // byte_2: GNU "noreturn" attribute

// Parameter marks (a_param_type::flags).
inline constexpr uint8_t pf_deducible = 0x04;
inline constexpr uint8_t pf_class_checked = 0x08;
inline constexpr uint8_t pf_adjusted_by_lowering = 0x10;
inline constexpr uint8_t pf_passed_by_address = 0x20; // with pf_adjusted_by_lowering
inline constexpr uint8_t pf_added_by_lowering = 0x40; // a hidden parameter lowering added
inline constexpr uint8_t pf_this_parameter = 0x80;    // with pf_added_by_lowering: this

inline a_name_linkage_kind routine_linkage_kind(const a_type* routine_type) {
    return a_name_linkage_kind((routine_type->variant.routine.extra_info->linkage_flags >> 1) & 3);
}

// ===========================================================================
// Type identity, compatibility and composite types
// ===========================================================================

// Options of f_identical_types.
inline constexpr unsigned ito_ignore_reference = 0x1;
inline constexpr unsigned ito_member_matches_nonmember = 0x2;
inline constexpr unsigned ito_record_corresp = 0x4;
inline constexpr unsigned ito_constraints_loose = 0x8;
inline constexpr unsigned ito_constraints_equal = 0x10;
inline constexpr unsigned ito_typedef_names_count = 0x10000;

// Options of f_types_are_compatible.
inline constexpr unsigned tco_error_matches_all = 0x1;
inline constexpr unsigned tco_ignore_qualifiers = 0x2;
inline constexpr unsigned tco_unknown_bound_matches = 0x4;
inline constexpr unsigned tco_ignore_memory = 0x8;
inline constexpr unsigned tco_relaxed_linkage = 0x10;
inline constexpr unsigned tco_param_qualifiers_equal = 0x20;
inline constexpr unsigned tco_pm_member_only = 0x40;
inline constexpr unsigned tco_skip_member_class = 0x80;
inline constexpr unsigned tco_record_corresp = 0x100;
inline constexpr unsigned tco_no_default_promotion = 0x200;

a_boolean f_identical_types(a_type* a, a_type* b, unsigned options);
inline a_boolean identical_types(a_type* a, a_type* b) {
    return f_identical_types(a, b, 0);
}
a_boolean f_types_are_compatible(a_type* a, a_type* b, unsigned options);
a_boolean types_are_compatible_for_composite(a_type* a, a_type* b);
a_type* composite_type(a_type* a, a_type* b);
a_type* composite_routine_type(a_type* a, a_type* b);
a_type* composite_param_type(a_type* a, a_type* b);
a_type* composite_array_type(a_type* a, a_type* b);
a_boolean routine_param_lists_match(a_type* a, a_type* b, unsigned options);
a_boolean member_routine_qualifiers_match(a_type* a, a_type* b);
a_boolean array_bounds_are_equal(a_type* a, a_type* b);
a_boolean class_types_are_equivalent(a_type* a, a_type* b, a_boolean allow_non_dependent);
a_boolean routine_linkages_are_compatible(a_name_linkage_kind a, a_name_linkage_kind b,
                                          a_boolean relaxed);
a_boolean routine_linkages_are_identical(a_name_linkage_kind a, a_name_linkage_kind b);
a_boolean transparent_union_member_matches(a_type* a, a_type* b);
a_boolean overload_distinguishable(a_symbol* symbol, a_type* routine_type, a_template* templ,
                                   int* error);
a_boolean types_are_identical_or_related_classes(a_type* a, a_type* b);

// ===========================================================================
// Type conversions and promotions
// ===========================================================================

struct a_conversion_description {
    // The base-class entry of a derived-to-base step.
    a_base_class* base_derivation;
    // The derivation belongs to a pointer-to-member conversion (base to
    // derived).
    uint8_t is_member_pointer_derivation;
    uint8_t adds_qualification;
    // A null-pointer-constant or pointer-to-void step.
    uint8_t is_pointer_conversion;
    uint8_t needs_conversion;
    uint8_t is_promotion;
    uint8_t is_boolean_conversion;
    // Function pointer types that differ only in their exception
    // specifications (never set: exception specifications are parsed, not
    // compared).
    uint8_t exception_spec_mismatch;
    // A string literal converted to a pointer to non-const char.
    uint8_t is_deprecated_string_conversion;
    // A diagnostic the user of the conversion issues, and its severity.
    int32_t diag_code;
    int32_t diag_severity;
    uint8_t needs_memory_change;
    a_type* result_type;
    // Set by overload resolution only: the pointed-to memories of source and
    // destination are not compatible although the conversion is possible.
    uint8_t memory_attribute_changed;
};

void clear_conversion_info(a_conversion_description* info);
a_boolean conversion_is_trivial(const a_conversion_description* info);

a_type* type_after_integral_promotion(a_type* type);
a_type* type_after_default_promotion(a_type* type);
a_boolean signed_integer_kind_of(a_type* a, a_type* b);
a_boolean standard_conversion_sequence(a_type* source, a_boolean is_constant,
                                       a_boolean literal_mark, a_constant* constant, a_type* target,
                                       a_boolean is_explicit, a_boolean strict, int diagnostic,
                                       a_conversion_description* info);
a_boolean impl_pointer_conversion(a_type* source, a_boolean is_constant, a_boolean literal_mark,
                                  a_constant* constant, a_type* target, a_boolean is_explicit,
                                  a_boolean strict, int diagnostic, a_conversion_description* info);
a_boolean ptr_to_member_conversion(a_type* source, a_boolean is_constant, a_constant* constant,
                                   a_type* target, a_boolean is_explicit, a_conversion_description* info);
a_boolean qualification_conversion_possible(a_type* source_pointee, a_type* target_pointee,
                                            a_boolean ignore_qualifiers, a_boolean* added);
a_boolean similar_pointer_types(a_type* source_pointee, a_type* target_pointee, a_boolean* added,
                                a_boolean stop_at_first);
a_boolean pointee_types_convertible(a_type* target, a_type* source, a_boolean* added);
a_boolean routine_types_convertible(a_type* target, a_type* source);
a_boolean casts_away_constness(a_type* target, a_type* source);
a_boolean static_cast_conversion_possible(a_type* source, a_boolean is_constant,
                                          a_boolean literal_mark, a_constant* constant,
                                          a_type* target, a_boolean is_explicit, int diagnostic,
                                          int* message);
a_boolean static_cast_inverse_conversion_possible(a_type* source, a_type* target,
                                                  a_boolean is_explicit, a_boolean strict,
                                                  a_conversion_description* info);
a_boolean reinterpret_cast_conversion_possible(a_type* source, a_type* target, int* message);
a_boolean explicit_cast_conversion_possible(a_type* source, a_boolean is_constant,
                                            a_boolean literal_mark, a_constant* constant,
                                            a_type* target, int diagnostic,
                                            a_boolean* is_reinterpret, int* message);
a_boolean pointers_to_related_classes(a_type* a, a_type* b);
a_type* merged_qualification_pointer_type(a_type* a, a_type* b);
a_boolean reference_binding_conversion(a_type* handler, a_type* thrown);
a_boolean is_string_literal_address(a_constant* constant);
a_boolean type_size_at_least(a_type* a, a_type* b);
a_boolean integer_kind_between_sizes_exists(uint64_t int_size, uint64_t pointer_size);
a_boolean exception_spec_is_wider(a_type* a, a_type* b);
a_boolean exception_specs_match(a_type* a, a_type* b);
a_boolean nested_exception_specs_match(a_type* a, a_type* b);
a_boolean exception_spec_conversion_allowed(a_type* target, a_type* source);

// ===========================================================================
// Type sizes
// ===========================================================================

void set_type_size(a_type* type);
// The class of a pointer-to-member parameter of a routine type must be
// complete.
void check_ptr_to_member_class_complete(a_type* routine_type, a_source_position* position);
a_boolean set_array_type_size(a_type* array_type, a_boolean quiet);

// ===========================================================================
// Type tree traversal
// ===========================================================================

// Flags of traverse_type_tree.
inline constexpr unsigned ttt_return_type = 0x1;
inline constexpr unsigned ttt_param_types = 0x2;
inline constexpr unsigned ttt_member_class = 0x4;
inline constexpr unsigned ttt_template_args = 0x8;
inline constexpr unsigned ttt_skip_typerefs = 0x10;
inline constexpr unsigned ttt_skip_typedefs = 0x20;
inline constexpr unsigned ttt_exception_specs = 0x40;
inline constexpr unsigned ttt_stop_at_typedefs = 0x80;
inline constexpr unsigned ttt_no_enclosing_classes = 0x100;

// Called for each visited type; setting *stop ends the descent there.
typedef a_boolean (*a_type_tree_callback)(a_type* type, a_boolean* stop);
// Offered each component; TRUE with *new_component when it changes.
typedef a_boolean (*a_type_modify_callback)(a_type* component, void* data, a_type** new_component);

a_boolean traverse_type_tree(a_type* type, a_type_tree_callback callback, unsigned flags);
a_type* traverse_and_modify_type_tree(a_type* type, a_type_modify_callback callback, void* data);

a_boolean type_contains_local_type(a_type* type);
a_boolean type_contains_unnamed_namespace_type(a_type* type);
a_boolean type_has_unnamed_or_local_type(a_type* type, a_boolean* unnamed, a_boolean* local);
a_boolean type_contains_error_type(a_type* type);
a_boolean is_or_contains_deduced_template_param(a_type* type);
a_boolean type_uses_template(a_type* type, a_template* templ);
a_boolean type_contains_given_nontype_param(a_type* type, a_constant* param);
a_boolean type_has_pointer_to_unbounded_array(a_type* type, a_boolean* is_reference);
a_boolean type_tree_is_dependent(a_type* type);
a_boolean type_contains_template_param(a_type* type);
a_boolean type_contains_given_template_param(a_type* type, a_type* param);
a_boolean type_contains_deprecated_type(a_type* type, a_source_position* position);
a_boolean type_contains_typedef_of_no_linkage_type(a_type* type);
a_boolean type_has_unspecified_vla_bound(a_type* type);
a_boolean is_variably_modified_type(a_type* type);
a_boolean is_variably_modified_type_deep(a_type* type);

void set_param_deducible_marks(a_type* routine_type);
a_type* skip_typerefs_to_instantiated_type(a_type* type);
a_type* erase_vla_bound_expressions(a_type* type);
a_boolean is_vla_type(a_type* type);
void note_type_info_needed(a_type* type);
