#pragma once

#include "parser/qor/fe_common.h"

// Errors of the whole compilation, counted by the console for every error and
// fatal message it sends, whichever subsystem reported it.
extern int front_end_error_count;

// Front-end settings that the bridge sets before the front end is
// initialised. Only the ones the IL code reads exist so far.

// Language dialect of the compilation.
enum a_language_dialect { ld_c = 0, ld_old_c = 1, ld_cplusplus = 2 };
extern int language_dialect;

// In C, give class, struct and union types a class-type supplement as well.
extern a_boolean class_supplements_in_c;

// Bits per char on the target.
extern int targ_char_bit;

// Set in the C++ dialects that make the discretionary errors of
// discretionary_error_unless errors.
extern a_boolean discretionary_errors_flag;
