#pragma once

// Hooks the front end calls into the bridge for target-dependent answers.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>
#include <cstdio>

// TRUE when the routine's definition is kept whatever the IL walks decide.
a_boolean vyr_keep_symbol(a_routine* routine);

// Links an IL entity and its symbol: the entity gets the symbol, its name text
// (not for nameless symbols), the symbol's position when it has none, and the
// symbol's parent.
void vyr_enter_symbol_scope_info(a_source_corresp* entity, a_symbol* symbol);
// Makes the entity (and the symbol, when given) a member of the class; does
// nothing without a class. Returns the entity.
a_source_corresp* vyr_make_class_member(a_symbol* symbol, a_source_corresp* entity,
                                        a_type* class_type);

// The target's memory attributes as the target description hands them to the
// front end: each attribute's name (null: no such attribute) and the memory
// attribute of the default data pointer; filled when the target description
// is installed.
extern const char* target_memory_attribute_names[256];
extern int target_default_pointer_memory_attribute;
// The memories in which objects can be allocated dynamically, and the
// visible data memories with the default one first, as the target describes
// them.
extern uint8_t target_heap_memory_attributes[255];
extern int target_heap_memory_count;
extern uint8_t target_data_memory_attributes[255];
extern int target_data_memory_count;

struct a_symbol;
// MISRA C rule 11: Pm009 for a name of 32 or more characters that agrees with
// an earlier one in its first 31 characters.
void check_misra_identifier_significance(a_symbol* symbol);

// The name of a memory attribute, null for an unknown number.
const char* vyr_memory_attribute_name(int attribute);
// The name of an extended (vendor) type attribute by its bit number (its
// keyword id), null when the number is outside the target's table.
const char* vyr_extended_attribute_name(int bit);

// Floating values in the folder's representation.
uint32_t float_value_hash(const an_internal_float_value* value);
a_boolean float_values_equal(a_float_kind kind, const an_internal_float_value* a,
                             const an_internal_float_value* b);

// The front end entered an included file (its absolute name).
void notify_opened_file(const char* full_name);

struct a_file_key;
// A file the front end is about to read that is one of the run's output files
// would be replaced by what it feeds: the file is closed and the fatal error
// "output file "x" is an included file" ("... is the preinclude file") ends
// the compilation. Returns when the file is no output.
void refuse_output_file_as_input(const a_file_key& key, FILE* file, a_boolean preinclude);

// The include aliases of the include_alias pragma, one table per form (angle
// brackets or quotes): the alias of a header name, or the name itself.
const char* lookup_include_alias(a_boolean angle, const char* name);
void register_include_alias(a_boolean angle, const char* name, const char* alias);

// The memory-text reader: the next character of the text the front end reads
// from memory (the target's built-in preinclude), -1 at its end.
int next_memory_text_char();
// The text next_memory_text_char hands out (null: none).
void set_memory_text(const char* text);

// The "only_C_mode" word of the language pragma: the front end compiles
// plain C from here on. Only the file scope may be open.
void set_plain_c_mode();

// The parser subsystem's hooks at the start of a translation unit: the first
// only for the primary unit, the second for every unit.
void pa_trans_unit_hook_primary();
void pa_trans_unit_hook();

// The target's va_list type; null while the target description does not
// give one.
a_type* vyr_va_list_type();
// Marks a routine the front end declares itself as the target's intrinsic
// (the __intrinsic object attribute).
void vyr_mark_intrinsic(a_routine* routine);
// Gives a routine that lowering made the target's generated-routine attribute.
void vyr_mark_generated_routine(a_routine* routine);
// A pointer to the type "#pragma segment" declared for the segment (Pa053
// and pointer to void for a segment not declared).
a_type* vyr_segment_pointer_type(const char* segment_name);

// ---------------------------------------------------------------------------
// Constants, literals and target types

// The target's acceptance of a string literal (FALSE: refused).
a_boolean vyr_string_literal_accepted(a_constant* literal);
// TRUE when the type is one the target's type table names (only with the
// target option on).
a_boolean vyr_names_target_type(a_type* type);
// A temporary of the type in the routine's memory for temporaries (when the
// type has no memory of its own): the pointer type to it.
a_type* vyr_temp_memory_pointer_type(a_type* type, a_routine* routine);

#include "parser/PaTargetHooks.h"
