#pragma once

// Macro definitions and expansion. Only what the source reader needs exists
// so far; the macro table comes with the preprocessor.

#include "parser/qor/fe_common.h"

// TRUE when name is defined as a macro (the special names never count).
a_boolean macro_name_is_defined(const char* name);

// After a text buffer moved from old_start..old_end to new_start, moves every
// pointer into the old block by the same distance: the scan position, the
// notes of the current line and the source line modifications.
void relocate_text_pointers(char* old_start, char* old_end, char* new_start);
