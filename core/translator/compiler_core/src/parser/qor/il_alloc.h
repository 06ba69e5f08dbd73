#pragma once

// Allocation of IL entries: the entry prefix, the region each kind goes to and
// the creation values of every record.
//
// Entries are cleared when they are carved out of their region, so fields
// whose creation value is "kept" start as zero on a new entry. The kind
// setters (set_..._kind) also change the kind of an existing entry; they
// initialise the kind-specific part and leave the rest alone.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>

struct trans_unit_record;

// Size of the prefix of file-scope entries: the short form while the first
// translation unit is processed, the full form otherwise (a per-unit variable).
extern size_t il_entry_prefix_size;
// TRUE while lowering works on a region; new entries get ilf_lowered.
extern a_boolean lowering_in_progress;
// Template arguments given back by free_template_arg_list (a per-unit variable).
extern a_template_arg* template_arg_free_list;

// Image copied over the start of every new named entity.
extern a_source_corresp source_corresp_null_template;

// Size in bytes of each entry kind (1 for the text kinds), for copying entries
// whole.
extern const size_t sizeof_il_entry[number_of_il_entry_kinds];

// Every IL scope by its number (process-wide).
extern a_scope** il_scope_table;
extern int32_t il_scope_table_size;

void il_alloc_one_time_init();
void switch_il_header_layout();

// Generic allocation: n bytes after a prefix; the entry is cleared.
void* alloc_il_entry(size_t n);
void* alloc_il_entry_in_current_region(size_t n);
void* alloc_lowered_il_entry(size_t n);
void* alloc_il_entry_in_region_of(size_t n, trans_unit_record* unit);
// n bytes in the primary unit's file-scope region, with the short prefix.
void* alloc_il_entry_in_primary_file_scope(size_t n);
// TRUE when the region's blocks hold the address.
a_boolean region_contains(a_memory_region region, const void* p);
void* alloc_il_entry_like(const void* entry, size_t n);
// region: file_scope_region, or no_region for a prefix-less copy in region 0.
char* copy_il_string(a_memory_region region, const char* text);

// Types.
a_type* alloc_type(a_type_kind kind);
void init_type(a_type* type, a_type_kind kind);
void set_type_kind(a_type* type, a_type_kind kind);
void init_class_type_supplement(a_class_type_supplement* supplement);
a_derived_type_link* alloc_derived_type_link(uint8_t derivation_kind, a_type* base_type);
an_exception_specification* alloc_position_list_head();
an_exception_spec_type* alloc_positioned_entry();

// Constants.
a_constant* alloc_constant(a_constant_kind kind);
a_constant* alloc_file_scope_constant(a_constant_kind kind);
void clear_constant(a_constant* constant, a_constant_kind kind);
void set_constant_kind(a_constant* constant, a_constant_kind kind);
void set_template_param_constant_kind(a_constant* constant, uint8_t sub_kind);

// Expressions, statements, initializations, lifetimes.
an_expr_node* alloc_expr_node(an_expr_node_kind kind);
void init_expr_node(an_expr_node* node, an_expr_node_kind kind);
void set_expr_node_kind(an_expr_node* node, an_expr_node_kind kind);
a_statement* alloc_statement(a_statement_kind kind);
void set_statement_kind(a_statement* statement, a_statement_kind kind);
a_dynamic_init* alloc_dynamic_init(a_dynamic_init_kind kind);
void clear_dynamic_init(a_dynamic_init* init, a_dynamic_init_kind kind);
void set_dynamic_init_kind(a_dynamic_init* init, a_dynamic_init_kind kind);
an_object_lifetime* alloc_object_lifetime(an_object_lifetime_kind kind);
a_handler* alloc_handler();
a_switch_case* alloc_switch_case();
a_vla_dimension* alloc_vla_dimension();
a_local_static_init* alloc_local_static_init();

// Entities and scopes.
a_routine* alloc_routine();
void set_routine_special_kind(a_routine* routine, a_special_function_kind kind);
a_variable* alloc_variable(uint8_t storage_kind);
a_field* alloc_field();
a_label* alloc_label();
a_namespace* alloc_namespace(a_boolean is_alias);
a_param_type* alloc_param_type(a_type* type);
a_template_arg* alloc_template_arg(a_template_arg_kind kind);
void free_template_arg_list(a_template_arg* first);
a_base_class* alloc_base_class();
a_virtual_function_override* alloc_virtual_function_override();
a_ctor_init* alloc_ctor_init(a_ctor_init_kind kind);
a_template* alloc_template();
a_template_param* alloc_template_param();
a_template_param_list* alloc_template_param_list();
a_pragma* alloc_pragma(int kind, const void* entry);
an_asm_entry* alloc_asm_entry();
an_asm_operand* alloc_asm_operand();
an_asm_constraint_class* alloc_word_pair(uint8_t code);
an_asm_clobber* alloc_empty_pair();
a_using_declaration* alloc_using_declaration();
a_macro_entry* alloc_macro_entry();
a_local_entity_list_entry* alloc_local_entity_list_entry(a_routine* routine, int32_t scope_number);
a_decl_position_info* alloc_decl_position_info(a_boolean in_file_scope);
void init_decl_position_info(a_decl_position_info* info);
a_scope* alloc_scope(a_scope_kind kind, int32_t number, a_routine* routine);
void set_scope_kind(a_scope* scope, a_scope_kind kind, a_routine* routine);

// Source files and line ranges (always in region 1).
a_source_file_entry* alloc_source_file_entry();
a_line_range_entry* alloc_seq_lookup_entry();

// Small list elements.
a_small_list_entry* alloc_small_list_entry();
a_list_pair* alloc_list_pair();
a_list_pair* alloc_pair_like(const void* entry);
a_string_list_entry* alloc_string_list_entry();
