#pragma once

// Name lookup: the symbol an identifier denotes, found through the header's
// symbol lists and the scope stack. The result (possibly a projection) is
// kept in the locator, so that a second call returns at once.

#include "parser/qor/fe_common.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdint>

// Option bits of the lookup entry points.
inline constexpr unsigned lo_qualifier_names = 0x1;
inline constexpr unsigned lo_tag = 0x2;
inline constexpr unsigned lo_skip_fields = 0x4; // C: skip fields; no out-of-scope fallback
inline constexpr unsigned lo_skip_first_level = 0x8;
inline constexpr unsigned lo_class_member_search = 0x10;
inline constexpr unsigned lo_accept_hidden = 0x20;
inline constexpr unsigned lo_accept_projections = 0x40;
inline constexpr unsigned lo_no_class_levels = 0x80;
inline constexpr unsigned lo_namespaces_only = 0x200;
inline constexpr unsigned lo_template_names = 0x800;
inline constexpr unsigned lo_dependent_class_template = 0x2000;
inline constexpr unsigned lo_redeclaration = 0x4000;
inline constexpr unsigned lo_no_proxy_fallback = 0x10000;
inline constexpr unsigned lo_curr_scope_reserved = 0x20000;
inline constexpr unsigned lo_skip_template_params = 0x40000;
inline constexpr unsigned lo_no_nominated_namespaces = 0x80000;
inline constexpr unsigned lo_no_sequence_limit = 0x200000;

void lookup_one_time_init();

// Unqualified lookup from the current scope outward; the fundamental symbol
// or null.
a_symbol* lookup_identifier_with_options(identifier_locator* locator, unsigned options);
// The symbol of the name in the declaration level, or null.
a_symbol* curr_scope_id_lookup(identifier_locator* locator, unsigned options);
// The tag an elaborated type specifier names (declaring: the specifier
// declares the tag), or null.
a_symbol* curr_tag_symbol(identifier_locator* locator, a_symbol_kind tag_kind, a_boolean declaring);
// Qualified lookup in a file or namespace scope, and in a namespace.
a_symbol* lookup_in_scope(a_scope* scope, identifier_locator* locator, unsigned options);
a_symbol* lookup_in_namespace(identifier_locator* locator, a_namespace* ns, unsigned options);
// Qualified lookup in a class.
a_symbol* lookup_member_in_class(identifier_locator* locator, a_type* class_type, unsigned options,
                                 unsigned* out_flags, void** out_record);
a_symbol* lookup_name_in_class_type(a_type* class_type, const char* name,
                                    a_source_position position);
// Operator and allocation functions.
a_symbol* lookup_member_operator_function(int operator_kind, a_type* class_type);
a_symbol* lookup_global_operator_function(int operator_kind);
a_symbol* lookup_member_allocation_function(int operator_kind, a_type* class_type,
                                            int memory_attribute);
a_symbol* lookup_global_allocation_function(int operator_kind, int memory_attribute);

// Argument-dependent lookup of operators.
struct a_lookup_candidate {
    a_lookup_candidate* next;
    a_symbol* symbol;
    uint8_t flags;
};
struct a_type_list_node {
    a_type_list_node* next;
    a_type* type;
};
a_type_list_node* collect_associated_classes(a_type* type, a_type_list_node* list);
a_lookup_candidate* lookup_operator_in_associated_scopes(a_symbol* first_candidate,
                                                         identifier_locator* locator,
                                                         a_type_list_node* operand_types);

a_boolean symbols_denote_same_entity(a_symbol* a, a_symbol* b);
// Base-class member lookup: a projection of a base's member into the class
// (find_projected_symbol is declared with the symbol table).
struct a_list_pair;
// The derivation path from the class of a base entry's derived class to the
// class that declares the projection's symbol.
a_list_pair* path_to_fundamental_symbol_base_class(a_symbol* projection, a_base_class* entry);
a_symbol* make_projection_symbol(a_symbol* symbol, a_type* class_type, a_base_class* base,
                                 a_list_pair* path, a_boolean ambiguous);
// TRUE when one symbol is an injected class name and the other names the
// same type.
a_boolean symbols_name_same_type(a_symbol* a, a_symbol* b);
a_symbol* find_or_make_template_param_constant_symbol(a_symbol* symbol, int index);
// The constant symbol standing for a template-dependent reference to an
// overload set or function template.
a_symbol* dependent_function_reference_symbol(a_symbol* symbol, a_boolean qualified);
// A placeholder member of a dependent class for the lookup options.
a_symbol* make_dependent_member_for_options(a_type* class_type, identifier_locator* locator,
                                            unsigned options);
// The sequence limit of the innermost instantiation level (0: none).
int32_t curr_instantiation_scope_value();
