#pragma once

// Classes: class, struct, union and enum specifiers, class bodies with their
// member declarations, data members and bit-fields, anonymous unions and
// structs, class completion with the implicit special members, and the check
// of the target configuration.

#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>
#include <vector>

struct a_symbol;
struct symbol_header;
struct identifier_locator;
struct an_attribute;
struct decl_position_block;
struct a_class_symbol_supplement;
struct template_instance_info;

// ---------------------------------------------------------------------------
// Marks kept on class types (a_type::variant.class_struct_union)

// class_flags1 (0x08 abstract and 0x40 polymorphic are the IL's own; the
// target's pointer rules read 0x10 as a class whose objects carry no memory
// and the member checks read 0x20, so the front end sets neither).
inline constexpr uint8_t ctf1_empty_class = 0x01;
inline constexpr uint8_t ctf1_extensions = 0x02;      // vendor extensions on at the definition
inline constexpr uint8_t ctf1_prototype_scope = 0x04; // declared in a prototype scope
inline constexpr uint8_t ctf1_layout_in_progress = 0x80;
// class_flags2.
inline constexpr uint8_t ctf2_has_const_member = 0x01;
inline constexpr uint8_t ctf2_has_mutable_member = 0x04;
inline constexpr uint8_t ctf2_has_virtual_base = 0x08; // directly or through a base
inline constexpr uint8_t ctf2_has_scalar_member = 0x80;
// class_flags3.
inline constexpr uint8_t ctf3_layout_done = 0x08;
inline constexpr uint8_t ctf3_packed = 0x10;
inline constexpr uint8_t ctf3_flexible_array_member = 0x20;
// class_flags4 holds the pack value recorded at the definition (0: none).
inline uint8_t& class_pack_alignment(a_type* class_type) {
    return class_type->variant.class_struct_union.class_flags4;
}
// a_type::byte_1 of a class type.
inline constexpr uint8_t ctb_declared_by_member = 0x01; // an unnamed class of an anonymous member
inline constexpr uint8_t ctb_template_prototype = 0x02;
inline constexpr uint8_t ctb_out_of_class_typeref = 0x04;
inline constexpr uint8_t ctb_no_members = 0x08; // GNU C: defined with an empty body
// Value-initialization zeroes the object before its generated default
// constructor runs (which leaves the scalar members alone). Not a class
// flag: the bridge reads class flag 0x10 as a class whose objects have no
// memory.
inline constexpr uint8_t ctb_zero_before_constructor = 0x10;
// The class itself declares pure virtual functions.
inline constexpr uint8_t ctb_declares_pure_virtuals = 0x20;
// How an anonymous union is used (C++): 1 an anonymous object, 2 an
// anonymous member (the supplement's field is then the member).
inline constexpr uint8_t anonymous_union_object = 1;
inline constexpr uint8_t anonymous_union_member = 2;

// Integer flags of enum types (a_type::variant.integer.int_flags).
inline constexpr uint8_t itf_enumerator_type = 0x04; // the int type an enum's enumerators carry
inline constexpr uint8_t itf_packed_enum = 0x20;

// ---------------------------------------------------------------------------
// Fields (a_field)

// a_field::flags.
inline constexpr uint8_t ff_class_flag_copy = 0x01;
inline constexpr uint8_t ff_signed_bit_field = 0x04;
inline constexpr uint8_t ff_anonymous_member = 0x08;
inline constexpr uint8_t ff_mutable = 0x10;
inline constexpr uint8_t ff_generated = 0x20;
inline constexpr uint8_t ff_base_subobject = 0x40;
inline constexpr uint8_t ff_packed = 0x80;
// The width written in the declaration (kept when the width was cut).
inline uint32_t& field_declared_width(a_field* field) {
    return field->value_1;
}
// The alignment an "aligned" attribute asks for (0: none).
inline uint8_t field_alignment_override(const a_field* field) {
    return uint8_t(field->value_2 & 0xFF);
}
inline void set_field_alignment_override(a_field* field, uint8_t alignment) {
    field->value_2 = (field->value_2 & ~uint32_t(0xFF)) | alignment;
}

// ---------------------------------------------------------------------------
// The state of one class body being parsed

struct a_class_definition_state {
    a_type* class_type;
    uint8_t flags_a;
    uint8_t flags_b;
    uint8_t access; // 0 public, 1 protected, 2 private
    void* hidden_virtual_candidates;
    a_field* last_field;
    void* prototype_member_info;
    // A C struct or union defined with its tag joins its scope's types list
    // when it is complete, after the types defined inside it.
    a_boolean list_at_completion;
};

