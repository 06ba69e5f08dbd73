#include "parser/qor/layout.h"

#include "parser/qor/fe_init.h"

uint64_t target_size_of_type(a_type*, uint8_t* alignment) {
    // Memory attributes are not described to the front end yet: every pointer
    // points into the default memory.
    *alignment = targ_alignof_pointer;
    return targ_sizeof_pointer;
}

a_boolean bitfield_disjoint_types = TRUE;
a_boolean bitfield_reversed = FALSE;

// Class layout keeps no state yet: it comes with the class code.
void layout_one_time_init() {}
void layout_init() {}
void layout_init_for_trans_unit() {}
