#pragma once

// Records of the front end's intermediate language (IL).
//
// Every record is an IL entry of one of the entry kinds below, allocated in a
// memory region behind a prefix (an_il_entry_header) and never freed on its
// own. Fields appear in the order the IL lays them out; fields whose meaning
// belongs to the code that sets them (declarations, layout, templates,
// lowering) carry neutral names until that code gives them one.

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>

struct a_symbol;
struct trans_corresp_record;
class SsAbstractType;

struct a_type;
struct a_constant;
struct an_expr_node;
struct a_statement;
struct a_dynamic_init;
struct an_object_lifetime;
struct a_destructible_entity_descr;
struct a_routine;
struct a_variable;
struct a_field;
struct a_label;
struct a_namespace;
struct a_scope;
struct a_param_type;
struct a_template_arg;
struct a_base_class;
struct a_ctor_init;
struct a_template;
struct a_template_param;
struct a_template_param_list;
struct a_pragma;
struct an_asm_entry;
struct an_asm_operand;
struct an_asm_constraint_class;
struct an_asm_clobber;
struct a_using_declaration;
struct a_macro_entry;
struct a_local_entity_list_entry;
struct a_decl_position_info;
struct a_routine_type_supplement;
struct a_class_type_supplement;
struct a_template_param_type_supplement;
struct a_derived_type_link;
struct an_exception_specification;
struct an_exception_spec_type;
struct a_virtual_function_override;
struct a_block_supplement;
struct a_for_loop_supplement;
struct a_try_supplement;
struct a_handler;
struct a_switch_case;
struct a_vla_dimension;
struct a_local_static_init;
struct a_new_delete_supplement;
struct a_throw_supplement;
struct a_condition_supplement;
struct a_complex_value;
struct a_source_file_entry;
struct a_line_range_entry;
struct a_list_pair;
struct a_small_list_entry;
struct a_string_list_entry;
struct a_location_record;
struct a_vector_list;
struct a_required_entry;

// ---------------------------------------------------------------------------
// Entry kinds and the entry prefix

enum an_il_entry_kind : uint8_t {
    iek_none = 0,
    iek_source_file = 1,
    iek_constant = 2,
    iek_param_type = 3,
    iek_routine_type_supplement = 4,
    iek_derived_type_link = 5,
    iek_type = 6,
    iek_variable = 7,
    iek_field = 8,
    iek_exception_specification = 9,
    iek_exception_spec_type = 10,
    iek_routine = 11,
    iek_label = 12,
    iek_expr_node = 13,
    iek_for_loop_supplement = 14,
    iek_switch_case = 15,
    iek_handler = 16,
    iek_try_supplement = 17,
    iek_block = 18,
    iek_statement = 19,
    iek_object_lifetime = 20,
    iek_scope = 21,
    iek_name_text = 22,
    iek_string_literal_text = 23,
    iek_other_text = 24,
    iek_complex_value = 25,
    iek_namespace = 26,
    iek_using_declaration = 27,
    iek_dynamic_init = 28,
    iek_local_static_init = 29,
    iek_vla_dimension = 30,
    iek_virtual_function_override = 31,
    iek_base_class_path_element = 32,
    iek_base_class_path_list = 33,
    iek_base_class = 34,
    iek_type_list = 35,
    iek_routine_list = 36,
    iek_class_type_supplement = 37,
    iek_template_param_type_supplement = 38,
    iek_ctor_init = 39,
    iek_asm_entry = 40,
    iek_asm_operand = 41,
    iek_asm_constraint_class = 42,
    iek_asm_clobber = 43,
    iek_template_arg = 44,
    iek_new_expr_supplement = 45,
    iek_throw_expr_supplement = 46,
    iek_condition_supplement = 47,
    iek_local_entity_list = 48,
    iek_pragma = 49,
    iek_template = 50,
    iek_macro = 51,
    iek_decl_position = 52,
    iek_constant_list = 53,
    iek_template_param_list = 54,
    iek_template_param = 55,
    iek_seq_lookup_entry = 56,
};
inline constexpr int number_of_il_entry_kinds = 57;

// The prefix in front of every IL entry, read and written by address
// arithmetic from the entry pointer. The full form (file-scope entries of a
// translation unit other than the first) has all three words; the short form
// (other file-scope entries) starts at orphan_link; entries of function
// regions have the flag word alone.
struct an_il_entry_header {
    void* corresp_link; // merging of translation units
    void* orphan_link;  // chain of orphaned file-scope entries of one kind
    uint8_t flags;
    uint8_t unused[7];
};

inline constexpr size_t il_full_prefix_size = sizeof(an_il_entry_header);
inline constexpr size_t il_short_prefix_size =
    sizeof(an_il_entry_header) - offsetof(an_il_entry_header, orphan_link);
inline constexpr size_t il_region_prefix_size =
    sizeof(an_il_entry_header) - offsetof(an_il_entry_header, flags);

// Flag byte bits.
inline constexpr uint8_t ilf_file_scope = 0x01;     // lives in a file-scope region
inline constexpr uint8_t ilf_secondary_unit = 0x02; // belongs to a unit other than the first
inline constexpr uint8_t ilf_marked = 0x04;         // visited in this walk
inline constexpr uint8_t ilf_lowered = 0x08;        // made by lowering
inline constexpr uint8_t ilf_walked = 0x10;         // walked mark
// Merging the units: a secondary entry whose copy address is a fresh entry
// to fill, and one merged into an existing primary entry.
inline constexpr uint8_t ilf_copy_fresh = 0x20;
inline constexpr uint8_t ilf_merged = 0x40;

