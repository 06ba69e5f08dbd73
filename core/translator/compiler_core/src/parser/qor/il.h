#pragma once

// IL module state: one-time initialisation and per-unit reset, the per-unit
// caches and tables the IL keeps, region switches, qualifier sets, the
// kind-name tables and two text helpers.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Kind-name tables; each ends with "last".

inline constexpr int number_of_pragma_ids = 65; // kinds 0 to 64

extern const char* const name_linkage_kind_names[nlk_last + 1];
extern const char* const decl_modifier_names[1];
extern const char* const pragma_ids[number_of_pragma_ids + 1];

// Per integer kind: signedness (entry 0 from the char-signedness setting) and
// the unsigned kind; each table ends with the marker byte 'o'.
extern uint8_t int_kind_is_signed[number_of_integer_kinds + 1];
extern uint8_t unsigned_int_kind_of[number_of_integer_kinds + 1];

// ---------------------------------------------------------------------------
// Per-unit IL state

// Shared built-in types, made on first request.
inline constexpr int string_literal_type_cache_size = 81;
extern a_type* integer_type_cache[number_of_integer_kinds];
extern a_type* signed_integer_type_cache[number_of_integer_kinds];
extern a_type* float_type_cache[number_of_float_kinds];
extern a_type* complex_type_cache[number_of_float_kinds];
extern a_type* imaginary_type_cache[number_of_float_kinds];
extern a_type* string_literal_type_cache[string_literal_type_cache_size];
extern a_type* wide_string_literal_type_cache[string_literal_type_cache_size];
extern a_type* error_type_cache;
extern a_type* unknown_type_cache;
extern a_type* void_type_cache;
extern a_type* wchar_type_cache;
extern a_type* bool_type_cache;

// Buckets of shared constants.
inline constexpr size_t shared_constant_table_buckets = 2039;
extern a_constant** shared_constant_table;

// The last answer of the sequence-number lookup.
struct a_line_range_cache {
    uint32_t first_seq;
    uint32_t last_seq;
    int32_t line_delta; // line = sequence number + delta
    int32_t mode;       // 0 logical, otherwise physical
    a_source_file_entry* source_file;
};
extern a_line_range_cache line_range_cache;

// Line ranges in ascending order of their first sequence number.
extern a_line_range_entry** line_range_table;
extern size_t line_range_table_size;
extern size_t line_range_table_count;
extern a_line_range_entry* line_range_tail;

// File-scope entries that no list owns, per entry kind, chained through the
// orphan link of their prefix.
struct an_orphaned_list_header {
    void* head;
    void* tail;
};
extern an_orphaned_list_header orphaned_il_entries[number_of_il_entry_kinds];

// States of the STDC pragmas FP_CONTRACT, FENV_ACCESS, CX_LIMITED_RANGE.
inline constexpr uint8_t stdc_off = 1;
inline constexpr uint8_t stdc_on = 2;
inline constexpr uint8_t stdc_default = 3;
extern uint8_t stdc_fp_contract;
extern uint8_t stdc_fenv_access;
extern uint8_t stdc_cx_limited_range;

// The innermost object lifetime.
extern an_object_lifetime* curr_object_lifetime;

// Further per-unit words whose meaning belongs to the scope and bridge code.
extern uintptr_t il_unit_word_1;
extern uintptr_t il_unit_words_2[3];
extern uintptr_t il_unit_word_3;
extern uintptr_t il_unit_word_4;

void il_one_time_init();
void il_per_unit_reset();
void clear_string_literal_type_caches();
void reset_line_range_tail();

// ---------------------------------------------------------------------------
// Region switches

void set_current_region(a_memory_region region);
// Makes the file-scope region current; *saved gets the region to switch back
// to, or no_region when the file-scope region already was current.
void switch_to_file_scope_region(a_memory_region* saved);
void switch_back_to_region(a_memory_region saved);

// ---------------------------------------------------------------------------
// Qualifier sets

extern const a_type_qualifier_set empty_type_qualifier_set;

