#pragma once

// What the scope-stack files share among themselves.

#include "parser/qor/scope_stk.h"

struct an_expr_stack_entry;
struct a_pending_pragma;

// Free lists of the small records of the levels.
extern a_using_directive_entry* free_using_directive_entries;
extern a_for_init_difference* free_for_init_difference_entries;
extern a_linkage_save_entry* free_linkage_save_entries;
extern a_type_restore_entry* free_type_restore_entries;
extern a_linkage_save_entry* linkage_save_stack;
extern a_boolean function_region_kept;

// Bit 5 of a routine type's flag byte: copied into the first flag byte of the
// routine's function level.
inline constexpr uint8_t rtf3_function_level_mark = 0x20;
// A routine type whose parameters need not be referenced.
inline constexpr uint8_t rtf3_params_need_no_reference = 0x40;

// The push of every level; the file scope is given its IL scope.
a_scope* push_level(int32_t number, uint8_t kind, a_scope* given_scope, a_type* assoc_type,
                    a_routine* assoc_routine, a_namespace* assoc_namespace,
                    a_symbol* instantiated_symbol, a_symbol* template_symbol,
                    a_template_arg* template_args, template_param_list* template_info,
                    an_object_lifetime* lifetime, unsigned options);
void apply_type_restore_list(a_scope_stack_entry* level);

// Using-directives of a level.
void add_namespace_level_using_directives(int depth, a_scope* scope);
void free_using_directive_entries_of_level(a_scope_stack_entry* level);
// For-init differences.
void record_for_init_differences(int for_init_depth);
void free_for_init_differences(a_scope_stack_entry* level);

// Template facts the scope stack reads.
a_boolean class_has_template_info(a_type* class_type);
// TRUE for a class the program specialized explicitly (template<> struct S<int>).
a_boolean class_is_explicit_specialization(a_type* class_type);
a_boolean class_is_template_prototype(a_type* class_type);
uint8_t template_linkage(a_symbol* template_symbol);
void bind_template_param_symbols(int depth);
void unbind_template_param_symbols(int depth);
an_operator_lookup_cache_node* template_operator_lookup_cache(template_param_list* info);
void push_instantiation_context_scopes(template_param_list* template_info, a_type* class_type,
                                       a_type* assoc_type, a_symbol* instantiated_symbol,
                                       a_symbol* template_symbol, a_template_arg* template_args,
                                       unsigned options);
int instantiation_context_stop_depth(int orig_depth);
void reactivate_class_and_instantiation_scopes(template_param_list* template_info,
                                               a_type* class_type);

// The expression scanner's context, saved in each level.
extern an_expr_stack_entry* expr_stack_top;
