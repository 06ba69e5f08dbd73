#include "parser/qor/fe_init.h"

int front_end_error_count = 0;

int language_dialect = ld_c;
a_boolean gnu_c_mode = FALSE;
a_boolean gnu_cplusplus_mode = FALSE;
a_boolean language_extensions = FALSE;
a_boolean class_supplements_in_c = FALSE;
int targ_char_bit = 8;
a_boolean targ_little_endian = FALSE;
a_boolean gnu_mode = FALSE;
a_boolean multibyte_chars_enabled = FALSE;
const char* date_time_text = nullptr;

a_boolean share_string_literals = FALSE;
a_boolean eh_dependent_lifetime_tests = FALSE;
a_boolean destruction_flag_lifetime_tests = FALSE;
a_boolean il_lowering_mode = FALSE;
a_boolean c_generation_mode = FALSE;
a_boolean vla_marks_per_function = FALSE;
a_boolean discretionary_errors_flag = FALSE;