// flags_a
inline constexpr uint8_t cdsa_no_data_member = 0x01;
inline constexpr uint8_t cdsa_not_aggregate = 0x02;
inline constexpr uint8_t cdsa_nontrivial_construction = 0x04;
inline constexpr uint8_t cdsa_named_member = 0x08;
inline constexpr uint8_t cdsa_friend = 0x10;
inline constexpr uint8_t cdsa_const_or_reference_member = 0x20;
inline constexpr uint8_t cdsa_instantiation = 0x40;
inline constexpr uint8_t cdsa_template_prototype = 0x80;
// flags_b
inline constexpr uint8_t cdsb_local_class = 0x01;
inline constexpr uint8_t cdsb_flexible_array_member = 0x02;
inline constexpr uint8_t cdsb_construction_needs_work = 0x04;
inline constexpr uint8_t cdsb_destructor_due = 0x08;
// scan_class_definition's flag byte only: the class is not listed yet.
inline constexpr uint8_t cdsf_list_at_completion = 0x80;

// The class-symbol supplement's flag bytes.
// special_flags (byte 1).
inline constexpr uint8_t csb1_default_constructor = 0x01;
inline constexpr uint8_t csb1_user_default_constructor = 0x02;
inline constexpr uint8_t csb1_copy_constructor = 0x04;
inline constexpr uint8_t csb1_copy_constructor_const = 0x08;
inline constexpr uint8_t csb1_trivial_copy_assignment = 0x10;
inline constexpr uint8_t csb1_trivial_copy_construction = 0x20;
inline constexpr uint8_t csb1_conversion_target = 0x40;
inline constexpr uint8_t csb1_reference_member = 0x80;
// aggregate_flags (byte 2).
// Class information flag (a_class_type_supplement::flags): a POD class.
inline constexpr uint8_t ctf_pod = 0x02;

inline constexpr uint8_t csb2_aggregate = 0x01;
inline constexpr uint8_t csb2_trivial_default_construction = 0x02;
inline constexpr uint8_t csb2_member_new = 0x04;
inline constexpr uint8_t csb2_member_array_new = 0x08;
inline constexpr uint8_t csb2_member_delete = 0x10;
inline constexpr uint8_t csb2_member_array_delete = 0x20;
inline constexpr uint8_t csb2_data_member = 0x40;
inline constexpr uint8_t csb2_dependent_base = 0x80;
// dependency_flags (byte 3).
inline constexpr uint8_t csb3_dependent_base_class = 0x01;
inline constexpr uint8_t csb3_dependent_member = 0x02;
inline constexpr uint8_t csb3_user_member_function = 0x08;

// One member declaration.
struct a_member_decl_info {
    a_source_position position;
    a_type_qualifier_set qualifiers;
    decl_specifier_info info;
    decl_position_block position_block;
    a_storage_class storage_class;
    a_decl_spec_result spec_result;
    uint8_t flags; // mdf_ below
    uint8_t access;
    a_symbol* symbol;
};
inline constexpr uint8_t mdf_anonymous_member = 0x01;
inline constexpr uint8_t mdf_anonymous_struct_extension = 0x02;
inline constexpr uint8_t mdf_mutable = 0x04;
inline constexpr uint8_t mdf_member_template = 0x08;

void init_member_decl_parse_info(a_member_decl_info* record, a_source_position position);

// Number of class bodies being parsed.
extern int class_definition_nesting;

// The class-symbol supplement of a class type (null when its symbol has
// none).
a_class_symbol_supplement* class_symbol_supplement(a_type* class_type);

// ---------------------------------------------------------------------------
// Class, struct, union and enum specifiers

a_boolean class_specifier(a_boolean tag_declaration_allowed, a_boolean is_friend,
                          a_boolean type_name_required, a_boolean explicit_instantiation,
                          a_boolean explicit_specialization, a_type** type, a_boolean* declared,
                          a_boolean* defined, decl_position_block* position);
void scan_enum_specifier(a_boolean tag_declaration_allowed, a_type** type, a_boolean* declared,
                         a_boolean* defined, decl_position_block* position);
