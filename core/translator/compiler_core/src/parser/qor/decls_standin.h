#pragma once

// Stand-in: namespaces and using-declarations and the template parser come
// with their own code; reaching one is an internal error that names what is
// missing.

#include "parser/qor/lexical.h"

// At "namespace": returns the ending token.
a_token_kind scan_namespace_definition();
void scan_using_declaration_or_directive();
// At "template" or "export" ("extern template" with the flag); returns the
// ending token.
a_token_kind scan_template_or_explicit_instantiation(a_boolean is_extern);
// TRUE when default initialization of the class type needs a nontrivial
// special member.
a_boolean class_needs_nontrivial_special_member(a_type* type, a_boolean const_case);
