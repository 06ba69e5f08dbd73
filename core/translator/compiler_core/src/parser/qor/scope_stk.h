#pragma once

// The scope stack: one level per open scope, the file scope at depth 0. A
// level records the scope's number (carried by the symbols entered there),
// the lists of its IL scope, the memory region, object lifetime and lookup
// chain in effect, and the state saved at its push and restored at its pop.
// Levels refer to each other by depth, never by pointer: the array moves when
// it grows.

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
struct a_pending_pragma;
struct template_param_list;
struct a_template_cache_segment;
struct a_block_extern_state;
struct a_namespace_symbol_supplement;
struct a_deferred_access_check;
struct an_operator_lookup_cache_node;
struct an_expr_stack_entry;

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

// A using-directive active at a level: the directive, the nominated
// namespace's information, the level at which the namespace's members appear
// and the directive's sequence limit.
struct a_using_directive_entry {
    a_using_directive_entry* next;
    a_using_declaration* directive;
    a_namespace_symbol_supplement* namespace_info;
    int32_t visibility_depth;
    int32_t sequence_limit;
};

// A name declared in a for-init statement that hides an outer declaration of
// another scope: under the old for-init scoping rules a later use would have
// found the for-init declaration.
struct a_for_init_difference {
    a_for_init_difference* next;
    a_symbol* outer_symbol;
    a_symbol* for_init_symbol;
    a_boolean previous_mark; // the outer symbol's mark before this entry set it
};

// The linkage of the innermost level saved by push_scope_mode_flags.
struct a_linkage_save_entry {
    a_linkage_save_entry* next;
    uint8_t linkage;
    uint8_t in_linkage_block;
};

// An entity whose type a block-scope redeclaration changed; at the pop of the
// level it gets its previous type back.
struct a_type_restore_entry {
    a_type_restore_entry* next;
    void* entity; // an a_variable or an a_routine
    uint8_t entity_kind;
    a_type* previous_type;
};

