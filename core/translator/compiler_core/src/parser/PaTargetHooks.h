#pragma once

// The hooks through which the front end asks the target about memories,
// pointers, vendor attributes, declarations and calls, and the helpers that
// the vendor keywords and pragmas share. They answer in the front end's
// terms and issue front-end diagnostics.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

class PaType;
class PaVariableSymbolQor;
struct decl_specifier_info;
struct a_symbol;
struct a_pending_pragma;

// ---------------------------------------------------------------------------
// Pointers and memories

// TRUE when the memories of the two pointers' pointed-to types (arrays taken
// as their elements) are compatible.
a_boolean vyr_pointed_to_memory_compatible(a_type* a, a_type* b);
// The pointer type a conversion between pointers into different memories
// gives (the target's composite with make_composite, else b when the target
// takes the two as compatible); null when the target forbids it. *code gets
// the target's result code, when it leaves one.
a_type* vyr_composite_pointer_type(a_type* a, a_type* b, a_boolean make_composite, int* code);
// TRUE when the target allows a reinterpreting cast between the two types.
a_boolean vyr_reinterpret_cast_possible(a_type* a, a_type* b, int* code);
// A result code the target left is one of its own messages (family letters
// in the two high bytes, never a front-end message number): reports it at
// the position as a warning and answers TRUE; any other code: FALSE.
a_boolean vyr_report_target_message(int code, a_source_position* position);
// Of the index types of two pointers, the wider (the first on a tie): the
// type of a pointer difference.
a_type* vyr_larger_index_type(a_type* a, a_type* b);
// The unsigned integer type for sizes of objects in the pointer's memory.
a_type* vyr_size_type_of(a_type* pointer_type);
// The integer kind of the size type for objects of the type.
an_integer_kind vyr_size_int_kind_of(a_type* type);
// The largest object size in bytes in the memory of the type (all ones for
// an error type or when there is no limit).
uint64_t vyr_max_object_size(a_type* type);
// The memory of the default data pointer's pointee; computed once the target
// description is installed.
int vyr_default_pointer_memory_attribute();
void vyr_compute_default_pointer_memory_attribute();
// TRUE and the memory when the type's qualifiers carry one.
a_boolean vyr_new_delete_memory_attribute(a_type* type, uint8_t* memory);
// TRUE and the memory when the class is declared in one.
a_boolean vyr_class_memory_attribute(a_type* class_type, uint8_t* memory);
// The memory new and delete of the class use.
int vyr_memory_for_new_expression(a_type* class_type);
// TRUE when new and delete of class objects in the routine (none: outside
// any) go through the allocating constructor and deleting destructor
// variants rather than calling the allocation functions themselves.
a_boolean vyr_class_uses_default_new(a_routine* routine);
// The index-th memory in which dynamic allocation exists, 255 past the end.
int vyr_heap_memory_attribute(int index);
// The index-th data memory that pointers can address (the default memory
// first), 255 past the end.
int vyr_pointer_data_memory_attribute(int index);
// TRUE when objects of the memory can be allocated dynamically.
a_boolean vyr_dynamic_memory_allowed(int memory);
a_boolean vyr_is_void_pointer(a_type* type);
a_boolean vyr_is_void_pointer_in_memory(a_type* type, int memory);
// Pointers to void, to void in a memory and to the size type in a memory.
a_type* vyr_void_pointer_type();
a_type* vyr_void_pointer_type_in_memory(int memory);
a_type* vyr_index_pointer_type_in_memory(int memory);
a_type* vyr_type_in_memory(a_type* type, int memory);
// The size-type record of the type's memory (1 and 1 without memory).
uint16_t vyr_size_type_record(a_type* type, uint8_t* byte);
// A pointer as the default argument promotion passes it.
a_type* vyr_pointer_promotion(a_type* pointer_type);
// The type with the memory of its class (arrays looked through); *no_memory
// is set for a class whose objects carry no memory.
a_type* vyr_pointed_to_class_memory(a_type* type, a_boolean* no_memory);
// The target's pointer to the type, or null.
PaType* vyr_check_pointer_type(a_type* type);
// The pointed-to type a pointer to the type must have after the target's
// memory rules, or null when no such pointer may exist (argument nonzero:
// the caller wants a diagnostic, and the error type, instead).
a_type* vyr_pointer_type_processing(a_type* type, int argument);
// The qualified type after the target's memory and type attribute rules.
a_type* vyr_qualified_type_processing(a_type* type, a_type_qualifier_set qualifiers);
// TRUE when no other memory's pointer can hold a pointer into the memory.
a_boolean vyr_is_top_memory(unsigned memory);

// ---------------------------------------------------------------------------
// Constants

// Rewrites an integer constant's value for its new type (width and
// signedness of the type's target scalar type).
void vyr_retype_integer_constant(a_constant* constant, a_type* type);

// ---------------------------------------------------------------------------
// Declarations