inline char* il_entry_header_base(const void* entry) {
    return const_cast<char*>(static_cast<const char*>(entry)) - sizeof(an_il_entry_header);
}
inline uint8_t& il_entry_flags(const void* entry) {
    return *reinterpret_cast<uint8_t*>(il_entry_header_base(entry) +
                                       offsetof(an_il_entry_header, flags));
}
inline void*& il_entry_orphan_link(const void* entry) {
    return *reinterpret_cast<void**>(il_entry_header_base(entry) +
                                     offsetof(an_il_entry_header, orphan_link));
}
inline void*& il_entry_corresp_link(const void* entry) {
    return *reinterpret_cast<void**>(il_entry_header_base(entry) +
                                     offsetof(an_il_entry_header, corresp_link));
}

// ---------------------------------------------------------------------------
// Qualifier sets

// const, volatile, restrict, a memory attribute (index in the second byte)
// and extended attributes (mask in the upper 32 bits).
typedef uint64_t a_type_qualifier_set;

inline constexpr unsigned tq_const = 0x01;
inline constexpr unsigned tq_volatile = 0x02;
inline constexpr unsigned tq_restrict = 0x04;
inline constexpr unsigned tq_memory_attribute = 0x08;
inline constexpr unsigned tq_extended_attributes = 0x10;
inline constexpr unsigned tq_all = 0x1F;

// ---------------------------------------------------------------------------
// Small kind enumerations

enum a_name_linkage_kind : uint8_t {
    nlk_none = 0,
    nlk_internal = 1,
    nlk_cplusplus = 2,
    nlk_c = 3,
    nlk_last = 4,
};

enum a_type_kind : uint8_t {
    tk_error = 0,
    tk_void = 1,
    tk_integer = 2,
    tk_float = 3,
    tk_imaginary = 4,
    tk_complex = 5,
    tk_pointer = 6,
    tk_routine = 7,
    tk_array = 8,
    tk_class = 9,
    tk_struct = 10,
    tk_union = 11,
    tk_typeref = 12,
    tk_ptr_to_member = 13,
    tk_template_param = 14,
    tk_unknown = 15,
};

enum an_integer_kind : uint8_t {
    ik_char = 0,
    ik_signed_char = 1,
    ik_unsigned_char = 2,
    ik_short = 3,
    ik_unsigned_short = 4,
    ik_int = 5,
    ik_unsigned_int = 6,
    ik_long = 7,
    ik_unsigned_long = 8,
    ik_long_long = 9,
    ik_unsigned_long_long = 10,
};
inline constexpr int number_of_integer_kinds = 11;

enum a_float_kind : uint8_t {
    fk_float = 0,
    fk_double = 1,
    fk_long_double = 2,
};
inline constexpr int number_of_float_kinds = 3;

// ---------------------------------------------------------------------------
// Source correspondence: the first words of every named entity

struct a_source_corresp {
    a_symbol* symbol;
    char* name;
    char* alternate_name;
    trans_corresp_record* corresp;
    union {
        a_type* class_type; // when scf2_class_member is set
        a_namespace* namespace_entry;
    } parent;
    a_source_position position;
    a_decl_position_info* decl_position;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    uint8_t flags4;
};

inline constexpr uint8_t scf1_null_template = 0x04;   // set in the null template
inline constexpr uint8_t scf1_needed_unwalked = 0x08; // needed, subtree not yet walked
inline constexpr uint8_t scf1_has_pragmas = 0x40;     // pragmas are bound to the entity
inline constexpr uint8_t scf1_local = 0x80;           // local type; set for every label
inline constexpr uint8_t scf2_class_member = 0x01;
inline constexpr uint8_t scf2_use_alternate_name = 0x02;
inline constexpr uint8_t scf2_walk_subtree = 0x20;
inline constexpr uint8_t scf2_copied = 0x40;
// Third flag byte: access (0 public, 1 protected, 2 private, 3 none), the
// referenced mark, the defined mark of routines and classes, and the
// deprecated mark.
inline constexpr uint8_t scf3_access = 0x03;
inline constexpr uint8_t scf3_referenced = 0x04;
inline constexpr uint8_t scf3_deprecated = 0x10;

// Declaration position record: three source ranges.
struct a_decl_position_info {
    a_source_range identifier_range;
    a_source_range specifiers_range;
    a_source_range declarator_range;
};

// ---------------------------------------------------------------------------
// Types

struct a_type {
    a_source_corresp source_corresp;
    a_type* next;
    a_derived_type_link* derived_types;
    uint8_t maker_bytes[4]; // set by the type makers
    uint64_t size;          // 0: not yet computed
    uint8_t alignment;
    a_type_kind kind;
    uint8_t flags;
    uint8_t flags2;
    uint8_t byte_1;
    a_variable* assoc_variable;
    void* aux_2;
    union {
        struct {
            an_integer_kind int_kind;
            uint8_t int_flags;
            union {
                a_constant* enum_constants; // enumeration (itf_enum)
                a_type* base_type;
            };
        } integer;
        struct {
            a_float_kind float_kind;
        } floating; // tk_float, tk_imaginary, tk_complex
        struct {
            a_type* type;
            uint8_t is_reference;
        } pointer;
        struct {
            a_type* return_type;
            a_routine_type_supplement* extra_info;
        } routine;
        struct {
            a_type* element_type;
            a_type_qualifier_set qualifiers;
            uint8_t array_flags;
            union {
                uint64_t number_of_elements;
                a_constant* bound_constant; // atf_constant_bound
                an_expr_node* bound_expr;   // atf_expr_bound
            };
        } array;
        struct {
            a_field* field_list;
            a_class_type_supplement* extra_info;
            uint8_t class_flags1;
            uint8_t class_flags2;
            uint8_t class_flags3;
            uint8_t class_flags4;
        } class_struct_union;
        struct {
            a_type* type;
            a_type* second_type;
            a_type_qualifier_set qualifiers;
            uint8_t typeref_flags;
            uint8_t typeref_flags2;
        } typeref;
        struct {
            a_type* class_type;
            a_type* type;
        } ptr_to_member;
        struct {
            uint8_t kind; // 0 type, 1 template template, 2 typeof, 3 other
            a_template_param_type_supplement* extra_info;
        } template_param;
    } variant;
};

