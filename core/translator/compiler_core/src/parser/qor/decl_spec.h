#pragma once

// Declaration specifiers and the language-mode switches. Only the switches
// (vendor extensions, strict mode, migration preprocessor extensions) and the
// initialisation the front end's start-up calls exist so far.

#include "parser/qor/fe_common.h"

// Each switch takes a mode: 0 off, 1 on, 2 back to the command-line default;
// any other value keeps the current value. set_strict_mode returns the value
// it chose.
void set_language_extensions_mode(int mode);
int set_strict_mode(int mode);
void set_migration_preprocessor_mode(int mode);
// The command-line defaults, made current; set once by the parser
// subsystem.
void set_default_extensions_mode(a_boolean value);
void set_default_strict_mode(a_boolean value);
void set_default_migration_preprocessor_mode(a_boolean value);
// The current extensions value.
a_boolean language_extensions_enabled();
// TRUE when the extensions are on, and always in C++.
extern a_boolean extensions_in_effect;

void decl_spec_one_time_init();
void language_mode_one_time_init();
void decl_spec_reset();
// In GNU C and GNU C++ modes, predeclares the GNU built-in functions.
void predeclare_gnu_builtins_if_enabled();