a_boolean qualifiers_are_empty(a_type_qualifier_set s);
a_boolean qualifiers_include_any(a_type_qualifier_set s, unsigned bits);
a_boolean qualifiers_include_all(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set add_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set remove_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_type_qualifier_set keep_type_qualifiers(a_type_qualifier_set s, unsigned bits);
a_boolean qualifier_sets_equal(a_type_qualifier_set a, a_type_qualifier_set b);
a_type_qualifier_set merge_type_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b);
a_type_qualifier_set qualifier_set_difference(a_type_qualifier_set a, a_type_qualifier_set b);
a_boolean qualifier_sets_overlap(a_type_qualifier_set a, a_type_qualifier_set b);
a_boolean all_words_zero(const uint32_t* words, size_t n);

// Memory-attribute index and extended-attribute mask of a set.
inline unsigned memory_attribute_index(a_type_qualifier_set s) {
    return unsigned(s >> 8) & 0xFF;
}
inline uint32_t extended_attribute_mask(a_type_qualifier_set s) {
    return uint32_t(s >> 32);
}

// ---------------------------------------------------------------------------
// Text helpers

// One growable, NUL-terminated character buffer.
extern char* string_buffer;
extern size_t string_buffer_capacity;
extern size_t string_buffer_length;
void reserve_string_buffer(size_t size);
void append_to_string_buffer(const char* text);
void append_char_to_string_buffer(char c);

// Writes text with non-printable characters escaped (and, when quoting,
// double quotes and backslashes); returns the number of characters written.
int write_escaped_text(const char* text, std::FILE* file, a_boolean quote);

// ===========================================================================
// Scope entity lists and IL regions
// ===========================================================================

struct a_scope_list_tails;
struct a_scope_stack_entry;
struct trans_unit_record;

// Marks kept in fields of the IL records by the list code.
inline constexpr uint8_t scf4_file_scope_bits = 0x30; // both set: the entity belongs at depth 0
inline constexpr uint8_t tf2_has_placeholder = 0x02;  // a placeholder typeref stands for the type
// A member class defined outside its class: a placeholder typeref marks the
// place of the definition, and the class leaves its class's types list when
// lowered.
inline constexpr uint8_t tf2_defined_outside_class = 0x10;
inline constexpr uint8_t placeholder_namespace_type = 4;      // typeref byte_1: namespace type
inline constexpr uint8_t placeholder_class_instantiation = 2; // typeref byte_1: instantiation
// typeref byte_1: where a member class defined outside its class is lowered.
inline constexpr uint8_t placeholder_out_of_class_definition = 8;
inline constexpr uint8_t lf_block_label = 0x02;         // a label of the current block
inline constexpr uint8_t vf2_compiler_generated = 0x01; // a_variable::flags2
inline constexpr uint8_t vf2_handler_variable = 0x02;   // a_variable::flags2
// Marks of variables set by the declaration code and read by the symbol
// table and the end-of-scope checks (a_variable::flags2).
inline constexpr uint8_t vf2_parameter = 0x04;
inline constexpr uint8_t vf2_local = 0x08; // declared in a block
inline constexpr uint8_t vf2_referenced_again = 0x10;
inline constexpr uint8_t vf2_used_more_than_once = 0x20;
inline constexpr uint8_t vf2_set_in_try_block = 0x40;
inline constexpr uint8_t vf2_unused_ok = 0x80; // never reported as unreferenced
// The type is exempt from the unreferenced checks (a_type::flags2).
inline constexpr uint8_t tf2_unused_ok = 0x08;
inline constexpr uint8_t scope_f2_local_entities_recorded = 0x01; // a_scope::flags2
inline constexpr uint8_t tf_base_class_orphan = 0x40; // a_type::flags: base entries are orphans

// Macro entries of the unit (#define and #undef, in order) and the
// local-entity scope records; the tails live in the unit record.
extern a_macro_entry* macro_entry_list;
extern a_local_entity_list_entry* local_entity_list;

void switch_to_scope_region(int depth, a_memory_region* saved);
a_scope* new_il_region(a_scope_kind kind, int32_t number, a_routine* routine);

a_scope* get_scope_for_list(a_source_corresp* entity, int depth, a_scope_list_tails** tails);
a_scope* ensure_il_scope_exists(int depth);
// A block's declaration of an external variable or function (entity), listed
// on the block's scope, the newest first.
void add_block_extern_declaration(void* entity, a_boolean is_routine, int depth);
a_namespace* f_skip_namespace_aliases(a_namespace* ns);

