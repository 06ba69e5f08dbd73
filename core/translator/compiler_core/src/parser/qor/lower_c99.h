#pragma once

// Lowering of the C99 complex types. Only the initialisation the front end's
// start-up calls exists so far.

void lower_c99_one_time_init();
void lower_c99_init_for_trans_unit();