inline constexpr uint8_t tf_incomplete = 0x01;
inline constexpr uint8_t tf_explicit_alignment = 0x08;

inline constexpr uint8_t itf_explicitly_signed = 0x01;
inline constexpr uint8_t itf_enum = 0x02;
inline constexpr uint8_t itf_wchar = 0x08;
inline constexpr uint8_t itf_bool = 0x10;

inline constexpr uint8_t atf_constant_bound = 0x01;
inline constexpr uint8_t atf_expr_bound = 0x02;
inline constexpr uint8_t atf_vla = 0x04;
inline constexpr uint8_t atf_vla_bound_known = 0x08;
inline constexpr uint8_t atf_size_checked = 0x10;
inline constexpr uint8_t atf_explicit_zero_bound = 0x20;

// Abstract: a pure virtual function of the class or of a base has no
// overrider, so no object of the class may be made.
inline constexpr uint8_t ctf1_abstract = 0x08;
// The class has virtual functions, its own or inherited (it has a table).
inline constexpr uint8_t ctf1_polymorphic = 0x40;
inline constexpr uint8_t ctf2_template_dependent = 0x10;
inline constexpr uint8_t ctf3_empty_body = 0x04;
inline constexpr uint8_t ctf3_transparent_union = 0x40;

inline constexpr uint8_t trf_print_decided = 0x10;
inline constexpr uint8_t trf_print_typedef_name = 0x20;
inline constexpr uint8_t trf_variably_modified = 0x80;
inline constexpr uint8_t trf2_typeof = 0x01;
inline constexpr uint8_t trf2_important_typedef = 0x02; // #pragma important_typedef

struct a_routine_type_supplement {
    a_param_type* param_type_list;
    a_routine* assoc_routine;
    uint8_t byte_1;
    uint8_t linkage_flags; // bits 1-2: a_name_linkage_kind of the routine
    a_type_qualifier_set this_qualifiers;
    uint8_t flags3;
    int16_t value_1;
    uint8_t byte_2;
    uintptr_t word_1;
    a_type* this_class;
    a_scope* param_scope;
    an_exception_specification* exception_specification;
    // The form the back half sees (hidden parameters added), made by the
    // lowering on first use; null until then.
    a_type* lowered_form;
};

struct a_class_type_supplement {
    a_base_class* base_classes;
    uintptr_t word_1;
    a_base_class* base_class_2;
    uintptr_t word_2;
    uint16_t value_1;
    uint16_t value_2;
    uint8_t bytes_1[14];
    uintptr_t pair_1[2];
    uint8_t flags;
    uint8_t byte_1;
    a_field* field_1;
    a_list_pair* types_1;
    a_list_pair* routines;
    a_list_pair* types_2;
    a_scope* assoc_scope;
    a_template* template_entry;
    a_template_arg* template_args_1;
    a_template_arg* template_args_2;
    a_routine* routine_1;
    uintptr_t word_3;
    a_routine* routine_2;
    uintptr_t words_4[4];
};

// Virtual functions of a class (class_type is the class itself, not a
// typeref): the count of virtual function indexes used so far (a class with
// a primary base continues the base's count), the base-class entry of the
// primary base whose table the class extends (null when none), and the
// offset of the class's own table pointer, set by the layout.
inline uint16_t& class_virtual_function_count(a_type* class_type) {
    return class_type->variant.class_struct_union.extra_info->value_2;
}
inline a_base_class*& class_primary_base(a_type* class_type) {
    return class_type->variant.class_struct_union.extra_info->base_class_2;
}
inline uintptr_t& class_vptr_offset(a_type* class_type) {
    return class_type->variant.class_struct_union.extra_info->word_2;
}

struct a_template_param_type_supplement {
    a_type* type;
    uintptr_t word_1;
    uintptr_t word_2;
    an_expr_node* expr;
};

struct a_derived_type_link {
    a_derived_type_link* next;
    a_type* derived_type;
    uint8_t derivation_kind;
    uint8_t flags;
};

struct an_exception_specification {
    an_exception_spec_type* first;
    a_source_range range;
};

struct an_exception_spec_type {
    an_exception_spec_type* next;
    a_type* type;
    uint8_t flags;
    a_source_position position;
};

// ---------------------------------------------------------------------------
// Constants

// A floating constant: its target scalar type and the value part of the scalar
// payload (without the flag word); the arithmetic on it is in parser/vyr_fp.h.
struct an_internal_float_value {
    const SsAbstractType* type;
    uint8_t value[28];
};

struct a_complex_value {
    an_internal_float_value real;
    an_internal_float_value imaginary;
};

enum a_constant_kind : uint8_t {
    ck_error = 0,
    ck_integer = 1,
    ck_string = 2,
    ck_float = 3,
    ck_complex = 4,
    ck_imaginary = 5,
    ck_address = 6,
    ck_ptr_to_member = 7,
    ck_dynamic_init = 8,
    ck_aggregate = 9,
    ck_init_repeat = 10,
    ck_template_param = 11,
    ck_designator = 12,
};

