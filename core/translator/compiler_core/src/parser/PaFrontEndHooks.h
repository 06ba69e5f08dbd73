#pragma once

// Hooks the front end calls into the bridge for target-dependent answers.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// TRUE when the routine's definition is kept whatever the IL walks decide.
a_boolean vyr_keep_symbol(a_routine* routine);
// The target's check of a declared variable (compiler-generated temporaries).
void vyr_check_variable_declaration(a_variable* variable, a_boolean flag);
// The integer kind of the size type for objects of the type.
an_integer_kind vyr_size_int_kind_of(a_type* type);

// Links an IL entity and its symbol: the entity gets the symbol, its name text
// (not for nameless symbols), the symbol's position when it has none, and the
// symbol's parent.
void vyr_enter_symbol_scope_info(a_source_corresp* entity, a_symbol* symbol);

// The target's memory attributes as the target description hands them to the
// front end: each attribute's name (null: no such attribute) and the memory
// attribute of the default data pointer. The MAXQ description does not hand
// them over yet: every name is null and the default is attribute 0.
extern const char* target_memory_attribute_names[256];
extern int target_default_pointer_memory_attribute;

// The name of a memory attribute, null for an unknown number.
const char* vyr_memory_attribute_name(int attribute);
// The memory attribute of the default data pointer.
int vyr_default_pointer_memory_attribute();

// Floating values in the folder's representation.
uint32_t float_value_hash(const an_internal_float_value* value);
a_boolean float_values_equal(a_float_kind kind, const an_internal_float_value* a,
                             const an_internal_float_value* b);

// The front end entered an included file (its absolute name).
void notify_opened_file(const char* full_name);

// The memory-text reader: the next character of the text the front end reads
// from memory (the target's built-in preinclude), -1 at its end.
int next_memory_text_char();
// The text next_memory_text_char hands out (null: none).
void set_memory_text(const char* text);
