#pragma once

// Function definitions: a declarator followed by a body becomes a defined
// routine whose parameters are declared in its function level and whose body
// is parsed into IL statements.

#include "parser/qor/decls.h"

// Declares the routine with the declaration's GNU attributes and parses its
// body; returns the routine's symbol.
a_symbol* scan_function_definition(identifier_locator* locator, a_type* routine_type,
                                   decl_parse_state* parse_state, a_storage_class storage_class,
                                   a_decl_routine_info* routine_info, decl_specifier_info* info,
                                   decl_position_block* position, an_attribute* attributes);
// The definition of a class member named by a qualified name.
a_symbol* scan_qualified_function_definition(identifier_locator* locator, a_type* routine_type,
                                             decl_parse_state* parse_state,
                                             a_decl_routine_info* routine_info,
                                             decl_specifier_info* info,
                                             decl_position_block* position);

// Options of scan_function_body.
inline constexpr unsigned sfb_no_explicit_return = 0x1;
inline constexpr unsigned sfb_class_reactivated = 0x2;
inline constexpr unsigned sfb_save_stmt_stack = 0x4;
inline constexpr unsigned sfb_instance = 0x8;
inline constexpr unsigned sfb_declaration_modes = 0x10;

// Parses the body of a declared routine (the current token is "{", "try"
// or, for a constructor, ":"). The caller consumes the closing "}".
void scan_function_body(a_routine* routine, decl_parse_state* parse_state, unsigned options);
// TRUE when the return type is acceptable for a definition.
a_boolean check_function_definition_types(a_type* routine_type, a_source_position* position,
                                          a_boolean deferred, a_routine* routine);
