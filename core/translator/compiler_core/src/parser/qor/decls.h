#pragma once

// Declarations. Only the entry point of a translation unit's parse exists so
// far.

#include "parser/qor/fe_common.h"

// Parses the translation unit from its first token to its end.
void translation_unit();

struct a_symbol;
struct identifier_locator;
// MISRA C rules 21 and 12: a declaration that hides an outer identifier, or
// shares the spelling of one in another name space.
void check_misra_hidden_identifier(a_symbol* symbol);
// Declares a block-scope extern declaration of another block again in the
// current scope (the extern symbol given); returns the new symbol.
a_symbol* redeclare_out_of_scope_extern(a_symbol* extern_symbol, identifier_locator* locator);

struct a_type;

// TRUE when the current token (and for an identifier the next one) can start
// a declaration.
a_boolean token_starts_declaration(a_boolean accept_expression_start);
// Scans a type-id (declaration specifiers and an abstract declarator).
a_type* scan_type_id();