void f_add_to_types_list(a_type* type, int depth, a_boolean make_placeholder);
void add_to_types_list(a_type* type, int depth);
void move_to_end_of_types_list(a_type* type, int depth, a_boolean leave_placeholder_off);
void add_to_variables_list(a_variable* variable, int depth, a_scope_list_tails* tails);
void remove_from_variables_list(a_variable* variable, int depth);
a_variable* make_variable(a_type* type, uint8_t storage_kind, int depth);
a_variable* make_temporary_variable(a_type* type);
a_variable* make_handler_parameter_variable(a_type* type);
void add_to_routines_list(a_routine* routine, int depth, a_scope_list_tails* tails);
void remove_from_routines_list(a_routine* routine, int depth);
void add_to_constants_list(a_constant* constant, a_boolean at_file_scope);
void add_to_parameters_list(a_variable* parameter);
void add_to_labels_list(a_label* label);
void add_to_asm_entries_list(an_asm_entry* entry);
void add_to_templates_list(a_template* templ, int depth);
void add_to_namespaces_list(a_namespace* ns);
void add_to_using_declarations_list(a_using_declaration* entry, int depth);
void add_to_pragmas_list(a_pragma* pragma, int depth, void* entity);
void set_block_scope_handler(a_handler* handler);
void add_to_macro_entries_list(a_macro_entry* entry);
void f_add_orphaned_file_scope_il_entry(an_il_entry_kind kind, void* entry,
                                        trans_unit_record* unit);
void f_possibly_add_orphaned_file_scope_il_entry(void* entry, an_il_entry_kind kind,
                                                 trans_unit_record* unit);
void record_local_entity_scopes(a_scope* scope);

// The translation unit that owns an entity with an associated symbol.
trans_unit_record* trans_unit_for_source_corresp(a_source_corresp* entity);

// The file scope of the current unit and its list tails.
a_scope* curr_file_scope();
a_scope_list_tails* curr_file_scope_tails();
// TRUE when the entry lives in a file-scope region.
inline a_boolean in_file_scope_region(const void* entry) {
    return (il_entry_flags(entry) & ilf_file_scope) != 0;
}

// ===========================================================================
// Object lifetimes and destruction lists
// ===========================================================================

inline constexpr uint8_t olf_has_block_after_label_child = 0x01;
inline constexpr uint8_t olf_has_useful_function_body = 0x02;
inline constexpr uint8_t dif_destruction_registered = 0x08; // a_dynamic_init::flags
inline constexpr uint8_t dif2_position_marker = 0x02;       // a_dynamic_init::flags2
// a_dynamic_init::flags2: kept as a dynamic initialization (a compound
// literal's object).
inline constexpr uint8_t dif2_compound_literal = 0x08;

void push_object_lifetime(an_il_entry_kind entity_kind, void* entity, an_object_lifetime_kind kind);
a_boolean pop_object_lifetime();
void bind_object_lifetime(an_object_lifetime* lifetime, an_il_entry_kind entity_kind, void* entity);
void clear_lifetime_binding(an_object_lifetime* lifetime);
a_boolean is_useless_object_lifetime(an_object_lifetime* lifetime);
void mark_object_lifetime_as_useless(an_object_lifetime* lifetime);
an_object_lifetime* innermost_block_object_lifetime(an_object_lifetime* lifetime);
void add_to_destructions_list(a_dynamic_init* init, an_object_lifetime* lifetime);
void add_to_end_of_destructions_list(a_dynamic_init* init, an_object_lifetime* lifetime);
void remove_from_destruction_list(a_dynamic_init* init);
void register_destruction(a_dynamic_init* init, a_boolean is_static, a_boolean innermost_block);
// A temporary whose initialization another object takes over leaves its
// expression's destruction list (and its marks as a temporary).
void take_temporary_off_its_lifetime(a_dynamic_init* init);
void release_object_lifetime(an_object_lifetime* lifetime);
void detach_object_lifetime(an_object_lifetime* lifetime);
void unlink_object_lifetime(an_object_lifetime* lifetime);
void discard_expr_lifetimes(an_expr_node* expr);
void reregister_destructions(a_dynamic_init* init);
// TRUE while parsing inside a template definition context.
a_boolean in_template_definition_context();
// TRUE when the innermost template level is an instance being expanded, not
// a template's own definition.
a_boolean in_instance_expansion();
// Also TRUE in a template header, where defaults are value-dependent.
a_boolean in_template_declaration_context();
void withdraw_dynamic_init(a_dynamic_init* init);

