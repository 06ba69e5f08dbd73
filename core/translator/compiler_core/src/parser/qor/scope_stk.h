#pragma once

// The scope stack: one level per open scope, the file scope at depth 0. Only
// the fields the IL allocator and the symbol table use exist so far; the stack
// itself (push, pop, lookup) comes with the scope-stack code.

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"

#include <cstdint>

struct a_scope;
struct an_object_lifetime;
struct a_type;
struct a_constant;
struct a_variable;
struct a_routine;
struct a_namespace;
struct a_using_declaration;
struct a_pragma;
struct a_template;
struct a_label;
struct a_dynamic_init;
struct a_symbol;
struct a_template_arg;
struct a_routine_info;

// The pointers block of a scope: the symbols declared in it (linked through
// their next-in-scope link), the lookup-result projections made for it, and
// the tails of the lists of its IL scope, so that appending is constant-time.
struct a_scope_list_tails {
    a_symbol* symbols;
    a_symbol* projections;
    a_symbol* symbols_tail;
    a_type* types;
    a_variable* variables;
    a_routine* routines;
    a_constant* constants;
    a_namespace* namespaces;
    a_using_declaration* using_declarations;
    a_pragma* pragmas;
    a_template* templates;
    a_dynamic_init* dynamic_inits; // file scope only
    uint8_t flags;
};
typedef a_scope_list_tails a_pointers_block;

// The scope was closed once (file and namespace scopes): symbols entered into
// it later go to the inactive lists of their headers.
inline constexpr uint8_t pbf_closed = 0x01;

void init_pointers_block(a_pointers_block* block);

struct a_scope_stack_entry {
    int32_t number;
    uint8_t kind;
    a_scope* assoc_scope;
    a_memory_region region;
    a_memory_region previous_region;
    // Discarded object lifetimes of this level, linked through next_sibling.
    an_object_lifetime* free_object_lifetimes;
    // The list tails of the level's IL scope: a separately held record (file
    // and namespace scopes), or the embedded one when null.
    a_scope_list_tails* list_tails;
    a_scope_list_tails embedded_list_tails;
    // Child IL scopes of the level (the IL scope's nested_scopes list).
    a_scope* child_scopes;
    a_scope* child_scopes_tail;
    a_label* labels_tail;
    a_variable* block_variables_tail;
    a_variable* parameters_tail;
    // The object lifetime of the level (block levels).
    an_object_lifetime* lifetime;
    // The level at which lookup continues after this one (-1 for the file
    // scope).
    int32_t lookup_parent;
    // innermost_namespace_depth when the level was pushed.
    int32_t saved_namespace_scope_depth;
    // The routine type whose parameters a prototype level holds.
    a_type* routine_type;
    // Shared constants of a function level: 31 buckets, bucket i in word i+1.
    a_constant** constant_hash_table;
    uint8_t flags;
    // Second flag byte; bits 0-1: instantiation mode (read by the
    // diagnostics' duplicate check; an instantiation in the first mode gives
    // no context line).
    uint8_t flags2;
    // Instantiation levels: the symbol being instantiated, or, when there is
    // none, the template whose argument list is processed; and the template
    // arguments.
    a_symbol* instantiated_symbol;
    a_symbol* template_symbol;
    a_template_arg* template_args;
    // The current position at push: where an instantiation or an implicit
    // generation was requested.
    a_source_position start_position;
    // Function levels: the record of the routine being defined.
    a_routine_info* routine_info;
    // Template argument lists open in the level (a ">>" ends two of them
    // when more than one is open).
    int32_t nested_template_arg_list_count;
};

// The record of a routine whose body a function level holds (the parts the
// diagnostics read).
struct a_routine_info {
    uint8_t flags;
    a_symbol* symbol;
};
inline constexpr uint8_t rif_implicitly_generated = 0x40;

// Flags of a scope-stack level.
inline constexpr uint8_t ssf_template_params = 0x01;     // a template-parameter level
inline constexpr uint8_t ssf_template_definition = 0x02; // inside a template definition
inline constexpr uint8_t ssf_no_instantiation_placeholder = 0x04;
inline constexpr uint8_t ssf_no_context_line = 0x20; // never named in diagnostic context
// Second flag byte: prototype instantiation (gives no context line).
inline constexpr uint8_t ssf2_prototype_instantiation = 0x01;