enum an_address_base_kind : uint8_t {
    abk_routine = 0,
    abk_variable = 1,
    abk_constant = 2,
    abk_type = 3,
    abk_segment = 4,
    abk_label = 5,
};

inline constexpr uint8_t last_template_param_constant_kind = 13;

struct a_constant {
    a_source_corresp source_corresp;
    a_constant* next;
    a_type* type;
    uint8_t flags;
    uint8_t flags2;
    a_constant_kind kind;
    uint8_t byte_1;
    uint32_t word_1; // cleared by every kind change
    uint8_t byte_2;
    // When set, the constant this one stands for: it is rendered instead.
    a_constant* forward_link;
    uint32_t word_3;
    union {
        uint64_t integer_value;
        struct {
            uint64_t length;
            char* value;
        } string;
        an_internal_float_value float_value; // ck_float, ck_imaginary
        a_complex_value* complex_value;
        struct {
            an_address_base_kind kind;
            union {
                a_routine* routine;
                a_variable* variable;
                a_constant* constant;
                a_type* type;
                a_string_list_entry* segment;
                a_label* label;
            };
            int64_t offset;
        } address;
        struct {
            a_base_class* base_class_path;
            uint8_t member_flags; // 0x02: the member is a routine
            union {
                a_routine* routine;
                a_field* field;
            };
        } ptr_to_member;
        a_dynamic_init* dynamic_init;
        struct {
            a_constant* first;
            a_constant* last;
        } aggregate;
        struct {
            a_constant* constant;
            uint64_t count;
        } init_repeat;
        struct {
            uint8_t kind;
            uint8_t byte_1;
            union {
                an_expr_node* expr;
                a_type* type;
                a_constant* constant;
            } operand_1;
            union {
                an_expr_node* expr;
                a_template_arg* template_args;
            } operand_2;
            uint8_t byte_2;
        } template_param;
        struct {
            a_field* field;
            uint64_t index;
        } designator;
    } variant;
};

// a_constant::flags: typed by a conversion; not a plain null or object
// address; value changed by a conversion; written with an explicit cast;
// reinterpreted; result of a bitwise operation (or of negating an unsigned
// value).
inline constexpr uint8_t cf_typed_by_conversion = 0x01;
inline constexpr uint8_t cf_not_plain_address = 0x02;
inline constexpr uint8_t cf_value_changed = 0x04;
inline constexpr uint8_t cf_explicit_cast = 0x08;
inline constexpr uint8_t cf_reinterpret_cast = 0x10;
inline constexpr uint8_t cf_bitwise_result = 0x20;
// a_constant::flags2: not an integral constant expression; written "__null";
// folded from a short circuit.
inline constexpr uint8_t cf2_not_integral_constant_expr = 0x01;
inline constexpr uint8_t cf2_gnu_null = 0x04;
inline constexpr uint8_t cf2_short_circuit = 0x08;

// ---------------------------------------------------------------------------
// Expressions

enum an_expr_node_kind : uint8_t {
    enk_error = 0,
    enk_operation = 1,
    enk_constant = 2,
    enk_variable = 3,
    enk_variable_address = 4,
    enk_field = 5,
    enk_dynamic_init = 6,
    enk_new_delete = 7,
    enk_throw = 8,
    enk_condition = 9,
    enk_object_lifetime = 10,
    enk_typeid = 11,
    enk_sizeof = 12,
    enk_address_of_ellipsis = 13,
    enk_statement_expr = 14,
    enk_lowered_value = 15,
    enk_routine_address = 16,
};

// Operator numbers of enk_operation nodes; a new node has no operator yet.
typedef uint8_t an_expr_operator_kind;
inline constexpr an_expr_operator_kind eok_none_yet = 170;

struct an_expr_node {
    a_type* type;
    an_expr_node* next;
    an_expr_node_kind kind;
    uint8_t flags;
    uint8_t bytes_1[2];
    union {
        struct {
            an_expr_operator_kind op;
            uint8_t byte_1;
            uint8_t operation_flags;
            an_expr_node* operands;
            uintptr_t word_1;
        } operation;
        a_constant* constant;
        a_variable* variable; // enk_variable, enk_variable_address
        a_field* field;
        struct {
            uint8_t flags;
            a_dynamic_init* dynamic_init;
        } dynamic_init;
        a_new_delete_supplement* new_delete;
        a_throw_supplement* throw_expr;
        a_condition_supplement* condition;
        struct {
            an_expr_node* expr;
            an_object_lifetime* lifetime;
        } object_lifetime;
        struct {
            a_type* type;
            an_expr_node* expr;
        } typeid_expr;
        struct {
            uint8_t is_type;
            uint8_t byte_1;
            union {
                a_type* type;
                an_expr_node* expr;
            };
        } sizeof_expr;
        a_statement* statement;
        a_routine* routine;
        struct {
            uintptr_t operand_1;
            uintptr_t operand_2;
            uintptr_t word_1;
        } words;
    } variant;
    a_source_range range;
    a_source_position position;
};

// a_new_delete_supplement::flags; bytes_1[0] holds the memory attribute.
inline constexpr uint8_t ndf_new = 0x01; // a new-expression, else a delete
inline constexpr uint8_t ndf_placement = 0x02;
inline constexpr uint8_t ndf_global = 0x04; // ::new, ::delete
inline constexpr uint8_t ndf_array = 0x08;