// ===========================================================================
// Constant comparison, hashing and sharing
// ===========================================================================

inline constexpr uint8_t cf_implicitly_cast = 0x01; // a_constant::flags
inline constexpr uint8_t cf2_representation = 0x02; // a_constant::flags2
inline constexpr size_t function_constant_table_buckets = 31;

uint32_t hash_constant(a_constant* constant);
a_boolean compare_constants(a_constant* a, a_constant* b, a_boolean exact);
a_boolean compare_constants_plain(a_constant* a, a_constant* b);
a_constant* alloc_shareable_constant(a_constant* constant);
a_boolean has_non_file_scope_ref(a_constant* constant);
a_boolean nontype_templ_arg_constant_references_non_external_entity(a_constant* constant);
a_boolean compare_template_param_constant_expr(an_expr_node* a, an_expr_node* b);
a_boolean compare_template_param_dynamic_inits(a_dynamic_init* a, a_dynamic_init* b);
a_boolean template_param_constant_in_expr(an_expr_node* expr, a_constant* constant);
void clear_constant_hash_table();
void clear_function_constant_table();
a_constant* skip_unnamed_constants(a_constant* list);
void copy_constant(a_constant* source, a_constant* storage);
a_constant* duplicate_constant(a_constant* constant);
void clear_constant_links(a_constant* constant);

// ===========================================================================
// Copying IL trees
// ===========================================================================

typedef unsigned a_copy_flag_set;
inline constexpr a_copy_flag_set cef_copy_function_constants = 0x01;
inline constexpr a_copy_flag_set cef_take_owner_link = 0x02;
inline constexpr a_copy_flag_set cef_mark_copies = 0x04; // also: tolerate unsubstitutable nodes
inline constexpr a_copy_flag_set cef_move_destructions = 0x08;
inline constexpr a_copy_flag_set cef_mark_referenced = 0x10;
inline constexpr a_copy_flag_set cef_share_constant = 0x20;

inline constexpr uint8_t enf_value_used = 0x01;          // an_expr_node::flags
inline constexpr uint8_t enf_default_arg = 0x08;         // an_expr_node::flags
inline constexpr uint8_t dinf_static_destruction = 0x02; // enk_dynamic_init node flag
inline constexpr uint8_t dif_copy_mark = 0x02;           // a_dynamic_init::flags
// Made where it may not be evaluated (a branch of ?:, the right operand of
// && or ||, a default argument copied there): destroyed only when built.
// Copies made there carry the same mark.
inline constexpr uint8_t dif_conditionally_evaluated = dif_copy_mark;
inline constexpr uint8_t pf2_has_default_arg = 0x01;     // a_param_type::flags2
inline constexpr uint8_t pf_deferred_default_arg = 0x02; // a_param_type::flags
// The default argument is being instantiated (a_param_type::flags2).
inline constexpr uint8_t pf2_default_arg_being_instantiated = 0x04;

// Whether a parameter has a default argument (also one still to be scanned).
inline a_boolean has_default_arg(const a_param_type* param) {
    return param->default_arg != nullptr || (param->flags2 & pf2_has_default_arg) ||
           (param->flags & pf_deferred_default_arg);
}

inline constexpr an_expr_operator_kind eok_comma = 121;

an_expr_node* copy_expr_tree(an_expr_node* node, a_copy_flag_set flags);
an_expr_node* copy_expr_list(an_expr_node* first, a_copy_flag_set flags);
an_expr_node* duplicate_expr_node(an_expr_node* node);
a_dynamic_init* copy_dynamic_init(a_dynamic_init* init, a_copy_flag_set flags);
a_constant* copy_constant_tree(a_constant* constant, a_constant* storage, a_copy_flag_set flags);
a_constant* make_constant_copy_default(a_constant* constant);
an_expr_node* copy_default_arg_expr(a_routine* routine, a_param_type* param, a_boolean flag,
                                    a_boolean mode);
an_expr_node* copy_default_arg_expr_list(a_routine* routine, a_param_type* first, a_boolean flag,
                                         a_boolean mode);