// Scope kinds of a level; an IL scope made for a level carries the same value.
inline constexpr uint8_t ssk_file = 0;
inline constexpr uint8_t ssk_func_prototype = 1;
inline constexpr uint8_t ssk_block = 2;
inline constexpr uint8_t ssk_namespace = 3;
inline constexpr uint8_t ssk_namespace_extension = 4;
inline constexpr uint8_t ssk_namespace_reactivation = 5;
inline constexpr uint8_t ssk_class = 6;
inline constexpr uint8_t ssk_class_reactivation = 7;
inline constexpr uint8_t ssk_template_params = 8;
inline constexpr uint8_t ssk_template_instantiation = 9;
inline constexpr uint8_t ssk_lookup_reset = 10;
inline constexpr uint8_t ssk_pragma = 11;
inline constexpr uint8_t ssk_routine_access = 12;
inline constexpr uint8_t ssk_condition = 13;
inline constexpr uint8_t ssk_function = 14;

extern a_scope_stack_entry* scope_stack;
extern int scope_stack_allocated;
// Index of the innermost level (-1 when the stack is empty).
extern int curr_scope_depth;
// Index of the innermost function level (-1 outside functions).
extern int function_scope_depth;
// Index of the innermost namespace level (0 at file scope).
extern int innermost_namespace_depth;
// Index of the innermost level into which declarations go (-1 when the stack
// is empty).
extern int decl_scope_depth;
// The IL scope of the innermost function being parsed (null outside functions).
extern a_scope* innermost_function_scope;
// Index of the innermost instantiation context (-1 when none).
extern int instantiation_context_index;

// The list-tails record of a level.
a_scope_list_tails* list_tails_of_level(a_scope_stack_entry* level);

// The list-tails record of a file, namespace or function scope (null for any
// other scope, and for a namespace whose symbol holds none).
a_scope_list_tails* get_pointers_block_for_scope(a_scope* scope);

// TRUE when two template-parameter constants stand for the same parameter.
a_boolean constants_for_same_template_param(a_constant* a, a_constant* b);

// Pushes a level for the first definition of a namespace (kind
// ssk_namespace) and returns its new IL scope; pop_namespace_scope pops it.
a_scope* push_namespace_scope(uint8_t kind, a_namespace* ns);
void pop_namespace_scope();

// Records a fixup processed when an incomplete class or enumeration type is
// completed.
void add_dependent_type_fixup(a_type* incomplete, int fixup_kind, a_type* dependent,
                              int dependent_kind, a_source_position position);

struct a_base_class;

// The proxy class type that stands for a type template parameter used as a
// class (made once per parameter).
a_type* proxy_class_for_template_param(a_type* param_type);
// Enters the symbol of a template parameter type.
void enter_template_param_type_symbol(a_type* type, const char* name);
// Generates the definition of an implicitly declared special member when it
// is needed.
void define_implicit_member_function(a_routine* routine);
// Marks the members a polymorphic class and its bases must generate.
void mark_class_and_bases_members_needed(a_type* class_type);
// Depth of the innermost template class or function scope (0: none).
int template_class_scope_depth();
// TRUE when every step of the entry's derivation path is accessible.
a_boolean derivation_path_is_accessible(a_base_class* base_class);

// ---------------------------------------------------------------------------
// The file scope of a translation unit and the end of scopes. Only the file
// scope is pushed and popped so far; the other levels come with the
// scope-stack code.

void scope_stk_one_time_init();
void scope_stk_reset();
void scope_stk_init_for_trans_unit();
// Pushes the current unit's file scope (IL scope) as level 0; with wrap_up,
// the file scope pushed again for the unit's wrap-up.
void push_file_scope(a_scope* scope, a_boolean wrap_up);
// Pops the innermost level with its wrap-up.
void pop_scope();
// End-of-scope processing of the symbols of a scope, and of its nested scopes.
void wrapup_scope(a_scope* scope);
void wrapup_nested_scopes(a_scope* scope);
// Marks the entities of a file or namespace scope that are needed.
void set_needed_flags_at_end_of_file_scope(a_scope* scope);
// Completes a function scope after its IL was lowered.
void end_of_function_scope_processing(a_scope* scope);
// Predeclares the global operator new and delete (kinds 1 and 2) and their
// array forms (3 and 4).
void declare_global_operator_new_delete(int kind);

// Fifth flag byte of a level: the file scope pushed again for the wrap-up.
inline constexpr uint8_t ssf_file_scope_wrap_up = 0x80;

// Sets (on) or clears (off) the visible-depth marks of the using-directive
// and hiding records from depth outward; with marking on, entries above limit
// in non-namespace scopes are skipped.
void update_scope_symbol_depth_marks(int depth, a_boolean on, int limit);
// A value of the innermost instantiation scope's information (the limit of
// update_scope_symbol_depth_marks).
int curr_instantiation_scope_value();