struct a_new_delete_supplement {
    uint8_t flags;
    uint8_t bytes_1[3];
    a_type* type;
    a_routine* routine;
    an_expr_node* args;
    a_dynamic_init* dynamic_init;
    a_dynamic_init* dynamic_init_2;
};

struct a_throw_supplement {
    a_type* type;
    a_dynamic_init* dynamic_init;
    a_routine* routine;
};

struct a_condition_supplement {
    a_scope* scope;
    a_dynamic_init* dynamic_init;
    an_expr_node* expr;
};

// ---------------------------------------------------------------------------
// Statements

enum a_statement_kind : uint8_t {
    stmk_expression = 0,
    stmk_if = 1,
    stmk_while = 2,
    stmk_goto = 3,
    stmk_label = 4,
    stmk_return = 5,
    stmk_block = 6,
    stmk_do_while = 7,
    stmk_for = 8,
    stmk_switch = 9,
    stmk_init = 10,
    stmk_asm = 11,
    stmk_try = 12,
    stmk_vla_decl = 13,
    stmk_decl = 14,
    stmk_variable_end = 15,
    stmk_computed_goto = 16,
};

struct a_statement {
    a_source_position position;
    a_source_position end_position;
    a_source_position header_end_position;
    a_statement* next;
    a_statement_kind kind;
    uint8_t flags;
    an_expr_node* expr;
    union {
        struct {
            a_statement* then_statement;
            a_statement* else_statement;
            uintptr_t words[2];
        } if_stmt;
        struct {
            a_statement* body;
        } loop; // stmk_while, stmk_do_while
        struct {
            a_label* label;
            an_object_lifetime* lifetime;
        } label_ref; // stmk_goto, stmk_label
        a_dynamic_init* return_dynamic_init;
        struct {
            a_statement* statements;
            a_block_supplement* extra_info;
        } block;
        struct {
            a_statement* body;
            a_for_loop_supplement* extra_info;
        } for_loop;
        struct {
            a_switch_case* cases;
            a_statement* body;
        } switch_stmt;
        a_dynamic_init* init;
        an_asm_entry* asm_entry;
        a_try_supplement* try_block;
        a_vla_dimension* vla_dimension;
        struct {
            uint8_t is_type;
            union {
                a_variable* variable;
                a_type* type;
            };
        } decl;
        a_variable* variable_end;
        struct {
            uintptr_t part_1;
            uintptr_t part_2;
            uintptr_t words[2];
        } parts;
    } variant;
};

inline constexpr uint8_t bsf_end_reachable = 0x01;
inline constexpr uint8_t bsf_statement_expr = 0x02;

struct a_block_supplement {
    a_source_position end_position;
    a_scope* assoc_scope;
    an_object_lifetime* lifetime;
    uint8_t flags;
};

struct a_for_loop_supplement {
    a_statement* init_statement;
    an_expr_node* increment;
    a_scope* assoc_scope;
    a_source_position positions[4];
};

struct a_try_supplement {
    a_boolean is_function_try_block;
    a_statement* statement;
    a_handler* handlers;
    an_object_lifetime* lifetime;
};

struct a_handler {
    a_handler* next;
    uintptr_t word_1;
    int16_t value_1;
    a_variable* parameter; // null for a catch-all
    a_statement* statement;
    a_dynamic_init* dynamic_init;
};

struct a_switch_case {
    a_switch_case* next;
    a_constant* case_value; // null for the default clause
    a_list_pair* more_values;
    a_statement* assoc_statement;
    uint8_t flags;
    a_source_position position;
    uintptr_t words_1[2];
    void* pointer_1;
    int16_t value_1;
};

struct a_vla_dimension {
    a_vla_dimension* next;
    a_type* array_type;
    an_expr_node* size_expr;
    uint8_t flags;
    a_source_position position;
};

struct a_local_static_init {
    a_local_static_init* next;
    a_variable* variable;
    uint8_t kind; // 1 constant, 2 dynamic initialization
    union {
        a_constant* constant;
        a_dynamic_init* dynamic_init;
    };
    an_object_lifetime* lifetime;
};

// ---------------------------------------------------------------------------
// Dynamic initializations and object lifetimes

enum a_dynamic_init_kind : uint8_t {
    dik_none = 0,
    dik_zero = 1,
    dik_constant = 2,
    dik_expression = 3,
    dik_call_returning_class = 4,
    dik_constructor = 5,
    dik_nonconstant_constant = 6,
    dik_bitwise_copy = 7,
};

struct a_dynamic_init {
    a_dynamic_init* next;
    a_variable* variable;
    a_routine* destructor;
    an_object_lifetime* lifetime;
    a_dynamic_init* next_destruction;
    an_object_lifetime* init_expr_lifetime;
    a_dynamic_init_kind kind;
    uint8_t flags;
    uint8_t flags2;
    uint8_t byte_1;
    union {
        a_constant* constant; // dik_constant, dik_nonconstant_constant
        an_expr_node* expr;   // dik_expression, dik_call_returning_class
        a_routine* routine;   // dik_constructor
    } operand;
    union {
        an_expr_node* args; // dik_constructor
        void* ptr;
    } operand_2;
    uint8_t flags3;
    // What the lowering keeps about the object's destruction (null before).
    a_destructible_entity_descr* destructible_entity;
    an_object_lifetime* marker_lifetime; // meaningful while flags2 & 0x02
};

enum an_object_lifetime_kind : uint8_t {
    olk_global_static = 0,
    olk_block = 1,
    olk_block_after_label = 2,
    olk_function_static = 3,
    olk_expr_temporary = 4,
    olk_try_block = 5,
};

