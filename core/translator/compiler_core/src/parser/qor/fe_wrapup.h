#pragma once

// The end of a translation unit and of the front end: the IL of all units is
// completed before the back end takes it, and released after.

#include "parser/qor/fe_common.h"

// Set to have the wrap-up drop from each unit's scopes the entities that no
// walk marked needed; an error clears it.
extern a_boolean remove_unneeded_entities;

// After the unit's parse: the end-of-unit processing of the unit.
void end_of_trans_unit();
// After the last unit: completes the IL of all units; the primary unit's IL
// is what the back end sees.
void fe_wrapup();
// After the back end: every IL memory region and the scope stack go.
void release_il_memory();
