#include "parser/qor/lower_c99.h"

// Complex types are not lowered yet: nothing to set up.
void lower_c99_one_time_init() {}
void lower_c99_init_for_trans_unit() {}