a_symbol* class_head_tag_lookup(a_symbol_kind kind, identifier_locator* tag_locator,
                                a_boolean* is_friend, a_boolean* tag_declaration,
                                a_boolean type_name_required, int* declaring_depth,
                                a_boolean* redeclaration, a_boolean* predeclared_entered,
                                decl_position_block* position);
// A qualifier set and a type given with "__memory_of".
struct a_memory_of_record {
    a_type_qualifier_set qualifiers;
    a_type* type;
};
void scan_memory_of_operator(a_boolean flag, a_memory_of_record* record);
// TRUE when the class's definition is open on the scope stack.
a_boolean definition_is_open(a_type* type);
// Stores the class's memory qualification and ORs the flags into the type's
// declaration information.
void set_type_decl_position_info(a_type* type, a_type_qualifier_set qualifiers, uint16_t flags);
// The memory qualification recorded for a class or enum type.
a_type_qualifier_set class_memory_qualifiers(a_type* type);

// ---------------------------------------------------------------------------
// Class bodies and members

a_boolean scan_class_definition(a_type* class_type, int type_list_depth, int declaration_depth,
                                uint8_t flags, a_boolean qualified_definition,
                                a_boolean instantiation, a_boolean explicit_specialization,
                                a_source_position* end_position);
// A friend template declaration ("template<class U> friend int f(U);")
// of the class being defined, at "friend"'s successor: in a class
// template's own class it is read once and recorded under the sequence
// number where it began; an instance declares the function template it
// names (passing over, silently, one its class template refused). Returns
// the function template the class befriends, or none; ending receives the
// token that ends the declaration.
a_symbol* declare_deferred_friend(a_type* class_type, struct template_param_list* list,
                                  a_source_position template_position, a_token_kind* ending);
// A friend template declaration of a class template's own class refused
// where it stands: recorded under the sequence number where it began, so
// that the instances pass it over silently.
void record_refused_friend_template(a_type* class_type, uint32_t sequence_number,
                                    symbol_header* name, a_source_position position);
// Whether the class template of the instance being defined refused the
// friend template declaration that began at the sequence number.
a_boolean friend_template_refused(a_type* class_type, uint32_t sequence_number);
a_symbol* class_member_declaration(a_type* class_type, a_class_definition_state* state,
                                   void* template_info, a_boolean member_template,
                                   void* template_params, a_boolean* consumed, a_type** type_out,
                                   decl_specifier_info* info_out);
a_boolean scan_member_access_specifiers(a_class_definition_state* state);
void declare_member_with_no_declarator(a_type* type, a_type* class_type, a_member_decl_info* record,
                                       a_class_definition_state* state);
// The handler of the define_type_info pragma kind (C++).
void pragma_define_type_info_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                     a_statement* statement);

// Data members.
void declare_field(a_member_decl_info* record, a_type* class_type, a_type* type,
                   an_attribute* attributes, a_class_definition_state* state,
                   identifier_locator* locator);
void check_field_type(a_class_definition_state* state, a_member_decl_info* record, a_type** type,
                      identifier_locator* locator);
void scan_bit_field_size(a_field* field, a_boolean* unnamed, a_type** type,
                         a_member_decl_info* record);
void declare_static_data_member(a_member_decl_info* record, a_type* class_type, a_type* type,
                                a_class_definition_state* state, identifier_locator* locator,
                                an_attribute* attributes);
void declare_member_constant(a_member_decl_info* record, identifier_locator* locator,
                             a_type* class_type, a_type* type, a_class_definition_state* state);
a_boolean check_union_member_class(a_type* type, a_source_position* position);

// Anonymous unions and structs.
a_boolean is_anonymous_member_declaration(a_type* type, a_member_decl_info* record);
void check_anonymous_union_symbols(a_symbol* symbol, a_type* enclosing_class, a_boolean extension);
// The symbol of the anonymous object or member that holds a moved member
// (null for a member of a named class).
a_symbol* anonymous_union_container(a_symbol* symbol);

// Class completion.
void complete_class_definition(a_type* class_type, a_class_definition_state* state,
                               int type_list_depth);
void declare_implicit_special_members(a_type* class_type, a_class_definition_state* state);
// Whether the type is no class or a POD class (always in C).
a_boolean class_is_pod(a_type* type);
a_boolean special_copy_or_assign_kind(a_symbol* routine, a_boolean* is_reference,
                                      a_type_qualifier_set* qualifiers, a_boolean* base_mark);
