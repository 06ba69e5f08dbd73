#pragma once

// Declarations: the translation unit as a sequence of declarations, one
// declaration with its declarators routed to the typedef, variable and
// routine handling, linkage and prior declarations, type-ids and the check
// of missing type specifiers.

#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdint>

struct an_attribute;
struct a_pending_pragma;

// ---------------------------------------------------------------------------
// Marks this code keeps on entities

// Language linkage bits of an entity (a_source_corresp::flags1): 1 internal,
// 2 C++, 3 C.
inline constexpr uint8_t scf1_linkage_bits = 0x03;
inline uint8_t entity_linkage(const a_source_corresp* entity) {
    return entity->flags1 & scf1_linkage_bits;
}
inline void set_entity_linkage(a_source_corresp* entity, uint8_t linkage) {
    entity->flags1 = uint8_t((entity->flags1 & ~scf1_linkage_bits) | (linkage & scf1_linkage_bits));
}

// a_variable::flags3 (the block-local mark is vf2_local)
inline constexpr uint8_t vf3_defined = 0x04;
inline constexpr uint8_t vf3_anonymous_union = 0x08;
inline constexpr uint8_t vf3_volatile = 0x10;
inline constexpr uint8_t vf3_tentative = 0x20;

// a_routine::flags3 (the inline, GNU extern-inline, compiler-declared and
// block-local marks are rf1_inline, rf4_gnu_extern_inline,
// rf1_implicitly_declared and rf2_local)
inline constexpr uint8_t rf3_defined_outside_namespace = 0x02;
inline constexpr uint8_t rf3_in_class_definition = 0x04;
inline constexpr uint8_t rf3_defined_out_of_class = 0x08;

// The GNU built-in kind of a predeclared routine (0 for any other).
inline uint8_t& routine_builtin_kind(a_routine* routine) {
    return routine->bytes_1[0];
}

// The current file had a top-level declaration (a_source_file_stack_entry
// flags).
inline constexpr uint8_t sfs_declarations_seen = 0x02;

// The type a type, class, enum, variable or routine symbol stands for (null
// for other symbols).
a_type* type_named_by_symbol(a_symbol* symbol);

inline a_boolean routine_is_defined(const a_routine* routine) {
    return (routine->source_corresp.flags3 & scf3_defined) != 0;
}

// ---------------------------------------------------------------------------
// Translation unit and declarations

// The vendor location operator "@": an address or a segment name.
struct a_location_record {
    uint32_t has_address;
    uint64_t address;
    const char* segment_name;
};

void translation_unit();
void scan_declarations_to_end_of_source();
void scan_declaration(a_boolean top_level, a_boolean old_style_params, a_boolean end_at_top_level,
                      a_boolean after_extension, decl_param_entry* param_list,
                      a_source_range* linkage_positions);
void scan_block_declaration(a_boolean after_extension);
a_boolean token_starts_declaration(a_boolean type_name_lookahead_only, a_boolean check_identifier);
a_boolean token_starts_type_specifier(a_boolean template_lookahead_allowed);
a_symbol* lookup_type_name(a_boolean type_name_required, a_boolean template_lookahead);
a_boolean check_for_missing_declarator(a_decl_spec_result result, a_boolean specifier_error,
                                       a_type* type, a_storage_class* storage_class,
                                       a_boolean old_style_params, a_boolean linkage_check,
                                       a_source_position* start, identifier_locator* locator,
                                       a_boolean* generated_name);
void scan_linkage_specification(a_boolean old_style_params, decl_param_entry* param_list,
                                a_boolean top_level, a_boolean end_at_top_level);
a_boolean scan_linkage_string(a_name_linkage_kind* linkage);
void scan_location_operand(a_location_record* location);
const char* scan_asm_name(a_source_position* position);
void init_decl_position(decl_position_block* block);
a_decl_position_info* make_decl_position_info(a_boolean file_scope_region,
                                              decl_position_block* block);
void check_meaningless_qualifiers(a_type* type, a_source_position* position);
void check_parameter_declaration(a_type** type, a_source_position* position,
                                 an_attribute* attributes);
void report_member_redeclaration(identifier_locator* locator);
// Merges two location records; FALSE when they conflict.
a_boolean merge_location_records(a_location_record** kept, a_location_record* added);

// The memory placement kind the bridge is told: 1 automatic, 2 typedef, 0
// otherwise.
void apply_object_attributes_to_param(a_type** type, decl_specifier_info* info,
                                      a_source_position* position);

// ---------------------------------------------------------------------------
// Namespaces and using-declarations (C++)

// At "namespace": returns the ending token.
a_token_kind scan_namespace_definition();
// At "using": a using-directive or a using-declaration.
void scan_using_declaration_or_directive();
void scan_using_directive();
void scan_using_declaration();
void add_using_directive_entry(a_namespace* ns, int depth, a_source_position position,
                               a_boolean implicit, an_attribute* attributes);

// ---------------------------------------------------------------------------
// Type-ids and missing type specifiers

