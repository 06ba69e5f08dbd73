#pragma once

// GNU-style extended asm statements: the operand and clobber sections after
// the assembler template, the constraint strings and the register usage.
// The statement parser recognises the statement and its template; this module
// parses the sections and builds the operand and clobber records of the
// statement's IL entry.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

// Constraint classes (8-bit codes), in code order: code 0 ('@') is no class,
// code 24 ('~') ends the string. 'E' is a second letter of code 23.
extern const char asm_operand_constraint_letters[];
inline constexpr uint8_t asm_constraint_none = 0;
inline constexpr uint8_t asm_constraint_end = 24;

// Named registers (8-bit codes): 0 "invalid", 1 "memory", then the end marker.
extern const char* const named_register_names[];
inline constexpr uint8_t asm_register_invalid = 0;
inline constexpr uint8_t asm_register_memory = 1;
inline constexpr uint8_t asm_register_end = 2;

// Operand flags: read, written, early clobber; 0 after an error.
inline constexpr uint8_t aof_read = 0x01;
inline constexpr uint8_t aof_write = 0x02;
inline constexpr uint8_t aof_early_clobber = 0x04;

// At most this many operands (outputs and inputs together).
inline constexpr int max_asm_operands = 10;

// Parses the operand sections after the template (the current token is ":"
// or "::"); returns the operands, outputs first.
an_asm_operand* scan_asm_operands();
// Parses one operand.
void scan_asm_operand(an_asm_operand* operand, a_boolean is_output);
// Checks a constraint string (null: none was written) and fills the operand's
// classes and flags; the expression is kept unless the operand is in error.
void analyse_asm_constraint(const char* text, an_asm_operand* operand, an_expr_node* expression,
                            a_boolean is_output);
// Parses the clobber section (when the current token is ":" or "::").
an_asm_clobber* scan_asm_clobbers();
// Reports registers used more than once, used and clobbered, clobbered more
// than once, and fixed-purpose registers used or clobbered.
void check_asm_register_usage(an_asm_operand* operands, an_asm_clobber* clobbers);
// The code of a named register, or 0 after reporting Pz1118.
uint8_t lookup_named_register(const char* name, a_source_position* position);

// Checks the tables and builds the sorted name table.
void extasm_one_time_init();
// The settings the maker's front end switches on before the options are
// read.
void extasm_early_init();