an_expr_node* copy_default_arg_expr_for_type(an_expr_node* expr);
a_param_type* copy_param_type_list(a_param_type* list, a_boolean keep_defaults);
a_type* make_routine_type_copy(a_type* routine_type, a_boolean keep_defaults);
void copy_type_into(a_type* source, a_type* destination);
a_template_arg* copy_template_arg_list(a_template_arg* list);
an_expr_node* copy_template_param_expr(an_expr_node* expr, a_template_param* params,
                                       a_template_arg* args, a_type* expected_type, a_boolean flag,
                                       a_source_position* position, a_copy_flag_set flags,
                                       a_boolean* error, a_constant* storage, a_constant** shared);
a_constant* copy_template_param_con(a_constant* constant, a_template_param* params,
                                    a_template_arg* args, a_type* expected_type, a_boolean flag,
                                    a_source_position* position, a_copy_flag_set flags,
                                    a_boolean* error, a_constant* storage);
a_constant* copy_template_param_con_shared(a_constant* constant, a_template_param* params,
                                           a_template_arg* args, a_type* expected_type,
                                           a_boolean flag, a_source_position* position,
                                           a_copy_flag_set flags, a_boolean* error);

// ===========================================================================
// Local static initializations, VLA dimensions, associated pragmas and
// withdrawing IL
// ===========================================================================

inline constexpr uint8_t vik_local_static = 4;            // a_variable::init_kind held in a record
inline constexpr uint8_t vf3_has_pragma = 0x01;           // a_variable::flags3
inline constexpr uint8_t vf3_keep_definition_link = 0x02; // a_variable::flags3
inline constexpr uint8_t vf3_compiler_temporary = 0x04; // a_variable::flags3: constant-initialized
inline constexpr uint8_t tf2_has_pragma = 0x04;         // a_type::flags2
inline constexpr uint8_t ctf3_definition_needed = 0x80; // class_flags3
inline constexpr uint8_t ctf3_needed_walk_done = 0x01;  // class_flags3 (walks)
inline constexpr uint8_t ctf3_keep_walk_done = 0x02;    // class_flags3 (walks)

a_local_static_init* make_local_static_variable_init(a_variable* variable, a_scope* scope,
                                                     uint8_t kind, a_constant* constant,
                                                     a_dynamic_init* init);
a_local_static_init* find_local_static_variable_init(a_variable* variable, a_scope* scope);
// The initialization kind of the variable; *slot gets the slot that holds the
// initialization (a_constant* or a_dynamic_init*).
uint8_t local_static_init_info(a_variable* variable, a_scope* scope, void*** slot);
a_scope* scope_of_local_variable(a_variable* variable);
a_scope* scope_of_local_type(a_type* type, a_scope* scope);
a_vla_dimension* make_vla_dimension(a_type* array_type, an_expr_node* dimension, uint8_t value,
                                    a_source_position position);
a_vla_dimension* find_vla_dimension(a_type* array_type);
void append_file_scope_dynamic_init(a_dynamic_init* init);
a_pragma* find_assoc_pragma(void* entity, a_scope* scope, a_type* class_type, a_pragma* after);
void remove_local_entity_pragmas(a_scope* function_scope);
void clear_variable_definition(a_variable* variable);
void add_placeholder_for_class_instantiation(a_type* class_type);
void turn_class_definition_into_declaration(a_type* class_type);
void eliminate_references_from_befriended_entities(a_type* class_type);
void finish_scope_il_state(a_scope* function_scope);
void discard_unneeded_function_bodies();
void prune_scope_lists(a_scope* scope);

// ---------------------------------------------------------------------------
// Source files and sequence numbers
//
// Every physical line read gets the next sequence number. A source-file entry
// is made for every file opened and for every #line region; the entries form
// a tree (includes and #line regions hang under the entry that was current
// when they were opened). A table of line ranges, ascending by first
// sequence number, maps a number to its entry and line without walking the
// tree.

// Flag bits of a source-file entry.
inline constexpr uint8_t sff_preinclude = 0x02;  // opened from the preinclude list
inline constexpr uint8_t sff_attribute_2 = 0x04; // bits 2 to 5: input-file manager's
inline constexpr uint8_t sff_attribute_3 = 0x08;
inline constexpr uint8_t sff_internal_preinclude = 0x10; // read from memory
inline constexpr uint8_t sff_attribute_5 = 0x20;
inline constexpr uint8_t sff_system_header = 0x40;
inline constexpr uint8_t sff_top_level = 0x80; // no parent
// Bits a #line region takes over from the file it lies in.
inline constexpr uint8_t sff_inherited_by_line_region = 0x3E;

