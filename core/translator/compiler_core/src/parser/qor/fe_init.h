#pragma once

// Front-end settings that the bridge sets before the front end is
// initialised. Only the ones the IL code reads exist so far.

#include "parser/qor/fe_common.h"

// Language dialect of the compilation.
enum a_language_dialect { ld_c = 0, ld_old_c = 1, ld_cplusplus = 2 };
extern int language_dialect;

// In C, give class, struct and union types a class-type supplement as well.
extern a_boolean class_supplements_in_c;

// Bits per char on the target.
extern int targ_char_bit;