// The position of an entity's declaration (its name), else its own, else the
// current token's.
a_source_position vyr_declaration_position(a_source_corresp* entity);
// The target's check of a declared variable; FALSE when refused (the
// variable then has the error type).
a_boolean vyr_check_variable_declaration(a_variable* variable, a_boolean initialized);
void vyr_check_declaration_for_target(a_routine* routine);
// The target's check of an object's initializer (Pa005 when refused).
void vyr_check_initializer_for_target(a_constant* constant, a_boolean mark);
void vyr_check_constant_initializer(a_constant* constant, a_boolean mark);
// The alignment the target requires, stored unless one was given.
void vyr_finish_data_alignment(PaVariableSymbolQor* symbol);
void vyr_finish_variable_alignment(a_variable* variable);

// The declaration's memory, type attributes, object attributes and vendor
// pragmas applied to a data object (placement kind: 0 static, 1 automatic,
// 2 typedef, 3 member) and to a routine.
void vyr_apply_data_memory_attribute(a_type** type, decl_specifier_info* info, int placement_kind);
void vyr_apply_routine_memory_attribute(a_type** type, decl_specifier_info* info);
// TRUE when the set (four words) holds __no_init: such an object needs no
// initializer.
a_boolean vyr_variable_exempt_from_init_check(const uint32_t* object_attributes);
// Keyword ids of type and object attributes: their names and the sides on
// which they mean something.
a_boolean vyr_type_attribute_allowed_on_data(int id);
a_boolean vyr_type_attribute_allowed_on_function(int id);
a_boolean vyr_object_attribute_allowed_on_data(int id);
a_boolean vyr_object_attribute_allowed_on_function(int id);
const char* vyr_type_attribute_name(int id);
const char* vyr_object_attribute_name(int id);
// Binds the last pending "#pragma optimize" to the declared entity.
void vyr_attach_pending_pragmas(a_symbol* symbol);
// MISRA C rules 13 and 14 on a declaration's basic type (rule 14 only with
// char_only).
void vyr_misra_basic_type_check(a_type* type, a_source_position* position, a_boolean char_only);
// The vendor checks of a declaration's specifier type (the MISRA C basic
// type rules; a typedef only gets the char check).
void vyr_check_type_attributes(a_type* type, a_source_position* position, a_boolean is_typedef);
// The MISRA C basic-type rules on a parameter's specifier type.
void vyr_check_parameter_type(a_type* type, a_source_position* position);

// ---------------------------------------------------------------------------
// Calls and removal

// TRUE when the target accepts the call (routine: the caller, or null).
a_boolean vyr_check_call_for_target(a_routine* routine, a_type* function_type,
                                    a_source_position* position, a_routine* callee);
// TRUE when an unreferenced routine may go unmarked (and be reported as
// unreferenced); FALSE when it is kept.
a_boolean vyr_routine_may_be_removed(a_routine* routine);
a_boolean vyr_variable_may_be_removed(a_variable* variable);
a_boolean vyr_routine_has_attribute2(a_routine* routine);
// TRUE when a direct call of the routine does not return (the target's
// attribute 2).
a_boolean vyr_routine_never_returns(a_routine* routine);
// TRUE when both lists hold the same vectors.
a_boolean vyr_vector_lists_equal(const a_vector_list* a, const a_vector_list* b);
// TRUE when the target places void in the memory.
a_boolean vyr_target_feature_with_void(int memory);

// ---------------------------------------------------------------------------
// Qualifiers and tokens of the vendor keywords and pragmas

// The union of two qualifier sets; with check, Pa024 for a cv-qualifier in
// both and Pa011 for two memories.
a_type_qualifier_set vyr_merge_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b,
                                          a_boolean check);
// Applies the memory keyword of the current token to the set: Pa043 when the
// keyword is not available (FALSE), Pa011 when the set has a memory.
a_boolean vyr_apply_memory_keyword(a_type_qualifier_set* set);
// The memory number of a memory keyword, or -1.
int vyr_memory_keyword_number(const char* name);
a_boolean vyr_token_is(const char* word);
// *which: 1 for the first word, 0 for the second.
a_boolean vyr_token_is_one_of(const char* first, int* which, const char* second);
// Pa016; FALSE.
a_boolean vyr_bad_memory_pragma();
// An integer constant expression that is not negative (Pz661, Pa062).
a_boolean vyr_scan_unsigned_constant(uint64_t* value);
a_boolean vyr_is_power_of_two(uint64_t value);
struct a_attribute_set_record {
    uint32_t words[4];
};
a_attribute_set_record vyr_attribute_set_union(uint64_t a, uint64_t b);
// TRUE when the predicate holds for every bit number of the set.
a_boolean vyr_attribute_set_all(uint64_t set, a_boolean (*predicate)(int));

// ---------------------------------------------------------------------------
// Vendor pragmas

// Enters the bridge's handlers in the front end's pragma kinds.
void vyr_install_pragma_handlers();
void process_vyr_keep_definition_pragma(a_pending_pragma* pragma);