// First top-level entry (the primary source file); the others follow
// through their next links.
extern a_source_file_entry* top_level_source_files;
// All line ranges in creation order (also the order of line_range_table).
extern a_line_range_entry* line_range_list;

// -1, 0 or 1 as a is before, at or after b (sequence number, then column).
int order_source_positions(const a_source_position* a, const a_source_position* b);

a_source_file_entry* enter_source_file(a_source_file_entry* parent, uint32_t first_seq,
                                       int32_t first_line, const char* file_name,
                                       const char* full_name, const char* third_name,
                                       a_source_file_entry** result, a_boolean is_preinclude,
                                       a_boolean attribute_2, a_boolean attribute_3,
                                       a_boolean attribute_4, a_boolean attribute_5,
                                       a_boolean is_system_header);
void resume_source_file(a_source_file_entry* entry, uint32_t seq, int32_t line);
void end_source_file(a_source_file_entry* entry, uint32_t last_seq);
void add_line_range_entry(uint32_t first_seq, int32_t first_line, a_source_file_entry* file);
void rebuild_line_range_table(size_t capacity);

// The entry and line of a sequence number. mode 0: logical (as #line
// directives name them); otherwise physical (the real file and its own line
// count). *flag is set when the number is one past the end of a top-level
// file: the answer is then for that file's last line.
a_source_file_entry* source_file_and_line_for_seq(uint32_t seq, int32_t* line, a_boolean* flag,
                                                  int mode);
a_source_file_entry* find_seq_in_lookup_table(uint32_t seq, a_source_file_entry* top_level,
                                              int32_t* line);
a_source_file_entry* source_file_for_seq(uint32_t seq, int32_t* line, a_boolean* flag, int mode);
void source_file_names_for_seq(uint32_t seq, const char** file_name, const char** full_name,
                               int32_t* line, a_boolean* flag);
a_source_file_entry* physical_source_file_for_seq(uint32_t seq, int32_t* line);
a_source_file_entry* top_level_source_file_for_seq(uint32_t seq);
a_boolean seq_outside_primary_source(uint32_t seq);

// ===========================================================================
// Shared built-in types and derived types
// ===========================================================================

// Derivation kinds of derived-type links.
inline constexpr uint8_t dtk_qualified = 0;
inline constexpr uint8_t dtk_reference = 1;
inline constexpr uint8_t dtk_ptr_to_member = 2;
inline constexpr uint8_t dtk_array_of_qualified = 3;
inline constexpr uint8_t dtk_pointer = 4;
// a_derived_type_link::flags: dropped again at the end of the unit.
inline constexpr uint8_t dtlf_drop = 0x01;

// The target hooks have seen the type (0 until then; derived types copy it
// from their base).
inline uint8_t& type_target_checked(a_type* type) {
    return type->maker_bytes[0];
}

// The byte of an a_source_corresp's third flag byte that marks a defined
// routine (and the class of a defined member routine).
inline constexpr uint8_t scf3_defined = 0x08;

// Built-in types, made on first request and kept per unit.
a_type* get_integer_type(an_integer_kind kind);
a_type* signed_integer_type(an_integer_kind kind);
a_type* get_wchar_type();
a_type* get_bool_type();
a_type* get_float_type(a_float_kind kind);
a_type* get_complex_type(a_float_kind kind);
a_type* get_imaginary_type(a_float_kind kind);
a_type* get_error_type();
a_type* get_unknown_type();
a_type* get_void_type();
a_type* get_string_literal_type(uint64_t length, uint64_t bound_word);
a_type* get_wide_string_literal_type(uint64_t length, uint64_t bound_word);
an_integer_kind char_int_kind_from_string_type(a_type* type);

// Derived types, shared through the derived-type links of their base.
a_type* f_make_pointer_type(a_type* type, a_boolean use_hook, int hook_argument);
a_type* make_pointer_type(a_type* type);
a_type* f_make_reference_type(a_boolean fallback, a_type* type);
a_type* make_reference_type(a_type* type);
a_type* make_reference_type_no_fallback(a_type* type);
a_type* f_make_qualified_type(a_type* type, a_type_qualifier_set qualifiers);
a_type* make_qualified_type(a_type* type, a_type_qualifier_set qualifiers);
a_type* make_ptr_to_member_type(a_type* member_type, a_type* class_type);
a_type* set_routine_type_class(a_type* routine_type, a_type* class_type);
a_type* replace_routine_type_class(a_type* routine_type, a_type* class_type);
void make_routine_ptr_to_member_constant(a_routine* routine, a_constant* storage);
void make_field_ptr_to_member_constant(a_field* field, a_constant* storage);
a_type* rebuild_array_type(a_type* array_type, a_type* element_type);
void add_derived_type_link(uint8_t derivation_kind, a_type* base, a_type* derived);
// End of a unit: the bases on the unit's list lose their marked links.
void drop_marked_derived_type_links();