void check_type_of_declaration(a_source_position* position, a_type* type, a_boolean is_function,
                               a_boolean no_prototype_context, a_boolean is_main,
                               a_boolean specifiers_given);
void scan_type_id(a_type** type, a_boolean* has_qualifiers);
void scan_new_type_id(a_boolean parenthesized, a_type** type);
a_boolean scan_conversion_type_name(a_source_position* operator_position, a_boolean is_member,
                                    a_symbol* qualifier, a_type* class_type);
a_type* basic_type_for_type_keyword();
a_boolean check_qualified_member_name();
void adjust_parameter_type(a_type** type, an_attribute* attributes);

// ---------------------------------------------------------------------------
// Linkage and prior declarations

struct a_routine_info;

struct a_decl_linkage_info {
    identifier_locator locator;
    a_symbol* prior;
    a_symbol* prior_overload;
    a_symbol* other_scope_prior;
    a_symbol* overload_set;
    int target_depth;
    a_storage_class storage_class;
    struct a_decl_routine_info* routine_info;
    a_type* type;
    a_boolean is_member;
    a_boolean is_template;
    uint8_t template_match;
    a_boolean is_definition;
    a_boolean block_scope_extern;
    a_boolean local_class_member;
    a_boolean unnamed_namespace;
    a_boolean c_linkage_scope;
    a_boolean under_linkage_specification;
    a_boolean namespace_scopes_pushed;
    void* template_params;
    int linkage;          // 0 none, 1 internal, 2 external
    int language_linkage; // 0 none, 1 internal only, 2 C++, 3 C
    a_boolean explicit_linkage;
};

// The language linkage in effect at the current level (2 C++, 3 C), and
// whether the level is inside a linkage-specification block.
a_name_linkage_kind scope_linkage_mode();
a_boolean in_linkage_specification_block();

void init_decl_linkage_info(a_decl_linkage_info* info, int declaration_depth);
void id_linkage(a_decl_linkage_info* info);
void find_prior_declaration(a_decl_linkage_info* info);
void declare_qualified_name(a_decl_linkage_info* info);
void set_language_linkage(a_decl_linkage_info* info);
void reconcile_language_linkage(a_decl_linkage_info* info, a_symbol* symbol,
                                a_source_corresp* entity, a_symbol* extern_symbol,
                                a_source_position* position);
void check_linkage_conflict(uint8_t* storage_kind, int* linkage, a_storage_class* storage_class,
                            a_source_position* position, a_boolean quiet);
a_symbol* declare_extern_symbol(int language_linkage, identifier_locator* locator, a_type* type,
                                struct a_decl_routine_info* routine_info,
                                a_boolean redeclaration_found, a_boolean* in_error,
                                a_boolean erroneous_redefinition, a_variable** prior_variable,
                                a_routine** prior_routine);
a_boolean reconcile_external_symbol_types(a_symbol* extern_symbol, a_source_position* position,
                                          a_type* new_type, int severity);
a_boolean prior_counts_for_linkage(a_symbol* symbol);

// ---------------------------------------------------------------------------
// Variables

// Variable declaration flags (the low bits are the cross-reference kinds).
inline constexpr uint32_t vdf_declaration = 0x1;
inline constexpr uint32_t vdf_definition = 0x2;
inline constexpr uint32_t vdf_tentative = 0x200;
inline constexpr uint32_t vdf_initializer = 0x800;

void decl_variable(identifier_locator* locator, a_storage_class storage_class, uint32_t reserved,
                   a_type* type, uint32_t xref_flags, uint32_t flags, decl_specifier_info* info,
                   a_source_position* specifier_position, an_attribute* attributes,
                   const char* asm_name, a_source_position* asm_position, a_symbol** symbol_out,
                   int* linkage_out, a_type** prior_type_out, a_symbol** extern_symbol_out,
                   decl_position_block* position, a_boolean initializer_present);
// The type in the memory of the prior declaration's type when it has none of
// its own: an object declared without a memory keyword is in the memory the
// target gave it at its first declaration.
a_type* type_in_memory_of(a_type* type, a_type* prior);
a_boolean reconcile_variable_types(a_symbol* symbol, a_type* new_type,
                                   a_source_position* position);
void define_static_data_member(a_storage_class storage_class, identifier_locator* locator,
                               a_type* type, uint32_t flags, uint32_t xref_flags,
                               a_symbol** symbol_out, int* linkage_out, an_attribute* attributes,
                               decl_position_block* position);
void make_anonymous_union_variable(a_type* union_type, a_storage_class storage_class);
void apply_memory_attributes_to_entity(a_type** type, decl_specifier_info* info,
                                       a_source_position* position, int placement_kind);
a_boolean check_class_object_construction(a_type* type);
void apply_variable_attribute_set(a_variable* variable, decl_specifier_info* info,
                                  a_source_position* position, a_boolean redeclaration,
                                  a_boolean definition);
void apply_vendor_attribute_set(a_routine* routine, decl_specifier_info* info,
                                a_source_position* position, a_boolean redeclaration,
                                a_boolean definition, a_boolean is_inline);