struct an_object_lifetime {
    an_object_lifetime_kind kind;
    uint8_t flags;
    an_il_entry_kind assoc_entry_kind;
    void* assoc_entry;
    a_dynamic_init* destructions;
    an_object_lifetime* parent_lifetime;
    a_dynamic_init* parent_position;
    an_object_lifetime* first_child;
    an_object_lifetime* next_sibling; // also the free-list link
};

// ---------------------------------------------------------------------------
// Entities

enum a_special_function_kind : uint8_t {
    sfk_none = 0,
    sfk_constructor = 1,
    sfk_destructor = 2,
    sfk_conversion = 3,
    sfk_operator = 4,
};

struct a_routine {
    a_source_corresp source_corresp;
    a_routine* next;
    a_type* type;
    int32_t memory_region; // region of the body when rf2_has_own_region
    uint8_t storage_kind;
    a_special_function_kind special_kind;
    uint8_t byte_1;
    uint8_t special_kind_data;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    uint8_t flags4;
    uint8_t flags6;
    uint8_t flags7;
    uint8_t bytes_1[18];
    a_list_pair* symbol_refs;
    a_list_pair* types;
    a_template_arg* template_args;
    a_template* template_entry;
    char* other_text_1;
    a_routine* routine_1;
    char* other_text_2;
    a_routine* related_routine; // kept and needed together with this one
    a_routine* routine_2;
    a_location_record* location; // "@" placement of the declaration
    // The maker's additions, set by the vendor declaration hooks and pragmas
    // and read by the bridge's function symbols: three flag bytes (rvf_*),
    // the absolute placement, the segment name, the interrupt vectors (pairs
    // of words, null when the routine has none), the link word and the
    // 128-bit set of function attributes (bit numbers from the target's
    // attribute table).
    uint8_t vendor_flags_f;
    uint8_t vendor_flags_s;
    uint8_t vendor_flags_t;
    uint8_t has_absolute_address;
    uint64_t absolute_address;
    char* segment_name;
    a_vector_list* vectors;
    uintptr_t link_word;
    uint32_t function_attributes[4];
    a_required_entry* required; // "#pragma required" on the definition
};

// A routine's interrupt vectors: count pairs of words.
struct a_vector_list {
    uint32_t count;
    uint32_t (*pairs)[2];
};

// The symbols a declaration names with "#pragma required", most recent
// first: its definition keeps them.
struct a_required_entry {
    a_required_entry* next;
    a_symbol* symbol;
};

// The routine a forwarding routine (a thunk made by lowering) calls with
// its own parameters.
inline a_routine*& routine_forwarding_target(a_routine* routine) {
    return routine->routine_1;
}

inline constexpr uint8_t rf1_address_taken = 0x01;
inline constexpr uint8_t rf1_kept_with_class = 0x02;
inline constexpr uint8_t rf2_has_own_region = 0x01;
inline constexpr uint8_t rf2_trivial_default_constructor = 0x08;
inline constexpr uint8_t rf4_definition_needed = 0x40;
inline constexpr uint8_t rf4_keep_definition = 0x80;
inline constexpr uint8_t rf6_inline_requested = 0x01; // #pragma inline
inline constexpr uint8_t rf6_forced_inline = 0x02;    // #pragma inline=forced
// Marks of routines set by the declaration code and read by the symbol table
// and the end-of-scope checks.
inline constexpr uint8_t rf1_virtual = 0x04;
inline constexpr uint8_t rf1_inline = 0x08;
inline constexpr uint8_t rf1_implicitly_declared = 0x10; // declared by the compiler
inline constexpr uint8_t rf1_pure = 0x40;
inline constexpr uint8_t rf1_builtin = 0x80;
inline constexpr uint8_t rf2_not_generated = 0x02; // its body is not generated
inline constexpr uint8_t rf2_local = 0x04;         // declared inside a function
inline constexpr uint8_t rf2_used = 0x10;          // marked used (attribute or reference)
inline constexpr uint8_t rf2_needed = 0x20;        // must be emitted
inline constexpr uint8_t rf2_unused_ok = 0x40;     // never reported as unreferenced
inline constexpr uint8_t rf2_main = 0x80;          // the program's main routine
inline constexpr uint8_t rf4_gnu_extern_inline = 0x01;
inline constexpr uint8_t rf4_no_definition_needed = 0x02;
inline constexpr uint8_t rf4_called = 0x04;   // called in a potentially evaluated context
inline constexpr uint8_t rf3_explicit = 0x10; // a constructor declared explicit
// An overrider whose return value needs a covariant adjustment: its override
// record names the base-class entry to convert the result through.
inline constexpr uint8_t rf7_covariant_return = 0x01;
// The lowering made the thunks of such an overrider (one of its table
// entries converts its result or moves this): the bridge keeps its body in
// a companion behind a forwarding wrapper.
inline constexpr uint8_t rf7_covariant_thunks_made = 0x02;

// The virtual function index of a virtual routine: its slot in the class's
// table, from 1 (0: not numbered yet).
static_assert(offsetof(a_routine, bytes_1) % alignof(uint16_t) == 0);
inline uint16_t& routine_virtual_index(a_routine* routine) {
    return *reinterpret_cast<uint16_t*>(&routine->bytes_1[2]);
}