a_type* unqualified_type(a_type* type);
a_type* unqualified_type_except_class(a_type* type);
a_type* unqualified_pointed_to_type(a_type* type);
a_type* unqualified_return_type(a_type* routine_type);
a_type* strip_anonymous_typerefs(a_type* type);
void adjust_operand_qualifiers(a_type** a, a_type** b);

a_type* make_template_param_type(a_type_kind kind, const char* name);
a_boolean check_constructor_params(a_routine* constructor, a_boolean flag);
a_boolean check_special_routine_signature(a_routine* constructor, a_type* class_type,
                                          a_type_qualifier_set* qualifiers, a_boolean flag);
a_param_type* make_param_type(a_type* type, a_source_position* position);
// The C++ checks of a class parameter type and of a routine's class return
// type (incomplete: completed later; abstract: error 603 or 323).
void check_param_type_class(a_type* type, a_source_position* position);
void check_return_type_class(a_type* routine_type, a_source_position* position);

// ===========================================================================
// Expression construction and IL queries
// ===========================================================================

// Operators the constructors use.
inline constexpr an_expr_operator_kind eok_indirect = 0;
inline constexpr an_expr_operator_kind eok_cast = 5;
inline constexpr an_expr_operator_kind eok_derived_to_base = 6;
inline constexpr an_expr_operator_kind eok_add = 28;
inline constexpr an_expr_operator_kind eok_pointer_add = 54;
inline constexpr an_expr_operator_kind eok_pointer_subtract = 55;
inline constexpr an_expr_operator_kind eok_address_select = 75;
inline constexpr an_expr_operator_kind eok_implicit_member_op = 88;
inline constexpr an_expr_operator_kind eok_lvalue_select = 106;
inline constexpr an_expr_operator_kind eok_field_select = 107;
inline constexpr an_expr_operator_kind eok_bit_field_select = 109;
inline constexpr an_expr_operator_kind eok_lvalue_bit_field_select = 111;
inline constexpr an_expr_operator_kind eok_conditional = 127;
inline constexpr an_expr_operator_kind eok_void_sequence = 128;
inline constexpr uint8_t eof_implicit = 0x02; // operation_flags: an implicit conversion
inline constexpr uint8_t dinf_address = 0x01; // enk_dynamic_init node: the address

an_expr_node* make_operator_node(an_expr_operator_kind op, a_type* type, an_expr_node* operands);
void set_operator_node(an_expr_node* node, an_expr_operator_kind op, a_type* type,
                       an_expr_node* operands);
an_expr_node* make_comma_node(an_expr_node* first, an_expr_node* second);
an_expr_node* make_cast_node(an_expr_node* operand, a_type* type);
an_expr_node* convert_node_to_type(an_expr_node* node, a_type* type);
an_expr_node* make_error_node();
an_expr_node* make_constant_entity_node(a_constant* constant);
an_expr_node* make_constant_node(a_constant* constant);
an_expr_node* make_small_integer_constant_node(int32_t value, an_integer_kind kind);
an_expr_node* make_integer_constant_node(int64_t value, an_integer_kind kind);
an_expr_node* make_variable_node(a_variable* variable);
an_expr_node* this_param_value_expr();
an_expr_node* make_address_of_variable_node(a_variable* variable);
an_expr_node* make_referenced_address_of_variable_node(a_variable* variable);
an_expr_node* make_routine_address_node(a_routine* routine, a_boolean address_taken);
an_expr_node* dereference_address_node(an_expr_node* address);
an_expr_node* make_field_selection_node(an_expr_node* pointer, a_field* field);
an_expr_node* make_field_lvalue_node(an_expr_node* pointer, a_field* field);
an_expr_node* append_field_selection(an_expr_node* selection, a_field* field);
an_expr_node* select_field_path(an_expr_node* pointer, a_list_pair* path,
                                a_boolean skip_union_fields);
