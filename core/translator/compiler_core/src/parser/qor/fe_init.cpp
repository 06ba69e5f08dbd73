#include "parser/qor/fe_init.h"

int front_end_error_count = 0;

int language_dialect = ld_c;
a_boolean class_supplements_in_c = FALSE;
int targ_char_bit = 8;
a_boolean discretionary_errors_flag = FALSE;