struct a_variable {
    a_source_corresp source_corresp;
    a_variable* next;
    a_type* type;
    a_param_type* param_type;
    uint8_t storage_kind; // 0, 1, 3 static duration; 2 and 4 up local
    uint8_t byte_1;
    uint16_t value_1;
    uint8_t bytes_1[16];
    a_list_pair* symbol_refs;
    char* other_text_1; // walked while vf_other_text is set
    uint8_t flags;
    uint8_t flags2;
    uint8_t flags3;
    uint8_t init_kind; // 1 constant, 2 dynamic initialization
    union {
        a_constant* constant;
        a_dynamic_init* dynamic_init;
    } initializer;
    a_source_range init_range;
    a_template* template_entry;
    char* other_text_2;
    a_variable* related_variable;
    a_location_record* location; // "@" placement of the declaration
    // The maker's additions, set by the vendor declaration hooks and pragmas
    // and read by the bridge's variable symbols: three flag bytes (vvf_*),
    // the absolute placement, the segment name, an explicit alignment (0:
    // none) and the placement word. The 128-bit set of symbol attributes is
    // bytes_1, the allocation kind byte_1 and the flag word value_1.
    uint8_t vendor_flags_a;
    uint8_t vendor_flags_b;
    uint8_t vendor_flags_c;
    uint8_t has_absolute_address;
    uint64_t absolute_address;
    char* segment_name;
    uint64_t explicit_alignment;
    a_required_entry* required; // "#pragma required" on the definition
    void* segment;              // the segment pragma in force at the declaration
};

// vendor_flags_a: kept by "#pragma keep_definition".
inline constexpr uint8_t vvfa_keep_definition = 0x04;
// vendor_flags_b: the implicit object parameter of a member routine or thunk.
inline constexpr uint8_t vvfb_object_parameter = 0x80;
// vendor_flags_c: never placed in read-only memory.
inline constexpr uint8_t vvfc_not_read_only = 0x40;
// vendor_flags_t: kept by "#pragma keep_definition".
inline constexpr uint8_t rvft_keep_definition = 0x40;

inline constexpr uint8_t vf_other_text = 0x10;

struct a_field {
    a_source_corresp source_corresp;
    a_field* next;
    a_type* type;
    uintptr_t word_1;
    uint32_t value_1;
    uint32_t value_2;
    uintptr_t word_2;
    uintptr_t word_3;
    uint8_t bytes_1[3];
    uint8_t flags;
    uintptr_t word_4;
};

// A field's placement, set by the class layout: its byte offset, the offset
// of its storage unit (the field's own offset for ordinary fields), its bit
// offset within the byte and its width in bits.
inline uintptr_t& field_byte_offset(a_field* field) {
    return field->word_1;
}
inline uintptr_t& field_container_offset(a_field* field) {
    return field->word_2;
}
inline uint8_t& field_bit_offset(a_field* field) {
    return field->bytes_1[0];
}
inline uint8_t& field_bit_size(a_field* field) {
    return field->bytes_1[1];
}

struct a_label {
    a_source_corresp source_corresp;
    a_label* next;
    uint8_t flags;
    a_statement* statement;
};

struct a_namespace {
    a_source_corresp source_corresp;
    a_namespace* next;
    uint8_t is_alias;
    union {
        a_namespace* namespace_entry; // what an alias stands for
        a_scope* scope;
    } variant;
};

struct a_param_type {
    a_param_type* next;
    a_type* type;
    a_type* decl_type; // before adjustment
    char* name;
    uint8_t flags;
    a_type_qualifier_set qualifiers;
    uint8_t flags2;
    an_expr_node* default_arg;
    uint8_t byte_1;
    a_decl_position_info* decl_position;
};

enum a_template_arg_kind : uint8_t {
    tak_type = 0,
    tak_nontype = 1,
    tak_template = 2,
};

struct a_template_arg {
    a_template_arg* next;
    a_template_arg_kind kind;
    uint8_t flags;
    union {
        a_type* type;
        a_constant* constant;
        a_template* templ;
    } variant;
    uintptr_t word_1;
    uintptr_t word_2;
    uintptr_t word_3;
};

struct a_base_class {
    a_base_class* next;
    a_type* derived_class;
    a_type* type; // the base class
    uintptr_t word_1;
    a_source_position position;
    a_source_range range;
    uint8_t flags;
    int16_t value_1;
    a_base_class* related_base_class;
    a_list_pair* paths;
    a_virtual_function_override* overrides;
    uintptr_t words_1[7];
};

struct a_virtual_function_override {
    a_virtual_function_override* next;
    a_routine* overriding_routine;
    a_routine* overridden_routine;
    a_base_class* overriding_base;
    a_base_class* overridden_base;
};

enum a_ctor_init_kind : uint8_t {
    cik_virtual_base = 0,
    cik_direct_base = 1,
    cik_member = 2,
};

struct a_ctor_init {
    a_ctor_init* next;
    a_ctor_init_kind kind;
    uint8_t byte_1;
    union {
        a_base_class* base_class;
        a_field* field;
    } variant;
    a_dynamic_init* dynamic_init;
    a_source_range range;
};

struct a_template {
    a_source_corresp source_corresp;
    a_template* next;
    uint8_t kind;
    uint8_t byte_1;
    a_source_position position;
    a_source_range range;
    a_template_param_list* params;
    union {
        a_type* type;         // kinds 1 and 5
        a_variable* variable; // kind 4
        a_routine* routine;   // kinds 2 and 3
    } entity;
    // The entry of the template this declaration declares (itself for the
    // first declaration), the entry of the declaration that defined it (in
    // the prototype entry), and the entry of the template it was copied
    // from (a member template of a class instance).
    a_template* prototype_entry;
    a_template* definition_entry;
    a_template* copied_from_entry;
    uintptr_t words_1[4];
    // A template template parameter (kind 6): its position and level.
    int32_t param_position;
    int32_t param_level;
};