an_expr_node* make_base_class_conversion_chain(an_expr_node* operand, a_list_pair* path);
a_statement* make_expr_statement(an_expr_node* expr);
a_statement* make_assignment_statement(an_expr_node* target, an_expr_node* value);
a_statement* make_indirect_operation_statement(an_expr_node* pointer, an_expr_node* operand);
void copy_statement_contents(a_statement* source, a_statement* destination);
void wrap_statement_in_block(a_statement* statement);
// The same, the statement inside the block keeping its own positions; returns it.
a_statement* wrap_statement_in_block_keeping_position(a_statement* statement);

void mark_node_value_used(an_expr_node* node);
a_boolean operator_modifies_operand(an_expr_operator_kind op);
// The logical not, conversion to bool, comparisons and the logical and, or.
a_boolean operator_yields_boolean(an_expr_operator_kind op);
// The integer operator for a generic (template) negate, arithmetic operator
// or comparison; other operators are returned as they are.
an_expr_operator_kind integer_form_of_generic_operator(an_expr_operator_kind op);

// Constants built in place.
void make_error_constant(a_constant* storage);
a_constant* alloc_error_constant();
void set_integer_constant(a_constant* storage, uint32_t value, uint32_t high_word,
                          an_integer_kind kind);
void make_int_constant_of_value(int64_t value, a_constant* storage);
void set_routine_address_constant(a_routine* routine, a_constant* storage, a_boolean address_taken);
void set_variable_address_constant(a_variable* variable, a_constant* storage, a_boolean flag);
void set_constant_address_constant(a_constant* constant, a_constant* storage);
void set_segment_address_constant(a_string_list_entry* segment, a_type* type, a_constant* storage);
void set_label_address_constant(a_label* label, a_constant* storage);
void make_value_dependent_constant(a_constant* constant);

// Marks on entities.
inline constexpr uint8_t vf_referenced = 0x01;             // a_variable::flags
inline constexpr uint8_t vf_defined_later = 0x02;          // a_variable::flags
inline constexpr uint8_t vf_needs_definition = 0x04;       // a_variable::flags
inline constexpr uint8_t vf_needed = 0x08;                 // a_variable::flags
inline constexpr uint8_t lf_address_taken = 0x04;          // a_label::flags
inline constexpr uint8_t rf7_statement_expressions = 0x08; // a_routine::flags7: has ({ ... })
inline constexpr uint8_t ff_bit_field = 0x02;              // a_field::flags
// The width in bits of a bit-field.
inline uint8_t& field_bit_width(a_field* field) {
    return field->bytes_1[1];
}

void f_mark_routine_defined(a_routine* routine, a_boolean flag);
void mark_routine_defined(a_routine* routine);
void mark_entity_needed(void* entry, an_il_entry_kind kind);
void set_variable_referenced_flags(a_variable* variable);

// Effects of expressions.
a_boolean expr_has_side_effects(an_expr_node* expr, a_boolean* flag);
a_boolean dynamic_init_has_side_effects(a_dynamic_init* init, a_boolean* flag);
a_boolean expr_is_simple_operand(an_expr_node* expr, a_boolean flag);

// Aggregate initializers with effects.
void expand_string_constant(a_constant* constant);
an_expr_node* collect_initializer_effects(a_constant* aggregate);
an_expr_node** initializer_effect_slot(a_constant* aggregate);
void add_initializer_effects(a_constant* aggregate, an_expr_node** slot);

// IL queries.
a_boolean is_non_integer_type(a_type* type);
// TRUE for the entry kinds that begin with a source correspondence.
a_boolean il_entry_kind_has_source_corresp(an_il_entry_kind kind);
void* il_entry_if_has_source_corresp(void* entry, an_il_entry_kind kind);
a_boolean address_constant_target_variable(a_constant* constant, a_variable** variable);
a_routine* enclosing_routine_of_local_type(a_type* type);
a_list_pair* last_base_derivation(a_base_class* base);
a_boolean is_in_unnamed_namespace(a_source_corresp* entity);
a_boolean is_extern_c_routine_in_mode(a_routine* routine);
a_boolean integer_constant_printed_as_enum(a_constant* constant);
a_boolean string_constant_is_not_narrow(a_constant* constant);