struct a_scope_stack_entry {
    int32_t number; // the scope number of the symbols entered at this level
    uint8_t kind;
    uint8_t flags;  // ssf_
    uint8_t flags2; // ssf2_
    uint8_t flags3; // ssf3_
    uint8_t flags4; // ssf4_
    uint8_t flags5; // ssf5_
    uint8_t flags6; // ssf6_
    // The current member access of a class level (0 public, 1 protected,
    // 2 private).
    uint8_t member_access;
    // The pointers block: a separately held record (file and namespace
    // scopes), or the embedded one when null.
    a_scope_list_tails* list_tails;
    a_scope_list_tails embedded_list_tails;
    a_scope* assoc_scope; // the IL scope, null until one is needed
    a_memory_region region;
    a_memory_region previous_region;
    // The class of class and class reactivation levels, the routine type of
    // prototype levels, the instantiated class of instantiation levels.
    a_type* assoc_type;
    a_routine* assoc_routine; // function, routine-access and instantiation levels
    a_namespace* assoc_namespace;
    a_type_restore_entry* type_restore_list;
    // Function levels: the three words of the predefined function-name
    // variables, made on first use by the expression scanner.
    void** function_name_variables;
    // Shared constants of a function level: 31 buckets, bucket i in word i+1.
    a_constant** constant_hash_table;
    // Tail of the outermost class's list of deferred member records.
    void* deferred_members_tail;
    a_variable* parameters_tail;
    a_variable* block_variables_tail;
    a_label* labels_tail;
    // Child IL scopes of inner levels made while this level was open.
    a_scope* child_scopes;
    a_scope* child_scopes_tail;
    // Saved current-scope state (restored at pop).
    int32_t template_param_scope_depth;
    int32_t instantiation_scope_depth;
    // Instantiation levels: the symbol being instantiated, or, when there is
    // none, the template whose argument list is processed; and the template
    // arguments.
    a_symbol* instantiated_symbol;
    a_symbol* template_symbol;
    a_template_arg* template_args;
    // The current position at push: where an instantiation or an implicit
    // generation was requested.
    a_source_position start_position;
    int32_t function_scope_depth;
    // Instantiation and template parameter levels: the template parameter
    // list record.
    template_param_list* template_info;
    a_pending_pragma* pending_pragmas;
    a_pending_pragma* construct_pragmas;
    int32_t access_scope_depth;
    a_deferred_access_check* deferred_access_checks;
    a_deferred_access_check* deferred_access_checks_tail;
    int32_t access_deferral_depth;
    an_expr_stack_entry* expression_context;
    // The object lifetime of the level and the one current before its push.
    an_object_lifetime* lifetime;
    an_object_lifetime* saved_object_lifetime;
    // Discarded object lifetimes of this level, linked through next_sibling.
    an_object_lifetime* free_object_lifetimes;
    int32_t enclosing_class_template_depth;
    int32_t namespace_scope_depth;
    // How often the namespace of this namespace level was pushed again while
    // it was innermost.
    int32_t repeat_count;
    a_using_directive_entry* using_directives;
    // The level at which lookup continues after this one (-1 for the file
    // scope).
    int32_t lookup_parent;
    // The lowest level of an instantiation push: a level of the definition
    // context and the depth at which the instantiation-context search stops.
    int32_t instantiation_context_level;
    int32_t instantiation_stop_depth;
    int32_t saved_lookup_chain_depth;
    // The depth before a reactivation or instantiation push (-1 otherwise)
    // and the access scope depth to restore when that push is undone.
    int32_t orig_depth;
    int32_t orig_access_scope_depth;
    a_template_cache_segment* template_cache_segments;
    a_template_cache_segment* template_cache_segments_tail;
    void* deferred_friends;
    a_for_init_difference* for_init_differences;
    void* template_decl;
    // Template argument lists open in the level (a ">>" ends two of them
    // when more than one is open).
    int32_t nested_template_arg_list_count;
    // Instantiation levels: cached operator-function lookups.
    an_operator_lookup_cache_node* operator_lookup_cache;
    // The class type cached by qualified-name scanning, and the object type of
    // a member access being scanned.
    a_type* qualified_class_type;
    a_type* member_access_object_type;
    // The next symbol sequence number when the level was pushed: a variable
    // numbered from here on was declared inside the level.
    int32_t sequence_marker;
    // Block-extern state records of the level.
    a_block_extern_state* block_extern_states;
    // Function levels: the record of the routine being defined.
    a_routine_info* routine_info;
};

// The record of a routine whose body a function level holds (the parts the
// diagnostics read).
struct a_routine_info {
    uint8_t flags;
    a_symbol* symbol;
};
inline constexpr uint8_t rif_implicitly_generated = 0x40;

// First flag byte of a level.
inline constexpr uint8_t ssf_template_definition = 0x02; // inside a template definition
inline constexpr uint8_t ssf_no_instantiation_placeholder = 0x04;
inline constexpr uint8_t ssf_local_class = 0x08; // class level inside a function
inline constexpr uint8_t ssf_decl_in_instantiation =
    0x10;                                               // declarations belong to an instantiation
