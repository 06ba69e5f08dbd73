#pragma once

// Stand-in: asm declarations and the template parser come with their own
// code; reaching one is an internal error that names what is missing.

#include "parser/qor/lexical.h"

// At "asm" or "__asm".
void scan_asm_declaration(a_boolean allowed);
// At "template" or "export" ("extern template" with the flag); returns the
// ending token.
a_token_kind scan_template_or_explicit_instantiation(a_boolean is_extern);
