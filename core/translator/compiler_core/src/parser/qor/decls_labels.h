#pragma once

// Labels, asm declarations and asm statements, the catch handlers of a try
// block, and the declarations that stand as conditions (C++).

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

// an_asm_entry::flags: the asm is volatile.
inline constexpr uint8_t asmf_volatile = 0x01;

// At an identifier: the label of the current function it names (declared on
// first mention), for a definition, a use, or a GNU local label declaration.
// Null after an error. The name is consumed.
a_label* lookup_or_declare_label(a_boolean definition, a_boolean local_declaration);
// At "asm": an asm declaration (appended to the scope's asm entries) or an
// asm statement (returned). Null when asm is not allowed here.
an_asm_entry* scan_asm_declaration(a_boolean allowed, a_boolean statement);
// A catch handler after "catch": the handler's block level, its exception
// declaration and ")"; its body is parsed next, then end_catch_handler pops
// the level.
a_handler* begin_catch_handler(a_statement* try_statement, a_source_position position,
                               a_boolean function_try_block);
void end_catch_handler(a_handler* handler);
// The declaration of a condition (C++); returns the declared variable.
a_variable* scan_condition_declaration();