inline constexpr uint8_t ssf_no_context_line = 0x20;    // never named in diagnostic context
inline constexpr uint8_t ssf_template_or_pragma = 0x40; // template or pragma context (C++)
inline constexpr uint8_t ssf_routine_type_mark = 0x80;  // function levels: from the routine type
// Second flag byte.
inline constexpr uint8_t ssf2_instantiation_mode = 0x03;
inline constexpr uint8_t ssf2_prototype_instantiation = 0x01; // instantiation mode bit 0
inline constexpr uint8_t ssf2_dependent_class = 0x04;
inline constexpr uint8_t ssf2_defers_access_checks = 0x08;
inline constexpr uint8_t ssf2_pass_through = 0x10; // lookup continues past this instantiation level
inline constexpr uint8_t ssf2_inherited_by_blocks = 0x40;
// Third flag byte.
inline constexpr uint8_t ssf3_using_directive_members = 0x01; // nominated members visible here
inline constexpr uint8_t ssf3_namespace_info = 0x02;
inline constexpr uint8_t ssf3_class_was_incomplete = 0x04;
inline constexpr uint8_t ssf3_for_init = 0x08;
inline constexpr uint8_t ssf3_namespaces_with_class = 0x10;
inline constexpr uint8_t ssf3_instantiation_above = 0x20;
inline constexpr uint8_t ssf3_template_params_reactivated = 0xC0;
// Fourth flag byte.
inline constexpr uint8_t ssf4_token_stream_pushed = 0x01;
inline constexpr uint8_t ssf4_linkage = 0x06; // 2 << 1: C++, 3 << 1: C
inline constexpr uint8_t ssf4_in_linkage_block = 0x08;
inline constexpr uint8_t ssf4_push_option_0 = 0x20;
inline constexpr uint8_t ssf4_nested_instantiation = 0x40;
inline constexpr uint8_t ssf4_declaration_pack_state = 0x80;
// Fifth flag byte.
inline constexpr uint8_t ssf5_walk_scope_stack = 0x01; // lookup must walk the stack
inline constexpr uint8_t ssf5_for_body = 0x02;         // the body block of a for statement
inline constexpr uint8_t ssf5_function_try_handler = 0x04;
inline constexpr uint8_t ssf5_not_generated = 0x08;      // function level: routine not generated
inline constexpr uint8_t ssf5_try_block = 0x10;          // the level is a try block
inline constexpr uint8_t ssf5_inside_try_block = 0x20;   // the level lies inside a try block
inline constexpr uint8_t ssf5_no_used_before_set = 0x40; // the used-before-set check stops here
inline constexpr uint8_t ssf5_wrap_up_file_scope = 0x80; // the file scope pushed again for wrap-up
// Sixth flag byte: bits 0-1 belong to qualified-name scanning.
inline constexpr uint8_t ssf6_class_reactivation_mark = 0x04;
// The first level pushed by one namespace push (its pop pops down to it).
inline constexpr uint8_t ssf6_namespace_chain_start = 0x08;

// The linkage values of a level.
inline constexpr uint8_t linkage_cplusplus = 2;
inline constexpr uint8_t linkage_c = 3;
inline uint8_t level_linkage(const a_scope_stack_entry* level) {
    return uint8_t((level->flags4 & ssf4_linkage) >> 1);
}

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

// Options of push_scope_full.
inline constexpr unsigned pso_keep_template_params = 0x01;
inline constexpr unsigned pso_instantiation_mode = 0x06;
inline constexpr unsigned pso_wrap_up_file_scope = 0x08;
// The class type given is the class a member template belongs to: its
// levels lie between the definition context and the instantiation level.
inline constexpr unsigned pso_member_template_class = 0x10;

// ---------------------------------------------------------------------------
// Current-scope state

extern a_scope_stack_entry* scope_stack;
extern int scope_stack_allocated;
// Index of the innermost level (-1 when the stack is empty).
extern int curr_scope_depth;
// The head of the lookup chain: lookup starts at this level.
extern int lookup_chain_depth;
// Index of the innermost level into which declarations go (-1 when the stack
// is empty).
extern int decl_scope_depth;
// Index of the innermost function level (-1 outside functions) and its IL
// scope.
extern int function_scope_depth;
extern a_scope* innermost_function_scope;
// Index of the innermost instantiation level (-1 when none).
extern int instantiation_scope_depth;
// Index of the innermost template parameter level (-1 when none).
extern int template_param_scope_depth;
extern int access_deferral_depth;
extern int access_scope_depth;
// Index of the innermost namespace level (0 at file scope).
extern int namespace_scope_depth;
extern a_boolean in_local_class;
// Number of class and class reactivation levels open.
extern int class_scope_nesting;

