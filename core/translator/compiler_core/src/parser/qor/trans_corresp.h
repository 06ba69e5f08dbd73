#pragma once

// Correspondence of entities across the translation units of one run: the
// groups of entities that stand for one entity, the canonical member of each
// group, the checks that the declarations of a group agree, and the merge of
// the secondary units into the primary unit that follows them.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_symbol;

// A group of corresponding entities. Every member's source-correspondence
// header points to it; a record whose canonical entity is its only member
// says that the entity corresponds to nothing.
struct trans_corresp_record {
    void* canonical;
    void* primary; // the member that lives in the primary unit, or null
    int32_t count; // members pointing to the record
    an_il_entry_kind kind;
    trans_corresp_record* next_free;
};

// Source-correspondence flag (second byte): another unit of the run declares
// an entity of the same name that cannot correspond to this one (a static
// function or variable, a plain typedef, ...).
inline constexpr uint8_t scf2_namesake_in_other_unit = 0x08;

// Records a built-in type for cross-unit correspondence.
void record_builtin_type(a_type* type);
// The canonical complex or imaginary type of the float kind from another
// unit, or null.
a_type* builtin_complex_type_corresp(a_float_kind kind);
a_type* builtin_imaginary_type_corresp(a_float_kind kind);
// The canonical type that a class or enumeration type corresponds to.
a_type* canonical_corresp_type(a_type* type);
// Checks whether two types of different units correspond and links them when
// they do.
a_boolean check_and_set_type_corresp(a_type* a, a_type* b);
// TRUE when the two entities are one or share a group.
a_boolean entities_share_corresp(const void* a, const void* b);

// Makes a and b correspond (b joins a's group).
void f_set_trans_unit_corresp(void* a, an_il_entry_kind kind, void* b);
// Gives the entity a record of its own.
void f_set_no_trans_unit_corresp(void* entity, an_il_entry_kind kind);
// An entity of a group that got its definition after the groups were made
// becomes the group's canonical member when it now ranks higher.
void rechoose_canonical_corresp(void* entity, an_il_entry_kind kind);
// Whether the entity a symbol names may correspond to one of another unit.
a_boolean may_have_correspondence(a_symbol* symbol);
// TRUE for a member of a class made from a class template or nested in one
// (not one the program specialized): each unit that uses it instantiates
// its definition.
a_boolean is_member_of_class_template_instance(const a_source_corresp* header);
// Routines whose definitions every unit that uses them may hold: inline
// ones, those the compiler declares itself and template instances.
a_boolean may_be_defined_in_each_unit(const a_routine* routine);
// Links a declaration made after its unit's correspondences were set.
void record_routine_corresp(a_routine* routine);
void record_variable_corresp(a_variable* variable);

// TRUE when the entry was made while a secondary unit was current.
inline a_boolean is_secondary_il_entry(const void* entry) {
    return (il_entry_flags(entry) & ilf_secondary_unit) != 0;
}

void trans_corresp_one_time_init();
void trans_corresp_reset();
void trans_corresp_init_for_trans_unit();
// The end-of-unit pass of a secondary unit: links its entities to those of
// the earlier units and checks that they agree.
void set_trans_unit_correspondences();
// Before the merge: entries that the merge needs are marked needed.
void merge_trans_unit_copies();
// Moves the file-scope IL of every secondary unit into the primary unit.
void copy_entities_between_trans_units();
