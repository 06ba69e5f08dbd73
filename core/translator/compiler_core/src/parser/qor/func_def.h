#pragma once

// Function definitions. Stand-in: the definition of a routine with its body
// comes with the function-definition and statement code.

#include "parser/qor/decls.h"

// Declares the routine and parses its body; returns the routine's symbol.
a_symbol* scan_function_definition(identifier_locator* locator, a_type* routine_type,
                                   decl_parse_state* parse_state, a_storage_class storage_class,
                                   a_decl_routine_info* routine_info, decl_specifier_info* info,
                                   decl_position_block* position);