// The list-tails record of a level.
a_scope_list_tails* list_tails_of_level(a_scope_stack_entry* level);

// ---------------------------------------------------------------------------
// Pushing and popping

a_scope* push_scope_full(int32_t number, uint8_t kind, a_type* assoc_type, a_routine* assoc_routine,
                         a_namespace* assoc_namespace, a_symbol* instantiated_symbol,
                         a_symbol* template_symbol, a_template_arg* template_args,
                         template_param_list* template_info, an_object_lifetime* lifetime,
                         unsigned options);
a_scope* push_scope(uint8_t kind, int32_t number, a_type* assoc_type, a_routine* assoc_routine);
a_scope* push_block_scope_with_lifetime(an_object_lifetime* lifetime);
// A block level with the for-init mark; returns its IL scope, made at once.
a_scope* push_for_init_scope();
a_scope* push_template_param_scope(template_param_list* template_info);
// Pushes the current unit's file scope (IL scope) as level 0; with wrap_up,
// the file scope pushed again for the unit's wrap-up.
void push_file_scope(a_scope* scope, a_boolean wrap_up);
// Pops the innermost level with its wrap-up.
void pop_scope();

// Namespaces (kind ssk_namespace, ssk_namespace_extension or
// ssk_namespace_reactivation).
a_scope* push_namespace_scope(uint8_t kind, a_namespace* ns);
void pop_namespace_scope();
// The enclosing namespace of a namespace (null for one in the global
// namespace), and whether outer is ns or encloses it.
a_namespace* enclosing_namespace(a_namespace* ns);
a_boolean namespace_encloses(a_namespace* outer, a_namespace* ns);
void push_namespace_extension_scopes(a_namespace* ns, a_boolean force);
void push_namespace_reactivation_scopes(a_namespace* ns, a_boolean force);
void push_namespace_extension_scopes_upto(a_namespace* ns, a_namespace* outer, int lookup_parent);
void pop_namespace_extension_scope();
void pop_namespace_reactiveation_scope();

// Classes.
void push_single_class_reactivation_scope(a_type* class_type);
int push_class_and_template_reactivation_scope(a_type* class_type, a_boolean template_flag,
                                               int32_t sequence_limit);
int push_class_reactivation_scope(a_type* class_type, int32_t sequence_limit);
void pop_class_reactivation_scope();
void clear_class_reactivation_marks();

// Templates.
struct a_template_instantiation_push {
    template_param_list* template_info;
    a_type* class_type;
    a_type* assoc_type;
    a_symbol* instantiated_symbol;
    a_symbol* template_symbol;
    a_template_arg* template_args;
    a_boolean push_token_stream;
    unsigned options;
};
void push_template_instantiation_scope(template_param_list* template_info, a_type* class_type,
                                       a_type* assoc_type, a_symbol* instantiated_symbol,
                                       a_symbol* template_symbol, a_template_arg* template_args,
                                       a_boolean push_token_stream, unsigned options);
void push_member_template_instantiation_scope(a_template_instantiation_push* push);
void push_instance_reactivation_scopes(a_type* class_instance, a_boolean own_level);
void pop_template_instantiation_scope();
void move_level_to_lookup_chain_head(int depth);

// Linkage.
void push_scope_mode_flags(uint8_t linkage);
void pop_scope_mode_flags();

// Using-directives (C++).
int using_directive_visibility_depth(int depth, a_symbol* namespace_symbol);
void add_using_directive_to_level(int depth, a_using_declaration* directive,
                                  int32_t sequence_limit);
void add_using_directive_at_depth(a_using_declaration* directive, int depth);
void update_scope_symbol_depth_marks(int depth, a_boolean activate, int32_t sequence_limit);
// Flag bits of a using-directive (an a_using_declaration naming a namespace).
inline constexpr uint8_t udf_namespace_level = 0x01;
inline constexpr uint8_t udf_transitive = 0x10;
a_namespace* using_directive_namespace(a_using_declaration* directive);

