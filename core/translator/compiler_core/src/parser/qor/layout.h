#pragma once

// Class layout and the target configuration. Only what the type code calls
// exists so far.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

// The size in bytes of a pointer to the type (it depends on the memory of the
// pointed-to type) and its alignment.
uint64_t target_size_of_type(a_type* type, uint8_t* alignment);

// Bit-field allocation: fields of different declared types never share an
// allocation unit; fields are allocated from the other end of the unit.
extern a_boolean bitfield_disjoint_types;
extern a_boolean bitfield_reversed;

void layout_one_time_init();
void layout_init();
void layout_init_for_trans_unit();
