#pragma once

// Declarations. Only the entry point of a translation unit's parse exists so
// far.

#include "parser/qor/fe_common.h"

// Parses the translation unit from its first token to its end.
void translation_unit();

struct a_type;

// TRUE when the current token (and for an identifier the next one) can start
// a declaration.
a_boolean token_starts_declaration(a_boolean accept_expression_start);
// Scans a type-id (declaration specifiers and an abstract declarator).
a_type* scan_type_id();
