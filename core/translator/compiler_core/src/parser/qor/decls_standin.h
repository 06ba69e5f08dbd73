#pragma once

// Stand-in: the template parser comes with its own code; reaching it is an
// internal error that names what is missing.

#include "parser/qor/lexical.h"

// At "template" or "export" ("extern template" with the flag); returns the
// ending token.
a_token_kind scan_template_or_explicit_instantiation(a_boolean is_extern);
