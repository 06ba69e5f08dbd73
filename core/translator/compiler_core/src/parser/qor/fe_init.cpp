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
a_boolean expand_typedefs_in_output = FALSE;

uint64_t targ_sizeof_short = 2;
uint8_t targ_alignof_short = 2;
uint64_t targ_sizeof_int = 2;
uint8_t targ_alignof_int = 2;
uint64_t targ_sizeof_long = 4;
uint8_t targ_alignof_long = 2;
uint64_t targ_sizeof_long_long = 4;
uint8_t targ_alignof_long_long = 2;
uint64_t targ_sizeof_float = 4;
uint8_t targ_alignof_float = 2;
uint64_t targ_sizeof_double = 4;
uint8_t targ_alignof_double = 2;
uint64_t targ_sizeof_long_double = 4;
uint8_t targ_alignof_long_double = 2;
uint64_t targ_sizeof_pointer = 2;
uint8_t targ_alignof_pointer = 2;
uint64_t targ_sizeof_ptr_to_data_member = 2;
uint8_t targ_alignof_ptr_to_data_member = 2;
uint64_t targ_sizeof_ptr_to_member_function = 6;
uint8_t targ_alignof_ptr_to_member_function = 2;
uint8_t targ_wchar_t_int_kind = 4; // unsigned short
uint64_t targ_sizeof_wchar_t = 2;
uint8_t targ_bool_int_kind = 2; // unsigned char
uint8_t targ_special_int_kind = 11;

a_boolean c_extended_type_mode = FALSE;
a_boolean cplusplus_extended_type_mode = FALSE;
a_boolean migration_mode = FALSE;
a_boolean wchar_t_is_keyword_type = FALSE;
a_boolean const_string_literals = TRUE;
a_boolean c99_complex_enabled = FALSE;
a_boolean c99_fenv_access_enabled = FALSE;
a_boolean qualified_class_size_checks = TRUE;
a_boolean suppress_type_construction_diagnostics = FALSE;

a_boolean share_string_literals = FALSE;
a_boolean eh_dependent_lifetime_tests = FALSE;
a_boolean destruction_flag_lifetime_tests = FALSE;
a_boolean il_lowering_mode = FALSE;
a_boolean c_generation_mode = FALSE;
a_boolean vla_marks_per_function = FALSE;
a_boolean discretionary_errors_flag = FALSE;