enum a_template_param_kind : uint8_t {
    tpk_none = 0,
    tpk_type = 1,
    tpk_nontype = 2,
    tpk_template = 3,
};

struct a_template_param {
    a_source_corresp source_corresp;
    a_template_param* next;
    a_template_param_kind kind;
    union {
        a_type* type;
        a_constant* constant;
        a_template* templ;
    } param, default_arg;
};

struct a_template_param_list {
    a_template_param_list* enclosing_list;
    a_template_param* first;
    a_source_position position;
};

struct a_pragma {
    a_pragma* next;
    uint8_t kind; // pragma identifier (pragma_ids)
    uint8_t byte_1;
    an_il_entry_kind entity_kind;
    void* entity;
    a_source_position position;
    char* text;
    union {
        uint8_t stdc_byte;    // STDC pragma (kind 14)
        a_constant* constant; // target pragmas (kinds 55 to 64)
    } variant;
};

struct an_asm_entry {
    a_source_corresp source_corresp;
    an_asm_entry* next;
    a_constant* text; // ck_string
    uint8_t flags;
    an_asm_operand* operands;
    an_asm_clobber* clobbers;
};

struct an_asm_operand {
    an_asm_operand* next;
    an_asm_constraint_class* classes;
    uint8_t flags;
    a_source_position position;
    an_expr_node* expr;
};

struct an_asm_constraint_class {
    uint8_t code;
    an_asm_constraint_class* next;
};

struct an_asm_clobber {
    an_asm_clobber* next;
    uint8_t register_code;
};

struct a_using_declaration {
    a_using_declaration* next;
    a_source_position position;
    an_il_entry_kind entity_kind;
    void* entity;
    uint8_t flags; // 0x02: the scope named is a class type
    uint8_t byte_1;
    union {
        a_type* class_type;
        a_namespace* namespace_entry;
    } scope_entity;
    uintptr_t word_1;
};

struct a_macro_entry {
    a_source_corresp source_corresp;
    a_macro_entry* next;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    char* text;
};

struct a_local_entity_list_entry {
    a_local_entity_list_entry* next;
    a_routine* routine;
    int32_t scope_number;
    a_type* types;
    a_variable* variables;
};

// ---------------------------------------------------------------------------
// Scopes

enum a_scope_kind : uint8_t {
    sck_file = 0,
    sck_func_prototype = 1,
    sck_block = 2,
    sck_namespace = 3,
    sck_class = 6,
    sck_condition = 13,
    sck_function = 14,
};

struct a_scope {
    a_scope* next;
    int32_t number;
    a_scope_kind kind;
    uint8_t flags;  // body complete
    uint8_t flags2; // types and variables listed in a local entity list entry
    union {
        a_routine* assoc_routine; // sck_function
        a_type* routine_type;     // sck_func_prototype
        a_handler* handler;       // sck_block of a catch clause
        a_namespace* namespace_entry;
        a_type* class_type;
        a_statement* statement; // sck_condition
    } assoc;
    struct {
        a_variable* parameters;
        a_ctor_init* ctor_inits;
        an_object_lifetime* lifetime;
        a_variable* variable_1;
        a_variable* variable_2;
        uintptr_t words_1[2];
        // The local variable every return of the routine returns (its
        // class result is built in place), or null.
        a_variable* named_return_value;
        // A return returned something else: there is no named return value.
        a_boolean named_return_value_refused;
    } function;
    a_statement* assoc_statement;
    an_object_lifetime* lifetime;
    a_constant* constants;
    a_type* types;
    a_variable* variables;       // static duration
    a_variable* block_variables; // local storage
    a_label* labels;
    a_routine* routines;
    an_asm_entry* asm_entries;
    a_scope* nested_scopes;
    a_namespace* namespaces;
    a_using_declaration* using_declarations;
    a_dynamic_init* dynamic_inits;
    a_local_static_init* local_static_inits;
    a_vla_dimension* vla_dimensions;
    a_pragma* pragmas;
    int32_t scope_stack_depth; // -1 while not on the scope stack
    a_template* templates;
    // Entities with linkage that a block declares (extern variables,
    // functions), newest first: a_variable or a_routine entries, for the
    // debug information.
    a_list_pair* extern_variables;
    a_list_pair* extern_routines;
};

// ---------------------------------------------------------------------------
// List elements

// Two-word list element (next, an entry): base-class paths, type, routine,
// constant and symbol lists.
struct a_list_pair {
    a_list_pair* next;
    union {
        void* entry;
        a_type* type;
        a_routine* routine;
        a_constant* constant;
        a_base_class* base_class;
        a_list_pair* path;
        a_symbol* symbol;
    };
};

struct a_small_list_entry {
    a_small_list_entry* next;
    void* entry;
    uint8_t flags1;
    uint8_t flags2;
};

struct a_string_list_entry {
    a_string_list_entry* next;
    char* text;
    uintptr_t value;
};

// ---------------------------------------------------------------------------
// Source files and line ranges

struct a_source_file_entry {
    char* file_name;
    char* full_name; // null for a #line region
    char* third_name;
    uint32_t first_seq;
    uint32_t last_seq; // all ones while open
    int32_t first_line;
    a_source_file_entry* first_child;
    a_source_file_entry* last_child;
    a_source_file_entry* next;
    int64_t modification_time;
    uint8_t flags;
};

struct a_line_range_entry {
    a_line_range_entry* next;
    uint32_t first_seq;
    uint32_t last_seq;
    int32_t first_line;
    a_source_file_entry* source_file;
};
