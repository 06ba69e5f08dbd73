#pragma once

// Declaration initializers. Stand-in: initializers come with the initializer
// code; until then a declaration may be initialized with one literal.

#include "parser/qor/decls.h"

// After "=" or at "(" of a declaration.
void scan_declaration_initializer(a_symbol* symbol, a_source_position* position,
                                  a_boolean block_extern_redeclaration, a_boolean parenthesized,
                                  a_boolean is_parameter, a_boolean* incomplete_type,
                                  decl_position_block* positions);
