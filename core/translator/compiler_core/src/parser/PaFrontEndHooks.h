#pragma once

// Hooks the front end calls into the bridge for target-dependent answers.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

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

struct a_symbol;
// MISRA C rule 11: Pm009 for a name of 32 or more characters that agrees with
// an earlier one in its first 31 characters.
void check_misra_identifier_significance(a_symbol* symbol);
// TRUE when an unreferenced routine may go unmarked (and be reported as
// unreferenced); FALSE when the target keeps it.
a_boolean vyr_routine_may_be_dropped(a_routine* routine);

// The name of a memory attribute, null for an unknown number.
const char* vyr_memory_attribute_name(int attribute);
// The memory attribute of the default data pointer.
int vyr_default_pointer_memory_attribute();
// The name of an extended (vendor) type attribute by its bit number, null
// when the number is outside the target's table. The MAXQ description hands
// over no such attributes yet.
const char* vyr_extended_attribute_name(int bit);

// Floating values in the folder's representation.
uint32_t float_value_hash(const an_internal_float_value* value);
a_boolean float_values_equal(a_float_kind kind, const an_internal_float_value* a,
                             const an_internal_float_value* b);

// The front end entered an included file (its absolute name).
void notify_opened_file(const char* full_name);

// The include aliases of the include_alias pragma, one table per form (angle
// brackets or quotes): the alias of a header name, or the name itself.
const char* lookup_include_alias(a_boolean angle, const char* name);
void register_include_alias(a_boolean angle, const char* name, const char* alias);

// The memory-text reader: the next character of the text the front end reads
// from memory (the target's built-in preinclude), -1 at its end.
int next_memory_text_char();
// The text next_memory_text_char hands out (null: none).
void set_memory_text(const char* text);

// ---------------------------------------------------------------------------
// Memory attributes of types and pointers.

// The type a pointer or reference to type must point to after the target's
// memory rules, or null when no such pointer may exist.
a_type* vyr_pointer_type_processing(a_type* type, int argument);
// The qualified type after the target's memory-attribute rules.
a_type* vyr_qualified_type_processing(a_type* type, a_type_qualifier_set qualifiers);
// The largest object size in bytes in the memory of the type (all ones when
// unlimited or for an error type).
uint64_t vyr_max_object_size(a_type* type);
// TRUE when the memories of the two pointers' pointed-to types are compatible.
a_boolean vyr_pointed_to_memory_compatible(a_type* a, a_type* b);
// The pointer type a conversion between pointers into different memories
// produces, or null when the target forbids it; *message may get a message.
a_type* vyr_composite_pointer_type(a_type* source, a_type* target, a_boolean is_explicit,
                                   int* message);
// TRUE when the target allows a reinterpret cast between the two pointers.
a_boolean vyr_pointer_cast_allowed(a_type* source, a_type* target, int* message);
// The pointer type used when such a pointer is passed as a promoted argument.
a_type* vyr_default_promoted_pointer_type(a_type* pointer_type);
// A pointer to the type; a type without memory attribute first gets the
// memory the target chooses for temporaries of the routine (null: none).
a_type* vyr_temp_memory_pointer_type(a_type* type, a_routine* routine);
// The generic object pointer type (pointer to void of the default memory).
a_type* vyr_generic_object_pointer_type();

// TRUE when no other memory's pointer can hold a pointer into the memory.
a_boolean vyr_is_top_memory(unsigned memory);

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
// A pointer to the type "#pragma segment" declared for the segment (Pa053
// and pointer to void for a segment not declared).
a_type* vyr_segment_pointer_type(const char* segment_name);
// The unsigned integer type for sizes of objects in the pointer's memory.
a_type* vyr_size_type_of(a_type* pointer_type);

// ---------------------------------------------------------------------------
// Constants in the target's representation.

// Rewrites an integer constant's value into the representation of the type's
// scalar type (width and signedness); nothing for other constants or when
// either type contains the error type.
void convert_constant_value_to_type(a_constant* constant, a_type* type);
// The target's acceptance of a string literal (FALSE: refused).
a_boolean vyr_string_literal_accepted(a_constant* literal);
// The target's check of an initialized object's constant.
void vyr_check_initializer_for_target(a_constant* constant, a_boolean flag);
// TRUE when the type is one the target's type table names (only with the
// target option on).
a_boolean vyr_names_target_type(a_type* type);
// The result type of the difference of two pointers.
a_type* vyr_pointer_difference_type(a_type* left, a_type* right);
// TRUE when the routine may be called from the calling routine.
a_boolean vyr_routine_is_callable(a_routine* routine, a_type* routine_type,
                                  a_source_position* position, a_routine* caller);
