#pragma once

// Attributes. Only what the type code calls exists so far.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Merges the routine-type attributes of other into the composite type;
// returns the (possibly new) composite.
a_type* merge_routine_type_flags(a_type* composite, a_type* other);

void attribute_one_time_init();
void attribute_reset();

// GNU attribute lists. Stand-in: scanning and applying attributes come with
// the attribute code; a list is never made before then.
struct an_attribute;
an_attribute* scan_gnu_attributes(uint32_t* marker, a_source_position* position);
void free_attribute_list(an_attribute* list);
an_attribute** attribute_list_tail(an_attribute** head);
a_type* apply_type_attributes(an_attribute* list, a_type* type);
