#pragma once

// Attributes. Only what the type code calls exists so far.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Merges the routine-type attributes of other into the composite type;
// returns the (possibly new) composite.
a_type* merge_routine_type_flags(a_type* composite, a_type* other);

void attribute_one_time_init();
void attribute_reset();