a_boolean check_routine_type_attributes(a_type_qualifier_set qualifiers,
                                        a_source_position* position);
a_boolean check_data_type_attributes(a_type_qualifier_set qualifiers,
                                     a_source_position* position);
void check_misra_hidden_identifier(a_symbol* symbol);
// Declares a block-scope extern declaration of another block again in the
// current scope (the extern symbol given); returns the new symbol.
a_symbol* redeclare_out_of_scope_extern(a_symbol* extern_symbol, identifier_locator* locator);
a_symbol* declare_symbol_in_scope(a_symbol_kind kind, identifier_locator* locator, int depth,
                                  a_boolean no_enter);

// ---------------------------------------------------------------------------
// Routines

// The declaration's information about a routine.
struct a_decl_routine_info {
    uint8_t flags;
    a_source_position exception_spec_position;
};
inline constexpr uint8_t drf_inline = 0x02;
inline constexpr uint8_t drf_definition = 0x04;
inline constexpr uint8_t drf_main = 0x08;
inline constexpr uint8_t drf_implicit = 0x10;
inline constexpr uint8_t drf_friend = 0x20;
inline constexpr uint8_t drf_in_class = 0x40;

// Reference kinds of a routine declaration.
inline constexpr uint32_t SRK_DECLARATION = 0x1;
inline constexpr uint32_t SRK_DEFINITION = 0x2;
inline constexpr uint32_t SRK_IMPLICIT = 0x80;
inline constexpr uint32_t srk_member_declaration = 0x100;

// The unit's main routine (the first routine declared with the main mark).
extern a_routine* main_routine;

// An explicit specialization of a function template declared without
// "template<>": a definition is refused (Pz795, the locator becomes
// erroneous); a declaration stands (TRUE), "inline" warned about (Pz326),
// and the specialization takes its storage class.
a_boolean report_specialization_without_template_header(a_symbol* prior,
                                                         identifier_locator* locator,
                                                         a_storage_class storage_class,
                                                         a_boolean is_definition,
                                                         a_boolean is_inline);
void decl_routine(identifier_locator* locator, a_storage_class storage_class, a_type* routine_type,
                  a_decl_routine_info* routine_info, uint32_t xref_flags, uint32_t reference_kinds,
                  decl_specifier_info* info, uint32_t reserved, an_attribute* attributes,
                  const char* asm_name, a_source_position* asm_position, a_symbol** symbol_out,
                  int* linkage_out, a_type** prior_type_out, a_symbol** extern_symbol_out,
                  decl_position_block* position);
void declare_implicit_routine(a_symbol* symbol);
a_boolean check_operator_function_params(a_type* routine_type, a_type* class_type,
                                         identifier_locator* locator);
// Where operator new and delete may be declared: not in a namespace, and
// not with internal linkage.
void check_allocation_function_scope(identifier_locator* locator, a_storage_class storage_class);
void reconcile_routine_types(a_routine* routine, a_type* new_type, a_boolean keep_routine_type,
                             a_boolean keep_new_type);
// Default arguments stand at the end of the list (Pz306); a redeclaration
// gives none again that an earlier declaration gave (Pz307), and the two
// together still stand at the end.
void check_default_argument_order(a_type* routine_type, a_source_position* position);
void check_default_argument_merge(a_type* routine_type, a_type* new_type);
void check_exception_specification(a_type* type, a_symbol* symbol, a_source_position* position,
                                   a_boolean redeclaration);
a_routine* alloc_routine_entry(a_type* type, uint8_t storage_kind, int depth);
void apply_routine_pragmas(a_symbol* symbol);
// Handler of the printf and scanf format pragmas: records the format kind in
// the routine type.
void set_routine_format_kind(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement);
void check_main_declaration(decl_parse_state* state, a_type* routine_type,
                            a_storage_class* storage_class, a_boolean* is_inline,
                            a_source_position* position);
// A prototyped routine type (param_types null-terminated).
a_type* make_prototyped_routine_type(a_type* return_type, a_type* const* param_types,
                                     a_boolean variadic);
// Declares a routine the front end knows without a declaration (at file
// scope, external linkage) and returns its symbol.
a_symbol* declare_predeclared_routine(const char* name, a_type* routine_type);
// The same for a name the locator gives (an operator name).
a_symbol* declare_predeclared_routine_at(identifier_locator* locator, a_type* routine_type);
void decls_reset();

// ---------------------------------------------------------------------------
// Typedefs

void decl_typedef(identifier_locator* locator, a_type* type, a_type* class_type,
                  an_attribute* attributes, uint32_t xref_flags, decl_specifier_info* info,
                  a_symbol** symbol_out, decl_position_block* position);
void set_class_member_linkage(a_type* class_type);
void set_enumerator_linkage(a_type* enum_type);
// The linkage bits of a class, struct, union or enum type: none without a
// name or inside a function, the enclosing class's for a member, else C++.
void set_class_linkage_bits(a_type* type);
