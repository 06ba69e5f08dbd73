#pragma once

// Correspondence of entities across the translation units of one run. Only
// what the type code calls exists so far; the correspondence itself comes with
// the unit machinery.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Records a built-in type for cross-unit correspondence.
void record_builtin_type(a_type* type);
// The canonical complex or imaginary type of the float kind from another
// unit, or null.
a_type* builtin_complex_type_corresp(a_float_kind kind);
a_type* builtin_imaginary_type_corresp(a_float_kind kind);
// The canonical type that a class or enumeration type corresponds to.
a_type* canonical_corresp_type(a_type* type);
// Checks whether two types correspond and records the correspondence.
a_boolean check_and_set_type_corresp(a_type* a, a_type* b);

void trans_corresp_one_time_init();
void trans_corresp_reset();
void trans_corresp_init_for_trans_unit();
// Correspondence and sharing of entities between the units of a run.
void set_trans_unit_correspondences();
void merge_trans_unit_copies();
void copy_entities_between_trans_units();