a_boolean user_copy_assignment_takes_const(a_symbol* symbol, a_boolean* takes_const);
void report_uninitialized_members(a_symbol* class_symbol);
void check_operator_new_delete_pairs(a_symbol* class_symbol);
void check_class_allocation_function(a_type* class_type);
void check_class_operator_delete(a_type* class_type, a_routine* routine);
// TRUE when default initialization of an object of the type (arrays: their
// element) needs a nontrivial special member; const_case for a const object.
a_boolean class_needs_nontrivial_special_member(a_type* type, a_boolean const_case);

// Reports an error about an abstract class type (the message's fill-in is the
// class type).
void report_abstract_class_error(int number, a_type* class_type, a_source_position* position);
// TRUE when two derivation paths name the same classes with the same virtual
// flags at the last step.
a_boolean derivation_paths_equal(a_list_pair* a, a_list_pair* b);

// Base clauses (class_decl_bases.cpp).
void scan_base_specifier_prefix(uint8_t* access, a_boolean* is_virtual, a_boolean* access_given);
// The entry of a base's list, reached through the path, added to the list of
// the class being defined (with the bases below it); last is the entry made
// or extended.
void add_indirect_base(a_base_class* entry, a_base_class* direct, a_list_pair* path,
                       a_base_class** last, a_type* class_type);
void choose_preferred_derivation_path(a_base_class* entry);
// Temporary derivation paths (nodes of a free list of the unit).
a_list_pair* alloc_derivation_path_node();
void free_derivation_path(a_list_pair* path);

// ---------------------------------------------------------------------------
// Target configuration

// Checks once that the target's type sizes agree with each other and with the
// front end's 64-bit integer values; a violation is an internal error.
void check_target_config();
void check_target_config_at_init();

void class_decl_one_time_init();
void class_decl_reset();
void class_decl_init_for_trans_unit();
// End-of-unit processing of the classes that need it.
void process_classes_at_end_of_trans_unit();

// The friend functions of the class with the name (argument-dependent lookup
// of operators): the next one after the cursor (null: the first), which the
// cursor then holds; null at the end.
a_symbol* friend_functions_named(a_type* class_type, symbol_header* header, a_list_pair** cursor);
// Member using-declarations and access declarations, at "using" or the
// qualified name; consumes the ";".
void member_using_decl(a_type* class_type, uint8_t access);
// The projection of one base member a using-declaration names, entered in
// the class scope (or joining the overload set *set) with the access.
void project_using_declared_member(a_symbol* member, a_symbol* named, a_symbol** set,
                                   a_base_class* base, a_type* class_type,
                                   a_source_position position, uint8_t access);
// TRUE when the using-declared member must not join the existing function
// or set: in a class, a member with the same parameters hides it and the same
// using-declared member again is a duplicate (Pz720 when its access differs);
// at namespace scope, another function with the same parameters (Pz735).
a_boolean check_using_decl_conflict(a_symbol* new_member, a_symbol* existing,
                                    a_source_position* position);
// The using-declared functions of the routine's overload set that it hides
// are removed from the set (Pz734 at namespace scope for another entity).
void remove_hidden_using_declarations(a_symbol* symbol, a_source_position* position);
// A using-declaration entry of a class member (a_using_declaration::flags),
// hidden by a function of the class; byte_1 holds the access given, and
// scope_entity.class_type the base class named.
inline constexpr uint8_t udf_member_using = 0x02;
inline constexpr uint8_t udf_hidden = 0x04;
inline constexpr uint8_t udb_access = 0x03;
// The friendship lists: the friend class of the class, the routine.
void make_class_friend_of_class(a_type* class_type, a_type* friend_type);
void make_routine_friend_of_class(a_routine* routine, a_type* class_type);

// TRUE when the member function of the class has a body given in its class
// that waits to be compiled.
a_boolean routine_body_is_waiting(a_routine* routine, a_type* class_type);
// A member function of a class template instance whose body the class
// template's member gives in its class: TRUE while its declaration waits
// for the body's instantiation.
a_boolean instance_member_body_is_waiting(a_symbol* member);
// Instantiates that body from the class template's member's tokens.
void instantiate_instance_member_body(a_symbol* member, const token_cache* body);
// The instance records of the members whose bodies wait for their
// instantiation, in the order their classes were completed.
std::vector<template_instance_info*> waiting_instance_members();
// Frees the declarations' records of the members whose bodies nothing
// needed by the end of the unit's instantiation passes.
void free_kept_member_fixups();