// Records that the level must give an entity its previous type back at pop.
void add_type_restore_entry(int depth, void* entity, uint8_t entity_kind, a_type* previous_type);

// ---------------------------------------------------------------------------
// Queries

// The depth of the level that holds the symbol (0 for the file scope, -1 when
// none); *local is set when that level lies inside a function or a local
// class.
int scope_depth_of_symbol(a_symbol* symbol, a_boolean* local);
a_boolean symbol_declared_in_scope(a_symbol* symbol, int depth);
// The pointers block of a file, namespace or open scope (null when the scope
// is not on the stack).
a_scope_list_tails* get_pointers_block_for_scope(a_scope* scope);
a_boolean in_template_class_or_function_scope();
// A class template named inside the scope of one of its instances (or its
// definition): the current instance type; null when there is none.
a_type* ccsict(a_symbol* class_template);
void report_for_init_difference(a_symbol* symbol, a_source_position* position);
// The innermost level with the scope number, searched downward from the
// current depth (-1 when none).
int depth_of_scope_number(int32_t number);

// ---------------------------------------------------------------------------
// Initialisation

void scope_stk_one_time_init();
void scope_stk_reset();
void scope_stk_init_for_trans_unit();

// ---------------------------------------------------------------------------
// Other subsystems' parts the scope code calls or keeps here until their
// owners build them.

// TRUE when two template-parameter constants stand for the same parameter.
a_boolean constants_for_same_template_param(a_constant* a, a_constant* b);
// The proxy class type that stands for a type template parameter used as a
// class (made once per parameter).
a_type* proxy_class_for_template_param(a_type* param_type);
// The template parameter type a proxy class stands for, or null for any
// other type.
a_type* template_param_of_proxy_class(a_type* type);
// Enters the symbol of a template parameter type.
void enter_template_param_type_symbol(a_type* type, const char* name);
// Generates the definition of an implicitly declared special member when it
// is needed.
void define_implicit_member_function(a_routine* routine);
// A compiler-generated parameter of the type, appended to the parameters of
// the routine being defined.
a_variable* make_implicit_parameter(a_type* type);
// Marks the members a polymorphic class and its bases must generate.
void mark_class_and_bases_members_needed(a_type* class_type);
// The same for the class alone.
void mark_class_members_needed(a_type* class_type);
// Depth of the innermost template class or function scope (0: none).
int template_class_scope_depth();
struct a_base_class;
// TRUE when every step of the entry's derivation path is accessible.
a_boolean derivation_path_is_accessible(a_base_class* base_class);
a_boolean virtual_base_path_is_accessible(a_base_class* virtual_base, a_type* class_type);
// Predeclares the global operator new and delete (kinds 1 and 2) and their
// array forms (3 and 4).
void declare_global_operator_new_delete(int kind);

// ---------------------------------------------------------------------------
// End of scopes

// Retires the symbols of one scope; with checks, the end-of-unit checks of
// the file and namespace scopes.
void wrapup_scope(a_scope* scope, uint8_t kind, a_pointers_block* block, a_boolean checks);
void wrapup_nested_scopes(a_scope* scope);
void end_of_scope_symbol_check(a_symbol* symbol, a_routine* routine);
void end_of_function_scope_processing(a_scope* scope, a_boolean not_generated);
// Marks the entities of a file, namespace or class scope that are needed.
void set_needed_flags_at_end_of_file_scope(a_scope* scope);
a_boolean routine_has_definition(a_routine* routine);
a_boolean routine_must_be_kept(a_routine* routine);
a_boolean routine_needed_by_reference(a_routine* routine);
a_boolean routine_in_uninstantiated_context(a_routine* routine);
a_boolean function_scope_region_kept(a_routine* routine);
